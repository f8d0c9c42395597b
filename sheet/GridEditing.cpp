#include "sheet/GridEditing.h"

#include <QWidget>

#include <map>

#include "model/SheetModel.h"
#include "sheet/GridSelection.h"

namespace {

// Sets a flag for a scope and clears it on every way out.
class TFlagScope
{
public:
    explicit TFlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = false; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &m_flag;
};

// Sets a flag for a scope and gives it back its value on every way out.
class TFlagRaise
{
public:
    explicit TFlagRaise(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~TFlagRaise() { m_flag = m_was; }
    TFlagRaise(const TFlagRaise &) = delete;
    TFlagRaise &operator=(const TFlagRaise &) = delete;

private:
    bool &m_flag;
    bool m_was;
};

std::map<TEditorClass, TGridEditing::TFactory> &Factories()
{
    static std::map<TEditorClass, TGridEditing::TFactory> factories;
    return factories;
}

bool IsMarkType(TCellType type)
{
    return type == ctCheckBox || type == ctRadioButton;
}

} // namespace

TGridEditing::TGridEditing(std::unique_ptr<IEditingView> view) : m_view(std::move(view)) {}

// The editors go with the grid without committing anything.
TGridEditing::~TGridEditing() = default;

void TGridEditing::SetEditorFactory(TEditorClass editorClass, TFactory factory)
{
    // An empty factory takes the class out again: its cells fall back as if
    // it had never been installed.
    if (!factory)
        Factories().erase(editorClass);
    else
        Factories()[editorClass] = std::move(factory);
}

bool TGridEditing::IsEditorWidget(const QWidget *widget) const
{
    if (!widget)
        return false;
    for (const auto &editor : m_editors) {
        if (editor && (editor->Widget() == widget || editor->Widget()->isAncestorOf(widget)))
            return true;
    }
    return false;
}

TEditorKind TGridEditing::KindFor(TCellType type)
{
    switch (type) {
    case ctRichEdit:
        return TEditorKind::Rich;
    case ctMemo:
        return TEditorKind::Memo;
    default:
        return TEditorKind::List;
    }
}

TEditorClass TGridEditing::ClassFor(TCellType type)
{
    switch (type) {
    case ctSpinEdit:
        return TEditorClass::Spin;
    case ctRichEdit:
        return TEditorClass::Rich;
    case ctMemo:
        return TEditorClass::Memo;
    default:
        return TEditorClass::List;
    }
}

IInplaceEditor *TGridEditing::EnsureEditor(TEditorKind kind, TEditorClass editorClass, bool &fresh)
{
    fresh = false;
    std::unique_ptr<IInplaceEditor> &slot = m_editors[size_t(kind)];
    if (slot && m_slotClasses[size_t(kind)] != editorClass)
        FreeEditor(kind);
    if (slot)
        return slot.get();
    const auto found = Factories().find(editorClass);
    if (found != Factories().end() && found->second)
        slot = m_view->MakeEditor(&found->second);
    // The one-line editor stands in for the list and spin editors until
    // those are installed.
    if (!slot && (editorClass == TEditorClass::List || editorClass == TEditorClass::Spin))
        slot = m_view->MakeEditor(nullptr);
    if (!slot)
        return nullptr;
    m_slotClasses[size_t(kind)] = editorClass;
    fresh = true;
    return slot.get();
}

void TGridEditing::FreeEditor(TEditorKind kind)
{
    std::unique_ptr<IInplaceEditor> &slot = m_editors[size_t(kind)];
    if (!slot)
        return;
    // The editor may be on the call stack (a key it passed on): its window
    // goes once control is back in the event loop.
    QWidget *widget = slot->Widget();
    widget->hide();
    widget->deleteLater();
    (void)slot.release();
}

int TGridEditing::CurrentRow() const
{
    return m_view->CellSelection().CurrentRow();
}

int TGridEditing::CurrentCol() const
{
    return m_view->CellSelection().CurrentCol();
}

TCellInfo *TGridEditing::CurrentCell()
{
    if (CurrentRow() < 0 || CurrentCol() < 0)
        return nullptr;
    return Sheet().EnsureCell(CurrentRow(), CurrentCol());
}

// --- decisions

bool TGridEditing::IsCellReadOnly(TCellInfo *cell)
{
    if (!cell)
        return true;
    const int row = cell->GetRow();
    const int col = cell->GetCol();
    const TGridDataBinding &seam = Sheet().DataBinding();
    bool readOnly = cell->GetReadOnly() || !Sheet().HasOption(vgoEditing) || seam.IsReadOnlyDataCell(row, col) ||
                    seam.IsGroupLockedCell(row, col);
    if (Sheet().Events().OnGetReadOnly)
        Sheet().Events().OnGetReadOnly(Sheet().Sender(), row, col, readOnly);
    return readOnly;
}

bool TGridEditing::RefusedWithoutObject(int row, int col)
{
    const TGridDataBinding &seam = Sheet().DataBinding();
    bool readOnly = seam.IsReadOnlyDataCell(row, col) || seam.IsGroupLockedCell(row, col);
    if (Sheet().Events().OnGetReadOnly)
        Sheet().Events().OnGetReadOnly(Sheet().Sender(), row, col, readOnly);
    const TCellType type = Sheet().DefaultCellType(row, col);
    return !Sheet().HasOption(vgoEditing) || IsMarkType(type) || type == ctHyperLink || type > ctMemo || readOnly;
}

bool TGridEditing::CanShowEditor() const
{
    return m_editorMode && m_view->EditorMayShow();
}

QRect TGridEditing::EditorRect(int col, int row) const
{
    if (Sheet().IsInvalidCell(row, col))
        return QRect();
    // The merged span of a cell object; the plain cell without one.
    QRect rect = m_view->CellSpanRect(row, col);
    // One pixel in from the cell's top-left line, never above or left of the
    // client area.
    rect.setLeft(qMax(rect.left(), 0) + 1);
    rect.setTop(qMax(rect.top(), 0) + 1);
    return rect;
}

void TGridEditing::EditorDisplayText(TCellInfo *cell, QString &text)
{
    if (!cell)
        return;
    if (Sheet().Events().OnGetText)
        Sheet().Events().OnGetText(Sheet().Sender(), cell->GetRow(), cell->GetCol(), text);
    Sheet().StripThousandSeparators(cell, text);
    if (Sheet().Events().OnEditText)
        Sheet().Events().OnEditText(Sheet().Sender(), cell->GetRow(), cell->GetCol(), text);
}

int TGridEditing::GetEditStyle(int col, int row)
{
    if (Sheet().IsInvalidCell(row, col))
        return 0;
    // A lookup field offers its lookup records whatever the cell's type.
    if (Sheet().DataBinding().IsLookupCell(row, col))
        return 2;
    TCellInfo *cell = Sheet().EnsureCell(row, col);
    switch (cell->GetCellType()) {
    case ctCombo:
    case ctDate:
        return 2;
    case ctButton:
        return 1;
    default:
        return 0;
    }
}

// --- the edit cycle

void TGridEditing::BeginEditCurrentCell()
{
    if (m_editorMode)
        return;
    const int row = CurrentRow();
    const int col = CurrentCol();
    if (Sheet().IsInvalidCell(row, col))
        return;
    TCellInfo *cell = Sheet().GetCell(row, col);
    if (!cell) {
        if (RefusedWithoutObject(row, col))
            return;
        cell = Sheet().EnsureCell(row, col);
    }
    if (IsCellReadOnly(cell) || IsMarkType(cell->GetCellType()))
        return;
    m_view->RedrawOldFocusCell();
    m_view->TakeFocus();
    BeginEdit();
}

void TGridEditing::BeginEdit()
{
    int row = CurrentRow();
    int col = CurrentCol();
    if (Sheet().IsInvalidCell(row, col))
        return;
    TCellInfo *cell = Sheet().GetCell(row, col);
    if (!cell) {
        if (RefusedWithoutObject(row, col))
            return;
        cell = Sheet().EnsureCell(row, col);
    }
    // A covered cell is edited at its merge master.
    if (!cell->IsShownCell() && !Sheet().IsInvalidCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol())) {
        row = cell->GetMergeMasterRow();
        col = cell->GetMergeMasterCol();
        m_view->CellSelection().SetCurrentQuiet(row, col);
        cell = Sheet().EnsureCell(row, col);
    }
    if (IsCellReadOnly(cell) || IsMarkType(cell->GetCellType()))
        return;
    TEditorKind kind = KindFor(cell->GetCellType());
    if (kind == TEditorKind::Rich && Factories().count(TEditorClass::Rich) == 0)
        return; // no rich-text editor installed: the cell is not edited in place
    if (kind == TEditorKind::Memo && Factories().count(TEditorClass::Memo) == 0)
        kind = TEditorKind::List; // the one-line editor serves the memo

    m_editorMode = true;
    m_editorTyped = false;
    m_editStartText = cell->GetText();
    m_pendingFieldText.clear();
    m_editorKind = kind;
    // A bound field's dataset enters edit state as the editor opens. One
    // that refuses leaves no half-open edit behind: its error goes to the
    // caller (a key or a click tells it).
    try {
        QString fieldText;
        if (Sheet().DataMutation().BeginFieldEdit(row, col, fieldText))
            m_pendingFieldText = fieldText;
    } catch (...) {
        m_editorMode = false;
        m_editStartText.clear();
        m_pendingFieldText.clear();
        throw;
    }
    if (kind == TEditorKind::Rich)
        m_editStartRichText = cell->GetRichText();
    {
        TFlagScope showing(m_showingEditor);
        ShowEditor();
    }
    if (Sheet().Events().OnShowEditor)
        Sheet().Events().OnShowEditor(Sheet().Sender(), CurrentRow(), CurrentCol());
}

void TGridEditing::BeginEditWithKey(const QString &text)
{
    BeginEdit();
    if (!m_editorMode)
        return;
    TCellInfo *cell = CurrentCell();
    if (cell && cell->GetCellType() == ctCombo && !cell->GetDirectInput())
        return; // the key is dropped: the pick list decides the text
    IInplaceEditor *editor = Editor(m_editorKind);
    if (!editor)
        return;
    if (m_editorKind == TEditorKind::List) {
        // Emptied without a change of its own: the typed key is the change.
        {
            TFlagScope loading(m_loadingEditor);
            editor->SetText(QString());
        }
        editor->TypeText(text);
        if (editor->Text().isEmpty() && cell && !cell->GetText().isEmpty()) {
            // A backspace, or a refused key: the cell still follows the
            // emptied editor, and the key's own OnChange below is its one.
            TFlagScope quiet(m_quietLiveCommit);
            EditorChanged();
        }
    } else {
        editor->CaretToEnd();
        editor->TypeText(text);
    }
    if (!text.isEmpty() && Sheet().Events().OnChange)
        Sheet().Events().OnChange(Sheet().Sender(), CurrentRow(), CurrentCol());
}

void TGridEditing::ShowEditor()
{
    if (!CanShowEditor())
        return;
    // However it ends, the sheet learns where the editor stands.
    struct TSync
    {
        TGridEditing &Editing;
        ~TSync() { Editing.SyncOpenEditor(); }
    } sync{*this};
    TCellInfo *cell = CurrentCell();
    if (!cell)
        return;
    const int row = CurrentRow();
    const int col = CurrentCol();
    const TEditorClass editorClass =
        m_editorKind == TEditorKind::List
            ? ClassFor(cell->GetCellType()) == TEditorClass::Spin ? TEditorClass::Spin : TEditorClass::List
        : m_editorKind == TEditorKind::Rich ? TEditorClass::Rich
                                            : TEditorClass::Memo;
    bool fresh = false;
    IInplaceEditor *editor = EnsureEditor(m_editorKind, editorClass, fresh);
    if (!editor)
        return;
    bool caretUnderMouse = false;
    if (fresh) {
        // A new editor knows the grid's last press as an old one would.
        editor->SetClickTime(m_lastClickTime);
        caretUnderMouse = editor->Load();
    } else if (editor->EditRow() != row || editor->EditCol() != col) {
        CommitAndHideEditor();
        if (!CanShowEditor())
            return;
        caretUnderMouse = editor->Load();
    }
    if (!CanShowEditor())
        return;
    editor->ShowAt(EditorRect(col, row));
    if (caretUnderMouse)
        editor->CaretUnderMouse();
}

void TGridEditing::CommitEditor()
{
    IInplaceEditor *editor = Editor(m_editorKind);
    if (editor && editor->IsBound())
        editor->Commit();
}

void TGridEditing::CommitAndHideEditor()
{
    IInplaceEditor *editor = Editor(m_editorKind);
    if (!editor)
        return;
    struct TUnbind
    {
        TGridEditing &Editing;
        IInplaceEditor *Editor;
        ~TUnbind()
        {
            Editor->Unbind();
            Editing.SyncOpenEditor();
            Editor->HideWindow();
        }
    } unbind{*this, editor};
    CommitEditor();
}

void TGridEditing::HideEditor()
{
    if (!m_editorMode)
        return;
    m_editorMode = false;
    CommitAndHideEditor();
    SyncOpenEditor();
    m_editStartText.clear();
    m_pendingFieldText.clear();
    m_view->RedrawOldFocusCell();
    if (Sheet().HasOption(vgoRowSelect))
        m_view->CellSelection().UpdateRowSelect();
    else
        m_view->DrawFocusCell();
}

void TGridEditing::CancelEdit()
{
    if (!m_editorMode)
        return;
    if (IInplaceEditor *editor = Editor(m_editorKind)) {
        TFlagScope loading(m_loadingEditor);
        editor->RestoreStartContent();
    }
    HideEditor();
}

void TGridEditing::EditorChanged()
{
    if (m_loadingEditor || !m_editorMode)
        return;
    m_editorTyped = true;
    IInplaceEditor *editor = Editor(m_editorKind);
    if (!editor || !editor->Widget()->isVisible())
        return;
    TFlagScope live(m_liveEditChange);
    CommitEditor();
}

void TGridEditing::RecordClickTime(qint64 time)
{
    m_lastClickTime = time;
    for (const auto &editor : m_editors) {
        if (editor)
            editor->SetClickTime(time);
    }
}

void TGridEditing::RepositionEditor()
{
    if (!m_editorMode)
        return;
    // Only a shown editor follows: one kept off screen stays there.
    IInplaceEditor *editor = Editor(m_editorKind);
    if (editor && editor->Widget()->isVisible() && editor->EditRow() == CurrentRow() &&
        editor->EditCol() == CurrentCol())
        editor->Reposition(EditorRect(CurrentCol(), CurrentRow()));
}

// --- the cell under the open editor

void TGridEditing::SyncOpenEditor()
{
    TSheetObserver *listener = m_view->Listener();
    if (!listener)
        return;
    TOpenEditorKind kind = TOpenEditorKind::None;
    int row = -1;
    int col = -1;
    if (IInplaceEditor *editor = OpenEditor(); editor && editor->IsBound()) {
        kind = m_editorKind == TEditorKind::Rich   ? TOpenEditorKind::Rich
               : m_editorKind == TEditorKind::Memo ? TOpenEditorKind::Memo
                                                   : TOpenEditorKind::Line;
        row = editor->EditRow();
        col = editor->EditCol();
    }
    Sheet().SetOpenEditor(listener, row, col, kind);
}

IInplaceEditor *TGridEditing::EditorOn(int row, int col) const
{
    IInplaceEditor *editor = OpenEditor();
    if (!editor || editor->EditRow() != row || editor->EditCol() != col)
        return nullptr;
    return editor;
}

void TGridEditing::CellChangedUnderEditor(int row, int col, TEditedProperty property)
{
    IInplaceEditor *editor = EditorOn(row, col);
    TCellInfo *cell = Sheet().GetCell(row, col);
    if (!editor || !cell)
        return;
    // What the cell makes the editor show is no edit of the user's: no live
    // commit, no OnChange.
    const TFlagRaise loading(m_loadingEditor);
    if (property != TEditedProperty::Text) {
        editor->CellChanged(property);
        return;
    }
    // The new text is what the edit starts from: an edit that ends with it
    // changed nothing, and Esc comes back to it.
    if (m_editorKind == TEditorKind::Rich) {
        if (cell->GetCellType() != ctRichEdit)
            return;
        editor->CellChanged(property);
        m_editStartRichText = editor->Rtf();
    } else {
        m_editStartText = cell->GetStoredText();
        editor->CellChanged(property);
    }
}

bool TGridEditing::EditorTextOf(int row, int col, QString &text) const
{
    // A loading editor holds nothing yet: the cell answers for itself.
    IInplaceEditor *editor = EditorOn(row, col);
    if (!editor || m_loadingEditor || !editor->Widget()->isVisible())
        return false;
    text = editor->Text();
    return true;
}

bool TGridEditing::EditorRtfOf(int row, int col, QByteArray &rtf) const
{
    IInplaceEditor *editor = EditorOn(row, col);
    if (!editor || m_editorKind != TEditorKind::Rich || m_loadingEditor || !editor->Widget()->isVisible())
        return false;
    rtf = editor->Rtf();
    return true;
}

// --- commits

void TGridEditing::SetCellText(int col, int row, bool force, QString text)
{
    if (Sheet().IsInvalidCell(row, col))
        return;
    TCellInfo *cell = Sheet().EnsureCell(row, col);
    if (!IsCellReadOnly(cell)) {
        if (!m_liveEditChange && Sheet().Events().OnSetText)
            Sheet().Events().OnSetText(Sheet().Sender(), row, col, text);
        // Stored as it is: the cell's own setter would repaint, convert and
        // keep the formula list, which the commit does below once.
        cell->EnsureCellStyle();
        cell->SetStoredText(text);
        if (col == Sheet().GetSortIndicatorCol() && text != m_editStartText) {
            Sheet().SetSortIndicatorCol(-1);
            Sheet().InvalidateColumnTitleBar();
        }
    }
    if (!m_liveEditChange)
        Sheet().InvalidateCellSpan(row, col);
    if (m_liveEditChange && !m_quietLiveCommit && Sheet().Events().OnChange)
        Sheet().Events().OnChange(Sheet().Sender(), row, col);
    m_pendingFieldText = text;
    // Typing only marks the text as waiting; the commit that ends the edit
    // (or a drop-down choice, forced) writes it.
    Sheet().DataMutation().CommitFieldText(row, col, text, !m_liveEditChange || force);
    if (m_liveEditChange || text == m_editStartText)
        return;
    const bool wasFormula = TSheetModel::IsFormulaText(m_editStartText);
    const bool isFormula = TSheetModel::IsFormulaText(text);
    if (wasFormula && !isFormula)
        Sheet().Formulas().Remove(cell);
    if (isFormula)
        Sheet().Formulas().Add(cell);
    Sheet().RecalcFormulas(false);
    if (Sheet().Events().OnUpdateData)
        Sheet().Events().OnUpdateData(Sheet().Sender(), row, col);
    if (Sheet().Events().OnAfterEdit)
        Sheet().Events().OnAfterEdit(Sheet().Sender(), row, col);
}

void TGridEditing::SetMemoText(int col, int row, bool force, const QString &text)
{
    SetCellText(col, row, force, text);
}

void TGridEditing::CommitRichText(int col, int row, const QByteArray &rtf)
{
    if (Sheet().IsInvalidCell(row, col) || m_showingEditor)
        return;
    TCellInfo *cell = Sheet().EnsureCell(row, col);
    if (!IsCellReadOnly(cell) && !m_liveEditChange)
        cell->SetRichTextBytes(rtf);
    if (m_liveEditChange) {
        if (Sheet().Events().OnChange)
            Sheet().Events().OnChange(Sheet().Sender(), row, col);
        return;
    }
    Sheet().InvalidateCellSpan(row, col);
    const QByteArray stored = cell->GetRichText();
    if (stored.isEmpty() && m_editStartRichText.isEmpty())
        return;
    if (stored == m_editStartRichText)
        return;
    if (Sheet().Events().OnUpdateData)
        Sheet().Events().OnUpdateData(Sheet().Sender(), row, col);
    if (Sheet().Events().OnAfterEdit)
        Sheet().Events().OnAfterEdit(Sheet().Sender(), row, col);
}
