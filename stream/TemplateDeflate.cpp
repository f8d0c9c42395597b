#include "stream/TemplateCodec.h"

#include "platform/Exception.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// The compressed body as one zlib stream made of pieces deflated apart.
//
// The body is cut into pieces of fixed lengths (PieceLength), counted from
// its start, whatever pieces the caller hands over. Each piece is deflated raw (no wrapper) at
// level 9 with the 32 KiB of the body before it as its dictionary, so that
// its matches reach back as they would in one stream; every piece but the
// last ends with a sync flush (an empty stored block), which leaves it on a
// byte boundary, and the last one ends the stream. The pieces joined behind
// zlib's header for level 9, with the Adler-32 of the whole body combined
// from theirs, make one zlib stream that any inflater reads in one pass.
// Since the cuts depend on the body alone, the bytes do too: how the caller
// cuts it and how many threads deflate change nothing. A body shorter than a
// piece is exactly what compress2 makes of it.

namespace {

constexpr int Level = 9;
// zlib's window: the dictionary a piece is primed with.
constexpr qsizetype Window = 32 * 1024;
// The header compress2 writes for level 9 and the default window.
constexpr char ZlibHeader[2] = {'\x78', '\xDA'};
// Pieces handed to the threads and not yet taken back, per thread at most:
// enough to keep them busy, few enough that the body never gathers in memory.
constexpr size_t InFlightPerWorker = 2;
// Threads beside the caller, at most: past this the memory they take gains
// little on a body of a few dozen megabytes.
constexpr int MaxWorkers = 15;
constexpr qsizetype FirstPiece = 64 * 1024;
constexpr qsizetype LargestPiece = 512 * 1024;
static_assert(FirstPiece >= Window, "a piece primes the next one whole");

std::function<bool()> CompressionFault;

// A z_stream set up for raw deflate with compress2's settings.
struct TRawDeflater
{
    z_stream Z{};
    bool Ready = false;

    TRawDeflater()
    {
        Ready = deflateInit2(&Z, Level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        if (!Ready)
            throw Exception(QStringLiteral("模板数据压缩失败"));
    }
    ~TRawDeflater()
    {
        if (Ready)
            deflateEnd(&Z);
    }
    TRawDeflater(const TRawDeflater &) = delete;
    TRawDeflater &operator=(const TRawDeflater &) = delete;

    // Deflates count bytes primed with the dictionary's bytes before them
    // into out (replaced); last ends the stream, else the output ends on a
    // byte boundary. False when deflate fails.
    bool Deflate(const char *dictionary, qsizetype dictionaryLength, const char *data, qsizetype count, bool last,
                 QByteArray &out)
    {
        if (CompressionFault && CompressionFault())
            return false;
        if (deflateReset(&Z) != Z_OK)
            return false;
        if (dictionaryLength > 0 &&
            deflateSetDictionary(&Z, reinterpret_cast<const Bytef *>(dictionary), uInt(dictionaryLength)) != Z_OK)
            return false;
        // Room for the whole piece at once, and for the flush's few bytes;
        // more is made should deflate want it.
        out.resize(qsizetype(deflateBound(&Z, uLong(count))) + 16);
        Z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        Z.avail_in = uInt(count);
        Z.next_out = reinterpret_cast<Bytef *>(out.data());
        Z.avail_out = uInt(out.size());
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            const int rc = deflate(&Z, flush);
            if (last && rc == Z_STREAM_END)
                break;
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                return false;
            if (Z.avail_out > 0) {
                // A flush that left room is complete; a call that could
                // neither take input nor give output is an error.
                if (!last && rc == Z_OK && Z.avail_in == 0)
                    break;
                if (rc == Z_BUF_ERROR)
                    return false;
                continue;
            }
            const qsizetype used = out.size();
            out.resize(used * 2);
            Z.next_out = reinterpret_cast<Bytef *>(out.data() + used);
            Z.avail_out = uInt(out.size() - used);
        }
        out.truncate(qsizetype(Z.total_out));
        return true;
    }
};

} // namespace

void SetCompressionFault(std::function<bool()> fault)
{
    CompressionFault = std::move(fault);
}

struct TStreamCompressor::TState
{
    // One piece of the body: its input (the dictionary, then its bytes), and
    // once deflated its output and the check value of its bytes.
    struct TPiece
    {
        QByteArray Input;
        qsizetype DictionaryLength = 0;
        QByteArray Out;
        quint32 Adler = 1;
        bool Done = false;

        const char *Data() const { return Input.constData() + DictionaryLength; }
        qsizetype Length() const { return Input.size() - DictionaryLength; }
    };

    bool Beside = false;
    qint64 Added = 0;
    qint64 PieceIndex = 0; // of the filling piece
    // The piece being filled (its dictionary first).
    std::unique_ptr<TPiece> Filling = std::make_unique<TPiece>();
    // Deflated on the caller's thread: every piece without threads, the
    // last one, and those the caller takes while it waits.
    std::unique_ptr<TRawDeflater> Own;

    // The zlib stream so far: header and the pieces joined in order.
    QByteArray Out = QByteArray(ZlibHeader, 2);
    quint32 Adler = 1;

    // Shared with the threads, under Mutex: the pieces in order from the
    // first not yet joined, those waiting for a thread, spare inputs. A
    // thread owns a piece between taking it from Waiting and setting Done.
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<std::unique_ptr<TPiece>> Pieces;
    std::deque<TPiece *> Waiting;
    std::vector<QByteArray> Spare;
    int InFlight = 0; // handed to the threads, not yet done
    bool Closing = false;
    bool Failed = false;
    std::vector<std::thread> Workers;

    static int WorkerLimit()
    {
        const int cores = int(std::thread::hardware_concurrency());
        return std::clamp(cores - 1, 1, MaxWorkers);
    }

    TRawDeflater &OwnDeflater()
    {
        if (!Own)
            Own = std::make_unique<TRawDeflater>();
        return *Own;
    }

    // Deflates a piece; the check value of its bytes beside. False on failure.
    static bool Run(TRawDeflater &deflater, TPiece &piece, bool last)
    {
        piece.Adler = Adler32(1, piece.Data(), piece.Length());
        return deflater.Deflate(piece.Input.constData(), piece.DictionaryLength, piece.Data(), piece.Length(), last,
                                piece.Out);
    }

    // A thread beside the caller: takes waiting pieces until closed. Nothing
    // thrown here may leave the thread (it would end the program): a failure
    // fails the save, whose caller learns it at its next piece or at Finish.
    void Serve()
    {
        std::unique_ptr<TRawDeflater> deflater;
        for (;;) {
            TPiece *piece = nullptr;
            {
                std::unique_lock lock(Mutex);
                Changed.wait(lock, [&] { return !Waiting.empty() || Closing; });
                if (Waiting.empty())
                    return;
                piece = Waiting.front();
                Waiting.pop_front();
            }
            bool deflated = false;
            try {
                if (!deflater)
                    deflater = std::make_unique<TRawDeflater>();
                deflated = Run(*deflater, *piece, false);
            } catch (...) {
            }
            {
                std::lock_guard lock(Mutex);
                Failed = Failed || !deflated;
                piece->Done = true;
                --InFlight;
            }
            Changed.notify_all();
        }
    }

    // Joins the pieces done at the front, in order; gives their inputs back.
    // Called with Mutex held.
    void JoinDone()
    {
        while (!Pieces.empty() && Pieces.front()->Done) {
            TPiece &piece = *Pieces.front();
            Out += piece.Out;
            Adler = quint32(adler32_combine(Adler, piece.Adler, z_off_t(piece.Length())));
            Spare.push_back(std::move(piece.Input));
            Pieces.pop_front();
        }
    }

    // The filling piece is full: it goes to a thread (or is deflated here),
    // and the next one starts with its last 32 KiB as dictionary.
    void PieceFull()
    {
        std::unique_ptr<TPiece> next = std::make_unique<TPiece>();
        {
            std::unique_lock lock(Mutex);
            if (!Spare.empty()) {
                next->Input = std::move(Spare.back());
                Spare.pop_back();
            }
        }
        next->DictionaryLength = Window;
        next->Input.resize(Window);
        std::memcpy(next->Input.data(), Filling->Input.constData() + Filling->Input.size() - Window, size_t(Window));

        TPiece *full = Filling.get();
        std::unique_lock lock(Mutex);
        // Another thread while none is idle; without one the caller deflates.
        if (Beside && int(Workers.size()) < WorkerLimit() && int(Workers.size()) <= InFlight) {
            try {
                Workers.emplace_back([this] { Serve(); });
            } catch (const std::system_error &) {
            }
        }
        Pieces.push_back(std::move(Filling));
        if (Workers.empty()) {
            lock.unlock();
            bool deflated = false;
            try {
                deflated = Run(OwnDeflater(), *full, false);
            } catch (...) {
            }
            lock.lock();
            full->Done = true;
            Failed = Failed || !deflated;
        } else {
            Waiting.push_back(full);
            ++InFlight;
            Changed.notify_all();
            Changed.wait(lock, [&] { return size_t(InFlight) < InFlightPerWorker * Workers.size() || Failed; });
        }
        JoinDone();
        Filling = std::move(next);
        ++PieceIndex;
        if (Failed)
            throw Exception(QStringLiteral("模板数据压缩失败"));
    }

    // Waits for the threads to end; what they had not taken is dropped.
    void Close()
    {
        {
            std::lock_guard lock(Mutex);
            Closing = true;
            for (TPiece *piece : Waiting) {
                piece->Done = true;
                --InFlight;
            }
            Waiting.clear();
        }
        Changed.notify_all();
        for (std::thread &worker : Workers)
            worker.join();
        Workers.clear();
    }
};

qsizetype TStreamCompressor::PieceLength(qint64 index)
{
    return index >= 3 ? LargestPiece : FirstPiece << index;
}

TStreamCompressor::TStreamCompressor(bool beside) : m_state(std::make_unique<TState>())
{
    m_state->Beside = beside;
}

TStreamCompressor::~TStreamCompressor()
{
    m_state->Close();
}

void TStreamCompressor::Add(const char *data, qsizetype count)
{
    TState &s = *m_state;
    {
        std::lock_guard lock(s.Mutex);
        if (s.Failed)
            throw Exception(QStringLiteral("模板数据压缩失败"));
    }
    while (count > 0) {
        TState::TPiece &piece = *s.Filling;
        const qsizetype length = PieceLength(s.PieceIndex);
        if (piece.Input.capacity() < piece.DictionaryLength + length)
            piece.Input.reserve(piece.DictionaryLength + length);
        const qsizetype taken = qMin(count, length - piece.Length());
        piece.Input.append(data, taken);
        s.Added += taken;
        data += taken;
        count -= taken;
        if (piece.Length() == length)
            s.PieceFull();
    }
}

QByteArray TStreamCompressor::Finish()
{
    TState &s = *m_state;
    const auto failed = [] { return Exception(QStringLiteral("模板数据压缩失败")); };
    // The last piece here, then the waiting ones the threads have not taken.
    TState::TPiece &last = *s.Filling;
    if (!TState::Run(s.OwnDeflater(), last, true))
        throw failed();
    for (;;) {
        TState::TPiece *piece = nullptr;
        {
            std::lock_guard lock(s.Mutex);
            if (s.Failed || s.Waiting.empty())
                break;
            piece = s.Waiting.front();
            s.Waiting.pop_front();
        }
        const bool deflated = TState::Run(s.OwnDeflater(), *piece, false);
        {
            std::lock_guard lock(s.Mutex);
            s.Failed = s.Failed || !deflated;
            piece->Done = true;
            --s.InFlight;
        }
    }
    {
        std::unique_lock lock(s.Mutex);
        s.Changed.wait(lock, [&] { return s.InFlight == 0; });
        if (s.Failed)
            throw failed();
        last.Done = true;
        s.Pieces.push_back(std::move(s.Filling));
        s.JoinDone();
    }
    s.Close();

    QByteArray out;
    out.reserve(4 + s.Out.size() + 4);
    // The size's low 32 bits: a body of 4 GiB or more states it modulo 2^32.
    out.resize(4);
    qToLittleEndian<quint32>(quint32(quint64(s.Added)), out.data());
    out += s.Out;
    char check[4];
    qToBigEndian<quint32>(s.Adler, check);
    out.append(check, 4);
    s.Out = QByteArray();
    s.Filling = std::make_unique<TState::TPiece>();
    return out;
}

QByteArray CompressStream(const QByteArray &data)
{
    TStreamCompressor compressor(true);
    compressor.Add(data.constData(), data.size());
    return compressor.Finish();
}
