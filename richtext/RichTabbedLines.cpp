#include "richtext/RichTabbedLines_p.h"

#include "platform/text/TextDirection.h"
#include "richtext/RichDocumentLayout.h"
#include "richtext/RichObjects.h"

#include <QTextCursor>

#include <algorithm>
#include <cmath>

namespace RichFlowDetail {

namespace {

// Where a line is put that a copy lays out only to tell whether the lines
// before it end their paragraph: far below whatever is drawn (a layout
// draws its lines from the last one above what is drawn).
constexpr double Parked = 1e6;

// The least a copy reaches past the start of the line it lays out.
constexpr int MinReach = 64;

// Whether a paragraph's line may be placed otherwise than in the order of
// its text: a right-to-left paragraph (whose tabs and spaces run right to
// left between the runs they part), or a character that runs right to left.
bool MayRunRightToLeft(const QTextOption &option, const QString &text, int from, int length)
{
    if (option.textDirection() != Qt::LeftToRight)
        return true;
    return HasRightToLeft(text, from, length);
}

} // namespace

// A copy of some of the paragraph's text, in a document of its own (kept for
// the next copy), which sizes and draws objects as the paragraph's does,
// with a layout over it.
struct TTabbedLines::TWindow
{
    std::unique_ptr<QTextDocument> Document;
    std::unique_ptr<QTextLayout> Layout;
    QTextOption Option;
    int Start = 0;
    int End = 0;
};

Qt::Alignment LeftOnly(Qt::Alignment alignment)
{
    return (alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft | Qt::AlignAbsolute;
}

QTextOption CheapOption(QTextOption option)
{
    option.setAlignment(LeftOnly(option.alignment()));
    option.setTabs({});
    option.setTabStopDistance(1.0 / 64);
    option.setWrapMode(QTextOption::WrapAnywhere);
    return option;
}

void UseQuickLeftStops(QTextOption &option, const QString &text)
{
    // Right to left, Qt takes a left stop for a right one.
    if (option.textDirection() != Qt::LeftToRight)
        return;
    // Noncharacters, which no text should hold.
    QChar absent;
    for (char16_t candidate = 0xFDD0; candidate <= 0xFDEF && absent.isNull(); ++candidate)
        if (!text.contains(QChar(candidate)))
            absent = QChar(candidate);
    if (absent.isNull())
        return;
    QList<QTextOption::Tab> stops = option.tabs();
    for (QTextOption::Tab &stop : stops) {
        if (stop.type == QTextOption::LeftTab) {
            stop.type = QTextOption::DelimiterTab;
            stop.delimiter = absent;
        }
    }
    option.setTabs(stops);
}

void HoldTabsAtEdge(QTextOption &option, double edge)
{
    if (option.textDirection() != Qt::LeftToRight || edge <= 0)
        return;
    // A tab goes to the first stop listed past it, or else to the next
    // multiple of the default distance: each left stop past the edge
    // becomes the edge, and the default stops between the last listed and
    // the edge are listed, then the edge. (A right, centred or decimal stop
    // past the edge may still put its tab inside the line: it stays.)
    constexpr int MostDefaultStops = 512;
    const double distance = option.tabStopDistance() > 0 ? option.tabStopDistance() : 80;
    QList<QTextOption::Tab> stops = option.tabs();
    double last = 0;
    for (QTextOption::Tab &stop : stops) {
        last = qMax(last, stop.position);
        if (stop.position > edge && stop.type == QTextOption::LeftTab)
            stop.position = edge;
    }
    const double first = (std::floor(last / distance) + 1) * distance;
    if ((edge - first) / distance >= MostDefaultStops)
        return;
    for (double at = first; at < edge; at += distance)
        stops.append(QTextOption::Tab(at, QTextOption::LeftTab));
    stops.append(QTextOption::Tab(edge, QTextOption::LeftTab));
    option.setTabs(stops);
    option.setTabStopDistance(1.0 / 64);
}

TTabbedLines::TTabbedLines(const QTextBlock &block, const QTextOption &option, bool measureCheap)
    : m_block(block), m_text(block.text()), m_option(option), m_measureCheap(measureCheap)
{
    // A left stop needs nothing measured after its tab: the copies skip
    // that pass.
    UseQuickLeftStops(m_option, m_text);
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        m_fragments.push_back({fragment.position() - block.position(), fragment.length(), fragment.charFormat()});
    }
}

TTabbedLines::~TTabbedLines() = default;

int TTabbedLines::WindowEndFor(int from, int reach) const
{
    const int length = int(m_text.size());
    if (reach >= length)
        return length;
    const qsizetype tab = m_text.indexOf(u'\t', qMax(reach, from + 1));
    return tab < 0 ? length : int(tab);
}

void TTabbedLines::Open(std::unique_ptr<TWindow> &slot, int from, int to)
{
    if (!slot)
        slot = std::make_unique<TWindow>();
    TWindow &window = *slot;
    window.Layout.reset();
    window.Start = from;
    window.End = to;
    const QFont font = m_block.document()->defaultFont();
    // The fragments that meet [from, to), found by their starts.
    auto first = std::upper_bound(m_fragments.begin(), m_fragments.end(), from,
                                  [](int at, const TFragment &f) { return at < f.Start; });
    if (first != m_fragments.begin())
        --first;
    // A document keeps the fonts its formats resolve to, and a layout over
    // it finds them again for each tab it measures; a layout of text and
    // formats of its own would resolve them anew every time.
    if (!window.Document) {
        window.Document = std::make_unique<QTextDocument>();
        window.Document->setUndoRedoEnabled(false);
        TRichDocumentLayout::Install(*window.Document);
        InstallObjectHandler(window.Document.get());
    }
    QTextDocument &document = *window.Document;
    document.clear();
    document.setDefaultFont(font);
    // In one edit: a cursor that inserts asks where its caret goes after each
    // insertion otherwise.
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (auto fragment = first; fragment != m_fragments.end() && fragment->Start < to; ++fragment) {
        const int start = qMax(from, fragment->Start);
        const int end = qMin(to, fragment->Start + fragment->Length);
        if (end > start)
            cursor.insertText(m_text.mid(start, end - start), fragment->Format);
    }
    cursor.endEditBlock();
    window.Layout = std::make_unique<QTextLayout>(document.firstBlock());
    window.Option = m_option;
    window.Layout->setTextOption(window.Option);
    window.Layout->beginLayout();
}

bool TTabbedLines::Next(double width, TLineBreaking &breaking, TTabbedLine &record)
{
    m_started = true;
    const int length = int(m_text.size());
    if (m_next >= length)
        return false;
    int reach = m_next + 2 * breaking.LastLength + MinReach;
    for (;;) {
        if (!m_window || !m_window->Layout || m_window->End <= m_next)
            Open(m_window, m_next, WindowEndFor(m_next, reach));
        TWindow &window = *m_window;
        QTextLine line = window.Layout->createLine();
        if (!line.isValid())
            return false;
        line.setLeadingIncluded(true);
        TLineBreaking local = breaking;
        local.NoBreakUntil = breaking.NoBreakUntil < 0 ? -1 : breaking.NoBreakUntil - window.Start;
        const TLineBreaking before = local;
        LayOutLine(*window.Layout, line, window.Option, m_option.wrapMode(), width, local);
        const int end = window.Start + line.textStart() + line.textLength();
        if (window.End < length && end >= window.End) {
            // The line reaches the copy's end, where the text may go on: a
            // longer copy lays it out again.
            reach = m_next + 2 * (window.End - m_next) + MinReach;
            window.Layout.reset();
            continue;
        }
        record.Start = m_next;
        record.Length = end - m_next;
        record.WindowStart = window.Start;
        record.WindowEnd = window.End;
        record.IndexInWindow = line.lineNumber();
        record.Before = before;
        record.Width = width;
        record.LineWidth = line.width();
        record.TextWidth = line.naturalTextWidth();
        record.AlignOffset = line.naturalTextRect().left() - line.x();
        if (m_measureCheap)
            MeasureCheap(window, line, record);
        record.Metrics = {line.ascent(), line.descent(), line.leading(), line.height()};
        breaking.LastLength = local.LastLength;
        breaking.NoBreakUntil = local.NoBreakUntil < 0 ? -1 : local.NoBreakUntil + window.Start;
        m_next = end;
        // The copy is not needed past the paragraph's last line: a control
        // of many tabbed paragraphs keeps none of their documents.
        if (m_next >= length) {
            m_window.reset();
            m_measure.reset();
        }
        return true;
    }
}

void TTabbedLines::MeasureCheap(TWindow &window, const QTextLine &line, TTabbedLine &record)
{
    record.HeldPastWidth = false;
    // Tabs alone (a line of a long run of them): each is as narrow as a
    // length can be.
    const int from = window.Start + line.textStart();
    const int length = line.textLength();
    if (std::all_of(m_text.cbegin() + from, m_text.cbegin() + from + length, [](QChar c) { return c == u'\t'; })) {
        record.CheapWidth = length / 64.0;
        return;
    }
    int end = from + length;
    // A line ends at a line separator, which the line holds: its width ends
    // before it.
    const bool separated = end > from && m_text.at(end - 1) == QChar::LineSeparator;
    if (separated)
        --end;
    if (MayRunRightToLeft(m_option, m_text, from, end - from)) {
        // Right to left, the blanks a line holds past its width go on to
        // the left of its text, and its carets are placed after them: the
        // block's line holds the same ones past its width.
        const int past = separated ? 0 : BlanksPastWidth(window, line);
        record.HeldPastWidth = past > 0;
        record.CheapWidth = CheapWidthInOrder(from, end - past - from);
        return;
    }
    // The line's text measured again with the copy's layout under the cheap
    // option (nothing shaped again): tabs as narrow as a length can be, no
    // alignment, no position held back at the line's end.
    QTextOption cheap = CheapOption(m_option);
    cheap.setWrapMode(QTextOption::NoWrap);
    window.Layout->setTextOption(cheap);
    record.CheapWidth = line.cursorToX(end - window.Start) - line.cursorToX(line.textStart());
    window.Layout->setTextOption(window.Option);
}

int TTabbedLines::BlanksPastWidth(TWindow &window, const QTextLine &line)
{
    const int from = window.Start + line.textStart();
    const int end = from + line.textLength();
    if (m_option.textDirection() == Qt::LeftToRight || end <= from)
        return 0;
    // A tab that did not fit ends the line; else the spaces after the last
    // tab (which fitted, as the line goes on after it).
    const bool tab = m_text.at(end - 1) == u'\t';
    int spaces = 0;
    while (!tab && end - spaces > from && m_text.at(end - spaces - 1) == u' ')
        ++spaces;
    if (!tab && spaces == 0)
        return 0;
    // A right-to-left line moves its carets by the width of the blanks it
    // holds past its width (unless they are let count): it holds some when
    // the two differ.
    QTextOption option = window.Option;
    option.setWrapMode(QTextOption::NoWrap);
    window.Layout->setTextOption(option);
    const double held = line.cursorToX(line.textStart());
    option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
    window.Layout->setTextOption(option);
    const double counted = line.cursorToX(line.textStart());
    window.Layout->setTextOption(window.Option);
    if (counted == held)
        return 0;
    return tab ? 1 : spaces;
}

double TTabbedLines::CheapWidthInOrder(int from, int length)
{
    // A line takes its characters while their advances, added in the
    // order of the text, fit its width; placed in runs of either
    // direction, its carets tell that sum only from run to run. The text
    // alone, laid out on one line that counts its trailing blanks, is as
    // wide as that sum, in the time its characters take.
    if (length <= 0)
        return 0;
    Open(m_measure, from, from + length);
    TWindow &measure = *m_measure;
    QTextOption cheap = CheapOption(m_option);
    cheap.setWrapMode(QTextOption::NoWrap);
    cheap.setFlags(cheap.flags() | QTextOption::IncludeTrailingSpaces);
    measure.Layout->setTextOption(cheap);
    QTextLine line = measure.Layout->createLine();
    if (!line.isValid())
        return 0;
    line.setLineWidth(0);
    const double width = line.naturalTextWidth();
    measure.Layout->endLayout();
    measure.Layout.reset();
    return width;
}

TTabbedLines::TReplay TTabbedLines::Replay(const TTabbedLineList &lines, int index)
{
    const TTabbedLine &target = lines[index];
    const int first = index - target.IndexInWindow;
    if (!m_replay || !m_replay->Layout || m_replay->Start != target.WindowStart || m_replay->End != target.WindowEnd ||
        first != m_replayFirst || index > m_replayLast) {
        Open(m_replay, target.WindowStart, target.WindowEnd);
        m_replayFirst = first;
        m_replayLast = first - 1;
        // Each recorded line of the copy as it was laid out, and one more,
        // so that none of them is taken for the paragraph's last.
        for (int i = first; i < lines.Count() && lines[i].WindowStart == target.WindowStart &&
                            lines[i].IndexInWindow == i - first;
             ++i) {
            QTextLine line = m_replay->Layout->createLine();
            if (!line.isValid())
                break;
            line.setLeadingIncluded(true);
            TLineBreaking breaking = lines[i].Before;
            LayOutLine(*m_replay->Layout, line, m_replay->Option, m_option.wrapMode(), lines[i].Width, breaking);
            line.setPosition(lines[i].Position);
            m_replayLast = i;
        }
        QTextLine extra = m_replay->Layout->createLine();
        if (extra.isValid()) {
            extra.setLeadingIncluded(true);
            TLineBreaking breaking;
            LayOutLine(*m_replay->Layout, extra, m_replay->Option, m_option.wrapMode(), target.Width, breaking);
            extra.setPosition(QPointF(0, Parked));
        }
    }
    return {m_replay->Layout.get(), target.IndexInWindow, target.WindowStart};
}

} // namespace RichFlowDetail
