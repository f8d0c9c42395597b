/*
 * Keeps a sheet's cells, columns and row records in step with its two axes and tells the observers
 * what changed. Cells sit in one flat list, slot i being row i / m_cols and column i % m_cols; the
 * name, merge and formula lists only point at them, so emptying the sheet clears those lists
 * before the cells. Changes are bracketed by an update count: while it is above 0, damage reports
 * are dropped and formula passes refused. The outermost EndUpdate then recalculates, does the row
 * layout that was put off and repaints everything.
 */
#include "model/SheetModel.h"

#include "model/RichEditPool.h"
#include "platform/picture/ImageList.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"

#include <QSet>

#include <algorithm>
#include <exception>

namespace {

// A static inside the function is built on first use, so it can be set during the start-up of
// another source file. Every sheet shares this one factory.
TCellRichEditFactory &RichEditFactory()
{
    static TCellRichEditFactory factory;
    return factory;
}

// Controls kept for converting cell text; further simultaneous users get a
// temporary control that is freed after use.
constexpr int CellTextRichEditPoolLimit = 3;

// The binding of a sheet that nobody bound: it binds no field.
class TUnboundSheet final : public TGridDataBinding
{
public:
    bool BindsFields() const override { return false; }
};

} // namespace

TSheetModel::TSheetModel()
    : m_cellNames(std::make_unique<TNameList>(100)), m_columnNames(std::make_unique<TNameList>(100)), m_merges(*this),
      m_formulas(*this), m_backGround(std::make_unique<Picture>()),
      m_cellTextRichEditPool(std::make_unique<TRichEditPool>(CellTextRichEditPoolLimit)),
      m_dataBinding(std::make_shared<TUnboundSheet>()), m_dataMutation(std::make_shared<TGridDataMutation>())
{
    // Member initialisers hold every default that needs no computation; what
    // follows builds the 6 x 6 invoice sheet from them.
    m_font.Name = QStringLiteral("Tahoma");
    m_imagesChangeLink = std::make_unique<TChangeLink>();
    m_imagesChangeLink->OnChange = [this](TImageList &sender) { ImageListChange(&sender); };
    m_imagesChangeLink->OnFreed = [this](TImageList &sender) {
        // Only the death of the list in use clears the pointer; any other sender leaves the sheet
        // as it is.
        if (&sender != m_images)
            return;
        m_images = nullptr;
        InvalidateGrid();
    };
    m_rows = 6;
    m_cols = 6;
    RebuildRows(m_rows);
    AppendDefaultColumns(m_cols);
    UpdatePageWidth();
    UpdatePageHeight();
    // The slot count has to equal rows times columns, here 36, or cell indexes stop matching their
    // positions. The cells themselves are made later, by EnsureCell.
    m_cells.SetCount(m_rows * m_cols);
}

TSheetModel::~TSheetModel()
{
    // Cells first: a dying cell takes its name out of CellNames and itself
    // out of the merge and formula lists, which are members and still whole.
    // Then the rich-edit controls, then the columns, which take their names
    // out of ColumnNames. The members go after this body in reverse
    // declaration order, so nothing above outlives what it uses.
    m_destroying = true;
    // m_destroying silences Report but not Notify, so observers still on the list hear
    // CellsCleared from here and must be alive.
    FreeAllCells();
    m_cellTextRichEditPool->Clear();
    FreeColumns();
}

void TSheetModel::AddObserver(TSheetObserver *observer)
{
    m_observers.Add(observer);
}

void TSheetModel::RemoveObserver(TSheetObserver *observer)
{
    m_observers.Remove(observer);
    // A view that stops listening has no editor open here any more.
    SetOpenEditor(observer, -1, -1, TOpenEditorKind::None);
}

void TSheetModel::Notify(const std::function<void(TSheetObserver &)> &call)
{
    m_observers.Notify(call);
}

void TSheetModel::CloseEditors(const TGridRange &cells)
{
    // Only announces the end of the edits; the views do the closing. It has to come before the
    // change itself, as in ClearContent, while the cells being edited still exist.
    Notify([&](TSheetObserver &o) { o.EditsEnding(cells); });
}

void TSheetModel::TakeOffFocusLook()
{
    Notify([](TSheetObserver &o) { o.FocusLookLeaving(); });
}

// --- emptying

void TSheetModel::FreeAllCells()
{
    // Every cell goes, so the lists that point at cells are emptied first and
    // the cells' own removals find nothing to search.
    m_merges.Clear();
    m_formulas.Clear();
    // Names taken out one by one would each re-place the rest of their probe
    // cluster: a sheet of many names would go in quadratic time.
    if (m_cellNames->GetCount() > 0)
        m_cellNames->Clear();
    m_cells.Clear();
    // Sent inside an update bracket too. Any cell pointer a view has kept is dead by now.
    Notify([](TSheetObserver &o) { o.CellsCleared(); });
}

void TSheetModel::FreeColumns()
{
    // Last first, as they were made; each takes its name out of the index.
    while (!m_columns.empty())
        m_columns.pop_back();
    m_colAxis.Clear();
}

void TSheetModel::ClearGrid()
{
    ClearContent(true, true);
}

// The rows keep their count and sizes: a 6 x 6 sheet becomes 6 x 0, which has no slots.
void TSheetModel::ClearColumns()
{
    ClearContent(false, true);
}

void TSheetModel::ClearRows()
{
    ClearContent(true, false);
}

// Every cell goes whichever of rows and columns is emptied.
void TSheetModel::ClearContent(bool clearRows, bool clearCols)
{
    // The scope lasts until the function returns, so the observers called below run inside it as
    // well.
    TReentryGuard::TScope restructuring(m_cellGuard);
    CloseEditors();
    // The counts drop before the cells die, so code that runs meanwhile and checks them finds the
    // sheet already empty. GetRowRecord, for one, then answers a default record without touching
    // m_rowInfo.
    if (clearRows)
        m_rows = 0;
    if (clearCols)
        m_cols = 0;
    FreeAllCells();
    if (clearRows) {
        m_rowAxis.Clear();
        m_rowInfo.clear();
    }
    if (clearCols)
        FreeColumns();
    // The indicator goes even when only the rows are cleared, since the order it showed went with
    // them; -1 means no column has it.
    if (m_sortIndicatorCol != -1) {
        m_sortIndicatorCol = -1;
        InvalidateColumnTitleBar();
    }
    if (clearCols)
        UpdatePageWidth();
    if (clearRows)
        UpdatePageHeight();
    // Announced once both axes and page sizes are final, as a view may read them straight from its
    // handler.
    NotifyLayout(TLayoutChange::Extent);
    InvalidateGrid();
}

// --- cells, columns and rows

TCellInfo *TSheetModel::EnsureCell(int row, int col)
{
    const int index = CellIndex(row, col);
    // Null for a position outside the sheet, so callers either test the result or check the
    // position first, as MergeCells does.
    if (index < 0)
        return nullptr;
    TCellInfo *cell = m_cells.GetItem(index);
    if (!cell) {
        cell = new TCellInfo(this, row, col);
        m_cells.Put(index, std::unique_ptr<TCellInfo>(cell));
        // A position that gains a cell counts as a changed operand, so the formula list hears of
        // it. Returning a cell that was already there reports nothing.
        m_formulas.OperandChanged(row, col);
    }
    return cell;
}

// Empties the slot but keeps it, so the index of every other cell still holds. Pointers to the
// freed cell are dead afterwards, and a position outside the sheet is ignored.
void TSheetModel::FreeCell(int row, int col)
{
    const int index = CellIndex(row, col);
    if (index >= 0)
        m_cells.Put(index, nullptr);
}

// Names are indexed in upper case, so "Total" and "TOTAL" find the same cell. The index stores
// untyped pointers, and the cast holds only while nothing but TCellInfo is put into it.
TCellInfo *TSheetModel::CellByName(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    return static_cast<TCellInfo *>(m_cellNames->Find(name.toUpper()));
}

// Works as CellByName does, but in an index of its own, so a cell and a column may bear the same
// name.
TVorColumn *TSheetModel::ColumnByName(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    return static_cast<TVorColumn *>(m_columnNames->Find(name.toUpper()));
}

// Puts a record together from two stores: sizes and visibility from the row axis, record number
// and grouping data from m_rowInfo. The result is a copy, so changing it does nothing until
// SetRowRecord writes it back.
TGridRow TSheetModel::GetRowRecord(int row) const
{
    TGridRow record;
    if (row < 0 || row >= m_rows)
        return record;
    const TAxisLine &line = m_rowAxis.Line(row);
    const TRowInfo &info = m_rowInfo[size_t(row)];
    record.Height = line.Size;
    record.BottomEdge = m_rowAxis.Edge(row);
    record.StoredHeight = line.StoredSize;
    record.Visible = line.Visible;
    record.PhyHeight = line.Units;
    record.SavedPhyHeight = line.SavedUnits;
    record.RecordNo = info.RecordNo;
    record.Kind = info.Kind;
    record.Level = info.Level;
    record.Expanded = info.Expanded;
    record.GroupEndLevel = info.GroupEndLevel;
    return record;
}

// Writes through RawLine and ignores the record's BottomEdge, so the edges are stale afterwards.
// The caller runs RecalcPositions once after its last record, from the lowest row written, which
// spares a re-sum for each row.
void TSheetModel::SetRowRecord(int row, const TGridRow &record)
{
    if (row < 0 || row >= m_rows)
        return;
    TAxisLine &line = m_rowAxis.RawLine(row);
    line.Size = record.Height;
    line.StoredSize = record.StoredHeight;
    line.Visible = record.Visible;
    line.Units = record.PhyHeight;
    line.SavedUnits = record.SavedPhyHeight;
    m_rowInfo[size_t(row)] =
        TRowInfo{record.RecordNo, record.Kind, record.Level, record.Expanded, record.GroupEndLevel};
}

void TSheetModel::RecalcPositions(TAxisKind axis, int from)
{
    Axis(axis).RecalcEdges(from);
}

void TSheetModel::RecalcPositions()
{
    m_rowAxis.RecalcEdges(0);
    m_colAxis.RecalcEdges(0);
}

TAlignment TSheetModel::DefaultHorAlignment(int /*row*/, int col) const
{
    const TVorColumn *column = GetColumn(col);
    return column ? column->GetHorAlignment() : taLeftJustify;
}

// A field bound to the cell itself is asked for first; the column's field counts only for cells of
// detail data. Without a field the column's own type stands, whatever its checked and unchecked
// values are.
TCellType TSheetModel::DefaultCellType(int row, int col) const
{
    const TVorColumn *column = GetColumn(col);
    if (!column)
        return ctEdit;
    TDataFieldKind kind = m_dataBinding->MasterFieldKind(row, col);
    if (kind == TDataFieldKind::None && m_dataBinding->IsDetailDataCell(row, col))
        kind = m_dataBinding->ColumnFieldKind(col);
    if (kind == TDataFieldKind::None)
        return column->GetCellType();
    // Differing checked and unchecked values win over the field's kind: a date field in a column
    // with the values "1" and "0" becomes a check box, not a date cell.
    if (kind == TDataFieldKind::Boolean || column->GetValueChecked() != column->GetValueUnChecked())
        return ctCheckBox;
    if (kind == TDataFieldKind::DateTime)
        return ctDate;
    return column->GetCellType();
}

// --- update bracket

void TSheetModel::BeginUpdate()
{
    // The focus look is taken off before the sheet changes under it.
    TakeOffFocusLook();
    // Brackets nest, so each call needs an end of its own.
    ++m_updateCount;
}

void TSheetModel::EndUpdate()
{
    // From 2 the count falls to 1 and nothing more happens. From 1 it falls to 0, the formulas are
    // recalculated and then FinishUpdate repaints. The count has to fall first, because
    // RecalcFormulas refuses to run above 0, and the repaint comes last so that it shows the new
    // results.
    if (m_updateCount > 0) {
        UnlockUpdate(); // recalculates when it reaches 0
    } else {
        // Unbalanced: the count stays at 0 and the sheet still repaints.
        m_updateCount = 0;
        RecalcFormulas(false);
    }
    // An inner level closes without any repaint or layout: that waits for the
    // outermost one.
    if (m_updateCount == 0)
        FinishUpdate();
}

// Closes a level as EndUpdate does but runs no formula pass, so formulas keep their present
// results until something else recalculates them.
void TSheetModel::EndUpdateNoRecalc()
{
    if (m_updateCount > 0)
        --m_updateCount;
    if (m_updateCount == 0)
        FinishUpdate();
}

// Recalculates on reaching 0 but neither lays out nor repaints: a row layout put off meanwhile
// stays pending. With the count already at 0 it does nothing, where EndUpdate would still
// recalculate and repaint.
void TSheetModel::UnlockUpdate()
{
    if (m_updateCount <= 0)
        return;
    if (--m_updateCount == 0)
        RecalcFormulas(false);
}

// Catches up on a row layout left pending when the count reached 0 without FinishUpdate, as after
// UnlockUpdate. Inside a bracket it does nothing and the layout stays pending.
void TSheetModel::FlushDeferredLayout()
{
    if (m_updateCount == 0 && m_deferredRowLayout)
        FinishUpdate();
}

void TSheetModel::FinishUpdate()
{
    // The flag falls before the layout runs, so a layout that an observer puts off meanwhile is
    // not wiped out. It does not say which rows changed, hence the start at row 0.
    if (m_deferredRowLayout) {
        m_deferredRowLayout = false;
        LayOutRowsFrom(0);
    }
    NotifyLayout(TLayoutChange::TitleBars);
    InvalidateGrid();
}

// The order matters: edges first, then the page height, and the observers last, when both are up
// to date.
void TSheetModel::LayOutRowsFrom(int row)
{
    m_rowAxis.RecalcEdges(row);
    UpdatePageHeight();
    NotifyLayout(TLayoutChange::Extent);
}

// force overrides the option but not the update count. A forced call inside a bracket is not
// remembered either: the pass at the bracket's end is an unforced one and needs vgoAutoCalFormula.
void TSheetModel::RecalcFormulas(bool force)
{
    if (m_updateCount > 0)
        return;
    if (!force && !HasOption(vgoAutoCalFormula))
        return;
    m_formulas.RunPass();
}

// The two End modes open a full bracket, which also takes off the focus look; Lower and Unlock
// raise the count without telling the views. The number of exceptions in flight is kept so that a
// guard made during unwinding can still end normally: 1 at the start and 1 at the end means that
// nothing new was thrown.
TSheetModel::TUpdateGuard::TUpdateGuard(TSheetModel &sheet, TMode mode)
    : m_sheet(sheet), m_mode(mode), m_uncaught(std::uncaught_exceptions())
{
    if (mode == TMode::End || mode == TMode::EndNoRecalc)
        sheet.BeginUpdate();
    else
        ++sheet.m_updateCount;
}

// Destructors are noexcept by default, and an exception from the recalculation or from an observer
// would then end the program; noexcept(false) lets it reach the caller.
TSheetModel::TUpdateGuard::~TUpdateGuard() noexcept(false)
{
    // While an exception passes, the count only falls back: recalculating or
    // repainting a half-changed sheet could throw a second time.
    if (std::uncaught_exceptions() > m_uncaught) {
        if (m_sheet.m_updateCount > 0)
            --m_sheet.m_updateCount;
        return;
    }
    switch (m_mode) {
    // Lower leaves recalculating and repainting to the code around the guard; MergeCells repaints
    // for itself.
    case TMode::Lower:
        if (m_sheet.m_updateCount > 0)
            --m_sheet.m_updateCount;
        break;
    case TMode::Unlock:
        m_sheet.UnlockUpdate();
        break;
    case TMode::End:
        m_sheet.EndUpdate();
        break;
    case TMode::EndNoRecalc:
        m_sheet.EndUpdateNoRecalc();
        break;
    }
}

// --- damage

void TSheetModel::Report(const TSheetDamage &damage)
{
    // Damage inside a bracket is dropped, not queued, because FinishUpdate repaints the whole
    // sheet. Code that ends its bracket by Lower or Unlock therefore has to report its own damage
    // afterwards.
    if (m_updateCount > 0 || m_destroying)
        return;
    Notify([&](TSheetObserver &o) { o.SheetDamaged(damage); });
}

// Unlike Report, this passes whatever the update count is, so an observer can be called in the
// middle of a bracket.
void TSheetModel::NotifyLayout(TLayoutChange change)
{
    Notify([&](TSheetObserver &o) { o.LayoutChanged(change); });
}

void TSheetModel::InvalidateGrid()
{
    Report(TSheetDamage(TSheetDamage::TKind::Whole));
}

void TSheetModel::InvalidateColumnTitleBar()
{
    // While loading, only this report is held back here; the other kinds of damage depend on the
    // update count alone.
    if (m_loading)
        return;
    Report(TSheetDamage(TSheetDamage::TKind::ColumnTitleBar));
}

void TSheetModel::InvalidateCellSpan(int row, int col)
{
    TSheetDamage damage(TSheetDamage::TKind::Cell);
    damage.Row = row;
    damage.Col = col;
    Report(damage);
}

void TSheetModel::InvalidateRange(const TGridRange &range)
{
    if (range.IsEmpty())
        return;
    TSheetDamage damage(TSheetDamage::TKind::Range);
    damage.Range = range;
    Report(damage);
}

void TSheetModel::InvalidateFromRow(int row)
{
    TSheetDamage damage(TSheetDamage::TKind::RowsFrom);
    // A negative row stands for the top, so -1 repaints the same rows as 0.
    damage.Row = qMax(row, 0);
    Report(damage);
}

void TSheetModel::InvalidateFromCol(int col)
{
    TSheetDamage damage(TSheetDamage::TKind::ColsFrom);
    damage.Col = qMax(col, 0);
    Report(damage);
}

void TSheetModel::InvalidateTableEdge(TCellSide side, const TGridRange &cells)
{
    TSheetDamage damage(TSheetDamage::TKind::TableEdge);
    damage.Side = side;
    damage.Range = cells;
    Report(damage);
}

// --- merging

TGridRange TSheetModel::ExpandRangeByMerges(int row1, int col1, int row2, int col2) const
{
    // The corners may come in any order: (5, 3) and (2, 7) give rows 2 to 5 and columns 3 to 7.
    TGridRange range{qMin(row1, row2), qMin(col1, col2), qMax(row1, row2), qMax(col1, col2)};
    // Whole rows before growing: widening afterwards could cut a merge again.
    if (HasOption(vgoRowSelect)) {
        range.Left = 0;
        range.Right = m_cols - 1;
    }
    return m_merges.Grow(range);
}

// Both bounds are inclusive, so rows 2 to 4 make a span of 3. Reversed corners are refused, not
// swapped as in ExpandRangeByMerges, and so are a single cell and corners outside the sheet. The
// check comes before EnsureCell, which makes the master if the position has no cell yet.
void TSheetModel::MergeCells(int top, int left, int bottom, int right)
{
    if (m_rows == 0 || m_cols == 0 || top > bottom || left > right || IsInvalidCell(top, left) ||
        IsInvalidCell(bottom, right) || (top == bottom && left == right))
        return;
    TCellInfo *master = EnsureCell(top, left);
    {
        // One repaint for the whole merge, below.
        TUpdateGuard lock(*this, TUpdateGuard::TMode::Lower);
        // The span setters widen the range over every merge it touches.
        master->SetRows(bottom - top + 1);
        master->SetCols(right - left + 1);
        // Masters swallowed by the new merge are covered cells now.
        m_merges.DropSwallowed();
    }
    // The guard has gone, so the count is the caller's again: at 0 the merge repaints here, above
    // 0 that is left to the outer bracket.
    if (m_updateCount == 0)
        InvalidateGrid();
}

// --- rich-text controls

void TSheetModel::SetCellRichEditFactory(TCellRichEditFactory factory)
{
    RichEditFactory() = std::move(factory);
}

const TCellRichEditFactory &TSheetModel::CellRichEditFactory()
{
    return RichEditFactory();
}

// Lends fn a control for the length of the call only, so fn must not keep the pointer. The lease
// is declared after the guard and so ends first, also when fn throws, which puts the control's
// return inside the guarded stretch.
void TSheetModel::WithCellTextRichEdit(const std::function<void(ICellRichEdit *)> &fn)
{
    TReentryGuard::TScope converting(m_richEditGuard);
    TRichEditPool::TLease lease = m_cellTextRichEditPool->Acquire(RichEditFactory());
    fn(lease.Control());
}

// --- data binding, messages

void TSheetModel::SetDataBinding(std::shared_ptr<const TGridDataBinding> binding)
{
    // Null brings back the binding without fields, so m_dataBinding is never empty and
    // DefaultCellType can call it untested.
    m_dataBinding = binding ? std::move(binding) : std::make_shared<TUnboundSheet>();
}

void TSheetModel::SetDataMutation(std::shared_ptr<TGridDataMutation> mutation)
{
    m_dataMutation = mutation ? std::move(mutation) : std::make_shared<TGridDataMutation>();
}

void TSheetModel::ClearDataSeams()
{
    SetDataBinding(nullptr);
    SetDataMutation(nullptr);
}

// Only records the state: no row is changed, laid out or repainted.
void TSheetModel::SetStoredGrouped(bool grouped, int firstRow, int lastRow)
{
    m_isGrouped = grouped;
    m_groupFirstRow = firstRow;
    m_groupLastRow = lastRow;
}

int TSheetModel::GridMessageBox(const QString &text, const QString &caption, int flags)
{
    // An assigned handler answers in place of the platform's prompt, and its result goes back to
    // the caller unchanged.
    if (m_messageHandler)
        return m_messageHandler(text, caption, flags);
    return CurrentPrompts().MessageBox(nullptr, text, caption, flags);
}

// --- consistency

QStringList TSheetModel::CheckConsistency() const
{
    // Each broken rule adds a line of text and the checks go on, so one call lists them all; an
    // empty list means that none was found. Nothing in the sheet is changed.
    QStringList errors;
    auto fail = [&](const QString &text) { errors.append(text); };

    // Multiplied in 64 bits, as 100000 rows by 50000 columns would overflow an int.
    if (qint64(m_cells.GetCount()) != qint64(m_rows) * m_cols)
        fail(QStringLiteral("cell list has %1 slots for %2 x %3").arg(m_cells.GetCount()).arg(m_rows).arg(m_cols));
    if (m_rowAxis.Count() != m_rows || int(m_rowInfo.size()) != m_rows)
        fail(QStringLiteral("%1 row lines and %2 row records for %3 rows")
                 .arg(m_rowAxis.Count())
                 .arg(m_rowInfo.size())
                 .arg(m_rows));
    if (int(m_columns.size()) != m_cols || m_colAxis.Count() != m_cols)
        fail(QStringLiteral("%1 column objects and %2 column lines for %3 columns")
                 .arg(m_columns.size())
                 .arg(m_colAxis.Count())
                 .arg(m_cols));

    for (const TSheetAxis *axis : {&m_rowAxis, &m_colAxis}) {
        int edge = 0;
        for (int i = 0; i < axis->Count(); ++i) {
            edge += axis->Size(i);
            if (axis->Edge(i) != edge)
                fail(QStringLiteral("%1 %2 ends at %3, expected %4")
                         .arg(axis == &m_rowAxis ? QStringLiteral("row") : QStringLiteral("column"))
                         .arg(i)
                         .arg(axis->Edge(i))
                         .arg(edge));
        }
    }
    for (int c = 0; c < int(m_columns.size()); ++c) {
        if (m_columns[size_t(c)]->GetIndex() != c)
            fail(QStringLiteral("column %1 has index %2").arg(c).arg(m_columns[size_t(c)]->GetIndex()));
    }

    QSet<const TCellInfo *> cells;
    int named = 0;
    for (int i = 0; i < m_cells.GetCount(); ++i) {
        const TCellInfo *cell = m_cells.GetItem(i);
        if (!cell)
            continue;
        cells.insert(cell);
        // With 6 columns, slot 14 must hold the cell of row 2, column 2. The test for m_cols
        // avoids a division by zero when slots are left over in a sheet without columns.
        if (m_cols > 0 && (cell->GetRow() != i / m_cols || cell->GetCol() != i % m_cols))
            fail(QStringLiteral("slot %1 holds cell (%2, %3)").arg(i).arg(cell->GetRow()).arg(cell->GetCol()));
        if (cell->GetSheet() != this)
            fail(QStringLiteral("slot %1 holds a cell of another sheet").arg(i));
        if (!cell->GetName().isEmpty()) {
            ++named;
            // Also shows up two cells with the same name, since the key can lead to only one of
            // them.
            if (m_cellNames->Find(cell->GetName().toUpper()) != cell)
                fail(QStringLiteral("name %1 does not lead to its cell").arg(cell->GetName()));
        }
    }
    if (m_cellNames->GetCount() != named)
        fail(QStringLiteral("name index holds %1 names for %2 named cells").arg(m_cellNames->GetCount()).arg(named));
    // The opposite direction, from index to cells. The pointer is first looked up in the set and
    // followed only when found there, so a stale entry is reported without touching freed memory.
    m_cellNames->ForEach([&](const QString &key, void *value) {
        const auto *cell = static_cast<const TCellInfo *>(value);
        if (!cells.contains(cell))
            fail(QStringLiteral("name %1 points at no cell of the sheet").arg(key));
        else if (cell->GetName().toUpper() != key)
            fail(QStringLiteral("name %1 points at a cell named %2").arg(key, cell->GetName()));
    });

    int namedColumns = 0;
    for (const std::unique_ptr<TVorColumn> &column : m_columns) {
        if (column->GetName().isEmpty())
            continue;
        ++namedColumns;
        if (m_columnNames->Find(column->GetName().toUpper()) != column.get())
            fail(QStringLiteral("column name %1 does not lead to its column").arg(column->GetName()));
    }
    // No walk through the index is needed here: when each named column is found under its own key
    // and the totals agree, no key is left over.
    if (m_columnNames->GetCount() != namedColumns)
        fail(QStringLiteral("column name index holds %1 names for %2 named columns")
                 .arg(m_columnNames->GetCount())
                 .arg(namedColumns));

    const TTypedObjList<TCellInfo> &formulas = m_formulas.Cells();
    // Again the membership test comes first, so that an entry for a cell that is gone is never
    // dereferenced.
    for (int i = 0; i < formulas.GetCount(); ++i) {
        if (!cells.contains(formulas.Get(i)))
            fail(QStringLiteral("formula list entry %1 is no cell of the sheet").arg(i));
        else if (!formulas.Get(i)->IsInFormulaList())
            fail(QStringLiteral("formula list entry %1 is not marked as listed").arg(i));
    }
    for (int i = 0; i < m_merges.Count(); ++i) {
        const TCellInfo *master = m_merges.Master(i);
        if (!cells.contains(master)) {
            fail(QStringLiteral("merge list entry %1 is no cell of the sheet").arg(i));
            // The span of an unknown master cannot be read, so its other checks are skipped.
            continue;
        }
        // Compares with the earlier entries only, so each repeat is reported at the later one.
        for (int j = 0; j < i; ++j) {
            if (m_merges.Master(j) == master)
                fail(QStringLiteral("merge list holds (%1, %2) twice").arg(master->GetRow()).arg(master->GetCol()));
        }
        for (int r = 0; r < master->GetRows(); ++r) {
            for (int c = 0; c < master->GetCols(); ++c) {
                if (r == 0 && c == 0)
                    continue;
                // Each position under a merge needs a cell object of its own that is not shown and
                // names this master: a merge of 2 rows by 3 columns has 5 of them.
                const TCellInfo *covered = GetCell(master->GetRow() + r, master->GetCol() + c);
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
    return errors;
}
