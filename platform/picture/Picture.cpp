#include "platform/picture/Picture_p.h"
#include "platform/picture/PictureFiles.h"

#include "platform/Dpi.h"
#include "platform/fonts/FontMapper.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtEndian>

#include <emf2svg.h>

#include <cstdlib>
#include <cstring>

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
const quint32 EmfSignature = 0x464D4520; // " EMF"
const int EmfHeaderMinSize = 88;
// The largest raster form a picture gets, read or rendered: beyond any
// screen or page, yet decodable in a moment. A file that declares more is
// refused before a pixel of it is decoded.
const int MaxRasterSide = 16384;
constexpr qint64 MaxRasterPixels = qint64(4096) * 4096;

bool FitsRasterCaps(QSize size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= MaxRasterSide &&
           size.height() <= MaxRasterSide && qint64(size.width()) * size.height() <= MaxRasterPixels;
}

quint16 U16At(const QByteArray &b, qsizetype offset)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(b.constData()) + offset);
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

// The size a device-independent bitmap header (at offset) declares; an
// invalid size when the header is cut short or of no known kind.
QSize DibHeaderSize(const QByteArray &bytes, qsizetype offset)
{
    if (offset < 0 || offset + 12 > bytes.size())
        return {};
    const quint32 headerSize = U32At(bytes, offset);
    if (headerSize == 12) // OS/2 core header: 16-bit sides
        return QSize(U16At(bytes, offset + 4), U16At(bytes, offset + 6));
    if (headerSize < 16)
        return {};
    // Bottom-up rows have a positive height, top-down ones a negative one.
    const qint64 width = I32At(bytes, offset + 4);
    const qint64 height = qAbs(qint64(I32At(bytes, offset + 8)));
    return QSize(int(qBound(qint64(-1), width, qint64(INT_MAX))), int(qMin(height, qint64(INT_MAX))));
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

// The extent of a GIF's first image, which is all of it that is decoded
// (see GifFirstImageOnly); invalid when no image descriptor can be found.
QSize GifFirstImageSize(const QByteArray &bytes)
{
    const qsizetype at = GifFirstImageAt(bytes);
    if (at < 0)
        return {};
    return QSize(U16At(bytes, at + 5), U16At(bytes, at + 7));
}

// A GIF shows its first image on a canvas of that image's own extent. The
// logical screen around it is only background, declared by four bytes: a
// file of a few dozen bytes may declare a screen of millions of pixels,
// which every form of the picture would then pay for (decoded, drawn,
// converted). The bytes for the decoder have the screen made the image's
// rectangle, at the origin.
QByteArray GifFirstImageOnly(const QByteArray &bytes)
{
    const qsizetype at = GifFirstImageAt(bytes);
    if (at < 0)
        return bytes;
    QByteArray own = bytes;
    char *data = own.data();
    std::memcpy(data + 6, bytes.constData() + at + 5, 4); // width and height
    std::memset(data + at + 1, 0, 4);                      // left and top
    return own;
}

// The size of the icon image imageIndex as its directory entry and the
// image's own header (a bitmap header or a PNG) declare it, the larger of
// each side; invalid when the entry does not fit the bytes.
QSize IconImageSize(const QByteArray &bytes, int imageIndex)
{
    const qsizetype entry = 6 + qsizetype(imageIndex) * 16;
    if (entry + 16 > bytes.size())
        return {};
    QSize size(uchar(bytes[entry]) ? uchar(bytes[entry]) : 256, uchar(bytes[entry + 1]) ? uchar(bytes[entry + 1]) : 256);
    const qsizetype offset = U32At(bytes, entry + 12);
    QSize own;
    if (offset + 24 <= bytes.size() && bytes.mid(offset, 8) == "\x89PNG\r\n\x1a\n") {
        const auto *u = reinterpret_cast<const uchar *>(bytes.constData()) + offset;
        own = QSize(int(qMin<quint32>(qFromBigEndian<quint32>(u + 16), INT_MAX)),
                    int(qMin<quint32>(qFromBigEndian<quint32>(u + 20), INT_MAX)));
    } else {
        own = DibHeaderSize(bytes, offset);
        own.setHeight(own.height() / 2); // the colour rows and the mask's
    }
    return size.expandedTo(own);
}

// Walks the records of an enhanced metafile; answers the bytes up to and
// including the end-of-file record, or nothing when a record is malformed or
// the end record is missing. Record contents are left to the converter.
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
        offset += size;
        if (type == EmrEof)
            return bytes.left(offset);
    }
    return {};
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

std::unique_ptr<QSvgRenderer> EmfToSvg(const QByteArray &records)
{
    generatorOptions options{};
    options.nameSpace = nullptr;
    options.verbose = false;
    options.emfplus = false;
    options.svgDelimiter = true;
    options.imgWidth = 0; // the metafile's own device size
    options.imgHeight = 0;
    QByteArray input = records; // the converter takes a non-const buffer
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
    return renderer;
}

QSize PixelsFromHundredthsMm(QSize hundredths)
{
    return QSize(MulDivRound(hundredths.width(), ScreenDpi::X(), 2540),
                 MulDivRound(hundredths.height(), ScreenDpi::Y(), 2540));
}

// A placeable metafile's frame in hundredths of a millimetre; invalid for a
// metafile without units.
QSize WmfFrameHundredthsMm(const WmfDocument &wmf)
{
    if (wmf.UnitsPerInch() <= 0)
        return {};
    const QRect frame = wmf.Frame();
    return QSize(MulDivRound(frame.width(), 2540, wmf.UnitsPerInch()),
                 MulDivRound(frame.height(), 2540, wmf.UnitsPerInch()));
}

} // namespace

RasterDecoder::RasterDecoder(const QByteArray &bytes, const char *format)
{
    const bool icon = qstrcmp(format, "ico") == 0;
    const bool gif = qstrcmp(format, "gif") == 0;
    const int imageIndex = icon ? IconImageToShow(bytes) : 0;
    if (imageIndex < 0)
        return;
    m_buffer.setData(gif ? GifFirstImageOnly(bytes) : bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_buffer);
    m_reader.setFormat(format);
    m_reader.setDecideFormatFromContent(false);
    if (imageIndex > 0 && !m_reader.jumpToImage(imageIndex))
        return;
    // What is decoded is never larger than what was declared: each reading
    // below takes the larger of every size the decoder may go by. A few
    // bytes may declare a canvas of gigabytes, and decoding it would take
    // seconds before any check could run.
    QSize declared;
    if (icon)
        declared = IconImageSize(bytes, imageIndex);
    else if (qstrcmp(format, "bmp") == 0)
        declared = DibHeaderSize(bytes, 14);
    else if (gif)
        declared = GifFirstImageSize(bytes);
    else
        declared = m_reader.size(); // JPEG's frame header, PNG's image header: read without decoding
    if (FitsRasterCaps(declared))
        m_size = declared;
}

QImage RasterDecoder::Read(QSize scaledTo)
{
    if (!m_size.isValid())
        return {};
    if (scaledTo.isValid() && !scaledTo.isEmpty() && scaledTo != m_size)
        m_reader.setScaledSize(scaledTo);
    return m_reader.read();
}

const char *RasterFormatOf(const QByteArray &bytes, bool takePng)
{
    switch (RecognisePictureKind(bytes)) {
    case Picture::Kind::Bitmap:
        return "bmp";
    case Picture::Kind::Jpeg:
        return "jpeg";
    case Picture::Kind::Gif:
        return "gif";
    case Picture::Kind::Icon:
        return "ico";
    case Picture::Kind::None:
        return takePng && bytes.startsWith("\x89PNG\r\n\x1a\n") ? "png" : nullptr;
    case Picture::Kind::Emf:
    case Picture::Kind::Wmf:
        break;
    }
    return nullptr;
}

QSize DeclaredPictureSize(const QByteArray &bytes, bool takePng)
{
    QSize size;
    switch (RecognisePictureKind(bytes)) {
    case Picture::Kind::Emf: {
        QSize frame;
        if (!CheckedEmfRecords(bytes, frame).isEmpty())
            size = PixelsFromHundredthsMm(frame);
        break;
    }
    case Picture::Kind::Wmf:
        if (const std::unique_ptr<WmfDocument> wmf = WmfDocument::Parse(bytes))
            size = PixelsFromHundredthsMm(WmfFrameHundredthsMm(*wmf));
        break;
    default:
        if (const char *format = RasterFormatOf(bytes, takePng))
            size = RasterDecoder(bytes, format).Size();
        break;
    }
    return size.isValid() && !size.isEmpty() ? size : QSize();
}

int MulDivRound(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const qint64 product = qint64(a) * b;
    const qint64 half = qAbs(qint64(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const qint64 q = (qAbs(product) + half) / qAbs(qint64(c));
    return int(negative ? -q : q);
}

Picture::Kind RecognisePictureKind(const QByteArray &b)
{
    const auto *u = reinterpret_cast<const uchar *>(b.constData());
    const qsizetype n = b.size();
    if (n >= 2 && u[0] == 'B' && u[1] == 'M')
        return Picture::Kind::Bitmap;
    if (n >= 3 && u[0] == 0xFF && u[1] == 0xD8 && u[2] == 0xFF)
        return Picture::Kind::Jpeg;
    if (n >= 4 && b.startsWith("GIF8"))
        return Picture::Kind::Gif;
    if (n >= 4 && u[0] == 0 && u[1] == 0 && u[2] == 1 && u[3] == 0)
        return Picture::Kind::Icon;
    if (n >= 4 && U32At(b, 0) == 0x9AC6CDD7)
        return Picture::Kind::Wmf;
    if (n >= 44 && U32At(b, 0) == EmrHeader && U32At(b, 40) == EmfSignature)
        return Picture::Kind::Emf;
    return Picture::Kind::None;
}

bool Picture::FitsRasterCaps(QSize size)
{
    return ::FitsRasterCaps(size);
}

void Picture::SetDecoderLimit()
{
    static_assert(MaxRasterPixels * 8 == qint64(DecoderLimitMegabytes) << 20);
    QImageReader::setAllocationLimit(DecoderLimitMegabytes);
}

Picture::Decoded::Decoded() = default;
Picture::Decoded::~Decoded() = default;

Picture::Picture() = default;
Picture::~Picture() = default;

bool Picture::LoadFromBytes(const QByteArray &bytes)
{
    auto data = std::make_shared<Decoded>();
    data->Kind = RecognisePictureKind(bytes);
    data->Bytes = bytes;
    bool ok = false;
    switch (data->Kind) {
    case Kind::None:
        break;
    case Kind::Bitmap:
    case Kind::Jpeg:
    case Kind::Gif:
    case Kind::Icon:
        data->Raster = RasterDecoder(bytes, RasterFormatOf(bytes, false)).Read();
        data->RasterReady = true;
        ok = !data->Raster.isNull();
        break;
    case Kind::Emf: {
        const QByteArray records = CheckedEmfRecords(bytes, data->FrameHundredthsMm);
        if (!records.isEmpty())
            data->Svg = EmfToSvg(records);
        ok = data->Svg != nullptr;
        break;
    }
    case Kind::Wmf:
        data->Wmf = WmfDocument::Parse(bytes);
        if (data->Wmf && data->Wmf->UnitsPerInch() > 0) {
            data->FrameHundredthsMm = WmfFrameHundredthsMm(*data->Wmf);
            ok = true;
        }
        break;
    }
    if (ok)
        m_data = std::move(data);
    else
        m_data.reset();
    Changed();
    return ok;
}

bool Picture::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Clear();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // A PNG is read for its pixels, within the raster caps, and kept as a
    // bitmap of them: templates keep no PNG (PictureFiles.h).
    if (RecognisePictureKind(bytes) == Kind::None && RasterFormatOf(bytes, true)) {
        const QImage image = RasterDecoder(bytes, "png").Read();
        if (image.isNull()) {
            Clear();
            return false;
        }
        AssignImage(image);
        return true;
    }
    return LoadFromBytes(bytes);
}

QString Picture::RefusalText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法打开文件“%1”").arg(path);
    const QByteArray head = file.read(64);
    if (RecognisePictureKind(head) == Kind::None && !RasterFormatOf(head, true)) {
        QStringList kinds;
        for (const TPictureFileKind &kind : PictureFileKinds())
            kinds.append(QStringLiteral("%1 (%2)").arg(QString::fromUtf16(kind.Name),
                                                      QString::fromLatin1(kind.Patterns).replace(u' ', QStringLiteral(", "))));
        return QStringLiteral("文件“%1”不是模板能保存的图片。可以使用的图片格式：%2。").arg(path, kinds.join(u'、'));
    }
    return QStringLiteral("图片文件“%1”已损坏或太大，无法读取。").arg(path);
}

void Picture::AssignImage(const QImage &image)
{
    if (image.isNull()) {
        Clear();
        return;
    }
    auto data = std::make_shared<Decoded>();
    data->Kind = Kind::Bitmap;
    data->Raster = image;
    data->RasterReady = true;
    data->BytesPending = true;
    m_data = std::move(data);
    Changed();
}

void Picture::Assign(const Picture &other)
{
    m_data = other.m_data;
    Changed();
}

void Picture::Clear()
{
    m_data.reset();
    Changed();
}

bool Picture::IsEmpty() const
{
    return !m_data;
}

Picture::Kind Picture::GetKind() const
{
    return m_data ? m_data->Kind : Kind::None;
}

const QByteArray &Picture::Bytes() const
{
    static const QByteArray none;
    if (!m_data)
        return none;
    std::lock_guard lock(m_data->Lock);
    if (m_data->BytesPending) {
        m_data->BytesPending = false;
        QBuffer buffer(&m_data->Bytes);
        buffer.open(QIODevice::WriteOnly);
        m_data->Raster.save(&buffer, "BMP");
    }
    return m_data->Bytes;
}

QSize Picture::Size() const
{
    if (!m_data)
        return QSize(0, 0);
    if (m_data->Svg || m_data->Wmf)
        return PixelsFromHundredthsMm(m_data->FrameHundredthsMm);
    return m_data->Raster.size();
}

const QImage &Picture::Image() const
{
    static const QImage none;
    if (!m_data)
        return none;
    std::lock_guard lock(m_data->Lock);
    if (!m_data->RasterReady) {
        m_data->RasterReady = true;
        const QSize size = Size();
        // A frame beyond any screen (a corrupt or absurd header) gets no raster
        // form rather than an allocation of gigabytes; Draw still works.
        if (FitsRasterCaps(size)) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            if (!image.isNull()) {
                image.fill(Qt::transparent);
                QPainter painter(&image);
                Draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
                painter.end();
                m_data->Raster = std::move(image);
            }
        }
    }
    return m_data->Raster;
}

void Picture::Draw(QPainter &painter, const QRectF &target) const
{
    if (!m_data || target.isEmpty())
        return;
    std::lock_guard lock(m_data->Lock);
    if (m_data->Svg) {
        m_data->Svg->render(&painter, target);
    } else if (m_data->Wmf) {
        m_data->Wmf->Play(painter, target);
    } else if (!m_data->Raster.isNull()) {
        painter.drawImage(target, m_data->Raster);
    }
}

void Picture::Changed()
{
    if (OnChange)
        OnChange();
}
