#pragma once

#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>

class Canvas;

// A PDF file written page by page through canvases. Lines, fills and texts
// go into each page's content stream as they are drawn, with only the state
// that changes; each stream is compressed once; fonts are embedded once per
// face as subsets of the glyphs drawn, with character maps from the
// characters each glyph was drawn for. The file is written beside its name
// and takes its place only when the document ends well: a document that
// fails or is cancelled leaves any earlier file as it was.
class PdfDocument
{
public:
    // pagePoints: the paper in PDF points; pagePixels: the same at dpi, the
    // page canvas's surface.
    PdfDocument(const QString &fileName, const QSizeF &pagePoints, const QSize &pagePixels, int dpi);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // Opens the file with the first page; false when it cannot be written.
    bool Begin(const QString &title, const QString &creator);
    void NewPage();
    // The current page at the document's resolution.
    Canvas &PageCanvas();
    // A part of the page drawn in other pixels (size, at the screen's
    // resolution) and stretched into target (page pixels), until
    // EndPageImage.
    Canvas &BeginPageImage(const QSize &size, const QRect &target);
    void EndPageImage();
    // Writes what the pages share and puts the file in place; false when it
    // could not be written.
    bool End();
    // Ends without a file.
    void Cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
