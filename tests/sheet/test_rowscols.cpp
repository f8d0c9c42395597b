#include <gtest/gtest.h>

#include "platform/Prompts.h"
#include "sheet/VorGrids.h"
#include "support/SheetEdits.h"

namespace {

class GroupedSeam : public TGridDataSeam
{
public:
    bool IsGrouped() const override { return true; }
};

class BoundSeam : public TGridDataSeam
{
public:
    bool HasActiveDataSet() const override { return true; }
    bool DataSetHoldsRecords() const override { return true; }
};

class RowsColsTest : public ::testing::Test
{
protected:
    ScriptedPrompts prompts;
    TVorGrid grid;

    TCellInfo &Cell(int r, int c) { return *grid.EnsureCell(r, c); }
    void ExpectConsistent()
    {
        const QStringList errors = grid.CheckConsistency();
        EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    }
    // Every cell holds its original position as text ("r,c").
    void FillPositions(int rows, int cols)
    {
        grid.SetRows(rows);
        grid.SetCols(cols);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c)
                Cell(r, c).SetText(QString("%1,%2").arg(r).arg(c));
        }
    }
    QString TextAt(int r, int c) const
    {
        const TCellInfo *cell = grid.GetCell(r, c);
        return cell ? cell->GetText() : QString("-");
    }
    QStringList RowTexts(int r) const
    {
        QStringList texts;
        for (int c = 0; c < grid.GetCols(); ++c)
            texts.append(TextAt(r, c));
        return texts;
    }
    QStringList ColTexts(int c) const
    {
        QStringList texts;
        for (int r = 0; r < grid.GetRows(); ++r)
            texts.append(TextAt(r, c));
        return texts;
    }
};

} // namespace

TEST_F(RowsColsTest, IndexHelpers)
{
    grid.SetCols(4);
    EXPECT_EQ(grid.IndexToRow(9), 2);
    EXPECT_EQ(grid.IndexToCol(9), 1);
    EXPECT_EQ(grid.IndexToRow(-1), -1);
    EXPECT_EQ(grid.IndexToCol(-1), -1);
    EXPECT_TRUE(grid.IsInvalidRow(6));
    EXPECT_TRUE(grid.IsInvalidRow(-1));
    EXPECT_FALSE(grid.IsInvalidRow(5));
    EXPECT_TRUE(grid.IsInvalidCol(4));
    EXPECT_TRUE(grid.IsInvalidCell(0, 4));
    EXPECT_EQ(grid.CellIndex(2, 3), 11);
    EXPECT_EQ(grid.CellIndex(6, 0), -1);
    grid.SetCols(0);
    EXPECT_EQ(grid.IndexToRow(3), -1);
    EXPECT_TRUE(grid.IsInvalidRow(0)) << "a sheet without columns has no valid row";
}

TEST_F(RowsColsTest, CountsOutsideTheLimitsAreIgnored)
{
    grid.SetRows(-1);
    grid.SetCols(-3);
    grid.SetRows(TCustomVorGrid::MaxRows + 1);
    grid.SetCols(TCustomVorGrid::MaxCols + 1);
    EXPECT_EQ(grid.GetRows(), 6);
    EXPECT_EQ(grid.GetCols(), 6);
    grid.SetCols(5000);
    grid.SetRows(5000); // 25 million cells
    EXPECT_EQ(grid.GetRows(), 6);
    EXPECT_EQ(grid.GetCols(), 5000);
    grid.AppendRows(4000, false);
    grid.InsertRows(0, 4000, false);
    grid.AppendRows(-2, false);
    grid.InsertRows(0, 0, false);
    EXPECT_EQ(grid.GetRows(), 6);
    grid.AppendCols(INT_MAX, false);
    grid.InsertCols(0, INT_MAX);
    EXPECT_EQ(grid.GetCols(), 5000);
    ExpectConsistent();
}

TEST_F(RowsColsTest, RowAndColumnWritersRebuildTheSheet)
{
    Cell(1, 1).SetText("x");
    grid.SetCols(6);
    EXPECT_EQ(TextAt(1, 1), "x") << "the current count changes nothing";
    grid.SetRows(6);
    EXPECT_EQ(TextAt(1, 1), "x");
    grid.SetCurrentCellQuiet(2, 2);
    grid.SetCols(7);
    EXPECT_EQ(TextAt(1, 1), "-") << "another count loses every cell";
    EXPECT_EQ(grid.GetCurrentRow(), -1);
    EXPECT_EQ(grid.GetCellList().GetCount(), 42);
    EXPECT_EQ(grid.GetColumn(6)->GetRightEdge(), 420);
    EXPECT_EQ(grid.GetPageWidth(), 480);
    ExpectConsistent();
    Cell(0, 0).SetText("y");
    grid.SetRows(3);
    EXPECT_EQ(TextAt(0, 0), "-");
    EXPECT_EQ(grid.GetRowRecord(2).BottomEdge, 54);
    EXPECT_EQ(grid.GetPageHeight(), 114);
    ExpectConsistent();
}

TEST_F(RowsColsTest, RowCountIsRefusedWhileTheDataSetHoldsRecords)
{
    grid.SetDataSeam(std::make_unique<BoundSeam>());
    grid.SetRows(3);
    EXPECT_EQ(grid.GetRows(), 6);
}

TEST_F(RowsColsTest, InitRowsAndColumnsLeaveTheCellsAlone)
{
    grid.ClearGrid();
    grid.InitRows(4);
    grid.InitColumns(3);
    EXPECT_EQ(grid.GetRows(), 4);
    EXPECT_EQ(grid.GetColumnCount(), 3);
    EXPECT_EQ(grid.GetCellList().GetCount(), 0);
    grid.Model().ResizeCellList(4, 3);
    grid.RecalcPositions();
    ExpectConsistent();
}

TEST_F(RowsColsTest, AppendRowsCopiesTheLastRowsFormat)
{
    grid.SetRows(3);
    grid.SetCols(3);
    TCellInfo &last = Cell(2, 1);
    last.SetBackColor(clRed);
    last.SetText("text");
    last.SetTag("tag");
    grid.AppendRows(2, true);
    EXPECT_EQ(grid.GetRows(), 5);
    for (int r = 3; r < 5; ++r) {
        ASSERT_NE(grid.GetCell(r, 1), nullptr);
        EXPECT_EQ(grid.GetCell(r, 1)->GetBackColor(), clRed);
        EXPECT_EQ(grid.GetCell(r, 1)->GetTag(), "tag");
        EXPECT_EQ(grid.GetCell(r, 1)->GetText(), "");
        EXPECT_EQ(grid.GetCell(r, 0), nullptr) << "no template, no cell";
    }
    EXPECT_EQ(grid.GetUpdateCount(), 0);
    ExpectConsistent();

    grid.AppendRows(1, false);
    EXPECT_EQ(grid.GetCell(5, 1), nullptr);
    EXPECT_EQ(grid.GetRowRecord(5).BottomEdge, 108);
    EXPECT_EQ(grid.GetPageHeight(), 168);
    ExpectConsistent();
}

TEST_F(RowsColsTest, AppendRowsCopiesTheLastRowsRecord)
{
    EditRowRecord(grid, 5, [](TGridRow &last) {
        last.Height = last.StoredHeight = 25;
        last.RecordNo = 9;
        last.Kind = 2;
    });
    grid.AppendRows(1, false);
    const TGridRow record = grid.GetRowRecord(6);
    const TGridRow *added = &record;
    EXPECT_EQ(added->Height, 25);
    EXPECT_EQ(added->RecordNo, 0);
    EXPECT_EQ(added->Kind, 0);
    EXPECT_EQ(added->BottomEdge, 90 + 25 + 25);

    // A last row of one pixel or less (hidden ones included) gives default
    // rows; from two pixels on its height is copied.
    const struct
    {
        int Height;
        bool Visible;
        int Expected;
    } cases[] = {{0, false, 18}, {1, true, 18}, {2, true, 2}};
    for (const auto &c : cases) {
        EditRowRecord(grid, grid.GetRows() - 1, [&](TGridRow &last) {
            last.Height = last.StoredHeight = c.Height;
            last.Visible = c.Visible;
        });
        grid.AppendRows(2, false);
        for (int r : {grid.GetRows() - 2, grid.GetRows() - 1}) {
            EXPECT_EQ(grid.GetRowRecord(r).Height, c.Expected) << "last row of " << c.Height;
            EXPECT_TRUE(grid.GetRowRecord(r).Visible) << "last row of " << c.Height;
        }
    }
    ExpectConsistent();
}

TEST_F(RowsColsTest, AppendedRowsJoinAMergeThatReachesTheLastRow)
{
    TCellInfo *master = grid.EnsureCell(4, 1);
    master->EnsureCellStyle();
    master->GetStyleRecord()->Rows = 2;
    master->GetStyleRecord()->Cols = 2;
    grid.AddMergedCell(master);
    grid.RefreshMerges();
    ExpectConsistent();
    grid.AppendRows(1, true);
    EXPECT_EQ(master->GetRows(), 3);
    EXPECT_EQ(master->GetCols(), 2);
    EXPECT_FALSE(grid.GetCell(6, 2)->IsShownCell());
    EXPECT_FALSE(master->GetMergeMark());
    ExpectConsistent();
}

TEST_F(RowsColsTest, AppendColsCopiesTheLastColumnsFormat)
{
    grid.GetColumn(5)->SetWidth(75);
    Cell(2, 5).SetBackColor(clGreen);
    grid.AppendCols(2, true);
    EXPECT_EQ(grid.GetCols(), 8);
    EXPECT_EQ(grid.GetColumn(6)->GetWidth(), 75);
    EXPECT_EQ(grid.GetColumn(7)->GetRightEdge(), 300 + 75 * 3);
    EXPECT_EQ(grid.GetCell(2, 7)->GetBackColor(), clGreen);
    EXPECT_EQ(grid.GetCell(3, 7), nullptr);
    ExpectConsistent();
}

TEST_F(RowsColsTest, InsertRowsKeepsEveryCellAtItsSlot)
{
    FillPositions(5, 3);
    grid.InsertRows(2, 2, false);
    EXPECT_EQ(grid.GetRows(), 7);
    EXPECT_EQ(ColTexts(1), (QStringList{"0,1", "1,1", "-", "-", "2,1", "3,1", "4,1"}));
    ExpectConsistent();
    grid.InsertRows(99, 1, false);
    EXPECT_EQ(ColTexts(0), (QStringList{"0,0", "1,0", "-", "-", "2,0", "3,0", "-", "4,0"}))
        << "a position past the end inserts before the last row";
    ExpectConsistent();
}

TEST_F(RowsColsTest, InsertedRowsTakeTheHeightAboveAndShiftTheBottoms)
{
    EditRowRecord(grid, 1, [](TGridRow &above) { above.Height = above.StoredHeight = 30; });
    grid.InsertRows(2, 2, false);
    EXPECT_EQ(grid.GetRowRecord(2).Height, 30);
    EXPECT_EQ(grid.GetRowRecord(3).Height, 30);
    EXPECT_EQ(grid.GetRowRecord(3).BottomEdge, 18 + 30 + 60);
    EXPECT_EQ(grid.GetRowRecord(7).BottomEdge, 18 + 30 + 60 + 4 * 18);
    ExpectConsistent();
}

TEST_F(RowsColsTest, NewRowsAndColumnsCopyOnlySizesAboveOnePixel)
{
    // The neighbour of the new rows or columns lends its size from two pixels
    // on; one pixel or less gives the sheet's default size.
    for (int size : {1, 2}) {
        const int expectedHeight = size > 1 ? size : 18;
        const int expectedWidth = size > 1 ? size : 60;

        EditRowRecord(grid, 1, [&](TGridRow &above) { above.Height = above.StoredHeight = size; });
        grid.InsertRows(2, 1, false);
        EXPECT_EQ(grid.GetRowRecord(2).Height, expectedHeight) << "inserted row after " << size;

        grid.GetColumn(1)->SetWidth(size);
        grid.InsertCols(2, 1);
        EXPECT_EQ(grid.GetColumn(2)->GetWidth(), expectedWidth) << "inserted column after " << size;

        grid.GetColumn(grid.GetCols() - 1)->SetWidth(size);
        grid.AppendCols(1, false);
        EXPECT_EQ(grid.GetColumn(grid.GetCols() - 1)->GetWidth(), expectedWidth) << "appended column after " << size;
        ExpectConsistent();
    }
}

TEST_F(RowsColsTest, InsertRowsAtTheTopCopiesOnlyForOneRow)
{
    Cell(0, 0).SetBackColor(clRed);
    grid.InsertRows(0, 1, true);
    ASSERT_NE(grid.GetCell(0, 0), nullptr);
    EXPECT_EQ(grid.GetCell(0, 0)->GetBackColor(), clRed);
    EXPECT_EQ(grid.GetCell(1, 0)->GetBackColor(), clRed);

    grid.InsertRows(0, 3, true);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(grid.GetCell(r, 0), nullptr) << "row 1 is a new row then: nothing to copy";
    EXPECT_EQ(grid.GetUpdateCount(), 0);
    ExpectConsistent();
}

TEST_F(RowsColsTest, InsertRowsMovesTheCurrentRow)
{
    grid.SetCurrentCellQuiet(3, 2);
    grid.InsertRows(3, 2, false);
    EXPECT_EQ(grid.GetCurrentRow(), 5);
    EXPECT_EQ(grid.GetCurrentIndex(), 5 * 6 + 2);
    grid.InsertRows(4, 1, false);
    EXPECT_EQ(grid.GetCurrentRow(), 6);
    grid.InsertRows(7, 1, false);
    EXPECT_EQ(grid.GetCurrentRow(), 6);
    ExpectConsistent();
}

TEST_F(RowsColsTest, InsertColsAlwaysCopiesTheFormatOnTheLeft)
{
    FillPositions(3, 4);
    Cell(1, 1).SetBackColor(clYellow);
    grid.GetColumn(1)->SetWidth(45);
    grid.SetCurrentCellQuiet(1, 2);
    grid.InsertCols(2, 2);
    EXPECT_EQ(grid.GetCols(), 6);
    EXPECT_EQ(RowTexts(1), (QStringList{"1,0", "1,1", "", "", "1,2", "1,3"}));
    EXPECT_EQ(grid.GetCell(1, 3)->GetBackColor(), clYellow);
    EXPECT_EQ(grid.GetColumn(2)->GetWidth(), 45);
    EXPECT_EQ(grid.GetColumn(3)->GetRightEdge(), 60 + 45 * 3);
    EXPECT_EQ(grid.GetCurrentCol(), 4);
    EXPECT_EQ(grid.GetUpdateCount(), 0);
    ExpectConsistent();
}

TEST_F(RowsColsTest, GroupedSheetsRefuseStructuralChanges)
{
    grid.SetDataSeam(std::make_unique<GroupedSeam>());
    grid.InsertRows(1, 1, false);
    grid.InsertCols(1, 1);
    grid.DeleteRow(1);
    grid.DeleteCol(1);
    ASSERT_EQ(prompts.CallCount(), 4);
    const QStringList expected{"Can not insert row on a grouped grid", "Can not insert column on a grouped grid",
                               "Can not delete row on a grouped grid", "Can not delete column on a grouped grid"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(prompts.Calls()[i].Text, expected[i]);
        EXPECT_EQ(prompts.Calls()[i].Caption, QString::fromUtf8("提示"));
        EXPECT_EQ(prompts.Calls()[i].Flags, MB_OK | MB_ICONINFORMATION);
    }
    EXPECT_EQ(grid.GetRows(), 6);
    EXPECT_EQ(grid.GetCols(), 6);
}

TEST_F(RowsColsTest, DeleteRowSweep)
{
    FillPositions(6, 3);
    grid.DeleteRow(2);
    EXPECT_EQ(ColTexts(2), (QStringList{"0,2", "1,2", "3,2", "4,2", "5,2"}));
    ExpectConsistent();
    grid.DeleteRow(-7);
    EXPECT_EQ(ColTexts(0), (QStringList{"1,0", "3,0", "4,0", "5,0"}));
    grid.DeleteRow(99);
    EXPECT_EQ(ColTexts(0), (QStringList{"1,0", "3,0", "4,0"}));
    EXPECT_EQ(grid.GetRowRecord(2).BottomEdge, 54);
    ExpectConsistent();
}

TEST_F(RowsColsTest, DeletingTheOnlyRowOrColumnEmptiesThatAxis)
{
    grid.SetRows(1);
    grid.DeleteRow(0);
    EXPECT_EQ(grid.GetRows(), 0);
    EXPECT_EQ(grid.GetCols(), 6);
    ExpectConsistent();
    grid.SetRows(2);
    grid.SetCols(1);
    grid.DeleteCol(0);
    EXPECT_EQ(grid.GetCols(), 0);
    EXPECT_EQ(grid.GetRows(), 2);
    ExpectConsistent();
}

TEST_F(RowsColsTest, DeletingRowsSettlesTheCurrentCell)
{
    std::vector<std::pair<int, int>> entered;
    grid.OnAfterEnterCell = [&](TCustomVorGrid *, int row, int col) { entered.emplace_back(row, col); };

    grid.SetCurrentCellQuiet(0, 1);
    grid.DeleteRow(0);
    EXPECT_EQ(grid.GetCurrentRow(), -1);
    EXPECT_EQ(grid.GetCurrentIndex(), -1);
    EXPECT_TRUE(entered.empty());

    FillPositions(6, 3);
    grid.SetCurrentCellQuiet(3, 1);
    grid.DeleteRow(3);
    EXPECT_EQ(grid.GetCurrentRow(), 3);
    EXPECT_EQ(TextAt(3, 1), "4,1") << "the former row 4 is current now";
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0], std::make_pair(3, 1));

    grid.DeleteRow(1);
    EXPECT_EQ(grid.GetCurrentRow(), 2) << "a current row below moves up";
    grid.SetCurrentCellQuiet(3, 0);
    grid.DeleteRow(3);
    EXPECT_EQ(grid.GetCurrentRow(), 2) << "deleting the current last row makes the new last row current";
    EXPECT_EQ(grid.GetCurrentIndex(), 2 * 3 + 0);
    ExpectConsistent();
}

TEST_F(RowsColsTest, DeletingTheFirstOrLastLineMovesACurrentCellElsewhere)
{
    std::vector<std::pair<int, int>> entered;
    grid.OnAfterEnterCell = [&](TCustomVorGrid *, int row, int col) { entered.emplace_back(row, col); };

    FillPositions(4, 4);
    grid.SetCurrentCellQuiet(2, 1);
    grid.DeleteRow(0);
    EXPECT_EQ(grid.GetCurrentRow(), 1) << "a later current row moves up";
    EXPECT_EQ(grid.GetCurrentIndex(), 1 * 4 + 1);
    EXPECT_EQ(entered, (std::vector<std::pair<int, int>>{{1, 1}}));

    entered.clear();
    grid.DeleteRow(2);
    EXPECT_EQ(grid.GetCurrentRow(), 1) << "deleting the last row leaves a current row above it alone";
    EXPECT_TRUE(entered.empty());

    grid.SetCurrentCellQuiet(0, 3);
    grid.DeleteCol(3);
    EXPECT_EQ(grid.GetCurrentCol(), 2) << "deleting the current last column makes the new last column current";
    EXPECT_EQ(grid.GetCurrentIndex(), 0 * 3 + 2);
    EXPECT_EQ(entered, (std::vector<std::pair<int, int>>{{0, 2}}));

    grid.DeleteCol(0);
    EXPECT_EQ(grid.GetCurrentCol(), 1) << "a later current column moves left";
    EXPECT_EQ(grid.GetCurrentIndex(), 0 * 2 + 1);
    ExpectConsistent();
}

TEST_F(RowsColsTest, DeleteColSweepAndCurrentColumn)
{
    FillPositions(2, 5);
    grid.GetColumn(1)->SetWidth(20);
    grid.SetCurrentCellQuiet(1, 3);
    grid.DeleteCol(1);
    EXPECT_EQ(RowTexts(1), (QStringList{"1,0", "1,2", "1,3", "1,4"}));
    EXPECT_EQ(grid.GetCurrentCol(), 2);
    EXPECT_EQ(grid.GetColumn(3)->GetRightEdge(), 240);
    EXPECT_EQ(grid.GetColumn(3)->GetIndex(), 3);
    ExpectConsistent();
    grid.SetCurrentCellQuiet(0, 0);
    grid.DeleteCol(0);
    EXPECT_EQ(grid.GetCurrentCol(), -1);
    EXPECT_EQ(grid.GetCurrentIndex(), -1);
    ExpectConsistent();
}

TEST_F(RowsColsTest, DeletingAColumnInsideAMergeKeepsTheRest)
{
    TCellInfo *master = grid.EnsureCell(1, 1);
    master->EnsureCellStyle();
    master->GetStyleRecord()->Cols = 3;
    grid.AddMergedCell(master);
    grid.RefreshMerges();
    ExpectConsistent();

    grid.DeleteCol(2);
    EXPECT_EQ(grid.GetCell(1, 1), master);
    EXPECT_EQ(master->GetCols(), 2);
    EXPECT_FALSE(grid.GetCell(1, 2)->IsShownCell());
    ExpectConsistent();

    grid.DeleteCol(1);
    TCellInfo *next = grid.GetCell(1, 1);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->IsShownCell());
    EXPECT_EQ(grid.GetMergeList().GetCount(), 0) << "a one-column rest is no merge";
    ExpectConsistent();
}

TEST_F(RowsColsTest, DeletingTheFirstColumnOfAMergeMovesTheMaster)
{
    TCellInfo *master = grid.EnsureCell(0, 1);
    master->EnsureCellStyle();
    master->GetStyleRecord()->Cols = 3;
    master->GetStyleRecord()->Rows = 2;
    grid.AddMergedCell(master);
    grid.RefreshMerges();
    grid.DeleteCol(1);
    TCellInfo *moved = grid.GetCell(0, 1);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetCols(), 2);
    EXPECT_EQ(moved->GetRows(), 2);
    EXPECT_FALSE(grid.GetCell(1, 2)->IsShownCell());
    EXPECT_EQ(grid.GetCell(1, 2)->GetMergeMasterCol(), 1);
    ExpectConsistent();
}

TEST_F(RowsColsTest, DeletingARowUnderAMergeMovesItsCoveredCells)
{
    TCellInfo *master = grid.EnsureCell(3, 0);
    master->EnsureCellStyle();
    master->GetStyleRecord()->Rows = 2;
    master->GetStyleRecord()->Cols = 2;
    grid.AddMergedCell(master);
    grid.RefreshMerges();
    grid.DeleteRow(1);
    EXPECT_EQ(master->GetRow(), 2);
    EXPECT_EQ(grid.GetCell(3, 1)->GetMergeMasterRow(), 2);
    ExpectConsistent();
    grid.DeleteRow(3);
    EXPECT_EQ(master->GetRows(), 1);
    EXPECT_EQ(grid.GetMergeList().GetCount(), 1);
    ExpectConsistent();
}

TEST_F(RowsColsTest, BoundSheetsKeepDataRowsThatShowARecord)
{
    class DataRows : public TGridDataSeam
    {
    public:
        bool HasActiveDataSet() const override { return true; }
    };
    grid.SetDataSeam(std::make_unique<DataRows>());
    grid.AppendRows(1, false); // numbers the data rows 1 .. 7
    EXPECT_TRUE(grid.GetDataRowsNumbered());
    EXPECT_EQ(grid.GetRowRecord(2).RecordNo, 3);
    grid.DeleteRow(2);
    EXPECT_EQ(grid.GetRows(), 7) << "the row shows a record";
    grid.GetRowInfo(2)->RecordNo = 0;
    grid.DeleteRow(2);
    EXPECT_EQ(grid.GetRows(), 6);
    ExpectConsistent();
}
