#pragma once

#include "wizard/WizardSettings.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QToolButton;
class QComboBox;
class TCustomVorGrid;
class TSheetModel;
class TVorFlatComboBox;
class TVorFlatFontComboBox;
class TVorPrint;
class TfrmInspForm;
class TSettingGrid;
class TStylePanel;

// The report wizard "报告设计向导": seven steps of settings, then "生成模板"
// rebuilds the sheet it was given into a report template (ReportGenerator.h)
// and publishes the print settings to the inspector's Report page. It keeps
// its settings while it lives. Every question and error goes through the
// prompts object.
//
// The main window gives it its sheet and print component (SetTarget) and its
// inspector window (SetInspectorWindow); see the README for the wiring.
class TfrmStep : public QDialog
{
public:
    explicit TfrmStep(QWidget *owner = nullptr, const QString &cataloguePath = QString());
    ~TfrmStep() override;

    // The sheet to rebuild and the print component bound to it. A control
    // also gets its page-break lines and the focus after a generation.
    void SetTarget(TCustomVorGrid *grid, TVorPrint *print);
    void SetTarget(TSheetModel *sheet, TVorPrint *print);
    // The inspector window whose Report page shows the print settings.
    void SetInspectorWindow(TfrmInspForm *form);
    // Called after every successful generation (the main window marks its
    // template modified, refreshes its pages).
    std::function<void()> OnGenerated;
    // Asked once the user has agreed to generate, before the sheet is
    // replaced: the main window settles its unsaved changes (saved, or let
    // go); false keeps the sheet as it is.
    std::function<bool()> OnQuerySaveChanges;
    // Told true as a generation starts rebuilding the sheet (its checks
    // passed, nothing changed yet) and false once it has ended, failed ones
    // too: the generation lets messages through, and the main window holds
    // its own commands off meanwhile.
    std::function<void(bool generating)> OnGenerating;
    // Told, in place of the wizard's own error box, when a generation failed
    // after it began rebuilding the sheet, with the error: the sheet holds
    // part of a template, which the main window keeps as a new, unsaved one
    // and says so. Settings refused before the sheet changed are told by
    // the wizard itself.
    std::function<void(const QString &error)> OnGenerationFailed;

    // Reads the special keys and the three grids from the catalogue; on a
    // catalogue that cannot be read it shows the error and stops there.
    void ResetWizard();
    void LoadPatientGrid();
    void LoadSummaryGrid();
    void LoadParameterGrid();
    void GotoStep(bool forward);
    void ShowStep(int step);
    // "生成模板" and "打印预览".
    void btnApplyClick();
    void btnPreviewClick();
    // The settings the controls hold now (grids refreshed first).
    TWizardSettings CollectSettings();
    // The papers in the list, in order.
    QList<TPaperEntry> PaperList() const;

    int CurrentStep = 0;
    TSpecialKeys Keys;
    QString CataloguePath;

    // --- controls, named as the form names them
    QLabel *lblTitle = nullptr;
    QStackedWidget *pgcWizard = nullptr;
    QTabBar *tabs = nullptr; // the page tabs, hidden once the wizard is reset
    QPlainTextEdit *mmNote = nullptr;
    QPushButton *btnPrior = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnApply = nullptr;
    QPushButton *btnPreview = nullptr;
    QPushButton *btnclose = nullptr;
    QLabel *pnlHint = nullptr;
    // page 1
    QComboBox *cbbPageSize = nullptr;
    QRadioButton *rbtnVer = nullptr;
    QRadioButton *rbtnHor = nullptr;
    QLineEdit *edttop = nullptr;
    QLineEdit *edtbottom = nullptr;
    QLineEdit *edtLeft = nullptr;
    QLineEdit *edtRight = nullptr;
    // page 2
    QRadioButton *rgbHedaderText = nullptr;
    QRadioButton *rgbHedaderImage = nullptr;
    QPlainTextEdit *edtHosName = nullptr;
    QPlainTextEdit *edtReportTile = nullptr;
    QToolButton *btnHosFont = nullptr;
    QToolButton *btnReportFont = nullptr;
    QLineEdit *edtHosImage = nullptr;
    QToolButton *btnHosImage = nullptr;
    QLabel *imgHosFlag = nullptr;
    QLabel *lblHosImgSize = nullptr;
    QCheckBox *chkPrintHead = nullptr;
    FontData HosFont;
    FontData ReportFont;
    int HosImageHeight = 0;
    // page 3
    TSettingGrid *GrdPatInfo = nullptr;
    QCheckBox *chkPrintPat = nullptr;
    // page 4
    QCheckBox *chkPara = nullptr;
    QLineEdit *edtPara = nullptr;
    QCheckBox *chkAutoPara = nullptr;
    QRadioButton *rbPara2 = nullptr;
    QRadioButton *rbPara3 = nullptr;
    QRadioButton *rbPara4 = nullptr;
    QRadioButton *rbPara6 = nullptr;
    QCheckBox *chkImage = nullptr;
    QLineEdit *edtImage = nullptr;
    QCheckBox *chkPrintImageDesc = nullptr;
    QRadioButton *rbImage2 = nullptr;
    QRadioButton *rbImage3 = nullptr;
    QRadioButton *rbImage4 = nullptr;
    QLineEdit *edtImageWidth[4] = {};
    QLineEdit *edtSee = nullptr;
    QLineEdit *edtHint = nullptr;
    QCheckBox *chkSurgery = nullptr;
    QLineEdit *edtSurgery = nullptr;
    QCheckBox *chkPathology = nullptr;
    QLineEdit *edtPathology = nullptr;
    QRadioButton *rbResultTitleLeft = nullptr;
    QLineEdit *edtResultTitleCol = nullptr;
    QRadioButton *rbResultTitleTop = nullptr;
    // page 5
    TSettingGrid *GridParameter = nullptr;
    QRadioButton *rbtLeftRight = nullptr;
    QRadioButton *rbtUpDown = nullptr;
    // page 6
    TSettingGrid *GrdSummary = nullptr;
    QRadioButton *rbtnDefault = nullptr;
    QRadioButton *rbtnRightBottn = nullptr;
    QCheckBox *chkPrintSign = nullptr;
    QCheckBox *chkSignToBootn = nullptr;
    // page 7
    QPlainTextEdit *mmFooter = nullptr;
    QPushButton *BitBtn5 = nullptr;
    // the eleven style sets
    TStylePanel *PatTitle = nullptr;
    TStylePanel *PatContent = nullptr;
    TStylePanel *ParaTitle = nullptr;
    TStylePanel *ParaContent = nullptr;
    TStylePanel *ImageTitle = nullptr;
    TStylePanel *ResultTitle = nullptr;
    TStylePanel *ResultContent = nullptr;
    TStylePanel *FixParaTitle = nullptr;
    TStylePanel *FixParaContent = nullptr;
    TStylePanel *SummaryTitle = nullptr;
    TStylePanel *SummaryContent = nullptr;

private:
    QWidget *BuildPage1();
    QWidget *BuildPage2();
    QWidget *BuildPage3();
    QWidget *BuildPage4();
    QWidget *BuildPage5();
    QWidget *BuildPage6();
    QWidget *BuildPage7();
    void FillPaperList();
    void ChooseFont(QPlainTextEdit *memo, FontData &font);
    void ChooseHeadingPicture();
    void SetBusy(bool busy);
    // A generation that did not end: the window back on the step it was
    // on, the error told.
    void ShowGenerationError(const QString &error, bool sheetChanged);

    TSheetModel *m_sheet = nullptr;
    QPointer<QObject> m_gridObject; // the control, while it lives
    TCustomVorGrid *m_grid = nullptr;
    TVorPrint *m_print = nullptr;
    QPointer<TfrmInspForm> m_inspForm;
};
