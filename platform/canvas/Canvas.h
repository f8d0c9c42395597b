#pragma once

#include "platform/canvas/CanvasTypes.h"
#include "platform/fonts/FontData.h"

#include <QFont>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class Picture;
class PreparedFont;
class QImage;
class QPainter;
class QPixmap;

// The one drawing surface of the sheet, the title bars and the print engine,
// with the templates' drawing conventions: rectangles exclude their right and bottom
// edges (see MakeRect), a line leaves out its last pixel, text is placed by the
// top-left corner of its cell, and pen, brush and font are state that each
// drawing call uses. Colours are TColor; system colours are resolved only
// when something is drawn. Coordinates are the canvas's own pixels.
class Canvas
{
public:
    // The clip as SaveClip hands it out: none (the whole surface) or a region.
    struct ClipState
    {
        bool Active = false;
        QRegion Region;
    };

    // One line of laid-out text (DrawText), in canvas pixels.
    struct TextLine
    {
        QString Text; // without prefix marks, tabs expanded to spaces
        int X = 0;    // left of the line
        int Y = 0;    // top of the line's cell
        int Width = 0;
        int PrefixIndex = -1; // character to underline (a "&" prefix), -1 none
    };

    Canvas();
    virtual ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    // Resolution the fonts are sized for (the screen's, or the printer's).
    int DpiX() const { return m_dpiX; }
    int DpiY() const { return m_dpiY; }
    // The whole surface in canvas pixels.
    virtual QRect Bounds() const = 0;

    const CanvasPen &GetPen() const { return m_pen; }
    void SetPen(const CanvasPen &pen) { m_pen = pen; }
    void SetPenColor(TColor color) { m_pen.Color = color; }
    void SetPenWidth(int width) { m_pen.Width = width; }
    void SetPenStyle(TPenStyle style) { m_pen.Style = style; }
    void SetPenMode(TPenMode mode) { m_pen.Mode = mode; }

    const CanvasBrush &GetBrush() const { return m_brush; }
    void SetBrush(const CanvasBrush &brush) { m_brush = brush; }
    void SetBrushColor(TColor color) { m_brush.Color = color; }
    void SetBrushStyle(TBrushStyle style) { m_brush.Style = style; }

    // Font.Orientation (tenths of a degree, counter-clockwise) turns text
    // output about its reference point.
    const FontData &GetFont() const { return m_font; }
    void SetFont(const FontData &font);
    void SetFontColor(TColor color) { m_font.Color = color; }
    // The font as drawn, at this canvas's resolution.
    const QFont &DrawingFont() const;
    // The same with its text cell and cached character advances.
    const PreparedFont &Prepared() const;

    QPoint PenPos() const { return m_penPos; }
    void MoveTo(int x, int y) { m_penPos = QPoint(x, y); }
    void MoveTo(QPoint p) { m_penPos = p; }

    // Measuring with the current font; a text's height is its font's cell.
    QSize TextExtent(const QString &text) const;
    int TextWidth(const QString &text) const;
    int TextHeight(const QString &text) const;
    int FontAscent() const; // baseline below the top of the text cell

    // Lines (pen): from the pen position to (x, y), leaving (x, y) out; the pen
    // position moves there.
    virtual void LineTo(int x, int y) = 0;
    void LineTo(QPoint p) { LineTo(p.x(), p.y()); }
    // Open figure through the points, the last point left out.
    virtual void Polyline(const QPolygon &points) = 0;
    // Closed figure, outlined with the pen and filled with the brush
    // (alternate filling).
    virtual void Polygon(const QPolygon &points) = 0;
    // Outline with the pen (1 pixel inside r for a thin pen), interior with the
    // brush. With a clear pen the fill leaves out the last column and row, as
    // the templates' rectangles expect.
    virtual void Rectangle(const QRect &r) = 0;
    virtual void Ellipse(const QRect &r) = 0;

    // Brush only, no pen: the whole of r; a clear brush draws nothing.
    virtual void FillRect(const QRect &r) = 0;
    // A 1-pixel border just inside r, in the brush.
    virtual void FrameRect(const QRect &r) = 0;

    virtual void SetPixel(int x, int y, TColor color) = 0;
    // The colour at (x, y), or clNone where the surface cannot be read back
    // (printers, page records, recordings) or the point lies outside it.
    virtual TColor GetPixel(int x, int y) const = 0;

    // Text (font): with a solid brush the text cell is filled with the brush
    // colour first; other brushes leave the background. TextOut moves the pen
    // position to (x + text width, y).
    virtual void TextOut(int x, int y, const QString &text) = 0;
    // Text at (x, y) clipped to r; r is filled first unless the brush is clear.
    virtual void TextRect(const QRect &r, int x, int y, const QString &text) = 0;
    // Formatted text in rect (DT_* flags). Answers the height of the text;
    // with DT_VCENTER or DT_BOTTOM the distance from rect's top to the text's
    // bottom. With DT_CALCRECT nothing is drawn and rect's right and bottom
    // edges are set to the text's extent.
    virtual int DrawText(const QString &text, QRect &rect, int format) = 0;

    // Pictures and images, stretched into r (no smoothing on the screen).
    virtual void DrawPicture(const QRect &r, const Picture &picture) = 0;
    virtual void StretchDraw(const QRect &r, const QImage &image) = 0;
    virtual void Draw(int x, int y, const QPixmap &pixmap) = 0;
    virtual void Draw(int x, int y, const QImage &image) = 0;
    // The source part of image stretched into dest.
    virtual void CopyRect(const QRect &dest, const QImage &image, const QRect &source) = 0;

    // Dotted frame that inverts every other pixel (against the font and brush
    // colours); drawing it twice removes it.
    virtual void DrawFocusRect(const QRect &r) = 0;
    // Check boxes, radio buttons and push buttons (DFC_BUTTON, DFCS_* state),
    // 3-D or flat.
    virtual void DrawFrameControl(const QRect &r, int type, int state) = 0;

    // Drawing that only a painter can do (rich text laid out by its editor):
    // draw runs on this canvas now, or on the canvas a page record is played
    // onto, so it must own everything it draws. It finds the pen, brush,
    // font and clip as they are at this call.
    virtual void DrawDeferred(const std::function<void(Canvas &target)> &draw) { draw(*this); }

    // Clipping, in canvas pixels. A saved state can be restored any number of
    // times.
    virtual ClipState SaveClip() const;
    virtual void RestoreClip(const ClipState &state);
    virtual void IntersectClipRect(const QRect &r);
    virtual void ExcludeClipRect(const QRect &r);
    virtual void SelectClipRect(const QRect &r); // replaces the clip
    virtual void SelectClipRegion(const QRegion &region);
    virtual void RemoveClip();
    // The smallest rectangle around the visible part of the surface.
    QRect ClipBox() const;
    bool HasClip() const { return m_clip.Active; }

    // The lines DrawText puts in rect; answers the text height as DrawText does
    // and, with DT_CALCRECT, adjusts rect.
    int LayoutText(const QString &text, QRect &rect, int format, std::vector<TextLine> &lines) const;

protected:
    void SetDpi(int dpiX, int dpiY);
    // Called after every change of the clip.
    virtual void ClipChanged() {}
    // Per-character advances of text with the current font (0 for the second
    // half of a surrogate pair); their sum is the text's width. With
    // expandTabs a tab reaches the next stop of eight average characters from
    // the start of the text, else it is as wide as a space.
    std::vector<int> Advances(const QString &text, bool expandTabs = false) const;
    // The lines of text as DrawText breaks (and cuts) them, not yet placed.
    void BreakLines(const QString &text, int maxWidth, int format, std::vector<TextLine> &lines) const;
    // The part of one unturned line, its cell's left at x, that can show
    // between canvas columns left (included) and right (excluded), so that
    // drawing a long line costs what shows of it: what lies beyond either
    // edge goes, but for a margin that glyphs reaching past their advances
    // and shaping across the cut need, and x moves to where the part
    // starts; the part draws the pixels between the edges as the whole line
    // does. Lines of a few hundred units, and lines whose characters the
    // bidirectional algorithm could reorder across a cut, stay whole. A
    // prefix index (-1: none) follows the part. False when nothing was cut.
    bool ShowablePart(int left, int right, int &x, QString &text, int *prefixIndex = nullptr) const;
    // ShowablePart for a line DrawText laid out with format, where shown
    // (canvas pixels) can show; a line whose tabs reach stops counted from
    // its start stays whole.
    void CutToShown(TextLine &line, const QRect &shown, int format) const;
    // ShowablePart for one line with its cell's top-left at (x, y), turned
    // by the font's orientation about that point, where shown (canvas
    // pixels) can show. An unturned line's x moves to where the part
    // starts; a turned line keeps (x, y), and along is how far along its
    // baseline the part starts (0 for an unturned line), so that the part
    // lands on the whole line's pixels without rounding.
    void CutLineToShown(const QRect &shown, int &x, int y, int &along, QString &text) const;

    CanvasPen m_pen;
    CanvasBrush m_brush;
    FontData m_font;
    QPoint m_penPos;
    ClipState m_clip;

private:
    int m_dpiX;
    int m_dpiY;
    // Shared with every canvas drawing the same font; made on first use.
    mutable std::shared_ptr<const PreparedFont> m_prepared;
};

// A push button, check box or radio mark of the classic look drawn straight
// onto a painter, as DrawFrameControl draws it.
void DrawButtonControl(QPainter &painter, const QRect &r, int state);

// The dashes of a thin pen of a style, in pixels (on, off, ...); none for a
// style that draws solid. Every surface lays them alike.
std::vector<int> ThinPenDashes(TPenStyle style);

// A canvas over a QPainter: a QImage back buffer (screen; use
// QImage::Format_RGB32 or an ARGB32 format so that pen modes work), a QPicture
// page record, a QPrinter or a QPdfWriter. The painter stays owned by the
// caller and must outlive the canvas; antialiasing of lines and fills is
// switched off (text keeps its own smoothing).
class QPainterCanvas : public Canvas
{
public:
    // dpi: the resolution fonts are sized for; 0 takes the screen's.
    explicit QPainterCanvas(QPainter &painter, int dpiX = 0, int dpiY = 0);
    ~QPainterCanvas() override;

    QPainter &Painter() { return m_painter; }
    QRect Bounds() const override;
    // Text on an image is a copy of its picture drawn once, so that repaints
    // of the sheet match pixel for pixel; off, it is drawn from its glyphs,
    // as on pages and printers (a page image whose texts are mostly new).
    void SetTextImages(bool value) { m_textImages = value && TargetImage() != nullptr; }

    void LineTo(int x, int y) override;
    using Canvas::LineTo;
    void Polyline(const QPolygon &points) override;
    void Polygon(const QPolygon &points) override;
    void Rectangle(const QRect &r) override;
    void Ellipse(const QRect &r) override;
    void FillRect(const QRect &r) override;
    void FrameRect(const QRect &r) override;
    void SetPixel(int x, int y, TColor color) override;
    TColor GetPixel(int x, int y) const override;
    void TextOut(int x, int y, const QString &text) override;
    void TextRect(const QRect &r, int x, int y, const QString &text) override;
    int DrawText(const QString &text, QRect &rect, int format) override;
    void DrawPicture(const QRect &r, const Picture &picture) override;
    void StretchDraw(const QRect &r, const QImage &image) override;
    void Draw(int x, int y, const QPixmap &pixmap) override;
    void Draw(int x, int y, const QImage &image) override;
    void CopyRect(const QRect &dest, const QImage &image, const QRect &source) override;
    void DrawFocusRect(const QRect &r) override;
    void DrawFrameControl(const QRect &r, int type, int state) override;

protected:
    void ClipChanged() override;
    // One line of text with its cell's top-left at (x, y), turned by the
    // font's orientation; turned text starts along its baseline from there.
    virtual void DrawTextCell(int x, int y, const QString &text, bool expandTabs, int prefixIndex, bool opaque,
                              int along = 0);

private:
    class FigureScope;
    void DrawThinLine(QPoint from, QPoint to);
    // Unturned text without tabs as a copy of its image, cut to clip when
    // given; false when the text must be drawn from its glyphs.
    bool DrawTextImage(int x, int y, const QString &text, const QRect *clip);
    // Plain copies over a transparent background: the state every drawing
    // call leaves the painter in.
    void RestState();
    QImage *TargetImage() const;

    QPainter &m_painter;
    bool m_rasterOps = false;
    bool m_textImages = false;
    bool m_hasBaseClip = false;
    QRegion m_baseClip; // the painter's clip when the canvas was made
};
