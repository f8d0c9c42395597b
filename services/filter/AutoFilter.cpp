#include "services/filter/AutoFilter.h"

#include <cmath>

#include "model/SheetModel.h"
#include "model/VorColumn.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextOrder.h"
#include "services/common/BusyCursor.h"
#include "services/common/ListTexts.h"
#include "services/sort/SortItems.h"

namespace {

// A text as a number, or the fallback when it is none.
double NumberOr(const QString &text, double fallback)
{
    double value = 0;
    return ReadNumber(text, value) ? value : fallback;
}

// The top-N count of the column over a range of `rangeRows` rows: N items,
// or N percent of the rows, halves to the even neighbour.
int TopNCount(const TVorColumn &column, int rangeRows)
{
    if (column.GetFilterTopIsItems())
        return column.GetFilterTopCount();
    return int(std::nearbyint(double(rangeRows) * column.GetFilterTopCount() / 100.0));
}

bool TopNAccepts(const TVorColumn &column, const QString &text, const TSortList *topN, bool numeric, int rangeRows)
{
    if (!topN)
        return true;
    const int count = qMin(topN->Count(), TopNCount(column, rangeRows));
    // A count of nothing keeps nothing.
    if (count <= 0)
        return false;
    const TSortData &threshold = *topN->At(count - 1);
    const bool largest = column.GetFilterTop();
    if (numeric) {
        // Texts that are no numbers fall outside: below the largest values,
        // above the smallest.
        const double value = NumberOr(text, largest ? -1 : 1);
        return largest ? value >= threshold.Value : value <= threshold.Value;
    }
    // In the order the list was sorted by, so that exactly the rows up to
    // the threshold pass.
    const int order = TextOrder::Compare(text, threshold.Text);
    return largest ? order >= 0 : order <= 0;
}

bool CustomAccepts(const TCustomFilter &filter, const QString &text)
{
    const bool numeric = filter.NumericCompare != 0;
    const int op1 = filter.Operator1;
    const int op2 = filter.Operator2;
    if (op1 == 0)
        return op2 == 0 || CustomConditionAccepts(op2, text, filter.Value2, numeric);
    const bool first = CustomConditionAccepts(op1, text, filter.Value1, numeric);
    if (op2 == 0)
        return first;
    const bool second = CustomConditionAccepts(op2, text, filter.Value2, numeric);
    return filter.AndJoin != 0 ? first && second : first || second;
}

} // namespace

bool CustomConditionAccepts(int op, const QString &text, const QString &operand, bool numeric)
{
    if (numeric && op >= 1 && op <= 6) {
        // Each side falls back on its own default when it is no number.
        const double row = NumberOr(text, 0);
        switch (op) {
        case 1:
            return row == NumberOr(operand, -1);
        case 2:
            return row != NumberOr(operand, 0);
        case 3:
            return row > NumberOr(operand, 1);
        case 4:
            return row >= NumberOr(operand, 1);
        case 5:
            return row < NumberOr(operand, -1);
        default:
            return row <= NumberOr(operand, -1);
        }
    }
    // Lengths and positions count UTF-16 code units.
    const auto equalText = [](const QString &a, const QString &b) {
        return a.size() == b.size() && CompareTextAnsi(a, b) == 0;
    };
    switch (op) {
    case 1:
        return equalText(text, operand);
    case 2:
        return !equalText(text, operand);
    case 3:
        return CompareTextAnsi(text, operand) > 0;
    case 4:
        return CompareTextAnsi(text, operand) >= 0;
    case 5:
        return CompareTextAnsi(text, operand) < 0;
    case 6:
        return CompareTextAnsi(text, operand) <= 0;
    case 7:
    case 8:
        return (CompareTextAnsi(text.left(operand.size()), operand) == 0) == (op == 7);
    case 9:
    case 10:
        return (CompareTextAnsi(text.right(operand.size()), operand) == 0) == (op == 9);
    case 11:
    case 12:
        return (!operand.isEmpty() && text.contains(operand, Qt::CaseSensitive)) == (op == 11);
    default:
        return true;
    }
}

TAutoFilter::TAutoFilter(TSheetModel &sheet) : m_sheet(sheet) {}

TAutoFilter::~TAutoFilter() = default;

void TAutoFilter::FilterRange(int &first, int &last) const
{
    first = m_sheet.GetFilterBeginRow();
    last = m_sheet.GetFilterEndRow() == -1 ? m_sheet.GetRows() - 1 : m_sheet.GetFilterEndRow();
    first = qMax(first, 0);
    last = qMin(last, m_sheet.GetRows() - 1);
}

bool TAutoFilter::ClearFilters()
{
    bool had = false;
    for (int col = 0; col < m_sheet.GetColumnCount(); ++col) {
        TVorColumn *column = m_sheet.GetColumn(col);
        if (column->GetFilterKind() != 0) {
            had = true;
            column->SetFilterKind(0);
        }
    }
    if (had)
        m_sheet.InvalidateColumnTitleBar();
    return had;
}

bool TAutoFilter::BuildTopNList(int col, bool ascending, TSortList &list) const
{
    int first = 0;
    int last = -1;
    FilterRange(first, last);
    bool numeric = true;
    for (int row = first; row <= last; ++row) {
        bool covered = false;
        const QString text = ListText(m_sheet, row, col, covered);
        TSortData &item = list.Add();
        item.Col = col;
        item.Ascending = ascending;
        item.Row = row;
        if (covered)
            continue; // an empty text and 0, whatever the mode
        item.Text = text;
        if (numeric && ReadListNumber(text, item.Value) == TListNumber::NotNumber)
            numeric = false;
    }
    if (!numeric)
        list.MakeTextKeys();
    const TSortCompare compare(m_sheet, list, {numeric});
    SortItems(list.Order(), 0, list.Count() - 1, compare);
    return numeric;
}

bool TAutoFilter::ColumnFilterAccepts(const TVorColumn &column, const QString &text, const TSortList *topN,
                                      bool topNNumeric, int rangeRows)
{
    switch (column.GetFilterKind()) {
    case 0:
        return true;
    case 1:
        return TopNAccepts(column, text, topN, topNNumeric, rangeRows);
    case 2:
        return CustomAccepts(column.GetCustomFilter(), text);
    case 3:
        return text.isEmpty();
    case 4:
        return !text.isEmpty();
    default:
        return false;
    }
}

void TAutoFilter::ApplyFilters()
{
    if (m_sheet.GetGrouped())
        return;
    bool canFilter = true;
    if (const TFilterEvent &before = m_sheet.Events().OnBeforeFilter)
        before(m_sheet.Sender(), canFilter);
    if (!canFilter)
        return;
    TBusyCursor cursor;
    int first = 0;
    int last = -1;
    FilterRange(first, last);
    // The range as percentages count it: the end row as set, resolved.
    const int endRow = m_sheet.GetFilterEndRow() == -1 ? m_sheet.GetRows() - 1 : m_sheet.GetFilterEndRow();
    const int rangeRows = endRow - m_sheet.GetFilterBeginRow() + 1;
    {
        TSheetModel::TUpdateGuard counting(m_sheet, TSheetModel::TUpdateGuard::TMode::Lower);

        struct TFiltered
        {
            int Col;
            const TVorColumn *Column;
            std::unique_ptr<TSortList> TopN; // this pass's top-N list
            bool TopNNumeric = false;
        };
        std::vector<TFiltered> filtered;
        for (int col = 0; col < m_sheet.GetColumnCount(); ++col) {
            const TVorColumn *column = m_sheet.GetColumn(col);
            if (column->GetFilterKind() == 0)
                continue;
            TFiltered entry{col, column, nullptr, false};
            if (column->GetFilterKind() == 1) {
                // Sorted so that the values to keep come first.
                entry.TopN = std::make_unique<TSortList>();
                entry.TopNNumeric = BuildTopNList(col, !column->GetFilterTop(), *entry.TopN);
            }
            filtered.push_back(std::move(entry));
        }

        TSheetAxis &rows = m_sheet.RowAxis();
        for (int row = first; row <= last; ++row) {
            const TRowInfo *info = m_sheet.GetRowInfo(row);
            if (!info || info->Kind != 0)
                continue;
            bool shown = true;
            for (const TFiltered &entry : filtered) {
                bool covered = false;
                const QString text = ListText(m_sheet, row, entry.Col, covered);
                if (!ColumnFilterAccepts(*entry.Column, text, entry.TopN.get(), entry.TopNNumeric, rangeRows)) {
                    shown = false;
                    break;
                }
            }
            TAxisLine &line = rows.RawLine(row);
            if (line.Visible == shown)
                continue;
            // The stored height is kept while hidden; a row hidden by a
            // height of 0 shows with that height again.
            line.Visible = shown;
            line.Size = shown ? line.StoredSize : 0;
            line.Units = shown ? line.SavedUnits : 0;
        }
        m_sheet.RecalcPositions(TAxisKind::Rows, 0);
    }
    // Told once the count is down again, so that what follows the layout
    // (the page lines among it) follows it now rather than at the end of a
    // bracket this filter never opened.
    m_sheet.UpdatePageExtent();
    if (m_sheet.GetUpdateCount() == 0)
        m_sheet.RecalcFormulas(false);
    if (const TNotifyEvent &filteredEvent = m_sheet.Events().OnFiltered)
        filteredEvent(m_sheet.Sender());
    if (m_sheet.GetUpdateCount() == 0)
        m_sheet.InvalidateGrid();
}
