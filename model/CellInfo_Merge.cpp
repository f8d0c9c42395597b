#include "model/CellInfo.h"

#include "model/SheetModel.h"
#include "platform/WorkProgress.h"

namespace {

// Some merge other than self's has its master or a covered cell in the
// rows x cols range from self (self included). The cells a span covers are marked anyway:
// looking at them costs no more than that, where a walk over every merge of
// the sheet would cost as many steps as the sheet has merges for every span
// set. Covered cells always have a cell object.
bool MeetsOtherMerge(const TSheetModel &sheet, const TCellInfo &self, int rows, int cols)
{
    const int lastRow = qMin(self.GetRow() + rows, sheet.GetRows()) - 1;
    const int lastCol = qMin(self.GetCol() + cols, sheet.GetCols()) - 1;
    for (int r = self.GetRow(); r <= lastRow; ++r) {
        for (int c = self.GetCol(); c <= lastCol; ++c) {
            // Self may lie under another merge; its own span was dissolved.
            const TCellInfo *cell = sheet.GetCell(r, c);
            if (cell && (!cell->IsShownCell() || (cell != &self && (cell->GetRows() > 1 || cell->GetCols() > 1))))
                return true;
        }
    }
    return false;
}

} // namespace

void TCellInfo::LetEventsThrough() const
{
    // Only while the sheet's update bracket is open: no view paints from a
    // span half marked.
    if (m_model->GetUpdateCount() > 0)
        TWorkProgress::Tick();
}

void TCellInfo::MarkMergedCells()
{
    const int rows = GetRows();
    const int cols = GetCols();
    if (rows <= 1 && cols <= 1)
        return;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            if (i == 0 && j == 0)
                continue;
            TCellInfo *cell = m_model->EnsureCell(m_row + i, m_col + j);
            if (!cell)
                continue;
            cell->EnsureCellStyle();
            TCellRec &rec = *cell->m_style;
            rec.SetFlag(cfShown, false);
            rec.MergeMasterRow = m_row;
            rec.MergeMasterCol = m_col;
            rec.Rows = 1;
            rec.Cols = 1;
        }
        LetEventsThrough();
    }
}

void TCellInfo::ClearMergedCells()
{
    const int rows = GetRows();
    const int cols = GetCols();
    if (rows <= 1 && cols <= 1)
        return;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            TCellInfo *cell = m_model->GetCell(m_row + i, m_col + j);
            if (!cell)
                continue;
            cell->EnsureCellStyle();
            TCellRec &rec = *cell->m_style;
            rec.SetFlag(cfShown, true);
            rec.MergeMasterRow = -1;
            rec.MergeMasterCol = -1;
        }
        LetEventsThrough();
    }
}

void TCellInfo::SetRows(int rows)
{
    SetSpan(rows, true);
}

void TCellInfo::SetCols(int cols)
{
    SetSpan(cols, false);
}

void TCellInfo::SetSpan(int span, bool alongRows)
{
    if (span < 1)
        return;
    EnsureCellStyle();
    // The old span is dissolved first; the new one is marked again below.
    ClearMergedCells();
    TCellRec &rec = *m_style;
    int &own = alongRows ? rec.Rows : rec.Cols;
    int &across = alongRows ? rec.Cols : rec.Rows;
    // Spans never reach past the sheet's edge.
    const int ownRoom = alongRows ? m_model->GetRows() - m_row : m_model->GetCols() - m_col;
    const int acrossRoom = alongRows ? m_model->GetCols() - m_col : m_model->GetRows() - m_row;
    span = qMax(1, qMin(span, ownRoom));
    across = qMax(1, qMin(across, acrossRoom));
    if (span > 1)
        m_model->Merges().Add(this);

    if (span > own && MeetsOtherMerge(*m_model, *this, alongRows ? span : rec.Rows, alongRows ? rec.Cols : span)) {
        // A growing span swallows every merge it touches; when that puts
        // another cell at the top-left, the merge belongs to that cell.
        const int height = alongRows ? span : rec.Rows;
        const int width = alongRows ? rec.Cols : span;
        const TGridRange range =
            m_model->Merges().Grow(TGridRange{m_row, m_col, m_row + height - 1, m_col + width - 1});
        const int grownHeight = range.Bottom - range.Top + 1;
        const int grownWidth = range.Right - range.Left + 1;
        if (range.Top != m_row || range.Left != m_col) {
            if (TCellInfo *corner = m_model->EnsureCell(range.Top, range.Left)) {
                corner->SetRows(grownHeight);
                corner->SetCols(grownWidth);
            }
            return;
        }
        span = alongRows ? grownHeight : grownWidth;
        across = qMax(across, alongRows ? grownWidth : grownHeight);
    }
    own = span;

    {
        TSheetModel::TUpdateGuard lock(*m_model, TSheetModel::TUpdateGuard::TMode::Lower);
        MarkMergedCells();
    }
    // Everything from the neighbour before the span on is repainted: the
    // span's edges join the cells there.
    if (m_model->GetUpdateCount() == 0) {
        if (alongRows)
            m_model->InvalidateFromRow(m_model->MergeStartRow(m_row - 1));
        else
            m_model->InvalidateFromCol(m_model->MergeStartCol(m_col - 1));
    }
    if (rec.Rows == 1 && rec.Cols == 1)
        m_model->Merges().Remove(this);
}

QRect TCellInfo::SpanRectForPrint() const
{
    if (!IsShownCell()) {
        const TCellInfo *master = m_model->GetCell(GetMergeMasterRow(), GetMergeMasterCol());
        if (master && master != this && master->IsShownCell())
            return master->SpanRectForPrint();
        return m_model->CellRectForPrint(m_row, m_col);
    }
    const QRect first = m_model->CellRectForPrint(m_row, m_col);
    if (GetRows() <= 1 && GetCols() <= 1)
        return first;
    const int lastRow = qMin(m_row + GetRows(), m_model->GetRows()) - 1;
    const int lastCol = qMin(m_col + GetCols(), m_model->GetCols()) - 1;
    return first.united(m_model->CellRectForPrint(lastRow, lastCol));
}

TGridRange TCellInfo::SpanRange(int topRow, int leftCol) const
{
    const TGridRange single{m_row, m_col, m_row, m_col};
    if (!IsShownCell()) {
        // Only a shown master answers for its span, so marks that point
        // at each other can never loop.
        const TCellInfo *master = m_model->GetCell(GetMergeMasterRow(), GetMergeMasterCol());
        return master && master != this && master->IsShownCell() ? master->SpanRange(topRow, leftCol) : single;
    }
    int lastRow = m_row + GetRows() - 1;
    int lastCol = m_col + GetCols() - 1;
    if (lastRow == m_row && lastCol == m_col)
        return single;

    // Frozen bands exist outside the invoice layout. A span that starts in a
    // band and whose end is scrolled under it shows only its frozen part; a
    // span that starts under the band and reaches into view shows from the
    // first scrolling row (column).
    const bool frozen = m_model->GetGridType() != gtInvoice;
    const bool frozenRows = frozen && m_model->GetFixRowCount() > 0;
    const bool frozenCols = frozen && m_model->GetFixColCount() > 0;
    const int lastFrozenRow = m_model->GetFixRowCount() - 1;
    const int lastFrozenCol = m_model->GetFixColCount() - 1;
    if (frozenRows && m_row <= lastFrozenRow && lastRow > lastFrozenRow && lastRow < topRow)
        lastRow = lastFrozenRow;
    if (frozenCols && m_col <= lastFrozenCol && lastCol > lastFrozenCol && lastCol < leftCol)
        lastCol = lastFrozenCol;
    int firstRow = m_row;
    int firstCol = m_col;
    if (frozenRows && m_row > lastFrozenRow && m_row < topRow && lastRow >= topRow)
        firstRow = topRow;
    if (frozenCols && m_col > lastFrozenCol && m_col < leftCol && lastCol >= leftCol)
        firstCol = leftCol;
    return TGridRange{firstRow, firstCol, lastRow, lastCol};
}
