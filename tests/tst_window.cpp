// The selector window as built: controls, texts, places, keyboard and closing.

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

using namespace fixture;

namespace
{

// The designed rectangles in twips, with the text each control shows.
struct Designed {
    // The object name, by which control() finds the widget.
    const char *name;
    // The object name of the direct parent widget. The rectangle below is relative to that parent.
    const char *parent;
    // The text as set on the widget, with the mnemonic's ampersand where it has one.
    const char *caption;
    // Left, top, width and height in twips, 15 to a pixel at the unit factor: a width of 4335 is
    // 289 pixels.
    QRect twips;
    // Whether the control shows before OK is pressed.
    bool visible;
};

// OK and the progress bar share the place 120, 2000, and only OK is visible at the start. The
// options' rectangles count from the corner of their frame.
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

// Push and radio buttons are both caught by the first cast. A widget of none of the three classes,
// such as the progress bar, gives an empty text.
QString captionOf(const QWidget *widget)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *frame = qobject_cast<const QGroupBox *>(widget))
        return frame->title();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    return {};
}

// Where a window of `size` belongs on a screen with the available `area`: at 6000, 4000
// twips, a place that is not scaled, when it fits there; otherwise moved left and up just
// enough to lie wholly within the area, but never past its left or top edge.
QPoint placeOn(const QRect &area, const QSize &size)
{
    // 6000 / 15 = 400, and 4000 / 15 = 266.7, rounded to 267.
    QPoint place(400, 267);
    // QRect::right() is the last pixel inside the area, so one is added to get its edge. A window
    // 306 wide would end at 706; on an area from 0 to 640 it moves left to 334.
    if (place.x() + size.width() > area.right() + 1)
        place.setX(std::max(area.left(), area.right() + 1 - size.width()));
    // The same for the bottom edge: 171 high from 267 ends at 438, so an area 400 high moves the
    // window up to 229.
    if (place.y() + size.height() > area.bottom() + 1)
        place.setY(std::max(area.top(), area.bottom() + 1 - size.height()));
    return place;
}

// Gives null where no descendant has the name.
QWidget *control(QWidget &window, const char *name)
{
    return window.findChild<QWidget *>(QString::fromLatin1(name));
}

// Takes 0 to 2, counted from the top option. Another index gives null.
QRadioButton *option(QWidget &window, int index)
{
    return window.findChild<QRadioButton *>(QStringLiteral("cardOpt%1").arg(index));
}

// The index of the checked option, -1 where none is checked and -2 where several are, so that a
// comparison with an expected index fails in both of those cases.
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
    void maximizedReturnsToNormal_data();
    void maximizedReturnsToNormal();
};

// Passes the row's index instead of the struct, so Designed need not be made known to Qt's
// meta-type system.
void WindowTest::controls_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(std::size(Controls)); ++row)
        QTest::newRow(Controls[row].name) << row;
}

// Checks one row of Controls against a window that is built but not shown.
void WindowTest::controls()
{
    QFETCH(int, row);
    const Designed &designed = Controls[row];
    frmVerloom window(noFolder());
    QWidget *widget = control(window, designed.name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), QString::fromLatin1(designed.parent));
    QCOMPARE(captionOf(widget), QString::fromLatin1(designed.caption));
    // isVisible() would be false for each control while the window is hidden. This asks whether
    // the control would appear once the window does.
    QCOMPARE(widget->isVisibleTo(&window), designed.visible);
    QVERIFY(widget->isEnabled());

    // At the default font every rectangle grows by the one factor, and each caption fits.
    QVERIFY(window.layoutFactor() >= 1.0);
    QCOMPARE(widget->geometry(), toPixels(designed.twips, window.layoutFactor()));
    // The progress bar has no caption, so there is nothing to fit.
    if (qstrlen(designed.caption) > 0) {
        // The room needed depends on the kind of control: a label needs its text alone, a radio
        // button the indicator's width as well, and the push button and the frame what their style
        // asks for as a minimum.
        QSize needed = widget->fontMetrics().size(Qt::TextShowMnemonic, captionOf(widget));
        if (qobject_cast<QRadioButton *>(widget))
            needed.rwidth() += widget->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth);
        else if (!qobject_cast<QLabel *>(widget))
            needed = widget->minimumSizeHint();
        QVERIFY2(needed.width() <= widget->width() && needed.height() <= widget->height(),
                 qPrintable(QStringLiteral("needs %1x%2, has %3x%4")
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(widget->width())
                                .arg(widget->height())));
    }
}

// Covers what Controls leaves out: the bar's range, the option checked at the start, the window's
// size and place, and the tab order.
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
    // No kind has been selected in this window, so the third option is the one checked by default.
    QCOMPARE(checkedOption(window), 2);

    // The percent label must hold its widest caption too.
    QWidget *percent = control(window, "lblPercent");
    // 100 gives the caption its most digits. The label starts with a shorter text, so the fit
    // checked in controls() says nothing about this one.
    QVERIFY(percent->fontMetrics().horizontalAdvance(frmVerloom::percentCaption(100)) <=
            percent->width());
    const double k = window.layoutFactor();
    // The window grows by the same factor as its controls, so their proportions stay as designed.
    QCOMPARE(window.size(), QSize(toPixels(4590, k), toPixels(2570, k)));
    QCOMPARE(window.pos(), placeOn(window.screen()->availableGeometry(), window.size()));

    // Tab order: OK, then the options top to bottom; Tab reaches only the selected one.
    QStringList chain;
    QStringList tabStops;
    // The focus chain is a ring that also passes through widgets which take no focus. Starting at
    // OK and stopping on the return to it visits each widget once.
    QWidget *next = ok;
    do {
        // Records the order of OK and the options, whatever their focus policy.
        if (next->objectName().startsWith(QLatin1String("cardOpt")) || next == ok)
            chain << next->objectName();
        // Records what Tab can stop at, without a filter on names, so an unexpected further stop
        // would show too.
        if (next->focusPolicy() & Qt::TabFocus)
            tabStops << next->objectName();
        next = next->nextInFocusChain();
    } while (next != ok);
    QCOMPARE(chain, QStringList({QStringLiteral("selectCard"), QStringLiteral("cardOpt0"),
                                 QStringLiteral("cardOpt1"), QStringLiteral("cardOpt2")}));
    QCOMPARE(tabStops, QStringList({QStringLiteral("selectCard"), QStringLiteral("cardOpt2")}));
}

void WindowTest::designedGeometryAtUnitFactor()
{
    // With a font and option indicators as small as those the window was drawn for,
    // nothing grows.
    const QFont normal = QApplication::font();
    // Font and style belong to the whole application. They are put back as soon as the window is
    // built, so that the tests after this one see the usual ones.
    const QString normalStyle = QApplication::style()->name();
    QFont small = normal;
    small.setPixelSize(7);
    QApplication::setFont(small);
    QApplication::setStyle(QStringLiteral("windows"));
    frmVerloom window(noFolder());
    QApplication::setFont(normal);
    QApplication::setStyle(normalStyle);

    // Read after the usual font and style are back, so the factor has to be settled during
    // construction and must not follow that change.
    QCOMPARE(window.layoutFactor(), 1.0);
    for (const Designed &designed : Controls) {
        const QWidget *widget = control(window, designed.name);
        // Without a factor the rectangles are converted at their designed size.
        QVERIFY2(widget->geometry() == toPixels(designed.twips), designed.name);
    }
    // 4590 / 15 = 306, and 2570 / 15 = 171.3, rounded to 171.
    QCOMPARE(window.size(), QSize(306, 171)); // 4590 x 2570 twips
    QCOMPARE(window.pos(), placeOn(window.screen()->availableGeometry(), window.size()));
}

// The window can be closed and resized but offers no buttons to minimize or maximize it.
void WindowTest::windowFrameAndIcon()
{
    frmVerloom window(noFolder());
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // A window of fixed size would have equal minimum and maximum sizes.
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

// Selects once from code and once with the mouse. Each time checkedOption() also shows that the
// earlier choice was cleared, since two checked options would give -2.
void WindowTest::optionsAreExclusive()
{
    QFETCH(CardKind, kind);
    frmVerloom window(noFolder());
    window.selectKind(kind);
    QCOMPARE(checkedOption(window), cardIndex(kind));
    QCOMPARE(window.selectedKind(), kind);

    // The next option, wrapping round at the end: from 2 it goes to (2 + 1) % 3 = 0.
    const int other = (cardIndex(kind) + 1) % 3;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(option(window, other), Qt::LeftButton);
    QCOMPARE(checkedOption(window), other);
}

// Walks through one sequence of keys in which each step starts from the focus and selection the
// one before it left.
void WindowTest::keyboard()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    frmVerloom window(folderOf(dir));
    // Selects the middle option, so that entering the group at its selected option can be told
    // from entering it at the top.
    window.selectKind(CardKind::ExacqAD);
    QSignalSpy closed(&window, &frmVerloom::closedWithoutSaving);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The focus arrives through the event loop after activation, so this waits for it. The keys
    // below go to whichever widget has the focus.
    QTRY_COMPARE(QApplication::focusWidget(), control(window, "selectCard"));

    // Tab enters the group at the selected option, not at the top one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), option(window, 1));
    // The arrow keys move the selection within the group.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Down moves from option 1 to option 2. The two Up keys then lead through 1 to 0.
    QCOMPARE(checkedOption(window), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(checkedOption(window), 0);
    // Tab leaves the group back to OK; Esc does nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control(window, "selectCard"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(window.isVisible());
    // Esc must neither close the window nor count as leaving it without saving.
    QCOMPARE(closed.count(), 0);
    // Moving the selection with the keys writes nothing.
    QVERIFY(!QFile::exists(cardTypePath(folderOf(dir))));
}

void WindowTest::maximizedReturnsToNormal_data()
{
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("maximized") << Qt::WindowMaximized;
    QTest::newRow("full screen") << Qt::WindowFullScreen;
}

// Puts the window into the state from outside, as a desktop would, and expects it to leave that
// state by itself.
void WindowTest::maximizedReturnsToNormal()
{
    // Where a desktop maximizes it anyway, the window comes back to its size and place.
    QFETCH(Qt::WindowState, state);
    frmVerloom window(noFolder());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Taken once the window is exposed, so that it is the place the window really got on the
    // screen.
    const QRect normal = window.geometry();
    window.setWindowState(state);
    // The change back comes through window events, so state and geometry are each waited for, not
    // compared at once.
    QTRY_COMPARE(window.windowState(), Qt::WindowNoState);
    QTRY_COMPARE(window.geometry(), normal);
}

// Changing the selection is no confirmation: closing afterwards has to report a close without
// saving and leave the stored type alone.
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
    // Picks a kind other than the stored one, so that a save on closing would change the bytes
    // compared below.
    option(window, 1)->click();
    QVERIFY(window.close());
    // The signal has to come exactly once for one close.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(configured.count(), 0);
    QCOMPARE(readBytes(path), QByteArray("NI\r\n"));
}

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
