// The card-type file on Linux: which entries are read, which links followed, what a
// failed save keeps, what the new file looks like, and another member acting between a
// save's steps.

#include "DurableFile_unix.h"
#include "Intruder.h"
#include "SaveSteps.h"
#include "StoreFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <thread>

using namespace fixture;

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

class StoreUnixTest : public QObject, public StoreFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(fresh()); }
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
};

void StoreUnixTest::loadsOnlyRegularFiles_data()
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

void StoreUnixTest::loadsOnlyRegularFiles()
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

void StoreUnixTest::failedSaveKeepsOldBytes_data()
{
    QTest::addColumn<QString>("attribute"); // chattr flag on the file, or on the directory
    QTest::addColumn<bool>("onDirectory");

    // Append-only: the file cannot be deleted but can be appended to. A save that
    // deleted and then appended would leave the old line first, still in force.
    QTest::newRow("append-only file") << QStringLiteral("+a") << false;
    QTest::newRow("immutable file") << QStringLiteral("+i") << false;
    QTest::newRow("immutable directory") << QStringLiteral("+i") << true;
}

void StoreUnixTest::failedSaveKeepsOldBytes()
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

void StoreUnixTest::savesOnlyThroughTheOwnersLink_data()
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

void StoreUnixTest::savesOnlyThroughTheOwnersLink()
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

void StoreUnixTest::folderDecidesWhatTheNewFileIs_data()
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

void StoreUnixTest::folderDecidesWhatTheNewFileIs()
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

void StoreUnixTest::onlyTheFoldersDefaultAclIsGiven()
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

void StoreUnixTest::neverReportsAnotherAccountsFile()
{
    // Another member of the folder swaps every new entry with a file of its own between
    // the save's calls. The save must then say so, never report the other's line.
    const QString own = dir->filePath(QStringLiteral("intruder"));
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::atomic<int> swapsSoFar{0};
    std::atomic<bool> watching{false};
    std::thread watcher([&] {
        swaps = intruder::exchangeNewEntries(QFile::encodeName(dir->path()).constData(), "intruder",
                                             stop, &watching, &swapsSoFar);
    });
    const auto joinWatcher = qScopeGuard([&] {
        stop = true;
        if (watcher.joinable())
            watcher.join();
    });
    QVERIFY(eventually([&] { return watching || stop; }));
    // The intruder wins only where the kernel runs it between two of the save's calls: on
    // a busy machine not once in ten saves. Saves go on until it has won three times (or
    // for a minute, after which the check below says it never did).
    int refused = 0;
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 0; attempt < 10 || (swapsSoFar < 3 && clock.elapsed() < 60'000); ++attempt) {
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

void StoreUnixTest::anotherMemberBetweenTheSteps_data()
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

void StoreUnixTest::anotherMemberBetweenTheSteps()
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

void StoreUnixTest::membersEntryInThePlaceIsReplaced_data()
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

void StoreUnixTest::membersEntryInThePlaceIsReplaced()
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

void StoreUnixTest::unusableFolderIsNeverReplacedByAnother()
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

void StoreUnixTest::loadNeverWaitsForALease()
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

QTEST_GUILESS_MAIN(StoreUnixTest)
#include "tst_store_unix.moc"
