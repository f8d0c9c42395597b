#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "CupsScheduler.h"
#include "ToolOutput.h"
#include "designer/FrmMain.h"
#include "model/CellInfo.h"
#include "platform/print/PrintDevice.h"
#include "platform/Prompts.h"
#include "print/PageSetupForm.h"
#include "print/PrnProgressForm.h"
#include "print/VorPrint.h"
#include "sheet/VorGrids.h"

// File > "打印(&P)" and "页面设置(&T)..." on a desktop without printer
// queues: the PDF printer is there, so both work; on a machine where not
// even that printer can be made, both say so.
namespace {
const bool TestPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

class PrintCommands : public ::testing::Test
{
protected:
    PrintCommands()
    {
        PrintDevice::Select(nullptr);
        PrintDevice::SetPrintersInstalled(true);
        form = std::make_unique<TFrmMain>();
        form->SetSettingsFile(dir.filePath(QStringLiteral("vorlix.ini")));
        form->ReportPrint->SetShowProgress(false);
    }
    ~PrintCommands() override
    {
        form.reset();
        PrintDevice::Select(nullptr);
        PrintDevice::SetPrintersInstalled(false);
    }

    void Trigger(const char *name)
    {
        QAction *action = form->Action(QString::fromLatin1(name));
        ASSERT_TRUE(action) << name;
        action->trigger();
    }

    // File > 打印 and the job it posts.
    TPrintJobResult PrintFromMenu()
    {
        bool ended = false;
        form->ReportPrint->OnAfterPrint = [&](TVorPrint *) { ended = true; };
        Trigger("menPrint");
        QElapsedTimer waited;
        waited.start();
        while (!ended && waited.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        form->ReportPrint->OnAfterPrint = nullptr;
        EXPECT_TRUE(ended) << "the job ran";
        return form->ReportPrint->GetJobResult();
    }

    TNoCupsScheduler noScheduler;
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    std::unique_ptr<TFrmMain> form;
};
} // namespace

TEST_F(PrintCommands, FilePrintWritesThePdfFileAskedForEachTime)
{
    ASSERT_NE(PrintDevice::Current(), nullptr);
    EXPECT_EQ(PrintDevice::Current()->Name(), PrintDevice::PdfPrinterName());
    form->VorGrid1->EnsureCell(0, 0)->SetText(QStringLiteral("FirstReport"));
    const QString path = dir.filePath(QStringLiteral("report1.pdf"));
    prompts.AnswerFileName(path);
    ASSERT_EQ(PrintFromMenu(), TPrintJobResult::Printed);
    EXPECT_TRUE(
        ToolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).contains(QStringLiteral("FirstReport")));

    // Printing again asks again; the report is not written over the first
    // unasked.
    form->VorGrid1->EnsureCell(0, 0)->SetText(QStringLiteral("SecondReport"));
    prompts.Reset();
    prompts.AnswerFileName(path);
    prompts.Answer(IDNO);
    ASSERT_EQ(PrintFromMenu(), TPrintJobResult::Cancelled);
    EXPECT_EQ(prompts.FileCalls().size(), 2);
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Flags, MB_YESNO | MB_ICONWARNING);
    EXPECT_TRUE(
        ToolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).contains(QStringLiteral("FirstReport")));
}

TEST_F(PrintCommands, PageSetUpOpensOnThePdfPrinterAndMarksTheTemplate)
{
    prompts.AnswerDialog([](QDialog &d) {
        auto &setup = static_cast<TfrmPageSetup &>(d);
        EXPECT_EQ(setup.cbPrinter->currentText(), PrintDevice::PdfPrinterName());
        setup.cbPaper->setCurrentIndex(setup.cbPaper->findData(11));
        setup.rbLandscape->setChecked(true);
        setup.btnOK->click();
        return d.result();
    });
    form->SetModified(false);
    Trigger("menPrintSetting");
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(form->ReportPrint->GetPageSize(), 11);
    EXPECT_EQ(form->ReportPrint->GetOrientation(), poLandscape);
    EXPECT_TRUE(form->GetModified());
}

TEST_F(PrintCommands, WithoutAnyPrinterBothCommandsSaySo)
{
    PrintDevice::Select(nullptr);
    PrintDevice::SetPrintersInstalled(false);
    for (const char *command : {"menPrint", "menPrintSetting"}) {
        SCOPED_TRACE(command);
        prompts.Reset();
        if (std::string(command) == "menPrint")
            EXPECT_EQ(PrintFromMenu(), TPrintJobResult::None);
        else
            Trigger(command);
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("目前没有安装打印机"));
        EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
        EXPECT_TRUE(prompts.DialogTitles().isEmpty());
    }
}

// A new report starts on the printer's own paper and orientation, as a fresh
// start does, not on the paper the template open before wrote into the
// printer.
TEST_F(PrintCommands, NewStartsOnThePrintersOwnPaperNotOnTheLastTemplates)
{
    PrintDevice *printer = PrintDevice::Current();
    ASSERT_NE(printer, nullptr);
    const TDeviceMode standard = printer->DeviceMode();
    // The paper a fresh start prints on, in millimetres.
    const QSize fresh(form->ReportPrint->GetPageWidth(), form->ReportPrint->GetPageHeight());
    constexpr int A5 = 11; // the Windows paper code
    ASSERT_NE(standard.PaperSize, A5);
    const QString path = dir.filePath(QStringLiteral("a5.vrd"));
    {
        TVorGrid source;
        TVorPrint print;
        print.SetVorGrid(&source);
        print.SetPageSize(A5);
        print.SetOrientation(poLandscape);
        source.SaveToFile(path);
    }
    ASSERT_TRUE(form->OpenTemplateFile(path));
    // Laid out (for the preview, the page lines or a print): the printer
    // takes the template's paper.
    form->ReportPrint->PageCount();
    ASSERT_EQ(printer->DeviceMode().PaperSize, A5);
    ASSERT_EQ(printer->DeviceMode().Orientation, DMORIENT_LANDSCAPE);

    prompts.AnswerDialog([](QDialog &) { return int(QDialog::Accepted); });
    Trigger("menFileNew");
    ASSERT_TRUE(form->GetFileName().isEmpty());
    EXPECT_EQ(form->ReportPrint->GetPageSize(), standard.PaperSize);
    EXPECT_EQ(form->ReportPrint->GetOrientation(), poPortrait);
    EXPECT_EQ(form->ReportPrint->GetPageWidth(), fresh.width());
    EXPECT_EQ(form->ReportPrint->GetPageHeight(), fresh.height());
    form->ReportPrint->PageCount();
    EXPECT_EQ(printer->DeviceMode().PaperSize, standard.PaperSize);
    EXPECT_EQ(printer->DeviceMode().Orientation, standard.Orientation);
}

// Repeated rows higher than the page: the preview job shows the layout's
// error and opens no preview; a layout that works opens it.
TEST_F(PrintCommands, APreviewWhosePagesCannotBeLaidOutDoesNotOpen)
{
    form->VorGrid1->SetRows(11);
    const auto preview = [&] {
        bool finished = false;
        form->ReportPrint->OnPrintFinish = [&](TVorPrint *) { finished = true; };
        Trigger("btnPrint");
        QElapsedTimer waited;
        waited.start();
        while (!finished && waited.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // What the job does after the layout.
        QApplication::processEvents();
        form->ReportPrint->OnPrintFinish = nullptr;
        EXPECT_TRUE(finished) << "the pages were laid out";
    };
    form->ReportPrint->SetTitleRows(40);
    preview();
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text,
              QStringLiteral("The total row height specified by the \"TitleRows\" property is too High"));
    EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
    EXPECT_TRUE(prompts.DialogTitles().isEmpty()) << prompts.DialogTitles().join(u',').toStdString();

    form->ReportPrint->SetTitleRows(1);
    preview();
    EXPECT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.DialogTitles(), QList<QString>{QStringLiteral("打印预览")});
}

// A print job's progress window lets events through between pages: the
// window's commands and its close box wait until the job has ended.
TEST_F(PrintCommands, TheWindowWaitsForAPrintJob)
{
    form->show();
    QApplication::setActiveWindow(form.get());
    form->VorGrid1->EnsureCell(0, 0)->SetText(QStringLiteral("Report"));
    form->SetModified(true);
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    prompts.AnswerFileName(path);
    bool closed = true;
    int askedDuring = -1;
    bool saveEnabledDuring = true;
    form->ReportPrint->OnBeforePrintPage = [&](TVorPrint *, int, int) {
        if (askedDuring >= 0)
            return;
        // Greyed as for the other long commands.
        saveEnabledDuring = form->Action(QStringLiteral("menSave"))->isEnabled();
        const int asked = prompts.CallCount() + int(prompts.DialogTitles().size());
        closed = form->close();
        prompts.AnswerDialog([](QDialog &) { return int(QDialog::Accepted); });
        Trigger("menFileNew");
        askedDuring = prompts.CallCount() + int(prompts.DialogTitles().size()) - asked;
    };
    ASSERT_EQ(PrintFromMenu(), TPrintJobResult::Printed);
    form->ReportPrint->OnBeforePrintPage = nullptr;

    EXPECT_EQ(askedDuring, 0);
    EXPECT_FALSE(saveEnabledDuring);
    EXPECT_TRUE(form->Action(QStringLiteral("menSave"))->isEnabled());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form->isVisible());
    ASSERT_TRUE(form->VorGrid1->GetCell(0, 0));
    EXPECT_EQ(form->VorGrid1->GetCell(0, 0)->GetText(), QStringLiteral("Report"));
    // The job over, the close box asks about the unsaved report again.
    prompts.Reset();
    prompts.Answer(IDCANCEL);
    EXPECT_FALSE(form->close());
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("是否保存所做的修改？"));
}

// A print to a file cancelled in its progress window (a click on 取消) says
// so, and the file it would have replaced keeps its bytes.
TEST_F(PrintCommands, ACancelledPrintToAFileSaysSoAndKeepsTheOldFile)
{
    form->VorGrid1->SetRows(300);
    form->VorGrid1->EnsureCell(0, 0)->SetText(QStringLiteral("NewReport"));
    form->ReportPrint->SetShowProgress(true);
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    const QByteArray old("the report printed before");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    prompts.AnswerFileName(path);
    prompts.Answer(IDYES); // the file is there: replaced
    // The progress window runs the job once it shows.
    prompts.AnswerDialog([](QDialog &d) {
        QCoreApplication::processEvents();
        return d.result();
    });
    int pages = 0;
    form->ReportPrint->OnBeforePrintPage = [&](TVorPrint *, int pageNo, int) {
        pages = pageNo;
        if (pageNo == 2)
            QTest::mouseClick(TfrmPrnProgress::Instance()->btnCancel, Qt::LeftButton);
    };
    ASSERT_EQ(PrintFromMenu(), TPrintJobResult::Cancelled);
    form->ReportPrint->OnBeforePrintPage = nullptr;
    EXPECT_EQ(pages, 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    ASSERT_EQ(prompts.CallCount(), 2);
    EXPECT_EQ(prompts.LastCall().Text,
              QStringLiteral("打印已取消，没有写入文件“%1”，原有的文件保持不变。").arg(path));
    EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
}
