#include "services/chart/ChartDrawing.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/Canvas.h"
#include "platform/Dpi.h"
#include "platform/FontMapper.h"
#include "platform/NumberText.h"
#include "render/ChartSeriesPainter.h"
#include "services/chart/ChartModel.h"

namespace {

// A chart drawn through an image (on canvases that are no painter) is
// rendered at most this many pixels large and stretched.
constexpr qint64 MaxImagePixels = 4096 * 4096;

bool PaintedByUs(TChartSeriesKind kind)
{
    return kind == TChartSeriesKind::Shape || kind == TChartSeriesKind::Arrow || kind == TChartSeriesKind::Gantt ||
           kind == TChartSeriesKind::Bubble;
}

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

TColor SeriesColorOf(const TChartSeries &series, int index)
{
    return series.SeriesColor == clDefault || series.SeriesColor == clNone ? ChartPaletteColor(index)
                                                                          : series.SeriesColor;
}

QString SeriesName(const TChartSeries &series, int index)
{
    const QString title = series.GetTitle();
    return title.isEmpty() ? QStringLiteral("Series%1").arg(index + 1) : title;
}

QFont FontOf(const TChartFont &font)
{
    return FontMapper::ToQFont(font.ToFontData(), ScreenDpi::Y());
}

QPen PenOf(const TChartPen &pen)
{
    if (!pen.Visible || pen.Style == 5) // psClear
        return QPen(Qt::NoPen);
    static constexpr Qt::PenStyle Styles[] = {Qt::SolidLine,      Qt::DashLine,  Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine, Qt::NoPen,     Qt::SolidLine};
    QPen out(ToQColor(pen.Color));
    out.setWidth(std::clamp(pen.Width, 0, 16));
    out.setStyle(pen.Style < 7 ? Styles[pen.Style] : Qt::SolidLine);
    return out;
}

QString TitleHtml(const AnsiString &text)
{
    QStringList lines = FromAnsi(text).split(QStringLiteral("\r\n"));
    for (QString &line : lines)
        line = line.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

double MainValue(const TChartSeries &series, const TChartPoint &point)
{
    return series.YMandatory ? point.Y : point.X;
}

struct TRange
{
    double Low = std::numeric_limits<double>::infinity();
    double High = -std::numeric_limits<double>::infinity();

    void Add(double value)
    {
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
    if (range.Empty()) {
        range.Low = 0;
        range.High = 1;
    }
    // Points at the ends of the data keep their whole figure in the plot;
    // an end at zero (bars) stays there.
    const double pad = (range.High - range.Low) * 0.05;
    if (std::isfinite(pad)) {
        if (range.Low != 0)
            range.Low -= pad;
        if (range.High != 0)
            range.High += pad;
    }
    if (!axis.Automatic) {
        const double low = axis.Minimum();
        const double high = axis.Maximum();
        if (!axis.AutomaticMinimum && std::isfinite(low))
            range.Low = low;
        if (!axis.AutomaticMaximum && std::isfinite(high))
            range.High = high;
    }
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
    qaxis.setLabelsAngle(-std::clamp(axis.LabelsAngle, -360, 360));
    qaxis.setReverse(axis.Inverted != 0);
    const QString caption = FromAnsi(axis.TitleCaption);
    qaxis.setTitleVisible(!caption.isEmpty());
    qaxis.setTitleText(caption);
    qaxis.setTitleFont(FontOf(axis.TitleFont));
    qaxis.setTitleBrush(ToQColor(axis.TitleFont.Color));
}

// A chart of the chart library in a scene of its own, laid out at a size.
class TLibraryChart
{
public:
    TLibraryChart(const TChartModel &model, const QSizeF &size, int footHeight);

    // The plot rectangle and what it shows, in the layout's pixels.
    QRectF Plot() const { return m_chart->plotArea(); }
    const TRange &XRange() const { return m_x; }
    const TRange &YRange() const { return m_y; }
    bool XInverted() const { return m_model.BottomAxis.Inverted; }
    bool YInverted() const { return m_model.LeftAxis.Inverted; }
    bool PieMode() const { return m_pieMode; }
    void Render(QPainter &painter, const QSizeF &size) { m_scene.render(&painter, QRectF(QPointF(), size), QRectF(QPointF(), size), Qt::IgnoreAspectRatio); }

private:
    void Decorate(const QSizeF &size, int footHeight);
    void ComputeRanges();
    void AddPies();
    void AddSeries();
    QAbstractAxis *MakeAxis(bool categories, const TRange &range, const TChartAxis &axis, Qt::Alignment side);
    void Attach(QAbstractSeries *series);

    const TChartModel &m_model;
    QGraphicsScene m_scene;
    QChart *m_chart = nullptr; // owned by the scene
    QAbstractAxis *m_xAxis = nullptr;
    QAbstractAxis *m_yAxis = nullptr;
    TRange m_x;
    TRange m_y;
    bool m_pieMode = false;
    // Bars stand at their point indexes: categories along one axis.
    bool m_barCategoriesX = false;
    bool m_barCategoriesY = false;
    QStringList m_categories;
};

TLibraryChart::TLibraryChart(const TChartModel &model, const QSizeF &size, int footHeight) : m_model(model)
{
    m_chart = new QChart;
    m_scene.addItem(m_chart);
    for (const TChartSeries &series : model.Series) {
        if (series.Active) {
            m_pieMode = series.Kind == TChartSeriesKind::Pie;
            break;
        }
    }
    Decorate(size, footHeight);
    if (m_pieMode) {
        AddPies();
    } else {
        ComputeRanges();
        AddSeries();
    }
    m_chart->resize(size);
    if (m_chart->layout())
        m_chart->layout()->activate();
}

void TLibraryChart::Decorate(const QSizeF &size, int footHeight)
{
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->setBackgroundRoundness(0);
    m_chart->setBackgroundPen(Qt::NoPen);
    m_chart->setDropShadowEnabled(false);
    if (m_model.Gradient.Visible) {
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
    const auto percent = [](qint32 value, double of) { return int(std::clamp(value, 0, 40) * of / 100); };
    m_chart->setMargins(QMargins(percent(m_model.MarginLeft, size.width()), percent(m_model.MarginTop, size.height()),
                                 percent(m_model.MarginRight, size.width()),
                                 percent(m_model.MarginBottom, size.height()) + footHeight));

    const TChartWall &wall = m_model.BackWall;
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
    legend->setAlignment(m_model.Legend.Alignment < 4 ? Sides[m_model.Legend.Alignment] : Qt::AlignRight);
    legend->setFont(FontOf(m_model.Legend.Font));
    legend->setLabelColor(ToQColor(m_model.Legend.Font.Color));
    legend->setBackgroundVisible(true);
    legend->setColor(ToQColor(m_model.Legend.Color));
    legend->setPen(PenOf(m_model.Legend.Frame));
    legend->setShowToolTips(false);
}

void TLibraryChart::ComputeRanges()
{
    int categories = 0;
    for (const TChartSeries &series : m_model.Series) {
        if (!series.Active || series.Kind == TChartSeriesKind::Pie)
            continue;
        const int count = int(series.Points.size());
        if (series.Kind == TChartSeriesKind::Bar && !m_barCategoriesY) {
            m_barCategoriesX = true;
            m_y.Add(0);
            for (const TChartPoint &p : series.Points)
                m_y.Add(p.Y);
            if (count > categories) {
                categories = count;
                m_categories.clear();
                for (int i = 0; i < count; ++i) {
                    const QString label = series.Points[size_t(i)].GetLabel();
                    m_categories << (label.isEmpty() ? QString::number(i) : label);
                }
            }
            continue;
        }
        if (series.Kind == TChartSeriesKind::HorizBar && !m_barCategoriesX) {
            m_barCategoriesY = true;
            m_x.Add(0);
            for (const TChartPoint &p : series.Points)
                m_x.Add(p.X);
            if (count > categories) {
                categories = count;
                m_categories.clear();
                for (int i = 0; i < count; ++i) {
                    const QString label = series.Points[size_t(i)].GetLabel();
                    m_categories << (label.isEmpty() ? QString::number(i) : label);
                }
            }
            continue;
        }
        for (const TChartPoint &p : series.Points) {
            m_x.Add(p.X);
            m_y.Add(p.Y);
            switch (series.Kind) {
            case TChartSeriesKind::Arrow:
                if (p.More.size() >= 2) {
                    m_x.Add(p.More[0]);
                    m_y.Add(p.More[1]);
                }
                break;
            case TChartSeriesKind::Gantt:
                if (!p.More.empty())
                    m_x.Add(p.More[0]);
                break;
            case TChartSeriesKind::Bubble:
                if (!p.More.empty()) {
                    m_y.Add(p.Y - std::fabs(p.More[0]));
                    m_y.Add(p.Y + std::fabs(p.More[0]));
                }
                break;
            default:
                break;
            }
        }
    }
    // Bars stand at the indexes 0 .. n - 1, each in a band one unit wide.
    const int bands = std::max(categories, 1);
    if (m_barCategoriesX) {
        m_x.Low = -0.5;
        m_x.High = bands - 0.5;
    } else {
        Settle(m_x, m_model.BottomAxis);
    }
    if (m_barCategoriesY) {
        m_y.Low = -0.5;
        m_y.High = bands - 0.5;
    } else {
        Settle(m_y, m_model.LeftAxis);
    }
    m_xAxis = MakeAxis(m_barCategoriesX, m_x, m_model.BottomAxis, Qt::AlignBottom);
    m_yAxis = MakeAxis(m_barCategoriesY, m_y, m_model.LeftAxis, Qt::AlignLeft);
}

QAbstractAxis *TLibraryChart::MakeAxis(bool categories, const TRange &range, const TChartAxis &axis,
                                       Qt::Alignment side)
{
    QAbstractAxis *made = nullptr;
    if (categories) {
        auto *category = new QBarCategoryAxis;
        category->append(m_categories.isEmpty() ? QStringList{QStringLiteral("0")} : m_categories);
        made = category;
    } else {
        auto *value = new QValueAxis;
        value->setRange(range.Low, range.High);
        if (axis.Automatic)
            value->applyNiceNumbers();
        value->setLabelFormat(QStringLiteral("%g"));
        made = value;
    }
    StyleAxis(*made, axis, m_model.AxisVisible && axis.Visible);
    m_chart->addAxis(made, side);
    if (auto *value = qobject_cast<QValueAxis *>(made)) {
        TRange &settled = side == Qt::AlignBottom ? m_x : m_y;
        settled.Low = value->min();
        settled.High = value->max();
    }
    return made;
}

void TLibraryChart::Attach(QAbstractSeries *series)
{
    m_chart->addSeries(series);
    if (m_xAxis)
        series->attachAxis(m_xAxis);
    if (m_yAxis)
        series->attachAxis(m_yAxis);
}

void TLibraryChart::AddPies()
{
    for (const TChartSeries &series : m_model.Series) {
        if (!series.Active || series.Kind != TChartSeriesKind::Pie)
            continue;
        // One pie fills the chart; further pies would cover it.
        auto *pie = new QPieSeries;
        double total = 0;
        for (const TChartPoint &p : series.Points)
            total += std::isfinite(MainValue(series, p)) ? std::fabs(MainValue(series, p)) : 0;
        for (int i = 0; i < int(series.Points.size()); ++i) {
            const TChartPoint &p = series.Points[size_t(i)];
            const double value = MainValue(series, p);
            if (!std::isfinite(value) || value == 0)
                continue;
            QPieSlice *slice = pie->append(p.GetLabel().isEmpty() ? FormatChartValue(value, series.ValueFormat)
                                                                  : p.GetLabel(),
                                           std::fabs(value));
            slice->setColor(ToQColor(PointColor(series, i)));
            slice->setBorderColor(Qt::black);
            slice->setBorderWidth(1);
            if (series.MarksVisible) {
                slice->setLabel(ChartMarkText(series, i));
                slice->setLabelVisible(true);
                slice->setLabelFont(FontOf(series.MarksFont));
                slice->setLabelColor(ToQColor(series.MarksFont.Color));
            }
        }
        Q_UNUSED(total);
        pie->setPieSize(0.7);
        m_chart->addSeries(pie);
        if (!series.ShowInLegend)
            m_chart->legend()->setVisible(false);
        break;
    }
}

void TLibraryChart::AddSeries()
{
    QBarSeries *bars = nullptr;
    QHorizontalBarSeries *horizontalBars = nullptr;
    for (int index = 0; index < int(m_model.Series.size()); ++index) {
        const TChartSeries &series = m_model.Series[size_t(index)];
        if (!series.Active || series.Kind == TChartSeriesKind::Pie)
            continue;
        const QColor color = ToQColor(SeriesColorOf(series, index));
        const QString name = SeriesName(series, index);
        QAbstractSeries *made = nullptr;
        switch (series.Kind) {
        case TChartSeriesKind::Bar:
        case TChartSeriesKind::HorizBar: {
            const bool horizontal = series.Kind == TChartSeriesKind::HorizBar;
            if ((horizontal && !m_barCategoriesY) || (!horizontal && !m_barCategoriesX))
                break; // bars of both directions: the first direction wins
            auto *set = new QBarSet(name);
            for (const TChartPoint &p : series.Points) {
                const double value = MainValue(series, p);
                set->append(std::isfinite(value) ? value : 0);
            }
            set->setColor(color);
            set->setBorderColor(Qt::black);
            if (series.MarksVisible) {
                set->setLabelFont(FontOf(series.MarksFont));
                set->setLabelColor(ToQColor(series.MarksFont.Color));
            }
            QAbstractBarSeries *group = nullptr;
            if (horizontal) {
                if (!horizontalBars) {
                    horizontalBars = new QHorizontalBarSeries;
                    made = horizontalBars;
                }
                group = horizontalBars;
            } else {
                if (!bars) {
                    bars = new QBarSeries;
                    made = bars;
                }
                group = bars;
            }
            group->append(set);
            if (series.MarksVisible) {
                group->setLabelsVisible(true);
                group->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
            }
            break;
        }
        case TChartSeriesKind::Line:
        case TChartSeriesKind::FastLine:
        case TChartSeriesKind::Point:
        case TChartSeriesKind::Area: {
            QXYSeries *xy = series.Kind == TChartSeriesKind::Point ? static_cast<QXYSeries *>(new QScatterSeries)
                                                                   : new QLineSeries;
            for (const TChartPoint &p : series.Points) {
                if (std::isfinite(p.X) && std::isfinite(p.Y))
                    xy->append(p.X, p.Y);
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
        if (!made)
            continue;
        Attach(made);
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
        point.X = p.X;
        point.Y = p.Y;
        point.More = p.More;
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
        canvas.LineTo(RightEdge(edge) - 1, BottomEdge(edge) - 1);
        canvas.LineTo(edge.left() - 1, BottomEdge(edge) - 1);
    }
}

} // namespace

QString FormatChartValue(double value, const QByteArray &format)
{
    if (!std::isfinite(value))
        return FloatToStrG(value);
    const QString text = QString::fromLatin1(format);
    const qsizetype first = text.indexOf(QRegularExpression(QStringLiteral("[#0]")));
    if (first < 0)
        return FloatToStrG(value) + text;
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
    const bool grouped = pattern.left(point < 0 ? pattern.size() : point).contains(u',');
    QString number = grouped ? FormatNumber(value, decimals) : FormatFixed(value, decimals);
    if (decimals > 0) {
        int keep = decimals;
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
    double total = 0;
    for (const TChartPoint &p : series.Points) {
        const double v = MainValue(series, p);
        if (std::isfinite(v))
            total += std::fabs(v);
    }
    const QString label = point.GetLabel();
    const QString valueText = FormatChartValue(value, series.ValueFormat);
    const QString percentText = FormatChartValue(total != 0 ? std::fabs(value) * 100 / total : 0, series.PercentFormat);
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
    default:
        return valueText;
    }
}

void DrawChart(const TChartModel &chart, Canvas &canvas, const QRect &dest, double scaleX, double scaleY)
{
    if (dest.isEmpty())
        return;
    if (!(std::isfinite(scaleX) && scaleX > 0))
        scaleX = 1;
    if (!(std::isfinite(scaleY) && scaleY > 0))
        scaleY = 1;
    const QSizeF size(dest.width() / scaleX, dest.height() / scaleY);

    // The foot title is ours: the chart library has one title only.
    int footHeight = 0;
    const bool foot = chart.Foot.Visible && !chart.Foot.Text.isEmpty();
    if (foot)
        footHeight = QFontMetrics(FontOf(chart.Foot.Font)).height() + 4;

    TLibraryChart library(chart, size, footHeight);
    if (auto *painterCanvas = dynamic_cast<QPainterCanvas *>(&canvas)) {
        QPainter &painter = painterCanvas->Painter();
        painter.save();
        painter.translate(dest.topLeft());
        painter.scale(scaleX, scaleY);
        library.Render(painter, size);
        painter.restore();
    } else {
        // A canvas that is no painter gets the library's part as a picture.
        double shrink = 1;
        const qint64 pixels = qint64(dest.width()) * dest.height();
        if (pixels > MaxImagePixels)
            shrink = std::sqrt(double(MaxImagePixels) / double(pixels));
        QImage image(QSize(std::max(1, int(dest.width() * shrink)), std::max(1, int(dest.height() * shrink))),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.scale(scaleX * shrink, scaleY * shrink);
            library.Render(painter, size);
        }
        canvas.StretchDraw(dest, image);
    }

    const QRectF plot = library.Plot();
    if (!library.PieMode() && !plot.isEmpty()) {
        TChartPlotFrame frame;
        frame.Plot = QRectF(dest.left() + plot.left() * scaleX, dest.top() + plot.top() * scaleY,
                            plot.width() * scaleX, plot.height() * scaleY)
                         .toRect();
        frame.XMin = library.XRange().Low;
        frame.XMax = library.XRange().High;
        frame.YMin = library.YRange().Low;
        frame.YMax = library.YRange().High;
        frame.XInverted = library.XInverted();
        frame.YInverted = library.YInverted();
        frame.Clip = chart.ClipPoints != 0;
        for (int i = 0; i < int(chart.Series.size()); ++i) {
            const TChartSeries &series = chart.Series[size_t(i)];
            if (series.Active && PaintedByUs(series.Kind))
                PaintChartSeries(canvas, frame, PaintedSeries(chart, i, std::min(scaleX, scaleY)));
        }
    }

    if (foot) {
        canvas.SetFont(chart.Foot.Font.ToFontData());
        CanvasBrush clear;
        clear.Style = bsClear;
        canvas.SetBrush(clear);
        const int lineHeight = int(std::lround(footHeight * scaleY));
        QRect footRect(dest.left(), BottomEdge(dest) - lineHeight, dest.width(), lineHeight);
        const int align = chart.Foot.Alignment == taLeftJustify    ? DT_LEFT
                          : chart.Foot.Alignment == taRightJustify ? DT_RIGHT
                                                                   : DT_CENTER;
        canvas.DrawText(chart.Foot.GetText(), footRect, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    const int bevel = std::clamp(chart.BevelWidth, 1, 16);
    DrawBevel(canvas, dest, chart.BevelOuter, bevel);
    DrawBevel(canvas, dest.adjusted(bevel, bevel, -bevel, -bevel), chart.BevelInner, bevel);
    if (chart.IsNewChart() && chart.DrawBorder && chart.BevelOuter == 0 && chart.BevelInner == 0 &&
        chart.BorderStyle == 0) {
        // A one-pixel frame round a chart that has no other.
        CanvasPen pen;
        pen.Color = clBlack;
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
}
