#include "CardKind.h"

#include "CardFacts.h"

#include <QCoreApplication>

static_assert(AllCardKinds.size() == cardfile::Families.size(),
              "each family of cardfile::Families needs its CardKind value (its index) and its "
              "place in AllCardKinds (CardKind.h)");

std::optional<CardKind> cardKindAt(int index)
{
    if (index < 0 || index >= int(AllCardKinds.size()))
        return std::nullopt;
    return AllCardKinds[std::size_t(index)];
}

QString cardCaption(CardKind kind)
{
    return QCoreApplication::translate("CardKind",
                                       cardfile::Families[std::size_t(cardIndex(kind))].caption);
}

QByteArray cardToken(CardKind kind)
{
    return QByteArray(cardfile::Families[std::size_t(cardIndex(kind))].token);
}

QByteArray cardLine(CardKind kind)
{
    return cardToken(kind) + cardfile::LineEnd;
}

std::optional<CardKind> cardKindFromToken(const QByteArray &line)
{
    // The line end must already be cut off, so cardLine's result matches nothing here.
    for (CardKind kind : AllCardKinds) {
        if (line == cardToken(kind))
            return kind;
    }
    return std::nullopt;
}
