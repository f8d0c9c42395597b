/*
 * Fills a sheet, a column or a cell with values chosen to expose a field that a record format
 * loses, swaps or cuts short. Neighbouring fields of one kind mostly get different numbers, and
 * some values sit where a wrong width or sign would change them. The functions share no state and
 * write straight into the object they are given, so a later call on the same object replaces what
 * an earlier one set.
 */
#include "support/model/SheetFixtures.h"

#include "model/SheetModel.h"
#include "platform/picture/Picture.h"
#include "support/model/PictureBytes.h"

void SetEverySetting(TSheetModel &sheet)
{
    sheet.SetOptions(0x1ABCDEF);
    sheet.SetColor(0xEEEEEE);
    sheet.SetCtl3D(false);
    sheet.SetFixRowCount(1);
    sheet.SetFixColCount(2);
    // The four margins run from 31 to 34 and the four spaces below from 11 to 14, so a swap of two
    // sides, or of a margin with a space, changes a value.
    sheet.SetLeftMargin(31);
    sheet.SetTopMargin(32);
    sheet.SetRightMargin(33);
    sheet.SetBottomMargin(34);
    // Three different bytes, so a reversed byte order shows: 0x102030 would come back as 0x302010.
    sheet.SetBackColor(0x102030);
    sheet.SetLineColor(0x405060);
    sheet.SetBorderStyle(bsNone);
    sheet.SetLeftSpace(11);
    sheet.SetTopSpace(12);
    sheet.SetRightSpace(13);
    sheet.SetBottomSpace(14);
    sheet.SetShadowColor(0x333333);
    sheet.SetResizeColOnRow(2);
    sheet.SetResizeRowOnCol(3);
    // Covers only the columns the sheet has when this is called, so it must be sized before.
    // Column 1 gets an empty caption between "列0" and "列2", to check that an empty text keeps its
    // place.
    for (int c = 0; c < sheet.GetCols(); ++c)
        sheet.GetColumn(c)->GetTitle()->SetCaption(c == 1 ? QString() : QStringLiteral("列%1").arg(c));
    sheet.SetColumnTitleAlign(taRightJustify);
    // Differs from the sheet's font further down in name, size and style, so one stored in place
    // of the other is noticed.
    FontData titleFont;
    titleFont.Name = QStringLiteral("黑体");
    titleFont.Size = 14;
    titleFont.Style = fsItalic;
    sheet.SetColumnTitleFont(titleFont);
    sheet.SetSortRows(1, 3);
    sheet.SetShowHint(false);
    FontData font;
    font.Name = QStringLiteral("宋体");
    font.Size = 12;
    font.Charset = GB2312_CHARSET;
    font.Color = 0x0000FF;
    // Two flags at once, so a format that keeps a single style loses one of them.
    font.Style = fsBold | fsStrikeOut;
    sheet.SetFontQuiet(font);
    sheet.SetFooterRows(1);
    sheet.SetTitleRows(1);
    sheet.SetSortIndicatorCol(2);
    sheet.SetSortDirection(0);
    sheet.SetDefaultColWidth(70);
    // 2.5 is exact in binary, so it compares equal even after passing through a narrower
    // floating-point type.
    sheet.SetRTFLineSpace(2.5);
    sheet.SetShowGroupFooter(false);
    sheet.SetShowPagesLine(true);
    sheet.SetAutoShowBlobField(true);
    sheet.GetBackGround().LoadFromBytes(BitmapBytes(4, 3));
    sheet.SetColumnsSetByUser(true);
    sheet.SetIncludeHiddenData(true);
    sheet.SetStoredGrouped(false, 1, 2);
    sheet.SetCurrencySymbol(QStringLiteral("$"));
    sheet.SetCurrencyCellWidth(15);
    sheet.SetCurrencyDigits(3);
    sheet.SetCurrencyDecimalSeparatorColor(1);
    sheet.SetCurrencyThousandSeparatorColor(2);
    sheet.SetCurrencySeparatorColor(3);
    sheet.SetTitleColor(0x00FFFF);
    sheet.SetTitleHeight(22);
    sheet.SetTitleWidth(44);
    sheet.SetTileBackGround(true);
    sheet.SetFocusColor(0x0000FF);
    sheet.SetLockBackGround(false);
    sheet.SetHorzScrollTracking(true);
    sheet.SetVertScrollTracking(true);
    sheet.SetMoveDirEnter(mdRight);
    sheet.SetTitleLineColor(0x010101);
}

// The seed goes into the texts that name the column, two colours and the maximum length; the other
// values are the same for each column. Seed 1 gives the caption "标题1", the field name "Field1" and
// a maximum length of 21.
void SetEveryColumnAttribute(TVorColumn &c, int seed)
{
    c.GetTitle()->SetCaption(QStringLiteral("标题%1").arg(seed));
    c.GetTitle()->SetAlignment(taRightJustify);
    // Adding the seed changes the low byte first: seed 1 gives 0x112234.
    c.GetTitle()->SetColor(TColor(0x112233 + seed));
    FontData titleFont;
    titleFont.Name = QStringLiteral("Arial");
    titleFont.Size = 11;
    titleFont.Charset = GB2312_CHARSET;
    titleFont.Color = 0x0000FF;
    titleFont.Style = fsBold | fsUnderline;
    c.GetTitle()->SetFont(titleFont);
    c.SetReadOnly(true);
    c.SetHorAlignment(taCenter);
    c.SetVerAlignment(vtaBottom);
    c.SetBackColor(TColor(0x00E0F0 + seed));
    c.SetFixCell(true);
    c.SetWordWrap(true);
    c.SetMask(QStringLiteral("999;1;_"));
    c.SetAutoHeight(true);
    c.SetCellType(ctCombo);
    // The empty third entry must survive: a list that drops it has three items instead of four,
    // and "丙" moves from index 3 to 2.
    c.SetItems({QStringLiteral("甲"), QStringLiteral("乙"), QString(), QStringLiteral("丙")});
    c.GetPicture().LoadFromBytes(BitmapBytes(3, 2));
    c.SetBiasColor(0x0000AA);
    c.SetValueType(vtCurrency);
    c.SetDigits(4);
    c.SetThousandSept(false);
    c.SetPasswordChar('*');
    c.SetMaxLength(20 + seed);
    c.SetDirectInput(false);
    c.SetTileGraphic(true);
    c.SetStretch(true);
    c.SetStretchFine(true);
    c.SetVerticalText(true);
    c.SetBiasDirection(bdUp);
    c.SetBiasWidth(2);
    c.SetBiasStyle(psDashDot);
    c.SetTransparentColor(0x00FF00);
    c.SetTransparent(true);
    c.SetComboItemHeight(17);
    c.SetGraphicHorAlign(taRightJustify);
    c.SetGraphicVerAlign(vtaTop);
    // The eight margins differ from each other, so a swap of sides, or of text with graphic,
    // shows.
    c.SetTextLMargin(5);
    c.SetTextTMargin(6);
    c.SetTextRMargin(7);
    c.SetTextBMargin(8);
    c.SetGraphicLMargin(9);
    c.SetGraphicTMargin(10);
    c.SetGraphicRMargin(11);
    // Fits 16 bits only without a sign; read as a signed 16-bit number it would be -5536.
    c.SetGraphicBMargin(60000);
    c.SetImageIndex(3);
    // Negative, so the sign has to survive: the same 16 bits read unsigned give 65515.
    c.SetCursor(-21);
    c.SetHint(QStringLiteral("提示 %1").arg(seed));
    // A power of two, so narrowing the long double to a double loses nothing.
    c.SetIncrement(0.25L);
    c.SetBrushStyle(bsCross);
    c.SetFilterKind(2);
    // The filter is changed in place through the reference. The two conditions get different
    // operators and values, one value in ASCII and one not, so that neither can stand in for the
    // other.
    c.GetCustomFilter().Operator1 = 3;
    c.GetCustomFilter().Value1 = QStringLiteral("10");
    c.GetCustomFilter().AndJoin = 1;
    c.GetCustomFilter().Operator2 = 5;
    c.GetCustomFilter().Value2 = QStringLiteral("二十");
    c.GetCustomFilter().NumericCompare = 1;
    c.SetFilterTop(true);
    c.SetFilterTopCount(7);
    c.SetFilterTopIsItems(true);
    c.SetFieldName(QStringLiteral("Field%1").arg(seed));
    c.SetGrouped(true);
    c.SetGroupAscending(true);
    c.SetTag(QStringLiteral("tag%1").arg(seed));
    c.SetFormulaType(ftAvg);
    c.SetValueChecked(QStringLiteral("是"));
    c.SetValueUnChecked(QStringLiteral("否"));
    c.SetTrimZero(true);
    c.SetName(QStringLiteral("Col%1").arg(seed));
    c.SetFontAngle(90);
    c.SetShrinkToFit(true);
    c.SetPrintable(false);
    c.SetPrintCurrencyLine(false);
    c.SetVerticalTextSpace(5);
}

void SetEveryCellAttribute(TCellInfo &c)
{
    c.SetName(QStringLiteral("金额"));
    c.SetTag(QStringLiteral("tag-1"));
    c.SetMask(QStringLiteral("000;1;_"));
    c.SetItems({QStringLiteral("甲"), QStringLiteral("乙")});
    c.GetGraphic().LoadFromBytes(BitmapBytes(3, 2));
    FontData font;
    font.Name = QStringLiteral("黑体");
    font.Size = 13;
    font.Charset = GB2312_CHARSET;
    font.Color = 0x00FF00;
    font.Style = fsItalic | fsUnderline;
    c.SetFont(font);
    c.SetCtl3D(true); // first: its look is overwritten by the values below
    c.SetReadOnly(true);
    c.SetHorAlignment(taRightJustify);
    c.SetVerAlignment(vtaBottom);
    c.SetBackColor(0x123456);
    c.SetRows(2);
    c.SetCols(2);
    c.SetFixCell(true);
    c.SetWordWrap(true);
    c.SetAutoHeight(true);
    c.SetCellType(ctCombo);
    c.SetGraphicHorAlign(taLeftJustify);
    c.SetBiasColor(0x0000FF);
    c.SetChecked(true);
    // Only the right line is on, so exchanging it with any other side shows.
    c.SetTopLine(false);
    c.SetLeftLine(false);
    c.SetRightLine(true);
    c.SetBottomLine(false);
    c.SetValueType(vtFloat);
    c.SetDigits(3);
    c.SetThousandSept(false);
    c.SetPasswordChar('#');
    c.SetMaxLength(12);
    c.SetDirectInput(false);
    // Here the bottom is the odd one out, unlike the lines above, so frame flags read as line
    // flags do not match.
    c.SetLeftFrame(true);
    c.SetTopFrame(true);
    c.SetRightFrame(true);
    c.SetBottomFrame(false);
    c.SetTileGraphic(true);
    c.SetStretch(true);
    c.SetStretchFine(true);
    c.SetVerticalText(true);
    // Left and right are 2, top and bottom 3: a mix-up of the horizontal and vertical sides
    // changes the widths.
    c.SetLeftFrameWidth(2);
    c.SetTopFrameWidth(3);
    c.SetRightFrameWidth(2);
    c.SetBottomFrameWidth(3);
    // The four colours use twelve different bytes, so both a swapped side and a wrong byte order
    // give another value.
    c.SetLeftFrameColor(0x010203);
    c.SetRightFrameColor(0x040506);
    c.SetTopFrameColor(0x070809);
    c.SetBottomFrameColor(0x0A0B0C);
    c.SetLeftFrameStyle(psDash);
    c.SetTopFrameStyle(psDot);
    c.SetRightFrameStyle(psDashDot);
    c.SetBottomFrameStyle(psDashDotDot);
    c.SetBiasDirection(bdUp);
    c.SetBiasWidth(2);
    c.SetBiasStyle(psDot);
    c.SetTransparentColor(0x00FFFF);
    c.SetTransparent(true);
    c.SetComboItemHeight(20);
    c.SetGraphicVerAlign(vtaTop);
    c.SetGraphicLMargin(5);
    c.SetGraphicTMargin(6);
    c.SetGraphicRMargin(7);
    c.SetGraphicBMargin(8);
    c.SetTextLMargin(9);
    c.SetTextTMargin(10);
    c.SetTextRMargin(11);
    // The largest unsigned 16-bit number; read with a sign it would be -1.
    c.SetTextBMargin(65535);
    c.SetImageIndex(2);
    c.SetCursor(-5);
    c.SetHint(QStringLiteral("说明"));
    // The index refers to the two items set near the top, and 1 is the last valid one.
    c.SetItemIndex(1); // shows "乙"
    c.SetIncrement(0.5L);
    // The doubled backslash is one byte. The odd length shows up a size rounded to an even number.
    c.SetRichTextBytes(QByteArray("{\\rtf1 odd}")); // 11 bytes
    // Written straight into the style record, not through a setter of the cell; 3.25 is exact in
    // binary, so it can be compared for equality.
    c.GetStyleRecord()->Value = Variant::FromDouble(3.25);
    c.SetBrushStyle(bsBDiagonal);
    c.SetNumericResult(true);
    c.SetValueChecked(QStringLiteral("是"));
    c.SetValueUnChecked(QStringLiteral("否"));
    c.SetTrimZero(true);
    c.SetFontAngle(45);
    c.SetShrinkToFit(true);
    c.SetPrintable(false);
    c.SetPrintCurrencyLine(false);
    c.SetVerticalTextSpace(6);
    c.SetTabNextRow(3);
    c.SetTabNextCol(4);
}

// Run after SetEveryCellAttribute on the same cell, this replaces its back colour 0x123456; in the
// other order the grey set here is lost.
void SetCornerTexts(TCellInfo &c)
{
    c.SetLeftText(QStringLiteral("左"));
    c.SetRightText(QStringLiteral("右"));
    c.SetFieldName(QStringLiteral("PatientName"));
    c.SetBackColor(0x00C0C0C0);
}
