// Binding a table of 100,000 records (a number on the command line changes
// it) from a SQLite file into a sheet control of 1920 x 1080 pixels: the
// records read, the data rows built for them and the display texts of the
// cells in view taken as the painter takes them, against a bare QSqlQuery
// walking the same query and reading every value (the work the binding cannot
// avoid). Beside it: the first paint of that view (glyphs drawn into a cold
// cache, the sheet's own work rather than the binding's), and the display
// text of every data cell, as a print of the whole list takes them.
//
// The two are timed in turns, five rounds each, so that a busy spell of a
// shared machine falls on both alike; each is measured in the processor time
// of the thread, which waiting for a processor does not lengthen, split into
// user and system time (the kernel's part is mostly faulting in the fresh
// memory that the records and the rows fill). Prints the fastest round of
// each and their ratio.

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <sys/resource.h>

#include "model/SheetModel.h"
#include "platform/DataSource.h"
#include "platform/Dpi.h"
#include "services/dataset/DataSetBinding.h"
#include "services/dataset/GridControlBinding.h"
#include "services/dataset/SqlConnection.h"
#include "services/dataset/SqlDataSet.h"
#include "sheet/VorGrids.h"

namespace {

constexpr int Rounds = 5;
const char *const Columns[] = {"id", "name", "age", "seen", "fee", "ward"};

// Processor time the calling thread spent in a piece of work, in
// milliseconds: in its own code and libraries (user) and in the kernel
// (system: chiefly faulting fresh memory in).
struct TTimes
{
    double User = 0;
    double System = 0;
    double Total() const { return User + System; }
};

TTimes ThreadTimes(const std::function<void()> &work)
{
    rusage start{};
    rusage end{};
    getrusage(RUSAGE_THREAD, &start);
    work();
    getrusage(RUSAGE_THREAD, &end);
    const auto ms = [](const timeval &a, const timeval &b) {
        return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_usec - a.tv_usec) / 1e3;
    };
    return {ms(start.ru_utime, end.ru_utime), ms(start.ru_stime, end.ru_stime)};
}

// The round with the least total time.
void KeepFastest(TTimes &best, const TTimes &round)
{
    if (best.Total() == 0 || round.Total() < best.Total())
        best = round;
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

    TTimes bare;
    TTimes bound;
    TTimes paint;
    TTimes texts;
    qint64 characters = 0;
    int rowsBuilt = 0;
    int cellsInView = 0;
    for (int round = 0; round < Rounds; ++round) {
        KeepFastest(bare, ThreadTimes(walk));
        TVorGrid grid;
        grid.resize(1920, 1080);
        TSqlDataSet patients(connection);
        patients.SetTableName("patients");
        TDataSource source(&patients);
        TDataSetBinding &binding = BindGridControl(grid);
        binding.SetDataSource(&source);
        TSheetModel &sheet = grid.Model();
        KeepFastest(bound, ThreadTimes([&] {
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
        KeepFastest(paint, ThreadTimes([&] { grid.PaintBackBuffer(); }));
        KeepFastest(texts, ThreadTimes([&] {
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

    std::printf("bench_dataset: %d records of %d fields from SQLite; processor time of the thread, user + system\n",
                records, int(std::size(Columns)));
    std::printf("  bare QSqlQuery walk:               %7.1f ms = %6.1f + %5.1f (%lld values)\n", bare.Total(),
                bare.User, bare.System, static_cast<long long>(values));
    std::printf("  bound (read, rows, texts in view): %7.1f ms = %6.1f + %5.1f (%d cells in view)\n", bound.Total(),
                bound.User, bound.System, cellsInView);
    std::printf("  ratio: %.2f (target 2.00 or less); user time alone %.2f\n", bound.Total() / bare.Total(),
                bound.User / bare.User);
    std::printf("  first paint of the view:           %7.1f ms\n", paint.Total());
    std::printf("  every data cell's text:            %7.1f ms (%lld characters, %.0f ns a cell)\n", texts.Total(),
                static_cast<long long>(characters), texts.Total() * 1e6 / (double(records) * std::size(Columns)));
    return 0;
}
