// A sheet model on its own: defaults, emptying, the update bracket, the
// formula pass and destruction with every list filled.

#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/picture/Picture.h"
#include "support/model/Consistency.h"
#include "support/model/ModelDamageLog.h"

TEST(GridCore, ConstructionDefaults)
{
    TSheetModel sheet;
    EXPECT_EQ(sheet.GetRows(), 6);
    EXPECT_EQ(sheet.GetCols(), 6);
    for (int r = 0; r < 6; ++r) {
        const TGridRow record = sheet.GetRowRecord(r);
        const TGridRow *row = &record;
        EXPECT_EQ(row->Height, 18);
        EXPECT_EQ(row->StoredHeight, 18);
        EXPECT_EQ(row->PhyHeight, 18.0);
        EXPECT_EQ(row->SavedPhyHeight, 18.0);
        EXPECT_TRUE(row->Visible);
        EXPECT_EQ(row->BottomEdge, 18 * (r + 1));
        EXPECT_EQ(sheet.GetColumn(r)->GetRightEdge(), 60 * (r + 1));
        EXPECT_EQ(sheet.GetColumn(r)->GetPhyWidth(), 60.0);
        EXPECT_EQ(sheet.GetColumn(r)->GetSavedPhyWidth(), 60.0);
    }
    EXPECT_EQ(sheet.GetPageWidth(), 420);
    EXPECT_EQ(sheet.GetPageHeight(), 168);
    EXPECT_EQ(sheet.GetCellList().GetCount(), 36);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(sheet.GetCellList().GetItem(i), nullptr);
    EXPECT_EQ(sheet.GetOptions(), 0x15FFC1FCu);
    EXPECT_EQ(sheet.GetGridType(), gtInvoice);
    EXPECT_EQ(sheet.GetUnitType(), utPixel);
    EXPECT_EQ(sheet.GetDefaultRowHeight(), 18);
    EXPECT_EQ(sheet.GetDefaultColWidth(), 60);
    EXPECT_EQ(sheet.GetFixRowCount(), 0);
    EXPECT_EQ(sheet.GetFixColCount(), 0);
    EXPECT_EQ(sheet.GetLeftMargin(), 30);
    EXPECT_EQ(sheet.GetTopMargin(), 30);
    EXPECT_EQ(sheet.GetRightMargin(), 30);
    EXPECT_EQ(sheet.GetBottomMargin(), 30);
    EXPECT_EQ(sheet.GetLeftMarginUnits(), 30.0);
    EXPECT_EQ(sheet.GetLeftSpace(), 10);
    EXPECT_EQ(sheet.GetTopSpace(), 10);
    EXPECT_EQ(sheet.GetRightSpace(), 10);
    EXPECT_EQ(sheet.GetBottomSpace(), 10);
    EXPECT_EQ(sheet.GetTitleWidth(), 40);
    EXPECT_EQ(sheet.GetTitleHeight(), 20);
    EXPECT_EQ(sheet.GetResizeColOnRow(), 0);
    EXPECT_EQ(sheet.GetResizeRowOnCol(), 0);
    EXPECT_EQ(sheet.GetScrollBars(), ssBoth);
    EXPECT_EQ(sheet.GetBorderStyle(), bsSingle);
    EXPECT_FALSE(sheet.GetHorzScrollTracking());
    EXPECT_FALSE(sheet.GetVertScrollTracking());
    EXPECT_EQ(sheet.GetMoveDirEnter(), mdBottom);
    EXPECT_EQ(sheet.GetBackColor(), clAppWorkSpace);
    EXPECT_EQ(sheet.GetLineColor(), 0xC0C0C0);
    EXPECT_EQ(sheet.GetShadowColor(), clBlack);
    EXPECT_EQ(sheet.GetTitleColor(), clBtnFace);
    EXPECT_EQ(sheet.GetTitleLineColor(), 0x808080);
    EXPECT_EQ(sheet.GetFocusColor(), 0xCAB2A9);
    EXPECT_TRUE(sheet.GetBackGround().IsEmpty());
    EXPECT_FALSE(sheet.GetTileBackGround());
    EXPECT_TRUE(sheet.GetLockBackGround());
    EXPECT_EQ(sheet.GetColumnTitleAlign(), taCenter);
    EXPECT_EQ(sheet.GetCurrencySymbol(), "");
    EXPECT_EQ(sheet.GetCurrencyDecimalSeparatorColor(), 0x0000FF);
    EXPECT_EQ(sheet.GetCurrencyThousandSeparatorColor(), 0x8000);
    EXPECT_EQ(sheet.GetCurrencySeparatorColor(), 0xC0C0C0);
    EXPECT_EQ(sheet.GetCurrencyCellWidth(), 12);
    EXPECT_EQ(sheet.GetCurrencyDigits(), 2);
    EXPECT_EQ(sheet.GetRTFLineSpace(), 0.0);
    EXPECT_EQ(sheet.GetTitleRows(), 0);
    EXPECT_EQ(sheet.GetFooterRows(), 0);
    EXPECT_TRUE(sheet.GetShowGroupFooter());
    EXPECT_FALSE(sheet.GetAutoShowBlobField());
    EXPECT_FALSE(sheet.GetIncludeHiddenData());
    EXPECT_TRUE(sheet.GetExportHiddenRow());
    EXPECT_TRUE(sheet.GetExportHiddenCol());
    EXPECT_EQ(sheet.GetSortBeginRow(), 0);
    EXPECT_EQ(sheet.GetSortEndRow(), -1);
    EXPECT_EQ(sheet.GetFilterBeginRow(), 0);
    EXPECT_EQ(sheet.GetFilterEndRow(), -1);
    EXPECT_EQ(sheet.GetSortIndicatorCol(), -1);
    EXPECT_EQ(sheet.GetFont().Name, "Tahoma");
    EXPECT_EQ(sheet.GetColor(), clWhite);
    EXPECT_TRUE(sheet.GetShowHint());
    EXPECT_TRUE(sheet.GetTabStop());
    EXPECT_EQ(sheet.GetZoomPercent(), 100);
    EXPECT_EQ(sheet.ShadowWidth(), 0);
    EXPECT_EQ(sheet.GetUpdateCount(), 0);
    EXPECT_FALSE(sheet.GetLoading());
    EXPECT_EQ(sheet.GetVersion(), "6.74");
    EXPECT_FALSE(sheet.GetGrouped());
    ExpectConsistent(sheet);
}

TEST(GridCore, ClearGridThenAppendRowsWithoutColumns)
{
    TSheetModel sheet;
    TModelDamageLog damage(sheet);
    sheet.EnsureCell(1, 1)->SetName("Kept");
    sheet.SetSortIndicatorCol(2);
    damage.Clear();
    sheet.ClearGrid();
    EXPECT_EQ(sheet.GetRows(), 0);
    EXPECT_EQ(sheet.GetCols(), 0);
    EXPECT_EQ(sheet.GetRows(), 0);
    EXPECT_EQ(sheet.GetColumnCount(), 0);
    EXPECT_EQ(sheet.GetSortIndicatorCol(), -1);
    EXPECT_EQ(sheet.CellByName("kept"), nullptr);
    EXPECT_EQ(damage.Damage().WholeGrid, 1);
    ExpectConsistent(sheet);
    damage.Clear();
    sheet.ClearGrid();
    EXPECT_EQ(sheet.GetRows(), 0);
    EXPECT_EQ(damage.Damage().WholeGrid, 1) << "an empty sheet still repaints";
    ExpectConsistent(sheet);

    sheet.AppendRows(3, false);
    EXPECT_EQ(sheet.GetRows(), 3);
    EXPECT_EQ(sheet.GetCellList().GetCount(), 0);
    ExpectConsistent(sheet);
    sheet.AppendCols(2, false);
    EXPECT_EQ(sheet.GetCellList().GetCount(), 6);
    ExpectConsistent(sheet);
}

TEST(GridCore, UpdateBracketNestsAndRepaintsOnceAtTheEnd)
{
    TSheetModel sheet;
    TModelDamageLog damage(sheet);
    damage.Clear();
    const int passes = sheet.Formulas().PassCount();
    sheet.BeginUpdate();
    sheet.BeginUpdate();
    for (int i = 0; i < 100; ++i)
        sheet.EnsureCell(i % 6, i / 20)->SetBackColor(TColor(i));
    sheet.EndUpdate();
    EXPECT_EQ(sheet.GetUpdateCount(), 1);
    EXPECT_TRUE(damage.Damage().IsEmpty());
    EXPECT_EQ(sheet.Formulas().PassCount(), passes);
    sheet.EndUpdate();
    EXPECT_EQ(damage.Damage().WholeGrid, 1);
    EXPECT_TRUE(damage.Damage().Cells.isEmpty());
    EXPECT_EQ(sheet.Formulas().PassCount(), passes + 1);

    sheet.EndUpdate();
    EXPECT_EQ(sheet.GetUpdateCount(), 0) << "an unbalanced end stays at zero";
    EXPECT_EQ(damage.Damage().WholeGrid, 2) << "and still repaints";
}

TEST(GridCore, FormulaPassFollowsTheAutoCalculateOption)
{
    TSheetModel sheet;
    TModelDamageLog damage(sheet);
    const int passes = sheet.Formulas().PassCount();
    sheet.RecalcFormulas(false);
    EXPECT_EQ(sheet.Formulas().PassCount(), passes + 1);
    sheet.BeginUpdate();
    sheet.RecalcFormulas(true);
    sheet.UnlockUpdate();
    EXPECT_EQ(sheet.Formulas().PassCount(), passes + 2) << "the forced pass waits for the bracket";
}

TEST(GridCore, DestroyingASheetWithNamedMergedAndFormulaCells)
{
    auto sheet = std::make_unique<TSheetModel>();
    sheet->EnsureCell(0, 0)->SetName("A");
    sheet->EnsureCell(1, 1)->SetText("=A1");
    TCellInfo *master = sheet->EnsureCell(2, 2);
    master->EnsureCellStyle();
    master->GetStyleRecord()->Cols = 2;
    sheet->Merges().Add(master);
    sheet->Merges().Refresh();
    sheet->GetColumn(3)->SetName("Col");
    ExpectConsistent(*sheet);
    sheet.reset();
    SUCCEED();
}
