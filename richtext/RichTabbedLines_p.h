#pragma once

#include <QString>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <deque>
#include <memory>
#include <vector>

namespace RichFlowDetail {

// What a paragraph's lines learn of its runs as they are laid out.
struct TLineBreaking
{
    // A run without a break opportunity goes on up to here (-1: none known).
    int NoBreakUntil = -1;
    // The characters the last line took.
    int LastLength = 0;
};

// Lays a line out at a width as Qt's word-or-anywhere wrapping does, in a
// time linear in what the line takes (RichFlow_p.h tells how); with another
// wrap mode, as that mode does.
void LayOutLine(QTextLayout &layout, QTextLine &line, QTextOption &option, QTextOption::WrapMode wrap, double width,
                TLineBreaking &breaking);

// An alignment made left: a tabbed paragraph's own layout places its lines
// where the copies align them.
Qt::Alignment LeftOnly(Qt::Alignment alignment);

// The option a tabbed paragraph's own layout gets its lines under: no tab
// stop, a tab as narrow as a length can be, no alignment.
QTextOption CheapOption(QTextOption option);

// Each left stop of a left-to-right option made a decimal stop whose
// delimiter the text does not hold, which Qt measures as a left stop at the
// cost of a search for the delimiter (a left stop makes it measure the rest
// of the paragraph for each tab). The stops as they were when the text holds
// every candidate.
void UseQuickLeftStops(QTextOption &option, const QString &text);

// The stops of a left-to-right option made to end a tab that would run past
// the line's right edge (edge, from the line's start) at the edge, and
// the tabs after it nearly at once: an unwrapped layout then puts a caret
// where a wrapped line holds it. The option as it was when the default
// stops up to the edge are too many to list.
void HoldTabsAtEdge(QTextOption &option, double edge);

// A line's metrics as the paragraph's line spacing takes them.
struct TLineMetrics
{
    double Ascent = 0, Descent = 0, Leading = 0, Height = 0;
};

// One line of a paragraph with tab stops and tabs, in positions of the
// paragraph's layout text and the paragraph's layout coordinates.
struct TTabbedLine
{
    int Start = 0;
    int Length = 0;
    // The copy of the text that lays the line out, and the line's place
    // among the copy's lines.
    int WindowStart = 0;
    int WindowEnd = 0;
    int IndexInWindow = 0;
    TLineBreaking Before; // what breaking knew before the line (copy positions)
    // CheapWidth leaves out blanks ending the line, which a right-to-left
    // line holds past its width.
    bool HeldPastWidth = false;
    double Width = 0;     // the width the line was laid out at
    double LineWidth = 0; // the width the line took (wider when it overflows)
    QPointF Position;     // as QTextLine::position()
    double AlignOffset = 0; // where the line's alignment puts its text, from Position
    double CheapWidth = 0;  // what its text takes under CheapOption (measured when asked for)
    double TextWidth = 0; // naturalTextWidth
    TLineMetrics Metrics;
};

// A paragraph's lines. A line of tabs may have hundreds of thousands, which
// a deque takes without copying the ones it holds; a paragraph without tabs
// (a document may have millions) holds nothing, not even a deque's first
// block.
class TTabbedLineList
{
public:
    int Count() const { return m_lines ? int(m_lines->size()) : 0; }
    bool Empty() const { return Count() == 0; }
    void Add(const TTabbedLine &line)
    {
        if (!m_lines)
            m_lines = std::make_unique<std::deque<TTabbedLine>>();
        m_lines->push_back(line);
    }
    // Lets the lines go, memory too.
    void Clear() { m_lines.reset(); }
    const TTabbedLine &operator[](int i) const { return (*m_lines)[size_t(i)]; }
    TTabbedLine &operator[](int i) { return (*m_lines)[size_t(i)]; }

private:
    std::unique_ptr<std::deque<TTabbedLine>> m_lines;
};

// The lines of a paragraph that has tab stops and tabs. Qt's layout measures
// the rest of such a paragraph for every tab before a stop; here each line
// is laid out in a copy of the text around it that reaches a little past the
// line and ends at a tab (so that a right, centred or decimal stop finds the
// text up to the next tab whole), as long again as the line before it: a tab
// is measured against the copy only, and the lines cost what they hold.
// The copies are made anew to draw or hit a line.
class TTabbedLines
{
public:
    // option: the paragraph's (tabs, direction, alignment, wrapping);
    // measureCheap: each line's CheapWidth is measured too.
    TTabbedLines(const QTextBlock &block, const QTextOption &option, bool measureCheap);
    ~TTabbedLines();

    // Lays the next line out at the width; false at the paragraph's end.
    bool Next(double width, TLineBreaking &breaking, TTabbedLine &line);
    bool Done() const { return m_next >= m_text.size() && m_started; }
    const QString &Text() const { return m_text; }

    // A layout holding the recorded line at index (and the lines of its copy
    // before it), placed as the paragraph's; the line's number in it. The
    // lines must be at their places already (Place).
    struct TReplay
    {
        QTextLayout *Layout = nullptr;
        int LineNumber = -1;
        int WindowStart = 0;
    };
    TReplay Replay(const TTabbedLineList &lines, int index);

private:
    struct TWindow;
    struct TFragment
    {
        int Start = 0;
        int Length = 0;
        QTextCharFormat Format;
    };

    // Makes the slot a copy of text [from, to) with a layout over it.
    void Open(std::unique_ptr<TWindow> &slot, int from, int to);
    int WindowEndFor(int from, int reach) const;
    // What the copy's line takes under CheapOption (CheapWidth,
    // HeldPastWidth).
    void MeasureCheap(TWindow &window, const QTextLine &line, TTabbedLine &record);
    // How many blanks ending the copy's line it holds past its width.
    int BlanksPastWidth(TWindow &window, const QTextLine &line);
    // What text [from, from + length) takes under CheapOption, its
    // characters' advances added in the text's order.
    double CheapWidthInOrder(int from, int length);

    QTextBlock m_block;
    QString m_text;
    std::vector<TFragment> m_fragments;
    QTextOption m_option;
    bool m_measureCheap = false;
    int m_next = 0;
    bool m_started = false;
    std::unique_ptr<TWindow> m_window;  // the copy lines are being laid out in
    std::unique_ptr<TWindow> m_replay;  // the copy last replayed
    std::unique_ptr<TWindow> m_measure; // a line's text alone, to measure
    int m_replayFirst = -1, m_replayLast = -1; // its recorded lines
};

} // namespace RichFlowDetail
