// Pictures in rich text, each figure the time and the resident peak (VmHWM)
// of one step, over what the process held before it, the process's whole
// peak, and how many times the picture cache decoded a picture:
//
// A template of twenty 4000 x 4000 pixel PNGs shown at 10 x 10 pixels in one
// rich-text cell (some twenty kilobytes of file), opened and printed:
//
//   open:  the designer's Open command until the sheet is painted, beside
//          the call it runs (a sheet control that loads the file and paints);
//   print: the designer's File > Print to a PDF file until the job ends,
//          beside the call it runs (the print component printing the same
//          template to a PDF file).
//
// A template whose rich-text cell shows one PNG of 4096 x 4096 pixels of one
// bit (some seven kilobytes) 1, 50 and 200 times, each at a size of its own:
// opened until the sheet is painted, printed to a PDF file, and previewed
// (page 1 at the preview's scale and at 200 %), each through the designer's
// commands, one after the other in one process per template.
//
// 300,000 PNGs of 1 x 1 pixel, each its own, drawn through the program's
// picture cache and through one without a bound: what the cache counts it
// holds beside what the process grew by.
//
// Templates of a few kilobytes whose pictures would cost minutes and
// gigabytes decoded whole, each built here: 16 graphic cells of progressive
// JPEGs of 4096 x 4096 pixels in 189 bytes each; 8 of grey JPEGs of 630
// scans; a rich-text cell of 100 one-bit PNGs of 4096 x 4096 shown at
// 10 x 10; 8 graphic cells, and 8 metafiles in one rich-text cell, each a
// metafile that stretches a JPEG of 8192 x 4096 pixels (past the caps); a
// graphic cell of a metafile of 110,000 rectangles (2.6 MB). Each read
// alone (a sheet control's load), then through the designer: opened (its
// Open paints the sheet as it ends), painted again, printed to a PDF file
// through File > Print, and previewed (page 1): the time and resident peak
// of each step, how many pictures were decoded, and what the user was told
// (pictures past a paint's budget drawn as placeholders); the read and the
// open are held to their targets, under a second and under 200 MB at their
// peak.
//
// A view of text and one picture, painted again and again in stripes as the
// designer paints it: the time of a repaint and the cells it painted, with a
// picture past the limits of one decode (its placeholder drawn) beside one
// drawn.
//
// Each template's steps, and each cache's, run in a process of their own,
// so that no step finds pictures that another decoded, nor memory that
// another freed.
//
//   bench_pictures [rounds]      (1 round; offscreen unless a display is
//                                 named in QT_QPA_PLATFORM)
//   bench_pictures --hostile     (the hostile templates alone)

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "bench/PaintWatch.h"
#include "bench/ResidentMemory.h"
#include "bench/Target.h"
#include "designer/DesignerJobs.h"
#include "designer/FrmMain.h"
#include "designer/Program.h"
#include "model/CellInfo.h"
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

namespace {

constexpr int PictureCount = 20;
constexpr int PictureSide = 4000;
constexpr int ShownPixels = 10;

void WriteTemplate(const QString &path)
{
    TVorGrid grid;
    grid.SetRows(3);
    grid.SetCols(3);
    grid.SetColWidth(0, 260);
    grid.SetRowHeight(0, 30);
    TCellInfo *cell = grid.EnsureCell(0, 0);
    cell->SetCellType(ctRichEdit);
    cell->SetRichTextBytes(RtfOfLargePictures(PictureCount, PictureSide, ShownPixels));
    grid.SaveToFile(path);
}

// Whether the sheet shows every picture: their green pixels, one picture's
// worth each (the step would measure nothing if the pictures were not
// drawn).
bool ShowsThePictures(QWidget &sheet)
{
    const QImage shot = sheet.grab().toImage();
    int green = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            green += qRed(pixel) < 40 && qGreen(pixel) > 90 && qBlue(pixel) < 40;
        }
    }
    if (green >= PictureCount * ShownPixels * ShownPixels)
        return true;
    std::fprintf(stderr, "the sheet shows %d pixels of the pictures\n", green);
    return false;
}

// Runs step and prints its time, peaks and decodes in one line.
int Measure(const char *name, const std::function<bool()> &step)
{
    ResetResidentPeak();
    const long long before = StatusKilobytes("VmRSS");
    const qint64 decodes = PictureCache::Shared().Decodes();
    QElapsedTimer timer;
    timer.start();
    if (!step()) {
        std::fprintf(stderr, "%s: failed\n", name);
        return 1;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    const long long peak = StatusKilobytes("VmHWM");
    std::printf("%s %.0f ms, peak +%.1f MB (process %.1f MB), pictures decoded %lld times\n", name, ms,
                (peak - before) / 1024.0, peak / 1024.0, static_cast<long long>(PictureCache::Shared().Decodes() - decodes));
    std::fflush(stdout);
    return 0;
}

int OpenInDesigner(const QString &path, const QString &settings)
{
    std::unique_ptr<TFrmMain> window = StartProgram({}, settings);
    PaintWatch(window->VorGrid1).Wait();
    ScriptedPrompts prompts;
    const int failed = Measure("open, designer's command:", [&] {
        PaintWatch watch(window->VorGrid1);
        if (!window->OpenTemplateFile(path))
            return false;
        watch.Wait();
        return true;
    });
    return failed || !ShowsThePictures(*window->VorGrid1);
}

int OpenBare(const QString &path)
{
    InstallCellRichEditFactory();
    TVorGrid grid;
    grid.resize(1000, 700);
    grid.show();
    PaintWatch(&grid).Wait();
    const int failed = Measure("open, the call it runs:  ", [&] {
        PaintWatch watch(&grid);
        if (!grid.LoadFromFile(path))
            return false;
        grid.update();
        watch.Wait();
        return true;
    });
    return failed || !ShowsThePictures(grid);
}

int PrintInDesigner(const QString &path, const QString &pdf, const QString &settings)
{
    PrintDevice::SetPrintersInstalled(true);
    PrintDevice::Select(PrintDevice::PdfPrinter());
    std::unique_ptr<TFrmMain> window = StartProgram({}, settings);
    window->ReportPrint->SetShowProgress(false);
    ScriptedPrompts prompts;
    if (!window->OpenTemplateFile(path))
        return 1;
    PaintWatch(window->VorGrid1).Wait();
    return Measure("print, designer's command:",
                   [&] { return DesignerJobs::PrintToPdf(*window, prompts, pdf) && QFileInfo(pdf).size() > 0; });
}

int PrintBare(const QString &path, const QString &pdf)
{
    InstallCellRichEditFactory();
    TVorGrid grid;
    if (!grid.LoadFromFile(path))
        return 1;
    TVorPrint print;
    print.SetSheet(&grid.Model());
    print.SetShowProgress(false);
    PrintDevice::SetPrintersInstalled(true);
    PrintDevice::Select(PrintDevice::PdfFile(pdf));
    return Measure("print, the call it runs: ", [&] {
        print.RunPrintJob();
        return QFileInfo(pdf).size() > 0;
    });
}

// The template of one picture shown count times, each at a size of its
// own, in a cell that shows them all on the sheet.
constexpr int SizesSide = 4096;
const int SizeCounts[] = {1, 50, 200};

void WriteSizesTemplate(const QString &path, int count)
{
    DesignerJobs::WriteRichCellTemplate(path, RtfOfOnePicture(OneBitPng(SizesSide, 64), count), 900, 700);
}

int SizesInDesigner(const QString &path, const QString &pdf, const QString &settings)
{
    PrintDevice::SetPrintersInstalled(true);
    PrintDevice::Select(PrintDevice::PdfPrinter());
    std::unique_ptr<TFrmMain> window = StartProgram({}, settings);
    window->resize(1280, 1000);
    PaintWatch(window->VorGrid1).Wait();
    ScriptedPrompts prompts;
    int failed = Measure("  open and paint:", [&] {
        PaintWatch watch(window->VorGrid1);
        if (!window->OpenTemplateFile(path))
            return false;
        watch.Wait();
        return true;
    });
    failed = failed || Measure("  print to PDF:  ", [&] {
        return DesignerJobs::PrintToPdf(*window, prompts, pdf) && QFileInfo(pdf).size() > 0;
    });
    failed = failed || Measure("  preview:       ", [&] {
        bool shown = false;
        const bool finished = DesignerJobs::Preview(*window, prompts, [&](TfrmVorPreview &preview) {
            preview.ShowPage(1);
            preview.ApplyScale(200);
            shown = preview.PagesPainted() >= 2;
        });
        return finished && shown;
    });
    return failed;
}

// 300,000 PNGs of 1 x 1 pixel, each its own, drawn through a cache.
int TinyPictures(bool bounded)
{
    constexpr int Count = 300000;
    PictureCache unbounded(qint64(1) << 40);
    PictureCache &cache = bounded ? PictureCache::Shared() : unbounded;
    QImage target(1, 1, QImage::Format_RGB32);
    QPainter painter(&target);
    const auto tiny = [](int index) {
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(QRgb(0xFF000000u | quint32(index)));
        return EncodedImage(image, "PNG");
    };
    cache.Draw(painter, QRectF(0, 0, 1, 1), tiny(0)); // the reader's own first use
    cache.Clear();
    const long long before = StatusKilobytes("VmRSS");
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= Count; ++i) {
        if (!cache.Draw(painter, QRectF(0, 0, 1, 1), tiny(i)))
            return 1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const long long grown = StatusKilobytes("VmRSS") - before;
    const QByteArray name = bounded ? QByteArray("the program's cache (bound ") +
                                          QByteArray::number(PictureCache::SharedBound >> 20) + " MiB)"
                                    : QByteArray("a cache without a bound");
    std::printf("  %-34s held %lld bytes as counted (%.1f MiB), the process grew by %.1f MiB (%.1f s)\n",
                name.constData(), static_cast<long long>(cache.HeldBytes()), cache.HeldBytes() / 1048576.0,
                grown / 1024.0, seconds);
    return 0;
}

// The hostile templates, by name.
struct THostile
{
    const char *Name;
    const char *Title;
};
const THostile Hostiles[] = {
    {"progressive", "16 graphic cells of progressive JPEGs of 4096 x 4096"},
    {"scans", "8 graphic cells of grey JPEGs of 630 scans"},
    {"onebit", "a rich-text cell of 100 one-bit PNGs of 4096 x 4096 shown at 10 x 10"},
    {"embedded", "8 graphic cells of metafiles stretching a JPEG of 8192 x 4096"},
    {"embedded-rich", "a rich-text cell of 8 metafiles stretching a JPEG of 8192 x 4096"},
    {"rectangles", "a graphic cell of a metafile of 110,000 rectangles"},
};

void WriteHostile(const QString &name, const QString &path)
{
    using namespace PictureFiles;
    QList<QByteArray> cells;
    QList<QByteArray> rich; // (blip, bytes) as RTF groups
    if (name == QLatin1String("progressive")) {
        for (int i = 0; i < 16; ++i) {
            QByteArray jpeg = ProgressiveJpeg(4096, 4096, 3, 5);
            jpeg[7] = char(i + 1); // bytes of its own
            cells << jpeg;
        }
    } else if (name == QLatin1String("scans")) {
        for (int i = 0; i < 8; ++i) {
            QByteArray jpeg = ProgressiveJpeg(2048, 2048, 1, 630);
            jpeg[7] = char(i + 1);
            cells << jpeg;
        }
    } else if (name == QLatin1String("onebit")) {
        const QByteArray form = OneBitPng(4096, 64);
        for (int i = 0; i < 100; ++i)
            rich << "{\\pict\\pngblip\\picwgoal150\\pichgoal150 " +
                        PngWithComment(form, "page " + QByteArray::number(i)).toHex() + "}";
    } else if (name == QLatin1String("embedded") || name == QLatin1String("embedded-rich")) {
        for (int i = 0; i < 8; ++i) {
            QByteArray jpeg = DeclaredJpeg(8192, 4096);
            jpeg[7] = char(i + 1);
            const QByteArray emf = Emf(StretchDiBits(100, 50, 0, 4, jpeg));
            if (name == QLatin1String("embedded"))
                cells << emf;
            else
                rich << "{\\pict\\emfblip\\picwgoal1500\\pichgoal750 " + emf.toHex() + "}";
        }
    } else if (name == QLatin1String("rectangles")) {
        cells << RectanglesEmf(110000);
    }
    TVorGrid grid;
    grid.SetRows(qMax(2, int(cells.size() + 3) / 4));
    grid.SetCols(4);
    for (int c = 0; c < 4; ++c)
        grid.SetColWidth(c, cells.size() == 1 ? 400 : 60);
    for (int i = 0; i < cells.size(); ++i) {
        grid.SetRowHeight(i / 4, cells.size() == 1 ? 200 : 60);
        TCellInfo *cell = grid.EnsureCell(i / 4, i % 4);
        cell->GetGraphic().LoadFromBytes(cells[i]);
        cell->SetStretch(true);
    }
    if (!rich.isEmpty()) {
        grid.SetColWidth(0, 400);
        grid.SetRowHeight(0, 200);
        TCellInfo *cell = grid.EnsureCell(0, 0);
        cell->SetCellType(ctRichEdit);
        cell->SetRichTextBytes("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\pard " + rich.join() +
                               "\\par}");
    }
    grid.SaveToFile(path);
}

// Runs step and prints its time, peaks and decodes in one line; the open
// steps with their targets.
bool HostileStep(const char *name, bool targeted, const std::function<bool()> &step)
{
    ResetResidentPeak();
    const long long before = StatusKilobytes("VmRSS");
    const qint64 decodes = PictureCache::Shared().Decodes();
    QElapsedTimer timer;
    timer.start();
    const bool done = step();
    const double ms = timer.nsecsElapsed() / 1e6;
    const long long peak = StatusKilobytes("VmHWM");
    std::printf("  %-16s %8.0f ms, peak +%.1f MB (process %.1f MB), pictures decoded %lld%s\n", name, ms,
                (peak - before) / 1024.0, peak / 1024.0,
                static_cast<long long>(PictureCache::Shared().Decodes() - decodes), done ? "" : " (did not end)");
    if (targeted) {
        const TTarget time{TTarget::Under, 1000, " ms"};
        const TTarget memory{TTarget::Under, 200, " MB"};
        std::printf("  %-16s time %s; peak %s\n", "", time.Verdict(ms).c_str(), memory.Verdict(peak / 1024.0).c_str());
    }
    std::fflush(stdout);
    return done;
}

// The messages that name pictures drawn as placeholders.
int ToldOfPictures(const ScriptedPrompts &prompts)
{
    int count = 0;
    for (const ScriptedPrompts::Call &call : prompts.Calls())
        count += call.Text.contains(QStringLiteral("图片解码所需的工作"));
    return count;
}

int HostileInOneProcess(const QString &path, const QString &pdf, const QString &settings)
{
    InstallCellRichEditFactory();
    ScriptedPrompts prompts;
    {
        TVorGrid bare;
        bare.resize(1000, 700);
        HostileStep("read alone:", true, [&] { return bare.LoadFromFile(path); });
    }
    PictureCache::Shared().Clear();
    PrintDevice::SetPrintersInstalled(true);
    PrintDevice::Select(PrintDevice::PdfPrinter());
    std::unique_ptr<TFrmMain> window = StartProgram({}, settings);
    window->resize(1280, 1000);
    PaintWatch(window->VorGrid1).Wait();
    prompts.Reset();
    const bool opened = HostileStep("open and paint:", true, [&] {
        PaintWatch watch(window->VorGrid1);
        if (!window->OpenTemplateFile(path))
            return false;
        watch.Wait();
        return true;
    });
    QApplication::processEvents();
    HostileStep("paint again:", false, [&] {
        window->VorGrid1->InvalidateGrid();
        window->VorGrid1->grab();
        return true;
    });
    const int toldOnSheet = ToldOfPictures(prompts);
    const bool printed = HostileStep("print to PDF:", false, [&] {
        return DesignerJobs::PrintToPdf(*window, prompts, pdf) && QFileInfo(pdf).size() > 0;
    });
    const int toldOnPaper = ToldOfPictures(prompts) - toldOnSheet;
    const bool previewed = HostileStep("preview page 1:", false, [&] {
        bool shown = false;
        const bool finished = DesignerJobs::Preview(*window, prompts, [&](TfrmVorPreview &preview) {
            preview.ShowPage(1);
            shown = preview.PageImageShown() != nullptr;
        });
        return finished && shown;
    });
    const int toldInPreview = ToldOfPictures(prompts) - toldOnSheet - toldOnPaper;
    std::printf("  told of pictures drawn as placeholders: %d on the sheet, %d on paper, %d in the preview\n",
                toldOnSheet, toldOnPaper, toldInPreview);
    std::fflush(stdout);
    return opened && printed && previewed ? 0 : 1;
}

// A sheet of text and one picture, painted again and again as the designer
// paints it (in stripes on several threads): with a picture past the limits
// of one decode (a grey JPEG of 630 scans, drawn as its placeholder) beside
// one drawn (a bitmap of 64 x 96 pixels, kept after the first paint). The
// time of a full repaint of the view, and the cells it painted: a view
// painted again on this thread after its stripes paints each cell twice.
constexpr int Repaints = 200;

int Repaint()
{
    ScriptedPrompts prompts; // the placeholder is told, once
    const struct
    {
        const char *Name;
        QByteArray Picture;
    } sheets[] = {
        {"a picture past the limits:", PictureFiles::ProgressiveJpeg(2048, 2048, 1, 630)},
        {"a picture drawn:", ImageBytes(64, 96)},
    };
    for (const auto &sheet : sheets) {
        DesignerJobs::TCellCountingGrid grid;
        if (!DesignerJobs::FillWithPicture(grid, sheet.Picture))
            return 1;
        // Warm: the picture kept or told, the workers' caches filled.
        for (int i = 0; i < Repaints / 10; ++i) {
            grid.PaintAll();
            QApplication::processEvents();
        }
        QElapsedTimer timer;
        timer.start();
        qint64 cells = 0;
        for (int i = 0; i < Repaints; ++i)
            cells += grid.PaintAll();
        std::printf("  %-28s %6.2f ms a repaint, %lld cells painted a repaint\n", sheet.Name,
                    timer.nsecsElapsed() / 1e6 / Repaints, static_cast<long long>(cells / Repaints));
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Picture::SetDecoderLimit();
    // A step of its own: bench_pictures --step NAME TEMPLATE FOLDER
    if (argc == 5 && std::strcmp(argv[1], "--step") == 0) {
        const QString step = QString::fromLocal8Bit(argv[2]);
        const QString path = QString::fromLocal8Bit(argv[3]);
        const QString folder = QString::fromLocal8Bit(argv[4]);
        const QString pdf = folder + QStringLiteral("/") + step + QStringLiteral(".pdf");
        const QString settings = folder + QStringLiteral("/") + step + QStringLiteral(".ini");
        if (step == QLatin1String("open-designer"))
            return OpenInDesigner(path, settings);
        if (step == QLatin1String("open-bare"))
            return OpenBare(path);
        if (step == QLatin1String("print-designer"))
            return PrintInDesigner(path, pdf, settings);
        if (step == QLatin1String("print-bare"))
            return PrintBare(path, pdf);
        if (step == QLatin1String("sizes"))
            return SizesInDesigner(path, pdf, settings);
        if (step == QLatin1String("tiny"))
            return TinyPictures(path == QLatin1String("bounded"));
        if (step == QLatin1String("hostile"))
            return HostileInOneProcess(path, pdf, settings);
        if (step == QLatin1String("repaint"))
            return Repaint();
        return 2;
    }
    const bool hostileOnly = argc > 1 && std::strcmp(argv[1], "--hostile") == 0;
    const int rounds = argc > 1 && !hostileOnly ? std::max(1, std::atoi(argv[1])) : 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pictures.vrd"));
    WriteTemplate(path);
    std::printf("a template of %d PNGs of %d x %d pixels shown at %d x %d: %lld bytes\n", PictureCount, PictureSide,
                PictureSide, ShownPixels, ShownPixels, QFileInfo(path).size());
    std::fflush(stdout);
    const auto run = [&](const QString &step, const QString &argument) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--step"), step, argument, dir.path()});
        if (process.waitForFinished(-1) && process.exitCode() == 0)
            return true;
        std::fprintf(stderr, "%s did not end well\n", qPrintable(step));
        return false;
    };
    for (const THostile &hostile : Hostiles) {
        const QString hostilePath = dir.filePath(QStringLiteral("%1.vrd").arg(QLatin1String(hostile.Name)));
        WriteHostile(QLatin1String(hostile.Name), hostilePath);
        std::printf("%s: %lld bytes\n", hostile.Title, QFileInfo(hostilePath).size());
        std::fflush(stdout);
        for (int round = 0; round < rounds; ++round) {
            if (!run(QStringLiteral("hostile"), hostilePath))
                return 1;
        }
    }
    std::printf("a view of 180 cells of text and one picture (700 x 900 pixels), painted %d times, with\n", Repaints);
    std::fflush(stdout);
    if (!run(QStringLiteral("repaint"), QString()))
        return 1;
    if (hostileOnly)
        return 0;
    // The designer's command and the bare call take turns, so that a busy
    // spell of a shared machine falls on both alike.
    for (int round = 0; round < rounds; ++round) {
        for (const char *step : {"open-designer", "open-bare", "print-designer", "print-bare"}) {
            if (!run(QString::fromLatin1(step), path))
                return 1;
        }
    }
    for (const int count : SizeCounts) {
        const QString sizes = dir.filePath(QStringLiteral("sizes%1.vrd").arg(count));
        WriteSizesTemplate(sizes, count);
        std::printf("a template of one PNG of %d x %d pixels of one bit (%lld bytes) shown at %d sizes: %lld bytes\n",
                    SizesSide, SizesSide, static_cast<long long>(OneBitPng(SizesSide, 64).size()), count,
                    QFileInfo(sizes).size());
        std::fflush(stdout);
        for (int round = 0; round < rounds; ++round) {
            if (!run(QStringLiteral("sizes"), sizes))
                return 1;
        }
    }
    std::printf("300000 PNGs of 1 x 1 pixel, each its own, drawn through\n");
    std::fflush(stdout);
    for (const char *cache : {"bounded", "unbounded"}) {
        if (!run(QStringLiteral("tiny"), QString::fromLatin1(cache)))
            return 1;
    }
    return 0;
}
