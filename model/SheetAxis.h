#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

// Which of the sheet's two axes an operation runs along.
enum class TAxisKind : quint8 { Rows, Cols };

// The size of one row or column. Pixels are screen pixels; Units are the same
// sizes in the sheet's unit (pixels, millimetres or inches).
struct TAxisLine
{
    qint32 Size = 0;       // as shown: 0 while hidden
    qint32 StoredSize = 0; // the size to show the line with; kept while hidden
    double Units = 0;      // Size in the sheet's unit
    double SavedUnits = 0; // StoredSize in the sheet's unit
    bool Visible = true;

    bool operator==(const TAxisLine &) const = default;
};

// Makes room in a per-line array for count lines and an eighth more, so that
// lines added later (a grouping's header and footer rows) find room instead
// of moving every line. Room never written is never touched, so a large
// array spends no memory on it.
template <class T>
void ReserveLinesWithRoom(std::vector<T> &array, std::size_t count)
{
    if (array.capacity() < count)
        array.reserve(count + count / 8);
}

// One axis of the sheet, rows and columns alike: the sizes of its lines and
// their cumulative far edges (sheet offsets from the near edge of line 0,
// without margins), kept up to date by every change so that "where is line i"
// is a lookup and "which line is at offset x" a bisection. The print zoom
// keeps a second table of scaled sizes and edges, built on request.
class TSheetAxis
{
public:
    int Count() const { return int(m_lines.size()); }
    // Lines outside 0 .. Count - 1 answer a default line (size 0, visible).
    const TAxisLine &Line(int index) const;
    bool Contains(int index) const { return index >= 0 && index < Count(); }

    // Pixels as shown (0 while hidden); 0 outside the axis.
    int Size(int index) const { return Contains(index) ? m_lines[size_t(index)].Size : 0; }
    // The size the line is shown with: its stored size while hidden.
    int ShownSize(int index) const;
    double ShownUnits(int index) const;
    bool IsVisible(int index) const { return !Contains(index) || m_lines[size_t(index)].Visible; }
    // Cumulative far edge of the line; 0 outside the axis (so Edge(-1) is 0).
    int Edge(int index) const { return Contains(index) ? m_edges[size_t(index)] : 0; }
    int Total() const { return m_edges.empty() ? 0 : m_edges.back(); }
    // The line whose extent holds the offset; an offset on an edge belongs to
    // the next line; a 0-pixel line is never found; -1 outside the axis.
    int IndexAt(int offset) const;

    // The most lines a run of an insert moves or fills: a small part of a
    // second's work, so that the windows answer between runs.
    static constexpr std::size_t LinesPerRun = 1 << 16;

    // Whole-axis changes.
    void Assign(int count, const TAxisLine &line);
    void Clear();
    // Inserts count copies of line at index; step, when given, hears the
    // lines moved and filled as the work goes on.
    void Insert(int index, int count, const TAxisLine &line, const std::function<void(qint64)> &step = {});
    void Remove(int index, int count = 1);
    // Replaces a line as it is, edges recomputed from it on.
    void SetLine(int index, const TAxisLine &line);
    // Gives the line a new pixel size: a positive size shows a hidden line,
    // a 0 size leaves it as visible as it was; the unit sizes stay.
    void SetPixelSize(int index, int pixels);
    // Writes lines without recomputing the edges: readers that fill a whole
    // axis call RecalcEdges(0) once at the end.
    TAxisLine &RawLine(int index);
    // The lines first .. first + count - 1 themselves, to read; and the same
    // lines replaced by count others, edges recomputed from first on.
    const TAxisLine *LineRun(int first, int count) const;
    void ReplaceLines(int first, const TAxisLine *lines, int count);
    void RecalcEdges(int from = 0);

    // The print zoom: sizes scaled by percent (the product in integers, the
    // division in floating point, ties to even). The table is as old as the
    // last BuildZoom; lines it lacks count as 0.
    void BuildZoom(int percent);
    int ZoomedSize(int index) const;
    int ZoomedEdge(int index) const;
    int ZoomedTotal() const { return m_zoomedEdges.empty() ? 0 : m_zoomedEdges.back(); }

private:
    std::vector<TAxisLine> m_lines;
    std::vector<int> m_edges;
    std::vector<int> m_zoomedSizes;
    std::vector<int> m_zoomedEdges;
};
