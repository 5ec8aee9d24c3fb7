#pragma once

#include <QString>

// How the window's parts present themselves to screen readers where Qt's defaults fall
// short. Installed once, before the window is made.
void installAccessibleParts();

// What a screen reader says for a control whose caption is `caption`: without the access
// key's mark, and without the bracketed key that Chinese, Japanese and Korean captions
// carry ("确定(&O)" is said "确定"). The key stays on screen.
QString spokenName(const QString &caption);
