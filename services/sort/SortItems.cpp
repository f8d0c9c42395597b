#include "services/sort/SortItems.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <utility>

#include "model/SheetModel.h"
#include "platform/KeptScratch.h"
#include "platform/Prefetch.h"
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

void SortPlainEntries(std::vector<TPlainSortEntry> &entries)
{
    if (entries.empty())
        return;
    const qint32 kind = entries.front().Kind;
    const bool oneKind = std::all_of(entries.begin(), entries.end(),
                                     [kind](const TPlainSortEntry &entry) { return entry.Kind == kind; });
    const int hi = int(entries.size()) - 1;
    // Where every row is of one kind, the kinds decide nothing.
    if (oneKind) {
        RunSort(entries, 0, hi, [](const TPlainSortEntry &a, const TPlainSortEntry &b) {
            return a.Key < b.Key ? -1 : (a.Key > b.Key ? 1 : 0);
        });
        return;
    }
    RunSort(entries, 0, hi, [](const TPlainSortEntry &a, const TPlainSortEntry &b) {
        if (a.Kind != b.Kind)
            return a.Kind - b.Kind;
        return a.Key < b.Key ? -1 : (a.Key > b.Key ? 1 : 0);
    });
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
        RunSort(keyed, 0, int(keyed.size()) - 1, [sign](const TOneKeyEntry &a, const TOneKeyEntry &b) {
            if (a.Kind != b.Kind)
                return a.Kind - b.Kind;
            if (a.Value != b.Value)
                return sign * (a.Value < b.Value ? -1 : 1);
            return 0;
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            entries[i] = TPlainMultiEntry{keyed[i].Kind, keyed[i].Index};
        return;
    }
    RunSort(entries, 0, int(entries.size()) - 1, [&keys](const TPlainMultiEntry &a, const TPlainMultiEntry &b) {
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
    });
}
