// The sheet's formula-cell list, its recalculation walk, and the rewriting of
// references when rows and columns are inserted or deleted.

#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "support/model/Consistency.h"
#include "support/model/Options.h"

namespace {

class FormulaListTest : public ::testing::Test
{
protected:
    TSheetModel sheet; // 6 x 6, vgoAutoCalFormula on

    TCellInfo &Cell(int row, int col) { return *sheet.EnsureCell(row, col); }
    void Set(int row, int col, const QString &text) { Cell(row, col).SetText(text); }
    QString Text(int row, int col) { return Cell(row, col).GetText(); }
    double Value(int row, int col) { return Cell(row, col).GetCellValue().AsDouble(); }
    bool Listed(int row, int col) { return sheet.Formulas().Cells().IndexOf(sheet.GetCell(row, col)) >= 0; }
    // The sheet's invariants, and no evaluation left under way.
    void ExpectSettled()
    {
        ExpectConsistent(sheet);
        EXPECT_EQ(sheet.Formulas().Stack().GetCount(), 0);
    }
};

} // namespace

TEST_F(FormulaListTest, EditsKeepTheList)
{
    TCellInfo &cell = Cell(0, 1);
    sheet.Formulas().Add(&cell);
    sheet.Formulas().Add(&cell);
    EXPECT_EQ(sheet.Formulas().Cells().GetCount(), 1);
    sheet.Formulas().Remove(&cell);
    EXPECT_EQ(sheet.Formulas().Cells().GetCount(), 0);

    Set(0, 0, "4");
    Set(0, 1, "=A1*2");
    Set(0, 2, "=B1+1");
    EXPECT_EQ(sheet.Formulas().Cells().GetCount(), 2);
    EXPECT_EQ(Value(0, 2), 9);
    Set(0, 0, "5"); // every edit recalculates
    EXPECT_EQ(Value(0, 1), 10);
    EXPECT_EQ(Value(0, 2), 11);
    Set(0, 1, "==A1"); // no formula any more
    EXPECT_FALSE(Listed(0, 1));
    sheet.DeleteRow(0); // the deleted formula cell leaves the list with its cell
    EXPECT_EQ(sheet.Formulas().Cells().GetCount(), 0);
    ExpectSettled();
}

TEST_F(FormulaListTest, RecalculationWaitsForTheUpdateBracketAndTheOption)
{
    Set(0, 0, "1");
    Set(1, 0, "=A1+1");
    sheet.BeginUpdate();
    Set(0, 0, "5");
    EXPECT_EQ(Value(1, 0), 2);
    sheet.BeginUpdate();
    sheet.UnlockUpdate();
    EXPECT_EQ(Value(1, 0), 2); // still inside the outer bracket
    sheet.EndUpdate();
    EXPECT_EQ(Value(1, 0), 6);

    SetOption(sheet, vgoAutoCalFormula, false);
    Set(0, 0, "7");
    sheet.RecalcFormulas(false);
    EXPECT_EQ(Value(1, 0), 6);
    sheet.RecalcFormulas(true);
    EXPECT_EQ(Value(1, 0), 8);
}

TEST_F(FormulaListTest, StaleEntriesAreDroppedFailingOnesKept)
{
    Set(0, 0, "10");
    Set(0, 1, "=A1/C1"); // C1 empty: division by zero, the value stays 0
    EXPECT_EQ(Value(0, 1), 0);
    EXPECT_TRUE(Listed(0, 1));
    Set(0, 2, "4"); // the divisor arrives: the kept formula is evaluated again
    EXPECT_EQ(Value(0, 1), 2.5);

    Set(1, 0, "=A2+1"); // a cycle: kept as well, fails on every walk
    EXPECT_TRUE(Listed(1, 0));
    Set(1, 0, "=A1+1");
    EXPECT_EQ(Value(1, 0), 11);

    SetOption(sheet, vgoAutoCalFormula, false); // stale entries wait for the next walk
    TCellInfo &rich = Cell(2, 0);
    rich.SetText("=A1");
    rich.SetCellType(ctRichEdit);
    Cell(3, 0).SetText("=A1");
    Cell(3, 0).SetFormulaTextQuiet("plain");
    sheet.Formulas().ShiftReferences(TReferenceShift::RowsInserted, 0, 1, false, false);
    EXPECT_EQ(rich.GetText(), "=A1"); // rich-text formulas are never rewritten
    EXPECT_TRUE(Listed(2, 0));
    EXPECT_TRUE(Listed(3, 0));
    sheet.RecalcFormulas(true);
    EXPECT_FALSE(Listed(2, 0));
    EXPECT_FALSE(Listed(3, 0));
    EXPECT_TRUE(Listed(0, 1));
    ExpectSettled();
}

// The walk passes over an entry that a formula met earlier had evaluated: one
// that a handler made plain in the meantime stays listed, with the value it
// came to, until the next walk drops it.
TEST_F(FormulaListTest, AnEntryEvaluatedEarlierInTheWalkIsDroppedByTheNextWalk)
{
    Set(0, 0, "3");
    Set(0, 1, "=A1+1");
    Set(0, 2, "=B1*2+MAKEPLAIN(0)");
    sheet.Events().OnEvaluate = [this](TCalcExpression *, const QString &name, std::span<const Variant>, int,
                                       Variant &value, bool &done) {
        if (name == "MAKEPLAIN") {
            Cell(0, 1).SetFormulaTextQuiet("plain"); // B1 was read already
            value = Variant::FromDouble(0);
            done = true;
        }
    };
    sheet.RecalcFormulas(true);
    EXPECT_EQ(Value(0, 2), 8);
    EXPECT_EQ(Value(0, 1), 4);
    EXPECT_TRUE(Listed(0, 1));
    sheet.Events().OnEvaluate = nullptr;
    Set(0, 2, "=B1");
    EXPECT_FALSE(Listed(0, 1));
    EXPECT_EQ(Cell(0, 2).GetCellValue().AsWide(), "plain");
    ExpectSettled();
}

TEST_F(FormulaListTest, ShiftRewritesReferences)
{
    constexpr TReferenceShift RowsIn = TReferenceShift::RowsInserted;
    constexpr TReferenceShift ColsIn = TReferenceShift::ColsInserted;
    constexpr TReferenceShift RowsDel = TReferenceShift::RowsDeleted;
    constexpr TReferenceShift ColsDel = TReferenceShift::ColsDeleted;
    struct Case
    {
        const char16_t *Formula;
        int Start, Count;
        TReferenceShift Kind;
        const char16_t *Shifted;
    } cases[] = {
        // rows inserted
        {u"=A3+B10*2", 2, 2, RowsIn, u"=A5+B12*2"},
        {u"=A2+1", 2, 2, RowsIn, u"=A2+1"},
        {u"=LOG10(A1)+ATAN2(B3,1)", 0, 1, RowsIn, u"=LOG10(A2)+ATAN2(B4,1)"},
        {u"= A1 + b2", 0, 1, RowsIn, u"= A2 + B3"},
        {u"=A1>B1", 0, 1, RowsIn, u"=A1>B1"}, // ">" separates nothing: one token, no reference
        {u"=\"A1-B2\"&A1", 0, 1, RowsIn, u"=\"A1-B2\"&A2"},
        {u"=A0+A99999999999+AAAAAAAAAAAAAAAAA1+A1", 0, 1, RowsIn, u"=A0+A99999999999+AAAAAAAAAAAAAAAAA1+A2"},
        {u"=SUM(A1:A3)", 1, 1, RowsIn, u"=SUM(A1:A4)"},
        // columns inserted
        {u"=SUM(A1:B2)", 0, 1, ColsIn, u"=SUM(B1:C2)"},
        {u"=A1+C1", 1, 2, ColsIn, u"=A1+E1"},
        // rows deleted (row 3, index 2)
        {u"=A3", 2, 1, RowsDel, u"=#REF!"},
        {u"=A4-A2", 2, 1, RowsDel, u"=A3-A2"},
        {u"=SUM(A1:A3)", 2, 1, RowsDel, u"=SUM(A1:A2)"},
        {u"=SUM(A3:A5)", 2, 1, RowsDel, u"=SUM(A3:A4)"},
        {u"=SUM(A5:A3)", 2, 1, RowsDel, u"=SUM(A4:A3)"},
        {u"=SUM(A3:B3)+1", 2, 1, RowsDel, u"=SUM(#REF!)+1"},
        {u"=SUM(A2:A5)", 1, 3, RowsDel, u"=SUM(A2:A2)"},
        // columns deleted (column B)
        {u"=B1", 1, 1, ColsDel, u"=#REF!"},
        {u"=C1+A1", 1, 1, ColsDel, u"=B1+A1"},
        {u"=SUM(A1:C2)", 1, 1, ColsDel, u"=SUM(A1:B2)"},
        {u"=SUM(B1:B9)", 1, 1, ColsDel, u"=SUM(#REF!)"},
    };
    SetOption(sheet, vgoAutoCalFormula, false);
    TCellInfo &cell = Cell(5, 5);
    for (const Case &c : cases) {
        const QString formula = QString::fromUtf16(c.Formula);
        cell.SetText(formula);
        sheet.Formulas().ShiftReferences(c.Kind, c.Start, c.Count, false, false);
        EXPECT_EQ(cell.GetText(), QString::fromUtf16(c.Shifted)) << formula.toStdString();
    }
}

TEST_F(FormulaListTest, ClampPullsReferencesBackIntoTheDataRows)
{
    sheet.SetTitleAndFooterRowsQuiet(sheet.GetTitleRows(), 1); // row 5 is the footer: the data rows end at row 4
    Set(0, 3, "=A6+A5+A3");
    sheet.Formulas().ShiftReferences(TReferenceShift::RowsInserted, 0, 1, true, false);
    EXPECT_EQ(Text(0, 3), "=A5+A5+A3");
}

TEST_F(FormulaListTest, StructuralChangesShiftAndRecalculate)
{
    for (int r = 0; r < 4; ++r)
        Set(r, 0, QString::number(r + 1));
    Set(5, 0, "=SUM(A1:A4)");
    Set(0, 2, "=B1+1");
    Set(0, 1, "10");
    EXPECT_EQ(Value(5, 0), 10);
    EXPECT_EQ(Value(0, 2), 11);

    sheet.DeleteRow(1);
    EXPECT_EQ(Text(4, 0), "=SUM(A1:A3)");
    EXPECT_EQ(Value(4, 0), 8);
    ExpectSettled();

    sheet.InsertRows(1, 2, false);
    EXPECT_EQ(Text(6, 0), "=SUM(A1:A5)");
    EXPECT_EQ(Value(6, 0), 8);
    ExpectSettled();

    // The insert re-lays its merges under a bracket that recalculates while
    // the formula still names B1; the shift recalculates once more.
    sheet.InsertCols(1, 1);
    EXPECT_EQ(Text(0, 3), "=C1+1");
    EXPECT_EQ(Value(0, 3), 11);
    ExpectSettled();

    sheet.DeleteCol(2); // the referenced cell goes: the formula fails visibly
    EXPECT_EQ(Text(0, 2), "=#REF!+1");
    EXPECT_EQ(Value(0, 2), 0);
    EXPECT_TRUE(Listed(0, 2));
    ExpectSettled();
}
