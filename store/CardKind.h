#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// The three families of acquisition card the Ostrel system can be set up for.
// The value is the kind's index, shared with the option buttons of the window.
enum class CardKind { NiESeries = 0, ExacqAD = 1, NiMSeries = 2 };

inline constexpr std::array<CardKind, 3> AllCardKinds{CardKind::NiESeries, CardKind::ExacqAD,
                                                      CardKind::NiMSeries};

// The index of a kind (0, 1 or 2).
constexpr int cardIndex(CardKind kind)
{
    return static_cast<int>(kind);
}

// The kind with the given index, or none when the index is out of range.
std::optional<CardKind> cardKindAt(int index);

// The caption the operator reads next to the kind's option button, in their language.
QString cardCaption(CardKind kind);

// The one-word token that stands for the kind in the card-type file.
QByteArray cardToken(CardKind kind);

// The card-type file's whole content for the kind: its token and the line end.
QByteArray cardLine(CardKind kind);

// The kind whose token is exactly `line` (case-sensitive, nothing trimmed), or none.
std::optional<CardKind> cardKindFromToken(const QByteArray &line);
