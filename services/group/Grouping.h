#pragma once

#include <QString>

#include <utility>
#include <vector>

class TSheetModel;
struct TRowInfo;

// Row kinds of a grouped sheet (TRowInfo::Kind).
enum TRowKind : qint32 { rkData = 0, rkGroupHeader = 1, rkGroupFooter = 2, rkGrandTotal = 3 };

// One summary of a group footer: the numbers of a column's data rows.
struct TFooterSum
{
    int Col = -1;
    long double Sum = 0;
    int Count = 0;
};

// Grouping list rows into an outline: the rows of the sort range are sorted
// by key columns; a header row opens every run of equal keys, a footer row
// with summary formulas closes it when its level asks for one, and a
// grand-total row follows the whole outline. Header rows collapse and expand
// their groups. The grouped state lives in the sheet (its stored grouping
// flag and rows, the row records' kinds and levels, the key columns' flags),
// so that templates keep it.
//
// A group key list lists the keys: "col:ASC|DESC:True|False" items
// separated by ";" (an item "col" alone is ascending with footers, "col:dir"
// has footers).
class TGrouping
{
public:
    explicit TGrouping(TSheetModel &sheet) : m_sheet(sheet) {}

    // Builds the outline; true when done. False without any change for a
    // sheet or range of fewer than two rows, an empty key list, a key
    // column outside the sheet or named twice, while a sort or grouping runs,
    // for merged blocks of unequal sizes (after a warning), and for rows
    // merged over one another in the first key column (header and footer
    // rows are single rows). A column part
    // that is no number raises EConvertError. sortCol (when valid and no key)
    // orders the rows inside the innermost groups.
    bool GroupRows(const QString &keys, int sortCol, bool ascending);
    // Builds the outline again from the key columns at the left edge, with
    // the sort indicator's column and direction; nothing when not grouped.
    void Regroup();
    // Not grouped: the key columns' flags cleared (rows stay as they are).
    void ClearGrouping();
    void SetShowGroupFooter(bool value);

    bool IsGrouped() const;
    int GroupFirstRow() const;
    int GroupLastRow() const;

    // Header rows.
    // The group whose header row holds the view's current cell (row, col).
    void ToggleCurrentGroup(int row, int col);
    void ExpandGroup(int row);
    void CollapseGroup(int row);
    // Walks the group of header `row` (showing its rows when show is set,
    // a deeper group's rows only when that group is expanded); the number of
    // rows the group spans after its header.
    int ShowGroupRows(int row, bool show);
    // Marks where the group of header `row` and the groups in it end for the
    // painters (TRowInfo::GroupEndLevel); the rows it spans, as ShowGroupRows.
    int MarkGroupEnds(int row);
    bool IsGroupExpanded(int row) const;
    void SetGroupExpanded(int row, bool value);

    // The summary of column col in footer or grand-total row footerRow over
    // the rows firstRow .. lastRow (formulas) or the numbers in sum.
    void WriteFooterCell(int footerRow, int col, int firstRow, int lastRow, const TFooterSum &sum);

    // Queries of editing, painting and printing.
    bool IsGroupLockedCell(int row, int col) const;
    bool IsCellTextShown(int row, int col) const;
    // The row's kind; expanded: a header's Expanded word (else 0); level: its
    // level - 1 on a grouped sheet (else -1). 0, 0 and -1 for an invalid row.
    int GetGroupRowInfo(int row, int &expanded, int &level) const;
    bool NotGroupedOrFiltered() const;

    // The key list of the key columns at the sheet's left edge (each
    // column with Grouped set, up to the first without), in their own
    // directions, column col in `ascending`'s; empty when there are none.
    static QString LeadingKeyList(const TSheetModel &sheet, int col, bool ascending);

private:
    struct TKey;
    TRowInfo *Info(int row) const;
    void ShowRow(int row);
    void HideRow(int row);
    // Merges of one column again, no text, no picture (rows reused as headers
    // and footers).
    void ResetRowCells(int row);
    void LoadGlyph(int row, bool expanded);
    int NearestTopHeader(int row) const;
    void LayOutFrom(int row);
    // The number a data row adds to a summary: its text's, a formula's
    // value; 0 for anything else.
    long double SummaryValue(int row, int col) const;
    // The sheet's formulas evaluated once the outline stands: the summaries
    // written, each after those its range holds, then any other.
    void RecalcSummariesFirst();

    TSheetModel &m_sheet;
    // Where the summaries written as formulas lie, in the order written:
    // each after those its range holds.
    std::vector<std::pair<int, int>> m_writtenFormulas; // row, column
};
