/*
 * Turns key, mouse, wheel and window events into selection, value changes, group toggles and
 * scrolling. TEditex passes its events to TInspector, which acts on the selected row. Enter on a
 * changed text, a double-click that steps the value and a pick from the drop list end in
 * ApplyValue, while losing the focus or the active window goes through Commit. The two widgets
 * share m_lastPress: a press on the control starts it and the next press on the edit reads it,
 * which joins a double-click split between them.
 */
#include "inspector/ColorNames.h"
#include "inspector/Inspector.h"
#include "inspector/PopupListBox.h"
#include "platform/canvas/Canvas.h"
#include "platform/Prompts.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <cstdlib>

namespace {

constexpr int VisibleListItems = 8;
constexpr int WheelNotch = 120;

// The colour a colour row's text names, black when it names none.
TColor ColorOfText(const QString &text)
{
    TColor color = clBlack;
    // The identifier is tried before the number; if both fail, whatever they left in color is
    // replaced by black.
    if (!ColorNames::IdentToColor(text, color) && !TryReadInteger(text, color))
        color = clBlack;
    return color;
}

} // namespace

// ---- the in-place edit

TEditex::TEditex(TInspector *inspector, QWidget *parent) : QLineEdit(parent), m_inspector(inspector) {}

void TEditex::keyPressEvent(QKeyEvent *event)
{
    bool handled = false;
    // The inspector sees the key first, and a key it marks as handled does not reach the line
    // edit.
    m_inspector->EditKey(event, handled);
    if (!handled)
        QLineEdit::keyPressEvent(event);
}

void TEditex::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first because its press handling moves the cursor and drops the
    // selection, which would undo the selectAll at the end of DoubleClickAction.
    QLineEdit::mousePressEvent(event);
    m_inspector->EditPressed();
}

void TEditex::mouseDoubleClickEvent(QMouseEvent *)
{
    m_inspector->DoubleClickAction();
}

void TEditex::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_inspector->EditExited();
}

void TEditex::wheelEvent(QWheelEvent *event)
{
    // Turning the wheel away from the user gives a positive delta but must scroll up, hence the
    // minus: a delta of 240 gives -2 lines. The division drops parts of a notch.
    const int lines = -event->angleDelta().y() / WheelNotch;
    if (m_inspector->m_popup->isVisible())
        m_inspector->m_popup->ScrollLines(lines);
    else
        m_inspector->ScrollLines(lines);
    event->accept();
}

void TInspector::EditKey(QKeyEvent *event, bool &handled)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Setting the text from code clears the undo history, so undoing to its end brings back
        // the last text set that way. With the modified flag cleared, a following Enter applies
        // nothing.
        while (m_edit->isUndoAvailable())
            m_edit->undo();
        m_edit->setModified(false);
        handled = true;
        break;
    case Qt::Key_Up:
        SelectRow(std::max(0, m_selectedIndex - 1));
        handled = true;
        break;
    case Qt::Key_Down:
        SelectRow(m_selectedIndex + 1);
        handled = true;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const TProp *prop = GetProp(m_selectedIndex);
        // An editor row runs its editor even when the text was changed; on other rows an untouched
        // text is not applied again.
        if (prop && prop->Has(pkEditor))
            EditorAction();
        else if (prop && m_edit->isModified())
            ApplyValue(m_edit->text());
        m_edit->selectAll();
        handled = true;
        break;
    }
    default:
        break;
    }
}

void TInspector::EditPressed()
{
    // A press on the control moves the edit under the mouse; the second press
    // of a double-click then lands on the edit.
    if (m_lastPress.isValid() && m_lastPress.elapsed() < QApplication::doubleClickInterval()) {
        // Stops a third quick press from counting as another double-click; the timer stays invalid
        // until the control itself is pressed again.
        m_lastPress.invalidate();
        DoubleClickAction();
    }
}

void TInspector::EditExited()
{
    // The drop list never takes the focus, so leaving the edit always commits.
    Commit();
}

// ---- actions on the selected row

void TInspector::EditorAction()
{
    const TProp *prop = GetProp(m_selectedIndex);
    if (prop && prop->EditorMethod) {
        const std::function<void()> method = prop->EditorMethod; // the row may go while it runs
        method();
    }
    m_edit->selectAll();
}

void TInspector::DoubleClickAction()
{
    const TProp *row = GetProp(m_selectedIndex);
    if (!row)
        return;
    const TProp &prop = *row;
    if (prop.Has(pkEditor)) {
        EditorAction();
        return;
    }
    QString text;
    if (prop.Has(pkColor)) {
        TColor color = ColorOfText(prop.Text);
        if (!CurrentPrompts().ChooseColor(this, color))
            return;
        text = InspectorValues::TextFromValue(prop, color);
    } else if (prop.Has(pkBoolean)) {
        text = InspectorValues::TextFromValue(prop, !InspectorValues::TypedValue(prop).toBool());
    } else if (prop.Has(pkList) && !prop.HasValueArray()) {
        if (prop.Names.isEmpty())
            return;
        const int current = InspectorValues::IndexOfName(prop.Names, prop.Text);
        // Steps to the next name and wraps: with three names, index 2 leads to 0. A text that is
        // not among the names has index -1 and so leads to the first.
        text = prop.Names[(current + 1) % prop.Names.size()];
    } else if (prop.HasValueArray()) {
        const QVariantList &values = *prop.Values;
        if (values.isEmpty())
            return;
        // The row may show a name or, for a value without one, a plain number, so both are looked
        // up. If neither is found, -1 makes the step below start at the first value.
        int current = -1;
        qint32 number = 0;
        const int named = InspectorValues::IndexOfName(prop.Names, prop.Text);
        if (named >= 0 && named < values.size())
            current = named;
        else if (TryReadInteger(prop.Text, number))
            for (int i = 0; i < values.size() && current < 0; ++i)
                if (values[i].toLongLong() == number)
                    current = i;
        text = InspectorValues::TextFromValue(prop, values[(current + 1) % values.size()]);
    } else {
        return;
    }
    m_edit->setText(text);
    ApplyValue(text);
    m_edit->setModified(false);
    m_edit->selectAll();
}

void TInspector::DropDown()
{
    if (m_popup->isVisible()) {
        m_popup->hide();
        return;
    }
    const TProp *row = GetProp(m_selectedIndex);
    if (!row)
        return;
    const TProp &prop = *row;
    const QString name = m_propNames[m_selectedIndex].trimmed();
    int itemHeight = 13;
    int extraWidth = 0;
    if (OnMeasureItem)
        OnMeasureItem(this, name, itemHeight, extraWidth);

    QStringList items;
    bool colourMode = false;
    const TProp *listRow = nullptr;
    if (prop.Has(pkBoolean)) {
        items = {QStringLiteral("False"), QStringLiteral("True")};
    } else if (prop.Has(pkColor)) {
        for (int i = 0; i < ColorNames::Count; ++i)
            items.append(ColorNames::NameAt(i));
        colourMode = true;
        // Replaces the height OnMeasureItem chose; its extraWidth still counts.
        itemHeight = 18;
    } else if (prop.Has(pkList)) {
        items = prop.Names;
        listRow = &prop;
    }
    // Rows of other kinds, and lists without names, arrive here with no items; the popup then
    // stays hidden.
    m_popup->Fill(items, itemHeight, colourMode, listRow, name);
    if (items.isEmpty())
        return;
    m_popup->setCurrentRow(InspectorValues::IndexOfName(items, prop.Text));

    // Text is measured through a painter, and this one-pixel image exists just to give it
    // something to paint on.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    QPainterCanvas measure(painter);
    measure.SetFont(m_font);
    int widest = 0;
    for (const QString &item : items)
        widest = std::max(widest, measure.TextWidth(item));
    // Ten items, the widest 60 pixels, with height 13 and no extra width give 60 + 8 + 16 = 84
    // wide and 8 * 14 + 2 = 114 high.
    int width = widest + 8 + (items.size() > VisibleListItems ? 16 : 0) + extraWidth;
    const int visible = std::min(int(items.size()), VisibleListItems);
    const int height = visible * (itemHeight + 1) + 2;

    const int clientWidth = viewport()->width();
    int x;
    // With a client width of 200 and a name column of 80, a list up to 120 wide starts at 81 and
    // is stretched to 121. One of 150 keeps its width and starts at 50, reaching over the names.
    if (width <= clientWidth - m_nameColumnWidth) {
        x = m_nameColumnWidth + 1;
        width = clientWidth - m_nameColumnWidth + 1;
    } else {
        x = clientWidth - width;
    }
    QPoint at = viewport()->mapToGlobal(QPoint(x, m_edit->geometry().bottom() + 1));
    if (at.x() < 0)
        at.setX(0);
    m_popup->setGeometry(at.x(), at.y(), width, height);
    m_popup->show();
    m_popup->scrollToItem(m_popup->currentItem());
}

void TInspector::PickFromList(int item)
{
    const QListWidgetItem *entry = m_popup->item(item);
    if (!entry)
        return;
    const QString text = entry->text();
    m_edit->setText(text);
    m_popup->hide();
    m_edit->setFocus();
    ApplyValue(text);
}

// ---- mouse, wheel and window notices on the control

bool TInspector::InGroupBox(int row, QPoint pos) const
{
    // With row height 16 and no scrolling, row 0 gives (16 - 11) / 2 + 1 = 3, so the box covers 3
    // to 11 in both directions.
    const int top = m_scrollTop + row * m_rowHeight + (m_rowHeight - 11) / 2 + 1;
    return pos.x() >= 3 && pos.x() < 12 && pos.y() >= top && pos.y() < top + 9;
}

void TInspector::ToggleGroup(int row)
{
    if (!OnExpand || row < 0 || row >= Count())
        return;
    // The handler gets a local copy rather than the row's own flag, because it may add or delete
    // rows; the index is checked again before the flag is written back.
    bool collapsed = m_props[row]->Collapsed;
    OnExpand(this, row, m_propNames[row], collapsed);
    if (row < Count())
        m_props[row]->Collapsed = collapsed;
    viewport()->update();
}

void TInspector::mousePressEvent(QMouseEvent *event)
{
    // Started ahead of the early returns, since EditPressed measures the next press on the edit
    // against it.
    m_lastPress.start();
    if (m_props.empty() || event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // The divider can be grabbed one pixel to either side, 79 to 81 for a column of 80; such a
    // press starts a drag and leaves the selection alone.
    if (std::abs(pos.x() - m_nameColumnWidth) < 2) {
        m_dragging = true;
        return;
    }
    const int row = RowAt(pos.y());
    SelectRow(row);
    m_edit->setFocus();
    const TProp *prop = GetProp(row);
    if (prop && prop->Has(pkGroup) && OnExpand && InGroupBox(row, pos))
        ToggleGroup(row);
}

void TInspector::mouseMoveEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    if (m_dragging) {
        // Positions of 5 or less are ignored, so the name column keeps its last width instead of
        // being dragged shut.
        if (x > 5)
            SetNameColumnWidth(x);
        return;
    }
    const bool onDivider = !m_props.empty() && std::abs(x - m_nameColumnWidth) < 2;
    viewport()->setCursor(onDivider ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TInspector::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void TInspector::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_props.empty())
        return;
    const QPoint pos = event->position().toPoint();
    const int row = RowAt(pos.y());
    const TProp *prop = GetProp(row);
    // The box is left out because the first press of the double-click has already toggled the
    // group there; a second toggle would reverse it.
    if (prop && prop->Has(pkGroup) && !InGroupBox(row, pos))
        ToggleGroup(row);
}

void TInspector::wheelEvent(QWheelEvent *event)
{
    ScrollLines(-event->angleDelta().y() / WheelNotch);
    event->accept();
}

void TInspector::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    RebuildStrip();
    UpdateScrollRange();
    PlaceEditor();
}

void TInspector::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // Has to be cleared before UpdateScrollRange, as the scroll range waits for the first showing.
    m_notShown = false;
    RebuildStrip();
    UpdateScrollRange();
    PlaceEditor();
}

bool TInspector::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        Commit();
        break;
    case QEvent::WindowActivate:
        // Focus returns to the edit only while it is in use. Both window events still go on to the
        // base class.
        if (!m_edit->isHidden() && m_edit->isEnabled())
            m_edit->setFocus();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::event(event);
}
