/*
 * Collects what a sheet control asks to repaint, in one log per control. DamageOf finds or creates
 * the log in a map keyed by the control's address, and the log's listener adds each repaint entry
 * to m_damage. When the control is destroyed, its log is told to forget it and then erased.
 */
#include "support/DamageLog.h"

#include "sheet/VorGrids.h"

#include <QObject>

#include <map>
#include <memory>

TDamageLog::TDamageLog(TCustomVorGrid &grid) : m_grid(&grid)
{
    m_listener = grid.RepaintRecord().AddListener([this](const TRepaintEntry &entry) {
        TGridDamage &d = m_damage;
        // Without model damage the entry is just a rectangle, kept even when empty.
        if (!entry.Damage) {
            d.Rects.append(entry.Rect);
            return;
        }
        const TSheetDamage &damage = *entry.Damage;
        d.Record(damage);
        // Only cells, ranges, lines and the focus look come with a rectangle
        // of their own.
        switch (damage.Kind) {
        case TSheetDamage::TKind::Highlight:
        case TSheetDamage::TKind::Cell:
        case TSheetDamage::TKind::Range:
        case TSheetDamage::TKind::RowsFrom:
        case TSheetDamage::TKind::ColsFrom:
            if (!entry.Rect.isEmpty())
                d.Rects.append(entry.Rect);
            break;
        default:
            break;
        }
    });
}

TDamageLog::~TDamageLog()
{
    if (m_grid)
        m_grid->RepaintRecord().RemoveListener(m_listener);
}

TDamageLog &DamageOf(const TCustomVorGrid &constGrid)
{
    // Listening changes nothing the control shows.
    TCustomVorGrid &grid = const_cast<TCustomVorGrid &>(constGrid);
    static std::map<const TCustomVorGrid *, std::unique_ptr<TDamageLog>> logs;
    auto found = logs.find(&grid);
    if (found != logs.end())
        return *found->second;
    auto log = std::make_unique<TDamageLog>(grid);
    // The log stays put on the heap, so this reference outlasts the move into the map.
    TDamageLog &result = *log;
    logs.emplace(&grid, std::move(log));
    // The log goes with its control, which takes its listeners along.
    QObject::connect(&grid, &QObject::destroyed, [key = &grid] {
        auto entry = logs.find(key);
        if (entry == logs.end())
            return;
        // QObject emits destroyed after the derived control is gone; without this, erasing the log
        // would call RemoveListener on a dead repaint record.
        entry->second->Forget();
        logs.erase(entry);
    });
    return result;
}
