// What a screen reader learns about the window through Qt's accessibility interface.

#include "AccessibleParts.h"
#include "FileFixture.h"
#include "SpokenDisplay.h"
#include "frmVerloom.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

using namespace fixture;

namespace
{

QAccessibleInterface *accessible(QWidget &window, const char *name)
{
    return QAccessible::queryAccessibleInterface(
        window.findChild<QWidget *>(QString::fromLatin1(name)));
}

// Shows `window` with the keyboard, as the program does.
bool shownActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// What reached screen readers: each accessibility update, as its kind, the object's name
// and, for a value change, the value; for a focus, the name of what took it.
struct Heard {
    QAccessible::Event type;
    QString object;
    QVariant value;
    QString description; // of what took the focus
};
QList<Heard> heard;

void record(QAccessibleEvent *event)
{
    QVariant value;
    if (event->type() == QAccessible::ValueChanged)
        value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
    QString description;
    if (event->type() == QAccessible::Focus && event->accessibleInterface()) {
        value = event->accessibleInterface()->text(QAccessible::Name);
        description = event->accessibleInterface()->text(QAccessible::Description);
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        value = static_cast<QAccessibleAnnouncementEvent *>(event)->message();
#endif
    heard.append({event->type(), event->object() ? event->object()->objectName() : QString(), value,
                  description});
}

// What a screen reader was told to say of its own, in order: on Windows the bar's
// description as it takes the focus, and notifications; elsewhere the focus taken by the
// words themselves.
QStringList announcements()
{
    QStringList said;
    for (const Heard &h : std::as_const(heard)) {
#ifdef Q_OS_WIN
        if (h.type == QAccessible::Focus && h.object == QLatin1String("ProgressBarDAQ"))
            said << h.description;
        if (h.type == QAccessible::ValueChanged && h.value.typeId() == QMetaType::QString)
            said << h.value.toString();
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (h.type == QAccessible::Announcement)
            said << h.value.toString();
#endif
#else
        if (h.type == QAccessible::Focus && h.object == QLatin1String("announcement") &&
            !h.value.toString().isEmpty())
            said << h.value.toString();
#endif
    }
    return said;
}

const QString Exacq = QStringLiteral("Exacq A/D Cards (CM2110 / CM2210 / CM2220)");

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void rolesAndNames_data();
    void rolesAndNames();
    void statesFollowTheWindow();
    void selectedCardHeardAtStart();
    void optionsTellTheirPlace();
    void displayHeardAsItsStartAndEnd();
    void failedSaveHeardAsWarning();
    void closingHeard();
    void accessKeyNotSpoken_data();
    void accessKeyNotSpoken();
    void timedAsLongAsSpoken_data();
    void timedAsLongAsSpoken();
};

void AccessibilityTest::initTestCase()
{
    // As when a screen reader runs: Qt passes updates on only then.
    QPlatformAccessibility *platform =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
}

void AccessibilityTest::rolesAndNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("spoken");

    // A window to a screen reader (a frame over AT-SPI; UI Automation makes every
    // top-level a window itself), named by its title.
#ifdef Q_OS_WIN
    QTest::newRow("window") << "frmVerloom" << QAccessible::Client << "Verloom";
#else
    QTest::newRow("window") << "frmVerloom" << QAccessible::Window << "Verloom";
#endif
    QTest::newRow("OK") << "selectCard" << QAccessible::Button << "OK";
    // The options' group, named by its caption; to AT-SPI without the colon that ends it on
    // the screen, which Orca would speak as a word (see AccessibleParts).
#ifdef Q_OS_WIN
    QTest::newRow("frame") << "fraDAQCards" << QAccessible::Grouping << "Ostrel DAQ Cards :";
#else
    QTest::newRow("frame") << "fraDAQCards" << QAccessible::Grouping << "Ostrel DAQ Cards";
#endif
    QTest::newRow("kind 0") << "cardOpt0" << QAccessible::RadioButton
                            << "NI - E Series Card (PCI-6034E)";
    QTest::newRow("kind 1") << "cardOpt1" << QAccessible::RadioButton
                            << "Exacq A/D Cards (CM2110 / CM2210 / CM2220)";
    QTest::newRow("kind 2") << "cardOpt2" << QAccessible::RadioButton
                            << "NI - M Series Cards (PCI-6220 / PCI-6250)";
    // The bar is named by the label beside it, with no text of its own on the screen.
    QTest::newRow("bar") << "ProgressBarDAQ" << QAccessible::ProgressBar
                         << "Configuring DAQ Card ...";
    QTest::newRow("label") << "lblDAQ" << QAccessible::StaticText << "Configuring DAQ Card ...";
    QTest::newRow("percent") << "lblPercent" << QAccessible::StaticText << "Label1";
}

void AccessibilityTest::rolesAndNames()
{
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, spoken);
    frmVerloom window(noFolder());
    QAccessibleInterface *iface = name == QLatin1String("frmVerloom")
                                      ? QAccessible::queryAccessibleInterface(&window)
                                      : accessible(window, name.toLatin1().constData());
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), spoken);
}

void AccessibilityTest::statesFollowTheWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    frmVerloom window(folderOf(dir));
    window.selectKind(CardKind::ExacqAD);
    QVERIFY(shownActive(window));

    QVERIFY(eventually([&] { return accessible(window, "selectCard")->state().focused; }));
    QVERIFY(accessible(window, "cardOpt1")->state().checked);
    QVERIFY(!accessible(window, "cardOpt2")->state().checked);
    QVERIFY(accessible(window, "ProgressBarDAQ")->state().invisible);
    QVERIFY(accessible(window, "lblPercent")->state().invisible);

    // During the display: OK hidden, the bar visible with its value.
    QAccessibleInterface *bar = accessible(window, "ProgressBarDAQ");
    bool checkedDuringDisplay = false;
    connect(window.findChild<QProgressBar *>(QStringLiteral("ProgressBarDAQ")),
            &QProgressBar::valueChanged, this, [&](int value) {
                if (value != 40)
                    return;
                checkedDuringDisplay = true;
                QVERIFY(accessible(window, "selectCard")->state().invisible);
                QVERIFY(!bar->state().invisible);
                // The focus is on the display, not back on the options.
                QWidget *focus = QApplication::focusWidget();
#ifdef Q_OS_WIN
                QCOMPARE(focus, window.findChild<QWidget *>(QStringLiteral("ProgressBarDAQ")));
#else
                QCOMPARE(focus->objectName(), QStringLiteral("announcement"));
#endif
                QCOMPARE(bar->valueInterface()->currentValue().toInt(), 40);
                QCOMPARE(bar->valueInterface()->maximumValue().toInt(), 100);
                QCOMPARE(accessible(window, "lblPercent")->text(QAccessible::Name),
                         QStringLiteral("39  %  completed"));
            });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(checkedDuringDisplay);
}

void AccessibilityTest::selectedCardHeardAtStart()
{
    // Before anything is pressed, OK says which card it would store and what for, and
    // follows the selection. The window says nothing more than its name: some screen
    // readers read its description and OK's at the start, and the card would be heard
    // twice.
    frmVerloom window(noFolder());
    window.selectKind(CardKind::ExacqAD);
    QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(&window);
    QAccessibleInterface *ok = accessible(window, "selectCard");
    QCOMPARE(frame->text(QAccessible::Description), QString());
    QCOMPARE(ok->text(QAccessible::Description),
             QStringLiteral("Stores %1 as the DAQ card family of this machine.").arg(Exacq));
    window.selectKind(CardKind::NiESeries);
    QCOMPARE(ok->text(QAccessible::Description),
             QStringLiteral("Stores NI - E Series Card (PCI-6034E) as the DAQ card family of "
                            "this machine."));
}

void AccessibilityTest::optionsTellTheirPlace()
{
    // Each option its place of three; the group around them is no label of theirs (Orca 43
    // would read its caption again on every arrow key), yet still named itself.
    frmVerloom window(noFolder());
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *option =
            accessible(window, QStringLiteral("cardOpt%1").arg(i).toLatin1().constData());
        QCOMPARE(option->text(QAccessible::Description), QStringLiteral("%1 of 3").arg(i + 1));
        QVERIFY(option->relations(QAccessible::Label).isEmpty());
        QVERIFY(option->state().checkable);
    }
    QVERIFY(accessible(window, "cardOpt2")->state().checked);
    // Pressed by a screen reader, an option is selected.
    accessible(window, "cardOpt0")
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(window.findChild<QRadioButton *>(QStringLiteral("cardOpt0"))->isChecked());
#ifndef Q_OS_WIN
    QCOMPARE(accessible(window, "fraDAQCards")->text(QAccessible::Name),
             QStringLiteral("Ostrel DAQ Cards"));
#endif
}

void AccessibilityTest::displayHeardAsItsStartAndEnd()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    frmVerloom window(folderOf(dir));
    window.selectKind(CardKind::ExacqAD);
    QVERIFY(shownActive(window));
    heard.clear();
    QAccessible::installUpdateHandler(record);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QAccessible::installUpdateHandler(nullptr);

    // What the display is doing, as it begins, and that it is done: nothing else.
    QCOMPARE(announcements(), QStringList({QStringLiteral("Storing and configuring ") + Exacq,
                                           QStringLiteral("DAQ card configured.")}));
#ifdef Q_OS_WIN
    // There, the first is the bar's description, read as it takes the focus.
    QCOMPARE(accessible(window, "ProgressBarDAQ")->text(QAccessible::Description),
             QStringLiteral("Storing and configuring ") + Exacq);
    QVERIFY(std::any_of(heard.cbegin(), heard.cend(), [](const Heard &h) {
        return h.type == QAccessible::Focus && h.object == QLatin1String("ProgressBarDAQ");
    }));
#endif
    // The 2 s of progress are too short to be spoken: no step of the bar, no caption of
    // the percent label reaches a screen reader.
    for (const Heard &h : std::as_const(heard)) {
        QVERIFY2(!(h.type == QAccessible::ValueChanged &&
                   h.object == QLatin1String("ProgressBarDAQ") &&
                   h.value.typeId() != QMetaType::QString),
                 qPrintable(h.value.toString()));
        QVERIFY(!(h.type == QAccessible::NameChanged && h.object == QLatin1String("lblPercent")));
    }
}

void AccessibilityTest::failedSaveHeardAsWarning()
{
    // A directory in the file's place makes every save fail, even for root.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cardtype.txt")));
    frmVerloom window(folderOf(dir));
    QVERIFY(shownActive(window));
    QString name;
    QString text;
    QString details;
    QTimer::singleShot(0, this, [&] {
        QVERIFY(eventually(
            [] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); }));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        name = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name);
        QAccessibleInterface *label = QAccessible::queryAccessibleInterface(
            box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")));
        text = label->text(QAccessible::Name);
        details = label->text(QAccessible::Description);
        box->accept();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(name, QStringLiteral("Warning"));
    // Heard: what happened and what the operator can do, which for a folder is not to try
    // again. The path and the system's words are there for the administrator, not read.
    QCOMPARE(text, QStringLiteral("The card type was not saved. Something that is not a file "
                                  "stands in the card type file's place. Ask the "
                                  "administrator."));
    const QString path = QDir::toNativeSeparators(cardTypePath(folderOf(dir)));
    QVERIFY2(details.startsWith(QStringLiteral("The file is ") + path +
                                QStringLiteral(". The system says ")),
             qPrintable(details));

    // Back at OK, its card is not read again until the focus has left it.
    QAccessibleInterface *ok = accessible(window, "selectCard");
    QCOMPARE(ok->text(QAccessible::Description), QString());
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(eventually([] { return QApplication::focusWidget() != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(ok->text(QAccessible::Description).startsWith(QStringLiteral("Stores ")));
}

void AccessibilityTest::closingHeard()
{
    // Closed before OK: a screen reader is told that nothing was stored while the window
    // is still there, and the program ends once that can have been said. A second close
    // meanwhile (an operator who heard nothing yet) takes nothing away.
    frmVerloom window(noFolder());
    QVERIFY(shownActive(window));
    QSignalSpy closed(&window, &frmVerloom::closedWithoutSaving);
    heard.clear();
    QAccessible::installUpdateHandler(record);
    QElapsedTimer clock;
    clock.start();
    window.close();
    QTimer::singleShot(500, &window, [&] { window.close(); });
    const bool ended = eventually([&] { return closed.count() > 0; }, 10000);
    QAccessible::installUpdateHandler(nullptr);
    QVERIFY(ended);
    QCOMPARE(announcements(), QStringList(QStringLiteral("Nothing was stored.")));
    QCOMPARE(closed.count(), 1);
    QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(window.isVisible());
}

void AccessibilityTest::accessKeyNotSpoken_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("marked in the word") << QStringLiteral("&OK") << QStringLiteral("OK");
    QTest::newRow("after the word") << QStringLiteral("OK (&O)") << QStringLiteral("OK");
    QTest::newRow("ASCII brackets") << QStringLiteral("确定(&O)") << QStringLiteral("确定");
    QTest::newRow("full-width brackets") << QStringLiteral("确定（&O）") << QStringLiteral("确定");
    QTest::newRow("a doubled ampersand") << QStringLiteral("A && B") << QStringLiteral("A & B");
}

void AccessibilityTest::accessKeyNotSpoken()
{
    QFETCH(QString, caption);
    QFETCH(QString, spoken);
    QCOMPARE(spokenName(caption), spoken);
}

// What the program waits for a screen reader to say is at least as long as espeak-ng, the
// voice Orca speaks with, takes for it at its default pace (espeak-ng 1.51 of Debian 12,
// `espeak-ng -v VOICE -w FILE TEXT`, the file's length; Chinese with the voice cmn).
void AccessibilityTest::timedAsLongAsSpoken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("spoken");
    QTest::newRow("en") << QStringLiteral("Nothing was stored.") << 1.29;
    QTest::newRow("de") << QStringLiteral("Es wurde nichts gespeichert.") << 1.61;
    QTest::newRow("ru") << QStringLiteral("Ничего не сохранено.") << 1.52;
    QTest::newRow("zh_CN") << QStringLiteral("未保存任何内容。") << 2.50;
    QTest::newRow("ja") << QStringLiteral("何も保存されませんでした。") << 5.20;
    QTest::newRow("ko") << QStringLiteral("아무것도 저장되지 않았습니다.") << 2.51;
}

void AccessibilityTest::timedAsLongAsSpoken()
{
    QFETCH(QString, text);
    QFETCH(double, spoken);
    QVERIFY2(speakingSeconds(text) >= spoken,
             qPrintable(
                 QStringLiteral("%1 s for %2 s of speech").arg(speakingSeconds(text)).arg(spoken)));
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
