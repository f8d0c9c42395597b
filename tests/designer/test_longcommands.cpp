// Commands that let events through while they work (a workbook import or
// export, the wizard's "生成模板", a print job): what the user reaches of the
// window meanwhile. Nothing saves, closes, replaces or changes the sheet
// they are building or reading; afterwards everything works again.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TableSizeAnswer.h"
#include "designer/FrmMain.h"
#include "inspector/TableRCForm.h"
#include "model/CellInfo.h"
#include "platform/Prompts.h"
#include "print/VorFlatCombo.h"
#include "services/workbook/WorkbookExchange.h"
#include "sheet/GridEditing.h"
#include "sheet/VorGrids.h"
#include "wizard/FStep.h"

namespace {

const bool TestPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

constexpr int BookRows = 1500;
constexpr int BookCols = 8;

QString BookText(int row, int col)
{
    return QStringLiteral("簿%1").arg(row * BookCols + col);
}

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// What the prompts object was asked, all kinds together.
int Asked(const ScriptedPrompts &script)
{
    return script.CallCount() + int(script.FileCalls().size()) + int(script.DialogTitles().size());
}

class LongCommandTest : public ::testing::Test
{
protected:
    LongCommandTest()
    {
        // A saved template of one text, and a workbook large enough that
        // its import takes many steps.
        TVorGrid source;
        source.SetCols(3);
        source.SetRows(3);
        source.EnsureCell(1, 1)->SetText(QStringLiteral("旧模板"));
        source.SaveToFile(named);
        TVorGrid book;
        book.SetCols(BookCols);
        book.SetRows(BookRows);
        for (int r = 0; r < BookRows; ++r)
            for (int c = 0; c < BookCols; ++c)
                book.EnsureCell(r, c)->SetText(BookText(r, c));
        EXPECT_TRUE(ExportWorkbook(book, workbook).Saved);
    }

    std::unique_ptr<TFrmMain> MakeForm()
    {
        auto made = std::make_unique<TFrmMain>();
        made->SetSettingsFile(dir.filePath(QStringLiteral("vorlix.ini")));
        return made;
    }
    TVorGrid &Grid() { return *form->VorGrid1; }
    void Trigger(const char *name)
    {
        QAction *action = form->Action(QString::fromLatin1(name));
        ASSERT_TRUE(action) << name;
        action->trigger();
    }
    // On screen with the keyboard, the saved template open in it.
    void ShowWithTemplate()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        ASSERT_TRUE(form->OpenTemplateFile(named));
        ASSERT_FALSE(form->GetModified());
    }
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The sheet holds the whole workbook.
    static void ExpectWholeBook(TCustomVorGrid &grid)
    {
        ASSERT_EQ(grid.GetRows(), BookRows);
        ASSERT_EQ(grid.GetCols(), BookCols);
        for (const auto &[r, c] : {std::pair{0, 0}, {BookRows / 2, 3}, {BookRows - 1, BookCols - 1}}) {
            ASSERT_TRUE(grid.GetCell(r, c)) << r << "," << c;
            EXPECT_EQ(grid.GetCell(r, c)->GetText(), BookText(r, c));
        }
    }

    QTemporaryDir dir;
    const QString named = dir.filePath(QStringLiteral("named.vrd"));
    const QString workbook = dir.filePath(QStringLiteral("book.xlsx"));
    std::unique_ptr<TFrmMain> form;
};

} // namespace

TEST_F(LongCommandTest, ACommandFiredDuringAnImportWritesNothingHalfBuilt)
{
    const QString other = Path("other.vrd");
    {
        TVorGrid source;
        source.SetCols(2);
        source.SetRows(2);
        source.SaveToFile(other);
    }
    const QString savedAs = Path("saved-as.vrd");
    const QString exported = Path("exported.xlsx");
    enum class Fire { CtrlS, SaveAsOld, SaveAsNew, CloseBox, New, Open, Export };
    const struct
    {
        const char *Name;
        Fire Step;
        int Answer; // queued for a question, were one asked
    } cases[] = {
        {"Ctrl+S", Fire::CtrlS, IDYES},
        {"另存为 over the open template", Fire::SaveAsOld, IDYES},
        {"另存为 under a new name", Fire::SaveAsNew, IDYES},
        {"close box, 是", Fire::CloseBox, IDYES},
        {"close box, 否", Fire::CloseBox, IDNO},
        {"close box, 取消", Fire::CloseBox, IDCANCEL},
        {"新建", Fire::New, IDYES},
        {"打开", Fire::Open, IDNO},
        {"导出", Fire::Export, IDYES},
    };
    const QByteArray before = Bytes(named);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptedPrompts script;
        form = MakeForm();
        ShowWithTemplate();
        bool fired = false;
        bool closed = false;
        int askedDuring = -1;
        QString captionDuring;
        bool saveEnabledDuring = true;
        bool progressShown = false;
        Grid().OnImportExportProgress = [&](TObject *, int count, int pos) {
            if (fired || pos < count / 2)
                return;
            fired = true;
            captionDuring = form->windowTitle();
            saveEnabledDuring = form->Action(QStringLiteral("menSave"))->isEnabled();
            progressShown = form->ProgressBar->isVisible() && form->ProgressBar->maximum() == count &&
                            form->ProgressBar->value() > 0;
            const int asked = Asked(script);
            script.Answer(c.Answer);
            switch (c.Step) {
            case Fire::CtrlS:
                QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
                break;
            case Fire::SaveAsOld:
                script.AnswerFileName(named);
                Trigger("menSaveAS");
                break;
            case Fire::SaveAsNew:
                script.AnswerFileName(savedAs);
                Trigger("menSaveAS");
                break;
            case Fire::CloseBox:
                closed = form->close();
                break;
            case Fire::New:
                script.AnswerDialog(TableSize(3, 3));
                Trigger("menFileNew");
                break;
            case Fire::Open:
                script.AnswerFileName(other);
                QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
                break;
            case Fire::Export:
                script.AnswerFileName(exported);
                QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
                break;
            }
            askedDuring = Asked(script) - asked;
        };
        script.AnswerFileName(workbook);
        Trigger("btnImport");
        Grid().OnImportExportProgress = nullptr;
        ASSERT_TRUE(fired);

        // Nothing was asked, written, closed or replaced.
        EXPECT_EQ(askedDuring, 0);
        EXPECT_FALSE(saveEnabledDuring);
        EXPECT_TRUE(progressShown); // the window's bar shows how far it is
        EXPECT_FALSE(closed);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(Bytes(named), before);
        EXPECT_FALSE(QFileInfo::exists(savedAs));
        EXPECT_FALSE(QFileInfo::exists(exported));
        ExpectWholeBook(Grid());
        // The imported sheet is a new template from its start on.
        EXPECT_EQ(captionDuring, TFrmMain::Title());
        EXPECT_TRUE(form->GetFileName().isEmpty());
        EXPECT_TRUE(form->GetModified());

        // Once the import has ended the window's commands are back: a save
        // asks for a name and writes the whole import.
        script.Reset();
        EXPECT_TRUE(form->Action(QStringLiteral("menSave"))->isEnabled());
        script.AnswerFileName(named);
        script.Answer(IDYES); // the file is there: written over
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(script.FileCalls().size(), 1);
        EXPECT_TRUE(script.FileCalls()[0].Save);
        EXPECT_EQ(script.CallCount(), 1);
        TVorGrid saved;
        ASSERT_TRUE(saved.LoadFromFile(named));
        ExpectWholeBook(saved);
        EXPECT_FALSE(form->GetModified());
        // The next case starts from the template again.
        WriteBytes(named, before);
    }
}

// The export lets events through to show its progress; what the user types
// or clicks on the window meanwhile goes nowhere, so that the workbook holds
// the sheet as it was when the export began.
TEST_F(LongCommandTest, KeysAndClicksDuringAnExportChangeNothing)
{
    form = MakeForm();
    ShowWithTemplate();
    Grid().SetCurrentCell(1, 1);
    Grid().setFocus();
    const int fontSize = Grid().GetCell(1, 1)->GetFont().Size;
    // Keys where the keyboard focus is, as the window system sends them.
    const auto type = [](const QString &text) {
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    };
    const QString exported = Path("exported.xlsx");
    bool fired = false;
    Grid().OnImportExportProgress = [&](TObject *, int count, int pos) {
        if (fired || pos < count / 2)
            return;
        fired = true;
        type(QStringLiteral("x"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(&Grid(), Qt::Key_Delete);
        QTest::mouseDClick(&Grid(), Qt::LeftButton, Qt::NoModifier, Grid().CellSpanRect(1, 1).center());
        QLineEdit *sizeBox = form->FontSizeBox->lineEdit();
        QTest::mouseClick(sizeBox, Qt::LeftButton);
        QTest::keyClick(sizeBox, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(sizeBox, QStringLiteral("20"));
        QTest::keyClick(sizeBox, Qt::Key_Return);
    };
    ScriptedPrompts script;
    script.AnswerFileName(exported);
    QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
    Grid().OnImportExportProgress = nullptr;
    ASSERT_TRUE(fired);

    EXPECT_EQ(script.CallCount(), 0);
    ASSERT_TRUE(Grid().GetCell(1, 1));
    EXPECT_EQ(Grid().GetCell(1, 1)->GetText(), QStringLiteral("旧模板"));
    EXPECT_EQ(Grid().GetCell(1, 1)->GetFont().Size, fontSize);
    EXPECT_FALSE(Grid().GetEditorMode());
    EXPECT_FALSE(form->GetModified());
    TVorGrid readBack;
    ASSERT_TRUE(ImportWorkbook(readBack, exported).Whole);
    ASSERT_TRUE(readBack.GetCell(1, 1));
    EXPECT_EQ(readBack.GetCell(1, 1)->GetText(), QStringLiteral("旧模板"));

    // The export over, the sheet takes the keys again.
    Grid().setFocus();
    type(QStringLiteral("x"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Grid().GetCell(1, 1)->GetText(), QStringLiteral("x"));
    EXPECT_TRUE(form->GetModified());
}

// The wizard's generation lets messages through, and the wizard's window may
// be closed meanwhile; the main window then reached holds its commands off
// until the template is made.
TEST_F(LongCommandTest, TheMainWindowWaitsForTheWizardsGeneration)
{
    form = MakeForm();
    ShowWithTemplate();
    ScriptedPrompts script;
    // The wizard made once (its window answered at once).
    script.AnswerDialog([](QDialog &) { return int(QDialog::Rejected); });
    Trigger("btnDesignGuid");
    TfrmStep *wizard = form->Wizard();
    ASSERT_TRUE(wizard);
    const QByteArray before = Bytes(named);
    bool fired = false;
    bool closed = true;
    int askedDuring = -1;
    const auto sized = Grid().OnRowHeightChanged;
    Grid().OnRowHeightChanged = [&](TObject *sender, int row) {
        if (!fired) {
            fired = true;
            const int asked = Asked(script);
            script.Answer(IDYES);
            QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
            script.AnswerDialog(TableSize(3, 3));
            Trigger("menFileNew");
            closed = form->close();
            askedDuring = Asked(script) - asked;
        }
        sized(sender, row);
    };
    script.Reset();
    script.Answer(IDYES); // the wizard's own question
    wizard->btnApply->click();
    Grid().OnRowHeightChanged = sized;
    ASSERT_TRUE(fired);

    EXPECT_EQ(askedDuring, 0);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Bytes(named), before);
    EXPECT_EQ(Grid().GetCols(), 24); // the wizard's template, whole
    EXPECT_TRUE(form->GetFileName().isEmpty());
    EXPECT_TRUE(form->Action(QStringLiteral("menSave"))->isEnabled());
    form->SetModified(false);
}
