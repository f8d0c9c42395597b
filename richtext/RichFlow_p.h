#pragma once

#include <QAbstractTextDocumentLayout>
#include <QRectF>
#include <QSizeF>
#include <QTextBlock>
#include <QTextOption>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QPainter;
class QTextBlockFormat;
class QTextDocument;
class QTextLayout;

namespace RichFlowDetail {
struct TParagraph;
} // namespace RichFlowDetail

// The paragraphs of a document laid out one under another as Qt's own
// document layout places them (margins between paragraphs, indents,
// alignment, line heights, list numbers), in a time linear in the characters
// laid out, whatever the text is:
//
// - Qt's line breaking at word boundaries measures a run without a break
//   opportunity to its end before it falls back to breaking anywhere, for
//   every line of the run. Here each line is first laid out breaking anywhere
//   (which costs what the line holds); only when that leaves more text after
//   it is the line laid out again at word boundaries, and a line whose first
//   word does not fit marks the run as one without a break up to where the
//   word ends, so that no later line measures it again. The lines are those
//   of Qt's word-or-anywhere breaking.
// - Qt measures the rest of a paragraph for every tab before a tab stop of
//   the paragraph. A paragraph with tab stops and tabs is therefore laid out
//   line by line over a copy of the text the line needs (up to the next tab
//   after its last, where a right, centred or decimal stop finds its end),
//   and drawn, hit and measured from such copies.
//
// Paragraphs are laid out from the first as far down as a caller asks, and a
// paragraph as far as its lines are asked for: what lies below stays unlaid
// until it is asked for. A shown control's paragraphs above what is drawn
// or asked for keep the height they last had (at another width, or moved by
// a change above them) without being laid out again, so that a keystroke or
// a new width costs what is shown whatever lies above it; they are laid out
// anew when they are drawn, hit or counted, and what lies below moves with
// them. The size counts each paragraph at its height as far as known, at a
// line when never laid out, kept as a running total. Lines are laid out either into the paragraphs' own
// layouts (a shown control's document: the text edit reads them for its
// caret and keys) or into layouts the flow keeps (laying a control's text
// out at another width, for format ranges).
//
// Lengths are in the document's pixels; the flow's y runs down from the top
// of the page (the top margin included).
class TRichFlow
{
public:
    enum class TLines { OfBlocks, Own };

    // Where the text goes: lines wrap at the page's width less its left and
    // right margins (no wrapping for a width below 0).
    struct TPage
    {
        double Width = -1;
        double Left = 0, Top = 0, Right = 0, Bottom = 0;
        bool operator==(const TPage &) const = default;
    };

    TRichFlow(const QTextDocument &document, TLines lines);
    ~TRichFlow();
    TRichFlow(const TRichFlow &) = delete;
    TRichFlow &operator=(const TRichFlow &) = delete;

    const QTextDocument &Document() const { return m_document; }
    const TPage &Page() const { return m_page; }
    // A new page lays everything out anew (paragraphs keep their heights as
    // estimates).
    void SetPage(const TPage &page);
    // Everything is laid out anew (the default font, text option or margins
    // changed); with keepHeights, what was laid out still counts in the size
    // until it is laid out again.
    void Reset(bool keepHeights = false);
    // Characters [position, position + added) are new or changed, removed
    // characters were before position + added; the paragraphs they touch are
    // laid out anew, those after them move.
    void Changed(int position, int removed, int added);

    // Lays out paragraphs from the first until one reaches below y; the last
    // one laid out may stay partly unlaid below y. Paragraphs that end above
    // `above` and had a height may keep it, laid out or not.
    void LayOutTo(double y, double above = -1e300);
    // Lays out every paragraph before the block and the block whole.
    void LayOutBlock(const QTextBlock &block);
    void LayOutAll();
    // Places the block laid out whole, the paragraphs above it at the heights
    // they have (laid out only where they have none).
    void PlaceThrough(const QTextBlock &block);
    // Whether every paragraph is laid out whole.
    bool Finished() const;

    // The page's size: the text laid out, the rest at the heights it last
    // had (a line a paragraph never laid out), and the margins.
    QSizeF Size() const;
    // Where the block's lines lie (relative to nothing: flow coordinates),
    // the block laid out whole first. Empty for a block not shown.
    QRectF BlockRect(const QTextBlock &block);
    // The character position under a point, as Qt's document layout answers
    // (-1 for an exact hit that hits no text).
    int HitTest(const QPointF &point, Qt::HitTestAccuracy accuracy);
    // Draws what meets the context's clip (all when it has none), laying it
    // out first. The text is clipped to the page less its left and right
    // margins.
    void Draw(QPainter *painter, const QAbstractTextDocumentLayout::PaintContext &context, int cursorWidth);

    // One display line: the document positions it holds [Start, End), End
    // past a paragraph's end for its last line, and where it lies.
    struct TLineBox
    {
        int Start = 0;
        int End = 0;
        double Top = 0;
        double Bottom = 0;
    };
    // Visits the display lines from the one holding position on, laying them
    // out as they are asked for, while the visitor answers true.
    void VisitLines(int position, const std::function<bool(const TLineBox &)> &visit);

    // With layouts of its own: lets go of the lines of each paragraph once it
    // is placed whole (for measuring), or of those before a position (for
    // formatting ranges in order): they are laid out again if asked for.
    void SetReleaseWhole(bool release) { m_releaseWhole = release; }
    void ReleaseBefore(int position);

private:
    using TParagraph = RichFlowDetail::TParagraph;

    QTextBlock BlockAt(int index) const;
    // The paragraphs placed, the partly laid one included.
    int PlacedCount() const;
    // Makes every paragraph before the index whole and places the one at
    // the index (laid out down to y).
    void PlaceUpTo(int index, double y);
    TParagraph &Record(int index);
    // A record that goes: it no longer counts in the size.
    void Forget(std::unique_ptr<TParagraph> &record);
    void SetEstimate(TParagraph &paragraph, qint64 estimate);
    void CountWidth(TParagraph &paragraph);
    void UncountWidth(TParagraph &paragraph);
    // Places the next paragraph at the height it had when it is whole, not
    // laid out on this page, and ends above `above`; answers whether it did.
    bool SkipNext(double above);
    // Lays out anew the placed paragraphs in [from, to) that kept an
    // earlier height, and moves those below by what they changed.
    void Refresh(int from, int to);
    bool Stale(const TParagraph &paragraph) const;
    // Lays out on this page the paragraphs that meet [top, bottom] (and the
    // one above), where those above them stand.
    void Settle(double top, double bottom);
    QTextLayout *LayoutOf(const QTextBlock &block, TParagraph &paragraph);
    // Lays the next paragraph (index m_positioned) out and places it; lines
    // only down to y unless whole. Answers whether it is now whole.
    bool PlaceNext(double y, bool whole);
    void StartLines(const QTextBlock &block, TParagraph &paragraph);
    void Release(TParagraph &paragraph);
    // The record with its lines, laid out again when they were let go.
    TParagraph &Lines(int index);
    void ContinueLines(const QTextBlock &block, TParagraph &paragraph, double y);
    void FinishLines(QTextLayout &layout, TParagraph &paragraph);
    double TopOfNext(const QTextBlock &block) const;
    int IndexAtY(double y) const;
    // Where the paragraph's lines lie, from its layout's place.
    QRectF LinesRect(const QTextBlock &block, TParagraph &paragraph);
    // The paragraph's lines laid out so far that it shows.
    int ShownLineCount(const QTextBlock &block, TParagraph &paragraph);
    void DrawParagraph(QPainter *painter, const QAbstractTextDocumentLayout::PaintContext &context,
                       const QTextBlock &block, TParagraph &paragraph, const QRectF &clip, int cursorWidth);
    // The mark of a paragraph too deep to show whole.
    void DrawCutMark(QPainter *painter, const QAbstractTextDocumentLayout::PaintContext &context,
                     const QTextBlock &block, TParagraph &paragraph);
    // textRect: the natural rectangle of the paragraph's first line.
    void DrawListItem(QPainter *painter, const QAbstractTextDocumentLayout::PaintContext &context,
                      const QTextBlock &block, const QRectF &textRect, const QPointF &origin,
                      const QTextCharFormat *selection) const;

    const QTextDocument &m_document;
    const TLines m_lines;
    TPage m_page;
    // The records of the paragraphs from the first, as far as they are
    // known; those before m_positioned are laid out whole and placed, the one
    // at m_positioned may be placed and partly laid out.
    std::vector<std::unique_ptr<TParagraph>> m_paragraphs;
    int m_positioned = 0;
    // Whether the paragraph at m_positioned is placed (and partly laid out)
    // as the text is now.
    bool m_partialPlaced = false;
    // The blocks the records followed at the last change.
    int m_knownBlockCount = 0;
    bool m_releaseWhole = false;
    // The page paragraphs are laid out on now (see TParagraph::Generation).
    unsigned m_generation = 1;
    // The heights the records add up to (TParagraph::Estimate), how many
    // records there are, and the line a paragraph without one counts as.
    qint64 m_estimated = 0;
    qint64 m_records = 0;
    qint64 m_line = 0;
    // The widths of the paragraphs laid out on this page, with how many
    // have each.
    std::map<qint64, int> m_widths;
};
