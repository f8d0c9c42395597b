// A page painted from a sheet that a view shows stays where the page puts it,
// whatever the view does: scrolling moves the view's cells, never a page's,
// and the view's decorations (focus rectangle, focus colour) stay on the
// view's own canvas.

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <QWidget>

#include "platform/canvas/RecordingCanvas.h"
#include "render/CellPainter.h"
#include "sheet/VorGrids.h"
#include "support/ViewPaint.h"

namespace {

class TScrolledGrid : public TVorGrid
{
public:
    void ScrollTo(int topRow, int leftCol)
    {
        SetScrollState(GetOriginX() - ColRight(leftCol - 1), GetOriginY() - RowBottom(topRow - 1), topRow, leftCol);
    }
};

class PaintSurfaces : public ::testing::Test
{
protected:
    PaintSurfaces()
    {
        grid.SetFont(FontData());
        grid.SetCols(8);
        grid.SetRows(30);
        grid.resize(300, 200);
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 8; ++c)
                grid.EnsureCell(r, c)->SetText(QStringLiteral("%1-%2").arg(r).arg(c));
        grid.MergeCells(12, 2, 13, 4);
    }
    // Everything the painter draws of the given positions on a page.
    QStringList PaintPage(const QList<std::pair<int, int>> &cells)
    {
        RecordingCanvas canvas(QRect(0, 0, 2000, 2000), 96, 96);
        const TPrintGeometry page(grid.Model(), QPoint(), QPoint(40, 60));
        TPaintTarget target;
        target.Geometry = &page;
        for (const auto &[row, col] : cells)
            grid.CellPainter().PaintCell(canvas, grid.GetCell(row, col), target);
        return canvas.Log();
    }

    TScrolledGrid grid;
};

} // namespace

TEST_F(PaintSurfaces, AScrolledSheetPaintsAPageAtTheSamePlace)
{
    const QList<std::pair<int, int>> cells = {{0, 0}, {12, 3}, {20, 6}, {29, 7}};
    const QStringList unscrolled = PaintPage(cells);
    ASSERT_FALSE(unscrolled.isEmpty());
    const QRect before = grid.CellRect(20, 6);

    grid.ScrollTo(15, 3);
    ASSERT_NE(grid.CellRect(20, 6), before) << "the view moved";
    EXPECT_EQ(PaintPage(cells), unscrolled);

    // Frozen rows cut the view's merges at the scroll position; a page shows
    // the whole merge all the same.
    grid.SetGridType(gtExcel);
    grid.SetFixRowCount(13);
    grid.ScrollTo(20, 0);
    ASSERT_NE(grid.CellSpanRect(13, 4), grid.CellRect(12, 2).united(grid.CellRect(13, 4))) << "the view cuts the merge";
    RecordingCanvas canvas(QRect(0, 0, 2000, 2000), 96, 96);
    const TPrintGeometry page(grid.Model(), QPoint(), QPoint(40, 60));
    TPaintTarget target;
    target.Geometry = &page;
    grid.CellPainter().PaintCell(canvas, grid.GetCell(13, 4), target);
    const QRect span = grid.Model().CellRectForPrint(12, 2).united(grid.Model().CellRectForPrint(13, 4));
    ASSERT_FALSE(canvas.CallsNamed(QStringLiteral("FillRect")).isEmpty());
    EXPECT_EQ(canvas.CallsNamed(QStringLiteral("FillRect"))[0].Rect, span.translated(40, 60));
}

TEST_F(PaintSurfaces, TheFocusRectangleStaysOnTheViewsCanvas)
{
    grid.SetCurrentCell(3, 2);
    grid.SelectRange(3, 2, 4, 3);
    ASSERT_EQ(grid.GetCurrentRow(), 3);
    const TColor cellColor = grid.GetCell(3, 2)->GetBackColor();

    RecordingCanvas onView(QRect(0, 0, 2000, 2000), 96, 96);
    const TViewPaint view(grid);
    grid.CellPainter().PaintCell(onView, grid.GetCell(3, 2), view.Target);
    ASSERT_EQ(onView.CallsNamed(QStringLiteral("DrawFocusRect")).size(), 1);
    EXPECT_NE(onView.CallsNamed(QStringLiteral("FillRect"))[0].Brush.Color, cellColor) << "the focus colour";

    RecordingCanvas onPage(QRect(0, 0, 2000, 2000), 96, 96);
    const TPrintGeometry page(grid.Model());
    TPaintTarget target;
    target.Geometry = &page;
    grid.CellPainter().PaintCell(onPage, grid.GetCell(3, 2), target);
    grid.CellPainter().DrawListCell(onPage, 5, 5, target, true);
    EXPECT_TRUE(onPage.CallsNamed(QStringLiteral("DrawFocusRect")).isEmpty());
    ASSERT_FALSE(onPage.CallsNamed(QStringLiteral("FillRect")).isEmpty());
    EXPECT_EQ(onPage.CallsNamed(QStringLiteral("FillRect"))[0].Brush.Color, cellColor) << "no focus colour";
}

// What the window shows of the sheet is its back buffer, byte for byte,
// wherever the sheet sits in its window and whether the view is copied in
// pieces or whole; a child over the sheet that is not repainted keeps its
// own pixels.
TEST(WindowPixels, TheWindowShowsTheBackBufferAndChildrenKeepTheirPixels)
{
    for (const bool parallel : {true, false}) {
        SCOPED_TRACE(parallel);
        QWidget window;
        window.resize(1000, 760);
        TVorGrid grid(&window);
        grid.SetParallelPaint(parallel);
        grid.SetCols(12);
        grid.SetRows(40);
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 12; ++c) {
                grid.EnsureCell(r, c)->SetText(QStringLiteral("%1-%2").arg(r).arg(c));
                grid.GetCell(r, c)->SetBackColor(TColor(0x102030 * ((r + c) % 5)));
            }
        grid.setGeometry(37, 23, 940, 700);
        QWidget child(&grid);
        child.setAutoFillBackground(true);
        QPalette palette = child.palette();
        palette.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
        child.setPalette(palette);
        child.setGeometry(150, 120, 200, 90);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The sheet alone is painted again: the child is not.
        grid.repaint();
        const QImage shown =
            window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage &buffer = grid.BackBuffer();
        const QRect client = grid.ClientRect();
        const QRect childRect = child.geometry();
        int compared = 0;
        for (int y = client.top(); y <= client.bottom(); y += 7) {
            for (int x = client.left(); x <= client.right(); x += 5) {
                const QRgb pixel = shown.pixel(x + 37, y + 23);
                if (childRect.contains(x, y)) {
                    ASSERT_EQ(pixel, qRgb(0x12, 0x34, 0x56)) << x << "," << y;
                } else {
                    ASSERT_EQ(pixel, buffer.pixel(x, y)) << x << "," << y;
                    ++compared;
                }
            }
        }
        EXPECT_GT(compared, 10000);
    }
}
