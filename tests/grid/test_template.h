/*
 * Supplies both sides of a stream comparison. Bytes lays out a record by hand, with the order of
 * the calls as its layout, and ColumnRecordBytes returns what a column itself writes.
 * SetEveryColumnAttribute fills a column and ExpectSameColumn compares it with another, for
 * instance one read back from a stream. The two lists of attributes belong together: an attribute
 * added to TVorColumn needs a line in each, or its loss would go unnoticed.
 */
#pragma once

// Helpers shared by the record and template stream tests: a little-endian
// byte builder for hand-written fixtures, a small picture, and attribute
// setters and comparisons for columns.

#include <gtest/gtest.h>

#include "grid/VorGrids.h"
#include "platform/ByteStream.h"
#include "platform/Extended.h"
#include "platform/Picture.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <cstring>

namespace templatetest {

// Builds bytes field by field, as the writers of each format version laid
// them out.
class Bytes
{
public:
    // Each append returns the builder, so a record can be written as one chain:
    // Bytes().U8(1).I16(-2) holds 01 FE FF.
    Bytes &U8(quint8 v)
    {
        m_data.append(char(v));
        return *this;
    }
    Bytes &I16(qint16 v)
    {
        char b[2];
        // Fixes the byte order whatever the host's own is, so a fixture has the same bytes on
        // every machine.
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
        quint64 bits;
        // Copies the bit pattern, where a cast would convert the number. 1.0 has the bits
        // 3FF0000000000000 and is appended as six zero bytes, F0 and 3F.
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        m_data.append(b, 8);
        return *this;
    }
    Bytes &Ext(long double v)
    {
        // Ten bytes are appended whatever size long double has, which differs between platforms
        // and may include padding; that is why the value goes through EncodeExtended and not
        // through a memory copy.
        unsigned char b[10];
        EncodeExtended(v, b);
        m_data.append(reinterpret_cast<const char *>(b), 10);
        return *this;
    }
    // Wide string record: int32 byte count, UTF-16LE.
    Bytes &W(const QString &s)
    {
        // Two bytes for each UTF-16 unit and no terminator: "ab" gives the count 4, then 61 00 62
        // 00. A character that needs a surrogate pair adds 4 to the count.
        I32(qint32(s.size() * 2));
        for (QChar c : s)
            I16(qint16(c.unicode()));
        return *this;
    }
    // Old string record: int32 byte count, the bytes as given.
    Bytes &A(const QByteArray &s)
    {
        // Nothing is converted, so the caller encodes the text beforehand, and a character of
        // several bytes counts with all of them.
        I32(qint32(s.size()));
        m_data.append(s);
        return *this;
    }
    Bytes &Raw(const QByteArray &s)
    {
        // No length goes in front, unlike A and Block, so this also joins pieces that were
        // prepared earlier.
        m_data.append(s);
        return *this;
    }
    Bytes &Zeros(int n)
    {
        // A count of 0 appends nothing.
        m_data.append(QByteArray(n, '\0'));
        return *this;
    }
    // Appends int32 length and the bytes.
    Bytes &Block(const QByteArray &s)
    {
        // Produces the same layout as A.
        I32(qint32(s.size()));
        m_data.append(s);
        return *this;
    }
    // Also the offset of the next byte to be appended, which lets a test note where a field
    // begins.
    int Size() const { return int(m_data.size()); }
    const QByteArray &Data() const { return m_data; }
    // Lets a builder be passed where a QByteArray is expected, including to Raw or Block, so that
    // one record can be nested in another.
    operator QByteArray() const { return m_data; }

private:
    QByteArray m_data;
};

// Encodes a picture of one colour in memory. A format Qt cannot write, or a width or height of 0,
// gives an empty array and no error.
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

// Uses the column's own writer, so the result can be compared with a Bytes fixture or read into
// another column.
inline QByteArray ColumnRecordBytes(const TVorColumn &column)
{
    MemoryStream stream;
    column.WriteColumnRecord(stream);
    return stream.Data();
}

// Gives every attribute of the column a value other than its default; seed
// makes columns differ from each other.
inline void SetEveryColumnAttribute(TVorColumn &c, int seed)
{
    // The seed goes into the caption, the title and back colours, the maximum length, the hint,
    // the field name, the tag and the name. The other attributes are the same for every seed.
    c.GetTitle()->SetCaption(QStringLiteral("标题%1").arg(seed));
    c.GetTitle()->SetAlignment(taRightJustify);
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
    // Seeds up to 15 change only the lowest byte, as F0 + 0F = FF; a larger one carries into the
    // byte above.
    c.SetBackColor(TColor(0x00E0F0 + seed));
    c.SetFixCell(true);
    c.SetWordWrap(true);
    c.SetMask(QStringLiteral("999;1;_"));
    c.SetAutoHeight(true);
    c.SetCellType(ctCombo);
    // The empty third item has to keep its place: a reader that skips empty strings would return
    // three items and fail the comparison.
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
    // The eight margins all differ, so two of them stored or read in the wrong order are caught.
    c.SetTextLMargin(5);
    c.SetTextTMargin(6);
    c.SetTextRMargin(7);
    c.SetTextBMargin(8);
    c.SetGraphicLMargin(9);
    c.SetGraphicTMargin(10);
    c.SetGraphicRMargin(11);
    // 60000 does not fit a signed 16-bit number, where it would turn into -5536.
    c.SetGraphicBMargin(60000);
    c.SetImageIndex(3);
    // A negative number shows whether the sign survives.
    c.SetCursor(-21);
    c.SetHint(QStringLiteral("提示 %1").arg(seed));
    // 0.25 is a power of two and therefore exact both as a double and in the ten-byte form.
    c.SetIncrement(0.25L);
    c.SetBrushStyle(bsCross);
    c.SetFilterKind(2);
    // GetCustomFilter returns a reference, so these assignments change the column's own filter.
    // The two operators and the two values differ, which exposes swapped halves.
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

// Uses EXPECT throughout, so one run lists all the attributes that differ and does not stop at the
// first. Failures are reported at these lines and not at the caller's, so a caller that loops over
// columns needs a SCOPED_TRACE to tell them apart.
inline void ExpectSameColumn(const TVorColumn &a, const TVorColumn &b)
{
    EXPECT_EQ(a.GetTitle()->GetCaption(), b.GetTitle()->GetCaption());
    EXPECT_EQ(a.GetTitle()->GetAlignment(), b.GetTitle()->GetAlignment());
    EXPECT_EQ(a.GetTitle()->GetColor(), b.GetTitle()->GetColor());
    const FontData &fa = a.GetTitle()->GetFont();
    const FontData &fb = b.GetTitle()->GetFont();
    // Compared member by member, so that a failure names the part of the font that changed.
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
    // Compares the encoded bytes and not the pixels: the same image encoded differently counts as
    // a difference.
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
    // The cast leaves out differences finer than a double can hold.
    EXPECT_EQ(double(a.GetIncrement()), double(b.GetIncrement()));
    EXPECT_EQ(a.GetBrushStyle(), b.GetBrushStyle());
    // SetEveryColumnAttribute does not set the widths or the visibility; a test that needs
    // particular values for them sets them itself.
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
