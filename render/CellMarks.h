#pragma once

#include <QRect>
#include <QSize>
#include <QStringList>

#include "platform/Color.h"
#include "render/LayoutMap.h"

class Canvas;
class Picture;

// Marks and picture placement shared by the sheet's painters and the page
// renderer: pixel-exact, drawn by our own routines, the same on every
// machine.

// Graphic alignments: 0 near (left, top), 1 far (right, bottom), 2 centre.
// Centred boxes start (free space) div 2 in, rounded toward zero and not
// clamped, so a box larger than its area sticks out on both sides.
QRect PlaceBox(const QRect &area, int width, int height, int horAlign, int verAlign);

// The size a picture of natural size is drawn at in a box: its own size; the
// box's with stretch; with stretch and fine as well, the box's height or
// width with the proportions kept (integer arithmetic). A box of zero width
// or height stretches to nothing (the caller then draws nothing).
QSize FittedPictureSize(QSize natural, QSize box, bool stretch, bool fine);

// A check box mark in rect (squared and centred). state: 0 unchecked, 1
// checked, anything else grey-checked. A flat mark has a 1-pixel frame in
// the button shadow colour (button face when hot).
void DrawCheckBoxMark(Canvas &canvas, QRect rect, int state, bool enabled, bool flat, bool pushed, bool hot);

// The picture drawn at tileWidth x tileHeight over rect (layout units), as
// many times as it takes, cut at rect's right and bottom: composed once at
// rect's size and mapped onto the canvas in one piece. A picture, tile or
// rectangle of no size draws nothing.
void DrawGraphicTiled(Canvas &canvas, const Picture &picture, const QRect &rect, int tileWidth, int tileHeight,
                      const TLayoutMap &map = {});

// How a cell shows its picture in its graphic box.
struct TPictureLook
{
    bool Stretch = false;
    bool Fine = false; // with Stretch: keep the proportions
    bool Tile = false;
    bool Transparent = false; // bitmaps only: TransparentColor left out
    TColor TransparentColor = clBlack;
    int HorAlign = 0;
    int VerAlign = 0;
    // The size the picture is placed at before stretching (layout units);
    // empty: its own. A page gives it zoomed.
    QSize Natural;
    // The size of one tile; empty: the placed size.
    QSize TileSize;
};

// Draws picture in box (layout units) as look says, mapped onto the canvas
// by map; answers where it went (canvas pixels), empty when nothing was
// drawn (an empty picture, a box with no room).
QRect DrawPictureInBox(Canvas &canvas, const Picture &picture, const QRect &box, const TPictureLook &look,
                       const TLayoutMap &map = {});

// Radio marks are RadioMarkSize units square, one every RadioItemPitch
// units down the box; a click finds its item by the same pitch.
constexpr int RadioMarkSize = 12;
constexpr int RadioItemPitch = 15;

// Radio items down box from its top, one every 15 units: a 12-unit mark at
// the box's left, the caption 17 units in. Clipped to box. Answers what they
// cover: the widest caption + 17 wide, down to the last mark's bottom. box is
// in canvas pixels; a unit is unitX (unitY) canvas pixels (a page: its scale
// times the print zoom).
QRect DrawRadioItems(Canvas &canvas, const QRect &box, const QStringList &items, int checkedIndex,
                     double unitX = 1.0, double unitY = 1.0);
