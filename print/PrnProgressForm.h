#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

#include "print/VorPrint.h"

class QLabel;
class QPushButton;

// The window shown modally while a print job runs: it starts the print loop
// itself once it is on screen, shows the page being printed and offers
// cancelling. One exists at a time (Instance).
class TfrmPrnProgress : public QDialog
{
    Q_OBJECT
public:
    // owner: the print component whose job runs (its Abort is the cancel
    // button's business).
    explicit TfrmPrnProgress(TVorPrint &owner, QWidget *parent = nullptr);
    ~TfrmPrnProgress() override;

    // The progress window alive now; nil when none.
    static TfrmPrnProgress *Instance();

    // Empties the label, remembers the total, shows the window modally (through
    // the prompts object) and runs work once it shows, unless the window was
    // closed first. Answers the modal result: Accepted when the work closed it
    // as done, Rejected when cancelled.
    int Run(int total, std::function<void()> work);
    // "正在打印报表： n/total" for a position other than the current one.
    void Step(int position);
    int Position() const { return m_position; }
    int Total() const { return m_total; }
    // Whether the work began.
    bool WorkStarted() const { return m_started; }

    QLabel *lblProgress = nullptr;
    QLabel *lblBlank = nullptr;
    QPushButton *btnCancel = nullptr;

    // Cancels the job.
    void reject() override;

private:

    TVorPrint &m_owner;
    std::function<void()> m_work;
    int m_position = 0;
    int m_total = 0;
    bool m_started = false;
};

// The progress seam of a print component over TfrmPrnProgress: a window per
// job; each page advances it and lets the cancel button be clicked.
class TPrnProgressWindow : public TPrintProgress
{
public:
    explicit TPrnProgressWindow(TVorPrint &print) : m_print(print) {}
    ~TPrnProgressWindow() override;

    void Run(int maximum, const std::function<void()> &work) override;
    void Advance() override;
    void Close(bool cancelled) override;

private:
    TVorPrint &m_print;
    QPointer<TfrmPrnProgress> m_window;
};
