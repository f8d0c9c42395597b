#include "grid/VorGrids.h"

// Merging ranges of cells. A merge lives on its top-left cell (the master),
// whose style record holds the spans; every other cell of the range is covered
// and points back at it. The merge list, its splitting and refreshing around
// structural changes are in VorGrid_Cells.cpp.

TGridRange TCustomVorGrid::ExpandRangeByMerges(int row1, int col1, int row2, int col2) const
{
    TGridRange range{qMin(row1, row2), qMin(col1, col2), qMax(row1, row2), qMax(col1, col2)};
    // Whole rows from the start: widening afterwards could cut a merge again.
    if (HasOption(vgoRowSelect)) {
        range.Left = 0;
        range.Right = m_cols - 1;
    }
    // Every widening makes the range strictly larger, so the walks end; the
    // result is the smallest range holding both corners that cuts no merge.
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = 0; i < m_mergeList.GetCount(); ++i) {
            const TCellInfo *master = m_mergeList.Get(i);
            const int top = master->GetRow();
            const int left = master->GetCol();
            const int bottom = top + master->GetRows() - 1;
            const int right = left + master->GetCols() - 1;
            if (bottom < range.Top || top > range.Bottom || right < range.Left || left > range.Right)
                continue;
            const TGridRange grown{qMin(top, range.Top), qMin(left, range.Left), qMax(bottom, range.Bottom),
                                   qMax(right, range.Right)};
            if (grown != range) {
                range = grown;
                changed = true;
            }
        }
    }
    return range;
}

namespace {

// Gives cell the span (rows along the rows when alongRows, else columns) the
// way a cell's own span setter does: the old span is dissolved, the new one is
// clamped to the sheet, widened over every merge it touches (moving to the
// top-left cell of the widened range when that is another cell) and marked.
void SetMergeSpan(TCustomVorGrid &grid, TCellInfo *cell, int span, bool alongRows)
{
    if (span < 1)
        return;
    cell->EnsureCellStyle();
    cell->ClearMergedCells();
    TCellRec *rec = cell->GetStyleRecord();
    int &own = alongRows ? rec->Rows : rec->Cols;
    int &across = alongRows ? rec->Cols : rec->Rows;
    const int row = cell->GetRow();
    const int col = cell->GetCol();
    const int ownRoom = alongRows ? grid.GetRows() - row : grid.GetCols() - col;
    const int acrossRoom = alongRows ? grid.GetCols() - col : grid.GetRows() - row;
    span = qMax(1, qMin(span, ownRoom));
    across = qMax(1, qMin(across, acrossRoom));
    if (span > 1)
        grid.AddMergedCell(cell);
    if (span > own) {
        const int height = alongRows ? span : rec->Rows;
        const int width = alongRows ? rec->Cols : span;
        const TGridRange range = grid.ExpandRangeByMerges(row, col, row + height - 1, col + width - 1);
        const int grownHeight = range.Bottom - range.Top + 1;
        const int grownWidth = range.Right - range.Left + 1;
        if (range.Top != row || range.Left != col) {
            if (TCellInfo *corner = grid.EnsureCell(range.Top, range.Left)) {
                SetMergeSpan(grid, corner, grownHeight, true);
                SetMergeSpan(grid, corner, grownWidth, false);
            }
            return;
        }
        span = alongRows ? grownHeight : grownWidth;
        across = qMax(across, alongRows ? grownWidth : grownHeight);
    }
    own = span;
    cell->MarkMergedCells();
    if (rec->Rows == 1 && rec->Cols == 1)
        grid.RemoveMergedCell(cell);
}

} // namespace

void TCustomVorGrid::MergeCells(int top, int left, int bottom, int right)
{
    if (m_rows == 0 || m_cols == 0 || top > bottom || left > right || IsInvalidCell(top, left) ||
        IsInvalidCell(bottom, right) || (top == bottom && left == right))
        return;
    TCellInfo *master = EnsureCell(top, left);
    {
        // One repaint for the whole merge, below.
        TUpdateGuard lock(*this, TUpdateGuard::Lower);
        SetMergeSpan(*this, master, bottom - top + 1, true);
        SetMergeSpan(*this, master, right - left + 1, false);
        // Masters swallowed by the new merge are covered cells now.
        for (int i = m_mergeList.GetCount() - 1; i >= 0; --i) {
            const TCellInfo *entry = m_mergeList.Get(i);
            if (!entry->IsShownCell() || entry->GetRows() * entry->GetCols() <= 1)
                m_mergeList.Delete(i);
        }
    }

    if (!m_selection.IsEmpty()) {
        const TGridRange grown =
            ExpandRangeByMerges(m_selection.Top, m_selection.Left, m_selection.Bottom, m_selection.Right);
        if (m_currentRow >= 0 && m_currentCol >= 0 && !grown.Contains(m_currentRow, m_currentCol)) {
            m_currentRow = grown.Top;
            m_currentCol = grown.Left;
            m_currentIndex = CellIndex(m_currentRow, m_currentCol);
        }
        m_selection = grown;
    }
    if (m_updateCount == 0)
        InvalidateGrid();
}

void TCustomVorGrid::MergeSelection()
{
    const TGridRange range = m_selection;
    if (range.Top == -1 || range.Left == -1 || range.Bottom == -1 || range.Right == -1)
        return;
    MergeCells(range.Top, range.Left, range.Bottom, range.Right);
}
