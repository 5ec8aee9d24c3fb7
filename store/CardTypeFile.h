#pragma once

#include "CardKind.h"

#include <QString>

#include <optional>

// The card-type file: one line holding the token of the chosen kind, then CR LF.
// It lies beside the executable, where the acquisition system looks for it.

// How many bytes of the file are read at most. The longest first line that can match
// (a byte-order mark and "EXACQ") is far shorter, so anything longer is no match anyway.
inline constexpr qint64 CardTypeReadLimit = 64;

// The directory of the running executable, symbolic links resolved.
QString cardTypeDirectory();

// The card-type file's path in `directory`.
QString cardTypePath(const QString &directory);

// The kind named by the first line of `content`: a leading UTF-8 byte-order mark is
// skipped, and CR LF, LF or CR ends the line; the rest must equal a token exactly.
std::optional<CardKind> cardKindFromContent(QByteArray content);

// The kind stored in the card-type file in `directory` (by default the executable's),
// or none when there is no such regular file or its first line names no kind.
// Never blocks on a FIFO or device and never reads more than CardTypeReadLimit bytes.
std::optional<CardKind> LoadCardType(const QString &directory = cardTypeDirectory());

struct SaveResult {
    bool ok = false;
    QString reason; // the system's reason when !ok
};

// Replaces the card-type file in `directory` (by default the executable's) with the
// kind's token and CR LF. Atomic: afterwards the file holds either exactly that line
// or, when the save failed, exactly what it held before.
SaveResult SaveCardType(CardKind kind, const QString &directory = cardTypeDirectory());
