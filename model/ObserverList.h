#pragma once

#include <algorithm>
#include <vector>

// The listeners of one subject, in the order they were added, none twice.
//
// A callback may add and remove listeners, its own and others, and may
// destroy what it removed: a listener removed during a notification is not
// called again by it (nor by any notification it nests in), and one added
// during a notification is first called by the next. Removal during a
// notification leaves a hole that the outermost notification closes.
//
// Thread contract: the user-interface thread only.
template <class T>
class TObserverList
{
public:
    void Add(T *listener)
    {
        if (listener && std::find(m_items.begin(), m_items.end(), listener) == m_items.end())
            m_items.push_back(listener);
    }
    void Remove(T *listener)
    {
        const auto it = std::find(m_items.begin(), m_items.end(), listener);
        if (it == m_items.end() || !listener)
            return;
        if (m_depth > 0) {
            *it = nullptr;
            m_holes = true;
        } else {
            m_items.erase(it);
        }
    }
    bool Contains(const T *listener) const
    {
        return listener && std::find(m_items.begin(), m_items.end(), listener) != m_items.end();
    }
    bool IsEmpty() const
    {
        return std::all_of(m_items.begin(), m_items.end(), [](const T *item) { return item == nullptr; });
    }

    // Calls call(listener) for every listener present when the notification
    // began and still present when its turn comes.
    template <class F>
    void Notify(F &&call)
    {
        const TDepth depth(*this);
        const size_t count = m_items.size();
        for (size_t i = 0; i < count; ++i) {
            if (T *listener = m_items[i])
                call(*listener);
        }
    }

private:
    class TDepth
    {
    public:
        explicit TDepth(TObserverList &list) : m_list(list) { ++m_list.m_depth; }
        ~TDepth()
        {
            if (--m_list.m_depth == 0 && m_list.m_holes) {
                std::erase(m_list.m_items, nullptr);
                m_list.m_holes = false;
            }
        }
        TDepth(const TDepth &) = delete;
        TDepth &operator=(const TDepth &) = delete;

    private:
        TObserverList &m_list;
    };

    std::vector<T *> m_items;
    int m_depth = 0;
    bool m_holes = false;
};
