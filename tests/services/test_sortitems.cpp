// The sort routine and its comparison: the order equal items end up in, the
// insertion pass's sentinel, numbers against texts, text order with Chinese
// text, row kinds and the compare handler.

#include <gtest/gtest.h>

#include <cmath>

#include "model/SheetModel.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextOrder.h"
#include "services/common/ListTexts.h"
#include "services/sort/SortItems.h"

namespace {

struct Item
{
    QString Text;
    double Value = 0;
    int Kind = 0;
};

// Items numbered by their row (their place in `items`), sorted lo .. hi.
QList<int> SortedRows(const TSheetModel &sheet, const QList<Item> &items, bool numeric, bool ascending = true,
                      int lo = 0, int hi = -1)
{
    TSortList list;
    for (int i = 0; i < items.size(); ++i) {
        TSortData &item = list.Add();
        item.Text = items[i].Text;
        item.Value = items[i].Value;
        item.RowKind = items[i].Kind;
        item.Row = i;
        item.Col = 0;
        item.Ascending = ascending;
    }
    if (!numeric)
        list.MakeTextKeys();
    SortItems(list.Order(), lo, hi < 0 ? list.Count() - 1 : hi, TSortCompare(sheet, list, {numeric}));
    QList<int> rows;
    for (TSortData *item : list.Order())
        rows.append(item->Row);
    return rows;
}

QList<Item> Numbers(const QList<double> &values)
{
    QList<Item> items;
    for (double v : values)
        items.append(Item{QString::number(v), v, 0});
    return items;
}

QStringList TextsInOrder(const TSheetModel &sheet, const QStringList &texts, bool ascending)
{
    QList<Item> items;
    for (const QString &t : texts)
        items.append(Item{t, 0, 0});
    QStringList sorted;
    for (int row : SortedRows(sheet, items, false, ascending))
        sorted.append(texts[row]);
    return sorted;
}

// The sort's steps as they are written down, on one thread, for any compare
// function (negative, zero, positive): the order every sort must give.
template <class T, class TCompare>
void StepsOnOneThread(std::vector<T> &list, const TCompare &compare)
{
    const int lo = 0;
    const int hi = int(list.size()) - 1;
    std::vector<std::pair<int, int>> stack{{lo, hi}};
    while (!stack.empty()) {
        auto [l, h] = stack.back();
        stack.pop_back();
        while (h - l > 15) {
            const int mid = (l + h) / 2;
            if (compare(list[l], list[mid]) > 0)
                std::swap(list[l], list[mid]);
            if (compare(list[l], list[h]) > 0)
                std::swap(list[l], list[h]);
            if (compare(list[mid], list[h]) > 0)
                std::swap(list[mid], list[h]);
            const T pivot = list[mid];
            int i = l;
            int j = h;
            for (;;) {
                do
                    --j;
                while (compare(list[j], pivot) > 0);
                do
                    ++i;
                while (compare(list[i], pivot) < 0);
                if (j <= i)
                    break;
                std::swap(list[i], list[j]);
            }
            if (j - l + 1 <= h - j) {
                stack.emplace_back(j + 1, h);
                h = j;
            } else {
                stack.emplace_back(l, j);
                l = j + 1;
            }
        }
    }
    int smallest = lo;
    for (int k = lo + 1; k <= std::min(hi, lo + 15); ++k)
        if (compare(list[k], list[smallest]) < 0)
            smallest = k;
    std::swap(list[lo], list[smallest]);
    for (int k = lo + 2; k <= hi; ++k) {
        const T item = list[k];
        int p = k;
        while (compare(list[p - 1], item) > 0) {
            list[p] = list[p - 1];
            --p;
        }
        list[p] = item;
    }
}

int CompareNumbers(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

TEST(SortItems, EqualKeysTakeTheOrderOfOnePartitionAndTheInsertionPass)
{
    TSheetModel sheet;
    // 17 equal items: one partition around item 8 exchanges the pairs from
    // the outside in and stops at 8; the insertion pass moves nothing.
    EXPECT_EQ(SortedRows(sheet, Numbers(QList<double>(17, 1.0)), true),
              (QList<int>{0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 16}));
    // Up to 16 items only the insertion pass runs, which keeps equal items
    // in their order behind the smallest one.
    EXPECT_EQ(SortedRows(sheet, Numbers({2, 1, 2, 1, 2}), true), (QList<int>{1, 3, 0, 2, 4}));
}

TEST(SortItems, TheSentinelIsSoughtInsideTheRangeOnly)
{
    TSheetModel sheet;
    // A range that starts beyond the first 16 items: its own smallest item
    // must become the sentinel.
    QList<double> values;
    for (int i = 0; i < 40; ++i)
        values.append(i < 20 ? -100 - i : 100 - i);
    const QList<int> rows = SortedRows(sheet, Numbers(values), true, true, 20, 39);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(rows[i], i) << "outside the range nothing moves";
    for (int i = 20; i < 39; ++i)
        EXPECT_LT(values[rows[i]], values[rows[i + 1]]);
    // ... and never past its end: the smaller items after it stay there.
    const QList<int> head = SortedRows(sheet, Numbers({5, 4, 3, 1, 0, -1}), true, true, 0, 2);
    EXPECT_EQ(head, (QList<int>{2, 1, 0, 3, 4, 5}));
}

TEST(SortItems, LargeListsComeOutInOrder)
{
    TSheetModel sheet;
    QList<double> values;
    unsigned seed = 7;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        values.append(double((seed >> 8) % 50)); // many equal keys
    }
    for (bool ascending : {true, false}) {
        const QList<int> rows = SortedRows(sheet, Numbers(values), true, ascending);
        ASSERT_EQ(rows.size(), values.size());
        for (int i = 0; i + 1 < rows.size(); ++i)
            EXPECT_TRUE(ascending ? values[rows[i]] <= values[rows[i + 1]] : values[rows[i]] >= values[rows[i + 1]]);
    }
}

TEST(SortItems, TextOrder)
{
    TSheetModel sheet;
    struct Case
    {
        QStringList Texts;
        QStringList Ascending;
    };
    const QList<Case> cases = {
        // Digits as text: character by character.
        {{"10", "9", "", "100", "abc"}, {"", "10", "100", "9", "abc"}},
        // Lower case before upper case of the same letters, letters before Han.
        {{"ABC", "b", "abc", "阿", "Abd"}, {"abc", "ABC", "Abd", "b", "阿"}},
        // Han by pinyin: li, wang, zhang, zhao.
        {{"张三", "赵六", "李四", "王五"}, {"李四", "王五", "张三", "赵六"}},
        {{"中国", "中", "中华"}, {"中", "中国", "中华"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TextsInOrder(sheet, c.Texts, true), c.Ascending) << c.Texts.join(',').toStdString();
        QStringList descending = c.Ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(TextsInOrder(sheet, c.Texts, false), descending);
    }
    EXPECT_LT(TextOrder::Compare(QStringLiteral("李"), QStringLiteral("张")), 0);
    EXPECT_LT(TextOrder::SortKey(QStringLiteral("李")), TextOrder::SortKey(QStringLiteral("张")));
}

TEST(SortItems, RowKindsComeFirstAndTheHandlerAnswersAscending)
{
    TSheetModel sheet;
    // Footers (2) after headers (1) after data rows, whatever the values.
    const QList<Item> items = {{"1", 1, 2}, {"2", 2, 0}, {"3", 3, 1}, {"0", 0, 0}};
    EXPECT_EQ(SortedRows(sheet, items, true), (QList<int>{3, 1, 2, 0}));
    EXPECT_EQ(SortedRows(sheet, items, true, false), (QList<int>{1, 3, 2, 0}));

    // The handler sees the ascending result and may turn it round.
    QStringList seen;
    sheet.Events().OnSortCompareFunc = [&](TObject *, int col, const QString &a, const QString &b,
                                           int &result) {
        seen.append(QStringLiteral("%1:%2/%3=%4").arg(col).arg(a, b).arg(result));
        result = -result;
    };
    EXPECT_EQ(SortedRows(sheet, Numbers({1, 3, 2}), true, true), (QList<int>{1, 2, 0}));
    seen.clear();
    // Descending, the handler turning it round: ascending after all.
    EXPECT_EQ(SortedRows(sheet, Numbers({2, 1}), true, false), (QList<int>{1, 0}));
    EXPECT_EQ(seen, QStringList({"0:1/2=-1"})) << "1 against 2 in the ascending sense";
}

TEST(SortItems, NumbersReadAsTheGeneralReaderReadsThem)
{
    for (const char *text : {"0", "12", "-3.5", "+4", ".5", "5.", "-.5", "1e3", "1E-2", "2e+2", "1e", "e5", ".", "-",
                             "+-1", "1.2.3", "1e400", "1e-400", "--1", " 7", "7 ", "1,000", "0x10", "inf", "1e5e",
                             "00012", "12345678901234567890123", "9.", "3.14159265358979323846"}) {
        double general = -99;
        double fast = -99;
        const bool isNumber = TryStrToFloat(QString::fromLatin1(text), general);
        EXPECT_EQ(ReadNumber(QString::fromLatin1(text), fast), isNumber) << text;
        if (isNumber) {
            EXPECT_EQ(fast, general) << text;
        }
    }
}

TEST(SortItems, OneKeySortsTakeTheStepsOfSeveralKeys)
{
    // One key sorts on entries that carry their values; a second key that
    // is equal everywhere decides nothing, so the general sort over both
    // must give the same order, equal items and row kinds included.
    unsigned seed = 3;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<TPlainMultiEntry> entries;
    TPlainKey key;
    for (int i = 0; i < 3000; ++i) {
        entries.push_back(TPlainMultiEntry{qint32(next() % 7 == 0 ? 2 : 0), i});
        key.Values.push_back(next() % 5 == 0 ? std::nan("") : double(next() % 40));
    }
    TPlainKey same;
    same.Values.assign(key.Values.size(), 1.0);
    for (bool ascending : {true, false}) {
        key.Ascending = ascending;
        std::vector<TPlainMultiEntry> one = entries;
        std::vector<TPlainMultiEntry> two = entries;
        SortPlainMultiEntries(one, {key});
        SortPlainMultiEntries(two, {key, same});
        ASSERT_EQ(one.size(), two.size());
        for (size_t i = 0; i < one.size(); ++i)
            ASSERT_EQ(one[i].Index, two[i].Index) << i << (ascending ? " ascending" : " descending");
    }
}

// Long lists are shared out over several threads; equal keys must still end
// in the order of the steps on one thread: one column with and without row
// kinds, in both directions, and several keys (grouping).
TEST(SortItems, LongListsEndInTheOrderOfOneThread)
{
    constexpr int Count = 150000;
    unsigned seed = 11;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<double> first(Count);
    std::vector<double> second(Count);
    std::vector<qint32> kinds(Count);
    for (int i = 0; i < Count; ++i) {
        first[size_t(i)] = double(next() % 5000); // about 30 items a key
        second[size_t(i)] = double(next() % 3);
        kinds[size_t(i)] = next() % 50 == 0 ? qint32(next() % 3) : 0;
    }
    for (const bool withKinds : {false, true}) {
        for (const double direction : {1.0, -1.0}) {
            SCOPED_TRACE(::testing::Message() << (withKinds ? "with kinds" : "data rows") << " direction "
                                              << direction);
            std::vector<TPlainSortEntry> entries;
            for (int i = 0; i < Count; ++i)
                entries.push_back(TPlainSortEntry{direction * first[size_t(i)], withKinds ? kinds[size_t(i)] : 0, i});
            std::vector<TPlainSortEntry> expected = entries;
            StepsOnOneThread(expected, [](const TPlainSortEntry &a, const TPlainSortEntry &b) {
                return a.Kind != b.Kind ? a.Kind - b.Kind : CompareNumbers(a.Key, b.Key);
            });
            SortPlainEntries(entries);
            ASSERT_EQ(entries.size(), expected.size());
            for (size_t i = 0; i < entries.size(); ++i)
                ASSERT_EQ(entries[i].Index, expected[i].Index) << "place " << i;

            // The same column as the only key of a grouping, then with a
            // second key.
            TPlainKey one{first, direction > 0};
            TPlainKey two{second, direction < 0};
            for (const std::vector<TPlainKey> &keys : {std::vector<TPlainKey>{one}, std::vector<TPlainKey>{one, two}}) {
                std::vector<TPlainMultiEntry> multi;
                for (int i = 0; i < Count; ++i)
                    multi.push_back(TPlainMultiEntry{withKinds ? kinds[size_t(i)] : 0, i});
                std::vector<TPlainMultiEntry> steps = multi;
                StepsOnOneThread(steps, [&](const TPlainMultiEntry &a, const TPlainMultiEntry &b) {
                    if (a.Kind != b.Kind)
                        return a.Kind - b.Kind;
                    for (const TPlainKey &key : keys) {
                        const int result = CompareNumbers(key.Values[size_t(a.Index)], key.Values[size_t(b.Index)]);
                        if (result != 0)
                            return key.Ascending ? result : -result;
                    }
                    return 0;
                });
                SortPlainMultiEntries(multi, keys);
                for (size_t i = 0; i < multi.size(); ++i)
                    ASSERT_EQ(multi[i].Index, steps[i].Index) << keys.size() << " keys, place " << i;
            }
        }
    }
}
