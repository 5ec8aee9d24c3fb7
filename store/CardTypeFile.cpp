#include "CardTypeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace
{

SaveResult failed(QString reason)
{
    return {false, std::move(reason)};
}

} // namespace

QString cardTypeDirectory()
{
    return QCoreApplication::applicationDirPath();
}

QString cardTypePath(const QString &directory)
{
    return QDir(directory).filePath(QStringLiteral("cardtype.txt"));
}

std::optional<CardKind> cardKindFromContent(QByteArray content)
{
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    qsizetype end = 0;
    while (end < content.size() && content[end] != '\r' && content[end] != '\n')
        ++end;
    content.truncate(end);
    return cardKindFromToken(content);
}

std::optional<CardKind> LoadCardType(const QString &directory)
{
    const QString path = cardTypePath(directory);
    // Only a regular file is opened: opening a FIFO would wait for a writer, and a
    // device such as /dev/zero never ends.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const QByteArray prefix = file.read(CardTypeReadLimit);
    if (prefix.isEmpty())
        return std::nullopt;
    return cardKindFromContent(prefix);
}

SaveResult SaveCardType(CardKind kind, const QString &directory)
{
    // QSaveFile writes a temporary file beside the target and renames it over the target
    // only on commit(), so a failure at any step leaves the old file as it was.
    QSaveFile file(cardTypePath(directory));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(file.errorString());
    const QByteArray line = cardToken(kind) + "\r\n";
    if (file.write(line) != line.size())
        return failed(file.errorString());
#ifdef Q_OS_UNIX
    // commit() syncs but ignores a failed sync; a line that did not reach the disk is
    // not saved, so sync here and count its failure.
    if (::fsync(file.handle()) != 0)
        return failed(qt_error_string(errno));
#endif
    if (!file.commit())
        return failed(file.errorString());
    return {true, {}};
}
