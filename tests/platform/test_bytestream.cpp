#include <gtest/gtest.h>

#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/Extended.h"

#include <QTemporaryDir>

#include <cmath>

TEST(ByteStream, WritesLittleEndianAndReadsBack)
{
    MemoryStream s;
    s.WriteInt32(0x01020304);
    s.WriteUInt16(0xBEEF);
    s.WriteInt8(-2);
    s.WriteDouble(1.5);
    EXPECT_EQ(s.Data().left(7), QByteArray("\x04\x03\x02\x01\xEF\xBE\xFE", 7));
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInt32(), 0x01020304);
    EXPECT_EQ(s.ReadUInt16(), 0xBEEF);
    EXPECT_EQ(s.ReadInt8(), -2);
    EXPECT_EQ(s.ReadDouble(), 1.5);
    EXPECT_EQ(s.Remaining(), 0);
}

TEST(ByteStream, ShortReadIsReportedNeverRunsPastTheEnd)
{
    MemoryStream s(QByteArray("\x01\x02\x03", 3));
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 3);
    EXPECT_EQ(s.Position(), 3);
    s.SetPosition(1);
    EXPECT_THROW(s.ReadInt32(), EReadError);
    s.SetPosition(100); // clamped
    EXPECT_EQ(s.Position(), 3);
    s.SetPosition(-5);
    EXPECT_EQ(s.Position(), 0);
}

TEST(ByteStream, CountsFromOutsideAreCheckedBeforeAllocating)
{
    MemoryStream s(QByteArray(10, 'x'));
    EXPECT_TRUE(s.CanRead(10));
    EXPECT_FALSE(s.CanRead(11));
    EXPECT_FALSE(s.CanRead(-1));
    EXPECT_THROW(s.ReadBytes(0x7FFFFFFF), EReadError);
    EXPECT_THROW(s.ReadBytes(-4), EReadError);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(s.ReadBytes(4), QByteArray(4, 'x'));
}

TEST(ByteStream, CopyFromWholeSourceAndFileRoundTrip)
{
    MemoryStream source(QByteArray("abcdef"));
    source.SetPosition(4);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.bin"));
    {
        FileStream out(path, FileStream::Create);
        out.CopyFrom(source, 0);
        out.WriteExtended(1.0L);
    }
    FileStream in(path, FileStream::OpenRead);
    EXPECT_EQ(in.Size(), 16);
    EXPECT_EQ(in.ReadBytes(6), QByteArray("abcdef"));
    EXPECT_EQ(in.ReadExtended(), 1.0L);
    EXPECT_THROW(FileStream(dir.filePath(QStringLiteral("missing")), FileStream::OpenRead), EFOpenError);
}

TEST(Extended, MatchesTheX87Layout)
{
    struct Case
    {
        long double value;
        const char *bytes;
    };
    const Case cases[] = {
        {1.0L, "\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F"}, {-0.5L, "\x00\x00\x00\x00\x00\x00\x00\x80\xFE\xBF"},
        {2.0L, "\x00\x00\x00\x00\x00\x00\x00\x80\x00\x40"}, {3.0L, "\x00\x00\x00\x00\x00\x00\x00\xC0\x00\x40"},
        {0.0L, "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"}, {100.0L, "\x00\x00\x00\x00\x00\x00\x00\xC8\x05\x40"},
    };
    for (const Case &c : cases) {
        unsigned char out[10];
        EncodeExtended(c.value, out);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(out), 10), QByteArray(c.bytes, 10)) << double(c.value);
        EXPECT_EQ(DecodeExtended(reinterpret_cast<const unsigned char *>(c.bytes)), c.value);
    }
}

TEST(Extended, RoundTripsSpecialAndTinyValues)
{
    const long double values[] = {0.1L, -123456.789L, 1e300L, 1e-320L, HUGE_VALL, -HUGE_VALL, 1e-4940L};
    for (long double v : values) {
        unsigned char out[10];
        EncodeExtended(v, out);
        EXPECT_EQ(DecodeExtended(out), v) << double(v);
    }
    unsigned char nan[10];
    EncodeExtended(std::nanl(""), nan);
    EXPECT_TRUE(std::isnan(DecodeExtended(nan)));
}
