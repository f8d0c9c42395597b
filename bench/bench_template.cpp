// Saving and loading a template of 100,000 styled cells (10,000 rows of 10
// columns; every cell has a text, an alignment, a background colour, a frame
// and a number format; one in ten has a font of its own).
//
// Each figure is set beside the work it is measured against in the same run:
// the two alternate round by round (A B A B ...), so that a machine busy with
// other work slows both alike, and are printed as the median of the rounds
// with their fastest and slowest, in wall-clock time (saving deflates, and
// loading a body this large inflates, on a thread of its own beside the
// records; the processor time of all threads is printed too):
//   save: the time of saving against zlib's level 9 deflate of the same body
//         (the work saving cannot avoid), with the ratio of the medians, in
//         wall-clock time and in processor time (saving deflates in pieces
//         on several threads, so the first hides what the second shows);
//         the time of serialising the same sheet without compression; the
//         file's size against the size of that zlib stream in the file's
//         form; and the same for a small template (a report page of 40 rows
//         of 8 columns), saved a hundred times a round;
//   load: the time of loading (into a control made before) against inflating
//         the same file (zlib's uncompress, zlib's check value compared);
//         then the same with the control made and freed in the time; the
//         body unwrapped on the reader's path (its window, inflated beside
//         for a body this large, taken frame by frame, and its end proved by
//         the check value) against zlib inflating the same data and proving
//         it the same way: zlib's own check off, the check value computed by
//         the reader's Adler-32 (stream/TemplateCodec.h) and compared at the
//         end, into a window of the reader's size, so that the pair differs
//         by the reader's path alone (zlib's own check takes several times
//         as long as the reader's: compared with uncompress, the pair would
//         weigh the two checks), and the reader's path again without the
//         thread beside; and how many of the cells the reader stored without
//         the setters;
//   memory: the heap a loaded sheet takes per styled cell (bytes in use in
//         malloc's arenas and in its own mappings together, so large blocks
//         count whichever way malloc placed them), and the peak growth of
//         the process's resident memory while a template loads, against the
//         resident memory the loaded sheet keeps.
//
//   bench_template [rounds]   (7 by default; loads take three times as many)

#include <QApplication>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <malloc.h>
#include <zlib.h>

#include "bench/LoadAverage.h"
#include "bench/ResidentMemory.h"
#include "platform/Dpi.h"
#include "sheet/VorGrids.h"
#include "stream/Template.h"
#include "stream/TemplateCodec.h"

namespace {

constexpr int Rows = 10000;
constexpr int Cols = 10;
constexpr int SmallRows = 40;
constexpr int SmallCols = 8;
constexpr int SmallSaves = 100; // a round

void BuildSheet(TVorGrid &grid, int rows = Rows, int cols = Cols)
{
    grid.SetCols(cols);
    grid.SetRows(rows);
    grid.BeginUpdate();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            TCellInfo &cell = *grid.EnsureCell(r, c);
            cell.SetText(c == 0 ? QStringLiteral("第%1行").arg(r + 1) : QString::number((r * 7 + c) % 1000 + 0.25));
            cell.SetHorAlignment(c == 0 ? taLeftJustify : taRightJustify);
            cell.SetBackColor(TColor(0xF0F0F0 - (r % 5) * 0x080808));
            cell.SetValueType(c == 0 ? vtString : vtFloat);
            cell.SetBottomFrame(r % 2 == 0);
            if (c % 10 == 0) {
                FontData font = grid.GetFont();
                font.Style = fsBold;
                cell.SetFont(font);
            }
        }
    }
    grid.EndUpdate();
}

double Milliseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// One measured work; prepare and finish run untimed before and after it.
struct TWork
{
    std::function<void()> Run;
    std::function<void()> Prepare = {};
    std::function<void()> Finish = {};
};

struct TTimes
{
    std::vector<double> Wall;
    std::vector<double> Processor; // of every thread of the process

    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double MedianMs() const { return Median(Wall); }
    double MinMs() const { return *std::min_element(Wall.begin(), Wall.end()); }
    double MaxMs() const { return *std::max_element(Wall.begin(), Wall.end()); }
    double ProcessorMs() const { return Median(Processor); }
    // "median ms (min .., max ..)"
    std::string Text() const
    {
        char text[96];
        std::snprintf(text, sizeof text, "%.1f ms (min %.1f, max %.1f)", MedianMs(), MinMs(), MaxMs());
        return text;
    }
};

// The works one after the other in every round, rounds times.
std::vector<TTimes> Interleaved(int rounds, const std::vector<TWork> &works)
{
    std::vector<TTimes> times(works.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < works.size(); ++i) {
            if (works[i].Prepare)
                works[i].Prepare();
            const double processor = Milliseconds(CLOCK_PROCESS_CPUTIME_ID);
            const double wall = Milliseconds(CLOCK_MONOTONIC);
            works[i].Run();
            times[i].Wall.push_back(Milliseconds(CLOCK_MONOTONIC) - wall);
            times[i].Processor.push_back(Milliseconds(CLOCK_PROCESS_CPUTIME_ID) - processor);
            if (works[i].Finish)
                works[i].Finish();
        }
    }
    return times;
}

QByteArray ZlibDeflate(const QByteArray &body)
{
    uLongf size = compressBound(uLong(body.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(body.constData()),
              uLong(body.size()), 9);
    out.truncate(qsizetype(size));
    return out;
}

QByteArray ZlibInflate(const QByteArray &deflated, qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    uLongf length = uLongf(size);
    uncompress(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(deflated.constData()),
               uLong(deflated.size()));
    return out;
}

// The zlib data of a compressed template inflated and proved as the reader
// proves it, without the reader's path: zlib's own check off, the check
// value computed by the reader's Adler-32 over each window and compared with
// the stream's own at its end, the whole body there and nothing after it.
bool InflateAndCheck(const QByteArray &saved, qint64 bodySize)
{
    constexpr qsizetype Window = 256 * 1024; // what the reader inflates at a time
    static char window[Window];
    if (!saved.endsWith("Encrypt") || saved.size() < 4 + 7)
        return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    inflateValidate(&z, 0);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(saved.constData() + 4));
    z.avail_in = uInt(saved.size() - 4 - 7);
    quint32 check = 1;
    qint64 produced = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(window);
        z.avail_out = uInt(Window);
        rc = inflate(&z, Z_NO_FLUSH);
        const qsizetype count = Window - qsizetype(z.avail_out);
        check = Adler32(check, window, count);
        produced += count;
    }
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0 && produced == bodySize &&
                       qFromBigEndian<quint32>(z.next_in - 4) == check;
    inflateEnd(&z);
    return whole;
}

// The body of a saved template taken as the template reader takes it, frame
// by frame through its window, without reading the records: whether it came
// whole, ending with its check value. A body of besideFrom bytes or more is
// inflated on a thread beside.
bool TakeAsTheReader(const QByteArray &saved, qint64 besideFrom = TBodyReader::BesideFrom)
{
    TBodyReader body(saved, besideFrom);
    // Version and tag, then the header block's length and the block.
    const char *at = body.Take(8);
    if (!at || !(at = body.Take(4)))
        return false;
    qint32 length = qFromLittleEndian<qint32>(at);
    if (length < 0 || !body.Take(length))
        return false;
    // The chunks: index, length and payload.
    while (body.Holds(8)) {
        if (!(at = body.Take(8)))
            return false;
        length = qFromLittleEndian<qint32>(at + 4);
        if (length < 0 || !body.Take(length))
            return false;
    }
    return body.Remaining() == 0 && body.EndsWhole();
}

// Heap bytes in use, in the arenas and in blocks malloc mapped on its own.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string loadAtStart = LoadAverage();

    TVorGrid source;
    BuildSheet(source);

    const QByteArray saved = source.SaveToBytes();
    const QByteArray body = UnwrapTemplateBody(saved);
    QByteArray deflated = ZlibDeflate(body);
    bool savedSame = true;
    const std::vector<TTimes> save =
        Interleaved(rounds, {{[&] { savedSame = source.SaveToBytes() == saved && savedSame; }},
                             {[&] { deflated = ZlibDeflate(body); }},
                             {[&] { source.SaveToBytes(false); }}});
    // The zlib stream alone in the file's form: size, stream, trailer.
    const qsizetype zlibFileSize = 4 + deflated.size() + 7;

    TVorGrid small;
    BuildSheet(small, SmallRows, SmallCols);
    const QByteArray smallSaved = small.SaveToBytes();
    const QByteArray smallBody = UnwrapTemplateBody(smallSaved);
    const qsizetype smallZlibFileSize = 4 + ZlibDeflate(smallBody).size() + 7;
    const auto saveSmall = [&] {
        for (int i = 0; i < SmallSaves; ++i)
            savedSame = small.SaveToBytes() == smallSaved && savedSame;
    };
    const auto deflateSmall = [&] {
        for (int i = 0; i < SmallSaves; ++i)
            ZlibDeflate(smallBody);
    };
    const std::vector<TTimes> smallSave = Interleaved(rounds * 3, {{saveSmall}, {deflateSmall}});

    // The load alone: the control is made before and freed after it.
    bool whole = true;
    std::unique_ptr<TVorGrid> target;
    QByteArray inflated;
    const std::vector<TTimes> load = Interleaved(
        rounds * 3, {{[&] { whole = target->ReadTemplateBytes(saved).Whole() && whole; },
                      [&] { target = std::make_unique<TVorGrid>(); }, [&] { target.reset(); }},
                     {[&] { inflated = ZlibInflate(deflated, body.size()); }},
                     {[&] {
                         TVorGrid loaded;
                         whole = loaded.ReadTemplateBytes(saved).Whole() && whole;
                     }},
                     {[&] { whole = TakeAsTheReader(saved) && whole; }},
                     {[&] { whole = InflateAndCheck(saved, body.size()) && whole; }},
                     {[&] { whole = TakeAsTheReader(saved, std::numeric_limits<qint64>::max()) && whole; }}});
    const bool inflatedRight = inflated == body;
    inflated = QByteArray();
    deflated = QByteArray();

    // The heap a loaded sheet holds, and the peak of resident memory while
    // it is loaded (what the reader needs beyond the sheet it builds).
    malloc_trim(0);
    const size_t heapBefore = HeapInUse();
    const long long residentBefore = StatusKilobytes("VmRSS");
    const bool peakKnown = ResetResidentPeak();
    auto loaded = std::make_unique<TVorGrid>();
    const TTemplateLoadResult measured = loaded->ReadTemplateBytes(saved);
    const long long residentPeak = StatusKilobytes("VmHWM");
    const long long residentAfter = StatusKilobytes("VmRSS");
    const size_t heapAfter = HeapInUse();
    const double bytesPerCell = double(heapAfter - heapBefore) / (Rows * Cols);
    loaded.reset();

    std::printf("cells            %d   load average %s\n", Rows * Cols, loadAtStart.c_str());
    std::printf("body size        %lld bytes\n", static_cast<long long>(body.size()));
    std::printf("file size        %lld bytes\n", static_cast<long long>(saved.size()));
    std::printf("rounds           %d of save / zlib / serialise, %d of load / inflate / load with the control / "
                "unwrap / inflate checked as the reader checks / unwrap without a thread\n",
                rounds, rounds * 3);
    std::printf("save             %s   zlib level 9 %s   ratio %.2f%s\n", save[0].Text().c_str(),
                save[1].Text().c_str(), save[0].MedianMs() / save[1].MedianMs(),
                savedSame ? "" : "   (NOT THE SAME BYTES)");
    std::printf("                 processor time of all threads %.1f ms against %.1f ms   ratio %.2f   serialise "
                "alone %s\n",
                save[0].ProcessorMs(), save[1].ProcessorMs(), save[0].ProcessorMs() / save[1].ProcessorMs(),
                save[2].Text().c_str());
    std::printf("                 file %lld bytes   zlib level 9 alone in the file's form %lld bytes   ratio %.4f\n",
                static_cast<long long>(saved.size()), static_cast<long long>(zlibFileSize),
                double(saved.size()) / double(zlibFileSize));
    std::printf("small save       %d cells, body %lld bytes: %.1f us a save (min %.1f, max %.1f)   zlib level 9 %.1f us"
                "   ratio %.2f   file %lld bytes against %lld\n",
                SmallRows * SmallCols, static_cast<long long>(smallBody.size()),
                smallSave[0].MedianMs() * 1e3 / SmallSaves, smallSave[0].MinMs() * 1e3 / SmallSaves,
                smallSave[0].MaxMs() * 1e3 / SmallSaves, smallSave[1].MedianMs() * 1e3 / SmallSaves,
                smallSave[0].MedianMs() / smallSave[1].MedianMs(), static_cast<long long>(smallSaved.size()),
                static_cast<long long>(smallZlibFileSize));
    std::printf("load             %s   inflate %s   ratio %.2f%s\n", load[0].Text().c_str(), load[1].Text().c_str(),
                load[0].MedianMs() / load[1].MedianMs(), whole ? "" : "   (NOT READ WHOLE)");
    std::printf("                 with making and freeing the control %s   ratio %.2f\n", load[2].Text().c_str(),
                load[2].MedianMs() / load[1].MedianMs());
    std::printf("unwrap           %s   inflate, checked the same way %s   ratio %.2f\n", load[3].Text().c_str(),
                load[4].Text().c_str(), load[3].MedianMs() / load[4].MedianMs());
    std::printf("                 (both: zlib's own check off, the reader's Adler-32 compared at the end; the reader "
                "through its window, frame by frame%s)\n",
                body.size() >= TBodyReader::BesideFrom ? ", inflating on a thread beside" : "");
    std::printf("                 processor time of all threads %.1f ms against %.1f ms   ratio %.2f\n",
                load[3].ProcessorMs(), load[4].ProcessorMs(), load[3].ProcessorMs() / load[4].ProcessorMs());
    std::printf("                 the reader's path without a thread beside %s   ratio %.2f   inflate with zlib's own "
                "check (above) %.1f ms\n",
                load[5].Text().c_str(), load[5].MedianMs() / load[4].MedianMs(), load[1].MedianMs());
    // Records the setters read take several times as long: a sheet control
    // whose seams stop the direct reading shows here first.
    std::printf("                 %d of %d cells stored without the setters\n", measured.CellsReadDirectly,
                measured.CellsRead);
    std::printf("memory           %.0f bytes per styled cell after loading (%.1f MB heap)\n", bytesPerCell,
                double(heapAfter - heapBefore) / 1e6);
    if (peakKnown && residentBefore >= 0 && residentPeak >= 0 && residentAfter > residentBefore) {
        const double sheetMb = double(residentAfter - residentBefore) / 1024.0;
        const double peakMb = double(residentPeak - residentBefore) / 1024.0;
        std::printf("load peak        %.1f MB resident growth for a sheet of %.1f MB resident   ratio %.2f\n", peakMb,
                    sheetMb, peakMb / sheetMb);
    } else {
        std::printf("load peak        not measured (no resident-peak reset here)\n");
    }
    return whole && inflatedRight && savedSame ? 0 : 1;
}
