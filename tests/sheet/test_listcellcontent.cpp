/*
 * Checks what the cell painter draws at position (1, 1) of a 3 x 3 sheet when only the column, and
 * no cell object, describes it. The fixture sizes the sheet and centres the column's graphics, and
 * Paint draws that position onto a recording canvas and returns the calls of one name. The test
 * switches the same column from check box to radio items to picture and compares the recorded
 * rectangles with worked-out ones.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "model/VorColumn.h"
#include "platform/picture/Picture.h"
#include "platform/canvas/RecordingCanvas.h"
#include "render/CellPainter.h"
#include "sheet/VorGrids.h"
#include "support/ViewPaint.h"

// Positions without a cell object show their column's check box, radio
// items or picture. Cells are 50 x 50 with no graphic margins.
namespace {

class ListCellContent : public ::testing::Test
{
protected:
    ListCellContent()
    {
        grid.SetCols(3);
        grid.SetRows(3);
        for (int i = 0; i < 3; ++i) {
            grid.SetColWidth(i, 50);
            grid.SetRowHeight(i, 50);
        }
        grid.resize(300, 300);
        column = grid.GetColumn(1);
        column->SetGraphicLMargin(0);
        column->SetGraphicTMargin(0);
        column->SetGraphicRMargin(0);
        column->SetGraphicBMargin(0);
        column->SetGraphicHorAlign(taCenter);
        column->SetGraphicVerAlign(vtaCenter);
        // Taken after the column widths and row heights are set, since the expected rectangles are
        // offsets from it.
        r = grid.CellRect(1, 1);
    }
    QList<RecordingCanvas::Call> Paint(const char *name)
    {
        // Clearing first keeps the calls of an earlier Paint out of the result, so counts such as
        // three radio items belong to one drawing.
        canvas.ClearCalls();
        grid.CellPainter().DrawListCell(canvas, 1, 1, TViewPaint(grid).Target, false);
        QList<RecordingCanvas::Call> out;
        for (const RecordingCanvas::Call &call : canvas.Calls())
            if (call.Name == QLatin1String(name))
                out.append(call);
        return out;
    }

    TVorGrid grid;
    TVorColumn *column = nullptr;
    QRect r;
    RecordingCanvas canvas{QRect(0, 0, 1000, 1000), 96, 96};
};

} // namespace

TEST_F(ListCellContent, CheckBoxRadioItemsAndPicture)
{
    ASSERT_EQ(grid.GetCell(1, 1), nullptr);
    column->SetCellType(ctCheckBox);
    const auto frames = Paint("FrameRect");
    ASSERT_FALSE(frames.isEmpty());
    // The 11-pixel box is centred in 50 pixels: (50 - 11) / 2 gives 19 in whole pixels, both
    // across and down.
    EXPECT_EQ(frames.last().Rect, QRect(r.left() + 19, r.top() + 19, 11, 11));
    EXPECT_EQ(Paint("DrawFrameControl").value(0).Flags & DFCS_CHECKED, 0) << "never checked without a field";

    // Radio items "A", "B", "C": 15 pixels apart, none chosen.
    column->SetCellType(ctRadioButton);
    column->SetItems(QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    const auto radios = Paint("DrawFrameControl");
    ASSERT_EQ(radios.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The tops lie 0, 15 and 30 pixels down. The items start at the cell's top-left although
        // the column's graphics are centred.
        EXPECT_EQ(radios[i].Rect, QRect(r.left(), r.top() + 15 * i, 12, 12)) << i;
        EXPECT_EQ(radios[i].Flags & DFCS_CHECKED, 0) << i;
    }

    // A 100 x 50 picture kept in proportion in the 50 x 50 box: 50 x 25.
    column->SetCellType(ctEdit);
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    column->GetPicture().LoadFromBytes(bytes);
    column->SetStretch(true);
    column->SetStretchFine(true);
    const auto pictures = Paint("DrawPicture");
    ASSERT_EQ(pictures.size(), 1);
    // The picture fills the width, and the 25 pixels left over in height are halved to 12 above
    // it.
    EXPECT_EQ(pictures[0].Rect, QRect(r.left(), r.top() + 12, 50, 25));
}
