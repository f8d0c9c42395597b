/*
 * Checks what opening a template file does to the sheet in a window and which message the user
 * gets. Each test creates its ScriptedPrompts before the window, calls OpenTemplate and then reads
 * the recorded calls: success returns true with no message, failure returns false with one. The
 * first test keeps a single window, so its call count runs 0, 1, 2, 3 and the sheet loaded at the
 * start shows whether a failed open disturbed it. The second takes a new window and a reset record
 * for each damaged file.
 */
#include <gtest/gtest.h>

#include <QDir>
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

    // A template written by a sheet opens in the window's sheet, which fills
    // the window and scrolls itself.
    const QString path = dir.filePath(QStringLiteral("report.vrd"));
    {
        TVorGrid source;
        source.SetCols(3);
        source.SetRows(2);
        // Indexes start at 0, so this is the last cell of the 2 by 3 sheet; a wrong size or
        // swapped row and column on reading would show up.
        source.EnsureCell(1, 2)->SetText(QStringLiteral("肝脏"));
        source.SaveToFile(path);
    }
    TSheetWindow window;
    EXPECT_TRUE(window.OpenTemplate(path));
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(window.Grid().GetCols(), 3);
    EXPECT_EQ(window.Grid().GetCell(1, 2)->GetText(), QStringLiteral("肝脏"));
    EXPECT_EQ(window.centralWidget(), &window.Grid());

    // A missing file: a message under "提示", and the sheet stays as it was.
    EXPECT_FALSE(window.OpenTemplate(dir.filePath(QStringLiteral("missing.vrd"))));
    // Ends the test if no message came, because the next lines read the last one.
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
    EXPECT_TRUE(prompts.LastCall().Text.contains(QStringLiteral("missing.vrd")));
    EXPECT_EQ(window.Grid().GetCols(), 3);

    // A file that is no template: the refusal's text, once, saying that
    // nothing was loaded.
    const QString junk = dir.filePath(QStringLiteral("junk.vrd"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a template at all");
    // Closed before the window reads it, so that buffered bytes have reached the disk.
    file.close();
    EXPECT_FALSE(window.OpenTemplate(junk));
    ASSERT_EQ(prompts.CallCount(), 2);
    EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
    EXPECT_TRUE(prompts.LastCall().Text.startsWith(QStringLiteral("无效的数据格式")));
    EXPECT_TRUE(prompts.LastCall().Text.contains(QStringLiteral("没有读入")));
    EXPECT_EQ(window.Grid().GetCols(), 3);

    // A folder named like a template has a message of its own.
    const QString folder = dir.filePath(QStringLiteral("folder.vrd"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(window.OpenTemplate(folder));
    ASSERT_EQ(prompts.CallCount(), 3);
    EXPECT_TRUE(prompts.LastCall().Text.contains(QStringLiteral("文件夹")));
    EXPECT_FALSE(prompts.LastCall().Text.contains(QStringLiteral("找不到")));
}

TEST(SheetWindow, EveryDamagedTemplateIsReportedWithWhatWasKept)
{
    ScriptedPrompts prompts;
    const QDir dir(QStringLiteral(VOR_TEST_DATA "/damaged"));
    const QStringList names = dir.entryList({QStringLiteral("*.vrd")}, QDir::Files);
    // With a wrong or empty folder the loop would check nothing and the test would pass.
    ASSERT_GE(names.size(), 10);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        prompts.Reset();
        TSheetWindow window;
        EXPECT_FALSE(window.OpenTemplate(dir.filePath(name)));
        ASSERT_EQ(prompts.CallCount(), 1);
        const ScriptedPrompts::Call &call = prompts.LastCall();
        EXPECT_EQ(call.Caption, QStringLiteral("提示"));
        EXPECT_TRUE(call.Text.contains(name));
        // The file name selects the expected message: a refused file loads nothing, while the
        // others report the 4 rows and 3 columns that were kept.
        if (name.startsWith(QLatin1String("refused-"))) {
            EXPECT_TRUE(call.Text.startsWith(QStringLiteral("无效的数据格式")));
        } else {
            EXPECT_TRUE(call.Text.contains(QStringLiteral("已损坏")));
            EXPECT_TRUE(call.Text.contains(QStringLiteral("已读入 4 行 3 列")));
        }
    }
}
