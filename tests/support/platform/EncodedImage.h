#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "support/platform/PngChunks.h"

// The file bytes of an image in a format Qt writes ("PNG", "GIF", ...).
inline QByteArray EncodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

// A PNG of side x side pixels of one bit each, as scanned forms and line
// drawings come: black squares of block x block pixels on white, every other
// one, each row stored as its difference from the row above (PNG's "up"
// filter), as an image writer that tries its filters stores them: 4096 x
// 4096 pixels take some seven kilobytes, and decode to 2 MiB, or to 64 MiB
// at four bytes a pixel.
inline QByteArray OneBitPng(int side, int block)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(side), header.data());
    qToBigEndian<quint32>(quint32(side), header.data() + 4);
    header[8] = 1; // bits per sample
    header[9] = 0; // grey
    const int rowBytes = (side + 7) / 8;
    QByteArray rows;
    rows.reserve(qsizetype(side) * (rowBytes + 1));
    QByteArray previous(rowBytes, '\0');
    for (int y = 0; y < side; ++y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < side; ++x) {
            if (((x / block) + (y / block)) % 2 != 0) // white
                row[x >> 3] = char(uchar(row[x >> 3]) | (0x80 >> (x & 7)));
        }
        rows += char(y == 0 ? 0 : 2);
        for (int i = 0; i < rowBytes; ++i)
            rows += char(y == 0 ? row[i] : char(row[i] - previous[i]));
        previous = row;
    }
    return PngSignature() + PngChunk("IHDR", header) + PngChunk("IDAT", qCompress(rows, 9).mid(4)) +
           PngChunk("IEND", QByteArray());
}
