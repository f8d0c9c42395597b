/*
 * Exercises the basic state of a grid that is not shown: its defaults, structural changes, the
 * reentry guard, the selection and the current cell. Tests that change the structure end in
 * ExpectConsistent, which checks the sheet as a whole after the single values. The repaint test
 * reads the damage log instead, and clears it first so that just the call under test is counted.
 * Positions are zero-based, row before column, and -1 stands for no position.
 */
#include <gtest/gtest.h>

#include "sheet/VorGrids.h"
#include "support/DamageLog.h"
#include "support/GridConsistency.h"

TEST(GridCore, ControlConstructionDefaults)
{
    TVorGrid grid;
    EXPECT_FALSE(grid.isVisible());
    EXPECT_EQ(grid.width(), 444);
    EXPECT_EQ(grid.height(), 208);
    EXPECT_EQ(grid.GetOriginX(), 10);
    EXPECT_EQ(grid.GetOriginY(), 10);
    EXPECT_EQ(grid.GetCurrentRow(), -1);
    EXPECT_EQ(grid.GetCurrentCol(), -1);
    EXPECT_EQ(grid.GetCurrentIndex(), -1);
    EXPECT_TRUE(grid.GetSelection().IsEmpty());
    EXPECT_FALSE(grid.GetEditorMode());
    EXPECT_EQ(grid.GetVersion(), "6.74");
    // Both setters accept a value and leave the properties as they were.
    grid.SetVersion("1.0");
    grid.SetAbout("mine");
    EXPECT_EQ(grid.GetVersion(), "6.74");
    EXPECT_EQ(grid.GetAbout(), "");
    ExpectConsistent(grid);
}

TEST(GridCore, AnUnshownSheetTakesRowsColumnsAndSizes)
{
    TVorGrid grid;
    grid.SetRows(8);
    grid.SetCols(5);
    grid.GetColumn(4)->SetWidth(90);
    grid.EnsureCell(7, 4)->SetText("last");
    EXPECT_FALSE(grid.isVisible());
    // The list counts a slot for every position, 8 x 5 = 40, although a single cell was given
    // content.
    EXPECT_EQ(grid.GetCellList().GetCount(), 40);
    // Column edges are measured from the start of the sheet, without origin or margin: 4 x 60 + 90
    // = 330.
    EXPECT_EQ(grid.GetColumn(4)->GetRightEdge(), 330);
    EXPECT_EQ(grid.GetCell(7, 4)->GetText(), "last");
    ExpectConsistent(grid);
}

TEST(GridCore, GuardsAllowNestedProcessingOnTheUiThread)
{
    TVorGrid grid;
    TReentryGuard &guard = grid.Model().CellGuard();
    EXPECT_FALSE(guard.Busy());
    {
        // The guard counts nested scopes and does not refuse the second one; it is free again once
        // both have ended.
        TReentryGuard::TScope outer(guard);
        TReentryGuard::TScope inner(guard);
        EXPECT_EQ(guard.Depth(), 2);
    }
    EXPECT_FALSE(guard.Busy());
    // A structural change entered while another one is under way, as nested
    // message processing does; a handler sees the restructuring as busy.
    bool busyInHandler = false;
    grid.OnAfterEnterCell = [&](TObject *, int, int) { busyInHandler = guard.Busy(); };
    grid.SetCurrentCellQuiet(2, 2);
    // Held to the end of the test, so the three calls below all run nested. Rows go 6, 7, 6 and
    // columns 6 to 7.
    TReentryGuard::TScope held(guard);
    grid.AppendRows(1, false);
    grid.InsertCols(0, 1);
    grid.DeleteRow(0);
    EXPECT_EQ(grid.GetRows(), 6);
    EXPECT_EQ(grid.GetCols(), 7);
    EXPECT_TRUE(busyInHandler) << "the deleted row moved the current cell while the guard was held";
    ExpectConsistent(grid);
}

TEST(GridCore, ClearingTheSelectionRepaintsItsRange)
{
    TVorGrid grid;
    const TGridRange range{1, 1, 3, 2};
    grid.SetSelectionQuiet(range);
    DamageOf(grid).Clear();
    grid.ClearSelection();
    EXPECT_TRUE(grid.GetSelection().IsEmpty());
    ASSERT_EQ(DamageOf(grid).Damage().Ranges.size(), 1);
    EXPECT_EQ(DamageOf(grid).Damage().Ranges.first(), range);
}

TEST(GridCore, CurrentCellHelpers)
{
    TVorGrid grid;
    EXPECT_EQ(grid.CurrentCell(), nullptr);
    EXPECT_EQ(grid.RowOfCurrentIndex(), -1);
    grid.SetCurrentCellQuiet(4, 5);
    EXPECT_EQ(grid.RowOfCurrentIndex(), 4);
    EXPECT_EQ(grid.ColOfCurrentIndex(), 5);
    // Asking for the current cell creates its object if the slot is empty, so a read here can
    // change the cell list.
    TCellInfo *cell = grid.CurrentCell();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(grid.GetCell(4, 5), cell) << "created and stored in its slot";
    grid.SetCurrentCellQuiet(9, 9);
    EXPECT_EQ(grid.GetCurrentRow(), 4) << "positions outside the sheet are ignored";
    EXPECT_EQ(grid.CellName(0, 0), "A1");
    // Names are not limited to the sheet's 6 x 6: column 27 follows Z (25) and AA (26) as AB, and
    // row 9 is written as 10. A negative row gives an empty name.
    EXPECT_EQ(grid.CellName(9, 27), "AB10");
    EXPECT_EQ(grid.CellName(-1, 0), "");
}
