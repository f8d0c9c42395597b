// A chart whose series is taken from cells follows its cells: their changes,
// formulas, and rows inserted, removed or moved around them.

#include <gtest/gtest.h>

#include <QApplication>

#include "model/CellInfo.h"
#include "platform/ByteStream.h"
#include "platform/Prompts.h"
#include "services/chart/ChartBlock.h"
#include "services/chart/ChartServices.h"
#include "services/chart/VorChart.h"
#include "sheet/VorGrids.h"

namespace {

// Checks that a chart series bound to grid cells keeps matching those cells. Building the fixture
// installs the chart services before the grid exists; SetUp then fills two columns and binds
// series 0 to them, so a test starts from three points. The tests change cells or rows and read
// the model back through Values and Labels, until the last one loads a saved block, which ends the
// binding.
bool InstallCharts()
{
    InstallChartServices();
    return true;
}

class ChartCells : public ::testing::Test
{
protected:
    // Members are built in declaration order, so this must stay above the grid for the services to
    // be installed first. The bool only gives the call a place in that order.
    bool installed = InstallCharts();
    ScriptedPrompts prompts;
    TVorGrid grid;
    TNewChart *chart = nullptr;

    void SetUp() override
    {
        grid.SetRows(12);
        grid.SetCols(6);
        grid.resize(600, 400);
        // Values in A1:A3, labels in B1:B3.
        const char *values[] = {"10", "1,250.5", "abc"};
        const char *labels[] = {"一月", "二月", "三月"};
        for (int row = 0; row < 3; ++row) {
            grid.EnsureCell(row, 0)->SetText(QString::fromLatin1(values[row]));
            grid.EnsureCell(row, 1)->SetText(QString::fromUtf8(labels[row]));
        }
        chart = dynamic_cast<TNewChart *>(grid.AddChart(QStringLiteral("Chart1"), 300, 40, false));
        ASSERT_NE(chart, nullptr);
        // A range is top, left, bottom, right, counted from zero: {0, 1, 2, 1} is rows 0 to 2 of
        // column 1.
        chart->Holder().TakeSeriesFromCells(0, TGridRange{0, 0, 2, 0}, TGridRange{0, 1, 2, 1});
    }

    std::vector<double> Values() const
    {
        std::vector<double> out;
        for (const TChartPoint &p : chart->Model().Series.at(0).Points)
            out.push_back(p.Y);
        return out;
    }
    QStringList Labels() const
    {
        QStringList out;
        for (const TChartPoint &p : chart->Model().Series.at(0).Points)
            out << p.GetLabel();
        return out;
    }
};

} // namespace

TEST_F(ChartCells, TheSeriesTakesItsPointsAndLabelsFromTheCells)
{
    // The comma in "1,250.5" is read as a thousands separator. "abc" gives 0 instead of dropping
    // its point, so values and labels stay paired.
    EXPECT_EQ(Values(), (std::vector<double>{10, 1250.5, 0}));
    EXPECT_EQ(Labels(), (QStringList{"一月", "二月", "三月"}));
    EXPECT_EQ(chart->Model().Series[0].Points[2].X, 2.0);
}

TEST_F(ChartCells, ChangedCellsChangeThePoints)
{
    grid.EnsureCell(2, 0)->SetText(QStringLiteral("7.5"));
    EXPECT_EQ(Values(), (std::vector<double>{10, 1250.5, 7.5}));
    grid.EnsureCell(0, 1)->SetText(QStringLiteral("元月"));
    EXPECT_EQ(Labels().first(), QStringLiteral("元月"));
    // A cell outside the ranges changes nothing.
    const std::vector<TChartPoint> before = chart->Model().Series[0].Points;
    grid.EnsureCell(5, 0)->SetText(QStringLiteral("99"));
    EXPECT_EQ(chart->Model().Series[0].Points, before);
    // Changes made in one update bracket arrive when it closes.
    grid.BeginUpdate();
    grid.EnsureCell(0, 0)->SetText(QStringLiteral("1"));
    grid.EnsureCell(1, 0)->SetText(QStringLiteral("2"));
    grid.EndUpdate();
    // The third value is still the 7.5 written before the bracket.
    EXPECT_EQ(Values(), (std::vector<double>{1, 2, 7.5}));
}

TEST_F(ChartCells, AFormulaCellGivesItsResult)
{
    grid.EnsureCell(2, 0)->SetText(QStringLiteral("=A1*3"));
    grid.RecalcFormulas(true);
    // A1 holds 10, so =A1*3 gives 30; with A1 at 4 it gives 12 below.
    EXPECT_EQ(Values().back(), 30.0);
    grid.EnsureCell(0, 0)->SetText(QStringLiteral("4"));
    grid.RecalcFormulas(true);
    EXPECT_EQ(Values(), (std::vector<double>{4, 1250.5, 12}));
}

TEST_F(ChartCells, TheCellsAreFollowedThroughInsertedRemovedAndMovedRows)
{
    grid.InsertRows(0, 2, false);
    const std::vector<TChartCellSource> &sources = chart->Holder().CellSources();
    ASSERT_EQ(sources.size(), 1u);
    // Two rows inserted at the top shift the range from rows 0-2 to rows 2-4, with the points
    // unchanged.
    EXPECT_EQ(sources[0].Values, (TGridRange{2, 0, 4, 0}));
    EXPECT_EQ(Values(), (std::vector<double>{10, 1250.5, 0}));
    grid.EnsureCell(3, 0)->SetText(QStringLiteral("8"));
    EXPECT_EQ(Values()[1], 8.0);

    grid.DeleteRow(3);
    // Row 3 held the middle point, so the range shrinks by one row and the label goes with its
    // value.
    EXPECT_EQ(chart->Holder().CellSources()[0].Values, (TGridRange{2, 0, 3, 0}));
    EXPECT_EQ(Values(), (std::vector<double>{10, 0}));
    EXPECT_EQ(Labels(), (QStringList{"一月", "三月"}));

    grid.MoveRows(2, 2, 8);
    // The two bound rows now start at row 7, and a write there must reach the first point.
    EXPECT_EQ(chart->Holder().CellSources()[0].Values.Top, 7);
    grid.EnsureCell(7, 0)->SetText(QStringLiteral("3"));
    EXPECT_EQ(Values(), (std::vector<double>{3, 0}));
}

TEST_F(ChartCells, APointsBlockReplacesTheCellSources)
{
    TChartModel saved = chart->Model();
    saved.Series[0].Points[0].Y = 123;
    MemoryStream block(ChartBlockBytes(saved));
    ASSERT_TRUE(chart->Holder().LoadBlock(block));
    EXPECT_TRUE(chart->Holder().CellSources().empty());
    grid.EnsureCell(0, 0)->SetText(QStringLiteral("5"));
    // With the sources gone, the 5 written to A1 must not overwrite the loaded 123.
    EXPECT_EQ(Values().front(), 123.0);
}
