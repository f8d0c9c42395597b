#pragma once

#include <vector>

class TSheetModel;
struct TSortData;

// Sorting the rows of a sheet by one column, in place: the rows of the sort
// range (SortBeginRow .. SortEndRow, the body rows of a bound sheet) change
// places with their sizes, records and cells; on a grouped sheet the
// grouping is built again in the new direction instead.
class TRowSort
{
public:
    explicit TRowSort(TSheetModel &sheet) : m_sheet(sheet) {}

    // True when the rows were sorted (or regrouped). False without effect for
    // an invalid column, while a sort or grouping runs, and for merged blocks
    // of unequal sizes (after a warning).
    bool SortByColumn(int col, bool ascending);

    // The rows a sort or grouping works on, inclusive (last < first: none).
    void SortRange(int &first, int &last) const;
    // The merges of the sort range do not cut it into blocks of one height.
    bool SortRangeHasUnequalMerges() const;
    // A bound sheet whose dataset holds records: its body rows are the list.
    bool BoundToRecords() const;
    // The list's items go to rows first, first + span, first + 2 x span, ...
    // in list order, their rows exchanging places with those rows.
    void PlaceItems(const std::vector<TSortData *> &items, int first, int span);

private:
    TSheetModel &m_sheet;
};
