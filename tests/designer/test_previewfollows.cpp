// A preview that is not modal beside the designer: what it shows (its page
// label, its buttons, the page drawn) is what prints, after every edit of the
// report and after a new report takes the old one's place.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

#include "CupsScheduler.h"
#include "TableSizeAnswer.h"
#include "ToolOutput.h"
#include "designer/FrmMain.h"
#include "designer/widget_input.h"
#include "inspector/InsertCountForm.h"
#include "model/CellInfo.h"
#include "platform/print/PrintDevice.h"
#include "platform/Prompts.h"
#include "print/PageSetupForm.h"
#include "print/VorFlatCombo.h"
#include "print/VorPreview.h"
#include "print/VorPrint.h"
#include "services/workbook/WorkbookExchange.h"
#include "sheet/VorGrids.h"
#include "wizard/FStep.h"

namespace {

const bool TestPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

// A template of rows x 3 cells naming their row, made in a designer window
// and saved with its print settings: a preview that is not modal, no
// progress window, its zoom.
void SaveTemplate(const QString &path, int rows, int rowHeight, int zoom)
{
    ScriptedPrompts script;
    TFrmMain maker;
    TVorGrid &grid = *maker.VorGrid1;
    grid.SetCols(3);
    grid.SetRows(rows);
    grid.BeginUpdate();
    for (int r = 0; r < rows; ++r) {
        grid.SetRowHeight(r, rowHeight);
        grid.EnsureCell(r, 0)->SetText(QStringLiteral("行%1").arg(r + 1));
    }
    grid.EndUpdate();
    maker.ReportPrint->SetModalPreview(false);
    maker.ReportPrint->SetShowProgress(false);
    maker.ReportPrint->SetPrintZoom(zoom);
    script.AnswerFileName(path);
    ASSERT_TRUE(maker.menSaveASClick());
}

// The page a preview just made shows of the component as it is now.
QImage FreshPage(TVorPrint &print, int pageNo, QSize size)
{
    print.InvalidatePages();
    TfrmVorPreview fresh;
    fresh.Bind(print);
    fresh.resize(size);
    fresh.show();
    QApplication::processEvents();
    fresh.ShowPage(pageNo);
    return fresh.PageImageShown() ? *fresh.PageImageShown() : QImage();
}

int FreshCount(TVorPrint &print)
{
    print.InvalidatePages();
    return print.PageCount();
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// What the preview shows is the report as it prints now.
void ExpectShowsThePrintedPage(TfrmVorPreview &p, TVorPrint &print, int pageNo)
{
    ASSERT_TRUE(p.isVisible());
    const int total = FreshCount(print);
    EXPECT_EQ(p.PageTotal(), total);
    EXPECT_EQ(p.PageNo(), pageNo);
    EXPECT_EQ(p.lblPage->text(), QStringLiteral("页 %1/%2 ").arg(pageNo).arg(total));
    EXPECT_EQ(p.btnNext->isEnabled(), pageNo < total);
    EXPECT_EQ(p.btnLast->isEnabled(), pageNo < total);
    EXPECT_EQ(p.btnPrior->isEnabled(), pageNo > 1);
    ASSERT_NE(p.PageImageShown(), nullptr);
    const QImage shown = *p.PageImageShown();
    EXPECT_TRUE(shown == FreshPage(print, pageNo, p.size())) << "the page drawn is the page printed";
}

class PreviewFollowsTest : public ::testing::Test
{
protected:
    PreviewFollowsTest()
    {
        PrintDevice::Select(nullptr);
        PrintDevice::SetPrintersInstalled(true);
        form = std::make_unique<TFrmMain>();
        form->SetSettingsFile(dir.filePath(QStringLiteral("vorlix.ini")));
    }
    ~PreviewFollowsTest() override
    {
        form.reset();
        PrintDevice::Select(nullptr);
        PrintDevice::SetPrintersInstalled(false);
    }

    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    TVorGrid &Grid() { return *form->VorGrid1; }
    TVorPrint &Print() { return *form->ReportPrint; }
    void Trigger(const char *name)
    {
        QAction *action = form->Action(QString::fromLatin1(name));
        ASSERT_TRUE(action) << name;
        action->trigger();
    }
    // The template open in the window on screen, and its preview (打印预览).
    TfrmVorPreview *OpenWithPreview(const QString &path)
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        EXPECT_TRUE(form->OpenTemplateFile(path));
        Trigger("btnPrint");
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<TfrmVorPreview *>(window); p && p->isVisible())
                    return p;
        }
        return nullptr;
    }
    // The designer takes the keyboard back, on its sheet's cell.
    void BackToTheSheet(int row, int col)
    {
        QApplication::setActiveWindow(form.get());
        Grid().setFocus();
        Grid().SetCurrentRow(row);
        Grid().SetCurrentCol(col);
        ASSERT_EQ(Grid().GetCurrentRow(), row);
    }
    // 打印 > 确定 in the preview, into a PDF file: its page count.
    int PrintFromPreview(TfrmVorPreview &p)
    {
        const QString pdf = Path("preview.pdf");
        QFile::remove(pdf);
        bool ended = false;
        Print().OnAfterPrint = [&](TVorPrint *) { ended = true; };
        prompts.AnswerDialog([](QDialog &) { return int(QDialog::Accepted); });
        prompts.AnswerFileName(pdf);
        QTest::mouseClick(p.btnPrint, Qt::LeftButton);
        QElapsedTimer waited;
        waited.start();
        while (!ended && waited.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        Print().OnAfterPrint = nullptr;
        EXPECT_EQ(Print().GetJobResult(), TPrintJobResult::Printed);
        const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)\\n"))
                                                  .match(ToolOutput(QStringLiteral("pdfinfo"), {pdf}));
        return pages.hasMatch() ? pages.captured(1).toInt() : -1;
    }

    TNoCupsScheduler noScheduler;
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    std::unique_ptr<TFrmMain> form;
};

} // namespace

// Each edit in the designer, as the user makes it, shows in the preview once
// it is done: the page count, the page it was on, the page drawn; and the
// preview then prints what it shows.
TEST_F(PreviewFollowsTest, EditsInTheDesignerShowAsTheyWillPrint)
{
    const QString base = Path("base.vrd");
    SaveTemplate(base, 30, 100, 100);
    QPointer<TfrmVorPreview> p = OpenWithPreview(base);
    ASSERT_TRUE(p);
    ExpectShowsThePrintedPage(*p, Print(), 1);
    const int before = p->PageTotal();
    ASSERT_GT(before, 2);

    const struct
    {
        const char *Name;
        int Page; // shown before the edit, and kept
        std::function<void()> Edit;
    } edits[] = {
        {"typing into a cell", 1,
         [&] {
             BackToTheSheet(2, 1);
             for (const QChar c : QStringLiteral("EDIT"))
                 Input::Type(QApplication::focusWidget(), QString(c));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             ASSERT_TRUE(Grid().GetCell(2, 1));
             EXPECT_EQ(Grid().GetCell(2, 1)->GetText(), QStringLiteral("EDIT"));
         }},
        {"插入多行", 3,
         [&] {
             BackToTheSheet(25, 0);
             prompts.AnswerDialog([](QDialog &dialog) {
                 auto &count = static_cast<TdlgInsertCount &>(dialog);
                 count.edtCount->setText(QStringLiteral("25"));
                 count.btnOK->click();
                 return count.result();
             });
             Trigger("menInsertRows");
             EXPECT_EQ(Grid().GetRows(), 55);
         }},
        {"删除行", 2,
         [&] {
             BackToTheSheet(0, 0);
             Trigger("btnDelRow");
             EXPECT_EQ(Grid().GetRows(), 54);
         }},
        {"页面设置", 2,
         [&] {
             prompts.AnswerDialog([](QDialog &d) {
                 auto &setup = static_cast<TfrmPageSetup &>(d);
                 setup.rbLandscape->setChecked(true);
                 setup.btnOK->click();
                 return d.result();
             });
             Trigger("menPrintSetting");
             EXPECT_EQ(Print().GetOrientation(), poLandscape);
         }},
        {"粘贴", 1,
         [&] {
             QStringList lines;
             for (int r = 0; r < 40; ++r)
                 lines << QStringLiteral("贴%1\t贴%1\t贴%1").arg(r);
             auto *data = new QMimeData;
             data->setText(lines.join(QStringLiteral("\r\n")));
             QGuiApplication::clipboard()->setMimeData(data);
             BackToTheSheet(0, 0);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
             ASSERT_TRUE(Grid().GetCell(39, 2));
             EXPECT_EQ(Grid().GetCell(39, 2)->GetText(), QStringLiteral("贴39"));
         }},
    };
    // The page-break lines on the sheet lay pages out too, for themselves.
    Grid().SetShowPagesLine(true);
    int layouts = 0;
    Print().OnPrintFinish = [&](TVorPrint *) { ++layouts; };
    int total = before;
    for (const auto &e : edits) {
        SCOPED_TRACE(e.Name);
        p->ShowPage(e.Page);
        ASSERT_EQ(p->PageNo(), e.Page);
        const QImage shownBefore = *p->PageImageShown();
        e.Edit();
        Settle();
        ASSERT_TRUE(p);
        const int settled = layouts;
        Settle();
        EXPECT_EQ(layouts, settled) << "nothing more to lay out once the edit shows";
        ExpectShowsThePrintedPage(*p, Print(), e.Page);
        EXPECT_FALSE(*p->PageImageShown() == shownBefore) << "the edit shows";
        total = p->PageTotal();
    }
    Print().OnPrintFinish = nullptr;
    EXPECT_NE(total, before);
    EXPECT_EQ(PrintFromPreview(*p), p->PageTotal());
}

// 新建, 打开, 导入 and the wizard's 生成模板 put a new report in the old one's
// place: the preview shows it from its first page at the new report's print
// zoom; the old report had its own zoom back first, and the zoom the
// preview looked at the old one with goes nowhere.
TEST_F(PreviewFollowsTest, ANewReportIsShownFromItsFirstPageAtItsOwnZoom)
{
    const QString base = Path("base.vrd");
    const QString large = Path("large.vrd");
    const QString book = Path("book.xlsx");
    SaveTemplate(base, 3, 40, 100);
    SaveTemplate(large, 600, 60, 80);
    {
        TVorGrid source;
        source.SetCols(2);
        source.SetRows(300);
        for (int r = 0; r < 300; ++r)
            source.EnsureCell(r, 0)->SetText(QStringLiteral("簿%1").arg(r));
        ASSERT_TRUE(ExportWorkbook(source, book).Saved);
    }
    enum class Command { New, Open, Import, Wizard };
    const struct
    {
        const char *Name;
        Command Step;
        int Zoom; // the new report's
    } commands[] = {
        {"新建", Command::New, 100},
        {"打开", Command::Open, 80},
        {"导入", Command::Import, 100},
        {"生成模板", Command::Wizard, 100},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.Name);
        prompts.Reset();
        prompts.SetDefaultAnswer(IDNO);
        form = std::make_unique<TFrmMain>();
        form->SetSettingsFile(dir.filePath(QStringLiteral("vorlix.ini")));
        if (c.Step == Command::Wizard) {
            prompts.AnswerDialog([](QDialog &) { return int(QDialog::Rejected); });
            Trigger("btnDesignGuid");
            ASSERT_TRUE(form->Wizard());
        }
        QPointer<TfrmVorPreview> p = OpenWithPreview(base);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->lblPage->text(), QStringLiteral("页 1/1 "));
        // The old report looked at at 50 %.
        QLineEdit *zoomBox = p->PrintZoomBox->lineEdit();
        zoomBox->selectAll();
        QTest::keyClicks(zoomBox, QStringLiteral("50%"));
        QTest::keyClick(zoomBox, Qt::Key_Return);
        ASSERT_EQ(Print().GetPrintZoom(), 50);

        QApplication::setActiveWindow(form.get());
        switch (c.Step) {
        case Command::New:
            prompts.AnswerDialog(TableSize(400, 4));
            Trigger("menFileNew");
            ASSERT_EQ(Grid().GetRows(), 400);
            break;
        case Command::Open:
            prompts.AnswerFileName(large);
            Trigger("btnOpen");
            ASSERT_EQ(form->GetFileName(), large);
            break;
        case Command::Import:
            prompts.AnswerFileName(book);
            Trigger("btnImport");
            ASSERT_EQ(Grid().GetRows(), 300);
            break;
        case Command::Wizard:
            prompts.Answer(IDYES);
            form->Wizard()->btnApply->click();
            ASSERT_EQ(Grid().GetCols(), 24);
            break;
        }
        Settle();
        ASSERT_TRUE(p);
        EXPECT_EQ(Print().GetPrintZoom(), c.Zoom);
        EXPECT_EQ(p->PrintZoomBox->currentText(), QStringLiteral("%1%").arg(c.Zoom));
        ExpectShowsThePrintedPage(*p, Print(), 1);
        if (c.Step != Command::Wizard) {
            EXPECT_GT(p->PageTotal(), 1);
        }
        if (c.Step == Command::Open) {
            EXPECT_EQ(PrintFromPreview(*p), p->PageTotal());
        }
        // Closing leaves the new report its zoom.
        p->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Print().GetPrintZoom(), c.Zoom);
        form->SetModified(false);
    }
}
