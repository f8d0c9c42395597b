#pragma once

#include <QDialog>

#include <limits>

class QLabel;
class QLineEdit;
class QPushButton;
class TUpDown;

// The size of a new sheet: the texts of the row and column boxes read as
// integers. Their arrows step within 1 to 32; a typed count may be larger.
// OK refuses, with a message, a text that is no whole number, a count below 1
// and a size beyond the limits the caller sets; the dialog then stays open.
class TfrmTableRC : public QDialog
{
public:
    explicit TfrmTableRC(QWidget *parent = nullptr);
    ~TfrmTableRC() override;

    int ShowModal();
    // The counts typed; 0 for a text that is no number (never after OK).
    int GetRowCount() const;
    int GetColCount() const;
    // The largest sheet the caller can make: rows, columns, and cells in all.
    void SetSizeLimits(int maxRows, int maxCols, qint64 maxCells);

    QLabel *lblRows = nullptr;
    QLabel *lblCols = nullptr;
    QLineEdit *edtRows = nullptr;
    QLineEdit *edtCols = nullptr;
    TUpDown *udRows = nullptr;
    TUpDown *udCols = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void accept() override;

private:
    // Empty when the counts are taken, else what the user is told.
    QString Refusal(QLineEdit *&box) const;

    int m_maxRows = std::numeric_limits<int>::max();
    int m_maxCols = std::numeric_limits<int>::max();
    qint64 m_maxCells = std::numeric_limits<qint64>::max();
};
