// How numbers enter the evaluator's functions and text operators: as their
// 15-digit text reads (without the text being made), while arithmetic between
// two numbers keeps them as they are; the general text of small numbers; and
// the 32-bit integer conversion of counts, positions and INTTOSTR.

#include "test_calcexpr.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double Third15 = 0.333333333333333; // 1/3 written with 15 digits
constexpr double Pi15 = 3.14159265358979;
constexpr double Inf = std::numeric_limits<double>::infinity();

struct ExactCase
{
    const char *Formula;
    double Expected;
};

// Compared bit for bit: the differences here lie in the last digits.
TEST(CalcNumbers, ArgumentsAndTextOperandsTakeThe15DigitValue)
{
    const ExactCase cases[] = {
        {"SUM(0.1+0.2)-0.3", 0},
        {"SUM(0.1+0.2)", 0.3},
        {"ABS(1/3)-1/3", Third15 - 1.0 / 3},
        {"FRAC(1/3)-1/3", Third15 - 1.0 / 3},
        {"MAX(1/3,0)-1/3", Third15 - 1.0 / 3},
        {"DEGREES(PI)-180", Pi15 * 180 / M_PI - 180},
        {"SIN(PI)", std::sin(Pi15)},
        {"INT((0.1+0.7)*10)", 8}, // 7.999999999999999 as it is
        {"FLOOR(0.1*3*10)", 3},   // 3.0000000000000004 as it is
        {"CEILING(0.1*3*10)", 3},
        {"MOD((0.1+0.7)*10,3)", 2},
        // A number beside a text enters as its text does.
        {"[1]*(1/3)-1/3", Third15 - 1.0 / 3},
        {"(1/3)*[3]", Third15 * 3},
        {"[1]-1/3", 1 - Third15},
        {"[2]/(1/3)", 2 / Third15},
        {"(1/3)^[1]", Third15},
        // Between numbers nothing is rounded.
        {"(0.1+0.2)-0.3", 0.1 + 0.2 - 0.3},
        {"SQRT(2)*SQRT(2)", std::sqrt(2.0) * std::sqrt(2.0)},
        {"(1/3)^1", 1.0 / 3},
        {"PI", M_PI},
        {"ABS((0.1+0.2)-0.3)", 5.55111512312578e-17}, // tiny values keep 15 digits too
        // The texts of INF (and of numbers past the double range) are no
        // numbers: 0 as an argument and beside a text; INF between numbers.
        {"SUM(FACT(171))", 0},
        {"[2]*FACT(171)", 0},
        {"FACT(171)*2", Inf},
    };
    TCalcExpression expression;
    for (const ExactCase &c : cases) {
        expression.SetText(c.Formula);
        const Variant value = expression.GetValue();
        ASSERT_TRUE(value.IsNumeric()) << c.Formula;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value.AsDouble()), std::bit_cast<std::uint64_t>(c.Expected))
            << c.Formula << " gave " << value.AsDouble() << ", not " << c.Expected;
    }
}

// A computed value and the 15 digits it shows give the same result wherever
// a number passes through its text: ROUND and "!" round what the text says.
TEST(CalcNumbers, AValueAndIts15DigitsAgree)
{
    const struct
    {
        const char *Computed;
        const char *Written;
    } pairs[] = {
        {"ROUND(1.19995+0.3)", "ROUND(1.49995)"}, // 1.4999500000000001 as it is
        {"(1.19995+0.3)!", "1.49995!"},
        {"ROUND(0.56995-0.07)", "ROUND(0.49995)"}, // 0.49994999999999995 as it is
        {"TRUNC((0.1+0.7)*10)", "TRUNC(8)"},
        {"COS(PI)", "COS(3.14159265358979)"},
        {"LN(EXP(1))", "LN(2.71828182845905)"},
        {"LEN(1/3)", "LEN(0.333333333333333)"},
    };
    TCalcExpression computed;
    TCalcExpression written;
    for (const auto &p : pairs) {
        computed.SetText(p.Computed);
        written.SetText(p.Written);
        const Variant a = computed.GetValue();
        const Variant b = written.GetValue();
        EXPECT_EQ(a, b) << p.Computed << " gave " << a.AsWide().toStdString() << ", " << p.Written << " "
                        << b.AsWide().toStdString();
    }
}

class CalcNumberTexts : public ::testing::TestWithParam<CalcCase>
{
};

TEST_P(CalcNumberTexts, GiveTheValue)
{
    TCalcExpression expression;
    CheckCalc(expression, GetParam());
}

const char *DoubleOverflow = "Overflow while converting variant of type (Double) into type (Integer)";

// Numbers as text: fixed notation from 0.00001 up, scientific below.
INSTANTIATE_TEST_SUITE_P(
    GeneralFormat, CalcNumberTexts,
    ::testing::Values(CalcCase{"CONCATENATE(0.00001)", Txt("0.00001")}, CalcCase{"CONCATENATE(0.000001)", Txt("1E-6")},
                      CalcCase{"CONCATENATE(0.0000123)", Txt("0.0000123")}, CalcCase{"CONCATENATE(1E15)", Txt("1E15")},
                      CalcCase{"TEXT(1/100000)", Txt("0.00001")}, CalcCase{"FLOATTOSTR(0.000009)", Txt("9E-6")},
                      CalcCase{"[a]+0.00001", Txt("a0.00001")}, CalcCase{"LEN(0.00001)", Num(7)},
                      CalcCase{"LEN(0.000001)", Num(4)}));

// Integer conversion of counts, positions and INTTOSTR: 32 bits, rounded to
// even; outside the range it raises.
INSTANTIATE_TEST_SUITE_P(
    IntegerConversion, CalcNumberTexts,
    ::testing::Values(
        CalcCase{"INTTOSTR(3E9)", Err(DoubleOverflow)}, CalcCase{"INTTOSTR(2147483647)", Txt("2147483647")},
        CalcCase{"INTTOSTR(2147483647.4)", Txt("2147483647")}, CalcCase{"INTTOSTR(2147483647.5)", Err(DoubleOverflow)},
        CalcCase{"INTTOSTR(0-2147483648)", Txt("-2147483648")},
        CalcCase{"INTTOSTR(0-2147483648.5)", Txt("-2147483648")},
        CalcCase{"INTTOSTR(0-2147483649)", Err(DoubleOverflow)},
        CalcCase{"INTTOSTR([3E9])", Err("Overflow while converting variant of type (String) into type (Integer)")},
        CalcCase{"INTTOSTR(GCD(1E10,1E10))",
                 Err("Overflow while converting variant of type (Int64) into type (Integer)")},
        CalcCase{"INTTOSTR(GCD(2E9,2E9))", Txt("2000000000")}, CalcCase{"INTTOSTR(FACT(171))", Err(DoubleOverflow)},
        CalcCase{"INTTOSTR(FACT(171)*0)", Err(DoubleOverflow)}, // NaN
        CalcCase{"LEFT([abc],3E9)", Err(DoubleOverflow)}, CalcCase{"RIGHT([abc],0-3E9)", Err(DoubleOverflow)},
        CalcCase{"MID([abc],1,3E9)", Err(DoubleOverflow)}, CalcCase{"COPY([abc],3E9,1)", Err(DoubleOverflow)},
        CalcCase{"POS([a],[abc],3E9)", Err(DoubleOverflow)}, CalcCase{"SEARCH([a],[abc],3E9)", Err(DoubleOverflow)},
        CalcCase{"LEFT([abc],2147483647)", Txt("abc")}, CalcCase{"MID([abc],0-2147483648,3)", Txt("abc")}));

// ROUND holds its argument's 15 digits with four decimals exactly (ties to
// even), then the first decimal decides; "!" rounds its operand the same way.
INSTANTIATE_TEST_SUITE_P(HeldWithFourDecimals, CalcNumberTexts,
                         ::testing::Values(CalcCase{"ROUND(1.49995)",
                                                    Num(2)}, // 14999.5 ten-thousandths: to the even 15000
                                           CalcCase{"ROUND(1.19995+0.3)", Num(2)}, CalcCase{"ROUND(0.49995)", Num(1)},
                                           CalcCase{"ROUND(0-1.49995)", Num(-2)},
                                           CalcCase{"ROUND(2.49985)", Num(2)}, // 24998.5: to the even 24998
                                           CalcCase{"ROUND(2.49975)", Num(2)}, // 24997.5: to 24998
                                           CalcCase{"ROUND(2.499951)", Num(3)}, CalcCase{"ROUND(0.00005)", Num(0)},
                                           CalcCase{"ROUND(999999999.5)", Num(1000000000)},
                                           CalcCase{"1.49995!", Num(2)}, CalcCase{"2147483647.4!", Num(INFINITY)},
                                           CalcCase{"2147483648!", Err("'2147483648' is not a valid integer value")},
                                           CalcCase{"(0-2147483648)!", Num(1)},
                                           CalcCase{"1E12!", Err("'1000000000000' is not a valid integer value")},
                                           CalcCase{"FACT(171)!", Err("'INF' is not a valid integer value")}));

} // namespace
