/*
 * Reads placeable Windows metafiles and replays their records on a QPainter. A single walk over
 * the bytes checks the headers and record sizes; parsing uses it to list the records, and checking
 * uses it to add up the bitmap pixels they declare. Playing builds a fresh player that runs the
 * listed records in order, keeping its own drawing state, saved states and object table beside the
 * painter's. Records hold offsets into the metafile's bytes, so those bytes must stay unchanged
 * while the records are in use. Bitmaps are decoded during play, against an allowance of pixels
 * shared by the whole play.
 */
#include "platform/picture/Picture_p.h"

#include "platform/text/AnsiText.h"
#include "platform/fonts/FontMapper.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QtEndian>

#include <cmath>
#include <optional>

// Placeable Windows metafiles: a 22-byte placement header (key, bounding box in
// metafile units, units per inch), the 18-byte metafile header, then records
// of a 32-bit size in 16-bit words, a 16-bit function and 16-bit parameters.
// Parameters of the drawing records are stored last-to-first (the bottom or y
// before the x), as the records were built from the call's argument stack.

namespace {

const quint32 PlaceableKey = 0x9AC6CDD7;
const int PlaceableHeaderSize = 22;
const int MetaHeaderSize = 18;

// The values are the function numbers found in the records. WalkRecords stops at META_EOF, so it
// does not reach Player::Execute; META_SETMAPMODE is named here but falls to the default branch
// there.
enum : quint16 {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_RESTOREDC = 0x0127,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_OFFSETWINDOWORG = 0x020F,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_STRETCHDIB = 0x0F43,
};

// Bounds-checked little-endian reads over one record's parameters.
class Params
{
public:
    // Keeps a bare pointer into bytes, so the array must outlive this object and not be modified
    // meanwhile. Offsets passed to the readers are bytes from the first parameter, past the
    // record's 6-byte size and function.
    Params(const QByteArray &bytes, const WmfDocument::Record &r)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()) + r.Offset), m_size(r.Size)
    {
    }
    int Size() const { return m_size; }
    // Every reader goes through this test. A number that would run past the record's end reads as
    // 0 and a byte range as an empty array, so a short record yields zeros instead of its
    // neighbour's data.
    bool Has(int offset, int count) const { return offset >= 0 && count >= 0 && offset + count <= m_size; }
    qint16 I16(int offset) const { return Has(offset, 2) ? qFromLittleEndian<qint16>(m_data + offset) : 0; }
    quint16 U16(int offset) const { return Has(offset, 2) ? qFromLittleEndian<quint16>(m_data + offset) : 0; }
    quint32 U32(int offset) const { return Has(offset, 4) ? qFromLittleEndian<quint32>(m_data + offset) : 0; }
    // Word n, counted from the first parameter.
    qint16 W(int n) const { return I16(2 * n); }
    QByteArray Bytes(int offset, int count) const
    {
        return Has(offset, count) ? QByteArray(reinterpret_cast<const char *>(m_data + offset), count) : QByteArray();
    }

private:
    const uchar *m_data;
    int m_size;
};

// Red sits in the lowest byte: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF. The top byte
// is ignored.
QColor ColorRef(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The font as the record states it, still in logical units. DrawText turns it into a QFont when
// text is drawn, since the height in pixels depends on the mapping in force then.
struct FontObject
{
    QString Face;
    int Height = 0; // logical units
    int Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false, FixedPitch = false;
    int Escapement = 0; // tenths of a degree, counter-clockwise
    quint8 Charset = 1;
};

// One entry of the player's object table. Kind tells which of the values counts; Other marks an
// object that is not drawn with but still has to occupy its index.
struct GdiObject
{
    enum Type { Pen, Brush, Font, Other } Kind = Other;
    QPen PenValue;
    QBrush BrushValue;
    FontObject FontValue;
};

// What META_SAVEDC copies and META_RESTOREDC brings back. Selected objects are held by value, not
// by index, so deleting an object from the table leaves a pen, brush or font already selected in
// use.
struct DcState
{
    QPen Pen{QColor(Qt::black), 0};
    QBrush Brush{Qt::white};
    FontObject Font;
    QColor TextColor{Qt::black};
    QColor BkColor{Qt::white};
    bool BkOpaque = true;
    int TextAlign = 0;
    int Rop2 = 13; // R2_COPYPEN
    Qt::FillRule FillRule = Qt::OddEvenFill;
    // In logical units, so a later change of the window moves where it lands.
    QPointF Position;
    QPointF WindowOrg;
    QSizeF WindowExt;
    // Empty means the records have set no clip. Because it is held in painter coordinates, later
    // window changes do not move it.
    std::optional<QRegion> Clip; // in the painter's coordinates on entry
};

// Widths up to 1, negative ones included, become a cosmetic pen one device pixel wide at any
// scale. Wider pens scale with the mapping and are drawn solid with round caps and joins.
QPen MakePen(quint16 style, int width, QColor color)
{
    const int kind = style & 0x0F;
    if (kind == 5) // PS_NULL
        return QPen(Qt::NoPen);
    QPen pen(color, qMax(0, width));
    pen.setCosmetic(width <= 1);
    pen.setWidthF(width <= 1 ? 1.0 : width);
    // Dashed styles exist only for thin pens.
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    // The kind < 5 test also keeps the index inside the five-entry table; other styles are drawn
    // solid.
    pen.setStyle(width <= 1 && kind < 5 ? styles[kind] : Qt::SolidLine);
    pen.setCapStyle(width <= 1 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(width <= 1 ? Qt::MiterJoin : Qt::RoundJoin);
    return pen;
}

// The hatch number indexes the table directly, so the order of the entries matters. A number
// outside 0 to 5 gives a solid brush.
QBrush MakeHatchBrush(int hatch, QColor color)
{
    static const Qt::BrushStyle styles[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                            Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return QBrush(color, hatch >= 0 && hatch < 6 ? styles[hatch] : Qt::SolidPattern);
}

// The pixels a device-independent bitmap declares; -1 when its header is
// cut short, of no known kind, or beyond the caps.
qint64 DibPixels(const QByteArray &dib)
{
    if (dib.size() < 12)
        return -1;
    const auto *u = reinterpret_cast<const uchar *>(dib.constData());
    const quint32 headerSize = qFromLittleEndian<quint32>(u);
    QSize size;
    if (headerSize == 12) {
        size = QSize(qFromLittleEndian<quint16>(u + 4), qFromLittleEndian<quint16>(u + 6));
    } else if (headerSize >= 40 && dib.size() >= 40) {
        // The sides are widened to 64 bits because the absolute value of the lowest 32-bit height
        // does not fit an int. They are then clamped, so the casts back cannot wrap into a
        // plausible small size.
        const qint64 width = qFromLittleEndian<qint32>(u + 4);
        const qint64 height = qAbs(qint64(qFromLittleEndian<qint32>(u + 8)));
        size = QSize(int(qBound(qint64(-1), width, qint64(INT_MAX))), int(qMin(height, qint64(INT_MAX))));
    }
    // A header of another kind leaves size invalid, and that fails the caps too.
    return FitsRasterCaps(size) ? qint64(size.width()) * size.height() : -1;
}

// Where a record's bitmap begins among its parameters; -1 for records
// without one.
int DibOffset(quint16 function)
{
    // Check counts bitmaps at these offsets, while Execute decodes them at offsets of its own; the
    // two must agree. META_STRETCHDIB, for example, has 11 words before its bitmap, hence 22.
    switch (function) {
    case META_STRETCHDIB:
        return 22;
    case META_DIBSTRETCHBLT:
        return 20;
    case META_DIBBITBLT:
        return 16;
    case META_DIBCREATEPATTERNBRUSH:
        return 4;
    default:
        return -1;
    }
}

// A device-independent bitmap (header, colours, bits) made into a BMP file for
// Qt's reader, when it fits the caps and what is left of the play's
// allowance of pixels (which it takes from).
QImage DecodeDib(const QByteArray &dib, qint64 &allowance)
{
    // Besides the caps, this establishes that the header fields read below are present: 12 bytes
    // for the core header, at least 40 for the others.
    const qint64 pixels = DibPixels(dib);
    if (pixels < 0 || pixels > allowance)
        return {};
    // Taken before decoding, so a bitmap that then fails to decode still uses up its pixels.
    allowance -= pixels;
    const auto *u = reinterpret_cast<const uchar *>(dib.constData());
    const quint32 headerSize = qFromLittleEndian<quint32>(u);
    qint64 colorBytes = 0;
    if (headerSize == 12) {
        const int bits = qFromLittleEndian<quint16>(u + 10);
        // Core headers have three-byte colour entries and no count of them, so the depth alone
        // gives the table's size.
        colorBytes = bits <= 8 ? (qint64(1) << bits) * 3 : 0;
    } else {
        const int bits = qFromLittleEndian<quint16>(u + 14);
        const quint32 compression = qFromLittleEndian<quint32>(u + 16);
        const quint32 used = qFromLittleEndian<quint32>(u + 32);
        // A count of 0 stands for the full table of the depth. With a 40-byte header at 8 bits
        // that is 256 * 4 = 1024 bytes, which puts the pixels at 14 + 40 + 1024 = 1078 in the file
        // built below.
        colorBytes = qint64(used ? used : (bits <= 8 ? (1u << bits) : 0)) * 4;
        if (compression == 3 && headerSize == 40) // BI_BITFIELDS masks follow the header
            colorBytes += 12;
    }
    const qint64 offset = 14 + qint64(headerSize) + colorBytes;
    // The colour count comes from the data, so the table may claim to reach past the bitmap's end;
    // such a bitmap is refused.
    if (offset > 14 + dib.size())
        return {};
    // The 14-byte file header that a bitmap inside a metafile lacks: the signature, the file's
    // size at 2 and the offset of the pixels at 10. The bytes between stay zero.
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + dib.size()), file.data() + 2);
    qToLittleEndian<quint32>(quint32(offset), file.data() + 10);
    file += dib;
    return QImage::fromData(file, "BMP");
}

// Plays one list of records once. The painter carries pen, brush, mode, clip and transform, while
// m_state holds the same in the metafile's terms; each record that changes the state must update
// the painter as well, or leave the value to be read at drawing time.
class Player
{
public:
    Player(const WmfDocument &doc, const QByteArray &bytes, const std::vector<WmfDocument::Record> &records,
           int objectCount, QPainter &painter, const QRectF &target)
        : m_bytes(bytes), m_records(records), m_painter(painter), m_target(target)
    {
        // The table grows as objects are made: the header's count may say
        // 65535 for a metafile that makes none, and a tiled picture is
        // played once per tile.
        m_objects.reserve(size_t(qBound(0, objectCount, 64)));
        // Until a record sets the window, the placement frame is the window, so the frame exactly
        // fills the target.
        const QRect frame = doc.Frame();
        m_state.WindowOrg = frame.topLeft();
        m_state.WindowExt = frame.size();
        // Transform and clip are taken before Run changes either. QPainter reports the clip region
        // in the coordinates of the transform then in force, which is why ApplyClip returns to
        // m_base before setting it.
        m_base = painter.worldTransform();
        if (painter.hasClipping())
            m_baseClip = painter.clipRegion();
        // Not every paint engine supports raster operations. Where they are missing, ApplyRop2 and
        // Blit leave the composition mode alone, and inverting a destination is skipped.
        m_rasterOps = painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    }

    void Run()
    {
        // Saving and restoring around the records gives the caller the painter back with its own
        // transform, clip, pen and modes, whatever the records selected.
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        ApplyMapping();
        ApplyState();
        for (const WmfDocument::Record &r : m_records)
            Execute(r.Function, Params(m_bytes, r));
        m_painter.restore();
    }

private:
    // A zero extent would mean dividing by zero in Mapping. Records can cause one, so code that
    // maps points itself asks here first.
    bool MappingValid() const { return m_state.WindowExt.width() != 0 && m_state.WindowExt.height() != 0; }

    // Maps logical units to the target. QTransform applies the last call first: the origin is
    // subtracted, the result scaled, then moved to the target. With origin (100, 50), extent 1000
    // x 500 and a 200 x 100 target at (0, 0), the point (600, 300) becomes (500, 250) and then
    // (100, 50). A negative extent flips its axis.
    QTransform Mapping() const
    {
        QTransform t;
        if (!MappingValid())
            return t;
        t.translate(m_target.x(), m_target.y());
        t.scale(m_target.width() / m_state.WindowExt.width(), m_target.height() / m_state.WindowExt.height());
        t.translate(-m_state.WindowOrg.x(), -m_state.WindowOrg.y());
        return t;
    }

    // The records' mapping comes first and the painter's own transform after it, so a caller's
    // scaling or offset applies to the whole picture.
    void ApplyMapping() { m_painter.setWorldTransform(Mapping() * m_base); }

    // The records' clip is cut down by the clip the painter came with, so they cannot draw outside
    // the caller's area. Both regions are in m_base coordinates, so that transform is set for the
    // call and the mapping put back after it.
    void ApplyClip()
    {
        std::optional<QRegion> clip = m_state.Clip;
        if (m_baseClip)
            clip = clip ? clip->intersected(*m_baseClip) : *m_baseClip;
        m_painter.setWorldTransform(m_base);
        if (clip)
            m_painter.setClipRegion(*clip);
        else
            m_painter.setClipping(false);
        ApplyMapping();
    }

    // Pushes the whole state to the painter, needed at the start and after a restored state. The
    // remaining fields, such as text colour, alignment and fill rule, are read when something is
    // drawn.
    void ApplyState()
    {
        m_painter.setPen(m_state.Pen);
        m_painter.setBrush(m_state.Brush);
        m_painter.setBackground(m_state.BkColor);
        m_painter.setBackgroundMode(m_state.BkOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
        ApplyRop2();
        ApplyClip();
    }

    void ApplyRop2()
    {
        if (!m_rasterOps)
            return;
        switch (m_state.Rop2) {
        case 7:
            m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break; // R2_XORPEN
        case 6:
            m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            break; // R2_NOT
        case 9:
            m_painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
            break; // R2_NOTXORPEN
        case 4:
            m_painter.setCompositionMode(QPainter::RasterOp_NotSource);
            break; // R2_NOTCOPYPEN
        case 11:
            m_painter.setCompositionMode(QPainter::RasterOp_ClearDestination);
            break; // R2_NOP (approx.)
        default:
            m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            break;
        }
    }

    QRectF DeviceRect(const QRectF &logical) const { return Mapping().mapRect(logical); }

    // Rectangles of the records exclude their right and bottom edges.
    static QRectF BoxOf(const Params &p, int first)
    {
        const qreal bottom = p.W(first), right = p.W(first + 1), top = p.W(first + 2), left = p.W(first + 3);
        return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    }

    bool ReadPoints(const Params &p, int offset, int count, QPolygonF &out) const
    {
        // Checked before the resize, so a false count cannot cause a large allocation. Points,
        // unlike the other coordinates, are stored x before y, four bytes each.
        if (count < 0 || !p.Has(offset, count * 4))
            return false;
        out.resize(count);
        for (int i = 0; i < count; ++i)
            out[i] = QPointF(p.I16(offset + 4 * i), p.I16(offset + 4 * i + 2));
        return true;
    }

    // An object takes the lowest free index, as the metafile's own player
    // gives it out.
    int StoreObject(GdiObject object)
    {
        // Starting at m_firstFree spares a scan from the front for each new object. When no gap is
        // left the table grows by one, up to 0xFFFF entries.
        for (size_t i = m_firstFree; i < m_objects.size(); ++i)
            if (!m_objects[i]) {
                m_objects[i] = std::move(object);
                m_firstFree = i + 1;
                return int(i);
            }
        if (m_objects.size() < 0xFFFF)
            m_objects.push_back(std::move(object));
        m_firstFree = m_objects.size();
        return int(m_objects.size()) - 1;
    }

    QString DecodeText(const QByteArray &bytes) const
    {
        // Latin-1 maps each byte to the code point of the same value, so byte 0xB7 arrives as
        // U+00B7 and is not changed by a code page.
        if (m_state.Font.Charset == 2) // SYMBOL_CHARSET: single bytes as they are
            return QString::fromLatin1(bytes);
        return FromAnsi(bytes);
    }

    // Draws with the mapping taken off the painter and the font sized in pixels instead, so that
    // letters are not stretched or mirrored when the two axes scale differently. The box comes in
    // logical units and is mapped here.
    void DrawText(QPointF reference, const QString &text, const QRectF *box, bool opaqueBox, bool clipBox)
    {
        if (!MappingValid())
            return;
        // The lowest bit makes the text start at the current position in place of the record's
        // point, and moves that position on afterwards.
        const bool updateCp = m_state.TextAlign & 1;
        if (updateCp)
            reference = m_state.Position;
        const QTransform mapping = Mapping();
        const qreal scaleX = std::hypot(mapping.m11(), mapping.m12());
        const qreal scaleY = std::hypot(mapping.m21(), mapping.m22());
        const FontObject &f = m_state.Font;
        // The height keeps its sign while being scaled: -240 at 0.1 is passed on as -24.
        const QFont font = FontMapper::FromLogicalFont(f.Face, int(std::lround(f.Height * scaleY)), f.Weight, f.Italic,
                                                       f.Underline, f.StrikeOut, f.FixedPitch);
        const QFontMetricsF metrics(font);
        const qreal width = metrics.horizontalAdvance(text);

        m_painter.save();
        m_painter.setWorldTransform(m_base);
        if (box) {
            // Mapped without m_base, since the painter already applies that to what is drawn here.
            const QRectF deviceBox = mapping.mapRect(*box);
            if (opaqueBox)
                m_painter.fillRect(deviceBox, m_state.BkColor);
            if (clipBox)
                m_painter.setClipRect(deviceBox, Qt::IntersectClip);
        }
        const QPointF origin = (mapping * m_base).map(reference);
        m_painter.setTransform(QTransform::fromTranslate(origin.x(), origin.y()) * m_base);
        // QPainter turns clockwise for positive angles and the escapement counts the other way in
        // tenths of a degree, so 900 becomes -90 and the text runs upwards.
        m_painter.rotate(-f.Escapement / 10.0);
        qreal x = 0;
        switch (m_state.TextAlign & 6) {
        case 2:
            x = -width;
            break; // TA_RIGHT
        case 6:
            x = -width / 2;
            break; // TA_CENTER
        default:
            break;
        }
        // QPainter places text by its baseline. When the reference is the top of the line, the
        // baseline lies one ascent below it.
        qreal baseline = metrics.ascent(); // TA_TOP
        // The baseline value 24 contains the bottom bit 8, so it must be tested whole and first.
        if ((m_state.TextAlign & 24) == 24)
            baseline = 0; // TA_BASELINE
        else if (m_state.TextAlign & 8)
            baseline = -metrics.descent(); // TA_BOTTOM
        m_painter.setFont(font);
        m_painter.setPen(m_state.TextColor);
        if (m_state.BkOpaque)
            m_painter.fillRect(QRectF(x, baseline - metrics.ascent(), width, metrics.height()), m_state.BkColor);
        m_painter.drawText(QPointF(x, baseline), text);
        m_painter.restore();
        // The width is in pixels and the position in logical units, so 50 pixels at a scale of 0.1
        // move it by 500. The state is the player's own and is not undone by the painter's
        // restore.
        if (updateCp && scaleX > 0)
            m_state.Position.rx() += ((m_state.TextAlign & 6) == 0 ? width : 0) / scaleX;
    }

    // bottomUpSource: the source y counts from the DIB's last row, as
    // StretchDIBits counts it.
    void Blit(const Params &p, int dibOffset, QRectF source, QRectF dest, quint32 rop, bool bottomUpSource)
    {
        // If the record ends before dibOffset, the count is negative and Bytes returns nothing;
        // DecodeDib then gives a null image and nothing is drawn.
        const QImage image = DecodeDib(p.Bytes(dibOffset, p.Size() - dibOffset), m_pixelsLeft);
        if (image.isNull())
            return;
        // An empty source stands for the whole image. For a bottom-up source the top is turned
        // over: in an image 100 rows high, y 10 with height 30 becomes 100 - 10 - 30 = 60.
        if (source.width() <= 0 || source.height() <= 0)
            source = image.rect();
        else if (bottomUpSource)
            source.moveTop(image.height() - source.top() - source.height());
        dest = dest.normalized();
        m_painter.save();
        // The mode for this bitmap replaces the one ApplyRop2 set until the restore below.
        // Operations other than the three listed are drawn as a plain copy.
        if (m_rasterOps) {
            switch (rop) {
            case 0x008800C6:
                m_painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
                break; // SRCAND
            case 0x00EE0086:
                m_painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
                break; // SRCPAINT
            case 0x00660046:
                m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                break; // SRCINVERT
            default:
                m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                break;
            }
        }
        m_painter.drawImage(dest, image, source);
        m_painter.restore();
    }

    // Fills a rectangle given in logical units; the painter's current mapping places it.
    void PatBlt(const QRectF &rect, quint32 rop)
    {
        switch (rop) {
        case 0x00000042:
            m_painter.fillRect(rect, Qt::black);
            break; // BLACKNESS
        case 0x00FF0062:
            m_painter.fillRect(rect, Qt::white);
            break;       // WHITENESS
        case 0x00550009: // DSTINVERT
            // Inverting needs the engine's raster operations; without them the destination is left
            // as it is. The mode ignores the source, so the black only marks which pixels to
            // invert.
            if (m_rasterOps) {
                m_painter.save();
                m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
                m_painter.fillRect(rect, Qt::black);
                m_painter.restore();
            }
            break;
        default:
            m_painter.fillRect(rect, m_state.Brush);
            break; // PATCOPY and the rest
        }
    }

    // The words hold the end point, the start point and then the box, y before x. kind is the
    // record's function number.
    QPainterPath ArcPath(const Params &p, int kind) const
    {
        const QPointF end(p.W(1), p.W(0));
        const QPointF start(p.W(3), p.W(2));
        const QRectF box = BoxOf(p, 4);
        const QPointF c = box.center();
        // The y difference is negated because y grows downwards while Qt's arc angles run
        // counter-clockwise. With the centre at (50, 50), a start at (100, 50) gives 0 degrees and
        // an end at (50, 0) gives 90, a span of 90.
        const qreal a0 = std::atan2(-(start.y() - c.y()), start.x() - c.x()) * 180 / M_PI;
        const qreal a1 = std::atan2(-(end.y() - c.y()), end.x() - c.x()) * 180 / M_PI;
        qreal span = a1 - a0;
        while (span <= 0)
            span += 360; // counter-clockwise from start to end; equal points draw the whole ellipse
        QPainterPath path;
        // Beginning at the centre makes arcTo add the first radius and closing the path add the
        // second. The other shapes move to the arc's start, so no line leads into it.
        if (kind == META_PIE) {
            path.moveTo(c);
            path.arcTo(box, a0, span);
            path.closeSubpath();
        } else {
            path.arcMoveTo(box, a0);
            path.arcTo(box, a0, span);
            if (kind == META_CHORD)
                path.closeSubpath();
        }
        return path;
    }

    // Carries out one record. Missing parameters read as 0, a record whose counts do not fit its
    // size is skipped, and so is an unknown function, so play goes on to the next record in each
    // case.
    void Execute(quint16 function, const Params &p)
    {
        switch (function) {
        case META_SAVEDC:
            m_saved.push_back(m_state);
            break;
        case META_RESTOREDC: {
            // A negative number counts back from the latest saved state, a positive one is its
            // place from 1. With three saved, -1 gives target 2 and 1 gives target 0.
            const int n = p.W(0);
            int target = n < 0 ? int(m_saved.size()) + n : n - 1;
            if (target >= 0 && target < int(m_saved.size())) {
                // Copied before the resize, which drops the restored state together with those
                // saved after it.
                m_state = m_saved[size_t(target)];
                m_saved.resize(size_t(target));
                ApplyMapping();
                ApplyState();
            }
            break;
        }
        case META_SETBKMODE:
            m_state.BkOpaque = p.U16(0) == 2;
            m_painter.setBackgroundMode(m_state.BkOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
            break;
        case META_SETBKCOLOR:
            m_state.BkColor = ColorRef(p.U32(0));
            m_painter.setBackground(m_state.BkColor);
            break;
        case META_SETTEXTCOLOR:
            // Not set on the painter, whose pen is for lines; DrawText uses it.
            m_state.TextColor = ColorRef(p.U32(0));
            break;
        case META_SETTEXTALIGN:
            m_state.TextAlign = p.U16(0);
            break;
        case META_SETROP2:
            m_state.Rop2 = p.U16(0);
            ApplyRop2();
            break;
        case META_SETPOLYFILLMODE:
            m_state.FillRule = p.U16(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        case META_SETWINDOWORG:
            m_state.WindowOrg = QPointF(p.W(1), p.W(0));
            ApplyMapping();
            break;
        case META_SETWINDOWEXT:
            m_state.WindowExt = QSizeF(p.W(1), p.W(0));
            ApplyMapping();
            break;
        case META_OFFSETWINDOWORG:
            m_state.WindowOrg += QPointF(p.W(1), p.W(0));
            ApplyMapping();
            break;
        // The words are y denominator, y numerator, x denominator, x numerator. A width of 1000
        // with 1 over 2 becomes 500. If either denominator is 0, neither side changes.
        case META_SCALEWINDOWEXT: {
            const int yDen = p.W(0), yNum = p.W(1), xDen = p.W(2), xNum = p.W(3);
            if (xDen != 0 && yDen != 0) {
                m_state.WindowExt =
                    QSizeF(m_state.WindowExt.width() * xNum / xDen, m_state.WindowExt.height() * yNum / yDen);
                ApplyMapping();
            }
            break;
        }
        case META_INTERSECTCLIPRECT:
        case META_EXCLUDECLIPRECT: {
            if (!MappingValid())
                break;
            // Mapped and rounded to whole units now, with the window in force at this record.
            const QRegion rect(DeviceRect(BoxOf(p, 0)).toRect());
            // With no clip set there is nothing to intersect with or cut from, so a region
            // reaching about 67 million units each way stands in for everything.
            QRegion current = m_state.Clip ? *m_state.Clip : QRegion(-0x3FFFFFF, -0x3FFFFFF, 0x7FFFFFE, 0x7FFFFFE);
            m_state.Clip = function == META_INTERSECTCLIPRECT ? current.intersected(rect) : current.subtracted(rect);
            ApplyClip();
            break;
        }
        case META_MOVETO:
            m_state.Position = QPointF(p.W(1), p.W(0));
            break;
        case META_LINETO: {
            const QPointF to(p.W(1), p.W(0));
            m_painter.drawLine(m_state.Position, to);
            m_state.Position = to;
            break;
        }
        case META_RECTANGLE:
            m_painter.drawRect(BoxOf(p, 0));
            break;
        case META_ROUNDRECT: {
            // The record gives the full height and width of the corner ellipse, while Qt takes
            // radii, hence the halves.
            const qreal h = p.W(0), w = p.W(1);
            m_painter.drawRoundedRect(BoxOf(p, 2), w / 2, h / 2);
            break;
        }
        case META_ELLIPSE:
            m_painter.drawEllipse(BoxOf(p, 0));
            break;
        case META_ARC:
        case META_PIE:
        case META_CHORD: {
            const QPainterPath path = ArcPath(p, function);
            // An arc is an open line and is stroked alone; drawPath also fills the pie or chord
            // with the current brush.
            if (function == META_ARC)
                m_painter.strokePath(path, m_state.Pen);
            else
                m_painter.drawPath(path);
            break;
        }
        case META_SETPIXEL:
            if (MappingValid()) {
                // One device pixel, whatever the scale.
                const QPointF at = Mapping().map(QPointF(p.W(3), p.W(2)));
                // The point is already mapped, so the mapping must be off the painter while the
                // pixel is filled, and back on for the next record.
                m_painter.setWorldTransform(m_base);
                m_painter.fillRect(QRectF(at, QSizeF(1, 1)), ColorRef(p.U32(0)));
                ApplyMapping();
            }
            break;
        case META_POLYGON:
        case META_POLYLINE: {
            QPolygonF points;
            // The count is read as signed, and ReadPoints refuses a negative one. The points
            // follow it at byte 2.
            if (!ReadPoints(p, 2, p.W(0), points))
                break;
            if (function == META_POLYGON)
                m_painter.drawPolygon(points, m_state.FillRule);
            else
                m_painter.drawPolyline(points);
            break;
        }
        // The number of polygons is followed by a table of their point counts and then by all the
        // points. For two polygons of 4 and 3 points the table fills bytes 2 to 5, the first
        // points start at 6 and the second at 6 + 16 = 22.
        case META_POLYPOLYGON: {
            const int polygons = p.U16(0);
            if (!p.Has(2, polygons * 2))
                break;
            // All polygons go into one path, so the fill rule works across them and an inner one
            // can cut a hole in an outer one.
            QPainterPath path;
            path.setFillRule(m_state.FillRule);
            int offset = 2 + polygons * 2;
            for (int i = 0; i < polygons; ++i) {
                QPolygonF points;
                const int count = p.U16(2 + 2 * i);
                // Since the path is drawn after the loop, one polygon that does not fit drops the
                // whole record.
                if (!ReadPoints(p, offset, count, points))
                    return;
                offset += count * 4;
                path.addPolygon(points);
                path.closeSubpath();
            }
            m_painter.drawPath(path);
            break;
        }
        case META_TEXTOUT: {
            const int count = p.W(0);
            if (count <= 0 || !p.Has(2, count))
                break;
            // The string is padded to a whole word, and y and x come after it. Five characters
            // take bytes 2 to 7, so y is at 8 and x at 10.
            const int after = 2 + ((count + 1) & ~1);
            DrawText(QPointF(p.I16(after + 2), p.I16(after)), DecodeText(p.Bytes(2, count)), nullptr, false, false);
            break;
        }
        case META_EXTTEXTOUT: {
            const QPointF at(p.W(1), p.W(0));
            const int count = p.W(2);
            const int options = p.U16(6);
            int offset = 8;
            QRectF box;
            // The rectangle is present only with one of these options, and it moves the string
            // from byte 8 to byte 16. Its sides are stored left, top, right, bottom, not reversed
            // as in the shape records.
            const bool hasBox = options & 0x0006; // ETO_OPAQUE, ETO_CLIPPED
            if (hasBox) {
                box = QRectF(QPointF(p.W(4), p.W(5)), QPointF(p.W(6), p.W(7))).normalized();
                offset += 8;
            }
            const QString text = count > 0 && p.Has(offset, count) ? DecodeText(p.Bytes(offset, count)) : QString();
            // An opaque box without text is a plain filled rectangle. It is filled in logical
            // units, since the painter still has the mapping on here.
            if (hasBox && text.isEmpty() && (options & 2) && MappingValid()) {
                m_painter.fillRect(box, m_state.BkColor);
                break;
            }
            if (!text.isEmpty())
                DrawText(at, text, hasBox ? &box : nullptr, options & 2, options & 4);
            break;
        }
        case META_CREATEPENINDIRECT: {
            GdiObject o;
            o.Kind = GdiObject::Pen;
            // The width is stored as a point whose second word is skipped, so the colour begins at
            // byte 6.
            o.PenValue = MakePen(p.U16(0), p.W(1), ColorRef(p.U32(6)));
            StoreObject(std::move(o));
            break;
        }
        case META_CREATEBRUSHINDIRECT: {
            GdiObject o;
            o.Kind = GdiObject::Brush;
            const quint16 style = p.U16(0);
            const QColor color = ColorRef(p.U32(2));
            if (style == 1) // BS_NULL
                o.BrushValue = QBrush(Qt::NoBrush);
            else if (style == 2) // BS_HATCHED
                o.BrushValue = MakeHatchBrush(p.U16(6), color);
            else
                o.BrushValue = QBrush(color);
            StoreObject(std::move(o));
            break;
        }
        case META_DIBCREATEPATTERNBRUSH: {
            GdiObject o;
            o.Kind = GdiObject::Brush;
            const QImage pattern = DecodeDib(p.Bytes(4, p.Size() - 4), m_pixelsLeft);
            // A pattern that cannot be decoded becomes a grey brush, so the object still takes its
            // index.
            o.BrushValue = pattern.isNull() ? QBrush(Qt::gray) : QBrush(pattern);
            StoreObject(std::move(o));
            break;
        }
        case META_CREATEFONTINDIRECT: {
            GdiObject o;
            o.Kind = GdiObject::Font;
            FontObject &f = o.FontValue;
            // Words 1 and 3 of the font description are not used. From byte 10 on the fields are
            // single bytes, and each is tested with Has because Bytes returns an empty array past
            // the record's end.
            f.Height = p.W(0);
            f.Escapement = p.W(2);
            f.Weight = p.W(4);
            f.Italic = p.Has(10, 1) && p.Bytes(10, 1)[0] != 0;
            f.Underline = p.Has(11, 1) && p.Bytes(11, 1)[0] != 0;
            f.StrikeOut = p.Has(12, 1) && p.Bytes(12, 1)[0] != 0;
            f.Charset = p.Has(13, 1) ? quint8(p.Bytes(13, 1)[0]) : 1;
            f.FixedPitch = p.Has(17, 1) && (quint8(p.Bytes(17, 1)[0]) & 3) == 1;
            // The face name has room for 32 bytes but may be cut short by the record's end or
            // finished by a zero byte. A record under 18 bytes gives a negative count and thus an
            // empty name.
            QByteArray face = p.Bytes(18, qMin(32, p.Size() - 18));
            if (const qsizetype nul = face.indexOf('\0'); nul >= 0)
                face.truncate(nul);
            f.Face = FromAnsi(face);
            StoreObject(std::move(o));
            break;
        }
        // These objects are not drawn with, but they must still take an index.
        case META_CREATEPALETTE:
        case META_CREATEPATTERNBRUSH:
        case META_CREATEREGION:
            StoreObject(GdiObject{});
            break;
        case META_SELECTOBJECT: {
            const int index = p.U16(0);
            // An index beyond the table or a freed slot is ignored, and the earlier selection
            // stays.
            if (index >= int(m_objects.size()) || !m_objects[size_t(index)])
                break;
            const GdiObject &o = *m_objects[size_t(index)];
            if (o.Kind == GdiObject::Pen) {
                m_state.Pen = o.PenValue;
                m_painter.setPen(m_state.Pen);
            } else if (o.Kind == GdiObject::Brush) {
                m_state.Brush = o.BrushValue;
                m_painter.setBrush(m_state.Brush);
            } else if (o.Kind == GdiObject::Font) {
                // The painter is not told: DrawText sets a font of its own, sized for the mapping
                // at that time.
                m_state.Font = o.FontValue;
            }
            break;
        }
        case META_DELETEOBJECT: {
            const int index = p.U16(0);
            if (index < int(m_objects.size())) {
                // The slot is emptied, not erased, because erasing would renumber the objects
                // after it. Lowering m_firstFree lets StoreObject find the gap again.
                m_objects[size_t(index)].reset();
                m_firstFree = std::min(m_firstFree, size_t(index));
            }
            break;
        }
        case META_PATBLT:
            // After the operation the words are height, width, y and x.
            PatBlt(QRectF(p.W(5), p.W(4), p.W(3), p.W(2)), p.U32(0));
            break;
        case META_STRETCHDIB:
            // rop, colour usage, source h, w, y, x, destination h, w, y, x, DIB
            Blit(p, 22, QRectF(p.W(6), p.W(5), p.W(4), p.W(3)), QRectF(p.W(10), p.W(9), p.W(8), p.W(7)), p.U32(0),
                 true);
            break;
        // A record that ends at byte 20 carries no bitmap and draws nothing. The source y is taken
        // from the top here.
        case META_DIBSTRETCHBLT:
            // rop, source h, w, y, x, destination h, w, y, x, DIB
            if (p.Size() > 20)
                Blit(p, 20, QRectF(p.W(5), p.W(4), p.W(3), p.W(2)), QRectF(p.W(9), p.W(8), p.W(7), p.W(6)), p.U32(0),
                     false);
            break;
        // Source and destination share one height and width, so words 4 and 5 serve both
        // rectangles.
        case META_DIBBITBLT:
            // rop, source y, x, height, width, destination y, x, DIB
            if (p.Size() > 16)
                Blit(p, 16, QRectF(p.W(3), p.W(2), p.W(5), p.W(4)), QRectF(p.W(7), p.W(6), p.W(5), p.W(4)), p.U32(0),
                     false);
            break;
        default:
            break; // mapping modes, palettes, escapes and the rarer records draw nothing
        }
    }

    // A reference, like the records and the painter: all three must outlive the player, which Play
    // ensures by running it at once.
    const QByteArray &m_bytes;
    const std::vector<WmfDocument::Record> &m_records;
    QPainter &m_painter;
    QRectF m_target;
    QTransform m_base;
    std::optional<QRegion> m_baseClip;
    bool m_rasterOps = false;
    DcState m_state;
    std::vector<DcState> m_saved;
    // The position is the object's number in the records. An empty optional is a free slot, to be
    // taken by the next object created.
    std::vector<std::optional<GdiObject>> m_objects;
    size_t m_firstFree = 0; // no free index below it
    // The pixels the play's bitmaps may still decode: as many as one picture
    // at the caps, however many bitmaps the records carry.
    qint64 m_pixelsLeft = MaxRasterPixels;
};

} // namespace

namespace {

// Walks a placeable metafile's records up to its end record, handing each
// to onRecord; false when the headers or a record are malformed, or the end
// record is missing.
template <typename OnRecord>
bool WalkRecords(const QByteArray &bytes, QRect &frame, int &unitsPerInch, int &objectCount, OnRecord onRecord)
{
    if (bytes.size() < PlaceableHeaderSize + MetaHeaderSize)
        return false;
    const auto *u = reinterpret_cast<const uchar *>(bytes.constData());
    if (qFromLittleEndian<quint32>(u) != PlaceableKey)
        return false;
    const qint16 left = qFromLittleEndian<qint16>(u + 6), top = qFromLittleEndian<qint16>(u + 8);
    const qint16 right = qFromLittleEndian<qint16>(u + 10), bottom = qFromLittleEndian<qint16>(u + 12);
    // Corners in the wrong order give an empty frame instead of a negative size, and play then has
    // no valid mapping until a record sets the window extent.
    frame = QRect(QPoint(left, top), QSize(qMax(0, right - left), qMax(0, bottom - top)));
    unitsPerInch = qFromLittleEndian<quint16>(u + 14);
    // Callers divide by this to find the physical size.
    if (unitsPerInch == 0)
        return false;

    const uchar *header = u + PlaceableHeaderSize;
    const quint16 type = qFromLittleEndian<quint16>(header);
    const quint16 headerWords = qFromLittleEndian<quint16>(header + 2);
    // The header's length is counted in words: 9 words are the 18 bytes of MetaHeaderSize, so the
    // records start at 40.
    if ((type != 1 && type != 2) || headerWords != 9)
        return false;
    objectCount = qFromLittleEndian<quint16>(header + 10);

    qint64 offset = PlaceableHeaderSize + MetaHeaderSize;
    while (offset + 6 <= bytes.size()) {
        const qint64 words = qFromLittleEndian<quint32>(u + offset);
        const quint16 function = qFromLittleEndian<quint16>(u + offset + 4);
        // Three words are the size and function themselves; anything less would not cover them,
        // and 0 would keep the loop in place. The upper bound compares words with half the bytes
        // left, so a record cannot reach past the end.
        if (words < 3 || words > (bytes.size() - offset) / 2)
            return false;
        if (function == META_EOF)
            return true;
        // The record is kept by its parameters alone. One of 7 words at offset 40 is stored with
        // offset 46 and size 8, and the next starts at 54. Records are handed out before the end
        // is known to be sound, so a caller must drop its results on false.
        onRecord(WmfDocument::Record{int(offset + 6), int(words * 2 - 6), function});
        offset += words * 2;
    }
    return false; // no end record: truncated
}

} // namespace

// Gives null for a malformed metafile, along with any records gathered up to the fault. The
// records are offsets, not pointers, so they hold for the document's own m_bytes.
std::unique_ptr<WmfDocument> WmfDocument::Parse(const QByteArray &bytes)
{
    auto doc = std::unique_ptr<WmfDocument>(new WmfDocument);
    if (!WalkRecords(bytes, doc->m_frame, doc->m_unitsPerInch, doc->m_objectCount,
                     [&](const Record &r) { doc->m_records.push_back(r); }))
        return nullptr;
    doc->m_bytes = bytes;
    return doc;
}

// Walks the records as Parse does but stores none, so the cost of playing can be judged
// beforehand. The outputs may be partly filled on failure and count only when the result is true.
bool WmfDocument::Check(const QByteArray &bytes, QRect &frame, int &unitsPerInch, qint64 &bitmapPixels)
{
    int objectCount = 0;
    bitmapPixels = 0;
    return WalkRecords(bytes, frame, unitsPerInch, objectCount, [&](const Record &r) {
        const int at = DibOffset(r.Function);
        if (at < 0 || r.Size <= at)
            return;
        const qint64 pixels = DibPixels(bytes.mid(r.Offset + at, r.Size - at));
        // Bitmaps that DibPixels refuses add nothing, as they will not be decoded either. The sum
        // stops at MaxRasterPixels, the same allowance a play has.
        if (pixels > 0)
            bitmapPixels = qMin(MaxRasterPixels, bitmapPixels + pixels);
    });
}

// Covers the list of records and a fixed amount, not the metafile's own bytes.
qint64 WmfDocument::HeldBytes() const
{
    // The records' places, in a vector that grew by doubling.
    return 512 + 2 * qint64(m_records.capacity() * sizeof(Record));
}

void WmfDocument::Play(QPainter &painter, const QRectF &target) const
{
    // A new player for each call starts with an empty object table, the default state and a full
    // pixel allowance, so the same document can be played repeatedly.
    Player(*this, m_bytes, m_records, m_objectCount, painter, target).Run();
}
