#include "platform/picture/PictureCache.h"

#include "platform/picture/Picture_p.h"

#include <QHash>
#include <QPainter>
#include <QtMath>

#include <list>
#include <mutex>

namespace {

// What is kept of a picture. Each picture has one entry of its own (size
// invalid): what its header declares, or its drawing when it is a metafile;
// a raster picture has one more entry per size it was decoded at.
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
    QSize Natural;                    // raster pictures: the declared size; invalid when it cannot be drawn
    std::unique_ptr<Picture> Drawing; // metafiles; empty when it cannot be drawn
    QImage Image;                     // a raster picture at Id.Size; null when it did not decode
    qint64 Cost = 0;
};

// The device pixels target covers, at least one each way.
QSize DeviceSize(const QPainter &painter, const QRectF &target)
{
    const QRectF device = painter.deviceTransform().mapRect(target);
    // A side of 10.0000001 pixels from a scaled layout is 10.
    constexpr double Slack = 1e-3;
    return QSize(qMax(1, qCeil(device.width() - Slack)), qMax(1, qCeil(device.height() - Slack)));
}

} // namespace

struct PictureCache::Impl
{
    explicit Impl(qint64 bound) : Bound(bound) {}

    // The entry kept under key, now the most recently drawn; made by make
    // when there is none.
    template <typename Make>
    Entry &Touch(const Key &key, Make make)
    {
        if (auto found = Index.find(key); found != Index.end()) {
            Entries.splice(Entries.begin(), Entries, *found);
            return Entries.front();
        }
        Entries.emplace_front();
        Entry &entry = Entries.front();
        entry.Id = key;
        make(entry);
        entry.Cost += key.Bytes.size();
        Held += entry.Cost;
        Index.insert(key, Entries.begin());
        return entry;
    }

    // Drops the least recently drawn until what is kept fits the bound.
    void Trim()
    {
        while (Held > Bound && !Entries.empty()) {
            Held -= Entries.back().Cost;
            Index.remove(Entries.back().Id);
            Entries.pop_back();
        }
    }

    const qint64 Bound;
    qint64 Held = 0;
    qint64 Decodes = 0;
    std::list<Entry> Entries; // the most recently drawn first
    QHash<Key, std::list<Entry>::iterator> Index;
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

bool PictureCache::Draw(QPainter &painter, const QRectF &target, const QByteArray &bytes)
{
    const Picture::Kind kind = RecognisePictureKind(bytes);
    const char *format = RasterFormatOf(bytes, true);
    if (!format && kind != Picture::Kind::Emf && kind != Picture::Kind::Wmf)
        return false;
    if (target.isEmpty())
        return true; // nothing of it shows
    std::lock_guard lock(d->Lock);
    bool drawn = false;
    Entry &picture = d->Touch(Key{bytes, QSize()}, [&](Entry &entry) {
        if (format) {
            entry.Natural = RasterDecoder(bytes, format).Size();
            return;
        }
        ++d->Decodes;
        auto drawing = std::make_unique<Picture>();
        if (drawing->LoadFromBytes(bytes)) {
            entry.Drawing = std::move(drawing);
            entry.Cost = bytes.size(); // its parsed drawing, about the size of the file
        }
    });
    if (picture.Drawing) {
        picture.Drawing->Draw(painter, target);
        drawn = true;
    } else if (picture.Natural.isValid()) {
        // Never decoded larger than the picture itself: a form that is
        // stretched up is drawn as well from its own pixels.
        const QSize size = DeviceSize(painter, target).boundedTo(picture.Natural);
        const QSize natural = picture.Natural;
        // Under the picture's own copy of the bytes: one document's and
        // another's are equal, not shared.
        Entry &form = d->Touch(Key{picture.Id.Bytes, size}, [&](Entry &entry) {
            ++d->Decodes;
            entry.Image = RasterDecoder(bytes, format).Read(size == natural ? QSize() : size);
            entry.Cost = entry.Image.sizeInBytes();
        });
        if (!form.Image.isNull()) {
            painter.drawImage(target, form.Image);
            drawn = true;
        }
    }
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
