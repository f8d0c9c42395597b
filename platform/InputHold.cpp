#include "platform/InputHold.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <vector>

namespace {

// Input that acts on a window; moves without a button only hover.
bool IsPress(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::Shortcut:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

// Drops the input of the windows that were there when the hold began (those
// opened since belong to the command), keeping count of the presses it
// dropped so that their releases go the same way.
class TInputHold::TFilter : public QObject
{
public:
    TFilter()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            m_held.emplace_back(window);
    }

    // Input events seen on held windows, dropped or let through.
    quint64 Seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool close = type == QEvent::Close && event->spontaneous();
        if (!close && !IsPress(type) && type != QEvent::MouseButtonRelease && type != QEvent::KeyRelease &&
            type != QEvent::MouseMove)
            return false;
        if (!watched->isWidgetType() || !Held(static_cast<QWidget *>(watched)->window()))
            return false;
        if (type == QEvent::MouseMove) {
            // A drag whose press went nowhere goes nowhere either.
            return (static_cast<QMouseEvent *>(event)->buttons() & m_droppedButtons) != 0;
        }
        ++m_seen;
        switch (type) {
        case QEvent::Close:
            // The window system's close box: the window stays.
            event->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_droppedButtons |= static_cast<QMouseEvent *>(event)->button();
            return true;
        case QEvent::MouseButtonRelease: {
            const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
            if (!(m_droppedButtons & button))
                return false; // pressed before the hold
            m_droppedButtons &= ~Qt::MouseButtons(button);
            return true;
        }
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            // A key held down since before the hold repeats; its own release
            // still comes through.
            if (!key->isAutoRepeat())
                m_droppedKeys.insert(key->key());
            return true;
        }
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->isAutoRepeat())
                return true;
            return m_droppedKeys.remove(key->key());
        }
        default:
            return true;
        }
    }

private:
    bool Held(const QWidget *window) const
    {
        // A window made during the hold may take the place of one that went.
        for (const QPointer<QWidget> &held : m_held)
            if (held.data() == window)
                return true;
        return false;
    }

    std::vector<QPointer<QWidget>> m_held;
    Qt::MouseButtons m_droppedButtons;
    QSet<int> m_droppedKeys;
    quint64 m_seen = 0;
};

TInputHold::TScope::TScope()
{
    Instance().Open();
}

TInputHold::TScope::~TScope()
{
    Instance().Close();
}

TInputHold::TInputHold() = default;

TInputHold::~TInputHold() = default;

TInputHold &TInputHold::Instance()
{
    static TInputHold hold;
    return hold;
}

bool TInputHold::Active()
{
    return Instance().m_depth > 0;
}

void TInputHold::Open()
{
    if (m_depth++ > 0)
        return;
    Q_EMIT Changed(true);
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        m_filter = std::make_unique<TFilter>();
        QCoreApplication::instance()->installEventFilter(m_filter.get());
    }
}

void TInputHold::Close()
{
    if (m_depth > 1) {
        --m_depth;
        return;
    }
    if (m_filter) {
        // The window system hands over what it queued in steps (read from
        // the display, then delivered): rounds go on until two bring no
        // input.
        int quiet = 0;
        for (int round = 0; round < 16 && quiet < 2; ++round) {
            const quint64 seen = m_filter->Seen();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            quiet = m_filter->Seen() == seen ? quiet + 1 : 0;
        }
    }
    m_filter.reset();
    m_depth = 0;
    Q_EMIT Changed(false);
}
