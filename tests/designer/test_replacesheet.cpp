// The commands that replace or close the sheet (the close box, New, Open,
// Import, the wizard's "生成模板"): what they ask about unsaved work, text
// typed into an open cell editor included, and the sheet they start from.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TableSizeAnswer.h"
#include "designer/FrmMain.h"
#include "designer/widget_input.h"
#include "inspector/TableRCForm.h"
#include "model/CellInfo.h"
#include "platform/Prompts.h"
#include "print/VorPrint.h"
#include "sheet/GridEditing.h"
#include "sheet/InplaceEditor.h"
#include "sheet/VorGrids.h"
#include "wizard/FStep.h"
#include "TestPaths.h"

namespace {

// No test writes into the user's own settings.
const bool TestPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

const QString SaveQuestion = QStringLiteral("是否保存所做的修改？");

// The widget that takes the keys: the open cell editor, else the sheet.
QWidget *KeyTarget(TVorGrid &grid)
{
    IInplaceEditor *editor = grid.Editing().OpenEditor();
    return editor ? editor->Widget() : &grid;
}

QString EditorText(TVorGrid &grid)
{
    IInplaceEditor *editor = grid.Editing().OpenEditor();
    return editor ? editor->Text() : QString();
}

// A window whose new sheet cannot be made: the sheet it keeps to start New
// and Import from does not read back.
class TBrokenDefaultsForm : public TFrmMain
{
public:
    void BreakSheetDefaults(const QByteArray &bytes) { m_sheetDefaults = bytes; }
};

class ReplaceSheetTest : public ::testing::Test
{
protected:
    std::unique_ptr<TFrmMain> MakeForm()
    {
        auto made = std::make_unique<TFrmMain>();
        made->SetSettingsFile(dir.filePath(QStringLiteral("vorlix.ini")));
        return made;
    }
    QString Path(const QString &name) const { return dir.filePath(name); }
    TVorGrid &Grid() { return *form->VorGrid1; }
    void Trigger(const char *name)
    {
        QAction *action = form->Action(QString::fromLatin1(name));
        ASSERT_TRUE(action) << name;
        action->trigger();
    }
    // The window on screen with the keyboard, as the user finds it.
    void ShowForm()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
    }
    // Keys typed on cell (0, 0): the first opens its editor, which takes
    // the rest and stays open.
    void TypeIntoFirstCell(const QString &text)
    {
        Grid().ClearSelection();
        Grid().SetCurrentCell(0, 0);
        for (QChar c : text)
            Input::Type(KeyTarget(Grid()), QString(c));
    }
    // The wizard made once (its window answered at once), so that its
    // button can be pressed.
    TfrmStep &Wizard(ScriptedPrompts &script)
    {
        if (!form->Wizard()) {
            script.AnswerDialog([](QDialog &) { return int(QDialog::Rejected); });
            form->Action(QStringLiteral("btnDesignGuid"))->trigger();
        }
        return *form->Wizard();
    }
    // A workbook of one text at (0, 1).
    QString Workbook()
    {
        const QString book = Path(QStringLiteral("book.xlsx"));
        if (!QFileInfo::exists(book)) {
            ScriptedPrompts script;
            auto source = MakeForm();
            source->VorGrid1->EnsureCell(0, 1)->SetText(QStringLiteral("簿"));
            script.AnswerFileName(book);
            source->btnExportClick();
        }
        return book;
    }

    QTemporaryDir dir;
    std::unique_ptr<TFrmMain> form = MakeForm();
};

} // namespace

TEST_F(ReplaceSheetTest, TextTypedIntoAnOpenEditorIsAskedAboutBeforeTheSheetGoes)
{
    enum class Command { CloseBox, New, Open, Import, Wizard };
    const struct
    {
        const char *Name;
        Command Step;
    } commands[] = {
        {"close box", Command::CloseBox}, {"新建", Command::New},       {"打开", Command::Open},
        {"导入", Command::Import},        {"生成模板", Command::Wizard},
    };
    const QString other = Path(QStringLiteral("other.vrd"));
    {
        TVorGrid source;
        source.SetCols(3);
        source.SetRows(2);
        source.EnsureCell(1, 2)->SetText(QStringLiteral("其他"));
        source.SaveToFile(other);
    }
    const QString book = Workbook();
    ASSERT_TRUE(QFileInfo::exists(book));

    for (const auto &command : commands) {
        for (const int answer : {IDYES, IDNO, IDCANCEL}) {
            SCOPED_TRACE(testing::Message() << command.Name << ", answer " << answer);
            ScriptedPrompts script;
            form = MakeForm();
            const QString named = Path(QStringLiteral("named.vrd"));
            QFile::remove(named);
            form->SetFileName(named);
            const bool wizard = command.Step == Command::Wizard;
            if (wizard)
                Wizard(script);
            ShowForm();
            TypeIntoFirstCell(QStringLiteral("abc"));
            ASSERT_TRUE(Grid().GetEditorMode());
            ASSERT_EQ(EditorText(Grid()), QStringLiteral("abc"));
            ASSERT_FALSE(form->GetModified()); // typing alone marks nothing

            if (wizard)
                script.Answer(IDYES); // the wizard's own question comes first
            script.Answer(answer);
            bool wentOn = false;
            switch (command.Step) {
            case Command::CloseBox:
                wentOn = form->close();
                EXPECT_EQ(form->isVisible(), !wentOn);
                break;
            case Command::New:
                script.AnswerDialog(TableSize(3, 4));
                Trigger("menFileNew");
                wentOn = Grid().GetRows() == 3 && Grid().GetCols() == 4;
                break;
            case Command::Open:
                script.AnswerFileName(other);
                Trigger("btnOpen");
                wentOn = form->GetFileName() == other;
                break;
            case Command::Import:
                script.AnswerFileName(book);
                Trigger("btnImport");
                wentOn = Grid().GetCell(0, 1) && Grid().GetCell(0, 1)->GetText() == QStringLiteral("簿");
                break;
            case Command::Wizard:
                form->Wizard()->btnApply->click();
                wentOn = Grid().GetCols() == 24;
                break;
            }
            const int asked = wizard ? 1 : 0;
            ASSERT_GT(script.CallCount(), asked);
            EXPECT_EQ(script.Calls()[asked].Text, SaveQuestion);
            EXPECT_EQ(script.Calls()[asked].Flags & MB_TYPEMASK, MB_YESNOCANCEL);
            EXPECT_EQ(wentOn, answer != IDCANCEL);
            // Yes saves what was typed.
            EXPECT_EQ(QFileInfo::exists(named), answer == IDYES);
            if (answer == IDYES) {
                TVorGrid saved;
                ASSERT_TRUE(saved.LoadFromFile(named));
                ASSERT_TRUE(saved.GetCell(0, 0));
                EXPECT_EQ(saved.GetCell(0, 0)->GetText(), QStringLiteral("abc"));
            }
            if (answer != IDCANCEL)
                continue;
            // Cancel: the edit goes on where it stood, and the typed text
            // is a change from now on.
            EXPECT_TRUE(form->isVisible());
            ASSERT_TRUE(Grid().GetEditorMode());
            EXPECT_EQ(Grid().GetCurrentRow(), 0);
            EXPECT_EQ(Grid().GetCurrentCol(), 0);
            EXPECT_EQ(EditorText(Grid()), QStringLiteral("abc"));
            EXPECT_EQ(QApplication::focusWidget(), KeyTarget(Grid()));
            Input::Type(QApplication::focusWidget(), QStringLiteral("d"));
            EXPECT_EQ(EditorText(Grid()), QStringLiteral("abcd"));
            EXPECT_TRUE(form->GetModified());
            script.SetDefaultAnswer(IDNO);
        }
    }
}

TEST_F(ReplaceSheetTest, TheWizardAsksItsOwnQuestionThenAboutUnsavedChanges)
{
    const QString question = QStringLiteral("应用此设置可能将会覆盖您在属性编辑器上的一些设置，是否继续？");
    const struct
    {
        const char *Name;
        bool Modified;
        QList<int> Answers; // the wizard's question, then the save question
        int Questions;
        bool Saved;
        bool Generated;
    } cases[] = {
        {"nothing to save", false, {IDYES}, 1, false, true},
        {"not generated", true, {IDNO}, 1, false, false},
        {"saved first", true, {IDYES, IDYES}, 2, true, true},
        {"changes let go", true, {IDYES, IDNO}, 2, false, true},
        {"cancelled at the save question", true, {IDYES, IDCANCEL}, 2, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptedPrompts script;
        form = MakeForm();
        const QString named = Path(QStringLiteral("named.vrd"));
        QFile::remove(named);
        form->SetFileName(named);
        TfrmStep &wizard = Wizard(script);
        Grid().SetCurrentCell(1, 1);
        Grid().EnsureCell(1, 1)->SetText(QStringLiteral("未保存"));
        form->SetModified(c.Modified);
        for (int answer : c.Answers)
            script.Answer(answer);
        wizard.btnApply->click();

        ASSERT_EQ(script.CallCount(), c.Questions);
        EXPECT_EQ(script.Calls()[0].Text, question);
        if (c.Questions > 1) {
            EXPECT_EQ(script.Calls()[1].Text, SaveQuestion);
            EXPECT_EQ(script.Calls()[1].Flags & MB_TYPEMASK, MB_YESNOCANCEL);
        }
        EXPECT_EQ(QFileInfo::exists(named), c.Saved);
        EXPECT_EQ(Grid().GetCols() == 24, c.Generated);
        if (!c.Generated) {
            ASSERT_TRUE(Grid().GetCell(1, 1));
            EXPECT_EQ(Grid().GetCell(1, 1)->GetText(), QStringLiteral("未保存"));
            EXPECT_EQ(form->GetModified(), c.Modified);
            EXPECT_EQ(form->GetFileName(), named);
        }
    }
}

TEST_F(ReplaceSheetTest, NewAndImportStartFromTheSheetAFreshWindowHas)
{
    // A template of another look: its own grid type, lines, default sizes,
    // options and page-break lines.
    const QString looked = Path(QStringLiteral("look.vrd"));
    {
        TVorGrid source;
        source.SetGridType(gtExcel);
        source.SetLineColor(clRed);
        source.SetDefaultRowHeight(40);
        source.SetOptions(WithOption(source.GetOptions(), vgoRowSelect, true));
        source.SetShowPagesLine(true);
        source.SetCols(5);
        source.SetRows(8);
        source.SaveToFile(looked);
    }
    const QString book = Workbook();
    // What a fresh window has after the same command.
    const auto freshAfter = [&](bool import) {
        ScriptedPrompts script;
        std::unique_ptr<TFrmMain> fresh = MakeForm();
        if (import) {
            script.AnswerFileName(book);
            fresh->Action(QStringLiteral("btnImport"))->trigger();
        } else {
            script.AnswerDialog(TableSize(8, 5));
            fresh->Action(QStringLiteral("menFileNew"))->trigger();
        }
        return fresh->VorGrid1->SaveToBytes(false);
    };
    const QByteArray freshNew = freshAfter(false);
    const QByteArray freshImport = freshAfter(true);
    ASSERT_EQ(freshNew, MakeForm()->VorGrid1->SaveToBytes(false));

    for (const bool byWizard : {true, false}) {
        for (const bool import : {false, true}) {
            SCOPED_TRACE(testing::Message() << (byWizard ? "the wizard's template" : "a template of its own look")
                                            << ", then " << (import ? "导入" : "新建"));
            ScriptedPrompts script;
            script.SetDefaultAnswer(IDNO); // unsaved changes let go
            form = MakeForm();
            if (byWizard) {
                TfrmStep &wizard = Wizard(script);
                script.Answer(IDYES);
                wizard.btnApply->click();
                ASSERT_EQ(Grid().GetCols(), 24);
            } else {
                ASSERT_TRUE(form->OpenTemplateFile(looked));
                ASSERT_EQ(Grid().GetGridType(), gtExcel);
            }
            ASSERT_TRUE(Grid().GetShowPagesLine()); // the blue frame of the page
            if (import) {
                script.AnswerFileName(book);
                Trigger("btnImport");
                EXPECT_EQ(Grid().SaveToBytes(false), freshImport);
            } else {
                script.AnswerDialog(TableSize(8, 5));
                Trigger("menFileNew");
                EXPECT_EQ(Grid().SaveToBytes(false), freshNew);
            }
            EXPECT_FALSE(Grid().GetShowPagesLine());
            EXPECT_EQ(Grid().GetOptions(), MakeForm()->VorGrid1->GetOptions());
            EXPECT_FALSE(form->Action(QStringLiteral("menPageLine"))->isChecked());
            EXPECT_FALSE(form->Action(QStringLiteral("btnPageLine"))->isChecked());
        }
    }

    // A file that is no workbook leaves the sheet as it was, look included.
    ScriptedPrompts script;
    form = MakeForm();
    ASSERT_TRUE(form->OpenTemplateFile(looked));
    const QByteArray before = Grid().SaveToBytes(false);
    const QString junk = Path(QStringLiteral("junk.xlsx"));
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no workbook");
    }
    script.AnswerFileName(junk);
    Trigger("btnImport");
    ASSERT_GE(script.CallCount(), 1);
    EXPECT_TRUE(script.LastCall().Text.startsWith(QStringLiteral("无法从")));
    EXPECT_EQ(Grid().SaveToBytes(false), before);
    EXPECT_TRUE(Grid().GetShowPagesLine());
}

// New and Import start from the window's new sheet; when it cannot be made
// they say so. A sheet that could not be read at all is left as it was,
// the template open before still named; one read in part is that template
// no longer, and a save asks for a name.
TEST_F(ReplaceSheetTest, NewAndImportSayWhenTheNewSheetCannotBeMade)
{
    QFile damagedFile(QStringLiteral(VOR_TEST_DATA "/damaged/read-cell-index.vrd"));
    ASSERT_TRUE(damagedFile.open(QIODevice::ReadOnly));
    const QByteArray damaged = damagedFile.readAll();
    const QString named = Path(QStringLiteral("named.vrd"));
    {
        TVorGrid source;
        source.SetCols(3);
        source.SetRows(2);
        source.EnsureCell(1, 2)->SetText(QStringLiteral("留下"));
        source.SaveToFile(named);
    }
    const QString book = Workbook();
    for (const bool refused : {true, false}) {
        for (const bool import : {false, true}) {
            SCOPED_TRACE(testing::Message() << (import ? "导入" : "新建")
                                            << (refused ? ", no sheet" : ", a damaged sheet"));
            ScriptedPrompts script;
            auto broken = std::make_unique<TBrokenDefaultsForm>();
            broken->SetSettingsFile(Path(QStringLiteral("vorlix.ini")));
            ASSERT_TRUE(broken->OpenTemplateFile(named));
            const QByteArray before = broken->VorGrid1->SaveToBytes(false);
            broken->BreakSheetDefaults(refused ? QByteArray("no template") : damaged);
            if (import) {
                script.AnswerFileName(book);
                broken->Action(QStringLiteral("btnImport"))->trigger();
            } else {
                script.AnswerDialog(TableSize(3, 4));
                broken->Action(QStringLiteral("menFileNew"))->trigger();
            }
            ASSERT_EQ(script.CallCount(), 1);
            EXPECT_TRUE(script.LastCall().Text.contains(QStringLiteral("无法把表格恢复为新表格")));
            EXPECT_EQ(script.LastCall().Flags & MB_ICONMASK, MB_ICONERROR);
            EXPECT_EQ(broken->VorGrid1->SaveToBytes(false) == before, refused);
            EXPECT_EQ(broken->GetFileName().isEmpty(), !refused);
            EXPECT_EQ(broken->GetModified(), !refused);
        }
    }
}
