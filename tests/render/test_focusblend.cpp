#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/canvas/Canvas.h"
#include "render/FocusBlend.h"
#include "render/TextOutput.h"

TEST(FocusBlend, WhiteTakesTheFocusColourOthersAreBlended)
{
    struct Case
    {
        TColor Color, Focus, Shown;
    };
    const Case cases[] = {
        {clWhite, 0xCAB2A9, 0xCAB2A9},
        // Blue round(0.4 x 192 + 0.6 x 202) = 198, green 184, red 178.
        {0xC0C0C0, 0xCAB2A9, 0xC6B8B2},
        {clBlack, 0xCAB2A9, TColor(0x796B65)},
        // The cell's bytes as stored: a system colour is not resolved.
        {clWindow, 0xCAB2A9, TColor(0x796B67)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FocusBlend(c.Color, c.Focus), c.Shown) << std::hex << c.Color;
    // The blend alone blends white too (frames, background pictures).
    EXPECT_EQ(BlendWithFocusColor(clWhite, 0xCAB2A9), TColor(0xDFD1CB));
}

TEST(TextOutput, RaisedBoxAndCommentMarkPixels)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        QPainterCanvas canvas(painter);
        canvas.SetPen({clBlue, 3, psDash, pmCopy});
        Draw3DBox(canvas, MakeRect(5, 5, 25, 20), clYellow);
        EXPECT_EQ(canvas.GetPen().Color, clBlue) << "pen and brush are kept";
        DrawCommentMark(canvas, MakeRect(5, 5, 25, 20));
    }
    const auto at = [&](int x, int y) { return image.pixelColor(x, y); };
    EXPECT_EQ(at(10, 10), QColor(Qt::yellow));
    EXPECT_EQ(at(5, 12), QColor(Qt::white)) << "left edge";
    EXPECT_EQ(at(12, 5), QColor(Qt::white)) << "top edge";
    EXPECT_EQ(at(24, 12), QColor(128, 128, 128)) << "right edge";
    EXPECT_EQ(at(12, 19), QColor(128, 128, 128)) << "bottom edge";
    EXPECT_EQ(at(5, 19), QColor(128, 128, 128)) << "the bottom line runs to the left edge";
    EXPECT_EQ(at(4, 19), QColor(Qt::black)) << "and stops there";
    // The mark: (right - 5, top + 1) to (right - 1, top + 1) to (right - 1, top + 5).
    EXPECT_EQ(at(24, 6), QColor(Qt::red));
    EXPECT_EQ(at(21, 6), QColor(Qt::red));
    EXPECT_EQ(at(24, 9), QColor(Qt::red));
    EXPECT_EQ(at(20, 9), QColor(Qt::yellow));
}
