#pragma once

// How the window's parts present themselves to screen readers where Qt's defaults fall
// short. Installed once, before the window is made.
void installAccessibleParts();
