#include <gtest/gtest.h>

#include "platform/DataSource.h"
#include "platform/MemDataSet.h"
#include "services/dataset/DataSetBinding.h"
#include "services/dataset/GridControlBinding.h"
#include "sheet/GridEditing.h"
#include "sheet/VorGrids.h"

// The binding with a sheet control: the control's current row and the
// dataset's current record go together, and edits started by either side
// reach the other.

namespace {

struct BoundGrid
{
    explicit BoundGrid(int records)
    {
        patients.AddField("name", ftString);
        patients.AddField("age", ftInteger);
        for (int i = 1; i <= records; ++i)
            patients.AppendRow({QStringLiteral("P%1").arg(i), 10 * i});
        grid.SetOptions(grid.GetOptions() | vgoAlwaysShowEditor);
        grid.OnAfterEnterCell = [this](TCustomVorGrid *, int row, int) { entered << row; };
        binding.SetDataSource(&source);
    }

    TVorGrid grid;
    TMemDataSet patients;
    TDataSource source{&patients};
    TDataSetBinding &binding = BindGridControl(grid);
    QList<int> entered;
};

} // namespace

TEST(DataSetGridControl, TheCurrentRowFollowsTheDataSet)
{
    BoundGrid bound(6);
    bound.patients.Open();
    EXPECT_EQ(bound.grid.GetRow(), 0) << "the first record is current";
    EXPECT_EQ(bound.grid.GetCol(), 0);
    bound.patients.MoveBy(3);
    EXPECT_EQ(bound.grid.GetRow(), 3);
    EXPECT_EQ(bound.entered, QList<int>{3});
    // A new record's row becomes current without the cell events.
    bound.patients.Insert();
    EXPECT_EQ(bound.grid.GetRows(), 7);
    EXPECT_EQ(bound.grid.GetRow(), 3);
    EXPECT_EQ(bound.entered, QList<int>{3});
    EXPECT_TRUE(bound.grid.GetEditorMode()) << "an inserted record opens the editor";
    bound.patients.Cancel();
    EXPECT_EQ(bound.grid.GetRows(), 6);
}

TEST(DataSetGridControl, EditorTextReachesTheFieldWhenTheRecordIsPosted)
{
    BoundGrid bound(3);
    bound.patients.Open();
    bound.grid.SetCurrentCell(1, 1);
    bound.patients.MoveBy(1);
    ASSERT_EQ(bound.grid.GetRow(), 1);
    bound.grid.BeginEditCurrentCell();
    ASSERT_TRUE(bound.grid.GetEditorMode());
    bound.grid.SetCellText(1, 1, false, "55");
    EXPECT_EQ(bound.patients.State(), TDataSetState::dsEdit);
    bound.patients.Post();
    EXPECT_EQ(bound.patients.TableValue(1, "age"), QVariant(55));
    // A field that asks for the focus moves the current cell to its column.
    bound.patients.FieldByName("name").FocusControl();
    EXPECT_EQ(bound.grid.GetCol(), 0);
}
