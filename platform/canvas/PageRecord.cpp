/*
 * Records drawing as a list of calls and replays it onto another canvas. PageRecordCanvas builds
 * each Call through Add, which stamps it with the indices of the pen, brush, font and clip in
 * force; texts, polygons, images and the like go into side tables that the call's Item points to.
 * PageRecord::Play walks the list in order, sets target state only where an index changes, and
 * puts the target's own state back at the end. Tables are only appended to here, so indices
 * already stored in calls stay valid.
 */
#include "platform/canvas/PageRecord.h"

#include "platform/picture/Picture.h"

namespace {
// Index of value in table, appended when it differs from the last entry:
// drawing keeps its state for runs of calls, so the last entry is nearly
// always the one in force.
template <class T> uint32_t Intern(std::vector<T> &table, const T &value)
{
    // Only the last entry is compared, so pens A, B, A give indices 0, 1, 2: a value may repeat,
    // which costs space but leaves each index correct.
    if (table.empty() || !(table.back() == value))
        table.push_back(value);
    return uint32_t(table.size() - 1);
}
} // namespace

void PageRecord::Play(Canvas &target) const
{
    const CanvasPen pen = target.GetPen();
    const CanvasBrush brush = target.GetBrush();
    const FontData font = target.GetFont();
    const QPoint penPos = target.PenPos();
    const Canvas::ClipState outer = target.SaveClip();

    // Marks state as not yet set, so the first call sets pen, brush and font. The clip starts at 0
    // instead, because index 0 stands for the target's own clip, which is already in force.
    constexpr uint32_t none = UINT32_MAX;
    uint32_t penIn = none, brushIn = none, fontIn = none, clipIn = 0;
    for (const Call &c : m_calls) {
        if (c.Pen != penIn)
            target.SetPen(m_pens[penIn = c.Pen]);
        if (c.Brush != brushIn)
            target.SetBrush(m_brushes[brushIn = c.Brush]);
        if (c.Font != fontIn)
            target.SetFont(m_fonts[fontIn = c.Font]);
        if (c.Clip != clipIn) {
            clipIn = c.Clip;
            if (clipIn == 0) {
                target.RestoreClip(outer);
            } else {
                // A recorded clip may only narrow the target's. With an outer region spanning x 0
                // to 100 and a recorded one spanning x 50 to 150, drawing is confined to x 50 to
                // 100.
                Canvas::ClipState inside = m_clips[clipIn];
                if (outer.Active)
                    inside.Region = inside.Region.intersected(outer.Region);
                target.RestoreClip(inside);
            }
        }
        switch (c.Kind) {
        case Op::LineTo:
            // The target's pen position may have been moved by other calls, so each recorded line
            // carries its own start.
            target.MoveTo(c.From);
            target.LineTo(c.Point);
            break;
        case Op::Polyline:
            target.Polyline(m_polygons[size_t(c.Item)]);
            break;
        case Op::Polygon:
            target.Polygon(m_polygons[size_t(c.Item)]);
            break;
        case Op::Rectangle:
            target.Rectangle(c.Rect);
            break;
        case Op::Ellipse:
            target.Ellipse(c.Rect);
            break;
        case Op::FillRect:
            target.FillRect(c.Rect);
            break;
        case Op::FrameRect:
            target.FrameRect(c.Rect);
            break;
        case Op::SetPixel:
            target.SetPixel(c.Point.x(), c.Point.y(), TColor(c.Flags));
            break;
        case Op::TextOut:
            target.TextOut(c.Point.x(), c.Point.y(), m_texts[size_t(c.Item)]);
            break;
        case Op::TextRect:
            target.TextRect(c.Rect, c.Point.x(), c.Point.y(), m_texts[size_t(c.Item)]);
            break;
        case Op::DrawText: {
            // DrawText takes a non-const reference, so it gets a copy and the record stays
            // unchanged for the next playback.
            QRect rect = c.Rect;
            target.DrawText(m_texts[size_t(c.Item)], rect, c.Flags);
            break;
        }
        case Op::DrawPicture:
            target.DrawPicture(c.Rect, *m_pictures[size_t(c.Item)]);
            break;
        case Op::StretchDraw:
            target.StretchDraw(c.Rect, m_images[size_t(c.Item)]);
            break;
        case Op::DrawPixmap:
            target.Draw(c.Point.x(), c.Point.y(), m_pixmaps[size_t(c.Item)]);
            break;
        case Op::DrawImage:
            target.Draw(c.Point.x(), c.Point.y(), m_images[size_t(c.Item)]);
            break;
        case Op::CopyRect:
            target.CopyRect(c.Rect, m_images[size_t(c.Item)], QRect(c.From, c.Extent));
            break;
        case Op::DrawFocusRect:
            target.DrawFocusRect(c.Rect);
            break;
        case Op::DrawFrameControl:
            target.DrawFrameControl(c.Rect, c.Type, c.Flags);
            break;
        case Op::Deferred:
            target.DrawDeferred(m_deferred[size_t(c.Item)]);
            // It may have left any state behind: the next call sets its own.
            penIn = brushIn = fontIn = clipIn = none;
            break;
        }
    }

    target.SetPen(pen);
    target.SetBrush(brush);
    if (!m_calls.empty())
        target.SetFont(font);
    target.MoveTo(penPos);
    // After a trailing deferred call clipIn is none, so the outer clip is put back then too.
    if (clipIn != 0)
        target.RestoreClip(outer);
}

PageRecordCanvas::PageRecordCanvas(PageRecord &record, int dpiX, int dpiY) : m_record(record)
{
    SetDpi(dpiX, dpiY);
    // Slot 0 is a placeholder for "no clip", so active clips get indices from 1. A record that
    // already has clips keeps them, since its calls refer to them.
    if (m_record.m_clips.empty())
        m_record.m_clips.emplace_back();
}

PageRecordCanvas::~PageRecordCanvas() = default;

QRect PageRecordCanvas::Bounds() const
{
    if (m_record.m_size.isValid())
        return QRect(QPoint(0, 0), m_record.m_size);
    // Without a page size the record grows as it is drawn.
    return QRect(-0x1FFFFFF, -0x1FFFFFF, 0x3FFFFFE, 0x3FFFFFE);
}

void PageRecordCanvas::ClipChanged()
{
    // Active clips are appended on every change without comparison; calls recorded afterwards pick
    // up the new index through Add.
    if (!m_clip.Active) {
        m_clipIndex = 0;
        return;
    }
    m_record.m_clips.push_back(m_clip);
    m_clipIndex = uint32_t(m_record.m_clips.size() - 1);
}

// The returned reference points into m_calls and holds only until the next Add, which may
// reallocate the vector. Callers fill in just the fields that Play reads for their kind.
PageRecord::Call &PageRecordCanvas::Add(PageRecord::Op kind)
{
    PageRecord &r = m_record;
    PageRecord::Call call;
    call.Kind = kind;
    call.Pen = Intern(r.m_pens, m_pen);
    call.Brush = Intern(r.m_brushes, m_brush);
    call.Font = Intern(r.m_fonts, m_font);
    call.Clip = m_clipIndex;
    r.m_calls.push_back(call);
    return r.m_calls.back();
}

int PageRecordCanvas::AddText(const QString &text)
{
    m_record.m_texts.push_back(text);
    return int(m_record.m_texts.size() - 1);
}

void PageRecordCanvas::LineTo(int x, int y)
{
    PageRecord::Call &c = Add(PageRecord::Op::LineTo);
    c.From = m_penPos;
    c.Point = QPoint(x, y);
    // The pen moves on as the line is recorded: LineTo(10, 0) and then LineTo(10, 5) stores the
    // second line as starting at (10, 0).
    m_penPos = c.Point;
}

void PageRecordCanvas::Polyline(const QPolygon &points)
{
    m_record.m_polygons.push_back(points);
    Add(PageRecord::Op::Polyline).Item = int(m_record.m_polygons.size() - 1);
}

void PageRecordCanvas::Polygon(const QPolygon &points)
{
    m_record.m_polygons.push_back(points);
    Add(PageRecord::Op::Polygon).Item = int(m_record.m_polygons.size() - 1);
}

void PageRecordCanvas::Rectangle(const QRect &r)
{
    Add(PageRecord::Op::Rectangle).Rect = r;
}

void PageRecordCanvas::Ellipse(const QRect &r)
{
    Add(PageRecord::Op::Ellipse).Rect = r;
}

void PageRecordCanvas::FillRect(const QRect &r)
{
    Add(PageRecord::Op::FillRect).Rect = r;
}

void PageRecordCanvas::FrameRect(const QRect &r)
{
    Add(PageRecord::Op::FrameRect).Rect = r;
}

void PageRecordCanvas::SetPixel(int x, int y, TColor color)
{
    PageRecord::Call &c = Add(PageRecord::Op::SetPixel);
    c.Point = QPoint(x, y);
    // The colour travels in Flags, and Play casts it back to TColor.
    c.Flags = int(color);
}

TColor PageRecordCanvas::GetPixel(int, int) const
{
    // The record holds calls, not pixels, so every position answers clNone.
    return clNone;
}

void PageRecordCanvas::TextOut(int x, int y, const QString &text)
{
    const int item = AddText(text);
    PageRecord::Call &c = Add(PageRecord::Op::TextOut);
    c.Point = QPoint(x, y);
    c.Item = item;
    // The pen ends behind the text, so a following LineTo starts there: text 30 wide at x 10
    // leaves it at x 40.
    m_penPos = QPoint(x + TextWidth(text), y);
}

void PageRecordCanvas::TextRect(const QRect &r, int x, int y, const QString &text)
{
    const int item = AddText(text);
    PageRecord::Call &c = Add(PageRecord::Op::TextRect);
    c.Rect = r;
    c.Point = QPoint(x, y);
    c.Item = item;
}

int PageRecordCanvas::DrawText(const QString &text, QRect &rect, int format)
{
    std::vector<TextLine> lines;
    // A DT_CALCRECT call only measures, so nothing is recorded. Otherwise the caller's rectangle
    // is stored before LayoutText is handed it; layout runs in both cases because it supplies the
    // return value.
    if (!(format & DT_CALCRECT)) {
        const int item = AddText(text);
        PageRecord::Call &c = Add(PageRecord::Op::DrawText);
        c.Rect = rect;
        c.Flags = format;
        c.Item = item;
    }
    return LayoutText(text, rect, format, lines);
}

void PageRecordCanvas::DrawPicture(const QRect &r, const Picture &picture)
{
    // The record owns a Picture of its own, filled by Assign, so the caller's object need not live
    // until playback.
    auto copy = std::make_shared<Picture>();
    copy->Assign(picture);
    m_record.m_pictures.push_back(std::move(copy));
    PageRecord::Call &c = Add(PageRecord::Op::DrawPicture);
    c.Rect = r;
    c.Item = int(m_record.m_pictures.size() - 1);
}

void PageRecordCanvas::StretchDraw(const QRect &r, const QImage &image)
{
    m_record.m_images.push_back(image);
    PageRecord::Call &c = Add(PageRecord::Op::StretchDraw);
    c.Rect = r;
    c.Item = int(m_record.m_images.size() - 1);
}

void PageRecordCanvas::Draw(int x, int y, const QPixmap &pixmap)
{
    m_record.m_pixmaps.push_back(pixmap);
    PageRecord::Call &c = Add(PageRecord::Op::DrawPixmap);
    c.Point = QPoint(x, y);
    c.Item = int(m_record.m_pixmaps.size() - 1);
}

void PageRecordCanvas::Draw(int x, int y, const QImage &image)
{
    m_record.m_images.push_back(image);
    PageRecord::Call &c = Add(PageRecord::Op::DrawImage);
    c.Point = QPoint(x, y);
    c.Item = int(m_record.m_images.size() - 1);
}

void PageRecordCanvas::CopyRect(const QRect &dest, const QImage &image, const QRect &source)
{
    m_record.m_images.push_back(image);
    PageRecord::Call &c = Add(PageRecord::Op::CopyRect);
    c.Rect = dest;
    // Rect already holds the destination, so the source is split into From and Extent, which Play
    // joins again.
    c.From = source.topLeft();
    c.Extent = source.size();
    c.Item = int(m_record.m_images.size() - 1);
}

void PageRecordCanvas::DrawFocusRect(const QRect &r)
{
    Add(PageRecord::Op::DrawFocusRect).Rect = r;
}

void PageRecordCanvas::DrawFrameControl(const QRect &r, int type, int state)
{
    PageRecord::Call &c = Add(PageRecord::Op::DrawFrameControl);
    c.Rect = r;
    c.Type = type;
    c.Flags = state;
}

void PageRecordCanvas::DrawDeferred(const std::function<void(Canvas &target)> &draw)
{
    // The function is stored without being run, so whatever it captures by reference must still
    // exist when the record is played.
    m_record.m_deferred.push_back(draw);
    Add(PageRecord::Op::Deferred).Item = int(m_record.m_deferred.size() - 1);
}
