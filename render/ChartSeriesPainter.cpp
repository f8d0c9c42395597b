/*
 * Paints the series kinds that are drawn by hand as rectangles, lines, polygons and ellipses on a
 * canvas. PaintChartSeries narrows the clip if asked, picks one painter by the series' kind and
 * restores the clip afterwards. The painters turn values into pixels through TChartPlotFrame::Map,
 * whose results are held near the plot, and size pens, heads and bars through Scaled. They set
 * pen, brush and font as they go and leave them changed, so each shape sets its own colours just
 * before it is drawn.
 */
#include "render/ChartSeriesPainter.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>

#include "platform/canvas/Canvas.h"

namespace {

// Mapped coordinates stay within this many plot sizes of the plot: far
// enough to leave the clip, near enough for integer pixels.
constexpr double Reach = 8;

// The signed length of an axis range, for use as a divisor. An empty or non-finite range counts as
// 1, so the divisions in Map and the scales cannot divide by zero. A range given backwards keeps
// its minus sign.
double Span(double from, double to)
{
    const double span = to - from;
    return std::isfinite(span) && span != 0 ? span : 1;
}

// Rounds to a whole pixel after clamping, since converting a huge double to int would be
// undefined. With origin 100 and size 200 the limit is 1600, so results lie from -1500 to 1900.
// NaN or infinity lands on origin, the plot's left or top edge.
int Held(double pixel, int origin, int size)
{
    const double limit = Reach * std::max(size, 1);
    if (!std::isfinite(pixel))
        return origin;
    return int(std::lround(std::clamp(pixel, origin - limit, origin + size + limit)));
}

// Never less than 1, so thin pens and small heads stay visible at small scales: 8 pixels at scale
// 0.05 give 0.4, which rounds to 0 and becomes 1. A zero, negative or non-finite scale counts as
// 1.
int Scaled(double pixels, double scale)
{
    return std::max(1, int(std::lround(pixels * (std::isfinite(scale) && scale > 0 ? scale : 1))));
}

void Outline(Canvas &canvas, const TPaintedSeries &series, TColor color)
{
    CanvasPen pen;
    pen.Color = color;
    pen.Width = Scaled(1, series.Scale);
    canvas.SetPen(pen);
}

void Fill(Canvas &canvas, TColor color)
{
    CanvasBrush brush;
    brush.Color = color;
    brush.Style = bsSolid;
    canvas.SetBrush(brush);
}

// The mark of a point: its text in a framed box whose bottom centre is at
// anchor.
void PaintMark(Canvas &canvas, const TPaintedSeries &series, const QString &text, QPoint anchor)
{
    if (text.isEmpty())
        return;
    canvas.SetFont(series.MarksFont);
    const QSize extent = canvas.TextExtent(text);
    const int pad = Scaled(2, series.Scale);
    // With a text of 40 by 12 pixels, a pad of 2 and the anchor at (100, 50), the box starts at
    // (78, 34) and is 44 by 16, so it ends just above y = 50.
    const QRect box(anchor.x() - extent.width() / 2 - pad, anchor.y() - extent.height() - 2 * pad,
                    extent.width() + 2 * pad, extent.height() + 2 * pad);
    if (!series.MarksTransparent) {
        Outline(canvas, series, clBlack);
        Fill(canvas, series.MarksBackColor);
        canvas.Rectangle(box);
    }
    // The brush is cleared with or without a box, so that TextOut does not run with the fill
    // colour of the shape or box drawn before it. The next shape has to set its fill again.
    CanvasBrush clear;
    clear.Style = bsClear;
    canvas.SetBrush(clear);
    canvas.TextOut(box.left() + pad, box.top() + pad, text);
}

// Takes the corners in either order. The 1 added to the larger coordinates keeps the far point
// inside the rectangle, so two equal points still give one pixel.
QRect Between(QPoint a, QPoint b)
{
    return MakeRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()) + 1,
                    std::max(a.y(), b.y()) + 1);
}

// Uses only the first two points and draws nothing with fewer. The fill is the series' colour, not
// a point's, and the single mark is the first point's.
void PaintShape(Canvas &canvas, const TChartPlotFrame &frame, const TPaintedSeries &series)
{
    if (series.Points.size() < 2)
        return;
    const TPaintedPoint &first = series.Points[0];
    const TPaintedPoint &second = series.Points[1];
    const QRect r = Between(frame.Map(first.X, first.Y), frame.Map(second.X, second.Y));
    Outline(canvas, series, clBlack);
    Fill(canvas, series.Color);
    canvas.Rectangle(r);
    if (series.MarksVisible)
        PaintMark(canvas, series, first.Mark, QPoint(r.center().x(), r.top()));
}

void PaintArrows(Canvas &canvas, const TChartPlotFrame &frame, const TPaintedSeries &series)
{
    const double headLength = Scaled(8, series.Scale);
    const double headHalf = Scaled(4, series.Scale);
    for (const TPaintedPoint &p : series.Points) {
        // Both end coordinates are needed; a point without them is skipped along with its mark.
        if (p.More.size() < 2)
            continue;
        const QPoint from = frame.Map(p.X, p.Y);
        const QPoint to = frame.Map(p.More[0], p.More[1]);
        Outline(canvas, series, p.Color);
        canvas.MoveTo(from);
        canvas.LineTo(to);
        const double dx = to.x() - from.x();
        const double dy = to.y() - from.y();
        const double length = std::hypot(dx, dy);
        // Shorter arrows get no head, which also keeps a zero length out of the divisions below.
        // Their line and mark are still painted.
        if (length >= 1) {
            // The head: a triangle whose tip is the end point.
            const double ux = dx / length;
            const double uy = dy / length;
            // The base of the head lies headLength back from the tip, or at the start when the
            // arrow is shorter than that. An arrow from (0, 0) to (20, 0) at scale 1 has its base
            // at (12, 0) and its other corners at (12, 4) and (12, -4).
            const double baseX = to.x() - ux * std::min(headLength, length);
            const double baseY = to.y() - uy * std::min(headLength, length);
            QPolygon head;
            head << to << QPoint(int(std::lround(baseX - uy * headHalf)), int(std::lround(baseY + ux * headHalf)))
                 << QPoint(int(std::lround(baseX + uy * headHalf)), int(std::lround(baseY - ux * headHalf)));
            Fill(canvas, p.Color);
            canvas.Polygon(head);
        }
        if (series.MarksVisible)
            PaintMark(canvas, series, p.Mark, to);
    }
}

// Works in three passes: all bars are laid out first because a task may point to one later in the
// list, then the connecting lines are drawn, then the bars over them. A point without an end value
// keeps a null rectangle, which the later passes skip.
void PaintGantt(Canvas &canvas, const TChartPlotFrame &frame, const TPaintedSeries &series)
{
    const int half = Scaled(5, series.Scale);
    const int count = int(series.Points.size());
    std::vector<QRect> bars(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TPaintedPoint &p = series.Points[size_t(i)];
        if (p.More.empty())
            continue;
        const QPoint start = frame.Map(p.X, p.Y);
        const QPoint end = frame.Map(p.More[0], p.Y);
        // A bar from x = 30 to x = 80 at y = 50 and scale 1 spans 30 to 81 and 45 to 56, far edges
        // exclusive. An end before the start gives the same bar.
        bars[size_t(i)] = MakeRect(std::min(start.x(), end.x()), start.y() - half, std::max(start.x(), end.x()) + 1,
                                   start.y() + half + 1);
    }
    // The lines from a task to the one that follows it, under the bars.
    Outline(canvas, series, clBlack);
    for (int i = 0; i < count; ++i) {
        const TPaintedPoint &p = series.Points[size_t(i)];
        if (p.More.size() < 2 || !std::isfinite(p.More[1]))
            continue;
        const double next = p.More[1];
        // The range is tested on the double before it becomes an index, and NaN was turned away
        // above. A fraction is cut off, so 2.7 means task 2. A task pointing to itself or to one
        // without a bar gets no line.
        if (next < 0 || next >= count || int(next) == i || bars[size_t(i)].isNull() || bars[size_t(next)].isNull())
            continue;
        const QRect &from = bars[size_t(i)];
        const QRect &to = bars[size_t(next)];
        canvas.MoveTo(RightEdge(from), from.center().y());
        canvas.LineTo(to.left(), to.center().y());
    }
    for (int i = 0; i < count; ++i) {
        if (bars[size_t(i)].isNull())
            continue;
        const TPaintedPoint &p = series.Points[size_t(i)];
        Outline(canvas, series, clBlack);
        Fill(canvas, p.Color);
        canvas.Rectangle(bars[size_t(i)]);
        if (series.MarksVisible)
            PaintMark(canvas, series, p.Mark, QPoint(bars[size_t(i)].center().x(), bars[size_t(i)].top()));
    }
}

void PaintBubbles(Canvas &canvas, const TChartPlotFrame &frame, const TPaintedSeries &series)
{
    // Caps the radius at eight times the larger plot side, so that the ellipse's corners stay
    // within integer range.
    const double plotLimit = Reach * std::max({frame.Plot.width(), frame.Plot.height(), 1});
    for (const TPaintedPoint &p : series.Points) {
        if (p.More.empty())
            continue;
        // The radius is in vertical-axis units, in both directions.
        const double radius = std::fabs(p.More[0]) * frame.YScale();
        // A radius that would round to 0 pixels, or is not finite, drops the bubble and its mark.
        // The sign of the value was already removed: with 4 pixels per unit, 3 and -3 both give
        // 12.
        if (!std::isfinite(radius) || radius < 0.5)
            continue;
        const int r = int(std::lround(std::min(radius, plotLimit)));
        const QPoint centre = frame.Map(p.X, p.Y);
        Outline(canvas, series, clBlack);
        Fill(canvas, p.Color);
        canvas.Ellipse(MakeRect(centre.x() - r, centre.y() - r, centre.x() + r + 1, centre.y() + r + 1));
        if (series.MarksVisible)
            PaintMark(canvas, series, p.Mark, QPoint(centre.x(), centre.y() - r));
    }
}

} // namespace

// Turns each value into a fraction of its axis range, then into pixels. With the plot's left at
// 100, a width of 200 and a range of 0 to 10, x = 2.5 gives 0.25 and so pixel 150. A value outside
// the range lands outside the plot.
QPoint TChartPlotFrame::Map(double x, double y) const
{
    double fx = (x - XMin) / Span(XMin, XMax);
    double fy = (y - YMin) / Span(YMin, YMax);
    if (XInverted)
        fx = 1 - fx;
    // Pixel rows grow downwards, so the normal axis is the one that gets flipped: YMin then lies
    // at the bottom.
    if (!YInverted)
        fy = 1 - fy;
    return QPoint(Held(Plot.left() + fx * Plot.width(), Plot.left(), Plot.width()),
                  Held(Plot.top() + fy * Plot.height(), Plot.top(), Plot.height()));
}

// The absolute value keeps the scale positive for a range given backwards. An empty range gives
// the whole plot width per unit, matching Map.
double TChartPlotFrame::XScale() const
{
    return Plot.width() / std::fabs(Span(XMin, XMax));
}

double TChartPlotFrame::YScale() const
{
    return Plot.height() / std::fabs(Span(YMin, YMax));
}

void PaintChartSeries(Canvas &canvas, const TChartPlotFrame &frame, const TPaintedSeries &series)
{
    if (frame.Plot.isEmpty())
        return;
    // Saved before the optional narrowing and restored after the switch, so the caller's clip
    // comes back whichever painter ran. The early return above comes before the save and needs no
    // restore.
    const Canvas::ClipState saved = canvas.SaveClip();
    if (frame.Clip)
        canvas.IntersectClipRect(frame.Plot);
    switch (series.Kind) {
    case TPaintedSeriesKind::Shape:
        PaintShape(canvas, frame, series);
        break;
    case TPaintedSeriesKind::Arrow:
        PaintArrows(canvas, frame, series);
        break;
    case TPaintedSeriesKind::Gantt:
        PaintGantt(canvas, frame, series);
        break;
    case TPaintedSeriesKind::Bubble:
        PaintBubbles(canvas, frame, series);
        break;
    }
    canvas.RestoreClip(saved);
}
