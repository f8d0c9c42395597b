#pragma once

#include <functional>
#include <memory>
#include <vector>

class ICellRichEdit;

// Hidden rich-text controls kept for reuse. A user takes one for the length
// of a paint, a measurement or a conversion and gives it back by dropping
// its lease. Up to Limit controls are kept; a request while all kept ones
// are taken and the pool is full gets a temporary control, freed with its
// lease. Everything runs on the user-interface thread: a nested paint or
// conversion simply takes the next free control.
class TRichEditPool
{
public:
    using TMaker = std::function<std::unique_ptr<ICellRichEdit>()>;

    // One control taken from the pool, given back (or freed, when temporary)
    // when the lease goes.
    class TLease
    {
    public:
        TLease() = default;
        TLease(TLease &&other) noexcept;
        TLease &operator=(TLease &&other) noexcept;
        ~TLease();
        TLease(const TLease &) = delete;
        TLease &operator=(const TLease &) = delete;

        // Nil when no rich-text control is installed.
        ICellRichEdit *Control() const;
        bool IsTemporary() const { return m_temporary != nullptr; }

    private:
        friend class TRichEditPool;
        void Release();

        TRichEditPool *m_pool = nullptr;
        int m_slot = -1;
        std::unique_ptr<ICellRichEdit> m_temporary;
    };

    explicit TRichEditPool(int limit);
    ~TRichEditPool();
    TRichEditPool(const TRichEditPool &) = delete;
    TRichEditPool &operator=(const TRichEditPool &) = delete;

    // A free kept control, a new kept one while the pool is below its limit,
    // else a temporary one. An empty maker gives an empty lease.
    TLease Acquire(const TMaker &maker);

    int Limit() const { return m_limit; }
    // Controls kept, taken ones among them, and temporary controls alive.
    int Kept() const { return int(m_slots.size()); }
    int InUse() const;
    int Temporaries() const { return m_temporaries; }
    // Frees the kept controls (none may be taken).
    void Clear();

private:
    struct TSlot
    {
        std::unique_ptr<ICellRichEdit> Control;
        bool InUse = false;
    };

    int m_limit;
    std::vector<TSlot> m_slots;
    int m_temporaries = 0;
};
