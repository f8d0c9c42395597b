#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

#include <memory>

class Picture;
class QPainter;
class QRectF;

// The forms pictures are drawn from, made from their file bytes at the size
// they cover on the painter's device, and kept for the next paint within a
// bound: the program's one store of decoded pictures, for the pictures of
// cells, columns and the sheet's background (Picture) and those embedded in
// rich text, which come as bare bytes.
//
// Every form is one exact averaging (each pixel the mean of the pixels it
// covers) of a decoded form, never of another averaged one: a raster
// picture is decoded whole, a JPEG at the reduction Qt's reader would
// decode it at for that size (1/2, 1/4 or 1/8, through libjpeg's scaling),
// and the form at a size is what a direct decode at that size gives. A
// decoded form is kept once a picture is drawn at more than one size (or
// its holder says it draws it larger elsewhere), so that the other sizes
// are averaged from it without decoding again; a picture drawn at one size
// keeps that form alone.
//
// A metafile is parsed once for the sizes it is drawn at: its parsed
// drawing is kept and each size rendered from it; one whose parsed drawing
// would not fit a quarter of the bound has its rendering kept instead, at
// the largest size it is drawn at, and the smaller ones averaged from that.
// On devices that are not pixels (PDF, printers) a metafile is drawn as
// vectors, from its parse kept or made for that page.
//
// What is kept stays within a bound in bytes, counted as the heap holds it
// (pixels, the file's bytes once per picture, parsed drawings with the
// bitmaps decoded inside them, each entry's own overhead): the forms drawn
// least recently go first, each before its picture's own entry, and a form
// that cannot be kept beside its picture's entry within the bound is drawn
// and dropped, evicting nothing.
//
// Whatever is made costs the work of the paint's budget (PaintBudget.h):
// past it, or past the limits of one decode, the picture is refused.
class PictureCache
{
public:
    explicit PictureCache(qint64 boundBytes);
    ~PictureCache();
    PictureCache(const PictureCache &) = delete;
    PictureCache &operator=(const PictureCache &) = delete;

    // The one cache of the program's pictures.
    static PictureCache &Shared();
    // One picture at the raster caps drawn at its own size (a form of
    // 64 MiB of pixels) with a file of up to 16 MiB, and a mebibyte for the
    // entries' overhead; or a screenful of pictures many times over.
    static constexpr qint64 SharedBound = (qint64(64) << 20) + (qint64(16) << 20) + (qint64(1) << 20);

    // The size in screen pixels that picture bytes declare, read from their
    // headers without decoding a pixel: the kinds Picture reads, and PNG.
    // Invalid when they declare none, or a raster beyond the caps.
    static QSize NaturalSize(const QByteArray &bytes);

    enum class TDrawn {
        Drawn,      // drawn (or nothing of it shows)
        Refused,    // past the paint's budget or the limits of one decode
        Unreadable, // no picture that can be drawn: unknown, damaged, beyond the caps
    };

    // Draws the picture bytes hold stretched into target (painter
    // coordinates). An empty target shows nothing and costs nothing.
    // largest: the largest size (painter units, each side on its own) at
    // which the caller draws the same picture elsewhere in the same drawing,
    // when it knows it. Nothing is drawn unless the answer is Drawn: the
    // caller draws its placeholder.
    TDrawn Paint(QPainter &painter, const QRectF &target, const QByteArray &bytes, const QSizeF &largest = QSizeF());
    bool Draw(QPainter &painter, const QRectF &target, const QByteArray &bytes, const QSizeF &largest = QSizeF())
    {
        return Paint(painter, target, bytes, largest) == TDrawn::Drawn;
    }
    // The same for a picture of a cell, a column or the background.
    TDrawn Paint(QPainter &painter, const QRectF &target, const Picture &picture);
    // The picture at its own size, as Picture::Image gives it; null when it
    // cannot be made (refused, damaged, or a metafile beyond the caps).
    QImage NaturalImage(const Picture &picture);

    // What the kept forms and pictures take on the heap, as counted above.
    // Never above Bound().
    qint64 HeldBytes() const;
    qint64 Bound() const;
    // How many times a picture was decoded or parsed since the cache was
    // made: a form found kept, or averaged from one kept, costs none.
    qint64 Decodes() const;
    void Clear();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
