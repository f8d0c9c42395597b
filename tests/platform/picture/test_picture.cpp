#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/picture/Picture.h"
#include "support/platform/EncodedImage.h"
#include "support/platform/PictureFiles.h"

namespace {

QImage Filled(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A 1 x 1 GIF whose only pixel is colour 0 of its table (red).
const QByteArray TinyGif = QByteArray::fromHex("474946383961010001008000"
                                               "00ff0000000000"
                                               "2c00000000010001000002024401003b");

class Bytes
{
public:
    Bytes &U16(int v)
    {
        qToLittleEndian<quint16>(quint16(v), Grow(2));
        return *this;
    }
    Bytes &U32(quint32 v)
    {
        qToLittleEndian<quint32>(v, Grow(4));
        return *this;
    }
    Bytes &Raw(const QByteArray &b)
    {
        m_data += b;
        return *this;
    }
    const QByteArray &Data() const { return m_data; }

private:
    char *Grow(int n)
    {
        m_data.resize(m_data.size() + n);
        return m_data.data() + m_data.size() - n;
    }
    QByteArray m_data;
};

// A GIF whose first image is width x height pixels at (left, top) of a
// logical screen of screenWidth x screenHeight. Colour 0 of its table is
// red; its data is one pixel of colour 0.
QByteArray GifOnScreen(int screenWidth, int screenHeight, int left, int top, int width = 1, int height = 1)
{
    return Bytes()
        .Raw("GIF89a")
        .U16(screenWidth)
        .U16(screenHeight)
        .Raw(QByteArray::fromHex("800000ff0000000000"))
        .Raw("\x2c")
        .U16(left)
        .U16(top)
        .U16(width)
        .U16(height)
        .Raw(QByteArray::fromHex("000202440100"))
        .Raw(";")
        .Data();
}

// A placeable metafile built record by record; parameters are given in the
// order they are stored.
class WmfBuilder
{
public:
    WmfBuilder &Record(int function, std::initializer_list<int> words, const QByteArray &tail = {})
    {
        QByteArray padded = tail;
        if (padded.size() % 2)
            padded.append('\0');
        Bytes r;
        r.U32(quint32(3 + words.size() + padded.size() / 2)).U16(function);
        for (int w : words)
            r.U16(w);
        r.Raw(padded);
        m_records += r.Data();
        m_maxRecord = qMax(m_maxRecord, int(r.Data().size() / 2));
        return *this;
    }
    WmfBuilder &RecordBytes(int function, const QByteArray &params)
    {
        Bytes r;
        r.U32(quint32(3 + params.size() / 2)).U16(function).Raw(params);
        m_records += r.Data();
        return *this;
    }
    QByteArray Build(int left, int top, int right, int bottom, int inch, int objects) const
    {
        Bytes placeable;
        placeable.U32(0x9AC6CDD7).U16(0).U16(left).U16(top).U16(right).U16(bottom).U16(inch).U32(0);
        quint16 checksum = 0;
        for (int i = 0; i < 10; ++i)
            checksum ^= qFromLittleEndian<quint16>(placeable.Data().constData() + 2 * i);
        placeable.U16(checksum);
        const QByteArray eof = QByteArray::fromHex("030000000000");
        const int words = 9 + int(m_records.size() + eof.size()) / 2;
        Bytes header;
        header.U16(1).U16(9).U16(0x0300).U32(words).U16(objects).U32(m_maxRecord).U16(0);
        return placeable.Data() + header.Data() + m_records + eof;
    }

private:
    QByteArray m_records;
    int m_maxRecord = 3;
};

// A blue square on the left half, a red DIB stretched into the bottom-right
// quarter and the text "WW" at the top right: 1 x 0.5 inch, 1440 units per
// inch, window 1440 x 720.
QByteArray SampleWmfWithText()
{
    QByteArray dib = EncodedImage(Filled(2, 2, Qt::red), "BMP").mid(14);
    QByteArray face("Arial");
    face.resize(32, '\0');
    Bytes font;
    font.U16(-300).U16(0).U16(0).U16(0).U16(700).Raw(QByteArray(8, '\0')).Raw(face);
    Bytes text;
    text.U16(2).Raw("WW").U16(20).U16(760); // count, string, y, x
    WmfBuilder b;
    b.Record(0x020B, {0, 0})
        .Record(0x020C, {720, 1440})
        .Record(0x02FC, {0, 0, 0xFF, 0}) // solid brush, COLORREF 0x00FF0000 (blue)
        .Record(0x012D, {0})
        .Record(0x02FA, {5, 0, 0, 0, 0}) // PS_NULL pen
        .Record(0x012D, {1})
        .Record(0x041B, {720, 720, 0, 0}) // Rectangle(0, 0, 720, 720)
        .Record(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 360, 360, 360, 1080}, dib)
        .RecordBytes(0x02FB, font.Data())
        .Record(0x012D, {2})
        .Record(0x0209, {0, 0}) // text colour black
        .Record(0x0102, {1})    // transparent text background
        .Record(0x012E, {0})    // TA_TOP | TA_LEFT
        .RecordBytes(0x0521, text.Data());
    return b.Build(0, 0, 1440, 720, 1440, 3);
}

// An enhanced metafile of the given records: 100 x 50 pixels at 96 dpi.
QByteArray EmfWith(const QByteArray &records)
{
    Bytes body;
    body.Raw(records);
    body.U32(14).U32(20).U32(0).U32(16).U32(20); // EOF
    Bytes header;
    const quint32 total = 88 + quint32(body.Data().size());
    header.U32(1).U32(88);
    header.U32(0).U32(0).U32(99).U32(49);     // bounds, device pixels
    header.U32(0).U32(0).U32(2645).U32(1322); // frame, 0.01 mm
    header.U32(0x464D4520).U32(0x10000).U32(total).U32(5).U16(2).U16(0);
    header.U32(0).U32(0).U32(0);                 // description, palette
    header.U32(1024).U32(768).U32(270).U32(203); // device: 96 dpi
    return header.Data() + body.Data();
}

// A red rectangle (10,10)-(50,40).
QByteArray SampleEmf()
{
    Bytes body;
    body.U32(39).U32(24).U32(1).U32(0).U32(0x000000FF).U32(0); // CreateBrushIndirect #1 solid red
    body.U32(37).U32(12).U32(1);                               // SelectObject #1
    body.U32(43).U32(24).U32(10).U32(10).U32(50).U32(40);      // Rectangle
    return EmfWith(body.Data());
}

// "超声AB" in 宋体, 16 pixels, at (10, 10).
QByteArray SampleEmfWithText()
{
    const QString face = QString::fromUtf8("宋体");
    const QString text = QString::fromUtf8("超声AB");
    QByteArray faceName(64, '\0');
    memcpy(faceName.data(), face.utf16(), size_t(face.size()) * 2);
    Bytes body;
    // ExtCreateFontIndirectW #1: height -16, weight 400, GB2312 character set.
    body.U32(82).U32(104).U32(1).U32(quint32(-16)).U32(0).U32(0).U32(0).U32(400).U32(0x86000000u).U32(0);
    body.Raw(faceName);
    body.U32(37).U32(12).U32(1);
    // ExtTextOutW: bounds, graphics mode, scales, then the text record.
    body.U32(84).U32(84).U32(0).U32(0).U32(100).U32(30).U32(1).U32(0).U32(0);
    body.U32(10).U32(10).U32(quint32(text.size())).U32(76).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    body.Raw(QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
    return EmfWith(body.Data());
}

bool IsColor(const QImage &image, int x, int y, QColor expected)
{
    const QColor c = image.pixelColor(x, y);
    return qAbs(c.red() - expected.red()) < 40 && qAbs(c.green() - expected.green()) < 40 &&
           qAbs(c.blue() - expected.blue()) < 40 && c.alpha() > 200;
}

} // namespace

TEST(Picture, RasterKindsDecodeAndKeepTheirBytes)
{
    QImage source(4, 3, QImage::Format_RGB32);
    source.fill(Qt::green);
    source.setPixelColor(0, 0, Qt::red);
    struct Case
    {
        QByteArray Bytes;
        Picture::Kind Kind;
        QSize Size;
    };
    const Case cases[] = {
        {EncodedImage(source, "BMP"), Picture::Kind::Bitmap, {4, 3}},
        {EncodedImage(Filled(16, 8, Qt::red), "JPEG"), Picture::Kind::Jpeg, {16, 8}},
        {TinyGif, Picture::Kind::Gif, {1, 1}},
        {EncodedImage(Filled(32, 32, Qt::blue), "ICO"), Picture::Kind::Icon, {32, 32}},
    };
    for (const Case &c : cases) {
        Picture picture;
        int changes = 0;
        picture.OnChange = [&] { ++changes; };
        ASSERT_TRUE(picture.LoadFromBytes(c.Bytes)) << int(c.Kind);
        EXPECT_EQ(changes, 1);
        EXPECT_FALSE(picture.IsEmpty());
        EXPECT_EQ(picture.GetKind(), c.Kind);
        EXPECT_EQ(picture.Bytes(), c.Bytes) << "bytes must be written back unchanged";
        EXPECT_EQ(picture.Size(), c.Size);
        EXPECT_EQ(picture.Image().size(), c.Size);
    }
    Picture bmp;
    ASSERT_TRUE(bmp.LoadFromBytes(EncodedImage(source, "BMP")));
    EXPECT_EQ(bmp.Image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(bmp.Image().pixelColor(3, 2), QColor(Qt::green));
    Picture gif;
    ASSERT_TRUE(gif.LoadFromBytes(TinyGif));
    EXPECT_EQ(gif.Image().pixelColor(0, 0), QColor(Qt::red));
}

TEST(Picture, RasterSizesBeyondTheCapsAreRefusedBeforeDecoding)
{
    // Each of these would decode (a few bytes to a canvas of millions of
    // pixels, some in seconds): a side above 16384 or more than 4096 x 4096
    // pixels is refused, whatever the kind, by what the file declares.
    QByteArray png16385;
    {
        QBuffer buffer(&png16385);
        buffer.open(QIODevice::WriteOnly);
        Filled(16385, 1, Qt::red).save(&buffer, "PNG");
    }
    // An icon directory of one entry (claiming 256 x 256) whose image is a PNG.
    const QByteArray iconOfPng =
        Bytes().U16(0).U16(1).U16(1).U16(0).U16(1).U16(32).U32(quint32(png16385.size())).U32(22).Raw(png16385).Data();
    const struct
    {
        const char *Name;
        QByteArray Bytes;
    } refused[] = {
        {"bitmap 16385 x 1", EncodedImage(Filled(16385, 1, Qt::red), "BMP")},
        {"JPEG 16385 x 8", EncodedImage(Filled(16385, 8, Qt::red), "JPEG")},
        // A GIF by its first image, the part that is decoded, whatever the
        // screen round it.
        {"GIF image 16385 x 1 on a screen of 1 x 1", GifOnScreen(1, 1, 0, 0, 16385, 1)},
        {"GIF image 4097 x 4097 on a screen of 1 x 1", GifOnScreen(1, 1, 0, 0, 4097, 4097)},
        {"icon of a 16385 x 1 PNG", iconOfPng},
    };
    for (const auto &c : refused) {
        Picture picture;
        EXPECT_FALSE(picture.LoadFromBytes(c.Bytes)) << c.Name;
        EXPECT_TRUE(picture.IsEmpty()) << c.Name;
    }
    // At the caps they still decode.
    for (const QByteArray &bytes : {EncodedImage(Filled(16384, 1, Qt::red), "BMP"), EncodedImage(Filled(16384, 8, Qt::red), "JPEG")}) {
        Picture picture;
        ASSERT_TRUE(picture.LoadFromBytes(bytes));
        EXPECT_EQ(picture.Width(), 16384);
    }
}

// A GIF is its canvas (the logical screen) with its first frame in its
// place: a frame of 6 x 4 at (5, 3) of a canvas of 20 x 10 reports the
// canvas's size and is drawn at it, the frame where it lies and nothing
// round it; drawn at twice the size, or half, the frame keeps its place. A
// canvas of no size is the frame's own; the caps judge the canvas and the
// frame alike.
TEST(Picture, AGifIsItsCanvasWithTheFirstFrameInItsPlace)
{
    QImage frame(6, 4, QImage::Format_RGB32);
    frame.fill(Qt::red);
    const QByteArray gif = PictureFiles::Gif(frame, QSize(20, 10), QPoint(5, 3));
    Picture picture;
    ASSERT_TRUE(picture.LoadFromBytes(gif));
    EXPECT_EQ(picture.Size(), QSize(20, 10));
    EXPECT_EQ(picture.Bytes(), gif) << "the file's bytes stay as they are";
    const QImage own = picture.Image();
    ASSERT_EQ(own.size(), QSize(20, 10));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inFrame = x >= 5 && x < 11 && y >= 3 && y < 7;
            EXPECT_EQ(own.pixelColor(x, y), inFrame ? QColor(Qt::red) : QColor(Qt::transparent)) << x << "," << y;
        }
    }
    for (const int scale : {2, 1}) {
        SCOPED_TRACE(scale);
        QImage target = Filled(20 * scale, 10 * scale, Qt::white);
        QPainter painter(&target);
        picture.Draw(painter, QRectF(0, 0, 20 * scale, 10 * scale));
        painter.end();
        EXPECT_EQ(target.pixelColor(5 * scale, 3 * scale), QColor(Qt::red));
        EXPECT_EQ(target.pixelColor(11 * scale - 1, 7 * scale - 1), QColor(Qt::red));
        EXPECT_EQ(target.pixelColor(5 * scale - 1, 3 * scale), QColor(Qt::white));
        EXPECT_EQ(target.pixelColor(11 * scale, 7 * scale - 1), QColor(Qt::white));
        EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::white));
    }
    QImage half = Filled(10, 5, Qt::white);
    {
        QPainter painter(&half);
        picture.Draw(painter, QRectF(0, 0, 10, 5));
    }
    EXPECT_EQ(half.pixelColor(3, 2), QColor(Qt::red)) << "canvas pixels 6-7 by 4-5, all of the frame";
    EXPECT_EQ(half.pixelColor(1, 1), QColor(Qt::white));

    const struct
    {
        const char *Name;
        QByteArray Bytes;
        QSize Size; // invalid: refused
    } sizes[] = {
        {"a screen of the frame's size", GifOnScreen(1, 1, 0, 0), {1, 1}},
        {"a screen of 12873 x 890", GifOnScreen(12873, 890, 12872, 889), {12873, 890}},
        {"a screen of no size", GifOnScreen(0, 0, 5, 5), {1, 1}},
        {"a screen of 28929 x 256, a side beyond the caps", GifOnScreen(28929, 256, 0, 0), {}},
        {"a screen of 4097 x 4097, more pixels than the caps", GifOnScreen(4097, 4097, 0, 0), {}},
    };
    for (const auto &c : sizes) {
        SCOPED_TRACE(c.Name);
        Picture sized;
        EXPECT_EQ(sized.LoadFromBytes(c.Bytes), c.Size.isValid());
        if (c.Size.isValid()) {
            EXPECT_EQ(sized.Size(), c.Size);
        }
    }
}

TEST(Picture, AnIconFileShowsTheImageNearestTheStandardSize)
{
    // Qt writes one image per file; the reader's choice among several is
    // exercised through two files joined by hand.
    const QByteArray small = EncodedImage(Filled(16, 16, Qt::red), "ICO");
    const QByteArray large = EncodedImage(Filled(32, 32, Qt::blue), "ICO");
    // Directory: 6-byte header, 16-byte entries, then the images.
    const QByteArray entrySmall = small.mid(6, 16), entryLarge = large.mid(6, 16);
    const QByteArray imageSmall = small.mid(22), imageLarge = large.mid(22);
    Bytes file;
    file.U16(0).U16(1).U16(2);
    QByteArray e1 = entrySmall, e2 = entryLarge;
    qToLittleEndian<quint32>(quint32(6 + 32), e1.data() + 12);
    qToLittleEndian<quint32>(quint32(6 + 32 + imageSmall.size()), e2.data() + 12);
    file.Raw(e1).Raw(e2).Raw(imageSmall).Raw(imageLarge);
    Picture picture;
    ASSERT_TRUE(picture.LoadFromBytes(file.Data()));
    EXPECT_EQ(picture.Size(), QSize(32, 32));
    EXPECT_EQ(picture.Image().pixelColor(5, 5), QColor(Qt::blue));
}

TEST(Picture, PlaceableMetafileDrawsItsRecords)
{
    Picture picture;
    ASSERT_TRUE(picture.LoadFromBytes(SampleWmfWithText()));
    EXPECT_EQ(picture.GetKind(), Picture::Kind::Wmf);
    EXPECT_EQ(picture.Size(), QSize(96, 48)); // 1 x 0.5 inch at 96 dpi
    const QImage &image = picture.Image();
    ASSERT_EQ(image.size(), QSize(96, 48));
    EXPECT_TRUE(IsColor(image, 10, 10, Qt::blue));
    EXPECT_TRUE(IsColor(image, 47, 47, Qt::blue));
    EXPECT_EQ(image.pixelColor(49, 40).alpha(), 0) << "nothing drawn outside the records";
    EXPECT_TRUE(IsColor(image, 80, 40, Qt::red)) << "stretched DIB at (72,24)-(96,48)";
    EXPECT_TRUE(IsColor(image, 95, 47, Qt::red));
    EXPECT_EQ(image.pixelColor(70, 30).alpha(), 0);
    int dark = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 50; x < 96; ++x)
            dark += IsColor(image, x, y, Qt::black);
    EXPECT_GT(dark, 10) << "the text";

    // Drawn stretched as vectors into a larger target.
    QImage big(192, 96, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::white);
    QPainter painter(&big);
    picture.Draw(painter, QRectF(0, 0, 192, 96));
    painter.end();
    EXPECT_TRUE(IsColor(big, 94, 90, Qt::blue));
    EXPECT_TRUE(IsColor(big, 98, 90, Qt::white));
    EXPECT_TRUE(IsColor(big, 150, 60, Qt::red));
}

// Objects take the lowest free index, a deleted one's index first, however
// many objects the header says the metafile makes.
TEST(Picture, MetafileObjectsReuseTheLowestFreeIndex)
{
    WmfBuilder b;
    b.Record(0x02FC, {0, 0, 0xFF, 0})      // brush #0 blue
        .Record(0x02FC, {0, 0x00FF, 0, 0}) // brush #1 red
        .Record(0x01F0, {0})               // delete #0
        .Record(0x02FC, {0, 0xFF00, 0, 0}) // brush #0 again: green
        .Record(0x02FA, {5, 0, 0, 0, 0})   // pen #2: none
        .Record(0x012D, {2})
        .Record(0x012D, {0})
        .Record(0x041B, {100, 100, 0, 0}) // Rectangle(0, 0, 100, 100)
        .Record(0x012D, {1})
        .Record(0x041B, {100, 200, 0, 100});
    for (const int declared : {3, 65535}) {
        SCOPED_TRACE(declared);
        Picture picture;
        ASSERT_TRUE(picture.LoadFromBytes(b.Build(0, 0, 200, 100, 96, declared)));
        const QImage &image = picture.Image();
        ASSERT_EQ(image.size(), QSize(200, 100));
        EXPECT_TRUE(IsColor(image, 50, 50, Qt::green));
        EXPECT_TRUE(IsColor(image, 150, 50, Qt::red));
    }
}

// A placeable metafile's frame is its window, wherever it starts: the
// picture is the frame's size in inches, and the left half of the frame,
// filled blue, is the left half of the picture, drawn at its own size and
// stretched twice as large.
TEST(Picture, APlaceableFrameIsThePicturesWindowWhereverItStarts)
{
    const struct
    {
        const char *Name;
        QRect Frame; // left, top, right, bottom as QRect's corners
        int UnitsPerInch;
        QSize Size; // at 96 dots per inch
    } cases[] = {
        {"at 0,0", QRect(QPoint(0, 0), QPoint(200, 100)), 96, QSize(200, 100)},
        {"at 100,50", QRect(QPoint(100, 50), QPoint(1100, 550)), 1000, QSize(96, 48)},
        {"about 0,0", QRect(QPoint(-100, -50), QPoint(100, 50)), 192, QSize(100, 50)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QRect &f = c.Frame;
        const int middle = (f.left() + f.right()) / 2;
        WmfBuilder b;
        b.Record(0x02FC, {0, 0, 0xFF, 0})    // solid blue brush #0
            .Record(0x02FA, {5, 0, 0, 0, 0}) // pen #1: none
            .Record(0x012D, {0})
            .Record(0x012D, {1})
            .Record(0x041B, {f.bottom(), middle, f.top(), f.left()}); // the frame's left half
        Picture picture;
        ASSERT_TRUE(picture.LoadFromBytes(b.Build(f.left(), f.top(), f.right(), f.bottom(), c.UnitsPerInch, 2)));
        EXPECT_EQ(picture.Size(), c.Size);
        const QImage &image = picture.Image();
        ASSERT_EQ(image.size(), c.Size);
        const int w = c.Size.width(), h = c.Size.height();
        for (const QPoint p : {QPoint(1, 1), QPoint(w / 2 - 2, 1), QPoint(1, h - 2), QPoint(w / 2 - 2, h - 2)})
            EXPECT_TRUE(IsColor(image, p.x(), p.y(), Qt::blue)) << p.x() << "," << p.y();
        for (const QPoint p : {QPoint(w / 2 + 2, 1), QPoint(w - 2, h - 2)})
            EXPECT_EQ(image.pixelColor(p).alpha(), 0) << p.x() << "," << p.y();

        QImage big(2 * w + 20, 2 * h + 20, QImage::Format_ARGB32_Premultiplied);
        big.fill(Qt::white);
        QPainter painter(&big);
        picture.Draw(painter, QRectF(10, 10, 2 * w, 2 * h));
        painter.end();
        for (const QPoint p : {QPoint(12, 12), QPoint(10 + w - 3, 10 + 2 * h - 3)})
            EXPECT_TRUE(IsColor(big, p.x(), p.y(), Qt::blue)) << p.x() << "," << p.y();
        for (const QPoint p :
             {QPoint(8, 12), QPoint(12, 8), QPoint(10 + w + 3, 12), QPoint(10 + w - 3, 10 + 2 * h + 3)})
            EXPECT_TRUE(IsColor(big, p.x(), p.y(), Qt::white)) << p.x() << "," << p.y();
    }
}

TEST(Picture, AbsurdMetafileFrameHasNoRasterButStillDraws)
{
    WmfBuilder b;
    b.Record(0x02FC, {0, 0, 0xFF, 0}).Record(0x012D, {0}).Record(0x041B, {1000, 1000, 0, 0});
    Picture picture;
    ASSERT_TRUE(picture.LoadFromBytes(b.Build(0, 0, 1000, 1000, 1, 1))); // 1000 inches square
    EXPECT_EQ(picture.Size(), QSize(96000, 96000));
    EXPECT_TRUE(picture.Image().isNull());
    QImage target(10, 10, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    picture.Draw(painter, QRectF(0, 0, 10, 10));
    painter.end();
    EXPECT_TRUE(IsColor(target, 5, 5, Qt::blue));
}

TEST(Picture, EnhancedMetafileDecodes)
{
    Picture picture;
    ASSERT_TRUE(picture.LoadFromBytes(SampleEmf()));
    EXPECT_EQ(picture.GetKind(), Picture::Kind::Emf);
    EXPECT_EQ(picture.Size(), QSize(100, 50));
    const QImage &image = picture.Image();
    ASSERT_EQ(image.size(), QSize(100, 50));
    EXPECT_TRUE(IsColor(image, 30, 25, Qt::red));
    EXPECT_EQ(image.pixelColor(80, 45).alpha(), 0);

    Picture text;
    ASSERT_TRUE(text.LoadFromBytes(SampleEmfWithText()));
    int ink = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            ink += text.Image().pixelColor(x, y).alpha() > 128;
    EXPECT_GT(ink, 30) << "the text is drawn";
}

TEST(Picture, AssignSharesAndClearEmpties)
{
    Picture a, b;
    ASSERT_TRUE(a.LoadFromBytes(TinyGif));
    int changes = 0;
    b.OnChange = [&] { ++changes; };
    b.Assign(a);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b.GetKind(), Picture::Kind::Gif);
    EXPECT_EQ(b.Bytes(), TinyGif);
    a.Clear();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_FALSE(b.IsEmpty()) << "the copy keeps its picture";
    b.Clear();
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetKind(), Picture::Kind::None);
    EXPECT_TRUE(b.Bytes().isEmpty());
    EXPECT_EQ(b.Size(), QSize(0, 0));
    EXPECT_TRUE(b.Image().isNull());
    QImage target(4, 4, QImage::Format_RGB32);
    QPainter painter(&target);
    b.Draw(painter, QRectF(0, 0, 4, 4)); // nothing to draw, no crash
}

TEST(Picture, LoadFromFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.gif");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TinyGif);
    file.close();
    Picture picture;
    EXPECT_TRUE(picture.LoadFromFile(path));
    EXPECT_EQ(picture.GetKind(), Picture::Kind::Gif);
    EXPECT_FALSE(picture.LoadFromFile(dir.filePath("missing.bmp")));
    EXPECT_TRUE(picture.IsEmpty());
}

TEST(Picture, UnreadableBytesLeaveThePictureEmpty)
{
    const QByteArray bmp = EncodedImage(Filled(8, 8, Qt::red), "BMP");
    const QByteArray png = EncodedImage(Filled(8, 8, Qt::red), "PNG");
    const QByteArray wmf = SampleWmfWithText();
    const QByteArray emf = SampleEmf();
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("BM"),
        bmp.left(30),             // header cut short
        bmp.left(bmp.size() - 4), // rows cut short
        png,          // not a kind the sheet stores
        QByteArray("GIF89a\x01\x00", 8),
        QByteArray::fromHex("00000100"), // icon header only
        wmf.left(30),
        wmf.left(wmf.size() - 6), // no end record
        emf.left(60),
        emf.left(emf.size() - 20), // no end record
        PictureFiles::Emf(QByteArray::fromHex("5100000008000000")), // a bitmap record of its type and size alone
        QByteArray(200, '\xff'),
    };
    for (const QByteArray &bytes : cases) {
        Picture picture;
        ASSERT_TRUE(picture.LoadFromBytes(TinyGif));
        EXPECT_FALSE(picture.LoadFromBytes(bytes)) << bytes.left(8).toHex().toStdString();
        EXPECT_TRUE(picture.IsEmpty());
        EXPECT_TRUE(picture.Bytes().isEmpty());
    }
}

// Corrupted copies of every kind: loading and drawing never crash or hang.
TEST(Picture, CorruptDataNeverCrashes)
{
    QImage source(6, 5, QImage::Format_RGB32);
    source.fill(Qt::yellow);
    const QByteArray samples[] = {EncodedImage(source, "BMP"), EncodedImage(source, "JPEG"), TinyGif,
                                  EncodedImage(source, "ICO"), SampleWmfWithText(),    SampleEmf(),
                                  SampleEmfWithText()};
    QRandomGenerator random(1234);
    QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (const QByteArray &sample : samples) {
        for (int round = 0; round < 150; ++round) {
            QByteArray bytes = sample;
            const int flips = 1 + int(random.bounded(8));
            for (int i = 0; i < flips; ++i) {
                const int at = 4 + int(random.bounded(quint32(qMax(1, int(bytes.size()) - 4))));
                if (at < bytes.size())
                    bytes[at] = char(random.bounded(256));
            }
            if (round % 5 == 0)
                bytes.truncate(int(random.bounded(quint32(bytes.size()))));
            Picture picture;
            if (picture.LoadFromBytes(bytes)) {
                // A picture that loads keeps the very bytes it came from.
                EXPECT_FALSE(picture.IsEmpty());
                EXPECT_EQ(picture.Bytes(), bytes);
                (void)picture.Image();
                QPainter painter(&target);
                picture.Draw(painter, QRectF(0, 0, 64, 64));
            } else {
                // A refused one is left empty, never half loaded.
                EXPECT_TRUE(picture.IsEmpty());
                EXPECT_TRUE(picture.Bytes().isEmpty());
            }
        }
    }
}
