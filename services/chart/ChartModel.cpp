/*
 * Turns the chart model's stored block values into what callers work with, and back. Texts are
 * held as ANSI bytes and axis limits as the bits of 4-byte floats, so the getters and setters
 * convert on each call and what is read back may be narrower than what was set. Series are built
 * through the model: AddSeries fixes the kind, which AddXY then needs to size each point's further
 * values. PointColor resolves a colour from the point, the palette or the series.
 */
#include "services/chart/ChartModel.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "services/chart/ChartModel_p.h"

namespace {

// The four bytes an axis limit keeps: a 4-byte float, read back as one.
quint32 FloatBits(double value)
{
    // Precision is lost here: 0.1 reads back as about 0.100000001.
    const float f = float(value);
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

double FromFloatBits(quint32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return double(f);
}

} // namespace

AnsiString CutAnsiAtCharBoundary(const AnsiString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    // Code page 936 characters are one byte, or a lead byte 0x81-0xFE and a
    // trail byte.
    qsizetype end = 0;
    // Walked from the start because a trail byte can also lie in the lead range, so the byte at
    // the limit alone doesn't tell where a character begins. With two 2-byte characters and limit
    // 3, the second would end at 4, so 2 bytes are kept.
    while (end < text.size()) {
        const auto c = static_cast<unsigned char>(text[end]);
        // A lead byte with nothing after it counts as one byte, which keeps end within the text.
        const qsizetype width = (c >= 0x81 && c <= 0xFE && end + 1 < text.size()) ? 2 : 1;
        if (end + width > limit)
            break;
        end += width;
    }
    return text.left(end);
}

int FurtherValueLists(TChartSeriesKind kind)
{
    switch (kind) {
    case TChartSeriesKind::Gantt:
    case TChartSeriesKind::Arrow:
        return 2;
    case TChartSeriesKind::Bubble:
        return 1;
    default:
        return 0;
    }
}

FontData TChartFont::ToFontData() const
{
    FontData font;
    font.Name = FromAnsi(Name);
    // Sizes from a block are drawn within reason: 0 is the default size,
    // a negative size (a pixel height) counts by its magnitude.
    font.Size = Size == 0 ? 8 : int(std::clamp<qint64>(std::abs(qint64(Size)), 1, MaxChartFontSize));
    font.Charset = Charset;
    font.Color = Color;
    // Any non-zero flag counts as set, so a byte kept as 2 still gives bold.
    font.Style = (Bold ? fsBold : 0) | (Italic ? fsItalic : 0) | (Underline ? fsUnderline : 0) |
                 (StrikeOut ? fsStrikeOut : 0);
    return font;
}

void TChartFont::Assign(const FontData &font)
{
    Name = ToAnsi(font.Name);
    Size = font.Size;
    Charset = font.Charset;
    Color = font.Color;
    Bold = font.IsBold();
    Italic = font.IsItalic();
    Underline = font.IsUnderline();
    StrikeOut = font.IsStrikeOut();
}

QString TChartTitle::GetText() const
{
    return FromAnsi(Text);
}

void TChartTitle::SetText(const QString &text)
{
    // The lines of a title as one text: CR LF between them.
    QString joined = text;
    // CR LF must be folded first; otherwise its CR and LF would each become a line break and
    // double the line.
    joined.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    joined.replace(u'\r', u'\n');
    joined.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    Text = ToAnsi(joined);
}

double TChartAxis::Increment() const
{
    return FromFloatBits(IncrementBits);
}

double TChartAxis::Maximum() const
{
    return FromFloatBits(MaximumBits);
}

double TChartAxis::Minimum() const
{
    return FromFloatBits(MinimumBits);
}

void TChartAxis::SetIncrement(double value)
{
    IncrementBits = FloatBits(value);
}

void TChartAxis::SetMaximum(double value)
{
    MaximumBits = FloatBits(value);
}

void TChartAxis::SetMinimum(double value)
{
    MinimumBits = FloatBits(value);
}

QString TChartPoint::GetLabel() const
{
    return FromAnsi(Label);
}

void TChartPoint::SetLabel(const QString &label)
{
    // Cut after conversion, as the limit counts bytes: 200 two-byte characters keep 127 of them,
    // 254 bytes.
    Label = CutAnsiAtCharBoundary(ToAnsi(label), MaxChartLabelBytes);
}

QString TChartSeries::GetTitle() const
{
    return FromAnsi(Title);
}

void TChartSeries::SetTitle(const QString &title)
{
    Title = ToAnsi(title);
}

void TChartSeries::AddXY(double x, double y, const QString &label, TColor color)
{
    TChartPoint point;
    point.X = x;
    point.Y = y;
    point.Color = color;
    point.SetLabel(label);
    // Sized by the kind at this moment, so set Kind before adding points; a later change leaves
    // existing points with their old count.
    point.More.assign(size_t(FurtherValueLists(Kind)), 0.0);
    Points.push_back(std::move(point));
    // Marks put by hand belonged to the points as they were.
    MarkPositions.clear();
}

void TChartSeries::Clear()
{
    Points.clear();
    MarkPositions.clear();
}

TChartModel::TChartModel()
{
    Title.Text = "TChart";
    Title.Font.Color = clBlue;
    Foot.Font.Color = clRed;
    Foot.Font.Italic = 1;
    BackWall.Pen.Visible = 0;
    BackWall.BrushStyle = 1; // bsClear
    LeftAxis.TitleAngle = 90;
    RightAxis.TitleAngle = 270;
}

TChartSeries &TChartModel::AddSeries(TChartSeriesKind kind)
{
    TChartSeries series;
    series.Kind = kind;
    // The size before the append is the new series' index: the first gets red, the second green.
    series.SeriesColor = ChartPaletteColor(int(Series.size()));
    series.YMandatory = kind == TChartSeriesKind::HorizBar ? 0 : 1;
    series.ColorEachPoint = kind == TChartSeriesKind::Pie ? 1 : 0;
    Series.push_back(std::move(series));
    // The reference points into the vector, so a later AddSeries may invalidate it.
    return Series.back();
}

TColor ChartPaletteColor(int index)
{
    static constexpr TColor Palette[] = {clRed,    clGreen, clYellow, clBlue,   clWhite,  clGray,
                                         clFuchsia, clTeal, clNavy,   clMaroon, clLime,   clOlive,
                                         clPurple, clSilver, clAqua,  clBlack};
    constexpr int count = int(sizeof Palette / sizeof Palette[0]);
    // The second modulo brings negative indexes into range: -1 gives 15, black, while 16 wraps to
    // 0, red.
    return Palette[((index % count) + count) % count];
}

TColor PointColor(const TChartSeries &series, int index)
{
    // An index without a point is allowed and falls through to the palette or series colour.
    if (index >= 0 && index < int(series.Points.size())) {
        const TColor own = series.Points[size_t(index)].Color;
        if (own != clDefault && own != clNone)
            return own;
    }
    return series.ColorEachPoint ? ChartPaletteColor(index) : series.SeriesColor;
}
