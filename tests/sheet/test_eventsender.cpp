// The events of a sheet shown by a control name that control as their sender.

#include <gtest/gtest.h>

#include "sheet/VorGrids.h"

TEST(ControlEvents, CellEventsNameTheControlAsTheirSender)
{
    TVorGrid grid;
    int updates = 0;
    grid.OnUpdateData = [&](TCustomVorGrid *sender, int row, int col) {
        EXPECT_EQ(sender, &grid);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(col, 0);
        ++updates;
    };
    grid.EnsureCell(0, 0)->SetText("=A1+1");
    EXPECT_EQ(updates, 1);
}
