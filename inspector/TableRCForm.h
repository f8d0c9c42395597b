#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

// The size of a new sheet: rows and columns, each 1 to 32, typed as digits
// or stepped with the arrows.
class TfrmTableRC : public QDialog
{
public:
    explicit TfrmTableRC(QWidget *parent = nullptr);
    ~TfrmTableRC() override;

    int ShowModal();
    int GetRowCount() const;
    int GetColCount() const;

    QLabel *lblRows = nullptr;
    QLabel *lblCols = nullptr;
    QSpinBox *edtRows = nullptr;
    QSpinBox *edtCols = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};
