#include "services/sort/SortItems.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <utility>

#include "model/SheetModel.h"
#include "platform/KeptScratch.h"
#include "platform/ParallelFor.h"
#include "platform/Prefetch.h"
#include "platform/text/TextOrder.h"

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

namespace {

// The distinct texts among many, with their text-order keys and ranks.
struct TDistinctTexts
{
    std::vector<int> EntryOf;             // per text given: its distinct entry
    std::vector<const QString *> Texts;   // per entry
    std::vector<int> Start;               // per entry: its key's offset in the key store
    std::vector<int> Length;              // per entry: its key's length
    std::vector<int> Rank;                // per entry: its place in text order
};

// The first eight bytes of a key as one number, so that most comparisons of
// keys are one comparison of numbers (key bytes are never zero, so a short
// key's padding sorts it first, as memcmp and its length would).
quint64 KeyPrefix(const char *key, int length)
{
    quint64 prefix = 0;
    for (int i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < length ? quint64(uchar(key[i])) : 0u);
    return prefix;
}

// textAt(i) gives text i of count. Keys are appended to `keys`; a text that
// comes again (list columns repeat their values) takes the key it had.
template <class TTextAt>
void FindDistinctTexts(size_t count, const TTextAt &textAt, TDistinctTexts &distinct)
{
    distinct.EntryOf.resize(count);
    // Open addressing over the entries' indexes, at least twice as many
    // slots as distinct texts (grown with them: list columns often hold few).
    // Each slot keeps its entry's hash, so that texts are compared only when
    // their hashes agree.
    struct TSlot
    {
        quint32 Hash;
        qint32 Entry; // -1: free
    };
    std::vector<TSlot> table(64, TSlot{0, -1});
    size_t mask = table.size() - 1;
    const auto findSlot = [&](quint32 hash, const QString *text) {
        size_t slot = hash & mask;
        for (;;) {
            const TSlot &at = table[slot];
            if (at.Entry < 0 || (text && at.Hash == hash && *distinct.Texts[size_t(at.Entry)] == *text))
                return slot;
            slot = (slot + 1) & mask;
        }
    };
    // Texts of a sorted sheet lie anywhere in memory: the string a few
    // texts ahead, and the characters of one nearer, are asked for early.
    constexpr size_t StringsAhead = 32;
    constexpr size_t CharsAhead = 16;
    for (size_t i = 0; i < count; ++i) {
        if (i + StringsAhead < count)
            PrefetchObject(&textAt(i + StringsAhead));
        if (i + CharsAhead < count)
            PrefetchObject(textAt(i + CharsAhead).constData());
        const QString &text = textAt(i);
        const quint32 hash = quint32(qHash(text));
        size_t slot = findSlot(hash, &text);
        if (table[slot].Entry < 0) {
            table[slot] = TSlot{hash, qint32(distinct.Texts.size())};
            distinct.Texts.push_back(&text);
            if (distinct.Texts.size() * 2 > table.size()) {
                std::vector<TSlot> old(table.size() * 2, TSlot{0, -1});
                old.swap(table);
                mask = table.size() - 1;
                for (const TSlot &entry : old)
                    if (entry.Entry >= 0)
                        table[findSlot(entry.Hash, nullptr)] = entry;
                slot = findSlot(hash, &text);
            }
        }
        distinct.EntryOf[i] = table[slot].Entry;
    }
}

template <class TTextAt>
void RankDistinctTexts(size_t count, const TTextAt &textAt, QByteArray &keys, TDistinctTexts &distinct)
{
    FindDistinctTexts(count, textAt, distinct);
    const size_t entries = distinct.Texts.size();
    distinct.Start.resize(entries);
    distinct.Length.resize(entries);
    keys.reserve(keys.size() + qsizetype(entries) * 24);
    for (size_t e = 0; e < entries; ++e) {
        const int at = int(keys.size());
        TextOrder::AppendSortKey(*distinct.Texts[e], keys);
        distinct.Start[e] = at;
        distinct.Length[e] = int(keys.size()) - at;
    }

    struct TRankEntry
    {
        quint64 Prefix;
        int Entry;
    };
    std::vector<TRankEntry> order(entries);
    for (size_t e = 0; e < entries; ++e)
        order[e] = TRankEntry{KeyPrefix(keys.constData() + distinct.Start[e], distinct.Length[e]), int(e)};
    const char *bytes = keys.constData();
    std::sort(order.begin(), order.end(), [&](const TRankEntry &a, const TRankEntry &b) {
        if (a.Prefix != b.Prefix)
            return a.Prefix < b.Prefix;
        const size_t x = size_t(a.Entry);
        const size_t y = size_t(b.Entry);
        return TextOrder::CompareKeys(bytes + distinct.Start[x], distinct.Length[x], *distinct.Texts[x],
                                      bytes + distinct.Start[y], distinct.Length[y], *distinct.Texts[y]) < 0;
    });
    distinct.Rank.resize(entries);
    for (size_t rank = 0; rank < entries; ++rank)
        distinct.Rank[size_t(order[rank].Entry)] = int(rank);
}

} // namespace

void TSortList::MakeTextKeys(int key)
{
    std::vector<TSortData *> taking;
    taking.reserve(m_order.size());
    for (TSortData *item : m_order)
        if (key < int(item->Keys.size()))
            taking.push_back(item);
    const auto textOf = [key](TSortData &item) -> const QString & {
        return key < 0 ? item.Text : item.Keys[size_t(key)].Text;
    };
    TDistinctTexts distinct;
    RankDistinctTexts(
        taking.size(), [&](size_t i) -> const QString & { return textOf(*taking[i]); }, m_keys, distinct);
    for (size_t i = 0; i < taking.size(); ++i) {
        const size_t entry = size_t(distinct.EntryOf[i]);
        TSortData &item = *taking[i];
        if (key < 0) {
            item.KeyStart = distinct.Start[entry];
            item.KeyLength = distinct.Length[entry];
            item.Rank = distinct.Rank[entry];
        } else {
            TSortValue &value = item.Keys[size_t(key)];
            value.KeyStart = distinct.Start[entry];
            value.KeyLength = distinct.Length[entry];
            value.Rank = distinct.Rank[entry];
        }
    }
}

std::vector<int> RankTexts(const std::vector<const QString *> &texts)
{
    std::vector<int> ranks;
    RankTexts(texts, ranks);
    return ranks;
}

void RankTexts(const std::vector<const QString *> &texts, std::vector<int> &ranks)
{
    QByteArray keys;
    TDistinctTexts distinct;
    distinct.EntryOf.swap(ranks); // the caller's array serves for the entries, then the ranks
    RankDistinctTexts(texts.size(), [&](size_t i) -> const QString & { return *texts[i]; }, keys, distinct);
    for (int &entry : distinct.EntryOf)
        entry = distinct.Rank[size_t(entry)];
    ranks.swap(distinct.EntryOf);
}

std::vector<int> TextIds(const std::vector<const QString *> &texts)
{
    std::vector<int> ids;
    TextIds(texts, ids);
    return ids;
}

void TextIds(const std::vector<const QString *> &texts, std::vector<int> &ids)
{
    TDistinctTexts distinct;
    distinct.EntryOf.swap(ids);
    FindDistinctTexts(texts.size(), [&](size_t i) -> const QString & { return *texts[i]; }, distinct);
    ids.swap(distinct.EntryOf);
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
// same exchanges on either give the same order). greater(a, b) and less(a,
// b) are the comparison's answer > 0 and < 0; each asks it once.

// One partition of the quicksort pass over l .. h (more than 16 items)
// around the median of its first, middle and last items; answers the last
// place of the lower part. The bounds in the scans only matter for a handler
// whose answers contradict one another: for a consistent order the pivot
// stops both scans first.
template <class TElement, class TGreater, class TLess>
int Partition(TElement *list, int l, int h, const TGreater &greater, const TLess &less)
{
    const int mid = (l + h) / 2;
    if (greater(list[l], list[mid]))
        std::swap(list[l], list[mid]);
    if (greater(list[l], list[h]))
        std::swap(list[l], list[h]);
    if (greater(list[mid], list[h]))
        std::swap(list[mid], list[h]);
    const TElement pivot = list[mid];
    int i = l;
    int j = h;
    for (;;) {
        do
            --j;
        while (j > l && greater(list[j], pivot));
        do
            ++i;
        while (i < h && less(list[i], pivot));
        if (j <= i)
            return j;
        std::swap(list[i], list[j]);
    }
}

// The quicksort pass over lo .. hi: segments above 16 items are partitioned;
// the smaller part is worked on first and the larger one waits on the
// stack. Runs of up to 16 items are left for the insertion pass. Which part
// goes first changes nothing of where items end.
template <class TElement, class TGreater, class TLess>
void QuicksortPass(TElement *list, int lo, int hi, const TGreater &greater, const TLess &less)
{
    std::vector<std::pair<int, int>> stack;
    stack.emplace_back(lo, hi);
    while (!stack.empty()) {
        auto [l, h] = stack.back();
        stack.pop_back();
        while (h - l > 15) {
            const int j = Partition(list, l, h, greater, less);
            if (j - l + 1 <= h - j) {
                stack.emplace_back(j + 1, h);
                h = j;
            } else {
                stack.emplace_back(l, j);
                l = j + 1;
            }
        }
    }
}

// Every run the quicksort pass left holds items no larger than those of the
// runs after it, so the smallest item lies among the first 16: it becomes
// the sentinel at lo that ends every insertion.
template <class TElement, class TLess>
void PlaceSentinel(TElement *list, int lo, int hi, const TLess &less)
{
    int smallest = lo;
    const int sentinelEnd = qMin(hi, lo + 15);
    for (int k = lo + 1; k <= sentinelEnd; ++k)
        if (less(list[k], list[smallest]))
            smallest = k;
    std::swap(list[lo], list[smallest]);
}

// The insertion pass over lo .. hi, after the sentinel.
template <class TElement, class TGreater>
void InsertionPass(TElement *list, int lo, int hi, const TGreater &greater)
{
    for (int k = lo + 2; k <= hi; ++k) {
        const TElement item = list[k];
        int p = k;
        while (p > lo + 1 && greater(list[p - 1], item)) {
            list[p] = list[p - 1];
            --p;
        }
        // Only a contradicting handler brings an item this far.
        if (p == lo + 1 && greater(list[lo], item)) {
            list[p] = list[lo];
            p = lo;
        }
        list[p] = item;
    }
}

template <class TElement, class TGreater, class TLess>
void RunSort(std::vector<TElement> &list, int lo, int hi, const TGreater &greater, const TLess &less)
{
    QuicksortPass(list.data(), lo, hi, greater, less);
    PlaceSentinel(list.data(), lo, hi, less);
    InsertionPass(list.data(), lo, hi, greater);
}

// Below this many items one thread sorts: sharing out costs more.
constexpr int SharedFrom = 32 * 1024;
// Segments above this many items are partitioned and their parts shared out
// again; smaller ones are sorted whole by the worker that takes them.
constexpr int SplitAbove = 8 * 1024;

// Insertions of lo .. hi that never take an item below floor.
template <class TElement, class TGreater>
void InsertAbove(TElement *list, int floor, int lo, int hi, const TGreater &greater)
{
    for (int k = lo; k <= hi; ++k) {
        const TElement item = list[k];
        int p = k;
        while (p > floor && greater(list[p - 1], item)) {
            list[p] = list[p - 1];
            --p;
        }
        list[p] = item;
    }
}

// The same steps shared out over the workers (platform/ParallelFor.h), for
// an order whose answers never contradict one another. The partitions of the
// quicksort pass work on segments apart from each other, and so do the
// insertions on their runs: under a consistent order no item passes the
// start of its segment, whose items before are no larger than its own, and
// the sentinel, the first of the smallest items, lies in the first segment.
// The workers take segments from a common list: a large one is partitioned,
// its upper part goes back to the list and the worker goes on with the
// lower; a small one gets its whole quicksort pass and its insertions (the
// first segment its sentinel too). The items end where one thread puts
// them; each worker writes the segments it holds only.
template <class TElement, class TGreater, class TLess>
void RunSortShared(std::vector<TElement> &list, int lo, int hi, const TGreater &greater, const TLess &less)
{
    const int width = ParallelWidth();
    if (hi - lo + 1 < SharedFrom || width < 2 || IsParallelWorker()) {
        RunSort(list, lo, hi, greater, less);
        return;
    }
    TElement *items = list.data();
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, int>> open{{lo, hi}}; // segments no worker holds yet
    int held = 0;                                    // segments workers hold
    int firstEnd = -1; // the first segment's end, when it is too short to hold the sentinel's range
    const auto finish = [&](int l, int h) {
        QuicksortPass(items, l, h, greater, less);
        if (l > lo) {
            InsertAbove(items, l, l + 1, h, greater);
        } else if (h >= qMin(hi, lo + 15)) {
            PlaceSentinel(items, lo, hi, less);
            InsertAbove(items, lo + 1, lo + 2, h, greater);
        } else {
            // The sentinel's range reaches into segments others hold: both
            // wait until every worker is done.
            std::lock_guard lock(mutex);
            firstEnd = h;
        }
    };
    ParallelFor(width, [&](int) {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return !open.empty() || held == 0; });
            if (open.empty())
                return;
            auto [l, h] = open.back();
            open.pop_back();
            ++held;
            lock.unlock();
            while (h - l + 1 > SplitAbove) {
                const int j = Partition(items, l, h, greater, less);
                {
                    std::lock_guard parts(mutex);
                    open.emplace_back(j + 1, h);
                }
                changed.notify_one();
                h = j;
            }
            finish(l, h);
            lock.lock();
            --held;
            if (held == 0 && open.empty())
                changed.notify_all();
        }
    });
    if (firstEnd >= 0) {
        PlaceSentinel(items, lo, hi, less);
        InsertAbove(items, lo + 1, lo + 2, firstEnd, greater);
    }
}

} // namespace

void SortItems(std::vector<TSortData *> &list, int lo, int hi, const TSortCompare &compare)
{
    const int count = int(list.size());
    if (count == 0 || lo < 0 || lo > hi || hi >= count)
        return;
    if (!compare.IsPlain(list, lo, hi)) {
        RunSort(
            list, lo, hi, [&](const TSortData *a, const TSortData *b) { return compare(*a, *b) > 0; },
            [&](const TSortData *a, const TSortData *b) { return compare(*a, *b) < 0; });
        return;
    }
    const TSortData &first = *list[size_t(lo)];
    if (!first.Keys.empty()) {
        const size_t keys = first.Keys.size();
        const int count = hi - lo + 1;
        std::vector<TPlainKey> columns(keys);
        for (size_t k = 0; k < keys; ++k) {
            columns[k].Ascending = first.Keys[k].Ascending;
            columns[k].Values.reserve(size_t(count));
        }
        std::vector<TPlainMultiEntry> entries;
        entries.reserve(size_t(count));
        for (int i = lo; i <= hi; ++i) {
            const TSortData &item = *list[size_t(i)];
            for (size_t k = 0; k < keys; ++k)
                columns[k].Values.push_back(compare.Numeric(int(k)) ? item.Keys[k].Value : double(item.Keys[k].Rank));
            entries.push_back(TPlainMultiEntry{item.RowKind, i - lo});
        }
        SortPlainMultiEntries(entries, columns);
        std::vector<TSortData *> sorted;
        sorted.reserve(entries.size());
        for (const TPlainMultiEntry &entry : entries)
            sorted.push_back(list[size_t(lo + entry.Index)]);
        std::copy(sorted.begin(), sorted.end(), list.begin() + lo);
        return;
    }
    // One column: its numbers, or the ranks of its texts.
    const double direction = first.Ascending ? 1 : -1;
    const bool numeric = compare.Numeric();
    std::vector<TPlainSortEntry> entries;
    entries.reserve(size_t(hi - lo + 1));
    for (int i = lo; i <= hi; ++i) {
        const TSortData &item = *list[size_t(i)];
        entries.push_back(TPlainSortEntry{direction * (numeric ? item.Value : double(item.Rank)), item.RowKind, i});
    }
    SortPlainEntries(entries);
    std::vector<TSortData *> sorted;
    sorted.reserve(entries.size());
    for (const TPlainSortEntry &entry : entries)
        sorted.push_back(list[size_t(entry.Index)]);
    std::copy(sorted.begin(), sorted.end(), list.begin() + lo);
}

namespace {

// Numbers that are no number (NaN) answer "greater" both ways: an order
// with them may contradict itself, and is sorted by one thread.
bool AnyNaN(const std::vector<double> &values)
{
    return std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); });
}

} // namespace

void SortPlainEntries(std::vector<TPlainSortEntry> &entries)
{
    if (entries.empty())
        return;
    const qint32 kind = entries.front().Kind;
    bool oneKind = true;
    bool consistent = true;
    for (const TPlainSortEntry &entry : entries) {
        oneKind = oneKind && entry.Kind == kind;
        consistent = consistent && !std::isnan(entry.Key);
    }
    const int hi = int(entries.size()) - 1;
    const auto sort = [&](const auto &greater, const auto &less) {
        if (consistent)
            RunSortShared(entries, 0, hi, greater, less);
        else
            RunSort(entries, 0, hi, greater, less);
    };
    // Where every row is of one kind, the kinds decide nothing.
    using TEntry = TPlainSortEntry;
    if (oneKind) {
        sort([](const TEntry &a, const TEntry &b) { return a.Key > b.Key; },
             [](const TEntry &a, const TEntry &b) { return a.Key < b.Key; });
        return;
    }
    sort([](const TEntry &a, const TEntry &b) { return a.Kind != b.Kind ? a.Kind > b.Kind : a.Key > b.Key; },
         [](const TEntry &a, const TEntry &b) { return a.Kind != b.Kind ? a.Kind < b.Kind : a.Key < b.Key; });
}

namespace {

// An entry of a one-key sort with its value beside it, so that comparisons
// read no other array.
struct TOneKeyEntry
{
    double Value;
    qint32 Kind;
    qint32 Index;
};

struct TOneKeyScratch
{
    std::vector<TOneKeyEntry> Entries;

    std::size_t Capacity() const { return Entries.capacity(); }
    void Clear() { Entries.clear(); }
};

} // namespace

void SortPlainMultiEntries(std::vector<TPlainMultiEntry> &entries, const std::vector<TPlainKey> &keys)
{
    if (entries.empty())
        return;
    if (keys.size() == 1) {
        // The same comparison and steps as below, on entries that carry
        // their value.
        const std::vector<double> &values = keys.front().Values;
        const int sign = keys.front().Ascending ? 1 : -1;
        TKeptScratch<TOneKeyScratch> scratch;
        std::vector<TOneKeyEntry> &keyed = scratch->Entries;
        keyed.reserve(entries.size());
        for (const TPlainMultiEntry &entry : entries)
            keyed.push_back(TOneKeyEntry{values[size_t(entry.Index)], entry.Kind, entry.Index});
        const auto compare = [sign](const TOneKeyEntry &a, const TOneKeyEntry &b) {
            if (a.Kind != b.Kind)
                return a.Kind - b.Kind;
            if (a.Value != b.Value)
                return sign * (a.Value < b.Value ? -1 : 1);
            return 0;
        };
        const auto greater = [&](const TOneKeyEntry &a, const TOneKeyEntry &b) { return compare(a, b) > 0; };
        const auto less = [&](const TOneKeyEntry &a, const TOneKeyEntry &b) { return compare(a, b) < 0; };
        if (AnyNaN(values))
            RunSort(keyed, 0, int(keyed.size()) - 1, greater, less);
        else
            RunSortShared(keyed, 0, int(keyed.size()) - 1, greater, less);
        for (size_t i = 0; i < keyed.size(); ++i)
            entries[i] = TPlainMultiEntry{keyed[i].Kind, keyed[i].Index};
        return;
    }
    const auto compare = [&keys](const TPlainMultiEntry &a, const TPlainMultiEntry &b) {
        if (a.Kind != b.Kind)
            return a.Kind - b.Kind;
        const size_t x = size_t(a.Index);
        const size_t y = size_t(b.Index);
        for (const TPlainKey &key : keys) {
            const double u = key.Values[x];
            const double v = key.Values[y];
            if (u != v)
                return (key.Ascending ? 1 : -1) * (u < v ? -1 : 1);
        }
        return 0;
    };
    const auto greater = [&](const TPlainMultiEntry &a, const TPlainMultiEntry &b) { return compare(a, b) > 0; };
    const auto less = [&](const TPlainMultiEntry &a, const TPlainMultiEntry &b) { return compare(a, b) < 0; };
    const bool consistent =
        std::none_of(keys.begin(), keys.end(), [](const TPlainKey &key) { return AnyNaN(key.Values); });
    if (consistent)
        RunSortShared(entries, 0, int(entries.size()) - 1, greater, less);
    else
        RunSort(entries, 0, int(entries.size()) - 1, greater, less);
}
