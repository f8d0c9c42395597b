// The evaluator's grammar, operators and error texts.

#include "test_calcexpr.h"

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

namespace {

// Checks the calculator's grammar from text to result. The table pairs expression texts with the
// number, text or error they must give, and CalcOperators runs one row at a time through
// CheckCalc. Several of the tests after it reuse one TCalcExpression for many texts, so they also
// show that a new text replaces what the last one left; others read a call's arguments through an
// OnEvaluate handler that logs them. The last two compile texts with list slots, to compare their
// runs with the same values written out or to see them refused.
const char *DivFive = "Floating point division by zero \"5 / 0\" \u3002";

class CalcOperators : public ::testing::TestWithParam<CalcCase>
{
};

TEST_P(CalcOperators, GivesTheValue)
{
    // A new expression for each row, so a row's result cannot depend on the text or error of
    // another.
    TCalcExpression expression;
    CheckCalc(expression, GetParam());
}

// Operators bind by character ("+" loosest, then "-", "*", "/", "^", "!"),
// equals from the left; texts follow the text rules of each operator.
INSTANTIATE_TEST_SUITE_P(
    Table, CalcOperators,
    ::testing::Values(
        CalcCase{"1+2*3", Num(7)}, CalcCase{"2^3^2", Num(64)}, CalcCase{"10-2-3", Num(5)}, CalcCase{"8/4/2", Num(1)},
        CalcCase{"-5", Num(-5)}, CalcCase{"-2^2", Num(-4)}, CalcCase{"+5", Num(5)}, CalcCase{"2+-3", Num(-1)},
        CalcCase{"2*-3", Err(TreeFault)}, CalcCase{"3!", Num(6)}, CalcCase{"0!", Num(1)}, CalcCase{"2*3!", Num(12)},
        CalcCase{"2.5!", Num(6)}, // rounded as ROUND does: 3
        CalcCase{"3!2", Err(TreeFault)}, CalcCase{"5+", Err(TreeFault)}, CalcCase{"+", Err(TreeFault)},
        CalcCase{"5/0+", Err(TreeFault)}, // the operand count is checked before the operands run
        CalcCase{"[ab]+[cd]", Txt("abcd")}, CalcCase{"[ab]+1", Txt("ab1")}, CalcCase{"1.5+[ab]", Txt("1.5ab")},
        CalcCase{"[12]-[2]", Num(10)}, CalcCase{"[1,200]*2", Num(2400)}, CalcCase{"[x]*2", Num(0)},
        CalcCase{"[x]-1", Num(0)}, CalcCase{"[-]+5", Txt("5")}, CalcCase{"[ ]-3", Num(-3)}, CalcCase{"[-]-[-]", Num(0)},
        CalcCase{"[8]^[2]", Num(64)}, CalcCase{"[x]^2", Num(0)},
        CalcCase{"[x]+1-1", Txt("x0")}, // "+" is the root: [x] + (1-1)
        CalcCase{"5/0", Err(DivFive)}, CalcCase{"[5]/[0]", Err(DivFive)}, CalcCase{"[5]/[]", Err(DivFive)},
        CalcCase{"[x]/0", Num(0)}, CalcCase{"[9]/[3]", Num(3)}, CalcCase{"((1+2))*3", Num(9)},
        CalcCase{"(1)+(2)", Num(3)}, CalcCase{"(5)", Num(5)}, CalcCase{"()", Num(0)},
        CalcCase{"(1+2", Err(SyntaxFault)}, CalcCase{"1+2)", Err("Compile error: parenthesis mismatch.")},
        CalcCase{")(", Err("Compile error: parenthesis mismatch.")}, CalcCase{"1E3", Num(1000)},
        CalcCase{"1E-3", Num(0.001)}, CalcCase{"1E+3", Num(3)}, CalcCase{"1e3", Err(SyntaxFault)},
        CalcCase{"1E999", Num(INFINITY)}, CalcCase{"50%", Num(0.5)}, CalcCase{"10+50%", Num(10.5)},
        CalcCase{"1.2.3", Num(0)}, CalcCase{"1E", Num(0)}, CalcCase{".", Num(0)}, CalcCase{".5", Num(0.5)},
        CalcCase{"", Num(0)}, CalcCase{"   ", Num(0)}, CalcCase{"\t 1+2 \t", Num(3)}, CalcCase{"[a b]", Txt("a b")},
        CalcCase{"[]", Txt("")}, CalcCase{"[abc", Txt("abc")}, CalcCase{"[中文]", Txt("中文")},
        CalcCase{"[a] [b]", Num(0)}, // a leaf of several tokens
        CalcCase{"PI()", Err(SyntaxFault)}, CalcCase{"2 3", Err(SyntaxFault)}, CalcCase{"2A", Err(SyntaxFault)},
        CalcCase{"1,000", Err(SyntaxFault)}, CalcCase{"SUM(1 2)", Err(SyntaxFault)},
        CalcCase{"SUM((1,2))", Err(SyntaxFault)}, // the inner comma is not at depth 0
        CalcCase{"SUM(1)(2)", Err("Function parse error.")},
        CalcCase{"SUM(1 2,3)(4)", Err(SyntaxFault)}, // the piece before the early close is built first
        CalcCase{"#a", Err("Parse error: illegal character \"#\" at position 1.")},
        CalcCase{"1\t+2", Err("Parse error: illegal character \"\t\" at position 2.")},
        CalcCase{"1&2", Err("Parse error: illegal character \"&\" at position 2.")},
        CalcCase{"1+中", Err("Parse error: illegal character \"中\" at position 3.")}, CalcCase{"a#1", Num(0)},
        CalcCase{"a.b$c@1", Num(0)}));

// The second "%" is reported where it stands in the text actually read,
// "1/100+1%": position 8.
TEST(CalcExpression, OnlyTheFirstPercentIsRewritten)
{
    TCalcExpression expression;
    // The first "%" becomes "/100", three characters longer, which moves the second one from
    // position 5 of the given text to position 8 of the stored one.
    expression.SetText("1%+1%");
    EXPECT_EQ(expression.GetText(), AnsiString("1/100+1%"));
    CheckCalc(expression, {"1%+1%", Err("Parse error: illegal character \"%\" at position 8.")});
    // Setting the same text again does not rewrite the stored text twice.
    expression.SetText("50%");
    expression.SetText("50%");
    EXPECT_EQ(expression.GetText(), AnsiString("50/100"));
}

TEST(CalcExpression, MinusContinuesANumberOnlyAsTheSignOfItsExponent)
{
    // A "-" right after the "E" belongs to the number, the next one subtracts: "2E-1-1E-1" is 0.2
    // - 0.1 = 0.1.
    const CalcCase cases[] = {
        {"1E-6-1", Num(1e-6 - 1)},
        {"2E-1-1E-1", Num(0.1)},
        {"1E--5", Num(-5)}, // the number "1E-" (no exponent digit: 0), then "-5"
    };
    TCalcExpression expression;
    for (const CalcCase &c : cases)
        CheckCalc(expression, c);
}

// Identifiers with digits are names, not cell references; a name followed by
// "(" calls the function.
TEST(CalcExpression, NamesWithDigitsCallFunctions)
{
    TCalcExpression expression;
    // The digits do not end the name: LOG10(100) is 2, and 2 + 1 is 3.
    CheckCalc(expression, {"LOG10(100)+1", Num(3)});
    // ATAN2(1,1) is a quarter of pi, so four times it gives M_PI.
    CheckCalc(expression, {"ATAN2(1,1)*4", Num(M_PI)});
}

// Code page 936 bytes: a double-byte character whose second byte is "[" or
// "]" stays inside its literal.
TEST(CalcExpression, DoubleByteCharactersStayInsideLiterals)
{
    TCalcExpression expression;
    const AnsiString swell = ToAnsi(QStringLiteral("腫癩"));
    // Byte 0x5B is "[" and 0x5D is "]". The bytes are asserted first, since with others the checks
    // below would pass without meeting a bracket byte.
    ASSERT_EQ(swell, AnsiString("\xC4\x5B\xB0\x5D"));
    // A scan by single bytes would end the literal at the 0x5D inside the second character and
    // leave the real "]" over.
    expression.SetText("[" + swell + "]+[x]");
    const Variant value = expression.GetValue();
    EXPECT_EQ(value.AsAnsi(), swell + "x");
    expression.SetText("LEN([" + swell + "])");
    // LEN counts bytes: two characters of two bytes each give 4.
    EXPECT_EQ(expression.GetValue().AsDouble(), 4);
}

TEST(CalcExpression, ArgumentsAreCutAtCommasOfDepthZero)
{
    TCalcExpression expression;
    QList<int> counts;
    QList<double> firsts;
    // Only records; value and done stay as they came. The SUM in the sixth text is answered by the
    // built-in and does not reach the handler, so each text adds one entry to both lists.
    expression.OnEvaluate = [&](TCalcExpression *, const QString &, std::span<const Variant> args, int argCount,
                                Variant &, bool &) {
        counts.append(argCount);
        EXPECT_EQ(int(args.size()), argCount);
        // -1 marks a call without arguments, apart from the 0 that an empty first argument reads
        // as.
        firsts.append(args.empty() ? -1 : args[0].AsDouble());
    };
    const char *texts[] = {"F(1,,2)", "F(1, ,2)", "F(,7)", "F(4,)", "F((1+2),(3))", "F(SUM(1,2),3)", "F"};
    for (const char *text : texts) {
        expression.SetText(text);
        expression.GetValue();
    }
    // Adjacent commas are one separator; a blank between them leaves an empty
    // argument (0); a trailing empty argument is dropped.
    EXPECT_EQ(counts, (QList<int>{2, 3, 2, 1, 2, 2, 0}));
    // "F(,7)" gives 0 because its empty first argument still counts; the two 3s are 1+2 and
    // SUM(1,2), evaluated before F is called.
    EXPECT_EQ(firsts, (QList<double>{1, 1, 0, 4, 3, 3, -1}));
}

// Long and deeply nested texts build without recursion and in about linear time.
TEST(CalcExpression, LongAndDeepTextsEvaluate)
{
    TCalcExpression expression;
    // Deep enough to expose recursion: at 200 bytes of stack per level, 50000 levels would need 10
    // MB.
    const int n = 50000;

    AnsiString sum = "1";
    for (int i = 1; i < n; ++i)
        sum += "+1";
    expression.SetText(sum);
    EXPECT_EQ(expression.GetValue().AsDouble(), n);

    // From 0, the 49999 subtractions give -49999; grouping from the right would give -1 instead.
    AnsiString differences = "0";
    for (int i = 1; i < n; ++i)
        differences += "-1";
    expression.SetText(differences);
    EXPECT_EQ(expression.GetValue().AsDouble(), -(n - 1));

    expression.SetText(AnsiString(n, '(') + "7" + AnsiString(n, ')'));
    EXPECT_EQ(expression.GetValue().AsDouble(), 7);

    // The right side of each addition is the next pair of parentheses, so the innermost 1 is
    // reached 50000 levels down: 50000 + 1.
    AnsiString nested;
    for (int i = 0; i < n; ++i)
        nested += "1+(";
    nested += "1" + AnsiString(n, ')');
    expression.SetText(nested);
    EXPECT_EQ(expression.GetValue().AsDouble(), n + 1);

    // Each SUM has one argument, so the 2 passes outward unchanged through 50000 calls.
    AnsiString calls;
    for (int i = 0; i < n; ++i)
        calls += "SUM(";
    calls += "2" + AnsiString(n, ')');
    expression.SetText(calls);
    EXPECT_EQ(expression.GetValue().AsDouble(), 2);

    // Width instead of depth: one call with 50000 arguments.
    AnsiString args = "SUM(1";
    for (int i = 1; i < n; ++i)
        args += ",1";
    expression.SetText(args + ")");
    EXPECT_EQ(expression.GetValue().AsDouble(), n);

    // Deep texts that fail report their first error.
    const std::pair<AnsiString, QString> failing[] = {
        {AnsiString(n, '(') + "1" + AnsiString(n - 1, ')'), QString::fromLatin1(SyntaxFault)},
        {AnsiString(n, '(') + "1 2" + AnsiString(n, ')'), QString::fromLatin1(SyntaxFault)},
        {"(" + sum + "))", QStringLiteral("Compile error: parenthesis mismatch.")},
    };
    // The first text lacks one ")", the second has two numbers with no operator between them, and
    // the third closes once more than it opens.
    for (const auto &[text, message] : failing) {
        expression.SetText(text);
        try {
            expression.GetValue();
            // Reached only when GetValue returns; without it a text that evaluates would go
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const ECalcError &error) {
            EXPECT_EQ(error.Message(), message);
        }
    }
}

TEST(CalcExpression, ReadingAgainGivesTheSameResult)
{
    TCalcExpression expression;
    // The error in the middle of a round must leave nothing behind: the joined text after it and
    // the product of the next round run on the same object.
    for (int round = 0; round < 3; ++round) {
        CheckCalc(expression, {"2*(3+4)", Num(14)});
        CheckCalc(expression, {"(1+2", Err(SyntaxFault)});
        CheckCalc(expression, {"[a]+[b]", Txt("ab")});
    }
}

TEST(CalcExpression, QuotedTextsBecomeLiteralsAndOnlyOutsideThemAmpersandJoins)
{
    EXPECT_EQ(FormulaQuotesToLiterals(QStringLiteral("\"a&b\"&1")), QStringLiteral("[a&b]+1"));
    // An empty quoted text becomes "[]" and is not dropped, which keeps an operand on both sides
    // of each "+".
    EXPECT_EQ(FormulaQuotesToLiterals(QStringLiteral("\"x\"&\"\"&(2)")), QStringLiteral("[x]+[]+(2)"));
    // Without a text operand the resulting "+" adds: 1+2 evaluates to 3, not to "12".
    EXPECT_EQ(FormulaQuotesToLiterals(QStringLiteral("1&2")), QStringLiteral("1+2"));
    TCalcExpression expression;
    // The converted text is "[R&D ]+5+[号]"; ToAnsi turns it into the evaluator's byte string, and
    // FromAnsi takes the result back.
    expression.SetText(ToAnsi(FormulaQuotesToLiterals(QStringLiteral("\"R&D \"&5&\"号\""))));
    EXPECT_EQ(FromAnsi(expression.GetValue().AsAnsi()), QStringLiteral("R&D 5号"));
}

TEST(CalcExpression, PropertiesHaveTheirDefaults)
{
    TCalcExpression expression;
    EXPECT_TRUE(expression.GetText().isEmpty());
    EXPECT_EQ(expression.GetEvaluateOrder(), eoInternalFirst);
    EXPECT_TRUE(expression.GetFunctions().isEmpty());
    const AnsiString info = expression.GetInfo();
    EXPECT_FALSE(info.isEmpty());
    // SetInfo is accepted but changes nothing: the text read before it is read again after it.
    expression.SetInfo("changed");
    EXPECT_EQ(expression.GetInfo(), info);
}

} // namespace

TEST(CalcExpression, ListsGiveWhatTheirValuesWrittenInPlaceGive)
{
    // Each text with its list written out; the handler logs what every call
    // received, so that the arguments are seen one by one.
    struct Case
    {
        // The text with "\x7FL" where a list goes and "\x7FN" where a single value goes.
        const char *Slotted;
        // Must be kept in step with values and slots below, whose contents it spells out.
        const char *Written;
    };
    const Case cases[] = {
        {"SUM(\x7FL)", "SUM(1,(-2.5),0,[a])"},
        {"MAX(7,\x7FL,\x7FN)+LOG(\x7FL)", "MAX(7,1,(-2.5),0,[a],4)+LOG(1,(-2.5),0,[a])"},
        {"ZAP(\x7FL,ZAP(\x7FL))", "ZAP(1,(-2.5),0,[a],ZAP(1,(-2.5),0,[a]))"},
        {"CONCATENATE(\x7FL)%", "CONCATENATE(1,(-2.5),0,[a])%"},
    };
    const std::vector<Variant> values{Variant::FromDouble(1), Variant::FromDouble(-2.5), Variant::FromDouble(0),
                                      Variant::FromAnsi("a")};
    // One entry for each "\x7FL", of which a text here has two at most; a text with one leaves the
    // second entry unused.
    const std::span<const Variant> lists[] = {values, values};
    const Variant slots[] = {Variant::FromDouble(4)};
    // With eoEventFirst the handler is asked about the built-ins too, so the arguments of SUM or
    // MAX are logged as well.
    for (const TEvaluateOrder order : {eoInternalFirst, eoEventFirst}) {
        for (const Case &c : cases) {
            QStringList calls;
            TCalcExpression expression;
            expression.SetEvaluateOrder(order);
            expression.OnEvaluate = [&calls](TCalcExpression *, const QString &name, std::span<const Variant> args,
                                             int argCount, Variant &value, bool &done) {
                // SUM over the list is logged as "SUM4|1|-2.5|0|a": the list counts as four
                // arguments, not one.
                QString entry = name + QString::number(argCount);
                for (const Variant &arg : args)
                    entry += u'|' + arg.AsWide();
                calls.append(entry);
                // In the nested case the inner ZAP gives 4 and the outer one 5, for the list's
                // four values and the inner result.
                value = Variant::FromDouble(argCount);
                // Done only for ZAP, so that under eoEventFirst the built-ins still compute their
                // own results.
                done = name == QLatin1String("ZAP");
            };
            const std::shared_ptr<const CalcProgram> program = CompileCalcSlots(c.Slotted);
            ASSERT_TRUE(CalcProgramError(*program).isEmpty()) << c.Slotted;
            EXPECT_EQ(CalcProgramListCount(*program), QByteArray(c.Slotted).count("\x7FL"));
            const Variant slotted = expression.RunSlots(*program, slots, lists);
            // Copied before the log is cleared for the written run, which goes through the same
            // handler.
            const QStringList slottedCalls = calls;
            calls.clear();
            expression.SetText(c.Written);
            const Variant written = expression.GetValue();
            // The kind is compared as well as the text, since the number 5 and the text "5" read
            // alike.
            EXPECT_EQ(slotted.GetKind(), written.GetKind()) << c.Slotted;
            EXPECT_EQ(slotted.AsWide(), written.AsWide()) << c.Slotted;
            if (!slotted.IsText() && !written.IsText()) {
                EXPECT_EQ(slotted.AsDouble(), written.AsDouble()) << c.Slotted;
            }
            EXPECT_EQ(slottedCalls, calls) << c.Slotted;
        }
    }
}

TEST(CalcExpression, ListsStandOnlyAsWholeArguments)
{
    // Anywhere else the values would be read otherwise than as arguments.
    for (const char *text : {"\x7FL", "(\x7FL)", "\x7FL+1", "SUM((\x7FL))", "SUM(\x7FL*2)", "SUM(1,-\x7FL)"}) {
        // The list is tried alone, in parentheses, as an operand, and inside an argument that
        // holds more than the list itself.
        const std::shared_ptr<const CalcProgram> program = CompileCalcSlots(text);
        // The error is found at compile time, so no lists are supplied and nothing is run.
        EXPECT_FALSE(CalcProgramError(*program).isEmpty()) << text;
    }
}
