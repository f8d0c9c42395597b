#pragma once

#include <QString>

#include <functional>
#include <memory>

// A growable, value-initialised (zero-filled) array of fixed-size records.
// Count is the number of records in use, Capacity the number allocated; both
// stay within MaxCount, the number of records whose stride fits in 2 GB.
template <class T>
class TRecordList
{
public:
    TRecordList() = default;
    TRecordList(const TRecordList &) = delete;
    TRecordList &operator=(const TRecordList &) = delete;

    static constexpr int RecordSize = int(sizeof(T));
    static constexpr int Stride = (RecordSize + 3) / 4 * 4;
    static constexpr int MaxCount = 0x7FFFFFFF / Stride;

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }

    // nil outside 0..Count-1.
    T *GetItem(int index) { return index >= 0 && index < m_count ? &m_data[index] : nullptr; }
    const T *GetItem(int index) const { return index >= 0 && index < m_count ? &m_data[index] : nullptr; }

    // Ignored when equal or above MaxCount; a shrink below Count drops the
    // records past the new end.
    void SetCapacity(int n)
    {
        if (n == m_capacity || n > MaxCount || n < 0)
            return;
        std::unique_ptr<T[]> data;
        const int kept = qMin(n, m_count);
        if (n > 0) {
            data.reset(new T[size_t(n)]());
            for (int i = 0; i < kept; ++i)
                data[i] = std::move(m_data[i]);
        }
        m_data = std::move(data);
        m_count = kept;
        m_capacity = n;
    }

    // Records between the old and the new Count start as value-initialised
    // (all zero for plain records).
    void SetCount(int n)
    {
        if (n == m_count || n < 0 || n > MaxCount)
            return;
        if (n > m_capacity)
            SetCapacity(n);
        for (int i = m_count; i < n; ++i)
            m_data[i] = T();
        for (int i = n; i < m_count; ++i)
            m_data[i] = T();
        m_count = n;
    }

private:
    std::unique_ptr<T[]> m_data;
    int m_count = 0;
    int m_capacity = 0;
};

// ELF hash of the key's UTF-16 code units, reduced to 0..size-1.
int NameHash(const QString &key, int size);
// The prime table size used for a requested size (see the .cpp for the rule).
int NextPrimeSize(int n);

// String-keyed open-addressing hash table with prime sizes, linear probing,
// a load factor of at most two thirds, and deletion that repairs the probe
// cluster instead of leaving tombstones. Keys compare exactly (the sheet
// upper-cases its keys before calling). Values are not owned unless a
// FreeValue routine is given.
class TNameList
{
public:
    using THashFunc = int (*)(const QString &key, int size);
    using TFreeValue = std::function<void(void *)>;

    explicit TNameList(int size, THashFunc hash = NameHash, TFreeValue freeValue = {});
    TNameList(const TNameList &) = delete;
    TNameList &operator=(const TNameList &) = delete;
    ~TNameList();

    // Nothing when the key is present (the old value stays) or the table is full.
    void Add(const QString &key, void *value);
    bool Find(const QString &key, void *&value) const;
    void *Find(const QString &key) const;
    void Delete(const QString &key);
    // Frees every value (FreeValue), empties every slot; the table size stays.
    void Clear();

    int GetCount() const { return m_count; }
    int GetTableSize() const { return m_slots->GetCount(); }

    // Every key with its value, in slot order (for consistency checks).
    template <class Fn>
    void ForEach(Fn fn) const
    {
        for (int i = 0; i < m_slots->GetCount(); ++i) {
            const TNameSlot *slot = m_slots->GetItem(i);
            if (slot->Used)
                fn(slot->Key, slot->Value);
        }
    }

private:
    struct TNameSlot
    {
        QString Key;
        void *Value = nullptr;
        bool Used = false;
    };
    using TSlotList = TRecordList<TNameSlot>;

    // The index holding key, or -1; freeSlot gets the first free slot met on
    // the probe (-1 when the table is full).
    int FindSlot(const QString &key, int &freeSlot) const;
    void Rehash(int newSize);

    int m_count = 0;
    TFreeValue m_freeValue;
    THashFunc m_hash;
    std::unique_ptr<TSlotList> m_slots;
};
