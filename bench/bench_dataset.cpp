// Binding a table of 100,000 records (a number on the command line changes
// it) from a SQLite file into a sheet: the records read, the data rows built
// for them and the text of every data cell as the sheet shows it, against a
// bare QSqlQuery walking the same query and reading every value (the work the
// binding cannot avoid).
//
// The two are timed in turns, five rounds each, so that a busy spell of a
// shared machine falls on both alike; each is measured in the processor time
// of the thread (user and system: reading, allocating, faulting pages in),
// which waiting for a processor does not lengthen. Prints the fastest round
// of each and their ratio.

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <time.h>

#include "model/SheetModel.h"
#include "platform/DataSource.h"
#include "platform/Dpi.h"
#include "services/dataset/DataSetBinding.h"
#include "services/dataset/SqlConnection.h"
#include "services/dataset/SqlDataSet.h"

namespace {

constexpr int Rounds = 5;
const char *const Columns[] = {"id", "name", "age", "seen", "fee", "ward"};

// Milliseconds of processor time the calling thread spent in work.
double ThreadMilliseconds(const std::function<void()> &work)
{
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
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

    qint64 characters = 0;
    const auto bind = [&] {
        TSheetModel sheet;
        TSqlDataSet patients(connection);
        patients.SetTableName("patients");
        TDataSource source(&patients);
        TDataSetBinding &binding = TDataSetBinding::Install(sheet);
        binding.SetDataSource(&source);
        patients.Open();
        characters = 0;
        QString text;
        for (int row = 0; row < sheet.GetRows(); ++row) {
            for (int col = 0; col < sheet.GetCols(); ++col) {
                sheet.GetCellTextAt(row, col, text);
                characters += text.size();
            }
        }
        if (sheet.GetRows() != records)
            std::fprintf(stderr, "rows built: %d of %d\n", sheet.GetRows(), records);
    };

    double bare = 1e300;
    double bound = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        bare = std::min(bare, ThreadMilliseconds(walk));
        bound = std::min(bound, ThreadMilliseconds(bind));
    }

    std::printf("bench_dataset: %d records of %d fields from SQLite\n", records, int(std::size(Columns)));
    std::printf("  bare QSqlQuery walk:            %8.1f ms (%lld values)\n", bare, static_cast<long long>(values));
    std::printf("  bound (read, rows, cell texts): %8.1f ms (%lld characters)\n", bound,
                static_cast<long long>(characters));
    std::printf("  ratio: %.2f (target 2.00 or less)\n", bound / bare);
    return 0;
}
