// What picture bytes declare in their headers, read without decoding a
// pixel (Picture_p.h).

#include "platform/picture/Picture_p.h"

#include "platform/Dpi.h"

#include <QtEndian>

#include <climits>
#include <cmath>

namespace {

quint16 U16At(const QByteArray &b, qsizetype offset)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(b.constData()) + offset);
}

quint32 U32At(const QByteArray &b, qsizetype offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(b.constData()) + offset);
}

qint32 I32At(const QByteArray &b, qsizetype offset)
{
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(b.constData()) + offset);
}

int ByteAt(const QByteArray &b, qsizetype i)
{
    return i >= 0 && i < b.size() ? int(uchar(b[i])) : -1;
}

int Be16At(const QByteArray &b, qsizetype i)
{
    return (ByteAt(b, i) << 8) | ByteAt(b, i + 1);
}

// A JPEG's frame and scans, from its markers: the frame header gives the
// size and the components with their sampling; every start of scan names
// the components it holds. The entropy-coded data between markers is
// skipped (a 0xFF in it is always followed by 0, a restart marker or fill).
struct TJpegLayout
{
    QSize Size;
    int Scans = 0;
    qint64 Samples = 0;     // every component at its own resolution
    qint64 ScanSamples = 0; // summed over the scans, of the components each holds
    bool Supported = false; // a frame libjpeg decodes (Huffman or arithmetic, 8 bits)
};

TJpegLayout ReadJpegLayout(const QByteArray &b)
{
    TJpegLayout layout;
    struct Component
    {
        int Id = 0;
        qint64 Samples = 0;
    };
    std::vector<Component> components;
    bool frame = false;
    qsizetype p = 2;
    while (p + 1 < b.size()) {
        // Damage where a marker should be: the decoder skips to the next
        // 0xFF and reads on, and so do the counts, or scans behind a stray
        // byte would go uncounted.
        if (ByteAt(b, p) != 0xFF) {
            ++p;
            continue;
        }
        const int marker = ByteAt(b, p + 1);
        if (marker == 0xFF) { // fill
            ++p;
            continue;
        }
        if (marker == 0xD9) // end of image
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            p += 2;
            continue;
        }
        const int length = Be16At(b, p + 2);
        if (length < 2 || p + 2 + length > b.size())
            break;
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame && !frame && length >= 8) {
            frame = true;
            const int precision = ByteAt(b, p + 4);
            const int height = Be16At(b, p + 5);
            const int width = Be16At(b, p + 7);
            const int count = ByteAt(b, p + 9);
            if (count < 1 || count > 4 || length < 8 + 3 * count)
                break;
            int hMax = 1, vMax = 1;
            for (int c = 0; c < count; ++c) {
                const int sampling = ByteAt(b, p + 11 + 3 * c);
                hMax = qMax(hMax, sampling >> 4);
                vMax = qMax(vMax, sampling & 15);
            }
            for (int c = 0; c < count; ++c) {
                const int sampling = ByteAt(b, p + 11 + 3 * c);
                const int h = qMax(1, sampling >> 4), v = qMax(1, sampling & 15);
                const qint64 columns = (qint64(width) * h + hMax - 1) / hMax;
                const qint64 rows = (qint64(height) * v + vMax - 1) / vMax;
                components.push_back({ByteAt(b, p + 10 + 3 * c), columns * rows});
                layout.Samples += columns * rows;
            }
            layout.Size = QSize(width, height);
            // Lossless frames (0xC3, 0xC7, 0xCB, 0xCF) and other precisions
            // are not read by this libjpeg.
            layout.Supported = precision == 8 && marker != 0xC3 && marker != 0xC7 && marker != 0xCB && marker != 0xCF;
        } else if (marker == 0xDA) {
            if (!frame)
                break;
            ++layout.Scans;
            const int count = ByteAt(b, p + 4);
            for (int c = 0; c < count && 5 + 2 * c < length; ++c) {
                const int id = ByteAt(b, p + 5 + 2 * c);
                for (const Component &component : components) {
                    if (component.Id == id) {
                        layout.ScanSamples += component.Samples;
                        break;
                    }
                }
            }
            // The entropy-coded data, up to the next marker.
            p += 2 + length;
            while (p + 1 < b.size()) {
                if (ByteAt(b, p) == 0xFF) {
                    const int next = ByteAt(b, p + 1);
                    if (next != 0 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
                        break;
                }
                ++p;
            }
            continue;
        }
        p += 2 + length;
    }
    return layout;
}

// The size a device-independent bitmap header (at offset) declares; an
// invalid size when the header is cut short or of no known kind.
QSize DibHeaderSize(const QByteArray &bytes, qsizetype offset)
{
    if (offset < 0 || offset + 12 > bytes.size())
        return {};
    const quint32 headerSize = U32At(bytes, offset);
    if (headerSize == 12) // OS/2 core header: 16-bit sides
        return QSize(U16At(bytes, offset + 4), U16At(bytes, offset + 6));
    if (headerSize < 16 || offset + 16 > bytes.size())
        return {};
    // Bottom-up rows have a positive height, top-down ones a negative one.
    const qint64 width = I32At(bytes, offset + 4);
    const qint64 height = qAbs(qint64(I32At(bytes, offset + 8)));
    return QSize(int(qBound(qint64(-1), width, qint64(INT_MAX))), int(qMin(height, qint64(INT_MAX))));
}

// A bitmap file whose headers are whole and whose uncompressed rows fit the
// file; damage past that is the decoder's to meet.
bool BitmapFileIsWhole(const QByteArray &bytes, QSize size, int &bitsPerPixel)
{
    if (bytes.size() < 14 + 12)
        return false;
    const quint32 headerSize = U32At(bytes, 14);
    if (headerSize > quint32(bytes.size() - 14))
        return false;
    bitsPerPixel = headerSize == 12 ? U16At(bytes, 14 + 10) : (headerSize >= 16 ? U16At(bytes, 14 + 14) : 0);
    if (headerSize >= 20) {
        const quint32 compression = U32At(bytes, 14 + 16);
        if (compression == 0 && bitsPerPixel > 0) {
            const qint64 stride = ((qint64(size.width()) * bitsPerPixel + 31) / 32) * 4;
            const qint64 offset = U32At(bytes, 10);
            if (offset + stride * size.height() > bytes.size())
                return false;
        }
    }
    return true;
}

// The icon of a directory nearest the standard 32 x 32 icon, as the desktop
// picks it; -1 when the directory does not fit the bytes.
int IconImageToShow(const QByteArray &bytes)
{
    if (bytes.size() < 6)
        return -1;
    const auto *u = reinterpret_cast<const uchar *>(bytes.constData());
    const int count = qFromLittleEndian<quint16>(u + 4);
    if (count == 0 || 6 + qint64(count) * 16 > bytes.size())
        return -1;
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < count; ++i) {
        const uchar *entry = u + 6 + 16 * i;
        const int width = entry[0] ? entry[0] : 256;
        const int height = entry[1] ? entry[1] : 256;
        const int distance = qAbs(width - 32) + qAbs(height - 32);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// The size of the icon image imageIndex as its directory entry and the
// image's own header (a bitmap header or a PNG) declare it, the larger of
// each side; invalid when the entry does not fit the bytes.
QSize IconImageSize(const QByteArray &bytes, int imageIndex)
{
    const qsizetype entry = 6 + qsizetype(imageIndex) * 16;
    if (entry + 16 > bytes.size())
        return {};
    QSize size(uchar(bytes[entry]) ? uchar(bytes[entry]) : 256,
               uchar(bytes[entry + 1]) ? uchar(bytes[entry + 1]) : 256);
    const qsizetype offset = U32At(bytes, entry + 12);
    QSize own;
    if (offset + 24 <= bytes.size() && bytes.mid(offset, 8) == "\x89PNG\r\n\x1a\n") {
        const auto *u = reinterpret_cast<const uchar *>(bytes.constData()) + offset;
        own = QSize(int(qMin<quint32>(qFromBigEndian<quint32>(u + 16), INT_MAX)),
                    int(qMin<quint32>(qFromBigEndian<quint32>(u + 20), INT_MAX)));
    } else {
        own = DibHeaderSize(bytes, offset);
        if (!own.isValid())
            return {};
        own.setHeight(own.height() / 2); // the colour rows and the mask's
    }
    return size.expandedTo(own);
}

// Where the first image descriptor of a GIF lies (it holds 9 bytes after
// its introducer); -1 when none comes before the trailer or the damage.
qsizetype GifFirstImageAt(const QByteArray &bytes)
{
    if (bytes.size() < 13)
        return -1;
    qsizetype at = 13;
    if (uchar(bytes[10]) & 0x80)
        at += 3 << ((uchar(bytes[10]) & 7) + 1); // global colour table
    while (at < bytes.size()) {
        const uchar introducer = uchar(bytes[at]);
        if (introducer == 0x2C) // image descriptor
            return at + 9 <= bytes.size() ? at : -1;
        if (introducer != 0x21 || at + 2 > bytes.size())
            return -1;
        // An extension: its label, then sub-blocks up to an empty one.
        at += 2;
        while (at < bytes.size() && bytes[at] != 0)
            at += 1 + uchar(bytes[at]);
        ++at;
    }
    return -1;
}

// A PNG's header: size, bit depth and channels.
bool ReadPngHeader(const QByteArray &bytes, QSize &size, int &bitsPerPixel)
{
    if (bytes.size() < 33 || !bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.mid(12, 4) != "IHDR")
        return false;
    const auto *u = reinterpret_cast<const uchar *>(bytes.constData());
    const quint32 width = qFromBigEndian<quint32>(u + 16), height = qFromBigEndian<quint32>(u + 20);
    size = QSize(int(qMin<quint32>(width, INT_MAX)), int(qMin<quint32>(height, INT_MAX)));
    static const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    const int colourType = u[25];
    bitsPerPixel = u[24] * (colourType <= 6 ? channels[colourType] : 0);
    return true;
}

// Samples of width x height pixels of bitsPerPixel, as a decoder reads
// them: a byte a sample, eight pixels of one bit at a time.
qint64 RasterWork(QSize size, int bitsPerPixel)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    return pixels * qMax(1, (bitsPerPixel + 7) / 8);
}

void ReadRasterHeader(const QByteArray &bytes, TPictureHeader &header)
{
    QSize size;
    int bitsPerPixel = 32;
    if (qstrcmp(header.Format, "jpeg") == 0) {
        const TJpegLayout layout = ReadJpegLayout(bytes);
        if (!layout.Supported)
            return;
        size = layout.Size;
        header.Output = layout.Samples;
        header.Work = layout.ScanSamples + layout.Samples;
        header.OverLimits = layout.Scans > MaxJpegScans || header.Work > MaxDecodeWork;
    } else if (qstrcmp(header.Format, "bmp") == 0) {
        size = DibHeaderSize(bytes, 14);
        if (!FitsRasterCaps(size) || !BitmapFileIsWhole(bytes, size, bitsPerPixel))
            return;
        header.Work = RasterWork(size, bitsPerPixel);
    } else if (qstrcmp(header.Format, "gif") == 0) {
        // The canvas (the logical screen) is the picture; its first frame lies
        // where its descriptor puts it, and is all that is decoded. A canvas
        // of no size is the frame's own.
        const qsizetype at = GifFirstImageAt(bytes);
        if (at < 0)
            return;
        const QRect frame(U16At(bytes, at + 1), U16At(bytes, at + 3), U16At(bytes, at + 5), U16At(bytes, at + 7));
        const QSize screen(U16At(bytes, 6), U16At(bytes, 8));
        if (!FitsRasterCaps(frame.size()))
            return;
        size = screen.isEmpty() ? frame.size() : screen;
        header.Placed = screen.isEmpty() ? QRect(QPoint(0, 0), frame.size()) : frame;
        header.Work = RasterWork(frame.size(), 8);
    } else if (qstrcmp(header.Format, "ico") == 0) {
        header.IconImage = IconImageToShow(bytes);
        if (header.IconImage < 0)
            return;
        size = IconImageSize(bytes, header.IconImage);
        header.Work = RasterWork(size, 32);
    } else if (qstrcmp(header.Format, "png") == 0) {
        if (!ReadPngHeader(bytes, size, bitsPerPixel))
            return;
        header.Work = RasterWork(size, bitsPerPixel);
    }
    if (!FitsRasterCaps(size))
        return;
    header.Natural = size;
    if (!header.Placed.isValid())
        header.Placed = QRect(QPoint(0, 0), size);
}

} // namespace

bool FitsRasterCaps(QSize size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= MaxRasterSide && size.height() <= MaxRasterSide &&
           qint64(size.width()) * size.height() <= MaxRasterPixels;
}

QSize PixelsFromHundredthsMm(QSize hundredths)
{
    return QSize(MulDivRound(hundredths.width(), ScreenDpi::X(), 2540),
                 MulDivRound(hundredths.height(), ScreenDpi::Y(), 2540));
}

TPictureHeader ReadPictureHeader(const QByteArray &bytes, bool takePng)
{
    TPictureHeader header;
    header.Kind = RecognisePictureKind(bytes);
    switch (header.Kind) {
    case Picture::Kind::Bitmap:
        header.Format = "bmp";
        break;
    case Picture::Kind::Jpeg:
        header.Format = "jpeg";
        break;
    case Picture::Kind::Gif:
        header.Format = "gif";
        break;
    case Picture::Kind::Icon:
        header.Format = "ico";
        break;
    case Picture::Kind::None:
        if (takePng && bytes.startsWith("\x89PNG\r\n\x1a\n"))
            header.Format = "png";
        break;
    case Picture::Kind::Emf: {
        QSize frame;
        const QByteArray records = CheckedEmfRecords(bytes, frame);
        if (records.isEmpty())
            return header;
        qint64 bitmapPixels = 0;
        EmfWithinLimits(records, bitmapPixels);
        header.FrameHundredthsMm = frame;
        header.Natural = PixelsFromHundredthsMm(frame);
        // Converted to a vector document and parsed: some hundred samples'
        // worth of work a byte of records.
        header.Work = 128 * qint64(records.size()) + 2 * bitmapPixels;
        return header;
    }
    case Picture::Kind::Wmf: {
        QRect frame;
        int unitsPerInch = 0;
        qint64 bitmapPixels = 0;
        if (!WmfDocument::Check(bytes, frame, unitsPerInch, bitmapPixels) || unitsPerInch <= 0)
            return header;
        header.FrameHundredthsMm =
            QSize(MulDivRound(frame.width(), 2540, unitsPerInch), MulDivRound(frame.height(), 2540, unitsPerInch));
        header.Natural = PixelsFromHundredthsMm(header.FrameHundredthsMm);
        header.Work = 16 * qint64(bytes.size()) + 2 * bitmapPixels;
        return header;
    }
    }
    if (header.Format)
        ReadRasterHeader(bytes, header);
    return header;
}

int DecodeEighths(const TPictureHeader &header, QSize size)
{
    if (header.Kind != Picture::Kind::Jpeg || size.isEmpty())
        return 8;
    const double ratio =
        qMin(double(header.Natural.width()) / size.width(), double(header.Natural.height()) / size.height());
    return qBound(1, int(std::ceil(8 / ratio)), 8);
}

QSize DecodedSize(const TPictureHeader &header, int eighths)
{
    if (header.Kind != Picture::Kind::Jpeg)
        return header.Placed.size();
    // libjpeg rounds a reduced side up.
    return QSize(int((qint64(header.Natural.width()) * eighths + 7) / 8),
                 int((qint64(header.Natural.height()) * eighths + 7) / 8));
}

qint64 DecodeWork(const TPictureHeader &header, int eighths)
{
    if (header.Kind != Picture::Kind::Jpeg)
        return header.Work;
    // The scans are read whole at every reduction; the output shrinks.
    return header.Work - header.Output + header.Output * eighths * eighths / 64;
}
