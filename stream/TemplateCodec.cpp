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

struct TStreamCompressor::TState
{
    z_stream Z{};
    QByteArray Out;
    qint64 Added = 0;
    bool Ready = false;

    // Deflates what is in Z's input, growing Out whenever it is full. Gives
    // Z_OK once the input is taken (Z_STREAM_END once finished), else the
    // error.
    int Run(int flush)
    {
        for (;;) {
            if (Z.avail_out == 0) {
                const qsizetype used = Out.size();
                Out.resize(used * 2);
                Z.next_out = reinterpret_cast<Bytef *>(Out.data() + used);
                Z.avail_out = uInt(Out.size() - used);
            }
            const int rc = deflate(&Z, flush);
            if (rc == Z_STREAM_END)
                return rc;
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                return rc;
            // Without room missing, no progress means an error.
            if (rc == Z_BUF_ERROR && Z.avail_out > 0)
                return flush == Z_FINISH || Z.avail_in > 0 ? rc : Z_OK;
            if (flush != Z_FINISH && Z.avail_in == 0 && Z.avail_out > 0)
                return Z_OK;
        }
    }
};

TStreamCompressor::TStreamCompressor() : m_state(std::make_unique<TState>())
{
    // compress2's settings: level 9, zlib wrapper, default window and memory.
    if (deflateInit(&m_state->Z, 9) != Z_OK)
        throw Exception(QStringLiteral("Compression error"));
    m_state->Ready = true;
    m_state->Out.resize(4 + 64 * 1024);
    m_state->Z.next_out = reinterpret_cast<Bytef *>(m_state->Out.data() + 4);
    m_state->Z.avail_out = uInt(m_state->Out.size() - 4);
}

TStreamCompressor::~TStreamCompressor()
{
    if (m_state->Ready)
        deflateEnd(&m_state->Z);
}

void TStreamCompressor::Add(const char *data, qsizetype count)
{
    if (count <= 0)
        return;
    TState &s = *m_state;
    s.Z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    s.Z.avail_in = uInt(count);
    if (s.Run(Z_NO_FLUSH) != Z_OK)
        throw Exception(QStringLiteral("Compression error"));
    s.Added += count;
}

QByteArray TStreamCompressor::Finish()
{
    TState &s = *m_state;
    s.Z.next_in = nullptr;
    s.Z.avail_in = 0;
    if (s.Run(Z_FINISH) != Z_STREAM_END)
        throw Exception(QStringLiteral("Compression error"));
    QByteArray out = std::move(s.Out);
    out.truncate(4 + qsizetype(s.Z.total_out));
    qToLittleEndian<qint32>(qint32(s.Added), out.data());
    return out;
}

QByteArray WrapCompressedBody(const QByteArray &compressed)
{
    return compressed + CompressedTrailer;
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
