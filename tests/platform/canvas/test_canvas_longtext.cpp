// Long lines of text cost what shows of them: the canvases draw the part of a
// line that reaches into what can show, and that part draws the same pixels
// there as the whole line does, placed left, right or centred, cut with an
// ellipsis or not.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>

#include "platform/Dpi.h"
#include "platform/canvas/Canvas.h"

namespace {

// A long line of Latin letters, digits, Chinese characters, a character
// outside the basic plane and a combining mark, each stretch different.
QString LongLine(int units)
{
    QString text;
    for (int i = 0; text.size() < units; ++i)
        text += QStringLiteral("Row %1 第%2行 e\u0301 \U00020000 ").arg(i).arg(i % 97);
    return text.left(units);
}

FontData CellFont()
{
    FontData font; // 宋体
    font.Size = 11;
    return font;
}

// The width of text in the cells' font.
int WidthOf(const QString &text)
{
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter painter(&probe);
    QPainterCanvas canvas(painter);
    canvas.SetFont(CellFont());
    return canvas.TextWidth(text);
}

// The line drawn at x in pieces short enough never to be cut, each where
// the whole line puts it; a piece ends before the unit that `cut` allows
// after at least 60 units.
void DrawInPieces(Canvas &canvas, const QRect &clip, int x, int y, const QString &text,
                  const std::function<bool(const QString &, qsizetype)> &cut)
{
    qsizetype start = 0;
    int offset = 0;
    while (start < text.size()) {
        qsizetype end = qMin(text.size(), start + 60);
        while (end < text.size() && !cut(text, end))
            ++end;
        const QString piece = text.mid(start, end - start);
        canvas.TextRect(clip, x + offset, y, piece);
        offset += canvas.TextWidth(piece);
        start = end;
    }
}

bool AtSpace(const QString &text, qsizetype at)
{
    return text[at] == u' ';
}

void DrawInPieces(Canvas &canvas, const QRect &clip, int x, int y, const QString &text)
{
    DrawInPieces(canvas, clip, x, y, text, AtSpace);
}

QImage Draw(bool textImages, const std::function<void(Canvas &)> &draw)
{
    QImage image(400, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QPainterCanvas canvas(painter);
    canvas.SetTextImages(textImages);
    canvas.SetFont(CellFont());
    canvas.SetBrushStyle(bsClear);
    draw(canvas);
    return image;
}

qsizetype Inked(const QImage &image)
{
    qsizetype count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}

// A line of thousands of units placed left, right and centred in a cell
// narrower than it, by TextRect, TextOut and DrawText (with and without an
// end ellipsis): the pixels are those of the line drawn whole.
TEST(LongText, ALongLineDrawsThePixelsOfTheWholeLine)
{
    ScreenDpi::SetOverride(96, 96);
    const QString text = LongLine(6000);
    const QRect cell(30, 10, 300, 30);
    const struct
    {
        const char *name;
        std::function<void(Canvas &)> draw;
        std::function<void(Canvas &)> whole;
    } cases[] = {
        {"left", [&](Canvas &c) { c.TextRect(cell, cell.left(), 12, text); },
         [&](Canvas &c) { DrawInPieces(c, cell, cell.left(), 12, text); }},
        {"right", [&](Canvas &c) { c.TextRect(cell, RightEdge(cell) - c.TextWidth(text), 12, text); },
         [&](Canvas &c) { DrawInPieces(c, cell, RightEdge(cell) - c.TextWidth(text), 12, text); }},
        {"centred",
         [&](Canvas &c) { c.TextRect(cell, cell.left() + (cell.width() - c.TextWidth(text)) / 2, 12, text); },
         [&](Canvas &c) { DrawInPieces(c, cell, cell.left() + (cell.width() - c.TextWidth(text)) / 2, 12, text); }},
        {"far left", [&](Canvas &c) { c.TextRect(cell, -c.TextWidth(text.left(4000)), 12, text); },
         [&](Canvas &c) { DrawInPieces(c, cell, -c.TextWidth(text.left(4000)), 12, text); }},
        {"out", [&](Canvas &c) { c.TextOut(-c.TextWidth(text.left(3000)), 12, text); },
         [&](Canvas &c) { DrawInPieces(c, QRect(0, 0, 400, 60), -c.TextWidth(text.left(3000)), 12, text); }},
        {"drawn right",
         [&](Canvas &c) {
             QRect r = cell;
             c.DrawText(text, r, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
         },
         [&](Canvas &c) { DrawInPieces(c, cell, RightEdge(cell) - c.TextWidth(text), cell.top(), text); }},
        {"drawn centred",
         [&](Canvas &c) {
             QRect r = cell;
             c.DrawText(text, r, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
         },
         [&](Canvas &c) {
             DrawInPieces(c, cell, cell.left() + (cell.width() - c.TextWidth(text)) / 2, cell.top(), text);
         }},
        {"end ellipsis",
         [&](Canvas &c) {
             QRect r = cell;
             c.DrawText(text, r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
         },
         [&](Canvas &c) {
             QRect r = cell;
             c.DrawText(text.left(200), r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
         }},
    };
    for (const bool textImages : {false, true}) {
        // Pieces are the whole line where nothing is cut: a line short
        // enough to be drawn whole draws as its pieces.
        const QString shortLine = text.left(250);
        EXPECT_TRUE(Draw(textImages, [&](Canvas &c) { c.TextRect(cell, cell.left(), 12, shortLine); }) ==
                    Draw(textImages, [&](Canvas &c) { DrawInPieces(c, cell, cell.left(), 12, shortLine); }));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (textImages ? " from text images" : " from glyphs"));
            const QImage drawn = Draw(textImages, c.draw);
            EXPECT_GT(Inked(drawn), 500);
            EXPECT_TRUE(drawn == Draw(textImages, c.whole));
        }
    }
}

// A long turned line, its visible middle far from either end, draws the
// pixels of the line drawn whole in the same frame: at right angles turned
// by the canvas, and at others as pieces on a painter turned beforehand.
TEST(LongText, ATurnedLongLineDrawsThePixelsOfTheWholeLine)
{
    ScreenDpi::SetOverride(96, 96);
    const QString text = LongLine(6000);
    const int along = WidthOf(text.left(3000));
    const QRect image(0, 0, 400, 400);
    const auto turned = [&](int angle, const std::function<void(Canvas &)> &draw) {
        QImage drawn(image.size(), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        QPainterCanvas canvas(painter);
        canvas.SetFont(CellFont());
        canvas.SetBrushStyle(bsClear);
        FontData font = CellFont();
        font.Orientation = angle * 10;
        canvas.SetFont(font);
        draw(canvas);
        return drawn;
    };
    for (const int angle : {90, 270, 45, 300}) {
        SCOPED_TRACE(angle);
        // The line's origin lies so far back along it that its middle
        // crosses the image's centre.
        const double radians = angle * M_PI / 180;
        const int x = 200 - int(std::lround(along * std::cos(radians)));
        const int y = 200 + int(std::lround(along * std::sin(radians)));
        const QImage drawn = turned(angle, [&](Canvas &c) { c.TextRect(image, x, y, text); });
        EXPECT_GT(Inked(drawn), 500);
        QImage whole(image.size(), QImage::Format_RGB32);
        whole.fill(Qt::white);
        {
            QPainter painter(&whole);
            painter.translate(x, y);
            painter.rotate(-angle);
            QPainterCanvas canvas(painter);
            canvas.SetFont(CellFont());
            canvas.SetBrushStyle(bsClear);
            DrawInPieces(canvas, QRect(-100000, -1000, 200000, 2000), 0, 0, text);
        }
        EXPECT_TRUE(drawn == whole);
        // TextOut cuts to what the canvas shows.
        EXPECT_TRUE(turned(angle, [&](Canvas &c) { c.TextOut(x, y, text); }) == whole);
    }
}

// Right-to-left words inside a long left-to-right line keep their order and
// place wherever the line is cut: only between two left-to-right letters,
// where no reordered run can be.
TEST(LongText, RightToLeftWordsInALongLineStayInPlace)
{
    ScreenDpi::SetOverride(96, 96);
    QString text;
    for (int i = 0; text.size() < 5000; ++i)
        text += QStringLiteral("word%1 \u05E9\u05DC\u05D5\u05DD %2 abc ").arg(i).arg(i * 7);
    const QRect cell(30, 10, 300, 30);
    const auto betweenLetters = [](const QString &t, qsizetype at) { return t[at] == u'c' && t[at - 1] == u'b'; };
    for (const int shift : {0, 2000, 4000}) {
        SCOPED_TRACE(shift);
        const int x = cell.left() - WidthOf(text.left(shift));
        const QImage drawn = Draw(false, [&](Canvas &c) { c.TextRect(cell, x, 12, text); });
        EXPECT_GT(Inked(drawn), 500);
        EXPECT_TRUE(drawn == Draw(false, [&](Canvas &c) { DrawInPieces(c, cell, x, 12, text, betweenLetters); }));
    }
}

} // namespace
