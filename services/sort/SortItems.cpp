#include "services/sort/SortItems.h"

#include <QHash>

#include <cstring>
#include <utility>

#include "model/SheetModel.h"
#include "platform/TextOrder.h"

// --- the item store

TSortData &TSortList::Add()
{
    if (m_used == BlockSize) {
        m_blocks.push_back(std::make_unique<TSortData[]>(BlockSize));
        m_used = 0;
    }
    TSortData &item = m_blocks.back()[m_used++];
    item.Position = int(m_order.size());
    m_order.push_back(&item);
    return item;
}

void TSortList::MakeTextKeys(int key)
{
    // A text that comes again (list columns repeat their values) takes the
    // key it had.
    struct TDistinct
    {
        const QString *Text;
        int Start;
        int Length;
        int Rank;
    };
    std::vector<TDistinct> distinct;
    QHash<QString, int> made; // text -> its entry in distinct
    std::vector<int> entryOf;
    entryOf.reserve(m_order.size());
    for (TSortData *item : m_order) {
        if (key >= int(item->Keys.size()))
            continue;
        const QString &text = key < 0 ? item->Text : item->Keys[size_t(key)].Text;
        auto found = made.constFind(text);
        if (found == made.constEnd()) {
            const int at = int(m_keys.size());
            TextOrder::AppendSortKey(text, m_keys);
            distinct.push_back(TDistinct{&text, at, int(m_keys.size()) - at, 0});
            found = made.insert(text, int(distinct.size()) - 1);
        }
        entryOf.push_back(*found);
    }
    std::vector<int> order(distinct.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const TDistinct &x = distinct[size_t(a)];
        const TDistinct &y = distinct[size_t(b)];
        return TextOrder::CompareKeys(KeyBytes(x.Start), x.Length, *x.Text, KeyBytes(y.Start), y.Length, *y.Text) <
               0;
    });
    for (size_t rank = 0; rank < order.size(); ++rank)
        distinct[size_t(order[rank])].Rank = int(rank);
    size_t next = 0;
    for (TSortData *item : m_order) {
        if (key >= int(item->Keys.size()))
            continue;
        const TDistinct &entry = distinct[size_t(entryOf[next++])];
        if (key < 0) {
            item->KeyStart = entry.Start;
            item->KeyLength = entry.Length;
            item->Rank = entry.Rank;
        } else {
            TSortValue &value = item->Keys[size_t(key)];
            value.KeyStart = entry.Start;
            value.KeyLength = entry.Length;
            value.Rank = entry.Rank;
        }
    }
}

// --- the comparison

TSortCompare::TSortCompare(const TSheetModel &sheet, const TSortList &list, std::vector<bool> numeric)
    : m_sheet(sheet), m_list(list), m_numeric(std::move(numeric))
{
    if (m_numeric.empty())
        m_numeric.push_back(false);
}

int TSortCompare::CompareOne(const QString &textA, double valueA, int keyA, int lenA, const QString &textB,
                             double valueB, int keyB, int lenB, bool ascending, bool numeric, int col) const
{
    int result = 0;
    if (numeric)
        result = valueA < valueB ? -1 : (valueA > valueB ? 1 : 0);
    else
        result = TextOrder::CompareKeys(m_list.KeyBytes(keyA), lenA, textA, m_list.KeyBytes(keyB), lenB, textB);
    if (!ascending)
        result = -result;
    if (const TOnCompareFunc &handler = m_sheet.Events().OnSortCompareFunc) {
        // The handler answers in the ascending sense.
        int answer = ascending ? result : -result;
        handler(m_sheet.Sender(), col, textA, textB, answer);
        result = ascending ? answer : -answer;
    }
    return result;
}

int TSortCompare::operator()(const TSortData &a, const TSortData &b) const
{
    const int kinds = a.RowKind - b.RowKind;
    if (kinds != 0)
        return kinds;
    if (a.Keys.empty() || b.Keys.empty())
        return CompareOne(a.Text, a.Value, a.KeyStart, a.KeyLength, b.Text, b.Value, b.KeyStart, b.KeyLength,
                          a.Ascending, m_numeric[0], a.Col);
    const size_t keys = qMin(a.Keys.size(), b.Keys.size());
    for (size_t i = 0; i < keys; ++i) {
        const TSortValue &x = a.Keys[i];
        const TSortValue &y = b.Keys[i];
        const bool numeric = i < m_numeric.size() && m_numeric[i];
        const int result = CompareOne(x.Text, x.Value, x.KeyStart, x.KeyLength, y.Text, y.Value, y.KeyStart,
                                      y.KeyLength, x.Ascending, numeric, x.Col);
        if (result != 0)
            return result;
    }
    return 0;
}

int CompareSortItems(const TSortData &a, const TSortData &b, const TSortCompare &compare)
{
    return compare(a, b);
}

bool TSortCompare::IsPlain(const std::vector<TSortData *> &items, int lo, int hi) const
{
    if (m_sheet.Events().OnSortCompareFunc)
        return false;
    // Every item sorts alike: as many keys, each key in one direction.
    const TSortData &first = *items[size_t(lo)];
    for (int i = lo; i <= hi; ++i) {
        const TSortData &item = *items[size_t(i)];
        if (item.Keys.size() != first.Keys.size() || item.Ascending != first.Ascending)
            return false;
        for (size_t k = 0; k < item.Keys.size(); ++k)
            if (item.Keys[k].Ascending != first.Keys[k].Ascending)
                return false;
    }
    return true;
}

// --- the sort

namespace {

// The sort's steps over any kind of element that the comparison takes: the
// items themselves, or compact copies of what a plain comparison reads (the
// same exchanges on either give the same order).
template <class TElement, class TCompare>
void RunSort(std::vector<TElement> &list, int lo, int hi, const TCompare &cmp)
{
    const auto at = [&](int i) -> TElement & { return list[size_t(i)]; };
    const auto exchange = [&](int i, int j) { std::swap(at(i), at(j)); };

    // Quicksort pass: segments above 16 items are partitioned around the
    // median of their first, middle and last items; the smaller part is
    // worked on first and the larger one waits on the stack. The bounds in
    // the scans only matter for a handler whose answers contradict one
    // another: for a consistent order the pivot stops both scans first.
    std::vector<std::pair<int, int>> stack;
    stack.emplace_back(lo, hi);
    while (!stack.empty()) {
        auto [l, h] = stack.back();
        stack.pop_back();
        while (h - l > 15) {
            const int mid = (l + h) / 2;
            if (cmp(at(l), at(mid)) > 0)
                exchange(l, mid);
            if (cmp(at(l), at(h)) > 0)
                exchange(l, h);
            if (cmp(at(mid), at(h)) > 0)
                exchange(mid, h);
            const TElement pivot = at(mid);
            int i = l;
            int j = h;
            for (;;) {
                do
                    --j;
                while (j > l && cmp(at(j), pivot) > 0);
                do
                    ++i;
                while (i < h && cmp(at(i), pivot) < 0);
                if (j <= i)
                    break;
                exchange(i, j);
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

    // Insertion pass. Every run the quicksort pass left holds items no larger
    // than those of the runs after it, so the smallest item lies among the
    // first 16: it becomes the sentinel at lo that ends every insertion.
    int smallest = lo;
    const int sentinelEnd = qMin(hi, lo + 15);
    for (int k = lo + 1; k <= sentinelEnd; ++k)
        if (cmp(at(k), at(smallest)) < 0)
            smallest = k;
    exchange(lo, smallest);
    for (int k = lo + 2; k <= hi; ++k) {
        const TElement item = at(k);
        int p = k;
        while (p > lo + 1 && cmp(at(p - 1), item) > 0) {
            at(p) = at(p - 1);
            --p;
        }
        // Only a contradicting handler brings an item this far.
        if (p == lo + 1 && cmp(at(lo), item) > 0) {
            at(p) = at(lo);
            p = lo;
        }
        at(p) = item;
    }
}

// What a plain comparison reads, side by side in memory: a number, or the
// rank of a text.
struct TNumberEntry
{
    double Value;
    qint32 Kind;
    qint32 Index;
};

// Several keys: the row kind and the item; the keys are read by the item's
// place from one array per key.
struct TMultiEntry
{
    qint32 Kind;
    qint32 Index;
};

// One key of every item: its numbers, or the ranks of its texts.
struct TKeyColumn
{
    int Direction = 1;
    std::vector<double> Values;
};

// Sorts plain items through compact entries and puts the pointers in the
// order the entries took.
template <class TEntry, class TMake, class TCompare>
void SortThroughEntries(std::vector<TSortData *> &list, int lo, int hi, const TMake &make, const TCompare &cmp)
{
    std::vector<TEntry> entries;
    entries.reserve(size_t(hi - lo + 1));
    for (int i = lo; i <= hi; ++i)
        entries.push_back(make(*list[size_t(i)], i));
    RunSort(entries, 0, int(entries.size()) - 1, cmp);
    std::vector<TSortData *> sorted;
    sorted.reserve(entries.size());
    for (const TEntry &entry : entries)
        sorted.push_back(list[size_t(entry.Index)]);
    std::copy(sorted.begin(), sorted.end(), list.begin() + lo);
}

} // namespace

void SortItems(std::vector<TSortData *> &list, int lo, int hi, const TSortCompare &compare)
{
    const int count = int(list.size());
    if (count == 0 || lo < 0 || lo > hi || hi >= count)
        return;
    if (!compare.IsPlain(list, lo, hi)) {
        RunSort(list, lo, hi, [&](const TSortData *a, const TSortData *b) { return compare(*a, *b); });
        return;
    }
    const TSortData &first = *list[size_t(lo)];
    if (!first.Keys.empty()) {
        const size_t keys = first.Keys.size();
        const int count = hi - lo + 1;
        std::vector<TKeyColumn> columns(keys);
        for (size_t k = 0; k < keys; ++k) {
            columns[k].Direction = first.Keys[k].Ascending ? 1 : -1;
            columns[k].Values.reserve(size_t(count));
        }
        for (int i = lo; i <= hi; ++i) {
            for (size_t k = 0; k < keys; ++k) {
                const TSortValue &value = list[size_t(i)]->Keys[k];
                columns[k].Values.push_back(compare.Numeric(int(k)) ? value.Value : double(value.Rank));
            }
        }
        SortThroughEntries<TMultiEntry>(
            list, lo, hi, [](const TSortData &item, int index) { return TMultiEntry{item.RowKind, index}; },
            [&columns, lo](const TMultiEntry &a, const TMultiEntry &b) {
                if (a.Kind != b.Kind)
                    return a.Kind - b.Kind;
                const size_t x = size_t(a.Index - lo);
                const size_t y = size_t(b.Index - lo);
                for (const TKeyColumn &column : columns) {
                    const double u = column.Values[x];
                    const double v = column.Values[y];
                    if (u != v)
                        return column.Direction * (u < v ? -1 : 1);
                }
                return 0;
            });
        return;
    }
    // One column: its numbers, or the ranks of its texts.
    const int direction = first.Ascending ? 1 : -1;
    const bool numeric = compare.Numeric();
    SortThroughEntries<TNumberEntry>(
        list, lo, hi,
        [numeric](const TSortData &item, int index) {
            return TNumberEntry{numeric ? item.Value : double(item.Rank), item.RowKind, index};
        },
        [direction](const TNumberEntry &a, const TNumberEntry &b) {
            if (a.Kind != b.Kind)
                return a.Kind - b.Kind;
            return direction * (a.Value < b.Value ? -1 : (a.Value > b.Value ? 1 : 0));
        });
}
