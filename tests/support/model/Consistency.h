#pragma once

#include <QList>

#include "model/GridTypes.h"

class TSheetModel;

// The sheet's own structural check (cell list, positions, row records,
// columns, names, merges, formula list); every broken invariant is named in
// the failure. Tests call it after each structural change.
void ExpectConsistent(const TSheetModel &sheet);

// The merges as (top, left, bottom, right), in merge-list order.
QList<TGridRange> MergeRanges(const TSheetModel &sheet);

// The consistency check, and beyond it: the merge list holds exactly the shown
// cells whose span is more than one cell, and every covered cell lies inside
// the listed merge of its master. Format copies may leave entries that became
// single covered cells until the next refresh; those are skipped when allowed.
void ExpectMergesExact(const TSheetModel &sheet, bool allowStaleSingles = false);
