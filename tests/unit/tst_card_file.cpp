// The card-type file on every platform: the kind read from each content, and the bytes
// each save leaves.

#include "StoreFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace fixture;

// Puts known bytes, or a folder, where the card-type file belongs, and checks what LoadCardType()
// reads back and what SaveCardType() leaves on disk. Qt Test runs init() before every data row, so
// no row sees the file of the one before; the rows that start without a file depend on that.
// Failure shows as an empty optional when loading and as a result with ok unset and a reason when
// saving.
class CardFileTest : public QObject, public StoreFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(fresh()); }
    void loadsFirstLine_data();
    void loadsFirstLine();
    void saveWritesExactlyOneLine_data();
    void saveWritesExactlyOneLine();
    void saveLeavesDirectoryInPlace();
    void folderInThePlaceLoadsAtOnce();
};

void CardFileTest::loadsFirstLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<std::optional<CardKind>>("expected");

    QTest::newRow("NI") << QByteArray("NI\r\n") << Ni;
    QTest::newRow("EXACQ") << QByteArray("EXACQ\r\n") << Exacq;
    QTest::newRow("MNI") << QByteArray("MNI\r\n") << Mni;
    QTest::newRow("no line end") << QByteArray("MNI") << Mni;
    QTest::newRow("second line ignored") << QByteArray("EXACQ\r\nNI\r\n") << Exacq;
    QTest::newRow("LF") << QByteArray("NI\n") << Ni;
    // A carriage return alone ends the line too: the reader sees EXACQ and drops MNI.
    QTest::newRow("lone CR") << QByteArray("EXACQ\rMNI") << Exacq;
    // The hex escape stops at M because M is no hex digit; a token starting with A to F would have
    // to go in a separate literal.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFMNI\r\n") << Mni;
    QTest::newRow("empty") << QByteArray() << None;
    QTest::newRow("empty first line") << QByteArray("\r\nNI\r\n") << None;
    QTest::newRow("lower case") << QByteArray("ni\r\n") << None;
    QTest::newRow("blank before") << QByteArray(" NI\r\n") << None;
    QTest::newRow("blank after") << QByteArray("NI \r\n") << None;
    // The length is given because a plain C string would end at the NUL. N, I, NUL, CR and LF make
    // 5 bytes, and the NUL counts as part of the line, so the token no longer matches.
    QTest::newRow("NUL after token") << QByteArray("NI\0\r\n", 5) << None;
    QTest::newRow("not UTF-8") << QByteArray("\xFF\xFEN\0I\0", 6) << None;
    // The token must fill the whole first line: three right letters followed by 1,048,576 others
    // are no match.
    QTest::newRow("token then long line") << QByteArray("MNI") + QByteArray(1 << 20, 'x') << None;
    QTest::newRow("long line then token") << QByteArray(1 << 20, 'x') + "\r\nNI\r\n" << None;
}

void CardFileTest::loadsFirstLine()
{
    QFETCH(QByteArray, content);
    QFETCH(std::optional<CardKind>, expected);
    QVERIFY(writeBytes(path(), content));
    QCOMPARE(LoadCardType(folder()), expected);
}

void CardFileTest::saveWritesExactlyOneLine_data()
{
    QTest::addColumn<std::optional<QByteArray>>("before");
    QTest::addColumn<CardKind>("kind");
    QTest::addColumn<QByteArray>("after");

    // No value means no file at all, unlike the empty file two steps below. It is a typed variable
    // because the streamed type must be that of the column, which std::nullopt is not.
    const std::optional<QByteArray> noFile;
    QTest::newRow("creates NI") << noFile << CardKind::NiESeries << QByteArray("NI\r\n");
    QTest::newRow("creates EXACQ") << noFile << CardKind::ExacqAD << QByteArray("EXACQ\r\n");
    QTest::newRow("creates MNI") << noFile << CardKind::NiMSeries << QByteArray("MNI\r\n");
    QTest::newRow("over empty file")
        << std::optional<QByteArray>("") << CardKind::NiMSeries << QByteArray("MNI\r\n");
    // A save that overwrote in place without cutting the rest would leave bytes of the longer old
    // text after the 4 new ones.
    QTest::newRow("over two lines") << std::optional<QByteArray>("EXACQ\r\nother text\r\n")
                                    << CardKind::NiESeries << QByteArray("NI\r\n");
    QTest::newRow("longer over shorter")
        << std::optional<QByteArray>("NI\r\n") << CardKind::ExacqAD << QByteArray("EXACQ\r\n");
}

void CardFileTest::saveWritesExactlyOneLine()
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
    // Nothing else may remain in the folder, such as a temporary file used on the way.
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")), QStringList());
}

void CardFileTest::saveLeavesDirectoryInPlace()
{
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("cardtype.txt")));
    const SaveResult result = SaveCardType(CardKind::NiMSeries, folder());
    QVERIFY(!result.ok);
    QVERIFY(!result.reason.isEmpty());
    QVERIFY(QFileInfo(path()).isDir());
    QCOMPARE(othersThan(dir->path(), QStringLiteral("cardtype.txt")), QStringList());
}

void CardFileTest::folderInThePlaceLoadsAtOnce()
{
    // A folder named like the file is no file, and nobody's for a moment: the start reads
    // nothing from it and waits for nothing, no longer than with no file at all (both
    // timed here, in the same run).
    int read = 0;
    // Adds to one counter over both calls, so the later check for 0 covers six loads.
    const auto timeLoads = [this, &read] {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 3; ++i)
            read += LoadCardType(folder()).has_value() ? 1 : 0;
        return clock.elapsed();
    };
    // The baseline has to be taken before the folder is made.
    const qint64 withoutFile = timeLoads();
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("cardtype.txt")));
    const qint64 withFolder = timeLoads();
    QCOMPARE(read, 0);
    // The slack is for three loads together: a wait of 100 ms in each would already add 300 ms and
    // fail.
    QVERIFY2(withFolder < withoutFile + 300,
             qPrintable(QStringLiteral("%1 ms with a folder, %2 ms without a file")
                            .arg(withFolder)
                            .arg(withoutFile)));
}

QTEST_GUILESS_MAIN(CardFileTest)
#include "tst_card_file.moc"
