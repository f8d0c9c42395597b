#pragma once

#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <memory>

#include "model/GridTypes.h"
#include "sheet/InplaceEditor.h"

class QWidget;
class TCellInfo;
class TCustomVorGrid;
class TGridSelection;
class TSheetModel;
class TSheetObserver;

// Makes the editor of a class for a grid; nil when there is none (yet).
using TInplaceEditorFactory = std::function<std::unique_ptr<IInplaceEditor>(TCustomVorGrid &grid)>;

// What the edit cycle needs of the view it serves: the sheet, the view's
// current cell, and what only the control has: where a cell shows, whether
// an editor may show on it now, its focus and focus look, and the editors,
// which are its child windows. The control's side lives with its input code
// (VorGrid_Interaction.cpp).
class IEditingView
{
public:
    virtual ~IEditingView() = default;
    virtual TSheetModel &Model() = 0;
    // The view as the sheet's listener: the sheet knows the open editor by
    // it, and asks and tells it about the cell under the editor. Nil for a
    // view that does not listen: the sheet then knows none of its editors.
    virtual TSheetObserver *Listener() { return nullptr; }
    virtual TGridSelection &CellSelection() = 0;
    // Client rectangle of a cell's whole merged span as it shows; the plain
    // cell rectangle without a cell object.
    virtual QRect CellSpanRect(int row, int col) const = 0;
    // The control stands (is not being destroyed) and an editor may show on
    // it: with vgoAlwaysShowEditor, or while it or a widget inside it has
    // the focus.
    virtual bool EditorMayShow() const = 0;
    // The control takes the focus when it accepts one and is enabled and
    // shown.
    virtual void TakeFocus() = 0;
    virtual void RedrawOldFocusCell() = 0;
    virtual void DrawFocusCell() = 0;
    // An editor for the control's cells made by factory; the one-line editor
    // when factory is nil.
    virtual std::unique_ptr<IInplaceEditor> MakeEditor(const TInplaceEditorFactory *factory) = 0;
};

// The edit cycle of a sheet control, seen from the grid: whether the
// current cell may be edited, the editor its type takes, loading and
// placing it, writing the text back into the cell (at once while the user
// types, and when the edit ends) with its events, and hiding it.
//
// Event order: an edit that ends with a changed text raises OnSetText,
// OnUpdateData, OnAfterEdit; one that ends with the text it began with only
// OnSetText. Each change inside the editor raises OnChange, the cell's text
// following silently. Texts stay wide strings all the way.
class TGridEditing
{
public:
    using TFactory = TInplaceEditorFactory;

    explicit TGridEditing(std::unique_ptr<IEditingView> view);
    ~TGridEditing();
    TGridEditing(const TGridEditing &) = delete;
    TGridEditing &operator=(const TGridEditing &) = delete;

    // Installs the editors of later kinds (drop-down, spin, memo, rich
    // text) for every grid. Without one, the one-line editor serves the
    // list and spin slots and the memo; rich-text cells are not edited in
    // place.
    static void SetEditorFactory(TEditorClass editorClass, TFactory factory);

    // --- state
    bool EditorMode() const { return m_editorMode; }
    // The mode alone, without an editor (code that only closes edits).
    void SetEditorModeQuiet(bool on) { m_editorMode = on; }
    TEditorKind EditorKind() const { return m_editorKind; }
    // The editor in a slot (nil before its first use).
    IInplaceEditor *Editor(TEditorKind kind) const { return m_editors[size_t(kind)].get(); }
    // The editor of the edit in progress (nil without one).
    IInplaceEditor *OpenEditor() const { return m_editorMode ? Editor(m_editorKind) : nullptr; }
    bool IsEditorWidget(const QWidget *widget) const;
    const QString &EditStartText() const { return m_editStartText; }
    // The user has changed the open editor's content since the edit began
    // (typing, a paste, a choice); an editor a click opened holds none yet.
    bool EditorTyped() const { return m_editorMode && m_editorTyped; }
    const QString &PendingFieldText() const { return m_pendingFieldText; }
    const QByteArray &EditStartRichText() const { return m_editStartRichText; }
    bool LiveEditChange() const { return m_liveEditChange; }
    // Set while a drop-down choice commits through the grid.
    void SetLiveEditChange(bool on) { m_liveEditChange = on; }
    bool LoadingEditor() const { return m_loadingEditor; }
    void SetLoadingEditor(bool on) { m_loadingEditor = on; }
    bool ShowingEditor() const { return m_showingEditor; }

    // --- the edit cycle
    void BeginEditCurrentCell();
    void BeginEdit();
    // Opens the edit and types text into the editor (a one-line editor
    // starts empty, a memo or rich text goes on at its end).
    void BeginEditWithKey(const QString &text);
    void ShowEditor();
    void HideEditor();
    void CommitEditor();
    void CommitAndHideEditor();
    // Esc: the editor gets back what it started with, which the ordinary
    // commit then stores.
    void CancelEdit();
    // A change inside an editor (each keystroke, a paste, a choice).
    void EditorChanged();
    // The grid's last left-button press, for the editors' double clicks.
    void RecordClickTime(qint64 time);
    // Keeps an open editor over its cell after the view moved.
    void RepositionEditor();

    // --- the cell under the open editor (the sheet asks and tells)
    // A value of (row, col) that the open editor shows changed.
    void CellChangedUnderEditor(int row, int col, TEditedProperty property);
    // What the editor open and shown over (row, col) holds: its text (rich
    // text as plain text), its RTF; false for any other cell.
    bool EditorTextOf(int row, int col, QString &text) const;
    bool EditorRtfOf(int row, int col, QByteArray &rtf) const;

    // --- commits
    void SetCellText(int col, int row, bool force, QString text);
    // The same for the memo (events name the memo's bound cell).
    void SetMemoText(int col, int row, bool force, const QString &text);
    // Stores the rich editor's RTF into the cell.
    void CommitRichText(int col, int row, const QByteArray &rtf);

    // --- decisions
    bool IsCellReadOnly(TCellInfo *cell);
    bool CanShowEditor() const;
    QRect EditorRect(int col, int row) const;
    void EditorDisplayText(TCellInfo *cell, QString &text);
    // 0 no button, 1 an ellipsis button, 2 a drop-down arrow.
    int GetEditStyle(int col, int row);

private:
    // The slot a cell type edits in, and the class its editor must have.
    static TEditorKind KindFor(TCellType type);
    static TEditorClass ClassFor(TCellType type);
    // The cell at the current position refuses an edit before it has an
    // object (its column decides).
    bool RefusedWithoutObject(int row, int col);
    IInplaceEditor *EnsureEditor(TEditorKind kind, TEditorClass editorClass, bool &fresh);
    void FreeEditor(TEditorKind kind);
    // The view's current cell (-1, -1 without one), and its object, made
    // when missing; nil without a current cell.
    int CurrentRow() const;
    int CurrentCol() const;
    TCellInfo *CurrentCell();
    TSheetModel &Sheet() const { return m_view->Model(); }
    // Tells the sheet where the editor is open now (nowhere without an
    // edit or while the editor is unbound).
    void SyncOpenEditor();
    // The editor open over (row, col); nil for any other cell.
    IInplaceEditor *EditorOn(int row, int col) const;

    std::unique_ptr<IEditingView> m_view;
    bool m_editorMode = false;
    TEditorKind m_editorKind = TEditorKind::List;
    std::array<std::unique_ptr<IInplaceEditor>, 3> m_editors;
    std::array<TEditorClass, 3> m_slotClasses{TEditorClass::List, TEditorClass::Rich, TEditorClass::Memo};
    QString m_editStartText;
    QString m_pendingFieldText;
    QByteArray m_editStartRichText;
    bool m_liveEditChange = false;
    bool m_editorTyped = false;
    // A live commit that raises no OnChange of its own: the key that opened
    // the edit raises the one change.
    bool m_quietLiveCommit = false;
    bool m_showingEditor = false;
    bool m_loadingEditor = false;
    qint64 m_lastClickTime = 0;
};
