#include "WizardFixture.h"

#include "inspector/InspForm.h"
#include "inspector/Inspector.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "platform/print/PrintDevice.h"
#include "platform/picture/PictureFiles.h"
#include "platform/fonts/FontDialog.h"
#include "platform/fonts/FontMapper.h"
#include "print/VorFlatCombo.h"
#include "wizard/FStep.h"
#include "wizard/StepControls_p.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class WizardWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("ReportTemplate.xml"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(CatalogueXml({}));
    }
    QTemporaryDir dir;
    QString path;
    ScriptedPrompts prompts;
};

QStringList Column(TSettingGrid *grid, int col)
{
    QStringList texts;
    for (int row = 1; row < grid->rowCount(); ++row)
        texts.append(grid->Cell(col, row));
    return texts;
}

TEST_F(WizardWindow, ResetFillsTheGridsFromTheCatalogue)
{
    TfrmStep wizard(nullptr, path);
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(wizard.CurrentStep, 1);
    EXPECT_EQ(wizard.pgcWizard->currentIndex(), 1);
    EXPECT_EQ(wizard.lblTitle->text(), u"页面设计");
    EXPECT_TRUE(wizard.tabs->isHidden());
    EXPECT_EQ(wizard.Keys.FindingsKey, u"See");
    EXPECT_EQ(wizard.cbbPageSize->currentText(), u"A4");
    EXPECT_EQ(wizard.cbbPageSize->currentData().toInt(), 9);

    // Eight visible patient fields and a hidden one, numbered from 1.
    EXPECT_EQ(wizard.GrdPatInfo->rowCount(), 10);
    EXPECT_EQ(wizard.GrdPatInfo->columnCount(), 7);
    EXPECT_EQ(wizard.GrdPatInfo->Cell(2, 0), u" 标　题 ");
    EXPECT_EQ(wizard.GrdPatInfo->columnWidth(1), 70);
    EXPECT_TRUE(wizard.GrdPatInfo->isColumnHidden(6));
    EXPECT_EQ(Column(wizard.GrdPatInfo, 0).first(), u"1");
    EXPECT_EQ(Column(wizard.GrdPatInfo, 3).last(), u"不可见");
    EXPECT_EQ(Column(wizard.GrdPatInfo, 6).first(), u"P0");
    EXPECT_EQ(wizard.GrdSummary->Cell(1, 0), u" 项 目 名");
    EXPECT_EQ(wizard.GridParameter->columnCount(), 8);
    EXPECT_EQ(wizard.GridParameter->Cell(1, 0), u"检查项目");
    EXPECT_EQ(Column(wizard.GridParameter, 7).first(), u"Q0_0");
    EXPECT_EQ(Column(wizard.GridParameter, 1).last(), u"部位1");
}

// A catalogue that cannot be read: one error box, the tabs stay, the step
// counter is not set and the grids keep their header rows.
TEST_F(WizardWindow, DamagedCatalogueLeavesTheWizardUnreset)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<ReportField><TitleField>");
    f.close();
    TfrmStep wizard(nullptr, path);
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_TRUE(prompts.LastCall().Text.contains(path));
    EXPECT_EQ(prompts.LastCall().Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(wizard.CurrentStep, 0);
    EXPECT_FALSE(wizard.tabs->isHidden());
    EXPECT_EQ(wizard.GrdPatInfo->rowCount(), 1);
    EXPECT_EQ(wizard.GridParameter->rowCount(), 1);
    EXPECT_TRUE(wizard.Keys.FindingsKey.isEmpty());
    // Settings refused there bring the window to its first step, not to
    // the empty start page.
    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    wizard.SetTarget(&sheet, &print);
    wizard.edtLeft->setText(u"300"_qs);
    prompts.Answer(IDYES);
    wizard.btnApply->click();
    EXPECT_EQ(prompts.LastCall().Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(wizard.CurrentStep, 1);
    EXPECT_EQ(wizard.pgcWizard->currentIndex(), 1);
}

TEST_F(WizardWindow, NavigationSkipsTheManualParameterPage)
{
    TfrmStep wizard(nullptr, path);
    const struct
    {
        bool autoPara;
        int from;
        bool forward;
        int to;
    } cases[] = {
        {true, 4, true, 6}, {true, 6, false, 4}, {false, 4, true, 5}, {false, 6, false, 5},
        {true, 1, false, 1}, {true, 7, true, 7}, {true, 3, true, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.forward ? " forward" : " back") << " auto " << c.autoPara);
        wizard.chkAutoPara->setChecked(c.autoPara);
        wizard.CurrentStep = c.from;
        (c.forward ? wizard.btnNext : wizard.btnPrior)->setEnabled(true);
        QTest::mouseClick(c.forward ? wizard.btnNext : wizard.btnPrior, Qt::LeftButton);
        EXPECT_EQ(wizard.CurrentStep, c.to);
        EXPECT_EQ(wizard.pgcWizard->currentIndex(), c.to);
        EXPECT_EQ(wizard.btnPrior->isEnabled(), c.to != 1);
        EXPECT_EQ(wizard.btnNext->isEnabled(), c.to != 7);
    }
    wizard.CurrentStep = 6;
    wizard.ShowStep(6);
    EXPECT_EQ(wizard.lblTitle->text(), u"医生鉴名栏设计");
}

TEST_F(WizardWindow, GridRowsMoveRefreshAndTakeSeparators)
{
    TfrmStep wizard(nullptr, path);
    TSettingGrid *grid = wizard.GrdSummary; // 医生0, 医生1, 医生2
    const QStringList original = Column(grid, 2);
    grid->SelectCell(1, 1);
    grid->RowUp();
    EXPECT_EQ(Column(grid, 2), original);
    grid->SelectCell(3, 1);
    grid->RowDown();
    EXPECT_EQ(Column(grid, 2), original);
    grid->RowUp();
    EXPECT_EQ(Column(grid, 2), (QStringList{original[0], original[2], original[1]}));
    EXPECT_EQ(grid->SelectedRow(), 2);
    EXPECT_EQ(Column(grid, 0), (QStringList{u"1"_qs, u"2"_qs, u"3"_qs}));

    // Visible, hidden, visible becomes visible, visible, hidden.
    grid->SetCell(3, 2, u"不可见"_qs);
    const QStringList before = Column(grid, 2);
    grid->Refresh();
    EXPECT_EQ(Column(grid, 2), (QStringList{before[0], before[2], before[1]}));
    EXPECT_EQ(Column(grid, 3), (QStringList{u"可见"_qs, u"可见"_qs, u"不可见"_qs}));
    EXPECT_EQ(Column(grid, 0), (QStringList{u"1"_qs, u"2"_qs, u"3"_qs}));

    // Separators: not on the last row; deleting only removes separators.
    TSettingGrid *para = wizard.GridParameter;
    const int rows = para->rowCount();
    para->SelectCell(rows - 1, 2);
    para->InsertSeparator();
    EXPECT_EQ(para->rowCount(), rows);
    para->SelectCell(2, 2);
    para->DeleteSeparator();
    EXPECT_EQ(para->rowCount(), rows);
    para->SetCell(5, 2, u"7"_qs);
    para->InsertSeparator();
    ASSERT_EQ(para->rowCount(), rows + 1);
    EXPECT_EQ(para->Cell(2, 2), u"分隔符");
    EXPECT_EQ(para->Cell(3, 2), u"参数分类");
    EXPECT_EQ(para->Cell(4, 2), u"可见");
    EXPECT_EQ(para->Cell(5, 2), u"7"); // the counts of the row below
    EXPECT_TRUE(para->Cell(7, 2).isEmpty());
    EXPECT_EQ(para->Cell(7, 3), u"Q0_1");
    para->DeleteSeparator();
    EXPECT_EQ(para->rowCount(), rows);
    EXPECT_EQ(para->Cell(7, 2), u"Q0_1");
}

// The count edit takes digits only and writes into the cell it covers; the
// visibility box writes its two texts.
TEST_F(WizardWindow, CountEditAndVisibilityBoxWriteTheirCell)
{
    TfrmStep wizard(nullptr, path);
    wizard.show();
    wizard.CurrentStep = 3;
    wizard.ShowStep(3);
    TSettingGrid *grid = wizard.GrdPatInfo;
    const int last = grid->rowCount() - 1;
    grid->SelectCell(last, 4);
    QLineEdit *edit = grid->NumberEdit();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_FALSE(grid->VisibleBox()->isVisible());
    edit->clear();
    QTest::keyClicks(edit, u"ab"_qs);
    EXPECT_EQ(grid->Cell(4, last), QString());
    QTest::keyClicks(edit, u"3x"_qs);
    EXPECT_EQ(grid->Cell(4, last), u"3");
    grid->SelectCell(1, 3);
    EXPECT_FALSE(edit->isVisible());
    QCheckBox *box = grid->VisibleBox();
    ASSERT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->text(), u"是否显示");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    EXPECT_EQ(grid->Cell(3, 1), u"不可见");
    grid->SelectCell(1, 1);
    EXPECT_FALSE(box->isVisible());
}

// The window's generation: asked first, the window disabled meanwhile and
// enabled again on every way out, the print settings on the Report page.
TEST_F(WizardWindow, GenerateAsksBuildsAndPublishes)
{
    TfrmStep wizard(nullptr, path);
    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    TfrmInspForm inspector(nullptr);
    inspector.SetSettingsFile(dir.filePath(u"inspector.ini"_qs));
    inspector.ReportInspector->AddProperty(u"DocumentName"_qs, QString(), pkString);
    inspector.ReportInspector->AddProperty(u"TitleRows"_qs, 0, pkInteger);
    inspector.ReportInspector->AddProperty(u"FooterRows"_qs, 0, pkInteger);
    inspector.ReportInspector->AddProperty(u"PageFooter_MiddleText"_qs, QString(), pkString);
    wizard.SetTarget(&sheet, &print);
    wizard.SetInspectorWindow(&inspector);
    int generated = 0;
    wizard.OnGenerated = [&] { ++generated; };
    sheet.EnsureCell(0, 0)->SetText(u"旧"_qs);

    prompts.Answer(IDNO);
    wizard.btnApplyClick();
    EXPECT_EQ(prompts.LastCall().Text, u"应用此设置可能将会覆盖您在属性编辑器上的一些设置，是否继续？");
    EXPECT_EQ(sheet.GetCell(0, 0)->GetText(), u"旧");
    EXPECT_EQ(generated, 0);

    wizard.chkPrintPat->setChecked(true);
    wizard.chkPrintSign->setChecked(true);
    prompts.Answer(IDYES);
    bool disabledMeanwhile = false;
    print.OnPrintFinish = [&](TVorPrint *) { disabledMeanwhile = disabledMeanwhile || !wizard.isEnabled(); };
    wizard.btnApplyClick();
    EXPECT_EQ(generated, 1);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(wizard.isEnabled());
    EXPECT_EQ(wizard.pnlHint->text(), u"产生报告模板完成");
    EXPECT_EQ(Look(sheet, 0, 0).Text, u"市人民医院");
    EXPECT_TRUE(sheet.GetShowPagesLine());
    EXPECT_EQ(print.GetTitleRows(), 5);
    EXPECT_EQ(print.GetFooterRows(), 3);
    TInspector &report = *inspector.ReportInspector;
    EXPECT_EQ(report.GetValueText(1), u"5");
    EXPECT_EQ(report.GetValueText(2), u"3");
    EXPECT_EQ(report.GetValue(3).toString(), print.GetPageFooter().MiddleText);

    // Settings that make no page: an error, the sheet as it was, the window
    // usable again.
    wizard.edtLeft->setText(u"300"_qs);
    prompts.Answer(IDYES);
    const int rows = sheet.GetRows();
    wizard.btnApplyClick();
    EXPECT_EQ(prompts.LastCall().Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(wizard.isEnabled());
    EXPECT_EQ(sheet.GetRows(), rows);
    EXPECT_EQ(generated, 1);
    EXPECT_NE(wizard.pgcWizard->currentIndex(), 8);

    // An error in the middle of the generation.
    wizard.edtLeft->setText(u"10"_qs);
    print.OnPrintFinish = [](TVorPrint *) { throw Exception(u"分页失败"_qs); };
    prompts.Answer(IDYES);
    wizard.btnApplyClick();
    EXPECT_EQ(prompts.LastCall().Text, u"分页失败");
    EXPECT_TRUE(wizard.isEnabled());
    EXPECT_TRUE(wizard.pnlHint->text().isEmpty());
}

// What the page cannot hold is refused before the sheet changes, with the
// page count's own message, by the wizard itself; a generation that fails
// after it began to rebuild the sheet is told to the main window instead,
// which keeps what was built as a new template.
TEST_F(WizardWindow, WhatThePageCannotHoldIsRefusedBeforeTheSheetChanges)
{
    TfrmStep wizard(nullptr, path);
    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    wizard.SetTarget(&sheet, &print);
    sheet.SetRows(8);
    sheet.SetCols(5);
    sheet.EnsureCell(3, 2)->SetText(u"保留"_qs);
    QList<bool> generating;
    QStringList failures;
    int generated = 0;
    wizard.OnGenerating = [&](bool on) { generating.append(on); };
    wizard.OnGenerationFailed = [&](const QString &error) { failures.append(error); };
    wizard.OnGenerated = [&] { ++generated; };

    // A4, 140 millimetres at the top and 150 at the bottom, the heading on
    // every page.
    wizard.edttop->setText(u"140"_qs);
    wizard.edtbottom->setText(u"150"_qs);
    wizard.chkPrintHead->setChecked(true);
    prompts.Answer(IDYES);
    wizard.btnApply->click();
    ASSERT_EQ(prompts.CallCount(), 2);
    EXPECT_EQ(prompts.LastCall().Text, u"可打印区域太小");
    EXPECT_EQ(prompts.LastCall().Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(generating.isEmpty());
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(generated, 0);
    EXPECT_EQ(sheet.GetRows(), 8);
    EXPECT_EQ(sheet.GetCols(), 5);
    EXPECT_EQ(Look(sheet, 3, 2).Text, u"保留");
    EXPECT_TRUE(wizard.isEnabled());
    EXPECT_EQ(wizard.pgcWizard->currentIndex(), 1);

    // Heading rows taller than the room the margins leave.
    wizard.edttop->setText(u"135"_qs);
    wizard.edtbottom->setText(u"135"_qs);
    prompts.Reset();
    prompts.Answer(IDYES);
    wizard.btnApply->click();
    EXPECT_EQ(prompts.LastCall().Text,
              u"The total row height specified by the \"TitleRows\" property is too High");
    EXPECT_TRUE(generating.isEmpty());
    EXPECT_EQ(Look(sheet, 3, 2).Text, u"保留");

    // A failure the checks cannot know of, half-way: the main window hears
    // of it, the wizard shows no box of its own.
    wizard.edttop->setText(u"10"_qs);
    wizard.edtbottom->setText(u"10"_qs);
    int pageCounts = 0;
    print.OnPrintFinish = [&](TVorPrint *) {
        if (++pageCounts == 3)
            throw Exception(u"分页失败"_qs);
    };
    prompts.Reset();
    prompts.Answer(IDYES);
    wizard.btnApply->click();
    EXPECT_EQ(prompts.CallCount(), 1); // the question alone
    EXPECT_EQ(failures, QStringList{u"分页失败"_qs});
    EXPECT_EQ(generating, (QList<bool>{true, false}));
    EXPECT_EQ(generated, 0);
    EXPECT_EQ(sheet.GetCols(), 24); // rebuilt in part
    EXPECT_TRUE(wizard.isEnabled());
    EXPECT_TRUE(wizard.pnlHint->text().isEmpty());
    EXPECT_NE(wizard.pgcWizard->currentIndex(), 8);

    // Any other error half-way goes the same way.
    pageCounts = 0;
    failures.clear();
    generating.clear();
    print.OnPrintFinish = [&](TVorPrint *) {
        if (++pageCounts == 3)
            throw std::runtime_error("out of memory");
    };
    prompts.Reset();
    prompts.Answer(IDYES);
    wizard.btnApply->click();
    EXPECT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(failures, QStringList{u"out of memory"_qs});
    EXPECT_EQ(generating, (QList<bool>{true, false}));
    EXPECT_EQ(generated, 0);
    EXPECT_TRUE(wizard.isEnabled());
}

// The check measures the page the generation makes: the paper and the
// orientation chosen, and for [Custom] paper the printer's own size (A4
// here), since the generation starts from the print component's defaults,
// whatever custom size the template before had. What the check takes, the
// generation makes; what it refuses leaves the sheet as it was, margins that
// leave no paper told as such.
TEST_F(WizardWindow, TheCheckMeasuresThePageTheGenerationMakes)
{
    PrintDevice::SetPrintersInstalled(true);
    ASSERT_NE(PrintDevice::Select(PrintDevice::PdfPrinter()), nullptr);
    const QString noPaper = u"页边距设置不正确，纸张上没有可打印的区域"_qs;
    const struct
    {
        const char *paper;
        bool portrait;
        int width, height; // mm: the custom page of the template before
        const char *top, *bottom, *left, *right;
        QString refusal; // empty: the template is made
    } cases[] = {
        {"[Custom]", true, 100, 100, "60", "60", "10", "10", {}},
        {"[Custom]", true, 100, 100, "10", "10", "60", "60", {}},
        {"[Custom]", true, 100, 100, "140", "150", "10", "10", u"可打印区域太小"_qs},
        {"[Custom]", true, 600, 900, "150", "150", "10", "10", noPaper},
        {"[Custom]", true, 600, 900, "10", "10", "100", "120", noPaper},
        {"A5", true, 600, 900, "110", "110", "10", "10", noPaper},
        {"A4", false, 100, 100, "110", "110", "10", "10", noPaper},
        {"A4", true, 100, 100, "0", "0", "0", "0", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.paper << (c.portrait ? "" : " landscape") << " after " << c.width
                                        << " x " << c.height << ", margins " << c.top << "/" << c.bottom << "/"
                                        << c.left << "/" << c.right);
        TfrmStep wizard(nullptr, path);
        TSheetModel sheet;
        TVorPrint print;
        print.SetSheet(&sheet);
        print.SetPageSize(DMPAPER_USER);
        print.SetPageWidth(c.width);
        print.SetPageHeight(c.height);
        // The printer holds it too, as after the template's pages were counted.
        print.ApplyPaperSettings();
        wizard.SetTarget(&sheet, &print);
        sheet.SetRows(8);
        sheet.SetCols(5);
        sheet.EnsureCell(3, 2)->SetText(u"保留"_qs);
        int generated = 0;
        QStringList failures;
        wizard.OnGenerated = [&] { ++generated; };
        wizard.OnGenerationFailed = [&](const QString &error) { failures.append(error); };

        const int paper = wizard.cbbPageSize->findText(QString::fromLatin1(c.paper));
        ASSERT_GE(paper, 0);
        wizard.cbbPageSize->setCurrentIndex(paper);
        (c.portrait ? wizard.rbtnVer : wizard.rbtnHor)->setChecked(true);
        wizard.edttop->setText(QString::fromLatin1(c.top));
        wizard.edtbottom->setText(QString::fromLatin1(c.bottom));
        wizard.edtLeft->setText(QString::fromLatin1(c.left));
        wizard.edtRight->setText(QString::fromLatin1(c.right));
        prompts.Reset();
        prompts.Answer(IDYES);
        wizard.btnApply->click();
        EXPECT_TRUE(failures.isEmpty()) << failures.join(u", "_qs).toStdString();
        if (!c.refusal.isEmpty()) {
            ASSERT_EQ(prompts.CallCount(), 2);
            EXPECT_EQ(prompts.LastCall().Text, c.refusal);
            EXPECT_EQ(generated, 0);
            EXPECT_EQ(sheet.GetCols(), 5);
            EXPECT_EQ(Look(sheet, 3, 2).Text, u"保留");
            EXPECT_EQ(print.GetPageWidth(), c.width);
        } else {
            EXPECT_EQ(prompts.CallCount(), 1) << prompts.LastCall().Text.toStdString();
            EXPECT_EQ(generated, 1);
            EXPECT_EQ(sheet.GetCols(), 24);
            EXPECT_EQ(print.GetPageSize(), wizard.cbbPageSize->itemData(paper).toInt());
            if (print.GetPageSize() == DMPAPER_USER) {
                EXPECT_EQ(print.GetPageWidth(), 210);
                EXPECT_EQ(print.GetPageHeight(), 297);
            }
        }
    }
    PrintDevice::Select(nullptr);
    PrintDevice::SetPrintersInstalled(false);
}

// The window's choices reach the settings the generation reads.
// The heading's two names in "黑体": the hospital's bold, 24 pixels high;
// the report's 19 pixels high and not bold.
TEST_F(WizardWindow, HeadingFontsStartBoldOnlyForTheHospitalName)
{
    TfrmStep wizard(nullptr, path);
    const TWizardSettings s = wizard.CollectSettings();
    struct Case
    {
        const char *Name;
        FontData Font;
        QPlainTextEdit *Memo;
        int Height;
        bool Bold;
    };
    const Case cases[] = {
        {"hospital", s.HospitalFont, wizard.edtHosName, -24, true},
        {"report", s.ReportFont, wizard.edtReportTile, -19, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Font.Name, u"黑体");
        EXPECT_EQ(c.Font.Height(), c.Height);
        EXPECT_EQ(c.Font.IsBold(), c.Bold);
        EXPECT_EQ(c.Memo->font().bold(), c.Bold);
    }
    EXPECT_EQ(TWizardSettings().ReportFont, s.ReportFont);
}

// The heading's font buttons open the program's font dialog on the name's
// own face ("黑体", not the family that draws it here): OK without a choice
// keeps the font, every field; a face chosen is kept by its name and the
// memo shows it as the sheet draws it. The heading's GB2312 stays with a
// face that has it (黑体 itself chosen again, 宋体), and a face without it
// takes its own script's set.
TEST_F(WizardWindow, HeadingFontButtonsKeepAndGiveBackTheFacesName)
{
    TfrmStep wizard(nullptr, path);
    const struct
    {
        const char *Name;
        QToolButton *Button;
        QPlainTextEdit *Memo;
        FontData TfrmStep::*Font;
        const char *Chosen;
        int Charset;
    } cases[] = {
        {"hospital", wizard.btnHosFont, wizard.edtHosName, &TfrmStep::HosFont, "宋体", GB2312_CHARSET},
        {"report", wizard.btnReportFont, wizard.edtReportTile, &TfrmStep::ReportFont, "Arial", 0},
    };
    const auto choose = [&](QToolButton *button, const QString &face) {
        prompts.AnswerDialog([&](QDialog &dialog) {
            auto &chooser = dynamic_cast<TFontDialog &>(dialog);
            QListWidget *list = chooser.Panel->lstFontName;
            const auto found = list->findItems(face, Qt::MatchExactly);
            if (found.size() == 1) {
                list->setCurrentItem(found.first());
                Q_EMIT list->itemClicked(found.first());
            }
            chooser.btnOK->click();
            return chooser.result();
        });
        button->click();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const FontData opened = wizard.*c.Font;
        ASSERT_EQ(opened.Name, u"黑体");
        ASSERT_EQ(opened.Charset, GB2312_CHARSET);
        prompts.AnswerDialog([&](QDialog &dialog) {
            auto &chooser = dynamic_cast<TFontDialog &>(dialog);
            EXPECT_EQ(chooser.Panel->edtFontName->text(), u"黑体");
            EXPECT_EQ(chooser.Panel->pnlFontExample->DrawnFont().family(), c.Memo->font().family());
            chooser.btnOK->click();
            return chooser.result();
        });
        c.Button->click();
        EXPECT_EQ(wizard.*c.Font, opened);
        choose(c.Button, QStringLiteral("黑体"));
        EXPECT_EQ(wizard.*c.Font, opened);

        const QString chosen = QString::fromUtf8(c.Chosen);
        choose(c.Button, chosen);
        EXPECT_EQ((wizard.*c.Font).Name, chosen);
        EXPECT_EQ((wizard.*c.Font).Size, opened.Size);
        EXPECT_EQ((wizard.*c.Font).Style, opened.Style);
        EXPECT_EQ((wizard.*c.Font).Charset, c.Charset);
        EXPECT_EQ(c.Memo->font().family(), FontMapper::FamilyFor(chosen));
    }
    const TWizardSettings s = wizard.CollectSettings();
    EXPECT_EQ(s.HospitalFont.Name, u"宋体");
    EXPECT_EQ(s.ReportFont.Name, u"Arial");
}

TEST_F(WizardWindow, ControlsBecomeSettings)
{
    TfrmStep wizard(nullptr, path);
    wizard.rbtnHor->setChecked(true);
    wizard.edttop->setText(u"20"_qs);
    wizard.rbPara6->setChecked(true);
    wizard.rbImage2->setChecked(true);
    wizard.rbResultTitleLeft->setChecked(true);
    wizard.rbtnDefault->setChecked(true);
    wizard.chkSignToBootn->setChecked(false);
    wizard.SummaryTitle->AlignButtons[1]->click(); // centre
    wizard.ParaContent->ItalicButton->click();
    wizard.PatTitle->SizeCombo->setCurrentText(u"16"_qs);
    QTest::mouseClick(wizard.BitBtn5, Qt::LeftButton);
    wizard.GrdPatInfo->SetCell(3, 1, u"不可见"_qs);
    const TWizardSettings s = wizard.CollectSettings();
    EXPECT_FALSE(s.Portrait);
    EXPECT_EQ(s.MarginTop, u"20");
    EXPECT_EQ(s.ParametersPerRow, 6);
    EXPECT_EQ(s.ImagesPerRow, 2);
    EXPECT_EQ(s.ResultTitlePlace, TResultTitlePlace::Left);
    EXPECT_EQ(s.SignatureLayout, TSignatureLayout::LeftToRight);
    EXPECT_FALSE(s.SignatureAtFoot);
    EXPECT_EQ(s.SummaryTitle.Alignment, taCenter);
    EXPECT_TRUE(s.ParaContent.Italic);
    EXPECT_FALSE(s.ParaContent.HasAlignment);
    EXPECT_EQ(s.PatTitle.SizeText, u"16");
    EXPECT_TRUE(s.PatTitle.Bold);
    EXPECT_EQ(s.PatTitle.FontName, u"宋体");
    EXPECT_EQ(s.FooterLines.size(), 3);
    EXPECT_EQ(s.FooterLines.last(), u"第 [PAGE#] 页 共 [TOTALPAGES] 页");
    // The grid was refreshed: the hidden row went last.
    EXPECT_EQ(s.PatientRows.first().Key, u"P1");
    EXPECT_EQ(s.PatientRows[7].Key, u"P0");
    EXPECT_EQ(s.PatientRows[8].Key, u"Hidden");
    EXPECT_EQ(s.Keys.ImageKey, u"Img");
    EXPECT_EQ(s.Paper->PaperCode, 9);
}

} // namespace

// The heading picture's file dialog offers every kind of file the pictures
// read, as the picture editor does: a PNG is taken (as a bitmap of its
// pixels), and a file of no such kind is refused naming them.
TEST_F(WizardWindow, TheHeadingPictureTakesEveryKindThePicturesRead)
{
    TfrmStep wizard(nullptr, path);
    const QString png = dir.filePath(QStringLiteral("logo.png"));
    {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(png, "PNG"));
    }
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no picture");
    }
    prompts.AnswerFileName(png);
    wizard.btnHosImage->setEnabled(true);
    wizard.btnHosImage->click();
    ASSERT_EQ(prompts.FileCalls().size(), 1);
    EXPECT_EQ(prompts.FileCalls()[0].Filter, PictureFileFilter());
    EXPECT_TRUE(prompts.FileCalls()[0].Filter.contains(QLatin1String("*.png")));
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(wizard.HosImageHeight, 4);

    prompts.AnswerFileName(notes);
    wizard.btnHosImage->click();
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("文件“%1”不是模板能保存的图片。可以使用的图片格式：位图 (*.bmp)、"
                                                      "JPEG (*.jpg, *.jpeg)、GIF (*.gif)、图标 (*.ico)、"
                                                      "增强型图元文件 (*.emf)、Windows 图元文件 (*.wmf)、PNG (*.png)。")
                                           .arg(notes));
    EXPECT_EQ(wizard.HosImageHeight, 0);
}
