// The editors of combo, date, button and spin cells: their drop-downs,
// type-ahead, buttons and the spin's auto-repeat.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QScrollBar>
#include <QWheelEvent>

#include "interaction_support.h"
#include "model/CellInfo.h"
#include "platform/canvas/Canvas.h"
#include "sheet/ListEdit.h"
#include "sheet/VorGrids.h"

namespace {

// These tests open the in-place editor of a cell and drive it with keys, mouse and wheel as a user
// would. SetUp shows an editable sheet of 6 rows and 4 columns; a test then gives a cell its type
// and content, and Open makes it current and answers its editor. Combo, date and button cells
// share TInplaceEditorList, whose ActiveList is the pick list or the calendar, while spin cells
// have TInplaceSpinEditor. What a choice stores is read back from the cell, and the sheet's
// handlers record the calls they get.
class DropDownTest : public ::testing::Test
{
protected:
    TVorGrid grid;

    void SetUp() override
    {
        grid.SetGridType(gtExcel);
        grid.SetRows(6);
        grid.SetCols(4);
        // With vgoEditing off a plain cell is read-only, so the option is set before any test
        // begins an edit.
        grid.SetOptions(WithOption(grid.GetOptions(), vgoEditing, true));
        Interaction::ShowActive(grid, QSize(500, 300));
    }
    // Opens the editor on (row, col) and answers it as the class it must be.
    template <class Editor>
    Editor *Open(int row, int col)
    {
        // BeginEdit works on the current cell, so the cell is made current first. The cell's type
        // must be set before this call, since it decides the class of the editor.
        grid.SetCurrentCellQuiet(row, col);
        grid.BeginEdit();
        QApplication::processEvents();
        // The cast gives null for a missing editor as well as for one of another class. The check
        // is an EXPECT because an ASSERT can't be used in a function that returns a value; callers
        // therefore assert the pointer again before they use it.
        auto *editor = dynamic_cast<Editor *>(grid.InplaceEditor());
        EXPECT_NE(editor, nullptr);
        EXPECT_TRUE(grid.GetEditorMode());
        return editor;
    }
    // The text need not be among the items; some tests rely on that to open a list with nothing
    // selected. The cell is answered so that a test can read what the editor stored in it.
    TCellInfo *Combo(int row, int col, const QStringList &items, const QString &text)
    {
        TCellInfo *cell = grid.EnsureCell(row, col);
        cell->SetCellType(ctCombo);
        cell->SetItems(items);
        cell->SetText(text);
        return cell;
    }
};

} // namespace

TEST_F(DropDownTest, AComboCellDropsItsPickListAndAChoiceCommitsAtOnce)
{
    TCellInfo *cell = Combo(1, 1, {"内科", "外科", "儿科"}, "外科");
    QList<QString> setTexts;
    grid.OnSetText = [&](TObject *, int, int, QString &text) { setTexts.append(text); };
    auto *editor = Open<TInplaceEditorList>(1, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->EditStyle(), 2);
    ASSERT_EQ(editor->ActiveList(), editor->PickList());
    editor->DropDown();
    ASSERT_TRUE(editor->ListVisible());
    TPopupEditListbox *list = editor->PickList();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->currentRow(), 1) << "the item of the text is selected";
    EXPECT_EQ(list->height(), list->sizeHintForRow(0) * 3 + 4);
    // The editor's bottom edge is mapped to screen coordinates, because the list is placed as a
    // window of its own.
    EXPECT_GE(list->geometry().top(), editor->mapToGlobal(QPoint(0, editor->height())).y()) << "below the editor";
    list->setCurrentRow(2);
    // The key goes to the editor, not to the list: while the list is open, the editor passes the
    // choice on and closes it.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(cell->GetText(), "儿科") << "the choice is stored at once";
    // One entry proves that the choice raised OnSetText once, not again when the list closed.
    EXPECT_EQ(setTexts, (QList<QString>{"儿科"}));
}

TEST_F(DropDownTest, EnterOnAListWithoutAChoiceChangesNothing)
{
    TCellInfo *cell = Combo(1, 1, {"a", "b"}, "other");
    auto *editor = Open<TInplaceEditorList>(1, 1);
    ASSERT_NE(editor, nullptr);
    // Alt+Down opens the list. Without Alt, Down takes the next item at once, as the next test
    // shows.
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    EXPECT_EQ(editor->PickList()->currentRow(), -1);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(editor->Text(), "other");
    EXPECT_EQ(cell->GetText(), "other");
    // Return closed only the list; the edit goes on with its old text.
    EXPECT_TRUE(grid.GetEditorMode());
}

TEST_F(DropDownTest, UpAndDownStepThroughTheItemsWithoutMovingTheCurrentCell)
{
    TCellInfo *cell = Combo(2, 1, {"a", "b", "c"}, "x");
    auto *editor = Open<TInplaceEditorList>(2, 1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(cell->GetText(), "x") << "not among the items: Up selects nothing";
    EXPECT_EQ(grid.GetCurrentRow(), 2);
    // From a text outside the list, Down starts at the first item, "a". The next Down goes on from
    // there to "b", and each step is stored in the cell at once.
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(cell->GetText(), "a");
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(cell->GetText(), "b");
    EXPECT_EQ(grid.GetCurrentRow(), 2);
    EXPECT_EQ(grid.GetCurrentCol(), 1);
}

TEST_F(DropDownTest, ManyItemsShowSevenRowsAndTypeAheadRestartsAfterAPause)
{
    QStringList items;
    for (int i = 0; i < 20; ++i)
        items << QStringLiteral("item %1").arg(i);
    // These follow the twenty numbered items, so "apple" is row 20, "apricot" 21 and "banana" 22.
    items << "apple"
          << "apricot"
          << "banana";
    Combo(1, 2, items, QString());
    auto *editor = Open<TInplaceEditorList>(1, 2);
    ASSERT_NE(editor, nullptr);
    editor->DropDown();
    TPopupEditListbox *list = editor->PickList();
    // There are 23 items, but the height stops at seven rows; the rest is reached by scrolling.
    EXPECT_EQ(list->height(), list->sizeHintForRow(0) * 7 + 4);
    EXPECT_EQ(list->currentRow(), -1) << "an empty text selects nothing";
    // The second argument is the time of the key in milliseconds, so the test needs no real
    // waiting. The keys at 1000, 1500 and 1900 add up to "apr", which moves the choice from
    // "apple" to "apricot"; the one at 4000 comes 2100 after the last and starts afresh.
    list->TypeAhead('a', 1000);
    EXPECT_EQ(list->currentRow(), 20);
    list->TypeAhead('p', 1500);
    list->TypeAhead('r', 1900);
    EXPECT_EQ(list->SearchText(), "apr");
    EXPECT_EQ(list->currentRow(), 21);
    list->TypeAhead('b', 4000); // more than 2 seconds later: a new search
    EXPECT_EQ(list->SearchText(), "b");
    EXPECT_EQ(list->currentRow(), 22);
    editor->CloseUp(false);
}

TEST_F(DropDownTest, ADateCellOpensTheCalendarOnItsDate)
{
    TCellInfo *cell = grid.EnsureCell(3, 1);
    cell->SetCellType(ctDate);
    cell->SetText("2026-03-15");
    auto *editor = Open<TInplaceEditorList>(3, 1);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->ActiveList(), editor->Calendar());
    // Chinese month and day names on any machine's locale.
    EXPECT_EQ(editor->Calendar()->locale().language(), QLocale::Chinese);
    EXPECT_EQ(editor->Calendar()->locale().monthName(3), QStringLiteral("三月"));
    editor->DropDown();
    EXPECT_EQ(editor->Calendar()->selectedDate(), QDate(2026, 3, 15));
    editor->Calendar()->setSelectedDate(QDate(2026, 3, 20));
    // CloseUp(true) takes the date selected in the calendar and writes it to the cell in the form
    // the old text had, year-month-day.
    editor->CloseUp(true);
    EXPECT_EQ(cell->GetText(), "2026-03-20");
}

TEST_F(DropDownTest, AButtonCellCallsOnButtonClick)
{
    grid.EnsureCell(1, 0)->SetCellType(ctButton);
    QList<QPoint> clicks;
    grid.OnButtonClick = [&](TObject *, int row, int col) { clicks.append(QPoint(col, row)); };
    auto *editor = Open<TInplaceEditorList>(1, 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->EditStyle(), 1);
    // ButtonRect is in the editor's own coordinates, as mouseClick expects them.
    const QPoint button = editor->ButtonRect().center();
    QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, button);
    // The handler stores column before row, so cell (1, 0) reads QPoint(0, 1).
    EXPECT_EQ(clicks, (QList<QPoint>{QPoint(0, 1)}));
    // Ctrl+Return is the keyboard's way to press the button, and makes the second call.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks.size(), 2);
}

TEST_F(DropDownTest, HoldingASpinButtonStepsAtOnceThenAfter400ThenEvery100)
{
    TCellInfo *cell = grid.EnsureCell(2, 2);
    cell->SetCellType(ctSpinEdit);
    cell->SetValueType(vtInteger);
    cell->SetIncrement(5);
    cell->SetText("10");
    auto *spin = Open<TInplaceSpinEditor>(2, 2);
    ASSERT_NE(spin, nullptr);
    const QRect area = spin->SpinRect();
    // One pixel below the top of the spin area lies in its upper button, which counts up by the
    // increment: 10 + 5 = 15.
    QTest::mousePress(spin, Qt::LeftButton, Qt::NoModifier, QPoint(area.center().x(), area.top() + 1));
    EXPECT_EQ(spin->Text(), "15") << "the first step at once";
    EXPECT_TRUE(spin->RepeatTimer()->isActive());
    EXPECT_EQ(spin->RepeatTimer()->interval(), 400);
    // qWaitFor runs the event loop, without which the timer could not fire. The 5000 is only the
    // limit for a slow machine; the step is due after 400.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spin->Text() == "20"; }, 5000));
    EXPECT_EQ(spin->RepeatTimer()->interval(), 100);
    QTest::mouseRelease(spin, Qt::LeftButton, Qt::NoModifier, QPoint(area.center().x(), area.top() + 1));
    EXPECT_FALSE(spin->RepeatTimer()->isActive());
    QTest::keyClick(spin, Qt::Key_Down);
    // The value is read rather than fixed, because on a slow machine further steps may come
    // between 20 and the release. Every step is 5 from a start of 10, so it stays a multiple of 5
    // whatever their number.
    const int afterDown = spin->Text().toInt();
    EXPECT_EQ(afterDown % 5, 0);
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(cell->GetText(), QString::number(afterDown));
}

TEST_F(DropDownTest, PickListItemsAreAsHighAsTheCellsComboItemHeight)
{
    struct TCase
    {
        const char *Name;
        int ColumnHeight; // 0: the column's default
        int CellHeight;   // 0: the cell follows its column
        int Items;
        int Expected;
    };
    // The cell's height wins over the column's, and the column's over the default of 13. The
    // list's height follows: 13 * 3 + 4 = 43 in the first case, and 16 * 7 + 4 = 116 in the last,
    // where only seven of twenty items show.
    const TCase cases[] = {
        {"the column's default", 0, 0, 3, 13},
        {"the column's", 20, 0, 3, 20},
        {"the cell's own", 20, 25, 3, 25},
        {"seven rows of twenty show", 0, 16, 20, 16},
    };
    // Each case has a column to itself, so a height set on one column can't reach the next case.
    for (int col = 0; col < 4; ++col) {
        const TCase &c = cases[col];
        SCOPED_TRACE(c.Name);
        if (c.ColumnHeight > 0)
            grid.GetColumn(col)->SetComboItemHeight(c.ColumnHeight);
        QStringList items;
        for (int i = 0; i < c.Items; ++i)
            items << QStringLiteral("item %1").arg(i);
        TCellInfo *cell = Combo(1, col, items, QString());
        if (c.CellHeight > 0)
            cell->SetComboItemHeight(c.CellHeight);
        // The list that was open last took the focus away from the sheet.
        Interaction::ShowActive(grid, QSize(500, 300));
        auto *editor = Open<TInplaceEditorList>(1, col);
        ASSERT_NE(editor, nullptr);
        editor->DropDown();
        TPopupEditListbox *list = editor->PickList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Style(), lbStandard);
        EXPECT_EQ(list->ItemHeight(), c.Expected);
        // ItemHeight is only the setting; the rectangle shows that the items are really laid out
        // with it.
        EXPECT_EQ(list->visualItemRect(list->item(0)).height(), c.Expected);
        EXPECT_EQ(list->height(), c.Expected * qMin(c.Items, 7) + 4);
        editor->CloseUp(false);
        grid.HideEditor();
    }
    // Before an editor sets it, a pick list's items are 11 pixels high.
    auto *editor = dynamic_cast<TInplaceEditorList *>(grid.InplaceEditor());
    ASSERT_NE(editor, nullptr);
    // The editor object outlives HideEditor, so it can serve a fresh list here. That list lives
    // only for this line and was never dropped, so no cell's height has reached it.
    EXPECT_EQ(TPopupEditListbox(*editor).ItemHeight(), 11);
}

TEST_F(DropDownTest, OwnerDrawnPickListsDrawThroughTheHandlerInTheHeightsItMeasures)
{
    QStringList drawn;
    QList<int> measured;
    // Each call notes the item's index, the height it was given and whether it is selected, as in
    // "1 13 on".
    grid.OnDrawComboItem = [&](TObject *control, int index, Canvas &canvas, const QRect &rect,
                               TOwnerDrawState state) {
        auto *list = dynamic_cast<TPopupEditListbox *>(control);
        ASSERT_NE(list, nullptr) << "the control is the pick list";
        // The canvas comes with the list's colours for the item's state: the
        // editor's (its cell's) behind the items not chosen.
        EXPECT_EQ(canvas.GetBrush().Color, (state & odSelected) ? clHighlight : clWhite) << index;
        canvas.FillRect(rect);
        canvas.TextOut(rect.left() + 2, rect.top(), list->item(index)->text());
        drawn << QStringLiteral("%1 %2 %3").arg(index).arg(rect.height()).arg((state & odSelected) ? "on" : "off");
    };
    // The old editor is closed first, so that the new one sets up its list from the handlers in
    // force now.
    const auto open = [&] {
        grid.HideEditor();
        Interaction::ShowActive(grid, QSize(500, 300));
        auto *editor = Open<TInplaceEditorList>(1, 1);
        editor->DropDown();
        // Painting done while the list dropped is forgotten; only what grab paints, before it
        // returns, is compared.
        drawn.clear();
        editor->PickList()->grab(); // paints every item
        return editor;
    };
    Combo(1, 1, {"a", "b", "c"}, "b");

    // Drawn by the handler, each item as high as the cell's items.
    TInplaceEditorList *editor = open();
    TPopupEditListbox *list = editor->PickList();
    EXPECT_EQ(list->Style(), lbOwnerDrawFixed);
    // An item may be painted more than once and in any order, so the record is sorted and repeats
    // are dropped before comparing.
    drawn.sort();
    drawn.removeDuplicates();
    EXPECT_EQ(drawn, QStringList({"0 13 off", "1 13 on", "2 13 off"}));

    // With a measure handler each item is as high as it says; it is asked
    // once an item, starting from the items' height.
    grid.OnMeasureComboItem = [&](TObject *control, int index, int &height) {
        EXPECT_NE(dynamic_cast<TPopupEditListbox *>(control), nullptr);
        EXPECT_EQ(height, 13);
        measured << index;
        // The height is handed in by reference and changed in place: 10, 15 and 20 for the three
        // items, 49 for the list with its 4 extra pixels.
        height = 10 + 5 * index;
    };
    editor = open();
    list = editor->PickList();
    EXPECT_EQ(list->Style(), lbOwnerDrawVariable);
    // Nothing has cleared this record since the handler was set, so it also proves that painting
    // doesn't measure again.
    EXPECT_EQ(measured, (QList<int>{0, 1, 2}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->visualItemRect(list->item(i)).height(), 10 + 5 * i);
    EXPECT_EQ(list->height(), 10 + 15 + 20 + 4);
    drawn.sort();
    drawn.removeDuplicates();
    EXPECT_EQ(drawn, QStringList({"0 10 off", "1 15 on", "2 20 off"}));

    // Without a draw handler the list draws itself and measures nothing.
    grid.OnDrawComboItem = nullptr;
    measured.clear();
    // The measure handler is still set here; without a draw handler it isn't asked, and the items
    // are 13 high again.
    editor = open();
    EXPECT_EQ(editor->PickList()->Style(), lbStandard);
    EXPECT_TRUE(drawn.isEmpty());
    EXPECT_TRUE(measured.isEmpty());
    EXPECT_EQ(editor->PickList()->height(), 13 * 3 + 4);
    grid.OnMeasureComboItem = nullptr;
}

// A dropped pick list looks like its editor: a yellow combo cell drops a
// yellow list, for the list's own items and for an owner-drawn list's
// handler alike.
TEST_F(DropDownTest, APickListTakesTheEditorsColour)
{
    TCellInfo *cell = Combo(1, 1, {"a", "b", "c"}, "b");
    // The colour is set before the editor opens, which takes it from the cell and hands it on to
    // the list.
    cell->SetBackColor(clYellow);
    auto *editor = Open<TInplaceEditorList>(1, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetBackColor(), clYellow);
    editor->DropDown();
    TPopupEditListbox *list = editor->PickList();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->GetColor(), clYellow);
    const QImage pixels = list->grab().toImage();
    const QRect unchosen = list->visualItemRect(list->item(0));
    // The chosen item has the highlight colour, so the pixel test needs an item that isn't chosen;
    // "b" is chosen, in row 1.
    ASSERT_NE(list->currentRow(), 0);
    // Item rectangles are relative to the viewport while the picture covers the whole list, hence
    // the mapping. The point is near the right edge, clear of the text on the left.
    const QPoint inItem = list->viewport()->mapTo(list, QPoint(unchosen.right() - 2, unchosen.center().y()));
    EXPECT_EQ(pixels.pixelColor(inItem), QColor(Qt::yellow)) << "behind an item not chosen";
    const QPoint belowItems = list->viewport()->mapTo(list, QPoint(2, list->viewport()->height() - 2));
    EXPECT_EQ(pixels.pixelColor(belowItems), QColor(Qt::yellow)) << "below the items";
    editor->CloseUp(false);

    QList<TColor> brushes;
    grid.OnDrawComboItem = [&](TObject *, int, Canvas &canvas, const QRect &rect, TOwnerDrawState state) {
        if (!(state & odSelected))
            brushes << canvas.GetBrush().Color;
        canvas.FillRect(rect);
    };
    grid.HideEditor();
    Interaction::ShowActive(grid, QSize(500, 300));
    editor = Open<TInplaceEditorList>(1, 1);
    editor->DropDown();
    editor->PickList()->grab();
    // Without this the loop below would pass even if the handler had never been called.
    ASSERT_FALSE(brushes.isEmpty());
    for (const TColor brush : brushes)
        EXPECT_EQ(brush, clYellow);
}

// The wheel turned while a pick list is open scrolls the list a line a
// notch, over the editor as over the list; the sheet stays and the list
// stays open.
TEST_F(DropDownTest, TheWheelScrollsAnOpenPickListNotTheSheet)
{
    // Forty rows give the sheet room to scroll; on a sheet that fits its window, a wheel turn that
    // wrongly reached it would go unnoticed.
    grid.SetRows(40);
    QStringList items;
    for (int i = 0; i < 20; ++i)
        items << QStringLiteral("item %1").arg(i);
    Combo(1, 1, items, QString());
    auto *editor = Open<TInplaceEditorList>(1, 1);
    ASSERT_NE(editor, nullptr);
    editor->DropDown();
    TPopupEditListbox *list = editor->PickList();
    ASSERT_TRUE(list->isVisible());
    const int topRow = grid.GetTopRow();
    const auto wheel = [](QWidget *target, int notches) {
        const QPoint at(target->width() / 2, target->height() / 2);
        // The angle is 120 for a notch, and negative values turn the wheel down. sendEvent
        // delivers the event before it returns, so it can live on the stack.
        QWheelEvent event(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, notches * 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    const auto listStays = [&] {
        EXPECT_EQ(grid.GetTopRow(), topRow) << "the sheet stays";
        EXPECT_TRUE(editor->ListVisible());
        EXPECT_TRUE(list->isVisible());
        EXPECT_TRUE(grid.GetEditorMode());
    };
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);

    wheel(editor, -1); // a notch down over the editor
    EXPECT_EQ(list->verticalScrollBar()->value(), 1);
    listStays();
    // Turning back brings the list to its top again, so the turn over the list below starts from
    // 0.
    wheel(editor, 1);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    listStays();

    wheel(list->viewport(), -1); // and over the list itself
    // Over the list only the direction is checked, not the number of lines.
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    listStays();

    // An open calendar keeps the sheet where it is too.
    editor->CloseUp(false);
    grid.HideEditor();
    grid.EnsureCell(2, 1)->SetCellType(ctDate);
    editor = Open<TInplaceEditorList>(2, 1);
    ASSERT_NE(editor, nullptr);
    editor->DropDown();
    ASSERT_EQ(editor->ActiveList(), editor->Calendar());
    wheel(editor, -1);
    EXPECT_EQ(grid.GetTopRow(), topRow);
    EXPECT_TRUE(editor->ListVisible());
    EXPECT_TRUE(editor->Calendar()->isVisible());

    // Closed, a drop-down leaves the wheel to the sheet again.
    editor->CloseUp(false);
    // The same turn over the same editor now moves the sheet by one row; only the open drop-down
    // had kept it still.
    wheel(editor, -1);
    EXPECT_EQ(grid.GetTopRow(), topRow + 1);
}
