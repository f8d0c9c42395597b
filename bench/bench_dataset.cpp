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
// of the first rounds and of the medians. Each round paints a new control,
// but only the first round's paint finds the glyph cache cold.
//
// The process keeps the memory it frees within the program's bound, as the
// program does: the first round touches fresh pages for the records (some
// 14 MB) and for the back buffer of its view (8 MB), which on a busy virtual
// machine cost tens of microseconds a page and weigh on the first figures;
// the later rounds write into the pages the round before freed, and the
// medians show the work. Last, the resident memory once the rounds are over
// beside the peak: what the process keeps.

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/ResidentMemory.h"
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

// Milliseconds a piece of work took.
double Milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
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
    const int records = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;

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

    std::vector<double> bare;
    std::vector<double> bound;
    std::vector<double> paint;
    std::vector<double> texts;
    qint64 characters = 0;
    int rowsBuilt = 0;
    int cellsInView = 0;
    for (int round = 0; round < Rounds; ++round) {
        bare.push_back(Milliseconds(walk));
        TVorGrid grid;
        grid.resize(1920, 1080);
        TSqlDataSet patients(connection);
        patients.SetTableName("patients");
        TDataSource source(&patients);
        TDataSetBinding &binding = BindGridControl(grid);
        binding.SetDataSource(&source);
        TSheetModel &sheet = grid.Model();
        bound.push_back(Milliseconds([&] {
            patients.Open();
            QString text;
            cellsInView = 0;
            for (int row = grid.GetTopRow(); row <= grid.GetBottomRow(); ++row) {
                for (int col = grid.GetLeftCol(); col <= grid.GetRightCol(); ++col) {
                    sheet.GetCellTextAt(row, col, text);
                    ++cellsInView;
                }
            }
        }));
        rowsBuilt = grid.GetRows();
        paint.push_back(Milliseconds([&] { grid.PaintBackBuffer(); }));
        texts.push_back(Milliseconds([&] {
            characters = 0;
            QString text;
            for (int row = 0; row < sheet.GetRows(); ++row) {
                for (int col = 0; col < sheet.GetCols(); ++col) {
                    sheet.GetCellTextAt(row, col, text);
                    characters += text.size();
                }
            }
        }));
    }
    if (rowsBuilt != records)
        std::fprintf(stderr, "rows built: %d of %d\n", rowsBuilt, records);

    const TSpread bareSpread = SpreadOf(bare);
    const TSpread boundSpread = SpreadOf(bound);
    const TSpread textSpread = SpreadOf(texts);
    std::printf("bench_dataset: %d records of %d fields from SQLite; %d rounds, ms\n", records,
                int(std::size(Columns)), Rounds);
    std::printf("  %-34s %8s %8s %8s %8s\n", "", "first", "min", "median", "max");
    PrintSpread("bare QSqlQuery walk", bareSpread, QStringLiteral("%1 values").arg(values));
    PrintSpread("bound (read, rows, texts in view)", boundSpread, QStringLiteral("%1 cells in view").arg(cellsInView));
    PrintSpread("first paint of the view", SpreadOf(paint), QString());
    PrintSpread("every data cell's text", textSpread,
                QStringLiteral("%1 characters, %2 ns a cell")
                    .arg(characters)
                    .arg(textSpread.Median * 1e6 / (double(records) * double(std::size(Columns))), 0, 'f', 0));
    std::printf("  bound to bare: first round %.2f, medians %.2f (target 1.30 or less; first paint under 10 ms)\n",
                boundSpread.First / bareSpread.First, boundSpread.Median / bareSpread.Median);
    std::printf("  resident once the rounds are over: %.1f MB, peak %.1f MB\n", StatusKilobytes("VmRSS") / 1024.0,
                StatusKilobytes("VmHWM") / 1024.0);
    return 0;
}
