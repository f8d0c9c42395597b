// Saving and loading a template of 100,000 styled cells (10,000 rows of 10
// columns; every cell has a text, an alignment, a background colour, a frame
// and a number format; one in ten has a font of its own).
//
// Prints, each the fastest of three rounds measured in this run, in
// processor time of the measuring thread:
//   save: the time of saving, the time of serialising the same sheet without
//         compression (the save less deflate), and the save's ratio to
//         zlib's level 9 deflate of the same body (the work saving cannot
//         avoid);
//   load: the time of loading (into a control made before), and its ratio
//         to inflating the same file; then the same with the control made
//         and freed in the time;
//   memory: the heap a loaded sheet takes per styled cell (bytes in use in
//         malloc's arenas and in its own mappings together, so large blocks
//         count whichever way malloc placed them), and the peak growth of
//         the process's resident memory while a template loads, against the
//         resident memory the loaded sheet keeps.

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

#include <malloc.h>
#include <zlib.h>

#include "platform/Dpi.h"
#include "sheet/VorGrids.h"
#include "stream/Template.h"
#include "stream/TemplateCodec.h"

namespace {

constexpr int Rows = 10000;
constexpr int Cols = 10;
constexpr int Rounds = 3;

void BuildSheet(TVorGrid &grid)
{
    grid.SetCols(Cols);
    grid.SetRows(Rows);
    grid.BeginUpdate();
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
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

// Processor time of this thread, page faults included: on a busy machine
// the wall clock also counts the time other work took the processor away.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Milliseconds of processor time of the fastest of the rounds; prepare and
// finish, when given, run untimed before and after each.
double Fastest(const std::function<void()> &work, const std::function<void()> &prepare = {},
               const std::function<void()> &finish = {})
{
    double best = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        if (prepare)
            prepare();
        const double start = ThreadMilliseconds();
        work();
        best = std::min(best, ThreadMilliseconds() - start);
        if (finish)
            finish();
    }
    return best;
}

QByteArray Deflate(const QByteArray &body)
{
    uLongf size = compressBound(uLong(body.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(body.constData()),
              uLong(body.size()), 9);
    out.truncate(qsizetype(size));
    return out;
}

QByteArray Inflate(const QByteArray &deflated, qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    uLongf length = uLongf(size);
    uncompress(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(deflated.constData()),
               uLong(deflated.size()));
    return out;
}

// Heap bytes in use, in the arenas and in blocks malloc mapped on its own.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); -1 without it.
long long StatusKilobytes(const char *field)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::atoll(line + length + 1);
            break;
        }
    }
    std::fclose(status);
    return value;
}

// Starts the peak of resident memory (VmHWM) afresh; false where the kernel
// does not offer it.
bool ResetResidentPeak()
{
    FILE *refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs)
        return false;
    const bool written = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && written;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);

    TVorGrid source;
    BuildSheet(source);

    QByteArray saved;
    const double saveMs = Fastest([&] { saved = source.SaveToBytes(); });
    QByteArray plain;
    const double serialiseMs = Fastest([&] { plain = source.SaveToBytes(false); });
    const QByteArray body = UnwrapTemplateBody(saved);
    QByteArray deflated;
    const double deflateMs = Fastest([&] { deflated = Deflate(body); });
    plain = QByteArray();

    // The load alone: the control is made before and freed after it.
    bool whole = true;
    std::unique_ptr<TVorGrid> target;
    const double loadMs = Fastest([&] { whole = target->ReadTemplateBytes(saved).Whole() && whole; },
                                  [&] { target = std::make_unique<TVorGrid>(); }, [&] { target.reset(); });
    const double loadAndFreeMs = Fastest([&] {
        TVorGrid loaded;
        whole = loaded.ReadTemplateBytes(saved).Whole() && whole;
    });
    QByteArray inflated;
    const double inflateMs = Fastest([&] { inflated = Inflate(deflated, body.size()); });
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
    loaded->ReadTemplateBytes(saved);
    const long long residentPeak = StatusKilobytes("VmHWM");
    const long long residentAfter = StatusKilobytes("VmRSS");
    const size_t heapAfter = HeapInUse();
    const double bytesPerCell = double(heapAfter - heapBefore) / (Rows * Cols);
    loaded.reset();

    std::printf("cells            %d\n", Rows * Cols);
    std::printf("body size        %lld bytes\n", static_cast<long long>(body.size()));
    std::printf("file size        %lld bytes\n", static_cast<long long>(saved.size()));
    std::printf("save             %.1f ms   serialise alone %.1f ms   zlib level 9 %.1f ms   ratio %.2f\n", saveMs,
                serialiseMs, deflateMs, saveMs / deflateMs);
    std::printf("load             %.1f ms   inflate %.1f ms   ratio %.2f%s\n", loadMs, inflateMs, loadMs / inflateMs,
                whole ? "" : "   (NOT READ WHOLE)");
    std::printf("                 with making and freeing the control %.1f ms   ratio %.2f\n", loadAndFreeMs,
                loadAndFreeMs / inflateMs);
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
    return whole && inflatedRight ? 0 : 1;
}
