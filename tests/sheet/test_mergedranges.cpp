/*
 * Checks that merged ranges and the sheet's merge list agree after merging, selecting, inserting,
 * deleting and copying formats. Merges turns the list into inclusive ranges that a test can
 * compare, and ExpectMergesExact checks the list against the cells in both directions. Fixed
 * examples come first. Two seeded random tests then run long series of changes, one against a
 * simple model of the ranges and one against the consistency rules alone. The tests that don't
 * resize it work on a sheet of 6 x 6.
 */
#include <gtest/gtest.h>

#include "platform/Prompts.h"
#include "sheet/VorGrids.h"
#include "support/DamageLog.h"

#include <QSet>

#include <algorithm>
#include <random>
#include <tuple>

namespace {

class MergedRangesTest : public ::testing::Test
{
protected:
    // Declared before the grid, so it exists when the grid is constructed and is destroyed after
    // it.
    ScriptedPrompts prompts;
    TVorGrid grid;

    // The merges as (top, left, bottom, right), in merge-list order.
    QList<TGridRange> Merges() const
    {
        QList<TGridRange> merges;
        const TTypedObjList<TCellInfo> &list = grid.GetMergeList();
        for (int i = 0; i < list.GetCount(); ++i) {
            const TCellInfo *m = list.Get(i);
            // Both ends are inclusive: a master in row 1 spanning 3 rows ends at 1 + 3 - 1 = 3.
            merges.append(
                TGridRange{m->GetRow(), m->GetCol(), m->GetRow() + m->GetRows() - 1, m->GetCol() + m->GetCols() - 1});
        }
        return merges;
    }

    // The consistency check, and beyond it: the merge list holds exactly the
    // shown cells whose span is more than one cell, and every covered cell
    // lies inside the listed merge of its master. Format copies may leave
    // entries that became single covered cells until the next refresh; those
    // are skipped when allowed.
    void ExpectMergesExact(bool allowStaleSingles = false)
    {
        const QStringList errors = grid.CheckConsistency();
        EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
        QSet<const TCellInfo *> listed;
        for (int i = 0; i < grid.GetMergeList().GetCount(); ++i) {
            const TCellInfo *entry = grid.GetMergeList().Get(i);
            // An entry spanning one cell is left out of the set here, so the checks below treat it
            // as if it were not listed.
            if (allowStaleSingles && entry->GetRows() * entry->GetCols() <= 1)
                continue;
            listed.insert(entry);
        }
        for (int r = 0; r < grid.GetRows(); ++r) {
            for (int c = 0; c < grid.GetCols(); ++c) {
                const TCellInfo *cell = grid.GetCell(r, c);
                if (!cell)
                    continue;
                // A master is a shown cell that spans more than one position. The comparison below
                // fails both for a master missing from the list and for a listed cell that is no
                // master.
                const bool master = cell->IsShownCell() && cell->GetRows() * cell->GetCols() > 1;
                EXPECT_EQ(master, listed.contains(cell)) << "(" << r << ", " << c << ")";
                if (cell->IsShownCell())
                    continue;
                const TCellInfo *owner = grid.GetCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol());
                // ASSERT_TRUE leaves this helper and not the test that called it, which is why the
                // random tests look at HasFailure afterwards.
                ASSERT_TRUE(owner && listed.contains(owner)) << "(" << r << ", " << c << ") has no listed master";
                // The end of the span is exclusive here: a master in row 1 with 2 rows reaches row
                // 2, as 1 + 2 > 2, but not row 3.
                EXPECT_TRUE(owner->GetRow() + owner->GetRows() > r && owner->GetCol() + owner->GetCols() > c)
                    << "(" << r << ", " << c << ") lies outside its master's span";
            }
        }
    }
};

} // namespace

TEST_F(MergedRangesTest, RangesThatCannotMergeChangeNothing)
{
    // In order: a single cell, a bottom row past the last row 5, a negative top, a top below the
    // bottom, and a left beyond the right.
    const TGridRange refused[] = {{2, 2, 2, 2}, {1, 1, 6, 2}, {-1, 0, 1, 1}, {3, 1, 2, 2}, {1, 3, 2, 2}};
    for (const TGridRange &r : refused)
        grid.MergeCells(r.Top, r.Left, r.Bottom, r.Right);
    EXPECT_EQ(grid.GetMergeList().GetCount(), 0);
    // The list keeps a slot for each of the 6 x 6 positions, and a slot without a cell object is
    // null.
    EXPECT_EQ(grid.GetCellList().GetCount(), 36);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(grid.GetCellList().GetItem(i), nullptr) << "no cell object was created";
    grid.SetRows(0);
    grid.MergeCells(0, 0, 1, 1);
    EXPECT_EQ(grid.GetMergeList().GetCount(), 0);
}

TEST_F(MergedRangesTest, MergingMarksTheCoveredCells)
{
    // Earlier damage is dropped so that the count below belongs to the merge alone.
    DamageOf(grid).Clear();
    grid.MergeCells(1, 2, 3, 3);
    ASSERT_EQ(Merges(), (QList<TGridRange>{{1, 2, 3, 3}}));
    for (int r = 1; r <= 3; ++r) {
        for (int c = 2; c <= 3; ++c) {
            const TCellInfo *cell = grid.GetCell(r, c);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->IsShownCell(), r == 1 && c == 2);
        }
    }
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 1) << "merging repaints the sheet once";
    ExpectMergesExact();
}

TEST_F(MergedRangesTest, OverlappingMergesBecomeOne)
{
    grid.MergeCells(1, 1, 2, 2);
    // The two ranges share cell (2, 2), so the result is the rectangle around both: rows 1 to 3,
    // columns 1 to 4.
    grid.MergeCells(2, 2, 3, 4);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{1, 1, 3, 4}}));
    ExpectMergesExact();

    // The widened range starts left of the requested one: the merge moves
    // to its top-left cell.
    grid.MergeCells(0, 2, 1, 5);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{0, 1, 3, 5}}));
    EXPECT_TRUE(grid.GetCell(0, 1)->IsShownCell());
    EXPECT_FALSE(grid.GetCell(0, 2)->IsShownCell());
    ExpectMergesExact();
}

TEST_F(MergedRangesTest, MergingInsideAMergeShrinksIt)
{
    grid.MergeCells(0, 0, 2, 2);
    // The new range starts at the existing master and lies inside its span. Here the merge takes
    // the smaller size instead of growing to cover both, and the cells left outside are shown
    // again.
    grid.MergeCells(0, 0, 1, 1);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{0, 0, 1, 1}}));
    EXPECT_TRUE(grid.GetCell(2, 2)->IsShownCell());
    EXPECT_TRUE(grid.GetCell(0, 2)->IsShownCell());
    ExpectMergesExact();
}

TEST_F(MergedRangesTest, ExpandingARangeFollowsChainsOfMerges)
{
    grid.MergeCells(0, 2, 1, 3);
    grid.MergeCells(1, 4, 4, 4);
    grid.MergeCells(4, 0, 5, 1);
    // The range touches the first merge and grows to column 3 and row 1. The second merge starts
    // in column 4, so the growth ends there.
    EXPECT_EQ(grid.ExpandRangeByMerges(0, 0, 0, 2), (TGridRange{0, 0, 1, 3}));
    // One merge leads to the next: taking in the first brings row 1 into the range, where column 4
    // belongs to the second merge, which carries the range down to row 4.
    EXPECT_EQ(grid.ExpandRangeByMerges(0, 3, 0, 4), (TGridRange{0, 2, 4, 4}));
    EXPECT_EQ(grid.ExpandRangeByMerges(4, 3, 0, 1), (TGridRange{0, 0, 5, 3})) << "corners in any order";
    EXPECT_EQ(grid.ExpandRangeByMerges(5, 5, 5, 5), (TGridRange{5, 5, 5, 5}));
    grid.SetOptions(WithOption(grid.GetOptions(), vgoRowSelect, true));
    // Row 3 is widened to columns 0 to 5 and meets the merge in column 4. That adds rows 1 to 4,
    // which touch the other two merges and stretch the range to rows 0 and 5.
    EXPECT_EQ(grid.ExpandRangeByMerges(3, 5, 3, 5), (TGridRange{0, 0, 5, 5}))
        << "whole rows, and every merge they touch";
}

TEST_F(MergedRangesTest, MergingTheSelectionGrowsItAndKeepsTheCurrentCellInside)
{
    grid.MergeSelection();
    EXPECT_EQ(grid.GetMergeList().GetCount(), 0) << "nothing without a selection";

    grid.MergeCells(2, 3, 3, 3);
    grid.SetCurrentCellQuiet(2, 2);
    grid.SetSelectionQuiet(TGridRange{1, 1, 2, 3});
    // The selection covers (2, 3), the master of the merge made above, so the range grows down to
    // row 3 before it is merged.
    grid.MergeSelection();
    EXPECT_EQ(Merges(), (QList<TGridRange>{{1, 1, 3, 3}}));
    EXPECT_EQ(grid.GetSelection(), (TGridRange{1, 1, 3, 3}));
    EXPECT_EQ(grid.GetCurrentRow(), 2) << "a current cell inside the range stays";
    EXPECT_EQ(grid.GetCurrentCol(), 2);

    grid.SetCurrentCellQuiet(5, 5);
    grid.SetSelectionQuiet(TGridRange{4, 0, 5, 1});
    grid.MergeSelection();
    EXPECT_EQ(grid.GetCurrentRow(), 4) << "a current cell outside moves to the top-left";
    EXPECT_EQ(grid.GetCurrentCol(), 0);
    // The linear index is row times column count plus column, 4 * 6 + 0, and has to move together
    // with the row and column.
    EXPECT_EQ(grid.GetCurrentIndex(), 4 * 6);
    ExpectMergesExact();
}

TEST_F(MergedRangesTest, DeletingColumnsOfAMerge)
{
    grid.MergeCells(1, 1, 2, 3);
    grid.DeleteCol(2);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{1, 1, 2, 2}})) << "the middle column goes, the rest stays merged";
    ExpectMergesExact();

    // Column 1 holds the master. The column after it moves into its place and has to take over the
    // two-row span.
    grid.DeleteCol(1);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{1, 1, 2, 1}})) << "the next column keeps the rows merged";
    ExpectMergesExact();

    // Two deletions left four columns. The results below count on the resize leaving no merge
    // behind: the old one at rows 1 to 2 of column 1 shares (1, 1) with the next range and would
    // widen it to row 2.
    grid.SetCols(6);
    grid.MergeCells(0, 1, 1, 3);
    grid.DeleteCol(1);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{0, 1, 1, 2}})) << "the next column takes over as master";
    ExpectMergesExact();

    grid.MergeCells(3, 4, 5, 4);
    grid.DeleteCol(4);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{0, 1, 1, 2}})) << "a merge inside the deleted column goes with it";
    ExpectMergesExact();
}

TEST_F(MergedRangesTest, InsertingAndDeletingRowsAroundAMerge)
{
    grid.SetRows(8);
    grid.MergeCells(2, 1, 4, 2);
    grid.InsertRows(1, 2, false);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{4, 1, 6, 2}})) << "rows above push the merge down";
    ExpectMergesExact();

    // Row 5 lies inside the merge, which keeps its three rows from 4 to 6. The former last row is
    // pushed to row 7 and becomes an ordinary shown cell again.
    grid.InsertRows(5, 1, false);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{4, 1, 6, 2}})) << "the span stays; the last row falls out";
    EXPECT_TRUE(grid.GetCell(7, 1)->IsShownCell());
    ExpectMergesExact();

    // Row 4 is the master's own row, so the row below moves up and takes the merge over with one
    // row less.
    grid.DeleteRow(4);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{4, 1, 5, 2}}));
    ExpectMergesExact();
    grid.DeleteRow(5);
    // A single row is left, but it still spans two columns, so the merge stays listed.
    EXPECT_EQ(Merges(), (QList<TGridRange>{{4, 1, 4, 2}}));
    ExpectMergesExact();
}

TEST_F(MergedRangesTest, RefreshDropsSingleCellEntries)
{
    TCellInfo *single = grid.EnsureCell(3, 3);
    grid.MergeCells(0, 0, 1, 0);
    // This entry spans one cell, which no merge would produce. It is added twice to show that the
    // list holds it once, next to the real merge.
    grid.AddMergedCell(single);
    grid.AddMergedCell(single);
    EXPECT_EQ(grid.GetMergeList().GetCount(), 2) << "no entry twice";
    grid.RefreshMerges();
    EXPECT_EQ(Merges(), (QList<TGridRange>{{0, 0, 1, 0}}));
    ExpectMergesExact();
}

// Merges stay right through many inserts and deletes: rows inserted at or
// above a merge push it down, rows inserted inside leave its span as it is,
// deleted rows and columns shrink it, and nothing of one cell stays listed.
TEST_F(MergedRangesTest, MergeListFollowsStructuralChanges)
{
    // The fixed seed repeats the same series on each run with the same standard library, so a
    // reported round and step can be found again.
    std::mt19937 random(20240611);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 40; ++round) {
        // The model starts each round empty, so the round counts on the resize leaving no merges
        // from the round before.
        grid.SetRows(9);
        grid.SetCols(9);
        QList<TGridRange> model;
        for (int m = 0; m < 4; ++m) {
            const int top = pick(0, 7), left = pick(0, 7);
            const TGridRange wanted{top, left, qMin(8, top + pick(0, 2)), qMin(8, left + pick(0, 2))};
            // Starting out true for a single cell skips it the same way as an overlap, since the
            // grid would refuse to merge it.
            bool overlaps = wanted.Top == wanted.Bottom && wanted.Left == wanted.Right;
            // Two ranges are apart when one ends before the other begins, in rows or in columns.
            // Overlapping ones are skipped because the grid would unite them, which this model
            // does not follow.
            for (const TGridRange &r : model)
                overlaps = overlaps || !(r.Bottom < wanted.Top || r.Top > wanted.Bottom || r.Right < wanted.Left ||
                                         r.Left > wanted.Right);
            if (overlaps)
                continue;
            grid.MergeCells(wanted.Top, wanted.Left, wanted.Bottom, wanted.Right);
            model.append(wanted);
        }
        for (int step = 0; step < 6; ++step) {
            const int op = pick(0, 2);
            if (op == 0) {
                // Six steps remove at most six of the nine rows or columns, so at least three
                // remain and the position picked is a valid one.
                const int at = pick(0, grid.GetRows() - 1), count = pick(1, 2);
                grid.InsertRows(at, count, false);
                for (TGridRange &r : model) {
                    // For a merge in rows 4 to 6, an insert at 4 or above moves it, while an
                    // insert at 5 or 6 leaves the range unchanged.
                    if (r.Top >= at) {
                        r.Top += count;
                        r.Bottom += count;
                    }
                }
            } else {
                const bool rows = op == 1;
                const int at = pick(0, (rows ? grid.GetRows() : grid.GetCols()) - 1);
                if (rows)
                    grid.DeleteRow(at);
                else
                    grid.DeleteCol(at);
                QList<TGridRange> kept;
                for (TGridRange r : model) {
                    // The references point into the loop's own copy of the range, so the same
                    // arithmetic serves rows and columns.
                    int &first = rows ? r.Top : r.Left;
                    int &last = rows ? r.Bottom : r.Right;
                    // For a merge over 4 to 6, deleting 2 gives 3 to 5, deleting 4 gives 4 to 5,
                    // and deleting 7 changes nothing. A merge over 4 alone becomes 4 to 3, an
                    // empty range that is dropped below.
                    if (at < first)
                        --first;
                    if (at <= last)
                        --last;
                    if (last >= first)
                        kept.append(r);
                }
                model = kept;
            }
            QList<TGridRange> expected;
            for (TGridRange r : model) {
                r.Bottom = qMin(r.Bottom, grid.GetRows() - 1);
                r.Right = qMin(r.Right, grid.GetCols() - 1);
                // A range worn down to one cell is no merge any more and has to be gone from the
                // grid's list as well.
                if (r.Top != r.Bottom || r.Left != r.Right)
                    expected.append(r);
            }
            model = expected;
            QList<TGridRange> actual = Merges();
            // Merges don't overlap, so the top-left cell is enough to order them, and the
            // comparison doesn't depend on the order of the merge list.
            auto order = [](const TGridRange &a, const TGridRange &b) {
                return std::tie(a.Top, a.Left) < std::tie(b.Top, b.Left);
            };
            std::sort(actual.begin(), actual.end(), order);
            std::sort(expected.begin(), expected.end(), order);
            ASSERT_EQ(actual, expected) << "round " << round << " step " << step;
            ExpectMergesExact();
            // Failures inside the helper don't end this test. Without the return, the remaining
            // steps would go on from a broken state and bury the first message.
            if (HasFailure())
                return;
        }
    }
}

TEST_F(MergedRangesTest, FormatCopiesKeepTheMergeListExact)
{
    std::mt19937 random(7);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 30; ++round) {
        grid.SetRows(7);
        grid.SetCols(7);
        for (int m = 0; m < 4; ++m) {
            // Tops and lefts up to 5 plus one stay within the 7 x 7 sheet. Overlaps and single
            // cells are let through here, because no model is kept and the grid may unite or
            // refuse them.
            const int top = pick(0, 5), left = pick(0, 5);
            grid.MergeCells(top, left, top + pick(0, 1), left + pick(0, 1));
        }
        for (int step = 0; step < 5; ++step) {
            switch (pick(0, 3)) {
            case 0:
                grid.InsertRows(pick(0, grid.GetRows() - 1), pick(1, 2), true);
                break;
            case 1:
                grid.InsertCols(pick(0, grid.GetCols() - 1), pick(1, 2));
                break;
            case 2:
                grid.AppendRows(1, true);
                break;
            default:
                grid.AppendCols(1, true);
                break;
            }
            // Checked twice: straight after the change with leftover single-cell entries
            // tolerated, then after the refresh, which must have removed them.
            ExpectMergesExact(true);
            grid.RefreshMerges();
            ExpectMergesExact();
            if (HasFailure())
                return;
        }
    }
}

TEST_F(MergedRangesTest, SpanRectanglesCoverTheWholeMergeFromAnyOfItsCells)
{
    grid.MergeCells(1, 1, 2, 3);
    const QRect first = grid.CellRect(1, 1);
    const QRect last = grid.CellRect(2, 3);
    const QRect expected = first.united(last);
    const QRect expectedPrint = grid.CellRectForPrint(1, 1).united(grid.CellRectForPrint(2, 3));
    ASSERT_FALSE(expected.isEmpty());
    // The master, the opposite corner and a covered cell between them must give the same
    // rectangle.
    for (const auto &[row, col] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{1, 2}}) {
        const TCellInfo *cell = grid.GetCell(row, col);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->SpanRect(), expected) << row << "," << col;
        EXPECT_EQ(cell->SpanRectForPrint(), expectedPrint) << row << "," << col;
    }
    // A cell outside any merge answers its own rectangle.
    const TCellInfo *plain = grid.EnsureCell(4, 4);
    EXPECT_EQ(plain->SpanRectForPrint(), grid.CellRectForPrint(4, 4));
    EXPECT_EQ(plain->SpanRect(), grid.CellRect(4, 4));
}
