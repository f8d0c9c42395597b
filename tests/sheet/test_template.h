/*
 * Builds byte fixtures for the stream tests and fills and compares the objects read back from
 * them. Bytes is the base: each append returns the builder, so a chain of calls spells out a
 * record in file order. OldTemplateWriter uses it to put together a whole template body, where
 * Version and LastItem decide the layout and Body joins row records, column records and the result
 * of Settings. ColumnRecordBytes and CellRecordBytes instead run the real writers into a memory
 * stream. The SetEvery functions give an object distinctive values, and the ExpectSame functions
 * then compare two objects getter by getter.
 */
#pragma once

// Helpers shared by the record and template stream tests: a little-endian
// byte builder for hand-written fixtures, a small picture, and attribute
// setters and comparisons for columns.

#include <gtest/gtest.h>

#include "platform/AnsiText.h"
#include "platform/ByteStream.h"
#include "platform/Extended.h"
#include "platform/Picture.h"
#include "sheet/VorGrids.h"
#include "stream/CellRecord.h"
#include "stream/ColumnRecord.h"
#include "stream/Template.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <cstring>
#include <tuple>

namespace templatetest {

// Builds bytes field by field, as the writers of each format version laid
// them out.
class Bytes
{
public:
    // Like the other appenders, returns the builder itself so that calls can be chained; the order
    // of the calls is the order of the bytes.
    Bytes &U8(quint8 v)
    {
        m_data.append(char(v));
        return *this;
    }
    Bytes &I16(qint16 v)
    {
        // The value is signed, but only its bit pattern matters. W passes UTF-16 units through
        // here, so U+91D1 becomes a negative qint16 and still comes out as the bytes D1 91.
        char b[2];
        qToLittleEndian(v, b);
        m_data.append(b, 2);
        return *this;
    }
    Bytes &I32(qint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_data.append(b, 4);
        return *this;
    }
    Bytes &Dbl(double v)
    {
        // The double is copied bit for bit into an integer so that the byte order can be fixed
        // like that of any integer. 1.5 has the bits 0x3FF8000000000000 and ends in the bytes F8
        // 3F.
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        m_data.append(b, 8);
        return *this;
    }
    Bytes &Ext(long double v)
    {
        // An extended value takes ten bytes in the stream, whatever size the compiler gives long
        // double, so it is encoded by hand rather than copied from memory.
        unsigned char b[10];
        EncodeExtended(v, b);
        m_data.append(reinterpret_cast<const char *>(b), 10);
        return *this;
    }
    // Wide string record: int32 byte count, UTF-16LE.
    Bytes &W(const QString &s)
    {
        // The count is in bytes, not characters: two characters give 4, followed by four bytes. No
        // terminator is written, and an empty string is just four zero bytes.
        I32(qint32(s.size() * 2));
        for (QChar c : s)
            I16(qint16(c.unicode()));
        return *this;
    }
    // Old string record: int32 byte count, the bytes as given.
    Bytes &A(const QByteArray &s)
    {
        // Here one character of a single-byte text counts as one: "Arial" gives 5 and then five
        // bytes, with no terminator.
        I32(qint32(s.size()));
        m_data.append(s);
        return *this;
    }
    Bytes &Raw(const QByteArray &s)
    {
        // Adds no length, so it suits four-letter tags such as "RowD" and parts that already carry
        // their own framing.
        m_data.append(s);
        return *this;
    }
    Bytes &Zeros(int n)
    {
        m_data.append(QByteArray(n, '\0'));
        return *this;
    }
    // Appends int32 length and the bytes.
    Bytes &Block(const QByteArray &s)
    {
        // The length comes before the content, so nested data has to be finished in a builder of
        // its own before it is passed in here.
        I32(qint32(s.size()));
        m_data.append(s);
        return *this;
    }
    int Size() const { return int(m_data.size()); }
    const QByteArray &Data() const { return m_data; }
    // Lets a finished chain be returned as a QByteArray or passed to Raw and Block without calling
    // Data.
    operator QByteArray() const { return m_data; }

private:
    QByteArray m_data;
};

// Draws a picture of one solid colour and encodes it in memory, so the tests need no image file.
// The buffer writes straight into the returned array.
inline QByteArray ImageBytes(int width, int height, const char *format = "BMP")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Returns what the real column writer produces, in contrast to ShortColumnRecord, which lays a
// record out by hand.
inline QByteArray ColumnRecordBytes(const TVorColumn &column)
{
    MemoryStream stream;
    WriteColumnRecord(column, stream);
    return stream.Data();
}

// Gives every attribute of the column a value other than its default; seed
// makes columns differ from each other.
inline void SetEveryColumnAttribute(TVorColumn &c, int seed)
{
    c.GetTitle()->SetCaption(QStringLiteral("标题%1").arg(seed));
    c.GetTitle()->SetAlignment(taRightJustify);
    // The seed shifts the colour slightly: seed 1 gives 0x112234. Two columns with different seeds
    // thus differ in colour as well as in caption, name and field name.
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
    // The empty third entry is deliberate: a list that drops empty strings on the way would come
    // back with three entries and the last one moved from index 3 to index 2.
    c.SetItems({QStringLiteral("甲"), QStringLiteral("乙"), QString(), QStringLiteral("丙")});
    c.GetPicture().LoadFromBytes(ImageBytes(3, 2));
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
    c.SetTextLMargin(5);
    c.SetTextTMargin(6);
    c.SetTextRMargin(7);
    c.SetTextBMargin(8);
    c.SetGraphicLMargin(9);
    c.SetGraphicTMargin(10);
    c.SetGraphicRMargin(11);
    // 60000 lies above 32767, so a margin narrowed to a signed 16-bit number would come back as
    // -5536 and fail the comparison.
    c.SetGraphicBMargin(60000);
    c.SetImageIndex(3);
    // A negative number shows whether the sign survives; -21 read back as an unsigned 16-bit value
    // would be 65515.
    c.SetCursor(-21);
    c.SetHint(QStringLiteral("提示 %1").arg(seed));
    // 0.25 is a power of two and so exact in both extended and double, which suits the comparison
    // as double in ExpectSameColumn.
    c.SetIncrement(0.25L);
    c.SetBrushStyle(bsCross);
    c.SetFilterKind(2);
    // The filter is changed in place through the reference that the getter returns; there is no
    // setter call for it here.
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

// Uses EXPECT rather than ASSERT, so one run reports each differing attribute instead of stopping
// at the first. A new column attribute needs a line here as well as in SetEveryColumnAttribute, or
// its loss goes unnoticed.
inline void ExpectSameColumn(const TVorColumn &a, const TVorColumn &b)
{
    EXPECT_EQ(a.GetTitle()->GetCaption(), b.GetTitle()->GetCaption());
    EXPECT_EQ(a.GetTitle()->GetAlignment(), b.GetTitle()->GetAlignment());
    EXPECT_EQ(a.GetTitle()->GetColor(), b.GetTitle()->GetColor());
    const FontData &fa = a.GetTitle()->GetFont();
    const FontData &fb = b.GetTitle()->GetFont();
    EXPECT_EQ(fa.Name, fb.Name);
    EXPECT_EQ(fa.Size, fb.Size);
    EXPECT_EQ(fa.Charset, fb.Charset);
    EXPECT_EQ(fa.Color, fb.Color);
    EXPECT_EQ(fa.Style, fb.Style);
    EXPECT_EQ(a.GetReadOnly(), b.GetReadOnly());
    EXPECT_EQ(a.GetHorAlignment(), b.GetHorAlignment());
    EXPECT_EQ(a.GetVerAlignment(), b.GetVerAlignment());
    EXPECT_EQ(a.GetBackColor(), b.GetBackColor());
    EXPECT_EQ(a.GetFixCell(), b.GetFixCell());
    EXPECT_EQ(a.GetWordWrap(), b.GetWordWrap());
    EXPECT_EQ(a.GetMask(), b.GetMask());
    EXPECT_EQ(a.GetAutoHeight(), b.GetAutoHeight());
    EXPECT_EQ(a.GetCellType(), b.GetCellType());
    EXPECT_EQ(a.GetItems(), b.GetItems());
    // Pictures are compared by their stored bytes, not their pixels, so a picture that was encoded
    // anew can fail even if it looks the same.
    EXPECT_EQ(a.GetPicture().Bytes(), b.GetPicture().Bytes());
    EXPECT_EQ(a.GetBiasColor(), b.GetBiasColor());
    EXPECT_EQ(a.GetValueType(), b.GetValueType());
    EXPECT_EQ(a.GetDigits(), b.GetDigits());
    EXPECT_EQ(a.GetThousandSept(), b.GetThousandSept());
    EXPECT_EQ(a.GetPasswordChar(), b.GetPasswordChar());
    EXPECT_EQ(a.GetMaxLength(), b.GetMaxLength());
    EXPECT_EQ(a.GetDirectInput(), b.GetDirectInput());
    EXPECT_EQ(a.GetTileGraphic(), b.GetTileGraphic());
    EXPECT_EQ(a.GetStretch(), b.GetStretch());
    EXPECT_EQ(a.GetStretchFine(), b.GetStretchFine());
    EXPECT_EQ(a.GetVerticalText(), b.GetVerticalText());
    EXPECT_EQ(a.GetBiasDirection(), b.GetBiasDirection());
    EXPECT_EQ(a.GetBiasWidth(), b.GetBiasWidth());
    EXPECT_EQ(a.GetBiasStyle(), b.GetBiasStyle());
    EXPECT_EQ(a.GetTransparentColor(), b.GetTransparentColor());
    EXPECT_EQ(a.GetTransparent(), b.GetTransparent());
    EXPECT_EQ(a.GetComboItemHeight(), b.GetComboItemHeight());
    EXPECT_EQ(a.GetGraphicHorAlign(), b.GetGraphicHorAlign());
    EXPECT_EQ(a.GetGraphicVerAlign(), b.GetGraphicVerAlign());
    EXPECT_EQ(a.GetTextLMargin(), b.GetTextLMargin());
    EXPECT_EQ(a.GetTextTMargin(), b.GetTextTMargin());
    EXPECT_EQ(a.GetTextRMargin(), b.GetTextRMargin());
    EXPECT_EQ(a.GetTextBMargin(), b.GetTextBMargin());
    EXPECT_EQ(a.GetGraphicLMargin(), b.GetGraphicLMargin());
    EXPECT_EQ(a.GetGraphicTMargin(), b.GetGraphicTMargin());
    EXPECT_EQ(a.GetGraphicRMargin(), b.GetGraphicRMargin());
    EXPECT_EQ(a.GetGraphicBMargin(), b.GetGraphicBMargin());
    EXPECT_EQ(a.GetImageIndex(), b.GetImageIndex());
    EXPECT_EQ(a.GetCursor(), b.GetCursor());
    EXPECT_EQ(a.GetHint(), b.GetHint());
    // Both sides are rounded to double first, so a difference beyond double precision does not
    // count.
    EXPECT_EQ(double(a.GetIncrement()), double(b.GetIncrement()));
    EXPECT_EQ(a.GetBrushStyle(), b.GetBrushStyle());
    // Width, visibility, stored width and physical width are compared too, although
    // SetEveryColumnAttribute has no setter call for them; a test that wants unusual values there
    // sets them itself.
    EXPECT_EQ(a.GetWidth(), b.GetWidth());
    EXPECT_EQ(a.GetVisible(), b.GetVisible());
    EXPECT_EQ(a.GetStoredWidth(), b.GetStoredWidth());
    EXPECT_EQ(a.GetPhyWidth(), b.GetPhyWidth());
    EXPECT_EQ(a.GetFilterKind(), b.GetFilterKind());
    EXPECT_EQ(a.GetCustomFilter().Operator1, b.GetCustomFilter().Operator1);
    EXPECT_EQ(a.GetCustomFilter().Value1, b.GetCustomFilter().Value1);
    EXPECT_EQ(a.GetCustomFilter().AndJoin, b.GetCustomFilter().AndJoin);
    EXPECT_EQ(a.GetCustomFilter().Operator2, b.GetCustomFilter().Operator2);
    EXPECT_EQ(a.GetCustomFilter().Value2, b.GetCustomFilter().Value2);
    EXPECT_EQ(a.GetCustomFilter().NumericCompare, b.GetCustomFilter().NumericCompare);
    EXPECT_EQ(a.GetFilterTop(), b.GetFilterTop());
    EXPECT_EQ(a.GetFilterTopCount(), b.GetFilterTopCount());
    EXPECT_EQ(a.GetFilterTopIsItems(), b.GetFilterTopIsItems());
    EXPECT_EQ(a.GetFieldName(), b.GetFieldName());
    EXPECT_EQ(a.GetGrouped(), b.GetGrouped());
    EXPECT_EQ(a.GetGroupAscending(), b.GetGroupAscending());
    EXPECT_EQ(a.GetTag(), b.GetTag());
    EXPECT_EQ(a.GetFormulaType(), b.GetFormulaType());
    EXPECT_EQ(a.GetValueChecked(), b.GetValueChecked());
    EXPECT_EQ(a.GetValueUnChecked(), b.GetValueUnChecked());
    EXPECT_EQ(a.GetTrimZero(), b.GetTrimZero());
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetFontAngle(), b.GetFontAngle());
    EXPECT_EQ(a.GetShrinkToFit(), b.GetShrinkToFit());
    EXPECT_EQ(a.GetPrintable(), b.GetPrintable());
    EXPECT_EQ(a.GetPrintCurrencyLine(), b.GetPrintCurrencyLine());
    EXPECT_EQ(a.GetVerticalTextSpace(), b.GetVerticalTextSpace());
}

} // namespace templatetest

namespace templatetest {

// A legacy 16-byte row or column record (versions 1-5 rows, 1-4 columns).
inline QByteArray LegacyRecord(qint32 size, qint32 stored, bool visible)
{
    // Three int32 values and the flag make 13 bytes, and the three zeros fill the record up to 16.
    return Bytes().I32(size).I32(0).I32(stored).U8(visible ? 1 : 0).Zeros(3);
}

// A column block that ends after StoredWidth, with every string empty (the
// same bytes in the wide and the ANSI string forms), framed with its length.
inline QByteArray ShortColumnRecord(qint32 width, const QByteArray &tag = "_Col")
{
    // The content is collected here first because its length must stand before it. The fields have
    // no names or markers, so one value too many or too few shifts everything behind it.
    Bytes block;
    block.Raw(tag).U8(taCenter).I32(0).I32(clBtnFace);
    // The font name is written with one byte per character whatever the template version is; the
    // strings further down are bare zero lengths.
    block.A("Arial").I32(9).U8(1).I32(0).Zeros(4);                                      // title font record
    block.U8(0).U8(taLeftJustify).U8(vtaCenter).I32(clWhite).U8(0).U8(0).I32(0);        // .. Mask
    block.U8(0).U8(ctEdit).I32(0).I32(0).I32(0).U8(vtString).I32(2).U8(1).U8(0).I32(0); // .. MaxLength
    block.Zeros(6).I32(1).U8(0).I32(0).U8(0).I32(13).U8(taCenter).U8(vtaCenter);        // .. GraphicVerAlign
    // Eight margins of four bytes each, 32 bytes in total.
    for (int m : {3, 2, 4, 2, 4, 4, 4, 4})
        block.I32(m);
    block.I32(-1).I16(0).I16(0).I32(0).Ext(1.0L).U8(bsSolid); // .. BrushStyle
    // The width goes in twice, as current and as stored width, with the visible flag and a zero
    // int32 between them.
    block.I32(width).U8(1).I32(0).I32(width);
    return Bytes().Block(block);
}

// Writes template bodies of the older format versions by hand, field by
// field. Settings after `LastItem` (numbered as the header block numbers its
// items, 5 to 55) are left out, as the versions that did not have them did.
struct OldTemplateWriter
{
    // Selects the layout. Up to 4, rows and columns use the 16-byte records; from 4 on the header
    // is framed by a length; from 5 on rows are tagged entries; from 6 on their record is longer;
    // from 7 on the options take 32 bits; from 9 on strings are wide; from 12 on rows also carry
    // their heights as doubles.
    int Version = 11;
    int Rows = 3;
    int Cols = 2;
    // Does not follow Version by itself, so a test for an older version sets both. A value below 5
    // leaves the settings empty, and 37 to 55 give the same bytes, because those items are written
    // together.
    int LastItem = 55;
    TGridType GridType = gtInvoice;
    // Row index -> (height, stored height, visible): RowD entries (version 5
    // and later) or the legacy records (before 5; rows not named get 18).
    QList<std::tuple<int, int, int, bool>> RowEntries;
    // Columns beyond the end of this list get 60, and surplus entries are ignored.
    QList<int> ColumnWidths{60, 60};
    // Before version 7 only the low 16 bits are written, so any higher bit set here is lost in
    // those bodies.
    TVorGridOptions Options = 0x0000C1FC;
    QString ColumnTitles;
    QString FontName = QStringLiteral("MS Sans Serif");
    qint32 TitleRows = 1;
    qint32 DefaultRowHeight = 18;
    QByteArray BackGround;
    QString CurrencySymbol = QStringLiteral("¥");
    quint8 UnitType = utPixel;
    // Mind the order: index 1 is the right margin here but the top margin in Margins below.
    double UnitMargins[4] = {1, 2, 3, 4}; // left, right, top, bottom
    qint32 Margins[4] = {21, 22, 23, 24}; // left, top, right, bottom pixels
    // Appended as given after the header, with no length added, so it must already hold complete
    // chunks.
    QByteArray Chunks;

    // Writes a string in the form the version uses and returns the builder, so the fields of a
    // font can follow in the same chain. "MS Sans Serif" has 13 characters: the count is 26 from
    // version 9 on and 13 before.
    Bytes &Str(Bytes &b, const QString &s) const { return Version >= 9 ? b.W(s) : b.A(ToAnsi(s)); }

    // Returns the settings part of the header block. Each check returns instead of skipping, so
    // the result is a prefix of the full sequence, cut before the first item that LastItem
    // excludes.
    QByteArray Settings() const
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
        // With the default options, version 7 and later write 04 00 00 00 FC C1 00 00, while older
        // versions write just the two bytes FC C1, low byte first.
        if (Version >= 7)
            b.I32(4).I32(qint32(Options));
        else
            b.U8(quint8(Options)).U8(quint8(Options >> 8));
        if (!item(19))
            return b;
        Str(b, ColumnTitles);
        if (!item(20))
            return b;
        b.U8(taRightJustify);
        if (!item(21))
            return b;
        // A font is its name, size, charset and colour followed by four one-byte flags. This one
        // and the font in item 24 differ in name, size, charset and colour, so a reader that mixes
        // them up is noticed.
        Str(b, QStringLiteral("Title Font")).I32(10).U8(134).I32(0xFF).U8(1).U8(0).U8(0).U8(1);
        if (!item(22))
            return b;
        b.I32(1).I32(2);
        if (!item(23))
            return b;
        b.U8(0);
        if (!item(24))
            return b;
        Str(b, FontName).I32(11).U8(1).I32(0x808080).U8(0).U8(1).U8(0).U8(0);
        if (!item(25))
            return b;
        b.I32(0);
        if (!item(26))
            return b;
        b.I32(TitleRows);
        if (!item(27))
            return b;
        b.I32(-1).U8(1);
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
        // With no background set this is only a zero length; the field itself is still present.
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
        // The last point at which the settings can be cut: there are no further checks below, so
        // everything after the symbol is written along with it.
        Str(b, CurrencySymbol);
        // Items 38 to 55 came with the currency symbol.
        b.I32(14).I32(3).I32(0xFF).I32(0x8000).I32(0xC0C0C0).I32(25).I32(45).I32(0xC0C0C0);
        b.U8(1).I32(0xCAB2A9).U8(0).U8(1).U8(1).U8(mdRight).I32(0x808080).U8(UnitType);
        // The four margins follow the unit byte as doubles, 32 bytes that end the settings.
        for (double m : UnitMargins)
            b.Dbl(m);
        return b;
    }

    // Builds the counts, rows and columns first, since from version 4 on they share one
    // length-prefixed block with the settings and that length must be known before the block is
    // written.
    QByteArray Body() const
    {
        Bytes head;
        head.I32(Rows).I32(Cols);
        // These records carry no row index, so a row is known only by its position and each row
        // from 0 to Rows - 1 must have one, named in RowEntries or not.
        if (Version <= 4) {
            for (int r = 0; r < Rows; ++r) {
                int height = 18, stored = 18;
                bool visible = true;
                // The search does not stop at a match, so if a row is named twice the last entry
                // wins. Entries outside the row range have no effect in this branch.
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
            // Only the named rows are written, in list order and without a range check. No count
            // precedes them: a row entry and a column block both start with an int32 and a
            // four-byte tag, and the tag, "RowD" or "_Col", tells them apart.
            for (const auto &[index, h, s, v] : RowEntries) {
                head.I32(index).Raw("RowD");
                if (Version <= 5) {
                    head.Raw(LegacyRecord(h, s, v));
                } else {
                    // This record has 36 bytes: the 16 of the old layout with five zero int32
                    // values behind them.
                    head.I32(h).I32(0).I32(s).U8(v ? 1 : 0).Zeros(3).I32(0).I32(0).I32(0).I32(0).I32(0);
                    // The four zeros bring the record from 36 to 40 bytes, a multiple of eight,
                    // before the two doubles; the total is then 56. They repeat the height and
                    // stored height, so 25 is also written as 25.0.
                    if (Version >= 12)
                        head.Zeros(4).Dbl(h).Dbl(s);
                }
            }
        }
        // Unlike rows from version 5 on, each column gets a record in every version, so none
        // carries an index.
        for (int c = 0; c < Cols; ++c) {
            const int width = c < ColumnWidths.size() ? ColumnWidths[c] : 60;
            head.Raw(Version <= 4 ? LegacyRecord(width, width, true) : ShortColumnRecord(width));
        }
        Bytes body;
        // The version number and the tag stand in front of the header block and are not counted in
        // its length.
        body.I32(Version).Raw("VGRD");
        // Version 4 still uses the old row and column records but already has the length and the
        // settings. Below 4 neither is written, so LastItem and the settings fields have no effect
        // there.
        if (Version >= 4)
            body.Block(head.Data() + Settings());
        else
            body.Raw(head);
        body.Raw(Chunks);
        return body;
    }
};

} // namespace templatetest

namespace templatetest {

inline QByteArray CellRecordBytes(const TCellInfo &cell)
{
    MemoryStream stream;
    WriteCellRecord(cell, stream);
    // The writer is expected to leave the stream rewound to its start. EXPECT is needed because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(stream.Position(), 0);
    return stream.Data();
}

// Text, pick list, picture, font and every style value of a cell set away
// from the defaults; the cell spans two rows and two columns. LeftText,
// RightText and FieldName are left to SetCornerTexts, as a cell with them
// shows no text of its own.
inline void SetEveryCellAttribute(TCellInfo &c)
{
    c.SetName(QStringLiteral("金额"));
    c.SetTag(QStringLiteral("tag-1"));
    c.SetMask(QStringLiteral("000;1;_"));
    // The list needs at least two entries, as SetItemIndex(1) below picks the second.
    c.SetItems({QStringLiteral("甲"), QStringLiteral("乙")});
    c.GetGraphic().LoadFromBytes(ImageBytes(3, 2));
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
    c.SetLeftFrame(true);
    c.SetTopFrame(true);
    c.SetRightFrame(true);
    c.SetBottomFrame(false);
    c.SetTileGraphic(true);
    c.SetStretch(true);
    c.SetStretchFine(true);
    c.SetVerticalText(true);
    c.SetLeftFrameWidth(2);
    c.SetTopFrameWidth(3);
    c.SetRightFrameWidth(2);
    c.SetBottomFrameWidth(3);
    // The four colours all differ, and so do the four styles below, so a record that swaps two
    // sides of the frame fails the comparison.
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
    // The largest unsigned 16-bit value; taken as signed it would come back as -1.
    c.SetTextBMargin(65535);
    c.SetImageIndex(2);
    c.SetCursor(-5);
    c.SetHint(QStringLiteral("说明"));
    c.SetItemIndex(1); // shows "乙"
    c.SetIncrement(0.5L);
    // The odd length matters: five UTF-16 units cover only ten of the eleven bytes, so handling
    // the text as wide characters would lose or add a byte.
    c.SetRichTextBytes(QByteArray("{\\rtf1 odd}")); // 11 bytes
    // The value goes directly into the style record, not through a setter of the cell. 3.25 is
    // exact in binary, so no rounding can alter it.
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

// Meant for a cell of its own: on a cell filled by SetEveryCellAttribute it would also replace the
// back colour 0x123456.
inline void SetCornerTexts(TCellInfo &c)
{
    c.SetLeftText(QStringLiteral("左"));
    c.SetRightText(QStringLiteral("右"));
    c.SetFieldName(QStringLiteral("PatientName"));
    c.SetBackColor(0x00C0C0C0);
}

// Works like ExpectSameColumn for cells: a difference is reported and the comparison goes on.
// Optional parts are first asked for with their Has method and read only where they exist.
inline void ExpectSameCell(TCellInfo &a, TCellInfo &b)
{
    EXPECT_EQ(a.HasStyle(), b.HasStyle());
    EXPECT_EQ(a.GetText(), b.GetText());
    EXPECT_EQ(a.GetLeftText(), b.GetLeftText());
    EXPECT_EQ(a.GetRightText(), b.GetRightText());
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetTag(), b.GetTag());
    EXPECT_EQ(a.GetMask(), b.GetMask());
    EXPECT_EQ(a.HasItems(), b.HasItems());
    // If only one cell has a list, the line above has already reported it, so the contents are
    // compared only when both have one.
    if (a.HasItems() && b.HasItems()) {
        EXPECT_EQ(a.GetItems(), b.GetItems());
    }
    // A missing picture counts as empty bytes, so a picture on one side only shows up as a
    // difference without GetGraphic being called on the cell that has none.
    EXPECT_EQ(a.HasGraphic() ? a.GetGraphic().Bytes() : QByteArray(),
              b.HasGraphic() ? b.GetGraphic().Bytes() : QByteArray());
    EXPECT_EQ(a.HasFont(), b.HasFont());
    if (a.HasFont() && b.HasFont()) {
        // Fonts are compared as a whole here, so a failure does not say which field differs,
        // unlike the field-by-field check of title fonts in ExpectSameColumn.
        EXPECT_TRUE(a.GetFont() == b.GetFont());
    }
    EXPECT_EQ(a.GetReadOnly(), b.GetReadOnly());
    EXPECT_EQ(a.GetHorAlignment(), b.GetHorAlignment());
    EXPECT_EQ(a.GetVerAlignment(), b.GetVerAlignment());
    EXPECT_EQ(a.GetBackColor(), b.GetBackColor());
    EXPECT_EQ(a.GetRows(), b.GetRows());
    EXPECT_EQ(a.GetCols(), b.GetCols());
    EXPECT_EQ(a.GetFixCell(), b.GetFixCell());
    EXPECT_EQ(a.GetWordWrap(), b.GetWordWrap());
    EXPECT_EQ(a.GetAutoHeight(), b.GetAutoHeight());
    EXPECT_EQ(a.GetCellType(), b.GetCellType());
    EXPECT_EQ(a.GetGraphicHorAlign(), b.GetGraphicHorAlign());
    EXPECT_EQ(a.GetBiasColor(), b.GetBiasColor());
    EXPECT_EQ(a.GetChecked(), b.GetChecked());
    EXPECT_EQ(a.GetTopLineRaw(), b.GetTopLineRaw());
    EXPECT_EQ(a.GetLeftLine(), b.GetLeftLine());
    EXPECT_EQ(a.GetRightLine(), b.GetRightLine());
    EXPECT_EQ(a.GetBottomLineRaw(), b.GetBottomLineRaw());
    EXPECT_EQ(a.GetValueType(), b.GetValueType());
    EXPECT_EQ(a.GetDigits(), b.GetDigits());
    EXPECT_EQ(a.GetThousandSept(), b.GetThousandSept());
    EXPECT_EQ(a.GetPasswordChar(), b.GetPasswordChar());
    EXPECT_EQ(a.GetMaxLength(), b.GetMaxLength());
    EXPECT_EQ(a.GetDirectInput(), b.GetDirectInput());
    EXPECT_EQ(a.GetLeftFrame(), b.GetLeftFrame());
    EXPECT_EQ(a.GetTopFrame(), b.GetTopFrame());
    EXPECT_EQ(a.GetRightFrame(), b.GetRightFrame());
    EXPECT_EQ(a.GetBottomFrame(), b.GetBottomFrame());
    EXPECT_EQ(a.GetTileGraphic(), b.GetTileGraphic());
    EXPECT_EQ(a.GetStretch(), b.GetStretch());
    EXPECT_EQ(a.GetStretchFine(), b.GetStretchFine());
    EXPECT_EQ(a.GetVerticalText(), b.GetVerticalText());
    EXPECT_EQ(a.GetLeftFrameWidth(), b.GetLeftFrameWidth());
    EXPECT_EQ(a.GetTopFrameWidth(), b.GetTopFrameWidth());
    EXPECT_EQ(a.GetRightFrameWidth(), b.GetRightFrameWidth());
    EXPECT_EQ(a.GetBottomFrameWidth(), b.GetBottomFrameWidth());
    EXPECT_EQ(a.GetLeftFrameColor(), b.GetLeftFrameColor());
    EXPECT_EQ(a.GetTopFrameColor(), b.GetTopFrameColor());
    EXPECT_EQ(a.GetRightFrameColor(), b.GetRightFrameColor());
    EXPECT_EQ(a.GetBottomFrameColor(), b.GetBottomFrameColor());
    EXPECT_EQ(a.GetLeftFrameStyle(), b.GetLeftFrameStyle());
    EXPECT_EQ(a.GetTopFrameStyle(), b.GetTopFrameStyle());
    EXPECT_EQ(a.GetRightFrameStyle(), b.GetRightFrameStyle());
    EXPECT_EQ(a.GetBottomFrameStyle(), b.GetBottomFrameStyle());
    EXPECT_EQ(a.GetBiasDirection(), b.GetBiasDirection());
    EXPECT_EQ(a.GetBiasWidth(), b.GetBiasWidth());
    EXPECT_EQ(a.GetBiasStyle(), b.GetBiasStyle());
    EXPECT_EQ(a.GetTransparentColor(), b.GetTransparentColor());
    EXPECT_EQ(a.GetTransparent(), b.GetTransparent());
    EXPECT_EQ(a.GetComboItemHeight(), b.GetComboItemHeight());
    EXPECT_EQ(a.GetGraphicVerAlign(), b.GetGraphicVerAlign());
    EXPECT_EQ(a.GetGraphicLMargin(), b.GetGraphicLMargin());
    EXPECT_EQ(a.GetGraphicTMargin(), b.GetGraphicTMargin());
    EXPECT_EQ(a.GetGraphicRMargin(), b.GetGraphicRMargin());
    EXPECT_EQ(a.GetGraphicBMargin(), b.GetGraphicBMargin());
    EXPECT_EQ(a.GetTextLMargin(), b.GetTextLMargin());
    EXPECT_EQ(a.GetTextTMargin(), b.GetTextTMargin());
    EXPECT_EQ(a.GetTextRMargin(), b.GetTextRMargin());
    EXPECT_EQ(a.GetTextBMargin(), b.GetTextBMargin());
    EXPECT_EQ(a.GetImageIndex(), b.GetImageIndex());
    EXPECT_EQ(a.GetCtl3D(), b.GetCtl3D());
    EXPECT_EQ(a.GetCursor(), b.GetCursor());
    EXPECT_EQ(a.GetHint(), b.GetHint());
    EXPECT_EQ(a.GetItemIndex(), b.GetItemIndex());
    // Rounded to double as for columns; the 0.5 set above is exact in both types.
    EXPECT_EQ(double(a.GetIncrement()), double(b.GetIncrement()));
    EXPECT_EQ(a.GetRichText(), b.GetRichText());
    // Values are compared by their text, so two values of different kinds that give the same text
    // count as equal.
    EXPECT_EQ(a.GetCellValue().AsWide(), b.GetCellValue().AsWide());
    EXPECT_EQ(a.GetBrushStyle(), b.GetBrushStyle());
    EXPECT_EQ(a.GetNumericResult(), b.GetNumericResult());
    EXPECT_EQ(a.GetValueChecked(), b.GetValueChecked());
    EXPECT_EQ(a.GetValueUnChecked(), b.GetValueUnChecked());
    EXPECT_EQ(a.GetFieldName(), b.GetFieldName());
    EXPECT_EQ(a.GetTrimZero(), b.GetTrimZero());
    EXPECT_EQ(a.GetFontAngle(), b.GetFontAngle());
    EXPECT_EQ(a.GetShrinkToFit(), b.GetShrinkToFit());
    EXPECT_EQ(a.GetPrintable(), b.GetPrintable());
    EXPECT_EQ(a.GetPrintCurrencyLine(), b.GetPrintCurrencyLine());
    EXPECT_EQ(a.GetVerticalTextSpace(), b.GetVerticalTextSpace());
    EXPECT_EQ(a.GetTabNextRow(), b.GetTabNextRow());
    EXPECT_EQ(a.GetTabNextCol(), b.GetTabNextCol());
}

} // namespace templatetest
