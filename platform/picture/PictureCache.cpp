#include "platform/picture/PictureCache.h"

#include "platform/picture/Picture_p.h"

#include <QHash>
#include <QPainter>
#include <QtMath>

#include <list>
#include <mutex>
#include <vector>

namespace {

// What is kept of a picture. Each picture has one entry of its own (size
// invalid): what its header declares, or its drawing when it is a metafile;
// a raster picture has one more entry per form kept, at its size.
struct Key
{
    QByteArray Bytes;
    QSize Size;

    bool operator==(const Key &other) const { return Size == other.Size && Bytes == other.Bytes; }
};

size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.Bytes, key.Size.width(), key.Size.height());
}

struct Entry
{
    Key Id;
    // A picture's own entry.
    QSize Natural;                    // raster pictures: the declared size; invalid when it cannot be drawn
    std::unique_ptr<Picture> Drawing; // metafiles; empty when it cannot be drawn
    std::vector<QSize> Forms;         // the sizes of its forms kept
    // A form: the raster picture at Id.Size.
    QImage Image;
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
// its slots in use, in blocks that grow by steps; its size in its
// picture's list of forms.
const qint64 EntryOverhead = HeapBlock(qint64(sizeof(Entry)) + 2 * qint64(sizeof(void *))) +
                             2 * qint64(sizeof(Key) + sizeof(EntryList::iterator) + 1) + 2 * qint64(sizeof(QSize));
// The private part of a QImage, which its pixels hang from.
constexpr qint64 ImageHeader = 256;

qint64 FormCost(const QImage &image)
{
    if (image.isNull())
        return EntryOverhead;
    return EntryOverhead + HeapBlock(ImageHeader) + HeapBlock(image.sizeInBytes()) +
           (image.colorCount() > 0 ? HeapBlock(16 + 4 * qint64(image.colorCount())) : 0);
}

// A form of size before it is decoded: four bytes a pixel, what nearly
// every form takes.
qint64 FormCost(QSize size)
{
    return EntryOverhead + HeapBlock(ImageHeader) + HeapBlock(4 * qint64(size.width()) * size.height());
}

// A picture's own entry: the file's bytes (one copy, which its forms share)
// and, for a metafile, its parsed drawing and the state that plays it. A
// placeable metafile keeps its records' places, at most twice the file; an
// enhanced one becomes a vector document, whose nodes take some thirty
// times the records they come from.
qint64 PictureCost(const QByteArray &bytes, const Picture *drawing)
{
    const qint64 file = HeapBlock(16 + qMax(bytes.capacity(), bytes.size()) + 1);
    qint64 parsed = 0;
    if (drawing && drawing->GetKind() == Picture::Kind::Emf)
        parsed = 40 * qint64(bytes.size()) + 8192;
    else if (drawing)
        parsed = 2 * qint64(bytes.size()) + 512;
    return EntryOverhead + file + parsed;
}

// The device pixels target covers, at least one each way.
QSize DeviceSize(const QPainter &painter, const QRectF &target)
{
    const QRectF device = painter.deviceTransform().mapRect(target);
    // A side of 10.0000001 pixels from a scaled layout is 10.
    constexpr double Slack = 1e-3;
    return QSize(qMax(1, qCeil(device.width() - Slack)), qMax(1, qCeil(device.height() - Slack)));
}

bool Covers(QSize form, QSize size)
{
    return form.width() >= size.width() && form.height() >= size.height();
}

// Whether a form scaled down to size from form is what a direct decode
// and scale gives, but for what smooth scaling differs by: each side as it
// is, the picture's own, or at least twice the size, so that every pixel
// averages whole pixels of the form as it would of the picture.
bool ScalesWell(QSize form, QSize size, QSize natural)
{
    const auto side = [](int from, int to, int own) { return from == to || from == own || from >= 2 * to; };
    return side(form.width(), size.width(), natural.width()) && side(form.height(), size.height(), natural.height());
}

// Pixels deeper than the screen's (16 bits a channel) take twice the
// memory and show no more.
QImage Drawable(QImage image)
{
    if (image.depth() > 32)
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    return image;
}

QImage Scaled(const QImage &image, QSize size)
{
    if (image.size() == size)
        return image;
    return Drawable(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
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
    // picture's entry is touched after its forms at every draw, so that its
    // forms go before it.
    void Trim()
    {
        while (Held > Bound && !Entries.empty()) {
            const Entry &last = Entries.back();
            if (last.Id.Size.isValid()) {
                const auto picture = Find(Key{last.Id.Bytes, QSize()});
                Q_ASSERT(picture != Entries.end());
                if (picture != Entries.end())
                    std::erase(picture->Forms, last.Id.Size);
            }
            Q_ASSERT(last.Forms.empty());
            Held -= last.Cost;
            Index.remove(last.Id);
            Entries.pop_back();
        }
    }

    // The size to decode a raster picture at, to draw it at size: the size
    // itself when it is the one size known; else the size that serves it and
    // the other sizes known (the largest the caller draws it at, the forms
    // kept, which it grows to twice over), at twice them where that scales
    // well, and only while a quarter of the bound holds it.
    QSize DecodeSize(QSize size, QSize largest, QSize keptLargest, QSize natural) const
    {
        QSize wanted = size.expandedTo(largest);
        if (keptLargest.isValid())
            wanted = wanted.expandedTo(keptLargest * 2);
        wanted = wanted.boundedTo(natural);
        const QSize better = largest != size ? wanted.expandedTo(largest * 2).boundedTo(natural) : wanted;
        for (const QSize candidate : {better, wanted}) {
            if (candidate == size || FormCost(candidate) <= Bound / 4)
                return candidate;
        }
        return size;
    }

    // The picture at size, from a form kept, scaled from one kept, or
    // decoded; null when it does not decode. Kept when the picture is and the
    // form fits beside it.
    QImage Form(Entry &picture, bool pictureKept, QSize size, QSize largest, const char *format)
    {
        const Key key{picture.Id.Bytes, size};
        if (const auto found = Find(key); found != Entries.end()) {
            Touch(found);
            return found->Image;
        }
        // From the smallest form kept that scales well to it, else the
        // smallest that covers it.
        QSize from;
        QSize keptLargest;
        const auto area = [](QSize s) { return qint64(s.width()) * s.height(); };
        const auto better = [&](QSize a, QSize b) {
            const bool goodA = ScalesWell(a, size, picture.Natural), goodB = ScalesWell(b, size, picture.Natural);
            return goodA != goodB ? goodA : area(a) < area(b);
        };
        for (const QSize kept : picture.Forms) {
            keptLargest = keptLargest.expandedTo(kept);
            if (Covers(kept, size) && (!from.isValid() || better(kept, from)))
                from = kept;
        }
        QImage image;
        if (from.isValid()) {
            const auto source = Find(Key{picture.Id.Bytes, from});
            Q_ASSERT(source != Entries.end());
            Touch(source);
            image = Scaled(source->Image, size);
        } else {
            const QSize decodeSize = DecodeSize(size, largest, keptLargest, picture.Natural);
            ++Decodes;
            const QImage decoded =
                Drawable(RasterDecoder(picture.Id.Bytes, format).Read(decodeSize == picture.Natural ? QSize() : decodeSize));
            if (decoded.isNull()) {
                picture.Natural = QSize(); // damaged: never tried again
                return {};
            }
            if (decodeSize != size)
                KeepForm(picture, pictureKept, Key{picture.Id.Bytes, decodeSize}, decoded);
            image = Scaled(decoded, size);
        }
        KeepForm(picture, pictureKept, key, image);
        return image;
    }

    void KeepForm(Entry &picture, bool pictureKept, const Key &key, const QImage &image)
    {
        const qint64 cost = FormCost(image);
        if (!pictureKept || cost + picture.Cost > Bound)
            return; // drawn and dropped, evicting nothing
        Entry form;
        form.Id = key;
        form.Image = image;
        form.Cost = cost;
        Keep(std::move(form));
        picture.Forms.push_back(key.Size);
    }

    const qint64 Bound;
    qint64 Held = 0;
    qint64 Decodes = 0;
    EntryList Entries; // the most recently drawn first
    QHash<Key, EntryList::iterator> Index;
    // The rich text of cells is drawn on the user-interface thread; the lock
    // keeps the cache sound should another thread ever draw a picture too.
    mutable std::mutex Lock;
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
    return DeclaredPictureSize(bytes, true);
}

bool PictureCache::Draw(QPainter &painter, const QRectF &target, const QByteArray &bytes, const QSizeF &largest)
{
    const Picture::Kind kind = RecognisePictureKind(bytes);
    const char *format = RasterFormatOf(bytes, true);
    if (!format && kind != Picture::Kind::Emf && kind != Picture::Kind::Wmf)
        return false;
    if (target.isEmpty())
        return true; // nothing of it shows
    std::lock_guard lock(d->Lock);
    auto kept = d->Find(Key{bytes, QSize()});
    Entry unkept; // the picture's entry when it is too large to keep
    if (kept == d->Entries.end()) {
        Entry entry;
        entry.Id = Key{bytes, QSize()};
        if (format) {
            entry.Natural = RasterDecoder(bytes, format).Size();
        } else {
            ++d->Decodes;
            auto drawing = std::make_unique<Picture>();
            if (drawing->LoadFromBytes(bytes))
                entry.Drawing = std::move(drawing);
        }
        entry.Cost = PictureCost(bytes, entry.Drawing.get());
        if (entry.Cost <= d->Bound)
            kept = d->Keep(std::move(entry));
        else
            unkept = std::move(entry);
    }
    const bool pictureKept = kept != d->Entries.end();
    Entry &picture = pictureKept ? *kept : unkept;
    bool drawn = false;
    if (picture.Drawing) {
        picture.Drawing->Draw(painter, target);
        drawn = true;
    } else if (picture.Natural.isValid()) {
        // Never decoded larger than the picture itself: a form that is
        // stretched up is drawn as well from its own pixels.
        const QSize size = DeviceSize(painter, target).boundedTo(picture.Natural);
        QSize largestSize = size;
        if (largest.isValid() && !largest.isEmpty())
            largestSize = DeviceSize(painter, QRectF(target.topLeft(), largest)).boundedTo(picture.Natural).expandedTo(size);
        const QImage form = d->Form(picture, pictureKept, size, largestSize, format);
        if (!form.isNull()) {
            painter.drawImage(target, form);
            drawn = true;
        }
    }
    if (pictureKept)
        d->Touch(kept);
    d->Trim();
    return drawn;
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
