// Controls floating over the sheet stay with their cell through scrolling,
// sizing, inserting and moving lines; charts refuse a taken name.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "model/CellInfo.h"
#include "platform/Prompts.h"
#include "sheet/AnchoredControls.h"
#include "sheet/VorGrids.h"

namespace {

class AnchoredTest : public ::testing::Test
{
protected:
    ScriptedPrompts prompts;
    TVorGrid grid;

    void SetUp() override
    {
        grid.SetGridType(gtExcel);
        grid.SetRows(20);
        grid.SetCols(8);
        grid.resize(500, 300);
        grid.show();
        QApplication::processEvents();
    }
    // Where the control should be: its anchor cell's span plus the offset.
    QPoint Expected(int row, int col, QPoint offset) const { return grid.CellSpanRect(row, col).topLeft() + offset; }
};

} // namespace

TEST_F(AnchoredTest, AControlKeepsItsCellAndOffsetThroughSizingInsertingAndMoving)
{
    auto *button = new QPushButton(QStringLiteral("ok"), &grid);
    button->resize(40, 16);
    const QPoint offset(3, 4);
    grid.AddEmbeddedControl(button, grid.CellSpanRect(2, 1).left() + 3, grid.CellSpanRect(2, 1).top() + 4, true);
    TInnerControl *anchor = grid.Anchored().EmbeddedAnchor(0);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->AnchorRow(), 2);
    EXPECT_EQ(anchor->AnchorCol(), 1);
    EXPECT_EQ(button->pos(), Expected(2, 1, offset));

    grid.SetColWidth(0, grid.ColWidth(0) + 30);
    EXPECT_EQ(button->pos(), Expected(2, 1, offset)) << "a wider column before it";
    grid.InsertRows(0, 1, false);
    EXPECT_EQ(anchor->AnchorRow(), 3);
    EXPECT_EQ(button->pos(), Expected(3, 1, offset)) << "a row inserted above";
    grid.MoveCols(1, 1, 4);
    EXPECT_EQ(anchor->AnchorCol(), 4);
    EXPECT_EQ(button->pos(), Expected(3, 4, offset)) << "its column moved";
    grid.MoveRows(0, 2, 5);
    EXPECT_EQ(anchor->AnchorRow(), 1);
    EXPECT_EQ(button->pos(), Expected(1, 4, offset)) << "rows above it moved below";
    EXPECT_EQ(anchor->OffsetX(), 3);
    EXPECT_EQ(anchor->OffsetY(), 4);
}

TEST_F(AnchoredTest, ScrollingCarriesTheControlAndAMoveReanchorsIt)
{
    auto *edit = new QLineEdit(&grid);
    edit->show();
    grid.AddEmbeddedControl(edit, grid.CellSpanRect(4, 2).left(), grid.CellSpanRect(4, 2).top(), true);
    grid.ScrollCellIntoView(19, 2);
    QApplication::processEvents();
    ASSERT_GT(grid.GetTopRow(), 0);
    EXPECT_EQ(edit->pos(), Expected(4, 2, QPoint(0, 0)));
    grid.ScrollCellIntoView(0, 0);
    // The program (or the user) moves the control: it belongs to the cell
    // under its new top-left.
    const QRect target = grid.CellSpanRect(6, 3);
    edit->move(target.topLeft() + QPoint(5, 1));
    TInnerControl *anchor = grid.Anchored().EmbeddedAnchor(0);
    EXPECT_EQ(anchor->AnchorRow(), 6);
    EXPECT_EQ(anchor->AnchorCol(), 3);
    EXPECT_EQ(anchor->OffsetX(), 5);
    EXPECT_EQ(anchor->OffsetY(), 1);
}

TEST_F(AnchoredTest, AChildPutIntoTheGridIsAnchoredAndADestroyedOneFreesItsAnchor)
{
    auto *button = new QPushButton(&grid);
    button->move(grid.CellSpanRect(3, 3).topLeft());
    QApplication::processEvents(); // the insertion is looked at from the event loop
    ASSERT_EQ(grid.EmbeddedControlCount(), 1);
    EXPECT_EQ(grid.GetEmbeddedControl(0), button);
    EXPECT_EQ(grid.Anchored().EmbeddedAnchor(0)->AnchorRow(), 3);
    delete button;
    EXPECT_EQ(grid.EmbeddedControlCount(), 0);
    // The lists stay sound: a layout change touches no freed anchor.
    grid.SetColWidth(0, 90);
    grid.InsertRows(0, 1, false);
    // Editors and the grid's own bars are never anchored.
    grid.SetCurrentCellQuiet(1, 1);
    grid.BeginEdit();
    QApplication::processEvents();
    EXPECT_EQ(grid.EmbeddedControlCount(), 0);
}

TEST_F(AnchoredTest, ChartsRefuseADuplicateNameWithTheMessage)
{
    QWidget *chart = grid.AddChart(QStringLiteral("Chart1"), 40, 40, false);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(grid.ChartCount(), 1);
    EXPECT_EQ(grid.ChartIndex(chart), 0);
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(grid.AddChart(QStringLiteral("Chart1"), 80, 80, false), nullptr);
    EXPECT_EQ(grid.ChartCount(), 1);
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.Calls()[0].Text, QStringLiteral("名为 Chart1 的组件已经存在"));
    EXPECT_EQ(prompts.Calls()[0].Caption, QStringLiteral("提示"));
    EXPECT_EQ(prompts.Calls()[0].Flags, MB_OK | MB_ICONINFORMATION);
    grid.MoveChart(chart, grid.CellSpanRect(5, 2).left() + 2, grid.CellSpanRect(5, 2).top());
    EXPECT_EQ(grid.Anchored().ChartAnchor(0)->AnchorRow(), 5);
    EXPECT_EQ(grid.GetChart(1), nullptr);
    grid.FreeCharts();
    EXPECT_EQ(grid.ChartCount(), 0);
    EXPECT_EQ(grid.EmbeddedControlCount(), 0) << "a chart is no embedded control";
}

TEST_F(AnchoredTest, AMoveTakesTheViewBackToTheStartOfItsAxis)
{
    grid.SetCols(20);
    grid.ScrollCellIntoView(19, 12);
    QApplication::processEvents();
    ASSERT_GT(grid.GetTopRow(), 0);
    ASSERT_GT(grid.GetLeftCol(), 0);
    auto *button = new QPushButton(&grid);
    button->show();
    grid.AddEmbeddedControl(button, grid.CellSpanRect(15, 12).left(), grid.CellSpanRect(15, 12).top(), true);
    grid.MoveRows(16, 2, 1);
    EXPECT_EQ(grid.GetTopRow(), 0);
    EXPECT_GT(grid.GetLeftCol(), 0) << "the other axis keeps its place";
    EXPECT_EQ(grid.Anchored().EmbeddedAnchor(0)->AnchorRow(), 17) << "two rows went in above its row";
    EXPECT_EQ(button->pos(), Expected(17, 12, QPoint(0, 0)));
}

namespace {

void SendMouse(QWidget &widget, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, QPointF(widget.mapFromGlobal(global)), QPointF(global), button, held, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// Presses the left button at from (the control's pixels), drags the pointer
// by delta and lets go, as the window system sends it to the control.
void Drag(QWidget &control, QPoint from, QPoint delta, Qt::KeyboardModifiers modifiers = {})
{
    const QPoint press = control.mapToGlobal(from);
    SendMouse(control, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton, modifiers);
    SendMouse(control, QEvent::MouseMove, press + delta / 2, Qt::NoButton, Qt::LeftButton, modifiers);
    SendMouse(control, QEvent::MouseMove, press + delta, Qt::NoButton, Qt::LeftButton, modifiers);
    SendMouse(control, QEvent::MouseButtonRelease, press + delta, Qt::LeftButton, Qt::NoButton, modifiers);
}

} // namespace

// A chart's 5-pixel band sizes it by the side or corner grabbed, the
// opposite sides staying where they were; Ctrl inside the band moves it;
// a press further in without Ctrl is the chart's own.
TEST_F(AnchoredTest, AChartsGripBandsSizeItAndCtrlInsideMovesIt)
{
    QWidget *chart = grid.AddChart(QString(), 100, 60, false);
    ASSERT_NE(chart, nullptr);
    chart->resize(240, 160);
    const QRect start(100, 60, 240, 160);
    const QPoint out(-20, -12); // left and up
    const QPoint in(20, 12);    // right and down
    struct Case
    {
        const char *Name;
        QPoint From; // the chart's pixels
        QPoint Delta;
        bool Ctrl;
        QRect Expected; // grid client pixels
    };
    const Case cases[] = {
        {"left band", {2, 80}, out, false, {80, 60, 260, 160}},
        {"left band's inner edge", {5, 80}, in, false, {120, 60, 220, 160}},
        {"right band", {237, 80}, out, false, {100, 60, 220, 160}},
        {"right band's inner edge", {235, 80}, in, false, {100, 60, 260, 160}},
        {"top band", {120, 2}, out, false, {100, 48, 240, 172}},
        {"bottom band", {120, 157}, in, false, {100, 60, 240, 172}},
        {"top-left corner", {1, 1}, out, false, {80, 48, 260, 172}},
        {"top-right corner", {238, 3}, out, false, {100, 48, 220, 172}},
        {"bottom-left corner", {3, 158}, in, false, {120, 60, 220, 172}},
        {"bottom-right corner", {239, 159}, in, false, {100, 60, 260, 172}},
        {"inside with Ctrl", {120, 80}, out, true, {80, 48, 240, 160}},
        {"left band with Ctrl", {2, 80}, out, true, {80, 60, 260, 160}},
        {"inside", {120, 80}, out, false, start},
        {"just inside the left band", {6, 80}, out, false, start},
        // A grip keeps both of its bands: the far side stays.
        {"top-left corner past the far sides", {1, 1}, {400, 300}, false, {330, 210, 10, 10}},
        {"bottom-right corner past the near sides", {239, 159}, {-400, -300}, false, {100, 60, 10, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        chart->setGeometry(start);
        Drag(*chart, c.From, c.Delta, c.Ctrl ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(chart->geometry(), c.Expected);
        // The chart belongs to the cell under its top-left corner.
        const TInnerControl *anchor = grid.Anchored().ChartAnchor(0);
        ASSERT_NE(anchor, nullptr);
        EXPECT_EQ(Expected(anchor->AnchorRow(), anchor->AnchorCol(), QPoint(anchor->OffsetX(), anchor->OffsetY())),
                  c.Expected.topLeft());
    }
}

TEST(ResizeHitTest, AWidgetIsHitInItsBandsWhereverItStandsOnTheScreen)
{
    QWidget control;
    control.setGeometry(200, 100, 100, 50);
    EXPECT_EQ(ResizeHitTest(&control, control.mapToGlobal(QPoint(0, 25)), 5), HitTest::Left);
    EXPECT_EQ(ResizeHitTest(&control, control.mapToGlobal(QPoint(50, 25)), 5), HitTest::Client);
    EXPECT_EQ(ResizeHitTest(&control, control.mapToGlobal(QPoint(99, 49)), 5), HitTest::BottomRight);
}
