#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "FullFileSystem.h"
#include "designer/FrmMain.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"

namespace {

const bool TestPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

QByteArray Content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// On a full disk, Save, Save As and Export write nothing: the old files keep
// their bytes, no new file appears, the user is told why under "提示", and
// the template stays modified under its old name, so that Exit still asks.
TEST(DesignFormSave, AFullDiskLosesNoFileAndKeepsTheChangesUnsaved)
{
    TFullFileSystem disk(4 << 20);
    QTemporaryDir settings;
    ScriptedPrompts prompts;
    TFrmMain form;
    form.SetSettingsFile(settings.filePath(QStringLiteral("vorlix.ini")));
    form.show();
    const auto trigger = [&](const char *name) { form.Action(QString::fromLatin1(name))->trigger(); };
    TVorGrid &grid = *form.VorGrid1;
    grid.EnsureCell(1, 1)->SetText(QStringLiteral("旧的内容"));

    const QString report = disk.FilePath(QStringLiteral("report.vrd"));
    const QString book = disk.FilePath(QStringLiteral("book.xlsx"));
    prompts.AnswerFileName(report);
    trigger("menSaveAS");
    prompts.AnswerFileName(book);
    trigger("btnExport");
    ASSERT_EQ(prompts.CallCount(), 0);
    const QByteArray oldReport = Content(report);
    const QByteArray oldBook = Content(book);
    ASSERT_FALSE(oldReport.isEmpty());
    ASSERT_FALSE(oldBook.isEmpty());

    grid.EnsureCell(1, 1)->SetText(QStringLiteral("新的内容"));
    form.SetModified(true);
    disk.Fill();

    const struct
    {
        const char *Command;
        QString Chosen; // the name the file chooser answers, if it is asked
        bool Overwrite; // the overwrite question comes
        const char *Saying;
    } cases[] = {
        {"btnSave", QString(), false, "无法保存模板文件"},
        {"menSaveAS", disk.FilePath(QStringLiteral("new.vrd")), false, "无法保存模板文件"},
        {"menSaveAS", report, true, "无法保存模板文件"},
        {"btnExport", disk.FilePath(QStringLiteral("new.xlsx")), false, "无法导出到"},
        {"btnExport", book, true, "无法导出到"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Command << " " << c.Chosen.toStdString());
        prompts.Reset();
        if (!c.Chosen.isEmpty())
            prompts.AnswerFileName(c.Chosen);
        if (c.Overwrite)
            prompts.Answer(IDYES);
        trigger(c.Command);
        ASSERT_EQ(prompts.CallCount(), c.Overwrite ? 2 : 1);
        EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
        EXPECT_TRUE(prompts.LastCall().Text.startsWith(QString::fromUtf8(c.Saying)))
            << prompts.LastCall().Text.toStdString();
        EXPECT_TRUE(prompts.LastCall().Text.contains(QStringLiteral("磁盘空间不足")));
        EXPECT_FALSE(prompts.LastCall().Text.contains(QLatin1String("No space"))) << "no system text in English";
        EXPECT_EQ(Content(report), oldReport);
        EXPECT_EQ(Content(book), oldBook);
        EXPECT_EQ(disk.Entries(), (QStringList{QStringLiteral("book.xlsx"), QStringLiteral("report.vrd")}));
        EXPECT_TRUE(form.GetModified());
        EXPECT_EQ(form.GetFileName(), report);
    }

    // Exit asks about the unsaved changes; cancelled, the window stays.
    prompts.Reset();
    prompts.Answer(IDCANCEL);
    trigger("menCancel");
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("是否保存所做的修改？"));
    EXPECT_TRUE(form.isVisible());
}
