#pragma once

#include <QByteArray>

// The file bytes of a plain image of width x height pixels in an image format
// Qt writes ("BMP", "PNG", "JPG"); the content does not matter to the tests.
QByteArray ImageBytes(int width, int height, const char *format = "BMP");

// A bitmap: the picture kind cells, columns and templates carry.
inline QByteArray BitmapBytes(int width, int height)
{
    return ImageBytes(width, height, "BMP");
}
