#include <gtest/gtest.h>

#include "platform/canvas/RecordingCanvas.h"
#include "render/TextLayout.h"
#include "render/TextOutput.h"
#include "support/platform/fonts/TestFonts.h"

// The test font is 黑体 9 pt at 96 dpi: a 12-pixel cell, ASCII characters
// 6 pixels wide, ideographs 12.
namespace {

RecordingCanvas &Measuring()
{
    static RecordingCanvas canvas;
    canvas.SetFont(GbTestFont());
    canvas.ClearCalls();
    return canvas;
}

} // namespace

TEST(TextLayout, BlocksArePlacedByTheirAlignments)
{
    const RecordingCanvas &canvas = Measuring();
    const QRect rect = MakeRect(10, 20, 110, 60); // 100 x 40
    struct Case
    {
        TAlignment Hor;
        TVerAlignment Ver;
        QRect Block;
    };
    const Case cases[] = {
        {taLeftJustify, vtaTop, QRect(10, 20, 30, 12)},
        {taRightJustify, vtaBottom, QRect(80, 48, 30, 12)},
        {taCenter, vtaCenter, QRect(45, 34, 30, 12)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MeasureTextBlock(canvas, "abcde", 0, c.Ver, c.Hor, rect), c.Block);

    // Lines split at CR, LF or both; empty lines take no room.
    EXPECT_EQ(MeasureTextBlock(canvas, "ab\r\n\nabcd\r", 0, vtaTop, taLeftJustify, rect), QRect(10, 20, 24, 24));
    // A turned line takes its turned box: 90 degrees swaps width and height.
    EXPECT_EQ(MeasureTextBlock(canvas, "abcde", 90, vtaTop, taLeftJustify, rect), QRect(10, 20, 12, 30));
    // Too large: centred blocks start at the rectangle, right- and
    // bottom-aligned ones before it.
    const QRect small = MakeRect(0, 0, 20, 8);
    EXPECT_EQ(MeasureTextBlock(canvas, "abcde", 0, vtaCenter, taCenter, small).topLeft(), QPoint(0, 0));
    EXPECT_EQ(MeasureTextBlock(canvas, "abcde", 0, vtaBottom, taRightJustify, small).topLeft(), QPoint(-10, -4));
}

TEST(TextLayout, WideTextIsMeasuredAsItIsDrawn)
{
    // Characters outside the ANSI code page measure as themselves, not as "?".
    const RecordingCanvas &canvas = Measuring();
    const QString text = QStringLiteral("肝𝐀é");
    const QRect block = MeasureTextBlock(canvas, text, 0, vtaTop, taLeftJustify, QRect(0, 0, 100, 20));
    EXPECT_EQ(block.width(), canvas.TextWidth(text));
    EXPECT_NE(block.width(), canvas.TextWidth(QStringLiteral("???")));
    EXPECT_EQ(canvas.TextWidth(QStringLiteral("肝")), 12);
}

TEST(TextLayout, VerticalTextFillsColumnsLeftToRight)
{
    const RecordingCanvas &canvas = Measuring();
    // Upright letters 12 high, the bracket on its side (its width, 6, as
    // height), a space 1 pixel; 2 pixels between characters.
    TVerticalText layout = LayoutVerticalText(canvas, QStringLiteral("肝(胆 脾"), 2, 100);
    ASSERT_EQ(layout.Columns.size(), 1u);
    EXPECT_EQ(layout.Columns[0].Height, 12 + 2 + 6 + 2 + 12 + 2 + 1 + 2 + 12);
    EXPECT_TRUE(layout.Glyphs[1].Sideways);
    EXPECT_EQ(layout.Glyphs[1].Width, 12) << "turned: its height across the column";
    EXPECT_EQ(layout.ColumnWidth, 12);

    // A column ends after the character that fills it exactly, and before one
    // that would overflow it.
    layout = LayoutVerticalText(canvas, QStringLiteral("一二三四五"), 0, 36);
    ASSERT_EQ(layout.Columns.size(), 2u);
    EXPECT_EQ(layout.Columns[0].Count, 3);
    EXPECT_EQ(layout.Columns[1].First, 3);
    EXPECT_EQ(layout.Columns[1].Count, 2);
    EXPECT_EQ(layout.BlockWidth(), 12 + 2 + 12);
    layout = LayoutVerticalText(canvas, QStringLiteral("一二三"), 2, 30);
    ASSERT_EQ(layout.Columns.size(), 2u);
    EXPECT_EQ(layout.Columns[0].Count, 2) << "12 + 2 + 12 fits 30, a third does not";
    EXPECT_EQ(layout.BlockHeight, 26);

    // A character taller than the rectangle ends its column at once; the
    // layout never loops.
    layout = LayoutVerticalText(canvas, QStringLiteral("一二"), 0, 5);
    EXPECT_EQ(layout.Columns.size(), 2u);
    EXPECT_TRUE(LayoutVerticalText(canvas, QString(), 0, 50).Columns.empty());
}

TEST(TextLayout, VerticalTextIsDrawnCharacterByCharacter)
{
    RecordingCanvas &canvas = Measuring();
    const QRect rect = MakeRect(10, 10, 60, 46); // 50 x 36
    DrawVerticalText(canvas, 0, rect, QStringLiteral("一二三(五"), taLeftJustify, vtaTop);
    const QList<RecordingCanvas::Call> calls = canvas.CallsNamed("TextRect");
    ASSERT_EQ(calls.size(), 5);
    // First column from the block's top-left, 12 pixels a character.
    EXPECT_EQ(calls[0].Point, QPoint(10, 10));
    EXPECT_EQ(calls[1].Point, QPoint(10, 22));
    EXPECT_EQ(calls[2].Point, QPoint(10, 34));
    // The last column, 2 pixels right of the first, centred in the block:
    // the bracket 6 high, "五" 12 -> 18 of 36 -> 9 down.
    EXPECT_EQ(calls[3].Font.Orientation, 2700) << "the bracket is drawn turned";
    EXPECT_EQ(calls[4].Point, QPoint(24, 10 + 9 + 6));
    EXPECT_EQ(calls[4].Font.Orientation, 0);
    for (const RecordingCanvas::Call &call : calls)
        EXPECT_EQ(call.Rect, rect) << "each character is clipped to the rectangle";
}

// Vertical text wider than its cell draws the columns that show in the
// cell, each character at its place, and none of the others: left-aligned
// and centred blocks from the cell's left edge, a right-aligned one from
// its right edge. 20 ideographs in a cell 36 high make 7 columns, 12 wide
// and 2 apart (96 pixels), of which a 30-pixel cell shows three.
TEST(TextLayout, VerticalTextWiderThanItsCellDrawsTheColumnsThatShow)
{
    const QString text = QStringLiteral("一二三四五六七八九十百千万亿甲乙丙丁戊己");
    const QRect rect = MakeRect(100, 10, 130, 46); // 30 x 36
    constexpr int PerColumn = 3;
    constexpr int Columns = 7;
    const struct
    {
        TAlignment Hor;
        int BlockLeft;
        QList<int> Shown; // the columns in the cell, from 0
    } cases[] = {
        {taLeftJustify, 100, {0, 1, 2}},
        {taCenter, 100, {0, 1, 2}}, // wider than the cell: from its left edge
        {taRightJustify, 130 - 96, {4, 5, 6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Hor));
        RecordingCanvas &canvas = Measuring();
        DrawVerticalText(canvas, 0, rect, text, c.Hor, vtaTop);
        QStringList expected;
        for (const int column : c.Shown) {
            const int first = column * PerColumn;
            const int count = qMin<int>(PerColumn, int(text.size()) - first);
            // The last, shorter column is centred in the block's 36 pixels.
            const int top = column == Columns - 1 ? 10 + (36 - count * 12) / 2 : 10;
            for (int k = 0; k < count; ++k)
                expected.append(QStringLiteral("%1 at %2,%3")
                                    .arg(text[first + k])
                                    .arg(c.BlockLeft + column * 14)
                                    .arg(top + k * 12));
        }
        QStringList drawn;
        for (const RecordingCanvas::Call &call : canvas.CallsNamed("TextRect")) {
            drawn.append(QStringLiteral("%1 at %2,%3").arg(call.Text).arg(call.Point.x()).arg(call.Point.y()));
            EXPECT_EQ(call.Rect, rect);
        }
        EXPECT_EQ(drawn, expected);
    }
}

TEST(TextLayout, WrappedTextIsPlacedByItsVerticalAlignment)
{
    RecordingCanvas &canvas = Measuring();
    const QRect box = MakeRect(0, 0, 60, 100);
    const QString text = QStringLiteral("一二三四五六七");
    const int height = WrappedTextHeight(canvas, text, box, taLeftJustify);
    EXPECT_EQ(height, 24) << "five ideographs to a 60-pixel line";
    canvas.ClearCalls();
    DrawWrappedText(canvas, text, box, taCenter, vtaBottom, height);
    QList<RecordingCanvas::Call> calls = canvas.CallsNamed("DrawText");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].Rect.top(), 76);
    EXPECT_EQ(calls[0].Flags, DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    EXPECT_EQ(calls[0].ClipBox, box);

    // Centred text taller than its box is cut at both ends.
    canvas.ClearCalls();
    DrawWrappedText(canvas, text, MakeRect(0, 0, 60, 10), taLeftJustify, vtaCenter, height);
    calls = canvas.CallsNamed("DrawText");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].Rect.top(), -7);
}

TEST(TextLayout, ShrinkingEndsAndNeverGrows)
{
    RecordingCanvas canvas;
    FontData font = GbTestFont();
    font.Size = 20;
    canvas.SetFont(font);
    const QString text = QStringLiteral("abcdefghij"); // 10 characters of half an em

    // Fits with 2 pixels to spare: nothing changes.
    const int width = canvas.TextWidth(text);
    ShrinkFontToFit(canvas, text, QRect(0, 0, width + 2, 20));
    EXPECT_EQ(canvas.GetFont().Size, 20);

    // Twice as wide as the room: about half the size, and it fits.
    ShrinkFontToFit(canvas, text, QRect(0, 0, width / 2, 20));
    EXPECT_LE(canvas.GetFont().Size, 10);
    EXPECT_GE(canvas.GetFont().Size, 8);
    EXPECT_LE(canvas.TextWidth(text), width / 2);

    // No room at all: the smallest size, and the shrinking ends.
    for (int room : {0, 1, -5}) {
        canvas.SetFont(font);
        ShrinkFontToFit(canvas, text, QRect(0, 0, room, 20));
        EXPECT_EQ(canvas.GetFont().Size, 1) << room;
    }
    // Nothing to measure: nothing changes.
    canvas.SetFont(font);
    ShrinkFontToFit(canvas, QString(), QRect(0, 0, 0, 20));
    EXPECT_EQ(canvas.GetFont().Size, 20);
}

TEST(TextOutput, RotatedFontsAndTurnedText)
{
    FontData font;
    font.Name = QStringLiteral("DEFAULT");
    const FontData turned = CreateRotatedFont(font, 90);
    EXPECT_EQ(turned.Name, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(turned.Orientation, 900);
    font.Name = QStringLiteral("宋体");
    EXPECT_EQ(CreateRotatedFont(font, 30).Name, QStringLiteral("宋体"));

    // Turned 90 degrees the text's origin lies at the bottom-left of its
    // box: 30 pixels below the box's top for a 30-pixel text.
    RecordingCanvas canvas;
    canvas.SetFont(GbTestFont());
    DrawRotatedText(canvas, QRect(0, 0, 100, 100), 10, 20, "abcde", 90);
    const QList<RecordingCanvas::Call> calls = canvas.CallsNamed("TextRect");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].Point, QPoint(10, 50));
    EXPECT_EQ(calls[0].Font.Orientation, 900);
    EXPECT_EQ(canvas.GetFont().Orientation, 0) << "the canvas keeps its upright font";
}
