#include "CardKind.h"

#include <QCoreApplication>

namespace
{

struct KindText {
    const char *caption;
    const char *token;
};

// Indexed by cardIndex(). Tokens are what the acquisition system reads; never change them,
// nor translate them. Captions are translated; makers' names and models stay.
constexpr std::array<KindText, 3> Texts{{
    {QT_TRANSLATE_NOOP("CardKind", "NI - E Series Card (PCI-6034E)"), "NI"},
    {QT_TRANSLATE_NOOP("CardKind", "Exacq A/D Cards (CM2110 / CM2210 / CM2220)"), "EXACQ"},
    {QT_TRANSLATE_NOOP("CardKind", "NI - M Series Cards (PCI-6220 / PCI-6250)"), "MNI"},
}};

} // namespace

std::optional<CardKind> cardKindAt(int index)
{
    if (index < 0 || index >= int(AllCardKinds.size()))
        return std::nullopt;
    return AllCardKinds[std::size_t(index)];
}

QString cardCaption(CardKind kind)
{
    return QCoreApplication::translate("CardKind", Texts[std::size_t(cardIndex(kind))].caption);
}

QByteArray cardToken(CardKind kind)
{
    return QByteArray(Texts[std::size_t(cardIndex(kind))].token);
}

std::optional<CardKind> cardKindFromToken(const QByteArray &line)
{
    for (CardKind kind : AllCardKinds) {
        if (line == cardToken(kind))
            return kind;
    }
    return std::nullopt;
}
