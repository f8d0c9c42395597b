/*
 * Paints a flat edit's frame itself, inside margins that keep the text clear of it, and sizes the
 * edit by its font. Focus and mouse events change what IsActive answers and ask for a repaint, and
 * paintEvent picks the frame from that answer. Typed characters go through PassKeyFilter before
 * the line edit sees them. The palette's base colour follows the enabled state, since the
 * innermost ring is drawn in it.
 */
#include "print/VorFlatEdit.h"

#include "platform/Color.h"
#include "platform/canvas/Edges.h"
#include "platform/fonts/FontMapper.h"

#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int Inset = 3;     // pixels between the edge and the text, every side
constexpr int CreateHeight = 19;
} // namespace

// Control characters and keys without text, such as Backspace (code 8) or the arrows, skip the
// filter and go on to the edit. Whether key comes back null is all that counts: the event keeps
// its own text even if the filter writes another character.
bool PassKeyFilter(QKeyEvent &event, const std::function<void(QChar &)> &filter)
{
    const QString text = event.text();
    if (!filter || text.size() != 1 || text.at(0).unicode() < 32)
        return true;
    QChar key = text.at(0);
    filter(key);
    if (!key.isNull())
        return true;
    event.accept();
    return false;
}

TVorFlatEdit::TVorFlatEdit(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(Inset, Inset, Inset, Inset);
    setAttribute(Qt::WA_Hover, true);
    resize(width(), CreateHeight);
    FollowEnabled();
}

TVorFlatEdit::~TVorFlatEdit() = default;

void TVorFlatEdit::SetFlat(bool value)
{
    if (m_flat == value)
        return;
    m_flat = value;
    update();
}

bool TVorFlatEdit::IsActive() const
{
    return hasFocus() || m_hot || !m_flat;
}

int TVorFlatEdit::FontHeight() const
{
    // A font 13 pixels high gives 13 + 2 * 3 = 19.
    return FontMapper::MetricsOf(font()).Height() + 2 * Inset;
}

QSize TVorFlatEdit::sizeHint() const
{
    return QSize(QLineEdit::sizeHint().width(), FontHeight());
}

QSize TVorFlatEdit::minimumSizeHint() const
{
    return QSize(QLineEdit::minimumSizeHint().width(), FontHeight());
}

void TVorFlatEdit::FollowEnabled()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ToQColor(isEnabled() ? clWindow : clBtnFace));
    setPalette(pal);
}

// The frame fills the 3-pixel ring around the text: a sunken edge, face
// lines at the inner top and left and a sunken inner edge at the bottom right
// while active, two face-coloured rings otherwise; the window colour next to
// the text in both cases.
void TVorFlatEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter p(this);
    QRect r = rect();
    const QColor face = ToQColor(clBtnFace);
    if (IsActive()) {
        // BF_ADJUST shrinks r past the edge drawn, so the next lines land one pixel further in.
        DrawEdge(p, r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        p.setPen(face);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        r.adjust(1, 1, 0, 0);
        DrawEdge(p, r, BDR_SUNKENINNER, BF_BOTTOMRIGHT | BF_ADJUST);
    } else {
        p.setPen(face);
        p.setBrush(Qt::NoBrush);
        for (int ring = 0; ring < 2; ++ring) {
            // A one-pixel pen reaches one pixel beyond the width and height given, hence the -1.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
    }
    p.setPen(palette().color(QPalette::Base));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void TVorFlatEdit::keyPressEvent(QKeyEvent *event)
{
    if (PassKeyFilter(*event, OnKeyPress))
        QLineEdit::keyPressEvent(event);
}

void TVorFlatEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    update();
}

void TVorFlatEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    update();
    if (OnExit)
        OnExit();
}

void TVorFlatEdit::enterEvent(QEnterEvent *event)
{
    QLineEdit::enterEvent(event);
    m_hot = true;
    update();
}

void TVorFlatEdit::leaveEvent(QEvent *event)
{
    QLineEdit::leaveEvent(event);
    m_hot = false;
    update();
}

void TVorFlatEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        FollowEnabled();
        update();
    } else if (event->type() == QEvent::FontChange) {
        // The width stays, as the font decides the height alone; updateGeometry makes a layout ask
        // for the size hints again.
        resize(width(), FontHeight());
        updateGeometry();
    }
}
