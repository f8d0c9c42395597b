#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The find dialog of the sheet and of the rich-text control: a text, the
// direction, match case and whole word. It stays open beside its owner (it
// never runs modally), and each "find next" calls OnFind; the sheet searches
// its current column, the rich-text control its text. Closing it (its cancel
// button, Esc or the window's close box) calls OnClose.
class TFindDialog : public QDialog
{
public:
    explicit TFindDialog(QWidget *parent);
    ~TFindDialog() override;

    QString FindText() const;
    void SetFindText(const QString &text);
    // Searching down (towards higher rows), else up.
    bool Down() const;
    void SetDown(bool down);
    bool MatchCase() const;
    void SetMatchCase(bool on);
    bool WholeWord() const;
    void SetWholeWord(bool on);

    // Shows the dialog (raised when it already shows); never blocks.
    void Execute();
    // What the find button does.
    void FindNextClicked();

    std::function<void()> OnFind;
    std::function<void()> OnClose;

private:
    QLineEdit *m_text = nullptr;
    QCheckBox *m_wholeWord = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QRadioButton *m_up = nullptr;
    QRadioButton *m_down = nullptr;
    QPushButton *m_findNext = nullptr;
};
