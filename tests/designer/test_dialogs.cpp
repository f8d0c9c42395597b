#include <gtest/gtest.h>

#include "inspector/AboutForm.h"
#include "platform/DialogFont.h"
#include "inspector/FieldNamesForm.h"
#include "inspector/InsertCountForm.h"
#include "inspector/TableRCForm.h"
#include "platform/Prompts.h"
#include "widget_input.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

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
    EXPECT_TRUE(count.btnOK->isDefault());

    TfrmTableRC table;
    EXPECT_EQ(table.windowTitle(), "表格行列设置");
    EXPECT_EQ(table.size(), QSize(279, 98));
    EXPECT_EQ(table.lblRows->text(), "行数(&R)：");
    EXPECT_EQ(table.lblCols->text(), "列数(&C)：");
    EXPECT_EQ(table.btnOK->text(), "确定");
    EXPECT_EQ(table.btnCancel->text(), "取消");
    EXPECT_EQ(table.GetRowCount(), 8);
    EXPECT_EQ(table.GetColCount(), 5);
    EXPECT_EQ(table.edtRows->minimum(), 1);
    EXPECT_EQ(table.edtRows->maximum(), 32);
    EXPECT_FALSE(table.edtCols->wrapping());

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
    Input::Type(count.edtCount, "1a2-3 ");
    EXPECT_EQ(count.edtCount->text(), "123");

    TfrmTableRC table;
    table.show();
    for (QSpinBox *box : {table.edtRows, table.edtCols}) {
        box->selectAll();
        Input::Type(box, "x");
        Input::Type(box, "2");
        Input::Type(box, "-");
        Input::Type(box, "0");
        EXPECT_EQ(box->value(), 20);
        box->selectAll();
        Input::Type(box, "40"); // beyond 32: the 0 is refused
        EXPECT_EQ(box->value(), 4);
        box->setValue(32);
        box->stepUp(); // no wrapping
        EXPECT_EQ(box->value(), 32);
    }
    EXPECT_EQ(table.GetRowCount(), 32);
}

TEST(SmallDialogs, RunThroughThePromptsObject)
{
    ScriptedPrompts prompts;
    TfrmFieldNames fields;
    fields.ListBox1->addItems({"Name", "Age", "Sex"});
    prompts.AnswerDialog([](QDialog &dialog) {
        auto &form = static_cast<TfrmFieldNames &>(dialog);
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
    EXPECT_EQ(prompts.DialogTitles(), (QList<QString>{"Fields", "About", "表格行列设置"}));
}
