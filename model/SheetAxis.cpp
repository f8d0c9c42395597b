/*
 * Edits the line array first and then re-sums the edge table from the lowest line touched, so edge
 * i is the sum of the sizes 0 to i once a change returns. RawLine is the exception: it hands out a
 * reference and leaves the summing to its caller. Single-line reads and setters take an index
 * outside the axis quietly, while structural changes only assert their range. The zoom tables are
 * a snapshot that no edit here refreshes, so BuildZoom has to run again before zoomed positions
 * follow a change.
 */
#include "model/SheetAxis.h"

#include "model/LineRuns.h"
#include "platform/print/UnitConversions.h"

#include <algorithm>

const TAxisLine &TSheetAxis::Line(int index) const
{
    // One shared default line gives a bad index something to refer to. A reference to a real line
    // lasts only until the array is next resized.
    static const TAxisLine none;
    return Contains(index) ? m_lines[size_t(index)] : none;
}

int TSheetAxis::ShownSize(int index) const
{
    if (!Contains(index))
        return 0;
    const TAxisLine &line = m_lines[size_t(index)];
    return line.Visible ? line.Size : line.StoredSize;
}

double TSheetAxis::ShownUnits(int index) const
{
    if (!Contains(index))
        return 0;
    const TAxisLine &line = m_lines[size_t(index)];
    return line.Visible ? line.Units : line.SavedUnits;
}

int TSheetAxis::IndexAt(int offset) const
{
    if (offset < 0)
        return -1;
    // The first line whose far edge lies beyond the offset; a 0-pixel line
    // shares its edge with the line before and is passed over.
    const auto it = std::upper_bound(m_edges.begin(), m_edges.end(), offset);
    return it == m_edges.end() ? -1 : int(it - m_edges.begin());
}

void TSheetAxis::Assign(int count, const TAxisLine &line)
{
    // A negative count gives an empty axis instead of a huge unsigned size.
    const std::size_t lines = std::size_t(qMax(0, count));
    ReserveLinesWithRoom(m_lines, lines);
    ReserveLinesWithRoom(m_edges, lines);
    m_lines.assign(lines, line);
    m_edges.resize(lines);
    RecalcEdges(0);
}

void TSheetAxis::Clear()
{
    m_lines.clear();
    m_edges.clear();
}

void TSheetAxis::Insert(int index, int count, const TAxisLine &line, const std::function<void(qint64)> &step)
{
    Q_ASSERT(index >= 0 && index <= Count() && count >= 0);
    // Calling an empty std::function throws, so the run helpers get a wrapper that may be called
    // either way.
    const auto heard = [&step](qint64 lines) {
        if (step)
            step(lines);
    };
    // Between the runs every line has an edge, the new ones the old total.
    m_edges.resize(m_lines.size() + size_t(count), Total());
    // Until RecalcEdges below, the edges from index on are the old ones, so a step that asks for
    // positions gets stale answers there.
    OpenPlacesInRuns(m_lines, size_t(index), size_t(count), LinesPerRun, heard);
    FillInRuns(m_lines, size_t(index), size_t(count), line, LinesPerRun, heard);
    RecalcEdges(index);
}

void TSheetAxis::Remove(int index, int count)
{
    Q_ASSERT(index >= 0 && count >= 0 && index + count <= Count());
    m_lines.erase(m_lines.begin() + index, m_lines.begin() + index + count);
    m_edges.resize(m_lines.size());
    RecalcEdges(index);
}

void TSheetAxis::SetLine(int index, const TAxisLine &line)
{
    if (!Contains(index))
        return;
    m_lines[size_t(index)] = line;
    RecalcEdges(index);
}

void TSheetAxis::SetPixelSize(int index, int pixels)
{
    if (!Contains(index))
        return;
    TAxisLine &line = m_lines[size_t(index)];
    if (pixels > 0)
        line.Visible = true;
    // Both sizes take the value, so a 0 also forgets the size a hidden line would have come back
    // with.
    line.Size = line.StoredSize = qMax(0, pixels);
    RecalcEdges(index);
}

TAxisLine &TSheetAxis::RawLine(int index)
{
    Q_ASSERT(Contains(index));
    return m_lines[size_t(index)];
}

const TAxisLine *TSheetAxis::LineRun(int first, int count) const
{
    Q_ASSERT(first >= 0 && count >= 0 && first + count <= Count());
    return m_lines.data() + first;
}

void TSheetAxis::ReplaceLines(int first, const TAxisLine *lines, int count)
{
    Q_ASSERT(first >= 0 && count >= 0 && first + count <= Count());
    std::copy(lines, lines + count, m_lines.begin() + first);
    RecalcEdges(first);
}

void TSheetAxis::RecalcEdges(int from)
{
    from = qMax(0, from);
    Q_ASSERT(m_edges.size() == m_lines.size());
    // The edges before from are trusted: sizes 20, 30, 10 with from = 2 start at 50 and write 60.
    // After several raw writes, pass the lowest line written.
    int edge = from > 0 && from <= Count() ? m_edges[size_t(from - 1)] : 0;
    for (size_t i = size_t(from); i < m_lines.size(); ++i) {
        edge += m_lines[i].Size;
        m_edges[i] = edge;
    }
}

void TSheetAxis::BuildZoom(int percent)
{
    m_zoomedSizes.resize(m_lines.size());
    m_zoomedEdges.resize(m_lines.size());
    int edge = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        // The edges add up the rounded sizes, so that neighbouring lines meet exactly: three lines
        // of 25 at 50 percent become 12 each and end at 36, where scaling the total of 75 would
        // give 38.
        const int size = RoundTiesEvenInt(double(qint64(m_lines[i].Size) * percent) / 100.0);
        m_zoomedSizes[i] = size;
        edge += size;
        m_zoomedEdges[i] = edge;
    }
}

int TSheetAxis::ZoomedSize(int index) const
{
    // Tested against the table and not Count(), as the axis may have grown since BuildZoom.
    return index >= 0 && index < int(m_zoomedSizes.size()) ? m_zoomedSizes[size_t(index)] : 0;
}

int TSheetAxis::ZoomedEdge(int index) const
{
    return index >= 0 && index < int(m_zoomedEdges.size()) ? m_zoomedEdges[size_t(index)] : 0;
}
