// The card-type file on Windows: read-only files and who locks them, files held by
// other programs, another account acting between a save's steps, long paths, what killed
// saves leave, and the folder held through a save.

#include "DurableFile_win.h"
#include "SaveSteps.h"
#include "StoreFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace fixture;

class StoreWinTest : public QObject, public StoreFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(fresh()); }
    void readOnlyFileTheSaverMayClearIsNoLock();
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
};

void StoreWinTest::readOnlyFileTheSaverMayClearIsNoLock()
{
    // The read-only attribute on a trusted account's file is the administrator's lock only
    // where this account cannot clear it: one it may clear, any operator of the group could
    // have set (a forged lock), so the save replaces the file. (Under Wine every account may
    // clear it; the lock that holds is the pilot's check on a real PC.)
    QVERIFY(writeBytes(path(), "EXACQ\r\n"));
    const std::wstring name = QDir::toNativeSeparators(path()).toStdWString();
    QVERIFY(::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
    QVERIFY(mayChangeAttributes(nativePath(path())));
    const SaveResult result = SaveCardType(CardKind::NiESeries, folder());
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(readBytes(path()), QByteArray("NI\r\n"));
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")), QStringList());
}

void StoreWinTest::whoseReadOnlyFileIsALock_data()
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

void StoreWinTest::whoseReadOnlyFileIsALock()
{
    QFETCH(QString, owner);
    QFETCH(QString, folderOwner);
    QFETCH(bool, trusted);
    const bool result = trustedOwner(owner.toStdWString(), folderOwner.toStdWString());
    QCOMPARE(result, trusted);
}

void StoreWinTest::fileHeldWithoutSharingKeepsItsBytes()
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

void StoreWinTest::fileHeldForAMomentIsSaved()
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

void StoreWinTest::neverReportsAnotherAccountsFile()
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

void StoreWinTest::anotherAccountBetweenTheSteps_data()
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

void StoreWinTest::anotherAccountBetweenTheSteps()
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

void StoreWinTest::pathLongerThanTheOldLimit()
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

void StoreWinTest::abandonedTemporaryFilesRemoved()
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

void StoreWinTest::folderIsHeldThroughTheSave()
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

QTEST_GUILESS_MAIN(StoreWinTest)
#include "tst_store_win.moc"
