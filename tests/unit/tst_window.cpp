// The selector window as built: controls, texts, places, keyboard and closing.

#include "Captions.h"
#include "FileFixture.h"
#include "Geometry.h"
#include "frmVerloom.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

using namespace captions;
using namespace fixture;

namespace
{

// The designed rectangles in twips, with the text each control shows.
struct Designed {
    const char *name;
    const char *parent;
    const char *caption;
    QRect twips;
    bool visible;
};

const Designed Controls[] = {
    {"selectCard", "frmVerloom", "&OK", {120, 2000, 4335, 490}, true},
    {"fraDAQCards", "frmVerloom", "Ostrel DAQ Cards :", {120, 120, 4335, 1815}, true},
    {"cardOpt0", "fraDAQCards", "NI - E Series Card (PCI-6034E)", {250, 360, 2895, 255}, true},
    {"cardOpt1",
     "fraDAQCards",
     "Exacq A/D Cards (CM2110 / CM2210 / CM2220)",
     {250, 840, 3960, 195},
     true},
    {"cardOpt2",
     "fraDAQCards",
     "NI - M Series Cards (PCI-6220 / PCI-6250)",
     {250, 1320, 3495, 255},
     true},
    {"ProgressBarDAQ", "frmVerloom", "", {120, 2000, 4335, 225}, false},
    {"lblDAQ", "frmVerloom", "Configuring DAQ Card ...", {200, 2300, 2400, 255}, false},
    {"lblPercent", "frmVerloom", "Label1", {2700, 2300, 1600, 255}, false},
};

// The designed place, 6000, 4000 twips: a place on the screen, never scaled.
constexpr QPoint DesignedPlace(400, 267);

QWidget *control(QWidget &window, const char *name)
{
    return window.findChild<QWidget *>(QString::fromLatin1(name));
}

QRadioButton *option(QWidget &window, int index)
{
    return window.findChild<QRadioButton *>(QStringLiteral("cardOpt%1").arg(index));
}

int checkedOption(QWidget &window)
{
    int checked = -1;
    for (int i = 0; i < 3; ++i) {
        if (option(window, i)->isChecked()) {
            if (checked != -1)
                return -2; // more than one
            checked = i;
        }
    }
    return checked;
}

} // namespace

class WindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controls_data();
    void controls();
    void windowAsDesigned();
    void designedGeometryAtUnitFactor();
    void windowFrameAndIcon();
    void optionsAreExclusive_data();
    void optionsAreExclusive();
    void keyboard();
    void closingBeforeConfirmLeavesFile();
    void keptInsideTheScreen_data();
    void keptInsideTheScreen();
    void placedOnce();
    void operatorsHandStands();
    void operatorsPlaceStands_data();
    void operatorsPlaceStands();
    void insistingDesktopWins();
    void anotherScreenStands();
};

void WindowTest::controls_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(std::size(Controls)); ++row)
        QTest::newRow(Controls[row].name) << row;
}

void WindowTest::controls()
{
    QFETCH(int, row);
    const Designed &designed = Controls[row];
    frmVerloom window(noFolder());
    QWidget *widget = control(window, designed.name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), QString::fromLatin1(designed.parent));
    QCOMPARE(captionOf(widget), QString::fromLatin1(designed.caption));
    QCOMPARE(widget->isVisibleTo(&window), designed.visible);
    QVERIFY(widget->isEnabled());

    // At the default font every rectangle grows by the one factor, and each caption fits.
    QCOMPARE(widget->geometry(), toPixels(designed.twips, window.layoutFactor()));
    if (qstrlen(designed.caption) > 0)
        QVERIFY2(cutOff(widget).isEmpty(), qPrintable(cutOff(widget)));
}

void WindowTest::windowAsDesigned()
{
    frmVerloom window(noFolder());
    QCOMPARE(window.objectName(), QStringLiteral("frmVerloom"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Verloom"));
    auto *bar = window.findChild<QProgressBar *>(QStringLiteral("ProgressBarDAQ"));
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!bar->isTextVisible());
    auto *ok = window.findChild<QPushButton *>(QStringLiteral("selectCard"));
    QCOMPARE(checkedOption(window), 2);

    // The percent label must hold its widest caption too.
    QWidget *percent = control(window, "lblPercent");
    QVERIFY(percent->fontMetrics().horizontalAdvance(frmVerloom::percentCaption(100)) <=
            percent->width());
    const double k = window.layoutFactor();
    QCOMPARE(window.size(), QSize(toPixels(4590, k), toPixels(2570, k)));

    // Tab order: OK, then the options top to bottom; Tab reaches only the selected one.
    QStringList chain;
    QStringList tabStops;
    QWidget *next = ok;
    do {
        if (next->objectName().startsWith(QLatin1String("cardOpt")) || next == ok)
            chain << next->objectName();
        if (next->focusPolicy() & Qt::TabFocus)
            tabStops << next->objectName();
        next = next->nextInFocusChain();
    } while (next != ok);
    QCOMPARE(chain, QStringList({QStringLiteral("selectCard"), QStringLiteral("cardOpt0"),
                                 QStringLiteral("cardOpt1"), QStringLiteral("cardOpt2")}));
    // The bar, hidden until OK, takes the focus from OK then (for a screen reader).
    QCOMPARE(tabStops, QStringList({QStringLiteral("selectCard"), QStringLiteral("cardOpt2"),
                                    QStringLiteral("ProgressBarDAQ")}));
}

void WindowTest::designedGeometryAtUnitFactor()
{
    // With a font and option indicators as small as those the window was drawn for,
    // nothing grows.
    const QFont normal = QApplication::font();
    const QString normalStyle = QApplication::style()->name();
    QFont small = normal;
    small.setPixelSize(7);
    QApplication::setFont(small);
    QApplication::setStyle(QStringLiteral("windows"));
    frmVerloom window(noFolder());
    QApplication::setFont(normal);
    QApplication::setStyle(normalStyle);

    QCOMPARE(window.layoutFactor(), 1.0);
    for (const Designed &designed : Controls) {
        const QWidget *widget = control(window, designed.name);
        QVERIFY2(widget->geometry() == toPixels(designed.twips), designed.name);
    }
    QCOMPARE(window.size(), QSize(306, 171)); // 4590 x 2570 twips
}

void WindowTest::windowFrameAndIcon()
{
    frmVerloom window(noFolder());
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(window.minimumSize() != window.maximumSize()); // the border is sizable
    const QList<QSize> sizes = window.windowIcon().availableSizes();
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(sizes.contains(QSize(32, 32)));
}

void WindowTest::optionsAreExclusive_data()
{
    QTest::addColumn<CardKind>("kind");
    QTest::newRow("NI") << CardKind::NiESeries;
    QTest::newRow("EXACQ") << CardKind::ExacqAD;
    QTest::newRow("MNI") << CardKind::NiMSeries;
}

void WindowTest::optionsAreExclusive()
{
    QFETCH(CardKind, kind);
    frmVerloom window(noFolder());
    window.selectKind(kind);
    QCOMPARE(checkedOption(window), cardIndex(kind));
    QCOMPARE(window.selectedKind(), kind);

    const int other = (cardIndex(kind) + 1) % 3;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(option(window, other), Qt::LeftButton);
    QCOMPARE(checkedOption(window), other);
}

void WindowTest::keyboard()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    frmVerloom window(folderOf(dir));
    window.selectKind(CardKind::ExacqAD);
    QSignalSpy closed(&window, &frmVerloom::closedWithoutSaving);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(
        eventually([&] { return QApplication::focusWidget() == control(window, "selectCard"); }));

    // Tab enters the group at the selected option, not at the top one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), option(window, 1));
    // The arrow keys move the selection within the group.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(checkedOption(window), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(checkedOption(window), 0);
    // They go round, as in the option groups of Windows and GTK: past the first comes the
    // last, and the focus goes with the selection.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(checkedOption(window), 2);
    QCOMPARE(QApplication::focusWidget(), option(window, 2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(checkedOption(window), 0);
    QCOMPARE(QApplication::focusWidget(), option(window, 0));
    // Left and right go back and on in the reading direction.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(checkedOption(window), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(checkedOption(window), 0);
    window.setLayoutDirection(Qt::RightToLeft);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(checkedOption(window), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(checkedOption(window), 0);
    window.setLayoutDirection(Qt::LeftToRight);
    // Tab leaves the group back to OK; Esc does nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control(window, "selectCard"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QCOMPARE(closed.count(), 0);
    QVERIFY(!QFile::exists(cardTypePath(folderOf(dir))));
}

void WindowTest::keptInsideTheScreen_data()
{
    QTest::addColumn<QRect>("area"); // the screen's available area
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("expected");

    QTest::newRow("fits: the designed place")
        << QRect(0, 0, 1280, 1024) << QSize(330, 200) << QPoint(400, 267);
    QTest::newRow("fits exactly") << QRect(0, 0, 730, 467) << QSize(330, 200) << QPoint(400, 267);
    QTest::newRow("too wide by one")
        << QRect(0, 0, 729, 1024) << QSize(330, 200) << QPoint(399, 267);
    QTest::newRow("scale 2 on 1024x768")
        << QRect(0, 0, 512, 384) << QSize(660, 400) << QPoint(0, 0);
    QTest::newRow("a panel at the top")
        << QRect(0, 30, 800, 400) << QSize(330, 200) << QPoint(400, 230);
    QTest::newRow("a second screen to the right")
        << QRect(1280, 0, 1024, 768) << QSize(330, 200) << QPoint(1280, 267);
    QTest::newRow("larger than the screen")
        << QRect(0, 0, 300, 150) << QSize(330, 200) << QPoint(0, 0);
}

void WindowTest::keptInsideTheScreen()
{
    QFETCH(QRect, area);
    QFETCH(QSize, frame);
    QFETCH(QPoint, expected);
    QCOMPARE(keptInside(area, DesignedPlace, frame), expected);
}

void WindowTest::placedOnce()
{
    // Along each axis: the frame's corner at the designed place where the whole frame fits
    // there; on a screen too small (the scaled runs), flush with the area's right or bottom
    // edge, or with its left or top edge where it is larger still.
    frmVerloom window(noFolder());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    const QString seen = QStringLiteral("frame %1,%2 %3x%4 in %5x%6")
                             .arg(frame.x())
                             .arg(frame.y())
                             .arg(frame.width())
                             .arg(frame.height())
                             .arg(area.width())
                             .arg(area.height());
    QVERIFY2(frame.left() == DesignedPlace.x() || frame.right() == area.right() ||
                 frame.left() == area.left(),
             qPrintable(seen));
    QVERIFY2(frame.top() == DesignedPlace.y() || frame.bottom() == area.bottom() ||
                 frame.top() == area.top(),
             qPrintable(seen));
    if (area == QRect(0, 0, 800, 800)) // Qt's offscreen screen at scale 1: it fits
        QCOMPARE(frame.topLeft(), DesignedPlace);
}

void WindowTest::operatorsHandStands()
{
    // The operator's moves stand from the moment the window is shown; so does a minimize.
    frmVerloom window(noFolder());
    window.show();
    window.move(100, 120);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Each wait is the check: that nothing moves the window back for this long (the
    // placement's one correction comes within it), and nothing undoes the minimize.
    QTest::qWait(600);
    QCOMPARE(window.pos(), QPoint(100, 120));
    window.move(150, 90);
    QTest::qWait(400);
    QCOMPARE(window.pos(), QPoint(150, 90));

    window.setWindowState(Qt::WindowMinimized);
    QTest::qWait(400);
    QVERIFY(window.windowState() & Qt::WindowMinimized);
}

void WindowTest::operatorsPlaceStands_data()
{
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("maximized") << Qt::WindowMaximized;
    QTest::newRow("full screen") << Qt::WindowFullScreen;
}

void WindowTest::operatorsPlaceStands()
{
    // The operator's moves and sizes stand, also partly past the screen's edge, and a
    // maximize (some desktops offer it although the window asks for none) returns to the
    // place and size the operator left the window at.
    QFETCH(Qt::WindowState, state);
    frmVerloom window(noFolder());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect screen = window.screen()->availableGeometry();
    const QPoint past(screen.right() - 100, screen.bottom() - 60);
    window.move(past);
    window.resize(window.size() + QSize(40, 30));
    const QRect before(past, window.size());
    QTest::qWait(400); // nothing moves it back for this long: the check

    QCOMPARE(QRect(window.pos(), window.size()), before);

    window.setWindowState(state);
    QVERIFY(eventually([&] { return window.windowState() == Qt::WindowNoState; }));
    eventually([&] { return QRect(window.pos(), window.size()) == before; });
    QCOMPARE(QRect(window.pos(), window.size()), before);
}

// A desktop that maximizes every window again as soon as it is restored (a kiosk
// compositor does), counting the state changes it sees.
class InsistingDesktop : public QObject
{
public:
    int changes = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            ++changes;
            auto *window = static_cast<QWidget *>(watched);
            if (!(window->windowState() & Qt::WindowMaximized))
                QMetaObject::invokeMethod(
                    window, [window] { window->setWindowState(Qt::WindowMaximized); },
                    Qt::QueuedConnection);
        }
        return false;
    }
};

void WindowTest::insistingDesktopWins()
{
    frmVerloom window(noFolder());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    InsistingDesktop desktop;
    window.installEventFilter(&desktop);
    window.setWindowState(Qt::WindowMaximized);
    QTest::qWait(1500); // the trade of states has ended within this: the check counts it
    // Undone once, maximized again, and left so: no endless trade of states.
    QVERIFY2(desktop.changes <= 6, qPrintable(QString::number(desktop.changes)));
    QCOMPARE(window.windowState(), Qt::WindowMaximized);
}

void WindowTest::anotherScreenStands()
{
    // Dragged across to a second monitor, the window stays where the operator left it,
    // also while its corner is still on the first one.
    if (QGuiApplication::screens().size() < 2) {
        QTest::qSkip("one screen only: tst_window_two_screens runs this", __FILE__, __LINE__);
        return;
    }
    frmVerloom window(noFolder());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect second = QGuiApplication::screens().at(1)->geometry();
    for (const QPoint place :
         {QPoint(second.left() - 100, 300), QPoint(second.left() + 200, 300)}) {
        window.move(place);
        QTest::qWait(400); // nothing moves it back for this long: the check
        QCOMPARE(window.pos(), place);
        QCOMPARE(window.screen(), QGuiApplication::screens().at(1));
    }
}

void WindowTest::closingBeforeConfirmLeavesFile()
{
    QTemporaryDir dir;
    const QString path = cardTypePath(folderOf(dir));
    QVERIFY(writeBytes(path, "NI\r\n"));
    QVERIFY(dir.isValid());
    frmVerloom window(folderOf(dir));
    QSignalSpy closed(&window, &frmVerloom::closedWithoutSaving);
    QSignalSpy configured(&window, &frmVerloom::configured);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    option(window, 1)->click();
    // The window stays until the program ends (a screen reader stops speaking as the active
    // window goes); the program ends on the signal.
    window.close();
    QCOMPARE(closed.count(), 1);
    window.close();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(configured.count(), 0);
    QCOMPARE(readBytes(path), QByteArray("NI\r\n"));
}

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
