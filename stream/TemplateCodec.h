#pragma once

#include <QByteArray>

#include <memory>

// The transport forms of a template stream body:
//   compressed: int32 uncompressed size, zlib data (level 9), "Encrypt"
//   plain:      the body, "Decrypt"
// The trailers are markers only; nothing is enciphered.

// int32 size followed by the zlib stream of the data.
QByteArray CompressStream(const QByteArray &data);
// Inverse of CompressStream. Throws Exception when the zlib data is damaged or
// ends before the stated size; never allocates more than the data can inflate to.
QByteArray DecompressStream(const QByteArray &data);

QByteArray WrapTemplateBody(const QByteArray &body, bool compress);
// Recognises the form by its trailer; a stream from before trailers existed is
// compressed when its first int32 is 11 or more, else plain. Throws as
// DecompressStream does.
QByteArray UnwrapTemplateBody(const QByteArray &stream);

// CompressStream's form of a body that is given in pieces: deflate's output
// does not depend on how its input is cut, so the bytes equal CompressStream's
// of the whole body, without the whole body ever being held.
class TStreamCompressor
{
public:
    TStreamCompressor();
    ~TStreamCompressor();
    TStreamCompressor(const TStreamCompressor &) = delete;
    TStreamCompressor &operator=(const TStreamCompressor &) = delete;

    void Add(const char *data, qsizetype count);
    // int32 size of everything added, then the zlib stream. Throws Exception.
    QByteArray Finish();

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

// The compressed transport form of CompressStream's (or Finish's) result.
QByteArray WrapCompressedBody(const QByteArray &compressed);
