#pragma once

#include "platform/fonts/FontData.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QTabWidget;
class TInspector;

// The sizable tool window that carries the designer's four property
// inspectors, one per page: the current cell, the current column, the sheet
// and the print settings. It stays in front of its owner window, hides
// instead of closing, and keeps its position in the settings.
class TfrmInspForm : public QWidget
{
public:
    // ownerWindow: the window that created it (may be null).
    explicit TfrmInspForm(QWidget *ownerWindow);
    ~TfrmInspForm() override;

    // Where the position is kept: an ini file (tests), or the user's
    // settings when empty (the default).
    void SetSettingsFile(const QString &iniPath) { m_settingsFile = iniPath; }
    void SavePosition();
    // Reads the values that are stored and applies them; a window that would
    // start off the screen comes back to (10, 30).
    void LoadPosition();

    // The inspector of the page that shows.
    TInspector *ActiveInspector() const;
    const FontData &GetFontData() const { return m_font; }

    QWidget *pnlClient = nullptr;
    QComboBox *cbbObject = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabCell = nullptr;
    QWidget *TabColumn = nullptr;
    QWidget *TabGrid = nullptr;
    QWidget *TabReport = nullptr;
    // Owned by their pages.
    TInspector *GridInspector = nullptr;
    TInspector *CellInspector = nullptr;
    TInspector *ColumnInspector = nullptr;
    TInspector *ReportInspector = nullptr;

    std::function<void()> OnHide;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LayOut();

    QString m_settingsFile;
    FontData m_font;
};
