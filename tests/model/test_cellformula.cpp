// Evaluation of cell formulas: references, ranges, "Above", hidden and merged
// cells, texts, cycles, and one evaluation per cell and pass.

#include <gtest/gtest.h>

#include "model/CellRefs.h"
#include "model/SheetModel.h"
#include "platform/Exception.h"
#include "support/model/DataSeams.h"
#include "support/model/ModelDamageLog.h"
#include "support/model/Options.h"
#include "support/model/RowEdits.h"

#include <cmath>

namespace {

const char16_t *const Cycle = u"循环引用";
const char16_t *const TreeFault = u"Calculate error: syntax tree fault.";

// A bound cell whose field reads as a formula and as a number by turns.
class FlickeringSeam : public TGridDataBinding
{
public:
    mutable int Reads = 0;
    bool MasterFieldText(int row, int col, QString &text) const override
    {
        if (row != 2 || col != 3)
            return false;
        text = ++Reads % 2 ? QStringLiteral("=1+1") : QStringLiteral("7");
        return true;
    }
};

// A result: a number, a text, an error message, or an abandoned evaluation
// (value 0, no repaint); NumericResult is set unless the rewritten formula held
// a text.
struct Expected
{
    enum Kind { Number, Text, Error, Abandoned } What;
    double Value = 0;
    const char16_t *Utf16 = u"";
    bool NumericResult = true;
};
Expected Num(double value)
{
    return {Expected::Number, value, u"", true};
}
Expected NumFromText(double value)
{
    return {Expected::Number, value, u"", false};
}
Expected Txt(const char16_t *text)
{
    return {Expected::Text, 0, text, false};
}
Expected Err(const char16_t *message)
{
    return {Expected::Error, 0, message, false};
}
Expected Abandoned()
{
    return {Expected::Abandoned, 0, u"", false};
}

struct FormulaCase
{
    int Row, Col;
    const char16_t *Formula;
    Expected Result;
};

class CellFormulaTest : public ::testing::Test
{
protected:
    TSheetModel sheet;
    TModelDamageLog damage{sheet};

    void SetUp() override
    {
        // A1 5, A2 7, A3 empty, B1 ab, B2 -2.
        SetOption(sheet, vgoAutoCalFormula, false);
        Set(0, 0, u"5");
        Set(1, 0, u"7");
        Set(0, 1, u"ab");
        Set(1, 1, u"-2");
    }

    TCellInfo &Cell(int row, int col) { return *sheet.EnsureCell(row, col); }
    void Set(int row, int col, const char16_t *text) { Cell(row, col).SetText(QString::fromUtf16(text)); }

    // Evaluates the cell directly and checks the result against expected.
    void Check(const FormulaCase &c)
    {
        const QString formula = QString::fromUtf16(c.Formula);
        SCOPED_TRACE(formula.toStdString());
        TCellInfo &cell = Cell(c.Row, c.Col);
        cell.SetText(formula);
        const Variant before = cell.GetCellValue();
        const bool numericBefore = cell.GetNumericResult();
        damage.Clear();
        QString error;
        try {
            cell.EvaluateCellFormula();
        } catch (const Exception &e) {
            error = e.Message();
        }
        EXPECT_EQ(sheet.Formulas().Stack().GetCount(), 0);
        const Variant value = cell.GetCellValue();
        // A result that comes out as it was needs no repaint.
        const bool unchanged = before == value && numericBefore == cell.GetNumericResult();
        const bool repainted = damage.Damage().Cells.contains(QPoint(c.Col, c.Row));
        switch (c.Result.What) {
        case Expected::Number:
            EXPECT_EQ(error, QString());
            EXPECT_TRUE(value.IsNumeric());
            EXPECT_NEAR(value.AsDouble(), c.Result.Value, 1e-12);
            EXPECT_EQ(cell.GetNumericResult(), c.Result.NumericResult);
            EXPECT_TRUE(repainted || unchanged);
            break;
        case Expected::Text:
            EXPECT_EQ(error, QString());
            EXPECT_TRUE(value.IsText());
            EXPECT_EQ(value.AsWide(), QString::fromUtf16(c.Result.Utf16));
            EXPECT_FALSE(cell.GetNumericResult());
            EXPECT_TRUE(repainted || unchanged);
            break;
        case Expected::Error:
            EXPECT_EQ(error, QString::fromUtf16(c.Result.Utf16));
            EXPECT_EQ(value, Variant::FromInteger(0));
            EXPECT_FALSE(repainted);
            break;
        case Expected::Abandoned:
            EXPECT_EQ(error, QString());
            EXPECT_EQ(value, Variant::FromInteger(0));
            EXPECT_FALSE(repainted);
            break;
        }
    }
};

} // namespace

TEST_F(CellFormulaTest, ReferencesRangesAndTexts)
{
    const FormulaCase cases[] = {
        {3, 2, u"=A1+A2", Num(12)},
        {3, 2, u"=a1*A2", Num(35)},
        {3, 2, u"= A1 + A2 ", Num(12)},
        {3, 2, u"=A1&B1", Txt(u"5ab")},
        {3, 2, u"=A1&A2", Err(u"Parse error: illegal character \"&\" at position 2.")},
        {3, 2, u"=SUM(A1:A3)", Num(12)},
        {3, 2, u"=SUM(A1:A2,B2)", Num(10)},
        {3, 2, u"=SUM(A2:A1)", Num(12)},         // ends in any order
        {3, 2, u"=SUM(A1:B2)", NumFromText(10)}, // row by row: 5, ab, 7, -2; the text reads 0
        {3, 2, u"=SUM(A1:A9999)", Num(12)},      // past the last row: nothing
        {3, 2, u"=A1:A2", Abandoned()},          // no delimiter round the range
        {3, 2, u"=SUM(1:3)", Abandoned()},
        {3, 2, u"=SUM(A1:B)", Abandoned()},
        {3, 2, u"=SUM(A1: A2)", Abandoned()},
        {3, 0, u"=SUM(Above)", Num(12)},
        {3, 0, u"=SUM(above)", Num(12)},
        {3, 0, u"=SUM( Above )", Abandoned()}, // a range holds no blanks
        {3, 0, u"=SUM(Aboves)", Num(0)},       // no keyword: a call of an unknown name
        {0, 3, u"=Above", Num(0)},
        {3, 2, u"=B1", Txt(u"ab")},
        {3, 2, u"=LEN(B1)", Num(0)}, // an empty call once the text is taken out
        {3, 2, u"=LEN(B1)+LEN(B1)", Num(0)},
        {3, 2, u"=B1&A3", Txt(u"ab")}, // the empty cell becomes an empty text
        {3, 2, u"=A1+A3", Num(5)},     // ... or 0
        {3, 2, u"=B2*3", Num(-6)},     // negative values go in parenthesised
        {3, 2, u"=A1-B2", Num(7)},
        {3, 2, u"=PI()", Num(0)},
        {3, 2, u"=LOG10(100)+A1", Num(7)}, // function names are no references
        {3, 2, u"=ATAN2(1,1)*4", Num(M_PI)},
        {3, 2, u"=A1+Z0", Err(TreeFault)},       // "Z0" names no cell: 5+
        {3, 2, u"=A1+AAAAAAAAAAAAAAA1", Num(5)}, // too many letters: a call of that name
        {3, 2, u"=A1+A99999999999", Err(u"'99999999999' is not a valid integer value")},
        {3, 2, u"=\"a&b\"&A1", Txt(u"a&b5")},                     // "&" inside quotes is text
        {3, 2, u"=\"x - A1, (A2:A3)\"", Txt(u"x - A1, (A2:A3)")}, // quoted texts stay as written
        {3, 2, u"=\"Above\"&1", Txt(u"Above1")},
        {3, 2, u"=5/0", Err(u"Floating point division by zero \"5 / 0\" 。")},
    };
    for (const FormulaCase &c : cases)
        Check(c);
}

TEST_F(CellFormulaTest, ReferencedTextsAndNumbers)
{
    Set(2, 3, u"1,200");
    Set(3, 3, u"5 ");
    Set(4, 3, u"x[1]");
    Set(5, 3, u"say \"hi\"");
    const FormulaCase cases[] = {
        {0, 2, u"=D3*2", Num(2400)},       // thousands commas are dropped
        {0, 2, u"=D4&\"|\"", Txt(u"5 |")}, // a trailing blank makes a text
        {0, 2, u"=D5", Err(u"Calculate error: the text of D5 holds \"[\", \"]\" or a double quote.")},
        {0, 2, u"=D6&1", Err(u"Calculate error: the text of D6 holds \"[\", \"]\" or a double quote.")},
    };
    for (const FormulaCase &c : cases)
        Check(c);
}

TEST_F(CellFormulaTest, AboveStartsBelowTheTitleRows)
{
    Set(2, 0, u"100");
    sheet.SetTitleAndFooterRowsQuiet(1, sheet.GetFooterRows());
    Check({4, 0, u"=SUM(Above)", Num(107)}); // A2:A4
    Check({1, 3, u"=SUM(Above)", Num(0)});   // row 1 is not below the title rows: D1:D1
}

TEST_F(CellFormulaTest, ReferencedFormulasAreEvaluatedFirst)
{
    Set(0, 2, u"=A1*2");     // C1: 10
    Set(1, 2, u"=C1&\"x\""); // C2: text 10x
    Set(2, 2, u"=C1-20");    // C3: -10
    Check({4, 2, u"=C1+C3*2", Num(-10)});
    EXPECT_NEAR(Cell(0, 2).GetCellValue().AsDouble(), 10, 0);
    Check({4, 2, u"=C2&C1", Txt(u"10x10")});
    Check({4, 2, u"=SUM(C1:C3)+C2", Txt(u"010x")}); // a text joins: 0 + "10x"
}

TEST_F(CellFormulaTest, CyclesFailEveryCellOnThem)
{
    Check({2, 2, u"=C3+1", Err(Cycle)});
    Set(0, 3, u"=D2");
    Set(1, 3, u"=D1+1");
    Check({2, 3, u"=A1+D1", Err(Cycle)}); // leads into the cycle
    EXPECT_EQ(Cell(0, 3).GetCellValue(), Variant::FromInteger(0));
    EXPECT_EQ(Cell(1, 3).GetCellValue(), Variant::FromInteger(0));
    Check({3, 3, u"=SUM(D1:D2)", Err(Cycle)});
}

TEST_F(CellFormulaTest, HiddenRowsAndColumnsContributeNothing)
{
    EditRowRecord(sheet, 1, [](TGridRow &row) { row.Height = 0; });
    Check({3, 2, u"=A1+A2", Err(TreeFault)}); // 5+
    Check({3, 2, u"=SUM(A1:A3)", Num(5)});
    sheet.SetIncludeHiddenData(true);
    Check({3, 2, u"=A1+A2", Num(12)});
    sheet.SetIncludeHiddenData(false);
    sheet.SetDataSeams(std::make_unique<GroupedSeam>());
    Check({3, 2, u"=A1+A2", Num(12)});
    sheet.GetRowInfo(1)->Kind = 1; // a group title row never counts
    Check({3, 2, u"=SUM(A1:A2)", Num(5)});
    sheet.ClearDataSeams();
    sheet.GetRowInfo(1)->Kind = 0;
    EditRowRecord(sheet, 1, [](TGridRow &row) { row.Height = 18; });

    sheet.GetColumn(1)->SetWidth(0);
    Check({3, 2, u"=SUM(A2:B2)", Num(7)});
}

TEST_F(CellFormulaTest, MergedRangesWidenRangesAndHideCoveredCells)
{
    // B3:C4 merged, master B3 holds 100; C4 (covered) holds 1000.
    Set(2, 1, u"100");
    Set(3, 2, u"1000");
    TCellInfo &master = Cell(2, 1);
    master.EnsureCellStyle();
    master.GetStyleRecord()->Rows = 2;
    master.GetStyleRecord()->Cols = 2;
    sheet.Merges().Add(&master);
    master.MarkMergedCells();
    Check({5, 3, u"=C4", Num(0)});                   // covered: nothing, so 0 from an empty line
    Check({5, 3, u"=SUM(A1:B3)", NumFromText(110)}); // 2 x 3: grows to A1:C4, covered cells skipped
    Check({5, 3, u"=SUM(B1:B3)", NumFromText(98)});  // one column: not grown (ab, -2, 100)
}

TEST_F(CellFormulaTest, OnEvaluateReceivesUnknownNames)
{
    QStringList names;
    sheet.Events().OnEvaluate = [&](TCalcExpression *sender, const QString &name, std::span<const Variant> args,
                                    int argCount, Variant &value, bool &done) {
        EXPECT_EQ(sender, &sheet.Formulas().Expression());
        EXPECT_FALSE(done);
        names.append(name);
        value = Variant::FromDouble(argCount > 0 ? args[0].AsDouble() * 100 : 1);
    };
    Check({3, 2, u"=RATE(A1)+NOW", Num(501)});
    EXPECT_EQ(names, QStringList({"RATE", "NOW"}));
}

TEST_F(CellFormulaTest, RichTextAndPlainCellsAreNoFormulas)
{
    TCellInfo &cell = Cell(4, 4);
    cell.SetText("==A1");
    cell.EvaluateCellFormula();
    EXPECT_FALSE(cell.HasStyle());
    cell.SetCellType(ctRichEdit);
    cell.SetText("=A1");
    const Variant before = cell.GetCellValue();
    cell.EvaluateCellFormula();
    EXPECT_EQ(cell.GetCellValue(), before);
    // A rich-text cell that reads "=A1" is referenced as the text it shows.
    Check({3, 2, u"=E5&1", Txt(u"=A11")});
}

TEST_F(CellFormulaTest, EachCellIsEvaluatedOncePerPass)
{
    // A lattice: every cell of rows 1.. reads both cells above it, so a
    // formula at the bottom reaches the top by 2^40 paths.
    const int rows = 40;
    sheet.SetRows(rows);
    int ticks = 0;
    sheet.Events().OnEvaluate = [&](TCalcExpression *, const QString &, std::span<const Variant>, int, Variant &value,
                                    bool &) {
        ++ticks;
        value = Variant::FromInteger(1);
    };
    sheet.BeginUpdate();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 2; ++c) {
            const QString above = r == 0 ? QStringLiteral("0") : CellName(r - 1, 0) + u'+' + CellName(r - 1, 1);
            Cell(r, c).SetText(QStringLiteral("=TICK(1)+") + above);
        }
    }
    sheet.UnlockUpdate(); // auto-calculation is off: nothing happens here
    EXPECT_EQ(ticks, 0);
    sheet.RecalcFormulas(true);
    EXPECT_EQ(ticks, 2 * rows);
    // Each cell is 1 + twice the cell above: 2^(r+1) - 1.
    EXPECT_EQ(Cell(rows - 1, 1).GetCellValue().AsDouble(), std::ldexp(1.0, rows) - 1);
    ticks = 0;
    Cell(rows - 1, 0).EvaluateCellFormula(); // a direct evaluation is a pass of its own
    EXPECT_EQ(ticks, 2 * (rows - 1) + 1);
}

TEST_F(CellFormulaTest, APassRepaintsOnlyTheResultsThatChanged)
{
    // A1 5, A2 7 from the fixture; C1 adds them, C2 doubles C1, C3 is -0.
    Set(0, 2, u"=A1+A2");
    Set(1, 2, u"=C1*2");
    Set(2, 2, u"=0*-1");
    sheet.RecalcFormulas(true);
    const auto repainted = [&](int row) { return damage.Damage().Cells.contains(QPoint(2, row)); };

    damage.Clear();
    sheet.RecalcFormulas(true);
    EXPECT_FALSE(repainted(0));
    EXPECT_FALSE(repainted(1));
    EXPECT_FALSE(repainted(2));

    // A changed operand repaints the formulas whose results follow it, and the
    // cell itself only for its own text.
    Cell(0, 0).SetText(QStringLiteral("6"));
    damage.Clear();
    sheet.RecalcFormulas(true);
    EXPECT_TRUE(repainted(0));
    EXPECT_TRUE(repainted(1));
    EXPECT_FALSE(repainted(2));
    EXPECT_EQ(Cell(1, 2).GetCellValue().AsDouble(), 26);

    // The same number as a text is another result.
    Set(0, 2, u"=CONCATENATE(13)");
    damage.Clear();
    sheet.RecalcFormulas(true);
    EXPECT_TRUE(repainted(0));
}

TEST_F(CellFormulaTest, DeepChainsNeedNoDeepStack)
{
    const int rows = 10000;
    sheet.SetRows(rows);
    Set(0, 0, u"1");
    sheet.BeginUpdate();
    for (int r = 1; r < rows; ++r)
        Cell(r, 0).SetText(u'=' + CellName(r - 1, 0) + QStringLiteral("+1"));
    sheet.UnlockUpdate();
    // Evaluated from the bottom: every cell waits for the one above it.
    Cell(rows - 1, 0).EvaluateCellFormula();
    EXPECT_EQ(Cell(rows - 1, 0).GetCellValue().AsDouble(), rows);
    EXPECT_EQ(Cell(rows / 2, 0).GetCellValue().AsDouble(), rows / 2 + 1);
    EXPECT_EQ(sheet.Formulas().Stack().GetCount(), 0);

    // A cycle through the whole chain fails without a deep stack too.
    Set(0, 0, u"=A10000");
    EXPECT_THROW(Cell(rows - 1, 0).EvaluateCellFormula(), Exception);
    EXPECT_EQ(sheet.Formulas().Stack().GetCount(), 0);
}

TEST_F(CellFormulaTest, DataChangingBetweenReadsCannotStallThePass)
{
    auto seam = std::make_unique<FlickeringSeam>();
    FlickeringSeam &flicker = *seam;
    sheet.SetDataSeams(std::move(seam));
    Cell(2, 3);
    // D3 reads as a formula, then as no formula when its turn comes: the pass
    // reads it as the plain text it shows from then on.
    Check({0, 2, u"=D3&\"\"", Txt(u"=1+1")});
    EXPECT_EQ(flicker.Reads, 3);
}

TEST_F(CellFormulaTest, ACellNamingAFieldEvaluatesNoStoredFormula)
{
    // The cell shows its field, or nothing when the field is not there,
    // whatever it stores: with or without a binding, its stored formula is
    // no formula.
    for (const bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        if (bound)
            sheet.SetDataSeams(std::make_unique<FlickeringSeam>());
        TCellInfo &cell = Cell(4, bound ? 5 : 4);
        cell.SetText("=A1+A2");
        cell.SetFieldName("F");
        cell.EvaluateCellFormula();
        EXPECT_EQ(cell.GetCellValue(), Variant::FromInteger(0));
        cell.SetFieldName("");
        cell.EvaluateCellFormula();
        EXPECT_EQ(cell.GetCellValue().AsDouble(), 12);
    }
}
