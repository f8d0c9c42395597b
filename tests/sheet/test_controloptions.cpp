// What the update bracket, the options and the focus colour do to the
// control: its repaint rectangles, title bars, selection and current cell.

#include <gtest/gtest.h>

#include "platform/canvas/CanvasTypes.h"
#include "platform/Color.h"
#include "sheet/VorGrids.h"
#include "support/DamageLog.h"
#include "support/GridConsistency.h"

TEST(UpdateBracket, InnerEndsNeitherRepaintNorLayOut)
{
    TVorGrid grid;
    int heightEvents = 0;
    grid.OnRowHeightChanged = [&](TObject *, int) { ++heightEvents; };
    DamageOf(grid).Clear();
    const int passes = grid.GetFormulaPassCount();

    grid.BeginUpdate();
    grid.BeginUpdate();
    grid.SetRowHeight(1, 40);
    grid.SetLineColor(clRed);
    grid.SetGridType(gtExcel);
    grid.EnsureCell(0, 0)->SetBackColor(clRed);
    EXPECT_EQ(grid.RowHeight(1), 40);
    EXPECT_EQ(grid.RowBottom(1), 36) << "positions wait for the closing EndUpdate";
    EXPECT_TRUE(grid.GetDeferredRowLayout());

    grid.EndUpdate();
    EXPECT_EQ(grid.GetUpdateCount(), 1);
    EXPECT_EQ(grid.RowBottom(1), 36) << "an inner level lays nothing out";
    EXPECT_TRUE(DamageOf(grid).Damage().IsEmpty()) << "an inner level repaints nothing";
    EXPECT_EQ(grid.GetFormulaPassCount(), passes);

    grid.EndUpdate();
    EXPECT_EQ(grid.GetUpdateCount(), 0);
    EXPECT_EQ(grid.RowBottom(1), 58);
    EXPECT_EQ(grid.TotalRowHeight(), 5 * 18 + 40);
    EXPECT_EQ(grid.GetPageHeight(), grid.TotalRowHeight()) << "no margins in the title-bar layout";
    EXPECT_FALSE(grid.GetDeferredRowLayout());
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 1);
    EXPECT_TRUE(DamageOf(grid).Damage().Rects.isEmpty());
    EXPECT_EQ(grid.GetFormulaPassCount(), passes + 1);
    EXPECT_EQ(heightEvents, 0) << "heights applied inside the bracket raise no event";
    ExpectConsistent(grid);
}

TEST(GridOptions, ExcelTitlesSizeTheTitleBars)
{
    TVorGrid grid;
    grid.SetGridType(gtExcel);
    grid.SetOptions(WithOption(grid.GetOptions(), vgoShowExcelTitle, false));
    EXPECT_EQ(grid.GetTitleWidth(), 0);
    EXPECT_EQ(grid.GetTitleHeight(), 0);
    EXPECT_EQ(grid.CellRect(0, 0), MakeRect(0, 0, 60, 18)) << "cells move to the top-left corner";
    grid.SetOptions(WithOption(grid.GetOptions(), vgoShowExcelTitle, true));
    EXPECT_EQ(grid.GetTitleWidth(), 40);
    EXPECT_EQ(grid.GetTitleHeight(), 20);
    EXPECT_EQ(grid.CellRect(0, 0), MakeRect(40, 20, 100, 38));
}

TEST(GridOptions, RowSelectSelectsTheCurrentRowGrownByMerges)
{
    TVorGrid grid;
    grid.MergeCells(2, 4, 3, 5);
    grid.SetCurrentCellQuiet(2, 1);
    grid.SetSelectionQuiet(TGridRange{0, 0, 1, 1});
    grid.SetOptions(WithOption(grid.GetOptions(), vgoRowSelect, true));
    EXPECT_EQ(grid.GetSelection(), (TGridRange{2, 0, 3, 5}));
    grid.SetOptions(WithOption(grid.GetOptions(), vgoRowSelect, false));
    EXPECT_TRUE(grid.GetSelection().IsEmpty());
}

TEST(GridSettings, FocusColourKeepsItsBytesAndRepaintsTheCurrentCell)
{
    TVorGrid grid;
    grid.SetCurrentCellQuiet(1, 1);
    DamageOf(grid).Clear();
    grid.SetFocusColor(clRed);
    EXPECT_EQ(grid.GetFocusColor(), clRed);
    EXPECT_EQ(grid.GetFocusRed(), 0xFF);
    EXPECT_EQ(grid.GetFocusGreen(), 0);
    EXPECT_EQ(grid.GetFocusBlue(), 0);
    // The model names no current cell: each view repaints its own.
    EXPECT_EQ(DamageOf(grid).Damage().Highlights, 1);
    ASSERT_EQ(DamageOf(grid).Damage().Rects.size(), 1);
    EXPECT_TRUE(DamageOf(grid).Damage().Rects.first().contains(grid.CellSpanRect(1, 1)));
    EXPECT_FALSE(DamageOf(grid).Damage().Rects.first().contains(grid.CellSpanRect(2, 2)));

    grid.SetSelectionQuiet(TGridRange{0, 0, 2, 2});
    DamageOf(grid).Clear();
    grid.SetFocusColor(clWindow);
    const quint32 rgb = quint32(ColorToRGB(clWindow));
    EXPECT_EQ(grid.GetFocusBlue(), (rgb >> 16) & 0xFF) << "a system colour blends as shown";
    ASSERT_EQ(DamageOf(grid).Damage().Rects.size(), 1);
    EXPECT_EQ(DamageOf(grid).Damage().Rects.first(), grid.rect()) << "the whole view with a selection";
}
