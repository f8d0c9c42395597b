#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

class Canvas;

// The small pictures of pick-list values (bias directions, pen styles, brush
// styles, cursors): one picture per value name, drawn by the program. Every
// picture keeps its background colour at the pixel its list names, which is
// drawn transparent.
namespace PickListPictures {

// What a row's drop list shows: the names list, item height, extra width and
// the pixel of the transparent colour. Found by trimmed row name without
// regard to case.
struct TListLook
{
    const QStringList *Names = nullptr;
    int ItemHeight = 13;
    int ExtraWidth = 0;
    QPoint TransparentPixel;
};
// False for a row whose list has no pictures.
bool LookOfRow(const QString &rowName, TListLook &look);

// The picture of a value name ("psDash", "BSCROSS" ...; any case). A null
// image for a name without one.
QImage Picture(const QString &valueName);
// The picture with every pixel of the colour at pixel made transparent.
QImage Transparent(const QImage &picture, QPoint pixel);
// Draws item itemIndex of a row's list at the left of rect, vertically
// centred, inverted when selected; answers how far the item's text moves
// right (0 for a row without pictures).
int DrawItem(Canvas &canvas, const QString &rowName, int itemIndex, bool selected, const QRect &rect);

} // namespace PickListPictures
