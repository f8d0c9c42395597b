// What the recalculation walk does with failures: the program's own errors
// (a handler's Exception, the evaluator's) leave the failing formula at 0 and
// the walk goes on; anything else (a foreign exception from a handler) is not
// swallowed, and the sheet is left with no evaluation under way.

#include <gtest/gtest.h>

#include <stdexcept>

#include "model/SheetModel.h"
#include "platform/Exception.h"
#include "support/model/Consistency.h"

namespace {

class FormulaFailuresTest : public ::testing::Test
{
protected:
    TSheetModel sheet; // vgoAutoCalFormula on

    TCellInfo &Cell(int row, int col) { return *sheet.EnsureCell(row, col); }
    double Value(int row, int col) { return Cell(row, col).GetCellValue().AsDouble(); }

    // FAIL(x) throws what `fail` throws; every other name answers 1.
    void FailWith(std::function<void()> fail)
    {
        sheet.Events().OnEvaluate = [fail](TCalcExpression *, const QString &name, std::span<const Variant>, int,
                                           Variant &value, bool &done) {
            if (name.compare(QStringLiteral("FAIL"), Qt::CaseInsensitive) == 0)
                fail();
            value = Variant::FromInteger(1);
            done = true;
        };
    }
};

} // namespace

TEST_F(FormulaFailuresTest, ProgramErrorsLeaveTheFormulaAtZeroAndTheWalkGoesOn)
{
    const std::vector<std::function<void()>> failures = {
        [] { throw Exception(QStringLiteral("handler failed")); },
        [] { throw EConvertError(QStringLiteral("not a number")); },
    };
    for (const auto &fail : failures) {
        sheet.BeginUpdate();
        Cell(0, 0).SetText(QStringLiteral("4"));
        Cell(0, 1).SetText(QStringLiteral("=A1+FAIL(1)"));
        Cell(1, 1).SetText(QStringLiteral("=B1+1")); // reads the failing cell
        Cell(2, 1).SetText(QStringLiteral("=A1*2"));
        sheet.EndUpdate();
        FailWith(fail);
        EXPECT_NO_THROW(sheet.RecalcFormulas(true));
        EXPECT_EQ(Value(0, 1), 0);
        EXPECT_EQ(Value(1, 1), 0);
        EXPECT_EQ(Value(2, 1), 8);
        // Still listed: once the handler answers, the next walk evaluates it.
        FailWith([] {});
        sheet.RecalcFormulas(true);
        EXPECT_EQ(Value(0, 1), 5);
        EXPECT_EQ(Value(1, 1), 6);
        EXPECT_EQ(sheet.Formulas().Stack().GetCount(), 0);
        ExpectConsistent(sheet);
    }
}

TEST_F(FormulaFailuresTest, ForeignExceptionsFromHandlersAreNotSwallowed)
{
    sheet.BeginUpdate();
    Cell(0, 0).SetText(QStringLiteral("4"));
    Cell(0, 1).SetText(QStringLiteral("=A1+FAIL(1)"));
    Cell(1, 1).SetText(QStringLiteral("=B1+1"));
    sheet.EndUpdate();
    FailWith([] { throw std::runtime_error("foreign"); });
    EXPECT_THROW(sheet.RecalcFormulas(true), std::runtime_error);
    // Nothing is left under evaluation, and a later walk works.
    EXPECT_EQ(sheet.Formulas().Stack().GetCount(), 0);
    FailWith([] {});
    sheet.RecalcFormulas(true);
    EXPECT_EQ(Value(0, 1), 5);
    EXPECT_EQ(Value(1, 1), 6);
    ExpectConsistent(sheet);
}
