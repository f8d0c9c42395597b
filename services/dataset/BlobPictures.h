#pragma once

#include <QByteArray>
#include <QString>

class QImage;

// Pictures of database fields written out in another picture format, and the
// metafile forms a bitmap can be wrapped into. Qt writes bitmaps and JPEG;
// metafiles are written here; GIF cannot be written at all, and a conversion
// to it is refused rather than saved empty.

// The six extensions a picture is saved under, lower case with the dot.
bool IsPictureExtension(const QString &extension);

// The bytes of a field saved under fileName, converted by the file's
// extension: the same kind of picture keeps its bytes, another kind is
// decoded and written anew (a metafile becomes a bitmap of its size first);
// bytes that hold no picture, an empty field and other extensions keep the
// bytes as they are. Raises Exception with the reason when the picture
// cannot be written in that format.
QByteArray ConvertBlobPicture(const QByteArray &bytes, const QString &fileName);

// An enhanced metafile (or a placeable Windows metafile) of the image's size
// in pixels (96 to the inch) that draws the image.
QByteArray EnhancedMetafileOfImage(const QImage &image);
QByteArray PlaceableMetafileOfImage(const QImage &image);
