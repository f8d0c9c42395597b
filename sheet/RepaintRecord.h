#pragma once

#include <QRect>

#include <functional>
#include <optional>
#include <vector>

#include "model/SheetObserver.h"

// What the sheet control did with one piece of damage: the client rectangle
// it handed to the widget's update (right and bottom edges excluded), empty
// when none of it lies in the client area. Damage is missing for a client
// rectangle that the control invalidated itself.
struct TRepaintEntry
{
    std::optional<TSheetDamage> Damage;
    QRect Rect;
};

// The path every repaint of the sheet control takes: damage reported by the
// model becomes exact client rectangles, handed to the widget's update.
// Listeners hear of every entry (tests, and later the paint code's
// statistics); the record keeps nothing itself.
class TRepaintRecord
{
public:
    using TListener = std::function<void(const TRepaintEntry &entry)>;

    // An update of a client rectangle (the widget's update(rect)); nothing
    // happens while no sink is set.
    void SetSink(std::function<void(const QRect &rect)> sink) { m_sink = std::move(sink); }
    // Answers an id for RemoveListener.
    int AddListener(TListener listener);
    void RemoveListener(int id);

    // Hands rect (already cut to the client area) to the sink and tells the
    // listeners; an empty rect goes to the listeners only.
    void Record(const std::optional<TSheetDamage> &damage, const QRect &rect);

private:
    std::function<void(const QRect &rect)> m_sink;
    std::vector<std::pair<int, TListener>> m_listeners;
    int m_nextId = 1;
};
