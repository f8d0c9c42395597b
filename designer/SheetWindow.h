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

    // Reads the template at path into the sheet. A file that is missing or
    // cannot be read, and a read that fails, are reported under "提示"
    // through the prompts object; the window stays usable. False then.
    bool OpenTemplate(const QString &path);

private:
    TVorGrid *m_grid = nullptr;
};
