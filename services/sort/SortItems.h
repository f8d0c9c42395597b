#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>


class TSheetModel;

// One key of a row that is sorted by several columns (grouping).
struct TSortValue
{
    QString Text;
    double Value = 0; // the number Text reads as; 0 for an empty text
    bool Ascending = true;
    int Col = -1;
    // Text order key (TextOrder::SortKey), made once the column is known to
    // sort as text; an offset into the list's key store.
    int KeyStart = 0;
    int KeyLength = 0;
    int Rank = 0; // the key's place among the column's distinct texts
};

// One row taking part in a sort, a grouping or a top-N filter.
struct TSortData
{
    double Value = 0; // the number Text reads as; 0 for an empty text
    bool Ascending = true;
    int KeyStart = 0;
    int KeyLength = 0;
    int Rank = 0;
    qint32 RowKind = 0; // see below
    int Position = 0;   // the item's place in the list as it was built
    int Col = -1;
    int Row = -1; // the row the item was built from
    QString Text; // the row's text in the sort column
    std::vector<TSortValue> Keys; // empty for a one-column sort
    // RowKind: the kind of the row (TRowInfo::Kind) when the item was built;
    // data rows come before group headers, headers before footers.
};

// Items and the keys their texts sort by. Items are sorted as pointers; the
// store keeps them in place.
class TSortList
{
public:
    TSortData &Add();
    int Count() const { return int(m_order.size()); }
    TSortData *At(int index) const { return m_order[size_t(index)]; }
    std::vector<TSortData *> &Order() { return m_order; }
    const std::vector<TSortData *> &Order() const { return m_order; }

    // Makes the text-order keys of every item's text (key < 0) or of key
    // number `key` of every item, and ranks the texts by them: equal texts
    // share a rank, and ranks run in text order.
    void MakeTextKeys(int key = -1);
    const char *KeyBytes(int start) const { return m_keys.constData() + start; }

private:
    // Items in blocks that never move, so that pointers stay valid.
    static constexpr int BlockSize = 512;
    std::vector<std::unique_ptr<TSortData[]>> m_blocks;
    int m_used = BlockSize; // items taken from the last block
    std::vector<TSortData *> m_order;
    QByteArray m_keys;
};

// The comparison of two items: the row kinds first, then the one text or the
// keys in turn, each by number or by text order and in its own direction,
// and the sheet's OnSortCompareFunc handler last when it is assigned.
// numeric holds one flag per key (one for a one-column sort); the keys of a
// text column are made (TSortList::MakeTextKeys) before it sorts.
class TSortCompare
{
public:
    TSortCompare(const TSheetModel &sheet, const TSortList &list, std::vector<bool> numeric);
    int operator()(const TSortData &a, const TSortData &b) const;

    // One column (every item without keys) and no handler: the comparison
    // depends on the row kind, the number or key and the direction alone.
    bool IsPlain(const std::vector<TSortData *> &items, int lo, int hi) const;
    bool Numeric(int key = 0) const { return key < int(m_numeric.size()) && m_numeric[size_t(key)]; }
    const TSortList &List() const { return m_list; }

private:
    int CompareOne(const QString &textA, double valueA, int keyA, int lenA, const QString &textB, double valueB,
                   int keyB, int lenB, bool ascending, bool numeric, int col) const;

    const TSheetModel &m_sheet;
    const TSortList &m_list;
    std::vector<bool> m_numeric;
};

int CompareSortItems(const TSortData &a, const TSortData &b, const TSortCompare &compare);

// What a comparison without a handler reads of a one-column item: its row
// kind, and its number or the rank of its text, negated for a descending
// sort. Sorting entries by kind, then key, takes the steps SortItems takes
// on the items they stand for, so the order comes out the same, equal items
// included. Index is the caller's (the row, the item's place).
struct TPlainSortEntry
{
    double Key = 0;
    qint32 Kind = 0;
    qint32 Index = 0;
};
void SortPlainEntries(std::vector<TPlainSortEntry> &entries);

// Several keys without a handler: the row kind, then each key's number or
// text rank (one per entry index) in the key's direction. Sorting these
// takes the steps SortItems takes on the items they stand for.
struct TPlainMultiEntry
{
    qint32 Kind = 0;
    qint32 Index = 0; // into each key's values
};
struct TPlainKey
{
    std::vector<double> Values;
    bool Ascending = true;
};
void SortPlainMultiEntries(std::vector<TPlainMultiEntry> &entries, const std::vector<TPlainKey> &keys);

// Ranks texts in text order (TextOrder): equal texts share a rank, ranks run
// from 0 in text order without gaps. One rank per text, in the given order.
std::vector<int> RankTexts(const std::vector<const QString *> &texts);
// The same into an array of the caller's (kept from call to call).
void RankTexts(const std::vector<const QString *> &texts, std::vector<int> &ranks);
// A number per text that two texts share exactly when they are equal, code
// unit by code unit.
std::vector<int> TextIds(const std::vector<const QString *> &texts);
void TextIds(const std::vector<const QString *> &texts, std::vector<int> &ids);

// Sorts the items lo .. hi (inclusive) of the list: a quicksort pass that
// leaves runs of up to 16 items, then an insertion pass with the smallest of
// the first 16 items as its sentinel. Not stable; the order of equal items is
// the one these steps give. Nothing unless 0 <= lo <= hi < count.
void SortItems(std::vector<TSortData *> &list, int lo, int hi, const TSortCompare &compare);
