#include "CardTypeFile.h"

#include <QCoreApplication>
#include <QDir>

#include <windows.h>

#include <string>

namespace
{

HANDLE openShared(const std::wstring &path, DWORD access, DWORD flags)
{
    return ::CreateFileW(path.c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, flags | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The path the system finally reached when it opened `path`, every link followed, with
// forward slashes; empty when it cannot be opened.
QString finalPath(const std::wstring &path)
{
    const HANDLE handle = openShared(path, 0, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    std::wstring buffer(32768, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(handle);
    if (length == 0 || length >= buffer.size())
        return {};
    QString reached = QString::fromStdWString(buffer.substr(0, length));
    if (reached.startsWith(QLatin1String("\\\\?\\UNC\\")))
        reached = QLatin1String("\\\\") + reached.mid(8);
    else if (reached.startsWith(QLatin1String("\\\\?\\")))
        reached = reached.mid(4);
    return QDir::fromNativeSeparators(reached);
}

// Where the card-type file in `folder` is: the entry itself, or the file that a
// symbolic link there names where an administrator made that link (pointing the
// program at a data folder the operators may write, while they may not write the
// program's folder). Any other link is not read through; a save replaces it.
struct Place {
    QString path;
    bool followed = false;
    bool refused = false; // a link that is not followed
};

Place locate(const CardTypeFolder &folder)
{
    const QString entry = cardTypePath(folder);
    const QString reached = finalPath(nativePath(entry));
    const QString folderReached = finalPath(nativePath(folder.path));
    if (reached.isEmpty() || folderReached.isEmpty() ||
        reached.compare(
            QDir::cleanPath(folderReached + QLatin1Char('/') + QLatin1String(CardTypeFileName)),
            Qt::CaseInsensitive) == 0)
        return {entry};
    if (!madeByAnAdministrator(nativePath(entry), nativePath(folder.path)))
        return {entry, false, true};
    return {reached, true};
}

} // namespace

CardTypeFolder programFolder()
{
    const QString path = QCoreApplication::applicationDirPath();
    if (!QDir::isAbsolutePath(path))
        return {path, QStringLiteral("The program's folder is not known.")};
    return {path, {}};
}

std::optional<CardKind> LoadCardType(const CardTypeFolder &folder)
{
    if (!folder.problem.isEmpty())
        return std::nullopt;
    // Opened as it is, sharing it with everyone; then only a file on a disk is read (not a
    // folder, nor a device such as CON), judged by what was opened.
    const Place place = locate(folder);
    if (place.refused)
        return std::nullopt;
    const std::wstring path = nativePath(place.path);
    HANDLE file = INVALID_HANDLE_VALUE;
    retriedWhileBusy([&] {
        file = ::CreateFileW(path.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
    });
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information = {};
    char bytes[CardTypeReadLimit];
    DWORD got = 0;
    const bool read = ::GetFileType(file) == FILE_TYPE_DISK &&
                      ::GetFileInformationByHandle(file, &information) &&
                      !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                      ::ReadFile(file, bytes, sizeof bytes, &got, nullptr);
    ::CloseHandle(file);
    if (!read || got == 0)
        return std::nullopt;
    return cardKindFromContent(QByteArray(bytes, qsizetype(got)));
}

SaveResult SaveCardType(CardKind kind, const CardTypeFolder &folder)
{
    if (!folder.problem.isEmpty())
        return saveFailed(folder.problem);
    const Place place = locate(folder);
    SaveResult result = replaceDurably(place.path, cardToken(kind) + "\r\n");
    if (!result.ok && place.followed)
        result.reason = QDir::toNativeSeparators(place.path) + QStringLiteral(": ") + result.reason;
    return result;
}
