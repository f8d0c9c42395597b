// The built-in functions: values, argument rules and the platform errors they raise.

#include "test_calcexpr.h"

#include <cmath>

namespace {

const char *DivByZero = "Division by zero";
const char *IntegerOverflow = "Overflow while converting variant of type (Double) into type (Integer)";

class CalcBuiltins : public ::testing::TestWithParam<CalcCase>
{
};

TEST_P(CalcBuiltins, GivesTheValue)
{
    TCalcExpression expression;
    CheckCalc(expression, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, CalcBuiltins,
    ::testing::Values(
        CalcCase{"PI", Num(M_PI)}, CalcCase{"pi*2", Num(2 * M_PI)}, CalcCase{"ABS(-2.5)", Num(2.5)},
        CalcCase{"POWER(2,10)", Num(1024)}, CalcCase{"POWER(2)", Num(0)}, // too few arguments: not handled
        CalcCase{"LOG(100)", Num(2)}, CalcCase{"LOG(8,2)", Num(3)}, CalcCase{"LOG(0)", Num(0)},
        CalcCase{"LOG(8,1)", Num(0)}, CalcCase{"LOG(8,-2)", Num(0)}, CalcCase{"LOG10(1000)", Num(3)},
        CalcCase{"LOG10(-1)", Num(0)}, CalcCase{"LN(EXP(2))", Num(2)}, CalcCase{"LN(0)", Num(0)},
        CalcCase{"MOD(7,3)", Num(1)}, CalcCase{"MOD(-7,3)", Num(-1)}, CalcCase{"MOD(7.9,3.9)", Num(1)},
        CalcCase{"MOD(7,0.5)", Err(DivByZero)}, CalcCase{"ROUND(2.5)", Num(3)}, CalcCase{"ROUND(-2.5)", Num(-3)},
        CalcCase{"ROUND(2.45)", Num(2)}, CalcCase{"ROUND(2.567,2)", Num(3)}, CalcCase{"ROUND(2.49996)", Num(3)},
        CalcCase{"ROUND(2.49994)", Num(2)}, CalcCase{"ROUND(-0.4)", Num(0)}, CalcCase{"ROUND(2E9)", Num(0)},
        CalcCase{"TRUNC(-2.5)", Num(-2)}, CalcCase{"TRUNC(2E9)", Num(0)}, CalcCase{"INT(-2.7)", Num(-2)},
        CalcCase{"FRAC(2.75)", Num(0.75)}, CalcCase{"CEILING(2.1)", Num(3)}, CalcCase{"CEILING(-2.1)", Num(-2)},
        CalcCase{"FLOOR(-2.1)", Num(-3)}, CalcCase{"FLOOR(3E9)", Num(0)}, CalcCase{"GCD(12,18)", Num(6)},
        CalcCase{"GCD(12,0.5)", Num(0)}, CalcCase{"GCD(7,7)", Num(7)}, CalcCase{"GCD(12,18,8)", Num(2)},
        CalcCase{"LCM(4,6)", Num(12)}, CalcCase{"LCM(2,3,4)", Num(12)}, CalcCase{"LCM(-4,6)", Num(-12)},
        CalcCase{"LCM(4,0)", Err(DivByZero)}, CalcCase{"FACT(5)", Num(120)}, CalcCase{"FACT(0)", Num(1)},
        CalcCase{"FACT(-3)", Num(1)}, CalcCase{"FACT(5.9)", Num(120)}, CalcCase{"FACTDOUBLE(7)", Num(105)},
        CalcCase{"FACTDOUBLE(8)", Num(384)}, CalcCase{"COMBIN(5,2)", Num(10)},
        CalcCase{"COMBIN(3,5)", Num(0.05)}, // 3! / (5! * 1)
        CalcCase{"MAX(1,5,3)", Num(5)}, CalcCase{"MIN(4,-2,[x])", Num(-2)}, CalcCase{"SUM(1,[a],2)", Num(3)},
        CalcCase{"SUM([1.5],2)", Num(3.5)}, CalcCase{"SUM(1/3,1/3,1/3)", Num(1)}, CalcCase{"AVG(1,2,3,4)", Num(2.5)},
        CalcCase{"AVG(4,,2)", Num(3)}, // the empty argument counts as 0
        CalcCase{"RADIANS(180)", Num(M_PI)}, CalcCase{"DEGREES(PI)", Num(180)}, CalcCase{"TAN(0)", Num(0)},
        CalcCase{"TANH(0)", Num(0)}, CalcCase{"ATAN(1)*4", Num(M_PI)}, CalcCase{"ASINH(0)", Num(0)},
        CalcCase{"ATAN2(1,0)", Num(M_PI / 2)}, CalcCase{"ATANH(2)", Num(0)}, CalcCase{"ASIN(1)", Num(M_PI / 2)},
        CalcCase{"ASIN(2)", Num(0)}, CalcCase{"ACOS(1)", Num(0)}, CalcCase{"COS(0)", Num(1)},
        CalcCase{"SIN(1E19)", Num(0)}, CalcCase{"EXP(1)", Num(M_E)}, CalcCase{"EXP(20000)", Num(0)},
        CalcCase{"COSH(0)", Num(1)}, CalcCase{"SINH(0)", Num(0)}, CalcCase{"SQRT(16)", Num(4)},
        CalcCase{"SQRT(-4)", Num(0)}, CalcCase{"SQR(-3)", Num(9)}, CalcCase{"ACOSH(1)", Num(0)},
        CalcCase{"ACOSH(0.5)", Num(0)}, CalcCase{"VALUE([12.5])", Num(12.5)}, CalcCase{"VALUE([x])", Num(0)},
        CalcCase{"STRTOFLOAT([1E3])", Num(1000)}, CalcCase{"STRTOINT([42])", Num(42)},
        CalcCase{"STRTOINT([4.2])", Num(0)}, CalcCase{"NOSUCH", Num(0)}, CalcCase{"NOSUCH(1,2)", Num(0)}));

INSTANTIATE_TEST_SUITE_P(
    Texts, CalcBuiltins,
    ::testing::Values(CalcCase{"LEN([中文])", Num(4)}, CalcCase{"LENGTH([abc])", Num(3)}, CalcCase{"LEN(12.5)", Num(4)},
                      CalcCase{"CONCATENATE([a],1,[b])", Txt("a1b")}, CalcCase{"CONCATENATE([a],0.5)", Txt("a0.5")},
                      CalcCase{"POS([b],[abc])", Num(2)}, CalcCase{"FIND([B],[abc])", Num(0)},
                      CalcCase{"SEARCH([B],[abc])", Num(2)}, CalcCase{"POS([c],[abcabc],4)", Num(6)},
                      CalcCase{"POS([c],[abc],0)", Num(3)}, // a start below 1 counts as 1
                      CalcCase{"POS([c],[abc],9)", Num(0)}, CalcCase{"POS([],[abc])", Num(0)},
                      CalcCase{"POS([文],[中文])", Num(3)}, CalcCase{"MID([abcdef],2,3)", Txt("bcd")},
                      CalcCase{"MID([abc],0,2)", Txt("ab")}, CalcCase{"MID([abc],4,1)", Txt("")},
                      CalcCase{"MID([abc],2,0)", Txt("")}, CalcCase{"COPY([abcdef],5,10)", Txt("ef")},
                      CalcCase{"MID([abc],2)", Num(0)}, // three arguments needed
                      CalcCase{"RIGHT([abcdef],2)", Txt("ef")}, CalcCase{"RIGHT([abc],5)", Txt("abc")},
                      CalcCase{"RIGHT([abc],0)", Txt("")}, CalcCase{"LEFT([abc],2)", Txt("ab")},
                      CalcCase{"LEFT([abc],9)", Txt("abc")}, CalcCase{"LEFT([abc],-1)", Txt("")},
                      CalcCase{"LEFT([中文],2)", Txt("中")}, CalcCase{"LOWER([AbC])", Txt("abc")},
                      CalcCase{"UPPER([aB中x])", Txt("AB中X")}, CalcCase{"UPPER([ａｂ])", Txt("ＡＢ")},
                      CalcCase{"TEXT(1/4)", Txt("0.25")}, CalcCase{"TEXT(1E20,[0.00])", Txt("1E20")},
                      CalcCase{"FLOATTOSTR([2.50])", Txt("2.5")}, CalcCase{"INTTOSTR(2.5)", Txt("2")},
                      CalcCase{"INTTOSTR(3.5)", Txt("4")}, CalcCase{"TRIM([  a b  ])", Txt("a b")},
                      CalcCase{"TEXT([x])", Err(NotAFloat)}, CalcCase{"INTTOSTR([x])", Err(NotAFloat)},
                      CalcCase{"LEFT([abc],[x])", Err(NotAFloat)}, CalcCase{"POS([a],[abc],[x])", Err(NotAFloat)}));

// Text functions count code page 936 bytes: a count of 1 on a Chinese text
// takes one byte.
TEST(CalcBuiltinTexts, LeftTakesBytes)
{
    TCalcExpression expression;
    expression.SetText(ToAnsi(QStringLiteral("LEFT([中文],1)")));
    EXPECT_EQ(expression.GetValue().AsAnsi(), AnsiString("\xD6"));
}

// A match never starts on the second byte of a double-byte character:
// "乧" is 81 63, and 63 is "c".
TEST(CalcBuiltinTexts, PositionsStartOnCharacters)
{
    const AnsiString text = ToAnsi(QStringLiteral("乧c"));
    ASSERT_EQ(text, AnsiString("\x81\x63\x63"));
    TCalcExpression expression;
    expression.SetText("POS([c],[" + text + "])");
    EXPECT_EQ(expression.GetValue().AsDouble(), 3);
    expression.SetText("SEARCH([C],[" + text + "])");
    EXPECT_EQ(expression.GetValue().AsDouble(), 3);
}

TEST(CalcBuiltinRandom, StaysInItsRange)
{
    TCalcExpression expression;
    const struct
    {
        const char *Text;
        int Low, High;
    } cases[] = {
        {"RAND(3)", 0, 3},          {"RAND(0)", 0, 0},          {"RANDBETWEEN(5,7)", 5, 7},
        {"RANDBETWEEN(7,5)", 5, 7}, {"RANDBETWEEN(2,2)", 2, 2},
    };
    for (const auto &c : cases) {
        QList<int> seen;
        expression.SetText(c.Text);
        for (int i = 0; i < 200; ++i) {
            const Variant value = expression.GetValue();
            ASSERT_EQ(value.GetKind(), Variant::Kind::Integer) << c.Text;
            const int v = int(value.AsInteger());
            ASSERT_GE(v, c.Low) << c.Text;
            ASSERT_LE(v, c.High) << c.Text;
            if (!seen.contains(v))
                seen.append(v);
        }
        EXPECT_EQ(seen.size(), c.High - c.Low + 1) << c.Text;
    }
}

// Arguments that a loop over a 32-bit product would wrap or spin on: factorials
// stop once the product overflows and give +INF (as "n!" does in floating
// point); LCM goes through the GCD; CEILING and FLOOR give 0 outside 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Extremes, CalcBuiltins,
    ::testing::Values(
        CalcCase{"FACT(13)", Num(6227020800.0)}, CalcCase{"FACT(34)", Num(2.9523279903960416e38)},
        CalcCase{"FACT(171)", Num(INFINITY)}, CalcCase{"FACT(1E300)", Num(INFINITY)},
        CalcCase{"FACTDOUBLE(2147483647)", Num(INFINITY)}, CalcCase{"FACTDOUBLE(1E300)", Num(INFINITY)},
        CalcCase{"170!", Num(7.257415615307999e306)}, CalcCase{"171!", Num(INFINITY)},
        CalcCase{"2147483647!", Num(INFINITY)}, CalcCase{"-3!", Num(-6)},
        CalcCase{"3E9!", Err("'3000000000' is not a valid integer value")}, CalcCase{"COMBIN(20,10)", Num(184756)},
        CalcCase{"COMBIN(200,3)", Num(1313400)}, CalcCase{"COMBIN(1E9,2)", Num(499999999500000000.0)},
        CalcCase{"COMBIN(1E9,5E8)", Num(INFINITY)}, CalcCase{"LCM(2147483647,2147483646)", Num(4611686011984936962.0)},
        CalcCase{"LCM(1E15,3)", Num(3e15)}, CalcCase{"GCD(1E18,3E17)", Num(1e17)}, CalcCase{"CEILING(3E9)", Num(0)},
        CalcCase{"CEILING(2147483647)", Num(0)}, CalcCase{"CEILING(-3E9)", Num(0)},
        CalcCase{"CEILING(-2147483648.5)", Num(-2147483648.0)}, CalcCase{"FLOOR(-3E9)", Num(0)},
        CalcCase{"FLOOR(2147483647)", Num(2147483647.0)}, CalcCase{"MOD(1E20,7)", Num(std::fmod(1e20, 7))},
        // Counts and positions are 32-bit integers: beyond that the conversion raises.
        CalcCase{"LEFT([abc],1E30)", Err(IntegerOverflow)}, CalcCase{"MID([abc],-1E30,2)", Err(IntegerOverflow)},
        CalcCase{"RIGHT([abc],1E30)", Err(IntegerOverflow)}));

} // namespace
