#include "grid/VorGrids.h"

#include "grid/Formula_p.h" // GrowRangeByMerges: selections, spans and formula ranges grow alike

// Merging ranges of cells. A merge lives on its top-left cell (the master),
// whose style record holds the spans; every other cell of the range is covered
// and points back at it. The merge list, its splitting and refreshing around
// structural changes are in VorGrid_Cells.cpp.

TGridRange TCustomVorGrid::ExpandRangeByMerges(int row1, int col1, int row2, int col2) const
{
    TGridRange range{qMin(row1, row2), qMin(col1, col2), qMax(row1, row2), qMax(col1, col2)};
    // Whole rows before growing: widening afterwards could cut a merge again.
    if (HasOption(vgoRowSelect)) {
        range.Left = 0;
        range.Right = m_cols - 1;
    }
    return GrowRangeByMerges(*this, range);
}

void TCustomVorGrid::MergeCells(int top, int left, int bottom, int right)
{
    if (m_rows == 0 || m_cols == 0 || top > bottom || left > right || IsInvalidCell(top, left) ||
        IsInvalidCell(bottom, right) || (top == bottom && left == right))
        return;
    TCellInfo *master = EnsureCell(top, left);
    {
        // One repaint for the whole merge, below.
        TUpdateGuard lock(*this, TUpdateGuard::Lower);
        // The span setters widen the range over every merge it touches.
        master->SetRows(bottom - top + 1);
        master->SetCols(right - left + 1);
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
