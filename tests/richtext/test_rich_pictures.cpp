#include <gtest/gtest.h>

#include "RichTestSupport.h"
#include "platform/ByteStream.h"
#include "platform/picture/PictureCache.h"
#include "richtext/RichEditStrings.h"
#include "richtext/RichObjects.h"
#include "richtext/VorRichEdit.h"
#include "support/model/PictureBytes.h"
#include "support/platform/EncodedImage.h"
#include "support/platform/PngChunks.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace RichTest;

// Pictures in rich text cost what they show: sized from their headers,
// decoded at the size they are drawn, and kept within the picture cache's
// bound however large they are and however many.

namespace {

// 8 x 4 pixels, the left half red and the right half blue.
QByteArray RedThenBluePng()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 4, 4, Qt::red);
    return EncodedImage(image, "PNG");
}

// Draws the control's text onto a white image at screen size.
QImage Render(TVorCustomRichEdit &edit, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TFormatRange range;
    range.Painter = &painter;
    range.Rect = QRect(0, 0, size.width() * 15, size.height() * 15);
    range.Page = range.Rect;
    edit.FormatRange(range);
    return image;
}

// The columns and rows of the image's pixels that match test.
QRect Bounds(const QImage &image, const std::function<bool(QRgb)> &test, int *count = nullptr)
{
    QRect bounds;
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (test(image.pixel(x, y))) {
                bounds |= QRect(x, y, 1, 1);
                ++n;
            }
        }
    }
    if (count)
        *count = n;
    return bounds;
}

bool IsRed(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

bool IsBlue(QRgb p)
{
    return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
}

bool IsGreen(QRgb p)
{
    return qGreen(p) > 90 && qRed(p) < 40 && qBlue(p) < 40;
}

void Load(TVorCustomRichEdit &edit, const QByteArray &rtf)
{
    MemoryStream stream(rtf);
    edit.Lines().LoadFromStream(stream);
}

} // namespace

// A picture that states no size shows at the size its header declares,
// learnt without decoding it: a PNG whose data ends after its header is
// sized all the same. One that declares more than the raster caps, or no
// size at all, shows as the half-inch square of an object without a size.
TEST(RichPictures, APictureWithoutAStatedSizeTakesTheSizeItsHeaderDeclares)
{
    QImage photo(120, 45, QImage::Format_RGB32);
    photo.fill(Qt::gray);
    const struct
    {
        const char *Name;
        QByteArray Group;
        int Width, Height; // twips
    } cases[] = {
        {"PNG cut after its header", "{\\pict\\pngblip " + Hex(PngCutAfterItsHeader(200, 100)) + "}", 3000, 1500},
        {"JPEG", "{\\pict\\jpegblip " + Hex(EncodedImage(photo, "JPEG")) + "}", 1800, 675},
        {"PNG beyond the caps", "{\\pict\\pngblip " + Hex(PngCutAfterItsHeader(5000, 5000)) + "}", 720, 720},
        {"no picture", "{\\pict\\pngblip 0102030405}", 720, 720},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TRichObject object = ParseObjectGroup(c.Group);
        EXPECT_EQ(object.WidthTwips, c.Width);
        EXPECT_EQ(object.HeightTwips, c.Height);
    }
}

// Rich text of large pictures shown small: each is decoded once, at the
// size it is drawn, and what the cache keeps is those small forms (and the
// files they are kept under), far below its bound. A small picture beside
// them is drawn at its place and size, stretched from its own pixels.
TEST(RichPictures, LargePicturesShownSmallKeepOnlyWhatTheyShow)
{
    constexpr int Count = 5, Side = 2000, Shown = 10;
    const QByteArray small = RedThenBluePng();
    // The small one is 8 x 4 pixels shown at 40 x 20, after the large ones.
    const QByteArray large = RtfOfLargePictures(Count, Side, Shown);
    const QByteArray rtf = large.left(large.lastIndexOf("\\par}")) + "{\\pict\\pngblip\\picwgoal600\\pichgoal300 " +
                           Hex(small) + "}\\par}";
    PictureCache &cache = PictureCache::Shared();
    cache.Clear();
    const qint64 decodes = cache.Decodes();
    TVorRichEdit edit;
    Load(edit, rtf);
    EXPECT_EQ(edit.ObjectCount(), Count + 1);
    const QImage image = Render(edit, QSize(200, 40));
    int green = 0;
    Bounds(image, IsGreen, &green);
    EXPECT_EQ(green, Count * Shown * Shown);
    EXPECT_EQ(cache.Decodes() - decodes, Count + 1);
    // Each file is kept under two entries: its header's and its form's.
    const qint64 files = rtf.size() / 2 * 2; // hex digits: two a byte, twice
    EXPECT_LE(cache.HeldBytes(), files + Count * Shown * Shown * 4 + 8 * 4 * 4);
    EXPECT_LE(cache.HeldBytes(), cache.Bound());

    const QRect red = Bounds(image, IsRed);
    const QRect blue = Bounds(image, IsBlue);
    EXPECT_EQ(red.size(), QSize(20, 20));
    EXPECT_EQ(blue.size(), QSize(20, 20));
    EXPECT_EQ(blue.left(), red.right() + 1);
    EXPECT_EQ(red.top(), blue.top());
    EXPECT_GE(red.left(), Count * Shown) << "after the large ones";

    // Drawn again, nothing is decoded again.
    EXPECT_EQ(Render(edit, QSize(200, 40)), image);
    EXPECT_EQ(cache.Decodes() - decodes, Count + 1);
}

// One picture (a scanned form of 2048 x 2048 pixels of one bit, a few
// kilobytes) shown 1, 50 and 200 times in one text, each time at a size of
// its own: the layout tells the cache the largest size, and the picture is
// decoded once for all of them, however many; drawn again, not at all.
TEST(RichPictures, OnePictureShownAtManySizesIsDecodedOnce)
{
    const QByteArray png = OneBitPng(2048, 64);
    PictureCache &cache = PictureCache::Shared();
    for (const int count : {1, 50, 200}) {
        SCOPED_TRACE(count);
        cache.Clear();
        const qint64 decodes = cache.Decodes();
        TVorRichEdit edit;
        Load(edit, RtfOfOnePicture(png, count));
        ASSERT_EQ(edit.ObjectCount(), count);
        const QImage image = Render(edit, QSize(1200, 3000));
        EXPECT_EQ(cache.Decodes() - decodes, 1);
        // Shown 8 x 8, its squares of 64 pixels average to grey; larger,
        // they show black.
        int shown = 0;
        Bounds(
            image, [](QRgb p) { return qGray(p) < 160; }, &shown);
        EXPECT_GT(shown, 0) << "the pictures show";
        EXPECT_EQ(Render(edit, QSize(1200, 3000)), image);
        EXPECT_EQ(cache.Decodes() - decodes, 1);
        EXPECT_LE(cache.HeldBytes(), cache.Bound());
    }
}

// What the control shows keeps a picture's largest size through an edit
// and loses it with the text taken out: a picture shown small and then
// large in one paragraph, no longer in the cache, is decoded once for both
// after a letter is typed into the next paragraph; once the large one is
// taken out, it is decoded for the small size alone.
TEST(RichPictures, APicturesLargestSizeFollowsTheEditedText)
{
    const QByteArray hex = OneBitPng(2048, 64).toHex();
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}"
                           "\\pard {\\pict\\pngblip\\picwgoal300\\pichgoal300 " + hex +
                           "}{\\pict\\pngblip\\picwgoal4500\\pichgoal4500 " + hex + "}\\par \\pard y\\par}";
    PictureCache &cache = PictureCache::Shared();
    cache.Clear();
    TVorRichEdit edit;
    edit.resize(600, 600);
    Load(edit, rtf);
    ASSERT_EQ(edit.ObjectCount(), 2);
    edit.viewport()->grab();
    qint64 decodes = cache.Decodes();

    cache.Clear();
    QTextCursor typing(edit.document());
    typing.movePosition(QTextCursor::End);
    typing.insertText(QStringLiteral("x"));
    const QImage typed = edit.viewport()->grab().toImage();
    EXPECT_EQ(cache.Decodes() - decodes, 1) << "the large size still known";
    int black = 0;
    Bounds(typed, [](QRgb p) { return qGray(p) < 40; }, &black);
    EXPECT_GT(black, 300 * 300 / 4) << "both show";

    QTextCursor large(edit.document());
    large.setPosition(1);
    large.setPosition(2, QTextCursor::KeepAnchor);
    large.removeSelectedText();
    ASSERT_EQ(edit.ObjectCount(), 1);
    cache.Clear();
    decodes = cache.Decodes();
    edit.viewport()->grab();
    EXPECT_EQ(cache.Decodes() - decodes, 1);
    EXPECT_LT(cache.HeldBytes(), qint64(100) * 100 * 4) << "a form for 20 x 20 pixels, not for 300 x 300";
}
