#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/picture/PaintBudget.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureCache.h"
#include "support/platform/PictureFiles.h"

// What one paint may spend on its pictures: decodes bounded on their own
// (a JPEG's scans counted before it is read), the paint's budget, the
// placeholder and the count of what it stands for.

namespace {

QImage White(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The grey of the budget's placeholder.
bool IsPlaceholderGrey(QRgb pixel)
{
    return qRed(pixel) == 160 && qGreen(pixel) == 160 && qBlue(pixel) == 160;
}

// count progressive JPEGs of side x side pixels in 3 components and 5
// scans, each its own bytes.
QList<QByteArray> Progressives(int count, int side)
{
    QList<QByteArray> pictures;
    for (int i = 0; i < count; ++i) {
        QByteArray jpeg = PictureFiles::ProgressiveJpeg(side, side, 3, 5);
        jpeg[7] = char(i + 1); // the quantisation table's first value
        pictures << jpeg;
    }
    return pictures;
}

} // namespace

// A progressive JPEG's scans are counted from its markers before a block of
// it is read: a hundred are decoded, more are refused unread, for pictures
// of cells as for pictures in rich text. A refused picture keeps its bytes
// (written back as they came), is drawn as the placeholder and counted.
TEST(PicturePaintBudget, JpegScansAreCountedBeforeAnythingIsDecoded)
{
    using PictureFiles::ProgressiveJpeg;
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        int Side;
        bool Drawn;
    } cases[] = {
        {"100 scans", ProgressiveJpeg(512, 512, 1, 100), 512, true},
        {"101 scans", ProgressiveJpeg(512, 512, 1, 101), 512, false},
        {"630 scans of a grey picture in 6 KB", ProgressiveJpeg(2048, 2048, 1, 630), 2048, false},
        {"3 scans, 3 components", ProgressiveJpeg(512, 512, 3, 3), 512, true},
        // The decoder skips a stray byte where a marker should be.
        {"101 scans behind a stray byte",
         [] {
             QByteArray bytes = ProgressiveJpeg(512, 512, 1, 101);
             return bytes.insert(bytes.indexOf("\xff\xda"), '\0');
         }(),
         512, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        PictureCache cache(PictureCache::SharedBound);
        {
            const PicturePaintBudget budget;
            QImage target = White(40);
            QPainter painter(&target);
            const PictureCache::TDrawn drawn = cache.Paint(painter, QRectF(0, 0, 40, 40), c.Bytes);
            EXPECT_EQ(drawn, c.Drawn ? PictureCache::TDrawn::Drawn : PictureCache::TDrawn::Refused);
            EXPECT_EQ(cache.Decodes(), c.Drawn ? 1 : 0);
            EXPECT_EQ(budget.Refused(), c.Drawn ? 0 : 1);
        }
        Picture picture;
        ASSERT_TRUE(picture.LoadFromBytes(c.Bytes)) << "read, not decoded";
        EXPECT_EQ(picture.Bytes(), c.Bytes);
        EXPECT_EQ(picture.Width(), c.Side) << "from its header";
        EXPECT_EQ(picture.WithinDecodeLimits(), c.Drawn);
        const PicturePaintBudget budget;
        QImage target = White(40);
        QPainter painter(&target);
        EXPECT_EQ(picture.Draw(painter, QRectF(0, 0, 40, 40)), c.Drawn);
        painter.end();
        EXPECT_EQ(IsPlaceholderGrey(target.pixel(0, 0)), !c.Drawn) << "the placeholder's frame";
        EXPECT_EQ(budget.Refused(), c.Drawn ? 0 : 1);
    }
}

// A paint spends its budget on the forms it makes: once spent, a picture
// whose form would cost more is drawn as the placeholder and counted. The
// first picture of a paint is always made; the paint that follows makes the
// next ones, and forms already kept cost nothing.
TEST(PicturePaintBudget, APaintPastItsBudgetDrawsPlaceholdersAndCountsThem)
{
    const QList<QByteArray> pictures = Progressives(16, 256);
    // What one of them costs drawn at 32 x 32, as a paint finds it spent.
    qint64 each = 0;
    {
        PictureCache alone(PictureCache::SharedBound);
        const PicturePaintBudget budget;
        QImage target = White(32);
        QPainter painter(&target);
        ASSERT_EQ(alone.Paint(painter, QRectF(0, 0, 32, 32), pictures[0]), PictureCache::TDrawn::Drawn);
        each = budget.Spent();
    }
    ASSERT_GT(each, 0);
    PictureCache cache(PictureCache::SharedBound);
    const auto paint = [&](qint64 work) {
        const PicturePaintBudget budget(PicturePaintBudget::TMode::Make, work);
        QImage target(32 * 16, 32, QImage::Format_RGB32);
        target.fill(Qt::white);
        QPainter painter(&target);
        int drawn = 0;
        for (int i = 0; i < pictures.size(); ++i)
            drawn += cache.Paint(painter, QRectF(32 * i, 0, 32, 32), pictures[i]) == PictureCache::TDrawn::Drawn;
        EXPECT_EQ(budget.Refused(), pictures.size() - drawn);
        return drawn;
    };
    EXPECT_EQ(paint(3 * each), 3);
    EXPECT_EQ(cache.Decodes(), 3);
    EXPECT_EQ(paint(3 * each), 6) << "the three kept, and three more";
    EXPECT_EQ(cache.Decodes(), 6);
    EXPECT_EQ(paint(each / 2), 7) << "the first form a paint makes is always made";
    EXPECT_EQ(paint(16 * each), 16);
    EXPECT_EQ(cache.Decodes(), 16);
}

// The threads that paint stripes of the sheet's view take the forms kept
// and make nothing: a picture without a kept form is missed (and nothing of
// it drawn), so that the view is painted again where pictures are made.
TEST(PicturePaintBudget, APaintThatMakesNothingMissesWhatIsNotKept)
{
    const QByteArray jpeg = Progressives(1, 256).front();
    PictureCache cache(PictureCache::SharedBound);
    const auto draw = [&] {
        QImage target = White(32);
        QPainter painter(&target);
        return cache.Paint(painter, QRectF(0, 0, 32, 32), jpeg);
    };
    {
        const PicturePaintBudget keptOnly(PicturePaintBudget::TMode::KeptOnly);
        EXPECT_NE(draw(), PictureCache::TDrawn::Drawn);
        EXPECT_GT(keptOnly.Missed(), 0);
        EXPECT_EQ(keptOnly.Refused(), 0) << "a miss is not told";
    }
    EXPECT_EQ(cache.Decodes(), 0);
    {
        const PicturePaintBudget budget;
        EXPECT_EQ(draw(), PictureCache::TDrawn::Drawn);
    }
    const PicturePaintBudget keptOnly(PicturePaintBudget::TMode::KeptOnly);
    EXPECT_EQ(draw(), PictureCache::TDrawn::Drawn);
    EXPECT_EQ(keptOnly.Missed(), 0);
    EXPECT_EQ(cache.Decodes(), 1);
}

// A picture past the limits of one decode is made by no paint: a paint that
// makes nothing refuses it as any other would, and misses
// nothing, but notes where it was drawn. The paint it is a part of (with
// others on other threads, which may each draw the same picture on their
// edge) counts each place once.
TEST(PicturePaintBudget, APictureNoPaintMakesIsNoMissButCountedOnceForThePaint)
{
    const QByteArray scans = PictureFiles::ProgressiveJpeg(2048, 2048, 1, 630);
    PictureCache cache(PictureCache::SharedBound);
    const auto draw = [&](const QRectF &place) {
        QImage target = White(64);
        QPainter painter(&target);
        painter.translate(8, 4);
        return cache.Paint(painter, place, scans);
    };
    std::vector<QRect> parts;
    for (int part = 0; part < 2; ++part) {
        const PicturePaintBudget keptOnly(PicturePaintBudget::TMode::KeptOnly);
        EXPECT_EQ(draw(QRectF(0, 0, 40, 20)), PictureCache::TDrawn::Refused);
        if (part == 1) {
            EXPECT_EQ(draw(QRectF(0, 30, 10, 10)), PictureCache::TDrawn::Refused);
        }
        EXPECT_EQ(keptOnly.Missed(), 0) << part;
        EXPECT_EQ(keptOnly.Refused(), 1 + part);
        parts.insert(parts.end(), keptOnly.RefusedAt().begin(), keptOnly.RefusedAt().end());
    }
    EXPECT_EQ(cache.Decodes(), 0);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts.front(), QRect(8, 4, 40, 20)) << "in device pixels";
    PicturePaintBudget paint;
    EXPECT_EQ(draw(QRectF(0, 30, 10, 10)), PictureCache::TDrawn::Refused) << "drawn by the paint itself too";
    paint.NoteRefusedIn(parts);
    EXPECT_EQ(paint.Refused(), 2) << "two places";
    paint.NoteRefusedIn({parts.front()});
    EXPECT_EQ(paint.Refused(), 2) << "a place counted once, whichever part tells it";
    EXPECT_EQ(paint.Deferred(), 0);
    paint.NoteRefusedIn({QRect(0, 0, 5, 5)});
    EXPECT_EQ(paint.Refused(), 3);
}

// A decode's work counts each component at its own resolution: colour held
// at half the resolution each way (4:2:0, as cameras write it) is a quarter
// of the samples of the brightness.
TEST(PicturePaintBudget, AJpegsWorkCountsEachComponentAtItsOwnResolution)
{
    // 40 scans of 2048 x 2048 in three components: past the work of one
    // decode at full resolution, within it with the colour halved.
    const QByteArray full = PictureFiles::ProgressiveJpeg(2048, 2048, 3, 40);
    QByteArray halved = full;
    const qsizetype frame = halved.indexOf("\xFF\xC2");
    ASSERT_GE(frame, 0);
    halved[frame + 11] = char(0x22); // the first component's sampling, 2 x 2
    Picture atFull, atHalf;
    ASSERT_TRUE(atFull.LoadFromBytes(full));
    ASSERT_TRUE(atHalf.LoadFromBytes(halved));
    EXPECT_FALSE(atFull.WithinDecodeLimits());
    EXPECT_TRUE(atHalf.WithinDecodeLimits());
    EXPECT_EQ(atHalf.Width(), 2048);
}
