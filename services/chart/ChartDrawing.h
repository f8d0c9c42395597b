#pragma once

#include <QRect>
#include <QString>

#include <array>

class Canvas;
struct TChartModel;
struct TChartSeries;

// The four axes series are drawn against (a series names its horizontal and
// vertical one, or both of a direction), in the order of the arrays below.
enum class TChartSide : quint8 { Left, Right, Top, Bottom };
constexpr int ChartSideCount = 4;

// What zooming and panning made of a chart's axes: per axis the range of
// values it shows instead of its own. Kept by the chart control, never in
// the chart block.
struct TChartView
{
    struct TWindow
    {
        bool Set = false;
        double Low = 0;
        double High = 0;
        bool operator==(const TWindow &) const = default;
    };
    std::array<TWindow, ChartSideCount> Axes;

    bool IsEmpty() const;
    bool operator==(const TChartView &) const = default;
};

// Where a chart put its plot and what its axes show, in the chart's layout
// pixels (dest's size divided by the scale, origin at dest's top-left).
// Axes along which bars stand count their bars 0, 1, 2, ... (Categories).
struct TChartLayout
{
    struct TAxis
    {
        bool Shown = false;
        bool Categories = false;
        bool Inverted = false;
        double Low = 0;
        double High = 1;
    };
    QRectF Plot;
    std::array<TAxis, ChartSideCount> Axes;
    bool Pie = false; // a pie has no axes

    const TAxis &Axis(TChartSide side) const { return Axes[size_t(side)]; }
    // The value of an axis at a layout pixel (x for the bottom and top axes,
    // y for the left and right ones).
    double ValueAt(TChartSide side, double pixel) const;
};

// The view after zooming into a rectangle of the plot (layout pixels): every
// axis shown then shows the values under the rectangle.
TChartView ZoomedView(const TChartLayout &layout, const QRectF &rect);
// The view after the plot was dragged by delta layout pixels from where the
// layout shows it; panning is the chart's AllowPanning (1 horizontally, 2
// vertically, 3 both ways, 0 not at all). Axes that do not move keep their
// window of `view`.
TChartView PannedView(const TChartLayout &layout, const TChartView &view, QPointF delta, quint8 panning);
// A step of an animated zoom: every axis shown in both layouts shows its
// range in `from` moved `fraction` of the way to its range in `to`.
TChartView BlendedView(const TChartLayout &from, const TChartLayout &to, double fraction);

// Draws a chart onto any canvas (the screen's back buffer, a print page, a
// recording): its titles, legend, axes, walls and the series the chart
// library has (line, fast line, area, point, bar, horizontal bar, pie) are
// drawn by Qt Charts, shape, arrow, Gantt and bubble series by our own
// painting (render/ChartSeriesPainter.h), then the frame.
//
// Series are drawn against the axes they name; axes that no series uses are
// left out, but a chart always has a vertical and a horizontal one. With
// MaxPointsPerPage set, the chart shows the points of its Page (the last page
// stretched over the plot with ScaleLastPage, else laid out as a full one).
// A view replaces the ranges of the axes it sets.
//
// dest: canvas pixels. The chart is laid out at dest's size divided by the
// scale (screen pixels), so a chart printed at a printer's resolution has
// the layout it has on the screen, only finer. Answers the layout.
TChartLayout DrawChart(const TChartModel &chart, Canvas &canvas, const QRect &dest, double scaleX = 1,
                       double scaleY = 1, const TChartView *view = nullptr);
// The layout alone, at a size in layout pixels.
TChartLayout LayoutChart(const TChartModel &chart, QSizeF size, const TChartView *view = nullptr);

// The text of a value in a chart format ("#,##0.###": "," groups thousands,
// "0" a digit always shown, "#" one shown when needed; text after the
// number, such as " %", is kept).
QString FormatChartValue(double value, const QByteArray &format);
// What a mark of the point says by the series' mark style.
QString ChartMarkText(const TChartSeries &series, int index);
