#include "Placement.h"

#include "Geometry.h"
#include "Platform.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace
{

constexpr Qt::WindowStates Enlarged = Qt::WindowMaximized | Qt::WindowFullScreen;

// Before the window is shown, X11 and Windows tell no frame yet, and some managers
// (weston's Xwayland) place a window only as they map it and ignore its moves after that.
// Until the frame is known, room this large is kept free on every side of the window:
// enough for the frames, title bars and shadows of the desktops we serve.
constexpr QMargins FrameEstimate{40, 64, 40, 40};

// How long after the window is first on the screen a window manager may take to tell
// the frame it drew around it.
constexpr int NoFrameMs = 500;

// A desktop that maximizes the window again this soon after it was undone insists.
constexpr qint64 InsistMs = 1000;

QMargins frameOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

} // namespace

Placement::Placement(QWidget *window_, QRect designed_)
    : QObject(window_), window(window_), designed(designed_)
{
    window->installEventFilter(this);
}

QPoint Placement::designedPlace() const
{
    const QScreen *screen = QGuiApplication::screenAt(designed.topLeft());
    if (!screen)
        screen = window->screen();
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    if (shown || !frame.isNull())
        return keptInside(area, designed.topLeft(), designed.size().grownBy(frame));
    // Most managers put the frame's corner where the window asked for its own; weston's
    // Xwayland puts the window's corner there and its frame around it. The estimated frame
    // is kept free on every side of both.
    return keptInside(area.marginsRemoved(FrameEstimate), designed.topLeft(),
                      designed.size() + QSize(FrameEstimate.left(), FrameEstimate.top()));
}

void Placement::placeAtStart()
{
    // Where nothing will frame the window (a kiosk session without a window manager), its
    // place is final before it is first seen: no room is kept for a frame, and nothing
    // moves it later.
    if (!windowManagerRuns().value_or(true))
        shown = framed = true;
    window->resize(designed.size());
    placedAt = designedPlace();
    window->move(placedAt);
}

void Placement::correct()
{
    // A manager that frames the window keeps either the frame's corner or the window's
    // where the window asked to be; anywhere else, the operator or the desktop moved it,
    // and it is theirs.
    const bool untouched =
        (window->pos() == placedAt || window->geometry().topLeft() == placedAt) &&
        window->size() == designed.size();
    const QPoint place = designedPlace();
    if (untouched && place != window->pos()) {
        placedAt = place;
        window->move(place);
    }
}

void Placement::undoEnlarged()
{
    if (undone.isValid() && undone.elapsed() < InsistMs)
        return; // the desktop insists: it wins
    undone.start();
    // The platform brings the window back to where it stood before, as the operator left it.
    window->setWindowState(window->windowState() & ~Enlarged);
}

bool Placement::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *handle = window->windowHandle();
    switch (event->type()) {
    case QEvent::Show:
        if (watched == window && handle) {
            // Qt writes a base size the window was never given into its size hints as -1
            // by -1, scaled with the screen (-2 by -2 at scale 2), and fluxbox then makes
            // the window 65534 pixels wide. Set here, before the window is mapped.
            handle->setBaseSize(QSize(0, 0));
            handle->installEventFilter(this);
        }
        break;
    case QEvent::Expose:
        if (watched == handle && handle->isExposed() && !shown) {
            // On the screen. A manager that frames the window tells its frame within
            // moments; where none has by then, nothing frames the window (a kiosk
            // session), and the estimate's room is given back.
            shown = true;
            QTimer::singleShot(NoFrameMs, this, [this] {
                if (!framed)
                    correct();
            });
        }
        break;
    case QEvent::WindowStateChange:
        if (watched == window && (window->windowState() & Enlarged))
            undoEnlarged();
        break;
    default:
        break;
    }
    if (watched == window && !framed && !(window->windowState() & Enlarged) &&
        !frameOf(window).isNull()) {
        framed = true;
        correct();
    }
    return false;
}
