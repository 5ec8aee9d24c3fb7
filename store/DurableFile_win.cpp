#include "DurableFile_win.h"
#include "SaveSteps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <windows.h>

#include <string>
#include <vector>

namespace
{

// Antivirus and the search indexer open a new or changed file for a moment: what fails
// with these errors is tried again, for about a second in all.
constexpr DWORD BusyStepMs = 50;
constexpr int BusySteps = 20;

bool busy(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION;
}

SaveResult failedWithLastError()
{
    return saveFailedWith(int(::GetLastError()));
}

// A name beside `path` that nothing uses yet, created for writing and for being renamed
// or deleted through this handle alone. Others may read it (the acquisition system may
// read the file the moment it lands) but neither write, rename nor delete it while the
// save holds it.
HANDLE createTemporary(const QString &path, QString &temporary)
{
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QFileInfo target(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name =
            QLatin1Char('.') + target.fileName() + QLatin1String(cardfile::TemporaryMarker);
        for (int i = 0; i < cardfile::TemporaryLetters; ++i)
            name +=
                QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)]);
        temporary = target.dir().filePath(name);
        // A dangling link of that name is not followed (CREATE_NEW alone would make the
        // file it names): the name is taken, and another is tried.
        const HANDLE file = ::CreateFileW(
            nativePath(temporary).c_str(), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

// Renames the open file `file` to `target`, replacing what is there: with POSIX semantics
// where the file system has them (the old file's readers keep it open undisturbed), else
// the classic way. `oldAttributes` are the replaced file's (INVALID_FILE_ATTRIBUTES where
// there is none); the classic way clears its read-only attribute first, and puts it back
// where the rename fails.
bool renameHandle(HANDLE file, const std::wstring &target, DWORD oldAttributes)
{
    const bool overReadOnly =
        oldAttributes != INVALID_FILE_ATTRIBUTES && (oldAttributes & FILE_ATTRIBUTE_READONLY);
    if (winfile::renameOverPosix(file, target, overReadOnly))
        return true;
    if (busy(::GetLastError()))
        return false;
    // The classic rename replaces no read-only file: its attribute goes first.
    if (overReadOnly)
        ::SetFileAttributesW(target.c_str(), oldAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (winfile::renameTo(file, target, true))
        return true;
    const DWORD failed = ::GetLastError();
    if (overReadOnly)
        ::SetFileAttributesW(target.c_str(), oldAttributes);
    ::SetLastError(failed);
    return false;
}

// Whether `path` names the file or folder open as `file`: what it leads to where `follow`,
// else the entry itself.
bool names(const std::wstring &path, HANDLE file, bool follow)
{
    winfile::FileIdentity open, now;
    if (!winfile::identityOf(file, open))
        return false;
    winfile::Handle entry;
    retriedWhileBusy([&] {
        entry = winfile::openEntry(path, FILE_READ_ATTRIBUTES, winfile::ShareAll, follow);
        return entry.valid();
    });
    return entry.valid() && winfile::identityOf(entry.get(), now) && now == open;
}

// A temporary file of this account older than this was left by a save that was killed.
constexpr qint64 AbandonedAfterSeconds = 60;

// Removes the temporary files for the file at `path` that this account's earlier saves
// left behind when they were killed: only names of our own pattern, only the account's
// own, only those untouched for a minute (a younger one may belong to a save still
// running). A failure here changes nothing about the save.
void removeAbandoned(const QString &path)
{
    const QFileInfo target(path);
    const QString prefix =
        QLatin1Char('.') + target.fileName() + QLatin1String(cardfile::TemporaryMarker);
    WIN32_FIND_DATAW found = {};
    const HANDLE search = ::FindFirstFileW(
        nativePath(target.dir().filePath(prefix + QLatin1Char('*'))).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    FILETIME now = {};
    ::GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME &time) {
        return qint64(ULARGE_INTEGER{{time.dwLowDateTime, time.dwHighDateTime}}.QuadPart);
    };
    const qint64 before = ticks(now) - AbandonedAfterSeconds * 10'000'000;
    // The account this program runs as, whose files alone are removed.
    const std::wstring account = winfile::processAccount();
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        const std::wstring entry = nativePath(target.dir().filePath(name));
        if (name.size() == prefix.size() + cardfile::TemporaryLetters && name.startsWith(prefix) &&
            !(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
            ticks(found.ftLastWriteTime) < before &&
            winfile::sameSid(winfile::ownerOfEntry(entry), account))
            ::DeleteFileW(entry.c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

bool writeAll(HANDLE file, const QByteArray &content)
{
    qsizetype written = 0;
    while (written < content.size()) {
        DWORD n = 0;
        if (!::WriteFile(file, content.constData() + written, DWORD(content.size() - written), &n,
                         nullptr))
            return false;
        if (n == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        written += qsizetype(n);
    }
    return true;
}

} // namespace

bool retriedWhileBusy(const std::function<bool()> &step)
{
    for (int attempt = 0;; ++attempt) {
        if (step())
            return true;
        const DWORD error = ::GetLastError();
        if (!busy(error) || attempt == BusySteps)
            return false;
        ::Sleep(BusyStepMs);
        ::SetLastError(error);
    }
}

bool trustedOwner(const std::wstring &owner, const std::wstring &folderOwner)
{
    return winfile::sameSid(owner, folderOwner) ||
           winfile::sameSid(owner, winfile::AdministratorsSid) ||
           winfile::sameSid(owner, winfile::SystemSid);
}

bool madeByAnAdministrator(const std::wstring &path, const std::wstring &folder)
{
    const std::wstring owner = winfile::ownerOfEntry(path);
    const std::wstring holder = winfile::ownerOfEntry(folder);
    return !owner.empty() && !holder.empty() && trustedOwner(owner, holder);
}

SaveProblem problemOf(int error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return SaveProblem::NotAllowed;
    case ERROR_WRITE_PROTECT:
        return SaveProblem::ReadOnlyMedium;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return SaveProblem::InUse;
    default:
        return SaveProblem::Other;
    }
}

std::wstring nativePath(const QString &path)
{
    // Absolute paths in the \\?\ form, which takes paths of any length (the system
    // neither shortens nor interprets them any more, so they are cleaned here).
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(path));
    if (native.startsWith(QLatin1String("\\\\?\\")) || QDir::isRelativePath(path))
        return native.toStdWString();
    if (native.startsWith(QLatin1String("\\\\")))
        return (QLatin1String("\\\\?\\UNC\\") + native.mid(2)).toStdWString();
    return (QLatin1String("\\\\?\\") + native).toStdWString();
}

// Others may list and change the folder's entries, but neither rename nor delete it.
HeldFolder::HeldFolder(const QString &path)
    : handle(winfile::openEntry(nativePath(path), FILE_LIST_DIRECTORY,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, true))
{
}

bool HeldFolder::isAt(const QString &path) const
{
    return handle.valid() && names(nativePath(path), handle.get(), true);
}

bool mayChangeAttributes(const std::wstring &path)
{
    return winfile::openEntry(path, FILE_WRITE_ATTRIBUTES, winfile::ShareAll).valid();
}

SaveResult replaceDurably(const QString &path, const QByteArray &content)
{
    const std::wstring target = nativePath(path);
    // Nobody renames the folder away between the steps: the temporary file, the rename
    // and the check all work in this one folder.
    const HeldFolder folder(QFileInfo(path).absolutePath());
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    retriedWhileBusy([&] {
        attributes = ::GetFileAttributesW(target.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES;
    });
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            //: Why a save failed, after "The file is ... The system says":
            //: a folder stands where the file should be.
            return saveFailed(QCoreApplication::translate("Store", "It is a folder, not a file."),
                              SaveProblem::NotAFile);
        // The read-only attribute is a lock on a file of one the program trusts, where this
        // account cannot clear it: one it could clear, any operator could have set.
        if ((attributes & FILE_ATTRIBUTE_READONLY) &&
            madeByAnAdministrator(target, nativePath(QFileInfo(path).absolutePath())) &&
            !mayChangeAttributes(target))
            //: Why a save failed, after "The file is ... The system says":
            //: an administrator locked the file against changes.
            return saveFailed(
                QCoreApplication::translate("Store", "It is read-only for every account."),
                SaveProblem::NotAllowed);
    } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
        return failedWithLastError();
    }

    removeAbandoned(path);

    // Written beside the old file and renamed over it in one step, through the handle that
    // wrote it and kept it from everyone else since: the file holds the old content or the
    // new, never a mix, whatever fails or is killed, and nobody can put a file of their
    // own in its place between the writing and the rename.
    QString temporary;
    const HANDLE file = createTemporary(path, temporary);
    if (file == INVALID_HANDLE_VALUE)
        return failedWithLastError();
    bool renamed = false;
    const auto closeFile = qScopeGuard([&] {
        if (!renamed)
            winfile::deleteEntry(file);
        ::CloseHandle(file);
    });
    if (!writeAll(file, content) || !::FlushFileBuffers(file))
        return failedWithLastError();
    if (saveStepHook)
        saveStepHook(SaveStep::Written, QFileInfo(temporary).fileName());
    if (!retriedWhileBusy([&] { return renameHandle(file, target, attributes); }))
        return failedWithLastError();
    renamed = true;
    // The rename is on the disk once the file is flushed after it.
    if (!::FlushFileBuffers(file))
        return failedWithLastError();
    if (saveStepHook)
        saveStepHook(SaveStep::Renamed, QFileInfo(temporary).fileName());
    // Still open, the file cannot have gone and its ID cannot have been given to another:
    // the name holds this very file, or someone changed the folder in between.
    if (!names(target, file, false))
        return saveFailed(changedByAnother());
    return {true, {}, SaveProblem::Other};
}
