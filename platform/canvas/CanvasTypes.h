#pragma once

#include "platform/Color.h"

#include <QRect>

// Drawing vocabulary shared by the canvas, the cell model and the stored
// templates. Ordinals of the pen and brush styles are stored in template
// files: never reorder.

enum TPenStyle : quint8 { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

// Binary raster operations of the pen (and of the fills drawn with it).
enum TPenMode : quint8 {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor,
};

enum TBrushStyle : quint8 {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

struct CanvasPen
{
    TColor Color = clBlack;
    int Width = 1; // device pixels; 0 draws as 1
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
    bool operator==(const CanvasPen &) const = default;
};

struct CanvasBrush
{
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    bool operator==(const CanvasBrush &) const = default;
};

// Text formats of Canvas::DrawText, with the values callers were written against.
enum : int {
    DT_TOP = 0x0000,
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004, // with DT_SINGLELINE only
    DT_BOTTOM = 0x0008,  // with DT_SINGLELINE only
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_EXPANDTABS = 0x0040,
    DT_NOCLIP = 0x0100,
    DT_EXTERNALLEADING = 0x0200,
    DT_CALCRECT = 0x0400,
    DT_NOPREFIX = 0x0800,
    DT_EDITCONTROL = 0x2000,
    DT_END_ELLIPSIS = 0x8000,
};

// Frame controls (check boxes, radio buttons, push buttons).
enum : int {
    DFC_BUTTON = 4,

    DFCS_BUTTONCHECK = 0x0000,
    DFCS_BUTTONRADIO = 0x0004,
    DFCS_BUTTON3STATE = 0x0008,
    DFCS_BUTTONPUSH = 0x0010,
    DFCS_INACTIVE = 0x0100,
    DFCS_PUSHED = 0x0200,
    DFCS_CHECKED = 0x0400,
    DFCS_FLAT = 0x4000,
    DFCS_MONO = 0x8000,
};

// Rectangles are QRects whose width and height count pixels: a stored
// rectangle (Left, Top, Right, Bottom), which excludes its right and bottom
// edges, is QRect(Left, Top, Right - Left, Bottom - Top). Keep to
// left()/top()/width()/height() and RightEdge()/BottomEdge() below; QRect's own
// right() and bottom() are the last pixel inside.
inline QRect MakeRect(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}
inline int RightEdge(const QRect &r)
{
    return r.left() + r.width();
} // exclusive
inline int BottomEdge(const QRect &r)
{
    return r.top() + r.height();
} // exclusive
