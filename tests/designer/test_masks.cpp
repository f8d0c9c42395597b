#include <gtest/gtest.h>

#include "inspector/MaskEdt.h"
#include "platform/text/EditMask.h"
#include "platform/text/MaskEdit.h"
#include "platform/canvas/RecordingCanvas.h"
#include "widget_input.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

TEST(EditMask, TailFieldsAreFoundFromTheEnd)
{
    struct Case
    {
        const char *Mask;
        int Tail;
        bool BlankField;
        bool Saves;
        char Blank;
    } cases[] = {
        {"00000;1;_", 6, true, true, '_'},
        {"9999;0;_", 5, true, false, '_'},
        {"0000;1;*", 5, true, true, '*'},
        {"000;0", 4, false, false, '_'},
        {"000", -1, false, true, '_'},
        {"", -1, false, true, '_'},
        {"000\\;", -1, false, true, '_'},   // an escaped separator is a literal
        {"abc\\;0;_", 7, false, true, '_'}, // only the unescaped one counts
        {"00\\\\;0", 5, false, false, '_'}, // an escaped backslash escapes nothing
        {"!\\(9999\\)000-00000;1;_", 19, true, true, '_'},
        {"0;0000", -1, false, true, '_'}, // too far from the end
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EditMask::TailStart(c.Mask), c.Tail) << c.Mask;
        EXPECT_EQ(EditMask::HasBlankField(c.Mask), c.BlankField) << c.Mask;
        EXPECT_EQ(EditMask::SavesLiterals(c.Mask), c.Saves) << c.Mask;
        EXPECT_EQ(EditMask::Blank(c.Mask), QChar(c.Blank)) << c.Mask;
    }
}

TEST(EditMask, TypingFollowsTheMask)
{
    struct Case
    {
        const char *Mask;
        const char *Empty;
        const char *Typed;
        const char *Shown;
        const char *Stored;
    } cases[] = {
        {"!\\(9999\\)000-00000;1;_", "(____)___-_____", "0755a12", "(0755)12_-_____", "(0755)12 -     "},
        {"!9999/99/00;1;_", "____-__-__", "20050526", "2005-05-26", "2005-05-26"},
        {"!90:00:00>LL;1;_", "__:__:____", "090515pm", "09:05:15PM", "09:05:15PM"},
        {"000\\-00;0;*", "***-**", "12x345", "123-45", "12345"},
        {"", "", "free text", "free text", "free text"},
    };
    for (const Case &c : cases) {
        TMaskEdit edit;
        edit.SetEditMask(c.Mask);
        EXPECT_EQ(edit.text(), c.Empty) << c.Mask;
        Input::Type(&edit, c.Typed);
        EXPECT_EQ(edit.text(), c.Shown) << c.Mask;
        EXPECT_EQ(edit.GetStoredText(), c.Stored) << c.Mask;
    }
    TMaskEdit edit;
    edit.SetEditMask("00-00;1;_");
    Input::Type(&edit, "123");
    Input::Key(&edit, Qt::Key_Backspace);
    Input::Key(&edit, Qt::Key_Backspace); // over the literal
    EXPECT_EQ(edit.text(), "1_-__");
    EXPECT_EQ(edit.cursorPosition(), 1);
}

TEST(MaskEditor, SamplesAreListedAndDrawnWithoutTheirMasks)
{
    TfrmMasks dialog;
    EXPECT_EQ(dialog.windowTitle(), "Input Mask Editor");
    EXPECT_EQ(dialog.size(), QSize(488, 210));
    ASSERT_EQ(dialog.lsbSample->count(), 9);
    EXPECT_EQ(dialog.lsbSample->item(0)->text(), "Phone | 075512345678 | !\\(9999\\)000-00000;1;_");
    EXPECT_EQ(dialog.lsbSample->item(8)->text(), "Number | 1345 | 9999;0;_");
    dialog.show();
    EXPECT_EQ(dialog.lsbSample->visualItemRect(dialog.lsbSample->item(1)).height(), 16);
    EXPECT_EQ(dialog.edtChrBlank->text(), "_");
    EXPECT_EQ(dialog.edtChrBlank->maxLength(), 1);

    RecordingCanvas canvas;
    TfrmMasks::DrawSample(canvas, QRect(0, 16, 240, 16), dialog.lsbSample->item(1)->text(), false);
    const auto texts = canvas.CallsNamed("TextOut");
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0].Text, "Mobile Phone");
    EXPECT_EQ(texts[0].Point.x(), 2);
    EXPECT_EQ(texts[0].Point.y(), 16 + (16 - canvas.TextHeight("Mobile Phone")) / 2);
    EXPECT_EQ(texts[1].Text, "13512345678");
    EXPECT_EQ(texts[1].Point.x(), 152);
    const auto lines = canvas.CallsNamed("LineTo");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].From, QPoint(150, 16));
    EXPECT_EQ(lines[0].Point, QPoint(150, 32));
    EXPECT_EQ(lines[0].Pen.Color, clBlack);
}

TEST(MaskEditor, ControlsFollowEachOther)
{
    TfrmMasks dialog;
    dialog.show();
    // Choosing a sample.
    dialog.lsbSample->setCurrentRow(8);
    EXPECT_EQ(dialog.edtInput->text(), "9999;0;_");
    EXPECT_FALSE(dialog.chkSave->isChecked());
    EXPECT_EQ(dialog.edtChrBlank->text(), "_");
    EXPECT_EQ(dialog.edtTest->GetEditMask(), "9999;0;_");
    EXPECT_EQ(dialog.edtTest->text(), "____");

    // Typing a mask without a save field: the literals are saved.
    dialog.edtInput->clear();
    Input::Type(dialog.edtInput, "000");
    EXPECT_TRUE(dialog.chkSave->isChecked());
    EXPECT_EQ(dialog.edtTest->GetEditMask(), "000");
    dialog.chkSave->click();
    EXPECT_EQ(dialog.edtInput->text(), "000;0;_");
    EXPECT_EQ(dialog.edtTest->GetEditMask(), "000;0;_");

    dialog.edtInput->setText("00000;1;_");
    EXPECT_TRUE(dialog.chkSave->isChecked());
    dialog.chkSave->click();
    EXPECT_EQ(dialog.edtInput->text(), "00000;0;_");

    // A new blank character rebuilds the tail.
    dialog.edtChrBlank->selectAll();
    Input::Type(dialog.edtChrBlank, "*");
    EXPECT_EQ(dialog.edtInput->text(), "00000;0;*");
    EXPECT_EQ(dialog.edtTest->text(), "*****");

    // Emptying it: a mask with its own blank field keeps it...
    dialog.edtChrBlank->clear();
    EXPECT_EQ(dialog.edtInput->text(), "00000;0;*");
    EXPECT_EQ(dialog.edtChrBlank->text(), "");
    // ...one without gets "_" back and a tail.
    dialog.edtInput->setText("000");
    dialog.edtChrBlank->clear();
    EXPECT_EQ(dialog.edtChrBlank->text(), "_");
    EXPECT_EQ(dialog.edtInput->text(), "000;1;_");
}
