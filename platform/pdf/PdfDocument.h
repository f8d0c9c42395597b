#pragma once

#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>

class Canvas;
class QIODevice;

// A PDF file written page by page through canvases. Lines, fills and texts
// go into each page's content stream as they are drawn, with only the state
// that changes; each stream is compressed once; fonts are embedded once per
// face as subsets of the glyphs drawn, with character maps from the
// characters each glyph was drawn for. Pages go out as they end; what they
// share, when the document ends.
class PdfDocument
{
public:
    // output: open for writing, and kept by the caller (who decides what
    // becomes of a file that did not end well). pagePoints: the paper in PDF
    // points; pagePixels: the same at dpi, the page canvas's surface.
    PdfDocument(QIODevice &output, const QSizeF &pagePoints, const QSize &pagePixels, int dpi);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // Starts the file with the first page; false when output takes nothing.
    bool Begin(const QString &title, const QString &creator);
    void NewPage();
    // The current page at the document's resolution.
    Canvas &PageCanvas();
    // A part of the page drawn in other pixels (size, at the screen's
    // resolution) and stretched into target (page pixels), until
    // EndPageImage; its lines leave out the page's last pixel, not their
    // own.
    Canvas &BeginPageImage(const QSize &size, const QRect &target);
    void EndPageImage();
    // Writes what the pages share and the file's end; false when any of the
    // file could not be written.
    bool End();
    // Ends without finishing the file.
    void Cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
