/*
 * Saves a chart model as a binary block and loads it back. The stream holds a magic number and a
 * version, a counted block of chart properties, the number of series, a counted block for each
 * series, then the points of the series in the same order, and last a trailer. Bytes that the
 * known fields leave over are kept in tails and the trailer and written back on saving. The points
 * come after the series blocks because their layout depends on each series' kind and YMandatory,
 * so those must be loaded first.
 */
#include "services/chart/ChartBlock.h"

#include <algorithm>

#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "services/chart/ChartModel.h"
#include "services/chart/ChartModel_p.h"

namespace {

constexpr quint16 ChartBlockMagic = 0x3060;
constexpr int ChartClassBytes = 8;
// Only the first points decide whether colours are written.
constexpr int ColorScanPoints = 10001;

// Bits of the one flags byte in front of a series' points; they hold for all its points alike. A
// series with X values and labels has 1 + 4 = 5.
enum : quint8 { PointsHaveX = 1, PointsHaveColors = 2, PointsHaveLabels = 4, PointsHaveMarkPositions = 8 };
// Eight int32 fields and one byte, 8 * 4 + 1 = 33, as VisitMarkPosition lists them. A field added
// there must be counted here too, or the size check in ReadPoints goes wrong.
constexpr int MarkPositionBytes = 33;

// The block's fields are listed once, in order, in the Visit functions
// below; a reading and a writing IO walk the same list, so that the two
// directions cannot drift apart.
class TReadIO
{
public:
    explicit TReadIO(ByteStream &stream) : m_stream(stream) {}
    // The reader takes plain references, so a model field of another type does not compile here,
    // while the writer's const references would quietly convert it.
    void Byte(quint8 &value) { value = m_stream.ReadUInt8(); }
    void Int32(qint32 &value) { value = m_stream.ReadInt32(); }
    void UInt32(quint32 &value) { value = m_stream.ReadUInt32(); }
    // A count of 0 or less is an empty text.
    void String(AnsiString &value)
    {
        const qint32 count = m_stream.ReadInt32();
        value = count > 0 ? m_stream.ReadBytes(count) : AnsiString();
    }
    void Fixed(QByteArray &value, int count) { value = m_stream.ReadBytes(count); }

private:
    ByteStream &m_stream;
};

// Has the same method names as TReadIO, but takes const references, so that the Visit functions
// also accept the const chart being saved.
class TWriteIO
{
public:
    explicit TWriteIO(ByteStream &stream) : m_stream(stream) {}
    void Byte(const quint8 &value) { m_stream.WriteUInt8(value); }
    void Int32(const qint32 &value) { m_stream.WriteInt32(value); }
    void UInt32(const quint32 &value) { m_stream.WriteUInt32(value); }
    void String(const AnsiString &value)
    {
        m_stream.WriteInt32(qint32(value.size()));
        m_stream.WriteBytes(value);
    }
    void Fixed(const QByteArray &value, int count)
    {
        // Writes exactly count bytes whatever the value's length: with a count of 8, 5 bytes get 3
        // zeros behind them and 10 bytes lose their last 2. The reader takes the same count
        // without a length in front.
        QByteArray bytes = value.left(count);
        bytes.append(count - bytes.size(), '\0');
        m_stream.WriteBytes(bytes);
    }

private:
    ByteStream &m_stream;
};

// P is deduced as a const type when writing and a plain one when reading. A pen takes 4 + 1 + 1 +
// 1 + 4 = 11 bytes.
template <class IO, class P>
void VisitPen(IO &io, P &pen)
{
    io.Int32(pen.Color);
    io.Byte(pen.Mode);
    io.Byte(pen.Style);
    io.Byte(pen.Visible);
    io.Int32(pen.Width);
}

// The size varies only with the name: 17 bytes, its length field included, and the name itself, so
// "Arial" makes 22.
template <class IO, class F>
void VisitFont(IO &io, F &font)
{
    io.String(font.Name);
    io.Int32(font.Size);
    io.Byte(font.Charset);
    io.Int32(font.Color);
    io.Byte(font.Bold);
    io.Byte(font.Italic);
    io.Byte(font.Underline);
    io.Byte(font.StrikeOut);
}

template <class IO, class T>
void VisitTitle(IO &io, T &title)
{
    io.Byte(title.AdjustFrame);
    io.Byte(title.Alignment);
    io.Int32(title.BrushColor);
    io.Byte(title.BrushStyle);
    io.Byte(title.Visible);
    io.String(title.Text);
    VisitFont(io, title.Font);
}

template <class IO, class W>
void VisitWall(IO &io, W &wall)
{
    io.Int32(wall.BrushColor);
    io.Byte(wall.BrushStyle);
    io.Int32(wall.Color);
    VisitPen(io, wall.Pen);
    io.Int32(wall.Size);
}

template <class IO, class A>
void VisitAxis(IO &io, A &axis)
{
    io.Byte(axis.Automatic);
    io.Byte(axis.AutomaticMaximum);
    io.Byte(axis.AutomaticMinimum);
    VisitPen(io, axis.Axis);
    io.String(axis.AxisValuesFormat);
    io.String(axis.DateTimeFormat);
    io.Byte(axis.ExactDateTime);
    VisitPen(io, axis.Grid);
    io.Byte(axis.GridCentered);
    // The Bits fields travel as raw 32-bit values, with no conversion to a number on the way, so
    // they come back bit for bit.
    io.UInt32(axis.IncrementBits);
    io.Byte(axis.Inverted);
    io.Byte(axis.Labels);
    io.Int32(axis.LabelsAngle);
    VisitFont(io, axis.LabelsFont);
    io.Byte(axis.LabelsMultiLine);
    io.Byte(axis.LabelsOnAxis);
    io.Int32(axis.LabelsSeparation);
    io.Int32(axis.LabelsSize);
    io.Byte(axis.LabelStyle);
    io.Byte(axis.Logarithmic);
    io.UInt32(axis.MaximumBits);
    io.UInt32(axis.MinimumBits);
    io.Int32(axis.MinorTickCount);
    io.Int32(axis.MinorTickLength);
    VisitPen(io, axis.MinorTicks);
    io.Byte(axis.RoundFirstLabel);
    io.Int32(axis.TickInnerLength);
    io.Int32(axis.TickLength);
    io.Byte(axis.TickOnLabelsOnly);
    VisitPen(io, axis.Ticks);
    VisitPen(io, axis.TicksInner);
    io.Int32(axis.TitleAngle);
    io.String(axis.TitleCaption);
    VisitFont(io, axis.TitleFont);
    io.Int32(axis.TitleSize);
    io.Byte(axis.Visible);
}

// The order of these lines is the format. A field moved or inserted shifts all that follow it, and
// since nothing in the block names the fields, a reader would not notice the shift.
template <class IO, class M>
void VisitProperties(IO &io, M &chart)
{
    io.Int32(chart.Color);
    io.Byte(chart.Enabled);
    io.Byte(chart.Visible);
    io.Byte(chart.View3D);
    io.Byte(chart.BevelOuter);
    io.Byte(chart.AxisVisible);
    io.Byte(chart.Legend.Visible);
    io.Int32(chart.Width);
    io.Int32(chart.Height);
    io.Byte(chart.Frame.Visible);
    VisitTitle(io, chart.Title);
    VisitTitle(io, chart.Foot);
    io.Byte(chart.View3DWalls);
    io.Byte(chart.ClipPoints);
    io.Byte(chart.AllowPanning);
    io.Byte(chart.ZoomAllow);
    io.Byte(chart.ZoomAnimated);
    io.Int32(chart.ZoomAnimatedSteps);
    io.Byte(chart.AutoSize);
    io.Int32(chart.BackColor);
    VisitWall(io, chart.BackWall);
    io.Byte(chart.BevelInner);
    io.Int32(chart.BevelWidth);
    io.Byte(chart.BorderStyle);
    io.Int32(chart.BorderWidth);
    io.Fixed(chart.ChartClass, ChartClassBytes);
    // This byte is there only for some charts, so IsNewChart must give the same answer here when
    // loading as when saving. By now only the version and the fields above have been loaded; no
    // field below may take part in the answer.
    if (chart.IsNewChart())
        io.Byte(chart.DrawBorder);
    VisitAxis(io, chart.BottomAxis);
    VisitWall(io, chart.BottomWall);
    io.Int32(chart.Chart3DPercent);
    io.Byte(chart.Cursor);
    VisitAxis(io, chart.DepthAxis);
    // Visits Frame.Visible a second time, as Legend.Visible is visited again further down. Both
    // places are part of the layout, and on reading the later value stands.
    VisitPen(io, chart.Frame);
    io.Byte(chart.Gradient.Direction);
    io.Int32(chart.Gradient.StartColor);
    io.Int32(chart.Gradient.EndColor);
    io.Byte(chart.Gradient.Visible);
    io.String(chart.Hint);
    VisitAxis(io, chart.LeftAxis);
    VisitWall(io, chart.LeftWall);
    io.Byte(chart.Legend.Alignment);
    io.Int32(chart.Legend.Color);
    io.Int32(chart.Legend.ColorWidth);
    VisitPen(io, chart.Legend.DividingLines);
    io.Int32(chart.Legend.FirstValue);
    VisitFont(io, chart.Legend.Font);
    VisitPen(io, chart.Legend.Frame);
    io.Int32(chart.Legend.HorizMargin);
    io.Byte(chart.Legend.Inverted);
    io.Byte(chart.Legend.LegendStyle);
    io.Byte(chart.Legend.ResizeChart);
    io.Int32(chart.Legend.ShadowColor);
    io.Int32(chart.Legend.ShadowSize);
    io.Byte(chart.Legend.TextStyle);
    io.Int32(chart.Legend.TopPos);
    io.Int32(chart.Legend.VertMargin);
    io.Byte(chart.Legend.Visible);
    io.Int32(chart.MarginBottom);
    io.Int32(chart.MarginLeft);
    io.Int32(chart.MarginRight);
    io.Int32(chart.MarginTop);
    io.Int32(chart.MaxPointsPerPage);
    io.Byte(chart.Monochrome);
    io.Int32(chart.Page);
    VisitAxis(io, chart.RightAxis);
    io.Byte(chart.ScaleLastPage);
    io.Byte(chart.ShowHint);
    VisitAxis(io, chart.TopAxis);
    io.Int32(chart.View3DOptions.Elevation);
    io.Int32(chart.View3DOptions.HorizOffset);
    io.Byte(chart.View3DOptions.Orthogonal);
    io.Int32(chart.View3DOptions.Rotation);
    io.Int32(chart.View3DOptions.Tilt);
    io.Int32(chart.View3DOptions.VertOffset);
    io.Int32(chart.View3DOptions.Zoom);
}

// The series block after its kind byte.
template <class IO, class S>
void VisitSeries(IO &io, S &series)
{
    io.Byte(series.MarksVisible);
    io.Byte(series.MarksStyle);
    io.Int32(series.MarksArrowLength);
    VisitPen(io, series.MarksArrow);
    io.Int32(series.MarksBackColor);
    io.Byte(series.MarksClip);
    VisitFont(io, series.MarksFont);
    io.Byte(series.MarksTransparent);
    VisitPen(io, series.MarksFrame);
    io.String(series.PercentFormat);
    io.Int32(series.SeriesColor);
    io.Byte(series.ShowInLegend);
    io.String(series.Title);
    io.String(series.ValueFormat);
    io.Byte(series.VertAxis);
    io.Byte(series.Active);
    // Also decides which of X and Y goes in front in the point lists, see OtherValue.
    io.Byte(series.YMandatory);
    io.Byte(series.ColorEachPoint);
    io.Byte(series.Cursor);
    io.Byte(series.HorizAxis);
}

template <class IO, class P>
void VisitMarkPosition(IO &io, P &position)
{
    io.Int32(position.ArrowFromX);
    io.Int32(position.ArrowFromY);
    io.Int32(position.ArrowToX);
    io.Int32(position.ArrowToY);
    io.Byte(position.Custom);
    io.Int32(position.Height);
    io.Int32(position.LeftTopX);
    io.Int32(position.LeftTopY);
    io.Int32(position.Width);
}

// An int32 length and that many bytes, both checked against what is left.
bool ReadCountedBlock(ByteStream &stream, QByteArray &block)
{
    if (!stream.CanRead(4))
        return false;
    const qint32 length = stream.ReadInt32();
    if (length < 0 || !stream.CanRead(length))
        return false;
    // The whole block is taken before its fields are looked at, so the stream stands at the next
    // block even if parsing this one fails. A length of 0 is allowed and gives an empty block.
    block = stream.ReadBytes(length);
    return true;
}

// The block is built in memory first because its length goes in front of it.
void WriteCountedBlock(ByteStream &stream, const MemoryStream &block)
{
    stream.WriteInt32(qint32(block.Size()));
    stream.WriteBytes(block.Data());
}

// Reads the fields of a sub-block; what its fields do not use is its tail.
// False when the block ended before its fields did.
template <class Fields>
bool ReadSubBlock(const QByteArray &bytes, QByteArray &tail, Fields fields)
{
    // A stream of its own keeps the fields from reading on into whatever follows the block.
    MemoryStream block(bytes);
    TReadIO io(block);
    try {
        fields(io);
    } catch (const EReadError &) {
        // Fields read before the end keep their new values and the others stay as they were; there
        // is nothing left over to keep.
        tail.clear();
        return false;
    }
    // If the fields use 100 of 120 bytes, the last 20 become the tail.
    tail = bytes.mid(block.Position());
    return true;
}

// The value in front of the main value: X for ordinary series, Y for those
// whose main values are X.
double OtherValue(const TChartSeries &series, const TChartPoint &point)
{
    return series.YMandatory ? point.X : point.Y;
}

double MainValue(const TChartSeries &series, const TChartPoint &point)
{
    return series.YMandatory ? point.Y : point.X;
}

void WritePoints(ByteStream &stream, const TChartSeries &series)
{
    const int count = int(series.Points.size());
    // The number of further values is not stored: reader and writer both derive it from the kind,
    // so a changed answer for a kind makes its saved points unreadable.
    const int more = FurtherValueLists(series.Kind);
    quint8 flags = PointsHaveLabels;
    // X values are written only where they are not the points' indexes, so
    // that values that are no indexes (scatter points, Gantt starts, arrow
    // tails) come back.
    for (int i = 0; i < count; ++i) {
        const double other = OtherValue(series, series.Points[size_t(i)]);
        // Values 0, 1, 2 are left out; with 0, 1, 5 the loop stops at the third point and the
        // values of all points are written. A NaN equals no index, so it is written too.
        if (!(other == double(i))) {
            flags |= PointsHaveX;
            break;
        }
    }
    for (int i = 0; i < std::min(count, ColorScanPoints); ++i) {
        const TColor color = series.Points[size_t(i)].Color;
        // The series' colour and clDefault do not count as a colour of the point's own. Once the
        // flag is set, each point carries its colour, including those behind the scanned ones.
        if (color != series.SeriesColor && color != clDefault) {
            flags |= PointsHaveColors;
            break;
        }
    }
    // Positions are written only if there is exactly one for each point, since the reader expects
    // one with every point once the flag is set.
    const bool positions = count > 0 && series.MarkPositions.size() == size_t(count);
    if (positions)
        flags |= PointsHaveMarkPositions;

    TWriteIO io(stream);
    stream.WriteUInt8(flags);
    stream.WriteInt32(count);
    for (int i = 0; i < count; ++i) {
        const TChartPoint &point = series.Points[size_t(i)];
        if (flags & PointsHaveX)
            stream.WriteDouble(OtherValue(series, point));
        stream.WriteDouble(MainValue(series, point));
        if (flags & PointsHaveColors)
            stream.WriteInt32(point.Color);
        // The length goes into a single byte, so MaxChartLabelBytes must not exceed 255, and the
        // size is taken after the cut.
        const AnsiString label = CutAnsiAtCharBoundary(point.Label, MaxChartLabelBytes);
        stream.WriteUInt8(quint8(label.size()));
        stream.WriteBytes(label);
        // A point with fewer further values than its kind asks for is filled up with 0.0, and
        // surplus ones are dropped, so that each point has the layout the reader computes.
        for (int m = 0; m < more; ++m)
            stream.WriteDouble(m < int(point.More.size()) ? point.More[size_t(m)] : 0.0);
        if (positions)
            VisitMarkPosition(io, series.MarkPositions[size_t(i)]);
    }
}

// False when the block was cut short; the points read so far stay.
bool ReadPoints(ByteStream &stream, TChartSeries &series)
{
    if (!stream.CanRead(5))
        return false;
    const quint8 flags = stream.ReadUInt8();
    const qint32 count = stream.ReadInt32();
    const int more = FurtherValueLists(series.Kind);
    // The least a point can take, counting a label as its length byte only. With X values and
    // labels and no further lists that is 8 + 8 + 1 = 17 bytes, so 100 points need at least 1700.
    const qint64 pointBytes = 8 + ((flags & PointsHaveX) ? 8 : 0) + ((flags & PointsHaveColors) ? 4 : 0) +
                              ((flags & PointsHaveLabels) ? 1 : 0) + 8 * more +
                              ((flags & PointsHaveMarkPositions) ? MarkPositionBytes : 0);
    // The product is taken in 64 bits so that a large count cannot overflow it, and it is checked
    // before the reserve below asks for memory.
    if (count < 0 || qint64(count) * pointBytes > stream.Remaining())
        return false;
    series.Points.clear();
    series.MarkPositions.clear();
    series.Points.reserve(size_t(count));
    TReadIO io(stream);
    try {
        for (qint32 i = 0; i < count; ++i) {
            TChartPoint point;
            const double other = (flags & PointsHaveX) ? stream.ReadDouble() : double(i);
            const double main = stream.ReadDouble();
            // The reverse of OtherValue and MainValue: the pair 3, 7.5 becomes X 3 and Y 7.5 if
            // YMandatory is set, and X 7.5 and Y 3 if not.
            point.X = series.YMandatory ? other : main;
            point.Y = series.YMandatory ? main : other;
            if (flags & PointsHaveColors)
                point.Color = stream.ReadInt32();
            if (flags & PointsHaveLabels)
                point.Label = stream.ReadBytes(stream.ReadUInt8());
            point.More.resize(size_t(more));
            for (double &value : point.More)
                value = stream.ReadDouble();
            if (flags & PointsHaveMarkPositions) {
                TChartMarkPosition position;
                VisitMarkPosition(io, position);
                series.MarkPositions.push_back(position);
            }
            // Added only once all its parts are read, so a point that is cut short does not get
            // into the list.
            series.Points.push_back(std::move(point));
        }
    } catch (const EReadError &) {
        // Labels are the only part whose size the count check cannot know.
        series.MarkPositions.clear();
        return false;
    }
    return true;
}

} // namespace

void SaveChartToStream(const TChartModel &chart, ByteStream &stream)
{
    stream.WriteUInt16(ChartBlockMagic);
    stream.WriteUInt16(chart.BlockVersion);

    MemoryStream block;
    // Stays bound to block, which is cleared and filled again for each series below.
    TWriteIO blockIO(block);
    VisitProperties(blockIO, chart);
    // The tail goes inside the counted block, so the length covers it and the next load finds it
    // behind the known fields again.
    block.WriteBytes(chart.PropertyTail);
    WriteCountedBlock(stream, block);

    stream.WriteInt32(qint32(chart.Series.size()));
    for (const TChartSeries &series : chart.Series) {
        block.Clear();
        // The kind stands outside VisitSeries because the loader must check it before it makes a
        // series.
        block.WriteUInt8(quint8(series.Kind));
        VisitSeries(blockIO, series);
        block.WriteBytes(series.Tail);
        WriteCountedBlock(stream, block);
    }
    for (const TChartSeries &series : chart.Series)
        WritePoints(stream, series);
    stream.WriteBytes(chart.Trailer);
}

QByteArray ChartBlockBytes(const TChartModel &chart)
{
    MemoryStream stream;
    SaveChartToStream(chart, stream);
    return stream.Data();
}

TChartBlockResult LoadChartFromStream(TChartModel &chart, ByteStream &stream)
{
    const qint64 start = stream.Position();
    if (!stream.CanRead(2) || stream.ReadUInt16() != ChartBlockMagic) {
        // Nothing of the chart has been changed yet, and the stream is back where it was, so the
        // caller can try to read something else from it. After this point the old series are gone,
        // and a damaged block leaves what was read so far.
        stream.SetPosition(start);
        return TChartBlockResult::NotAChart;
    }
    chart.Series.clear();
    chart.PropertyTail.clear();
    chart.Trailer.clear();
    if (!stream.CanRead(2))
        return TChartBlockResult::Damaged;
    chart.BlockVersion = stream.ReadUInt16();

    bool whole = true;
    QByteArray bytes;
    // Without a usable length the start of the next block is unknown, so loading ends here. A
    // block that is merely too short for its fields only clears whole, and loading goes on.
    if (!ReadCountedBlock(stream, bytes))
        return TChartBlockResult::Damaged;
    whole &= ReadSubBlock(bytes, chart.PropertyTail, [&](TReadIO &io) { VisitProperties(io, chart); });

    if (!stream.CanRead(4))
        return TChartBlockResult::Damaged;
    const qint32 count = stream.ReadInt32();
    // Every series block has at least its length.
    if (count < 0 || qint64(count) * 4 > stream.Remaining())
        return TChartBlockResult::Damaged;
    for (qint32 i = 0; i < count; ++i) {
        if (!ReadCountedBlock(stream, bytes))
            return TChartBlockResult::Damaged;
        // A kind this reader does not know makes no series.
        if (bytes.isEmpty() || quint8(bytes[0]) >= ChartSeriesKindCount) {
            whole = false;
            continue;
        }
        TChartSeries series;
        series.Kind = TChartSeriesKind(quint8(bytes[0]));
        // mid(1) steps over the kind byte. The &= always evaluates its right side, so the series
        // is read even if an earlier block was already found damaged.
        whole &= ReadSubBlock(bytes.mid(1), series.Tail, [&](TReadIO &io) { VisitSeries(io, series); });
        chart.Series.push_back(std::move(series));
    }

    // A stream that ends after the series blocks is accepted, and its series simply have no
    // points.
    if (stream.Remaining() > 0) {
        for (TChartSeries &series : chart.Series) {
            // The lists have no total length in front, so after a broken one the next cannot be
            // found.
            if (!ReadPoints(stream, series))
                return TChartBlockResult::Damaged;
        }
        // Takes all that is left in the stream, so nothing meant for another reader may follow the
        // chart in it.
        chart.Trailer = stream.ReadBytes(stream.Remaining());
    }
    return whole ? TChartBlockResult::Whole : TChartBlockResult::Damaged;
}
