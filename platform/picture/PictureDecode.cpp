// Raster decoding within the caps and limits, and the one averaging every
// smaller form is made by (Picture_p.h).

#include "platform/picture/Picture_p.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jpeglib.h>
}

namespace {

// The bytes of a GIF for its first frame alone: the logical screen made the
// frame's own rectangle at the origin, so that the decoder makes the frame
// and not a canvas round it (Placed puts it back where it lies).
QByteArray GifFirstFrameOnly(const QByteArray &bytes, const TPictureHeader &header)
{
    QByteArray own = bytes;
    char *data = own.data();
    const QSize frame = header.Kind == Picture::Kind::Gif ? header.Placed.size() : QSize();
    qToLittleEndian<quint16>(quint16(frame.width()), data + 6);
    qToLittleEndian<quint16>(quint16(frame.height()), data + 8);
    // The descriptor's left and top: where its size is (GifFirstImageAt).
    qsizetype at = 13;
    if (uchar(own[10]) & 0x80)
        at += 3 << ((uchar(own[10]) & 7) + 1);
    while (at < own.size() && uchar(own[at]) == 0x21) {
        at += 2;
        while (at < own.size() && own[at] != 0)
            at += 1 + uchar(own[at]);
        ++at;
    }
    if (at + 9 <= own.size() && uchar(own[at]) == 0x2C)
        std::memset(data + at + 1, 0, 4);
    return own;
}

// Pixels deeper than the screen's (16 bits a channel) take twice the memory
// and show no more; the formats AreaScaled reads directly stay as they are.
QImage Compact(QImage image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    }
}

// libjpeg reports errors by a jump out of the decoder; nothing with a
// destructor lives between the jump and its target (JpegRead works on the
// caller's context only).
struct TJpegError
{
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

struct TJpegContext
{
    jpeg_decompress_struct Info;
    TJpegError Error;
    jpeg_progress_mgr Progress;
    QImage Image; // made by the caller once the output size is known
};

extern "C" void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJpegError *>(info->err)->Jump, 1);
}

extern "C" void JpegQuiet(j_common_ptr, int) {}

// A second guard beside the count of the scans before decoding: the
// decoder stops at the first scan past the limit, whatever the markers.
extern "C" void JpegProgress(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxJpegScans)
        JpegFail(info);
}

// Stage 1: the header and the output size at eighths/8.
bool JpegStart(TJpegContext &c, const QByteArray &bytes, int eighths)
{
    if (setjmp(c.Error.Jump))
        return false;
    jpeg_mem_src(&c.Info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&c.Info, TRUE) != JPEG_HEADER_OK)
        return false;
    c.Info.scale_num = static_cast<unsigned int>(eighths);
    c.Info.scale_denom = 8;
    switch (c.Info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        c.Info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        c.Info.out_color_space = JCS_CMYK;
        break;
    default:
        c.Info.out_color_space = JCS_RGB;
        break;
    }
    jpeg_calc_output_dimensions(&c.Info);
    return true;
}

// Stage 2: the scans into c.Image, allocated by the caller (grey rows as
// they come, colour rows through `row`, made 32 bits a pixel as Qt's reader
// makes them).
bool JpegRead(TJpegContext &c, uchar *row)
{
    if (setjmp(c.Error.Jump))
        return false;
    if (!jpeg_start_decompress(&c.Info))
        return false;
    const bool grey = c.Info.out_color_space == JCS_GRAYSCALE;
    const bool cmyk = c.Info.out_color_space == JCS_CMYK;
    const int width = int(c.Info.output_width);
    while (c.Info.output_scanline < c.Info.output_height) {
        const int y = int(c.Info.output_scanline);
        JSAMPROW target = grey ? c.Image.scanLine(y) : row;
        if (jpeg_read_scanlines(&c.Info, &target, 1) != 1)
            return false;
        if (grey)
            continue;
        QRgb *out = reinterpret_cast<QRgb *>(c.Image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (cmyk) {
                // Inverted CMYK as Adobe writes it, as Qt's reader takes it.
                const uchar *in = row + 4 * x;
                out[x] = qRgb(in[3] * in[0] / 255, in[3] * in[1] / 255, in[3] * in[2] / 255);
            } else {
                out[x] = qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
            }
        }
    }
    jpeg_finish_decompress(&c.Info);
    return true;
}

QImage DecodeJpeg(const QByteArray &bytes, int eighths)
{
    auto c = std::make_unique<TJpegContext>();
    c->Info.err = jpeg_std_error(&c->Error.Manager);
    c->Error.Manager.error_exit = JpegFail;
    c->Error.Manager.emit_message = JpegQuiet; // damaged data is decoded as far as it goes
    c->Progress.progress_monitor = JpegProgress;
    jpeg_create_decompress(&c->Info);
    c->Info.progress = &c->Progress;
    QImage result;
    if (JpegStart(*c, bytes, eighths)) {
        const QSize size(int(c->Info.output_width), int(c->Info.output_height));
        const bool grey = c->Info.out_color_space == JCS_GRAYSCALE;
        if (FitsRasterCaps(size)) {
            c->Image = QImage(size, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
            QByteArray row(4 * size.width(), '\0');
            if (!c->Image.isNull() && JpegRead(*c, reinterpret_cast<uchar *>(row.data())))
                result = std::move(c->Image);
        }
    }
    jpeg_destroy_decompress(&c->Info);
    return result;
}

QImage DecodeWithQt(const QByteArray &bytes, const TPictureHeader &header)
{
    const bool gif = header.Kind == Picture::Kind::Gif;
    QBuffer buffer;
    buffer.setData(gif ? GifFirstFrameOnly(bytes, header) : bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, header.Format);
    reader.setDecideFormatFromContent(false);
    if (header.IconImage > 0 && !reader.jumpToImage(header.IconImage))
        return {};
    QImage image = reader.read();
    // What the reader made must be what the header declared: never larger.
    if (image.isNull() || image.width() > header.Placed.width() || image.height() > header.Placed.height())
        return {};
    return Compact(std::move(image));
}

// The premultiplied colours of an image's palette.
std::vector<QRgb> PremultipliedTable(const QImage &image)
{
    std::vector<QRgb> table(256, 0);
    const QList<QRgb> colours = image.colorTable();
    for (qsizetype i = 0; i < colours.size() && i < 256; ++i)
        table[size_t(i)] = qPremultiply(colours[i]);
    return table;
}

// How the columns (or rows) of a canvas of `from` pixels fall on `to`
// pixels (to <= from): canvas pixel c lies on target pixel First[c] with
// weight Near[c] and on the next with weight from... the rest; weights in
// units where a canvas pixel is `to` long and a target pixel `from` long.
struct TSpans
{
    std::vector<int> First;
    std::vector<int> Near; // weight on First; the rest (to - Near) on First + 1
};

TSpans Spans(int from, int to)
{
    TSpans spans;
    spans.First.resize(size_t(from));
    spans.Near.resize(size_t(from));
    for (int c = 0; c < from; ++c) {
        const qint64 start = qint64(c) * to, end = start + to;
        const int first = int(start / from);
        const qint64 boundary = qint64(first + 1) * from;
        spans.First[size_t(c)] = first;
        spans.Near[size_t(c)] = int(qMin(end, boundary) - start);
    }
    return spans;
}

} // namespace

QImage DecodeRaster(const QByteArray &bytes, const TPictureHeader &header, int eighths)
{
    if (!header.IsRaster() || !header.Drawable() || header.OverLimits)
        return {};
    if (header.Kind == Picture::Kind::Jpeg) {
        QImage image = DecodeJpeg(bytes, eighths);
        return image.size() == DecodedSize(header, eighths) ? image : QImage();
    }
    return DecodeWithQt(bytes, header);
}

qint64 ScaleWork(const QImage &image)
{
    const qint64 pixels = qint64(image.width()) * image.height();
    if (image.depth() == 1)
        return pixels / 64 + image.height();
    return pixels * (image.depth() / 8);
}

QImage AreaScaled(const QImage &image, const QRect &placed, QSize canvas, QSize size)
{
    if (image.isNull() || canvas.isEmpty() || size.isEmpty() || size.width() > canvas.width() ||
        size.height() > canvas.height())
        return {};
    // A damaged file may decode to less than it declared: what there is lies
    // at placed's corner.
    const QRect shown = QRect(placed.topLeft(), placed.size().boundedTo(image.size())) & QRect(QPoint(0, 0), canvas);
    const bool opaque = !image.hasAlphaChannel() && shown == QRect(QPoint(0, 0), canvas);
    QImage out(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    out.fill(0);
    if (shown.isEmpty())
        return out;
    const int tw = size.width(), th = size.height(), cw = canvas.width(), ch = canvas.height();
    const TSpans columns = Spans(cw, tw);
    const TSpans rows = Spans(ch, th);
    // Per target column, per channel (alpha, red, green, blue): one source
    // row's sum, and the sums of the two target rows a source row may fall
    // on. A canvas pixel is tw x th units; a target pixel cw x ch.
    std::vector<quint64> line(size_t(tw) * 4);
    std::vector<quint64> upper(size_t(tw) * 4), lower(size_t(tw) * 4);
    const quint64 area = quint64(cw) * quint64(ch);
    const auto finish = [&](int y, std::vector<quint64> &sums) {
        QRgb *target = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < tw; ++x) {
            const quint64 *s = &sums[size_t(x) * 4];
            const auto mean = [&](quint64 v) { return int((v + area / 2) / area); };
            target[x] = opaque ? qRgb(mean(s[1]), mean(s[2]), mean(s[3]))
                               : qRgba(mean(s[1]), mean(s[2]), mean(s[3]), mean(s[0]));
        }
        std::fill(sums.begin(), sums.end(), 0);
    };
    const std::vector<QRgb> table = image.colorCount() > 0 ? PremultipliedTable(image) : std::vector<QRgb>();
    const bool mono = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
    std::vector<quint64> words;
    int currentRow = 0; // the target row `upper` gathers
    for (int cy = 0; cy < ch; ++cy) {
        const int first = rows.First[size_t(cy)];
        if (first != currentRow) {
            // Every canvas row that reaches a target row comes before the
            // first that starts past it.
            finish(currentRow, upper);
            std::swap(upper, lower);
            currentRow = first;
        }
        std::fill(line.begin(), line.end(), 0);
        const int sy = cy - placed.top();
        if (cy >= shown.top() && cy < shown.top() + shown.height()) {
            const uchar *source = image.constScanLine(sy);
            const auto add = [&](int cx, QRgb p) {
                const int x = columns.First[size_t(cx)];
                const quint64 nearWeight = quint64(columns.Near[size_t(cx)]);
                const quint64 farWeight = quint64(tw) - nearWeight;
                quint64 *s = &line[size_t(x) * 4];
                s[0] += nearWeight * qAlpha(p), s[1] += nearWeight * qRed(p), s[2] += nearWeight * qGreen(p),
                    s[3] += nearWeight * qBlue(p);
                if (farWeight > 0) {
                    s += 4;
                    s[0] += farWeight * qAlpha(p), s[1] += farWeight * qRed(p), s[2] += farWeight * qGreen(p),
                        s[3] += farWeight * qBlue(p);
                }
            };
            const int left = shown.left(), right = shown.left() + shown.width();
            if (mono) {
                // Two colours: each target column takes the background's
                // weight of its whole span and the difference for the bits
                // set, counted a word at a time where the span covers whole
                // canvas pixels.
                const bool lsb = image.format() == QImage::Format_MonoLSB;
                const QRgb c0 = image.colorCount() > 0 ? table[0] : 0xFF000000u;
                const QRgb c1 = image.colorCount() > 1 ? table[1] : 0xFFFFFFFFu;
                const int bitCount = image.width();
                words.assign(size_t((bitCount + 63) / 64), 0);
                for (int i = 0; i < (bitCount + 7) / 8; ++i) {
                    uchar b = source[i];
                    if (lsb)
                        b = uchar(((b * 0x0802LU & 0x22110LU) | (b * 0x8020LU & 0x88440LU)) * 0x10101LU >> 16);
                    words[size_t(i / 8)] |= quint64(b) << (56 - 8 * (i % 8));
                }
                const auto bitAt = [&](int sx) { return (words[size_t(sx >> 6)] >> (63 - (sx & 63))) & 1; };
                // Set bits in source columns [from, to).
                const auto countBits = [&](int from, int to) {
                    qint64 count = 0;
                    while (from < to && (from & 63) != 0)
                        count += qint64(bitAt(from++));
                    while (from + 64 <= to) {
                        count += std::popcount(words[size_t(from >> 6)]);
                        from += 64;
                    }
                    while (from < to)
                        count += qint64(bitAt(from++));
                    return count;
                };
                for (int x = 0; x < tw; ++x) {
                    // The canvas columns wholly on x, then the one that
                    // straddles x and x + 1 (add() shares it out).
                    const qint64 begin = (qint64(x) * cw + tw - 1) / tw, end = (qint64(x) + 1) * cw / tw;
                    const int from = int(qMax<qint64>(begin, left)), to = int(qMin<qint64>(end, right));
                    if (from < to) {
                        const qint64 ones = countBits(from - placed.left(), to - placed.left());
                        const qint64 zeros = (to - from) - ones;
                        quint64 *s = &line[size_t(x) * 4];
                        for (const auto &[count, colour] : {std::pair(ones, c1), std::pair(zeros, c0)}) {
                            const quint64 w = quint64(count) * quint64(tw);
                            s[0] += w * qAlpha(colour), s[1] += w * qRed(colour), s[2] += w * qGreen(colour),
                                s[3] += w * qBlue(colour);
                        }
                    }
                    if (end * tw < (qint64(x) + 1) * cw && end >= left && end < right)
                        add(int(end), bitAt(int(end) - placed.left()) ? c1 : c0);
                }
            } else {
                for (int cx = left; cx < right; ++cx) {
                    const int sx = cx - placed.left();
                    QRgb p = 0;
                    switch (image.format()) {
                    case QImage::Format_Indexed8:
                        p = table[source[sx]];
                        break;
                    case QImage::Format_Grayscale8:
                        p = qRgb(source[sx], source[sx], source[sx]);
                        break;
                    case QImage::Format_RGB888:
                        p = qRgb(source[3 * sx], source[3 * sx + 1], source[3 * sx + 2]);
                        break;
                    case QImage::Format_RGB32:
                        p = reinterpret_cast<const QRgb *>(source)[sx] | 0xFF000000u;
                        break;
                    case QImage::Format_ARGB32:
                        p = qPremultiply(reinterpret_cast<const QRgb *>(source)[sx]);
                        break;
                    default: // premultiplied (Compact leaves nothing else)
                        p = reinterpret_cast<const QRgb *>(source)[sx];
                        break;
                    }
                    add(cx, p);
                }
            }
        }
        const quint64 nearWeight = quint64(rows.Near[size_t(cy)]);
        const quint64 farWeight = quint64(th) - nearWeight;
        for (size_t i = 0; i < line.size(); ++i) {
            upper[i] += nearWeight * line[i];
            lower[i] += farWeight * line[i];
        }
    }
    finish(currentRow, upper);
    return out;
}
