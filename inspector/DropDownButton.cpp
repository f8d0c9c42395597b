/*
 * Implements a flat two-part button, and on top of it a colour button that opens a palette. Qt
 * mouse events go through the virtual MouseDown and MouseUp, which change the state, call the
 * handlers and may end in Click; painting reads that state and draws to a Canvas. The colour
 * button overrides these steps. While its palette is open it holds back presses and releases, and
 * m_pressed stays set, so hover changes are ignored until Release is called.
 */
#include "inspector/DropDownButton.h"

#include "inspector/ColorForm.h"
#include "inspector/Glyphs.h"
#include "platform/canvas/Canvas.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Lines run left to right and top to bottom, each leaving out its end point.
void Edge(Canvas &canvas, const QRect &r, bool raised)
{
    const TColor light = raised ? clBtnHighlight : clBtnShadow;
    const TColor dark = raised ? clBtnShadow : clBtnHighlight;
    const int right = r.left() + r.width() - 1;
    const int bottom = r.top() + r.height() - 1;
    auto line = [&canvas](TColor color, int x1, int y1, int x2, int y2) {
        canvas.SetPen({color, 1, psSolid, pmCopy});
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    line(light, r.left(), r.top(), right, r.top());
    line(light, r.left(), r.top(), r.left(), bottom);
    // Goes one past the corner, since the end point is left out; the light left line stopped short
    // of this row, so the corner belongs to the dark edge.
    line(dark, r.left(), bottom, right + 1, bottom);
    line(dark, right, r.top(), right, bottom);
}

void DrawCentred(Canvas &canvas, const QImage &image, const QRect &area)
{
    if (image.isNull())
        return;
    canvas.Draw(area.left() + (area.width() - image.width()) / 2, area.top() + (area.height() - image.height()) / 2,
                image);
}

} // namespace

// ---- TDropDownButton

TDropDownButton::TDropDownButton(QWidget *parent) : QWidget(parent)
{
    resize(34, 23);
    setAttribute(Qt::WA_Hover);
    const QImage arrow = Glyphs::Down();
    m_arrow = Glyphs::Masked(arrow, QPoint(0, arrow.height() - 1));
}

TDropDownButton::~TDropDownButton() = default;

void TDropDownButton::SetGraphic(const QImage &graphic)
{
    m_graphic = Glyphs::Masked(graphic, QPoint(0, 0));
    update();
}

void TDropDownButton::SetTransparent(bool transparent)
{
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    update();
}

void TDropDownButton::SetState(TDropButtonState state)
{
    if (state == m_state)
        return;
    m_state = state;
    update();
}

void TDropDownButton::Release(TDropButtonState state)
{
    m_pressed = false;
    SetState(state);
}

void TDropDownButton::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    m_pressed = true;
    m_pressPos = QPoint(x, y);
    m_pressedMain = !InArrowZone(x);
    if (m_pressedMain) {
        SetState(dbsMainDown);
    } else {
        SetState(dbsArrowDown);
        // Runs before the drop handler, and before TColorButton opens its palette, so a handler
        // can still set the default colour shown there.
        if (OnInitData)
            OnInitData(this);
        if (OnDropMouseDown)
            OnDropMouseDown(this, button, shift, x, y);
    }
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TDropDownButton::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    // Has to be read before Release, which clears m_pressed.
    const bool wasPressedMain = m_pressed && m_pressedMain;
    const bool inside = rect().contains(x, y);
    Release(inside ? dbsHot : dbsNormal);
    if (InArrowZone(x) && OnDropMouseUp)
        OnDropMouseUp(this, button, shift, x, y);
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
    // What counts is where the press began: at width 34, a press at x = 5 let go at x = 30 reports
    // OnDropMouseUp and still clicks, while one begun in the arrow zone does not.
    if (wasPressedMain && inside)
        Click();
}

void TDropDownButton::Click()
{
    if (OnClick)
        OnClick(this);
}

void TDropDownButton::enterEvent(QEnterEvent *)
{
    // The pressed look holds while the mouse strays out and back, and the enter handler is not
    // called then.
    if (m_pressed)
        return;
    SetState(dbsHot);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TDropDownButton::leaveEvent(QEvent *)
{
    if (m_pressed)
        return;
    SetState(dbsNormal);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TDropDownButton::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TDropDownButton::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    MouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

void TDropDownButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPainterCanvas canvas(painter);
    PaintTo(canvas);
}

void TDropDownButton::PaintTo(Canvas &canvas) const
{
    // In the normal state a transparent button leaves its parent's background.
    if (m_state != dbsNormal || !m_transparent) {
        canvas.SetBrush({clBtnFace, bsSolid});
        canvas.FillRect(rect());
    }
    PaintContent(canvas);
    DrawCentred(canvas, m_arrow, ArrowRect());
    switch (m_state) {
    case dbsHot:
        Edge(canvas, MainRect(), true);
        Edge(canvas, ArrowRect(), true);
        break;
    case dbsMainDown:
        Edge(canvas, MainRect(), false);
        Edge(canvas, ArrowRect(), true);
        break;
    case dbsArrowDown:
        Edge(canvas, MainRect(), true);
        Edge(canvas, ArrowRect(), false);
        break;
    case dbsNormal:
        break;
    }
}

void TDropDownButton::PaintContent(Canvas &canvas) const
{
    DrawCentred(canvas, m_graphic, MainRect());
}

// ---- TColorButton

TColorButton::TColorButton(QWidget *parent) : TDropDownButton(parent), m_palette(std::make_unique<TfrmColor>())
{
    setFocusPolicy(Qt::TabFocus);
    SetGraphic(Glyphs::Brush());
    m_palette->OnColorChosen = [this](TColor color) { PaletteColorChosen(color); };
    m_palette->OnCancel = [this] { PaletteCancelled(); };
    m_palette->OnFocusLost = [this](QWidget *newFocus) { PaletteFocusLost(newFocus); };
}

// Defined here because unique_ptr needs the full TfrmColor to delete it, and the header just
// forward-declares the class.
TColorButton::~TColorButton() = default;

void TColorButton::SetSelected(TColor color)
{
    if (color == m_selected)
        return;
    m_selected = color;
    update();
    if (OnSetColor)
        OnSetColor(this);
}

void TColorButton::SetDefaultColor(TColor color)
{
    if (color == m_defaultColor)
        return;
    m_defaultColor = color;
    update();
}

void TColorButton::ShowPalette()
{
    m_palette->SetDefaultColor(m_defaultColor);
    // Lines up the right edges, 2 pixels below the button: for a 34 by 23 button and the 160-pixel
    // palette the offset is (-126, 25).
    m_palette->move(mapToGlobal(QPoint(width() - m_palette->width(), height() + 2)));
    m_palette->show();
    m_palette->activateWindow();
    m_palette->setFocus();
    // Set last, so a loss of focus reported while the window is still opening is ignored by
    // PaletteFocusLost.
    m_paletteShowing = true;
}

void TColorButton::HidePalette()
{
    m_palette->hide();
    m_paletteShowing = false;
    m_closeOnRelease = false;
}

void TColorButton::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (m_paletteShowing) {
        m_closeOnRelease = true; // the release that follows closes it
        return;
    }
    TDropDownButton::MouseDown(button, shift, x, y);
    if (InArrowZone(x))
        ShowPalette();
}

void TColorButton::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    // While the palette shows the arrow stays down and releases go no further.
    if (!m_paletteShowing) {
        TDropDownButton::MouseUp(button, shift, x, y);
        return;
    }
    // The release of the press that opened the palette finds the flag clear and leaves the palette
    // open; a second press sets it.
    if (m_closeOnRelease) {
        HidePalette();
        // Pending events, such as repaints of the uncovered area, run before the state changes;
        // m_pressed is still set, so enter and leave events have no effect yet.
        QApplication::processEvents();
        Release(rect().contains(x, y) ? dbsHot : dbsNormal);
    }
}

void TColorButton::Click()
{
    TDropDownButton::Click();
    if (OnInitData)
        OnInitData(this);
    // The colour shown is applied again.
    if (OnSetColor)
        OnSetColor(this);
}

void TColorButton::PaletteColorChosen(TColor color)
{
    // Assigned directly, not through SetSelected, so OnSetColor waits until the palette is closed
    // and also fires when the same colour is picked again.
    m_selected = color;
    update();
    if (!m_paletteShowing)
        return;
    HidePalette();
    QApplication::processEvents();
    Release(dbsNormal);
    if (OnSetColor)
        OnSetColor(this);
}

void TColorButton::PaletteCancelled()
{
    if (!m_paletteShowing)
        return;
    HidePalette();
    Release(dbsHot);
}

// With the mouse over the button nothing is closed here; otherwise a press on the arrow that
// follows would find no palette showing and open it again.
void TColorButton::PaletteFocusLost(QWidget *)
{
    // A press on this button closes the palette itself (see MouseDown).
    if (!m_paletteShowing || rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    HidePalette();
    Release(dbsNormal);
}

void TColorButton::PaintContent(Canvas &canvas) const
{
    const QRect main = MainRect();
    const QImage &graphic = GetGraphic();
    if (!graphic.isNull()) {
        const QRect area(main.left(), main.top(), main.width(), main.height() - 3);
        canvas.Draw(area.left() + (area.width() - graphic.width()) / 2,
                    area.top() + (area.height() - graphic.height()) / 2, graphic);
    }
    // The colour bar: from (left + 3, bottom - 6) to (right - 3, bottom - 3).
    const int right = main.left() + main.width();
    const int bottom = main.top() + main.height();
    canvas.SetBrush({m_selected, bsSolid});
    // The extra 1 is there because QRect includes both corners: a main part of 23 by 23 gives (3,
    // 17) to (19, 19), a bar 17 pixels wide and 3 high.
    canvas.FillRect(QRect(QPoint(main.left() + 3, bottom - 6), QPoint(right - 3 - 1, bottom - 3 - 1)));
}
