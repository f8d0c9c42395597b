#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include "platform/picture/Picture.h"
#include "platform/picture/PictureCache.h"
#include "support/platform/EncodedImage.h"
#include "support/platform/PictureFiles.h"
#include "support/platform/PngChunks.h"

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <iterator>

// Pictures drawn from bare bytes at the size their holder lays them out:
// decoded once for the sizes drawn, kept within a bound counted as the heap
// holds it, sized from their headers.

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

// A picture of width x height pixels with something to average at every
// scale: a gradient each way, stripes of several widths, and discs.
QImage Scenery(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(255 * x / width, 255 * y / height, 128);
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int x = 0, w = 2; x < width; x += 3 * w, w = w % 17 + 3)
        painter.fillRect(x, height / 3, w, height / 3, Qt::black);
    painter.setBrush(Qt::white);
    for (int r = height / 4; r > 4; r = r * 2 / 3)
        painter.drawEllipse(QPointF(width * 0.75, height * 0.5), r, r);
    return image;
}

// The size the index-th of many draws of one picture covers: no two of the
// first thousands alike.
QSize ManySizes(int index)
{
    return QSize(8 + (index * 37) % 193, 8 + (index * 53) % 131);
}

// The picture as the cache draws it at size, onto white, at the origin.
QImage DrawnAt(PictureCache &cache, const QByteArray &bytes, QSize size, QSizeF largest = QSizeF())
{
    QImage target = White(size.width(), size.height());
    QPainter painter(&target);
    EXPECT_TRUE(cache.Draw(painter, QRectF(QPointF(0, 0), QSizeF(size)), bytes, largest));
    return target;
}

// The picture decoded and scaled to size in one step, as Qt's reader does.
QImage DecodedAt(const QByteArray &bytes, QSize size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(size);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// The mean and the largest difference of the channels of two images of one
// size.
struct Difference
{
    double Mean = 0;
    int Largest = 0;
};

Difference Compare(const QImage &a, const QImage &b)
{
    Difference difference;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))}) {
                sum += d;
                difference.Largest = qMax(difference.Largest, d);
            }
        }
    }
    difference.Mean = double(sum) / (3.0 * a.width() * a.height());
    return difference;
}

// What a file's bytes take: what their array holds room for.
qint64 FileBytes(const QByteArray &bytes)
{
    return qMax(bytes.size(), bytes.capacity());
}

// What a cache may count beside the pixels and file bytes it holds, per
// entry: the entry, its place in the index, the image's own header, and
// the heap's rounding of a large block to whole pages.
constexpr qint64 EntryAllowance = 1024 + 4096;

// What the cache holds is what it keeps (pixels and file bytes) and no more
// than an allowance per entry beside them.
void ExpectHeld(const PictureCache &cache, qint64 kept, int entries)
{
    EXPECT_GE(cache.HeldBytes(), kept);
    EXPECT_LE(cache.HeldBytes(), kept + entries * EntryAllowance);
}

// In-use bytes of the C library's heap, mapped blocks too.
qint64 HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool OwnAllocator = true;
#else
constexpr bool OwnAllocator = false;
#endif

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
        {"BMP", EncodedImage(source, "BMP")}, {"JPEG", EncodedImage(source, "JPEG")},
        {"GIF", PictureFiles::Gif(source)},   {"PNG", EncodedImage(source, "PNG")},
        {"ICO", EncodedImage(source, "ICO")},
    };
    for (const auto &c : kinds) {
        SCOPED_TRACE(c.Kind);
        ASSERT_FALSE(c.Bytes.isEmpty());
        PictureCache cache(PictureCache::SharedBound);
        // One entry keeps the picture's header reading and its file, one
        // each form.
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
        ExpectHeld(cache, FileBytes(c.Bytes) + 16 * 8 * 4, 2); // a form of 16 x 8 pixels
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
        ExpectHeld(cache, FileBytes(c.Bytes) + (16 * 8 + 64 * 32) * 4, 3);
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
    EXPECT_GE(cache.HeldBytes(), 2 * wmf.size()) << "the file and its parsed drawing";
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
    qint64 each = 0;
    {
        PictureCache alone(PictureCache::SharedBound);
        QImage target = White(12, 12);
        QPainter painter(&target);
        ASSERT_TRUE(alone.Draw(painter, QRectF(1, 1, 10, 10), pictures[0]));
        each = alone.HeldBytes();
    }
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
        {"GIF", PictureFiles::Gif(source), {30, 20}},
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

// One picture drawn at 1, 50 and 200 sizes, each draw knowing the largest
// (as rich text draws its pictures): decoded once, whatever the count, and
// each size shows what a direct decode and scale to it shows, but for what
// smooth scaling differs by: a form scaled from at least twice its size.
TEST(PictureCache, OnePictureDrawnAtManySizesIsDecodedOnce)
{
    const QByteArray png = EncodedImage(Scenery(900, 700), "PNG");
    for (const int count : {1, 50, 200}) {
        SCOPED_TRACE(count);
        QSizeF largest;
        for (int i = 0; i < count; ++i)
            largest = largest.expandedTo(QSizeF(ManySizes(i)));
        PictureCache cache(PictureCache::SharedBound);
        for (int i = 0; i < count; ++i) {
            const QSize size = ManySizes(i);
            const QImage drawn = DrawnAt(cache, png, size, largest);
            if (i % 7 != 0)
                continue;
            SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
            const Difference difference = Compare(drawn, DecodedAt(png, size));
            if (count == 1) {
                EXPECT_LE(difference.Largest, 1) << "the one size: decoded and smoothed to it once";
            } else {
                // Less than a level on average, an eighth of the range at
                // most (a form scaled from near its own size strays by
                // several levels on average, by 70 at edges).
                EXPECT_LE(difference.Mean, 1.0);
                EXPECT_LE(difference.Largest, 32);
            }
        }
        EXPECT_EQ(cache.Decodes(), 1);
        EXPECT_LE(cache.HeldBytes(), cache.Bound());
        for (int i = 0; i < count; ++i)
            DrawnAt(cache, png, ManySizes(i), largest);
        EXPECT_EQ(cache.Decodes(), 1) << "drawn again: every form kept";
    }
}

// Drawn by holders that each know only their own size, a picture drawn at
// ever larger or ever smaller sizes is decoded for the first size alone,
// then once more, when a second size shows that its sizes vary: that decode
// is kept, and every other size averaged from it.
TEST(PictureCache, WithoutTheLargestSizeKnownAPictureIsDecodedAFewTimesAtMost)
{
    const QByteArray png = EncodedImage(Scenery(900, 700), "PNG");
    PictureCache growing(PictureCache::SharedBound);
    for (int side = 1; side <= 200; ++side)
        DrawnAt(growing, png, QSize(side, side));
    EXPECT_EQ(growing.Decodes(), 2);
    const qint64 decodes = growing.Decodes();
    for (int side = 1; side <= 200; ++side)
        DrawnAt(growing, png, QSize(side, side));
    EXPECT_EQ(growing.Decodes(), decodes);
    EXPECT_LE(growing.HeldBytes(), growing.Bound());

    PictureCache shrinking(PictureCache::SharedBound);
    for (int side = 200; side >= 1; --side)
        DrawnAt(shrinking, png, QSize(side, side));
    EXPECT_EQ(shrinking.Decodes(), 2);
}

// A form that alone takes more than the bound (1200 x 1200 pixels, 5.5 MiB,
// in a cache of 4 MiB) is drawn and dropped, and evicts nothing: the small
// pictures kept before it stay kept.
TEST(PictureCache, AFormLargerThanTheBoundIsDrawnWithoutEvictingTheOthers)
{
    const QByteArray large = EncodedImage(RedThenBlue(1200, 1200), "PNG");
    QList<QByteArray> small;
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::green)}) {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(colour);
        small << EncodedImage(image, "BMP");
    }
    PictureCache cache(qint64(4) << 20);
    const auto drawSmall = [&] {
        for (const QByteArray &bytes : small)
            DrawnAt(cache, bytes, QSize(10, 10));
    };
    drawSmall();
    ASSERT_EQ(cache.Decodes(), 2);
    const qint64 held = cache.HeldBytes();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const QImage shown = DrawnAt(cache, large, QSize(1200, 1200));
        EXPECT_EQ(shown.pixel(100, 600), qRgb(255, 0, 0));
        EXPECT_EQ(shown.pixel(1100, 600), qRgb(0, 0, 255));
        EXPECT_EQ(cache.Decodes(), 2 + round) << "not kept: decoded at every draw";
        drawSmall();
        EXPECT_EQ(cache.Decodes(), 2 + round) << "the small ones stay kept";
        EXPECT_LE(cache.HeldBytes(), cache.Bound());
        EXPECT_LE(cache.HeldBytes(), held + 2 * EntryAllowance + large.size()) << "the large one's file at most";
    }
}

// The shared bound holds what its header says: one picture at the raster
// caps drawn at its own size (4096 x 4096 pixels, 64 MiB) with a file of
// 16 MiB. Drawn so three times, it is decoded once and stays kept.
TEST(PictureCache, TheSharedBoundHoldsOnePictureAtTheRasterCaps)
{
    const QRgb colour = qRgb(0, 128, 0);
    QByteArray png;
    {
        QImage image(4096, 4096, QImage::Format_RGB32);
        image.fill(colour);
        png = EncodedImage(image, "PNG");
    }
    // Ancillary chunks of the file's own, which readers skip, make it
    // 16 MiB.
    const qsizetype chunk = (qsizetype(4) << 20) - 12;
    const QByteArray padding = PngChunk("prVt", QByteArray(chunk - (png.size() + 3) / 4, '\0'));
    png = png.left(33) + padding + padding + padding + padding + png.mid(33);
    png.squeeze();
    ASSERT_LE(png.size(), qsizetype(16) << 20);
    ASSERT_GT(png.size(), (qsizetype(16) << 20) - 16);
    PictureCache cache(PictureCache::SharedBound);
    for (int round = 0; round < 3; ++round) {
        // The target covers 4096 x 4096 device pixels, of which the image
        // holds a corner.
        QImage target = White(16, 16);
        QPainter painter(&target);
        ASSERT_TRUE(cache.Draw(painter, QRectF(0, 0, 4096, 4096), png));
        painter.end();
        EXPECT_EQ(target.pixel(8, 8), colour);
    }
    EXPECT_EQ(cache.Decodes(), 1);
    ExpectHeld(cache, qint64(4096) * 4096 * 4 + FileBytes(png), 2);
    EXPECT_LE(cache.HeldBytes(), cache.Bound());
}

// What the cache holds is counted as the heap holds it: many small
// pictures (20,000 PNGs of 1 x 1 pixel, each its own, whose entries, files
// and image headers cost far more than their pixels; metafiles, whose
// parsed drawings cost more than their files) are counted with all they
// take; a bounded cache of them grows the heap by no more than its bound.
TEST(PictureCache, WhatIsHeldIsCountedAsTheHeapHoldsIt)
{
    if (OwnAllocator)
        GTEST_SKIP() << "the checkers' allocator keeps no counts of the C library's";
    const struct
    {
        const char *Name;
        int Count;
        std::function<QByteArray(int)> Make;
    } cases[] = {
        {"PNGs of 1 x 1 pixel", 20000,
         [](int index) {
             QImage image(1, 1, QImage::Format_RGB32);
             image.fill(QRgb(0xFF000000u | quint32(index)));
             return EncodedImage(image, "PNG");
         }},
        {"placeable metafiles", 500,
         [](int index) {
             QByteArray wmf = BlueMetafile();
             // The brush's colour follows its record's function and style.
             const qsizetype colour = wmf.indexOf(QByteArray("\xFC\x02", 2)) + 4;
             wmf[colour] = char(index);
             wmf[colour + 1] = char(index >> 8);
             return wmf;
         }},
        {"enhanced metafiles of 100 rectangles", 50,
         [](int index) { return PictureFiles::RectanglesEmf(100, quint32(index)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto drawAll = [&](PictureCache &cache) {
            QImage target = White(10, 10);
            QPainter painter(&target);
            for (int i = 1; i <= c.Count; ++i) {
                if (!cache.Draw(painter, QRectF(0, 0, 10, 10), c.Make(i)))
                    return false;
            }
            return true;
        };
        {
            // The readers' own first use.
            PictureCache first(PictureCache::SharedBound);
            QImage target = White(10, 10);
            QPainter painter(&target);
            ASSERT_TRUE(first.Draw(painter, QRectF(0, 0, 10, 10), c.Make(0)));
        }
        PictureCache unbounded(qint64(1) << 30);
        qint64 heap = HeapInUse();
        ASSERT_TRUE(drawAll(unbounded));
        const qint64 grown = HeapInUse() - heap;
        EXPECT_GE(unbounded.HeldBytes(), grown);
        EXPECT_LE(unbounded.HeldBytes(), grown * 2) << "and not much more";
        unbounded.Clear();

        PictureCache bounded(qint64(1) << 20);
        heap = HeapInUse();
        ASSERT_TRUE(drawAll(bounded));
        EXPECT_LE(bounded.HeldBytes(), bounded.Bound());
        EXPECT_LE(HeapInUse() - heap, bounded.Bound());
    }
}

// Qt's readers refuse pixels beyond a limit that holds for the whole
// process. The program's, set at its start, takes every picture within the
// raster caps whatever its depth (16 bits a channel: 8 bytes a pixel), and
// no read changes it: a 3000 x 3000 PNG of 16 bits a channel (some 76 KB)
// is drawn before and after other pictures are read through every path
// that reads them, and so is one at the caps; either is kept at four bytes
// a pixel.
TEST(PictureCache, PicturesWithinTheCapsDecodeWhateverWasReadBefore)
{
    EXPECT_EQ(QImageReader::allocationLimit(), Picture::DecoderLimitMegabytes);
    const QRgb colour = qRgb(0, 128, 0);
    const auto deep = [&](int side) {
        QImage image(side, side, QImage::Format_RGBA64);
        image.fill(colour);
        return EncodedImage(image, "PNG");
    };
    const auto drawn = [&](const QByteArray &bytes, int side) {
        PictureCache cache(PictureCache::SharedBound);
        QImage target = White(20, 20);
        QPainter painter(&target);
        const bool shown = cache.Draw(painter, QRectF(0, 0, side, side), bytes);
        painter.end();
        ExpectHeld(cache, qint64(side) * side * 4 + FileBytes(bytes), 2);
        return shown && target.pixel(10, 10) == colour;
    };
    const QByteArray deep3000 = deep(3000);
    ASSERT_LT(deep3000.size(), 200 * 1024);
    EXPECT_TRUE(drawn(deep3000, 3000)) << "before";
    Picture bitmap;
    EXPECT_TRUE(bitmap.LoadFromBytes(EncodedImage(RedThenBlue(8, 4), "BMP")));
    EXPECT_EQ(PictureCache::NaturalSize(EncodedImage(RedThenBlue(8, 4), "PNG")), QSize(8, 4));
    {
        PictureCache other(PictureCache::SharedBound);
        QImage target = White(8, 4);
        QPainter painter(&target);
        EXPECT_TRUE(other.Draw(painter, QRectF(0, 0, 8, 4), EncodedImage(RedThenBlue(8, 4), "PNG")));
    }
    EXPECT_EQ(QImageReader::allocationLimit(), Picture::DecoderLimitMegabytes);
    EXPECT_TRUE(drawn(deep3000, 3000)) << "after";
    EXPECT_TRUE(drawn(deep(4096), 4096)) << "at the caps";
}

namespace {

// The picture at size as a direct decode gives it, onto white: a JPEG by
// Qt's reader at that size (libjpeg's reduction, then one smoothing), any
// other kind decoded whole and smoothed once to the size.
QImage DirectAt(const QByteArray &bytes, QSize size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    if (reader.format() == "jpeg") {
        reader.setScaledSize(size);
        image = reader.read();
    } else {
        image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImage target = White(size.width(), size.height());
    QPainter(&target).drawImage(0, 0, image);
    return target;
}

} // namespace

// Every form is one averaging of a decoded form, never of another form: a
// photograph, a picture with alpha and a one-bit scan, each shrunk one
// pixel at a time from its own size, then grown back, with the largest
// size known and without, show at every size what a direct decode at that
// size shows, but for what smoothing differs by (less than a level on
// average, an eighth of the range at most), and are decoded a few times at
// most (a JPEG once for each of libjpeg's eight reductions it passes, from
// 8/8 to 1/8, as Qt's reader decodes it at each size).
TEST(PictureCache, EveryFormIsWhatADirectDecodeAtItsSizeGives)
{
    using namespace PictureFiles;
    const QSize natural(480, 360);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Photo(natural.width(), natural.height()).save(&buffer, "JPEG", 90));
    }
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        int Decodes;
    } cases[] = {
        {"a photograph, JPEG", jpeg, 8},
        {"translucent discs, PNG", EncodedImage(Translucent(natural.width(), natural.height()), "PNG"), 1},
        {"a one-bit scan, PNG", EncodedImage(OneBitForm(natural.width(), natural.height()), "PNG"), 1},
    };
    // From the picture's own size down to an eighth of it, a pixel at a
    // time each way, and back up by larger steps.
    QList<QSize> sizes;
    for (int w = natural.width(); w >= natural.width() / 8; --w)
        sizes << QSize(w, w * natural.height() / natural.width());
    for (int w = natural.width() / 8; w <= natural.width(); w += 23)
        sizes << QSize(w, w * natural.height() / natural.width());
    for (const auto &c : cases) {
        for (const bool largestKnown : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (largestKnown ? ", the largest size known" : ""));
            PictureCache cache(PictureCache::SharedBound);
            Difference worst;
            for (qsizetype i = 0; i < sizes.size(); ++i) {
                const QSize size = sizes[i];
                const QImage drawn = DrawnAt(cache, c.Bytes, size, largestKnown ? QSizeF(natural) : QSizeF());
                if (i % 11 != 0 && i != sizes.size() - 1)
                    continue;
                const Difference difference = Compare(drawn, DirectAt(c.Bytes, size));
                worst.Mean = qMax(worst.Mean, difference.Mean);
                worst.Largest = qMax(worst.Largest, difference.Largest);
            }
            EXPECT_LE(worst.Mean, 1.0);
            EXPECT_LE(worst.Largest, 32);
            EXPECT_LE(cache.Decodes(), c.Decodes);
            EXPECT_LE(cache.HeldBytes(), cache.Bound());
        }
    }
}

// A JPEG is decoded at libjpeg's reduction for the size drawn: drawn at two
// sizes under an eighth of it, the larger known, a picture of 4000 x 3000
// pixels keeps its decode of 500 x 375 and its two forms, and was decoded
// once.
TEST(PictureCache, AJpegIsDecodedAtTheReductionForTheSizeDrawn)
{
    QImage source(4000, 3000, QImage::Format_RGB32);
    source.fill(qRgb(40, 90, 160));
    const QByteArray jpeg = EncodedImage(source, "JPEG");
    PictureCache cache(PictureCache::SharedBound);
    const QImage small = DrawnAt(cache, jpeg, QSize(100, 75), QSizeF(120, 90));
    DrawnAt(cache, jpeg, QSize(120, 90), QSizeF(120, 90));
    EXPECT_EQ(cache.Decodes(), 1);
    EXPECT_TRUE(Near(small.pixel(50, 40), qRgb(40, 90, 160), 8));
    ExpectHeld(cache, FileBytes(jpeg) + (500 * 375 + 100 * 75 + 120 * 90) * 4, 4);
}

// A metafile is parsed once for the sizes it is drawn at, however large:
// 110,000 rectangles (2.6 MB, whose parse would take more than the bound)
// drawn four times at one size, then at a smaller one, are parsed once, and
// the drawing is what its vectors draw.
TEST(PictureCache, ALargeMetafileIsParsedOnceForTheSizesItIsDrawnAt)
{
    const QByteArray emf = PictureFiles::RectanglesEmf(110000, 0x00FF0000);
    ASSERT_GT(emf.size(), 2500000);
    PictureCache cache(PictureCache::SharedBound);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const QImage drawn = DrawnAt(cache, emf, QSize(200, 100));
        EXPECT_EQ(drawn.pixel(70, 50), qRgb(0, 0, 255)) << "inside every rectangle";
        EXPECT_EQ(drawn.pixel(180, 90), qRgb(255, 255, 255)) << "outside them all";
    }
    EXPECT_EQ(cache.Decodes(), 1);
    DrawnAt(cache, emf, QSize(100, 50), QSizeF(200, 100));
    EXPECT_EQ(cache.Decodes(), 1) << "averaged from the rendering kept";
    EXPECT_LE(cache.HeldBytes(), cache.Bound());
}

// A small metafile keeps its parse; drawn at several sizes under a largest
// one (a picture of rich text), it is rendered once at the largest and each
// size averaged from that rendering, kept once.
TEST(PictureCache, AMetafileDrawnUnderALargestSizeKeepsOneRenderingOfIt)
{
    const QByteArray emf = PictureFiles::RectanglesEmf(10, 0x00FF0000);
    PictureCache cache(PictureCache::SharedBound);
    const QSizeF largest(400, 200);
    DrawnAt(cache, emf, QSize(60, 30), largest);
    const qint64 first = cache.HeldBytes();
    for (const QSize size : {QSize(80, 40), QSize(100, 50), QSize(120, 60)}) {
        SCOPED_TRACE(size.width());
        const QImage drawn = DrawnAt(cache, emf, size, largest);
        EXPECT_EQ(drawn.pixel(size.width() * 35 / 100, size.height() / 2), qRgb(0, 0, 255));
    }
    // The three forms drawn, and no second rendering of 400 x 200.
    EXPECT_LT(cache.HeldBytes() - first, qint64(400) * 200 * 4);
}

// Bitmaps inside an enhanced metafile are held to the caps of pictures of
// their own and counted at what they hold. A JPEG of 8192 x 4096 pixels (32
// million, past the caps) under a bitmap header that declares 8 x 8, a
// bitmap that declares 8192 x 4096 with a few bytes of rows, and a
// progressive JPEG of too many scans are not decoded: the metafile draws
// without them, and the heap does not grow by their pixels. A bitmap within
// the caps (512 x 512) is drawn, and the cache counts its pixels; bitmaps
// that hold the caps' pixels together are drawn, but not one past them.
TEST(PictureCache, BitmapsInsideMetafilesAreHeldToTheCapsAndCounted)
{
    using namespace PictureFiles;
    QImage wide(8192, 4096, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const QByteArray largeJpeg = EncodedImage(wide, "JPEG");
    wide = QImage();
    const QByteArray blue = EncodedImage(
        [] {
            QImage image(512, 512, QImage::Format_RGB32);
            image.fill(Qt::blue);
            return image;
        }(),
        "JPEG");
    // A green square at (10, 10)-(20, 20), drawn after the bitmap.
    QByteArray rectangle;
    for (const quint32 word : {39u, 24u, 1u, 0u, 0x0000FF00u, 0u, 37u, 12u, 1u, 43u, 24u, 10u, 10u, 20u, 20u})
        Le32(rectangle, word);
    constexpr qint64 Half = qint64(4096) * 2048;
    const struct
    {
        const char *Name;
        QByteArray Bitmap;
        qint64 Pixels; // decoded inside the parse
        bool Drawn;    // the bitmap right of the middle
    } cases[] = {
        {"a JPEG of 8192 x 4096 under a header of 8 x 8", StretchDiBits(8, 8, 0, 4, largeJpeg), 0, false},
        {"rows of 8192 x 4096 declared, 64 bytes given", StretchDiBits(8192, 4096, 32, 0, QByteArray(64, '\x7f')),
         0, false},
        {"a JPEG of 630 scans", StretchDiBits(4096, 4096, 0, 4, ProgressiveJpeg(4096, 4096, 1, 630)), 0, false},
        {"a JPEG of 512 x 512", StretchDiBits(512, 512, 0, 4, blue), 512 * 512, true},
        // Two bitmaps that hold the caps' pixels together are drawn; one
        // more row, and the second is not.
        {"two JPEGs of 4096 x 2048",
         StretchDiBits(8, 8, 0, 4, DeclaredJpeg(4096, 2048), QRect(0, 0, 50, 50)) +
             StretchDiBits(8, 8, 0, 4, DeclaredJpeg(4096, 2048), QRect(50, 0, 50, 50)),
         2 * Half, true},
        {"JPEGs of 4096 x 2048 and 4096 x 2049",
         StretchDiBits(8, 8, 0, 4, DeclaredJpeg(4096, 2048), QRect(0, 0, 50, 50)) +
             StretchDiBits(8, 8, 0, 4, DeclaredJpeg(4096, 2049), QRect(50, 0, 50, 50)),
         Half, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray emf = Emf(c.Bitmap + rectangle, 4);
        PictureCache cache(PictureCache::SharedBound);
        const qint64 heap = HeapInUse();
        const QImage drawn = DrawnAt(cache, emf, QSize(100, 50));
        EXPECT_EQ(drawn.pixel(15, 15), qRgb(0, 255, 0)) << "the records after the bitmap";
        // What lies right of the middle: the bitmap (blue, or the grey of
        // the JPEGs that hold a byte of data), or nothing.
        EXPECT_EQ(drawn.pixel(75, 40) != qRgb(255, 255, 255), c.Drawn);
        EXPECT_EQ(cache.Decodes(), 1);
        // The parse holds the bitmaps it decoded and is counted with them,
        // not with the bytes of the bitmaps it refused; kept while it fits a
        // quarter of the bound.
        if (4 * c.Pixels < cache.Bound() / 4) {
            EXPECT_GE(cache.HeldBytes(), 4 * c.Pixels);
        }
        EXPECT_LE(cache.HeldBytes(), 4 * c.Pixels + emf.capacity() + (qint64(256) << 10)) << "its file, its form";
        if (!OwnAllocator)
            EXPECT_LE(HeapInUse() - heap, cache.HeldBytes() + (qint64(1) << 20)) << "no more than it counts";
    }
}
