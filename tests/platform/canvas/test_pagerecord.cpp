#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>

#include "platform/canvas/Canvas.h"
#include "platform/Color.h"
#include "platform/canvas/PageRecord.h"
#include "platform/picture/Picture.h"
#include "platform/canvas/RecordingCanvas.h"

namespace {

using Drawing = std::function<void(Canvas &)>;

// A page with every kind of call and state change a print page makes:
// frames and lines in several pens, fills, clipped and opaque texts in two
// fonts, laid-out text, a turned text, pictures, marks and clips that are
// narrowed, restored and dropped.
void DrawPage(Canvas &c)
{
    c.SetPen({clBlack, 1, psSolid, pmCopy});
    c.MoveTo(5, 5);
    c.LineTo(90, 5);
    c.LineTo(90, 60);
    c.SetPen({clRed, 3, psSolid, pmCopy});
    c.MoveTo(5, 60);
    c.LineTo(90, 60);
    c.SetBrush({TColor(0xC0E0F0), bsSolid});
    c.FillRect(QRect(10, 10, 30, 12));
    c.SetBrush({clBlue, bsDiagCross});
    c.Rectangle(QRect(50, 10, 20, 12));
    const Canvas::ClipState saved = c.SaveClip();
    c.IntersectClipRect(QRect(8, 24, 40, 14));
    FontData font;
    font.Name = QStringLiteral("DejaVu Sans");
    font.Size = 9;
    font.Color = clBlack;
    c.SetFont(font);
    c.SetBrushStyle(bsClear);
    c.TextRect(QRect(8, 24, 40, 14), 10, 25, QStringLiteral("12,345.60 元"));
    c.RestoreClip(saved);
    c.SetBrush({clYellow, bsSolid});
    c.TextOut(50, 26, QStringLiteral("opaque"));
    c.LineTo(95, 26); // from where the text left the pen
    font.Style = fsBold;
    font.Color = clGreen;
    c.SetFont(font);
    QRect box(10, 40, 60, 20);
    c.DrawText(QStringLiteral("两行的\n文字"), box, DT_CENTER | DT_WORDBREAK);
    font.Orientation = 900;
    c.SetFont(font);
    c.TextOut(80, 58, QStringLiteral("90°"));
    c.ExcludeClipRect(QRect(0, 0, 4, 4));
    c.Polyline(QPolygon({QPoint(1, 70), QPoint(20, 75), QPoint(40, 70)}));
    c.SetBrush({clFuchsia, bsSolid});
    c.Polygon(QPolygon({QPoint(50, 70), QPoint(60, 78), QPoint(45, 78)}));
    c.Ellipse(QRect(65, 68, 12, 10));
    c.FrameRect(QRect(80, 68, 12, 10));
    c.RemoveClip();
    c.SetPixel(2, 2, clRed);
    c.DrawFrameControl(QRect(2, 80, 12, 12), DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    QImage tile(6, 4, QImage::Format_RGB32);
    tile.fill(Qt::darkCyan);
    c.StretchDraw(QRect(20, 80, 12, 8), tile);
    c.Draw(40, 80, tile);
    c.CopyRect(QRect(50, 80, 3, 2), tile, QRect(1, 1, 3, 2));
    Picture picture;
    picture.AssignImage(tile);
    c.DrawPicture(QRect(60, 80, 12, 8), picture);
    c.DrawFocusRect(QRect(75, 80, 15, 10));
}

// What a canvas was asked to draw, with the state of every call (clip
// calls show as the clip each drawing call had).
QString Calls(const RecordingCanvas &canvas)
{
    QStringList out;
    for (const RecordingCanvas::Call &c : canvas.Calls()) {
        if (c.Name.contains(QLatin1String("Clip")))
            continue;
        out << c.ToString() +
                   QStringLiteral(" pen %1/%2/%3 brush %4/%5 font %6/%7/%8/%9 clip %10,%11,%12,%13")
                       .arg(c.Pen.Color)
                       .arg(c.Pen.Width)
                       .arg(int(c.Pen.Style))
                       .arg(c.Brush.Color)
                       .arg(int(c.Brush.Style))
                       .arg(c.Font.Name)
                       .arg(c.Font.Size)
                       .arg(c.Font.Color)
                       .arg(c.Font.Orientation)
                       .arg(c.ClipBox.left())
                       .arg(c.ClipBox.top())
                       .arg(c.ClipBox.width())
                       .arg(c.ClipBox.height());
    }
    return out.join(QLatin1Char('\n'));
}

// draw recorded, then played onto target.
void RecordAndPlay(const Drawing &draw, Canvas &target, QSize size = QSize(100, 100))
{
    PageRecord record(size);
    {
        PageRecordCanvas recording(record);
        draw(recording);
    }
    record.Play(target);
}

QImage Rendered(const Drawing &draw, bool throughRecord)
{
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(3, 3); // stretched, as a page reaches a printer
    QPainterCanvas canvas(painter);
    if (throughRecord)
        RecordAndPlay(draw, canvas);
    else
        draw(canvas);
    return image;
}

} // namespace

TEST(PageRecord, PlayingMakesTheCallsOfDrawingDirectlyWithTheirState)
{
    RecordingCanvas direct(QRect(0, 0, 100, 100));
    DrawPage(direct);
    RecordingCanvas played(QRect(0, 0, 100, 100));
    RecordAndPlay(DrawPage, played);
    const QString want = Calls(direct);
    EXPECT_EQ(Calls(played).toStdString(), want.toStdString());
    EXPECT_GT(want.count(QLatin1Char('\n')), 20);
}

TEST(PageRecord, APlayedPageLooksAsTheDirectlyDrawnOne)
{
    const QImage direct = Rendered(DrawPage, false);
    const QImage played = Rendered(DrawPage, true);
    EXPECT_EQ(played, direct);
    // The page drew something: no blank pair compares equal here.
    EXPECT_NE(direct.pixel(30, 30), QColor(Qt::white).rgb());
}

TEST(PageRecord, PlayingStaysInsideTheTargetsClipAndGivesItsStateBack)
{
    RecordingCanvas target(QRect(0, 0, 100, 100));
    target.SetPen({clNavy, 2, psDash, pmCopy});
    target.SetBrush({clLime, bsHorizontal});
    target.MoveTo(7, 9);
    target.IntersectClipRect(QRect(20, 20, 30, 30));
    const Canvas::ClipState before = target.SaveClip();
    const FontData fontBefore = target.GetFont();
    target.ClearCalls();

    RecordAndPlay(DrawPage, target);

    ASSERT_FALSE(target.Calls().isEmpty());
    for (const RecordingCanvas::Call &c : target.Calls())
        EXPECT_TRUE(QRect(20, 20, 30, 30).contains(c.ClipBox) || c.ClipBox.isEmpty())
            << qPrintable(c.ToString()) << " clip " << c.ClipBox.x() << "," << c.ClipBox.y() << " "
            << c.ClipBox.width() << "x" << c.ClipBox.height();
    EXPECT_EQ(target.GetPen(), (CanvasPen{clNavy, 2, psDash, pmCopy}));
    EXPECT_EQ(target.GetBrush(), (CanvasBrush{clLime, bsHorizontal}));
    EXPECT_EQ(target.GetFont(), fontBefore);
    EXPECT_EQ(target.PenPos(), QPoint(7, 9));
    EXPECT_EQ(target.SaveClip().Region, before.Region);
}

TEST(PageRecord, DeferredDrawingRunsOnTheTargetWithTheStateOfItsCall)
{
    QStringList seen;
    const Drawing draw = [&](Canvas &c) {
        c.SetPen({clRed, 1, psSolid, pmCopy});
        c.IntersectClipRect(QRect(10, 10, 20, 20));
        c.DrawDeferred([&seen](Canvas &target) {
            seen << QStringLiteral("%1 %2").arg(target.GetPen().Color).arg(target.ClipBox().width());
            // What it leaves behind must not reach the calls after it.
            target.SetPen({clBlue, 5, psSolid, pmCopy});
            target.RemoveClip();
            target.FillRect(QRect(0, 0, 2, 2));
        });
        c.MoveTo(0, 0);
        c.LineTo(40, 40);
    };
    PageRecord record(QSize(100, 100));
    {
        PageRecordCanvas recording(record);
        draw(recording);
    }
    EXPECT_TRUE(seen.isEmpty()); // recording only keeps it
    RecordingCanvas target(QRect(0, 0, 100, 100));
    record.Play(target);
    EXPECT_EQ(seen, QStringList{QStringLiteral("%1 20").arg(clRed)});
    const QList<RecordingCanvas::Call> lines = target.CallsNamed(QStringLiteral("LineTo"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].Pen.Color, clRed);
    EXPECT_EQ(lines[0].Pen.Width, 1);
    EXPECT_EQ(lines[0].ClipBox, QRect(10, 10, 20, 20));
}
