#include "LinkData.h"

#include <QDir>
#include <QtEndian>

namespace
{

constexpr quint32 SymbolicLinkTag = 0xA000000C; // IO_REPARSE_TAG_SYMLINK
constexpr quint32 RelativeFlag = 0x1;           // SYMLINK_FLAG_RELATIVE
// The tag, the data's length and a reserved word; then the link's own header: where its
// two names lie in the path buffer and its flags.
constexpr int PathBufferAt = 20;

// `path` cleaned as QDir::cleanPath does, a share's leading "//" kept on every system.
QString clean(const QString &path)
{
    if (path.startsWith(QLatin1String("//")))
        return QLatin1Char('/') + QDir::cleanPath(path.mid(1));
    return QDir::cleanPath(path);
}

quint16 word(const QByteArray &data, int at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

} // namespace

std::optional<QString> symbolicLinkTarget(const QByteArray &data, const QString &linkFolder)
{
    if (data.size() < 8 || qFromLittleEndian<quint32>(data.constData()) != SymbolicLinkTag)
        return std::nullopt;
    if (data.size() < PathBufferAt)
        return QString();
    // The substitute name is the one the system follows; the print name is for people.
    const int offset = word(data, 8);
    const int length = word(data, 10);
    const quint32 flags = qFromLittleEndian<quint32>(data.constData() + 16);
    if (length == 0 || length % 2 || offset % 2 || PathBufferAt + offset + length > data.size())
        return QString();
    const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(
                                                data.constData() + PathBufferAt + offset),
                                            length / 2)
                             .replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.contains(QChar(0)))
        return QString();
    if (flags & RelativeFlag) {
        // Relative to the link's folder, or, with a leading separator, to its drive's root.
        if (name.startsWith(QLatin1Char('/')))
            return linkFolder.size() >= 2 && linkFolder[1] == QLatin1Char(':')
                       ? QDir::cleanPath(linkFolder.left(2) + name)
                       : QString();
        return QDir::cleanPath(linkFolder + QLatin1Char('/') + name);
    }
    const QString nt = QStringLiteral("/?"
                                      "?/"); // the system's prefix for a path, turned
    if (!name.startsWith(nt))
        return QString();
    const QString rest = name.mid(nt.size());
    if (rest.startsWith(QLatin1String("UNC/"), Qt::CaseInsensitive) && rest.size() > 4)
        return clean(QLatin1String("//") + rest.mid(4));
    if (rest.size() >= 3 && rest[0].isLetter() && rest[1] == QLatin1Char(':') &&
        rest[2] == QLatin1Char('/'))
        return QDir::cleanPath(rest);
    return QString();
}

QStringList foldersOnTheWay(const QString &folder)
{
    const QString path = clean(folder);
    // The root: a drive ("C:/") or a share ("//server/share"), which is no step of the way.
    qsizetype rootEnd = 0;
    if (path.startsWith(QLatin1String("//"))) {
        const qsizetype server = path.indexOf(QLatin1Char('/'), 2);
        if (server < 0)
            return {};
        rootEnd = path.indexOf(QLatin1Char('/'), server + 1);
        if (rootEnd < 0)
            return {};
    } else if (path.size() >= 3 && path[1] == QLatin1Char(':') && path[2] == QLatin1Char('/')) {
        rootEnd = 2;
    } else {
        return {};
    }
    QStringList steps;
    for (qsizetype at = path.indexOf(QLatin1Char('/'), rootEnd + 1); at > 0;
         at = path.indexOf(QLatin1Char('/'), at + 1))
        steps << path.left(at);
    if (path.size() > rootEnd + 1)
        steps << path;
    return steps;
}
