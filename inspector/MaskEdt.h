#pragma once

#include <QDialog>

class Canvas;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TMaskEdit;

// The input-mask editor: the mask text, its blank character and save flag,
// a test edit that takes the mask, and a list of sample masks.
class TfrmMasks : public QDialog
{
public:
    explicit TfrmMasks(QWidget *parent = nullptr);
    ~TfrmMasks() override;

    // Runs the dialog through the prompts object.
    int ShowModal();

    // Draws one sample ("name | sample | mask") into rect: the name, a line
    // at x = 150, the sample; the mask is not shown.
    static void DrawSample(Canvas &canvas, const QRect &rect, const QString &item, bool selected);
    // The nine samples as the list holds them.
    static QStringList Samples();

    QLineEdit *edtInput = nullptr;
    QLineEdit *edtChrBlank = nullptr;
    QCheckBox *chkSave = nullptr;
    TMaskEdit *edtTest = nullptr;
    QListWidget *lsbSample = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void SampleChosen(int row);
    void InputChanged();
    void BlankChanged();
    void RebuildTail(bool fromCheckBox);

    bool m_loading = false; // the dialog itself writes its controls
};
