#pragma once

// Decoders behind Picture; only Picture*.cpp include this.

#include "platform/picture/Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QRectF>
#include <QSize>

#include <memory>
#include <mutex>

class QSvgRenderer;

// A placeable Windows metafile, checked record by record when loaded and played
// onto a QPainter on demand.
class WmfDocument
{
public:
    // nullptr when the bytes are not a readable placeable metafile.
    static std::unique_ptr<WmfDocument> Parse(const QByteArray &bytes);

    // The picture's frame in its own units and the units per inch.
    QRect Frame() const { return m_frame; }
    int UnitsPerInch() const { return m_unitsPerInch; }
    // Plays every record, mapping the frame (or the metafile's own window)
    // onto target.
    void Play(QPainter &painter, const QRectF &target) const;

    struct Record
    {
        int Offset; // of the first parameter, in bytes from the start of the data
        int Size;   // parameter bytes
        quint16 Function;
    };

private:
    QByteArray m_bytes;
    QRect m_frame;
    int m_unitsPerInch = 1440;
    int m_objectCount = 0;
    std::vector<Record> m_records;
};

struct Picture::Decoded
{
    Picture::Kind Kind = Picture::Kind::None;
    // The file bytes; for a picture made of pixels, written on first request.
    mutable QByteArray Bytes;
    mutable bool BytesPending = false;
    // Raster kinds: the image. Metafiles: rendered on first use of Image().
    mutable QImage Raster;
    mutable bool RasterReady = false;
    // Metafile frame in hundredths of a millimetre, converted to screen
    // pixels when asked for the size.
    QSize FrameHundredthsMm;
    std::unique_ptr<QSvgRenderer> Svg; // enhanced metafiles
    std::unique_ptr<WmfDocument> Wmf;  // placeable metafiles
    // The forms made on first use, and the vector renderer, which keeps
    // state while it draws: threads that paint parts of a view at once may
    // draw the same picture.
    mutable std::recursive_mutex Lock;

    Decoded();
    ~Decoded();
};

// The leading-bytes test of the picture kinds this class decodes.
Picture::Kind RecognisePictureKind(const QByteArray &bytes);
// The name Qt's readers know raster bytes by: the raster kinds above, and PNG
// where the caller takes it (rich text embeds PNG, templates keep none);
// nullptr for any other bytes.
const char *RasterFormatOf(const QByteArray &bytes, bool takePng);
// The size in screen pixels that picture bytes declare in their headers,
// nothing decoded (PNG as RasterFormatOf takes it); invalid when they
// declare none, or a raster beyond the caps.
QSize DeclaredPictureSize(const QByteArray &bytes, bool takePng);

// A raster file read through Qt's readers within the raster caps: the size
// it declares is known before a pixel is decoded, and a file that declares
// more than the caps is refused. A GIF is its first image alone, at that
// image's own extent.
class RasterDecoder
{
public:
    RasterDecoder(const QByteArray &bytes, const char *format);
    RasterDecoder(const RasterDecoder &) = delete;
    RasterDecoder &operator=(const RasterDecoder &) = delete;

    // The size a full decode gives; invalid when the file declares none
    // that fits the caps (Read then gives nothing).
    QSize Size() const { return m_size; }
    // Decodes the image, scaled to scaledTo when that is valid (a smaller
    // form: the full one is decoded only where the format cannot do
    // better). Null when refused or damaged.
    QImage Read(QSize scaledTo = QSize());

private:
    QBuffer m_buffer;
    QImageReader m_reader;
    QSize m_size;
};

// Windows' MulDiv: a * b / c rounded half away from zero in 64 bits; -1 for c = 0.
int MulDivRound(int a, int b, int c);
