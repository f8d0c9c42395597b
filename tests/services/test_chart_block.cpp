// The chart block: blocks written by hand load into every field of the chart
// model and save back to the same bytes; series kinds, further value lists,
// horizontal series and labels come back as they went; damaged blocks stop
// without reading or allocating past their bytes.

#include <gtest/gtest.h>

#include "platform/text/AnsiText.h"
#include "platform/ByteStream.h"
#include "services/chart/ChartBlock.h"
#include "services/chart/ChartModel.h"
#include "test_chart_fixtures.h"

namespace {

// The writer under test, giving the whole block as bytes so that two blocks can be compared with
// one check.
QByteArray Save(const TChartModel &chart)
{
    return ChartBlockBytes(chart);
}

// Each call reads from the start of a new stream and hands back the reader's verdict: Whole,
// Damaged or NotAChart.
TChartBlockResult Load(TChartModel &chart, const QByteArray &bytes)
{
    MemoryStream stream(bytes);
    return LoadChartFromStream(chart, stream);
}

} // namespace

TEST(ChartBlock, AHandWrittenBlockFillsEveryFieldAndSavesToTheSameBytes)
{
    // The block is put together by the fixture and not by the writer, so a mistake made alike in
    // reading and writing cannot hide.
    const QByteArray block = ChartBytes::HandBlock();
    TChartModel chart;
    ASSERT_EQ(Load(chart, block), TChartBlockResult::Whole);

    EXPECT_EQ(chart.Color, 0x00F0F0F0);
    EXPECT_EQ(chart.View3D, 0);
    EXPECT_EQ(chart.Width, 320);
    EXPECT_EQ(chart.Height, 200);
    // The lines of the title come back as one text joined by CR LF.
    EXPECT_EQ(chart.Title.GetText(), QStringLiteral("检查统计\r\n第二行"));
    EXPECT_EQ(chart.Title.Font.Charset, 134);
    EXPECT_EQ(chart.Title.Font.Color, 0xFF0000);
    EXPECT_EQ(chart.Foot.GetText(), QStringLiteral("脚注"));
    EXPECT_EQ(chart.Foot.Alignment, taLeftJustify);
    EXPECT_EQ(chart.AllowPanning, 3);
    EXPECT_EQ(chart.BackWall.Color, 0x00E0E0);
    EXPECT_EQ(chart.BottomWall.Size, 5);
    EXPECT_EQ(chart.LeftWall.Size, 3);
    EXPECT_TRUE(chart.IsNewChart());
    EXPECT_EQ(chart.DrawBorder, 1);
    // The model holds such texts as ANSI bytes, so they are converted before the comparison.
    EXPECT_EQ(FromAnsi(chart.BottomAxis.TitleCaption), QStringLiteral("日期"));
    EXPECT_EQ(chart.BottomAxis.DateTimeFormat, "yyyy-mm-dd");
    EXPECT_EQ(chart.DepthAxis.Visible, 0);
    EXPECT_EQ(chart.LeftAxis.Automatic, 0);
    EXPECT_EQ(chart.LeftAxis.AxisValuesFormat, "0.00");
    EXPECT_EQ(chart.LeftAxis.LabelsAngle, 45);
    EXPECT_DOUBLE_EQ(chart.LeftAxis.Maximum(), 100.0);
    EXPECT_EQ(chart.Gradient.Direction, 1);
    EXPECT_EQ(chart.Gradient.EndColor, 0x00FFFF);
    EXPECT_EQ(chart.Gradient.Visible, 1);
    EXPECT_EQ(FromAnsi(chart.Hint), QStringLiteral("提示"));
    EXPECT_EQ(chart.Legend.Alignment, laBottom);
    EXPECT_EQ(FromAnsi(chart.Legend.Font.Name), QStringLiteral("宋体"));
    EXPECT_EQ(chart.Legend.HorizMargin, 2);
    EXPECT_EQ(chart.Legend.VertMargin, 1);
    EXPECT_EQ(chart.MarginBottom, 5);
    EXPECT_EQ(chart.MarginLeft, 6);
    EXPECT_EQ(chart.MarginRight, 7);
    EXPECT_EQ(chart.MarginTop, 8);
    EXPECT_EQ(chart.View3DOptions.Elevation, 345);
    EXPECT_EQ(chart.View3DOptions.Zoom, 100);

    // An assertion that ends the test, because the lines below index into the series.
    ASSERT_EQ(chart.Series.size(), 3u);
    const TChartSeries &line = chart.Series[0];
    EXPECT_EQ(line.Kind, TChartSeriesKind::Line);
    EXPECT_EQ(line.GetTitle(), QStringLiteral("收缩压"));
    EXPECT_EQ(line.MarksVisible, 1);
    ASSERT_EQ(line.Points.size(), 3u);
    EXPECT_EQ(line.Points[1].X, 1.0);
    EXPECT_EQ(line.Points[1].Y, -3.0);
    EXPECT_EQ(line.Points[1].Color, 0x00FF00);
    EXPECT_EQ(line.Points[0].GetLabel(), QStringLiteral("一"));
    const TChartSeries &gantt = chart.Series[1];
    EXPECT_EQ(gantt.Kind, TChartSeriesKind::Gantt);
    ASSERT_EQ(gantt.Points.size(), 2u);
    EXPECT_EQ(gantt.Points[0].X, 1.5);
    // More holds the values a point has beyond X and Y; a Gantt point has two.
    EXPECT_EQ(gantt.Points[1].More, (std::vector<double>{6.25, -1}));

    // Equal bytes also cover the fields not checked above: one that was dropped, changed or
    // written in another place would show here.
    EXPECT_EQ(Save(chart), block);
}

TEST(ChartBlock, ABlockOfAnotherChartClassHasNoDrawBorderByte)
{
    const QByteArray block = ChartBytes::HandBlock(false);
    TChartModel chart;
    ASSERT_EQ(Load(chart, block), TChartBlockResult::Whole);
    EXPECT_FALSE(chart.IsNewChart());
    EXPECT_EQ(chart.ChartClass, "OldChart");
    EXPECT_EQ(Save(chart), block);
    // The two hand blocks differ in length by the border byte alone.
    EXPECT_EQ(block.size() + 1, ChartBytes::HandBlock(true).size());
}

TEST(ChartBlock, AHorizontalSeriesComesBackWithItsValuesOnTheXAxis)
{
    TChartModel chart;
    ASSERT_EQ(Load(chart, ChartBytes::HandBlock()), TChartBlockResult::Whole);
    const TChartSeries &bars = chart.Series[2];
    EXPECT_EQ(bars.Kind, TChartSeriesKind::HorizBar);
    // With YMandatory at 0 the values lie in X, here 30 and 45, and Y holds the places 0 and 1.
    EXPECT_EQ(bars.YMandatory, 0);
    ASSERT_EQ(bars.Points.size(), 2u);
    EXPECT_EQ(bars.Points[0].X, 30.0);
    EXPECT_EQ(bars.Points[0].Y, 0.0);
    EXPECT_EQ(bars.Points[1].X, 45.0);
    EXPECT_EQ(bars.Points[1].Y, 1.0);
}

TEST(ChartBlock, EverySeriesKindComesBackWithItsFurtherValues)
{
    TChartModel chart;
    // The values contain the kind's number, so a mix-up between series shows: kind 3 gets Y 13 and
    // 23 and further values of 103.
    for (int kind = 0; kind < ChartSeriesKindCount; ++kind) {
        TChartSeries &series = chart.AddSeries(TChartSeriesKind(kind));
        series.AddXY(0, 10 + kind, QStringLiteral("p"));
        series.AddXY(1, 20 + kind);
        for (double &more : series.Points[1].More)
            more = 100 + kind;
    }
    // Values that are no indexes are kept too (Gantt starts, arrow tails).
    chart.Series[9].Points[0].X = 2.5;
    // The X of 2.5 set just above stands where the index 0 would be, so a writer that put indexes
    // in its place would fail the comparison of the points.
    const QByteArray saved = Save(chart);
    TChartModel loaded;
    ASSERT_EQ(Load(loaded, saved), TChartBlockResult::Whole);
    ASSERT_EQ(loaded.Series.size(), size_t(ChartSeriesKindCount));
    for (int kind = 0; kind < ChartSeriesKindCount; ++kind) {
        SCOPED_TRACE(kind);
        const TChartSeries &series = loaded.Series[size_t(kind)];
        EXPECT_EQ(int(series.Kind), kind);
        EXPECT_EQ(series.Points, chart.Series[size_t(kind)].Points);
        // The kind alone decides how many further values a point has, for loaded points as for
        // added ones.
        EXPECT_EQ(series.Points[1].More.size(), size_t(FurtherValueLists(series.Kind)));
    }
    EXPECT_EQ(FurtherValueLists(TChartSeriesKind::Gantt), 2);
    EXPECT_EQ(FurtherValueLists(TChartSeriesKind::Arrow), 2);
    EXPECT_EQ(FurtherValueLists(TChartSeriesKind::Bubble), 1);
    // Saving what was loaded gives the same bytes again, so nothing is lost on the second way
    // either.
    EXPECT_EQ(Save(loaded), saved);
}

TEST(ChartBlock, LabelsKeepWhatTheirLengthByteHoldsCutBetweenCharacters)
{
    struct Case
    {
        const char *name;
        QString label;
        int expectedBytes;
    };
    const QString gbk300 = QString(150, QChar(0x4E2D)); // 300 bytes of two-byte characters
    const QString odd = QStringLiteral("a") + QString(150, QChar(0x4E2D));
    // The length byte allows 255 bytes. "收缩压 120" takes 3 * 2 + 4 = 10. For the two-byte
    // characters alone, 255 would split the 128th, so 127 of them stay, or 254 bytes. With one "a"
    // in front, 1 + 127 * 2 fills the 255 exactly.
    const Case cases[] = {
        {"short", QStringLiteral("收缩压 120"), 10},
        {"ascii 300", QString(300, u'x'), 255},
        {"gbk 300", gbk300, 254},
        {"odd start", odd, 255},
        {"exactly 255", QString(255, u'y'), 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TChartModel chart;
        chart.AddSeries(TChartSeriesKind::Bar).AddXY(0, 1, c.label);
        // The label is read from the model before any saving, so it is AddXY that cuts it.
        const AnsiString stored = chart.Series[0].Points[0].Label;
        EXPECT_EQ(stored.size(), c.expectedBytes);
        // Whole characters only: the stored bytes convert back to a head of
        // the label.
        EXPECT_TRUE(c.label.startsWith(FromAnsi(stored)));
        TChartModel loaded;
        ASSERT_EQ(Load(loaded, Save(chart)), TChartBlockResult::Whole);
        // A label that already fits has to pass through the writer and the reader unchanged.
        EXPECT_EQ(loaded.Series[0].Points[0].Label, stored);
    }
    // A label put in as bytes is cut the same way by the writer.
    TChartModel chart;
    chart.AddSeries(TChartSeriesKind::Bar).AddXY(0, 1);
    // Setting the field directly goes round the cut in AddXY, so all 300 bytes reach the writer,
    // which has to stop at 254 itself.
    chart.Series[0].Points[0].Label = ToAnsi(gbk300);
    TChartModel loaded;
    ASSERT_EQ(Load(loaded, Save(chart)), TChartBlockResult::Whole);
    EXPECT_EQ(loaded.Series[0].Points[0].Label.size(), 254);
}

TEST(ChartBlock, ColoursAreWrittenOnlyWhenAPointHasItsOwn)
{
    TChartModel chart;
    TChartSeries &series = chart.AddSeries(TChartSeriesKind::Pie);
    series.AddXY(0, 1);
    // Giving the series' own colour counts as having none, so the plain block holds no colours at
    // all.
    series.AddXY(1, 2, QString(), series.SeriesColor);
    QByteArray plain = Save(chart);
    series.Points[0].Color = clTeal;
    QByteArray coloured = Save(chart);
    // One point with its own colour makes the writer store colours for both points, four bytes
    // each.
    EXPECT_EQ(coloured.size(), plain.size() + 2 * 4);
    TChartModel loaded;
    ASSERT_EQ(Load(loaded, coloured), TChartBlockResult::Whole);
    EXPECT_EQ(loaded.Series[0].Points[0].Color, clTeal);
}

TEST(ChartBlock, LongerBlocksKeepTheirExtraBytes)
{
    // Extra bytes are added in three places: at the end of the property block, at the end of a
    // series block and after the points.
    QByteArray properties = ChartBytes::Properties(true) + QByteArray("more");
    QByteArray series = ChartBytes::Series(2, 0x123456, ChartBytes::G("点"), 1) + QByteArray("xy");
    Bytes points;
    points.U8(4).I32(1).Dbl(3).U8(0);
    const QByteArray block = ChartBytes::Chart(properties, {series}, points.Data() + QByteArray("end"));
    TChartModel chart;
    ASSERT_EQ(Load(chart, block), TChartBlockResult::Whole);
    // Each tail is kept apart from the others, so that the writer can put it back where it came
    // from.
    EXPECT_EQ(chart.PropertyTail, "more");
    EXPECT_EQ(chart.Series[0].Tail, "xy");
    EXPECT_EQ(chart.Trailer, "end");
    EXPECT_EQ(Save(chart), block);
}

TEST(ChartBlock, NoBlockOrAnotherFirstWordLeavesTheChartAlone)
{
    TChartModel chart;
    chart.AddSeries(TChartSeriesKind::Line).AddXY(0, 1);
    // A full copy, since a refused block must not change even one field or drop the series already
    // there.
    const TChartModel before = chart;
    // No bytes at all, half of a first word, and a whole first word that is not a chart's.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("\x60"), QByteArray("\x61\x30\x20\x01", 4)}) {
        EXPECT_EQ(Load(chart, bytes), TChartBlockResult::NotAChart);
        EXPECT_EQ(chart, before);
    }
}

TEST(ChartBlock, DamagedLengthsAndCountsStopWithoutReadingPastTheBlock)
{
    const QByteArray block = ChartBytes::HandBlock();
    // Every cut of the block stops the reader, never past the bytes; a block
    // that ends right after its series blocks is whole (it has no points).
    const qsizetype seriesEnd = block.size() - ChartBytes::HandPoints().size();
    // Cuts start at 2 because a shorter head has no whole first word and gives NotAChart instead.
    // Steps of seven take samples from all over the block.
    for (int cut = 2; cut < block.size(); cut += 7) {
        if (cut == seriesEnd)
            continue;
        TChartModel chart;
        EXPECT_EQ(Load(chart, block.left(cut)), TChartBlockResult::Damaged) << cut;
    }

    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The length announces nearly 2 GB of properties, and no byte follows it.
    Bytes hugeProperties;
    ChartBytes::U16(hugeProperties, 0x3060);
    ChartBytes::U16(hugeProperties, 0x0120);
    hugeProperties.I32(0x7FFFFFF0);
    Bytes negativeSeries;
    ChartBytes::U16(negativeSeries, 0x3060);
    ChartBytes::U16(negativeSeries, 0x0120);
    // The property block is a good one, so the reader gets as far as the series count of -1.
    negativeSeries.Block(ChartBytes::Properties(true)).I32(-1);
    Bytes manySeries;
    ChartBytes::U16(manySeries, 0x3060);
    ChartBytes::U16(manySeries, 0x0120);
    // About 268 million series are announced with four bytes left, so the count has to be checked
    // against the rest of the block before room is made for it.
    manySeries.Block(ChartBytes::Properties(true)).I32(0x10000000).I32(0);
    Bytes manyPoints;
    // The largest 32-bit count of points, followed by a single value of eight bytes.
    manyPoints.U8(4).I32(0x7FFFFFFF).Dbl(1);
    Bytes hugeString;
    // The values up to the title only have to bring the reader to the text count, so their number
    // and order matter.
    hugeString.I32(0).U8(1).U8(1).U8(1).U8(0).U8(1).U8(1).I32(185).I32(105).U8(1).U8(1).U8(2).I32(0).U8(1).U8(1);
    hugeString.I32(0x7FFFFFFF); // the title's text count
    const Case cases[] = {
        {"property block longer than the rest", hugeProperties},
        {"negative series count", negativeSeries},
        {"series count beyond the bytes", manySeries},
        {"point count beyond the bytes",
         ChartBytes::Chart(ChartBytes::Properties(true), {ChartBytes::Series(0, 1, "", 1)}, manyPoints)},
        {"text count beyond its block", ChartBytes::Chart(hugeString, {}, QByteArray())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TChartModel chart;
        EXPECT_EQ(Load(chart, c.bytes), TChartBlockResult::Damaged);
    }

    // A series kind that no series has makes no series; the others load.
    const QByteArray unknownKind =
        ChartBytes::Chart(ChartBytes::Properties(true), {ChartBytes::Series(11, 1, "", 1), ChartBytes::Series(3, 2, "", 1)},
                          Bytes().U8(4).I32(1).Dbl(5).U8(0));
    TChartModel chart;
    // The result is Damaged because of the series of kind 11, yet what could be read stays in the
    // chart.
    EXPECT_EQ(Load(chart, unknownKind), TChartBlockResult::Damaged);
    ASSERT_EQ(chart.Series.size(), 1u);
    EXPECT_EQ(chart.Series[0].Kind, TChartSeriesKind::Bar);
    ASSERT_EQ(chart.Series[0].Points.size(), 1u);
    // The block has points for one series only. They go to the bar series, so the series that was
    // left out must not use them up.
    EXPECT_EQ(chart.Series[0].Points[0].Y, 5.0);
}
