// Cell setters that change how the current cell is edited close its in-place
// editor; the control holds the current cell and the editor. Inserting and
// deleting lines close it too, and with vgoAlwaysShowEditor it opens again.

#include <gtest/gtest.h>

#include "interaction_support.h"
#include "sheet/GridEditing.h"
#include "sheet/VorGrids.h"
#include "support/DamageLog.h"

#include <functional>

namespace {

// Opens the editor the way the editing code does.
class EditingGrid : public TVorGrid
{
public:
    // The current cell is set before the mode goes on, because the switch takes no coordinates.
    // The tests that use this never show the sheet, so they read the mode flag and no editor
    // widget.
    void OpenEditorOn(int row, int col)
    {
        SetCurrentCellQuiet(row, col);
        Editing().SetEditorModeQuiet(true);
    }
};

} // namespace

// Each setter runs twice on one sheet while (2, 2) is edited: first on (0, 0), which must leave
// the mode on, then on (2, 2) itself, which must end it. The first call also shows that the mode
// was really on before the second.
TEST(CellEditor, EditorDependentSettersCloseTheEditorOfTheCurrentCell)
{
    struct Case
    {
        const char *Name;
        std::function<void(TCellInfo &)> Set;
        // Whether the setter, applied to the edited cell, must also leave damaged cells in the
        // log.
        bool Repaints;
    };
    const Case cases[] = {
        {"ReadOnly", [](TCellInfo &c) { c.SetReadOnly(true); }, false},
        {"DirectInput", [](TCellInfo &c) { c.SetDirectInput(false); }, false},
        {"FixCell", [](TCellInfo &c) { c.SetFixCell(true); }, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.Name);
        EditingGrid sheet;
        TCellInfo &other = *sheet.EnsureCell(0, 0);
        sheet.OpenEditorOn(2, 2);
        test.Set(other);
        EXPECT_TRUE(sheet.GetEditorMode()) << "another cell's change leaves the editor open";

        // The cell is fetched before the log is cleared, so that the damage checked below comes
        // from the setter alone and not from the first call or the fetch.
        TCellInfo &current = *sheet.EnsureCell(2, 2);
        DamageOf(sheet).Clear();
        test.Set(current);
        EXPECT_FALSE(sheet.GetEditorMode());
        EXPECT_EQ(!DamageOf(sheet).Damage().Cells.isEmpty(), test.Repaints);
    }
}

TEST(AlwaysShownEditor, TheEditorOpensAgainAfterLinesAreInsertedOrDeleted)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TVorGrid &)> Change;
        // Where the edited cell is afterwards, and its formula rewritten for
        // its new place.
        int Row;
        int Col;
        const char *Formula;
        bool RowSelect;
    };
    // Each case starts from "=D6" in (2, 1). A row inserted at 0 moves the cell to row 3 and its
    // reference to D7. Deleting row 4 leaves the cell in place, yet D6 still becomes D5, since the
    // sixth row has index 5.
    const TCase cases[] = {
        {"a row inserted above", [](TVorGrid &g) { g.InsertRows(0, 1, true); }, 3, 1, "=D7", false},
        {"a column inserted left", [](TVorGrid &g) { g.InsertCols(0, 1); }, 2, 2, "=E6", false},
        {"a row deleted above", [](TVorGrid &g) { g.DeleteRow(0); }, 1, 1, "=D5", false},
        {"a row deleted below", [](TVorGrid &g) { g.DeleteRow(4); }, 2, 1, "=D5", false},
        {"a column deleted left", [](TVorGrid &g) { g.DeleteCol(0); }, 2, 0, "=C6", false},
        {"a row deleted above, rows selected", [](TVorGrid &g) { g.DeleteRow(0); }, 1, 1, "=D5", true},
        {"rows inserted in an update bracket",
         [](TVorGrid &g) {
             // Two rows go in at index 1, so row 2 becomes 4 and D6 becomes D8. The editor is
             // looked at only after the bracket has ended.
             g.BeginUpdate();
             g.InsertRows(1, 2, false);
             g.EndUpdate();
         },
         4, 1, "=D8", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TVorGrid sheet;
        // With six rows and four columns D6 is the last cell, so each change in the table shifts
        // the reference, even the deletion below the edited cell.
        sheet.SetRows(6);
        sheet.SetCols(4);
        sheet.SetOptions(WithOption(WithOption(sheet.GetOptions(), vgoAlwaysShowEditor, true), vgoRowSelect,
                                    c.RowSelect));
        Interaction::ShowActive(sheet, QSize(500, 300));
        sheet.EnsureCell(2, 1)->SetText(QStringLiteral("=D6"));
        sheet.SetCurrentCellQuiet(2, 1);
        sheet.BeginEdit();
        ASSERT_TRUE(sheet.GetEditorMode());

        c.Change(sheet);
        EXPECT_TRUE(sheet.GetEditorMode()) << "the editor is open again";
        EXPECT_EQ(sheet.GetCurrentRow(), c.Row);
        EXPECT_EQ(sheet.GetCurrentCol(), c.Col);
        // The editor is asked for after the change, since the change closes the one that was open
        // before.
        IInplaceEditor *editor = sheet.Editing().OpenEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->EditRow(), c.Row);
        EXPECT_EQ(editor->EditCol(), c.Col);
        EXPECT_TRUE(editor->Widget()->isVisible());
        EXPECT_EQ(editor->Text(), c.Formula) << "the formula as the change left it";
        if (c.RowSelect) {
            EXPECT_EQ(sheet.GetSelection(), (TGridRange{c.Row, 0, c.Row, sheet.GetCols() - 1}));
        }
        // Closing must not put the old "=D6" back: the cell at the new place has to keep the
        // rewritten formula.
        sheet.HideEditor();
        EXPECT_EQ(sheet.GetCell(c.Row, c.Col)->GetText(), c.Formula);
    }
}

TEST(AlwaysShownEditor, ARowAppendedLeavesTheEditorAsItWas)
{
    TVorGrid grid;
    grid.SetRows(6);
    grid.SetCols(4);
    grid.SetOptions(WithOption(grid.GetOptions(), vgoAlwaysShowEditor, true));
    Interaction::ShowActive(grid, QSize(500, 300));
    grid.EnsureCell(1, 1)->SetText(QStringLiteral("a"));
    grid.SetCurrentCellQuiet(1, 1);
    grid.BeginEdit();
    grid.Editing().OpenEditor()->SetText(QStringLiteral("ab"));
    // The editor holds "ab" while the cell's edit began with "a". Had the append closed and
    // reopened the editor, the new edit would start from "ab".
    grid.AppendRows(1, false);
    EXPECT_TRUE(grid.GetEditorMode());
    EXPECT_EQ(grid.Editing().EditStartText(), "a") << "the same edit goes on";
    // Without the option an insertion leaves the editor closed.
    grid.SetOptions(WithOption(grid.GetOptions(), vgoAlwaysShowEditor, false));
    // The row inserted at 0 moves the edited cell from (1, 1) to (2, 1), and the "ab" that was
    // still in the editor must arrive there.
    grid.InsertRows(0, 1, false);
    EXPECT_FALSE(grid.GetEditorMode());
    EXPECT_EQ(grid.GetCell(2, 1)->GetText(), "ab");
}
