// OK: the save, the timed display and its end; a failed save; and the responsive pause.

#include "FileFixture.h"
#include "ModAPI.h"
#include "frmVerloom.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <functional>

using namespace fixture;

namespace
{

// What the window showed each time the bar moved.
struct Pass {
    int value;
    QString percentCaption;
    bool okVisible;
    bool displayVisible;
    std::optional<QByteArray> file;
};

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

class ConfirmTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void spaceRunsTheDisplayAfterTheSave();
    void otherOptionDuringDisplayChangesNothingStored();
    void closingDuringDisplayHidesAndEndsOnTime();
    void pressingTheHiddenButtonDoesNothing();
    void returnAwayFromOkDoesNothing();
    void enterOnOkConfirms_data();
    void enterOnOkConfirms();
    void failedSaveIsReportedAndNoDisplayRuns();
    void pauseNeverEndsEarly_data();
    void pauseNeverEndsEarly();
    void pauseHandlesEventsWhileWaitingAndSleeps();

private:
    QWidget *find(const char *name) const
    {
        return window->findChild<QWidget *>(QString::fromLatin1(name));
    }
    QRadioButton *option(int index) const
    {
        return window->findChild<QRadioButton *>(QStringLiteral("cardOpt%1").arg(index));
    }
    // Runs `trigger` and records every move of the bar; `during` runs at each move.
    QList<Pass> confirm(const std::function<void()> &trigger,
                        const std::function<void(int)> &during = {});
    void showActive();

    std::unique_ptr<QTemporaryDir> dir;
    QString path;
    std::unique_ptr<frmVerloom> window;
};

void ConfirmTest::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    path = cardTypePath(folderOf(*dir));
    window = std::make_unique<frmVerloom>(folderOf(*dir));
}

void ConfirmTest::cleanup()
{
    window.reset();
}

void ConfirmTest::showActive()
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

QList<Pass> ConfirmTest::confirm(const std::function<void()> &trigger,
                                 const std::function<void(int)> &during)
{
    QList<Pass> passes;
    auto *bar = window->findChild<QProgressBar *>(QStringLiteral("ProgressBarDAQ"));
    auto *percent = window->findChild<QLabel *>(QStringLiteral("lblPercent"));
    bar->reset(); // below the range, so that the first pass's 0 is a change too
    const auto connection = connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        passes.append({value, percent->text(), find("selectCard")->isVisibleTo(window.get()),
                       bar->isVisibleTo(window.get()) &&
                           find("lblDAQ")->isVisibleTo(window.get()) &&
                           percent->isVisibleTo(window.get()),
                       readBytes(path)});
        if (during)
            during(value);
    });
    trigger();
    disconnect(connection);
    return passes;
}

void ConfirmTest::spaceRunsTheDisplayAfterTheSave()
{
    QVERIFY(writeBytes(path, "NI\r\n"));
    window->selectKind(CardKind::ExacqAD);
    showActive();
    QSignalSpy configured(window.get(), &frmVerloom::configured);
    QElapsedTimer clock;
    clock.start();

    const QList<Pass> passes =
        confirm([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); });
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(configured.count(), 1);
    QCOMPARE(passes.size(), 101);
    for (int i = 0; i <= 100; ++i) {
        const Pass &pass = passes[i];
        QCOMPARE(pass.value, i);
        // The label follows the bar after the pause: it shows the previous pass.
        QCOMPARE(pass.percentCaption,
                 i == 0 ? QStringLiteral("Label1") : frmVerloom::percentCaption(i - 1));
        QVERIFY(!pass.okVisible);
        QVERIFY(pass.displayVisible);
        // Saved before the first pause.
        QCOMPARE(pass.file, QByteArray("EXACQ\r\n"));
    }
    auto *percent = window->findChild<QLabel *>(QStringLiteral("lblPercent"));
    QCOMPARE(percent->text(), QStringLiteral("100  %  completed"));
    QCOMPARE(find("lblDAQ")->property("text").toString(),
             QStringLiteral("Configuring DAQ Card ..."));
    QVERIFY(find("fraDAQCards")->isVisible());
    for (int i = 0; i < 3; ++i)
        QVERIFY(option(i)->isVisible() && option(i)->isEnabled());
    // 101 pauses of 15 ms and one of 500 ms; wide bounds, the machine may be busy.
    QVERIFY2(elapsed > 2015 && elapsed < 6000, qPrintable(QString::number(elapsed)));
}

void ConfirmTest::otherOptionDuringDisplayChangesNothingStored()
{
    showActive();
    window->selectKind(CardKind::NiESeries);
    QSignalSpy configured(window.get(), &frmVerloom::configured);
    confirm([&] { QTest::mouseClick(find("selectCard"), Qt::LeftButton); },
            [&](int value) {
                // The keyboard is on the display, not back on the options or OK: an arrow
                // key changes nothing a screen reader would then read as the selection.
                if (value == 30) {
                    QWidget *focus = QApplication::focusWidget();
                    QVERIFY(focus && !qobject_cast<QAbstractButton *>(focus));
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                    QVERIFY(option(0)->isChecked());
                }
                if (value == 50)
                    QTest::mouseClick(option(2), Qt::LeftButton);
            });
    QCOMPARE(configured.count(), 1);
    QVERIFY(option(2)->isChecked());
    QCOMPARE(readBytes(path), QByteArray("NI\r\n"));
}

void ConfirmTest::closingDuringDisplayHidesAndEndsOnTime()
{
    showActive();
    QSignalSpy configured(window.get(), &frmVerloom::configured);
    QSignalSpy closed(window.get(), &frmVerloom::closedWithoutSaving);
    QPointer<QWidget> alive(window.get());
    bool hiddenAtOnce = false;
    const QList<Pass> passes = confirm(
        [&] {
            // Alt+O clicks the button with a short press animation, after the key event.
            QTest::keyClick(window.get(), Qt::Key_O, Qt::AltModifier);
            QVERIFY(eventually([&] { return configured.count() > 0; }, 10000));
            QCOMPARE(configured.count(), 1);
        },
        [&](int value) {
            if (value == 30) {
                window->close();
                hiddenAtOnce = !window->isVisible();
            }
        });
    QVERIFY(hiddenAtOnce);
    QVERIFY(alive);
    QVERIFY(!window->isVisible());
    QCOMPARE(passes.size(), 101); // the display ran on, hidden
    QCOMPARE(configured.count(), 1);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(readBytes(path), QByteArray("MNI\r\n"));
}

void ConfirmTest::pressingTheHiddenButtonDoesNothing()
{
    // A screen reader or a test tool can press a button that is hidden: the sequence
    // must still run once, with one save.
    showActive();
    QSignalSpy configured(window.get(), &frmVerloom::configured);
    QAccessibleInterface *ok = QAccessible::queryAccessibleInterface(find("selectCard"));
    QVERIFY(ok && ok->actionInterface());
    bool disabledWhileHidden = false;
    bool pressedAgain = false;
    const QList<Pass> passes = confirm(
        [&] {
            // The press animates the click, which comes after the action returns.
            ok->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QVERIFY(eventually([&] { return configured.count() > 0; }, 10000));
            QTest::qWait(300); // a second sequence would be under way by now
        },
        [&](int value) {
            if (value == 40 && !pressedAgain) {
                pressedAgain = true;
                disabledWhileHidden = !find("selectCard")->isEnabled();
                QVERIFY(QFile::remove(path));
                ok->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            }
        });
    QVERIFY(disabledWhileHidden);
    QCOMPARE(passes.size(), 101);
    QCOMPARE(configured.count(), 1);
    QVERIFY(!QFile::exists(path)); // no second save
}

void ConfirmTest::returnAwayFromOkDoesNothing()
{
    // OK is no default button: Return on an option neither saves nor starts the display.
    showActive();
    QSignalSpy configured(window.get(), &frmVerloom::configured);
    option(2)->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(option(2), key);
    QTest::qWait(100); // nothing starts for this long: the check
    QCOMPARE(configured.count(), 0);
    QVERIFY(!QFile::exists(path));
    QVERIFY(find("selectCard")->isVisible());
    QVERIFY(window->isVisible());
}

void ConfirmTest::enterOnOkConfirms_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Enter") << Qt::Key_Return << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void ConfirmTest::enterOnOkConfirms()
{
    // Operators know a focused button to take Enter as well as Space.
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    window->selectKind(CardKind::NiESeries);
    showActive();
    QCOMPARE(QApplication::focusWidget(), find("selectCard"));
    QSignalSpy configured(window.get(), &frmVerloom::configured);
    const QList<Pass> passes =
        confirm([&] { QTest::keyClick(QApplication::focusWidget(), key, modifiers); });
    QCOMPARE(passes.size(), 101);
    QCOMPARE(configured.count(), 1);
    QCOMPARE(readBytes(path), QByteArray("NI\r\n"));
}

void ConfirmTest::failedSaveIsReportedAndNoDisplayRuns()
{
    // A directory in the file's place makes every save fail, even for root.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("cardtype.txt")));
    window->selectKind(CardKind::ExacqAD);
    showActive();
    QSignalSpy configured(window.get(), &frmVerloom::configured);

    QString title;
    QString text;
    QTimer::singleShot(0, this, [&] {
        QVERIFY(eventually(
            [] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); }));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    const QList<Pass> passes =
        confirm([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); });

    QCOMPARE(title, QStringLiteral("Verloom"));
    // On the screen as a screen reader says it: first what the operator can do, then the
    // file and the system's words for the administrator.
    QVERIFY2(text.startsWith(QStringLiteral("The card type was not saved. Something that is not "
                                            "a file stands in the card type file's place. Ask "
                                            "the administrator.\n\nThe file is ")),
             qPrintable(text));
    QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("directory"), Qt::CaseInsensitive) ||
                 text.contains(QStringLiteral("folder"), Qt::CaseInsensitive),
             qPrintable(text));
    QVERIFY(passes.isEmpty());
    QCOMPARE(configured.count(), 0);
    QVERIFY(find("selectCard")->isVisible());
    QVERIFY(!find("ProgressBarDAQ")->isVisible());
    QVERIFY(option(1)->isChecked());
    QVERIFY(QFileInfo(path).isDir());

    // The cause mended, OK works.
    QVERIFY(QDir(dir->path()).rmdir(QStringLiteral("cardtype.txt")));
    confirm([&] { QTest::mouseClick(find("selectCard"), Qt::LeftButton); });
    QCOMPARE(configured.count(), 1);
    QCOMPARE(readBytes(path), QByteArray("EXACQ\r\n"));
}

void ConfirmTest::pauseNeverEndsEarly_data()
{
    QTest::addColumn<float>("seconds");
    QTest::newRow("0 s") << 0.0f;
    QTest::newRow("15 ms") << 0.015f;
    QTest::newRow("100 ms") << 0.1f;
    QTest::newRow("0.5 s") << 0.5f;
}

void ConfirmTest::pauseNeverEndsEarly()
{
    QFETCH(float, seconds);
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        ModAPI::Pause(seconds);
        const qint64 elapsed = clock.nsecsElapsed();
        QVERIFY2(elapsed > qint64(double(seconds) * 1e9), qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < qint64(double(seconds) * 1e9) + 1'000'000'000,
                 qPrintable(QString::number(elapsed)));
    }
}

void ConfirmTest::pauseHandlesEventsWhileWaitingAndSleeps()
{
    QElapsedTimer clock;
    clock.start();
    qint64 handledAt = -1;
    QTimer::singleShot(100, this, [&] { handledAt = clock.elapsed(); });
    const double cpuBefore = processCpuSeconds();
    ModAPI::Pause(0.5f);
    const double cpu = processCpuSeconds() - cpuBefore;

    // Handled within the pause, not after it. (A coarse timer may run a little early: Qt
    // allows it 5 %, and under Wine one ran at 99 ms.)
    QVERIFY2(handledAt >= 95 && handledAt < 500, qPrintable(QString::number(handledAt)));
    // Spinning on the clock would cost the whole half second.
    QVERIFY2(cpu < 0.1, qPrintable(QString::number(cpu)));
}

QTEST_MAIN(ConfirmTest)
#include "tst_confirm.moc"
