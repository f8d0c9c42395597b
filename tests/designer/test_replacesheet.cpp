// The commands that replace or close the sheet (the close box, New, Open,
// Import, the wizard's "生成模板"): what they ask about unsaved work, text
// typed into an open cell editor included, and the sheet they start from.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "TableSizeAnswer.h"
#include "designer/FrmMain.h"
#include "designer/widget_input.h"
#include "inspector/InspForm.h"
#include "inspector/Inspector.h"
#include "inspector/TableRCForm.h"
#include "model/CellInfo.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "print/VorPrint.h"
#include "sheet/GridEditing.h"
#include "sheet/InplaceEditor.h"
#include "sheet/VorGrids.h"
#include "support/zip/ZipBuilder.h"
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

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A one-sheet workbook whose sheet is cut off after its second row: the
// import reads two rows and reports the rest as damaged.
QByteArray CutOffWorkbook()
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    TZipBuilder zip;
    zip.Add(QStringLiteral("_rels/.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"r\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.Add(QStringLiteral("xl/workbook.xml"),
            "<workbook xmlns=\"" + main +
                "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<sheets><sheet name=\"S\" r:id=\"r1\"/></sheets></workbook>");
    zip.Add(QStringLiteral("xl/_rels/workbook.xml.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"r1\" Type=\"x/worksheet\" Target=\"worksheets/s.xml\"/></Relationships>");
    zip.Add(QStringLiteral("xl/worksheets/s.xml"),
            "<worksheet xmlns=\"" + main +
                "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c>"
                "</row><row r=\"3\"><c r=\"A3\"><v>3");
    return zip.Bytes();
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

    // A template that a designer window saved, so that saving it again
    // unchanged writes the same bytes.
    QString SavedTemplate()
    {
        const QString named = Path(QStringLiteral("named.vrd"));
        ScriptedPrompts script;
        auto maker = MakeForm();
        maker->VorGrid1->EnsureCell(1, 2)->SetText(QStringLiteral("旧模板"));
        maker->ReportPrint->SetDocumentName(QStringLiteral("旧报告"));
        script.AnswerFileName(named);
        EXPECT_TRUE(maker->menSaveASClick());
        return named;
    }
    // Ctrl+S and the close box after a command: neither writes over the
    // template, and both ask (for a name; about the changes), when the
    // sheet is no longer the template; else Ctrl+S writes the template as
    // it was and closing asks nothing.
    void ExpectTemplateSafe(TFrmMain &window, const QString &named, const QByteArray &before, bool replaced)
    {
        ScriptedPrompts script;
        script.AnswerFileName(QString()); // Save As, were it asked: cancelled
        window.show();
        QApplication::processEvents();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
        // Dated back, so that a write shows.
        const QDateTime longAgo(QDate(2001, 1, 1), QTime(0, 0));
        {
            QFile file(named);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(QFileInfo(named).lastModified() != longAgo, !replaced);
        EXPECT_EQ(script.FileCalls().size(), replaced ? 1 : 0);
        if (replaced && !script.FileCalls().isEmpty()) {
            EXPECT_TRUE(script.FileCalls()[0].Save);
        }
        EXPECT_EQ(Bytes(named), before);
        script.Reset();
        script.Answer(IDCANCEL);
        EXPECT_EQ(window.close(), !replaced);
        ASSERT_EQ(script.CallCount(), replaced ? 1 : 0);
        if (replaced) {
            EXPECT_EQ(script.LastCall().Text, SaveQuestion);
            EXPECT_TRUE(window.isVisible());
            window.SetModified(false);
        }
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

// The wizard's 生成模板 on settings the page cannot hold, driven as the user
// does it: refused with the print engine's own message while the sheet is
// still the template open. Nothing was changed, so Ctrl+S writes the
// template as it was and closing has nothing to ask.
TEST_F(ReplaceSheetTest, TheWizardRefusesWhatThePageCannotHoldBeforeTheTemplateChanges)
{
    const QString named = SavedTemplate();
    const QByteArray before = Bytes(named);
    ASSERT_FALSE(before.isEmpty());
    const QString tall = Path(QStringLiteral("tall.bmp"));
    ASSERT_TRUE(QImage(10, 1200, QImage::Format_RGB32).save(tall, "BMP"));
    const QString tooHigh = QStringLiteral("The total row height specified by the \"TitleRows\" property is too High");
    ScriptedPrompts script;
    const struct
    {
        const char *Name;
        std::function<void(TfrmStep &)> Choose;
        QString Says;
    } rows[] = {
        {"margins that leave no room",
         [](TfrmStep &w) {
             w.edttop->setText(QStringLiteral("140"));
             w.edtbottom->setText(QStringLiteral("150"));
             w.chkPrintHead->setChecked(true);
         },
         QStringLiteral("可打印区域太小")},
        {"heading rows taller than the page",
         [](TfrmStep &w) {
             w.edttop->setText(QStringLiteral("135"));
             w.edtbottom->setText(QStringLiteral("135"));
             w.chkPrintHead->setChecked(true);
         },
         tooHigh},
        {"heading and patient rows taller than the page",
         [](TfrmStep &w) {
             w.edttop->setText(QStringLiteral("130"));
             w.edtbottom->setText(QStringLiteral("130"));
             w.chkPrintPat->setChecked(true);
         },
         tooHigh},
        {"a heading picture taller than the page",
         [&](TfrmStep &w) {
             w.rgbHedaderImage->setChecked(true);
             script.AnswerFileName(tall);
             w.btnHosImage->click();
             w.chkPrintHead->setChecked(true);
         },
         tooHigh},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Name);
        script.Reset();
        form = MakeForm();
        ShowForm();
        ASSERT_TRUE(form->OpenTemplateFile(named));
        const QByteArray sheetBefore = Grid().SaveToBytes(false);
        script.AnswerDialog([&](QDialog &dialog) {
            auto &wizard = static_cast<TfrmStep &>(dialog);
            row.Choose(wizard);
            script.Answer(IDYES); // the wizard's own question
            wizard.btnApply->click();
            return int(QDialog::Rejected);
        });
        Trigger("btnDesignGuid");
        ASSERT_GE(script.CallCount(), 2);
        EXPECT_EQ(script.LastCall().Text, row.Says);
        EXPECT_EQ(Grid().SaveToBytes(false), sheetBefore);
        EXPECT_EQ(form->GetFileName(), named);
        EXPECT_FALSE(form->GetModified());
        ExpectTemplateSafe(*form, named, before, false);
    }
}

// New, Open, an import and the wizard's 生成模板 that fail after they began
// to change the sheet leave what they made as a new template that a save
// never writes under the old name: no file name, modified, and the user is
// told that the template's file was not changed. Ctrl+S then asks for a
// name and closing asks about the changes.
TEST_F(ReplaceSheetTest, ACommandThatFailsHalfWayNeverWritesOverTheTemplate)
{
    const QString named = SavedTemplate();
    const QByteArray before = Bytes(named);
    QFile damagedFile(QStringLiteral(VOR_TEST_DATA "/damaged/read-cell-index.vrd"));
    ASSERT_TRUE(damagedFile.open(QIODevice::ReadOnly));
    const QByteArray damagedBytes = damagedFile.readAll();
    const QString damaged = Path(QStringLiteral("damaged.vrd"));
    const QString book = Path(QStringLiteral("cut.xlsx"));
    for (const auto &[path, bytes] : {std::pair{damaged, damagedBytes}, std::pair{book, CutOffWorkbook()}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // What a new designer window prints with.
    const QByteArray freshPrint = MakeForm()->ReportPrint->SettingsBlock();
    enum class Command { New, Open, Import, Wizard };
    const struct
    {
        const char *Name;
        Command Step;
        bool BrokenDefaults; // the new sheet reads back in part only
        QString Says;
        bool PrintsAsNew; // with the print settings of a new report
    } rows[] = {
        {"新建 of a sheet that reads back in part", Command::New, true, QStringLiteral("无法把表格恢复为新表格"),
         true},
        {"打开 of a damaged template", Command::Open, false, QStringLiteral("已损坏"), true},
        {"导入 onto a sheet that reads back in part", Command::Import, true,
         QStringLiteral("无法把表格恢复为新表格"), true},
        {"导入 of a damaged workbook", Command::Import, false, QStringLiteral("已损坏"), true},
        {"生成模板 failing in a page count", Command::Wizard, false, QStringLiteral("分页失败"), false},
    };
    const QString sound = Workbook();
    const QString told = QStringLiteral("磁盘上的模板文件“%1”没有改变").arg(named);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Name);
        ScriptedPrompts script;
        auto window = std::make_unique<TBrokenDefaultsForm>();
        window->SetSettingsFile(Path(QStringLiteral("vorlix.ini")));
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
        ASSERT_TRUE(window->OpenTemplateFile(named));
        ASSERT_FALSE(window->GetModified());
        // The old template's text current, on the Cell page.
        window->VorGrid1->SetCurrentCell(1, 2);
        TInspector &cellPage = *window->InspectorWindow->CellInspector;
        const int textRow = cellPage.PropNames().indexOf(QStringLiteral("Text"));
        ASSERT_GE(textRow, 0);
        ASSERT_EQ(cellPage.GetValueText(textRow), QStringLiteral("旧模板"));
        if (row.BrokenDefaults)
            window->BreakSheetDefaults(damagedBytes);
        switch (row.Step) {
        case Command::New:
            script.AnswerDialog(TableSize(3, 4));
            EXPECT_FALSE(window->menFileNewClick()); // it did not go on
            break;
        case Command::Open:
            script.AnswerFileName(damaged);
            window->Action(QStringLiteral("btnOpen"))->trigger();
            break;
        case Command::Import:
            script.AnswerFileName(row.BrokenDefaults ? sound : book);
            window->Action(QStringLiteral("btnImport"))->trigger();
            break;
        case Command::Wizard: {
            int pageCounts = 0;
            window->MainPrint->OnPrintFinish = [&](TVorPrint *) {
                if (++pageCounts == 3)
                    throw Exception(QStringLiteral("分页失败"));
            };
            script.AnswerDialog([&](QDialog &dialog) {
                script.Answer(IDYES); // the wizard's own question
                static_cast<TfrmStep &>(dialog).btnApply->click();
                return int(QDialog::Rejected);
            });
            window->Action(QStringLiteral("btnDesignGuid"))->trigger();
            window->MainPrint->OnPrintFinish = nullptr;
            ASSERT_EQ(window->VorGrid1->GetCols(), 24); // built in part
            break;
        }
        }
        ASSERT_GE(script.CallCount(), 1);
        EXPECT_TRUE(script.LastCall().Text.contains(row.Says)) << script.LastCall().Text.toStdString();
        EXPECT_TRUE(script.LastCall().Text.contains(told)) << script.LastCall().Text.toStdString();
        EXPECT_TRUE(window->GetFileName().isEmpty());
        EXPECT_EQ(window->windowTitle(), TFrmMain::Title());
        EXPECT_TRUE(window->GetModified());
        // The pages show what the sheet holds now, from its first cell.
        EXPECT_EQ(window->VorGrid1->GetCurrentRow(), 0);
        EXPECT_EQ(window->VorGrid1->GetCurrentCol(), 0);
        const TCellInfo *first = window->VorGrid1->GetCell(0, 0);
        EXPECT_EQ(cellPage.GetValueText(textRow), first ? first->GetText() : QString());
        // Nothing of the report open before prints with the new template.
        EXPECT_NE(window->ReportPrint->GetDocumentName(), QStringLiteral("旧报告"));
        if (row.PrintsAsNew) {
            EXPECT_EQ(window->ReportPrint->SettingsBlock(), freshPrint);
        }
        ExpectTemplateSafe(*window, named, before, true);
        EXPECT_EQ(Bytes(damaged), damagedBytes);
    }
}
