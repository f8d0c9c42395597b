#include "designer/SheetWindow.h"

#include <QFile>
#include <QFileInfo>

#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"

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
    if (!QFileInfo(path).isFile())
        return report(QStringLiteral("找不到模板文件“%1”。").arg(path));
    if (!QFile(path).open(QIODevice::ReadOnly))
        return report(QStringLiteral("无法读取模板文件“%1”。").arg(path));
    bool loaded = false;
    try {
        // A file that is no template is reported by the sheet itself.
        loaded = m_grid->LoadFromFile(path);
    } catch (const Exception &error) {
        report(QStringLiteral("无法读取模板文件“%1”：%2").arg(path, error.Message()));
    } catch (const std::exception &error) {
        report(QStringLiteral("无法读取模板文件“%1”：%2").arg(path, QString::fromUtf8(error.what())));
    }
    m_grid->update();
    return loaded;
}
