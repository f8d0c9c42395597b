#include <gtest/gtest.h>

#include "platform/Picture.h"
#include "sheet/VorGrids.h"
#include "support/DamageLog.h"

#include <mutex>

namespace {

void ExpectConsistent(const TCustomVorGrid &grid)
{
    const QStringList errors = grid.CheckConsistency();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

} // namespace

TEST(GridCore, ConstructionDefaults)
{
    TVorGrid grid;
    EXPECT_FALSE(grid.isVisible());
    EXPECT_EQ(grid.GetRows(), 6);
    EXPECT_EQ(grid.GetCols(), 6);
    for (int r = 0; r < 6; ++r) {
        const TGridRow record = grid.GetRowRecord(r);
        const TGridRow *row = &record;
        EXPECT_EQ(row->Height, 18);
        EXPECT_EQ(row->StoredHeight, 18);
        EXPECT_EQ(row->PhyHeight, 18.0);
        EXPECT_EQ(row->SavedPhyHeight, 18.0);
        EXPECT_TRUE(row->Visible);
        EXPECT_EQ(row->BottomEdge, 18 * (r + 1));
        EXPECT_EQ(grid.GetColumn(r)->GetRightEdge(), 60 * (r + 1));
        EXPECT_EQ(grid.GetColumn(r)->GetPhyWidth(), 60.0);
        EXPECT_EQ(grid.GetColumn(r)->GetSavedPhyWidth(), 60.0);
    }
    EXPECT_EQ(grid.width(), 444);
    EXPECT_EQ(grid.height(), 208);
    EXPECT_EQ(grid.GetPageWidth(), 420);
    EXPECT_EQ(grid.GetPageHeight(), 168);
    EXPECT_EQ(grid.GetCellList().GetCount(), 36);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(grid.GetCellList().GetItem(i), nullptr);
    EXPECT_EQ(grid.GetOptions(), 0x15FFC1FCu);
    EXPECT_EQ(grid.GetGridType(), gtInvoice);
    EXPECT_EQ(grid.GetUnitType(), utPixel);
    EXPECT_EQ(grid.GetDefaultRowHeight(), 18);
    EXPECT_EQ(grid.GetDefaultColWidth(), 60);
    EXPECT_EQ(grid.GetFixRowCount(), 0);
    EXPECT_EQ(grid.GetFixColCount(), 0);
    EXPECT_EQ(grid.GetLeftMargin(), 30);
    EXPECT_EQ(grid.GetTopMargin(), 30);
    EXPECT_EQ(grid.GetRightMargin(), 30);
    EXPECT_EQ(grid.GetBottomMargin(), 30);
    EXPECT_EQ(grid.GetLeftMarginUnits(), 30.0);
    EXPECT_EQ(grid.GetLeftSpace(), 10);
    EXPECT_EQ(grid.GetTopSpace(), 10);
    EXPECT_EQ(grid.GetRightSpace(), 10);
    EXPECT_EQ(grid.GetBottomSpace(), 10);
    EXPECT_EQ(grid.GetOriginX(), 10);
    EXPECT_EQ(grid.GetOriginY(), 10);
    EXPECT_EQ(grid.GetTitleWidth(), 40);
    EXPECT_EQ(grid.GetTitleHeight(), 20);
    EXPECT_EQ(grid.GetResizeColOnRow(), 0);
    EXPECT_EQ(grid.GetResizeRowOnCol(), 0);
    EXPECT_EQ(grid.GetScrollBars(), ssBoth);
    EXPECT_EQ(grid.GetBorderStyle(), bsSingle);
    EXPECT_FALSE(grid.GetHorzScrollTracking());
    EXPECT_FALSE(grid.GetVertScrollTracking());
    EXPECT_EQ(grid.GetMoveDirEnter(), mdBottom);
    EXPECT_EQ(grid.GetBackColor(), clAppWorkSpace);
    EXPECT_EQ(grid.GetLineColor(), 0xC0C0C0);
    EXPECT_EQ(grid.GetShadowColor(), clBlack);
    EXPECT_EQ(grid.GetTitleColor(), clBtnFace);
    EXPECT_EQ(grid.GetTitleLineColor(), 0x808080);
    EXPECT_EQ(grid.GetFocusColor(), 0xCAB2A9);
    EXPECT_TRUE(grid.GetBackGround().IsEmpty());
    EXPECT_FALSE(grid.GetTileBackGround());
    EXPECT_TRUE(grid.GetLockBackGround());
    EXPECT_EQ(grid.GetColumnTitleAlign(), taCenter);
    EXPECT_EQ(grid.GetCurrencySymbol(), "");
    EXPECT_EQ(grid.GetCurrencyDecimalSeparatorColor(), 0x0000FF);
    EXPECT_EQ(grid.GetCurrencyThousandSeparatorColor(), 0x8000);
    EXPECT_EQ(grid.GetCurrencySeparatorColor(), 0xC0C0C0);
    EXPECT_EQ(grid.GetCurrencyCellWidth(), 12);
    EXPECT_EQ(grid.GetCurrencyDigits(), 2);
    EXPECT_EQ(grid.GetRTFLineSpace(), 0.0);
    EXPECT_EQ(grid.GetTitleRows(), 0);
    EXPECT_EQ(grid.GetFooterRows(), 0);
    EXPECT_TRUE(grid.GetShowGroupFooter());
    EXPECT_FALSE(grid.GetAutoShowBlobField());
    EXPECT_FALSE(grid.GetIncludeHiddenData());
    EXPECT_TRUE(grid.GetExportHiddenRow());
    EXPECT_TRUE(grid.GetExportHiddenCol());
    EXPECT_EQ(grid.GetSortBeginRow(), 0);
    EXPECT_EQ(grid.GetSortEndRow(), -1);
    EXPECT_EQ(grid.GetFilterBeginRow(), 0);
    EXPECT_EQ(grid.GetFilterEndRow(), -1);
    EXPECT_EQ(grid.GetSortIndicatorCol(), -1);
    EXPECT_EQ(grid.GetFont().Name, "Tahoma");
    EXPECT_EQ(grid.GetColor(), clWhite);
    EXPECT_TRUE(grid.GetShowHint());
    EXPECT_TRUE(grid.GetTabStop());
    EXPECT_EQ(grid.GetZoomPercent(), 100);
    EXPECT_EQ(grid.ShadowWidth(), 0);
    EXPECT_EQ(grid.GetUpdateCount(), 0);
    EXPECT_EQ(grid.GetCurrentRow(), -1);
    EXPECT_EQ(grid.GetCurrentCol(), -1);
    EXPECT_EQ(grid.GetCurrentIndex(), -1);
    EXPECT_TRUE(grid.GetSelection().IsEmpty());
    EXPECT_FALSE(grid.GetEditorMode());
    EXPECT_FALSE(grid.GetLoading());
    EXPECT_EQ(grid.GetVersion(), "6.74");
    grid.SetVersion("1.0");
    grid.SetAbout("mine");
    EXPECT_EQ(grid.GetVersion(), "6.74");
    EXPECT_EQ(grid.GetAbout(), "");
    EXPECT_FALSE(grid.GetGrouped());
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
    EXPECT_EQ(grid.GetCellList().GetCount(), 40);
    EXPECT_EQ(grid.GetColumn(4)->GetRightEdge(), 330);
    EXPECT_EQ(grid.GetCell(7, 4)->GetText(), "last");
    ExpectConsistent(grid);
}

TEST(GridCore, ClearGridThenAppendRowsWithoutColumns)
{
    TVorGrid grid;
    grid.EnsureCell(1, 1)->SetName("Kept");
    grid.SetSortIndicatorCol(2);
    DamageOf(grid).Clear();
    grid.ClearGrid();
    EXPECT_EQ(grid.GetRows(), 0);
    EXPECT_EQ(grid.GetCols(), 0);
    EXPECT_EQ(grid.GetRows(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetSortIndicatorCol(), -1);
    EXPECT_EQ(grid.CellByName("kept"), nullptr);
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 1);
    ExpectConsistent(grid);
    DamageOf(grid).Clear();
    grid.ClearGrid();
    EXPECT_EQ(grid.GetRows(), 0);
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 1) << "an empty sheet still repaints";
    ExpectConsistent(grid);

    grid.AppendRows(3, false);
    EXPECT_EQ(grid.GetRows(), 3);
    EXPECT_EQ(grid.GetCellList().GetCount(), 0);
    ExpectConsistent(grid);
    grid.AppendCols(2, false);
    EXPECT_EQ(grid.GetCellList().GetCount(), 6);
    ExpectConsistent(grid);
}

TEST(GridCore, UpdateBracketNestsAndRepaintsOnceAtTheEnd)
{
    TVorGrid grid;
    DamageOf(grid).Clear();
    const int passes = grid.GetFormulaPassCount();
    grid.BeginUpdate();
    grid.BeginUpdate();
    for (int i = 0; i < 100; ++i)
        grid.EnsureCell(i % 6, i / 20)->SetBackColor(TColor(i));
    grid.EndUpdate();
    EXPECT_EQ(grid.GetUpdateCount(), 1);
    EXPECT_TRUE(DamageOf(grid).Damage().IsEmpty());
    EXPECT_EQ(grid.GetFormulaPassCount(), passes);
    grid.EndUpdate();
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 1);
    EXPECT_TRUE(DamageOf(grid).Damage().Cells.isEmpty());
    EXPECT_EQ(grid.GetFormulaPassCount(), passes + 1);

    grid.EndUpdate();
    EXPECT_EQ(grid.GetUpdateCount(), 0) << "an unbalanced end stays at zero";
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 2) << "and still repaints";
}

TEST(GridCore, FormulaPassFollowsTheAutoCalculateOption)
{
    TVorGrid grid;
    const int passes = grid.GetFormulaPassCount();
    grid.RecalcFormulas(false);
    EXPECT_EQ(grid.GetFormulaPassCount(), passes + 1);
    grid.BeginUpdate();
    grid.RecalcFormulas(true);
    grid.UnlockUpdate();
    EXPECT_EQ(grid.GetFormulaPassCount(), passes + 2) << "the forced pass waits for the bracket";
}

TEST(GridCore, GuardsAllowNestedProcessingOnTheUiThread)
{
    TVorGrid grid;
    TReentryGuard &guard = grid.Model().CellGuard();
    EXPECT_FALSE(guard.Busy());
    {
        TReentryGuard::TScope outer(guard);
        TReentryGuard::TScope inner(guard);
        EXPECT_EQ(guard.Depth(), 2);
    }
    EXPECT_FALSE(guard.Busy());
    // A structural change entered while another one is under way, as nested
    // message processing does; a handler sees the restructuring as busy.
    bool busyInHandler = false;
    grid.OnAfterEnterCell = [&](TCustomVorGrid *, int, int) { busyInHandler = guard.Busy(); };
    grid.SetCurrentCellQuiet(2, 2);
    TReentryGuard::TScope held(guard);
    grid.AppendRows(1, false);
    grid.InsertCols(0, 1);
    grid.DeleteRow(0);
    EXPECT_EQ(grid.GetRows(), 6);
    EXPECT_EQ(grid.GetCols(), 7);
    EXPECT_TRUE(busyInHandler) << "the deleted row moved the current cell while the guard was held";
    ExpectConsistent(grid);
}

TEST(GridCore, DestroyingASheetWithNamedMergedAndFormulaCells)
{
    auto grid = std::make_unique<TVorGrid>();
    grid->EnsureCell(0, 0)->SetName("A");
    grid->EnsureCell(1, 1)->SetText("=A1");
    TCellInfo *master = grid->EnsureCell(2, 2);
    master->EnsureCellStyle();
    master->GetStyleRecord()->Cols = 2;
    grid->AddMergedCell(master);
    grid->RefreshMerges();
    grid->GetColumn(3)->SetName("Col");
    ExpectConsistent(*grid);
    grid.reset();
    SUCCEED();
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
    TCellInfo *cell = grid.CurrentCell();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(grid.GetCell(4, 5), cell) << "created and stored in its slot";
    grid.SetCurrentCellQuiet(9, 9);
    EXPECT_EQ(grid.GetCurrentRow(), 4) << "positions outside the sheet are ignored";
    EXPECT_EQ(grid.CellName(0, 0), "A1");
    EXPECT_EQ(grid.CellName(9, 27), "AB10");
    EXPECT_EQ(grid.CellName(-1, 0), "");
}
