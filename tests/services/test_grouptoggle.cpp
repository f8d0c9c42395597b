// Groups opened and closed with the mouse on the sheet: a click whose press
// and release both fall in the group box of a header's title, or a double
// click anywhere on that title (a double click on a column border fits the
// column instead).

#include <QMouseEvent>

#include "services/ServiceSheets.h"
#include "services/group/Grouping.h"
#include "sheet/GridMouse.h"
#include "sheet/interaction_support.h"

namespace {

void SendMouse(QWidget &widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Three rows grouped by two keys, without footers but with the grand
// total, on the invoice page (whose first row is the band where column
// borders are grabbed):
//   0 H1 "g"  1 H2 "a"  2 D  3 H2 "b"  4 D  5 H1 "h"  6 H2 "a"  7 D  8 total
// The outer group of row 0 starts open, the others closed. A level-1 title
// is cell (row, 0), a level-2 title cell (row, 1).
class GroupToggle : public ::testing::Test
{
protected:
    GroupToggle()
    {
        FillColumn(grid->Model(), 0, {"g", "g", "h"});
        FillColumn(grid->Model(), 1, {"a", "b", "a"});
        FillColumn(grid->Model(), 2, {"1", "2", "3"});
        TGrouping grouping(grid->Model());
        grouping.GroupRows(QStringLiteral("0:ASC:False;1:ASC:False"), -1, true);
        grouping.ExpandGroup(0);
        grid->SetGridType(gtInvoice);
        grid->SetOptions(WithOption(grid->GetOptions(), vgoColSizing, true));
        Interaction::ShowActive(*grid, QSize(500, 300));
        grid->Mouse().SetPointerProbe({[this] { return cursor; }, [this] { return down; }});
    }

    bool Expanded(int row) { return TGrouping(grid->Model()).IsGroupExpanded(row); }
    QPoint Title(int row, int col, QPoint offset) { return grid->CellSpanRect(row, col).topLeft() + offset; }
    void Send(QEvent::Type type, QPoint at)
    {
        cursor = at;
        down = type != QEvent::MouseButtonRelease;
        SendMouse(*grid, type, at, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton);
    }
    void Click(QPoint press, QPoint release)
    {
        Send(QEvent::MouseButtonPress, press);
        Send(QEvent::MouseButtonRelease, release);
    }
    void DoubleClick(QPoint at)
    {
        Click(at, at);
        Send(QEvent::MouseButtonDblClick, at);
        Send(QEvent::MouseButtonRelease, at);
    }

    std::unique_ptr<TVorGrid> grid = MakeListSheet(3, 3);
    QPoint cursor;
    bool down = false;
};

} // namespace

TEST_F(GroupToggle, ClicksInTheGroupBoxAndDoubleClicksOnTheTitleToggleTheGroup)
{
    ASSERT_EQ(RowKinds(grid->Model()), (QStringList{"H1", "H2", "D-", "H2", "D-", "H1", "H2-", "D-", "T"}));
    // The box spans 4 to 13 pixels from the title's top-left corner (right
    // and bottom exclusive); a pointer 1 pixel outside still counts.
    const QPoint inBox(8, 8);
    struct Case
    {
        const char *Name;
        int Row, Col;         // the title pressed
        QPoint Press, Release; // from its top-left corner
        bool Double;
        bool Toggles;
    };
    const Case cases[] = {
        {"click in the box", 0, 0, inBox, inBox, false, true},
        {"click at the box's outer corners", 0, 0, {3, 3}, {13, 13}, false, true},
        {"click just right of the box", 0, 0, {14, 8}, {14, 8}, false, false},
        {"click just below the box", 0, 0, {8, 14}, {8, 14}, false, false},
        {"click beside the box", 0, 0, {40, 8}, {40, 8}, false, false},
        {"press in the box, release beside it", 0, 0, inBox, {40, 8}, false, false},
        {"press beside the box, release in it", 0, 0, {40, 8}, inBox, false, false},
        {"click in the inner title's box", 1, 1, inBox, inBox, false, true},
        {"click in the box of the key column left of the inner title", 1, 0, inBox, inBox, false, false},
        {"double click on the title", 0, 0, {40, 8}, {40, 8}, true, true},
        {"double click on the inner title", 3, 1, {40, 8}, {40, 8}, true, true},
        // The click and the double click each toggle: closed, then open.
        {"double click in the box", 0, 0, inBox, inBox, true, false},
        {"double click on the data row's cell", 4, 2, {40, 8}, {40, 8}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The header row of the position pressed.
        const int header = grid->Model().GetRowInfo(c.Row)->Kind == 1 ? c.Row : c.Row - 1;
        TGrouping(grid->Model()).ExpandGroup(header);
        const bool before = Expanded(header);
        if (c.Double)
            DoubleClick(Title(c.Row, c.Col, c.Press));
        else
            Click(Title(c.Row, c.Col, c.Press), Title(c.Row, c.Col, c.Release));
        EXPECT_EQ(Expanded(header), c.Toggles ? !before : before);
        TGrouping(grid->Model()).CollapseGroup(header);
        TGrouping(grid->Model()).ExpandGroup(0);
    }
}

TEST_F(GroupToggle, ADoubleClickOnAColumnBorderFitsTheColumnAndLeavesTheGroup)
{
    grid->SetCurrentCellQuiet(0, 0);
    const int width = grid->ColWidth(1);
    // The border between columns 1 and 2 on the first row, the header's.
    const QPoint border(grid->CellRect(0, 2).left(), grid->CellRect(0, 2).center().y());
    DoubleClick(border);
    EXPECT_TRUE(Expanded(0));
    EXPECT_NE(grid->ColWidth(1), width);
}
