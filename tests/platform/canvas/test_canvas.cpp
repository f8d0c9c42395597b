#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QTextLayout>

#include <utility>

#include "platform/Color.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/RecordingCanvas.h"
#include "platform/fonts/FontMapper.h"
#include "platform/picture/Picture.h"

namespace {

// A white 96-dpi back buffer with a screen canvas on it.
class Surface
{
public:
    explicit Surface(int w = 60, int h = 40) : Image(w, h, QImage::Format_RGB32)
    {
        Image.fill(Qt::white);
        m_painter = std::make_unique<QPainter>(&Image);
        Canvas = std::make_unique<QPainterCanvas>(*m_painter);
    }
    // Finishes painting; the pixels can then be read.
    const QImage &Done()
    {
        Canvas.reset();
        m_painter.reset();
        return Image;
    }

    QImage Image;
    std::unique_ptr<QPainterCanvas> Canvas;

private:
    std::unique_ptr<QPainter> m_painter;
};

QColor At(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}
const QColor White(Qt::white), Black(Qt::black), Red(Qt::red), Blue(Qt::blue);

// Pixels of a colour in a rectangle of the image.
int Count(const QImage &image, const QRect &r, const QColor &color)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixelColor(x, y) == color;
    return n;
}

int CountNot(const QImage &image, const QRect &r, const QColor &color)
{
    return r.width() * r.height() - Count(image, r, color);
}

} // namespace

TEST(Canvas, RectanglesExcludeTheirRightAndBottomEdges)
{
    Surface s;
    s.Canvas->SetBrushColor(clRed);
    s.Canvas->FillRect(MakeRect(0, 0, 10, 10));
    s.Canvas->SetBrushColor(clBlue);
    s.Canvas->SetPenColor(clBlack);
    s.Canvas->Rectangle(MakeRect(20, 0, 30, 10));
    s.Canvas->Ellipse(MakeRect(40, 0, 51, 11));
    const QImage &img = s.Done();
    EXPECT_EQ(At(img, 45, 0), Black);
    EXPECT_EQ(At(img, 45, 10), Black);
    EXPECT_EQ(At(img, 50, 5), Black);
    EXPECT_EQ(At(img, 45, 11), White);
    EXPECT_EQ(At(img, 51, 5), White);
    EXPECT_EQ(At(img, 45, 5), Blue);
    EXPECT_EQ(At(img, 40, 0), White);
    EXPECT_EQ(At(img, 0, 0), Red);
    EXPECT_EQ(At(img, 9, 9), Red);
    EXPECT_EQ(At(img, 10, 5), White);
    EXPECT_EQ(At(img, 5, 10), White);
    // Outline on the first and last column and row inside, fill within.
    EXPECT_EQ(At(img, 20, 0), Black);
    EXPECT_EQ(At(img, 29, 9), Black);
    EXPECT_EQ(At(img, 29, 5), Black);
    EXPECT_EQ(At(img, 30, 5), White);
    EXPECT_EQ(At(img, 25, 10), White);
    EXPECT_EQ(At(img, 21, 1), Blue);
    EXPECT_EQ(At(img, 28, 8), Blue);
}

TEST(Canvas, ClearPenRectangleFillsOneLessColumnAndRow)
{
    Surface s;
    s.Canvas->SetBrushColor(clRed);
    s.Canvas->SetPenStyle(psClear);
    s.Canvas->Rectangle(MakeRect(0, 0, 10, 10));
    const QImage &img = s.Done();
    EXPECT_EQ(Count(img, QRect(0, 0, 9, 9), Red), 81);
    EXPECT_EQ(At(img, 9, 5), White);
    EXPECT_EQ(At(img, 5, 9), White);
}

TEST(Canvas, LinesLeaveOutTheirLastPixel)
{
    Surface s;
    s.Canvas->MoveTo(0, 5);
    s.Canvas->LineTo(10, 5);
    EXPECT_EQ(s.Canvas->PenPos(), QPoint(10, 5));
    s.Canvas->LineTo(10, 15);
    s.Canvas->MoveTo(20, 0);
    s.Canvas->LineTo(30, 10); // diagonal
    s.Canvas->Polyline(QPolygon({QPoint(40, 0), QPoint(40, 10), QPoint(50, 10)}));
    const QImage &img = s.Done();
    EXPECT_EQ(Count(img, QRect(0, 5, 10, 1), Black), 10);
    EXPECT_EQ(At(img, 10, 5), Black) << "the first pixel of the second segment";
    EXPECT_EQ(At(img, 10, 14), Black);
    EXPECT_EQ(At(img, 10, 15), White);
    EXPECT_EQ(At(img, 29, 9), Black);
    EXPECT_EQ(At(img, 30, 10), White);
    EXPECT_EQ(At(img, 40, 10), Black);
    EXPECT_EQ(At(img, 49, 10), Black);
    EXPECT_EQ(At(img, 50, 10), White);
}

TEST(Canvas, TextIsPlacedByTheTopOfItsCell)
{
    Surface s(80, 60);
    FontData font; // 宋体 9 pt: a 12-pixel cell, ASCII 6 pixels
    font.Color = clBlack;
    s.Canvas->SetFont(font);
    EXPECT_EQ(s.Canvas->TextHeight("X"), 12);
    EXPECT_EQ(s.Canvas->TextWidth("HH"), 12);
    s.Canvas->SetBrushStyle(bsClear);
    s.Canvas->TextOut(10, 20, QString::fromUtf8("HH国"));
    EXPECT_EQ(s.Canvas->PenPos(), QPoint(34, 20));
    const QImage &img = s.Done();
    EXPECT_EQ(CountNot(img, QRect(0, 0, 80, 20), White), 0) << "nothing above the top";
    EXPECT_EQ(CountNot(img, QRect(0, 32, 80, 28), White), 0) << "nothing below the cell";
    EXPECT_EQ(CountNot(img, QRect(0, 0, 10, 60), White), 0) << "nothing left of the start";
    EXPECT_GT(CountNot(img, QRect(10, 20, 12, 12), White), 10);
    EXPECT_GT(CountNot(img, QRect(22, 20, 12, 12), White), 10);
}

// Texts drawn onto an image are kept as images of their own; the first
// drawing of a text must give the pixels of every later one, or a part of a
// view repainted (or painted by another thread) differs from the rest.
TEST(Canvas, ATextDrawnAgainGivesThePixelsOfItsFirstDrawing)
{
    FontData bold;
    bold.Name = QStringLiteral("黑体");
    bold.Size = 12;
    bold.Style = fsBold;
    bold.Color = clNavy;
    const QString text = QStringLiteral("道结构清晰。 %1").arg(quintptr(&bold));
    QImage drawings[3];
    for (QImage &drawing : drawings) {
        Surface s(140, 30);
        s.Canvas->SetFont(bold);
        s.Canvas->SetBrushStyle(bsClear);
        s.Canvas->TextOut(3, 4, text);
        s.Canvas->TextRect(MakeRect(0, 18, 60, 30), 2, 18, text);
        drawing = s.Done();
    }
    EXPECT_GT(CountNot(drawings[0], QRect(0, 0, 140, 30), White), 50);
    EXPECT_TRUE(drawings[0] == drawings[1]);
    EXPECT_TRUE(drawings[1] == drawings[2]);
}

// Text looks as Qt draws it in any other window: its glyphs blended onto an
// opaque surface, not the heavier look of glyphs composed from an image of
// their own. Characters that Chinese text uses come from the CJK face, also
// in a text of a Latin face.
TEST(Canvas, TextLooksAsInOtherWindows)
{
    // Runs of symbols apart and together: the letter between two runs stays
    // in the Latin face.
    const QString text = QStringLiteral("①x② 超声诊断报告单 二○○九年 Echo");
    for (const char *face : {"黑体", "Arial"}) {
        // Black text on white and light text on black come out as Qt draws
        // them; other colours on other grounds come close.
        for (TColor colour : {TColor(clBlack), TColor(clWhite), TColor(0x00E0E0)}) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(colour));
            FontData font;
            font.Name = QString::fromUtf8(face);
            font.Size = 14;
            font.Style = fsBold;
            font.Color = colour;
            const QColor background = qGray(ToQColor(colour).rgb()) > 127 ? Black : White;
            Surface s(320, 40);
            s.Image.fill(background);
            s.Canvas->SetFont(font);
            s.Canvas->SetBrushStyle(bsClear);
            s.Canvas->TextOut(4, 6, text);
            const QFont drawing = s.Canvas->DrawingFont();
            const int baseline = 6 + s.Canvas->FontAscent();
            const QImage drawn = s.Done();

            QImage expected(320, 40, QImage::Format_RGB32);
            expected.fill(background);
            {
                QPainter painter(&expected);
                painter.setPen(ToQColor(colour));
                QTextLayout layout(text, drawing);
                QFont symbols = drawing;
                if (FontMapper::CjkCompanion(drawing, symbols)) {
                    QList<QTextLayout::FormatRange> runs;
                    for (const auto &[first, length] : {std::pair(QChar(0x25CB), 2), std::pair(QChar(0x2460), 1),
                                                        std::pair(QChar(0x2461), 1)}) {
                        QTextLayout::FormatRange run;
                        run.start = int(text.indexOf(first));
                        run.length = length;
                        run.format.setFont(symbols);
                        runs << run;
                    }
                    layout.setFormats(runs);
                }
                layout.beginLayout();
                QTextLine line = layout.createLine();
                line.setLineWidth(1000);
                layout.endLayout();
                layout.draw(&painter, QPointF(4, baseline - line.ascent()));
            }
            int largest = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QRgb a = drawn.pixel(x, y);
                    const QRgb b = expected.pixel(x, y);
                    largest = qMax(largest, qMax(qAbs(qRed(a) - qRed(b)),
                                                 qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)))));
                }
            EXPECT_LE(largest, 3);
            EXPECT_GT(CountNot(drawn, drawn.rect(), background), 200);
        }
    }
}

TEST(Canvas, SolidBrushFillsTheTextCell)
{
    Surface s(80, 40);
    FontData font;
    font.Color = clBlack;
    s.Canvas->SetFont(font);
    s.Canvas->SetBrushColor(clRed);
    s.Canvas->TextOut(5, 5, "ab");
    const QImage &img = s.Done();
    EXPECT_EQ(At(img, 5, 5), Red);
    EXPECT_EQ(At(img, 16, 16), Red) << "cell of 2 x 6 by 12 pixels";
    EXPECT_EQ(At(img, 17, 5), White);
    EXPECT_EQ(At(img, 5, 17), White);
}

TEST(Canvas, TextRectFillsUnlessTheBrushIsClearAndClipsTheText)
{
    Surface s(80, 40);
    FontData font;
    font.Color = clBlack;
    s.Canvas->SetFont(font);
    s.Canvas->SetBrushColor(clRed);
    s.Canvas->TextRect(MakeRect(0, 0, 20, 20), 2, 2, "WWWWWWWW");
    s.Canvas->SetBrushStyle(bsClear);
    s.Canvas->TextRect(MakeRect(40, 0, 60, 20), 42, 2, "WWWWWWWW");
    EXPECT_EQ(s.Canvas->PenPos(), QPoint(0, 0)) << "TextRect leaves the pen where it was";
    const QImage &img = s.Done();
    EXPECT_EQ(At(img, 19, 19), Red);
    EXPECT_EQ(At(img, 1, 1), Red);
    EXPECT_EQ(CountNot(img, QRect(20, 0, 20, 40), White), 0) << "text clipped to the rectangle";
    EXPECT_EQ(Count(img, QRect(40, 0, 20, 20), Red), 0);
    EXPECT_EQ(At(img, 59, 19), White) << "a clear brush leaves the background";
    EXPECT_GT(CountNot(img, QRect(42, 2, 18, 12), White), 10);
    EXPECT_EQ(CountNot(img, QRect(60, 0, 20, 40), White), 0);
}

TEST(Canvas, ClipRegionsSaveAndRestore)
{
    Surface s;
    const Canvas::ClipState none = s.Canvas->SaveClip();
    EXPECT_FALSE(s.Canvas->HasClip());
    EXPECT_EQ(s.Canvas->ClipBox(), QRect(0, 0, 60, 40));
    s.Canvas->IntersectClipRect(MakeRect(0, 0, 20, 20));
    s.Canvas->ExcludeClipRect(MakeRect(5, 5, 10, 10));
    EXPECT_EQ(s.Canvas->ClipBox(), MakeRect(0, 0, 20, 20));
    const Canvas::ClipState saved = s.Canvas->SaveClip();
    s.Canvas->IntersectClipRect(MakeRect(0, 0, 3, 3));
    s.Canvas->SetBrushColor(clRed);
    s.Canvas->FillRect(MakeRect(0, 0, 60, 40)); // only (0,0)-(3,3)
    s.Canvas->RestoreClip(saved);
    s.Canvas->SetBrushColor(clBlue);
    s.Canvas->FillRect(MakeRect(0, 10, 60, 40)); // the saved clip: x < 20, y in 10..19
    s.Canvas->RestoreClip(none);
    s.Canvas->SetBrushColor(clBlack);
    s.Canvas->FillRect(MakeRect(50, 30, 60, 40)); // no clip any more
    s.Canvas->SelectClipRect(MakeRect(40, 0, 45, 5));
    s.Canvas->FillRect(MakeRect(0, 0, 60, 40));
    const QImage &img = s.Done();
    EXPECT_EQ(Count(img, QRect(0, 0, 60, 40), Red), 9);
    EXPECT_EQ(At(img, 2, 2), Red);
    EXPECT_EQ(At(img, 7, 7), White) << "excluded";
    EXPECT_EQ(At(img, 19, 19), Blue);
    EXPECT_EQ(At(img, 20, 19), White);
    EXPECT_EQ(At(img, 5, 20), White);
    EXPECT_EQ(Count(img, QRect(0, 10, 20, 10), Blue), 200);
    EXPECT_EQ(Count(img, QRect(50, 30, 10, 10), Black), 100);
    EXPECT_EQ(Count(img, QRect(40, 0, 5, 5), Black), 25);
    EXPECT_EQ(At(img, 45, 0), White);
}

TEST(Canvas, XorTwiceRestoresAndDottedXorShowsOnASolidBrush)
{
    Surface s;
    s.Canvas->SetBrushColor(clRed);
    s.Canvas->FillRect(MakeRect(0, 0, 30, 40));
    const QImage before = s.Image.copy();
    s.Canvas->SetPenMode(pmXor);
    s.Canvas->SetPenColor(clWhite);
    s.Canvas->SetBrushStyle(bsClear);
    for (int pass = 0; pass < 2; ++pass) {
        s.Canvas->MoveTo(0, 10);
        s.Canvas->LineTo(60, 10);
        s.Canvas->Rectangle(MakeRect(5, 15, 50, 30));
        if (pass == 0) {
            s.Canvas->Painter().end();
            EXPECT_EQ(At(s.Image, 3, 10), QColor(0, 255, 255)) << "red xor white";
            EXPECT_EQ(At(s.Image, 40, 10), Black) << "white xor white";
            s.Canvas->Painter().begin(&s.Image);
        }
    }
    // The sizing line: dotted, black, XOR. Its gaps take the solid brush's
    // colour, so it shows, and a second pass removes it.
    s.Canvas->SetPen({clBlack, 1, psDot, pmXor});
    s.Canvas->SetBrush({clWhite, bsSolid});
    s.Canvas->MoveTo(0, 35);
    s.Canvas->LineTo(60, 35);
    s.Canvas->Painter().end();
    EXPECT_GT(CountNot(s.Image, QRect(30, 35, 30, 1), White), 5);
    s.Canvas->Painter().begin(&s.Image);
    s.Canvas->MoveTo(0, 35);
    s.Canvas->LineTo(60, 35);
    const QImage &img = s.Done();
    EXPECT_EQ(img, before);
}

TEST(Canvas, PenModeNotInvertsWhateverThePenColour)
{
    Surface s;
    s.Canvas->SetPen({clRed, 1, psSolid, pmNot});
    s.Canvas->MoveTo(0, 0);
    s.Canvas->LineTo(10, 0);
    const QImage &img = s.Done();
    EXPECT_EQ(At(img, 5, 0), Black);
}

TEST(Canvas, HatchedBrushPaintsAPatternOverTheBackground)
{
    Surface s(32, 32);
    s.Canvas->SetBrush({clBlue, bsCross});
    s.Canvas->FillRect(MakeRect(0, 0, 16, 16));
    s.Canvas->SetBrush({clBlue, bsHorizontal});
    s.Canvas->FillRect(MakeRect(16, 16, 32, 32));
    const QImage &img = s.Done();
    const int blue = Count(img, QRect(0, 0, 16, 16), Blue);
    const int white = Count(img, QRect(0, 0, 16, 16), White);
    EXPECT_EQ(blue + white, 256) << "pattern over an untouched background";
    EXPECT_GT(blue, 40);
    EXPECT_GT(white, 100);
    // Horizontal hatch: whole rows, one in eight.
    int fullRows = 0;
    for (int y = 16; y < 32; ++y)
        fullRows += Count(img, QRect(16, y, 16, 1), Blue) == 16;
    EXPECT_EQ(fullRows, 2);
    EXPECT_EQ(Count(img, QRect(16, 16, 16, 16), Blue), 32);
}

// A tall hatched fill is laid in bands that keep it on the painting thread;
// the pattern still runs on from the brush origin, so every hatch gives the
// pixels of Qt's one fill, for FillRect and for a rectangle without a pen,
// whether its top sits on a band edge or not.
TEST(Canvas, TallHatchedFillsGiveThePixelsOfOneFill)
{
    static const std::pair<TBrushStyle, Qt::BrushStyle> hatches[] = {
        {bsHorizontal, Qt::HorPattern}, {bsVertical, Qt::VerPattern},     {bsFDiagonal, Qt::FDiagPattern},
        {bsBDiagonal, Qt::BDiagPattern}, {bsCross, Qt::CrossPattern},     {bsDiagCross, Qt::DiagCrossPattern}};
    const QRect area = MakeRect(3, 5, 41, 300); // 295 rows: several bands and a short last one
    for (const auto &[style, qtStyle] : hatches) {
        QImage expected(48, 310, QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            painter.fillRect(area, QBrush(Qt::red, qtStyle));
        }
        Surface filled(48, 310);
        filled.Canvas->SetBrush({clRed, style});
        filled.Canvas->FillRect(area);
        EXPECT_EQ(filled.Done(), expected) << "FillRect, hatch " << int(style);

        // Rectangle without a pen fills one row and column short of its
        // rectangle, as Rectangle does with any brush.
        Surface framed(48, 310);
        framed.Canvas->SetBrush({clRed, style});
        framed.Canvas->SetPenStyle(psClear);
        framed.Canvas->Rectangle(MakeRect(area.left(), area.top(), RightEdge(area) + 1, BottomEdge(area) + 1));
        EXPECT_EQ(framed.Done(), expected) << "Rectangle, hatch " << int(style);
    }
}

TEST(Canvas, DashedPensRepeatTheirPattern)
{
    Surface s(60, 4);
    s.Canvas->SetBrushStyle(bsClear);
    s.Canvas->SetPenStyle(psDash);
    s.Canvas->MoveTo(0, 1);
    s.Canvas->LineTo(60, 1);
    const QImage &img = s.Done();
    EXPECT_EQ(Count(img, QRect(0, 1, 18, 1), Black), 18);
    EXPECT_EQ(Count(img, QRect(18, 1, 6, 1), Black), 0);
    EXPECT_EQ(Count(img, QRect(24, 1, 18, 1), Black), 18);
}

TEST(Canvas, FocusRectDrawnTwiceDisappears)
{
    Surface s;
    s.Canvas->SetBrushColor(clWhite);
    s.Canvas->SetFontColor(clBlack);
    s.Canvas->DrawFocusRect(MakeRect(5, 5, 25, 15));
    s.Canvas->Painter().end();
    const int dots = CountNot(s.Image, QRect(0, 0, 60, 40), White);
    EXPECT_EQ(dots, 28) << "every other pixel of the 56-pixel frame";
    EXPECT_EQ(CountNot(s.Image, QRect(6, 6, 18, 8), White), 0);
    s.Canvas->Painter().begin(&s.Image);
    s.Canvas->DrawFocusRect(MakeRect(5, 5, 25, 15));
    EXPECT_EQ(CountNot(s.Done(), QRect(0, 0, 60, 40), White), 0);
}

TEST(Canvas, CheckAndRadioMarks)
{
    Surface s(80, 20);
    s.Canvas->DrawFrameControl(MakeRect(0, 0, 13, 13), DFC_BUTTON, DFCS_BUTTONCHECK);
    s.Canvas->DrawFrameControl(MakeRect(20, 0, 33, 13), DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    s.Canvas->DrawFrameControl(MakeRect(40, 0, 53, 13), DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_FLAT);
    s.Canvas->DrawFrameControl(MakeRect(60, 0, 72, 12), DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
    const QImage &img = s.Done();
    const QColor shadow = ToQColor(clBtnShadow), dark = ToQColor(cl3DDkShadow);
    // 3-D box: grey outer and dark inner top-left edges, white interior.
    EXPECT_EQ(At(img, 0, 0), shadow);
    EXPECT_EQ(At(img, 1, 1), dark);
    EXPECT_EQ(At(img, 12, 12), White);
    EXPECT_EQ(Count(img, QRect(2, 2, 9, 9), White), 81) << "unchecked: empty";
    EXPECT_EQ(Count(img, QRect(22, 22 - 20, 9, 9), Black), 21) << "the 7-column check of 3 pixels each";
    EXPECT_EQ(At(img, 23, 5), Black);
    EXPECT_EQ(At(img, 29, 3), Black);
    // Flat: one grey border, white right inside it.
    EXPECT_EQ(At(img, 40, 0), shadow);
    EXPECT_EQ(At(img, 41, 1), White);
    EXPECT_EQ(Count(img, QRect(41, 1, 11, 11), Black), 21);
    // Radio: a dot in the middle.
    EXPECT_EQ(At(img, 66, 6), Black);
    EXPECT_EQ(At(img, 63, 8), White);
    EXPECT_EQ(At(img, 60, 0), White) << "round: the corner stays";
}

// Marks are put down from images drawn once per size and state: the same
// pixels as the mark drawn in place, at any place and over any colour.
TEST(Canvas, MarksFromTheirImagesEqualMarksDrawnInPlace)
{
    const int states[] = {DFCS_BUTTONCHECK,
                          DFCS_BUTTONCHECK | DFCS_CHECKED,
                          DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_FLAT,
                          DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_BUTTON3STATE,
                          DFCS_BUTTONCHECK | DFCS_INACTIVE,
                          DFCS_BUTTONRADIO,
                          DFCS_BUTTONRADIO | DFCS_CHECKED,
                          DFCS_BUTTONRADIO | DFCS_CHECKED | DFCS_FLAT,
                          DFCS_BUTTONRADIO | DFCS_PUSHED};
    const QPoint places[] = {QPoint(2, 3), QPoint(17, 8), QPoint(17, 8), QPoint(6, 13)};
    for (const int state : states) {
        for (const QSize size : {QSize(11, 11), QSize(12, 12), QSize(13, 13), QSize(20, 14)}) {
            SCOPED_TRACE(testing::Message() << "state " << state << ", " << size.width() << " x " << size.height());
            for (const QColor &background : {White, Red}) {
                QImage throughCanvas(40, 30, QImage::Format_RGB32);
                throughCanvas.fill(background);
                QImage inPlace = throughCanvas;
                {
                    QPainter painter(&throughCanvas);
                    QPainterCanvas canvas(painter);
                    for (const QPoint &place : places) // the same place twice: from the image kept
                        canvas.DrawFrameControl(QRect(place, size), DFC_BUTTON, state);
                    QPainter direct(&inPlace);
                    for (const QPoint &place : places)
                        DrawButtonControl(direct, QRect(place, size), state);
                }
                EXPECT_EQ(throughCanvas, inPlace);
            }
        }
    }
}

TEST(Canvas, PixelsAndImages)
{
    Surface s;
    s.Canvas->SetPixel(3, 4, clRed);
    EXPECT_EQ(s.Canvas->GetPixel(3, 4), clRed);
    EXPECT_EQ(s.Canvas->GetPixel(4, 4), clWhite);
    EXPECT_EQ(s.Canvas->GetPixel(-1, 4), clNone);
    QImage tile(2, 2, QImage::Format_RGB32);
    tile.fill(Qt::blue);
    tile.setPixelColor(1, 1, Qt::black);
    s.Canvas->StretchDraw(MakeRect(10, 10, 14, 14), tile); // each pixel doubled
    s.Canvas->Draw(20, 10, tile);
    s.Canvas->CopyRect(MakeRect(30, 10, 32, 12), tile, MakeRect(1, 1, 2, 2));
    s.Canvas->Draw(40, 10, QPixmap::fromImage(tile));
    const QImage &img = s.Done();
    EXPECT_EQ(At(img, 11, 11), Blue);
    EXPECT_EQ(At(img, 12, 12), Black);
    EXPECT_EQ(At(img, 13, 13), Black);
    EXPECT_EQ(At(img, 14, 14), White);
    EXPECT_EQ(At(img, 21, 11), Black);
    EXPECT_EQ(At(img, 22, 11), White);
    EXPECT_EQ(Count(img, QRect(30, 10, 2, 2), Black), 4);
    EXPECT_EQ(At(img, 40, 10), Blue);
}

TEST(Canvas, DrawPictureStretchesIntoTheRectangle)
{
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixelColor(0, 0, Qt::red);
    source.setPixelColor(1, 0, Qt::blue);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "BMP");
    Picture picture;
    ASSERT_TRUE(picture.LoadFromBytes(bmp));
    Surface s;
    s.Canvas->DrawPicture(MakeRect(0, 0, 20, 10), picture);
    const QImage &img = s.Done();
    EXPECT_EQ(At(img, 9, 9), Red);
    EXPECT_EQ(At(img, 10, 0), Blue);
    EXPECT_EQ(At(img, 19, 9), Blue);
    EXPECT_EQ(At(img, 20, 0), White);
}

TEST(Canvas, RotatedTextTurnsAboutItsReferencePoint)
{
    Surface s(60, 60);
    FontData font;
    font.Color = clBlack;
    font.Orientation = 900; // reads upwards
    s.Canvas->SetFont(font);
    s.Canvas->SetBrushStyle(bsClear);
    s.Canvas->TextOut(20, 50, "HHHH");
    const QImage &img = s.Done();
    // Up from (20, 50): 24 pixels tall, the cell to the right of x = 20.
    EXPECT_EQ(CountNot(img, QRect(0, 0, 20, 60), White), 0);
    EXPECT_EQ(CountNot(img, QRect(0, 51, 60, 9), White), 0);
    EXPECT_GT(CountNot(img, QRect(20, 26, 12, 24), White), 20);
    EXPECT_EQ(CountNot(img, QRect(0, 0, 60, 24), White), 0);
}

// DrawText layout through the recording canvas: what lines go where.
TEST(Canvas, DrawTextLayout)
{
    RecordingCanvas canvas;
    FontData font; // 宋体 9 pt: 12-pixel cell; ASCII 6 pixels, ideographs 12
    canvas.SetFont(font);
    struct Case
    {
        const char *Text;
        QRect Rect;
        int Format;
        int Height;             // answer
        std::vector<QPoint> At; // top-left of each line
        std::vector<const char *> Lines;
        QRect Calc; // rect after DT_CALCRECT (when Format has it)
    };
    const Case cases[] = {
        {"abc", MakeRect(10, 10, 110, 40), DT_SINGLELINE, 12, {{10, 10}}, {"abc"}, {}},
        {"abc", MakeRect(10, 10, 110, 40), DT_SINGLELINE | DT_CENTER, 12, {{51, 10}}, {"abc"}, {}},
        {"abc", MakeRect(10, 10, 110, 40), DT_SINGLELINE | DT_RIGHT, 12, {{92, 10}}, {"abc"}, {}},
        {"abc", MakeRect(10, 10, 110, 40), DT_SINGLELINE | DT_VCENTER, 21, {{10, 19}}, {"abc"}, {}},
        {"abc", MakeRect(10, 10, 110, 40), DT_SINGLELINE | DT_BOTTOM, 30, {{10, 28}}, {"abc"}, {}},
        // Vertical centring needs a single line.
        {"abc", MakeRect(10, 10, 110, 40), DT_VCENTER, 12, {{10, 10}}, {"abc"}, {}},
        {"a\r\nbb\ncc", MakeRect(0, 0, 100, 100), 0, 36, {{0, 0}, {0, 12}, {0, 24}}, {"a", "bb", "cc"}, {}},
        {"a\r\nbb", MakeRect(0, 0, 100, 100), DT_SINGLELINE, 12, {{0, 0}}, {"abb"}, {}},
        {"aaa bbb ccc", MakeRect(0, 0, 45, 100), DT_WORDBREAK, 24, {{0, 0}, {0, 12}}, {"aaa bbb", "ccc"}, {}},
        {"aaa bbb ccc", MakeRect(0, 0, 45, 100), DT_WORDBREAK | DT_CALCRECT, 24, {}, {}, MakeRect(0, 0, 42, 24)},
        {"aaaaaaaaaa", MakeRect(0, 0, 30, 100), DT_WORDBREAK, 12, {{0, 0}}, {"aaaaaaaaaa"}, {}},
        {"aaaaaaaaaa",
         MakeRect(0, 0, 30, 100),
         DT_WORDBREAK | DT_EDITCONTROL,
         24,
         {{0, 0}, {0, 12}},
         {"aaaaa", "aaaaa"},
         {}},
        {"超声检查报告", MakeRect(0, 0, 40, 100), DT_WORDBREAK, 24, {{0, 0}, {0, 12}}, {"超声检", "查报告"}, {}},
        {"ab超声", MakeRect(0, 0, 30, 100), DT_WORDBREAK, 24, {{0, 0}, {0, 12}}, {"ab超", "声"}, {}},
        {"&File", MakeRect(0, 0, 100, 20), DT_SINGLELINE, 12, {{0, 0}}, {"File"}, {}},
        {"&File", MakeRect(0, 0, 100, 20), DT_SINGLELINE | DT_NOPREFIX, 12, {{0, 0}}, {"&File"}, {}},
        {"a&&b", MakeRect(0, 0, 100, 20), DT_SINGLELINE, 12, {{0, 0}}, {"a&b"}, {}},
        {"abcdefghij", MakeRect(0, 0, 40, 20), DT_SINGLELINE | DT_END_ELLIPSIS, 12, {{0, 0}}, {"abc..."}, {}},
        {"abcdefghij", MakeRect(5, 5, 40, 20), DT_SINGLELINE | DT_CALCRECT, 12, {}, {}, MakeRect(5, 5, 65, 17)},
        {"", MakeRect(5, 5, 40, 20), DT_CALCRECT, 0, {}, {}, MakeRect(5, 5, 5, 5)},
        // An edit control shows no cut-off last line.
        {"a\nb\nc", MakeRect(0, 0, 50, 30), DT_EDITCONTROL, 36, {{0, 0}, {0, 12}}, {"a", "b"}, {}},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        QRect rect = c.Rect;
        std::vector<Canvas::TextLine> lines;
        const int height = canvas.LayoutText(text, rect, c.Format, lines);
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(height, c.Height);
        if (c.Format & DT_CALCRECT) {
            EXPECT_EQ(rect, c.Calc);
            continue;
        }
        ASSERT_EQ(lines.size(), c.Lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].Text, QString::fromUtf8(c.Lines[i]));
            EXPECT_EQ(QPoint(lines[i].X, lines[i].Y), c.At[i]);
        }
    }
    // Tabs reach the next stop of eight average characters (48 pixels).
    QRect rect = MakeRect(0, 0, 200, 20);
    std::vector<Canvas::TextLine> lines;
    canvas.LayoutText("ab\tc", rect, DT_SINGLELINE | DT_EXPANDTABS, lines);
    EXPECT_EQ(lines[0].Width, 54);
    canvas.LayoutText("&File", rect, DT_SINGLELINE, lines);
    EXPECT_EQ(lines[0].PrefixIndex, 0);
}

TEST(Canvas, DrawTextDrawsInsideItsRectangle)
{
    Surface s(100, 60);
    FontData font;
    font.Color = clBlack;
    s.Canvas->SetFont(font);
    s.Canvas->SetBrushStyle(bsClear);
    QRect r = MakeRect(10, 10, 40, 40);
    const int h = s.Canvas->DrawText("WWWWWWWWWW", r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    EXPECT_EQ(h, 21);
    const QImage &img = s.Done();
    EXPECT_EQ(CountNot(img, QRect(0, 0, 10, 60), White), 0) << "clipped on the left";
    EXPECT_EQ(CountNot(img, QRect(40, 0, 60, 60), White), 0) << "clipped on the right";
    EXPECT_EQ(CountNot(img, QRect(0, 0, 100, 19), White), 0);
    EXPECT_GT(CountNot(img, QRect(10, 19, 30, 12), White), 20);
}

TEST(Canvas, RecordingCanvasLogsCallsWithTheirState)
{
    RecordingCanvas canvas;
    FontData font;
    font.Name = "黑体";
    canvas.SetFont(font);
    canvas.SetBrush({clYellow, bsSolid});
    canvas.IntersectClipRect(MakeRect(0, 0, 50, 50));
    canvas.TextOut(5, 6, "abc");
    canvas.MoveTo(1, 2);
    canvas.LineTo(3, 4);
    QRect r = MakeRect(0, 0, 40, 20);
    EXPECT_EQ(canvas.DrawText("x", r, DT_SINGLELINE | DT_VCENTER), 16);
    canvas.DrawFrameControl(MakeRect(0, 0, 11, 11), DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    EXPECT_EQ(canvas.PenPos(), QPoint(3, 4));
    const QStringList log = canvas.Log();
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log[0], QString("IntersectClipRect(0,0,50,50)"));
    EXPECT_EQ(log[1], QString("TextOut(5,6,\"abc\")"));
    EXPECT_EQ(log[2], QString("LineTo(3,4)"));
    EXPECT_EQ(log[3], QString("DrawText(\"x\",0,0,40,20,0x24)"));
    EXPECT_EQ(log[4], QString("DrawFrameControl(0,0,11,11,0x400)"));
    const RecordingCanvas::Call text = canvas.CallsNamed("TextOut").first();
    EXPECT_EQ(text.Font.Name, QString("黑体"));
    EXPECT_EQ(text.Brush.Color, clYellow);
    EXPECT_EQ(text.ClipBox, MakeRect(0, 0, 50, 50));
    EXPECT_EQ(canvas.CallsNamed("LineTo").first().From, QPoint(1, 2));
}

TEST(Canvas, PageRecordAndPrinterResolution)
{
    // A page record replays what was drawn on it.
    QPicture page;
    {
        QPainter painter(&page);
        QPainterCanvas canvas(painter, 600, 600);
        canvas.SetBrushColor(clRed);
        canvas.FillRect(MakeRect(0, 0, 10, 10));
        FontData font;
        canvas.SetFont(font);
        EXPECT_EQ(canvas.TextHeight("x"), 75) << "9 pt at 600 dpi";
        EXPECT_EQ(canvas.GetPixel(1, 1), clNone);
    }
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.drawPicture(0, 0, page);
    painter.end();
    EXPECT_EQ(At(img, 9, 9), Red);
    EXPECT_EQ(At(img, 10, 10), White);
}
