/*
 * Passes each non-empty client rectangle to the sink and then tells the listeners, which are
 * removed by ids that are never handed out twice.
 */
#include "sheet/RepaintRecord.h"

#include <algorithm>

int TRepaintRecord::AddListener(TListener listener)
{
    const int id = m_nextId++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void TRepaintRecord::RemoveListener(int id)
{
    m_listeners.erase(
        std::remove_if(m_listeners.begin(), m_listeners.end(), [id](const auto &entry) { return entry.first == id; }),
        m_listeners.end());
}

void TRepaintRecord::Record(const std::optional<TSheetDamage> &damage, const QRect &rect)
{
    if (!rect.isEmpty() && m_sink)
        m_sink(rect);
    if (m_listeners.empty())
        return;
    const TRepaintEntry entry{damage, rect};
    // A listener may remove itself while it is told.
    const auto listeners = m_listeners;
    // The loop walks the copy, so a listener that another one removes during this round is still
    // called.
    for (const auto &[id, listener] : listeners)
        listener(entry);
}
