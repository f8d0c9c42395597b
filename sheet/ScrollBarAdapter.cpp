#include "sheet/ScrollBarAdapter.h"

#include <QScrollBar>

TScrollBarAdapter::TScrollBarAdapter(QScrollBar *bar, THandler handler) : m_bar(bar), m_handler(std::move(handler))
{
    if (!m_bar)
        return;
    // The thumb reports where it is dragged; the position is ours to set.
    m_bar->setTracking(false);
    m_bar->setContextMenuPolicy(Qt::NoContextMenu);
    m_bar->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_bar, &QAbstractSlider::actionTriggered, m_bar, [this](int action) { ActionTriggered(action); });
    QObject::connect(m_bar, &QAbstractSlider::sliderMoved, m_bar, [this](int pos) { Moved(pos); });
    QObject::connect(m_bar, &QAbstractSlider::sliderReleased, m_bar, [this] { Released(); });
    ShowNumbers();
}

int TScrollBarAdapter::MaxPos() const
{
    // A bar without a range has nowhere to go: its page is 0, and the
    // window system's formula would give 1.
    if (m_max <= 0)
        return 0;
    return qMax(0, m_max - qMax(m_page, 1) + 1);
}

void TScrollBarAdapter::SetRange(int max, int page)
{
    m_max = qMax(0, max);
    m_page = qMax(0, page);
    m_pos = qBound(0, m_pos, MaxPos());
    ShowNumbers();
}

void TScrollBarAdapter::SetPos(int pos)
{
    m_pos = qBound(0, pos, MaxPos());
    ShowNumbers();
}

void TScrollBarAdapter::SetAllowed(bool allowed)
{
    m_allowed = allowed;
    ShowNumbers();
}

int TScrollBarAdapter::TrackPos() const
{
    return m_bar && m_bar->isSliderDown() ? m_bar->sliderPosition() : m_pos;
}

void TScrollBarAdapter::ShowNumbers()
{
    if (!m_bar)
        return;
    const QSignalBlocker quiet(m_bar);
    m_bar->setRange(0, MaxPos());
    m_bar->setPageStep(qMax(1, m_page));
    if (!m_bar->isSliderDown())
        m_bar->setSliderPosition(m_pos);
    m_bar->setValue(m_pos);
    m_bar->setVisible(IsShown());
}

void TScrollBarAdapter::Report(TScrollCode code, int trackPos)
{
    if (m_reporting || !m_handler)
        return;
    m_reporting = true;
    struct TDone
    {
        bool &Flag;
        ~TDone() { Flag = false; }
    } done{m_reporting};
    m_handler(code, trackPos);
}

void TScrollBarAdapter::ActionTriggered(int action)
{
    if (m_reporting)
        return;
    // The slider has already moved itself; where to is only a request. Qt
    // sets the value from the slider position after this signal: the slider
    // goes back to the position, which the handler moves where it decides.
    const int requested = m_bar->sliderPosition();
    m_bar->setSliderPosition(m_pos);
    TScrollCode code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = TScrollCode::LineDown;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = TScrollCode::LineUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = TScrollCode::PageDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = TScrollCode::PageUp;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = TScrollCode::Top;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = TScrollCode::Bottom;
        break;
    case QAbstractSlider::SliderMove:
        // Without tracking only a wheel turned over the bar moves it so: a
        // line a step, as the wheel does over the sheet.
        if (requested == m_pos)
            return;
        code = requested > m_pos ? TScrollCode::LineDown : TScrollCode::LineUp;
        break;
    default:
        return;
    }
    Report(code, requested);
    m_bar->setSliderPosition(m_pos);
}

void TScrollBarAdapter::Moved(int trackPos)
{
    Report(TScrollCode::ThumbTrack, trackPos);
}

void TScrollBarAdapter::Released()
{
    Report(TScrollCode::ThumbPosition, m_bar->sliderPosition());
    ShowNumbers();
}
