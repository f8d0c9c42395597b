#include <gtest/gtest.h>

#include <string>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "designer/FrmMain.h"
#include "designer/Program.h"
#include "inspector/DropDownButton.h"
#include "inspector/InsertCountForm.h"
#include "inspector/InspForm.h"
#include "inspector/Inspector.h"
#include "inspector/TableRCForm.h"
#include "designer/pages/EntityStyleForm.h"
#include "designer/pages/InspectorGroups.h"
#include "designer/pages/PickListPictures.h"
#include "model/CellInfo.h"
#include "model/SheetModel.h"
#include "platform/text/AnsiText.h"
#include "platform/canvas/Canvas.h"
#include "platform/picture/Picture.h"
#include "designer/pages/CellPage.h"
#include "designer/pages/ColumnPage.h"
#include "designer/pages/GridPage.h"
#include "designer/pages/InspectorPages.h"
#include "designer/pages/ReportPage.h"
#include "platform/FindDialog.h"
#include "platform/fonts/FontDialog.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "print/VorFlatCombo.h"
#include "print/VorFlatEdit.h"
#include "print/VorPrint.h"
#include "services/ole/OleServices.h"
#include "sheet/AnchoredControls.h"
#include "sheet/GridEditing.h"
#include "richtext/CellRichEdit.h"
#include "richtext/TextAttributes.h"
#include "sheet/InplaceRichEdit.h"
#include "sheet/VorGrids.h"
#include "wizard/FStep.h"
#include "TestPaths.h"
#include "widget_input.h"

namespace {

// No test writes into the user's own settings.
const bool TestPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

// A template on disk with one text at (1, 2).
void WriteTemplate(const QString &path, const QString &text, int rows = 2, int cols = 3)
{
    TVorGrid source;
    source.SetCols(cols);
    source.SetRows(rows);
    source.EnsureCell(1, 2)->SetText(text);
    source.SaveToFile(path);
}

// Answers the table-size dialog with a size.
ScriptedPrompts::DialogScript TableSize(int rows, int cols)
{
    return [rows, cols](QDialog &dialog) {
        auto &size = static_cast<TfrmTableRC &>(dialog);
        size.edtRows->setText(QString::number(rows));
        size.edtCols->setText(QString::number(cols));
        size.btnOK->click();
        return size.result();
    };
}

// Answers the count dialog with a text in its count box and OK.
ScriptedPrompts::DialogScript Count(const QString &text)
{
    return [text](QDialog &dialog) {
        auto &count = static_cast<TdlgInsertCount &>(dialog);
        count.edtCount->setText(text);
        count.btnOK->click();
        return count.result();
    };
}

class DesignFormTest : public ::testing::Test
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
    void Current(int row, int col)
    {
        Grid().ClearSelection();
        Grid().SetCurrentRow(row);
        Grid().SetCurrentCol(col);
    }
    void Select(int top, int left, int bottom, int right)
    {
        Current(top, left);
        Grid().SelectRange(top, left, bottom, right);
    }
    void Trigger(const char *name)
    {
        QAction *action = form->Action(QString::fromLatin1(name));
        ASSERT_TRUE(action) << name;
        action->trigger();
    }

    ScriptedPrompts prompts;
    QTemporaryDir dir;
    std::unique_ptr<TFrmMain> form = MakeForm();
};

} // namespace

TEST_F(DesignFormTest, StartsWithTheMainWindowsSheetPrintMarginsAndCommands)
{
    EXPECT_EQ(Grid().GetRows(), 8);
    EXPECT_EQ(Grid().GetCols(), 5);
    EXPECT_EQ(Grid().GetDefaultRowHeight(), 28);
    EXPECT_TRUE(Grid().GetDesignMode());
    ASSERT_TRUE(form->MainPrint);
    EXPECT_EQ(form->MainPrint, form->ReportPrint.get());
    EXPECT_EQ(form->MainPrint->GetVorGrid(), &Grid());
    const TPageMargins &margins = form->MainPrint->GetPageMargins();
    EXPECT_EQ(QList<int>({margins.Left, margins.Top, margins.Right, margins.Bottom}), QList<int>({0, 10, 6, 15}));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("禾曦报告模板设计器"));
    // The wizard stands second in the tool bar and in the File menu.
    EXPECT_EQ(form->ToolBar2->actions().value(1), form->Action(QStringLiteral("btnDesignGuid")));
    EXPECT_EQ(form->Menu(QStringLiteral("menFile"))->actions().value(1)->text(), QStringLiteral("设置向导(&G)"));
    EXPECT_EQ(form->Action(QStringLiteral("menSaveAS"))->text(), QStringLiteral("另存为(&B)..."));
    EXPECT_EQ(form->Action(QStringLiteral("btnMerge"))->toolTip(), QStringLiteral("合并单元格"));
    // Every tool button shows a picture with a hint, not a word.
    int buttons = 0;
    for (QToolBar *bar : {form->ToolBar2, form->ToolBar1}) {
        for (QAction *action : bar->actions()) {
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
            if (!button || !action->isVisible() || qobject_cast<QWidgetAction *>(action))
                continue;
            SCOPED_TRACE(action->objectName().toStdString());
            ++buttons;
            EXPECT_FALSE(action->icon().pixmap(16, 16).isNull());
            EXPECT_FALSE(action->toolTip().isEmpty());
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        }
    }
    EXPECT_GE(buttons, 24);
    // The colour buttons keep the dark strokes of their pictures.
    for (TColorButton *button : {form->FillColorButton, form->FontColorButton}) {
        const QImage graphic = button->GetGraphic();
        int strokes = 0;
        for (int y = 0; y < graphic.height(); ++y)
            for (int x = 0; x < graphic.width(); ++x)
                strokes += qAlpha(graphic.pixel(x, y)) == 255 && qGray(graphic.pixel(x, y)) < 96;
        EXPECT_GT(strokes, 10) << button->objectName().toStdString();
    }
    EXPECT_EQ(form->InspectorWindow->windowTitle(), QStringLiteral("属性编辑器"));
    // The sheet's context menu repeats the Edit menu.
    QStringList edit, popup;
    for (QAction *item : form->Menu(QStringLiteral("menEdit"))->actions())
        edit << item->text();
    for (QAction *item : form->GridPopupMenu->actions())
        popup << item->text();
    EXPECT_EQ(popup, edit);
}

TEST_F(DesignFormTest, UnsavedChangesAreSettledBeforeNewOpenAndClosingGoOn)
{
    enum Command { New, Open, Import, Close };
    struct Case
    {
        const char *Name;
        int Answer;    // to "是否保存所做的修改？"
        bool Named;    // the template has a file name
        bool SaveAsOK; // the Save As dialog (no name) is answered
        bool GoesOn;
    };
    const Case cases[] = {
        {"cancel", IDCANCEL, true, true, false},
        {"no", IDNO, true, true, true},
        {"yes, named", IDYES, true, true, true},
        {"yes, unnamed, save as cancelled", IDYES, false, false, false},
        {"yes, unnamed, saved as", IDYES, false, true, true},
    };
    const QString other = Path(QStringLiteral("other.vrd"));
    WriteTemplate(other, QStringLiteral("其他"));
    const QString book = Path(QStringLiteral("book.xlsx"));
    {
        ScriptedPrompts script;
        form->VorGrid1->EnsureCell(0, 1)->SetText(QStringLiteral("簿"));
        script.AnswerFileName(book);
        form->btnExportClick();
        ASSERT_TRUE(QFileInfo::exists(book));
    }
    for (Command command : {New, Open, Import, Close}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "command " << command << ", " << c.Name);
            ScriptedPrompts script;
            form = MakeForm();
            const QString named = Path(QStringLiteral("named.vrd"));
            const QString savedAs = Path(QStringLiteral("saved-as.vrd"));
            QFile::remove(named);
            QFile::remove(savedAs);
            if (c.Named)
                form->SetFileName(named);
            // Showing the window clears the flag.
            form->show();
            Current(0, 0);
            Grid().EnsureCell(0, 0)->SetText(QStringLiteral("改动"));
            form->SetModified(true);

            script.Answer(c.Answer);
            if (c.Answer == IDYES && !c.Named)
                script.AnswerFileName(c.SaveAsOK ? savedAs : QString());
            bool wentOn = false;
            switch (command) {
            case New:
                script.AnswerDialog(TableSize(3, 4));
                wentOn = form->menFileNewClick();
                EXPECT_EQ(wentOn, Grid().GetRows() == 3 && Grid().GetCols() == 4);
                break;
            case Open:
                script.AnswerFileName(other);
                wentOn = form->btnOpenClick();
                EXPECT_EQ(wentOn, form->GetFileName() == other);
                break;
            case Import:
                script.AnswerFileName(book);
                form->btnImportClick();
                wentOn = Grid().GetCell(0, 1) && Grid().GetCell(0, 1)->GetText() == QStringLiteral("簿");
                break;
            case Close:
                wentOn = form->close();
                EXPECT_EQ(wentOn, !form->isVisible());
                break;
            }
            EXPECT_EQ(wentOn, c.GoesOn);
            ASSERT_GE(script.CallCount(), 1);
            EXPECT_EQ(script.Calls().first().Text, QStringLiteral("是否保存所做的修改？"));
            EXPECT_EQ(script.Calls().first().Flags & MB_TYPEMASK, MB_YESNOCANCEL);
            const bool written = c.Answer == IDYES && (c.Named || c.SaveAsOK);
            EXPECT_EQ(QFileInfo::exists(c.Named ? named : savedAs), written);
            if (!c.GoesOn) {
                EXPECT_TRUE(form->GetModified());
            }
        }
    }
    // Nothing is asked while nothing changed.
    ScriptedPrompts quiet;
    form = MakeForm();
    quiet.AnswerDialog(TableSize(2, 2));
    EXPECT_TRUE(form->menFileNewClick());
    EXPECT_EQ(quiet.CallCount(), 0);
}

TEST_F(DesignFormTest, ExitAsksAboutChangesThroughTheMenu)
{
    form->show();
    Current(0, 0);
    form->SetModified(true);
    prompts.Answer(IDCANCEL);
    Trigger("menCancel");
    EXPECT_TRUE(form->isVisible());
    prompts.Answer(IDNO);
    Trigger("menCancel");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(prompts.CallCount(), 2);
}

TEST_F(DesignFormTest, OpeningWhatCannotBeReadKeepsFileNameModifiedAndSheet)
{
    const QString good = Path(QStringLiteral("report.vrd"));
    WriteTemplate(good, QStringLiteral("肝脏"));
    ASSERT_TRUE(form->OpenTemplateFile(good));
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(form->GetFileName(), good);
    EXPECT_FALSE(form->GetModified());
    EXPECT_EQ(Grid().GetCols(), 3);
    EXPECT_EQ(Grid().GetCell(1, 2)->GetText(), QStringLiteral("肝脏"));
    EXPECT_EQ(Grid().GetRow(), 0);
    form->SetModified(true);

    const QString junk = Path(QStringLiteral("junk.vrd"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a template at all");
    file.close();
    const QString folder = Path(QStringLiteral("folder.vrd"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case
    {
        QString Path;
        QString Says;
    };
    const Case cases[] = {
        {Path(QStringLiteral("missing.vrd")), QStringLiteral("找不到")},
        {junk, QStringLiteral("没有读入")},
        {folder, QStringLiteral("文件夹")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        prompts.Reset();
        EXPECT_FALSE(form->OpenTemplateFile(c.Path));
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
        EXPECT_TRUE(prompts.LastCall().Text.contains(c.Says));
        EXPECT_TRUE(prompts.LastCall().Text.contains(QFileInfo(c.Path).fileName()));
        EXPECT_EQ(form->GetFileName(), good);
        EXPECT_TRUE(form->GetModified());
        EXPECT_EQ(Grid().GetCell(1, 2)->GetText(), QStringLiteral("肝脏"));
        EXPECT_EQ(form->windowTitle(), QStringLiteral("禾曦报告模板设计器    ") + good);
    }
    // A chosen name that does not exist, through the Open command.
    prompts.Reset();
    prompts.AnswerFileName(Path(QStringLiteral("typed.vrd")));
    EXPECT_FALSE(form->btnOpenClick());
    EXPECT_EQ(form->GetFileName(), good);
}

TEST_F(DesignFormTest, EveryDamagedTemplateIsReportedAndKeptAsANewTemplate)
{
    const QDir data(QStringLiteral(VOR_TEST_DATA "/damaged"));
    const QStringList names = data.entryList({QStringLiteral("*.vrd")}, QDir::Files);
    ASSERT_GE(names.size(), 10);
    const QString good = Path(QStringLiteral("good.vrd"));
    WriteTemplate(good, QStringLiteral("好"));
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        form = MakeForm();
        ASSERT_TRUE(form->OpenTemplateFile(good));
        prompts.Reset();
        EXPECT_FALSE(form->OpenTemplateFile(data.filePath(name)));
        ASSERT_EQ(prompts.CallCount(), 1);
        const ScriptedPrompts::Call &call = prompts.LastCall();
        EXPECT_EQ(call.Caption, QStringLiteral("提示"));
        EXPECT_TRUE(call.Text.contains(name));
        if (name.startsWith(QLatin1String("refused-"))) {
            EXPECT_TRUE(call.Text.startsWith(QStringLiteral("无效的数据格式")));
            EXPECT_EQ(form->GetFileName(), good);
            EXPECT_FALSE(form->GetModified());
        } else {
            EXPECT_TRUE(call.Text.contains(QStringLiteral("已损坏")));
            EXPECT_TRUE(call.Text.contains(QStringLiteral("已读入 4 行 3 列")));
            // What was kept saves under a new name, never over either file,
            // and is a change that closing asks about, as what any command
            // that failed half-way leaves.
            EXPECT_TRUE(call.Text.contains(QStringLiteral("磁盘上的模板文件“%1”没有改变").arg(good)));
            EXPECT_TRUE(form->GetFileName().isEmpty());
            EXPECT_TRUE(form->GetModified());
        }
    }
}

TEST_F(DesignFormTest, OpeningATemplateNeverMarksItModified)
{
    // Every template the tests keep, and the damaged ones that open in part,
    // opened in a window that shows them: painting fits rows to their text,
    // which is no change of the user's, down to the last row. (What was
    // kept of a damaged one is a new template, modified from its opening.)
    QStringList paths;
    for (const char *folder : {"/templates", "/damaged"}) {
        const QDir data(QStringLiteral(VOR_TEST_DATA) + QLatin1String(folder));
        for (const QString &name : data.entryList({QStringLiteral("*.vrd")}, QDir::Files))
            if (!name.startsWith(QLatin1String("refused-")))
                paths << data.filePath(name);
    }
    ASSERT_GE(paths.size(), 8);
    form->show();
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        prompts.Reset();
        const bool damaged = path.contains(QLatin1String("/damaged/"));
        form->SetModified(true);
        form->OpenTemplateFile(path);
        EXPECT_EQ(form->GetModified(), damaged);
        form->SetModified(false);
        Grid().repaint();
        QApplication::processEvents();
        Current(Grid().GetRows() - 1, 0);
        Grid().repaint();
        QApplication::processEvents();
        EXPECT_FALSE(form->GetModified());
        // Closing asks nothing.
        EXPECT_TRUE(form->QuerySaveChanges());
        EXPECT_EQ(prompts.CallCount(), damaged ? 1 : 0);
    }
}

TEST_F(DesignFormTest, SaveAsAddsTheExtensionByTheFileNameOnly)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a.b")));
    struct Case
    {
        QString Typed;
        QString Written;
    };
    const Case cases[] = {
        {QStringLiteral("report"), QStringLiteral("report.vrd")},
        {QStringLiteral("report."), QStringLiteral("report..vrd")},
        {QStringLiteral("report.txt"), QStringLiteral("report.txt")},
        {QStringLiteral("a.b/report"), QStringLiteral("a.b/report.vrd")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        prompts.AnswerFileName(Path(c.Typed));
        Current(0, 0);
        form->SetModified(true);
        Trigger("menSaveAS");
        EXPECT_TRUE(QFileInfo::exists(Path(c.Written)));
        EXPECT_EQ(form->GetFileName(), Path(c.Written));
        EXPECT_FALSE(form->GetModified());
        // The caption follows Save As too.
        EXPECT_EQ(form->windowTitle(), QStringLiteral("禾曦报告模板设计器    ") + Path(c.Written));
    }
    // Onto an existing file answered No: nothing written, name and flag kept.
    const QString existing = Path(QStringLiteral("report.vrd"));
    const QDateTime before = QFileInfo(existing).lastModified();
    form->SetModified(true);
    prompts.AnswerFileName(existing);
    prompts.Answer(IDNO);
    Trigger("menSaveAS");
    EXPECT_TRUE(prompts.LastCall().Text.contains(QStringLiteral("已经存在")));
    EXPECT_EQ(prompts.LastCall().Flags & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(form->GetFileName(), Path(QStringLiteral("a.b/report.vrd")));
    EXPECT_TRUE(form->GetModified());
    EXPECT_EQ(QFileInfo(existing).lastModified(), before);
}

// Save As and Export onto a file that is there ask once, with the
// designer's question: the file chooser does not ask before.
TEST_F(DesignFormTest, SaveAsAndExportAskOnceBeforeReplacingAFile)
{
    const struct
    {
        const char *Command;
        const char *File;
    } cases[] = {{"menSaveAS", "there.vrd"}, {"btnExport", "there.xlsx"}};
    for (const auto &c : cases) {
        for (const int answer : {IDNO, IDYES}) {
            SCOPED_TRACE(testing::Message() << c.Command << ", answer " << answer);
            const QString path = Path(QString::fromLatin1(c.File));
            {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write("there before");
            }
            prompts.Reset();
            prompts.AnswerFileName(path);
            prompts.Answer(answer);
            Trigger(c.Command);
            ASSERT_EQ(prompts.FileCalls().size(), 1);
            EXPECT_TRUE(prompts.FileCalls()[0].Save);
            EXPECT_FALSE(prompts.FileCalls()[0].ConfirmOverwrite);
            ASSERT_EQ(prompts.CallCount(), 1);
            EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("文件 “%1”已经存在，是否要覆盖它？").arg(path));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll() == "there before", answer == IDNO);
        }
    }
}

TEST_F(DesignFormTest, ExportAddsTheWorkbookExtensionAndImportReadsItBack)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("x.xlsx")));
    Grid().EnsureCell(0, 0)->SetText(QStringLiteral("姓名"));
    struct Case
    {
        QString Typed;
        QString Written;
    };
    const Case cases[] = {
        {QStringLiteral("book"), QStringLiteral("book.xlsx")},
        {QStringLiteral("upper.XLSX"), QStringLiteral("upper.XLSX")},
        {QStringLiteral("old.xls"), QStringLiteral("old.xls.xlsx")},
        {QStringLiteral("x.xlsx/inner"), QStringLiteral("x.xlsx/inner.xlsx")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        prompts.AnswerFileName(Path(c.Typed));
        Trigger("btnExport");
        EXPECT_TRUE(QFileInfo::exists(Path(c.Written)));
        EXPECT_FALSE(form->ProgressBar->isVisible());
    }
    // Export changes neither the name nor the flag; import sets the flag.
    EXPECT_TRUE(form->GetFileName().isEmpty());
    EXPECT_FALSE(form->GetModified());
    form = MakeForm();
    prompts.AnswerFileName(Path(QStringLiteral("book.xlsx")));
    Trigger("btnImport");
    EXPECT_EQ(Grid().GetCell(0, 0)->GetText(), QStringLiteral("姓名"));
    EXPECT_TRUE(form->GetModified());
    EXPECT_TRUE(form->GetFileName().isEmpty());
}

TEST_F(DesignFormTest, ANewReportKeepsNothingOfTheTemplateOpenBefore)
{
    // A template with a page header and a document name of its own; one
    // without print settings; a workbook; a file that is no template.
    const QString named = Path(QStringLiteral("named.vrd"));
    {
        TVorGrid source;
        source.SetCols(3);
        source.SetRows(2);
        TVorPrint print;
        print.SetVorGrid(&source);
        TPageHeaderParams header = print.GetPageHeader();
        header.MiddleText = QStringLiteral("甲医院超声科");
        print.SetPageHeader(header);
        print.SetDocumentName(QStringLiteral("甲报告"));
        source.SaveToFile(named);
    }
    const QString plain = Path(QStringLiteral("plain.vrd"));
    WriteTemplate(plain, QStringLiteral("乙"));
    const QString book = Path(QStringLiteral("book.xlsx"));
    prompts.AnswerFileName(book);
    Trigger("btnExport");
    const QString junk = Path(QStringLiteral("junk.vrd"));
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no template");
    }
    QFile namedFile(named);
    ASSERT_TRUE(namedFile.open(QIODevice::ReadOnly));
    const QByteArray namedBytes = namedFile.readAll();
    namedFile.close();
    // What a new designer window prints with.
    const QByteArray fresh = MakeForm()->ReportPrint->SettingsBlock();

    enum class Then { NewFile, OpenPlain, OpenJunk, Import, Wizard };
    struct Case
    {
        const char *Name;
        Then Step;
        bool NewDocument; // no file name, and a Save asks for one
    };
    const Case cases[] = {
        {"File New", Then::NewFile, true},
        {"a template without print settings", Then::OpenPlain, false},
        {"a file that is no template", Then::OpenJunk, false},
        {"a workbook imported", Then::Import, true},
        {"the wizard's template", Then::Wizard, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptedPrompts script;
        form = MakeForm();
        ASSERT_TRUE(form->OpenTemplateFile(named));
        ASSERT_EQ(form->ReportPrint->GetPageHeader().MiddleText, QStringLiteral("甲医院超声科"));
        switch (c.Step) {
        case Then::NewFile:
            script.AnswerDialog(TableSize(3, 3));
            Trigger("menFileNew");
            break;
        case Then::OpenPlain:
            EXPECT_TRUE(form->OpenTemplateFile(plain));
            break;
        case Then::OpenJunk:
            EXPECT_FALSE(form->OpenTemplateFile(junk));
            break;
        case Then::Import:
            script.AnswerFileName(book);
            Trigger("btnImport");
            break;
        case Then::Wizard:
            script.AnswerDialog([](QDialog &) { return int(QDialog::Rejected); });
            Trigger("btnDesignGuid");
            ASSERT_TRUE(form->Wizard());
            script.Answer(IDYES);
            form->Wizard()->btnApplyClick();
            EXPECT_EQ(Grid().GetCols(), 24);
            break;
        }
        if (c.Step == Then::OpenJunk) {
            EXPECT_EQ(form->ReportPrint->GetPageHeader().MiddleText, QStringLiteral("甲医院超声科"));
            EXPECT_EQ(form->GetFileName(), named);
            continue;
        }
        EXPECT_TRUE(form->ReportPrint->GetPageHeader().MiddleText.isEmpty());
        EXPECT_NE(form->ReportPrint->GetDocumentName(), QStringLiteral("甲报告"));
        if (c.Step != Then::Wizard) { // the wizard sets its own page and footer
            EXPECT_EQ(form->ReportPrint->SettingsBlock(), fresh);
        }
        if (!c.NewDocument) {
            EXPECT_EQ(form->GetFileName(), plain);
            continue;
        }
        EXPECT_TRUE(form->GetFileName().isEmpty());
        EXPECT_EQ(form->windowTitle(), QStringLiteral("禾曦报告模板设计器"));
        // Ctrl+S asks for a name; cancelled, the template open before stays.
        const int chosen = int(script.FileCalls().size());
        script.AnswerFileName(QString());
        Trigger("menSave");
        ASSERT_EQ(int(script.FileCalls().size()), chosen + 1);
        EXPECT_TRUE(script.FileCalls().last().Save);
        ASSERT_TRUE(namedFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(namedFile.readAll(), namedBytes);
        namedFile.close();
    }
}

// New makes the sheet as large as typed, beyond the arrows' 32 and up to
// what a sheet holds, whatever the size of the sheet it starts from (a
// million rows would not fit beside its 24 columns); a size the dialog
// refuses is told there, and cancelled it changes nothing.
TEST_F(DesignFormTest, NewMakesTheSheetOfTheTypedSize)
{
    const struct
    {
        int Rows, Cols;
    } sizes[] = {{80, 40}, {1048576, 16}, {700000, 8}, {1000000, 2}, {2, 16384}, {24, 24}, {1, 1}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size.Rows) + " x " + std::to_string(size.Cols));
        prompts.AnswerDialog(TableSize(size.Rows, size.Cols));
        Trigger("menFileNew");
        EXPECT_EQ(Grid().GetRows(), size.Rows);
        EXPECT_EQ(Grid().GetCols(), size.Cols);
        EXPECT_EQ(prompts.CallCount(), 0);
        EXPECT_FALSE(form->GetModified());
        EXPECT_TRUE(form->GetFileName().isEmpty());
        EXPECT_EQ(Grid().GetRow(), 0);
    }
    prompts.AnswerDialog(TableSize(80, 40));
    Trigger("menFileNew");

    Grid().EnsureCell(1, 1)->SetText(QStringLiteral("留下"));
    form->SetModified(false);
    prompts.AnswerDialog([](QDialog &dialog) {
        auto &size = static_cast<TfrmTableRC &>(dialog);
        size.edtRows->setText(QStringLiteral("2000"));
        size.edtCols->setText(QStringLiteral("16384"));
        size.btnOK->click();
        size.btnCancel->click();
        return size.result();
    });
    Trigger("menFileNew");
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("表格太大：行数乘以列数不能超过 %1。").arg(TSheetModel::MaxCells));
    EXPECT_EQ(Grid().GetRows(), 80);
    EXPECT_EQ(Grid().GetCols(), 40);
    EXPECT_EQ(Grid().GetCell(1, 1)->GetText(), QStringLiteral("留下"));
}

// On a sheet as large as a sheet may be, the commands that add one row or
// column say so, naming the limits, and change nothing.
TEST_F(DesignFormTest, ALineMoreThanTheSheetHoldsIsTold)
{
    prompts.AnswerDialog(TableSize(1048576, 16));
    Trigger("menFileNew");
    ASSERT_EQ(Grid().GetRows(), 1048576);
    const QString limits = QStringLiteral("表格最多 1048576 行、16384 列，共 16777216 个单元格。");
    const struct
    {
        const char *Action;
        const char *Lines;
    } commands[] = {{"menInsertARow", "行"}, {"menAddARow", "行"}, {"menInsertACol", "列"}, {"menAddACol", "列"}};
    for (const auto &command : commands) {
        SCOPED_TRACE(command.Action);
        prompts.Reset();
        Grid().SetCurrentCell(3, 2);
        Trigger(command.Action);
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Text,
                  QStringLiteral("表格不能再增加%1：").arg(QString::fromUtf8(command.Lines)) + limits);
        EXPECT_EQ(Grid().GetRows(), 1048576);
        EXPECT_EQ(Grid().GetCols(), 16);
        EXPECT_FALSE(form->GetModified());
    }
    // One row less, and a row goes in.
    Grid().DeleteRow(5);
    prompts.Reset();
    Trigger("menInsertARow");
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(Grid().GetRows(), 1048576);
}

TEST_F(DesignFormTest, CaptionFollowsEveryChangeOfTheFileName)
{
    const QString path = Path(QStringLiteral("a.vrd"));
    WriteTemplate(path, QStringLiteral("甲"));
    prompts.AnswerFileName(path);
    Trigger("btnOpen");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("禾曦报告模板设计器    ") + path);
    prompts.AnswerDialog(TableSize(4, 4));
    Trigger("menFileNew");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("禾曦报告模板设计器"));
    // Save of a template without a name runs Save As.
    prompts.AnswerFileName(Path(QStringLiteral("b")));
    Trigger("btnSave");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("禾曦报告模板设计器    ") + Path(QStringLiteral("b.vrd")));
}

TEST_F(DesignFormTest, StartUpMakesOneDesignerWindowAndOpensTheNamedTemplate)
{
    form.reset();
    const QString path = Path(QStringLiteral("start.vrd"));
    WriteTemplate(path, QStringLiteral("起"));
    // The limit of Qt's image readers holds for the whole process: the
    // start sets the program's before anything is read.
    QImageReader::setAllocationLimit(1);
    const std::unique_ptr<TFrmMain> window = StartProgram({path}, Path(QStringLiteral("start.ini")));
    EXPECT_EQ(QImageReader::allocationLimit(), Picture::DecoderLimitMegabytes);
    int inspectors = 0;
    for (QWidget *widget : QApplication::allWidgets())
        inspectors += dynamic_cast<TfrmInspForm *>(widget) ? 1 : 0;
    EXPECT_EQ(inspectors, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->GetFileName(), path);
    EXPECT_EQ(window->VorGrid1->GetCell(1, 2)->GetText(), QStringLiteral("起"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("禾曦报告模板设计器    ") + path);
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("禾曦报告模板编辑器"));
    // Qt's own file dialog and its file errors speak the program's language.
    const auto chinese = [](const QString &text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
    };
    EXPECT_TRUE(chinese(QCoreApplication::translate("QFileDialog", "Look in:")));
    EXPECT_TRUE(chinese(QCoreApplication::translate("QFileDialog", "File &name:")));
    QFile missing(Path(QStringLiteral("missing/none.vrd")));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_TRUE(chinese(missing.errorString())) << missing.errorString().toStdString();
}

TEST_F(DesignFormTest, WindowPlaceAndStateAreKeptInTheSettings)
{
    // Nothing stored: maximised.
    form->RestoreWindowState();
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    form = MakeForm();
    form->setWindowState(Qt::WindowNoState);
    form->setGeometry(40, 60, 700, 500);
    form->show();
    const QRect placed = form->geometry();
    EXPECT_TRUE(form->close());
    Settings stored(Path(QStringLiteral("vorlix.ini")));
    EXPECT_EQ(stored.ReadInteger(QStringLiteral("MainWidth"), 0), placed.width());
    EXPECT_EQ(stored.ReadInteger(QStringLiteral("MainMaximized"), -1), 0);
    // Every later start shows the window where the one before left it.
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        form = MakeForm();
        form->RestoreWindowState();
        EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
        form->show();
        EXPECT_EQ(form->geometry(), placed);
        EXPECT_TRUE(form->close());
    }
}

TEST_F(DesignFormTest, RowAndColumnCommandsChangeTheSheetAndMarkTheTemplate)
{
    struct Case
    {
        const char *Command;
        bool CurrentCell;
        QString CountText; // for the several-lines commands; empty: none
        int RowDelta, ColDelta;
        bool Modified;
    };
    const Case cases[] = {
        {"btnInsertRow", true, {}, 1, 0, true},
        {"btnInsertRow", false, {}, 0, 0, false},
        {"btnAppendRow", false, {}, 1, 0, true},
        {"btnDelRow", true, {}, -1, 0, true},
        {"btnDelRow", false, {}, 0, 0, false},
        {"btnInsertCol", true, {}, 0, 1, true},
        {"btnAppendCol", false, {}, 0, 1, true},
        {"btnDelCol", true, {}, 0, -1, true},
        {"menInsertRows", true, QStringLiteral("3"), 3, 0, true},
        {"menInsertRows", true, QStringLiteral(""), 1, 0, true},
        {"menAddRows", false, QStringLiteral("2"), 2, 0, true},
        {"menInsertCols", true, QStringLiteral("2"), 0, 2, true},
        {"menAddCols", false, QStringLiteral("4"), 0, 4, true},
        // "0" is a count of no line; a number too large for a count is
        // refused in the dialog, which stays open until cancelled.
        {"menInsertRows", true, QStringLiteral("0"), 0, 0, true},
        {"menAddCols", false, QStringLiteral("0"), 0, 0, true},
        {"menAddRows", false, QStringLiteral("99999999999"), 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Command << (c.CurrentCell ? " with" : " without") << " current cell");
        form = MakeForm();
        if (c.CurrentCell)
            Current(1, 1);
        else
            Grid().SetCurrentRow(-1);
        ASSERT_EQ(Grid().GetRow() >= 0, c.CurrentCell);
        if (!c.CountText.isNull())
            prompts.AnswerDialog(Count(c.CountText));
        const int rows = Grid().GetRows();
        const int cols = Grid().GetCols();
        Trigger(c.Command);
        EXPECT_EQ(Grid().GetRows(), rows + c.RowDelta);
        EXPECT_EQ(Grid().GetCols(), cols + c.ColDelta);
        EXPECT_EQ(form->GetModified(), c.Modified);
    }
    // The count dialog carries its caption and label.
    EXPECT_EQ(prompts.DialogTitles().value(0), QStringLiteral("插入多行"));
    EXPECT_EQ(prompts.DialogTitles().value(2), QStringLiteral("添加多行"));
}

// What a bulk change (a paste, a row's formats copied) does to the current
// cell reaches the inspector once the change ends.
TEST_F(DesignFormTest, TheInspectorShowsWhatABulkChangeLeftInTheCurrentCell)
{
    Current(1, 1);
    const TInspector &cellRows = *form->InspectorWindow->CellInspector;
    const int text = cellRows.PropNames().indexOf(QStringLiteral("Text"));
    ASSERT_EQ(cellRows.GetValueText(text), QString());
    ASSERT_TRUE(Grid().BulkChange);
    Grid().BulkChange([&] {
        Grid().EnsureCell(1, 1)->SetText(QStringLiteral("甲"));
        EXPECT_EQ(cellRows.GetValueText(text), QString()) << "loaded within the change";
    });
    EXPECT_EQ(cellRows.GetValueText(text), QStringLiteral("甲"));
}

// The sheet's own keys for rows change the template as the commands do: a
// row deleted with Ctrl+Delete is not lost by closing without a question.
TEST_F(DesignFormTest, RowsInsertedOrDeletedByTheSheetsKeysMarkTheTemplate)
{
    struct Case
    {
        const char *Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Answer; // to the sheet's question before a delete; 0: none asked
        int RowDelta;
    };
    const Case cases[] = {
        {"Insert", Qt::Key_Insert, Qt::NoModifier, 0, 1},
        {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, IDOK, -1},
        {"Ctrl+Delete cancelled", Qt::Key_Delete, Qt::ControlModifier, IDCANCEL, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        form = MakeForm();
        Current(2, 1);
        prompts.Reset();
        if (c.Answer)
            prompts.Answer(c.Answer);
        const int rows = Grid().GetRows();
        ASSERT_FALSE(form->GetModified());
        QTest::keyClick(&Grid(), c.Key, c.Modifiers);
        EXPECT_EQ(Grid().GetRows(), rows + c.RowDelta);
        EXPECT_EQ(form->GetModified(), c.RowDelta != 0);
        EXPECT_EQ(prompts.PendingAnswers(), 0);
        if (c.RowDelta == 0)
            continue;
        // Closing now asks about the change; 取消 keeps the window.
        prompts.Answer(IDCANCEL);
        EXPECT_FALSE(form->close());
        EXPECT_EQ(prompts.PendingAnswers(), 0);
    }
}

// More rows or columns than the sheet holds: the count dialog says how many
// it still takes and stays open; that many are taken.
TEST_F(DesignFormTest, ACountBeyondTheSheetIsRefusedNamingTheLargest)
{
    // Rows and columns against their own bound, columns against the bound
    // on the cells in all.
    const struct
    {
        const char *Command;
        int Rows, Cols;
        bool Columns;
    } cases[] = {
        {"menInsertMoreRow", 8, 5, false},
        {"menAddMoreRow", 8, 5, false},
        {"menInsertMoreCol", 8, 5, true},
        {"menAddMoreCol", 4096, 4000, true},
        {"menInsertMoreCol", 4096, 4096, true}, // full: none more
        {"menInsertMoreRow", 4096, 4096, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Command);
        form = MakeForm();
        Grid().SetRows(c.Rows);
        Grid().SetCols(c.Cols);
        Current(1, 1);
        form->SetModified(false);
        const qint64 most = c.Columns ? std::min<qint64>(TVorGrid::MaxCols, TVorGrid::MaxCells / c.Rows)
                                      : std::min<qint64>(TVorGrid::MaxRows, TVorGrid::MaxCells / c.Cols);
        const qint64 largest = most - (c.Columns ? c.Cols : c.Rows);
        const QString lines = c.Columns ? QStringLiteral("列") : QStringLiteral("行");
        const QString refusal = QStringLiteral("表格最多还能增加 %1 %2。").arg(largest).arg(lines);
        QStringList tooMany{QStringLiteral("99999999"), QString::number(largest + 1),
                            QStringLiteral("99999999999999999999999")};
        if (largest == 0)
            tooMany << QString(); // an empty box counts one
        for (const QString &typed : tooMany) {
            SCOPED_TRACE(typed.toStdString());
            prompts.Reset();
            bool stayedOpen = false;
            bool typedAgain = false; // the count selected in its box, to be typed over
            prompts.AnswerDialog([&](QDialog &dialog) {
                auto &count = static_cast<TdlgInsertCount &>(dialog);
                count.edtCount->setText(typed);
                count.btnOK->click();
                stayedOpen = count.isVisible() && count.result() != QDialog::Accepted;
                typedAgain = count.focusWidget() == count.edtCount && count.edtCount->selectedText() == typed;
                return count.result();
            });
            Trigger(c.Command);
            EXPECT_TRUE(stayedOpen);
            EXPECT_TRUE(typedAgain);
            ASSERT_EQ(prompts.CallCount(), 1);
            EXPECT_EQ(prompts.LastCall().Text, refusal);
            EXPECT_EQ(Grid().GetRows(), c.Rows);
            EXPECT_EQ(Grid().GetCols(), c.Cols);
            EXPECT_FALSE(form->GetModified());
        }
        if (largest > 100) // not made here: many lines cost time
            continue;
        prompts.Reset();
        prompts.AnswerDialog(Count(QString::number(largest)));
        Trigger(c.Command);
        EXPECT_EQ(prompts.CallCount(), 0);
        EXPECT_EQ(Grid().GetCols(), most);
    }
}

TEST_F(DesignFormTest, MergeUnmergeAndTheFrameCommands)
{
    Select(1, 1, 2, 3);
    Trigger("btnMerge");
    EXPECT_TRUE(form->GetModified());
    EXPECT_EQ(Grid().GetCell(1, 1)->GetRows(), 2);
    EXPECT_EQ(Grid().GetCell(1, 1)->GetCols(), 3);
    Current(1, 1);
    Trigger("menUnMerge");
    EXPECT_EQ(Grid().GetCell(1, 1)->GetRows(), 1);
    EXPECT_EQ(Grid().GetCell(1, 1)->GetCols(), 1);
    EXPECT_TRUE(Grid().GetCell(1, 3)->IsShownCell());

    // The outer frame of a 3 x 3 block: only its outer edges; the cell
    // inside is passed over.
    Select(2, 1, 4, 3);
    form->btnFrameClick();
    EXPECT_FALSE(Grid().HasCellObject(3, 2));
    EXPECT_TRUE(Grid().GetCell(2, 1)->GetLeftFrame() && Grid().GetCell(2, 1)->GetTopFrame());
    EXPECT_TRUE(Grid().GetCell(4, 3)->GetRightFrame() && Grid().GetCell(4, 3)->GetBottomFrame());
    EXPECT_FALSE(Grid().GetCell(2, 2)->GetBottomFrame());
    // All frames, then no frames (lines stay).
    Trigger("btnAllFrame");
    TCellInfo *centre = Grid().GetCell(3, 2);
    ASSERT_TRUE(centre);
    EXPECT_TRUE(centre->GetLeftFrame() && centre->GetBottomFrame());
    Trigger("btnNoFrame");
    EXPECT_FALSE(centre->GetLeftFrame() || centre->GetRightFrame() || centre->GetTopFrame() || centre->GetBottomFrame());
    EXPECT_TRUE(centre->GetLeftLine());
}

TEST_F(DesignFormTest, ColumnAndCellFormatWithoutACurrentCellSaySo)
{
    Grid().SetCurrentRow(-1);
    for (const char *command : {"menColumnStyle", "menCellStyle"}) {
        prompts.Reset();
        Trigger(command);
        ASSERT_EQ(prompts.CallCount(), 1) << command;
        EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("必须选择一个或多个单元格"));
        EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
    }
}

TEST_F(DesignFormTest, FormattingBarAppliesToTheCurrentCellAndTheSelection)
{
    Select(0, 0, 1, 1);
    form->btnBold->setChecked(true);
    form->btnBoldClick();
    form->FontSizeBox->setCurrentText(QStringLiteral("14"));
    form->btnLeftJustifyClick(2);
    form->FontColorButton->SetSelected(clRed);
    for (int row = 0; row <= 1; ++row) {
        for (int col = 0; col <= 1; ++col) {
            TCellInfo *cell = Grid().GetCell(row, col);
            ASSERT_TRUE(cell);
            EXPECT_TRUE(cell->GetFont().IsBold());
            EXPECT_EQ(cell->GetFont().Size, 14);
            EXPECT_EQ(cell->GetFont().Color, clRed);
            EXPECT_EQ(cell->GetHorAlignment(), taCenter);
        }
    }
    EXPECT_FALSE(Grid().GetCell(2, 2) && Grid().GetCell(2, 2)->GetFont().IsBold());
    EXPECT_TRUE(form->GetModified());
    // The bar shows the cell that becomes current.
    Current(3, 3);
    EXPECT_FALSE(form->btnBold->isChecked());
    Current(1, 1);
    EXPECT_TRUE(form->btnBold->isChecked());
    EXPECT_TRUE(form->btnCenter->isChecked());
    EXPECT_EQ(form->FontSizeBox->currentText(), QStringLiteral("14"));
}

// The font size box takes the sizes the font dialogs take, whole or with a
// fraction (taken as the nearest whole size a cell's font holds), and
// applies each as it is typed. A text that typing on cannot make a size is
// refused at once, one still on its way ("0" before "0.5") on Return. A
// refusal puts every cell back to the size it had before the box was typed
// into, is told once with the sizes taken, and leaves the focus in the box
// on the current cell's size, selected to be typed over: the keys typed next
// never reach the sheet.
TEST_F(DesignFormTest, TheFontSizeBoxRefusesASizeTheFontDialogRefuses)
{
    // The selected cells' sizes before the box is typed into; (2, 2) has no
    // cell object and takes the sheet's font.
    const int before[2][2] = {{9, 10}, {11, 9}};
    const auto setUp = [&] {
        form = MakeForm();
        form->show();
        QApplication::setActiveWindow(form.get());
        for (int row = 1; row <= 2; ++row) {
            for (int col = 1; col <= 2; ++col) {
                if (row == 2 && col == 2)
                    continue;
                TCellInfo *cell = Grid().EnsureCell(row, col);
                FontData font = cell->GetFont();
                font.Size = before[row - 1][col - 1];
                cell->SetFont(font);
            }
        }
        Grid().GetCell(1, 1)->SetText(QStringLiteral("肝"));
        Current(0, 0);
        Current(1, 1);
        Select(1, 1, 2, 2);
        QLineEdit *box = form->FontSizeBox->lineEdit();
        box->setFocus();
        box->selectAll();
        prompts.Reset();
    };
    // 0: each cell at its size from before.
    const auto sizes = [&] {
        std::vector<int> all;
        for (int row = 1; row <= 2; ++row)
            for (int col = 1; col <= 2; ++col)
                all.push_back(Grid().HasCellObject(row, col) ? Grid().GetCell(row, col)->GetFont().Size
                                                              : Grid().Model().GetFont().Size);
        return all;
    };
    const std::vector<int> unchanged{9, 10, 11, 9};
    const auto expectTold = [&](const char *told) {
        if (!told) {
            EXPECT_EQ(prompts.CallCount(), 0);
            return;
        }
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Text,
                  QStringLiteral("'%1' 不是有效的字号：字号应在 1 到 1638 之间").arg(QLatin1String(told)));
        EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
    };
    const struct
    {
        const char *Typed;      // keys; "\r" is Return
        std::vector<int> After; // the cells' size after each key; 0: the sizes from before
        const char *Told;       // the text refused, or none
        const char *Shown;      // the box's text at the end, selected after a refusal
    } cases[] = {
        {"99999", {9, 99, 999, 0, 9}, "9999", "9"},
        {"2000", {2, 20, 200, 0}, "2000", "9"},
        {"0", {0}, nullptr, "0"},
        {"0\r", {0, 0}, "0", "9"},
        {"0.5", {0, 0, 1}, nullptr, "0.5"},
        {"7.5", {7, 7, 8}, nullptr, "7.5"},
        {"7.5\r", {7, 7, 8, 8}, nullptr, "8"},
        {"12", {1, 12}, nullptr, "12"},
        {" 12", {0, 1, 12}, nullptr, "12"}, // the box takes no blank
        {"1638", {1, 16, 163, 1638}, nullptr, "1638"},
        {"1639", {1, 16, 163, 0}, "1639", "9"},
        {"1639"
         "12\r",
         {1, 16, 163, 0, 1, 12, 12},
         "1639",
         "12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        setUp();
        ASSERT_EQ(sizes(), unchanged);
        QLineEdit *box = form->FontSizeBox->lineEdit();
        ASSERT_EQ(box->text(), QStringLiteral("9"));
        const QString typed = QString::fromLatin1(c.Typed);
        for (qsizetype i = 0; i < typed.size(); ++i) {
            SCOPED_TRACE(i);
            QWidget *focused = QApplication::focusWidget();
            ASSERT_TRUE(focused);
            if (typed[i] == QLatin1Char('\r'))
                QTest::keyClick(focused, Qt::Key_Return);
            else
                QTest::keyClick(focused, typed[i].toLatin1());
            const int after = c.After[size_t(i)];
            EXPECT_EQ(sizes(), after == 0 ? unchanged : std::vector<int>(4, after));
        }
        expectTold(c.Told);
        EXPECT_EQ(QApplication::focusWidget(), form->FontSizeBox);
        EXPECT_EQ(box->text(), QLatin1String(c.Shown));
        if (c.Told && c.After.back() == 0) {
            EXPECT_EQ(box->selectedText(), QStringLiteral("9"));
        }
        EXPECT_FALSE(Grid().GetEditorMode());
        EXPECT_EQ(Grid().GetCell(1, 1)->GetText(), QStringLiteral("肝"));
    }

    // A size pasted in is taken as a typed one; a text that is none changes
    // no cell and is told.
    const struct
    {
        const char *Pasted;
        int After; // 0: the sizes from before
        const char *Told;
    } pastes[] = {{"7.5", 8, nullptr}, {"abc", 0, "abc"}, {"1639", 0, "1639"}, {" 12 ", 12, nullptr}};
    for (const auto &c : pastes) {
        SCOPED_TRACE(c.Pasted);
        setUp();
        QApplication::clipboard()->setText(QLatin1String(c.Pasted));
        // Ctrl+V as the window system types it: the control character.
        Input::Key(QApplication::focusWidget(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
        EXPECT_EQ(sizes(), c.After == 0 ? unchanged : std::vector<int>(4, c.After));
        expectTold(c.Told);
        EXPECT_EQ(QApplication::focusWidget(), form->FontSizeBox);
    }

    // Leaving the box ends its typing: what is no size yet is dropped, as it
    // changed nothing, and a size refused later goes back to the sizes the
    // box found when it was typed into again.
    setUp();
    QLineEdit *box = form->FontSizeBox->lineEdit();
    QTest::keyClicks(box, QStringLiteral("14"));
    ASSERT_EQ(sizes(), std::vector<int>(4, 14));
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, '0');
    Grid().setFocus();
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(box->text(), QStringLiteral("14"));
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("2000"));
    EXPECT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(sizes(), std::vector<int>(4, 14));

    // A size chosen from the list is taken whole: a size typed and refused
    // after it goes back to the chosen one.
    setUp();
    form->FontSizeBox->setCurrentIndex(form->FontSizeBox->findText(QStringLiteral("16")));
    Q_EMIT form->FontSizeBox->activated(form->FontSizeBox->currentIndex());
    ASSERT_EQ(sizes(), std::vector<int>(4, 16));
    form->FontSizeBox->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2000"));
    EXPECT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(sizes(), std::vector<int>(4, 16));
}

// The same on a real display, with the real message box: the Return that
// closes it and the "12" and Return typed after it reach the box, not the
// sheet, whose text stays. Run under Xvfb with a window manager, the xcb
// platform and xdotool; headless there is no display to type on.
TEST_F(DesignFormTest, KeysAfterARefusedSizeGoToTheBoxOnTheDisplay)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || xdotool.isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";
    struct TShown : Prompts
    {
        QStringList Texts;
        int MessageBox(QWidget *owner, const QString &text, const QString &caption, int flags) override
        {
            Texts << text;
            return Prompts::MessageBox(owner, text, caption, flags);
        }
    } shown;
    SetPrompts(&shown);
    struct TBack
    {
        ScriptedPrompts &Scripted;
        ~TBack() { SetPrompts(&Scripted); }
    } back{prompts};

    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TCellInfo *cell = Grid().EnsureCell(1, 1);
    cell->SetText(QStringLiteral("肝"));
    Current(0, 0);
    Current(1, 1);
    QLineEdit *box = form->FontSizeBox->lineEdit();
    box->setFocus();
    box->selectAll();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), form->FontSizeBox);
    // "1639", Return once the box is up, then "12" and Return.
    QProcess typist;
    typist.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("x=\"$1\"; $x key --delay 150 1 6 3 9 && sleep 1 && $x key Return && "
                                                       "sleep 1 && $x key --delay 150 1 2 Return"),
                  QStringLiteral("typist"), xdotool});
    QElapsedTimer waited;
    waited.start();
    while (typist.state() != QProcess::NotRunning && waited.elapsed() < 20000)
        QTest::qWait(50);
    QTest::qWait(500);
    ASSERT_EQ(typist.exitCode(), 0) << "xdotool typed";
    EXPECT_EQ(shown.Texts, QStringList{QStringLiteral("'1639' 不是有效的字号：字号应在 1 到 1638 之间")});
    EXPECT_EQ(QApplication::focusWidget(), form->FontSizeBox);
    EXPECT_EQ(box->text(), QStringLiteral("12"));
    EXPECT_EQ(cell->GetFont().Size, 12);
    EXPECT_FALSE(Grid().GetEditorMode());
    EXPECT_EQ(cell->GetText(), QStringLiteral("肝"));
}

// A typing lasts for one current cell: when the current cell moves while the
// box keeps the focus (a find in the find window moves it), a size refused
// then puts back the cells of the new typing only, never the ones the box
// sized before.
TEST_F(DesignFormTest, ARefusedSizePutsBackOnlyTheCellsOfItsTyping)
{
    form->show();
    QApplication::setActiveWindow(form.get());
    Grid().EnsureCell(4, 1)->SetText(QStringLiteral("胆囊"));
    Current(1, 1);
    QLineEdit *box = form->FontSizeBox->lineEdit();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("14"));
    ASSERT_EQ(Grid().GetCell(1, 1)->GetFont().Size, 14);

    TFindDialog &find = Grid().FindDialog();
    find.SetFindText(QStringLiteral("胆囊"));
    find.FindNextClicked();
    ASSERT_EQ(Grid().GetRow(), 4);
    ASSERT_EQ(QApplication::focusWidget(), form->FontSizeBox);
    box->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2000"));
    EXPECT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(Grid().GetCell(4, 1)->GetFont().Size, 9);
    EXPECT_EQ(Grid().GetCell(1, 1)->GetFont().Size, 14);
}

// With a rich-text cell being edited, the box sizes the selected rich text
// as well, to the half point rich text keeps ("7.5" is 7.5 there and 8 in
// the cell's font). A refused size gives each character its own size back,
// and the keys typed after the refusal size the text, never replace it.
TEST_F(DesignFormTest, ARefusedSizePutsTheEditedRichTextBack)
{
    InstallCellRichEditFactory();
    InstallMultiLineEditors();
    // The window and its editors go before the factories that made them.
    struct Uninstall
    {
        std::unique_ptr<TFrmMain> &Form;
        ~Uninstall()
        {
            Form.reset();
            TGridEditing::SetEditorFactory(TEditorClass::Rich, nullptr);
            TGridEditing::SetEditorFactory(TEditorClass::Memo, nullptr);
            TSheetModel::SetCellRichEditFactory(nullptr);
        }
    } uninstall{form};
    form = MakeForm();
    form->show();
    QApplication::setActiveWindow(form.get());
    TCellInfo *cell = Grid().EnsureCell(1, 1);
    cell->SetCellType(ctRichEdit);
    cell->SetText(QStringLiteral("肝脏回声"));
    Current(0, 0);
    Current(1, 1);
    Grid().BeginEditCurrentCell();
    auto *editor = dynamic_cast<TInplaceRichEdit *>(Grid().ActiveRichEditor());
    ASSERT_NE(editor, nullptr);
    // "肝脏" in 9 points, "回声" in 20.
    editor->SetSelStart(0);
    editor->SetSelLength(2);
    editor->SelectionTextAttributes().SetSize(9);
    editor->SetSelStart(2);
    editor->SetSelLength(2);
    editor->SelectionTextAttributes().SetSize(20);
    const auto sizes = [&] {
        std::vector<double> all;
        for (int i = 0; i < 4; ++i) {
            QTextCursor at(editor->document());
            at.setPosition(i + 1);
            all.push_back(at.charFormat().fontPointSize());
        }
        return all;
    };
    ASSERT_EQ(sizes(), (std::vector<double>{9, 9, 20, 20}));
    editor->selectAll();

    QLineEdit *box = form->FontSizeBox->lineEdit();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7.5"));
    EXPECT_EQ(sizes(), std::vector<double>(4, 7.5));
    EXPECT_EQ(cell->GetFont().Size, 8);
    box->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("163"));
    ASSERT_EQ(sizes(), std::vector<double>(4, 163));
    QTest::keyClick(QApplication::focusWidget(), '9');
    EXPECT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(sizes(), (std::vector<double>{9, 9, 20, 20}));
    EXPECT_EQ(cell->GetFont().Size, 9);

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(editor->GetText(), QStringLiteral("肝脏回声"));
    EXPECT_EQ(sizes(), std::vector<double>(4, 12));
    EXPECT_EQ(cell->GetFont().Size, 12);

    // The box shows a half size of the rich text as it is.
    editor->SetSelStart(0);
    editor->SetSelLength(1);
    QTextCharFormat half;
    half.setFontPointSize(10.5);
    editor->mergeCurrentCharFormat(half);
    form->RichEditSelectionChange();
    EXPECT_EQ(form->FontSizeBox->currentText(), QStringLiteral("10.5"));
}

// A cell in a face the name box does not list (a workbook's Calibri) keeps
// it: the box shows the face with no entry chosen, and Enter on the name
// unchanged, in the box or in its opened list, changes nothing. A face
// chosen from the list still applies.
TEST_F(DesignFormTest, TheFontNameBoxKeepsAFaceItDoesNotList)
{
    form->show();
    QApplication::setActiveWindow(form.get());
    for (const auto &[col, face] : {std::pair{1, "Tahoma"}, std::pair{2, "Calibri"}}) {
        TCellInfo *cell = Grid().EnsureCell(1, col);
        FontData font = cell->GetFont();
        font.Name = QLatin1String(face);
        cell->SetFont(font);
    }
    ASSERT_EQ(form->FontNameBox->findText(QStringLiteral("Calibri")), -1);
    Current(1, 1);
    Current(1, 2);
    form->SetModified(false);
    TVorFlatFontComboBox *box = form->FontNameBox;
    EXPECT_EQ(box->currentText(), QStringLiteral("Calibri"));
    EXPECT_EQ(box->currentIndex(), -1);

    const auto calibri = [&] { return Grid().GetCell(1, 2)->GetFont().Name; };
    // In the box: a click, Ctrl+A, Enter.
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), box);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(calibri(), QStringLiteral("Calibri"));
    // In its list, opened by a click on the button.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->ButtonRect().center());
    ASSERT_TRUE(box->view()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(box->view()->isVisible());
    EXPECT_EQ(calibri(), QStringLiteral("Calibri"));
    EXPECT_EQ(box->currentText(), QStringLiteral("Calibri"));
    EXPECT_FALSE(form->GetModified());

    // A face chosen from the list applies.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->ButtonRect().center());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    const QString chosen = box->view()->currentIndex().data().toString();
    ASSERT_NE(chosen, QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(calibri(), chosen);
    EXPECT_TRUE(form->GetModified());
}

// OK in a font dialog that changed nothing changes nothing and marks
// nothing: closing the window then asks nothing. A change is marked.
TEST_F(DesignFormTest, AFontDialogThatChangesNothingMarksNothing)
{
    form->show();
    Current(1, 1);
    TInspectorPages &pages = form->Pages();
    const struct
    {
        const char *Name;
        std::function<void()> Open;
    } editors[] = {
        {"cell", [&] { pages.CellPage().EditCellFont(); }},
        {"column title", [&] { pages.ColumnPage().EditColumnTitleFont(); }},
        {"sheet", [&] { pages.GridPage().EditGridFont(); }},
        {"page footer", [&] { pages.ReportPage().EditPageFooterFont(); }},
    };
    const auto answer = [&](const QString &size) {
        prompts.AnswerDialog([size](QDialog &dialog) {
            auto &chooser = dynamic_cast<TFontDialog &>(dialog);
            if (!size.isEmpty())
                chooser.Panel->edtFontSize->setText(size);
            chooser.btnOK->click();
            return chooser.result();
        });
    };
    for (const auto &e : editors) {
        SCOPED_TRACE(e.Name);
        form->SetModified(false);
        prompts.Reset();
        answer(QString());
        e.Open();
        EXPECT_EQ(prompts.DialogTitles(), QList<QString>{QStringLiteral("字体")});
        EXPECT_FALSE(form->GetModified());
        answer(QStringLiteral("15"));
        e.Open();
        EXPECT_TRUE(form->GetModified());
    }
    form->SetModified(false);
    prompts.Reset();
    answer(QString());
    pages.CellPage().EditCellFont();
    EXPECT_TRUE(form->close());
    EXPECT_EQ(prompts.CallCount(), 0);
}

TEST_F(DesignFormTest, SizeBoxesFilterKeysByUnitAndApplyToTheSelection)
{
    Current(1, 1);
    QChar dot('.');
    form->RowHeightBoxKeyPress(dot);
    EXPECT_TRUE(dot.isNull());
    form->RowHeightBox->setText(QStringLiteral("40"));
    form->ApplyRowHeightBox();
    EXPECT_EQ(Grid().RowHeight(1), 40);

    Grid().SetUnitType(utMillimeter);
    dot = QLatin1Char('.');
    form->RowHeightBoxKeyPress(dot);
    EXPECT_EQ(dot, QLatin1Char('.'));
    form->RowHeightBox->setText(QStringLiteral("7.5"));
    form->ApplyRowHeightBox();
    EXPECT_NEAR(Grid().RowHeightUnits(1), 7.5, 0.01);

    // Letters leave every selected column at its own width, yet mark modified.
    Grid().SetUnitType(utPixel);
    Grid().SetColWidth(2, 50);
    Select(1, 1, 1, 2);
    form->SetModified(false);
    form->ColWidthBox->setText(QStringLiteral("abc"));
    const int before1 = Grid().ColWidth(1);
    form->ApplyColWidthBox();
    EXPECT_EQ(Grid().ColWidth(1), before1);
    EXPECT_EQ(Grid().ColWidth(2), 50);
    EXPECT_TRUE(form->GetModified());
}

namespace {

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A catalogue with 3 patient fields, 2 labels and 4 parameters, in an
// encoding of its own (the texts as UTF-8 here, turned into that encoding).
QByteArray Catalogue(const QByteArray &encoding)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<ReportField><TitleField>"
                                 "<a><Item>姓名</Item><ItemName>Name</ItemName></a>"
                                 "<b><Item>性别</Item><ItemName>Sex</ItemName></b>"
                                 "<c><Item>年龄</Item></c>"
                                 "</TitleField><OtherLabel>"
                                 "<l><Item>检查所见</Item><ItemName>Findings</ItemName></l>"
                                 "<l><Item>检查提示</Item><ItemName>Hint</ItemName></l>"
                                 "</OtherLabel><ParaField>"
                                 "<p><Item>肝脏</Item><ItemID>P1</ItemID></p>"
                                 "<p><Item>胆囊</Item><ItemID>P2</ItemID></p>"
                                 "<p><Item>脾脏</Item><ItemID>P3</ItemID></p>"
                                 "<p><Item>胰腺</Item><ItemID>P4</ItemID></p>"
                                 "</ParaField></ReportField>\n")
                      .arg(QString::fromLatin1(encoding));
    if (encoding == "UTF-8")
        return xml.toUtf8();
    return ToAnsi(xml);
}

} // namespace

TEST_F(DesignFormTest, ReportFieldListsComeFromTheCatalogueInItsOwnEncoding)
{
    const QStringList titles = {QStringLiteral("姓名"), QStringLiteral("性别"),     QStringLiteral("年龄"),
                                QStringLiteral("检查所见"), QStringLiteral("检查提示"), QStringLiteral("肝脏"),
                                QStringLiteral("胆囊"), QStringLiteral("脾脏"),     QStringLiteral("胰腺"),
                                QStringLiteral("空白行")};
    const QStringList names = {QStringLiteral("Name"), QStringLiteral("Sex"), QString(),
                               QStringLiteral("Findings"), QStringLiteral("Hint"), QStringLiteral("P1"),
                               QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P4"),
                               QStringLiteral("空白行")};
    for (const QByteArray &encoding : {QByteArray("UTF-8"), QByteArray("GB2312"), QByteArray("GBK")}) {
        SCOPED_TRACE(encoding.toStdString());
        const QString path = Path(QStringLiteral("catalogue-%1.xml").arg(QString::fromLatin1(encoding)));
        WriteBytes(path, Catalogue(encoding));
        prompts.Reset();
        form->LoadFieldCatalogue(path);
        EXPECT_EQ(prompts.CallCount(), 0);
        QStringList shownTitles, shownNames;
        for (int i = 0; i < form->cbbFieldTitle->count(); ++i)
            shownTitles << form->cbbFieldTitle->itemText(i);
        for (int i = 0; i < form->cbbFieldName->count(); ++i)
            shownNames << form->cbbFieldName->itemText(i);
        EXPECT_EQ(shownTitles, titles);
        EXPECT_EQ(shownNames, names);
    }
    // A damaged or missing catalogue: a message and empty lists.
    const QString damaged = Path(QStringLiteral("damaged.xml"));
    WriteBytes(damaged, "<ReportField><TitleField><a><Item>姓");
    for (const QString &path : {damaged, Path(QStringLiteral("none.xml"))}) {
        SCOPED_TRACE(path.toStdString());
        prompts.Reset();
        form->LoadFieldCatalogue(path);
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_TRUE(prompts.LastCall().Text.contains(QFileInfo(path).fileName()));
        EXPECT_EQ(form->cbbFieldTitle->count(), 0);
        EXPECT_EQ(form->cbbFieldName->count(), 0);
    }
}

TEST_F(DesignFormTest, BindingAReportFieldAsksBeforeReplacingOrMovingOne)
{
    const QString path = Path(QStringLiteral("catalogue.xml"));
    WriteBytes(path, Catalogue("UTF-8"));
    form->LoadFieldCatalogue(path);
    const auto choose = [&](const QString &title) {
        const int index = form->cbbFieldTitle->findText(title);
        form->cbbFieldTitle->setCurrentIndex(index);
        Q_EMIT form->cbbFieldTitle->activated(index);
    };
    // Without a current cell: the plain message, nothing bound.
    Grid().SetCurrentRow(-1);
    choose(QStringLiteral("姓名"));
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("请先选中放报告字段的单元格！"));
    EXPECT_FALSE(Grid().CellByName(QStringLiteral("Name")));

    Current(1, 1);
    form->SetModified(false);
    choose(QStringLiteral("姓名"));
    EXPECT_EQ(Grid().GetCell(1, 1)->GetName(), QStringLiteral("Name"));
    EXPECT_TRUE(form->GetModified());

    // Another field for that cell, answered No: the cell keeps its field
    // and the list shows it again.
    prompts.Reset();
    prompts.Answer(IDNO);
    choose(QStringLiteral("性别"));
    EXPECT_TRUE(prompts.LastCall().Text.contains(QStringLiteral("(Name)")));
    EXPECT_EQ(Grid().GetCell(1, 1)->GetName(), QStringLiteral("Name"));
    EXPECT_EQ(form->cbbFieldTitle->currentText(), QStringLiteral("姓名"));

    // The field another cell carries, answered Yes: it moves.
    Current(2, 2);
    prompts.Reset();
    prompts.Answer(IDYES);
    choose(QStringLiteral("姓名"));
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("报告模板中已经存在该字段，您确定重置该字段吗？"));
    EXPECT_EQ(Grid().GetCell(2, 2)->GetName(), QStringLiteral("Name"));
    EXPECT_TRUE(Grid().GetCell(1, 1)->GetName().isEmpty());
    // The lists follow the cell that becomes current.
    Current(1, 1);
    EXPECT_EQ(form->cbbFieldTitle->currentIndex(), -1);
    Current(2, 2);
    EXPECT_EQ(form->cbbFieldTitle->currentText(), QStringLiteral("姓名"));
}

TEST_F(DesignFormTest, DeletingAnObjectMarksTheTemplateModified)
{
    InstallOleServices();
    form = MakeForm();
    form->show();
    QApplication::setActiveWindow(form.get());
    QWidget *object = Grid().Anchored().InsertOleObject(1, 1, QStringLiteral("Ole1"), false);
    ASSERT_TRUE(object);
    ASSERT_EQ(Grid().Anchored().OleObjectCount(), 1);
    object->setFocus();
    if (!object->hasFocus())
        GTEST_SKIP() << "this platform gives no keyboard focus to an inner widget";
    Grid().SetCurrentRow(-1);
    form->SetModified(false);
    form->menDeleteOleClick();
    EXPECT_EQ(Grid().Anchored().OleObjectCount(), 0);
    EXPECT_TRUE(form->GetModified());
}

TEST_F(DesignFormTest, TheWizardOpensFromItsButtonAndFollowsTheSheetSize)
{
    prompts.AnswerDialog([](QDialog &) { return int(QDialog::Rejected); });
    Trigger("btnDesignGuid");
    ASSERT_TRUE(form->Wizard());
    EXPECT_EQ(prompts.DialogTitles().value(0), form->Wizard()->windowTitle());
    TfrmStep *first = form->Wizard();
    // New with the present size keeps the wizard; another size makes it anew.
    prompts.AnswerDialog(TableSize(Grid().GetRows(), Grid().GetCols()));
    Trigger("menFileNew");
    EXPECT_EQ(form->Wizard(), first);
    prompts.AnswerDialog(TableSize(5, 5));
    Trigger("menFileNew");
    EXPECT_NE(form->Wizard(), first);
}

TEST_F(DesignFormTest, CellFormatAppliesTheDialogToTheSelectionAndMarksModified)
{
    Select(0, 0, 1, 1);
    form->SetModified(false);
    // Cancelled: nothing changes.
    prompts.AnswerDialog([](QDialog &) { return int(QDialog::Rejected); });
    Trigger("menCellStyle");
    EXPECT_FALSE(form->GetModified());
    // OK with word wrap and a struck-out font: every selected cell takes them.
    prompts.AnswerDialog([](QDialog &dialog) {
        auto &style = static_cast<TfrmEntityStyle &>(dialog);
        style.chkWordWrap->setChecked(true);
        style.chkStrikeOut->setChecked(true);
        style.btnOKClick();
        return style.result();
    });
    Trigger("menCellStyle");
    EXPECT_TRUE(form->GetModified());
    for (int row = 0; row <= 1; ++row) {
        for (int col = 0; col <= 1; ++col) {
            ASSERT_TRUE(Grid().GetCell(row, col));
            EXPECT_TRUE(Grid().GetCell(row, col)->GetWordWrap());
            EXPECT_TRUE(Grid().GetCell(row, col)->GetFont().IsStrikeOut());
        }
    }
    EXPECT_FALSE(Grid().GetCell(2, 2) && Grid().GetCell(2, 2)->GetWordWrap());
}

TEST(PickListItems, AnItemWhosePictureIsMissingIsDrawnWithItsTextOnly)
{
    // Names that no picture answers to: an unknown value, an index past the
    // list, a list row whose value names are not pictures.
    EXPECT_TRUE(PickListPictures::Picture(QStringLiteral("bsNoSuchStyle")).isNull());
    struct Case
    {
        const char *Row;
        int Index;
    };
    for (const Case &c : {Case{"BrushStyle", 99}, Case{"Cursor", -1}, Case{"HorAlignment", 0}}) {
        QImage image(60, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QImage before = image;
        int textOffset = 0;
        {
            QPainter painter(&image);
            QPainterCanvas canvas(painter);
            TInspectorGroups::DrawItem(canvas, QLatin1String(c.Row), c.Index, true, QRect(0, 0, 60, 30), textOffset);
        }
        EXPECT_EQ(textOffset, 0) << c.Row;
        EXPECT_EQ(image, before) << c.Row;
    }
}
