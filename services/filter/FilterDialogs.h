#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TVorColumn;

// The auto-filter's two dialogs. Each is made for one call, preset from the
// column when the column already filters that way, and writes its choices
// into the column on OK.

// "自动筛选前 10 个": keep the largest or smallest N items or percent.
class TfrmFilterTop10 : public QDialog
{
public:
    explicit TfrmFilterTop10(QWidget *parent = nullptr);
    ~TfrmFilterTop10() override;

    // Presets the controls from a column that filters by top-N.
    void LoadFrom(const TVorColumn &column);
    void SaveTo(TVorColumn &column) const;

    QLabel *Label1 = nullptr;
    QFrame *Bevel1 = nullptr;
    QComboBox *cbbOption = nullptr; // "最大" (item 0), "最小"
    // The count: its text box and up-down arrows in one control (0 .. 32767).
    QSpinBox *udValue = nullptr;
    QComboBox *cbbRange = nullptr; // "项" (item 0), "百分比"
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

// "自定义自动筛选方式": two conditions joined by and or or.
class TfrmCustomFilter : public QDialog
{
public:
    explicit TfrmCustomFilter(QWidget *parent = nullptr);
    ~TfrmCustomFilter() override;

    void LoadFrom(const TVorColumn &column);
    void SaveTo(TVorColumn &column) const;

    QLabel *lblShowRows = nullptr;
    QFrame *Bevel1 = nullptr;
    // An empty entry (no condition), then the twelve operators in code order.
    QComboBox *cbbOption1 = nullptr;
    QLineEdit *edtValue1 = nullptr;
    QRadioButton *rdbAnd = nullptr;
    QRadioButton *rdbOR = nullptr;
    QComboBox *cbbOption2 = nullptr;
    QLineEdit *edtValue2 = nullptr;
    QCheckBox *chbNumber = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

// Runs the dialog of filter kind 1 (top-N) or 2 (custom) for the column
// through the prompts object; true when confirmed (the column then holds the
// new settings), false when cancelled (the column unchanged) or for another
// kind.
bool RunFilterDialog(TVorColumn &column, int kind, QWidget *parent);
