/*
 * Checks the length-prefixed string records and the font record built on them. Strings carry a
 * byte count followed by ANSI text before version 9 and by UTF-16 from version 9 on. Tests either
 * compare written bytes with a literal record or read hand-made bytes, and then look at where the
 * stream stopped, since the next field is read from there. Damaged records must report failure,
 * yield no text and leave the stream at its end.
 */
#include <gtest/gtest.h>

#include "platform/text/AnsiText.h"
#include "platform/ByteStream.h"
#include "platform/fonts/FontData.h"
#include "stream/StreamStrings.h"

namespace {
QByteArray Int32Bytes(qint32 value)
{
    MemoryStream stream;
    stream.WriteInt32(value);
    return stream.Data();
}

// A stream holding the given bytes followed by a marker int32, positioned at 0.
MemoryStream WithMarker(const QByteArray &record)
{
    MemoryStream stream(record + Int32Bytes(0x7E7E7E7E));
    return stream;
}
} // namespace

TEST(WideStr, BytesOfTheRecord)
{
    MemoryStream empty;
    WriteWideStr(empty, QString());
    EXPECT_EQ(empty.Data(), QByteArray::fromHex("00000000"));

    MemoryStream chinese;
    WriteWideStr(chinese, QStringLiteral("报告"));
    // The count is in bytes, not characters: two UTF-16 units give 4.
    EXPECT_EQ(chinese.Data(), QByteArray::fromHex("04000000a5624a54")); // U+62A5 U+544A, little-endian
}

TEST(WideStr, RoundTripsAndStopsAtItsEnd)
{
    MemoryStream stream;
    // The last character of the third text lies outside the basic plane and takes a surrogate
    // pair, so that text has 9 units and a count of 18.
    for (const QString &text : {QString(), QStringLiteral("A1"), QStringLiteral("超声诊断报告 𠀀")})
        WriteWideStr(stream, text);
    stream.WriteInt32(42);
    stream.SetPosition(0);
    // The old content shows that reading an empty record clears the text instead of leaving it as
    // it was.
    QString text = QStringLiteral("stale");
    EXPECT_TRUE(ReadWideStr(stream, text));
    EXPECT_EQ(text, QString());
    EXPECT_TRUE(ReadWideStr(stream, text));
    EXPECT_EQ(text, QStringLiteral("A1"));
    EXPECT_TRUE(ReadWideStr(stream, text));
    EXPECT_EQ(text, QStringLiteral("超声诊断报告 𠀀"));
    // The number comes out right only if each string read stopped exactly at the end of its
    // record.
    EXPECT_EQ(stream.ReadInt32(), 42);
}

TEST(StrByVersion, AnsiBeforeVersion9WideFrom9)
{
    MemoryStream old(Int32Bytes(4) + ToAnsi(QStringLiteral("报告")));
    QString text;
    EXPECT_TRUE(ReadStrByVersion(old, 8, text));
    EXPECT_EQ(text, QStringLiteral("报告"));
    EXPECT_EQ(old.Remaining(), 0);

    MemoryStream current;
    WriteWideStr(current, QStringLiteral("报告"));
    current.SetPosition(0);
    EXPECT_TRUE(ReadStrByVersion(current, 9, text));
    EXPECT_EQ(text, QStringLiteral("报告"));

    // An odd byte count is fine for ANSI text.
    MemoryStream odd(Int32Bytes(3) + QByteArray("abc"));
    EXPECT_TRUE(ReadStrByVersion(odd, 4, text));
    EXPECT_EQ(text, QStringLiteral("abc"));

    // For UTF-16 it reads the whole characters and leaves the odd byte unread.
    for (const int version : {9, 12}) {
        // The count of 3 covers one whole character of 2 bytes, so the position ends at 4 + 2 = 6,
        // although a fourth text byte is there.
        MemoryStream wide(Int32Bytes(3) + QByteArray::fromHex("a5624a54"));
        EXPECT_TRUE(ReadStrByVersion(wide, version, text));
        EXPECT_EQ(text, QStringLiteral("报"));
        EXPECT_EQ(wide.Position(), 6);
    }
    // Of the 5 counted bytes, 4 form two characters. The fifth, 01, is left for the next read.
    MemoryStream wide(Int32Bytes(5) + QByteArray::fromHex("a5624a5401"));
    EXPECT_TRUE(ReadWideStr(wide, text));
    EXPECT_EQ(text, QStringLiteral("报告"));
    EXPECT_EQ(wide.ReadUInt8(), 1);
}

TEST(StringRecords, CountOfZeroOrLessIsAnEmptyTextAndReadingGoesOn)
{
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an
    // int; its negation would have a wider type, and the list could not be deduced.
    for (const qint32 count : {0, -1, -2147483647 - 1}) {
        for (const int version : {8, 12}) {
            MemoryStream stream = WithMarker(Int32Bytes(count));
            QString text = QStringLiteral("stale");
            EXPECT_TRUE(ReadStrByVersion(stream, version, text)) << count;
            EXPECT_TRUE(text.isEmpty());
            // Finding the marker right behind the count shows that a negative count takes no text
            // bytes.
            EXPECT_EQ(stream.ReadInt32(), 0x7E7E7E7E);
        }
    }
}

TEST(StringRecords, DamagedRecordEndsQuietlyWithoutAllocating)
{
    // The explicit length in the two-byte case keeps the zero byte, which would otherwise end the
    // C string. In the case of 6 announced and 5 present bytes, none of the five may be returned
    // as text.
    const struct
    {
        const char *what;
        QByteArray bytes;
        int version;
    } cases[] = {
        {"count beyond the bytes left", Int32Bytes(0x7FFFFFFE) + QByteArray("ab"), 12},
        {"count beyond the bytes left, ANSI", Int32Bytes(0x7FFFFFFF) + QByteArray("ab"), 8},
        {"count one beyond", Int32Bytes(6) + QByteArray("abcde"), 8},
        {"stream ends inside the count", QByteArray("\x04\x00", 2), 12},
        {"nothing at all", QByteArray(), 12},
    };
    for (const auto &c : cases) {
        MemoryStream stream(c.bytes);
        QString text = QStringLiteral("stale");
        EXPECT_FALSE(ReadStrByVersion(stream, c.version, text)) << c.what;
        EXPECT_TRUE(text.isEmpty()) << c.what;
        EXPECT_EQ(stream.Position(), stream.Size()) << c.what;

        stream.SetPosition(0);
        text = QStringLiteral("stale");
        // ReadWideStr takes no version, so it is tried only on the cases meant as wide records,
        // where it must behave just as the versioned reader does.
        if (c.version >= 9) {
            EXPECT_FALSE(ReadWideStr(stream, text)) << c.what;
            EXPECT_TRUE(text.isEmpty()) << c.what;
            EXPECT_EQ(stream.Position(), stream.Size()) << c.what;
        }
    }
}

TEST(FontRecord, ArialNineBoldIsTwentyTwoBytes)
{
    FontData font;
    font.Name = QStringLiteral("Arial");
    font.Size = 9;
    font.Charset = GB2312_CHARSET;
    font.Color = clBlack;
    font.Style = fsBold;
    MemoryStream stream;
    WriteFontToStream(font, stream);
    // The record is 4 + 5 bytes of name, 4 of size, 1 of charset, 4 of colour and 4 style bytes,
    // which makes 22. The first style byte is bold.
    EXPECT_EQ(stream.Data(), QByteArray::fromHex("05000000") + "Arial" +
                                 QByteArray::fromHex("09000000"
                                                     "86"
                                                     "00000000"
                                                     "01000000"));
    EXPECT_EQ(stream.Size(), 22);
}

TEST(FontRecord, RoundTripsNameSizeCharsetColourAndStyles)
{
    FontData written;
    written.Name = QStringLiteral("宋体");
    written.Size = 12;
    written.Charset = GB2312_CHARSET;
    written.Color = clRed;
    written.Style = fsItalic | fsStrikeOut;
    MemoryStream stream;
    WriteFontToStream(written, stream);
    stream.SetPosition(0);

    FontData read;
    read.Style = fsBold | fsUnderline; // cleared by the reader
    read.Pitch = fpFixed;              // not part of the record
    EXPECT_TRUE(ReadFontFromStream(read, stream));
    EXPECT_EQ(read.Name, written.Name);
    EXPECT_EQ(read.Size, 12);
    EXPECT_EQ(read.Charset, GB2312_CHARSET);
    EXPECT_EQ(read.Color, clRed);
    EXPECT_EQ(read.Style, fsItalic | fsStrikeOut);
    EXPECT_EQ(read.Pitch, fpFixed);
    EXPECT_EQ(stream.Remaining(), 0);
}

TEST(FontRecord, EmptyNameKeepsTheFontsNameAndAnyNonZeroByteSetsAStyle)
{
    // The length of zero is followed by size 10, charset 1 and the colour. Of the style bytes 00
    // ff 00 02 the second sets italic and the fourth strike-out, whatever their non-zero value.
    MemoryStream stream(Int32Bytes(0) + Int32Bytes(10) + QByteArray::fromHex("01") + Int32Bytes(clBlue) +
                        QByteArray::fromHex("00ff0002"));
    FontData font;
    font.Name = QStringLiteral("Tahoma");
    EXPECT_TRUE(ReadFontFromStream(font, stream));
    EXPECT_EQ(font.Name, QStringLiteral("Tahoma"));
    EXPECT_EQ(font.Size, 10);
    EXPECT_EQ(font.Style, fsItalic | fsStrikeOut);
}

TEST(FontRecord, RecordCutShortKeepsWhatWasReadAndEndsTheStream)
{
    FontData full;
    full.Name = QStringLiteral("Arial");
    full.Size = 14;
    full.Style = fsBold;
    MemoryStream source;
    WriteFontToStream(full, source);

    // Cut after the size (4 + 5 + 4 bytes): name and size applied, the rest kept.
    MemoryStream cut(source.Data().left(13));
    FontData font;
    font.Charset = 7;
    // The source is bold, so an underline that is still there afterwards shows that the missing
    // style bytes changed nothing.
    font.Style = fsUnderline;
    EXPECT_FALSE(ReadFontFromStream(font, cut));
    EXPECT_EQ(font.Name, QStringLiteral("Arial"));
    EXPECT_EQ(font.Size, 14);
    EXPECT_EQ(font.Charset, 7);
    EXPECT_EQ(font.Style, fsUnderline);
    EXPECT_EQ(cut.Position(), cut.Size());

    // A name length far beyond the stream: nothing applied, nothing allocated.
    MemoryStream huge(Int32Bytes(0x7FFFFFFF) + QByteArray("Ari"));
    FontData untouched;
    EXPECT_FALSE(ReadFontFromStream(untouched, huge));
    EXPECT_EQ(untouched, FontData());
    EXPECT_EQ(huge.Position(), huge.Size());
}
