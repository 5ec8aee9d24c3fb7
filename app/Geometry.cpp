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

double growthNeeded(const QSize &needed, const QRect &twips)
{
    return std::max(needed.width() * TwipsPerPixel / twips.width(),
                    needed.height() * TwipsPerPixel / twips.height());
}
