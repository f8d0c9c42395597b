#pragma once

#include "platform/canvas/Canvas.h"
#include "platform/pdf/Pdf_p.h"
#include "platform/pdf/PdfText_p.h"

// The canvas of a PDF page: lines, fills and texts go straight into the
// page's content stream, setting only the state that changes; what only a
// painter draws (pictures of metafiles, frame controls, rich text through
// Painter()) goes through the painter, whose engine writes into the same
// stream.
class PdfCanvas : public QPainterCanvas
{
public:
    // painter: open on the document's paint device, with the transform and
    // clip of this canvas's surface (a page image's stretching) set.
    PdfCanvas(QPainter &painter, Pdf::Content &content, Pdf::Shaper &shaper, int dpiX, int dpiY);
    ~PdfCanvas() override;

    void LineTo(int x, int y) override;
    using Canvas::LineTo;
    void Rectangle(const QRect &r) override;
    void FillRect(const QRect &r) override;
    void FrameRect(const QRect &r) override;
    void SetPixel(int x, int y, TColor color) override;
    void TextRect(const QRect &r, int x, int y, const QString &text) override;
    int DrawText(const QString &text, QRect &rect, int format) override;
    void DrawPicture(const QRect &r, const Picture &picture) override;
    void StretchDraw(const QRect &r, const QImage &image) override;
    void Draw(int x, int y, const QPixmap &pixmap) override;
    void Draw(int x, int y, const QImage &image) override;
    void CopyRect(const QRect &dest, const QImage &image, const QRect &source) override;

protected:
    void ClipChanged() override;
    // Turned text starts along its baseline from (x, y).
    void DrawTextCell(int x, int y, const QString &text, bool expandTabs, int prefixIndex, bool opaque,
                      int along = 0) override;

private:
    // Into the stream from here on, in this canvas's frame.
    Pdf::Content &Begin();
    // A one-pixel line from `from` towards `to`, `to` left out (on a page
    // stretched onto the paper, only the paper's last pixel of it), dashed
    // as the pen's style says, its pattern phase pixels on.
    void ThinLine(QPoint from, QPoint to, int phase = 0);
    Pdf::Shaper::FontTexts &Texts();

    Pdf::Content &m_content;
    Pdf::Shaper &m_shaper;
    Pdf::Frame m_frame;
    bool m_hasBaseClip = false;
    QRegion m_baseClip; // the surface's own clip (a page image's target)
    FontData m_textsFont;
    Pdf::Shaper::FontTexts *m_texts = nullptr;
};
