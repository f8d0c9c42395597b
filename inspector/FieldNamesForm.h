#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// Picks one of the data set's field names; a double-click picks and closes.
class TfrmFieldNames : public QDialog
{
public:
    explicit TfrmFieldNames(QWidget *parent = nullptr);
    ~TfrmFieldNames() override;

    int ShowModal();

    QLabel *lblFields = nullptr;
    QListWidget *ListBox1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};
