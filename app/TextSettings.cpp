/*
 * Applies the operator's Windows text size and high-contrast setting to the application; on other
 * platforms it changes nothing.
 */
#include "TextSettings.h"

#include <QApplication>
#include <QFont>

#ifdef Q_OS_WIN
#include <QSettings>
#include <QStyleFactory>

#include <windows.h>
#endif

#include <algorithm>

double textPointSize(double systemPointSize, int percent, double normalPointSize)
{
    // At 150 percent the factor is 1.5 and the goal 13.5 points: a 9-point font becomes 13.5, one
    // of 13.25 or more stays.
    const double factor = std::clamp(percent, 100, 225) / 100.0;
    // At least that large already: Windows has scaled the system's font.
    if (systemPointSize >= normalPointSize * factor - 0.25)
        return systemPointSize;
    return systemPointSize * factor;
}

void followTextSettings(QApplication &app)
{
#ifdef Q_OS_WIN
    const QSettings accessibility(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"),
        QSettings::NativeFormat);
    bool set = false;
    const int percent = accessibility.value(QStringLiteral("TextScaleFactor")).toInt(&set);
    QFont font = QApplication::font();
    // A missing value leaves set false, and a font sized in pixels reports -1 points; either way
    // the font stays.
    if (set && font.pointSizeF() > 0) {
        font.setPointSizeF(textPointSize(font.pointSizeF(), percent));
        QApplication::setFont(font);
    }
    HIGHCONTRASTW contrast = {};
    // The call below fails unless cbSize holds the structure's size.
    contrast.cbSize = sizeof(contrast);
    if (::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
        (contrast.dwFlags & HCF_HIGHCONTRASTON))
        app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
#else
    Q_UNUSED(app)
#endif
}
