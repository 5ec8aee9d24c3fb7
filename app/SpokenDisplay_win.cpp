#include "SpokenDisplay.h"

#include <QAccessible>
#include <QProgressBar>

// Numbers of a progress bar reach UI Automation as range values, which NVDA renders as
// beeps by default: progress goes to screen readers as spoken notifications instead.
const bool ProgressAsText = true;

void announceEnd(QProgressBar *bar, QLabel *, const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(bar, text);
#else
    // A value change that carries text becomes a UI Automation notification.
    QAccessibleValueChangeEvent event(bar, text);
#endif
    QAccessible::updateAccessibility(&event);
}
