#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>

#include "platform/Extended.h"

// Builds little-endian bytes field by field, as the writers of each format
// version laid them out, for hand-written fixtures.
class Bytes
{
public:
    Bytes &U8(quint8 v)
    {
        m_data.append(char(v));
        return *this;
    }
    Bytes &I16(qint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_data.append(b, 2);
        return *this;
    }
    Bytes &I32(qint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_data.append(b, 4);
        return *this;
    }
    Bytes &Dbl(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        m_data.append(b, 8);
        return *this;
    }
    Bytes &Ext(long double v)
    {
        unsigned char b[10];
        EncodeExtended(v, b);
        m_data.append(reinterpret_cast<const char *>(b), 10);
        return *this;
    }
    // Wide string record: int32 byte count, UTF-16LE.
    Bytes &W(const QString &s)
    {
        I32(qint32(s.size() * 2));
        for (QChar c : s)
            I16(qint16(c.unicode()));
        return *this;
    }
    // Old string record: int32 byte count, the bytes as given.
    Bytes &A(const QByteArray &s)
    {
        I32(qint32(s.size()));
        m_data.append(s);
        return *this;
    }
    Bytes &Raw(const QByteArray &s)
    {
        m_data.append(s);
        return *this;
    }
    Bytes &Zeros(int n)
    {
        m_data.append(QByteArray(n, '\0'));
        return *this;
    }
    // Appends int32 length and the bytes.
    Bytes &Block(const QByteArray &s)
    {
        I32(qint32(s.size()));
        m_data.append(s);
        return *this;
    }
    int Size() const { return int(m_data.size()); }
    const QByteArray &Data() const { return m_data; }
    operator QByteArray() const { return m_data; }

private:
    QByteArray m_data;
};
