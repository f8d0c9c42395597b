#pragma once

#include <cstddef>
#include <utility>

// Working memory of one kind kept from one call to the next: a large sort or
// row placement then finds its arrays mapped already instead of touching
// fresh pages, which on a busy machine cost more than the work itself.
// A call takes the kept arrays and gives them back when it ends, so a call
// started meanwhile (from a handler, on another sheet) works on arrays of
// its own. Arrays grown past MostItems are let go rather than kept.
// For the user-interface thread only. T provides Capacity() and Clear().
template <class T>
class TKeptScratch
{
public:
    static constexpr std::size_t MostItems = std::size_t(1) << 21;

    TKeptScratch() { std::swap(m_scratch, Kept()); }
    ~TKeptScratch()
    {
        if (m_scratch.Capacity() > MostItems)
            return;
        m_scratch.Clear();
        std::swap(m_scratch, Kept());
    }
    TKeptScratch(const TKeptScratch &) = delete;
    TKeptScratch &operator=(const TKeptScratch &) = delete;

    T *operator->() { return &m_scratch; }

private:
    static T &Kept()
    {
        static T kept;
        return kept;
    }

    T m_scratch;
};
