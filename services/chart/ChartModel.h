#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "model/CellRec.h"
#include "platform/text/AnsiText.h"
#include "platform/Color.h"
#include "platform/fonts/FontData.h"

// The data of one chart: every field of its chart block (ChartBlock.h), so
// that a block read and written again comes out byte for byte. Byte fields
// are kept as the bytes they were (a flag stored as 2 stays 2), texts as
// their ANSI bytes, and the axis limits as the four bytes the block keeps of
// them. Defaults are those of a new chart.

// Series kinds in the order of their numbers in the block.
enum class TChartSeriesKind : quint8 {
    Line,      // TLineSeries
    Area,      // TAreaSeries
    Point,     // TPointSeries
    Bar,       // TBarSeries
    HorizBar,  // THorizBarSeries
    Pie,       // TPieSeries
    Shape,     // TChartShape
    FastLine,  // TFastLineSeries
    Arrow,     // TArrowSeries
    Gantt,     // TGanttSeries
    Bubble,    // TBubbleSeries
};
constexpr int ChartSeriesKindCount = 11;

// The value lists a kind has beyond X and Y, in list order: Gantt end values
// and next tasks, arrow end X and end Y, bubble radii.
int FurtherValueLists(TChartSeriesKind kind);

// Mark styles (what a mark says).
enum : quint8 {
    smsValue,
    smsPercent,
    smsLabel,
    smsLabelPercent,
    smsLabelValue,
    smsLegend,
    smsPercentTotal,
    smsLabelPercentTotal,
    smsXValue,
};

// Legend alignments.
enum : quint8 { laLeft, laRight, laTop, laBottom };

struct TChartPen
{
    TColor Color = clBlack;
    quint8 Mode = 4; // pmCopy
    quint8 Style = 0; // psSolid
    quint8 Visible = 1;
    qint32 Width = 1;
    bool operator==(const TChartPen &) const = default;
};

struct TChartFont
{
    AnsiString Name = "Arial";
    qint32 Size = 8;
    quint8 Charset = DEFAULT_CHARSET;
    TColor Color = clBlack;
    quint8 Bold = 0;
    quint8 Italic = 0;
    quint8 Underline = 0;
    quint8 StrikeOut = 0;
    bool operator==(const TChartFont &) const = default;

    FontData ToFontData() const;
    void Assign(const FontData &font);
};

struct TChartTitle
{
    quint8 AdjustFrame = 1;
    quint8 Alignment = taCenter; // TAlignment
    TColor BrushColor = clWhite;
    quint8 BrushStyle = 1; // bsClear
    quint8 Visible = 1;
    AnsiString Text; // lines joined by CR LF
    TChartFont Font;
    bool operator==(const TChartTitle &) const = default;

    QString GetText() const;
    void SetText(const QString &text);
};

struct TChartWall
{
    TColor BrushColor = clWhite;
    quint8 BrushStyle = 0; // bsSolid
    TColor Color = clDefault;
    TChartPen Pen;
    qint32 Size = 0;
    bool operator==(const TChartWall &) const = default;
};

struct TChartAxis
{
    quint8 Automatic = 1;
    quint8 AutomaticMaximum = 1;
    quint8 AutomaticMinimum = 1;
    TChartPen Axis{clBlack, 4, 0, 1, 2};
    AnsiString AxisValuesFormat = "#,##0.###";
    AnsiString DateTimeFormat;
    quint8 ExactDateTime = 1;
    TChartPen Grid{clGray, 4, 2, 1, 1}; // dotted
    quint8 GridCentered = 0;
    // The four bytes the block keeps of each limit: a 4-byte float of the
    // value when this program set it (Increment(), SetIncrement(), ...).
    quint32 IncrementBits = 0;
    quint8 Inverted = 0;
    quint8 Labels = 1;
    qint32 LabelsAngle = 0;
    TChartFont LabelsFont;
    quint8 LabelsMultiLine = 0;
    quint8 LabelsOnAxis = 1;
    qint32 LabelsSeparation = 10;
    qint32 LabelsSize = 0;
    quint8 LabelStyle = 0; // talAuto
    quint8 Logarithmic = 0;
    quint32 MaximumBits = 0;
    quint32 MinimumBits = 0;
    qint32 MinorTickCount = 3;
    qint32 MinorTickLength = 2;
    TChartPen MinorTicks;
    quint8 RoundFirstLabel = 1;
    qint32 TickInnerLength = 0;
    qint32 TickLength = 4;
    quint8 TickOnLabelsOnly = 1;
    TChartPen Ticks;
    TChartPen TicksInner;
    qint32 TitleAngle = 0;
    AnsiString TitleCaption;
    TChartFont TitleFont;
    qint32 TitleSize = 0;
    quint8 Visible = 1;
    bool operator==(const TChartAxis &) const = default;

    double Increment() const;
    double Maximum() const;
    double Minimum() const;
    void SetIncrement(double value);
    void SetMaximum(double value);
    void SetMinimum(double value);
};

struct TChartLegend
{
    quint8 Alignment = laRight;
    TColor Color = clWhite;
    qint32 ColorWidth = 12; // the symbol's width, percent of the text height
    TChartPen DividingLines{clBlack, 4, 0, 0, 1};
    qint32 FirstValue = 0;
    TChartFont Font;
    TChartPen Frame;
    qint32 HorizMargin = 0;
    quint8 Inverted = 0;
    quint8 LegendStyle = 0; // lsAuto
    quint8 ResizeChart = 1;
    TColor ShadowColor = clBlack;
    qint32 ShadowSize = 3;
    quint8 TextStyle = 1; // ltsLeftValue
    qint32 TopPos = 10;
    qint32 VertMargin = 0;
    quint8 Visible = 1;
    bool operator==(const TChartLegend &) const = default;
};

struct TChartGradient
{
    quint8 Direction = 0; // gdTopBottom
    TColor StartColor = clWhite;
    TColor EndColor = clYellow;
    quint8 Visible = 0;
    bool operator==(const TChartGradient &) const = default;
};

struct TChartView3DOptions
{
    qint32 Elevation = 345;
    qint32 HorizOffset = 0;
    quint8 Orthogonal = 1;
    qint32 Rotation = 345;
    qint32 Tilt = 0;
    qint32 VertOffset = 0;
    qint32 Zoom = 100;
    bool operator==(const TChartView3DOptions &) const = default;
};

// Where a mark was put by hand (client pixels of the chart).
struct TChartMarkPosition
{
    qint32 ArrowFromX = 0;
    qint32 ArrowFromY = 0;
    qint32 ArrowToX = 0;
    qint32 ArrowToY = 0;
    quint8 Custom = 0;
    qint32 Height = 0;
    qint32 LeftTopX = 0;
    qint32 LeftTopY = 0;
    qint32 Width = 0;
    bool operator==(const TChartMarkPosition &) const = default;
};

struct TChartPoint
{
    double X = 0;
    double Y = 0;
    TColor Color = clDefault; // clDefault: the series' colour
    AnsiString Label;
    std::vector<double> More; // FurtherValueLists(kind) values
    bool operator==(const TChartPoint &) const = default;

    QString GetLabel() const;
    // The label as the block can keep it: at most 255 bytes of code page
    // 936, cut before a character that would not fit whole.
    void SetLabel(const QString &label);
};

struct TChartSeries
{
    TChartSeriesKind Kind = TChartSeriesKind::Line;
    quint8 MarksVisible = 0;
    quint8 MarksStyle = smsLabel;
    qint32 MarksArrowLength = 8;
    TChartPen MarksArrow{clWhite, 4, 0, 1, 1};
    TColor MarksBackColor = 0x80FFFF;
    quint8 MarksClip = 0;
    TChartFont MarksFont;
    quint8 MarksTransparent = 0;
    TChartPen MarksFrame;
    AnsiString PercentFormat = "##0.## %";
    TColor SeriesColor = clRed;
    quint8 ShowInLegend = 1;
    AnsiString Title;
    AnsiString ValueFormat = "#,##0.###";
    quint8 VertAxis = 0; // aLeftAxis
    quint8 Active = 1;
    // The main values are the Y values (False for horizontal series, whose
    // main values are X).
    quint8 YMandatory = 1;
    quint8 ColorEachPoint = 0;
    quint8 Cursor = 0;
    quint8 HorizAxis = 1; // aBottomAxis
    // Bytes of the series block beyond the fields above, kept as read.
    QByteArray Tail;

    std::vector<TChartPoint> Points;
    // Either empty or one per point.
    std::vector<TChartMarkPosition> MarkPositions;

    bool operator==(const TChartSeries &) const = default;

    QString GetTitle() const;
    void SetTitle(const QString &title);
    // A point by (X, Y, label, colour), its further values 0.
    void AddXY(double x, double y, const QString &label = QString(), TColor color = clDefault);
    void Clear();
};

struct TChartModel
{
    // A new chart as the program makes one: white, without a bevel, 185 x
    // 105 pixels, its back wall's pen hidden.
    TChartModel();

    quint16 BlockVersion = 0x0120; // the block's second word, kept as read

    TColor Color = clWhite;
    quint8 Enabled = 1;
    quint8 Visible = 1;
    quint8 View3D = 1;
    quint8 BevelOuter = 0; // bvNone
    quint8 AxisVisible = 1;
    qint32 Width = 185;
    qint32 Height = 105;
    TChartTitle Title;
    TChartTitle Foot;
    quint8 View3DWalls = 1;
    quint8 ClipPoints = 1;
    quint8 AllowPanning = 3; // pmBoth
    quint8 ZoomAllow = 1;
    quint8 ZoomAnimated = 0;
    qint32 ZoomAnimatedSteps = 8;
    quint8 AutoSize = 0;
    TColor BackColor = clDefault;
    TChartWall BackWall;
    quint8 BevelInner = 0;
    qint32 BevelWidth = 1;
    quint8 BorderStyle = 0; // bsNone
    qint32 BorderWidth = 0;
    // "NewChart" (the program's own chart, followed by DrawBorder) or
    // "OldChart".
    QByteArray ChartClass = "NewChart";
    quint8 DrawBorder = 1;
    TChartAxis BottomAxis;
    TChartWall BottomWall;
    qint32 Chart3DPercent = 15;
    quint8 Cursor = 0;
    TChartAxis DepthAxis;
    TChartPen Frame; // Frame.Visible is its Visible
    TChartGradient Gradient;
    AnsiString Hint;
    TChartAxis LeftAxis;
    TChartWall LeftWall;
    TChartLegend Legend;
    qint32 MarginBottom = 4; // percent of the chart's height
    qint32 MarginLeft = 3;   // percent of its width
    qint32 MarginRight = 3;
    qint32 MarginTop = 4;
    qint32 MaxPointsPerPage = 0;
    quint8 Monochrome = 0;
    qint32 Page = 1;
    TChartAxis RightAxis;
    quint8 ScaleLastPage = 1;
    quint8 ShowHint = 0;
    TChartAxis TopAxis;
    TChartView3DOptions View3DOptions;
    // Bytes of the property block beyond its fields, and bytes after the
    // point blocks, kept as read.
    QByteArray PropertyTail;
    QByteArray Trailer;

    std::vector<TChartSeries> Series;

    bool operator==(const TChartModel &) const = default;

    bool IsNewChart() const { return ChartClass == "NewChart"; }
    // A series of the kind appended with its colour from the chart's palette.
    TChartSeries &AddSeries(TChartSeriesKind kind);
};

// The colour the chart gives its n-th series, and a point of a series that
// colours each point.
TColor ChartPaletteColor(int index);
// The colour a point is drawn in.
TColor PointColor(const TChartSeries &series, int index);
