// The events of a sheet shown by a control name that control as their sender;
// a model on its own names itself.

#include <gtest/gtest.h>

#include "sheet/VorGrids.h"

TEST(ControlEvents, CellEventsNameTheControlAsTheirSender)
{
    TVorGrid grid;
    int updates = 0;
    grid.OnUpdateData = [&](TObject *sender, int row, int col) {
        EXPECT_EQ(sender, &grid);
        EXPECT_EQ(TCustomVorGrid::FromSender(sender), &grid);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(col, 0);
        ++updates;
    };
    grid.EnsureCell(0, 0)->SetText("=A1+1");
    EXPECT_EQ(updates, 1);
}

TEST(ControlEvents, AModelOnItsOwnNamesItselfAsTheSender)
{
    TSheetModel sheet;
    TObject *heard = nullptr;
    sheet.Events().OnChange = [&](TObject *sender, int, int) { heard = sender; };
    TCellInfo *cell = sheet.EnsureCell(1, 1);
    cell->SetCellType(ctCheckBox);
    cell->SetChecked(true);
    EXPECT_EQ(heard, &sheet);
    EXPECT_EQ(TCustomVorGrid::FromSender(heard), nullptr);
}
