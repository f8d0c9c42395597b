/*
 * Walks along a sheet axis line by line, past lines that do not show. The two run functions share
 * the Shows test, while the other two weigh visibility and size differently, so they can judge the
 * same line differently.
 */
#include "model/AxisSteps.h"

#include "model/SheetAxis.h"

namespace {

bool Shows(const TSheetAxis &axis, int index)
{
    return axis.IsVisible(index) && axis.ShownSize(index) != 0;
}

} // namespace

int FirstOfHiddenRunBefore(const TSheetAxis &axis, int index)
{
    if (!axis.Contains(index))
        return index;
    while (index > 0 && !Shows(axis, index - 1))
        --index;
    return index;
}

int LastOfHiddenRunAfter(const TSheetAxis &axis, int index)
{
    if (!axis.Contains(index))
        return index;
    while (index < axis.Count() - 1 && !Shows(axis, index + 1))
        ++index;
    return index;
}

int NextVisibleLine(const TSheetAxis &axis, int index)
{
    if (!axis.Contains(index))
        return index;
    if (axis.IsVisible(index) && axis.ShownSize(index) > 0)
        return index;
    // IsVisible is not asked here, so a hidden line can be the answer.
    for (int next = index + 1; next < axis.Count(); ++next) {
        if (axis.ShownSize(next) > 0)
            return next;
    }
    return index;
}

int VisibleLineAtOrBefore(const TSheetAxis &axis, int index)
{
    if (!axis.Contains(index) || axis.IsVisible(index))
        return index;
    // Size is not asked here: a visible line of 0 pixels is accepted.
    for (int before = index - 1; before >= 0; --before) {
        if (axis.IsVisible(before))
            return before;
    }
    return index;
}
