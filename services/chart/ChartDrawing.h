#pragma once

#include <QRect>
#include <QString>

class Canvas;
struct TChartModel;
struct TChartSeries;

// Draws a chart onto any canvas (the screen's back buffer, a print page, a
// recording): its titles, legend, axes, walls and the series the chart
// library has (line, fast line, area, point, bar, horizontal bar, pie) are
// drawn by Qt Charts, shape, arrow, Gantt and bubble series by our own
// painting (render/ChartSeriesPainter.h), then the frame.
//
// dest: canvas pixels. The chart is laid out at dest's size divided by the
// scale (screen pixels), so a chart printed at a printer's resolution has
// the layout it has on the screen, only finer.
void DrawChart(const TChartModel &chart, Canvas &canvas, const QRect &dest, double scaleX = 1, double scaleY = 1);

// The text of a value in a chart format ("#,##0.###": "," groups thousands,
// "0" a digit always shown, "#" one shown when needed; text after the
// number, such as " %", is kept).
QString FormatChartValue(double value, const QByteArray &format);
// What a mark of the point says by the series' mark style.
QString ChartMarkText(const TChartSeries &series, int index);
