#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class TPrinterChoice;
class TVorPrint;

// The print dialog: the printer (the printers CUPS lists, and the PDF
// printer) with its property dialog, the page range, the number of copies
// with collation, and all, odd or even pages. The printer chosen, with what
// its property dialog chose, becomes the current one only when the dialog
// is closed with OK; cancelling leaves the printer that was current as it
// was.
class TfrmPrintSetting : public QDialog
{
    Q_OBJECT
public:
    enum TPageRangeKind { prAll, prCurrentPage, prRange };

    explicit TfrmPrintSetting(QWidget *parent = nullptr);
    ~TfrmPrintSetting() override;

    // The job options shown and chosen.
    void SetCopies(int copies);
    int Copies() const;
    void SetCollate(bool collate);
    bool Collate() const;
    void SetPageSet(int pageSet); // 0 all, 1 odd, 2 even
    int PageSet() const;
    // A non-empty range selects "范围：" with that text.
    void SetPageRange(const QString &range);
    TPageRangeKind PageRangeKind() const;
    QString PageRangeText() const;

    // OK made another printer current, or gave it another device record.
    bool PrinterChanged() const;
    // OK gave the printer a paper, orientation or paper source other than
    // it had: a choice for the job that the component takes over.
    bool PaperChosen() const { return m_paperChosen; }
    // The list entry chosen; -1 none.
    int PrinterIndex() const;

    // Runs the dialog modally (through the prompts object); QDialog::Accepted
    // after OK, with the chosen printer current.
    int ShowModal();

    // The preview's print button without CallPrintMethod: the dialog filled
    // from the component's job options, and on OK the options written back
    // (currentPage for "当前页") and the print requested. True after OK.
    static bool RunFor(TVorPrint &print, int currentPage, QWidget *parent = nullptr);

    // Printer group.
    QGroupBox *grpPrinter = nullptr;
    QComboBox *CB1 = nullptr;
    QPushButton *PropButton = nullptr;
    // Page range group.
    QRadioButton *RB1 = nullptr;
    QRadioButton *RB2 = nullptr;
    QRadioButton *RB3 = nullptr;
    QLineEdit *E2 = nullptr;
    // Copies group.
    QSpinBox *E1 = nullptr;
    QCheckBox *CollateCB = nullptr;
    QWidget *PB1 = nullptr;
    QLabel *Label5 = nullptr;
    QComboBox *CB2 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    void accept() override;
    // The printer's property dialog for the chosen printer.
    void PropertiesClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class TCollatePicture;
    std::unique_ptr<TPrinterChoice> m_printers;
    void FollowPrinter();

    bool m_creating = true;
    bool m_paperChosen = false;
};
