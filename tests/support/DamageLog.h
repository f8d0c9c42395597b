#pragma once

#include <QList>
#include <QRect>

#include "support/model/ModelDamageLog.h"

class TCustomVorGrid;

// What a sheet control asked to repaint, as its repaint record reported it:
// the model's damage (TModelDamage), and the client rectangles handed to the
// widget's update for cells, ranges, lines and the control's own rectangles
// (right and bottom excluded).
struct TGridDamage : TModelDamage
{
    QList<QRect> Rects;

    bool IsEmpty() const { return TModelDamage::IsEmpty() && Rects.isEmpty(); }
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
