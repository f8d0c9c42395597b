/*
 * Shows a list of choices, draws its items itself and reports the one clicked. Fill loads the
 * texts together with the way to draw them; the delegate then hands each item to DrawItem. Moving
 * or pressing the mouse only shifts the current row, and the release passes it to OnPick. While
 * visible, the list watches the whole application's events to notice presses elsewhere. The row
 * given to Fill is borrowed, so Forget must come before that row is destroyed.
 */
#include "inspector/PopupListBox.h"

#include "inspector/ColorNames.h"
#include "inspector/Inspector.h"
#include "platform/canvas/Canvas.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Items are drawn by the list itself, on the platform canvas.
class PopupItemDelegate : public QAbstractItemDelegate
{
public:
    // The list is the delegate's parent, so the delegate is deleted with it and FList needs no
    // check.
    explicit PopupItemDelegate(TPopupListBox *list) : QAbstractItemDelegate(list), FList(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QPainterCanvas canvas(*painter);
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        FList->DrawItem(canvas, index.row(), option.rect, selected);
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // One pixel between items, as the list's height allows for.
        return QSize(FList->viewport()->width(), FList->GetItemHeight() + 1);
    }

private:
    TPopupListBox *FList;
};

} // namespace

TPopupListBox::TPopupListBox(TInspector *inspector) : QListWidget(nullptr), m_inspector(inspector)
{
    // Focus is kept away at three levels: the window refuses it, showing does not activate the
    // window, and the widget takes no focus when clicked.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain); // one pixel each side
    setLineWidth(1);
    // Without tracking, moves arrive only while a button is held, and the highlight would not
    // follow the pointer.
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new PopupItemDelegate(this));
}

TPopupListBox::~TPopupListBox() = default;

void TPopupListBox::Fill(const QStringList &items, int itemHeight, bool colourMode, const TProp *row,
                         const QString &rowName)
{
    // The old items go first and the new ones come last, so the new items are measured with the
    // new height, which the delegate's sizeHint reads.
    clear();
    m_itemHeight = itemHeight;
    m_colourMode = colourMode;
    m_row = row;
    m_rowName = rowName;
    addItems(items);
}

void TPopupListBox::Forget()
{
    // With m_row null, DrawItem no longer calls OnDrawItem, so a later repaint cannot reach the
    // row that has gone.
    hide();
    m_row = nullptr;
}

void TPopupListBox::SetOwnControls(QWidget *edit, QWidget *arrowButton)
{
    m_edit = edit;
    m_arrowButton = arrowButton;
}

void TPopupListBox::DrawItem(Canvas &canvas, int index, const QRect &rect, bool selected) const
{
    const QListWidgetItem *entry = item(index);
    if (!entry)
        return;
    const QString text = entry->text();
    canvas.SetFont(m_inspector->GetFontData());
    canvas.SetBrush({selected ? clHighlight : clWhite, bsSolid});
    canvas.FillRect(rect);
    canvas.SetFontColor(selected ? clWhite : clBlack);

    int textX = rect.left();
    if (m_colourMode) {
        TColor color = clWhite;
        if (!ColorNames::IdentToColor(text, color) && !TryReadInteger(text, color))
            color = clWhite;
        if (color == clDefault)
            color = clBlack;
        const QRect swatch(rect.left() + 1, rect.top() + 1, m_itemHeight - 2, m_itemHeight - 2);
        canvas.SetBrush({color, bsSolid});
        canvas.FillRect(swatch);
        // A light list background takes a black frame; on a dark one the
        // frame stands out in white only under the highlight.
        const TColor rgb = ColorToRGB(m_background);
        // One bright channel is enough: pure green counts as light although its other two channels
        // are zero.
        const bool light = (rgb & 0xFF) > 192 || ((rgb >> 8) & 0xFF) > 192 || ((rgb >> 16) & 0xFF) > 192;
        canvas.SetBrush({light ? clBlack : (selected ? clWhite : m_background), bsSolid});
        canvas.FrameRect(swatch);
        // QRect::right() is the last pixel inside, hence the + 1 before the gap of five. With
        // items 16 high in a rect at 0, the swatch covers 1 to 14 and the text starts at 20.
        textX = swatch.right() + 1 + 5;
    } else {
        // OnDrawItem runs after the background is filled and before the text is written, so its
        // drawing lies between them; offset then shifts the text to make room for it.
        int offset = 0;
        if (m_row && m_inspector->OnDrawItem)
            m_inspector->OnDrawItem(m_inspector, canvas, m_rowName, *m_row, index, selected, rect, offset);
        textX = rect.left() + offset + 2;
    }
    canvas.SetBrushStyle(bsClear);
    canvas.TextOut(textX, rect.top() + (rect.height() - canvas.TextHeight(text)) / 2, text);
}

void TPopupListBox::ScrollLines(int lines)
{
    // The scroll bar holds the value within its range, so too large a step stops at the first or
    // last line.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + lines);
}

void TPopupListBox::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.row() != currentRow())
        setCurrentRow(index.row());
}

void TPopupListBox::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        setCurrentRow(index.row());
}

void TPopupListBox::mouseReleaseEvent(QMouseEvent *event)
{
    // The item under the pointer at release counts, not the one pressed, so the choice can still
    // change while the button is down. A release off the items picks nothing.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && OnPick)
        OnPick(index.row());
}

void TPopupListBox::showEvent(QShowEvent *event)
{
    QListWidget::showEvent(event);
    // Installed on the application, since presses in other windows do not pass through this
    // widget. hideEvent takes it off again, so a hidden list filters nothing.
    qApp->installEventFilter(this);
}

void TPopupListBox::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QListWidget::hideEvent(event);
}

bool TPopupListBox::eventFilter(QObject *watched, QEvent *event)
{
    // A press anywhere else cancels the list, as a cancel-mode notice did.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // Objects that are not widgets, such as native window objects, see the same press and are
        // passed over. The window() test spares the list along with its viewport and scroll bar.
        QWidget *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() != this && widget != m_edit && widget != m_arrowButton)
            hide();
    }
    // The press is not consumed: it closes the list and still reaches the control it was aimed at.
    return false;
}
