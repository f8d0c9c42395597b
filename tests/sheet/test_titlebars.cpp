// The row and column title bars: what they show, selecting, sorting and
// filtering through the data services, and moving lines by dragging titles.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "model/CellInfo.h"
#include "model/DataBinding.h"
#include "model/VorColumn.h"
#include "platform/canvas/RecordingCanvas.h"
#include "sheet/TitleBar.h"
#include "sheet/ViewCommands.h"
#include "sheet/VorGrids.h"

namespace {

// Data services that sort and filter by answering what the tests set, and
// whose filter dialogs answer as set.
class TSortingSeam : public TGridDataMutation, public TGridViewCommands
{
public:
    // Logs the call before answering, so a sort refused through SortAnswer still shows up in Sorts
    // as {col, direction}.
    bool SortByColumn(int col, int direction) override
    {
        Sorts.append({col, direction});
        return SortAnswer;
    }
    void ApplyFilters() override { ++Filters; }
    // Each call is logged as {col, kind}, and the default answer of false stands for a dialog the
    // user cancelled.
    bool RunFilterDialog(TCustomVorGrid &, int col, int kind) override
    {
        Dialogs.append({col, kind});
        return DialogAnswer;
    }
    QList<QList<int>> Sorts;
    QList<QList<int>> Dialogs;
    int Filters = 0;
    bool SortAnswer = true;
    bool DialogAnswer = false;
};

void SetOption(TCustomVorGrid &grid, TVorGridOption option, bool on)
{
    grid.SetOptions(WithOption(grid.GetOptions(), option, on));
}

class TitleBarTest : public ::testing::Test
{
protected:
    TVorGrid grid;
    // Watches the object that SetUp hands to the grid. The fixture does not own it, so the pointer
    // is good only while the grid keeps a shared pointer to it.
    TSortingSeam *seam = nullptr;

    void SetUp() override
    {
        auto owned = std::make_shared<TSortingSeam>();
        seam = owned.get();
        grid.Model().SetDataSeams(owned);
        grid.SetViewCommands(owned);
        grid.SetGridType(gtExcel);
        grid.SetRows(5);
        grid.SetCols(5);
        grid.resize(600, 400);
        grid.show();
        // Row 0 gets "a" to "e", one letter per column, so the order of these letters later tells
        // which column went where.
        for (int col = 0; col < 5; ++col)
            grid.EnsureCell(0, col)->SetText(QString(QChar(u'a' + col)));
    }
    TInnerPanel &Columns() { return *grid.ColumnTitlePanel(); }
    TInnerPanel &Rows() { return *grid.RowTitlePanel(); }
    // Dereferences GetCell unchecked, which relies on SetUp having created a cell in every column
    // of row 0.
    QStringList RowTexts()
    {
        QStringList texts;
        for (int col = 0; col < grid.GetCols(); ++col)
            texts << grid.GetCell(0, col)->GetText();
        return texts;
    }
    // Paints the bar onto a recording canvas of its own size and returns the strings of the
    // DrawText calls; text drawn through another canvas call would not be found.
    QStringList PaintedTexts(TInnerPanel &bar)
    {
        RecordingCanvas canvas(QRect(QPoint(0, 0), bar.size()));
        bar.Paint(canvas);
        QStringList texts;
        for (const auto &call : canvas.CallsNamed(QStringLiteral("DrawText")))
            texts << call.Text;
        return texts;
    }
    // Click comes between press and release and carries no position, so the bar has to know the
    // title from the press before it.
    void Click(TInnerPanel &bar, QPoint at)
    {
        bar.MouseDown(Qt::LeftButton, Qt::NoModifier, at);
        bar.Click();
        bar.MouseUp(Qt::LeftButton, Qt::NoModifier, at);
    }
    // Drags the title of `line` so that the drop arrow (the title's top-left
    // corner) ends at arrow (bar pixels).
    void Drag(TInnerPanel &bar, int line, QPoint arrow)
    {
        const QPoint grip(2, 2);
        // The pointer grabs the title 2 pixels inside its corner and is released at arrow plus the
        // same 2 pixels. The offsets cancel out, so the corner travels exactly to arrow.
        const QPoint from = bar.TitleRect(line).topLeft() + grip;
        const QPoint to = arrow + grip;
        bar.MouseDown(Qt::LeftButton, Qt::NoModifier, from);
        bar.MouseMove(Qt::LeftButton, Qt::NoModifier, (from + to) / 2);
        bar.MouseMove(Qt::LeftButton, Qt::NoModifier, to);
        bar.MouseUp(Qt::LeftButton, Qt::NoModifier, to);
    }
};

} // namespace

TEST_F(TitleBarTest, BarsLieOverTheClientEdgesAndGoInTheInvoiceLayout)
{
    EXPECT_TRUE(Columns().isVisible());
    EXPECT_TRUE(Rows().isVisible());
    EXPECT_EQ(Columns().geometry().topLeft(), QPoint(0, 0));
    // The extra pixel makes the bars overlap: with a title height of 20 the column bar covers
    // pixel rows 0 to 20, and the row bar starts at 20.
    EXPECT_EQ(Columns().height(), grid.GetTitleHeight() + 1);
    EXPECT_EQ(Rows().geometry().top(), grid.GetTitleHeight());
    EXPECT_EQ(Rows().width(), grid.GetTitleWidth() + 1);
    grid.SetGridType(gtInvoice);
    EXPECT_FALSE(Columns().isVisible());
    EXPECT_FALSE(Rows().isVisible());
}

TEST_F(TitleBarTest, ExcelShowsLettersAndNumbersGridShowsCaptions)
{
    const QStringList letters = PaintedTexts(Columns());
    for (const char *letter : {"A", "B", "C", "D", "E"})
        EXPECT_TRUE(letters.contains(letter)) << letter;
    const QStringList numbers = PaintedTexts(Rows());
    for (const char *number : {"1", "2", "3", "4", "5"})
        EXPECT_TRUE(numbers.contains(number)) << number;
    grid.SetGridType(gtGrid);
    grid.SetColumnTitles({"姓名", "科室"});
    const QStringList captions = PaintedTexts(Columns());
    EXPECT_TRUE(captions.contains(QStringLiteral("姓名")));
    EXPECT_TRUE(captions.contains(QStringLiteral("科室")));
    EXPECT_FALSE(captions.contains("A"));
}

TEST_F(TitleBarTest, PressingATitleSelectsItsWholeColumnOrRow)
{
    // With moving on, a press on a title could begin a drag, so both options are off to test
    // selecting alone.
    SetOption(grid, vgoColMoving, false);
    SetOption(grid, vgoRowMoving, false);
    SetOption(grid, vgoMultiSelect, true);
    SetOption(grid, vgoAutoSelectCol, true);
    SetOption(grid, vgoAutoSelectRow, true);
    Click(Columns(), Columns().TitleRect(2).center());
    // A range reads top row, left column, bottom row, right column: {0, 2, 4, 2} is column 2 over
    // all five rows.
    EXPECT_EQ(grid.GetSelection(), (TGridRange{0, 2, 4, 2}));
    EXPECT_TRUE(Columns().ColumnSelected(2));
    Click(Rows(), Rows().TitleRect(3).center());
    EXPECT_EQ(grid.GetSelection(), (TGridRange{3, 0, 3, 4}));
    EXPECT_TRUE(Rows().RowSelected(3));
    // The first title of each bar is a title like the others.
    Click(Columns(), Columns().TitleRect(0).center());
    EXPECT_EQ(grid.GetSelection(), (TGridRange{0, 0, 4, 0}));
    Click(Rows(), Rows().TitleRect(0).center());
    EXPECT_EQ(grid.GetSelection(), (TGridRange{0, 0, 0, 4}));
}

TEST_F(TitleBarTest, ClickingATitleSortsAndFlipsTheDirection)
{
    SetOption(grid, vgoSorting, true);
    QList<int> clicked;
    grid.OnClickColumnTitle = [&](TObject *, int col) { clicked.append(col); };
    Click(Columns(), Columns().TitleRect(1).center());
    Click(Columns(), Columns().TitleRect(1).center());
    // The first click asks for direction 1 and the second on the same title for 0; the indicator
    // keeps the last pair, column 1 and direction 0.
    EXPECT_EQ(seam->Sorts, (QList<QList<int>>{{1, 1}, {1, 0}}));
    EXPECT_EQ(grid.GetSortIndicatorCol(), 1);
    EXPECT_EQ(grid.GetSortDirection(), 0);
    EXPECT_NE(Columns().SortGlyph(1), nullptr);
    EXPECT_EQ(Columns().SortGlyph(0), nullptr);
    EXPECT_EQ(clicked, (QList<int>{1, 1}));
    // Without the data services nothing sorts and no glyph moves.
    seam->SortAnswer = false;
    Click(Columns(), Columns().TitleRect(3).center());
    EXPECT_EQ(grid.GetSortIndicatorCol(), 1);
}

TEST_F(TitleBarTest, TheFilterMenuHasItsCaptionsAndFiltersTheColumn)
{
    SetOption(grid, vgoShowFilter, true);
    ASSERT_NE(Columns().FilterGlyph(2), nullptr);
    const QPoint button = Columns().FilterButtonRect(2).center();
    Columns().MouseDown(Qt::LeftButton, Qt::NoModifier, button);
    EXPECT_TRUE(Columns().FilterButtonDown());
    Columns().MouseUp(Qt::LeftButton, Qt::NoModifier, button);
    QMenu *menu = Columns().FilterMenu();
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (QAction *item : menu->actions())
        captions << item->text();
    EXPECT_EQ(captions, (QStringList{"(全部)", "(前 10 个...)", "(自定义...)", "(空白)", "(非空白)"}));
    menu->hide();
    // The choice is made directly instead of through the open menu. The second argument counts the
    // captions from 0, so 3 is "(空白)", which needs no dialog and applies the filters at once.
    Columns().FilterMenuClick(2, 3);
    EXPECT_EQ(grid.GetColumn(2)->GetFilterKind(), 3);
    EXPECT_EQ(seam->Filters, 1);
    // A cancelled top-10 dialog leaves the filter as it was.
    Columns().FilterMenuClick(2, 1);
    EXPECT_EQ(seam->Dialogs, (QList<QList<int>>{{2, 1}}));
    EXPECT_EQ(grid.GetColumn(2)->GetFilterKind(), 3);
}

TEST_F(TitleBarTest, DraggingATitleMovesItsColumnOrRow)
{
    SetOption(grid, vgoColMoving, true);
    SetOption(grid, vgoRowMoving, true);
    // Sorting is on because a drag also starts with a press on a title; without it the empty Sorts
    // list below would prove little.
    SetOption(grid, vgoSorting, true);
    QList<int> moved;
    grid.OnColMoved = [&](TObject *, int index) { moved.append(index); };
    // Column B dropped on the far half of D goes after D.
    const QRect d = Columns().TitleRect(3);
    // Two pixels short of D's right edge lies in its far half. Taking b out leaves a c d e, and b
    // goes back in after d. The event reports 1, the index b had before the move.
    Drag(Columns(), 1, QPoint(d.right() - 2, d.top()));
    EXPECT_EQ(RowTexts(), (QStringList{"a", "c", "d", "b", "e"}));
    EXPECT_EQ(moved, (QList<int>{1}));
    EXPECT_TRUE(seam->Sorts.isEmpty()) << "a drag never sorts";
    ASSERT_NE(Columns().DragArrow(), nullptr);
    EXPECT_FALSE(Columns().DragArrow()->isVisible());
    // Dragged back onto the near half of A: before it.
    const QRect a = Columns().TitleRect(0);
    Drag(Columns(), 3, QPoint(a.left() + 2, a.top()));
    EXPECT_EQ(RowTexts(), (QStringList{"b", "a", "c", "d", "e"}));
    // Rows drag the same way.
    grid.EnsureCell(3, 0)->SetText("row 4");
    const QRect first = Rows().TitleRect(0);
    // Two pixels below the top of the first title is its near half, so row 3 becomes row 0 and its
    // text turns up in cell (0, 0).
    Drag(Rows(), 3, QPoint(first.left(), first.top() + 2));
    EXPECT_EQ(grid.GetCell(0, 0)->GetText(), "row 4");
}

TEST_F(TitleBarTest, ABorderDraggedOnTheBarSizesTheColumnOrRow)
{
    SetOption(grid, vgoColSizing, true);
    SetOption(grid, vgoRowSizing, true);
    const int width = grid.ColWidth(1);
    const QRect title = Columns().TitleRect(1);
    // Left plus width is one pixel past the title's last, so the press lands where the next title
    // begins and must still count as this column's border.
    const QPoint border(title.left() + title.width(), title.center().y());
    Columns().MouseDown(Qt::LeftButton, Qt::NoModifier, border);
    Columns().MouseMove(Qt::LeftButton, Qt::NoModifier, border + QPoint(20, 0));
    Columns().MouseUp(Qt::LeftButton, Qt::NoModifier, border + QPoint(20, 0));
    EXPECT_EQ(grid.ColWidth(1), width + 20);
    EXPECT_EQ(RowTexts(), (QStringList{"a", "b", "c", "d", "e"})) << "sizing moves nothing";

    const int height = grid.RowHeight(2);
    const QRect row = Rows().TitleRect(2);
    const QPoint rowBorder(row.center().x(), row.top() + row.height());
    Rows().MouseDown(Qt::LeftButton, Qt::NoModifier, rowBorder);
    // No move is sent between press and release, so the release position alone has to give the
    // extra 7 pixels.
    Rows().MouseUp(Qt::LeftButton, Qt::NoModifier, rowBorder + QPoint(0, 7));
    EXPECT_EQ(grid.RowHeight(2), height + 7);
}
