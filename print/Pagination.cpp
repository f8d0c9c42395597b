#include "print/VorPrint.h"

#include <QStringList>

#include <limits>

#include "model/SheetModel.h"
#include "platform/canvas/CanvasMeasuring.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/Exception.h"
#include "platform/print/UnitConversions.h"

// Page rectangles are sheet pixels at the print zoom, from the top-left of
// row 0 and column 0; the printable area and the section heights are screen
// pixels. A horizontal band is one page width of the sheet (pages across), a
// vertical band one page height (pages down).

namespace {
constexpr double PageColumnGapMM = 5;

// One place where a page may end along an axis: the far edge of a line, and
// whether the application asked for a page to begin with that line.
struct TLineEdge
{
    int Edge = 0;
    bool Break = false;
};

// Runs on every addition to a break list; may change the usable length
// (repeated lines take room from the pages after the first).
using TAfterBreak = std::function<void(int positions, int &usable)>;

// The walk along one axis: page ends chosen over the line edges so that a
// line crossing the page end moves whole to the next page when no more than
// `space` pixels are wasted by it, and is cut at the page end otherwise. A
// line longer than a page is cut into page-long slices. Every step adds a
// break beyond the last one, so the walk always ends.
std::vector<int> WalkBreaks(const std::vector<TLineEdge> &edges, int usable, int space, bool honourBreaks,
                            const TAfterBreak &afterBreak)
{
    std::vector<int> breaks{0};
    const auto add = [&](int position) {
        breaks.push_back(position);
        afterBreak(int(breaks.size()), usable);
        usable = qMax(1, usable);
    };
    const int count = int(edges.size());
    int i = 0;
    while (i < count) {
        const int top = i > 0 ? edges[size_t(i - 1)].Edge : 0;
        const int edge = edges[size_t(i)].Edge;
        if (honourBreaks && edges[size_t(i)].Break && breaks.back() < top) {
            add(top);
            continue;
        }
        const int limit = breaks.back() + usable;
        if (limit < edge) {
            // The line crosses the page end. It moves whole to the next page
            // unless that wastes more than `space`, or it already begins the
            // page (then nothing would be gained: it is cut).
            if (i == 0 || breaks.back() >= top || limit - top > space)
                add(limit);
            else
                add(top);
            continue;
        }
        if (limit == edge) {
            add(edge);
            ++i;
            continue;
        }
        if (i == count - 1 && edge - breaks.back() >= 1)
            add(limit);
        ++i;
    }
    return breaks;
}
} // namespace

int TVorPrint::RowEdge(int row) const
{
    if (row < 0)
        return 0;
    return m_sheet->GetZoomPercent() == 100 ? m_sheet->RowBottom(row) : m_sheet->RowAxis().ZoomedEdge(row);
}

int TVorPrint::ColEdge(int col) const
{
    if (col < 0)
        return 0;
    return m_sheet->GetZoomPercent() == 100 ? m_sheet->ColRight(col) : m_sheet->ColAxis().ZoomedEdge(col);
}

// --- section heights

// Measured at the screen's resolution whatever the target, so that a record
// paginated while printing directly gets the rectangles that the page count
// was made from.
int TVorPrint::SectionTextHeight(const QString &text, const FontData &font)
{
    if (text.isEmpty())
        return 0;
    MeasuringCanvas canvas;
    SelectPrintFont(canvas, font, 1.0);
    int height = 0;
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        height += canvas.TextHeight(line) + 2;
    return height;
}

int TVorPrint::ReportTitleHeight()
{
    if (m_reportTitle.Text.isEmpty())
        return 0;
    return SectionTextHeight(m_reportTitle.Text, m_reportTitle.Font) + 10;
}

int TVorPrint::PageHeaderHeight()
{
    const TPageHeaderParams &h = m_pageHeader;
    if (h.Text.isEmpty() && h.LeftText.isEmpty() && h.MiddleText.isEmpty() && h.RightText.isEmpty())
        return 0;
    const int details = qMax(0, qMax(SectionTextHeight(h.LeftText, h.DetailFont),
                                     qMax(SectionTextHeight(h.MiddleText, h.DetailFont),
                                          SectionTextHeight(h.RightText, h.DetailFont))));
    const int main = SectionTextHeight(h.Text, h.Font);
    return details + (main == 0 ? 10 : main + 20);
}

namespace {
int FooterTextsHeight(TVorPrint &print, const TFooterParams &f)
{
    return qMax(0, qMax(print.SectionTextHeight(f.LeftText, f.Font),
                        qMax(print.SectionTextHeight(f.MiddleText, f.Font), print.SectionTextHeight(f.RightText, f.Font))));
}
} // namespace

int TVorPrint::PageFooterHeight()
{
    return m_pageFooter.Empty() ? 0 : FooterTextsHeight(*this, m_pageFooter) + 10;
}

int TVorPrint::SummaryHeight()
{
    return m_summary.Empty() ? 0 : FooterTextsHeight(*this, m_summary) + 10;
}

int TVorPrint::FooterHeight()
{
    return m_footer.Empty() ? 0 : FooterTextsHeight(*this, m_footer) + 20;
}

// --- the splitter

int TVorPrint::CalcPageBreaks(std::vector<QRect> &list, const QRect &area)
{
    m_horzBandCount = 0;
    m_vertBandCount = 0;
    if (!m_sheet)
        return 0;
    if (area.width() < 1 || area.height() < 1)
        throw Exception(QStringLiteral("可打印区域太小"));
    const int rows = m_sheet->GetRows();
    const int cols = m_sheet->GetCols();
    const int totalHeight = m_sheet->ZoomedTotalHeight();
    const int totalWidth = m_sheet->ZoomedTotalWidth();
    // Nothing to print: no pages, and no complaint about repeated lines.
    if (rows < 1 || cols < 1 || totalHeight < 1 || totalWidth < 1)
        return 0;
    int usableHeight = qMin(area.height(), totalHeight);
    int usableWidth = qMin(area.width(), totalWidth);
    const int titleRows = qBound(0, m_titleRows, rows);
    const int footerRows = qBound(0, m_footerRows, rows);
    const int titleCols = qBound(0, m_titleColumns, cols);
    const int footerCols = qBound(0, m_footerColumns, cols);

    const int titleHeight = titleRows < 1 ? 0 : RowEdge(titleRows - 1);
    if (titleHeight >= usableHeight)
        throw Exception(QStringLiteral("The total row height specified by the \"TitleRows\" property is too High"));
    const int footerHeight = footerRows < 1 ? 0 : RowEdge(rows - 1) - RowEdge(rows - footerRows - 1);
    if (footerHeight >= usableHeight)
        throw Exception(QStringLiteral("The total row height specified by the \"FooterRows\" property is too High"));
    if (footerHeight + titleHeight >= usableHeight)
        throw Exception(
            QStringLiteral("The total row height specified by the \"TitleRows\" and \"FooterRows\" property is too High"));
    usableHeight -= footerHeight;

    const int titleWidth = titleCols < 1 ? 0 : ColEdge(titleCols - 1);
    if (titleWidth >= usableWidth)
        throw Exception(QStringLiteral("The total column width specified by the \"TitleColumns\" property is too long"));
    const int footerWidth = footerCols < 1 ? 0 : ColEdge(cols - 1) - ColEdge(cols - footerCols - 1);
    if (footerWidth >= usableWidth)
        throw Exception(QStringLiteral("The total column width specified by the \"FooterColumns\" property is too long"));
    if (footerWidth + titleWidth >= usableWidth)
        throw Exception(QStringLiteral(
            "The total column width specified by the \"TitleColumns\" and \"FooterColumns\" property is too long"));
    usableWidth -= footerWidth;

    std::vector<TLineEdge> colEdges;
    colEdges.reserve(size_t(cols - footerCols));
    for (int c = 0; c < cols - footerCols; ++c) {
        const int edge = ColEdge(c);
        if (colEdges.empty() || colEdges.back().Edge != edge)
            colEdges.push_back({edge, false});
    }
    // A row of no height (hidden) adds no edge; a break it asks for goes to
    // the next row that shows, where the page then begins.
    std::vector<TLineEdge> rowEdges;
    rowEdges.reserve(size_t(rows - footerRows));
    const auto &askBreak = m_sheet->Events().OnGetPageBreak;
    bool pendingBreak = false;
    for (int r = 0; r < rows - footerRows; ++r) {
        bool toBreak = false;
        if (r > 0 && askBreak)
            askBreak(m_sheet->Sender(), r, toBreak);
        const int edge = RowEdge(r);
        if (r > 0 && !rowEdges.empty() && rowEdges.back().Edge == edge) {
            pendingBreak = pendingBreak || toBreak;
            continue;
        }
        rowEdges.push_back({edge, toBreak || pendingBreak});
        pendingBreak = false;
    }
    if (m_aborted)
        return 0;

    const std::vector<int> horz = WalkBreaks(
        colEdges, usableWidth, m_horzSpaceToBreak, false,
        [&](int positions, int &usable) {
            if (titleCols > 0 && positions == 2)
                usable -= titleWidth;
        });
    const int pageColumns = qMax(1, m_pageColumns);
    const int reportTitle = ReportTitleHeight();
    const std::vector<int> vert = WalkBreaks(
        rowEdges, usableHeight, m_vertSpaceToBreak, true,
        [&](int positions, int &usable) {
            // The first PageColumns bands down lie on the pages of the first
            // row of pages: below them the title rows repeat and the report
            // title (printed only on the first row of pages) leaves its room.
            if (positions == pageColumns + 1) {
                if (titleRows > 0)
                    usable -= titleHeight;
                usable += reportTitle;
            }
        });

    const int rightLimit = totalWidth - footerWidth;
    const int bottomLimit = totalHeight - footerHeight;
    list.reserve(list.size() + (vert.size() - 1) * (horz.size() - 1));
    for (size_t v = 0; v + 1 < vert.size(); ++v) {
        for (size_t h = 0; h + 1 < horz.size(); ++h)
            list.push_back(MakeRect(horz[h], vert[v], qMin(horz[h + 1], rightLimit), qMin(vert[v + 1], bottomLimit)));
    }
    m_horzBandCount = int(horz.size()) - 1;
    m_vertBandCount = int(vert.size()) - 1;
    return m_horzBandCount;
}

// --- the printable area

void TVorPrint::LowerRepeatCounts()
{
    m_pageColumns = qMax(1, m_pageColumns);
    if (!m_sheet)
        return;
    m_titleRows = qMin(m_titleRows, m_sheet->GetRows());
    m_footerRows = qMin(m_footerRows, m_sheet->GetRows());
    m_titleColumns = qMin(m_titleColumns, m_sheet->GetCols());
    m_footerColumns = qMin(m_footerColumns, m_sheet->GetCols());
}

QSize TVorPrint::PrintableArea(bool forPageLines)
{
    const int pageColumns = qMax(1, m_pageColumns);
    const PrintDevice *printer = PrinterHandle();
    // Margins and page columns come from files: the sums are kept wide.
    const qint64 columnWidth =
        (PrinterPageWidthPx() - qint64(MMToPrinterPxX(double(m_pageMargins.Left) + m_pageMargins.Right)) -
         qint64(MMToPrinterPxX(PageColumnGapMM)) * (pageColumns - 1)) /
        pageColumns;
    const qint64 printableHeight =
        PrinterPageHeightPx() - qint64(MMToPrinterPxY(double(m_pageMargins.Top) + m_pageMargins.Bottom));
    const bool forPrinter = m_forPrinter;
    m_forPrinter = false;
    int sections = ReportTitleHeight() + PageHeaderHeight() + FooterHeight() + SummaryHeight() + PageFooterHeight();
    m_forPrinter = forPrinter;
    if (m_sheet && m_sheet->GetGridType() == gtGrid)
        sections += forPageLines ? m_sheet->GetTitleHeight() : m_sheet->ZoomedTitleHeight();
    const double scaleX = PrinterScaleX(printer);
    const double scaleY = PrinterScaleY(printer);
    const qint64 width = RoundHalfAway(columnWidth / static_cast<long double>(scaleX));
    const qint64 height =
        RoundHalfAway((printableHeight - RoundHalfAway(scaleY * sections)) / static_cast<long double>(scaleY));
    const auto bounded = [](qint64 v) { return int(qBound(qint64(-1), v, qint64(std::numeric_limits<int>::max()))); };
    return QSize(bounded(width), bounded(height));
}

void TVorPrint::BuildRepeatLists()
{
    m_titleRowRects.clear();
    m_footerRowRects.clear();
    m_titleColRects.clear();
    m_footerColRects.clear();
    if (!m_sheet || m_pageRects.empty())
        return;
    const int rows = m_sheet->GetRows();
    const int cols = m_sheet->GetCols();
    const int horzBands = qMin(m_horzBandCount, int(m_pageRects.size()));
    if (m_titleRows > 0) {
        const int height = RowEdge(m_titleRows - 1);
        for (int i = 0; i < horzBands; ++i) {
            const QRect &r = m_pageRects[size_t(i)];
            m_titleRowRects.push_back(QRect(r.left(), r.top(), r.width(), height));
        }
    }
    if (m_footerRows > 0) {
        const int top = RowEdge(rows - m_footerRows - 1);
        const int height = RowEdge(rows - 1) - top;
        for (int i = int(m_pageRects.size()) - horzBands; i < int(m_pageRects.size()); ++i) {
            const QRect &r = m_pageRects[size_t(i)];
            m_footerRowRects.push_back(QRect(r.left(), top, r.width(), height));
        }
    }
    if (m_horzBandCount < 1)
        return;
    for (int v = 0; v < m_vertBandCount; ++v) {
        const size_t first = size_t(v) * size_t(m_horzBandCount);
        const size_t last = first + size_t(m_horzBandCount) - 1;
        if (last >= m_pageRects.size())
            break;
        if (m_titleColumns > 0) {
            const QRect &r = m_pageRects[first];
            m_titleColRects.push_back(QRect(r.left(), r.top(), ColEdge(m_titleColumns - 1), r.height()));
        }
        if (m_footerColumns > 0) {
            const QRect &r = m_pageRects[last];
            const int left = ColEdge(cols - m_footerColumns - 1);
            m_footerColRects.push_back(QRect(left, r.top(), ColEdge(cols - 1) - left, r.height()));
        }
    }
}

int TVorPrint::PageCount()
{
    if (!m_pagesDirty)
        return m_totalPages;
    const TOwnWork own(*this);
    m_pageColumns = qMax(1, m_pageColumns);
    m_pagesDirty = false;
    bool finished = false;
    try {
        ApplyPaperSettings();
        LowerRepeatCounts();
        if (m_sheet)
            m_sheet->Zoom(m_printZoom);
        int total = 0;
        m_totalPages = 0;
        int recordCount = 1;
        m_pageMap.clear();
        // No record counts as loaded after a count, whichever the
        // application shows last: painting any page shows its record again.
        m_currentRecord = -1;
        m_pageRects.clear();
        m_horzBandCount = m_vertBandCount = 0;
        const bool records = OnGetRecordCount && OnPrintRecord;
        if (records)
            OnGetRecordCount(this, recordCount);
        if (!m_sheet)
            recordCount = 0;
        for (int record = 0; record < recordCount; ++record) {
            if (m_aborted)
                break;
            if (records) {
                OnPrintRecord(this, record);
                m_sheet->Zoom(m_printZoom);
            }
            const QSize area = PrintableArea(false);
            m_pageRects.clear();
            CalcPageBreaks(m_pageRects, QRect(QPoint(0, 0), area));
            if (m_aborted)
                break;
            const int pages = int((qint64(m_pageRects.size()) + m_pageColumns - 1) / m_pageColumns);
            total += pages;
            m_totalPages = total;
            for (int k = 1; k <= pages; ++k)
                m_pageMap.insert(total - pages + k, TPageMapEntry{record, k, pages});
        }
        if (!m_aborted)
            BuildRepeatLists();
        else
            m_pagesDirty = true;
        finished = true;
    } catch (...) {
        if (OnPrintFinish)
            OnPrintFinish(this);
        throw;
    }
    if (finished && OnPrintFinish)
        OnPrintFinish(this);
    return m_totalPages;
}

const TPageMapEntry *TVorPrint::PageMapEntry(int pageNo) const
{
    const auto it = m_pageMap.constFind(pageNo);
    return it == m_pageMap.constEnd() ? nullptr : &it.value();
}

void TVorPrint::LocatePage(int &pageNo, int &pageCount)
{
    if (!(OnGetRecordCount && OnPrintRecord))
        return;
    const TPageMapEntry *entry = PageMapEntry(pageNo);
    if (!entry)
        return;
    const TPageMapEntry found = *entry;
    if (found.RecordIndex != m_currentRecord) {
        m_currentRecord = found.RecordIndex;
        OnPrintRecord(this, found.RecordIndex);
        if (m_sheet)
            m_sheet->Zoom(m_printZoom);
        const QSize area = PrintableArea(false);
        m_pageRects.clear();
        CalcPageBreaks(m_pageRects, QRect(QPoint(0, 0), area));
        BuildRepeatLists();
    }
    pageNo = found.PageInRecord;
    pageCount = found.RecordPages;
}

int TVorPrint::FillPageRects(std::vector<QRect> &list)
{
    m_pageColumns = qMax(1, m_pageColumns);
    list.clear();
    LowerRepeatCounts();
    ApplyPaperSettings();
    if (!m_sheet)
        return 0;
    m_sheet->Zoom(m_printZoom);
    const QSize area = PrintableArea(true);
    return CalcPageBreaks(list, QRect(QPoint(0, 0), area));
}
