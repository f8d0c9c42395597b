/*
 * Keeps a picture as a shared block that holds either file bytes with their parsed header, or
 * pixels whose BMP bytes are produced later. Loading checks the header, puts a new block in m_data
 * and then fires OnChange; loading from a file also runs a trial decode first. Assign shares the
 * block between pictures, so a change replaces the pointer instead of editing the block. Drawing
 * paints held pixels directly and sends the rest through the shared cache, whose refusal becomes a
 * placeholder.
 */
#include "platform/picture/Picture_p.h"
#include "platform/picture/PictureFiles.h"

#include "platform/picture/PaintBudget.h"
#include "platform/picture/PictureCache.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

namespace {

quint32 U32At(const QByteArray &b, qsizetype offset)
{
    // Does no bounds check: callers make sure that offset + 4 bytes exist.
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(b.constData()) + offset);
}

const quint32 EmrHeader = 1;
const quint32 EmfSignature = 0x464D4520; // " EMF"

// Whether what the header declares decodes: a raster at its smallest
// reduction, a metafile parsed.
bool Decodes(const QByteArray &bytes, const TPictureHeader &header)
{
    // A raster over the limits fails before any decoding. The last argument is in eighths of the
    // natural size: a JPEG is tried at 1/8, other kinds at 8/8.
    if (header.IsRaster())
        return !header.OverLimits && !DecodeRaster(bytes, header, header.Kind == Picture::Kind::Jpeg ? 1 : 8).isNull();
    if (header.Kind == Picture::Kind::Emf) {
        qint64 held = 0;
        return ParseEmf(bytes, held) != nullptr;
    }
    return WmfDocument::Parse(bytes) != nullptr;
}

} // namespace

int MulDivRound(int a, int b, int c)
{
    // Zero has no quotient, so -1 stands for it; -1 can also be an ordinary result.
    if (c == 0)
        return -1;
    const qint64 product = qint64(a) * b;
    // Adding half the divisor to the magnitudes rounds halves away from zero: -7 * 1 / 2 gives (7
    // + 1) / 2 = 4, then -4.
    const qint64 half = qAbs(qint64(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const qint64 q = (qAbs(product) + half) / qAbs(qint64(c));
    return int(negative ? -q : q);
}

// Each test checks the length before it reads, so short or empty input ends as None. PNG also ends
// as None, and callers that accept it test for it themselves.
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
    // The signature fills bytes 40 to 43, hence the minimum of 44.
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
    // Ties the two constants together: 128 MiB at 8 bytes a pixel is 16,777,216 pixels, so
    // changing one alone stops the build.
    static_assert(MaxRasterPixels * 8 == qint64(DecoderLimitMegabytes) << 20);
    QImageReader::setAllocationLimit(DecoderLimitMegabytes);
}

Picture::Picture() = default;
Picture::~Picture() = default;

bool Picture::LoadFromBytes(const QByteArray &bytes)
{
    auto data = std::make_shared<Data>();
    data->Header = ReadPictureHeader(bytes, false);
    // A metafile whose records are sound loads whatever its frame; a raster
    // needs a size within the caps.
    const bool ok = data->Header.IsMetafile() ? data->Header.Natural.isValid() : data->Header.Drawable();
    if (ok) {
        data->Bytes = bytes;
        // Hashed once here, so that the cache need not hash the whole file at each draw.
        data->Hash = qHash(bytes);
        m_data = std::move(data);
    } else {
        // A failed load also drops the previous picture, and OnChange still runs.
        m_data.reset();
    }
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
    if (RecognisePictureKind(bytes) == Kind::None) {
        const TPictureHeader png = ReadPictureHeader(bytes, true);
        const QImage image = png.IsRaster() && png.Drawable() && !png.OverLimits ? DecodeRaster(bytes, png, 8) : QImage();
        if (image.isNull()) {
            Clear();
            return false;
        }
        AssignImage(image);
        return true;
    }
    const TPictureHeader header = ReadPictureHeader(bytes, false);
    // The trial decode's result is thrown away; LoadFromBytes then keeps just the bytes and
    // header.
    if ((header.IsMetafile() ? !header.Natural.isValid() : !header.Drawable()) || !Decodes(bytes, header)) {
        Clear();
        return false;
    }
    return LoadFromBytes(bytes);
}

QString Picture::RefusalText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法打开文件“%1”").arg(path);
    // 64 bytes are enough, as recognition looks no further than byte 43.
    const QByteArray head = file.read(64);
    if (RecognisePictureKind(head) == Kind::None && !head.startsWith("\x89PNG\r\n\x1a\n")) {
        QStringList kinds;
        for (const TPictureFileKind &kind : PictureFileKinds())
            kinds.append(QStringLiteral("%1 (%2)").arg(QString::fromUtf16(kind.Name),
                                                      QString::fromLatin1(kind.Patterns).replace(u' ', QStringLiteral(", "))));
        // Both arguments go into one arg call, so a "%2" inside the path is not taken for a
        // placeholder.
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
    auto data = std::make_shared<Data>();
    data->Header.Kind = Kind::Bitmap;
    data->Header.Natural = image.size();
    data->Raster = image;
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
    return m_data ? m_data->Header.Kind : Kind::None;
}

const QByteArray &Picture::Bytes() const
{
    // The method returns a reference, so the empty answer needs an object that outlives the call.
    static const QByteArray none;
    if (!m_data)
        return none;
    // Copies share this block, so two of them could otherwise build the bytes at once. Once built,
    // they are not written again, and the reference stays readable after the lock is released.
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
    if (m_data->Header.IsMetafile())
        return PixelsFromHundredthsMm(m_data->Header.FrameHundredthsMm);
    return m_data->Header.Natural;
}

bool Picture::WithinDecodeLimits() const
{
    return m_data && !m_data->Header.OverLimits;
}

QImage Picture::Image() const
{
    if (!m_data)
        return {};
    if (!m_data->Raster.isNull())
        return m_data->Raster;
    return PictureCache::Shared().NaturalImage(*this);
}

bool Picture::Draw(QPainter &painter, const QRectF &target) const
{
    if (!m_data || target.isEmpty())
        return false;
    // Assigned pixels must bypass the cache, which reads the block's bytes directly, and those may
    // not have been made yet.
    if (!m_data->Raster.isNull()) {
        painter.drawImage(target, m_data->Raster);
        return true;
    }
    switch (PictureCache::Shared().Paint(painter, target, *this)) {
    case PictureCache::TDrawn::Drawn:
        return true;
    case PictureCache::TDrawn::Refused:
        PicturePaintBudget::DrawPlaceholder(painter, target);
        return false;
    case PictureCache::TDrawn::Unreadable:
        break;
    }
    return false;
}

void Picture::Changed()
{
    if (OnChange)
        OnChange();
}
