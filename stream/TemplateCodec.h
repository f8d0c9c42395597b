#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

// The transport forms of a template stream body:
//   compressed: int32 uncompressed size, zlib data (level 9), "Encrypt"
//   plain:      the body, "Decrypt"
// The trailers are markers only; nothing is enciphered.

// int32 size followed by the zlib stream of the data, deflated as
// TStreamCompressor deflates it.
QByteArray CompressStream(const QByteArray &data);
// Inverse of CompressStream, inflated as the template reader inflates a body
// (TBodyReader) and held to the same proof: throws Exception unless the zlib
// data gives the stated size and ends right there with the check value of
// what it gave (data cut in its last block or without its check, damaged,
// or going on past the stated size is refused); never allocates more than
// the data can inflate to.
QByteArray DecompressStream(const QByteArray &data);

QByteArray WrapTemplateBody(const QByteArray &body, bool compress);
// Recognises the form by its trailer; a stream from before trailers existed is
// compressed when its first int32 is 11 or more, else plain. Throws as
// DecompressStream does.
QByteArray UnwrapTemplateBody(const QByteArray &stream);

// CompressStream's form of a body that is given in pieces of any size,
// without the whole body ever being held.
//
// The zlib stream (level 9) is made of pieces of the body (PieceLength bytes
// each, cut from its start), deflated apart: each primed with the 32 KiB
// before it, so that the stream is hardly larger than one deflated at once, and
// joined into one stream that any inflater reads in one pass
// (TemplateDeflate.cpp). The bytes depend on the body alone, neither on how
// it is handed over nor on how many threads deflate; a body shorter than a
// piece gives compress2's bytes.
//
// Beside the caller, full pieces are deflated on threads of their own (one
// per core but the caller's, at most) while the caller makes the next ones
// (a few pieces per thread wait at most); the threads touch nothing but
// their pieces, and have ended when Finish returns. Otherwise, and for the
// last piece, the caller deflates.
class TStreamCompressor
{
public:
    // The length of piece number index, from 0: 64 KiB, doubling up to
    // 512 KiB. Every piece costs some 50 bytes of the file; small first
    // pieces share out even a small body.
    static qsizetype PieceLength(qint64 index);

    explicit TStreamCompressor(bool beside = false);
    ~TStreamCompressor();
    TStreamCompressor(const TStreamCompressor &) = delete;
    TStreamCompressor &operator=(const TStreamCompressor &) = delete;

    // The bytes are copied, or deflated, before it returns. Throws
    // Exception.
    void Add(const char *data, qsizetype count);
    // int32 size of everything added, then the zlib stream. Throws Exception.
    QByteArray Finish();

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

// For tests that cannot make deflate fail as it fails when memory runs out:
// while a fault is set, the compressor asks it before each piece it deflates
// (on the thread that deflates it), and true makes that piece fail. The
// fault must be safe to call from several threads at once.
void SetCompressionFault(std::function<bool()> fault);

// The compressed transport form of CompressStream's (or Finish's) result.
QByteArray WrapCompressedBody(const QByteArray &compressed);

// The check value zlib streams end with, over length more bytes of data
// (adler starts at 1), computed several bytes at a time where the processor
// can.
quint32 Adler32(quint32 adler, const char *data, qsizetype length);

// The body of a template in any transport form (recognised as
// UnwrapTemplateBody does), handed out front to back in pieces: a compressed
// body is inflated as it is asked for into one small window that is used
// again and again, so the whole body is never held; a plain one is read
// where it lies.
//
// The int32 in front of compressed data holds the low 32 bits of the body's
// size, which is all of it for every body below 2 GiB. A larger body (a sheet
// of millions of cells) states its size modulo 2^32: while the compressed
// data goes on past the size known so far, the body is 2^32 bytes longer.
// Below that the data could not inflate so far, and anything it would give
// past the stated size is no part of the body.
//
// A compressed body of besideFrom bytes or more is inflated on a thread of
// its own, a little ahead of what is taken, while the caller reads what was
// inflated before; the thread touches nothing but the compressed data and
// its own blocks, and ends with the reader. The pieces are the same.
class TBodyReader
{
public:
    static constexpr qint64 BesideFrom = 4 << 20;

    // How the form is known: by its trailer (as above), or given as
    // CompressStream's result, compressed whatever its stated size.
    enum class TForm { Recognised, Compressed };

    // Holds on to stream (shared, not copied).
    explicit TBodyReader(const QByteArray &stream, qint64 besideFrom = BesideFrom);
    TBodyReader(const QByteArray &stream, TForm form, qint64 besideFrom = BesideFrom);
    ~TBodyReader();
    TBodyReader(const TBodyReader &) = delete;
    TBodyReader &operator=(const TBodyReader &) = delete;

    // False when the form cannot hold a body at all (a stated size beyond
    // what the data could inflate to); nothing can be taken then.
    bool Valid() const { return m_valid; }
    bool Compressed() const { return m_compressed; }
    // The body's size as far as it is known (the stated one at first for a
    // compressed body).
    qint64 Size() const { return m_size; }
    // Offset in the body of the next byte to be taken.
    qint64 Position() const { return m_position; }
    qint64 Remaining() const { return m_size - m_position; }
    // Whether the body holds count more bytes, finding out whether a
    // compressed body goes on past the size known so far.
    bool Holds(qint64 count);
    // The next count bytes of the body, in one piece, valid until the next
    // call; nil when the body holds fewer than count more bytes, or when the
    // compressed data is damaged or ends before them (Failed()).
    const char *Take(qint64 count);
    // The compressed data was damaged or gave out before the body's size.
    bool Failed() const { return m_failed; }
    // Once the whole body was taken: whether it was all there is, the
    // compressed data ending right there with the check value of the bytes
    // that came. Bytes that inflate to the stated size prove nothing by
    // themselves: data cut anywhere in its last block, or without its
    // check, gives them too. A plain body always ends where it is cut.
    bool EndsWhole();

private:
    bool Fill(qint64 count);
    // Whether the compressed data gives a byte at body offset `offset`, found
    // on a copy of the inflater so that nothing is taken.
    bool GoesOnTo(qint64 offset);
    // Ends the thread beside, which then owns the inflater no more.
    void StopBeside();

    struct TInflater;
    struct TBeside;
    QByteArray m_stream;
    std::unique_ptr<TInflater> m_inflater;
    // The thread that inflates, when there is one: it owns m_inflater then.
    std::unique_ptr<TBeside> m_beside;
    const char *m_plain = nullptr;
    bool m_valid = false;
    bool m_compressed = false;
    bool m_failed = false;
    qint64 m_size = 0;
    // The most the compressed data could inflate to.
    qint64 m_largest = 0;
    qint64 m_position = 0;
    // The window: inflated bytes not yet taken lie in [m_begin, m_end).
    QByteArray m_window;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
};
