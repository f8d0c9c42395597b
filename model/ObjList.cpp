#include "model/ObjList.h"

#include "model/CellInfo.h"
#include "model/LineRuns.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
const char *const IndexError = "List index out of bounds (%1)";
const char *const CapacityError = "List capacity out of bounds (%1)";
const char *const CountError = "List count out of bounds (%1)";
} // namespace

TObjList::~TObjList()
{
    // Only this class's slots are released here; a subclass's Clear override is
    // not reachable from a base destructor, and no subclass needs one.
    m_list.reset();
    m_count = 0;
    m_capacity = 0;
}

void TObjList::Error(const char *format, int value) const
{
    throw EListError(QString::fromLatin1(format).arg(value));
}

int TObjList::Add(void *item)
{
    if (m_count == m_capacity)
        Grow();
    m_list[m_count] = item;
    return m_count++;
}

void TObjList::Insert(int index, void *item)
{
    if (index < 0 || index > m_count)
        Error(IndexError, index);
    if (m_count == m_capacity)
        Grow();
    std::memmove(&m_list[index + 1], &m_list[index], sizeof(void *) * size_t(m_count - index));
    m_list[index] = item;
    ++m_count;
}

void TObjList::Delete(int index)
{
    if (index < 0 || index >= m_count)
        Error(IndexError, index);
    --m_count;
    std::memmove(&m_list[index], &m_list[index + 1], sizeof(void *) * size_t(m_count - index));
}

void TObjList::IndexFault(int index) const
{
    Error(IndexError, index);
    // An override that returns still must not hand out a slot.
    std::abort();
}

void TObjList::Put(int index, void *item)
{
    if (index < 0 || index >= m_count)
        Error(IndexError, index);
    m_list[index] = item;
}

void TObjList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    if (newIndex < 0 || newIndex >= m_count)
        Error(IndexError, newIndex);
    void *item = Get(curIndex);
    m_list[curIndex] = nullptr;
    Delete(curIndex);
    Insert(newIndex, nullptr);
    m_list[newIndex] = item;
}

int TObjList::IndexOf(const void *item) const
{
    for (int i = 0; i < m_count; ++i) {
        if (m_list[i] == item)
            return i;
    }
    return -1;
}

int TObjList::LastIndexOf(const void *item) const
{
    for (int i = m_count - 1; i >= 0; --i) {
        if (m_list[i] == item)
            return i;
    }
    return -1;
}

void TObjList::InsertNils(int index, int count)
{
    if (index < 0 || index > m_count)
        Error(IndexError, index);
    if (count <= 0)
        return;
    if (qint64(m_count) + count > MaxListSize)
        Error(CountError, int(qMin<qint64>(qint64(m_count) + count, INT_MAX)));
    const int oldCount = m_count;
    if (m_count + count > m_capacity)
        SetCapacity(m_count + count);
    std::memmove(&m_list[index + count], &m_list[index], sizeof(void *) * size_t(oldCount - index));
    std::fill_n(&m_list[index], count, nullptr);
    m_count = oldCount + count;
}

void TObjList::DeleteRange(int index, int count)
{
    if (count <= 0)
        return;
    if (index < 0 || index >= m_count)
        Error(IndexError, index);
    if (qint64(index) + count > m_count)
        Error(IndexError, int(qMin<qint64>(qint64(index) + count - 1, INT_MAX)));
    std::memmove(&m_list[index], &m_list[index + count], sizeof(void *) * size_t(m_count - index - count));
    m_count -= count;
}

void TObjList::SetCapacity(int newCapacity)
{
    if (newCapacity < m_count || newCapacity > MaxListSize)
        Error(CapacityError, newCapacity);
    if (newCapacity == m_capacity)
        return;
    std::unique_ptr<void *[]> list;
    if (newCapacity > 0) {
        list.reset(new void *[size_t(newCapacity)]);
        std::copy_n(m_list.get(), m_count, list.get());
        std::fill_n(list.get() + m_count, newCapacity - m_count, nullptr);
    }
    m_list = std::move(list);
    m_capacity = newCapacity;
}

void TObjList::SetCount(int newCount)
{
    if (newCount < 0 || newCount > MaxListSize)
        Error(CountError, newCount);
    if (newCount > m_capacity)
        SetCapacity(newCount);
    if (newCount > m_count)
        std::fill_n(&m_list[m_count], newCount - m_count, nullptr);
    m_count = newCount;
}

void TObjList::Clear()
{
    SetCount(0);
    SetCapacity(0);
}

void TObjList::Grow()
{
    int delta = 4;
    if (m_capacity > 64)
        delta = m_capacity / 4;
    else if (m_capacity > 8)
        delta = 16;
    SetCapacity(m_capacity + delta);
}

// --- the cell list

TCellList::TCellList() = default;

TCellList::~TCellList()
{
    Clear();
}

void TCellList::SetCount(int count)
{
    if (count < 0 || count > TObjList::MaxListSize)
        throw EListError(QString::fromLatin1(CountError).arg(count));
    ++m_layout;
    for (size_t i = m_slots.size(); i-- > size_t(count);)
        m_slots[i].reset();
    if (m_slots.size() > size_t(count))
        m_slots.resize(size_t(count));
    m_count = count;
}

void TCellList::Put(int index, std::unique_ptr<TCellInfo> cell)
{
    if (index < 0 || index >= GetCount())
        throw EListError(QString::fromLatin1(IndexError).arg(index));
    if (size_t(index) >= m_slots.size()) {
        if (!cell)
            return;
        m_slots.resize(size_t(index) + 1);
    }
    // The old cell is freed after the slot holds the new one, so that nothing
    // its destructor does can find it in the list.
    std::unique_ptr<TCellInfo> old = std::exchange(m_slots[size_t(index)], std::move(cell));
}

std::unique_ptr<TCellInfo> TCellList::Take(int index)
{
    if (index < 0 || index >= GetCount())
        throw EListError(QString::fromLatin1(IndexError).arg(index));
    if (size_t(index) >= m_slots.size())
        return nullptr;
    ++m_layout;
    return std::move(m_slots[size_t(index)]);
}

std::unique_ptr<TCellInfo> *TCellList::SlotRun(int index, int count)
{
    if (index < 0 || count < 0 || index > GetCount() - count)
        throw EListError(QString::fromLatin1(IndexError).arg(index < 0 || index >= GetCount() ? index : index + count - 1));
    ++m_layout;
    // A run hands out real slots: the unstored empty tail becomes stored as
    // far as the run reaches.
    if (size_t(index) + size_t(count) > m_slots.size())
        m_slots.resize(size_t(index) + size_t(count));
    return m_slots.data() + index;
}

void TCellList::Clear()
{
    ++m_layout;
    for (size_t i = m_slots.size(); i-- > 0;)
        m_slots[i].reset();
    m_slots.clear();
    m_count = 0;
}

void TCellList::RemoveRun(int index, int count, std::vector<std::unique_ptr<TCellInfo>> &removed)
{
    if (index < 0 || count < 0 || index > GetCount() - count)
        throw EListError(QString::fromLatin1(IndexError).arg(index < 0 || index >= GetCount() ? index : index + count - 1));
    ++m_layout;
    const size_t begin = std::min(size_t(index), m_slots.size());
    const size_t end = std::min(size_t(index) + size_t(count), m_slots.size());
    for (size_t i = begin; i < end; ++i)
        if (m_slots[i])
            removed.push_back(std::move(m_slots[i]));
    m_slots.erase(m_slots.begin() + std::ptrdiff_t(begin), m_slots.begin() + std::ptrdiff_t(end));
    m_count -= count;
}

void TCellList::InsertRun(int index, int count, const std::function<void(qint64)> &step)
{
    if (index < 0 || count < 0 || index > GetCount() || count > TObjList::MaxListSize - GetCount())
        throw EListError(QString::fromLatin1(IndexError).arg(index));
    ++m_layout;
    // The count first: the slots stored never outnumber it.
    m_count += count;
    if (size_t(index) < m_slots.size()) {
        // The moved-from slots are the empty ones that come in.
        OpenPlacesInRuns(m_slots, size_t(index), size_t(count), SlotsPerRun, [&step](qint64 slots) {
            if (step)
                step(slots);
        });
    }
}

void TCellList::SwapSlots(std::vector<std::unique_ptr<TCellInfo>> &slots)
{
    ++m_layout;
    m_slots.swap(slots);
    m_count = int(m_slots.size());
}
