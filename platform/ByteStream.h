#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

// A little-endian byte stream with the TStream shape the readers expect. Reads never
// run past the end: Read() reports how much it delivered, ReadBuffer() and the
// typed readers raise EReadError on a short read, and ReadBytes() checks a
// count read from outside against the bytes left before allocating anything.
class ByteStream
{
public:
    virtual ~ByteStream();

    virtual qint64 Size() const = 0;
    virtual qint64 Position() const = 0;
    // Clamped to [0, Size()].
    virtual void SetPosition(qint64 position) = 0;
    virtual qint64 Read(void *data, qint64 count) = 0;
    virtual qint64 Write(const void *data, qint64 count) = 0;
    // Cuts the stream behind its position; false (nothing changed) for a
    // stream that cannot be cut.
    virtual bool Truncate() { return false; }

    qint64 Remaining() const;
    bool CanRead(qint64 count) const { return count >= 0 && count <= Remaining(); }
    void Seek(qint64 offset) { SetPosition(Position() + offset); }

    void ReadBuffer(void *data, qint64 count);
    void WriteBuffer(const void *data, qint64 count);

    quint8 ReadUInt8();
    qint8 ReadInt8();
    qint16 ReadInt16();
    quint16 ReadUInt16();
    qint32 ReadInt32();
    quint32 ReadUInt32();
    qint64 ReadInt64();
    double ReadDouble();
    long double ReadExtended();
    bool ReadBool();
    QByteArray ReadBytes(qint64 count);

    void WriteUInt8(quint8 value);
    void WriteInt8(qint8 value);
    void WriteInt16(qint16 value);
    void WriteUInt16(quint16 value);
    void WriteInt32(qint32 value);
    void WriteUInt32(quint32 value);
    void WriteInt64(qint64 value);
    void WriteDouble(double value);
    void WriteExtended(long double value);
    void WriteBool(bool value);
    void WriteBytes(const QByteArray &bytes);

    // Copies count bytes from source's position; a count of 0 copies the whole
    // source from its start.
    void CopyFrom(ByteStream &source, qint64 count);
};

class MemoryStream : public ByteStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream(QByteArray data) : m_data(std::move(data)) {}

    qint64 Size() const override { return m_data.size(); }
    qint64 Position() const override { return m_position; }
    void SetPosition(qint64 position) override;
    qint64 Read(void *data, qint64 count) override;
    qint64 Write(const void *data, qint64 count) override;
    bool Truncate() override;

    const QByteArray &Data() const { return m_data; }
    void Clear();
    void SetSize(qint64 size);

private:
    QByteArray m_data;
    qint64 m_position = 0;
};

class FileStream : public ByteStream
{
public:
    enum Mode { OpenRead, Create, OpenReadWrite };
    // Throws EFOpenError when the file cannot be opened.
    FileStream(const QString &path, Mode mode);
    ~FileStream() override;

    qint64 Size() const override;
    qint64 Position() const override;
    void SetPosition(qint64 position) override;
    qint64 Read(void *data, qint64 count) override;
    qint64 Write(const void *data, qint64 count) override;
    // False where the file cannot be cut (a device, a file opened read-only).
    bool Truncate() override;

private:
    std::unique_ptr<QFile> m_file;
};
