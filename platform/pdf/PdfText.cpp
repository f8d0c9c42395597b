#include "platform/pdf/PdfText_p.h"

#include "platform/fonts/FontMapper.h"
#include "platform/text/TextDirection.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QMultiHash>
#include <QTextLayout>

namespace Pdf {

namespace {

// Texts of one font kept per document; a report repeats far fewer.
constexpr qsizetype MaxTextsPerFont = 32768;
// Laid out texts kept for the documents that follow, of all fonts together;
// past this many they are dropped at once.
constexpr qsizetype MaxLaidTexts = 65536;

// One face's glyphs of a text as the layout places them, with the
// characters each glyph was drawn for: what the pages of any document need
// of it.
struct LaidRun
{
    QRawFont Raw;
    double Size = 0; // pixels
    std::vector<quint32> Glyphs;
    std::vector<double> X;
    std::vector<QString> Chars;
    double Y = 0;
    bool Bold = false;
    bool Oblique = false;
    bool Underline = false;
    bool StrikeOut = false;
    double UnderlineY = 0;
    double StrikeOutY = 0;
    double LineThickness = 1;
    double Width = 0;
    QRectF Ink;
};

} // namespace

struct Shaper::Layout : std::vector<LaidRun>
{
};

namespace {

using Layout = Shaper::Layout;

// Each glyph's characters for text whose glyphs stand in the characters'
// order: the next character that the face maps to it; characters passed
// over join the glyph before (marks a glyph took in), and a glyph no
// character maps to (a ligature) takes those up to the next glyph's
// character.
std::vector<std::vector<QString>> CharactersInOrder(const QList<QGlyphRun> &runs, const QString &text)
{
    const qsizetype n = text.size();
    qsizetype next = 0;
    struct Pending
    {
        size_t Run;
        size_t Glyph;
    };
    std::vector<std::vector<QString>> texts(size_t(runs.size()));
    bool open = false;
    Pending pending{0, 0};
    Pending last{0, 0};
    bool anyLast = false;
    const auto charsOf = [&](qsizetype from, qsizetype to) { return text.mid(from, to - from); };
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const QGlyphRun &run = runs[r];
        const QList<quint32> glyphs = run.glyphIndexes();
        texts[size_t(r)].resize(size_t(glyphs.size()));
        // The face's glyph of each character (a surrogate pair has it at its
        // first half; the second half has none).
        const QList<quint32> mapped = run.rawFont().glyphIndexesForString(text);
        std::vector<qint64> glyphAt(size_t(n), -1);
        for (qsizetype i = 0, k = 0; i < n && k < mapped.size(); ++i, ++k) {
            glyphAt[size_t(i)] = mapped[k];
            if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
                ++i;
        }
        for (qsizetype g = 0; g < glyphs.size(); ++g) {
            qsizetype found = -1;
            for (qsizetype i = next; i < n; ++i)
                if (glyphAt[size_t(i)] == qint64(glyphs[g])) {
                    found = i;
                    break;
                }
            if (found < 0) {
                if (!open) {
                    open = true;
                    pending = {size_t(r), size_t(g)};
                }
                continue;
            }
            if (found > next) {
                if (open)
                    texts[pending.Run][pending.Glyph] = charsOf(next, found);
                else if (anyLast)
                    texts[last.Run][last.Glyph] += charsOf(next, found);
            }
            open = false;
            qsizetype end = found + 1;
            if (text[found].isHighSurrogate() && end < n && text[end].isLowSurrogate())
                ++end;
            texts[size_t(r)][size_t(g)] = charsOf(found, end);
            last = {size_t(r), size_t(g)};
            anyLast = true;
            next = end;
        }
    }
    if (next < n) {
        if (open)
            texts[pending.Run][pending.Glyph] = charsOf(next, n);
        else if (anyLast)
            texts[last.Run][last.Glyph] += charsOf(next, n);
    }

    return texts;
}

// Each glyph's characters for text with right-to-left runs, whose glyphs
// stand in visual order: the glyphs the layout gives for each character
// (or surrogate pair), in the characters' order. The characters of one
// cluster (a ligature, a letter and its marks) go to one glyph of it.
std::vector<std::vector<QString>> CharactersByCluster(const QTextLine &line, const QList<QGlyphRun> &runs,
                                                     const QString &text)
{
    std::vector<std::vector<QString>> texts(size_t(runs.size()));
    // Where each glyph of the line stands: by glyph and position (in 64ths
    // of a pixel, as the layout places them), its run and its index there.
    QMultiHash<std::pair<quint32, qint64>, std::pair<int, int>> where;
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const QList<quint32> glyphs = runs[r].glyphIndexes();
        const QList<QPointF> positions = runs[r].positions();
        texts[size_t(r)].resize(size_t(glyphs.size()));
        for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g)
            where.insert({glyphs[g], qRound64(positions[g].x() * 64)}, {int(r), int(g)});
    }
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString chars = text.mid(i, length);
        std::pair<int, int> first(-1, -1);
        QString *cluster = nullptr;
        for (const QGlyphRun &part : line.glyphRuns(int(i), int(length))) {
            const QList<quint32> glyphs = part.glyphIndexes();
            const QList<QPointF> positions = part.positions();
            for (qsizetype k = 0; k < glyphs.size() && k < positions.size() && !cluster; ++k) {
                const auto candidates = where.values({glyphs[k], qRound64(positions[k].x() * 64)});
                for (const auto &[r, g] : candidates) {
                    if (!(runs[r].rawFont() == part.rawFont()))
                        continue;
                    QString &there = texts[size_t(r)][size_t(g)];
                    if (!there.isEmpty())
                        cluster = &there; // an earlier character's glyph: the same cluster
                    else if (first.first < 0)
                        first = {r, g};
                }
            }
        }
        if (cluster)
            *cluster += chars;
        else if (first.first >= 0)
            texts[size_t(first.first)][size_t(first.second)] = chars;
        i += length;
    }
    return texts;
}

// What the face's own file is: the raw font of a face the text engine
// emboldens or slants reports the weight and style asked for, not the face's.
bool FaceIsBold(const QRawFont &raw)
{
    const QByteArray os2 = raw.fontTable("OS/2");
    if (os2.size() < 6)
        return raw.weight() >= QFont::DemiBold;
    return ((uchar(os2[4]) << 8) | uchar(os2[5])) >= QFont::DemiBold;
}

bool FaceIsItalic(const QRawFont &raw)
{
    const QByteArray os2 = raw.fontTable("OS/2");
    if (os2.size() < 64)
        return raw.style() != QFont::StyleNormal;
    const int selection = (uchar(os2[62]) << 8) | uchar(os2[63]);
    return selection & (0x0001 | 0x0200); // italic or oblique
}

Layout LayOut(const QString &text, const QFont &font, const QFont *companion)
{
    Layout laid;
    if (text.isEmpty())
        return laid;
    // Laid out as the canvas lays out the text it draws on other surfaces:
    // one line, CJK symbols of a Latin face in their companion face.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    if (companion)
        FontMapper::FormatCjkSymbols(layout, *companion);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return laid;
    }
    line.setLineWidth(1e6);
    line.setPosition(QPointF(0, 0));
    const qreal ascent = line.ascent();
    layout.endLayout();
    // The runs of each script and face in visual order: for text that runs
    // left to right, the order of its characters.
    const QList<QGlyphRun> runs = line.glyphRuns();

    std::vector<std::vector<QString>> texts =
        HasRightToLeft(text) ? CharactersByCluster(line, runs, text) : CharactersInOrder(runs, text);

    const bool wantBold = font.weight() >= QFont::DemiBold;
    const bool wantItalic = font.style() != QFont::StyleNormal;
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const QGlyphRun &glyphRun = runs[r];
        const QList<quint32> glyphs = glyphRun.glyphIndexes();
        const QList<QPointF> positions = glyphRun.positions();
        if (glyphs.isEmpty())
            continue;
        // The glyphs of the run's face, then those it lacks in the face whose
        // box shows, as the canvas draws them.
        const QRawFont box = FontMapper::MissingGlyphFace(glyphRun, font);
        for (const bool missing : {false, true}) {
            if (missing && !box.isValid())
                break;
            LaidRun out;
            out.Raw = missing ? box : glyphRun.rawFont();
            const QRawFont &raw = out.Raw;
            // A face that cannot be read (a Type 1 face) tells no size.
            out.Size = raw.pixelSize() > 0 ? raw.pixelSize() : QFontInfo(font).pixelSize();
            out.Bold = wantBold && !FaceIsBold(raw);
            out.Oblique = wantItalic && !FaceIsItalic(raw);
            out.Underline = !missing && glyphRun.underline();
            out.StrikeOut = !missing && glyphRun.strikeOut();
            out.LineThickness = qMax<qreal>(raw.lineThickness(), 1.0 / 16);
            out.UnderlineY = raw.underlinePosition();
            out.StrikeOutY = -raw.ascent() / 3;
            out.Width = glyphRun.boundingRect().width();
            out.Y = positions.front().y() - ascent;
            for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
                if (box.isValid() && (glyphs[g] == 0) != missing)
                    continue;
                out.Glyphs.push_back(glyphs[g]);
                out.X.push_back(positions[g].x());
                out.Ink |= raw.boundingRect(glyphs[g]).translated(positions[g].x(), positions[g].y() - ascent);
                out.Chars.push_back(size_t(g) < texts[size_t(r)].size() ? texts[size_t(r)][size_t(g)] : QString());
            }
            if (!out.Glyphs.empty())
                laid.push_back(std::move(out));
        }
    }
    return laid;
}

} // namespace

Shaper::~Shaper() = default;

Shaper::FontTexts::FontTexts(Shaper &shaper, const FontData &font, int dpi)
    : m_shaper(shaper), m_key{font.Name, font.Size, font.PixelsAt(dpi), int(font.Style), int(font.Pitch), dpi},
      m_font(FontMapper::ToQFont(font, dpi))
{
    m_hasCompanion = FontMapper::CjkCompanion(m_font, m_companion);
}

const ShapedText &Shaper::FontTexts::Shape(const QString &text)
{
    if (auto it = m_texts.constFind(text); it != m_texts.constEnd())
        return it.value();
    if (m_texts.size() >= MaxTextsPerFont)
        m_texts.clear();
    // Laid out once in the process (printing runs on one thread), placed
    // once in each document. The cache is never destroyed: its raw fonts
    // must not outlive the application object, and static destructors run
    // after it is gone.
    struct LaidOut
    {
        QHash<Key, QHash<QString, Layout>> Fonts;
        qsizetype Texts = 0;
    };
    static LaidOut *laidOut = new LaidOut;
    if (laidOut->Texts >= MaxLaidTexts) {
        laidOut->Fonts.clear();
        laidOut->Texts = 0;
    }
    QHash<QString, Layout> &texts = laidOut->Fonts[m_key];
    auto laid = texts.constFind(text);
    if (laid == texts.constEnd()) {
        laid = texts.insert(text, LayOut(text, m_font, m_hasCompanion ? &m_companion : nullptr));
        ++laidOut->Texts;
    }
    return m_texts.insert(text, m_shaper.Place(laid.value())).value();
}

Shaper::FontTexts &Shaper::Texts(const FontData &font, int dpi)
{
    const Key key{font.Name, font.Size, font.PixelsAt(dpi), int(font.Style), int(font.Pitch), dpi};
    auto it = m_byFont.find(key);
    if (it == m_byFont.end())
        it = m_byFont.insert(key, std::make_shared<FontTexts>(*this, font, dpi));
    return *it.value();
}

ShapedText Shaper::ShapeItem(const QFont &font, const QString &text)
{
    return Place(LayOut(text, font, nullptr));
}

int Shaper::FontOf(const QRawFont &raw)
{
    for (const auto &[known, font] : m_fontsMet)
        if (known == raw)
            return font;
    const int font = m_fonts.FontOf(raw);
    m_fontsMet.emplace_back(raw, font);
    return font;
}

ShapedText Shaper::Place(const Layout &laid)
{
    ShapedText shaped;
    for (const LaidRun &run : laid) {
        GlyphRun out;
        out.Font = FontOf(run.Raw);
        out.Size = run.Size;
        out.Bold = run.Bold;
        out.Oblique = run.Oblique;
        out.Underline = run.Underline;
        out.StrikeOut = run.StrikeOut;
        out.LineThickness = run.LineThickness;
        out.UnderlineY = run.UnderlineY;
        out.StrikeOutY = run.StrikeOutY;
        out.Width = run.Width;
        out.Y = run.Y;
        out.Ink = run.Ink;
        out.X = run.X;
        if (out.Font < 0) {
            // A face whose tables cannot be read: its glyphs as outlines,
            // their characters carried by another font.
            for (size_t g = 0; g < run.Glyphs.size(); ++g) {
                QPainterPath path = run.Raw.pathForGlyph(run.Glyphs[g]);
                path.translate(run.X[g], run.Y);
                out.Outline.addPath(path);
            }
            out.Actual = run.Chars;
            if (const Carrier &carrier = CarrierFont(); carrier.Font >= 0) {
                out.Carrier = carrier.Font;
                out.CarrierCid = carrier.Cid;
                out.CarrierWidth = carrier.Width;
            }
            shaped.Runs.push_back(std::move(out));
            continue;
        }
        out.Cids.reserve(run.Glyphs.size());
        for (size_t g = 0; g < run.Glyphs.size(); ++g) {
            const quint16 cid = m_fonts.Cid(out.Font, run.Glyphs[g]);
            out.Cids.push_back(cid);
            // A glyph that reads as other characters elsewhere in the
            // document (a character the face lacks, drawn as its box; one
            // glyph for two characters): its own say what it reads as here.
            const QString &chars = run.Chars[g];
            if (!chars.isEmpty() && !m_fonts.MapText(out.Font, cid, chars)) {
                out.Actual.resize(run.Glyphs.size());
                out.Actual[g] = chars;
            }
        }
        shaped.Runs.push_back(std::move(out));
    }
    return shaped;
}

const Shaper::Carrier &Shaper::CarrierFont()
{
    if (!m_carrier) {
        m_carrier = Carrier{};
        // Any face that embeds; its space, as wide as the size it is shown
        // at makes it (near its design width at this size).
        QFont font(FontMapper::FamilyFor(QStringLiteral("Arial")));
        font.setPixelSize(1000);
        const QRawFont raw = QRawFont::fromFont(font);
        const QList<quint32> space = raw.isValid() ? raw.glyphIndexesForString(QStringLiteral(" ")) : QList<quint32>();
        const int carrier = space.isEmpty() ? -1 : FontOf(raw);
        if (carrier >= 0) {
            m_carrier->Font = carrier;
            m_carrier->Cid = m_fonts.Cid(carrier, space.front());
            m_carrier->Width = m_fonts.Width(carrier, m_carrier->Cid);
            if (m_carrier->Width <= 0)
                m_carrier->Font = -1;
        }
    }
    return *m_carrier;
}

} // namespace Pdf
