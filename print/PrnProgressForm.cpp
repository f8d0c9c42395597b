#include "print/PrnProgressForm.h"

#include "platform/fonts/DialogFont.h"
#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {
QPointer<TfrmPrnProgress> TheProgressWindow;
} // namespace

TfrmPrnProgress::TfrmPrnProgress(TVorPrint &owner, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowStaysOnTopHint),
      m_owner(owner)
{
    setWindowTitle(QStringLiteral("正在准备报表"));
    setFixedSize(300, 110);
    lblProgress = new QLabel(QStringLiteral("正在收集数据"), this);
    lblProgress->setAlignment(Qt::AlignCenter);
    lblProgress->setGeometry(8, 16, 284, 16);
    lblBlank = new QLabel(this);
    lblBlank->setAlignment(Qt::AlignCenter);
    lblBlank->setGeometry(8, 38, 284, 16);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setGeometry(112, 70, 75, 25);
    // The window takes the keyboard from the window the user was typing in:
    // neither Return nor a space may end a long print by chance. A click
    // cancels, and Esc, which means to.
    btnCancel->setAutoDefault(false);
    btnCancel->setDefault(false);
    btnCancel->setFocusPolicy(Qt::NoFocus);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPrnProgress::reject);
    ApplyDialogFont(*this, DialogFont(QStringLiteral("宋体"), QStringLiteral("9")));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    TheProgressWindow = this;
}

TfrmPrnProgress::~TfrmPrnProgress()
{
    if (TheProgressWindow == this)
        TheProgressWindow = nullptr;
}

TfrmPrnProgress *TfrmPrnProgress::Instance()
{
    return TheProgressWindow.data();
}

int TfrmPrnProgress::Run(int total, std::function<void()> work)
{
    lblProgress->clear();
    m_total = total;
    m_work = std::move(work);
    // The work starts from the event loop of the modal window, once it shows;
    // a window closed before then never starts it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isVisible() || m_started || !m_work)
                return;
            m_started = true;
            m_work();
        },
        Qt::QueuedConnection);
    return CurrentPrompts().ExecDialog(*this);
}

void TfrmPrnProgress::Step(int position)
{
    if (position == m_position)
        return;
    m_position = position;
    lblProgress->setText(QStringLiteral("正在打印报表：") + QStringLiteral(" %1/%2").arg(position).arg(m_total));
}

// Cancelling (the button, Esc, closing the window) asks the job to stop; the
// loop then aborts the document and closes the window as cancelled. Before
// the loop began it closes at once.
void TfrmPrnProgress::reject()
{
    m_owner.Abort();
    QDialog::reject();
}

TPrnProgressWindow::~TPrnProgressWindow() = default;

void TPrnProgressWindow::Run(int maximum, const std::function<void()> &work)
{
    // One window at a time: a leftover one (a job that never closed its
    // window) goes first.
    if (TfrmPrnProgress *old = TfrmPrnProgress::Instance())
        old->deleteLater();
    auto window = std::make_unique<TfrmPrnProgress>(m_print);
    m_window = window.get();
    window->Run(maximum, work);
    m_window = nullptr;
}

void TPrnProgressWindow::Advance()
{
    if (!m_window)
        return;
    m_window->Step(m_window->Position() + 1);
    // The label repaints and a click on the cancel button gets through
    // between two pages.
    QCoreApplication::processEvents();
}

void TPrnProgressWindow::Close(bool cancelled)
{
    if (m_window)
        m_window->done(cancelled ? QDialog::Rejected : QDialog::Accepted);
}
