// Cell setters that change how the current cell is edited close its in-place
// editor; the control holds the current cell and the editor.

#include <gtest/gtest.h>

#include "sheet/GridEditing.h"
#include "sheet/VorGrids.h"
#include "support/DamageLog.h"

#include <functional>

namespace {

// Opens the editor the way the editing code does.
class EditingGrid : public TVorGrid
{
public:
    void OpenEditorOn(int row, int col)
    {
        SetCurrentCellQuiet(row, col);
        Editing().SetEditorModeQuiet(true);
    }
};

} // namespace

TEST(CellEditor, EditorDependentSettersCloseTheEditorOfTheCurrentCell)
{
    struct Case
    {
        const char *Name;
        std::function<void(TCellInfo &)> Set;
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

        TCellInfo &current = *sheet.EnsureCell(2, 2);
        DamageOf(sheet).Clear();
        test.Set(current);
        EXPECT_FALSE(sheet.GetEditorMode());
        EXPECT_EQ(!DamageOf(sheet).Damage().Cells.isEmpty(), test.Repaints);
    }
}
