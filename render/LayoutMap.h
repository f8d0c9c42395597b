#pragma once

#include <QRect>

#include "platform/canvas/CanvasTypes.h"
#include "platform/print/UnitConversions.h"

// Layout units to canvas pixels. The screen lays cells out in its canvas's
// own pixels (the identity); a page lays them out in sheet pixels at the
// print zoom relative to a region's origin, and maps a point x to DstX +
// RoundHalfAway(x x ScaleX). A rectangle maps each edge on its own, so that
// neighbours keep sharing their edges.
struct TLayoutMap
{
    int DstX = 0;
    int DstY = 0;
    double ScaleX = 1.0;
    double ScaleY = 1.0;

    int X(int x) const { return DstX + int(RoundHalfAway(static_cast<long double>(x) * ScaleX)); }
    int Y(int y) const { return DstY + int(RoundHalfAway(static_cast<long double>(y) * ScaleY)); }
    // A length of layout units (no origin).
    int W(int w) const { return int(RoundHalfAway(static_cast<long double>(w) * ScaleX)); }
    int H(int h) const { return int(RoundHalfAway(static_cast<long double>(h) * ScaleY)); }
    QRect Rect(const QRect &r) const { return MakeRect(X(r.left()), Y(r.top()), X(RightEdge(r)), Y(BottomEdge(r))); }
    bool IsIdentity() const { return DstX == 0 && DstY == 0 && ScaleX == 1.0 && ScaleY == 1.0; }
};
