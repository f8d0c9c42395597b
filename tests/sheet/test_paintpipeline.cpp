#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "platform/canvas/Canvas.h"
#include "render/FocusBlend.h"
#include "sheet/VorGrids.h"

// The sheet paints through its back buffer: pixels are read from it at 96
// dpi with the test font (宋体 9 pt). Cells are 40 x 20 pixels.
namespace {

// Records which cells the paint loop handed to the painter.
class TPaintGrid : public TVorGrid
{
public:
    TPaintGrid()
    {
        SetFont(FontData());
        SetCols(4);
        SetRows(5);
        for (int c = 0; c < GetCols(); ++c)
            SetColWidth(c, 40);
        for (int r = 0; r < GetRows(); ++r)
            SetRowHeight(r, 20);
        resize(260, 220);
    }
    bool PaintCell(Canvas &canvas, TCellInfo *cell, int xOff, int yOff, bool blackLines) override
    {
        Painted.append(QPoint(cell->GetCol(), cell->GetRow()));
        return TVorGrid::PaintCell(canvas, cell, xOff, yOff, blackLines);
    }
    void Scroll(int originX, int originY, int topRow, int leftCol)
    {
        SetScrollState(originX, originY, topRow, leftCol);
    }
    // A pixel inside the cell, clear of its lines and focus rectangle.
    QColor Inside(int row, int col) const
    {
        const QRect r = CellRect(row, col);
        return BackBuffer().pixelColor(r.left() + r.width() / 2, r.top() + 4);
    }
    QList<QPoint> Painted; // (column, row)
};

QColor Shown(TColor color)
{
    return ToQColor(color);
}

} // namespace

TEST(PaintPipeline, CellsShowTheirColoursAndTheFocusBlend)
{
    TPaintGrid grid;
    grid.EnsureCell(1, 1)->SetBackColor(0xC0C0C0);
    grid.EnsureCell(2, 2)->SetBackColor(0x00FFFF);
    grid.PaintBackBuffer();
    EXPECT_EQ(grid.Inside(1, 1), Shown(0xC0C0C0));
    EXPECT_EQ(grid.Inside(2, 2), Shown(0x00FFFF));
    EXPECT_EQ(grid.Inside(0, 0), Shown(clWhite));

    // The current cell: white becomes the focus colour, other colours blend.
    grid.SetFocusColor(0xCAB2A9);
    grid.SetCurrentCellQuiet(1, 1);
    grid.InvalidateGrid();
    grid.PaintBackBuffer();
    EXPECT_EQ(grid.Inside(1, 1), Shown(0xC6B8B2));
    grid.SetCurrentCellQuiet(0, 0);
    grid.InvalidateGrid();
    grid.PaintBackBuffer();
    EXPECT_EQ(grid.Inside(0, 0), Shown(0xCAB2A9));
    EXPECT_EQ(grid.Inside(1, 1), Shown(0xC0C0C0));

    // Selected cells blend as well, with or without a cell object.
    grid.SetSelectionQuiet(TGridRange{2, 2, 3, 3});
    grid.InvalidateGrid();
    grid.PaintBackBuffer();
    EXPECT_EQ(grid.Inside(2, 2), Shown(FocusBlend(0x00FFFF, 0xCAB2A9)));
    EXPECT_EQ(grid.Inside(3, 3), Shown(0xCAB2A9));
}

TEST(PaintPipeline, TheCurrentCellShowsAFocusRectangle)
{
    TPaintGrid grid;
    grid.SetCurrentCellQuiet(1, 2);
    grid.PaintBackBuffer();
    const QRect r = grid.CellRect(1, 2);
    // The dotted frame on the fill rectangle (one pixel in from the cell's
    // left and top): every other pixel of its top edge differs.
    int dots = 0;
    for (int x = r.left() + 1; x < r.left() + r.width(); ++x)
        dots += grid.BackBuffer().pixelColor(x, r.top() + 1) != Shown(0xCAB2A9);
    EXPECT_GE(dots, r.width() / 2 - 2);
    EXPECT_LE(dots, r.width() / 2 + 1);
}

TEST(PaintPipeline, NothingPaintsWhileTheUpdateBracketIsOpen)
{
    TPaintGrid grid;
    grid.PaintBackBuffer();
    grid.BeginUpdate();
    grid.EnsureCell(1, 1)->SetBackColor(clRed);
    grid.Painted.clear();
    grid.PaintBackBuffer();
    grid.InvalidateGrid();
    grid.PaintBackBuffer();
    EXPECT_TRUE(grid.Painted.isEmpty());
    EXPECT_EQ(grid.Inside(1, 1), Shown(clWhite));
    grid.EndUpdate();
    grid.PaintBackBuffer();
    EXPECT_EQ(grid.Inside(1, 1), Shown(clRed));
}

TEST(PaintPipeline, AChangeRepaintsOnlyItsCell)
{
    TPaintGrid grid;
    for (int r = 0; r < grid.GetRows(); ++r)
        for (int c = 0; c < grid.GetCols(); ++c)
            grid.EnsureCell(r, c)->SetText(QStringLiteral("%1%2").arg(r).arg(c));
    grid.PaintBackBuffer();
    EXPECT_EQ(grid.Painted.size(), 20);

    QRect damaged;
    grid.RepaintRecord().AddListener([&](const TRepaintEntry &entry) { damaged |= entry.Rect; });
    grid.Painted.clear();
    grid.GetCell(2, 1)->SetBackColor(clLime);
    // The cell's rectangle, grown by the 2 pixels that frames may reach out.
    EXPECT_EQ(damaged, grid.CellRect(2, 1).adjusted(-2, -2, 2, 2));
    // What a paint of that rectangle renders: the cell, and of its
    // neighbours only the edges that the rectangle reaches.
    grid.PaintBackBuffer(damaged);
    EXPECT_TRUE(grid.Painted.contains(QPoint(1, 2)));
    EXPECT_LE(grid.Painted.size(), 9);
    for (const QPoint &p : grid.Painted)
        EXPECT_LE((p - QPoint(1, 2)).manhattanLength(), 2);
    EXPECT_EQ(grid.Inside(2, 1), Shown(clLime));

    // A region asked for again is rendered again (the window may show an
    // update nobody reported).
    grid.Painted.clear();
    grid.PaintBackBuffer(damaged);
    EXPECT_EQ(grid.Painted.size(), 9);
}

TEST(PaintPipeline, PaintEventsShowTheBackBuffer)
{
    TPaintGrid grid;
    grid.EnsureCell(0, 0)->SetBackColor(clBlue);
    const QImage shown = grid.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), grid.BackBuffer().size());
    EXPECT_EQ(shown, grid.BackBuffer());
    const QRect r = grid.CellRect(0, 0);
    EXPECT_EQ(shown.pixelColor(r.center()), Shown(clBlue));
}

TEST(PaintPipeline, InvoicePageWithItsShadow)
{
    TPaintGrid grid;
    grid.SetGridType(gtInvoice);
    grid.SetOptions(WithOption(grid.GetOptions(), vgoShadow, true));
    grid.UpdatePageExtent();
    grid.PaintBackBuffer();
    const int left = grid.GetOriginX();
    const int top = grid.GetOriginY();
    const int right = left + grid.GetPageWidth();  // exclusive, shadow included
    const int bottom = top + grid.GetPageHeight(); // exclusive, shadow included
    const QImage &image = grid.BackBuffer();
    const QColor shadow = Shown(grid.GetShadowColor());
    // A 3-pixel strip right of and below the page, 3 pixels in from its top
    // and left.
    EXPECT_EQ(image.pixelColor(right - 1, top + 3), shadow);
    EXPECT_EQ(image.pixelColor(right - 3, bottom - 10), shadow);
    EXPECT_EQ(image.pixelColor(left + 3, bottom - 1), shadow);
    EXPECT_NE(image.pixelColor(right - 1, top + 2), shadow);
    EXPECT_NE(image.pixelColor(left + 2, bottom - 1), shadow);
    EXPECT_EQ(image.pixelColor(right - 4, top + 5), Shown(grid.GetColor())) << "the page";

    // Without the shadow the page has its full size: white to its last pixel.
    grid.SetOptions(WithOption(grid.GetOptions(), vgoShadow, false));
    grid.UpdatePageExtent();
    grid.PaintBackBuffer();
    const int plainRight = left + grid.GetPageWidth();
    EXPECT_EQ(plainRight, right - 3);
    EXPECT_EQ(grid.BackBuffer().pixelColor(plainRight - 1, top + 1), Shown(grid.GetColor()));
    EXPECT_EQ(grid.BackBuffer().pixelColor(plainRight, top + 3), Shown(grid.GetBackColor()));
}

TEST(PaintPipeline, AMergedRangeIsPaintedOnceFromItsFirstVisibleCell)
{
    TPaintGrid grid;
    grid.SetGridType(gtExcel);
    grid.MergeCells(0, 1, 2, 2);
    grid.EnsureCell(0, 1)->SetBackColor(clYellow);
    grid.PaintBackBuffer();
    EXPECT_EQ(grid.Painted.count(QPoint(1, 0)), 1);
    EXPECT_FALSE(grid.Painted.contains(QPoint(2, 1)));
    EXPECT_EQ(grid.Inside(1, 2), Shown(clYellow));

    // Scrolled so that its master's row is out of view: painted once, from
    // its first covered cell in view, with the master's look.
    grid.Painted.clear();
    grid.Scroll(grid.GetOriginX(), grid.GetOriginY() - 20, 1, 0);
    grid.PaintBackBuffer();
    EXPECT_EQ(grid.Painted.count(QPoint(1, 1)), 1);
    EXPECT_FALSE(grid.Painted.contains(QPoint(2, 1)));
    EXPECT_FALSE(grid.Painted.contains(QPoint(1, 2)));
    EXPECT_EQ(grid.Inside(2, 2), Shown(clYellow));
}

TEST(PaintPipeline, ScrolledCellsNeverPaintOverFrozenRows)
{
    TPaintGrid grid;
    grid.SetGridType(gtExcel);
    grid.SetFixRowCount(1);
    grid.EnsureCell(0, 0)->SetBackColor(clRed);
    grid.EnsureCell(1, 0)->SetBackColor(clBlue);
    grid.EnsureCell(3, 0)->SetBackColor(clLime);
    const QRect frozen = grid.CellRect(0, 0);
    // Two rows scrolled away: row 3 shows right under the frozen row, and
    // row 1, which lies under the frozen band, shows nowhere.
    grid.Scroll(grid.GetOriginX(), grid.GetOriginY() - 40, 3, 0);
    grid.PaintBackBuffer();
    const QImage &image = grid.BackBuffer();
    for (int y = frozen.top() + 1; y < frozen.top() + frozen.height(); ++y)
        EXPECT_EQ(image.pixelColor(frozen.left() + 10, y), Shown(clRed)) << y;
    EXPECT_EQ(grid.Inside(3, 0), Shown(clLime));
    EXPECT_EQ(grid.CellRect(3, 0).top(), frozen.top() + frozen.height());
}

TEST(PaintPipeline, ARowFittingItsTextStopsThePaintAndTheNextOneCompletes)
{
    TPaintGrid grid;
    for (int r = 0; r < grid.GetRows(); ++r)
        for (int c = 0; c < grid.GetCols(); ++c)
            grid.EnsureCell(r, c);
    TCellInfo *cell = grid.GetCell(1, 1);
    cell->SetAutoHeight(true);
    cell->SetText(QStringLiteral("一二三四五六七八九十"));
    grid.PaintBackBuffer();
    // The loop fitted row 1 before its cells and stopped there: the last
    // cell painted is the end of row 0.
    EXPECT_EQ(grid.Painted.last(), QPoint(3, 0));
    EXPECT_LT(grid.Painted.size(), 20);
    const int fitted = grid.RowHeight(1);
    EXPECT_EQ(fitted, grid.Model().CalcCellTextHeight(1, 1, cell->GetText()));
    EXPECT_GT(fitted, 20);

    // The height change made the rest stale; the next paint completes and
    // changes nothing more.
    grid.Painted.clear();
    grid.PaintBackBuffer();
    EXPECT_TRUE(grid.Painted.contains(QPoint(3, 4)));
    EXPECT_EQ(grid.RowHeight(1), fitted);
    grid.Painted.clear();
    grid.InvalidateGrid();
    grid.PaintBackBuffer();
    EXPECT_EQ(grid.Painted.size(), 20);
}

TEST(PaintPipeline, DrawingOnTheControlGoesIntoTheBackBuffer)
{
    TPaintGrid grid;
    grid.PaintBackBuffer();
    const QImage before = grid.BackBuffer().copy();
    grid.Painted.clear();
    // The sizing line: dotted XOR, drawn twice it is gone.
    grid.DrawSizingLine(QPoint(20, 70), QPoint(200, 70));
    EXPECT_NE(grid.BackBuffer(), before);
    EXPECT_TRUE(grid.Painted.isEmpty()) << "a current buffer is drawn on as it is";
    grid.DrawSizingLine(QPoint(20, 70), QPoint(200, 70));
    EXPECT_EQ(grid.BackBuffer(), before);

    // Drawn directly and shown as it is: a paint of that rectangle does not
    // render it over.
    grid.PaintOnControl(QRect(30, 30, 10, 10), [](Canvas &canvas) {
        canvas.SetBrush({clRed, bsSolid});
        canvas.FillRect(QRect(30, 30, 10, 10));
    });
    grid.PaintBackBuffer(QRegion(30, 30, 10, 10));
    EXPECT_EQ(grid.BackBuffer().pixelColor(35, 35), Shown(clRed));
}

TEST(PaintPipeline, EmptySheetsShowTheBackground)
{
    TPaintGrid grid;
    grid.SetCols(0);
    grid.PaintBackBuffer();
    EXPECT_TRUE(grid.Painted.isEmpty());
    EXPECT_EQ(grid.BackBuffer().pixelColor(100, 100), Shown(grid.GetBackColor()));
}
