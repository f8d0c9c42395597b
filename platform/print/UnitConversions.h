#pragma once

#include <QtGlobal>

class PrintDevice;

// Conversions between screen pixels, millimetres and inches, the current
// printer's metrics, and the print engine's rounding. 25.4 mm per inch; the
// screen resolution is ScreenDpi's, asked afresh on every call.
//
// Rounding is fixed per function: the screen conversions round to the nearest
// whole number with ties to even; the printer lengths use RoundHalfAway.

double ScreenPxToMMX(int pixels);   // not rounded
double ScreenPxToMMY(int pixels);   // rounded to whole millimetres, ties to even
double ScreenPxToInchX(int pixels); // not rounded
double ScreenPxToInchY(int pixels); // not rounded
int MMToScreenPxX(double millimetres);
int MMToScreenPxY(double millimetres);
int InchToScreenPxX(double inches);
int InchToScreenPxY(double inches);
int MMToScreenPxRound(double millimetres); // RoundHalfAway instead of ties to even

// The rounding of the screen conversions: nearest whole number, ties to even,
// whatever the floating-point rounding mode; saturates at the int range, NaN gives 0.
int RoundTiesEvenInt(double value);

// The value first rounded to four decimals (as a Currency amount, ties to even),
// then to a whole number with halves away from zero: 2.5 -> 3, -2.5 -> -3,
// 2.49996 -> 3. Values beyond the Currency range round half away directly and
// saturate at the int64 range; NaN gives 0.
qint64 RoundHalfAway(long double value);

// The printer the print engine draws on (PrintDevice::Current); nullptr when
// no printer is installed. Every printer-taking function below answers for
// "no printer" when given nullptr, so the engine can always pass
// PrinterHandle().
PrintDevice *PrinterHandle();

int PrinterDpiX(const PrintDevice *printer); // 96 without a printer
int PrinterDpiY(const PrintDevice *printer);
double PrinterScaleX(const PrintDevice *printer); // printer dots per screen pixel
double PrinterScaleY(const PrintDevice *printer);

// Physical page metrics of the current printer in its device pixels: the offset
// of the printable area from the paper's corner, and the whole paper. Without a
// printer: offset 0, paper 793 x 1122 (A4 at 96 dpi).
int PrinterOffsetX();
int PrinterOffsetY();
int PrinterPageWidthPx();
int PrinterPageHeightPx();

// Printer pixels per 100 mm (378 without a printer) and millimetres in printer
// pixels, both with RoundHalfAway.
int PrinterPxPer100MMX();
int PrinterPxPer100MMY();
int MMToPrinterPxX(double millimetres);
int MMToPrinterPxY(double millimetres);
