#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <iostream>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "FullFileSystem.h"
#include "NetworkShares.h"
#include "Unprivileged.h"
#include "designer/FrmMain.h"
#include "platform/FileSave.h"
#include "platform/Prompts.h"
#include "services/workbook/WorkbookReader.h"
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

// Save does not replace a template that the user may not write, though the
// folder would let a rename take its place (and its owner's file away): it
// says why in Chinese, the old bytes stay and the template stays modified;
// Save As still writes elsewhere. Run with an ordinary user's rights (root
// takes nobody's for the save).
TEST(DesignFormSave, ATemplateTheUserMayNotWriteIsNotReplaced)
{
    const bool root = ::geteuid() == 0;
    const uid_t user = root ? TUnprivileged::NobodyUser : ::geteuid();
    const gid_t group = root ? TUnprivileged::NobodyGroup : ::getegid();
    QTemporaryDir top;
    ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
    // A folder the user writes into.
    const QString folder = top.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), user, group), 0);
    const struct
    {
        const char *Name;
        bool Others; // the template belongs to another user, else to the user, read-only
    } cases[] = {
        {"own-read-only.vrd", false},
        {"others.vrd", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Others && !root) {
            std::cout << "[  SKIPPED ] " << c.Name << ": only root can give a file to another user\n";
            continue;
        }
        ScriptedPrompts prompts;
        TFrmMain form;
        form.SetSettingsFile(top.filePath(QStringLiteral("vorlix.ini")));
        const auto trigger = [&](const char *name) { form.Action(QString::fromLatin1(name))->trigger(); };
        const QString path = QDir(folder).filePath(QString::fromLatin1(c.Name));
        prompts.AnswerFileName(path);
        trigger("menSaveAS");
        ASSERT_EQ(prompts.CallCount(), 0);
        const QByteArray path8 = QFile::encodeName(path);
        if (c.Others) {
            ASSERT_EQ(::chmod(path8.constData(), 0644), 0);
        } else {
            ASSERT_EQ(::chown(path8.constData(), user, group), 0);
            ASSERT_EQ(::chmod(path8.constData(), 0444), 0);
        }
        struct stat before = {};
        ASSERT_EQ(::stat(path8.constData(), &before), 0);
        const QByteArray old = Content(path);
        ASSERT_FALSE(old.isEmpty());
        form.VorGrid1->EnsureCell(1, 1)->SetText(QStringLiteral("新的内容"));
        form.SetModified(true);
        const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);

        TUnprivileged ordinary;
        ASSERT_TRUE(ordinary.Ordinary()) << ordinary.Failure().toStdString();
        prompts.Reset();
        trigger("btnSave");
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
        const QString text = prompts.LastCall().Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("无法保存模板文件“%1”：没有写入的权限。").arg(path)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("原有的文件保持不变"))) << text.toStdString();
        EXPECT_EQ(Content(path), old);
        struct stat after = {};
        ASSERT_EQ(::stat(path8.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), entries);
        EXPECT_TRUE(form.GetModified());
        EXPECT_EQ(form.GetFileName(), path);

        const QString copy = QDir(folder).filePath(QStringLiteral("copy-") + QString::fromLatin1(c.Name));
        prompts.AnswerFileName(copy);
        trigger("menSaveAS");
        EXPECT_EQ(prompts.CallCount(), 1) << prompts.LastCall().Text.toStdString();
        EXPECT_FALSE(Content(copy).isEmpty());
        EXPECT_FALSE(form.GetModified());
        EXPECT_EQ(form.GetFileName(), copy);
    }
}

// A save whose temporary file another program took while it was written
// (an older version's save of the same template, which removes every such
// file it finds) says so, and does not claim the file was kept: the other
// save may have replaced it.
TEST(DesignFormSave, ASaveThatLosesToAnotherSaysSo)
{
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TFrmMain form;
    form.SetSettingsFile(dir.filePath(QStringLiteral("vorlix.ini")));
    const auto trigger = [&](const char *name) { form.Action(QString::fromLatin1(name))->trigger(); };
    const QString path = dir.filePath(QStringLiteral("report.vrd"));
    prompts.AnswerFileName(path);
    trigger("menSaveAS");
    ASSERT_EQ(prompts.CallCount(), 0);
    form.VorGrid1->EnsureCell(1, 1)->SetText(QStringLiteral("新的内容"));
    form.SetModified(true);

    struct TCleanFault
    {
        ~TCleanFault() { SetFileSaveFault({}); }
    } clean;
    SetFileSaveFault([&](TFileSaveStep step) {
        if (step == TFileSaveStep::Rename)
            for (const QString &entry : QDir(dir.path()).entryList({QStringLiteral(".report.vrd.*.tmp")},
                                                                   QDir::Files | QDir::Hidden))
                QFile::remove(dir.filePath(entry));
        return 0;
    });
    trigger("btnSave");
    ASSERT_EQ(prompts.CallCount(), 1);
    const QString text = prompts.LastCall().Text;
    EXPECT_EQ(text, QStringLiteral("无法保存模板文件“%1”：另一个程序同时在保存这个文件。\n所做的修改还没有保存。").arg(path));
    EXPECT_TRUE(form.GetModified());
}

// On a network share whose locks are not a local disk's (an SMB share that
// makes them mandatory, NFS without its lock service), Save As, Save and
// Export write their files as on a local disk: no message, the template
// saved, nothing left beside the files.
TEST(DesignFormSave, SaveAndExportWorkOnSharesWhereLocksAreMandatoryOrMissing)
{
    for (const bool mandatory : {true, false}) {
        SCOPED_TRACE(mandatory ? "locks mandatory" : "no locks");
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        TFrmMain form;
        form.SetSettingsFile(dir.filePath(QStringLiteral("vorlix.ini")));
        const auto trigger = [&](const char *name) { form.Action(QString::fromLatin1(name))->trigger(); };
        QTemporaryDir share;
        const QString report = share.filePath(QStringLiteral("科室报告.vrd"));
        const QString book = share.filePath(QStringLiteral("科室报告.xlsx"));
        std::optional<TMandatoryLockShare> smb;
        std::optional<TShareWithoutLocks> nfs;
        if (mandatory)
            smb.emplace();
        else
            nfs.emplace();

        form.VorGrid1->EnsureCell(1, 1)->SetText(QStringLiteral("第一版"));
        prompts.AnswerFileName(report);
        trigger("menSaveAS");
        form.VorGrid1->EnsureCell(1, 1)->SetText(QStringLiteral("第二版"));
        form.SetModified(true);
        trigger("btnSave");
        prompts.AnswerFileName(book);
        trigger("btnExport");
        EXPECT_EQ(prompts.CallCount(), 0) << prompts.LastCall().Text.toStdString();
        EXPECT_FALSE(form.GetModified());
        if (smb) {
            EXPECT_EQ(smb->Refused(), 0);
        } else {
            EXPECT_GT(nfs->Asked(), 0);
        }
        smb.reset();
        nfs.reset();

        TVorGrid reopened;
        reopened.LoadFromFile(report);
        EXPECT_EQ(reopened.GetCellText(1, 1), QStringLiteral("第二版"));
        EXPECT_EQ(TReadWorkbook::Open(book)->Sheets(1)->Cells(2, 2).Text(), QStringLiteral("第二版"));
        EXPECT_EQ(QDir(share.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                  (QStringList{QStringLiteral("科室报告.vrd"), QStringLiteral("科室报告.xlsx")}));
    }
}
