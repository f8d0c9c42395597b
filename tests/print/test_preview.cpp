/*
 * Drives the print preview window over a small sheet and checks paging, scrolling, zooming, page
 * set-up, printing and how it follows changes of its report. The fixture fills the sheet, binds
 * the window to the print component and lets queued events run; tests then click buttons, type, or
 * change the sheet and read the window's state. Dialogs are modal, so the answer to one is handed
 * to the scripted prompts before the call that opens it. New layouts and print jobs are queued, so
 * their results are looked at after processEvents(). The printer is chosen globally through
 * PrintDevice and is reset after each test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "model/SheetModel.h"
#include "platform/Color.h"
#include "platform/InputHold.h"
#include "platform/print/PrintDevice.h"
#include "platform/Prompts.h"
#include "platform/canvas/RecordingCanvas.h"
#include "print/PageSetupForm.h"
#include "print/PrintSetting.h"
#include "print/VorFlatCombo.h"
#include "print/VorFlatEdit.h"
#include "print/VorPreview.h"
#include "print/VorPrint.h"

// Without a printer the paper is 793 x 1122 screen pixels and 15 mm margins
// leave 680 x 1009 sheet pixels per page: rows of 100 pixels put 10 rows on
// a page.
namespace {
// Holds the sheet, the component and the window bound to them. With no device selected, tests run
// as on a machine without a printer.
class PreviewTest : public ::testing::Test
{
protected:
    PreviewTest()
    {
        sheet.SetGridType(gtExcel);
        print.SetSheet(&sheet);
        print.SetShowProgress(false);
        print.SetDirectToPrinter(true);
    }
    // The selected device is global and would carry over into the next test. The window is closed
    // first, while the device it was laid out for is still there.
    ~PreviewTest() override
    {
        preview.reset();
        PrintDevice::Select(nullptr);
    }

    // rows rows of height pixels in 3 columns; every cell names its row.
    void Rows(int rows, int height)
    {
        sheet.SetRows(rows);
        sheet.SetCols(3);
        // Groups the many cell and height changes into one update.
        sheet.BeginUpdate();
        for (int r = 0; r < rows; ++r) {
            sheet.SetRowHeight(r, height);
            sheet.EnsureCell(r, 0)->SetText(QStringLiteral("R%1").arg(r + 1));
        }
        sheet.EndUpdate();
        for (int c = 0; c < 3; ++c)
            sheet.SetColWidth(c, 150);
        // Makes the next count use the new rows whatever was cached before.
        print.InvalidatePages();
    }

    // Replaces any window opened before. The old one closes at the assignment, before Bind(), so
    // the zoom it gives back on closing is in place when the new window binds. A reference from an
    // earlier call no longer holds.
    TfrmVorPreview &Open(QSize size = QSize(900, 700))
    {
        preview = std::make_unique<TfrmVorPreview>();
        preview->Bind(print);
        preview->resize(size);
        preview->show();
        // Lets the show and resize events and any queued layout run before the test looks at the
        // window.
        QCoreApplication::processEvents();
        return *preview;
    }

    // The page total a fresh pagination gives for the component as it is.
    int FreshCount()
    {
        print.InvalidatePages();
        return print.PageCount();
    }

    // Stands in for the user: it runs the prepared answer when a dialog opens and records message
    // boxes. Declared first, it outlives the window.
    ScriptedPrompts prompts;
    TSheetModel sheet;
    TVorPrint print;
    // Declared last so that it is destroyed before the component and the sheet it shows.
    std::unique_ptr<TfrmVorPreview> preview;
};

} // namespace

TEST_F(PreviewTest, ShowsTheFirstPageOnAGreyGroundWithFrameAndShadow)
{
    // Ten rows of 100 fit into 1009 pixels, so 27 rows make pages of 10, 10 and 7.
    Rows(27, 100);
    TfrmVorPreview &p = Open();
    EXPECT_EQ(p.PageTotal(), 3);
    EXPECT_EQ(p.PageNo(), 1);
    EXPECT_EQ(p.lblPage->text(), QStringLiteral("页 1/3 "));
    EXPECT_EQ(p.PageEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(p.PaperSize(), QSize(793, 1122));
    EXPECT_EQ(p.PagePanel->PageScreenSize(), QSize(793, 1122));
    EXPECT_EQ(p.PrintZoomBox->currentText(), QStringLiteral("100%"));

    const QRect page = p.PagePanel->PageRect();
    const QImage image = p.PagePanel->grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 2), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(page.left() - 1, page.top() + 50), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(page.left(), page.top() + 50), QColor(Qt::black)) << "the paper's edge";
    EXPECT_EQ(image.pixelColor(page.left() + 20, page.top() + 20), QColor(Qt::white)) << "inside the margin";
    // The page is 1122 pixels high and the window 700, so the shadow may lie below the panel; it
    // is checked just where the image reaches it.
    if (page.bottom() + 1 < image.height()) {
        EXPECT_EQ(image.pixelColor(page.left() + 50, page.bottom() + 1), QColor(Qt::black)) << "the shadow";
    }
    // The first row's text sits inside the frame, 57 pixels in.
    bool ink = false;
    // 15 mm at 96 dots per inch is about 57 pixels. The search covers the first cell, 150 x 100,
    // and stops at the first dark pixel, so it depends neither on the font nor on the exact place
    // of the text.
    for (int y = page.top() + 57; y < page.top() + 57 + 100 && !ink; ++y)
        for (int x = page.left() + 57; x < page.left() + 57 + 150 && !ink; ++x)
            ink = image.pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(ink) << "row 1 is drawn in the page frame";
}

TEST_F(PreviewTest, PagingButtonsAndThePageEdit)
{
    Rows(5, 100);
    TfrmVorPreview &one = Open();
    EXPECT_EQ(one.PageTotal(), 1);
    EXPECT_EQ(one.lblPage->text(), QStringLiteral("页 1/1 "));
    for (QToolButton *b : {one.btnFirst, one.btnPrior, one.btnNext, one.btnLast})
        EXPECT_FALSE(b->isEnabled());

    Rows(27, 100);
    // Open() destroys the first window, so the reference to it must not be used from here on.
    TfrmVorPreview &p = Open();
    struct Step
    {
        // A pointer to member lets the table name a button without a window at hand.
        QToolButton *TfrmVorPreview::*button;
        int page;
    };
    // The third and sixth steps click a button that is disabled at the end of the report; the page
    // stays put. PgDown and PgUp move the page just as Next and Prior do.
    const Step steps[] = {{&TfrmVorPreview::btnNext, 2}, {&TfrmVorPreview::btnLast, 3}, {&TfrmVorPreview::btnNext, 3},
                          {&TfrmVorPreview::btnPrior, 2}, {&TfrmVorPreview::btnFirst, 1}, {&TfrmVorPreview::btnPrior, 1},
                          {&TfrmVorPreview::PgDown, 2}, {&TfrmVorPreview::PgUp, 1}};
    for (const Step &s : steps) {
        (p.*s.button)->click();
        EXPECT_EQ(p.PageNo(), s.page);
        EXPECT_EQ(p.PageEdit->text(), QString::number(s.page));
        EXPECT_EQ(p.btnFirst->isEnabled(), s.page != 1);
        EXPECT_EQ(p.btnLast->isEnabled(), s.page != 3);
    }

    struct Typed
    {
        const char *text;
        int page;
    };
    // Each entry starts from the page the one before left. "0", "4" and the empty text are no page
    // of three, so page 2 stays, and "x" leaves page 3.
    const Typed typed[] = {{"2", 2}, {"0", 2}, {"4", 2}, {"", 2}, {"3", 3}, {"x", 3}};
    for (const Typed &t : typed) {
        SCOPED_TRACE(t.text);
        // setText() goes past the key filter, so the check made on Return is tested even with "x".
        p.PageEdit->setText(QString::fromLatin1(t.text));
        QTest::keyClick(p.PageEdit, Qt::Key_Return);
        EXPECT_EQ(p.PageNo(), t.page);
    }
    // Only digits go into the page edit.
    p.PageEdit->clear();
    p.PageEdit->setFocus();
    QTest::keyClicks(p.PageEdit, QStringLiteral("a2b"));
    EXPECT_EQ(p.PageEdit->text(), QStringLiteral("2"));
}

// A 1,000-page report: opening paints the first page, turning paints only the
// page turned to, and no more than the cache's pages are kept.
TEST_F(PreviewTest, PagesArePaintedWhenShownAndKept)
{
    // A row of 1000 pixels fills a page, so 1000 rows make 1000 pages.
    Rows(1000, 1000);
    int painted = 0;
    // Called once for each page painted, which makes a page taken from the cache visible as a
    // count that does not move.
    print.OnBeforePrintPage = [&](TVorPrint *, int, int) { ++painted; };
    TfrmVorPreview &p = Open();
    EXPECT_EQ(p.PageTotal(), 1000);
    EXPECT_EQ(painted, 1);
    p.btnLast->click();
    p.PageEdit->setText(QStringLiteral("500"));
    p.GoToTypedPage();
    EXPECT_EQ(p.PageNo(), 500);
    // Page 1 on opening, the last page, then page 500.
    EXPECT_EQ(painted, 3);
    p.btnFirst->click();
    EXPECT_EQ(painted, 3) << "page 1 again comes from the cache";
    // Another view scale paints the page shown anew, every length scaled.
    p.ApplyScale(200);
    EXPECT_EQ(painted, 4);
    ASSERT_NE(p.PageImageShown(), nullptr);
    // Twice the 793 x 1122 paper.
    EXPECT_EQ(p.PageImageShown()->size(), QSize(1586, 2244));
    p.ApplyScale(100);
    // Going back to 100 % paints page 1 again: pages kept at the old scale did not survive the
    // change.
    EXPECT_EQ(painted, 5);
    for (int n = 2; n <= 40; ++n)
        p.NextPage();
    EXPECT_EQ(p.PageNo(), 40);
    // Page 1 is already painted, so turning to page 40 adds 39.
    EXPECT_EQ(painted, 5 + 39);
    EXPECT_EQ(p.PagesPainted(), painted);
    const qint64 pageBytes = p.PageImageShown()->sizeInBytes();
    // The division rounds down, since a page that fits the budget just in part is not kept.
    EXPECT_EQ(p.CachedPages(), int(TfrmVorPreview::CacheBytes / pageBytes)) << "the newest pages, within the budget";
    p.PageEdit->setText(QStringLiteral("39"));
    p.GoToTypedPage();
    // Page 39 was painted just before page 40 and is still kept, so the count stays at 5 + 39 =
    // 44.
    EXPECT_EQ(painted, 44);
}

TEST_F(PreviewTest, TheWheelScrollsThenTurnsThePageAndPausesAfterwards)
{
    Rows(27, 100);
    // A low window, so that the page is taller than the panel and there is something to scroll.
    TfrmVorPreview &p = Open(QSize(900, 500));
    QScrollBar *bar = p.VScrollBar;
    ASSERT_GT(bar->maximum(), 0);
    p.WheelStep(-120);
    // One notch of 120 scrolls three single steps; a negative delta moves down.
    EXPECT_EQ(bar->value(), 3 * bar->singleStep());
    // Reaching the bottom does not turn the page yet; it takes one more notch from there.
    while (bar->value() < bar->maximum())
        p.WheelStep(-120);
    EXPECT_EQ(p.PageNo(), 1);
    p.WheelStep(-120);
    EXPECT_EQ(p.PageNo(), 2);
    EXPECT_EQ(bar->value(), 0);
    p.WheelStep(-120);
    EXPECT_EQ(bar->value(), 0) << "page 2 stays at its top for a moment";
    EXPECT_TRUE(p.WheelBlocked());
    // The pause is ended by the timer, so the test waits its interval and a little more.
    QTest::qWait(p.WheelTimer->interval() + 100);
    EXPECT_FALSE(p.WheelBlocked());
    p.WheelStep(-120);
    EXPECT_EQ(bar->value(), 3 * bar->singleStep());
    p.WheelStep(120);
    EXPECT_EQ(bar->value(), 0);
    p.WheelStep(120);
    EXPECT_EQ(p.PageNo(), 1) << "wheel up at the top goes back a page";

    // Real wheel events over the panel take the same road.
    QWheelEvent wheel(QPointF(50, 50), p.PagePanel->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(p.PagePanel, &wheel);
    // Three steps from the top: going back a page has left page 1 at its top and started no pause,
    // or this event would have had no such effect.
    EXPECT_EQ(bar->value(), 3 * bar->singleStep());
}

TEST_F(PreviewTest, ViewScalesFromTheMenuAndTheMagnifier)
{
    // At 96 dots per inch this device gives paper 794 pixels wide, against 793 without a printer.
    PrintDevice::Select(std::make_unique<RecordingPrintDevice>(96));
    Rows(27, 100);
    TfrmVorPreview &p = Open();
    // A fixed width makes the page-width scale a known number: 800 less 20 for the border, over
    // 794.
    p.PagePanel->setFixedWidth(800);
    QCoreApplication::processEvents();
    ASSERT_EQ(p.PagePanel->width(), 800);
    ASSERT_EQ(p.PaperSize().width(), 794);

    struct Case
    {
        int tag;
        double scale;
    };
    const double wholePage = double(p.PagePanel->height() - 20) / p.PaperSize().height();
    // Tags 1 and 2 mean page width and whole page; the others are percentages. The 100 comes last
    // because the magnifier steps below start from it.
    const Case cases[] = {{200, 2.0}, {50, 0.5}, {1, 780.0 / 794}, {2, wholePage}, {100, 1.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        // The menu entries carry their tag as data, so they are found without depending on their
        // order or wording.
        for (QAction *action : p.ScaleMenu->actions()) {
            if (action->data().toInt() == c.tag)
                action->trigger();
        }
        EXPECT_DOUBLE_EQ(p.ViewScale(), c.scale);
        EXPECT_EQ(p.ScaleTag(), c.tag);
        EXPECT_EQ(p.PagePanel->PageScreenSize().width(), qRound(794 * c.scale));
    }

    // The magnifier is down: at 100 % it zooms out to the whole page, then in
    // again; up, a press drags the page.
    EXPECT_EQ(p.CursorKind(), 101);
    // Cursor kind 101 goes with a click that zooms out, and 100 with one that zooms in again; each
    // click swaps them.
    QTest::mouseClick(p.PagePanel, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(p.ScaleTag(), 2);
    EXPECT_EQ(p.CursorKind(), 100);
    QTest::mouseClick(p.PagePanel, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(p.ScaleTag(), 100);
    EXPECT_EQ(p.CursorKind(), 101);
    // Releases the magnifier; with kind 0 a press drags instead of zooming.
    p.btnZoomFlag->click();
    EXPECT_EQ(p.CursorKind(), 0);
    // Makes the page larger than the panel in both directions, so that both scroll bars have room
    // to move.
    p.ApplyScale(200);
    QTest::mousePress(p.PagePanel, Qt::LeftButton, {}, QPoint(300, 300));
    // A move carries no button of its own, but the left one must be among those held for it to
    // count as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(260, 250), p.PagePanel->mapToGlobal(QPointF(260, 250)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.PagePanel, &move);
    QTest::mouseRelease(p.PagePanel, Qt::LeftButton, {}, QPoint(260, 250));
    // The page follows the pointer: 300 - 260 = 40 to the left and 300 - 250 = 50 up.
    EXPECT_EQ(p.HScrollBar->value(), 40);
    EXPECT_EQ(p.VScrollBar->value(), 50);
    EXPECT_EQ(p.ScaleTag(), 200);
}

TEST_F(PreviewTest, ThePrintZoomBoxRepaginatesAndClosingRestoresTheZoom)
{
    Rows(27, 100);
    TfrmVorPreview &p = Open();
    struct Case
    {
        const char *typed;
        const char *shown;
        int zoom;
    };
    // A number is taken with or without the percent sign. Text, 0 and 100000 are refused and the
    // box goes back to the last zoom taken: 80 in the first four cases, 50 after that.
    const Case cases[] = {{"80", "80%", 80},  {"abc", "80%", 80}, {"0", "80%", 80},
                          {"50%", "50%", 50}, {"x%", "50%", 50},  {"100000", "50%", 50}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        p.PrintZoomBox->setEditText(QString::fromLatin1(c.typed));
        QTest::keyClick(p.PrintZoomBox->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(p.PrintZoomBox->currentText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(print.GetPrintZoom(), c.zoom);
        // The zoom reaches the sheet itself, which is why the preview has to give it back on
        // closing.
        EXPECT_EQ(sheet.GetZoomPercent(), c.zoom);
    }
    EXPECT_EQ(p.PageNo(), 1);
    const int atFifty = p.PageTotal();
    // At 50 % a row takes 50 pixels, so 20 go on a page and 27 need two.
    EXPECT_EQ(atFifty, 2);
    EXPECT_EQ(atFifty, FreshCount());
    // An item chosen from the list applies at once.
    p.PrintZoomBox->setCurrentIndex(p.PrintZoomBox->findText(QStringLiteral("200%")));
    // setCurrentIndex() does not emit activated(), the signal of a user's choice, so it is sent by
    // hand.
    Q_EMIT p.PrintZoomBox->activated(p.PrintZoomBox->currentIndex());
    EXPECT_EQ(print.GetPrintZoom(), 200);
    // At 200 % five rows of 200 fit down a page, so 27 need six. Two columns of 300 fit into 680,
    // so the third needs a second band.
    EXPECT_EQ(p.PageTotal(), 12) << "six pages down, two across";

    preview.reset();
    EXPECT_EQ(print.GetPrintZoom(), 100);
    EXPECT_EQ(sheet.GetZoomPercent(), 100);
    // The zoom alone would not mark the pages, but here they were counted at 200 %, so closing has
    // to.
    EXPECT_TRUE(print.GetPagesDirty()) << "pages counted at the preview's zoom are not the template's";
    EXPECT_EQ(print.PageCount(), 3);
}

// The page set-up and printing count the pages again at the print scale,
// whatever the view's scale: section texts measure the same, the total is a
// fresh pagination's.
TEST_F(PreviewTest, PaginatesAtThePrintScaleNotAtTheViewScale)
{
    PrintDevice::Select(std::make_unique<RecordingPrintDevice>(96));
    Rows(60, 55);
    TPageHeaderParams header;
    header.Text = QStringLiteral("超声检查报告单");
    header.Font.Size = 20;
    print.SetPageHeader(header);
    TFooterParams footer;
    footer.MiddleText = QStringLiteral("第[PAGE#]页 共[TOTALPAGES]页");
    print.SetPageFooter(footer);
    // Taken before a preview exists, as the measure for every count that follows.
    const int total = FreshCount();
    const std::vector<QRect> rects = print.PageRects();
    TfrmVorPreview &p = Open();
    ASSERT_EQ(p.PageTotal(), total);
    // A large scale, a very small one and page width, where section texts measured at the view's
    // scale could come out at different heights.
    for (int tag : {200, 10, 1}) {
        SCOPED_TRACE(tag);
        p.ApplyScale(tag);
        // The answer must be in place before PageSetupClick(), which returns after the dialog has
        // closed. The cast is unchecked, so the next dialog opened has to be the page set-up.
        prompts.AnswerDialog([](QDialog &d) {
            static_cast<TfrmPageSetup &>(d).btnOK->click();
            return d.result();
        });
        p.PageSetupClick();
        EXPECT_EQ(p.PageTotal(), total);
        EXPECT_EQ(print.PageRects(), rects);
        // Painting the view may scale the component; it must be back at 1 once the pages are
        // counted.
        EXPECT_DOUBLE_EQ(print.GetScaleX(), 1.0);
        EXPECT_DOUBLE_EQ(print.GetScaleY(), 1.0);
    }
}

TEST_F(PreviewTest, PageSetUpChangesPaperOrientationAndMarginsOrNothing)
{
    Rows(27, 100);
    {
        TfrmVorPreview &p = Open();
        // Without a printer a message box is shown in place of the dialog, which is why no dialog
        // title is recorded.
        p.btnPageSetup->click();
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("目前没有安装打印机"));
        EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
        EXPECT_TRUE(prompts.DialogTitles().isEmpty());
    }
    // Select() takes over the device and returns a pointer to it, through which the test looks at
    // what was sent to the printer.
    RecordingPrintDevice *device =
        static_cast<RecordingPrintDevice *>(PrintDevice::Select(std::make_unique<RecordingPrintDevice>(96)));
    TfrmVorPreview &p = Open();
    p.NextPage();
    prompts.AnswerDialog([](QDialog &d) {
        auto &setup = static_cast<TfrmPageSetup &>(d);
        EXPECT_EQ(setup.PaperCode(), DMPAPER_A4);
        // The margins are in hundredths of a millimetre: 1500 is 15 mm.
        EXPECT_EQ(setup.Margins(), (QList<int>{1500, 1500, 1500, 1500}));
        setup.btnCancel->click();
        return d.result();
    });
    p.PageSetupClick();
    EXPECT_EQ(p.PageNo(), 2) << "cancelled: nothing changes";

    prompts.AnswerDialog([](QDialog &d) {
        auto &setup = static_cast<TfrmPageSetup &>(d);
        setup.cbPaper->setCurrentIndex(setup.cbPaper->findData(11)); // A5
        setup.rbLandscape->setChecked(true);
        setup.edLeft->setValue(12.5);
        setup.edTop->setValue(12.51);
        setup.edRight->setValue(13.5);
        setup.edBottom->setValue(0);
        setup.btnOK->click();
        return d.result();
    });
    p.PageSetupClick();
    // The component keeps whole millimetres: 12.5 goes to the even 12, 12.51 to 13, 13.5 to the
    // even 14. The order is left, top, right, bottom.
    EXPECT_EQ(print.GetPageMargins(), (TPageMargins{12, 13, 14, 0})) << "hundredths of a millimetre, ties to even";
    EXPECT_EQ(print.GetOrientation(), poLandscape);
    EXPECT_EQ(print.GetPageSize(), 11);
    // Width and height stay those of the upright A5 sheet; the orientation is kept apart from
    // them.
    EXPECT_EQ(print.GetPageWidth(), 148);
    EXPECT_EQ(print.GetPageHeight(), 210);
    EXPECT_EQ(device->DeviceMode().PaperSize, 11);
    EXPECT_EQ(device->DeviceMode().Orientation, DMORIENT_LANDSCAPE);
    // On its side the paper is 210 x 148 mm, which at 96 dots per inch is 794 x 559 pixels.
    EXPECT_EQ(p.PaperSize(), QSize(794, 559));
    // A new paper starts again at page 1, unlike the cancelled dialog, which kept page 2.
    EXPECT_EQ(p.PageNo(), 1);
    EXPECT_EQ(p.PageTotal(), FreshCount());

    // Margins that leave no room are said in a message box, not thrown.
    prompts.AnswerDialog([](QDialog &d) {
        auto &setup = static_cast<TfrmPageSetup &>(d);
        // 150 + 150 mm is more than the 210 mm across the paper, so no print area is left.
        setup.edLeft->setValue(150);
        setup.edRight->setValue(150);
        setup.btnOK->click();
        return d.result();
    });
    const int boxes = prompts.CallCount();
    // Goes through the button, since it is the click that must end in a message box. The count
    // taken before it separates this box from the earlier one.
    p.btnPageSetup->click();
    ASSERT_EQ(prompts.CallCount(), boxes + 1);
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("可打印区域太小"));
}

// Where not even the PDF printer can be made, the print button says so and
// neither calls the component's method nor opens the dialog.
TEST_F(PreviewTest, WithoutAPrinterThePrintButtonSaysSo)
{
    Rows(27, 100);
    TfrmVorPreview &p = Open();
    int called = 0;
    // Installed to show that the printer is checked for before the method is called.
    print.CallPrintMethod = [&](TVorPrint *) { ++called; };
    p.btnPrint->click();
    EXPECT_EQ(called, 0);
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("目前没有安装打印机"));
    EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
    EXPECT_TRUE(prompts.DialogTitles().isEmpty());
}

TEST_F(PreviewTest, ThePrintButtonCallsTheComponentsMethodOrTheDialog)
{
    RecordingPrintDevice *device =
        static_cast<RecordingPrintDevice *>(PrintDevice::Select(std::make_unique<RecordingPrintDevice>(96)));
    Rows(27, 100);
    TfrmVorPreview &p = Open();
    int called = 0;
    // While this is set it takes the place of the print dialog; cleared further down, the same
    // button's path leads to the dialog.
    print.CallPrintMethod = [&](TVorPrint *sender) {
        EXPECT_EQ(sender, &print);
        ++called;
    };
    p.btnPrint->click();
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(prompts.DialogTitles().isEmpty());
    print.CallPrintMethod = nullptr;

    // Cancelled: no job, options as they were.
    prompts.AnswerDialog([](QDialog &d) {
        static_cast<TfrmPrintSetting &>(d).Button2->click();
        return d.result();
    });
    p.PrintClick();
    // Would run a queued job if the cancelled dialog had left one.
    QCoreApplication::processEvents();
    EXPECT_EQ(device->Documents(), 0);

    p.NextPage();
    prompts.AnswerDialog([](QDialog &d) {
        auto &dialog = static_cast<TfrmPrintSetting &>(d);
        EXPECT_EQ(dialog.CB1->currentText(), QStringLiteral("Recording"));
        EXPECT_EQ(dialog.Copies(), 1);
        EXPECT_TRUE(dialog.Collate());
        EXPECT_TRUE(dialog.RB1->isChecked());
        // Chooses the current page, so the range becomes "2", the page NextPage() went to.
        dialog.RB2->click();
        dialog.E1->setValue(2);
        dialog.CollateCB->click();
        dialog.Button1->click();
        return d.result();
    });
    p.PrintClick();
    EXPECT_EQ(prompts.DialogTitles().last(), QStringLiteral("打印"));
    EXPECT_EQ(print.PageRange, QStringLiteral("2"));
    EXPECT_EQ(print.Copies, 2);
    EXPECT_FALSE(print.Collate);
    // The dialog's choices are already in the component, but the job itself runs from the event
    // loop.
    EXPECT_EQ(device->Documents(), 0) << "the print request is posted";
    QCoreApplication::processEvents();
    EXPECT_EQ(device->Documents(), 1);
    // One page in two copies.
    EXPECT_EQ(device->Pages().size(), 2);
    EXPECT_EQ(print.GetJobResult(), TPrintJobResult::Printed);
    EXPECT_EQ(p.PageNo(), 2) << "the same printer: the pages stay as they were";

    // A range typed, odd pages, and the options shown again next time.
    prompts.AnswerDialog([](QDialog &d) {
        auto &dialog = static_cast<TfrmPrintSetting &>(d);
        EXPECT_EQ(dialog.Copies(), 2);
        EXPECT_FALSE(dialog.Collate());
        // Going into the range field must select its radio button; the event is sent by hand so
        // that this does not depend on the window having the focus.
        QFocusEvent focus(QEvent::FocusIn);
        QApplication::sendEvent(dialog.E2, &focus);
        EXPECT_TRUE(dialog.RB3->isChecked());
        dialog.E2->setText(QStringLiteral("1-3"));
        // The second entry limits the range to odd pages and arrives in the component as PageSet
        // 1.
        dialog.CB2->setCurrentIndex(1);
        dialog.E1->setValue(1);
        dialog.Button1->click();
        return d.result();
    });
    p.PrintClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(print.PageRange, QStringLiteral("1-3"));
    EXPECT_EQ(print.PageSet, 1);
    // Pages() covers the latest document alone: two copies before, pages 1 and 3 now.
    EXPECT_EQ(device->Pages().size(), 2) << "pages 1 and 3";
    EXPECT_EQ(device->Documents(), 2);
}

TEST_F(PreviewTest, ThePreviewJobShowsTheWindowModallyOrModeless)
{
    Rows(27, 100);
    QStringList events;
    print.OnBeforePreview = [&](TVorPrint *) { events << QStringLiteral("before"); };
    print.OnAfterPreview = [&](TVorPrint *) { events << QStringLiteral("after"); };
    print.OnPrintFinish = [&](TVorPrint *) { events << QStringLiteral("finish"); };
    // Disabling print has to reach the preview's button, which is checked inside the dialog.
    print.SetDisablePrint(true);
    // Here the dialog is the preview itself, so its state has to be checked inside the answer,
    // while it is open.
    prompts.AnswerDialog([&](QDialog &d) {
        auto &p = static_cast<TfrmVorPreview &>(d);
        EXPECT_EQ(p.windowTitle(), QStringLiteral("打印预览"));
        EXPECT_TRUE(p.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(p.PageTotal(), 3);
        EXPECT_EQ(p.PageNo(), 1);
        EXPECT_FALSE(p.btnPrint->isEnabled());
        events << QStringLiteral("shown");
        p.btnExit->click();
        EXPECT_TRUE(print.GetAborted()) << "closing stops a pagination in progress";
        return d.result();
    });
    print.Preview();
    // Preview() just queues the job; nothing has run until events are processed.
    EXPECT_TRUE(events.isEmpty());
    QCoreApplication::processEvents();
    // Each pagination adds a "finish"; how many there are does not matter here, so they are
    // dropped before the order is compared.
    events.removeAll(QStringLiteral("finish"));
    EXPECT_EQ(events, (QStringList{"before", "shown", "after"}));
    // The abort flag set by closing must be cleared when the job ends, or later counts would stop
    // at once.
    EXPECT_FALSE(print.GetAborted());

    // Modeless: the window outlives the job; once closed the component counts
    // pages again (a cancel request left behind would give none).
    print.SetModalPreview(false);
    // Runs the job directly instead of queueing it, so the window is there when the call returns.
    print.RunPreviewJob();
    // Turns null by itself when the window is destroyed, which is how the end of its life is seen.
    QPointer<TfrmVorPreview> window;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrmVorPreview *>(w); p && p->isVisible())
            window = p;
    ASSERT_TRUE(window);
    EXPECT_EQ(window->PageTotal(), 3);
    window->btnExit->click();
    // The closed window is deleted later, by an event of its own kind that is delivered here
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(print.GetAborted());
    EXPECT_EQ(FreshCount(), 3);
}

TEST(PreviewLifetime, AModelessPreviewGoesWithItsComponent)
{
    TSheetModel sheet;
    sheet.SetRows(3);
    sheet.SetCols(2);
    // Declared outside the block so that it can be looked at after the component is gone.
    QPointer<TfrmVorPreview> window;
    {
        TVorPrint print;
        print.SetSheet(&sheet);
        print.SetModalPreview(false);
        print.RunPreviewJob();
        // Finds the window by the component it is bound to, since other top-level windows may
        // exist.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrmVorPreview *>(w); p && p->Print() == &print)
                window = p;
        ASSERT_TRUE(window);
        EXPECT_EQ(window->PageTotal(), 1);
    }
    // The window was still open when the block ended; destroying the component must have taken it
    // along.
    EXPECT_TRUE(window.isNull());
}

namespace {
// The page a preview just made shows of the component as it is now, laid
// out afresh.
QImage FreshPage(TVorPrint &print, int pageNo, QSize size)
{
    print.InvalidatePages();
    // A second window on the same component, which closes on return.
    TfrmVorPreview fresh;
    fresh.Bind(print);
    // The same size as the window compared with, so that size cannot account for a difference.
    fresh.resize(size);
    fresh.show();
    QCoreApplication::processEvents();
    fresh.ShowPage(pageNo);
    // Returned as a copy, because the image belongs to the window that is about to go. With no
    // page shown the result is an empty image.
    return fresh.PageImageShown() ? *fresh.PageImageShown() : QImage();
}

// Checks that the counters, the label, the page edit and the buttons all tell of the same page.
// Queued layouts must have run before, or the window still counts as stale.
void ExpectShowsPageOf(TfrmVorPreview &p, int pageNo, int total)
{
    EXPECT_FALSE(p.Stale());
    EXPECT_EQ(p.PageTotal(), total);
    EXPECT_EQ(p.PageNo(), pageNo);
    EXPECT_EQ(p.lblPage->text(), QStringLiteral("页 %1/%2 ").arg(pageNo).arg(total));
    EXPECT_EQ(p.PageEdit->text(), QString::number(pageNo));
    EXPECT_EQ(p.btnPrior->isEnabled(), pageNo > 1);
    EXPECT_EQ(p.btnNext->isEnabled(), pageNo < total);
    EXPECT_EQ(p.btnLast->isEnabled(), pageNo < total);
}
} // namespace

// Three pages of ten rows; the preview follows each change of its report
// once the change is over, on the page it showed while that page is there.
TEST_F(PreviewTest, FollowsEachChangeOfItsReport)
{
    // Totals for some cases: 20 more rows make 47, which need 5 pages. A first row of 700 leaves
    // room for three of 100, and the other 23 rows need three more pages. Margins of 100 mm above
    // and below leave 97 mm, about 366 pixels or three rows, hence 9 pages.
    const struct
    {
        const char *Name;
        int PageBefore;
        std::function<void(TSheetModel &, TVorPrint &)> Change;
        int Total;
        // The page stays the same while it exists; if the report became shorter, it is the last
        // one: page 3 of a report that now has 2 becomes 2.
        int PageAfter;
        int Zoom; // the zoom box's, and what closing leaves
    } cases[] = {
        {"a cell's text", 2, [](TSheetModel &s, TVorPrint &) { s.EnsureCell(12, 1)->SetText(QStringLiteral("新的")); },
         3, 2, 100},
        {"rows inserted", 2, [](TSheetModel &s, TVorPrint &) { s.InsertRows(3, 20, true); }, 5, 2, 100},
        {"rows deleted under the page shown", 3, [](TSheetModel &s, TVorPrint &) { s.DeleteRows(0, 12); }, 2, 2, 100},
        {"a row's height", 1, [](TSheetModel &s, TVorPrint &) { s.SetRowHeight(0, 700); }, 4, 1, 100},
        {"the margins", 2,
         [](TSheetModel &, TVorPrint &p) {
             p.SetPageMargins(TPageMargins{15, 100, 15, 100});
         },
         9, 2, 100},
        {"the print zoom, set from elsewhere", 3, [](TSheetModel &, TVorPrint &p) { p.SetPrintZoom(50); }, 2, 2, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Rows(27, 100);
        // Margins and zoom belong to the component and outlive the window, so each case puts them
        // back before opening.
        print.SetPageMargins(TPageMargins());
        print.SetPrintZoom(100);
        TfrmVorPreview &p = Open();
        ASSERT_EQ(p.PageTotal(), 3);
        p.ShowPage(c.PageBefore);
        // A scrolled position, to see whether the new layout keeps it.
        p.VScrollBar->setValue(60);
        const QImage before = *p.PageImageShown();

        c.Change(sheet, print);
        // The change has just marked the pages; the layout runs here.
        QCoreApplication::processEvents();
        ExpectShowsPageOf(p, c.PageAfter, c.Total);
        EXPECT_EQ(p.PageTotal(), FreshCount());
        ASSERT_NE(p.PageImageShown(), nullptr);
        // Copied before FreshPage() invalidates the pages and lays them out again.
        const QImage shown = *p.PageImageShown();
        EXPECT_TRUE(shown == FreshPage(print, c.PageAfter, p.size())) << "the page as it prints now";
        // Another page may look the same or start elsewhere, so the image and the scroll position
        // are compared just when the page number held.
        if (c.PageAfter == c.PageBefore) {
            EXPECT_FALSE(shown == before);
            EXPECT_EQ(p.VScrollBar->value(), 60) << "the page stays where it was scrolled to";
        }
        EXPECT_EQ(p.PrintZoomBox->currentText(), QStringLiteral("%1%").arg(c.Zoom));
        preview.reset();
        // A zoom of 50 set through the component stays after closing, unlike one chosen in the
        // preview's own box.
        EXPECT_EQ(print.GetPrintZoom(), c.Zoom);
    }

    // A zoom set from elsewhere is the report's own: looked at afterwards at
    // another zoom, the report gets it back on closing.
    Rows(27, 100);
    print.SetPrintZoom(100);
    TfrmVorPreview &p = Open();
    print.SetPrintZoom(50);
    // Lets the preview take in the 50 as the report's zoom before another is typed.
    QCoreApplication::processEvents();
    p.PrintZoomBox->setEditText(QStringLiteral("70%"));
    QTest::keyClick(p.PrintZoomBox->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(print.GetPrintZoom(), 70);
    // Closing gives back 50, not the 100 the window was opened with and not the 70 typed.
    preview.reset();
    EXPECT_EQ(print.GetPrintZoom(), 50);
}

// The paper the printer's property dialog chose (read back from the printer
// before the job) is followed by an open preview, as any change of its
// report.
TEST_F(PreviewTest, FollowsThePaperReadBackFromThePrinter)
{
    RecordingPrintDevice *device =
        static_cast<RecordingPrintDevice *>(PrintDevice::Select(std::make_unique<RecordingPrintDevice>(96)));
    Rows(27, 100);
    TfrmVorPreview &p = Open();
    p.NextPage();
    ASSERT_EQ(p.PaperSize(), QSize(794, 1123));
    const int portrait = p.PageTotal();

    // The mode is a copy: it is changed and handed back, as the printer's property dialog would
    // leave it.
    TDeviceMode mode = device->DeviceMode();
    mode.PaperSize = 11; // A5
    mode.Orientation = DMORIENT_LANDSCAPE;
    device->SetDeviceMode(mode);
    // The device's new mode reaches the component through this call, which also sets off the
    // preview's new layout.
    print.ReadPrinterSettings();
    QCoreApplication::processEvents();
    EXPECT_EQ(print.GetPageSize(), 11);
    EXPECT_EQ(print.GetOrientation(), poLandscape);
    EXPECT_EQ(p.PaperSize(), QSize(794, 559));
    // The lower page holds fewer rows: 559 pixels less 113 for the margins leave 446, which is
    // four rows against ten.
    EXPECT_GT(p.PageTotal(), portrait);
    EXPECT_EQ(p.PageTotal(), FreshCount());
    ASSERT_NE(p.PageImageShown(), nullptr);
    EXPECT_TRUE(*p.PageImageShown() == FreshPage(print, p.PageNo(), p.size())) << "the page as it prints now";
}

// However many changes a turn of the event loop makes, the pages are laid
// out once after it, and not while a long command holds the input; records
// the layout itself shows are no change.
TEST_F(PreviewTest, LaysThePagesOutOnceAfterTheChangesAndTheLongCommand)
{
    Rows(27, 100);
    int layouts = 0;
    // Each pagination ends with this event, so it counts the layouts.
    print.OnPrintFinish = [&](TVorPrint *) { ++layouts; };
    TfrmVorPreview &p = Open();
    // Drops the count made by opening the window.
    layouts = 0;

    // Rows of 50 pixels, twenty to a page.
    for (int r = 0; r < 27; ++r) {
        sheet.SetRowHeight(r, 50);
        for (int c = 0; c < 3; ++c)
            sheet.EnsureCell(r, c)->SetText(QStringLiteral("变%1").arg(r));
    }
    // Several turns, so that a second layout queued by mistake would also run and be counted.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(layouts, 1);
    ExpectShowsPageOf(p, 1, 2);

    {
        // Rows of 200 pixels, five to a page.
        TInputHold::TScope hold;
        for (int r = 0; r < 27; ++r)
            sheet.SetRowHeight(r, 200);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(layouts, 1) << "nothing is laid out under the hold";
        EXPECT_TRUE(p.Stale());
        // The window keeps the old total of 2 and knows it is stale, although the sheet now needs
        // 6 pages.
        EXPECT_EQ(p.PageTotal(), 2);
        // What a resize or a timer let through under the command shows.
        p.ShowPage(2);
        EXPECT_EQ(layouts, 1) << "a page is not shown from a sheet the command is making";
        // Asking for page 2 was refused, so the page number must not have moved either.
        EXPECT_EQ(p.PageNo(), 1);
    }
    // The hold ended with the block above, so the layout that was put off can run now.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(layouts, 2);
    // Five rows of 200 to a page: 27 rows need 6.
    ExpectShowsPageOf(p, 1, 6);

    // Each record shown writes its cells: the layout's own doing.
    print.OnGetRecordCount = [](TVorPrint *, int &count) { count = 2; };
    // Changes the sheet in the middle of a layout. Taken for an edit, this would queue another
    // layout, which would show the records again, and so on without end.
    print.OnPrintRecord = [&](TVorPrint *, int record) {
        sheet.EnsureCell(0, 0)->SetText(QStringLiteral("记录%1").arg(record));
    };
    sheet.BeginUpdate();
    for (int r = 0; r < 27; ++r)
        sheet.SetRowHeight(r, 100);
    sheet.EndUpdate();
    // More turns than before, to give such a chain time to show itself.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(layouts, 3);
    ExpectShowsPageOf(p, 1, 6); // three pages a record
}

// Pages that cannot be laid out after a change are not shown as they were;
// why is told once, however many edits follow, until they can be again.
TEST_F(PreviewTest, PagesThatCannotBeLaidOutAreNotShownAndToldOnce)
{
    Rows(27, 100);
    TfrmVorPreview &p = Open();
    p.ShowPage(2);
    const QString tooHigh = QStringLiteral("The total row height specified by the \"TitleRows\" property is too High");

    // All 27 rows become title rows, so none is left for the body and the count fails.
    print.SetTitleRows(27);
    QCoreApplication::processEvents();
    // The old pages are dropped rather than left standing: no total, no page, no label and no
    // button to turn with.
    EXPECT_EQ(p.PageTotal(), 0);
    EXPECT_EQ(p.PagePanel->PageNo(), 0) << "no page drawn";
    EXPECT_EQ(p.lblPage->text(), QString());
    for (QToolButton *b : {p.btnFirst, p.btnPrior, p.btnNext, p.btnLast})
        EXPECT_FALSE(b->isEnabled());
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, tooHigh);

    // An edit that leaves the cause in place: the layout fails again, but no second message
    // appears.
    sheet.EnsureCell(0, 1)->SetText(QStringLiteral("改"));
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.CallCount(), 1) << "told once";

    print.SetTitleRows(1);
    QCoreApplication::processEvents();
    // With one title row the pages hold 10, 9 and 8 rows. The window starts again at page 1, not
    // at the 2 shown before the failure.
    ExpectShowsPageOf(p, 1, FreshCount());
    print.SetTitleRows(27);
    QCoreApplication::processEvents();
    // The good layout in between ended the silence, so the same message is shown once more.
    EXPECT_EQ(prompts.CallCount(), 2) << "told again once it fails again";
}
