#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

#include "platform/Exception.h"

class TCellInfo;

// Raised by the lists for an index, count or capacity outside their range.
class EListError : public Exception
{
public:
    using Exception::Exception;
};

// A growable list of object references. It never owns its items: clearing or
// destroying it frees nothing. Every index is checked and a failed check leaves
// the list unchanged.
class TObjList
{
public:
    // The largest capacity (and count) a list accepts.
    static constexpr int MaxListSize = 0x7FFFFFF;

    TObjList() = default;
    TObjList(const TObjList &) = delete;
    TObjList &operator=(const TObjList &) = delete;
    virtual ~TObjList();

    int Add(void *item);
    void Insert(int index, void *item);
    void Delete(int index);
    void *Get(int index) const
    {
        if (index < 0 || index >= m_count)
            IndexFault(index);
        return m_list[index];
    }
    void Put(int index, void *item);
    void Move(int curIndex, int newIndex);
    int IndexOf(const void *item) const;
    // Last index of the item, searching from the end; -1 when absent.
    int LastIndexOf(const void *item) const;

    // Block operations for the sheet's restructuring: Count nil slots are
    // inserted at index (0..Count), or Count slots from index on are removed
    // (the items are not freed). Both check the whole range first.
    void InsertNils(int index, int count);
    void DeleteRange(int index, int count);

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    void SetCapacity(int newCapacity);
    void SetCount(int newCount);

    virtual void Clear();

protected:
    virtual void Grow();
    [[noreturn]] virtual void Error(const char *format, int value) const;

private:
    [[noreturn]] void IndexFault(int index) const;

    std::unique_ptr<void *[]> m_list;
    int m_count = 0;
    int m_capacity = 0;
};

// A TObjList whose items are of one type; the casts live here, once.
template <class T>
class TTypedObjList : public TObjList
{
public:
    int Add(T *item) { return TObjList::Add(item); }
    void Insert(int index, T *item) { TObjList::Insert(index, item); }
    T *Get(int index) const { return static_cast<T *>(TObjList::Get(index)); }
    void Put(int index, T *item) { TObjList::Put(index, item); }
    T *operator[](int index) const { return Get(index); }
};

// The sheet's cell objects at index Row x Cols + Col; an empty slot is a
// position without a cell object. Unlike the object lists it owns its cells:
// a slot that is emptied, overwritten or dropped frees its cell.
class TCellList
{
public:
    TCellList();
    ~TCellList();
    TCellList(const TCellList &) = delete;
    TCellList &operator=(const TCellList &) = delete;

    // nil outside 0..Count-1 as well as for an empty slot; never raises.
    TCellInfo *GetItem(int index) const
    {
        return index >= 0 && size_t(index) < m_slots.size() ? m_slots[size_t(index)].get() : nullptr;
    }
    int GetCount() const { return m_count; }
    // New slots are empty; slots that go free their cells, the last first.
    void SetCount(int count);
    // Frees the cell the slot held. Raises EListError outside 0..Count-1.
    void Put(int index, std::unique_ptr<TCellInfo> cell);
    std::unique_ptr<TCellInfo> Take(int index);
    // The slots index .. index + count - 1 themselves, for the sheet's moves
    // of whole rows. Raises EListError when the run leaves the list.
    std::unique_ptr<TCellInfo> *SlotRun(int index, int count);
    // Frees every cell, the last slot first.
    void Clear();
    // Whole rows out and in, the slots behind them moved along in place: the
    // cells of index .. index + count - 1 are handed to `removed` (in slot
    // order) and those slots go; count empty slots come in at index.
    void RemoveRun(int index, int count, std::vector<std::unique_ptr<TCellInfo>> &removed);
    // The slots behind index move along from the far end, SlotsPerRun at a
    // time, and step, when given, hears each run's count.
    void InsertRun(int index, int count, const std::function<void(qint64)> &step = {});
    static constexpr int SlotsPerRun = 1 << 18;
    // Exchanges the slots for others of any count (restructuring builds the
    // new layout aside and swaps it in).
    void SwapSlots(std::vector<std::unique_ptr<TCellInfo>> &slots);
    // Counts the changes that may move cells to other slots or free them
    // wholesale (every call above but Put and GetItem): what is kept by
    // position (the formulas' operands) is valid while it stays the same.
    quint64 Layout() const { return m_layout; }

private:
    // Slots from m_slots.size() to m_count - 1 are empty and not stored: a
    // sheet of many rows with few cell objects (a bound list) costs no
    // memory for the rows below its last cell.
    std::vector<std::unique_ptr<TCellInfo>> m_slots;
    int m_count = 0;
    quint64 m_layout = 0;
};
