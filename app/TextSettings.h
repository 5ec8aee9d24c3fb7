#pragma once

class QApplication;

// The text size and colours an operator set for every program, followed where Qt 6.4 does
// not follow them itself. On Windows: the Text size of Settings, Accessibility (Qt takes
// the system's message font, which that setting may leave at its normal size), and
// high-contrast mode (Qt's Windows style draws its own colours; Fusion draws the system's,
// which Qt's palette holds). On Linux the desktop's font settings reach Qt already.
void followTextSettings(QApplication &app);

// The point size of text at `percent` of its normal size (Windows' Text size: 100 to 225;
// anything outside is taken as the nearest end), for a system font of `systemPointSize`:
// the system's grown by that factor, unless it is already at least the normal size
// (`normalPointSize`) grown by it, where Windows has scaled it itself.
double textPointSize(double systemPointSize, int percent, double normalPointSize = 9.0);
