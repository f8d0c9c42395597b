// The axes series are drawn against (left, right, top, bottom), the page of
// points a paged chart shows, and the control's zooming and panning.

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "platform/ByteStream.h"
#include "platform/canvas/Canvas.h"
#include "platform/Prompts.h"
#include "platform/canvas/RecordingCanvas.h"
#include "services/chart/ChartDrawing.h"
#include "services/chart/ChartModel.h"
#include "services/chart/ChartServices.h"
#include "services/chart/VorChart.h"
#include "sheet/VorGrids.h"

namespace {

// One size for the image, the layouts and the chart control, so pixel positions taken from a
// layout fit what was drawn.
constexpr QSize Size(400, 300);

// Paints the chart on a white image at scale 1. The layout handed back is the one DrawChart itself
// used, so a test can turn values into pixels with PixelOf and look for them in the same image.
QImage Draw(const TChartModel &chart, TChartLayout *layout = nullptr, const TChartView *view = nullptr)
{
    QImage image(Size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QPainterCanvas canvas(painter);
    const TChartLayout drawn = DrawChart(chart, canvas, QRect(QPoint(), Size), 1, 1, view);
    if (layout)
        *layout = drawn;
    return image;
}

// The rows and columns where a colour is (or one near it: lines are
// smoothed), inside the plot.
struct TExtent
{
    // Start values for the minimum and maximum searches in ExtentOf. Where no pixel matches they
    // stay, so Bottom - Top and Right - Left are negative and a check for a wide span fails.
    int Top = INT_MAX;
    int Bottom = -1;
    int Left = INT_MAX;
    int Right = -1;
    // One flag for each image column, set where at least one pixel matched; the tests count
    // separate bars as runs of set flags.
    std::vector<bool> Columns;
};

TExtent ExtentOf(const QImage &image, QColor color, const QRectF &plot)
{
    TExtent extent;
    extent.Columns.assign(size_t(image.width()), false);
    // The scan leaves out a border of one pixel, so what is drawn on the very edge of the plot is
    // not taken for a series.
    const QRect inside = plot.toRect().adjusted(1, 1, -1, -1);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be off by 60. For pure blue, a smoothed pixel (50, 50, 255) counts
            // and (70, 70, 255) does not. No pixel can match both blue and red, because its red
            // channel would have to be at most 60 and at least 195.
            if (std::abs(c.red() - color.red()) > 60 || std::abs(c.green() - color.green()) > 60 ||
                std::abs(c.blue() - color.blue()) > 60)
                continue;
            extent.Top = std::min(extent.Top, y);
            extent.Bottom = std::max(extent.Bottom, y);
            extent.Left = std::min(extent.Left, x);
            extent.Right = std::max(extent.Right, x);
            extent.Columns[size_t(x)] = true;
        }
    }
    return extent;
}

// Layout pixels of a value on an axis.
double PixelOf(const TChartLayout &layout, TChartSide side, double value)
{
    const TChartLayout::TAxis &axis = layout.Axis(side);
    // The share of the axis range below the value: on an axis from 0 to 200, the value 150 gives
    // 0.75.
    const double part = (value - axis.Low) / (axis.High - axis.Low);
    if (side == TChartSide::Bottom || side == TChartSide::Top)
        return layout.Plot.left() + part * layout.Plot.width();
    // Pixel rows grow downwards while values grow upwards, so a vertical axis is measured from the
    // bottom edge of the plot.
    return layout.Plot.bottom() - part * layout.Plot.height();
}

// Five points: a blue line from 1 to 2 on the left and bottom axes, and a
// red one from 200 down to 100 on the axes given (at x 1000 to 5000 when on
// the top axis alone, else at 0 to 4).
TChartModel TwoLines(quint8 vertAxis, quint8 horizAxis)
{
    TChartModel chart;
    chart.Legend.Visible = 0;
    chart.AddSeries(TChartSeriesKind::Line);
    chart.AddSeries(TChartSeriesKind::Line);
    // Both series are added before either reference is taken, since a growing list may move its
    // elements.
    TChartSeries &blue = chart.Series[0];
    TChartSeries &red = chart.Series[1];
    blue.SeriesColor = clBlue;
    red.SeriesColor = clRed;
    red.VertAxis = vertAxis;
    red.HorizAxis = horizAxis;
    for (int i = 0; i < 5; ++i) {
        blue.AddXY(i, 1 + i * 0.25);
        // Blue runs through 1, 1.25, 1.5, 1.75 and 2, and red through 200, 175, 150, 125 and 100.
        // The value ranges do not meet, so an axis scaled for the wrong series is easy to tell.
        red.AddXY(horizAxis == 0 ? 1000 * (i + 1) : i, 200 - i * 25);
    }
    return chart;
}

::testing::AssertionResult Covers(const TChartLayout::TAxis &axis, double low, double high)
{
    // Equal ends count as covered, so an axis from 0 to 200 covers 1 to 200. A hidden axis fails
    // whatever its range is.
    if (axis.Shown && axis.Low <= low && axis.High >= high)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the axis " << (axis.Shown ? "shows " : "is hidden, ") << axis.Low
                                         << " .. " << axis.High;
}

} // namespace

TEST(ChartAxes, EachSeriesIsDrawnAgainstTheAxesItNames)
{
    // The axis numbers as the series fields take them. The same number names different sides in
    // the two fields: 0 is left for VertAxis but top for HorizAxis, and 2 is both axes of the
    // direction.
    enum : quint8 { aLeft = 0, aRight = 1, aBothVert = 2, aTop = 0, aBottom = 1, aBothHoriz = 2 };
    struct Case
    {
        const char *name;
        quint8 vertAxis;
        quint8 horizAxis;
        bool right;
        bool top;
        double leftHighest; // the left axis ends below this
    };
    // Where red uses the left axis, that axis has to reach 200 and the bound of 1000 is loose.
    // With red on the right axis alone, the left one holds only blue's 1 to 2 and has to end below
    // 3.
    const Case cases[] = {
        {"both on the left and bottom", aLeft, aBottom, false, false, 1000},
        {"the red one on the right", aRight, aBottom, true, false, 3},
        {"the red one on the top", aLeft, aTop, false, true, 1000},
        {"the red one on both vertical axes", aBothVert, aBottom, true, false, 1000},
        {"the red one on both horizontal axes", aLeft, aBothHoriz, false, true, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TChartLayout layout;
        const QImage image = Draw(TwoLines(c.vertAxis, c.horizAxis), &layout);
        ASSERT_FALSE(layout.Pie);
        EXPECT_EQ(layout.Axis(TChartSide::Right).Shown, c.right);
        EXPECT_EQ(layout.Axis(TChartSide::Top).Shown, c.top);
        EXPECT_TRUE(Covers(layout.Axis(TChartSide::Left), 1, c.vertAxis == aRight ? 2 : 200));
        EXPECT_LT(layout.Axis(TChartSide::Left).High, c.leftHighest);
        if (c.right) {
            EXPECT_TRUE(Covers(layout.Axis(TChartSide::Right), 100, 200));
        }
        if (c.top) {
            // Red has x values from 1000 to 5000 only when it is on the top axis alone; on both
            // horizontal axes it keeps 0 to 4, which the bottom axis can show as well.
            EXPECT_TRUE(Covers(layout.Axis(TChartSide::Top), c.horizAxis == aTop ? 1000 : 0,
                               c.horizAxis == aTop ? 5000 : 4));
        }
        EXPECT_LT(layout.Axis(TChartSide::Bottom).High, 10) << "the blue line's x stays on the bottom axis";

        // Each line spans the part of the plot its own axis gives it: on an
        // axis of its own it is not pressed flat by the other's values.
        const TExtent blue = ExtentOf(image, Qt::blue, layout.Plot);
        const TExtent red = ExtentOf(image, Qt::red, layout.Plot);
        const double height = layout.Plot.height();
        // A red line that names both vertical axes is expected at the left axis's scale, so only
        // the case with the right axis alone is measured on the right.
        const TChartSide redSide = c.vertAxis == aRight ? TChartSide::Right : TChartSide::Left;
        // The top of an extent belongs to the highest value, which is 2 for blue and 200 for red.
        // The two pixels allowed take in the line's width and its smoothing.
        EXPECT_NEAR(blue.Top, PixelOf(layout, TChartSide::Left, 2), 2);
        EXPECT_NEAR(red.Top, PixelOf(layout, redSide, 200), 2);
        EXPECT_NEAR(red.Bottom, PixelOf(layout, redSide, 100), 2);
        // On its own axis, shorter than 3 units, blue's span of one unit fills more than a third
        // of the height. On an axis shared with red, one unit is at most 1/199 of the height,
        // under two pixels in this image, so only the line's thickness is left.
        if (c.vertAxis == aRight)
            EXPECT_GT(blue.Bottom - blue.Top, height / 3);
        else
            EXPECT_LT(blue.Bottom - blue.Top, 4);
        const double redWidth = red.Right - red.Left;
        if (c.horizAxis == aTop) {
            EXPECT_GT(redWidth, layout.Plot.width() * 0.5) << "1000 .. 5000 over the top axis";
        }
    }
}

TEST(ChartAxes, SeriesWePaintOurselvesFollowTheirAxesToo)
{
    // Both lines stay on the left and bottom axes, so the right and top axes get their ranges from
    // the bubbles alone.
    TChartModel chart = TwoLines(0, 1);
    TChartSeries &bubbles = chart.AddSeries(TChartSeriesKind::Bubble);
    bubbles.VertAxis = 1; // right
    bubbles.HorizAxis = 0; // top
    bubbles.AddXY(300, 7000);
    // The further value of a bubble is its radius in units of the vertical axis: the circle around
    // 7000 reaches from 6500 to 7500, and the axis has to make room for that.
    bubbles.Points[0].More[0] = 500;
    bubbles.AddXY(900, 9000);
    // A bubble of radius 0 draws no circle, so one ellipse is expected below, yet its point still
    // stretches the axes to 900 and 9000.
    bubbles.Points[1].More[0] = 0;
    // The recording canvas keeps the drawing calls, so the circle's exact rectangle can be read
    // instead of being searched for among pixels.
    RecordingCanvas canvas(QRect(QPoint(), Size));
    const TChartLayout layout = DrawChart(chart, canvas, QRect(QPoint(), Size));
    ASSERT_TRUE(Covers(layout.Axis(TChartSide::Right), 6500, 9000));
    ASSERT_TRUE(Covers(layout.Axis(TChartSide::Top), 300, 900));
    const QList<RecordingCanvas::Call> circles = canvas.CallsNamed("Ellipse");
    ASSERT_EQ(circles.size(), 1);
    EXPECT_NEAR(circles[0].Rect.center().x(), PixelOf(layout, TChartSide::Top, 300), 2);
    EXPECT_NEAR(circles[0].Rect.center().y(), PixelOf(layout, TChartSide::Right, 7000), 2);
    // The upper edge checks the radius: 7000 + 500 on the right axis.
    EXPECT_NEAR(circles[0].Rect.top(), PixelOf(layout, TChartSide::Right, 7500), 2);
}

// Bars stand on zero: bars of values far above it still grow from zero, up
// or to the right.
TEST(ChartAxes, BarsOfLargeValuesStandOnZero)
{
    for (const TChartSeriesKind kind : {TChartSeriesKind::Bar, TChartSeriesKind::HorizBar}) {
        const bool horizontal = kind == TChartSeriesKind::HorizBar;
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        TChartModel chart;
        TChartSeries &bars = chart.AddSeries(kind);
        for (int i = 0; i < 3; ++i) {
            const double value = 1000 + 10 * i;
            // A horizontal bar has its value in X and its place in Y, the other way round from a
            // vertical one.
            bars.AddXY(horizontal ? value : i, horizontal ? i : value);
        }
        TChartLayout layout;
        Draw(chart, &layout);
        // The values are 1000, 1010 and 1020. An axis fitted closely to them would start near
        // 1000, so asking for 0 shows that the foot of the bars is part of the range.
        EXPECT_TRUE(Covers(layout.Axis(horizontal ? TChartSide::Bottom : TChartSide::Left), 0, 1020));
    }
}

TEST(ChartAxes, BarsOnTwoAxesStandSideBySideEachToItsScale)
{
    TChartModel chart;
    chart.Legend.Visible = 0;
    chart.AddSeries(TChartSeriesKind::Bar);
    chart.AddSeries(TChartSeriesKind::Bar);
    TChartSeries &blue = chart.Series[0];
    TChartSeries &red = chart.Series[1];
    blue.SeriesColor = clBlue;
    red.SeriesColor = clRed;
    // Red goes to the right axis, where its 100 to 400 cannot flatten blue's 4 to 1 on the left.
    red.VertAxis = 1;
    for (int i = 0; i < 4; ++i) {
        // Labels repeat: every bar keeps its place all the same.
        blue.AddXY(i, 4 - i, QStringLiteral("甲"));
        red.AddXY(i, 100 * (i + 1), QStringLiteral("甲"));
    }
    TChartLayout layout;
    const QImage image = Draw(chart, &layout);
    EXPECT_TRUE(layout.Axis(TChartSide::Bottom).Categories);
    // An axis of bars counts places, each one unit wide and centred on its index: four places
    // reach from -0.5 to 3.5.
    EXPECT_EQ(layout.Axis(TChartSide::Bottom).Low, -0.5);
    EXPECT_EQ(layout.Axis(TChartSide::Bottom).High, 3.5);
    ASSERT_TRUE(Covers(layout.Axis(TChartSide::Right), 0, 400));
    ASSERT_TRUE(Covers(layout.Axis(TChartSide::Left), 0, 4));
    const TExtent blueBars = ExtentOf(image, Qt::blue, layout.Plot);
    const TExtent redBars = ExtentOf(image, Qt::red, layout.Plot);
    // The tallest bars are blue's first, with the value 4, and red's last, with 400; each has to
    // end where its own axis puts that value.
    EXPECT_NEAR(blueBars.Top, PixelOf(layout, TChartSide::Left, 4), 2);
    EXPECT_NEAR(redBars.Top, PixelOf(layout, TChartSide::Right, 400), 2);
    // Side by side in each of the four places: no column holds both.
    int runs = 0;
    for (int x = 0; x < image.width(); ++x) {
        EXPECT_FALSE(blueBars.Columns[size_t(x)] && redBars.Columns[size_t(x)]) << x;
        // A run starts at a blue column whose left neighbour is not blue, so each bar is counted
        // once however wide it is.
        if (blueBars.Columns[size_t(x)] && (x == 0 || !blueBars.Columns[size_t(x - 1)]))
            ++runs;
    }
    // One run for each of the four points; bars merged because of their equal labels would give
    // fewer.
    EXPECT_EQ(runs, 4);
    // Within a place the series stand in the order they were added, blue first.
    EXPECT_LT(blueBars.Left, redBars.Left);
}

TEST(ChartPaging, AChartShowsThePointsOfItsPage)
{
    struct Case
    {
        const char *name;
        qint32 perPage;
        qint32 page;
        quint8 scaleLastPage;
        double low;  // the bars' axis, in bar places
        double high;
        int bars;    // blue bars shown; -1: too thin to count
    };
    // Five points at two a page make three pages: points 0 and 1, 2 and 3, and 4 alone. Page 9 is
    // taken as the third and page -4 as the first. Stretched, the last page ends at 4.5; as a full
    // one it keeps room for two bars and ends at 5.5. For the huge page the axis ends at 1004.5,
    // 1000 places past the end of the five bars, so the empty room is limited.
    const Case cases[] = {
        {"no pages", 0, 1, 1, -0.5, 4.5, 5},
        {"the first page", 2, 1, 1, -0.5, 1.5, 2},
        {"the last page stretched", 2, 3, 1, 3.5, 4.5, 1},
        {"the last page as a full one", 2, 3, 0, 3.5, 5.5, 1},
        {"a page past the last", 2, 9, 1, 3.5, 4.5, 1},
        {"a page before the first", 2, -4, 1, -0.5, 1.5, 2},
        {"a huge page as a full one", 2000000000, 1, 0, -0.5, 1004.5, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TChartModel chart;
        chart.Legend.Visible = 0;
        chart.MaxPointsPerPage = c.perPage;
        chart.Page = c.page;
        chart.ScaleLastPage = c.scaleLastPage;
        TChartSeries &bars = chart.AddSeries(TChartSeriesKind::Bar);
        bars.SeriesColor = clBlue;
        for (int i = 0; i < 5; ++i)
            bars.AddXY(i, 10 * (i + 1));
        TChartLayout layout;
        const QImage image = Draw(chart, &layout);
        EXPECT_EQ(layout.Axis(TChartSide::Bottom).Low, c.low);
        EXPECT_EQ(layout.Axis(TChartSide::Bottom).High, c.high);
        // With 1005 places on an image 400 pixels wide, a bar gets less than half a pixel, so only
        // the axis range is checked.
        if (c.bars < 0)
            continue;
        const TExtent shown = ExtentOf(image, Qt::blue, layout.Plot);
        int runs = 0;
        // Starting at column 1 loses no run, because ExtentOf skips the first column of the plot.
        for (int x = 1; x < image.width(); ++x)
            runs += shown.Columns[size_t(x)] && !shown.Columns[size_t(x - 1)];
        EXPECT_EQ(runs, c.bars);
        // The value axis is scaled to the page's bars.
        const int lastShown = int(std::min(c.high - 0.5, 4.0));
        // The bars grow with their index, so the last one on the page is the tallest. The first
        // page ends at 1.5, which gives index 1 and the value 20. The full last page ends at 5.5,
        // which is cut back to index 4 and the value 50.
        EXPECT_NEAR(shown.Top, PixelOf(layout, TChartSide::Left, 10 * (lastShown + 1)), 2);
    }

    // Points along a value axis: the page's x values, the page's y range.
    TChartModel chart;
    TChartSeries &line = chart.AddSeries(TChartSeriesKind::Line);
    for (int i = 0; i < 10; ++i)
        line.AddXY(i, i * i);
    chart.MaxPointsPerPage = 4;
    chart.Page = 3;
    // At four points a page, the third page holds only the points at x 8 and 9, with y 64 and 81.
    // The axes have to stay clear of the point (7, 49) of the page before.
    const TChartLayout stretched = LayoutChart(chart, Size);
    EXPECT_TRUE(Covers(stretched.Axis(TChartSide::Bottom), 8, 9));
    EXPECT_GT(stretched.Axis(TChartSide::Bottom).Low, 7);
    EXPECT_LT(stretched.Axis(TChartSide::Bottom).High, 10);
    EXPECT_GT(stretched.Axis(TChartSide::Left).Low, 49);
    chart.ScaleLastPage = 0;
    // Counted as a full page, the last one keeps the width of four points, from 8 to 11, though
    // the data ends at 9.
    EXPECT_TRUE(Covers(LayoutChart(chart, Size).Axis(TChartSide::Bottom), 8, 11));
}

TEST(ChartView, ZoomingAndPanningSetTheRangesTheAxesShow)
{
    TChartModel chart = TwoLines(1, 1);
    // Blue is on the left axis, red on the right one, and both are on the bottom axis, so a zoom
    // has three shown axes to change and the hidden top one to leave alone.
    const TChartLayout layout = LayoutChart(chart, Size);
    const QRectF plot = layout.Plot;
    // The middle half of the plot each way.
    const QRectF middle(plot.left() + plot.width() / 4, plot.top() + plot.height() / 4, plot.width() / 2,
                        plot.height() / 2);
    const TChartView zoomed = ZoomedView(layout, middle);
    for (TChartSide side : {TChartSide::Left, TChartSide::Right, TChartSide::Bottom}) {
        SCOPED_TRACE(int(side));
        const TChartLayout::TAxis &axis = layout.Axis(side);
        const TChartView::TWindow &window = zoomed.Axes[size_t(side)];
        // The rectangle leaves out a quarter of the plot on each side, so each window loses a
        // quarter of its axis's range at both ends.
        const double quarter = (axis.High - axis.Low) / 4;
        ASSERT_TRUE(window.Set);
        // The tolerance is a share of the range, because the left axis spans a few units and the
        // right one a hundred or more.
        EXPECT_NEAR(window.Low, axis.Low + quarter, quarter * 1e-9);
        EXPECT_NEAR(window.High, axis.High - quarter, quarter * 1e-9);
    }
    EXPECT_FALSE(zoomed.Axes[size_t(TChartSide::Top)].Set) << "no series on the top axis";
    // The axes show the window exactly, without rounding it to nice numbers.
    const TChartLayout shown = LayoutChart(chart, Size, &zoomed);
    EXPECT_EQ(shown.Axis(TChartSide::Right).Low, zoomed.Axes[size_t(TChartSide::Right)].Low);
    EXPECT_EQ(shown.Axis(TChartSide::Right).High, zoomed.Axes[size_t(TChartSide::Right)].High);

    struct Case
    {
        const char *name;
        quint8 panning;
        bool horizontal;
        bool vertical;
    };
    // The panning number works as two bits: 1 allows the horizontal direction, 2 the vertical one,
    // and 3 both.
    const Case cases[] = {
        {"not at all", 0, false, false},
        {"horizontally", 1, true, false},
        {"vertically", 2, false, true},
        {"both ways", 3, true, true},
    };
    // Dragged half a plot to the right and a quarter down: the values
    // follow the pointer, so the axes show lower x and higher y.
    const QPointF drag(plot.width() / 2, plot.height() / 4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty view as the start means that the ranges of the layout itself are moved.
        const TChartView panned = PannedView(layout, TChartView(), drag, c.panning);
        const TChartLayout::TAxis &bottom = layout.Axis(TChartSide::Bottom);
        const TChartLayout::TAxis &right = layout.Axis(TChartSide::Right);
        EXPECT_EQ(panned.Axes[size_t(TChartSide::Bottom)].Set, c.horizontal);
        EXPECT_EQ(panned.Axes[size_t(TChartSide::Right)].Set, c.vertical);
        if (c.horizontal) {
            // Half a plot to the right takes half of the range off the low end.
            EXPECT_NEAR(panned.Axes[size_t(TChartSide::Bottom)].Low, bottom.Low - (bottom.High - bottom.Low) / 2,
                        1e-9);
        }
        if (c.vertical) {
            // A quarter of the plot downwards adds a quarter of the range to the high end, since
            // the higher values come in from above.
            EXPECT_NEAR(panned.Axes[size_t(TChartSide::Right)].High, right.High + (right.High - right.Low) / 4,
                        1e-9);
        }
    }

    // Bars are zoomed by their places: a window from 0.6 to 2.4 shows the
    // bars 1 and 2 whole.
    TChartModel bars;
    TChartSeries &series = bars.AddSeries(TChartSeriesKind::Bar);
    for (int i = 0; i < 5; ++i)
        series.AddXY(i, i + 1);
    TChartView places;
    places.Axes[size_t(TChartSide::Bottom)] = {true, 0.6, 2.4};
    const TChartLayout barLayout = LayoutChart(bars, Size, &places);
    // Place 1 spans 0.5 to 1.5 and place 2 spans 1.5 to 2.5. The window's ends fall inside these
    // places and are moved out to their edges.
    EXPECT_EQ(barLayout.Axis(TChartSide::Bottom).Low, 0.5);
    EXPECT_EQ(barLayout.Axis(TChartSide::Bottom).High, 2.5);
}

namespace {

// Returns a value only so that the fixture can call it from a member's initializer.
bool InstallCharts()
{
    InstallChartServices();
    return true;
}

// A chart of 400 x 300 pixels floating over a sheet: a line and a bubble at
// (6, 60).
class ChartControl : public ::testing::Test
{
protected:
    // Members are initialized in the order they are declared, so the chart services are installed
    // before the grid is built. Keep this one above the grid.
    bool installed = InstallCharts();
    ScriptedPrompts prompts;
    TVorGrid grid;
    // Made by the grid in SetUp; the fixture only points to it and never deletes it.
    TNewChart *chart = nullptr;

    void SetUp() override
    {
        grid.SetRows(20);
        grid.SetCols(8);
        grid.resize(800, 600);
        grid.show();
        chart = dynamic_cast<TNewChart *>(grid.AddChart(QStringLiteral("Chart1"), 100, 50, false));
        ASSERT_NE(chart, nullptr);
        TChartModel &model = chart->Model();
        model.Width = Size.width();
        model.Height = Size.height();
        TChartSeries &line = model.AddSeries(TChartSeriesKind::Line);
        for (int i = 0; i < 10; ++i)
            line.AddXY(i, i * 10);
        TChartSeries &bubble = model.AddSeries(TChartSeriesKind::Bubble);
        bubble.AddXY(6, 60);
        bubble.Points[0].More[0] = 2;
        // The size and the series were set directly on the model, so the control is told once,
        // after the last of these edits.
        chart->ModelChanged();
    }

    // Presses, moves by way of the midpoint and releases, so the control sees a movement under way
    // as from a real pointer. The positions are in the chart's own coordinates.
    void Drag(Qt::MouseButton button, QPoint from, QPoint to)
    {
        QTest::mousePress(chart, button, Qt::NoModifier, from);
        QTest::mouseMove(chart, (from + to) / 2);
        QTest::mouseMove(chart, to);
        QTest::mouseRelease(chart, button, Qt::NoModifier, to);
    }

    // A point given as fractions of the plot, (0, 0) at its top left and (1, 1) at its bottom
    // right. It reads the layout of the moment, so it follows any change of the plot.
    QPoint PlotPoint(double fx, double fy) const
    {
        const QRectF plot = chart->Layout().Plot;
        return QPointF(plot.left() + plot.width() * fx, plot.top() + plot.height() * fy).toPoint();
    }
};

} // namespace

TEST_F(ChartControl, DraggingTowardsTheBottomRightZoomsAndBackUndoes)
{
    // Taken before any zoom. It shows later that zooming leaves the block as it was, and then
    // serves as the block to load.
    const QByteArray saved = chart->Holder().SaveBlock();
    const TChartLayout before = chart->Layout();
    const QPoint from = PlotPoint(0.25, 0.25);
    const QPoint to = PlotPoint(0.75, 0.75);
    Drag(Qt::LeftButton, from, to);
    // The expected view is worked out from the same whole pixels the drag used and from the layout
    // before it, so the two can be compared exactly.
    EXPECT_EQ(chart->View(), ZoomedView(before, QRectF(from, to)));
    ASSERT_FALSE(chart->View().IsEmpty());

    // Printing shows what the control shows, at the printer's scale; the
    // chart block does not change.
    const TChartLayout zoomed = chart->Layout();
    RecordingCanvas page(QRect(0, 0, 1200, 900));
    chart->DrawOn(page, QRect(0, 0, 1200, 900), 3, 3);
    const QList<RecordingCanvas::Call> bubbles = page.CallsNamed("Ellipse");
    ASSERT_EQ(bubbles.size(), 1);
    // The page is three times the control each way, so the bubble at (6, 60) belongs at three
    // times its pixel position in the zoomed layout.
    EXPECT_NEAR(bubbles[0].Rect.center().x(), 3 * PixelOf(zoomed, TChartSide::Bottom, 6), 4);
    EXPECT_NEAR(bubbles[0].Rect.center().y(), 3 * PixelOf(zoomed, TChartSide::Left, 60), 4);
    // Without a clear shift of the bubble, the two checks above would pass for a page drawn
    // without the zoom too.
    EXPECT_GT(std::abs(PixelOf(zoomed, TChartSide::Bottom, 6) - PixelOf(before, TChartSide::Bottom, 6)), 20);
    EXPECT_EQ(chart->Holder().SaveBlock(), saved);

    // Short drags are clicks; a drag back up and left undoes the zoom.
    const TChartView view = chart->View();
    // Ten pixels each way are too few for a zoom, and the view already set has to stay.
    Drag(Qt::LeftButton, PlotPoint(0.5, 0.5), PlotPoint(0.5, 0.5) + QPoint(10, 10));
    EXPECT_EQ(chart->View(), view);
    Drag(Qt::LeftButton, to, from);
    EXPECT_TRUE(chart->View().IsEmpty());

    // A chart block loaded into the control shows its own axes, not the
    // zoom into the chart before it.
    Drag(Qt::LeftButton, from, to);
    // The chart has to be zoomed here, or the empty view after loading would prove nothing.
    ASSERT_FALSE(chart->View().IsEmpty());
    MemoryStream block(saved);
    ASSERT_TRUE(chart->Holder().LoadBlock(block));
    EXPECT_TRUE(chart->View().IsEmpty());

    // Without Zoom.Allow nothing zooms.
    chart->Model().ZoomAllow = 0;
    Drag(Qt::LeftButton, from, to);
    EXPECT_TRUE(chart->View().IsEmpty());
}

TEST_F(ChartControl, AnAnimatedZoomArrivesInSteps)
{
    chart->Model().ZoomAnimated = 1;
    chart->Model().ZoomAnimatedSteps = 4;
    const TChartLayout before = chart->Layout();
    const QPoint from = PlotPoint(0.1, 0.1);
    const QPoint to = PlotPoint(0.5, 0.6);
    // The goal is worked out before the drag, while the layout still shows the whole axes.
    const TChartView target = ZoomedView(before, QRectF(from, to));
    Drag(Qt::LeftButton, from, to);
    EXPECT_NE(chart->View(), target) << "not there at once";
    int steps = 0;
    TChartView last = chart->View();
    // qWaitFor runs the event loop, which the steps need to go on, and asks the lambda again and
    // again for up to five seconds. The lambda counts each change of the view it notices.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (chart->View() != last) {
                ++steps;
                last = chart->View();
            }
            return chart->View() == target;
        },
        5000));
    // At least two and not exactly four, since several steps may pass between two calls of the
    // lambda.
    EXPECT_GE(steps, 2);
}

TEST_F(ChartControl, TheRightButtonPansAsAllowed)
{
    const TChartLayout before = chart->Layout();
    const QPoint from = PlotPoint(0.5, 0.5);
    const QPoint to = PlotPoint(0.75, 0.5);
    chart->Model().AllowPanning = 0;
    Drag(Qt::RightButton, from, to);
    EXPECT_TRUE(chart->View().IsEmpty());
    chart->Model().AllowPanning = 1; // horizontally
    // The 40 pixels downwards are there to be ignored, as only horizontal panning is allowed.
    Drag(Qt::RightButton, from, to + QPoint(0, 40));
    const TChartView &view = chart->View();
    ASSERT_TRUE(view.Axes[size_t(TChartSide::Bottom)].Set);
    EXPECT_FALSE(view.Axes[size_t(TChartSide::Left)].Set);
    const TChartLayout::TAxis &bottom = before.Axis(TChartSide::Bottom);
    // The range times the share of the plot's width that was dragged, about a quarter. The rounded
    // pixel positions are used, so the result can be compared closely.
    const double shift = (bottom.High - bottom.Low) * (to.x() - from.x()) / before.Plot.width();
    EXPECT_NEAR(view.Axes[size_t(TChartSide::Bottom)].Low, bottom.Low - shift, 1e-9);
    EXPECT_NEAR(chart->Layout().Axis(TChartSide::Bottom).High, bottom.High - shift, 1e-9);
}

TEST_F(ChartControl, ARightClickStillOpensTheSheetsMenuButAPanDoesNot)
{
    int menus = 0;
    grid.setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal comes from the grid, so the counter goes up only when a request reaches the
    // sheet, not when the chart keeps it.
    QObject::connect(&grid, &QWidget::customContextMenuRequested, [&] { ++menus; });
    const QPoint at = PlotPoint(0.5, 0.5);
    // The menu as asked for on the press (as on Linux), and after the
    // release (elsewhere).
    const auto askForMenu = [&] {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, chart->mapToGlobal(at));
        QCoreApplication::sendEvent(chart, &menu);
    };
    // The request made during the press is held back, because the chart cannot know yet whether a
    // pan will follow. A release without movement then lets one menu open.
    QTest::mousePress(chart, Qt::RightButton, Qt::NoModifier, at);
    askForMenu();
    EXPECT_EQ(menus, 0) << "not while the button is down";
    QTest::mouseRelease(chart, Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(chart->View().IsEmpty());

    QTest::mousePress(chart, Qt::RightButton, Qt::NoModifier, at);
    askForMenu();
    // Thirty pixels of movement make it a pan. Neither the request from the press nor the one
    // after the release may open a menu, so the count stays at 1.
    QTest::mouseMove(chart, at + QPoint(30, 0));
    QTest::mouseRelease(chart, Qt::RightButton, Qt::NoModifier, at + QPoint(30, 0));
    askForMenu();
    EXPECT_EQ(menus, 1);
    EXPECT_FALSE(chart->View().IsEmpty());

    // Without panning the chart leaves the menu to the sheet at once.
    chart->Model().AllowPanning = 0;
    QTest::mousePress(chart, Qt::RightButton, Qt::NoModifier, at);
    askForMenu();
    // Counted before the release: with no pan to wait for, nothing holds the request back.
    EXPECT_EQ(menus, 2);
    QTest::mouseRelease(chart, Qt::RightButton, Qt::NoModifier, at);
}
