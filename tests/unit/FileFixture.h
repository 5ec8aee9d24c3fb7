#pragma once

// Helpers shared by the tests that put things where the card-type file goes, and a wait.

#include "CardTypeFile.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Skips the running test with `message`. Qt's QSKIP has a variadic parameter that it
// ignores; calling it with none is a C++20 extension that clang reports under -Wpedantic
// (as a GNU extension before clang 19), so this hands it one.
#define VERLOOM_SKIP(message) QSKIP(message, "")

namespace fixture
{

// Handles events until `done()` holds, for `ms` at most; whether it held. (Qt's QTRY_
// macros do the same, but Qt 6.8's narrow a 64-bit count inside the caller's code.)
template <typename Predicate> bool eventually(Predicate done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Writes `bytes` as the whole file; false when that failed, so a setup can fail its test.
[[nodiscard]] inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The temporary folder as the folder of the card-type file.
inline CardTypeFolder folderOf(const QTemporaryDir &dir)
{
    return folderAt(QFile::encodeName(dir.path()));
}

// A folder for windows that never save: using it would fail, never touch a real place.
inline CardTypeFolder noFolder()
{
    return folderAt({});
}

// The file's bytes, or none when it cannot be read as a file.
inline std::optional<QByteArray> readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Sets a file attribute with chattr (e.g. "+a", "+i") and takes it off again on scope
// exit, so a failing test leaves nothing undeletable behind.
class Attribute
{
public:
    Attribute(QString target, const QString &plusFlag)
        : path(std::move(target)), flag(plusFlag.mid(1))
    {
        applied =
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+") + flag, path}) == 0;
    }
    ~Attribute()
    {
        if (applied)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-") + flag, path});
    }
    Attribute(const Attribute &) = delete;
    Attribute &operator=(const Attribute &) = delete;
    bool ok() const { return applied; }

private:
    QString path;
    QString flag;
    bool applied = false;
};

// The names in `dir` other than `name`: leftovers such as temporary files.
inline QStringList othersThan(const QString &dir, const QString &name)
{
    QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.removeAll(name);
    return entries;
}

} // namespace fixture
