// Commands that change the sheet in bulk (a workbook import, a paste, a sort
// by a title click, the wizard's generation, New) load the inspector's Cell
// and Column pages once, when they end, for the current cell; not for every
// cell or row they pass.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "designer/FrmMain.h"
#include "inspector/InspForm.h"
#include "inspector/Inspector.h"
#include "inspector/TableRCForm.h"
#include "model/CellInfo.h"
#include "model/VorColumn.h"
#include "platform/Clipboard.h"
#include "platform/Prompts.h"
#include "print/VorFlatEdit.h"
#include "services/clipboard/GridClipboard.h"
#include "services/workbook/WorkbookExchange.h"
#include "sheet/TitleBar.h"
#include "sheet/VorGrids.h"
#include "wizard/FStep.h"
#include "widget_input.h"

namespace {

// Runs the designer's bulk commands one after another and counts how often the inspector's pages
// are loaded. SetUp ties a counter to the rows inserted into the object box; a case in the table
// prepares the sheet if it needs to, runs its command and checks the content left behind. The loop
// builds a new form per case, sets the counter to zero just before the command and expects one
// load after it, with the pages showing the current cell. A further move must then load at once.
const bool TestPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

// TextAt relies on this not being a multiple of 7; otherwise rows would share keys and none would
// get 00.
constexpr int Rows = 30;
constexpr int Cols = 3;

// Texts whose order by the first column is not the rows' order.
QString TextAt(int row, int col)
{
    // 7 and 30 have no common divisor, so the 30 rows get 30 different keys: row 0 gets 03, row 1
    // gets 10, and row 21 gets 00, as 21 * 7 + 3 is 150. The leading zero makes the texts sort as
    // the numbers do.
    return QStringLiteral("格%1-%2").arg((row * 7 + 3) % Rows, 2, 10, QLatin1Char('0')).arg(col);
}

void Fill(TVorGrid &grid)
{
    grid.SetCols(Cols);
    grid.SetRows(Rows);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            grid.EnsureCell(r, c)->SetText(TextAt(r, c));
}

class BulkCommandTest : public ::testing::Test
{
protected:
    // Called by the test framework and again by the test after it replaces form, because the
    // connection ends with the old form's object box.
    void SetUp() override
    {
        form->SetSettingsFile(dir.filePath(QStringLiteral("vorlix.ini")));
        // Every load of the Cell and Column pages puts the current cell into
        // the inspector window's object box afresh.
        QObject::connect(form->InspectorWindow->cbbObject->model(), &QAbstractItemModel::rowsInserted,
                         [this] { ++loads; });
    }
    // Looked up at each use, so the table's lambdas reach the grid of the form built for their
    // case.
    TVorGrid &Grid() { return *form->VorGrid1; }
    void Current(int row, int col)
    {
        Grid().ClearSelection();
        Grid().SetCurrentRow(row);
        Grid().SetCurrentCol(col);
    }
    void Trigger(const char *name)
    {
        QAction *action = form->Action(QString::fromLatin1(name));
        // A wrong name ends only this function; the caller's checks still run.
        ASSERT_TRUE(action) << name;
        action->trigger();
    }
    static QString Value(const TInspector &inspector, const char *name)
    {
        return inspector.GetValueText(int(inspector.PropNames().indexOf(QString::fromLatin1(name))));
    }
    // The pages and the size boxes show the current cell, its column and row.
    void ExpectPagesShowTheCurrentCell()
    {
        const int row = Grid().GetRow();
        const int col = Grid().GetCol();
        ASSERT_GE(row, 0);
        ASSERT_GE(col, 0);
        const TCellInfo *cell = Grid().GetCell(row, col);
        // A cell may have no object yet, and the page must then show an empty text.
        EXPECT_EQ(Value(*form->InspectorWindow->CellInspector, "Text"), cell ? cell->GetText() : QString());
        EXPECT_EQ(Value(*form->InspectorWindow->ColumnInspector, "Width"), QString::number(Grid().ColWidth(col)));
        EXPECT_EQ(form->RowHeightBox->text(), QString::number(Grid().RowHeight(row)));
        EXPECT_EQ(form->ColWidthBox->text(), QString::number(Grid().ColWidth(col)));
        EXPECT_EQ(form->InspectorWindow->cbbObject->currentText(), QStringLiteral("Cells(%1,%2)").arg(row).arg(col));
    }

    ScriptedPrompts prompts;
    QTemporaryDir dir;
    // Declared after prompts and dir, so it is destroyed before them, while the folder for its
    // settings file still exists.
    std::unique_ptr<TFrmMain> form = std::make_unique<TFrmMain>();
    int loads = 0;
};

} // namespace

TEST_F(BulkCommandTest, EachCommandLoadsThePagesOnceAtItsEnd)
{
    const QString book = dir.filePath(QStringLiteral("book.xlsx"));
    QByteArray block;
    QString text;
    {
        TVorGrid source;
        Fill(source);
        source.SelectRange(0, 0, Rows - 1, Cols - 1);
        ASSERT_TRUE(TGridClipboard(source).CopyToClipboard());
        // One copy fills both clipboard formats; they are kept apart here so that each paste case
        // can put back the one it needs.
        block = Clipboard::Data(QStringLiteral("VorGridFormat"));
        text = Clipboard::Text();
        // Changed after the copy, so only the workbook starts with this text and the import can be
        // told from a paste.
        source.GetCell(0, 0)->SetText(QStringLiteral("簿首"));
        ASSERT_TRUE(ExportToExcel(source, book));
    }
    const auto size = [](int rows, int cols) {
        return [rows, cols](QDialog &dialog) {
            auto &table = static_cast<TfrmTableRC &>(dialog);
            table.edtRows->setText(QString::number(rows));
            table.edtCols->setText(QString::number(cols));
            table.btnOK->click();
            return table.result();
        };
    };
    struct Case
    {
        const char *Name;
        std::function<void()> Prepare; // the sheet before the command
        std::function<void()> Run;
    };
    const Case cases[] = {
        {"import", [] {},
         [&] {
             // Queued before the action, which asks for the file while it runs.
             prompts.AnswerFileName(book);
             Trigger("menImport");
             EXPECT_EQ(Grid().GetCell(0, 0)->GetText(), QStringLiteral("簿首"));
         }},
        {"paste of cells",
         [&] {
             Clipboard::SetData(QStringLiteral("VorGridFormat"), block);
         },
         [&] {
             // From the current cell (2, 1) on, as far as the sheet reaches.
             Trigger("menPaste");
             EXPECT_EQ(Grid().GetCell(2, 1)->GetText(), TextAt(0, 0));
             // With the paste starting at (2, 1), cell (29, 2) takes the source's (27, 1); the
             // source's last two rows and last column fall outside the sheet.
             EXPECT_EQ(Grid().GetCell(Rows - 1, 2)->GetText(), TextAt(Rows - 3, 1));
         }},
        {"paste of another program's text",
         [&] {
             Clipboard::Open();
             // Drops the grid's own format, so that only the text is left to paste.
             Clipboard::Empty();
             Clipboard::SetText(text);
             Clipboard::Close();
         },
         [&] {
             Trigger("menPaste");
             EXPECT_EQ(Grid().GetCell(2, 1)->GetText(), TextAt(0, 0));
             EXPECT_EQ(Grid().GetCell(Rows - 1, 2)->GetText(), TextAt(Rows - 3, 1));
         }},
        {"sort by a title click",
         [&] {
             Fill(Grid());
             Grid().SetGridType(gtExcel);
             Grid().SetOptions(WithOption(Grid().GetOptions(), vgoSorting, true));
         },
         [&] {
             TInnerPanel &titles = *Grid().ColumnTitlePanel();
             Input::Click(&titles, titles.TitleRect(0).center());
             EXPECT_EQ(Grid().GetSortIndicatorCol(), 0);
             // Row 21 held the key 00 and must now be first.
             EXPECT_EQ(Grid().GetCell(0, 0)->GetText(), QStringLiteral("格00-0"));
         }},
        {"the wizard's 生成模板", [] {},
         [&] {
             prompts.AnswerDialog([&](QDialog &dialog) {
                 prompts.Answer(IDYES);
                 static_cast<TfrmStep &>(dialog).btnApplyClick();
                 // The template shows while the wizard stays open.
                 EXPECT_EQ(loads, 1);
                 ExpectPagesShowTheCurrentCell();
                 // Closing the wizard must add no second load: the loop still expects 1
                 // afterwards.
                 return int(QDialog::Rejected);
             });
             Trigger("btnDesignGuid");
             EXPECT_EQ(Grid().GetCols(), 24);
         }},
        {"New", [] {},
         [&] {
             // One column more than the sheet has, so the new width can only come from the dialog.
             prompts.AnswerDialog(size(Rows, Cols + 1));
             Trigger("menFileNew");
             EXPECT_EQ(Grid().GetCols(), Cols + 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        form = std::make_unique<TFrmMain>();
        SetUp();
        Grid().SetRows(Rows);
        Grid().SetCols(Cols);
        c.Prepare();
        Current(2, 1);
        form->SetModified(false);
        // Set to zero only here, since Prepare and Current may already have loaded the pages.
        loads = 0;
        c.Run();
        EXPECT_EQ(loads, 1);
        ExpectPagesShowTheCurrentCell();
        // The command's end leaves nothing waiting: a move loads at once.
        Grid().SetCurrentRow(Grid().GetRow() + 1);
        // One load from the command and one from the move; a count still at 1 would mean that the
        // move's load was held back.
        EXPECT_EQ(loads, 2);
        ExpectPagesShowTheCurrentCell();
    }
}
