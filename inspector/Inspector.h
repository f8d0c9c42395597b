#pragma once

#include "inspector/InspectorValues.h"
#include "platform/fonts/FontData.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Canvas;
class QToolButton;
class TInspector;
class TPopupListBox;

// The in-place edit of the selected row: borderless, it covers the row's value.
class TEditex : public QLineEdit
{
public:
    TEditex(TInspector *inspector, QWidget *parent);

    // The text the edit had when its row was selected.
    QString EntryText;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    TInspector *m_inspector;
};

// The two-column property list of the designer: a caption per row on the
// left, the row's value as text on the right. One row at a time is selected
// and carries the in-place edit, an optional "..." button running the host's
// editor and an optional arrow opening a drop list. The control knows nothing
// of what the rows stand for: the host adds rows, reacts to OnChange by
// reading the typed value back, and writes values in by name.
//
// Coordinates are client (viewport) pixels; row i's top is
// ScrollTop + i * RowHeight.
class TInspector : public QAbstractScrollArea
{
public:
    explicit TInspector(QWidget *parent = nullptr);
    ~TInspector() override;

    void AddProperty(const QString &name, const QVariant &value, TPropKinds kind, const QStringList &names = {},
                     const std::optional<QVariantList> &values = std::nullopt, std::function<void()> editorMethod = {},
                     const QVariant &defaultValue = {}, bool collapsed = false, const QString &caption = {});
    void InsertProperty(int index, const QString &name, const QVariant &value, TPropKinds kind,
                        const QStringList &names = {}, const std::optional<QVariantList> &values = std::nullopt,
                        std::function<void()> editorMethod = {}, const QVariant &defaultValue = {},
                        bool collapsed = false, const QString &caption = {});
    // Ignored outside 0..Count()-1.
    void DeleteProperty(int index);
    void Clear();

    void BeginUpdate();
    void EndUpdate();

    // The first row whose trimmed name equals name (any case) takes the value
    // by its kind's rules; no event, no repaint (callers follow with
    // RefreshRows). A name that no row has is ignored.
    void SetValueByName(const QString &name, const QVariant &value);
    QVariant GetValue(int index) const;
    QString GetValueText(int index) const;
    int Count() const { return int(m_props.size()); }

    void SelectRow(int index);
    // Reselects the row selected last (row 0 when it is gone) and repaints.
    void RefreshRows();
    // Applies a pending edit.
    void Commit();
    // Gives a collapsed control its height at creation back.
    void Restore();

    // Row names by row index.
    const QStringList &PropNames() const { return m_propNames; }
    const TProp *GetProp(int index) const;
    // The caption shown for a row (its name when it has none).
    QString GetCaption(int index) const;
    int GetSelectedIndex() const { return m_selectedIndex; }
    int GetRowHeight() const { return m_rowHeight; }
    int GetNameColumnWidth() const { return m_nameColumnWidth; }
    void SetNameColumnWidth(int width);
    // Pixel offset of row 0: zero or negative.
    int GetScrollTop() const { return m_scrollTop; }
    // Scrolls by whole rows (positive: down), as the mouse wheel does.
    void ScrollLines(int lines);
    const FontData &GetFontData() const { return m_font; }
    void SetFontData(const FontData &font);

    // Draws the rows onto canvas, in client pixels.
    void PaintRows(Canvas &canvas) const;

    // The arrow: opens the drop list of the selected row, or closes it.
    void DropDown();
    // What a double-click on the value does for the selected row's kind.
    void DoubleClickAction();
    // The "..." action of the selected row.
    void EditorAction();

    TEditex *Editor() const { return m_edit; }
    QToolButton *EditorButton() const { return m_editorButton; }
    QToolButton *ListButton() const { return m_listButton; }
    TPopupListBox *PopupList() const { return m_popup.get(); }

    // A row's Text was changed through the control; the handler reads the
    // row's name from PropNames and its value through GetValue. A handler
    // that throws leaves the row with its previous text.
    std::function<void(int index)> OnChange;
    // The user toggled group row index; collapsed arrives as the row's flag
    // and the row keeps what the handler leaves in it.
    std::function<void(TInspector *sender, int index, const QString &name, bool &collapsed)> OnExpand;
    // Asked with the trimmed row name before its drop list opens; itemHeight
    // arrives as 13 and extraWidth as 0.
    std::function<void(TInspector *sender, const QString &name, int &itemHeight, int &extraWidth)> OnMeasureItem;
    // List rows only: draws the left part of a drop-list item; textOffset
    // arrives as 0 and moves the item's text right.
    std::function<void(TInspector *sender, Canvas &canvas, const QString &name, const TProp &prop, int itemIndex,
                       bool selected, const QRect &rect, int &textOffset)>
        OnDrawItem;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class TEditex;

    struct RebuildScope;

    TProp MakeProp(const QVariant &value, TPropKinds kind, const QStringList &names,
                   const std::optional<QVariantList> &values, std::function<void()> editorMethod,
                   const QVariant &defaultValue, bool collapsed) const;
    void Select(int index, bool rememberName);
    void ApplyValue(const QString &text);
    // An empty edit on a row without the string bit takes back its entry text.
    void RestoreEmptyEdit();
    void PlaceEditor();
    void HideEditor();
    void ScrollIntoView(int index);
    void UpdateScrollRange();
    void RebuildStrip();
    void RepaintRowBand(int index);
    int FirstVisibleRow() const;
    int LastVisibleRow() const;
    int RowAt(int y) const;
    bool InGroupBox(int row, QPoint pos) const;
    void ToggleGroup(int row);
    void PickFromList(int item);
    void EditKey(QKeyEvent *event, bool &handled);
    void EditPressed();
    void EditExited();
    bool ValueIsDefault(const TProp &prop) const;
    void PaintRow(Canvas &canvas, int index) const;

    std::vector<std::unique_ptr<TProp>> m_props; // parallel to m_propNames
    QStringList m_propNames;
    QStringList m_captions;
    int m_selectedIndex = -1;
    QString m_lastSelectedName;
    int m_rowHeight = 16;
    int m_nameColumnWidth = 80;
    int m_scrollTop = 0;
    int m_updateCount = 0;
    bool m_rebuilding = false; // no painting and no commits while rows are rebuilt
    bool m_selecting = false;  // OnChange runs: no row changes selection
    bool m_committing = false;
    bool m_dragging = false;   // the column divider follows the mouse
    bool m_notShown = true;    // the scroll range waits for the first showing
    QElapsedTimer m_lastPress; // the last press on the control, for double-clicks into the edit
    int m_createdHeight = 300;
    FontData m_font;

    TEditex *m_edit = nullptr;
    QToolButton *m_editorButton = nullptr;
    QToolButton *m_listButton = nullptr;
    // A top-level window: owned here, not by the widget tree.
    std::unique_ptr<TPopupListBox> m_popup;
    QImage m_expandGlyph;
    QImage m_closeGlyph;
    QImage m_lineGlyph;
    QImage m_strip; // the separator under a row: Line tiled over the client width
};
