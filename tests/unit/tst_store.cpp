// The card-type file: what is read from which contents and entries, and what a save leaves.

#include "CardTypeFile.h"
#include "FileFixture.h"
#include "LinkData.h"
#include "SaveSteps.h"
#ifdef Q_OS_WIN
#include "DurableFile_win.h"
#else
#include "DurableFile_unix.h"
#endif

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

#ifdef Q_OS_UNIX
#include "Intruder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#endif

#ifdef Q_OS_WIN
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <thread>
#endif

using namespace fixture;

Q_DECLARE_METATYPE(std::optional<CardKind>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace
{

const std::optional<CardKind> None;
const std::optional<CardKind> Ni = CardKind::NiESeries;
const std::optional<CardKind> Exacq = CardKind::ExacqAD;
const std::optional<CardKind> Mni = CardKind::NiMSeries;

} // namespace
#ifdef Q_OS_UNIX
namespace
{

enum class Entry {
    Missing,
    Directory,
    Fifo,
    LinkToDevZero,
    DanglingLink,
    LinkToFile,
    LinkToLinkToFile,
    OthersLinkToFile,
    HugeFile
};

// Who made a link: the folder's owner (an administrator's link, followed) or another
// account (planted, never followed).
enum class By { FolderOwner, Other };

// Makes a link at `path` to `target`, owned by `by`.
bool makeLink(const QString &target, const QString &path, By by)
{
    if (!QFile::link(target, path))
        return false;
    struct stat folder = {};
    if (::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder) != 0)
        return false;
    const uid_t owner = by == By::FolderOwner ? folder.st_uid : folder.st_uid + 1;
    return ::lchown(QFile::encodeName(path).constData(), owner, gid_t(-1)) == 0;
}

} // namespace
Q_DECLARE_METATYPE(Entry)
#endif

class StoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    CardTypeFolder folder() const { return folderOf(*dir); }
    QString path() const { return cardTypePath(folder()); }

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void loadsFirstLine_data();
    void loadsFirstLine();
    void saveWritesExactlyOneLine_data();
    void saveWritesExactlyOneLine();
    void saveLeavesDirectoryInPlace();
    void folderInThePlaceLoadsAtOnce();
    void linkDataNamesItsTarget_data();
    void linkDataNamesItsTarget();
    void foldersOnTheWayToATarget();
#ifdef Q_OS_UNIX
    void loadsOnlyRegularFiles_data();
    void loadsOnlyRegularFiles();
    void failedSaveKeepsOldBytes_data();
    void failedSaveKeepsOldBytes();
    void savesOnlyThroughTheOwnersLink_data();
    void savesOnlyThroughTheOwnersLink();
    void folderDecidesWhatTheNewFileIs_data();
    void folderDecidesWhatTheNewFileIs();
    void onlyTheFoldersDefaultAclIsGiven();
    void neverReportsAnotherAccountsFile();
    void anotherMemberBetweenTheSteps_data();
    void anotherMemberBetweenTheSteps();
    void membersEntryInThePlaceIsReplaced_data();
    void membersEntryInThePlaceIsReplaced();
    void unusableFolderIsNeverReplacedByAnother();
    void loadNeverWaitsForALease();
#endif
#ifdef Q_OS_WIN
    void readOnlyFileIsRefused();
    void whoseReadOnlyFileIsALock_data();
    void whoseReadOnlyFileIsALock();
    void fileHeldWithoutSharingKeepsItsBytes();
    void fileHeldForAMomentIsSaved();
    void neverReportsAnotherAccountsFile();
    void anotherAccountBetweenTheSteps_data();
    void anotherAccountBetweenTheSteps();
    void pathLongerThanTheOldLimit();
    void abandonedTemporaryFilesRemoved();
    void folderIsHeldThroughTheSave();
#endif
};

void StoreTest::loadsFirstLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<std::optional<CardKind>>("expected");

    QTest::newRow("NI") << QByteArray("NI\r\n") << Ni;
    QTest::newRow("EXACQ") << QByteArray("EXACQ\r\n") << Exacq;
    QTest::newRow("MNI") << QByteArray("MNI\r\n") << Mni;
    QTest::newRow("no line end") << QByteArray("MNI") << Mni;
    QTest::newRow("second line ignored") << QByteArray("EXACQ\r\nNI\r\n") << Exacq;
    QTest::newRow("LF") << QByteArray("NI\n") << Ni;
    QTest::newRow("lone CR") << QByteArray("EXACQ\rMNI") << Exacq;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFMNI\r\n") << Mni;
    QTest::newRow("empty") << QByteArray() << None;
    QTest::newRow("empty first line") << QByteArray("\r\nNI\r\n") << None;
    QTest::newRow("lower case") << QByteArray("ni\r\n") << None;
    QTest::newRow("blank before") << QByteArray(" NI\r\n") << None;
    QTest::newRow("blank after") << QByteArray("NI \r\n") << None;
    QTest::newRow("NUL after token") << QByteArray("NI\0\r\n", 5) << None;
    QTest::newRow("not UTF-8") << QByteArray("\xFF\xFEN\0I\0", 6) << None;
    QTest::newRow("token then long line") << QByteArray("MNI") + QByteArray(1 << 20, 'x') << None;
    QTest::newRow("long line then token") << QByteArray(1 << 20, 'x') + "\r\nNI\r\n" << None;
}

void StoreTest::loadsFirstLine()
{
    QFETCH(QByteArray, content);
    QFETCH(std::optional<CardKind>, expected);
    QVERIFY(writeBytes(path(), content));
    QCOMPARE(LoadCardType(folder()), expected);
}

void StoreTest::saveWritesExactlyOneLine_data()
{
    QTest::addColumn<std::optional<QByteArray>>("before");
    QTest::addColumn<CardKind>("kind");
    QTest::addColumn<QByteArray>("after");

    const std::optional<QByteArray> noFile;
    QTest::newRow("creates NI") << noFile << CardKind::NiESeries << QByteArray("NI\r\n");
    QTest::newRow("creates EXACQ") << noFile << CardKind::ExacqAD << QByteArray("EXACQ\r\n");
    QTest::newRow("creates MNI") << noFile << CardKind::NiMSeries << QByteArray("MNI\r\n");
    QTest::newRow("over empty file")
        << std::optional<QByteArray>("") << CardKind::NiMSeries << QByteArray("MNI\r\n");
    QTest::newRow("over two lines") << std::optional<QByteArray>("EXACQ\r\nother text\r\n")
                                    << CardKind::NiESeries << QByteArray("NI\r\n");
    QTest::newRow("longer over shorter")
        << std::optional<QByteArray>("NI\r\n") << CardKind::ExacqAD << QByteArray("EXACQ\r\n");
}

void StoreTest::saveWritesExactlyOneLine()
{
    QFETCH(std::optional<QByteArray>, before);
    QFETCH(CardKind, kind);
    QFETCH(QByteArray, after);
    if (before)
        QVERIFY(writeBytes(path(), *before));

    const SaveResult result = SaveCardType(kind, folder());
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(readBytes(path()), after);
    QCOMPARE(LoadCardType(folder()), kind);
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")), QStringList());
}

void StoreTest::saveLeavesDirectoryInPlace()
{
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("cardtype.txt")));
    const SaveResult result = SaveCardType(CardKind::NiMSeries, folder());
    QVERIFY(!result.ok);
    QVERIFY(!result.reason.isEmpty());
    QVERIFY(QFileInfo(path()).isDir());
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")), QStringList());
}

void StoreTest::folderInThePlaceLoadsAtOnce()
{
    // A folder named like the file is no file, and nobody's for a moment: the start reads
    // nothing from it and waits for nothing, no longer than with no file at all (both
    // timed here, in the same run).
    int read = 0;
    const auto timeLoads = [this, &read] {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 3; ++i)
            read += LoadCardType(folder()).has_value() ? 1 : 0;
        return clock.elapsed();
    };
    const qint64 withoutFile = timeLoads();
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("cardtype.txt")));
    const qint64 withFolder = timeLoads();
    QCOMPARE(read, 0);
    QVERIFY2(withFolder < withoutFile + 300,
             qPrintable(QStringLiteral("%1 ms with a folder, %2 ms without a file")
                            .arg(withFolder)
                            .arg(withoutFile)));
}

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

void StoreTest::linkDataNamesItsTarget_data()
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

void StoreTest::linkDataNamesItsTarget()
{
    QFETCH(QByteArray, data);
    QFETCH(std::optional<QString>, target);
    QCOMPARE(symbolicLinkTarget(data, QStringLiteral("C:/Program Files/Ostrel")), target);
}

void StoreTest::foldersOnTheWayToATarget()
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

#ifdef Q_OS_UNIX

void StoreTest::loadsOnlyRegularFiles_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<std::optional<CardKind>>("expected");

    QTest::newRow("no entry") << Entry::Missing << None;
    QTest::newRow("directory") << Entry::Directory << None;
    QTest::newRow("FIFO without writer") << Entry::Fifo << None;
    QTest::newRow("link to /dev/zero") << Entry::LinkToDevZero << None;
    QTest::newRow("dangling link") << Entry::DanglingLink << None;
    QTest::newRow("the folder owner's link to a file") << Entry::LinkToFile << Exacq;
    QTest::newRow("a link to a link to a file") << Entry::LinkToLinkToFile << None;
    QTest::newRow("another account's link to a file") << Entry::OthersLinkToFile << None;
    QTest::newRow("200 MB file") << Entry::HugeFile << Ni;
}

void StoreTest::loadsOnlyRegularFiles()
{
    QFETCH(Entry, entry);
    QFETCH(std::optional<CardKind>, expected);
    const QString target = dir->filePath(QStringLiteral("target"));
    switch (entry) {
    case Entry::Missing:
        break;
    case Entry::Directory:
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("cardtype.txt")));
        break;
    case Entry::Fifo: // opening it to read would wait for a writer forever
        QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        break;
    case Entry::LinkToDevZero: // reading it to a line end would never finish
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path()));
        break;
    case Entry::DanglingLink:
        QVERIFY(QFile::link(target, path()));
        break;
    case Entry::LinkToFile:
    case Entry::OthersLinkToFile:
        QVERIFY(writeBytes(target, "EXACQ\r\n"));
        QVERIFY(makeLink(target, path(), entry == Entry::LinkToFile ? By::FolderOwner : By::Other));
        break;
    case Entry::LinkToLinkToFile: // one link at most is followed
        QVERIFY(writeBytes(target, "EXACQ\r\n"));
        QVERIFY(QFile::link(target, target + QStringLiteral(".link")));
        QVERIFY(QFile::link(target + QStringLiteral(".link"), path()));
        break;
    case Entry::HugeFile: {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("NI\r\n");
        QVERIFY(file.resize(200 << 20));
        break;
    }
    }
    QCOMPARE(LoadCardType(folder()), expected);
}

void StoreTest::failedSaveKeepsOldBytes_data()
{
    QTest::addColumn<QString>("attribute"); // chattr flag on the file, or on the directory
    QTest::addColumn<bool>("onDirectory");

    // Append-only: the file cannot be deleted but can be appended to. A save that
    // deleted and then appended would leave the old line first, still in force.
    QTest::newRow("append-only file") << QStringLiteral("+a") << false;
    QTest::newRow("immutable file") << QStringLiteral("+i") << false;
    QTest::newRow("immutable directory") << QStringLiteral("+i") << true;
}

void StoreTest::failedSaveKeepsOldBytes()
{
    QFETCH(QString, attribute);
    QFETCH(bool, onDirectory);
    const QByteArray old("EXACQ\r\n");
    QVERIFY(writeBytes(path(), old));
    {
        Attribute locked(onDirectory ? dir->path() : path(), attribute);
        if (!locked.ok())
            VERLOOM_SKIP("chattr is not available or not permitted here");

        const SaveResult result = SaveCardType(CardKind::NiESeries, folder());
        QVERIFY(!result.ok);
        QVERIFY(!result.reason.isEmpty());
        QCOMPARE(readBytes(path()), old);
    }
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")), QStringList());
}

namespace
{

enum class LinkCase {
    OwnersToFile,
    OwnersDangling,
    OwnersToFifo,
    OwnersToDevice,
    OwnersToDirectory,
    OthersToFile,
    OwnersToALink,
};

} // namespace
Q_DECLARE_METATYPE(LinkCase)

void StoreTest::savesOnlyThroughTheOwnersLink_data()
{
    QTest::addColumn<LinkCase>("setup");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("linkStays");    // cardtype.txt is still a link afterwards
    QTest::addColumn<QString>("newLineAt"); // where the new line is, relative to the folder

    // The administrator's link into a data folder: the file there is replaced in its own
    // folder and the link stays, also where the data folder has no file yet.
    QTest::newRow("owner's link to a file")
        << LinkCase::OwnersToFile << true << true << "data/cardtype.txt";
    QTest::newRow("owner's dangling link")
        << LinkCase::OwnersDangling << true << true << "data/cardtype.txt";
    // Never written through to, nor replaced, nor a temporary file beside: refused.
    QTest::newRow("owner's link to a FIFO") << LinkCase::OwnersToFifo << false << true << "";
    QTest::newRow("owner's link to a device") << LinkCase::OwnersToDevice << false << true << "";
    QTest::newRow("owner's link to a directory")
        << LinkCase::OwnersToDirectory << false << true << "";
    // A link planted by another account is replaced by the file itself.
    QTest::newRow("another account's link")
        << LinkCase::OthersToFile << true << false << "cardtype.txt";
    // One link at most: a link at the end of the owner's link is replaced in its folder.
    QTest::newRow("owner's link to a link")
        << LinkCase::OwnersToALink << true << true << "data/cardtype.txt";
}

void StoreTest::savesOnlyThroughTheOwnersLink()
{
    QFETCH(LinkCase, setup);
    QFETCH(bool, saved);
    QFETCH(bool, linkStays);
    QFETCH(QString, newLineAt);
    const QByteArray old("EXACQ\r\n");
    const QString data = dir->filePath(QStringLiteral("data"));
    const QString target = data + QStringLiteral("/cardtype.txt");
    const QString victim = dir->filePath(QStringLiteral("victim")); // another account's file
    QVERIFY(QDir().mkdir(data));
    QVERIFY(writeBytes(victim, old));
    const QByteArray targetName = QFile::encodeName(target);
    switch (setup) {
    case LinkCase::OwnersToFile:
        QVERIFY(writeBytes(target, old));
        QVERIFY(makeLink(QStringLiteral("data/cardtype.txt"), path(), By::FolderOwner)); // relative
        break;
    case LinkCase::OwnersDangling:
        QVERIFY(makeLink(target, path(), By::FolderOwner));
        break;
    case LinkCase::OwnersToFifo:
        QCOMPARE(::mkfifo(targetName.constData(), 0666), 0);
        QVERIFY(makeLink(target, path(), By::FolderOwner));
        break;
    case LinkCase::OwnersToDevice: // a node like /dev/null, made here
        if (::mknod(targetName.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            VERLOOM_SKIP("mknod is not permitted here");
        QVERIFY(makeLink(target, path(), By::FolderOwner));
        break;
    case LinkCase::OwnersToDirectory:
        QVERIFY(QDir().mkdir(target));
        QVERIFY(makeLink(target, path(), By::FolderOwner));
        break;
    case LinkCase::OthersToFile:
        QVERIFY(makeLink(victim, path(), By::Other));
        break;
    case LinkCase::OwnersToALink:
        QVERIFY(QFile::link(victim, target));
        QVERIFY(makeLink(target, path(), By::FolderOwner));
        break;
    }
    struct stat before = {};
    const bool targetExisted = ::lstat(targetName.constData(), &before) == 0;

    const SaveResult result = SaveCardType(CardKind::NiESeries, folder());
    QCOMPARE(result.ok, saved);
    QCOMPARE(result.reason.isEmpty(), saved);
    QCOMPARE(readBytes(victim), old);
    QCOMPARE(QFileInfo(path()).isSymLink(), linkStays);
    if (saved) {
        const QString at = dir->filePath(newLineAt);
        QVERIFY(QFileInfo(at).isFile() && !QFileInfo(at).isSymLink());
        QCOMPARE(readBytes(at), QByteArray("NI\r\n"));
        QCOMPARE(LoadCardType(folder()), Ni);
    } else {
        struct stat after = {};
        QVERIFY(targetExisted && ::lstat(targetName.constData(), &after) == 0);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_rdev, before.st_rdev);
    }
    QCOMPARE(othersThan(data, QStringLiteral("cardtype.txt")), QStringList());
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")),
             QStringList({QStringLiteral("data"), QStringLiteral("victim")}));
}

void StoreTest::folderDecidesWhatTheNewFileIs_data()
{
    QTest::addColumn<int>("oldMode");     // -1: no file before
    QTest::addColumn<bool>("ownersFile"); // the old file belongs to the folder's owner
    QTest::addColumn<int>("mask");        // the saver's umask
    QTest::addColumn<bool>("setgid");     // the folder hands its group to new files
    QTest::addColumn<bool>("saved");      // false: refused, old bytes kept

    // Readable by every account (the acquisition system may run as another), writable by
    // none but its owner, whatever the saver's umask.
    QTest::newRow("first, umask 000") << -1 << false << 000 << false << true;
    QTest::newRow("first, umask 022") << -1 << false << 022 << true << true;
    QTest::newRow("first, umask 077") << -1 << false << 077 << false << true;
    // What a previous saver set on its own file does not outlive the next save.
    QTest::newRow("another's 0600") << 0600 << false << 022 << false << true;
    QTest::newRow("another's 0666") << 0666 << false << 000 << true << true;
    QTest::newRow("another's 0664, umask 002") << 0664 << false << 002 << true << true;
    QTest::newRow("another's 0444 is no lock") << 0444 << false << 022 << false << true;
    // The folder owner's file without any write bit: locked on purpose, even for root.
    QTest::newRow("owner's 0444 stays locked") << 0444 << true << 022 << false << false;
    QTest::newRow("owner's 0400 stays locked") << 0400 << true << 022 << true << false;
}

void StoreTest::folderDecidesWhatTheNewFileIs()
{
    QFETCH(int, oldMode);
    QFETCH(bool, ownersFile);
    QFETCH(int, mask);
    QFETCH(bool, setgid);
    QFETCH(bool, saved);
    const QByteArray name = QFile::encodeName(path());
    const QByteArray folderName = QFile::encodeName(dir->path());
    const gid_t folderGroup = 23456;
    const uid_t another = 65534;
    QCOMPARE(::chown(folderName.constData(), uid_t(-1), folderGroup), 0);
    QCOMPARE(::chmod(folderName.constData(), setgid ? 02775 : 0775), 0);
    if (oldMode >= 0) {
        QVERIFY(writeBytes(path(), "EXACQ\r\n"));
        QCOMPARE(::chown(name.constData(), ownersFile ? ::getuid() : another, 12345), 0);
        QCOMPARE(::chmod(name.constData(), mode_t(oldMode)), 0);
    }
    const mode_t before = ::umask(mode_t(mask));
    const SaveResult result = SaveCardType(CardKind::NiESeries, folder());
    ::umask(before);

    struct stat after = {};
    QCOMPARE(::stat(name.constData(), &after), 0);
    QCOMPARE(result.ok, saved);
    QCOMPARE(result.reason.isEmpty(), saved);
    if (!saved) {
        QCOMPARE(readBytes(path()), QByteArray("EXACQ\r\n"));
        QCOMPARE(int(after.st_mode & 07777), oldMode);
        return;
    }
    QCOMPARE(readBytes(path()), QByteArray("NI\r\n"));
    QCOMPARE(int(after.st_mode & 07777), 0644);
    QCOMPARE(after.st_uid, ::geteuid());
    QCOMPARE(after.st_gid, setgid ? folderGroup : ::getegid());
}

namespace
{

// The named entries of a file's access ACL, as getfacl prints them.
QStringList namedAclEntries(const QString &path)
{
    QProcess getfacl;
    getfacl.start(QStringLiteral("getfacl"), {QStringLiteral("-cnp"), path});
    getfacl.waitForFinished();
    QStringList named;
    for (const QByteArray &line : getfacl.readAllStandardOutput().split('\n'))
        if (line.startsWith("user:") && !line.startsWith("user::"))
            named << QString::fromLatin1(line.split('#').first().trimmed());
    return named;
}

} // namespace

void StoreTest::onlyTheFoldersDefaultAclIsGiven()
{
    // An ACL a previous saver put on its file goes with that file.
    QVERIFY(writeBytes(path(), "EXACQ\r\n"));
    if (QProcess::execute(QStringLiteral("setfacl"),
                          {QStringLiteral("-m"), QStringLiteral("u:65534:rw"), path()}) != 0)
        VERLOOM_SKIP("setfacl is not installed, or this file system keeps no ACLs");
    QCOMPARE(namedAclEntries(path()), QStringList({QStringLiteral("user:65534:rw-")}));
    SaveResult result = SaveCardType(CardKind::NiESeries, folder());
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(namedAclEntries(path()), QStringList());
    QCOMPARE(
        ::getxattr(QFile::encodeName(path()).constData(), "system.posix_acl_access", nullptr, 0),
        ssize_t(-1));

    // The folder's default ACL is the administrator's word: every new file carries it.
    QCOMPARE(
        QProcess::execute(QStringLiteral("setfacl"), {QStringLiteral("-d"), QStringLiteral("-m"),
                                                      QStringLiteral("u:65533:r"), dir->path()}),
        0);
    result = SaveCardType(CardKind::ExacqAD, folder());
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(readBytes(path()), QByteArray("EXACQ\r\n"));
    QCOMPARE(namedAclEntries(path()), QStringList({QStringLiteral("user:65533:r--")}));
}

void StoreTest::neverReportsAnotherAccountsFile()
{
    // Another member of the folder swaps every new entry with a file of its own between
    // the save's calls. The save must then say so, never report the other's line.
    const QString own = dir->filePath(QStringLiteral("intruder"));
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::atomic<bool> watching{false};
    std::thread watcher([&] {
        swaps = intruder::exchangeNewEntries(QFile::encodeName(dir->path()).constData(), "intruder",
                                             stop, &watching);
    });
    const auto joinWatcher = qScopeGuard([&] {
        stop = true;
        if (watcher.joinable())
            watcher.join();
    });
    QVERIFY(eventually([&] { return watching || stop; }));
    int refused = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        QVERIFY(writeBytes(own, "NI\r\n"));
        const SaveResult result = SaveCardType(CardKind::NiMSeries, folder());
        if (result.ok) {
            QCOMPARE(readBytes(path()), QByteArray("MNI\r\n"));
        } else {
            ++refused;
            QCOMPARE(result.reason,
                     QStringLiteral("Something else changed the folder during the save."));
        }
        for (const QString &entry : othersThan(dir->path(), QStringLiteral("cardtype.txt")))
            QVERIFY(QFile::remove(dir->filePath(entry)));
    }
    stop = true;
    watcher.join();
    // A swap that came after the rename found no temporary name left: that save is ours.
    QVERIFY2(swaps > 0, "the intruder never got to swap");
    QCOMPARE(refused, swaps.load());
}

namespace
{

// What another member of the folder does at one step of a save, with a file of its own.
enum class Member {
    TakesTheTemporaryName, // renames the save's file aside and puts its own at that name
    ExchangesTheTemporary, // exchanges the save's file with its own
    ReusesItsInode,        // removes the save's file, writes its own alike, moves it there
    ExchangesTheFile,      // exchanges the renamed file with its own
};

struct MemberAt {
    SaveStep at;
    Member does;
    QString folder;
};
MemberAt member;

void act(SaveStep step, const QString &temporary)
{
    if (step != member.at)
        return;
    const QDir folder(member.folder);
    const QByteArray own = QFile::encodeName(folder.filePath(QStringLiteral("own")));
    const QByteArray name = QFile::encodeName(folder.filePath(temporary));
    const QByteArray file = QFile::encodeName(folder.filePath(QStringLiteral("cardtype.txt")));
    switch (member.does) {
    case Member::TakesTheTemporaryName:
        ::rename(name.constData(), (name + ".aside").constData());
        ::rename(own.constData(), name.constData());
        break;
    case Member::ExchangesTheTemporary:
        ::renameat2(AT_FDCWD, own.constData(), AT_FDCWD, name.constData(), RENAME_EXCHANGE);
        break;
    case Member::ReusesItsInode: {
        // Once the saver's file is gone and closed, ext4 gives its inode number to one of
        // the next new files: the member makes files as long as the saver's line until
        // one has it (or gives up), and moves that one to the saver's name.
        struct stat saver = {};
        ::stat(name.constData(), &saver);
        ::unlink(name.constData());
        QByteArray made;
        for (int i = 0; i < 64; ++i) {
            const QByteArray candidate = own + QByteArray::number(i);
            const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            struct stat st = {};
            if (fd < 0 || ::write(fd, "EXACQ", 5) != 5 || ::fstat(fd, &st) != 0)
                break;
            ::close(fd);
            if (!made.isEmpty())
                ::unlink(made.constData());
            made = candidate;
            if (st.st_ino == saver.st_ino)
                break;
        }
        ::rename(made.constData(), name.constData());
        break;
    }
    case Member::ExchangesTheFile:
        ::renameat2(AT_FDCWD, own.constData(), AT_FDCWD, file.constData(), RENAME_EXCHANGE);
        break;
    }
}

} // namespace
Q_DECLARE_METATYPE(Member)
Q_DECLARE_METATYPE(SaveStep)

void StoreTest::anotherMemberBetweenTheSteps_data()
{
    QTest::addColumn<SaveStep>("step");
    QTest::addColumn<Member>("does");

    // One row for each moment a member of a shared folder can act; each fails without the
    // check that tells it. The save is never reported done with the member's file.
    QTest::newRow("takes the temporary name before it is written")
        << SaveStep::Made << Member::TakesTheTemporaryName;
    QTest::newRow("exchanges the written temporary file")
        << SaveStep::Written << Member::ExchangesTheTemporary;
    QTest::newRow("reuses the inode of the closed temporary file")
        << SaveStep::Written << Member::ReusesItsInode;
    QTest::newRow("exchanges the file just renamed")
        << SaveStep::Renamed << Member::ExchangesTheFile;
}

void StoreTest::anotherMemberBetweenTheSteps()
{
    QFETCH(SaveStep, step);
    QFETCH(Member, does);
    member = {step, does, dir->path()};
    QVERIFY(writeBytes(dir->filePath(QStringLiteral("own")), "EXACQ"));
    saveStepHook = act;
    const SaveResult result = SaveCardType(CardKind::NiMSeries, folder());
    saveStepHook = nullptr;
    QVERIFY2(!result.ok, "reported done");
    QCOMPARE(result.reason, QStringLiteral("Something else changed the folder during the save."));
    QVERIFY(readBytes(path()) != QByteArray("MNI\r\n") || does == Member::TakesTheTemporaryName);
}

void StoreTest::membersEntryInThePlaceIsReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<uint>("owner");
    QTest::addColumn<bool>("saved");

    // A member's FIFO or socket in the file's place would refuse every save, root's
    // included: the rename replaces it without opening it. The folder owner's or root's
    // stays refused, as an administrator's doing.
    QTest::newRow("a member's FIFO") << "fifo" << 65534u << true;
    QTest::newRow("a member's socket") << "socket" << 65534u << true;
    QTest::newRow("root's FIFO") << "fifo" << 0u << false;
    // Where fs.protected_hardlinks is off, a member can link root's read-only file into
    // place: a second link is no administrator's lock.
    QTest::newRow("a second link to root's read-only file") << "link" << 0u << true;
    QTest::newRow("root's read-only file") << "readonly" << 0u << false;
}

void StoreTest::membersEntryInThePlaceIsReplaced()
{
    QFETCH(QString, kind);
    QFETCH(uint, owner);
    QFETCH(bool, saved);
    const QByteArray entry = QFile::encodeName(path());
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(entry.constData(), 0644), 0);
    } else if (kind == QLatin1String("socket")) {
        QCOMPARE(::mknod(entry.constData(), S_IFSOCK | 0644, 0), 0);
    } else {
        QVERIFY(writeBytes(path(), "EXACQ\r\n"));
        QCOMPARE(::chmod(entry.constData(), 0444), 0);
        if (kind == QLatin1String("link"))
            QCOMPARE(
                ::link(entry.constData(),
                       QFile::encodeName(dir->filePath(QStringLiteral("elsewhere"))).constData()),
                0);
    }
    QCOMPARE(::lchown(entry.constData(), owner, owner), 0);
    const SaveResult result = SaveCardType(CardKind::NiESeries, folder());
    QCOMPARE(result.ok, saved);
    if (saved)
        QCOMPARE(readBytes(path()), QByteArray("NI\r\n"));
}

void StoreTest::unusableFolderIsNeverReplacedByAnother()
{
    // A folder name that is not valid UTF-8, made for real, and the working folder
    // beside it: neither gets a file, and the failure is reported.
    const QByteArray badName = QFile::encodeName(dir->path()) + "/Messger\xe4t";
    QCOMPARE(::mkdir(badName.constData(), 0755), 0);
    const auto removeBad = qScopeGuard([&] { ::rmdir(badName.constData()); });
    QVERIFY(writeBytes(path(), "EXACQ\r\n"));
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir->path()));
    const CardTypeFolder bad = folderAt(badName);
    const std::optional<CardKind> loaded = LoadCardType(bad);
    const SaveResult result = SaveCardType(CardKind::NiESeries, bad);
    QVERIFY(QDir::setCurrent(working));

    QVERIFY(!bad.problem.isEmpty());
    QCOMPARE(loaded, None);
    QVERIFY(!result.ok);
    QCOMPARE(result.reason, bad.problem);
    QCOMPARE(readBytes(path()), QByteArray("EXACQ\r\n"));
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")), QStringList());
    QCOMPARE(::rmdir(badName.constData()), 0); // empty: nothing was written in it either
    QVERIFY(!LoadCardType(noFolder()));
    QVERIFY(!SaveCardType(CardKind::NiESeries, noFolder()).ok);
}

void StoreTest::loadNeverWaitsForALease()
{
    // Another account's write lease: an open that waits for its break would hold up the
    // start for the system's lease-break time (45 s by default).
    QVERIFY(writeBytes(path(), "NI\r\n"));
    const int holder = ::open(QFile::encodeName(path()).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(holder >= 0);
    const auto release = qScopeGuard([&] {
        ::fcntl(holder, F_SETLEASE, F_UNLCK);
        ::close(holder);
        ::signal(SIGIO, SIG_DFL);
    });
    ::signal(SIGIO, SIG_IGN); // the break is signalled to the holder, here this test
    if (::fcntl(holder, F_SETLEASE, F_WRLCK) != 0)
        VERLOOM_SKIP("file leases are not available here");
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(LoadCardType(folder()), None);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

#endif

#ifdef Q_OS_WIN

void StoreTest::readOnlyFileIsRefused()
{
    // The read-only attribute is the administrator's lock, as a file with no write bit is
    // on Linux: the save is refused and says so, the file keeps its bytes.
    QVERIFY(writeBytes(path(), "EXACQ\r\n"));
    const std::wstring name = QDir::toNativeSeparators(path()).toStdWString();
    QVERIFY(::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
    const SaveResult result = SaveCardType(CardKind::NiESeries, folder());
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    QVERIFY(!result.ok);
    QCOMPARE(result.reason, QStringLiteral("It is read-only for every account."));
    QCOMPARE(readBytes(path()), QByteArray("EXACQ\r\n"));
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")), QStringList());
}

void StoreTest::whoseReadOnlyFileIsALock_data()
{
    // Owners Wine cannot give a file: the decision itself, on the well-known accounts.
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("folderOwner");
    QTest::addColumn<bool>("trusted");

    const QString administrators = QStringLiteral("S-1-5-32-544");
    const QString system = QStringLiteral("S-1-5-18");
    const QString operatorAccount = QStringLiteral("S-1-5-21-1-2-3-1001");
    const QString owner = QStringLiteral("S-1-5-21-1-2-3-500");
    QTest::newRow("the Administrators") << administrators << owner << true;
    QTest::newRow("SYSTEM") << system << owner << true;
    QTest::newRow("the folder's owner") << owner << owner << true;
    QTest::newRow("an operator") << operatorAccount << owner << false;
    QTest::newRow("the Users group") << QStringLiteral("S-1-5-32-545") << owner << false;
}

void StoreTest::whoseReadOnlyFileIsALock()
{
    QFETCH(QString, owner);
    QFETCH(QString, folderOwner);
    QFETCH(bool, trusted);
    PSID sid = nullptr;
    PSID folderSid = nullptr;
    QVERIFY(::ConvertStringSidToSidW(owner.toStdWString().c_str(), &sid));
    QVERIFY(::ConvertStringSidToSidW(folderOwner.toStdWString().c_str(), &folderSid));
    const bool result = trustedOwner(sid, folderSid);
    ::LocalFree(sid);
    ::LocalFree(folderSid);
    QCOMPARE(result, trusted);
}

void StoreTest::fileHeldWithoutSharingKeepsItsBytes()
{
    // Another program holds the file open and shares it with nobody: the save cannot
    // replace it, says why, and leaves neither a changed file nor a temporary one.
    QVERIFY(writeBytes(path(), "EXACQ\r\n"));
    const std::wstring name = QDir::toNativeSeparators(path()).toStdWString();
    const HANDLE held = ::CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    const SaveResult result = SaveCardType(CardKind::NiESeries, folder());
    const std::optional<CardKind> loaded = LoadCardType(folder());
    ::CloseHandle(held);
    QVERIFY(!result.ok);
    QVERIFY(!result.reason.isEmpty());
    QCOMPARE(loaded, None); // held from everyone: read as no kind, at once
    QCOMPARE(readBytes(path()), QByteArray("EXACQ\r\n"));
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")), QStringList());
    // Released, the next save goes through.
    QVERIFY(SaveCardType(CardKind::NiESeries, folder()).ok);
    QCOMPARE(readBytes(path()), QByteArray("NI\r\n"));
}

void StoreTest::fileHeldForAMomentIsSaved()
{
    // Antivirus or the search indexer holds the file for a moment, sharing it with nobody:
    // the save waits for it and goes through.
    QVERIFY(writeBytes(path(), "EXACQ\r\n"));
    const std::wstring name = QDir::toNativeSeparators(path()).toStdWString();
    const HANDLE held = ::CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    std::thread scanner([held] {
        ::Sleep(300);
        ::CloseHandle(held);
    });
    const SaveResult result = SaveCardType(CardKind::NiESeries, folder());
    scanner.join();
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(readBytes(path()), QByteArray("NI\r\n"));
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")), QStringList());
}

void StoreTest::neverReportsAnotherAccountsFile()
{
    // Another operator puts a file of their own at every name that appears in the folder,
    // as fast as Windows tells them of it: at the save's temporary name before it is
    // renamed into place. The save holds that file from creation to rename, so theirs
    // never lands; a save reported done left our line.
    const QString own = dir->filePath(QStringLiteral("intruder"));
    const std::wstring folderName = QDir::toNativeSeparators(dir->path()).toStdWString();
    const HANDLE watch = ::CreateFileW(folderName.c_str(), FILE_LIST_DIRECTORY,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    QVERIFY(watch != INVALID_HANDLE_VALUE);
    std::atomic<bool> stop{false};
    std::atomic<int> tries{0};
    std::thread intruder([&] {
        alignas(DWORD) char events[4096];
        while (!stop) {
            DWORD length = 0;
            if (!::ReadDirectoryChangesW(watch, events, sizeof events, FALSE,
                                         FILE_NOTIFY_CHANGE_FILE_NAME, &length, nullptr, nullptr))
                return;
            for (DWORD at = 0; length > 0;) {
                const auto *event = reinterpret_cast<const FILE_NOTIFY_INFORMATION *>(events + at);
                const std::wstring entry(event->FileName, event->FileNameLength / sizeof(WCHAR));
                if (event->Action == FILE_ACTION_ADDED && entry != L"intruder" &&
                    entry != L"cardtype.txt" && entry != L"stop") {
                    ++tries;
                    const std::wstring target = folderName + L"\\" + entry;
                    const std::wstring mine = QDir::toNativeSeparators(own).toStdWString();
                    ::MoveFileExW(mine.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
                }
                if (event->NextEntryOffset == 0)
                    break;
                at += event->NextEntryOffset;
            }
        }
    });
    const auto joinIntruder = qScopeGuard([&] {
        stop = true;
        const bool woken = writeBytes(dir->filePath(QStringLiteral("stop")), ""); // the intruder
        Q_UNUSED(woken)
        intruder.join();
        ::CloseHandle(watch);
    });
    for (int attempt = 0; attempt < 10; ++attempt) {
        QVERIFY(writeBytes(own, "NI\r\n"));
        const SaveResult result = SaveCardType(CardKind::NiMSeries, folder());
        if (result.ok)
            QCOMPARE(readBytes(path()), QByteArray("MNI\r\n"));
        else
            QCOMPARE(result.reason,
                     QStringLiteral("Something else changed the folder during the save."));
    }
    QVERIFY2(tries > 0, "the intruder never tried");
}

namespace
{

// Another account's move of its own file over a name, at one step of the save: through
// Windows, or under Wine as a Unix program (which Windows' sharing rules do not bind).
struct Intrusion {
    SaveStep at;
    QString own;
    QString target; // empty: the temporary file
    bool unix;
    bool moved = false;
};
Intrusion intrusion;

// The Unix path of `path` under Wine; empty elsewhere.
QString unixPath(const QString &path)
{
    using Convert = char *(__cdecl *)(const wchar_t *);
    const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void *>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (!convert)
        return {};
    char *name = convert(QDir::toNativeSeparators(path).toStdWString().c_str());
    const QString result = name ? QFile::decodeName(name) : QString();
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

void intrude(SaveStep step, const QString &temporary)
{
    if (step != intrusion.at)
        return;
    const QString target = intrusion.target.isEmpty()
                               ? QFileInfo(intrusion.own).dir().filePath(temporary)
                               : intrusion.target;
    if (intrusion.unix) {
        // start.exe's status is not the Unix program's (Wine 10 gives 4 for any), and it
        // may return before the Unix program has ended (it did now and then): the step
        // goes on only once the move shows.
        const bool started = QProcess::execute(QStringLiteral("start.exe"),
                                               {QStringLiteral("/wait"), QStringLiteral("/unix"),
                                                QStringLiteral("/bin/mv"), QStringLiteral("-f"),
                                                unixPath(intrusion.own), unixPath(target)}) >= 0;
        QElapsedTimer waited;
        waited.start();
        while (started && QFile::exists(intrusion.own) && waited.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        intrusion.moved = started && !QFile::exists(intrusion.own);
        return;
    }
    intrusion.moved = ::MoveFileExW(QDir::toNativeSeparators(intrusion.own).toStdWString().c_str(),
                                    QDir::toNativeSeparators(target).toStdWString().c_str(),
                                    MOVEFILE_REPLACE_EXISTING);
}

} // namespace

void StoreTest::anotherAccountBetweenTheSteps_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("atTemporary");
    QTest::addColumn<bool>("unix");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QByteArray>("left");

    // The temporary file is held from creation until after the rename, shared for reading
    // only: nobody can put theirs in its place, before the rename or after.
    QTest::newRow("over the written temporary file")
        << int(SaveStep::Written) << true << false << true << QByteArray("MNI\r\n");
    QTest::newRow("over the file just renamed")
        << int(SaveStep::Renamed) << false << false << true << QByteArray("MNI\r\n");
    // A program outside Windows' rules (a Unix one, under Wine) can: the file ID tells,
    // and the save says so.
    QTest::newRow("over the file just renamed, from outside")
        << int(SaveStep::Renamed) << false << true << false << QByteArray("NI\r\n");
}

void StoreTest::anotherAccountBetweenTheSteps()
{
    QFETCH(int, step);
    QFETCH(bool, atTemporary);
    QFETCH(bool, unix);
    QFETCH(bool, saved);
    QFETCH(QByteArray, left);
    if (unix && unixPath(dir->path()).isEmpty())
        QSKIP("not under Wine: on Windows every program keeps its rules");
    intrusion = {SaveStep(step), dir->filePath(QStringLiteral("intruder")),
                 atTemporary ? QString() : path(), unix};
    QVERIFY(writeBytes(intrusion.own, "NI\r\n"));
    saveStepHook = intrude;
    const SaveResult result = SaveCardType(CardKind::NiMSeries, folder());
    saveStepHook = nullptr;
    QCOMPARE(result.ok, saved);
    if (!saved)
        QCOMPARE(result.reason,
                 QStringLiteral("Something else changed the folder during the save."));
    QCOMPARE(intrusion.moved, unix);
    QCOMPARE(readBytes(path()), left);
}

void StoreTest::pathLongerThanTheOldLimit()
{
    // Windows' old limit of 260 characters holds for no path the store uses.
    QString deep = dir->path();
    while (deep.size() <= 300)
        deep += QStringLiteral("/a-folder-with-a-long-name-%1").arg(deep.size());
    QVERIFY(QDir().mkpath(deep));
    const CardTypeFolder deepFolder = folderAt(QFile::encodeName(deep));
    const SaveResult result = SaveCardType(CardKind::ExacqAD, deepFolder);
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(LoadCardType(deepFolder), Exacq);
    QCOMPARE(readBytes(cardTypePath(deepFolder)), QByteArray("EXACQ\r\n"));
}

void StoreTest::abandonedTemporaryFilesRemoved()
{
    // A killed save's temporary file, this account's and older than a minute, goes with
    // the next save; a younger one (a save that may still run), one whose name merely
    // looks alike, and another account's stay.
    const auto make = [this](const QString &name, qint64 ageSeconds) {
        const QString file = dir->filePath(name);
        if (!writeBytes(file, "NI\r\n"))
            return false;
        FILETIME now = {};
        ::GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER then = {{now.dwLowDateTime, now.dwHighDateTime}};
        then.QuadPart -= quint64(ageSeconds) * 10'000'000;
        const FILETIME time = {then.LowPart, then.HighPart};
        const HANDLE handle =
            ::CreateFileW(QDir::toNativeSeparators(file).toStdWString().c_str(),
                          FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        const bool set =
            handle != INVALID_HANDLE_VALUE && ::SetFileTime(handle, nullptr, nullptr, &time);
        ::CloseHandle(handle);
        return set;
    };
    QVERIFY(make(QStringLiteral(".cardtype.txt.verloom-killed"), 120));
    QVERIFY(make(QStringLiteral(".cardtype.txt.verloom-young1"), 10));
    QVERIFY(make(QStringLiteral(".cardtype.txt.looksa"), 120));
    QVERIFY(make(QStringLiteral(".cardtype.txt.verloom-other1"), 120));
    // Another account's: given another owner where the system keeps one (Wine says it
    // did and keeps none, so the owner is read back).
    PSID other = nullptr;
    QVERIFY(::ConvertStringSidToSidW(L"S-1-5-21-1-2-3-1001", &other));
    std::wstring othersFile =
        QDir::toNativeSeparators(dir->filePath(QStringLiteral(".cardtype.txt.verloom-other1")))
            .toStdWString();
    ::SetNamedSecurityInfoW(othersFile.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, other,
                            nullptr, nullptr, nullptr);
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const bool given =
        ::GetNamedSecurityInfoW(othersFile.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                &owner, nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
        owner && ::EqualSid(owner, other);
    ::LocalFree(descriptor);
    ::LocalFree(other);
    if (!given)
        qInfo("this system keeps no other owner for a file: that case is not shown here");
    QVERIFY(SaveCardType(CardKind::ExacqAD, folder()).ok);
    QStringList kept = {QStringLiteral(".cardtype.txt.looksa"),
                        QStringLiteral(".cardtype.txt.verloom-young1")};
    // (Where the system would not give it another owner, it is this account's too, and goes.)
    if (given)
        kept << QStringLiteral(".cardtype.txt.verloom-other1");
    kept.sort();
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")), kept);
}

namespace
{

// The folder a save writes in, and where a hand tried to rename it during the save.
QString heldFolder;
bool folderRenamed = false;

void renameTheFolder(SaveStep step, const QString &)
{
    if (step == SaveStep::Written)
        folderRenamed = ::MoveFileExW(nativePath(heldFolder).c_str(),
                                      nativePath(heldFolder + QStringLiteral("-away")).c_str(), 0);
}

} // namespace

void StoreTest::folderIsHeldThroughTheSave()
{
    // Whoever may delete entries beside the data folder cannot rename it away in the
    // middle of a save (and put another in its place): the save holds it.
    heldFolder = dir->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(heldFolder));
    const CardTypeFolder data = folderAt(QFile::encodeName(heldFolder));
    saveStepHook = renameTheFolder;
    const SaveResult result = SaveCardType(CardKind::NiESeries, data);
    saveStepHook = nullptr;
    QVERIFY2(result.ok, qPrintable(result.reason));
    QVERIFY(!folderRenamed);
    QCOMPARE(readBytes(cardTypePath(data)), QByteArray("NI\r\n"));
}

#endif
QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
