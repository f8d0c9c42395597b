// The paste of the clipboard's private cell block (粘贴), to show that what a
// paste costs follows the cells that land, not the size the block claims:
//   - 40 MB of empty records claiming 10,000 x 1,000 cells, pasted at A1 of
//     a 12 x 12 sheet (144 of its positions land, none holds a record);
//   - the same claim with a styled cell's record at each of the 144
//     positions that land, beside those 144 records in a block of 12 x 12;
//   - a block of 10,000 x 8 styled cells into a sheet of that size, where
//     everything lands (the common paste, for comparison).
// Each paste goes through the sheet's own command (PasteFromClipboard at A1)
// into a sheet made afresh before it; each prints the median, fastest and
// slowest of its rounds, and how far resident memory grew at its peak during
// the paste over what it was before (the largest of the rounds; the block
// itself is on the clipboard before). The two 40 MB blocks are pasted
// through the designer's 粘贴 too (its menu item, on a sheet its 新建 made
// 12 x 12 before each round), printed above the call it runs.
//
//   bench_clipboard [rounds]   (7 by default)

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench/ResidentMemory.h"
#include "designer/FrmMain.h"
#include "designer/Program.h"
#include "inspector/TableRCForm.h"
#include "model/CellInfo.h"
#include "platform/ByteStream.h"
#include "platform/Clipboard.h"
#include "platform/Dpi.h"
#include "platform/Prompts.h"
#include "services/clipboard/CellBlock.h"
#include "services/clipboard/GridClipboard.h"
#include "sheet/VorGrids.h"
#include "stream/CellRecord.h"

namespace {

constexpr int HeaderSize = 21;

struct TRounds
{
    std::vector<double> Ms;
    long long PeakGrowthKb = -1;

    double Median() const
    {
        std::vector<double> sorted = Ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

// A block header claiming rows x cols cells from A1, with room for the
// records after it.
QByteArray Header(int rows, int cols)
{
    QByteArray block(HeaderSize, '\0');
    std::memcpy(block.data(), "Cells", 5);
    const qint32 rect[] = {0, 0, rows - 1, cols - 1};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian(rect[i], block.data() + 5 + 4 * i);
    return block;
}

void AppendRecord(QByteArray &block, const QByteArray &record)
{
    char length[4];
    qToLittleEndian(qint32(record.size()), length);
    block.append(length, 4);
    block.append(record);
}

// The record of a cell with a text, a background and a frame.
QByteArray StyledRecord(int i)
{
    TVorGrid source;
    source.SetRows(1);
    source.SetCols(1);
    TCellInfo &cell = *source.EnsureCell(0, 0);
    cell.SetText(QStringLiteral("检查%1").arg(i));
    cell.SetBackColor(i % 3 ? clWhite : clYellow);
    cell.SetBottomFrame(true);
    MemoryStream record;
    WriteCellRecord(cell, record);
    return record.Data();
}

// rows x cols claimed; a record from `record` where (r, c) lies in the
// first landedRows x landedCols, empty records (length 0) everywhere else.
QByteArray ClaimingBlock(int rows, int cols, int landedRows, int landedCols, const QByteArray &record)
{
    QByteArray block = Header(rows, cols);
    block.reserve(HeaderSize + qsizetype(rows) * cols * 4 +
                  (record.isEmpty() ? 0 : qsizetype(landedRows) * landedCols * record.size()));
    const QByteArray empty(4, '\0');
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (!record.isEmpty() && r < landedRows && c < landedCols)
                AppendRecord(block, record);
            else
                block.append(empty);
        }
    }
    return block;
}

void OnClipboard(const QByteArray &block)
{
    Clipboard::Open();
    Clipboard::Empty();
    Clipboard::SetData(QStringLiteral("VorGridFormat"), block);
    Clipboard::Close();
}

// Rounds of a paste at A1 of a rows x cols sheet without cells: a sheet of
// its own through PasteFromClipboard, or the designer's sheet through its
// 粘贴 when window is given (while scripted prompts answer).
TRounds Paste(const QByteArray &block, int rows, int cols, int rounds, int *cellsAfter, TFrmMain *window = nullptr)
{
    TRounds out;
    OnClipboard(block);
    for (int round = 0; round < rounds; ++round) {
        std::unique_ptr<TVorGrid> own;
        if (window) {
            // The designer's 新建, its table-size dialog answered.
            static_cast<ScriptedPrompts &>(CurrentPrompts()).AnswerDialog([rows, cols](QDialog &dialog) {
                auto &size = static_cast<TfrmTableRC &>(dialog);
                size.edtRows->setText(QString::number(rows));
                size.edtCols->setText(QString::number(cols));
                size.btnOK->click();
                return size.result();
            });
            window->Action(QStringLiteral("menFileNew"))->trigger();
        } else {
            own = std::make_unique<TVorGrid>();
            own->SetRows(rows);
            own->SetCols(cols);
        }
        TVorGrid &grid = window ? *window->VorGrid1 : *own;
        grid.SetCurrentRow(0);
        grid.SetCurrentCol(0);
        QApplication::processEvents();
        const long long before = StatusKilobytes("VmRSS");
        const bool peakKnown = ResetResidentPeak();
        QElapsedTimer timer;
        timer.start();
        ScriptedPrompts *prompts = window ? &static_cast<ScriptedPrompts &>(CurrentPrompts()) : nullptr;
        const int messages = prompts ? prompts->CallCount() : 0;
        if (window)
            window->Action(QStringLiteral("menPaste"))->trigger();
        else
            TGridClipboard(grid).PasteFromClipboard(false);
        out.Ms.push_back(timer.nsecsElapsed() / 1e6);
        // A paste that told the user something did not do its work.
        for (int i = messages; prompts && i < prompts->CallCount(); ++i)
            std::printf("  粘贴 said: %s\n", qPrintable(prompts->Calls()[i].Text));
        if (peakKnown && before >= 0)
            out.PeakGrowthKb = std::max(out.PeakGrowthKb, StatusKilobytes("VmHWM") - before);
        *cellsAfter = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                *cellsAfter += grid.Model().GetCell(r, c) != nullptr;
    }
    return out;
}

void Print(const char *name, qsizetype blockBytes, const TRounds &rounds, int cells)
{
    const auto [least, most] = std::minmax_element(rounds.Ms.begin(), rounds.Ms.end());
    std::printf("  %-62s block %9.1f kB  %9.2f ms [%.2f .. %.2f]  peak +%lld kB  %d cells\n", name, blockBytes / 1024.0,
                rounds.Median(), *least, *most, rounds.PeakGrowthKb, cells);
    std::fflush(stdout);
}

// Pastes the block rounds times into a rows x cols sheet and prints what it
// cost.
void Measure(const char *name, const QByteArray &block, int rows, int cols, int rounds, TFrmMain *window = nullptr)
{
    int cells = 0;
    const TRounds measured = Paste(block, rows, cols, rounds, &cells, window);
    Print(name, block.size(), measured, cells);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::printf("粘贴 of the private cell block at A1 (PasteFromClipboard), %d rounds each: median [fastest .. "
                "slowest], the peak growth of resident memory over what it was before the paste, the cell objects "
                "after it\n",
                rounds);

    const QByteArray record = StyledRecord(1);
    {
        // A message the commands show would wait for an answer: it is
        // answered (not saving the sheet 新建 replaces) and printed.
        ScriptedPrompts prompts;
        prompts.SetDefaultAnswer(IDNO);
        QTemporaryDir dir;
        std::unique_ptr<TFrmMain> window = StartProgram({}, dir.filePath(QStringLiteral("bench.ini")));
        QApplication::processEvents();
        const QByteArray empty = ClaimingBlock(10000, 1000, 0, 0, QByteArray());
        Measure("10,000 x 1,000 empty records into 12 x 12: 粘贴", empty, 12, 12, rounds, window.get());
        Measure("10,000 x 1,000 empty records into 12 x 12: PasteFromClipboard", empty, 12, 12, rounds);
        const QByteArray landing = ClaimingBlock(10000, 1000, 12, 12, record);
        Measure("10,000 x 1,000 claimed, 144 styled landing, into 12 x 12: 粘贴", landing, 12, 12, rounds,
                window.get());
        Measure("10,000 x 1,000 claimed, 144 styled landing, into 12 x 12", landing, 12, 12, rounds);
    }
    Measure("the 144 styled records alone (12 x 12) into 12 x 12", ClaimingBlock(12, 12, 12, 12, record), 12, 12,
            rounds);
    {
        TVorGrid source;
        source.SetRows(10000);
        source.SetCols(8);
        source.BeginUpdate();
        for (int r = 0; r < 10000; ++r) {
            for (int c = 0; c < 8; ++c) {
                TCellInfo &cell = *source.EnsureCell(r, c);
                cell.SetText(QStringLiteral("检查%1-%2").arg(r).arg(c));
                cell.SetBackColor((r + c) % 3 ? clWhite : clYellow);
            }
        }
        source.EndUpdate();
        Measure("10,000 x 8 styled cells into 10,000 x 8", SaveCellBlock(source.Model(), 0, 0, 8, 10000), 10000, 8,
                rounds);
    }
    return 0;
}
