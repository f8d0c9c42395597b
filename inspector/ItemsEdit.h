#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The string-list editor: a memo of lines with their count, loading from and
// saving to text files. The caller fills the lines, sets the caption, runs it
// and takes the lines back on OK.
class TItemEditForm : public QDialog
{
public:
    explicit TItemEditForm(QWidget *parent = nullptr);
    ~TItemEditForm() override;

    // The memo's lines; a last line break starts no line of its own.
    QStringList GetLines() const;
    void SetLines(const QStringList &lines);
    // Runs the dialog through the prompts object.
    int ShowModal();

    QLabel *LineCount = nullptr;
    QPushButton *LoadBtn = nullptr;
    QPushButton *SaveBtn = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    QPlainTextEdit *Memo = nullptr;

    // The file filter of the open and save choosers.
    static QString FileFilter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateLineCount();
    void LoadClick();
    void SaveClick();

    QString m_singleLine;
    QString m_multipleLines;
    QString m_lastOpened; // presets the save chooser
};
