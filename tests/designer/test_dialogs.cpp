/*
 * Checks the small dialogs for a row count, a table size, field names and program information,
 * along with the font their texts ask for. Most tests build a form, act on its public widgets and
 * read the result back from the same widgets or from the getters. Where a dialog runs modally or
 * shows a message, a ScriptedPrompts object answers for the user and records titles, captions and
 * texts. A script must be queued before the ShowModal call that uses it.
 */
#include <gtest/gtest.h>

#include "inspector/AboutForm.h"
#include "platform/fonts/DialogFont.h"
#include "inspector/FieldNamesForm.h"
#include "inspector/InsertCountForm.h"
#include "inspector/TableRCForm.h"
#include "inspector/UpDown.h"
#include "platform/Prompts.h"
#include "widget_input.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

// Size text that is no number gives 8 points: both "nine" and the empty text do, while "9" is
// taken as it stands. The character set follows the face name, so 宋体 gets GB2312_CHARSET whether
// or not its size can be read.
TEST(DialogFont, ComesFromTheStringTableTexts)
{
    struct Case
    {
        const char *Name;
        const char *Size;
        int Points;
        quint8 Charset;
    } cases[] = {
        {"宋体", "9", 9, GB2312_CHARSET},
        {"Tahoma", "8", 8, DEFAULT_CHARSET},
        {"宋体", "nine", 8, GB2312_CHARSET},
        {"Tahoma", "", 8, DEFAULT_CHARSET},
    };
    for (const Case &c : cases) {
        const FontData font = DialogFont(c.Name, c.Size);
        EXPECT_EQ(font.Name, c.Name);
        EXPECT_EQ(font.Size, c.Points) << c.Size;
        EXPECT_EQ(font.Charset, c.Charset) << c.Name;
    }
}

TEST(SmallDialogs, CaptionsAndSizes)
{
    TdlgInsertCount count;
    EXPECT_EQ(count.windowTitle(), "插入行");
    EXPECT_EQ(count.size(), QSize(302, 75));
    EXPECT_EQ(count.lblCount->text(), "输入行数：");
    EXPECT_EQ(count.btnOK->text(), "确定");
    // The default button is the one Enter presses in a QDialog, so a count can be typed and
    // confirmed from the keyboard.
    EXPECT_TRUE(count.btnOK->isDefault());

    TfrmTableRC table;
    EXPECT_EQ(table.windowTitle(), "表格行列设置");
    EXPECT_EQ(table.size(), QSize(279, 98));
    EXPECT_EQ(table.lblRows->text(), "行数(&R)：");
    EXPECT_EQ(table.lblCols->text(), "列数(&C)：");
    EXPECT_EQ(table.btnOK->text(), "确定");
    EXPECT_EQ(table.btnCancel->text(), "取消");
    // The starting counts are checked twice, as box text and through the getters, because the
    // getters are what a caller reads after OK.
    EXPECT_EQ(table.edtRows->text(), "8");
    EXPECT_EQ(table.edtCols->text(), "5");
    EXPECT_EQ(table.GetRowCount(), 8);
    EXPECT_EQ(table.GetColCount(), 5);
    for (const TUpDown *arrows : {table.udRows, table.udCols}) {
        EXPECT_EQ(arrows->GetMin(), 1);
        EXPECT_EQ(arrows->GetMax(), 32);
    }

    TfrmFieldNames fields;
    EXPECT_EQ(fields.windowTitle(), "Fields");
    EXPECT_EQ(fields.size(), QSize(232, 256));
    EXPECT_EQ(fields.lblFields->text(), "Fields:");

    TfrmAbout about;
    EXPECT_EQ(about.lblVersion->text(), "Version 6.74");
}

TEST(SmallDialogs, NumberBoxesTakeDigitsOnly)
{
    TdlgInsertCount count;
    // The text is typed key by key, so each character passes the box's own filter: the letter, the
    // minus and the space are dropped, and 1, 2 and 3 stay in order.
    Input::Type(count.edtCount, "1a2-3 ");
    EXPECT_EQ(count.edtCount->text(), "123");

}

// The counts of a new sheet are the texts of the two boxes as integers: the
// arrows keep to 1..32, what is typed does not. OK refuses, with a message
// inside the dialog, what is no count or more than the sheet can hold.
TEST(TableSizeDialog, TakesTheTypedCountsAndRefusesWhatIsNoCount)
{
    const struct
    {
        const char *Rows;
        const char *Cols;
        const char *Refusal; // nothing: the counts are taken
        // A pointer to member, since each case builds its own dialog: it names the box that must
        // be selected after a refusal and is null when the counts are taken.
        QLineEdit *TfrmTableRC::*Focus;
    } cases[] = {
        {"80", "5", nullptr, nullptr},
        {" 12 ", "40", nullptr, nullptr},
        {"1000", "1000", nullptr, nullptr},
        {"abc", "5", "“abc”不是有效的行数，请输入大于 0 的整数。", &TfrmTableRC::edtRows},
        {"", "5", "“”不是有效的行数，请输入大于 0 的整数。", &TfrmTableRC::edtRows},
        {"8", "5.5", "“5.5”不是有效的列数，请输入大于 0 的整数。", &TfrmTableRC::edtCols},
        {"0", "5", "行数必须大于 0。", &TfrmTableRC::edtRows},
        {"8", "-3", "列数必须大于 0。", &TfrmTableRC::edtCols},
        {"1048577", "5", "行数不能超过 1048576。", &TfrmTableRC::edtRows},
        {"8", "99999999999", "“99999999999”不是有效的列数，请输入大于 0 的整数。", &TfrmTableRC::edtCols},
        {"1048576", "17", "表格太大：行数乘以列数不能超过 16777216。", &TfrmTableRC::edtRows},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rows << " x " << c.Cols);
        ScriptedPrompts prompts;
        TfrmTableRC table;
        // The limits are rows, columns and cells. 1048576 x 17 keeps within the first two but
        // makes 17825792 cells, over 16777216, so only the product refuses it. 99999999999 does
        // not fit an int and is refused as no number, not as too large.
        table.SetSizeLimits(1048576, 16384, 16777216);
        table.show();
        table.edtRows->setText(QString::fromUtf8(c.Rows));
        table.edtCols->setText(QString::fromUtf8(c.Cols));
        table.btnOK->click();
        if (!c.Refusal) {
            EXPECT_EQ(table.result(), QDialog::Accepted);
            EXPECT_EQ(prompts.CallCount(), 0);
            // Spaces around a number are allowed: " 12 " counts as 12 rows.
            EXPECT_EQ(table.GetRowCount(), QString::fromUtf8(c.Rows).trimmed().toInt());
            EXPECT_EQ(table.GetColCount(), QString::fromUtf8(c.Cols).trimmed().toInt());
            continue;
        }
        EXPECT_NE(table.result(), QDialog::Accepted);
        // result() is also Rejected on a dialog that nobody has closed, so visibility is what
        // shows that the refusal did not close it.
        EXPECT_TRUE(table.isVisible()) << "the dialog stays open";
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Text, QString::fromUtf8(c.Refusal));
        EXPECT_EQ(prompts.LastCall().Caption, "提示");
        // The box to mend is selected.
        const QLineEdit *box = table.*c.Focus;
        EXPECT_EQ(box->selectedText(), box->text());
    }

    // The arrows step from what is typed and stop at 1 and 32.
    TfrmTableRC table;
    // One dialog serves all the steps, so the arrows' positions carry over and the order matters.
    // "x" is no number, so the first step counts from the initial 5 columns and shows 6. From "31"
    // three steps up reach 32 and stay there, and "80" goes to 32 even on a step up.
    const struct
    {
        const char *Typed;
        TUpDown *TfrmTableRC::*Arrows;
        int Steps; // up when positive
        const char *Shown;
    } steps[] = {
        {"x", &TfrmTableRC::udCols, 1, "6"}, // from the last position the arrows set
        {"31", &TfrmTableRC::udRows, 1, "32"}, {"31", &TfrmTableRC::udRows, 3, "32"},
        {"2", &TfrmTableRC::udCols, -3, "1"},  {"80", &TfrmTableRC::udRows, 1, "32"},
    };
    for (const auto &step : steps) {
        TUpDown *arrows = table.*step.Arrows;
        QLineEdit *box = arrows == table.udRows ? table.edtRows : table.edtCols;
        box->setText(QString::fromUtf8(step.Typed));
        for (int i = 0; i < std::abs(step.Steps); ++i)
            (step.Steps > 0 ? arrows->btnUp : arrows->btnDown)->click();
        EXPECT_EQ(box->text(), QString::fromUtf8(step.Shown)) << step.Typed << " " << step.Steps;
    }
    table.edtRows->setText("7");
    // The Up and Down keys in the box step like the arrows: 7 goes to 8, then two steps down give
    // 6.
    Input::Key(table.edtRows, Qt::Key_Up);
    EXPECT_EQ(table.edtRows->text(), "8");
    Input::Key(table.edtRows, Qt::Key_Down);
    Input::Key(table.edtRows, Qt::Key_Down);
    EXPECT_EQ(table.edtRows->text(), "6");
}

TEST(SmallDialogs, RunThroughThePromptsObject)
{
    ScriptedPrompts prompts;
    TfrmFieldNames fields;
    fields.ListBox1->addItems({"Name", "Age", "Sex"});
    prompts.AnswerDialog([](QDialog &dialog) {
        auto &form = static_cast<TfrmFieldNames &>(dialog);
        // visualItemRect answers in viewport coordinates, so the double click must go to the
        // viewport and not to the list itself. Item 1 is "Age", and the double click alone accepts
        // the dialog.
        const QRect item = form.ListBox1->visualItemRect(form.ListBox1->item(1));
        Input::DoubleClick(form.ListBox1->viewport(), item.center());
        return form.result();
    });
    EXPECT_EQ(fields.ShowModal(), QDialog::Accepted);
    EXPECT_EQ(fields.ListBox1->currentItem()->text(), "Age");

    TfrmAbout about;
    prompts.AnswerDialog([](QDialog &dialog) {
        static_cast<TfrmAbout &>(dialog).btnOK->click();
        return dialog.result();
    });
    EXPECT_EQ(about.ShowModal(), QDialog::Accepted);
    TfrmTableRC table;
    EXPECT_EQ(table.ShowModal(), QDialog::Rejected); // unscripted: never shown
    // The title of the unscripted dialog is recorded too, in the order of the calls.
    EXPECT_EQ(prompts.DialogTitles(), (QList<QString>{"Fields", "About", "表格行列设置"}));
}
