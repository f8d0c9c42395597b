#include "platform/Dpi.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {
int g_overrideX = 0;
int g_overrideY = 0;

int ScreenValue(bool horizontal)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (QScreen *screen = app->primaryScreen()) {
            const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
            if (dpi > 0)
                return int(std::lround(dpi));
        }
    }
    return 96;
}
} // namespace

namespace ScreenDpi {
int X()
{
    return g_overrideX > 0 ? g_overrideX : ScreenValue(true);
}
int Y()
{
    return g_overrideY > 0 ? g_overrideY : ScreenValue(false);
}

void SetOverride(int dpiX, int dpiY)
{
    g_overrideX = dpiX;
    g_overrideY = dpiY;
}

void ClearOverride()
{
    SetOverride(0, 0);
}
} // namespace ScreenDpi
