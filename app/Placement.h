#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QTimer>

class QWidget;

// Where the window goes and stays. It is placed once, at the start: at its designed place,
// or moved just enough to lie wholly on the screen where it would not fit there (once
// the frame is known, and again when the window lands on another screen; made anew once
// where a window manager left its frame past the screen and ignores moves). Afterwards
// the operator's moves and sizes stand. A maximize or full screen, which the window never
// asks for, is undone at once, back to the place and size it had just before; so is a
// minimize, which some window managers offer whatever the window asks for.
class Placement : public QObject
{
    Q_OBJECT

public:
    // Watches `window`, whose designed place and client size are `designed`.
    Placement(QWidget *window, QRect designed);

    // The designed place, kept on the screen, for a window of `client` size.
    QPoint onScreen(QPoint wanted, QSize client) const;
    // Moves the window to its designed place (kept on the screen), at its designed size.
    void placeAtStart();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkManagersPlace();
    void remember();
    void undoMaximize();
    void undoMinimize();
    QRect before() const;

    struct Seen {
        QRect rect; // the frame's place, the client's size
        qint64 at;  // ms on `clock`
    };

    QWidget *window;
    QRect designed;
    bool placing = false; // until the frame has settled after the first show
    QTimer settled;
    // The margins of a frame that the window manager drew without telling Qt, as measured;
    // none where Qt knows the frame.
    QMargins untold;
    QTimer measuring; // looks at the manager's frame during the first second
    QRect lastFrame;  // the manager's frame at the last look
    QElapsedTimer clock;
    QList<Seen> seen; // the last normal places and sizes, newest last
    QTimer restoring; // holds the window at `restoreTo` while the manager settles
    QRect restoreTo;
    int restoringTicks = 0;
    qint64 restoreStarted = 0;
};
