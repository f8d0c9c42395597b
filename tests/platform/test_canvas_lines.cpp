#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/Canvas.h"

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
