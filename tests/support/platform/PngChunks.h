#pragma once

#include <QByteArray>
#include <QtEndian>

// PNG files put together chunk by chunk, for pictures that an image writer
// would not make: a header promising pixels the file does not hold, a
// comment that gives the same pixels other bytes.

// PNG's check of a chunk: CRC-32 of its type and data.
inline quint32 PngCrc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A chunk: its length, type, data and check.
inline QByteArray PngChunk(const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(PngCrc32(body), crc.data());
    return chunk + crc;
}

inline QByteArray PngSignature()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8);
}

// A PNG that declares width x height pixels of 8-bit RGB in its header, and
// whose pixel data ends after its first bytes.
inline QByteArray PngCutAfterItsHeader(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    return PngSignature() + PngChunk("IHDR", header) + PngChunk("IDAT", QByteArray("\x78\x9c", 2));
}
