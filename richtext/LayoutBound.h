#pragma once

#include <QSizeF>

class QTextBlock;
class QTextDocument;

// What a document of rich text lays out at most.
//
// Qt's document layout places lines no lower than 8,388,607 pixels: a line
// that would cross that depth within one layout step is pushed to a next
// page that never comes, and the layout spins for ever. Each paragraph it
// lays out keeps its lines in memory. And some paragraphs cost Qt's layout
// far more than their size: a tab before a tab stop of its paragraph makes
// it sum the widths of everything after the tab, and a line that breaks
// inside a run without a break opportunity makes it measure the run to its
// end, so that such paragraphs take a time that grows with the square of
// their tabs or runs (a line of 20,000 tabs, a few hundred kilobytes of
// RTF, takes over a minute). So a document shows its paragraphs from the
// first while their height, count and work stay within the bounds below;
// the paragraph that would pass a bound and every one after it are not
// shown, laid out, drawn or printed. They stay in the text: they are read,
// taken as plain text, edited and written back with the rest.
//
// A paragraph's height and work are bounded without laying it out, at any
// width: each line holds one character at least and is no taller than the
// tallest font or object of the paragraph allows. A long paragraph is
// therefore bounded far above what it takes at a usual width, and only a
// text of some hundred thousand characters comes near the bounds.
namespace LayoutBound {

// Half of the depth Qt's layout can reach, in screen pixels: room for the
// spacing that a device of twice the usual dots per inch scales up.
constexpr double MaxHeight = 4000000;
constexpr int MaxParagraphs = 100000;
// The work of laying out what is shown, in steps of Qt's inner layout loops
// (taking in one glyph's advance is a step; laying out a character takes
// some 250): as much as 200,000 characters take, a fifth of a second.
constexpr double MaxWork = 50000000;

// The most height the paragraph can take laid out, in screen pixels, at any
// width: what the bounds count it as.
double HeightBoundOf(const QTextBlock &block);
// The most work laying the paragraph out can take, at any width, in steps:
// what the bounds count it as.
double WorkBoundOf(const QTextBlock &block);

// Shows the paragraphs within the bounds and hides the others, for a
// document that lays nothing out meanwhile (no layout yet, or one paused by
// TLayoutPause): its layout lays out what is shown once it is made or let go.
void Apply(QTextDocument &document);

// Applies the bounds to a document laid out as it changes (a control's) and
// keeps them through each later change, before its layout sees the change.
// Once per document; the keeper lives as long as the document.
void Keep(QTextDocument &document);

} // namespace LayoutBound

// A document with a layout lays out each change when it ends, and laying
// out one large change costs far more than laying the document out anew
// (the time grows faster than the text). While a pause lives the document
// has no page to lay out on; when it ends the bounds are applied and the
// document gets its page back, and its layout lays it out whole: the first
// part at once, the rest as it is asked for.
class TLayoutPause
{
public:
    explicit TLayoutPause(QTextDocument &document);
    ~TLayoutPause();
    TLayoutPause(const TLayoutPause &) = delete;
    TLayoutPause &operator=(const TLayoutPause &) = delete;

private:
    QTextDocument &m_document;
    const QSizeF m_pageSize;
};
