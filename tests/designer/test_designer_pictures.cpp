#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

#include "CupsScheduler.h"
#include "designer/DesignerJobs.h"
#include "designer/FrmMain.h"
#include "designer/Program.h"
#include "model/CellInfo.h"
#include "platform/ParallelFor.h"
#include "platform/Prompts.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureCache.h"
#include "platform/print/PrintDevice.h"
#include "print/VorPreview.h"
#include "print/VorPrint.h"
#include "richtext/CellRichEdit.h"
#include "sheet/VorGrids.h"
#include "support/model/PictureBytes.h"
#include "support/platform/EncodedImage.h"
#include "support/platform/PictureFiles.h"

#include <malloc.h>

// A template of twenty 4000 x 4000 pixel pictures shown at 10 x 10 in one
// rich-text cell (some twenty kilobytes of file), and of a small picture in
// another, opened in the designer and printed to a PDF file from its File
// menu: every picture is decoded once at the size it is drawn, on the sheet
// and on the page, and what the picture cache keeps stays those small forms,
// far within its bound; the small picture shows at its place and size on the
// sheet and on the page.

namespace {

const bool TestPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

constexpr int Count = 20, Side = 4000, Shown = 10;
// What a print or a preview job may take in these tests.
constexpr int JobLimit = 120000;

// 8 x 4 pixels, the left half red and the right half blue, shown at 40 x 20.
QByteArray SmallPictureRtf()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 4, 4, Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{\\rtf1 {\\pict\\pngblip\\picwgoal600\\pichgoal300 " + png.toHex() + "}\\par}";
}

bool IsRed(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

bool IsBlue(QRgb p)
{
    return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
}

bool IsGreen(QRgb p)
{
    return qGreen(p) > 90 && qRed(p) < 40 && qBlue(p) < 40;
}

// The rectangle round the image's pixels that pass test, and their count.
QRect Bounds(const QImage &image, const std::function<bool(QRgb)> &test, int &count)
{
    QRect bounds;
    count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (test(image.pixel(x, y))) {
                bounds |= QRect(x, y, 1, 1);
                ++count;
            }
        }
    }
    return bounds;
}

// Page 1 of a PDF file as poppler draws it at 96 dots per inch.
QImage RenderFirstPage(const QString &pdf, const QString &folder)
{
    const QString prefix = folder + QStringLiteral("/page");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"),
                                               QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                               QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QImage();
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The small picture: red on the left, blue on the right, 20 x 20 pixels
// each at 96 dots per inch; one pixel more or less where a page's renderer
// smooths the edges.
void ExpectTheSmallPicture(const QImage &image, int slack)
{
    int reds = 0, blues = 0;
    const QRect red = Bounds(image, IsRed, reds);
    const QRect blue = Bounds(image, IsBlue, blues);
    EXPECT_NEAR(red.width(), 20, slack);
    EXPECT_NEAR(red.height(), 20, slack);
    EXPECT_NEAR(blue.width(), 20, slack);
    EXPECT_NEAR(blue.height(), 20, slack);
    EXPECT_NEAR(blue.left(), red.right() + 1, slack);
    EXPECT_NEAR(blue.top(), red.top(), slack);
    EXPECT_GE(reds, (20 - 2 * slack) * (20 - 2 * slack));
    EXPECT_GE(blues, (20 - 2 * slack) * (20 - 2 * slack));
}

// The designer's pictures on paper and on the sheet: the PDF printer is the
// one printer there is, in a scheduler of none, and the files go to a folder
// of the test's own.
class DesignerPictures : public ::testing::Test
{
protected:
    DesignerPictures()
    {
        PrintDevice::Select(nullptr);
        PrintDevice::SetPrintersInstalled(true);
    }
    ~DesignerPictures() override
    {
        PrintDevice::Select(nullptr);
        PrintDevice::SetPrintersInstalled(false);
    }
    TNoCupsScheduler noScheduler;
    QTemporaryDir dir;
    ScriptedPrompts prompts;
};

} // namespace

TEST_F(DesignerPictures, LargePicturesShownSmallCostWhatTheyShowOnTheSheetAndOnThePage)
{

    const QByteArray largeRtf = RtfOfLargePictures(Count, Side, Shown);
    const QString path = dir.filePath(QStringLiteral("pictures.vrd"));
    {
        TVorGrid source;
        source.SetRows(3);
        source.SetCols(3);
        source.SetColWidth(0, 260);
        source.SetRowHeight(0, 30);
        source.SetRowHeight(1, 30);
        TCellInfo *large = source.EnsureCell(0, 0);
        large->SetCellType(ctRichEdit);
        large->SetRichTextBytes(largeRtf);
        TCellInfo *small = source.EnsureCell(1, 0);
        small->SetCellType(ctRichEdit);
        small->SetRichTextBytes(SmallPictureRtf());
        source.SaveToFile(path);
    }
    EXPECT_LT(QFileInfo(path).size(), 32 * 1024);

    PictureCache &cache = PictureCache::Shared();
    cache.Clear();
    const qint64 decodes = cache.Decodes();
    // What the kept forms may hold: the forms at the size drawn, and the
    // file each is kept under, as is the picture's header reading (the
    // files' bytes are half their hex digits in the RTF, and less).
    const qint64 files = (largeRtf.size() + SmallPictureRtf().size()) / 2;

    std::unique_ptr<TFrmMain> window = StartProgram({}, dir.filePath(QStringLiteral("designer.ini")));
    prompts.AnswerFileName(path);
    window->Action(QStringLiteral("btnOpen"))->trigger();
    ASSERT_EQ(window->GetFileName(), path);
    QApplication::processEvents();
    const QImage sheet = window->VorGrid1->grab().toImage();
    int green = 0;
    Bounds(sheet, IsGreen, green);
    EXPECT_EQ(green, Count * Shown * Shown);
    ExpectTheSmallPicture(sheet, 0);
    EXPECT_EQ(cache.Decodes() - decodes, Count + 1) << "each picture once, at its size on the sheet";
    EXPECT_LE(cache.HeldBytes(), 2 * files + (Count * Shown * Shown + 8 * 4) * 4);
    EXPECT_LE(cache.HeldBytes(), cache.Bound());
    window->VorGrid1->grab();
    EXPECT_EQ(cache.Decodes() - decodes, Count + 1) << "painted again: nothing decoded again";

    ASSERT_EQ(PrintDevice::Current()->Name(), PrintDevice::PdfPrinterName());
    const int dpi = PrintDevice::Current()->DpiX();
    const int printed = (Shown * dpi + 95) / 96; // device pixels of a picture on paper
    const QString pdf = dir.filePath(QStringLiteral("pictures.pdf"));
    ASSERT_TRUE(DesignerJobs::PrintToPdf(*window, prompts, pdf, JobLimit));
    ASSERT_EQ(window->ReportPrint->GetJobResult(), TPrintJobResult::Printed);
    // The small one is drawn from its own 8 x 4 pixels, already kept.
    EXPECT_EQ(cache.Decodes() - decodes, 2 * Count + 1) << "the large ones once more, at their size on paper";
    EXPECT_LE(cache.HeldBytes(), 3 * files + (Count * (Shown * Shown + printed * printed) + 8 * 4) * 4);
    EXPECT_LE(cache.HeldBytes(), cache.Bound());
    window.reset();

    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) not installed";
    const QImage page = RenderFirstPage(pdf, dir.path());
    ASSERT_FALSE(page.isNull());
    Bounds(page, IsGreen, green);
    EXPECT_NEAR(green, Count * Shown * Shown, Count * 4 * Shown) << "each 10 x 10, give or take its edges";
    ExpectTheSmallPicture(page, 1);
}

// A template whose rich-text cell shows one picture (a scanned form of
// 2048 x 2048 pixels of one bit, a few kilobytes) 1, 50 and 200 times,
// each at a size of its own: opened and painted, printed to a PDF file and
// previewed at two scales through the designer's commands, it is decoded
// once on the sheet, and that decode, kept, serves paper and the preview
// (at most once more there, whose pages are drawn at the paper's
// resolution), however many the sizes.
TEST_F(DesignerPictures, OnePictureAtManySizesIsDecodedOnceOnTheSheetOnPaperAndInThePreview)
{
    const QByteArray png = OneBitPng(2048, 64);
    struct TDecodes
    {
        qint64 Open = 0, Print = 0, Preview = 0;
    };
    QList<TDecodes> all;
    for (const int count : {1, 50, 200}) {
        SCOPED_TRACE(count);
        const QString path = dir.filePath(QStringLiteral("sizes%1.vrd").arg(count));
        DesignerJobs::WriteRichCellTemplate(path, RtfOfOnePicture(png, count), 900, 700);
        PictureCache &cache = PictureCache::Shared();
        cache.Clear();
        TDecodes decodes;
        qint64 before = cache.Decodes();
        const auto step = [&](qint64 &counted) {
            counted = cache.Decodes() - before;
            before = cache.Decodes();
        };

        std::unique_ptr<TFrmMain> window = StartProgram({}, dir.filePath(QStringLiteral("designer.ini")));
        prompts.AnswerFileName(path);
        window->Action(QStringLiteral("btnOpen"))->trigger();
        ASSERT_EQ(window->GetFileName(), path);
        QApplication::processEvents();
        const QImage sheet = window->VorGrid1->grab().toImage();
        step(decodes.Open);
        int black = 0;
        Bounds(sheet, [](QRgb p) { return qGray(p) < 40; }, black);
        EXPECT_GT(black, 0) << "the picture shows";

        const QString pdf = dir.filePath(QStringLiteral("sizes%1.pdf").arg(count));
        ASSERT_TRUE(DesignerJobs::PrintToPdf(*window, prompts, pdf, JobLimit));
        ASSERT_EQ(window->ReportPrint->GetJobResult(), TPrintJobResult::Printed);
        step(decodes.Print);

        bool previewed = false;
        EXPECT_TRUE(DesignerJobs::Preview(
            *window, prompts,
            [&](TfrmVorPreview &preview) {
                preview.ShowPage(1);
                preview.ApplyScale(200);
                previewed = preview.PageImageShown() != nullptr && preview.PagesPainted() >= 2;
            },
            JobLimit));
        QApplication::processEvents();
        EXPECT_TRUE(previewed);
        step(decodes.Preview);
        window.reset();

        EXPECT_EQ(decodes.Open, 1);
        EXPECT_EQ(decodes.Print, count == 1 ? 1 : 0) << "the decode the sheet kept, for its many sizes, serves paper";
        EXPECT_LE(decodes.Preview, 1);
        EXPECT_LE(cache.HeldBytes(), cache.Bound());
        all << decodes;
    }
    ASSERT_EQ(all.size(), 3);
    for (const TDecodes &decodes : all)
        EXPECT_EQ(decodes.Preview, all.front().Preview) << "as many for 1, 50 and 200 sizes";
}

namespace {

// In-use bytes of the C library's heap, mapped blocks too.
qint64 HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

// The messages shown that contain text.
int Told(const ScriptedPrompts &prompts, const QString &text)
{
    int count = 0;
    for (const ScriptedPrompts::Call &call : prompts.Calls())
        count += call.Text.contains(text);
    return count;
}

// pictures in graphic cells of 40 x 40 pixels, four a row, each stretched
// over its cell.
void WriteGraphicCells(const QString &path, const QList<QByteArray> &pictures)
{
    TVorGrid source;
    source.SetRows(int(pictures.size() + 3) / 4);
    source.SetCols(4);
    for (int c = 0; c < 4; ++c)
        source.SetColWidth(c, 40);
    for (int i = 0; i < pictures.size(); ++i) {
        source.SetRowHeight(i / 4, 40);
        TCellInfo *cell = source.EnsureCell(i / 4, i % 4);
        ASSERT_TRUE(cell->GetGraphic().LoadFromBytes(pictures[i])) << i;
        cell->SetStretch(true);
    }
    source.SaveToFile(path);
}

// A rich-text cell of the pictures, each shown at 10 x 10 pixels.
void WriteRichCell(const QString &path, const QList<QByteArray> &pngs)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\pard ";
    for (const QByteArray &png : pngs)
        rtf += "{\\pict\\pngblip\\picwgoal150\\pichgoal150 " + png.toHex() + "}";
    DesignerJobs::WriteRichCellTemplate(path, rtf + "\\par}", 400, 200);
}

} // namespace

// Templates of a few kilobytes whose pictures would cost minutes and
// gigabytes to decode whole: sixteen graphic cells of progressive JPEGs of
// 4096 x 4096 pixels in 200 bytes each; eight of grey JPEGs of 630 scans;
// a rich-text cell of 100 one-bit PNGs of 4096 x 4096 each shown at 10 x 10;
// eight metafiles each stretching a JPEG of 8192 x 4096 pixels. Read, they
// decode nothing; one paint decodes within its budget. Opened through the
// designer's Open (which paints the sheet as it ends), the rest are drawn as
// placeholders and the user is told once, not again as the sheet is painted
// again; printed to a PDF file through File > Print, the pages that refuse
// pictures are told once for the job, and the placeholders are on paper.
TEST_F(DesignerPictures, HostileTemplatesOpenUndecodedAndTheirPaintAndPrintAreBoundedAndTold)
{
    using namespace PictureFiles;
    InstallCellRichEditFactory();

    QList<QByteArray> progressive, scans, pngs, metafiles;
    for (int i = 0; i < 16; ++i) {
        QByteArray jpeg = ProgressiveJpeg(4096, 4096, 3, 5);
        jpeg[7] = char(i + 1);
        progressive << jpeg;
    }
    for (int i = 0; i < 8; ++i) {
        QByteArray jpeg = ProgressiveJpeg(2048, 2048, 1, 630);
        jpeg[7] = char(i + 1);
        scans << jpeg;
    }
    const QByteArray form = OneBitPng(4096, 64);
    for (int i = 0; i < 100; ++i)
        pngs << PngWithComment(form, "page " + QByteArray::number(i));
    for (int i = 0; i < 8; ++i) {
        QByteArray jpeg = DeclaredJpeg(8192, 4096);
        jpeg[7] = char(i + 1);
        metafiles << Emf(StretchDiBits(100, 50, 0, 4, jpeg));
    }
    const QString sheetText = QStringLiteral("超出了一次绘制的限度");
    const QString paperText = QStringLiteral("打印时以灰色方框代替");
    const struct
    {
        const char *Name;
        std::function<void(const QString &)> Write;
        int MostDecodedInAPaint; // what one paint's budget lets through
        bool RefusedOnScreen;
        bool RefusedOnPaper;
    } cases[] = {
        {"16 progressive JPEGs of 4096 x 4096", [&](const QString &p) { WriteGraphicCells(p, progressive); }, 1, true,
         false}, // a JPEG goes into a PDF as it is
        {"8 grey JPEGs of 630 scans", [&](const QString &p) { WriteGraphicCells(p, scans); }, 0, true, true},
        {"100 one-bit PNGs of 4096 x 4096 in rich text", [&](const QString &p) { WriteRichCell(p, pngs); }, 10, true,
         true},
        {"8 metafiles of a JPEG of 8192 x 4096", [&](const QString &p) { WriteGraphicCells(p, metafiles); }, 8, false,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.filePath(QStringLiteral("hostile.vrd"));
        c.Write(path);
        ASSERT_LT(QFileInfo(path).size(), 64 * 1024);
        PictureCache &cache = PictureCache::Shared();
        cache.Clear();
        {
            TVorGrid bare;
            bare.resize(400, 300);
            const qint64 decodes = cache.Decodes();
            const qint64 heap = HeapInUse();
            ASSERT_TRUE(bare.LoadFromFile(path));
            EXPECT_EQ(cache.Decodes(), decodes) << "nothing decoded to read it";
            EXPECT_LT(HeapInUse() - heap, qint64(32) << 20);
            bare.PaintBackBuffer();
            EXPECT_LE(cache.Decodes() - decodes, c.MostDecodedInAPaint) << "one paint";
        }
        cache.Clear();
        prompts.Reset();
        std::unique_ptr<TFrmMain> window = StartProgram({}, dir.filePath(QStringLiteral("designer.ini")));
        const qint64 decodes = cache.Decodes();
        ASSERT_TRUE(window->OpenTemplateFile(path));
        const QImage sheet = window->VorGrid1->grab().toImage();
        QApplication::processEvents();
        // The paints of the open, the grab's, and the one that follows the
        // message: each within its budget.
        EXPECT_LE(cache.Decodes() - decodes, 4 * c.MostDecodedInAPaint);
        EXPECT_LE(cache.HeldBytes(), cache.Bound());
        EXPECT_EQ(Told(prompts, sheetText), c.RefusedOnScreen ? 1 : 0);
        int grey = 0;
        Bounds(
            sheet, [](QRgb p) { return p == qRgb(160, 160, 160); }, grey);
        EXPECT_EQ(grey > 0, c.RefusedOnScreen) << "the placeholders";
        window->VorGrid1->InvalidateGrid();
        window->VorGrid1->grab();
        QApplication::processEvents();
        EXPECT_EQ(Told(prompts, sheetText), c.RefusedOnScreen ? 1 : 0) << "told once";

        const QString pdf = dir.filePath(QStringLiteral("hostile.pdf"));
        ASSERT_TRUE(DesignerJobs::PrintToPdf(*window, prompts, pdf, JobLimit));
        ASSERT_EQ(window->ReportPrint->GetJobResult(), TPrintJobResult::Printed);
        EXPECT_EQ(Told(prompts, paperText), c.RefusedOnPaper ? 1 : 0);
        EXPECT_LE(cache.HeldBytes(), cache.Bound());
        window.reset();
        if (c.RefusedOnPaper && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
            const QImage page = RenderFirstPage(pdf, dir.path());
            ASSERT_FALSE(page.isNull());
            Bounds(
                page, [](QRgb p) { return qAbs(qGray(p) - 160) < 12 && qRed(p) == qBlue(p); }, grey);
            EXPECT_GT(grey, 0) << "the placeholders on paper";
        }
    }
}

// A picture past the limits of one decode (a grey JPEG of 630 scans) is made
// by no paint: the sheet's view, painted in stripes on several threads,
// keeps their pixels at every paint with its placeholder in them, as it
// keeps them with a picture it draws, and is not painted again on this
// thread; the user is told once, of one picture, however many stripes drew
// it.
TEST_F(DesignerPictures, APicturePastTheLimitsKeepsTheViewPaintedInStripesAndIsToldOnce)
{
    if (ParallelWidth() < 2)
        GTEST_SKIP() << "one thread paints the view";
    PictureCache::Shared().Clear();
    DesignerJobs::TCellCountingGrid refused, drawn;
    ASSERT_TRUE(DesignerJobs::FillWithPicture(refused, PictureFiles::ProgressiveJpeg(2048, 2048, 1, 630)));
    ASSERT_TRUE(DesignerJobs::FillWithPicture(drawn, BitmapBytes(64, 96)));
    // The first paint of the drawn one decodes its picture on this thread.
    refused.PaintAll();
    drawn.PaintAll();
    QApplication::processEvents();
    for (int i = 0; i < 4; ++i) {
        const int cells = drawn.PaintAll();
        EXPECT_EQ(refused.PaintAll(), cells) << "paint " << i << ": each cell once, or twice on a stripe's edge";
        QApplication::processEvents();
    }
    EXPECT_EQ(Told(prompts, QStringLiteral("有 1 幅图片解码所需的工作超出了一次绘制的限度")), 1);
    EXPECT_EQ(Told(prompts, QStringLiteral("图片")), 1);
    const QRect place = refused.CellRect(3, 1);
    int grey = 0;
    Bounds(
        refused.BackBuffer().copy(place), [](QRgb p) { return p == qRgb(160, 160, 160); }, grey);
    EXPECT_GT(grey, 2 * 300) << "the placeholder's frame and diagonals";
}

// Pictures a paint drew as placeholders for want of its budget are made by
// the paints that follow, each with a budget of its own, as the event loop
// comes round: sixteen progressive JPEGs of 4096 x 4096, one a paint, all
// show in the end on the sheet and on the preview's page, each decoded once
// for each, and the user was told once for each.
TEST_F(DesignerPictures, PicturesLeftForWantOfABudgetAreMadeByThePaintsThatFollow)
{
    using namespace PictureFiles;
    QList<QByteArray> progressive;
    for (int i = 0; i < 16; ++i) {
        QByteArray jpeg = ProgressiveJpeg(4096, 4096, 3, 5);
        jpeg[7] = char(i + 1);
        progressive << jpeg;
    }
    const QString path = dir.filePath(QStringLiteral("progressive.vrd"));
    WriteGraphicCells(path, progressive);
    PictureCache &cache = PictureCache::Shared();
    cache.Clear();
    const auto placeholders = [](const QImage &image) {
        int grey = 0;
        Bounds(
            image, [](QRgb p) { return p == qRgb(160, 160, 160); }, grey);
        return grey;
    };
    // Events until sixteen more pictures were decoded, and a little past.
    const auto settle = [&](qint64 from) {
        QElapsedTimer waited;
        waited.start();
        while (cache.Decodes() - from < 16 && waited.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    };

    std::unique_ptr<TFrmMain> window = StartProgram({}, dir.filePath(QStringLiteral("designer.ini")));
    const qint64 decodes = cache.Decodes();
    ASSERT_TRUE(window->OpenTemplateFile(path));
    EXPECT_GT(placeholders(window->VorGrid1->grab().toImage()), 0) << "the first paint leaves some";
    settle(decodes);
    EXPECT_EQ(cache.Decodes() - decodes, 16);
    EXPECT_EQ(placeholders(window->VorGrid1->grab().toImage()), 0) << "every picture shows on the sheet";
    EXPECT_EQ(Told(prompts, QStringLiteral("超出了一次绘制的限度")), 1);

    QImage page;
    qint64 onPage = 0, from = 0;
    cache.Clear(); // so that the page decodes its pictures anew
    from = cache.Decodes();
    EXPECT_TRUE(DesignerJobs::Preview(
        *window, prompts,
        [&](TfrmVorPreview &shown) {
            shown.ShowPage(1);
            settle(from);
            onPage = cache.Decodes() - from;
            if (const QImage *image = shown.PageImageShown())
                page = *image;
        },
        JobLimit));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(onPage, 16);
    EXPECT_EQ(placeholders(page), 0) << "every picture shows on the page";
    EXPECT_EQ(Told(prompts, QStringLiteral("预览中以灰色方框代替")), 1);
    window.reset();
}

// A preview dragged narrower, from 1100 to 560 pixels a step of 20 at a
// time, shows its page at the page's width, at each step's scale: the
// pictures of its rich text (a photograph, translucent discs, a one-bit
// scan) then show what a fresh preview at 560 pixels shows, but for what
// smoothing differs by (less than a level on average, an eighth of the
// range at most): every form was made from a decoded one.
TEST_F(DesignerPictures, APreviewDraggedNarrowerShowsItsPicturesAsAFreshOneDoes)
{
    using namespace PictureFiles;
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Photo(480, 360).save(&buffer, "JPEG", 90));
    }
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\pard "
                           "{\\pict\\jpegblip\\picwgoal3600\\pichgoal2700 " +
                           jpeg.toHex() +
                           "}"
                           "{\\pict\\pngblip\\picwgoal3600\\pichgoal2700 " +
                           EncodedImage(Translucent(480, 360), "PNG").toHex() +
                           "}\\par "
                           "{\\pict\\pngblip\\picwgoal3600\\pichgoal2700 " +
                           EncodedImage(OneBitForm(480, 360), "PNG").toHex() + "}\\par}";
    const QString path = dir.filePath(QStringLiteral("pictures.vrd"));
    DesignerJobs::WriteRichCellTemplate(path, rtf, 600, 600);
    std::unique_ptr<TFrmMain> window = StartProgram({}, dir.filePath(QStringLiteral("designer.ini")));
    ASSERT_TRUE(window->OpenTemplateFile(path));
    QApplication::processEvents();
    // The page at the page's width in a preview of each width in turn.
    const auto preview = [&](const QList<int> &widths) {
        QImage page;
        EXPECT_TRUE(DesignerJobs::Preview(
            *window, prompts,
            [&](TfrmVorPreview &shown) {
                // The job shows it maximized; the user drags it from there.
                shown.setWindowState(Qt::WindowNoState);
                shown.ShowPage(1);
                for (const int width : widths) {
                    shown.resize(width, 900);
                    // The layout follows the window's size as events come.
                    for (int i = 0; i < 3; ++i)
                        QApplication::processEvents();
                    shown.ApplyScale(1); // the page's width
                }
                if (const QImage *image = shown.PageImageShown())
                    page = *image;
            },
            JobLimit));
        return page;
    };
    QList<int> dragged;
    for (int width = 1100; width >= 560; width -= 20)
        dragged << width;
    PictureCache::Shared().Clear();
    const QImage afterDrag = preview(dragged);
    PictureCache::Shared().Clear();
    const QImage fresh = preview({560});
    ASSERT_FALSE(fresh.isNull());
    ASSERT_EQ(afterDrag.size(), fresh.size());
    qint64 sum = 0;
    int largest = 0;
    for (int y = 0; y < fresh.height(); ++y) {
        for (int x = 0; x < fresh.width(); ++x) {
            const QRgb p = afterDrag.pixel(x, y), q = fresh.pixel(x, y);
            for (const int d : {qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))}) {
                sum += d;
                largest = qMax(largest, d);
            }
        }
    }
    int dark = 0;
    Bounds(
        fresh, [](QRgb p) { return qGray(p) < 100; }, dark);
    EXPECT_GT(dark, 1000) << "the pictures are on the page";
    EXPECT_LE(double(sum) / (3.0 * fresh.width() * fresh.height()), 1.0);
    EXPECT_LE(largest, 32);
    window.reset();
}
