/*
 * Creates cells on demand and keeps the lists that go with them: formula cells, merge masters and
 * the controls that convert cell text. Cells sit in one flat list ordered row by row, and a slot
 * may stay empty until EnsureCell fills it. A merge lives partly in its master's span and partly
 * in marks on the covered cells that point back to the master, so code that changes a span must
 * bring the marks and the merge list along. CheckConsistency compares these structures with each
 * other and reports each mismatch as text.
 */
#include "grid/VorGrids.h"

#include "platform/Prompts.h"

#include <QSet>

#include <mutex>

namespace {

// One factory shared by every sheet, constructed on first use. While it is empty,
// WithCellTextRichEdit hands its callers a null control.
TCellRichEditFactory &RichEditFactory()
{
    static TCellRichEditFactory factory;
    return factory;
}

// Controls kept for converting cell text; further simultaneous users get a
// temporary control that is freed after use.
constexpr int CellTextRichEditPoolLimit = 3;

// The shared body of SplitMergesAtCols/Rows; alongCols picks the axis.
void SplitMerges(TCustomVorGrid &grid, int start, int count, bool alongCols)
{
    // Cuts merges that straddle a border of the range start to end - 1, so that no merge lies
    // partly inside it. Merges wholly inside or wholly outside the range stay as they are.
    const int end = start + count;
    const TTypedObjList<TCellInfo> &masters = grid.GetMergeList();
    // New masters are appended at the end and are not visited again.
    for (int i = masters.GetCount() - 1; i >= 0; --i) {
        TCellInfo *master = masters.Get(i);
        TCellRec *rec = master->GetStyleRecord();
        // Spans live in the style record, so a master without one has nothing to split.
        if (!rec)
            continue;
        int &span = alongCols ? rec->Cols : rec->Rows;
        const int pos = alongCols ? master->GetCol() : master->GetRow();
        const int width = span;
        if (width <= 1)
            continue;
        // A merge is touched when it holds the first position of the range or the last one. For
        // the range 4 to 5, a merge over 2 to 4 passes the first test and one over 5 to 8 the
        // second.
        const bool affected = (pos <= start && start <= pos + width - 1) ||
                              (pos <= end - 1 && end <= pos + width);
        if (!affected)
            continue;
        int freshPos = -1;
        int freshSpan = 0;
        if (pos < start) {
            // When the merge ends inside the range, the master keeps the part before start. When
            // it reaches the range's end or beyond, the master keeps the number of cells outside
            // the range: a merge at 2 with width 6 and the range 4 to 5 leaves span 6 - 2 = 4, and
            // the new master at 4 takes the other 2.
            span = pos + width < end ? start - pos : width - count;
            freshPos = start;
            freshSpan = width - span;
        } else if (end <= pos + width - 1) {
            const int row = alongCols ? master->GetRow() : end;
            const int col = alongCols ? end : master->GetCol();
            // Tested before the span is changed, so a merge whose remainder has no valid first
            // cell is left whole.
            if (grid.IsInvalidCell(row, col))
                continue;
            // The merge starts in the range and runs past it. At position 4 with width 5 and end
            // 6, the old master keeps 6 - 4 = 2 and the new one at 6 gets 4 + 5 - 6 = 3.
            freshPos = end;
            freshSpan = pos + width - end;
            span = end - pos;
        } else {
            continue;
        }
        const int row = alongCols ? master->GetRow() : freshPos;
        const int col = alongCols ? freshPos : master->GetCol();
        TCellInfo *fresh = grid.EnsureCell(row, col);
        if (!fresh)
            continue;
        // The new master may just have been created, and its style record must exist before the
        // spans are written.
        fresh->EnsureCellStyle();
        TCellRec *freshRec = fresh->GetStyleRecord();
        if (alongCols) {
            freshRec->Cols = freshSpan;
            freshRec->Rows = rec->Rows;
        } else {
            freshRec->Rows = freshSpan;
            freshRec->Cols = rec->Cols;
        }
        freshRec->SetFlag(cfShown, true);
        // The new master was covered until now; -1 in both fields says that no other cell covers
        // it.
        freshRec->MergeMasterRow = -1;
        freshRec->MergeMasterCol = -1;
        // A remainder of a single cell is an ordinary cell and stays out of the merge list.
        if (freshRec->Rows * freshRec->Cols > 1)
            grid.AddMergedCell(fresh);
        for (int r = 0; r < freshRec->Rows; ++r) {
            for (int c = 0; c < freshRec->Cols; ++c) {
                if (r == 0 && c == 0)
                    continue;
                TCellInfo *covered = grid.EnsureCell(row + r, col + c);
                if (!covered)
                    continue;
                covered->EnsureCellStyle();
                // Only the coordinate along the split axis moves. The other one is the same for
                // the old and the new master, so the mark already holds it.
                if (alongCols)
                    covered->GetStyleRecord()->MergeMasterCol = freshPos;
                else
                    covered->GetStyleRecord()->MergeMasterRow = freshPos;
            }
        }
    }
}

} // namespace

// --- cells, columns and rows

TCellInfo *TCustomVorGrid::EnsureCell(int row, int col)
{
    // Returns the cell of a slot, creating it when the slot is empty. The result is null when
    // CellIndex gives a negative index, so callers must test it.
    const int index = CellIndex(row, col);
    if (index < 0)
        return nullptr;
    TCellInfo *cell = m_cellList.GetItem(index);
    if (!cell) {
        cell = new TCellInfo(this, row, col);
        m_cellList.Put(index, cell);
    }
    return cell;
}

TVorColumn *TCustomVorGrid::GetColumn(int index) const
{
    return index >= 0 && index < m_columnList.GetCount() ? m_columnList.Get(index) : nullptr;
}

// Points into m_rowRecords itself, or is null for a row out of range. Don't hold the pointer
// across a change in the number of rows.
const TGridRow *TCustomVorGrid::GetRowRecord(int row) const
{
    return row >= 0 && row < int(m_rowRecords.size()) ? &m_rowRecords[size_t(row)] : nullptr;
}

TGridRow *TCustomVorGrid::GetRowRecord(int row)
{
    return row >= 0 && row < int(m_rowRecords.size()) ? &m_rowRecords[size_t(row)] : nullptr;
}

TAlignment TCustomVorGrid::DefaultHorAlignment(int row, int col) const
{
    const TVorColumn *column = GetColumn(col);
    return column ? column->GetHorAlignment() : taLeftJustify;
}

TCellType TCustomVorGrid::DefaultCellType(int row, int col) const
{
    const TVorColumn *column = GetColumn(col);
    if (!column)
        return ctEdit;
    // A master field for this cell wins over the column's field, which is asked for only in detail
    // data cells. Without either, the column's own type applies.
    TDataFieldKind kind = m_dataSeam->MasterFieldKind(row, col);
    if (kind == TDataFieldKind::None && m_dataSeam->IsDetailDataCell(row, col))
        kind = m_dataSeam->ColumnFieldKind(col);
    if (kind == TDataFieldKind::None)
        return column->GetCellType();
    // Differing check values turn any bound cell into a check box, even one on a date field,
    // because this test comes before the date test.
    if (kind == TDataFieldKind::Boolean || column->GetValueChecked() != column->GetValueUnChecked())
        return ctCheckBox;
    if (kind == TDataFieldKind::DateTime)
        return ctDate;
    return column->GetCellType();
}

// --- formula and merge lists

void TCustomVorGrid::AddFormulaCell(TCellInfo *cell)
{
    // The flag on the cell spares a search of the list for duplicates; flag and list must change
    // together.
    if (cell && !cell->m_inFormulaList) {
        m_formulaCells.Add(cell);
        cell->m_inFormulaList = true;
    }
}

void TCustomVorGrid::RemoveFormulaCell(TCellInfo *cell)
{
    if (!cell->m_inFormulaList)
        return;
    cell->m_inFormulaList = false;
    const int index = m_formulaCells.LastIndexOf(cell);
    if (index >= 0)
        m_formulaCells.Delete(index);
}

void TCustomVorGrid::AddMergedCell(TCellInfo *cell)
{
    if (cell && m_mergeList.IndexOf(cell) < 0)
        m_mergeList.Add(cell);
}

void TCustomVorGrid::RemoveMergedCell(TCellInfo *cell)
{
    // Drops the list entry only; the marks on the covered cells are not changed here.
    const int index = m_mergeList.LastIndexOf(cell);
    if (index >= 0)
        m_mergeList.Delete(index);
}

void TCustomVorGrid::ClearMergeMarks()
{
    for (int i = m_mergeList.GetCount() - 1; i >= 0; --i)
        m_mergeList.Get(i)->ClearMergedCells();
}

void TCustomVorGrid::RefreshMerges()
{
    // Runs backwards because entries are deleted on the way, which shifts only those already
    // visited.
    for (int i = m_mergeList.GetCount() - 1; i >= 0; --i) {
        TCellInfo *master = m_mergeList.Get(i);
        TCellRec *rec = master->GetStyleRecord();
        if (rec) {
            // Spans never reach past the sheet's edge.
            master->ClearMergedCells();
            // With 10 columns, a master in column 8 with span 5 is cut to 10 - 8 = 2. Marks are
            // cleared before this, while the record still has the old span, and set again
            // afterwards from the new one.
            rec->Cols = qBound(1, rec->Cols, m_cols - master->GetCol());
            rec->Rows = qBound(1, rec->Rows, m_rows - master->GetRow());
        }
        if (!rec || rec->Rows * rec->Cols <= 1) {
            m_mergeList.Delete(i);
            continue;
        }
        rec->SetFlag(cfShown, true);
        rec->MergeMasterRow = rec->MergeMasterCol = -1;
        master->MarkMergedCells();
    }
}

void TCustomVorGrid::SplitMergesAtCols(int start, int count)
{
    SplitMerges(*this, start, count, true);
}

void TCustomVorGrid::SplitMergesAtRows(int start, int count)
{
    SplitMerges(*this, start, count, false);
}

// --- rich-text controls

void TCustomVorGrid::SetCellRichEditFactory(TCellRichEditFactory factory)
{
    // Replaces the factory for controls made from now on; controls already in a sheet's pool are
    // not touched.
    RichEditFactory() = std::move(factory);
}

// Lends fn a control for the length of the call. The lock is held until fn returns, so other
// threads wait, while fn may call this again on the same thread; a busy slot is therefore one held
// by an outer call. The pointer must not be kept after fn returns.
void TCustomVorGrid::WithCellTextRichEdit(const std::function<void(ICellRichEdit *)> &fn)
{
    std::lock_guard<QRecursiveMutex> lock(m_richEditLock);
    const TCellRichEditFactory &factory = RichEditFactory();
    if (!factory) {
        fn(nullptr);
        return;
    }
    // The pool never grows past its limit, so its slots never move while a
    // nested user holds one.
    m_cellTextRichEditPool.reserve(CellTextRichEditPoolLimit);
    int slot = -1;
    for (size_t i = 0; i < m_cellTextRichEditPool.size(); ++i) {
        if (!m_cellTextRichEditPool[i].Busy) {
            slot = int(i);
            break;
        }
    }
    if (slot < 0 && int(m_cellTextRichEditPool.size()) < CellTextRichEditPoolLimit) {
        m_cellTextRichEditPool.push_back(TPooledRichEdit{factory(), false});
        slot = int(m_cellTextRichEditPool.size()) - 1;
    }
    if (slot < 0) {
        std::unique_ptr<ICellRichEdit> temporary = factory();
        fn(temporary.get());
        return;
    }
    // Frees the slot even when fn throws, and does so before the lock is released.
    struct GiveBack
    {
        TPooledRichEdit &Pooled;
        ~GiveBack() { Pooled.Busy = false; }
    } giveBack{m_cellTextRichEditPool[size_t(slot)]};
    giveBack.Pooled.Busy = true;
    fn(giveBack.Pooled.Control.get());
}

// --- data binding, messages

void TCustomVorGrid::SetDataSeam(std::unique_ptr<TGridDataSeam> seam)
{
    // A null seam is replaced by a plain TGridDataSeam, since DefaultCellType uses m_dataSeam
    // without a null test.
    m_dataSeam = seam ? std::move(seam) : std::make_unique<TGridDataSeam>();
}

int TCustomVorGrid::GridMessageBox(const QString &text, const QString &caption, int flags)
{
    return CurrentPrompts().MessageBox(this, text, caption, flags);
}

// --- consistency

QStringList TCustomVorGrid::CheckConsistency() const
{
    // Changes nothing and gathers every mismatch instead of stopping at the first; an empty list
    // means none was found.
    QStringList errors;
    auto fail = [&](const QString &text) { errors.append(text); };

    // Multiplied in 64 bits so that a large sheet cannot overflow the product.
    if (qint64(m_cellList.GetCount()) != qint64(m_rows) * m_cols)
        fail(QStringLiteral("cell list has %1 slots for %2 x %3").arg(m_cellList.GetCount()).arg(m_rows).arg(m_cols));
    if (int(m_rowRecords.size()) != m_rows)
        fail(QStringLiteral("%1 row records for %2 rows").arg(m_rowRecords.size()).arg(m_rows));
    if (m_columnList.GetCount() != m_cols)
        fail(QStringLiteral("%1 column objects for %2 columns").arg(m_columnList.GetCount()).arg(m_cols));

    // Each edge is the running sum of sizes: heights 20, 0 and 30 must give bottoms 20, 20 and 50.
    int bottom = 0;
    for (size_t r = 0; r < m_rowRecords.size(); ++r) {
        bottom += m_rowRecords[r].Height;
        if (m_rowRecords[r].BottomEdge != bottom)
            fail(QStringLiteral("row %1 bottom %2, expected %3").arg(r).arg(m_rowRecords[r].BottomEdge).arg(bottom));
    }
    int right = 0;
    for (int c = 0; c < m_columnList.GetCount(); ++c) {
        const TVorColumn *column = m_columnList.Get(c);
        right += column->GetWidth();
        if (column->GetIndex() != c)
            fail(QStringLiteral("column %1 has index %2").arg(c).arg(column->GetIndex()));
        if (column->GetRightEdge() != right)
            fail(QStringLiteral("column %1 right %2, expected %3").arg(c).arg(column->GetRightEdge()).arg(right));
    }

    QSet<const TCellInfo *> cells;
    int named = 0;
    for (int i = 0; i < m_cellList.GetCount(); ++i) {
        const TCellInfo *cell = m_cellList.GetItem(i);
        if (!cell)
            continue;
        cells.insert(cell);
        // With 3 columns, slot 7 must hold the cell at row 2, column 1. Testing m_cols first
        // avoids a division by zero.
        if (m_cols > 0 && (cell->GetRow() != i / m_cols || cell->GetCol() != i % m_cols))
            fail(QStringLiteral("slot %1 holds cell (%2, %3)").arg(i).arg(cell->GetRow()).arg(cell->GetCol()));
        if (cell->GetGrid() != this)
            fail(QStringLiteral("slot %1 holds a cell of another sheet").arg(i));
        if (!cell->GetName().isEmpty()) {
            ++named;
            if (m_cellNames->Find(cell->GetName().toUpper()) != cell)
                fail(QStringLiteral("name %1 does not lead to its cell").arg(cell->GetName()));
        }
    }
    if (m_cellNames->GetCount() != named)
        fail(QStringLiteral("name index holds %1 names for %2 named cells").arg(m_cellNames->GetCount()).arg(named));
    m_cellNames->ForEach([&](const QString &key, void *value) {
        const auto *cell = static_cast<const TCellInfo *>(value);
        // Membership is tested before the cell is used, so a stale pointer in the index is
        // reported and never followed.
        if (!cells.contains(cell))
            fail(QStringLiteral("name %1 points at no cell of the sheet").arg(key));
        else if (cell->GetName().toUpper() != key)
            fail(QStringLiteral("name %1 points at a cell named %2").arg(key, cell->GetName()));
    });

    int namedColumns = 0;
    for (int c = 0; c < m_columnList.GetCount(); ++c) {
        const TVorColumn *column = m_columnList.Get(c);
        if (column->GetName().isEmpty())
            continue;
        ++namedColumns;
        if (m_columnNames->Find(column->GetName().toUpper()) != column)
            fail(QStringLiteral("column name %1 does not lead to its column").arg(column->GetName()));
    }
    if (m_columnNames->GetCount() != namedColumns)
        fail(QStringLiteral("column name index holds %1 names for %2 named columns")
                 .arg(m_columnNames->GetCount())
                 .arg(namedColumns));

    for (int i = 0; i < m_formulaCells.GetCount(); ++i) {
        if (!cells.contains(m_formulaCells.Get(i)))
            fail(QStringLiteral("formula list entry %1 is no cell of the sheet").arg(i));
    }
    for (int i = 0; i < m_mergeList.GetCount(); ++i) {
        const TCellInfo *master = m_mergeList.Get(i);
        if (!cells.contains(master)) {
            fail(QStringLiteral("merge list entry %1 is no cell of the sheet").arg(i));
            continue;
        }
        // IndexOf finds the first entry, so a later entry for the same master gives a different
        // index.
        if (m_mergeList.IndexOf(master) != i)
            fail(QStringLiteral("merge list holds (%1, %2) twice").arg(master->GetRow()).arg(master->GetCol()));
        for (int r = 0; r < master->GetRows(); ++r) {
            for (int c = 0; c < master->GetCols(); ++c) {
                if (r == 0 && c == 0)
                    continue;
                const TCellInfo *covered = GetCell(master->GetRow() + r, master->GetCol() + c);
                // A covered cell must exist, be hidden and name this master in both coordinates.
                if (!covered || covered->IsShownCell() || covered->GetMergeMasterRow() != master->GetRow() ||
                    covered->GetMergeMasterCol() != master->GetCol())
                    fail(QStringLiteral("(%1, %2) is not covered by its master (%3, %4)")
                             .arg(master->GetRow() + r)
                             .arg(master->GetCol() + c)
                             .arg(master->GetRow())
                             .arg(master->GetCol()));
            }
        }
    }

    // Without a current cell, marked by a negative row or column, the index is not checked.
    if (m_currentRow >= 0 && m_currentCol >= 0 && m_currentIndex != m_currentRow * m_cols + m_currentCol)
        fail(QStringLiteral("current index %1 for current cell (%2, %3)").arg(m_currentIndex).arg(m_currentRow).arg(m_currentCol));
    return errors;
}
