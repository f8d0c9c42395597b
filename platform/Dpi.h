#pragma once

// The screen's logical resolution, the one source of "dots per inch" for every
// unit conversion. Tests pin it (96) so that sizes do not follow the machine.
namespace ScreenDpi {
int X();
int Y();
void SetOverride(int dpiX, int dpiY);
void ClearOverride();
} // namespace ScreenDpi
