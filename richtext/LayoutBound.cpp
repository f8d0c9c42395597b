#include "richtext/LayoutBound.h"

#include "richtext/RichFormat.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>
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

// What laying a paragraph out costs Qt's text layout, in steps of its inner
// loops (taking in one glyph's advance, some 4 ns), as measured on Qt 6.4 in
// a control's document at the widths where each cost is largest. The costs
// that grow fastest weigh three times what one layout takes: opening a
// cell's editor lays its text out several times over.
namespace Work {
// Shaping a character and placing it on a line (East Asian text in a cell a
// character wide costs up to four times as much).
constexpr double Character = 250;
// Each item the layout cuts a paragraph into: a run of one format and one
// script, each tab, object and line break, and each piece of a long run.
constexpr double Item = 750;
// Sizing, placing and drawing an embedded object, beyond its item: a cell
// draws every object it shows.
constexpr double Object = 2500;
// A line that breaks inside a run without a break opportunity is measured
// to the run's end first: a run of n characters may take n lines, each
// measuring what is left of it, over its characters and its items.
constexpr double RunCharacter = 3;
constexpr double RunItem = 60;
// A tab before a left or decimal tab stop sums the widths of the rest of
// its paragraph; one before a right or centred stop passes over the items
// after it.
constexpr double TabCharacter = 6;
constexpr double TabItem = 120;
constexpr double SectionItem = 1;
} // namespace Work

// Qt cuts longer runs of one format and script into items of this length.
constexpr qsizetype MaxItemLength = 4000;

// Hangul syllables and jamo.
bool IsHangul(char16_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F) ||
           (c >= 0xAC00 && c <= 0xD7FF);
}

bool IsItemOfItsOwn(char16_t c)
{
    return c == u'\t' || c == QChar::ObjectReplacementCharacter || c == QChar::LineSeparator;
}

// The most work laying the paragraph out can take, at any width.
double WorkBound(const QTextBlock &block)
{
    const QString text = block.text();
    const qsizetype length = text.size();
    const int blockStart = block.position();

    // Where a new format begins, as the paragraph's fragments come.
    QTextBlock::iterator fragment = block.begin();
    auto nextFormatAt = [&]() -> qsizetype {
        for (; !fragment.atEnd(); ++fragment) {
            const qsizetype at = fragment.fragment().position() - blockStart;
            if (at > 0)
                return at;
        }
        return length;
    };
    qsizetype nextFormat = nextFormatAt();

    // The break opportunities of Unicode's rules; Qt's layout breaks
    // Korean text at spaces only.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype nextBreak = breaks.toNextBoundary();

    double items = 0, objects = 0, tabs = 0, runs = 0;
    qsizetype runStart = 0;
    double runItems = 0;
    qsizetype itemLength = 0;
    QChar::Script script = QChar::Script_Common;
    auto endRun = [&](qsizetype end) {
        const double characters = double(end - runStart);
        runs += characters * (Work::RunCharacter * characters + Work::RunItem * runItems) / 2;
        runStart = end;
        runItems = 0;
    };
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = text[i].unicode();
        const char16_t before = i > 0 ? text[i - 1].unicode() : u'\0';
        while (nextBreak >= 0 && nextBreak < i)
            nextBreak = breaks.toNextBoundary();
        // Spaces, tabs, objects and line breaks stand apart from the runs
        // around them.
        const bool apart = QChar::isSpace(c) || c == QChar::ObjectReplacementCharacter;
        const bool apartBefore = QChar::isSpace(before) || before == QChar::ObjectReplacementCharacter;
        if (i > 0 && (apart || apartBefore || (nextBreak == i && !(IsHangul(before) && IsHangul(c)))))
            endRun(i);

        bool itemStart = i == 0 || IsItemOfItsOwn(c) || IsItemOfItsOwn(before) || itemLength >= MaxItemLength;
        if (i == nextFormat) {
            itemStart = true;
            ++fragment;
            nextFormat = nextFormatAt();
        }
        if (!QChar::isLowSurrogate(c)) {
            char32_t code = c;
            if (QChar::isHighSurrogate(c) && i + 1 < length && text[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            const QChar::Script own = QChar::script(code);
            if (own > QChar::Script_Common) {
                itemStart = itemStart || (script > QChar::Script_Common && own != script);
                script = own;
            }
        }
        if (itemStart) {
            ++items;
            ++runItems;
            itemLength = 0;
        }
        ++itemLength;
        tabs += c == u'\t';
        objects += c == QChar::ObjectReplacementCharacter;
    }
    endRun(length);

    double tabWork = 0;
    const QList<QTextOption::Tab> stops = block.blockFormat().tabPositions();
    if (tabs > 0 && !stops.isEmpty()) {
        const bool summing = std::any_of(stops.begin(), stops.end(), [](const QTextOption::Tab &stop) {
            return stop.type == QTextOption::LeftTab || stop.type == QTextOption::DelimiterTab;
        });
        tabWork = summing ? tabs * (Work::TabCharacter * double(length + 1) + Work::TabItem * items)
                          : tabs * Work::SectionItem * items;
    }
    // The paragraph itself counts towards the bound on paragraphs.
    return Work::Character * double(length) + Work::Item * items + Work::Object * objects + runs + tabWork;
}

// A paragraph's work, kept with it in a document whose keeper hears of
// every change: the keeper drops it from the paragraphs a change touches.
class TWorkRecord : public QTextBlockUserData
{
public:
    explicit TWorkRecord(double work) : Work(work) {}
    const double Work;
};

double WorkOf(QTextBlock &block, bool keep)
{
    if (keep) {
        if (const auto *record = dynamic_cast<const TWorkRecord *>(block.userData()))
            return record->Work;
    }
    const double work = WorkBound(block);
    if (keep)
        block.setUserData(new TWorkRecord(work));
    return work;
}

// Shows the paragraphs within the bounds and hides the others. A paragraph
// hidden after it was laid out drops its lines, which the layout would
// otherwise keep and draw. Past the bounds only the paragraphs still shown
// and those before end are visited: every one after them was hidden before,
// and a change shows none beyond what it inserted. Answers the characters
// of the paragraphs shown anew (from, to; from is -1 for none). With keep,
// the work of each paragraph is kept with it.
std::pair<int, int> Walk(QTextDocument &document, int end, bool keep)
{
    THeightBound bound(document);
    double left = LayoutBound::MaxHeight;
    double workLeft = LayoutBound::MaxWork;
    int shown = 0;
    bool cut = false;
    int from = -1, to = -1;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!cut) {
            const double height = bound.Of(block);
            const double work = shown < LayoutBound::MaxParagraphs && height <= left ? WorkOf(block, keep) : 0;
            if (shown < LayoutBound::MaxParagraphs && height <= left && work <= workLeft) {
                left -= height;
                workLeft -= work;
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

bool IsKept(const QTextDocument &document)
{
    return document.findChild<QObject *>(QLatin1String(KeeperName), Qt::FindDirectChildrenOnly) != nullptr;
}

} // namespace

namespace LayoutBound {

double HeightBoundOf(const QTextBlock &block)
{
    return THeightBound(*block.document()).Of(block);
}

double WorkBoundOf(const QTextBlock &block)
{
    return WorkBound(block);
}

void Apply(QTextDocument &document)
{
    Walk(document, INT_MAX, IsKept(document));
}

void Keep(QTextDocument &document)
{
    if (IsKept(document))
        return;
    Apply(document);
    auto *keeper = new QObject(&document);
    keeper->setObjectName(QLatin1String(KeeperName));
    // A document tells of a change before its layout takes it in.
    QObject::connect(&document, &QTextDocument::contentsChange, keeper, [&document](int from, int, int added) {
        // The work kept with the paragraphs the change touched is no more.
        for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= from + added;
             block = block.next())
            block.setUserData(nullptr);
        const auto [shownFrom, shownTo] = Walk(document, from + added, true);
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
