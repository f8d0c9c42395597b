#include "grid/VorGrids.h"

#include "platform/CanvasTypes.h"
#include "platform/UnitConversions.h"

#include <algorithm>

// Sizes, cumulative positions and cell rectangles.
//
// Coordinate systems: sheet offsets count from the top-left corner of cell
// (0, 0) without margins (BottomEdge, RightEdge); client pixels add the page
// margin and the scroll origin (OriginX/OriginY), which already holds the space
// around the page or the title bar. Rectangles exclude their right and bottom
// edges.

// --- sizes and positions

int TCustomVorGrid::RowHeight(int row) const
{
    const TGridRow *record = GetRowRecord(row);
    if (!record)
        return 0;
    return record->Visible ? record->Height : record->StoredHeight;
}

double TCustomVorGrid::RowHeightUnits(int row) const
{
    const TGridRow *record = GetRowRecord(row);
    if (!record)
        return 0;
    return record->Visible ? record->PhyHeight : record->SavedPhyHeight;
}

int TCustomVorGrid::RowBottom(int row) const
{
    const TGridRow *record = GetRowRecord(row);
    return record ? record->BottomEdge : 0;
}

int TCustomVorGrid::ColWidth(int col) const
{
    const TVorColumn *column = GetColumn(col);
    if (!column)
        return 0;
    return column->GetVisible() ? column->GetWidth() : column->GetStoredWidth();
}

double TCustomVorGrid::ColWidthUnits(int col) const
{
    const TVorColumn *column = GetColumn(col);
    if (!column)
        return 0;
    return column->GetVisible() ? column->GetPhyWidth() : column->GetSavedPhyWidth();
}

int TCustomVorGrid::ColRight(int col) const
{
    const TVorColumn *column = GetColumn(col);
    return column ? column->GetRightEdge() : 0;
}

int TCustomVorGrid::TotalRowHeight() const
{
    return m_rowRecords.empty() ? 0 : m_rowRecords.back().BottomEdge;
}

int TCustomVorGrid::TotalColWidth() const
{
    return ColRight(m_columnList.GetCount() - 1);
}

bool TCustomVorGrid::IsRowVisible(int row) const
{
    const TGridRow *record = GetRowRecord(row);
    return !record || record->Visible;
}

bool TCustomVorGrid::IsColVisible(int col) const
{
    const TVorColumn *column = GetColumn(col);
    return !column || column->GetVisible();
}

int TCustomVorGrid::RowAtOffset(int y) const
{
    if (y < 0)
        return -1;
    // The first row whose bottom lies below y; a 0-pixel row shares its
    // bottom with the row above and is passed over.
    const auto it = std::upper_bound(m_rowRecords.begin(), m_rowRecords.end(), y,
                                     [](int offset, const TGridRow &row) { return offset < row.BottomEdge; });
    return it == m_rowRecords.end() ? -1 : int(it - m_rowRecords.begin());
}

int TCustomVorGrid::ColAtOffset(int x) const
{
    if (x < 0)
        return -1;
    int low = 0;
    int high = m_columnList.GetCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (m_columnList.Get(middle)->GetRightEdge() > x)
            high = middle;
        else
            low = middle + 1;
    }
    return low < m_columnList.GetCount() ? low : -1;
}

// --- frozen area and scrolling area

// A frozen count read from a file or set before the rows exist may exceed the
// sheet: it never reaches past the last row (column).
int TCustomVorGrid::FrozenRowCount() const
{
    if (m_gridType == gtInvoice || m_fixRowCount <= 0)
        return 0;
    return qMin(m_fixRowCount, int(m_rowRecords.size()));
}

int TCustomVorGrid::FrozenColCount() const
{
    if (m_gridType == gtInvoice || m_fixColCount <= 0)
        return 0;
    return qMin(m_fixColCount, m_columnList.GetCount());
}

int TCustomVorGrid::ScrollAreaLeft() const
{
    if (m_gridType == gtInvoice)
        return m_leftSpace;
    return ColRight(FrozenColCount() - 1) + m_leftSpace;
}

int TCustomVorGrid::ScrollAreaTop() const
{
    if (m_gridType == gtInvoice)
        return m_topSpace;
    return RowBottom(FrozenRowCount() - 1) + m_topSpace;
}

int TCustomVorGrid::FrozenAreaRight() const
{
    return m_gridType == gtInvoice ? 0 : ScrollAreaLeft();
}

int TCustomVorGrid::FrozenAreaBottom() const
{
    return m_gridType == gtInvoice ? 0 : ScrollAreaTop();
}

// --- cell rectangles

QRect TCustomVorGrid::CellBounds(int row, int col, bool frozenRule) const
{
    int ox = m_originX;
    int oy = m_originY;
    if (frozenRule && m_gridType != gtInvoice) {
        if (row < FrozenRowCount())
            oy = m_titleHeight;
        if (col < FrozenColCount())
            ox = m_titleWidth;
    }
    return MakeRect(ox + ColRight(col - 1) + m_leftMargin, oy + RowBottom(row - 1) + m_topMargin,
                    ox + ColRight(col) + m_leftMargin, oy + RowBottom(row) + m_topMargin);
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

QRect TCustomVorGrid::CellRectForPrint(int row, int col) const
{
    if (IsInvalidCell(row, col))
        return QRect();
    if (m_zoomPercent == 100) {
        return MakeRect(ColRight(col - 1), RowBottom(row - 1), qMin(ColRight(col), TotalColWidth()),
                        qMin(RowBottom(row), TotalRowHeight()));
    }
    // The zoom tables may be older than the last row or column change: an
    // entry they lack counts as 0.
    auto zoomedBottom = [this](int r) {
        return r >= 0 && r < int(m_zoomedRows.size()) ? m_zoomedRows[size_t(r)].BottomEdge : 0;
    };
    auto zoomedRight = [this](int c) {
        return c >= 0 && c < int(m_zoomedCols.size()) ? m_zoomedCols[size_t(c)].y() : 0;
    };
    return MakeRect(zoomedRight(col - 1), zoomedBottom(row - 1), qMin(zoomedRight(col), ZoomedTotalWidth()),
                    qMin(zoomedBottom(row), ZoomedTotalHeight()));
}

QRect TCustomVorGrid::CellSpanRect(int row, int col) const
{
    if (IsInvalidCell(row, col))
        return QRect();
    const TCellInfo *cell = GetCell(row, col);
    if (!cell)
        return CellRect(row, col);
    // The cells bounding the span as it shows (frozen bands cut it).
    TGridRange range = cell->SpanRange();
    if (range.Top == range.Bottom && range.Left == range.Right)
        return CellRect(range.Top, range.Left);
    range.Bottom = qMin(range.Bottom, m_rows - 1);
    range.Right = qMin(range.Right, m_cols - 1);
    // Corner cells are taken without the hidden rule: a span whose first or
    // last row is hidden still shows the rest of its area.
    const QRect first = CellBounds(range.Top, range.Left, true);
    const QRect last = CellBounds(range.Bottom, range.Right, true);
    const QRect span = MakeRect(first.left(), first.top(), RightEdge(last), BottomEdge(last));
    return span.width() > 0 && span.height() > 0 ? span : QRect();
}

// Every column is looked at, not only those in view: the edge may then lie
// higher than needed, never lower, so a repaint from it misses nothing.
int TCustomVorGrid::VisibleMergeTopEdge(int row) const
{
    int top = qMin(row, m_rows);
    if (row >= 0 && row < m_rows) {
        for (int c = 0; c < m_cols; ++c) {
            const TCellInfo *cell = GetCell(row, c);
            if (cell && !cell->IsShownCell() && cell->GetMergeMasterRow() >= 0)
                top = qMin(top, cell->GetMergeMasterRow());
        }
    }
    return RowBottom(top - 1);
}

int TCustomVorGrid::VisibleMergeLeftEdge(int col) const
{
    int left = qMin(col, m_cols);
    if (col >= 0 && col < m_cols) {
        for (int r = 0; r < m_rows; ++r) {
            const TCellInfo *cell = GetCell(r, col);
            if (cell && !cell->IsShownCell() && cell->GetMergeMasterCol() >= 0)
                left = qMin(left, cell->GetMergeMasterCol());
        }
    }
    return ColRight(left - 1);
}

// --- print zoom

void TCustomVorGrid::SetZoom(int percent)
{
    m_zoomPercent = percent;
    // The product in integers, the division in floating point, ties to even.
    auto zoomed = [percent](int size) { return RoundTiesEvenInt(double(qint64(size) * percent) / 100.0); };
    m_zoomedRows.assign(m_rowRecords.size(), TGridRow());
    int bottom = 0;
    for (size_t r = 0; r < m_rowRecords.size(); ++r) {
        m_zoomedRows[r].Height = zoomed(m_rowRecords[r].Height);
        bottom += m_zoomedRows[r].Height;
        m_zoomedRows[r].BottomEdge = bottom;
    }
    m_zoomedCols.assign(size_t(m_columnList.GetCount()), QPoint());
    int right = 0;
    for (int c = 0; c < m_columnList.GetCount(); ++c) {
        const int width = zoomed(m_columnList.Get(c)->GetWidth());
        right += width;
        m_zoomedCols[size_t(c)] = QPoint(width, right);
    }
}

int TCustomVorGrid::ZoomedTotalHeight() const
{
    if (m_zoomPercent == 100)
        return TotalRowHeight();
    return m_zoomedRows.empty() ? 0 : m_zoomedRows.back().BottomEdge;
}

int TCustomVorGrid::ZoomedTotalWidth() const
{
    if (m_zoomPercent == 100)
        return TotalColWidth();
    return m_zoomedCols.empty() ? 0 : m_zoomedCols.back().y();
}

int TCustomVorGrid::ZoomedTitleHeight() const
{
    if (m_zoomPercent == 100)
        return m_titleHeight;
    return RoundTiesEvenInt(double(qint64(m_zoomPercent) * m_titleHeight) / 100.0);
}

// --- page extent and title bars

void TCustomVorGrid::UpdatePageExtent()
{
    const bool suppressed = m_suppressScrollSync;
    m_suppressScrollSync = true;
    UpdatePageWidth();
    UpdatePageHeight();
    UpdateScrollBars();
    m_suppressScrollSync = suppressed;
}

void TCustomVorGrid::RecalcColLayout(int fromCol)
{
    const bool suppressed = m_suppressScrollSync;
    m_suppressScrollSync = true;
    UpdatePageWidth();
    UpdateScrollBars();
    m_suppressScrollSync = suppressed;
    UpdateLeftTop();
    if (m_showPagesLine)
        RefreshPageLines();
    if (m_updateCount == 0) {
        LayoutTitlePanels();
        InvalidateFromCol(fromCol);
    }
    RepositionEmbeddedObjects();
}

void TCustomVorGrid::LayoutTitlePanels()
{
    if (m_gridType == gtInvoice)
        return;
    // The bars overlap the sheet's first line by one pixel; the extra 3
    // pixels run under the client edge.
    const int rowBarTop = m_titleHeight;
    m_rowTitleBarRect = QRect(0, rowBarTop, m_titleWidth > 0 ? m_titleWidth + 1 : 0, height() - rowBarTop + 3);
    m_columnTitleBarRect = QRect(0, 0, width() + 3, m_titleHeight > 0 ? m_titleHeight + 1 : 0);
}
