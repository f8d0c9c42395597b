#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "designer/SheetWindow.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"

TEST(SheetWindow, OpensATemplateAndReportsOneItCannotRead)
{
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A template written by a sheet opens in the window's sheet, which then
    // shows its whole page.
    const QString path = dir.filePath(QStringLiteral("report.vrd"));
    {
        TVorGrid source;
        source.SetCols(3);
        source.SetRows(2);
        source.EnsureCell(1, 2)->SetText(QStringLiteral("肝脏"));
        source.SaveToFile(path);
    }
    TSheetWindow window;
    EXPECT_TRUE(window.OpenTemplate(path));
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(window.Grid().GetCols(), 3);
    EXPECT_EQ(window.Grid().GetCell(1, 2)->GetText(), QStringLiteral("肝脏"));
    EXPECT_GE(window.Grid().width(), window.Grid().GetPageWidth());

    // A missing file: a message under "提示", and the sheet stays as it was.
    EXPECT_FALSE(window.OpenTemplate(dir.filePath(QStringLiteral("missing.vrd"))));
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
    EXPECT_TRUE(prompts.LastCall().Text.contains(QStringLiteral("missing.vrd")));
    EXPECT_EQ(window.Grid().GetCols(), 3);

    // A file that is no template: the sheet's own message, once.
    const QString junk = dir.filePath(QStringLiteral("junk.vrd"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a template at all");
    file.close();
    EXPECT_FALSE(window.OpenTemplate(junk));
    ASSERT_EQ(prompts.CallCount(), 2);
    EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("无效的数据格式"));
}
