#include "platform/canvas/CanvasFonts.h"

#include "platform/fonts/FontData.h"
#include "platform/fonts/FontMapper.h"
#include "platform/ParallelFor.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <atomic>

namespace {

// What makes two fonts draw alike; colour and orientation are applied when
// drawing.
struct FontKey
{
    QString Name;
    int Size = 0;
    int PixelHeight = 0; // as PixelsAt takes it: 0 when it does not hold
    int Style = 0;
    int Pitch = 0;
    int Dpi = 0;
    bool operator==(const FontKey &) const = default;
};

size_t qHash(const FontKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.Name, key.Size, key.PixelHeight, key.Style, key.Pitch, key.Dpi);
}

// Entries beyond this many are dropped all at once; a sheet uses far fewer
// fonts, and a view shows far fewer texts of one font.
constexpr qsizetype MaxCachedFonts = 512;
constexpr qsizetype MaxShapedTexts = 8192;
// Text images of every font together: a generation that grows past this many
// bytes becomes the old one, and the old one is dropped. A full screen of
// distinct texts takes a few megabytes.
constexpr qint64 TextImageGenerationBytes = 24 * 1024 * 1024;
// Every text drawn gets its image, and each worker thread keeps a cache of
// its own: the workers share one budget, as they share out one view.
constexpr qint64 MinWorkerGenerationBytes = 4 * 1024 * 1024;

qint64 TextImageGenerationLimit()
{
    if (!IsParallelWorker())
        return TextImageGenerationBytes;
    return std::max(TextImageGenerationBytes / ParallelWidth(), MinWorkerGenerationBytes);
}

struct FontCache
{
    QHash<FontKey, std::shared_ptr<const PreparedFont>> Fonts;
};

// Text images by font, text and colour, in two generations: what was drawn
// since the last turn, and what was drawn before it. An entry found in the
// old generation moves to the new one, so that the texts in view stay.
struct TextImageCache
{
    struct Key
    {
        quint64 Font;
        QString Text;
        QRgb Color;
        bool operator==(const Key &) const = default;
    };
    QHash<Key, PreparedFont::TTextImage> Current;
    QHash<Key, PreparedFont::TTextImage> Old;
    qint64 CurrentBytes = 0;

    PreparedFont::TTextImage *Find(const Key &key)
    {
        if (auto it = Current.find(key); it != Current.end())
            return &it.value();
        auto old = Old.find(key);
        if (old == Old.end())
            return nullptr;
        PreparedFont::TTextImage entry = std::move(old.value());
        Old.erase(old);
        return Insert(key, std::move(entry));
    }
    PreparedFont::TTextImage *Insert(const Key &key, PreparedFont::TTextImage entry)
    {
        CurrentBytes += entry.Image.sizeInBytes() + key.Text.size() * 2 + 64;
        if (CurrentBytes > TextImageGenerationLimit()) {
            Old = std::move(Current);
            Current = QHash<Key, PreparedFont::TTextImage>();
            CurrentBytes = entry.Image.sizeInBytes();
        }
        return &Current.insert(key, std::move(entry)).value();
    }
};

size_t qHash(const TextImageCache::Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.Font, key.Text, key.Color);
}

// The caches are not shared between threads: the threads that paint parts of
// a view at once keep their own, with fonts made on their own thread. None is
// ever destroyed: QFonts must not outlive the application object, and static
// destructors run after it is gone.
TextImageCache &Images()
{
    static TextImageCache *shared = new TextImageCache;
    return PerWorker(*shared);
}

quint64 NextFontSerial()
{
    static std::atomic<quint64> serial{0};
    return ++serial;
}

FontCache &Cache()
{
    static FontCache *shared = new FontCache;
    return PerWorker(*shared);
}

} // namespace

void PrepareTextShapingForWorkers()
{
    static const bool prepared = [] {
        QTextLayout layout(QStringLiteral("Aa \u5b57"));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // Drawn once, so that the table Qt blends glyphs through on opaque
        // images is made here, not by two workers at once.
        QImage surface(32, 16, QImage::Format_RGB32);
        surface.fill(Qt::white);
        QPainter painter(&surface);
        painter.setPen(Qt::black);
        layout.draw(&painter, QPointF(0, 0));
        // The faces templates name most often, drawn once each: glyphs that
        // come with a coverage per colour channel blend through another
        // table, which Qt makes on first use as well.
        for (const char16_t *name : {u"宋体", u"黑体", u"Arial"}) {
            for (const int style : {0, int(fsBold)}) {
                FontData face;
                face.Name = QString::fromUtf16(name);
                face.Size = 12;
                face.Style = style;
                painter.setFont(FontMapper::ToQFont(face, 96));
                painter.drawText(QPointF(0, 12), QStringLiteral("Aa \u5b57"));
            }
        }
        return true;
    }();
    Q_UNUSED(prepared);
}

PreparedFont::PreparedFont(const FontData &font, int dpi)
    : m_font(FontMapper::ToQFont(font, dpi)), m_metrics(FontMapper::MetricsOf(m_font)), m_serial(NextFontSerial())
{
    m_hasCjkFont = FontMapper::CjkCompanion(m_font, m_cjkFont);
}

PreparedFont::~PreparedFont() = default;

std::shared_ptr<const PreparedFont> PreparedFont::Get(const FontData &font, int dpi)
{
    const int pixelHeight = font.PixelHeight > 0 && font.PixelHeightSize == font.Size ? font.PixelHeight : 0;
    const FontKey key{font.Name, font.Size, pixelHeight, font.Style, int(font.Pitch), dpi};
    FontCache &cache = Cache();
    if (auto it = cache.Fonts.constFind(key); it != cache.Fonts.constEnd())
        return it.value();
    if (cache.Fonts.size() >= MaxCachedFonts)
        cache.Fonts.clear();
    auto prepared = std::make_shared<const PreparedFont>(font, dpi);
    cache.Fonts.insert(key, prepared);
    return prepared;
}

int PreparedFont::Advance(char16_t unit) const
{
    std::unique_ptr<Page> &page = m_pages[unit >> 8];
    if (!page) {
        page = std::make_unique<Page>();
        page->fill(-1);
    }
    qint16 &advance = (*page)[unit & 0xFF];
    if (advance < 0) {
        const QChar c(unit);
        const QFont &face = m_hasCjkFont && FontMapper::IsCjkSymbol(unit) ? m_cjkFont : m_font;
        if (c.isLowSurrogate() || c.isHighSurrogate()) {
            advance = 0;
        } else {
            // A character measured alone leaves out the letter spacing that
            // lines laid out in the font give each character but marks.
            int spacing = 0;
            if (face.letterSpacingType() == QFont::AbsoluteSpacing && c.category() != QChar::Mark_NonSpacing)
                spacing = qRound(face.letterSpacing());
            advance = qint16(QFontMetrics(face).horizontalAdvance(c) + spacing);
        }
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
            width += Advance(u' ');
        } else {
            width += Advance(u);
        }
    }
    return width;
}

QRect PreparedFont::InkBounds(const QString &text) const
{
    QRect bounds;
    int x = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isSurrogate() || u == u'\t')
            return QRect();
        auto it = m_inks.constFind(u);
        if (it == m_inks.constEnd()) {
            const QFont &face = m_hasCjkFont && FontMapper::IsCjkSymbol(u) ? m_cjkFont : m_font;
            it = m_inks.insert(u, QFontMetrics(face).boundingRect(c));
        }
        if (!it->isEmpty())
            bounds |= it->translated(x, m_metrics.Ascent);
        x += Advance(u);
    }
    return bounds;
}

const PreparedFont::TShapedText &PreparedFont::Shaped(const QString &text) const
{
    if (auto it = m_shaped.constFind(text); it != m_shaped.constEnd())
        return it.value();
    if (m_shaped.size() >= MaxShapedTexts)
        m_shaped.clear();
    QTextLayout layout(text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    if (m_hasCjkFont)
        FontMapper::FormatCjkSymbols(layout, m_cjkFont);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    TShapedText shaped;
    if (line.isValid()) {
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
        shaped.Ascent = line.ascent();
    }
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns())
        shaped.Runs += FontMapper::ShowMissingGlyphs(run, m_font);
    return m_shaped.insert(text, shaped).value();
}

const PreparedFont::TTextImage *PreparedFont::TextImage(const QString &text, QRgb color) const
{
    TextImageCache &cache = Images();
    const TextImageCache::Key key{m_serial, text, color};
    TTextImage *found = cache.Find(key);
    // Even a text drawn once goes through its image: glyphs blended from an
    // image come out a shade apart from glyphs drawn straight onto the
    // surface, and a text's pixels must not depend on whether this thread
    // has drawn it before.
    if (found)
        return found;

    // Room around the cell for glyphs that reach past their advances
    // (italics, accents, descenders below the cell).
    const int pad = m_font.pixelSize() / 5 + 2;
    // A text too large for an image of bounded size (a huge font, a very
    // long line) is drawn from its glyphs instead.
    constexpr qint64 MaxTextImagePixels = 16 * 1024 * 1024;
    const qint64 width = qMax<qint64>(1, qint64(Width(text)) + 2 * pad);
    const qint64 height = qint64(m_metrics.Height()) + 2 * pad;
    if (width * height > MaxTextImagePixels)
        return nullptr;
    TTextImage entry;
    entry.Offset = QPoint(-pad, -pad);
    const QSize size{int(width), int(height)};
    // The glyphs are drawn as Qt draws text everywhere else, onto an opaque
    // surface (its antialiasing blends in linear light, which glyphs drawn
    // onto a transparent image would not): onto white for a dark text, onto
    // black for a light one. Their coverage is then read back as the image's
    // alpha, so that the text copied onto a cell of that colour looks as in
    // any other window, and as in the in-place editor.
    const bool light = qGray(color) > 127;
    QImage surface(size, QImage::Format_RGB32);
    surface.fill(light ? Qt::black : Qt::white);
    {
        QPainter painter(&surface);
        painter.setPen(QColor::fromRgb(color));
        const TShapedText &shaped = Shaped(text);
        const QPointF origin(pad, pad + m_metrics.Ascent - shaped.Ascent);
        for (const QGlyphRun &glyphs : shaped.Runs)
            painter.drawGlyphRun(origin, glyphs);
    }
    // The channel in which the text stands furthest from the surface tells
    // the coverage best.
    const int channels[3] = {qRed(color), qGreen(color), qBlue(color)};
    int channel = 0;
    for (int k = 1; k < 3; ++k) {
        const bool further = light ? channels[k] > channels[channel] : channels[k] < channels[channel];
        if (further)
            channel = k;
    }
    const int span = light ? channels[channel] : 255 - channels[channel];
    entry.Image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(surface.constScanLine(y));
        QRgb *to = reinterpret_cast<QRgb *>(entry.Image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const QRgb p = from[x];
            const int value = channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p);
            const int covered = span == 0 ? 0 : qBound(0, (light ? value : 255 - value) * 255 / span, 255);
            to[x] = covered == 0 ? 0 : qPremultiply(qRgba(qRed(color), qGreen(color), qBlue(color), covered));
        }
    }
    return cache.Insert(key, std::move(entry));
}

const std::vector<Canvas::TextLine> *PreparedFont::Lines(const TLayoutKey &key) const
{
    const auto it = m_lines.constFind(key);
    return it == m_lines.constEnd() ? nullptr : &it.value();
}

void PreparedFont::KeepLines(const TLayoutKey &key, const std::vector<Canvas::TextLine> &lines) const
{
    if (m_lines.size() >= MaxShapedTexts)
        m_lines.clear();
    m_lines.insert(key, lines);
}

QRect PrefixUnderline(int x, int baseline, const QString &text, const std::vector<int> &advances, int prefixIndex)
{
    if (prefixIndex < 0 || prefixIndex >= text.size())
        return {};
    int ux = x;
    for (int k = 0; k < prefixIndex; ++k)
        ux += advances[size_t(k)];
    return QRect(ux, baseline + 1, advances[size_t(prefixIndex)], 1);
}
