// Drawing charts: the series we paint ourselves (shape, arrow, Gantt,
// bubble) as recorded calls and as pixels, the series Qt Charts draws as
// pixels of their colour, the frame round a chart, and the same chart at a
// print scale.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/canvas/Canvas.h"
#include "platform/canvas/RecordingCanvas.h"
#include "render/ChartSeriesPainter.h"
#include "services/chart/ChartDrawing.h"
#include "services/chart/ChartModel.h"

namespace {

// A plot of 200 x 100 pixels at (10, 10) showing x 0..10 and y 0..100:
// one x unit is 20 pixels, one y unit one pixel.
TChartPlotFrame Frame()
{
    TChartPlotFrame frame;
    // Pixel x is 10 + 20 * x and pixel y is 110 - y, because y grows upwards in the chart and
    // downwards on the canvas. The expected figures below follow from this.
    frame.Plot = QRect(10, 10, 200, 100);
    frame.XMin = 0;
    frame.XMax = 10;
    frame.YMin = 0;
    frame.YMax = 100;
    return frame;
}

// The meaning of more depends on the series kind: the head's x and y for an arrow, the end and the
// index of the next task for a Gantt bar, the radius for a bubble. A shape uses none.
TPaintedPoint Point(double x, double y, std::vector<double> more, TColor color, QString mark = QString())
{
    TPaintedPoint p;
    p.X = x;
    p.Y = y;
    p.More = std::move(more);
    p.Color = color;
    p.Mark = std::move(mark);
    return p;
}

// Keeps only the calls that draw a figure, in drawing order, so a test can also check what lies
// under what. The brush is printed as six hex digits in TColor order, blue first: clRed reads
// 0000ff and clBlue ff0000.
QStringList Figures(const RecordingCanvas &canvas)
{
    QStringList out;
    for (const RecordingCanvas::Call &call : canvas.Calls()) {
        if (call.Name == "Rectangle" || call.Name == "Ellipse" || call.Name == "Polygon" || call.Name == "LineTo")
            out << call.ToString() + QStringLiteral(" brush %1").arg(call.Brush.Color, 6, 16, QLatin1Char('0'));
    }
    return out;
}

QImage Draw(const TChartModel &chart, QSize size = QSize(400, 300))
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined contents, so it needs a fill before pixels are counted or
    // compared.
    image.fill(Qt::white);
    QPainter painter(&image);
    QPainterCanvas canvas(painter);
    DrawChart(chart, canvas, QRect(QPoint(0, 0), size));
    return image;
}

// Counts pixels whose red, green and blue each differ from the colour by less than 40, so slightly
// blended edge pixels count too.
int PixelsNear(const QImage &image, QColor color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
                std::abs(c.blue() - color.blue()) < 40)
                ++count;
        }
    }
    return count;
}

} // namespace

TEST(ChartPainting, EachSeriesKindWeDrawOurselvesLandsWhereItsValuesAre)
{
    struct Case
    {
        const char *name;
        TPaintedSeriesKind kind;
        std::vector<TPaintedPoint> points;
        QStringList expected;
    };
    // Right and bottom edges are one past the last pixel. The shape runs from x 1 to 3, pixels 30
    // to 70, and from y 30 to 10, pixels 80 to 100, which gives Rectangle(30,80,71,101). The first
    // Gantt bar names task 1 as its next, so a line goes to that bar's start at (110,60); -1 means
    // no next task. The bubble of radius 10 is centred at (110,60), and the one of radius 0 draws
    // nothing.
    const Case cases[] = {
        {"shape: a rectangle between its two points, in the series' colour",
         TPaintedSeriesKind::Shape,
         {Point(1, 10, {}, clRed), Point(3, 30, {}, clRed)},
         {"Rectangle(30,80,71,101) brush 0000ff"}},
        {"arrow: a line from the tail to the head and a head ending on it",
         TPaintedSeriesKind::Arrow,
         {Point(0, 0, {5, 0}, clBlue)},
         {"LineTo(110,110) brush ffffff", "Polygon(110,110,102,114,102,106) brush ff0000"}},
        {"Gantt: bars from start to end at their row, the line to the next task under them",
         TPaintedSeriesKind::Gantt,
         {Point(2, 50, {4, 1}, clLime), Point(5, 50, {8, -1}, clTeal)},
         {"LineTo(110,60) brush ffffff", "Rectangle(50,55,91,66) brush 00ff00",
          "Rectangle(110,55,171,66) brush 808000"}},
        {"bubble: a circle whose radius is in vertical-axis units",
         TPaintedSeriesKind::Bubble,
         {Point(5, 50, {10}, clFuchsia), Point(8, 20, {0}, clFuchsia)},
         {"Ellipse(100,50,121,71) brush ff00ff"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPaintedSeries series;
        series.Kind = c.kind;
        // The arrow, Gantt and bubble points have colours other than this red, so their expected
        // brushes show that a point's own colour wins.
        series.Color = clRed;
        series.Points = c.points;
        RecordingCanvas canvas;
        PaintChartSeries(canvas, Frame(), series);
        EXPECT_EQ(Figures(canvas), c.expected);
        // Everything is cut at the plot.
        for (const RecordingCanvas::Call &call : canvas.Calls()) {
            if (call.Name == "Rectangle" || call.Name == "Ellipse") {
                EXPECT_EQ(call.ClipBox, Frame().Plot);
            }
        }
    }
}

TEST(ChartPainting, MarksStandAboveTheirPointsAndWildValuesStayDrawable)
{
    TPaintedSeries series;
    series.Kind = TPaintedSeriesKind::Bubble;
    series.MarksVisible = true;
    // The first circle is centred at pixel y 60 with radius 10, so its top is at 50 and its mark
    // must start above that. The second point lies far beyond what an int pixel can hold; it still
    // gets its mark, and its coordinates must stay bounded.
    series.Points = {Point(5, 50, {10}, clRed, QStringLiteral("42")),
                     Point(1e308, -1e308, {1e308}, clRed, QStringLiteral("far"))};
    RecordingCanvas canvas;
    PaintChartSeries(canvas, Frame(), series);
    const QList<RecordingCanvas::Call> texts = canvas.CallsNamed("TextOut");
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0].Text, QStringLiteral("42"));
    EXPECT_LT(texts[0].Point.y(), 50) << "above the circle's top";
    for (const RecordingCanvas::Call &call : canvas.CallsNamed("Ellipse")) {
        EXPECT_LT(std::abs(call.Rect.left()), 100000);
        EXPECT_LT(std::abs(call.Rect.top()), 100000);
    }
}

TEST(ChartDrawing, OurOwnSeriesArePaintedInTheChartsPlotInTheirColours)
{
    struct Case
    {
        const char *name;
        TChartSeriesKind kind;
        std::vector<std::vector<double>> points; // x, y, further values
    };
    const Case cases[] = {
        {"shape", TChartSeriesKind::Shape, {{1, 10}, {4, 40}}},
        {"arrow", TChartSeriesKind::Arrow, {{1, 20, 4, 20}}},
        {"Gantt", TChartSeriesKind::Gantt, {{1, 20, 4, -1}, {2, 30, 5, -1}}},
        {"bubble", TChartSeriesKind::Bubble, {{0, 0, 0}, {2, 20, 6}, {4, 35, 4}, {6, 60, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TChartModel chart;
        // With the legend off, the blue pixels counted at the end cannot come from a legend.
        chart.Legend.Visible = 0;
        TChartSeries &series = chart.AddSeries(c.kind);
        series.SeriesColor = clBlue;
        for (const std::vector<double> &p : c.points) {
            series.AddXY(p[0], p[1]);
            for (size_t i = 2; i < p.size(); ++i)
                series.Points.back().More[i - 2] = p[i];
        }
        // Where the figures go, then what the pixels there are.
        RecordingCanvas recording(QRect(0, 0, 400, 300));
        // The chart is drawn twice at the same size: the recording tells where the blue figures
        // lie, and the image is then sampled at their centres. The test therefore needs no fixed
        // pixel positions and does not depend on how the axes are scaled.
        DrawChart(chart, recording, QRect(0, 0, 400, 300));
        QList<QRect> figures;
        for (const RecordingCanvas::Call &call : recording.Calls()) {
            if ((call.Name == "Rectangle" || call.Name == "Ellipse" || call.Name == "Polygon") &&
                call.Brush.Color == clBlue)
                figures << (call.Name == "Polygon" ? call.Points.boundingRect() : call.Rect);
        }
        // Without any figures the loop below would check nothing and pass.
        ASSERT_FALSE(figures.isEmpty());
        const QImage image = Draw(chart);
        for (const QRect &figure : figures) {
            const QPoint centre = figure.center();
            EXPECT_EQ(image.pixelColor(centre), QColor(Qt::blue)) << centre.x() << "," << centre.y();
        }
        EXPECT_GT(PixelsNear(image, Qt::blue), 20);
    }
}

TEST(ChartDrawing, TheChartLibrarysSeriesKindsDrawInTheirColours)
{
    struct Case
    {
        const char *name;
        TChartSeriesKind kind;
        int minimumPixels;
    };
    // The minimums are far lower for lines and points than for filled areas and bars, which cover
    // much more of the plot.
    const Case cases[] = {
        {"line", TChartSeriesKind::Line, 100},      {"fast line", TChartSeriesKind::FastLine, 100},
        {"area", TChartSeriesKind::Area, 3000},     {"point", TChartSeriesKind::Point, 100},
        {"bar", TChartSeriesKind::Bar, 3000},       {"horizontal bar", TChartSeriesKind::HorizBar, 3000},
        {"pie", TChartSeriesKind::Pie, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TChartModel chart;
        TChartSeries &series = chart.AddSeries(c.kind);
        series.SeriesColor = clRed; // the pie's first slice is red as well
        const bool horizontal = c.kind == TChartSeriesKind::HorizBar;
        for (int i = 0; i < 5; ++i) {
            // The values come out as 10, 31, 17, 38, 24: all different and not in rising order. A
            // horizontal bar has its value in X, so the two arguments swap for that kind.
            const double value = 10 + 7 * ((i * 3) % 5);
            series.AddXY(horizontal ? value : i, horizontal ? i : value, QStringLiteral("第%1项").arg(i + 1));
        }
        const QImage blank = Draw(TChartModel());
        const QImage image = Draw(chart);
        // An empty chart must show no red at all; otherwise the count for the series would prove
        // nothing.
        EXPECT_EQ(PixelsNear(blank, Qt::red), 0);
        EXPECT_GT(PixelsNear(image, Qt::red), c.minimumPixels);
    }
}

// A bar without a label of its own is labelled with its index: bars without
// labels draw as bars labelled "0", "1" and "2".
TEST(ChartDrawing, BarsWithoutLabelsAreLabelledWithTheirIndexes)
{
    const auto bars = [](bool labelled) {
        TChartModel chart;
        TChartSeries &series = chart.AddSeries(TChartSeriesKind::Bar);
        for (int i = 0; i < 3; ++i)
            series.AddXY(i, 10 + 5 * i, labelled ? QString::number(i) : QString());
        return chart;
    };
    const QImage unlabelled = Draw(bars(false));
    EXPECT_TRUE(unlabelled == Draw(bars(true)));
    TChartModel other = bars(true);
    // Changing one label must change the picture. This shows that labels really are drawn and that
    // the equality above is not trivial.
    other.Series[0].Points[1].SetLabel(QStringLiteral("7"));
    EXPECT_FALSE(unlabelled == Draw(other));
}

TEST(ChartDrawing, ATitleAndFootAreWrittenAndAnInactiveSeriesIsNot)
{
    TChartModel chart;
    chart.Title.SetText(QStringLiteral("血压"));
    chart.Foot.SetText(QStringLiteral("单位 mmHg"));
    TChartSeries &bubbles = chart.AddSeries(TChartSeriesKind::Bubble);
    bubbles.AddXY(1, 1);
    // The radius is not zero, so the missing ellipse can only be due to Active being 0.
    bubbles.Points[0].More[0] = 1;
    bubbles.Active = 0;
    RecordingCanvas canvas(QRect(0, 0, 300, 200));
    DrawChart(chart, canvas, QRect(0, 0, 300, 200));
    EXPECT_TRUE(canvas.CallsNamed("Ellipse").isEmpty());
    const QList<RecordingCanvas::Call> texts = canvas.CallsNamed("DrawText");
    // Only the foot arrives as a DrawText call; its box ends at the bottom edge of the 200 pixel
    // high chart.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].Text, QStringLiteral("单位 mmHg"));
    EXPECT_EQ(BottomEdge(texts[0].Rect), 200);
    // The library's part arrives as one picture over the whole chart.
    ASSERT_EQ(canvas.CallsNamed("StretchDraw").size(), 1);
    EXPECT_EQ(canvas.CallsNamed("StretchDraw")[0].Rect, QRect(0, 0, 300, 200));
}

TEST(ChartDrawing, AChartWithoutBevelsGetsAOnePixelFrame)
{
    struct Case
    {
        const char *name;
        quint8 drawBorder;
        quint8 bevelOuter;
        bool framed;
    };
    // The frame needs DrawBorder set and no outer bevel; either condition failing leaves it out.
    const Case cases[] = {
        {"no bevel", 1, 0, true},
        {"frame switched off", 0, 0, false},
        {"a raised bevel instead", 1, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TChartModel chart;
        // A white background keeps the chart's own colour from being taken for the black frame.
        chart.Color = clWhite;
        chart.DrawBorder = c.drawBorder;
        chart.BevelOuter = c.bevelOuter;
        const QImage image = Draw(chart, QSize(120, 80));
        const QColor black(Qt::black);
        // The middle of the left, top, right and bottom edges; 119 and 79 are the last column and
        // row of a 120 x 80 image.
        for (const QPoint p : {QPoint(0, 40), QPoint(60, 0), QPoint(119, 40), QPoint(60, 79)})
            EXPECT_EQ(image.pixelColor(p) == black, c.framed) << p.x() << "," << p.y();
    }
}

TEST(ChartDrawing, AtAPrintScaleTheLayoutGrowsWithTheScale)
{
    TChartModel chart;
    TChartSeries &bubbles = chart.AddSeries(TChartSeriesKind::Bubble);
    bubbles.AddXY(3, 40);
    bubbles.Points[0].More[0] = 5;
    const auto ellipse = [&](QRect dest, double scale) {
        RecordingCanvas canvas(QRect(0, 0, 2000, 2000));
        DrawChart(chart, canvas, dest, scale, scale);
        const QList<RecordingCanvas::Call> calls = canvas.CallsNamed("Ellipse");
        // An empty rectangle stands for "no ellipse drawn", which the assertion on the screen size
        // below catches.
        return calls.isEmpty() ? QRect() : calls[0].Rect;
    };
    const QRect screen = ellipse(QRect(0, 0, 300, 200), 1);
    // The target is three times the 300 x 200 screen size and starts at (100, 50), so a screen
    // position p should land near offset + 3 * p. The tolerance of 4 leaves room for rounding,
    // which the scale enlarges.
    const QRect printed = ellipse(QRect(100, 50, 900, 600), 3);
    ASSERT_FALSE(screen.isEmpty());
    EXPECT_NEAR(printed.left(), 100 + 3 * screen.left(), 4);
    EXPECT_NEAR(printed.top(), 50 + 3 * screen.top(), 4);
    EXPECT_NEAR(printed.width(), 3 * screen.width(), 4);
}

TEST(ChartDrawing, ValuesAndMarksFollowTheSeriesFormats)
{
    struct Case
    {
        double value;
        const char *format;
        const char *text;
    };
    // An optional # digit disappears when it is not needed, along with a bare decimal point: 1234
    // gives "1,234". The percent sign is plain text here, so 12.3456 is rounded to 12.35 and not
    // multiplied by 100.
    const Case cases[] = {
        {1234.5, "#,##0.###", "1,234.5"}, {1234, "#,##0.###", "1,234"}, {0.126, "0.00", "0.13"},
        {-7, "#", "-7"},                  {12.3456, "##0.## %", "12.35 %"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatChartValue(c.value, c.format), QString::fromLatin1(c.text)) << c.format;

    TChartSeries series;
    series.AddXY(0, 30, QStringLiteral("甲"));
    series.AddXY(1, 10, QStringLiteral("乙"));
    series.MarksStyle = smsLabelPercent;
    // The percentage is the point's share of the series total: 30 of 30 + 10 is 75.
    EXPECT_EQ(ChartMarkText(series, 0), QStringLiteral("甲 75 %"));
    series.MarksStyle = smsValue;
    EXPECT_EQ(ChartMarkText(series, 1), QStringLiteral("10"));
    // Index 2 is past the last of the two points and gives an empty text.
    EXPECT_EQ(ChartMarkText(series, 2), QString());
}
