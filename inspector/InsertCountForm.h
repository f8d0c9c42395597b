#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a count of rows or columns; the caller sets the label and the
// caption. The count box takes digits only. OK refuses, with the caller's
// message, a count above the largest the caller takes; the dialog then
// stays open.
class TdlgInsertCount : public QDialog
{
public:
    explicit TdlgInsertCount(QWidget *parent = nullptr);
    ~TdlgInsertCount() override;

    int ShowModal();
    // The largest count taken, and what the user is told of a larger one.
    void SetLargestCount(int largest, const QString &refusal);

    void accept() override;

    QLabel *lblCount = nullptr;
    QLineEdit *edtCount = nullptr;
    QPushButton *btnOK = nullptr;

private:
    qint64 m_largest = -1; // none set: any count
    QString m_refusal;
};
