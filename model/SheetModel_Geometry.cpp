#include "model/SheetModel.h"

#include "platform/canvas/CanvasTypes.h"
#include "platform/print/UnitConversions.h"

// Sizes, positions and rectangles in sheet offsets: from the top-left corner
// of cell (0, 0), without margins, screen pixels. Rectangles exclude their
// right and bottom edges. Where the sheet shows on screen (scrolling, title
// bars, frozen bands) is the control's business.

// A frozen count read from a file or set before the rows exist may exceed the
// sheet: it never reaches past the last row (column).
int TSheetModel::FrozenRowCount() const
{
    if (m_gridType == gtInvoice || m_fixRowCount <= 0)
        return 0;
    return qMin(m_fixRowCount, m_rowAxis.Count());
}

int TSheetModel::FrozenColCount() const
{
    if (m_gridType == gtInvoice || m_fixColCount <= 0)
        return 0;
    return qMin(m_fixColCount, m_colAxis.Count());
}

QRect TSheetModel::CellRectForPrint(int row, int col) const
{
    if (IsInvalidCell(row, col))
        return QRect();
    if (m_zoomPercent == 100) {
        return MakeRect(ColRight(col - 1), RowBottom(row - 1), qMin(ColRight(col), TotalColWidth()),
                        qMin(RowBottom(row), TotalRowHeight()));
    }
    // The zoom tables may be older than the last row or column change: an
    // entry they lack counts as 0.
    return MakeRect(m_colAxis.ZoomedEdge(col - 1), m_rowAxis.ZoomedEdge(row - 1),
                    qMin(m_colAxis.ZoomedEdge(col), ZoomedTotalWidth()),
                    qMin(m_rowAxis.ZoomedEdge(row), ZoomedTotalHeight()));
}

QRect TSheetModel::CellSpanBounds(int row, int col) const
{
    if (IsInvalidCell(row, col))
        return QRect();
    const TCellInfo *cell = GetCell(row, col);
    if (cell && !cell->IsShownCell()) {
        const TCellInfo *master = GetCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol());
        if (master && master != cell && master->IsShownCell())
            cell = master;
    }
    const int top = cell ? cell->GetRow() : row;
    const int left = cell ? cell->GetCol() : col;
    const int bottom = cell ? qMin(top + cell->GetRows(), m_rows) - 1 : row;
    const int right = cell ? qMin(left + cell->GetCols(), m_cols) - 1 : col;
    if (top == bottom && left == right && (!IsRowVisible(top) || !IsColVisible(left)))
        return QRect();
    return MakeRect(ColRight(left - 1), RowBottom(top - 1), ColRight(right), RowBottom(bottom));
}

int TSheetModel::MergeStartRow(int row) const
{
    if (row < 0)
        return 0;
    int first = row;
    for (int c = 0; c < m_cols; ++c) {
        const TCellInfo *cell = GetCell(row, c);
        if (cell && !cell->IsShownCell() && cell->GetMergeMasterRow() >= 0)
            first = qMin(first, cell->GetMergeMasterRow());
    }
    return first;
}

int TSheetModel::MergeStartCol(int col) const
{
    if (col < 0)
        return 0;
    int first = col;
    for (int r = 0; r < m_rows; ++r) {
        const TCellInfo *cell = GetCell(r, col);
        if (cell && !cell->IsShownCell() && cell->GetMergeMasterCol() >= 0)
            first = qMin(first, cell->GetMergeMasterCol());
    }
    return first;
}

// Every column is looked at, not only those in view: the edge may then lie
// higher than needed, never lower, so a repaint from it misses nothing.
int TSheetModel::VisibleMergeTopEdge(int row) const
{
    const int top = row >= 0 && row < m_rows ? MergeStartRow(row) : qMin(row, m_rows);
    return RowBottom(top - 1);
}

int TSheetModel::VisibleMergeLeftEdge(int col) const
{
    const int left = col >= 0 && col < m_cols ? MergeStartCol(col) : qMin(col, m_cols);
    return ColRight(left - 1);
}

// --- print zoom

void TSheetModel::Zoom(int percent)
{
    m_zoomPercent = percent;
    m_rowAxis.BuildZoom(percent);
    m_colAxis.BuildZoom(percent);
}

int TSheetModel::ZoomedTotalHeight() const
{
    return m_zoomPercent == 100 ? TotalRowHeight() : m_rowAxis.ZoomedTotal();
}

int TSheetModel::ZoomedTotalWidth() const
{
    return m_zoomPercent == 100 ? TotalColWidth() : m_colAxis.ZoomedTotal();
}

int TSheetModel::ZoomedTitleHeight() const
{
    if (m_zoomPercent == 100)
        return m_titleHeight;
    return RoundTiesEvenInt(double(qint64(m_zoomPercent) * m_titleHeight) / 100.0);
}

// --- page extent

int TSheetModel::ShadowWidth() const
{
    return m_gridType == gtInvoice && HasOption(vgoShadow) ? 3 : 0;
}

void TSheetModel::UpdatePageWidth()
{
    m_pageWidth = TotalColWidth() + m_leftMargin + m_rightMargin + ShadowWidth();
}

void TSheetModel::UpdatePageHeight()
{
    m_pageHeight = TotalRowHeight() + m_topMargin + m_bottomMargin + ShadowWidth();
}

void TSheetModel::UpdatePageExtent()
{
    UpdatePageWidth();
    UpdatePageHeight();
    NotifyLayout(TLayoutChange::Extent);
}

void TSheetModel::RecalcColLayout(int fromCol)
{
    UpdatePageWidth();
    NotifyLayout(TLayoutChange::Extent);
    if (m_updateCount == 0) {
        NotifyLayout(TLayoutChange::TitleBars);
        InvalidateFromCol(fromCol);
    }
}
