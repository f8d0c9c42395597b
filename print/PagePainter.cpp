/*
 * Paints one page of the print onto a canvas. PaintPage finds the page's place within its record,
 * works out the section and slice sizes in canvas units and then draws them, passing each piece of
 * the sheet to RenderRegion, which clips it and runs a cell renderer over it. Section texts go
 * through DrawSection, which selects the font, and then DrawSectionText. The scale factors and the
 * canvas kind are members that the helpers read; they are set for one call and reset when it ends,
 * so calls on the same object must not overlap.
 */
#include "print/VorPrint.h"

#include "model/SheetModel.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/Dpi.h"
#include "platform/print/UnitConversions.h"
#include "print/PrintRenderer_p.h"

#include <cmath>
#include <cstdlib>

// Page layout, top to bottom: report title (first page of a record), page
// header, the sheet's column-title row (gtGrid), the sheet slices (one per
// page column, left to right, 5 mm apart) with their repeated rows and
// columns, the footer below the lowest slice, then the summary and the page
// footer at the bottom of the frame. Canvas units: sheet lengths times
// ScaleX/ScaleY; section heights are screen pixels, scaled only on the
// printer's canvas.
//
// "The first row of pages" is the pages whose rectangles come before
// PageColumns x HorzBandCount, i.e. pages 1 .. HorzBandCount of a record: the
// splitter gave exactly these rectangles the height without repeated title
// rows and with the report title's room, so this painter reserves the report
// title's room on them and repeats the title rows on every other page.

namespace {
constexpr double PageColumnGapMM = 5;
} // namespace

QString TVorPrint::ReplacePageMacros(const QString &text, int pageNo, int totalPages, int ownerPage, int ownerPages)
{
    if (text.isEmpty())
        return text;
    // Case matters and every occurrence is replaced. The brackets belong to the patterns, so
    // [PAGE#] does not match inside [OWNERPAGE#]. PaintPage passes the page of the whole print for
    // the first two and the page within the record for the last two.
    QString result = text;
    result.replace(QLatin1String("[PAGE#]"), QString::number(pageNo));
    result.replace(QLatin1String("[TOTALPAGES]"), QString::number(totalPages));
    result.replace(QLatin1String("[OWNERPAGE#]"), QString::number(ownerPage));
    result.replace(QLatin1String("[OWNERTOTALPAGES]"), QString::number(ownerPages));
    return result;
}

// The thickness to allow for a line at this scale, never below 1: 0.5 gives 1, 6.25 gives 6. The
// clip rectangles are widened by it.
int TVorPrint::LineExtent(double scale)
{
    return scale > 1 ? int(RoundHalfAway(scale)) : 1;
}

int TVorPrint::ZoomValue(int value) const
{
    const int zoom = m_sheet ? m_sheet->GetZoomPercent() : 100;
    // The product is taken in 64 bits so that a large value cannot overflow, and the division cuts
    // the fraction off: 15 at 150 % is 22, not 23.
    return zoom == 100 ? value : int(qint64(value) * zoom / 100);
}

// The font's character height in whole pixels, then zoomed and rounded as
// the page rounds its lengths: 8 pt at 150 % is 11 px x 1.5 = 17 px, where
// the nearest whole point size (12 pt) would give 16. The size reads as the
// zoomed one (12 pt) for whoever draws with the font.
//
// While printing, the height is the font's own at the canvas's resolution
// (the printer's, or the screen's for a page recorded for the paper).
// Otherwise it is the screen's height at scaleY (a preview's view scale),
// truncated at any other scale than 1: 8 pt at 6.25 is 66 px, not 67.
void TVorPrint::SelectPrintFont(Canvas &canvas, const FontData &font, double scaleY) const
{
    FontData printFont = font;
    if (printFont.Name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
        printFont.Name = QStringLiteral("MS Sans Serif");
    const int zoom = m_sheet ? m_sheet->GetZoomPercent() : 100;
    printFont.PixelHeight = 0;
    long double height = printFont.PixelsAt(canvas.DpiY());
    if (!m_forPrinter) {
        const long double screen = static_cast<long double>(std::abs(font.Size)) * ScreenDpi::Y() / 72 * scaleY;
        height = scaleY == 1.0 ? static_cast<long double>(RoundHalfAway(screen)) : std::trunc(screen);
    }
    // Size changes only after the height was worked out from the unzoomed font; done earlier, the
    // zoom would count twice, here and in the pixel height below. The result is never below 1, so
    // a tiny font at a small zoom keeps a usable size.
    if (zoom != 100)
        printFont.Size = qMax(1, int(RoundHalfAway(static_cast<long double>(std::abs(font.Size)) * zoom / 100)));
    printFont.SetPixelHeight(qMax(1, int(RoundHalfAway(height * zoom / 100))));
    printFont.Orientation = 0;
    canvas.SetFont(printFont);
}

void TVorPrint::DrawSectionText(Canvas &canvas, QString text, QRect rect, int format, int pageNo, int ownerPage,
                                int ownerPages)
{
    // The handler runs before the macros are filled in, so it sees them as written. It is not
    // called for an empty text.
    if (OnPrintText && !text.isEmpty())
        OnPrintText(this, pageNo, text);
    text = ReplacePageMacros(text, pageNo, m_totalPages, ownerPage, ownerPages);
    if (text.isEmpty())
        return;
    // With a clear brush the fill of the band stays visible behind the letters.
    canvas.SetBrushStyle(bsClear);
    canvas.DrawText(text, rect, format);
}

// Must come before the section's DrawSectionText, which draws with whatever font is selected.
// Without a colour printer the band is not filled, but the font is still set.
void TVorPrint::DrawSection(Canvas &canvas, const TSectionParams &section, const QRect &band, bool fill)
{
    if (fill && m_colorPrinter) {
        canvas.SetBrush({section.Color, bsSolid});
        canvas.FillRect(band);
    }
    SelectPrintFont(canvas, section.Font, m_scaleY);
}

void TVorPrint::PaintPage(int pageNo, Canvas &canvas, const QRect &r, bool printerCanvas)
{
    // A page number outside 1 .. PageCount() paints nothing and fires no events.
    if (pageNo < 1 || !m_sheet || pageNo > PageCount())
        return;
    const TOwnWork own(*this);
    // Puts the flag back to false however the function is left, also by an exception from a
    // handler or a drawing call. RenderRegion reads the flag while the page is painted.
    struct TCanvasKind
    {
        bool &flag;
        ~TCanvasKind() { flag = false; }
    } canvasKind{m_printerCanvas};
    m_printerCanvas = printerCanvas;
    // Two page numbers are kept apart from here on: globalPage counts through the whole print and
    // goes to the events, while ownerPage becomes the page within its record and selects the
    // rectangles.
    const int globalPage = pageNo;
    int ownerPage = pageNo;
    int ownerPages = m_totalPages;
    LocatePage(ownerPage, ownerPages);
    if (OnBeforePrintPage)
        OnBeforePrintPage(this, globalPage, m_totalPages);
    m_pageColumns = qMax(1, m_pageColumns);
    const int k = m_pageColumns;
    const int bands = qMax(1, m_horzBandCount);
    // Each page takes k consecutive rectangles: with k = 2, page 3 starts at index 4.
    const int first = (ownerPage - 1) * k;
    const int rectCount = int(m_pageRects.size());

    const auto sx = [this](int v) { return int(RoundHalfAway(static_cast<long double>(v) * m_scaleX)); };
    const auto sy = [this](int v) { return int(RoundHalfAway(static_cast<long double>(v) * m_scaleY)); };
    // PaintPageScaled has the sections scaled too, through m_scaleSections, although its canvas is
    // not the printer's.
    const auto hs = [&](int v) { return printerCanvas || m_scaleSections ? sy(v) : v; };
    // With k = 2 and 3 bands, indexes 0 to 5 (pages 1 to 3) are the first row; index 6 opens page
    // 4 and gets the repeated title rows.
    const auto inFirstRow = [&](int index) { return index < k * bands; };

    const int gap = printerCanvas ? MMToPrinterPxX(PageColumnGapMM) : sx(MMToScreenPxX(PageColumnGapMM));
    // Footer sizes are already in canvas units, while the title sizes below stay in sheet pixels.
    // The slice sizes therefore add the titles before scaling and the footers after it; mixing the
    // two would scale a part twice or not at all.
    const int footerRowsHeight = m_footerRowRects.empty() ? 0 : sy(m_footerRowRects.front().height());
    const int footerColsWidth = m_footerColRects.empty() ? 0 : sx(m_footerColRects.front().width());
    const int titleRowsHeight = m_titleRowRects.empty() ? 0 : m_titleRowRects.front().height(); // sheet pixels
    const int titleColsWidth = m_titleColRects.empty() ? 0 : m_titleColRects.front().width();
    const int columnTitleRow =
        m_sheet->GetGridType() == gtGrid ? (printerCanvas ? sy(m_sheet->ZoomedTitleHeight()) : m_sheet->ZoomedTitleHeight())
                                         : 0;
    // The room is kept on all pages of the first row, but the title itself is printed on page 1
    // alone.
    const int reportTitle = ownerPage <= m_horzBandCount ? hs(ReportTitleHeight()) : 0;
    const int pageHeader = hs(PageHeaderHeight());
    const int footer = hs(FooterHeight());
    const int summary = hs(SummaryHeight());
    const int pageFooter = hs(PageFooterHeight());

    // Slice sizes in canvas units: the rectangle with the repeats it gets.
    const auto sliceWidth = [&](int index) {
        const QRect &rect = m_pageRects[size_t(index)];
        // The leftmost band gets no repeated title columns: with 3 bands these are the indexes 0,
        // 3, 6 and so on.
        return sx(rect.width() + (index % bands != 0 ? titleColsWidth : 0)) + footerColsWidth;
    };
    const auto sliceHeight = [&](int index) {
        const QRect &rect = m_pageRects[size_t(index)];
        return sy(rect.height() + (!inFirstRow(index) ? titleRowsHeight : 0)) + footerRowsHeight;
    };
    // The sections are as wide as the record's first page block.
    int blockWidth = 0;
    // Gaps count between slices only, so none is added before the first or after the last.
    for (int i = 0; i < k && i < rectCount; ++i)
        blockWidth += (i > 0 ? gap : 0) + sliceWidth(i);

    int top = r.top();
    // Centres only a record that is one page high and fits the frame: content of 800 in a frame of
    // 1000 moves down by 100. The summary and the page footer count towards the total, though they
    // are placed from the frame's bottom and do not move.
    if (m_vertAutoCenter && m_vertBandCount == 1 && rectCount > 0) {
        const int total = sy(m_pageRects.front().height()) + footerRowsHeight + reportTitle + pageHeader +
                          columnTitleRow + footer + summary + pageFooter;
        if (total < r.height())
            top = r.top() + (r.height() - total) / 2;
    }
    int left = r.left();
    if (m_horzAutoCenter && m_horzBandCount == 1 && blockWidth < r.width())
        left += (r.width() - blockWidth) / 2;

    // Report title and page header.
    if (ownerPage == 1 && reportTitle > 0) {
        const QRect band(left, top, blockWidth, reportTitle);
        DrawSection(canvas, m_reportTitle, band, true);
        const int align = m_reportTitle.Align == taRightJustify ? DT_RIGHT : m_reportTitle.Align == taCenter ? DT_CENTER : 0;
        DrawSectionText(canvas, m_reportTitle.Text, band, align, globalPage, ownerPage, ownerPages);
    }
    if (pageHeader > 0) {
        QRect band(left, top + reportTitle, blockWidth, pageHeader);
        DrawSection(canvas, m_pageHeader, band, true);
        if (!m_pageHeader.Text.isEmpty()) {
            const int align = m_pageHeader.Align == taRightJustify ? DT_RIGHT : m_pageHeader.Align == taCenter ? DT_CENTER : 0;
            DrawSectionText(canvas, m_pageHeader.Text, band, align, globalPage, ownerPage, ownerPages);
            // The three detail texts start below the header text, 10 pixels further down. setTop
            // moves the upper edge only, so the band still ends where it did. Without a header
            // text they start at the band's top.
            band.setTop(band.top() + hs(SectionTextHeight(m_pageHeader.Text, m_pageHeader.Font) + 10));
        }
        // Replaces the font that DrawSection selected, so the header text has to be drawn before
        // this.
        SelectPrintFont(canvas, m_pageHeader.DetailFont, m_scaleY);
        DrawSectionText(canvas, m_pageHeader.LeftText, band, 0, globalPage, ownerPage, ownerPages);
        DrawSectionText(canvas, m_pageHeader.MiddleText, band, DT_CENTER, globalPage, ownerPage, ownerPages);
        DrawSectionText(canvas, m_pageHeader.RightText, band, DT_RIGHT, globalPage, ownerPage, ownerPages);
    }

    // The sheet slices.
    const int sheetTop = top + reportTitle + pageHeader + columnTitleRow;
    const int cols = m_sheet->GetCols();
    const int footerColsLeft = m_footerColRects.empty() ? 0 : m_footerColRects.front().left();
    const int footerColsSheetWidth = m_footerColRects.empty() ? 0 : m_footerColRects.front().width();
    // Starts at the sheet's top, so that without any slice the footer follows directly below the
    // headings.
    int lowest = sheetTop;
    int x = left;
    for (int i = 0; i < k && first + i < rectCount; ++i) {
        const int index = first + i;
        const QRect &rect = m_pageRects[size_t(index)];
        // The rectangles run left to right, then down: with 3 bands, index 7 is band 1 across and
        // band 2 down.
        const int hband = index % bands;
        const int vband = index / bands;
        const QRect slice(x, sheetTop, sliceWidth(index), sliceHeight(index));
        if (columnTitleRow > 0) {
            // The column titles above the slice, cut to its width.
            const Canvas::ClipState clip = canvas.SaveClip();
            // One unit wider and higher than the row, which leaves room for a line on its right
            // and lower edge.
            canvas.IntersectClipRect(QRect(slice.left(), sheetTop - columnTitleRow, slice.width() + 1, columnTitleRow + 1));
            DrawColumnTitleRow(canvas, QRect(slice.left(), sheetTop - columnTitleRow, slice.width(), columnTitleRow),
                               rect.left());
            canvas.RestoreClip(clip);
        }
        // The slice rounds its total once, but its parts are rounded one by one and can come out
        // larger. At scale 1.5, widths 21 and 31 become 32 + 47 = 79, while the slice has 78; the
        // margin e, here 2, keeps the last line from being cut.
        const int e = LineExtent(m_scaleX);
        const Canvas::ClipState clip = canvas.SaveClip();
        canvas.IntersectClipRect(slice.adjusted(-e, -e, e, e));
        // Cell drawing and handlers run in here. The clip must be undone when they throw as well,
        // or whatever is painted on this canvas next would stay cut to this slice.
        try {
            const bool titleColsShown = m_titleColumns > 0 && hband != 0 && !m_titleColRects.empty();
            const bool titleRowsShown = m_titleRows > 0 && !inFirstRow(index) && !m_titleRowRects.empty();
            QPoint at = slice.topLeft();
            // The corner where repeated rows and columns meet is drawn first. It leaves "at"
            // alone; the two blocks below move it.
            if (titleColsShown && titleRowsShown) {
                const QRect src(m_titleRowRects.front().left(), 0, titleColsWidth, titleRowsHeight);
                RenderRegion(canvas, QRect(at, QSize(sx(src.width()), sy(src.height()))), index, src);
            }
            if (titleRowsShown) {
                // There is one rectangle per band across; should there be fewer, the last one
                // serves the remaining bands.
                const QRect &src = m_titleRowRects[size_t(qMin(hband, int(m_titleRowRects.size()) - 1))];
                const int dx = titleColsShown ? sx(titleColsWidth) : 0;
                RenderRegion(canvas, QRect(at + QPoint(dx, 0), QSize(sx(src.width()), sy(titleRowsHeight))), index, src);
                // "at" goes down past the title rows and then right past the title columns, so the
                // order of these blocks matters. With title rows of 20 and title columns of 30 at
                // scale 2, the rows are drawn at (60, 0), the columns at (0, 40) and the body at
                // (60, 40), counted from the slice's corner.
                at.ry() += sy(titleRowsHeight);
            }
            if (titleColsShown) {
                const QRect &src = m_titleColRects[size_t(qMin(vband, int(m_titleColRects.size()) - 1))];
                RenderRegion(canvas, QRect(at, QSize(sx(titleColsWidth), sy(src.height()))), index, src);
                at.rx() += sx(titleColsWidth);
            }
            const QRect body(at, QSize(sx(rect.width()), sy(rect.height())));
            RenderRegion(canvas, body, index, rect);
            // Computed from top and height, because QRect::bottom() and right() lie one unit
            // inside the edge and the footers would overlap the body.
            const int belowBody = body.top() + body.height();
            const int rightOfBody = body.left() + body.width();
            if (m_footerRows > 0 && !m_footerRowRects.empty()) {
                const QRect &src = m_footerRowRects[size_t(qMin(hband, int(m_footerRowRects.size()) - 1))];
                RenderRegion(canvas, QRect(body.left(), belowBody, sx(src.width()), footerRowsHeight), index, src);
                if (titleColsShown) {
                    // The footer rows' cells that belong under the repeated title columns, taken
                    // from the sheet's left edge. Without them that corner would stay blank.
                    const QRect corner(0, src.top(), titleColsWidth, src.height());
                    RenderRegion(canvas, QRect(slice.left(), belowBody, sx(titleColsWidth), footerRowsHeight), index, corner);
                }
            }
            if (m_footerColumns > 0 && !m_footerColRects.empty() && cols > 0) {
                // Chosen by the band down, as these columns run beside the body's rows; the footer
                // rows above go by the band across.
                const QRect &src = m_footerColRects[size_t(qMin(vband, int(m_footerColRects.size()) - 1))];
                RenderRegion(canvas, QRect(rightOfBody, body.top(), footerColsWidth, body.height()), index, src);
                if (titleRowsShown) {
                    // The title rows' cells above the footer columns, level with the slice's top
                    // rather than the body's.
                    const QRect corner(footerColsLeft, 0, footerColsSheetWidth, titleRowsHeight);
                    RenderRegion(canvas, QRect(rightOfBody, slice.top(), footerColsWidth, sy(titleRowsHeight)), index,
                                 corner);
                }
                // The last corner, where footer rows and footer columns cross: right of the body
                // and below it.
                if (m_footerRows > 0 && !m_footerRowRects.empty()) {
                    const QRect &rows = m_footerRowRects.back();
                    const QRect corner(footerColsLeft, rows.top(), footerColsSheetWidth, rows.height());
                    RenderRegion(canvas, QRect(rightOfBody, belowBody, footerColsWidth, footerRowsHeight), index, corner);
                }
            }
        } catch (...) {
            canvas.RestoreClip(clip);
            throw;
        }
        canvas.RestoreClip(clip);
        // The slices of one page can differ in height; the footer goes below the one that reaches
        // furthest down.
        lowest = qMax(lowest, slice.top() + slice.height());
        x += slice.width() + gap;
    }

    // Footer below the sheet; summary and page footer at the bottom.
    if (footer > 0) {
        const QRect band(left, lowest + sy(10), blockWidth, footer);
        DrawSection(canvas, m_footer, band, true);
        DrawSectionText(canvas, m_footer.LeftText, band, DT_VCENTER, globalPage, ownerPage, ownerPages);
        DrawSectionText(canvas, m_footer.MiddleText, band, DT_VCENTER | DT_CENTER, globalPage, ownerPage, ownerPages);
        DrawSectionText(canvas, m_footer.RightText, band, DT_VCENTER | DT_RIGHT, globalPage, ownerPage, ownerPages);
    }
    const int bottom = r.top() + r.height();
    if (summary > 0) {
        // MakeRect takes edges, not a size. In a frame from 0 to 1000 with a page footer of 50 and
        // a summary of 80, the summary runs from 870 to 950 and the page footer starts at 951.
        const QRect band = MakeRect(left, bottom - pageFooter - summary, left + blockWidth, bottom - pageFooter);
        DrawSection(canvas, m_summary, band, true);
        DrawSectionText(canvas, m_summary.LeftText, band, 0, globalPage, ownerPage, ownerPages);
        DrawSectionText(canvas, m_summary.MiddleText, band, DT_CENTER, globalPage, ownerPage, ownerPages);
        DrawSectionText(canvas, m_summary.RightText, band, DT_RIGHT, globalPage, ownerPage, ownerPages);
    }
    if (pageFooter > 0) {
        const QRect band = MakeRect(left, bottom - pageFooter + 1, left + blockWidth, bottom);
        DrawSection(canvas, m_pageFooter, band, true);
        DrawSectionText(canvas, m_pageFooter.LeftText, band, 0, globalPage, ownerPage, ownerPages);
        DrawSectionText(canvas, m_pageFooter.MiddleText, band, DT_CENTER, globalPage, ownerPage, ownerPages);
        DrawSectionText(canvas, m_pageFooter.RightText, band, DT_RIGHT, globalPage, ownerPage, ownerPages);
    }
    // Not reached when something above throws, so a handler cannot count on one call here for each
    // OnBeforePrintPage.
    if (OnAfterPrintPage)
        OnAfterPrintPage(this, globalPage, m_totalPages);
}

void TVorPrint::PaintPageScaled(int pageNo, Canvas &canvas, const QRect &r, double scaleX, double scaleY)
{
    // Resets to scale 1 and unscaled sections rather than to the values found on entry, and does
    // so on an exception too.
    struct TRestore
    {
        TVorPrint &print;
        ~TRestore()
        {
            print.m_scaleX = 1.0;
            print.m_scaleY = 1.0;
            print.m_scaleSections = false;
        }
    } restore{*this};
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_scaleSections = true;
    PaintPage(pageNo, canvas, r, false);
}

// Draws the sheet area src, in sheet pixels, into dest, in canvas units. The unnamed parameter is
// the slice's index and has no part in it. An area that rounds down to nothing at a small scale is
// skipped.
void TVorPrint::RenderRegion(Canvas &canvas, const QRect &dest, int, const QRect &src)
{
    if (!m_sheet || dest.isEmpty() || src.isEmpty())
        return;
    const int e = LineExtent(m_scaleX);
    const Canvas::ClipState clip = canvas.SaveClip();
    // Intersects with the clip already set, so inside PaintPage a region cannot draw beyond its
    // slice. The extra unit at the right and bottom leaves room for the closing lines.
    canvas.IntersectClipRect(dest.adjusted(-e, -e, e + 1, e + 1));
    try {
        // Ties src's top left corner to dest's, with the scale to apply between them. The last
        // value is true when there is no colour printer.
        TPrintRenderContext context{src.left(), src.top(), dest.left(), dest.top(), m_scaleX, m_scaleY, !m_colorPrinter};
        TPrintRenderer renderer(*this, *m_sheet, context, m_printerCanvas);
        const TPrintCellRange range = renderer.CellRange(src.width(), src.height());
        // The handler learns the cells before they are drawn, with columns as the rectangle's
        // horizontal edges and rows as its vertical ones.
        if (OnPrintCell)
            OnPrintCell(this, MakeRect(range.FirstCol, range.FirstRow, range.LastCol, range.LastRow));
        renderer.RenderCells(canvas, range);
        // Comes after the cells, so that the controls lie on top of them.
        renderer.RenderControls(canvas, src.width(), src.height());
    } catch (...) {
        canvas.RestoreClip(clip);
        throw;
    }
    canvas.RestoreClip(clip);
}
