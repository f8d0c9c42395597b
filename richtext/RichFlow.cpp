#include "richtext/RichFlow_p.h"

#include "richtext/RichTabbedLines_p.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <cmath>

namespace {

// Qt's text layout keeps lengths in 1/64 pixel, cutting off what is finer;
// the flow counts as it does, so that lines fall where Qt's own document
// layout puts them.
using Fixed = qint64;
constexpr Fixed Unit = 64;

Fixed ToFixed(double value)
{
    return Fixed(value * Unit);
}

double ToReal(Fixed value)
{
    return double(value) / Unit;
}

constexpr double Unbounded = 1e300;

// How deep below its top a paragraph places its lines: a text layout keeps a
// line's place in a fixed point that ends at 33,554,431 pixels. The lines of
// a paragraph deeper than this (a million lines of text in one paragraph)
// are laid out at ParkedDepth, below everything the paragraph shows, so that
// their text keeps places for a caret; the paragraph shows a mark where it
// ends.
constexpr Fixed MaxParagraphDepth = Fixed(16000000) * Unit;
constexpr Fixed ParkedDepth = MaxParagraphDepth + Fixed(1000000) * Unit;

} // namespace

namespace RichFlowDetail {

// How far past twice a line's length a run must go on for a line inside it
// to break where it stops fitting without looking for a word boundary.
constexpr int MinRunLookahead = 16;

// A paragraph's layout as far as it goes.
struct TParagraph
{
    Fixed Top = 0;      // the y of its layout (flow y)
    Fixed Height = 0;   // from Top to its bottom, once whole
    Fixed Contents = 0; // the right end of its widest line, from the text's left
    // The room between the paragraph above and it (its margin), and whether
    // that still holds (the paragraph above may have changed).
    Fixed Gap = 0;
    bool GapKnown = false;
    // Placed by its old height or moved with the paragraphs above it, its
    // block's layout not placed there (nor laid out, from another page).
    bool Moved = false;
    // What it adds to the page's height as far as known: its gap and height
    // once laid out, a line before; counted in the flow's total.
    Fixed Estimate = 0;
    // The page it was laid out on (the flow's generation then): a paragraph
    // whole on an earlier page keeps its height as an estimate until it is
    // laid out again.
    unsigned Generation = 0;
    // The width it counts among the widths of the paragraphs laid out on
    // this page, if it does.
    bool WidthCounted = false;
    Fixed CountedWidth = 0;
    bool Started = false;
    bool Whole = false;
    // Its lines passed MaxParagraphDepth: those after the first ShownLines
    // lie parked.
    bool Cut = false;
    int ShownLines = 0;
    // Its lines were let go (a flow's own layouts only): laid out again
    // when asked for.
    bool Released = false;
    std::unique_ptr<QTextLayout> Own;
    // While its lines are being made: the next line's y (relative to Top),
    // the last line's bottom, the text's edges (from the text's left) and
    // what the next line needs.
    QTextOption Option;
    QTextOption::WrapMode Wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
    Fixed Y = 0;
    Fixed LastLineTop = 0;
    Fixed LastBottom = 0;
    Fixed Left = 0, Right = 0, RightMargin = 0;
    bool FirstLine = true;
    TLineBreaking Breaking;
    // A paragraph with tab stops and tabs: its lines, laid out over copies
    // of its text. With the flow laying lines out into the blocks' own
    // layouts, its block's layout gets lines of the same extents too.
    std::unique_ptr<TTabbedLines> Tabbed;
    TTabbedLineList TabbedLines;
};

} // namespace RichFlowDetail

using RichFlowDetail::TParagraph;
using RichFlowDetail::TTabbedLine;
using RichFlowDetail::TTabbedLineList;
using RichFlowDetail::TTabbedLines;

namespace {

Fixed BottomOf(const TParagraph &paragraph)
{
    return paragraph.Top + paragraph.Height;
}

} // namespace

namespace {

// How far a line reaches below its top and how much it moves the next line
// down, as Qt's document layout counts it for the paragraph's line spacing.
struct TLineHeights
{
    Fixed Adjustment = 0; // the line is raised by this
    Fixed Height = 0;     // the next line's distance
    Fixed Bottom = 0;     // the line's bottom, from its top
};

RichFlowDetail::TLineMetrics MetricsOf(const QTextLine &line)
{
    return {line.ascent(), line.descent(), line.leading(), line.height()};
}

TLineHeights HeightsOf(const QTextBlockFormat &format, const RichFlowDetail::TLineMetrics &line)
{
    TLineHeights heights;
    const double raw = std::ceil(line.Ascent + line.Descent + line.Leading);
    // A negative line height (a format no reader makes) would never move
    // the lines down to where they are asked for.
    heights.Height = qMax(ToFixed(format.lineHeight(raw, 1)), decltype(heights.Height)(0));
    heights.Bottom = qMax(ToFixed(format.lineHeight(line.Height, 1)), decltype(heights.Bottom)(0));
    switch (format.lineHeightType()) {
    case QTextBlockFormat::FixedHeight:
        heights.Adjustment = ToFixed(line.Ascent + qMax(line.Leading, 0.0)) - heights.Height * 4 / 5;
        break;
    case QTextBlockFormat::MinimumHeight:
        heights.Adjustment = ToFixed(line.Height) - heights.Height;
        break;
    default:
        break;
    }
    return heights;
}

void SetWrap(QTextLayout &layout, QTextOption &option, QTextOption::WrapMode mode)
{
    if (option.wrapMode() == mode)
        return;
    option.setWrapMode(mode);
    layout.setTextOption(option);
}

// The indent of a paragraph and of its list.
Fixed BlockIndent(const QTextDocument &document, const QTextBlockFormat &format)
{
    double indent = format.indent();
    if (const QTextObject *object = document.objectForFormat(format))
        indent += object->format().toListFormat().indent();
    if (qFuzzyIsNull(indent))
        return 0;
    return ToFixed(indent * document.indentWidth());
}

QTextOption ParagraphOption(const QTextDocument &document, const QTextBlock &block, const QTextBlockFormat &format,
                            bool unwrapped)
{
    QTextOption option = document.defaultTextOption();
    const Qt::LayoutDirection direction = block.textDirection();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment align = option.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        align = format.alignment();
    option.setAlignment(QStyle::visualAlignment(direction, align));
    if (format.nonBreakableLines() || unwrapped)
        option.setWrapMode(QTextOption::ManualWrap);
    return option;
}

// A paragraph that has tab stops and tabs: Qt's layout would measure the
// rest of it for each tab before a stop. A block whose layout holds what an
// input method is composing is left to Qt's layout while it does.
bool IsTabbed(const QTextBlock &block, const QTextBlockFormat &format, bool ownLayout)
{
    if (format.tabPositions().isEmpty() || !block.text().contains(u'\t'))
        return false;
    return !ownLayout || block.layout()->preeditAreaText().isEmpty();
}

// Gives a tabbed paragraph's own layout (under CheapOption) a line of the
// record's extent and place: as wide as the line's text takes with tabs as
// narrow as a length can be, it ends where the record's does (a last glyph
// that reaches past its advance may need a little more room, never a
// character's worth).
void ForceLine(QTextLayout &layout, const RichFlowDetail::TTabbedLine &record, const QString &text)
{
    QTextLine line = layout.createLine();
    if (!line.isValid())
        return;
    line.setLeadingIncluded(true);
    // A line keeps the tab (or space) that first runs past its width: one
    // that ends with such a tab, exactly as wide as its text, takes the next
    // tab too (the last loop below). A line of tabs is laid out once that
    // way, not twice.
    const auto blank = [](QChar c) { return c == u'\t' || c == u' '; };
    const int end = record.Start + record.Length;
    const bool takesNext = !record.HeldPastWidth && end > 0 && end < text.size() && blank(text.at(end - 1)) &&
                           blank(text.at(end));
    line.setLineWidth(takesNext ? qMax(0.0, record.CheapWidth - 1.0 / Unit) : record.CheapWidth);
    for (const double extra : {1.0 / Unit, 0.5, 2.0, 8.0}) {
        if (line.textLength() >= record.Length)
            break;
        line.setLineWidth(record.CheapWidth + extra);
    }
    for (const double less : {1.0 / Unit, 0.5}) {
        if (line.textLength() <= record.Length)
            break;
        line.setLineWidth(qMax(0.0, record.CheapWidth - less));
    }
    // The layout aligns nothing (CheapOption): the place does.
    line.setPosition(record.Position + QPointF(record.AlignOffset, 0));
}

// A format range's selection or full-width mark as a block's layout takes it;
// lineOf answers the start and length of the line holding a position of the
// block (-1 for none).
QList<QTextLayout::FormatRange> SelectionsIn(const QTextBlock &block,
                                             const std::function<std::pair<int, int>(int)> &lineOf,
                                             const QAbstractTextDocumentLayout::PaintContext &context,
                                             const QTextCharFormat **selectionAround)
{
    QList<QTextLayout::FormatRange> selections;
    const int start = block.position();
    const int length = block.length();
    for (const QAbstractTextDocumentLayout::Selection &range : context.selections) {
        const int from = range.cursor.selectionStart() - start;
        const int to = range.cursor.selectionEnd() - start;
        if (from < length && to > 0 && to > from) {
            QTextLayout::FormatRange o;
            o.start = from;
            o.length = to - from;
            o.format = range.format;
            selections.append(o);
        } else if (!range.cursor.hasSelection() && range.format.hasProperty(QTextFormat::FullWidthSelection) &&
                   block.contains(range.cursor.position())) {
            const auto [lineStart, lineLength] = lineOf(range.cursor.position() - start);
            if (lineStart >= 0) {
                QTextLayout::FormatRange o;
                o.start = lineStart;
                o.length = lineLength;
                if (o.start + o.length == length - 1)
                    ++o.length; // the paragraph's end
                o.format = range.format;
                selections.append(o);
            }
        }
        if (from < 0 && to >= 1)
            *selectionAround = &range.format;
    }
    return selections;
}

} // namespace

namespace RichFlowDetail {

void LayOutLine(QTextLayout &layout, QTextLine &line, QTextOption &option, QTextOption::WrapMode wrap, double width,
                TLineBreaking &breaking)
{
    if (wrap != QTextOption::WrapAtWordBoundaryOrAnywhere) {
        SetWrap(layout, option, wrap);
        line.setLineWidth(width);
    } else {
        const int from = line.textStart();
        // Deep inside a run known to have no break opportunity, no line can
        // break at a word boundary: it breaks where it stops fitting.
        const bool deep = from < breaking.NoBreakUntil &&
                          breaking.NoBreakUntil - from > 2 * breaking.LastLength + MinRunLookahead;
        if (deep) {
            SetWrap(layout, option, QTextOption::WrapAnywhere);
            line.setLineWidth(width);
        }
        if (!deep || from + line.textLength() >= breaking.NoBreakUntil) {
            // At word boundaries, as Qt does, then anywhere when the line's
            // first word is longer than the line: that word then holds no
            // break up to its end, and no later line measures it again.
            SetWrap(layout, option, QTextOption::WordWrap);
            line.setLineWidth(width);
            // (A line of one character breaks nowhere else.)
            if (line.naturalTextWidth() > width && line.textLength() > 1) {
                breaking.NoBreakUntil = qMax(breaking.NoBreakUntil, from + line.textLength());
                SetWrap(layout, option, QTextOption::WrapAnywhere);
                line.setLineWidth(width);
            }
        }
    }
    // A line wider than its room after all (a character wider than the
    // line) takes the width of its own, as Qt's document layout gives it.
    if (line.naturalTextWidth() > width) {
        if (wrap == QTextOption::WrapAtWordBoundaryOrAnywhere)
            SetWrap(layout, option, QTextOption::WrapAnywhere);
        line.setLineWidth(qMax(line.naturalTextWidth(), width));
    }
    breaking.LastLength = line.textLength();
}

} // namespace RichFlowDetail

using RichFlowDetail::LayOutLine;

namespace {

// The height a paragraph never laid out counts as: a line of the default
// font.
Fixed DefaultLine(const QTextDocument &document)
{
    return ToFixed(std::ceil(QFontMetricsF(document.defaultFont()).height()));
}

} // namespace

TRichFlow::TRichFlow(const QTextDocument &document, TLines lines)
    : m_document(document), m_lines(lines), m_line(DefaultLine(document))
{
}

TRichFlow::~TRichFlow() = default;

void TRichFlow::SetPage(const TPage &page)
{
    if (page == m_page)
        return;
    m_page = page;
    Reset(true);
}

void TRichFlow::Reset(bool keepHeights)
{
    // A new generation: nothing is laid out on this page yet, and no width
    // of an earlier one counts.
    ++m_generation;
    m_widths.clear();
    m_positioned = 0;
    m_partialPlaced = false;
    m_line = DefaultLine(m_document);
    // Heights are kept only for the paragraphs they were found for: a text
    // that is all new starts from a line each.
    if (!keepHeights || m_knownBlockCount != m_document.blockCount() || m_lines != TLines::OfBlocks) {
        m_paragraphs.clear();
        m_estimated = 0;
        m_records = 0;
    }
    m_knownBlockCount = m_document.blockCount();
}

void TRichFlow::Forget(std::unique_ptr<TParagraph> &record)
{
    if (!record)
        return;
    UncountWidth(*record);
    m_estimated -= record->Estimate;
    --m_records;
    record.reset();
}

void TRichFlow::SetEstimate(TParagraph &paragraph, Fixed estimate)
{
    m_estimated += estimate - paragraph.Estimate;
    paragraph.Estimate = estimate;
}

void TRichFlow::CountWidth(TParagraph &paragraph)
{
    UncountWidth(paragraph);
    if (paragraph.Generation != m_generation)
        return;
    ++m_widths[paragraph.Contents];
    paragraph.WidthCounted = true;
    paragraph.CountedWidth = paragraph.Contents;
}

void TRichFlow::UncountWidth(TParagraph &paragraph)
{
    if (!paragraph.WidthCounted)
        return;
    paragraph.WidthCounted = false;
    // A width counted on an earlier page went with that page's widths.
    if (paragraph.Generation != m_generation)
        return;
    const auto it = m_widths.find(paragraph.CountedWidth);
    if (it != m_widths.end() && --it->second <= 0)
        m_widths.erase(it);
}

void TRichFlow::Changed(int position, int removed, int added)
{
    Q_UNUSED(removed);
    const int count = m_document.blockCount();
    const QTextBlock firstBlock = m_document.findBlock(position);
    if (!firstBlock.isValid()) {
        Reset();
        return;
    }
    const int first = firstBlock.blockNumber();
    const int last = qMax(first, m_document.findBlock(position + added).blockNumber());
    // The blocks that changed stand where changedBefore blocks stood: the
    // records of those go, and the records after them follow their blocks.
    const int known = int(m_paragraphs.size());
    const int changedNow = last - first + 1;
    const int changedBefore = changedNow - (count - m_knownBlockCount);
    if (changedBefore < 1 || first + changedBefore >= known) {
        for (int i = first; i < known; ++i)
            Forget(m_paragraphs[size_t(i)]);
        m_paragraphs.resize(qMin(known, first));
    } else {
        // The changed paragraphs count at the heights they had until they
        // are laid out again, as far as there were as many.
        std::vector<Fixed> heights;
        for (int i = first; i < first + changedBefore; ++i) {
            if (m_paragraphs[size_t(i)])
                heights.push_back(m_paragraphs[size_t(i)]->Estimate);
            Forget(m_paragraphs[size_t(i)]);
        }
        m_paragraphs.erase(m_paragraphs.begin() + first, m_paragraphs.begin() + first + changedBefore);
        std::vector<std::unique_ptr<TParagraph>> fresh(static_cast<size_t>(changedNow));
        m_paragraphs.insert(m_paragraphs.begin() + first, std::make_move_iterator(fresh.begin()),
                            std::make_move_iterator(fresh.end()));
        for (int i = 0; i < qMin(changedNow, int(heights.size())); ++i)
            SetEstimate(Record(first + i), heights[size_t(i)]);
        // The paragraph after the changed ones may stand at another distance
        // from them.
        if (const auto next = size_t(first + changedNow); next < m_paragraphs.size() && m_paragraphs[next])
            m_paragraphs[next]->GapKnown = false;
    }
    m_knownBlockCount = count;
    if (first <= m_positioned) {
        m_positioned = first;
        m_partialPlaced = false;
    }
}

QTextBlock TRichFlow::BlockAt(int index) const
{
    return m_document.findBlockByNumber(index);
}

TParagraph &TRichFlow::Record(int index)
{
    if (int(m_paragraphs.size()) <= index)
        m_paragraphs.resize(size_t(index) + 1);
    std::unique_ptr<TParagraph> &record = m_paragraphs[size_t(index)];
    if (!record) {
        record = std::make_unique<TParagraph>();
        record->Generation = m_generation;
        record->Estimate = m_line;
        m_estimated += m_line;
        ++m_records;
    }
    return *record;
}

QTextLayout *TRichFlow::LayoutOf(const QTextBlock &block, TParagraph &paragraph)
{
    if (m_lines == TLines::OfBlocks)
        return block.layout();
    if (!paragraph.Own)
        paragraph.Own = std::make_unique<QTextLayout>(block);
    return paragraph.Own.get();
}

bool TRichFlow::Finished() const
{
    return m_positioned >= m_document.blockCount();
}

double TRichFlow::TopOfNext(const QTextBlock &block) const
{
    // The first paragraph stands at the page's top margin; the others below
    // the one before, as far from it as the larger of its top margin and
    // that one's bottom margin.
    if (m_positioned == 0)
        return m_page.Top;
    const TParagraph &previous = *m_paragraphs[size_t(m_positioned) - 1];
    const QTextBlockFormat format = block.blockFormat();
    const double margin = qMax(format.topMargin(), block.previous().blockFormat().bottomMargin());
    return ToReal(previous.Top + previous.Height + ToFixed(margin));
}

bool TRichFlow::PlaceNext(double y, bool whole)
{
    const QTextBlock block = BlockAt(m_positioned);
    TParagraph &paragraph = Record(m_positioned);
    const Fixed top = ToFixed(TopOfNext(block));
    paragraph.Top = top;
    paragraph.Gap = top - (m_positioned == 0 ? ToFixed(m_page.Top) : BottomOf(*m_paragraphs[size_t(m_positioned) - 1]));
    paragraph.GapKnown = true;
    paragraph.Moved = false;
    if (!block.isVisible()) {
        // Not shown: it takes no room, and its margins still part its
        // neighbours.
        UncountWidth(paragraph);
        paragraph.Height = 0;
        paragraph.Whole = true;
        paragraph.Started = true;
        paragraph.Generation = m_generation;
        SetEstimate(paragraph, paragraph.Gap);
        m_partialPlaced = false;
        ++m_positioned;
        return true;
    }
    if (paragraph.Released || (paragraph.Started && paragraph.Generation != m_generation))
        StartLines(block, paragraph);
    LayoutOf(block, paragraph)->setPosition(QPointF(m_page.Left, ToReal(top)));
    if (!paragraph.Started)
        StartLines(block, paragraph);
    ContinueLines(block, paragraph, whole ? Unbounded : y);
    m_partialPlaced = !paragraph.Whole;
    if (!paragraph.Whole)
        return false;
    if (m_releaseWhole)
        Release(paragraph);
    ++m_positioned;
    return true;
}

void TRichFlow::StartLines(const QTextBlock &block, TParagraph &paragraph)
{
    UncountWidth(paragraph);
    paragraph.Generation = m_generation;
    const QTextBlockFormat format = block.blockFormat();
    QTextLayout *layout = LayoutOf(block, paragraph);
    layout->setPosition(QPointF(m_page.Left, ToReal(paragraph.Top)));
    const Qt::LayoutDirection direction = block.textDirection();
    const Fixed indent = BlockIndent(m_document, format);
    const Fixed leftMargin = ToFixed(format.leftMargin()) + (direction == Qt::RightToLeft ? 0 : indent);
    const Fixed rightMargin = ToFixed(format.rightMargin()) + (direction == Qt::RightToLeft ? indent : 0);
    const Fixed contentWidth = ToFixed(m_page.Width - m_page.Left - m_page.Right);
    paragraph.Option = ParagraphOption(m_document, block, format, m_page.Width < 0);
    paragraph.Wrap = paragraph.Option.wrapMode();
    paragraph.Left = leftMargin;
    paragraph.Right = contentWidth - rightMargin;
    paragraph.RightMargin = rightMargin;
    paragraph.Y = 0;
    paragraph.LastLineTop = 0;
    paragraph.LastBottom = 0;
    paragraph.Contents = 0;
    paragraph.FirstLine = true;
    paragraph.Breaking = {};
    paragraph.Whole = false;
    paragraph.Cut = false;
    paragraph.Released = false;
    paragraph.TabbedLines.Clear();
    paragraph.Tabbed.reset();
    if (IsTabbed(block, format, m_lines == TLines::OfBlocks)) {
        paragraph.Tabbed = std::make_unique<TTabbedLines>(block, paragraph.Option, m_lines == TLines::OfBlocks);
        // The block's own layout gets lines of the same extents, laid out
        // with no tab stop to measure; it takes the stops back when whole,
        // for the text edit's caret and keys.
        if (m_lines == TLines::OfBlocks) {
            layout->setTextOption(RichFlowDetail::CheapOption(paragraph.Option));
            layout->beginLayout();
        }
    } else {
        layout->setTextOption(paragraph.Option);
        layout->beginLayout();
    }
    // A layout drawn or measured lets go of its shaped text unless it
    // caches it, and could lay no further line then: a paragraph laid out
    // in part keeps its text until its last line.
    layout->setCacheEnabled(true);
    paragraph.Started = true;
}

void TRichFlow::Release(TParagraph &paragraph)
{
    // Only a flow's own layouts: a block's layout is the text edit's.
    if (m_lines != TLines::Own || !paragraph.Whole)
        return;
    paragraph.Own.reset();
    paragraph.Tabbed.reset();
    paragraph.TabbedLines.Clear();
    paragraph.Released = true;
}

void TRichFlow::ReleaseBefore(int position)
{
    const int before = qMin(m_positioned, m_document.findBlock(qMax(0, position)).blockNumber());
    for (int i = 0; i < before; ++i)
        if (TParagraph *paragraph = m_paragraphs[size_t(i)].get())
            Release(*paragraph);
}

TParagraph &TRichFlow::Lines(int index)
{
    TParagraph &paragraph = Record(index);
    if (index < m_positioned && Stale(paragraph))
        Refresh(index, index + 1);
    if (paragraph.Released) {
        // Laid out again where it stood: the same text at the same width
        // takes the same room.
        const QTextBlock block = BlockAt(index);
        StartLines(block, paragraph);
        ContinueLines(block, paragraph, Unbounded);
    }
    return paragraph;
}

void TRichFlow::ContinueLines(const QTextBlock &block, TParagraph &paragraph, double y)
{
    QTextLayout &layout = *LayoutOf(block, paragraph);
    const QTextBlockFormat format = block.blockFormat();
    const Qt::LayoutDirection direction = block.textDirection();
    // Down to the first line below y: a layout treats its last line as the
    // paragraph's (where it puts the caret, how far it draws a selection),
    // so the lines asked for are never the last one laid out but when they
    // end the paragraph.
    while (!paragraph.Whole) {
        const bool anyLine = paragraph.Tabbed ? !paragraph.TabbedLines.Empty() : layout.lineCount() > 0;
        if (y < Unbounded && anyLine && ToReal(paragraph.Top + paragraph.LastLineTop) > y)
            break;
        Fixed left = paragraph.Left, right = paragraph.Right;
        if (paragraph.FirstLine) {
            const Fixed textIndent = ToFixed(format.textIndent());
            if (direction == Qt::LeftToRight)
                left += textIndent;
            else
                right -= textIndent;
        }
        double naturalWidth = 0;
        TLineHeights heights;
        if (paragraph.Tabbed) {
            TTabbedLine record;
            if (!paragraph.Tabbed->Next(ToReal(right - left), paragraph.Breaking, record)) {
                FinishLines(layout, paragraph);
                break;
            }
            heights = HeightsOf(format, record.Metrics);
            record.Position = QPointF(ToReal(left), paragraph.Cut ? ToReal(ParkedDepth)
                                                                  : ToReal(paragraph.Y - heights.Adjustment));
            naturalWidth = record.TextWidth;
            if (m_lines == TLines::OfBlocks)
                ForceLine(layout, record, paragraph.Tabbed->Text());
            paragraph.TabbedLines.Add(record);
        } else {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                FinishLines(layout, paragraph);
                break;
            }
            line.setLeadingIncluded(true);
            LayOutLine(layout, line, paragraph.Option, paragraph.Wrap, ToReal(right - left), paragraph.Breaking);
            heights = HeightsOf(format, MetricsOf(line));
            line.setPosition(QPointF(ToReal(left), paragraph.Cut ? ToReal(ParkedDepth)
                                                                 : ToReal(paragraph.Y - heights.Adjustment)));
            naturalWidth = line.naturalTextWidth();
        }
        paragraph.FirstLine = false;
        if (paragraph.Cut)
            continue;
        paragraph.LastLineTop = paragraph.Y;
        paragraph.LastBottom = paragraph.Y + heights.Bottom;
        paragraph.Y += heights.Height;
        paragraph.Contents = qMax(paragraph.Contents, ToFixed(ToReal(left) + naturalWidth) + paragraph.RightMargin);
        if (paragraph.Y >= MaxParagraphDepth) {
            // The depth a layout can place a line at: the rest of the text
            // goes on lines of its own below the paragraph, and a mark at
            // the end of its last line shown tells so.
            paragraph.Cut = true;
            paragraph.ShownLines = paragraph.Tabbed ? paragraph.TabbedLines.Count() : layout.lineCount();
        }
    }
    CountWidth(paragraph);
    // A paragraph partly laid out counts as far as it goes and a line more,
    // or as what it had before if that is more.
    SetEstimate(paragraph, paragraph.Whole ? paragraph.Gap + paragraph.Height
                                           : qMax(paragraph.Estimate, paragraph.Gap + paragraph.Y + m_line));
}

void TRichFlow::FinishLines(QTextLayout &layout, TParagraph &paragraph)
{
    layout.setCacheEnabled(false);
    if (!paragraph.Tabbed || m_lines == TLines::OfBlocks) {
        layout.endLayout();
        if (paragraph.Tabbed) {
            // The stops back, for the text edit to measure its caret with;
            // its lines are as wide as their text without them, and no
            // position is held back at their ends.
            QTextOption option = paragraph.Option;
            if (option.wrapMode() != QTextOption::NoWrap && option.wrapMode() != QTextOption::ManualWrap) {
                // A line measures its tabs from its own start, and one
                // option serves every line: the edge of the line that
                // reaches furthest (every other line's when none is
                // indented, aligned or wider than its room).
                double edge = 0;
                for (int i = 0; i < paragraph.TabbedLines.Count(); ++i) {
                    const TTabbedLine &line = paragraph.TabbedLines[i];
                    edge = qMax(edge, line.LineWidth - line.AlignOffset);
                }
                RichFlowDetail::HoldTabsAtEdge(option, edge);
            }
            option.setAlignment(RichFlowDetail::LeftOnly(option.alignment()));
            option.setWrapMode(QTextOption::NoWrap);
            RichFlowDetail::UseQuickLeftStops(option, paragraph.Tabbed->Text());
            layout.setTextOption(option);
        }
    }
    paragraph.Y = qMax(paragraph.Y, paragraph.LastBottom);
    paragraph.Height = paragraph.Y;
    paragraph.Whole = true;
}

int TRichFlow::PlacedCount() const
{
    return m_positioned + (m_partialPlaced && m_positioned < int(m_paragraphs.size()) ? 1 : 0);
}

bool TRichFlow::SkipNext(double above)
{
    if (m_lines != TLines::OfBlocks || m_positioned >= int(m_paragraphs.size()))
        return false;
    TParagraph *paragraph = m_paragraphs[size_t(m_positioned)].get();
    if (!paragraph || !paragraph->Whole || !paragraph->GapKnown || paragraph->Released)
        return false;
    const Fixed top =
        (m_positioned == 0 ? ToFixed(m_page.Top) : BottomOf(*m_paragraphs[size_t(m_positioned) - 1])) + paragraph->Gap;
    if (ToReal(top + paragraph->Height) >= above)
        return false;
    // Its block's layout keeps its place from before: Refresh puts it where
    // the paragraph stands now.
    paragraph->Top = top;
    paragraph->Moved = true;
    ++m_positioned;
    m_partialPlaced = false;
    return true;
}

void TRichFlow::Refresh(int from, int to)
{
    to = qMin(to, m_positioned);
    Fixed moved = 0;
    for (int index = from; index < to; ++index) {
        TParagraph &paragraph = *m_paragraphs[size_t(index)];
        paragraph.Top += moved;
        if (!Stale(paragraph))
            continue;
        const Fixed before = BottomOf(paragraph);
        // Placed again as the paragraphs above it stand now, and laid out
        // whole on this page.
        const int positioned = m_positioned;
        const bool partial = m_partialPlaced;
        m_positioned = index;
        PlaceNext(Unbounded, true);
        m_positioned = positioned;
        m_partialPlaced = partial;
        moved += BottomOf(paragraph) - before;
    }
    if (moved == 0)
        return;
    for (int index = to; index < PlacedCount(); ++index) {
        TParagraph &paragraph = *m_paragraphs[size_t(index)];
        paragraph.Top += moved;
        paragraph.Moved = true;
    }
}

bool TRichFlow::Stale(const TParagraph &paragraph) const
{
    return paragraph.Generation != m_generation || !paragraph.GapKnown || paragraph.Moved;
}

void TRichFlow::Settle(double top, double bottom)
{
    // At most a few rounds: each lays out on this page what it finds stale,
    // and what moves in from below was laid out or is laid out next.
    for (int round = 0; round < 16; ++round) {
        LayOutTo(bottom, top);
        const int from = qMax(0, IndexAtY(top) - 1);
        int to = from;
        bool stale = false;
        while (to < m_positioned && ToReal(m_paragraphs[size_t(to)]->Top) <= bottom) {
            stale = stale || Stale(*m_paragraphs[size_t(to)]);
            ++to;
        }
        if (!stale)
            return;
        Refresh(from, to);
    }
}

void TRichFlow::LayOutTo(double y, double above)
{
    const int count = m_document.blockCount();
    while (m_positioned < count) {
        if (SkipNext(qMin(above, y)))
            continue;
        const QTextBlock block = BlockAt(m_positioned);
        if (TopOfNext(block) > y)
            break;
        if (!PlaceNext(y, false))
            break;
    }
}

void TRichFlow::PlaceUpTo(int index, double y)
{
    index = qBound(0, index, m_document.blockCount() - 1);
    while (m_positioned < index)
        PlaceNext(Unbounded, true);
    if (m_positioned == index)
        PlaceNext(y, false);
}

void TRichFlow::LayOutBlock(const QTextBlock &block)
{
    const int index = block.blockNumber();
    while (index >= 0 && m_positioned <= index && m_positioned < m_document.blockCount())
        PlaceNext(Unbounded, true);
    Refresh(0, index + 1);
}

void TRichFlow::PlaceThrough(const QTextBlock &block)
{
    // The paragraphs above keep the heights they have: only the block is
    // laid out on this page.
    const int index = block.blockNumber();
    while (m_positioned < index && SkipNext(Unbounded)) {
    }
    while (m_positioned <= index && m_positioned < m_document.blockCount())
        PlaceNext(Unbounded, true);
}

void TRichFlow::LayOutAll()
{
    while (m_positioned < m_document.blockCount())
        PlaceNext(Unbounded, true);
    Refresh(0, m_positioned);
}

QSizeF TRichFlow::Size() const
{
    const int count = m_document.blockCount();
    // Each paragraph at its height as far as known: exact for those laid
    // out, what they had for those that were, a line for the others.
    const Fixed bottom = ToFixed(m_page.Top) + m_estimated + qMax(Fixed(0), Fixed(count) - m_records) * m_line;
    const Fixed contents = m_widths.empty() ? 0 : m_widths.rbegin()->first;
    const double width = m_page.Width < 0 ? ToReal(contents)
                                          : qMax(m_page.Width - m_page.Left - m_page.Right, ToReal(contents));
    return QSizeF(width + m_page.Left + m_page.Right, ToReal(bottom) + m_page.Bottom);
}

QRectF TRichFlow::LinesRect(const QTextBlock &block, TParagraph &paragraph)
{
    if (!paragraph.Tabbed && !paragraph.Cut)
        return LayoutOf(block, paragraph)->boundingRect();
    // As a text layout bounds its lines (those shown).
    const int count = ShownLineCount(block, paragraph);
    if (count == 0)
        return QRectF();
    double left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < count; ++i) {
        double x, y, width, height;
        if (paragraph.Tabbed) {
            const TTabbedLine &line = paragraph.TabbedLines[i];
            x = line.Position.x();
            y = line.Position.y();
            width = qMax(line.LineWidth, line.TextWidth);
            height = line.Metrics.Height;
        } else {
            const QTextLine line = LayoutOf(block, paragraph)->lineAt(i);
            x = line.x();
            y = line.y();
            width = qMax(line.width(), line.naturalTextWidth());
            height = line.height();
        }
        left = i == 0 ? x : qMin(left, x);
        top = i == 0 ? y : qMin(top, y);
        right = qMax(right, x + width);
        bottom = qMax(bottom, y + height);
    }
    return QRectF(left, top, right - left, bottom - top);
}

int TRichFlow::ShownLineCount(const QTextBlock &block, TParagraph &paragraph)
{
    if (paragraph.Cut)
        return paragraph.ShownLines;
    return paragraph.Tabbed ? paragraph.TabbedLines.Count() : LayoutOf(block, paragraph)->lineCount();
}

QRectF TRichFlow::BlockRect(const QTextBlock &block)
{
    if (!block.isValid() || block.document() != &m_document)
        return QRectF();
    PlaceThrough(block);
    if (!block.isVisible())
        return QRectF();
    TParagraph &paragraph = Lines(block.blockNumber());
    QRectF rect = LinesRect(block, paragraph);
    rect.moveTopLeft(QPointF(m_page.Left, ToReal(paragraph.Top)));
    return rect;
}

int TRichFlow::IndexAtY(double y) const
{
    // The last paragraph placed whose top lies at y or above.
    const int placed = PlacedCount();
    int low = 0, high = placed;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (ToReal(m_paragraphs[size_t(middle)]->Top) <= y)
            low = middle + 1;
        else
            high = middle;
    }
    return low - 1;
}

int TRichFlow::HitTest(const QPointF &point, Qt::HitTestAccuracy accuracy)
{
    Settle(point.y(), point.y());
    const int last = m_document.characterCount() - 1;
    int index = IndexAtY(point.y());
    // A point on the bottom edge of a paragraph's lines is in it, as Qt's
    // layout finds it, though the next paragraph starts there.
    if (index > 0) {
        TParagraph &previous = Lines(index - 1);
        const QRectF rect = LinesRect(BlockAt(index - 1), previous).translated(m_page.Left, ToReal(previous.Top));
        if (point.y() <= rect.bottom())
            --index;
    }
    enum { Before, After, Inside, Exact } hit = Before;
    int position = 0;
    if (index >= 0) {
        const QTextBlock block = BlockAt(index);
        TParagraph &paragraph = Lines(index);
        const QPointF origin(m_page.Left, ToReal(paragraph.Top));
        const QRectF rect = LinesRect(block, paragraph).translated(origin);
        position = block.position();
        if (!block.isVisible() || point.y() > rect.bottom()) {
            hit = After;
            position += block.length();
        } else if (point.y() >= rect.top()) {
            // As Qt's document layout looks for the line: each line above
            // the point ends the text before it.
            hit = Inside;
            const QPointF at = point - origin;
            const QTextLine::CursorPosition mode =
                accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters;
            int offset = 0;
            const auto lineHit = [&](const QTextLine &line, int shift) {
                const QRectF box = line.naturalTextRect();
                if (box.left() <= at.x() && box.right() >= at.x())
                    hit = Exact;
                offset = line.xToCursor(at.x(), mode) + shift;
            };
            if (paragraph.Tabbed) {
                const TTabbedLineList &lines = paragraph.TabbedLines;
                for (int i = 0; i < lines.Count(); ++i) {
                    const TTabbedLine &line = lines[i];
                    if (line.Position.y() > at.y()) {
                        offset = qMin(offset, line.Start);
                    } else if (line.Position.y() + line.Metrics.Height <= at.y()) {
                        offset = qMax(offset, line.Start + line.Length);
                    } else {
                        const TTabbedLines::TReplay replay = paragraph.Tabbed->Replay(lines, i);
                        lineHit(replay.Layout->lineAt(replay.LineNumber), replay.WindowStart);
                        break;
                    }
                }
            } else {
                const QTextLayout &layout = *LayoutOf(block, paragraph);
                for (int i = 0; i < layout.lineCount(); ++i) {
                    const QTextLine line = layout.lineAt(i);
                    const QRectF box = line.naturalTextRect();
                    if (box.top() > at.y()) {
                        offset = qMin(offset, line.textStart());
                    } else if (box.bottom() <= at.y()) {
                        offset = qMax(offset, line.textStart() + line.textLength());
                    } else {
                        lineHit(line, 0);
                        break;
                    }
                }
                // What an input method is composing holds no document
                // position.
                const int preeditAt = layout.preeditAreaPosition();
                const int preeditLength = int(layout.preeditAreaText().size());
                if (preeditLength > 0 && offset > preeditAt)
                    offset = offset > preeditAt + preeditLength ? offset - preeditLength : preeditAt;
            }
            position += offset;
        }
    }
    if (accuracy == Qt::ExactHit && hit != Exact)
        return -1;
    return qBound(0, position, last);
}

namespace {

// A laid out line of a paragraph, whichever way it was laid out.
struct TLineSpan
{
    int Start = 0; // in the block's layout text
    int Length = 0;
    double Y = 0;
    double Height = 0;
};

} // namespace

void TRichFlow::VisitLines(int position, const std::function<bool(const TLineBox &)> &visit)
{
    QTextBlock block = m_document.findBlock(qMax(0, position));
    if (!block.isValid())
        return;
    int index = block.blockNumber();
    PlaceUpTo(index, -Unbounded);
    int lineIndex = -1;
    for (;;) {
        TParagraph &paragraph = index < m_positioned ? Lines(index) : Record(index);
        QTextLayout *layout = LayoutOf(block, paragraph);
        const auto count = [&] { return ShownLineCount(block, paragraph); };
        const auto span = [&](int i) {
            if (paragraph.Tabbed) {
                const TTabbedLine &line = paragraph.TabbedLines[i];
                return TLineSpan{line.Start, line.Length, line.Position.y(), line.Metrics.Height};
            }
            const QTextLine line = layout->lineAt(i);
            return TLineSpan{line.textStart(), line.textLength(), line.y(), line.height()};
        };
        // Lays out the paragraph's next line, and the one after it.
        const auto more = [&] { ContinueLines(block, paragraph, ToReal(paragraph.Top + paragraph.Y) + 1e-6); };
        if (block.isVisible()) {
            if (lineIndex < 0) {
                // The line holding position, laid out as far as it.
                const int offset = qMax(0, position - block.position());
                while (!paragraph.Whole && (count() == 0 || span(count() - 1).Start + span(count() - 1).Length <= offset))
                    more();
                lineIndex = 0;
                while (lineIndex + 1 < count() && span(lineIndex).Start + span(lineIndex).Length <= offset)
                    ++lineIndex;
            }
            for (;; ++lineIndex) {
                // The line, and whether another follows it.
                while (lineIndex + 1 >= count() && !paragraph.Whole)
                    more();
                if (lineIndex >= count())
                    break;
                const TLineSpan line = span(lineIndex);
                TLineBox box;
                box.Start = block.position() + line.Start;
                const bool lastLine = paragraph.Whole && lineIndex == count() - 1;
                box.End = lastLine ? block.position() + block.length() : box.Start + line.Length;
                box.Top = ToReal(paragraph.Top) + line.Y;
                box.Bottom = box.Top + line.Height;
                if (!visit(box))
                    return;
            }
        }
        // The paragraph is whole: on to the next.
        if (index == m_positioned && paragraph.Whole) {
            ++m_positioned;
            m_partialPlaced = false;
        }
        block = block.next();
        if (!block.isValid())
            return;
        ++index;
        PlaceUpTo(index, -Unbounded);
        lineIndex = 0;
    }
}

void TRichFlow::Draw(QPainter *painter, const QAbstractTextDocumentLayout::PaintContext &context, int cursorWidth)
{
    const QRectF clip = context.clip;
    if (clip.isValid()) {
        Settle(clip.top(), clip.bottom());
    } else {
        LayOutAll();
    }
    const QBrush background = m_document.rootFrame()->frameFormat().background();
    if (background.style() != Qt::NoBrush && clip.isValid())
        painter->fillRect(clip, background);
    const int placed = PlacedCount();
    for (int index = clip.isValid() ? qMax(0, IndexAtY(clip.top())) : 0; index < placed; ++index) {
        TParagraph &paragraph = index < m_positioned ? Lines(index) : *m_paragraphs[size_t(index)];
        if (clip.isValid() && ToReal(paragraph.Top) > clip.bottom())
            break;
        DrawParagraph(painter, context, BlockAt(index), paragraph, clip, cursorWidth);
    }
}

void TRichFlow::DrawParagraph(QPainter *painter, const QAbstractTextDocumentLayout::PaintContext &context,
                              const QTextBlock &block, TParagraph &paragraph, const QRectF &clip, int cursorWidth)
{
    if (!block.isVisible())
        return;
    QTextLayout &layout = *LayoutOf(block, paragraph);
    const QPointF at(m_page.Left, ToReal(paragraph.Top));
    const QRectF box = LinesRect(block, paragraph).translated(at);
    if (clip.isValid() && (box.bottom() < clip.y() || box.top() > clip.bottom()))
        return;

    const QTextBlockFormat format = block.blockFormat();
    const QBrush background = format.background();
    if (background.style() != Qt::NoBrush) {
        QRectF fill = box;
        // Unwrapped text fills to the page's right margin.
        if (m_page.Width <= 0)
            fill.setRight(Size().width() - m_page.Right);
        painter->save();
        painter->setBrushOrigin(box.topLeft());
        painter->fillRect(fill, background);
        painter->restore();
    }

    TTabbedLineList *tabbed = paragraph.Tabbed ? &paragraph.TabbedLines : nullptr;
    // The record of the tabbed line holding a position of the block.
    const auto tabbedLineOf = [&](int offset) {
        int i = 0;
        while (i + 1 < tabbed->Count() && (*tabbed)[i].Start + (*tabbed)[i].Length <= offset)
            ++i;
        return i;
    };
    const auto lineOf = [&](int offset) -> std::pair<int, int> {
        if (tabbed) {
            if (tabbed->Empty())
                return {-1, 0};
            const TTabbedLine &line = (*tabbed)[tabbedLineOf(offset)];
            return {line.Start, line.Length};
        }
        const QTextLine line = layout.lineForTextPosition(offset);
        return line.isValid() ? std::pair(line.textStart(), line.textLength()) : std::pair(-1, 0);
    };
    const QTextCharFormat *selectionAround = nullptr;
    const QList<QTextLayout::FormatRange> selections = SelectionsIn(block, lineOf, context, &selectionAround);
    const QTextObject *list = m_document.objectForFormat(format);
    if (list && list->format().toListFormat().style() != QTextListFormat::ListStyleUndefined) {
        QTextLine first;
        if (tabbed && !tabbed->Empty()) {
            const TTabbedLines::TReplay replay = paragraph.Tabbed->Replay(*tabbed, 0);
            first = replay.Layout->lineAt(replay.LineNumber);
        } else if (!tabbed && layout.lineCount() > 0) {
            first = layout.lineAt(0);
        }
        if (first.isValid())
            DrawListItem(painter, context, block, first.naturalTextRect(), at, selectionAround);
    }

    // Drawn from the paragraph's own origin: a text layout keeps positions
    // in a fixed point that a deep document would pass.
    const QPen pen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));
    painter->save();
    painter->translate(at);
    const QRectF relativeClip = clip.isValid() ? clip.translated(-at) : QRectF();
    const int start = block.position();
    int cursor = context.cursorPosition;
    const bool inBlock = cursor >= start && cursor < start + block.length();
    if (!tabbed) {
        const QPointF position = layout.position();
        layout.setPosition(QPointF(0, 0));
        layout.draw(painter, QPointF(0, 0), selections, relativeClip);
        if (inBlock || (cursor < -1 && !layout.preeditAreaText().isEmpty())) {
            cursor = cursor < -1 ? layout.preeditAreaPosition() - (cursor + 2) : cursor - start;
            layout.drawCursor(painter, QPointF(0, 0), cursor, cursorWidth);
        }
        layout.setPosition(position);
    } else {
        // Each copy that holds a line in the clip, drawn once.
        int drawnWindow = -1;
        for (int i = 0; i < tabbed->Count(); ++i) {
            const TTabbedLine &line = (*tabbed)[i];
            if (line.WindowStart == drawnWindow)
                continue;
            if (relativeClip.isValid() && (line.Position.y() + line.Metrics.Height < relativeClip.top() ||
                                           line.Position.y() > relativeClip.bottom()))
                continue;
            const TTabbedLines::TReplay replay = paragraph.Tabbed->Replay(*tabbed, i);
            drawnWindow = line.WindowStart;
            // Unclipped: a selection from before the copy's text is one that
            // does not start in its first line.
            QList<QTextLayout::FormatRange> shifted = selections;
            for (QTextLayout::FormatRange &range : shifted)
                range.start -= line.WindowStart;
            replay.Layout->setPosition(QPointF(0, 0));
            replay.Layout->draw(painter, QPointF(0, 0), shifted, relativeClip);
        }
        if (inBlock && !tabbed->Empty()) {
            const int i = tabbedLineOf(cursor - start);
            const TTabbedLines::TReplay replay = paragraph.Tabbed->Replay(*tabbed, i);
            replay.Layout->setPosition(QPointF(0, 0));
            replay.Layout->drawCursor(painter, QPointF(0, 0), cursor - start - replay.WindowStart, cursorWidth);
        }
    }
    if (paragraph.Cut && paragraph.ShownLines > 0)
        DrawCutMark(painter, context, block, paragraph);
    painter->restore();
    painter->setPen(pen);
}

void TRichFlow::DrawCutMark(QPainter *painter, const QAbstractTextDocumentLayout::PaintContext &context,
                            const QTextBlock &block, TParagraph &paragraph)
{
    // At the end of the last line shown (drawn from the paragraph's origin),
    // in the paragraph's own font, on a ground that keeps it legible.
    const int last = paragraph.ShownLines - 1;
    QRectF line;
    if (paragraph.Tabbed) {
        const TTabbedLine &record = paragraph.TabbedLines[last];
        line = QRectF(record.Position.x() + record.AlignOffset, record.Position.y(), record.TextWidth,
                      record.Metrics.Height);
    } else {
        line = LayoutOf(block, paragraph)->lineAt(last).naturalTextRect();
    }
    const QFont font = block.charFormat().font();
    const QFontMetricsF metrics(font);
    const QString mark(QChar(0x2026));
    const double width = metrics.horizontalAdvance(mark);
    const double right = ToReal(paragraph.Right);
    const QRectF box(qMin(line.right(), right - width), line.top(), width, line.height());
    painter->save();
    painter->fillRect(box, context.palette.base());
    painter->setFont(font);
    painter->setPen(context.palette.color(QPalette::Text));
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, mark);
    painter->restore();
}

void TRichFlow::DrawListItem(QPainter *painter, const QAbstractTextDocumentLayout::PaintContext &context,
                             const QTextBlock &block, const QRectF &textRect, const QPointF &origin,
                             const QTextCharFormat *selection) const
{
    // Where and how Qt's document layout draws a list item's number or
    // bullet: before the first line, a space away.
    const QTextBlockFormat blockFormat = block.blockFormat();
    const QTextCharFormat charFormat = QTextCursor(block).charFormat();
    const QFont font = charFormat.font();
    const QFontMetrics metrics(font);
    const auto *list = static_cast<const QTextList *>(m_document.objectForFormat(blockFormat));
    int style = list->format().style();
    if (blockFormat.hasProperty(QTextFormat::ListStyle))
        style = blockFormat.intProperty(QTextFormat::ListStyle);

    const Qt::LayoutDirection direction = block.textDirection();
    QPointF pos = origin.toPoint();
    pos += textRect.topLeft().toPoint();
    if (direction == Qt::RightToLeft)
        pos.rx() += textRect.width();

    QString itemText;
    QSizeF size;
    switch (style) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        itemText = list->itemText(block);
        size.setWidth(metrics.horizontalAdvance(itemText));
        size.setHeight(metrics.height());
        break;
    case QTextListFormat::ListSquare:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListDisc:
        size.setWidth(metrics.lineSpacing() / 3);
        size.setHeight(size.width());
        break;
    default:
        return;
    }
    QRectF r(pos, size);
    qreal xoff = metrics.horizontalAdvance(QLatin1Char(' '));
    if (direction == Qt::LeftToRight)
        xoff = -xoff - size.width();
    r.translate(xoff, (metrics.height() / 2) - (size.height() / 2));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selection) {
        painter->setPen(QPen(selection->foreground(), 0));
        painter->fillRect(r, selection->background());
    } else {
        QBrush foreground = charFormat.foreground();
        if (foreground == Qt::NoBrush)
            foreground = context.palette.text();
        painter->setPen(QPen(foreground, 0));
    }
    const QBrush brush = context.palette.brush(QPalette::Text);
    switch (style) {
    case QTextListFormat::ListSquare:
        painter->fillRect(r, brush);
        break;
    case QTextListFormat::ListCircle:
        painter->setPen(QPen(brush, 0));
        painter->drawEllipse(r.translated(0.5, 0.5));
        break;
    case QTextListFormat::ListDisc:
        painter->setBrush(brush);
        painter->setPen(Qt::NoPen);
        painter->drawEllipse(r);
        break;
    default: {
        QTextLayout number(itemText, font);
        number.setCacheEnabled(true);
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(direction);
        number.setTextOption(option);
        number.beginLayout();
        QTextLine line = number.createLine();
        if (line.isValid())
            line.setLeadingIncluded(true);
        number.endLayout();
        number.draw(painter, QPointF(r.left(), pos.y()));
        break;
    }
    }
    painter->restore();
}
