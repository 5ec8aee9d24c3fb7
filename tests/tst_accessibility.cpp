// What a screen reader learns about the window through Qt's accessibility interface.

#include "FileFixture.h"
#include "frmVerloom.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

using namespace fixture;

namespace
{

// Looks among the window's descendants, so the window's own name finds nothing here. An unknown
// name gives a null widget and so a null interface, which callers that use the result directly
// would dereference.
QAccessibleInterface *accessible(QWidget &window, const char *name)
{
    return QAccessible::queryAccessibleInterface(
        window.findChild<QWidget *>(QString::fromLatin1(name)));
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this first to fill the table, then calls rolesAndNames() once for each row.
    void rolesAndNames_data();
    void rolesAndNames();
    void statesFollowTheWindow();
};

// Columns are the widget's object name, the role it must report and the name a screen reader must
// speak.
void AccessibilityTest::rolesAndNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("spoken");

    // A window to a screen reader (a frame over AT-SPI), named by its title.
    QTest::newRow("window") << "frmVerloom" << QAccessible::Window << "Verloom";
    // The button's caption is "&OK", but the spoken name must come without the mnemonic's
    // ampersand.
    QTest::newRow("OK") << "selectCard" << QAccessible::Button << "OK";
    QTest::newRow("frame") << "fraDAQCards" << QAccessible::Grouping << "Ostrel DAQ Cards :";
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
    // The text the label starts with. It changes once the display runs, as statesFollowTheWindow()
    // checks.
    QTest::newRow("percent") << "lblPercent" << QAccessible::StaticText << "Label1";
}

// Builds a fresh window for each row and never shows it, so roles and names have to be right from
// construction.
void AccessibilityTest::rolesAndNames()
{
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, spoken);
    frmVerloom window(noFolder());
    // The window is not its own child, so accessible() cannot find it and its interface is queried
    // directly.
    QAccessibleInterface *iface = name == QLatin1String("frmVerloom")
                                      ? QAccessible::queryAccessibleInterface(&window)
                                      : accessible(window, name.toLatin1().constData());
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), spoken);
}

// Checks the states before confirming, then again from inside the bar's valueChanged signal, the
// one moment when the test can look at the display while it runs.
void AccessibilityTest::statesFollowTheWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    frmVerloom window(folderOf(dir));
    window.selectKind(CardKind::ExacqAD);
    window.show();
    window.activateWindow();
    // A widget has the keyboard focus only in an active window, so the focus checks and the key
    // press below depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QVERIFY(eventually([&] { return accessible(window, "selectCard")->state().focused; }));
    QVERIFY(accessible(window, "cardOpt1")->state().checked);
    QVERIFY(!accessible(window, "cardOpt2")->state().checked);
    QVERIFY(accessible(window, "ProgressBarDAQ")->state().invisible);
    QVERIFY(accessible(window, "lblPercent")->state().invisible);

    // During the display: OK hidden, the bar visible with its value.
    QAccessibleInterface *bar = accessible(window, "ProgressBarDAQ");
    // A failed check inside the lambda returns from the lambda only, and one that is never called
    // fails nothing. This flag proves that the value 40 was reached.
    bool checkedDuringDisplay = false;
    connect(window.findChild<QProgressBar *>(QStringLiteral("ProgressBarDAQ")),
            &QProgressBar::valueChanged, this, [&](int value) {
                // One value in mid-display is enough. The signal comes for other values too, and
                // those are passed over.
                if (value != 40)
                    return;
                checkedDuringDisplay = true;
                QVERIFY(accessible(window, "selectCard")->state().invisible);
                QVERIFY(!bar->state().invisible);
                // The focus is on the bar, not back on the options.
                QVERIFY(bar->state().focused);
                QCOMPARE(bar->valueInterface()->currentValue().toInt(), 40);
                QCOMPARE(bar->valueInterface()->maximumValue().toInt(), 100);
                // The label is one step behind the bar at this moment: the bar already holds 40
                // while the text still says 39.
                QCOMPARE(accessible(window, "lblPercent")->text(QAccessible::Name),
                         QStringLiteral("39  %  completed"));
            });
    // Space presses OK, which holds the focus. The flag is checked right after, without a wait, so
    // the display has to reach 40 before this call returns.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(checkedDuringDisplay);
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
