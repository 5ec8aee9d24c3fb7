#include "CardTypeFile.h"
#include "DurableFile_win.h"
#include "LinkData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

// The path the system finally reached when it opened `path`, every link followed, with
// forward slashes; empty when it cannot be opened.
QString finalPath(const std::wstring &path)
{
    const winfile::Handle handle = winfile::openEntry(path, 0, winfile::ShareAll, true);
    return handle.valid() ? QDir::fromNativeSeparators(
                                QString::fromStdWString(winfile::finalPath(handle.get())))
                          : QString();
}

// The reparse data of the entry `path` itself, where it is a reparse point; nothing
// where it is none or cannot be read.
QByteArray reparseData(const std::wstring &path)
{
    const winfile::Handle entry = winfile::openEntry(path, FILE_READ_ATTRIBUTES, winfile::ShareAll);
    if (!entry.valid())
        return {};
    const std::vector<char> data = winfile::reparseDataOf(entry.get());
    return QByteArray(data.data(), qsizetype(data.size()));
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
    // The link is read, one level, from its own data, not opened through: its target
    // need not exist (the save then makes it), and a link there leads no further.
    std::optional<QString> target =
        symbolicLinkTarget(reparseData(nativePath(entry)), QDir::cleanPath(folder.path));
    if (!target) {
        // Where a link comes without reparse data (Wine shows a Unix symbolic link so),
        // where opening the entry leads is its target.
        const QString reached = finalPath(nativePath(entry));
        const QString folderReached = finalPath(nativePath(folder.path));
        if (reached.isEmpty() || folderReached.isEmpty() ||
            reached.compare(QDir::cleanPath(folderReached + QLatin1Char('/') +
                                            QLatin1String(cardfile::FileName)),
                            Qt::CaseInsensitive) == 0)
            return {entry};
        target = reached;
    }
    if (target->isEmpty() || !madeByAnAdministrator(nativePath(entry), nativePath(folder.path)))
        return {entry, false, true};
    return {*target, true};
}

// The folder of the file a followed link names, held, where it is reached through no
// reparse point (junction, symbolic link, mount point) but those of one the program
// trusts (see trustedOwner): an operator who may delete entries in the data folder's
// parent could otherwise put a junction of theirs in its place. Where the way is not
// trusted, or the folder cannot be held, or it changed while it was checked, nothing is
// held and `problem` says which.
struct TrustedWay {
    std::optional<HeldFolder> held;
    QString problem;
};

TrustedWay holdTrustedWay(const QString &target, const CardTypeFolder &folder)
{
    const QString targetFolder = QFileInfo(target).path();
    HeldFolder held(targetFolder);
    for (const QString &step : foldersOnTheWay(targetFolder)) {
        const DWORD attributes = ::GetFileAttributesW(nativePath(step).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            !madeByAnAdministrator(nativePath(step), nativePath(folder.path)))
            //: Why a save failed, after "The file is ... The system says":
            //: a folder on the way to the file is a link that a standard user could have made.
            return {std::nullopt, QCoreApplication::translate(
                                      "Store", "The data folder is reached through a link "
                                               "that no administrator made.")};
    }
    // Where the folder does not exist, nothing is held, and the save says so.
    if (!held.isAt(targetFolder) && QFileInfo::exists(targetFolder))
        //: Why a save failed, after "The file is ... The system says":
        //: the folder could not be held open (kept from moving) during the save.
        return {std::nullopt, QCoreApplication::translate(
                                  "Store", "The data folder cannot be held open while the "
                                           "file is saved: another program may be moving "
                                           "it.")};
    return {std::move(held), {}};
}

} // namespace

CardTypeFolder programFolder()
{
    const QString path = QCoreApplication::applicationDirPath();
    if (!QDir::isAbsolutePath(path))
        //: Why a save failed, after "The file is ... The system says":
        //: the system cannot tell the folder this program runs from.
        return {path, QCoreApplication::translate("Store", "The program's folder is not known.")};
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
    // The folder the file is read in stays where it is while it is read.
    const TrustedWay way = place.followed ? holdTrustedWay(place.path, folder)
                                          : TrustedWay{HeldFolder(folder.path), {}};
    if (!way.held)
        return std::nullopt;
    // The entry itself, never what a link there names (a link at the end of the
    // administrator's is not read through: a save replaces it with the file); a folder
    // opens too, to be refused at once rather than waited for as if it were busy. No
    // pipe server behind the name may act as the reader (identification only).
    const std::wstring path = nativePath(place.path);
    HANDLE file = INVALID_HANDLE_VALUE;
    retriedWhileBusy([&] {
        file = ::CreateFileW(path.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS |
                                 SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                             nullptr);
        return file != INVALID_HANDLE_VALUE;
    });
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // Judged by what was opened: a file on a disk, neither a folder nor a link.
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    char bytes[CardTypeReadLimit];
    DWORD got = 0;
    const bool read =
        ::GetFileType(file) == FILE_TYPE_DISK &&
        ::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) &&
        !(tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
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
    const TrustedWay way = place.followed ? holdTrustedWay(place.path, folder) : TrustedWay{};
    if (place.followed && !way.held)
        return saveFailed(QDir::toNativeSeparators(place.path) + QStringLiteral(": ") + way.problem,
                          SaveProblem::NotAllowed);
    SaveResult result = replaceDurably(place.path, cardLine(kind));
    if (!result.ok && place.followed)
        result.reason = QDir::toNativeSeparators(place.path) + QStringLiteral(": ") + result.reason;
    return result;
}
