// PDF files written through the canvas, read back by poppler: a page looks
// as the screen canvas draws the same calls, text reads back as drawn with
// its fonts embedded once per face as subsets, pictures go in as images, and
// a document says whether its file was written whole.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

#include "platform/canvas/Canvas.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/picture/Picture.h"
#include "ToolOutput.h"

namespace {

constexpr int Dpi = 96;
const QSize PagePixels(320, 240);

QSizeF Points(QSize pixels)
{
    return QSizeF(pixels.width() * 72.0 / Dpi, pixels.height() * 72.0 / Dpi);
}

bool HavePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Page 1 at the canvas's resolution: edges on whole pixels cover them
// exactly, so that its pixels are the canvas's pixels.
QImage Render(const QString &pdf)
{
    const QString prefix = pdf + QStringLiteral(".page");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-singlefile"),
                                               QStringLiteral("-png"), pdf, prefix});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QImage();
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// A document into a file, closed (and so flushed) when it ends.
struct TPdfFile
{
    TPdfFile(const QString &name, QSize pixels) : File(name)
    {
        File.open(QIODevice::WriteOnly);
        Document = std::make_unique<PdfDocument>(File, Points(pixels), pixels, Dpi);
    }
    bool End()
    {
        const bool ended = Document->End();
        File.close();
        return ended;
    }
    QFile File;
    std::unique_ptr<PdfDocument> Document;
};

// The same calls on the screen's canvas.
QImage Raster(const std::function<void(Canvas &)> &draw)
{
    QImage image(PagePixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QPainterCanvas canvas(painter, Dpi, Dpi);
    canvas.SetTextImages(false);
    draw(canvas);
    return image;
}

// Pixels whose colours differ by more than the fringe a reader's smoothing
// leaves along a clip's edge, and where the first is.
int Differences(const QImage &a, const QImage &b, QPoint &first)
{
    int count = 0;
    for (int y = 0; y < a.height() && y < b.height(); ++y)
        for (int x = 0; x < a.width() && x < b.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > 64 || qAbs(qGreen(p) - qGreen(q)) > 64 || qAbs(qBlue(p) - qBlue(q)) > 64) {
                if (count++ == 0)
                    first = QPoint(x, y);
            }
        }
    return count;
}

} // namespace

// Scenes of canvas calls, each on a PDF page and on a screen image: fills
// that overlap in turns (the PDF batches fills of one colour where nothing
// overlaps them), lines of every pen, figures, hatches, clips, and a page
// image stretched onto the page. Poppler's pixels are the screen's but for
// the round ends of wide pens.
TEST(PdfDocument, APageShowsWhatTheScreenCanvasDraws)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Scene
    {
        const char *Name;
        std::function<void(Canvas &)> Draw;
        int Allowed; // pixels that may differ
    };
    const auto fill = [](Canvas &c, TColor color, QRect r) {
        c.SetBrush({color, bsSolid});
        c.FillRect(r);
    };
    const auto line = [](Canvas &c, CanvasPen pen, QPoint from, QPoint to) {
        c.SetPen(pen);
        c.MoveTo(from);
        c.LineTo(to);
    };
    const Scene scenes[] = {
        {"fills over one another in turns",
         [&](Canvas &c) {
             fill(c, clRed, QRect(10, 10, 100, 40));
             fill(c, clBlue, QRect(60, 30, 100, 40));
             fill(c, clRed, QRect(140, 50, 60, 40)); // over the blue
             fill(c, clRed, QRect(110, 10, 50, 10)); // beside the first red
             fill(c, clLime, QRect(0, 100, 320, 20));
             fill(c, clBlue, QRect(20, 90, 10, 40)); // across the green
             c.SetPixel(300, 200, clFuchsia);
             c.SetBrush({clNavy, bsSolid});
             c.FrameRect(QRect(200, 150, 50, 30));
         },
         0},
        {"lines of every pen",
         [&](Canvas &c) {
             c.SetBrush({clWhite, bsClear});
             line(c, {clBlack, 1, psSolid, pmCopy}, {10, 10}, {300, 10});
             line(c, {clBlack, 1, psSolid, pmCopy}, {10, 20}, {10, 200});
             line(c, {clBlack, 1, psSolid, pmCopy}, {300, 30}, {20, 30}); // right to left
             line(c, {clMaroon, 1, psDash, pmCopy}, {10, 40}, {300, 40});
             line(c, {clGreen, 1, psDot, pmCopy}, {30, 50}, {30, 230});
             c.SetBrush({clYellow, bsSolid}); // dash gaps in the brush colour
             line(c, {clPurple, 1, psDashDot, pmCopy}, {40, 60}, {300, 60});
             line(c, {clTeal, 1, psDashDotDot, pmCopy}, {300, 70}, {50, 70});
             line(c, {clBlue, 3, psSolid, pmCopy}, {60, 100}, {280, 100});
             line(c, {clRed, 5, psSolid, pmCopy}, {100, 120}, {100, 220});
         },
         40},
        {"rectangles, hatches and clips",
         [&](Canvas &c) {
             c.SetPen({clBlack, 1, psSolid, pmCopy});
             c.SetBrush({clAqua, bsSolid});
             c.Rectangle(QRect(10, 10, 80, 50));
             c.SetPen({clBlack, 1, psClear, pmCopy});
             c.Rectangle(QRect(100, 10, 80, 50));
             c.SetPen({clRed, 1, psDash, pmCopy});
             c.SetBrush({clYellow, bsSolid});
             c.Rectangle(QRect(190, 10, 80, 50));
             c.SetBrush({clBlue, bsCross});
             c.FillRect(QRect(10, 80, 64, 48));
             c.SetBrush({clGreen, bsFDiagonal});
             c.FillRect(QRect(90, 80, 64, 48));
             c.IntersectClipRect(QRect(180, 90, 100, 100));
             c.ExcludeClipRect(QRect(200, 110, 20, 20));
             fill(c, clOlive, QRect(160, 70, 160, 160));
             c.RemoveClip();
             fill(c, clSilver, QRect(10, 200, 40, 20));
         },
         4}, // the smoothed corners of the clip's hole
        {"a page image stretched twice its size",
         [&](Canvas &c) {
             // Drawn here directly at twice the size, and below through a
             // page image; both must look the same. The stretched line
             // leaves out the page's last pixel, not the image's: it ends
             // one page pixel into the image pixel it stops at.
             fill(c, clRed, QRect(20, 20, 60, 40));
             fill(c, clBlue, QRect(80, 20, 60, 40));
             line(c, {clBlack, 1, psSolid, pmCopy}, {20, 100}, {221, 100});
             line(c, {clBlack, 1, psSolid, pmCopy}, {20, 101}, {221, 101});
             line(c, {clBlack, 1, psSolid, pmCopy}, {300, 20}, {300, 61});
             line(c, {clBlack, 1, psSolid, pmCopy}, {301, 20}, {301, 61});
             line(c, {clBlack, 1, psSolid, pmCopy}, {281, 221}, {20, 221});
             line(c, {clBlack, 1, psSolid, pmCopy}, {281, 220}, {20, 220});
         },
         0},
    };
    for (const Scene &scene : scenes) {
        SCOPED_TRACE(scene.Name);
        const QString pdf = dir.filePath(QString::fromLatin1(scene.Name).replace(' ', '_') + ".pdf");
        TPdfFile file(pdf, PagePixels);
        PdfDocument &document = *file.Document;
        ASSERT_TRUE(document.Begin(QStringLiteral("Scene"), QStringLiteral("Test")));
        if (std::string_view(scene.Name).starts_with("a page image")) {
            // The page image draws at half size: every length doubles.
            Canvas &image = document.BeginPageImage(QSize(160, 120), QRect(QPoint(0, 0), PagePixels));
            const auto half = [&](Canvas &c) {
                fill(c, clRed, QRect(10, 10, 30, 20));
                fill(c, clBlue, QRect(40, 10, 30, 20));
                line(c, {clBlack, 1, psSolid, pmCopy}, {10, 50}, {110, 50});
                line(c, {clBlack, 1, psSolid, pmCopy}, {150, 10}, {150, 30}); // down
                line(c, {clBlack, 1, psSolid, pmCopy}, {140, 110}, {10, 110}); // right to left
            };
            half(image);
            document.EndPageImage();
        } else {
            scene.Draw(document.PageCanvas());
        }
        ASSERT_TRUE(file.End());
        const QImage page = Render(pdf);
        ASSERT_FALSE(page.isNull());
        ASSERT_EQ(page.size(), PagePixels);
        const QImage expected = Raster(scene.Draw);
        QPoint first;
        const int differences = Differences(page, expected, first);
        EXPECT_LE(differences, scene.Allowed) << "first at " << first.x() << "," << first.y();
    }
}

// Texts in CJK and Latin faces, bold and at two sizes, on one line and
// broken into lines, read back as drawn: each glyph's character map comes
// from the characters it was drawn for (Noto CJK draws 人 and the Kangxi
// radical ⼈ with one glyph; both read back as themselves). Every font is
// embedded as a subset with its character map, each face once however many
// sizes it is drawn at.
TEST(PdfDocument, TextReadsBackAsDrawnWithEachFaceEmbeddedOnceAsASubset)
{
    if (!HavePoppler() || QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
    const QSize pixels(800, 600);
    TPdfFile file(pdf, pixels);
    PdfDocument &document = *file.Document;
    ASSERT_TRUE(document.Begin(QStringLiteral("Text"), QStringLiteral("Test")));
    Canvas &c = document.PageCanvas();
    c.SetBrush({clWhite, bsClear});
    FontData song; // "宋体"
    song.Size = 12;
    FontData arial;
    arial.Name = QStringLiteral("Arial");
    arial.Size = 10;
    c.SetFont(song);
    c.TextOut(20, 20, QStringLiteral("市人民医院 项目 中间页眉"));
    c.TextRect(QRect(20, 60, 400, 30), 22, 62, QStringLiteral("部首⼈不是人"));
    c.SetFont(arial);
    c.TextOut(20, 100, QStringLiteral("office efficient 12.50"));
    arial.Style = fsBold;
    c.SetFont(arial);
    c.TextOut(20, 130, QStringLiteral("Bold flight 7"));
    arial.Style = 0;
    arial.Size = 16;
    c.SetFont(arial);
    QRect box(20, 170, 200, 200);
    const QString paragraph = QStringLiteral("Words broken into lines at a width");
    std::vector<Canvas::TextLine> broken;
    c.LayoutText(paragraph, box, DT_WORDBREAK, broken);
    ASSERT_GE(broken.size(), 2u);
    c.DrawText(paragraph, box, DT_WORDBREAK);
    song.Size = 20;
    c.SetFont(song);
    c.TextOut(20, 400, QStringLiteral("目录页码"));
    ASSERT_TRUE(file.End());

    QStringList lines = ToolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    QStringList expected = {QStringLiteral("市人民医院 项目 中间页眉"), QStringLiteral("部首⼈不是人"),
                            QStringLiteral("office efficient 12.50"), QStringLiteral("Bold flight 7")};
    for (const Canvas::TextLine &line : broken)
        expected << line.Text;
    expected << QStringLiteral("目录页码");
    EXPECT_EQ(lines, expected);

    // Name, type, encoding, then "yes yes yes" for embedded, subset and
    // character map.
    const QStringList fonts = ToolOutput(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n')).mid(2);
    QSet<QString> faces;
    int sizes = 0;
    for (const QString &row : fonts) {
        if (row.trimmed().isEmpty())
            continue;
        ++sizes;
        EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral("yes\\s+yes\\s+yes")))) << row.toStdString();
        faces.insert(row.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('+'), 1));
    }
    EXPECT_GE(faces.size(), 3); // a CJK face, Liberation Sans and its bold
    EXPECT_GT(sizes, faces.size());
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(bytes.count("/FontFile"), faces.size());
}

// The Song face has neither a bold nor an italic: the text engine emboldens
// and slants it on the screen, and the PDF strokes and slants its outlines,
// so that bold and italic text stays bold and italic on paper.
TEST(PdfDocument, SongInBoldAndItalicIsEmboldenedAndSlantedAsOnTheScreen)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TFontStyles styles[] = {0, fsBold, fsItalic};
    constexpr int Band = 60;
    const auto draw = [&](Canvas &c) {
        c.SetBrush({clWhite, bsClear});
        for (int i = 0; i < 3; ++i) {
            FontData song; // 宋体
            song.Size = 16;
            song.Style = styles[i];
            c.SetFont(song);
            c.TextOut(20, i * Band + 20, QStringLiteral("超声报告HM12"));
        }
    };
    const QString pdf = dir.filePath(QStringLiteral("styles.pdf"));
    TPdfFile file(pdf, PagePixels);
    ASSERT_TRUE(file.Document->Begin(QStringLiteral("Styles"), QStringLiteral("Test")));
    draw(file.Document->PageCanvas());
    ASSERT_TRUE(file.End());

    struct TInk
    {
        int Pixels = 0;
        QRect Box;
    };
    const auto inkOf = [](const QImage &image, int band) {
        TInk ink;
        for (int y = band * Band; y < (band + 1) * Band; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    ++ink.Pixels;
                    ink.Box |= QRect(x, y, 1, 1);
                }
        return ink;
    };
    const QImage screen = Raster(draw);
    const QImage page = Render(pdf);
    ASSERT_EQ(page.size(), PagePixels);
    for (const QImage *image : {&screen, &page}) {
        SCOPED_TRACE(image == &screen ? "on the screen" : "in the PDF");
        const TInk regular = inkOf(*image, 0), bold = inkOf(*image, 1), italic = inkOf(*image, 2);
        ASSERT_GT(regular.Pixels, 100);
        EXPECT_GT(bold.Pixels, regular.Pixels * 5 / 4) << "bold";
        // Slanted, the tops of the glyphs lean right past the upright text's end.
        EXPECT_GE(italic.Box.right(), regular.Box.right() + 2) << "italic";
        EXPECT_NEAR(italic.Pixels, regular.Pixels, regular.Pixels / 5) << "italic";
    }
}

// An underline and a strike-out lie across the text where the screen draws
// them, as thick.
TEST(PdfDocument, UnderlineAndStrikeOutLieWhereTheScreenDrawsThem)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Line
    {
        const char *Font;
        TFontStyles Style;
        const char *Text;
    };
    const Line lines[] = {{"宋体", fsUnderline, "超声报告"},
                          {"宋体", fsStrikeOut, "超声报告"},
                          {"宋体", fsUnderline, "HM12HM12"},
                          {"Arial", fsUnderline, "HM12HM12"},
                          {"Arial", fsStrikeOut, "HM12HM12"}};
    constexpr int Band = 60;
    const QSize pixels(480, Band * int(std::size(lines)));
    const auto draw = [&](Canvas &c) {
        c.SetBrush({clWhite, bsClear});
        for (size_t i = 0; i < std::size(lines); ++i) {
            FontData font;
            font.Name = QString::fromUtf8(lines[i].Font);
            font.Size = 30;
            font.Style = lines[i].Style;
            c.SetFont(font);
            c.TextOut(20, int(i) * Band + 6, QString::fromUtf8(lines[i].Text));
        }
    };
    const QString pdf = dir.filePath(QStringLiteral("lines.pdf"));
    TPdfFile file(pdf, pixels);
    ASSERT_TRUE(file.Document->Begin(QStringLiteral("Lines"), QStringLiteral("Test")));
    draw(file.Document->PageCanvas());
    ASSERT_TRUE(file.End());
    QImage screen(pixels, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        QPainterCanvas canvas(painter, Dpi, Dpi);
        canvas.SetTextImages(false);
        draw(canvas);
    }
    const QImage page = Render(pdf);
    ASSERT_EQ(page.size(), pixels);

    // The rows of a band that ink crosses from the text's start to its end:
    // the line's, as no glyph's stroke runs so far.
    const auto lineRows = [](const QImage &image, int band) {
        QRect box;
        for (int y = band * Band; y < (band + 1) * Band; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        QList<int> rows;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            int dark = 0;
            for (int x = box.left(); x <= box.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
            if (dark * 10 >= box.width() * 9)
                rows << y;
        }
        return rows;
    };
    for (size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(std::string(lines[i].Font) + " " + lines[i].Text +
                     (lines[i].Style == fsUnderline ? " underlined" : " struck out"));
        const QList<int> want = lineRows(screen, int(i));
        const QList<int> got = lineRows(page, int(i));
        ASSERT_FALSE(want.isEmpty());
        ASSERT_FALSE(got.isEmpty()) << "no line in the PDF";
        EXPECT_NEAR(got.front(), want.front(), 1);
        EXPECT_NEAR(got.back(), want.back(), 1);
    }
}

namespace {

// An output with room for so many bytes and no more.
class TSmallDevice : public QIODevice
{
public:
    explicit TSmallDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    QByteArray Bytes;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        if (length > m_room)
            return -1;
        m_room -= length;
        Bytes.append(data, length);
        return length;
    }

private:
    qint64 m_room;
};

} // namespace

// A document whose output takes nothing does not begin; one whose output
// runs out of room says so when it ends; one with room ends as a readable
// file of its pages.
TEST(PdfDocument, ADocumentSaysWhetherItsFileWasWrittenWhole)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    const auto print = [](PdfDocument &document) {
        for (int page = 0; page < 3; ++page) {
            if (page > 0)
                document.NewPage();
            Canvas &c = document.PageCanvas();
            c.SetBrush({clRed, bsSolid});
            c.FillRect(QRect(10, 10 + page, 50, 50));
            c.TextOut(20, 100, QStringLiteral("第%1页").arg(page + 1));
        }
    };
    QBuffer closed;
    PdfDocument nowhere(closed, Points(PagePixels), PagePixels, Dpi);
    EXPECT_FALSE(nowhere.Begin(QStringLiteral("Nowhere"), QStringLiteral("Test")));

    TSmallDevice small(1000);
    PdfDocument cramped(small, Points(PagePixels), PagePixels, Dpi);
    ASSERT_TRUE(cramped.Begin(QStringLiteral("Cramped"), QStringLiteral("Test")));
    print(cramped);
    EXPECT_FALSE(cramped.End());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("pages.pdf"));
    TPdfFile file(pdf, PagePixels);
    ASSERT_TRUE(file.Document->Begin(QStringLiteral("Ended"), QStringLiteral("Test")));
    print(*file.Document);
    ASSERT_TRUE(file.End());
    const QString info = ToolOutput(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+240 x 180 pts")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Ended")))) << info.toStdString();
}

// Pictures and images stretched onto the page: a JPEG goes in as its own
// bytes, an image with transparency with a mask of it, and each shows its
// colours where it was put.
TEST(PdfDocument, PicturesGoInAsImagesWhereTheyWerePut)
{
    if (!HavePoppler() || QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage halves(20, 10, QImage::Format_RGB32);
    halves.fill(Qt::red);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            halves.setPixel(x, y, qRgb(0, 0, 255));
    QImage spot(10, 10, QImage::Format_ARGB32);
    spot.fill(Qt::transparent);
    for (int y = 3; y < 7; ++y)
        for (int x = 3; x < 7; ++x)
            spot.setPixel(x, y, qRgba(0, 160, 0, 255));
    QImage green(16, 16, QImage::Format_RGB32);
    green.fill(qRgb(0, 200, 0));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(green.save(&buffer, "JPG", 95));
    }
    Picture picture;
    ASSERT_TRUE(picture.LoadFromBytes(jpeg));

    const QString pdf = dir.filePath(QStringLiteral("pictures.pdf"));
    TPdfFile file(pdf, PagePixels);
    PdfDocument &document = *file.Document;
    ASSERT_TRUE(document.Begin(QStringLiteral("Pictures"), QStringLiteral("Test")));
    Canvas &c = document.PageCanvas();
    c.StretchDraw(QRect(20, 20, 100, 50), halves);
    c.DrawPicture(QRect(140, 20, 60, 60), picture);
    c.Draw(220, 20, spot);
    ASSERT_TRUE(file.End());

    const QString list = ToolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_TRUE(list.contains(QRegularExpression(QStringLiteral("image\\s+16\\s+16\\s+rgb\\s+3\\s+8\\s+jpeg"))))
        << list.toStdString();
    EXPECT_TRUE(list.contains(QRegularExpression(QStringLiteral("smask\\s+10\\s+10")))) << list.toStdString();

    const QImage page = Render(pdf);
    ASSERT_FALSE(page.isNull());
    const auto near = [](QRgb p, QRgb q) {
        return qAbs(qRed(p) - qRed(q)) < 40 && qAbs(qGreen(p) - qGreen(q)) < 40 && qAbs(qBlue(p) - qBlue(q)) < 40;
    };
    const struct
    {
        QPoint At;
        QRgb Colour;
    } probes[] = {
        {{40, 45}, qRgb(255, 0, 0)},      {{100, 45}, qRgb(0, 0, 255)},  {{170, 50}, qRgb(0, 200, 0)},
        {{221, 21}, qRgb(255, 255, 255)}, {{224, 24}, qRgb(0, 160, 0)}, {{130, 45}, qRgb(255, 255, 255)},
    };
    for (const auto &probe : probes)
        EXPECT_TRUE(near(page.pixel(probe.At), probe.Colour))
            << probe.At.x() << "," << probe.At.y() << " is " << std::hex << page.pixel(probe.At);
}

// A file of more than a megabyte (two pages of noise, which does not
// compress) goes out in pieces: every object the cross-reference table
// names in use begins where its offset says, and startxref points at the
// table, whatever was written before.
TEST(PdfDocument, CrossReferenceOffsetsHoldPastTheFirstMegabyte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("noise.pdf"));
    TPdfFile file(pdf, PagePixels);
    ASSERT_TRUE(file.Document->Begin(QStringLiteral("Noise"), QStringLiteral("Test")));
    QRandomGenerator random(55);
    for (int page = 0; page < 2; ++page) {
        if (page > 0)
            file.Document->NewPage();
        QImage noise(600, 600, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate() | 0xFF000000u);
        Canvas &c = file.Document->PageCanvas();
        c.StretchDraw(QRect(10, 10, 200, 200), noise);
        c.TextOut(20, 220, QStringLiteral("第%1页").arg(page + 1));
    }
    ASSERT_TRUE(file.End());
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    ASSERT_GT(bytes.size(), 1 << 20);

    const qsizetype startxref = bytes.lastIndexOf("startxref\n");
    ASSERT_GE(startxref, 0);
    const qsizetype xref = bytes.mid(startxref + 10).split('\n').value(0).toLongLong();
    ASSERT_TRUE(bytes.mid(xref).startsWith("xref\n0 ")) << "startxref " << xref;
    const QList<QByteArray> head = bytes.mid(xref, 64).split('\n');
    const int count = head.value(1).split(' ').value(1).toInt();
    ASSERT_GT(count, 5);
    const qsizetype entries = xref + head[0].size() + 1 + head[1].size() + 1;
    int inUse = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray entry = bytes.mid(entries + qsizetype(i) * 20, 20);
        ASSERT_EQ(entry.size(), 20);
        if (entry[17] != 'n')
            continue;
        ++inUse;
        const qsizetype offset = entry.left(10).toLongLong();
        EXPECT_TRUE(bytes.mid(offset).startsWith(QByteArray(QByteArray::number(i) + " 0 obj")))
            << "object " << i << " at " << offset;
    }
    EXPECT_EQ(inUse, count - 1);
}

// One line of about ninety glyphs: the layout's whole-pixel advances (15 px
// for "o" and "e" at 27 px) lie between the whole thousandths of the
// font's widths (555.56, written 556), and the page moves each glyph back
// where the layout put it before the difference grows, so that the line
// ends where the layout's advance says (the right edge of its word, as a
// reader finds it), not a pixel further.
TEST(PdfDocument, ALongLineEndsWhereTheLayoutsAdvanceSays)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("line.pdf"));
    const QSize pixels(1800, 200);
    TPdfFile file(pdf, pixels);
    ASSERT_TRUE(file.Document->Begin(QStringLiteral("Line"), QStringLiteral("Test")));
    Canvas &c = file.Document->PageCanvas();
    c.SetBrush({clWhite, bsClear});
    FontData arial;
    arial.Name = QStringLiteral("Arial");
    arial.Size = 20;
    c.SetFont(arial);
    const QString line = QStringLiteral("oe").repeated(48);
    const int left = 20;
    c.TextOut(left, 50, line);
    const int advance = c.TextWidth(line);
    ASSERT_TRUE(file.End());

    const QString boxes = ToolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression word(QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\""));
    QList<double> rights;
    for (auto it = word.globalMatch(boxes); it.hasNext();)
        rights << it.next().captured(1).toDouble();
    ASSERT_EQ(rights.size(), 1) << boxes.toStdString();
    EXPECT_NEAR(rights.last(), (left + advance) * 72.0 / Dpi, 0.75);
}

// Right-to-left text (Hebrew, Arabic, Uyghur) reads back in the order it was
// written, though its glyphs stand the other way on the line. Characters no
// installed face has (Ethiopic, Syriac) print as the screen draws them, as
// boxes, and still read back as themselves; also where the text engine gives
// them to the Song face, which has an empty box.
TEST(PdfDocument, RightToLeftAndFacelessTextReadBackAsWritten)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Line
    {
        const char *Font;
        QString Text;
    };
    const Line lines[] = {
        {"Arial", u"שלום עולם 123"_qs},   {"Arial", u"مرحبا بالعالم"_qs},  {"宋体", u"ئۇيغۇرچە يېزىق"_qs},
        {"Arial", u"ሰላም ዓለም"_qs},         {"Arial", u"ܫܠܡܐ ܥܠܡܐ"_qs},   {"宋体", u"ܫܠܡܐ ܥܠܡܐ"_qs},
    };
    constexpr int Band = 40;
    const QSize pixels(480, Band * int(std::size(lines)));
    const auto draw = [&](Canvas &c) {
        c.SetBrush({clWhite, bsClear});
        for (size_t i = 0; i < std::size(lines); ++i) {
            FontData font;
            font.Name = QString::fromUtf8(lines[i].Font);
            font.Size = 12;
            c.SetFont(font);
            c.TextOut(20, int(i) * Band + 10, lines[i].Text);
        }
    };
    const QString pdf = dir.filePath(QStringLiteral("scripts.pdf"));
    TPdfFile file(pdf, pixels);
    ASSERT_TRUE(file.Document->Begin(QStringLiteral("Scripts"), QStringLiteral("Test")));
    draw(file.Document->PageCanvas());
    ASSERT_TRUE(file.End());

    // The reader marks the direction of what it gives with embedding
    // characters; the text is what lies between them.
    QStringList read;
    for (QString line : ToolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).split(QLatin1Char('\n'))) {
        line.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")));
        if (!line.trimmed().isEmpty())
            read << line.trimmed();
    }
    QStringList written;
    for (const Line &line : lines)
        written << line.Text;
    EXPECT_EQ(read, written);

    // Each line's ink where the screen's is.
    QImage screen(pixels, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        QPainterCanvas canvas(painter, Dpi, Dpi);
        canvas.SetTextImages(false);
        draw(canvas);
    }
    const QImage page = Render(pdf);
    ASSERT_EQ(page.size(), pixels);
    const auto inkBox = [](const QImage &image, int top) {
        QRect box;
        for (int y = top; y < top + Band; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    for (size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(lines[i].Text.toStdString());
        const QRect want = inkBox(screen, int(i) * Band);
        const QRect got = inkBox(page, int(i) * Band);
        ASSERT_FALSE(want.isEmpty());
        ASSERT_FALSE(got.isEmpty()) << "nothing printed";
        EXPECT_NEAR(got.left(), want.left(), 2);
        EXPECT_NEAR(got.right(), want.right(), 2);
        EXPECT_NEAR(got.top(), want.top(), 2);
        EXPECT_NEAR(got.bottom(), want.bottom(), 2);
    }
}
