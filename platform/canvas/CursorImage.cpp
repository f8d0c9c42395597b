#include "platform/canvas/CursorImage.h"

#include <QGuiApplication>

// The X headers come last: their macros (None, Bool, Status, ...) would
// collide with names in Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

// Cursors are small pictures; a larger answer is no cursor we can use.
constexpr int LargestCursor = 1024;

Display *QtDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace

std::optional<TCursorImage> CurrentCursorImage()
{
    Display *display = QtDisplay();
    if (!display)
        return std::nullopt;
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase))
        return std::nullopt;
    XFixesCursorImage *cursor = XFixesGetCursorImage(display);
    if (!cursor)
        return std::nullopt;
    std::optional<TCursorImage> result;
    const int width = cursor->width;
    const int height = cursor->height;
    if (width > 0 && height > 0 && width <= LargestCursor && height <= LargestCursor && cursor->pixels) {
        TCursorImage image;
        image.Image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        // One pixel per unsigned long, ARGB in its low 32 bits.
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.Image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = QRgb(cursor->pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFFFu);
        }
        image.HotSpot = QPoint(cursor->xhot, cursor->yhot);
        result = std::move(image);
    }
    XFree(cursor);
    return result;
}
