#include "support/DamageLog.h"

#include "sheet/VorGrids.h"

#include <QObject>

#include <map>
#include <memory>

TDamageLog::TDamageLog(TCustomVorGrid &grid) : m_grid(&grid)
{
    m_listener = grid.RepaintRecord().AddListener([this](const TRepaintEntry &entry) {
        TGridDamage &d = m_damage;
        if (!entry.Damage) {
            d.Rects.append(entry.Rect);
            return;
        }
        const TSheetDamage &damage = *entry.Damage;
        const auto addRect = [&] {
            if (!entry.Rect.isEmpty())
                d.Rects.append(entry.Rect);
        };
        switch (damage.Kind) {
        case TSheetDamage::TKind::Cell:
            d.Cells.append(QPoint(damage.Col, damage.Row));
            addRect();
            break;
        case TSheetDamage::TKind::Range:
            d.Ranges.append(damage.Range);
            addRect();
            break;
        case TSheetDamage::TKind::RowsFrom:
            d.RowsFrom.append(damage.Row);
            addRect();
            break;
        case TSheetDamage::TKind::ColsFrom:
            d.ColsFrom.append(damage.Col);
            addRect();
            break;
        case TSheetDamage::TKind::Whole:
            ++d.WholeGrid;
            break;
        case TSheetDamage::TKind::ColumnTitleBar:
            ++d.ColumnTitleBar;
            break;
        case TSheetDamage::TKind::TableEdge: {
            const TTableEdgeDamage strip{damage.Side, damage.Range};
            if (!d.TableEdges.contains(strip))
                d.TableEdges.append(strip);
            break;
        }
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
    TDamageLog &result = *log;
    logs.emplace(&grid, std::move(log));
    // The log goes with its control, which takes its listeners along.
    QObject::connect(&grid, &QObject::destroyed, [key = &grid] {
        auto entry = logs.find(key);
        if (entry == logs.end())
            return;
        entry->second->Forget();
        logs.erase(entry);
    });
    return result;
}
