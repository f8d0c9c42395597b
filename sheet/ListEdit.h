#pragma once

#include <QCalendarWidget>
#include <QListWidget>
#include <QPointer>

#include <vector>

#include "model/SheetEvents.h"
#include "sheet/InplaceEdit.h"

class QTimer;
class TInplaceEditorList;

// How a list draws its items: the list itself, or the sheet's
// OnDrawComboItem, in items of one height or of the heights that
// OnMeasureComboItem gives each.
enum TListBoxStyle : quint8 { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

// The pick list of a combo cell: a window of its own beside the editor that
// never takes the focus (the editor keeps it and hands the list its keys).
// Typing selects the first item that begins with what was typed; a pause of
// more than 2 seconds starts a new search. It is the control that the
// owner-draw handlers are given.
class TPopupEditListbox : public QListWidget, public TObject
{
public:
    explicit TPopupEditListbox(TInplaceEditorList &editor);

    QString SearchText() const { return m_searchText; }
    // Adds a typed character at time (milliseconds); answers whether it was
    // taken by the search.
    bool TypeAhead(QChar key, qint64 time);

    // Pixels of an item: 11 until the editor sets the cell's; 0 leaves the
    // height to the list's font.
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int pixels);
    TListBoxStyle Style() const { return m_style; }
    void SetStyle(TListBoxStyle style);
    // The height of item index in pixels: as measured by OnMeasureComboItem
    // for lbOwnerDrawVariable, else ItemHeight.
    int ItemHeightOf(int index) const;
    // Asks OnMeasureComboItem for every item's height (lbOwnerDrawVariable;
    // after the items changed).
    void MeasureItems();
    // Draws item index into rect through OnDrawComboItem.
    void DrawItem(QPainter &painter, int index, const QRect &rect, TOwnerDrawState state);
    // The colour behind the items that are not chosen (the editor's when
    // it drops the list down).
    TColor GetColor() const { return m_color; }
    void SetColor(TColor color);
    // A line down (up) as the list's scroll bar arrow would move it.
    void ScrollLine(bool down);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TInplaceEditorList &m_editor;
    QString m_searchText;
    qint64 m_searchTime = 0;
    int m_itemHeight = 11;
    TListBoxStyle m_style = lbStandard;
    std::vector<int> m_measured;
    TColor m_color = clWindow;
};

// The month calendar of a date cell; choosing a day accepts it.
class TPopupMonthCalendar : public QCalendarWidget
{
public:
    explicit TPopupMonthCalendar(TInplaceEditorList &editor);
};

// The one-line editor with a button at its right edge: an ellipsis for
// button cells (and combo cells without items), a drop-down arrow for combo
// and date cells, which open a pick list or a month calendar below the
// editor (above it near the bottom of the screen). A choice from a drop-down
// commits through the grid at once.
class TInplaceEditorList : public TInplaceEditor
{
public:
    explicit TInplaceEditorList(TCustomVorGrid &grid);
    ~TInplaceEditorList() override;

    // 0 plain, 1 ellipsis button, 2 drop-down arrow.
    int EditStyle() const { return m_editStyle; }
    int ButtonWidth() const { return m_buttonWidth; }
    QRect ButtonRect() const;
    bool ListVisible() const { return m_listVisible; }
    bool Pressed() const { return m_pressed; }
    // The drop-down of the bound cell: the pick list, the calendar, the
    // lookup list or nil.
    QWidget *ActiveList() const { return m_activeList; }
    TPopupEditListbox *PickList() const { return m_pickList; }
    // The texts of a lookup field's records (the keys kept beside them).
    TPopupEditListbox *LookupList() const { return m_lookupList; }
    // The cell is bound to a lookup field whose key may be chosen.
    bool LookupMode() const { return m_lookupMode; }
    TPopupMonthCalendar *Calendar() const { return m_calendar; }
    int DropDownRows() const { return m_dropDownRows; }
    // The items of the bound cell (else of its column).
    QStringList Items() const;

    void UpdateContents() override;
    // Keeps the button area free of text.
    void BoundsChanged() override;
    void DropDown();
    void CloseUp(bool accept);
    bool DropDownShown() const override { return m_listVisible; }
    void ScrollDropDown(bool down) override;
    void DoEditButtonClick();
    // A choice from a drop-down: shown, then stored through the grid with
    // its events.
    void CommitChoice(const QString &text);
    // A record chosen from the lookup list: its key goes into the field's
    // key field, its text into the cell.
    void CommitLookup(const QString &key, const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // The width kept free at the right for the buttons.
    virtual int ReservedWidth() const { return m_editStyle != 0 ? m_buttonWidth : 0; }
    bool IsPickListCell() const;
    TCellType BoundType() const;

private:
    void EnsureDropDowns();
    void PaintButton(QPainter &painter);
    // The drop-down keys (Alt+Up/Down, Enter, Esc); true when used.
    bool DropDownKey(QKeyEvent *event);
    // Up and Down step through the pick list's items.
    bool StepItem(bool down);

    int m_editStyle = 0;
    int m_buttonWidth = 17;
    int m_dropDownRows = 7;
    bool m_listVisible = false;
    bool m_tracking = false;
    bool m_pressed = false;
    bool m_dblClickOutsideButton = true;
    QPointer<TPopupEditListbox> m_pickList;
    QPointer<TPopupMonthCalendar> m_calendar;
    QPointer<TPopupEditListbox> m_lookupList;
    bool m_lookupMode = false;
    // The keys of the lookup list's rows, and the key held when it opened.
    QStringList m_lookupKeys;
    QString m_lookupKey;
    QWidget *m_activeList = nullptr;
};

// The editor of spin cells: up and down halves at the right edge step the
// value by the cell's increment, at once, again after 400 ms and then every
// 100 ms while held; Up and Down keys step too.
class TInplaceSpinEditor : public TInplaceEditorList
{
public:
    explicit TInplaceSpinEditor(TCustomVorGrid &grid);
    ~TInplaceSpinEditor() override;

    void UpdateContents() override;
    long double Increment() const { return m_increment; }
    // One step up or down; false when the value could not change.
    bool Step(bool up);
    bool SpinPressed() const { return m_spinPressed; }
    bool SpinUp() const { return m_spinUp; }
    QTimer *RepeatTimer() const { return m_repeatTimer; }
    QRect SpinRect() const;

protected:
    int ReservedWidth() const override { return m_buttonWidth; }
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void RepeatTick();
    void StopTracking();
    bool IntegerValued() const;

    int m_buttonWidth = 17;
    bool m_spinTracking = false;
    bool m_spinPressed = false;
    bool m_spinUp = false;
    bool m_stepping = false;
    long double m_increment = 1.0L;
    QTimer *m_repeatTimer = nullptr;
};

// The grid's list and spin slots take these editors.
void InstallDropDownEditors();
