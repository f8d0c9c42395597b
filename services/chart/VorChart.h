#pragma once

#include <QImage>
#include <QObject>
#include <QWidget>

#include <memory>
#include <vector>

#include "model/GridTypes.h"
#include "model/SheetObserver.h"
#include "platform/fonts/FontData.h"
#include "services/chart/ChartDrawing.h"
#include "services/chart/ChartModel.h"
#include "sheet/AnchoredControls.h"

class ByteStream;
class Canvas;
class QTimer;
class TCustomVorGrid;
class TVorChart;

// The chart control that floats over a sheet, anchored to a cell. It shows
// its holder's chart model (TVorChart) through DrawChart, from a picture of
// itself kept until the model or its size changes. Its size is the model's
// Width and Height.
//
// The sheet's anchor list tells it of the sheet's changes (it is a sheet
// observer only through that list), so that series taken from cells follow
// their cells.
//
// With Zoom.Allow, dragging the left button from a corner towards the
// bottom right zooms into the rectangle, towards the top left undoes the
// zoom (in steps with Zoom.Animated); with AllowPanning, dragging the right
// button moves the plot. What they show is the control's view (printing
// shows it too); it is not part of the chart block, so saving keeps the
// chart's own axes.
class TNewChart : public QWidget, public TSheetObserver, public IAnchoredDrawing
{
public:
    // A new chart with a holder of its own (185 x 105 pixels, white, no
    // bevel).
    explicit TNewChart(QWidget *parent = nullptr);
    ~TNewChart() override;

    TVorChart &Holder() const { return *m_holder; }
    TChartModel &Model();
    const TChartModel &Model() const;

    // A one-pixel black frame round a chart without bevels and border.
    bool GetDrawBorder() const;
    void SetDrawBorder(bool value);

    // After the model changed: the control takes the model's size,
    // visibility and enabled state and paints again.
    void ModelChanged();

    // Draws the chart onto any canvas at dest (canvas pixels), laid out at
    // dest's size divided by the scale: the print renderer's entry.
    void DrawOn(Canvas &canvas, const QRect &dest, double scaleX, double scaleY) const override;

    // What zooming and panning show; empty: the chart's own axes.
    const TChartView &View() const { return m_view; }
    void SetView(const TChartView &view);
    // Back to the chart's own axes (in steps with Zoom.Animated).
    void UndoZoom();
    // Where the control draws its plot and what its axes show (pixels of
    // the control).
    TChartLayout Layout() const;

    // The sheet's changes, passed on by its anchor list.
    void SheetDamaged(const TSheetDamage &damage) override;
    void LinesInserted(TAxisKind axis, int first, int count) override;
    void LinesRemoved(TAxisKind axis, int first, int count) override;
    void LinesMoved(TAxisKind axis, int from, int count, int to) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    enum class TDrag : quint8 { None, Zoom, Pan };

    // Shows target, in Zoom.AnimatedSteps steps when the zoom is animated.
    void ShowView(const TChartView &target);
    void AnimationStep();

    std::unique_ptr<TVorChart> m_holder;
    QImage m_picture; // the chart as last drawn; null: draw again
    TChartLayout m_layout; // of m_picture
    bool m_applying = false;

    TChartView m_view;
    TDrag m_drag = TDrag::None;
    QPoint m_dragFrom; // control pixels
    QPoint m_dragTo;
    TChartLayout m_dragLayout; // as the drag began
    // The right button pans: a menu asked for on its press waits for the
    // release (and is dropped when the plot moved), one asked for after a
    // pan is dropped.
    bool m_menuWaiting = false;
    bool m_panned = false;

    QTimer *m_animation = nullptr; // a child of the control
    TChartLayout m_animationFrom;
    TChartLayout m_animationTo;
    TChartView m_animationTarget;
    int m_animationStep = 0;
    int m_animationSteps = 0;
};

// One of the chart's two titles as the designer edits it: setters forward
// to the bound title of the model; the adapter's font is copied into the
// title's whenever it is set.
class TVorChartTitle
{
public:
    explicit TVorChartTitle(TChartTitle &title);

    TChartTitle &Title() const { return *m_title; }
    const FontData &Font() const { return m_font; }
    void SetFont(const FontData &font);
    TColor BrushColor() const { return m_brushColor; }

    void SetAdjustFrame(bool value);
    void SetAlignment(quint8 value);
    void SetColor(TColor value);
    void SetBrushStyle(quint8 value);
    void SetText(const QString &value);
    void SetVisible(bool value);
    // The adapter's font and brush colour become the title's (the title's
    // stored bytes stay as they are).
    void TakeFromTitle();

private:
    TChartTitle *m_title;
    FontData m_font;
    TColor m_brushColor;
};

// Cells a series takes its points from: one point per cell of Values in
// reading order (row by row), its label from the cell at the same place in
// reading order of Labels (none when empty).
struct TChartCellSource
{
    int Series = 0;
    TGridRange Values;
    TGridRange Labels;
    bool operator==(const TChartCellSource &) const = default;
};

// The holder of one chart: its model, the adapters of its two titles and
// the cells its series come from. It belongs to its chart control.
class TVorChart
{
public:
    explicit TVorChart(TNewChart &chart);
    ~TVorChart();
    TVorChart(const TVorChart &) = delete;
    TVorChart &operator=(const TVorChart &) = delete;

    TNewChart &Chart() const { return m_chart; }
    TChartModel &Model() { return m_model; }
    const TChartModel &Model() const { return m_model; }
    TVorChartTitle &TitleAdapter() { return *m_titleAdapter; }
    TVorChartTitle &FootAdapter() { return *m_footAdapter; }

    // Objects whose life ends with the chart.
    std::vector<std::unique_ptr<QObject>> OwnedObjects;
    void ClearOwnedObjects() { OwnedObjects.clear(); }
    // The adapters take the titles' current values.
    void SyncTitleAdapters();

    // Replaces the model by a chart block; false, the chart unchanged, when
    // the bytes are no chart block. A damaged block keeps what was read.
    bool LoadBlock(ByteStream &stream);
    // The block of the chart as it is, its size the control's.
    QByteArray SaveBlock();

    // --- series from cells
    // The series (created as a line series when the model has fewer) takes
    // its points from the cells of values, and their labels from labels;
    // from now on it follows them.
    void TakeSeriesFromCells(int series, const TGridRange &values, const TGridRange &labels = TGridRange());
    const std::vector<TChartCellSource> &CellSources() const { return m_sources; }
    void ClearCellSources() { m_sources.clear(); }
    // Reads every source's cells again; true when a point changed.
    bool RefreshFromCells();
    // Whether a change of the sheet touches a source.
    bool TouchesSources(const TSheetDamage &damage) const;
    // Sources follow inserted, removed and moved lines.
    void ShiftSources(TAxisKind axis, int first, int count, bool inserted);
    void MoveSources(TAxisKind axis, int from, int count, int to);

private:
    TCustomVorGrid *Grid() const;

    TNewChart &m_chart;
    TChartModel m_model;
    std::unique_ptr<TVorChartTitle> m_footAdapter;
    std::unique_ptr<TVorChartTitle> m_titleAdapter;
    std::vector<TChartCellSource> m_sources;
};

// The control a sheet makes for AddChart: a new TNewChart parented to it.
QWidget *MakeNewChart(TCustomVorGrid &grid);
