#pragma once

#include "platform/Color.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class Canvas;
class TfrmColor;

// Visual states of a drop-down button.
enum TDropButtonState { dbsNormal, dbsHot, dbsMainDown, dbsArrowDown };

// A flat tool-bar button with a separate drop-arrow zone: the rightmost 9
// pixels. Presses there report OnDropMouseDown/OnDropMouseUp and never click.
class TDropDownButton : public QWidget
{
public:
    explicit TDropDownButton(QWidget *parent = nullptr);
    ~TDropDownButton() override;

    const QImage &GetGraphic() const { return m_graphic; }
    void SetGraphic(const QImage &graphic);
    bool GetTransparent() const { return m_transparent; }
    void SetTransparent(bool transparent);
    TDropButtonState GetState() const { return m_state; }
    bool IsPressed() const { return m_pressed; }

    bool InArrowZone(int x) const { return x >= width() - 9; }
    // The main part and the arrow part as painted, right and bottom exclusive.
    QRect MainRect() const { return QRect(0, 0, width() - 11, height()); }
    QRect ArrowRect() const { return QRect(width() - 10, 0, 10, height()); }

    void PaintTo(Canvas &canvas) const;

    using Notify = std::function<void(TDropDownButton *sender)>;
    using MouseNotify =
        std::function<void(TDropDownButton *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
    Notify OnClick;    // a click on the main part only
    Notify OnInitData; // a press on the arrow zone
    MouseNotify OnDropMouseDown;
    MouseNotify OnDropMouseUp;
    MouseNotify OnMouseDown;
    MouseNotify OnMouseUp;
    Notify OnMouseEnter;
    Notify OnMouseLeave;

protected:
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void Click();
    // The picture of the main part; the colour button adds its colour bar.
    virtual void PaintContent(Canvas &canvas) const;
    void SetState(TDropButtonState state);
    // Not pressed any more; the state follows where the mouse is.
    void Release(TDropButtonState state);

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    bool m_pressed = false;
    QPoint m_pressPos;
    bool m_pressedMain = false;

private:
    QImage m_graphic;
    QImage m_arrow;
    bool m_transparent = false;
    TDropButtonState m_state = dbsNormal;
};

// A drop-down button that shows a bar of its colour under its picture and
// opens a colour palette from its arrow.
class TColorButton : public TDropDownButton
{
public:
    explicit TColorButton(QWidget *parent = nullptr);
    ~TColorButton() override;

    TColor GetSelected() const { return m_selected; }
    // Repaints and fires OnSetColor when the colour changes.
    void SetSelected(TColor color);
    TColor GetDefaultColor() const { return m_defaultColor; }
    void SetDefaultColor(TColor color);

    TfrmColor *Palette() const { return m_palette.get(); }
    bool IsPaletteShowing() const { return m_paletteShowing; }

    // What the palette reports: a colour was chosen, Esc, the focus went elsewhere.
    void PaletteColorChosen(TColor color);
    void PaletteCancelled();
    void PaletteFocusLost(QWidget *newFocus);

    Notify OnSetColor;

protected:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void Click() override;
    void PaintContent(Canvas &canvas) const override;

private:
    void ShowPalette();
    void HidePalette();

    TColor m_selected = clBlack;
    TColor m_defaultColor = clBlack;
    // A top-level window: owned here, not by the widget tree.
    std::unique_ptr<TfrmColor> m_palette;
    bool m_paletteShowing = false;
    bool m_closeOnRelease = false; // pressed while the palette showed
};
