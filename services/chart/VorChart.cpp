/*
 * Shows a chart model as a widget on a sheet and keeps its series in step with the cells they came
 * from. The control owns a holder, which owns the model, the title adapters and the list of cell
 * sources. Sheet changes reach the control, which has the holder adjust or reread its sources and
 * calls ModelChanged if points differ. That call fits the widget to the model and drops the cached
 * picture, so the next paint draws afresh. Zooming and panning change just the control's view,
 * which is handed to the drawing code beside the model.
 */
#include "services/chart/VorChart.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "model/CellInfo.h"
#include "platform/ByteStream.h"
#include "platform/canvas/Canvas.h"
#include "platform/Exception.h"
#include "platform/text/NumberText.h"
#include "services/chart/ChartBlock.h"
#include "services/chart/ChartDrawing.h"
#include "sheet/VorGrids.h"

namespace {

// Sizes a chart control takes from a block (pixels); larger ones are
// damage, not charts.
constexpr int MaxChartSide = 8192;

// A drag shorter than this (pixels) each way is a click, not a zoom: the
// chart platform's default, which the chart block does not carry.
constexpr int ZoomMinimumPixels = 16;
// The pause between two steps of an animated zoom (milliseconds), and the
// most steps one takes.
constexpr int AnimationInterval = 15;
constexpr int MaxAnimationSteps = 100;

// The number a cell holds for a chart: a formula's result, else its text
// read as a number ("1,234.5" too); 0 for anything else.
double CellNumber(const TSheetModel &sheet, int row, int col)
{
    // A cell that does not exist counts as 0, as do text that is no number, a formula that throws
    // and a result that is infinite or not a number, so a point's value is finite.
    const TCellInfo *cell = sheet.GetCell(row, col);
    if (!cell)
        return 0;
    if (TSheetModel::IsFormulaText(cell->GetStoredText())) {
        try {
            const double value = cell->GetCellValue().AsDouble();
            return std::isfinite(value) ? value : 0;
        } catch (const Exception &) {
            return 0;
        }
    }
    QString text = cell->GetText().trimmed();
    text.remove(u',');
    double value = 0;
    return TryStrToFloat(text, value) && std::isfinite(value) ? value : 0;
}

QString CellText(const TSheetModel &sheet, int row, int col)
{
    const TCellInfo *cell = sheet.GetCell(row, col);
    return cell ? cell->GetText() : QString();
}

// The positions of a range in reading order, cut to the sheet.
std::vector<QPoint> ReadingOrder(const TSheetModel &sheet, const TGridRange &range)
{
    // Each QPoint holds the column in x and the row in y. Rows 1 to 2 of columns 3 to 4 give
    // (3,1), (4,1), (3,2), (4,2).
    std::vector<QPoint> cells;
    if (range.IsEmpty())
        return cells;
    const int top = std::max(range.Top, 0);
    const int left = std::max(range.Left, 0);
    const int bottom = std::min(range.Bottom, sheet.GetRows() - 1);
    const int right = std::min(range.Right, sheet.GetCols() - 1);
    for (int row = top; row <= bottom; ++row) {
        for (int col = left; col <= right; ++col)
            cells.emplace_back(col, row);
    }
    return cells;
}

bool RangeMeets(const TGridRange &range, const TSheetDamage &damage)
{
    if (range.IsEmpty())
        return false;
    switch (damage.Kind) {
    case TSheetDamage::TKind::Cell:
        return range.Contains(damage.Row, damage.Col);
    case TSheetDamage::TKind::Range:
        return !damage.Range.IsEmpty() && damage.Range.Top <= range.Bottom && damage.Range.Bottom >= range.Top &&
               damage.Range.Left <= range.Right && damage.Range.Right >= range.Left;
    // Damage of this kind reaches from its row to the end of the sheet, so a range escapes it only
    // by ending above that row. ColsFrom works the same way across.
    case TSheetDamage::TKind::RowsFrom:
        return range.Bottom >= damage.Row;
    case TSheetDamage::TKind::ColsFrom:
        return range.Right >= damage.Col;
    case TSheetDamage::TKind::Whole:
        return true;
    default:
        return false;
    }
}

// The ends of a range along one axis after lines were inserted or removed;
// a range whose lines all went becomes empty.
void ShiftRange(TGridRange &range, TAxisKind axis, int first, int count, bool inserted)
{
    if (range.IsEmpty())
        return;
    int &low = axis == TAxisKind::Rows ? range.Top : range.Left;
    int &high = axis == TAxisKind::Rows ? range.Bottom : range.Right;
    // Insertion at or above the first line moves the whole range, insertion further inside makes
    // it grow. With two lines inserted, rows 3 to 6 become 5 to 8 for an insertion at 3, 3 to 8
    // for one at 5, and stay put for one at 7.
    if (inserted) {
        if (low >= first)
            low += count;
        if (high >= first)
            high += count;
        return;
    }
    const int last = first + count - 1;
    const auto shifted = [&](int line) { return line > last ? line - count : line; };
    if (low >= first && high <= last) {
        range = TGridRange();
        return;
    }
    // An end that was itself removed goes to the nearest line left in the range. Removing rows 5
    // to 8 turns 3 to 6 into 3 to 4; removing rows 3 to 6 turns 5 to 10 into 3 to 6, the four rows
    // that were 7 to 10.
    low = low >= first && low <= last ? first : shifted(low);
    high = high >= first && high <= last ? first - 1 : shifted(high);
}

} // namespace

// --- the control

TNewChart::TNewChart(QWidget *parent) : QWidget(parent)
{
    m_holder = std::make_unique<TVorChart>(*this);
    // Qt does not clear the background for such a widget, so paintEvent must cover the whole area
    // it is asked for. The picture filled with white does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    m_applying = true;
    resize(Model().Width, Model().Height);
    m_applying = false;
}

// Defined here, where TVorChart is a complete type: the unique_ptr to it cannot be destroyed where
// the class is just declared.
TNewChart::~TNewChart() = default;

TChartModel &TNewChart::Model()
{
    return m_holder->Model();
}

const TChartModel &TNewChart::Model() const
{
    return m_holder->Model();
}

bool TNewChart::GetDrawBorder() const
{
    return Model().DrawBorder != 0;
}

void TNewChart::SetDrawBorder(bool value)
{
    if (GetDrawBorder() == value)
        return;
    Model().DrawBorder = value;
    ModelChanged();
}

// Must be called after a direct change to the model, because the picture is otherwise reused as it
// is. Sizes are clamped first: a width of 9000 becomes 8192 and a negative one 0.
void TNewChart::ModelChanged()
{
    TChartModel &model = Model();
    model.Width = std::clamp(model.Width, 0, MaxChartSide);
    model.Height = std::clamp(model.Height, 0, MaxChartSide);
    m_applying = true;
    if (size() != QSize(model.Width, model.Height))
        resize(model.Width, model.Height);
    setEnabled(model.Enabled != 0);
    // Without a parent the widget is a window of its own, and making it visible would open it on
    // the screen.
    if (parentWidget())
        setVisible(model.Visible != 0);
    m_applying = false;
    m_picture = QImage();
    update();
}

// Draws from the model and not from the cached picture, so the output is laid out for the
// destination and not for the screen.
void TNewChart::DrawOn(Canvas &canvas, const QRect &dest, double scaleX, double scaleY) const
{
    DrawChart(Model(), canvas, dest, scaleX, scaleY, &m_view);
}

void TNewChart::SetView(const TChartView &view)
{
    // The animation is stopped even if the view is already the wanted one; a later tick would
    // otherwise replace it.
    if (m_animation)
        m_animation->stop();
    if (view == m_view)
        return;
    m_view = view;
    m_picture = QImage();
    update();
}

void TNewChart::UndoZoom()
{
    ShowView(TChartView());
}

TChartLayout TNewChart::Layout() const
{
    // The stored layout belongs to the picture, so it holds only while the picture does. After a
    // change and before the next paint the layout is worked out anew.
    if (!m_picture.isNull() && m_picture.size() == size())
        return m_layout;
    return LayoutChart(Model(), QSizeF(size()), &m_view);
}

void TNewChart::ShowView(const TChartView &target)
{
    const TChartModel &model = Model();
    const int steps = std::clamp(model.ZoomAnimatedSteps, 1, MaxAnimationSteps);
    if (!model.ZoomAnimated || steps <= 1) {
        SetView(target);
        return;
    }
    // Both layouts are taken at the start, and every step blends between them. A new call during
    // an animation starts from the view shown at that moment and counts its steps from 0. Ten
    // steps take about 150 milliseconds.
    m_animationFrom = Layout();
    m_animationTo = LayoutChart(model, QSizeF(size()), &target);
    m_animationTarget = target;
    m_animationStep = 0;
    m_animationSteps = steps;
    if (!m_animation) {
        m_animation = new QTimer(this);
        m_animation->setInterval(AnimationInterval);
        QObject::connect(m_animation, &QTimer::timeout, this, [this] { AnimationStep(); });
    }
    m_animation->start();
}

void TNewChart::AnimationStep()
{
    ++m_animationStep;
    // The last step takes the target itself and not a blend, so undoing a zoom ends with a truly
    // empty view, which stands for the chart's own axes.
    const TChartView view = m_animationStep >= m_animationSteps
                                ? m_animationTarget
                                : BlendedView(m_animationFrom, m_animationTo,
                                              double(m_animationStep) / double(m_animationSteps));
    if (m_animationStep >= m_animationSteps)
        m_animation->stop();
    m_view = view;
    m_picture = QImage();
    update();
}

void TNewChart::mousePressEvent(QMouseEvent *event)
{
    const TChartModel &model = Model();
    m_drag = TDrag::None;
    if (event->button() == Qt::LeftButton && model.ZoomAllow)
        m_drag = TDrag::Zoom;
    else if (event->button() == Qt::RightButton && model.AllowPanning != 0)
        m_drag = TDrag::Pan;
    if (m_drag == TDrag::None) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Stopped before the layout is taken, so that no later step moves the view away from the
    // layout the drag is measured against.
    if (m_animation)
        m_animation->stop();
    m_dragFrom = m_dragTo = event->position().toPoint();
    m_dragLayout = Layout();
    m_menuWaiting = false;
    m_panned = false;
    event->accept();
}

void TNewChart::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == TDrag::None) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint to = event->position().toPoint();
    if (m_drag == TDrag::Pan) {
        // The offset is the whole way from the press, applied to the layout of the press. Adding
        // it to a layout already panned would count earlier moves twice.
        m_view = PannedView(m_dragLayout, m_view, QPointF(to - m_dragFrom), Model().AllowPanning);
        m_picture = QImage();
        update();
    } else {
        // The rubber band: only its old and new rectangles change.
        update(QRect(m_dragFrom, m_dragTo).normalized().adjusted(-1, -1, 1, 1));
        update(QRect(m_dragFrom, to).normalized().adjusted(-1, -1, 1, 1));
    }
    m_dragTo = to;
    event->accept();
}

void TNewChart::mouseReleaseEvent(QMouseEvent *event)
{
    const TDrag drag = m_drag;
    // Cleared before anything else runs: the repaint then leaves out the rubber band, and a menu
    // opened below does not find a drag still going on.
    m_drag = TDrag::None;
    if (drag == TDrag::Pan) {
        event->accept();
        m_panned = m_dragTo != m_dragFrom || event->position().toPoint() != m_dragFrom;
        if (m_menuWaiting && !m_panned && parentWidget()) {
            // A right click that did not pan: the menu it asked for.
            QContextMenuEvent menu(QContextMenuEvent::Mouse, mapTo(parentWidget(), m_dragFrom),
                                   mapToGlobal(m_dragFrom), event->modifiers());
            QCoreApplication::sendEvent(parentWidget(), &menu);
        }
        m_menuWaiting = false;
        return;
    }
    if (drag != TDrag::Zoom) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    const QPoint to = event->position().toPoint();
    update(QRect(m_dragFrom, m_dragTo).normalized().adjusted(-1, -1, 1, 1));
    const QPoint moved = to - m_dragFrom;
    // Traced with the minimum of 16: a move of (10,-8) is a click, (40,-3) undoes the zoom,
    // (40,10) does nothing and (40,30) zooms in.
    if (std::abs(moved.x()) < ZoomMinimumPixels && std::abs(moved.y()) < ZoomMinimumPixels)
        return; // a click
    if (moved.x() < 0 || moved.y() < 0) {
        UndoZoom();
        return;
    }
    if (moved.x() < ZoomMinimumPixels || moved.y() < ZoomMinimumPixels)
        return;
    const TChartView zoomed = ZoomedView(m_dragLayout, QRectF(m_dragFrom, to));
    if (!zoomed.IsEmpty())
        ShowView(zoomed);
}

// Platforms differ in when they ask for the menu. Asked for on the press, it finds the pan under
// way and waits for mouseReleaseEvent to send it; asked for after the release, m_panned tells
// whether to swallow it. A menu from the keyboard goes straight on to the sheet.
void TNewChart::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Mouse && m_drag == TDrag::Pan) {
        m_menuWaiting = true;
        event->accept();
        return;
    }
    if (event->reason() == QContextMenuEvent::Mouse && m_panned) {
        m_panned = false;
        event->accept();
        return;
    }
    event->ignore(); // the sheet's menu
}

void TNewChart::paintEvent(QPaintEvent *event)
{
    // The chart is drawn only when the picture is missing or of another size. The rubber band goes
    // onto the widget afterwards and never into the picture, so dragging it does not draw the
    // chart again.
    if (m_picture.size() != size() || m_picture.isNull()) {
        m_picture = QImage(size(), QImage::Format_RGB32);
        m_picture.fill(Qt::white);
        QPainter painter(&m_picture);
        QPainterCanvas canvas(painter);
        m_layout = DrawChart(Model(), canvas, rect(), 1, 1, &m_view);
    }
    QPainter painter(this);
    painter.drawImage(event->rect(), m_picture, event->rect());
    if (m_drag == TDrag::Zoom && m_dragTo != m_dragFrom) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(m_dragFrom, m_dragTo).normalized());
    }
}

void TNewChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A size given to the widget from outside is written back to the model; otherwise the next
    // ModelChanged would return the control to its old size.
    Model().Width = width();
    Model().Height = height();
    m_picture = QImage();
}

void TNewChart::SheetDamaged(const TSheetDamage &damage)
{
    // The sources are tested first, so damage elsewhere in the sheet costs no reading of cells.
    if (m_holder->TouchesSources(damage) && m_holder->RefreshFromCells())
        ModelChanged();
}

void TNewChart::LinesInserted(TAxisKind axis, int first, int count)
{
    // The ranges must move before the cells are read, or the series would take its points from the
    // lines now at the old place.
    m_holder->ShiftSources(axis, first, count, true);
    if (m_holder->RefreshFromCells())
        ModelChanged();
}

void TNewChart::LinesRemoved(TAxisKind axis, int first, int count)
{
    m_holder->ShiftSources(axis, first, count, false);
    if (m_holder->RefreshFromCells())
        ModelChanged();
}

void TNewChart::LinesMoved(TAxisKind axis, int from, int count, int to)
{
    m_holder->MoveSources(axis, from, count, to);
    if (m_holder->RefreshFromCells())
        ModelChanged();
}

// --- titles

TVorChartTitle::TVorChartTitle(TChartTitle &title)
    : m_title(&title), m_font(title.Font.ToFontData()), m_brushColor(title.BrushColor)
{
}

// The adapter holds copies of the font and brush colour, so these go stale when the title is
// changed directly, as loading a block does, until this runs.
void TVorChartTitle::TakeFromTitle()
{
    m_font = m_title->Font.ToFontData();
    m_brushColor = m_title->BrushColor;
}

void TVorChartTitle::SetFont(const FontData &font)
{
    m_font = font;
    m_title->Font.Assign(font);
}

// Like the other setters here, this changes the title without calling ModelChanged; the control
// shows the new value once the caller has done so.
void TVorChartTitle::SetAdjustFrame(bool value)
{
    m_title->AdjustFrame = value;
}

void TVorChartTitle::SetAlignment(quint8 value)
{
    m_title->Alignment = value;
}

void TVorChartTitle::SetColor(TColor value)
{
    m_brushColor = value;
    m_title->BrushColor = value;
}

void TVorChartTitle::SetBrushStyle(quint8 value)
{
    m_title->BrushStyle = value;
}

void TVorChartTitle::SetText(const QString &value)
{
    m_title->SetText(value);
}

void TVorChartTitle::SetVisible(bool value)
{
    m_title->Visible = value;
}

// --- the holder

TVorChart::TVorChart(TNewChart &chart)
    : m_chart(chart), m_footAdapter(std::make_unique<TVorChartTitle>(m_model.Foot)),
      m_titleAdapter(std::make_unique<TVorChartTitle>(m_model.Title))
{
    SyncTitleAdapters();
}

TVorChart::~TVorChart() = default;

void TVorChart::SyncTitleAdapters()
{
    m_footAdapter->TakeFromTitle();
    m_titleAdapter->TakeFromTitle();
}

bool TVorChart::LoadBlock(ByteStream &stream)
{
    // The early return comes before the sources and the view are touched, so a chart refused here
    // goes on following its cells.
    if (LoadChartFromStream(m_model, stream) == TChartBlockResult::NotAChart)
        return false;
    // Points now come from the block, and a zoom into the chart shown before
    // means nothing to this one.
    m_sources.clear();
    SyncTitleAdapters();
    m_chart.SetView(TChartView());
    m_chart.ModelChanged();
    return true;
}

QByteArray TVorChart::SaveBlock()
{
    // The control's size is the chart's (a hidden control hears of no
    // resizing).
    m_model.Width = m_chart.width();
    m_model.Height = m_chart.height();
    return ChartBlockBytes(m_model);
}

TCustomVorGrid *TVorChart::Grid() const
{
    // Null when the chart's parent is not a grid; RefreshFromCells then reads nothing and reports
    // no change.
    return dynamic_cast<TCustomVorGrid *>(m_chart.parentWidget());
}

void TVorChart::TakeSeriesFromCells(int series, const TGridRange &values, const TGridRange &labels)
{
    if (series < 0)
        return;
    // Fills up to the wanted index: asking for series 2 in a model with one series adds two line
    // series.
    while (int(m_model.Series.size()) <= series)
        m_model.AddSeries(TChartSeriesKind::Line);
    // A series has at most one source, so the new one replaces the old.
    std::erase_if(m_sources, [series](const TChartCellSource &s) { return s.Series == series; });
    m_sources.push_back(TChartCellSource{series, values, labels});
    RefreshFromCells();
    // Called whatever the refresh reports, since a series may have been added without any point
    // changing.
    m_chart.ModelChanged();
}

bool TVorChart::RefreshFromCells()
{
    TCustomVorGrid *grid = Grid();
    if (!grid || m_sources.empty())
        return false;
    const TSheetModel &sheet = grid->Model();
    bool changed = false;
    for (const TChartCellSource &source : m_sources) {
        // A source can outlast its series when the model is left with fewer; it is passed over but
        // stays in the list.
        if (source.Series < 0 || source.Series >= int(m_model.Series.size()))
            continue;
        TChartSeries &series = m_model.Series[size_t(source.Series)];
        const std::vector<QPoint> values = ReadingOrder(sheet, source.Values);
        const std::vector<QPoint> labels = ReadingOrder(sheet, source.Labels);
        std::vector<TChartPoint> points;
        points.reserve(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            TChartPoint point;
            const double value = CellNumber(sheet, values[i].y(), values[i].x());
            // The index along the other axis; the value is the main one.
            point.X = series.YMandatory ? double(i) : value;
            // Values 5 and 7 give the points (0,5) and (1,7) when YMandatory is set, and (5,0) and
            // (7,1) when it is not.
            point.Y = series.YMandatory ? value : double(i);
            if (i < labels.size())
                point.SetLabel(CellText(sheet, labels[i].y(), labels[i].x()));
            point.More.assign(size_t(FurtherValueLists(series.Kind)), 0.0);
            points.push_back(std::move(point));
        }
        // Equal points are left alone, which spares the control a redraw and keeps the mark
        // positions; those are dropped once the points they were stored with are replaced.
        if (points != series.Points) {
            series.Points = std::move(points);
            series.MarkPositions.clear();
            changed = true;
        }
    }
    return changed;
}

bool TVorChart::TouchesSources(const TSheetDamage &damage) const
{
    return std::any_of(m_sources.begin(), m_sources.end(), [&](const TChartCellSource &source) {
        return RangeMeets(source.Values, damage) || RangeMeets(source.Labels, damage);
    });
}

void TVorChart::ShiftSources(TAxisKind axis, int first, int count, bool inserted)
{
    for (TChartCellSource &source : m_sources) {
        ShiftRange(source.Values, axis, first, count, inserted);
        ShiftRange(source.Labels, axis, first, count, inserted);
    }
}

void TVorChart::MoveSources(TAxisKind axis, int from, int count, int to)
{
    // A range follows its first line; a range cut by the move keeps its size.
    for (TChartCellSource &source : m_sources) {
        for (TGridRange *range : {&source.Values, &source.Labels}) {
            if (range->IsEmpty())
                continue;
            int &low = axis == TAxisKind::Rows ? range->Top : range->Left;
            int &high = axis == TAxisKind::Rows ? range->Bottom : range->Right;
            // Taken before low is adjusted in place, as the new end is counted from the new start.
            // Rows 3 to 6 whose first line lands on row 10 become 10 to 13.
            const int length = high - low;
            TSheetModel::AdjustIndexForMove(from, count, to, low);
            high = low + length;
        }
    }
}

QWidget *MakeNewChart(TCustomVorGrid &grid)
{
    // The grid as parent deletes the chart with itself, and it is also how Grid() finds the sheet
    // to read from.
    return new TNewChart(&grid);
}
