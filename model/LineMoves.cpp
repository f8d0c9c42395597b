#include "model/SheetModel.h"

#include <algorithm>
#include <vector>

#include "model/CellRefs.h"
#include "platform/Exception.h"
#include "platform/KeptScratch.h"
#include "platform/ParallelFor.h"
#include "platform/Prefetch.h"

// Moving a block of rows or columns to another place of the sheet. Every
// line index goes through one mapping (MovedIndex): the cells, the axis
// lines, the column objects or row records, the sort indicator and the
// references inside formulas all follow it, so a formula keeps naming the
// cells it named before.
//
// Merges are split at the three borders the move cuts through (before the
// block, after it, and where it is put in) before anything moves. Each piece
// then lies wholly inside one stretch of lines that moves as a unit, so no
// moved cell can end up under a merge it did not belong to.

namespace {

// The piece's text with its reference (the text between the blanks around
// it) replaced.
QString ReplaceReference(const QString &piece, const QString &replacement)
{
    qsizetype begin = 0;
    qsizetype end = piece.size();
    while (begin < end && piece.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && piece.at(end - 1).unicode() <= u' ')
        --end;
    return piece.left(begin) + replacement + piece.mid(end);
}

// A piece that names a cell: its 0-based row and column; false for every
// other piece, also for one whose row number does not fit (it stays as
// written).
bool PieceCell(const QList<TFormulaPiece> &pieces, qsizetype index, int &row, int &col)
{
    if (index < 0 || index >= pieces.size())
        return false;
    try {
        if (!FormulaPieceCell(pieces, index, row, col) || row < 1)
            return false;
    } catch (const EConvertError &) {
        return false;
    }
    row -= 1;
    return true;
}

bool IsRangeColon(const QList<TFormulaPiece> &pieces, qsizetype index)
{
    return index >= 0 && index < pieces.size() && pieces[index].Kind == TFormulaPiece::Separator &&
           pieces[index].Text == QLatin1String(":");
}

} // namespace

int TSheetModel::MovedIndex(int from, int count, int to, int index)
{
    AdjustIndexForMove(from, count, to, index);
    return index;
}

void TSheetModel::AdjustIndexForMove(int from, int count, int to, int &index)
{
    const bool inBlock = index >= from && index <= from + count - 1;
    if (to > from) {
        if (inBlock)
            index += to - count - from + 1;
        else if (index >= from + count && index <= to)
            index -= count;
    } else {
        if (inBlock)
            index += to - from;
        else if (index >= to && index <= from - 1)
            index += count;
    }
}

bool TSheetModel::MoveCols(int fromCol, int count, int toCol)
{
    return MoveLines(TAxisKind::Cols, fromCol, count, toCol);
}

bool TSheetModel::MoveRows(int fromRow, int count, int toRow)
{
    return MoveLines(TAxisKind::Rows, fromRow, count, toRow);
}

void TSheetModel::DetachMergeCellsAtCol(int col)
{
    m_merges.SplitAtBoundary(TAxisKind::Cols, col);
}

void TSheetModel::DetachMergeCellsAtRow(int row)
{
    m_merges.SplitAtBoundary(TAxisKind::Rows, row);
}

bool TSheetModel::MoveLines(TAxisKind axis, int from, int count, int to)
{
    if (from == to)
        return true;
    const bool rows = axis == TAxisKind::Rows;
    const int lines = rows ? m_rows : m_cols;
    const qint64 last = qint64(from) + count - 1;
    if (!Alive() || count <= 0 || (to >= from && to <= last) || from < 0 || last >= lines || to < 0 || to >= lines)
        return false;

    TReentryGuard::TScope restructuring(m_cellGuard);
    CloseEditors();
    if (rows && m_dataBinding->HasActiveDataSet() && m_dataBinding->DataSetHoldsRecords()) {
        // The rows keep the records they show; a move that reaches into the
        // title or footer rows ends their special role.
        RenumberDataRows();
        const auto inTitle = [&](int row) { return row < m_titleRows; };
        const auto inFooter = [&](int row) { return row >= m_rows - m_footerRows; };
        if (inTitle(from) || inTitle(to))
            m_titleRows = 0;
        if (inFooter(from) || inFooter(to))
            m_footerRows = 0;
    }
    {
        TUpdateGuard bracket(*this, TUpdateGuard::TMode::End);
        m_merges.ClearMarks();
        // The borders the move cuts through: before and after the block, and
        // the place it goes to (after line `to` forward, before it back).
        m_merges.SplitAtBoundary(axis, from);
        m_merges.SplitAtBoundary(axis, from + count);
        m_merges.SplitAtBoundary(axis, to > from ? to + 1 : to);
        const bool styled = PermuteLines(axis, from, count, to);
        // Only a cell with a style carries borders across the seams, and all
        // the seams lie among the lines that changed places: without styled
        // cells there (nor merges that may mark them) the pass over every
        // line across the axis would change nothing.
        const bool merges = m_merges.Count() > 0;
        m_merges.Refresh();
        if (styled || merges)
            ReapplyMovedBorders(axis, from, count, to);
        if (rows) {
            m_sortIndicatorCol = -1;
        } else if (m_sortIndicatorCol >= 0) {
            m_sortIndicatorCol = MovedIndex(from, count, to, m_sortIndicatorCol);
        }
        RewriteMovedReferences(axis, from, count, to);
        Notify([&](TSheetObserver &o) { o.LinesMoved(axis, from, count, to); });
        UpdatePageExtent();
        InvalidateColumnTitleBar();
    }
    if (!rows && m_designMode && m_dataBinding->HasActiveDataSet())
        m_columnsSetByUser = true;
    if (const TChangeEvent &moved = rows ? m_events.OnRowMoved : m_events.OnColMoved)
        moved(m_sender, from);
    return true;
}

bool TSheetModel::PermuteLines(TAxisKind axis, int from, int count, int to)
{
    bool styled = false;
    const bool rows = axis == TAxisKind::Rows;
    const auto moved = [&](int index) { return MovedIndex(from, count, to, index); };

    // Cells: only the lines from the nearer end of the block or the place it
    // goes to, to the farther one, change places; their cells are taken out
    // line by line (so no cell is ever held twice) and put at their mapped
    // places. Cells on other lines stay untouched.
    const int lineCount = rows ? m_rows : m_cols;
    const int low = qMax(0, qMin(from, to));
    const int high = qMin(lineCount - 1, qMax(from + count - 1, to));
    if (low <= high) {
        const int width = high - low + 1;
        const int across = rows ? m_cols : m_rows;
        // Cell-list index of (line, place) and the cells of one stretch,
        // one across-run per line: a row's columns, a column's rows.
        const auto index = [&](int line, int place) { return rows ? CellIndex(line, place) : CellIndex(place, line); };
        std::vector<std::unique_ptr<TCellInfo>> aside;
        if (rows) {
            // The rows low .. high lie one after another in the list.
            aside.resize(size_t(width) * size_t(across));
            std::unique_ptr<TCellInfo> *run = m_cells.SlotRun(index(low, 0), width * across);
            std::move(run, run + aside.size(), aside.begin());
            for (int k = 0; k < width; ++k) {
                const int line = moved(low + k);
                Q_ASSERT(line >= low && line <= high);
                std::unique_ptr<TCellInfo> *target = m_cells.SlotRun(index(line, 0), across);
                for (int place = 0; place < across; ++place) {
                    std::unique_ptr<TCellInfo> &cell = aside[size_t(k) * size_t(across) + size_t(place)];
                    if (cell) {
                        cell->SetRow(line);
                        styled = styled || cell->HasStyle();
                    }
                    target[place] = std::move(cell);
                }
            }
        } else {
            // Row by row, the columns low .. high of the row.
            aside.resize(size_t(width));
            for (int place = 0; place < across; ++place) {
                std::unique_ptr<TCellInfo> *run = m_cells.SlotRun(index(low, place), width);
                std::move(run, run + width, aside.begin());
                for (int k = 0; k < width; ++k) {
                    const int line = moved(low + k);
                    Q_ASSERT(line >= low && line <= high);
                    if (aside[size_t(k)]) {
                        aside[size_t(k)]->SetCol(line);
                        styled = styled || aside[size_t(k)]->HasStyle();
                    }
                    run[line - low] = std::move(aside[size_t(k)]);
                }
            }
        }
    }

    // The lines with their sizes, and what travels with them.
    TSheetAxis &lineAxis = Axis(axis);
    std::vector<TAxisLine> oldLines;
    oldLines.reserve(size_t(lineAxis.Count()));
    for (int i = 0; i < lineAxis.Count(); ++i)
        oldLines.push_back(lineAxis.Line(i));
    for (int i = 0; i < int(oldLines.size()); ++i)
        lineAxis.RawLine(moved(i)) = oldLines[size_t(i)];
    const int first = qMin(from, to);
    lineAxis.RecalcEdges(first);
    if (rows) {
        std::vector<TRowInfo> infos(m_rowInfo.size());
        for (int i = 0; i < int(m_rowInfo.size()); ++i)
            infos[size_t(moved(i))] = m_rowInfo[size_t(i)];
        m_rowInfo.swap(infos);
    } else {
        std::vector<std::unique_ptr<TVorColumn>> columns(m_columns.size());
        for (int i = 0; i < int(m_columns.size()); ++i)
            columns[size_t(moved(i))] = std::move(m_columns[size_t(i)]);
        m_columns.swap(columns);
        RenumberColumns(first);
    }
    return styled;
}

void TSheetModel::ReapplyMovedBorders(TAxisKind axis, int from, int count, int to)
{
    // The seams the move made: where the displaced lines begin, where the
    // block begins and where the moved stretch ends. Each cell's setters carry
    // its borders to the neighbour across the seam.
    const int low = qMin(from, to);
    const int high = qMax(from + count - 1, to);
    const int blockStart = to > from ? to - count + 1 : to;
    const int blockEnd = to > from ? to : to + count - 1;
    const bool rows = axis == TAxisKind::Rows;
    const int across = rows ? m_cols : m_rows;
    const auto cellAt = [&](int line, int place) { return rows ? GetCell(line, place) : GetCell(place, line); };
    for (int place = 0; place < across; ++place) {
        for (int line : {low, high, blockStart, blockEnd}) {
            if (TCellInfo *cell = cellAt(line, place))
                ReapplyCellBorders(cell);
        }
    }
    for (int line = low; line <= high; ++line) {
        for (int place : {0, across - 1}) {
            if (TCellInfo *cell = cellAt(line, place))
                ReapplyCellBorders(cell);
        }
    }
}

void TSheetModel::ReapplyCellBorders(TCellInfo *cell)
{
    if (!cell || !cell->HasStyle())
        return;
    TUpdateGuard lower(*this, TUpdateGuard::TMode::Lower);
    // A line that is off and a frame that is on are set again; the other
    // states are what a neighbour without borders shows anyway.
    const auto lineAgain = [](bool on, const std::function<void(bool)> &set) {
        if (!on) {
            set(true);
            set(false);
        }
    };
    lineAgain(cell->GetTopLine(), [cell](bool v) { cell->SetTopLine(v); });
    lineAgain(cell->GetLeftLine(), [cell](bool v) { cell->SetLeftLine(v); });
    lineAgain(cell->GetBottomLine(), [cell](bool v) { cell->SetBottomLine(v); });
    lineAgain(cell->GetRightLine(), [cell](bool v) { cell->SetRightLine(v); });
    const auto frameAgain = [](bool on, const std::function<void(bool)> &set) {
        if (on) {
            set(false);
            set(true);
        }
    };
    // A frame is its width, colour and pen style too: the neighbour that
    // takes a frame over draws it the same (and not as a black hairline
    // across a coloured or thick one).
    if (cell->GetTopFrame()) {
        cell->SetTopFrameWidth(cell->GetTopFrameWidth());
        cell->SetTopFrameColor(cell->GetTopFrameColor());
        cell->SetTopFrameStyle(cell->GetTopFrameStyle());
    }
    if (cell->GetLeftFrame()) {
        cell->SetLeftFrameWidth(cell->GetLeftFrameWidth());
        cell->SetLeftFrameColor(cell->GetLeftFrameColor());
        cell->SetLeftFrameStyle(cell->GetLeftFrameStyle());
    }
    if (cell->GetRightFrame()) {
        cell->SetRightFrameWidth(cell->GetRightFrameWidth());
        cell->SetRightFrameColor(cell->GetRightFrameColor());
        cell->SetRightFrameStyle(cell->GetRightFrameStyle());
    }
    if (cell->GetBottomFrame()) {
        cell->SetBottomFrameWidth(cell->GetBottomFrameWidth());
        cell->SetBottomFrameColor(cell->GetBottomFrameColor());
        cell->SetBottomFrameStyle(cell->GetBottomFrameStyle());
    }
    frameAgain(cell->GetTopFrame(), [cell](bool v) { cell->SetTopFrame(v); });
    frameAgain(cell->GetLeftFrame(), [cell](bool v) { cell->SetLeftFrame(v); });
    frameAgain(cell->GetRightFrame(), [cell](bool v) { cell->SetRightFrame(v); });
    frameAgain(cell->GetBottomFrame(), [cell](bool v) { cell->SetBottomFrame(v); });
}

void TSheetModel::RewriteMovedReferences(TAxisKind axis, int from, int count, int to)
{
    const bool rows = axis == TAxisKind::Rows;
    const auto moved = [&](int index) { return MovedIndex(from, count, to, index); };
    // Last entry first, as the recalculation walks the list.
    for (int i = m_formulas.Cells().GetCount() - 1; i >= 0; --i) {
        TCellInfo *cell = m_formulas.Cells().Get(i);
        QString text;
        try {
            if (!cell || cell->GetCellType() == ctRichEdit)
                continue;
            text = cell->GetText();
        } catch (const Exception &) {
            continue; // a text that cannot be read stays as it is
        }
        if (!StartsAsFormula(text))
            continue;
        const QList<TFormulaPiece> pieces = SplitFormulaPieces(text.mid(1));
        QString result = QStringLiteral("=");
        for (qsizetype p = 0; p < pieces.size(); ++p) {
            int row = -1;
            int col = -1;
            if (!PieceCell(pieces, p, row, col)) {
                result += pieces[p].Text;
                continue;
            }
            int &line = rows ? row : col;
            // The other end of a range "X:Y", when this piece is one.
            int otherRow = -1;
            int otherCol = -1;
            const bool secondEnd = IsRangeColon(pieces, p - 1) && PieceCell(pieces, p - 2, otherRow, otherCol);
            const bool firstEnd =
                !secondEnd && IsRangeColon(pieces, p + 1) && PieceCell(pieces, p + 2, otherRow, otherCol);
            const int other = rows ? otherRow : otherCol;
            int target = moved(line);
            if ((firstEnd || secondEnd) && other != line) {
                // A range end follows the move only while the range keeps its
                // extent or still reaches over its other end; otherwise it
                // stays where it was.
                const int p1 = moved(line);
                const int q = moved(other);
                if (line < other)
                    target = (q - p1 == other - line || p1 <= other) ? p1 : line;
                else
                    target = (p1 - q == line - other || p1 >= other) ? p1 : line;
            }
            line = target;
            result += ReplaceReference(pieces[p].Text, CellName(row, col));
        }
        if (result != text)
            cell->SetFormulaTextQuiet(result);
    }
}

// --- rows placed as one permutation

namespace {

// The two tables of one number per row that placing rows needs.
struct TPlaceTables
{
    std::vector<int> Origin;
    std::vector<int> MovedTo;

    std::size_t Capacity() const { return std::max(Origin.capacity(), MovedTo.capacity()); }
    void Clear()
    {
        Origin.clear();
        MovedTo.clear();
    }
};

// The rows of a placement set aside: their cells (owned by their slots all
// along), sizes and records.
struct TPlaceAside
{
    std::vector<TCellInfo *> Cells;
    std::vector<TAxisLine> Lines;
    std::vector<TRowInfo> Infos;

    std::size_t Capacity() const { return Lines.capacity(); } // rows
    // The arrays keep their sizes: they are written over before they are
    // read.
    void Clear() {}
    void Grow(std::size_t rows, int cols)
    {
        if (Lines.size() < rows) {
            Lines.resize(rows);
            Infos.resize(rows);
        }
        if (Cells.size() < rows * std::size_t(cols))
            Cells.resize(rows * std::size_t(cols));
    }
};

// Places a piece of the gather takes at least: below, one thread gathers.
constexpr int GatherPiece = 32 * 1024;

} // namespace

void TSheetModel::PlaceRows(const std::vector<int> &sources, const std::vector<int> &targets)
{
    if (!Alive() || sources.size() != targets.size())
        return;
    // A list that is no permutation of its rows changes nothing: each row
    // once among the targets and once among the sources, and every source a
    // target too (with as many of each, every target is then a source).
    // origin holds, for every place, the row it takes (-1: none); while the
    // lists are checked, a source's own entry carries a mark. Scratch memory
    // stays at one number per row: fresh pages are dear in a big sort.
    constexpr int SourceMark = 0x40000000; // above any row number
    if (m_rows > SourceMark)
        return;
    TKeptScratch<TPlaceTables> tables;
    std::vector<int> &origin = tables->Origin;
    origin.assign(size_t(m_rows), -1);
    bool anyMove = false;
    for (size_t i = 0; i < sources.size(); ++i) {
        const int to = targets[i];
        if (sources[i] < 0 || sources[i] >= m_rows || to < 0 || to >= m_rows || origin[size_t(to)] != -1)
            return;
        origin[size_t(to)] = sources[i];
        anyMove = anyMove || sources[i] != to;
    }
    bool permutation = anyMove;
    for (size_t i = 0; i < sources.size() && permutation; ++i) {
        int &entry = origin[size_t(sources[i])];
        permutation = entry != -1 && !(entry & SourceMark);
        entry |= SourceMark;
    }
    if (!permutation)
        return;
    for (const int from : sources)
        origin[size_t(from)] &= ~SourceMark;

    TReentryGuard::TScope restructuring(m_cellGuard);
    m_merges.ClearMarks();

    // Where each row goes (-1: it stays). Cells are told their new rows
    // first, walking the rows in order: cells lie in memory much as their
    // rows do, so this walk reads memory in order, and the placing below
    // moves pointers, sizes and records alone.
    const int cols = m_cols;
    std::vector<int> &movedTo = tables->MovedTo;
    movedTo.assign(size_t(m_rows), -1);
    int lowest = m_rows;
    int highest = -1;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] == targets[i])
            continue;
        movedTo[size_t(sources[i])] = targets[i];
        lowest = qMin(lowest, sources[i]);
        highest = qMax(highest, sources[i]);
    }
    const int span = highest - lowest + 1;
    std::unique_ptr<TCellInfo> *slots = m_cells.SlotRun(CellIndex(lowest, 0), span * cols);
    const auto rowSlots = [&](int k) { return slots + size_t(k) * size_t(cols); }; // row lowest + k
    std::vector<TCellInfo *> styled; // cells with borders to set again
    constexpr int CellsAhead = 4; // rows
    for (int k = 0; k < span; ++k) {
        const int to = movedTo[size_t(lowest + k)];
        if (k + CellsAhead < span) {
            const std::unique_ptr<TCellInfo> *ahead = rowSlots(k + CellsAhead);
            for (int col = 0; col < cols; ++col)
                PrefetchObject(ahead[col].get());
        }
        if (to < 0)
            continue;
        const std::unique_ptr<TCellInfo> *slot = rowSlots(k);
        for (int col = 0; col < cols; ++col) {
            if (TCellInfo *cell = slot[col].get()) {
                cell->SetRow(to);
                if (cell->HasStyle())
                    styled.push_back(cell);
            }
        }
    }

    // Every place of lowest .. highest takes its row into arrays aside, in
    // place order, and the arrays are copied back. The reads scatter, but
    // none waits for another (as following a cycle would: the next place is
    // known only once the last is read), so many are under way at once; a
    // long run is gathered by the workers, piece by piece, each reading the
    // sheet only and writing its own places of the arrays aside.
    TKeptScratch<TPlaceAside> aside;
    aside->Grow(size_t(span), cols);
    TCellInfo **asideCells = aside->Cells.data();
    TAxisLine *asideLines = aside->Lines.data();
    TRowInfo *asideInfos = aside->Infos.data();
    const TAxisLine *lines = m_rowAxis.LineRun(lowest, span);
    const TRowInfo *infos = m_rowInfo.data() + lowest;
    const int *originAt = origin.data() + lowest;
    const auto sourceOf = [&](int k) { return originAt[k] < 0 ? k : originAt[k] - lowest; };
    const auto gather = [&](int begin, int end) {
        constexpr int Ahead = 32; // places
        for (int k = begin; k < end; ++k) {
            if (k + Ahead < end) {
                const int s = sourceOf(k + Ahead);
                PrefetchObject(rowSlots(s));
                PrefetchObject(lines + s);
                PrefetchObject(infos + s);
            }
            const int s = sourceOf(k);
            const std::unique_ptr<TCellInfo> *source = rowSlots(s);
            TCellInfo **place = asideCells + size_t(k) * size_t(cols);
            for (int col = 0; col < cols; ++col)
                place[col] = source[col].get();
            asideLines[k] = lines[s];
            asideInfos[k] = infos[s];
        }
    };
    const int pieces = span / GatherPiece;
    if (pieces < 2) {
        gather(0, span);
    } else {
        ParallelFor(pieces, [&](int piece) {
            gather(int(qint64(span) * piece / pieces), int(qint64(span) * (piece + 1) / pieces));
        });
    }
    // Each slot takes the cell of its new row. release() deletes nothing, so
    // a cell that its new slot owns before its old slot lets it go is never
    // deleted; nothing in the loop can throw.
    for (size_t i = 0; i < size_t(span) * size_t(cols); ++i) {
        slots[i].release();
        slots[i].reset(asideCells[i]);
    }
    std::copy(asideInfos, asideInfos + span, m_rowInfo.begin() + lowest);
    m_rowAxis.ReplaceLines(lowest, asideLines, span);
    m_merges.Refresh();

    // References to one cell follow it; a range keeps the rows it names.
    for (size_t i = 0; i < sources.size(); ++i)
        movedTo[size_t(sources[i])] = targets[i];
    for (int i = m_formulas.Cells().GetCount() - 1; i >= 0; --i) {
        TCellInfo *cell = m_formulas.Cells().Get(i);
        QString text;
        try {
            if (!cell || cell->GetCellType() == ctRichEdit)
                continue;
            text = cell->GetText();
        } catch (const Exception &) {
            continue;
        }
        if (!StartsAsFormula(text))
            continue;
        const QList<TFormulaPiece> pieces = SplitFormulaPieces(text.mid(1));
        QString result = QStringLiteral("=");
        for (qsizetype p = 0; p < pieces.size(); ++p) {
            int row = -1;
            int col = -1;
            const bool rangeEnd = IsRangeColon(pieces, p - 1) || IsRangeColon(pieces, p + 1);
            if (rangeEnd || !PieceCell(pieces, p, row, col) || row >= m_rows || movedTo[size_t(row)] < 0) {
                result += pieces[p].Text;
                continue;
            }
            result += ReplaceReference(pieces[p].Text, CellName(movedTo[size_t(row)], col));
        }
        if (result != text)
            cell->SetFormulaTextQuiet(result);
    }

    for (TCellInfo *cell : styled)
        ReapplyCellBorders(cell);
}
