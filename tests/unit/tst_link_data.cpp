// What a Windows link's reparse data names, and the folders on a path's way: pure
// functions, run on every platform.

#include "LinkData.h"

#include <QTest>
#include <QtEndian>

#include <optional>

Q_DECLARE_METATYPE(std::optional<QString>)

class LinkDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linkDataNamesItsTarget_data();
    void linkDataNamesItsTarget();
    void foldersOnTheWayToATarget();
};

namespace
{

// Reparse data as the system gives it for a link: the tag, the data's length, the
// link's header and its two names (the substitute name, then the print name).
QByteArray linkData(quint32 tag, const QString &substitute, quint32 flags = 0)
{
    const QByteArray name(reinterpret_cast<const char *>(substitute.utf16()),
                          substitute.size() * 2);
    QByteArray data(20, '\0');
    qToLittleEndian<quint32>(tag, data.data());
    qToLittleEndian<quint16>(quint16(12 + 2 * name.size()), data.data() + 4);
    qToLittleEndian<quint16>(0, data.data() + 8);                     // substitute at
    qToLittleEndian<quint16>(quint16(name.size()), data.data() + 10); // its length
    qToLittleEndian<quint16>(quint16(name.size()), data.data() + 12); // print name at
    qToLittleEndian<quint16>(quint16(name.size()), data.data() + 14); // its length
    qToLittleEndian<quint32>(flags, data.data() + 16);
    return data + name + name;
}

constexpr quint32 SymbolicLink = 0xA000000C;
constexpr quint32 MountPoint = 0xA0000003;
constexpr quint32 Relative = 1;

} // namespace

void LinkDataTest::linkDataNamesItsTarget_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<std::optional<QString>>("target");
    const QString folder = QStringLiteral("C:/Program Files/Ostrel");

    // The target need not exist: a link whose file an operator deleted still names it.
    QTest::newRow("absolute")
        << linkData(SymbolicLink, QStringLiteral("\\??\\C:\\ProgramData\\Ostrel\\cardtype.txt"))
        << std::optional<QString>(QStringLiteral("C:/ProgramData/Ostrel/cardtype.txt"));
    QTest::newRow("on a share") << linkData(SymbolicLink,
                                            QStringLiteral("\\??\\UNC\\lab\\data\\cardtype.txt"))
                                << std::optional<QString>(
                                       QStringLiteral("//lab/data/cardtype.txt"));
    QTest::newRow("relative to the link's folder")
        << linkData(SymbolicLink, QStringLiteral("..\\Data\\cardtype.txt"), Relative)
        << std::optional<QString>(QStringLiteral("C:/Program Files/Data/cardtype.txt"));
    QTest::newRow("relative to the drive's root")
        << linkData(SymbolicLink, QStringLiteral("\\Data\\cardtype.txt"), Relative)
        << std::optional<QString>(QStringLiteral("C:/Data/cardtype.txt"));
    // Nothing but a path on a drive or a share is followed.
    QTest::newRow("a volume by its GUID")
        << linkData(SymbolicLink, QStringLiteral("\\??\\Volume{0b7e3a4c}\\cardtype.txt"))
        << std::optional<QString>(QString());
    QTest::newRow("a device") << linkData(SymbolicLink,
                                          QStringLiteral("\\Device\\HarddiskVolume2\\cardtype.txt"))
                              << std::optional<QString>(QString());
    QTest::newRow("a name cut short")
        << linkData(SymbolicLink, QStringLiteral("\\??\\C:\\ProgramData")).left(30)
        << std::optional<QString>(QString());
    // Other reparse points are entries as they stand.
    QTest::newRow("a junction") << linkData(MountPoint,
                                            QStringLiteral("\\??\\C:\\ProgramData\\Ostrel"))
                                << std::optional<QString>();
    QTest::newRow("no reparse data") << QByteArray() << std::optional<QString>();
}

void LinkDataTest::linkDataNamesItsTarget()
{
    QFETCH(QByteArray, data);
    QFETCH(std::optional<QString>, target);
    QCOMPARE(symbolicLinkTarget(data, QStringLiteral("C:/Program Files/Ostrel")), target);
}

void LinkDataTest::foldersOnTheWayToATarget()
{
    // Every folder below the root is a place where a junction may stand.
    QCOMPARE(
        foldersOnTheWay(QStringLiteral("C:/ProgramData/Ostrel")),
        QStringList({QStringLiteral("C:/ProgramData"), QStringLiteral("C:/ProgramData/Ostrel")}));
    QCOMPARE(foldersOnTheWay(QStringLiteral("//lab/data/Ostrel/PC7")),
             QStringList(
                 {QStringLiteral("//lab/data/Ostrel"), QStringLiteral("//lab/data/Ostrel/PC7")}));
    QCOMPARE(foldersOnTheWay(QStringLiteral("C:/")), QStringList());
    QCOMPARE(foldersOnTheWay(QStringLiteral("relative/folder")), QStringList());
}

QTEST_GUILESS_MAIN(LinkDataTest)
#include "tst_link_data.moc"
