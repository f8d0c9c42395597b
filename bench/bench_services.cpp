// The list services on 100,000 rows (or the sizes given): sorting by a
// numeric and by a text column, filtering by a custom condition, grouping
// into 1,000 groups with footer rows and a grand total, and grouping that
// outline again without footers (its 1,000 footer rows left over and
// deleted).
//
// Beside each sort it prints the floor the sort is measured against:
// std::sort of the same keys in the same order (the numbers; for the text
// column the text-order keys, made beforehand and timed on their own). The
// sort's own time covers everything: reading the rows, converting the
// numbers or making the keys, sorting, and moving the rows with their cells.
// For the text column it also prints std::sort of the texts compared one by
// one in the same order, without keys.
// A sort and its floor are measured in turns (sort, floor, sort, floor, ...)
// so that both see the same machine; each figure is the minimum, median and
// maximum of the rounds, each round on a freshly built sheet, and the ratio
// is taken of the medians (of the minimums in brackets). Grouping prints its
// time per row as well, so that sizes compare.
// bench_services [rows...] (100,000 by default).

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/SheetModel.h"
#include "model/VorColumn.h"
#include "platform/Dpi.h"
#include "platform/text/TextOrder.h"
#include "services/ListServices.h"
#include "services/filter/AutoFilter.h"
#include "services/group/Grouping.h"
#include "services/sort/RowSort.h"

namespace {

int Rows = 100000; // the size under way
constexpr int Groups = 1000;
constexpr int Rounds = 5;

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

// The rounds of one measurement, in milliseconds.
struct TTimes
{
    std::vector<double> Values;

    double Min() const { return *std::min_element(Values.begin(), Values.end()); }
    double Max() const { return *std::max_element(Values.begin(), Values.end()); }
    double Median() const
    {
        std::vector<double> sorted = Values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    // "min / median / max ms"
    std::string Text() const
    {
        char text[64];
        std::snprintf(text, sizeof text, "%8.1f /%8.1f /%8.1f ms", Min(), Median(), Max());
        return text;
    }
};

// Two measurements in turns: a's round, b's round, a's, b's, ...; prepare
// runs untimed before each.
void InTurns(const std::function<void()> &prepareA, const std::function<void()> &workA, TTimes &a,
             const std::function<void()> &prepareB, const std::function<void()> &workB, TTimes &b)
{
    for (int round = 0; round < Rounds; ++round) {
        prepareA();
        a.Values.push_back(Milliseconds(workA));
        prepareB();
        b.Values.push_back(Milliseconds(workB));
    }
}

TTimes Rounded(const std::function<void()> &prepare, const std::function<void()> &work)
{
    TTimes times;
    for (int round = 0; round < Rounds; ++round) {
        prepare();
        times.Values.push_back(Milliseconds(work));
    }
    return times;
}

void RunSize()
{
    const std::vector<TRowData> rows = MakeRows();
    std::unique_ptr<TSheetModel> sheet;
    const auto fresh = [&] {
        sheet.reset();
        sheet = BuildSheet(rows);
    };
    std::printf("--- %d rows (min / median / max of %d rounds)\n", Rows, Rounds);

    // Sorting by numbers.
    std::vector<double> numbers;
    TTimes numericSort;
    TTimes numericFloor;
    InTurns(
        fresh, [&] { TRowSort(*sheet).SortByColumn(0, true); }, numericSort,
        [&] {
            numbers.clear();
            for (const TRowData &row : rows)
                numbers.push_back(row.Number);
        },
        [&] { std::sort(numbers.begin(), numbers.end()); }, numericFloor);
    std::printf("sort by a numeric column:   %s   std::sort of the numbers: %s   (%.2fx; %.2fx of the minimums)\n",
                numericSort.Text().c_str(), numericFloor.Text().c_str(),
                numericSort.Median() / numericFloor.Median(), numericSort.Min() / numericFloor.Min());

    // Sorting by text.
    std::vector<QByteArray> keys;
    const double keyTime = Milliseconds([&] {
        for (const TRowData &row : rows)
            keys.push_back(TextOrder::SortKey(row.Name));
    });
    std::vector<const QByteArray *> order;
    TTimes textSort;
    TTimes textFloor;
    InTurns(
        fresh, [&] { TRowSort(*sheet).SortByColumn(1, true); }, textSort,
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
        },
        textFloor);
    // For comparison: std::sort of the texts themselves in the same order.
    std::vector<const QString *> texts;
    const TTimes textCompareSort = Rounded(
        [&] {
            texts.clear();
            for (const TRowData &row : rows)
                texts.push_back(&row.Name);
        },
        [&] {
            std::sort(texts.begin(), texts.end(),
                      [](const QString *a, const QString *b) { return TextOrder::Compare(*a, *b) < 0; });
        });
    std::printf("sort by a text column:      %s   std::sort of the text keys: %s   (%.2fx; making the keys: %.1f ms; "
                "std::sort of the texts by TextOrder::Compare: %.1f ms median)\n",
                textSort.Text().c_str(), textFloor.Text().c_str(), textSort.Median() / textFloor.Median(),
                keyTime, textCompareSort.Median());

    // Filtering: numbers above 50,000 (about half the rows).
    const TTimes filtering = Rounded(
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
    std::printf("filter by a custom condition: %s   (%d rows shown)\n", filtering.Text().c_str(), shown);

    // Grouping.
    const TTimes grouping =
        Rounded(fresh, [&] { TGrouping(*sheet).GroupRows(QStringLiteral("2:ASC:True"), -1, true); });
    std::printf("group into %d groups with footers: %s   (%.0f ns per row; %d rows after)\n", Groups,
                grouping.Text().c_str(), grouping.Median() * 1e6 / Rows, sheet->GetRows());
    // Grouping again without footers (the key went to column 0): the footer
    // rows are left over.
    const TTimes regrouping = Rounded(
        [&] {
            fresh();
            TGrouping(*sheet).GroupRows(QStringLiteral("2:ASC:True"), -1, true);
        },
        [&] { TGrouping(*sheet).GroupRows(QStringLiteral("0:ASC:False"), -1, true); });
    std::printf("group again without footers:  %s   (%.0f ns per row; %d rows after)\n",
                regrouping.Text().c_str(), regrouping.Median() * 1e6 / Rows, sheet->GetRows());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (std::atoi(argv[i]) > 0)
            sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes.push_back(Rows);
    for (const int size : sizes) {
        Rows = size;
        RunSize();
    }
    return 0;
}
