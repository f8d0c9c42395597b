#include "model/SheetModel.h"

#include "model/LineRuns.h"
#include "platform/Prompts.h"
#include "platform/WorkProgress.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

// Row and column counts, and the operations that add, insert and delete rows
// and columns while keeping the cell list (index Row x Cols + Col), the axes,
// the row records and the column objects in step. Rows and columns are lines
// along an axis and share one body per operation; what differs between them
// is said where it differs. Positions outside the sheet are clamped, counts
// that are not positive or would exceed the size limits are ignored.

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

// The getters and setters of one side of a cell: the line, frame, frame
// width, colour and pen style it holds.
struct TCellSideAccess
{
    bool (TCellInfo::*GetLine)() const;
    bool (TCellInfo::*GetFrame)() const;
    int (TCellInfo::*GetWidth)() const;
    TColor (TCellInfo::*GetColor)() const;
    TPenStyle (TCellInfo::*GetStyle)() const;
    void (TCellInfo::*SetLine)(bool);
    void (TCellInfo::*SetFrame)(bool);
    void (TCellInfo::*SetWidth)(int);
    void (TCellInfo::*SetColor)(TColor);
    void (TCellInfo::*SetStyle)(TPenStyle);
};

// The accessors of side S, with the getter of its line as stored.
#define VOR_SIDE_ACCESS(S, GetLine)                                                                                    \
    TCellSideAccess                                                                                                    \
    {                                                                                                                  \
        &TCellInfo::GetLine, &TCellInfo::Get##S##Frame, &TCellInfo::Get##S##FrameWidth,                                \
            &TCellInfo::Get##S##FrameColor, &TCellInfo::Get##S##FrameStyle, &TCellInfo::Set##S##Line,                  \
            &TCellInfo::Set##S##Frame, &TCellInfo::Set##S##FrameWidth, &TCellInfo::Set##S##FrameColor,                 \
            &TCellInfo::Set##S##FrameStyle                                                                             \
    }

const TCellSideAccess &SideAccess(TCellSide side)
{
    // In the order of TCellSide; the top and bottom lines as stored,
    // whatever a grouping shows.
    static const TCellSideAccess sides[] = {VOR_SIDE_ACCESS(Left, GetLeftLine), VOR_SIDE_ACCESS(Top, GetTopLineRaw),
                                            VOR_SIDE_ACCESS(Right, GetRightLine),
                                            VOR_SIDE_ACCESS(Bottom, GetBottomLineRaw)};
    return sides[int(side)];
}

#undef VOR_SIDE_ACCESS

// One side of a cell as it holds it, set again through the edge setters,
// which carry it to the neighbour sharing it.
struct TCellSideValues
{
    const TCellSideAccess &Access;
    bool Line;
    bool Frame;
    int Width;
    TColor Color;
    TPenStyle Style;

    TCellSideValues(const TCellInfo &cell, TCellSide side)
        : Access(SideAccess(side)), Line((cell.*Access.GetLine)()), Frame((cell.*Access.GetFrame)()),
          Width((cell.*Access.GetWidth)()), Color((cell.*Access.GetColor)()), Style((cell.*Access.GetStyle)())
    {
    }
    void Restore(TCellInfo &cell) const
    {
        (cell.*Access.SetLine)(Line);
        (cell.*Access.SetWidth)(Width);
        (cell.*Access.SetColor)(Color);
        (cell.*Access.SetStyle)(Style);
        (cell.*Access.SetFrame)(Frame);
    }
};

// What a copy of the cell's look takes from it: its style, font, pick list,
// picture or rich text (the text itself is never copied into new lines).
bool HoldsLook(const TCellInfo &cell)
{
    return cell.HasStyle() || cell.HasFont() || cell.HasItems() || cell.HasGraphic() || cell.HasRichText();
}

// A position (row, col) given as a line along the axis and a place on it.
struct TLinePos
{
    TAxisKind Axis;
    int Row(int line, int place) const { return Axis == TAxisKind::Rows ? line : place; }
    int Col(int line, int place) const { return Axis == TAxisKind::Rows ? place : line; }
};
} // namespace

// --- helpers

bool TSheetModel::CountsFit(qint64 rows, qint64 cols)
{
    return rows >= 0 && cols >= 0 && rows <= MaxRows && cols <= MaxCols && rows * cols <= MaxCells;
}

TAxisLine TSheetModel::DefaultRowLine() const
{
    TAxisLine line;
    line.Size = line.StoredSize = m_defaultRowHeight;
    line.Units = line.SavedUnits = PixelsToUnitsY(m_defaultRowHeight);
    line.Visible = true;
    return line;
}

TAxisLine TSheetModel::DefaultColLine(int pixels) const
{
    TAxisLine line;
    line.Size = line.StoredSize = pixels;
    line.Units = line.SavedUnits = PixelsToUnitsX(pixels);
    line.Visible = true;
    return line;
}

void TSheetModel::RebuildRows(int count)
{
    m_rowAxis.Assign(count, DefaultRowLine());
    ReserveLinesWithRoom(m_rowInfo, size_t(count));
    m_rowInfo.assign(size_t(count), TRowInfo());
}

void TSheetModel::AppendDefaultColumns(int count)
{
    const int first = int(m_columns.size());
    m_colAxis.Insert(first, count, DefaultColLine(m_defaultColWidth));
    for (int i = 0; i < count; ++i)
        m_columns.push_back(std::make_unique<TVorColumn>(this, first + i));
}

void TSheetModel::RenumberColumns(int from)
{
    for (int c = qMax(0, from); c < int(m_columns.size()); ++c)
        m_columns[size_t(c)]->SetIndex(c);
}

void TSheetModel::RenumberDataRows()
{
    if (!m_dataBinding->HasActiveDataSet() || m_dataRowsNumbered)
        return;
    for (int row = m_titleRows; row <= m_rows - m_footerRows - 1; ++row) {
        if (TRowInfo *info = GetRowInfo(row))
            info->RecordNo = row - m_titleRows + 1;
    }
    m_dataRowsNumbered = true;
}

void TSheetModel::ResizeCellList(int rows, int cols)
{
    FreeAllCells();
    m_cells.SetCount(rows * cols);
}

void TSheetModel::ShiftCells(TAxisKind axis, int at, int shift, int newRows, int newCols, TWorkProgress::TWork *work)
{
    const auto stepped = [work](qint64 positions) {
        if (work)
            work->Step(positions);
    };
    const int oldCols = m_cols;
    if (axis == TAxisKind::Rows && shift >= 0 && at >= m_rows && newCols == oldCols) {
        // Rows added after the last one: every cell keeps its place.
        m_cells.SetCount(int(qint64(newRows) * newCols));
        return;
    }
    std::vector<std::unique_ptr<TCellInfo>> removed;
    if (axis == TAxisKind::Rows && newCols == oldCols) {
        // Whole rows go or come: the slots behind them move along in place
        // (no second array of a slot per position), and only the cells
        // behind are told their new rows.
        const int from = int(qint64(at) * oldCols);
        if (shift < 0)
            m_cells.RemoveRun(from, int(qint64(-shift) * oldCols), removed);
        else
            m_cells.InsertRun(from, int(qint64(shift) * oldCols), stepped);
        const int moved = m_cells.GetCount();
        const int firstMoved = shift < 0 ? from : from + int(qint64(shift) * oldCols);
        for (int i = firstMoved; i < moved; ++i) {
            if (TCellInfo *cell = m_cells.GetItem(i))
                cell->SetRow(i / oldCols);
            if ((i - firstMoved + 1) % TCellList::SlotsPerRun == 0)
                stepped(TCellList::SlotsPerRun);
        }
        stepped((moved - firstMoved) % TCellList::SlotsPerRun);
    } else {
        ShiftCellsAside(axis, at, shift, newRows, newCols, removed, work);
    }
    // The removed cells go once the list holds the new layout: their
    // destructors take them out of the name, merge and formula lists.
    while (!removed.empty())
        removed.pop_back();
}

// Builds the new layout aside, a slot per position, and swaps it in.
void TSheetModel::ShiftCellsAside(TAxisKind axis, int at, int shift, int newRows, int newCols,
                                  std::vector<std::unique_ptr<TCellInfo>> &removed, TWorkProgress::TWork *work)
{
    const int oldCols = m_cols;
    // The room is taken at once and filled as the cells come, in the order
    // of their new places (the order of the old ones): what a sheet of many
    // lines spends on making its slots is spread over the steps, and the
    // empty slots after the last cell are never stored.
    std::vector<std::unique_ptr<TCellInfo>> slots;
    slots.reserve(size_t(qint64(newRows) * newCols));
    // The new place of the old slot i (of the first line after the gone
    // ones for a slot of a line that goes).
    const auto placeOf = [&](int i, int &row, int &col) {
        row = i / oldCols;
        col = i % oldCols;
        int &line = axis == TAxisKind::Rows ? row : col;
        if (line >= at)
            line = shift < 0 && line < at - shift ? at : line + shift;
        return size_t(qint64(row) * newCols + col);
    };
    int row = 0;
    int col = 0;
    for (int i = 0; i < m_cells.GetCount(); ++i) {
        if (work && i > 0 && i % TCellList::SlotsPerRun == 0) {
            // The slots up to here are made now: a long stretch without
            // cells would be made in one piece when the next cell comes.
            slots.resize(std::max(slots.size(), placeOf(i, row, col)));
            work->Step(TCellList::SlotsPerRun);
        }
        std::unique_ptr<TCellInfo> cell = m_cells.Take(i);
        if (!cell)
            continue;
        const int line = axis == TAxisKind::Rows ? i / oldCols : i % oldCols;
        if (shift < 0 && line >= at && line < at - shift) {
            removed.push_back(std::move(cell));
            continue;
        }
        const size_t place = placeOf(i, row, col);
        // Cells before the change keep their row and column (and are not
        // touched, on a sheet of many cells).
        if (line >= at) {
            cell->SetRow(row);
            cell->SetCol(col);
        }
        if (slots.size() <= place)
            slots.resize(place + 1);
        slots[place] = std::move(cell);
    }
    if (work)
        work->Step(m_cells.GetCount() % TCellList::SlotsPerRun);
    m_cells.SwapSlots(slots);
    m_cells.SetCount(int(qint64(newRows) * newCols));
}

void TSheetModel::RepointCoveredCells(TAxisKind axis, int from)
{
    // Covered cells follow their master's new place (masters moved with
    // everything behind the deleted line). Along the rows the masters to
    // look at all lie from the row on.
    const int count = m_cells.GetCount();
    const int start = axis == TAxisKind::Rows ? int(qMin(qint64(qMax(from, 0)) * m_cols, qint64(count))) : 0;
    for (int i = start; i < count; ++i) {
        TCellInfo *cell = m_cells.GetItem(i);
        if (!cell || cell->GetRows() * cell->GetCols() <= 1 || !cell->IsShownCell())
            continue;
        if ((axis == TAxisKind::Rows ? cell->GetRow() : cell->GetCol()) < from)
            continue;
        for (int r = 0; r < cell->GetRows(); ++r) {
            for (int c = 0; c < cell->GetCols(); ++c) {
                TCellInfo *covered = GetCell(cell->GetRow() + r, cell->GetCol() + c);
                if (!covered || covered == cell || !covered->HasStyle())
                    continue;
                if (axis == TAxisKind::Rows)
                    covered->GetStyleRecord()->MergeMasterRow = cell->GetRow();
                else
                    covered->GetStyleRecord()->MergeMasterCol = cell->GetCol();
            }
        }
    }
}

void TSheetModel::CopyLineFormats(TAxisKind axis, int templLine, int first, int count, TWorkProgress::TWork *within)
{
    const bool alongRows = axis == TAxisKind::Rows;
    const TLinePos pos{axis};
    const int places = alongRows ? m_cols : m_rows;
    // The merges grown in the present line (each grows once a line), and
    // every merge grown, whose covered cells are marked once the lines are
    // made: marking a span after each line would go over it once a line, and
    // lines inserted under a merge would cost the square of their count.
    std::vector<TCellInfo *> grownInLine;
    std::unordered_set<TCellInfo *> grownMasters;
    // A step a cell, counted once a line or, along a long line (a column of
    // a tall sheet), every so many cells, each counted once it is whole.
    constexpr int PlacesPerStep = 4096;
    std::optional<TWorkProgress::TWork> own;
    TWorkProgress::TWork &work = within ? *within : own.emplace(qint64(count) * places);
    for (int line = first; line < first + count; ++line) {
        // Only a line next to the template's shares a side with it: the
        // side that faces the new line.
        const bool besideTemplate = qAbs(line - templLine) == 1;
        const TCellSide sharedSide = alongRows ? (line > templLine ? TCellSide::Bottom : TCellSide::Top)
                                               : (line > templLine ? TCellSide::Right : TCellSide::Left);
        int stepped = 0;
        for (int place = 0; place < places; ++place) {
            if (place - stepped == PlacesPerStep) {
                work.Step(PlacesPerStep);
                stepped = place;
            }
            TCellInfo *templ = GetCell(pos.Row(templLine, place), pos.Col(templLine, place));
            // A template that holds no look of its own (its text is not
            // copied) leaves the new position as it is, without a cell: a
            // copy would read its column's defaults all the same, and a
            // hundred thousand new lines would cost a cell object each.
            if (!templ || !HoldsLook(*templ))
                continue;
            const int row = pos.Row(line, place);
            const int col = pos.Col(line, place);
            TCellInfo *cell = EnsureCell(row, col);
            if (!cell)
                continue;
            // A merge that covers the template and extends along the growing
            // axis takes in the new cell: it grows by one, once per new line.
            TCellInfo *master = GetCell(templ->GetMergeMasterRow(), templ->GetMergeMasterCol());
            if (master && master != cell && !master->GetMergeMark() &&
                (alongRows ? master->GetRows() : master->GetCols()) > 1) {
                master->SetMergeMark(true);
                TCellRec *rec = master->GetStyleRecord();
                if (alongRows)
                    rec->Rows += 1;
                else
                    rec->Cols += 1;
                grownInLine.push_back(master);
            }
            if (templ->HasStyle()) {
                // The template's span across the growing axis is the new
                // cell's (a template without a style spans one cell).
                cell->EnsureCellStyle();
                TCellRec *rec = cell->GetStyleRecord();
                if (alongRows)
                    rec->Cols = qMin(templ->GetCols(), m_cols - col);
                else
                    rec->Rows = qMin(templ->GetRows(), m_rows - row);
            }
            // The copy writes the new cell's sides through the edge setters,
            // and with the side it shares with the template it overwrites the
            // template's own: the template sets that side again, which carries
            // it over to the new cell. The template's other sides are no
            // business of the copy (setting them again would give its
            // neighbours styles of their own), and lines further on share no
            // side with it.
            const bool restoreTemplate = besideTemplate && templ->HasStyle();
            const TCellSideValues templSide(*templ, sharedSide);
            cell->AssignCell(templ);
            cell->SetText(QString());
            if (cell->GetRows() * cell->GetCols() > 1) {
                m_merges.Add(cell);
                cell->MarkMergedCells();
            }
            if (restoreTemplate)
                templSide.Restore(*templ);
        }
        for (TCellInfo *master : grownInLine) {
            master->SetMergeMark(false);
            grownMasters.insert(master);
        }
        grownInLine.clear();
        work.Step(places - stepped);
    }
    for (TCellInfo *master : grownMasters)
        master->MarkMergedCells();
}

void TSheetModel::CopyLineFormatsInBulk(TAxisKind axis, int templLine, int first, int count, TUpdateGuard::TMode mode,
                                        TWorkProgress::TWork *within)
{
    const auto copy = [&] {
        TUpdateGuard lock(*this, mode);
        // Every new line takes the template's cells through the same
        // rich-text conversions: the first line's answers serve the rest.
        TRichTextMemo::TScope sameConversions(m_richTextMemo);
        CopyLineFormats(axis, templLine, first, count, within);
    };
    if (m_bulkChange)
        m_bulkChange(copy);
    else
        copy();
}

void TSheetModel::ReapplyLineBorders(TAxisKind axis, int line)
{
    const bool rows = axis == TAxisKind::Rows;
    if (line < 0 || line >= (rows ? m_rows : m_cols))
        return;
    const TLinePos pos{axis};
    const int places = rows ? m_cols : m_rows;
    for (int place = 0; place < places; ++place)
        ReapplyCellBorders(GetCell(pos.Row(line, place), pos.Col(line, place)));
}

// --- whole-axis rebuilds

bool TSheetModel::SetRows(int value)
{
    if (value < 0 || m_dataBinding->DataSetHoldsRecords())
        return false;
    return ChangeRowCount(value);
}

bool TSheetModel::ChangeRowCount(int value)
{
    if (value == m_rows)
        return true;
    if (value < 0 || !CountsFit(value, m_cols))
        return false;
    TReentryGuard::TScope restructuring(m_cellGuard);
    m_dataRowsNumbered = false;
    m_dataMutation->ClearGrouping();
    CloseEditors();
    ClearRows();
    m_rows = value;
    RebuildRows(value);
    UpdatePageHeight();
    ResizeCellList(m_rows, m_cols);
    NotifyLayout(TLayoutChange::Extent);
    InvalidateGrid();
    return true;
}

bool TSheetModel::SetCols(int value)
{
    if (value == m_cols)
        return true;
    if (value < 0 || !CountsFit(m_rows, value))
        return false;
    TReentryGuard::TScope restructuring(m_cellGuard);
    CloseEditors();
    ClearColumns();
    m_cols = value;
    AppendDefaultColumns(value);
    UpdatePageWidth();
    ResizeCellList(m_rows, m_cols);
    NotifyLayout(TLayoutChange::Extent);
    InvalidateColumnTitleBar();
    InvalidateGrid();
    return true;
}

bool TSheetModel::InitRows(int value)
{
    if (value < 0 || !CountsFit(value, m_cols))
        return false;
    m_rows = value;
    RebuildRows(value);
    UpdatePageHeight();
    return true;
}

bool TSheetModel::InitColumns(int value)
{
    if (value < 0 || !CountsFit(m_rows, value))
        return false;
    // The reader has cleared the sheet: the columns start afresh.
    Q_ASSERT(m_columns.empty());
    m_cols = value;
    AppendDefaultColumns(value);
    UpdatePageWidth();
    return true;
}

// --- append

void TSheetModel::AppendRows(int count, bool copyFormat)
{
    if (!Alive() || count <= 0 || !CountsFit(qint64(m_rows) + count, m_cols))
        return;
    RenumberDataRows();
    AppendLines(TAxisKind::Rows, count, copyFormat);
}

void TSheetModel::AppendCols(int count, bool copyFormat)
{
    if (!Alive() || count <= 0 || !CountsFit(m_rows, qint64(m_cols) + count))
        return;
    AppendLines(TAxisKind::Cols, count, copyFormat);
}

void TSheetModel::AppendLines(TAxisKind axis, int count, bool copyFormat)
{
    const bool rows = axis == TAxisKind::Rows;
    TReentryGuard::TScope restructuring(m_cellGuard);
    const int oldCount = rows ? m_rows : m_cols;

    if (oldCount == 0) {
        FreeAllCells();
        if (rows) {
            m_rows = count;
            RebuildRows(count);
        } else {
            m_cols = count;
            FreeColumns();
            AppendDefaultColumns(count);
        }
        m_cells.SetCount(m_rows * m_cols);
        UpdatePageExtent();
        Notify([&](TSheetObserver &o) { o.LinesInserted(axis, 0, count); });
        InvalidateGrid();
        return;
    }

    const int newRows = rows ? m_rows + count : m_rows;
    const int newCols = rows ? m_cols : m_cols + count;
    ShiftCells(axis, oldCount, 0, newRows, newCols);
    if (rows) {
        // A new row takes the last row's record, unless that row is (almost)
        // collapsed; a new column the last column's width.
        TAxisLine line = m_rowAxis.Line(oldCount - 1);
        TRowInfo info = m_rowInfo.back();
        if (line.Size <= 1) {
            line = DefaultRowLine();
            info = TRowInfo();
        }
        info.RecordNo = info.Kind = info.Level = 0;
        m_rowAxis.Insert(oldCount, count, line);
        m_rowInfo.insert(m_rowInfo.end(), size_t(count), info);
        m_rows = newRows;
    } else {
        int width = m_colAxis.Size(oldCount - 1);
        if (width <= 1)
            width = m_defaultColWidth;
        m_colAxis.Insert(oldCount, count, DefaultColLine(width));
        for (int i = 0; i < count; ++i)
            m_columns.push_back(std::make_unique<TVorColumn>(this, oldCount + i));
        m_cols = newCols;
    }
    UpdatePageExtent();
    Notify([&](TSheetObserver &o) { o.LinesInserted(axis, oldCount, count); });

    if (copyFormat) {
        CopyLineFormatsInBulk(axis, oldCount - 1, oldCount, count, TUpdateGuard::TMode::Unlock);
    } else {
        // The new lines have no cells: the last old line's cells carry the
        // edge they share with them (a line switched off, a frame) over.
        ReapplyLineBorders(axis, oldCount - 1);
    }
    if (rows)
        InvalidateFromRow(oldCount - 2);
    else
        InvalidateFromCol(oldCount - 2);
}

// --- insert

void TSheetModel::InsertRows(int row, int count, bool copyFormat)
{
    if (!Alive() || count <= 0 || !CountsFit(qint64(m_rows) + count, m_cols))
        return;
    if (GetGrouped()) {
        GridMessageBox(QString::fromLatin1(CannotInsertRow), QString::fromUtf16(PromptCaption),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (m_dataBinding->HasActiveDataSet()) {
        row = ClampPosition(row, m_rows);
        RenumberDataRows();
    }
    InsertLines(TAxisKind::Rows, row, count, copyFormat);
}

void TSheetModel::InsertCols(int col, int count)
{
    if (!Alive() || count <= 0 || !CountsFit(m_rows, qint64(m_cols) + count))
        return;
    if (GetGrouped()) {
        GridMessageBox(QString::fromLatin1(CannotInsertCol), QString::fromUtf16(PromptCaption),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    InsertLines(TAxisKind::Cols, col, count, true);
}

void TSheetModel::InsertLines(TAxisKind axis, int at, int count, bool copyFormat)
{
    const bool rows = axis == TAxisKind::Rows;
    TReentryGuard::TScope restructuring(m_cellGuard);
    const int oldCount = rows ? m_rows : m_cols;
    if (oldCount == 0) {
        AppendLines(axis, count, false);
        return;
    }

    CloseEditors();
    m_merges.ClearMarks();
    at = ClampPosition(at, oldCount);

    // A step a cell position: each new one as its slot is made, each one
    // behind the new lines as its slot moves and as its cell learns its
    // place; the same for the row sizes and the row records (made, moved,
    // filled); each new one again as it is copied. New columns: a step a
    // cell position as the cells move aside.
    const int places = rows ? m_cols : m_rows;
    const qint64 behind = qint64(oldCount - at) * places;
    const qint64 made = qint64(count) * places;
    TWorkProgress::TWork work(rows ? 4 * behind + 5 * made + (copyFormat ? made : 0)
                                   : qint64(m_rows) * m_cols + (copyFormat ? made : 0));
    const auto linesStep = [&work, places](qint64 lines) { work.Step(lines * places); };
    // The size of the line before the new ones (the first line's when they
    // come at the top), the default when that one is collapsed.
    TSheetAxis &lines = Axis(axis);
    int size = lines.Size(at > 0 ? at - 1 : 0);
    if (size <= 1)
        size = rows ? m_defaultRowHeight : m_defaultColWidth;
    {
        // The sheet is not drawn while its lines move, between the runs that
        // let the windows answer: it shows its last image meanwhile.
        TUpdateGuard moving(*this, TUpdateGuard::TMode::Lower);
        ShiftCells(axis, at, count, rows ? m_rows + count : m_rows, rows ? m_cols : m_cols + count, &work);
        if (rows) {
            TAxisLine line = DefaultRowLine();
            line.Size = line.StoredSize = size;
            line.Units = line.SavedUnits = PixelsToUnitsY(size);
            lines.Insert(at, count, line, linesStep);
            OpenPlacesInRuns(m_rowInfo, size_t(at), size_t(count), TSheetAxis::LinesPerRun, linesStep);
            FillInRuns(m_rowInfo, size_t(at), size_t(count), TRowInfo(), TSheetAxis::LinesPerRun, linesStep);
            m_rows += count;
        } else {
            lines.Insert(at, count, DefaultColLine(size));
            for (int i = 0; i < count; ++i)
                m_columns.insert(m_columns.begin() + at + i, std::make_unique<TVorColumn>(this, at + i));
            RenumberColumns(at + count);
            m_cols += count;
        }
    }
    Notify([&](TSheetObserver &o) { o.LinesInserted(axis, at, count); });

    m_merges.Refresh();
    UpdatePageExtent();
    if (copyFormat) {
        // The line before is the template; at the top, the line after the new
        // lines' first one (the former first line only when one line is
        // inserted).
        CopyLineFormatsInBulk(axis, at > 0 ? at - 1 : at + 1, at, count, TUpdateGuard::TMode::Lower, &work);
    } else {
        // The lines on either side of the new ones carry the edges they
        // shared with each other over to the new lines next to them.
        ReapplyLineBorders(axis, at - 1);
        ReapplyLineBorders(axis, at + count);
    }
    m_formulas.ShiftReferences(rows ? TReferenceShift::RowsInserted : TReferenceShift::ColsInserted, at, count, false,
                               true);
    if (rows)
        InvalidateFromRow(at - 1);
    else
        InvalidateFromCol(at - 1);
}

// --- delete

void TSheetModel::DeleteRow(int row)
{
    if (!Alive())
        return;
    if (GetGrouped()) {
        GridMessageBox(QString::fromLatin1(CannotDeleteRow), QString::fromUtf16(PromptCaption),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (m_dataBinding->HasActiveDataSet() && m_rows > 0) {
        row = ClampPosition(row, m_rows);
        if (row < m_titleRows) {
            --m_titleRows;
        } else if (row >= m_rows - m_footerRows) {
            --m_footerRows;
        } else {
            // A data row that shows a record belongs to the dataset.
            const TRowInfo *info = GetRowInfo(row);
            if (!m_dataRowsNumbered || !info || info->RecordNo > 0)
                return;
        }
    }
    DeleteLines(TAxisKind::Rows, row, 1);
}

void TSheetModel::DeleteRows(int row, int count)
{
    if (!Alive() || count <= 0 || row < 0 || qint64(row) + count > m_rows)
        return;
    // A grouped sheet refuses once.
    if (count == 1 || GetGrouped()) {
        DeleteRow(row);
        return;
    }
    // What a bound sheet lets go and every row of the sheet going are
    // decided row by row.
    if (count >= m_rows || m_dataBinding->HasActiveDataSet()) {
        for (int r = row + count - 1; r >= row; --r)
            DeleteRow(r);
        return;
    }
    DeleteLines(TAxisKind::Rows, row, count);
}

void TSheetModel::DeleteCol(int col)
{
    if (!Alive())
        return;
    if (GetGrouped()) {
        GridMessageBox(QString::fromLatin1(CannotDeleteCol), QString::fromUtf16(PromptCaption),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    DeleteLines(TAxisKind::Cols, col, 1);
}

void TSheetModel::DeleteLines(TAxisKind axis, int index, int count)
{
    const bool rows = axis == TAxisKind::Rows;
    TReentryGuard::TScope restructuring(m_cellGuard);
    CloseEditors();
    const int oldCount = rows ? m_rows : m_cols;
    if (oldCount <= 1) {
        if (rows)
            ClearRows();
        else
            ClearColumns();
        return;
    }

    index = ClampPosition(index, oldCount);
    count = qBound(1, count, oldCount - index);
    m_merges.SplitAt(axis, index, count);
    {
        // As for an insert: a step a cell position gone over, the sheet not
        // drawn while its cells move.
        TWorkProgress::TWork work(qint64(m_rows) * m_cols);
        TUpdateGuard moving(*this, TUpdateGuard::TMode::Lower);
        ShiftCells(axis, index, -count, rows ? m_rows - count : m_rows, rows ? m_cols : m_cols - count, &work);
        if (rows) {
            m_rows -= count;
            m_rowAxis.Remove(index, count);
            m_rowInfo.erase(m_rowInfo.begin() + index, m_rowInfo.begin() + index + count);
        } else {
            m_cols -= count;
            m_colAxis.Remove(index, count);
            m_columns.erase(m_columns.begin() + index, m_columns.begin() + index + count);
            RenumberColumns(index);
        }
    }
    RepointCoveredCells(axis, index);
    Notify([&](TSheetObserver &o) { o.LinesRemoved(axis, index, count); });

    m_merges.Refresh();
    UpdatePageExtent();
    m_formulas.ShiftReferences(rows ? TReferenceShift::RowsDeleted : TReferenceShift::ColsDeleted, index, count,
                               false, true);
    if (rows)
        InvalidateFromRow(index - 1);
    else
        InvalidateFromCol(index - 1);
}
