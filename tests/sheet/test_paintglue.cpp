// What the paint does besides the cells: the sizing line over the image,
// the client area only, rows fitted before their cells, an open editor that
// follows its cell, and the focus cell it leaves behind.
#include "interaction_support.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "model/RowFitting.h"
#include "platform/canvas/Canvas.h"
#include "sheet/GridEditing.h"
#include "sheet/GridMouse.h"
#include "sheet/InplaceEdit.h"

using namespace Interaction;

namespace {

void SendMouse(QWidget &widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

class PaintGlue : public ::testing::Test
{
protected:
    PaintGlue()
    {
        grid.SetRows(8);
        grid.SetCols(6);
        for (int c = 0; c < grid.GetCols(); ++c)
            grid.SetColWidth(c, 60);
        ShowActive(grid, QSize(500, 300));
    }
    TVorGrid grid;
};

} // namespace

TEST_F(PaintGlue, TheSizingLineIsDrawnOverTheImageNotIntoIt)
{
    grid.SetCurrentCellQuiet(3, 3);
    grid.PaintBackBuffer();
    // Column borders are taken in the first row.
    const QRect border = grid.CellRect(0, 0);
    const QPoint press(border.left() + border.width() + 1, 45);
    int col = -1;
    ASSERT_TRUE(grid.Mouse().BorderAt(TAxisKind::Cols, press, col));
    grid.Mouse().SetPointerProbe({[&] { return press; }, [] { return true; }});
    SendMouse(grid, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    QLine line;
    ASSERT_TRUE(grid.Mouse().SizingLine(line));
    const QImage shown = grid.grab().toImage();
    const QImage buffer = grid.BackBuffer().copy();
    int differing = 0;
    for (int y = qMax(0, line.y1()); y <= qMin(line.y2(), shown.height() - 1); ++y)
        differing += shown.pixel(line.x1(), y) != buffer.pixel(line.x1(), y);
    EXPECT_GT(differing, 10) << "the dotted line shows on the window";
    EXPECT_EQ(grid.BackBuffer(), buffer) << "the back buffer keeps the cells";
    SendMouse(grid, QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
}

TEST_F(PaintGlue, OnlyTheClientAreaIsPainted)
{
    grid.SetRows(200);
    grid.SetCols(40);
    QRect painted;
    grid.OnDrawGridBackground = [&](TObject *, Canvas &canvas, const QRect &) { painted |= canvas.ClipBox(); };
    grid.update();
    QApplication::processEvents();
    grid.PaintBackBuffer();
    ASSERT_FALSE(painted.isEmpty());
    ASSERT_LT(grid.ClientRect().width(), grid.width()) << "the vertical scroll bar takes its strip";
    EXPECT_TRUE(grid.ClientRect().contains(painted));
}

TEST_F(PaintGlue, RowsAreFittedBeforeTheirCellsEvenWhereTheFittedCellIsOutOfView)
{
    // The fitted cell lies right of the window: the row is fitted all the same.
    grid.SetCols(30);
    TCellInfo *cell = grid.EnsureCell(2, 25);
    cell->SetWordWrap(true);
    cell->SetText(QStringLiteral("one two three four five six seven eight nine ten"));
    cell->SetAutoHeight(true);
    const int needed = grid.RowFitting().NeededHeight(2, 25);
    ASSERT_NE(needed, grid.RowHeight(2));
    grid.PaintBackBuffer();
    // The first paint stops at the row; the height change repaints the rest.
    grid.PaintBackBuffer();
    EXPECT_EQ(grid.RowHeight(2), needed);
}

TEST_F(PaintGlue, AnOpenEditorFollowsItsCellWhenItIsPainted)
{
    grid.SetCurrentCellQuiet(1, 1);
    grid.BeginEdit();
    ASSERT_TRUE(grid.GetEditorMode());
    QWidget *editor = grid.InplaceEditor()->Widget();
    editor->setGeometry(0, 0, 5, 5);
    grid.EnsureCell(1, 1)->SetBackColor(clYellow);
    grid.PaintBackBuffer();
    EXPECT_EQ(editor->geometry(), grid.EditorRect(1, 1));
}

TEST_F(PaintGlue, ThePaintLeavesTheCurrentCellAsTheFocusCell)
{
    grid.SetCurrentCellQuiet(2, 3);
    grid.update();
    grid.PaintBackBuffer();
    EXPECT_EQ(grid.GetFocusCellIndex(), 2 * grid.GetCols() + 3);

    // While an editor is open the focus look belongs to it.
    grid.BeginEdit();
    ASSERT_TRUE(grid.GetEditorMode());
    grid.EnsureCell(0, 0)->SetBackColor(clYellow);
    grid.PaintBackBuffer();
    EXPECT_EQ(grid.GetFocusCellIndex(), -1);
}
