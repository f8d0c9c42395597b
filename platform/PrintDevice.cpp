/*
 * Carries a print job from its first page to its end on a system printer, into a PDF file or into
 * a recording, and turns paper sizes into device pixels. The base class keeps the order of calls:
 * BeginDoc, NewPage and then EndDoc or Abort check m_printing before they hand over to the
 * device's Begin, StartPage and Finish. Device modes are merged into m_mode, from which the page
 * layout and pixel size are derived. Drawing goes to the canvas of GetCanvas, or to that of
 * BeginPageImage until EndPageImage.
 */
#include "platform/PrintDevice.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

#include "platform/Canvas.h"
#include "platform/PdfDocument.h"
#include "platform/RecordingCanvas.h"

namespace {
// Owns the current device. As a static inside a function it is made on first use, so code that
// runs during static initialisation can already ask for it.
std::unique_ptr<PrintDevice> &CurrentDevice()
{
    static std::unique_ptr<PrintDevice> device;
    return device;
}

// Rounds to the nearest pixel: 210 mm at 600 dpi is 4960.6 and gives 4961.
int MillimetresToPixels(double millimetres, int dpi)
{
    return int(std::lround(millimetres / 25.4 * dpi));
}

// The paper of a device mode (millimetres: its portrait size), without
// margins.
QPageLayout PageLayoutOf(const TDeviceMode &mode, const QSizeF &millimetres)
{
    // ExactMatch keeps a custom size as measured instead of snapping it to a standard paper of
    // nearly the same size. A paper code unknown to Qt also stays with this size, which both
    // callers take from PaperMillimetres.
    QPageSize size(millimetres, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    if (mode.PaperSize != DMPAPER_USER) {
        const QPageSize::PageSizeId id = QPageSize::id(mode.PaperSize);
        if (id != QPageSize::Custom)
            size = QPageSize(id);
    }
    // Any orientation other than landscape counts as portrait. The size stays upright in both
    // cases; QPageLayout does the turning.
    const QPageLayout::Orientation orientation =
        mode.Orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// A device that Qt pages: a real printer. The painter is open from
// BeginDoc to EndDoc.
class PagedDevice : public PrintDevice
{
public:
    using PrintDevice::PrintDevice;

    // The canvas exists from Begin to Finish and is replaced for every page, so a reference taken
    // before NewPage must not be used after it.
    Canvas &GetCanvas() override
    {
        Q_ASSERT(m_pageCanvas);
        return *m_pageCanvas;
    }

    Canvas &BeginPageImage(const QSize &size, const QRect &target) override
    {
        m_painter.save();
        // The clip is set while coordinates are still page pixels. Translating before scaling puts
        // the image's origin on the target's corner; the other way round the offset would be
        // scaled too. An 800 x 600 image for a 1600 x 1200 target is drawn at factor 2.
        m_painter.setClipRect(target);
        m_painter.translate(target.topLeft());
        // An empty size skips the scaling, which would divide by zero.
        if (size.width() > 0 && size.height() > 0)
            m_painter.scale(double(target.width()) / size.width(), double(target.height()) / size.height());
        m_imageCanvas = std::make_unique<QPainterCanvas>(m_painter);
        return *m_imageCanvas;
    }

    void EndPageImage() override
    {
        // Without an open image there is no saved painter state to restore, so a stray call does
        // nothing.
        if (!m_imageCanvas)
            return;
        m_imageCanvas.reset();
        m_painter.restore();
    }

protected:
    virtual QPagedPaintDevice &Paged() = 0;

    void ApplyDeviceMode() override { Paged().setPageLayout(PageLayoutOf(m_mode, PaperMillimetres(m_mode))); }

    void Begin() override
    {
        // Opening the painter also starts the first page, which is why newPage() is called in
        // StartPage and not here. A throw leaves BeginDoc before it sets m_printing.
        if (!m_painter.begin(&Paged()))
            throw EPrinterError(QStringLiteral("Printer \"%1\" cannot start a document").arg(Name()));
        m_pageCanvas = std::make_unique<QPainterCanvas>(m_painter, DpiX(), DpiY());
    }

    void StartPage() override
    {
        m_pageCanvas.reset();
        Paged().newPage();
        m_pageCanvas = std::make_unique<QPainterCanvas>(m_painter, DpiX(), DpiY());
    }

    void Finish(bool aborted) override
    {
        // The canvas works on m_painter, so it goes before the painter is ended.
        m_pageCanvas.reset();
        if (m_painter.isActive())
            m_painter.end();
        if (aborted)
            Discard();
    }

    virtual void Discard() {}

    QPainter m_painter;
    std::unique_ptr<QPainterCanvas> m_pageCanvas;
    std::unique_ptr<QPainterCanvas> m_imageCanvas;
};

class SystemDevice : public PagedDevice
{
public:
    explicit SystemDevice(const QPrinterInfo &info)
        : PagedDevice(TKind::System), m_printer(std::make_unique<QPrinter>(info, QPrinter::HighResolution))
    {
        // Puts the painter's origin at the corner of the paper instead of the printable area;
        // OffsetPx reports the difference.
        m_printer->setFullPage(true);
        ReadDeviceMode();
    }

    QString Name() const override { return m_printer->printerName(); }
    int DpiX() const override { return m_printer->logicalDpiX(); }
    int DpiY() const override { return m_printer->logicalDpiY(); }
    QPoint OffsetPx() const override
    {
        const QMarginsF minimum = m_printer->pageLayout().minimumMargins();
        const QPageLayout::Unit unit = m_printer->pageLayout().units();
        // A page of 1 x 1 in the layout's unit, read back in millimetres, gives the factor for the
        // margins, 25.4 for inches. The cast relies on Qt numbering the units alike in both enums.
        const double perUnit = QPageSize(QSizeF(1, 1), QPageSize::Unit(unit)).size(QPageSize::Millimeter).width();
        return QPoint(MillimetresToPixels(minimum.left() * perUnit, DpiX()),
                      MillimetresToPixels(minimum.top() * perUnit, DpiY()));
    }

protected:
    QPagedPaintDevice &Paged() override { return *m_printer; }

    void Begin() override
    {
        // QPrinter takes a document name only while it is not printing, so this comes before the
        // painter opens.
        m_printer->setDocName(Title());
        PagedDevice::Begin();
    }

    void Discard() override { m_printer->abort(); }

private:
    // The paper the printer starts with, as a device mode.
    void ReadDeviceMode()
    {
        const QPageLayout layout = m_printer->pageLayout();
        const int code = layout.pageSize().windowsId();
        // Qt answers 0 for a paper that has no Windows code; such a paper is kept as a custom one
        // with its measures.
        m_mode.PaperSize = qint16(code > 0 ? code : DMPAPER_USER);
        const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
        // The shorter side is stored as the width whatever the orientation, as a device mode
        // expects: A4 gives 2100 and 2970 tenths of a millimetre.
        m_mode.PaperWidth = qint16(std::lround(qMin(mm.width(), mm.height()) * 10));
        m_mode.PaperLength = qint16(std::lround(qMax(mm.width(), mm.height()) * 10));
        m_mode.Orientation = qint16(layout.orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
        m_mode.Fields = DM_PAPERSIZE | DM_ORIENTATION | DM_DEFAULTSOURCE;
        // The measures are filled in for standard papers too, but flagged as carried only for a
        // custom one.
        if (m_mode.PaperSize == DMPAPER_USER)
            m_mode.Fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    }

    std::unique_ptr<QPrinter> m_printer;
};

// Holds a PdfDocument from Begin to Finish. GetCanvas and the page image calls go through that
// pointer unchecked, so they need a document that has begun. A new device mode needs no applying
// here, since Begin reads m_mode itself.
class PdfDevice : public PrintDevice
{
public:
    static constexpr int Resolution = 600;

    explicit PdfDevice(const QString &fileName) : PrintDevice(TKind::PdfFile), m_fileName(fileName) {}

    QString Name() const override { return m_fileName; }
    int DpiX() const override { return Resolution; }
    int DpiY() const override { return Resolution; }

    Canvas &GetCanvas() override { return m_document->PageCanvas(); }
    Canvas &BeginPageImage(const QSize &size, const QRect &target) override
    {
        return m_document->BeginPageImage(size, target);
    }
    void EndPageImage() override { m_document->EndPageImage(); }

protected:
    void Begin() override
    {
        // The paper as a PDF writer of Qt's would have it: whole points.
        const QPageLayout layout = PageLayoutOf(m_mode, PaperMillimetres(m_mode));
        // The same paper is passed in two measures: upright A4 is 595 x 842 points and 4961 x 7016
        // pixels at 600 dpi.
        m_document = std::make_unique<PdfDocument>(m_fileName, QSizeF(layout.fullRectPoints().size()), PageSizePx(),
                                                   Resolution);
        if (!m_document->Begin(Title(), QStringLiteral("Vorlix"))) {
            m_document.reset();
            throw EPrinterError(QStringLiteral("Printer \"%1\" cannot start a document").arg(Name()));
        }
    }

    void StartPage() override { m_document->NewPage(); }

    // A cancelled document leaves no file of its own, and an earlier file
    // of that name as it was.
    void Finish(bool aborted) override
    {
        if (aborted)
            m_document->Cancel();
        else
            m_document->End();
        m_document.reset();
    }

private:
    QString m_fileName;
    std::unique_ptr<PdfDocument> m_document;
};

} // namespace

// --- PrintDevice

PrintDevice::PrintDevice(TKind kind) : m_kind(kind) {}

PrintDevice::~PrintDevice() = default;

PrintDevice *PrintDevice::Current()
{
    return CurrentDevice().get();
}

// The assignment destroys the previous device, so pointers from an earlier Current() dangle
// afterwards. The answer is a borrowed pointer, null when device was null.
PrintDevice *PrintDevice::Select(std::unique_ptr<PrintDevice> device)
{
    CurrentDevice() = std::move(device);
    return CurrentDevice().get();
}

QStringList PrintDevice::SystemPrinterNames()
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString standard = QPrinterInfo::defaultPrinterName();
    // The default printer moves to the front without appearing twice. When it is not in the list,
    // the order stays as the system gave it.
    if (names.removeAll(standard) > 0)
        names.prepend(standard);
    return names;
}

std::unique_ptr<PrintDevice> PrintDevice::SystemPrinter(const QString &name)
{
    const QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull()) {
        const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
        // A name that is not found answers null rather than another printer. Only a request for
        // the default falls back to the first printer listed, when the system has no default set.
        if (!name.isEmpty() || all.isEmpty())
            return nullptr;
        return std::make_unique<SystemDevice>(all.first());
    }
    return std::make_unique<SystemDevice>(info);
}

std::unique_ptr<PrintDevice> PrintDevice::PdfFile(const QString &fileName)
{
    return std::make_unique<PdfDevice>(fileName);
}

// Codes Qt does not know and custom papers without positive measures fall back to A4, so callers
// always get a usable size.
QSizeF PrintDevice::PaperMillimetres(const TDeviceMode &mode)
{
    if (mode.PaperSize == DMPAPER_USER) {
        if (mode.PaperWidth > 0 && mode.PaperLength > 0)
            return QSizeF(mode.PaperWidth / 10.0, mode.PaperLength / 10.0);
    } else {
        const QPageSize::PageSizeId id = QPageSize::id(mode.PaperSize);
        if (id != QPageSize::Custom)
            return QPageSize(id).size(QPageSize::Millimeter);
    }
    return QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
}

QSize PrintDevice::PageSizePx() const
{
    const QSizeF mm = PaperMillimetres(m_mode);
    const QSize portrait(MillimetresToPixels(mm.width(), DpiX()), MillimetresToPixels(mm.height(), DpiY()));
    // Upright A4 at 600 dpi is 4961 x 7016; landscape swaps that to 7016 x 4961.
    return m_mode.Orientation == DMORIENT_LANDSCAPE ? portrait.transposed() : portrait;
}

// Merges the fields flagged in mode.Fields and keeps the rest: a mode with only DM_ORIENTATION
// turns the page and leaves the paper alone. Fields itself is replaced, so it tells what the last
// call carried.
void PrintDevice::SetDeviceMode(const TDeviceMode &mode)
{
    if (m_printing)
        return;
    if (mode.Fields & DM_PAPERSIZE)
        m_mode.PaperSize = mode.PaperSize;
    if (mode.Fields & DM_PAPERLENGTH)
        m_mode.PaperLength = mode.PaperLength;
    if (mode.Fields & DM_PAPERWIDTH)
        m_mode.PaperWidth = mode.PaperWidth;
    if (mode.Fields & DM_DEFAULTSOURCE)
        m_mode.DefaultSource = mode.DefaultSource;
    if (mode.Fields & DM_ORIENTATION)
        m_mode.Orientation = mode.Orientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    m_mode.Fields = mode.Fields;
    ApplyDeviceMode();
}

void PrintDevice::BeginDoc()
{
    if (m_printing)
        return;
    m_pageNumber = 1;
    Begin();
    // Set only after Begin has succeeded. If it throws, the device still counts as idle: EndDoc
    // and Abort do nothing and BeginDoc can be tried again.
    m_printing = true;
}

void PrintDevice::NewPage()
{
    if (!m_printing)
        return;
    StartPage();
    ++m_pageNumber;
}

void PrintDevice::EndDoc()
{
    if (!m_printing)
        return;
    // Cleared before Finish, so the device no longer counts as printing even if Finish throws.
    m_printing = false;
    Finish(false);
}

void PrintDevice::Abort()
{
    if (!m_printing)
        return;
    m_printing = false;
    Finish(true);
}

// --- RecordingPrintDevice

RecordingPrintDevice::RecordingPrintDevice(int dpi, QPoint offset)
    : PrintDevice(TKind::Recording), m_dpi(dpi), m_offset(offset)
{
}

RecordingPrintDevice::~RecordingPrintDevice() = default;

Canvas &RecordingPrintDevice::GetCanvas()
{
    Q_ASSERT(!m_pages.isEmpty());
    return *m_pages.last().Calls;
}

Canvas &RecordingPrintDevice::BeginPageImage(const QSize &size, const QRect &target)
{
    Q_ASSERT(!m_pages.isEmpty());
    Page &page = m_pages.last();
    page.ImageTargets.append(target);
    page.ImageSizes.append(size);
    // The page's images share one canvas, made with the size of the first. ImageTargets and
    // ImageSizes get one entry per image, so equal indexes belong together.
    if (!page.ImageCalls)
        page.ImageCalls = std::make_shared<RecordingCanvas>(QRect(QPoint(0, 0), size));
    return *page.ImageCalls;
}

void RecordingPrintDevice::Begin()
{
    // Pages stay readable after a document ends and are dropped here, when the next one begins.
    m_pages.clear();
    StartPage();
}

void RecordingPrintDevice::StartPage()
{
    Page page;
    page.Calls = std::make_shared<RecordingCanvas>(QRect(QPoint(0, 0), PageSizePx()), m_dpi, m_dpi);
    m_pages.append(page);
}

void RecordingPrintDevice::Finish(bool aborted)
{
    // Aborted documents count in both totals.
    ++m_documents;
    if (aborted)
        ++m_aborted;
}
