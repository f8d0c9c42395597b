#include "stream/PictureMagic.h"

#include <QtEndian>

#include "platform/ByteStream.h"
#include "platform/picture/Picture.h"

namespace {
// Reads `count` bytes from `from` and puts the position back where the caller
// had it. Empty when the stream cannot deliver them all.
QByteArray PeekBytes(ByteStream &stream, qint64 from, qint64 count)
{
    const qint64 saved = stream.Position();
    QByteArray bytes;
    if (from >= 0 && count >= 0 && count <= stream.Size() - from) {
        bytes.resize(count);
        stream.SetPosition(from);
        if (stream.Read(bytes.data(), count) != count)
            bytes.clear();
    }
    stream.SetPosition(saved);
    return bytes;
}

quint16 Word(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}
quint32 DWord(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

constexpr quint32 EmfHeaderRecord = 1;
constexpr quint32 EmfSignature = 0x464D4520; // " EMF"
constexpr quint32 PlaceableKey = 0x9AC6CDD7;
} // namespace

bool IsBitmapStream(ByteStream &stream)
{
    if (stream.Size() <= 14)
        return false;
    const QByteArray head = PeekBytes(stream, 0, 14);
    return head.size() == 14 && head.startsWith("BM");
}

bool IsJPEGStream(ByteStream &stream)
{
    if (stream.Size() <= 2)
        return false;
    const QByteArray head = PeekBytes(stream, 0, 2);
    return head.size() == 2 && quint8(head[0]) == 0xFF && quint8(head[1]) == 0xD8;
}

bool IsGIFStream(ByteStream &stream)
{
    if (stream.Size() < 7)
        return false;
    const QByteArray head = PeekBytes(stream, 0, 3);
    return head.size() == 3 && head.toUpper() == "GIF";
}

bool IsEMFStream(ByteStream &stream)
{
    if (stream.Remaining() <= 100)
        return false;
    const QByteArray header = PeekBytes(stream, stream.Position(), 100);
    return header.size() == 100 && DWord(header, 0) == EmfHeaderRecord && DWord(header, 40) == EmfSignature;
}

bool IsPlaceableWMFStream(ByteStream &stream)
{
    if (stream.Remaining() <= 22)
        return false;
    const QByteArray header = PeekBytes(stream, stream.Position(), 22);
    if (header.size() != 22 || DWord(header, 0) != PlaceableKey)
        return false;
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= Word(header, 2 * i);
    return checksum == Word(header, 20);
}

bool IsIconStream(ByteStream &stream)
{
    const QByteArray head = PeekBytes(stream, 0, 6);
    if (head.size() != 6)
        return false;
    const quint16 type = Word(head, 2);
    return type == 0 || type == 1;
}

bool IsGraphicBlobBytes(const QByteArray &bytes)
{
    if (bytes.size() < 8)
        return false;
    return Word(bytes, 0) == 1 && Word(bytes, 2) == 0x0100 && qint64(DWord(bytes, 4)) == bytes.size() - 8;
}

QString PictureExtensionOf(ByteStream &stream)
{
    const qint64 saved = stream.Position();
    // The metafile tests read from the current position: look at the whole data.
    stream.SetPosition(0);
    QString extension;
    if (IsBitmapStream(stream))
        extension = QStringLiteral(".bmp");
    else if (IsJPEGStream(stream))
        extension = QStringLiteral(".jpg");
    else if (IsGIFStream(stream))
        extension = QStringLiteral(".gif");
    else if (IsEMFStream(stream))
        extension = QStringLiteral(".emf");
    else if (IsPlaceableWMFStream(stream))
        extension = QStringLiteral(".wmf");
    else if (IsIconStream(stream))
        extension = QStringLiteral(".ico");
    stream.SetPosition(saved);
    return extension;
}

bool LoadPictureFromStream(ByteStream &stream, qint64 count, Picture &picture)
{
    if (count == 0)
        return false;
    if (!stream.CanRead(count)) {
        stream.SetPosition(stream.Size());
        return false;
    }
    MemoryStream bytes(stream.ReadBytes(count));
    if (PictureExtensionOf(bytes).isEmpty())
        return false;
    // Read aside so that data that is no picture leaves the picture as it
    // was, and a good one reaches it (and its change handler) once. Nothing
    // is decoded here: a template's pictures cost their bytes until drawn.
    Picture read;
    if (!read.LoadFromBytes(bytes.Data()))
        return false;
    picture.Assign(read);
    return true;
}
