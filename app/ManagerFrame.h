#pragma once

#include <QRect>

class QWindow;

// The frame a window manager has put around `window` on X11 (the window's ancestor just
// below the root), in logical pixels, wherever the manager has placed it: Qt's own idea
// of the frame is where the window asked to be, which a manager need not have granted.
// Empty where nothing frames the window, and on every other platform.
QRect managerFrame(const QWindow *window);
