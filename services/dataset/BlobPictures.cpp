#include "services/dataset/BlobPictures.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/picture/Picture.h"
#include "stream/PictureMagic.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int GraphicHeaderSize = 8;

// Little-endian writing into a byte array.
class TWriter
{
public:
    void U16(quint16 value) { Raw(&value, 2); }
    void U32(quint32 value) { Raw(&value, 4); }
    void I16(qint16 value) { U16(quint16(value)); }
    void I32(qint32 value) { U32(quint32(value)); }
    void Bytes(const QByteArray &bytes) { m_data += bytes; }
    const QByteArray &Data() const { return m_data; }
    qsizetype Size() const { return m_data.size(); }
    // Rewrites a 32-bit value written earlier.
    void PatchU32(qsizetype at, quint32 value) { qToLittleEndian(value, m_data.data() + at); }

private:
    template <typename T>
    void Raw(const T *value, int size)
    {
        T little = qToLittleEndian(*value);
        m_data.append(reinterpret_cast<const char *>(&little), size);
    }

    QByteArray m_data;
};

// A device-independent bitmap: the 40-byte header and 32-bit rows from the
// bottom up.
QByteArray DeviceIndependentBitmap(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width();
    const int height = rgb.height();
    TWriter out;
    out.U32(40);
    out.I32(width);
    out.I32(height);
    out.U16(1);
    out.U16(32);
    out.U32(0); // BI_RGB
    out.U32(quint32(width) * quint32(height) * 4);
    out.I32(3780); // 96 to the inch, in pixels per metre
    out.I32(3780);
    out.U32(0);
    out.U32(0);
    QByteArray bits;
    bits.reserve(qsizetype(width) * height * 4);
    for (int y = height - 1; y >= 0; --y) {
        // RGB32 rows are 0xffRRGGBB words: blue, green, red, pad in memory on
        // little-endian machines, as a DIB keeps them.
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = reinterpret_cast<const QRgb *>(rgb.constScanLine(y))[x];
            bits.append(char(qBlue(pixel)));
            bits.append(char(qGreen(pixel)));
            bits.append(char(qRed(pixel)));
            bits.append(char(0));
        }
    }
    out.Bytes(bits);
    return out.Data();
}

QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw Exception(QStringLiteral("不能把图片写成 %1 格式").arg(QString::fromLatin1(format)));
    return bytes;
}

int AppendGifBytes(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// The picture as a bitmap of its natural size on white. A metafile may
// declare any frame; a bitmap beyond the caps would neither be made in a
// moment nor read back.
QImage BitmapOf(const Picture &picture)
{
    if (!Picture::FitsRasterCaps(picture.Size()))
        throw Exception(QStringLiteral("图片太大，不能转换为其他格式"));
    QImage image(picture.Size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    picture.Draw(painter, QRectF(QPointF(0, 0), QSizeF(picture.Size())));
    return image;
}

// The picture in the bytes, which their leading bytes say is of a kind this
// program reads, for writing as another kind. One that does not read
// (damaged, or larger than any bitmap it makes) is refused: written as it
// is, it would be a file of the other kind's name that no program reads as
// such.
void LoadForConversion(Picture &picture, const QByteArray &bytes, const QString &extension)
{
    if (!picture.LoadFromBytes(bytes))
        throw Exception(QStringLiteral("图片已损坏或太大，不能转换为 %1 格式").arg(extension.mid(1).toUpper()));
}

} // namespace

bool IsPictureExtension(const QString &extension)
{
    static const QStringList extensions{".bmp", ".jpg", ".jpeg", ".gif", ".emf", ".wmf"};
    return extensions.contains(extension.toLower());
}

QByteArray ConvertBlobPicture(const QByteArray &bytes, const QString &fileName)
{
    const QString extension = u'.' + QFileInfo(fileName).suffix().toLower();
    if (!IsPictureExtension(extension) || bytes.isEmpty())
        return bytes;
    MemoryStream stream(bytes);
    Picture picture;
    QImage bitmap;
    if (IsJPEGStream(stream)) {
        if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg"))
            return bytes;
        LoadForConversion(picture, bytes, extension);
        bitmap = BitmapOf(picture);
    } else if (IsGIFStream(stream)) {
        if (extension == QLatin1String(".gif"))
            return bytes;
        LoadForConversion(picture, bytes, extension);
        bitmap = BitmapOf(picture);
    } else if (IsEMFStream(stream) || IsPlaceableWMFStream(stream)) {
        if (extension == QLatin1String(".emf") || extension == QLatin1String(".wmf"))
            return bytes;
        LoadForConversion(picture, bytes, extension);
        bitmap = BitmapOf(picture);
    } else if (IsGraphicBlobBytes(bytes) || IsBitmapStream(stream)) {
        const QByteArray file = IsGraphicBlobBytes(bytes) ? bytes.mid(GraphicHeaderSize) : bytes;
        // A graphic field whose header counts no bytes holds no picture:
        // there is nothing to write in any picture format.
        if (file.isEmpty())
            throw Exception(QStringLiteral("图片是空的，没有可保存的内容"));
        if (extension == QLatin1String(".bmp"))
            return file;
        LoadForConversion(picture, file, extension);
        bitmap = BitmapOf(picture);
    } else {
        return bytes;
    }
    if (extension == QLatin1String(".gif"))
        return GifOfImage(bitmap);
    if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg"))
        return Encoded(bitmap, "JPG");
    if (extension == QLatin1String(".emf"))
        return EnhancedMetafileOfImage(bitmap);
    if (extension == QLatin1String(".wmf"))
        return PlaceableMetafileOfImage(bitmap);
    return Encoded(bitmap, "BMP");
}

QByteArray EnhancedMetafileOfImage(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    constexpr quint32 HeaderSize = 88;
    constexpr quint32 StretchFixed = 80;
    constexpr quint32 EofSize = 20;
    // The converter that reads metafiles here draws no bitmap record wider
    // or taller than this: a larger picture is written in tiles.
    constexpr int TileSide = 4096;
    TWriter out;
    // EMR_HEADER; the frame in hundredths of a millimetre at 96 to the inch,
    // a reference device of 96 to the inch as well. The size in bytes and
    // the count of records are filled in at the end.
    out.U32(1);
    out.U32(HeaderSize);
    out.I32(0);
    out.I32(0);
    out.I32(width - 1);
    out.I32(height - 1);
    out.I32(0);
    out.I32(0);
    out.I32(qRound(width * 2540.0 / 96) - 1);
    out.I32(qRound(height * 2540.0 / 96) - 1);
    out.U32(0x464D4520); // " EMF"
    out.U32(0x10000);
    const qsizetype sizeAt = out.Size();
    out.U32(0);
    out.U32(0);
    out.U16(1);
    out.U16(0);
    out.U32(0);
    out.U32(0);
    out.U32(0);
    out.I32(960);
    out.I32(960);
    out.I32(254);
    out.I32(254);
    quint32 records = 2;
    for (int top = 0; top < height; top += TileSide) {
        for (int left = 0; left < width; left += TileSide) {
            const int tileWidth = std::min(TileSide, width - left);
            const int tileHeight = std::min(TileSide, height - top);
            const QByteArray dib = DeviceIndependentBitmap(image.copy(left, top, tileWidth, tileHeight));
            // EMR_STRETCHDIBITS
            out.U32(81);
            out.U32(StretchFixed + quint32(dib.size()));
            out.I32(left);
            out.I32(top);
            out.I32(left + tileWidth - 1);
            out.I32(top + tileHeight - 1);
            out.I32(left); // destination x, y
            out.I32(top);
            out.I32(0); // source x, y, width, height
            out.I32(0);
            out.I32(tileWidth);
            out.I32(tileHeight);
            out.U32(StretchFixed);
            out.U32(40);
            out.U32(StretchFixed + 40);
            out.U32(quint32(dib.size() - 40));
            out.U32(0);          // DIB_RGB_COLORS
            out.U32(0x00CC0020); // SRCCOPY
            out.I32(tileWidth);
            out.I32(tileHeight);
            out.Bytes(dib);
            ++records;
        }
    }
    // EMR_EOF
    out.U32(14);
    out.U32(EofSize);
    out.U32(0);
    out.U32(16);
    out.U32(EofSize);
    out.PatchU32(sizeAt, quint32(out.Size()));
    out.PatchU32(sizeAt + 4, records);
    return out.Data();
}

QByteArray PlaceableMetafileOfImage(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    if (width > 32767 || height > 32767)
        throw Exception(QStringLiteral("图片太大，不能写成 WMF 格式"));
    const QByteArray dib = DeviceIndependentBitmap(image);
    TWriter out;
    // The placeable header: the picture's box in units of 1/96 inch.
    out.U32(0x9AC6CDD7);
    out.U16(0);
    out.I16(0);
    out.I16(0);
    out.I16(qint16(width));
    out.I16(qint16(height));
    out.U16(96);
    out.U32(0);
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= qFromLittleEndian<quint16>(out.Data().constData() + 2 * i);
    out.U16(checksum);
    const qsizetype start = out.Size();
    // METAHEADER; the sizes are patched once the records are written.
    const quint32 stretchWords = quint32(28 + dib.size()) / 2;
    out.U16(1);
    out.U16(9);
    out.U16(0x0300);
    const qsizetype sizeAt = out.Size();
    out.U32(0);
    out.U16(0);
    out.U32(stretchWords);
    out.U16(0);
    // META_SETWINDOWORG, META_SETWINDOWEXT
    out.U32(5);
    out.U16(0x020B);
    out.I16(0);
    out.I16(0);
    out.U32(5);
    out.U16(0x020C);
    out.I16(qint16(height));
    out.I16(qint16(width));
    // META_STRETCHDIB
    out.U32(stretchWords);
    out.U16(0x0F43);
    out.U32(0x00CC0020);
    out.U16(0);
    out.I16(qint16(height));
    out.I16(qint16(width));
    out.I16(0);
    out.I16(0);
    out.I16(qint16(height));
    out.I16(qint16(width));
    out.I16(0);
    out.I16(0);
    out.Bytes(dib);
    // META_EOF
    out.U32(3);
    out.U16(0);
    out.PatchU32(sizeAt, quint32(out.Size() - start) / 2);
    return out.Data();
}

QByteArray GifOfImage(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    if (image.isNull())
        throw Exception(QStringLiteral("图片是空的，没有可保存的内容"));
    if (width > 65535 || height > 65535)
        throw Exception(QStringLiteral("图片太大，不能写成 GIF 格式"));
    // At most 256 colours: a photograph is dithered onto the palette Qt
    // chooses for it.
    const QImage indexed =
        image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    const QList<QRgb> table = indexed.colorTable();
    if (indexed.isNull() || table.isEmpty() || table.size() > 256)
        throw Exception(QStringLiteral("不能把图片转换为 GIF 格式"));
    // The colour map's size is a power of two.
    int mapSize = 2;
    while (mapSize < table.size())
        mapSize *= 2;
    std::vector<GifColorType> colours(size_t(mapSize), GifColorType{0, 0, 0});
    for (qsizetype i = 0; i < table.size(); ++i)
        colours[size_t(i)] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])),
                                          GifByteType(qBlue(table[i]))};
    const std::unique_ptr<ColorMapObject, void (*)(ColorMapObject *)> map(GifMakeMapObject(mapSize, colours.data()),
                                                                          GifFreeMapObject);
    QByteArray bytes;
    int error = 0;
    GifFileType *gif = map ? EGifOpen(&bytes, AppendGifBytes, &error) : nullptr;
    if (!gif)
        throw Exception(QStringLiteral("不能把图片转换为 GIF 格式"));
    bool written = EGifPutScreenDesc(gif, width, height, 8, 0, map.get()) == GIF_OK &&
                   EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; written && y < height; ++y) {
        const uchar *source = indexed.constScanLine(y);
        std::copy(source, source + width, line.begin());
        written = EGifPutLine(gif, line.data(), width) == GIF_OK;
    }
    // Closing frees the writer whatever happened before.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        written = false;
    if (!written)
        throw Exception(QStringLiteral("不能把图片转换为 GIF 格式"));
    return bytes;
}
