// Commands that work for a while (a workbook import or export, opening a
// template, a paste, 插入多行, the wizard's "生成模板", a print job): what
// the user reaches of the program's windows meanwhile, also what the window
// system queued while the command let no events through. Nothing saves,
// closes, replaces, prints or changes the sheet they are building or
// reading; afterwards everything works again.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

#include "CupsScheduler.h"
#include "TableSizeAnswer.h"
#include "designer/FrmMain.h"
#include "inspector/InsertCountForm.h"
#include "inspector/TableRCForm.h"
#include "model/CellInfo.h"
#include "model/SheetModel.h"
#include "model/SheetObserver.h"
#include "platform/FindDialog.h"
#include "platform/InputHold.h"
#include "platform/WorkProgress.h"
#include "platform/Prompts.h"
#include "platform/print/PrintDevice.h"
#include "print/PageSetupForm.h"
#include "print/VorFlatCombo.h"
#include "print/VorPreview.h"
#include "print/VorPrint.h"
#include "services/workbook/WorkbookExchange.h"
#include "sheet/GridEditing.h"
#include "sheet/GridMouse.h"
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
    // A several-lines command (插入多行, 插入多列, ...) of count lines.
    void TriggerCounted(ScriptedPrompts &script, const char *name, int count)
    {
        script.AnswerDialog(InsertCount(count));
        Trigger(name);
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
    // A new window on screen with the keyboard, the template at path open in it.
    void ShowNewWith(const QString &path)
    {
        form = MakeForm();
        form->show();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        EXPECT_TRUE(form->OpenTemplateFile(path));
    }
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // A template of rows x cols saved under name in the test's folder, its
    // cells as fill makes them.
    QString SavedSheet(const char *name, int rows, int cols, const std::function<void(TVorGrid &)> &fill) const
    {
        const QString path = Path(name);
        TVorGrid sheet;
        sheet.SetCols(cols);
        sheet.SetRows(rows);
        fill(sheet);
        sheet.SaveToFile(path);
        return path;
    }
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

// The wizard is a dialog of its own: 应用 generates while the command that
// opened it is still under way, and the wizard stays open after it, taking
// clicks and keys. Work done for its buttons holds no input, however long
// the dialog has been open.
TEST_F(LongCommandTest, TheWizardsApplyHoldsNoInputOfTheWizard)
{
    form = MakeForm();
    ShowWithTemplate();
    TWorkProgress::TFirstReportAfter atOnce(0);
    ScriptedPrompts script;
    bool applied = false;
    bool heldAfter = true;
    bool barAfter = true;
    script.AnswerDialog([&](QDialog &dialog) {
        auto &wizard = static_cast<TfrmStep &>(dialog);
        script.Answer(IDYES); // the wizard's own question
        wizard.btnApply->click();
        applied = true;
        heldAfter = TInputHold::Active();
        barAfter = form->ProgressBar->isVisible();
        return int(QDialog::Accepted);
    });
    Trigger("btnDesignGuid");
    ASSERT_TRUE(applied);
    EXPECT_FALSE(heldAfter) << "the open wizard takes its input";
    EXPECT_FALSE(barAfter);
    EXPECT_EQ(Grid().GetCols(), 24); // the wizard's template, whole
    EXPECT_FALSE(TInputHold::Active());
    form->SetModified(false);
}

namespace {

// The printers of a desktop without queues: the PDF printer alone.
struct TPdfPrinterOnly
{
    TPdfPrinterOnly()
    {
        PrintDevice::Select(nullptr);
        PrintDevice::SetPrintersInstalled(true);
    }
    ~TPdfPrinterOnly()
    {
        PrintDevice::Select(nullptr);
        PrintDevice::SetPrintersInstalled(false);
    }
    TNoCupsScheduler noScheduler;
};

// The preview window the preview job opened, once it shows.
TfrmVorPreview *OpenedPreview()
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *preview = qobject_cast<TfrmVorPreview *>(window); preview && preview->isVisible())
                return preview;
    }
    return nullptr;
}

QPushButton *ButtonOf(QWidget &window, const QString &text)
{
    for (QPushButton *button : window.findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

// A preview that is not modal and the find window stay open beside the
// designer. What is clicked or typed in them while an import fills the sheet
// goes nowhere: no print job begins over a sheet half built, and neither the
// page settings, the print zoom nor the current cell move under the import.
// Afterwards both windows work again.
TEST_F(LongCommandTest, WindowsBesideTheDesignerWaitForAnImport)
{
    TPdfPrinterOnly printers;
    form = MakeForm();
    ShowWithTemplate();
    ScriptedPrompts script;
    TVorPrint &print = *form->ReportPrint;
    print.SetModalPreview(false);
    print.SetShowProgress(false);
    Trigger("btnPrint");
    TfrmVorPreview *preview = OpenedPreview();
    ASSERT_TRUE(preview);
    Grid().ShowFindDialog();
    TFindDialog &find = Grid().FindDialog();
    find.SetFindText(QStringLiteral("簿"));
    QPushButton *findNext = ButtonOf(find, QStringLiteral("查找下一个(&F)"));
    ASSERT_TRUE(findNext);
    int finds = 0;
    const auto findNow = find.OnFind;
    find.OnFind = [&] {
        ++finds;
        findNow();
    };
    int printJobs = 0;
    print.OnBeforePrint = [&](TVorPrint *) { ++printJobs; };

    // What the user would answer, were anything asked: OK in the print
    // dialog, landscape in the page set-up, a file for the PDF printer.
    const QString pdf = Path("report.pdf");
    script.AnswerFileName(workbook);
    script.AnswerFileName(pdf);
    script.AnswerDialog([](QDialog &) { return int(QDialog::Accepted); });
    script.AnswerDialog([](QDialog &d) {
        auto &setup = static_cast<TfrmPageSetup &>(d);
        setup.rbLandscape->setChecked(true);
        setup.btnOK->click();
        return d.result();
    });
    bool fired = false;
    int askedDuring = -1;
    int printJobsDuring = -1;
    int zoomDuring = -1;
    TPrinterOrientation orientationDuring = poLandscape;
    Grid().OnImportExportProgress = [&](TObject *, int count, int pos) {
        if (fired || pos < count / 2)
            return;
        fired = true;
        const int asked = Asked(script);
        QTest::mouseClick(preview->btnPrint, Qt::LeftButton);
        QTest::mouseClick(preview->btnPageSetup, Qt::LeftButton);
        QLineEdit *zoom = preview->PrintZoomBox->lineEdit();
        QTest::keyClick(zoom, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(zoom, QStringLiteral("50%"));
        QTest::keyClick(zoom, Qt::Key_Return);
        QTest::mouseClick(findNext, Qt::LeftButton);
        QTest::keyClick(&find, Qt::Key_F, Qt::AltModifier);
        // A request that was posted would run here, under the import.
        QApplication::processEvents();
        askedDuring = Asked(script) - asked;
        printJobsDuring = printJobs;
        zoomDuring = print.GetPrintZoom();
        orientationDuring = print.GetOrientation();
    };
    Trigger("btnImport");
    Grid().OnImportExportProgress = nullptr;
    ASSERT_TRUE(fired);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();

    EXPECT_EQ(askedDuring, 0);
    EXPECT_EQ(printJobsDuring, 0);
    EXPECT_EQ(printJobs, 0) << "nothing printed after the import either";
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(zoomDuring, 100);
    EXPECT_EQ(orientationDuring, poPortrait);
    EXPECT_EQ(finds, 0);
    ExpectWholeBook(Grid());
    EXPECT_TRUE(preview->isVisible());

    // The import over, the preview prints and the find window finds.
    script.Reset();
    script.AnswerDialog([](QDialog &) { return int(QDialog::Accepted); });
    script.AnswerFileName(pdf);
    print.SetShowProgress(false); // the import's new report shows it again
    QTest::mouseClick(preview->btnPrint, Qt::LeftButton);
    QElapsedTimer waited;
    waited.start();
    while (printJobs == 0 && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(printJobs, 1);
    EXPECT_TRUE(QFileInfo::exists(pdf));
    QTest::mouseClick(findNext, Qt::LeftButton);
    EXPECT_EQ(finds, 1);
    find.OnFind = findNow;
    print.OnBeforePrint = nullptr;
    form->SetModified(false);
}

namespace {

// Queues the user's input as the window system does while a command lets no
// events through: the first time the sheet changes under the command (its
// input held), the input is posted, to be delivered when events are next
// processed.
class TQueuedInput : public TSheetObserver
{
public:
    TQueuedInput(TSheetModel &sheet, std::function<void()> input) : m_sheet(sheet), m_input(std::move(input))
    {
        m_sheet.AddObserver(this);
    }
    ~TQueuedInput() override { m_sheet.RemoveObserver(this); }
    bool Queued() const { return m_queued; }

    void SheetDamaged(const TSheetDamage &) override { Queue(); }
    void LinesInserted(TAxisKind, int, int) override { Queue(); }
    void CellsCleared() override { Queue(); }

private:
    void Queue()
    {
        if (m_queued || !m_input || !TInputHold::Active())
            return;
        m_queued = true;
        QMetaObject::invokeMethod(qApp, m_input, Qt::QueuedConnection);
    }

    TSheetModel &m_sheet;
    std::function<void()> m_input;
    bool m_queued = false;
};

// What a command left: the sheet, the two template files, the window.
struct TAfterCommand
{
    QByteArray Sheet;
    int Row = -1;
    int Col = -1;
    QByteArray Base;
    QByteArray Large;
    bool Visible = false;
    bool Modified = false;
    QString FileName;
    int Asked = 0; // what the prompts object was asked, the command's own questions included

    bool operator==(const TAfterCommand &) const = default;
};

} // namespace

// A command that lets no events through (打开 of a large template, 粘贴 of a
// large block, 插入多行) leaves the user's keys, clicks and the close box
// queued in the window system. They go nowhere: afterwards the sheet, the
// files and the window are as after the command alone.
TEST_F(LongCommandTest, InputQueuedDuringACommandGoesNowhere)
{
    constexpr int BaseRows = 400;
    constexpr int Cols = 8;
    const QString base = Path("base.vrd");
    const QString large = Path("large.vrd");
    {
        TVorGrid sheet;
        sheet.SetCols(Cols);
        sheet.SetRows(BaseRows);
        for (int r = 0; r < BaseRows; ++r)
            sheet.EnsureCell(r, 0)->SetText(QStringLiteral("旧%1").arg(r));
        sheet.SaveToFile(base);
        sheet.SetRows(3000);
        for (int r = 0; r < 3000; ++r)
            for (int c = 0; c < Cols; ++c)
                sheet.EnsureCell(r, c)->SetText(BookText(r, c));
        sheet.SaveToFile(large);
    }
    const QByteArray baseBytes = Bytes(base);
    const QByteArray largeBytes = Bytes(large);
    QStringList block;
    for (int r = 0; r < 300; ++r) {
        QStringList cells;
        for (int c = 0; c < Cols; ++c)
            cells << QStringLiteral("r%1c%2").arg(r).arg(c);
        block << cells.join(QLatin1Char('\t'));
    }

    enum class Command { Open, Paste, InsertRows };
    enum class Input { None, Keys, KeysAndSave, CloseBox };
    const auto run = [&](Command command, Input input, bool &queued) {
        WriteBytes(base, baseBytes);
        WriteBytes(large, largeBytes);
        ScriptedPrompts script;
        // A question, were one asked, answered No: closing would not wait.
        script.SetDefaultAnswer(IDNO);
        ShowNewWith(base);
        Grid().SetCurrentCell(0, 0);
        Grid().setFocus();
        QApplication::processEvents();
        TVorGrid &grid = Grid();
        TFrmMain &window = *form;
        const auto type = [](const QString &text) {
            for (const QChar c : text)
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
        };
        const auto keys = [&grid, type] {
            QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, grid.CellSpanRect(5, 1).center());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
            type(QStringLiteral("ZZZ"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        std::function<void()> queue;
        switch (input) {
        case Input::None:
            break;
        case Input::Keys:
            queue = keys;
            break;
        case Input::KeysAndSave:
            queue = [&window, keys] {
                keys();
                QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
            };
            break;
        case Input::CloseBox:
            // The window system's close request, as the platform window
            // gets it.
            queue = [&window] {
                QCloseEvent close;
                QCoreApplication::sendEvent(window.windowHandle(), &close);
            };
            break;
        }
        const int askedBefore = Asked(script);
        {
            TQueuedInput queued_(grid.Model(), queue);
            switch (command) {
            case Command::Open:
                script.AnswerFileName(large);
                QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
                break;
            case Command::Paste: {
                auto *data = new QMimeData;
                data->setText(block.join(QStringLiteral("\r\n")));
                QGuiApplication::clipboard()->setMimeData(data);
                QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
                break;
            }
            case Command::InsertRows:
                script.AnswerDialog(InsertCount(300));
                Trigger("menInsertMoreRow");
                break;
            }
            queued = queued_.Queued();
        }
        // What the window system still holds is delivered now.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        TAfterCommand after;
        after.Sheet = grid.SaveToBytes();
        after.Row = grid.GetRow();
        after.Col = grid.GetCol();
        after.Base = Bytes(base);
        after.Large = Bytes(large);
        after.Visible = window.isVisible();
        after.Modified = window.GetModified();
        after.FileName = window.GetFileName();
        after.Asked = Asked(script) - askedBefore;
        form->SetModified(false);
        form.reset();
        return after;
    };

    const struct
    {
        const char *Name;
        Command Run;
    } commands[] = {
        {"打开 of a large template", Command::Open},
        {"粘贴 of a large block", Command::Paste},
        {"插入多行", Command::InsertRows},
    };
    const struct
    {
        const char *Name;
        Input Queued;
    } inputs[] = {
        {"a click, Delete, ZZZ, Enter", Input::Keys},
        {"the same and Ctrl+S", Input::KeysAndSave},
        {"the close box", Input::CloseBox},
    };
    for (const auto &command : commands) {
        SCOPED_TRACE(command.Name);
        bool queued = false;
        const TAfterCommand alone = run(command.Run, Input::None, queued);
        EXPECT_TRUE(alone.Visible);
        for (const auto &input : inputs) {
            SCOPED_TRACE(input.Name);
            const TAfterCommand after = run(command.Run, input.Queued, queued);
            EXPECT_TRUE(queued) << "queued while the command ran";
            EXPECT_EQ(after.Sheet, alone.Sheet);
            EXPECT_EQ(after.Row, alone.Row);
            EXPECT_EQ(after.Col, alone.Col);
            EXPECT_EQ(after.Base, alone.Base);
            EXPECT_EQ(after.Large, alone.Large);
            EXPECT_EQ(after.Visible, alone.Visible);
            EXPECT_EQ(after.Modified, alone.Modified);
            EXPECT_EQ(after.FileName, alone.FileName);
            EXPECT_EQ(after.Asked, alone.Asked) << "nothing more was asked";
        }
    }
    QGuiApplication::clipboard()->clear();
}

// A press on a column border before a command, the release while it works:
// the resize ends where the button was let go, and moving the mouse and
// clicking afterwards resize nothing.
TEST_F(LongCommandTest, AReleaseDuringACommandEndsTheDragBegunBeforeIt)
{
    form = MakeForm();
    ShowWithTemplate();
    const QRect cell = Grid().CellSpanRect(0, 0);
    const QPoint border(cell.right() + 1, cell.center().y());
    int col = -1;
    ASSERT_TRUE(Grid().Mouse().BorderAt(TAxisKind::Cols, border, col));
    ASSERT_EQ(col, 0);
    const int width = Grid().ColWidth(0);
    QTest::mousePress(&Grid(), Qt::LeftButton, Qt::NoModifier, border);
    ASSERT_EQ(Grid().GetMouseState(), TMouseState::SizingCol);

    ScriptedPrompts script;
    bool fired = false;
    Grid().OnImportExportProgress = [&](TObject *, int count, int pos) {
        if (fired || pos < count / 2)
            return;
        fired = true;
        QTest::mouseRelease(&Grid(), Qt::LeftButton, Qt::NoModifier, border + QPoint(30, 0));
    };
    script.AnswerFileName(Path("exported.xlsx"));
    Trigger("btnExport");
    Grid().OnImportExportProgress = nullptr;
    ASSERT_TRUE(fired);

    EXPECT_EQ(Grid().GetMouseState(), TMouseState::Idle);
    EXPECT_EQ(Grid().ColWidth(0), width + 30);
    const QPoint further = border + QPoint(70, 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(further), QPointF(Grid().mapToGlobal(further)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&Grid(), &move);
    QTest::mouseClick(&Grid(), Qt::LeftButton, Qt::NoModifier, further);
    EXPECT_EQ(Grid().ColWidth(0), width + 30);
    EXPECT_EQ(Grid().GetMouseState(), TMouseState::Idle);
}

// The same through a real display: keys typed on the X server while 打开
// reads a template wait in the window system until the command has ended,
// and go nowhere then. Run under Xvfb with the xcb platform (and xdotool);
// headless there is no display to type on.
TEST_F(LongCommandTest, KeysTypedOnTheDisplayDuringOpenGoNowhere)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || xdotool.isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";
    const QString opened = Path("opened.vrd");
    {
        TVorGrid source;
        source.SetCols(4);
        source.SetRows(200);
        for (int r = 0; r < 200; ++r)
            source.EnsureCell(r, 0)->SetText(QStringLiteral("行%1").arg(r));
        source.SaveToFile(opened);
    }
    const QByteArray before = Bytes(opened);
    form = MakeForm();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Grid().setFocus();
    QApplication::processEvents();
    ScriptedPrompts script;
    script.SetDefaultAnswer(IDNO);
    int typed = -1;
    struct TTypist : TSheetObserver
    {
        std::function<void()> Type;
        void CellsCleared() override { Once(); }
        void SheetDamaged(const TSheetDamage &) override { Once(); }
        void Once()
        {
            if (Type && TInputHold::Active())
                std::exchange(Type, nullptr)();
        }
    } typist;
    typist.Type = [&] {
        typed = QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("Delete"), QStringLiteral("z"),
                                            QStringLiteral("z"), QStringLiteral("z"), QStringLiteral("Return"),
                                            QStringLiteral("ctrl+s")});
        // The server hands the keys to this program's connection.
        QThread::msleep(300);
    };
    Grid().Model().AddObserver(&typist);
    script.AnswerFileName(opened);
    Trigger("menOpen");
    Grid().Model().RemoveObserver(&typist);
    ASSERT_EQ(typed, 0) << "xdotool typed";
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    ASSERT_TRUE(Grid().GetCell(0, 0));
    EXPECT_EQ(Grid().GetCell(0, 0)->GetText(), QStringLiteral("行0"));
    EXPECT_FALSE(Grid().GetEditorMode());
    EXPECT_FALSE(form->GetModified());
    EXPECT_EQ(Bytes(opened), before);
    EXPECT_EQ(form->GetFileName(), opened);
}

// Commands whose work on a large sheet goes on for a while (插入多行 and
// 插入多列 copying looks into their new lines, 所有框线 and 合并 over a large
// selection, Delete over a large block) show their progress on the tool
// bar's bar and let the window system's events through meanwhile: a timer
// queued before the command fires during it, the bar is painted, while
// the keys, clicks and the close box that reach the windows then go nowhere.
// The sheet afterwards is the one the command makes alone.
TEST_F(LongCommandTest, ALongCommandShowsItsProgressAndLetsEventsButNoInputThrough)
{
    constexpr int Rows = 3000;
    constexpr int Cols = 8;
    const QString large = SavedSheet("large.vrd", Rows, Cols, [](TVorGrid &sheet) {
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < Cols; ++c) {
                TCellInfo *cell = sheet.EnsureCell(r, c);
                cell->SetText(BookText(r, c));
                cell->SetBackColor((r + c) % 2 ? clYellow : clAqua);
            }
        }
    });
    enum class Run { InsertRows, InsertCols, AllFrames, Merge, Delete, Bold };
    const struct
    {
        const char *Name;
        Run Command;
        int Steps; // the bar's range, where it counts the cells; 0: not checked
    } cases[] = {
        {"插入多行 of 2,000", Run::InsertRows, 0}, {"插入多列 of 3", Run::InsertCols, 0},
        {"所有框线 over every cell", Run::AllFrames, Rows * Cols}, {"合并 of every cell", Run::Merge, 0},
        {"Delete over every cell", Run::Delete, 0}, {"加粗 over every cell", Run::Bold, 0},
    };
    struct TDuring
    {
        bool Fired = false;
        bool BarShown = false;
        bool Held = false;
        bool BusyCursor = false;
        int BarPaints = 0;
        int BarRange = 0;
    };
    // Paints of the progress bar.
    struct TPaintCount : QObject
    {
        int Paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            Paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    const auto run = [&](Run command, bool withInput, TDuring &during) {
        ScriptedPrompts script;
        script.SetDefaultAnswer(IDNO);
        ShowNewWith(large);
        TVorGrid &grid = Grid();
        grid.SetCurrentCell(1, 1);
        grid.setFocus();
        QApplication::processEvents();
        TPaintCount barPaints;
        form->ProgressBar->installEventFilter(&barPaints);
        bool running = true;
        QTimer::singleShot(0, form.get(), [&] {
            during.Fired = running;
            during.BarShown = form->ProgressBar->isVisible();
            during.BarRange = form->ProgressBar->maximum();
            during.Held = TInputHold::Active();
            during.BusyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
            if (!withInput)
                return;
            QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, grid.CellSpanRect(3, 2).center());
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ZZZ"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
            QCloseEvent close;
            QCoreApplication::sendEvent(form->windowHandle(), &close);
        });
        switch (command) {
        case Run::InsertRows:
            TriggerCounted(script, "menInsertMoreRow", 2000);
            break;
        case Run::InsertCols:
            TriggerCounted(script, "menInsertMoreCol", 3);
            break;
        case Run::AllFrames:
            grid.SelectRange(0, 0, Rows - 1, Cols - 1);
            Trigger("menAllFrame");
            break;
        case Run::Merge:
            grid.SelectRange(0, 0, Rows - 1, Cols - 1);
            Trigger("menMerge");
            break;
        case Run::Delete:
            grid.SelectRange(0, 0, Rows - 1, Cols - 1);
            QTest::keyClick(&grid, Qt::Key_Delete);
            break;
        case Run::Bold:
            grid.SelectRange(0, 0, Rows - 1, Cols - 1);
            form->btnBold->trigger();
            break;
        }
        running = false;
        during.BarPaints = barPaints.Paints;
        form->ProgressBar->removeEventFilter(&barPaints);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_FALSE(form->ProgressBar->isVisible()) << "the bar goes with the command";
        EXPECT_FALSE(QApplication::overrideCursor());
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(grid.GetEditorMode());
        EXPECT_EQ(form->GetFileName(), large);
        const QByteArray sheet = grid.SaveToBytes();
        form->SetModified(false);
        form.reset();
        return sheet;
    };
    const QByteArray before = Bytes(large);
    // The first report comes at once: how long the work goes on before it
    // shows depends on the machine.
    TWorkProgress::TFirstReportAfter atOnce(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDuring alone;
        const QByteArray made = run(c.Command, false, alone);
        TDuring during;
        const QByteArray withInput = run(c.Command, true, during);
        EXPECT_TRUE(during.Fired) << "a timer queued before the command fired during it";
        EXPECT_TRUE(during.BarShown);
        if (c.Steps > 0)
            EXPECT_EQ(during.BarRange, c.Steps) << "the bar counts every cell";
        EXPECT_TRUE(during.Held) << "input is held while events go through";
        EXPECT_TRUE(during.BusyCursor);
        EXPECT_GT(during.BarPaints, 0) << "the window is painted meanwhile";
        EXPECT_EQ(withInput, made) << "the input went nowhere";
        EXPECT_EQ(Bytes(large), before) << "no save";
    }
}

// 插入多行 of many rows into a large sheet moves the rows behind the new
// ones in runs and lets the window system's events through between them,
// before the new rows are made; 插入多列 and 删除列 on a tall sheet move its
// cells aside the same way: a timer queued before the command fires while
// the cells move, the sheet not drawn meanwhile (it keeps showing its last
// image). Afterwards every cell is where it belongs.
TEST_F(LongCommandTest, RowsMovingUnderALongInsertLetEventsThrough)
{
    constexpr int Rows = 200000;
    constexpr int Cols = 4;
    constexpr int Inserted = 100000;
    const QString tall = SavedSheet("tall.vrd", Rows, Cols, [](TVorGrid &sheet) {
        for (int r = 0; r < Rows; r += 1000)
            sheet.EnsureCell(r, 1 + r % 2)->SetText(QString::number(r));
    });
    // 插入多行 at the middle row, 插入多列 of 2 and 删除列 at the second
    // column: where the cell of row r, column c ends.
    enum class Run { InsertRows, InsertCols, DeleteCol };
    struct TCase
    {
        const char *Name;
        Run Command;
        int Rows, Cols; // the sheet's size afterwards
    };
    const TCase cases[] = {
        {"插入多行", Run::InsertRows, Rows + Inserted, Cols},
        {"插入多列", Run::InsertCols, Rows, Cols + 2},
        {"删除列", Run::DeleteCol, Rows, Cols - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ShowNewWith(tall);
        TVorGrid &grid = Grid();
        grid.SetCurrentCell(c.Command == Run::InsertRows ? Rows / 2 : 0, c.Command == Run::InsertRows ? 0 : 1);
        QApplication::processEvents();
        struct TTold : TSheetObserver
        {
            bool Told = false;
            void LinesInserted(TAxisKind, int, int) override { Told = true; }
            void LinesRemoved(TAxisKind, int, int) override { Told = true; }
        } told;
        grid.Model().AddObserver(&told);
        bool fired = false;
        bool beforeTheNewLines = false;
        int updateCount = -1;
        QTimer::singleShot(0, form.get(), [&] {
            fired = true;
            beforeTheNewLines = !told.Told;
            updateCount = grid.GetUpdateCount();
        });
        TWorkProgress::TFirstReportAfter atOnce(0);
        ScriptedPrompts script;
        switch (c.Command) {
        case Run::InsertRows:
            TriggerCounted(script, "menInsertMoreRow", Inserted);
            break;
        case Run::InsertCols:
            TriggerCounted(script, "menInsertMoreCol", 2);
            break;
        case Run::DeleteCol:
            Trigger("menDeleteCol");
            break;
        }
        grid.Model().RemoveObserver(&told);

        EXPECT_TRUE(fired);
        EXPECT_TRUE(beforeTheNewLines) << "events went through while the cells moved";
        EXPECT_GT(updateCount, 0) << "the sheet is not drawn while its cells move";
        ASSERT_EQ(grid.GetRows(), c.Rows);
        ASSERT_EQ(grid.GetCols(), c.Cols);
        for (int r = 0; r < Rows; r += 1000) {
            int row = r;
            int col = 1 + r % 2;
            if (c.Command == Run::InsertRows && r >= Rows / 2)
                row += Inserted;
            else if (c.Command == Run::InsertCols)
                col += 2;
            else if (c.Command == Run::DeleteCol && col == 1)
                continue;
            else if (c.Command == Run::DeleteCol)
                col -= 1;
            ASSERT_TRUE(grid.GetCell(row, col)) << r;
            ASSERT_EQ(grid.GetCell(row, col)->GetText(), QString::number(r));
        }
        form->SetModified(false);
    }
}

namespace {

// Pings a window as a window manager does (_NET_WM_PING, sent to the window
// with no event mask, so that its own program gets it) from a connection and
// a thread of its own, every so many milliseconds, and takes the answers: the
// program sends each back to the root window for the window manager, with
// the masks StructureNotify and SubstructureRedirect. Only the window manager
// can hold SubstructureRedirect on the root; StructureNotify on the root is
// how another connection hears the answers (SubstructureNotify hears none).
class TWindowManagerPings
{
public:
    using TClock = std::chrono::steady_clock;
    struct TPing
    {
        TClock::time_point Sent;
        std::optional<TClock::time_point> Answered;
    };

    explicit TWindowManagerPings(xcb_window_t window) : m_window(window)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_protocols = Atom("WM_PROTOCOLS");
        m_ping = Atom("_NET_WM_PING");
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask));
        m_connected = !error && m_protocols && m_ping;
        free(error);
    }
    ~TWindowManagerPings()
    {
        Stop();
        xcb_disconnect(m_connection);
    }
    TWindowManagerPings(const TWindowManagerPings &) = delete;
    TWindowManagerPings &operator=(const TWindowManagerPings &) = delete;

    bool Connected() const { return m_connected; }
    // The window lists _NET_WM_PING among its WM_PROTOCOLS: a window manager
    // pings only such windows.
    bool WindowTakesPings()
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, m_window, m_protocols, XCB_ATOM_ATOM, 0, 64), nullptr);
        if (!reply)
            return false;
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        const xcb_atom_t *end = atoms + xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        const bool listed = std::find(atoms, end, m_ping) != end;
        free(reply);
        return listed;
    }
    void Start(int everyMs)
    {
        m_thread = std::thread([this, everyMs] { Run(everyMs); });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<TPing> Pings() const
    {
        std::lock_guard lock(m_mutex);
        return m_pings;
    }
    int Answered() const
    {
        const std::vector<TPing> pings = Pings();
        return int(std::count_if(pings.begin(), pings.end(), [](const TPing &p) { return p.Answered.has_value(); }));
    }

private:
    xcb_atom_t Atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }
    void Run(int everyMs)
    {
        TClock::time_point next = TClock::now();
        while (!m_stop) {
            if (TClock::now() >= next) {
                uint32_t id = 0;
                {
                    std::lock_guard lock(m_mutex);
                    m_pings.push_back({TClock::now(), std::nullopt});
                    id = uint32_t(m_pings.size());
                }
                xcb_client_message_event_t message{};
                message.response_type = XCB_CLIENT_MESSAGE;
                message.format = 32;
                message.window = m_window;
                message.type = m_protocols;
                // The ping's id where a window manager puts its time stamp,
                // and the window pinged.
                message.data.data32[0] = m_ping;
                message.data.data32[1] = id;
                message.data.data32[2] = m_window;
                xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char *>(&message));
                xcb_flush(m_connection);
                next += std::chrono::milliseconds(everyMs);
            }
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const auto *answer = reinterpret_cast<const xcb_client_message_event_t *>(event);
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && answer->type == m_protocols &&
                    answer->data.data32[0] == m_ping && answer->data.data32[2] == m_window) {
                    std::lock_guard lock(m_mutex);
                    const uint32_t id = answer->data.data32[1];
                    if (id >= 1 && id <= m_pings.size() && !m_pings[id - 1].Answered)
                        m_pings[id - 1].Answered = TClock::now();
                }
                free(event);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    bool m_connected = false;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<TPing> m_pings;
};

} // namespace

// A window manager pings the windows it frames and takes a program whose
// window leaves its pings unanswered for hung, offering to end it (openbox
// pings every 3 seconds and offers once three have gone unanswered). During
// a 插入多行 that runs for seconds on a sheet of a million rows, each ping
// to the designer's window is answered before a window manager sends its
// next, and the rows go in. Run under Xvfb with a window manager and the xcb
// platform; headless there is no window system to ping the window.
TEST_F(LongCommandTest, TheWindowAnswersTheWindowManagersPingsDuringALongInsert)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X display";
    constexpr int Cols = 16;
    constexpr int BaseRows = 48576;
    constexpr int Inserted = 1000000; // to the sheet's 16,777,216 cells
    constexpr int PingEveryMs = 100;
    // Openbox's interval between pings, within which each is answered.
    constexpr int WindowManagerIntervalMs = 3000;
    const QString tall = SavedSheet("tall.vrd", BaseRows, Cols, [](TVorGrid &sheet) {
        for (int r = 0; r < BaseRows; ++r)
            sheet.EnsureCell(r, 0)->SetText(QStringLiteral("行%1").arg(r));
        // The new rows copy a coloured cell each: a command of some seconds.
        sheet.EnsureCell(BaseRows / 2 - 1, 1)->SetBackColor(clYellow);
    });
    form = MakeForm();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(form->OpenTemplateFile(tall));
    TVorGrid &grid = Grid();
    grid.SetCurrentCell(BaseRows / 2, 0);
    QApplication::processEvents();
    ASSERT_EQ(grid.GetRow(), BaseRows / 2);

    TWindowManagerPings pings(xcb_window_t(form->windowHandle()->winId()));
    ASSERT_TRUE(pings.Connected());
    ASSERT_TRUE(pings.WindowTakesPings()) << "WM_PROTOCOLS lists _NET_WM_PING";
    pings.Start(PingEveryMs);
    // Answered while the window waits: the pings and answers get through.
    QElapsedTimer waited;
    waited.start();
    while (pings.Answered() < 3 && waited.elapsed() < 10000)
        QTest::qWait(20);
    ASSERT_GE(pings.Answered(), 3) << "the idle window answers";

    ScriptedPrompts script;
    script.AnswerDialog(InsertCount(Inserted));
    const TWindowManagerPings::TClock::time_point began = TWindowManagerPings::TClock::now();
    Trigger("menInsertMoreRow");
    const TWindowManagerPings::TClock::time_point ended = TWindowManagerPings::TClock::now();
    QTest::qWait(2 * PingEveryMs + 200);
    pings.Stop();

    ASSERT_EQ(grid.GetRows(), BaseRows + Inserted);
    ASSERT_TRUE(grid.GetCell(BaseRows / 2 + Inserted, 0));
    EXPECT_EQ(grid.GetCell(BaseRows / 2 + Inserted, 0)->GetText(), QStringLiteral("行%1").arg(BaseRows / 2));
    ASSERT_TRUE(grid.GetCell(BaseRows / 2 + Inserted - 1, 1));
    EXPECT_EQ(grid.GetCell(BaseRows / 2 + Inserted - 1, 1)->GetBackColor(), clYellow);
    int during = 0;
    for (const TWindowManagerPings::TPing &ping : pings.Pings()) {
        if (ping.Sent < began || ping.Sent > ended)
            continue;
        ++during;
        ASSERT_TRUE(ping.Answered) << "ping " << during << " of the command answered";
        EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(*ping.Answered - ping.Sent).count(),
                  WindowManagerIntervalMs)
            << "ping " << during << " of the command";
    }
    const auto commandMs = std::chrono::duration_cast<std::chrono::milliseconds>(ended - began).count();
    EXPECT_GE(during, int(commandMs / PingEveryMs) - 1) << "pinged throughout the command's " << commandMs << " ms";
    EXPECT_GE(during, 5) << "the command went on over several pings";
    form->SetModified(false);
}
