#pragma once

#include <QRect>

class QPainter;

// The classic three-dimensional edges of buttons and frames, in the system
// colours: each border is one pixel wide, the outer one around the inner one.
enum : unsigned {
    BDR_RAISEDOUTER = 0x0001, // 3-D light, dark shadow
    BDR_SUNKENOUTER = 0x0002, // shadow, highlight
    BDR_RAISEDINNER = 0x0004, // highlight, shadow
    BDR_SUNKENINNER = 0x0008, // dark shadow, 3-D light
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
};

enum : unsigned {
    BF_LEFT = 0x0001,
    BF_TOP = 0x0002,
    BF_RIGHT = 0x0004,
    BF_BOTTOM = 0x0008,
    BF_TOPLEFT = BF_TOP | BF_LEFT,
    BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT,
    BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM,
    BF_ADJUST = 0x2000, // r shrinks by the borders drawn on the sides drawn
};

// Draws the borders of edge on the sides that flags name, along the inside of
// r (right and bottom excluded, as every rectangle of the canvas): the
// top-left colour on the top and left sides, the bottom-right colour on the
// others. Colours are the fixed system palette's.
void DrawEdge(QPainter &painter, QRect &r, unsigned edge, unsigned flags);
