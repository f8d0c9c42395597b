#include "stream/TemplateCodec.h"

#include "platform/Exception.h"

#include <QtEndian>

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {
const QByteArray CompressedTrailer("Encrypt");
const QByteArray PlainTrailer("Decrypt");
// Deflate cannot expand data by more than this factor; it bounds what a
// stated size from a damaged file may make us reserve.
constexpr qint64 MaxInflateRatio = 1032;
// What TBodyReader inflates at a time: small enough to stay in the
// processor's caches while the chunks in it are read.
constexpr qsizetype InflateWindow = 256 * 1024;

// The whole body a reader hands out, taken as the template reader takes it:
// up to where the data ends (past the stated size when a large body goes on
// beyond it), and only when it ends there with its check value.
QByteArray WholeBody(TBodyReader &reader)
{
    // Pieces of the window's size, so that the window never grows.
    constexpr qint64 Piece = InflateWindow;
    if (!reader.Valid())
        throw Exception(QStringLiteral("数据解压失败"));
    // Grown as the bytes come, not to the stated size: a damaged file
    // states what it likes.
    QByteArray body;
    while (reader.Remaining() > 0 || reader.Holds(1)) {
        const qint64 count = qMin(reader.Remaining(), Piece);
        const char *at = reader.Take(count);
        if (!at)
            throw Exception(QStringLiteral("数据解压失败"));
        body.append(at, qsizetype(count));
    }
    if (!reader.EndsWhole())
        throw Exception(QStringLiteral("数据解压失败"));
    return body;
}
} // namespace

QByteArray DecompressStream(const QByteArray &data)
{
    TBodyReader reader(data, TBodyReader::TForm::Compressed);
    return WholeBody(reader);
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
    TBodyReader reader(stream);
    // A plain body lies in the stream as it is.
    return reader.Compressed() ? WholeBody(reader) : stream.left(qsizetype(reader.Size()));
}

// --- the check value of a zlib stream

namespace {

constexpr quint32 AdlerBase = 65521;
// The most bytes whose sums stay below 2^32 before they are reduced.
constexpr qsizetype AdlerMax = 5552;

quint32 Adler32Plain(quint32 adler, const uchar *data, qsizetype length)
{
    quint32 s1 = adler & 0xFFFF;
    quint32 s2 = adler >> 16;
    while (length > 0) {
        qsizetype n = qMin(length, AdlerMax);
        length -= n;
        while (n-- > 0) {
            s1 += *data++;
            s2 += s1;
        }
        s1 %= AdlerBase;
        s2 %= AdlerBase;
    }
    return (s2 << 16) | s1;
}

#if defined(__x86_64__)
// 32 bytes a step: the byte sums for s1 and the sums weighted 32 down to 1
// for s2 in vector lanes, the earlier steps' s1 carried in a lane of its own
// (s2 gains 32 times s1 a step). Sums stay below 2^32 for AdlerMax bytes.
__attribute__((target("ssse3"))) quint32 Adler32Vector(quint32 adler, const uchar *data, qsizetype length)
{
    constexpr qsizetype Step = 32;
    quint32 s1 = adler & 0xFFFF;
    quint32 s2 = adler >> 16;
    qsizetype steps = length / Step;
    length -= steps * Step;
    const __m128i weightsHigh = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i weightsLow = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    while (steps > 0) {
        qsizetype n = qMin<qsizetype>(steps, AdlerMax / Step);
        steps -= n;
        __m128i carried = _mm_set_epi32(0, 0, 0, int(s1 * quint32(n)));
        __m128i sum2 = _mm_set_epi32(0, 0, 0, int(s2));
        __m128i sum1 = _mm_setzero_si128();
        do {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16));
            carried = _mm_add_epi32(carried, sum1);
            sum1 = _mm_add_epi32(sum1, _mm_sad_epu8(first, zero));
            sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_maddubs_epi16(first, weightsHigh), ones));
            sum1 = _mm_add_epi32(sum1, _mm_sad_epu8(second, zero));
            sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_maddubs_epi16(second, weightsLow), ones));
            data += Step;
        } while (--n > 0);
        sum2 = _mm_add_epi32(sum2, _mm_slli_epi32(carried, 5));
        sum1 = _mm_add_epi32(sum1, _mm_shuffle_epi32(sum1, _MM_SHUFFLE(2, 3, 0, 1)));
        sum1 = _mm_add_epi32(sum1, _mm_shuffle_epi32(sum1, _MM_SHUFFLE(1, 0, 3, 2)));
        s1 += quint32(_mm_cvtsi128_si32(sum1));
        sum2 = _mm_add_epi32(sum2, _mm_shuffle_epi32(sum2, _MM_SHUFFLE(2, 3, 0, 1)));
        sum2 = _mm_add_epi32(sum2, _mm_shuffle_epi32(sum2, _MM_SHUFFLE(1, 0, 3, 2)));
        s2 = quint32(_mm_cvtsi128_si32(sum2));
        s1 %= AdlerBase;
        s2 %= AdlerBase;
    }
    return Adler32Plain((s2 << 16) | s1, data, length);
}
#endif

} // namespace

quint32 Adler32(quint32 adler, const char *data, qsizetype length)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data);
#if defined(__x86_64__)
    static const bool vector = __builtin_cpu_supports("ssse3");
    if (vector)
        return Adler32Vector(adler, bytes, length);
#endif
    return Adler32Plain(adler, bytes, length);
}

// --- a body in pieces

struct TBodyReader::TInflater
{
    z_stream Z{};
    bool Ready = false;
    bool Ended = false; // the zlib stream is complete
    quint32 Check = 1;  // of the bytes inflated so far
    ~TInflater()
    {
        if (Ready)
            inflateEnd(&Z);
    }

    // Inflates up to room bytes into out: how many came. Once the data
    // proves damaged or cut short, Broken is set and nothing more comes (the
    // bytes before the damage did); a stream that ends with a check value
    // not matching what came sets BadCheck.
    bool Broken = false;
    bool BadCheck = false;
    qint64 Inflate(char *out, qint64 room)
    {
        if (Ended || Broken || room <= 0)
            return 0;
        Z.next_out = reinterpret_cast<Bytef *>(out);
        Z.avail_out = uInt(room);
        const int rc = inflate(&Z, Z_NO_FLUSH);
        const qint64 produced = room - Z.avail_out;
        Check = Adler32(Check, out, qsizetype(produced));
        if (rc == Z_STREAM_END) {
            // The stream's check value: the four bytes that ended it.
            Ended = true;
            BadCheck = qFromBigEndian<quint32>(Z.next_in - 4) != Check;
        } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && produced > 0)) {
            Broken = true;
        }
        return produced;
    }

    // Whether the stream ends right behind what came: it gives no byte more
    // and closes with the check value of everything it gave.
    bool EndsHere()
    {
        if (!Ended && !Broken) {
            char more = 0;
            if (Inflate(&more, 1) > 0)
                return false;
        }
        return Ended && !BadCheck;
    }

    // Whether the data gives a byte once skip more bytes have come, found on
    // a copy of the stream so that nothing is taken.
    bool GoesOnPast(qint64 skip) const
    {
        if (Ended)
            return false;
        z_stream probe{};
        if (inflateCopy(&probe, const_cast<z_stream *>(&Z)) != Z_OK)
            return false;
        static thread_local char discard[64 * 1024];
        bool goesOn = false;
        for (;;) {
            const qint64 room = qMin<qint64>(qint64(sizeof discard), skip + 1);
            probe.next_out = reinterpret_cast<Bytef *>(discard);
            probe.avail_out = uInt(room);
            const int rc = inflate(&probe, Z_NO_FLUSH);
            const qint64 produced = room - probe.avail_out;
            if (produced > skip) {
                goesOn = true;
                break;
            }
            skip -= produced;
            if (rc != Z_OK || produced == 0)
                break;
        }
        inflateEnd(&probe);
        return goesOn;
    }
};

namespace {
// Blocks the thread beside inflates into, and how far ahead of what was
// taken it may run.
constexpr qsizetype BesideBlock = 256 * 1024;
constexpr qint64 BesideAhead = 4 * BesideBlock;
} // namespace

// The inflating thread and what it hands over. Everything below the mutex is
// shared; the inflater is the thread's alone while it runs.
struct TBodyReader::TBeside
{
    TInflater &Inflater;
    std::thread Worker;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<QByteArray> Blocks; // inflated, not yet taken; the first one from FrontTaken
    std::vector<QByteArray> Spare;
    qsizetype FrontTaken = 0;
    qint64 Produced = 0;   // body offset behind the last byte inflated
    qint64 Taken = 0;      // body offset of the next byte handed out
    qint64 Cap = 0;        // nothing is inflated past it: the body's size known so far
    qint64 Need = 0;       // the reader waits for the bytes up to here
    bool Finished = false; // the stream ended or broke off: nothing more comes
    bool BadCheck = false; // it ended with a check value not matching the bytes
    qint64 ProbeAt = -1;   // the reader asks whether a byte comes at this offset
    int ProbeAnswer = -1;  // 0 or 1 once answered
    bool Stop = false;

    TBeside(TInflater &inflater, qint64 cap) : Inflater(inflater), Cap(cap) {}

    bool MayInflate() const { return !Finished && Produced < Cap && Produced < qMax(Need, Taken + BesideAhead); }

    void Serve()
    {
        std::unique_lock lock(Mutex);
        for (;;) {
            Changed.wait(lock, [&] { return Stop || ProbeAt >= 0 || MayInflate(); });
            if (Stop)
                return;
            if (ProbeAt >= 0) {
                const qint64 skip = ProbeAt - Produced;
                lock.unlock();
                const bool goesOn = skip >= 0 && Inflater.GoesOnPast(skip);
                lock.lock();
                ProbeAnswer = goesOn ? 1 : 0;
                ProbeAt = -1;
                Changed.notify_all();
                continue;
            }
            QByteArray block;
            if (!Spare.empty()) {
                block = std::move(Spare.back());
                Spare.pop_back();
            }
            const qint64 room = qMin<qint64>(BesideBlock, Cap - Produced);
            lock.unlock();
            // Memory that runs out ends the body there, as damage would:
            // nothing thrown may leave the thread.
            qint64 produced = 0;
            try {
                block.resize(BesideBlock);
                produced = Inflater.Inflate(block.data(), room);
                block.resize(qsizetype(produced));
            } catch (...) {
                produced = 0;
            }
            lock.lock();
            if (produced > 0)
                Blocks.push_back(std::move(block));
            Produced += produced;
            BadCheck = Inflater.BadCheck;
            Finished = Inflater.Broken || Inflater.Ended || produced == 0;
            Changed.notify_all();
        }
    }
};

TBodyReader::TBodyReader(const QByteArray &data, qint64 besideFrom) : TBodyReader(data, TForm::Recognised, besideFrom)
{
}

TBodyReader::TBodyReader(const QByteArray &data, TForm form, qint64 besideFrom) : m_stream(data)
{
    const QByteArray &stream = m_stream;
    qsizetype length = stream.size();
    if (form == TForm::Compressed) {
        m_compressed = true;
    } else if (stream.endsWith(CompressedTrailer)) {
        m_compressed = true;
        length -= CompressedTrailer.size();
    } else if (stream.endsWith(PlainTrailer)) {
        length -= PlainTrailer.size();
    } else {
        m_compressed = stream.size() >= 4 && qFromLittleEndian<qint32>(stream.constData()) >= 11;
    }
    if (!m_compressed) {
        m_plain = stream.constData();
        m_size = length;
        m_valid = true;
        return;
    }
    if (length < 4)
        return;
    const quint32 stated = qFromLittleEndian<quint32>(stream.constData());
    const qint64 input = length - 4;
    m_largest = input * MaxInflateRatio + 64;
    if (stated > m_largest)
        return;
    m_inflater = std::make_unique<TInflater>();
    if (inflateInit(&m_inflater->Z) != Z_OK)
        return;
    m_inflater->Ready = true;
    // The check value is computed here, several bytes at a time, and
    // compared with the stream's own at its end.
    inflateValidate(&m_inflater->Z, 0);
    m_inflater->Z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData() + 4));
    m_inflater->Z.avail_in = uInt(input);
    m_size = stated;
    m_valid = true;
    if (m_size >= besideFrom) {
        m_beside = std::make_unique<TBeside>(*m_inflater, m_size);
        m_beside->Worker = std::thread([beside = m_beside.get()] { beside->Serve(); });
    }
}

TBodyReader::~TBodyReader()
{
    StopBeside();
}

void TBodyReader::StopBeside()
{
    if (!m_beside)
        return;
    {
        std::lock_guard lock(m_beside->Mutex);
        m_beside->Stop = true;
    }
    m_beside->Changed.notify_all();
    m_beside->Worker.join();
    m_beside.reset();
}

bool TBodyReader::EndsWhole()
{
    if (!m_valid || m_failed || m_position != m_size)
        return false;
    if (!m_compressed)
        return true;
    // Everything inflated was taken (the thread beside never runs past the
    // size), so the inflater stands right behind the body: it is ours again.
    StopBeside();
    return m_inflater->EndsHere();
}

bool TBodyReader::Holds(qint64 count)
{
    if (!m_valid || m_failed || count < 0)
        return false;
    constexpr qint64 Wrap = qint64(1) << 32;
    while (count > Remaining()) {
        if (!m_compressed || m_size + Wrap > m_largest || !GoesOnTo(m_size))
            return false;
        m_size += Wrap;
        if (m_beside) {
            std::lock_guard lock(m_beside->Mutex);
            m_beside->Cap = m_size;
            m_beside->Changed.notify_all();
        }
    }
    return true;
}

bool TBodyReader::GoesOnTo(qint64 offset)
{
    if (!m_beside)
        return m_inflater->GoesOnPast(offset - (m_position + (m_end - m_begin)));
    TBeside &b = *m_beside;
    std::unique_lock lock(b.Mutex);
    // Bytes inflated already are not inflated again: one past the offset
    // answers at once.
    if (b.Produced > offset)
        return true;
    b.ProbeAt = offset;
    b.ProbeAnswer = -1;
    b.Changed.notify_all();
    b.Changed.wait(lock, [&] { return b.ProbeAnswer >= 0; });
    return b.ProbeAnswer == 1;
}

const char *TBodyReader::Take(qint64 count)
{
    if (!Holds(count))
        return nullptr;
    const char *at = nullptr;
    if (!m_compressed) {
        at = m_plain + m_position;
    } else {
        if (m_end - m_begin < count && !Fill(count))
            return nullptr;
        at = m_window.constData() + m_begin;
        m_begin += qsizetype(count);
    }
    m_position += count;
    return at;
}

bool TBodyReader::Fill(qint64 count)
{
    if (m_failed)
        return false;
    // What was not taken yet moves to the window's start. A piece larger
    // than the window makes it grow, by doubling as the data comes, so that
    // a length from a damaged file costs no more memory than the data
    // really inflates to.
    const qsizetype kept = m_end - m_begin;
    if (m_begin > 0 && kept > 0)
        std::memmove(m_window.data(), m_window.constData() + m_begin, size_t(kept));
    m_begin = 0;
    m_end = kept;
    if (m_window.size() < InflateWindow)
        m_window.resize(InflateWindow);
    while (m_end < count) {
        if (m_end == m_window.size())
            m_window.resize(qsizetype(qMin<qint64>(count, qint64(m_window.size()) * 2)));
        // Never past the body's size: what the data gives beyond it is no
        // part of the body.
        const qint64 room = qMin<qint64>(m_window.size() - m_end, m_size - (m_position + m_end));
        if (room <= 0) {
            m_failed = true;
            return false;
        }
        // The reading fails where no byte more comes, and when the bytes
        // taken reach the end of a stream whose check value does not match.
        bool failed = false;
        qint64 produced = 0;
        if (m_beside) {
            TBeside &b = *m_beside;
            std::unique_lock lock(b.Mutex);
            b.Need = qMax(b.Need, m_position + count);
            b.Changed.notify_all();
            b.Changed.wait(lock, [&] { return !b.Blocks.empty() || b.Finished; });
            // As much as the window takes of what came.
            while (produced < room && !b.Blocks.empty()) {
                QByteArray &front = b.Blocks.front();
                const qint64 part = qMin<qint64>(room - produced, front.size() - b.FrontTaken);
                std::memcpy(m_window.data() + m_end + produced, front.constData() + b.FrontTaken, size_t(part));
                produced += part;
                b.FrontTaken += qsizetype(part);
                if (b.FrontTaken == front.size()) {
                    b.Spare.push_back(std::move(front));
                    b.Blocks.pop_front();
                    b.FrontTaken = 0;
                }
            }
            b.Taken += produced;
            b.Changed.notify_all();
            failed = produced == 0 || (b.BadCheck && b.Taken == b.Produced);
        } else {
            produced = m_inflater->Inflate(m_window.data() + m_end, room);
            failed = produced == 0 || m_inflater->BadCheck;
        }
        m_end += qsizetype(produced);
        if (failed) {
            m_failed = true;
            return false;
        }
    }
    return true;
}
