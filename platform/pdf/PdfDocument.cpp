/*
 * Draws pages through canvases and writes them to the output device as a PDF. One painter stays
 * open from Begin to End or Cancel, while each page gets a fresh content stream and canvas.
 * NewPage and End hand the current stream to the writer. Begin must succeed before PageCanvas is
 * called.
 */
#include "platform/pdf/PdfDocument.h"

#include "platform/pdf/PdfCanvas_p.h"
#include "platform/pdf/PdfPaintEngine_p.h"

#include <QPainter>

struct PdfDocument::Impl
{
    // The engine gets a function, not a pointer: Content is still null here and is replaced for
    // each page.
    Impl(QIODevice &output, const QSizeF &points, const QSize &pixels, int dpi)
        : Writer(output), Points(points), Pixels(pixels), Dpi(dpi), Shaper(Writer.FontSet()),
          Engine([this] { return Content.get(); }, Shaper), Device(Engine, pixels, dpi)
    {
    }

    void StartPage()
    {
        // Points per pixel: at 96 dpi, 72 / 96 = 0.75.
        Content = std::make_unique<Pdf::Content>(Writer, 72.0 / Dpi, Points.height());
        PageCanvas = std::make_unique<PdfCanvas>(Painter, *Content, Shaper, Dpi, Dpi);
    }

    void FinishPage()
    {
        // Both canvases hold a reference to Content, so they go before it.
        ImageCanvas.reset();
        PageCanvas.reset();
        if (Content)
            Writer.AddPage(Content->Finish(), Points.width(), Points.height());
        Content.reset();
    }

    Pdf::Writer Writer;
    QSizeF Points;
    QSize Pixels;
    int Dpi;
    Pdf::Shaper Shaper;
    std::unique_ptr<Pdf::Content> Content;
    PdfPaintEngine Engine;
    PdfPaintDevice Device;
    QPainter Painter;
    // Drawn through the painter: destroyed before it.
    std::unique_ptr<PdfCanvas> PageCanvas;
    std::unique_ptr<PdfCanvas> ImageCanvas;
};

PdfDocument::PdfDocument(QIODevice &output, const QSizeF &pagePoints, const QSize &pagePixels, int dpi)
    : d(std::make_unique<Impl>(output, pagePoints, pagePixels, dpi > 0 ? dpi : 72))
{
}

PdfDocument::~PdfDocument()
{
    if (d->Painter.isActive())
        Cancel();
}

bool PdfDocument::Begin(const QString &title, const QString &creator)
{
    if (!d->Writer.Open(title, creator) || !d->Painter.begin(&d->Device)) {
        d->Writer.Cancel();
        return false;
    }
    d->StartPage();
    return true;
}

void PdfDocument::NewPage()
{
    if (!d->Painter.isActive())
        return;
    d->FinishPage();
    d->StartPage();
}

Canvas &PdfDocument::PageCanvas()
{
    Q_ASSERT(d->PageCanvas);
    return *d->PageCanvas;
}

Canvas &PdfDocument::BeginPageImage(const QSize &size, const QRect &target)
{
    QPainter &painter = d->Painter;
    painter.save();
    // Set before the move and scaling, while target is still in page pixels.
    painter.setClipRect(target);
    painter.translate(target.topLeft());
    // A 200 x 100 image on a 400 x 300 target scales by 2 and 3; an empty size would divide by
    // zero.
    if (size.width() > 0 && size.height() > 0)
        painter.scale(double(target.width()) / size.width(), double(target.height()) / size.height());
    d->ImageCanvas = std::make_unique<PdfCanvas>(painter, *d->Content, d->Shaper, 0, 0);
    return *d->ImageCanvas;
}

void PdfDocument::EndPageImage()
{
    // Without an open image there is no save() for restore() to undo.
    if (!d->ImageCanvas)
        return;
    d->ImageCanvas.reset();
    d->Painter.restore();
}

bool PdfDocument::End()
{
    if (!d->Painter.isActive())
        return false;
    d->FinishPage();
    d->Painter.end();
    return d->Writer.Close();
}

void PdfDocument::Cancel()
{
    // The current page is dropped: its stream is not passed to AddPage.
    d->ImageCanvas.reset();
    d->PageCanvas.reset();
    d->Content.reset();
    if (d->Painter.isActive())
        d->Painter.end();
    d->Writer.Cancel();
}
