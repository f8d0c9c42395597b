// Formatting ranges of rich text onto devices, measuring, and printing.

#include "richtext/RichPrint_p.h"

#include "platform/Dpi.h"
#include "richtext/LayoutBound.h"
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

constexpr int TwipsPerInch = 1440;

double TwipsToDevice(int twips, int dpi)
{
    return double(twips) * dpi / TwipsPerInch;
}

} // namespace

// --- TRichLayout

TRichLayout::TRichLayout(const QTextDocument &source, double width)
    : m_document(source.clone()), m_revision(source.revision()), m_width(width), m_source(&source)
{
    InstallObjectHandler(m_document.get());
    LayoutBound::Apply(*m_document);
    m_document->setDocumentMargin(0);
    m_document->setTextWidth(width);
}

TRichLayout::~TRichLayout() = default;

bool TRichLayout::Fits(const QTextDocument &source, double width) const
{
    return m_source == &source && m_revision == source.revision() && m_width == width;
}

double TRichLayout::Height() const
{
    return m_document->documentLayout()->documentSize().height();
}

int TRichLayout::Format(const TFormatRange &range)
{
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    layout->documentSize(); // lays the whole text out
    const int total = m_document->characterCount() - 1;
    const int start = qBound(0, range.Min, total);
    const int end = range.Max < 0 ? total : qBound(start, range.Max, total);
    const double height = RichFormat::TwipsToPixelsY(range.Rect.height());
    if (start >= end || height <= 0)
        return start;

    // Whole display lines from the one holding Start, while they fit; the
    // first line goes on even when it is taller than the rectangle. The
    // paragraphs past the layout's bounds are not shown: the text ends
    // before them.
    QTextBlock block = m_document->findBlock(start);
    if (!block.isVisible())
        return end;
    const QTextLayout *textLayout = block.layout();
    int lineIndex = textLayout->lineForTextPosition(start - block.position()).lineNumber();
    if (lineIndex < 0)
        lineIndex = 0;
    const double top = textLayout->position().y() + textLayout->lineAt(lineIndex).y();
    double bottom = top;
    int next = start;
    bool any = false;
    bool full = false;
    for (; block.isValid() && !full && next < end; block = block.next(), lineIndex = 0) {
        if (!block.isVisible()) {
            next = end;
            break;
        }
        textLayout = block.layout();
        const int lines = textLayout->lineCount();
        for (; lineIndex < lines; ++lineIndex) {
            const QTextLine line = textLayout->lineAt(lineIndex);
            const double lineBottom = textLayout->position().y() + line.y() + line.height();
            if (any && lineBottom - top > height) {
                full = true;
                break;
            }
            any = true;
            bottom = lineBottom;
            next = lineIndex == lines - 1 ? block.position() + block.length()
                                          : block.position() + line.textStart() + line.textLength();
            if (next >= end)
                break;
        }
    }
    next = qMin(next, end);

    if (range.Painter && any) {
        QPainter &painter = *range.Painter;
        painter.save();
        painter.translate(TwipsToDevice(range.Rect.left(), range.DpiX), TwipsToDevice(range.Rect.top(), range.DpiY));
        // The layout is in screen pixels; the device may have more dots.
        painter.scale(double(range.DpiX) / ScreenDpi::X(), double(range.DpiY) / ScreenDpi::Y());
        painter.translate(0, -top);
        const QRectF clip(0, top, RichFormat::TwipsToPixelsX(range.Rect.width()), bottom - top);
        painter.setClipRect(clip, Qt::IntersectClip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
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
    return m_device.newPage() ? m_painter.get() : nullptr;
}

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
    if (!m_first)
        m_first = device;
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(device)) {
        m_painter.reset();
        return nullptr;
    }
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
    return int(std::ceil(TRichLayout(*document(), width).Height()));
}

void TVorCustomRichEdit::Print(const QString &caption)
{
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
