#include "SpokenDisplay.h"

#include <QWidget>

void announce(QWidget *window, QProgressBar *, const QString &text, bool)
{
    // A change of name or description reaches Orca without its text from Qt 6.4 (the
    // object goes in its place), and AT-SPI's announcement signal is newer than many of
    // the screen readers labs run; what every Orca reads is the object that takes the
    // focus, and after what it is already saying. The words take it: a child of the window
    // that draws nothing, named by them, whose role (a "filler" to AT-SPI) Orca does not
    // speak. Each announcement is a new one, so each is a new focus; a later one is a child
    // of the one before it, which newer Orcas take for no reason to cut it short.
    QWidget *focus = window->focusWidget();
    auto *words =
        new QWidget(focus && focus->objectName() == QLatin1String("announcement") ? focus : window);
    words->setObjectName(QStringLiteral("announcement"));
    words->setAccessibleName(text);
    words->setFocusPolicy(Qt::TabFocus);
    words->setGeometry(0, 0, 1, 1);
    words->show();
    words->setFocus(Qt::OtherFocusReason);
}
