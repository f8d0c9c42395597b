#pragma once

class TSheetAxis;

// Stepping over rows or columns that do not show. A line "shows" when it is
// visible and its shown size is not 0; a hidden line (grouping, filtering,
// a hidden column) and a 0-pixel line do not. Indexes outside the axis are
// answered as they came.

// Moves towards line 0 while the line just before does not show; the first
// line of that run (index itself when the line before shows).
int FirstOfHiddenRunBefore(const TSheetAxis &axis, int index);
// index when the next line shows or index is the last line; else the last
// line of the run of lines after index that do not show.
int LastOfHiddenRunAfter(const TSheetAxis &axis, int index);
// index when it is visible with a size above 0; else the first later line
// whose size to show with is above 0 (the stored size of a hidden line);
// index when there is none.
int NextVisibleLine(const TSheetAxis &axis, int index);
// index when it is visible; else the nearest visible line before it; index
// when there is none.
int VisibleLineAtOrBefore(const TSheetAxis &axis, int index);
