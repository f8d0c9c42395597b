#include "services/sort/RowSort.h"

#include <algorithm>
#include <atomic>
#include <deque>

#include "model/SheetModel.h"
#include "platform/KeptScratch.h"
#include "platform/ParallelFor.h"
#include "platform/Prompts.h"
#include "services/common/BusyCursor.h"
#include "services/common/ListTexts.h"
#include "services/common/ServiceTexts.h"
#include "services/group/Grouping.h"
#include "services/sort/SortItems.h"

namespace {

// The working arrays of sorts without a handler.
struct TSortScratch
{
    std::vector<TPlainSortEntry> Entries;
    std::vector<int> Sources;
    std::vector<int> Targets;

    std::size_t Capacity() const { return std::max(Entries.capacity(), Sources.capacity()); }
    void Clear()
    {
        Entries.clear();
        Sources.clear();
        Targets.clear();
    }
};

// Rows a piece of the shared reading takes at least: below, one thread reads.
constexpr int ReadPiece = 16 * 1024;

// The entries of one piece of rows read on a worker, and the positions of
// those whose text only the user-interface thread may make.
struct TReadPiece
{
    std::vector<TPlainSortEntry> Entries;
    std::vector<size_t> Deferred; // indexes into Entries
};

} // namespace

bool TRowSort::ReadNumbersShared(int col, double direction, int first, int last,
                                 std::vector<TPlainSortEntry> &entries)
{
    // Workers read only: no handler may run, and the binding must answer
    // from several threads (as for a paint shared out).
    const int rows = last - first + 1;
    const int pieces = qMin(rows / ReadPiece, ParallelWidth() * 4);
    if (pieces < 2 || ParallelWidth() < 2 || m_sheet.Events().OnGetText || !m_sheet.DataBinding().ReadsOnWorkers())
        return false;
    std::vector<TReadPiece> read(static_cast<size_t>(pieces));
    std::atomic<bool> notNumbers{false};
    ParallelFor(pieces, [&](int piece) {
        const int begin = first + int(qint64(rows) * piece / pieces);
        const int end = first + int(qint64(rows) * (piece + 1) / pieces);
        TReadPiece &out = read[size_t(piece)];
        out.Entries.reserve(size_t(end - begin));
        QString shown;
        for (int row = begin; row < end && !notNumbers.load(std::memory_order_relaxed); ++row) {
            PrefetchListCell(m_sheet, row + 16, col);
            PrefetchListText(m_sheet, row + 8, col);
            const qint32 kind = m_sheet.GetRowInfo(row)->Kind;
            const TCellInfo *cell = m_sheet.GetCell(row, col);
            if (cell && !cell->IsShownCell())
                continue;
            // A position without a cell object asks the data services; a
            // rich-text cell makes its text with a control.
            if (!cell || cell->GetCellType() == ctRichEdit) {
                out.Deferred.push_back(out.Entries.size());
                out.Entries.push_back(TPlainSortEntry{0, kind, row});
                continue;
            }
            double value = 0;
            if (ReadListNumber(cell->TextView(shown), value) == TListNumber::NotNumber)
                notNumbers = true;
            out.Entries.push_back(TPlainSortEntry{direction * value, kind, row});
        }
    });
    if (notNumbers)
        return false;
    entries.reserve(size_t(rows));
    QString shown;
    for (TReadPiece &piece : read) {
        for (const size_t at : piece.Deferred) {
            TPlainSortEntry &entry = piece.Entries[at];
            bool covered = false;
            double value = 0;
            const QString &text = ListTextView(m_sheet, entry.Index, col, shown, covered);
            if (covered || ReadListNumber(text, value) == TListNumber::NotNumber) {
                // Not for this reading after all: the whole column again on
                // this thread.
                entries.clear();
                return false;
            }
            entry.Key = direction * value;
        }
        entries.insert(entries.end(), piece.Entries.begin(), piece.Entries.end());
    }
    return true;
}

bool TRowSort::BoundToRecords() const
{
    return m_sheet.DataBinding().HasActiveDataSet() && m_sheet.DataBinding().DataSetHoldsRecords();
}

void TRowSort::SortRange(int &first, int &last) const
{
    first = m_sheet.GetSortBeginRow();
    last = m_sheet.GetSortEndRow() == -1 ? m_sheet.GetRows() - 1 : m_sheet.GetSortEndRow();
    if (BoundToRecords()) {
        first = qMax(first, m_sheet.GetTitleRows());
        last = qMin(last, m_sheet.GetRows() - m_sheet.GetFooterRows() - 1);
    }
    first = qMax(first, 0);
    last = qMin(last, m_sheet.GetRows() - 1);
}

bool TRowSort::SortRangeHasUnequalMerges() const
{
    int first = 0;
    int last = -1;
    SortRange(first, last);
    const auto isHeader = [&](int row) {
        const TRowInfo *info = m_sheet.GetRowInfo(row);
        return info && info->Kind == 1;
    };
    // A title merged over the columns of a group header row is no block.
    const auto exempt = [&](const TCellInfo *cell, int row) { return cell->GetCols() > 1 && isHeader(row); };
    const TMergeIndex &merges = m_sheet.Merges();
    for (int i = 0; i < merges.Count(); ++i) {
        const TCellInfo *master = merges.Master(i);
        const int top = master->GetRow();
        const int col = master->GetCol();
        const int rows = master->GetRows();
        const int cols = master->GetCols();
        if (exempt(master, top))
            continue;
        const int bottom = top + rows - 1;
        const bool startsInside = top >= first && top <= last;
        if (rows > 1 && top < first && bottom >= first)
            return true; // enters the range from above
        if (rows > 1 && startsInside && bottom > last)
            return true; // leaves it below
        if (!startsInside || (rows <= 1 && cols <= 1))
            continue;
        // Every block of the range must be merged alike in this column ...
        for (int row = first; row <= last; ++row) {
            const TCellInfo *cell = m_sheet.GetCell(row, col);
            if (!cell)
                return true;
            if (!cell->IsShownCell() || exempt(cell, row))
                continue;
            if ((cols > 1 && cell->GetCols() != cols) || (rows > 1 && cell->GetRows() != rows))
                return true;
        }
        // ... and every column of a block as high as the merge.
        if (rows > 1) {
            for (int c = 0; c < m_sheet.GetCols(); ++c) {
                const TCellInfo *cell = m_sheet.GetCell(top, c);
                if (!cell)
                    return true;
                if (cell->IsShownCell() && !exempt(cell, top) && cell->GetRows() != rows)
                    return true;
            }
        }
    }
    return false;
}

void TRowSort::SortWithHandler(int col, bool ascending, int first, int last, std::vector<int> &sources)
{
    TSortList list;
    bool numeric = true;
    for (int row = first; row <= last; ++row) {
        bool covered = false;
        const QString text = ListText(m_sheet, row, col, covered);
        if (covered)
            continue;
        TSortData &item = list.Add();
        item.Text = text;
        item.Ascending = ascending;
        item.Col = col;
        item.Row = row;
        item.RowKind = m_sheet.GetRowInfo(row)->Kind;
        if (numeric && ReadListNumber(text, item.Value) == TListNumber::NotNumber)
            numeric = false;
    }
    if (!numeric)
        list.MakeTextKeys();
    SortItems(list.Order(), 0, list.Count() - 1, TSortCompare(m_sheet, list, {numeric}));
    sources.reserve(size_t(list.Count()));
    for (const TSortData *item : list.Order())
        sources.push_back(item->Row);
}

void TRowSort::SortPlain(int col, bool ascending, int first, int last, std::vector<TPlainSortEntry> &entries,
                         std::vector<int> &sources)
{
    // Without a handler the comparison reads the row kind and the number or
    // the text's rank alone: the rows sort as compact entries. The texts are
    // wanted only once the column turns out to sort as text; until then only
    // the texts a position shows without holding them (bound fields, rich
    // text, OnGetText) are kept, so that nothing is asked for twice. While
    // an OnGetText handler may run (and change cells), every text is kept.
    const size_t rows = size_t(qMax(0, last - first + 1));
    const bool keepAll = bool(m_sheet.Events().OnGetText);
    const double direction = ascending ? 1 : -1;
    if (ReadNumbersShared(col, direction, first, last, entries)) {
        SortPlainEntries(entries);
        sources.reserve(entries.size());
        for (const TPlainSortEntry &entry : entries)
            sources.push_back(entry.Index);
        return;
    }
    entries.reserve(rows);
    std::deque<QString> shownTexts;  // in entry order
    std::vector<size_t> shownEntries; // the entries they belong to
    std::vector<const QString *> texts; // one per entry, in text mode
    bool numeric = true;
    QString shown;
    for (int row = first; row <= last; ++row) {
        PrefetchListCell(m_sheet, row + 16, col);
        PrefetchListText(m_sheet, row + 8, col);
        bool covered = false;
        const QString &text = ListTextView(m_sheet, row, col, shown, covered);
        if (covered)
            continue;
        double value = 0;
        if (numeric && ReadListNumber(text, value) == TListNumber::NotNumber) {
            numeric = false;
            // The texts of the entries so far: kept, or the cells' own.
            texts.reserve(rows);
            size_t next = 0;
            for (size_t i = 0; i < entries.size(); ++i) {
                if (next < shownEntries.size() && shownEntries[next] == i)
                    texts.push_back(&shownTexts[next++]);
                else
                    texts.push_back(&m_sheet.GetCell(entries[i].Index, col)->GetStoredText());
            }
        }
        const bool keep = keepAll || &text == &shown;
        if (keep) {
            shownEntries.push_back(entries.size());
            shownTexts.push_back(text);
        }
        if (!numeric)
            texts.push_back(keep ? &shownTexts.back() : &text);
        entries.push_back(TPlainSortEntry{direction * value, m_sheet.GetRowInfo(row)->Kind, row});
    }
    if (!numeric) {
        const std::vector<int> ranks = RankTexts(texts);
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].Key = direction * double(ranks[i]);
    }
    SortPlainEntries(entries);
    sources.reserve(entries.size());
    for (const TPlainSortEntry &entry : entries)
        sources.push_back(entry.Index);
}

bool TRowSort::SortByColumn(int col, bool ascending)
{
    if (m_sheet.GetGrouped()) {
        // A grouped sheet sorts inside its groups: the grouping is built again
        // with the clicked column in the requested direction.
        const QString keys = TGrouping::LeadingKeyList(m_sheet, col, ascending);
        if (!keys.isEmpty())
            return TGrouping(m_sheet).GroupRows(keys, col, ascending);
    }
    if (m_sheet.IsInvalidCol(col) || m_sheet.SortingGuard().Busy())
        return false;
    TReentryGuard::TScope sorting(m_sheet.SortingGuard());
    TBusyCursor cursor;
    if (SortRangeHasUnequalMerges()) {
        m_sheet.GridMessageBox(ServiceTexts::UnequalMerges(), ServiceTexts::PromptCaption(), MB_OK | MB_ICONWARNING);
        return false;
    }
    m_sheet.CloseEditors();

    int first = 0;
    int last = -1;
    SortRange(first, last);
    const bool bound = BoundToRecords();
    if (bound)
        m_sheet.RenumberDataRows();

    TKeptScratch<TSortScratch> scratch;
    std::vector<int> &sources = scratch->Sources;
    if (m_sheet.Events().OnSortCompareFunc)
        SortWithHandler(col, ascending, first, last, sources);
    else
        SortPlain(col, ascending, first, last, scratch->Entries, sources);

    const TCellInfo *blockCell = m_sheet.GetCell(first, col);
    const int span = blockCell ? qMax(1, blockCell->GetRows()) : 1;
    {
        TSheetModel::TUpdateGuard bracket(m_sheet, TSheetModel::TUpdateGuard::TMode::End);
        std::vector<int> &targets = scratch->Targets;
        targets.resize(sources.size());
        for (size_t k = 0; k < targets.size(); ++k)
            targets[k] = first + int(k) * span;
        m_sheet.PlaceRows(sources, targets);
        m_sheet.NotifyLayout(TLayoutChange::Extent);
        m_sheet.SetDataRowsNumbered(true);
        m_sheet.SetSortIndicatorCol(col);
        m_sheet.SetSortDirection(ascending ? 1 : 0);
        m_sheet.InvalidateColumnTitleBar();
        // Other controls on the data source show the current row's record.
        // The move posts a pending edit, which may fail: the sort stands
        // first.
        if (bound)
            m_sheet.DataMutation().MoveToRecordOfCurrentRow();
    }
    if (const TChangeEvent &sorted = m_sheet.Events().OnSorted)
        sorted(m_sheet.Sender(), col);
    return true;
}
