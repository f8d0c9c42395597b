// The keyboard: moves, Shift extension, Enter by MoveDirEnter, radio
// stepping, appending at the last row, insertion and deletion of rows,
// clearing, and the copy, cut, paste, find and select-all keys, each gated
// by its option flag.

#include "interaction_support.h"

#include "platform/Prompts.h"

using namespace Interaction;

namespace {

// Records the operations that other parts of the sheet carry out.
class KeyGrid : public TVorGrid
{
public:
    bool CopyToClipboard() override
    {
        Calls.append(QStringLiteral("Copy"));
        return CopySucceeds;
    }
    void PasteFromClipboard(bool valuesOnly) override
    {
        Calls.append(valuesOnly ? QStringLiteral("PasteValues") : QStringLiteral("Paste"));
    }
    void ShowFindDialog() override { Calls.append(QStringLiteral("Find")); }
    void SetOption(TVorGridOption option, bool on) { SetOptions(WithOption(GetOptions(), option, on)); }

    QStringList Calls;
    bool CopySucceeds = true;
};

class KeyboardTest : public ::testing::Test
{
protected:
    KeyboardTest()
    {
        grid.SetRows(5);
        grid.SetCols(4);
        ShowActive(grid, QSize(500, 300));
    }
    QPoint Current() const { return QPoint(grid.GetCurrentCol(), grid.GetCurrentRow()); }
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { Key(grid, key, modifiers); }

    ScriptedPrompts prompts;
    KeyGrid grid;
    TEventLog log{grid};
};

TEST_F(KeyboardTest, ArrowsAndTabMoveWithTheCellEvents)
{
    grid.SetCurrentCellQuiet(1, 1);
    Press(Qt::Key_Down);
    EXPECT_EQ(Current(), QPoint(1, 2));
    // The search asks OnBeforeEnterCell of its candidate, the move once more.
    EXPECT_EQ(log.Take(), (Events{"Before 2,1", "Leave 1,1", "Before 2,1", "After 2,1"}));
    Press(Qt::Key_Up);
    EXPECT_EQ(Current(), QPoint(1, 1));
    Press(Qt::Key_Left);
    EXPECT_EQ(Current(), QPoint(0, 1));
    // Left on column 0 goes to the last cell of the row above; Right on the
    // last column to the first of the next row.
    Press(Qt::Key_Left);
    EXPECT_EQ(Current(), QPoint(3, 0));
    Press(Qt::Key_Right);
    EXPECT_EQ(Current(), QPoint(0, 1));
    Press(Qt::Key_Tab);
    EXPECT_EQ(Current(), QPoint(1, 1));
    // Shift+Tab moves like Left and never extends.
    grid.SetCurrentCellQuiet(2, 0);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Current(), QPoint(3, 1));
    EXPECT_EQ(grid.GetSelection(), TGridRange());
    // A refused cell stops the move after OnLeaveCell.
    log.Take();
    log.Refuse = {QPoint(3, 2)};
    Press(Qt::Key_Down);
    EXPECT_EQ(Current(), QPoint(3, 3));
    EXPECT_EQ(log.Take(), (Events{"Before 2,3", "Before 3,3", "Leave 1,3", "Before 3,3", "After 3,3"}));
}

TEST_F(KeyboardTest, ShiftWithAnArrowExtendsOverMergesInOneStep)
{
    grid.MergeCells(0, 1, 1, 2); // B1:C2
    grid.SetCurrentCellQuiet(0, 0);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelection(), (TGridRange{0, 0, 1, 2}));
    EXPECT_EQ(Current(), QPoint(0, 0));
    Press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelection(), (TGridRange{0, 0, 1, 3}));
    Press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelection(), (TGridRange{0, 0, 2, 3}));
    Press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelection(), (TGridRange{0, 0, 2, 2}));
    // At the sheet's edge nothing changes.
    grid.ClearSelection();
    grid.SetCurrentCellQuiet(0, 3);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelection(), TGridRange());

    // With the editor always shown Shift+Right moves instead.
    grid.SetOption(vgoAlwaysShowEditor, true);
    grid.SetCurrentCellQuiet(3, 0);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelection(), TGridRange());
    EXPECT_EQ(Current(), QPoint(1, 3));
}

TEST_F(KeyboardTest, RadioCellsStepTheirItemInsteadOfMoving)
{
    TCellInfo &radio = *grid.EnsureCell(1, 1);
    radio.SetCellType(ctRadioButton);
    radio.SetItems({"a", "b", "c"});
    radio.SetItemIndex(-1);
    grid.SetCurrentCellQuiet(1, 1);
    Press(Qt::Key_Up);
    EXPECT_EQ(radio.GetItemIndex(), 0);
    Press(Qt::Key_Up);
    EXPECT_EQ(radio.GetItemIndex(), 0);
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    EXPECT_EQ(radio.GetItemIndex(), 2);
    EXPECT_FALSE(log.Take().empty()) << "a step is a change";
    // Down on the last item and Up on the first change nothing and tell
    // nobody.
    Press(Qt::Key_Down);
    EXPECT_EQ(radio.GetItemIndex(), 2);
    EXPECT_EQ(log.Take(), Events{});
    EXPECT_EQ(Current(), QPoint(1, 1));
    radio.SetItemIndex(0);
    log.Take();
    Press(Qt::Key_Up);
    EXPECT_EQ(radio.GetItemIndex(), 0);
    EXPECT_EQ(log.Take(), Events{});
    EXPECT_EQ(Current(), QPoint(1, 1));
}

TEST_F(KeyboardTest, DownAppendsAtTheLastRowOnlyWhenAllowed)
{
    grid.SetCurrentCellQuiet(4, 2);
    // Enter moves down like Down (on to the next column's top) but never
    // appends.
    Press(Qt::Key_Return);
    EXPECT_EQ(grid.GetRows(), 5);
    EXPECT_EQ(Current(), QPoint(3, 0));
    grid.SetCurrentCellQuiet(4, 2);
    Press(Qt::Key_Down);
    EXPECT_EQ(grid.GetRows(), 6);
    EXPECT_EQ(Current(), QPoint(2, 5));
    grid.SetOption(vgoCanAppend, false);
    grid.SetCurrentCellQuiet(5, 2);
    Press(Qt::Key_Down);
    EXPECT_EQ(grid.GetRows(), 6);
    grid.SetOption(vgoCanAppend, true);
    grid.SetOption(vgoEditing, false);
    grid.SetCurrentCellQuiet(5, 2);
    Press(Qt::Key_Down);
    EXPECT_EQ(grid.GetRows(), 6);
}

TEST_F(KeyboardTest, EnterFollowsMoveDirEnter)
{
    grid.SetCurrentCellQuiet(1, 1);
    grid.SetMoveDirEnter(mdRight);
    Press(Qt::Key_Return);
    EXPECT_EQ(Current(), QPoint(2, 1));
    grid.SetMoveDirEnter(mdTop);
    Press(Qt::Key_Return);
    EXPECT_EQ(Current(), QPoint(2, 0));
    grid.SetMoveDirEnter(mdLeft);
    Press(Qt::Key_Return);
    EXPECT_EQ(Current(), QPoint(1, 0));
    // mdNone opens the editor, and closes it again.
    grid.SetMoveDirEnter(mdNone);
    Press(Qt::Key_Return);
    EXPECT_TRUE(grid.GetEditorMode());
    Press(Qt::Key_Return);
    EXPECT_FALSE(grid.GetEditorMode());
    EXPECT_EQ(Current(), QPoint(1, 0));
    // A tab target wins over the direction.
    grid.EnsureCell(0, 1)->SetTabNextRow(4);
    grid.EnsureCell(0, 1)->SetTabNextCol(3);
    grid.SetMoveDirEnter(mdBottom);
    Press(Qt::Key_Return);
    EXPECT_EQ(Current(), QPoint(3, 4));
}

TEST_F(KeyboardTest, EnterFlipsACheckBoxOnlyWhenItMayChange)
{
    grid.SetMoveDirEnter(mdNone);
    TCellInfo &box = *grid.EnsureCell(2, 2);
    box.SetCellType(ctCheckBox);
    grid.SetCurrentCellQuiet(2, 2);
    Press(Qt::Key_Return);
    EXPECT_TRUE(box.GetChecked());
    Press(Qt::Key_Return);
    EXPECT_FALSE(box.GetChecked());
    EXPECT_FALSE(grid.GetEditorMode());
    box.SetReadOnly(true);
    Press(Qt::Key_Return);
    EXPECT_FALSE(box.GetChecked());
    box.SetReadOnly(false);
    grid.SetOption(vgoEditing, false);
    Press(Qt::Key_Return);
    EXPECT_FALSE(box.GetChecked());
    grid.SetOption(vgoEditing, true);
    grid.OnGetReadOnly = [](TObject *, int, int, bool &readOnly) { readOnly = true; };
    Press(Qt::Key_Return);
    EXPECT_FALSE(box.GetChecked());
}

TEST_F(KeyboardTest, RowsAreInsertedAndDeletedByKeysWhenAllowed)
{
    grid.EnsureCell(2, 0)->SetText(QStringLiteral("row 2"));
    grid.SetCurrentCellQuiet(2, 1);
    Press(Qt::Key_Insert);
    EXPECT_EQ(grid.GetRows(), 6);
    EXPECT_EQ(grid.GetCell(3, 0)->GetText(), "row 2");
    // Without vgoCanInsert the key appends a row and goes to it.
    grid.SetOption(vgoCanInsert, false);
    Press(Qt::Key_Insert);
    EXPECT_EQ(grid.GetRows(), 7);
    EXPECT_EQ(grid.GetCurrentRow(), 6);

    // Ctrl+Delete asks first (vgoConfirmDelete); Cancel keeps the row.
    grid.SetCurrentCellQuiet(3, 0);
    prompts.Answer(IDCANCEL);
    Press(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, QString::fromUtf8("确定要删除这行数据？"));
    EXPECT_EQ(prompts.LastCall().Caption, QString::fromUtf8("提示"));
    EXPECT_EQ(prompts.LastCall().Flags, MB_OKCANCEL | MB_ICONINFORMATION);
    EXPECT_EQ(grid.GetRows(), 7);
    prompts.Answer(IDOK);
    Press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid.GetRows(), 6);
    EXPECT_EQ(grid.GetCell(3, 0), nullptr);

    // Without vgoCanDelete Ctrl+Delete neither deletes nor clears.
    grid.SetOption(vgoCanDelete, false);
    grid.EnsureCell(1, 0)->SetText(QStringLiteral("kept"));
    grid.SetCurrentCellQuiet(1, 0);
    Press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid.GetRows(), 6);
    EXPECT_EQ(grid.GetCell(1, 0)->GetText(), "kept");
    // Delete with Shift or Alt does nothing either.
    Press(Qt::Key_Delete, Qt::ShiftModifier);
    Press(Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(grid.GetCell(1, 0)->GetText(), "kept");
}

TEST_F(KeyboardTest, DeleteClearsTheSelectedCellsThatMayChange)
{
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            grid.EnsureCell(row, col)->SetText(QStringLiteral("x"));
    grid.GetCell(1, 1)->SetReadOnly(true);
    grid.SetCurrentCellQuiet(0, 0);
    grid.SelectRange(0, 0, 1, 1);
    log.Take();
    Press(Qt::Key_Delete);
    EXPECT_EQ(grid.GetCell(0, 0)->GetText(), "");
    EXPECT_EQ(grid.GetCell(1, 0)->GetText(), "");
    EXPECT_EQ(grid.GetCell(1, 1)->GetText(), "x");
    EXPECT_EQ(grid.GetCell(2, 0)->GetText(), "x");
    // The cells' own text setter raises OnChange and OnUpdateData, then the
    // clearing its own OnChange.
    EXPECT_EQ(log.Take(), (Events{"Change 0,0", "UpdateData 0,0", "Change 0,0", "Change 0,1", "UpdateData 0,1",
                                  "Change 0,1", "Change 1,0", "UpdateData 1,0", "Change 1,0"}));
    // Without a selection the current cell alone.
    grid.ClearSelection();
    grid.SetCurrentCellQuiet(2, 1);
    Press(Qt::Key_Delete);
    EXPECT_EQ(grid.GetCell(2, 1)->GetText(), "");
    EXPECT_EQ(grid.GetCell(2, 0)->GetText(), "x");
}

TEST_F(KeyboardTest, CommandKeysFollowTheirFlags)
{
    grid.SetCurrentCellQuiet(1, 1);
    grid.EnsureCell(1, 1)->SetText(QStringLiteral("cut"));
    Press(Qt::Key_C, Qt::ControlModifier);
    Press(Qt::Key_V, Qt::ControlModifier);
    Press(Qt::Key_F, Qt::ControlModifier);
    Press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(grid.Calls, (QStringList{"Copy", "Paste", "Find", "Copy"}));
    EXPECT_EQ(grid.GetCell(1, 1)->GetText(), "");
    Press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.GetSelection(), (TGridRange{0, 0, 4, 3}));
    // None of the keys types into the cell.
    EXPECT_FALSE(grid.GetEditorMode());

    grid.Calls.clear();
    grid.ClearSelection();
    for (TVorGridOption option : {vgoCanCopy, vgoCanPaste, vgoCanCut, vgoCanSelectAll})
        grid.SetOption(option, false);
    Press(Qt::Key_C, Qt::ControlModifier);
    Press(Qt::Key_V, Qt::ControlModifier);
    Press(Qt::Key_X, Qt::ControlModifier);
    Press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(grid.Calls.isEmpty());
    EXPECT_EQ(grid.GetSelection(), TGridRange());
    // Paste also needs vgoEditing.
    grid.SetOption(vgoCanPaste, true);
    grid.SetOption(vgoEditing, false);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(grid.Calls.isEmpty());
}

TEST_F(KeyboardTest, CutClearsOnlyWhatACopyPutOnTheClipboard)
{
    const auto fill = [](TCustomVorGrid &sheet) {
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                sheet.EnsureCell(row, col)->SetText(QStringLiteral("t%1%2").arg(row).arg(col));
        sheet.SetCurrentCellQuiet(0, 0);
        sheet.SelectRange(0, 0, 1, 1);
    };
    const auto texts = [](TCustomVorGrid &sheet) {
        QStringList out;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                out.append(sheet.GetCell(row, col)->GetText());
        return out;
    };
    const QStringList filled{"t00", "t01", "t10", "t11"};

    // A clipboard whose copy fails: the cut keeps every cell.
    grid.CopySucceeds = false;
    fill(grid);
    Press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(grid.Calls, QStringList{"Copy"});
    EXPECT_EQ(texts(grid), filled);
    grid.CopySucceeds = true;
    Press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(texts(grid), (QStringList{"", "", "", ""}));

    // Without a clipboard service copy and cut say so, once each, and
    // change nothing.
    TVorGrid plain;
    plain.SetRows(3);
    plain.SetCols(3);
    ShowActive(plain, QSize(300, 200));
    fill(plain);
    prompts.Reset();
    for (Qt::Key key : {Qt::Key_C, Qt::Key_X}) {
        SCOPED_TRACE(key);
        Key(plain, key, Qt::ControlModifier);
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
        EXPECT_TRUE(prompts.LastCall().Text.contains(QStringLiteral("剪贴板")));
        EXPECT_EQ(texts(plain), filled);
        prompts.Reset();
    }
}

TEST_F(KeyboardTest, PageKeysScroll)
{
    grid.SetRows(100);
    grid.SetCurrentCellQuiet(0, 0);
    Press(Qt::Key_PageDown);
    EXPECT_EQ(grid.ScrollPos(TScrollBarKind::Vert), 18 * 18);
    Press(Qt::Key_End);
    EXPECT_EQ(grid.ScrollPos(TScrollBarKind::Vert), grid.MaxScrollPos(TScrollBarKind::Vert));
    Press(Qt::Key_Home);
    EXPECT_EQ(grid.ScrollPos(TScrollBarKind::Vert), 0);
    EXPECT_EQ(Current(), QPoint(0, 0));
}

} // namespace
