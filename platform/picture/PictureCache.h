#pragma once

#include <QByteArray>
#include <QSize>

#include <memory>

class QPainter;
class QRectF;

// Pictures that come as bare file bytes and are drawn at whatever size
// their holder lays them out (those embedded in rich text). A raster
// picture is decoded within the raster caps of Picture, at the size it
// covers on the painter's device (never larger than its own), and that
// form is kept for the next paint; metafiles are kept as drawings. What is
// kept stays within a bound in bytes: the pictures drawn least recently go
// first, and one that alone exceeds the bound is drawn and not kept.
class PictureCache
{
public:
    explicit PictureCache(qint64 boundBytes);
    ~PictureCache();
    PictureCache(const PictureCache &) = delete;
    PictureCache &operator=(const PictureCache &) = delete;

    // The one cache of the program's embedded pictures.
    static PictureCache &Shared();
    // 64 MiB: one picture at the raster caps, or a screenful of pictures
    // many times over.
    static constexpr qint64 SharedBound = qint64(64) << 20;

    // The size in screen pixels that picture bytes declare, read from their
    // headers without decoding a pixel: the kinds Picture reads, and PNG.
    // Invalid when they declare none, or a raster beyond the caps.
    static QSize NaturalSize(const QByteArray &bytes);

    // Draws the picture stretched into target (painter coordinates). False
    // when the bytes hold no picture that can be drawn (unknown, damaged, or
    // beyond the caps): the caller draws its placeholder. An empty target
    // shows nothing and costs nothing.
    bool Draw(QPainter &painter, const QRectF &target, const QByteArray &bytes);

    // What the kept forms hold: decoded pixels, and the file bytes each is
    // kept under (a metafile counts its bytes twice: the file and its
    // parsed drawing). Never above Bound().
    qint64 HeldBytes() const;
    qint64 Bound() const;
    // How many times a picture was decoded or parsed since the cache was
    // made: a form found kept costs none.
    qint64 Decodes() const;
    void Clear();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
