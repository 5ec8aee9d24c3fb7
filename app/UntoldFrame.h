#pragma once

#include <QRect>

class QWindow;

// The window manager's frame around `window`, in logical pixels, where the manager frames
// it without telling the frame's margins (no _NET_FRAME_EXTENTS: weston's Xwayland, for
// one), so that Qt cannot know how large the framed window is. Empty where the manager
// tells them, where nothing frames the window yet, and on every other platform.
QRect untoldFrame(const QWindow *window);
