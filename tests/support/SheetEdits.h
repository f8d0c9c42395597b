#pragma once

#include <functional>

#include "model/GridRow.h"

class TCustomVorGrid;

// Changes a row's record as it is, the way grouping and filtering write it
// (no events, no repaint), then lays the rows out again.
void EditRowRecord(TCustomVorGrid &grid, int row, const std::function<void(TGridRow &record)> &edit);
