/*
 * Covers the text routines that formulas and cell references rest on: column letters, reference
 * parsing, the literal quote, row shifting, searching and small conversions. Most tests walk a
 * table of inputs and results and add the input to the failure message, so the failing case can be
 * found. Two ways of counting meet here: columns start at 0, while rows in a reference and
 * positions in a text start at 1.
 */
#include <gtest/gtest.h>

#include <climits>

#include "model/CellRefs.h"
#include "platform/Exception.h"

TEST(ColumnLetters, BijectiveBase26BothWays)
{
    const struct
    {
        // There is no zero digit: A counts as 1 and Z as 26, and 1 is taken off at the end. "AA"
        // is 26 + 1 - 1 = 26, "ZZ" is 26 * 26 + 26 - 1 = 701, and the next column needs a third
        // letter.
        int column;
        const char *letters;
    } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto &c : cases) {
        EXPECT_EQ(ColumnLetters(c.column), QByteArray(c.letters)) << c.column;
        EXPECT_EQ(ColumnIndex(c.letters), c.column) << c.letters;
        EXPECT_EQ(ColumnIndex(QByteArray(c.letters).toLower()), c.column) << c.letters;
    }
    EXPECT_EQ(ColumnLetters(-1), QByteArray());
    EXPECT_EQ(ColumnLettersW(27), QStringLiteral("AB"));
    EXPECT_EQ(ColumnIndex(""), -1);
}

TEST(ColumnLetters, LargestColumnRoundTripsAndLongerRunsAnswerNoColumn)
{
    // INT_MAX takes seven letters too, just like the run below that is refused, so the limit has
    // to be on the value and not on the length.
    EXPECT_EQ(ColumnIndex(ColumnLetters(INT_MAX)), INT_MAX);
    EXPECT_EQ(ColumnIndex("ZZZZZZZ"), -1);           // 7 letters, past the int range
    EXPECT_EQ(ColumnIndex(QByteArray(40, 'Z')), -1); // far past it: no wrap-around
}

TEST(CellName, OneBasedRowAfterLetters)
{
    EXPECT_EQ(CellName(0, 0), QStringLiteral("A1"));
    EXPECT_EQ(CellName(11, 27), QStringLiteral("AB12"));
    EXPECT_EQ(CellName(-1, 0), QString());
    EXPECT_EQ(CellName(0, -1), QString());
    // The row shown is one more than the row passed, and INT_MAX + 1 does not fit an int, so the
    // sum has to be made in a wider type.
    EXPECT_EQ(CellName(INT_MAX, 0), QStringLiteral("A2147483648"));
}

TEST(ParseCellRef, SplitsLettersAndRowNumber)
{
    const struct
    {
        const char *text;
        int column;
        // The number as written, not an index: "AB12" gives 12. A missing or spoilt number gives
        // -1, while "B0" gives 0, so callers can tell the two apart.
        int row;
    } cases[] = {{"AB12", 27, 12}, {"A", 0, -1}, {"12", -1, 12}, {"A1B", 0, -1},
                 {"a1", 0, 1},     {"", -1, -1}, {"B0", 1, 0},   {"A-1", 0, -1}};
    for (const auto &c : cases) {
        // Starts at a value that no case expects, so both results must be written even for an
        // empty text.
        int column = 99;
        int row = 99;
        ParseCellRef(c.text, column, row);
        EXPECT_EQ(column, c.column) << c.text;
        EXPECT_EQ(row, c.row) << c.text;
    }
}

TEST(ParseCellRef, RowTooLargeRaisesConvertError)
{
    int column = 0;
    int row = 0;
    // The largest row that still fits an int; one more raises instead of wrapping round.
    ParseCellRef("A2147483647", column, row);
    EXPECT_EQ(row, INT_MAX);
    EXPECT_THROW(ParseCellRef("A2147483648", column, row), EConvertError);
    EXPECT_THROW(ParseCellRef("A99999999999999999999999", column, row), EConvertError);
}

TEST(TextTests, CellRefAndNumberTexts)
{
    // "A1B2" passes although it names no single cell, so a yes speaks for the shape of the text
    // only.
    for (const char *yes : {"A1", "AB12", "A1B2", "z9"})
        EXPECT_TRUE(IsCellRefText(yes)) << yes;
    for (const char *no : {"1A", "A", "A1B", "A-1", "", "A 1"})
        EXPECT_FALSE(IsCellRefText(no)) << no;

    // One sign in front and one decimal point at most; exponents and blanks are not accepted.
    for (const char *yes : {"12", "-1.5", "+3", ".5", "0"})
        EXPECT_TRUE(IsNumberText(yes)) << yes;
    for (const char *no : {"-", "+", "1-2", "1.2.3", "", "1e5", " 1"})
        EXPECT_FALSE(IsNumberText(no)) << no;
}

TEST(TextTests, FormulaTextsAndLiteralQuotes)
{
    // A formula needs something after its equals sign, and that must not be a second equals sign.
    EXPECT_FALSE(StartsAsFormula(QStringLiteral("=")));
    EXPECT_FALSE(StartsAsFormula(QStringLiteral("==A1")));
    EXPECT_FALSE(StartsAsFormula(QStringLiteral("'A")));
    EXPECT_FALSE(StartsAsFormula(QString()));
    EXPECT_TRUE(StartsAsFormula(QStringLiteral("=A1")));

    const struct
    {
        const char16_t *text;
        // One quote is taken off, and only when nothing but further quotes stands between it and
        // an equals sign. "''=1" loses one and shows "'=1"; "'a=1" and "''" stay as they are.
        const char16_t *shown;
    } quotes[] = {{u"", u""},        {u"'", u"'"},       {u"'=", u"="},  {u"'=1", u"=1"},
                  {u"''=1", u"'=1"}, {u"'a=1", u"'a=1"}, {u"''", u"''"}, {u"=1", u"=1"}};
    for (const auto &q : quotes)
        EXPECT_EQ(StripLiteralQuote(QString::fromUtf16(q.text)), QString::fromUtf16(q.shown));
}

// A value kept as a text shows as it is and is never read as a formula,
// whatever it looks like; texts that need no quote stay as they are.
TEST(TextTests, LiteralTextsShowTheirValueAndAreNoFormula)
{
    const struct
    {
        const char16_t *value;
        // A quote is added where the text would otherwise run as a formula or lose a quote when
        // shown. "'=1" becomes "''=1", since showing it strips one; "==A1" is no formula and needs
        // none.
        const char16_t *held;
    } cases[] = {{u"", u""},         {u"=", u"="},         {u"=A1*2", u"'=A1*2"}, {u"==A1", u"==A1"},
                 {u"'=", u"''="},    {u"'=1", u"''=1"},    {u"''=1", u"'''=1"},   {u"'", u"'"},
                 {u"'a=1", u"'a=1"}, {u"84", u"84"},       {u"a=1", u"a=1"},      {u"=SUM(A1:A3)", u"'=SUM(A1:A3)"}};
    for (const auto &c : cases) {
        const QString value = QString::fromUtf16(c.value);
        const QString held = LiteralText(value);
        EXPECT_EQ(held, QString::fromUtf16(c.held)) << value.toStdString();
        EXPECT_FALSE(StartsAsFormula(held)) << value.toStdString();
        EXPECT_EQ(StripLiteralQuote(held), value) << value.toStdString();
    }
}

TEST(ShiftFormulaRows, MovesEveryReference)
{
    const struct
    {
        const char16_t *formula;
        int offset;
        const char16_t *shifted;
    } cases[] = {
        {u"=A1+SUM(B2:B3)", 2, u"=A3+SUM(B4:B5)"},
        {u"A1+B2", 2, u"A1+B2"}, // no formula
        {u"=A3*2", -2, u"=A1*2"},
        {u"=A1 + B1", 1, u"=A2 + B2"},                             // blanks stay where they were
        {u"=LOG10(A1)+ATAN2(B2,1)", 1, u"=LOG10(A2)+ATAN2(B3,1)"}, // function names stay
        {u"=\"x-A1-y\"&A1", 1, u"=\"x-A1-y\"&A2"},                 // quoted texts stay
        {u"=Sheet1!C5^2", 1, u"=SHEET2!C6^2"},                     // "Sheet1" reads as a reference too
        {u"=A1&\"合计\"&B2", 1, u"=A2&\"合计\"&B3"},               // wide characters cut pieces
        {u"=A2-A1", -1, u"=A1-A1"},                                // a row would go above row 0: kept
        {u"=A0+1", 0, u"=A0+1"},                                   // row 0 is no reference row
        {u"=A99999999999+1", 1, u"=A99999999999+1"},               // row number beyond int: kept
    };
    // References are decided one by one: with offset -1, "=A2-A1" moves the first and keeps the
    // second. A moved reference is written anew in capitals, which is why "Sheet1" comes out as
    // "SHEET2".
    for (const auto &c : cases)
        EXPECT_EQ(ShiftFormulaRows(QString::fromUtf16(c.formula), c.offset), QString::fromUtf16(c.shifted))
            << QString::fromUtf16(c.formula).toStdString();
}

TEST(SplitToStrings, EmptyPiecesKeptExceptAtTheEnd)
{
    // Starts with an old entry to show that the list is replaced and not added to.
    QStringList list{QStringLiteral("old")};
    SplitToStrings(QStringLiteral("A1:B2"), QStringLiteral(":"), list);
    EXPECT_EQ(list, QStringList({"A1", "B2"}));
    SplitToStrings(QStringLiteral("A1:"), QStringLiteral(":"), list);
    EXPECT_EQ(list, QStringList({"A1"}));
    SplitToStrings(QStringLiteral(":B2"), QStringLiteral(":"), list);
    EXPECT_EQ(list, QStringList({"", "B2"}));
    // A separator of two characters is matched as a whole, so no empty piece appears between the
    // colons.
    SplitToStrings(QStringLiteral("a::b"), QStringLiteral("::"), list);
    EXPECT_EQ(list, QStringList({"a", "b"}));
    SplitToStrings(QStringLiteral("甲,乙"), QStringLiteral(","), list);
    EXPECT_EQ(list, QStringList({"甲", "乙"}));
    SplitToStrings(QString(), QStringLiteral(","), list);
    EXPECT_TRUE(list.isEmpty());
}

TEST(StringSearch, PositionsAreOneBased)
{
    const QString text = QStringLiteral("abcabc");
    // The start position is included in the search. "bc" stands at 2 and 5: from 3 the second is
    // found, from 6 nothing, and 0 means not found.
    EXPECT_EQ(WidePosFrom(QStringLiteral("bc"), text, 1), 2);
    EXPECT_EQ(WidePosFrom(QStringLiteral("bc"), text, 3), 5);
    EXPECT_EQ(WidePosFrom(QStringLiteral("bc"), text, 6), 0);
    EXPECT_EQ(WidePosFrom(QStringLiteral("bc"), text, 99), 0);
    EXPECT_EQ(WidePosFrom(QString(), text, 1), 0);
    EXPECT_EQ(WidePosFrom(QStringLiteral("BC"), text, 1), 0);
    EXPECT_EQ(WidePosFromNoCase(QStringLiteral("BC"), text, 3), 5);
    EXPECT_EQ(WidePosFromNoCase(QStringLiteral("ss"), QStringLiteral("ßss"), 1), 2); // no length change

    EXPECT_EQ(CharPos('c', "abcabc"), 3);
    EXPECT_EQ(CharPos('x', "abc"), 0);

    const QString formula = QStringLiteral("SUM(A1,B2)");
    // The stops in this text are "(" at 4, "," at 7 and ")" at 10. Starting forward at 0 is
    // accepted and searches from the beginning.
    EXPECT_EQ(FindCharForward(formula, "(),", 0), 4);
    EXPECT_EQ(FindCharForward(formula, "(),", 5), 7);
    EXPECT_EQ(FindCharForward(formula, "(),", 11), 0);
    EXPECT_EQ(FindCharBackward(formula, "(),", 6), 4);
    EXPECT_EQ(FindCharBackward(formula, "(),", 10), 10);
    // A start past the end answers 0; it is not pulled back to the last character, which would
    // have matched at 10.
    EXPECT_EQ(FindCharBackward(formula, "(),", 11), 0);
    EXPECT_EQ(FindCharBackward(formula, "(),", -5), 0);
    // U+4E28 has the low byte of "(": only characters below 256 can match.
    EXPECT_EQ(FindCharForward(QStringLiteral("丨("), "(", 1), 2);
}

TEST(SmallTextRoutines, ReplaceStripAndCopy)
{
    EXPECT_EQ(CharOrStar('A'), 'A');
    // 255 is the last character kept; wider ones become a star.
    EXPECT_EQ(CharOrStar(255), 255);
    EXPECT_EQ(CharOrStar(0x4E2D), '*');

    EXPECT_EQ(StripCommasA("1,234,567.5"), QByteArray("1234567.5"));

    // The search goes on behind the replaced piece, so the first two letters become "b" and the
    // third is left without a partner.
    EXPECT_EQ(WideStringReplaceAll(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b")),
              QStringLiteral("ba"));
    EXPECT_EQ(WideStringReplaceAll(QStringLiteral("Aa"), QStringLiteral("a"), QStringLiteral("x")),
              QStringLiteral("Ax"));
    // An empty pattern would match at every position, so the text comes back unchanged.
    EXPECT_EQ(WideStringReplaceAll(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));

    const char16_t buffer[] = u"报告\0tail";
    // A negative count reads up to the terminator; a positive one is only an upper limit.
    EXPECT_EQ(WideCopyN(buffer, -1), QStringLiteral("报告"));
    EXPECT_EQ(WideCopyN(buffer, 1), QStringLiteral("报"));
    EXPECT_EQ(WideCopyN(buffer, 10), QStringLiteral("报告")); // stops at the terminator
    EXPECT_EQ(WideCopyN(nullptr, 3), QString());
}

TEST(StrToCurrDefault, FallsBackOnlyWhenTheTextDoesNotConvert)
{
    // A unit is a ten-thousandth, so 12.5 is 125000 units. The fallback is -1 unit, which none of
    // the valid texts gives, so it shows without doubt when it was used.
    const Currency fallback = Currency::FromUnits(-1);
    EXPECT_EQ(StrToCurrDefault("12.5", fallback), Currency::FromUnits(125000));
    EXPECT_EQ(StrToCurrDefault("-0.0002", fallback), Currency::FromUnits(-2));
    EXPECT_EQ(StrToCurrDefault("abc", fallback), fallback);
    EXPECT_EQ(StrToCurrDefault("", fallback), fallback);
}
