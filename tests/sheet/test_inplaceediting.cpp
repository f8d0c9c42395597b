// In-place editing: the edit cycle with its events in order, type-to-edit
// on the grid (keys and input-method text), Esc, the one-line editor's
// value-type filter for keys, pastes and composed text, its mask, the keys
// it hands back to the grid, the quick second press and the formula pick.

#include "interaction_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "sheet/GridEditing.h"
#include "sheet/InplaceEdit.h"

using namespace Interaction;

namespace {

class EditingTest : public ::testing::Test
{
protected:
    EditingTest()
    {
        grid.SetRows(6);
        grid.SetCols(4);
        ShowActive(grid, QSize(500, 300));
        grid.SetCurrentCellQuiet(1, 1);
    }
    TCellInfo &Cell(int row, int col) { return *grid.EnsureCell(row, col); }
    TInplaceEditor *Editor() const { return dynamic_cast<TInplaceEditor *>(grid.InplaceEditor()); }
    QString EditorText() const { return Editor() ? Editor()->text() : QString(); }
    void TypeOnGrid(const QString &text) { Type(grid, text); }
    void Commit(const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(KeyTarget(grid), &event);
    }

    TVorGrid grid;
    TEventLog log{grid};
};

TEST_F(EditingTest, AnEditWithANewTextEndsWithSetTextUpdateDataAndAfterEdit)
{
    Cell(1, 1).SetText(QStringLiteral("old"));
    log.Take();
    grid.BeginEdit();
    ASSERT_TRUE(grid.GetEditorMode());
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), Editor());
    EXPECT_EQ(Editor()->geometry(), grid.EditorRect(1, 1));
    EXPECT_EQ(EditorText(), "old");
    Editor()->selectAll();
    Type(grid, "ab");
    // Every change reaches the cell at once.
    EXPECT_EQ(Cell(1, 1).GetText(), "ab");
    grid.HideEditor();
    EXPECT_FALSE(grid.GetEditorMode());
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_EQ(Editor()->EditRow(), -1);
    EXPECT_EQ(log.Take(), (Events{"ShowEditor 1,1", "Change 1,1", "Change 1,1", "SetText 1,1 ab", "UpdateData 1,1",
                                  "AfterEdit 1,1"}));
    EXPECT_EQ(Cell(1, 1).GetText(), "ab");
}

TEST_F(EditingTest, AnEditEndingWithItsStartTextOnlySetsTheText)
{
    Cell(1, 1).SetText(QStringLiteral("same"));
    log.Take();
    grid.BeginEdit();
    Type(grid, "x");
    Key(grid, Qt::Key_Backspace);
    grid.HideEditor();
    EXPECT_EQ(log.Take(), (Events{"ShowEditor 1,1", "Change 1,1", "Change 1,1", "SetText 1,1 same"}));
}

TEST_F(EditingTest, EscPutsBackTheStartText)
{
    Cell(1, 1).SetText(QStringLiteral("start"));
    grid.BeginEdit();
    Editor()->selectAll();
    Type(grid, "typed");
    ASSERT_EQ(Cell(1, 1).GetText(), "typed");
    log.Take();
    Key(grid, Qt::Key_Escape);
    EXPECT_FALSE(grid.GetEditorMode());
    EXPECT_EQ(Cell(1, 1).GetText(), "start");
    EXPECT_EQ(log.Take(), (Events{"SetText 1,1 start"}));
    EXPECT_EQ(QApplication::focusWidget(), &grid);
}

TEST_F(EditingTest, TypingOnTheGridOpensTheEditorWithTheKey)
{
    Cell(2, 1).SetText(QStringLiteral("replaced"));
    grid.SetCurrentCellQuiet(2, 1);
    log.Take();
    TypeOnGrid("x");
    ASSERT_TRUE(grid.GetEditorMode());
    EXPECT_EQ(EditorText(), "x");
    EXPECT_EQ(Cell(2, 1).GetText(), "x");
    EXPECT_EQ(log.Take(), (Events{"ShowEditor 2,1", "Change 2,1", "Change 2,1"}));
    Type(grid, "y");
    // Enter (MoveDirEnter mdBottom) commits and moves down.
    Key(grid, Qt::Key_Return);
    EXPECT_FALSE(grid.GetEditorMode());
    EXPECT_EQ(Cell(2, 1).GetText(), "xy");
    EXPECT_EQ(QPoint(grid.GetCurrentCol(), grid.GetCurrentRow()), QPoint(1, 3));
    // The search asks OnBeforeEnterCell of its candidate, the move once more.
    EXPECT_EQ(log.Take(), (Events{"Change 2,1", "SetText 2,1 xy", "UpdateData 2,1", "AfterEdit 2,1", "Before 3,1",
                                  "Leave 2,1", "Before 3,1", "After 3,1"}));

    // On an empty position the key makes the cell object first.
    ASSERT_EQ(grid.GetCell(3, 1), nullptr);
    TypeOnGrid("7");
    ASSERT_NE(grid.GetCell(3, 1), nullptr);
    EXPECT_EQ(grid.GetCell(3, 1)->GetText(), "7");
}

TEST_F(EditingTest, BackspaceOnTheGridEmptiesTheCellWithOneChange)
{
    Cell(2, 1).SetText(QStringLiteral("gone"));
    grid.SetCurrentCellQuiet(2, 1);
    log.Take();
    Key(grid, Qt::Key_Backspace);
    ASSERT_TRUE(grid.GetEditorMode());
    EXPECT_EQ(EditorText(), "");
    EXPECT_EQ(Cell(2, 1).GetText(), "");
    EXPECT_EQ(log.Take(), (Events{"ShowEditor 2,1", "Change 2,1"}));
    grid.HideEditor();
    EXPECT_EQ(log.Take(), (Events{"SetText 2,1 ", "UpdateData 2,1", "AfterEdit 2,1"}));
}

// Opening the editor moves no text: its line sits where the sheet painted
// the cell's text, in every alignment, in a Latin and in a CJK face.
TEST_F(EditingTest, TheEditorShowsTheTextWhereTheCellShowedIt)
{
    // The box of the dark pixels of an image, in client coordinates.
    const auto inkBox = [](const QImage &image, QPoint offset) {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        return box.translated(offset);
    };
    grid.SetColWidth(1, 160);
    grid.SetRowHeight(1, 44);
    const TAlignment horizontal[] = {taLeftJustify, taCenter, taRightJustify};
    const TVerAlignment vertical[] = {vtaTop, vtaCenter, vtaBottom};
    for (const char *face : {"Arial", "宋体"}) {
        for (TAlignment h : horizontal) {
            for (TVerAlignment v : vertical) {
                SCOPED_TRACE(std::string(face) + " " + std::to_string(h) + " " + std::to_string(v));
                TCellInfo &cell = Cell(1, 1);
                FontData font;
                font.Name = QString::fromUtf8(face);
                font.Size = 11;
                cell.SetFont(font);
                cell.SetText(QStringLiteral("Echo 肝脏 12"));
                cell.SetHorAlignment(h);
                cell.SetVerAlignment(v);
                grid.SetCurrentCellQuiet(2, 2);
                grid.PaintBackBuffer();
                const QRect cellRect = grid.CellSpanRect(1, 1);
                const QRect painted = inkBox(grid.BackBuffer().copy(cellRect), cellRect.topLeft());
                ASSERT_FALSE(painted.isEmpty());

                grid.SetCurrentCellQuiet(1, 1);
                grid.BeginEdit();
                ASSERT_NE(Editor(), nullptr);
                ASSERT_TRUE(Editor()->isVisible());
                // The caret aside: only the text is compared.
                Editor()->setReadOnly(true);
                const QRect edited = inkBox(Editor()->grab().toImage(), Editor()->geometry().topLeft());
                Editor()->setReadOnly(false);
                grid.HideEditor();
                // The sheet cuts glyphs that reach below the text's box; the
                // editor shows them whole.
                EXPECT_EQ(edited.topLeft(), painted.topLeft());
                EXPECT_EQ(edited.right(), painted.right());
                EXPECT_GE(edited.bottom(), painted.bottom());
                EXPECT_LE(edited.bottom(), painted.bottom() + 1);
            }
        }
    }
}

TEST_F(EditingTest, MarksAndReadOnlyCellsOpenNoEditor)
{
    Cell(1, 1).SetCellType(ctCheckBox);
    TypeOnGrid("x");
    EXPECT_FALSE(grid.GetEditorMode());
    grid.BeginEdit();
    EXPECT_FALSE(grid.GetEditorMode());
    // A check-box column: typing makes the object but opens nothing.
    grid.GetColumn(2)->SetCellType(ctRadioButton);
    grid.SetCurrentCellQuiet(0, 2);
    TypeOnGrid("x");
    EXPECT_NE(grid.GetCell(0, 2), nullptr);
    EXPECT_FALSE(grid.GetEditorMode());

    Cell(3, 3).SetReadOnly(true);
    grid.SetCurrentCellQuiet(3, 3);
    grid.BeginEdit();
    EXPECT_FALSE(grid.GetEditorMode());
    // OnGetReadOnly may open a read-only cell and close an ordinary one.
    grid.OnGetReadOnly = [](TObject *, int row, int, bool &readOnly) { readOnly = row != 3; };
    grid.BeginEdit();
    EXPECT_TRUE(grid.GetEditorMode());
    grid.HideEditor();
    grid.SetCurrentCellQuiet(4, 0);
    grid.BeginEdit();
    EXPECT_FALSE(grid.GetEditorMode());
    grid.OnGetReadOnly = nullptr;
    // Without vgoEditing nothing is edited.
    grid.SetOptions(WithOption(grid.GetOptions(), vgoEditing, false));
    grid.BeginEdit();
    TypeOnGrid("x");
    EXPECT_FALSE(grid.GetEditorMode());
}

TEST_F(EditingTest, ACoveredCellIsEditedAtItsMaster)
{
    grid.MergeCells(1, 1, 2, 2);
    grid.SetCurrentCellQuiet(2, 2);
    grid.BeginEdit();
    ASSERT_TRUE(grid.GetEditorMode());
    EXPECT_EQ(QPoint(grid.GetCurrentCol(), grid.GetCurrentRow()), QPoint(1, 1));
    EXPECT_EQ(Editor()->EditRow(), 1);
    EXPECT_EQ(Editor()->geometry(), grid.EditorRect(1, 1));
    EXPECT_EQ(grid.EditorRect(1, 1), grid.CellSpanRect(1, 1).adjusted(1, 1, 0, 0));
}

TEST_F(EditingTest, TextStaysWideAllTheWay)
{
    // Han characters, a character outside every Chinese code page and one
    // outside the basic plane.
    const QString text = QString::fromUtf8("报告 한글 \xF0\x9F\x98\x80");
    Cell(1, 1).SetText(text);
    log.Take();
    grid.BeginEdit();
    EXPECT_EQ(EditorText(), text);
    grid.HideEditor();
    EXPECT_EQ(Cell(1, 1).GetText(), text);
    EXPECT_EQ(log.Take(), (Events{"ShowEditor 1,1", QString(QStringLiteral("SetText 1,1 ") + text).toStdString()}));
}

TEST_F(EditingTest, TextAnInputMethodCommitsOpensTheEditorOrGoesIntoIt)
{
    log.Take();
    // Chinese typing on the grid: the composed text arrives committed.
    Commit(QString::fromUtf8("超声"));
    ASSERT_TRUE(grid.GetEditorMode());
    EXPECT_EQ(EditorText(), QString::fromUtf8("超声"));
    EXPECT_EQ(Cell(1, 1).GetText(), QString::fromUtf8("超声"));
    // More composed text goes on in the editor.
    Commit(QString::fromUtf8("报告"));
    EXPECT_EQ(Cell(1, 1).GetText(), QString::fromUtf8("超声报告"));
    grid.HideEditor();
    EXPECT_EQ(log.Take().back(), "AfterEdit 1,1");

    // A composition that begins on the grid opens the editor empty.
    grid.SetCurrentCellQuiet(2, 1);
    QInputMethodEvent composing(QString::fromUtf8("chao"), {});
    QApplication::sendEvent(&grid, &composing);
    EXPECT_TRUE(grid.GetEditorMode());
    Commit(QString::fromUtf8("超"));
    EXPECT_EQ(Cell(2, 1).GetText(), QString::fromUtf8("超"));
}

TEST_F(EditingTest, TheValueTypeFiltersKeysPastesAndComposedText)
{
    Cell(1, 1).SetValueType(vtInteger);
    grid.BeginEdit();
    Type(grid, "12a-3");
    EXPECT_EQ(EditorText(), "123");
    // A paste with one refused character pastes nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("4x"));
    Key(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), "123");
    QGuiApplication::clipboard()->setText(QStringLiteral("45"));
    Key(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), "12345");
    // Each pasted character is judged after the ones before it: a second
    // sign is refused.
    Editor()->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("-1-"));
    Key(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), "");
    Commit(QStringLiteral("九"));
    EXPECT_EQ(EditorText(), "");
    grid.HideEditor();

    Cell(2, 1).SetValueType(vtFloat);
    Cell(2, 1).SetDigits(2);
    grid.SetCurrentCellQuiet(2, 1);
    grid.BeginEdit();
    Type(grid, "1.2.34");
    EXPECT_EQ(EditorText(), "1.23");
    grid.HideEditor();

    // A formula may start any value type; its references come by clicking
    // cells, letters stay out of a number cell.
    Cell(3, 1).SetValueType(vtWord);
    grid.SetCurrentCellQuiet(3, 1);
    TypeOnGrid("=1A2");
    EXPECT_EQ(EditorText(), "=12");
}

TEST_F(EditingTest, ACellWithoutDirectInputTakesNoTypedText)
{
    Cell(1, 1).SetCellType(ctCombo);
    Cell(1, 1).SetDirectInput(false);
    Cell(1, 1).SetText(QStringLiteral("pick"));
    TypeOnGrid("x");
    // The editor opens, the key is dropped.
    ASSERT_TRUE(grid.GetEditorMode());
    EXPECT_EQ(EditorText(), "pick");
    Type(grid, "y");
    EXPECT_EQ(EditorText(), "pick");
    QGuiApplication::clipboard()->setText(QStringLiteral("z"));
    Key(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), "pick");
    Editor()->selectAll();
    Key(grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), "pick");
}

TEST(EditingFocusTest, TheEditorFollowsTheGridsFocus)
{
    QWidget window;
    auto *sheet = new TVorGrid(&window);
    auto *other = new QLineEdit(&window);
    sheet->setGeometry(0, 0, 400, 200);
    other->setGeometry(0, 210, 100, 20);
    ShowActive(window, QSize(400, 240));
    other->setFocus();
    sheet->SetCurrentCellQuiet(1, 1);
    // An edit begun without the focus waits off screen ...
    sheet->BeginEdit();
    ASSERT_TRUE(sheet->GetEditorMode());
    EXPECT_TRUE(sheet->InplaceEditor() == nullptr || !sheet->InplaceEditor()->Widget()->isVisible());
    // ... and shows once the grid gets the focus.
    sheet->setFocus();
    ASSERT_NE(sheet->InplaceEditor(), nullptr);
    QWidget *editor = sheet->InplaceEditor()->Widget();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClicks(editor, QStringLiteral("abc"));
    // From its editor back to the grid the edit stays open; from the grid
    // to another control it is committed and closed.
    sheet->setFocus();
    EXPECT_TRUE(sheet->GetEditorMode());
    other->setFocus();
    EXPECT_FALSE(sheet->GetEditorMode());
    EXPECT_EQ(sheet->GetCell(1, 1)->GetText(), "abc");
}

TEST_F(EditingTest, AGridGoingAwayDropsAnOpenEditWithoutCommitting)
{
    auto sheet = std::make_unique<TVorGrid>();
    ShowActive(*sheet, QSize(400, 200));
    sheet->SetCurrentCellQuiet(0, 0);
    sheet->EnsureCell(0, 0)->SetText(QStringLiteral("kept"));
    QStringList seen;
    sheet->OnSetText = [&](TObject *, int, int, QString &text) { seen.append(text); };
    sheet->BeginEdit();
    ASSERT_TRUE(sheet->GetEditorMode());
    Type(*sheet, "zz");
    sheet.reset();
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(EditingTest, TheMaskShapesTheText)
{
    Cell(1, 1).SetMask(QStringLiteral("000-0000;1;_"));
    Cell(1, 1).SetText(QStringLiteral("123-4567"));
    grid.BeginEdit();
    EXPECT_EQ(EditorText(), "123-4567");
    Editor()->ClearText();
    Type(grid, "98a76");
    EXPECT_EQ(EditorText(), "987-6___");
    grid.HideEditor();
    EXPECT_EQ(Cell(1, 1).GetText(), "987-6   ");
}

TEST_F(EditingTest, NavigationKeysGoBackToTheGrid)
{
    Cell(1, 1).SetText(QStringLiteral("abc"));
    grid.BeginEdit();
    Editor()->setCursorPosition(0);
    // Home and Left stay in the text without vgoAlwaysShowEditor.
    Key(grid, Qt::Key_Left);
    EXPECT_TRUE(grid.GetEditorMode());
    // Down moves the current cell, committing the edit.
    Key(grid, Qt::Key_Down);
    EXPECT_FALSE(grid.GetEditorMode());
    EXPECT_EQ(grid.GetCurrentRow(), 2);

    grid.SetOptions(WithOption(grid.GetOptions(), vgoAlwaysShowEditor, true));
    grid.SetCurrentCell(1, 1);
    ASSERT_TRUE(grid.GetEditorMode()) << "the editor opens on entering the cell";
    Editor()->setCursorPosition(1);
    Key(grid, Qt::Key_Left); // to position 0, inside the text
    EXPECT_EQ(grid.GetCurrentCol(), 1);
    Key(grid, Qt::Key_Left); // at the left side: the grid moves
    EXPECT_EQ(grid.GetCurrentCol(), 0);
    EXPECT_TRUE(grid.GetEditorMode());
    // Tab moves on, the editor follows.
    Key(grid, Qt::Key_Tab);
    EXPECT_EQ(grid.GetCurrentCol(), 1);
    EXPECT_TRUE(grid.GetEditorMode());
    EXPECT_EQ(Editor()->EditCol(), 1);
}

TEST_F(EditingTest, WithAlwaysShowEditorTheEditorShowsWithoutTheFocus)
{
    grid.clearFocus();
    grid.BeginEdit();
    EXPECT_TRUE(grid.GetEditorMode());
    EXPECT_TRUE(Editor() == nullptr || !Editor()->isVisible());
    grid.HideEditor();
    grid.SetOptions(WithOption(grid.GetOptions(), vgoAlwaysShowEditor, true));
    grid.clearFocus();
    grid.BeginEdit();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->isVisible());
}

TEST_F(EditingTest, APasswordCellEditsHidden)
{
    Cell(1, 1).SetPasswordChar('*');
    grid.BeginEdit();
    EXPECT_EQ(Editor()->echoMode(), QLineEdit::Password);
    grid.HideEditor();
    grid.SetCurrentCellQuiet(2, 2);
    grid.BeginEdit();
    EXPECT_EQ(Editor()->echoMode(), QLineEdit::Normal);
}

TEST_F(EditingTest, ASecondPressSoonAfterTheGridsIsADoubleClickInTheEditor)
{
    Cell(1, 1).SetText(QStringLiteral("one two"));
    Cell(1, 1).SetWordWrap(true); // the caret does not follow the mouse
    const QPoint inCell = Centre(grid, 1, 1);
    const auto press = [&](QWidget *target, QPoint at, ulong time) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(target, &event);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        release.setTimestamp(time + 1);
        QApplication::sendEvent(target, &release);
    };
    // The press on the current cell opens the editor on its release.
    press(&grid, inCell, 1000);
    ASSERT_TRUE(grid.GetEditorMode());
    TInplaceEditor *editor = Editor();
    const QPoint onFirstWord(8, editor->height() / 2);
    press(editor, onFirstWord, 1000 + QApplication::doubleClickInterval() / 2);
    EXPECT_EQ(editor->selectedText(), "one");

    // The grid's press time serves once: another press (away from the word,
    // so that it is no triple click either) is an ordinary one.
    editor->deselect();
    press(editor, QPoint(editor->width() - 3, editor->height() / 2),
          1000 + QApplication::doubleClickInterval() / 2 + 50);
    EXPECT_EQ(editor->selectedText(), "");
}

TEST_F(EditingTest, AClickWhileTypingAFormulaInsertsTheCellReference)
{
    Cell(1, 1).SetText(QStringLiteral("=A1+B"));
    grid.BeginEdit();
    Editor()->end(false);
    log.Take();
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, Centre(grid, 2, 2));
    // The partial "B" gives way to C3, in one change; the current cell stays.
    EXPECT_EQ(EditorText(), "=A1+C3");
    EXPECT_EQ(Cell(1, 1).GetText(), "=A1+C3");
    EXPECT_EQ(log.Take(), (Events{"Change 1,1"}));
    EXPECT_EQ(QPoint(grid.GetCurrentCol(), grid.GetCurrentRow()), QPoint(1, 1));
    EXPECT_TRUE(grid.GetEditorMode());
    EXPECT_EQ(QApplication::focusWidget(), Editor());

    // After an operator the reference is appended.
    Type(grid, "*");
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, Centre(grid, 0, 0));
    EXPECT_EQ(EditorText(), "=A1+C3*A1");

    // An editor that may not change its text changes nothing (and does not
    // hang trying to delete).
    Editor()->setText(QStringLiteral("=SUM(B"));
    Editor()->end(false);
    grid.OnGetReadOnly = [](TObject *, int, int, bool &readOnly) { readOnly = true; };
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, Centre(grid, 3, 3));
    EXPECT_EQ(EditorText(), "=SUM(B");
}

} // namespace
