/*
 * Adds a button to the cell editor that opens a pick list, a list of lookup records or a month
 * calendar, and derives from it a spin editor that steps a number. UpdateContents has to run for a
 * newly bound cell before anything drops down: it works out the edit style and points m_activeList
 * at the widget to open. DropDown fills and places that widget; CloseUp hides it and, if accepted,
 * sends the choice through CommitChoice into the cell at once. m_listVisible ties the two together
 * and makes repeated calls harmless. The editor keeps the focus throughout and forwards keys to
 * the open drop-down.
 */
#include "sheet/ListEdit.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>

#include <cmath>

#include "model/CellInfo.h"
#include "model/VorColumn.h"
#include "platform/canvas/Canvas.h"
#include "platform/Color.h"
#include "platform/text/NumberText.h"
#include "sheet/GridEditing.h"
#include "sheet/GridKeyboard.h"
#include "sheet/TitleGlyphs.h"
#include "sheet/VorGrids.h"

namespace {

// A search of the pick list restarts after this pause (milliseconds).
constexpr qint64 SearchPause = 2000;
// Once the search text is this long, further keys no longer extend it, but the search still runs.
constexpr int SearchLimit = 32;
// Auto-repeat of a held spin button (milliseconds).
constexpr int FirstRepeat = 400;
// A button held for one second steps 8 times: at the press, after 400 ms, and then every 100 ms up
// to 1000.
constexpr int NextRepeats = 100;

const QColor ButtonFace(0xF0, 0xF0, 0xF0);
const QColor ButtonShadow(0xA0, 0xA0, 0xA0);
const QColor ButtonLight(0xC0, 0xC0, 0xC0);

// The drop-down must not take the focus: the editor closes it in focusOutEvent, so a list that
// took the focus would shut itself.
constexpr Qt::WindowFlags DropDownFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

// The raised (or pressed) face of a button over rect.
void DrawButtonFace(QPainter &painter, QRect rect, bool pressed)
{
    // Leaves one pixel free at the left, right and bottom: a button of 17 by 20 gets a face of 15
    // by 19.
    rect.adjust(1, 0, -1, -1);
    painter.fillRect(rect, ButtonFace);
    // The left and top edges get one colour, the right and bottom the other. Swapping the two
    // makes the face look sunk.
    painter.setPen(pressed ? ButtonShadow : ButtonLight);
    painter.drawLine(rect.bottomLeft(), rect.topLeft());
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.setPen(pressed ? ButtonLight : ButtonShadow);
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomRight(), rect.bottomLeft());
}

QString DateText(const QDate &date)
{
    // Formatted by DateToStr from the day number, not by Qt's own date format.
    return DateToStr(DateToDayNumber(date));
}

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Items of the list's heights, drawn by the list or by the sheet's handler.
class TPickListDelegate : public QStyledItemDelegate
{
public:
    explicit TPickListDelegate(TPopupEditListbox &list) : QStyledItemDelegate(&list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A height of 0 means that Qt's own size for the item stands, as the lookup list wants it.
        if (m_list.ItemHeight() > 0)
            size.setHeight(m_list.ItemHeightOf(index.row()));
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // In the standard style Qt paints the item. In the owner-drawn styles the selected and
        // disabled states are translated into flags for the sheet's handler.
        if (m_list.Style() == lbStandard) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        TOwnerDrawState state = 0;
        if (option.state.testFlag(QStyle::State_Selected))
            state |= odSelected;
        if (!option.state.testFlag(QStyle::State_Enabled))
            state |= odDisabled;
        m_list.DrawItem(*painter, index.row(), option.rect, state);
    }

private:
    TPopupEditListbox &m_list;
};

} // namespace

// --- the pick list

TPopupEditListbox::TPopupEditListbox(TInplaceEditorList &editor) : QListWidget(&editor), m_editor(editor)
{
    setWindowFlags(DropDownFlags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // The view may then measure one item for all of them. SetStyle switches this off when items
    // have heights of their own.
    setUniformItemSizes(true);
    setFrameShape(QFrame::Box);
    // The view does not own its delegate; the delegate is made a child of the list and is deleted
    // with it.
    setItemDelegate(new TPickListDelegate(*this));
    hide();
}

void TPopupEditListbox::SetItemHeight(int pixels)
{
    // A negative height becomes 0, which leaves the height to the font.
    m_itemHeight = qMax(0, pixels);
    doItemsLayout();
}

void TPopupEditListbox::SetStyle(TListBoxStyle style)
{
    m_style = style;
    // Heights measured for the old style no longer apply. Until MeasureItems runs again,
    // ItemHeightOf gives the common height.
    m_measured.clear();
    setUniformItemSizes(style != lbOwnerDrawVariable);
    doItemsLayout();
}

int TPopupEditListbox::ItemHeightOf(int index) const
{
    if (m_style == lbOwnerDrawVariable && index >= 0 && index < int(m_measured.size()))
        return m_measured[size_t(index)];
    return m_itemHeight;
}

void TPopupEditListbox::MeasureItems()
{
    // Runs after the items are filled in, since it measures as many as the list holds. The handler
    // starts from the common height; without a handler that height stays.
    m_measured.clear();
    if (m_style != lbOwnerDrawVariable)
        return;
    const TMeasureItemEvent &measure = m_editor.Grid().Model().Events().OnMeasureComboItem;
    for (int i = 0; i < count(); ++i) {
        int height = m_itemHeight;
        if (measure)
            measure(this, i, height);
        // A list item is at least one pixel high.
        m_measured.push_back(qMax(1, height));
    }
    doItemsLayout();
}

void TPopupEditListbox::DrawItem(QPainter &painter, int index, const QRect &rect, TOwnerDrawState state)
{
    const TDrawItemEvent &draw = m_editor.Grid().Model().Events().OnDrawComboItem;
    if (!draw)
        return;
    // The saved state keeps one item's pen, brush and font from reaching the next. The inner block
    // ends the canvas before the painter is restored.
    painter.save();
    {
        QPainterCanvas canvas(painter);
        // The canvas as a list hands it to its owner: the cell's font, and
        // the highlight colours for the chosen item.
        const TCellInfo *cell = m_editor.Grid().GetCell(m_editor.EditRow(), m_editor.EditCol());
        canvas.SetFont(cell && cell->OwnFont() ? *cell->OwnFont() : m_editor.Grid().GetFont());
        const bool selected = (state & odSelected) != 0;
        canvas.SetBrushColor(selected ? clHighlight : m_color);
        if (selected)
            canvas.SetFontColor(clHighlightText);
        draw(this, index, canvas, rect, state);
    }
    painter.restore();
}

void TPopupEditListbox::SetColor(TColor color)
{
    // Kept for DrawItem, which sets the brush itself; the palette covers the background that Qt
    // paints.
    m_color = color;
    QPalette colors = palette();
    colors.setColor(QPalette::Base, ToQColor(color));
    setPalette(colors);
}

void TPopupEditListbox::ScrollLine(bool down)
{
    // Moves the view by one scroll bar step and leaves the chosen row alone.
    verticalScrollBar()->triggerAction(down ? QAbstractSlider::SliderSingleStepAdd
                                            : QAbstractSlider::SliderSingleStepSub);
}

// Collects typed characters and selects the first item that begins with them, ignoring case.
// Returns whether the key was used. Backspace and Escape drop the whole search text, not just its
// last character.
bool TPopupEditListbox::TypeAhead(QChar key, qint64 time)
{
    if (key == QChar(8) || key == QChar(27)) {
        m_searchText.clear();
        return true;
    }
    if (key.unicode() < 32)
        return false;
    // The pause counts from the last key: "b" and then "e" one second later look for "be", but
    // after three seconds "e" starts a new search.
    if (time - m_searchTime > SearchPause)
        m_searchText.clear();
    m_searchTime = time;
    if (m_searchText.size() < SearchLimit)
        m_searchText += key;
    // The search starts from the top each time, so "b" typed twice looks for "bb", not for the
    // second item with "b". Without a match the current row stays.
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().startsWith(m_searchText, Qt::CaseInsensitive)) {
            setCurrentRow(i);
            break;
        }
    }
    return true;
}

void TPopupEditListbox::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // Keys get here from the editor, which forwards them while the list is open. Printable ones
    // and Backspace feed the search; the rest, such as arrows and paging keys, move through the
    // list as Qt does it.
    if (event->key() == Qt::Key_Backspace || (text.size() == 1 && text.at(0).unicode() >= 32)) {
        TypeAhead(event->key() == Qt::Key_Backspace ? QChar(8) : text.at(0), NowMs());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TPopupEditListbox::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first, so the current row is settled before CloseUp reads it. A release
    // outside the list closes it without a choice.
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        m_editor.CloseUp(rect().contains(event->position().toPoint()));
}

// --- the calendar

TPopupMonthCalendar::TPopupMonthCalendar(TInplaceEditorList &editor) : QCalendarWidget(&editor)
{
    setWindowFlags(DropDownFlags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Month and day names in Chinese, as the rest of the program, whatever
    // the machine's locale.
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    hide();
    // One choice may raise both signals. The second CloseUp then finds the drop-down already
    // closed and returns.
    QObject::connect(this, &QCalendarWidget::clicked, this, [&editor](const QDate &) { editor.CloseUp(true); });
    QObject::connect(this, &QCalendarWidget::activated, this, [&editor](const QDate &) { editor.CloseUp(true); });
}

// --- the list editor

TInplaceEditorList::TInplaceEditorList(TCustomVorGrid &grid) : TInplaceEditor(grid)
{
    // As wide as the style's scroll bar, but at least 12 pixels.
    m_buttonWidth = qMax(12, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    setMouseTracking(true);
}

TInplaceEditorList::~TInplaceEditorList() = default;

QRect TInplaceEditorList::ButtonRect() const
{
    return QRect(width() - m_buttonWidth, 0, m_buttonWidth, height());
}

TCellType TInplaceEditorList::BoundType() const
{
    // A position without a cell of its own has the type the grid gives it by default.
    const TCellInfo *cell = Grid().GetCell(EditRow(), EditCol());
    return cell ? cell->GetCellType() : Grid().DefaultCellType(EditRow(), EditCol());
}

QStringList TInplaceEditorList::Items() const
{
    // The cell's own items win when it has any; a missing cell or an empty list falls back to the
    // column's items.
    if (TCellInfo *cell = Grid().GetCell(EditRow(), EditCol()); cell && !cell->GetItems().isEmpty())
        return cell->GetItems();
    if (const TVorColumn *column = Grid().GetColumn(EditCol()))
        return column->GetItems();
    return {};
}

bool TInplaceEditorList::IsPickListCell() const
{
    // A combo cell without items is not a pick list: its button calls the sheet's click handler
    // instead, in mouseReleaseEvent and keyPressEvent.
    return BoundType() == ctCombo && !Items().isEmpty();
}

void TInplaceEditorList::UpdateContents()
{
    // Closed while m_activeList still names the open widget, since CloseUp works on it. Nothing is
    // accepted.
    if (m_listVisible)
        CloseUp(false);
    m_activeList = nullptr;
    // Style 0 shows no button, 1 shows three dots, and 2 shows the arrow and takes the drop-down
    // keys. An invalid position gets 0.
    m_editStyle = Grid().IsInvalidCell(EditRow(), EditCol()) ? 0 : Grid().GetEditStyle(EditCol(), EditRow());
    m_lookupMode = m_editStyle == 2 && Grid().Model().DataBinding().IsLookupCell(EditRow(), EditCol());
    if (IsPickListCell() || BoundType() == ctDate) {
        EnsureDropDowns();
        m_activeList = IsPickListCell() ? static_cast<QWidget *>(m_pickList) : static_cast<QWidget *>(m_calendar);
    }
    if (IsPickListCell()) {
        // Drawn by the sheet's handler when it has one, in items of the
        // cell's height (or each of its own, when it measures them too).
        const TSheetEvents &events = Grid().Model().Events();
        m_pickList->SetStyle(!events.OnDrawComboItem      ? lbStandard
                             : events.OnMeasureComboItem ? lbOwnerDrawVariable
                                                         : lbOwnerDrawFixed);
        if (const TCellInfo *cell = Grid().GetCell(EditRow(), EditCol()))
            m_pickList->SetItemHeight(cell->GetComboItemHeight());
    }
    TInplaceEditor::UpdateContents();
    BoundsChanged();
    // Comes last, so that for a lookup cell the record list replaces a pick list or calendar
    // chosen above.
    if (m_lookupMode) {
        if (!m_lookupList) {
            m_lookupList = new TPopupEditListbox(*this);
            m_lookupList->SetItemHeight(0); // the records' texts in the list's font
        }
        m_activeList = m_lookupList;
    }
}

void TInplaceEditorList::EnsureDropDowns()
{
    // Made when first needed and then reused for later cells; as children of the editor they are
    // deleted with it.
    if (!m_pickList)
        m_pickList = new TPopupEditListbox(*this);
    if (!m_calendar)
        m_calendar = new TPopupMonthCalendar(*this);
}

void TInplaceEditorList::BoundsChanged()
{
    TInplaceEditor::BoundsChanged();
    const QMargins margins = textMargins();
    // The reserved width is added to the right margin, so that the text does not run under the
    // button.
    setTextMargins(margins.left(), margins.top(), margins.right() + ReservedWidth(), margins.bottom());
}

void TInplaceEditorList::resizeEvent(QResizeEvent *event)
{
    TInplaceEditor::resizeEvent(event);
    BoundsChanged();
    if (m_listVisible && m_activeList) {
        // The open drop-down follows the editor.
        m_listVisible = false;
        // DropDown returns at once while m_listVisible is set, which is why it was cleared first.
        // The list is refilled and placed anew, and nothing is committed.
        DropDown();
    }
}

void TInplaceEditorList::DropDown()
{
    // Does nothing when already open or when the cell has no drop-down.
    if (m_listVisible || !m_activeList)
        return;
    if (m_activeList == m_pickList || m_activeList == m_lookupList) {
        TPopupEditListbox &list = *static_cast<TPopupEditListbox *>(m_activeList);
        list.clear();
        QStringList texts;
        if (m_activeList == m_lookupList) {
            m_lookupKeys.clear();
            m_lookupKey.clear();
            // Keys and texts run in parallel: row 3 of the list stands for m_lookupKeys[3].
            // CloseUp relies on this, so the list must not be sorted or filtered afterwards.
            Grid().Model().DataBinding().LookupChoices(EditRow(), EditCol(), m_lookupKeys, texts, m_lookupKey);
        } else {
            texts = Items();
        }
        list.addItems(texts);
        // Dropped down, the list looks like the editor it belongs to.
        list.SetColor(GetBackColor());
        list.setFont(font());
        // After the items and before the height is summed, because ItemHeightOf reads the heights
        // measured here.
        list.MeasureItems();
        const int count = list.count();
        // With a limit of 8, a list of 20 items shows 8 rows and one of 5 shows 5. A limit of 0
        // shows them all.
        const int rows = m_dropDownRows > 0 && count >= m_dropDownRows ? m_dropDownRows : count;
        // The rows shown before the list scrolls, each of its own height.
        int height = 0;
        for (int i = 0; i < rows; ++i)
            height += list.ItemHeight() > 0 ? list.ItemHeightOf(i) : qMax(1, list.sizeHintForRow(i));
        // At least as wide as the editor, and wide enough for the longest text plus 5 pixels.
        int widest = width();
        for (int i = 0; i < count; ++i)
            widest = qMax(widest, list.fontMetrics().horizontalAdvance(list.item(i)->text()) + 5);
        // For 8 rows of 20 pixels the list is 164 pixels high.
        list.resize(widest, height + 4);
        list.setCurrentRow(-1);
        if (m_activeList == m_lookupList) {
            // The current record is found by its key, since several records may share a text. An
            // empty or unknown key selects nothing.
            list.setCurrentRow(m_lookupKey.isEmpty() ? -1 : int(m_lookupKeys.indexOf(m_lookupKey)));
        } else {
            const QString text = Text();
            // The first item that equals the text, case included, becomes current. An empty text
            // selects nothing.
            for (int i = 0; !text.isEmpty() && i < count; ++i) {
                if (list.item(i)->text() == text) {
                    list.setCurrentRow(i);
                    break;
                }
            }
        }
    } else {
        double day = 0;
        // Text that is not a date opens the calendar on today.
        const QDate date = TryStrToDate(Text(), day) ? DayNumberToDate(day) : QDate::currentDate();
        m_calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());
        // Sized before it is placed, because the test below needs the final height.
        m_calendar->adjustSize();
    }
    // Below the editor; above it when it would pass the screen's bottom.
    QWidget &list = *m_activeList;
    QPoint at = mapToGlobal(QPoint(0, height()));
    const QScreen *screen = this->screen();
    const int screenBottom = screen ? screen->geometry().bottom() : 10000;
    // For a screen bottom of 1079 and an editor from y 980 to 1000, a list 164 pixels high would
    // end at 1164. It goes above instead, with its top at 816.
    if (at.y() + list.height() > screenBottom)
        at = mapToGlobal(QPoint(0, -list.height()));
    list.move(at);
    list.show();
    list.raise();
    m_listVisible = true;
    update();
    // The editor keeps the focus and with it the keys, which keyPressEvent passes on to the
    // drop-down.
    setFocus(Qt::OtherFocusReason);
}

void TInplaceEditorList::CloseUp(bool accept)
{
    if (!m_listVisible || !m_activeList)
        return;
    // Cleared before the widget is hidden or anything is committed: either may cost the editor its
    // focus or hide it, and those handlers call CloseUp again. The second call then returns above.
    m_listVisible = false;
    QString chosen;
    bool hasChoice = false;
    if (m_activeList == m_pickList) {
        if (QListWidgetItem *item = m_pickList->currentItem(); item && m_pickList->currentRow() >= 0) {
            chosen = item->text();
            hasChoice = true;
        }
    } else if (m_activeList == m_calendar) {
        chosen = DateText(m_calendar->selectedDate());
        hasChoice = true;
    } else if (m_activeList == m_lookupList) {
        const int row = m_lookupList->currentRow();
        m_activeList->hide();
        m_tracking = m_pressed = false;
        update();
        // Compares keys, not texts, so picking another record with the same text still counts as a
        // change. The same record again, or no row, commits nothing.
        if (accept && row >= 0 && row < m_lookupKeys.size() && m_lookupKeys.at(row) != m_lookupKey)
            CommitLookup(m_lookupKeys.at(row), m_lookupList->item(row)->text());
        return;
    }
    // Hidden before the commit, so the sheet's handlers run with the drop-down already closed.
    m_activeList->hide();
    m_tracking = m_pressed = false;
    update();
    // Accepting without a chosen item changes nothing.
    if (accept && hasChoice && chosen != Text())
        CommitChoice(chosen);
}

// Serves the pick list and the lookup list alike. With no active drop-down the cast gives null and
// nothing happens.
void TInplaceEditorList::ScrollDropDown(bool down)
{
    // A month calendar takes no lines: the wheel leaves it as it is.
    if (auto *list = dynamic_cast<TPopupEditListbox *>(m_activeList))
        list->ScrollLine(down);
}

// Puts the text into the editor and writes it to the cell at once, without waiting for the edit to
// end.
void TInplaceEditorList::CommitChoice(const QString &text)
{
    SetText(text);
    setModified(true);
    TCustomVorGrid &grid = Grid();
    // Read once before any handler runs, so that all the steps below address the same cell even if
    // a handler moves the editor.
    const int row = EditRow();
    const int col = EditCol();
    TGridEditing &editing = grid.Editing();
    // Raised while the handlers and SetCellText run, to mark the change as coming from the live
    // edit. TReset lowers it on every way out.
    editing.SetLiveEditChange(true);
    struct TReset
    {
        TGridEditing &Editing;
        ~TReset() { Editing.SetLiveEditChange(false); }
    } reset{editing};
    // The handler gets a copy, which is what the cell then stores; the editor keeps the chosen
    // text.
    QString stored = text;
    if (grid.OnSetText)
        grid.OnSetText(&grid, row, col, stored);
    // SetCellText takes the column first, while the handlers around it take the row first.
    // OnUpdateData runs once the cell holds the text.
    grid.SetCellText(col, row, true, stored);
    if (grid.OnUpdateData)
        grid.OnUpdateData(&grid, row, col);
}

// If the key cannot be written, the text is not committed either, so key and text do not drift
// apart.
void TInplaceEditorList::CommitLookup(const QString &key, const QString &text)
{
    // The key first: the text alone may name more than one record.
    if (!Grid().Model().DataMutation().WriteLookupKey(EditRow(), EditCol(), key))
        return;
    m_lookupKey = key;
    CommitChoice(text);
}

void TInplaceEditorList::DoEditButtonClick()
{
    if (Grid().OnButtonClick)
        Grid().OnButtonClick(&Grid(), EditRow(), EditCol());
}

// Returns whether the key was used. Enter accepts and Escape cancels while the list is open; with
// it closed both go on to the normal handling. Alt with Up or Down opens the list, or closes it
// and accepts.
bool TInplaceEditorList::DropDownKey(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && m_listVisible &&
        !mods.testFlag(Qt::AltModifier)) {
        CloseUp(key != Qt::Key_Escape);
        return true;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && mods.testFlag(Qt::AltModifier)) {
        if (m_listVisible)
            CloseUp(true);
        else
            DropDown();
        return true;
    }
    return false;
}

// Moves to the neighbouring item without wrapping. With A, B and C, Down from "b" commits C, and
// Down from C returns false. A text not in the list counts as index -1, so Down takes the first
// item and Up does nothing.
bool TInplaceEditorList::StepItem(bool down)
{
    const QStringList items = Items();
    if (items.isEmpty())
        return false;
    const QString text = Text();
    int index = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].compare(text, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    int next = index;
    if (!down && index > 0)
        next = index - 1;
    else if (down && index < items.size() - 1)
        next = index + 1;
    if (next == index || next < 0)
        return false;
    CommitChoice(items[next]);
    return true;
}

void TInplaceEditorList::keyPressEvent(QKeyEvent *event)
{
    // Tested before keys are forwarded to the open list, which would otherwise get the Enter or
    // Escape meant to close it.
    if (m_editStyle == 2 && DropDownKey(event)) {
        event->accept();
        return;
    }
    if (m_listVisible && m_activeList) {
        // The open drop-down takes the keys; the editor keeps the focus.
        QCoreApplication::sendEvent(m_activeList, event);
        return;
    }
    // Without the keypad flag, the Enter and arrow keys of the keypad count as the plain ones.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const TCellType type = BoundType();
    // Ctrl+Enter is the keyboard's way to press a button that has no list.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::ControlModifier &&
        (type == ctButton || (type == ctCombo && Items().isEmpty()))) {
        DoEditButtonClick();
        event->accept();
        return;
    }
    // With the list closed, plain Up and Down step through the items. The key still goes on to the
    // base class below.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && mods == Qt::NoModifier && IsPickListCell() &&
        m_activeList == m_pickList && EditCanModify()) {
        StepItem(event->key() == Qt::Key_Down);
        // The grid keeps its current cell for this key.
        Grid().Keyboard().SetComboStepped(true);
    }
    TInplaceEditor::keyPressEvent(event);
}

void TInplaceEditorList::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // The area that reacts is one pixel larger on each side than the button drawn: in an editor
    // 100 pixels wide, a 17-pixel button starts at x 83 but reacts from 82.
    if (m_editStyle != 0 && event->button() == Qt::LeftButton && ButtonRect().adjusted(-1, -1, 1, 1).contains(point)) {
        if (m_listVisible) {
            CloseUp(false);
        } else {
            m_tracking = true;
            m_pressed = true;
            update(ButtonRect());
            // Drop-downs open on the press; a plain button waits for the release.
            if (IsPickListCell() || BoundType() == ctDate || m_lookupMode)
                DropDown();
        }
        event->accept();
        return;
    }
    TInplaceEditor::mousePressEvent(event);
}

void TInplaceEditorList::mouseMoveEvent(QMouseEvent *event)
{
    if (m_tracking) {
        // The button looks pressed only while the pointer is over it, so dragging off before the
        // release cancels the click.
        const bool pressed = ButtonRect().adjusted(-1, -1, 1, 1).contains(event->position().toPoint());
        if (pressed != m_pressed) {
            m_pressed = pressed;
            update(ButtonRect());
        }
        event->accept();
        return;
    }
    TInplaceEditor::mouseMoveEvent(event);
}

void TInplaceEditorList::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_tracking) {
        // Taken before m_pressed is cleared below.
        const bool click = m_pressed && event->button() == Qt::LeftButton;
        m_tracking = false;
        // With the drop-down open the button stays sunk; CloseUp raises it again.
        if (!m_listVisible)
            m_pressed = false;
        update(ButtonRect());
        const TCellType type = BoundType();
        if (click && (type == ctButton || (type == ctCombo && Items().isEmpty())))
            DoEditButtonClick();
        event->accept();
        return;
    }
    TInplaceEditor::mouseReleaseEvent(event);
}

void TInplaceEditorList::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_dblClickOutsideButton =
        m_editStyle == 0 || !ButtonRect().adjusted(-1, -1, 1, 1).contains(event->position().toPoint());
    // On the button, the second press of a double click counts as an ordinary press, so quick
    // clicks open and close the list.
    if (!m_dblClickOutsideButton) {
        mousePressEvent(event);
        return;
    }
    // Without a button, or when the sheet handles double clicks itself, the base class takes over
    // and the item does not change.
    if (m_editStyle == 0 || Grid().OnDblClick) {
        TInplaceEditor::mouseDoubleClickEvent(event);
        return;
    }
    if (IsPickListCell() && m_activeList == m_pickList) {
        // The next item (the first after the last).
        const QStringList items = Items();
        const int index = items.indexOf(Text());
        // With three items, index 2 leads to 3 % 3 = 0. A text not in the list has index -1 and
        // also leads to the first item. The list cannot be empty here, as IsPickListCell has
        // checked it.
        CommitChoice(items[(index + 1) % items.size()]);
        selectAll();
    } else if (BoundType() == ctButton || BoundType() == ctCombo) {
        DoEditButtonClick();
    }
    event->accept();
}

void TInplaceEditorList::paintEvent(QPaintEvent *event)
{
    TInplaceEditor::paintEvent(event);
    if (m_editStyle == 0)
        return;
    QPainter painter(this);
    PaintButton(painter);
}

void TInplaceEditorList::PaintButton(QPainter &painter)
{
    const QRect button = ButtonRect();
    DrawButtonFace(painter, button, m_pressed);
    // A pressed button draws its sign one pixel lower and further right, in step with the sunk
    // face.
    const int shift = m_pressed ? 1 : 0;
    if (m_editStyle == 1) {
        // Three dots.
        const int side = qMax(1, m_buttonWidth / 8);
        const int x = button.left() + button.width() / 2 - 1 + shift;
        const int y = button.top() + button.height() / 2 - 1 + shift;
        // For a button 17 pixels wide, side is 2: squares of 2 by 2 pixels at x - 4, x and x + 4.
        for (int dx : {-2 * side, 0, 2 * side})
            painter.fillRect(QRect(x + dx, y, side, side), Qt::black);
    } else {
        const QImage &arrow = TitleGlyph(TTitleGlyph::DownArrow);
        // Centred as a picture of 7 by 4 pixels: in a button 17 pixels wide it starts 6 pixels in,
        // or 7 when pressed.
        painter.drawImage(button.left() + (button.width() - 7) / 2 + 1 + shift,
                          button.top() + (button.height() - 4) / 2 + 1 + shift, arrow);
    }
}

void TInplaceEditorList::focusOutEvent(QFocusEvent *event)
{
    // Losing the focus cancels: the drop-down closes and its current row is not committed.
    CloseUp(false);
    TInplaceEditor::focusOutEvent(event);
}

void TInplaceEditorList::hideEvent(QHideEvent *event)
{
    // The drop-down is a window of its own and could stay on screen after the editor has gone.
    CloseUp(false);
    TInplaceEditor::hideEvent(event);
}

// --- the spin editor

TInplaceSpinEditor::TInplaceSpinEditor(TCustomVorGrid &grid) : TInplaceEditorList(grid)
{
    // Replaces the scroll bar width set by the base constructor.
    m_buttonWidth = ButtonWidth();
    m_repeatTimer = new QTimer(this);
    QObject::connect(m_repeatTimer, &QTimer::timeout, this, [this] { RepeatTick(); });
}

TInplaceSpinEditor::~TInplaceSpinEditor() = default;

QRect TInplaceSpinEditor::SpinRect() const
{
    return QRect(width() - m_buttonWidth, 0, m_buttonWidth, height());
}

void TInplaceSpinEditor::UpdateContents()
{
    TInplaceEditorList::UpdateContents();
    m_increment = 1.0L;
    // An existing cell decides the increment; the column's value serves only where there is no
    // cell, and 1 where there is neither.
    if (const TCellInfo *cell = Grid().GetCell(EditRow(), EditCol()))
        m_increment = cell->GetIncrement();
    else if (const TVorColumn *column = Grid().GetColumn(EditCol()))
        m_increment = column->GetIncrement();
}

bool TInplaceSpinEditor::IntegerValued() const
{
    const TCellInfo *cell = Grid().GetCell(EditRow(), EditCol());
    if (!cell)
        return false;
    const TValueType type = cell->GetValueType();
    return type == vtWord || type == vtInteger || type == vtNegInt;
}

// Adds or subtracts the increment and returns whether the text changed. RepeatTick uses the result
// to end the repeat.
bool TInplaceSpinEditor::Step(bool up)
{
    if (!EditCanModify())
        return false;
    const QString old = Text();
    QString next;
    m_stepping = true;
    if (IntegerValued()) {
        bool ok = false;
        const long double value = old.trimmed().toLongLong(&ok);
        // Text that is not a whole number counts as 0, so "abc" stepped up by 1 gives 1.
        const long double stepped = (ok ? value : 0) + (up ? m_increment : -m_increment);
        // Rounded to a whole number: 5 stepped up by 0.25 gives 5.25 and so 5 again, which counts
        // as no change.
        next = QString::number(qint64(std::llround(double(stepped))));
    } else {
        bool ok = false;
        const double value = old.trimmed().toDouble(&ok);
        const double stepped = (ok ? value : 0.0) + double(up ? m_increment : -m_increment);
        // Fifteen digits keep binary rounding out of the text: 0.1 plus 0.2 shows as 0.3, not as
        // 0.30000000000000004.
        next = QString::number(stepped, 'g', 15);
    }
    m_stepping = false;
    if (next.compare(old, Qt::CaseInsensitive) == 0)
        return false;
    // Changes the editor's text and marks it modified; unlike CommitChoice, this method does not
    // write the cell itself.
    SetText(next);
    setModified(true);
    return true;
}

void TInplaceSpinEditor::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && mods == Qt::NoModifier) {
        // The key is consumed even when the cell cannot be changed, so Up and Down do not move the
        // grid's current cell.
        if (EditCanModify())
            Step(event->key() == Qt::Key_Up);
        event->accept();
        return;
    }
    TInplaceEditorList::keyPressEvent(event);
}

void TInplaceSpinEditor::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const QRect spin = SpinRect();
    if (event->button() != Qt::LeftButton || !spin.contains(point)) {
        TInplaceEditorList::mousePressEvent(event);
        return;
    }
    m_spinTracking = true;
    m_spinPressed = true;
    // The upper half, its middle line included, steps up.
    m_spinUp = point.y() <= spin.top() + spin.height() / 2;
    update(spin);
    // One step at once, the next after a pause, then quickly.
    Step(m_spinUp);
    // Set again for each press, because RepeatTick leaves the timer at the short interval.
    m_repeatTimer->setInterval(FirstRepeat);
    m_repeatTimer->start();
    event->accept();
}

void TInplaceSpinEditor::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_spinTracking) {
        TInplaceEditorList::mouseMoveEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const QRect spin = SpinRect();
    const bool inside = spin.contains(point);
    // Dragging to the other half while holding the button turns the direction of the steps that
    // follow.
    if (inside)
        m_spinUp = point.y() <= spin.top() + spin.height() / 2;
    if (inside != m_spinPressed) {
        m_spinPressed = inside;
        update(spin);
    }
    event->accept();
}

void TInplaceSpinEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_spinTracking) {
        TInplaceEditorList::mouseReleaseEvent(event);
        return;
    }
    // Nothing is left to apply: the steps were taken on the press and by the timer.
    StopTracking();
    event->accept();
}

void TInplaceSpinEditor::RepeatTick()
{
    m_repeatTimer->setInterval(NextRepeats);
    // Once the pointer has left the buttons the timer stops, and a new press is needed to start it
    // again.
    if (!m_spinPressed) {
        m_repeatTimer->stop();
        return;
    }
    // A step that changes nothing, as in a cell that cannot be modified, ends the repeat.
    if (!Step(m_spinUp))
        m_repeatTimer->stop();
}

// Shared by the release and the loss of focus. Stopping the timer is essential, since it would go
// on stepping the value by itself.
void TInplaceSpinEditor::StopTracking()
{
    m_spinTracking = false;
    m_spinPressed = false;
    m_repeatTimer->stop();
    update(SpinRect());
}

void TInplaceSpinEditor::focusOutEvent(QFocusEvent *event)
{
    // The release may not reach an editor that has lost the focus, so the repeat ends here.
    StopTracking();
    TInplaceEditorList::focusOutEvent(event);
}

void TInplaceSpinEditor::paintEvent(QPaintEvent *event)
{
    // Skips TInplaceEditorList on purpose, as its paintEvent would draw the drop-down button where
    // the spin buttons go.
    TInplaceEditor::paintEvent(event);
    QPainter painter(this);
    const QRect spin = SpinRect();
    const int middle = spin.top() + spin.height() / 2;
    // Both halves include the middle line. At a height of 20, upper covers rows 0 to 10 and lower
    // 10 to 19; DrawButtonFace leaves the bottom row free, so the upper face ends at 9 and the two
    // do not overlap.
    const QRect upper(spin.left(), spin.top(), spin.width(), middle - spin.top() + 1);
    const QRect lower(spin.left(), middle, spin.width(), spin.bottom() - middle + 1);
    DrawButtonFace(painter, upper, m_spinPressed && m_spinUp);
    DrawButtonFace(painter, lower, m_spinPressed && !m_spinUp);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    const QPoint cu = upper.center();
    // Small triangles, five pixels wide and three high, around the centre of each half.
    painter.drawPolygon(
        QPolygon({QPoint(cu.x(), cu.y() - 1), QPoint(cu.x() + 2, cu.y() + 1), QPoint(cu.x() - 2, cu.y() + 1)}));
    const QPoint cl = lower.center();
    painter.drawPolygon(
        QPolygon({QPoint(cl.x(), cl.y() + 1), QPoint(cl.x() + 2, cl.y() - 1), QPoint(cl.x() - 2, cl.y() - 1)}));
}

// --- installation

void InstallDropDownEditors()
{
    // A factory call makes a new editor for the grid it is given, with drop-downs and state of its
    // own.
    TGridEditing::SetEditorFactory(TEditorClass::List, [](TCustomVorGrid &grid) -> std::unique_ptr<IInplaceEditor> {
        return std::make_unique<TInplaceEditorList>(grid);
    });
    TGridEditing::SetEditorFactory(TEditorClass::Spin, [](TCustomVorGrid &grid) -> std::unique_ptr<IInplaceEditor> {
        return std::make_unique<TInplaceSpinEditor>(grid);
    });
}
