/*
 * Checks what a change to the grid costs: which repaints, layout and formula passes follow from
 * update brackets, option masks and sheet settings. Every test builds its own grid, changes it and
 * reads the stored value back. Repaints are read from the damage log behind DamageOf, which is
 * cleared just before the step under test so that earlier damage does not count. The formula pass
 * counter is not reset, so tests take its value first and compare differences. Options change as
 * one mask: WithOption alters a flag in a copy, and SetOptions stores the result and triggers the
 * effects.
 */
#include <gtest/gtest.h>

#include "platform/CanvasTypes.h"
#include "platform/Color.h"
#include "sheet/VorGrids.h"
#include "support/DamageLog.h"

namespace {

using BracketGrid = TVorGrid;

// Answers only the grouping question, which is all the filter option test below needs.
class GroupedSeam : public TGridDataSeam
{
public:
    bool IsGrouped() const override { return true; }
};

} // namespace

// --- the update bracket

TEST(UpdateBracket, InnerEndsNeitherRepaintNorLayOut)
{
    TVorGrid grid;
    int heightEvents = 0;
    grid.OnRowHeightChanged = [&](TCustomVorGrid *, int) { ++heightEvents; };
    DamageOf(grid).Clear();
    const int passes = grid.GetFormulaPassCount();

    grid.BeginUpdate();
    grid.BeginUpdate();
    // The height is stored at once but the positions are not: row 1 ends at 2 * 18 = 36 until the
    // closing EndUpdate, then at 18 + 40 = 58. The title bar's height is not part of either
    // number.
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
    // The four changes made inside the bracket end in a single whole-sheet repaint, with no
    // separate rectangle for the cell whose colour changed, and in a single formula pass.
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 1);
    EXPECT_TRUE(DamageOf(grid).Damage().Rects.isEmpty());
    EXPECT_EQ(grid.GetFormulaPassCount(), passes + 1);
    EXPECT_EQ(heightEvents, 0) << "heights applied inside the bracket raise no event";
    EXPECT_TRUE(grid.CheckConsistency().isEmpty());
}

TEST(UpdateBracket, UnlockAndNoRecalcEnds)
{
    BracketGrid grid;
    DamageOf(grid).Clear();
    const int passes = grid.GetFormulaPassCount();

    grid.BeginUpdate();
    grid.UnlockUpdate();
    EXPECT_EQ(grid.GetUpdateCount(), 0);
    EXPECT_EQ(grid.GetFormulaPassCount(), passes + 1) << "unlocking to 0 recalculates";
    EXPECT_TRUE(DamageOf(grid).Damage().IsEmpty()) << "but repaints nothing";
    // An unlock at 0 does not take the count below zero and runs no second pass; the passes + 1
    // check further down covers this call and both EndUpdateNoRecalc calls.
    grid.UnlockUpdate();
    EXPECT_EQ(grid.GetUpdateCount(), 0);

    grid.BeginUpdate();
    grid.BeginUpdate();
    grid.EndUpdateNoRecalc();
    EXPECT_TRUE(DamageOf(grid).Damage().IsEmpty());
    grid.EndUpdateNoRecalc();
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 1);
    EXPECT_EQ(grid.GetFormulaPassCount(), passes + 1);

    // Unbalanced ends leave the count at 0 and the sheet repaints.
    grid.EndUpdateNoRecalc();
    EXPECT_EQ(grid.GetUpdateCount(), 0);
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 2);
    // EndUpdate does its full work even when no bracket is open: it recalculates, giving the
    // second pass, and repaints. The EndUpdateNoRecalc before it only repainted.
    grid.EndUpdate();
    EXPECT_EQ(grid.GetUpdateCount(), 0);
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 3);
    EXPECT_EQ(grid.GetFormulaPassCount(), passes + 2);
}

// --- options

TEST(GridOptions, DefaultMask)
{
    const TVorGridOptions expected = DefaultVorGridOptions;
    // The number fixes the bit positions, while the list below fixes which names are on: 20 of the
    // 29 flags. Renumbering the options breaks the match even if the same names stay on.
    EXPECT_EQ(expected, 0x15FFC1FCu);
    const TVorGridOption in[] = {vgoRowSizing,     vgoColSizing,      vgoHiddenSizing,   vgoMultiSelect,
                                 vgoShowColIndex,  vgoShowExcelTitle, vgoEditing,        vgoCanCopy,
                                 vgoCanPaste,      vgoCanSelectAll,   vgoCanInsert,      vgoCanAppend,
                                 vgoCanDelete,     vgoConfirmDelete,  vgoCanCut,         vgoAutoCalFormula,
                                 vgoAutoSelectRow, vgoAutoSelectCol,  vgoShowHintSymbol, vgoShowSizeInfo};
    TVorGridOptions built = 0;
    for (TVorGridOption option : in)
        built = WithOption(built, option, true);
    EXPECT_EQ(built, expected);
    TVorGrid grid;
    EXPECT_EQ(grid.GetOptions(), expected);
    EXPECT_EQ(VorGridOptionCount, 29);
}

TEST(GridOptions, OnlyTheFlagsAreKeptAndEqualSetsDoNothing)
{
    TVorGrid grid;
    DamageOf(grid).Clear();
    grid.SetOptions(grid.GetOptions());
    EXPECT_TRUE(DamageOf(grid).Damage().IsEmpty());
    // Bits above the 29 known flags are dropped on storing, so 0xFFFFFFFF reads back as
    // 0x1FFFFFFF.
    grid.SetOptions(0xFFFFFFFFu);
    EXPECT_EQ(grid.GetOptions(), (1u << 29) - 1);
}

TEST(GridOptions, GroupedSheetsShowNoFilterButtons)
{
    TVorGrid grid;
    // The seam has to be in place first, because SetOptions drops the filter flag according to
    // whether the sheet is grouped at that moment.
    grid.SetDataSeam(std::make_unique<GroupedSeam>());
    grid.SetOptions(WithOption(grid.GetOptions(), vgoShowFilter, true));
    EXPECT_FALSE(grid.HasOption(vgoShowFilter));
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
    // The rectangle is left, top, right, bottom: the 60 by 18 cell moves by the 40 by 20 title
    // corner, giving 40 + 60 = 100 and 20 + 18 = 38.
    EXPECT_EQ(grid.CellRect(0, 0), MakeRect(40, 20, 100, 38));
}

TEST(GridOptions, AutoCalculationRecalculatesWhenSwitchedOn)
{
    TVorGrid grid;
    const int passes = grid.GetFormulaPassCount();
    grid.SetOptions(WithOption(grid.GetOptions(), vgoAutoCalFormula, false));
    EXPECT_EQ(grid.GetFormulaPassCount(), passes);
    // Cleared after switching off, so the one repaint counted below belongs to switching on alone.
    DamageOf(grid).Clear();
    grid.SetOptions(WithOption(grid.GetOptions(), vgoAutoCalFormula, true));
    EXPECT_EQ(grid.GetFormulaPassCount(), passes + 1);
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 1);
}

TEST(GridOptions, RowSelectSelectsTheCurrentRowGrownByMerges)
{
    TVorGrid grid;
    // The merge covers rows 2 to 3 and columns 4 to 5. Selecting row 2 cuts through it, so the
    // selection grows to row 3 and becomes {2, 0, 3, 5}.
    grid.MergeCells(2, 4, 3, 5);
    grid.SetCurrentCellQuiet(2, 1);
    grid.SetSelectionQuiet(TGridRange{0, 0, 1, 1});
    grid.SetOptions(WithOption(grid.GetOptions(), vgoRowSelect, true));
    EXPECT_EQ(grid.GetSelection(), (TGridRange{2, 0, 3, 5}));
    grid.SetOptions(WithOption(grid.GetOptions(), vgoRowSelect, false));
    EXPECT_TRUE(grid.GetSelection().IsEmpty());
}

TEST(GridOptions, TitleContentFlagsRepaintOnlyTheTitleBar)
{
    TVorGrid grid;
    // Each flag is flipped from its default, so both directions are tried: the column index goes
    // off and sorting goes on.
    for (TVorGridOption option : {vgoShowColIndex, vgoSorting}) {
        DamageOf(grid).Clear();
        grid.SetOptions(WithOption(grid.GetOptions(), option, !grid.HasOption(option)));
        EXPECT_EQ(DamageOf(grid).Damage().ColumnTitleBar, 1) << int(option);
        EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 0) << int(option);
    }
    DamageOf(grid).Clear();
    grid.SetOptions(WithOption(grid.GetOptions(), vgoShowHintSymbol, false));
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 1);
}

// --- sheet-level settings

TEST(GridSettings, SettersCompareStoreAndRepaintOnce)
{
    TVorGrid grid;
    // The value given by set must differ from the grid's default. Otherwise the first call would
    // already count as an equal value and the expected repaint would not come.
    struct Case
    {
        const char *name;
        std::function<void()> set;
        std::function<bool()> stored;
    };
    const Case cases[] = {
        {"LineColor", [&] { grid.SetLineColor(clRed); }, [&] { return grid.GetLineColor() == clRed; }},
        {"CurrencySymbol", [&] { grid.SetCurrencySymbol(QStringLiteral("￥")); },
         [&] { return grid.GetCurrencySymbol() == QStringLiteral("￥"); }},
        {"CurrencyDecimalSeparatorColor", [&] { grid.SetCurrencyDecimalSeparatorColor(clBlue); },
         [&] { return grid.GetCurrencyDecimalSeparatorColor() == clBlue; }},
        {"CurrencyThousandSeparatorColor", [&] { grid.SetCurrencyThousandSeparatorColor(clBlue); },
         [&] { return grid.GetCurrencyThousandSeparatorColor() == clBlue; }},
        {"CurrencySeparatorColor", [&] { grid.SetCurrencySeparatorColor(clBlue); },
         [&] { return grid.GetCurrencySeparatorColor() == clBlue; }},
        {"CurrencyCellWidth", [&] { grid.SetCurrencyCellWidth(9); }, [&] { return grid.GetCurrencyCellWidth() == 9; }},
        {"CurrencyDigits", [&] { grid.SetCurrencyDigits(4); }, [&] { return grid.GetCurrencyDigits() == 4; }},
        {"LockBackGround", [&] { grid.SetLockBackGround(false); }, [&] { return !grid.GetLockBackGround(); }},
    };
    for (const Case &c : cases) {
        DamageOf(grid).Clear();
        c.set();
        EXPECT_TRUE(c.stored()) << c.name;
        EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 1) << c.name;
        DamageOf(grid).Clear();
        c.set();
        EXPECT_TRUE(DamageOf(grid).Damage().IsEmpty()) << c.name << ": an equal value repaints nothing";
    }
}

TEST(GridSettings, TitleColorAndFontReachEveryColumnTitle)
{
    TVorGrid grid;
    DamageOf(grid).Clear();
    grid.SetTitleColor(clYellow);
    for (int c = 0; c < grid.GetCols(); ++c)
        EXPECT_EQ(grid.GetColumn(c)->GetTitle()->GetColor(), clYellow);
    EXPECT_EQ(DamageOf(grid).Damage().ColumnTitleBar, 1) << "one title-bar repaint, not one per column";

    FontData font = grid.GetFont();
    font.Name = QStringLiteral("宋体");
    font.Size = 12;
    grid.SetFont(font);
    for (int c = 0; c < grid.GetCols(); ++c)
        EXPECT_EQ(grid.GetColumn(c)->GetTitle()->GetFont().Name, QStringLiteral("宋体"));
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
    // Stops the test here if the list is empty, since first() below needs an element.
    ASSERT_EQ(DamageOf(grid).Damage().Cells.size(), 1);
    EXPECT_EQ(DamageOf(grid).Damage().Cells.first(), QPoint(1, 1));
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 0);

    // With more than one cell selected, a new focus colour repaints the whole sheet instead of
    // just the current cell.
    grid.SetSelectionQuiet(TGridRange{0, 0, 2, 2});
    DamageOf(grid).Clear();
    grid.SetFocusColor(clWindow);
    // clWindow names a system colour, so it is resolved to real RGB before its bytes are compared.
    // Blue sits in bits 16 to 23 and red in the lowest byte.
    const quint32 rgb = quint32(ColorToRGB(clWindow));
    EXPECT_EQ(grid.GetFocusBlue(), (rgb >> 16) & 0xFF) << "a system colour blends as shown";
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 1);
}

TEST(GridSettings, ResizeLinksStoreNoNegativeValues)
{
    TVorGrid grid;
    // Negative input is stored as 0 instead of being refused: -3 reads back as 0, while 4 is kept
    // as it is.
    grid.SetResizeColOnRow(-3);
    grid.SetResizeRowOnCol(4);
    EXPECT_EQ(grid.GetResizeColOnRow(), 0);
    EXPECT_EQ(grid.GetResizeRowOnCol(), 4);
    grid.SetFixRowCount(-1);
    EXPECT_EQ(grid.GetFixRowCount(), 0);
}
