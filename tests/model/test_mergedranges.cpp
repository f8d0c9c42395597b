/*
 * Checks merged cell ranges in a sheet: which requests are refused, how overlapping ones combine,
 * and how merges follow inserted and deleted rows and columns. The sheet keeps a list of master
 * cells, the top-left cells that carry a span, and most checks compare the ranges read from it
 * with expected ones. Two tests use random operations: one keeps its own simple list of ranges
 * beside the sheet, the other relies on ExpectMergesExact alone.
 */
#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/Prompts.h"
#include "support/model/Consistency.h"
#include "support/model/ModelDamageLog.h"
#include "support/model/Options.h"

#include <algorithm>
#include <random>
#include <tuple>

namespace {

class MergedRangesTest : public ::testing::Test
{
protected:
    ScriptedPrompts prompts;
    TSheetModel sheet;
    // Takes the sheet in its initialiser, so it has to be declared after it. It is then also
    // destroyed before the sheet.
    TModelDamageLog damage{sheet};

    QList<TGridRange> Merges() const { return MergeRanges(sheet); }
    // The leading :: is needed, as this method hides the free function of the same name. Passing
    // true is meant for the moment before Refresh, when entries of one cell may still be listed.
    void ExpectMergesExact(bool allowStaleSingles = false) { ::ExpectMergesExact(sheet, allowStaleSingles); }
};

} // namespace

TEST_F(MergedRangesTest, RangesThatCannotMergeChangeNothing)
{
    // Given as top, left, bottom, right: a single cell, a bottom past the last row 5, a negative
    // top, a bottom above the top and a right edge before the left one.
    const TGridRange refused[] = {{2, 2, 2, 2}, {1, 1, 6, 2}, {-1, 0, 1, 1}, {3, 1, 2, 2}, {1, 3, 2, 2}};
    for (const TGridRange &r : refused)
        sheet.MergeCells(r.Top, r.Left, r.Bottom, r.Right);
    EXPECT_EQ(sheet.Merges().Masters().GetCount(), 0);
    // Six rows by six columns. The entries are checked for null because a refused merge must not
    // leave new cells behind either.
    EXPECT_EQ(sheet.GetCellList().GetCount(), 36);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(sheet.GetCellList().GetItem(i), nullptr) << "no cell object was created";
    // Without rows even a range at the origin lies outside the sheet.
    sheet.SetRows(0);
    sheet.MergeCells(0, 0, 1, 1);
    EXPECT_EQ(sheet.Merges().Masters().GetCount(), 0);
}

TEST_F(MergedRangesTest, MergingMarksTheCoveredCells)
{
    // Drops whatever was logged so far, so that the count below belongs to this merge alone.
    damage.Clear();
    sheet.MergeCells(1, 2, 3, 3);
    ASSERT_EQ(Merges(), (QList<TGridRange>{{1, 2, 3, 3}}));
    for (int r = 1; r <= 3; ++r) {
        for (int c = 2; c <= 3; ++c) {
            const TCellInfo *cell = sheet.GetCell(r, c);
            ASSERT_NE(cell, nullptr);
            // Only the top-left cell stays shown; the other five of the range are covered.
            EXPECT_EQ(cell->IsShownCell(), r == 1 && c == 2);
        }
    }
    EXPECT_EQ(damage.Damage().WholeGrid, 1) << "merging repaints the sheet once";
    ExpectMergesExact();
}

TEST_F(MergedRangesTest, OverlappingMergesBecomeOne)
{
    sheet.MergeCells(1, 1, 2, 2);
    // The two share cell (2, 2), so the result is the rectangle around both, from (1, 1) to (3,
    // 4).
    sheet.MergeCells(2, 2, 3, 4);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{1, 1, 3, 4}}));
    ExpectMergesExact();

    // The widened range starts left of the requested one: the merge moves
    // to its top-left cell.
    sheet.MergeCells(0, 2, 1, 5);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{0, 1, 3, 5}}));
    EXPECT_TRUE(sheet.GetCell(0, 1)->IsShownCell());
    // This was the corner asked for, but the widened range starts at column 1, so the cell is
    // covered.
    EXPECT_FALSE(sheet.GetCell(0, 2)->IsShownCell());
    ExpectMergesExact();
}

TEST_F(MergedRangesTest, MergingInsideAMergeShrinksIt)
{
    sheet.MergeCells(0, 0, 2, 2);
    // Lies wholly inside the existing merge, so it replaces that merge instead of being widened to
    // it. The cells outside the smaller range are shown again.
    sheet.MergeCells(0, 0, 1, 1);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{0, 0, 1, 1}}));
    EXPECT_TRUE(sheet.GetCell(2, 2)->IsShownCell());
    EXPECT_TRUE(sheet.GetCell(0, 2)->IsShownCell());
    ExpectMergesExact();
}

TEST_F(MergedRangesTest, ExpandingARangeFollowsChainsOfMerges)
{
    sheet.MergeCells(0, 2, 1, 3);
    sheet.MergeCells(1, 4, 4, 4);
    sheet.MergeCells(4, 0, 5, 1);
    EXPECT_EQ(sheet.ExpandRangeByMerges(0, 0, 0, 2), (TGridRange{0, 0, 1, 3}));
    // Takes two rounds: the first merge stretches the range down to row 1, and only there does it
    // meet the one in column 4, which stretches it to row 4.
    EXPECT_EQ(sheet.ExpandRangeByMerges(0, 3, 0, 4), (TGridRange{0, 2, 4, 4}));
    EXPECT_EQ(sheet.ExpandRangeByMerges(4, 3, 0, 1), (TGridRange{0, 0, 5, 3})) << "corners in any order";
    EXPECT_EQ(sheet.ExpandRangeByMerges(5, 5, 5, 5), (TGridRange{5, 5, 5, 5}));
    // The request becomes the whole of row 3, which meets the merge in column 4. That one reaches
    // rows 1 and 4, where the other two are met, so the entire sheet is covered.
    SetOption(sheet, vgoRowSelect, true);
    EXPECT_EQ(sheet.ExpandRangeByMerges(3, 5, 3, 5), (TGridRange{0, 0, 5, 5}))
        << "whole rows, and every merge they touch";
}

TEST_F(MergedRangesTest, DeletingColumnsOfAMerge)
{
    sheet.MergeCells(1, 1, 2, 3);
    sheet.DeleteCol(2);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{1, 1, 2, 2}})) << "the middle column goes, the rest stays merged";
    ExpectMergesExact();

    // This removes the master's own column, so a cell that was covered has to take over the span
    // of two rows.
    sheet.DeleteCol(1);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{1, 1, 2, 1}})) << "the next column keeps the rows merged";
    ExpectMergesExact();

    // Two deletions left four columns. The expectation below also needs the old merge to be gone
    // after this call: it shares cell (1, 1) with the new range and would widen it to row 2.
    sheet.SetCols(6);
    sheet.MergeCells(0, 1, 1, 3);
    sheet.DeleteCol(1);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{0, 1, 1, 2}})) << "the next column takes over as master";
    ExpectMergesExact();

    sheet.MergeCells(3, 4, 5, 4);
    // The merge is one column wide, so nothing of it is left, while the merge at columns 1 to 2 is
    // not affected.
    sheet.DeleteCol(4);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{0, 1, 1, 2}})) << "a merge inside the deleted column goes with it";
    ExpectMergesExact();
}

TEST_F(MergedRangesTest, InsertingAndDeletingRowsAroundAMerge)
{
    sheet.SetRows(8);
    sheet.MergeCells(2, 1, 4, 2);
    sheet.InsertRows(1, 2, false);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{4, 1, 6, 2}})) << "rows above push the merge down";
    ExpectMergesExact();

    // Row 5 lies inside the merge over 4 to 6. The new row joins it and the former row 6 is pushed
    // to 7, out of the merge, where its cell must be shown again.
    sheet.InsertRows(5, 1, false);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{4, 1, 6, 2}})) << "the span stays; the last row falls out";
    EXPECT_TRUE(sheet.GetCell(7, 1)->IsShownCell());
    ExpectMergesExact();

    // Deletes the master's row, so the next row moves up to 4 and carries the span, now two rows
    // high.
    sheet.DeleteRow(4);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{4, 1, 5, 2}}));
    ExpectMergesExact();
    sheet.DeleteRow(5);
    EXPECT_EQ(Merges(), (QList<TGridRange>{{4, 1, 4, 2}}));
    ExpectMergesExact();
}

TEST_F(MergedRangesTest, RefreshDropsSingleCellEntries)
{
    TCellInfo *single = sheet.EnsureCell(3, 3);
    sheet.MergeCells(0, 0, 1, 0);
    // Lists a cell that spans nothing, an entry that the clean-up has to remove. The second call
    // must not list it again, so the count is this one and the real merge.
    sheet.Merges().Add(single);
    sheet.Merges().Add(single);
    EXPECT_EQ(sheet.Merges().Masters().GetCount(), 2) << "no entry twice";
    sheet.Merges().Refresh();
    EXPECT_EQ(Merges(), (QList<TGridRange>{{0, 0, 1, 0}}));
    ExpectMergesExact();
    EXPECT_FALSE(sheet.Merges().Contains(single));
    EXPECT_TRUE(sheet.Merges().Contains(sheet.GetCell(0, 0)));
    sheet.Merges().Add(single);
    EXPECT_EQ(sheet.Merges().Masters().GetCount(), 2) << "a dropped entry can be listed again";
    // Drops the one-cell entry as Refresh did before, while the real merge stays listed until it
    // is removed below.
    sheet.Merges().DropSwallowed();
    EXPECT_FALSE(sheet.Merges().Contains(single));
    sheet.Merges().Remove(sheet.GetCell(0, 0));
    EXPECT_EQ(sheet.Merges().Masters().GetCount(), 0);
    EXPECT_FALSE(sheet.Merges().Contains(sheet.GetCell(0, 0)));
}

// Merges stay right through many inserts and deletes: rows inserted at or
// above a merge push it down, rows inserted inside leave its span as it is,
// deleted rows and columns shrink it, and nothing of one cell stays listed.
TEST_F(MergedRangesTest, MergeListFollowsStructuralChanges)
{
    std::mt19937 random(20240611);
    // Both bounds are included here.
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 40; ++round) {
        sheet.SetRows(9);
        sheet.SetCols(9);
        // Starts empty in each round, so the comparison holds only if the two size calls leave no
        // merge of the round before.
        QList<TGridRange> model;
        for (int m = 0; m < 4; ++m) {
            const int top = pick(0, 7), left = pick(0, 7);
            const TGridRange wanted{top, left, qMin(8, top + pick(0, 2)), qMin(8, left + pick(0, 2))};
            // Starts as true for a single cell, which the sheet would not merge, so that such a
            // range is skipped as well.
            bool overlaps = wanted.Top == wanted.Bottom && wanted.Left == wanted.Right;
            for (const TGridRange &r : model)
                overlaps = overlaps || !(r.Bottom < wanted.Top || r.Top > wanted.Bottom || r.Right < wanted.Left ||
                                         r.Left > wanted.Right);
            // Overlapping ranges would be joined by the sheet. The simple list does not imitate
            // that, so it takes only separate ones.
            if (overlaps)
                continue;
            sheet.MergeCells(wanted.Top, wanted.Left, wanted.Bottom, wanted.Right);
            model.append(wanted);
        }
        for (int step = 0; step < 6; ++step) {
            const int op = pick(0, 2);
            if (op == 0) {
                const int at = pick(0, sheet.GetRows() - 1), count = pick(1, 2);
                sheet.InsertRows(at, count, false);
                for (TGridRange &r : model) {
                    // Only merges that start at or below the insertion move. One that starts above
                    // it keeps its range, even when the new rows fall inside.
                    if (r.Top >= at) {
                        r.Top += count;
                        r.Bottom += count;
                    }
                }
            } else {
                const bool rows = op == 1;
                // Six steps delete at most six of the nine lines, so there is always one left to
                // choose.
                const int at = pick(0, (rows ? sheet.GetRows() : sheet.GetCols()) - 1);
                if (rows)
                    sheet.DeleteRow(at);
                else
                    sheet.DeleteCol(at);
                QList<TGridRange> kept;
                for (TGridRange r : model) {
                    int &first = rows ? r.Top : r.Left;
                    int &last = rows ? r.Bottom : r.Right;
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
                // Rows pushed past the end are cut off. What is then a single cell is no merge any
                // more.
                r.Bottom = qMin(r.Bottom, sheet.GetRows() - 1);
                r.Right = qMin(r.Right, sheet.GetCols() - 1);
                if (r.Top != r.Bottom || r.Left != r.Right)
                    expected.append(r);
            }
            // Carries the trimmed list on to the next step, since what was cut off or dropped does
            // not come back.
            model = expected;
            QList<TGridRange> actual = Merges();
            // The order of the master list is not part of the check. Separate ranges never share a
            // top-left cell, so sorting by it is unambiguous.
            auto order = [](const TGridRange &a, const TGridRange &b) {
                return std::tie(a.Top, a.Left) < std::tie(b.Top, b.Left);
            };
            std::sort(actual.begin(), actual.end(), order);
            std::sort(expected.begin(), expected.end(), order);
            ASSERT_EQ(actual, expected) << "round " << round << " step " << step;
            ExpectMergesExact();
            // A failure inside the helper does not end the test by itself. Later steps would only
            // repeat it on a sheet that is already wrong.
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
        sheet.SetRows(7);
        sheet.SetCols(7);
        for (int m = 0; m < 4; ++m) {
            const int top = pick(0, 5), left = pick(0, 5);
            // Ranges may overlap or be single cells here, because no list of expected ranges is
            // kept.
            sheet.MergeCells(top, left, top + pick(0, 1), left + pick(0, 1));
        }
        for (int step = 0; step < 5; ++step) {
            switch (pick(0, 3)) {
            case 0:
                sheet.InsertRows(pick(0, sheet.GetRows() - 1), pick(1, 2), true);
                break;
            case 1:
                sheet.InsertCols(pick(0, sheet.GetCols() - 1), pick(1, 2));
                break;
            case 2:
                sheet.AppendRows(1, true);
                break;
            default:
                sheet.AppendCols(1, true);
                break;
            }
            // Straight after the operation one-cell entries are tolerated. After Refresh the
            // strict check has to pass.
            ExpectMergesExact(true);
            sheet.Merges().Refresh();
            ExpectMergesExact();
            if (HasFailure())
                return;
        }
    }
}
