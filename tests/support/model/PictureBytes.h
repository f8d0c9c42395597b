#pragma once

#include <QByteArray>
#include <QRgb>

// The file bytes of a plain image of width x height pixels in an image format
// Qt writes ("BMP", "PNG", "JPG"); the content does not matter to the tests.
QByteArray ImageBytes(int width, int height, const char *format = "BMP");

// A bitmap: the picture kind cells, columns and templates carry.
inline QByteArray BitmapBytes(int width, int height)
{
    return ImageBytes(width, height, "BMP");
}

// A PNG of width x height pixels of one colour, 24 bits a pixel (what Qt
// decodes at four bytes a pixel): 4000 x 4000 pixels take some 56 KB.
QByteArray OneColourPng(int width, int height, QRgb colour);
// The PNG with a comment (a tEXt chunk) after its header: other bytes, the
// same pixels.
QByteArray PngWithComment(const QByteArray &png, const QByteArray &comment);

// Rich text of count pictures in one line, each side x side pixels of
// green, its own bytes (a comment of its own), shown at shownPixels x
// shownPixels screen pixels: what a template of large pictures shown small
// holds.
QByteArray RtfOfLargePictures(int count, int side, int shownPixels);
