#include <gtest/gtest.h>

#include "model/SheetModel.h"

// The text a cell shows for each value type, as the painters ask for it.
namespace {

struct TypeCase
{
    TValueType Type;
    const char16_t *Text;
    int Digits;
    bool ThousandSept;
    bool TrimZero;
    const char16_t *Shown;
};

const TypeCase TypeCases[] = {
    {vtString, u"1234.5", 2, true, true, u"1234.5"},
    {vtString, u"肝脏 liver", 2, true, true, u"肝脏 liver"},
    {vtWord, u"70000", 2, true, false, u"4,464"},
    {vtWord, u"65535", 2, false, false, u"65535"},
    {vtInteger, u"1234.999", 2, true, false, u"1,235"},
    {vtInteger, u"1234.999", 2, false, false, u"1234.999"},
    {vtFloat, u"1234.5", 2, true, false, u"1,234.50"},
    {vtFloat, u"1234.5", 2, false, true, u"1234.5"},
    {vtFloat, u"2", 3, false, true, u"2"},
    {vtNegInt, u"-1234", 2, true, false, u"-1,234"},
    {vtNegInt, u"-1234", 2, false, false, u"-1234"},
    {vtPosFloat, u"0.125", 2, true, false, u"0.13"},
    {vtPosFloat, u"12", 0, false, false, u"12"},
    {vtNegFloat, u"-1234.567", 1, true, false, u"-1,234.6"},
    {vtCurrency, u"1200", 0, true, true, u"1,200"},
    {vtCurrency, u"abc", 2, false, false, u"0.00"},
    {vtPercent, u"0.256", 3, true, false, u"25.6%"},
    {vtPercent, u"0.256", 4, false, false, u"25.60%"},
    {vtPercent, u"0.256", 2, false, false, u"26%"},
    {vtChineseCurrency, u"12.5", 2, true, true, u"12.5"},
    {vtChineseLongCurr, u"1010", 2, false, false, u"壹仟零佰壹拾零元零角零分"},
    {vtChineseLongCurr, u"12.05", 2, false, false, u"壹拾贰元零角伍分"},
    {vtChineseShortCurr, u"100010", 2, false, false, u"壹拾万零壹拾元整"},
    {vtChineseShortCurr, u"12.5", 2, false, false, u"壹拾贰元.伍角"},
    {vtChineseShortCurr, u"x", 2, false, false, u"零元"},
    {vtChineseDate, u"2009-09-08", 2, false, false, u"二○○九年九月八日"},
    {vtChineseDate, u"2031-12-31", 2, false, false, u"二○三一年十二月三十一日"},
    {vtChineseDate, u"abc", 2, false, false, u"一八九九年十二月三十日"},
};

} // namespace

TEST(DisplayTextTypes, EveryValueTypeForCellsAndColumns)
{
    TSheetModel sheet;
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    TVorColumn *column = sheet.GetColumn(1);
    for (const TypeCase &c : TypeCases) {
        const QString text = QString::fromUtf16(c.Text);
        SCOPED_TRACE(text.toStdString() + " as type " + std::to_string(int(c.Type)));
        cell->SetValueType(c.Type);
        cell->SetDigits(c.Digits);
        cell->SetThousandSept(c.ThousandSept);
        cell->SetTrimZero(c.TrimZero);
        QString shown = text;
        sheet.FormatCellText(cell, shown);
        EXPECT_EQ(shown, QString::fromUtf16(c.Shown));
        // Asked again: the same answer (made texts are kept by their inputs).
        shown = text;
        sheet.FormatCellText(cell, shown);
        EXPECT_EQ(shown, QString::fromUtf16(c.Shown));

        column->SetValueType(c.Type);
        column->SetDigits(c.Digits);
        column->SetThousandSept(c.ThousandSept);
        column->SetTrimZero(c.TrimZero);
        shown = text;
        sheet.FormatListCellText(0, 1, nullptr, shown, column);
        EXPECT_EQ(shown, QString::fromUtf16(c.Shown));
    }
    // Empty texts stay empty whatever the type.
    for (int type = vtString; type <= vtChineseDate; ++type) {
        cell->SetValueType(TValueType(type));
        QString shown;
        sheet.FormatCellText(cell, shown);
        EXPECT_TRUE(shown.isEmpty()) << type;
    }
}

TEST(DisplayTextTypes, ComputedNumbersAreCutToTheirDigitsOnlyWhenPlainDecimals)
{
    struct Case
    {
        const char *Text;
        int Digits;
        const char *Shown;
    };
    const Case cases[] = {
        {"3.14159", 2, "3.14"},    {"3.14159", 0, "3."}, // the point stays
        {"-3.14159", 3, "-3.141"}, {"1,234.5678", 2, "1,234.56"}, {"3.1", 2, "3.1"},
        {"1.5E-7", 2, "1.5E-7"}, // never cut to another magnitude
        {"1.5E15", 0, "1.5E15"},   {"25.678%", 1, "25.678%"},     {"壹元.伍角", 0, "壹元.伍角"},
        {"abc", 1, "abc"},
    };
    for (const Case &c : cases) {
        QString text = QString::fromUtf8(c.Text);
        TSheetModel::CutNumericResult(text, c.Digits);
        EXPECT_EQ(text, QString::fromUtf8(c.Shown)) << c.Text << " with " << c.Digits;
    }

    // A formula whose value has an exponent shows it whole.
    TSheetModel sheet;
    TCellInfo *cell = sheet.EnsureCell(0, 0);
    cell->SetText("=0.00000015");
    cell->EvaluateCellFormula();
    ASSERT_TRUE(cell->GetNumericResult());
    QString text;
    sheet.GetCellTextAt(0, 0, text);
    EXPECT_EQ(text, "1.5E-7");
}
