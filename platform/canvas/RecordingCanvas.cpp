/*
 * Turns canvas calls into log entries instead of pixels. A drawing override goes through Record,
 * which appends an entry with the state in force, and then fills in the arguments of that call.
 * The clip overrides also pass the call on to Canvas, which keeps the real clip, so the ClipBox of
 * later entries follows it. Text is still measured, for the pen position and for the result of
 * DrawText. Entries stay in m_calls in call order until ClearCalls, and ToString renders one of
 * them for Log.
 */
#include "platform/canvas/RecordingCanvas.h"

#include <QImage>
#include <QPixmap>

namespace {
QString RectText(const QRect &r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(RightEdge(r)).arg(BottomEdge(r));
}
} // namespace

QString RecordingCanvas::Call::ToString() const
{
    // Prints only what belongs to the named method; pen, brush, font and clip box are left out. A
    // line from (0,0) to (5,7) gives LineTo(5,7), without its start.
    QStringList args;
    if (Name == QLatin1String("LineTo")) {
        args << QStringLiteral("%1,%2").arg(Point.x()).arg(Point.y());
    } else if (Name == QLatin1String("TextOut")) {
        args << QStringLiteral("%1,%2").arg(Point.x()).arg(Point.y()) << (u'"' + Text + u'"');
    } else if (Name == QLatin1String("TextRect")) {
        args << RectText(Rect) << QStringLiteral("%1,%2").arg(Point.x()).arg(Point.y()) << (u'"' + Text + u'"');
    } else if (Name == QLatin1String("DrawText")) {
        args << (u'"' + Text + u'"') << RectText(Rect) << (QStringLiteral("0x") + QString::number(Flags, 16));
    } else if (Name == QLatin1String("Polyline") || Name == QLatin1String("Polygon")) {
        for (const QPoint &p : Points)
            args << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    } else if (Name == QLatin1String("SetPixel")) {
        args << QStringLiteral("%1,%2").arg(Point.x()).arg(Point.y()) << QString::number(Color, 16);
    } else if (Name == QLatin1String("DrawFrameControl")) {
        args << RectText(Rect) << (QStringLiteral("0x") + QString::number(Flags, 16));
    } else if (Name == QLatin1String("Draw")) {
        args << QStringLiteral("%1,%2").arg(Point.x()).arg(Point.y());
    } else if (Name == QLatin1String("RemoveClip") || Name == QLatin1String("RestoreClip")) {
    } else {
        // Serves the calls that carry a plain rectangle, and any name not handled above. CopyRect
        // shows its destination here, not its source.
        args << RectText(Rect);
    }
    return Name + u'(' + args.join(QLatin1Char(',')) + u')';
}

RecordingCanvas::RecordingCanvas(const QRect &bounds, int dpiX, int dpiY) : m_bounds(bounds)
{
    SetDpi(dpiX, dpiY);
}

RecordingCanvas::~RecordingCanvas() = default;

QList<RecordingCanvas::Call> RecordingCanvas::CallsNamed(const QString &name) const
{
    // The name must match exactly, so asking for "Draw" does not bring DrawText entries. The
    // result holds copies, which outlive ClearCalls.
    QList<Call> out;
    for (const Call &c : m_calls)
        if (c.Name == name)
            out.append(c);
    return out;
}

QStringList RecordingCanvas::Log() const
{
    QStringList out;
    for (const Call &c : m_calls)
        out.append(c.ToString());
    return out;
}

// Copies the state at the moment of the call, so a later change of pen or font does not reach back
// into the log. The reference points into m_calls and may dangle after the next append, so fill in
// the entry before recording again.
RecordingCanvas::Call &RecordingCanvas::Record(const QString &name)
{
    Call call;
    call.Name = name;
    call.Pen = m_pen;
    call.Brush = m_brush;
    call.Font = m_font;
    call.ClipBox = ClipBox();
    m_calls.append(call);
    return m_calls.last();
}

void RecordingCanvas::LineTo(int x, int y)
{
    Call &c = Record(QStringLiteral("LineTo"));
    // Saved before m_penPos moves on: after LineTo(3,4), a LineTo(9,4) is logged with From (3,4).
    c.From = m_penPos;
    c.Point = QPoint(x, y);
    m_penPos = QPoint(x, y);
}

void RecordingCanvas::Polyline(const QPolygon &points)
{
    Record(QStringLiteral("Polyline")).Points = points;
}

void RecordingCanvas::Polygon(const QPolygon &points)
{
    Record(QStringLiteral("Polygon")).Points = points;
}

void RecordingCanvas::Rectangle(const QRect &r)
{
    Record(QStringLiteral("Rectangle")).Rect = r;
}

void RecordingCanvas::Ellipse(const QRect &r)
{
    Record(QStringLiteral("Ellipse")).Rect = r;
}

void RecordingCanvas::FillRect(const QRect &r)
{
    Record(QStringLiteral("FillRect")).Rect = r;
}

void RecordingCanvas::FrameRect(const QRect &r)
{
    Record(QStringLiteral("FrameRect")).Rect = r;
}

void RecordingCanvas::SetPixel(int x, int y, TColor color)
{
    Call &c = Record(QStringLiteral("SetPixel"));
    c.Point = QPoint(x, y);
    c.Color = color;
}

TColor RecordingCanvas::GetPixel(int, int) const
{
    return clNone;
}

void RecordingCanvas::TextOut(int x, int y, const QString &text)
{
    Call &c = Record(QStringLiteral("TextOut"));
    c.Point = QPoint(x, y);
    c.Text = text;
    // The pen ends to the right of the text: x 10 and a width of 30 leave it at x 40, where a
    // following LineTo starts.
    m_penPos = QPoint(x + TextWidth(text), y);
}

void RecordingCanvas::TextRect(const QRect &r, int x, int y, const QString &text)
{
    Call &c = Record(QStringLiteral("TextRect"));
    c.Rect = r;
    c.Point = QPoint(x, y);
    c.Text = text;
}

int RecordingCanvas::DrawText(const QString &text, QRect &rect, int format)
{
    Call &c = Record(QStringLiteral("DrawText"));
    // Copied before LayoutText is handed the caller's rectangle, so the log holds it as it was
    // passed in.
    c.Rect = rect;
    c.Text = text;
    c.Flags = format;
    std::vector<TextLine> lines;
    return LayoutText(text, rect, format, lines);
}

void RecordingCanvas::DrawPicture(const QRect &r, const Picture &)
{
    Record(QStringLiteral("DrawPicture")).Rect = r;
}

void RecordingCanvas::StretchDraw(const QRect &r, const QImage &)
{
    Record(QStringLiteral("StretchDraw")).Rect = r;
}

void RecordingCanvas::Draw(int x, int y, const QPixmap &pixmap)
{
    Call &c = Record(QStringLiteral("Draw"));
    c.Point = QPoint(x, y);
    c.Rect = QRect(QPoint(x, y), pixmap.size());
}

void RecordingCanvas::Draw(int x, int y, const QImage &image)
{
    Call &c = Record(QStringLiteral("Draw"));
    c.Point = QPoint(x, y);
    c.Rect = QRect(QPoint(x, y), image.size());
}

void RecordingCanvas::CopyRect(const QRect &dest, const QImage &, const QRect &source)
{
    Call &c = Record(QStringLiteral("CopyRect"));
    c.Rect = dest;
    // Rect already holds the destination, so the source goes into Points as two corners.
    c.Points = QPolygon(QList<QPoint>{source.topLeft(), QPoint(RightEdge(source), BottomEdge(source))});
}

void RecordingCanvas::DrawFocusRect(const QRect &r)
{
    Record(QStringLiteral("DrawFocusRect")).Rect = r;
}

void RecordingCanvas::DrawFrameControl(const QRect &r, int type, int state)
{
    Call &c = Record(QStringLiteral("DrawFrameControl"));
    c.Rect = r;
    c.Flags = state;
    c.Type = type;
}

void RecordingCanvas::RestoreClip(const ClipState &state)
{
    // Applied first and recorded second, so this entry's ClipBox is the clip after restoring.
    Canvas::RestoreClip(state);
    Record(QStringLiteral("RestoreClip"));
}

void RecordingCanvas::IntersectClipRect(const QRect &r)
{
    // Recorded before the clip narrows: ClipBox is the old clip and Rect the argument. The next
    // entry shows the combined clip.
    Record(QStringLiteral("IntersectClipRect")).Rect = r;
    Canvas::IntersectClipRect(r);
}

void RecordingCanvas::ExcludeClipRect(const QRect &r)
{
    Record(QStringLiteral("ExcludeClipRect")).Rect = r;
    Canvas::ExcludeClipRect(r);
}

void RecordingCanvas::SelectClipRect(const QRect &r)
{
    Record(QStringLiteral("SelectClipRect")).Rect = r;
    Canvas::SelectClipRect(r);
}

void RecordingCanvas::SelectClipRegion(const QRegion &region)
{
    // Only the bounding box is logged, so an L-shaped region looks like its enclosing rectangle.
    Record(QStringLiteral("SelectClipRegion")).Rect = region.boundingRect();
    Canvas::SelectClipRegion(region);
}

void RecordingCanvas::RemoveClip()
{
    Canvas::RemoveClip();
    Record(QStringLiteral("RemoveClip"));
}
