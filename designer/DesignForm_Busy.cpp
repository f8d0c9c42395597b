#include "designer/DesignForm.h"

#include <QAction>

#include "print/VorPrint.h"

TDesignForm::TLongCommand::TLongCommand(TDesignForm &) {}

TDesignForm::TLongCommand::~TLongCommand() = default;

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
    if (!Busy())
        Guarded(command);
}
