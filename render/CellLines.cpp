// Grid lines and frames of a cell's span, and of a position without a cell
// object.
//
// Every side carries a grid line and, over it, an optional frame of 1 to 3
// pixels. Only the outer boundary of a merged area is drawn, sub-cell by
// sub-cell, so that a frame may change along a merged side. A side whose
// line is off is painted over in the colour of the area it belongs to, so
// that the sheet-wide grid drawn underneath disappears there. Line ends are
// moved at the corners (TCornerJoins) so that the widest line passes through.

#include "render/CellPainter.h"

#include "model/SheetModel.h"
#include "platform/canvas/Canvas.h"
#include "render/CellPainter_p.h"
#include "render/CellSides_p.h"
#include "render/CornerJoins.h"
#include "render/FocusBlend.h"

namespace {

// Strokes of a frame line: the line itself, then one pixel before it (above
// or left), then one pixel after it; widths above 3 draw as 3.
void StrokeLine(Canvas &canvas, QPoint start, QPoint end, TCellPainter::TLineOrientation orientation, bool includeEnd)
{
    // The pen's width is read as a stroke count and then set to 1, because thickness is built from
    // parallel one-pixel lines. For a horizontal line at y = 10, width 1 paints row 10, width 2
    // adds row 9 and width 3 adds row 11.
    const int width = canvas.GetPen().Width;
    canvas.SetPenWidth(1);
    const bool horizontal = orientation == TCellPainter::TLineOrientation::Horizontal;
    const QPoint along = horizontal ? QPoint(1, 0) : QPoint(0, 1);
    const QPoint across = horizontal ? QPoint(0, 1) : QPoint(1, 0);
    // The canvas leaves out a line's last pixel: go one further to keep it.
    const QPoint last = includeEnd ? end + along : end;
    const auto stroke = [&](QPoint shift) {
        canvas.MoveTo(start + shift);
        canvas.LineTo(last + shift);
    };
    stroke(QPoint(0, 0));
    if (width >= 2)
        stroke(-across);
    if (width >= 3)
        stroke(across);
    canvas.SetPenWidth(width);
}

} // namespace

// Both end pixels are painted: a vertical line from y = 0 to y = 20 covers 21 pixels. Cell sides
// need this because the joins set the ends of a line to the pixel.
void TCellPainter::DrawFrameLine(Canvas &canvas, QPoint start, QPoint end, TLineOrientation orientation)
{
    StrokeLine(canvas, start, end, orientation, true);
}

// The end pixel stays unpainted here: from y = 0 to y = 20 the line covers 0 to 19.
void TCellPainter::DrawTableEdgeLine(Canvas &canvas, QPoint start, QPoint end, TLineOrientation orientation)
{
    StrokeLine(canvas, start, end, orientation, false);
}

// Created on first use and then kept by the painter. Both frame methods open a TCellScope on it
// before they ask for joins or colours, and DrawCellFrame calls NeighbourColour while that scope
// is open.
TCornerJoins &TCellPainter::Joins()
{
    if (!m_joins)
        m_joins = std::make_unique<TCornerJoins>(m_sheet);
    return *m_joins;
}

// Starts from a copy of the painter's pen for each side, so one side's width, style or colour does
// not carry over to the next. A line that is off takes OffColor before frames or black lines are
// considered; a frame wins over the plain grid line, and black lines win over the highlight's
// blending.
void TCellPainter::StrokeSide(Canvas &canvas, const CanvasPen &painterPen, const TSideStroke &side, bool blackLines,
                              bool highlight)
{
    CanvasPen pen = painterPen;
    if (!side.Line) {
        pen.Color = side.OffColor;
    } else if (side.Look.Frame) {
        pen.Width = side.Look.Width;
        pen.Style = side.Look.Style;
        if (blackLines)
            pen.Color = clBlack;
        else
            pen.Color = highlight ? BlendWithFocusColor(side.Look.Color, m_sheet.GetFocusColor()) : side.Look.Color;
        if (pen.Style == psClear) {
            // A clear frame shows as the grid line.
            pen.Style = psSolid;
            pen.Width = 1;
            pen.Color = blackLines ? TColor(clBlack) : m_sheet.GetLineColor();
        }
    } else if (blackLines) {
        pen = {clBlack, 1, psSolid, pmCopy};
    }
    canvas.SetPen(pen);
    QPoint from = side.From;
    QPoint to = side.To;
    // Joins move the ends along the line, not across it. A vertical side from y = 10 to y = 30
    // with StartJoin 1 and EndJoin -1 paints 11 to 29, so a positive start join shortens the line
    // while a positive end join lengthens it.
    if (side.Orientation == TLineOrientation::Vertical) {
        from.ry() += side.StartJoin;
        to.ry() += side.EndJoin;
    } else {
        from.rx() += side.StartJoin;
        to.rx() += side.EndJoin;
    }
    DrawFrameLine(canvas, from, to, side.Orientation);
    canvas.SetPen(painterPen);
}

// Offsets are indexed by corner (top-left, top-right, bottom-right, bottom-left) and then by line,
// 0 for the vertical and 1 for the horizontal one. The corner pixel is read back from the canvas,
// so this must run after the sides that meet there are stroked.
void TCellPainter::TouchUpCorners(Canvas &canvas, const QRect &r, const int (&offsets)[4][2])
{
    // Where both lines at a corner stop two pixels short, the corner's
    // pixel is carried one pixel inwards so that the corner stays square.
    const int left = r.left();
    const int top = r.top();
    const int right = RightEdge(r);
    const int bottom = BottomEdge(r);
    const QPoint corners[4][2] = {{{left, top}, {left + 1, top + 1}},
                                  {{right, top}, {right - 1, top + 1}},
                                  {{right, bottom}, {right - 1, bottom - 1}},
                                  {{left, bottom}, {left + 1, bottom - 1}}};
    for (int i = 0; i < 4; ++i) {
        // The sign is ignored, since start and end joins shorten a line with opposite signs.
        // Offsets 2 and -2 copy the pixel; 2 and 1 leave the corner as it is.
        if (qAbs(offsets[i][0]) > 1 && qAbs(offsets[i][1]) > 1) {
            const QPoint from = corners[i][0];
            const QPoint to = corners[i][1];
            canvas.SetPixel(to.x(), to.y(), canvas.GetPixel(from.x(), from.y()));
        }
    }
}

// Walks the sub-cells of the span and strokes just the sides on its outer boundary. p.Cell and
// p.Data must both be set, as they are used without a test, and the pen on entry must be the plain
// grid line that sides fall back to.
void TCellPainter::DrawCellFrame(Canvas &canvas, const TCellPaint &p)
{
    const TCellInfo &master = *p.Cell;
    const int r0 = p.Row;
    const int c0 = p.Col;
    // A span may reach past the end of the sheet: a master in row 8 with 4 rows on a sheet of 10
    // rows is walked for 2. If nothing remains, nothing is drawn.
    const int rows = qMin(master.GetRows(), m_sheet.GetRows() - r0);
    const int cols = qMin(master.GetCols(), m_sheet.GetCols() - c0);
    if (rows < 1 || cols < 1)
        return;
    TCornerJoins &joins = Joins();
    const TCornerJoins::TCellScope joinScope(joins);
    const CanvasPen painterPen = canvas.GetPen();
    const QRect &r = p.R;
    const int left = r.left();
    const int top = r.top();
    const int right = RightEdge(r);
    const int bottom = BottomEdge(r);
    // Sub-cell extents from the axes, relative to the first line the span
    // shows (a span may start scrolled out of view), clamped into the span.
    const TGridRange shown = master.SpanRange();
    const TSheetAxis &rowAxis = m_sheet.RowAxis();
    const TSheetAxis &colAxis = m_sheet.ColAxis();
    const auto xOf = [&](int col) {
        // Edge(col - 1) is where a column begins. With left = 100, shown.Left = 3 and 120 pixels
        // between the starts of columns 3 and 5, xOf(5) gives 220. A column scrolled out before
        // shown.Left would land below left and is held there.
        return qBound(left, left + colAxis.Edge(col - 1) - colAxis.Edge(shown.Left - 1), right);
    };
    const auto yOf = [&](int row) {
        return qBound(top, top + rowAxis.Edge(row - 1) - rowAxis.Edge(shown.Top - 1), bottom);
    };

    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            canvas.SetPen(painterPen);
            const int row = r0 + i;
            const int col = c0 + j;
            const TCellInfo *sub = i == 0 && j == 0 ? p.Cell : m_sheet.GetCell(row, col);
            if (!sub)
                continue;
            const bool first = i == 0 && j == 0;
            // The painting record speaks for the cell painted; the other
            // sub-cells ask for themselves.
            const TCellData *record = first ? p.Data : nullptr;
            const TCellInfo *fillCell = sub;
            // A covered sub-cell shows its master's fill, so an off line on its side must take the
            // master's colour to disappear.
            if (!sub->IsShownCell())
                fillCell = m_sheet.GetCell(sub->GetMergeMasterRow(), sub->GetMergeMasterCol());
            const int subLeft = xOf(col);
            const int subRight = xOf(col + 1);
            const int subTop = yOf(row);
            const int subBottom = yOf(row + 1);

            int cornerOffsets[4][2] = {}; // top-left, top-right, bottom-right, bottom-left
            bool rightInNeighbourColour = false;
            const auto look = [&](TCellSide side) { return CellSideLook(*sub, p.Data, side); };
            const auto join = [&](TLineEnd end) { return joins.Join(end, *sub, record); };

            if (j == 0) {
                TSideStroke s;
                s.Look = look(TCellSide::Left);
                s.Line = s.Look.Line;
                // An off left line takes the cell's own colour: the brush while highlighted, then
                // a back colour assigned by the painting record if the sub-cell is shown itself,
                // then the fill of the cell or its master.
                if (!s.Line) {
                    if (p.Highlight)
                        s.OffColor = p.BrushColor;
                    else if (sub->IsShownCell() && p.Data->IsAssigned(cdBackColor))
                        s.OffColor = p.Data->BackColor;
                    else
                        s.OffColor = joins.CellFillColor(fillCell, p.BrushColor);
                }
                s.From = QPoint(left, subTop);
                s.To = QPoint(left, subBottom);
                s.Orientation = TLineOrientation::Vertical;
                s.StartJoin = join(TLineEnd::LeftTop);
                s.EndJoin = join(TLineEnd::LeftBottom);
                cornerOffsets[0][0] = s.StartJoin;
                cornerOffsets[3][0] = s.EndJoin;
                StrokeSide(canvas, painterPen, s, p.BlackLines, p.Highlight);
            }
            if (i == 0) {
                TSideStroke s;
                s.Look = look(TCellSide::Top);
                s.Line = s.Look.Line;
                if (!s.Line)
                    s.OffColor = p.Highlight ? p.BrushColor : joins.CellFillColor(fillCell, p.BrushColor);
                s.From = QPoint(subLeft, top);
                s.To = QPoint(subRight, top);
                s.Orientation = TLineOrientation::Horizontal;
                s.StartJoin = join(TLineEnd::TopLeft);
                s.EndJoin = join(TLineEnd::TopRight);
                cornerOffsets[0][1] = s.StartJoin;
                cornerOffsets[1][1] = s.EndJoin;
                StrokeSide(canvas, painterPen, s, p.BlackLines, p.Highlight);
            }
            // The right side must come before the bottom one: NeighbourColour sets
            // rightInNeighbourColour here, and the bottom stroke of the same sub-cell reads it.
            if (j == cols - 1) {
                TSideStroke s;
                s.Look = look(TCellSide::Right);
                s.Line = s.Look.Line;
                if (!s.Line)
                    s.OffColor = NeighbourColour(sub, TCellSide::Right, p, rightInNeighbourColour);
                s.From = QPoint(right, subTop);
                s.To = QPoint(right, subBottom);
                s.Orientation = TLineOrientation::Vertical;
                s.StartJoin = join(TLineEnd::RightTop);
                s.EndJoin = join(TLineEnd::RightBottom);
                cornerOffsets[1][0] = s.StartJoin;
                cornerOffsets[2][0] = s.EndJoin;
                StrokeSide(canvas, painterPen, s, p.BlackLines, p.Highlight);
            }
            if (i == rows - 1) {
                TSideStroke s;
                s.Look = look(TCellSide::Bottom);
                s.Line = s.Look.Line;
                bool unused = false;
                if (!s.Line)
                    s.OffColor = NeighbourColour(sub, TCellSide::Bottom, p, unused);
                s.From = QPoint(subLeft, bottom);
                s.To = QPoint(subRight, bottom);
                s.Orientation = TLineOrientation::Horizontal;
                s.StartJoin = join(TLineEnd::BottomLeft);
                s.EndJoin = join(TLineEnd::BottomRight);
                cornerOffsets[3][1] = s.StartJoin;
                // Stored before the shortening below, so the corner test sees the join itself. A
                // join of -1 stays -1 here while the line is stroked with -2.
                cornerOffsets[2][1] = s.EndJoin;
                // The neighbour's colour owns the corner pixel.
                if (rightInNeighbourColour)
                    s.EndJoin -= 1;
                StrokeSide(canvas, painterPen, s, p.BlackLines, p.Highlight);
            }
            // A corner gets both its offsets only from the sub-cell that lies at it. The whole
            // span's rect can therefore be passed each time: other sub-cells leave at least one of
            // the two at 0, and the corner is skipped.
            TouchUpCorners(canvas, r, cornerOffsets);
        }
    }
    canvas.SetPen(painterPen);
}

// Gives the colour for an off right or bottom line, which belongs to the area beyond it.
// neighbourColour becomes true only for the right side, and only when the colour comes from a
// neighbour; a highlighted cell and the sheet's end leave it false.
TColor TCellPainter::NeighbourColour(const TCellInfo *sub, TCellSide side, const TCellPaint &p, bool &neighbourColour)
{
    neighbourColour = false;
    if (p.Highlight)
        return p.BrushColor;
    TCornerJoins &joins = Joins();
    const bool right = side == TCellSide::Right;
    const int index = right ? sub->CellIndexRight() : sub->CellIndexBelow();
    if (index < 0) // the sheet ends here: the cell's own colour
        return joins.CellFillColor(sub, p.BrushColor);
    const int cols = m_sheet.GetCols();
    // The index counts positions row by row: with 10 columns, index 37 is row 3, column 7.
    const int row = index / cols;
    const int col = index % cols;
    if (const TCellInfo *next = m_sheet.GetCell(row, col)) {
        if (!next->IsShownCell()) {
            if (const TCellInfo *nextMaster = m_sheet.GetCell(next->GetMergeMasterRow(), next->GetMergeMasterCol()))
                next = nextMaster;
        }
        neighbourColour = right;
        return joins.CellFillColor(next, p.BrushColor);
    }
    neighbourColour = right;
    return joins.PositionBackColor(row, col);
}

// The look comes from m_paintData, which must already describe (row, col), and the canvas brush
// must already hold the position's fill, because off and hidden lines are painted over with it.
void TCellPainter::DrawListCellFrame(Canvas &canvas, const QRect &r, int row, int col, bool bottomAllowed,
                                     bool topAllowed, bool blackLines, bool highlight)
{
    TCornerJoins &joins = Joins();
    const TCornerJoins::TCellScope joinScope(joins);
    const TCellData &data = *m_paintData;
    const CanvasPen painterPen = canvas.GetPen();
    const TColor brush = canvas.GetBrush().Color;
    const int left = r.left();
    const int top = r.top();
    const int right = RightEdge(r);
    const int bottom = BottomEdge(r);
    int cornerOffsets[4][2] = {};

    // The colour right of (below) the position: a cell object's fill, a
    // position's back colour, or the brush outside the sheet.
    bool rightInNeighbourColour = false;
    const auto beyond = [&](int nRow, int nCol, bool &neighbourColour) -> TColor {
        neighbourColour = false;
        if (highlight || m_sheet.IsInvalidCell(nRow, nCol))
            return brush;
        neighbourColour = true;
        if (const TCellInfo *next = m_sheet.GetCell(nRow, nCol)) {
            if (!next->IsShownCell()) {
                if (const TCellInfo *nextMaster = m_sheet.GetCell(next->GetMergeMasterRow(), next->GetMergeMasterCol()))
                    next = nextMaster;
            }
            return joins.CellFillColor(next, brush);
        }
        return joins.PositionBackColor(nRow, nCol);
    };
    // corner1 and corner2 are the corners where the line starts and ends, in TouchUpCorners'
    // order. The lambda writes cornerOffsets and rightInNeighbourColour, so the four calls below
    // share state and depend on their order.
    const auto stroke = [&](TCellSide side, QPoint from, QPoint to, TLineOrientation orientation, TLineEnd startEnd,
                            TLineEnd endEnd, int corner1, int corner2, bool allowed) {
        TSideStroke s;
        s.Look = ListSideLook(&data, side);
        // Adding the side to cdLeftFrame needs the frame attributes to be numbered in the same
        // order as TCellSide. A frame the record does not assign is dropped, and a side whose line
        // is on then shows as a plain grid line.
        s.Look.Frame = s.Look.Frame && data.IsAssigned(cdLeftFrame + int(side));
        s.Line = s.Look.Line && allowed;
        s.From = from;
        s.To = to;
        s.Orientation = orientation;
        s.StartJoin = joins.ListJoin(startEnd, row, col, &data);
        s.EndJoin = joins.ListJoin(endEnd, row, col, &data);
        cornerOffsets[corner1][orientation == TLineOrientation::Vertical ? 0 : 1] = s.StartJoin;
        cornerOffsets[corner2][orientation == TLineOrientation::Vertical ? 0 : 1] = s.EndJoin;
        bool unused = false;
        // The look is tested here, not s.Line: a line that is off takes the colour of the area it
        // belongs to even when grouping hides it too. The grouping branch is reached only by a
        // line that would otherwise show.
        if (!s.Look.Line) {
            switch (side) {
            case TCellSide::Left:
                s.OffColor = !highlight && data.IsAssigned(cdBackColor) ? data.BackColor : brush;
                break;
            case TCellSide::Top:
                s.OffColor = brush;
                break;
            case TCellSide::Right:
                s.OffColor = beyond(row, col + 1, rightInNeighbourColour);
                break;
            case TCellSide::Bottom:
                s.OffColor = beyond(row + 1, col, unused);
                if (rightInNeighbourColour)
                    s.EndJoin -= 1;
                break;
            }
        } else if (!allowed) {
            // Grouping hides this line.
            s.OffColor = brush;
        }
        StrokeSide(canvas, painterPen, s, blackLines, highlight);
    };
    // Left and right are always allowed; grouping can hide only top and bottom. Right goes before
    // bottom because the bottom stroke gives up its last pixel when the right one was painted in a
    // neighbour's colour.
    stroke(TCellSide::Left, QPoint(left, top), QPoint(left, bottom), TLineOrientation::Vertical, TLineEnd::LeftTop,
           TLineEnd::LeftBottom, 0, 3, true);
    stroke(TCellSide::Top, QPoint(left, top), QPoint(right, top), TLineOrientation::Horizontal, TLineEnd::TopLeft,
           TLineEnd::TopRight, 0, 1, topAllowed);
    stroke(TCellSide::Right, QPoint(right, top), QPoint(right, bottom), TLineOrientation::Vertical, TLineEnd::RightTop,
           TLineEnd::RightBottom, 1, 2, true);
    stroke(TCellSide::Bottom, QPoint(left, bottom), QPoint(right, bottom), TLineOrientation::Horizontal,
           TLineEnd::BottomLeft, TLineEnd::BottomRight, 3, 2, bottomAllowed);
    TouchUpCorners(canvas, r, cornerOffsets);
    canvas.SetPen(painterPen);
}
