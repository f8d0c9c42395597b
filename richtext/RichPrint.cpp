// Formatting ranges of rich text onto devices, measuring, and printing.

#include "richtext/RichPrint_p.h"

#include "platform/Dpi.h"
#include "richtext/RichFlow_p.h"
#include "richtext/RichObjects.h"
#include "richtext/VorRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace {

// Formats character ranges of a document onto painters, measures text height and runs a print job
// page by page. Text is laid out in screen pixels at the rectangle's width, and the painter is
// scaled to the device's resolution. Each formatting call answers where the next range starts,
// which the print loop passes back after asking the target for another page. The layout is kept
// between calls while document, revision and width stay the same. A target has to be begun before
// its resolution and page size are read, because a page factory has no device until then.
constexpr int TwipsPerInch = 1440;

// The cast makes the product floating point, so fractions of a dot survive: 100 twips at 96 dpi
// give about 6.67.
double TwipsToDevice(int twips, int dpi)
{
    return double(twips) * dpi / TwipsPerInch;
}

} // namespace

// --- TRichLayout

TRichLayout::TRichLayout(const QTextDocument &source, double width)
    : m_flow(std::make_unique<TRichFlow>(source, TRichFlow::TLines::Own)), m_revision(source.revision()),
      m_width(width), m_source(&source)
{
    TRichFlow::TPage page;
    page.Width = width;
    m_flow->SetPage(page);
}

// Defined here because the header only declares TRichFlow, and unique_ptr needs the complete type
// to delete it.
TRichLayout::~TRichLayout() = default;

// Exact comparison of the widths works because equal twips convert to the same double.
bool TRichLayout::Fits(const QTextDocument &source, double width) const
{
    return m_source == &source && m_revision == source.revision() && m_width == width;
}

double TRichLayout::Height()
{
    // Heights alone: no paragraph keeps its lines.
    m_flow->SetReleaseWhole(true);
    m_flow->LayOutAll();
    m_flow->SetReleaseWhole(false);
    return m_flow->Size().height();
}

int TRichLayout::Format(const TFormatRange &range)
{
    // characterCount includes the final paragraph separator, so an empty document gives 0 and
    // Format returns at once.
    const int total = m_source->characterCount() - 1;
    const int start = qBound(0, range.Min, total);
    // A Max below Min is raised to start, which makes the range empty rather than reversed.
    const int end = range.Max < 0 ? total : qBound(start, range.Max, total);
    const double height = RichFormat::TwipsToPixelsY(range.Rect.height());
    if (start >= end || height <= 0)
        return start;
    // Ranges go on from where the last ended: the paragraphs before this one
    // keep no lines.
    m_flow->ReleaseBefore(start);

    // Whole display lines from the one holding Start, while they fit; the
    // first line goes on even when it is taller than the rectangle.
    double top = 0, bottom = 0;
    int next = start;
    bool any = false;
    // With a height of 100 and lines ending 40, 80 and 120 below the first line's top, the third
    // is refused and next stays at the second's end.
    m_flow->VisitLines(start, [&](const TRichFlow::TLineBox &line) {
        if (!any)
            top = line.Top;
        else if (line.Bottom - top > height)
            return false;
        any = true;
        bottom = line.Bottom;
        next = line.End;
        return next < end;
    });
    // Lines are taken whole, so the last may run past Max; the answer is held to the range's end.
    next = qMin(next, end);

    if (range.Painter && any) {
        QPainter &painter = *range.Painter;
        painter.save();
        // Set before the scaling, so this offset is in device dots, whereas the shift by top below
        // is in layout pixels.
        painter.translate(TwipsToDevice(range.Rect.left(), range.DpiX), TwipsToDevice(range.Rect.top(), range.DpiY));
        // The layout is in screen pixels; the device may have more dots.
        painter.scale(double(range.DpiX) / ScreenDpi::X(), double(range.DpiY) / ScreenDpi::Y());
        painter.translate(0, -top);
        // The clip ends at the last line taken, not at the rectangle's bottom, so no part of a
        // refused line shows.
        const QRectF clip(0, top, RichFormat::TwipsToPixelsX(range.Rect.width()), bottom - top);
        painter.setClipRect(clip, Qt::IntersectClip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, Qt::black);
        m_flow->Draw(&painter, context, 1);
        painter.restore();
    }
    return next;
}

// --- print targets

TRichPrintTarget::~TRichPrintTarget() = default;

TPagedDeviceTarget::TPagedDeviceTarget(QPagedPaintDevice &device) : m_device(device) {}

TPagedDeviceTarget::~TPagedDeviceTarget()
{
    End();
}

QPainter *TPagedDeviceTarget::Begin(const QString &title)
{
    // The title is set before the painter begins, since that starts the document; other devices go
    // without one.
    if (auto *printer = dynamic_cast<QPrinter *>(&m_device))
        printer->setDocName(title);
    else if (auto *writer = dynamic_cast<QPdfWriter *>(&m_device))
        writer->setTitle(title);
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(&m_device)) {
        m_painter.reset();
        return nullptr;
    }
    return m_painter.get();
}

QPainter *TPagedDeviceTarget::NewPage()
{
    // The painter stays active across the page break; Format restores its state, so no transform
    // carries over to the next page.
    return m_device.newPage() ? m_painter.get() : nullptr;
}

// Dropping the painter makes a second call do nothing, as when the destructor follows Print.
void TPagedDeviceTarget::End()
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

QRect TPagedDeviceTarget::PageRect() const
{
    return QRect(0, 0, m_device.width(), m_device.height());
}

int TPagedDeviceTarget::DpiX() const
{
    return m_device.logicalDpiX();
}

int TPagedDeviceTarget::DpiY() const
{
    return m_device.logicalDpiY();
}

TPageFactoryTarget::TPageFactoryTarget(TNextPage nextPage) : m_nextPage(std::move(nextPage)) {}

TPageFactoryTarget::~TPageFactoryTarget()
{
    End();
}

QPainter *TPageFactoryTarget::BeginPage()
{
    QPaintDevice *device = m_nextPage ? m_nextPage(m_pages) : nullptr;
    if (!device)
        return nullptr;
    // Kept for size and resolution on all later pages, so this device must outlive those queries.
    if (!m_first)
        m_first = device;
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(device)) {
        m_painter.reset();
        return nullptr;
    }
    // Counted only once painting has begun, so a page that failed leaves the count and the next
    // index unchanged.
    ++m_pages;
    return m_painter.get();
}

QPainter *TPageFactoryTarget::Begin(const QString &title)
{
    m_title = title;
    return BeginPage();
}

QPainter *TPageFactoryTarget::NewPage()
{
    // The finished page's painter lets go of its device before the factory is asked for the next.
    End();
    return BeginPage();
}

void TPageFactoryTarget::End()
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

QRect TPageFactoryTarget::PageRect() const
{
    return m_first ? QRect(0, 0, m_first->width(), m_first->height()) : QRect();
}

int TPageFactoryTarget::DpiX() const
{
    return m_first ? m_first->logicalDpiX() : ScreenDpi::X();
}

int TPageFactoryTarget::DpiY() const
{
    return m_first ? m_first->logicalDpiY() : ScreenDpi::Y();
}

// --- the control's formatting and printing

int TVorCustomRichEdit::FormatRange(const TFormatRange &range)
{
    const double width = RichFormat::TwipsToPixelsX(range.Rect.width());
    if (!m_formatCache || !m_formatCache->Fits(*document(), width))
        m_formatCache = std::make_unique<TRichLayout>(*document(), width);
    return m_formatCache->Format(range);
}

void TVorCustomRichEdit::ClearFormatCache()
{
    m_formatCache.reset();
}

int TVorCustomRichEdit::MeasureHeight(int width) const
{
    // Uses a temporary layout, leaving the cached one alone, and rounds up so that a height of
    // 100.2 becomes 101.
    return int(std::ceil(TRichLayout(*document(), width).Height()));
}

void TVorCustomRichEdit::Print(const QString &caption)
{
    // Declared before the target, so the target is destroyed first and can still end its painter
    // on a live printer.
    QPrinter printer(QPrinter::HighResolution);
    TPagedDeviceTarget target(printer);
    Print(caption, target);
}

void TVorCustomRichEdit::Print(const QString &caption, TRichPrintTarget &target)
{
    QPainter *painter = target.Begin(caption);
    if (!painter)
        return;
    const int dpiX = target.DpiX(), dpiY = target.DpiY();
    const QRect pixels = m_pageRect.isEmpty() ? target.PageRect() : m_pageRect;
    // Integer division drops fractions of a twip: 1001 pixels at 600 dpi become 2402.
    const QRect twips(QPoint(pixels.left() * TwipsPerInch / dpiX, pixels.top() * TwipsPerInch / dpiY),
                      QSize(pixels.width() * TwipsPerInch / dpiX, pixels.height() * TwipsPerInch / dpiY));
    const int length = TextLength();

    // The layout is dropped and the document ended also when printing fails.
    struct TFinish
    {
        TVorCustomRichEdit &Edit;
        TRichPrintTarget &Target;
        ~TFinish()
        {
            Edit.ClearFormatCache();
            Target.End();
        }
    } finish{*this, target};

    int start = 0;
    for (;;) {
        TFormatRange range;
        range.Painter = painter;
        range.DpiX = dpiX;
        range.DpiY = dpiY;
        range.Rect = twips;
        range.Page = twips;
        range.Min = start;
        range.Max = length;
        // A length of 0 leaves the loop after the first page, without asking for another.
        const int next = FormatRange(range);
        // A new page only between ranges, and none for a range that did not
        // move on (the rest could never fit).
        if (next >= length || next <= start)
            break;
        painter = target.NewPage();
        if (!painter)
            break;
        start = next;
    }
}
