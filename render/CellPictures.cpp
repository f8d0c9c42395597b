#include "render/CellPictures.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <initializer_list>

#include "model/DataBinding.h"
#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/ImageList.h"
#include "platform/Picture.h"
#include "stream/PictureMagic.h"

TCellPictureChoice::TCellPictureChoice() = default;
TCellPictureChoice::~TCellPictureChoice() = default;
TCellPictureChoice::TCellPictureChoice(TCellPictureChoice &&) noexcept = default;
TCellPictureChoice &TCellPictureChoice::operator=(TCellPictureChoice &&) noexcept = default;

namespace {

// The database's graphic-field header: the words 1 and 0x0100, then the
// int32 count of the bytes after it.
constexpr int GraphicHeaderSize = 8;

bool HasSize(const Picture *picture)
{
    return picture && picture->Width() > 0 && picture->Height() > 0;
}

// bytes decoded, when they are a picture of one of the kinds asked for.
std::unique_ptr<Picture> Decoded(const QByteArray &bytes, std::initializer_list<Picture::Kind> kinds)
{
    auto picture = std::make_unique<Picture>();
    if (!picture->LoadFromBytes(bytes) || !HasSize(picture.get()))
        return nullptr;
    for (Picture::Kind kind : kinds) {
        if (picture->GetKind() == kind)
            return picture;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<Picture> BlobFieldPicture(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    // The header's count must match the bytes that follow it
    // (IsGraphicBlobBytes), so a damaged header never reads past the data.
    if (IsGraphicBlobBytes(bytes))
        return Decoded(bytes.mid(GraphicHeaderSize), {Picture::Kind::Bitmap});
    MemoryStream stream(bytes);
    if (IsJPEGStream(stream)) {
        if (auto picture = Decoded(bytes, {Picture::Kind::Jpeg}))
            return picture;
    }
    if (IsGIFStream(stream)) {
        if (auto picture = Decoded(bytes, {Picture::Kind::Gif}))
            return picture;
    }
    if (IsEMFStream(stream) || IsPlaceableWMFStream(stream)) {
        if (auto picture = Decoded(bytes, {Picture::Kind::Emf, Picture::Kind::Wmf}))
            return picture;
    }
    if (IsBitmapStream(stream))
        return Decoded(bytes, {Picture::Kind::Bitmap});
    return nullptr;
}

std::unique_ptr<Picture> CellBlobPicture(const TSheetModel &sheet, int row, int col)
{
    if (!sheet.GetAutoShowBlobField())
        return nullptr;
    QByteArray bytes;
    if (!sheet.DataBinding().CellBlobBytes(row, col, bytes))
        return nullptr;
    return BlobFieldPicture(bytes);
}

TCellPictureChoice ChooseCellPicture(const TSheetModel &sheet, const Picture *picture, int row, int col, int imageIndex)
{
    TCellPictureChoice choice;
    if (HasSize(picture)) {
        choice.Shown = picture;
        return choice;
    }
    // A field's picture comes only with a size (Decoded).
    choice.Made = CellBlobPicture(sheet, row, col);
    if (choice.Made) {
        choice.Shown = choice.Made.get();
        choice.FromField = true;
        return choice;
    }
    const TImageList *images = sheet.GetImages();
    if (images && imageIndex >= 0 && imageIndex < images->Count()) {
        // Transparent parts of the image show white, as on any bitmap.
        QImage bitmap(images->GetWidth(), images->GetHeight(), QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        {
            QPainter painter(&bitmap);
            painter.drawImage(QPoint(0, 0), images->GetBitmap(imageIndex));
        }
        choice.Made = std::make_unique<Picture>();
        choice.Made->AssignImage(bitmap);
        choice.Shown = choice.Made.get();
    }
    return choice;
}
