#include "designer/DesignForm.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLayout>
#include <QProgressBar>

#include <algorithm>
#include <climits>

#include "print/VorPrint.h"

TDesignForm::TLongCommand::TLongCommand(TDesignForm &form, THold hold) : m_form(form), m_listen(*this)
{
    if (hold == THold::AtOnce)
        m_hold.emplace();
}

TDesignForm::TLongCommand::~TLongCommand()
{
    if (m_barShown)
        m_form.m_progressItem->setVisible(false);
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
}

void TDesignForm::TLongCommand::WorkProgress(qint64 done, qint64 total)
{
    // From here on the command is a long one: the windows hold their input
    // before the first event goes through.
    if (!m_hold)
        m_hold.emplace();
    if (!m_cursorSet) {
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        m_cursorSet = true;
    }
    // A bar that shows already belongs to a command that reports on it
    // itself (a workbook's exchange).
    QProgressBar *bar = m_form.ProgressBar;
    if (!m_barShown && !m_form.m_progressItem->isVisible()) {
        m_barShown = true;
        m_form.m_progressItem->setVisible(true);
        // The tool bar would lay the bar out among the events let through
        // below, after those already queued: it shows before them.
        if (QLayout *layout = bar->parentWidget() ? bar->parentWidget()->layout() : nullptr)
            layout->activate();
    }
    if (m_barShown) {
        // Without a size the bar shows that work goes on.
        const int range = int(std::min<qint64>(total, INT_MAX));
        const int value = total > 0 ? int(std::min<qint64>(done * range / total, range)) : 0;
        if (bar->maximum() != range)
            bar->setRange(0, range);
        bar->setValue(value);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool TDesignForm::Busy() const
{
    return TInputHold::Active() || (ReportPrint && ReportPrint->Printing());
}

void TDesignForm::HoldCommands(bool hold)
{
    if (hold) {
        // Greyed, a command's shortcut does nothing either.
        for (QAction *action : std::as_const(m_actions)) {
            if (!action->isEnabled())
                continue;
            action->setEnabled(false);
            m_heldActions.append(action);
        }
        return;
    }
    for (const QPointer<QAction> &action : std::as_const(m_heldActions))
        if (action)
            action->setEnabled(true);
    m_heldActions.clear();
}

void TDesignForm::RunCommand(const std::function<void()> &command)
{
    // The greyed items refuse already; what reaches here otherwise (a box's
    // handler, a queued call) is refused the same way.
    if (Busy())
        return;
    // A command whose work turns out to take a while becomes a long one.
    TLongCommand whenLong(*this, TLongCommand::THold::OnceLong);
    Guarded(command);
}
