#include "SpokenDisplay.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

namespace
{

SpokenDisplay *current = nullptr;

} // namespace

SpokenDisplay::SpokenDisplay(QProgressBar *bar_, QLabel *percent_)
    : bar(bar_), percent(percent_), previous(QAccessible::installUpdateHandler(filter))
{
    current = this;
}

SpokenDisplay::~SpokenDisplay()
{
    current = nullptr;
    QAccessible::installUpdateHandler(previous);
}

void SpokenDisplay::announceEnd(const QString &text)
{
    ::announceEnd(bar, percent, text);
}

void SpokenDisplay::forward(QAccessibleEvent *event)
{
    // Onward to whoever handled updates before, or to the platform's screen-reader bridge
    // (which Qt calls only while no handler is installed).
    if (current && current->previous) {
        current->previous(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(filter);
}

void SpokenDisplay::filter(QAccessibleEvent *event)
{
    const SpokenDisplay *display = current;
    if (!display)
        return forward(event);
    const QObject *object = event->object();
    const bool stepOfBar =
        object == display->bar && event->type() == QAccessible::ValueChanged &&
        static_cast<QAccessibleValueChangeEvent *>(event)->value().typeId() != QMetaType::QString;
    const bool stepOfLabel =
        object == display->percent && event->type() == QAccessible::NameChanged;
    if (!stepOfBar && !stepOfLabel)
        return forward(event);
    const int value = display->bar->value();
    if (value % 10 != 0)
        return;
    if (stepOfBar && ProgressAsText) {
        //: Spoken progress; %1 is the number.
        QAccessibleValueChangeEvent spoken(
            display->bar, QCoreApplication::translate("SpokenDisplay", "%1 percent").arg(value));
        return forward(&spoken);
    }
    forward(event);
}
