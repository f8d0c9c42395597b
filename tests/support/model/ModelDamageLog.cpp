#include "support/model/ModelDamageLog.h"

#include "model/SheetModel.h"

void TModelDamage::Record(const TSheetDamage &damage)
{
    switch (damage.Kind) {
    case TSheetDamage::TKind::Cell:
        Cells.append(QPoint(damage.Col, damage.Row));
        break;
    case TSheetDamage::TKind::Range:
        Ranges.append(damage.Range);
        break;
    case TSheetDamage::TKind::RowsFrom:
        RowsFrom.append(damage.Row);
        break;
    case TSheetDamage::TKind::ColsFrom:
        ColsFrom.append(damage.Col);
        break;
    case TSheetDamage::TKind::Whole:
        ++WholeGrid;
        break;
    case TSheetDamage::TKind::ColumnTitleBar:
        ++ColumnTitleBar;
        break;
    case TSheetDamage::TKind::Highlight:
        ++Highlights;
        break;
    case TSheetDamage::TKind::TableEdge: {
        const TTableEdgeDamage strip{damage.Side, damage.Range};
        if (!TableEdges.contains(strip))
            TableEdges.append(strip);
        break;
    }
    }
}

TModelDamageLog::TModelDamageLog(TSheetModel &sheet) : m_sheet(sheet)
{
    m_sheet.AddObserver(this);
}

TModelDamageLog::~TModelDamageLog()
{
    m_sheet.RemoveObserver(this);
}
