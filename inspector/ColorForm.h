#pragma once

#include "platform/Color.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

class QFrame;
class QToolButton;

// The colour palette of a colour button: a borderless, top-most window with a
// wide default-colour button and 40 swatches in 5 rows of 8. It reports to
// its button through three events.
class TfrmColor : public QWidget
{
public:
    static constexpr int Rows = 5;
    static constexpr int Columns = 8;

    explicit TfrmColor(QWidget *parent = nullptr);
    ~TfrmColor() override;

    // The colour of swatch (row, column) as the palette defines it.
    static TColor PaletteColor(int row, int column);

    QToolButton *btnDefault = nullptr;
    QToolButton *Swatch(int row, int column) const;
    // The colour a button gives: the pixel at the centre of its glyph.
    TColor ButtonColor(const QToolButton *button) const;
    // Paints the default button's glyph (inside a 2-pixel margin) in color.
    void SetDefaultColor(TColor color);

    // The palette lost the keyboard focus to newFocus (may be null).
    std::function<void(QWidget *newFocus)> OnFocusLost;
    // Esc was pressed in the palette.
    std::function<void()> OnCancel;
    // A swatch or the default button was clicked.
    std::function<void(TColor color)> OnColorChosen;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void SetGlyph(int index, const QImage &glyph);
    int IndexOf(const QToolButton *button) const;

    static constexpr int DefaultIndex = Rows * Columns;
    std::array<QToolButton *, Rows * Columns + 1> FButtons{};
    std::array<QImage, Rows * Columns + 1> FGlyphs;
    QFrame *m_shadow = nullptr;
};
