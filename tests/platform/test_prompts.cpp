#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/Prompts.h"

TEST(Prompts, ScriptedAnswersInOrderThenFirstButton)
{
    ScriptedPrompts prompts;
    ASSERT_EQ(&CurrentPrompts(), &prompts);
    prompts.Answer(IDNO);
    prompts.Answer(IDCANCEL);

    EXPECT_EQ(CurrentPrompts().MessageBox(nullptr, "保存修改吗?", "提示", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(CurrentPrompts().MessageBox(nullptr, "b", "提示", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(prompts.PendingAnswers(), 0);
    // Queue exhausted: the first button of the box's set.
    EXPECT_EQ(CurrentPrompts().MessageBox(nullptr, "c", "提示", MB_YESNO), IDYES);
    EXPECT_EQ(CurrentPrompts().MessageBox(nullptr, "d", "提示", MB_OK), IDOK);
    prompts.SetDefaultAnswer(IDNO);
    EXPECT_EQ(CurrentPrompts().MessageBox(nullptr, "e", "提示", MB_YESNO), IDNO);

    ASSERT_EQ(prompts.CallCount(), 5);
    EXPECT_EQ(prompts.Calls()[0].Text, QString("保存修改吗?"));
    EXPECT_EQ(prompts.Calls()[0].Caption, QString("提示"));
    EXPECT_EQ(prompts.Calls()[0].Flags & MB_ICONMASK, MB_ICONQUESTION);
    EXPECT_EQ(prompts.LastCall().Text, QString("e"));
}

TEST(Prompts, ScriptedRestoresPreviousOnDestruction)
{
    Prompts &original = CurrentPrompts();
    {
        ScriptedPrompts outer;
        {
            ScriptedPrompts inner;
            EXPECT_EQ(&CurrentPrompts(), &inner);
        }
        EXPECT_EQ(&CurrentPrompts(), &outer);
    }
    EXPECT_EQ(&CurrentPrompts(), &original);
}

// The real box: answered by clicking the button with the given caption once
// the modal loop runs.
static int RunRealBox(int flags, const QString &buttonToClick)
{
    QTimer::singleShot(0, [buttonToClick] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            for (QAbstractButton *b : box->buttons())
                if (b->text() == buttonToClick)
                    b->click();
            if (buttonToClick.isEmpty())
                box->reject(); // closed without a button
        }
    });
    Prompts real;
    return real.MessageBox(nullptr, "text", "提示", flags);
}

TEST(Prompts, MessageBoxMapsButtonsToAnswers)
{
    EXPECT_EQ(RunRealBox(MB_YESNOCANCEL, "否(&N)"), IDNO);
    EXPECT_EQ(RunRealBox(MB_YESNO, "是(&Y)"), IDYES);
    EXPECT_EQ(RunRealBox(MB_OKCANCEL, "取消"), IDCANCEL);
    EXPECT_EQ(RunRealBox(MB_OK | MB_ICONERROR, "确定"), IDOK);
    // Closed without a button: Cancel where there is one, else No, else OK.
    EXPECT_EQ(RunRealBox(MB_YESNOCANCEL, ""), IDCANCEL);
    EXPECT_EQ(RunRealBox(MB_YESNO, ""), IDNO);
    EXPECT_EQ(RunRealBox(MB_OK, ""), IDOK);
}
