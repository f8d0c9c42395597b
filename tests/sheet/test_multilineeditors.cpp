// The rich-text and memo in-place editors driven as a user would: loading
// the cell, typing, lines kept inside the editor, Esc, the commit with its
// events in order, and keys handed back to the grid.

#include "interaction_support.h"

#include <QClipboard>
#include <QPlainTextEdit>

#include "richtext/CellRichEdit.h"
#include "sheet/GridEditing.h"
#include "sheet/InplaceMemo.h"
#include "sheet/InplaceRichEdit.h"

using namespace Interaction;

namespace {

// The plain text of RTF bytes, read by the real control.
QString PlainOf(const QByteArray &rtf)
{
    TCellRichEdit edit;
    edit.LoadRtf(rtf);
    return edit.PlainText();
}

class MultiLineEditors : public ::testing::Test
{
protected:
    MultiLineEditors()
    {
        InstallCellRichEditFactory();
        InstallMultiLineEditors();
        grid.SetRows(6);
        grid.SetCols(4);
        for (int r = 0; r < 6; ++r)
            grid.SetRowHeight(r, 40);
        ShowActive(grid, QSize(500, 300));
        grid.SetCurrentCellQuiet(1, 1);
    }
    ~MultiLineEditors() override
    {
        TGridEditing::SetEditorFactory(TEditorClass::Rich, nullptr);
        TGridEditing::SetEditorFactory(TEditorClass::Memo, nullptr);
        TSheetModel::SetCellRichEditFactory(nullptr);
    }
    TCellInfo &Cell(int row, int col) { return *grid.EnsureCell(row, col); }
    TCellInfo &RichCell(int row, int col, const QString &text)
    {
        TCellInfo &cell = Cell(row, col);
        cell.SetText(text);
        cell.SetCellType(ctRichEdit);
        return cell;
    }
    TInplaceRichEdit *RichEditor()
    {
        return dynamic_cast<TInplaceRichEdit *>(grid.Editing().Editor(TEditorKind::Rich));
    }
    TInplaceMemo *Memo() { return dynamic_cast<TInplaceMemo *>(grid.Editing().Editor(TEditorKind::Memo)); }

    TVorGrid grid;
    TEventLog log{grid};
};

} // namespace

TEST_F(MultiLineEditors, RichTextIsTypedAndCommittedAsRtf)
{
    TCellInfo &cell = RichCell(1, 1, QStringLiteral("abc"));
    ASSERT_TRUE(cell.GetRichText().startsWith("{\\rtf"));
    log.Take();
    grid.BeginEdit();
    ASSERT_TRUE(grid.GetEditorMode());
    TInplaceRichEdit *editor = RichEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->geometry(), grid.EditorRect(1, 1));
    EXPECT_EQ(editor->Text(), "abc");
    EXPECT_EQ(editor->EditRow(), 1);

    Type(grid, "XY");
    EXPECT_EQ(editor->Text(), "abcXY") << "typed at the end";
    grid.HideEditor();
    EXPECT_FALSE(grid.GetEditorMode());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->EditRow(), -1);
    EXPECT_EQ(log.Take(), (Events{"ShowEditor 1,1", "Change 1,1", "Change 1,1", "UpdateData 1,1", "AfterEdit 1,1"}));
    EXPECT_TRUE(cell.GetRichText().startsWith("{\\rtf"));
    EXPECT_EQ(PlainOf(cell.GetRichText()), "abcXY");
}

TEST_F(MultiLineEditors, EscRestoresTheRichTextAsItWas)
{
    // RTF from another writer: reading and writing it again would not give
    // the same bytes.
    TCellInfo &cell = Cell(1, 1);
    cell.SetCellType(ctRichEdit);
    const QByteArray before("{\\rtf1\\ansi {\\fonttbl {\\f0 Arial;}}\\f0\\fs20 abc}");
    cell.SetRichTextBytes(before);
    log.Take();
    grid.BeginEdit();
    Type(grid, "Z");
    EXPECT_EQ(RichEditor()->Text(), "abcZ");
    Key(grid, Qt::Key_Escape);
    EXPECT_FALSE(grid.GetEditorMode());
    EXPECT_EQ(cell.GetRichText(), before) << "the very bytes it began with";
    EXPECT_EQ(log.Take(), (Events{"ShowEditor 1,1", "Change 1,1"})) << "no update, no after-edit";

    // Opening and closing without a change leaves the bytes alone too.
    grid.BeginEdit();
    grid.HideEditor();
    EXPECT_EQ(cell.GetRichText(), before);
    EXPECT_EQ(log.Take(), (Events{"ShowEditor 1,1"}));
}

TEST_F(MultiLineEditors, LinesStayInsideTheEditor)
{
    RichCell(1, 1, QStringLiteral("one"));
    grid.BeginEdit();
    Key(grid, Qt::Key_Return);
    Type(grid, "two");
    EXPECT_EQ(RichEditor()->Text(), "one\r\ntwo") << "Enter breaks the line";
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown}) {
        Key(grid, key);
        EXPECT_TRUE(grid.GetEditorMode());
        EXPECT_EQ(grid.GetCurrentRow(), 1);
        EXPECT_EQ(grid.GetCurrentCol(), 1);
    }
    Key(grid, Qt::Key_Up);
    EXPECT_EQ(RichEditor()->LineFromChar(-1), 0) << "Up moved the caret to the first line";

    // Tab belongs to the grid: the edit ends and the next cell is current.
    log.Take();
    Key(grid, Qt::Key_Tab);
    EXPECT_EQ(grid.GetCurrentCol(), 2);
    EXPECT_EQ(PlainOf(Cell(1, 1).GetRichText()), "one\r\ntwo");
}

TEST_F(MultiLineEditors, RichCellWithoutRtfOpensEmpty)
{
    TCellInfo &cell = Cell(1, 1);
    cell.SetCellType(ctRichEdit);
    cell.SetRichTextBytes(QByteArray());
    grid.BeginEdit();
    ASSERT_NE(RichEditor(), nullptr);
    EXPECT_TRUE(RichEditor()->Text().isEmpty());
    Type(grid, "new");
    grid.HideEditor();
    EXPECT_EQ(PlainOf(cell.GetRichText()), "new");
}

TEST_F(MultiLineEditors, ReadOnlyRichCellRefusesTyping)
{
    TCellInfo &cell = RichCell(1, 1, QStringLiteral("fixed"));
    const QByteArray before = cell.GetRichText();
    cell.SetMaxLength(-1); // the cell takes no text at all
    grid.BeginEdit();
    ASSERT_TRUE(grid.GetEditorMode());
    Type(grid, "x");
    Key(grid, Qt::Key_Backspace);
    EXPECT_EQ(RichEditor()->Text(), "fixed");
    grid.HideEditor();
    EXPECT_EQ(cell.GetRichText(), before);
}

TEST_F(MultiLineEditors, MemoEditsLinesAndCommitsPlainText)
{
    TCellInfo &cell = Cell(1, 1);
    cell.SetCellType(ctMemo);
    cell.SetText(QStringLiteral("one\r\ntwo"));
    log.Take();
    grid.BeginEdit();
    TInplaceMemo *memo = Memo();
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->Text(), "one\r\ntwo");
    Type(grid, "X");
    EXPECT_EQ(cell.GetText(), "one\r\ntwoX") << "the cell follows each change";
    Key(grid, Qt::Key_Up);
    EXPECT_TRUE(grid.GetEditorMode()) << "Up stays in the memo";
    EXPECT_EQ(grid.GetCurrentRow(), 1);
    memo->CaretToEnd();
    Key(grid, Qt::Key_Return);
    Type(grid, "3");
    grid.HideEditor();
    EXPECT_EQ(cell.GetText(), "one\r\ntwoX\r\n3");
    EXPECT_EQ(log.Take(), (Events{"ShowEditor 1,1", "Change 1,1", "Change 1,1", "Change 1,1",
                                  "SetText 1,1 one\r\ntwoX\r\n3", "UpdateData 1,1", "AfterEdit 1,1"}));
}

TEST_F(MultiLineEditors, EscRestoresTheMemo)
{
    TCellInfo &cell = Cell(1, 1);
    cell.SetCellType(ctMemo);
    cell.SetText(QStringLiteral("one\r\ntwo"));
    log.Take();
    grid.BeginEdit();
    Type(grid, "X");
    Key(grid, Qt::Key_Escape);
    EXPECT_FALSE(grid.GetEditorMode());
    EXPECT_EQ(cell.GetText(), "one\r\ntwo");
    EXPECT_EQ(log.Take(), (Events{"ShowEditor 1,1", "Change 1,1", "SetText 1,1 one\r\ntwo"}));
}

TEST_F(MultiLineEditors, RichEditorTakesTheSheetsLineSpacing)
{
    RichCell(1, 1, QStringLiteral("one\r\ntwo\r\nthree"));
    grid.BeginEdit();
    const int single = RichEditor()->document()->size().toSize().height();
    grid.HideEditor();
    grid.SetRTFLineSpace(10.0); // 10 mm a line: far more than the font needs
    grid.BeginEdit();
    const int spaced = RichEditor()->document()->size().toSize().height();
    EXPECT_GT(spaced, single + 40);
    EXPECT_FALSE(RichEditor()->GetModified()) << "spacing is no edit";

    // Changed while the editor is open: the open text follows at once and
    // the caret stays.
    RichEditor()->SetSelStart(2);
    log.Take();
    grid.SetRTFLineSpace(0);
    EXPECT_LT(RichEditor()->document()->size().toSize().height(), spaced - 40);
    EXPECT_EQ(RichEditor()->GetSelStart(), 2);
    EXPECT_TRUE(log.Take().empty()) << "no change event";
    grid.HideEditor();
}

TEST_F(MultiLineEditors, WithoutDirectInputNothingIsTypedOrPasted)
{
    TCellInfo &rich = RichCell(1, 1, QStringLiteral("abc"));
    rich.SetDirectInput(false);
    TCellInfo &memo = Cell(2, 1);
    memo.SetCellType(ctMemo);
    memo.SetText(QStringLiteral("m"));
    memo.SetDirectInput(false);
    QApplication::clipboard()->setText(QStringLiteral("pasted"));

    grid.BeginEdit();
    Type(grid, "x");
    Key(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(RichEditor()->Text(), "abc");
    grid.HideEditor();

    grid.SetCurrentCellQuiet(2, 1);
    grid.BeginEdit();
    ASSERT_NE(Memo(), nullptr);
    Type(grid, "x");
    Key(grid, Qt::Key_V, Qt::ControlModifier);
    Memo()->paste(); // as the context menu does
    grid.HideEditor();
    EXPECT_EQ(memo.GetText(), "m");
}

TEST_F(MultiLineEditors, SelectionChangesReachTheSheet)
{
    RichCell(1, 1, QStringLiteral("abcdef"));
    int changes = 0;
    grid.OnRichEditSelectionChange = [&](TObject *sender) {
        EXPECT_EQ(sender, &grid);
        ++changes;
    };
    grid.BeginEdit();
    const int opened = changes;
    Key(grid, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_GT(changes, opened);
    grid.HideEditor();
    grid.OnRichEditSelectionChange = nullptr;
}

TEST_F(MultiLineEditors, AnOpenMemoIgnoresTheRichTextLineSpacing)
{
    TCellInfo &cell = Cell(1, 1);
    cell.SetCellType(ctMemo);
    cell.SetText(QStringLiteral("one\r\ntwo"));
    grid.BeginEdit();
    ASSERT_NE(Memo(), nullptr);
    QTextCursor caret = Memo()->textCursor();
    caret.setPosition(2);
    Memo()->setTextCursor(caret);
    const int height = Memo()->document()->size().toSize().height();
    log.Take();
    grid.SetRTFLineSpace(10.0);
    EXPECT_EQ(Memo()->document()->size().toSize().height(), height);
    EXPECT_EQ(Memo()->textCursor().position(), 2);
    EXPECT_TRUE(log.Take().empty());
    grid.HideEditor();
    EXPECT_EQ(cell.GetText(), "one\r\ntwo");
}
