#include "grid/VorGrids.h"

#include "platform/UnitConversions.h"

#include <climits>
#include <cmath>

namespace {
// Rounds ties to even; values beyond the int range (from damaged files) stop at its ends.
int RoundToPixels(double units)
{
    if (!(units == units))
        return 0;
    return int(std::nearbyint(qBound(double(INT_MIN), units, double(INT_MAX))));
}
} // namespace

// Screen pixels and the sheet's unit. Heights and top/bottom margins use the
// vertical resolution, widths and left/right margins the horizontal one.

int TCustomVorGrid::MMToPixelsX(double mm) const { return MMToScreenPxX(mm); }
int TCustomVorGrid::MMToPixelsY(double mm) const { return MMToScreenPxY(mm); }
int TCustomVorGrid::InchToPixelsX(double inches) const { return InchToScreenPxX(inches); }
int TCustomVorGrid::InchToPixelsY(double inches) const { return InchToScreenPxY(inches); }
double TCustomVorGrid::PixelsToMMX(int pixels) const { return ScreenPxToMMX(pixels); }
double TCustomVorGrid::PixelsToMMY(int pixels) const { return ScreenPxToMMY(pixels); }
double TCustomVorGrid::PixelsToInchX(int pixels) const { return ScreenPxToInchX(pixels); }
double TCustomVorGrid::PixelsToInchY(int pixels) const { return ScreenPxToInchY(pixels); }

double TCustomVorGrid::PixelsToUnitsX(int pixels) const
{
    switch (m_unitType) {
    case utMillimeter:
        return PixelsToMMX(pixels);
    case utInch:
        return PixelsToInchX(pixels);
    default:
        return pixels;
    }
}

double TCustomVorGrid::PixelsToUnitsY(int pixels) const
{
    switch (m_unitType) {
    case utMillimeter:
        return PixelsToMMY(pixels);
    case utInch:
        return PixelsToInchY(pixels);
    default:
        return pixels;
    }
}

int TCustomVorGrid::UnitsToPixelsX(double units) const
{
    switch (m_unitType) {
    case utMillimeter:
        return MMToPixelsX(units);
    case utInch:
        return InchToPixelsX(units);
    default:
        return RoundToPixels(units);
    }
}

int TCustomVorGrid::UnitsToPixelsY(double units) const
{
    switch (m_unitType) {
    case utMillimeter:
        return MMToPixelsY(units);
    case utInch:
        return InchToPixelsY(units);
    default:
        return RoundToPixels(units);
    }
}
