/*
 * Builds typed little-endian input and output on the raw Read and Write of a stream, and supplies
 * a memory and a file stream beneath them. Typed calls pass through ReadLE or WriteLE to
 * ReadBuffer or WriteBuffer, which turn a short transfer into an exception. The two concrete
 * streams report a short transfer only through the returned count, so direct callers of Read and
 * Write have to compare it. Reading and writing share one position.
 */
#include "platform/ByteStream.h"

#include "platform/Exception.h"
#include "platform/Extended.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

ByteStream::~ByteStream() = default;

qint64 ByteStream::Remaining() const
{
    // The position can lie behind the end, for instance when a file was shortened elsewhere; the
    // floor of 0 keeps CanRead from working with a negative rest.
    return std::max<qint64>(0, Size() - Position());
}

void ByteStream::ReadBuffer(void *data, qint64 count)
{
    // The position is not restored on failure: bytes delivered before the shortfall stay consumed.
    if (count < 0 || Read(data, count) != count)
        throw EReadError();
}

void ByteStream::WriteBuffer(const void *data, qint64 count)
{
    if (count < 0 || Write(data, count) != count)
        throw EWriteError();
}

namespace {
template <typename T>
T ReadLE(ByteStream &stream)
{
    // Going through a byte array makes the result independent of the host's byte order: the bytes
    // 34 12 read as quint16 give 0x1234.
    unsigned char bytes[sizeof(T)];
    stream.ReadBuffer(bytes, sizeof(T));
    return qFromLittleEndian<T>(bytes);
}

template <typename T>
void WriteLE(ByteStream &stream, T value)
{
    unsigned char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    stream.WriteBuffer(bytes, sizeof(T));
}
} // namespace

quint8 ByteStream::ReadUInt8()
{
    return ReadLE<quint8>(*this);
}
qint8 ByteStream::ReadInt8()
{
    return ReadLE<qint8>(*this);
}
qint16 ByteStream::ReadInt16()
{
    return ReadLE<qint16>(*this);
}
quint16 ByteStream::ReadUInt16()
{
    return ReadLE<quint16>(*this);
}
qint32 ByteStream::ReadInt32()
{
    return ReadLE<qint32>(*this);
}
quint32 ByteStream::ReadUInt32()
{
    return ReadLE<quint32>(*this);
}
qint64 ByteStream::ReadInt64()
{
    return ReadLE<qint64>(*this);
}
bool ByteStream::ReadBool()
{
    // Any nonzero byte counts as true, while WriteBool writes only 1, so a flag stored as 255
    // comes back out as 1.
    return ReadUInt8() != 0;
}

double ByteStream::ReadDouble()
{
    // Byte order is settled on the integer; memcpy then carries the bit pattern over without
    // breaking the aliasing rules.
    const quint64 bits = ReadLE<quint64>(*this);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

long double ByteStream::ReadExtended()
{
    // The stored form takes ten bytes whatever size long double has on the platform.
    unsigned char bytes[10];
    ReadBuffer(bytes, 10);
    return DecodeExtended(bytes);
}

QByteArray ByteStream::ReadBytes(qint64 count)
{
    // A negative count is refused here as well, before it can reach the QByteArray constructor.
    if (!CanRead(count))
        throw EReadError();
    QByteArray bytes(count, Qt::Uninitialized);
    ReadBuffer(bytes.data(), count);
    return bytes;
}

void ByteStream::WriteUInt8(quint8 value)
{
    WriteLE(*this, value);
}
void ByteStream::WriteInt8(qint8 value)
{
    WriteLE(*this, value);
}
void ByteStream::WriteInt16(qint16 value)
{
    WriteLE(*this, value);
}
void ByteStream::WriteUInt16(quint16 value)
{
    WriteLE(*this, value);
}
void ByteStream::WriteInt32(qint32 value)
{
    WriteLE(*this, value);
}
void ByteStream::WriteUInt32(quint32 value)
{
    WriteLE(*this, value);
}
void ByteStream::WriteInt64(qint64 value)
{
    WriteLE(*this, value);
}
void ByteStream::WriteBool(bool value)
{
    WriteUInt8(value ? 1 : 0);
}

void ByteStream::WriteDouble(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteLE(*this, bits);
}

void ByteStream::WriteExtended(long double value)
{
    unsigned char bytes[10];
    EncodeExtended(value, bytes);
    WriteBuffer(bytes, 10);
}

void ByteStream::WriteBytes(const QByteArray &bytes)
{
    WriteBuffer(bytes.constData(), bytes.size());
}

void ByteStream::CopyFrom(ByteStream &source, qint64 count)
{
    // Because 0 means everything, a caller whose computed length may be 0 has to skip the call
    // itself.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    char buffer[64 * 1024];
    // 150000 bytes travel as chunks of 65536, 65536 and 18928. If a chunk fails, the ones before
    // it remain written.
    while (count > 0) {
        const qint64 chunk = std::min<qint64>(count, sizeof buffer);
        source.ReadBuffer(buffer, chunk);
        WriteBuffer(buffer, chunk);
        count -= chunk;
    }
}

void MemoryStream::SetPosition(qint64 position)
{
    // Keeps the position within the data, which Read and Write rely on for their pointer
    // arithmetic.
    m_position = std::clamp<qint64>(position, 0, m_data.size());
}

qint64 MemoryStream::Read(void *data, qint64 count)
{
    const qint64 n = std::clamp<qint64>(count, 0, Remaining());
    if (n > 0)
        std::memcpy(data, m_data.constData() + m_position, size_t(n));
    m_position += n;
    return n;
}

qint64 MemoryStream::Write(const void *data, qint64 count)
{
    if (count <= 0)
        return 0;
    const qint64 end = m_position + count;
    // Grows only when the write passes the end: 4 bytes written at position 3 of 5 make the size
    // 7, while a write inside the data keeps the tail.
    if (end > m_data.size())
        m_data.resize(end);
    std::memcpy(m_data.data() + m_position, data, size_t(count));
    m_position = end;
    return count;
}

void MemoryStream::Clear()
{
    m_data.clear();
    m_position = 0;
}

void MemoryStream::SetSize(qint64 size)
{
    m_data.resize(std::max<qint64>(0, size));
    // Shrinking pulls the position back to the new end; growing leaves it where it was.
    m_position = std::min<qint64>(m_position, m_data.size());
}

bool MemoryStream::Truncate()
{
    SetSize(m_position);
    return true;
}

FileStream::FileStream(const QString &path, Mode mode) : m_file(std::make_unique<QFile>(path))
{
    QIODevice::OpenMode flags = QIODevice::ReadOnly;
    // Create empties an existing file; OpenReadWrite keeps its content.
    if (mode == Create)
        flags = QIODevice::ReadWrite | QIODevice::Truncate;
    else if (mode == OpenReadWrite)
        flags = QIODevice::ReadWrite;
    if (!m_file->open(flags))
        throw EFOpenError(path);
}

// Defined here because the header only forward-declares QFile, and unique_ptr needs the complete
// type to delete it.
FileStream::~FileStream() = default;

qint64 FileStream::Size() const
{
    return m_file->size();
}
qint64 FileStream::Position() const
{
    return m_file->pos();
}

void FileStream::SetPosition(qint64 position)
{
    m_file->seek(std::clamp<qint64>(position, 0, m_file->size()));
}

qint64 FileStream::Read(void *data, qint64 count)
{
    if (count <= 0)
        return 0;
    // QFile reports an error as -1; turned into 0 it looks like a short read, which ReadBuffer
    // raises as EReadError.
    return std::max<qint64>(0, m_file->read(static_cast<char *>(data), count));
}

qint64 FileStream::Write(const void *data, qint64 count)
{
    if (count <= 0)
        return 0;
    return std::max<qint64>(0, m_file->write(static_cast<const char *>(data), count));
}

bool FileStream::Truncate()
{
    if (!m_file->isWritable() || m_file->isSequential())
        return false;
    const qint64 position = m_file->pos();
    // With the position already at the end there is nothing to cut, so this succeeds without a
    // resize.
    return m_file->size() == position || m_file->resize(position);
}
