// Enhanced metafiles: their records checked, the bitmaps inside them held
// to the caps, and the drawing made through libemf2svg and QSvgRenderer
// (Picture_p.h).

#include "platform/picture/Picture_p.h"

#include "platform/fonts/FontMapper.h"

#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtEndian>

#include <emf2svg.h>

#include <cstdlib>

namespace {

quint32 U32At(const QByteArray &b, qsizetype offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(b.constData()) + offset);
}

qint32 I32At(const QByteArray &b, qsizetype offset)
{
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(b.constData()) + offset);
}

const quint32 EmrHeader = 1;
const quint32 EmrEof = 14;
const quint32 EmrGdiComment = 70;
const quint32 EmfSignature = 0x464D4520; // " EMF"
const int EmfHeaderMinSize = 88;

// Where a record keeps its bitmaps: each an offset of the four fields
// offBmi, cbBmi, offBits, cbBits (bytes from the record's start).
std::vector<int> BitmapFields(quint32 type)
{
    switch (type) {
    case 76:  // EMR_BITBLT
    case 77:  // EMR_STRETCHBLT
    case 114: // EMR_ALPHABLEND
    case 116: // EMR_TRANSPARENTBLT
        return {84};
    case 78: // EMR_MASKBLT: the source, then the mask
        return {84, 112};
    case 79: // EMR_PLGBLT
        return {96, 124};
    case 80: // EMR_SETDIBITSTODEVICE
    case 81: // EMR_STRETCHDIBITS
        return {48};
    case 93: // EMR_CREATEMONOBRUSH
    case 94: // EMR_CREATEDIBPATTERNBRUSHPT
        return {16};
    default:
        return {};
    }
}

// The pixels of one bitmap of a record (at `fields`), or -1 when it must
// not be drawn: beyond the caps, past the limits of a JPEG's decode, or
// with fewer bytes than its rows need. 0 when the record carries none.
qint64 BitmapPixels(const QByteArray &record, int fields)
{
    if (fields + 16 > record.size())
        return -1;
    const qint64 offBmi = U32At(record, fields), cbBmi = U32At(record, fields + 4);
    const qint64 offBits = U32At(record, fields + 8), cbBits = U32At(record, fields + 12);
    if (cbBmi == 0)
        return 0; // a raster operation without a source
    if (cbBmi < 12 || offBmi + cbBmi > record.size() || offBits + cbBits > record.size())
        return -1;
    const QByteArray info = record.mid(offBmi, cbBmi);
    const quint32 headerSize = U32At(info, 0);
    QSize size;
    int bitCount = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        size =
            QSize(qFromLittleEndian<quint16>(info.constData() + 4), qFromLittleEndian<quint16>(info.constData() + 6));
        bitCount = qFromLittleEndian<quint16>(info.constData() + 10);
    } else if (headerSize >= 40 && cbBmi >= 40) {
        size = QSize(int(qMin<qint64>(qAbs(qint64(I32At(info, 4))), INT_MAX)),
                     int(qMin<qint64>(qAbs(qint64(I32At(info, 8))), INT_MAX)));
        bitCount = qFromLittleEndian<quint16>(info.constData() + 14);
        compression = U32At(info, 16);
    } else {
        return -1;
    }
    if (!FitsRasterCaps(size))
        return -1;
    if (compression == 4 || compression == 5) {
        // BI_JPEG, BI_PNG: the file's own header decides, and a JPEG's scans.
        const TPictureHeader payload = ReadPictureHeader(record.mid(offBits, cbBits), true);
        if (!payload.Drawable() || payload.OverLimits)
            return -1;
        size = size.expandedTo(payload.Natural);
        if (!FitsRasterCaps(size))
            return -1;
    } else if (compression == 0 || compression == 3) {
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
            return -1;
        const qint64 stride = ((qint64(size.width()) * bitCount + 31) / 32) * 4;
        if (stride * size.height() > cbBits)
            return -1;
    }
    return qint64(size.width()) * size.height();
}

// The converter names the metafile's own faces ("宋体"); they become the
// installed families that stand for them.
QByteArray WithInstalledFonts(const QByteArray &svg)
{
    static const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
    QString text = QString::fromUtf8(svg);
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = family.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart(1) - last);
        out += FontMapper::FamilyFor(m.captured(1)).toHtmlEscaped();
        last = m.capturedEnd(1);
    }
    out += QStringView(text).mid(last);
    return out.toUtf8();
}

} // namespace

QByteArray CheckedEmfRecords(const QByteArray &bytes, QSize &frameHundredthsMm)
{
    if (bytes.size() < EmfHeaderMinSize || U32At(bytes, 0) != EmrHeader || U32At(bytes, 40) != EmfSignature)
        return {};
    const qint64 headerSize = U32At(bytes, 4);
    if (headerSize < EmfHeaderMinSize || headerSize > bytes.size())
        return {};
    // rclFrame: left, top, right, bottom in hundredths of a millimetre.
    const qint64 width = qint64(I32At(bytes, 32)) - I32At(bytes, 24);
    const qint64 height = qint64(I32At(bytes, 36)) - I32At(bytes, 28);
    if (width < 0 || height < 0 || width > INT_MAX || height > INT_MAX)
        return {};
    frameHundredthsMm = QSize(int(width), int(height));

    qint64 offset = 0;
    while (offset + 8 <= bytes.size()) {
        const quint32 type = U32At(bytes, offset);
        const qint64 size = U32At(bytes, offset + 4);
        if (size < 8 || size % 4 != 0 || size > bytes.size() - offset)
            return {};
        // A bitmap record too short to be made a comment (EmfWithinLimits)
        // carries nothing but damage.
        if (size < 12 && !BitmapFields(type).empty())
            return {};
        offset += size;
        if (type == EmrEof)
            return bytes.left(offset);
    }
    return {};
}

QByteArray EmfWithinLimits(const QByteArray &records, qint64 &bitmapPixels, qint64 *bitmapRecordBytes)
{
    bitmapPixels = 0;
    if (bitmapRecordBytes)
        *bitmapRecordBytes = 0;
    QByteArray out = records;
    qint64 offset = 0;
    while (offset + 8 <= out.size()) {
        const quint32 type = U32At(out, offset);
        const qint64 size = U32At(out, offset + 4);
        if (size < 8 || size > out.size() - offset)
            break;
        const std::vector<int> fields = BitmapFields(type);
        if (!fields.empty()) {
            const QByteArray record = out.mid(offset, size);
            if (bitmapRecordBytes)
                *bitmapRecordBytes += size;
            qint64 pixels = 0;
            bool refused = false;
            for (const int at : fields) {
                const qint64 own = BitmapPixels(record, at);
                refused = refused || own < 0;
                pixels += qMax<qint64>(0, own);
            }
            if (refused || bitmapPixels + pixels > MaxRasterPixels) {
                // A comment: its data is the rest of the record.
                qToLittleEndian<quint32>(EmrGdiComment, out.data() + offset);
                qToLittleEndian<quint32>(quint32(size - 12), out.data() + offset + 8);
            } else {
                bitmapPixels += pixels;
            }
        }
        offset += size;
    }
    return out;
}

std::unique_ptr<QSvgRenderer> ParseEmf(const QByteArray &bytes, qint64 &heldBytes)
{
    QSize frame;
    const QByteArray checked = CheckedEmfRecords(bytes, frame);
    if (checked.isEmpty())
        return nullptr;
    qint64 bitmapPixels = 0, bitmapRecordBytes = 0;
    // The converter takes a non-const buffer.
    QByteArray input = EmfWithinLimits(checked, bitmapPixels, &bitmapRecordBytes);
    generatorOptions options{};
    options.nameSpace = nullptr;
    options.verbose = false;
    options.emfplus = false;
    options.svgDelimiter = true;
    options.imgWidth = 0; // the metafile's own device size
    options.imgHeight = 0;
    char *out = nullptr;
    size_t outLength = 0;
    const int ok = emf2svg(input.data(), size_t(input.size()), &out, &outLength, &options);
    QByteArray svg;
    if (out) {
        svg = QByteArray(out, qsizetype(outLength));
        std::free(out);
    }
    if (!ok || svg.isEmpty())
        return nullptr;
    auto renderer = std::make_unique<QSvgRenderer>(WithInstalledFonts(svg));
    if (!renderer->isValid())
        return nullptr;
    // The converter sizes the drawing from the header's bounds as if their
    // right and bottom edges were outside it; they are inside (a bitmap of
    // 100 pixels has bounds 0 to 99), and without the last unit the picture
    // is stretched and loses its last column and row.
    const QRectF box = renderer->viewBoxF();
    renderer->setViewBox(QRectF(box.topLeft(), box.size() + QSizeF(1, 1)));
    // The vector document's nodes take some thirty times the records they
    // come from; the bitmaps inside are held decoded, four bytes a pixel,
    // and their records' bytes (a bitmap's file, or one refused and made a
    // comment) are not kept.
    heldBytes = 40 * (qint64(checked.size()) - bitmapRecordBytes) + 8192 + 4 * bitmapPixels;
    return renderer;
}
