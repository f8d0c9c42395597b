#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/Color.h"
#include "support/model/DataSeams.h"
#include "support/model/ModelDamageLog.h"
#include "support/model/Options.h"

// --- the update bracket

TEST(UpdateBracket, UnlockAndNoRecalcEnds)
{
    TSheetModel sheet;
    TModelDamageLog damage(sheet);
    damage.Clear();
    const int passes = sheet.Formulas().PassCount();

    sheet.BeginUpdate();
    sheet.UnlockUpdate();
    EXPECT_EQ(sheet.GetUpdateCount(), 0);
    EXPECT_EQ(sheet.Formulas().PassCount(), passes + 1) << "unlocking to 0 recalculates";
    EXPECT_TRUE(damage.Damage().IsEmpty()) << "but repaints nothing";
    sheet.UnlockUpdate();
    EXPECT_EQ(sheet.GetUpdateCount(), 0);

    sheet.BeginUpdate();
    sheet.BeginUpdate();
    sheet.EndUpdateNoRecalc();
    EXPECT_TRUE(damage.Damage().IsEmpty());
    sheet.EndUpdateNoRecalc();
    EXPECT_EQ(damage.Damage().WholeGrid, 1);
    EXPECT_EQ(sheet.Formulas().PassCount(), passes + 1);

    // Unbalanced ends leave the count at 0 and the sheet repaints.
    sheet.EndUpdateNoRecalc();
    EXPECT_EQ(sheet.GetUpdateCount(), 0);
    EXPECT_EQ(damage.Damage().WholeGrid, 2);
    sheet.EndUpdate();
    EXPECT_EQ(sheet.GetUpdateCount(), 0);
    EXPECT_EQ(damage.Damage().WholeGrid, 3);
    EXPECT_EQ(sheet.Formulas().PassCount(), passes + 2);
}

// --- options

TEST(GridOptions, DefaultMask)
{
    const TVorGridOptions expected = DefaultVorGridOptions;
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
    TSheetModel sheet;
    EXPECT_EQ(sheet.GetOptions(), expected);
    EXPECT_EQ(VorGridOptionCount, 29);
}

TEST(GridOptions, OnlyTheFlagsAreKeptAndEqualSetsDoNothing)
{
    TSheetModel sheet;
    TModelDamageLog damage(sheet);
    damage.Clear();
    sheet.SetOptions(sheet.GetOptions());
    EXPECT_TRUE(damage.Damage().IsEmpty());
    sheet.SetOptions(0xFFFFFFFFu);
    EXPECT_EQ(sheet.GetOptions(), (1u << 29) - 1);
}

TEST(GridOptions, GroupedSheetsShowNoFilterButtons)
{
    TSheetModel sheet;
    sheet.SetDataSeams(std::make_unique<GroupedSeam>());
    SetOption(sheet, vgoShowFilter, true);
    EXPECT_FALSE(sheet.HasOption(vgoShowFilter));
}

TEST(GridOptions, AutoCalculationRecalculatesWhenSwitchedOn)
{
    TSheetModel sheet;
    TModelDamageLog damage(sheet);
    const int passes = sheet.Formulas().PassCount();
    SetOption(sheet, vgoAutoCalFormula, false);
    EXPECT_EQ(sheet.Formulas().PassCount(), passes);
    damage.Clear();
    SetOption(sheet, vgoAutoCalFormula, true);
    EXPECT_EQ(sheet.Formulas().PassCount(), passes + 1);
    EXPECT_EQ(damage.Damage().WholeGrid, 1);
}

TEST(GridOptions, TitleContentFlagsRepaintOnlyTheTitleBar)
{
    TSheetModel sheet;
    TModelDamageLog damage(sheet);
    for (TVorGridOption option : {vgoShowColIndex, vgoSorting}) {
        damage.Clear();
        SetOption(sheet, option, !sheet.HasOption(option));
        EXPECT_EQ(damage.Damage().ColumnTitleBar, 1) << int(option);
        EXPECT_EQ(damage.Damage().WholeGrid, 0) << int(option);
    }
    damage.Clear();
    SetOption(sheet, vgoShowHintSymbol, false);
    EXPECT_EQ(damage.Damage().WholeGrid, 1);
}

// --- sheet-level settings

TEST(GridSettings, SettersCompareStoreAndRepaintOnce)
{
    TSheetModel sheet;
    TModelDamageLog damage(sheet);
    struct Case
    {
        const char *name;
        std::function<void()> set;
        std::function<bool()> stored;
    };
    const Case cases[] = {
        {"LineColor", [&] { sheet.SetLineColor(clRed); }, [&] { return sheet.GetLineColor() == clRed; }},
        {"CurrencySymbol", [&] { sheet.SetCurrencySymbol(QStringLiteral("￥")); },
         [&] { return sheet.GetCurrencySymbol() == QStringLiteral("￥"); }},
        {"CurrencyDecimalSeparatorColor", [&] { sheet.SetCurrencyDecimalSeparatorColor(clBlue); },
         [&] { return sheet.GetCurrencyDecimalSeparatorColor() == clBlue; }},
        {"CurrencyThousandSeparatorColor", [&] { sheet.SetCurrencyThousandSeparatorColor(clBlue); },
         [&] { return sheet.GetCurrencyThousandSeparatorColor() == clBlue; }},
        {"CurrencySeparatorColor", [&] { sheet.SetCurrencySeparatorColor(clBlue); },
         [&] { return sheet.GetCurrencySeparatorColor() == clBlue; }},
        {"CurrencyCellWidth", [&] { sheet.SetCurrencyCellWidth(9); },
         [&] { return sheet.GetCurrencyCellWidth() == 9; }},
        {"CurrencyDigits", [&] { sheet.SetCurrencyDigits(4); }, [&] { return sheet.GetCurrencyDigits() == 4; }},
        {"LockBackGround", [&] { sheet.SetLockBackGround(false); }, [&] { return !sheet.GetLockBackGround(); }},
    };
    for (const Case &c : cases) {
        damage.Clear();
        c.set();
        EXPECT_TRUE(c.stored()) << c.name;
        EXPECT_EQ(damage.Damage().WholeGrid, 1) << c.name;
        damage.Clear();
        c.set();
        EXPECT_TRUE(damage.Damage().IsEmpty()) << c.name << ": an equal value repaints nothing";
    }
}

TEST(GridSettings, TitleColorAndFontReachEveryColumnTitle)
{
    TSheetModel sheet;
    TModelDamageLog damage(sheet);
    damage.Clear();
    sheet.SetTitleColor(clYellow);
    for (int c = 0; c < sheet.GetCols(); ++c)
        EXPECT_EQ(sheet.GetColumn(c)->GetTitle()->GetColor(), clYellow);
    EXPECT_EQ(damage.Damage().ColumnTitleBar, 1) << "one title-bar repaint, not one per column";

    FontData font = sheet.GetFont();
    font.Name = QStringLiteral("宋体");
    font.Size = 12;
    sheet.SetFont(font);
    for (int c = 0; c < sheet.GetCols(); ++c)
        EXPECT_EQ(sheet.GetColumn(c)->GetTitle()->GetFont().Name, QStringLiteral("宋体"));
}

TEST(GridSettings, ResizeLinksStoreNoNegativeValues)
{
    TSheetModel sheet;
    sheet.SetResizeColOnRow(-3);
    sheet.SetResizeRowOnCol(4);
    EXPECT_EQ(sheet.GetResizeColOnRow(), 0);
    EXPECT_EQ(sheet.GetResizeRowOnCol(), 4);
    sheet.SetFixRowCount(-1);
    EXPECT_EQ(sheet.GetFixRowCount(), 0);
}
