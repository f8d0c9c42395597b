#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "stream/TemplateCodec.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>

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
        good.chopped(4) + "Encrypt",                              // every byte, without the check
        Int32(10) + good.mid(4) + "Encrypt",                      // more data than the stated size
    };
    for (const QByteArray &bytes : cases) {
        EXPECT_THROW(UnwrapTemplateBody(bytes), Exception) << bytes.toHex().left(40).constData();
        const QByteArray compressed = bytes.endsWith("Encrypt") ? bytes.chopped(7) : bytes;
        EXPECT_THROW(DecompressStream(compressed), Exception) << bytes.toHex().left(40).constData();
    }
}

// The body handed out in pieces, of any sizes, is the body UnwrapTemplateBody
// gives whole, in every transport form, inflated by the reader or by a thread
// beside it; damaged compressed data stops the pieces where it fails.
class TemplateCodecPieces : public ::testing::TestWithParam<qint64>
{
};

INSTANTIATE_TEST_SUITE_P(InflatedHereOrBeside, TemplateCodecPieces, ::testing::Values(TBodyReader::BesideFrom, 0));

TEST_P(TemplateCodecPieces, TheBodyComesInPiecesAsItIsWhole)
{
    const qint64 besideFrom = GetParam();
    QByteArray body = Int32(12) + QByteArray("VGRD");
    for (int i = 0; i < 40000; ++i)
        body += QByteArray::number(i * 7919 % 1000) + ' ';
    const QByteArray forms[] = {WrapTemplateBody(body, true), WrapTemplateBody(body, false), CompressStream(body)};
    for (const QByteArray &form : forms) {
        for (qint64 piece : {1, 7, 4096, 300000}) {
            SCOPED_TRACE(piece);
            TBodyReader reader(form, besideFrom);
            ASSERT_TRUE(reader.Valid());
            ASSERT_EQ(reader.Size(), body.size());
            QByteArray joined;
            while (reader.Remaining() > 0) {
                const qint64 count = qMin(piece, reader.Remaining());
                const char *at = reader.Take(count);
                ASSERT_NE(at, nullptr);
                joined.append(at, qsizetype(count));
            }
            EXPECT_EQ(joined, body);
            EXPECT_EQ(reader.Take(1), nullptr);
            EXPECT_FALSE(reader.Failed());
        }
    }

    const QByteArray good = CompressStream(body);
    const QByteArray cut = good.left(good.size() / 2) + "Encrypt";
    TBodyReader cutReader(cut, besideFrom);
    ASSERT_TRUE(cutReader.Valid());
    qint64 taken = 0;
    while (cutReader.Take(1000))
        taken += 1000;
    EXPECT_TRUE(cutReader.Failed());
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, body.size());
    // A stated size no data could inflate to, or below 0: nothing at all.
    EXPECT_FALSE(TBodyReader(Int32(-1) + good.mid(4) + "Encrypt").Valid());
    EXPECT_FALSE(TBodyReader(Int32(0x7FFFFFFF) + good.mid(4) + "Encrypt").Valid());
    // Data whose check value does not match: the pieces fail once the
    // inflating reaches its end.
    QByteArray longBody;
    for (int i = 0; i < 400000; ++i)
        longBody += QByteArray::number(quint32(i) * 7919u % 100003u) + ' ';
    QByteArray wrongCheck = CompressStream(longBody);
    wrongCheck[wrongCheck.size() - 1] = char(wrongCheck[wrongCheck.size() - 1] ^ 1);
    TBodyReader checked(wrongCheck + "Encrypt", besideFrom);
    qint64 checkedTaken = 0;
    while (checked.Take(1000))
        checkedTaken += 1000;
    EXPECT_TRUE(checked.Failed());
    EXPECT_GT(checkedTaken, 0);
    EXPECT_LT(checkedTaken, longBody.size());
    // More stated than the data holds: the pieces fail at its end.
    TBodyReader longer(Int32(body.size() + 10) + good.mid(4) + "Encrypt", besideFrom);
    EXPECT_NE(longer.Take(body.size()), nullptr);
    EXPECT_EQ(longer.Take(10), nullptr);
    EXPECT_TRUE(longer.Failed());
}

TEST(TemplateCodec, CheckValuesAreZlibs)
{
    QByteArray data(70000, '\0');
    quint32 state = 12345;
    for (char &c : data) {
        state = state * 1103515245 + 12345;
        c = char(state >> 23);
    }
    std::fill(data.begin(), data.begin() + 9000, '\xFF'); // the largest sums
    for (qsizetype length : {0, 1, 31, 32, 33, 5551, 5552, 5553, 5600, 20000, 70000}) {
        for (quint32 start : {1u, 0xFFF0FFF0u, 0xFFF00000u}) {
            const quint32 expected =
                quint32(adler32(start, reinterpret_cast<const Bytef *>(data.constData()), uInt(length)));
            EXPECT_EQ(Adler32(start, data.constData(), length), expected) << length << " " << start;
        }
    }
}

// A compressed body is whole only where its zlib data ends at the stated
// size with the check value of the bytes it gave. Data cut inside its last
// block or its check still inflates to every stated byte, and so does data
// damaged near its end once the check that would tell is gone.
TEST_P(TemplateCodecPieces, OnlyDataThatEndsWithItsCheckAtTheStatedSizeIsWhole)
{
    const qint64 besideFrom = GetParam();
    QByteArray body = Int32(12) + QByteArray("VGRD");
    for (int i = 0; i < 20000; ++i)
        body += QByteArray::number(quint32(i) * 7919u % 100003u) + ' ';
    const QByteArray sound = CompressStream(body);
    QByteArray flipped = sound.chopped(4);
    flipped[flipped.size() - 30] = char(flipped[flipped.size() - 30] ^ 0x10);
    QByteArray shorter = sound;
    qToLittleEndian<qint32>(qint32(body.size() - 1), shorter.data());
    const struct
    {
        const char *Name;
        QByteArray Form;
        bool Whole;
    } cases[] = {
        {"sound", sound + "Encrypt", true},
        {"sound, no trailer", sound, true},
        {"plain", body + "Decrypt", true},
        {"check removed", sound.chopped(4) + "Encrypt", false},
        {"cut by 11 bytes", QByteArray(sound + "Encrypt").chopped(11), false},
        {"a bit flipped 30 bytes before the end, check removed", flipped + "Encrypt", false},
        {"one byte more than the stated size", shorter + "Encrypt", false},
        {"check of other bytes", sound.chopped(1) + char(sound.back() ^ 1) + QByteArray("Encrypt"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TBodyReader reader(c.Form, besideFrom);
        ASSERT_TRUE(reader.Valid());
        QByteArray taken;
        while (reader.Remaining() > 0) {
            const qint64 count = qMin<qint64>(reader.Remaining(), 4096);
            const char *at = reader.Take(count);
            if (!at)
                break;
            taken.append(at, qsizetype(count));
        }
        EXPECT_EQ(reader.EndsWhole(), c.Whole);
        // A body unwrapped whole is held to the same proof.
        if (c.Whole) {
            EXPECT_EQ(taken, body);
            EXPECT_EQ(UnwrapTemplateBody(c.Form), body);
        } else {
            EXPECT_THROW(UnwrapTemplateBody(c.Form), Exception);
        }
        if (c.Form.endsWith("Encrypt")) {
            if (c.Whole)
                EXPECT_EQ(DecompressStream(c.Form.chopped(7)), body);
            else
                EXPECT_THROW(DecompressStream(c.Form.chopped(7)), Exception);
        }
    }
    // Asked before the body was all taken, it cannot yet be whole.
    TBodyReader early(sound + "Encrypt", besideFrom);
    ASSERT_NE(early.Take(100), nullptr);
    EXPECT_FALSE(early.EndsWhole());
}
