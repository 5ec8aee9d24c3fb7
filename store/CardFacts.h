#pragma once

// The card-type file's facts: the families and their tokens, which the acquisition system
// reads, and the names of the file and of what the program and its installer put beside
// it. Free of Qt: the Windows installer's steps take them from here as the program does,
// and the test tst_card_facts checks the Debian scripts and the benchmark's peer, which
// cannot include it, against it. A fourth family is one more row below and its CardKind
// value; the build then stops until the window's design gives its option a place
// (OptionTwips in frmVerloom.cpp, with room in the frame and the window), and
// tst_card_facts until the Debian question's choices and the peer hold its row. Then: its
// caption in every catalogue and Debian translation, its row in tst_window's design table,
// and the documents that count the families (README's table of the file, the operators'
// guide, "1 of 3" in docs/accessibility.md).

#include <array>

// Marks a caption for the translators (lupdate reads it here); the same as Qt's own.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace cardfile
{

// One family of acquisition card.
struct Family {
    // What the acquisition system reads: never change it, nor translate it. ASCII.
    const char *token;
    // What the operator reads beside its option button, translated in the context
    // "CardKind"; makers' names and models stay as they are.
    const char *caption;
};

// In the order of the window's option buttons: a family's index is its place here.
inline constexpr std::array<Family, 3> Families{{
    //: An option button: one family of data-acquisition card. "NI" is the maker National
    //: Instruments, "E Series" its product line; keep them and the model in brackets.
    {"NI", QT_TRANSLATE_NOOP("CardKind", "NI - E Series Card (PCI-6034E)")},
    //: An option button: one family of data-acquisition card. "Exacq" is the maker, "A/D"
    //: analog-to-digital (say it as your language's engineers do); keep the models.
    {"EXACQ", QT_TRANSLATE_NOOP("CardKind", "Exacq A/D Cards (CM2110 / CM2210 / CM2220)")},
    //: An option button: one family of data-acquisition card. "NI" is the maker National
    //: Instruments, "M Series" its product line; keep them and the models in brackets.
    {"MNI", QT_TRANSLATE_NOOP("CardKind", "NI - M Series Cards (PCI-6220 / PCI-6250)")},
}};

// The file, in the folder the acquisition system reads it from: one line, the token, then
// LineEnd.
inline constexpr char FileName[] = "cardtype.txt";
inline constexpr char LineEnd[] = "\r\n";

// A save's temporary file: a dot, the name of the file it replaces, this marker and
// TemporaryLetters letters (".cardtype.txt.verloom-a1B2c3"), a name nobody else would
// choose.
inline constexpr char TemporaryMarker[] = ".verloom-";
inline constexpr int TemporaryLetters = 6;

// Where the Windows installer keeps a hand-made card-type file it found, when the data
// folder holds a choice already; then with "-2", "-3" ... after it.
inline constexpr char BeforeInstallName[] = "cardtype.txt.before-install";

// What the Windows installer moves out of the way at the file's name gets this and the
// time after that name.
inline constexpr char ReplacedMarker[] = ".replaced-";

} // namespace cardfile
