// The published sheet lists its column title captions.

#include <gtest/gtest.h>

#include "sheet/VorGrids.h"

namespace {

class ColumnTest : public ::testing::Test
{
protected:
    TVorGrid grid;
    TVorColumn &Column(int c) { return *grid.GetColumn(c); }
};

} // namespace

TEST_F(ColumnTest, ColumnTitlesListIsEmptyWhenNoCaptionIsSet)
{
    EXPECT_TRUE(grid.GetColumnTitles().isEmpty());
    Column(2).GetTitle()->SetCaption("Third");
    const QStringList titles = grid.GetColumnTitles();
    EXPECT_EQ(titles, (QStringList{"", "", "Third", "", "", ""}));
    EXPECT_EQ(grid.GetUpdateCount(), 0);
}
