#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTranslator>

// The language of every text the program shows or speaks. English is built in; other
// languages come from catalogues embedded in the program (ours and Qt's own of the same
// release), chosen from the operator's languages as Qt reads them (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG on Linux; the display language on Windows).

// The catalogue to load for `uiLanguages` (most wanted first, as QLocale::uiLanguages()
// gives them) among `catalogues` (such as "de", "pt_BR"): the first language that is
// English or has a catalogue decides. Empty for English.
QString catalogueFor(const QStringList &uiLanguages, const QStringList &catalogues);

// The languages whose catalogues are built into the program, such as "de", "pt_BR".
QStringList shippedCatalogues();

// Whether the messages locale that the first set of LC_ALL, LC_MESSAGES and LANG names is
// C or POSIX (none set is C too): then the texts are English, even where LANGUAGE names
// another language, as in gettext programs.
bool messagesLocaleIsC(const QByteArray &lcAll, const QByteArray &lcMessages,
                       const QByteArray &lang);

// The operator's language: empty (English) where the messages locale is C (on Linux),
// otherwise catalogueFor() the system's languages.
QString operatorsCatalogue();

// Our catalogue for one language and Qt's own for the same language, installed into the
// application while this lives. An empty catalogue installs nothing: the built-in English
// stands.
class Translations
{
public:
    explicit Translations(const QString &catalogue);
    ~Translations();
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    // Whether our catalogue was found and installed.
    bool installed() const { return oursInstalled; }
    // Whether Qt's own catalogue for the language was found and installed.
    bool qtInstalled() const { return qtsInstalled; }

private:
    QTranslator ours;
    QTranslator qts;
    bool oursInstalled = false;
    bool qtsInstalled = false;
};
