// Pictures in rich text: a template of twenty 4000 x 4000 pixel PNGs shown
// at 10 x 10 pixels in one rich-text cell (some twenty kilobytes of file),
// opened and printed. Each figure is the time and the resident peak (VmHWM) of one
// step, over what the process held before it, and the process's whole peak:
//
//   open:  the designer's Open command until the sheet is painted, beside
//          the call it runs (a sheet control that loads the file and paints);
//   print: the designer's File > Print to a PDF file until the job ends,
//          beside the call it runs (the print component printing the same
//          template to a PDF file).
//
// Each step runs in a process of its own, so that no step finds pictures
// that another decoded, nor memory that another freed.
//
//   bench_pictures [rounds]      (1 round; offscreen unless a display is
//                                 named in QT_QPA_PLATFORM)

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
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
#include "designer/FrmMain.h"
#include "designer/Program.h"
#include "model/CellInfo.h"
#include "platform/Prompts.h"
#include "platform/print/PrintDevice.h"
#include "print/VorPrint.h"
#include "richtext/CellRichEdit.h"
#include "sheet/VorGrids.h"
#include "support/model/PictureBytes.h"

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

// Runs step and prints its time and peaks in one line.
int Measure(const char *name, const std::function<bool()> &step)
{
    ResetResidentPeak();
    const long long before = StatusKilobytes("VmRSS");
    QElapsedTimer timer;
    timer.start();
    if (!step()) {
        std::fprintf(stderr, "%s: failed\n", name);
        return 1;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    const long long peak = StatusKilobytes("VmHWM");
    std::printf("%s %.0f ms, peak +%.1f MB (process %.1f MB)\n", name, ms, (peak - before) / 1024.0, peak / 1024.0);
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
    return Measure("print, designer's command:", [&] {
        bool ended = false;
        window->ReportPrint->OnAfterPrint = [&](TVorPrint *) { ended = true; };
        window->ReportPrint->SetShowProgress(false);
        prompts.AnswerFileName(pdf);
        window->Action(QStringLiteral("menPrint"))->trigger();
        QElapsedTimer limit;
        limit.start();
        while (!ended && limit.elapsed() < 600000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return ended && QFileInfo(pdf).size() > 0;
    });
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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
        return 2;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pictures.vrd"));
    WriteTemplate(path);
    std::printf("a template of %d PNGs of %d x %d pixels shown at %d x %d: %lld bytes\n", PictureCount, PictureSide,
                PictureSide, ShownPixels, ShownPixels, QFileInfo(path).size());
    std::fflush(stdout);
    // The designer's command and the bare call take turns, so that a busy
    // spell of a shared machine falls on both alike.
    for (int round = 0; round < rounds; ++round) {
        for (const char *step : {"open-designer", "open-bare", "print-designer", "print-bare"}) {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedChannels);
            process.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--step"), QString::fromLatin1(step), path, dir.path()});
            if (!process.waitForFinished(-1) || process.exitCode() != 0) {
                std::fprintf(stderr, "%s did not end well\n", step);
                return 1;
            }
        }
    }
    return 0;
}
