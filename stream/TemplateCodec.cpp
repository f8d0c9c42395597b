#include "stream/TemplateCodec.h"

#include "platform/Exception.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace {
const QByteArray CompressedTrailer("Encrypt");
const QByteArray PlainTrailer("Decrypt");
// Deflate cannot expand data by more than this factor; it bounds what a
// stated size from a damaged file may make us reserve.
constexpr qint64 MaxInflateRatio = 1032;
} // namespace

QByteArray CompressStream(const QByteArray &data)
{
    uLongf bound = compressBound(uLong(data.size()));
    QByteArray out(4 + qsizetype(bound), Qt::Uninitialized);
    qToLittleEndian<qint32>(qint32(data.size()), out.data());
    const int rc = compress2(reinterpret_cast<Bytef *>(out.data() + 4), &bound,
                             reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 9);
    if (rc != Z_OK)
        throw Exception(QStringLiteral("Compression error"));
    out.truncate(4 + qsizetype(bound));
    return out;
}

QByteArray DecompressStream(const QByteArray &data)
{
    if (data.size() < 4)
        throw Exception(QStringLiteral("Decompression error"));
    const qint32 stated = qFromLittleEndian<qint32>(data.constData());
    if (stated < 0)
        throw Exception(QStringLiteral("Decompression error"));
    const qint64 input = data.size() - 4;
    if (stated > input * MaxInflateRatio + 64)
        throw Exception(QStringLiteral("Decompression error"));

    QByteArray out(stated, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw Exception(QStringLiteral("Decompression error"));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData() + 4));
    z.avail_in = uInt(input);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(stated);
    int rc = Z_OK;
    while (z.avail_out > 0 && rc == Z_OK)
        rc = inflate(&z, Z_NO_FLUSH);
    const qint64 produced = qint64(stated) - z.avail_out;
    inflateEnd(&z);
    // Only the stated number of bytes counts: readers of every version take
    // exactly that many, so anything the stream would give beyond it is ignored.
    if (produced != stated || (rc != Z_OK && rc != Z_STREAM_END))
        throw Exception(QStringLiteral("Decompression error"));
    return out;
}

QByteArray WrapTemplateBody(const QByteArray &body, bool compress)
{
    return compress ? CompressStream(body) + CompressedTrailer : body + PlainTrailer;
}

QByteArray UnwrapTemplateBody(const QByteArray &stream)
{
    if (stream.endsWith(CompressedTrailer))
        return DecompressStream(stream.chopped(CompressedTrailer.size()));
    if (stream.endsWith(PlainTrailer))
        return stream.chopped(PlainTrailer.size());
    if (stream.size() >= 4 && qFromLittleEndian<qint32>(stream.constData()) >= 11)
        return DecompressStream(stream);
    return stream;
}
