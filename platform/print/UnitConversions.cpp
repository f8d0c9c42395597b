#include "platform/print/UnitConversions.h"


#include <cmath>
#include <limits>

#include "platform/text/Currency.h"
#include "platform/Dpi.h"
#include "platform/print/PrintDevice.h"

namespace {
constexpr double MMPerInch = 25.4;

// Pixels without a printer: A4 at 96 dots per inch.
constexpr int NoPrinterDpi = 96;
constexpr int NoPrinterPageWidth = 793;
constexpr int NoPrinterPageHeight = 1122;

int SaturatedInt(long double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<long double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<long double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

// Nearest whole number, ties to the even neighbour, whatever the floating-point
// environment's rounding mode.
double RoundTiesEven(double value)
{
    if (!std::isfinite(value))
        return value;
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction < 0.5)
        return below;
    if (fraction > 0.5)
        return below + 1;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

} // namespace

int RoundTiesEvenInt(double value)
{
    return SaturatedInt(RoundTiesEven(value));
}

double ScreenPxToMMX(int pixels)
{
    return pixels / double(ScreenDpi::X()) * MMPerInch;
}

double ScreenPxToMMY(int pixels)
{
    return RoundTiesEven(pixels / double(ScreenDpi::Y()) * MMPerInch);
}

double ScreenPxToInchX(int pixels)
{
    return pixels / double(ScreenDpi::X());
}

double ScreenPxToInchY(int pixels)
{
    return pixels / double(ScreenDpi::Y());
}

int MMToScreenPxX(double millimetres)
{
    return RoundTiesEvenInt(ScreenDpi::X() * millimetres / MMPerInch);
}

int MMToScreenPxY(double millimetres)
{
    return RoundTiesEvenInt(ScreenDpi::Y() * millimetres / MMPerInch);
}

int InchToScreenPxX(double inches)
{
    return RoundTiesEvenInt(ScreenDpi::X() * inches);
}

int InchToScreenPxY(double inches)
{
    return RoundTiesEvenInt(ScreenDpi::Y() * inches);
}

int MMToScreenPxRound(double millimetres)
{
    return SaturatedInt(RoundHalfAway(ScreenDpi::X() * millimetres / MMPerInch));
}

qint64 RoundHalfAway(long double value)
{
    if (std::isnan(value))
        return 0;
    // Within the Currency range the value is first cut to four decimals, so that
    // 2.49996 counts as 2.5.
    constexpr long double CurrencyLimit = 922337203685477.0L;
    if (std::fabs(value) < CurrencyLimit) {
        const qint64 units = Currency::FromDouble(value).Value; // ten-thousandths
        qint64 whole = units / 10000;                           // towards zero
        const qint64 firstDecimal = (units < 0 ? -units : units) % 10000 / 1000;
        if (firstDecimal >= 5)
            whole += units < 0 ? -1 : 1;
        return whole;
    }
    const long double rounded = std::round(value);        // halves away from zero
    constexpr long double Limit = 9223372036854775808.0L; // 2^63
    if (rounded >= Limit)
        return std::numeric_limits<qint64>::max();
    if (rounded < -Limit)
        return std::numeric_limits<qint64>::min();
    return qint64(rounded);
}

PrintDevice *PrinterHandle()
{
    return PrintDevice::Current();
}

int PrinterDpiX(const PrintDevice *printer)
{
    return printer ? printer->DpiX() : NoPrinterDpi;
}

int PrinterDpiY(const PrintDevice *printer)
{
    return printer ? printer->DpiY() : NoPrinterDpi;
}

double PrinterScaleX(const PrintDevice *printer)
{
    return PrinterDpiX(printer) / double(ScreenDpi::X());
}

double PrinterScaleY(const PrintDevice *printer)
{
    return PrinterDpiY(printer) / double(ScreenDpi::Y());
}

int PrinterOffsetX()
{
    const PrintDevice *printer = PrinterHandle();
    return printer ? printer->OffsetPx().x() : 0;
}

int PrinterOffsetY()
{
    const PrintDevice *printer = PrinterHandle();
    return printer ? printer->OffsetPx().y() : 0;
}

int PrinterPageWidthPx()
{
    const PrintDevice *printer = PrinterHandle();
    return printer ? printer->PageSizePx().width() : NoPrinterPageWidth;
}

int PrinterPageHeightPx()
{
    const PrintDevice *printer = PrinterHandle();
    return printer ? printer->PageSizePx().height() : NoPrinterPageHeight;
}

int PrinterPxPer100MMX()
{
    return SaturatedInt(RoundHalfAway(PrinterDpiX(PrinterHandle()) * 100.0L / 25.4L));
}

int PrinterPxPer100MMY()
{
    return SaturatedInt(RoundHalfAway(PrinterDpiY(PrinterHandle()) * 100.0L / 25.4L));
}

int MMToPrinterPxX(double millimetres)
{
    return SaturatedInt(RoundHalfAway(millimetres * PrinterPxPer100MMX() / 100.0L));
}

int MMToPrinterPxY(double millimetres)
{
    return SaturatedInt(RoundHalfAway(millimetres * PrinterPxPer100MMY() / 100.0L));
}
