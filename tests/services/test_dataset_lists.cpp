// A sheet bound to a dataset sorts, filters and groups its record rows as any
// list: the binding hands what it does not answer itself to the list
// services it took over from the sheet, and the records follow their rows.

#include <QMouseEvent>

#include "model/VorColumn.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemDataSet.h"
#include "platform/Prompts.h"
#include "services/ServiceSheets.h"
#include "services/dataset/DataSetBinding.h"
#include "services/dataset/GridControlBinding.h"
#include "services/group/Grouping.h"
#include "sheet/TitleBar.h"
#include "sheet/interaction_support.h"

namespace {

// Patients (name, ward, age) bound to a sheet with title bars, one row a
// record; the name of record 4 is missing.
class BoundList : public ::testing::Test
{
protected:
    BoundList()
    {
        patients.AddField("name", ftString);
        patients.AddField("ward", ftString);
        patients.AddField("age", ftInteger);
        patients.AppendRow({"P1", "B", 30});
        patients.AppendRow({"P2", "A", 10});
        patients.AppendRow({"P3", "B", 50});
        patients.AppendRow({QVariant(), "A", 20});
        grid.SetGridType(gtExcel);
        grid.SetOptions(WithOption(grid.GetOptions(), vgoSorting, true));
        binding.SetDataSource(&source);
        patients.Open();
        Interaction::ShowActive(grid, QSize(500, 300));
    }

    QStringList Texts(int col)
    {
        QStringList texts;
        for (int row = 0; row < grid.GetRows(); ++row)
            texts << binding.GetCellText(row, col);
        return texts;
    }
    // The record the dataset moves to when the row becomes current (coming
    // from the first row, or from the second to the first).
    int RecordOfRow(int row)
    {
        grid.SetCurrentCell(row == 0 ? 1 : 0, 0);
        grid.SetCurrentCell(row, 0);
        return patients.RecNo();
    }

    TVorGrid grid;
    TMemDataSet patients;
    TDataSource source{&patients};
    TDataSetBinding &binding = BindGridControl(grid);
};

} // namespace

TEST_F(BoundList, ATitleClickSortsTheRecordRowsAndShowsTheIndicator)
{
    ASSERT_EQ(grid.GetRows(), 4);
    TInnerPanel &titles = *grid.ColumnTitlePanel();
    const QPoint age = titles.TitleRect(2).center();
    titles.MouseDown(Qt::LeftButton, Qt::NoModifier, age);
    titles.Click();
    titles.MouseUp(Qt::LeftButton, Qt::NoModifier, age);
    EXPECT_EQ(Texts(2), (QStringList{"10", "20", "30", "50"}));
    EXPECT_EQ(Texts(0), (QStringList{"P2", "", "P1", "P3"}));
    EXPECT_EQ(grid.GetSortIndicatorCol(), 2);
    EXPECT_NE(titles.SortGlyph(2), nullptr);
    EXPECT_EQ(RecordOfRow(0), 2);
    EXPECT_EQ(RecordOfRow(3), 3);
    // Clicked again: the other way round.
    titles.MouseDown(Qt::LeftButton, Qt::NoModifier, age);
    titles.MouseUp(Qt::LeftButton, Qt::NoModifier, age);
    EXPECT_EQ(Texts(0), (QStringList{"P3", "P1", "", "P2"}));
    EXPECT_EQ(RecordOfRow(1), 1);
}

// Rows that a sort or a grouping moves under the current cell take the
// dataset with them: it stands on the record the current row shows, as
// other controls on the data source see it.
TEST_F(BoundList, SortingAndGroupingMoveTheDataSetToTheCurrentRowsRecord)
{
    grid.SetCurrentCell(0, 2);
    ASSERT_EQ(patients.RecNo(), 1);
    TInnerPanel &titles = *grid.ColumnTitlePanel();
    const QPoint age = titles.TitleRect(2).center();
    titles.MouseDown(Qt::LeftButton, Qt::NoModifier, age);
    titles.MouseUp(Qt::LeftButton, Qt::NoModifier, age);
    ASSERT_EQ(Texts(2), (QStringList{"10", "20", "30", "50"}));
    EXPECT_EQ(grid.GetRow(), 0);
    EXPECT_EQ(patients.RecNo(), 2) << "P2, 10 years, stands in the current row now";

    // Row 2 shows P1; grouped by ward it shows P4.
    grid.SetCurrentCell(2, 2);
    ASSERT_EQ(patients.RecNo(), 1);
    grid.Model().SetShowGroupFooter(false);
    ASSERT_TRUE(TGrouping(grid.Model()).GroupRows(QStringLiteral("1:ASC:False"), -1, true));
    ASSERT_EQ(Texts(1), (QStringList{"", "P2", "", "", "P1", "P3"}));
    EXPECT_EQ(grid.GetRow(), 2);
    EXPECT_EQ(patients.RecNo(), 4);
    EXPECT_EQ(binding.RecordNumberOfRow(grid.GetRow()), 4);
}

TEST_F(BoundList, TheFilterMenuHidesTheRowsOfRecordsWithoutAName)
{
    grid.ColumnTitlePanel()->FilterMenuClick(0, 4); // "(非空白)"
    EXPECT_EQ(grid.GetColumn(0)->GetFilterKind(), 4);
    EXPECT_EQ(grid.Model().RowAxis().Size(3), 0);
    EXPECT_FALSE(grid.IsRowVisible(3));
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(grid.IsRowVisible(row)) << row;
    grid.ColumnTitlePanel()->FilterMenuClick(0, 0); // "(全部)"
    EXPECT_TRUE(grid.IsRowVisible(3));
}

TEST_F(BoundList, GroupedRecordRowsAreLockedRefuseInsertsAndOpenByTheirBox)
{
    grid.Model().SetShowGroupFooter(false);
    ASSERT_TRUE(TGrouping(grid.Model()).GroupRows(QStringLiteral("1:ASC:False"), -1, true));
    // The ward column went to the left edge: a header opens each ward.
    EXPECT_EQ(RowKinds(grid.Model()), (QStringList{"H1", "D-", "D-", "H1", "D-", "D-"}));
    EXPECT_EQ(Texts(1), (QStringList{"", "P2", "", "", "P1", "P3"}));
    EXPECT_TRUE(grid.GetGrouped());
    const TGridDataBinding &seam = grid.Model().DataBinding();
    EXPECT_TRUE(seam.IsGroupLockedCell(0, 2)) << "a header row";
    EXPECT_TRUE(seam.IsGroupLockedCell(1, 0)) << "the key column of a data row";
    EXPECT_FALSE(seam.IsGroupLockedCell(1, 2));
    int first = -1;
    int last = -1;
    EXPECT_TRUE(seam.GroupedRowRange(first, last));
    EXPECT_EQ(QPoint(first, last), QPoint(0, 5));

    // A grouped sheet takes no new rows.
    {
        ScriptedPrompts prompts;
        grid.InsertRows(1, 1, false);
        EXPECT_EQ(grid.GetRows(), 6);
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("Can not insert row on a grouped grid"));
    }

    // A click in the first header's group box opens the ward; its rows show
    // their records.
    grid.SetCurrentCell(3, 0);
    const QPoint box = grid.CellSpanRect(0, 0).topLeft() + QPoint(8, 8);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(box), QPointF(grid.mapToGlobal(box)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(box), QPointF(grid.mapToGlobal(box)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &release);
    EXPECT_EQ(RowKinds(grid.Model()), (QStringList{"H1", "D", "D", "H1", "D-", "D-"}));
    EXPECT_EQ(RecordOfRow(1), 2);
    EXPECT_EQ(RecordOfRow(2), 4);
}
