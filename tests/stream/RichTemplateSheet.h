#pragma once

// A sheet that uses most of what a template stores: sheet settings, row and
// column sizes (hidden ones too), merges, a master's covered cells, fonts,
// pick lists, a picture, rich text, corner texts, names, masks, hints, tags,
// formulas and their values, check boxes, every kind of line and frame, and
// cells without a style record. tests/data/templates/writer-fixture.vrd is this sheet as
// the template writer wrote it before the writer was made faster; the
// writer must keep writing exactly those bytes.

#include <QBuffer>
#include <QImage>

#include "model/SheetModel.h"
#include "platform/picture/Picture.h"

inline QByteArray RichTemplatePicture()
{
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x80, 0xC0));
    image.setPixel(1, 1, qRgb(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

inline void BuildRichTemplateSheet(TSheetModel &sheet)
{
    sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, true));
    sheet.SetRows(14);
    sheet.SetCols(7);
    sheet.SetTitleRows(1);
    sheet.SetFooterRows(1);
    sheet.SetRowHeight(2, 31);
    sheet.SetRowHeight(5, 0); // hidden
    sheet.SetColWidth(1, 83);
    sheet.SetColWidth(6, 0); // hidden
    sheet.SetIncludeHiddenData(true);

    const auto cell = [&](int row, int col) -> TCellInfo & { return *sheet.EnsureCell(row, col); };

    // A title across three columns in a font of its own.
    TCellInfo &title = cell(0, 0);
    title.SetText(QStringLiteral("超声诊断报告"));
    FontData font = sheet.GetFont();
    font.Size = 16;
    font.Style = fsBold | fsUnderline;
    font.Color = 0x00204080;
    title.SetFont(font);
    title.SetHorAlignment(taCenter);
    sheet.MergeCells(0, 0, 0, 2);

    // Numbers, texts and formulas.
    cell(1, 0).SetText(QStringLiteral("12.5"));
    cell(1, 1).SetText(QStringLiteral("1,200"));
    cell(1, 2).SetText(QStringLiteral("=A2+B2"));
    cell(1, 3).SetText(QStringLiteral("=A2&\"mm\""));
    cell(1, 4).SetText(QStringLiteral("=SUM(A2:C2)/0"));
    cell(3, 0).SetText(QStringLiteral("=SUM(Above)"));

    // A cell with nearly everything set.
    TCellInfo &full = cell(2, 1);
    full.SetText(QStringLiteral("乙"));
    full.SetItems({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    full.SetCellType(ctCombo);
    full.SetItemIndex(1);
    full.SetName(QStringLiteral("Items"));
    full.SetTag(QStringLiteral("tag-1"));
    full.SetMask(QStringLiteral("999;0;_"));
    full.SetHint(QStringLiteral("选择一项"));
    full.SetReadOnly(true);
    full.SetVerAlignment(vtaBottom);
    full.SetBackColor(0x00E0F0FF);
    full.SetWordWrap(true);
    full.SetAutoHeight(true);
    full.SetGraphicHorAlign(taRightJustify);
    full.SetValueType(vtFloat);
    full.SetDigits(3);
    full.SetThousandSept(false);
    full.SetPasswordChar('*');
    full.SetMaxLength(12);
    full.SetDirectInput(false);
    full.SetLeftFrame(true);
    full.SetTopFrame(true);
    full.SetRightFrameWidth(3);
    full.SetBottomFrameColor(0x000000FF);
    full.SetLeftFrameStyle(psDash);
    full.SetBiasDirection(bdUp);
    full.SetBiasWidth(2);
    full.SetBiasStyle(psDot);
    full.SetBiasColor(0x00808080);
    full.SetComboItemHeight(21);
    full.SetTextLMargin(5);
    full.SetGraphicBMargin(7);
    full.SetImageIndex(3);
    full.SetCursor(-21);
    full.SetIncrement(0.25L);
    full.SetBrushStyle(bsCross);
    full.SetTrimZero(true);
    full.SetFontAngle(90);
    full.SetShrinkToFit(true);
    full.SetPrintable(false);
    full.SetVerticalTextSpace(5);
    full.SetTabNextRow(4);
    full.SetTabNextCol(2);

    // A picture, a check box bound to texts, corner texts, rich text.
    TCellInfo &picture = cell(4, 1);
    Picture image;
    image.LoadFromBytes(RichTemplatePicture());
    picture.SetGraphic(image);
    picture.SetStretch(true);
    picture.SetTransparent(true);
    picture.SetTransparentColor(0x00FFFFFF);

    TCellInfo &check = cell(4, 2);
    check.SetCellType(ctCheckBox);
    check.SetChecked(true);
    check.SetValueChecked(QStringLiteral("是"));
    check.SetValueUnChecked(QStringLiteral("否"));
    check.SetFieldName(QStringLiteral("Pregnant"));

    TCellInfo &divided = cell(4, 3);
    divided.SetLeftText(QStringLiteral("项目"));
    divided.SetRightText(QStringLiteral("日期"));
    divided.SetBiasStyle(psSolid);

    TCellInfo &rich = cell(4, 4);
    rich.SetCellType(ctRichEdit);
    rich.SetRichTextBytes(QByteArray("{\\rtf1\\ansi 检查所见}"));

    // A merge of two by two; its covered cells carry their own records.
    cell(6, 0).SetText(QStringLiteral("合并"));
    sheet.MergeCells(6, 0, 7, 1);

    // Plain cells without a style record, an empty styled cell, lines off.
    cell(8, 2).SetText(QStringLiteral("plain"));
    cell(8, 3).SetText(QString());
    TCellInfo &lines = cell(9, 3);
    lines.SetTopLine(false);
    lines.SetBottomLine(false);
    lines.SetText(QStringLiteral("-7.25"));
    lines.SetValueType(vtCurrency);
    TCellInfo &spin = cell(9, 4);
    spin.SetCellType(ctSpinEdit);
    spin.SetText(QStringLiteral("3"));
    spin.SetIncrement(1.0L / 3);
    TCellInfo &date = cell(10, 5);
    date.SetCellType(ctDate);
    date.SetText(QStringLiteral("2024-02-29"));
    date.SetValueType(vtChineseDate);
    TCellInfo &ctl3d = cell(11, 0);
    ctl3d.SetCtl3D(true);
    ctl3d.SetText(QStringLiteral("按钮"));
    ctl3d.SetCellType(ctButton);

    // The footer row.
    cell(13, 0).SetText(QStringLiteral("医师签名："));
    cell(13, 1).SetFieldName(QStringLiteral("Doctor"));
}
