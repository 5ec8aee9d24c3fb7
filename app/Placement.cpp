#include "Placement.h"

#include "Geometry.h"
#include "ManagerFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace
{

constexpr Qt::WindowStates Enlarged = Qt::WindowMaximized | Qt::WindowFullScreen;
// How long after the first show the frame may still change (a window manager frames
// the window, then tells its margins).
constexpr int SettleMs = 1000;
// A desktop's maximize arrives as a move and a resize, then the state: what was seen
// within this time before the state is the maximize's own doing, not the operator's.
constexpr qint64 OwnDoingMs = 250;
constexpr int KeptPlaces = 8;

} // namespace

Placement::Placement(QWidget *window_, QRect designed_)
    : QObject(window_), window(window_), designed(designed_)
{
    clock.start();
    settled.setSingleShot(true);
    settled.setInterval(SettleMs);
    connect(&settled, &QTimer::timeout, this, [this] {
        placing = false;
        measuring.stop();
    });
    measuring.setInterval(100);
    connect(&measuring, &QTimer::timeout, this, &Placement::checkManagersPlace);
    // Back from maximized, the manager puts the frame where and as large as it likes, and
    // the frame's margins come back only later: the window is held at its place and size
    // until it stays there.
    restoring.setInterval(50);
    connect(&restoring, &QTimer::timeout, this, [this] {
        if (this->window->windowState() & Enlarged)
            return;
        if (this->window->size() != restoreTo.size()) {
            restoringTicks = 0;
            this->window->resize(restoreTo.size());
        }
        if (this->window->pos() != restoreTo.topLeft()) {
            restoringTicks = 0;
            this->window->move(restoreTo.topLeft());
        }
        if (++restoringTicks >= 4 || clock.elapsed() > restoreStarted + SettleMs)
            restoring.stop();
    });
    window->installEventFilter(this);
}

QPoint Placement::onScreen(QPoint wanted, QSize client) const
{
    const QScreen *screen = QGuiApplication::screenAt(wanted);
    if (!screen)
        screen = window->screen();
    // The frame's margins are known only once a window manager has framed the window.
    const QSize frame = client + window->frameGeometry().size() - window->geometry().size() +
                        QSize(untold.left() + untold.right(), untold.top() + untold.bottom());
    const QPoint beyond(untold.left(), untold.top());
    return keptInside(screen->availableGeometry(), wanted - beyond, frame) + beyond;
}

void Placement::placeAtStart()
{
    window->resize(designed.size());
    const QPoint place = onScreen(designed.topLeft(), designed.size());
    if (place != window->pos())
        window->move(place);
}

bool Placement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (!settled.isActive() && seen.isEmpty()) {
            placing = true;
            settled.start();
            measuring.start();
            placeAtStart(); // where the platform knows the frame by now, with the frame
            if (QWindow *handle = window->windowHandle()) {
                // Qt writes a base size the window was never given into its size hints
                // as -1 by -1, scaled with the screen (-2 by -2 at scale 2), and fluxbox
                // then makes the window 65534 pixels wide. Set here, before it is mapped.
                handle->setBaseSize(QSize(0, 0));
                connect(handle, &QWindow::screenChanged, this, [this] {
                    const QPoint place = onScreen(window->pos(), window->size());
                    if (place != window->pos())
                        window->move(place);
                });
            }
        }
        remember();
        break;
    case QEvent::Move:
        // Until the frame is known, its margins can still push the window past an edge.
        if (placing && !(window->windowState() & Enlarged) && !restoring.isActive())
            placeAtStart();
        remember();
        break;
    case QEvent::Resize:
        remember();
        break;
    case QEvent::WindowStateChange:
        if (window->windowState() & Enlarged)
            undoMaximize();
        if (window->windowState() & Qt::WindowMinimized)
            undoMinimize();
        break;
    default:
        break;
    }
    return false;
}

void Placement::checkManagersPlace()
{
    // The manager frames the window in a corner first and places the frame a moment later:
    // its place counts once it has stood still between two looks.
    const QRect frame = managerFrame(window->windowHandle());
    const bool still = frame == lastFrame;
    lastFrame = frame;
    const QScreen *screen = window->screen();
    if (frame.isEmpty() || !still || !screen)
        return;
    const QRect area = screen->availableGeometry();
    if (area.contains(frame) || frame.width() > area.width() || frame.height() > area.height())
        return;
    // Some managers (weston's Xwayland) place a window only as it is mapped, the margins of
    // their frames still unknown to it (weston 10 tells none), and ignore its moves after
    // that: the frame runs past the screen. The window is made anew once, at the place
    // where its whole frame fits.
    measuring.stop();
    const QRect client = window->geometry();
    if (window->frameGeometry() == client)
        untold = QMargins(client.left() - frame.left(), client.top() - frame.top(),
                          frame.right() - client.right(), frame.bottom() - client.bottom());
    const QPoint place = onScreen(designed.topLeft(), designed.size());
    window->hide();
    window->windowHandle()->destroy();
    window->move(place);
    window->show();
    window->activateWindow();
}

void Placement::remember()
{
    if (!window->isVisible() || window->windowState() & Enlarged)
        return;
    const QRect now(window->pos(), window->size());
    if (!seen.isEmpty() && seen.last().rect == now)
        return;
    seen.append({now, clock.elapsed()});
    if (seen.size() > KeptPlaces)
        seen.removeFirst();
}

QRect Placement::before() const
{
    // The newest place that came before the maximize began; with none, the start's.
    const qint64 began = clock.elapsed() - OwnDoingMs;
    for (auto it = seen.crbegin(); it != seen.crend(); ++it)
        if (it->at <= began)
            return it->rect;
    return seen.isEmpty() ? QRect(onScreen(designed.topLeft(), designed.size()), designed.size())
                          : seen.first().rect;
}

void Placement::undoMinimize()
{
    // Nor does it ask to be minimized: on a desktop without a task bar (plain openbox)
    // a minimized window is lost for good, its choice not made. It comes back at once.
    QTimer::singleShot(0, this, [this] {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->activateWindow();
    });
}

void Placement::undoMaximize()
{
    // Some desktops maximize although the window asks them not to: a screen-sized window
    // with the controls in a corner helps nobody, so it returns to where it was.
    restoreTo = before();
    QTimer::singleShot(0, this, [this] {
        window->setWindowState(window->windowState() & ~Enlarged);
        window->resize(restoreTo.size());
        window->move(restoreTo.topLeft());
        restoringTicks = 0;
        restoreStarted = clock.elapsed();
        restoring.start();
    });
}
