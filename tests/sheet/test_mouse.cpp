// The mouse: presses on cells with their events, drag selection with the
// drag-scroll tick, panning, border sizing with its size tip, check boxes,
// radio items and hyperlinks.

#include "interaction_support.h"

#include <QMouseEvent>

#include "sheet/GridMouse.h"
#include "sheet/SizeTip.h"

using namespace Interaction;

namespace {

void SendMouse(QWidget &widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, held, modifiers);
    QApplication::sendEvent(&widget, &event);
}

class MouseTest : public ::testing::Test
{
protected:
    MouseTest()
    {
        grid.SetRows(8);
        grid.SetCols(5);
        ShowActive(grid, QSize(600, 400));
        grid.Mouse().SetPointerProbe({[this] { return cursor; }, [this] { return leftDown; }});
        TGridMouse::SetUrlOpener([this](const QUrl &url) {
            opened.append(url.toString());
            return true;
        });
    }
    ~MouseTest() override { TGridMouse::SetUrlOpener(nullptr); }

    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        cursor = at;
        leftDown = button == Qt::LeftButton;
        SendMouse(grid, QEvent::MouseButtonPress, at, button, button, modifiers);
    }
    void MoveTo(QPoint at, Qt::MouseButtons held = Qt::LeftButton)
    {
        cursor = at;
        SendMouse(grid, QEvent::MouseMove, at, Qt::NoButton, held);
    }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        cursor = at;
        leftDown = false;
        SendMouse(grid, QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
    }
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        Press(at, Qt::LeftButton, modifiers);
        Release(at, Qt::LeftButton, modifiers);
    }
    QPoint Current() const { return QPoint(grid.GetCurrentCol(), grid.GetCurrentRow()); }
    void SetOption(TVorGridOption option, bool on) { grid.SetOptions(WithOption(grid.GetOptions(), option, on)); }

    // Invoice page: cells start at (40, 40), 60 x 18 pixels each.
    TVorGrid grid;
    TEventLog log{grid};
    QPoint cursor;
    bool leftDown = false;
    QStringList opened;
};

TEST_F(MouseTest, APressMovesTheCurrentCellAndAReleaseOnTheCurrentCellEdits)
{
    grid.SetCurrentCellQuiet(1, 1);
    Press(Centre(grid, 3, 2));
    EXPECT_EQ(Current(), QPoint(2, 3));
    EXPECT_EQ(grid.GetMouseState(), TMouseState::DragSelecting);
    EXPECT_EQ(log.Take(), (Events{"Leave 1,1", "Before 3,2", "After 3,2"}));
    Release(Centre(grid, 3, 2));
    EXPECT_EQ(grid.GetMouseState(), TMouseState::Idle);
    EXPECT_FALSE(grid.GetEditorMode());

    // On the current cell: no cell event; the release on it opens the editor.
    Press(Centre(grid, 3, 2));
    EXPECT_EQ(grid.GetMouseState(), TMouseState::DragSelecting);
    EXPECT_TRUE(log.Take().empty());
    Release(Centre(grid, 3, 2));
    EXPECT_TRUE(grid.GetEditorMode());
    EXPECT_EQ(log.Take(), (Events{"ShowEditor 3,2"}));

    // A refused cell ends the press: the current cell stays.
    grid.HideEditor();
    log.Take();
    log.Refuse = {QPoint(0, 0)};
    Press(Centre(grid, 0, 0));
    EXPECT_EQ(Current(), QPoint(2, 3));
    EXPECT_EQ(log.Take(), (Events{"Leave 3,2", "Before 0,0"}));
    Release(Centre(grid, 0, 0));
}

TEST_F(MouseTest, ADragSelectsOnceThePointerMovedThreePixels)
{
    grid.SetCurrentCellQuiet(1, 1);
    const QPoint start = Centre(grid, 1, 1);
    Press(start);
    EXPECT_TRUE(grid.Mouse().DragScrollTimerActive());
    cursor = start + QPoint(2, 2);
    grid.Mouse().DragScrollTick();
    EXPECT_EQ(grid.GetSelection(), TGridRange());
    EXPECT_EQ(grid.Mouse().DragStartPoint(), start);
    cursor = Centre(grid, 3, 2);
    grid.Mouse().DragScrollTick();
    EXPECT_EQ(grid.GetSelection(), (TGridRange{1, 1, 3, 2}));
    EXPECT_EQ(grid.Mouse().DragStartPoint(), QPoint(-1, -1));
    Release(Centre(grid, 3, 2));
    EXPECT_FALSE(grid.Mouse().DragScrollTimerActive());
    EXPECT_EQ(grid.GetMouseState(), TMouseState::RangeSelected);
    EXPECT_EQ(grid.GetSelection(), (TGridRange{1, 1, 3, 2}));
    EXPECT_EQ(Current(), QPoint(1, 1));

    // Another button keeps the range.
    Press(Centre(grid, 5, 4), Qt::RightButton);
    Release(Centre(grid, 5, 4), Qt::RightButton);
    EXPECT_EQ(grid.GetSelection(), (TGridRange{1, 1, 3, 2}));
    // Shift with a left press selects from the current cell.
    Press(Centre(grid, 4, 3), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelection(), (TGridRange{1, 1, 4, 3}));
    Release(Centre(grid, 4, 3));
    // A plain press drops it.
    Click(Centre(grid, 6, 0));
    EXPECT_EQ(grid.GetSelection(), TGridRange());
}

TEST_F(MouseTest, DraggingPastTheClientEdgeScrollsOnEachTick)
{
    grid.SetRows(100);
    grid.SetCurrentCellQuiet(2, 1);
    Press(Centre(grid, 2, 1));
    // Below the client area the pointer is over row 22, out of view.
    cursor = QPoint(Centre(grid, 2, 1).x(), grid.ClientHeight() + 20);
    grid.Mouse().DragScrollTick();
    EXPECT_GT(grid.ScrollPos(TScrollBarKind::Vert), 0);
    const TGridRange range = grid.GetSelection();
    EXPECT_EQ(range.Top, 2);
    EXPECT_GT(range.Bottom, 15);
    const int first = grid.ScrollPos(TScrollBarKind::Vert);
    cursor = QPoint(Centre(grid, 2, 1).x(), grid.ClientHeight() + 20);
    grid.Mouse().DragScrollTick();
    EXPECT_GT(grid.ScrollPos(TScrollBarKind::Vert), first);
    // Without the button the timer stops.
    leftDown = false;
    grid.Mouse().DragScrollTick();
    EXPECT_FALSE(grid.Mouse().DragScrollTimerActive());
}

TEST_F(MouseTest, WithoutMultiSelectADragPansTheSheet)
{
    grid.SetRows(100);
    SetOption(vgoMultiSelect, false);
    Press(QPoint(200, 200));
    EXPECT_FALSE(grid.Mouse().DragScrollTimerActive());
    MoveTo(QPoint(200, 150));
    EXPECT_EQ(grid.ScrollPos(TScrollBarKind::Vert), 50);
    EXPECT_EQ(grid.GetOriginY(), 10 - 50);
    Release(QPoint(200, 150));
    MoveTo(QPoint(200, 100), Qt::NoButton);
    EXPECT_EQ(grid.ScrollPos(TScrollBarKind::Vert), 50);
}

TEST_F(MouseTest, BordersResizeColumnsAndRowsWithASizeTip)
{
    // The column border between A and B is at x 100, in row 0's band.
    int col = -1;
    EXPECT_TRUE(grid.Mouse().BorderAt(TAxisKind::Cols, QPoint(98, 45), col));
    EXPECT_EQ(col, 0);
    EXPECT_TRUE(grid.Mouse().BorderAt(TAxisKind::Cols, QPoint(102, 45), col));
    EXPECT_EQ(col, 0);
    EXPECT_FALSE(grid.Mouse().BorderAt(TAxisKind::Cols, QPoint(104, 45), col));
    EXPECT_FALSE(grid.Mouse().BorderAt(TAxisKind::Cols, QPoint(100, 70), col)) << "outside the band";

    Press(QPoint(101, 45));
    EXPECT_EQ(grid.GetMouseState(), TMouseState::SizingCol);
    THintPanel *tip = grid.Mouse().HintPanel();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->GetText(), QString::fromUtf8("宽度: 60 像素"));
    MoveTo(QPoint(121, 45));
    EXPECT_EQ(tip->GetText(), QString::fromUtf8("宽度: 80 像素"));
    QLine line;
    EXPECT_TRUE(grid.Mouse().SizingLine(line));
    EXPECT_EQ(line.x1(), 121);
    Release(QPoint(121, 45));
    EXPECT_EQ(grid.ColWidth(0), 80);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(grid.GetMouseState(), TMouseState::Idle);

    // Rows: the border under row 1 (y 76) in column 0's band.
    Press(QPoint(50, 76));
    EXPECT_EQ(grid.GetMouseState(), TMouseState::SizingRow);
    Release(QPoint(50, 86));
    EXPECT_EQ(grid.RowHeight(1), 28);

    // Esc during a drag leaves the size as it was (column B's border is at
    // x 180 now).
    Press(QPoint(181, 45));
    ASSERT_EQ(grid.GetMouseState(), TMouseState::SizingCol);
    MoveTo(QPoint(220, 45));
    Key(grid, Qt::Key_Escape);
    EXPECT_EQ(grid.GetMouseState(), TMouseState::Idle);
    Release(QPoint(220, 45));
    EXPECT_EQ(grid.ColWidth(1), 60);
}

TEST_F(MouseTest, ZeroWidthColumnsAtABorderAreGrabbedFromTheirSide)
{
    grid.GetColumn(1)->SetWidth(0);
    grid.GetColumn(2)->SetWidth(0);
    // Columns 1 and 2 sit on the border at x 100: right of it the last of
    // them opens again, left of it column 0 is resized.
    int col = -1;
    ASSERT_TRUE(grid.Mouse().BorderAt(TAxisKind::Cols, QPoint(101, 45), col));
    EXPECT_EQ(col, 2);
    ASSERT_TRUE(grid.Mouse().BorderAt(TAxisKind::Cols, QPoint(99, 45), col));
    EXPECT_EQ(col, 0);
}

TEST_F(MouseTest, ARefusedBorderIsInert)
{
    grid.OnBeforeColumnWidthChange = [](TObject *, int index, bool &canChange) { canChange = index != 0; };
    int col = -1;
    EXPECT_FALSE(grid.Mouse().BorderAt(TAxisKind::Cols, QPoint(100, 45), col));
    MoveTo(QPoint(100, 45), Qt::NoButton);
    EXPECT_NE(grid.cursor().shape(), Qt::SplitHCursor);
    MoveTo(QPoint(160, 45), Qt::NoButton);
    EXPECT_EQ(grid.cursor().shape(), Qt::SplitHCursor);
    Press(QPoint(100, 45));
    EXPECT_NE(grid.GetMouseState(), TMouseState::SizingCol);
    Release(QPoint(100, 45));
}

TEST_F(MouseTest, SizeTipTextsShowTheUnitAndThePixels)
{
    struct Case
    {
        TUnitType Unit;
        int Pixels;
        bool Width;
        const char *Text;
    };
    const Case cases[] = {
        {utPixel, 80, true, "宽度: 80 像素"},
        {utMillimeter, 80, true, "宽度: 21.17 毫米 (80 像素)"},
        {utInch, 80, true, "宽度: 0.83 英寸 (80 像素)"},
        {utMillimeter, 20, false, "高度: 5.29 毫米 (20 像素)"},
        {utInch, 20, false, "高度: 0.21 英寸 (20 像素)"},
    };
    for (const Case &c : cases) {
        grid.SetUnitType(c.Unit);
        EXPECT_EQ(c.Width ? grid.Mouse().WidthTipText(c.Pixels) : grid.Mouse().HeightTipText(c.Pixels),
                  QString::fromUtf8(c.Text));
    }
}

TEST_F(MouseTest, RowResizingGivesBackAutoHeightToExactlyTheCellsItChanged)
{
    TCellInfo &fitted = *grid.EnsureCell(1, 0);
    fitted.SetAutoHeight(true);
    TCellInfo &other = *grid.EnsureCell(1, 3);
    other.SetAutoHeight(false);
    other.SetAutoHeightBeforeResize(true); // a stale mark from elsewhere
    Press(QPoint(50, 76));
    EXPECT_FALSE(fitted.GetAutoHeight());
    Release(QPoint(50, 96));
    EXPECT_EQ(grid.RowHeight(1), 38);
    EXPECT_TRUE(fitted.GetAutoHeight());
    EXPECT_EQ(fitted.GetMinAutoHeight(), 38);
    EXPECT_FALSE(fitted.GetAutoHeightBeforeResize()) << "forgotten once given back";
    EXPECT_FALSE(other.GetAutoHeight()) << "a cell the resize did not change keeps its AutoHeight";

    // A cancelled resize gives it back too, with no new least height.
    Press(QPoint(50, 96));
    EXPECT_FALSE(fitted.GetAutoHeight());
    grid.Mouse().CancelSizing();
    EXPECT_TRUE(fitted.GetAutoHeight());
    EXPECT_EQ(fitted.GetMinAutoHeight(), 38);
    Release(QPoint(50, 120));
    EXPECT_EQ(grid.RowHeight(1), 38);
}

TEST_F(MouseTest, CheckBoxesToggleOnAClickOnlyWhenTheyMayChange)
{
    TCellInfo &box = *grid.EnsureCell(2, 2);
    box.SetCellType(ctCheckBox);
    grid.SetCurrentCellQuiet(2, 2);
    log.Take();
    Click(Centre(grid, 2, 2));
    EXPECT_TRUE(box.GetChecked());
    EXPECT_EQ(log.Take(), (Events{"Change 2,2", "UpdateData 2,2"}));
    box.SetReadOnly(true);
    Click(Centre(grid, 2, 2));
    EXPECT_TRUE(box.GetChecked());
    box.SetReadOnly(false);
    // Without vgoEditing a release toggles nothing.
    SetOption(vgoEditing, false);
    Click(Centre(grid, 2, 2));
    EXPECT_TRUE(box.GetChecked());
    EXPECT_TRUE(log.Take().empty());
    SetOption(vgoEditing, true);
    Click(Centre(grid, 2, 2));
    EXPECT_FALSE(box.GetChecked());
    // A check-box column: the click makes the object and ticks it.
    grid.GetColumn(4)->SetCellType(ctCheckBox);
    grid.SetCurrentCellQuiet(5, 4);
    Click(Centre(grid, 5, 4));
    ASSERT_NE(grid.GetCell(5, 4), nullptr);
    EXPECT_TRUE(grid.GetCell(5, 4)->GetChecked());
}

// A radio cell takes the item whose mark a click hits, whether the click
// lands on the current cell (its release chooses) or enters the cell with
// the editor always shown (its press chooses); above the first mark and
// below the last nothing is chosen.
TEST_F(MouseTest, ARadioClickPicksTheItemWhoseMarkItHits)
{
    // Twelve items, painted one every 15 pixels from the graphic box's top
    // (2 pixels into the cell), each mark 12 pixels high.
    grid.SetRowHeight(1, 210);
    TCellInfo &radio = *grid.EnsureCell(1, 1);
    radio.SetCellType(ctRadioButton);
    QStringList items;
    for (int i = 0; i < 12; ++i)
        items << QStringLiteral("item %1").arg(i);
    radio.SetItems(items);
    radio.SetGraphicTMargin(2);
    const QRect cell = grid.CellSpanRect(1, 1);
    const int boxTop = cell.top() + 2;
    // What a click at y did to the radio: the Change and UpdateData events
    // it raised (the cell events of entering it aside).
    const auto choices = [&](int y) {
        log.Take();
        Click(QPoint(cell.center().x(), y));
        Events raised;
        for (const std::string &line : log.Take()) {
            if (line.rfind("Change", 0) == 0 || line.rfind("UpdateData", 0) == 0)
                raised.push_back(line);
        }
        return raised;
    };
    const struct
    {
        const char *Name;
        bool AlwaysShowEditor;
    } ways[] = {{"on the current cell", false}, {"entering the cell", true}};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.Name);
        SetOption(vgoAlwaysShowEditor, way.AlwaysShowEditor);
        const auto start = [&] { grid.SetCurrentCellQuiet(way.AlwaysShowEditor ? 0 : 1, 1); };
        struct Row
        {
            const char *Name;
            int Offset; // pixels below the mark's top
        };
        const Row rows[] = {{"top row", 0}, {"middle row", 6}, {"bottom row", 11}};
        for (int item = 0; item < items.size(); ++item) {
            for (const Row &row : rows) {
                SCOPED_TRACE(QStringLiteral("mark %1, %2").arg(item).arg(QLatin1String(row.Name)).toStdString());
                radio.SetItemIndex(-1);
                start();
                EXPECT_EQ(choices(boxTop + item * 15 + row.Offset), (Events{"Change 1,1", "UpdateData 1,1"}));
                EXPECT_EQ(radio.GetItemIndex(), item);
            }
        }
        // The same item again changes nothing.
        radio.SetItemIndex(4);
        start();
        EXPECT_TRUE(choices(boxTop + 4 * 15 + 6).empty());
        EXPECT_EQ(radio.GetItemIndex(), 4);
        // Above the first mark (in the cell's top inset) and below the last
        // item nothing is chosen, nor the choice taken back.
        for (const int y : {boxTop - 1, boxTop + 12 * 15, boxTop + 12 * 15 + 6, boxTop + 13 * 15}) {
            SCOPED_TRACE(y - boxTop);
            start();
            EXPECT_TRUE(choices(y).empty());
            EXPECT_EQ(radio.GetItemIndex(), 4);
        }
        grid.HideEditor();
    }
}

TEST_F(MouseTest, OnlyWebAndMailLinksOpenAndNothingRuns)
{
    struct Case
    {
        const char *Text;
        bool Opens;
    };
    const Case cases[] = {
        {"https://example.com/report?id=1", true},
        {"http://example.com", true},
        {"mailto:doctor@example.com", true},
        {"file:///etc/passwd", false},
        {"calc.exe", false},
        {"/bin/sh -c reboot", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        opened.clear();
        TCellInfo &link = *grid.EnsureCell(3, 1);
        link.SetCellType(ctHyperLink);
        link.SetText(QString::fromUtf8(c.Text));
        grid.SetCurrentCellQuiet(0, 0);
        Click(Centre(grid, 3, 1));
        EXPECT_EQ(opened.size(), c.Opens ? 1 : 0);
    }
    // Ctrl keeps a link from opening.
    opened.clear();
    grid.EnsureCell(3, 1)->SetText(QStringLiteral("https://example.com"));
    grid.SetCurrentCellQuiet(0, 0);
    Click(Centre(grid, 3, 1), Qt::ControlModifier);
    EXPECT_TRUE(opened.isEmpty());
    // A link column without a cell object opens what OnGetText gives.
    grid.GetColumn(4)->SetCellType(ctHyperLink);
    grid.SetCurrentCellQuiet(0, 0);
    Click(Centre(grid, 6, 4));
    EXPECT_TRUE(opened.isEmpty());
    grid.OnGetText = [](TObject *, int, int col, QString &text) {
        if (col == 4)
            text = QStringLiteral("https://example.com/col");
    };
    grid.SetCurrentCellQuiet(0, 0);
    Click(Centre(grid, 6, 4));
    EXPECT_EQ(opened, (QStringList{"https://example.com/col"}));
}

TEST_F(MouseTest, ADoubleClickOnAColumnBorderFitsTheColumn)
{
    grid.EnsureCell(2, 0)->SetText(QStringLiteral("a text much wider than sixty pixels"));
    cursor = QPoint(100, 45);
    SendMouse(grid, QEvent::MouseButtonDblClick, cursor, Qt::LeftButton, Qt::LeftButton);
    SendMouse(grid, QEvent::MouseButtonRelease, cursor, Qt::LeftButton, Qt::NoButton);
    EXPECT_GT(grid.ColWidth(0), 100);
}

} // namespace
