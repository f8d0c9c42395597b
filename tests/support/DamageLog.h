#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

#include "model/SheetObserver.h"

class TCustomVorGrid;

// A distinct strip outside the table that was asked to be repainted.
struct TTableEdgeDamage
{
    TCellSide Side = TCellSide::Left;
    TGridRange Cells;
    bool operator==(const TTableEdgeDamage &) const = default;
};

// What a sheet control asked to repaint, as its repaint record reported it.
// Cells are (column, row) points.
struct TGridDamage
{
    QList<QPoint> Cells;
    QList<TGridRange> Ranges;           // cell ranges, inclusive
    QList<int> RowsFrom;                // everything from this row down
    QList<int> ColsFrom;                // everything from this column right
    int WholeGrid = 0;                  // full repaints requested
    int ColumnTitleBar = 0;             // column-title bar repaints requested
    QList<TTableEdgeDamage> TableEdges; // distinct entries only
    // Client rectangles handed to the widget's update for cells, ranges,
    // lines and the control's own rectangles (right and bottom excluded).
    QList<QRect> Rects;

    bool IsEmpty() const
    {
        return Cells.isEmpty() && Ranges.isEmpty() && RowsFrom.isEmpty() && ColsFrom.isEmpty() && WholeGrid == 0 &&
               ColumnTitleBar == 0 && TableEdges.isEmpty() && Rects.isEmpty();
    }
};

// Listens to one control's repaint record for as long as both live.
class TDamageLog
{
public:
    explicit TDamageLog(TCustomVorGrid &grid);
    ~TDamageLog();
    TDamageLog(const TDamageLog &) = delete;
    TDamageLog &operator=(const TDamageLog &) = delete;

    const TGridDamage &Damage() const { return m_damage; }
    void Clear() { m_damage = TGridDamage(); }
    // The control is going (with its repaint record): nothing to remove.
    void Forget() { m_grid = nullptr; }

private:
    TCustomVorGrid *m_grid;
    int m_listener;
    TGridDamage m_damage;
};

// The log of a control, installed on first use and kept until the control
// is destroyed: damage before the first call is not in it.
TDamageLog &DamageOf(const TCustomVorGrid &grid);
