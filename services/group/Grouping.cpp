#include "services/group/Grouping.h"

#include <QStringList>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "model/CellRefs.h"
#include "model/FormulaList.h"
#include "model/SheetModel.h"
#include "model/VorColumn.h"
#include "platform/Exception.h"
#include "platform/KeptScratch.h"
#include "platform/text/NumberText.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"
#include "services/common/BusyCursor.h"
#include "services/common/ListTexts.h"
#include "services/common/ServiceTexts.h"
#include "services/filter/AutoFilter.h"
#include "services/group/GroupGlyphs.h"
#include "services/sort/RowSort.h"
#include "services/sort/SortItems.h"

struct TGrouping::TKey
{
    int Col = -1;
    bool Ascending = true;
    bool Footer = true;
};

namespace {

bool SameText(const QString &a, const QString &b, Qt::CaseSensitivity cs = Qt::CaseInsensitive)
{
    return a.compare(b, cs) == 0;
}

// A place of the outline: a data row, or a header (with the key text it
// shows) or a footer row.
struct TOutlineEntry
{
    qint32 Row = -1; // a data row: the row it comes from
    qint32 Kind = rkData;
    qint32 Level = 0;  // 1-based level of a header or footer
    qint32 Title = -1; // a header: its text's index among the titles
};

// The working arrays of a grouping, one item per row of the range, kept
// from one grouping to the next (TKeptScratch).
struct TGroupScratch
{
    std::vector<qint32> Kinds;
    std::vector<std::vector<const QString *>> Texts; // per key column
    std::vector<TPlainKey> Values;                   // per key column
    std::vector<std::vector<int>> KeyIds;            // per level
    std::vector<int> Ranks;
    std::vector<TPlainMultiEntry> Entries;
    std::vector<int> Sorted;
    std::vector<TOutlineEntry> Outline;
    std::vector<int> Sources;
    std::vector<int> Targets;

    std::size_t Capacity() const { return std::max({Kinds.capacity(), Outline.capacity(), Sources.capacity()}); }
    void Clear()
    {
        Kinds.clear();
        for (std::vector<const QString *> &texts : Texts)
            texts.clear();
        for (TPlainKey &values : Values)
            values.Values.clear();
        for (std::vector<int> &ids : KeyIds)
            ids.clear();
        Ranks.clear();
        Entries.clear();
        Sorted.clear();
        Outline.clear();
        Sources.clear();
        Targets.clear();
    }
};

// An open footer while the summaries are added up from the bottom.
struct TFooterData
{
    int Level = 0;
    int LastRow = -1;
    std::vector<TFooterSum> Sums;
};

} // namespace

// --- state

TRowInfo *TGrouping::Info(int row) const
{
    return m_sheet.GetRowInfo(row);
}

bool TGrouping::IsGrouped() const
{
    return m_sheet.GetStoredGrouped();
}

int TGrouping::GroupFirstRow() const
{
    return m_sheet.GetGroupFirstRow();
}

int TGrouping::GroupLastRow() const
{
    return m_sheet.GetGroupLastRow();
}

void TGrouping::ClearGrouping()
{
    m_sheet.SetStoredGrouped(false, m_sheet.GetGroupFirstRow(), m_sheet.GetGroupLastRow());
    for (int col = 0; col < m_sheet.GetColumnCount(); ++col) {
        TVorColumn *column = m_sheet.GetColumn(col);
        column->SetGrouped(false);
        column->SetGroupIndex(-1);
    }
}

QString TGrouping::LeadingKeyList(const TSheetModel &sheet, int col, bool ascending)
{
    QStringList items;
    for (int i = 0; i < sheet.GetColumnCount(); ++i) {
        const TVorColumn *column = sheet.GetColumn(i);
        if (!column->GetGrouped())
            break;
        const bool up = i == col ? ascending : column->GetGroupAscending();
        items.append(QString::number(i) + (up ? QLatin1String(":ASC") : QLatin1String(":DESC")) +
                     (column->GetGroupFooter() ? QLatin1String(":True") : QLatin1String(":False")));
    }
    return items.join(QLatin1Char(';'));
}

void TGrouping::Regroup()
{
    if (!IsGrouped())
        return;
    const int col = m_sheet.GetSortIndicatorCol();
    const bool ascending = m_sheet.GetSortDirection() != 0;
    // Every key column in its own direction.
    const TVorColumn *column = m_sheet.GetColumn(col);
    const bool keyAscending = column && column->GetGrouped() ? column->GetGroupAscending() : ascending;
    const QString keys = LeadingKeyList(m_sheet, col, keyAscending);
    if (!keys.isEmpty())
        GroupRows(keys, col, ascending);
}

void TGrouping::SetShowGroupFooter(bool value)
{
    if (value == m_sheet.GetShowGroupFooter())
        return;
    m_sheet.SetShowGroupFooter(value);
    Regroup();
}

// --- rows

void TGrouping::ShowRow(int row)
{
    TAxisLine &line = m_sheet.RowAxis().RawLine(row);
    line.Size = line.StoredSize;
    line.Units = line.SavedUnits;
    line.Visible = true;
}

void TGrouping::HideRow(int row)
{
    TAxisLine &line = m_sheet.RowAxis().RawLine(row);
    line.Size = 0;
    line.Units = 0;
    line.Visible = false;
}

void TGrouping::ResetRowCells(int row)
{
    for (int col = 0; col < m_sheet.GetCols(); ++col) {
        TCellInfo *cell = m_sheet.GetCell(row, col);
        if (!cell)
            continue;
        if (cell->GetCols() > 1)
            cell->SetCols(1);
        cell->SetText(QString());
        if (cell->HasRichText())
            cell->EmptyRichText();
        if (cell->HasGraphic())
            cell->GetGraphic().Clear();
    }
}

void TGrouping::LoadGlyph(int row, bool expanded)
{
    const TRowInfo *info = Info(row);
    if (!info || info->Level < 1)
        return;
    if (TCellInfo *cell = m_sheet.EnsureCell(row, info->Level - 1))
        cell->SetGraphic(GroupGlyph(expanded));
}

// --- building the outline

bool TGrouping::GroupRows(const QString &keyList, int sortCol, bool ascending)
{
    // A grouping or sort under way: nothing may change, the key columns
    // included.
    if (m_sheet.SortingGuard().Busy() || m_sheet.GetRows() < 2)
        return false;
    TRowSort sort(m_sheet);
    int first = 0;
    int last = -1;
    sort.SortRange(first, last);
    if (last - first + 1 < 2 || keyList.isEmpty())
        return false;
    if (sort.SortRangeHasUnequalMerges()) {
        m_sheet.GridMessageBox(ServiceTexts::UnequalMerges(), ServiceTexts::PromptCaption(), MB_OK | MB_ICONWARNING);
        return false;
    }

    std::vector<TKey> keys;
    QStringList items;
    SplitToStrings(keyList, QStringLiteral(";"), items);
    for (const QString &item : items) {
        const QStringList parts = item.split(QLatin1Char(':'));
        TKey key;
        key.Col = StrToInt(parts.at(0));
        if (parts.size() >= 2)
            key.Ascending = SameText(parts.at(1), QStringLiteral("ASC"));
        if (parts.size() >= 3)
            key.Footer = SameText(parts.at(2), QStringLiteral("True"));
        if (m_sheet.IsInvalidCol(key.Col))
            return false;
        for (const TKey &earlier : keys)
            if (earlier.Col == key.Col)
                return false;
        keys.push_back(key);
    }
    if (keys.empty())
        return false;
    const int levels = int(keys.size());
    // An earlier outline's header titles go back to plain cells before the
    // rows are read; a title spans its header row from its level's column
    // to the last, over every later key column.
    std::vector<TCellInfo *> titles;
    for (int i = 0; i < m_sheet.Merges().Count(); ++i) {
        TCellInfo *master = m_sheet.Merges().Master(i);
        const TRowInfo *info = Info(master->GetRow());
        if (master->GetRow() >= first && master->GetRow() <= last && info && info->Kind == rkGroupHeader &&
            master->GetCols() >= 2)
            titles.push_back(master);
    }
    const auto isTitle = [&](const TCellInfo *master) {
        return master && master->GetRows() == 1 && std::find(titles.begin(), titles.end(), master) != titles.end();
    };
    // Header and footer rows are single rows: every row of the range must
    // stand on its own in the first key column once the titles are undone.
    for (int row = first; row <= last; ++row) {
        const TCellInfo *cell = m_sheet.GetCell(row, keys[0].Col);
        if (!cell || (cell->IsShownCell() && cell->GetRows() == 1))
            continue;
        if (cell->IsShownCell() ||
            !isTitle(m_sheet.GetCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol())))
            return false;
    }

    TReentryGuard::TScope sorting(m_sheet.SortingGuard());
    TBusyCursor cursor;
    // The bracket ends without its recalculation: the one below takes the
    // summaries written here first.
    std::optional<TSheetModel::TUpdateGuard> bracket;
    bracket.emplace(m_sheet, TSheetModel::TUpdateGuard::TMode::EndNoRecalc);
    m_writtenFormulas.clear();
    m_sheet.CloseEditors();

    for (TCellInfo *title : titles) {
        title->SetCols(1);
        title->SetText(QString());
        if (title->HasGraphic())
            title->GetGraphic().Clear();
        title->SetTextLMargin(3);
    }

    // The key columns go to the left edge in key order; the sort column is
    // found again by its tag after the moves.
    ClearGrouping();
    for (const TKey &key : keys)
        m_sheet.GetColumn(key.Col)->SetGroupIndex(key.Col);
    const bool sortColValid = !m_sheet.IsInvalidCol(sortCol);
    const bool sortColIsKey =
        sortColValid && std::any_of(keys.begin(), keys.end(), [&](const TKey &k) { return k.Col == sortCol; });
    const int sortTag = sortColValid ? sortCol : -1;
    const auto columnTagged = [&](int tag) {
        for (int c = 0; c < m_sheet.GetColumnCount(); ++c)
            if (m_sheet.GetColumn(c)->GetGroupIndex() == tag)
                return c;
        return -1;
    };
    if (sortColValid && !sortColIsKey)
        m_sheet.GetColumn(sortCol)->SetGroupIndex(sortCol);
    for (int i = 0; i < levels; ++i) {
        const int at = columnTagged(keys[size_t(i)].Col);
        if (at != i)
            m_sheet.MoveCols(at, 1, i);
        if (sortColIsKey && keys[size_t(i)].Col == sortTag)
            sortCol = i; // the indicator stays with its column
        keys[size_t(i)].Col = i;
        m_sheet.GetColumn(i)->SetGrouped(true);
    }
    if (sortColValid && !sortColIsKey) {
        sortCol = columnTagged(sortTag);
        keys.push_back(TKey{sortCol, ascending, false});
    }

    TAutoFilter filter(m_sheet);
    if (filter.ClearFilters())
        filter.ApplyFilters();

    // Rows of an earlier outline are left over: reused as the new headers
    // and footers where they go round.
    int leftovers = 0;
    for (int row = first; row <= last; ++row) {
        TRowInfo *info = Info(row);
        if (info->Kind >= rkGroupHeader && info->Kind <= rkGrandTotal) {
            ++leftovers;
            if (info->Kind == rkGrandTotal)
                info->Kind = rkGroupFooter;
        }
        info->Level = info->Expanded = info->GroupEndLevel = 0;
        ShowRow(row);
    }
    if (sort.BoundToRecords())
        m_sheet.RenumberDataRows();

    // Every row of the range takes part, with one text per key. The texts
    // are the cells' own where they hold them; what a position shows without
    // holding it (bound fields, rich text, OnGetText) is kept aside, and so
    // is every text while a handler may run (and change cells).
    const bool keepAll = m_sheet.Events().OnGetText || m_sheet.Events().OnSortCompareFunc;
    const int itemCount = last - first + 1;
    const size_t keyColumns = keys.size();
    TKeptScratch<TGroupScratch> scratch;
    std::vector<qint32> &kinds = scratch->Kinds;
    kinds.resize(size_t(itemCount));
    std::vector<std::vector<const QString *>> &texts = scratch->Texts;
    texts.resize(keyColumns);
    std::vector<TPlainKey> &values = scratch->Values;
    values.resize(keyColumns); // every key the sort reads, no more
    std::deque<QString> kept;
    std::vector<bool> numeric(keyColumns, true);
    for (size_t k = 0; k < keyColumns; ++k) {
        texts[k].reserve(size_t(itemCount));
        values[k].Values.reserve(size_t(itemCount));
        values[k].Ascending = keys[k].Ascending;
    }
    QString shown;
    for (int i = 0; i < itemCount; ++i) {
        const int row = first + i;
        kinds[size_t(i)] = m_sheet.GetRowInfo(row)->Kind;
        for (size_t k = 0; k < keyColumns; ++k) {
            PrefetchListCell(m_sheet, row + 16, keys[k].Col);
            bool covered = false;
            const QString &text = ListTextView(m_sheet, row, keys[k].Col, shown, covered);
            texts[k].push_back(keepAll || &text == &shown ? &kept.emplace_back(text) : &text);
            double value = 0;
            if (numeric[k] && ReadListNumber(text, value) == TListNumber::NotNumber)
                numeric[k] = false;
            values[k].Values.push_back(value);
        }
    }

    // The items in sorted order, by their place in the range.
    std::vector<int> &sorted = scratch->Sorted;
    sorted.reserve(size_t(itemCount));
    std::vector<std::vector<int>> &keyIds = scratch->KeyIds;
    keyIds.resize(size_t(levels));
    if (!m_sheet.Events().OnSortCompareFunc) {
        // Without a handler the comparison reads the kinds and each key's
        // number or text rank alone.
        for (size_t k = 0; k < keyColumns; ++k) {
            if (numeric[k])
                continue;
            std::vector<int> &ranks = scratch->Ranks;
            RankTexts(texts[k], ranks);
            for (int i = 0; i < itemCount; ++i)
                values[k].Values[size_t(i)] = double(ranks[size_t(i)]);
            if (int(k) < levels)
                keyIds[k].swap(ranks); // equal exactly when the texts are
            ranks.clear();
        }
        std::vector<TPlainMultiEntry> &entries = scratch->Entries;
        entries.reserve(size_t(itemCount));
        for (int i = 0; i < itemCount; ++i)
            entries.push_back(TPlainMultiEntry{kinds[size_t(i)], i});
        SortPlainMultiEntries(entries, values);
        for (const TPlainMultiEntry &entry : entries)
            sorted.push_back(entry.Index);
    } else {
        TSortList list;
        for (int i = 0; i < itemCount; ++i) {
            TSortData &item = list.Add();
            item.Row = first + i;
            item.Col = keys[0].Col;
            item.Ascending = keys[0].Ascending;
            item.RowKind = kinds[size_t(i)];
            item.Keys.resize(keyColumns);
            for (size_t k = 0; k < keyColumns; ++k) {
                TSortValue &value = item.Keys[k];
                value.Text = *texts[k][size_t(i)];
                value.Value = values[k].Values[size_t(i)];
                value.Ascending = keys[k].Ascending;
                value.Col = keys[k].Col;
            }
        }
        for (size_t k = 0; k < keyColumns; ++k)
            if (!numeric[k])
                list.MakeTextKeys(int(k));
        SortItems(list.Order(), 0, list.Count() - 1, TSortCompare(m_sheet, list, numeric));
        for (const TSortData *item : list.Order())
            sorted.push_back(item->Position);
    }
    for (int level = 0; level < levels; ++level)
        if (keyIds[size_t(level)].empty())
            TextIds(texts[size_t(level)], keyIds[size_t(level)]);

    // The outline in sorted order. Data rows come first in the sorted list,
    // then the leftover headers, then the leftover footers. A header keeps
    // the key text it shows.
    std::vector<TOutlineEntry> &outline = scratch->Outline;
    outline.reserve(size_t(itemCount) + size_t(itemCount) / 4);
    std::vector<QString> headerTitles;
    std::vector<int> spare; // rows
    std::vector<int> open;
    const auto closeFrom = [&](int level) {
        while (!open.empty() && open.back() >= level) {
            const int closing = open.back();
            open.pop_back();
            if (keys[size_t(closing)].Footer)
                outline.push_back(TOutlineEntry{-1, rkGroupFooter, closing + 1, -1});
        }
    };
    int previous = -1; // the data item before
    for (const int item : sorted) {
        if (kinds[size_t(item)] != rkData) {
            spare.push_back(first + item);
            continue;
        }
        int opens = -1;
        if (previous < 0) {
            opens = 0;
        } else {
            for (int level = 0; level < levels; ++level) {
                const std::vector<int> &ids = keyIds[size_t(level)];
                if (ids[size_t(item)] != ids[size_t(previous)]) {
                    opens = level;
                    break;
                }
            }
        }
        if (opens >= 0) {
            for (int level = opens; level < levels; ++level) {
                closeFrom(level);
                outline.push_back(TOutlineEntry{-1, rkGroupHeader, level + 1, qint32(headerTitles.size())});
                headerTitles.push_back(*texts[size_t(level)][size_t(item)]);
                open.push_back(level);
            }
        }
        outline.push_back(TOutlineEntry{first + item, rkData, 0, -1});
        previous = item;
    }
    closeFrom(0);
    for (std::vector<const QString *> &column : texts)
        column.clear();
    kept.clear();

    // Rows for the headers and footers: leftovers first, then new rows
    // inserted at once just after the range (the grand total among them when
    // no leftover is left for it).
    int special = 0;
    for (const TOutlineEntry &entry : outline)
        if (entry.Kind != rkData)
            ++special;
    const int reused = qMin(special, int(spare.size()));
    const bool grandTotal = m_sheet.GetShowGroupFooter();
    const bool grandReuses = grandTotal && int(spare.size()) > special;
    const int newOutlineRows = special - reused;
    const int newRows = newOutlineRows + (grandTotal && !grandReuses ? 1 : 0);
    if (newRows > 0) {
        if (last >= m_sheet.GetRows() - 1)
            m_sheet.AppendRows(newRows, false);
        else
            m_sheet.InsertRows(last + 1, newRows, false);
    }
    const int rangeEnd = last + newOutlineRows;

    // Every row of the outline from the row that goes there; leftovers that
    // found no use end up at the bottom of the range.
    std::vector<int> &sources = scratch->Sources;
    sources.reserve(size_t(rangeEnd - first + 1));
    size_t nextSpare = 0;
    int nextFresh = last + 1;
    for (const TOutlineEntry &entry : outline) {
        if (entry.Kind == rkData)
            sources.push_back(entry.Row);
        else if (nextSpare < size_t(reused))
            sources.push_back(spare[nextSpare++]);
        else
            sources.push_back(nextFresh++);
    }
    const int outlineEnd = first + int(outline.size()) - 1;
    for (size_t i = nextSpare; i < spare.size(); ++i)
        sources.push_back(spare[i]);
    std::vector<int> &targets = scratch->Targets;
    targets.reserve(sources.size());
    for (size_t k = 0; k < sources.size(); ++k)
        targets.push_back(first + int(k));
    m_sheet.PlaceRows(sources, targets);

    // The header and footer rows take their kinds, levels and titles.
    const int cols = m_sheet.GetCols();
    for (size_t k = 0; k < outline.size(); ++k) {
        const TOutlineEntry &entry = outline[k];
        if (entry.Kind == rkData)
            continue;
        const int row = first + int(k);
        ResetRowCells(row);
        TRowInfo *info = Info(row);
        info->Kind = entry.Kind;
        info->Level = entry.Level;
        info->Expanded = 0;
        if (entry.Kind != rkGroupHeader)
            continue;
        TCellInfo *title = m_sheet.EnsureCell(row, entry.Level - 1);
        title->SetText(headerTitles[size_t(entry.Title)]);
        title->SetGraphic(GroupGlyph(false));
        title->SetGraphicHorAlign(taLeftJustify);
        title->SetTextLMargin(18);
        title->SetCols(cols - (entry.Level - 1));
    }

    // Summaries, from the bottom up; the outline starts collapsed.
    std::vector<int> sumCols;
    // Only an average is written from the values read here; sums, minimums
    // and maximums become formulas over the rows and a count counts rows, so
    // their cells are not read (a million of them scattered by the sort).
    std::vector<int> valueCols; // among sumCols
    for (int col = 0; col < cols; ++col) {
        const int type = m_sheet.GetColumn(col)->GetFormulaType();
        if (type == ftNone)
            continue;
        if (type == ftAvg)
            valueCols.push_back(int(sumCols.size()));
        sumCols.push_back(col);
    }
    const auto zeroSums = [&] {
        std::vector<TFooterSum> sums(sumCols.size());
        for (size_t i = 0; i < sumCols.size(); ++i)
            sums[i].Col = sumCols[i];
        return sums;
    };
    std::vector<TFooterSum> grand = zeroSums();
    std::vector<TFooterData> footers;
    for (int row = outlineEnd; row >= first; --row) {
        // The rows lie anywhere in memory once placed: the cells of the rows
        // a few steps up are asked for early.
        for (const int i : valueCols) {
            PrefetchListCell(m_sheet, row - 8, sumCols[size_t(i)]);
            PrefetchListText(m_sheet, row - 4, sumCols[size_t(i)]);
        }
        const TRowInfo *info = Info(row);
        if (info->Kind == rkGroupFooter) {
            footers.push_back(TFooterData{info->Level, row - 1, zeroSums()});
        } else if (info->Kind == rkData) {
            for (size_t i = 0; i < sumCols.size(); ++i) {
                ++grand[i].Count;
                for (TFooterData &footer : footers)
                    ++footer.Sums[i].Count;
            }
            for (const int i : valueCols) {
                const long double value = SummaryValue(row, sumCols[size_t(i)]);
                grand[size_t(i)].Sum += value;
                for (TFooterData &footer : footers)
                    footer.Sums[size_t(i)].Sum += value;
            }
        } else if (info->Kind == rkGroupHeader) {
            for (auto it = footers.rbegin(); it != footers.rend(); ++it) {
                if (it->Level != info->Level)
                    continue;
                for (const TFooterSum &sum : it->Sums)
                    WriteFooterCell(it->LastRow + 1, sum.Col, row + 1, it->LastRow, sum);
                footers.erase(std::next(it).base());
                break;
            }
        }
        if (info->Kind == rkGroupHeader && info->Level == 1)
            ShowRow(row);
        else
            HideRow(row);
    }

    // The grand total.
    int grandRow = -1;
    if (grandTotal) {
        grandRow = outlineEnd + 1;
        if (grandReuses)
            ResetRowCells(grandRow);
        TRowInfo *info = Info(grandRow);
        *info = TRowInfo{info->RecordNo, rkGrandTotal, 0, 0, 0};
        TAxisLine &line = m_sheet.RowAxis().RawLine(grandRow);
        line.Size = line.StoredSize = m_sheet.GetDefaultRowHeight();
        line.Units = line.SavedUnits = m_sheet.PixelsToUnitsY(line.Size);
        line.Visible = true;
        if (TCellInfo *cell = m_sheet.GetCell(grandRow, 0)) {
            if (cell->HasGraphic())
                cell->GetGraphic().Clear();
            if (cell->GetCols() > 1)
                cell->SetCols(1);
        }
        for (const TFooterSum &sum : grand)
            WriteFooterCell(grandRow, sum.Col, first, outlineEnd, sum);
    }

    m_sheet.RecalcPositions(TAxisKind::Rows, 0);
    m_sheet.Merges().Refresh();
    // Leftovers that found no use go, as one block (rows that show no
    // record, so a bound sheet lets them go too).
    m_sheet.SetDataRowsNumbered(true);
    const int usedEnd = grandRow >= 0 ? grandRow : outlineEnd;
    if (rangeEnd > usedEnd)
        m_sheet.DeleteRows(usedEnd + 1, rangeEnd - usedEnd);
    m_sheet.UpdatePageExtent();

    m_sheet.SetSortIndicatorCol(sortCol);
    m_sheet.SetSortDirection(ascending ? 1 : 0);
    m_sheet.InvalidateColumnTitleBar();
    m_sheet.SetStoredGrouped(true, first, outlineEnd);
    // Other controls on the data source show the current row's record. The
    // move posts a pending edit, which may fail: the outline stands first.
    if (sort.BoundToRecords())
        m_sheet.DataMutation().MoveToRecordOfCurrentRow();
    if (const TChangeEvent &sorted = m_sheet.Events().OnSorted)
        sorted(m_sheet.Sender(), sortCol);

    ClearGrouping();
    const int keyCount = levels;
    for (int i = 0; i < keyCount; ++i) {
        TVorColumn *column = m_sheet.GetColumn(i);
        column->SetGrouped(true);
        column->SetGroupAscending(keys[size_t(i)].Ascending);
        column->SetGroupFooter(keys[size_t(i)].Footer);
    }
    m_sheet.SetStoredGrouped(true, first, outlineEnd);
    m_sheet.SetOptions(WithOption(m_sheet.GetOptions(), vgoShowFilter, false));
    bracket.reset();
    RecalcSummariesFirst();
    return true;
}

void TGrouping::RecalcSummariesFirst()
{
    if (m_sheet.GetUpdateCount() > 0 || !HasOption(m_sheet.GetOptions(), vgoAutoCalFormula))
        return; // an outer bracket recalculates (or nothing does)
    // Found again by place: a handler of OnSorted may have changed cells.
    std::vector<TCellInfo *> cells;
    cells.reserve(m_writtenFormulas.size());
    for (const auto &[row, col] : m_writtenFormulas)
        if (TCellInfo *cell = m_sheet.GetCell(row, col))
            cells.push_back(cell);
    m_writtenFormulas.clear();
    m_sheet.Formulas().RunPass(cells);
}

long double TGrouping::SummaryValue(int row, int col) const
{
    bool covered = false;
    QString shown;
    const QString &text = ListTextView(m_sheet, row, col, shown, covered);
    if (StartsAsFormula(text)) {
        if (const TCellInfo *cell = m_sheet.GetCell(row, col)) {
            const Variant value = cell->GetCellValue();
            if (value.IsNumeric())
                return value.AsDouble();
        }
        return 0;
    }
    double number = 0;
    return ReadNumber(text, number) ? number : 0;
}

void TGrouping::WriteFooterCell(int footerRow, int col, int firstRow, int lastRow, const TFooterSum &sum)
{
    const TRowInfo *info = Info(footerRow);
    const TVorColumn *column = m_sheet.GetColumn(col);
    if (!info || !column)
        return;
    if (info->Kind == rkGroupFooter && col < info->Level)
        return;
    const auto range = [&](const char *function) {
        return QStringLiteral("=%1(%2:%3)")
            .arg(QLatin1String(function), CellName(firstRow, col), CellName(lastRow, col));
    };
    QString text;
    switch (column->GetFormulaType()) {
    case ftSum:
        text = range("Sum");
        break;
    case ftCount:
        text = QString::number(sum.Count);
        break;
    case ftMin:
        text = range("Min");
        break;
    case ftMax:
        text = range("Max");
        break;
    case ftAvg:
        // No rows, no average (rather than a division by zero).
        text = FloatToStrG(sum.Count > 0 ? double(sum.Sum / sum.Count) : 0.0);
        break;
    default:
        return;
    }
    TCellInfo *cell = m_sheet.EnsureCell(footerRow, col);
    if (!cell)
        return;
    cell->SetStoredText(text);
    if (StartsAsFormula(text)) {
        m_sheet.Formulas().Add(cell);
        m_writtenFormulas.emplace_back(footerRow, col);
    } else
        m_sheet.Formulas().Remove(cell);
    cell->SetNumericResult(true);
}

// --- collapsing and expanding

bool TGrouping::IsGroupExpanded(int row) const
{
    const TRowInfo *info = Info(row);
    return info && (info->Expanded & 1) != 0;
}

void TGrouping::SetGroupExpanded(int row, bool value)
{
    if (TRowInfo *info = Info(row))
        info->Expanded = value ? (info->Expanded | 1) : (info->Expanded & ~1);
}

int TGrouping::NearestTopHeader(int row) const
{
    for (int r = row; r >= 0; --r) {
        const TRowInfo *info = Info(r);
        if (info && info->Kind == rkGroupHeader && info->Level == 1)
            return r;
    }
    return -1;
}

void TGrouping::LayOutFrom(int row)
{
    m_sheet.RecalcPositions(TAxisKind::Rows, row);
    if (m_sheet.GetUpdateCount() > 0)
        return;
    m_sheet.UpdatePageExtent();
    m_sheet.InvalidateFromRow(row);
}

int TGrouping::ShowGroupRows(int row, bool show)
{
    const TRowInfo *header = Info(row);
    if (!header)
        return 0;
    const int last = GroupLastRow();
    const int level = header->Level;
    int r = row + 1;
    while (r <= last) {
        const TRowInfo *info = Info(r);
        if ((info->Kind == rkGroupHeader || info->Kind == rkGroupFooter) && info->Level <= level) {
            if (info->Kind == rkGroupFooter && info->Level == level) {
                if (show)
                    ShowRow(r);
                return r - row;
            }
            return r - row - 1;
        }
        if (show)
            ShowRow(r);
        if (info->Kind == rkGroupHeader) {
            // A deeper group shows its rows only while it is expanded.
            const int inner = ShowGroupRows(r, show && IsGroupExpanded(r));
            r += inner + 1;
            continue;
        }
        ++r;
    }
    return last - row;
}

int TGrouping::MarkGroupEnds(int row)
{
    TRowInfo *header = Info(row);
    if (!header)
        return 0;
    const int last = GroupLastRow();
    const int level = header->Level;
    header->GroupEndLevel = 0;
    // The last row of the group that shows (the header itself when all are
    // hidden) carries the closing line.
    const auto markLastShown = [&](int below, int value) {
        for (int r = below; r >= row; --r) {
            if (m_sheet.RowAxis().Size(r) > 0) {
                Info(r)->GroupEndLevel = value;
                return;
            }
        }
    };
    int r = row + 1;
    while (r <= last) {
        TRowInfo *info = Info(r);
        if ((info->Kind == rkGroupHeader || info->Kind == rkGroupFooter) && info->Level <= level) {
            if (info->Kind == rkGroupFooter && info->Level == level) {
                info->GroupEndLevel = level;
                return r - row;
            }
            markLastShown(r - 1, level);
            return r - row - 1;
        }
        info->GroupEndLevel = 0;
        if (info->Kind == rkGroupHeader) {
            const int inner = MarkGroupEnds(r);
            r += inner + 1;
            continue;
        }
        ++r;
    }
    markLastShown(last, 1);
    return last - row;
}

void TGrouping::CollapseGroup(int row)
{
    const TRowInfo *header = Info(row);
    if (!header || header->Kind != rkGroupHeader || !IsGrouped() || !IsGroupExpanded(row))
        return;
    {
        TSheetModel::TUpdateGuard counting(m_sheet, TSheetModel::TUpdateGuard::TMode::Lower);
        const int level = header->Level;
        for (int r = row + 1; r <= GroupLastRow(); ++r) {
            const TRowInfo *info = Info(r);
            if (info->Kind != rkData && info->Level <= level) {
                if (info->Kind == rkGroupFooter && info->Level == level)
                    HideRow(r);
                break;
            }
            HideRow(r);
        }
        MarkGroupEnds(NearestTopHeader(row));
        SetGroupExpanded(row, false);
        LoadGlyph(row, false);
        m_sheet.RecalcPositions(TAxisKind::Rows, row);
    }
    LayOutFrom(row);
}

void TGrouping::ExpandGroup(int row)
{
    const TRowInfo *header = Info(row);
    if (!header || header->Kind != rkGroupHeader || !IsGrouped() || IsGroupExpanded(row))
        return;
    {
        TSheetModel::TUpdateGuard counting(m_sheet, TSheetModel::TUpdateGuard::TMode::Lower);
        SetGroupExpanded(row, true);
        ShowRow(row);
        ShowGroupRows(row, true);
        MarkGroupEnds(NearestTopHeader(row));
        LoadGlyph(row, true);
        m_sheet.RecalcPositions(TAxisKind::Rows, row);
    }
    LayOutFrom(row);
}

void TGrouping::ToggleCurrentGroup(int row, int col)
{
    if (m_sheet.IsInvalidCell(row, col))
        return;
    const TRowInfo *info = Info(row);
    if (!info || info->Kind != rkGroupHeader)
        return;
    if (IsGroupExpanded(row))
        CollapseGroup(row);
    else
        ExpandGroup(row);
}

// --- queries

bool TGrouping::IsGroupLockedCell(int row, int col) const
{
    const TRowInfo *info = Info(row);
    if (!info)
        return false;
    if (info->Kind >= rkGroupHeader && info->Kind <= rkGrandTotal)
        return true;
    const TVorColumn *column = m_sheet.GetColumn(col);
    return IsGrouped() && column && column->GetGrouped() && row >= GroupFirstRow() && row <= GroupLastRow();
}

bool TGrouping::IsCellTextShown(int row, int col) const
{
    const TRowInfo *info = Info(row);
    const TVorColumn *column = m_sheet.GetColumn(col);
    if (!info || !column)
        return true;
    if (info->Kind == rkData && column->GetGrouped() && IsGrouped() && row >= GroupFirstRow() &&
        row <= GroupLastRow())
        return false;
    return !(info->Kind == rkGroupFooter && col < info->Level);
}

int TGrouping::GetGroupRowInfo(int row, int &expanded, int &level) const
{
    expanded = 0;
    level = -1;
    const TRowInfo *info = Info(row);
    if (!info)
        return 0;
    if (info->Kind == rkGroupHeader)
        expanded = info->Expanded;
    if (IsGrouped() && info->Level > 0)
        level = info->Level - 1;
    return info->Kind;
}

bool TGrouping::NotGroupedOrFiltered() const
{
    if (IsGrouped())
        return false;
    for (int col = 0; col < m_sheet.GetColumnCount(); ++col)
        if (m_sheet.GetColumn(col)->GetFilterKind() != 0)
            return false;
    return true;
}
