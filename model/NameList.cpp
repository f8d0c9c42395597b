/*
 * Maps string keys to untyped pointers in a hash table with linear probing. A search starts at the
 * key's hash and steps on until it meets the key or an unused slot, so no gap may open between a
 * key's start and its place. Add keeps free slots available by growing the table, and Delete
 * closes the gap it makes by placing the followers again. Values leave through the free callback,
 * if one was given, on Delete, Clear and destruction.
 */
#include "model/NameList.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The primes from 2 to 4099 (565 of them), built once at compile time.
constexpr int PrimeTableLimit = 4099;
// Count and limit belong together: too large a count leaves zeros at the end, which the assertion
// below catches, and too small a one would write past the array, which constant evaluation
// rejects.
constexpr int PrimeCount = 565;

constexpr std::array<int, PrimeCount> MakePrimeTable()
{
    std::array<int, PrimeCount> primes{};
    int found = 0;
    for (int n = 2; n <= PrimeTableLimit; ++n) {
        bool prime = true;
        // Trial division by the primes found so far is enough up to the square root of n.
        for (int i = 0; i < found && primes[i] * primes[i] <= n; ++i) {
            if (n % primes[i] == 0) {
                prime = false;
                break;
            }
        }
        if (prime)
            primes[found++] = n;
    }
    return primes;
}

constexpr std::array<int, PrimeCount> Primes = MakePrimeTable();
static_assert(Primes[PrimeCount - 1] == PrimeTableLimit, "the prime table ends at 4099");

} // namespace

int NameHash(const QString &key, int size)
{
    quint32 h = 0;
    for (QChar c : key) {
        h = (h << 4) + c.unicode();
        // The top four bits are folded into lower ones and then cleared, so the next shift loses
        // nothing. "AB" gives 65 * 16 + 66 = 1106, which is place 6 in a table of 11.
        const quint32 g = h & 0xF0000000u;
        if (g != 0) {
            h ^= g >> 24;
            h ^= g;
        }
    }
    return size > 0 ? int(h % quint32(size)) : 0;
}

// Sizes of 1 or less give 2, so a table gets at least two slots. 8 becomes 9 and then 11, the
// first table entry not below it.
int NextPrimeSize(int n)
{
    if (n == 2)
        return 2;
    if (n % 2 == 0)
        ++n;
    if (n <= PrimeTableLimit)
        return *std::lower_bound(Primes.begin(), Primes.end(), n);
    // Beyond the square of the table's last prime the table cannot prove
    // primality; such sizes are taken as they are.
    if (n > PrimeTableLimit * PrimeTableLimit)
        return n;
    for (int candidate = n;; candidate += 2) {
        const int limit = int(std::lround(std::sqrt(double(candidate))));
        bool divisible = false;
        // Candidates are odd, so the search starts behind the prime 2.
        for (int i = 1; i < PrimeCount && Primes[i] <= limit; ++i) {
            if (candidate % Primes[i] == 0) {
                divisible = true;
                break;
            }
        }
        if (!divisible)
            return candidate;
    }
}

TNameList::TNameList(int size, THashFunc hash, TFreeValue freeValue)
    : m_freeValue(std::move(freeValue)), m_hash(hash ? hash : NameHash), m_slots(std::make_unique<TSlotList>())
{
    m_slots->SetCount(NextPrimeSize(size));
}

TNameList::~TNameList()
{
    Clear();
}

// Returns the key's slot, or -1 if it is absent. freeSlot is set only when the probe ended at an
// unused slot; -1 in both means there is no room.
int TNameList::FindSlot(const QString &key, int &freeSlot) const
{
    freeSlot = -1;
    const int size = m_slots->GetCount();
    if (size <= 0)
        return -1;
    const int start = m_hash(key, size);
    int i = start;
    do {
        const TNameSlot *slot = m_slots->GetItem(i);
        if (!slot->Used) {
            freeSlot = i;
            return -1;
        }
        if (slot->Key == key)
            return i;
        i = (i + 1) % size;
    } while (i != start);
    return -1;
}

void TNameList::Add(const QString &key, void *value)
{
    int freeSlot = -1;
    // A key already present keeps its first value; the new one is neither stored nor passed to the
    // free callback.
    if (FindSlot(key, freeSlot) >= 0 || freeSlot < 0)
        return;
    TNameSlot *slot = m_slots->GetItem(freeSlot);
    slot->Key = key;
    slot->Value = value;
    slot->Used = true;
    ++m_count;
    const qint64 size = m_slots->GetCount();
    // Grows once more than two thirds are used: in a table of 7 the fifth key gives 15 > 14, and
    // the next size is NextPrimeSize(15) = 17.
    if (3 * qint64(m_count) > 2 * size)
        Rehash(NextPrimeSize(int(qMin<qint64>(2 * size + 1, TSlotList::MaxCount))));
}

void TNameList::Rehash(int newSize)
{
    // The old slots stay untouched until the new table is complete, so a
    // failed allocation leaves the table as it was.
    auto fresh = std::make_unique<TSlotList>();
    fresh->SetCount(newSize);
    // Without the full size the old table stays in use, merely more crowded.
    if (fresh->GetCount() != newSize)
        return;
    // Should filling the new table fail half-way, the old one comes back.
    struct TRollback
    {
        TNameList &List;
        std::unique_ptr<TSlotList> Old;
        int OldCount;
        bool Done = false;
        ~TRollback()
        {
            if (Done)
                return;
            List.m_slots = std::move(Old);
            List.m_count = OldCount;
        }
    } rollback{*this, std::move(m_slots), m_count};
    m_slots = std::move(fresh);
    m_count = 0;
    for (int i = 0; i < rollback.Old->GetCount(); ++i) {
        TNameSlot *slot = rollback.Old->GetItem(i);
        if (!slot->Used)
            continue;
        int freeSlot = -1;
        FindSlot(slot->Key, freeSlot);
        TNameSlot *target = m_slots->GetItem(freeSlot);
        // Copied, not moved, because the rollback may still need the old slot intact.
        target->Key = slot->Key;
        target->Value = slot->Value;
        target->Used = true;
        ++m_count;
    }
    rollback.Done = true;
}

// The result tells a stored null from a missing key, which the overload returning the pointer
// cannot.
bool TNameList::Find(const QString &key, void *&value) const
{
    int freeSlot = -1;
    const int index = FindSlot(key, freeSlot);
    value = index >= 0 ? m_slots->GetItem(index)->Value : nullptr;
    return index >= 0;
}

void *TNameList::Find(const QString &key) const
{
    void *value = nullptr;
    Find(key, value);
    return value;
}

void TNameList::Delete(const QString &key)
{
    int freeSlot = -1;
    const int index = FindSlot(key, freeSlot);
    if (index < 0)
        return;
    TNameSlot *slot = m_slots->GetItem(index);
    void *value = slot->Value;
    *slot = TNameSlot();
    --m_count;
    if (m_freeValue)
        m_freeValue(value);

    // Every later member of the probe cluster is placed again, so that a key
    // whose probe passed the freed slot stays findable.
    const int size = m_slots->GetCount();
    // With A in slot 3 and B, also hashed to 3, in slot 4, deleting A would end B's search at the
    // empty slot 3; placed again, B lands there. The walk stops at the first unused slot.
    for (int i = (index + 1) % size; m_slots->GetItem(i)->Used; i = (i + 1) % size) {
        TNameSlot moved = std::move(*m_slots->GetItem(i));
        *m_slots->GetItem(i) = TNameSlot();
        --m_count;
        Add(moved.Key, moved.Value);
    }
}

// The slots keep their number, so the list can be filled again at once.
void TNameList::Clear()
{
    for (int i = 0; i < m_slots->GetCount(); ++i) {
        TNameSlot *slot = m_slots->GetItem(i);
        if (!slot->Used)
            continue;
        void *value = slot->Value;
        *slot = TNameSlot();
        if (m_freeValue)
            m_freeValue(value);
    }
    m_count = 0;
}
