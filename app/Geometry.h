#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The window is designed in twips, 1/1440 inch: 15 twips make one logical pixel.
inline constexpr double TwipsPerPixel = 15.0;

// A designed length in twips, scaled by the layout factor `k`, in logical pixels.
int toPixels(int twips, double k = 1.0);

// A designed rectangle in twips, scaled by `k`, in logical pixels.
QRect toPixels(const QRect &twips, double k = 1.0);

// How much a designed rectangle (in twips) must grow for `needed` (in pixels) to fit.
double growthNeeded(const QSize &needed, const QRect &twips);

// Where a rectangle of `size` wanted at `wanted` goes to lie wholly within `area`: at
// `wanted` when it fits, otherwise moved left and up just enough, but never past the
// area's left or top edge.
QPoint keptInside(const QRect &area, QPoint wanted, const QSize &size);
