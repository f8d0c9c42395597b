// Lines and frames of printed cells: every side stroked at the printer's
// scale, its ends moved by the page's corner joins, a switched-off side
// painted in the fill of the area beyond it.

#include "print/PrintRenderer_p.h"

#include "model/SheetModel.h"
#include "platform/canvas/Canvas.h"
#include "print/VorPrint.h"

namespace {

// Scales a corner join, the small signed step by which Join moves a line's end. Half a unit of
// scale is added away from zero: at scale 4 a join of 1 gives 3 and -1 gives -3, while at scale 1
// the join passes unchanged. Zero has to stay zero, because DrawScaledLine sends the cross-axis
// offsets through here too and they must not tilt the line.
int Grow(int join, double scale)
{
    if (join == 0)
        return 0;
    const int half = int(scale / 2);
    return join > 0 ? join + half : join - half;
}

// Copies the canvas pen when built and sets it back when it goes out of scope. The functions below
// also read the copy as the caller's pen, so it has to be built before the first pen change.
struct TPenRestore
{
    Canvas &canvas;
    CanvasPen pen;
    explicit TPenRestore(Canvas &c) : canvas(c), pen(c.GetPen()) {}
    ~TPenRestore() { canvas.SetPen(pen); }
};

} // namespace

// Strokes one side given in region units. The width of the pen on the canvas is taken as a number
// of parallel strokes, not as a thickness: 1 draws one, 2 draws two, 3 or more draws three, so
// callers set the pen first. The thickness comes from ScaleX for horizontal and vertical lines
// alike. With ScaleX 6.25 a width of 3 gives strokes at 0, -6 and +6.
void TPrintRenderer::DrawScaledLine(Canvas &canvas, QPoint p1, QPoint p2, TPrintLineKind kind, int startDX,
                                    int startDY, int endDX, int endDY)
{
    TPenRestore restore(canvas);
    const int strokes = restore.pen.Width;
    const double sx = m_context.ScaleX;
    const double sy = m_context.ScaleY;
    // Cut to whole pixels, this is also the distance between strokes. Below scale 1 it is 0, so
    // the pen falls back to 1 and further strokes land on the first.
    const int w = int(sx);
    int penWidth = w;
    // Straight to the printer, lines thicker than 4 pixels are drawn at a quarter: 8 becomes 2 and
    // 5 becomes 1, while 4 stays 4.
    if (m_printerCanvas && m_print.GetDirectToPrinter() && w > 4)
        penWidth = w / 4;
    canvas.SetPenWidth(qMax(1, penWidth));
    // p2 is a copy, so the caller's point is left alone. The step is one unit before scaling,
    // which makes a side two pixels longer at ScaleY 2.
    if (!m_print.m_forPrinter && kind != TPrintLineKind::Horizontal)
        p2.ry() += 1;
    startDX = Grow(startDX, sx);
    endDX = Grow(endDX, sx);
    startDY = Grow(startDY, sy);
    endDY = Grow(endDY, sy);
    // Scaled position, page offset and grown join are summed before the cut to int. With ScaleX
    // 2.5, x 10, DstX 3 and a join of 1, grown to 2, the line starts at 30.
    const int x1 = int(sx * p1.x() + m_context.DstX + startDX);
    const int y1 = int(sy * p1.y() + m_context.DstY + startDY);
    // Truncated, not rounded: a page recorded at the screen's scale keeps
    // these ends, and its playback on the paper leaves out the paper's last
    // pixel, not the sheet's.
    const int x2 = int(m_context.DstX + sx * p2.x() + endDX);
    const int y2 = int(m_context.DstY + sy * p2.y() + endDY);
    const auto stroke = [&](int shift) {
        const int dx = kind == TPrintLineKind::Horizontal ? 0 : shift;
        const int dy = kind == TPrintLineKind::Horizontal ? shift : 0;
        canvas.MoveTo(x1 + dx, y1 + dy);
        canvas.LineTo(x2 + dx, y2 + dy);
    };
    stroke(0);
    // The second stroke goes above or to the left, the third below or to the right, so a width of
    // 2 lies off centre and a width of 3 lies evenly around the side.
    if (strokes > 1)
        stroke(-w);
    if (strokes > 2)
        stroke(w);
}

// Asks the corner joins how far a line's end moves. A cell object answers for itself; a position
// without one is looked up by row and column. The caller chooses for each side whether to pass its
// record, which may be null.
int TPrintRenderer::Join(TLineEnd end, int row, int col, const TCellData *record)
{
    if (const TCellInfo *cell = m_sheet.GetCell(row, col))
        return m_joins->Join(end, *cell, record);
    // Without a handler a position has no overrides to pass.
    return m_joins->ListJoin(end, row, col, m_sheet.Events().OnGetCellData ? Overrides(row, col, record) : nullptr);
}

namespace {

struct TSideRule
{
    TCellSide Side;
    TPrintLineKind Kind;
    TLineEnd Start;
    TLineEnd End;
};

// The order is relied on in two ways. The side arrays in both functions below are indexed
// alongside this one, and Right has to come before Bottom, because finding the fill beyond the
// right side sets neighbourColoured, which the bottom side then reads.
constexpr TSideRule Sides[4] = {
    {TCellSide::Left, TPrintLineKind::Vertical, TLineEnd::LeftTop, TLineEnd::LeftBottom},
    {TCellSide::Top, TPrintLineKind::Horizontal, TLineEnd::TopLeft, TLineEnd::TopRight},
    {TCellSide::Right, TPrintLineKind::Vertical, TLineEnd::RightTop, TLineEnd::RightBottom},
    {TCellSide::Bottom, TPrintLineKind::Horizontal, TLineEnd::BottomLeft, TLineEnd::BottomRight},
};

} // namespace

// Walks every sub-cell of the merged span at row and col but strokes only the pieces on its outer
// edge. A span of 2 rows and 3 columns below row 0 is visited 6 times and gives 10 pieces: 2 left,
// 2 right, 3 top and 3 bottom. m_record1 must already hold this cell's overrides. m_record2 is
// scratch space for neighbours, so its former content is lost.
void TPrintRenderer::DrawCellBorders(Canvas &canvas, const QRect &span, int row, int col)
{
    if (!m_print.GetPrintGridLine())
        return;
    const QRect s = Region(span);
    const TCellInfo *master = m_sheet.GetCell(row, col);
    const int nR = (master ? master->GetRows() : 1) - 1;
    const int nC = (master ? master->GetCols() : 1) - 1;
    const TCellData *rec1 = m_record1.get();
    const TPenRestore restore(canvas);
    const CanvasPen base = restore.pen;
    const bool mono = m_context.Mono;
    const int lastCol = m_sheet.GetCols() - 1;
    const bool gridType = m_sheet.GetGridType() == gtGrid;
    TCornerJoins::TCellScope scope(*m_joins);

    for (int i = 0; i <= nR; ++i) {
        for (int j = 0; j <= nC; ++j) {
            canvas.SetPen(base);
            const int r = row + i;
            const int c = col + j;
            const TCellInfo *sub = m_sheet.GetCell(r, c);
            const QRect rect = Region(m_sheet.CellRectForPrint(r, c));
            const bool first = i == 0 && j == 0;
            const bool lineL = c == col && EffectiveLeftLine(r, c, rec1);
            const bool lineT = r == row && EffectiveTopLine(r, c, rec1);
            const bool lineR = c == col + nC && EffectiveRightLine(r, c, rec1);
            const bool lineB = r == row + nR && EffectiveBottomLine(r, c, rec1);
            bool neighbourColoured = false;
            // For a cell hidden inside a merge the master's position is used. If no object is
            // found there, the cell's own position stands.
            const auto masterOf = [&](const TCellInfo *x, int &mr, int &mc) {
                mr = x->GetRow();
                mc = x->GetCol();
                if (!x->IsShownCell() && m_sheet.GetCell(x->GetMergeMasterRow(), x->GetMergeMasterCol())) {
                    mr = x->GetMergeMasterRow();
                    mc = x->GetMergeMasterCol();
                }
            };
            // The fill beyond the right (below the bottom) side of the sub-cell.
            const auto beyond = [&](bool right) {
                // The neighbour is searched in steps: by list index when the sub-cell has an
                // object, otherwise by position; then the back colour of a position without an
                // object; and last, outside the sheet, the sub-cell's own fill.
                const int nr = right ? r : r + 1;
                const int nc = right ? c + 1 : c;
                const int spanIndex = sub ? m_sheet.CellIndex(r, c) : -1;
                const TCellInfo *next = nullptr;
                if (sub && spanIndex >= 0) {
                    if (right) {
                        // Steps over the sub-cell's own columns. An index that lands in column 0
                        // has wrapped to the next row and is no neighbour, so it is refused.
                        const int index = spanIndex + sub->GetCols();
                        if (c < lastCol && index < m_sheet.GetRows() * m_sheet.GetCols() &&
                            m_sheet.IndexToCol(index) != 0)
                            next = m_sheet.GetCellList().GetItem(index);
                    } else {
                        // One row down is GetCols entries further: in a sheet of 10 columns, index
                        // 23 with 2 rows leads to 43. The sum is made in 64 bits and narrowed only
                        // after the bound check.
                        const qint64 index = spanIndex + qint64(sub->GetRows()) * m_sheet.GetCols();
                        if (index < qint64(m_sheet.GetRows()) * m_sheet.GetCols())
                            next = m_sheet.GetCellList().GetItem(int(index));
                    }
                } else if (!m_sheet.IsInvalidCell(nr, nc)) {
                    next = m_sheet.GetCell(nr, nc);
                }
                if (next) {
                    int mr, mc;
                    masterOf(next, mr, mc);
                    if (right)
                        neighbourColoured = true;
                    return EffectiveFillColor(mr, mc, nullptr);
                }
                if (!m_sheet.IsInvalidCell(nr, nc)) {
                    if (right)
                        neighbourColoured = true;
                    // The colour is settled in order: the sheet's back colour, then
                    // OnDrawCellColor for data rows, then a back colour assigned by OnGetCellData,
                    // which wins.
                    TColor color = m_sheet.CellBackColor(nr, nc);
                    if (m_sheet.Events().OnDrawCellColor && IsDataRow(nr))
                        m_sheet.Events().OnDrawCellColor(m_sheet.Sender(), nr, nc, color);
                    if (m_sheet.Events().OnGetCellData) {
                        // m_record1 is still needed for this cell's own sides, so the neighbour
                        // gets the second record. It is emptied first, or a back colour left by
                        // another neighbour would count as assigned.
                        m_record2->Clear();
                        m_sheet.Events().OnGetCellData(m_sheet.Sender(), nr, nc, *m_record2);
                        if (m_record2->IsAssigned(cdBackColor))
                            color = m_record2->BackColor;
                    }
                    return color;
                }
                return EffectiveFillColor(r, c, nullptr);
            };
            const auto ownFill = [&](const TCellData *record) {
                int mr = r, mc = c;
                if (sub)
                    masterOf(sub, mr, mc);
                return EffectiveFillColor(mr, mc, record);
            };

            // A side that is not Drawn is skipped, while one that is Drawn with Line off is still
            // stroked, in a fill colour, to cover what lies there.
            struct TSide
            {
                bool Drawn;
                bool Line;
                QPoint P1, P2;
            };
            // In the order of Sides. The left x and top y come from the whole span, the other
            // coordinates from the sub-cell, so the pieces together follow the span's outline.
            TSide sides[4] = {
                {c == col, lineL, {s.left(), rect.top()}, {s.left(), BottomEdge(rect)}},
                {r == row && !(gridType && r == 0), lineT, {rect.left(), s.top()}, {RightEdge(rect), s.top()}},
                {c == col + nC, lineR, {RightEdge(rect), rect.top()}, {RightEdge(rect), BottomEdge(rect)}},
                {r == row + nR, lineB, {rect.left(), BottomEdge(rect)}, {RightEdge(rect), BottomEdge(rect)}},
            };
            for (int k = 0; k < 4; ++k) {
                const TSide &side = sides[k];
                if (!side.Drawn)
                    continue;
                const TSideRule &rule = Sides[k];
                bool frame = false;
                int width = 1;
                TColor color = mono ? TColor(clBlack) : base.Color;
                TPenStyle style = base.Style;
                // A plain line keeps the base style and a width of 1. A frame brings its own, and
                // its width becomes the stroke count in DrawScaledLine.
                if (side.Line) {
                    switch (rule.Side) {
                    case TCellSide::Left:
                        frame = EffectiveLeftFrame(r, c, nullptr);
                        if (frame) {
                            width = EffectiveLeftFrameWidth(r, c, nullptr);
                            style = EffectiveLeftFrameStyle(r, c, nullptr);
                            if (!mono)
                                color = EffectiveLeftFrameColor(r, c, nullptr);
                        }
                        break;
                    case TCellSide::Top:
                        frame = EffectiveTopFrame(r, c, nullptr);
                        if (frame) {
                            width = EffectiveTopFrameWidth(r, c, nullptr);
                            style = EffectiveTopFrameStyle(r, c, nullptr);
                            if (!mono)
                                color = EffectiveTopFrameColor(r, c, nullptr);
                        }
                        break;
                    case TCellSide::Right:
                        frame = EffectiveRightFrame(r, c, nullptr);
                        if (frame) {
                            width = EffectiveRightFrameWidth(r, c, nullptr);
                            style = EffectiveRightFrameStyle(r, c, nullptr);
                            if (!mono)
                                color = EffectiveRightFrameColor(r, c, nullptr);
                        }
                        break;
                    case TCellSide::Bottom:
                        frame = EffectiveBottomFrame(r, c, nullptr);
                        if (frame) {
                            width = EffectiveBottomFrameWidth(r, c, nullptr);
                            style = EffectiveBottomFrameStyle(r, c, nullptr);
                            if (!mono)
                                color = EffectiveBottomFrameColor(r, c, nullptr);
                        }
                        break;
                    }
                    // A frame with a clear style would leave its line invisible, so it is drawn
                    // solid in the sheet's line colour. The frame's width is kept.
                    if (frame && style == psClear) {
                        style = psSolid;
                        color = mono ? TColor(clBlack) : m_sheet.GetLineColor();
                    }
                } else {
                    // Black-and-white prints no fills: a side that is off
                    // covers what a neighbour drew in the paper's white.
                    switch (rule.Side) {
                    case TCellSide::Left:
                        color = ownFill(first ? rec1 : nullptr);
                        break;
                    case TCellSide::Top:
                        color = ownFill(nullptr);
                        break;
                    case TCellSide::Right:
                        // Called in black and white too: the colour is then replaced by white, but
                        // neighbourColoured is still set for the bottom side.
                        color = beyond(true);
                        break;
                    case TCellSide::Bottom:
                        color = beyond(false);
                        break;
                    }
                    if (mono)
                        color = clWhite;
                }
                int startD = 0;
                int endD = 0;
                switch (rule.Side) {
                case TCellSide::Left:
                    startD = Join(rule.Start, r, c, first ? rec1 : nullptr);
                    endD = Join(rule.End, r, c, first ? rec1 : nullptr);
                    break;
                case TCellSide::Top:
                    startD = Join(rule.Start, r, c, rec1);
                    endD = Join(rule.End, r, c, rec1);
                    break;
                default:
                    startD = Join(rule.Start, r, c, nullptr);
                    endD = Join(rule.End, r, c, nullptr);
                    break;
                }
                // The right side has just been covered with the neighbour's fill, so the bottom
                // line stops short of it. A join of 1 becomes 0, which at ScaleX 4 takes 3 pixels
                // off the end.
                if (rule.Side == TCellSide::Bottom && neighbourColoured)
                    endD -= 1;
                // Outside real printing, the top and bottom lines of the last column drop the
                // computed end, the step above included, for a fixed one: 2 for a frame of width
                // 3, otherwise 1.
                if (!m_print.m_forPrinter && c == lastCol) {
                    if (rule.Side == TCellSide::Top)
                        endD = EffectiveTopFrameWidth(r, c, nullptr) == 3 ? 2 : 1;
                    else if (rule.Side == TCellSide::Bottom)
                        endD = EffectiveBottomFrameWidth(r, c, rec1) == 3 ? 2 : 1;
                }
                QPoint p1 = side.P1;
                if (gridType && r == 0 && rule.Kind == TPrintLineKind::Vertical)
                    p1.ry() += 1;
                canvas.SetPen({color, width, style, base.Mode});
                if (rule.Kind == TPrintLineKind::Vertical)
                    DrawScaledLine(canvas, p1, side.P2, rule.Kind, 0, startD, 0, endD);
                else
                    DrawScaledLine(canvas, p1, side.P2, rule.Kind, startD, 0, endD, 0);
                canvas.SetPen(base);
            }
        }
    }
}

// Does for a single position, without walking a span, what DrawCellBorders does for a cell object.
// topOn and bottomOn switch a horizontal line off by painting it in the colour of the canvas
// brush, so the brush must still hold the cell's fill at the time of the call. m_record1 supplies
// the overrides and m_record2 is overwritten.
void TPrintRenderer::DrawListCellBorders(Canvas &canvas, const QRect &rectSheet, int row, int col, bool topOn,
                                         bool bottomOn)
{
    const QRect rect = Region(rectSheet);
    const TCellData *rec1 = m_record1.get();
    const TPenRestore restore(canvas);
    const CanvasPen base = restore.pen;
    const bool mono = m_context.Mono;
    const int lastCol = m_sheet.GetCols() - 1;
    TCornerJoins::TCellScope scope(*m_joins);
    bool neighbourColoured = false;
    const auto beyond = [&](bool right) {
        const int nr = right ? row : row + 1;
        const int nc = right ? col + 1 : col;
        // Outside the sheet the position's own fill is returned and neighbourColoured stays false,
        // so the bottom line keeps its length.
        if (m_sheet.IsInvalidCell(nr, nc))
            return EffectiveFillColor(row, col, nullptr);
        if (right)
            neighbourColoured = true;
        if (const TCellInfo *next = m_sheet.GetCell(nr, nc)) {
            int mr = next->GetRow(), mc = next->GetCol();
            if (!next->IsShownCell() && m_sheet.GetCell(next->GetMergeMasterRow(), next->GetMergeMasterCol())) {
                mr = next->GetMergeMasterRow();
                mc = next->GetMergeMasterCol();
            }
            return EffectiveFillColor(mr, mc, nullptr);
        }
        TColor color = m_sheet.CellBackColor(nr, nc);
        if (m_sheet.Events().OnDrawCellColor && IsDataRow(nr))
            m_sheet.Events().OnDrawCellColor(m_sheet.Sender(), nr, nc, color);
        if (m_sheet.Events().OnGetCellData) {
            m_record2->Clear();
            m_sheet.Events().OnGetCellData(m_sheet.Sender(), nr, nc, *m_record2);
            if (m_record2->IsAssigned(cdBackColor))
                color = m_record2->BackColor;
        }
        return color;
    };
    const QPoint points[4][2] = {
        {{rect.left(), rect.top()}, {rect.left(), BottomEdge(rect)}},
        {{rect.left(), rect.top()}, {RightEdge(rect), rect.top()}},
        {{RightEdge(rect), rect.top()}, {RightEdge(rect), BottomEdge(rect)}},
        {{rect.left(), BottomEdge(rect)}, {RightEdge(rect), BottomEdge(rect)}},
    };
    for (int k = 0; k < 4; ++k) {
        const TSideRule &rule = Sides[k];
        if (rule.Side == TCellSide::Top && m_sheet.GetGridType() == gtGrid && row == 0)
            continue;
        // These two flags give three outcomes: a frame, a plain line in the base pen, or a side
        // that is off and takes a fill. A frame counts only where its line is on.
        bool line = false;
        bool frame = false;
        int width = 1;
        TColor frameColor = clBlack;
        TPenStyle style = base.Style;
        switch (rule.Side) {
        case TCellSide::Left:
            line = EffectiveLeftLine(row, col, rec1);
            frame = line && EffectiveLeftFrame(row, col, nullptr);
            if (frame) {
                width = EffectiveLeftFrameWidth(row, col, nullptr);
                style = EffectiveLeftFrameStyle(row, col, nullptr);
                frameColor = EffectiveLeftFrameColor(row, col, nullptr);
            }
            break;
        case TCellSide::Top:
            line = EffectiveTopLine(row, col, rec1);
            frame = line && EffectiveTopFrame(row, col, nullptr);
            if (frame) {
                width = EffectiveTopFrameWidth(row, col, nullptr);
                style = EffectiveTopFrameStyle(row, col, nullptr);
                frameColor = EffectiveTopFrameColor(row, col, nullptr);
            }
            break;
        case TCellSide::Right:
            line = EffectiveRightLine(row, col, rec1);
            frame = line && EffectiveRightFrame(row, col, nullptr);
            if (frame) {
                width = EffectiveRightFrameWidth(row, col, nullptr);
                style = EffectiveRightFrameStyle(row, col, nullptr);
                frameColor = EffectiveRightFrameColor(row, col, nullptr);
            }
            break;
        case TCellSide::Bottom:
            line = EffectiveBottomLine(row, col, rec1);
            frame = line && EffectiveBottomFrame(row, col, nullptr);
            if (frame) {
                width = EffectiveBottomFrameWidth(row, col, nullptr);
                style = EffectiveBottomFrameStyle(row, col, nullptr);
                frameColor = EffectiveBottomFrameColor(row, col, nullptr);
            }
            break;
        }
        TColor color = mono ? TColor(clBlack) : base.Color;
        if (frame) {
            if (!mono)
                color = frameColor;
            if (style == psClear) {
                style = psSolid;
                color = mono ? TColor(clBlack) : m_sheet.GetLineColor();
            }
        } else if (!line) {
            switch (rule.Side) {
            case TCellSide::Left:
                color = EffectiveFillColor(row, col, rec1);
                break;
            case TCellSide::Top:
                color = EffectiveFillColor(row, col, nullptr);
                break;
            case TCellSide::Right:
                color = beyond(true);
                break;
            case TCellSide::Bottom:
                color = beyond(false);
                break;
            }
            if (mono)
                color = clWhite;
        }
        const bool early = rule.Side == TCellSide::Left || rule.Side == TCellSide::Top;
        int startD = Join(rule.Start, row, col, early ? rec1 : nullptr);
        int endD = Join(rule.End, row, col, early ? rec1 : nullptr);
        if (rule.Side == TCellSide::Bottom && neighbourColoured)
            endD -= 1;
        if (!m_print.m_forPrinter && col == lastCol) {
            if (rule.Side == TCellSide::Top)
                endD = EffectiveTopFrameWidth(row, col, nullptr) == 3 ? 2 : 1;
            else if (rule.Side == TCellSide::Bottom)
                endD = EffectiveBottomFrameWidth(row, col, rec1) == 3 ? 2 : 1;
        }
        // Grouping hides a top or bottom line: painted over in the fill.
        if ((rule.Side == TCellSide::Top && !topOn) || (rule.Side == TCellSide::Bottom && !bottomOn))
            color = canvas.GetBrush().Color;
        // The colour may just have been exchanged for the brush's, but width, style and joins stay
        // as computed, so the cover is as thick and as long as the line it hides.
        canvas.SetPen({color, width, style, base.Mode});
        if (rule.Kind == TPrintLineKind::Vertical)
            DrawScaledLine(canvas, points[k][0], points[k][1], rule.Kind, 0, startD, 0, endD);
        else
            DrawScaledLine(canvas, points[k][0], points[k][1], rule.Kind, startD, 0, endD, 0);
        canvas.SetPen(base);
    }
}
