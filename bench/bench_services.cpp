// The list services on 100,000 rows: sorting by a numeric and by a text
// column, filtering by a custom condition, and grouping into 1,000 groups
// with footer rows and a grand total.
//
// Beside each sort it prints the floor the sort is measured against:
// std::sort of the same keys in the same order (the numbers; for the text
// column the text-order keys, made beforehand and timed on their own). The
// sort's own time covers everything: reading the rows, converting the
// numbers or making the keys, sorting, and moving the rows with their cells.
// For the text column it also prints std::sort of the texts compared one by
// one in the same order, without keys.
// Each figure is the fastest of three rounds on a freshly built sheet.
// bench_services [rows] (100,000 by default).

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "model/SheetModel.h"
#include "model/VorColumn.h"
#include "platform/Dpi.h"
#include "platform/TextOrder.h"
#include "services/ListServices.h"
#include "services/filter/AutoFilter.h"
#include "services/group/Grouping.h"
#include "services/sort/RowSort.h"

namespace {

int Rows = 100000; // the first argument, when given
constexpr int Groups = 1000;
constexpr int Rounds = 3;

const char16_t *const Surnames[] = {u"王", u"李", u"张", u"刘", u"陈", u"杨", u"赵", u"黄", u"周", u"吴"};
const char16_t *const Given[] = {u"伟", u"芳", u"娜", u"敏", u"静", u"丽", u"强", u"磊", u"军", u"洋", u"勇", u"艳"};

struct TRowData
{
    double Number;
    QString Name;
    int Group;
};

std::vector<TRowData> MakeRows()
{
    std::vector<TRowData> rows;
    rows.reserve(Rows);
    unsigned seed = 12345;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < Rows; ++i) {
        TRowData row;
        row.Number = double(next() % 1000000) / 10.0;
        row.Name = QString::fromUtf16(Surnames[next() % 10]) + QString::fromUtf16(Given[next() % 12]) +
                   QString::fromUtf16(Given[next() % 12]) + QString::number(next() % 100);
        row.Group = int(next() % Groups);
        rows.push_back(row);
    }
    return rows;
}

// Column 0 numbers, 1 names, 2 group keys ("组0042"), 3 amounts summed in
// footers.
std::unique_ptr<TSheetModel> BuildSheet(const std::vector<TRowData> &rows)
{
    auto sheet = std::make_unique<TSheetModel>();
    sheet->SetCols(4);
    sheet->SetRows(Rows);
    InstallListServices(*sheet);
    sheet->BeginUpdate();
    for (int r = 0; r < Rows; ++r) {
        const TRowData &row = rows[size_t(r)];
        sheet->EnsureCell(r, 0)->SetText(QString::number(row.Number));
        sheet->EnsureCell(r, 1)->SetText(row.Name);
        sheet->EnsureCell(r, 2)->SetText(QStringLiteral("组%1").arg(row.Group, 4, 10, QLatin1Char('0')));
        sheet->EnsureCell(r, 3)->SetText(QString::number(r % 97));
    }
    sheet->GetColumn(3)->SetFormulaType(ftSum);
    sheet->EndUpdate();
    return sheet;
}

double Milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The fastest of the rounds; prepare runs untimed before each.
double Fastest(const std::function<void()> &prepare, const std::function<void()> &work)
{
    double best = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        prepare();
        best = std::min(best, Milliseconds(work));
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);
    if (argc > 1 && std::atoi(argv[1]) > 0)
        Rows = std::atoi(argv[1]);
    const std::vector<TRowData> rows = MakeRows();
    std::unique_ptr<TSheetModel> sheet;
    const auto fresh = [&] {
        sheet.reset();
        sheet = BuildSheet(rows);
    };

    // Sorting by numbers.
    const double numericSort = Fastest(fresh, [&] { TRowSort(*sheet).SortByColumn(0, true); });
    std::vector<double> numbers;
    const double numericFloor = Fastest(
        [&] {
            numbers.clear();
            for (const TRowData &row : rows)
                numbers.push_back(row.Number);
        },
        [&] { std::sort(numbers.begin(), numbers.end()); });
    std::printf("sort %d rows by a numeric column: %8.1f ms   std::sort of the numbers: %6.1f ms   (%.1fx)\n", Rows,
                numericSort, numericFloor, numericSort / numericFloor);

    // Sorting by text.
    const double textSort = Fastest(fresh, [&] { TRowSort(*sheet).SortByColumn(1, true); });
    std::vector<QByteArray> keys;
    const double keyTime = Milliseconds([&] {
        for (const TRowData &row : rows)
            keys.push_back(TextOrder::SortKey(row.Name));
    });
    std::vector<const QByteArray *> order;
    const double textFloor = Fastest(
        [&] {
            order.clear();
            for (const QByteArray &key : keys)
                order.push_back(&key);
        },
        [&] {
            std::sort(order.begin(), order.end(), [](const QByteArray *a, const QByteArray *b) {
                const int n = int(std::min(a->size(), b->size()));
                const int c = std::memcmp(a->constData(), b->constData(), size_t(n));
                return c < 0 || (c == 0 && a->size() < b->size());
            });
        });
    // For comparison: std::sort of the texts themselves in the same order.
    std::vector<const QString *> texts;
    const double textCompareSort = Fastest(
        [&] {
            texts.clear();
            for (const TRowData &row : rows)
                texts.push_back(&row.Name);
        },
        [&] {
            std::sort(texts.begin(), texts.end(),
                      [](const QString *a, const QString *b) { return TextOrder::Compare(*a, *b) < 0; });
        });
    std::printf("sort %d rows by a text column:    %8.1f ms   std::sort of the text keys: %6.1f ms   (%.1fx; "
                "making the keys: %.1f ms; std::sort of the texts by TextOrder::Compare: %.1f ms)\n",
                Rows, textSort, textFloor, textSort / textFloor, keyTime, textCompareSort);

    // Filtering: numbers above 50,000 (about half the rows).
    const double filtering = Fastest(
        [&] {
            fresh();
            TVorColumn &column = *sheet->GetColumn(0);
            column.SetFilterKind(2);
            TCustomFilter &filter = column.GetCustomFilter();
            filter.Operator1 = 3;
            filter.Value1 = QStringLiteral("50000");
            filter.NumericCompare = 1;
        },
        [&] { TAutoFilter(*sheet).ApplyFilters(); });
    int shown = 0;
    for (int r = 0; r < sheet->GetRows(); ++r)
        shown += sheet->RowAxis().Size(r) > 0 ? 1 : 0;
    std::printf("filter %d rows by a custom condition: %6.1f ms   (%d rows shown)\n", Rows, filtering, shown);

    // Grouping.
    const double grouping = Fastest(fresh, [&] { TGrouping(*sheet).GroupRows(QStringLiteral("2:ASC:True"), -1, true); });
    std::printf("group %d rows into %d groups with footers: %6.1f ms   (%d rows after)\n", Rows, Groups, grouping,
                sheet->GetRows());
    return 0;
}
