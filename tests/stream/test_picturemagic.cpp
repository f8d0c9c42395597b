/*
 * Checks how picture kinds are recognised from their leading bytes and how a picture is loaded out
 * of a larger stream. Small builders produce minimal headers padded to an exact length, so a case
 * can sit right on a size threshold. The tests wrap those bytes in a MemoryStream and check both
 * the answer and the stream position afterwards. Recognisers must leave the position alone, while
 * LoadPictureFromStream must consume the counted bytes even when it refuses them.
 */
#include <gtest/gtest.h>

#include "platform/ByteStream.h"
#include "platform/picture/Picture.h"
#include "stream/PictureMagic.h"
#include "support/model/PictureBytes.h"

namespace {
QByteArray Padded(QByteArray head, int size)
{
    // The qMax covers a head already longer than size, where the pad count would be negative;
    // left() then cuts it. Jpeg(2) starts with four bytes and ends up as ff d8.
    head.append(QByteArray(qMax(0, size - int(head.size())), '\x11'));
    return head.left(size);
}

QByteArray Bitmap(int size)
{
    return Padded(QByteArray("BM") + QByteArray(4, '\0'), size);
}
QByteArray Jpeg(int size)
{
    return Padded(QByteArray::fromHex("ffd8ffe0"), size);
}
QByteArray Gif(const char *magic, int size)
{
    return Padded(QByteArray(magic) + "89a", size);
}

QByteArray Emf(int size)
{
    MemoryStream stream;
    stream.WriteUInt32(1); // header record type
    // The 4 type bytes and these 36 put the next word at offset 40.
    stream.WriteBytes(QByteArray(36, '\0'));
    stream.WriteUInt32(0x464D4520); // " EMF" at offset 40
    return Padded(stream.Data(), size);
}

// A placeable metafile header; flipBit damages the checksum word.
QByteArray PlaceableWmf(int size, quint16 flipBit = 0)
{
    MemoryStream stream;
    stream.WriteUInt32(0x9AC6CDD7);
    const quint16 rest[] = {0, 0, 0, 2000, 1000, 1440, 0, 0}; // handle, box, inch, reserved
    for (const quint16 word : rest)
        stream.WriteUInt16(word);
    const QByteArray head = stream.Data();
    // The checksum is the XOR of the ten little-endian words before it: 4 bytes of key and 16
    // bytes of fields. The quint8 casts keep bytes above 0x7F, such as 0xCD, from being
    // sign-extended into the upper half.
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= quint8(head[2 * i]) | quint16(quint8(head[2 * i + 1])) << 8;
    // This word completes a header of 22 bytes, so the 22-byte case below carries no padding and
    // the 23-byte case exactly one byte.
    stream.WriteUInt16(checksum ^ flipBit);
    return Padded(stream.Data(), size);
}

QByteArray Icon(int size)
{
    return Padded(QByteArray::fromHex("000001000100"), size);
}

using MagicTest = bool (*)(ByteStream &);
} // namespace

// The limits are exclusive for bitmap, JPEG, GIF and both metafiles, where the bare minimum is
// still refused. The icon test is the exception and accepts a stream of exactly 6 bytes.
TEST(PictureMagic, SizeThresholdsOfEachKind)
{
    const struct
    {
        const char *what;
        MagicTest test;
        QByteArray bytes;
        bool expected;
    } cases[] = {
        {"bitmap of 14 bytes", IsBitmapStream, Bitmap(14), false},
        {"bitmap of 15 bytes", IsBitmapStream, Bitmap(15), true},
        {"bm lower case", IsBitmapStream, Padded("bm", 20), false},
        {"empty bitmap", IsBitmapStream, QByteArray(), false},
        {"jpeg of 2 bytes", IsJPEGStream, Jpeg(2), false},
        {"jpeg of 3 bytes", IsJPEGStream, Jpeg(3), true},
        {"empty jpeg", IsJPEGStream, QByteArray(), false},
        {"gif of 6 bytes", IsGIFStream, Gif("GIF", 6), false},
        {"gif of 7 bytes", IsGIFStream, Gif("GIF", 7), true},
        {"gif in lower case", IsGIFStream, Gif("gif", 10), true},
        {"empty gif", IsGIFStream, QByteArray(), false},
        {"emf of exactly 100 bytes", IsEMFStream, Emf(100), false},
        {"emf of 101 bytes", IsEMFStream, Emf(101), true},
        {"wmf of 22 bytes", IsPlaceableWMFStream, PlaceableWmf(22), false},
        {"wmf of 23 bytes", IsPlaceableWMFStream, PlaceableWmf(23), true},
        {"wmf checksum off by one bit", IsPlaceableWMFStream, PlaceableWmf(200, 0x0100), false},
        {"icon of 6 bytes", IsIconStream, Icon(6), true},
        {"icon type word 0", IsIconStream, QByteArray::fromHex("000000000100"), true},
        {"cursor type word 2", IsIconStream, QByteArray::fromHex("000002000100"), false},
        {"icon of 5 bytes", IsIconStream, Icon(5), false},
        {"empty icon", IsIconStream, QByteArray(), false},
    };
    for (const auto &c : cases) {
        MemoryStream stream(c.bytes);
        // Starting from the wrong answer makes the comparison fail as well if the call throws
        // before assigning.
        bool answer = !c.expected;
        EXPECT_NO_THROW(answer = c.test(stream)) << c.what;
        EXPECT_EQ(answer, c.expected) << c.what;
    }
}

TEST(PictureMagic, EveryTestLeavesThePositionWhereItWas)
{
    const MagicTest tests[] = {IsBitmapStream, IsJPEGStream,         IsGIFStream,
                               IsEMFStream,    IsPlaceableWMFStream, IsIconStream};
    for (const QByteArray &bytes : {Bitmap(40), Jpeg(40), Gif("GIF", 40), Icon(40), Icon(3)}) {
        for (const MagicTest test : tests) {
            MemoryStream stream(bytes);
            // Position 2 is neither the start nor the end of any sample, not even the 3-byte icon,
            // so a recogniser that rewinds or runs on without restoring is noticed.
            stream.SetPosition(qMin<qint64>(2, bytes.size()));
            test(stream);
            EXPECT_EQ(stream.Position(), qMin<qint64>(2, bytes.size()));
        }
    }
}

TEST(PictureMagic, MetafileTestsLookFromTheCurrentPosition)
{
    // The prefix is 6 bytes long, so the header is found only once the position is moved to 6.
    MemoryStream emf(QByteArray("prefix") + Emf(120));
    EXPECT_FALSE(IsEMFStream(emf));
    emf.SetPosition(6);
    EXPECT_TRUE(IsEMFStream(emf));
    EXPECT_EQ(emf.Position(), 6);

    MemoryStream wmf(QByteArray("xy") + PlaceableWmf(30));
    EXPECT_FALSE(IsPlaceableWMFStream(wmf));
    wmf.SetPosition(2);
    EXPECT_TRUE(IsPlaceableWMFStream(wmf));
    EXPECT_EQ(wmf.Position(), 2);

    // The bitmap test looks from the start whatever the position.
    MemoryStream bitmap(Bitmap(30));
    bitmap.SetPosition(10);
    EXPECT_TRUE(IsBitmapStream(bitmap));
}

TEST(PictureMagic, ExtensionByTheFirstKindThatMatches)
{
    const struct
    {
        QByteArray bytes;
        const char *extension;
    } cases[] = {
        {Bitmap(60), ".bmp"}, // its size word at offset 2 is 0, so it would pass as an icon too
        {Jpeg(60), ".jpg"},
        {Gif("GIF", 60), ".gif"},
        {Emf(160), ".emf"},
        {PlaceableWmf(60), ".wmf"},
        {Icon(60), ".ico"},
        {PlaceableWmf(60, 0x0001), ""}, // neither metafile nor icon (word at 2 is 0x9AC6)
        {QByteArray("plain text, no picture"), ""},
        {QByteArray(), ""},
    };
    for (const auto &c : cases) {
        MemoryStream stream(c.bytes);
        // The metafile tests look from the current position, so starting in the middle shows that
        // PictureExtensionOf goes to the start itself and puts the position back afterwards.
        stream.SetPosition(stream.Size() / 2);
        EXPECT_EQ(PictureExtensionOf(stream), QString::fromLatin1(c.extension)) << c.extension;
        EXPECT_EQ(stream.Position(), stream.Size() / 2);
    }
}

TEST(PictureMagic, GraphicBlobHeaderAnnouncesTheExactRest)
{
    // Builds an 8-byte header, two words and a 32-bit length, followed by as many bytes as carried
    // says. The two counts are separate so that they can disagree.
    auto blob = [](quint32 announced, int carried) {
        MemoryStream stream;
        stream.WriteUInt16(1);
        stream.WriteUInt16(0x0100);
        stream.WriteUInt32(announced);
        stream.WriteBytes(QByteArray(carried, 'x'));
        return stream.Data();
    };
    EXPECT_TRUE(IsGraphicBlobBytes(blob(12, 12)));
    EXPECT_TRUE(IsGraphicBlobBytes(blob(0, 0)));
    EXPECT_FALSE(IsGraphicBlobBytes(blob(10, 12)));
    // Taken as a signed number this length would be -1, which must not pass for a match.
    EXPECT_FALSE(IsGraphicBlobBytes(blob(0xFFFFFFFF, 4)));
    // Seven bytes are one short of the header.
    EXPECT_FALSE(IsGraphicBlobBytes(blob(0, 0).left(7)));
    EXPECT_FALSE(IsGraphicBlobBytes(Bitmap(40)));
}

TEST(LoadPictureFromStream, DecodesTheCountedBytesAndStopsBehindThem)
{
    for (const char *format : {"BMP", "JPG", "PNG"}) {
        const QByteArray image = ImageBytes(4, 3, format);
        MemoryStream stream(QByteArray("head") + image + QByteArray("tail"));
        stream.SetPosition(4);
        Picture picture;
        int changes = 0;
        picture.OnChange = [&changes] { ++changes; };
        const bool known = QByteArray(format) != "PNG"; // not a kind that templates carry
        EXPECT_EQ(LoadPictureFromStream(stream, image.size(), picture), known) << format;
        // The position ends behind the image for the refused PNG too, so a caller can go on with
        // the data that follows.
        EXPECT_EQ(stream.Position(), 4 + image.size()) << format;
        EXPECT_EQ(picture.IsEmpty(), !known) << format;
        // A successful load notifies once; a refused one does not notify at all.
        EXPECT_EQ(changes, known ? 1 : 0) << format;
        if (known) {
            EXPECT_EQ(picture.Width(), 4);
            EXPECT_EQ(picture.Bytes(), image);
        }
    }
}

TEST(LoadPictureFromStream, DamagedCountOrDataKeepsThePicture)
{
    const QByteArray good = ImageBytes(5, 2, "BMP");
    Picture picture;
    ASSERT_TRUE(picture.LoadFromBytes(good));

    // The counts are negative, larger than the stream, and too large for 32 bits. Each is refused,
    // and the stream is left at its end.
    for (const qint64 count : {qint64(-1), qint64(100000), qint64(0x7FFFFFFFFFFFLL)}) {
        MemoryStream stream(good);
        EXPECT_FALSE(LoadPictureFromStream(stream, count, picture)) << count;
        EXPECT_EQ(stream.Position(), stream.Size()) << count;
        EXPECT_EQ(picture.Width(), 5) << count;
    }

    // Bitmap magic over garbage: recognised, but it does not decode.
    const QByteArray corrupt = QByteArray("BM") + QByteArray(60, '\x7f');
    MemoryStream stream(corrupt);
    EXPECT_FALSE(LoadPictureFromStream(stream, corrupt.size(), picture));
    EXPECT_EQ(stream.Position(), corrupt.size());
    EXPECT_EQ(picture.Bytes(), good);

    // A count of zero is refused as well, but here the stream does not move.
    MemoryStream empty(good);
    EXPECT_FALSE(LoadPictureFromStream(empty, 0, picture));
    EXPECT_EQ(empty.Position(), 0);
}
