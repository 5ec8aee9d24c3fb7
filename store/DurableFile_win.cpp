#include "DurableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <windows.h>

#include <string>

namespace
{

SaveResult failedWithLastError()
{
    return saveFailedWith(int(::GetLastError()));
}

// A name beside `path` that nothing uses yet, created for writing and shared with
// nobody until it is complete.
HANDLE createTemporary(const QString &path, std::wstring &temporary)
{
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QFileInfo target(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = QLatin1Char('.') + target.fileName() + QLatin1Char('.');
        for (int i = 0; i < 6; ++i)
            name +=
                QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)]);
        temporary = nativePath(target.dir().filePath(name));
        const HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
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
    return QDir::toNativeSeparators(path).toStdWString();
}

SaveResult replaceDurably(const QString &path, const QByteArray &content)
{
    const std::wstring target = nativePath(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return saveFailed(QStringLiteral("It is a folder, not a file."));
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return saveFailed(QStringLiteral("It is read-only for every account."),
                              SaveProblem::NotAllowed);
    } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
        return failedWithLastError();
    }

    // Written beside the old file and moved over it in one step: the file holds the old
    // content or the new, never a mix, whatever fails or is killed.
    std::wstring temporary;
    HANDLE file = createTemporary(path, temporary);
    if (file == INVALID_HANDLE_VALUE)
        return failedWithLastError();
    bool moved = false;
    const auto removeTemporary = qScopeGuard([&] {
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        if (!moved)
            ::DeleteFileW(temporary.c_str());
    });
    if (!writeAll(file, content) || !::FlushFileBuffers(file))
        return failedWithLastError();
    const BOOL closed = ::CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!closed)
        return failedWithLastError();
    // Written through: the move is on the disk before it returns.
    if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failedWithLastError();
    moved = true;
    return {true, {}};
}
