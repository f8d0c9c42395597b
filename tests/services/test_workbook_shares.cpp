// The workbook export onto network shares whose locks are not a local
// disk's: one that makes them mandatory, one that has none.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <optional>

#include <fcntl.h>

#include "NetworkShares.h"
#include "services/workbook/WorkbookExchange.h"
#include "services/workbook/WorkbookReader.h"
#include "sheet/VorGrids.h"

namespace {

void Put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

QStringList Entries(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

struct TCleanCalls
{
    ~TCleanCalls() { SetFileSaveCalls({}); }
};

} // namespace

// The library writes the workbook through a descriptor of its own and the
// export reads it back through another, while the save holds its mark:
// neither is shut out where locks are mandatory, and where there are none
// the export goes on without. Either way the old workbook is replaced and
// nothing is left beside it.
TEST(WorkbookExportOnShares, TheWorkbookIsWrittenWhereLocksAreMandatoryOrMissing)
{
    for (const bool mandatory : {true, false}) {
        SCOPED_TRACE(mandatory ? "locks mandatory" : "no locks");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("科室.xlsx"));
        Put(path, "the old workbook");
        TVorGrid grid;
        grid.SetCols(3);
        grid.SetRows(3);
        grid.EnsureCell(1, 2)->SetText(QStringLiteral("共享的模板"));

        std::optional<TMandatoryLockShare> smb;
        std::optional<TShareWithoutLocks> nfs;
        if (mandatory)
            smb.emplace();
        else
            nfs.emplace();
        QString error;
        EXPECT_TRUE(ExportToExcel(grid, path, {}, &error)) << error.toStdString();
        if (smb) {
            EXPECT_EQ(smb->Refused(), 0);
        } else {
            EXPECT_GT(nfs->Asked(), 0);
        }
        smb.reset();
        nfs.reset();

        EXPECT_EQ(TReadWorkbook::Open(path)->Sheets(1)->Cells(2, 3).Text(), QStringLiteral("共享的模板"));
        EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("科室.xlsx")});
    }
}

// A workbook that cannot be read back before it takes the old one's place
// (a share refuses the descriptor) is not saved: the export names the
// refusal, not a failed write, and leaves the old file with nothing beside.
TEST(WorkbookExportOnShares, AWorkbookThatCannotBeReadBackIsNotSavedAndTheCauseIsTold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    Put(path, "the old workbook");
    TVorGrid grid;
    grid.SetCols(2);
    grid.SetRows(2);
    grid.EnsureCell(1, 1)->SetText(QStringLiteral("x"));

    TCleanCalls clean;
    int refused = 0;
    TFileSaveCalls calls;
    calls.Open = [&](const char *name, int flags, mode_t mode) {
        if ((flags & O_ACCMODE) == O_RDONLY && QByteArray(name).endsWith(".tmp")) {
            ++refused;
            errno = EACCES;
            return -1;
        }
        return ::open(name, flags, mode);
    };
    SetFileSaveCalls(calls);
    QString error;
    EXPECT_FALSE(ExportToExcel(grid, path, {}, &error));
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(error, QStringLiteral("没有写入的权限，文件没有保存。"));
    SetFileSaveCalls({});
    EXPECT_EQ(Content(path), QByteArray("the old workbook"));
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("book.xlsx")});
}

// A workbook that the library wrote whole but that lacks its end on the
// disk (cut short after the library was done with it) is not saved, and
// the export says so: the cause is the file's, not an error number that the
// library's successful calls left behind.
TEST(WorkbookExportOnShares, AWorkbookCutShortOnTheDiskIsNotSavedAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    Put(path, "the old workbook");
    TVorGrid grid;
    grid.SetCols(2);
    grid.SetRows(2);
    grid.EnsureCell(1, 1)->SetText(QStringLiteral("x"));

    TCleanCalls clean;
    int cut = 0;
    TFileSaveCalls calls;
    calls.Open = [&](const char *name, int flags, mode_t mode) {
        if ((flags & O_ACCMODE) == O_RDONLY && QByteArray(name).endsWith(".tmp")) {
            QFile written(QFile::decodeName(name));
            if (written.size() > 22 && written.resize(written.size() - 10))
                ++cut;
        }
        return ::open(name, flags, mode);
    };
    SetFileSaveCalls(calls);
    QString error;
    EXPECT_FALSE(ExportToExcel(grid, path, {}, &error));
    EXPECT_EQ(cut, 1);
    EXPECT_EQ(error, QStringLiteral("写出的工作簿在磁盘上不完整，文件没有保存。"));
    SetFileSaveCalls({});
    EXPECT_EQ(Content(path), QByteArray("the old workbook"));
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("book.xlsx")});
}
