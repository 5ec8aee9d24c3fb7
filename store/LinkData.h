#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Reading a Windows symbolic link without following it: what its reparse data names, and
// the folders a path passes through. Pure functions over bytes and names; the calls that
// fetch them are in the Windows half of the card-type file.

// The path that the reparse data `data` of a symbolic link in the folder `linkFolder`
// names, with forward slashes: an absolute target as it stands (a drive's path or a
// share's), a relative one resolved against `linkFolder`. The target need not exist.
// No value where `data` is no symbolic link's (another kind of reparse point, such as a
// junction or a cloud file); an empty path where it is a symbolic link naming anything
// else (a device, a volume by its GUID) or where its data is malformed.
std::optional<QString> symbolicLinkTarget(const QByteArray &data, const QString &linkFolder);

// The folders that `folder` (absolute, forward slashes) is reached through, outermost
// first and `folder` itself last: each one below the drive's root or the share.
// "C:/ProgramData/Ostrel" passes through "C:/ProgramData" and "C:/ProgramData/Ostrel".
QStringList foldersOnTheWay(const QString &folder);
