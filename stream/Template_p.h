#pragma once

// Private helpers of the cell record, the column record and the template
// stream: a reader for records that may end after any field, the pick-list
// text form, and the checks that keep values read from files inside the
// ranges the sheet works with.

#include <QString>
#include <QStringList>

#include <QtEndian>

#include <cstring>
#include <functional>

#include "platform/text/AnsiText.h"
#include "platform/ByteStream.h"
#include "platform/Extended.h"
#include "stream/StreamStrings.h"

// Reads the fields of a record that older writers cut short. Each read
// answers false when the field is not there whole; from the first such field
// on the record counts as ended and every later read answers false too, so a
// reader can test each field and stop at the first missing one without
// reading past the record's end. Nothing is allocated beyond the bytes left.
//
// Older writers cut records between fields only: a record that ends inside a
// field and a count beyond the bytes left are damage, which Damaged()
// reports. A count of 0 or less is an empty value, as older writers store
// some, and the record goes on.
class TFieldReader
{
public:
    // version: the format version of the stream, which decides how strings
    // are stored.
    TFieldReader(ByteStream &stream, int version) : m_stream(stream), m_version(version) {}

    bool Ended() const { return m_ended; }
    bool Damaged() const { return m_damaged; }
    // Damage the caller found in a field it read itself.
    void MarkDamaged() { m_damaged = true; }
    int Version() const { return m_version; }
    ByteStream &Stream() { return m_stream; }

    bool Byte(quint8 &value) { return Fits(1) && (value = m_stream.ReadUInt8(), true); }
    bool Bool(bool &value) { return Fits(1) && (value = m_stream.ReadUInt8() != 0, true); }
    bool Int16(qint16 &value) { return Fits(2) && (value = m_stream.ReadInt16(), true); }
    bool Int32(qint32 &value) { return Fits(4) && (value = m_stream.ReadInt32(), true); }
    bool Double(double &value) { return Fits(8) && (value = m_stream.ReadDouble(), true); }
    bool Extended(long double &value) { return Fits(10) && (value = m_stream.ReadExtended(), true); }
    bool Skip(qint64 count)
    {
        if (!Fits(count))
            return false;
        m_stream.Seek(count);
        return true;
    }
    // A string by the stream's format version (wide records from version 9,
    // ANSI before). A count of 0 or less gives an empty text; a count the
    // record cannot hold ends the record. A text longer than a stream string
    // holds (MaxStreamTextLength) is damage that the record survives: its
    // first units are kept, the rest is passed over unread.
    bool Text(QString &value)
    {
        m_lastTextCut = false;
        if (!CountFits())
            return false;
        if (TakeOverlongText(value)) {
            m_lastTextCut = true;
            return true;
        }
        if (!ReadStrByVersion(m_stream, m_version, value))
            return End();
        return true;
    }
    // The last Text read was longer than a stream string holds and is its
    // first units.
    bool LastTextCut() const { return m_lastTextCut; }
    // int32 n, then n raw bytes; n of 0 or less gives no bytes.
    bool CountedBytes(QByteArray &value)
    {
        if (!CountFits())
            return false;
        const qint32 count = m_stream.ReadInt32();
        value.clear();
        if (count > 0)
            value = m_stream.ReadBytes(count);
        return true;
    }

private:
    bool Fits(qint64 count)
    {
        if (m_ended)
            return false;
        if (!m_stream.CanRead(count)) {
            // Nothing left is where a shorter record ends; anything else is
            // a field cut in two.
            m_damaged = m_damaged || m_stream.Remaining() > 0;
            return End();
        }
        return true;
    }
    // The int32 count of a counted field and its bytes are there; the
    // stream stays at the count.
    bool CountFits()
    {
        if (!Fits(4))
            return false;
        const qint64 at = m_stream.Position();
        const qint32 count = m_stream.ReadInt32();
        m_stream.SetPosition(at);
        if (count > 0 && !m_stream.CanRead(4 + qint64(count))) {
            m_damaged = true;
            return End();
        }
        return true;
    }
    bool End()
    {
        m_ended = true;
        return false;
    }
    // With the stream at a text's count whose bytes are all there: false,
    // nothing read, for a text within the bound; else the text's kept part.
    bool TakeOverlongText(QString &value)
    {
        const qint64 at = m_stream.Position();
        const qint32 count = m_stream.ReadInt32();
        const bool ansi = m_version < 9;
        const qint64 most = ansi ? MaxStreamTextLength : MaxStreamTextLength * 2;
        if (count <= most) {
            m_stream.SetPosition(at);
            return false;
        }
        const QByteArray kept = m_stream.ReadBytes(most);
        if (ansi) {
            value = FromAnsi(kept);
            value.truncate(StreamTextUnits(value));
        } else {
            value.resize(MaxStreamTextLength);
            qFromLittleEndian<char16_t>(kept.constData(), MaxStreamTextLength, value.data());
            if (value.back().isHighSurrogate())
                value.chop(1);
        }
        m_stream.Seek(count - most);
        m_damaged = true;
        return true;
    }

    ByteStream &m_stream;
    int m_version;
    bool m_ended = false;
    bool m_damaged = false;
    bool m_lastTextCut = false;
};

// Appends little-endian fields to the end of a byte array, growing it by
// doubling: records and template bodies are written with one store per field
// and no stream in between. Finish() cuts the array to what was written.
// With a drain, the bytes gathered so far are handed on at a Boundary() once
// they reach the drain's threshold and the array is written again from its
// start, so a long body passes through a small buffer.
class TByteSink
{
public:
    explicit TByteSink(QByteArray &bytes) : m_bytes(bytes), m_size(bytes.size()) {}
    ~TByteSink() { Finish(); }
    TByteSink(const TByteSink &) = delete;
    TByteSink &operator=(const TByteSink &) = delete;

    // Bytes in the array now (offsets for PatchInt32 count from its start).
    qsizetype Size() const { return m_size; }
    // Bytes written in all, drained ones included.
    qint64 Written() const { return m_drained + m_size; }
    void Finish() { m_bytes.resize(m_size); }

    using TDrain = std::function<void(const char *data, qsizetype count)>;
    void SetDrain(TDrain drain, qsizetype threshold)
    {
        m_drain = std::move(drain);
        m_threshold = threshold;
    }
    // A place between whole records, where nothing remains to be patched.
    void Boundary()
    {
        if (m_drain && m_size >= m_threshold)
            Drain();
    }
    // Hands on whatever the array holds.
    void Drain()
    {
        if (m_drain && m_size > 0)
            m_drain(m_bytes.constData(), m_size);
        m_drained += m_size;
        m_size = 0;
    }

    void UInt8(quint8 value) { *Room(1) = char(value); }
    void Bool(bool value) { UInt8(value ? 1 : 0); }
    void Int16(qint16 value) { qToLittleEndian<qint16>(value, Room(2)); }
    void Int32(qint32 value) { qToLittleEndian<qint32>(value, Room(4)); }
    void Double(double value) { qToLittleEndian<double>(value, Room(8)); }
    void Extended(long double value) { EncodeExtended(value, reinterpret_cast<unsigned char *>(Room(10))); }
    void Bytes(const char *data, qsizetype count)
    {
        if (count > 0)
            std::memcpy(Room(count), data, size_t(count));
    }
    void Bytes(const QByteArray &bytes) { Bytes(bytes.constData(), bytes.size()); }
    // A wide string record: int32 byte count, then UTF-16LE; a text longer
    // than a stream string holds is written cut (StreamTextUnits).
    void WideText(const QString &text)
    {
        const qsizetype units = StreamTextUnits(text);
        const qsizetype count = units * 2;
        Int32(qint32(count));
        if (count > 0)
            qToLittleEndian<char16_t>(text.utf16(), units, Room(count));
    }
    // Overwrites an int32 written before, at byte offset `at`.
    void PatchInt32(qsizetype at, qint32 value) { qToLittleEndian<qint32>(value, m_bytes.data() + at); }

private:
    char *Room(qsizetype count)
    {
        const qsizetype needed = m_size + count;
        if (needed > m_bytes.size()) {
            // Room reserved by the caller is taken whole before growing.
            const qsizetype grown = qMax<qsizetype>(needed, qMax<qsizetype>(256, m_bytes.size() * 2));
            m_bytes.resize(needed <= m_bytes.capacity() ? m_bytes.capacity() : grown);
        }
        char *at = m_bytes.data() + m_size;
        m_size += count;
        return at;
    }

    QByteArray &m_bytes;
    qsizetype m_size;
    qint64 m_drained = 0;
    TDrain m_drain;
    qsizetype m_threshold = 0;
};

// A pick list as one text: every item followed by CR LF.
inline QString ItemsToText(const QStringList &items)
{
    QString text;
    for (const QString &item : items) {
        text += item;
        text += QStringLiteral("\r\n");
    }
    return text;
}

// The inverse, as lists were always split: at CR LF, a lone CR or a lone LF;
// a last item without line end still counts; the text ends at a NUL
// character.
inline QStringList TextToItems(const QString &text)
{
    QStringList items;
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const qsizetype end = nul < 0 ? text.size() : nul;
    qsizetype pos = 0;
    while (pos < end) {
        qsizetype stop = pos;
        while (stop < end && text[stop] != u'\r' && text[stop] != u'\n')
            ++stop;
        items.append(text.mid(pos, stop - pos));
        pos = stop;
        if (pos < end && text[pos] == u'\r')
            ++pos;
        if (pos < end && text[pos] == u'\n')
            ++pos;
    }
    return items;
}

// An enumeration byte from a file: its value when it names one of the
// `count` values of E, else the fallback.
template <class E>
E EnumOr(quint32 value, int count, E fallback)
{
    return value < quint32(count) ? E(value) : fallback;
}

// Pixel sizes read from files (rows, columns, margins, spaces, title bars)
// are kept within this, and the rows of a sheet together within
// MaxSheetExtent, so that cumulative edges plus margins stay far from the
// int range whatever a file says.
constexpr int MaxStoredPixelSize = 32767;
constexpr qint64 MaxSheetExtent = qint64(1) << 29;

// Font sizes from files, in points (negative: a cell height): within the
// sizes that twips of 16 bits hold.
constexpr int MaxStoredFontSize = 1638;

inline int StoredFontSize(qint32 value)
{
    return qBound(-MaxStoredFontSize, int(value), MaxStoredFontSize);
}

inline int StoredPixelSize(qint32 value)
{
    return value < 0 ? 0 : (value > MaxStoredPixelSize ? MaxStoredPixelSize : value);
}

// Pixel distances that may be negative (the space between the characters
// of vertical text).
inline int StoredPixelOffset(qint32 value)
{
    return qBound(-MaxStoredPixelSize, int(value), MaxStoredPixelSize);
}

// Unit sizes from files: not negative and no larger than maxUnits (the
// largest pixel size in the unit); anything else (NaN included) becomes 0.
inline double StoredUnitSize(double value, double maxUnits = 1e9)
{
    if (!(value > 0))
        return 0;
    return value < maxUnits ? value : maxUnits;
}
