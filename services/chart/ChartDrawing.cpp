/*
 * Draws a chart model on a canvas by letting Qt Charts lay out and render what it can, then
 * painting the remaining series kinds, the foot title and the bevels on top. TLibraryChart builds
 * the library's chart in its constructor and records the result as a TChartLayout: the plot
 * rectangle and the value range of each axis shown. LayoutChart returns only that layout, while
 * DrawChart also draws and uses it to place its own figures. The view functions turn such a layout
 * into a TChartView for zooming, panning or blending, and that view goes back in as the window of
 * the next layout. Layouts are measured in unscaled units; only DrawChart's own painting works in
 * canvas pixels.
 */
#include "services/chart/ChartDrawing.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarLegendMarker>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHash>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSet>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/canvas/Canvas.h"
#include "platform/Dpi.h"
#include "platform/fonts/FontMapper.h"
#include "platform/text/NumberText.h"
#include "render/ChartSeriesPainter.h"
#include "services/chart/ChartModel.h"

namespace {

// A chart drawn through an image (on canvases that are no painter) is
// rendered at most this many pixels large and stretched.
constexpr qint64 MaxImagePixels = 4096 * 4096;

// These kinds take two steps that must agree: AddSeries gives them only an empty series for the
// legend, and DrawChart paints their figures afterwards. A kind added here also needs a case in
// PaintedKind and, if its figure reaches past the main point, one in ComputeRanges.
bool PaintedByUs(TChartSeriesKind kind)
{
    return kind == TChartSeriesKind::Shape || kind == TChartSeriesKind::Arrow || kind == TChartSeriesKind::Gantt ||
           kind == TChartSeriesKind::Bubble;
}

// Everything not named becomes a Shape, so the result means something only for kinds that
// PaintedByUs accepts; DrawChart tests that first.
TPaintedSeriesKind PaintedKind(TChartSeriesKind kind)
{
    switch (kind) {
    case TChartSeriesKind::Arrow:
        return TPaintedSeriesKind::Arrow;
    case TChartSeriesKind::Gantt:
        return TPaintedSeriesKind::Gantt;
    case TChartSeriesKind::Bubble:
        return TPaintedSeriesKind::Bubble;
    default:
        return TPaintedSeriesKind::Shape;
    }
}

// The index is the place in the model's whole series list, inactive ones included, so hiding one
// series does not change the palette colours of the others.
TColor SeriesColorOf(const TChartSeries &series, int index)
{
    return series.SeriesColor == clDefault || series.SeriesColor == clNone ? ChartPaletteColor(index)
                                                                          : series.SeriesColor;
}

// An untitled series is numbered from one by its place in the model: index 0 gives Series1.
QString SeriesName(const TChartSeries &series, int index)
{
    const QString title = series.GetTitle();
    return title.isEmpty() ? QStringLiteral("Series%1").arg(index + 1) : title;
}

// The font is sized for the screen's resolution whatever the canvas is, because the chart is laid
// out unscaled and enlarged as a whole by DrawChart's scale.
QFont FontOf(const TChartFont &font)
{
    return FontMapper::ToQFont(font.ToFontData(), ScreenDpi::Y());
}

QPen PenOf(const TChartPen &pen)
{
    // Style 5 has to be caught together with the invisible pen, since both must give no line
    // whatever the colour and width.
    if (!pen.Visible || pen.Style == 5) // psClear
        return QPen(Qt::NoPen);
    static constexpr Qt::PenStyle Styles[] = {Qt::SolidLine,      Qt::DashLine,  Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine, Qt::NoPen,     Qt::SolidLine};
    QPen out(ToQColor(pen.Color));
    // Width 0 is let through: Qt draws such a pen one device pixel wide at every scale. A width of
    // 40 becomes 16, and a style of 7 or more falls back to a solid line instead of reading past
    // the table.
    out.setWidth(std::clamp(pen.Width, 0, 16));
    out.setStyle(pen.Style < 7 ? Styles[pen.Style] : Qt::SolidLine);
    return out;
}

QString TitleHtml(const AnsiString &text)
{
    // The chart title is shown as rich text, so each line is escaped on its own and the break tags
    // are put in only when joining. Escaping after the join would turn the breaks into visible
    // text.
    QStringList lines = FromAnsi(text).split(QStringLiteral("\r\n"));
    for (QString &line : lines)
        line = line.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

double MainValue(const TChartSeries &series, const TChartPoint &point)
{
    // Pies, bars, marks and percentages all take their figure from here, so a series whose values
    // lie along X is handled in one place.
    return series.YMandatory ? point.Y : point.X;
}

struct TRange
{
    // An empty range starts inside out, low at plus infinity and high at minus infinity, so the
    // first finite value added sets both ends and Empty needs no flag of its own.
    double Low = std::numeric_limits<double>::infinity();
    double High = -std::numeric_limits<double>::infinity();

    void Add(double value)
    {
        // A NaN or an infinity is dropped here, because a single one would make the whole axis
        // unusable.
        if (!std::isfinite(value))
            return;
        Low = std::min(Low, value);
        High = std::max(High, value);
    }
    bool Empty() const { return Low > High; }
};

// The range an axis shows: the data's, or the limits set on the axis.
void Settle(TRange &range, const TChartAxis &axis)
{
    // With no finite value at all the axis shows 0 to 1. This must come before the padding, which
    // cannot be worked out from infinite ends.
    if (range.Empty()) {
        range.Low = 0;
        range.High = 1;
    }
    // Points at the ends of the data keep their whole figure in the plot;
    // an end at zero (bars) stays there.
    const double pad = (range.High - range.Low) * 0.05;
    // The difference overflows to infinity for ends such as -1e308 and 1e308, and then no padding
    // is added. Otherwise 20 to 120 becomes 15 to 125, and 0 to 100 becomes 0 to 105.
    if (std::isfinite(pad)) {
        if (range.Low != 0)
            range.Low -= pad;
        if (range.High != 0)
            range.High += pad;
    }
    // Limits set on the axis come after the padding, so they are shown exactly as given. Each end
    // is decided separately: a fixed minimum can stand beside a maximum taken from the data.
    if (!axis.Automatic) {
        const double low = axis.Minimum();
        const double high = axis.Maximum();
        if (!axis.AutomaticMinimum && std::isfinite(low))
            range.Low = low;
        if (!axis.AutomaticMaximum && std::isfinite(high))
            range.High = high;
    }
    // A single value, or all values alike, leaves a range of no width that positions could not be
    // divided by. One point at 7 is shown from 6 to 8.
    if (!(range.High > range.Low)) {
        range.Low -= 1;
        range.High += 1;
    }
}

void StyleAxis(QAbstractAxis &qaxis, const TChartAxis &axis, bool visible)
{
    qaxis.setVisible(visible);
    qaxis.setLineVisible(axis.Axis.Visible);
    qaxis.setLinePen(PenOf(axis.Axis));
    qaxis.setGridLineVisible(axis.Grid.Visible != 0);
    qaxis.setGridLinePen(PenOf(axis.Grid));
    qaxis.setLabelsVisible(axis.Labels != 0);
    qaxis.setLabelsFont(FontOf(axis.LabelsFont));
    qaxis.setLabelsColor(ToQColor(axis.LabelsFont.Color));
    // Qt turns text clockwise for positive angles, so the sign is flipped: 90 in the model becomes
    // -90, which reads upwards. Clamping comes before the negation, so the value negated is always
    // small.
    qaxis.setLabelsAngle(-std::clamp(axis.LabelsAngle, -360, 360));
    // The same flag is copied into the layout by TakeLayout; the two must agree, or the series
    // painted by us would run against the axis drawn by the library.
    qaxis.setReverse(axis.Inverted != 0);
    const QString caption = FromAnsi(axis.TitleCaption);
    qaxis.setTitleVisible(!caption.isEmpty());
    qaxis.setTitleText(caption);
    qaxis.setTitleFont(FontOf(axis.TitleFont));
    qaxis.setTitleBrush(ToQColor(axis.TitleFont.Color));
}

// The four sides in the order of TChartSide.
enum : int { sLeft, sRight, sTop, sBottom };

bool IsHorizontalSide(int side)
{
    return side == sTop || side == sBottom;
}

const TChartAxis &AxisOf(const TChartModel &model, int side)
{
    switch (side) {
    case sLeft:
        return model.LeftAxis;
    case sRight:
        return model.RightAxis;
    case sTop:
        return model.TopAxis;
    default:
        return model.BottomAxis;
    }
}

Qt::Alignment AlignmentOf(int side)
{
    // The table follows the order of the side enum and is indexed unchecked, so a side must lie
    // between sLeft and sBottom.
    static constexpr Qt::Alignment Alignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom};
    return Alignments[side];
}

// Which way bars stand, if the chart has any: the first active bar series
// decides, bars of the other way are left out.
enum class TBars : quint8 { None, AlongX, AlongY };

// AlongX means that the places of the bars follow each other along the X axis, so the bars
// themselves stand upright and are measured on Y; AlongY is the reverse.
TBars BarsOf(const TChartModel &model)
{
    for (const TChartSeries &series : model.Series) {
        if (!series.Active)
            continue;
        if (series.Kind == TChartSeriesKind::Bar)
            return TBars::AlongX;
        if (series.Kind == TChartSeriesKind::HorizBar)
            return TBars::AlongY;
    }
    return TBars::None;
}

// With TBars::None the answer is false for every kind, so callers may ask without first checking
// whether the chart has bars.
bool IsBarOf(TChartSeriesKind kind, TBars bars)
{
    return (bars == TBars::AlongX && kind == TChartSeriesKind::Bar) ||
           (bars == TBars::AlongY && kind == TChartSeriesKind::HorizBar);
}

// The axes a series is drawn against: its points are placed by X and Y,
// XAlso and YAlso (-1: none) take their range too (a series bound to both
// axes of a direction). Bars and whatever stands beside them share the one
// axis of the bars' indexes.
struct TSides
{
    int X = sBottom;
    int XAlso = -1;
    int Y = sLeft;
    int YAlso = -1;
};

TSides SidesOf(const TChartSeries &series, TBars bars)
{
    // The defaults are bottom and left, and a binding code not named below keeps them. The second
    // side is filled only for the codes that bind a series to both axes of a direction.
    TSides sides;
    if (series.HorizAxis == 0) // aTopAxis
        sides.X = sTop;
    else if (series.HorizAxis == 2) // aBothHorizAxis
        sides.XAlso = sTop;
    if (series.VertAxis == 1) // aRightAxis
        sides.Y = sRight;
    else if (series.VertAxis == 2) // aBothVertAxis
        sides.YAlso = sRight;
    // This must follow the bindings because it overrides them: in a chart with bars every series
    // shares the one index axis. The measuring axis keeps its binding, so bars can still be
    // measured on the left and on the right.
    if (bars == TBars::AlongX) {
        sides.X = sBottom;
        sides.XAlso = -1;
    } else if (bars == TBars::AlongY) {
        sides.Y = sLeft;
        sides.YAlso = -1;
    }
    return sides;
}

// The indexes of the points a chart shows, First to Last: all of them, or
// those of its page. A last page laid out as a full one reaches past the
// points (Last beyond them).
struct TPointWindow
{
    int First = 0;
    int Last = std::numeric_limits<int>::max();
};

// At most this many empty places after the last bar (a last page laid out
// as a full one): the page size of a damaged block must not ask for
// millions of labels.
constexpr int MaxBlankPlaces = 1000;

// The number of points paging counts: those of the longest series drawn
// against axes.
int LongestSeries(const TChartModel &model, TBars bars)
{
    size_t count = 0;
    for (const TChartSeries &series : model.Series) {
        // Bars of the direction that is not drawn must not count, or they could add pages on which
        // nothing is shown.
        const bool bar = series.Kind == TChartSeriesKind::Bar || series.Kind == TChartSeriesKind::HorizBar;
        if (series.Active && series.Kind != TChartSeriesKind::Pie && (!bar || IsBarOf(series.Kind, bars)))
            count = std::max(count, series.Points.size());
    }
    return int(std::min<size_t>(count, size_t(std::numeric_limits<int>::max())));
}

TPointWindow PageWindow(const TChartModel &model, int count)
{
    TPointWindow window;
    const qint64 perPage = model.MaxPointsPerPage;
    // Without paging the window stays at 0 to the largest int. PlaceBars tests for exactly that
    // Last value to recognise a chart that has no pages.
    if (perPage <= 0)
        return window;
    // Rounds up and clamps the page: 23 points at 10 per page give 3 pages, so page 5 becomes page
    // 3 with points 20 to 29. The products are formed in 64 bits, since a page number times a page
    // size need not fit an int.
    const qint64 pages = std::max<qint64>(1, (qint64(count) + perPage - 1) / perPage);
    const qint64 page = std::clamp<qint64>(model.Page, 1, pages);
    const qint64 first = (page - 1) * perPage;
    qint64 last = first + perPage - 1;
    // The last page is cut to its real points, 20 to 22 in a list of 23. Taking at least first
    // keeps the window from ending before it begins when there are no points.
    if (model.ScaleLastPage)
        last = std::min<qint64>(last, std::max<qint64>(count - 1, first));
    window.First = int(std::min<qint64>(first, std::numeric_limits<int>::max()));
    window.Last = int(std::min<qint64>(last, std::numeric_limits<int>::max()));
    return window;
}

// Labels an axis of bars can hold: Qt Charts drops a label it already has,
// so a repeated one gets invisible marks (a word joiner, then its repeat's
// number in binary as zero-width spaces and non-joiners).
QStringList DistinctLabels(const QStringList &labels)
{
    QStringList out;
    out.reserve(labels.size());
    QSet<QString> seen;
    // Counts the repeats per original label, so each further duplicate goes on from the last
    // number used instead of trying them all from one again.
    QHash<QString, unsigned> repeats;
    for (const QString &label : labels) {
        QString distinct = label;
        unsigned &repeat = repeats[label];
        // For three labels A the first stays as it is, the second gets the joiner and the bits of
        // 1, the third the joiner and the bits of 2, lowest bit first. The loop goes on as long as
        // the result is taken, which also covers an input that already ends in such marks.
        while (seen.contains(distinct)) {
            distinct = label + QChar(0x2060);
            for (unsigned bits = ++repeat; bits; bits >>= 1)
                distinct += QChar((bits & 1) ? 0x200C : 0x200B);
        }
        seen.insert(distinct);
        out << distinct;
    }
    return out;
}

// A chart of the chart library in a scene of its own, laid out at a size.
class TLibraryChart
{
public:
    TLibraryChart(const TChartModel &model, const QSizeF &size, int footHeight, const TChartView *view);

    const TChartLayout &Layout() const { return m_layout; }
    // The frame a series we paint is drawn in, in canvas pixels.
    TChartPlotFrame FrameOf(const TChartSeries &series, const QRect &dest, double scaleX, double scaleY) const;
    void Render(QPainter &painter, const QSizeF &size)
    {
        // Source and target are the same rectangle, so the scene is copied one to one; any offset
        // or scale comes from the transform the caller has set on the painter.
        m_scene.render(&painter, QRectF(QPointF(), size), QRectF(QPointF(), size), Qt::IgnoreAspectRatio);
    }

private:
    void Decorate(const QSizeF &size, int footHeight);
    void PlaceBars(const TChartView *view);
    void ComputeRanges(const TChartView *view);
    void MakeAxes();
    void AddPies();
    void AddBars();
    void AddSeries();
    void Attach(QAbstractSeries *series, const TSides &sides);
    void TakeLayout();

    // Held by reference, so the model must outlive this object and stay unchanged while it is in
    // use.
    const TChartModel &m_model;
    QGraphicsScene m_scene;
    QChart *m_chart = nullptr; // owned by the scene
    TBars m_bars = TBars::None;
    int m_barSide = sBottom; // the axis of the bars' indexes
    // Set from the page and then narrowed by PlaceBars; ranges, bar values, point shifts and the
    // layout all read it, so it must be final before ComputeRanges runs.
    TPointWindow m_window;
    std::array<TRange, ChartSideCount> m_ranges;
    // The sides that get an axis. ComputeRanges marks them even for series without points, and
    // MakeAxes creates no others.
    std::array<bool, ChartSideCount> m_used{};
    // The sides whose range came from the caller's view; MakeAxes must not round these.
    std::array<bool, ChartSideCount> m_viewed{};
    // Null for sides not in use. The chart owns the axes, so these pointers are only for looking
    // them up.
    std::array<QAbstractAxis *, ChartSideCount> m_axes{};
    // Its size is the number of places along the bars' axis, and every bar set must hold exactly
    // that many values.
    QStringList m_labels; // the bars' places First .. Last
    TChartLayout m_layout;
};

TLibraryChart::TLibraryChart(const TChartModel &model, const QSizeF &size, int footHeight, const TChartView *view)
    : m_model(model)
{
    m_chart = new QChart;
    // The scene is drawn once: an index of its items would cost more to
    // keep than it saves.
    m_scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    m_scene.addItem(m_chart);
    // The first active series decides what sort of chart this is. If it is a pie, only a pie is
    // drawn; otherwise pies further on are passed over by the other steps.
    for (const TChartSeries &series : model.Series) {
        if (series.Active) {
            m_layout.Pie = series.Kind == TChartSeriesKind::Pie;
            break;
        }
    }
    Decorate(size, footHeight);
    if (m_layout.Pie) {
        AddPies();
    } else {
        // The order matters: the direction of the bars decides which series paging counts,
        // PlaceBars narrows the window that the ranges are taken from, the axes need the ranges,
        // and Attach looks up the finished axes when bars and series are added.
        m_bars = BarsOf(model);
        m_window = PageWindow(model, LongestSeries(model, m_bars));
        if (m_bars != TBars::None)
            PlaceBars(view);
        ComputeRanges(view);
        MakeAxes();
        AddBars();
        AddSeries();
    }
    // Qt would otherwise lay the chart out only when events are handled. Activating the layout at
    // once makes the plot area final, so that TakeLayout reads real positions and Render can
    // follow directly.
    m_chart->resize(size);
    if (m_chart->layout())
        m_chart->layout()->activate();
    TakeLayout();
}

void TLibraryChart::Decorate(const QSizeF &size, int footHeight)
{
    // The scene is rendered straight after it is built, so an animation would be caught at its
    // beginning.
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->setBackgroundRoundness(0);
    m_chart->setBackgroundPen(Qt::NoPen);
    m_chart->setDropShadowEnabled(false);
    if (m_model.Gradient.Visible) {
        // Direction 0 runs from top to bottom, 1 from bottom to top, 2 from left to right and 3
        // from right to left. Only 1 and 3 swap the two colours; a larger code is drawn like 2.
        const bool horizontal = m_model.Gradient.Direction >= 2;
        QLinearGradient gradient(0, 0, horizontal ? size.width() : 0, horizontal ? 0 : size.height());
        const bool reversed = m_model.Gradient.Direction == 1 || m_model.Gradient.Direction == 3;
        gradient.setColorAt(reversed ? 1 : 0, ToQColor(m_model.Gradient.StartColor));
        gradient.setColorAt(reversed ? 0 : 1, ToQColor(m_model.Gradient.EndColor));
        m_chart->setBackgroundBrush(gradient);
    } else {
        m_chart->setBackgroundBrush(ToQColor(m_model.Color));
    }
    if (m_chart->layout())
        m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    // Margins are percentages of the chart's size: 5 of a width of 640 gives 32. The limit of 40
    // leaves at least a fifth between two opposite margins. The foot's height is added at the
    // bottom to keep free the strip that DrawChart writes the foot title in.
    const auto percent = [](qint32 value, double of) { return int(std::clamp(value, 0, 40) * of / 100); };
    m_chart->setMargins(QMargins(percent(m_model.MarginLeft, size.width()), percent(m_model.MarginTop, size.height()),
                                 percent(m_model.MarginRight, size.width()),
                                 percent(m_model.MarginBottom, size.height()) + footHeight));

    const TChartWall &wall = m_model.BackWall;
    // The wall's own colour wins; without one the brush colour counts, but only for brush style 0.
    // In the remaining case the plot has no background and the chart's own shows through.
    const TColor wallColor = wall.Color != clDefault && wall.Color != clNone ? wall.Color
                             : wall.BrushStyle == 0                         ? wall.BrushColor
                                                                            : clNone;
    m_chart->setPlotAreaBackgroundVisible(wallColor != clNone);
    if (wallColor != clNone)
        m_chart->setPlotAreaBackgroundBrush(ToQColor(wallColor));
    m_chart->setPlotAreaBackgroundPen(PenOf(wall.Pen));

    if (m_model.Title.Visible && !m_model.Title.Text.isEmpty()) {
        m_chart->setTitle(TitleHtml(m_model.Title.Text));
        m_chart->setTitleFont(FontOf(m_model.Title.Font));
        m_chart->setTitleBrush(ToQColor(m_model.Title.Font.Color));
    }

    QLegend *legend = m_chart->legend();
    legend->setVisible(m_model.Legend.Visible != 0);
    static constexpr Qt::Alignment Sides[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom};
    // An alignment code outside the table puts the legend on the right.
    legend->setAlignment(m_model.Legend.Alignment < 4 ? Sides[m_model.Legend.Alignment] : Qt::AlignRight);
    legend->setFont(FontOf(m_model.Legend.Font));
    legend->setLabelColor(ToQColor(m_model.Legend.Font.Color));
    legend->setBackgroundVisible(true);
    legend->setColor(ToQColor(m_model.Legend.Color));
    legend->setPen(PenOf(m_model.Legend.Frame));
    legend->setShowToolTips(false);
}

// The places of the bars the chart shows (the page's, or those a view
// shows) and their labels: those of the longest bar series, a point's index
// where it has none, nothing past the points.
void TLibraryChart::PlaceBars(const TChartView *view)
{
    m_barSide = m_bars == TBars::AlongX ? sBottom : sLeft;
    const TChartSeries *longest = nullptr;
    for (const TChartSeries &series : m_model.Series) {
        // Only a strictly longer series takes over, so of several equally long ones the first
        // gives the labels.
        if (series.Active && IsBarOf(series.Kind, m_bars) && (!longest || series.Points.size() > longest->Points.size()))
            longest = &series;
    }
    const int count = longest ? int(std::min<size_t>(longest->Points.size(), size_t(std::numeric_limits<int>::max())))
                              : 0;
    int first = m_window.First;
    // The largest int stands for no paging and is replaced by the last point's index. Without any
    // points it becomes 0, which leaves one blank place rather than none.
    int last = m_window.Last == std::numeric_limits<int>::max() ? std::max(count - 1, 0) : m_window.Last;
    if (view && view->Axes[size_t(m_barSide)].Set) {
        // A bar's place is the unit round its index.
        const TChartView::TWindow &shown = view->Axes[size_t(m_barSide)];
        const double end = std::max(double(std::max(count - 1, 0)), double(last));
        // Every place that the view touches is kept whole: 2.3 to 5.2 gives places 2 to 5. Edges
        // halfway between places add nothing, so 1.5 to 4.5, the way TakeLayout reports places 2
        // to 4, comes back as 2 to 4. Clamping last from first upwards keeps at least one place.
        first = int(std::clamp(std::floor(shown.Low + 0.5), 0.0, end));
        last = int(std::clamp(std::ceil(shown.High - 0.5), double(first), end));
    }
    // For 30 points and a page size of five million, last drops from 4999999 to 1029, the last
    // point's index plus the blank places allowed.
    last = int(std::min<qint64>(last, qint64(std::max(count - 1, first)) + MaxBlankPlaces));
    m_window.First = first;
    m_window.Last = last;
    QStringList labels;
    for (int i = first; i <= last; ++i) {
        const QString label = longest && i < count ? longest->Points[size_t(i)].GetLabel() : QString();
        // A blank place must be an empty text, not a null one: Qt Charts
        // drops null labels.
        labels << (!label.isEmpty() ? label : i < count ? QString::number(i) : QStringLiteral(""));
    }
    m_labels = DistinctLabels(labels);
    m_used[size_t(m_barSide)] = true;
}

void TLibraryChart::ComputeRanges(const TChartView *view)
{
    // Marks the side as used even if TRange then drops the value, and feeds a second bound axis
    // with the same values so that both show the same data.
    const auto add = [&](int side, int also, double value) {
        m_ranges[size_t(side)].Add(value);
        m_used[size_t(side)] = true;
        if (also >= 0) {
            m_ranges[size_t(also)].Add(value);
            m_used[size_t(also)] = true;
        }
    };
    for (const TChartSeries &series : m_model.Series) {
        if (!series.Active || series.Kind == TChartSeriesKind::Pie)
            continue;
        if ((series.Kind == TChartSeriesKind::Bar || series.Kind == TChartSeriesKind::HorizBar) &&
            !IsBarOf(series.Kind, m_bars))
            continue; // bars of the other way are not drawn
        const TSides sides = SidesOf(series, m_bars);
        // Done before the points are looked at, so a series that is empty, or has no point on this
        // page, still gets its axes.
        m_used[size_t(sides.X)] = m_used[size_t(sides.Y)] = true;
        if (sides.XAlso >= 0)
            m_used[size_t(sides.XAlso)] = true;
        if (sides.YAlso >= 0)
            m_used[size_t(sides.YAlso)] = true;
        if (IsBarOf(series.Kind, m_bars)) {
            // Bars stand on zero.
            if (m_bars == TBars::AlongX)
                add(sides.Y, sides.YAlso, 0);
            else
                add(sides.X, sides.XAlso, 0);
        }
        // For an empty series this is -1 and the loop does not run. Only points within the window
        // count, so each page is scaled to its own data.
        const qint64 end = std::min<qint64>(qint64(series.Points.size()) - 1, m_window.Last);
        for (qint64 i = m_window.First; i <= end; ++i) {
            const TChartPoint &p = series.Points[size_t(i)];
            add(sides.X, sides.XAlso, p.X);
            add(sides.Y, sides.YAlso, p.Y);
            // Some figures reach past their main point and would be cut off if only that counted.
            // An arrow adds a second point, a Gantt bar a second X, and a bubble its size above
            // and below: Y 10 with size 3 or -3 covers 7 to 13.
            switch (series.Kind) {
            case TChartSeriesKind::Arrow:
                if (p.More.size() >= 2) {
                    add(sides.X, sides.XAlso, p.More[0]);
                    add(sides.Y, sides.YAlso, p.More[1]);
                }
                break;
            case TChartSeriesKind::Gantt:
                if (!p.More.empty())
                    add(sides.X, sides.XAlso, p.More[0]);
                break;
            case TChartSeriesKind::Bubble:
                if (!p.More.empty()) {
                    add(sides.Y, sides.YAlso, p.Y - std::fabs(p.More[0]));
                    add(sides.Y, sides.YAlso, p.Y + std::fabs(p.More[0]));
                }
                break;
            default:
                break;
            }
        }
    }
    // A chart always has a vertical and a horizontal axis.
    if (!m_used[sRight])
        m_used[sLeft] = true;
    if (!m_used[sTop])
        m_used[sBottom] = true;
    // A last page laid out as a full one: the X axis reaches as far as the
    // page's missing points would, at the spacing of its points.
    if (m_bars == TBars::None && m_model.MaxPointsPerPage > 0 && !m_model.ScaleLastPage) {
        for (const TChartSeries &series : m_model.Series) {
            const qint64 count = qint64(series.Points.size());
            // Only a series that begins on this page and does not fill it has missing points to
            // allow for.
            if (!series.Active || series.Kind == TChartSeriesKind::Pie || count <= m_window.First ||
                count - 1 >= m_window.Last)
                continue;
            // With 23 points at X 0 to 22 and 10 per page, the last page holds X 20 to 22, so the
            // step is 1 and the axis reaches 20 + 1 * 9 = 29. A single point gives no spacing, and
            // 1 is assumed.
            const double from = series.Points[size_t(m_window.First)].X;
            const double to = series.Points[size_t(count - 1)].X;
            const qint64 shown = count - m_window.First;
            const double step = shown > 1 ? (to - from) / double(shown - 1) : 1;
            const double reach = from + step * double(qint64(m_window.Last) - m_window.First);
            if (std::isfinite(reach))
                m_ranges[size_t(SidesOf(series, m_bars).X)].Add(reach);
        }
    }
    // Runs only after all series have added their values, because padding must be applied once to
    // the final range. The bars' axis is left out, as it shows labels rather than a range.
    for (int side = 0; side < ChartSideCount; ++side) {
        if (m_bars != TBars::None && side == m_barSide)
            continue;
        Settle(m_ranges[size_t(side)], AxisOf(m_model, side));
    }
    // The view comes last so that its window replaces padding and fixed limits exactly. The bars'
    // axis is passed over because PlaceBars has already cut it to the view.
    if (view) {
        for (int side = 0; side < ChartSideCount; ++side) {
            const TChartView::TWindow &shown = view->Axes[size_t(side)];
            if (!shown.Set || (m_bars != TBars::None && side == m_barSide))
                continue;
            if (std::isfinite(shown.Low) && std::isfinite(shown.High) && shown.High > shown.Low) {
                m_ranges[size_t(side)].Low = shown.Low;
                m_ranges[size_t(side)].High = shown.High;
                m_viewed[size_t(side)] = true;
            }
        }
    }
}

void TLibraryChart::MakeAxes()
{
    for (int side = 0; side < ChartSideCount; ++side) {
        if (!m_used[size_t(side)])
            continue;
        const TChartAxis &axis = AxisOf(m_model, side);
        QAbstractAxis *made = nullptr;
        if (m_bars != TBars::None && side == m_barSide) {
            auto *category = new QBarCategoryAxis;
            category->append(m_labels.isEmpty() ? QStringList{QStringLiteral("0")} : m_labels);
            made = category;
        } else {
            auto *value = new QValueAxis;
            value->setRange(m_ranges[size_t(side)].Low, m_ranges[size_t(side)].High);
            // Rounding to even tick values may widen the range. That suits an automatic axis, but
            // it would undo limits set by hand and make a zoomed or panned window jump.
            if (axis.Automatic && !m_viewed[size_t(side)])
                value->applyNiceNumbers();
            value->setLabelFormat(QStringLiteral("%g"));
            made = value;
        }
        StyleAxis(*made, axis, m_model.AxisVisible && axis.Visible);
        // The axis has to belong to the chart before a series can be attached to it, which is why
        // all axes are made before AddBars and AddSeries. The chart takes ownership.
        m_chart->addAxis(made, AlignmentOf(side));
        m_axes[size_t(side)] = made;
    }
}

void TLibraryChart::TakeLayout()
{
    // Read from the finished chart rather than from m_ranges, because rounding may have moved the
    // ends of an axis and the series painted by us must match what is drawn. A pie chart leaves
    // all axes not shown.
    m_layout.Plot = m_chart->plotArea();
    for (int side = 0; side < ChartSideCount && !m_layout.Pie; ++side) {
        TChartLayout::TAxis &out = m_layout.Axes[size_t(side)];
        QAbstractAxis *axis = m_axes[size_t(side)];
        if (!axis)
            continue;
        out.Shown = true;
        out.Inverted = AxisOf(m_model, side).Inverted != 0;
        if (auto *value = qobject_cast<QValueAxis *>(axis)) {
            out.Low = value->min();
            out.High = value->max();
        } else {
            out.Categories = true;
            // Each place is one unit wide and centred on its index: four labels from index 2 give
            // 1.5 to 5.5. These are the model's own indexes, not the library's count from 0.
            out.Low = m_window.First - 0.5;
            out.High = m_window.First + std::max<qsizetype>(m_labels.size(), 1) - 0.5;
        }
    }
}

TChartPlotFrame TLibraryChart::FrameOf(const TChartSeries &series, const QRect &dest, double scaleX,
                                      double scaleY) const
{
    // Moves the plot from layout units to canvas pixels: with dest at 10, a scale of 2 and a plot
    // beginning at 40, the frame begins at 90. Limits come from the first side of each direction
    // only, the same ones Attach places the library's series by.
    const QRectF plot = m_layout.Plot;
    const TSides sides = SidesOf(series, m_bars);
    const TChartLayout::TAxis &x = m_layout.Axes[size_t(sides.X)];
    const TChartLayout::TAxis &y = m_layout.Axes[size_t(sides.Y)];
    TChartPlotFrame frame;
    frame.Plot = QRectF(dest.left() + plot.left() * scaleX, dest.top() + plot.top() * scaleY, plot.width() * scaleX,
                        plot.height() * scaleY)
                     .toRect();
    frame.XMin = x.Low;
    frame.XMax = x.High;
    frame.YMin = y.Low;
    frame.YMax = y.High;
    frame.XInverted = x.Inverted;
    frame.YInverted = y.Inverted;
    frame.Clip = m_model.ClipPoints != 0;
    return frame;
}

void TLibraryChart::Attach(QAbstractSeries *series, const TSides &sides)
{
    // The series must be in the chart before axes can be attached to it; from here on the chart
    // owns it.
    m_chart->addSeries(series);
    // Qt Charts keeps the axes a series shares alike, so a series bound to
    // both axes of a direction is placed by the first and only gives the
    // second its range.
    if (QAbstractAxis *x = m_axes[size_t(sides.X)])
        series->attachAxis(x);
    if (QAbstractAxis *y = m_axes[size_t(sides.Y)])
        series->attachAxis(y);
}

void TLibraryChart::AddPies()
{
    for (const TChartSeries &series : m_model.Series) {
        if (!series.Active || series.Kind != TChartSeriesKind::Pie)
            continue;
        // One pie fills the chart; further pies would cover it.
        auto *pie = new QPieSeries;
        for (int i = 0; i < int(series.Points.size()); ++i) {
            const TChartPoint &p = series.Points[size_t(i)];
            const double value = MainValue(series, p);
            // A slice for zero would show only a stray label. The index still counts the points
            // skipped, so the remaining slices keep the colours of their own places.
            if (!std::isfinite(value) || value == 0)
                continue;
            // A slice cannot have a negative size, so the magnitude is used: 30 and -10 become
            // slices of three quarters and one quarter. The text still shows the sign when it is
            // made from the value.
            QPieSlice *slice = pie->append(p.GetLabel().isEmpty() ? FormatChartValue(value, series.ValueFormat)
                                                                  : p.GetLabel(),
                                           std::fabs(value));
            slice->setColor(ToQColor(PointColor(series, i)));
            slice->setBorderColor(Qt::black);
            slice->setBorderWidth(1);
            if (series.MarksVisible) {
                // Replaces the text given above. The legend of a pie lists its slices by their
                // labels, so with marks on it shows the mark texts too.
                slice->setLabel(ChartMarkText(series, i));
                slice->setLabelVisible(true);
                slice->setLabelFont(FontOf(series.MarksFont));
                slice->setLabelColor(ToQColor(series.MarksFont.Color));
            }
        }
        pie->setPieSize(0.7);
        m_chart->addSeries(pie);
        // The legend lists nothing but this one pie's slices, so it can be hidden as a whole.
        if (!series.ShowInLegend)
            m_chart->legend()->setVisible(false);
        break;
    }
}

// Bars stand side by side at their places, each series in its colour. Bars
// measured on different axes go into one group per axis; each group keeps a
// hidden place for the bars of the others, so that they still stand beside
// each other rather than on top.
void TLibraryChart::AddBars()
{
    if (m_bars == TBars::None)
        return;
    // Every group adds its sets in this order, which lets the legend step below find a set's
    // series from its position in the group.
    std::vector<int> barSeries;
    std::vector<int> valueSides; // in the order of their first series
    for (int index = 0; index < int(m_model.Series.size()); ++index) {
        const TChartSeries &series = m_model.Series[size_t(index)];
        if (!series.Active || !IsBarOf(series.Kind, m_bars))
            continue;
        barSeries.push_back(index);
        const TSides sides = SidesOf(series, m_bars);
        const int side = m_bars == TBars::AlongX ? sides.Y : sides.X;
        if (std::find(valueSides.begin(), valueSides.end(), side) == valueSides.end())
            valueSides.push_back(side);
    }
    // With series A measured on the left and B on the right, the left group holds A and a hidden
    // B, the right one a hidden A and B. Both groups then divide a place in two halves, and A and
    // B stand beside each other.
    for (int side : valueSides) {
        QAbstractBarSeries *group = nullptr;
        if (m_bars == TBars::AlongX)
            group = new QBarSeries;
        else
            group = new QHorizontalBarSeries;
        std::vector<QBarSet *> hidden;
        bool marks = false;
        for (int index : barSeries) {
            const TChartSeries &series = m_model.Series[size_t(index)];
            const TSides sides = SidesOf(series, m_bars);
            const bool own = (m_bars == TBars::AlongX ? sides.Y : sides.X) == side;
            auto *set = new QBarSet(SeriesName(series, index));
            if (own) {
                // Value k of the set belongs to point First + k. Places past the end of a shorter
                // series, and values that are not finite, are filled with 0 so that later bars do
                // not slide to the wrong place.
                for (int i = m_window.First; i < m_window.First + int(m_labels.size()); ++i) {
                    const double value = i < int(series.Points.size()) ? MainValue(series, series.Points[size_t(i)])
                                                                       : 0;
                    set->append(std::isfinite(value) ? value : 0);
                }
                set->setColor(ToQColor(SeriesColorOf(series, index)));
                set->setBorderColor(Qt::black);
                if (series.MarksVisible) {
                    marks = true;
                    set->setLabelFont(FontOf(series.MarksFont));
                    set->setLabelColor(ToQColor(series.MarksFont.Color));
                } else {
                    // Labels can only be switched on for a whole group, so a series without marks
                    // hides its own by making them transparent.
                    set->setLabelColor(Qt::transparent);
                }
            } else {
                for (qsizetype i = 0; i < m_labels.size(); ++i)
                    set->append(0);
                set->setColor(Qt::transparent);
                set->setPen(Qt::NoPen);
                set->setLabelColor(Qt::transparent);
                hidden.push_back(set);
            }
            group->append(set);
        }
        if (marks) {
            group->setLabelsVisible(true);
            group->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        }
        TSides sides;
        if (m_bars == TBars::AlongX) {
            sides.X = m_barSide;
            sides.Y = side;
        } else {
            sides.X = side;
            sides.Y = m_barSide;
        }
        Attach(group, sides);
        // Markers exist only once the group is in the chart, so this has to follow Attach. A
        // hidden set would list its series a second time under the same name; only the set in the
        // series' own group may show an entry.
        for (QLegendMarker *marker : m_chart->legend()->markers(group)) {
            auto *barMarker = qobject_cast<QBarLegendMarker *>(marker);
            if (!barMarker)
                continue;
            const bool placeOnly = std::find(hidden.begin(), hidden.end(), barMarker->barset()) != hidden.end();
            const int position = int(group->barSets().indexOf(barMarker->barset()));
            const bool legend = position >= 0 && m_model.Series[size_t(barSeries[size_t(position)])].ShowInLegend;
            marker->setVisible(!placeOnly && legend);
        }
    }
}

void TLibraryChart::AddSeries()
{
    // Along the bars' axis the chart library counts the places shown from 0.
    const double shift = m_bars == TBars::None ? 0 : m_window.First;
    for (int index = 0; index < int(m_model.Series.size()); ++index) {
        const TChartSeries &series = m_model.Series[size_t(index)];
        if (!series.Active || series.Kind == TChartSeriesKind::Pie || series.Kind == TChartSeriesKind::Bar ||
            series.Kind == TChartSeriesKind::HorizBar)
            continue;
        const QColor color = ToQColor(SeriesColorOf(series, index));
        const QString name = SeriesName(series, index);
        const TSides sides = SidesOf(series, m_bars);
        QAbstractSeries *made = nullptr;
        switch (series.Kind) {
        case TChartSeriesKind::Line:
        case TChartSeriesKind::FastLine:
        case TChartSeriesKind::Point:
        case TChartSeriesKind::Area: {
            QXYSeries *xy = series.Kind == TChartSeriesKind::Point ? static_cast<QXYSeries *>(new QScatterSeries)
                                                                   : new QLineSeries;
            for (const TChartPoint &p : series.Points) {
                // Only the coordinate along the bars' axis is shifted: on a page that begins at
                // index 20, a point at X 22 goes to place 2. The other coordinate is a measured
                // value and stays as it is.
                const double x = m_bars == TBars::AlongX ? p.X - shift : p.X;
                const double y = m_bars == TBars::AlongY ? p.Y - shift : p.Y;
                // A point left out here makes no gap: a line joins its neighbours directly.
                if (std::isfinite(x) && std::isfinite(y))
                    xy->append(x, y);
            }
            xy->setName(name);
            xy->setColor(color);
            if (auto *scatter = qobject_cast<QScatterSeries *>(xy)) {
                scatter->setMarkerSize(9);
                scatter->setBorderColor(Qt::black);
            } else {
                QPen pen(color);
                pen.setWidth(1);
                xy->setPen(pen);
            }
            if (series.MarksVisible && series.Kind != TChartSeriesKind::Area) {
                xy->setPointLabelsVisible(true);
                xy->setPointLabelsFormat(series.MarksStyle == smsXValue ? QStringLiteral("@xPoint")
                                                                        : QStringLiteral("@yPoint"));
                xy->setPointLabelsFont(FontOf(series.MarksFont));
                xy->setPointLabelsColor(ToQColor(series.MarksFont.Color));
                xy->setPointLabelsClipping(series.MarksClip != 0);
            }
            if (series.Kind == TChartSeriesKind::Area) {
                auto *area = new QAreaSeries(static_cast<QLineSeries *>(xy));
                // An area series does not own its boundary line, so the line is made its child and
                // is deleted with it. With no lower line given, the area is filled down to the
                // axis.
                xy->setParent(area);
                area->setName(name);
                area->setColor(color);
                area->setBorderColor(Qt::black);
                made = area;
            } else {
                made = xy;
            }
            break;
        }
        default: {
            // Painted by us after the library's part; this empty series only
            // gives it its place in the legend.
            auto *legendEntry = new QScatterSeries;
            legendEntry->setName(name);
            legendEntry->setColor(color);
            legendEntry->setBorderColor(Qt::black);
            made = legendEntry;
            break;
        }
        }
        Attach(made, sides);
        // As with the bars, the marker can be hidden only after Attach, when the legend has one
        // for this series.
        if (!series.ShowInLegend) {
            for (QLegendMarker *marker : m_chart->legend()->markers(made))
                marker->setVisible(false);
        }
    }
}

// The series we paint ourselves, in canvas pixels.
TPaintedSeries PaintedSeries(const TChartModel &model, int index, double scale)
{
    const TChartSeries &series = model.Series[size_t(index)];
    TPaintedSeries painted;
    painted.Kind = PaintedKind(series.Kind);
    painted.Color = SeriesColorOf(series, index);
    painted.MarksVisible = series.MarksVisible;
    painted.MarksFont = series.MarksFont.ToFontData();
    painted.MarksBackColor = series.MarksBackColor;
    painted.MarksTransparent = series.MarksTransparent;
    painted.Scale = scale;
    painted.Points.reserve(series.Points.size());
    for (int i = 0; i < int(series.Points.size()); ++i) {
        const TChartPoint &p = series.Points[size_t(i)];
        TPaintedPoint point;
        // Unlike in AddSeries the values are not shifted here, because the frame's limits on a
        // bars' axis are given in the model's own indexes.
        point.X = p.X;
        point.Y = p.Y;
        point.More = p.More;
        // A point takes its own colour if it has one or if the series colours each point;
        // otherwise the series' colour, already settled from the palette where none is set.
        point.Color = series.ColorEachPoint || (p.Color != clDefault && p.Color != clNone)
                          ? PointColor(series, i)
                          : painted.Color;
        if (series.MarksVisible)
            point.Mark = ChartMarkText(series, i);
        painted.Points.push_back(std::move(point));
    }
    return painted;
}

void DrawBevel(Canvas &canvas, const QRect &r, quint8 kind, int width)
{
    // 1 lowered, 2 raised: light and dark edges swap.
    if (kind != 1 && kind != 2)
        return;
    const TColor topLeft = kind == 2 ? clBtnHighlight : clBtnShadow;
    const TColor bottomRight = kind == 2 ? clBtnShadow : clBtnHighlight;
    CanvasPen pen;
    for (int i = 0; i < std::clamp(width, 1, 16); ++i) {
        // Each pass draws a ring one pixel further in, and the loop ends early once a small
        // rectangle has no room left for another.
        const QRect edge = r.adjusted(i, i, -i, -i);
        if (edge.width() < 2 || edge.height() < 2)
            return;
        pen.Color = topLeft;
        canvas.SetPen(pen);
        canvas.MoveTo(edge.left(), BottomEdge(edge) - 1);
        canvas.LineTo(edge.left(), edge.top());
        canvas.LineTo(RightEdge(edge) - 1, edge.top());
        pen.Color = bottomRight;
        canvas.SetPen(pen);
        // Goes on from the top right corner where the first pen stopped, so the four lines must
        // stay in this order.
        canvas.LineTo(RightEdge(edge) - 1, BottomEdge(edge) - 1);
        canvas.LineTo(edge.left() - 1, BottomEdge(edge) - 1);
    }
}

} // namespace

QString FormatChartValue(double value, const QByteArray &format)
{
    // Formatting digits makes no sense for NaN or infinity, so these are written without the
    // format and its surrounding text.
    if (!std::isfinite(value))
        return FloatToStrG(value);
    const QString text = QString::fromLatin1(format);
    const qsizetype first = text.indexOf(QRegularExpression(QStringLiteral("[#0]")));
    // A format without any digit mark is taken as plain text to be put after the value.
    if (first < 0)
        return FloatToStrG(value) + text;
    // Only the first unbroken run of digit marks, commas and points is the pattern. What stands
    // before and after it is copied unchanged, such as a currency sign or a percent sign.
    qsizetype last = first;
    while (last + 1 < text.size() && QStringLiteral("#0,.").contains(text[last + 1]))
        ++last;
    const QString pattern = text.mid(first, last - first + 1);
    const qsizetype point = pattern.indexOf(u'.');
    int required = 0;
    int optional = 0;
    if (point >= 0) {
        for (qsizetype i = point + 1; i < pattern.size(); ++i) {
            if (pattern[i] == u'0')
                ++required;
            else if (pattern[i] == u'#')
                ++optional;
        }
    }
    const int decimals = std::min(required + optional, 18);
    // Only a comma left of the decimal point asks for grouped thousands.
    const bool grouped = pattern.left(point < 0 ? pattern.size() : point).contains(u',');
    QString number = grouped ? FormatNumber(value, decimals) : FormatFixed(value, decimals);
    if (decimals > 0) {
        int keep = decimals;
        // The number is first written with all decimals, then optional zeros are cut: with 0.0##
        // the value 2.5 goes from 2.500 to 2.5. With 0.## the value 3 loses both zeros, and the
        // bare point is removed below.
        while (keep > required && number.endsWith(u'0')) {
            number.chop(1);
            --keep;
        }
        if (keep == 0 && number.endsWith(u'.'))
            number.chop(1);
    }
    return text.left(first) + number + text.mid(last + 1);
}

QString ChartMarkText(const TChartSeries &series, int index)
{
    if (index < 0 || index >= int(series.Points.size()))
        return QString();
    const TChartPoint &point = series.Points[size_t(index)];
    const double value = MainValue(series, point);
    // Percentages are shares of the sum of magnitudes over the whole series, not just the page
    // shown: of 30, -10 and 60 the second point gets 10 percent. Values that are not finite are
    // left out, and a total of 0 gives 0 instead of a division by zero.
    double total = 0;
    for (const TChartPoint &p : series.Points) {
        const double v = MainValue(series, p);
        if (std::isfinite(v))
            total += std::fabs(v);
    }
    const QString label = point.GetLabel();
    const QString valueText = FormatChartValue(value, series.ValueFormat);
    const QString percentText = FormatChartValue(total != 0 ? std::fabs(value) * 100 / total : 0, series.PercentFormat);
    // A point without a label gets the second part alone, with no leading blank.
    const auto joined = [&](const QString &second) { return label.isEmpty() ? second : label + u' ' + second; };
    switch (series.MarksStyle) {
    case smsValue:
        return valueText;
    case smsPercent:
    case smsPercentTotal:
        return percentText;
    case smsLabel:
    case smsLegend:
        return label.isEmpty() ? valueText : label;
    case smsLabelPercent:
    case smsLabelPercentTotal:
        return joined(percentText);
    case smsLabelValue:
        return joined(valueText);
    case smsXValue:
        return FormatChartValue(point.X, series.ValueFormat);
    // A mark style not listed above shows the value.
    default:
        return valueText;
    }
}

// An empty view has the same effect on a layout as passing none, because each window is used only
// where it is set.
bool TChartView::IsEmpty() const
{
    return std::none_of(Axes.begin(), Axes.end(), [](const TWindow &window) { return window.Set; });
}

double TChartLayout::ValueAt(TChartSide side, double pixel) const
{
    const TAxis &axis = Axis(side);
    const bool horizontal = IsHorizontalSide(int(side));
    const double length = horizontal ? Plot.width() : Plot.height();
    // A plot without extent has no position to measure, so the low end is returned instead of
    // dividing by zero.
    if (!(length > 0))
        return axis.Low;
    // The part of the plot from the axis's low end: from the left, or from
    // the bottom upwards; an inverted axis runs the other way.
    double part = horizontal ? (pixel - Plot.left()) / length : (Plot.bottom() - pixel) / length;
    // For a plot from 100 to 500 and an axis from 0 to 50, pixel 200 is a quarter of the way and
    // gives 12.5, or 37.5 on an inverted axis. Pixels outside the plot are carried on in the same
    // proportion, which PannedView relies on.
    if (axis.Inverted)
        part = 1 - part;
    return axis.Low + part * (axis.High - axis.Low);
}

TChartView ZoomedView(const TChartLayout &layout, const QRectF &rect)
{
    TChartView view;
    if (layout.Pie)
        return view;
    // The rectangle is in layout units, like the plot. It may have been dragged in any direction,
    // so its corners are put in order first.
    const QRectF area = rect.normalized();
    for (int side = 0; side < ChartSideCount; ++side) {
        if (!layout.Axes[size_t(side)].Shown)
            continue;
        const bool horizontal = IsHorizontalSide(side);
        const double a = layout.ValueAt(TChartSide(side), horizontal ? area.left() : area.bottom());
        const double b = layout.ValueAt(TChartSide(side), horizontal ? area.right() : area.top());
        TChartView::TWindow &window = view.Axes[size_t(side)];
        // On an inverted axis the left or bottom edge gives the larger value, hence the minimum
        // and maximum. A rectangle without width or height leaves the window of that direction
        // unset, and the axis falls back to its own range.
        window.Low = std::min(a, b);
        window.High = std::max(a, b);
        window.Set = std::isfinite(window.Low) && std::isfinite(window.High) && window.High > window.Low;
    }
    return view;
}

TChartView PannedView(const TChartLayout &layout, const TChartView &view, QPointF delta, quint8 panning)
{
    // Starts from the current view, so axes that the drag does not move keep their windows.
    TChartView panned = view;
    if (layout.Pie)
        return panned;
    const bool horizontally = panning == 1 || panning == 3; // pmHorizontal, pmBoth
    const bool vertically = panning == 2 || panning == 3;   // pmVertical, pmBoth
    for (int side = 0; side < ChartSideCount; ++side) {
        const TChartLayout::TAxis &axis = layout.Axes[size_t(side)];
        const bool horizontal = IsHorizontalSide(side);
        if (!axis.Shown || !(horizontal ? horizontally : vertically))
            continue;
        // The values follow the pointer: the range moves against the drag.
        const double origin = horizontal ? layout.Plot.left() : layout.Plot.bottom();
        const double moved = horizontal ? origin + delta.x() : origin + delta.y();
        // With 0 to 50 over 400 units, a drag of 80 to the right gives 0 - 10 = -10, and the
        // window becomes -10 to 40. Going through ValueAt makes the upward vertical direction and
        // inverted axes come out right without cases of their own.
        const double shift = layout.ValueAt(TChartSide(side), origin) - layout.ValueAt(TChartSide(side), moved);
        TChartView::TWindow &window = panned.Axes[size_t(side)];
        // Taken from the layout's range rather than the view's window, so the first drag on a
        // chart that was never zoomed works too. Both ends move alike, which keeps the width of
        // the window.
        window.Low = axis.Low + shift;
        window.High = axis.High + shift;
        window.Set = std::isfinite(window.Low) && std::isfinite(window.High) && window.High > window.Low;
    }
    return panned;
}

TChartView BlendedView(const TChartLayout &from, const TChartLayout &to, double fraction)
{
    TChartView view;
    fraction = std::clamp(fraction, 0.0, 1.0);
    for (int side = 0; side < ChartSideCount; ++side) {
        const TChartLayout::TAxis &a = from.Axes[size_t(side)];
        const TChartLayout::TAxis &b = to.Axes[size_t(side)];
        // An axis shown on one side only has nothing to blend with; its window stays unset and the
        // next layout chooses the range.
        if (!a.Shown || !b.Shown)
            continue;
        TChartView::TWindow &window = view.Axes[size_t(side)];
        // Fraction 0 gives the first layout's range and 1 the second's; halfway between 0 to 100
        // and 20 to 40 lies 10 to 70. The fraction is clamped above, so the blend never goes
        // beyond either.
        window.Low = a.Low + (b.Low - a.Low) * fraction;
        window.High = a.High + (b.High - a.High) * fraction;
        window.Set = std::isfinite(window.Low) && std::isfinite(window.High) && window.High > window.Low;
    }
    return view;
}

namespace {

// One line of text and a little space, in layout units; 0 means no foot and makes DrawChart skip
// it.
int FootHeight(const TChartModel &chart)
{
    // The foot title is ours: the chart library has one title only.
    return chart.Foot.Visible && !chart.Foot.Text.isEmpty() ? QFontMetrics(FontOf(chart.Foot.Font)).height() + 4 : 0;
}

} // namespace

// Builds the chart just as DrawChart does, so the two agree when size is the drawing rectangle
// divided by its scales and the view is the same.
TChartLayout LayoutChart(const TChartModel &chart, QSizeF size, const TChartView *view)
{
    return TLibraryChart(chart, size, FootHeight(chart), view).Layout();
}

// The layout returned is in units before scaling and relative to dest's top left corner, so a
// pointer position must be converted likewise before it is given to the view functions.
TChartLayout DrawChart(const TChartModel &chart, Canvas &canvas, const QRect &dest, double scaleX, double scaleY,
                       const TChartView *view)
{
    if (dest.isEmpty())
        return TChartLayout();
    if (!(std::isfinite(scaleX) && scaleX > 0))
        scaleX = 1;
    if (!(std::isfinite(scaleY) && scaleY > 0))
        scaleY = 1;
    // The chart is laid out at its unscaled size and then enlarged: 800 by 600 pixels at scale 2
    // are laid out as 400 by 300, so fonts and lines grow with the chart.
    const QSizeF size(dest.width() / scaleX, dest.height() / scaleY);

    const int footHeight = FootHeight(chart);
    TLibraryChart library(chart, size, footHeight, view);
    if (auto *painterCanvas = dynamic_cast<QPainterCanvas *>(&canvas)) {
        QPainter &painter = painterCanvas->Painter();
        // The transform must be undone before the painted series, foot and bevels below, which are
        // given in canvas pixels already.
        painter.save();
        painter.translate(dest.topLeft());
        painter.scale(scaleX, scaleY);
        library.Render(painter, size);
        painter.restore();
    } else {
        // A canvas that is no painter gets the library's part as a picture.
        double shrink = 1;
        const qint64 pixels = qint64(dest.width()) * dest.height();
        // For 8192 by 8192 pixels, four times the limit, the factor is 0.5 and the image 4096 by
        // 4096. The square root is needed because the factor applies to both sides.
        if (pixels > MaxImagePixels)
            shrink = std::sqrt(double(MaxImagePixels) / double(pixels));
        QImage image(QSize(std::max(1, int(dest.width() * shrink)), std::max(1, int(dest.height() * shrink))),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The painter lives in a block of its own so that it has finished with the image
            // before the image is drawn on the canvas.
            QPainter painter(&image);
            painter.scale(scaleX * shrink, scaleY * shrink);
            library.Render(painter, size);
        }
        canvas.StretchDraw(dest, image);
    }

    const TChartLayout &layout = library.Layout();
    // These come after the library's part, or its background would cover them. A pie has no axes
    // to place them by, and an empty plot has no room.
    if (!layout.Pie && !layout.Plot.isEmpty()) {
        for (int i = 0; i < int(chart.Series.size()); ++i) {
            const TChartSeries &series = chart.Series[size_t(i)];
            if (series.Active && PaintedByUs(series.Kind)) {
                PaintChartSeries(canvas, library.FrameOf(series, dest, scaleX, scaleY),
                                 PaintedSeries(chart, i, std::min(scaleX, scaleY)));
            }
        }
    }

    if (footHeight > 0) {
        canvas.SetFont(chart.Foot.Font.ToFontData());
        CanvasBrush clear;
        clear.Style = bsClear;
        canvas.SetBrush(clear);
        const int lineHeight = int(std::lround(footHeight * scaleY));
        // This is the strip that Decorate kept free with the same footHeight, scaled to pixels.
        // The text is drawn as a single line because only one line's height was reserved.
        QRect footRect(dest.left(), BottomEdge(dest) - lineHeight, dest.width(), lineHeight);
        const int align = chart.Foot.Alignment == taLeftJustify    ? DT_LEFT
                          : chart.Foot.Alignment == taRightJustify ? DT_RIGHT
                                                                   : DT_CENTER;
        canvas.DrawText(chart.Foot.GetText(), footRect, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    const int bevel = std::clamp(chart.BevelWidth, 1, 16);
    DrawBevel(canvas, dest, chart.BevelOuter, bevel);
    // The inner bevel always begins one bevel width further in, even when there is no outer bevel.
    DrawBevel(canvas, dest.adjusted(bevel, bevel, -bevel, -bevel), chart.BevelInner, bevel);
    if (chart.IsNewChart() && chart.DrawBorder && chart.BevelOuter == 0 && chart.BevelInner == 0 &&
        chart.BorderStyle == 0) {
        // A one-pixel frame round a chart that has no other.
        CanvasPen pen;
        pen.Color = clBlack;
        // The frame grows with the smaller scale but never gets thinner than one pixel.
        pen.Width = std::max(1, int(std::lround(std::min(scaleX, scaleY))));
        canvas.SetPen(pen);
        const int left = dest.left();
        const int top = dest.top();
        const int right = RightEdge(dest) - 1;
        const int bottom = BottomEdge(dest) - 1;
        canvas.MoveTo(left, BottomEdge(dest));
        canvas.LineTo(left, top);
        canvas.LineTo(right, top);
        canvas.LineTo(right, bottom);
        canvas.LineTo(left, bottom);
    }
    // The reference points into the local library object; returning by value copies the layout
    // before that object goes.
    return layout;
}
