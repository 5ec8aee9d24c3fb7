#include "SpokenDisplay.h"

#include <QLabel>

// Orca reads the numbers of a progress bar as percentages.
const bool ProgressAsText = false;

void announceEnd(QProgressBar *, QLabel *percent, const QString &text)
{
    // A change of name or description reaches Orca without its text from Qt 6.4 (the
    // object goes in its place), and AT-SPI's announcement signal is newer than many of
    // the screen readers labs run; what every Orca reads is the object that takes the
    // focus. The percent label takes it, named by the end (a label draws no focus, so
    // nothing on the screen changes).
    percent->setAccessibleName(text);
    percent->setFocusPolicy(Qt::TabFocus);
    percent->setFocus();
}
