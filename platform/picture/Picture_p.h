#pragma once

// Decoders behind Picture and PictureCache; only Picture*.cpp include this.

#include "platform/picture/Picture.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <memory>
#include <mutex>
#include <vector>

class QSvgRenderer;

// The largest raster form a picture gets, read or rendered: beyond any
// screen or page, yet decodable in a moment. A file that declares more is
// refused before a pixel of it is decoded. Bitmaps inside metafiles are held
// to the same caps, each and all of one metafile together.
constexpr int MaxRasterSide = 16384;
constexpr qint64 MaxRasterPixels = qint64(4096) * 4096;
bool FitsRasterCaps(QSize size);

// A progressive JPEG is decoded scan by scan, each a pass over every block
// of the components it holds: a file of a few hundred bytes may carry
// hundreds of empty scans. libjpeg's own progression has 10 scans for a
// colour picture and 6 for a grey one, and encoders that choose their scans
// stay within a few dozen; a hundred is ten times what cameras and scanners
// write, and a file with more is refused before it is decoded.
constexpr int MaxJpegScans = 100;

// Work is counted in samples touched: one sample (a pixel of one colour
// component, or one pixel of a paletted or one-bit picture) read, decoded or
// averaged once. A decode may do at most this much, the most a picture at
// the raster caps needs (a colour JPEG of 4096 x 4096 pixels, each component
// at full resolution, in libjpeg's own ten scans, takes some 240 million).
constexpr qint64 MaxDecodeWork = 20 * MaxRasterPixels;

// A placeable Windows metafile, checked record by record when loaded and played
// onto a QPainter on demand.
class WmfDocument
{
public:
    // nullptr when the bytes are not a readable placeable metafile.
    static std::unique_ptr<WmfDocument> Parse(const QByteArray &bytes);
    // What Parse checks, without keeping the records: the frame, the units
    // per inch and the pixels its bitmaps declare (those within the caps).
    // False when Parse would give nothing.
    static bool Check(const QByteArray &bytes, QRect &frame, int &unitsPerInch, qint64 &bitmapPixels);

    // The picture's frame in its own units and the units per inch.
    QRect Frame() const { return m_frame; }
    int UnitsPerInch() const { return m_unitsPerInch; }
    // Plays every record, mapping the frame (or the metafile's own window)
    // onto target. Its bitmaps are decoded as they are played, those beyond
    // the caps not at all, and no more than the caps' pixels in one play.
    void Play(QPainter &painter, const QRectF &target) const;
    // What the parsed records hold on the heap beside the file's bytes.
    qint64 HeldBytes() const;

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

// What picture bytes declare in their headers, read without decoding a
// pixel: their kind, their size, where the image lies, and what decoding
// them costs.
struct TPictureHeader
{
    Picture::Kind Kind = Picture::Kind::None;
    // The raster reader: "jpeg" (libjpeg, at 1/1 to 1/8), else Qt's reader
    // of that name ("bmp", "gif", "ico", "png"); nullptr for metafiles.
    const char *Format = nullptr;
    // The size in screen pixels every form is made within: the raster's own,
    // a GIF's canvas, a metafile's frame at the screen's resolution. Invalid
    // when the bytes declare none, or one beyond the caps.
    QSize Natural;
    // Raster kinds: where the decoded image lies on the canvas of Natural
    // (a GIF's first frame; every other kind covers it).
    QRect Placed;
    // Metafiles: the frame in hundredths of a millimetre.
    QSize FrameHundredthsMm;
    int IconImage = 0; // the icon's image that is shown
    // The samples one decode at full size reads (JPEG: every scan's
    // components, and the output), and the bitmaps of a metafile.
    qint64 Work = 0;
    // Of Work, what a JPEG writes out: it shrinks with the reduction.
    qint64 Output = 0;
    // Within the caps, but past what one decode may do (a JPEG of too many
    // scans, or too much work): never decoded, shown as refused.
    bool OverLimits = false;

    bool IsRaster() const { return Format != nullptr; }
    bool IsMetafile() const { return Kind == Picture::Kind::Emf || Kind == Picture::Kind::Wmf; }
    // Whether there is a size to draw at (raster: and a format to read it).
    bool Drawable() const { return Natural.isValid() && !Natural.isEmpty() && (IsRaster() || IsMetafile()); }
};

// Reads the header of picture bytes: the kinds Picture reads, and PNG where
// takePng says (rich text embeds PNG, templates keep none). Linear in the
// bytes (a JPEG's scans are counted to its end), nothing allocated beyond a
// metafile's check.
TPictureHeader ReadPictureHeader(const QByteArray &bytes, bool takePng);

// The reduction a raster form of size is made from, in eighths: for a JPEG,
// libjpeg's scaling by 1/8 to 8/8 as Qt's reader chooses it for that size
// (the least that still covers it; 1/2, 1/4 and 1/8 among them); every
// other kind decodes whole (8).
int DecodeEighths(const TPictureHeader &header, QSize size);
// The size of the image decoded at eighths/8.
QSize DecodedSize(const TPictureHeader &header, int eighths);
// The samples that decode reads; for a JPEG its scans do not shrink with
// the reduction, its output does.
qint64 DecodeWork(const TPictureHeader &header, int eighths);

// The raster picture decoded at eighths/8 (DecodedSize), in the form the
// decoder gives it when that is compact (one bit, 8-bit palette or grey) or
// else 32 bits a pixel; null when the bytes do not decode.
// Never more than the header declared, nor past the decode's limits.
QImage DecodeRaster(const QByteArray &bytes, const TPictureHeader &header, int eighths);

// The canvas of size canvas, transparent but for image at placed, averaged
// down to size (at most canvas each way): every pixel is the exact mean of
// the canvas's pixels under it, weighted by how much of each it covers,
// rounded once. 32 bits a pixel, premultiplied where anything is not opaque.
QImage AreaScaled(const QImage &image, const QRect &placed, QSize canvas, QSize size);
// The samples AreaScaled reads from image (a one-bit image in words of 64).
qint64 ScaleWork(const QImage &image);

// Walks the records of an enhanced metafile; answers the bytes up to and
// including the end-of-file record, or nothing when a record is malformed or
// the end record is missing. frameHundredthsMm: the header's frame.
QByteArray CheckedEmfRecords(const QByteArray &bytes, QSize &frameHundredthsMm);
// The records as libemf2svg is given them: every bitmap record whose bitmap
// (or JPEG or PNG inside it) is beyond the caps or the decode limits, cut
// short for its data, or past the caps' pixels with those before it, made a
// comment that draws nothing. bitmapPixels: what the bitmaps kept declare;
// bitmapRecordBytes: the size of every record that carries a bitmap.
QByteArray EmfWithinLimits(const QByteArray &records, qint64 &bitmapPixels, qint64 *bitmapRecordBytes = nullptr);
// The metafile as a vector drawing; heldBytes: what it holds on the heap
// (its nodes and the bitmaps decoded inside it). Null when it cannot be read.
std::unique_ptr<QSvgRenderer> ParseEmf(const QByteArray &bytes, qint64 &heldBytes);

// A picture's shared state: never changed once built but for what is made
// on first request (a bitmap's file bytes).
struct Picture::Data
{
    TPictureHeader Header;
    // The file bytes; for a picture made of pixels, written on first request.
    mutable QByteArray Bytes;
    mutable bool BytesPending = false;
    mutable std::mutex Lock;
    size_t Hash = 0; // of Bytes, what the picture cache finds them by
    // A picture made of pixels (AssignImage): drawn from them.
    QImage Raster;
};

// The leading-bytes test of the picture kinds Picture reads.
Picture::Kind RecognisePictureKind(const QByteArray &bytes);
QSize PixelsFromHundredthsMm(QSize hundredths);

// Windows' MulDiv: a * b / c rounded half away from zero in 64 bits; -1 for c = 0.
int MulDivRound(int a, int b, int c);
