#include "SpokenDisplay.h"

#include <QAccessible>
#include <QProgressBar>

void announce(QWidget *, QProgressBar *bar, const QString &text, bool start)
{
    if (text.isEmpty())
        return; // a notification has nothing to hold the focus
    if (start) {
        // Narrator and NVDA read the bar as it takes the focus: its name, then this.
        bar->setAccessibleDescription(text);
        bar->setFocus(Qt::OtherFocusReason);
        return;
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(bar, text);
#else
    // A value change that carries text becomes a UI Automation notification.
    QAccessibleValueChangeEvent event(bar, text);
#endif
    QAccessible::updateAccessibility(&event);
}
