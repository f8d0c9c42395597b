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
// unchanged when the template is saved, and what their headers declare.
// Nothing is decoded until the picture is drawn: then at the size it covers
// on the device, through the program's picture cache (PictureCache.h),
// within the budget of the paint (PaintBudget.h). Bitmaps, JPEG, GIF and
// icons are raster images; enhanced and placeable Windows metafiles are
// vector drawings.
class Picture
{
public:
    enum class Kind { None, Bitmap, Jpeg, Gif, Icon, Emf, Wmf };

    Picture();
    ~Picture();
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;

    // Recognises the kind by its leading bytes and reads its header, nothing
    // decoded. Answers false and leaves the picture empty when the bytes are
    // not a picture it can read: an unknown kind, headers cut short or
    // damaged, a size beyond the caps. Damage past the headers shows when
    // the picture is drawn (it draws nothing).
    bool LoadFromBytes(const QByteArray &bytes);
    // As LoadFromBytes, and the file (one the user picks) must decode; a PNG
    // is read for its pixels and kept as a bitmap of them (PictureFiles.h
    // lists the files).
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

    // Natural size in screen pixels, from the headers; for metafiles their
    // frame converted at the screen's resolution; a GIF's canvas.
    QSize Size() const;
    int Width() const { return Size().width(); }
    int Height() const { return Size().height(); }
    // The picture at its natural size (metafiles rendered on a transparent
    // background); null when it cannot be made: damaged, refused by the
    // paint's budget, or a metafile frame beyond the caps.
    QImage Image() const;
    // Stretched into target (painter coordinates), made at the size target
    // covers on the painter's device. A picture the paint's budget or the
    // limits of one decode refuse is drawn as the budget's placeholder;
    // false when nothing of the picture was drawn.
    bool Draw(QPainter &painter, const QRectF &target) const;
    // Whether one decode of it keeps within the limits of one decode (a
    // JPEG's scans and work); one past them is drawn as refused, never
    // decoded, and goes into a PDF no more than onto a screen.
    bool WithinDecodeLimits() const;
    // Whether other holds this very picture (one load, or its copies).
    bool IsSameAs(const Picture &other) const { return m_data == other.m_data; }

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

    struct Data; // shared between assigned copies, never changed once built

private:
    friend class PictureCache;
    void Changed();

    std::shared_ptr<const Data> m_data;
};
