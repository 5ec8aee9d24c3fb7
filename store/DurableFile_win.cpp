#include "DurableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// FileRenameInfoEx and its flags, newer than the MinGW headers we build with.
constexpr auto FileRenameInfoExClass = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD RenameReplaceIfExists = 0x1;
constexpr DWORD RenamePosixSemantics = 0x2;

// Antivirus and the search indexer open a new or changed file for a moment: what fails
// with these errors is tried again, for about a second in all.
constexpr DWORD BusyStepMs = 50;
constexpr int BusySteps = 20;

bool busy(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION;
}

// Runs `step` until it succeeds, fails for another reason, or a second has passed.
template <typename Step> bool retried(Step step)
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
        QString name = QLatin1Char('.') + target.fileName() + QLatin1String(TemporaryMarker);
        for (int i = 0; i < TemporaryLetters; ++i)
            name +=
                QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)]);
        temporary = target.dir().filePath(name);
        const HANDLE file = ::CreateFileW(
            nativePath(temporary).c_str(), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

// Renames the open file `file` to `target`, replacing what is there: with POSIX semantics
// where the file system has them (the old file's readers keep it open undisturbed), else
// the classic way.
bool renameHandle(HANDLE file, const std::wstring &target)
{
    struct Rename {
        DWORD flags; // ReplaceIfExists in its first byte for FileRenameInfo
        HANDLE root;
        DWORD nameBytes;
    };
    const DWORD nameBytes = DWORD(target.size() * sizeof(wchar_t));
    std::vector<char> buffer(sizeof(Rename) + nameBytes + sizeof(wchar_t), 0);
    auto *rename = reinterpret_cast<Rename *>(buffer.data());
    rename->root = nullptr;
    rename->nameBytes = nameBytes;
    std::memcpy(buffer.data() + offsetof(Rename, nameBytes) + sizeof(DWORD), target.c_str(),
                nameBytes);
    // The name follows the length, as FILE_RENAME_INFO lays it out.
    static_assert(offsetof(FILE_RENAME_INFO, FileName) ==
                      offsetof(Rename, nameBytes) + sizeof(DWORD),
                  "the layout of FILE_RENAME_INFO");
    rename->flags = RenameReplaceIfExists | RenamePosixSemantics;
    if (::SetFileInformationByHandle(file, FileRenameInfoExClass, buffer.data(),
                                     DWORD(buffer.size())))
        return true;
    const DWORD error = ::GetLastError();
    if (busy(error))
        return false;
    rename->flags = TRUE;
    return ::SetFileInformationByHandle(file, FileRenameInfo, buffer.data(), DWORD(buffer.size()));
}

// Whether the entry `path` (a link not followed) is the file open as `file`.
bool holds(const std::wstring &path, HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION written = {};
    BY_HANDLE_FILE_INFORMATION now = {};
    if (!::GetFileInformationByHandle(file, &written))
        return false;
    HANDLE entry = INVALID_HANDLE_VALUE;
    retried([&] {
        entry = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        return entry != INVALID_HANDLE_VALUE;
    });
    if (entry == INVALID_HANDLE_VALUE)
        return false;
    const bool read = ::GetFileInformationByHandle(entry, &now);
    ::CloseHandle(entry);
    return read && now.dwVolumeSerialNumber == written.dwVolumeSerialNumber &&
           now.nFileIndexHigh == written.nFileIndexHigh &&
           now.nFileIndexLow == written.nFileIndexLow;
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

SaveProblem problemOf(int error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return SaveProblem::NotAllowed;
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

SaveResult replaceDurably(const QString &path, const QByteArray &content)
{
    const std::wstring target = nativePath(path);
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    retried([&] {
        attributes = ::GetFileAttributesW(target.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES;
    });
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return saveFailed(QStringLiteral("It is a folder, not a file."));
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return saveFailed(QStringLiteral("It is read-only for every account."),
                              SaveProblem::NotAllowed);
    } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
        return failedWithLastError();
    }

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
        if (!renamed) {
            FILE_DISPOSITION_INFO remove = {TRUE};
            ::SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
        }
        ::CloseHandle(file);
    });
    if (!writeAll(file, content) || !::FlushFileBuffers(file))
        return failedWithLastError();
    if (saveStepHook)
        saveStepHook(SaveStep::Written, QFileInfo(temporary).fileName());
    if (!retried([&] { return renameHandle(file, target); }))
        return failedWithLastError();
    renamed = true;
    // The rename is on the disk once the file is flushed after it.
    if (!::FlushFileBuffers(file))
        return failedWithLastError();
    if (saveStepHook)
        saveStepHook(SaveStep::Renamed, QFileInfo(temporary).fileName());
    // Still open, the file cannot have gone and its ID cannot have been given to another:
    // the name holds this very file, or someone changed the folder in between.
    if (!holds(target, file))
        return saveFailed(changedByAnother());
    return {true, {}, SaveProblem::Other};
}
