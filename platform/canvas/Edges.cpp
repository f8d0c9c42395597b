/*
 * Paints a bevelled frame as up to two nested one-pixel borders: DrawEdge picks the colour pairs,
 * and DrawBorder draws one border and shrinks the working rectangle so that the next lands inside
 * it.
 */
#include "platform/canvas/Edges.h"

#include "platform/Color.h"

#include <QPainter>

namespace {
// One border: top-left and bottom-right colours on the sides asked for, then
// the rectangle shrinks by one pixel on those sides.
void DrawBorder(QPainter &painter, QRect &r, TColor topLeft, TColor bottomRight, unsigned flags)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // QRect's right() and bottom() are the last pixels inside, so the lines stay within r.
    const int left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
    painter.setPen(ToQColor(topLeft));
    if (flags & BF_TOP)
        painter.drawLine(left, top, right, top);
    if (flags & BF_LEFT)
        painter.drawLine(left, top, left, bottom);
    // Drawn second, so where the sides meet, the top-right and bottom-left corners take this
    // colour.
    painter.setPen(ToQColor(bottomRight));
    if (flags & BF_BOTTOM)
        painter.drawLine(left, bottom, right, bottom);
    if (flags & BF_RIGHT)
        painter.drawLine(right, top, right, bottom);
    r.adjust(flags & BF_LEFT ? 1 : 0, flags & BF_TOP ? 1 : 0, flags & BF_RIGHT ? -1 : 0, flags & BF_BOTTOM ? -1 : 0);
}
} // namespace

void DrawEdge(QPainter &painter, QRect &r, unsigned edge, unsigned flags)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // With EDGE_RAISED and BF_RECT, a 10 by 10 rectangle leaves inner 6 by 6; r takes that only
    // under BF_ADJUST.
    QRect inner = r;
    if (edge & BDR_RAISEDOUTER)
        DrawBorder(painter, inner, cl3DLight, cl3DDkShadow, flags);
    else if (edge & BDR_SUNKENOUTER)
        DrawBorder(painter, inner, clBtnShadow, clBtnHighlight, flags);
    if (edge & BDR_RAISEDINNER)
        DrawBorder(painter, inner, clBtnHighlight, clBtnShadow, flags);
    else if (edge & BDR_SUNKENINNER)
        DrawBorder(painter, inner, cl3DDkShadow, cl3DLight, flags);
    painter.restore();
    if (flags & BF_ADJUST)
        r = inner;
}
