#pragma once

#include <QMainWindow>

class QScrollArea;
class TVorGrid;

// The program's window as it stands: one sheet in a scroll area, sized to
// its page. The designer window with its menus, tool bars and inspector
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
    // The sheet shows its whole page; the scroll area scrolls it.
    void FitGridToPage();

    QScrollArea *m_area = nullptr;
    TVorGrid *m_grid = nullptr;
};
