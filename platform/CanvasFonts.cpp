/*
 * Measures text with fonts that are prepared once and shared through a process-wide cache. Get
 * finds or builds the font for a set of attributes and a resolution; Width then adds up advances
 * that are measured on first use and kept in pages of 256 code units. Neither cache nor pages are
 * locked, so calls belong on one thread.
 */
#include "platform/CanvasFonts.h"

#include "platform/FontData.h"

#include <QFontMetrics>
#include <QHash>

namespace {

// What makes two fonts draw alike; colour and orientation are applied when
// drawing.
struct FontKey
{
    QString Name;
    int Size = 0;
    int Style = 0;
    int Pitch = 0;
    int Dpi = 0;
    // Compares every field, so a field added to the key separates entries even before qHash
    // includes it.
    bool operator==(const FontKey &) const = default;
};

size_t qHash(const FontKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.Name, key.Size, key.Style, key.Pitch, key.Dpi);
}

// Entries beyond this many are dropped all at once; a sheet uses far fewer.
constexpr qsizetype MaxCachedFonts = 512;

struct FontCache
{
    QHash<FontKey, std::shared_ptr<const PreparedFont>> Fonts;
};

FontCache &Cache()
{
    // Never destroyed: QFonts must not outlive the application object, and
    // static destructors run after it is gone.
    static FontCache *cache = new FontCache;
    return *cache;
}

} // namespace

PreparedFont::PreparedFont(const FontData &font, int dpi)
    : m_font(FontMapper::ToQFont(font, dpi)), m_metrics(FontMapper::MetricsOf(m_font))
{
}

PreparedFont::~PreparedFont() = default;

std::shared_ptr<const PreparedFont> PreparedFont::Get(const FontData &font, int dpi)
{
    const FontKey key{font.Name, font.Size, font.Style, int(font.Pitch), dpi};
    FontCache &cache = Cache();
    if (auto it = cache.Fonts.constFind(key); it != cache.Fonts.constEnd())
        return it.value();
    // Clearing drops only the cache's own references; a font still held by a caller stays valid.
    if (cache.Fonts.size() >= MaxCachedFonts)
        cache.Fonts.clear();
    auto prepared = std::make_shared<const PreparedFont>(font, dpi);
    cache.Fonts.insert(key, prepared);
    return prepared;
}

int PreparedFont::Advance(char16_t unit) const
{
    // The high byte picks the page and the low byte the slot: 0x4E2D is slot 0x2D of page 0x4E.
    std::unique_ptr<Page> &page = m_pages[unit >> 8];
    if (!page) {
        page = std::make_unique<Page>();
        // Marks a slot as not yet measured; 0 would not do, since it is a valid advance.
        page->fill(-1);
    }
    qint16 &advance = (*page)[unit & 0xFF];
    if (advance < 0) {
        const QChar c(unit);
        // Half of a surrogate pair has no width of its own; Width measures complete pairs through
        // PairAdvance.
        advance = c.isLowSurrogate() || c.isHighSurrogate() ? 0 : qint16(QFontMetrics(m_font).horizontalAdvance(c));
    }
    return advance;
}

int PreparedFont::PairAdvance(char16_t high, char16_t low) const
{
    const QChar pair[2] = {QChar(high), QChar(low)};
    return QFontMetrics(m_font).horizontalAdvance(QString(pair, 2));
}

int PreparedFont::Width(const QString &text) const
{
    int width = 0;
    const qsizetype n = text.size();
    const QChar *data = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = data[i].unicode();
        if (data[i].isHighSurrogate() && i + 1 < n && data[i + 1].isLowSurrogate()) {
            width += PairAdvance(u, data[i + 1].unicode());
            ++i;
        } else if (u == u'\t') {
            // A tab counts as one space, with no tab stops.
            width += Advance(u' ');
        } else {
            width += Advance(u);
        }
    }
    return width;
}
