// Pasting text that another program copied into the designer's sheet, as
// the user does it: a click on a cell, then Ctrl+V or 编辑 > 粘贴.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "designer/FrmMain.h"
#include "designer/widget_input.h"
#include "inspector/TableRCForm.h"
#include "model/CellInfo.h"
#include "platform/Prompts.h"
#include "sheet/GridEditing.h"
#include "sheet/InplaceEditor.h"
#include "sheet/VorGrids.h"

namespace {

// The initialiser runs before any test body, so each window built here already finds
// QStandardPaths pointing at its test locations.
const bool TestPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

// Text on the clipboard as another program puts it: text/plain alone.
void ForeignText(const QString &text)
{
    // The clipboard takes ownership of the object, so it must not be deleted here.
    auto *data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

// rows x cols cells "r<row>c<col>", TAB between cells, CR LF after rows.
QString Block(int rows, int cols)
{
    QStringList lines;
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < cols; ++c)
            cells << QStringLiteral("r%1c%2").arg(r).arg(c);
        lines << cells.join(QLatin1Char('\t'));
    }
    // join puts CR LF between rows and none after the last, so Block(2, 2) is r0c0 TAB r0c1 CR LF
    // r1c0 TAB r1c1.
    return lines.join(QStringLiteral("\r\n"));
}

QString TextAt(TVorGrid &grid, int row, int col)
{
    // A position without a cell reads as a null string, which compares equal to an empty one. The
    // checks against QString() therefore pass both for no cell and for a cell without text.
    const TCellInfo *cell = grid.GetCell(row, col);
    return cell ? cell->GetText() : QString();
}

class DesignPasteTest : public ::testing::Test
{
protected:
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    // A new window on screen with a new sheet of room for the largest block.
    void Start()
    {
        // The loops call Start once for each case. The assignment destroys the previous window, so
        // no cell, editor or modified flag carries over.
        form = std::make_unique<TFrmMain>();
        form->SetSettingsFile(dir.filePath(QStringLiteral("vorlix.ini")));
        // The size dialog opens inside trigger() below, so its script must be queued first. 24 x 6
        // leaves a free row and column beyond the 20 x 4 block for the checks on its edges.
        prompts.AnswerDialog([](QDialog &dialog) {
            auto &size = static_cast<TfrmTableRC &>(dialog);
            size.edtRows->setText(QStringLiteral("24"));
            size.edtCols->setText(QStringLiteral("6"));
            size.btnOK->click();
            return size.result();
        });
        form->Action(QStringLiteral("menFileNew"))->trigger();
        form->show();
        // The window has to be active and its events handled before the tests can rely on
        // QApplication::focusWidget().
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        prompts.SetDefaultAnswer(IDNO);
    }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    TVorGrid &Grid() { return *form->VorGrid1; }
    // A click on the current cell opens its editor.
    void ClickFirstCell()
    {
        Grid().ClearSelection();
        Grid().SetCurrentCell(0, 0);
        const QPoint at = Grid().CellSpanRect(0, 0).center();
        Input::Click(&Grid(), at);
        QApplication::processEvents();
    }
    QWidget *Editor()
    {
        // This is null while no editor is open, so the tests assert GetEditorMode() before they
        // use the result.
        IInplaceEditor *editor = Grid().Editing().OpenEditor();
        return editor ? editor->Widget() : nullptr;
    }
    // Ctrl+V as the window system delivers it (shortcuts first), or the
    // Edit menu's item.
    void Paste(bool byKey)
    {
        // The key goes to whichever widget has the focus, not to the grid, because an open editor
        // holds the focus. There must be a focus widget at this point.
        if (byKey)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        else
            form->Action(QStringLiteral("menPaste"))->trigger();
        QApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the window goes before the directory that holds
    // its settings file and before the prompts.
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    std::unique_ptr<TFrmMain> form;
};

} // namespace

TEST_F(DesignPasteTest, ABlockPastedOnAClickedCellIsSplitIntoCells)
{
    const struct
    {
        const char *Name;
        QString Text;
        int Rows, Cols;
    } blocks[] = {
        {"2 x 2", QStringLiteral("甲\t乙\r\n丙\t丁"), 2, 2},
        {"20 x 4", Block(20, 4), 20, 4},
    };
    for (const auto &block : blocks) {
        for (const bool byKey : {true, false}) {
            SCOPED_TRACE(testing::Message() << block.Name << (byKey ? ", Ctrl+V" : ", 编辑 > 粘贴"));
            Start();
            ForeignText(block.Text);
            // Cleared after the sheet is made, so a flag found set at the end comes from the steps
            // that follow.
            form->SetModified(false);
            ClickFirstCell();
            ASSERT_TRUE(Grid().GetEditorMode()); // the click opened the editor
            ASSERT_EQ(QApplication::focusWidget(), Editor());

            Paste(byKey);
            EXPECT_FALSE(Grid().GetEditorMode());
            const QStringList lines = block.Text.split(QStringLiteral("\r\n"));
            for (int r = 0; r < block.Rows; ++r) {
                const QStringList cells = lines[r].split(QLatin1Char('\t'));
                for (int c = 0; c < block.Cols; ++c)
                    EXPECT_EQ(TextAt(Grid(), r, c), cells[c]) << r << ", " << c;
                // The column right of the block and the row below it must stay empty, so a paste
                // that spills over is caught.
                EXPECT_EQ(TextAt(Grid(), r, block.Cols), QString()) << r;
            }
            EXPECT_EQ(TextAt(Grid(), block.Rows, 0), QString());
            EXPECT_TRUE(form->GetModified());
        }
    }
}

TEST_F(DesignPasteTest, APasteIntoAnEditorBeingTypedInStaysTextInThatCell)
{
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Ctrl+V" : "编辑 > 粘贴");
        Start();
        ForeignText(QStringLiteral("甲\t乙\r\n丙\t丁"));
        ClickFirstCell();
        ASSERT_TRUE(Grid().GetEditorMode());
        // This one keystroke is the difference from the test above: once something is typed, the
        // same clipboard text belongs to the editor and is not split.
        Input::Type(Editor(), QStringLiteral("x"));
        Paste(byKey);
        ASSERT_TRUE(Grid().GetEditorMode());
        // The text is taken while the editor is open, to be compared with what Return stores in
        // the cell. Only its start, 甲 and 丁 are checked, which leaves open how the editor keeps
        // tabs and line ends.
        const QString typed = Grid().Editing().OpenEditor()->Text();
        EXPECT_TRUE(typed.startsWith(QLatin1Char('x'))) << typed.toStdString();
        EXPECT_TRUE(typed.contains(QStringLiteral("甲")) && typed.contains(QStringLiteral("丁")))
            << typed.toStdString();
        Input::Key(Editor(), Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(TextAt(Grid(), 0, 0), typed);
        // These are the neighbours a split would have filled with 乙 and 丙.
        EXPECT_EQ(TextAt(Grid(), 0, 1), QString());
        EXPECT_EQ(TextAt(Grid(), 1, 0), QString());
    }
}
