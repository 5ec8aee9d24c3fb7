// The card-type file: what is read from which contents and entries, and what a save leaves.

#include "CardTypeFile.h"
#include "FileFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>

using namespace fixture;

// Lets a test table's column hold this type, which travels through QVariant between addColumn()
// and QFETCH.
Q_DECLARE_METATYPE(std::optional<CardKind>)

namespace
{

// Short names for the expected results in the tables below. None means that no card type is read.
const std::optional<CardKind> None;
const std::optional<CardKind> Ni = CardKind::NiESeries;
const std::optional<CardKind> Exacq = CardKind::ExacqAD;
const std::optional<CardKind> Mni = CardKind::NiMSeries;

// What stands under the card-type file's name before a load. loadsOnlyRegularFiles() creates each
// of these.
enum class Entry { Missing, Directory, Fifo, LinkToDevZero, DanglingLink, LinkToFile, HugeFile };

} // namespace
// Stands outside the unnamed namespace because the macro specializes a Qt template, which has to
// be done at global scope.
Q_DECLARE_METATYPE(Entry)

class StoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so each starts
    // with an empty folder. Replacing the pointer deletes the previous folder with what is in it.
    void init() { dir = std::make_unique<QTemporaryDir>(); }
    void loadsFirstLine_data();
    void loadsFirstLine();
    void loadsOnlyRegularFiles_data();
    void loadsOnlyRegularFiles();
    void saveWritesExactlyOneLine_data();
    void saveWritesExactlyOneLine();
    void failedSaveKeepsOldBytes_data();
    void failedSaveKeepsOldBytes();
    void saveLeavesDirectoryInPlace();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString path() const { return cardTypePath(dir->path()); }
};

// The token counts only if it is the whole first line, exactly as spelled. CR LF, LF, a lone CR or
// the end of the file may end that line.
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
    // The lone CR ends the line, so "EXACQ" is read. Were it part of the line, "EXACQ\rMNI" would
    // be no token.
    QTest::newRow("lone CR") << QByteArray("EXACQ\rMNI") << Exacq;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFMNI\r\n") << Mni;
    QTest::newRow("empty") << QByteArray() << None;
    // An empty first line is not skipped in search of a token: the NI on the second line does not
    // count.
    QTest::newRow("empty first line") << QByteArray("\r\nNI\r\n") << None;
    QTest::newRow("lower case") << QByteArray("ni\r\n") << None;
    QTest::newRow("blank before") << QByteArray(" NI\r\n") << None;
    QTest::newRow("blank after") << QByteArray("NI \r\n") << None;
    // The length of 5 keeps the NUL and the line end in the array. Without it the text would stop
    // at the NUL and leave a valid "NI".
    QTest::newRow("NUL after token") << QByteArray("NI\0\r\n", 5) << None;
    // NI in UTF-16, little-endian with its byte-order mark. The length is explicit here too,
    // because of the NULs.
    QTest::newRow("not UTF-8") << QByteArray("\xFF\xFEN\0I\0", 6) << None;
    // No line end follows the token, so the first line is "MNI" and 1,048,576 further characters.
    // A reader that looked at the first bytes alone would wrongly accept it.
    QTest::newRow("token then long line") << QByteArray("MNI") + QByteArray(1 << 20, 'x') << None;
    QTest::newRow("long line then token") << QByteArray(1 << 20, 'x') + "\r\nNI\r\n" << None;
}

void StoreTest::loadsFirstLine()
{
    QFETCH(QByteArray, content);
    QFETCH(std::optional<CardKind>, expected);
    writeBytes(path(), content);
    QCOMPARE(LoadCardType(dir->path()), expected);
}

// A link is followed, and what it leads to decides: a regular file is read, a device is not.
void StoreTest::loadsOnlyRegularFiles_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<std::optional<CardKind>>("expected");

    QTest::newRow("no entry") << Entry::Missing << None;
    QTest::newRow("directory") << Entry::Directory << None;
    QTest::newRow("FIFO without writer") << Entry::Fifo << None;
    QTest::newRow("link to /dev/zero") << Entry::LinkToDevZero << None;
    QTest::newRow("dangling link") << Entry::DanglingLink << None;
    QTest::newRow("link to a file") << Entry::LinkToFile << Exacq;
    QTest::newRow("200 MB file") << Entry::HugeFile << Ni;
}

// Puts the row's entry under the card-type name, then loads. A load that blocked on the entry
// would hang here instead of failing a comparison.
void StoreTest::loadsOnlyRegularFiles()
{
    QFETCH(Entry, entry);
    QFETCH(std::optional<CardKind>, expected);
    // Nothing has this name until the LinkToFile case writes it, which is what leaves the link in
    // the DanglingLink case without a target.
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
        writeBytes(target, "EXACQ\r\n");
        QVERIFY(QFile::link(target, path()));
        break;
    case Entry::HugeFile: {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("NI\r\n");
        // Extends the file to 209,715,200 bytes behind its four-byte first line. The end of this
        // block closes it before the load.
        QVERIFY(file.resize(200 << 20));
        break;
    }
    }
    QCOMPARE(LoadCardType(dir->path()), expected);
}

// A "before" without a value means that no file exists yet, which differs from a file that is
// there but empty.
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
    // The old 19 bytes give way to 4, so anything left of the longer content would show in the
    // comparison.
    QTest::newRow("over two lines") << std::optional<QByteArray>("EXACQ\r\nother text\r\n")
                                    << CardKind::NiESeries << QByteArray("NI\r\n");
    QTest::newRow("longer over shorter")
        << std::optional<QByteArray>("NI\r\n") << CardKind::ExacqAD << QByteArray("EXACQ\r\n");
}

// Compares the raw bytes as well as loading them back: a load reads the first line only and would
// miss leftovers behind it.
void StoreTest::saveWritesExactlyOneLine()
{
    QFETCH(std::optional<QByteArray>, before);
    QFETCH(CardKind, kind);
    QFETCH(QByteArray, after);
    if (before)
        writeBytes(path(), *before);

    const SaveResult result = SaveCardType(kind, dir->path());
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(readBytes(path()), after);
    QCOMPARE(LoadCardType(dir->path()), kind);
    // The file must be alone in its folder, so a temporary file left behind by the save fails
    // this.
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")), QStringList());
}

void StoreTest::failedSaveKeepsOldBytes_data()
{
    QTest::addColumn<QString>("attribute"); // chattr flag on the file, or on the directory
    QTest::addColumn<bool>("onDirectory");

    // Append-only: the file cannot be deleted but can be appended to. A save that
    // deleted and then appended would leave the old line first, still in force.
    QTest::newRow("append-only file") << QStringLiteral("+a") << false;
    QTest::newRow("immutable file") << QStringLiteral("+i") << false;
    // The file itself could still be written, but the folder accepts no new, renamed or deleted
    // entry, so a temporary file cannot be made in it.
    QTest::newRow("immutable directory") << QStringLiteral("+i") << true;
}

// A save that cannot be completed has to report a reason and leave the old content as it was.
void StoreTest::failedSaveKeepsOldBytes()
{
    QFETCH(QString, attribute);
    QFETCH(bool, onDirectory);
    const QByteArray old("EXACQ\r\n");
    // Has to come before the attribute is set, since an immutable file could no longer be written.
    writeBytes(path(), old);
    {
        Attribute locked(onDirectory ? dir->path() : path(), attribute);
        // Setting these flags takes a special privilege and a file system that supports them, so a
        // machine without either skips the row.
        if (!locked.ok())
            QSKIP("chattr is not available or not permitted here");

        const SaveResult result = SaveCardType(CardKind::NiESeries, dir->path());
        QVERIFY(!result.ok);
        QVERIFY(!result.reason.isEmpty());
        // Read while the attribute is still in force, so this is the state the failed save itself
        // left.
        QCOMPARE(readBytes(path()), old);
    }
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")), QStringList());
}

// An empty folder could be removed to make way for the file. The save has to fail instead and
// leave it standing.
void StoreTest::saveLeavesDirectoryInPlace()
{
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("cardtype.txt")));
    const SaveResult result = SaveCardType(CardKind::NiMSeries, dir->path());
    QVERIFY(!result.ok);
    QVERIFY(!result.reason.isEmpty());
    QVERIFY(QFileInfo(path()).isDir());
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")), QStringList());
}

// Needs no widgets, so only a core application is made and the tests run without a display.
QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
