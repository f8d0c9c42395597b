#include "render/CellPictures.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <QHash>

#include <initializer_list>
#include <mutex>

#include "model/DataBinding.h"
#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/picture/ImageList.h"
#include "platform/picture/Picture.h"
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

// bytes read, when they are a picture of one of the kinds asked for.
std::unique_ptr<Picture> Read(const QByteArray &bytes, std::initializer_list<Picture::Kind> kinds)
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

// The picture of a field's bytes, as BlobFieldPicture describes it.
std::unique_ptr<Picture> DecodeFieldPicture(const QByteArray &bytes)
{
    // The header's count must match the bytes that follow it
    // (IsGraphicBlobBytes), so a damaged header never reads past the data.
    if (IsGraphicBlobBytes(bytes))
        return Read(bytes.mid(GraphicHeaderSize), {Picture::Kind::Bitmap});
    MemoryStream stream(bytes);
    if (IsJPEGStream(stream)) {
        if (auto picture = Read(bytes, {Picture::Kind::Jpeg}))
            return picture;
    }
    if (IsGIFStream(stream)) {
        if (auto picture = Read(bytes, {Picture::Kind::Gif}))
            return picture;
    }
    if (IsEMFStream(stream) || IsPlaceableWMFStream(stream)) {
        if (auto picture = Read(bytes, {Picture::Kind::Emf, Picture::Kind::Wmf}))
            return picture;
    }
    if (IsBitmapStream(stream))
        return Read(bytes, {Picture::Kind::Bitmap});
    return nullptr;
}

// Field pictures read, by their bytes. A bound cell shows its field's
// picture on every paint, and reading its headers each time (a JPEG's to its
// end) would cost more than the painting; bytes that hold no picture are
// remembered as well. The pictures are decoded where they are drawn, by the
// program's picture cache. The most recently used are kept within a budget
// of bytes (the newest always, whatever its size).
class TFieldPictureCache
{
public:
    // The entry for bytes, decoded by decode when it is not kept; the
    // picture shares the kept one's decoded form.
    template <typename Decode>
    std::unique_ptr<Picture> Get(const QByteArray &bytes, Decode decode)
    {
        {
            std::lock_guard lock(m_lock);
            const auto found = m_entries.find(bytes);
            if (found != m_entries.end()) {
                found->LastUse = ++m_clock;
                return Copy(found->Shown.get());
            }
        }
        std::shared_ptr<const Picture> decoded = decode(bytes);
        std::lock_guard lock(m_lock);
        const qint64 cost = bytes.size();
        auto placed = m_entries.find(bytes);
        if (placed == m_entries.end()) {
            placed = m_entries.insert(bytes, Entry{decoded, cost, 0});
            m_cost += cost;
        }
        placed->LastUse = ++m_clock;
        Trim();
        return Copy(decoded.get());
    }

private:
    struct Entry
    {
        std::shared_ptr<const Picture> Shown; // nil: the bytes hold no picture
        qint64 Cost = 0;
        quint64 LastUse = 0;
    };
    static constexpr qint64 Budget = qint64(64) << 20;
    static constexpr int MaxEntries = 64;

    static std::unique_ptr<Picture> Copy(const Picture *kept)
    {
        if (!kept)
            return nullptr;
        auto picture = std::make_unique<Picture>();
        picture->Assign(*kept);
        return picture;
    }

    void Trim()
    {
        while (m_entries.size() > 1 && (m_cost > Budget || m_entries.size() > MaxEntries)) {
            auto oldest = m_entries.begin();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
                if (it->LastUse < oldest->LastUse)
                    oldest = it;
            m_cost -= oldest->Cost;
            m_entries.erase(oldest);
        }
    }

    std::mutex m_lock;
    QHash<QByteArray, Entry> m_entries;
    qint64 m_cost = 0;
    quint64 m_clock = 0;
};

} // namespace

std::unique_ptr<Picture> BlobFieldPicture(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    // Never destroyed: pictures may be painted until the very end.
    static TFieldPictureCache *const cache = new TFieldPictureCache;
    return cache->Get(bytes, [](const QByteArray &b) { return std::shared_ptr<const Picture>(DecodeFieldPicture(b)); });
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
    // A field's picture comes only with a size (Read).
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
