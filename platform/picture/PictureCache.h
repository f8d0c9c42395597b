#pragma once

#include <QByteArray>
#include <QSize>
#include <QSizeF>

#include <memory>

class QPainter;
class QRectF;

// Pictures that come as bare file bytes and are drawn at whatever size
// their holder lays them out (those embedded in rich text). A raster
// picture is decoded within the raster caps of Picture, never larger than
// its own size, and what is drawn is a form at the size it covers on the
// painter's device, kept for the next paint; metafiles are kept as
// drawings.
//
// A picture is decoded once for all the sizes it is drawn at: a form of a
// new size is smooth-scaled from a form already kept that covers it (the
// smallest of at least twice its size or of the picture's own, where there
// is one), and only a size that none covers decodes the file again. Where the holder knows the
// largest size it draws the picture at, that one decode is made at twice it
// (within the picture's own size, and while a quarter of the bound holds
// it), so that every form is scaled down from at least twice its size, as
// a direct decode-and-scale would average it. Without that knowledge a
// decode made because the kept forms are too small is made at twice the
// largest of them at least: a picture drawn at ever larger sizes is decoded
// a few times at most.
//
// What is kept stays within a bound in bytes, counted as the heap holds it
// (pixels, the file's bytes once per picture, and each entry's own
// overhead): the forms drawn least recently go first, each before its
// picture's own entry, and a form that cannot be kept beside its picture's
// entry within the bound is drawn and dropped, evicting nothing.
class PictureCache
{
public:
    explicit PictureCache(qint64 boundBytes);
    ~PictureCache();
    PictureCache(const PictureCache &) = delete;
    PictureCache &operator=(const PictureCache &) = delete;

    // The one cache of the program's embedded pictures.
    static PictureCache &Shared();
    // One picture at the raster caps drawn at its own size (a form of
    // 64 MiB of pixels) with a file of up to 16 MiB, and a mebibyte for the
    // entries' overhead; or a screenful of pictures many times over.
    static constexpr qint64 SharedBound = (qint64(64) << 20) + (qint64(16) << 20) + (qint64(1) << 20);

    // The size in screen pixels that picture bytes declare, read from their
    // headers without decoding a pixel: the kinds Picture reads, and PNG.
    // Invalid when they declare none, or a raster beyond the caps.
    static QSize NaturalSize(const QByteArray &bytes);

    // Draws the picture stretched into target (painter coordinates). False
    // when the bytes hold no picture that can be drawn (unknown, damaged, or
    // beyond the caps): the caller draws its placeholder. An empty target
    // shows nothing and costs nothing. largest: the largest size (painter
    // units, each side on its own) at which the caller draws the same
    // picture elsewhere in the same drawing, when it knows it.
    bool Draw(QPainter &painter, const QRectF &target, const QByteArray &bytes, const QSizeF &largest = QSizeF());

    // What the kept forms and pictures take on the heap, as counted above.
    // Never above Bound().
    qint64 HeldBytes() const;
    qint64 Bound() const;
    // How many times a picture was decoded or parsed since the cache was
    // made: a form found kept, or scaled from one kept, costs none.
    qint64 Decodes() const;
    void Clear();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
