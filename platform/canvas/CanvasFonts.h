#pragma once

#include "platform/canvas/Canvas.h"
#include "platform/fonts/FontMapper.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <vector>

struct FontData;

// A font made ready for drawing and measuring at one resolution: the QFont,
// its text cell and the advances of the characters measured so far. Canvases
// share one per distinct font and resolution, so that a sheet that paints
// thousands of cells in a handful of fonts builds each QFont once and
// measures each character once. Colour and orientation are not part of it:
// the canvas applies them when it draws.
class PreparedFont
{
public:
    PreparedFont(const FontData &font, int dpi);
    ~PreparedFont();
    PreparedFont(const PreparedFont &) = delete;
    PreparedFont &operator=(const PreparedFont &) = delete;

    // The prepared font for font at dpi, made on first use. The cache forgets
    // its entries when it grows large; holders keep theirs alive.
    static std::shared_ptr<const PreparedFont> Get(const FontData &font, int dpi);

    const QFont &Font() const { return m_font; }
    const FontMapper::TextMetrics &Metrics() const { return m_metrics; }
    // Advance of one UTF-16 unit in whole pixels (0 for the low half of a
    // surrogate pair; the high half carries the pair's advance when the low
    // half follows).
    int Advance(char16_t unit) const;
    int PairAdvance(char16_t high, char16_t low) const;
    // Sum of the advances of text, tabs as wide as a space.
    int Width(const QString &text) const;
    // The box the glyphs of one unturned line without tabs cover, from the
    // top-left of its text cell, each character's outline bounds placed at
    // its advance; a null rectangle where a character's bounds are not
    // known here (a surrogate pair).
    QRect InkBounds(const QString &text) const;

    // One line of text shaped once (fallback faces included) and kept: its
    // glyph runs with positions from the line's left end, the baseline
    // Ascent below their origin.
    struct TShapedText
    {
        QList<QGlyphRun> Runs;
        qreal Ascent = 0;
    };
    const TShapedText &Shaped(const QString &text) const;

    // One line of text drawn once in a colour onto a transparent image, to
    // be copied wherever it shows again: copying the pixels costs a fraction
    // of drawing the glyphs. Offset places the image's top-left corner from
    // the top-left of the text cell (glyphs may reach outside their cell).
    struct TTextImage
    {
        QImage Image; // premultiplied ARGB
        QPoint Offset;
    };
    // Made the first time a text is asked for, on the asking thread.
    const TTextImage *TextImage(const QString &text, QRgb color) const;

    // Text broken into lines by DrawText's rules, kept by what decides the
    // breaks: the text, the width (0 where it decides nothing) and the
    // breaking flags.
    struct TLayoutKey
    {
        QString Text;
        int Width = 0;
        int Flags = 0;
        bool operator==(const TLayoutKey &) const = default;
    };
    const std::vector<Canvas::TextLine> *Lines(const TLayoutKey &key) const;
    void KeepLines(const TLayoutKey &key, const std::vector<Canvas::TextLine> &lines) const;

private:
    using Page = std::array<qint16, 256>; // -1: not measured yet
    QFont m_font;
    // The face that draws CJK symbols for a Latin face (FontMapper).
    QFont m_cjkFont;
    bool m_hasCjkFont = false;
    FontMapper::TextMetrics m_metrics;
    mutable std::array<std::unique_ptr<Page>, 256> m_pages;
    mutable QHash<char16_t, QRect> m_inks; // outline bounds from the baseline origin
    mutable QHash<QString, TShapedText> m_shaped;
    friend size_t qHash(const TLayoutKey &key, size_t seed) { return qHashMulti(seed, key.Text, key.Width, key.Flags); }
    mutable QHash<TLayoutKey, std::vector<Canvas::TextLine>> m_lines;
    quint64 m_serial; // tells fonts apart in the shared image cache
};

// Called on the user-interface thread before work is shared out to the
// painting workers: shapes and draws one text, so that the process-wide
// state made on first use (HarfBuzz's default language, interned in a list
// of its own; Qt's gamma table for blending glyphs) exists before any worker
// reads it. Cheap after the first call.
void PrepareTextShapingForWorkers();

// One line of DrawTextCell's text as its canvases place it: without tabs one
// run at x; with tabs each run between them starts where the advances put
// it, the tabs being gaps. draw(runX, run) is called for each run.
template <class TDrawRun>
void ForEachTabRun(int x, const QString &text, bool hasTabs, const std::vector<int> &advances, TDrawRun &&draw)
{
    if (!hasTabs) {
        if (!text.isEmpty())
            draw(x, text);
        return;
    }
    int runX = x;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\t'))
            continue;
        if (i > runStart)
            draw(runX, text.mid(runStart, i - runStart));
        for (qsizetype k = runStart; k <= i && k < text.size(); ++k)
            runX += advances[size_t(k)];
        runStart = i + 1;
    }
}

// The underline of the prefixed character of a line drawn at x, or an empty
// rectangle where the line has none.
QRect PrefixUnderline(int x, int baseline, const QString &text, const std::vector<int> &advances, int prefixIndex);
