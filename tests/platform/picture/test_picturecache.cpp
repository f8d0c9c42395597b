#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QtEndian>

#include "platform/picture/Picture.h"
#include "platform/picture/PictureCache.h"
#include "support/platform/EncodedImage.h"
#include "support/platform/PngChunks.h"

#include <algorithm>
#include <iterator>

// Pictures drawn from bare bytes at the size their holder lays them out:
// decoded at the size drawn, kept within a bound, sized from their headers.

namespace {

// width x height pixels, the left half red and the right half blue.
QImage RedThenBlue(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
    return image;
}

// A placeable metafile of 1 x 0.5 inch whose one rectangle fills its frame
// in blue.
QByteArray BlueMetafile()
{
    const QList<quint16> records = {
        5, 0, 0x020B, 0,   0,               // SETWINDOWORG
        5, 0, 0x020C, 720, 1440,            // SETWINDOWEXT (height, width)
        7, 0, 0x02FC, 0,   0,    0x00FF, 0, // CREATEBRUSHINDIRECT: solid, COLORREF blue
        4, 0, 0x012D, 0,                    // SELECTOBJECT
        7, 0, 0x041B, 720, 1440, 0,      0, // RECTANGLE (bottom, right, top, left)
        3, 0, 0x0000,                       // EOF
    };
    // The placeable header: key, handle, frame (left, top, right, bottom),
    // units per inch, reserved; then its checksum.
    QList<quint16> words{0xCDD7, 0x9AC6, 0, 0, 0, 1440, 720, 1440, 0, 0};
    quint16 checksum = 0;
    for (quint16 w : words)
        checksum ^= w;
    words << checksum;
    const int total = 9 + int(records.size());
    words << QList<quint16>{1, 9, 0x0300, quint16(total), 0, 1, 7, 0, 0} << records;
    QByteArray bytes;
    for (quint16 w : words) {
        bytes += char(w & 0xFF);
        bytes += char(w >> 8);
    }
    return bytes;
}

// The image as a GIF of four colours (red, blue, white, black; any other
// pixel becomes black), its data written without compression: after each
// clear code two pixels, so that the codes stay three bits wide. Qt writes
// no GIF.
QByteArray Gif(const QImage &image)
{
    const QRgb table[] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(0, 0, 0)};
    QByteArray bytes("GIF89a");
    const auto u16 = [&bytes](int value) {
        bytes += char(value & 0xFF);
        bytes += char(value >> 8);
    };
    u16(image.width());
    u16(image.height());
    bytes += QByteArray("\x81\x00\x00", 3); // a table of 4 colours
    for (const QRgb colour : table) {
        bytes += char(qRed(colour));
        bytes += char(qGreen(colour));
        bytes += char(qBlue(colour));
    }
    bytes += ',';
    u16(0);
    u16(0);
    u16(image.width());
    u16(image.height());
    bytes += QByteArray("\x00\x02", 2); // no local table; codes of 2 + 1 bits
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    const auto code = [&](int value) {
        bits |= quint32(value) << count;
        count += 3;
        while (count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < rgb.width() * rgb.height(); ++i) {
        if (i % 2 == 0)
            code(4); // clear
        const QRgb pixel = rgb.pixel(i % rgb.width(), i / rgb.width()) | 0xFF000000u;
        code(int(std::find(std::begin(table), std::end(table), pixel) - std::begin(table)) & 3);
    }
    code(5); // end of information
    if (count > 0)
        data += char(bits & 0xFF);
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        bytes += char(block.size());
        bytes += block;
    }
    return bytes + QByteArray("\x00;", 2);
}

bool Near(QRgb pixel, QRgb expected, int tolerance = 48)
{
    return qAbs(qRed(pixel) - qRed(expected)) <= tolerance && qAbs(qGreen(pixel) - qGreen(expected)) <= tolerance &&
           qAbs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

QImage White(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

// A raster picture of 64 x 32 pixels drawn at 16 x 8 is decoded at 16 x 8
// and that form is what is kept; drawn again at that size, on its own or
// through a painter's scale, it is not decoded again. At its own size or
// larger it is decoded once at its own size. Every raster kind alike.
TEST(PictureCache, RasterPicturesAreDecodedAtTheSizeDrawn)
{
    const QImage source = RedThenBlue(64, 32);
    const struct
    {
        const char *Kind;
        QByteArray Bytes;
    } kinds[] = {
        {"BMP", EncodedImage(source, "BMP")}, {"JPEG", EncodedImage(source, "JPEG")}, {"GIF", Gif(source)},
        {"PNG", EncodedImage(source, "PNG")}, {"ICO", EncodedImage(source, "ICO")},
    };
    for (const auto &c : kinds) {
        SCOPED_TRACE(c.Kind);
        ASSERT_FALSE(c.Bytes.isEmpty());
        PictureCache cache(PictureCache::SharedBound);
        // One entry keeps the picture's header reading, one each form: each
        // under the file's bytes.
        const qint64 keys = 2 * c.Bytes.size();
        QImage target = White(40, 20);
        {
            QPainter painter(&target);
            // Into nothing: nothing to show, nothing decoded.
            ASSERT_TRUE(cache.Draw(painter, QRectF(4, 4, 16, 0), c.Bytes));
            EXPECT_EQ(cache.Decodes(), 0);
            EXPECT_EQ(cache.HeldBytes(), 0);
            ASSERT_TRUE(cache.Draw(painter, QRectF(4, 4, 16, 8), c.Bytes));
        }
        EXPECT_EQ(cache.Decodes(), 1);
        EXPECT_EQ(cache.HeldBytes(), keys + 16 * 8 * 4) << "a form of 16 x 8 pixels";
        EXPECT_TRUE(Near(target.pixel(5, 5), qRgb(255, 0, 0)));
        EXPECT_TRUE(Near(target.pixel(18, 10), qRgb(0, 0, 255)));
        EXPECT_EQ(target.pixel(3, 3), qRgb(255, 255, 255));
        EXPECT_EQ(target.pixel(20, 12), qRgb(255, 255, 255));
        {
            QPainter painter(&target);
            ASSERT_TRUE(cache.Draw(painter, QRectF(4, 4, 16, 8), c.Bytes));
            painter.scale(2, 2);
            ASSERT_TRUE(cache.Draw(painter, QRectF(2, 2, 8, 4), c.Bytes));
        }
        EXPECT_EQ(cache.Decodes(), 1) << "the same device size: the form kept";
        QImage large = White(140, 70);
        {
            QPainter painter(&large);
            ASSERT_TRUE(cache.Draw(painter, QRectF(0, 0, 64, 32), c.Bytes));
            ASSERT_TRUE(cache.Draw(painter, QRectF(0, 0, 128, 64), c.Bytes));
        }
        EXPECT_EQ(cache.Decodes(), 2) << "stretched up, it is drawn from its own size";
        EXPECT_EQ(cache.HeldBytes(), keys + c.Bytes.size() + (16 * 8 + 64 * 32) * 4);
        EXPECT_TRUE(Near(large.pixel(60, 60), qRgb(255, 0, 0)));
        EXPECT_TRUE(Near(large.pixel(68, 4), qRgb(0, 0, 255)));
        EXPECT_EQ(large.pixel(129, 30), qRgb(255, 255, 255));
    }
}

// A metafile is kept as its drawing and drawn as vectors at every size.
TEST(PictureCache, MetafilesAreKeptAsDrawings)
{
    const QByteArray wmf = BlueMetafile();
    Picture check;
    ASSERT_TRUE(check.LoadFromBytes(wmf));
    PictureCache cache(PictureCache::SharedBound);
    for (const QSize size : {QSize(96, 48), QSize(10, 5), QSize(200, 100)}) {
        SCOPED_TRACE(size.width());
        QImage target = White(size.width() + 4, size.height() + 4);
        {
            QPainter painter(&target);
            ASSERT_TRUE(cache.Draw(painter, QRectF(QPointF(2, 2), QSizeF(size)), wmf));
        }
        EXPECT_EQ(target.pixel(2 + size.width() / 2, 2 + size.height() / 2), qRgb(0, 0, 255));
        EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));
    }
    EXPECT_EQ(cache.Decodes(), 1);
    EXPECT_EQ(cache.HeldBytes(), 2 * wmf.size());
}

// The cache keeps no more than its bound: the picture drawn least recently
// goes first, and one drawn again comes to the front.
TEST(PictureCache, KeepsWithinItsBoundDroppingTheLeastRecentlyDrawn)
{
    // Bitmaps of one size are files of one size: each costs the same.
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    QList<QByteArray> pictures;
    for (const QColor &colour : colours) {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(colour);
        pictures << EncodedImage(image, "BMP");
    }
    const qint64 each = 2 * pictures[0].size() + 10 * 10 * 4;
    PictureCache cache(3 * each);
    qint64 decodes = 0;
    const auto draw = [&](int index, bool decoded) {
        SCOPED_TRACE(index);
        QImage target = White(12, 12);
        {
            QPainter painter(&target);
            ASSERT_TRUE(cache.Draw(painter, QRectF(1, 1, 10, 10), pictures[index]));
        }
        EXPECT_EQ(target.pixel(5, 5), colours[index].rgb());
        decodes += decoded ? 1 : 0;
        EXPECT_EQ(cache.Decodes(), decodes) << (decoded ? "decoded" : "kept");
        EXPECT_LE(cache.HeldBytes(), cache.Bound());
    };
    draw(0, true);
    draw(1, true);
    draw(2, true);
    EXPECT_EQ(cache.HeldBytes(), 3 * each);
    draw(3, true); // the first goes
    draw(2, false);
    draw(1, false);
    draw(0, true); // the fourth goes: the third and second were drawn since
    draw(2, false);
    draw(3, true);
    EXPECT_EQ(cache.HeldBytes(), 3 * each);
    cache.Clear();
    EXPECT_EQ(cache.HeldBytes(), 0);
    draw(2, true);
}

// A picture whose form alone is larger than the bound is drawn, and not kept.
TEST(PictureCache, APictureLargerThanTheBoundIsDrawnNotKept)
{
    const QByteArray png = EncodedImage(RedThenBlue(64, 32), "PNG");
    PictureCache cache(png.size());
    for (int round = 1; round <= 2; ++round) {
        QImage target = White(64, 32);
        {
            QPainter painter(&target);
            ASSERT_TRUE(cache.Draw(painter, QRectF(0, 0, 64, 32), png));
        }
        EXPECT_EQ(target.pixel(10, 10), qRgb(255, 0, 0));
        EXPECT_EQ(target.pixel(50, 20), qRgb(0, 0, 255));
        EXPECT_EQ(cache.HeldBytes(), 0);
        EXPECT_EQ(cache.Decodes(), round);
    }
}

// The size a picture declares comes from its header, nothing decoded: a PNG
// whose data ends after its header has one. A size beyond the raster caps is none, and
// such a picture is neither decoded nor drawn; nor is anything that is no
// picture, or one that does not decode.
TEST(PictureCache, SizesComeFromHeadersAndThoseBeyondTheCapsAreRefused)
{
    const QImage source = RedThenBlue(30, 20);
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        QSize Size;
    } cases[] = {
        {"BMP", EncodedImage(source, "BMP"), {30, 20}},
        {"JPEG", EncodedImage(source, "JPEG"), {30, 20}},
        {"GIF", Gif(source), {30, 20}},
        {"ICO", EncodedImage(source, "ICO"), {30, 20}},
        {"PNG", EncodedImage(source, "PNG"), {30, 20}},
        {"metafile of 1 x 0.5 inch", BlueMetafile(), {96, 48}},
        {"PNG cut after its header of 3000 x 2000", PngCutAfterItsHeader(3000, 2000), {3000, 2000}},
        {"PNG cut after its header of 4096 x 4096", PngCutAfterItsHeader(4096, 4096), {4096, 4096}},
        {"PNG cut after its header of 4097 x 4096", PngCutAfterItsHeader(4097, 4096), {}},
        {"PNG cut after its header of 16385 x 1", PngCutAfterItsHeader(16385, 1), {}},
        {"PNG cut after its header of 100000 x 100000", PngCutAfterItsHeader(100000, 100000), {}},
        {"no picture", QByteArray("just some text, long enough to be read"), {}},
        {"nothing", QByteArray(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PictureCache::NaturalSize(c.Bytes), c.Size);
    }
    PictureCache cache(PictureCache::SharedBound);
    QImage target = White(20, 20);
    QPainter painter(&target);
    for (const QByteArray &refused : {PngCutAfterItsHeader(4097, 4096), PngCutAfterItsHeader(100000, 100000)}) {
        EXPECT_FALSE(cache.Draw(painter, QRectF(0, 0, 10, 10), refused));
        EXPECT_EQ(cache.Decodes(), 0) << "beyond the caps: not decoded";
    }
    EXPECT_FALSE(cache.Draw(painter, QRectF(0, 0, 10, 10), QByteArray("no picture at all")));
    EXPECT_EQ(cache.Decodes(), 0);
    // A header that promises what the file does not hold: decoded once,
    // refused, and not tried again at the next paint.
    for (int round = 0; round < 2; ++round)
        EXPECT_FALSE(cache.Draw(painter, QRectF(0, 0, 10, 10), PngCutAfterItsHeader(3000, 2000)));
    EXPECT_EQ(cache.Decodes(), 1);
    painter.end();
    EXPECT_EQ(target.pixel(5, 5), qRgb(255, 255, 255));
}
