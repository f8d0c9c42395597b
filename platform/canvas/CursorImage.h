#pragma once

#include <QImage>
#include <QPoint>

#include <optional>

// The pointer as the window system draws it now: its picture (ARGB, alpha
// premultiplied) and its hot spot (pixels from the picture's top-left
// corner).
struct TCursorImage
{
    QImage Image;
    QPoint HotSpot;
};

// The current cursor of the screen, read through the X server's XFixes
// extension while Qt runs on X11 ("xcb"). Nothing where the platform gives
// nothing: Wayland, the offscreen platform, a server without XFixes.
std::optional<TCursorImage> CurrentCursorImage();
