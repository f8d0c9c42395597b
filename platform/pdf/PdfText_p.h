#pragma once

#include "platform/fonts/FontData.h"
#include "platform/pdf/Pdf_p.h"

#include <QFont>
#include <QHash>

#include <memory>
#include <optional>

namespace Pdf {

// Texts shaped for a document's pages: glyphs from the faces Qt's text
// engine picks (fallback faces included), where the layout puts them, each
// with the characters it was drawn for, so that the document's character
// maps give back the text that was drawn.
class Shaper
{
public:
    explicit Shaper(Fonts &fonts) : m_fonts(fonts) {}
    ~Shaper();

    // What makes two canvas fonts lay out alike.
    struct Key
    {
        QString Name;
        int Size;
        int Pixels; // the character height drawn, which a pixel height may set
        int Style;
        int Pitch;
        int Dpi;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed)
    {
        return qHashMulti(seed, key.Name, key.Size, key.Pixels, key.Style, key.Pitch, key.Dpi);
    }
    // A text's glyphs as the layout places them, whatever the document.
    struct Layout;

    // The texts of one canvas font, shaped once each.
    class FontTexts
    {
    public:
        FontTexts(Shaper &shaper, const FontData &font, int dpi);
        const ShapedText &Shape(const QString &text);

    private:
        friend class Shaper;
        Shaper &m_shaper;
        Key m_key;
        QFont m_font;
        QFont m_companion; // draws the CJK symbols of a Latin face
        bool m_hasCompanion = false;
        QHash<QString, ShapedText> m_texts;
    };
    FontTexts &Texts(const FontData &font, int dpi);

    // One text in a painter's font (rich text), not kept.
    ShapedText ShapeItem(const QFont &font, const QString &text);

private:
    // An embedded font whose invisible glyph carries the characters of a
    // face that cannot be embedded; Font -1 when there is none.
    struct Carrier
    {
        int Font = -1;
        quint16 Cid = 0;
        double Width = 0; // thousandths of the size
    };

    // The laid out text in this document's fonts.
    ShapedText Place(const Layout &laid);
    int FontOf(const QRawFont &raw);
    const Carrier &CarrierFont();

    Fonts &m_fonts;
    QHash<Key, std::shared_ptr<FontTexts>> m_byFont;
    std::vector<std::pair<QRawFont, int>> m_fontsMet; // raw fonts met, and their fonts
    std::optional<Carrier> m_carrier;                 // looked for once
};

} // namespace Pdf
