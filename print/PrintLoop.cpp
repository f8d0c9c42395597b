/*
 * Runs a print job from page list to finished document, and keeps the paper settings in step with
 * the printer's device mode. RunPrintLoop calls PrintPages, which picks pages by list, odd or even
 * set and copy order and hands them to PrintOnePage; afterwards it ends or aborts the document and
 * reports the outcome. PrintPages stores a std::exception's text in m_loopError instead of letting
 * it out, so its return value and m_aborted together decide the result. PrintOnePage needs a
 * printer that is already printing, whereas ApplyPaperSettings does nothing during a job.
 */
#include "print/VorPrint.h"

#include "platform/Exception.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/PageRecord.h"
#include "platform/picture/PaintBudget.h"
#include "platform/print/PrintDevice.h"
#include "platform/print/UnitConversions.h"

#include <cmath>

namespace {
// An empty piece fails the conversion as well, so a list such as "1,,3" throws instead of being
// read as 1 and 3.
int ToPageNumber(const QString &piece)
{
    bool ok = false;
    const int value = piece.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("“%1”不是有效的页码").arg(piece));
    return value;
}

// Writes the paper fields into the current printer's device mode; -1 for
// source or orientation leaves that field as it is.
void SetPrinterPaper(PrintDevice &printer, int code, int source, int orientation, int length = 0, int width = 0)
{
    TDeviceMode mode = printer.DeviceMode();
    // Drops the flags of a custom size set earlier, so that a named paper is not sent with stale
    // dimensions.
    mode.Fields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
    mode.PaperSize = qint16(code);
    if (code == DMPAPER_USER) {
        mode.PaperLength = qint16(length);
        mode.PaperWidth = qint16(width);
        mode.Fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    }
    // The source is compared after narrowing to 16 bits, so 65535 also counts as -1 and leaves the
    // field alone.
    if (qint16(source) != -1) {
        mode.DefaultSource = qint16(source);
        mode.Fields |= DM_DEFAULTSOURCE;
    }
    if (orientation != -1) {
        mode.Orientation = qint16(orientation);
        mode.Fields |= DM_ORIENTATION;
    }
    mode.Fields |= DM_PAPERSIZE;
    printer.SetDeviceMode(mode);
}
} // namespace

// No value means "no restriction", whereas an empty set means that no listed page exists and
// nothing is printed. The set drops duplicates and sorts: "5,2,2" gives 2 and 5.
std::optional<std::set<int>> TVorPrint::ParsePageList(const QString &text, int lastPage)
{
    QString list = text;
    list.remove(QLatin1Char(' '));
    if (list.isEmpty())
        return std::nullopt;
    // An open end at the end of the whole list runs to the last page: with 12 pages, "3,8-"
    // becomes "3,8-12".
    if (list.endsWith(QLatin1Char('-')))
        list += QString::number(lastPage);
    std::set<int> pages;
    for (const QString &piece : list.split(QLatin1Char(','))) {
        const QStringList ends = piece.split(QLatin1Char('-'));
        if (ends.size() == 1) {
            const int page = ToPageNumber(piece);
            if (page >= 1 && page <= lastPage)
                pages.insert(page);
            continue;
        }
        // "a-b": a later "-" starts the range again, as the list is read
        // from left to right.
        for (const QString &end : ends)
            ToPageNumber(end);
        // Ranges are cut to the document: with 12 pages, "0-99" gives 1 to 12. A reversed range
        // such as "7-3" adds nothing, and "1-3-5" gives 3 to 5.
        const int from = qMax(1, ToPageNumber(ends[ends.size() - 2]));
        const int to = qMin(lastPage, ToPageNumber(ends.last()));
        for (int page = from; page <= to; ++page)
            pages.insert(page);
    }
    return pages;
}

QRect TVorPrint::PageFrame() const
{
    // Each side takes the larger of the margin and the printer's offset, in printer pixels: a
    // margin of 71 with an offset of 100 starts the frame at 100.
    const int left = qMax(MMToPrinterPxX(m_pageMargins.Left), PrinterOffsetX());
    const int top = qMax(MMToPrinterPxY(m_pageMargins.Top), PrinterOffsetY());
    const int right = PrinterPageWidthPx() - qMax(MMToPrinterPxX(m_pageMargins.Right), PrinterOffsetX());
    const int bottom = PrinterPageHeightPx() - qMax(MMToPrinterPxY(m_pageMargins.Bottom), PrinterOffsetY());
    return QRect(left, top, right - left, bottom - top);
}

bool TVorPrint::PrintPages(bool repaginate)
{
    // A pending repagination survives a call with repaginate false; the flag has to be set before
    // PageCount is asked below.
    m_pagesDirty = m_pagesDirty || repaginate;
    m_forPrinter = true;
    m_loopError.clear();
    m_picturesRefused = 0;
    bool done = true;
    try {
        const int total = PageCount();
        Copies = qMax(1, Copies);
        const std::optional<std::set<int>> list = ParsePageList(PageRange, total);
        // List and page set both have to agree: "2-5" with PageSet 1 leaves pages 3 and 5.
        const auto selected = [&](int n) {
            if (list && list->count(n) == 0)
                return false;
            return PageSet == 0 || (PageSet == 1 && n % 2 == 1) || (PageSet == 2 && n % 2 == 0);
        };
        // The first printed page goes onto the page the document already has open; later ones ask
        // for a new one. This follows pages printed, not page numbers, so a job starting at page 4
        // has no blank sheet in front.
        bool firstPage = true;
        const auto printIfSelected = [&](int n) {
            if (!selected(n))
                return;
            PrintOnePage(n, !firstPage);
            firstPage = false;
        };
        const auto advance = [this] {
            if (m_activeProgress)
                m_activeProgress->Advance();
        };
        // Two copies of three pages come out as 1 2 3 1 2 3 when collated, otherwise as 1 1 2 2 3
        // 3. Progress advances per page and copy in the first case, but once per page number in
        // the second, and also for pages not selected. m_aborted is read again after advance, so a
        // cancel arriving during it still stops the page.
        if (Collate) {
            for (int copy = 0; copy < Copies && !m_aborted; ++copy) {
                for (int n = 1; n <= total && !m_aborted; ++n) {
                    advance();
                    if (!m_aborted)
                        printIfSelected(n);
                }
            }
        } else {
            for (int n = 1; n <= total && !m_aborted; ++n) {
                advance();
                for (int copy = 0; copy < Copies && !m_aborted; ++copy)
                    printIfSelected(n);
            }
        }
    } catch (const std::exception &error) {
        done = false;
        m_loopError = QString::fromUtf8(error.what());
    }
    m_forPrinter = false;
    if (OnPrintFinish)
        OnPrintFinish(this);
    return done;
}

void TVorPrint::PrintOnePage(int pageNo, bool newPage)
{
    PrintDevice *printer = PrinterHandle();
    if (!printer || !printer->Printing() || pageNo < 1 || pageNo > PageCount())
        return;
    // Each page spends a budget of its own on its pictures.
    struct TPageEnd
    {
        explicit TPageEnd(TVorPrint &owner)
            : print(owner), budget(PicturePaintBudget::TMode::Make, PicturePaintBudget::PageWork)
        {
        }
        TVorPrint &print;
        const PicturePaintBudget budget;
        ~TPageEnd()
        {
            // Runs on every way out, exceptions included, so the printer's scale never stays
            // behind after the page. The budget is still alive here, as members are destroyed
            // after this body.
            print.m_scaleX = 1.0;
            print.m_scaleY = 1.0;
            print.m_picturesRefused += budget.Refused();
        }
    } pageEnd(*this);
    m_scaleX = PrinterScaleX(printer);
    m_scaleY = PrinterScaleY(printer);
    const QRect frame = PageFrame();
    if (newPage)
        printer->NewPage();
    if (m_directToPrinter) {
        PaintPage(pageNo, printer->GetCanvas(), frame, true);
        return;
    }
    // The page is recorded in screen pixels and stretched onto the frame; a
    // page whose painting fails leaves nothing on the paper.
    const QSize size(int(frame.width() / m_scaleX), int(frame.height() / m_scaleY));
    // The size above had to be taken with the printer's scale: a frame 4800 wide at scale 6.25 is
    // recorded 768 wide. From here on painting works at screen scale.
    m_scaleX = 1.0;
    m_scaleY = 1.0;
    PageRecord record(size);
    {
        PageRecordCanvas recording(record);
        PaintPage(pageNo, recording, QRect(QPoint(0, 0), size));
    }
    Canvas &canvas = printer->BeginPageImage(size, frame);
    // The page image is closed before the error travels on to PrintPages, so each begin has its
    // end.
    try {
        record.Play(canvas);
    } catch (...) {
        printer->EndPageImage();
        throw;
    }
    printer->EndPageImage();
}

void TVorPrint::RunPrintLoop()
{
    const bool done = PrintPages(false);
    // A cancel that came after the last page still aborts the document:
    // nothing the user cancelled is reported as printed, nor a document
    // that could not be delivered (its file not written, the job refused).
    bool printed = done && !m_aborted;
    QString failure = done ? QString() : m_loopError;
    if (PrintDevice *printer = PrinterHandle()) {
        if (!printed) {
            printer->Abort();
        } else if (!printer->EndDoc()) {
            printed = false;
            failure = printer->ErrorText();
        }
    }
    // An error in the loop counts as Failed even if the user also cancelled, since done is false
    // then. Cancelled needs a loop that ran through without an error and no failure text.
    m_jobResult = printed                     ? TPrintJobResult::Printed
                  : failure.isEmpty() && done ? TPrintJobResult::Cancelled
                                              : TPrintJobResult::Failed;
    // The progress display is closed before any note is shown.
    if (m_activeProgress)
        m_activeProgress->Close(!printed);
    if (m_jobResult == TPrintJobResult::Failed)
        ShowNote(failure);
    TellPicturesRefused();
}

void TVorPrint::TellPicturesRefused()
{
    // Reports the total over all pages of the job, then clears it so that a second call stays
    // silent.
    if (m_picturesRefused > 0)
        ShowNote(PicturePaintBudget::RefusedText(m_picturesRefused, PicturePaintBudget::TWhere::Paper));
    m_picturesRefused = 0;
}

void TVorPrint::ApplyPaperSettings()
{
    PrintDevice *printer = PrinterHandle();
    if (!printer || printer->Printing())
        return;
    const int orientation = m_orientation == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    if (m_pageSize == DMPAPER_USER) {
        // A template may ask for any size: held to what the printer takes,
        // never wrapped round the device mode's 16 bits.
        const QSizeF largest = printer->LargestCustomPaper();
        // Turns millimetres into the device mode's tenths: 210 gives 2100, and 5000 on a printer
        // taking at most 1200 gives 12000. The small addition keeps a product like 2158.9999999
        // from being floored to 2158 instead of 2159.
        const auto tenths = [](int mm, double most) {
            const long double wanted = RoundHalfAway(static_cast<long double>(mm) * 10);
            return int(qBound<long double>(0, wanted, std::floor(most * 10 + 1e-6)));
        };
        SetPrinterPaper(*printer, DMPAPER_USER, m_paperSource, orientation, tenths(m_pageHeight, largest.height()),
                        tenths(m_pageWidth, largest.width()));
    } else {
        SetPrinterPaper(*printer, m_pageSize, m_paperSource, orientation);
    }
}

// The paper as portrait width and height: a landscape page keeps the
// dimensions it would be written back with.
void TVorPrint::ReadPrinterSettings()
{
    const PrintDevice *printer = PrinterHandle();
    if (!printer)
        return;
    const TDeviceMode &mode = printer->DeviceMode();
    m_pageSize = mode.PaperSize;
    // The page size comes as the paper lies, so landscape has its sides swapped back to portrait.
    QSize paper = printer->PageSizePx();
    const bool landscape = mode.Orientation != DMORIENT_PORTRAIT;
    if (landscape)
        paper.transpose();
    // Pixels over dots per inch times 25.4 gives millimetres: 4960 pixels at 600 dpi are 209.97,
    // stored as 210.
    m_pageWidth = int(RoundHalfAway(static_cast<long double>(paper.width()) / printer->DpiX() * 25.4L));
    m_pageHeight = int(RoundHalfAway(static_cast<long double>(paper.height()) / printer->DpiY() * 25.4L));
    m_paperSource = mode.DefaultSource;
    m_orientation = landscape ? poLandscape : poPortrait;
    Changed();
}

// The width in screen pixels: 4960 printer pixels at scale 6.25 are 793.6, giving 794. Asking for
// it also writes the paper settings to the printer, as its page width has to be that of this
// report's paper.
int TVorPrint::PaperWidthPx()
{
    ApplyPaperSettings();
    return int(RoundHalfAway(PrinterPageWidthPx() / static_cast<long double>(PrinterScaleX(PrinterHandle()))));
}

// Like PaperWidthPx, with the vertical scale; it too changes the device mode unless a job is
// running.
int TVorPrint::PaperHeightPx()
{
    ApplyPaperSettings();
    return int(RoundHalfAway(PrinterPageHeightPx() / static_cast<long double>(PrinterScaleY(PrinterHandle()))));
}
