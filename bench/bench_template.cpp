// Saving and loading a template of 100,000 styled cells (10,000 rows of 10
// columns; every cell has a text, an alignment, a background colour, a frame
// and a number format; one in ten has a font of its own). Prints the save
// time, the load time (both the fastest of three rounds), the body size and
// the size of the compressed file.

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

#include "platform/Dpi.h"
#include "sheet/VorGrids.h"
#include "stream/TemplateCodec.h"

namespace {

constexpr int Rows = 10000;
constexpr int Cols = 10;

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
    double saveMs = 1e300;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        saved = source.SaveToBytes();
        saveMs = std::min(saveMs, timer.nsecsElapsed() / 1e6);
    }

    double loadMs = 1e300;
    bool whole = true;
    for (int round = 0; round < 3; ++round) {
        TVorGrid loaded;
        QElapsedTimer timer;
        timer.start();
        whole = loaded.LoadFromBytes(saved) && whole;
        loadMs = std::min(loadMs, timer.nsecsElapsed() / 1e6);
    }

    std::printf("cells            %d\n", Rows * Cols);
    std::printf("save             %.1f ms\n", saveMs);
    std::printf("load             %.1f ms%s\n", loadMs, whole ? "" : " (NOT READ WHOLE)");
    std::printf("body size        %lld bytes\n", static_cast<long long>(UnwrapTemplateBody(saved).size()));
    std::printf("file size        %lld bytes\n", static_cast<long long>(saved.size()));
    return whole ? 0 : 1;
}
