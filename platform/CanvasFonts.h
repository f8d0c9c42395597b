#pragma once

#include "platform/FontMapper.h"

#include <QFont>
#include <QString>

#include <array>
#include <memory>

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

private:
    using Page = std::array<qint16, 256>; // -1: not measured yet
    QFont m_font;
    FontMapper::TextMetrics m_metrics;
    mutable std::array<std::unique_ptr<Page>, 256> m_pages;
};
