#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

#include "CupsScheduler.h"
#include "TestPaths.h"
#include "ToolOutput.h"
#include "model/SheetModel.h"
#include "platform/print/PrintDevice.h"
#include "platform/Prompts.h"
#include "platform/print/UnitConversions.h"
#include "print/PageSetupForm.h"
#include "print/PrintSetting.h"
#include "print/PrinterProperties.h"
#include "print/PrnProgressForm.h"
#include "print/VorPreview.h"
#include "print/VorPrint.h"
#include "stream/Template.h"

// The printers of a Linux desktop, each test run twice: with a CUPS
// scheduler of its own that lists two queues printing into files ("Front",
// the default, and "Back", both described by tests/data/print/
// test-printer.ppd: papers A4, A5 (the default), US Letter, Envelope C6 and
// a card of 120 x 170 mm without a paper code; trays Upper, Lower and
// Manual; two-sided printing, colour and resolution), and without any
// scheduler, where the PDF printer is the one printer there is.
namespace {
const QString TestPpd = QStringLiteral(VOR_TEST_DATA "/print/test-printer.ppd");

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Items(const QComboBox &box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

QList<int> Codes(const QComboBox &box)
{
    QList<int> codes;
    for (int i = 0; i < box.count(); ++i)
        codes << box.itemData(i).toInt();
    return codes;
}

int PdfPages(const QString &pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(ToolOutput(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class SystemPrinters : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (WithCups()) {
            scheduler = std::make_unique<TCupsScheduler>();
            if (scheduler->Missing())
                GTEST_SKIP() << scheduler->Failure().toStdString();
            ASSERT_TRUE(scheduler->Failure().isEmpty()) << scheduler->Failure().toStdString();
            ASSERT_TRUE(scheduler->AddQueue(QStringLiteral("Back"), TestPpd, false))
                << scheduler->Failure().toStdString();
            ASSERT_TRUE(scheduler->AddQueue(QStringLiteral("Front"), TestPpd, true))
                << scheduler->Failure().toStdString();
        } else {
            noScheduler = std::make_unique<TNoCupsScheduler>();
        }
        PrintDevice::Select(nullptr);
        PrintDevice::SetPrintersInstalled(true);
    }

    void TearDown() override
    {
        PrintDevice::Select(nullptr);
        PrintDevice::SetPrintersInstalled(false);
    }

    static bool WithCups() { return GetParam(); }

    // Rows of 100 pixels, ten to an A4 page inside 15 mm margins.
    void Report(TSheetModel &sheet, TVorPrint &print, int pages)
    {
        sheet.SetRows(pages * 10 - 3);
        sheet.SetCols(2);
        for (int r = 0; r < sheet.GetRows(); ++r) {
            sheet.SetRowHeight(r, 100);
            sheet.EnsureCell(r, 0)->SetText(QStringLiteral("Row %1").arg(r + 1));
        }
        print.SetSheet(&sheet);
        print.SetPageSize(9);
        print.SetDocumentName(QStringLiteral("超声报告"));
        print.SetShowProgress(false);
    }

    // Runs the posted requests until a print job has ended.
    static void RunPosted(TVorPrint &print)
    {
        for (int i = 0; i < 100 && print.GetJobResult() == TPrintJobResult::None; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<TCupsScheduler> scheduler;
    std::unique_ptr<TNoCupsScheduler> noScheduler;
    QTemporaryDir dir;
};

INSTANTIATE_TEST_SUITE_P(, SystemPrinters, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "WithCups" : "WithoutCups");
                         });
} // namespace

// A component made on this desktop selects the system's default queue and
// reads its paper; without a queue the PDF printer is there, on A4. A
// printer the program chose already stays.
TEST_P(SystemPrinters, TheComponentSelectsTheDefaultPrinterAndReadsItsPaper)
{
    TVorPrint print;
    const PrintDevice *printer = PrintDevice::Current();
    ASSERT_NE(printer, nullptr);
    if (WithCups()) {
        EXPECT_EQ(PrintDevice::SystemPrinterNames(), (QStringList{u"Front"_qs, u"Back"_qs}));
        EXPECT_EQ(printer->Kind(), PrintDevice::TKind::System);
        EXPECT_EQ(printer->Name(), u"Front"_qs);
        EXPECT_EQ(print.GetPageSize(), 11) << "A5, the queue's default";
        EXPECT_EQ(print.GetPageWidth(), 148);
        EXPECT_EQ(print.GetPageHeight(), 210);
        // The unprintable edges of A5 on this printer: 5 mm left, 10 mm top.
        EXPECT_EQ(PrinterOffsetX(), 118);
        EXPECT_EQ(PrinterOffsetY(), 236);
    } else {
        EXPECT_TRUE(PrintDevice::SystemPrinterNames().isEmpty());
        EXPECT_EQ(printer->Kind(), PrintDevice::TKind::PdfFile);
        EXPECT_TRUE(printer->AsksFileName());
        EXPECT_EQ(print.GetPageSize(), 9);
        EXPECT_EQ(print.GetPageWidth(), 210);
        EXPECT_EQ(print.GetPageHeight(), 297);
    }
    EXPECT_EQ(print.GetOrientation(), poPortrait);

    const PrintDevice *chosen = PrintDevice::Select(WithCups() ? PrintDevice::SystemPrinter(u"Back"_qs)
                                                               : PrintDevice::PdfFile(dir.filePath(u"x.pdf"_qs)));
    ASSERT_NE(chosen, nullptr);
    TVorPrint second;
    EXPECT_EQ(PrintDevice::Current(), chosen);
}

// Page set-up shows the current printer's own papers (a paper without a
// code as one of its own size) and its trays; what is chosen goes into the
// component, which saves it with the template; another printer chosen
// becomes the current one.
TEST_P(SystemPrinters, PageSetUpOffersThePrintersPapersAndSources)
{
    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    ScriptedPrompts prompts;
    const QString pdfEntry = PrintDevice::PdfPrinterName();
    prompts.AnswerDialog([&](QDialog &d) {
        auto &setup = static_cast<TfrmPageSetup &>(d);
        if (WithCups()) {
            EXPECT_EQ(Items(*setup.cbPrinter), (QStringList{u"Front"_qs, u"Back"_qs, pdfEntry}));
            EXPECT_EQ(Items(*setup.cbPaper),
                      (QStringList{u"A4 (210 x 297 毫米)"_qs, u"A5 (148 x 210 毫米)"_qs,
                                   u"US Letter (216 x 279 毫米)"_qs, u"Envelope C6 (114 x 162 毫米)"_qs,
                                   u"Card 120 x 170 mm (120 x 170 毫米)"_qs, u"自定义"_qs}));
            EXPECT_EQ(Codes(*setup.cbPaper), (QList<int>{9, 11, 1, 31, DMPAPER_USER, DMPAPER_USER}));
            EXPECT_EQ(setup.cbPaper->currentIndex(), 1);
            EXPECT_EQ(Items(*setup.cbSource),
                      (QStringList{u"打印机默认"_qs, u"上层纸盒"_qs, u"下层纸盒"_qs, u"手动进纸"_qs}));
            EXPECT_EQ(Codes(*setup.cbSource), (QList<int>{0, DMBIN_UPPER, DMBIN_LOWER, DMBIN_MANUAL}));
            EXPECT_TRUE(setup.cbSource->isEnabled());
            setup.cbPaper->setCurrentIndex(4);
            EXPECT_FALSE(setup.edPaperWidth->isEnabled()) << "the printer's paper has its size";
            setup.cbSource->setCurrentIndex(2);
        } else {
            EXPECT_EQ(Items(*setup.cbPrinter), QStringList{pdfEntry});
            EXPECT_EQ(Codes(*setup.cbPaper), (QList<int>{8, 9, 11, 12, 13, 93, 94, 1, 5, DMPAPER_USER}));
            EXPECT_EQ(setup.cbPaper->currentIndex(), 1);
            EXPECT_EQ(Items(*setup.cbSource), QStringList{u"打印机默认"_qs});
            EXPECT_FALSE(setup.cbSource->isEnabled());
            setup.cbPaper->setCurrentIndex(setup.cbPaper->findData(11));
        }
        setup.rbLandscape->setChecked(true);
        setup.edLeft->setValue(10);
        setup.btnOK->click();
        return d.result();
    });
    ASSERT_TRUE(TfrmPageSetup::RunFor(print));
    const PrintDevice *printer = PrintDevice::Current();
    EXPECT_EQ(print.GetOrientation(), poLandscape);
    EXPECT_EQ(print.GetPageMargins().Left, 10);
    EXPECT_EQ(printer->DeviceMode().Orientation, DMORIENT_LANDSCAPE);
    if (WithCups()) {
        EXPECT_EQ(print.GetPageSize(), DMPAPER_USER);
        EXPECT_EQ(print.GetPageWidth(), 120);
        EXPECT_EQ(print.GetPageHeight(), 170);
        EXPECT_EQ(print.GetPaperSource(), DMBIN_LOWER);
        EXPECT_EQ(printer->DeviceMode().PaperSize, DMPAPER_USER);
        EXPECT_EQ(printer->DeviceMode().DefaultSource, DMBIN_LOWER);
    } else {
        EXPECT_EQ(print.GetPageSize(), 11);
        EXPECT_EQ(print.GetPageWidth(), 148);
        EXPECT_EQ(print.GetPageHeight(), 210);
    }

    // Saved with the template and read back.
    TSheetModel reread;
    TVorPrint loaded;
    loaded.SetSheet(&reread);
    ASSERT_TRUE(TTemplateReader(reread).LoadFromBytes(TTemplateWriter(sheet).SaveToBytes()));
    EXPECT_EQ(loaded.GetPageSize(), print.GetPageSize());
    EXPECT_EQ(loaded.GetPageWidth(), print.GetPageWidth());
    EXPECT_EQ(loaded.GetPageHeight(), print.GetPageHeight());
    EXPECT_EQ(loaded.GetOrientation(), poLandscape);
    EXPECT_EQ(loaded.GetPageMargins(), print.GetPageMargins());

    if (!WithCups())
        return;
    // Cancelled: nothing changes; then another printer, with the paper and
    // tray chosen kept where it has them.
    prompts.AnswerDialog([](QDialog &d) {
        auto &setup = static_cast<TfrmPageSetup &>(d);
        setup.cbPrinter->setCurrentIndex(1);
        setup.btnCancel->click();
        return d.result();
    });
    EXPECT_FALSE(TfrmPageSetup::RunFor(print));
    EXPECT_EQ(PrintDevice::Current(), printer);
    prompts.AnswerDialog([](QDialog &d) {
        auto &setup = static_cast<TfrmPageSetup &>(d);
        EXPECT_EQ(setup.cbPaper->currentIndex(), 4);
        setup.cbPrinter->setCurrentIndex(setup.cbPrinter->findText(u"Back"_qs));
        EXPECT_EQ(setup.cbPaper->currentIndex(), 4);
        EXPECT_EQ(setup.PaperSource(), DMBIN_LOWER);
        setup.btnOK->click();
        return d.result();
    });
    ASSERT_TRUE(TfrmPageSetup::RunFor(print));
    EXPECT_EQ(PrintDevice::Current()->Name(), u"Back"_qs);
    EXPECT_EQ(PrintDevice::Current()->DeviceMode().DefaultSource, DMBIN_LOWER);
}

// The print dialog's "属性..." shows the queue's options with their values
// (paper and orientation for the PDF printer); cancelling changes nothing,
// and what is chosen reaches the job.
TEST_P(SystemPrinters, PropertiesShowThePrintersOptionsAndTheChoiceReachesTheJob)
{
    TSheetModel sheet;
    TVorPrint print;
    Report(sheet, print, 3);
    print.PageCount();
    ScriptedPrompts prompts;
    const TDeviceMode before = PrintDevice::Current()->DeviceMode();

    // Chosen, then the print dialog cancelled: the printer keeps its record.
    prompts.AnswerDialog([&](QDialog &d) {
        auto &dialog = static_cast<TfrmPrintSetting &>(d);
        EXPECT_TRUE(dialog.PropButton->isEnabled());
        prompts.AnswerDialog([&](QDialog &p) {
            auto &properties = static_cast<TfrmPrinterProperties &>(p);
            const QList<QByteArray> names = properties.ChoiceNames();
            if (WithCups()) {
                EXPECT_EQ(names, (QList<QByteArray>{"media", "media-source", "sides", "print-quality",
                                                    "print-color-mode", "printer-resolution"}));
                EXPECT_EQ(properties.Choice("media")->currentText(), u"A4"_qs);
                EXPECT_EQ(properties.Choice("media-source")->currentText(), u"打印机默认"_qs);
                EXPECT_EQ(Items(*properties.Choice("sides")),
                          (QStringList{u"单面"_qs, u"双面（长边翻转）"_qs, u"双面（短边翻转）"_qs}));
                EXPECT_EQ(properties.Choice("sides")->currentText(), u"单面"_qs);
                EXPECT_EQ(properties.Choice("print-color-mode")->currentText(), u"彩色"_qs);
                EXPECT_EQ(properties.Choice("printer-resolution")->currentText(), u"600 dpi"_qs);
                properties.Choice("sides")->setCurrentIndex(1);
            } else {
                EXPECT_EQ(names, (QList<QByteArray>{"media", "orientation-requested"}));
                EXPECT_EQ(properties.Choice("media")->currentText(), u"A4"_qs);
                EXPECT_EQ(properties.Choice("orientation-requested")->currentText(), u"纵向"_qs);
                properties.Choice("orientation-requested")->setCurrentIndex(1);
            }
            properties.btnOK->click();
            return p.result();
        });
        dialog.PropButton->click();
        dialog.Button2->click();
        return d.result();
    });
    EXPECT_FALSE(TfrmPrintSetting::RunFor(print, 1));
    EXPECT_EQ(PrintDevice::Current()->DeviceMode(), before);

    // Chosen and printed.
    const QString pdf = dir.filePath(u"report.pdf"_qs);
    prompts.AnswerFileName(pdf);
    prompts.AnswerDialog([&](QDialog &d) {
        auto &dialog = static_cast<TfrmPrintSetting &>(d);
        prompts.AnswerDialog([&](QDialog &p) {
            auto &properties = static_cast<TfrmPrinterProperties &>(p);
            if (WithCups()) {
                properties.Choice("media-source")
                    ->setCurrentIndex(properties.Choice("media-source")->findData(QByteArray("bottom")));
                properties.Choice("sides")->setCurrentIndex(
                    properties.Choice("sides")->findData(QByteArray("two-sided-long-edge")));
                properties.Choice("printer-resolution")
                    ->setCurrentIndex(properties.Choice("printer-resolution")->findData(QByteArray("300dpi")));
            } else {
                properties.Choice("media")->setCurrentIndex(properties.Choice("media")->findData(QByteArray("A5")));
                properties.Choice("orientation-requested")->setCurrentIndex(1);
            }
            properties.btnOK->click();
            return p.result();
        });
        dialog.PropButton->click();
        dialog.Button1->click();
        return d.result();
    });
    ASSERT_TRUE(TfrmPrintSetting::RunFor(print, 1));
    RunPosted(print);
    ASSERT_EQ(print.GetJobResult(), TPrintJobResult::Printed);
    if (WithCups()) {
        EXPECT_EQ(print.GetPaperSource(), DMBIN_LOWER) << "the tray chosen is the component's";
        ASSERT_TRUE(scheduler->WaitForJobs(u"Front"_qs));
        const QList<int> jobs = scheduler->Jobs(u"Front"_qs);
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(scheduler->JobAttribute(jobs[0], "sides"), u"two-sided-long-edge"_qs);
        EXPECT_EQ(scheduler->JobAttribute(jobs[0], "printer-resolution"), u"300dpi"_qs);
        EXPECT_TRUE(scheduler->JobAttribute(jobs[0], "media-col").contains(u"media-source=bottom"_qs));
        EXPECT_TRUE(Contents(scheduler->Output(u"Front"_qs)).contains("*InputSlot Lower"))
            << "the driver feeds from the lower tray";
    } else {
        EXPECT_EQ(print.GetPageSize(), 11);
        EXPECT_EQ(print.GetOrientation(), poLandscape);
        const QString info = ToolOutput(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(
            info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 4(19|20)(\\.\\d+)? pts"))))
            << info.toStdString();
    }
}

// A report printed arrives whole: as a file of the queue with its pages, or
// as the PDF file asked for under the document's name.
TEST_P(SystemPrinters, AReportPrintedArrivesWithItsPages)
{
    TSheetModel sheet;
    TVorPrint print;
    Report(sheet, print, 3);
    ScriptedPrompts prompts;
    const QString pdf = dir.filePath(u"report.pdf"_qs);
    if (!WithCups())
        prompts.AnswerFileName(pdf);
    print.RunPrintJob();
    ASSERT_EQ(print.GetJobResult(), TPrintJobResult::Printed);
    EXPECT_EQ(prompts.CallCount(), 0);
    if (WithCups()) {
        ASSERT_TRUE(scheduler->WaitForJobs(u"Front"_qs));
        const QByteArray out = Contents(scheduler->Output(u"Front"_qs));
        EXPECT_EQ(out.count("\n%%Page: "), 3);
        EXPECT_TRUE(out.contains("%%Pages: 3"));
        const QList<int> jobs = scheduler->Jobs(u"Front"_qs);
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(scheduler->JobAttribute(jobs[0], "job-name"), u"超声报告"_qs);
        EXPECT_TRUE(scheduler->Jobs(u"Back"_qs).isEmpty());
    } else {
        ASSERT_EQ(prompts.FileCalls().size(), 1);
        EXPECT_EQ(prompts.FileCalls()[0].InitialPath, u"超声报告.pdf"_qs);
        EXPECT_EQ(prompts.FileCalls()[0].Filter, u"PDF 文件 (*.pdf)"_qs);
        EXPECT_EQ(PdfPages(pdf), 3);
    }
}

// A queue that goes away before or while a job is made, a queue that
// refuses jobs, and a PDF file that cannot be written each fail the job
// with a note, never as printed; the current printer stays.
TEST_P(SystemPrinters, AJobThatCannotBeDeliveredFailsAndThePrinterStays)
{
    struct Case
    {
        const char *name; // the queue, for a queue
        bool progressWindow;
        std::function<void(const QString &queue)> before; // what happens first
        std::function<void(const QString &queue)> during; // after page 1
        const char *says;                                 // what the note says besides the printer or file
        const char *file = nullptr;                       // the PDF file asked for, in the test's folder
    };
    const auto remove = [this](const QString &q) { ASSERT_TRUE(scheduler->RemoveQueue(q)); };
    const auto reject = [this](const QString &q) { ASSERT_TRUE(scheduler->Reject(q)); };
    const auto nothing = [](const QString &) {};
    const auto removeFolder = [this](const QString &) {
        ASSERT_TRUE(QDir(dir.filePath(u"sub"_qs)).removeRecursively());
    };
    const std::vector<Case> cases =
        WithCups()
            ? std::vector<Case>{{"Gone", false, remove, nothing, "不可用"},
                                {"Vanishing", false, nothing, remove, "不可用"},
                                {"Refusing", false, reject, nothing, "没有接受打印作业"},
                                {"RefusingBehindProgress", true, reject, nothing, "没有接受打印作业"}}
            : std::vector<Case>{
                  {"no such folder", false, nothing, nothing, "无法写入文件", "none/report.pdf"},
                  {"folder removed", false, nothing, removeFolder, "无法写入文件", "sub/report.pdf"},
                  {"folder removed behind progress", true, nothing, removeFolder, "无法写入文件", "sub/report.pdf"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString queue = QString::fromLatin1(c.name);
        QString target;
        if (WithCups()) {
            ASSERT_TRUE(scheduler->AddQueue(queue, TestPpd, false)) << scheduler->Failure().toStdString();
            PrintDevice::Select(PrintDevice::SystemPrinter(queue));
        } else {
            PrintDevice::Select(PrintDevice::PdfPrinter());
            ASSERT_TRUE(QDir(dir.path()).mkpath(u"sub"_qs));
            target = dir.filePath(QString::fromLatin1(c.file));
        }
        const PrintDevice *printer = PrintDevice::Current();
        ASSERT_NE(printer, nullptr);
        TSheetModel sheet;
        TVorPrint print;
        Report(sheet, print, 2);
        print.SetShowProgress(c.progressWindow);
        ScriptedPrompts prompts;
        if (!target.isEmpty())
            prompts.AnswerFileName(target);
        if (c.progressWindow)
            prompts.AnswerDialog([](QDialog &d) {
                QCoreApplication::processEvents();
                return d.result();
            });
        c.before(queue);
        print.OnAfterPrintPage = [&](TVorPrint *, int pageNo, int) {
            if (pageNo == 1)
                c.during(queue);
        };
        print.RunPrintJob();
        EXPECT_EQ(print.GetJobResult(), TPrintJobResult::Failed);
        ASSERT_GE(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Caption, u"提示"_qs);
        const QString named = WithCups() ? queue : target;
        EXPECT_TRUE(prompts.LastCall().Text.contains(named)) << prompts.LastCall().Text.toStdString();
        EXPECT_TRUE(prompts.LastCall().Text.contains(QString::fromUtf8(c.says)))
            << prompts.LastCall().Text.toStdString();
        EXPECT_EQ(PrintDevice::Current(), printer);
        EXPECT_FALSE(printer->Printing());
        if (!WithCups()) {
            EXPECT_FALSE(QFile::exists(target));
        }
    }
}

// A queue that takes papers of its own size up to 500 x 1000 mm holds a
// template's larger custom paper to that; the PDF printer to what the
// device mode holds.
TEST_P(SystemPrinters, ACustomPaperIsHeldToTheLargestThePrinterTakes)
{
    QSize expected(32767, 32767); // tenths: the device mode's field
    if (WithCups()) {
        QFile base(TestPpd);
        ASSERT_TRUE(base.open(QIODevice::ReadOnly));
        QByteArray ppd = base.readAll();
        ppd += "*VariablePaperSize: True\n"
               "*MaxMediaWidth: \"1417\"\n"
               "*MaxMediaHeight: \"2835\"\n"
               "*HWMargins: 0 0 0 0\n"
               "*CustomPageSize True: \"pop pop pop <</PageSize [5 -2 roll]>>setpagedevice\"\n"
               "*ParamCustomPageSize Width: 1 points 72 1417\n"
               "*ParamCustomPageSize Height: 2 points 72 2835\n"
               "*ParamCustomPageSize WidthOffset: 3 points 0 0\n"
               "*ParamCustomPageSize HeightOffset: 4 points 0 0\n"
               "*ParamCustomPageSize Orientation: 5 int 0 0\n";
        const QString path = dir.filePath(u"custom.ppd"_qs);
        QFile custom(path);
        ASSERT_TRUE(custom.open(QIODevice::WriteOnly));
        custom.write(ppd);
        custom.close();
        ASSERT_TRUE(scheduler->AddQueue(u"Roll"_qs, path, false)) << scheduler->Failure().toStdString();
        PrintDevice::Select(PrintDevice::SystemPrinter(u"Roll"_qs));
        // 1417 x 2835 points, in tenths of a millimetre.
        expected = QSize(int(1417 / 72.0 * 254), int(2835 / 72.0 * 254));
    } else {
        PrintDevice::Select(PrintDevice::PdfFile(dir.filePath(u"x.pdf"_qs)));
    }
    const PrintDevice *printer = PrintDevice::Current();
    ASSERT_NE(printer, nullptr);
    const QSizeF largest = printer->LargestCustomPaper();
    EXPECT_EQ(int(largest.width() * 10 + 1e-6), expected.width());
    EXPECT_EQ(int(largest.height() * 10 + 1e-6), expected.height());
    TVorPrint print;
    print.SetPageSize(DMPAPER_USER);
    print.SetPageWidth(3000);
    print.SetPageHeight(5000);
    print.ApplyPaperSettings();
    EXPECT_EQ(printer->DeviceMode().PaperWidth, qMin(30000, expected.width()));
    EXPECT_EQ(printer->DeviceMode().PaperLength, qMin(50000, expected.height()));
}

// A queue's unprintable edges turn with its paper: on A4 landscape the
// offset of the printable area is the portrait offset transposed.
TEST(CupsQueue, TheOffsetOfThePrintableAreaTurnsWithThePaper)
{
    TCupsScheduler scheduler;
    if (scheduler.Missing())
        GTEST_SKIP() << scheduler.Failure().toStdString();
    ASSERT_TRUE(scheduler.Failure().isEmpty()) << scheduler.Failure().toStdString();
    ASSERT_TRUE(scheduler.AddQueue(u"Front"_qs, TestPpd, true)) << scheduler.Failure().toStdString();
    PrintDevice::SetPrintersInstalled(true);
    PrintDevice *printer = PrintDevice::Select(PrintDevice::SystemPrinter(u"Front"_qs));
    ASSERT_NE(printer, nullptr);
    TDeviceMode mode = printer->DeviceMode();
    mode.PaperSize = DMPAPER_A4;
    mode.Orientation = DMORIENT_PORTRAIT;
    mode.Fields = DM_PAPERSIZE | DM_ORIENTATION;
    printer->SetDeviceMode(mode);
    const QPoint portrait = printer->OffsetPx();
    // A4's edges in the queue's description: 14.17 points left, 28.35 top.
    EXPECT_EQ(portrait, QPoint(qRound(14.17 / 72 * 600), qRound(28.35 / 72 * 600)));
    mode.Orientation = DMORIENT_LANDSCAPE;
    printer->SetDeviceMode(mode);
    EXPECT_EQ(printer->OffsetPx(), portrait.transposed());
    EXPECT_EQ(printer->PageSizePx(), QSize(7016, 4961));
    PrintDevice::Select(nullptr);
    PrintDevice::SetPrintersInstalled(false);
}

namespace {
// The box of an image's pixels of one colour (empty when there are none).
QRect ColourBox(const QImage &image, QColor colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = colour.rgb();
    QRect box;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (line[x] == wanted)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Each side of a within one pixel of the same side of b: drawn at different
// resolutions, an edge may fall into the pixel next to it.
bool WithinAPixel(const QRect &a, const QRect &b)
{
    return qAbs(a.left() - b.left()) <= 1 && qAbs(a.top() - b.top()) <= 1 && qAbs(a.right() - b.right()) <= 1 &&
           qAbs(a.bottom() - b.bottom()) <= 1;
}

QString RectText(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
} // namespace

// The preview frames a page as the queue prints it: a margin narrower than
// the paper's unprintable edge on its side becomes that edge (A4 on the test
// printer loses 5 mm left and right, 10 mm at the top and the bottom), a
// wider one stays. A red cell of 150 x 100 pixels stands where the frame
// puts it, in the preview and on the printed page alike (the queue's
// output, drawn by Ghostscript at the screen's 96 dots per inch).
TEST(CupsQueue, ThePreviewFramesThePageAsTheQueuePrintsIt)
{
    TCupsScheduler scheduler;
    if (scheduler.Missing())
        GTEST_SKIP() << scheduler.Failure().toStdString();
    ASSERT_TRUE(scheduler.Failure().isEmpty()) << scheduler.Failure().toStdString();
    ASSERT_TRUE(scheduler.AddQueue(u"Front"_qs, TestPpd, true)) << scheduler.Failure().toStdString();
    PrintDevice::SetPrintersInstalled(true);
    ASSERT_NE(PrintDevice::Select(PrintDevice::SystemPrinter(u"Front"_qs)), nullptr);
    QTemporaryDir dir;
    ScriptedPrompts prompts;

    struct Case
    {
        const char *What;
        TPageMargins Margins; // millimetres
        bool Centred;
        QPointF CellCorner; // millimetres from the paper's corner
    };
    const Case cases[] = {
        {"margins inside the edges", {2, 2, 2, 2}, false, {5, 10}},
        {"margins beyond the edges", {20, 25, 15, 15}, false, {20, 25}},
        // Centred in a frame of 5, 10, 30 and 40 mm: its right and bottom
        // sides count as well.
        {"centred", {2, 2, 30, 40}, true, {5 + (210 - 35) / 2.0 - 150 * 25.4 / 96 / 2,
                                          10 + (297 - 50) / 2.0 - 100 * 25.4 / 96 / 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TSheetModel sheet;
        sheet.SetRows(1);
        sheet.SetCols(1);
        sheet.SetRowHeight(0, 100);
        sheet.SetColWidth(0, 150);
        sheet.EnsureCell(0, 0)->SetBackColor(0x0000FF);
        TVorPrint print;
        print.SetSheet(&sheet);
        print.SetPageSize(DMPAPER_A4);
        print.SetOrientation(poPortrait);
        print.SetPageMargins(c.Margins);
        print.SetHorzAutoCenter(c.Centred);
        print.SetVertAutoCenter(c.Centred);
        print.SetShowProgress(false);
        print.SetPrintGridLine(false);
        const QRect expected(qRound(c.CellCorner.x() * 96 / 25.4), qRound(c.CellCorner.y() * 96 / 25.4), 150, 100);

        TfrmVorPreview preview;
        preview.Bind(print);
        preview.resize(900, 700);
        preview.show();
        QCoreApplication::processEvents();
        ASSERT_NE(preview.PageImageShown(), nullptr);
        const QRect previewed = ColourBox(*preview.PageImageShown(), Qt::red);
        EXPECT_TRUE(WithinAPixel(previewed, expected))
            << qPrintable(RectText(previewed)) << " for " << qPrintable(RectText(expected));
        preview.close();

        const QList<int> before = scheduler.Jobs(u"Front"_qs);
        print.RunPrintJob();
        ASSERT_EQ(print.GetJobResult(), TPrintJobResult::Printed);
        ASSERT_TRUE(scheduler.WaitForJobs(u"Front"_qs));
        const QString png = dir.filePath(u"page.png"_qs);
        QFile::remove(png);
        ToolOutput(u"gs"_qs, {u"-q"_qs, u"-dSAFER"_qs, u"-dBATCH"_qs, u"-dNOPAUSE"_qs, u"-sDEVICE=png16m"_qs,
                              u"-r96"_qs, u"-sOutputFile="_qs + png, scheduler.Output(u"Front"_qs)});
        const QImage printed(png);
        ASSERT_FALSE(printed.isNull()) << "Ghostscript drew no page";
        const QRect onPaper = ColourBox(printed, Qt::red);
        EXPECT_TRUE(WithinAPixel(onPaper, previewed))
            << "printed " << qPrintable(RectText(onPaper)) << ", previewed " << qPrintable(RectText(previewed));
    }
    PrintDevice::Select(nullptr);
    PrintDevice::SetPrintersInstalled(false);
}

// The property dialog shows no choice for a value the printer no longer
// lists (a tray taken away, a colour mode of another driver), and OK keeps
// that value in the device mode while the other choices are taken.
TEST_P(SystemPrinters, ADeviceModeValueThePrinterNoLongerListsShowsNothingAndStays)
{
    const PrintDevice *printer = PrintDevice::Select(PrintDevice::DefaultPrinter());
    ASSERT_NE(printer, nullptr);
    TDeviceMode mode = printer->DeviceMode();
    QByteArray stale, changed, value;
    if (WithCups()) {
        mode.Options = {{"print-color-mode", "process-monochrome"}};
        stale = "print-color-mode";
        changed = "sides";
        value = "two-sided-long-edge";
    } else {
        mode.PaperSize = DMPAPER_USER; // no paper of the PDF printer's list
        mode.PaperWidth = 1234;
        mode.PaperLength = 2345;
        stale = "media";
        changed = "orientation-requested";
        value = "4";
    }
    ScriptedPrompts prompts;
    prompts.AnswerDialog([&](QDialog &d) {
        auto &properties = static_cast<TfrmPrinterProperties &>(d);
        EXPECT_EQ(properties.Choice(stale)->currentIndex(), -1);
        QComboBox *other = properties.Choice(changed);
        other->setCurrentIndex(other->findData(value));
        properties.btnOK->click();
        return d.result();
    });
    ASSERT_TRUE(TfrmPrinterProperties::Edit(*printer, mode));
    if (WithCups()) {
        EXPECT_TRUE(mode.Options.contains(std::pair<QByteArray, QByteArray>("print-color-mode", "process-monochrome")));
        EXPECT_TRUE(mode.Options.contains(std::pair<QByteArray, QByteArray>("sides", "two-sided-long-edge")));
    } else {
        EXPECT_EQ(mode.PaperSize, DMPAPER_USER);
        EXPECT_EQ(mode.PaperWidth, 1234);
        EXPECT_EQ(mode.PaperLength, 2345);
        EXPECT_EQ(mode.Orientation, DMORIENT_LANDSCAPE);
    }
}

// The PDF printer asks for the file of every job: a file that exists is
// replaced only after the user agrees (else the name is asked again), and
// cancelling the question cancels the job.
TEST(PdfPrinter, EveryJobAsksForItsFileAndReplacesOneOnlyWhenTold)
{
    TNoCupsScheduler noScheduler;
    PrintDevice::SetPrintersInstalled(true);
    PrintDevice::Select(nullptr);
    QTemporaryDir dir;
    TSheetModel sheet;
    sheet.SetRows(5);
    sheet.SetCols(2);
    sheet.EnsureCell(0, 0)->SetText(u"first"_qs);
    TVorPrint print;
    print.SetSheet(&sheet);
    print.SetShowProgress(false);
    ScriptedPrompts prompts;
    const QString path = dir.filePath(u"report1.pdf"_qs);

    prompts.AnswerFileName(path);
    print.RunPrintJob();
    ASSERT_EQ(print.GetJobResult(), TPrintJobResult::Printed);
    const QByteArray first = Contents(path);
    ASSERT_TRUE(first.startsWith("%PDF"));
    EXPECT_EQ(prompts.FileCalls().size(), 1);

    struct Case
    {
        const char *name;
        QList<QString> files; // the chooser's answers in turn
        QList<int> answers;   // to "already exists"
        TPrintJobResult result;
        int questions;
    };
    const QString other = dir.filePath(u"report2.pdf"_qs);
    const Case cases[] = {
        {"the chooser cancelled", {QString()}, {}, TPrintJobResult::Cancelled, 0},
        {"not replaced, then cancelled", {path, QString()}, {IDNO}, TPrintJobResult::Cancelled, 1},
        {"not replaced, another file", {path, other}, {IDNO}, TPrintJobResult::Printed, 1},
        {"replaced", {path}, {IDYES}, TPrintJobResult::Printed, 1},
    };
    sheet.EnsureCell(0, 0)->SetText(u"second"_qs);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompts.Reset();
        for (const QString &file : c.files)
            prompts.AnswerFileName(file);
        for (int answer : c.answers)
            prompts.Answer(answer);
        const QByteArray before = Contents(path);
        print.RunPrintJob();
        EXPECT_EQ(print.GetJobResult(), c.result);
        EXPECT_EQ(prompts.FileCalls().size(), c.files.size()) << "asked every time";
        ASSERT_EQ(prompts.CallCount(), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(prompts.LastCall().Text, u"文件 “%1”已经存在，是否要覆盖它？"_qs.arg(path));
            EXPECT_EQ(prompts.LastCall().Caption, u"提示"_qs);
        }
        if (c.answers.value(0) != IDYES) {
            EXPECT_EQ(Contents(path), before) << "the old file stays";
        }
    }
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_NE(Contents(path), first) << "replaced when told";
    const QString text = ToolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(u"second"_qs)) << text.toStdString();
    PrintDevice::Select(nullptr);
    PrintDevice::SetPrintersInstalled(false);
}
