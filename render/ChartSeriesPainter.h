#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

#include "platform/Color.h"
#include "platform/fonts/FontData.h"

class Canvas;

// Where a chart's values lie on a canvas: its plot rectangle (canvas pixels)
// and the axis ranges that the rectangle shows. Values grow to the right and
// upwards unless the axis is inverted.
struct TChartPlotFrame
{
    QRect Plot;
    double XMin = 0;
    double XMax = 1;
    double YMin = 0;
    double YMax = 1;
    bool XInverted = false;
    bool YInverted = false;
    // Cut what is drawn at the plot rectangle.
    bool Clip = true;

    // Canvas pixels of a value pair, held within a few plot sizes of the
    // plot so that wild values still give drawable coordinates.
    QPoint Map(double x, double y) const;
    // Pixels per value unit along each axis (never negative).
    double XScale() const;
    double YScale() const;
};

// The series kinds a chart paints itself (the chart library has no such
// series).
enum class TPaintedSeriesKind : quint8 {
    Shape,  // a rectangle from the first point to the second
    Arrow,  // per point an arrow from (X, Y) to (More[0], More[1])
    Gantt,  // per point a bar from X to More[0] at height Y; More[1] the next task's index
    Bubble, // per point a circle at (X, Y) with radius More[0] in vertical-axis units
};

struct TPaintedPoint
{
    double X = 0;
    double Y = 0;
    std::vector<double> More; // the further value lists of the kind
    TColor Color = clRed;     // the colour it is drawn in, already resolved
    QString Mark;             // the text of its mark; empty: none
};

struct TPaintedSeries
{
    TPaintedSeriesKind Kind = TPaintedSeriesKind::Shape;
    TColor Color = clRed; // the series' own colour (the shape's fill)
    std::vector<TPaintedPoint> Points;
    bool MarksVisible = false;
    FontData MarksFont;
    TColor MarksBackColor = clInfoBk;
    bool MarksTransparent = false;
    // Canvas pixels per screen pixel: pen widths and the sizes of heads,
    // bars and mark frames grow with it (printing).
    double Scale = 1;
};

// Paints one series of a kind above into the plot of frame: outlines in
// black, fills in each point's colour, marks above their points.
void PaintChartSeries(Canvas &canvas, const TChartPlotFrame &frame, const TPaintedSeries &series);
