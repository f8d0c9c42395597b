// Saving and loading a template of 100,000 styled cells (10,000 rows of 10
// columns; every cell has a text, an alignment, a background colour, a frame
// and a number format; one in ten has a font of its own).
//
// Prints, each the fastest of three rounds measured in this run:
//   save: the time of saving, and its ratio to zlib's level 9 deflate of the
//         same body (the work saving cannot avoid);
//   load: the time of loading, and its ratio to inflating the same file;
//   memory: the heap a loaded sheet takes per styled cell (malloc's count of
//         bytes in use, chunk overhead included, before and after loading).

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <malloc.h>
#include <zlib.h>

#include "platform/Dpi.h"
#include "sheet/VorGrids.h"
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

// Milliseconds of the fastest of the rounds.
double Fastest(const std::function<void()> &work)
{
    double best = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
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
    const QByteArray body = UnwrapTemplateBody(saved);
    QByteArray deflated;
    const double deflateMs = Fastest([&] { deflated = Deflate(body); });

    bool whole = true;
    const double loadMs = Fastest([&] {
        TVorGrid loaded;
        whole = loaded.LoadFromBytes(saved) && whole;
    });
    QByteArray inflated;
    const double inflateMs = Fastest([&] { inflated = Inflate(deflated, body.size()); });

    // The heap a loaded sheet holds, per styled cell.
    const size_t before = mallinfo2().uordblks;
    auto loaded = std::make_unique<TVorGrid>();
    loaded->LoadFromBytes(saved);
    const size_t after = mallinfo2().uordblks;
    const double bytesPerCell = double(after - before) / (Rows * Cols);
    loaded.reset();

    std::printf("cells            %d\n", Rows * Cols);
    std::printf("body size        %lld bytes\n", static_cast<long long>(body.size()));
    std::printf("file size        %lld bytes\n", static_cast<long long>(saved.size()));
    std::printf("save             %.1f ms   zlib level 9 %.1f ms   ratio %.2f\n", saveMs, deflateMs,
                saveMs / deflateMs);
    std::printf("load             %.1f ms   inflate %.1f ms   ratio %.2f%s\n", loadMs, inflateMs, loadMs / inflateMs,
                whole ? "" : "   (NOT READ WHOLE)");
    std::printf("memory           %.0f bytes per styled cell after loading\n", bytesPerCell);
    return whole && inflated == body ? 0 : 1;
}
