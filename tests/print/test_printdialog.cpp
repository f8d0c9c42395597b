/*
 * Drives the print-setup dialog and the progress window against a recording printer, with scripted
 * answers standing in for the user. An answer is queued with AnswerDialog before the call that
 * opens the dialog, and it runs while that dialog is up. The progress tests share a fixture
 * holding a three-page sheet: RunPrintJob opens the progress window, the scripted answer processes
 * events so that the print loop runs, and page handlers act in the middle of the job. Results are
 * then read from the job result, the device's counters and the recorded prompts. The selected
 * printer is global state, so tests set it first, and the fixture clears it at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "CupsScheduler.h"
#include "model/SheetModel.h"
#include "platform/print/PrintDevice.h"
#include "platform/Prompts.h"
#include "print/PrintSetting.h"
#include "print/PrinterChoice.h"
#include "print/PrnProgressForm.h"
#include "print/VorPrint.h"

namespace {
// Ownership passes to PrintDevice and the caller gets a plain pointer for inspection. Treat that
// pointer as stale once another device is selected. The cast holds because Select hands back the
// device just given to it.
RecordingPrintDevice *SelectRecording()
{
    return static_cast<RecordingPrintDevice *>(PrintDevice::Select(std::make_unique<RecordingPrintDevice>(96)));
}

// Three pages of ten 100-pixel rows on a 96-dpi printer, printed behind the
// progress window.
class ProgressTest : public ::testing::Test
{
protected:
    // 27 rows at ten to a page split into 10, 10 and 7, so the last page is a short one and a
    // single copy has 3 pages.
    ProgressTest()
    {
        device = SelectRecording();
        sheet.SetRows(27);
        sheet.SetCols(2);
        for (int r = 0; r < 27; ++r)
            sheet.SetRowHeight(r, 100);
        print.SetSheet(&sheet);
        print.SetDirectToPrinter(true);
    }
    // The selection outlives the fixture, so it is cleared here to keep this device from becoming
    // the next test's current printer.
    ~ProgressTest() override { PrintDevice::Select(nullptr); }

    // The progress window once it shows: lets it start the print loop.
    static int LetItRun(QDialog &d)
    {
        // The print loop runs inside this call, so by the time the result is read the job has
        // finished or been cancelled.
        QCoreApplication::processEvents();
        return d.result();
    }

    ScriptedPrompts prompts;
    RecordingPrintDevice *device = nullptr;
    // Declared before print, which keeps a pointer to it: members are destroyed in reverse order,
    // so the sheet outlives its user.
    TSheetModel sheet;
    TVorPrint print;
};
} // namespace

// The printers offered: the current one, the queues CUPS lists (none here)
// and the PDF printer, which asks for its file when a job starts, not when it
// is chosen. Cancelling keeps the printer that was current.
TEST(PrintDialog, ListsThePrintersAndKeepsTheCurrentOneWhenCancelled)
{
    TNoCupsScheduler noScheduler;
    PrintDevice::SetPrintersInstalled(true);
    ScriptedPrompts prompts;
    RecordingPrintDevice *device = SelectRecording();
    const QStringList expected{QStringLiteral("Recording"), TPrinterChoice::PdfEntryText()};
    // Cancelling has to come first: it leaves the recording printer current, so the second pass
    // finds the same two entries with index 0 chosen. Accepting switches to the PDF printer and
    // would change the list.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "cancelled");
        TfrmPrintSetting dialog;
        QStringList items;
        for (int i = 0; i < dialog.CB1->count(); ++i)
            items << dialog.CB1->itemText(i);
        EXPECT_EQ(items, expected);
        EXPECT_EQ(dialog.CB1->currentIndex(), 0);
        EXPECT_EQ(dialog.CB2->count(), 3);
        EXPECT_EQ(dialog.E1->value(), 1);
        EXPECT_TRUE(dialog.RB1->isChecked());
        // Picks the last entry, the PDF printer, in both passes; just the closing button differs,
        // so a changed printer can come from nothing but accepting.
        prompts.AnswerDialog([&](QDialog &d) {
            dialog.CB1->setCurrentIndex(dialog.CB1->count() - 1);
            (ok ? dialog.Button1 : dialog.Button2)->click();
            return d.result();
        });
        EXPECT_EQ(dialog.ShowModal() == QDialog::Accepted, ok);
        EXPECT_EQ(dialog.PrinterChanged(), ok);
        if (!ok) {
            EXPECT_EQ(PrintDevice::Current(), device);
        }
    }
    ASSERT_NE(PrintDevice::Current(), nullptr);
    EXPECT_EQ(PrintDevice::Current()->Kind(), PrintDevice::TKind::PdfFile);
    EXPECT_TRUE(PrintDevice::Current()->AsksFileName());
    EXPECT_TRUE(prompts.FileCalls().isEmpty()) << "the file is asked for by the job";

    // The PDF printer is the current printer the next time.
    TfrmPrintSetting again;
    EXPECT_EQ(again.CB1->currentText(), TPrinterChoice::PdfEntryText());
    // The PDF printer is now both the current printer and the standing entry, yet it is listed
    // once.
    EXPECT_EQ(again.CB1->count(), 1);
    PrintDevice::Select(nullptr);
    TfrmPrintSetting none;
    EXPECT_EQ(none.CB1->count(), 1);
    EXPECT_EQ(none.CB1->currentIndex(), 0) << "the default printer, or the PDF printer without one";
    // With no printers installed even the PDF entry disappears, unlike the case above where there
    // was just no current printer.
    PrintDevice::SetPrintersInstalled(false);
    TfrmPrintSetting nothing;
    EXPECT_EQ(nothing.CB1->count(), 0);
    EXPECT_FALSE(nothing.PropButton->isEnabled());
}

TEST(PrintDialog, RangeEditCollatePictureAndOptionsInAndOut)
{
    ScriptedPrompts prompts;
    TfrmPrintSetting dialog;
    // Zero copies is raised to 1.
    dialog.SetCopies(0);
    EXPECT_EQ(dialog.Copies(), 1);
    // The page set is an index into CB2's three entries, so 2 is the last one.
    dialog.SetPageSet(2);
    EXPECT_EQ(dialog.CB2->currentText(), QStringLiteral("偶数页"));
    // An open-ended range is kept as typed, and setting it also switches the kind to prRange.
    dialog.SetPageRange(QStringLiteral("3-"));
    EXPECT_EQ(dialog.PageRangeKind(), TfrmPrintSetting::prRange);
    EXPECT_EQ(dialog.PageRangeText(), QStringLiteral("3-"));

    // SetPageRange left the range chosen, so another button is checked first; otherwise the check
    // on RB3 would pass without the focus event doing anything.
    dialog.RB1->setChecked(true);
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(dialog.E2, &focus);
    EXPECT_TRUE(dialog.RB3->isChecked()) << "entering the range edit chooses the range";

    dialog.show();
    // The preview picture is compared with itself across two clicks: it must differ after the
    // first and match exactly after the second.
    const QImage collated = dialog.PB1->grab().toImage();
    dialog.CollateCB->click();
    EXPECT_FALSE(dialog.Collate());
    const QImage uncollated = dialog.PB1->grab().toImage();
    EXPECT_NE(collated, uncollated);
    dialog.CollateCB->click();
    EXPECT_EQ(dialog.PB1->grab().toImage(), collated);
    EXPECT_FALSE(dialog.PropButton->isEnabled());
}

TEST_F(ProgressTest, TheWindowRunsTheLoopAndCountsEveryPageVisited)
{
    print.Copies = 2;
    print.Collate = true;
    QStringList labels;
    // The label is read during the job because the window no longer exists once RunPrintJob
    // returns.
    print.OnAfterPrintPage = [&](TVorPrint *, int, int) {
        labels << TfrmPrnProgress::Instance()->lblProgress->text();
    };
    prompts.AnswerDialog([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("正在准备报表"));
        EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(static_cast<TfrmPrnProgress &>(d).lblProgress->text(), QString()) << "nothing printed yet";
        return LetItRun(d);
    });
    print.RunPrintJob();
    // Two copies of three pages make six visits: the first number counts visits up to 6 while the
    // second stays at the sheet's 3 pages.
    EXPECT_EQ(labels.last(), QStringLiteral("正在打印报表： 6/3"));
    EXPECT_EQ(labels.first(), QStringLiteral("正在打印报表： 1/3"));
    EXPECT_EQ(print.GetJobResult(), TPrintJobResult::Printed);
    EXPECT_EQ(device->Documents(), 1);
    EXPECT_EQ(device->Aborted(), 0);
    EXPECT_EQ(device->Pages().size(), 6);
    EXPECT_EQ(TfrmPrnProgress::Instance(), nullptr) << "the window goes when the job ends";
}

// The cancel button aborts the document and the job ends as cancelled, never
// as printed: during the loop, before it began, and for a PDF file (which is
// then not left behind half-written).
TEST_F(ProgressTest, CancellingAbortsTheDocumentAndReportsTheJobCancelled)
{
    print.OnAfterPrintPage = [&](TVorPrint *, int pageNo, int) {
        if (pageNo == 1)
            TfrmPrnProgress::Instance()->btnCancel->click();
    };
    // -1 is neither Rejected (0) nor Accepted (1), so an answer that never ran cannot pass for a
    // cancelled window.
    int result = -1;
    prompts.AnswerDialog([&](QDialog &d) { return result = LetItRun(d); });
    print.RunPrintJob();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(print.GetJobResult(), TPrintJobResult::Cancelled);
    EXPECT_EQ(device->Aborted(), 1);
    // The click comes after page 1 was drawn, so that page stays recorded and page 2 is never
    // started.
    EXPECT_EQ(device->Pages().size(), 1);
    EXPECT_FALSE(device->Printing());
    // The abort flag is down again after the job, while the job result still says cancelled.
    EXPECT_FALSE(print.GetAborted());

    print.OnAfterPrintPage = nullptr;
    int started = 0;
    print.OnBeforePrintPage = [&](TVorPrint *, int, int) { ++started; };
    // Clicks before any events are processed, so the loop meets the cancellation before its first
    // page. The device is the same as before, which is why its abort count reaches 2.
    prompts.AnswerDialog([&](QDialog &d) {
        static_cast<TfrmPrnProgress &>(d).btnCancel->click();
        return LetItRun(d);
    });
    print.RunPrintJob();
    EXPECT_EQ(started, 0);
    EXPECT_EQ(print.GetJobResult(), TPrintJobResult::Cancelled);
    EXPECT_EQ(device->Aborted(), 2);
    EXPECT_FALSE(device->Printing());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cancelled.pdf"));
    PrintDevice::Select(PrintDevice::PdfFile(pdf));
    // Cancels as page 2 is about to start, when page 1 has already gone to the PDF device.
    print.OnBeforePrintPage = [&](TVorPrint *, int pageNo, int) {
        if (pageNo == 2)
            TfrmPrnProgress::Instance()->btnCancel->click();
    };
    prompts.AnswerDialog(LetItRun);
    print.RunPrintJob();
    EXPECT_EQ(print.GetJobResult(), TPrintJobResult::Cancelled);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("打印已取消，没有写入文件“%1”。").arg(pdf));
}

// The progress window takes the keyboard from the window the user was typing
// in: Return and a space go nowhere, Esc and a click on 取消 cancel, and a
// cancelled job says so.
TEST_F(ProgressTest, OnlyEscOrAClickCancelsAndACancelledJobIsTold)
{
    const struct
    {
        const char *Name;
        int Key; // 0: a click on 取消
        TPrintJobResult Result;
    } cases[] = {
        {"Return", Qt::Key_Return, TPrintJobResult::Printed},
        {"Enter", Qt::Key_Enter, TPrintJobResult::Printed},
        {"a space", Qt::Key_Space, TPrintJobResult::Printed},
        {"Esc", Qt::Key_Escape, TPrintJobResult::Cancelled},
        {"a click on 取消", 0, TPrintJobResult::Cancelled},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears the calls of the previous case, so the counts below belong to this job alone.
        prompts.Reset();
        print.OnAfterPrintPage = [&](TVorPrint *, int pageNo, int) {
            if (pageNo != 1)
                return;
            TfrmPrnProgress *window = TfrmPrnProgress::Instance();
            // A failed ASSERT here leaves just this handler; the job and the test carry on.
            ASSERT_TRUE(window);
            if (c.Key == 0) {
                QTest::mouseClick(window->btnCancel, Qt::LeftButton);
                return;
            }
            // Where the window system sends a key: the window's focus.
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key(c.Key));
        };
        prompts.AnswerDialog(LetItRun);
        print.RunPrintJob();
        print.OnAfterPrintPage = nullptr;
        EXPECT_EQ(print.GetJobResult(), c.Result);
        if (c.Result == TPrintJobResult::Printed) {
            EXPECT_EQ(prompts.CallCount(), 0);
            EXPECT_EQ(device->Pages().size(), 3);
        } else {
            ASSERT_EQ(prompts.CallCount(), 1);
            EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("打印已取消。"));
            EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
        }
        // A new device for the next case, so that the 3 pages expected there cannot include pages
        // from this one.
        device = SelectRecording();
    }
}

TEST_F(ProgressTest, RequestsArrivingWhilePrintingWaitForTheJob)
{
    int previews = 0;
    print.OnBeforePreview = [&](TVorPrint *) { ++previews; };
    // An empty handler takes the place of showing the preview, so the request can be counted
    // without a window opening.
    print.ShowPreview = [](TVorPrint *, bool) {};
    print.OnAfterPrintPage = [&](TVorPrint *, int pageNo, int) {
        if (pageNo == 1) {
            print.Preview();
            print.Print();
        }
        EXPECT_EQ(previews, 0) << "page " << pageNo;
    };
    // Two answers are queued because two progress windows will open: one for this job, one for the
    // print request that waits behind it.
    prompts.AnswerDialog(LetItRun);
    prompts.AnswerDialog(LetItRun);
    print.RunPrintJob();
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(device->Documents(), 1);
    // Removed before the waiting requests run; otherwise page 1 of the second job would ask for
    // another preview and print, and the zero-previews check would run again.
    print.OnAfterPrintPage = nullptr;
    // The waiting requests are delivered here, not at the end of RunPrintJob, which is why
    // previews was still 0 just above.
    QCoreApplication::processEvents();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(device->Documents(), 2) << "the print request waited and ran after";
}
