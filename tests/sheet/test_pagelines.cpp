// Page-break lines: shown and hidden with ShowPagesLine, filled from the
// linked print component, drawn over the cells at the end of a paint.

#include <gtest/gtest.h>

#include <QImage>

#include "platform/canvas/RecordingCanvas.h"
#include "sheet/VorGrids.h"
#include "support/PageLinks.h"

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

TEST_F(PageLinesTest, PagesFollowEveryLayoutChangeOncePerChange)
{
    // Pages of 150 x 100 pixels over 4 columns of 60 and 6 rows of 20: two
    // by two.
    int asked = 0;
    LinkCountedPages(grid, 150, 100, asked);
    grid.SetShowPagesLine(true);
    ASSERT_EQ(grid.PageLines().Rects().size(), 4u);

    struct Change
    {
        const char *Name;
        std::function<void()> Apply;
    };
    const Change changes[] = {
        {"a column widened", [&] { grid.SetColWidth(0, 200); }},
        {"a row made taller", [&] { grid.SetRowHeight(1, 150); }},
        {"a row hidden", [&] { grid.SetRowHeight(1, 0); }},
        {"rows inserted", [&] { grid.InsertRows(2, 4, false); }},
        {"rows appended", [&] { grid.AppendRows(3, false); }},
        {"a row deleted", [&] { grid.DeleteRow(0); }},
        {"columns moved", [&] { grid.MoveCols(0, 1, 3); }},
        {"the default row height", [&] { grid.SetDefaultRowHeight(35); }},
        {"the default column width", [&] { grid.SetDefaultColWidth(90); }},
        {"every row in one bracket",
         [&] {
             grid.BeginUpdate();
             for (int row = 0; row < grid.GetRows(); ++row)
                 grid.SetRowHeight(row, 40 + row);
             grid.SetColWidth(2, 10);
             grid.EndUpdate();
         }},
    };
    for (const Change &change : changes) {
        const int before = asked;
        change.Apply();
        EXPECT_EQ(asked, before + 1) << change.Name;
        EXPECT_EQ(grid.PageLines().Rects(), PagesOf(grid.Model(), 150, 100)) << change.Name;
    }
    EXPECT_EQ(grid.PageLines().Rects().size(), 6u * 3u) << "the last layout: 3 x 6 pages";

    // Hidden lines are not asked for until they show again.
    grid.SetShowPagesLine(false);
    const int hidden = asked;
    grid.SetColWidth(1, 300);
    grid.SetRowHeight(0, 5);
    EXPECT_EQ(asked, hidden);
    grid.SetShowPagesLine(true);
    EXPECT_EQ(asked, hidden + 1);
    EXPECT_EQ(grid.PageLines().Rects(), PagesOf(grid.Model(), 150, 100));
}

TEST_F(PageLinesTest, NewPagesShowOnScreen)
{
    // The sheet shows 2 pages side by side; a wider column makes 4.
    int asked = 0;
    LinkCountedPages(grid, 150, 200, asked);
    grid.SetShowPagesLine(true);
    ASSERT_EQ(grid.PageLines().Rects().size(), 2u);
    const int two = BluePixels();
    const QPoint at = SheetToClient() + QPoint(300, 30);
    EXPECT_NE(grid.BackBuffer().pixelColor(at), QColor(0, 0, 255));
    grid.SetColWidth(3, 300);
    ASSERT_EQ(grid.PageLines().Rects().size(), 4u);
    // The new pages' borders are painted: at 300 pixels, past the old
    // sheet's right edge, a page begins.
    EXPECT_GT(BluePixels(), two);
    EXPECT_EQ(grid.BackBuffer().pixelColor(at), QColor(0, 0, 255));
}
