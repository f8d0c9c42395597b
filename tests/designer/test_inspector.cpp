/*
 * Drives a TInspector with synthetic key, mouse and wheel input and checks the stored values, the
 * shared edit and its buttons, the drop list, and the drawing calls captured by a RecordingCanvas.
 * The fixture shows the control at a fixed size and logs the row index passed to OnChange, where
 * it also reads the value back as a host would. Typed text travels from the edit through Enter, a
 * row change or Commit to OnChange, and an exception raised there puts the old text back. Rows are
 * addressed by index, so tests that call AddSampleRows depend on the order in which it adds them.
 */
#include <gtest/gtest.h>

#include "inspector/Inspector.h"
#include "inspector/PopupListBox.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "platform/canvas/RecordingCanvas.h"
#include "widget_input.h"

#include <QScrollBar>
#include <QToolButton>

namespace {

// Used with Zero12 as parallel arrays: the name at a position is shown for the value at the same
// position, so value 2 reads "c". Both must keep the same length and order.
const QStringList Abc{"a", "b", "c"};
const QStringList AlignNames{"taLeftJustify", "taRightJustify", "taCenter"};
const QVariantList Zero12{0, 1, 2};

class InspectorTest : public ::testing::Test
{
protected:
    // The size matters to later expectations: the page step of 18 rows and the height of 300 that
    // Restore brings back both come from this resize.
    void SetUp() override
    {
        insp.move(40, 60);
        insp.resize(200, 300);
        insp.show();
        // The index is logged before the value is read, so a change still shows up in the list
        // when GetValue raises on text it can't convert.
        insp.OnChange = [this](int index) {
            changes.append(index);
            if (readValueOnChange)
                insp.GetValue(index); // a host reads the typed value back
        };
    }

    int ClientWidth() const { return insp.viewport()->width(); }
    int ClientHeight() const { return insp.viewport()->height(); }
    // GetScrollTop is zero or negative, the scroll bar's value with its sign turned, so adding it
    // turns a row's position in the content into viewport coordinates.
    int RowTop(int index) const { return insp.GetScrollTop() + index * insp.GetRowHeight(); }
    // The default x of 30 lies in the caption column, right of the group box near x = 3 and left
    // of the divider at 80, so a press there selects the row and does nothing else.
    QPoint RowPoint(int index, int x = 30) const { return QPoint(x, RowTop(index) + 5); }

    // Types into the edit of the selected row, replacing its text, and presses Enter.
    void TypeAndEnter(const QString &text)
    {
        insp.Editor()->selectAll();
        Input::Key(insp.Editor(), Qt::Key_Delete);
        Input::Type(insp.Editor(), text);
        Input::Key(insp.Editor(), Qt::Key_Return);
    }

    // Gives rows 0 to 6 in the order text, integer, colour, pick list, Boolean, editor, group.
    // Tests use these numbers directly, so a new sample row belongs at the end, and even there it
    // changes the expected counts and the clamped last index. The seventh argument is the default
    // value that decides whether a value is drawn bold.
    void AddSampleRows()
    {
        insp.AddProperty("Text", "hello", pkString, {}, std::nullopt, {}, "hello", false, "文本");
        insp.AddProperty("Cols", 1, pkInteger, {}, std::nullopt, {}, 1, false, "列数");
        insp.AddProperty("BackColor", 255, pkColor, {}, std::nullopt, {}, 255, false, "背景颜色");
        insp.AddProperty("HorAlignment", 0, pkList, AlignNames, Zero12, {}, 0, false, "水平对齐");
        insp.AddProperty("ReadOnly", false, pkBoolean, {}, std::nullopt, {}, false, false, "只读");
        insp.AddProperty(
            "Font", "(TFont)", pkEditor, {}, std::nullopt, [this] { ++editorRuns; }, {}, false, "字体");
        insp.AddProperty("Frame", "(Frame)", pkGroup, {}, std::nullopt, {}, {}, true, "边框");
    }

    TInspector insp;
    QList<int> changes;
    bool readValueOnChange = true;
    int editorRuns = 0;
};

} // namespace

TEST_F(InspectorTest, EmptyInspectorSelectsNothingAndPaintsOnlyTheBackground)
{
    // Without rows there is nothing to clamp to, so the request for row 0 has to end as -1 instead
    // of a valid index.
    insp.SelectRow(0);
    insp.RefreshRows();
    EXPECT_EQ(insp.GetSelectedIndex(), -1);
    EXPECT_TRUE(insp.Editor()->isHidden());
    RecordingCanvas canvas;
    insp.PaintRows(canvas);
    ASSERT_EQ(canvas.Calls().size(), 1);
    EXPECT_EQ(canvas.Calls()[0].Name, "FillRect");
    EXPECT_EQ(canvas.Calls()[0].Brush.Color, clBtnFace);
}

TEST_F(InspectorTest, SelectedRowCarriesTheEditAndItsButtons)
{
    AddSampleRows();
    insp.SetNameColumnWidth(110);
    struct Case
    {
        int Row;
        bool Dots;
        bool Arrow;
        bool ReadOnly;
    } cases[] = {
        {0, false, false, false}, // text
        {2, false, true, false},  // colour
        {3, false, true, false},  // pick list
        {4, false, true, false},  // Boolean
        {5, true, false, true},   // editor only: the edit is read-only
        {6, false, false, true},  // group
    };
    for (const Case &c : cases) {
        insp.SelectRow(c.Row);
        const int y = RowTop(c.Row);
        const int buttons = (c.Dots ? 1 : 0) + (c.Arrow ? 1 : 0);
        // The edit starts two pixels right of the divider, 110 + 2 = 112, and gives up 15 pixels
        // per button: the button's 14 and a gap of one. With one button it ends at the client
        // width less 15, and the button starts one pixel further right.
        EXPECT_EQ(insp.Editor()->geometry(), QRect(112, y + 1, ClientWidth() - 110 - 2 - 15 * buttons, 14)) << c.Row;
        EXPECT_EQ(!insp.EditorButton()->isHidden(), c.Dots) << c.Row;
        EXPECT_EQ(!insp.ListButton()->isHidden(), c.Arrow) << c.Row;
        EXPECT_EQ(insp.Editor()->isReadOnly(), c.ReadOnly) << c.Row;
        EXPECT_EQ(insp.Editor()->text(), insp.GetValueText(c.Row));
        EXPECT_EQ(insp.Editor()->EntryText, insp.GetValueText(c.Row));
        // The whole value is selected on arrival, so the first typed character replaces it. Tests
        // that want to append press End first.
        EXPECT_EQ(insp.Editor()->selectedText(), insp.GetValueText(c.Row));
        const QRect button(ClientWidth() - 14, y + 1, 14, 14);
        if (c.Dots) {
            EXPECT_EQ(insp.EditorButton()->geometry(), button);
        }
        if (c.Arrow) {
            EXPECT_EQ(insp.ListButton()->geometry(), button);
        }
    }
    // One edit serves all rows, so its colour must be switched both ways: button face on the
    // read-only group row, and back to the window colour on a text row.
    insp.SelectRow(6);
    EXPECT_EQ(FromQColor(insp.Editor()->palette().color(QPalette::Base)), ColorToRGB(clBtnFace));
    insp.SelectRow(0);
    EXPECT_EQ(FromQColor(insp.Editor()->palette().color(QPalette::Base)), ColorToRGB(clWindow));
    insp.SelectRow(99); // clamped to the last row
    EXPECT_EQ(insp.GetSelectedIndex(), 6);
}

TEST_F(InspectorTest, TypedValueIsAppliedAndReadBack)
{
    AddSampleRows();
    insp.SelectRow(1);
    TypeAndEnter("42");
    EXPECT_EQ(changes, QList<int>{1});
    // The comparison is with an integer variant, which shows that the typed text was converted by
    // the row's kind and not handed back as a string.
    EXPECT_EQ(insp.GetValue(1), QVariant(42));
    EXPECT_EQ(insp.GetSelectedIndex(), 1);
    EXPECT_FALSE(insp.Editor()->isModified());

    // A typed Boolean that is neither True nor False is kept and reads true.
    insp.SelectRow(4);
    TypeAndEnter("yes");
    EXPECT_EQ(insp.GetValueText(4), "yes");
    EXPECT_EQ(insp.GetValue(4), QVariant(true));
}

TEST_F(InspectorTest, RefusedValuesLeaveTheRowAsItWas)
{
    AddSampleRows();
    // The host's read of a colour that is no colour raises inside OnChange.
    insp.SelectRow(2);
    // The handler runs once and logs the row, then its GetValue raises. The control has to catch
    // that and put the former text back in both the row and the edit, which is why the change list
    // isn't empty although the value was refused.
    TypeAndEnter("reddish");
    EXPECT_EQ(changes, QList<int>{2});
    EXPECT_EQ(insp.GetValueText(2), "clRed");
    EXPECT_EQ(insp.Editor()->text(), "clRed");
    EXPECT_EQ(insp.GetSelectedIndex(), 2);

    // A handler that raises for its own reasons.
    insp.OnChange = [](int) { throw Exception("refused"); };
    insp.SelectRow(0);
    TypeAndEnter("changed");
    EXPECT_EQ(insp.GetValueText(0), "hello");
    EXPECT_EQ(insp.GetSelectedIndex(), 0);
}

TEST_F(InspectorTest, PickListTakesOnlyItsOwnChoices)
{
    AddSampleRows();
    insp.SelectRow(3);
    struct Case
    {
        const char *Typed;
        // Tells whether the typed text gets as far as OnChange. Text that is neither a name nor a
        // value of the list is turned down before the handler is called.
        bool Reaches;
        const char *Shown;
    } cases[] = {
        {"7", false, "taLeftJustify"},
        {"-1", false, "taLeftJustify"},
        {"taMiddle", false, "taLeftJustify"},
        {"2", true, "taCenter"},
        {"tarightjustify", true, "taRightJustify"},
    };
    for (const Case &c : cases) {
        changes.clear();
        // The cases run on the same row and build on each other, so a refused entry is compared
        // with the text found just before it. Shown is read for accepted entries only.
        const QString before = insp.GetValueText(3);
        TypeAndEnter(c.Typed);
        EXPECT_EQ(changes.size(), c.Reaches ? 1 : 0) << c.Typed;
        EXPECT_EQ(insp.GetValueText(3), c.Reaches ? QString(c.Shown) : before) << c.Typed;
        EXPECT_EQ(insp.Editor()->text(), insp.GetValueText(3)) << c.Typed;
    }
    // Leaving the row with a bad value pending restores it as well.
    insp.SetValueByName("HorAlignment", 0);
    insp.SelectRow(3);
    insp.Editor()->selectAll();
    Input::Type(insp.Editor(), "9");
    changes.clear();
    insp.SelectRow(0);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(insp.GetValueText(3), "taLeftJustify");
}

TEST_F(InspectorTest, EmptiedEditKeepsTheValueOfANonTextRow)
{
    AddSampleRows();
    // 5 differs from both the first value and the default, which are 1, so a kept value can be
    // told from one that was reset.
    insp.SetValueByName("Cols", 5);
    insp.SelectRow(1);
    Input::Key(insp.Editor(), Qt::Key_A, "", Qt::ControlModifier);
    Input::Key(insp.Editor(), Qt::Key_Delete);
    ASSERT_TRUE(insp.Editor()->text().isEmpty());
    // Moving to another row is what applies a pending edit. An empty text can't be an integer, so
    // the row drops it and keeps "5".
    insp.SelectRow(0);
    EXPECT_EQ(insp.GetValueText(1), "5");
    // A text row takes the empty text.
    insp.Editor()->selectAll();
    Input::Key(insp.Editor(), Qt::Key_Delete);
    insp.SelectRow(1);
    EXPECT_EQ(insp.GetValueText(0), "");
}

TEST_F(InspectorTest, DoubleClickStepsAndTogglesValues)
{
    ScriptedPrompts prompts;
    const QStringList names{"x", "y", "z"};
    insp.AddProperty("List", 2, pkList, Abc, Zero12);
    // A list without a value array holds the name itself as its value, so stepping has to find "y"
    // among the names.
    insp.AddProperty("Plain", "y", pkList, names);
    insp.AddProperty("Flag", true, pkBoolean);
    insp.AddProperty("Colour", 0, pkColor);
    insp.AddProperty("Font", "(TFont)", pkEditor, {}, std::nullopt, [this] { ++editorRuns; });
    insp.AddProperty("Stray", 7, pkList, Abc, Zero12);
    // One answer is scripted for two openings of the chooser. The first takes clRed; the second
    // finds no answer, counts as cancelled and leaves the row alone.
    prompts.AnswerColor(clRed);
    // Cases for the same row are chained, each starting from the text the one before left, so
    // their order matters. Row 0 goes from "c" past the end to "a", then on to "b".
    struct Case
    {
        int Row;
        const char *Before;
        const char *After;
    } cases[] = {
        {0, "c", "a"},         {0, "a", "b"},        {1, "y", "z"},
        {1, "z", "x"},         {2, "True", "False"}, {3, "clBlack", "clRed"}, // the colour chooser answers clRed
        {3, "clRed", "clRed"},                                                // cancelled
        {5, "7", "a"},                                                        // a value outside the array starts over
    };
    for (const Case &c : cases) {
        insp.SelectRow(c.Row);
        ASSERT_EQ(insp.GetValueText(c.Row), c.Before) << c.Row;
        changes.clear();
        Input::DoubleClick(insp.Editor(), QPoint(5, 5));
        EXPECT_EQ(insp.GetValueText(c.Row), c.After) << c.Row;
        EXPECT_EQ(insp.Editor()->text(), c.After);
        // A step that ends on the same text, as after the cancelled chooser, must not raise
        // OnChange.
        EXPECT_EQ(changes.size(), QString(c.Before) == c.After ? 0 : 1) << c.Row;
    }
    // The chooser is opened with the row's current colour: black the first time, then the red
    // picked just before.
    EXPECT_EQ(prompts.ColorCalls(), (QList<TColor>{clBlack, clRed}));
    insp.SelectRow(4);
    Input::DoubleClick(insp.Editor(), QPoint(5, 5));
    EXPECT_EQ(editorRuns, 1);

    // A press on the row followed at once by a press on the edit is a double-click too.
    insp.SelectRow(2);
    // The two presses reach different widgets, the viewport and then the edit lying over it, so
    // neither receives a double-click event and the control has to pair them itself. Flag was left
    // at "False" by the cases above, so one toggle gives "True".
    Input::Press(insp.viewport(), RowPoint(2));
    Input::Release(insp.viewport(), RowPoint(2));
    Input::Press(insp.Editor(), QPoint(5, 5));
    EXPECT_EQ(insp.GetValueText(2), "True");
}

TEST_F(InspectorTest, KeysInTheEdit)
{
    AddSampleRows();
    insp.SelectRow(0);
    Input::Type(insp.Editor(), "xyz");
    // Escape puts back the entry text and clears the modified flag. Without that, the Down key
    // that follows would apply "xyz" and the change list would not stay empty.
    Input::Key(insp.Editor(), Qt::Key_Escape);
    EXPECT_EQ(insp.Editor()->text(), "hello");
    EXPECT_FALSE(insp.Editor()->isModified());
    Input::Key(insp.Editor(), Qt::Key_Down);
    EXPECT_EQ(insp.GetSelectedIndex(), 1);
    Input::Key(insp.Editor(), Qt::Key_Up);
    // The second Up is pressed on row 0 and has to leave the selection there instead of going to
    // -1.
    Input::Key(insp.Editor(), Qt::Key_Up);
    EXPECT_EQ(insp.GetSelectedIndex(), 0);
    EXPECT_TRUE(changes.isEmpty());
    insp.SelectRow(5);
    Input::Key(insp.Editor(), Qt::Key_Return);
    EXPECT_EQ(editorRuns, 1);
    insp.EditorButton()->click();
    EXPECT_EQ(editorRuns, 2);
}

TEST_F(InspectorTest, InsertAndDeleteKeepTheSelectionOnItsRow)
{
    for (const char *name : {"r0", "r1", "r2", "r3"})
        insp.AddProperty(name, name, pkString);
    insp.SelectRow(2);
    // An insert at or above the selected row pushes it down by one, so r2 goes from index 2 to 3
    // and stays selected.
    insp.InsertProperty(1, "new", "n", pkString);
    EXPECT_EQ(insp.PropNames(), (QStringList{"r0", "new", "r1", "r2", "r3"}));
    EXPECT_EQ(insp.GetSelectedIndex(), 3);
    insp.InsertProperty(4, "after", "n", pkString); // below the selection: no move
    EXPECT_EQ(insp.GetSelectedIndex(), 3);
    insp.DeleteProperty(0); // above the selection
    EXPECT_EQ(insp.GetSelectedIndex(), 2);
    EXPECT_EQ(insp.Editor()->text(), "r2");
    // Indexes outside the list are ignored without an exception, so the count stays at 5.
    insp.DeleteProperty(-1);
    insp.DeleteProperty(99);
    EXPECT_EQ(insp.Count(), 5);

    insp.SelectRow(4);
    insp.DeleteProperty(4); // the selected last row
    EXPECT_EQ(insp.GetSelectedIndex(), 3);
    EXPECT_EQ(insp.PropNames()[3], "after");

    // The rows are now new, r1, r2 and after. Deleting the selected r2 leaves nothing to return
    // to, which RefreshRows resolves by falling back to the top.
    insp.SelectRow(2);
    insp.DeleteProperty(2);
    insp.RefreshRows(); // the row selected last is gone: row 0
    EXPECT_EQ(insp.GetSelectedIndex(), 0);

    insp.Clear();
    EXPECT_EQ(insp.Count(), 0);
    EXPECT_EQ(insp.GetSelectedIndex(), -1);
    EXPECT_TRUE(insp.Editor()->isHidden());
}

TEST_F(InspectorTest, ValuesGoInByTrimmedNameWithoutEvents)
{
    insp.AddProperty("    LeftFrame", false, pkBoolean);
    insp.AddProperty("Text", "", pkString);
    insp.SelectRow(0);
    // The leading spaces of the caption indent it under a group and take no part in the lookup,
    // which ignores case as well. An unknown name is passed over silently, whereas a value the
    // row's kind can't convert raises.
    insp.SetValueByName("leftframe ", 1);
    insp.SetValueByName("NoSuchRow", 5);
    EXPECT_EQ(insp.GetValueText(0), "True");
    EXPECT_EQ(insp.Editor()->text(), "True");
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_THROW(insp.SetValueByName("LeftFrame", "perhaps"), EConvertError);
}

TEST_F(InspectorTest, CommitWaitsForTheUpdateBracket)
{
    AddSampleRows();
    insp.SelectRow(0);
    // End drops the selection made when the row was selected, so "!" is appended and the text
    // becomes "hello!" instead of "!". The same is needed again after EndUpdate, which selects the
    // row anew.
    Input::Key(insp.Editor(), Qt::Key_End);
    Input::Type(insp.Editor(), "!");
    insp.BeginUpdate();
    insp.Commit();
    EXPECT_TRUE(changes.isEmpty());
    insp.EndUpdate(); // reselects the row, which applies the pending edit
    EXPECT_EQ(changes, QList<int>{0});
    EXPECT_EQ(insp.GetValueText(0), "hello!");
    Input::Key(insp.Editor(), Qt::Key_End);
    Input::Type(insp.Editor(), "?");
    insp.Commit();
    EXPECT_EQ(insp.GetValueText(0), "hello!?");
}

TEST_F(InspectorTest, DropListSizeFollowsItsItems)
{
    // Both lists share their widest text, "wide item", so the 16 pixels by which the longer one is
    // wider can come from its scroll bar alone. Eight rows is the most shown at once, hence equal
    // heights of 8 * 14 + 2 = 114.
    const QStringList eight{"i1", "i2", "i3", "i4", "i5", "i6", "i7", "wide item"};
    const QStringList nine = eight + QStringList{"i9"};
    insp.AddProperty("Eight", "i1", pkList, eight);
    insp.AddProperty("Nine", "i1", pkList, nine);
    insp.AddProperty("Colour", 0, pkColor);
    insp.AddProperty("Flag", false, pkBoolean);
    insp.AddProperty("Pictured", 0, pkList, AlignNames, Zero12);
    insp.SetNameColumnWidth(ClientWidth() - 20); // too narrow to span: right-aligned
    QString measured;
    // Height and extra width come in with the control's own figures and are changed by the host in
    // place. Leaving them untouched, as for "Nine", keeps the normal row height of 14.
    insp.OnMeasureItem = [&measured](TInspector *, const QString &name, int &itemHeight, int &extraWidth) {
        measured = name;
        if (name == "Pictured") {
            itemHeight = 22;
            extraWidth = 50;
        }
    };
    TPopupListBox *list = insp.PopupList();
    // The popup is one object reused for every row, so each call has to refill and resize it, and
    // the returned rectangle holds for the row just opened.
    auto open = [&](int row) {
        insp.SelectRow(row);
        insp.DropDown();
        EXPECT_TRUE(list->isVisible()) << row;
        return list->geometry();
    };
    const QRect r8 = open(0);
    EXPECT_EQ(r8.height(), 8 * 14 + 2);
    const QRect r9 = open(1);
    EXPECT_EQ(r9.height(), 8 * 14 + 2);
    EXPECT_EQ(r9.width(), r8.width() + 16);
    const QPoint clientRight = insp.viewport()->mapToGlobal(QPoint(ClientWidth(), 0));
    EXPECT_EQ(r9.left() + r9.width(), clientRight.x());
    // QRect::bottomLeft is the last pixel row inside the rectangle, so one more is added to reach
    // the first row below the edit.
    EXPECT_EQ(r9.top(), insp.viewport()->mapToGlobal(insp.Editor()->geometry().bottomLeft()).y() + 1);
    EXPECT_EQ(measured, "Nine");

    const QRect colours = open(2);
    EXPECT_EQ(list->count(), 42);
    EXPECT_TRUE(list->GetColourMode());
    EXPECT_EQ(colours.height(), 8 * 19 + 2);
    EXPECT_EQ(list->currentRow(), 1); // clBlack

    const QRect flags = open(3);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(flags.height(), 2 * 14 + 2);
    EXPECT_EQ(list->item(0)->text(), "False");

    const QRect pictured = open(4);
    // A picture row takes one pixel more than the height the host asked for: 3 * (22 + 1) + 2 =
    // 71. GetItemHeight still reports the 22.
    EXPECT_EQ(pictured.height(), 3 * 23 + 2);
    EXPECT_EQ(list->GetItemHeight(), 22);

    // A second press on the arrow closes the list.
    Input::Press(insp.ListButton(), QPoint(3, 3));
    EXPECT_FALSE(list->isVisible());

    // With room enough the list spans the value column.
    insp.SetNameColumnWidth(80);
    const QRect wide = open(3);
    EXPECT_EQ(wide.left(), insp.viewport()->mapToGlobal(QPoint(81, 0)).x());
    EXPECT_EQ(wide.width(), ClientWidth() - 80 + 1);
}

TEST_F(InspectorTest, PickingFromTheDropListAppliesTheItem)
{
    AddSampleRows();
    insp.SelectRow(3);
    insp.DropDown();
    TPopupListBox *list = insp.PopupList();
    // The rectangles are looked up after DropDown, since it is what fills the list and lays out
    // its items.
    const QRect item2 = list->visualItemRect(list->item(2));
    // Moving over an item makes it current without changing the row. The value is applied on
    // release, which also closes the list.
    Input::Move(list->viewport(), item2.center());
    EXPECT_EQ(list->currentRow(), 2);
    Input::Release(list->viewport(), item2.center());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(insp.GetValueText(3), "taCenter");
    EXPECT_EQ(insp.GetValue(3), QVariant(2));
    EXPECT_EQ(changes, QList<int>{3});

    // A press elsewhere cancels an open list.
    insp.DropDown();
    ASSERT_TRUE(list->isVisible());
    Input::Press(insp.viewport(), RowPoint(0));
    EXPECT_FALSE(list->isVisible());
}

TEST_F(InspectorTest, DropListItemsAreDrawnWithPicturesAndSwatches)
{
    AddSampleRows();
    int drawnIndex = -1;
    insp.OnDrawItem = [&](TInspector *, Canvas &canvas, const QString &name, const TProp &, int itemIndex, bool,
                          const QRect &, int &textOffset) {
        // This check guards the colour list further down too: if the host's drawing were called
        // for BackColor, the name would not match and the test would fail.
        EXPECT_EQ(name, "HorAlignment");
        drawnIndex = itemIndex;
        canvas.FillRect(QRect(0, 0, 1, 1));
        textOffset = 22;
    };
    TPopupListBox *list = insp.PopupList();
    insp.SelectRow(3);
    insp.DropDown();
    RecordingCanvas canvas;
    list->DrawItem(canvas, 1, QRect(0, 14, 100, 14), true);
    EXPECT_EQ(drawnIndex, 1);
    const auto texts = canvas.CallsNamed("TextOut");
    ASSERT_EQ(texts.size(), 1);
    // The host's offset is added to the normal margin of two pixels: 22 + 2 = 24.
    EXPECT_EQ(texts[0].Point.x(), 24);
    EXPECT_EQ(texts[0].Text, "taRightJustify");
    EXPECT_EQ(texts[0].Font.Color, clWhite);
    // The first recorded call is the background, so the highlight is filled before the host draws
    // and can't cover its picture.
    EXPECT_EQ(canvas.Calls()[0].Brush.Color, clHighlight);

    insp.SelectRow(2);
    insp.DropDown();
    // The checks below count calls from the start of the recording, so those of the pick list have
    // to be dropped first. The two fills left are the background and the swatch.
    canvas.ClearCalls();
    list->DrawItem(canvas, 10, QRect(0, 0, 120, 19), false); // clRed
    const auto fills = canvas.CallsNamed("FillRect");
    ASSERT_EQ(fills.size(), 2);
    EXPECT_EQ(fills[1].Rect, QRect(1, 1, 16, 16));
    EXPECT_EQ(fills[1].Brush.Color, clRed);
    EXPECT_EQ(canvas.CallsNamed("FrameRect")[0].Brush.Color, clBlack);
    EXPECT_EQ(canvas.CallsNamed("TextOut")[0].Point.x(), 17 + 5);
    EXPECT_EQ(canvas.CallsNamed("TextOut")[0].Font.Color, clBlack);
}

TEST_F(InspectorTest, GroupRowsToggleThroughTheHost)
{
    AddSampleRows();
    int calls = 0;
    // The flag comes in with the present state, and the host writes back the new one after adding
    // or removing the child rows itself. The control doesn't touch the rows on its own.
    insp.OnExpand = [&](TInspector *sender, int index, const QString &name, bool &collapsed) {
        ++calls;
        EXPECT_EQ(sender, &insp);
        EXPECT_EQ(name, "Frame");
        if (collapsed) {
            // Both rows go in at the same index, so the one inserted second, LeftFrame, ends up
            // above TopFrame. Deleting works the same way: once the first child is gone, the
            // second has moved up to that index.
            sender->InsertProperty(index + 1, "    TopFrame", false, pkBoolean);
            sender->InsertProperty(index + 1, "    LeftFrame", false, pkBoolean);
            collapsed = false;
        } else {
            sender->DeleteProperty(index + 1);
            sender->DeleteProperty(index + 1);
            collapsed = true;
        }
    };
    const int group = 6;
    // The box of 11 pixels is centred in the row of 16: (16 - 11) / 2 = 2, and one more steps
    // inside its border. The press four pixels lower and at x = 5 falls well within it.
    const int boxY = RowTop(group) + (16 - 11) / 2 + 1;
    Input::Press(insp.viewport(), QPoint(5, boxY + 4));
    Input::Release(insp.viewport(), QPoint(5, boxY + 4));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(insp.Count(), 9);
    EXPECT_FALSE(insp.GetProp(group)->Collapsed);
    EXPECT_EQ(insp.PropNames()[group + 1], "    LeftFrame");
    EXPECT_EQ(insp.GetSelectedIndex(), group);

    // Outside the box a press only selects; a double-click toggles.
    Input::Press(insp.viewport(), RowPoint(group, 40));
    EXPECT_EQ(calls, 1);
    Input::Mouse(insp.viewport(), QEvent::MouseButtonDblClick, RowPoint(group, 40));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(insp.Count(), 7);
    EXPECT_TRUE(insp.GetProp(group)->Collapsed);
}

TEST_F(InspectorTest, RowsAreDrawnInTwoColumns)
{
    AddSampleRows();
    insp.SetValueByName("Cols", 3); // differs from its default: bold
    insp.SelectRow(0);
    RecordingCanvas canvas(QRect(0, 0, ClientWidth(), ClientHeight()));
    insp.PaintRows(canvas);
    const auto texts = canvas.CallsNamed("TextRect");
    // Reports a text that was not drawn as a failure and returns an empty call, so the checks that
    // follow still run.
    auto find = [&](const QString &text) {
        for (const auto &call : texts)
            if (call.Text == text)
                return call;
        ADD_FAILURE() << "not drawn: " << text.toStdString();
        return RecordingCanvas::Call();
    };
    const int th = canvas.TextHeight("Wg");
    // Caption column: from x = min(15, 80 - 2), clipped at the divider.
    const auto cols = find("列数");
    EXPECT_EQ(cols.Point, QPoint(15, RowTop(1) + 1));
    EXPECT_EQ(cols.Rect, QRect(0, RowTop(1), 79, 16));
    EXPECT_EQ(cols.Font.Color, clBlack);
    const auto colsValue = find("3");
    // Values start two pixels right of the divider at 80, and the font's height is split evenly: a
    // text 10 pixels high would start 3 below the row's top.
    EXPECT_EQ(colsValue.Point, QPoint(82, RowTop(1) + (16 - th) / 2));
    EXPECT_EQ(colsValue.Font.Color, clNavy);
    EXPECT_TRUE(colsValue.Font.IsBold());
    EXPECT_FALSE(find("taLeftJustify").Font.IsBold());
    // The Font row was added with an empty default, and that must not make its value count as
    // changed.
    EXPECT_FALSE(find("(TFont)").Font.IsBold());
    // A colour row draws its swatch first.
    const auto swatch = canvas.CallsNamed("Rectangle");
    ASSERT_EQ(swatch.size(), 1);
    EXPECT_EQ(swatch[0].Rect, QRect(82, RowTop(2) + 2, 12, 12));
    EXPECT_EQ(swatch[0].Brush.Color, clRed);
    // The text is moved right by the swatch's 12 pixels and a gap of 5.
    EXPECT_EQ(find("clRed").Point.x(), 82 + 17);
    // The selected row: caption centred, its value covered by the edit.
    EXPECT_EQ(find("文本").Point.y(), RowTop(0) + (16 - th) / 2);
    for (const auto &call : texts)
        EXPECT_NE(call.Text, "hello");
    // Collapsed group: the boxed plus at x = 3.
    const auto glyphs = canvas.CallsNamed("Draw");
    // Other glyphs may be drawn as well, so it is enough that one of them is at the group's box, 2
    // pixels below the row's top.
    bool groupGlyph = false;
    for (const auto &call : glyphs)
        groupGlyph = groupGlyph || call.Point == QPoint(3, RowTop(6) + 2);
    EXPECT_TRUE(groupGlyph);
}

TEST_F(InspectorTest, OnlyVisibleRowsArePaintedAndSelectionScrollsIntoView)
{
    for (int i = 0; i < 100; ++i)
        insp.AddProperty(QString("row%1").arg(i), i, pkInteger);
    QScrollBar *bar = insp.verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 100 * 16 - ClientHeight());
    EXPECT_EQ(bar->singleStep(), 16);
    EXPECT_EQ(bar->pageStep(), 18 * 16);

    RecordingCanvas canvas;
    insp.PaintRows(canvas);
    // Rounds up so that a partly shown last row counts. One further row is allowed for, and each
    // row draws at most a caption and a value.
    const int visible = (ClientHeight() + 15) / 16;
    EXPECT_LE(canvas.CallsNamed("TextRect").size(), 2 * (visible + 1));

    insp.SelectRow(40);
    const int before = 40 * 16; // row top while unscrolled
    // The list scrolls just far enough for the row's bottom edge plus one pixel to meet the bottom
    // of the viewport: 640 + 16 + 1 less the client height.
    EXPECT_EQ(bar->value(), before + 1 + 16 - ClientHeight());
    EXPECT_EQ(insp.GetScrollTop(), -bar->value());
    EXPECT_EQ(insp.Editor()->y(), RowTop(40) + 1);
    insp.ScrollLines(-2);
    EXPECT_EQ(insp.Editor()->y(), RowTop(40) + 1);
    Input::Wheel(insp.viewport(), QPoint(10, 10), -1);
    // ScrollLines went up two rows and the wheel notch came down one: -32 + 16 = -16. The edit had
    // to move along in between.
    EXPECT_EQ(bar->value(), before + 1 + 16 - ClientHeight() - 16);
}

TEST_F(InspectorTest, DividerFollowsTheMouse)
{
    AddSampleRows();
    insp.SelectRow(0);
    Input::Press(insp.viewport(), QPoint(80, 5));
    Input::Move(insp.viewport(), QPoint(120, 5), Qt::LeftButton);
    // A position below 6 is ignored, not clamped, so the width stays at the 120 of the move before
    // and the edit at 122.
    Input::Move(insp.viewport(), QPoint(3, 5), Qt::LeftButton); // not below 6
    Input::Release(insp.viewport(), QPoint(3, 5));
    EXPECT_EQ(insp.GetNameColumnWidth(), 120);
    EXPECT_EQ(insp.Editor()->x(), 122);
    EXPECT_EQ(insp.GetSelectedIndex(), 0);
}

TEST_F(InspectorTest, RestoreGivesACollapsedControlItsHeightBack)
{
    AddSampleRows();
    insp.resize(200, 18);
    // 300 is the height from SetUp, so the control must have remembered it when it was shrunk to
    // 18.
    insp.Restore();
    EXPECT_EQ(insp.height(), 300);
    EXPECT_EQ(insp.GetSelectedIndex(), 0);
    insp.resize(200, 250);
    insp.Restore(); // tall enough: left alone
    EXPECT_EQ(insp.height(), 250);
}
