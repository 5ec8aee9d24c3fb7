#pragma once

#include "CardFacts.h"
#include "CardKind.h"
#include "SaveResult.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The card-type file (cardfile::FileName): one line holding the token of the chosen kind,
// then CR LF. It lies beside the executable, where the acquisition system looks for it.

// How many bytes of the file are read at most. The longest first line that can match
// (a byte-order mark and "EXACQ") is far shorter, so anything longer is no match anyway.
inline constexpr qint64 CardTypeReadLimit = 64;

// The folder that holds the card-type file, or why there is none that can be used.
struct CardTypeFolder {
    QString path;    // as the operator reads it
    QString problem; // empty when the folder can be used
};

// The folder of the running executable, symbolic links resolved. Unusable when the
// system cannot tell it, or when its name is not valid in the system's encoding: the
// file is never looked for anywhere else, such as the working folder.
CardTypeFolder programFolder();

// The folder named by `localPath` (in the system's encoding); unusable when that name
// is empty or not valid in the system's encoding.
CardTypeFolder folderAt(const QByteArray &localPath);

// The card-type file's path in `folder`, as the operator reads it.
QString cardTypePath(const CardTypeFolder &folder);

// The kind named by the first line of `content`: a leading UTF-8 byte-order mark is
// skipped, and CR LF, LF or CR ends the line; the rest must equal a token exactly.
std::optional<CardKind> cardKindFromContent(QByteArray content);

// The kind stored in the card-type file in `folder`, or none when the folder is
// unusable, there is no such regular file, or its first line names no kind. A
// symbolic link is read through only where the folder's owner made it, and one link
// at most. Never blocks (on a FIFO, a device or a lease) and never reads more than
// CardTypeReadLimit bytes.
std::optional<CardKind> LoadCardType(const CardTypeFolder &folder);

// Replaces the card-type file in `folder` with the kind's token and CR LF, durably.
// A link made by the folder's owner is followed once and the file it names replaced in
// that file's own folder; any other link is replaced by the file itself. Afterwards the
// file holds either exactly that line or, when the save failed, exactly what it held
// before (see replaceDurably for who may save and what the new file looks like).
SaveResult SaveCardType(CardKind kind, const CardTypeFolder &folder);
