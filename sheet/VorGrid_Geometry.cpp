#include "sheet/VorGrids.h"

#include "platform/canvas/CanvasTypes.h"
#include "sheet/ViewGeometry.h"

// Where the sheet shows in the control. Client pixels add the page margin
// and the scroll origin (OriginX/OriginY), which already holds the space
// around the page or the title bar, to sheet offsets. Frozen rows and columns
// (outside the invoice layout) stay at the title bars whatever the scroll
// position. Rectangles exclude their right and bottom edges.

void TCustomVorGrid::ResetScrollOrigin()
{
    m_topRow = 0;
    m_leftCol = 0;
    m_originX = GetLeftSpace();
    m_originY = GetTopSpace();
    if (GetGridType() == gtInvoice) {
        // No title bars on an invoice page.
        m_rowTitleBarRect = QRect(m_rowTitleBarRect.topLeft(), QSize(0, m_rowTitleBarRect.height()));
        m_columnTitleBarRect = QRect(m_columnTitleBarRect.topLeft(), QSize(0, m_columnTitleBarRect.height()));
    }
}

int TCustomVorGrid::ScrollAreaLeft() const
{
    if (GetGridType() == gtInvoice)
        return GetLeftSpace();
    return ColRight(FrozenColCount() - 1) + GetLeftSpace();
}

int TCustomVorGrid::ScrollAreaTop() const
{
    if (GetGridType() == gtInvoice)
        return GetTopSpace();
    return RowBottom(FrozenRowCount() - 1) + GetTopSpace();
}

int TCustomVorGrid::FrozenAreaRight() const
{
    return GetGridType() == gtInvoice ? 0 : ScrollAreaLeft();
}

int TCustomVorGrid::FrozenAreaBottom() const
{
    return GetGridType() == gtInvoice ? 0 : ScrollAreaTop();
}

QRect TCustomVorGrid::CellBounds(int row, int col, bool frozenRule) const
{
    int ox = m_originX;
    int oy = m_originY;
    if (frozenRule && GetGridType() != gtInvoice) {
        if (row < FrozenRowCount())
            oy = GetTitleHeight();
        if (col < FrozenColCount())
            ox = GetTitleWidth();
    }
    return MakeRect(ox + ColRight(col - 1) + GetLeftMargin(), oy + RowBottom(row - 1) + GetTopMargin(),
                    ox + ColRight(col) + GetLeftMargin(), oy + RowBottom(row) + GetTopMargin());
}

QRect TCustomVorGrid::CellRect(int row, int col) const
{
    if (IsInvalidCell(row, col) || !IsRowVisible(row) || !IsColVisible(col))
        return QRect();
    return CellBounds(row, col, true);
}

QRect TCustomVorGrid::UnscrolledCellRect(int row, int col) const
{
    if (IsInvalidCell(row, col) || !IsRowVisible(row) || !IsColVisible(col))
        return QRect();
    return CellBounds(row, col, false);
}

QRect TCustomVorGrid::CellSpanRect(int row, int col) const
{
    if (IsInvalidCell(row, col))
        return QRect();
    const TCellInfo *cell = GetCell(row, col);
    if (!cell)
        return CellRect(row, col);
    // The cells bounding the span as it shows (frozen bands cut it).
    TGridRange range = cell->SpanRange(m_topRow, m_leftCol);
    if (range.Top == range.Bottom && range.Left == range.Right)
        return CellRect(range.Top, range.Left);
    range.Bottom = qMin(range.Bottom, GetRows() - 1);
    range.Right = qMin(range.Right, GetCols() - 1);
    // Corner cells are taken without the hidden rule: a span whose first or
    // last row is hidden still shows the rest of its area.
    const QRect first = CellBounds(range.Top, range.Left, true);
    const QRect last = CellBounds(range.Bottom, range.Right, true);
    const QRect span = MakeRect(first.left(), first.top(), RightEdge(last), BottomEdge(last));
    return span.width() > 0 && span.height() > 0 ? span : QRect();
}

void TCustomVorGrid::LayoutTitlePanels()
{
    if (GetGridType() == gtInvoice) {
        PlaceTitlePanels();
        return;
    }
    // The bars overlap the sheet's first line by one pixel; the extra 3
    // pixels run under the client edge.
    const int titleWidth = GetTitleWidth();
    const int titleHeight = GetTitleHeight();
    // Client size: the scroll bars are not under the bars.
    const int clientWidth = m_scroller ? ClientWidth() : width();
    const int clientHeight = m_scroller ? ClientHeight() : height();
    m_rowTitleBarRect = QRect(0, titleHeight, titleWidth > 0 ? titleWidth + 1 : 0, clientHeight - titleHeight + 3);
    m_columnTitleBarRect = QRect(0, 0, clientWidth + 3, titleHeight > 0 ? titleHeight + 1 : 0);
    PlaceTitlePanels();
}

TViewGeometry::TViewGeometry(const TCustomVorGrid &grid, int xOff, int yOff) : m_grid(grid), m_offset(xOff, yOff) {}

QRect TViewGeometry::SpanRect(int row, int col) const
{
    return m_grid.CellSpanRect(row, col).translated(-m_offset);
}
