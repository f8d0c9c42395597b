#pragma once

#include <QByteArray>
#include <QSize>

#include <functional>
#include <memory>

class QImage;
class QPainter;
class QRectF;
class QString;

// A picture as the sheet keeps it: the original file bytes, written back
// unchanged when the template is saved, and a decoded form for drawing.
// Bitmaps, JPEG, GIF and icons are raster images; enhanced and placeable
// Windows metafiles stay vector drawings and are drawn as such.
class Picture
{
public:
    enum class Kind { None, Bitmap, Jpeg, Gif, Icon, Emf, Wmf };

    Picture();
    ~Picture();
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;

    // Recognises the kind by its leading bytes and decodes it. Answers false
    // and leaves the picture empty when the bytes are not a picture it can read
    // (unknown kind, truncated or corrupt data).
    bool LoadFromBytes(const QByteArray &bytes);
    // The kinds LoadFromBytes reads, and PNG, read for its pixels and kept
    // as a bitmap of them (PictureFiles.h lists the files).
    bool LoadFromFile(const QString &path);
    // Why LoadFromFile refuses the file at path, for the user: it cannot be
    // read; it is no picture of a kind it reads, and the kinds it reads are
    // named; or it is such a picture, damaged or larger than the caps.
    static QString RefusalText(const QString &path);
    // A bitmap made of pixels rather than read (an image drawn for a cell):
    // its file bytes, a ".bmp" file of it, are made when first asked for. A
    // null image empties the picture.
    void AssignImage(const QImage &image);
    void Assign(const Picture &other);
    void Clear();

    bool IsEmpty() const;
    Kind GetKind() const;
    const QByteArray &Bytes() const; // the original file bytes

    // Natural size in screen pixels; for metafiles their frame converted at
    // the screen's resolution.
    QSize Size() const;
    int Width() const { return Size().width(); }
    int Height() const { return Size().height(); }
    // Raster form; metafiles are rendered once, at their natural size, on a
    // transparent background.
    const QImage &Image() const;
    // Stretched into target (painter coordinates); metafiles drawn as vectors.
    void Draw(QPainter &painter, const QRectF &target) const;

    std::function<void()> OnChange; // after every load, assign or clear

    // The largest raster form a picture gets, read, rendered or made from
    // it: a size beyond these caps is refused before a pixel is allocated.
    static bool FitsRasterCaps(QSize size);

    // Qt's image readers refuse an image whose pixels would take more than a
    // limit that holds for the whole process, for every image read in it.
    // The program's start sets it once, before anything is read, to what
    // the deepest form a reader gives within the raster caps takes (16 bits
    // a channel with alpha, 8 bytes a pixel): every picture within the caps
    // then decodes, whatever was read before it, and a file that makes a
    // reader go beyond them is refused.
    static void SetDecoderLimit();
    static constexpr int DecoderLimitMegabytes = 128;

    struct Decoded; // shared between assigned copies, never changed once built

private:
    void Changed();

    std::shared_ptr<const Decoded> m_data;
};
