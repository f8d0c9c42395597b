#pragma once

#include "model/GridTypes.h"
#include "model/ObjList.h"
#include "model/SheetAxis.h"

#include <QSet>

class TCellInfo;
class TSheetModel;

// The sheet's merged ranges. A merge lives on its top-left cell (the master),
// whose style record holds the spans; every other cell of the range is
// covered and points back at it. The index lists the masters, so that
// structural changes and range growth need not search the cells.
class TMergeIndex
{
public:
    explicit TMergeIndex(TSheetModel &sheet) : m_sheet(sheet) {}
    TMergeIndex(const TMergeIndex &) = delete;
    TMergeIndex &operator=(const TMergeIndex &) = delete;

    int Count() const { return m_masters.GetCount(); }
    TCellInfo *Master(int index) const { return m_masters.Get(index); }
    bool Contains(const TCellInfo *cell) const { return m_listed.contains(cell); }
    const TTypedObjList<TCellInfo> &Masters() const { return m_masters; }
    void Add(TCellInfo *cell);
    void Remove(TCellInfo *cell);
    // Forgets every master (the cells stay as they are).
    void Clear()
    {
        m_masters.Clear();
        m_listed.clear();
    }
    // Drops masters that are covered themselves or span one cell only.
    void DropSwallowed();

    // Shows every covered cell again (before a structural change).
    void ClearMarks();
    // Bounds every span by the sheet, drops one-cell spans and marks the
    // covered cells again (after a structural change).
    void Refresh();
    // Splits the merges at the edges of lines start .. start + count - 1
    // along the axis, before that block is deleted or moved; Refresh
    // re-marks afterwards.
    void SplitAt(TAxisKind axis, int start, int count);
    // Every merge that straddles the border between lines line - 1 and line
    // of the axis becomes two: the master keeps the lines before the border,
    // a new master at `line` takes the rest (same span across the axis).
    void SplitAtBoundary(TAxisKind axis, int line);
    // The smallest range containing `range` that cuts no merge. Unlike the
    // selection's growth it never widens to whole rows: a formula range means
    // the cells it names.
    TGridRange Grow(TGridRange range) const;

private:
    // Makes the cell at (row, col) the master of a freshly split-off merge of
    // rows x cols and points the cells it covers at it.
    void AddSplitMaster(int row, int col, int rows, int cols);
    // Drops every master the test names, keeping the others in their order.
    template <class Test>
    void DropWhere(Test drops);

    TSheetModel &m_sheet;
    TTypedObjList<TCellInfo> m_masters;
    // The masters again, for membership: a workbook brings tens of thousands
    // of merges, and every cell that goes asks whether it is one.
    QSet<const TCellInfo *> m_listed;
};
