/*
 * Changes the sheet's size along either axis while three parallel stores are kept aligned: the
 * flat cell list, the row records with their running bottom edges, and the column objects with
 * their running right edges. Setting a count rebuilds an axis and drops its contents; append,
 * insert and delete move what is there. Insert and delete share one order: cells first, then row
 * records or columns, the current cell, the merges, the page size, formula references and last the
 * repaint. Cells carry their own row and column besides their place in the list, so both have to
 * move together. The recursive cell lock lets these operations call each other while holding it.
 */
#include "grid/VorGrids.h"

#include "model/CellRefs.h"
#include "platform/Prompts.h"

#include <mutex>

// Row and column counts, and the operations that add, insert and delete rows
// and columns while keeping the cell list (index Row x Cols + Col), the row
// records and the column objects in step. Positions outside the sheet are
// clamped, counts that are not positive or would exceed the size limits are
// ignored.

namespace {
const char *const CannotInsertRow = "Can not insert row on a grouped grid";
const char *const CannotInsertCol = "Can not insert column on a grouped grid";
const char *const CannotDeleteRow = "Can not delete row on a grouped grid";
const char *const CannotDeleteCol = "Can not delete column on a grouped grid";
const char16_t *const PromptCaption = u"提示";

// Clamps an insert or delete position the way every such operation does:
// below 1 becomes 0, past the last index becomes the last index.
int ClampPosition(int position, int count)
{
    if (position < 1)
        return 0;
    return position > count - 1 ? count - 1 : position;
}
} // namespace

// --- helpers

bool TCustomVorGrid::CountsFit(qint64 rows, qint64 cols)
{
    // The 64-bit parameters let callers add a count to the present size before the check without
    // overflowing an int. The product comes last, when both factors are known to be within their
    // limits.
    return rows >= 0 && cols >= 0 && rows <= MaxRows && cols <= MaxCols && rows * cols <= MaxCells;
}

// Row by row: on a sheet of 5 columns, cell (2, 3) has index 2 * 5 + 3 = 13. The result depends on
// m_cols, so a stored index is stale as soon as the column count changes.
int TCustomVorGrid::CellIndex(int row, int col) const
{
    if (IsInvalidCell(row, col))
        return -1;
    return int(qint64(row) * m_cols + col);
}

// BottomEdge is not computed here, since it depends on the rows above; whoever places the record
// in the list has to fill it in.
TGridRow TCustomVorGrid::DefaultRow() const
{
    TGridRow row;
    row.Height = row.StoredHeight = m_defaultRowHeight;
    row.PhyHeight = row.SavedPhyHeight = PixelsToUnitsY(m_defaultRowHeight);
    row.Visible = true;
    return row;
}

// Earlier heights and record numbers are lost. The edges are computed at once, so UpdatePageHeight
// can follow directly.
void TCustomVorGrid::RebuildRowRecords(int count)
{
    m_rowRecords.assign(size_t(count), DefaultRow());
    RecalcPositions(1, 0);
}

// The right edge is left open until RecalcPositions runs. The object comes from new and goes into
// m_columnList; DeleteCol deletes it by hand.
TVorColumn *TCustomVorGrid::NewDefaultColumn(int index)
{
    auto *column = new TVorColumn(this);
    column->SetIndex(index);
    const double units = PixelsToUnitsX(m_defaultColWidth);
    column->SetSizes(m_defaultColWidth, m_defaultColWidth, units, units, true);
    return column;
}

// Adds to whatever the list already holds, each index being the count before the addition. A
// caller that wants a fresh set must empty the list first, as SetCols does.
void TCustomVorGrid::AppendDefaultColumns(int count)
{
    for (int i = 0; i < count; ++i)
        m_columnList.Add(NewDefaultColumn(m_columnList.GetCount()));
}

// Reads just the last column's right edge, so the edges must be up to date before this is called.
void TCustomVorGrid::UpdatePageWidth()
{
    const int right = m_columnList.GetCount() > 0 ? m_columnList.Get(m_columnList.GetCount() - 1)->GetRightEdge() : 0;
    m_pageWidth = right + m_leftMargin + m_rightMargin + ShadowWidth();
}

// As for the width: the last row's BottomEdge stands for the height of all rows and must be
// current.
void TCustomVorGrid::UpdatePageHeight()
{
    const int bottom = m_rowRecords.empty() ? 0 : m_rowRecords.back().BottomEdge;
    m_pageHeight = bottom + m_topMargin + m_bottomMargin + ShadowWidth();
}

// Gives the rows between titles and footer the numbers from 1 up: with 10 rows, 2 title rows and 1
// footer row, rows 2 to 8 become records 1 to 7. The flag makes this happen once, until
// ChangeRowCount resets it, so rows added later are not counted as records.
void TCustomVorGrid::RenumberDataRows()
{
    if (!m_dataSeam->HasActiveDataSet() || m_dataRowsNumbered)
        return;
    for (int row = m_titleRows; row <= m_rows - m_footerRows - 1; ++row) {
        if (TGridRow *record = GetRowRecord(row))
            record->RecordNo = row - m_titleRows + 1;
    }
    m_dataRowsNumbered = true;
}

// The old cells cannot be kept, because a new column count gives each index another meaning.
// Callers check CountsFit first, which bounds the int product.
void TCustomVorGrid::ResizeCellList(int rows, int cols)
{
    FreeAllCells();
    const int count = rows * cols;
    m_cellList.SetCapacity(count);
    m_cellList.SetCount(count);
}

// kind 1 recomputes rows, 2 columns, 0 both. The sum starts from the edge of the line before from,
// so that edge must be right: with heights 20, 30 and 25 the edges are 20, 50 and 75, and from = 2
// starts at 50.
void TCustomVorGrid::RecalcPositions(int kind, int from)
{
    if (from < 0)
        from = 0;
    if ((kind == 0 || kind == 1) && !m_rowRecords.empty()) {
        int bottom = from > 0 && from <= int(m_rowRecords.size()) ? m_rowRecords[from - 1].BottomEdge : 0;
        for (size_t r = size_t(from); r < m_rowRecords.size(); ++r) {
            bottom += m_rowRecords[r].Height;
            m_rowRecords[r].BottomEdge = bottom;
        }
    }
    // m_cols has to be set before the call, as a value of 0 skips the columns even when the list
    // holds some. Indexes are renumbered along with the edges.
    if ((kind == 0 || kind == 2) && m_cols > 0) {
        const int count = m_columnList.GetCount();
        int right = from > 0 && from <= count ? m_columnList.Get(from - 1)->GetRightEdge() : 0;
        for (int c = from; c < count; ++c) {
            TVorColumn *column = m_columnList.Get(c);
            column->SetIndex(c);
            right += column->GetWidth();
            column->SetRightEdge(right);
        }
    }
}

// --- index helpers and current cell

int TCustomVorGrid::IndexToRow(int index) const
{
    // Reverses CellIndex: with 5 columns, index 13 gives row 2, and IndexToCol gives column 3. The
    // test for zero columns prevents a division by zero; an index past the end is not caught here.
    return index < 0 || m_cols == 0 ? -1 : index / m_cols;
}

int TCustomVorGrid::IndexToCol(int index) const
{
    return index < 0 || m_cols == 0 ? -1 : index % m_cols;
}

// A sheet lacking either rows or columns has no valid row at all, even when the row count alone
// would allow it.
bool TCustomVorGrid::IsInvalidRow(int row) const
{
    return m_rows < 1 || m_cols < 1 || row < 0 || row > m_rows - 1;
}

bool TCustomVorGrid::IsInvalidCol(int col) const
{
    return m_rows < 1 || m_cols < 1 || col < 0 || col > m_cols - 1;
}

// Not a plain getter: a current row that no longer lies on the sheet is reset to -1 in the member
// itself. The current column and index stay as they are.
int TCustomVorGrid::GetRow()
{
    if (IsInvalidRow(m_currentRow))
        m_currentRow = -1;
    return m_currentRow;
}

int TCustomVorGrid::GetCol()
{
    if (IsInvalidCol(m_currentCol))
        m_currentCol = -1;
    return m_currentCol;
}

// Sets the three fields that describe the current cell together, without a repaint or an
// OnAfterEnterCell event. An invalid position leaves the old cell current.
void TCustomVorGrid::SetCurrentCellQuiet(int row, int col)
{
    if (IsInvalidCell(row, col))
        return;
    m_currentRow = row;
    m_currentCol = col;
    m_currentIndex = CellIndex(row, col);
}

// Works from m_currentIndex, not m_currentRow. An invalid row resets m_currentRow, but the value
// returned is the one computed from the index.
int TCustomVorGrid::RowOfCurrentIndex()
{
    const int row = IndexToRow(m_currentIndex);
    if (IsInvalidRow(row))
        m_currentRow = -1;
    return row;
}

int TCustomVorGrid::ColOfCurrentIndex() const
{
    return IndexToCol(m_currentIndex);
}

QString TCustomVorGrid::CellName(int row, int col) const
{
    // The leading :: picks the free function; without it the call would find this method and
    // recurse.
    return ::CellName(row, col);
}

// Null means that there is no current cell, which a -1 in either coordinate is enough to say.
TCellInfo *TCustomVorGrid::CurrentCell()
{
    if (m_currentRow < 0 || m_currentCol < 0)
        return nullptr;
    return EnsureCell(m_currentRow, m_currentCol);
}

void TCustomVorGrid::ClearSelection()
{
    if (m_selection.IsEmpty())
        return;
    // Must come before the reset, which loses the range to repaint.
    InvalidateRange(m_selection);
    m_selection = TGridRange();
}

// --- whole-axis rebuilds

void TCustomVorGrid::SetRows(int value)
{
    // Rows that show dataset records cannot be resized from here. ChangeRowCount does the work
    // without this test.
    if (value < 0 || m_dataSeam->DataSetHoldsRecords())
        return;
    ChangeRowCount(value);
}

// Rebuilds the whole row axis. m_rows and the row records are set before the page height, which
// reads the last bottom edge, and the cell list is sized from the new count. Clearing
// m_dataRowsNumbered lets the next RenumberDataRows number the new rows.
void TCustomVorGrid::ChangeRowCount(int value)
{
    if (value < 0 || value == m_rows || !CountsFit(value, m_cols))
        return;
    std::lock_guard<QRecursiveMutex> lock(m_cellLock);
    m_dataRowsNumbered = false;
    m_dataSeam->ClearGrouping();
    HideEditor();
    ClearSelection();
    ClearRows();
    m_rows = value;
    RebuildRowRecords(value);
    UpdatePageHeight();
    ResizeCellList(m_rows, m_cols);
    InvalidateGrid();
}

void TCustomVorGrid::SetCols(int value)
{
    if (value < 0 || value == m_cols || !CountsFit(m_rows, value))
        return;
    std::lock_guard<QRecursiveMutex> lock(m_cellLock);
    HideEditor();
    ClearSelection();
    ClearColumns();
    m_currentIndex = -1;
    ResetCurrentCell();
    // Set before RecalcPositions, which skips the columns while m_cols is 0, and before the cell
    // list is sized from it.
    m_cols = value;
    AppendDefaultColumns(value);
    RecalcPositions(2, 0);
    UpdatePageWidth();
    ResizeCellList(m_rows, m_cols);
    InvalidateColumnTitleBar();
    InvalidateGrid();
}

// Unlike ChangeRowCount, this leaves the cell list alone and neither clears the selection nor
// repaints; the caller takes care of what it needs of that.
void TCustomVorGrid::InitRows(int value)
{
    if (value < 0 || !CountsFit(value, m_cols))
        return;
    m_rows = value;
    // Bottom edges are computed by the reader once the heights are known.
    m_rowRecords.assign(size_t(value), DefaultRow());
    // A provisional height, because the bottom edges it reads are not computed yet.
    UpdatePageHeight();
}

// Columns are appended without clearing the list, so it has to be empty on entry for its length to
// match m_cols.
void TCustomVorGrid::InitColumns(int value)
{
    if (value < 0 || !CountsFit(m_rows, value))
        return;
    ClearSelection();
    m_currentIndex = -1;
    ResetCurrentCell();
    m_cols = value;
    // Right edges are computed by the reader once the widths are known.
    AppendDefaultColumns(value);
    UpdatePageWidth();
}

// --- format copies

void TCustomVorGrid::CopyCellFormat(TCellInfo *templ, int row, int col, bool alongRows,
                                    std::vector<TCellInfo *> &grownMasters)
{
    // Called for one new cell at a time, along a whole new row or column. Merges of the template
    // are handled in two ways: one that runs along the growing axis is stretched over the new
    // cell, and one that runs across it is repeated as a merge of the new line.
    TCellInfo *cell = EnsureCell(row, col);
    if (!cell)
        return;
    // A merge that covers the template and extends along the growing axis
    // takes in the new cell: it grows by one, once per new row (column).
    const int masterRow = templ->GetMergeMasterRow();
    const int masterCol = templ->GetMergeMasterCol();
    if (masterRow >= 0 && masterCol >= 0) {
        TCellInfo *master = GetCell(masterRow, masterCol);
        if (master && master != cell && !master->GetMergeMark() &&
            (alongRows ? master->GetRows() : master->GetCols()) > 1) {
            // The mark stops the other template cells of the same merge from growing it again. If
            // a master of 2 rows and 3 columns is stretched by a row, its three template cells
            // lead here, but only the first raises Rows from 2 to 3.
            master->SetMergeMark(true);
            // The span is written straight into the style record, because the span setters would
            // widen the range over other merges they touch.
            TCellRec *rec = master->GetStyleRecord();
            if (alongRows)
                rec->Rows += 1;
            else
                rec->Cols += 1;
            // Remembered so that UnmarkGrownMasters can update the covered cells once the whole
            // line is done.
            grownMasters.push_back(master);
        }
    }
    // The style record is written to just below, so the cell must have one by now.
    cell->EnsureCellStyle();
    // The template's span across the growing axis is the new cell's.
    const int span = alongRows ? templ->GetCols() : templ->GetRows();
    // The span is cut at the sheet's edge: a template span of 3 columns placed at column 8 of 10
    // becomes 2.
    TCellRec *rec = cell->GetStyleRecord();
    if (alongRows)
        rec->Cols = qMin(span, m_cols - col);
    else
        rec->Rows = qMin(span, m_rows - row);
    cell->AssignCell(templ);
    // The new cell takes over the look, not the contents, so its text is emptied after the
    // assignment.
    cell->SetText(QString());
    // The new cell is itself the master of a repeated merge and needs its own entry in the merge
    // list and its own covered cells.
    if (cell->GetRows() * cell->GetCols() > 1) {
        AddMergedCell(cell);
        cell->MarkMergedCells();
    }
}

// Has to run after each new line. Clearing the marks lets the next line stretch the same masters
// once more: appending 3 rows under a merge of 2 rows takes it to 3, 4 and then 5. MarkMergedCells
// then covers the cells of the larger span.
void TCustomVorGrid::UnmarkGrownMasters(std::vector<TCellInfo *> &grownMasters)
{
    for (TCellInfo *master : grownMasters) {
        master->SetMergeMark(false);
        master->MarkMergedCells();
    }
    grownMasters.clear();
}

// --- append

void TCustomVorGrid::AppendRows(int count, bool copyFormat)
{
    if (!WindowExists() || count <= 0 || !CountsFit(qint64(m_rows) + count, m_cols))
        return;
    // Comes before m_rows grows, so that the new rows are not numbered as dataset records.
    RenumberDataRows();
    std::lock_guard<QRecursiveMutex> lock(m_cellLock);
    ClearSelection();

    // With no rows there is no template to copy, so copyFormat has no effect and default records
    // are enough.
    if (m_rows == 0) {
        m_rows = count;
        FreeAllCells();
        RebuildRowRecords(count);
        m_cellList.SetCount(m_rows * m_cols);
        UpdatePageHeight();
        InvalidateGrid();
        return;
    }

    const int oldRows = m_rows;
    // New rows come after the existing slots, so no cell changes its index and nothing has to be
    // shifted.
    m_cellList.SetCount((oldRows + count) * m_cols);
    m_rows += count;
    // A copy and not a reference, as push_back below can reallocate the vector.
    const TGridRow templ = m_rowRecords[size_t(oldRows - 1)];
    for (int i = 0; i < count; ++i) {
        TGridRow row = DefaultRow();
        // A last row of height 0 or 1 is no useful pattern; the new rows then get the default
        // height.
        if (templ.Height > 1) {
            row = templ;
            // An appended row shows no dataset record. A RecordNo of 0 also lets DeleteRow remove
            // it again from among the data rows.
            row.RecordNo = row.Kind = row.Level = 0;
        }
        row.BottomEdge = m_rowRecords.back().BottomEdge + row.Height;
        m_rowRecords.push_back(row);
    }
    UpdatePageHeight();

    if (copyFormat) {
        TUpdateGuard unlock(*this, TUpdateGuard::Unlock);
        std::vector<TCellInfo *> grown;
        for (int r = oldRows; r < m_rows; ++r) {
            for (int c = 0; c < m_cols; ++c) {
                if (TCellInfo *templCell = GetCell(oldRows - 1, c))
                    CopyCellFormat(templCell, r, c, true, grown);
            }
            UnmarkGrownMasters(grown);
        }
    }
    InvalidateFromRow(oldRows - 2);
}

void TCustomVorGrid::AppendCols(int count, bool copyFormat)
{
    if (!WindowExists() || count <= 0 || !CountsFit(m_rows, qint64(m_cols) + count))
        return;
    std::lock_guard<QRecursiveMutex> lock(m_cellLock);
    ClearSelection();

    if (m_cols == 0) {
        m_cols = count;
        FreeAllCells();
        m_cellList.SetCount(m_rows * m_cols);
        FreeColumns();
        AppendDefaultColumns(count);
        RecalcPositions(2, 0);
        UpdatePageWidth();
        InvalidateGrid();
        return;
    }

    // The slot positions below are counted in the old row length, so m_cols is raised only after
    // each row has been widened. For 2 rows of 3 columns and one new column, the empty slots go in
    // at 6 and then at 3.
    const int oldCols = m_cols;
    // Each row gains its empty slots at its end, the last row first, so the
    // earlier rows' slots have not moved yet when they are reached.
    for (int r = m_rows - 1; r >= 0; --r)
        m_cellList.InsertNils((r + 1) * oldCols, count);
    m_cols += count;

    int width = m_columnList.Get(oldCols - 1)->GetWidth();
    if (width <= 1)
        width = m_defaultColWidth;
    const double units = PixelsToUnitsX(width);
    for (int i = 0; i < count; ++i) {
        auto *column = new TVorColumn(this);
        column->SetSizes(width, width, units, units, true);
        m_columnList.Add(column);
    }
    // Gives the new columns their indexes and right edges, continuing from the former last column.
    RecalcPositions(2, oldCols);
    UpdatePageWidth();

    if (copyFormat) {
        TUpdateGuard unlock(*this, TUpdateGuard::Unlock);
        std::vector<TCellInfo *> grown;
        // Columns form the outer loop because masters are unmarked per finished column; a merge
        // thus grows by one for each of them.
        for (int c = oldCols; c < m_cols; ++c) {
            for (int r = 0; r < m_rows; ++r) {
                if (TCellInfo *templCell = GetCell(r, oldCols - 1))
                    CopyCellFormat(templCell, r, c, false, grown);
            }
            UnmarkGrownMasters(grown);
        }
    }
    InvalidateFromCol(oldCols - 2);
}

// --- insert

void TCustomVorGrid::InsertRows(int row, int count, bool copyFormat)
{
    if (!WindowExists() || count <= 0 || !CountsFit(qint64(m_rows) + count, m_cols))
        return;
    if (GetGrouped()) {
        GridMessageBox(QString::fromLatin1(CannotInsertRow), QString::fromUtf16(PromptCaption),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (m_dataSeam->HasActiveDataSet()) {
        row = ClampPosition(row, m_rows);
        RenumberDataRows();
    }
    std::lock_guard<QRecursiveMutex> lock(m_cellLock);
    ClearSelection();

    // The lock is already held here and is taken again inside AppendRows, which the recursive
    // mutex permits.
    if (m_rows == 0) {
        AppendRows(count, false);
        return;
    }

    const int oldRows = m_rows;
    HideEditor();
    // CopyCellFormat relies on clear marks: a master still marked would not be stretched.
    ClearMergeMarks();
    // Clamping to the last index means that a position past the end inserts above the last row:
    // with 10 rows, position 10 becomes 9. Adding below the last row is the job of AppendRows.
    row = ClampPosition(row, oldRows);

    // The cells' own row numbers are raised while the old indexes still hold. Inserting 2 rows at
    // row 3 of a 4-column sheet moves the cells from index 12 on, and 8 empty slots then go in at
    // 12.
    for (int i = row * m_cols; i < oldRows * m_cols; ++i) {
        if (TCellInfo *cell = m_cellList.GetItem(i))
            cell->SetRow(cell->GetRow() + count);
    }
    m_cellList.InsertNils(row * m_cols, count * m_cols);
    m_rows += count;

    int height = m_rowRecords[size_t(row > 0 ? row - 1 : 0)].Height;
    if (height <= 1)
        height = m_defaultRowHeight;
    TGridRow fresh = DefaultRow();
    fresh.Height = fresh.StoredHeight = height;
    fresh.PhyHeight = fresh.SavedPhyHeight = PixelsToUnitsY(height);
    // Taken before the records are inserted. If the row above ends at 100 and two rows of height
    // 20 go in, they end at 120 and 140, and each later edge moves by 40.
    const int bottomAbove = row > 0 ? m_rowRecords[size_t(row - 1)].BottomEdge : 0;
    m_rowRecords.insert(m_rowRecords.begin() + row, size_t(count), fresh);
    for (int i = 0; i < count; ++i)
        m_rowRecords[size_t(row + i)].BottomEdge = bottomAbove + height * (i + 1);
    for (size_t r = size_t(row + count); r < m_rowRecords.size(); ++r)
        m_rowRecords[r].BottomEdge += count * height;

    // The current cell moves along with its contents, so the same cell stays current under a new
    // number.
    if (m_currentRow >= row) {
        m_currentRow += count;
        if (m_currentCol >= 0)
            m_currentIndex = CellIndex(m_currentRow, m_currentCol);
    }

    // Done before the formats are copied, since CopyCellFormat reads the merge masters' positions
    // from the template cells.
    RefreshMerges();
    UpdatePageHeight();

    if (copyFormat) {
        TUpdateGuard lower(*this, TUpdateGuard::Lower);
        std::vector<TCellInfo *> grown;
        // The row above is the template; at the top, the row below the new
        // rows (the former first row only when one row is inserted).
        const int templRow = row > 0 ? row - 1 : row + 1;
        for (int r = row; r < row + count; ++r) {
            for (int c = 0; c < m_cols; ++c) {
                if (TCellInfo *templCell = GetCell(templRow, c))
                    CopyCellFormat(templCell, r, c, true, grown);
            }
            UnmarkGrownMasters(grown);
        }
    }
    // The third argument names the change: 1 for inserted rows, 2 for inserted columns, 3 for a
    // deleted row, 4 for a deleted column.
    ShiftFormulaReferences(row, count, 1, false, true);
    InvalidateFromRow(row - 1);
}

void TCustomVorGrid::InsertCols(int col, int count)
{
    if (!WindowExists() || count <= 0 || !CountsFit(m_rows, qint64(m_cols) + count))
        return;
    if (GetGrouped()) {
        GridMessageBox(QString::fromLatin1(CannotInsertCol), QString::fromUtf16(PromptCaption),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    std::lock_guard<QRecursiveMutex> lock(m_cellLock);
    ClearSelection();

    if (m_cols == 0) {
        AppendCols(count, false);
        return;
    }

    // The old row length is needed until all slots are in place; m_cols changes after the second
    // loop.
    const int oldCols = m_cols;
    HideEditor();
    ClearMergeMarks();
    col = ClampPosition(col, oldCols);

    for (int r = 0; r < m_rows; ++r) {
        for (int c = col; c < oldCols; ++c) {
            if (TCellInfo *cell = m_cellList.GetItem(r * oldCols + c))
                cell->SetCol(cell->GetCol() + count);
        }
    }
    // From the last row up, so that r * oldCols + col still points at the right slot in the rows
    // not yet reached.
    for (int r = m_rows - 1; r >= 0; --r)
        m_cellList.InsertNils(r * oldCols + col, count);
    m_cols += count;

    int width = m_columnList.Get(col > 0 ? col - 1 : 0)->GetWidth();
    if (width <= 1)
        width = m_defaultColWidth;
    const double units = PixelsToUnitsX(width);
    for (int i = 0; i < count; ++i) {
        auto *column = new TVorColumn(this);
        column->SetSizes(width, width, units, units, true);
        m_columnList.Insert(col + i, column);
    }
    // Starts at the first new column, so the columns pushed to the right also get new indexes and
    // edges.
    RecalcPositions(2, col);

    if (m_currentCol >= col) {
        m_currentCol += count;
        if (m_currentRow >= 0)
            m_currentIndex = CellIndex(m_currentRow, m_currentCol);
    }

    {
        TUpdateGuard unlock(*this, TUpdateGuard::Unlock);
        RefreshMerges();
        UpdatePageWidth();
    }

    {
        TUpdateGuard lower(*this, TUpdateGuard::Lower);
        std::vector<TCellInfo *> grown;
        const int templCol = col > 0 ? col - 1 : col + 1;
        for (int c = col; c < col + count; ++c) {
            for (int r = 0; r < m_rows; ++r) {
                if (TCellInfo *templCell = GetCell(r, templCol))
                    CopyCellFormat(templCell, r, c, false, grown);
            }
            UnmarkGrownMasters(grown);
        }
    }
    ShiftFormulaReferences(col, count, 2, false, true);
    InvalidateFromCol(col - 1);
}

// --- delete

void TCustomVorGrid::SettleCurrentCellAfterDelete()
{
    // Also covers the case where ShiftCurrentAfterDelete asks for settling although there is no
    // current cell.
    if (m_currentRow < 0 || m_currentCol < 0)
        return;
    m_currentIndex = CellIndex(m_currentRow, m_currentCol);
    if (OnAfterEnterCell)
        OnAfterEnterCell(this, m_currentRow, m_currentCol);
}

void TCustomVorGrid::DeleteRow(int row)
{
    if (!WindowExists())
        return;
    if (GetGrouped()) {
        GridMessageBox(QString::fromLatin1(CannotDeleteRow), QString::fromUtf16(PromptCaption),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    // On a bound sheet the deleted row decides what shrinks. With 10 rows, 2 title rows and 1
    // footer row, rows 0 and 1 lower the title count, row 9 the footer count, and rows 2 to 8 are
    // data rows.
    if (m_dataSeam->HasActiveDataSet() && m_rows > 0) {
        row = ClampPosition(row, m_rows);
        if (row < m_titleRows) {
            --m_titleRows;
        } else if (row >= m_rows - m_footerRows) {
            --m_footerRows;
        } else {
            // A data row that shows a record belongs to the dataset.
            const TGridRow *record = GetRowRecord(row);
            // Before the rows are numbered, a record row cannot be told from an added one, so the
            // deletion is refused then too.
            if (!m_dataRowsNumbered || !record || record->RecordNo > 0)
                return;
        }
    }
    std::lock_guard<QRecursiveMutex> lock(m_cellLock);
    HideEditor();
    ClearSelection();

    if (m_rows <= 1) {
        ClearRows();
        return;
    }

    row = ClampPosition(row, m_rows);
    // Merges touching the row are split while all their cells still exist and can be reached by
    // their old positions.
    SplitMergesAtRows(row, 1);

    const int first = row * m_cols;
    for (int i = first; i < first + m_cols; ++i) {
        delete m_cellList.GetItem(i);
        // The cell objects are freed by hand; emptying the slot keeps the list from holding a
        // dangling pointer until the range is removed.
        m_cellList.Put(i, nullptr);
    }
    m_cellList.DeleteRange(first, m_cols);

    for (int i = first; i < m_cellList.GetCount(); ++i) {
        TCellInfo *cell = m_cellList.GetItem(i);
        if (!cell)
            continue;
        cell->SetRow(cell->GetRow() - 1);
    }
    // Covered cells follow their master's new row (masters moved up with
    // everything below the deleted row).
    for (int i = first; i < m_cellList.GetCount(); ++i) {
        // Needs a pass of its own, after all rows have been renumbered. When row 3 is deleted, a
        // master at row 5 with 2 rows is now at row 4, and its covered cells must name row 4 as
        // well.
        TCellInfo *cell = m_cellList.GetItem(i);
        if (cell && cell->GetRows() * cell->GetCols() > 1 && cell->IsShownCell()) {
            for (int r = 0; r < cell->GetRows(); ++r) {
                for (int c = 0; c < cell->GetCols(); ++c) {
                    TCellInfo *covered = GetCell(cell->GetRow() + r, cell->GetCol() + c);
                    if (covered && covered != cell && covered->HasStyle())
                        covered->GetStyleRecord()->MergeMasterRow = cell->GetRow();
                }
            }
        }
    }

    const int height = m_rowRecords[size_t(row)].Height;
    m_rowRecords.erase(m_rowRecords.begin() + row);
    for (size_t r = size_t(row); r < m_rowRecords.size(); ++r)
        m_rowRecords[r].BottomEdge -= height;
    m_rows -= 1;

    const bool settle = ShiftCurrentAfterDelete(m_currentRow, row, m_rows, m_currentIndex);
    if (m_currentRow >= 0 && m_currentCol >= 0)
        m_currentIndex = CellIndex(m_currentRow, m_currentCol);
    // The event is raised with cells and row records already moved, but before the merges and
    // formula references are brought up to date.
    if (settle)
        SettleCurrentCellAfterDelete();

    RefreshMerges();
    UpdatePageHeight();
    ShiftFormulaReferences(row, 1, 3, false, true);
    InvalidateFromRow(row - 1);
}

bool TCustomVorGrid::ShiftCurrentAfterDelete(int &current, int deleted, int newCount, int &currentIndex)
{
    if (deleted == newCount) { // the last line went
        if (current != deleted)
            return false;
        current = newCount - 1;
        return true;
    }
    if (deleted == 0) {
        if (current <= 0) {
            current = -1;
            currentIndex = -1;
            return false;
        }
        current -= 1;
        return true;
    }
    if (current > deleted)
        current -= 1;
    return true;
}

void TCustomVorGrid::DeleteCol(int col)
{
    if (!WindowExists())
        return;
    if (GetGrouped()) {
        GridMessageBox(QString::fromLatin1(CannotDeleteCol), QString::fromUtf16(PromptCaption),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    std::lock_guard<QRecursiveMutex> lock(m_cellLock);
    HideEditor();
    ClearSelection();

    if (m_cols <= 1) {
        ClearColumns();
        return;
    }

    col = ClampPosition(col, m_cols);
    SplitMergesAtCols(col, 1);

    // Indexes are worked out with the old row length, last row first, so that removals do not
    // disturb the rows still to come. Deleting column 1 of a 2 by 3 sheet removes index 4 and then
    // index 1.
    const int oldCols = m_cols;
    for (int r = m_rows - 1; r >= 0; --r) {
        const int index = r * oldCols + col;
        delete m_cellList.GetItem(index);
        m_cellList.Put(index, nullptr);
        m_cellList.Delete(index);
    }
    m_cols -= 1;

    // From here on the list has the new row length, and the slot at col holds the cell that was to
    // the right of the deleted one.
    for (int r = 0; r < m_rows; ++r) {
        for (int c = col; c < m_cols; ++c) {
            if (TCellInfo *cell = m_cellList.GetItem(r * m_cols + c))
                cell->SetCol(cell->GetCol() - 1);
        }
    }
    // A second pass, as the masters must have their new column before the covered cells copy it.
    // Masters left of col have not moved and need no visit.
    for (int r = 0; r < m_rows; ++r) {
        for (int c = col; c < m_cols; ++c) {
            TCellInfo *cell = m_cellList.GetItem(r * m_cols + c);
            if (!cell || cell->GetRows() * cell->GetCols() <= 1 || !cell->IsShownCell())
                continue;
            for (int i = 0; i < cell->GetRows(); ++i) {
                for (int j = 0; j < cell->GetCols(); ++j) {
                    TCellInfo *covered = GetCell(cell->GetRow() + i, cell->GetCol() + j);
                    if (covered && covered != cell && covered->HasStyle())
                        covered->GetStyleRecord()->MergeMasterCol = cell->GetCol();
                }
            }
        }
    }

    // Read before the column object is deleted, as the edges further right move back by this
    // width.
    const int width = m_columnList.Get(col)->GetWidth();
    delete m_columnList.Get(col);
    m_columnList.Delete(col);
    for (int c = col; c < m_columnList.GetCount(); ++c) {
        TVorColumn *column = m_columnList.Get(c);
        column->SetIndex(c);
        column->SetRightEdge(column->GetRightEdge() - width);
    }

    const bool settle = ShiftCurrentAfterDelete(m_currentCol, col, m_cols, m_currentIndex);
    // Needed even if the current column did not move, because the row length changed: cell (2, 1)
    // has index 11 with 5 columns and 9 with 4.
    if (m_currentRow >= 0 && m_currentCol >= 0)
        m_currentIndex = CellIndex(m_currentRow, m_currentCol);
    if (settle)
        SettleCurrentCellAfterDelete();

    RefreshMerges();
    UpdatePageWidth();
    ShiftFormulaReferences(col, 1, 4, false, true);
    InvalidateFromCol(col - 1);
}
