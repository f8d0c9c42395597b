/*
 * Measures, shows and paints a small text tip. SetText sizes the widget with the same font and
 * canvas class that Paint draws with, so the size fits the text; ShowAt builds on it and places
 * the widget.
 */
#include "sheet/SizeTip.h"

#include <QImage>
#include <QPainter>

#include "platform/canvas/Canvas.h"
#include "platform/Color.h"

namespace {

FontData TipFont()
{
    FontData font;
    font.Name = QStringLiteral("Tahoma");
    return font;
}

} // namespace

THintPanel::THintPanel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void THintPanel::SetText(const QString &text)
{
    m_text = text;
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    QPainterCanvas canvas(painter);
    canvas.SetFont(TipFont());
    // Paint puts the text at (10, 2), so the 20 and 4 leave the same margin on the opposite sides:
    // a 50 by 13 text gives 70 by 17.
    resize(canvas.TextWidth(text) + 20, canvas.TextHeight(text) + 4);
    if (isVisible())
        update();
}

void THintPanel::ShowAt(const QString &text, QPoint point)
{
    if (!text.isEmpty())
        SetText(text);
    // A visible tip keeps its place; only its text and size change.
    if (isVisible())
        return;
    move(point);
    show();
    raise();
}

void THintPanel::Paint(Canvas &canvas) const
{
    const QRect client(QPoint(0, 0), size());
    canvas.SetBrushColor(clInfoBk);
    canvas.SetBrushStyle(bsSolid);
    canvas.FillRect(client);
    canvas.SetPenStyle(psSolid);
    canvas.SetPenWidth(1);
    canvas.SetPenColor(TColor(0xC8D0D4));
    canvas.MoveTo(0, client.height() - 1);
    canvas.LineTo(0, 0);
    canvas.LineTo(client.width() - 1, 0);
    canvas.SetPenColor(clBlack);
    canvas.LineTo(client.width() - 1, client.height() - 1);
    canvas.LineTo(-1, client.height() - 1);
    canvas.SetFont(TipFont());
    canvas.SetBrushStyle(bsClear);
    canvas.TextOut(10, 2, m_text);
}

void THintPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPainterCanvas canvas(painter);
    Paint(canvas);
}
