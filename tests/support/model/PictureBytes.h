#pragma once

#include <QByteArray>
#include <QRgb>
#include <QSize>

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

// The size in screen pixels at which RtfOfOnePicture shows its picture the
// index-th time: no two of the first thousands alike, from 8 to 200 pixels
// wide and 8 to 138 high.
QSize ShownSizeOf(int index);
// Rich text of one picture shown count times in one paragraph, each time at
// a size of its own (ShownSizeOf), each with its own copy of the bytes: what
// a template of one picture drawn at many sizes holds.
QByteArray RtfOfOnePicture(const QByteArray &png, int count);
