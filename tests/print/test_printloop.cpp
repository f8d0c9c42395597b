#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include <iterator>

#include "model/SheetModel.h"
#include "platform/Exception.h"
#include "platform/print/PrintDevice.h"
#include "platform/Prompts.h"
#include "platform/canvas/RecordingCanvas.h"
#include "platform/print/UnitConversions.h"
#include "print/VorPrint.h"

namespace {
// A progress window stand-in: runs the work at once and notes what it saw.
class FakeProgress : public TPrintProgress
{
public:
    void Run(int maximum, const std::function<void()> &work) override
    {
        Maximum = maximum;
        work();
    }
    void Advance() override
    {
        ++Steps;
        if (OnAdvance)
            OnAdvance();
    }
    void Close(bool cancelled) override { Closed.append(cancelled); }

    int Maximum = -1;
    int Steps = 0;
    QList<bool> Closed;
    std::function<void()> OnAdvance;
};

// A sheet of three pages on a 600 dpi recording printer; every page footer
// names its page, so the page order reads off the recorded pages.
class PrintLoopTest : public ::testing::Test
{
protected:
    PrintLoopTest()
    {
        device = static_cast<RecordingPrintDevice *>(PrintDevice::Select(std::make_unique<RecordingPrintDevice>(600)));
        sheet.SetGridType(gtExcel);
        sheet.SetRows(27);
        sheet.SetCols(5);
        for (int r = 0; r < 27; ++r)
            sheet.SetRowHeight(r, 100);
        for (int c = 0; c < 5; ++c)
            sheet.SetColWidth(c, 100);
        print.SetSheet(&sheet);
        print.SetShowProgress(false);
        print.SetDirectToPrinter(true);
        TFooterParams footer;
        footer.MiddleText = QStringLiteral("<[PAGE#]/[TOTALPAGES]>");
        print.SetPageFooter(footer);
    }
    ~PrintLoopTest() override { PrintDevice::Select(nullptr); }

    // The page numbers printed, in order ("" for a page left empty).
    QStringList PrintedPages() const
    {
        QStringList pages;
        for (const RecordingPrintDevice::Page &page : device->Pages()) {
            QString number;
            for (const RecordingCanvas::Call &call : page.Calls->CallsNamed(QStringLiteral("DrawText"))) {
                const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^<(\\d+)/3>$")).match(call.Text);
                if (m.hasMatch())
                    number = m.captured(1);
            }
            pages.append(number);
        }
        return pages;
    }

    RecordingPrintDevice *device = nullptr;
    TSheetModel sheet;
    TVorPrint print;
};
} // namespace

TEST_F(PrintLoopTest, CopiesCollationPageListsAndOddEvenPages)
{
    ASSERT_EQ(print.PageCount(), 3);
    struct Case
    {
        int copies;
        bool collate;
        const char *range;
        int pageSet;
        QStringList pages;
    };
    const Case cases[] = {
        {1, true, "", 0, {"1", "2", "3"}},
        {2, true, "", 0, {"1", "2", "3", "1", "2", "3"}},
        {2, false, "", 0, {"1", "1", "2", "2", "3", "3"}},
        {0, true, "", 0, {"1", "2", "3"}},
        {1, true, "2-", 2, {"2"}},
        {1, true, " 3 , 1", 0, {"1", "3"}},
        {1, true, "", 1, {"1", "3"}},
        {2, true, "2,2", 0, {"2", "2"}},
        {1, true, "1-999999999", 0, {"1", "2", "3"}},
        {1, true, "5-3", 0, {""}},
        {1, true, "7-9", 0, {""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range);
        print.Copies = c.copies;
        print.Collate = c.collate;
        print.PageRange = QString::fromUtf8(c.range);
        print.PageSet = quint8(c.pageSet);
        print.RunPrintJob();
        EXPECT_EQ(PrintedPages(), c.pages);
        EXPECT_EQ(device->Aborted(), 0);
    }
    EXPECT_EQ(device->Documents(), int(std::size(cases)));
}

TEST(PageList, ClampsToTheExistingPagesAndKeepsASet)
{
    using Pages = std::set<int>;
    EXPECT_EQ(TVorPrint::ParsePageList(QString(), 5), std::nullopt);
    EXPECT_EQ(TVorPrint::ParsePageList(QStringLiteral("  "), 5), std::nullopt);
    EXPECT_EQ(TVorPrint::ParsePageList(QStringLiteral("1,3,5-12"), 7), (Pages{1, 3, 5, 6, 7}));
    EXPECT_EQ(TVorPrint::ParsePageList(QStringLiteral("3-"), 5), (Pages{3, 4, 5}));
    EXPECT_EQ(TVorPrint::ParsePageList(QStringLiteral("0-2"), 5), (Pages{1, 2}));
    EXPECT_EQ(TVorPrint::ParsePageList(QStringLiteral("5-3"), 5), Pages{});
    // Read left to right, a second "-" starts the range again at its number.
    EXPECT_EQ(TVorPrint::ParsePageList(QStringLiteral("1-3-5"), 9), (Pages{3, 4, 5}));
    EXPECT_EQ(TVorPrint::ParsePageList(QStringLiteral("2,1-3-5,8"), 9), (Pages{2, 3, 4, 5, 8}));
    EXPECT_EQ(TVorPrint::ParsePageList(QStringLiteral("1-2147483647"), 2), (Pages{1, 2}));
    for (const char *bad : {"a", "1,,2", "1-x", "-1", "99999999999", "1;2"})
        EXPECT_THROW(TVorPrint::ParsePageList(QString::fromUtf8(bad), 5), EConvertError) << bad;
}

TEST_F(PrintLoopTest, ABadPageListAbortsTheDocumentAndSaysWhy)
{
    ScriptedPrompts prompts;
    int finished = 0;
    print.OnPrintFinish = [&](TVorPrint *) { ++finished; };
    print.PageRange = QStringLiteral("1-x");
    print.RunPrintJob();
    EXPECT_EQ(device->Aborted(), 1);
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
    EXPECT_TRUE(prompts.LastCall().Text.contains(QStringLiteral("“x”不是有效的页码"))) << prompts.LastCall().Text.toStdString();
    EXPECT_GE(finished, 1);
    EXPECT_FALSE(device->Printing());
}

TEST_F(PrintLoopTest, ProgressAdvancesPerPageAndClosesAsCancelledWhenAborted)
{
    FakeProgress progress;
    print.SetProgress(&progress);
    print.SetShowProgress(true);
    print.RunPrintJob();
    EXPECT_EQ(progress.Maximum, 3);
    EXPECT_EQ(progress.Steps, 3);
    EXPECT_EQ(progress.Closed, QList<bool>{false});
    EXPECT_EQ(device->Aborted(), 0);

    progress.Steps = 0;
    progress.OnAdvance = [&] {
        if (progress.Steps == 2)
            print.Abort();
    };
    ScriptedPrompts prompts;
    print.RunPrintJob();
    EXPECT_EQ(progress.Closed, (QList<bool>{false, true}));
    EXPECT_EQ(device->Aborted(), 1);
    EXPECT_EQ(PrintedPages(), QStringList{"1"});
    EXPECT_FALSE(print.GetAborted()) << "the next job starts afresh";
    // The cancel is told.
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("打印已取消。"));

    // An error inside the loop closes the window as cancelled, never done.
    prompts.Reset();
    progress.OnAdvance = nullptr;
    print.PageRange = QStringLiteral("x");
    print.RunPrintJob();
    EXPECT_EQ(progress.Closed.last(), true);
    EXPECT_EQ(device->Aborted(), 2);
    EXPECT_EQ(prompts.CallCount(), 1);
}

TEST_F(PrintLoopTest, PrintRequestsRunFromTheEventLoop)
{
    int before = 0, after = 0;
    print.OnBeforePrint = [&](TVorPrint *) { ++before; };
    print.OnAfterPrint = [&](TVorPrint *) { ++after; };
    print.Print();
    print.Print();
    EXPECT_EQ(before, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);
    EXPECT_EQ(device->Documents(), 2);
}

// A job whose pages cannot be laid out (repeated rows higher than the page)
// still ends with OnAfterPrint after its OnBeforePrint, prints nothing, and
// tells the user why.
TEST_F(PrintLoopTest, AJobWhoseLayoutFailsStillEndsWithOnAfterPrint)
{
    ScriptedPrompts prompts;
    QStringList events;
    print.OnBeforePrint = [&](TVorPrint *) { events << QStringLiteral("before"); };
    print.OnAfterPrint = [&](TVorPrint *) { events << QStringLiteral("after %1").arg(prompts.CallCount()); };
    print.SetTitleRows(20);
    print.Print();
    QCoreApplication::processEvents();
    EXPECT_EQ(events, (QStringList{"before", "after 0"}));
    EXPECT_EQ(device->Documents(), 0);
    EXPECT_EQ(print.GetJobResult(), TPrintJobResult::Failed);
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text,
              QStringLiteral("The total row height specified by the \"TitleRows\" property is too High"));

    // The next job, laid out, pairs its events as always.
    events.clear();
    print.SetTitleRows(1);
    print.Print();
    QCoreApplication::processEvents();
    EXPECT_EQ(events, (QStringList{"before", "after 1"}));
    EXPECT_EQ(device->Documents(), 1);
}

// When the job and the after-print handler both fail, the job's own failure
// is what reaches the user; the handler's reaches the user only when the job
// itself went well. The handler runs in every case.
TEST_F(PrintLoopTest, AJobsOwnFailureOutlivesAnAfterPrintHandlerThatThrows)
{
    const QString layoutFailure =
        QStringLiteral("The total row height specified by the \"TitleRows\" property is too High");
    const QString handlerFailure = QStringLiteral("after print failed");
    const struct
    {
        const char *Name;
        bool LayoutFails;
        bool HandlerThrows;
        QStringList Shown;
    } cases[] = {
        {"both fail", true, true, {layoutFailure}},
        {"only the handler fails", false, true, {handlerFailure}},
        {"only the job fails", true, false, {layoutFailure}},
        {"neither fails", false, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptedPrompts prompts;
        int afterPrints = 0;
        print.OnAfterPrint = [&](TVorPrint *) {
            ++afterPrints;
            if (c.HandlerThrows)
                throw Exception(handlerFailure);
        };
        print.SetTitleRows(c.LayoutFails ? 20 : 1);
        print.Print();
        QCoreApplication::processEvents();
        EXPECT_EQ(afterPrints, 1);
        QStringList shown;
        for (const ScriptedPrompts::Call &call : prompts.Calls())
            shown << call.Text;
        EXPECT_EQ(shown.join(u'|').toStdString(), c.Shown.join(u'|').toStdString());
        // Called straight, the job throws what the user would have been shown.
        afterPrints = 0;
        if (c.Shown.isEmpty()) {
            EXPECT_NO_THROW(print.RunPrintJob());
        } else {
            try {
                print.RunPrintJob();
                ADD_FAILURE() << "nothing thrown";
            } catch (const Exception &error) {
                EXPECT_EQ(std::string(error.what()), c.Shown.first().toStdString());
            }
        }
        EXPECT_EQ(afterPrints, 1);
    }
}

TEST_F(PrintLoopTest, PagesThroughPageImagesFillTheFrameInScreenPixels)
{
    print.SetDirectToPrinter(false);
    print.RunPrintJob();
    ASSERT_EQ(device->Pages().size(), 3);
    // 15 mm margins are 354 printer pixels at 600 dpi; A4 is 4961 x 7016.
    const QRect frame(354, 354, 4961 - 708, 7016 - 708);
    for (const RecordingPrintDevice::Page &page : device->Pages()) {
        EXPECT_EQ(page.ImageTargets, QList<QRect>{frame});
        EXPECT_EQ(page.ImageSizes, QList<QSize>{QSize(int(frame.width() / 6.25), int(frame.height() / 6.25))});
    }
    EXPECT_DOUBLE_EQ(print.GetScaleX(), 1.0);
}

TEST(PrinterPaper, UnprintableEdgesWidenTheMarginsAndCustomPaperKeepsItsPortraitSize)
{
    RecordingPrintDevice *device =
        static_cast<RecordingPrintDevice *>(PrintDevice::Select(std::make_unique<RecordingPrintDevice>(600, QPoint(400, 300))));
    TVorPrint print;
    EXPECT_EQ(print.PageFrame(), QRect(400, 354, 4961 - 800, 7016 - 708));

    print.SetPageSize(DMPAPER_USER);
    print.SetPageWidth(210);
    print.SetPageHeight(297);
    print.SetOrientation(poLandscape);
    print.ApplyPaperSettings();
    EXPECT_EQ(device->DeviceMode().PaperLength, 2970);
    EXPECT_EQ(device->DeviceMode().PaperWidth, 2100);
    EXPECT_EQ(device->DeviceMode().Orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(device->PageSizePx(), QSize(7016, 4961));
    print.ReadPrinterSettings();
    EXPECT_EQ(print.GetPageWidth(), 210);
    EXPECT_EQ(print.GetPageHeight(), 297);
    print.ApplyPaperSettings();
    EXPECT_EQ(device->DeviceMode().PaperLength, 2970) << "no swap on a round trip";
    EXPECT_EQ(print.PaperWidthPx(), 1123);

    print.SetPageSize(DMPAPER_A4);
    print.SetOrientation(poPortrait);
    print.ApplyPaperSettings();
    EXPECT_EQ(device->DeviceMode().Fields & (DM_PAPERLENGTH | DM_PAPERWIDTH), 0u);
    EXPECT_EQ(PrinterPageWidthPx(), 4961);
    PrintDevice::Select(nullptr);
}

// A template's paper of its own size goes into the device mode's 16-bit
// tenths of a millimetre held to what they (and the printer) take, never
// wrapped round: 3,277 mm is not A4 (-32,766 tenths), 100,000 mm not 1,696
// mm, -70,000 mm not 2,089.6 mm.
TEST(PrinterPaper, CustomSizesAreHeldToWhatTheDeviceModeTakesNeverWrapped)
{
    RecordingPrintDevice *device =
        static_cast<RecordingPrintDevice *>(PrintDevice::Select(std::make_unique<RecordingPrintDevice>(600)));
    TVorPrint print;
    struct Case
    {
        int WidthMM, HeightMM;
        int WidthTenths, LengthTenths;
    };
    const Case cases[] = {
        {210, 297, 2100, 2970},      {3276, 3277, 32760, 32767}, {210, 100000, 2100, 32767},
        {100000, 100000, 32767, 32767}, {210, -70000, 2100, 0},
    };
    print.SetPageSize(DMPAPER_USER);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.WidthMM << " x " << c.HeightMM << " mm");
        print.SetPageWidth(c.WidthMM);
        print.SetPageHeight(c.HeightMM);
        print.ApplyPaperSettings();
        EXPECT_EQ(device->DeviceMode().PaperSize, DMPAPER_USER);
        EXPECT_EQ(device->DeviceMode().PaperWidth, c.WidthTenths);
        EXPECT_EQ(device->DeviceMode().PaperLength, c.LengthTenths);
    }
    // The longest paper there can be is what prints.
    print.SetPageWidth(210);
    print.SetPageHeight(100000);
    EXPECT_EQ(print.PaperHeightPx(), int(RoundHalfAway(3276.7L / 25.4L * 96)));
    PrintDevice::Select(nullptr);
}

TEST_F(PrintLoopTest, APageWhosePaintingFailsPutsNothingOnThePaper)
{
    ScriptedPrompts prompts;
    print.SetDirectToPrinter(false);
    for (int r = 0; r < 27; ++r)
        sheet.EnsureCell(r, 0)->SetText(QStringLiteral("row %1").arg(r));
    int failingPage = 0;
    sheet.Events().OnDrawCell = [&](TObject *, int row, int, Canvas &, const QRect &, bool &) {
        if (row == 26) {
            failingPage = device->Pages().size();
            throw Exception(QStringLiteral("handler failed"));
        }
    };
    print.RunPrintJob();

    EXPECT_EQ(device->Aborted(), 1);
    EXPECT_EQ(prompts.CallCount(), 1);
    ASSERT_EQ(failingPage, 3);
    ASSERT_EQ(device->Pages().size(), 3);
    // The pages before it were played onto the paper whole; the failing one
    // left no half-drawn page behind.
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(device->Pages()[page].ImageCalls) << page;
        EXPECT_FALSE(device->Pages()[page].ImageCalls->CallsNamed(QStringLiteral("TextRect")).isEmpty()) << page;
    }
    EXPECT_FALSE(device->Pages()[2].ImageCalls);
}
