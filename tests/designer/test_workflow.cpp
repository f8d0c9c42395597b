#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolBar>
#include <QTemporaryDir>

#include "designer/FrmMain.h"
#include "inspector/DropDownButton.h"
#include "inspector/TableRCForm.h"
#include "model/CellInfo.h"
#include "platform/print/PrintDevice.h"
#include "platform/Prompts.h"
#include "print/VorFlatCombo.h"
#include "print/VorPrint.h"
#include "sheet/InplaceEditor.h"
#include "sheet/VorGrids.h"
#include "widget_input.h"
#include "ToolOutput.h"

namespace {

const bool TestPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

// Everything about a cell that the template keeps and this work changes.
struct CellState
{
    QString Text, Name;
    FontData Font;
    int HorAlignment = 0;
    TColor BackColor = 0;
    int Rows = 1, Cols = 1;
    bool Shown = true;
    bool Frames[4] = {};

    bool operator==(const CellState &other) const
    {
        return Text == other.Text && Name == other.Name && Font == other.Font &&
               HorAlignment == other.HorAlignment && BackColor == other.BackColor && Rows == other.Rows &&
               Cols == other.Cols && Shown == other.Shown && std::equal(Frames, Frames + 4, other.Frames);
    }
};

CellState StateOf(TVorGrid &grid, int row, int col)
{
    CellState state;
    TCellInfo *cell = grid.GetCell(row, col);
    TCellInfo probe(&grid.Model(), row, col);
    TCellInfo *read = cell ? cell : &probe;
    state.Text = read->GetText();
    state.Name = read->GetName();
    state.Font = read->GetFont();
    state.HorAlignment = read->GetHorAlignment();
    state.BackColor = read->GetBackColor();
    state.Rows = read->GetRows();
    state.Cols = read->GetCols();
    state.Shown = read->IsShownCell();
    state.Frames[0] = read->GetLeftFrame();
    state.Frames[1] = read->GetTopFrame();
    state.Frames[2] = read->GetRightFrame();
    state.Frames[3] = read->GetBottomFrame();
    return state;
}

void WriteCatalogue(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<ReportField>
  <TitleField>
    <Field><Item>姓名</Item><ItemName>PatientName</ItemName></Field>
    <Field><Item>年龄</Item><ItemName>PatientAge</ItemName></Field>
  </TitleField>
  <OtherLabel>
    <Label><Item>检查所见</Item><ItemName>Findings</ItemName></Label>
  </OtherLabel>
  <ParaField>
    <Para><Item>肝脏长径</Item><ItemID>LiverLength</ItemID></Para>
  </ParaField>
</ReportField>
)");
}

} // namespace

// A whole piece of work as a person does it: a new template, cells typed,
// formatted, merged and bound to a report field, saved, the window closed,
// the template opened again in a new window with every cell as it was, and
// printed to a PDF file.
TEST(DesignerWorkflow, NewTypeFormatMergeBindSaveReopenAndPrint)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("vorlix.ini"));
    const QString catalogue = dir.filePath(QStringLiteral("ReportTemplate.xml"));
    WriteCatalogue(catalogue);
    const QString path = dir.filePath(QStringLiteral("超声报告.vrd"));

    auto form = std::make_unique<TFrmMain>();
    form->SetSettingsFile(ini);
    form->LoadFieldCatalogue(catalogue);
    form->show();
    QApplication::processEvents();
    TVorGrid *grid = form->VorGrid1;

    // A new template of 6 rows by 4 columns.
    prompts.AnswerDialog([](QDialog &dialog) {
        auto &size = static_cast<TfrmTableRC &>(dialog);
        size.edtRows->setText(QStringLiteral("6"));
        size.edtCols->setText(QStringLiteral("4"));
        size.btnOK->click();
        return size.result();
    });
    form->Action(QStringLiteral("menFileNew"))->trigger();
    ASSERT_EQ(grid->GetRows(), 6);
    ASSERT_EQ(grid->GetCols(), 4);
    EXPECT_FALSE(form->GetModified());

    // Cells typed on the keyboard, each ended with Enter.
    const struct
    {
        int Row, Col;
        QString Text;
    } typed[] = {
        {0, 0, QStringLiteral("Ultrasound")},
        {1, 0, QStringLiteral("Name")},
        {2, 0, QStringLiteral("Liver")},
        {2, 1, QStringLiteral("125")},
    };
    // The first key opens the cell's editor, which takes the rest.
    const auto keyTarget = [grid]() -> QWidget * {
        return grid->GetEditorMode() && grid->InplaceEditor() ? grid->InplaceEditor()->Widget() : grid;
    };
    for (const auto &t : typed) {
        grid->ClearSelection();
        grid->SetCurrentRow(t.Row);
        grid->SetCurrentCol(t.Col);
        for (QChar c : t.Text)
            Input::Type(keyTarget(), QString(c));
        Input::Key(keyTarget(), Qt::Key_Return, QStringLiteral("\r"));
        ASSERT_EQ(grid->GetCell(t.Row, t.Col) ? grid->GetCell(t.Row, t.Col)->GetText() : QString(), t.Text);
    }
    EXPECT_TRUE(form->GetModified());

    // The title row formatted and merged over the four columns.
    grid->SetCurrentCell(0, 0);
    grid->SelectRange(0, 0, 0, 3);
    form->btnBold->trigger();
    form->FontSizeBox->setCurrentText(QStringLiteral("16"));
    form->btnCenter->trigger();
    form->FillColorButton->SetSelected(clYellow);
    form->Action(QStringLiteral("btnMerge"))->trigger();
    EXPECT_EQ(grid->GetCell(0, 0)->GetCols(), 4);
    // Frames around the body.
    grid->SetCurrentCell(1, 0);
    grid->SelectRange(1, 0, 2, 3);
    form->Action(QStringLiteral("btnAllFrame"))->trigger();

    // The name cell bound to the report field "年龄" (PatientAge).
    grid->ClearSelection();
    grid->SetCurrentCell(1, 1);
    const int age = form->cbbFieldTitle->findText(QStringLiteral("年龄"));
    ASSERT_GE(age, 0);
    form->cbbFieldTitle->setCurrentIndex(age);
    Q_EMIT form->cbbFieldTitle->activated(age);
    EXPECT_EQ(grid->GetCell(1, 1)->GetName(), QStringLiteral("PatientAge"));

    // What every cell is now.
    std::vector<CellState> before;
    for (int row = 0; row < grid->GetRows(); ++row)
        for (int col = 0; col < grid->GetCols(); ++col)
            before.push_back(StateOf(*grid, row, col));

    // Saved (a new template asks for its name), then the window closes
    // without a question.
    prompts.AnswerFileName(path);
    form->Action(QStringLiteral("btnSave"))->trigger();
    EXPECT_EQ(form->GetFileName(), path);
    EXPECT_FALSE(form->GetModified());
    const int asked = prompts.CallCount();
    EXPECT_TRUE(form->close());
    EXPECT_EQ(prompts.CallCount(), asked);
    form.reset();

    // Opened again in a new main window.
    form = std::make_unique<TFrmMain>();
    form->SetSettingsFile(ini);
    form->show();
    QApplication::processEvents();
    grid = form->VorGrid1;
    prompts.AnswerFileName(path);
    form->Action(QStringLiteral("btnOpen"))->trigger();
    EXPECT_EQ(form->GetFileName(), path);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("禾曦报告模板设计器    ") + path);
    ASSERT_EQ(grid->GetRows(), 6);
    ASSERT_EQ(grid->GetCols(), 4);
    int index = 0;
    for (int row = 0; row < grid->GetRows(); ++row) {
        for (int col = 0; col < grid->GetCols(); ++col) {
            SCOPED_TRACE(testing::Message() << "cell " << row << ", " << col);
            EXPECT_TRUE(StateOf(*grid, row, col) == before[index]);
            ++index;
        }
    }
    EXPECT_TRUE(grid->GetCell(0, 0)->GetFont().IsBold());
    EXPECT_EQ(grid->GetCell(0, 0)->GetBackColor(), clYellow);

    // Printed to a PDF file: the typed texts are on the page.
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    PrintDevice::Select(PrintDevice::PdfFile(pdf));
    form->ReportPrint->SetShowProgress(false);
    form->Action(QStringLiteral("menPrint"))->trigger();
    QElapsedTimer waited;
    waited.start();
    while (form->ReportPrint->GetJobResult() == TPrintJobResult::None && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(form->ReportPrint->GetJobResult(), TPrintJobResult::Printed);
    PrintDevice::Select(nullptr);
    const QString text = ToolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const auto &t : typed)
        EXPECT_TRUE(text.contains(t.Text)) << t.Text.toStdString() << " in " << text.toStdString();
}
