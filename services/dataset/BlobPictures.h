#pragma once

#include <QByteArray>
#include <QString>

class QImage;

// Pictures of database fields written out in another picture format, and the
// metafile and GIF forms a bitmap can be written in. Qt writes bitmaps and
// JPEG; metafiles are written here, GIF through giflib.

// The six extensions a picture is saved under, lower case with the dot.
bool IsPictureExtension(const QString &extension);

// The bytes of a field saved under fileName, converted by the file's
// extension: the same kind of picture keeps its bytes, another kind is
// decoded and written anew (a metafile becomes a bitmap of its size first);
// bytes of no picture kind this program reads, an empty field and other
// extensions keep the bytes as they are. Raises Exception with the reason
// when the picture cannot be written in that format, when bytes that their
// leading bytes call a picture do not read as one (damaged, or beyond the
// raster caps) and another kind is asked for, or when a graphic field's
// header holds no picture at all (an empty file is never written).
QByteArray ConvertBlobPicture(const QByteArray &bytes, const QString &fileName);

// An enhanced metafile (or a placeable Windows metafile) of the image's size
// in pixels (96 to the inch) that draws the image.
QByteArray EnhancedMetafileOfImage(const QImage &image);
QByteArray PlaceableMetafileOfImage(const QImage &image);
// A GIF of the image: its colours reduced to at most 256, dithered.
QByteArray GifOfImage(const QImage &image);
