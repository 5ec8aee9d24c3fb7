#pragma once

// What a control shows, and the room it needs to show it whole.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QWidget>

namespace captions
{

inline QString captionOf(const QWidget *widget)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *frame = qobject_cast<const QGroupBox *>(widget))
        return frame->title();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    return {};
}

// The size `widget` needs for `caption` (its own by default) to show whole: the text for a
// label, the text and the indicator for an option button, the size hint for the rest.
inline QSize neededFor(const QWidget *widget, const QString &caption = {})
{
    const QString text = caption.isNull() ? captionOf(widget) : caption;
    QSize needed = widget->fontMetrics().size(Qt::TextShowMnemonic, text);
    if (qobject_cast<const QRadioButton *>(widget))
        needed.rwidth() += widget->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth);
    else if (!qobject_cast<const QLabel *>(widget))
        needed = widget->minimumSizeHint();
    return needed;
}

// Why `widget` does not show `caption` whole, or nothing when it does.
inline QString cutOff(const QWidget *widget, const QString &caption = {})
{
    const QSize needed = neededFor(widget, caption);
    if (needed.width() <= widget->width() && needed.height() <= widget->height())
        return {};
    return QStringLiteral("%1 needs %2x%3, has %4x%5")
        .arg(widget->objectName())
        .arg(needed.width())
        .arg(needed.height())
        .arg(widget->width())
        .arg(widget->height());
}

} // namespace captions
