// Charts in template files: a chart's block, name, size and anchor travel
// through saving and loading, a chunk written by hand comes back byte for
// byte, and a chart floats with its cell through scrolling and line changes.

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ByteStream.h"
#include "platform/Prompts.h"
#include "services/chart/ChartBlock.h"
#include "services/chart/ChartServices.h"
#include "services/chart/VorChart.h"
#include "sheet/AnchoredControls.h"
#include "sheet/VorGrids.h"
#include "stream/Template.h"
#include "test_chart_fixtures.h"

namespace {

// Returns a value only so that a member initializer can call it; see `installed` in the fixture.
bool InstallCharts()
{
    InstallChartServices();
    return true;
}

// Both grids get the same shape and size, so bytes saved from one can be compared with bytes saved
// from the other.
void Prepare(TVorGrid &grid)
{
    grid.SetGridType(gtExcel);
    grid.SetRows(20);
    grid.SetCols(8);
    grid.resize(600, 400);
}

// A plain template (body and "Decrypt") with one more chunk at its end.
QByteArray WithChunk(const QByteArray &plain, qint32 index, const QByteArray &payload)
{
    Bytes chunk;
    chunk.I32(index).Block(payload);
    // 7 is the length of "Decrypt": the end mark is cut off, the chunk goes in, and the mark is
    // put back. `plain` must therefore end with it, as nothing here checks.
    return plain.chopped(7) + chunk.Data() + "Decrypt";
}

class ChartTemplate : public ::testing::Test
{
protected:
    // Members are initialised in the order they are declared, so this must stay above the grids:
    // the chart services are then installed before either grid is constructed.
    bool installed = InstallCharts();
    ScriptedPrompts prompts;
    TVorGrid source;
    TVorGrid loaded;

    void SetUp() override
    {
        Prepare(source);
        Prepare(loaded);
    }
    QPoint CellCorner(const TVorGrid &grid, int row, int col) const { return grid.CellSpanRect(row, col).topLeft(); }
};

} // namespace

TEST_F(ChartTemplate, AChartKeepsItsBlockNameSizeAndAnchorThroughSavingAndLoading)
{
    // A point 5 right of and 6 below the corner of cell (3, 2); the anchor read back below must
    // split it into that same row, column and offset.
    const QPoint at = CellCorner(source, 3, 2) + QPoint(5, 6);
    auto *chart = dynamic_cast<TNewChart *>(source.AddChart(QStringLiteral("血压图"), at.x(), at.y(), false));
    ASSERT_NE(chart, nullptr);
    TChartModel &model = chart->Model();
    model.Title.SetText(QStringLiteral("血压"));
    TChartSeries &series = model.AddSeries(TChartSeriesKind::Gantt);
    series.AddXY(1, 2, QStringLiteral("甲"));
    series.Points[0].More = {3, -1};
    chart->ModelChanged();
    chart->resize(300, 180);
    // The chunk written by hand in the next test carries false, so the two tests cover both
    // values.
    source.Anchored().ChartAnchor(0)->SetNativeHitTest(true);

    const QByteArray saved = source.SaveToBytes(false);
    ASSERT_TRUE(loaded.LoadFromBytes(saved));
    ASSERT_EQ(loaded.ChartCount(), 1);
    auto *back = dynamic_cast<TNewChart *>(loaded.GetChart(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->objectName(), QStringLiteral("血压图"));
    EXPECT_EQ(back->size(), QSize(300, 180));
    EXPECT_EQ(back->Model(), model);
    const TInnerControl *anchor = loaded.Anchored().ChartAnchor(0);
    EXPECT_EQ(anchor->AnchorRow(), 3);
    EXPECT_EQ(anchor->AnchorCol(), 2);
    EXPECT_EQ(anchor->OffsetX(), 5);
    EXPECT_EQ(anchor->OffsetY(), 6);
    EXPECT_TRUE(anchor->NativeHitTest());
    EXPECT_EQ(back->pos(), CellCorner(loaded, 3, 2) + QPoint(5, 6));
    // Saving the loaded grid again must give the same bytes, which also catches a loss in parts
    // not compared one by one above.
    EXPECT_EQ(loaded.SaveToBytes(false), saved);
}

TEST_F(ChartTemplate, AChartChunkWrittenByHandComesBackByteForByte)
{
    // Offsets, sizes and anchor indexes all differ, so two fields read in the wrong order would
    // show.
    TAnchoredObjectChunk chunk;
    chunk.Block = ChartBytes::HandBlock();
    chunk.NativeHitTest = false;
    chunk.OffsetX = 7;
    chunk.OffsetY = 3;
    chunk.Name = QStringLiteral("Chart1");
    chunk.Width = 320;
    chunk.Height = 200;
    chunk.AnchorRow = 4;
    chunk.AnchorCol = 1;
    const QByteArray file = WithChunk(source.SaveToBytes(false), 0, chunk.ToPayload("ChtD"));
    ASSERT_TRUE(loaded.LoadFromBytes(file));
    ASSERT_EQ(loaded.ChartCount(), 1);
    auto *chart = dynamic_cast<TNewChart *>(loaded.GetChart(0));
    EXPECT_EQ(chart->Model().Series.size(), 3u);
    EXPECT_EQ(chart->pos(), CellCorner(loaded, 4, 1) + QPoint(7, 3));
    EXPECT_EQ(loaded.SaveToBytes(false), file);
}

TEST_F(ChartTemplate, LoadingATemplateReplacesTheChartsThatWereThere)
{
    source.AddChart(QStringLiteral("A"), 10, 10, false);
    // Two charts against the source's one: a load that added to them would leave three, and one
    // that kept them would leave two.
    loaded.AddChart(QStringLiteral("B"), 10, 10, false);
    loaded.AddChart(QStringLiteral("C"), 40, 40, false);
    ASSERT_TRUE(loaded.LoadFromBytes(source.SaveToBytes(false)));
    ASSERT_EQ(loaded.ChartCount(), 1);
    EXPECT_EQ(loaded.GetChart(0)->objectName(), QStringLiteral("A"));
    loaded.ClearGrid();
    EXPECT_EQ(loaded.ChartCount(), 0);
}

TEST_F(ChartTemplate, AChartFloatsWithItsCellThroughScrollingAndLineChanges)
{
    source.show();
    QApplication::processEvents();
    const QPoint offset(5, 6);
    const QPoint at = CellCorner(source, 3, 2) + offset;
    QWidget *chart = source.AddChart(QStringLiteral("Chart1"), at.x(), at.y(), false);
    ASSERT_NE(chart, nullptr);
    const TInnerControl *anchor = source.Anchored().ChartAnchor(0);
    const auto expectAt = [&](int row, int col, const char *step) {
        EXPECT_EQ(anchor->AnchorRow(), row) << step;
        EXPECT_EQ(anchor->AnchorCol(), col) << step;
        // The corner is asked for afresh at each step, so the expected place follows the cell
        // while the offset stays (5, 6).
        EXPECT_EQ(chart->pos(), CellCorner(source, row, col) + offset) << step;
    };
    expectAt(3, 2, "placed");
    // The last cell of the 20 x 8 grid; scrolling may move the widget but not its anchor.
    source.ScrollCellIntoView(19, 7);
    QApplication::processEvents();
    expectAt(3, 2, "scrolled");
    source.ScrollCellIntoView(0, 0);
    // Two rows go in at row 1, above the anchor, so row 3 becomes 5.
    source.InsertRows(1, 2, false);
    expectAt(5, 2, "rows inserted above");
    source.InsertCols(0, 1);
    expectAt(5, 3, "a column inserted before");
    source.DeleteRow(0);
    expectAt(4, 3, "a row above deleted");
    // The anchor is in column 3 by now, so it is the moved column itself and must arrive at 6.
    source.MoveCols(3, 1, 6);
    expectAt(4, 6, "its column moved");
    // Only the width changes, so the anchor keeps its indexes and the chart must follow its cell's
    // new corner.
    source.SetColWidth(0, source.ColWidth(0) + 25);
    expectAt(4, 6, "a column before it wider");
}
