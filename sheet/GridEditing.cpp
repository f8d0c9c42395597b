#include "sheet/GridEditing.h"

#include <QWidget>

#include <map>

#include "sheet/InplaceEdit.h"
#include "sheet/VorGrids.h"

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

TGridEditing::TGridEditing(TCustomVorGrid &grid) : m_grid(grid) {}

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
        slot = found->second(m_grid);
    // The one-line editor stands in for the list and spin editors until
    // those are installed.
    if (!slot && (editorClass == TEditorClass::List || editorClass == TEditorClass::Spin))
        slot = std::make_unique<TInplaceEditor>(m_grid);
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

// --- decisions

bool TGridEditing::IsCellReadOnly(TCellInfo *cell)
{
    if (!cell)
        return true;
    const int row = cell->GetRow();
    const int col = cell->GetCol();
    const TGridDataBinding &seam = m_grid.Model().DataBinding();
    bool readOnly = cell->GetReadOnly() || !m_grid.HasOption(vgoEditing) || seam.IsReadOnlyDataCell(row, col) ||
                    seam.IsGroupLockedCell(row, col);
    if (m_grid.OnGetReadOnly)
        m_grid.OnGetReadOnly(&m_grid, row, col, readOnly);
    return readOnly;
}

bool TGridEditing::RefusedWithoutObject(int row, int col)
{
    const TGridDataBinding &seam = m_grid.Model().DataBinding();
    bool readOnly = seam.IsReadOnlyDataCell(row, col) || seam.IsGroupLockedCell(row, col);
    if (m_grid.OnGetReadOnly)
        m_grid.OnGetReadOnly(&m_grid, row, col, readOnly);
    const TCellType type = m_grid.DefaultCellType(row, col);
    return !m_grid.HasOption(vgoEditing) || IsMarkType(type) || type == ctHyperLink || type > ctMemo || readOnly;
}

bool TGridEditing::CanShowEditor() const
{
    return m_editorMode && m_grid.WindowExists() && (m_grid.HasOption(vgoAlwaysShowEditor) || m_grid.IsActiveControl());
}

QRect TGridEditing::EditorRect(int col, int row) const
{
    QRect rect;
    if (m_grid.GetCell(row, col))
        rect = m_grid.CellSpanRect(row, col);
    else if (m_grid.IsInvalidCell(row, col))
        return rect;
    else
        rect = m_grid.CellRect(row, col);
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
    if (m_grid.OnGetText)
        m_grid.OnGetText(&m_grid, cell->GetRow(), cell->GetCol(), text);
    m_grid.StripThousandSeparators(cell, text);
    if (m_grid.OnEditText)
        m_grid.OnEditText(&m_grid, cell->GetRow(), cell->GetCol(), text);
}

int TGridEditing::GetEditStyle(int col, int row)
{
    if (m_grid.IsInvalidCell(row, col))
        return 0;
    // A lookup field offers its lookup records whatever the cell's type.
    if (m_grid.Model().DataBinding().IsLookupCell(row, col))
        return 2;
    TCellInfo *cell = m_grid.EnsureCell(row, col);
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
    const int row = m_grid.GetCurrentRow();
    const int col = m_grid.GetCurrentCol();
    if (m_grid.IsInvalidCell(row, col))
        return;
    TCellInfo *cell = m_grid.GetCell(row, col);
    if (!cell) {
        if (RefusedWithoutObject(row, col))
            return;
        cell = m_grid.EnsureCell(row, col);
    }
    if (IsCellReadOnly(cell) || IsMarkType(cell->GetCellType()))
        return;
    m_grid.RedrawOldFocusCell();
    if (m_grid.focusPolicy() != Qt::NoFocus && m_grid.isEnabled() && m_grid.isVisible())
        m_grid.setFocus(Qt::OtherFocusReason);
    BeginEdit();
}

void TGridEditing::BeginEdit()
{
    int row = m_grid.GetCurrentRow();
    int col = m_grid.GetCurrentCol();
    if (m_grid.IsInvalidCell(row, col))
        return;
    TCellInfo *cell = m_grid.GetCell(row, col);
    if (!cell) {
        if (RefusedWithoutObject(row, col))
            return;
        cell = m_grid.EnsureCell(row, col);
    }
    // A covered cell is edited at its merge master.
    if (!cell->IsShownCell() && !m_grid.IsInvalidCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol())) {
        row = cell->GetMergeMasterRow();
        col = cell->GetMergeMasterCol();
        m_grid.CellSelection().SetCurrentQuiet(row, col);
        cell = m_grid.EnsureCell(row, col);
    }
    if (IsCellReadOnly(cell) || IsMarkType(cell->GetCellType()))
        return;
    TEditorKind kind = KindFor(cell->GetCellType());
    if (kind == TEditorKind::Rich && Factories().count(TEditorClass::Rich) == 0)
        return; // no rich-text editor installed: the cell is not edited in place
    if (kind == TEditorKind::Memo && Factories().count(TEditorClass::Memo) == 0)
        kind = TEditorKind::List; // the one-line editor serves the memo

    m_editorMode = true;
    m_editStartText = cell->GetText();
    m_pendingFieldText.clear();
    m_editorKind = kind;
    // A bound field's dataset enters edit state as the editor opens. One
    // that refuses leaves no half-open edit behind: its error goes to the
    // caller (a key or a click tells it).
    try {
        QString fieldText;
        if (m_grid.Model().DataMutation().BeginFieldEdit(row, col, fieldText))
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
    if (m_grid.OnShowEditor)
        m_grid.OnShowEditor(&m_grid, m_grid.GetCurrentRow(), m_grid.GetCurrentCol());
}

void TGridEditing::BeginEditWithKey(const QString &text)
{
    BeginEdit();
    if (!m_editorMode)
        return;
    TCellInfo *cell = m_grid.CurrentCell();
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
    if (!text.isEmpty() && m_grid.OnChange)
        m_grid.OnChange(&m_grid, m_grid.GetCurrentRow(), m_grid.GetCurrentCol());
}

void TGridEditing::ShowEditor()
{
    if (!CanShowEditor())
        return;
    TCellInfo *cell = m_grid.CurrentCell();
    if (!cell)
        return;
    const int row = m_grid.GetCurrentRow();
    const int col = m_grid.GetCurrentCol();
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
        IInplaceEditor *Editor;
        ~TUnbind()
        {
            Editor->Unbind();
            Editor->HideWindow();
        }
    } unbind{editor};
    CommitEditor();
}

void TGridEditing::HideEditor()
{
    if (!m_editorMode)
        return;
    m_editorMode = false;
    CommitAndHideEditor();
    m_editStartText.clear();
    m_pendingFieldText.clear();
    m_grid.RedrawOldFocusCell();
    if (m_grid.HasOption(vgoRowSelect))
        m_grid.UpdateRowSelect();
    else
        m_grid.DrawFocusCell();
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
    if (editor && editor->Widget()->isVisible() && editor->EditRow() == m_grid.GetCurrentRow() &&
        editor->EditCol() == m_grid.GetCurrentCol())
        editor->Reposition(EditorRect(m_grid.GetCurrentCol(), m_grid.GetCurrentRow()));
}

// --- commits

void TGridEditing::SetCellText(int col, int row, bool force, QString text)
{
    if (m_grid.IsInvalidCell(row, col))
        return;
    TCellInfo *cell = m_grid.EnsureCell(row, col);
    if (!IsCellReadOnly(cell)) {
        if (!m_liveEditChange && m_grid.OnSetText)
            m_grid.OnSetText(&m_grid, row, col, text);
        // Stored as it is: the cell's own setter would repaint, convert and
        // keep the formula list, which the commit does below once.
        cell->EnsureCellStyle();
        cell->SetStoredText(text);
        if (col == m_grid.GetSortIndicatorCol() && text != m_editStartText) {
            m_grid.SetSortIndicatorCol(-1);
            m_grid.InvalidateColumnTitleBar();
        }
    }
    if (!m_liveEditChange)
        m_grid.Model().InvalidateCellSpan(row, col);
    if (m_liveEditChange && !m_quietLiveCommit && m_grid.OnChange)
        m_grid.OnChange(&m_grid, row, col);
    m_pendingFieldText = text;
    // Typing only marks the text as waiting; the commit that ends the edit
    // (or a drop-down choice, forced) writes it.
    m_grid.Model().DataMutation().CommitFieldText(row, col, text, !m_liveEditChange || force);
    if (m_liveEditChange || text == m_editStartText)
        return;
    const bool wasFormula = TSheetModel::IsFormulaText(m_editStartText);
    const bool isFormula = TSheetModel::IsFormulaText(text);
    if (wasFormula && !isFormula)
        m_grid.RemoveFormulaCell(cell);
    if (isFormula)
        m_grid.AddFormulaCell(cell);
    m_grid.RecalcFormulas(false);
    if (m_grid.OnUpdateData)
        m_grid.OnUpdateData(&m_grid, row, col);
    if (m_grid.OnAfterEdit)
        m_grid.OnAfterEdit(&m_grid, row, col);
}

void TGridEditing::SetMemoText(int col, int row, bool force, const QString &text)
{
    SetCellText(col, row, force, text);
}

void TGridEditing::CommitRichText(int col, int row, const QByteArray &rtf)
{
    if (m_grid.IsInvalidCell(row, col) || m_showingEditor)
        return;
    TCellInfo *cell = m_grid.EnsureCell(row, col);
    if (!IsCellReadOnly(cell) && !m_liveEditChange)
        cell->SetRichTextBytes(rtf);
    if (m_liveEditChange) {
        if (m_grid.OnChange)
            m_grid.OnChange(&m_grid, row, col);
        return;
    }
    m_grid.Model().InvalidateCellSpan(row, col);
    const QByteArray stored = cell->GetRichText();
    if (stored.isEmpty() && m_editStartRichText.isEmpty())
        return;
    if (stored == m_editStartRichText)
        return;
    if (m_grid.OnUpdateData)
        m_grid.OnUpdateData(&m_grid, row, col);
    if (m_grid.OnAfterEdit)
        m_grid.OnAfterEdit(&m_grid, row, col);
}
