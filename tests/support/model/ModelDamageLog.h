#pragma once

#include <QList>
#include <QPoint>

#include "model/SheetObserver.h"

class TSheetModel;

// A distinct strip outside the table that was asked to be repainted.
struct TTableEdgeDamage
{
    TCellSide Side = TCellSide::Left;
    TGridRange Cells;
    bool operator==(const TTableEdgeDamage &) const = default;
};

// What a sheet model reported as damaged, in sheet positions. Cells are
// (column, row) points.
struct TModelDamage
{
    QList<QPoint> Cells;
    QList<TGridRange> Ranges;           // cell ranges, inclusive
    QList<int> RowsFrom;                // everything from this row down
    QList<int> ColsFrom;                // everything from this column right
    int WholeGrid = 0;                  // full repaints requested
    int ColumnTitleBar = 0;             // column-title bar repaints requested
    int Highlights = 0;                 // repaints of each view's focus look
    QList<TTableEdgeDamage> TableEdges; // distinct entries only

    bool IsEmpty() const
    {
        return Cells.isEmpty() && Ranges.isEmpty() && RowsFrom.isEmpty() && ColsFrom.isEmpty() && WholeGrid == 0 &&
               ColumnTitleBar == 0 && Highlights == 0 && TableEdges.isEmpty();
    }
    // Adds one report.
    void Record(const TSheetDamage &damage);
};

// Observes one sheet model for its own lifetime, which must end before the
// model's (declare it after the model).
class TModelDamageLog : public TSheetObserver
{
public:
    explicit TModelDamageLog(TSheetModel &sheet);
    ~TModelDamageLog() override;
    TModelDamageLog(const TModelDamageLog &) = delete;
    TModelDamageLog &operator=(const TModelDamageLog &) = delete;

    const TModelDamage &Damage() const { return m_damage; }
    void Clear() { m_damage = TModelDamage(); }

    void SheetDamaged(const TSheetDamage &damage) override { m_damage.Record(damage); }

private:
    TSheetModel &m_sheet;
    TModelDamage m_damage;
};
