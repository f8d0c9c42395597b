#include "support/model/OldTemplateWriter.h"

#include "model/VorColumn.h"
#include "platform/text/AnsiText.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/Color.h"
#include "support/model/Bytes.h"

namespace {

// Strings are wide from version 9 on, ANSI before.
Bytes &Str(Bytes &b, int version, const QString &s)
{
    return version >= 9 ? b.W(s) : b.A(ToAnsi(s));
}

} // namespace

QByteArray LegacyRecord(qint32 size, qint32 stored, bool visible)
{
    return Bytes().I32(size).I32(0).I32(stored).U8(visible ? 1 : 0).Zeros(3);
}

QByteArray ShortColumnRecord(qint32 width, const QByteArray &tag)
{
    Bytes block;
    block.Raw(tag).U8(taCenter).I32(0).I32(clBtnFace);
    block.A("Arial").I32(9).U8(1).I32(0).Zeros(4);                                      // title font record
    block.U8(0).U8(taLeftJustify).U8(vtaCenter).I32(clWhite).U8(0).U8(0).I32(0);        // .. Mask
    block.U8(0).U8(ctEdit).I32(0).I32(0).I32(0).U8(vtString).I32(2).U8(1).U8(0).I32(0); // .. MaxLength
    block.Zeros(6).I32(1).U8(0).I32(0).U8(0).I32(13).U8(taCenter).U8(vtaCenter);        // .. GraphicVerAlign
    for (int m : {3, 2, 4, 2, 4, 4, 4, 4})
        block.I32(m);
    block.I32(-1).I16(0).I16(0).I32(0).Ext(1.0L).U8(bsSolid); // .. BrushStyle
    block.I32(width).U8(1).I32(0).I32(width);
    return Bytes().Block(block);
}

QByteArray OldTemplateWriter::Settings() const
{
    Bytes b;
    auto item = [&](int n) { return n <= LastItem; };
    if (!item(5))
        return b;
    b.U8(GridType);
    if (!item(6))
        return b;
    b.I32(0x00F0F0F0);
    if (!item(7))
        return b;
    b.U8(0);
    if (!item(8))
        return b;
    b.I32(1);
    if (!item(9))
        return b;
    b.I32(1);
    if (!item(10))
        return b;
    for (qint32 m : Margins)
        b.I32(m);
    if (!item(11))
        return b;
    b.I32(0x123456);
    if (!item(12))
        return b;
    b.I32(0x654321);
    if (!item(13))
        return b;
    b.U8(0);
    if (!item(14))
        return b;
    b.I32(5).I32(6).I32(7).I32(8);
    if (!item(15))
        return b;
    b.I32(0x111111);
    if (!item(16))
        return b;
    b.I32(2);
    if (!item(17))
        return b;
    b.I32(3);
    if (!item(18))
        return b;
    if (Version >= 7)
        b.I32(4).I32(qint32(Options));
    else
        b.U8(quint8(Options)).U8(quint8(Options >> 8));
    if (!item(19))
        return b;
    Str(b, Version, ColumnTitles);
    if (!item(20))
        return b;
    b.U8(taRightJustify);
    if (!item(21))
        return b;
    Str(b, Version, QStringLiteral("Title Font")).I32(10).U8(134).I32(0xFF).U8(1).U8(0).U8(0).U8(1);
    if (!item(22))
        return b;
    b.I32(1).I32(2);
    if (!item(23))
        return b;
    b.U8(0);
    if (!item(24))
        return b;
    Str(b, Version, FontName).I32(11).U8(1).I32(0x808080).U8(0).U8(1).U8(0).U8(0);
    if (!item(25))
        return b;
    b.I32(0);
    if (!item(26))
        return b;
    b.I32(TitleRows);
    if (!item(27))
        return b;
    b.I32(SortIndicatorCol).U8(1);
    if (!item(28))
        return b;
    b.I32(0).I32(0).U8(0);
    if (!item(29))
        return b;
    b.I32(DefaultRowHeight).I32(70);
    if (!item(30))
        return b;
    b.Dbl(1.5);
    if (!item(31))
        return b;
    b.U8(0).U8(1).U8(1);
    if (!item(32))
        return b;
    b.Block(BackGround);
    if (!item(33))
        return b;
    b.I32(0).I32(0).U8(0);
    if (!item(34))
        return b;
    b.U8(0);
    if (!item(35))
        return b;
    b.U8(1).U8(0);
    if (!item(36))
        return b;
    b.I32(-1).I32(-1);
    if (!item(37))
        return b;
    Str(b, Version, CurrencySymbol);
    // Items 38 to 55 came with the currency symbol.
    b.I32(14).I32(3).I32(0xFF).I32(0x8000).I32(0xC0C0C0).I32(25).I32(45).I32(0xC0C0C0);
    b.U8(1).I32(0xCAB2A9).U8(0).U8(1).U8(1).U8(mdRight).I32(0x808080).U8(UnitType);
    for (double m : UnitMargins)
        b.Dbl(m);
    return b;
}

QByteArray OldTemplateWriter::Body() const
{
    Bytes head;
    head.I32(Rows).I32(Cols);
    if (Version <= 4) {
        for (int r = 0; r < Rows; ++r) {
            int height = 18, stored = 18;
            bool visible = true;
            for (const auto &[index, h, s, v] : RowEntries) {
                if (index == r) {
                    height = h;
                    stored = s;
                    visible = v;
                }
            }
            head.Raw(LegacyRecord(height, stored, visible));
        }
    } else {
        for (const auto &[index, h, s, v] : RowEntries) {
            head.I32(index).Raw("RowD");
            if (Version <= 5) {
                head.Raw(LegacyRecord(h, s, v));
            } else {
                head.I32(h).I32(0).I32(s).U8(v ? 1 : 0).Zeros(3).I32(0).I32(0).I32(0).I32(0).I32(0);
                if (Version >= 12)
                    head.Zeros(4).Dbl(h).Dbl(s);
            }
        }
    }
    for (int c = 0; c < Cols; ++c) {
        const int width = c < ColumnWidths.size() ? ColumnWidths[c] : 60;
        head.Raw(Version <= 4 ? LegacyRecord(width, width, true) : ShortColumnRecord(width));
    }
    Bytes body;
    body.I32(Version).Raw("VGRD");
    if (Version >= 4)
        body.Block(head.Data() + Settings());
    else
        body.Raw(head);
    body.Raw(Chunks);
    return body;
}
