/*
 * Keeps the list of merge masters in step with the sheet. The list and the set beside it hold the
 * same cells, so adding and dropping change both. The spans themselves sit in the masters' style
 * records: splitting shortens a record in place and hands the rest to AddSplitMaster, which writes
 * a second master and the pointers of the cells it covers. Between a split and the change of lines
 * that follows it, spans and marks may disagree, and Refresh rebuilds the marks from the spans.
 */
#include "model/MergeIndex.h"

#include "model/SheetModel.h"

void TMergeIndex::Add(TCellInfo *cell)
{
    if (cell && !m_listed.contains(cell)) {
        m_masters.Add(cell);
        m_listed.insert(cell);
    }
}

void TMergeIndex::Remove(TCellInfo *cell)
{
    // The set answers first, so a cell that is no master costs no walk through the list.
    if (!m_listed.remove(cell))
        return;
    const int index = m_masters.LastIndexOf(cell);
    if (index >= 0)
        m_masters.Delete(index);
}

template <class Test>
void TMergeIndex::DropWhere(Test drops)
{
    // One pass that closes the gaps as it goes: deleting entries one by one
    // would move the rest of the list for each.
    int kept = 0;
    const int count = m_masters.GetCount();
    for (int i = 0; i < count; ++i) {
        TCellInfo *master = m_masters.Get(i);
        // kept never runs ahead of i, so Put overwrites only entries already read. With masters A,
        // B, C and B dropped, C moves to place 1 and the count becomes 2.
        if (drops(master))
            m_listed.remove(master);
        else
            m_masters.Put(kept++, master);
    }
    m_masters.SetCount(kept);
}

void TMergeIndex::DropSwallowed()
{
    DropWhere([](const TCellInfo *entry) { return !entry->IsShownCell() || entry->GetRows() * entry->GetCols() <= 1; });
}

void TMergeIndex::ClearMarks()
{
    for (int i = m_masters.GetCount() - 1; i >= 0; --i)
        m_masters.Get(i)->ClearMergedCells();
}

void TMergeIndex::Refresh()
{
    for (int i = m_masters.GetCount() - 1; i >= 0; --i) {
        TCellInfo *master = m_masters.Get(i);
        TCellRec *rec = master->GetStyleRecord();
        if (rec) {
            // Spans never reach past the sheet's edge.
            master->ClearMergedCells();
            // A master at column 8 spanning 5 columns on a sheet of 10 keeps qBound(1, 5, 2) = 2.
            rec->Cols = qBound(1, rec->Cols, m_sheet.GetCols() - master->GetCol());
            rec->Rows = qBound(1, rec->Rows, m_sheet.GetRows() - master->GetRow());
        }
        if (!rec || rec->Rows * rec->Cols <= 1)
            continue;
        // A master has to be shown and point at no other master before it marks the cells it
        // covers.
        rec->SetFlag(cfShown, true);
        rec->MergeMasterRow = rec->MergeMasterCol = -1;
        master->MarkMergedCells();
    }
    // One-cell spans go only now, since the clamping above may have produced them.
    DropWhere([](TCellInfo *master) {
        const TCellRec *rec = master->GetStyleRecord();
        return !rec || rec->Rows * rec->Cols <= 1;
    });
}

void TMergeIndex::SplitAt(TAxisKind axis, int start, int count)
{
    const bool alongCols = axis == TAxisKind::Cols;
    const int end = start + count;
    // New masters are appended at the end and are not visited again.
    for (int i = m_masters.GetCount() - 1; i >= 0; --i) {
        TCellInfo *master = m_masters.Get(i);
        TCellRec *rec = master->GetStyleRecord();
        if (!rec)
            continue;
        int &span = alongCols ? rec->Cols : rec->Rows;
        const int pos = alongCols ? master->GetCol() : master->GetRow();
        const int width = span;
        if (width <= 1)
            continue;
        // Either the block's first line or its last lies in the merge. A merge reaching past
        // neither edge of the block stays whole and travels or vanishes with it.
        const bool affected = (pos <= start && start <= pos + width - 1) || (pos <= end - 1 && end <= pos + width);
        if (!affected)
            continue;
        int freshPos = -1;
        int freshSpan = 0;
        if (pos < start) {
            span = pos + width < end ? start - pos : width - count;
            freshPos = start;
            freshSpan = width - span;
        } else if (end <= pos + width - 1) {
            const int row = alongCols ? master->GetRow() : end;
            const int col = alongCols ? end : master->GetCol();
            // Tested before span is written, so a merge that cannot be split here keeps its full
            // width.
            if (m_sheet.IsInvalidCell(row, col))
                continue;
            freshPos = end;
            freshSpan = pos + width - end;
            span = end - pos;
        } else {
            continue;
        }
        const int row = alongCols ? master->GetRow() : freshPos;
        const int col = alongCols ? freshPos : master->GetCol();
        AddSplitMaster(row, col, alongCols ? rec->Rows : freshSpan, alongCols ? freshSpan : rec->Cols);
    }
}

void TMergeIndex::SplitAtBoundary(TAxisKind axis, int line)
{
    const bool alongCols = axis == TAxisKind::Cols;
    // New masters are appended at the end and lie wholly after the border:
    // they are not visited again.
    for (int i = m_masters.GetCount() - 1; i >= 0; --i) {
        TCellInfo *master = m_masters.Get(i);
        TCellRec *rec = master->GetStyleRecord();
        if (!rec)
            continue;
        int &span = alongCols ? rec->Cols : rec->Rows;
        const int pos = alongCols ? master->GetCol() : master->GetRow();
        // A border at the merge's first line or just behind its last cuts nothing.
        if (!(pos < line && line < pos + span))
            continue;
        const int rest = pos + span - line;
        span = line - pos;
        if (alongCols)
            AddSplitMaster(master->GetRow(), line, rec->Rows, rest);
        else
            AddSplitMaster(line, master->GetCol(), rest, rec->Cols);
    }
}

void TMergeIndex::AddSplitMaster(int row, int col, int rows, int cols)
{
    TCellInfo *fresh = m_sheet.EnsureCell(row, col);
    if (!fresh)
        return;
    fresh->EnsureCellStyle();
    TCellRec *freshRec = fresh->GetStyleRecord();
    freshRec->Rows = rows;
    freshRec->Cols = cols;
    freshRec->SetFlag(cfShown, true);
    freshRec->MergeMasterRow = -1;
    freshRec->MergeMasterCol = -1;
    // A single leftover cell is shown as an ordinary cell and never enters the index.
    if (rows * cols > 1)
        Add(fresh);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (r == 0 && c == 0)
                continue;
            TCellInfo *covered = m_sheet.EnsureCell(row + r, col + c);
            if (!covered)
                continue;
            covered->EnsureCellStyle();
            // This replaces the pointer to the master that covered the cell before the split.
            covered->GetStyleRecord()->MergeMasterRow = row;
            covered->GetStyleRecord()->MergeMasterCol = col;
        }
    }
}

// Edges are inclusive, and the range only ever widens to edges of listed merges, so the walks come
// to an end. Take rows 2 to 3 of column 1, a merge B at row 5, columns 2 to 3, listed before a
// merge A over rows 3 to 5, columns 1 to 2. The first walk passes B and takes in A, the second
// takes in B, and the third changes nothing.
TGridRange TMergeIndex::Grow(TGridRange range) const
{
    // Taking in one merged range can make the range touch another: repeat
    // until a whole walk changes nothing.
    for (bool grown = true; grown;) {
        grown = false;
        for (int i = 0; i < m_masters.GetCount(); ++i) {
            const TCellInfo *master = m_masters.Get(i);
            const int top = master->GetRow();
            const int left = master->GetCol();
            const int bottom = top + master->GetRows() - 1;
            const int right = left + master->GetCols() - 1;
            if (bottom < range.Top || top > range.Bottom || right < range.Left || left > range.Right)
                continue;
            const TGridRange wider{qMin(range.Top, top), qMin(range.Left, left), qMax(range.Bottom, bottom),
                                   qMax(range.Right, right)};
            if (wider != range) {
                range = wider;
                grown = true;
            }
        }
    }
    return range;
}
