#include "richtext/LayoutBound.h"

#include "richtext/RichFormat.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>

#include <climits>
#include <cmath>
#include <utility>

namespace {

// How far a line reaches above and below its baseline, and the leading the
// layout adds to it.
struct TLineExtent
{
    double Ascent = 0, Descent = 0, Leading = 0;

    void Merge(const TLineExtent &other)
    {
        Ascent = qMax(Ascent, other.Ascent);
        Descent = qMax(Descent, other.Descent);
        Leading = qMax(Leading, other.Leading);
    }
};

TLineExtent ExtentOf(const QTextCharFormat &format, const QFont &defaultFont)
{
    if (RichFormat::IsObject(format)) {
        // However it is aligned, an object reaches no further than its
        // height either way of the baseline.
        const double height = RichFormat::TwipsToPixelsY(qMax(0, format.intProperty(RichFormat::ObjectHeightTwips)));
        return {height, height, 0};
    }
    const QFontMetricsF metrics(format.font().resolve(defaultFont));
    TLineExtent extent{metrics.ascent(), metrics.descent(), qMax(0.0, metrics.leading())};
    if (format.verticalAlignment() != QTextCharFormat::AlignNormal) {
        // Raised, lowered or line-aligned text may stand up to a line's
        // height off the baseline.
        extent.Ascent += metrics.height();
        extent.Descent += metrics.height();
    }
    return extent;
}

// What a paragraph format adds to the height of the paragraph's lines.
struct TParagraphSpace
{
    double Margins = 0; // above and below the paragraph
    double Factor = 1;  // proportional line spacing, never below single
    double Extra = 0;   // a fixed, least or added line height
};

TParagraphSpace SpaceOf(const QTextBlockFormat &format)
{
    TParagraphSpace space;
    space.Margins = qMax(0.0, format.topMargin()) + qMax(0.0, format.bottomMargin());
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        space.Factor = qMax(1.0, format.lineHeight() / 100);
        break;
    case QTextBlockFormat::FixedHeight:
    case QTextBlockFormat::MinimumHeight:
    case QTextBlockFormat::LineDistanceHeight:
        space.Extra = qMax(0.0, format.lineHeight());
        break;
    default:
        break;
    }
    return space;
}

// The most height a paragraph can take, in screen pixels, at any width.
// Formats are looked up by their index in the document, which names one
// format for the document's life; a bound serves one pass over it.
class THeightBound
{
public:
    explicit THeightBound(const QTextDocument &document) : m_defaultFont(document.defaultFont()) {}

    double Of(const QTextBlock &block)
    {
        // An empty paragraph, and the number of a list item, take the
        // paragraph's own character format.
        TLineExtent line = CharExtent(block.charFormatIndex(), [&] { return block.charFormat(); });
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            line.Merge(CharExtent(fragment.charFormatIndex(), [&] { return fragment.charFormat(); }));
        }
        const TParagraphSpace &space = ParagraphSpace(block);
        // The layout rounds each line's height up to whole pixels.
        const double lineHeight = (std::ceil(line.Ascent + line.Descent + line.Leading) + 1) * space.Factor + space.Extra;
        // One line per character at most, and one more after a last line
        // separator; length() counts the paragraph mark as well.
        return space.Margins + double(block.length()) * lineHeight;
    }

private:
    template <typename Format>
    const TLineExtent &CharExtent(int index, Format format)
    {
        auto found = m_chars.find(index);
        if (found == m_chars.end())
            found = m_chars.insert(index, ExtentOf(format(), m_defaultFont));
        return *found;
    }

    const TParagraphSpace &ParagraphSpace(const QTextBlock &block)
    {
        const int index = block.blockFormatIndex();
        auto found = m_paragraphs.find(index);
        if (found == m_paragraphs.end())
            found = m_paragraphs.insert(index, SpaceOf(block.blockFormat()));
        return *found;
    }

    const QFont m_defaultFont;
    QHash<int, TLineExtent> m_chars;
    QHash<int, TParagraphSpace> m_paragraphs;
};

// Shows the paragraphs within the bounds and hides the others. A paragraph
// hidden after it was laid out drops its lines, which the layout would
// otherwise keep and draw. Past the bounds only the paragraphs still shown
// and those before end are visited: every one after them was hidden before,
// and a change shows none beyond what it inserted. Answers the characters
// of the paragraphs shown anew (from, to; from is -1 for none).
std::pair<int, int> Walk(QTextDocument &document, int end)
{
    THeightBound bound(document);
    double left = LayoutBound::MaxHeight;
    int shown = 0;
    bool cut = false;
    int from = -1, to = -1;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!cut) {
            const double height = bound.Of(block);
            if (shown < LayoutBound::MaxParagraphs && height <= left) {
                left -= height;
                ++shown;
                if (!block.isVisible()) {
                    block.setVisible(true);
                    if (from < 0)
                        from = block.position();
                    to = block.position() + block.length();
                }
                continue;
            }
            cut = true;
        }
        if (block.isVisible()) {
            block.setVisible(false);
            block.clearLayout();
        } else if (block.position() >= end) {
            break;
        }
    }
    return {from, to};
}

constexpr char KeeperName[] = "LayoutBoundKeeper";

} // namespace

namespace LayoutBound {

double HeightBoundOf(const QTextBlock &block)
{
    return THeightBound(*block.document()).Of(block);
}

void Apply(QTextDocument &document)
{
    Walk(document, INT_MAX);
}

void Keep(QTextDocument &document)
{
    if (document.findChild<QObject *>(QLatin1String(KeeperName), Qt::FindDirectChildrenOnly))
        return;
    Apply(document);
    auto *keeper = new QObject(&document);
    keeper->setObjectName(QLatin1String(KeeperName));
    // A document tells of a change before its layout takes it in.
    QObject::connect(&document, &QTextDocument::contentsChange, keeper, [&document](int from, int, int added) {
        const auto [shownFrom, shownTo] = Walk(document, from + added);
        // Paragraphs shown anew were laid out as nothing: the layout takes
        // them in with the change.
        if (shownFrom >= 0)
            document.markContentsDirty(shownFrom, shownTo - shownFrom);
    });
}

} // namespace LayoutBound

TLayoutPause::TLayoutPause(QTextDocument &document) : m_document(document), m_pageSize(document.pageSize())
{
    m_document.setPageSize(QSizeF(0, 0));
}

TLayoutPause::~TLayoutPause()
{
    LayoutBound::Apply(m_document);
    m_document.setPageSize(m_pageSize);
}
