#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <vector>

#include "sheet/VorGrids.h"

// Rows and columns appended or inserted next to a line whose outer edge
// carries a frame, or has its grid line switched off: the new line takes the
// shared edge over, so that its own grid line does not paint over the frame
// or bring the switched-off line back. The sheet then paints exactly as one
// that had the new line from the start.
namespace {

constexpr TColor Red = 0x0000FF;

enum class TBorder { Frame, LineOff };

// Puts the border on the far edge (bottom, or right for columns) of every
// cell of the line.
void SetFarBorder(TVorGrid &grid, bool rows, int line, TBorder border)
{
    const int places = rows ? grid.GetCols() : grid.GetRows();
    for (int place = 0; place < places; ++place) {
        TCellInfo *cell = rows ? grid.EnsureCell(line, place) : grid.EnsureCell(place, line);
        if (border == TBorder::LineOff) {
            rows ? cell->SetBottomLine(false) : cell->SetRightLine(false);
        } else if (rows) {
            cell->SetBottomFrame(true);
            cell->SetBottomFrameWidth(2);
            cell->SetBottomFrameColor(Red);
        } else {
            cell->SetRightFrame(true);
            cell->SetRightFrameWidth(2);
            cell->SetRightFrameColor(Red);
        }
    }
}

void MakeSheet(TVorGrid &grid, int rows, int cols)
{
    grid.SetCols(cols);
    grid.SetRows(rows);
    grid.SetLineColor(0x808080);
    grid.resize(420, 300);
}

// Where two pictures differ first, and how often; empty when they do not.
std::string Difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return "sizes differ";
    int count = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                first = QPoint(x, y);
    if (count == 0)
        return {};
    return std::to_string(count) + " pixels, first at (" + std::to_string(first.x()) + ", " +
           std::to_string(first.y()) + ")";
}

// Both sides of the edge between line `line` and the one after it say the
// same (line flag, frame flag, width, colour).
void ExpectSharedEdge(const TVorGrid &grid, bool rows, int line)
{
    const int places = rows ? grid.GetCols() : grid.GetRows();
    for (int place = 0; place < places; ++place) {
        const TCellInfo *before = rows ? grid.GetCell(line, place) : grid.GetCell(place, line);
        const TCellInfo *after = rows ? grid.GetCell(line + 1, place) : grid.GetCell(place, line + 1);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr) << "the new line carries the edge in a cell of its own";
        if (rows) {
            EXPECT_EQ(after->GetTopLine(), before->GetBottomLine()) << place;
            EXPECT_EQ(after->GetTopFrame(), before->GetBottomFrame()) << place;
            EXPECT_EQ(after->GetTopFrameWidth(), before->GetBottomFrameWidth()) << place;
            EXPECT_EQ(after->GetTopFrameColor(), before->GetBottomFrameColor()) << place;
        } else {
            EXPECT_EQ(after->GetLeftLine(), before->GetRightLine()) << place;
            EXPECT_EQ(after->GetLeftFrame(), before->GetRightFrame()) << place;
            EXPECT_EQ(after->GetLeftFrameWidth(), before->GetRightFrameWidth()) << place;
            EXPECT_EQ(after->GetLeftFrameColor(), before->GetRightFrameColor()) << place;
        }
    }
}

} // namespace

TEST(NewLineBorders, AppendedAndInsertedLinesTakeOverTheEdgeTheyShare)
{
    struct Case
    {
        const char *Name;
        bool Rows;
        std::function<void(TVorGrid &)> Change;
        int Lines;                     // rows (columns) afterwards
        std::vector<int> BorderedLines; // of a sheet made with them at once
    };
    // A 3 x 3 sheet whose last row (column) carries the border.
    const Case cases[] = {
        {"row appended", true, [](TVorGrid &g) { g.AppendRows(1, false); }, 4, {2}},
        {"row appended with formats", true, [](TVorGrid &g) { g.AppendRows(1, true); }, 4, {2, 3}},
        {"row inserted above the appended one", true,
         [](TVorGrid &g) {
             g.AppendRows(1, false);
             g.InsertRows(3, 1, false);
         },
         5, {2, 3}},
        {"row inserted with formats above the appended one", true,
         [](TVorGrid &g) {
             g.AppendRows(1, false);
             g.InsertRows(3, 1, true);
         },
         5, {2, 3}},
        {"column appended", false, [](TVorGrid &g) { g.AppendCols(1, false); }, 4, {2}},
        {"column appended with formats", false, [](TVorGrid &g) { g.AppendCols(1, true); }, 4, {2, 3}},
        {"column inserted before the appended one", false,
         [](TVorGrid &g) {
             g.AppendCols(1, false);
             g.InsertCols(3, 1);
         },
         5, {2, 3}},
    };
    for (const TBorder border : {TBorder::Frame, TBorder::LineOff}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (border == TBorder::Frame ? ", frame" : ", line off"));
            TVorGrid grid;
            MakeSheet(grid, 3, 3);
            SetFarBorder(grid, c.Rows, 2, border);
            c.Change(grid);
            ASSERT_EQ(c.Rows ? grid.GetRows() : grid.GetCols(), c.Lines);
            ExpectSharedEdge(grid, c.Rows, 2);

            TVorGrid made;
            MakeSheet(made, c.Rows ? c.Lines : 3, c.Rows ? 3 : c.Lines);
            for (const int line : c.BorderedLines)
                SetFarBorder(made, c.Rows, line, border);
            grid.PaintBackBuffer();
            made.PaintBackBuffer();
            EXPECT_EQ(Difference(grid.BackBuffer(), made.BackBuffer()), "");
        }
    }
}
