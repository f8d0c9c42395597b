// Feeds arbitrary bytes to the decoding of database picture fields: as they
// come, and behind a graphic-field header whose count matches them (so that
// every input reaches the bitmap behind a header too); whatever decodes is
// drawn placed, stretched and tiled. The bytes are drawn too as rich text
// embeds pictures (PNG as well), through a picture cache: at one size, at
// smaller ones scaled from the form kept, larger again, and through a
// painter's scale, within a paint's budget too small for more than one
// form and by a paint that may make none. The bytes are also read as a
// picture of a cell (headers alone) and drawn, as the template's pictures
// are. Then a sheet whose bound field holds the bytes paints a cell object
// and a position without one. Any crash, hang, leak or unbounded allocation
// is a finding, and so is a picture answered without a size (a raster one,
// in the cache), a cache that keeps more than its bound, or a paint that
// makes nothing yet draws what it had not kept; refusals are not.

#include "model/DataBinding.h"
#include "model/VorColumn.h"
#include "platform/canvas/Canvas.h"
#include "platform/Dpi.h"
#include "platform/picture/PaintBudget.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureCache.h"
#include "render/CellMarks.h"
#include "render/CellPictures.h"
#include "sheet/VorGrids.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The field behind every position holds the current input.
class InputSeam : public TGridDataBinding
{
public:
    bool CellBlobBytes(int, int, QByteArray &bytes) const override
    {
        bytes = Bytes;
        return true;
    }
    QByteArray Bytes;
};

InputSeam *seam = nullptr;
TVorGrid *grid = nullptr;

QByteArray WithGraphicHeader(const QByteArray &bytes)
{
    QByteArray header(8, '\0');
    auto *u = reinterpret_cast<uchar *>(header.data());
    qToLittleEndian<quint16>(1, u);
    qToLittleEndian<quint16>(0x0100, u + 2);
    qToLittleEndian<quint32>(quint32(bytes.size()), u + 4);
    return header + bytes;
}

void Draw(const QByteArray &bytes)
{
    const std::unique_ptr<Picture> picture = BlobFieldPicture(bytes);
    if (!picture)
        return;
    if (picture->Width() <= 0 || picture->Height() <= 0)
        std::abort(); // a picture is answered only with a size
    (void)picture->Image();
    QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    QPainterCanvas canvas(painter);
    TPictureLook look;
    look.HorAlign = 2;
    look.VerAlign = 2;
    DrawPictureInBox(canvas, *picture, QRect(4, 4, 56, 56), look);
    look.Stretch = look.Fine = true;
    DrawPictureInBox(canvas, *picture, QRect(4, 4, 56, 30), look);
    look.Stretch = look.Fine = false;
    look.Tile = true;
    DrawPictureInBox(canvas, *picture, QRect(0, 0, 64, 64), look);
}

void DrawEmbedded(const QByteArray &bytes)
{
    // A bound of a few small pictures, so that what is kept is dropped too.
    static PictureCache cache(64 * 1024);
    const QSize natural = PictureCache::NaturalSize(bytes);
    QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    const bool drawn = cache.Draw(painter, QRectF(2, 2, 60, 60), bytes);
    if (drawn && !natural.isValid()) {
        // Only a metafile draws without a size: its frame may be empty, and
        // it is stretched into the box all the same.
        Picture metafile;
        if (!metafile.LoadFromBytes(bytes) ||
            (metafile.GetKind() != Picture::Kind::Emf && metafile.GetKind() != Picture::Kind::Wmf))
            std::abort();
    }
    // Smaller, knowing the largest size drawn (scaled from a form kept),
    // then larger than any kept (decoded again).
    cache.Draw(painter, QRectF(1, 1, 7.5, 3), bytes, QSizeF(60, 60));
    cache.Draw(painter, QRectF(0, 0, 3, 40), bytes, QSizeF(20, 200));
    cache.Draw(painter, QRectF(2, 2, 90, 70), bytes);
    painter.scale(0.25, 0.5);
    cache.Draw(painter, QRectF(0, 0, 64, 64), bytes);
    if (cache.HeldBytes() > cache.Bound())
        std::abort();
    painter.resetTransform();
    {
        // A budget of one form: the second size is refused, or was kept.
        const PicturePaintBudget budget(PicturePaintBudget::TMode::Make, 1);
        cache.Draw(painter, QRectF(0, 0, 33, 17), bytes);
        cache.Draw(painter, QRectF(0, 0, 17, 33), bytes);
    }
    const qint64 decodes = cache.Decodes();
    {
        const PicturePaintBudget keptOnly(PicturePaintBudget::TMode::KeptOnly);
        cache.Draw(painter, QRectF(0, 0, 41, 23), bytes);
    }
    if (cache.Decodes() != decodes)
        std::abort();
}

void DrawAsCellPicture(const QByteArray &bytes)
{
    Picture picture;
    if (!picture.LoadFromBytes(bytes))
        return;
    if (picture.Bytes() != bytes)
        std::abort(); // written back as it came
    QImage target(48, 48, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    const PicturePaintBudget budget;
    picture.Draw(painter, QRectF(1, 1, 46, 30));
    picture.Draw(painter, QRectF(0, 0, 5, 48));
    (void)picture.Image();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ScreenDpi::SetOverride(96, 96);
    grid = new TVorGrid;
    // A widget goes before the application object does.
    qAddPostRoutine([] {
        delete grid;
        grid = nullptr;
    });
    grid->SetCols(2);
    grid->SetRows(2);
    grid->resize(200, 200);
    grid->EnsureCell(0, 0)->SetStretch(true);
    grid->GetColumn(1)->SetTileGraphic(true);
    auto owned = std::make_shared<InputSeam>();
    seam = owned.get();
    grid->Model().SetDataBinding(std::move(owned));
    grid->SetAutoShowBlobField(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Draw(bytes);
    Draw(WithGraphicHeader(bytes));
    DrawEmbedded(bytes);
    DrawAsCellPicture(bytes);
    seam->Bytes = bytes;
    grid->InvalidateGrid();
    grid->PaintBackBuffer();
    return 0;
}
