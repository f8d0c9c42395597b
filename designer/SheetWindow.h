#pragma once

#include <QMainWindow>

class TVorGrid;

// The program's window as it stands: one sheet filling it. The designer window with its menus, tool bars and inspector
// takes its place later.
class TSheetWindow : public QMainWindow
{
public:
    explicit TSheetWindow(QWidget *parent = nullptr);
    ~TSheetWindow() override;

    TVorGrid &Grid() { return *m_grid; }

    // Reads the template at path into the sheet. A path that is a folder, a
    // file that is missing or cannot be read, a file that is no template
    // (nothing loaded) and a damaged one (what was kept) are reported under
    // "提示" through the prompts object; the window stays usable. True only
    // when the whole template was read.
    bool OpenTemplate(const QString &path);

private:
    TVorGrid *m_grid = nullptr;
};
