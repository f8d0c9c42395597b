/*
 * Checks how the sheet turns stored text into the text it displays, and how boxes of turned text
 * are measured. A table runs value types through two routes, a cell object and a position that has
 * only its column, and expects the same string from both. Further tests put an override record or
 * an event handler ahead of the cell's settings and follow GetCellTextAt through fetching,
 * formatting and masking. Most functions here change their text or size arguments in place, so the
 * tests refill those before reusing them. The last two tests need no sheet and cover the rotation
 * helpers for screen and page.
 */
#include <gtest/gtest.h>

#include "model/CapitalAmounts.h"
#include "model/SheetModel.h"
#include "model/TextHelpers.h"

namespace {

// The table fills these fields by position, so their order is fixed by it. A null Expected tells
// the loop to compute the expected text itself.
struct DisplayCase
{
    const char *Text;
    TValueType Type;
    int Digits;
    bool ThousandSept;
    bool TrimZero;
    const char16_t *Expected;
};

// Percent counts Digits on the unscaled number, so two are used up by the scaling: 0.256 with 3
// gives 25.6%, with 1 it gives 26%. Halves round away from zero, as -0.125 to -0.13. Trimming
// stops at the decimal point, so 1200 keeps its zeros. A word wraps at 65536 when grouped, 70000 -
// 65536 = 4464, but stays as typed without grouping. Unreadable text counts as 0, which as a date
// is 30 December 1899, while empty text stays empty.
const DisplayCase DisplayCases[] = {
    {"1234.5", vtFloat, 2, true, false, u"1,234.50"},
    {"1234.5", vtFloat, 2, true, true, u"1,234.5"},
    {"1234", vtFloat, 2, true, true, u"1,234"},
    {"1234.5", vtFloat, 2, false, false, u"1234.50"},
    {"1200", vtCurrency, 0, true, true, u"1,200"},
    {"-0.125", vtNegFloat, 2, true, false, u"-0.13"},
    {"0.256", vtPercent, 3, true, false, u"25.6%"},
    {"0.256", vtPercent, 1, true, false, u"26%"},
    {"0.256", vtPercent, 0, false, false, u"26%"},
    {"0.25", vtPercent, 4, false, true, u"25%"},
    {"70000", vtWord, 2, true, false, u"4,464"},
    {"70000", vtWord, 2, false, false, u"70000"},
    {"1234.999", vtInteger, 2, true, false, u"1,235"},
    {"abc", vtInteger, 2, true, false, u"0"},
    {"1234567", vtString, 2, true, true, u"1234567"},
    {"", vtFloat, 2, true, false, u""},
    {"", vtChineseDate, 2, true, false, u""},
    {"", vtChineseLongCurr, 2, true, false, u""},
    {"12.5", vtChineseCurrency, 2, true, true, u"12.5"},
    {"abc", vtChineseDate, 2, true, false, u"一八九九年十二月三十日"},
    {"2009-09-08", vtChineseDate, 2, false, false, u"二○○九年九月八日"},
    {"2031-12-31", vtChineseDate, 2, false, false, u"二○三一年十二月三十一日"},
    {"1001", vtChineseShortCurr, 2, false, false, u"壹仟零壹元整"},
    {"1001", vtChineseLongCurr, 2, false, false, u"壹仟零佰零拾壹元零角零分"},
    {"x", vtChineseShortCurr, 2, false, false, nullptr}, // the text of 0, whatever it is
};

class DisplayTextTest : public ::testing::Test
{
protected:
    TSheetModel sheet;
};

} // namespace

TEST_F(DisplayTextTest, CellAndListTextByValueType)
{
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    TVorColumn *column = sheet.GetColumn(1);
    for (const DisplayCase &c : DisplayCases) {
        SCOPED_TRACE(std::string(c.Text) + " type " + std::to_string(int(c.Type)));
        const QString expected =
            c.Expected ? QString::fromUtf16(c.Expected) : CurrencyToChineseShort(Currency::FromUnits(0));
        // The loop sets all four attributes for each case, so no case depends on what the previous
        // one left behind.
        cell->SetValueType(c.Type);
        cell->SetDigits(c.Digits);
        cell->SetThousandSept(c.ThousandSept);
        cell->SetTrimZero(c.TrimZero);
        QString text = QString::fromUtf8(c.Text);
        sheet.FormatCellText(cell, text);
        EXPECT_EQ(text, expected);

        // A position without a cell object takes the same from its column.
        column->SetValueType(c.Type);
        column->SetDigits(c.Digits);
        column->SetThousandSept(c.ThousandSept);
        column->SetTrimZero(c.TrimZero);
        // The first formatting replaced the text in place, so the raw text has to be loaded again.
        text = QString::fromUtf8(c.Text);
        sheet.FormatListCellText(0, 1, nullptr, text, column);
        EXPECT_EQ(text, expected);
    }
}

TEST_F(DisplayTextTest, OverrideRecordComesBeforeTheCell)
{
    TCellInfo *cell = sheet.EnsureCell(2, 0);
    cell->SetValueType(vtFloat);
    cell->SetDigits(2);
    cell->SetThousandSept(false);

    TCellData data;
    // Assign marks a field as supplied; fields left unmarked keep coming from the cell. Here the
    // type stays vtFloat from the cell while digits and grouping come from the record, giving
    // "1,234.500".
    data.Assign(cdDigits);
    data.Digits = 3;
    data.Assign(cdThousandSept);
    data.ThousandSept = true;
    QString text = "1234.5";
    sheet.FormatCellText(cell, text, &data);
    EXPECT_EQ(text, "1,234.500");

    // Without a record the sheet asks OnGetCellData for the cell's position.
    QPoint asked(-1, -1);
    sheet.Events().OnGetCellData = [&](TObject *, int row, int col, TCellData &d) {
        // QPoint takes x first, so the column goes before the row, and row 2, column 0 is expected
        // as (0, 2).
        asked = QPoint(col, row);
        d.Assign(cdTrimZero);
        d.TrimZero = true;
    };
    text = "1234.5";
    sheet.FormatCellText(cell, text);
    EXPECT_EQ(asked, QPoint(0, 2));
    // The cell's two digits would give "1234.50"; the handler's TrimZero removes the last zero.
    EXPECT_EQ(text, "1234.5");

    text = "1234.5";
    // Without a cell there is nothing to format by, and the text comes back unchanged.
    sheet.FormatCellText(nullptr, text);
    EXPECT_EQ(text, "1234.5");
}

// Commas are removed just for a cell that groups its numbers and is not a string cell. Otherwise a
// comma may belong to the typed text and has to survive editing.
TEST_F(DisplayTextTest, EditorTextAndMasks)
{
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    cell->SetValueType(vtFloat);
    cell->SetThousandSept(true);
    QString text = "1,234,567.5";
    sheet.StripThousandSeparators(cell, text);
    EXPECT_EQ(text, "1234567.5");

    cell->SetThousandSept(false);
    text = "1,234";
    sheet.StripThousandSeparators(cell, text);
    EXPECT_EQ(text, "1,234") << "no grouping, nothing removed";
    cell->SetThousandSept(true);
    cell->SetValueType(vtString);
    sheet.StripThousandSeparators(cell, text);
    EXPECT_EQ(text, "1,234") << "string cells keep their commas";
    sheet.StripThousandSeparators(nullptr, text);
    EXPECT_EQ(text, "1,234");

    TVorColumn *column = sheet.GetColumn(0);
    text = "secret text";
    // The password character is still 0 here, which means no masking.
    TSheetModel::MaskPasswordText(column, text);
    EXPECT_EQ(text, "secret text");
    column->SetPasswordChar('*');
    TSheetModel::MaskPasswordText(column, text);
    // The mask keeps the length: "secret text" has 11 characters including the space.
    EXPECT_EQ(text, QString(11, '*'));

    text = u"密码ab"_qs;
    TSheetModel::MaskText('#', text);
    // Characters are counted, not bytes: two Chinese and two Latin characters give four marks.
    EXPECT_EQ(text, "####");
}

TEST_F(DisplayTextTest, TextAtPositionsWithAndWithoutCells)
{
    QString text;
    // No cell object: the column formats and masks what OnGetText supplies.
    TVorColumn *column = sheet.GetColumn(1);
    column->SetValueType(vtFloat);
    column->SetThousandSept(true);
    sheet.Events().OnGetText = [](TObject *, int row, int col, QString &t) {
        if (row == 0 && col == 1)
            t = "9876.5";
    };
    sheet.GetCellTextAt(0, 1, text);
    EXPECT_EQ(text, "9,876.50");
    column->SetPasswordChar('*');
    sheet.GetCellTextAt(0, 1, text);
    // Masking comes after formatting, so there are eight marks for "9,876.50" and not six for the
    // raw "9876.5".
    EXPECT_EQ(text, "********");
    sheet.GetCellTextAt(1, 1, text);
    EXPECT_EQ(text, "") << "an empty text stays empty";
    // Removes the handler so that the texts below come from the cell alone.
    sheet.Events().OnGetText = nullptr;

    // A cell object: its literal quote goes, then its own type formats.
    TCellInfo *cell = sheet.EnsureCell(2, 0);
    // The leading quote marks the text as literal: it is dropped for display, and "=A1" is shown
    // rather than computed.
    cell->SetText("'=A1");
    sheet.GetCellTextAt(2, 0, text);
    EXPECT_EQ(text, "=A1");

    // A computed number shows no more decimals than Digits; with 0 Digits the point stays.
    cell->SetText("=1/3");
    // The result must be numeric before display, since the limit on decimals checked next applies
    // to a computed number.
    cell->EvaluateCellFormula();
    ASSERT_TRUE(cell->GetNumericResult());
    sheet.GetCellTextAt(2, 0, text);
    EXPECT_EQ(text, "0.33");
    cell->SetDigits(0);
    sheet.GetCellTextAt(2, 0, text);
    EXPECT_EQ(text, "0.");

    cell->SetText("abc");
    cell->SetPasswordChar('x');
    sheet.GetCellTextAt(2, 0, text);
    EXPECT_EQ(text, "xxx");

    // Footer rows leave the columns left of their level blank.
    TRowInfo *footer = sheet.GetRowInfo(2);
    // The row's kind and level win over the cell: column 0 lies left of level 1, so "abc" is not
    // shown at all.
    footer->Kind = 2;
    footer->Level = 1;
    sheet.GetCellTextAt(2, 0, text);
    EXPECT_EQ(text, "");
    // A formula needs something after its "=", and that must not be a second "=".
    EXPECT_TRUE(TSheetModel::IsFormulaText("=A1"));
    EXPECT_FALSE(TSheetModel::IsFormulaText("=="));
    EXPECT_FALSE(TSheetModel::IsFormulaText("==A1"));
    EXPECT_FALSE(TSheetModel::IsFormulaText("="));
}

// The size is turned in place into the bounding box, and dx, dy give the text's origin inside it.
// At 90 degrees 100 x 20 becomes 20 x 100 with the origin at (0, 100).
TEST(RotatedText, BoundingBoxAndOrigin)
{
    struct Case
    {
        int Angle, Width, Height, XOffset, YOffset;
    };
    const Case cases[] = {
        {0, 100, 20, 0, 0}, {90, 20, 100, 0, 100}, {180, 100, 20, 100, 20}, {270, 20, 100, 20, 0}, {360, 100, 20, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Angle);
        int width = 100;
        int height = 20;
        // Starting from -1 reveals an offset that the function leaves unset, because the valid
        // results here are zero or more.
        int dx = -1;
        int dy = -1;
        RotatedTextBox(width, height, c.Angle, dx, dy);
        EXPECT_EQ(QSize(width, height), QSize(c.Width, c.Height));
        EXPECT_EQ(QPoint(dx, dy), QPoint(c.XOffset, c.YOffset));
        // This variant takes the unturned size and yields just the offset, which must match the
        // one above.
        RotatedTextBoxXY(100, 20, c.Angle, dx, dy);
        EXPECT_EQ(QPoint(dx, dy), QPoint(c.XOffset, c.YOffset));
    }
    int width = 0;
    int height = 20;
    int dx = -1;
    int dy = -1;
    // A zero width skips the rotation. Turning the 20 pixel height by 45 degrees would otherwise
    // give a box of about 14 x 14.
    RotatedTextBox(width, height, 45, dx, dy);
    EXPECT_EQ(QSize(width, height), QSize(0, 20));
    EXPECT_EQ(QPoint(dx, dy), QPoint(0, 0));
}

// A page rounds the turned corners as it rounds its lengths (four decimals,
// then halves away from zero); the screen rounds to the nearest whole
// number. sin 30 x 37 is 18.4999...: the page takes it as 18.5.
TEST(RotatedText, APageRoundsCornersThatLieAHairBelowAHalfUp)
{
    struct Case
    {
        int Width, Height, Angle;
        QSize ScreenBox;
        QPoint ScreenOffset;
        QSize PageBox;
        QPoint PageOffset;
    };
    // At 30 degrees the height is made of two corners rounded separately: the screen adds 18 and
    // 11 to get 29, the page 19 and 11 to get 30. At 60 degrees the same 18.5 comes out a hair
    // above the half, so both give 30 for the width.
    const Case cases[] = {
        {37, 13, 30, {39, 29}, {0, 18}, {39, 30}, {0, 19}},
        {37, 13, 60, {30, 39}, {0, 32}, {30, 39}, {0, 32}},
        {100, 20, 90, {20, 100}, {0, 100}, {20, 100}, {0, 100}},
        {100, 20, 180, {100, 20}, {100, 20}, {100, 20}, {100, 20}},
        {0, 20, 30, {0, 20}, {0, 0}, {0, 20}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " at " << c.Angle);
        int width = c.Width, height = c.Height, dx = -1, dy = -1;
        RotatedTextBox(width, height, c.Angle, dx, dy);
        EXPECT_EQ(QSize(width, height), c.ScreenBox);
        EXPECT_EQ(QPoint(dx, dy), c.ScreenOffset);
        // The screen call has overwritten both lengths with the turned box, so the page call needs
        // the original ones again.
        width = c.Width;
        height = c.Height;
        PrintRotatedTextBox(width, height, c.Angle, dx, dy);
        EXPECT_EQ(QSize(width, height), c.PageBox);
        EXPECT_EQ(QPoint(dx, dy), c.PageOffset);
        PrintRotatedTextBoxXY(c.Width, c.Height, c.Angle, dx, dy);
        EXPECT_EQ(QPoint(dx, dy), c.PageOffset);
    }
}
