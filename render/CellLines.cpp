// Grid lines and frames of a cell's span.
//
// For now every side that shows its line is drawn plainly from corner to
// corner: a frame in its colour, style and width, else the grid line. Where
// lines of different widths meet nothing is lengthened or shortened yet, and
// a side whose line is off is left as the background shows it instead of
// being painted over in the neighbour's colour.

#include "render/CellPainter.h"

#include "model/SheetModel.h"
#include "platform/Canvas.h"
#include "render/CellPainter_p.h"
#include "render/FocusBlend.h"

void TCellPainter::DrawFrameLine(Canvas &canvas, QPoint start, QPoint end, TLineOrientation orientation)
{
    const int width = canvas.GetPen().Width;
    canvas.SetPenWidth(1);
    // The canvas leaves out a line's last pixel: go one further.
    const bool horizontal = orientation == TLineOrientation::Horizontal;
    const QPoint along = horizontal ? QPoint(1, 0) : QPoint(0, 1);
    const QPoint across = horizontal ? QPoint(0, 1) : QPoint(1, 0);
    const auto stroke = [&](QPoint shift) {
        canvas.MoveTo(start + shift);
        canvas.LineTo(end + along + shift);
    };
    stroke(QPoint(0, 0));
    if (width >= 2)
        stroke(-across);
    if (width >= 3)
        stroke(across);
    canvas.SetPenWidth(width);
}

void TCellPainter::DrawCellFrame(Canvas &canvas, const TCellPaint &p)
{
    const TCellData &d = *p.Data;
    const TCellInfo *c = p.Cell;
    const CanvasPen painterPen = canvas.GetPen();
    struct TSide
    {
        bool Line;
        bool Frame;
        TColor Color;
        TPenStyle Style;
        int Width;
        QPoint From;
        QPoint To;
        TLineOrientation Orientation;
    };
    const QRect &r = p.R;
    const int right = RightEdge(r);
    const int bottom = BottomEdge(r);
    const TSide sides[4] = {
        {p.Pick(cdLeftLine, d.LeftLine, c->GetLeftLine()), p.Pick(cdLeftFrame, d.LeftFrame, c->GetLeftFrame()),
         p.Pick(cdLeftFrameColor, d.LeftFrameColor, c->GetLeftFrameColor()),
         p.Pick(cdLeftFrameStyle, d.LeftFrameStyle, c->GetLeftFrameStyle()),
         p.Pick(cdLeftFrameWidth, int(d.LeftFrameWidth), c->GetLeftFrameWidth()), r.topLeft(), QPoint(r.left(), bottom),
         TLineOrientation::Vertical},
        {p.Pick(cdTopLine, d.TopLine, c->GetTopLine()), p.Pick(cdTopFrame, d.TopFrame, c->GetTopFrame()),
         p.Pick(cdTopFrameColor, d.TopFrameColor, c->GetTopFrameColor()),
         p.Pick(cdTopFrameStyle, d.TopFrameStyle, c->GetTopFrameStyle()),
         p.Pick(cdTopFrameWidth, int(d.TopFrameWidth), c->GetTopFrameWidth()), r.topLeft(), QPoint(right, r.top()),
         TLineOrientation::Horizontal},
        {p.Pick(cdRightLine, d.RightLine, c->GetRightLine()), p.Pick(cdRightFrame, d.RightFrame, c->GetRightFrame()),
         p.Pick(cdRightFrameColor, d.RightFrameColor, c->GetRightFrameColor()),
         p.Pick(cdRightFrameStyle, d.RightFrameStyle, c->GetRightFrameStyle()),
         p.Pick(cdRightFrameWidth, int(d.RightFrameWidth), c->GetRightFrameWidth()), QPoint(right, r.top()),
         QPoint(right, bottom), TLineOrientation::Vertical},
        {p.Pick(cdBottomLine, d.BottomLine, c->GetBottomLine()),
         p.Pick(cdBottomFrame, d.BottomFrame, c->GetBottomFrame()),
         p.Pick(cdBottomFrameColor, d.BottomFrameColor, c->GetBottomFrameColor()),
         p.Pick(cdBottomFrameStyle, d.BottomFrameStyle, c->GetBottomFrameStyle()),
         p.Pick(cdBottomFrameWidth, int(d.BottomFrameWidth), c->GetBottomFrameWidth()), QPoint(r.left(), bottom),
         QPoint(right, bottom), TLineOrientation::Horizontal},
    };
    for (const TSide &side : sides) {
        if (!side.Line)
            continue;
        CanvasPen pen = painterPen;
        if (side.Frame) {
            pen.Width = qBound(1, side.Width, 3);
            pen.Style = side.Style;
            if (p.BlackLines) {
                pen.Color = clBlack;
            } else {
                pen.Color = p.Highlight ? BlendWithFocusColor(side.Color, m_sheet.GetFocusColor()) : side.Color;
                if (side.Style == psClear) {
                    // A clear frame shows as the grid line.
                    pen.Style = psSolid;
                    pen.Color = m_sheet.GetLineColor();
                }
            }
        } else if (p.BlackLines) {
            pen = {clBlack, 1, psSolid, pmCopy};
        }
        canvas.SetPen(pen);
        DrawFrameLine(canvas, side.From, side.To, side.Orientation);
    }
    canvas.SetPen(painterPen);
}
