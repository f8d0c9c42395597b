#include "designer/SheetWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QScrollArea>

#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"

namespace {
const char16_t *const PromptCaption = u"提示";
} // namespace

TSheetWindow::TSheetWindow(QWidget *parent) : QMainWindow(parent)
{
    m_area = new QScrollArea(this);
    m_grid = new TVorGrid;
    m_area->setWidget(m_grid);
    m_area->setWidgetResizable(false);
    setCentralWidget(m_area);
    FitGridToPage();
}

TSheetWindow::~TSheetWindow() = default;

void TSheetWindow::FitGridToPage()
{
    TVorGrid &grid = *m_grid;
    grid.UpdatePageExtent();
    grid.resize(grid.GetOriginX() + grid.GetPageWidth() + grid.GetRightSpace(),
                grid.GetOriginY() + grid.GetPageHeight() + grid.GetBottomSpace());
}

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
    FitGridToPage();
    m_grid->update();
    return loaded;
}
