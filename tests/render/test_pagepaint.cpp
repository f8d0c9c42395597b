// A sheet model with no view paints its cells where its caller says: at their
// print rectangles on a page, at a scale, without any view decoration.

#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/canvas/RecordingCanvas.h"
#include "render/CellPainter.h"

namespace {

class PagePaint : public ::testing::Test
{
protected:
    PagePaint()
    {
        sheet.SetFont(FontData()); // 宋体 9 pt: ASCII 6 pixels wide, 12 high
        sheet.SetCols(4);
        sheet.SetRows(5);
        for (int c = 0; c < 4; ++c)
            sheet.SetColWidth(c, 50 + 10 * c);
        for (int r = 0; r < 5; ++r)
            sheet.SetRowHeight(r, 20 + 4 * r);
    }
    // Draws what the painter drew of the cell object at (row, col).
    QList<RecordingCanvas::Call> Paint(const TCellGeometry &geometry, int row, int col)
    {
        canvas.ClearCalls();
        TPaintTarget target;
        target.Geometry = &geometry;
        painter.PaintCell(canvas, sheet.GetCell(row, col), target);
        return canvas.Calls();
    }
    static QList<RecordingCanvas::Call> Named(const QList<RecordingCanvas::Call> &calls, const char *name)
    {
        QList<RecordingCanvas::Call> out;
        for (const RecordingCanvas::Call &call : calls)
            if (call.Name == QLatin1String(name))
                out.append(call);
        return out;
    }

    TSheetModel sheet;
    TCellPainter painter{sheet};
    RecordingCanvas canvas{QRect(0, 0, 2000, 2000), 96, 96};
};

} // namespace

TEST_F(PagePaint, AViewlessModelPaintsACellAtItsPrintRectangle)
{
    TCellInfo *cell = sheet.EnsureCell(2, 1);
    cell->SetText(QStringLiteral("abc"));
    cell->SetBackColor(0x00C0FF);
    const QRect print = sheet.CellRectForPrint(2, 1); // x 50..110, y 44..72
    ASSERT_EQ(print, MakeRect(50, 44, 110, 72));

    struct Case
    {
        QPoint Source;
        QPoint Dest;
        double Scale;
        QRect Expected;
    };
    const Case cases[] = {
        {{}, {}, 1.0, print},
        {{40, 30}, {100, 200}, 1.0, print.translated(-40 + 100, -30 + 200)},
        // Each edge scaled on its own, halves away from zero.
        {{0, 0}, {10, 10}, 1.5, MakeRect(10 + 75, 10 + 66, 10 + 165, 10 + 108)},
    };
    for (const Case &c : cases) {
        const TPrintGeometry page(sheet, c.Source, c.Dest, c.Scale, c.Scale);
        const auto calls = Paint(page, 2, 1);
        const auto fills = Named(calls, "FillRect");
        ASSERT_FALSE(fills.isEmpty());
        // A page gets the whole span filled (no grid line left free) in the
        // cell's colour, and the text inside its margins (3 left, 2 top).
        EXPECT_EQ(fills[0].Rect, c.Expected) << c.Scale;
        EXPECT_EQ(fills[0].Brush.Color, TColor(0x00C0FF));
        const auto texts = Named(calls, "TextRect");
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0].Text, QStringLiteral("abc"));
        EXPECT_EQ(texts[0].Point.x(), c.Expected.left() + 3) << c.Scale;
        EXPECT_TRUE(Named(calls, "DrawFocusRect").isEmpty());
    }
}

TEST_F(PagePaint, AMergeIsPaintedOverItsWholePrintSpanFromAnyOfItsCells)
{
    sheet.MergeCells(1, 1, 2, 2);
    sheet.GetCell(1, 1)->SetText(QStringLiteral("merged"));
    const QRect span = sheet.CellRectForPrint(1, 1).united(sheet.CellRectForPrint(2, 2));
    const TPrintGeometry page(sheet);
    for (const auto &[row, col] : {std::pair{1, 1}, std::pair{2, 2}}) {
        const auto fills = Named(Paint(page, row, col), "FillRect");
        ASSERT_FALSE(fills.isEmpty()) << row << "," << col;
        EXPECT_EQ(fills[0].Rect, span) << row << "," << col;
    }
    // A hidden row leaves a single cell nothing to show.
    sheet.EnsureCell(4, 0)->SetText(QStringLiteral("gone"));
    sheet.SetRowHeight(4, 0);
    EXPECT_TRUE(page.SpanRect(4, 0).isEmpty());
}
