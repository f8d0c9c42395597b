// The text a workbook cell shows under its number format.

#include <gtest/gtest.h>

#include "services/workbook/NumberFormat.h"
#include "services/workbook/WorkbookExport_p.h"

namespace {

// Code and Shown hold UTF-8 bytes, since several rows carry signs such as ¥, € or 年, so both have
// to go through QString::fromUtf8 before they are used or compared.
struct FormatCase
{
    const char *Code;
    double Value;
    const char *Shown;
};

TEST(WorkbookNumberFormat, NumbersShowAsTheirFormatSays)
{
    // Halves round away from zero, so 2.5 under "0" gives 3 and -2.5 gives -3. A comma after the
    // last digit place divides by a thousand: 1234567 becomes 1234.567 and shows as 1,235. Three
    // integer places before an exponent keep it a multiple of three, so 12345 shows as 12.3E+3.
    // "_)" leaves a blank as wide as the bracket, hence the space after 3.00. The backslashes in
    // "?\?/?\?" keep the compiler from seeing a trigraph. 40064.99999999 lies under a millisecond
    // before midnight and rounds into the next day.
    const FormatCase cases[] = {
        {"General", 1234.5, "1234.5"},
        {"General", -0.1, "-0.1"},
        {"General", 1e20, "1E20"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.00", 1234.5, "1234.50"},
        {"0.00", 0.125, "0.13"},
        {"#,##0", 1234567.4, "1,234,567"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0", 0, "0"},
        {"#.00", 0.5, ".50"},
        {"0.##", 5, "5."},
        {"0.0#", 1.25, "1.25"},
        {"0.0?", 1.5, "1.5 "},
        {"000", 7, "007"},
        {"0%", 0.256, "26%"},
        {"0.0%", 0.256, "25.6%"},
        {"#,##0,", 1234567, "1,235"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E+00", 0.00012, "1.20E-04"},
        {"##0.0E+0", 12345, "12.3E+3"},
        {"\"¥\"#,##0.00", 1234.5, "¥1,234.50"},
        {"[$€-407]#,##0", 1234, "€1,234"},
        {"0.00_);(0.00)", -3, "(3.00)"},
        {"0.00_);(0.00)", 3, "3.00 "},
        {"0;-0;\"zero\"", 0, "zero"},
        {"[Red]0.0;[Blue]-0.0", -1.25, "-1.3"},
        {"[>=100]\"big\";[<0]\"neg\";0", 150, "big"},
        {"[>=100]\"big\";[<0]\"neg\";0", -5, "neg"},
        {"[>=100]\"big\";[<0]\"neg\";0", 5, "5"},
        {";;;", 12, ""},
        {"(000) 000-0000", 5551234567, "(555) 123-4567"},
        {"# ?/?", 1.5, "1 1/2"},
        {"# ?\?/?\?", 0.3333333, "1/3"},
        {"@", 12, "12"},
        {"yyyy-mm-dd", 40000, "2009-07-06"},
        {"yyyy\"年\"m\"月\"d\"日\"", 40064, "2009年9月8日"},
        {"d-mmm-yy", 40064, "8-Sep-09"},
        {"dddd, mmmm d", 40064, "Tuesday, September 8"},
        {"h:mm:ss", 0.75, "18:00:00"},
        {"h:mm AM/PM", 0.75, "6:00 PM"},
        {"上午/下午h\"时\"mm\"分\"", 0.3, "上午7时12分"},
        {"[h]:mm", 1.5, "36:00"},
        {"mm:ss.0", 61.3 / 86400, "01:01.3"},
        {"yyyy-mm-dd hh:mm", 40064.99999999, "2009-09-09 00:00"},
        // Day 60 of the 1900 system is a day that never was.
        {"yyyy-mm-dd", 60, "1900-02-29"},
        {"yyyy-mm-dd", 61, "1900-03-01"},
        {"yyyy-mm-dd", 1, "1900-01-01"},
        {"yyyy-mm-dd", -1, "########"},
    };
    // The code and the value are streamed into each check, because a bare mismatch of two texts
    // would not tell which row of the table failed.
    for (const FormatCase &c : cases) {
        const TNumberFormat format(QString::fromUtf8(c.Code));
        EXPECT_EQ(format.Format(c.Value), QString::fromUtf8(c.Shown)) << c.Code << " " << c.Value;
    }
}

TEST(WorkbookNumberFormat, TextsAndTheOtherDateSystem)
{
    // A text goes through FormatText, not Format, and "@" is the place where it is put in.
    EXPECT_EQ(TNumberFormat(QStringLiteral("@")).FormatText(QStringLiteral("abc")), QStringLiteral("abc"));
    // The fourth section is the one for texts: its quoted brackets are set around the "@", so x
    // becomes [x]. The three number sections before it play no part.
    EXPECT_EQ(TNumberFormat(QStringLiteral("0;-0;0;\"[\"@\"]\"")).FormatText(QStringLiteral("x")),
              QStringLiteral("[x]"));
    // A code with no section for texts leaves the text as it is.
    EXPECT_EQ(TNumberFormat(QStringLiteral("0.00")).FormatText(QStringLiteral("x")), QStringLiteral("x"));
    // The second argument picks the date system that starts in 1904, where day 0 is a real date,
    // 1904-01-01.
    EXPECT_EQ(TNumberFormat(QStringLiteral("yyyy-mm-dd")).Format(0, true), QStringLiteral("1904-01-01"));
    // The bracketed prefix holds no date letters and must not hide the ones behind it.
    EXPECT_TRUE(TNumberFormat(QStringLiteral("[$-804]yyyy/m/d")).IsDateTime());
    EXPECT_FALSE(TNumberFormat(QStringLiteral("#,##0.00")).IsDateTime());
}

TEST(WorkbookNumberFormat, BuiltInFormatsByNumber)
{
    struct Case
    {
        int Id;
        double Value;
        const char *Shown;
    };
    // Each number is first turned into its code by BuiltinNumberFormat and then formatted, so a
    // row checks both steps. Number 200 shows 3.5 unchanged, just as number 0 shows 0.5, so a
    // number without a special look still gives a readable value.
    const Case cases[] = {
        {0, 0.5, "0.5"},
        {1, 2.4, "2"},
        {2, 2.4, "2.40"},
        {3, 1234, "1,234"},
        {4, 1234, "1,234.00"},
        {9, 0.5, "50%"},
        {10, 0.5, "50.00%"},
        {11, 1234, "1.23E+03"},
        {14, 40064, "2009-09-08"},
        {20, 0.5, "12:00"},
        {31, 40064, "2009年9月8日"},
        {49, 3, "3"},
        {200, 3.5, "3.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TNumberFormat(BuiltinNumberFormat(c.Id)).Format(c.Value), QString::fromUtf8(c.Shown)) << c.Id;
}

TEST(WorkbookNumberFormat, FormatsTheSheetHasAsValueTypes)
{
    // The defaults let a row with Typed false leave out the rest, since type, digits and thousands
    // are compared for typed rows alone.
    struct Case
    {
        const char *Code;
        bool Typed;
        TValueType Type = vtString;
        // For percentages this counts the decimals of the value itself, two more than are shown:
        // 25.6% is 0.256, so "0.0%" has 3 and "0%" has 2.
        int Digits = 0;
        bool Thousands = false;
    };
    const Case cases[] = {
        {"0", true, vtFloat, 0, false},
        {"0.00", true, vtFloat, 2, false},
        {"#,##0", true, vtFloat, 0, true},
        {"#,##0.000", true, vtFloat, 3, true},
        {"0%", true, vtPercent, 2, false},
        {"0.0%", true, vtPercent, 3, false},
        {"#,##0.00%", true, vtPercent, 4, true},
        // Anything more than fixed decimals the sheet cannot show.
        {"General", false}, {"", false}, {"@", false}, {"0.", false}, {"00", false}, {"#0.0", false},
        {"0.0#", false}, {"0.00_ ", false}, {"#,##0.00;[Red]-#,##0.00", false}, {"yyyy-mm-dd", false},
        {"0.00E+00", false},
    };
    // The check runs both ways: the code gives a type, and that type must give the very same code
    // back. The starting values differ from what typed rows expect, vtString and -1 among them, so
    // an output left unset shows up as a failure.
    for (const Case &c : cases) {
        TValueType type = vtString;
        int digits = -1;
        bool thousands = false;
        EXPECT_EQ(ValueTypeOfNumberFormat(QString::fromUtf8(c.Code), type, digits, thousands), c.Typed) << c.Code;
        if (!c.Typed)
            continue;
        EXPECT_EQ(type, c.Type) << c.Code;
        EXPECT_EQ(digits, c.Digits) << c.Code;
        EXPECT_EQ(thousands, c.Thousands) << c.Code;
        // And the export writes that type as the same code.
        EXPECT_EQ(ValueTypeNumberFormat(type, digits, thousands, false), QString::fromUtf8(c.Code)) << c.Code;
    }
}

} // namespace
