#pragma once

#include <QString>

#include <memory>
#include <vector>

class TSheetModel;
class TSortList;
class TVorColumn;

// The auto-filter: each column may carry one filter (FilterKind 1 top-N,
// 2 custom, 3 blanks, 4 non-blanks; 0 none), and an ordinary row of the
// filter range (FilterBeginRow .. FilterEndRow) shows only while its text
// passes the filter of every column.
class TAutoFilter
{
public:
    explicit TAutoFilter(TSheetModel &sheet);
    ~TAutoFilter();

    // One filtering pass. Nothing while the sheet is grouped or when the
    // OnBeforeFilter handler refuses.
    void ApplyFilters();
    // Every column's kind back to 0; true when one had a filter. The rows
    // show again with the next pass.
    bool ClearFilters();

    // The filter range, inclusive.
    void FilterRange(int &first, int &last) const;
    // One item per row of the filter range with its text in column col,
    // sorted (ascending or not); true when every text was a number or empty.
    bool BuildTopNList(int col, bool ascending, TSortList &list) const;

    // The column's filter passes text. topN: the column's top-N list of this
    // pass (nil: none built, every text passes); topNNumeric: its numeric
    // flag; rangeRows: the rows of the filter range, the base of percentages.
    static bool ColumnFilterAccepts(const TVorColumn &column, const QString &text, const TSortList *topN,
                                    bool topNNumeric, int rangeRows);

private:
    TSheetModel &m_sheet;
};

// One condition of a custom filter (operator codes 1 to 12; 0 is none).
bool CustomConditionAccepts(int op, const QString &text, const QString &operand, bool numeric);
