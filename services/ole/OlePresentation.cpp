/*
 * Finds a picture to stand for an embedded object in the bytes of its storage. ReadOlePresentation
 * fills the class names first, then takes the presentation streams in name order: Parse splits a
 * stream into fields, PictureBytes turns its data into picture file bytes, and Decode makes a
 * Picture of those. The first picture of the wanted aspect ends the search, the first of another
 * aspect is held as second choice, and native bitmap data comes last. A stream that fails at one
 * step is passed over, short reads being caught in Parse and ReadCompObj.
 */
#include "services/ole/OlePresentation.h"

#include <QtEndian>

#include <algorithm>

#include "platform/text/AnsiText.h"
#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/picture/Picture.h"
#include "services/ole/CompoundFile.h"

namespace {

const QString PresentationPrefix = QStringLiteral("\x02OlePres");
const QString CompObjStream = QStringLiteral("\x01" "CompObj");
const QString NativeStream = QStringLiteral("\x01Ole10Native");

// A clipboard format as streams store it: int32 0 (none), -1 or -2 and the
// format number, else the byte count of a format name and its bytes.
quint32 ReadClipboardFormat(ByteStream &in)
{
    const qint32 marker = in.ReadInt32();
    if (marker == -1 || marker == -2)
        return in.ReadUInt32();
    // Reading past the name leaves the stream at the caller's next field. The format itself
    // becomes 0, for which PictureBytes gives no data.
    if (marker > 0)
        in.ReadBytes(marker);
    return 0;
}

// An int32 byte count and ANSI bytes ending in a null character.
QString ReadLengthPrefixedAnsi(ByteStream &in)
{
    const qint32 count = in.ReadInt32();
    if (count <= 0)
        return QString();
    // All the counted bytes are consumed even when the null character comes early, so that the
    // next field is read from its right place.
    QByteArray bytes = in.ReadBytes(count);
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return FromAnsi(bytes);
}

// A metafile of a presentation has no placeable header: one is put in
// front, its frame the presentation's size.
QByteArray PlaceableMetafile(const QByteArray &metafile, QSize hundredthsMm)
{
    // An inch is 2540 hundredths of a millimetre, so the size goes in unconverted; a missing side
    // becomes one inch.
    int width = hundredthsMm.width() > 0 ? hundredthsMm.width() : 2540;
    int height = hundredthsMm.height() > 0 ? hundredthsMm.height() : 2540;
    int unitsPerInch = 2540;
    // The frame is stored in 16 bits: coarser units for a large picture.
    while ((width > 32767 || height > 32767) && unitsPerInch > 1) {
        // Halving all three keeps the physical size: 40000 by 20000 at 2540 units per inch becomes
        // 20000 by 10000 at 1270.
        width /= 2;
        height /= 2;
        unitsPerInch /= 2;
    }
    QByteArray header(22, '\0');
    auto *p = reinterpret_cast<uchar *>(header.data());
    qToLittleEndian<quint32>(0x9AC6CDD7u, p);
    // Left and top, at offsets 6 and 8, stay zero, so right and bottom equal the width and height.
    qToLittleEndian<qint16>(qint16(std::min(width, 32767)), p + 10);
    qToLittleEndian<qint16>(qint16(std::min(height, 32767)), p + 12);
    qToLittleEndian<quint16>(quint16(unitsPerInch), p + 14);
    // The checksum is the XOR of the ten 16-bit words before it, so it comes after every other
    // field is set.
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= qFromLittleEndian<quint16>(p + 2 * i);
    qToLittleEndian<quint16>(checksum, p + 20);
    return header + metafile;
}

// A device-independent bitmap behind the file header of a ".bmp".
QByteArray BitmapFile(const QByteArray &dib)
{
    if (dib.size() < 12)
        return QByteArray();
    const auto *p = reinterpret_cast<const uchar *>(dib.constData());
    const quint32 headerSize = qFromLittleEndian<quint32>(p);
    qint64 colors = 0;
    qint64 entryBytes = 4;
    if (headerSize == 12) {
        const quint16 bits = qFromLittleEndian<quint16>(p + 10);
        colors = bits <= 8 ? (1 << bits) : 0;
        // The old 12-byte header has three-byte palette entries, the later ones four-byte entries.
        entryBytes = 3;
    } else if (headerSize >= 40 && dib.size() >= 40) {
        const quint16 bits = qFromLittleEndian<quint16>(p + 14);
        const quint32 compression = qFromLittleEndian<quint32>(p + 16);
        const quint32 used = qFromLittleEndian<quint32>(p + 32);
        // A stated colour count wins; zero means a full palette up to 8 bits per pixel (16 entries
        // for 4 bits) and none above.
        colors = used != 0 ? qint64(used) : (bits <= 8 ? (1 << bits) : 0);
        if (compression == 3 && headerSize == 40) // BI_BITFIELDS masks follow the header
            colors += 3;
    } else {
        return QByteArray();
    }
    // The pixels follow both headers and the palette: with a 40-byte header, 8 bits and no stated
    // count, 14 + 40 + 256 * 4 = 1078.
    const qint64 offset = 14 + qint64(headerSize) + colors * entryBytes;
    if (offset > 14 + qint64(dib.size()))
        return QByteArray();
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + dib.size()), file.data() + 2);
    qToLittleEndian<quint32>(quint32(offset), file.data() + 10);
    return file + dib;
}

std::shared_ptr<const Picture> Decode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    auto picture = std::make_shared<Picture>();
    if (!picture->LoadFromBytes(bytes))
        return nullptr;
    return picture;
}

void ReadCompObj(const TCompoundFile &file, TOlePresentation &out)
{
    QByteArray bytes;
    if (!file.ReadStream(CompObjStream, bytes))
        return;
    MemoryStream in(bytes);
    try {
        in.Seek(28); // reserved, version and a class identifier
        out.UserType = ReadLengthPrefixedAnsi(in);
        // The format is not used, but it lies before the program identifier and has to be read
        // past.
        ReadClipboardFormat(in);
        out.ProgId = ReadLengthPrefixedAnsi(in);
    } catch (const EReadError &) {
        // What was read stays.
    }
}

} // namespace

bool TOlePresentationStream::Parse(const QByteArray &bytes, TOlePresentationStream &stream)
{
    stream = TOlePresentationStream();
    MemoryStream in(bytes);
    try {
        stream.Format = ReadClipboardFormat(in);
        const qint32 deviceSize = in.ReadInt32();
        // The count includes its own four bytes, so 4 means that no device data follows and
        // nothing is skipped. Larger counts must fit in what is left of the stream.
        if (deviceSize < 4 || !in.CanRead(deviceSize - 4))
            return false;
        in.Seek(deviceSize - 4);
        stream.Aspect = in.ReadInt32();
        in.Seek(8); // lindex, advise flags
        in.ReadInt32(); // reserved
        const qint32 width = in.ReadInt32();
        const qint32 height = in.ReadInt32();
        // A negative extent becomes 0, which PlaceableMetafile replaces by one inch.
        stream.SizeHundredthsMm = QSize(std::max(width, 0), std::max(height, 0));
        const qint32 size = in.ReadInt32();
        if (size < 0)
            return false;
        stream.Data = in.ReadBytes(size);
    } catch (const EReadError &) {
        return false;
    }
    return true;
}

QByteArray TOlePresentationStream::PictureBytes() const
{
    switch (Format) {
    case CF_METAFILEPICT:
        return Data.isEmpty() ? QByteArray() : PlaceableMetafile(Data, SizeHundredthsMm);
    case CF_DIB:
        return BitmapFile(Data);
    case CF_ENHMETAFILE:
        return Data;
    default:
        return QByteArray();
    }
}

QString TOlePresentation::ClassName() const
{
    for (const QString *name : {&ProgId, &UserType, &ClassId}) {
        if (!name->isEmpty())
            return *name;
    }
    return QStringLiteral("OLE");
}

TOlePresentation ReadOlePresentation(const QByteArray &storage, qint32 aspect)
{
    TOlePresentation out;
    const std::unique_ptr<TCompoundFile> file = TCompoundFile::Open(storage);
    if (!file)
        return out;
    out.ClassId = ClassIdText(file->ClassId());
    ReadCompObj(*file, out);

    // The filter also lets through names with the prefix further in; the startsWith test in the
    // loop drops those.
    QStringList names = file->Names().filter(PresentationPrefix);
    // Sorting makes the choice independent of the order in the file: of two drawable streams with
    // the same aspect, the lower number wins.
    names.sort();
    std::shared_ptr<const Picture> other;
    QSize otherSize;
    QByteArray bytes;
    for (const QString &name : names) {
        TOlePresentationStream stream;
        if (!name.startsWith(PresentationPrefix) || !file->ReadStream(name, bytes) ||
            !TOlePresentationStream::Parse(bytes, stream))
            continue;
        std::shared_ptr<const Picture> picture = Decode(stream.PictureBytes());
        if (!picture)
            continue;
        if (stream.Aspect == aspect) {
            out.Presentation = std::move(picture);
            out.SizeHundredthsMm = stream.SizeHundredthsMm;
            return out;
        }
        // Later pictures of other aspects do not replace the first. Its size is kept beside it
        // because stream lasts for one turn of the loop only.
        if (!other) {
            other = std::move(picture);
            otherSize = stream.SizeHundredthsMm;
        }
    }
    if (other) {
        out.Presentation = std::move(other);
        out.SizeHundredthsMm = otherSize;
        return out;
    }
    // Paintbrush keeps its bitmap file as the object's native data.
    if (file->ReadStream(NativeStream, bytes) && bytes.size() > 4) {
        // A 32-bit length stands before the content and must fit in the rest: at most 96 for a
        // stream of 100 bytes. Content that does not begin as a bitmap file is left alone, and
        // SizeHundredthsMm stays empty on this path.
        const qint32 size = qFromLittleEndian<qint32>(bytes.constData());
        if (size > 0 && size <= bytes.size() - 4 && bytes.mid(4, 2) == "BM")
            out.Presentation = Decode(bytes.mid(4, size));
    }
    return out;
}
