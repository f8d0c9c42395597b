#pragma once

#include <vector>

class TSheetModel;
struct TPlainSortEntry;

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

private:
    // The source rows of the sort range in their sorted order: through the
    // items and the sheet's compare handler, or without a handler through
    // compact entries (the same order).
    void SortWithHandler(int col, bool ascending, int first, int last, std::vector<int> &sources);
    void SortPlain(int col, bool ascending, int first, int last, std::vector<TPlainSortEntry> &entries,
                   std::vector<int> &sources);
    // The entries of a long column of numbers, read by the workers; false
    // (entries empty) when the column holds another text or cannot be read
    // there.
    bool ReadNumbersShared(int col, double direction, int first, int last, std::vector<TPlainSortEntry> &entries);

    TSheetModel &m_sheet;
};
