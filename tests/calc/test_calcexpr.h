#pragma once

// Shared by the evaluator's test tables: a case is a formula text (UTF-8 in the
// source, given to the evaluator as code page 936) and what it must give.

#include <gtest/gtest.h>

#include "calc/CalcExpr.h"
#include "platform/text/AnsiText.h"
#include "platform/Exception.h"

#include <cmath>
#include <ostream>
#include <string>

struct CalcExpected
{
    enum Kind { Number, Text, Error } What;
    double Value = 0;
    const char *Utf8 = ""; // the text, or the error message
};

inline CalcExpected Num(double value)
{
    return {CalcExpected::Number, value, ""};
}

inline CalcExpected Txt(const char *utf8)
{
    return {CalcExpected::Text, 0, utf8};
}

inline CalcExpected Err(const char *utf8)
{
    return {CalcExpected::Error, 0, utf8};
}

struct CalcCase
{
    const char *Formula;
    CalcExpected Expected;
};

inline std::ostream &operator<<(std::ostream &out, const CalcCase &c)
{
    return out << c.Formula;
}

inline const char *SyntaxFault = "Compile error: syntax fault.";
inline const char *TreeFault = "Calculate error: syntax tree fault.";
inline const char *NotAFloat = "Could not convert variant of type (String) into type (Double)";

inline void ExpectValue(const Variant &value, const CalcExpected &expected)
{
    switch (expected.What) {
    case CalcExpected::Number:
        ASSERT_FALSE(value.IsText()) << "got the text " << value.AsWide().toStdString();
        if (std::isinf(expected.Value) || expected.Value == 0)
            EXPECT_EQ(value.AsDouble(), expected.Value);
        else
            EXPECT_NEAR(value.AsDouble(), expected.Value, 1e-12 * std::fabs(expected.Value));
        break;
    case CalcExpected::Text:
        ASSERT_TRUE(value.IsText()) << "got the number " << value.AsWide().toStdString();
        EXPECT_EQ(FromAnsi(value.AsAnsi()).toStdString(), std::string(expected.Utf8));
        break;
    case CalcExpected::Error:
        ADD_FAILURE() << "no error; got " << value.AsWide().toStdString();
        break;
    }
}

// Sets the text, reads the value and checks it against the case.
inline void CheckCalc(TCalcExpression &expression, const CalcCase &c)
{
    SCOPED_TRACE(c.Formula);
    expression.SetText(ToAnsi(QString::fromUtf8(c.Formula)));
    try {
        const Variant value = expression.GetValue();
        ExpectValue(value, c.Expected);
    } catch (const Exception &error) {
        if (c.Expected.What == CalcExpected::Error)
            EXPECT_EQ(error.Message().toStdString(), std::string(c.Expected.Utf8));
        else
            ADD_FAILURE() << "raised: " << error.what();
    }
}
