// What a screen reader learns about the window through Qt's accessibility interface.

#include "FileFixture.h"
#include "frmVerloom.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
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
// and, for a value change, the value.
struct Heard {
    QAccessible::Event type;
    QString object;
    QVariant value;
};
QList<Heard> heard;

void record(QAccessibleEvent *event)
{
    QVariant value;
    if (event->type() == QAccessible::ValueChanged)
        value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
    heard.append(
        {event->type(), event->object() ? event->object()->objectName() : QString(), value});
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
    void displayHeardAtTheSpeedOfSpeech();
    void failedSaveHeardAsWarning();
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
    // The options' group: a named form to AT-SPI (see AccessibleParts), a group to UIA.
#ifdef Q_OS_WIN
    QTest::newRow("frame") << "fraDAQCards" << QAccessible::Grouping << "Ostrel DAQ Cards :";
#else
    QTest::newRow("frame") << "fraDAQCards" << QAccessible::Form << "Ostrel DAQ Cards :";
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
                // The focus is on the bar, not back on the options.
                QVERIFY(bar->state().focused);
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
    // Before anything is pressed, the window and OK say which card OK would store, and
    // follow the selection.
    frmVerloom window(noFolder());
    window.selectKind(CardKind::ExacqAD);
    QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(&window);
    QAccessibleInterface *ok = accessible(window, "selectCard");
    QCOMPARE(frame->text(QAccessible::Description),
             QStringLiteral("Choose the DAQ card family of this machine. Selected: ") + Exacq);
    QCOMPARE(ok->text(QAccessible::Description), QStringLiteral("Selected: ") + Exacq);
    window.selectKind(CardKind::NiESeries);
    QCOMPARE(ok->text(QAccessible::Description),
             QStringLiteral("Selected: NI - E Series Card (PCI-6034E)"));
}

void AccessibilityTest::optionsTellTheirPlace()
{
    // Each option its place of three; the group around them is no label of theirs (Orca
    // read its caption again on every arrow key), yet still named itself.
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
    QCOMPARE(accessible(window, "fraDAQCards")->text(QAccessible::Name),
             QStringLiteral("Ostrel DAQ Cards :"));
}

void AccessibilityTest::displayHeardAtTheSpeedOfSpeech()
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

    // The card being stored, heard as the bar takes the focus.
    QCOMPARE(accessible(window, "ProgressBarDAQ")->text(QAccessible::Description),
             QStringLiteral("Storing ") + Exacq);
    const auto focus = std::find_if(heard.cbegin(), heard.cend(), [](const Heard &h) {
        return h.type == QAccessible::Focus && h.object == QLatin1String("ProgressBarDAQ");
    });
    QVERIFY(focus != heard.cend());

    // Progress every tenth of the way: 0, 10, ... 100, never the 90 steps between.
    QStringList steps;
    for (const Heard &h : std::as_const(heard))
        if (h.type == QAccessible::ValueChanged && h.object == QLatin1String("ProgressBarDAQ"))
            steps << h.value.toString();
    QStringList expected;
    for (int percent = 0; percent <= 100; percent += 10)
#ifdef Q_OS_WIN
        expected << QStringLiteral("%1 percent").arg(percent); // spoken, not beeped
#else
        expected << QString::number(percent);
#endif
#ifdef Q_OS_WIN
    expected << QStringLiteral("%1 configured").arg(Exacq); // the end, a notification
#endif
    // The bar's first step (0) changes nothing: it started at 0.
    expected.removeFirst();
    QCOMPARE(steps, expected);

    // The end is the last thing a screen reader hears of the display.
    qsizetype end = -1;
    for (qsizetype i = 0; i < heard.size(); ++i) {
#ifdef Q_OS_WIN
        if (heard[i].type == QAccessible::ValueChanged &&
            heard[i].value.toString().endsWith(QLatin1String("configured")))
            end = i;
#else
        if (heard[i].type == QAccessible::Focus && heard[i].object == QLatin1String("lblPercent"))
            end = i;
#endif
    }
    QVERIFY(end >= 0);
#ifndef Q_OS_WIN
    QCOMPARE(accessible(window, "lblPercent")->text(QAccessible::Name),
             QStringLiteral("%1 configured").arg(Exacq));
#endif
    for (qsizetype i = end + 1; i < heard.size(); ++i)
        QVERIFY2(heard[i].type != QAccessible::ValueChanged &&
                     heard[i].type != QAccessible::NameChanged,
                 qPrintable(heard[i].object));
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
    QTimer::singleShot(0, this, [&] {
        QVERIFY(eventually(
            [] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); }));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        name = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name);
        text = QAccessible::queryAccessibleInterface(
                   box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                   ->text(QAccessible::Name);
        box->accept();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(name, QStringLiteral("Warning"));
    // The plain words first, the path after, the system's reason last.
    const QString path = QDir::toNativeSeparators(cardTypePath(folderOf(dir)));
    QVERIFY2(text.startsWith(QStringLiteral("The card type was not saved. Try again, or ask the "
                                            "administrator. File: ") +
                             path + QStringLiteral(". Reason: ")),
             qPrintable(text));
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
