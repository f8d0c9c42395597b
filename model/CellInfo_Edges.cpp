#include "model/CellInfo.h"

#include "model/SheetModel.h"

// Lines and frames are stored on both sides of every shared edge: a cell's
// left frame is also the right frame of the cell to its left, and along a
// merged span every cell of the edge carries the value. Painters may then
// look at one cell alone.

namespace {

constexpr quint32 LineFlags[] = {cfLeftLine, cfTopLine, cfRightLine, cfBottomLine};
constexpr quint32 FrameFlags[] = {cfLeftFrame, cfTopFrame, cfRightFrame, cfBottomFrame};
constexpr quint32 EdgeMarks[] = {cfLeftEdgeMark, cfTopEdgeMark, cfRightEdgeMark, cfBottomEdgeMark};
constexpr quint32 AllEdgeMarks = cfLeftEdgeMark | cfTopEdgeMark | cfRightEdgeMark | cfBottomEdgeMark;
constexpr quint8 TCellRec::*FrameWidths[] = {&TCellRec::LeftFrameWidth, &TCellRec::TopFrameWidth,
                                             &TCellRec::RightFrameWidth, &TCellRec::BottomFrameWidth};
constexpr TColor TCellRec::*FrameColors[] = {&TCellRec::LeftFrameColor, &TCellRec::TopFrameColor,
                                             &TCellRec::RightFrameColor, &TCellRec::BottomFrameColor};
constexpr TCellSide AllSides[] = {TCellSide::Left, TCellSide::Top, TCellSide::Right, TCellSide::Bottom};

int SideIndex(TCellSide side)
{
    return int(side);
}

TCellSide Opposite(TCellSide side)
{
    switch (side) {
    case TCellSide::Left:
        return TCellSide::Right;
    case TCellSide::Top:
        return TCellSide::Bottom;
    case TCellSide::Right:
        return TCellSide::Left;
    case TCellSide::Bottom:
        break;
    }
    return TCellSide::Top;
}

// The bottom frame style lives in the style word, the other three in the
// format word.
TBitField FrameStyleField(TCellSide side)
{
    switch (side) {
    case TCellSide::Left:
        return fmLeftFrameStyle;
    case TCellSide::Top:
        return fmTopFrameStyle;
    case TCellSide::Right:
        return fmRightFrameStyle;
    case TCellSide::Bottom:
        break;
    }
    return stBottomFrameStyle;
}

int ReadEdge(const TCellRec &rec, TEdgeFamily family, TCellSide side)
{
    const int s = SideIndex(side);
    switch (family) {
    case TEdgeFamily::Line:
        return rec.Flag(LineFlags[s]);
    case TEdgeFamily::Frame:
        return rec.Flag(FrameFlags[s]);
    case TEdgeFamily::FrameWidth:
        return rec.*FrameWidths[s];
    case TEdgeFamily::FrameColor:
        return rec.*FrameColors[s];
    case TEdgeFamily::FrameStyle:
        break;
    }
    return int(side == TCellSide::Bottom ? rec.Style(FrameStyleField(side)) : rec.Format(FrameStyleField(side)));
}

void WriteEdge(TCellRec &rec, TEdgeFamily family, TCellSide side, int value)
{
    const int s = SideIndex(side);
    switch (family) {
    case TEdgeFamily::Line:
        rec.SetFlag(LineFlags[s], value != 0);
        return;
    case TEdgeFamily::Frame:
        rec.SetFlag(FrameFlags[s], value != 0);
        return;
    case TEdgeFamily::FrameWidth:
        rec.*FrameWidths[s] = quint8(value);
        return;
    case TEdgeFamily::FrameColor:
        rec.*FrameColors[s] = TColor(value);
        return;
    case TEdgeFamily::FrameStyle:
        break;
    }
    if (side == TCellSide::Bottom)
        rec.SetStyle(FrameStyleField(side), quint32(value));
    else
        rec.SetFormat(FrameStyleField(side), quint32(value));
}

// Whether the record stores the given sides as they are (widths kept to 1
// to 3, as the setters keep them).
bool HoldsEdges(const TCellRec &rec, const TCellEdges &edges)
{
    for (int s = 0; s < 4; ++s) {
        if (rec.Flag(LineFlags[s]) != edges.Lines[s] || rec.Flag(FrameFlags[s]) != edges.Frames[s] ||
            rec.*FrameWidths[s] != qBound(1, edges.Widths[s], 3) || rec.*FrameColors[s] != edges.Colors[s])
            return false;
    }
    return TPenStyle(rec.Format(fmLeftFrameStyle)) == edges.Styles[0] &&
           TPenStyle(rec.Format(fmTopFrameStyle)) == edges.Styles[1] &&
           TPenStyle(rec.Format(fmRightFrameStyle)) == edges.Styles[2] &&
           TPenStyle(rec.Style(stBottomFrameStyle)) == edges.Styles[3];
}

// What a cell without a style record shows: lines on, no frames, frames of
// width 1, black, solid.
int EdgeDefault(TEdgeFamily family)
{
    switch (family) {
    case TEdgeFamily::Line:
        return 1;
    case TEdgeFamily::FrameWidth:
        return 1;
    case TEdgeFamily::FrameStyle:
        return psSolid;
    default:
        return 0;
    }
}

int EdgeOf(const TCellRec *rec, TEdgeFamily family, TCellSide side)
{
    return rec ? ReadEdge(*rec, family, side) : EdgeDefault(family);
}

// The row record of (row, col) when a grouped sheet shows that position as
// part of its grouping (a key column inside the grouped rows); nil otherwise,
// when the stored line bits answer as they are.
const TRowInfo *GroupedRowAt(const TSheetModel &grid, int row, int col)
{
    if (!grid.GetGrouped())
        return nullptr;
    const TVorColumn *column = grid.GetColumn(col);
    if (!column || !column->GetGrouped())
        return nullptr;
    int first = 0;
    int last = -1;
    if (!grid.DataBinding().GroupedRowRange(first, last) || row < first || row > last)
        return nullptr;
    return grid.GetRowInfo(row);
}

enum TRowKind : qint32 { rkData = 0, rkGroupHeader = 1, rkGroupFooter = 2 };

} // namespace

// --- neighbours

int TCellInfo::CellIndexBelow() const
{
    return m_model->CellIndex(m_row + GetRows(), m_col);
}

int TCellInfo::CellIndexAbove() const
{
    return m_model->CellIndex(m_row - 1, m_col);
}

int TCellInfo::CellIndexRight() const
{
    return m_model->CellIndex(m_row, m_col + GetCols());
}

int TCellInfo::CellIndexLeft() const
{
    return m_model->CellIndex(m_row, m_col - 1);
}

TCellInfo *TCellInfo::CellBelow() const
{
    return m_model->GetCellList().GetItem(CellIndexBelow());
}

TCellInfo *TCellInfo::CellAbove() const
{
    return m_model->GetCellList().GetItem(CellIndexAbove());
}

TCellInfo *TCellInfo::CellRight() const
{
    return m_model->GetCellList().GetItem(CellIndexRight());
}

TCellInfo *TCellInfo::CellLeft() const
{
    return m_model->GetCellList().GetItem(CellIndexLeft());
}

int TCellInfo::IndexBelow(int index) const
{
    if (index < 0)
        return -1;
    return m_model->CellIndex(m_model->IndexToRow(index) + 1, m_model->IndexToCol(index));
}

int TCellInfo::IndexAbove(int index) const
{
    if (index < 0)
        return -1;
    return m_model->CellIndex(m_model->IndexToRow(index) - 1, m_model->IndexToCol(index));
}

int TCellInfo::IndexRight(int index) const
{
    if (index < 0)
        return -1;
    return m_model->CellIndex(m_model->IndexToRow(index), m_model->IndexToCol(index) + 1);
}

int TCellInfo::IndexLeft(int index) const
{
    if (index < 0)
        return -1;
    return m_model->CellIndex(m_model->IndexToRow(index), m_model->IndexToCol(index) - 1);
}

// --- getters

bool TCellInfo::GetLeftLine() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::Line, TCellSide::Left);
}

bool TCellInfo::GetRightLine() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::Line, TCellSide::Right);
}

bool TCellInfo::GetTopLineRaw() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::Line, TCellSide::Top);
}

bool TCellInfo::GetBottomLineRaw() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::Line, TCellSide::Bottom);
}

// In the key columns of a grouped sheet the group rows draw the tree: data
// rows show no lines across the key columns, a header's lines open its level
// and a footer's close it.
bool TCellInfo::GetTopLine() const
{
    const bool stored = GetTopLineRaw();
    const TRowInfo *row = GroupedRowAt(*m_model, m_row, m_col);
    if (!row)
        return stored;
    const int level = row->Level;
    if (row->Kind == rkData)
        return false;
    if (row->Kind == rkGroupFooter && m_col <= level - 1)
        return false;
    if (row->Kind == rkGroupHeader && m_col < level - 1)
        return false;
    return stored;
}

bool TCellInfo::GetBottomLine() const
{
    const bool stored = GetBottomLineRaw();
    const TRowInfo *row = GroupedRowAt(*m_model, m_row, m_col);
    if (!row)
        return stored;
    const int level = row->Level;
    if (row->GroupEndLevel > 0 && m_col >= row->GroupEndLevel - 1)
        return stored;
    if (row->Kind == rkGroupHeader && m_col <= level - 1) {
        const bool expanded = (row->Expanded & 1) != 0;
        if (expanded)
            return false;
        return m_col == level - 1 ? stored : false;
    }
    if (row->Kind == rkData)
        return false;
    if (row->Kind == rkGroupFooter && m_col < level - 1)
        return false;
    return stored;
}

bool TCellInfo::GetLeftFrame() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::Frame, TCellSide::Left);
}

bool TCellInfo::GetTopFrame() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::Frame, TCellSide::Top);
}

bool TCellInfo::GetRightFrame() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::Frame, TCellSide::Right);
}

bool TCellInfo::GetBottomFrame() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::Frame, TCellSide::Bottom);
}

int TCellInfo::GetLeftFrameWidth() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::FrameWidth, TCellSide::Left);
}

int TCellInfo::GetTopFrameWidth() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::FrameWidth, TCellSide::Top);
}

int TCellInfo::GetRightFrameWidth() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::FrameWidth, TCellSide::Right);
}

int TCellInfo::GetBottomFrameWidth() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::FrameWidth, TCellSide::Bottom);
}

TColor TCellInfo::GetLeftFrameColor() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::FrameColor, TCellSide::Left);
}

TColor TCellInfo::GetTopFrameColor() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::FrameColor, TCellSide::Top);
}

TColor TCellInfo::GetRightFrameColor() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::FrameColor, TCellSide::Right);
}

TColor TCellInfo::GetBottomFrameColor() const
{
    return EdgeOf(m_style.get(), TEdgeFamily::FrameColor, TCellSide::Bottom);
}

TPenStyle TCellInfo::GetLeftFrameStyle() const
{
    return TPenStyle(EdgeOf(m_style.get(), TEdgeFamily::FrameStyle, TCellSide::Left));
}

TPenStyle TCellInfo::GetTopFrameStyle() const
{
    return TPenStyle(EdgeOf(m_style.get(), TEdgeFamily::FrameStyle, TCellSide::Top));
}

TPenStyle TCellInfo::GetRightFrameStyle() const
{
    return TPenStyle(EdgeOf(m_style.get(), TEdgeFamily::FrameStyle, TCellSide::Right));
}

TPenStyle TCellInfo::GetBottomFrameStyle() const
{
    return TPenStyle(EdgeOf(m_style.get(), TEdgeFamily::FrameStyle, TCellSide::Bottom));
}

// --- setters. A missing neighbour already reads the default (line on, no
// frame, width 1, black, solid), so it is created only for other values.

void TCellInfo::SetLeftLine(bool value)
{
    SetEdge(TEdgeFamily::Line, TCellSide::Left, value, !value);
}

void TCellInfo::SetTopLine(bool value)
{
    SetEdge(TEdgeFamily::Line, TCellSide::Top, value, !value);
}

void TCellInfo::SetRightLine(bool value)
{
    SetEdge(TEdgeFamily::Line, TCellSide::Right, value, !value);
}

void TCellInfo::SetBottomLine(bool value)
{
    SetEdge(TEdgeFamily::Line, TCellSide::Bottom, value, !value);
}

void TCellInfo::SetLeftFrame(bool value)
{
    SetEdge(TEdgeFamily::Frame, TCellSide::Left, value, value);
}

void TCellInfo::SetTopFrame(bool value)
{
    SetEdge(TEdgeFamily::Frame, TCellSide::Top, value, value);
}

void TCellInfo::SetRightFrame(bool value)
{
    SetEdge(TEdgeFamily::Frame, TCellSide::Right, value, value);
}

void TCellInfo::SetBottomFrame(bool value)
{
    SetEdge(TEdgeFamily::Frame, TCellSide::Bottom, value, value);
}

// Widths are pen widths of 1 to 3 pixels. The neighbour rule looks at the
// requested value: asking for 0 still creates the neighbour that then gets 1.
void TCellInfo::SetLeftFrameWidth(int value)
{
    SetEdge(TEdgeFamily::FrameWidth, TCellSide::Left, qBound(1, value, 3), value != 1);
}

void TCellInfo::SetTopFrameWidth(int value)
{
    SetEdge(TEdgeFamily::FrameWidth, TCellSide::Top, qBound(1, value, 3), value != 1);
}

void TCellInfo::SetRightFrameWidth(int value)
{
    SetEdge(TEdgeFamily::FrameWidth, TCellSide::Right, qBound(1, value, 3), value != 1);
}

void TCellInfo::SetBottomFrameWidth(int value)
{
    SetEdge(TEdgeFamily::FrameWidth, TCellSide::Bottom, qBound(1, value, 3), value != 1);
}

void TCellInfo::SetLeftFrameColor(TColor value)
{
    SetEdge(TEdgeFamily::FrameColor, TCellSide::Left, value, value != 0);
}

void TCellInfo::SetTopFrameColor(TColor value)
{
    SetEdge(TEdgeFamily::FrameColor, TCellSide::Top, value, value != 0);
}

void TCellInfo::SetRightFrameColor(TColor value)
{
    SetEdge(TEdgeFamily::FrameColor, TCellSide::Right, value, value != 0);
}

void TCellInfo::SetBottomFrameColor(TColor value)
{
    SetEdge(TEdgeFamily::FrameColor, TCellSide::Bottom, value, value != 0);
}

void TCellInfo::SetLeftFrameStyle(TPenStyle value)
{
    SetEdge(TEdgeFamily::FrameStyle, TCellSide::Left, value, value != psSolid);
}

void TCellInfo::SetTopFrameStyle(TPenStyle value)
{
    SetEdge(TEdgeFamily::FrameStyle, TCellSide::Top, value, value != psSolid);
}

void TCellInfo::SetRightFrameStyle(TPenStyle value)
{
    SetEdge(TEdgeFamily::FrameStyle, TCellSide::Right, value, value != psSolid);
}

void TCellInfo::SetBottomFrameStyle(TPenStyle value)
{
    SetEdge(TEdgeFamily::FrameStyle, TCellSide::Bottom, value, value != psSolid);
}

void TCellInfo::StoreOwnEdge(TEdgeFamily family, TCellSide side, int value)
{
    const int s = SideIndex(side);
    int current = ReadEdge(*m_style, family, side);
    if (family == TEdgeFamily::Line && side == TCellSide::Top)
        current = GetTopLine();
    else if (family == TEdgeFamily::Line && side == TCellSide::Bottom)
        current = GetBottomLine();
    if (current == value)
        return;
    // A 3-pixel frame reaches past the cell; the mark makes the next repaint
    // clean up around it once it is thinned or removed. Pens of width 2 grow
    // to the left (top), width 3 to both sides.
    if (family == TEdgeFamily::Line || family == TEdgeFamily::Frame) {
        const bool line = side == TCellSide::Top      ? GetTopLine()
                          : side == TCellSide::Bottom ? GetBottomLine()
                                                      : bool(ReadEdge(*m_style, TEdgeFamily::Line, side));
        m_style->SetFlag(EdgeMarks[s], line && ReadEdge(*m_style, TEdgeFamily::Frame, side) &&
                                           ReadEdge(*m_style, TEdgeFamily::FrameWidth, side) == 3);
    } else if (family == TEdgeFamily::FrameWidth) {
        const bool leading = side == TCellSide::Left || side == TCellSide::Top;
        m_style->SetFlag(EdgeMarks[s], leading ? current >= 2 && value <= 1 : current >= 3 && value <= 2);
    }
    WriteEdge(*m_style, family, side, value);
}

void TCellInfo::SetRecordEdges(const TCellEdges &edges, bool leaveRight, bool leaveBelow, const TGivenEdges &given)
{
    Q_ASSERT(GetRows() == 1 && GetCols() == 1);
    EnsureCellStyle();
    enum { L, T, R, B };
    struct TStep
    {
        TEdgeFamily Family;
        int Side;
    };
    // The order in which a record's fields reach the edge setters.
    static constexpr TStep RecordOrder[] = {
        {TEdgeFamily::Line, T},       {TEdgeFamily::Line, L},       {TEdgeFamily::Line, R},
        {TEdgeFamily::Line, B},       {TEdgeFamily::Frame, L},      {TEdgeFamily::Frame, T},
        {TEdgeFamily::Frame, R},      {TEdgeFamily::Frame, B},      {TEdgeFamily::FrameWidth, L},
        {TEdgeFamily::FrameWidth, T}, {TEdgeFamily::FrameWidth, R}, {TEdgeFamily::FrameWidth, B},
        {TEdgeFamily::FrameColor, L}, {TEdgeFamily::FrameColor, R}, {TEdgeFamily::FrameColor, T},
        {TEdgeFamily::FrameColor, B}, {TEdgeFamily::FrameStyle, L}, {TEdgeFamily::FrameStyle, T},
        {TEdgeFamily::FrameStyle, R}, {TEdgeFamily::FrameStyle, B},
    };
    // Each setter's value of a record's sides, and whether it makes a
    // missing neighbour take it.
    const auto valueOf = [](const TCellEdges &sides, TEdgeFamily family, int s) {
        switch (family) {
        case TEdgeFamily::Line:
            return std::pair<int, bool>(sides.Lines[s], !sides.Lines[s]);
        case TEdgeFamily::Frame:
            return std::pair<int, bool>(sides.Frames[s], sides.Frames[s]);
        case TEdgeFamily::FrameWidth:
            return std::pair<int, bool>(qBound(1, sides.Widths[s], 3), sides.Widths[s] != 1);
        case TEdgeFamily::FrameColor:
            return std::pair<int, bool>(sides.Colors[s], sides.Colors[s] != 0);
        case TEdgeFamily::FrameStyle:
            break;
        }
        return std::pair<int, bool>(sides.Styles[s], sides.Styles[s] != psSolid);
    };
    // A neighbour takes a record's values in the setters' order of families;
    // a missing one is made by the first value it would not show by itself,
    // and takes the values from there on.
    static constexpr TEdgeFamily FamilyOrder[] = {TEdgeFamily::Line, TEdgeFamily::Frame, TEdgeFamily::FrameWidth,
                                                  TEdgeFamily::FrameColor, TEdgeFamily::FrameStyle};

    // Through the setters the records pasted just above and left of this
    // cell would have given it their sides before its own record came, the
    // one above first (a value that would not have made the cell is what a
    // new cell holds anyway). A hand-made block's neighbours may disagree
    // with this record about those sides; the marks come from comparing with
    // what they gave.
    const auto take = [&](const TCellEdges *from, int fromSide) {
        if (!from)
            return;
        for (TEdgeFamily family : FamilyOrder)
            WriteEdge(*m_style, family, Opposite(AllSides[fromSide]), valueOf(*from, family, fromSide).first);
    };
    take(given.Above, B);
    take(given.Left, R);

    // Sides stored as they are given change nothing (a new cell's usually
    // are): the setters compare each with what they read, which on a grouped
    // sheet may be another line.
    const bool grouped = m_model->GetGrouped();
    if (grouped || !HoldsEdges(*m_style, edges)) {
        for (const TStep &step : RecordOrder)
            StoreOwnEdge(step.Family, AllSides[step.Side], valueOf(edges, step.Family, step.Side).first);
    }

    // The cells across the sides take them, but for those pasted next.
    for (int s = L; s <= B; ++s) {
        if ((s == R && leaveRight) || (s == B && leaveBelow))
            continue;
        const int row = m_row + (s == T ? -1 : s == B ? 1 : 0);
        const int col = m_col + (s == L ? -1 : s == R ? 1 : 0);
        if (m_model->CellIndex(row, col) < 0)
            continue;
        TCellInfo *neighbour = m_model->GetCell(row, col);
        const TCellSide opposite = Opposite(AllSides[s]);
        for (TEdgeFamily family : FamilyOrder) {
            const auto [value, create] = valueOf(edges, family, s);
            if (!neighbour) {
                if (!create)
                    continue;
                neighbour = m_model->EnsureCell(row, col);
            }
            neighbour->EnsureCellStyle();
            WriteEdge(*neighbour->m_style, family, opposite, value);
        }
    }
}

void TCellInfo::SetEdge(TEdgeFamily family, TCellSide side, int value, bool createNeighbours)
{
    EnsureCellStyle();
    StoreOwnEdge(family, side, value);

    // Every cell along the span's edge carries the value, and so does the
    // cell across the edge, on its opposite side.
    const int spanRows = GetRows();
    const int spanCols = GetCols();
    const bool alongRows = side == TCellSide::Left || side == TCellSide::Right;
    const int count = alongRows ? spanRows : spanCols;
    const TCellSide opposite = Opposite(side);
    for (int k = 0; k < count; ++k) {
        int row = m_row;
        int col = m_col;
        switch (side) {
        case TCellSide::Left:
            row += k;
            break;
        case TCellSide::Top:
            col += k;
            break;
        case TCellSide::Right:
            row += k;
            col += spanCols - 1;
            break;
        case TCellSide::Bottom:
            row += spanRows - 1;
            col += k;
            break;
        }
        TCellInfo *edge = m_model->EnsureCell(row, col);
        if (!edge)
            continue;
        edge->EnsureCellStyle();
        WriteEdge(*edge->m_style, family, side, value);

        TCellInfo *neighbour = nullptr;
        int neighbourIndex = -1;
        const int edgeIndex = m_model->CellIndex(row, col);
        switch (side) {
        case TCellSide::Left:
            neighbour = edge->CellLeft();
            neighbourIndex = IndexLeft(edgeIndex);
            break;
        case TCellSide::Top:
            neighbour = edge->CellAbove();
            neighbourIndex = IndexAbove(edgeIndex);
            break;
        case TCellSide::Right:
            neighbour = edge->CellRight();
            neighbourIndex = IndexRight(edgeIndex);
            break;
        case TCellSide::Bottom:
            neighbour = edge->CellBelow();
            neighbourIndex = IndexBelow(edgeIndex);
            break;
        }
        if (!neighbour && createNeighbours && neighbourIndex >= 0)
            neighbour = m_model->EnsureCell(m_model->IndexToRow(neighbourIndex), m_model->IndexToCol(neighbourIndex));
        if (!neighbour)
            continue;
        neighbour->EnsureCellStyle();
        WriteEdge(*neighbour->m_style, family, opposite, value);
    }

    CellChanged();
}

// --- table-edge repaint

void TCellInfo::RepaintTableEdges()
{
    if (!m_style || (m_style->CellFlags & AllEdgeMarks) == 0)
        return;
    TSheetModel &grid = *m_model;
    const int rowCount = grid.GetRows();
    const int colCount = grid.GetCols();
    const int lastRow = m_row + GetRows() - 1;
    const int lastCol = m_col + GetCols() - 1;

    auto invalidate = [&](int row, int col) {
        if (!grid.IsInvalidCell(row, col))
            grid.InvalidateCellSpan(row, col);
    };
    // The strip outside the table is repainted with the cells along it; the
    // painter skips what is scrolled out of view.
    auto outerStrip = [&](TCellSide side, const TGridRange &cells) {
        grid.InvalidateTableEdge(side, cells);
        grid.InvalidateRange(cells);
    };

    const bool left = m_style->Flag(cfLeftEdgeMark);
    const bool top = m_style->Flag(cfTopEdgeMark);
    const bool right = m_style->Flag(cfRightEdgeMark);
    const bool bottom = m_style->Flag(cfBottomEdgeMark);
    if (left && m_col == 0)
        outerStrip(TCellSide::Left, TGridRange{0, 0, rowCount - 1, 0});
    if (top && m_row == 0)
        outerStrip(TCellSide::Top, TGridRange{0, 0, 0, colCount - 1});
    // A merge that reaches the table's right (bottom) edge has its master
    // further left (up): the span's last column (row) decides.
    if (right && lastCol == colCount - 1)
        outerStrip(TCellSide::Right, TGridRange{0, colCount - 1, rowCount - 1, colCount - 1});
    if (bottom && lastRow == rowCount - 1)
        outerStrip(TCellSide::Bottom, TGridRange{rowCount - 1, 0, rowCount - 1, colCount - 1});

    // The corners of a thick frame reach into the diagonal neighbours of the
    // span's corners.
    invalidate(m_row - 1, m_col - 1);
    invalidate(m_row - 1, lastCol + 1);
    invalidate(lastRow + 1, lastCol + 1);
    invalidate(lastRow + 1, m_col - 1);
    for (TCellSide side : AllSides) {
        if (!m_style->Flag(EdgeMarks[SideIndex(side)]))
            continue;
        switch (side) {
        case TCellSide::Left:
            for (int row = m_row; row <= lastRow; ++row)
                invalidate(row, m_col - 1);
            break;
        case TCellSide::Top:
            for (int col = m_col; col <= lastCol; ++col)
                invalidate(m_row - 1, col);
            break;
        case TCellSide::Right:
            for (int row = m_row; row <= lastRow; ++row)
                invalidate(row, lastCol + 1);
            break;
        case TCellSide::Bottom:
            for (int col = m_col; col <= lastCol; ++col)
                invalidate(lastRow + 1, col);
            break;
        }
    }
    m_style->CellFlags &= ~AllEdgeMarks;
}
