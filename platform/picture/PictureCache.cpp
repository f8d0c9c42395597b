#include "platform/picture/PictureCache.h"

#include "platform/picture/PaintBudget.h"
#include "platform/picture/Picture_p.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

#include <list>
#include <mutex>
#include <vector>

namespace {

// What is kept of a picture: one entry of its own (what its header
// declares), then its decoded forms (by reduction), a metafile's parsed
// drawing, and the forms drawn from them (by size).
enum class TRole { Picture, Decoded, Parsed, Drawn };

struct Key
{
    QByteArray Bytes;
    size_t BytesHash = 0;
    TRole Role = TRole::Picture;
    QSize Size; // Drawn, and a metafile's rendering kept as Decoded
    int Eighths = 0;

    bool operator==(const Key &other) const
    {
        if (Role != other.Role || Size != other.Size || Eighths != other.Eighths || BytesHash != other.BytesHash ||
            Bytes.size() != other.Bytes.size())
            return false;
        // Copies of one array (a picture and its cell's copy) compare at once.
        return Bytes.constData() == other.Bytes.constData() || Bytes == other.Bytes;
    }
};

size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.BytesHash, int(key.Role), key.Size.width(), key.Size.height(), key.Eighths);
}

Key KeyOf(const QByteArray &bytes, size_t hash, TRole role = TRole::Picture, QSize size = QSize(), int eighths = 0)
{
    return Key{bytes, hash, role, size, eighths};
}

Key KeyOf(const Key &picture, TRole role, QSize size = QSize(), int eighths = 0)
{
    return KeyOf(picture.Bytes, picture.BytesHash, role, size, eighths);
}

// A metafile's parsed drawing.
struct TParsed
{
    std::unique_ptr<QSvgRenderer> Svg;
    std::unique_ptr<WmfDocument> Wmf;

    void Draw(QPainter &painter, const QRectF &target) const
    {
        if (Svg)
            Svg->render(&painter, target);
        else if (Wmf)
            Wmf->Play(painter, target);
    }
};

struct Entry
{
    Key Id;
    // A picture's own entry.
    TPictureHeader Header;
    bool Damaged = false; // decoded or parsed once, and nothing came of it
    QSize FirstSize;      // the first size drawn: another one means sizes vary
    bool SizesVary = false;
    std::vector<Key> Kept; // its other entries (their Bytes left empty)
    // A decoded or drawn form; Source: made by the decoder or renderer itself
    // (a decoded form, or one drawn at its own size), which other sizes may
    // be averaged from.
    QImage Image;
    bool Source = false;
    // A parsed metafile.
    std::shared_ptr<TParsed> Parsed;
    qint64 Cost = 0;
};

using EntryList = std::list<Entry>;

// What the heap takes for a block asked for n bytes: the C library's chunks
// carry a word of their own and come in steps of 16 bytes, 32 at least; a
// block from 128 KiB up is mapped in pages of its own.
qint64 HeapBlock(qint64 n)
{
    if (n >= (qint64(128) << 10))
        return (n + 16 + 4095) & ~qint64(4095);
    return qMax<qint64>(32, (n + 8 + 15) & ~qint64(15));
}

// What every entry costs besides what it holds: its node in the list; its
// node in the index (a key and a position), whose table keeps at most half
// its slots in use, in blocks that grow by steps; its key in its picture's
// list of the entries kept.
const qint64 EntryOverhead = HeapBlock(qint64(sizeof(Entry)) + 2 * qint64(sizeof(void *))) +
                             2 * qint64(sizeof(Key) + sizeof(EntryList::iterator) + 1) + 2 * qint64(sizeof(Key));
// The private part of a QImage, which its pixels hang from.
constexpr qint64 ImageHeader = 256;

qint64 FormCost(const QImage &image)
{
    if (image.isNull())
        return EntryOverhead;
    return EntryOverhead + HeapBlock(ImageHeader) + HeapBlock(image.sizeInBytes()) +
           (image.colorCount() > 0 ? HeapBlock(16 + 4 * qint64(image.colorCount())) : 0);
}

// A picture's own entry: the file's bytes, one copy, which its forms share.
qint64 PictureCost(const QByteArray &bytes)
{
    return EntryOverhead + HeapBlock(16 + qMax(bytes.capacity(), bytes.size()) + 1);
}

// The device pixels target covers, at least one each way.
QSize DeviceSize(const QPainter &painter, const QRectF &target)
{
    const QRectF device = painter.deviceTransform().mapRect(target);
    // A side of 10.0000001 pixels from a scaled layout is 10.
    constexpr double Slack = 1e-3;
    return QSize(qMax(1, qCeil(device.width() - Slack)), qMax(1, qCeil(device.height() - Slack)));
}

// A device of pixels, which takes a metafile as a rendering; any other
// (PDF, printers, recordings) takes its vectors.
bool IsPixelDevice(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    if (!device)
        return true;
    const int type = device->devType();
    return type == QInternal::Image || type == QInternal::Pixmap || type == QInternal::Widget;
}

// The work of rendering a metafile at size: its records played, and the
// pixels filled.
qint64 RenderWork(const TPictureHeader &header, QSize size)
{
    return header.Work / 4 + qint64(size.width()) * size.height();
}

} // namespace

struct PictureCache::Impl
{
    explicit Impl(qint64 bound) : Bound(bound) {}

    EntryList::iterator Find(const Key &key)
    {
        const auto found = Index.constFind(key);
        return found == Index.cend() ? Entries.end() : found.value();
    }

    // Now the most recently drawn.
    void Touch(EntryList::iterator entry) { Entries.splice(Entries.begin(), Entries, entry); }

    EntryList::iterator Keep(Entry &&entry)
    {
        Entries.push_front(std::move(entry));
        Held += Entries.front().Cost;
        Index.insert(Entries.front().Id, Entries.begin());
        return Entries.begin();
    }

    // Drops the least recently drawn until what is kept fits the bound. A
    // picture's entry is touched after its other entries at every draw, so
    // that they go before it.
    void Trim()
    {
        while (Held > Bound && !Entries.empty()) {
            const Entry &last = Entries.back();
            if (last.Id.Role != TRole::Picture) {
                const auto picture = Find(KeyOf(last.Id, TRole::Picture));
                Q_ASSERT(picture != Entries.end());
                if (picture != Entries.end()) {
                    std::erase_if(picture->Kept, [&](const Key &k) {
                        return k.Role == last.Id.Role && k.Size == last.Id.Size && k.Eighths == last.Id.Eighths;
                    });
                }
            }
            Q_ASSERT(last.Kept.empty());
            Held -= last.Cost;
            Index.remove(last.Id);
            Entries.pop_back();
        }
    }

    // Keeps what was made for picture, when the picture is kept and it fits
    // beside it; else it is used and dropped, evicting nothing.
    EntryList::iterator KeepFor(Entry &picture, bool pictureKept, Entry &&entry)
    {
        if (!pictureKept || entry.Cost + picture.Cost > Bound)
            return Entries.end();
        picture.Kept.push_back(KeyOf(QByteArray(), 0, entry.Id.Role, entry.Id.Size, entry.Id.Eighths));
        return Keep(std::move(entry));
    }

    // A form of the picture's pixels; source: made from a decode or a
    // rendering, not averaged from another form.
    void KeepForm(Entry &picture, bool pictureKept, const Key &key, const QImage &image, bool source)
    {
        Entry entry;
        entry.Id = key;
        entry.Image = image;
        entry.Source = source;
        entry.Cost = FormCost(image);
        KeepFor(picture, pictureKept, std::move(entry));
    }

    // Whether the paint may spend work now; a refusal is counted.
    static bool Afford(qint64 work)
    {
        PicturePaintBudget *budget = PicturePaintBudget::Current();
        if (!budget || budget->Spend(work))
            return true;
        budget->NoteRefused(true);
        return false;
    }

    // Notes that a size was asked of picture; sizes vary from the second.
    static void NoteSize(Entry &picture, QSize size)
    {
        if (!picture.FirstSize.isValid())
            picture.FirstSize = size;
        else if (picture.FirstSize != size)
            picture.SizesVary = true;
    }

    // The form drawnKey names, when it is kept (now drawn most recently);
    // when it is not, its size is noted as asked of picture.
    bool FoundForm(Entry &picture, const Key &drawnKey, QImage &form)
    {
        if (const auto found = Find(drawnKey); found != Entries.end()) {
            Touch(found);
            form = found->Image;
            return true;
        }
        NoteSize(picture, drawnKey.Size);
        return false;
    }

    // The raster picture at size (within its natural size), from a form
    // kept, averaged from a decoded form kept, or decoded. largest: the
    // largest size the caller draws it at.
    PictureCache::TDrawn Form(Entry &picture, bool pictureKept, QSize size, QSize largest, QImage &form)
    {
        const TPictureHeader &header = picture.Header;
        const Key drawnKey = KeyOf(picture.Id, TRole::Drawn, size);
        if (FoundForm(picture, drawnKey, form))
            return TDrawn::Drawn;
        const int eighths = DecodeEighths(header, size);
        const QSize decodedSize = DecodedSize(header, eighths);
        // A decoded image that covers the canvas and is drawn at its own size
        // is its own form (in 32 bits a pixel), kept as the form of that size.
        const bool whole = header.Kind == Picture::Kind::Jpeg || header.Placed == QRect(QPoint(0, 0), header.Natural);
        const bool ownSize = whole && size == decodedSize;
        const Key decodedKey = KeyOf(picture.Id, TRole::Decoded, QSize(), eighths);
        QImage decoded;
        qint64 work = 0;
        auto found = Find(decodedKey);
        if (found == Entries.end() && whole) {
            found = Find(KeyOf(picture.Id, TRole::Drawn, decodedSize));
            if (found != Entries.end() && !found->Source)
                found = Entries.end();
        }
        if (found != Entries.end()) {
            Touch(found);
            decoded = found->Image;
            work = ScaleWork(decoded);
        } else {
            work = DecodeWork(header, eighths) + qint64(decodedSize.width()) * decodedSize.height();
        }
        if (!Afford(work))
            return TDrawn::Refused;
        if (decoded.isNull()) {
            ++Decodes;
            decoded = DecodeRaster(picture.Id.Bytes, header, eighths);
            if (decoded.isNull()) {
                picture.Damaged = true; // not tried again
                return TDrawn::Unreadable;
            }
            // Kept once the picture shows at more than one size, while a
            // quarter of the bound holds it: the other sizes are averaged
            // from it.
            if (!ownSize && (picture.SizesVary || largest != size) && FormCost(decoded) <= Bound / 4) {
                KeepForm(picture, pictureKept, decodedKey, decoded, true);
            }
        }
        // Pixels of 32 bits that cover the canvas are averaged by Qt's own
        // smoothing, what its readers do at a size; the others (one bit, a
        // palette, grey, a GIF's frame on its canvas) by an exact averaging
        // that reads them as they are, without a copy of 32 bits.
        const bool deep = decoded.depth() == 32;
        if (ownSize)
            form = decoded.convertToFormat(decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                     : QImage::Format_RGB32);
        else if (whole && deep)
            form = decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        else if (header.Kind == Picture::Kind::Jpeg)
            form = AreaScaled(decoded, decoded.rect(), decoded.size(), size);
        else
            form = AreaScaled(decoded, header.Placed, header.Natural, size);
        if (form.isNull())
            return TDrawn::Unreadable;
        KeepForm(picture, pictureKept, drawnKey, form, ownSize);
        return TDrawn::Drawn;
    }

    // The metafile's parsed drawing, kept or made (and kept when it fits a
    // quarter of the bound); null when refused or unreadable.
    std::shared_ptr<TParsed> Parsed(Entry &picture, bool pictureKept, qint64 extraWork, TDrawn &result)
    {
        const Key key = KeyOf(picture.Id, TRole::Parsed);
        if (const auto found = Find(key); found != Entries.end()) {
            if (!Afford(extraWork)) {
                result = TDrawn::Refused;
                return nullptr;
            }
            Touch(found);
            return found->Parsed;
        }
        if (!Afford(picture.Header.Work + extraWork)) {
            result = TDrawn::Refused;
            return nullptr;
        }
        ++Decodes;
        auto parsed = std::make_shared<TParsed>();
        qint64 held = 0;
        if (picture.Header.Kind == Picture::Kind::Emf) {
            parsed->Svg = ParseEmf(picture.Id.Bytes, held);
        } else {
            parsed->Wmf = WmfDocument::Parse(picture.Id.Bytes);
            held = parsed->Wmf ? parsed->Wmf->HeldBytes() : 0;
        }
        if (!parsed->Svg && !parsed->Wmf) {
            picture.Damaged = true;
            result = TDrawn::Unreadable;
            return nullptr;
        }
        if (EntryOverhead + held <= Bound / 4) {
            Entry entry;
            entry.Id = key;
            entry.Parsed = parsed;
            entry.Cost = EntryOverhead + held;
            KeepFor(picture, pictureKept, std::move(entry));
        }
        return parsed;
    }

    // The metafile as vectors onto painter, or its form at the size target
    // covers (in form, for the caller to draw).
    PictureCache::TDrawn PaintMetafile(QPainter &painter, const QRectF &target, Entry &picture, bool pictureKept,
                                       QSize largest, QImage &form)
    {
        const QSize size = DeviceSize(painter, target);
        if (!FitsRasterCaps(size) || !IsPixelDevice(painter)) {
            TDrawn result = TDrawn::Drawn;
            // As vectors, from the parse kept or made for this draw: at a size
            // beyond any raster, and on a device that keeps them (a page,
            // where a rendering at the printer's resolution would cost its
            // records times the pixels each covers).
            if (const std::shared_ptr<TParsed> parsed =
                    Parsed(picture, pictureKept, RenderWork(picture.Header, QSize()), result))
                parsed->Draw(painter, target);
            return result;
        }
        return MetafileForm(picture, pictureKept, size, largest, form);
    }

    // The metafile rendered at size (within the raster caps): a form kept,
    // averaged from a rendering kept, or rendered from its parse.
    PictureCache::TDrawn MetafileForm(Entry &picture, bool pictureKept, QSize size, QSize largest, QImage &form)
    {
        TDrawn result = TDrawn::Drawn;
        const auto parseKept = [&] { return Find(KeyOf(picture.Id, TRole::Parsed)) != Entries.end(); };
        const Key drawnKey = KeyOf(picture.Id, TRole::Drawn, size);
        if (FoundForm(picture, drawnKey, form))
            return TDrawn::Drawn;
        // A rendering kept because the parse was not: the smaller sizes are
        // averaged from the smallest that covers them.
        EntryList::iterator rendering = Entries.end();
        for (const Key &k : parseKept() ? std::vector<Key>() : picture.Kept) {
            if ((k.Role != TRole::Decoded && k.Role != TRole::Drawn) || k.Size.width() < size.width() ||
                k.Size.height() < size.height())
                continue;
            const auto candidate = Find(KeyOf(picture.Id, k.Role, k.Size));
            if (candidate != Entries.end() && candidate->Source &&
                (rendering == Entries.end() || qint64(k.Size.width()) * k.Size.height() <
                                                   qint64(rendering->Image.width()) * rendering->Image.height()))
                rendering = candidate;
        }
        // With the parse kept, the rendering at the largest size made for
        // another size serves this one too: rendered again, it would be kept
        // twice under one key.
        if (rendering == Entries.end() && largest.isValid() && FitsRasterCaps(size.expandedTo(largest)) &&
            size.expandedTo(largest) != size) {
            const auto kept = Find(KeyOf(picture.Id, TRole::Decoded, size.expandedTo(largest)));
            if (kept != Entries.end() && kept->Source)
                rendering = kept;
        }
        bool direct = false; // rendered at this very size
        if (rendering != Entries.end()) {
            if (!Afford(ScaleWork(rendering->Image)))
                return TDrawn::Refused;
            Touch(rendering);
            form = AreaScaled(rendering->Image, rendering->Image.rect(), rendering->Image.size(), size);
        } else {
            const QSize renderSize =
                largest.isValid() && FitsRasterCaps(size.expandedTo(largest)) ? size.expandedTo(largest) : size;
            const std::shared_ptr<TParsed> parsed =
                Parsed(picture, pictureKept, RenderWork(picture.Header, renderSize), result);
            if (!parsed)
                return result;
            QImage rendered(renderSize, QImage::Format_ARGB32_Premultiplied);
            if (rendered.isNull())
                return TDrawn::Unreadable;
            rendered.fill(Qt::transparent);
            {
                QPainter renderer(&rendered);
                parsed->Draw(renderer, QRectF(QPointF(0, 0), QSizeF(renderSize)));
            }
            // A copy of the pixels alone: the image painted on keeps its
            // paint engine, a few kilobytes no one counts.
            rendered = rendered.copy();
            if (renderSize != size) {
                KeepForm(picture, pictureKept, KeyOf(picture.Id, TRole::Decoded, renderSize), rendered, true);
            }
            direct = renderSize == size;
            form = direct ? rendered : AreaScaled(rendered, rendered.rect(), rendered.size(), size);
        }
        KeepForm(picture, pictureKept, drawnKey, form, direct);
        return TDrawn::Drawn;
    }

    // The picture's own entry: found, or made from its header (header, when
    // the caller has read it, else read here); `unkept` holds it when it is
    // too large to keep.
    Entry &PictureEntry(const QByteArray &bytes, size_t hash, const TPictureHeader *header, bool &kept, Entry &unkept)
    {
        auto found = Find(KeyOf(bytes, hash));
        if (found != Entries.end()) {
            kept = true;
            return *found;
        }
        Entry entry;
        entry.Id = KeyOf(bytes, hash);
        entry.Header = header ? *header : ReadPictureHeader(bytes, true);
        entry.Cost = PictureCost(bytes);
        kept = entry.Cost <= Bound;
        if (kept)
            return *Keep(std::move(entry));
        unkept = std::move(entry);
        return unkept;
    }

    PictureCache::TDrawn Paint(QPainter &painter, const QRectF &target, const QByteArray &bytes, size_t hash,
                               const TPictureHeader *header, const QSizeF &largest)
    {
        if (header && !header->Drawable() && !header->IsMetafile())
            return TDrawn::Unreadable;
        if (target.isEmpty()) {
            // Nothing of it shows: nothing is read or kept.
            const bool picture =
                header || RecognisePictureKind(bytes) != Picture::Kind::None || bytes.startsWith("\x89PNG\r\n\x1a\n");
            return picture ? TDrawn::Drawn : TDrawn::Unreadable;
        }
        // The form is drawn once the cache is let go: the threads that
        // paint stripes of a view at once draw their pictures side by side.
        QImage form;
        TDrawn result = TDrawn::Unreadable;
        {
            std::lock_guard lock(Lock);
            bool kept = false;
            Entry unkept;
            Entry &picture = PictureEntry(bytes, hash, header, kept, unkept);
            if (!picture.Header.Drawable() || picture.Damaged) {
                result = TDrawn::Unreadable;
            } else if (picture.Header.OverLimits) {
                if (PicturePaintBudget *budget = PicturePaintBudget::Current())
                    budget->NoteRefused(false, painter.deviceTransform().mapRect(target).toAlignedRect());
                result = TDrawn::Refused;
            } else {
                QSize largestSize;
                if (largest.isValid() && !largest.isEmpty())
                    largestSize = DeviceSize(painter, QRectF(target.topLeft(), largest));
                if (picture.Header.IsMetafile()) {
                    result = PaintMetafile(painter, target, picture, kept, largestSize, form);
                } else {
                    // Never made larger than the picture itself: a form that is
                    // stretched up is drawn as well from its own pixels.
                    const QSize size = DeviceSize(painter, target).boundedTo(picture.Header.Natural);
                    largestSize =
                        largestSize.isValid() ? largestSize.boundedTo(picture.Header.Natural).expandedTo(size) : size;
                    result = Form(picture, kept, size, largestSize, form);
                }
            }
            if (kept)
                Touch(Find(picture.Id));
            Trim();
        }
        if (result == TDrawn::Drawn && !form.isNull())
            painter.drawImage(target, form);
        return result;
    }

    QImage NaturalImage(const QByteArray &bytes, size_t hash, const TPictureHeader &header)
    {
        std::lock_guard lock(Lock);
        bool kept = false;
        Entry unkept;
        Entry &picture = PictureEntry(bytes, hash, &header, kept, unkept);
        QImage image;
        if (header.IsRaster() && header.Drawable() && !header.OverLimits && !picture.Damaged) {
            Form(picture, kept, header.Natural, header.Natural, image);
        } else if (header.IsMetafile() && FitsRasterCaps(header.Natural) && !picture.Damaged) {
            if (MetafileForm(picture, kept, header.Natural, QSize(), image) != TDrawn::Drawn)
                image = QImage();
        }
        if (kept)
            Touch(Find(picture.Id));
        Trim();
        return image;
    }

    const qint64 Bound;
    qint64 Held = 0;
    qint64 Decodes = 0;
    EntryList Entries; // the most recently drawn first
    QHash<Key, EntryList::iterator> Index;
    // Pictures are made on the user-interface thread; the threads that paint
    // stripes of the sheet's view at once only take forms kept.
    mutable std::recursive_mutex Lock;
};

PictureCache::PictureCache(qint64 boundBytes) : d(std::make_unique<Impl>(qMax<qint64>(0, boundBytes))) {}

PictureCache::~PictureCache() = default;

PictureCache &PictureCache::Shared()
{
    static PictureCache cache(SharedBound);
    return cache;
}

QSize PictureCache::NaturalSize(const QByteArray &bytes)
{
    const TPictureHeader header = ReadPictureHeader(bytes, true);
    return header.Drawable() ? header.Natural : QSize();
}

PictureCache::TDrawn PictureCache::Paint(QPainter &painter, const QRectF &target, const QByteArray &bytes,
                                         const QSizeF &largest)
{
    if (bytes.isEmpty())
        return TDrawn::Unreadable;
    return d->Paint(painter, target, bytes, qHash(bytes), nullptr, largest);
}

PictureCache::TDrawn PictureCache::Paint(QPainter &painter, const QRectF &target, const Picture &picture)
{
    if (!picture.m_data)
        return TDrawn::Unreadable;
    const Picture::Data &data = *picture.m_data;
    return d->Paint(painter, target, data.Bytes, data.Hash, &data.Header, QSizeF());
}

QImage PictureCache::NaturalImage(const Picture &picture)
{
    if (!picture.m_data)
        return {};
    const Picture::Data &data = *picture.m_data;
    return d->NaturalImage(data.Bytes, data.Hash, data.Header);
}

qint64 PictureCache::HeldBytes() const
{
    std::lock_guard lock(d->Lock);
    return d->Held;
}

qint64 PictureCache::Bound() const
{
    return d->Bound;
}

qint64 PictureCache::Decodes() const
{
    std::lock_guard lock(d->Lock);
    return d->Decodes;
}

void PictureCache::Clear()
{
    std::lock_guard lock(d->Lock);
    d->Entries.clear();
    d->Index.clear();
    d->Held = 0;
}
