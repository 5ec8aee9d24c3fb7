#include "CardTypeFile.h"

#include <QCoreApplication>
#include <QDir>

#include <windows.h>

#include <string>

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
    const std::wstring path = QDir::toNativeSeparators(cardTypePath(folder)).toStdWString();
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    return replaceDurably(cardTypePath(folder), cardToken(kind) + "\r\n");
}
