#include "designer/DesignForm.h"

#include <QAction>
#include <QApplication>
#include <QEvent>

#include "inspector/InspForm.h"
#include "print/VorPrint.h"

namespace {

// Drops the user's input to the designer window and its inspector window
// while a long command runs: the command lets events through so that the
// window repaints and its progress shows, not so that the sheet changes
// under it. Other windows (a message box, the wizard, the print progress)
// are not the designer's and take their input.
class TInputHold : public QObject
{
public:
    TInputHold(QWidget *window, QWidget *inspector) : m_window(window), m_inspector(inspector) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!IsInput(event->type()) || !watched->isWidgetType())
            return false;
        const QWidget *top = static_cast<QWidget *>(watched)->window();
        return top == m_window || top == m_inspector;
    }

private:
    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
        }
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_inspector;
};

} // namespace

TDesignForm::TLongCommand::TLongCommand(TDesignForm &form) : m_form(form)
{
    if (m_form.m_longCommands++ == 0)
        m_form.HoldCommands(true);
}

TDesignForm::TLongCommand::~TLongCommand()
{
    if (--m_form.m_longCommands == 0)
        m_form.HoldCommands(false);
}

bool TDesignForm::Busy() const
{
    return m_longCommands > 0 || (ReportPrint && ReportPrint->Printing());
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
        m_inputHold = std::make_unique<TInputHold>(this, InspectorWindow);
        QApplication::instance()->installEventFilter(m_inputHold.get());
        return;
    }
    m_inputHold.reset();
    for (const QPointer<QAction> &action : std::as_const(m_heldActions))
        if (action)
            action->setEnabled(true);
    m_heldActions.clear();
}

void TDesignForm::RunCommand(const std::function<void()> &command)
{
    // The greyed items refuse already; what reaches here otherwise (a box's
    // handler, or any command while a print job runs) is refused the same
    // way.
    if (!Busy())
        Guarded(command);
}
