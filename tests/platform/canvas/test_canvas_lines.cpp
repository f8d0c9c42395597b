#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/canvas/Canvas.h"

// A line leaves out its last pixel whichever way it runs: the pen's start is
// drawn, its end is not.
namespace {

QImage DrawLine(QPoint from, QPoint to, int penWidth = 1, TPenStyle style = psSolid)
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QPainterCanvas canvas(painter);
    canvas.SetPen({clBlack, penWidth, style, pmCopy});
    canvas.MoveTo(from);
    canvas.LineTo(to);
    return image;
}

QList<QPoint> BlackPixels(const QImage &image)
{
    QList<QPoint> points;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(Qt::black))
                points.append(QPoint(x, y));
    return points;
}

} // namespace

TEST(CanvasLines, TheLastPixelIsLeftOutInEveryDirection)
{
    struct Case
    {
        QPoint From, To;
    };
    const Case cases[] = {
        {{2, 5}, {12, 5}},  // right
        {{12, 5}, {2, 5}},  // left
        {{5, 2}, {5, 12}},  // down
        {{5, 12}, {5, 2}},  // up
        {{2, 2}, {12, 12}}, // down-right
        {{12, 12}, {2, 2}}, // up-left
        {{12, 2}, {2, 12}}, // down-left
        {{2, 12}, {12, 2}}, // up-right
        {{2, 3}, {20, 9}},  // shallow
        {{20, 9}, {2, 3}},  // shallow, backwards
        {{3, 2}, {9, 20}},  // steep
        {{9, 20}, {3, 2}},  // steep, backwards
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("(%1,%2)->(%3,%4)")
                         .arg(c.From.x())
                         .arg(c.From.y())
                         .arg(c.To.x())
                         .arg(c.To.y())
                         .toStdString());
        const QList<QPoint> pixels = BlackPixels(DrawLine(c.From, c.To));
        const int steps = qMax(qAbs(c.To.x() - c.From.x()), qAbs(c.To.y() - c.From.y()));
        EXPECT_EQ(pixels.size(), steps);
        EXPECT_TRUE(pixels.contains(c.From)) << "the start pixel is drawn";
        EXPECT_FALSE(pixels.contains(c.To)) << "the end pixel is left out";
    }
}

TEST(CanvasLines, ADegenerateLineDrawsNothing)
{
    EXPECT_TRUE(BlackPixels(DrawLine({5, 5}, {5, 5})).isEmpty());
}

TEST(CanvasLines, StyledLinesStartTheirPatternAtTheStart)
{
    // Dots of three pixels, three apart, counted from the start pixel.
    const QImage backwards = DrawLine({20, 4}, {2, 4}, 1, psDot);
    const QImage forwards = DrawLine({2, 4}, {20, 4}, 1, psDot);
    for (int i = 0; i < 18; ++i) {
        const bool dash = (i % 6) < 3;
        EXPECT_EQ(backwards.pixelColor(20 - i, 4) == QColor(Qt::black), dash) << "backwards, pixel " << i;
        EXPECT_EQ(forwards.pixelColor(2 + i, 4) == QColor(Qt::black), dash) << "forwards, pixel " << i;
    }
    EXPECT_EQ(backwards.pixelColor(2, 4), QColor(Qt::white));
}

// A line is walked only where it can show: within the clip, and the device,
// its pixels are the ones the whole line has there, dashes included, and a
// line whose ends lie millions of pixels away costs what it shows.
TEST(CanvasLines, ClippedLinesKeepTheirPixels)
{
    struct Case
    {
        QPoint From, To;
        TPenStyle Style;
    };
    const Case cases[] = {
        {{-30, -7}, {90, 40}, psSolid},  {{90, 40}, {-30, -7}, psDot},   {{5, -60}, {30, 100}, psDash},
        {{60, 3}, {-40, 33}, psDashDot}, {{-5, 70}, {70, -5}, psSolid},  {{33, -50}, {3, 120}, psDashDotDot},
        {{-50, 12}, {120, 12}, psDot},   {{17, 90}, {17, -90}, psSolid},
    };
    const QRect clip(10, 8, 30, 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("(%1,%2)->(%3,%4) style %5")
                         .arg(c.From.x())
                         .arg(c.From.y())
                         .arg(c.To.x())
                         .arg(c.To.y())
                         .arg(int(c.Style))
                         .toStdString());
        // The whole line, on an image that holds all of it.
        QImage whole(300, 300, QImage::Format_RGB32);
        whole.fill(Qt::white);
        {
            QPainter painter(&whole);
            painter.translate(150, 150);
            QPainterCanvas canvas(painter);
            canvas.SetPen({clBlack, 1, c.Style, pmCopy});
            canvas.MoveTo(c.From);
            canvas.LineTo(c.To);
        }
        // The same line through the canvas's clip on a small image.
        QImage clipped(50, 40, QImage::Format_RGB32);
        clipped.fill(Qt::white);
        {
            QPainter painter(&clipped);
            QPainterCanvas canvas(painter);
            canvas.IntersectClipRect(clip);
            canvas.SetPen({clBlack, 1, c.Style, pmCopy});
            canvas.MoveTo(c.From);
            canvas.LineTo(c.To);
        }
        for (int y = 0; y < clipped.height(); ++y)
            for (int x = 0; x < clipped.width(); ++x) {
                const QRgb expected = clip.contains(x, y) ? whole.pixel(x + 150, y + 150) : qRgb(255, 255, 255);
                ASSERT_EQ(clipped.pixel(x, y), expected) << x << "," << y;
            }
    }

    // Ends far outside: only the visible stretch is walked.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QPainterCanvas canvas(painter);
    canvas.SetPen({clBlack, 1, psDot, pmCopy});
    canvas.MoveTo(-1000000000, -999999990);
    canvas.LineTo(1000000000, 1000000017);
    painter.end();
    EXPECT_FALSE(BlackPixels(image).isEmpty());
}

// Wide lines along an axis on an image are copied from a pattern of their
// width; they must cover exactly the pixels the painter's own round-ended
// stroke covers, at any place, length and direction, under a clip and in
// the thread that strokes a new width first.
TEST(CanvasLines, WideLinesAlongAnAxisCoverThePaintersStroke)
{
    struct Case
    {
        QPoint From, To;
        int Width;
    };
    QList<Case> cases;
    for (int width : {2, 3, 4, 6, 7, 12, 25})
        for (int length : {64, 65, 200, 401}) {
            cases.append({{37, 41}, {37 + length, 41}, width});
            cases.append({{450, 58}, {450 - length, 58}, width}); // leftwards
            cases.append({{-20, 90}, {-20 + length, 90}, width}); // starting off the image
            cases.append({{77, 19}, {77, 19 + length}, width});
            cases.append({{120, 470}, {120, 470 - length}, width}); // upwards
            cases.append({{503, -30}, {503, -30 + length}, width});
        }
    const QRect clip(10, 12, 480, 460);
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("(%1,%2)-(%3,%4) width %5")
                         .arg(c.From.x()).arg(c.From.y()).arg(c.To.x()).arg(c.To.y()).arg(c.Width).toStdString());
        QImage copied(512, 512, QImage::Format_RGB32);
        copied.fill(Qt::white);
        {
            QPainter painter(&copied);
            QPainterCanvas canvas(painter);
            canvas.IntersectClipRect(clip);
            canvas.SetPen({TColor(0x3366CC), c.Width, psSolid, pmCopy});
            canvas.MoveTo(c.From);
            canvas.LineTo(c.To);
        }
        QImage stroked(512, 512, QImage::Format_RGB32);
        stroked.fill(Qt::white);
        {
            QPainter painter(&stroked);
            painter.setClipRect(clip);
            QPen pen(QColor(0xCC, 0x66, 0x33));
            pen.setWidth(c.Width);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.drawLine(c.From, c.To);
        }
        ASSERT_EQ(copied, stroked);
    }
}
