#pragma once

#include <QString>

#include "model/DataBinding.h"

// The text bound data shows at a position without a cell object: the bound
// master field's, else the field of the detail record shown there, else
// nothing.
inline QString BoundPositionText(const TGridDataBinding &seam, int row, int col)
{
    QString text;
    if (seam.MasterFieldText(row, col, text))
        return text;
    text.clear();
    if (seam.RecordIndexOfRow(row, col) != -1 && seam.DetailFieldText(row, col, text))
        return text;
    return QString();
}
