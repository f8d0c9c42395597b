#pragma once

#include <functional>

#include "model/GridRow.h"
#include "support/model/RowEdits.h"

class TCustomVorGrid;

// EditRowRecord on the control's sheet (support/model/RowEdits.h).
void EditRowRecord(TCustomVorGrid &grid, int row, const std::function<void(TGridRow &record)> &edit);
