#pragma once

#include "support/model/Consistency.h"

class TCustomVorGrid;

// The model's invariants and the control's own (current index); every broken
// invariant is named in the failure.
void ExpectConsistent(const TCustomVorGrid &grid);
