#pragma once

#include <optional>

// Chooses the windowing platform before the application object exists: on a Wayland
// session that has Xwayland (DISPLAY set too), the program runs through Xwayland, since a
// Wayland client cannot place its window; it falls back to Wayland when Xwayland does not
// answer. A platform chosen by the operator or the administrator (QT_QPA_PLATFORM, or
// -platform on the command line) stands; with no Xwayland, Qt's own choice stands.
void preferXwayland(int argc, char **argv);

// Whether a window manager will frame the program's windows, where the platform can tell
// before a window is shown: on X11, whether any client manages the root window's children.
// Nothing where it cannot tell.
std::optional<bool> windowManagerRuns();
