#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a count of rows or columns; the caller sets the label and the
// caption. The count box takes digits only.
class TdlgInsertCount : public QDialog
{
public:
    explicit TdlgInsertCount(QWidget *parent = nullptr);
    ~TdlgInsertCount() override;

    int ShowModal();

    QLabel *lblCount = nullptr;
    QLineEdit *edtCount = nullptr;
    QPushButton *btnOK = nullptr;
};
