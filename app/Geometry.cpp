/*
 * Pure arithmetic between designed twips and logical pixels, with no state kept.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>

int toPixels(int twips, double k)
{
    return int(std::lround(twips * k / TwipsPerPixel));
}

QRect toPixels(const QRect &twips, double k)
{
    return {toPixels(twips.x(), k), toPixels(twips.y(), k), toPixels(twips.width(), k),
            toPixels(twips.height(), k)};
}

QPoint keptInside(const QRect &area, QPoint wanted, const QSize &size)
{
    // right() is left + width - 1, hence the + 1: in an area from 0 to 1919, a width of 300 stops
    // at 1620.
    wanted.setX(std::max(area.left(), std::min(wanted.x(), area.right() + 1 - size.width())));
    wanted.setY(std::max(area.top(), std::min(wanted.y(), area.bottom() + 1 - size.height())));
    return wanted;
}

double growthNeeded(const QSize &needed, const QRect &twips)
{
    // Neither designed side may be zero; a result below 1 means there is room to spare.
    return std::max(needed.width() * TwipsPerPixel / twips.width(),
                    needed.height() * TwipsPerPixel / twips.height());
}
