#pragma once

#include <QRect>
#include <QSize>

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

// The picture drawn at tileWidth x tileHeight over rect, as many times as it
// takes, cut at rect's right and bottom.
void DrawGraphicTiled(Canvas &canvas, const Picture &picture, const QRect &rect, int tileWidth, int tileHeight);
