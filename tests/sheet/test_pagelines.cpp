// Page-break lines: shown and hidden with ShowPagesLine, filled from the
// linked print component, drawn over the cells at the end of a paint.

#include <gtest/gtest.h>

#include <QImage>

#include "platform/RecordingCanvas.h"
#include "sheet/VorGrids.h"

namespace {

class PageLinesTest : public ::testing::Test
{
protected:
    PageLinesTest()
    {
        grid.SetCols(4);
        grid.SetRows(6);
        for (int c = 0; c < 4; ++c)
            grid.SetColWidth(c, 60);
        for (int r = 0; r < 6; ++r)
            grid.SetRowHeight(r, 20);
        grid.resize(500, 300);
    }
    // Links a print component whose pages are the given sheet rectangles.
    void LinkPages(const std::vector<QRect> &pages)
    {
        grid.PageLines().SetPrintLink([pages](std::vector<QRect> &rects) { rects = pages; });
    }
    int BluePixels()
    {
        grid.PaintBackBuffer();
        const QImage &image = grid.BackBuffer();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == QColor(0, 0, 255) ? 1 : 0;
        return count;
    }
    // Client offset of sheet offsets.
    QPoint SheetToClient() const
    {
        return QPoint(grid.GetOriginX() + grid.GetLeftMargin(), grid.GetOriginY() + grid.GetTopMargin());
    }

    TVorGrid grid;
};

} // namespace

TEST_F(PageLinesTest, WithoutAPrintComponentNothingIsDrawn)
{
    grid.SetShowPagesLine(true);
    EXPECT_TRUE(grid.GetShowPagesLine());
    EXPECT_TRUE(grid.PageLines().Rects().empty());
    EXPECT_EQ(BluePixels(), 0);
}

TEST_F(PageLinesTest, PagesShowOverTheCellsAndHideAgain)
{
    LinkPages({QRect(0, 0, 120, 60), QRect(0, 60, 120, 60)});
    EXPECT_TRUE(grid.PageLines().Rects().empty()) << "filled when switched on";
    grid.SetShowPagesLine(true);
    ASSERT_EQ(grid.PageLines().Rects().size(), 2u);

    const int shown = BluePixels();
    EXPECT_GT(shown, 2 * (120 + 60)) << "two outlines, two pixels wide";
    // The first page's left side, over the cells.
    const QPoint at = SheetToClient() + QPoint(0, 30);
    EXPECT_EQ(grid.BackBuffer().pixelColor(at), QColor(0, 0, 255));

    // A cell repainted under a line gets the line back at the end.
    grid.EnsureCell(1, 0)->SetBackColor(clYellow);
    EXPECT_EQ(BluePixels(), shown);

    // The print component lays out one page now: the old lines go.
    LinkPages({QRect(0, 0, 120, 60)});
    grid.RefreshPageLines();
    const int one = BluePixels();
    EXPECT_GT(one, 0);
    EXPECT_LT(one, shown);

    grid.SetShowPagesLine(false);
    EXPECT_EQ(BluePixels(), 0);
    EXPECT_EQ(grid.PageLines().Rects().size(), 1u) << "the pages are kept while hidden";

    // The print component goes: a refresh forgets the pages.
    grid.PageLines().SetPrintLink(nullptr);
    grid.RefreshPageLines();
    EXPECT_TRUE(grid.PageLines().Rects().empty());
}

TEST_F(PageLinesTest, EachPageIsOneClosedBlueLine)
{
    LinkPages({QRect(10, 20, 100, 50)});
    grid.SetShowPagesLine(true);
    RecordingCanvas canvas;
    grid.DrawPageLines(canvas);
    const QList<RecordingCanvas::Call> lines = canvas.CallsNamed(QStringLiteral("Polyline"));
    ASSERT_EQ(lines.size(), 1);
    const QPoint o = SheetToClient();
    const int l = o.x() + 10, t = o.y() + 20, r = l + 100, b = t + 50;
    EXPECT_EQ(lines[0].Points, QPolygon({QPoint(l, t), QPoint(l, b), QPoint(r, b), QPoint(r, t), QPoint(l, t)}));
    EXPECT_EQ(lines[0].Pen.Color, clBlue);
    EXPECT_EQ(lines[0].Pen.Width, 2);

    // Hidden: nothing is drawn.
    grid.SetShowPagesLine(false);
    RecordingCanvas hidden;
    grid.DrawPageLines(hidden);
    EXPECT_TRUE(hidden.Calls().isEmpty());
}
