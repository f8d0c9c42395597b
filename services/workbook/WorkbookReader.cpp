/*
 * Holds a parsed spreadsheet workbook and answers questions about its sheets and cells, for
 * ".xlsx" packages and legacy ".xls" files alike. Opening a file fills the data the whole book
 * shares, and a worksheet's object is made when it is first asked for. Cells and rows are appended
 * in file order and then sorted by the Finish steps, which must come before any lookup because
 * cells and rows are found by binary search. The used range is computed from the finished cells,
 * merges and comments. Worksheets and ranges only refer to the workbook's data, so the workbook
 * must outlive them. Positions are 0-based in the stored data and 1-based in the worksheet's
 * methods.
 */
#include "services/workbook/WorkbookReader.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <queue>

#include "platform/Exception.h"
#include "platform/text/NumberText.h"
#include "services/workbook/ExcelConstants.h"
#include "services/workbook/WorkbookReader_p.h"

// --- styles

namespace {

// The style lookups return references, so what they fall back on must live as long as the program.
// These constants stand in whenever a file names a style record it does not have.
const TReadXf DefaultXf;
const TReadFont DefaultFont{QStringLiteral("Calibri"), 11, clBlack, false, false, false, xl::UnderlineStyleNone};
const TReadFill DefaultFill;
const TReadBorders DefaultBorders;

} // namespace

const TReadXf &TReadStyles::Xf(quint32 index) const
{
    // An index past the table gives the default record, so a cell with a bad style index is read
    // as an unstyled one.
    return index < Xfs.size() ? Xfs[index] : DefaultXf;
}

const TReadFont &TReadStyles::Font(int index) const
{
    // The sign is tested before the cast: a negative index turned into size_t would become a huge
    // number.
    return index >= 0 && size_t(index) < Fonts.size() ? Fonts[size_t(index)] : DefaultFont;
}

const TReadFill &TReadStyles::Fill(int index) const
{
    return index >= 0 && size_t(index) < Fills.size() ? Fills[size_t(index)] : DefaultFill;
}

const TReadBorders &TReadStyles::BordersOf(int index) const
{
    return index >= 0 && size_t(index) < Borders.size() ? Borders[size_t(index)] : DefaultBorders;
}

QString TReadStyles::FormatCode(int numFmtId) const
{
    // A code the workbook defines itself wins over the built-in one of the same number.
    const auto code = NumFmtCodes.constFind(numFmtId);
    return code != NumFmtCodes.constEnd() ? *code : BuiltinNumberFormat(numFmtId);
}

// Compares the style records by their indexes and not by what they hold: a cell that names font 3
// differs from style 0 with font 0, even if both fonts have the same content. ComputeUsedRange
// relies on this to decide whether a blank cell counts.
bool TReadStyles::HasOwnLook(quint32 xf) const
{
    if (xf == 0)
        return false;
    const TReadXf &own = Xf(xf);
    const TReadXf &plain = Xf(0);
    return own.Fill != plain.Fill || own.Border != plain.Border || own.Font != plain.Font ||
           own.HAlign != plain.HAlign || own.VAlign != plain.VAlign || own.Wrap != plain.Wrap ||
           own.NumFmt != plain.NumFmt || own.Shrink != plain.Shrink;
}

// Parses each format code once and keeps the result by its number, since many cells share few
// formats. The reference points into m_formats, so use it at once, as Text does. The method is
// const but fills the cache, so two threads must not call it together.
const TNumberFormat &TReadStyles::Format(int numFmtId) const
{
    auto found = m_formats.constFind(numFmtId);
    if (found != m_formats.constEnd())
        return *found;
    return *m_formats.insert(numFmtId, TNumberFormat(FormatCode(numFmtId)));
}

// --- sheets

namespace {

quint64 KeyOf(const TReadCell &cell)
{
    return CellKey(cell.Row, cell.Col);
}

// Sorts by key, keeping of each key the entry read last.
template <typename T, typename Key>
void SortKeepingLast(std::vector<T> &items, Key key)
{
    // The sort must be stable: entries with equal keys stay in the order they were read, so the
    // last of a run is the one read last. Keys 5, 3, 5 become 3, 5, 5, and the loop below keeps 3
    // and the second 5.
    std::stable_sort(items.begin(), items.end(), [&](const T &a, const T &b) { return key(a) < key(b); });
    size_t out = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i + 1 < items.size() && key(items[i + 1]) == key(items[i]))
            continue;
        // out never runs ahead of i, so the entries can be moved down in place.
        items[out++] = items[i];
    }
    items.resize(out);
}

} // namespace

// Appends a cell, or replaces the previous one when both have the same position. A position
// repeated later on is only marked as out of order here and settled by FinishCells. False means
// that the limit is reached and the cell was not taken.
bool TReadSheetData::AddCell(const TReadCell &cell)
{
    const quint64 key = KeyOf(cell);
    if (!Cells.empty()) {
        const quint64 lastKey = KeyOf(Cells.back());
        if (key == lastKey) {
            Cells.back() = cell;
            return true;
        }
        // One step backwards is enough to need sorting, and the flag stays false until FinishCells
        // has run.
        m_cellsSorted = m_cellsSorted && key > lastKey;
    }
    // Sorted cells hold no duplicates, so sorting again would free nothing and the limit is final.
    // Otherwise the sort must free more than a quarter of the room, or else input that keeps
    // repeating positions could force a full sort after every few cells.
    if (qint64(Cells.size()) >= TReadWorkbook::MaxCells) {
        // Positions read twice take room until the cells are sorted; what
        // sorting frees must be worth it.
        if (m_cellsSorted)
            return false;
        FinishCells();
        if (qint64(Cells.size()) >= TReadWorkbook::MaxCells / 4 * 3)
            return false;
        // Starts over, since Cells.back() is now the cell with the highest key and the new cell
        // must be compared with that one. The call goes no deeper, as there is room now.
        return AddCell(cell);
    }
    Cells.push_back(cell);
    return true;
}

// Puts the cells in order of row and column with one entry for each position, as Find and
// PositionsIn need them. Cells that arrived in order cost nothing here.
void TReadSheetData::FinishCells()
{
    if (!m_cellsSorted)
        SortKeepingLast(Cells, KeyOf);
    m_cellsSorted = true;
}

bool TReadSheetData::AddRow(const TReadRowInfo &row)
{
    // Only a repeat of the row just before is replaced at once; other repeats wait for FinishRows.
    if (!RowInfo.empty() && RowInfo.back().Row == row.Row) {
        RowInfo.back() = row;
        return true;
    }
    if (qint64(RowInfo.size()) >= TReadWorkbook::MaxCells)
        return false;
    RowInfo.push_back(row);
    return true;
}

void TReadSheetData::FinishRows()
{
    const auto rowOf = [](const TReadRowInfo &info) { return info.Row; };
    // Looking at neighbours finds every repeated row only because the rows are known to be sorted
    // by then. Rows already in strict order are left alone.
    if (!std::is_sorted(RowInfo.begin(), RowInfo.end(),
                        [](const TReadRowInfo &a, const TReadRowInfo &b) { return a.Row < b.Row; }) ||
        std::adjacent_find(RowInfo.begin(), RowInfo.end(), [](const TReadRowInfo &a, const TReadRowInfo &b) {
            return a.Row == b.Row;
        }) != RowInfo.end())
        SortKeepingLast(RowInfo, rowOf);
}

// Turns the column records into one pixel width for each column: -1 where no record gives a width,
// 0 for a hidden column. Min and Max index the arrays directly and must lie within 0 .. 16383;
// digitWidth is a divisor and must be positive.
void TReadSheetData::FinishColumns(int digitWidth)
{
    ColumnPixels.clear();
    if (Columns.empty())
        return;
    // A later record for a column wins, as in the file's own order: the
    // records are taken from the last, each filling the columns no later
    // one filled (next: the first column at or after an index not filled
    // yet, its chains shortened as they are walked).
    ColumnPixels.assign(16384, -1);
    // One entry more than there are columns: index 16384 is never filled, so each chain ends there
    // at the latest and the walk past the last column stops.
    std::vector<int> next(16385);
    for (int i = 0; i <= 16384; ++i)
        next[size_t(i)] = i;
    const auto unfilled = [&](int i) {
        while (next[size_t(i)] != i) {
            // Each step makes an entry skip one link, so later walks over the same filled columns
            // are short.
            next[size_t(i)] = next[size_t(next[size_t(i)])];
            i = next[size_t(i)];
        }
        return i;
    };
    // Example: a record for columns 0 to 5 is followed by one that hides 2 and 3. The later one is
    // taken first and fills 2 and 3; the earlier one then fills 0 and 1, jumps from 2 to 4, and
    // fills 4 and 5.
    for (auto it = Columns.rbegin(); it != Columns.rend(); ++it) {
        const TReadColumns &c = *it;
        if (!c.Hidden && c.Width < 0)
            continue; // a record without a width leaves the column as it was
        // The width is in characters and digitWidth in pixels for one digit. With width 10 and
        // digitWidth 7, floor(128 / 7) is 18, (2560 + 18) / 256 is about 10.07, and times 7 this
        // gives 70.49, so 70 pixels.
        const float pixels =
            c.Hidden ? 0.0f
                     : float(std::floor(((256.0 * c.Width + std::floor(128.0 / digitWidth)) / 256.0) * digitWidth));
        for (int col = unfilled(c.Min); col <= c.Max; col = unfilled(col)) {
            ColumnPixels[size_t(col)] = pixels;
            next[size_t(col)] = col + 1;
        }
    }
}

const TReadCell *TReadSheetData::Find(int row, int col) const
{
    // Checked before the key is made: a negative number would wrap in the cast, and a column too
    // large for its 16 bits would run into the row's part of the key.
    if (row < 0 || col < 0 || row >= 1048576 || col >= 16384)
        return nullptr;
    const quint64 key = CellKey(quint32(row), quint32(col));
    // Needs the order that FinishCells makes. The pointer leads into Cells and is good only while
    // that vector is not changed.
    const auto found = std::lower_bound(Cells.begin(), Cells.end(), key,
                                        [](const TReadCell &cell, quint64 k) { return KeyOf(cell) < k; });
    return found != Cells.end() && KeyOf(*found) == key ? &*found : nullptr;
}

// --- merges

bool TReadMergeIndex::Build(std::vector<TReadMerge> candidates)
{
    // Sweeping down the rows: the merges kept so far that hold the row a
    // merge starts at share no column, so the one that could meet it is
    // the last that starts at or before its last column.
    std::vector<qint32> order(candidates.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qint32(i);
    // Stable, so that of two overlapping merges starting at the same row the one listed first is
    // kept.
    std::stable_sort(order.begin(), order.end(),
                     [&](qint32 a, qint32 b) { return candidates[size_t(a)].Row1 < candidates[size_t(b)].Row1; });
    std::map<int, qint32> active; // first column -> merge holding the row
    std::priority_queue<std::pair<int, int>, std::vector<std::pair<int, int>>, std::greater<>> ends; // last row, first column
    std::vector<bool> kept(candidates.size(), false);
    bool leftOut = false;
    for (const qint32 index : order) {
        const TReadMerge &m = candidates[size_t(index)];
        // Merges that ended above this row can no longer meet anything. They must leave the map
        // first, or a merge below them in the same columns would be refused.
        while (!ends.empty() && ends.top().first < m.Row1) {
            active.erase(ends.top().second);
            ends.pop();
        }
        auto it = active.upper_bound(m.Col2);
        // Example: a kept merge over columns 2 to 4 is still active and the new one covers 4 to 6.
        // The last active merge that starts at or before column 6 is the kept one, and it ends at
        // 4, which is not left of 4, so the new one is left out. A merge left out never enters the
        // map and so blocks no other.
        if (it != active.begin() && candidates[size_t(std::prev(it)->second)].Col2 >= m.Col1) {
            leftOut = true;
            continue;
        }
        active.emplace(m.Col1, index);
        ends.emplace(m.Row2, m.Col1);
        kept[size_t(index)] = true;
    }
    // The kept merges stay in the order of the candidates, not in that of the sweep.
    m_merges.clear();
    for (size_t i = 0; i < candidates.size(); ++i)
        if (kept[i])
            m_merges.push_back(candidates[i]);

    m_nodes.clear();
    m_byColumn.clear();
    std::vector<qint32> all(m_merges.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = qint32(i);
    m_root = BuildNode(all);
    return !leftOut;
}

// Builds a tree over the rows and returns the node's index, -1 for no merges. A node holds the
// merges that cover its middle row; those wholly above or below go to its two children. The list
// passed in is emptied on the way, so that the lists of the outer calls do not pile up during the
// recursion.
qint32 TReadMergeIndex::BuildNode(std::vector<qint32> &merges)
{
    if (merges.empty())
        return -1;
    // The middle row: the median of the merges' first and last rows, so
    // that either side keeps at most half of them.
    std::vector<int> rows;
    rows.reserve(2 * merges.size());
    for (const qint32 i : merges) {
        rows.push_back(m_merges[size_t(i)].Row1);
        rows.push_back(m_merges[size_t(i)].Row2);
    }
    const auto median = rows.begin() + std::ptrdiff_t(rows.size() / 2);
    std::nth_element(rows.begin(), median, rows.end());
    // Merges over rows 0-1, 3-4 and 8-9 give the rows 0, 1, 3, 4, 8, 9 and the middle 4: the
    // second stays here, the first goes before and the third after. The middle is always a first
    // or last row of some merge, so at least one stays and the recursion ends.
    const int middle = *median;

    std::vector<qint32> before, here, after;
    for (const qint32 i : merges) {
        const TReadMerge &m = m_merges[size_t(i)];
        if (m.Row2 < middle)
            before.push_back(i);
        else if (m.Row1 > middle)
            after.push_back(i);
        else
            here.push_back(i);
    }
    merges.clear();
    merges.shrink_to_fit();
    // These merges all hold the middle row and do not overlap, so they share no column. Sorted by
    // first column they can be searched by halving.
    std::sort(here.begin(), here.end(),
              [&](qint32 a, qint32 b) { return m_merges[size_t(a)].Col1 < m_merges[size_t(b)].Col1; });
    const qint32 node = qint32(m_nodes.size());
    // The start in m_byColumn must be taken before this node's merges are appended to it.
    m_nodes.push_back(TNode{middle, -1, -1, quint32(m_byColumn.size()), quint32(here.size())});
    m_byColumn.insert(m_byColumn.end(), here.begin(), here.end());
    // The child's index goes through a local and the node is looked up again afterwards, because
    // the recursion adds to m_nodes and may move its elements.
    const qint32 first = BuildNode(before);
    m_nodes[size_t(node)].Before = first;
    const qint32 second = BuildNode(after);
    m_nodes[size_t(node)].After = second;
    return node;
}

// Walks down one path of the tree. At each node a single merge can hold the column: the last one
// that starts at or before it. A row above the middle cannot be in a merge that starts below the
// middle, so the other child is never needed.
const TReadMerge *TReadMergeIndex::Find(int row, int col) const
{
    for (qint32 n = m_root; n >= 0;) {
        const TNode &node = m_nodes[size_t(n)];
        const auto begin = m_byColumn.begin() + std::ptrdiff_t(node.First);
        const auto end = begin + std::ptrdiff_t(node.Count);
        const auto it = std::upper_bound(begin, end, col,
                                         [&](int c, qint32 i) { return c < m_merges[size_t(i)].Col1; });
        if (it != begin) {
            const TReadMerge &m = m_merges[size_t(*std::prev(it))];
            if (col <= m.Col2 && row >= m.Row1 && row <= m.Row2)
                return &m;
        }
        // Every merge that holds the middle row is stored at its own node, so the children have
        // nothing to add.
        if (row == node.Middle)
            return nullptr;
        n = row < node.Middle ? node.Before : node.After;
    }
    return nullptr;
}

// Finds the smallest rectangle around everything the sheet holds. It must run after the cells,
// merges and comments are complete, as later additions do not widen it.
void TReadSheetData::ComputeUsedRange(const TReadStyles &styles)
{
    int firstRow = INT_MAX, firstCol = INT_MAX, lastRow = -1, lastCol = -1;
    auto take = [&](int row1, int col1, int row2, int col2) {
        firstRow = std::min(firstRow, row1);
        firstCol = std::min(firstCol, col1);
        lastRow = std::max(lastRow, row2);
        lastCol = std::max(lastCol, col2);
    };
    for (const TReadCell &cell : Cells) {
        // A cell counts when it holds something (or held a formula or a
        // value that the damage took) or looks different from a cell that
        // was never touched.
        if (cell.Kind != TReadKind::Blank || cell.Formula >= 0 || cell.FormulaLost || cell.ValueLost ||
            styles.HasOwnLook(cell.Xf))
            take(int(cell.Row), int(cell.Col), int(cell.Row), int(cell.Col));
    }
    // Merges the program did not keep are the sheet's all the same.
    const std::vector<TReadMerge> &leftOut = MergesLeftOut;
    for (const std::vector<TReadMerge> *merges : {&Merges.Merges(), &leftOut})
        for (const TReadMerge &m : *merges)
            take(m.Row1, m.Col1, m.Row2, m.Col2);
    // The keys carry the row above the low 16 bits and the column in them. Comments are taken on
    // their own because they may lie where there is no cell.
    for (auto it = Comments.constBegin(); it != Comments.constEnd(); ++it)
        take(int(it.key() >> 16), int(it.key() & 0xFFFF), int(it.key() >> 16), int(it.key() & 0xFFFF));
    for (const quint64 key : LostComments)
        take(int(key >> 16), int(key & 0xFFFF), int(key >> 16), int(key & 0xFFFF));
    // An empty sheet gets last indexes of -1, which the UsedRange methods report as one row and
    // one column starting at 1.
    if (lastRow < 0) {
        FirstRow = FirstCol = 0;
        LastRow = LastCol = -1;
        return;
    }
    FirstRow = firstRow;
    FirstCol = firstCol;
    LastRow = lastRow;
    LastCol = lastCol;
}

TReadWorksheet::TReadWorksheet(const TReadBookData &book, std::unique_ptr<TReadSheetData> data)
    : m_book(book), m_data(std::move(data))
{
}

TReadWorksheet::~TReadWorksheet() = default;

QString TReadWorksheet::Name() const
{
    return m_data->Name;
}

int TReadWorksheet::UsedRangeRow() const
{
    return m_data->FirstRow + 1;
}

int TReadWorksheet::UsedRangeColumn() const
{
    return m_data->FirstCol + 1;
}

int TReadWorksheet::UsedRangeRows() const
{
    return m_data->LastRow < 0 ? 1 : m_data->LastRow - m_data->FirstRow + 1;
}

int TReadWorksheet::UsedRangeColumns() const
{
    return m_data->LastCol < 0 ? 1 : m_data->LastCol - m_data->FirstCol + 1;
}

double TReadWorksheet::ColumnWidth(int col) const
{
    const int index = col - 1;
    double pixels = m_data->DefaultColumnPixels;
    // A width of 0 is a hidden column and must be kept; only -1 falls back to the default. A
    // column of 70 pixels gives 52.5 points.
    if (index >= 0 && size_t(index) < m_data->ColumnPixels.size() && m_data->ColumnPixels[size_t(index)] >= 0)
        pixels = m_data->ColumnPixels[size_t(index)];
    // Points, at 96 pixels to 72 points as the format counts them.
    return pixels * 72.0 / 96.0;
}

double TReadWorksheet::RowHeight(int row) const
{
    const std::vector<TReadRowInfo> &rows = m_data->RowInfo;
    const quint32 index = quint32(row - 1);
    const auto found = std::lower_bound(rows.begin(), rows.end(), index,
                                        [](const TReadRowInfo &info, quint32 r) { return info.Row < r; });
    // Row 0 wraps to a huge index in the cast above, hence the test for row < 1. Only a row
    // without a record of its own follows RowsHiddenByDefault: a record that is not hidden shows
    // its row, with the default height if it gives none.
    if (row < 1 || found == rows.end() || found->Row != index)
        return m_data->RowsHiddenByDefault ? 0 : m_data->DefaultRowHeight;
    if (found->Hidden)
        return 0;
    return found->Height >= 0 ? found->Height : m_data->DefaultRowHeight;
}

TReadRange TReadWorksheet::Cells(int row, int col) const
{
    // A position without a stored cell still gives a usable range: its cell pointer is null, and
    // it answers with empty values and the look of style 0.
    return TReadRange(*this, row - 1, col - 1, m_data->Find(row - 1, col - 1));
}

qsizetype TReadWorksheet::CellCount() const
{
    return qsizetype(m_data->Cells.size());
}

// Lists, by row and then column and without repeats, the positions in the range that hold a cell,
// a merge or a comment, lost comments included. Takes and returns 1-based positions.
std::vector<TReadWorksheet::TPosition> TReadWorksheet::PositionsIn(int row1, int col1, int row2, int col2) const
{
    // 0-based inside.
    --row1, --col1, --row2, --col2;
    std::vector<quint64> keys;
    const auto inside = [&](int row, int col) { return row >= row1 && row <= row2 && col >= col1 && col <= col2; };
    for (const TReadCell &cell : m_data->Cells)
        if (inside(int(cell.Row), int(cell.Col)))
            keys.push_back(CellKey(cell.Row, cell.Col));
    // The cells are kept by row, then column: what follows them is merged in.
    const size_t sortedUpTo = keys.size();
    for (const TReadMerge &m : m_data->Merges.Merges()) {
        // A merge that begins outside the range is listed at its first cell inside it: one over
        // rows 1 to 4, read from row 3 on, appears at row 3.
        const int row = std::max(m.Row1, row1), col = std::max(m.Col1, col1);
        if (row <= std::min(m.Row2, row2) && col <= std::min(m.Col2, col2))
            keys.push_back(CellKey(quint32(row), quint32(col)));
    }
    for (auto it = m_data->Comments.constBegin(); it != m_data->Comments.constEnd(); ++it)
        if (inside(int(it.key() >> 16), int(it.key() & 0xFFFF)))
            keys.push_back(it.key());
    for (const quint64 key : m_data->LostComments)
        if (inside(int(key >> 16), int(key & 0xFFFF)))
            keys.push_back(key);
    // Only the keys added after the cells are sorted, and then merged into the part already in
    // order. Without such keys there is nothing to remove, as the cells hold each position once.
    if (sortedUpTo < keys.size()) {
        std::sort(keys.begin() + std::ptrdiff_t(sortedUpTo), keys.end());
        std::inplace_merge(keys.begin(), keys.begin() + std::ptrdiff_t(sortedUpTo), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    }
    std::vector<TPosition> positions;
    positions.reserve(keys.size());
    for (const quint64 key : keys)
        positions.push_back(TPosition{int(key >> 16) + 1, int(key & 0xFFFF) + 1});
    return positions;
}

std::vector<TReadWorksheet::TPosition> TReadWorksheet::MergesLeftOutIn(int row1, int col1, int row2, int col2) const
{
    --row1, --col1, --row2, --col2;
    std::vector<quint64> keys;
    for (const TReadMerge &m : m_data->MergesLeftOut) {
        const int row = std::max(m.Row1, row1), col = std::max(m.Col1, col1);
        if (row <= std::min(m.Row2, row2) && col <= std::min(m.Col2, col2))
            keys.push_back(CellKey(quint32(row), quint32(col)));
    }
    std::sort(keys.begin(), keys.end());
    // Several merges cut off at the range's edge can end up at the same first cell, which is
    // reported once.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<TPosition> positions;
    positions.reserve(keys.size());
    for (const quint64 key : keys)
        positions.push_back(TPosition{int(key >> 16) + 1, int(key & 0xFFFF) + 1});
    return positions;
}

int TReadWorksheet::PictureCount() const
{
    return int(m_data->Pictures.size());
}

int TReadWorksheet::PictureRow(int index) const
{
    // Positions start at 1, so 0 tells the caller that there is no such picture.
    return index >= 0 && index < PictureCount() ? m_data->Pictures[size_t(index)].first + 1 : 0;
}

int TReadWorksheet::PictureColumn(int index) const
{
    return index >= 0 && index < PictureCount() ? m_data->Pictures[size_t(index)].second + 1 : 0;
}

bool TReadWorksheet::Damaged() const
{
    return m_data->Damaged;
}

// --- cells

namespace {

// The stored value as text, without the cell's number format. Strings are kept as indexes into the
// book's shared list or the sheet's own; an index outside its list gives an empty text. A Bool
// keeps its state in Number.
QString ValueText(const TReadBookData &book, const TReadSheetData &sheet, const TReadCell &cell)
{
    switch (cell.Kind) {
    case TReadKind::Blank:
        return QString();
    case TReadKind::Number:
        return FloatToStrG(cell.Number);
    case TReadKind::SharedString:
        return size_t(cell.Str) < book.SharedStrings.size() ? book.SharedStrings[size_t(cell.Str)] : QString();
    case TReadKind::String:
    case TReadKind::Error:
        return size_t(cell.Str) < sheet.Strings.size() ? sheet.Strings[size_t(cell.Str)] : QString();
    case TReadKind::Bool:
        return cell.Number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    return QString();
}

// Translates an edge constant into the index used for TReadBorders::Side. The -1 for other edges
// must be caught before indexing, as Borders does.
int SideOfEdge(int edge)
{
    switch (edge) {
    case xl::EdgeLeft:
        return rsLeft;
    case xl::EdgeTop:
        return rsTop;
    case xl::EdgeRight:
        return rsRight;
    case xl::EdgeBottom:
        return rsBottom;
    default:
        return -1;
    }
}

} // namespace

bool TReadRange::HasFormula() const
{
    return m_cell && m_cell->Formula >= 0;
}

bool TReadRange::SharesFormula() const
{
    return HasFormula() && m_cell->SharesFormula;
}

bool TReadRange::FormulaLost() const
{
    return m_cell && m_cell->FormulaLost;
}

bool TReadRange::HasArray() const
{
    return HasFormula() && m_cell->ArrayFormula;
}

bool TReadRange::ValueLost() const
{
    return m_cell && m_cell->ValueLost;
}

// Gives the formula with its "=", or the plain value where the cell has no formula. An empty
// result may also mean an empty cell, so a caller that must tell a formula too long from that has
// to pass tooLong.
QString TReadRange::Formula(bool *tooLong) const
{
    if (tooLong)
        *tooLong = false;
    if (!m_cell)
        return QString();
    const TReadSheetData &sheet = m_sheet->Data();
    if (m_cell->Formula < 0 || size_t(m_cell->Formula) >= sheet.Formulas.size())
        return ValueText(m_sheet->Book(), sheet, *m_cell);
    const TReadFormula &formula = sheet.Formulas[size_t(m_cell->Formula)];
    if (formula.TooLong) {
        if (tooLong)
            *tooLong = true;
        return QString();
    }
    if (!m_cell->SharesFormula)
        return u'=' + formula.Text;
    constexpr qsizetype limit = TReadWorkbook::MaxFormulaChars;
    // A shared formula is stored once with the position it was written for. For one written at row
    // 1, column 2, a cell at row 4, column 2 gets it moved by 3 rows and 0 columns.
    const QString moved =
        MoveFormula(formula.Text, int(m_cell->Row) - int(formula.Row), int(m_cell->Col) - int(formula.Col), limit);
    // Moved references may be longer than those written: the limit holds
    // for the formula the cell gets.
    if (moved.size() > limit) {
        if (tooLong)
            *tooLong = true;
        return QString();
    }
    return u'=' + moved;
}

// The text as the workbook shows it. Numbers go through the format with the book's date system and
// strings through its text form; Bool and Error values are shown as they are, whatever the format.
QString TReadRange::Text() const
{
    if (!m_cell)
        return QString();
    const TReadBookData &book = m_sheet->Book();
    const TReadStyles &styles = book.Styles;
    switch (m_cell->Kind) {
    case TReadKind::Number:
        return styles.Format(styles.Xf(m_cell->Xf).NumFmt).Format(m_cell->Number, book.Date1904);
    case TReadKind::SharedString:
    case TReadKind::String:
        return styles.Format(styles.Xf(m_cell->Xf).NumFmt).FormatText(ValueText(book, m_sheet->Data(), *m_cell));
    default:
        return ValueText(book, m_sheet->Data(), *m_cell);
    }
}

bool TReadRange::TextCut() const
{
    if (!m_cell)
        return false;
    switch (m_cell->Kind) {
    case TReadKind::SharedString:
        // The mark belongs to the shared string, so every cell that uses this string reports the
        // cut.
        return m_sheet->Book().CutSharedStrings.contains(m_cell->Str);
    case TReadKind::String:
    case TReadKind::Error:
        return m_sheet->Data().CutStrings.contains(m_cell->Str);
    default:
        return false;
    }
}

QString TReadRange::Value() const
{
    return m_cell ? ValueText(m_sheet->Book(), m_sheet->Data(), *m_cell) : QString();
}

bool TReadRange::ValueIsNumber() const
{
    return m_cell && m_cell->Kind == TReadKind::Number;
}

QString TReadRange::NumberFormat() const
{
    const TReadStyles &styles = m_sheet->Book().Styles;
    // Here and in the other style methods a position without a cell answers with style 0.
    return styles.FormatCode(styles.Xf(m_cell ? m_cell->Xf : 0).NumFmt);
}

bool TReadRange::HasComment() const
{
    // Comments are looked up by position and not through the cell, so one on a position without a
    // cell is found too.
    return m_sheet->Data().Comments.contains(CellKey(quint32(m_row), quint32(m_col)));
}

QString TReadRange::CommentText() const
{
    return m_sheet->Data().Comments.value(CellKey(quint32(m_row), quint32(m_col)));
}

bool TReadRange::CommentCut() const
{
    return m_sheet->Data().CutComments.contains(CellKey(quint32(m_row), quint32(m_col)));
}

bool TReadRange::CommentLost() const
{
    return m_sheet->Data().LostComments.contains(CellKey(quint32(m_row), quint32(m_col)));
}

int TReadRange::MergeAreaRows() const
{
    // A cell inside a merge answers the whole merge.
    const TReadMerge *merge = m_sheet->Data().MergeOf(m_row, m_col);
    return merge ? merge->Row2 - merge->Row1 + 1 : 1;
}

int TReadRange::MergeAreaColumns() const
{
    const TReadMerge *merge = m_sheet->Data().MergeOf(m_row, m_col);
    return merge ? merge->Col2 - merge->Col1 + 1 : 1;
}

int TReadRange::HorizontalAlignment() const
{
    return m_sheet->Book().Styles.Xf(m_cell ? m_cell->Xf : 0).HAlign;
}

int TReadRange::VerticalAlignment() const
{
    return m_sheet->Book().Styles.Xf(m_cell ? m_cell->Xf : 0).VAlign;
}

bool TReadRange::WrapText() const
{
    return m_sheet->Book().Styles.Xf(m_cell ? m_cell->Xf : 0).Wrap;
}

bool TReadRange::ShrinkToFit() const
{
    return m_sheet->Book().Styles.Xf(m_cell ? m_cell->Xf : 0).Shrink;
}

TReadFont TReadRange::Font() const
{
    const TReadStyles &styles = m_sheet->Book().Styles;
    return styles.Font(styles.Xf(m_cell ? m_cell->Xf : 0).Font);
}

TReadInterior TReadRange::Interior() const
{
    const TReadStyles &styles = m_sheet->Book().Styles;
    const TReadFill &fill = styles.Fill(styles.Xf(m_cell ? m_cell->Xf : 0).Fill);
    // ColorIndexNone is what tells a cell without a fill from one filled with white, since both
    // give the colour white.
    return TReadInterior{fill.Filled ? fill.Color : clWhite, fill.Filled ? fill.ColorIndex : xl::ColorIndexNone};
}

bool TReadRange::HasOwnLook() const
{
    return m_cell && m_sheet->Book().Styles.HasOwnLook(m_cell->Xf);
}

TReadBorder TReadRange::Borders(int index) const
{
    const int side = SideOfEdge(index);
    if (side < 0)
        return TReadBorder{xl::LineStyleNone, xl::Thin, clBlack};
    const TReadStyles &styles = m_sheet->Book().Styles;
    return styles.BordersOf(styles.Xf(m_cell ? m_cell->Xf : 0).Border).Side[side];
}

// --- the workbook

TReadBookData::TReadBookData() = default;
TReadBookData::~TReadBookData() = default;

TReadWorkbook::TReadWorkbook() : m_book(std::make_unique<TReadBookData>()) {}

TReadWorkbook::~TReadWorkbook() = default;

// Picks the reader by the file's first bytes and not by its extension. Throws EReadError when the
// file cannot be opened or is too large; the size is tested before the content is loaded into
// memory.
std::unique_ptr<TReadWorkbook> TReadWorkbook::Open(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError(QStringLiteral("无法打开文件“%1”").arg(fileName));
    if (file.size() > MaxFileBytes)
        throw EReadError(QStringLiteral("文件“%1”太大，无法读入").arg(fileName));
    // peek leaves the read position at the start, so readAll below still gets the whole file.
    const QByteArray head = file.peek(8);
    static const char compoundFile[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (head == QByteArray(compoundFile, 8)) {
        file.close();
        std::unique_ptr<TReadWorkbook> workbook(new TReadWorkbook());
        ReadXlsBook(fileName, *workbook->m_book);
        // One empty slot for each sheet; Sheets fills them on demand.
        workbook->m_sheets.resize(workbook->m_book->SheetRefs.size());
        return workbook;
    }
    return OpenXlsx(file.readAll());
}

std::unique_ptr<TReadWorkbook> TReadWorkbook::OpenXlsx(const QByteArray &bytes, qint64 inflateBudget)
{
    // Tested here as well, since callers may pass bytes that did not come through Open.
    if (bytes.size() > MaxFileBytes)
        throw EReadError(QStringLiteral("工作簿太大，无法读入"));
    std::unique_ptr<TReadWorkbook> workbook(new TReadWorkbook());
    // Package must be set before ReadXlsxBook runs on the book. It also tells Sheets later that
    // the sheets are still to be read from the package.
    workbook->m_book->Package = std::make_unique<TXlsxPackage>(bytes, inflateBudget);
    ReadXlsxBook(*workbook->m_book);
    workbook->m_sheets.resize(workbook->m_book->SheetRefs.size());
    return workbook;
}

int TReadWorkbook::SheetCount() const
{
    return int(m_book->SheetRefs.size());
}

// Index starts at 1, and a wrong one gives null. The sheet is made on the first call and kept, so
// later calls return the same object, which the workbook owns. If reading throws, the slot stays
// empty and the next call tries again.
TReadWorksheet *TReadWorkbook::Sheets(int index)
{
    if (index < 1 || index > SheetCount())
        return nullptr;
    std::unique_ptr<TReadWorksheet> &sheet = m_sheets[size_t(index - 1)];
    if (!sheet) {
        std::unique_ptr<TReadSheetData> data;
        if (m_book->Package) {
            data = ReadXlsxSheet(*m_book, m_book->SheetRefs[size_t(index - 1)]);
        } else if (size_t(index - 1) < m_book->LegacySheets.size() && m_book->LegacySheets[size_t(index - 1)]) {
            // The data is moved out and cannot be fetched a second time; the slot in m_sheets
            // holds it from here on.
            data = std::move(m_book->LegacySheets[size_t(index - 1)]);
        } else {
            data = std::make_unique<TReadSheetData>();
        }
        sheet = std::make_unique<TReadWorksheet>(*m_book, std::move(data));
    }
    return sheet.get();
}

bool TReadWorkbook::Damaged() const
{
    if (m_book->Damaged)
        return true;
    // Only sheets already asked for can report damage, so call this after reading the sheets that
    // matter.
    for (const std::unique_ptr<TReadWorksheet> &sheet : m_sheets)
        if (sheet && sheet->Damaged())
            return true;
    return false;
}
