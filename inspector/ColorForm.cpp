/*
 * Shows a pop-up grid of colours and reports the outcome through callbacks, leaving it to the
 * owner to hide the window. The glyph images are the record of what a button stands for: SetGlyph
 * stores an image beside the icon it sets, and a click reads the colour back from that image.
 * Buttons and images share one index, row by row, with the default button after the last swatch.
 */
#include "inspector/ColorForm.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

namespace {

// Row by row, 0x00BBGGRR.
constexpr TColor Colors[TfrmColor::Rows][TfrmColor::Columns] = {
    {0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333},
    {0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080},
    {0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x969696},
    {0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0},
    {0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF},
};

constexpr int SwatchSize = 18;
constexpr int SwatchGlyph = 14;
const QSize DefaultGlyphSize(137, 14);

QImage FilledGlyph(QSize size, TColor color)
{
    QImage glyph(size, QImage::Format_RGB32);
    glyph.fill(Qt::black);
    QPainter painter(&glyph);
    painter.fillRect(QRect(1, 1, size.width() - 2, size.height() - 2), ToQColor(color));
    return glyph;
}

QToolButton *FlatButton(QWidget *parent, const QRect &geometry)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    // Keeps the keyboard focus on the palette window when a button is clicked, so Esc still
    // arrives in keyPressEvent.
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(geometry);
    return button;
}

} // namespace

TfrmColor::TfrmColor(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(160, 135);
    setFocusPolicy(Qt::StrongFocus);
    m_shadow = new QFrame(this);
    m_shadow->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    m_shadow->setGeometry(3, 3, 155, 6);

    btnDefault = FlatButton(this, QRect(8, 11, 145, 22));
    FButtons[DefaultIndex] = btnDefault;
    SetGlyph(DefaultIndex, FilledGlyph(DefaultGlyphSize, clBlack));
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            // Row 2, column 3 gives 2 * 8 + 3 = 19; the swatches take 0 to 39, which leaves 40 for
            // DefaultIndex.
            const int index = row * Columns + column;
            FButtons[index] =
                FlatButton(this, QRect(8 + SwatchSize * column, 36 + SwatchSize * row, SwatchSize, SwatchSize));
            QImage glyph(SwatchGlyph, SwatchGlyph, QImage::Format_RGB32);
            glyph.fill(ToQColor(Colors[row][column]));
            SetGlyph(index, glyph);
        }
    }
    for (QToolButton *button : FButtons) {
        // The colour is looked up at the click, not captured here, so the default button gives
        // whatever SetDefaultColor painted last.
        connect(button, &QToolButton::clicked, this, [this, button] {
            if (OnColorChosen)
                OnColorChosen(ButtonColor(button));
        });
    }
}

TfrmColor::~TfrmColor() = default;

TColor TfrmColor::PaletteColor(int row, int column)
{
    // A position outside the grid gives black, which is also the colour at (0, 0), so the result
    // alone does not tell the two apart.
    if (row < 0 || row >= Rows || column < 0 || column >= Columns)
        return clBlack;
    return Colors[row][column];
}

QToolButton *TfrmColor::Swatch(int row, int column) const
{
    if (row < 0 || row >= Rows || column < 0 || column >= Columns)
        return nullptr;
    return FButtons[row * Columns + column];
}

int TfrmColor::IndexOf(const QToolButton *button) const
{
    for (int i = 0; i < int(FButtons.size()); ++i)
        if (FButtons[i] == button)
            return i;
    return -1;
}

TColor TfrmColor::ButtonColor(const QToolButton *button) const
{
    const int index = IndexOf(button);
    if (index < 0)
        return clBlack;
    const QImage &glyph = FGlyphs[index];
    // The centre is (7, 7) in a swatch and (68, 7) in the 137 by 14 default glyph, inside the area
    // that SetDefaultColor fills.
    return FromQColor(QColor(glyph.pixel(glyph.width() / 2, glyph.height() / 2)));
}

void TfrmColor::SetDefaultColor(TColor color)
{
    QImage glyph = FGlyphs[DefaultIndex];
    QPainter painter(&glyph);
    // QRect counts both corners as inside: for 137 by 14 this fills (2, 2) to (134, 11) and leaves
    // the black frame standing.
    painter.fillRect(QRect(QPoint(2, 2), QPoint(glyph.width() - 3, glyph.height() - 3)), ToQColor(color));
    // Painting has to be finished before the image is stored and turned into an icon.
    painter.end();
    SetGlyph(DefaultIndex, glyph);
}

void TfrmColor::SetGlyph(int index, const QImage &glyph)
{
    FGlyphs[index] = glyph;
    FButtons[index]->setIcon(QIcon(QPixmap::fromImage(glyph)));
    FButtons[index]->setIconSize(glyph.size());
}

bool TfrmColor::event(QEvent *event)
{
    // The visibility test keeps a deactivation that arrives once the palette is hidden from being
    // reported as a loss of focus.
    if (event->type() == QEvent::WindowDeactivate && isVisible() && OnFocusLost)
        OnFocusLost(QApplication::focusWidget());
    return QWidget::event(event);
}

void TfrmColor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (OnCancel)
            OnCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmColor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(clBtnFace));
    // Raised edge: light on top and left, dark on bottom and right.
    painter.setPen(ToQColor(clBtnHighlight));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(ToQColor(cl3DDkShadow));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}
