/*
 * Shows one sheet as the whole of a main window and reads a template into it, telling the user
 * what went wrong when a read fails. The path is tested before the sheet is asked to read, so a
 * folder, a missing file or one that does not open leaves the cells alone. After that the sheet's
 * load result decides which message appears, if any, and what the caller gets back.
 */
#include "designer/SheetWindow.h"

#include <QFile>
#include <QFileInfo>

#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"
#include "stream/Template.h"

namespace {
const char16_t *const PromptCaption = u"提示";
} // namespace

TSheetWindow::TSheetWindow(QWidget *parent) : QMainWindow(parent)
{
    // The sheet scrolls itself (its own scroll bars keep the original's
    // ranges), so it fills the window.
    m_grid = new TVorGrid;
    // The designer hooks nothing into cell painting from other threads.
    m_grid->SetParallelPaint(true);
    // The window takes ownership of the sheet here, so the destructor has nothing to delete.
    setCentralWidget(m_grid);
    resize(1024, 720);
}

TSheetWindow::~TSheetWindow() = default;

bool TSheetWindow::OpenTemplate(const QString &path)
{
    const QString caption = QString::fromUtf16(PromptCaption);
    const auto report = [&](const QString &text) {
        CurrentPrompts().MessageBox(this, text, caption, MB_OK | MB_ICONINFORMATION);
        return false;
    };
    const QFileInfo info(path);
    if (info.isDir())
        return report(QStringLiteral("“%1”是一个文件夹，不是模板文件。").arg(path));
    if (!info.exists())
        return report(QStringLiteral("找不到模板文件“%1”。").arg(path));
    // A trial open: the temporary QFile closes again at once, before the sheet reads the path.
    if (!info.isFile() || !QFile(path).open(QIODevice::ReadOnly))
        return report(QStringLiteral("无法读取模板文件“%1”。").arg(path));
    TTemplateLoadResult result;
    try {
        result = m_grid->ReadTemplateFile(path);
    } catch (const Exception &error) {
        // The throw came before the assignment, so result is still as constructed and its status
        // has to be set here.
        result.Status = TTemplateLoadResult::TStatus::Damaged;
        report(QStringLiteral("无法读取模板文件“%1”：%2").arg(path, error.Message()));
    } catch (const std::exception &error) {
        result.Status = TTemplateLoadResult::TStatus::Damaged;
        report(QStringLiteral("无法读取模板文件“%1”：%2").arg(path, QString::fromUtf8(error.what())));
    }
    m_grid->update();
    if (result.Refused())
        return report(QStringLiteral("%1\n\n“%2”没有读入，表格保持原样。").arg(result.RefusalText(), path));
    // A damaged status that names no kind of damage adds no message here.
    if (result.Status == TTemplateLoadResult::TStatus::Damaged && result.Damage != TTemplateDamage::None) {
        const QString kept =
            QStringLiteral("已读入 %1 行 %2 列，%3 个单元格").arg(result.Rows).arg(result.Cols).arg(result.CellsRead);
        const QString rest = result.Stopped ? QStringLiteral("损坏处之后的内容没有读入。")
                                            : QStringLiteral("损坏的部分已跳过，其余内容已读入。");
        report(QStringLiteral("模板文件“%1”已损坏（%2）。\n%3；%4").arg(path, result.DamageText(), kept, rest));
    }
    return result.Whole();
}
