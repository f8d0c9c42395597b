#pragma once

// Picture files built byte by byte, for the shapes no image writer makes:
// progressive JPEGs of many scans, GIFs whose frame lies inside a larger
// canvas, enhanced metafiles of many records or carrying bitmaps; and
// pictures with something to average at every scale (a photograph's
// texture, alpha, a one-bit scan).

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <vector>

namespace PictureFiles {

inline void Be16(QByteArray &bytes, int value)
{
    bytes += char((value >> 8) & 0xFF);
    bytes += char(value & 0xFF);
}

inline void Le16(QByteArray &bytes, int value)
{
    bytes += char(value & 0xFF);
    bytes += char((value >> 8) & 0xFF);
}

inline void Le32(QByteArray &bytes, quint32 value)
{
    char word[4];
    qToLittleEndian(value, word);
    bytes.append(word, 4);
}

// A progressive JPEG of width x height pixels and components (1 grey, 3
// colour, each at full resolution) made of scans first scans of the DC
// coefficients of every component, each with one byte of data: what a
// file of a few hundred bytes may make a decoder read, every block once a
// scan.
inline QByteArray ProgressiveJpeg(int width, int height, int components, int scans)
{
    QByteArray b("\xFF\xD8", 2);
    b += "\xFF\xDB"; // one quantisation table of ones
    Be16(b, 67);
    b += char(0);
    b += QByteArray(64, 1);
    b += "\xFF\xC2"; // progressive frame
    Be16(b, 8 + 3 * components);
    b += char(8);
    Be16(b, height);
    Be16(b, width);
    b += char(components);
    for (int c = 0; c < components; ++c) {
        b += char(c + 1);
        b += char(0x11);
        b += char(0);
    }
    b += "\xFF\xC4"; // a DC table of one code, of length 1, for category 0
    Be16(b, 2 + 1 + 16 + 1);
    b += char(0);
    QByteArray counts(16, '\0');
    counts[0] = 1;
    b += counts;
    b += char(0);
    for (int s = 0; s < scans; ++s) {
        b += "\xFF\xDA";
        Be16(b, 6 + 2 * components);
        b += char(components);
        for (int c = 0; c < components; ++c) {
            b += char(c + 1);
            b += char(0);
        }
        b += char(0); // spectral selection 0 to 0, no approximation
        b += char(0);
        b += char(0);
        b += char(0); // the scan's data
    }
    b += "\xFF\xD9";
    return b;
}

// A baseline JPEG of one grey component that declares width x height
// pixels and holds a byte of data.
inline QByteArray DeclaredJpeg(int width, int height)
{
    QByteArray b("\xFF\xD8", 2);
    b += "\xFF\xDB";
    Be16(b, 67);
    b += char(0);
    b += QByteArray(64, 1);
    b += "\xFF\xC0";
    Be16(b, 11);
    b += char(8);
    Be16(b, height);
    Be16(b, width);
    b += QByteArray("\x01\x01\x11\x00", 4);
    for (const int table : {0x00, 0x10}) { // a DC and an AC table of one code each
        b += "\xFF\xC4";
        Be16(b, 20);
        b += char(table);
        QByteArray counts(16, '\0');
        counts[0] = 1;
        b += counts;
        b += char(0);
    }
    b += "\xFF\xDA";
    Be16(b, 8);
    b += QByteArray("\x01\x01\x00\x00\x3F\x00", 6);
    b += char(0);
    return b + "\xFF\xD9";
}

// The image as a GIF of four colours (red, blue, white, black; any other
// pixel becomes black) whose frame lies at `at` of a canvas of `canvas`
// (the frame's own size when empty), its data written without compression:
// after each clear code two pixels, so that the codes stay three bits wide.
// Qt writes no GIF.
inline QByteArray Gif(const QImage &image, QSize canvas = QSize(), QPoint at = QPoint())
{
    if (canvas.isEmpty())
        canvas = image.size();
    const QRgb table[] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(0, 0, 0)};
    QByteArray bytes("GIF89a");
    Le16(bytes, canvas.width());
    Le16(bytes, canvas.height());
    bytes += QByteArray("\x81\x00\x00", 3); // a table of 4 colours
    for (const QRgb colour : table) {
        bytes += char(qRed(colour));
        bytes += char(qGreen(colour));
        bytes += char(qBlue(colour));
    }
    bytes += ',';
    Le16(bytes, at.x());
    Le16(bytes, at.y());
    Le16(bytes, image.width());
    Le16(bytes, image.height());
    bytes += QByteArray("\x00\x02", 2); // no local table; codes of 2 + 1 bits
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    const auto code = [&](int value) {
        bits |= quint32(value) << count;
        count += 3;
        while (count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < rgb.width() * rgb.height(); ++i) {
        if (i % 2 == 0)
            code(4); // clear
        const QRgb pixel = rgb.pixel(i % rgb.width(), i / rgb.width()) | 0xFF000000u;
        code(int(std::find(std::begin(table), std::end(table), pixel) - std::begin(table)) & 3);
    }
    code(5); // end of information
    if (count > 0)
        data += char(bits & 0xFF);
    for (qsizetype from = 0; from < data.size(); from += 255) {
        const QByteArray block = data.mid(from, 255);
        bytes += char(block.size());
        bytes += block;
    }
    return bytes + QByteArray("\x00;", 2);
}

// An enhanced metafile of 100 x 50 pixels at 96 dpi holding records (each
// whole), then its end record.
inline QByteArray Emf(const QByteArray &records, int recordCount = 1)
{
    QByteArray body = records;
    Le32(body, 14), Le32(body, 20), Le32(body, 0), Le32(body, 16), Le32(body, 20); // EOF
    QByteArray header;
    Le32(header, 1), Le32(header, 88);
    Le32(header, 0), Le32(header, 0), Le32(header, 99), Le32(header, 49);     // bounds, device pixels
    Le32(header, 0), Le32(header, 0), Le32(header, 2645), Le32(header, 1322); // frame, 0.01 mm
    Le32(header, 0x464D4520), Le32(header, 0x10000), Le32(header, quint32(88 + body.size()));
    Le32(header, quint32(recordCount + 2)), Le32(header, 3);
    Le32(header, 0), Le32(header, 0), Le32(header, 0);                           // description, palette
    Le32(header, 1024), Le32(header, 768), Le32(header, 270), Le32(header, 203); // device: 96 dpi
    return header + body;
}

// count rectangles filled in the colour 0x00BBGGRR without outlines, one
// record each, within (10, 10)-(60, 40) of the 100 x 50 frame: a drawing of
// 110,000 makes a file of 2.6 MB.
inline QByteArray RectanglesEmf(int count, quint32 colour = 0x00FF0000)
{
    QByteArray records;
    records.reserve(76 + 24 * qsizetype(count));
    Le32(records, 38), Le32(records, 28), Le32(records, 2), Le32(records, 5), Le32(records, 0), Le32(records, 0),
        Le32(records, 0);                                   // CreatePen #2, PS_NULL
    Le32(records, 37), Le32(records, 12), Le32(records, 2); // SelectObject #2
    Le32(records, 39), Le32(records, 24), Le32(records, 1), Le32(records, 0), Le32(records, colour),
        Le32(records, 0);                                   // CreateBrushIndirect #1
    Le32(records, 37), Le32(records, 12), Le32(records, 1); // SelectObject #1
    for (int i = 0; i < count; ++i)
        Le32(records, 43), Le32(records, 24), Le32(records, 10 + i % 50), Le32(records, 10), Le32(records, 60),
            Le32(records, 40); // Rectangle
    return Emf(records, count + 4);
}

// An EMR_STRETCHDIBITS record that stretches a bitmap over dest (of the
// 100 x 50 frame): its header declares width x height pixels of bitCount
// bits in compression (0 rows as they are, 4 a JPEG, 5 a PNG), and its bits
// are `bits`.
inline QByteArray StretchDiBits(int width, int height, int bitCount, int compression, const QByteArray &bits,
                                QRect dest = QRect(0, 0, 100, 50))
{
    QByteArray info;
    Le32(info, 40), Le32(info, quint32(width)), Le32(info, quint32(height));
    Le16(info, 1), Le16(info, bitCount);
    Le32(info, quint32(compression)), Le32(info, quint32(bits.size()));
    Le32(info, 0), Le32(info, 0), Le32(info, 0), Le32(info, 0);
    QByteArray padded = bits;
    padded.append(QByteArray((4 - padded.size() % 4) % 4, '\0'));
    const quint32 size = 80 + quint32(info.size() + padded.size());
    QByteArray r;
    Le32(r, 81), Le32(r, size);
    Le32(r, 0), Le32(r, 0), Le32(r, 99), Le32(r, 49);                          // bounds
    Le32(r, quint32(dest.x())), Le32(r, quint32(dest.y())); // destination x, y
    Le32(r, 0), Le32(r, 0), Le32(r, quint32(width)), Le32(r, quint32(height)); // source
    Le32(r, 80), Le32(r, quint32(info.size()));                                // bitmap header
    Le32(r, 80 + quint32(info.size())), Le32(r, quint32(bits.size()));         // bits
    Le32(r, 0), Le32(r, 0x00CC0020);                                           // DIB_RGB_COLORS, SRCCOPY
    Le32(r, quint32(dest.width())), Le32(r, quint32(dest.height())); // destination size
    return r + info + padded;
}

// The rows of a bottom-up bitmap of 32 bits a pixel.
inline QByteArray BitmapRows(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QByteArray rows;
    for (int y = rgb.height() - 1; y >= 0; --y)
        rows.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 4);
    return rows;
}

// A photograph's texture: smooth colour noise at several scales, grain,
// and a few sharp dark lines.
inline QImage Photo(int width, int height)
{
    std::mt19937 random(7);
    std::vector<float> sum(size_t(width) * height * 3, 0.f);
    for (int scale = 4; scale <= 512; scale *= 2) {
        const int gw = width / scale + 2, gh = height / scale + 2;
        std::vector<float> grid(size_t(gw) * gh * 3);
        std::uniform_real_distribution<float> uniform(-1, 1);
        for (float &v : grid)
            v = uniform(random);
        const float amplitude = 10.f * std::sqrt(scale / 4.f);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const float fx = float(x) / scale, fy = float(y) / scale;
                const int ix = int(fx), iy = int(fy);
                const float tx = fx - ix, ty = fy - iy;
                for (int c = 0; c < 3; ++c) {
                    const auto g = [&](int a, int b) { return grid[(size_t(b) * gw + a) * 3 + c]; };
                    const float v = (g(ix, iy) * (1 - tx) + g(ix + 1, iy) * tx) * (1 - ty) +
                                    (g(ix, iy + 1) * (1 - tx) + g(ix + 1, iy + 1) * tx) * ty;
                    sum[(size_t(y) * width + x) * 3 + c] += v * amplitude;
                }
            }
        }
    }
    std::normal_distribution<float> grain(0, 6);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float *s = &sum[(size_t(y) * width + x) * 3];
            const auto channel = [&](int c) { return std::clamp(int(128 + s[c] + grain(random)), 0, 255); };
            image.setPixel(x, y, qRgb(channel(0), channel(1), channel(2)));
        }
    }
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 3));
    for (int i = 0; i < 12; ++i)
        painter.drawLine(i * width / 12, 0, width - i * width / 24, height);
    return image;
}

// Translucent discs with dark rims on nothing, and a line of text.
inline QImage Translucent(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(i * 9 % 360, 200, 220, 60 + i * 4));
        painter.setPen(QPen(QColor(0, 0, 0, 200), 2));
        painter.drawEllipse(QPointF(width * (i % 8) / 8.0 + 30, height * (i / 8) / 5.0 + 30), width / 10.0,
                            height / 8.0);
    }
    QFont font = painter.font();
    font.setPixelSize(qMax(8, height / 20));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(20, height - 20, QStringLiteral("Translucent 12345"));
    return image;
}

// A scanned form of one bit a pixel: lines of text and bars of several
// widths, black on white.
inline QImage OneBitForm(int width, int height)
{
    QImage rgb(width, height, QImage::Format_RGB32);
    rgb.fill(Qt::white);
    {
        QPainter painter(&rgb);
        QFont font = painter.font();
        font.setPixelSize(qMax(8, height / 30));
        painter.setFont(font);
        for (int i = 0; i < 25; ++i)
            painter.drawText(10, (i + 1) * height / 28,
                             QStringLiteral("Line %1 of the form, with bars |||| and words").arg(i));
        for (int x = width / 2; x < width; x += 7)
            painter.fillRect(x, height / 2, 2 + x % 5, height / 3, Qt::black);
    }
    return rgb.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

} // namespace PictureFiles
