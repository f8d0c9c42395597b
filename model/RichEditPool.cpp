#include "model/RichEditPool.h"

#include "model/CellInfo.h"

#include <algorithm>

TRichEditPool::TLease::TLease(TLease &&other) noexcept
    : m_pool(other.m_pool), m_slot(other.m_slot), m_temporary(std::move(other.m_temporary))
{
    other.m_pool = nullptr;
    other.m_slot = -1;
}

TRichEditPool::TLease &TRichEditPool::TLease::operator=(TLease &&other) noexcept
{
    if (this != &other) {
        Release();
        m_pool = other.m_pool;
        m_slot = other.m_slot;
        m_temporary = std::move(other.m_temporary);
        other.m_pool = nullptr;
        other.m_slot = -1;
    }
    return *this;
}

TRichEditPool::TLease::~TLease()
{
    Release();
}

ICellRichEdit *TRichEditPool::TLease::Control() const
{
    if (m_temporary)
        return m_temporary.get();
    if (m_pool && m_slot >= 0)
        return m_pool->m_slots[size_t(m_slot)].Control.get();
    return nullptr;
}

void TRichEditPool::TLease::Release()
{
    if (!m_pool)
        return;
    if (m_temporary) {
        m_temporary.reset();
        --m_pool->m_temporaries;
    } else if (m_slot >= 0) {
        m_pool->m_slots[size_t(m_slot)].InUse = false;
    }
    m_pool = nullptr;
    m_slot = -1;
}

TRichEditPool::TRichEditPool(int limit) : m_limit(limit)
{
    // Slots are addressed by index, so growing never invalidates a lease;
    // reserving keeps the controls where they are all the same.
    m_slots.reserve(size_t(std::max(limit, 0)));
}

TRichEditPool::~TRichEditPool() = default;

TRichEditPool::TLease TRichEditPool::Acquire(const TMaker &maker)
{
    TLease lease;
    if (!maker)
        return lease;
    lease.m_pool = this;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (!m_slots[i].InUse) {
            m_slots[i].InUse = true;
            lease.m_slot = int(i);
            return lease;
        }
    }
    std::unique_ptr<ICellRichEdit> control = maker();
    if (!control) {
        lease.m_pool = nullptr;
        return lease;
    }
    if (int(m_slots.size()) < m_limit) {
        m_slots.push_back(TSlot{std::move(control), true});
        lease.m_slot = int(m_slots.size()) - 1;
    } else {
        lease.m_temporary = std::move(control);
        ++m_temporaries;
    }
    return lease;
}

int TRichEditPool::InUse() const
{
    int count = 0;
    for (const TSlot &slot : m_slots)
        count += slot.InUse ? 1 : 0;
    return count;
}

void TRichEditPool::Clear()
{
    m_slots.clear();
}
