#include <gtest/gtest.h>

#include <QImage>

#include "platform/canvas/CanvasTypes.h"
#include "sheet/VorGrids.h"

// Frames of 1 to 3 pixels and their corner joins as they land in the back
// buffer. Pixels are read as letters: R red, B blue, g the grid line colour,
// w white, ? anything else. Cells are 10 x 8 pixels.
namespace {

constexpr TColor Red = 0x0000FF;
constexpr TColor Blue = 0xFF0000;

class FrameJoins : public ::testing::Test
{
protected:
    FrameJoins()
    {
        grid.SetCols(6);
        grid.SetRows(6);
        for (int c = 0; c < grid.GetCols(); ++c)
            grid.SetColWidth(c, 10);
        for (int r = 0; r < grid.GetRows(); ++r)
            grid.SetRowHeight(r, 8);
        grid.SetLineColor(0x808080);
        grid.resize(200, 150);
    }

    char At(int x, int y) const
    {
        const QColor c = grid.BackBuffer().pixelColor(x, y);
        const auto is = [&](TColor color) {
            return c == QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
        };
        if (is(Red))
            return 'R';
        if (is(Blue))
            return 'B';
        if (is(grid.GetLineColor()))
            return 'g';
        if (is(clWhite))
            return 'w';
        return '?';
    }
    // Pixels of row y from x0 to x1, both included.
    std::string Row(int y, int x0, int x1) const
    {
        std::string s;
        for (int x = x0; x <= x1; ++x)
            s += At(x, y);
        return s;
    }
    // Pixels of column x from y0 to y1, both included.
    std::string Col(int x, int y0, int y1) const
    {
        std::string s;
        for (int y = y0; y <= y1; ++y)
            s += At(x, y);
        return s;
    }
    static std::string N(char c, int count) { return std::string(size_t(count), c); }

    int L(int col) const { return grid.CellRect(0, col).left(); }
    int T(int row) const { return grid.CellRect(row, 0).top(); }

    void Frame(int row, int col, TCellSide side, int width, TColor color)
    {
        TCellInfo *cell = grid.EnsureCell(row, col);
        switch (side) {
        case TCellSide::Left:
            cell->SetLeftFrame(true), cell->SetLeftFrameWidth(width), cell->SetLeftFrameColor(color);
            break;
        case TCellSide::Top:
            cell->SetTopFrame(true), cell->SetTopFrameWidth(width), cell->SetTopFrameColor(color);
            break;
        case TCellSide::Right:
            cell->SetRightFrame(true), cell->SetRightFrameWidth(width), cell->SetRightFrameColor(color);
            break;
        case TCellSide::Bottom:
            cell->SetBottomFrame(true), cell->SetBottomFrameWidth(width), cell->SetBottomFrameColor(color);
            break;
        }
    }

    TVorGrid grid;
};

} // namespace

TEST_F(FrameJoins, TwoCellsShareATwoPixelFrame)
{
    // A = (1, 1), B = (1, 2): red 2-pixel tops, a blue 2-pixel side between.
    Frame(1, 1, TCellSide::Top, 2, Red);
    Frame(1, 2, TCellSide::Top, 2, Red);
    Frame(1, 1, TCellSide::Right, 2, Blue);
    Frame(1, 2, TCellSide::Left, 2, Blue);
    grid.PaintBackBuffer();
    const int la = L(1), lb = L(2), rb = L(3);
    const int t = T(1), b = T(2);
    // The tops run through the corner on both of their rows; the shared
    // side starts on the row below them and keeps the corner at the bottom.
    EXPECT_EQ(Row(t - 1, la - 1, rb + 1), "w" + N('R', rb - la + 1) + "w");
    EXPECT_EQ(Row(t, la - 1, rb + 1), "g" + N('R', rb - la + 1) + "g");
    EXPECT_EQ(Col(lb, t - 1, b + 1), "RR" + N('B', b - t) + "g");
    EXPECT_EQ(Col(lb - 1, t - 1, b + 1), "RR" + N('B', b - t) + "w");
    // The bottom grid lines stop at the frame on both sides.
    EXPECT_EQ(Row(b, la, rb), N('g', lb - 1 - la) + "BB" + N('g', rb - lb));
    // Inside the cells nothing but white.
    EXPECT_EQ(Row(t + 3, la + 1, lb - 2), N('w', lb - 2 - la));
    EXPECT_EQ(Row(t + 3, lb + 1, rb - 1), N('w', rb - 1 - lb));
}

TEST_F(FrameJoins, AThreePixelFrameCrossedByOnePixelFrames)
{
    // A red 3-pixel line along the bottom of row 1 over columns 1 to 3,
    // crossed by a blue 1-pixel frame right of column 1 over rows 0 to 3.
    for (int c = 1; c <= 3; ++c)
        Frame(1, c, TCellSide::Bottom, 3, Red);
    for (int r = 0; r <= 3; ++r)
        Frame(r, 1, TCellSide::Right, 1, Blue);
    grid.PaintBackBuffer();
    const int x = L(2);
    const int y = T(2);
    // The thin frame ends just above the thick line and starts just below it.
    EXPECT_EQ(Col(x, T(1), T(3)), N('B', y - 1 - T(1)) + "RRR" + N('B', T(3) - y - 1));
    // The thick line runs whole on its three rows, its ends square.
    for (int dy = -1; dy <= 1; ++dy)
        EXPECT_EQ(Row(y + dy, L(1), L(4)), N('R', L(4) - L(1) + 1)) << dy;
    EXPECT_EQ(At(L(1) - 1, y), 'g');
    EXPECT_EQ(At(L(4) + 1, y), 'g');
    // The grid line left of column 1 steps aside for it too.
    EXPECT_EQ(Col(L(1), y - 3, y + 3), "ggRRRgg");
}

TEST_F(FrameJoins, AMergedRangeInsideAFramedTable)
{
    // A table of rows 1..3 and columns 1..3 with a red 2-pixel outer frame;
    // (2, 1)-(2, 2) merged.
    for (int i = 1; i <= 3; ++i) {
        Frame(1, i, TCellSide::Top, 2, Red);
        Frame(3, i, TCellSide::Bottom, 2, Red);
        Frame(i, 1, TCellSide::Left, 2, Red);
        Frame(i, 3, TCellSide::Right, 2, Red);
    }
    grid.MergeCells(2, 1, 2, 2);
    grid.PaintBackBuffer();
    const int l = L(1), r = L(4), t = T(1), b = T(4);
    // A 2-pixel frame adds its second stroke above (left of) its line, so
    // the table covers x from l - 1 to r and y from t - 1 to b, its corners
    // square.
    EXPECT_EQ(Row(t - 1, l - 2, r + 2), "w" + N('R', r - l + 2) + "ww");
    EXPECT_EQ(Row(b, l - 2, r + 1), "g" + N('R', r - l + 2) + "g");
    EXPECT_EQ(Col(l - 1, t - 2, b + 2), "w" + N('R', b - t + 2) + "ww");
    EXPECT_EQ(Col(r, t - 2, b + 1), "g" + N('R', b - t + 2) + "g");
    // The merged range shows no line inside; its top and bottom lines run
    // on between the frames.
    EXPECT_EQ(Col(L(2), T(2), T(3)), "g" + N('w', T(3) - T(2) - 1) + "g");
    EXPECT_EQ(Row(T(2), l + 1, L(3)), N('g', L(3) - l));
    // Outside the merge the inner grid is whole.
    EXPECT_EQ(Col(L(2), T(1) + 1, T(2)), N('g', T(2) - T(1)));
}

TEST_F(FrameJoins, ALineSwitchedOffIsPaintedOverShortOfItsCorners)
{
    TCellInfo *cell = grid.EnsureCell(2, 2);
    cell->SetLeftLine(false);
    grid.PaintBackBuffer();
    // The neighbours' corner pixels stay.
    EXPECT_EQ(Col(L(2), T(2), T(3)), "g" + N('w', T(3) - T(2) - 1) + "g");
}

TEST_F(FrameJoins, WideClearAndBlackFrames)
{
    // 5 pixels draw as 3; a clear frame is the grid line.
    Frame(2, 2, TCellSide::Left, 5, Blue);
    Frame(4, 2, TCellSide::Left, 2, Blue);
    grid.EnsureCell(4, 2)->SetLeftFrameStyle(psClear);
    grid.PaintBackBuffer();
    EXPECT_EQ(Row(T(2) + 4, L(2) - 2, L(2) + 2), "wBBBw");
    EXPECT_EQ(Row(T(4) + 4, L(2) - 2, L(2) + 2), "wwgww");
}

TEST_F(FrameJoins, AThinnedTableEdgeLeavesNothingBehind)
{
    // Reference: the sheet with the thin frame from the start.
    TVorGrid reference;
    reference.SetCols(6);
    reference.SetRows(6);
    for (int c = 0; c < 6; ++c)
        reference.SetColWidth(c, 10);
    for (int r = 0; r < 6; ++r)
        reference.SetRowHeight(r, 8);
    reference.SetLineColor(0x808080);
    reference.resize(200, 150);

    const auto frameTable = [](TVorGrid &g, int width) {
        for (int i = 0; i < 6; ++i) {
            for (TCellInfo *cell : {g.EnsureCell(0, i), g.EnsureCell(i, 0), g.EnsureCell(5, i), g.EnsureCell(i, 5)}) {
                if (cell->GetRow() == 0)
                    cell->SetTopFrame(true), cell->SetTopFrameWidth(width);
                if (cell->GetCol() == 0)
                    cell->SetLeftFrame(true), cell->SetLeftFrameWidth(width);
                if (cell->GetRow() == 5)
                    cell->SetBottomFrame(true), cell->SetBottomFrameWidth(width);
                if (cell->GetCol() == 5)
                    cell->SetRightFrame(true), cell->SetRightFrameWidth(width);
            }
        }
    };
    frameTable(reference, 1);
    reference.PaintBackBuffer();

    frameTable(grid, 3);
    grid.PaintBackBuffer();
    // The thick frame reaches outside the table.
    EXPECT_EQ(At(L(0) - 1, T(2)), '?');
    frameTable(grid, 1);
    grid.PaintBackBuffer();
    const QImage &thinned = grid.BackBuffer();
    const QImage &expected = reference.BackBuffer();
    ASSERT_EQ(thinned.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < thinned.height(); ++y)
        for (int x = 0; x < thinned.width(); ++x)
            differing += thinned.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
}
