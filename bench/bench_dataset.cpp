// Binding a table of 100,000 records (a number on the command line changes
// it) from a SQLite file into a sheet control of 1920 x 1080 pixels: the
// records read, the data rows built for them and the display texts of the
// cells in view taken as the painter takes them, against a bare QSqlQuery
// walking the same query and reading every value (the work the binding cannot
// avoid). Beside it: the first paint of that view (the sheet's own work
// rather than the binding's), and the display text of every data cell, as a
// print of the whole list takes them.
//
// Each piece is timed with a monotonic clock, seven rounds, the bare walk
// and the binding in turns so that a busy spell of a shared machine falls on
// both alike; prints the first round of each apart (a user's first bound
// view), then the fastest, the median and the slowest round, and the ratio
// of the first rounds and of the medians, each with its target (1.3 at most)
// and whether the run met it, and the first paint with its own (under
// 10 ms). Each round paints a new control, but only the first round's paint
// finds the glyph cache cold. The first round's processor time and page
// faults are printed too: on a machine busy with other work the wall-clock
// time of one round is what the scheduler left of it.
//
// The first round compares like for like. The bare walk keeps nothing, so
// it never touches a page the process has not touched before; the binding
// keeps its records (some 14 MB) and its view's back buffer (8 MB), and on
// fresh pages each first touch costs tens of microseconds on a busy virtual
// machine, more than the writing itself, and as much more as the host is
// busier: that put the first round at 2 to 7 times the bare walk. And the
// first paint of a new process runs the paint's code for the first time and
// opens the fonts (a hundred milliseconds and more on a busy machine).
// Before the rounds the process therefore stands as the designer does once
// its window is up: a small sheet of other texts painted once, and as much
// heap touched and freed as the memory kept for reuse holds
// (platform/MemoryReuse.h), the binding's first round then writing into
// mapped pages as the later rounds do. What the two cost a new process is
// timed and printed apart. With --fresh the rounds start from a new
// process's state instead, and the first round carries both.
//
// Last, the resident memory once the rounds are over beside the peak: what
// the process keeps.
//
//   bench_dataset [--fresh] [records]

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/LoadAverage.h"
#include "bench/ResidentMemory.h"
#include "bench/Target.h"
#include "model/SheetModel.h"
#include "platform/data/DataSource.h"
#include "platform/Dpi.h"
#include "platform/MemoryReuse.h"
#include "services/dataset/DataSetBinding.h"
#include "services/dataset/GridControlBinding.h"
#include "services/dataset/SqlConnection.h"
#include "services/dataset/SqlDataSet.h"
#include "sheet/VorGrids.h"

namespace {

constexpr int Rounds = 7;
const char *const Columns[] = {"id", "name", "age", "seen", "fee", "ward"};

// The bound side over the bare walk, and the first paint of the view.
const TTarget RatioTarget{TTarget::AtMost, 1.3};
const TTarget PaintTarget{TTarget::Under, 10, " ms"};

// A piece of work's wall-clock time, the processor time of the thread that
// ran it and the page faults it met (pages the process touched first).
struct TCost
{
    double Ms = 0;
    double ProcessorMs = 0;
    long Faults = 0;
};

double ThreadProcessorMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

long PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

TCost Measure(const std::function<void()> &work)
{
    const long faults = PageFaults();
    const double processor = ThreadProcessorMs();
    QElapsedTimer timer;
    timer.start();
    work();
    TCost cost;
    cost.Ms = double(timer.nsecsElapsed()) / 1e6;
    cost.ProcessorMs = ThreadProcessorMs() - processor;
    cost.Faults = PageFaults() - faults;
    return cost;
}

// Heap blocks touched and freed, as much as the memory kept for reuse holds
// (less a little, so that the freed end stays within the bound): blocks
// below the bound come from the heap, whose freed room the rounds then
// write into.
void TouchKeptMemory()
{
    constexpr size_t Block = size_t(256) << 10;
    const size_t count = (FreedMemoryKept - (size_t(1) << 20)) / Block;
    std::vector<char *> blocks;
    for (size_t i = 0; i < count; ++i) {
        char *block = static_cast<char *>(std::malloc(Block));
        if (!block)
            break;
        std::memset(block, 1, Block);
        blocks.push_back(block);
    }
    for (char *block : blocks)
        std::free(block);
}

// A small sheet of other texts painted once, as the designer's window has
// painted before anything is bound: the font system started, the paint's
// code run once, the Chinese font opened. None of the records' texts, not a
// digit among them: their glyphs stay for the first round.
void PaintAnotherSheet()
{
    TVorGrid grid;
    grid.resize(400, 200);
    grid.SetRows(20);
    grid.SetCols(5);
    for (int row = 0; row < 20; ++row)
        for (int col = 0; col < 5; ++col)
            grid.EnsureCell(row, col)->SetText(QStringLiteral("文件 编辑 Ward"));
    grid.PaintBackBuffer();
}

struct TSpread
{
    double First = 0;
    double Min = 0;
    double Median = 0;
    double Max = 0;
};

TSpread SpreadOf(std::vector<double> times)
{
    const double first = times.front();
    std::sort(times.begin(), times.end());
    return {first, times.front(), times[times.size() / 2], times.back()};
}

void PrintSpread(const char *name, const TSpread &spread, const QString &note)
{
    std::printf("  %-34s %8.1f %8.1f %8.1f %8.1f  %s\n", name, spread.First, spread.Min, spread.Median, spread.Max,
                qPrintable(note));
}

void FillTable(TSqlConnection &connection, int records)
{
    connection.Execute("CREATE TABLE patients (id INTEGER PRIMARY KEY, name VARCHAR(20), age INTEGER, seen DATE, "
                       "fee REAL, ward VARCHAR(4))");
    QSqlDatabase db = connection.Database();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare("INSERT INTO patients (id, name, age, seen, fee, ward) VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 1; i <= records; ++i) {
        insert.addBindValue(i);
        insert.addBindValue(QStringLiteral("病人%1").arg(i));
        insert.addBindValue(i % 97);
        insert.addBindValue(QDate(2020, 1, 1).addDays(i % 1500));
        insert.addBindValue(i * 0.25);
        insert.addBindValue(i % 3 == 0 ? QStringLiteral("A") : QStringLiteral("B"));
        insert.exec();
    }
    db.commit();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);
    // The memory one round frees serves the next, as in the program.
    KeepFreedMemoryForReuse();
    bool fresh = false;
    int records = 100000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fresh") == 0)
            fresh = true;
        else
            records = std::max(1, std::atoi(argv[i]));
    }
    const std::string loadAtStart = LoadAverage();

    QTemporaryDir folder;
    TConnectionSettings settings;
    settings.DatabaseName = folder.filePath("bench.sqlite");
    TSqlConnection connection(settings);
    connection.Open();
    FillTable(connection, records);

    // The statement the dataset runs, walked bare.
    QStringList quoted;
    for (const char *column : Columns)
        quoted << connection.QuoteField(column);
    const QString select =
        "SELECT " + quoted.join(", ") + " FROM " + connection.QuoteTable("patients") + " ORDER BY \"id\"";
    qint64 values = 0;
    const auto walk = [&] {
        QSqlQuery query(connection.Database());
        query.setForwardOnly(true);
        query.exec(select);
        values = 0;
        while (query.next()) {
            for (int i = 0; i < int(std::size(Columns)); ++i)
                values += query.value(i).isNull() ? 0 : 1;
        }
    };

    // What a program that has run a while has done before its first bound
    // view, each timed as this process does it the first time.
    TCost sheetPaint;
    TCost memoryTouch;
    if (!fresh) {
        sheetPaint = Measure(PaintAnotherSheet);
        memoryTouch = Measure(TouchKeptMemory);
    }

    std::vector<double> bare;
    std::vector<double> bound;
    std::vector<double> paint;
    std::vector<double> texts;
    TCost firstBare, firstBound, firstPaint;
    qint64 characters = 0;
    int rowsBuilt = 0;
    int cellsInView = 0;
    for (int round = 0; round < Rounds; ++round) {
        const TCost bareCost = Measure(walk);
        bare.push_back(bareCost.Ms);
        TVorGrid grid;
        grid.resize(1920, 1080);
        TSqlDataSet patients(connection);
        patients.SetTableName("patients");
        TDataSource source(&patients);
        TDataSetBinding &binding = BindGridControl(grid);
        binding.SetDataSource(&source);
        TSheetModel &sheet = grid.Model();
        const TCost boundCost = Measure([&] {
            patients.Open();
            QString text;
            cellsInView = 0;
            for (int row = grid.GetTopRow(); row <= grid.GetBottomRow(); ++row) {
                for (int col = grid.GetLeftCol(); col <= grid.GetRightCol(); ++col) {
                    sheet.GetCellTextAt(row, col, text);
                    ++cellsInView;
                }
            }
        });
        bound.push_back(boundCost.Ms);
        rowsBuilt = grid.GetRows();
        const TCost paintCost = Measure([&] { grid.PaintBackBuffer(); });
        paint.push_back(paintCost.Ms);
        if (round == 0) {
            firstBare = bareCost;
            firstBound = boundCost;
            firstPaint = paintCost;
        }
        texts.push_back(Measure([&] {
                            characters = 0;
                            QString text;
                            for (int row = 0; row < sheet.GetRows(); ++row) {
                                for (int col = 0; col < sheet.GetCols(); ++col) {
                                    sheet.GetCellTextAt(row, col, text);
                                    characters += text.size();
                                }
                            }
                        }).Ms);
    }
    if (rowsBuilt != records)
        std::fprintf(stderr, "rows built: %d of %d\n", rowsBuilt, records);

    const TSpread bareSpread = SpreadOf(bare);
    const TSpread boundSpread = SpreadOf(bound);
    const TSpread paintSpread = SpreadOf(paint);
    const TSpread textSpread = SpreadOf(texts);
    std::printf("bench_dataset: %d records of %d fields from SQLite; %d rounds, ms; load average %s\n", records,
                int(std::size(Columns)), Rounds, loadAtStart.c_str());
    if (fresh) {
        std::printf("  from a new process's state: the first round starts the font system and the paint, and touches "
                    "fresh pages\n");
    } else {
        std::printf("  before the rounds, what a new process's first bound view pays on top: a small sheet of other "
                    "texts painted once in %.1f ms (%ld page faults); %.0f MB of heap touched and freed in %.1f ms "
                    "(%ld page faults, %.1f ms processor time)\n",
                    sheetPaint.Ms, sheetPaint.Faults, double(FreedMemoryKept >> 20) - 1, memoryTouch.Ms,
                    memoryTouch.Faults, memoryTouch.ProcessorMs);
    }
    std::printf("  %-34s %8s %8s %8s %8s\n", "", "first", "min", "median", "max");
    PrintSpread("bare QSqlQuery walk", bareSpread, QStringLiteral("%1 values").arg(values));
    PrintSpread("bound (read, rows, texts in view)", boundSpread, QStringLiteral("%1 cells in view").arg(cellsInView));
    PrintSpread("first paint of the view", paintSpread, QString());
    PrintSpread("every data cell's text", textSpread,
                QStringLiteral("%1 characters, %2 ns a cell")
                    .arg(characters)
                    .arg(textSpread.Median * 1e6 / (double(records) * double(std::size(Columns))), 0, 'f', 0));
    std::printf("  first round, processor time and page faults: walk %.1f ms, %ld; bound %.1f ms, %ld; paint %.1f ms, "
                "%ld\n",
                firstBare.ProcessorMs, firstBare.Faults, firstBound.ProcessorMs, firstBound.Faults,
                firstPaint.ProcessorMs, firstPaint.Faults);
    const double firstRatio = boundSpread.First / bareSpread.First;
    const double medianRatio = boundSpread.Median / bareSpread.Median;
    std::printf("  bound to bare, first round: %.2f (%s)\n", firstRatio, RatioTarget.Verdict(firstRatio).c_str());
    std::printf("  bound to bare, medians:     %.2f (%s)\n", medianRatio, RatioTarget.Verdict(medianRatio).c_str());
    std::printf("  first paint, first round: %.1f ms (%s)\n", paintSpread.First,
                PaintTarget.Verdict(paintSpread.First).c_str());
    std::printf("  first paint, median:      %.1f ms (%s)\n", paintSpread.Median,
                PaintTarget.Verdict(paintSpread.Median).c_str());
    std::printf("  resident once the rounds are over: %.1f MB, peak %.1f MB; load average at the end %s\n",
                StatusKilobytes("VmRSS") / 1024.0, StatusKilobytes("VmHWM") / 1024.0, LoadAverage().c_str());
    return 0;
}
