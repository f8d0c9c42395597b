#include "support/model/PictureBytes.h"

#include "support/platform/PngChunks.h"

#include <QBuffer>
#include <QImage>

QByteArray ImageBytes(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray OneColourPng(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray PngWithComment(const QByteArray &png, const QByteArray &comment)
{
    // The signature (8 bytes) and the header chunk (25) come first.
    return png.left(33) + PngChunk("tEXt", "Comment" + QByteArray(1, '\0') + comment) + png.mid(33);
}

QByteArray RtfOfLargePictures(int count, int side, int shownPixels)
{
    const QByteArray png = OneColourPng(side, side, qRgb(0, 128, 0));
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\pard ";
    for (int i = 0; i < count; ++i) {
        rtf += "{\\pict\\pngblip\\picw" + QByteArray::number(side) + "\\pich" + QByteArray::number(side) +
               "\\picwgoal" + QByteArray::number(shownPixels * 15) + "\\pichgoal" +
               QByteArray::number(shownPixels * 15) + " " +
               PngWithComment(png, "picture " + QByteArray::number(i)).toHex() + "}";
    }
    return rtf + "\\par}";
}

QSize ShownSizeOf(int index)
{
    return QSize(8 + (index * 37) % 193, 8 + (index * 53) % 131);
}

QByteArray RtfOfOnePicture(const QByteArray &png, int count)
{
    const QByteArray hex = png.toHex();
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\pard ";
    for (int i = 0; i < count; ++i) {
        const QSize shown = ShownSizeOf(i);
        rtf += "{\\pict\\pngblip\\picwgoal" + QByteArray::number(shown.width() * 15) + "\\pichgoal" +
               QByteArray::number(shown.height() * 15) + " " + hex + "}";
    }
    return rtf + "\\par}";
}
