#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "platform/picture/Picture.h"
#include "platform/canvas/RecordingCanvas.h"
#include "render/CellMarks.h"
#include "render/CellPainter.h"
#include "sheet/VorGrids.h"
#include "support/ViewPaint.h"

// Where pictures, check marks and radio items go in a cell, and the sheet's
// background picture with its focus-blended copy. Cells are 200 x 200 with
// no graphic margins, so the graphic box is the cell rectangle.
namespace {

QByteArray BitmapBytes(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

class CellGraphics : public ::testing::Test
{
protected:
    CellGraphics()
    {
        grid.SetCols(3);
        grid.SetRows(3);
        for (int i = 0; i < 3; ++i) {
            grid.SetColWidth(i, 200);
            grid.SetRowHeight(i, 200);
        }
        grid.resize(700, 700);
        cell = grid.EnsureCell(1, 1);
        cell->SetGraphicLMargin(0);
        cell->SetGraphicTMargin(0);
        cell->SetGraphicRMargin(0);
        cell->SetGraphicBMargin(0);
        r = grid.CellRect(1, 1);
    }
    QList<RecordingCanvas::Call> Paint(const char *name)
    {
        canvas.ClearCalls();
        const TViewPaint view(grid);
        grid.CellPainter().PaintCell(canvas, cell, view.Target);
        QList<RecordingCanvas::Call> out;
        for (const RecordingCanvas::Call &call : canvas.Calls())
            if (call.Name == QLatin1String(name))
                out.append(call);
        return out;
    }

    TVorGrid grid;
    TCellInfo *cell = nullptr;
    QRect r;
    RecordingCanvas canvas{QRect(0, 0, 1000, 1000), 96, 96};
};

} // namespace

TEST(CellMarks, PlacementAndFitting)
{
    // Centred boxes start (free space) div 2 in, toward zero, not clamped.
    EXPECT_EQ(PlaceBox(QRect(10, 20, 30, 20), 11, 11, 2, 2), QRect(19, 24, 11, 11));
    EXPECT_EQ(PlaceBox(QRect(10, 20, 30, 20), 11, 11, 1, 1), QRect(29, 29, 11, 11));
    EXPECT_EQ(PlaceBox(QRect(10, 20, 5, 5), 8, 8, 2, 2), QRect(9, 19, 8, 8));
    struct Case
    {
        QSize Natural, Box;
        bool Stretch, Fine;
        QSize Expected;
    };
    const Case cases[] = {
        {{100, 50}, {200, 200}, true, true, {200, 100}},
        {{100, 50}, {200, 200}, true, false, {200, 200}},
        {{100, 50}, {200, 200}, false, false, {100, 50}},
        {{100, 50}, {50, 50}, true, true, {50, 25}},
        {{50, 100}, {200, 100}, true, true, {50, 100}},
        {{100, 50}, {0, 50}, true, true, {0, 0}}, // margins as large as the cell
    };
    for (const Case &c : cases)
        EXPECT_EQ(FittedPictureSize(c.Natural, c.Box, c.Stretch, c.Fine), c.Expected) << c.Natural.width();
}

TEST_F(CellGraphics, PicturesArePlacedStretchedAndTiled)
{
    cell->GetGraphic().LoadFromBytes(BitmapBytes(100, 50, Qt::red));
    struct Case
    {
        bool Stretch, Fine;
        TAlignment Hor;
        TVerAlignment Ver;
        QRect Expected;
    };
    const Case cases[] = {
        {false, false, taCenter, vtaCenter, QRect(r.left() + 50, r.top() + 75, 100, 50)},
        {false, false, taRightJustify, vtaBottom, QRect(r.left() + 100, r.top() + 150, 100, 50)},
        {true, true, taLeftJustify, vtaTop, QRect(r.left(), r.top(), 200, 100)},
        {true, true, taCenter, vtaBottom, QRect(r.left(), r.top() + 100, 200, 100)},
        {true, false, taCenter, vtaCenter, QRect(r.left(), r.top(), 200, 200)},
    };
    for (const Case &c : cases) {
        cell->SetStretch(c.Stretch);
        cell->SetStretchFine(c.Fine);
        cell->SetGraphicHorAlign(c.Hor);
        cell->SetGraphicVerAlign(c.Ver);
        const auto drawn = Paint("DrawPicture");
        ASSERT_EQ(drawn.size(), 1);
        EXPECT_EQ(drawn[0].Rect, c.Expected) << c.Stretch << c.Fine << int(c.Hor) << int(c.Ver);
    }
    // Tiled: one image of the box's size, copied once.
    cell->SetStretch(false);
    cell->SetTileGraphic(true);
    cell->SetGraphicRMargin(160);
    cell->SetGraphicBMargin(180); // a 40 x 20 box
    const auto tiles = Paint("Draw");
    ASSERT_EQ(tiles.size(), 1);
    EXPECT_EQ(tiles[0].Rect, QRect(r.left(), r.top(), 40, 20));
}

TEST_F(CellGraphics, CheckAndRadioMarks)
{
    // A check box centred in a 30 x 20 box: left + 9, top + 4.
    cell->SetCellType(ctCheckBox);
    cell->SetGraphicRMargin(170);
    cell->SetGraphicBMargin(180);
    cell->SetGraphicHorAlign(taCenter);
    cell->SetGraphicVerAlign(vtaCenter);
    const auto frames = Paint("FrameRect");
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.last().Rect, QRect(r.left() + 9, r.top() + 4, 11, 11));
    const auto boxes = Paint("DrawFrameControl");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Flags & DFCS_CHECKED, 0);
    cell->SetChecked(true);
    EXPECT_NE(Paint("DrawFrameControl")[0].Flags & DFCS_CHECKED, 0);

    // Three radio items every 15 pixels from the box top, the second chosen.
    cell->SetCellType(ctRadioButton);
    cell->SetGraphicRMargin(0);
    cell->SetGraphicBMargin(0);
    cell->SetItems(QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    cell->SetItemIndex(1);
    const auto radios = Paint("DrawFrameControl");
    ASSERT_EQ(radios.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(radios[i].Rect, QRect(r.left(), r.top() + 15 * i, 12, 12)) << i;
        EXPECT_EQ((radios[i].Flags & DFCS_CHECKED) != 0, i == 1) << i;
        EXPECT_NE(radios[i].Flags & DFCS_BUTTONRADIO, 0);
    }
}

TEST_F(CellGraphics, TheBackgroundPictureAndItsFocusBlendedCopy)
{
    grid.GetBackGround().LoadFromBytes(BitmapBytes(8, 8, Qt::white));
    grid.SetTileBackGround(true);
    grid.SetFocusColor(0xCAB2A9);
    grid.SetCurrentCellQuiet(1, 1);
    grid.PaintBackBuffer();
    const QPoint inside = r.center();
    EXPECT_EQ(grid.BackBuffer().pixelColor(inside), QColor(203, 209, 223));
    const QRect other = grid.CellRect(2, 2);
    EXPECT_EQ(grid.BackBuffer().pixelColor(other.center()), QColor(Qt::white));

    // A new focus colour gives a new blended copy.
    grid.SetFocusColor(0x000000);
    grid.InvalidateGrid();
    grid.PaintBackBuffer();
    EXPECT_EQ(grid.BackBuffer().pixelColor(inside), QColor(102, 102, 102));
}
