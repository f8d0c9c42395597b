#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TPrinterChoice;
class TVorPrint;

// The page set-up dialog of the preview and the designer: the printer, its
// own papers (and a size of one's own), its paper sources, orientation and
// margins. Choosing another printer shows its papers and sources; it becomes
// the current printer on OK. Margins are shown in millimetres to the
// hundredth and handed out in hundredths of a millimetre, as the component
// takes them rounded to whole millimetres.
class TfrmPageSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPageSetup(QWidget *parent = nullptr);
    ~TfrmPageSetup() override;

    // Fills the dialog from the component's paper, orientation and margins.
    void LoadFrom(const TVorPrint &print);

    // The chosen paper: a Windows paper code (DMPAPER_USER for a size of its
    // own) and, for that, the portrait width and height in millimetres.
    void SetPaper(int code, int widthMM = 0, int heightMM = 0);
    int PaperCode() const;
    int PaperWidthMM() const;
    int PaperHeightMM() const;
    // The paper source: a device-mode bin code, 0 for the printer's own
    // choice.
    void SetPaperSource(int code);
    int PaperSource() const;
    void SetLandscape(bool landscape);
    bool Landscape() const;
    // Left, top, right, bottom in hundredths of a millimetre.
    void SetMargins(int left, int top, int right, int bottom);
    QList<int> Margins() const;

    // Runs the dialog modally (through the prompts object); on OK the chosen
    // printer is current.
    int ShowModal();

    // The page set-up of a component: on OK the margins (rounded to whole
    // millimetres, ties to even), orientation, paper and paper source go
    // into the component and its printer, which is then read back (its paper
    // size in millimetres) and the pages are counted anew. True after OK.
    static bool RunFor(TVorPrint &print, QWidget *parent = nullptr);

    QComboBox *cbPrinter = nullptr;
    QComboBox *cbPaper = nullptr;
    QSpinBox *edPaperWidth = nullptr;
    QSpinBox *edPaperHeight = nullptr;
    QComboBox *cbSource = nullptr;
    QRadioButton *rbPortrait = nullptr;
    QRadioButton *rbLandscape = nullptr;
    QDoubleSpinBox *edLeft = nullptr;
    QDoubleSpinBox *edTop = nullptr;
    QDoubleSpinBox *edRight = nullptr;
    QDoubleSpinBox *edBottom = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void accept() override;

private:
    void FollowPaper();
    // The chosen printer's papers and sources, keeping the paper and source
    // chosen where it has them.
    void FollowPrinter();

    std::unique_ptr<TPrinterChoice> m_printers;
};
