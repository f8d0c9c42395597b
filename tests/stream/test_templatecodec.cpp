#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "stream/TemplateCodec.h"

#include <QtEndian>

namespace {
QByteArray Int32(qint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray SampleBody()
{
    return Int32(12) + QByteArray("VGRD") + QByteArray(300, 'x') + QByteArray("tail");
}
} // namespace

TEST(TemplateCodec, CompressedFormStartsWithSizeAndEndsInEncrypt)
{
    const QByteArray body = SampleBody();
    const QByteArray wrapped = WrapTemplateBody(body, true);
    EXPECT_EQ(qFromLittleEndian<qint32>(wrapped.constData()), body.size());
    EXPECT_TRUE(wrapped.endsWith("Encrypt"));
    EXPECT_LT(wrapped.size(), body.size());
    EXPECT_EQ(UnwrapTemplateBody(wrapped), body);
}

TEST(TemplateCodec, RecognisesEveryTransportForm)
{
    const QByteArray body = SampleBody();
    EXPECT_EQ(UnwrapTemplateBody(body + "Decrypt"), body);
    // Before trailers existed: a plain body of version 10 or lower...
    QByteArray old = Int32(10) + QByteArray("VGRD") + "rest";
    EXPECT_EQ(UnwrapTemplateBody(old), old);
    // ...and a compressed one whose stated size is 11 or more.
    EXPECT_EQ(UnwrapTemplateBody(CompressStream(body)), body);
}

TEST(TemplateCodec, DamagedDataFailsCleanly)
{
    const QByteArray good = CompressStream(SampleBody());
    const QByteArray cases[] = {
        QByteArray("\x01\x00", 2) + "Encrypt",                    // too short for the size
        Int32(-1) + good.mid(4) + "Encrypt",                      // negative size
        Int32(0x7FFFFFFF) + good.mid(4) + "Encrypt",              // size no data could inflate to
        Int32(SampleBody().size() + 1) + good.mid(4) + "Encrypt", // inflates to less than stated
        good.left(good.size() / 2) + "Encrypt",                   // truncated zlib data
        Int32(100) + QByteArray(40, '\x55') + "Encrypt",          // not zlib at all
    };
    for (const QByteArray &bytes : cases)
        EXPECT_THROW(UnwrapTemplateBody(bytes), Exception) << bytes.toHex().left(40).constData();
}

TEST(TemplateCodec, StatedSizeSmallerThanTheDataTakesOnlyThatMany)
{
    const QByteArray body = SampleBody();
    QByteArray data = CompressStream(body);
    qToLittleEndian<qint32>(10, data.data());
    EXPECT_EQ(DecompressStream(data), body.left(10));
}
