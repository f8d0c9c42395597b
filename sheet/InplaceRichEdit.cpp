/*
 * Edits a rich-text cell in place with a control laid over it. Load binds the editor to the grid's
 * current cell, copies the cell's look and limits and then its RTF; Commit hands RTF back to the
 * grid's editing object. In between, a key goes through the shared navigation rules, then the
 * character filter, and then to the control. Loading RTF and reapplying the line spacing raise the
 * editing object's loading flag, so that OnChange does not report them as edits. The rich-text and
 * memo editors are also registered here.
 */
#include "sheet/InplaceRichEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextCursor>

#include "platform/Color.h"
#include "platform/Dpi.h"
#include "platform/fonts/FontMapper.h"
#include "richtext/CellRichEdit.h"
#include "sheet/GridEditing.h"
#include "sheet/GridMouse.h"
#include "sheet/InplaceMemo.h"
#include "sheet/KeyText.h"
#include "sheet/MultiLineEditKeys.h"
#include "sheet/VorGrids.h"

TInplaceRichEdit::TInplaceRichEdit(TCustomVorGrid &grid) : TVorRichEdit(&grid), m_grid(grid)
{
    SetBorderStyle(bsNone);
    SetScrollBars(ssVertical);
    setFocusPolicy(Qt::ClickFocus); // not a tab stop
    // A part of the sheet, never one of its embedded controls.
    TCustomVorGrid::MarkGridOwned(this);
    // Off screen until an edit places it.
    setGeometry(0, -1000, 10, 10);
    hide();
    // A change counts as an edit only while a cell is bound and no load is running. Without the
    // flag test, filling the editor could be taken for typing.
    OnChange = [this](TVorCustomRichEdit *) {
        if (IsBound() && !m_grid.Editing().LoadingEditor())
            m_grid.Editing().EditorChanged();
    };
    OnSelectionChange = [this](TVorCustomRichEdit *) {
        if (IsBound() && m_grid.OnRichEditSelectionChange)
            m_grid.OnRichEditSelectionChange(&m_grid);
    };
}

TInplaceRichEdit::~TInplaceRichEdit() = default;

void TInplaceRichEdit::Bind(int row, int col)
{
    m_editRow = row;
    m_editCol = col;
}

// Null when the grid calls the bound position invalid; CellChanged and UpdateContents then do
// nothing.
TCellInfo *TInplaceRichEdit::BoundCell() const
{
    if (m_grid.IsInvalidCell(m_editRow, m_editCol))
        return nullptr;
    return m_grid.EnsureCell(m_editRow, m_editCol);
}

// --- loading and committing

bool TInplaceRichEdit::Load()
{
    TCellInfo *cell = m_grid.CurrentCell();
    if (!cell)
        return false;
    // Bind comes first, because BoundCell and UpdateContents find the cell through the bound row
    // and column.
    Bind(m_grid.GetCurrentRow(), m_grid.GetCurrentCol());
    cell = BoundCell();
    SetColor(cell->GetBackColor());
    SetFont(cell->HasFont() ? cell->GetFont() : m_grid.GetFont());
    SetWordWrap(cell->GetWordWrap());
    SetMaxLength(cell->GetMaxLength());
    SetDirectInput(cell->GetDirectInput());
    SetReadOnly(m_grid.IsCellReadOnly(cell));
    UpdateContents();
    // After UpdateContents, so that the caret lands behind the text just loaded.
    Deselect();
    return false;
}

void TInplaceRichEdit::LoadContent(const QByteArray &rtf)
{
    TGridEditing &editing = m_grid.Editing();
    // The old value is kept and put back, so a load started inside a longer load leaves the outer
    // flag raised.
    const bool wasLoading = editing.LoadingEditor();
    editing.SetLoadingEditor(true);
    // Restores the flag however the function is left, by an exception too.
    struct TRestore
    {
        TGridEditing &Editing;
        bool Was;
        ~TRestore() { Editing.SetLoadingEditor(Was); }
    } restore{editing, wasLoading};
    // These bytes and the cleared modified flag belong together: Rtf() returns them unchanged
    // until the user edits something.
    m_loadedRtf = rtf;
    if (rtf.isEmpty())
        Clear();
    else
        TCellRichEditView(*this).LoadRtf(rtf);
    SetModified(false);
}

void TInplaceRichEdit::CellChanged(TEditedProperty property)
{
    TCellInfo *cell = BoundCell();
    if (!cell)
        return;
    switch (property) {
    case TEditedProperty::Text: {
        // The plain text in the editor's default format becomes the content
        // the edit starts from.
        TVorRichEdit::SetText(cell->GetStoredText());
        // Rtf() answers from m_loadedRtf while the editor is unmodified. If it still held the old
        // content here, the next commit would write that back over the new text.
        m_loadedRtf = TCellRichEditView(*this).SaveRtf();
        SetModified(false);
        break;
    }
    case TEditedProperty::BackColor:
        SetColor(cell->GetBackColor());
        break;
    case TEditedProperty::MaxLength:
        SetMaxLength(cell->GetMaxLength());
        break;
    case TEditedProperty::WordWrap:
        SetWordWrap(cell->GetWordWrap());
        break;
    case TEditedProperty::PasswordChar:
    case TEditedProperty::Mask:
    case TEditedProperty::Font:
        break;
    }
}

void TInplaceRichEdit::UpdateContents()
{
    if (TCellInfo *cell = BoundCell())
        LoadContent(cell->GetRichText());
}

QByteArray TInplaceRichEdit::Rtf()
{
    if (!GetModified())
        return m_loadedRtf;
    return TCellRichEditView(*this).SaveRtf();
}

void TInplaceRichEdit::Commit()
{
    // CommitRichText takes the column before the row, the reverse of Bind.
    if (IsBound())
        m_grid.Editing().CommitRichText(m_editCol, m_editRow, Rtf());
}

void TInplaceRichEdit::RestoreStartContent()
{
    // Going through LoadContent leaves the editor unmodified, so a later Commit writes the start
    // content as it was.
    LoadContent(m_grid.Editing().EditStartRichText());
}

void TInplaceRichEdit::TypeText(const QString &text)
{
    // The text arrives as key events, so it meets the same navigation and character checks as real
    // typing.
    MultiLineEdit::TypeTextAsKeys(text, [this](QKeyEvent *event) { keyPressEvent(event); });
}

void TInplaceRichEdit::Deselect()
{
    MultiLineEdit::MoveCaretToEnd(*this);
}

void TInplaceRichEdit::CaretUnderMouse()
{
    // The mouse position is in grid coordinates. mapFrom needs the grid to be an ancestor of the
    // viewport, which the parent given in the constructor ensures.
    MultiLineEdit::MoveCaretTo(*this, viewport()->mapFrom(&m_grid, m_grid.Mouse().CursorPos()));
}

bool TInplaceRichEdit::CanModify() const
{
    return MultiLineEdit::CanModifyCell(m_grid, BoundCell());
}

void TInplaceRichEdit::InsertReference(const QString &name)
{
    if (CanModify())
        SetSelText(name);
}

// --- the window over the cell

void TInplaceRichEdit::BoundsChanged()
{
    // Both corners are inclusive. An editor of 100 by 20 gets the area from (2, 2) to (97, 19):
    // two free pixels at the left, top and right, none at the bottom.
    SetTextRect(QRect(QPoint(2, 2), QPoint(width() - 2 - 1, height() - 1)));
}

void TInplaceRichEdit::ApplyLineSpacing()
{
    // The spacing is the sheet's look, not an edit: no change reaches the
    // cell and the editor stays unmodified, with its caret where it was.
    TGridEditing &editing = m_grid.Editing();
    const bool wasLoading = editing.LoadingEditor();
    editing.SetLoadingEditor(true);
    const bool modified = GetModified();
    const int position = GetSelStart();
    const int length = GetSelLength();
    SetRichEditLineSpacing(*this, m_grid.GetRTFLineSpaceTwips());
    // Start before length, since the length counts from the start.
    SetSelStart(position);
    SetSelLength(length);
    // Put back after the spacing call, which may mark the text as changed. Otherwise Rtf() would
    // write out anew a text nobody edited.
    SetModified(modified);
    editing.SetLoadingEditor(wasLoading);
}

void TInplaceRichEdit::ShowAt(const QRect &rect)
{
    // An empty rectangle leaves the bounds alone but still reaches ShowOver. The geometry is set
    // first, because BoundsChanged reads the new width and height.
    if (!rect.isEmpty()) {
        setGeometry(rect);
        BoundsChanged();
        ApplyLineSpacing();
    }
    MultiLineEdit::ShowOver(m_grid, *this, rect);
}

void TInplaceRichEdit::HideWindow()
{
    MultiLineEdit::Hide(m_grid, *this);
}

void TInplaceRichEdit::Reposition(const QRect &rect)
{
    // Unchanged or empty bounds do nothing, so repeated calls while the sheet scrolls cost no
    // repaint.
    if (geometry() != rect && !rect.isEmpty()) {
        setGeometry(rect);
        BoundsChanged();
        show();
        update();
    }
}

// --- clipboard, as the cell allows

void TInplaceRichEdit::CutToClipboard()
{
    // Both must hold: the cell can be changed, and it takes direct input. Otherwise the call does
    // nothing, as in the two methods below.
    if (CanModify() && m_directInput)
        TVorRichEdit::CutToClipboard();
}

void TInplaceRichEdit::PasteFromClipboard()
{
    if (CanModify() && m_directInput)
        TVorRichEdit::PasteFromClipboard();
}

void TInplaceRichEdit::ClearSelection()
{
    if (CanModify() && m_directInput)
        TVorRichEdit::ClearSelection();
}

// --- keys and mouse

bool TInplaceRichEdit::event(QEvent *event)
{
    // The grid gets the first look at a paste key, before the control can act on it.
    if (m_grid.TakeEditorPasteKey(event))
        return true;
    // Tab and Shift+Tab belong to the sheet, not to focus chaining.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return TVorRichEdit::event(event);
}

void TInplaceRichEdit::keyPressEvent(QKeyEvent *event)
{
    // Accepted at the start, so that the early returns below do not let Qt offer the same key to
    // the parent grid.
    event->accept();
    const int length = TextLength();
    const int start = GetSelStart();
    const int selected = GetSelLength();
    MultiLineEdit::TCaret caret;
    // For a text of 10 characters, a bare caret at 10 is at the right and one at 0 at the left.
    // With all 10 selected both hold; with 4 to 10 selected neither does. In an empty text both
    // hold.
    caret.AtRight = start + selected == length && (selected == 0 || start == 0);
    caret.AtLeft = start == 0 && (selected == 0 || selected == length);
    // An event with key code 0 names no key to navigate by and goes on to the character filter.
    if (event->key() != 0 &&
        MultiLineEdit::HandleNavigationKey(m_grid, event, caret, CanModify(), [this] { Deselect(); }))
        return;
    if (!IsBound())
        return;
    const QChar typed = TypedCharacter(event);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter is checked as a carriage return even when TypedCharacter gives null, as it does with
    // Alt held. Keys that type nothing skip the filter.
    if (!typed.isNull() || enter) {
        if (!MultiLineEdit::AllowCharacter(m_grid, event, enter ? QChar(u'\r') : typed, CanModify(), m_directInput))
            return;
    }
    TVorRichEdit::keyPressEvent(event);
}

void TInplaceRichEdit::keyReleaseEvent(QKeyEvent *event)
{
    TVorRichEdit::keyReleaseEvent(event);
    // The grid sees the release too, after the control has handled it.
    QCoreApplication::sendEvent(&m_grid, event);
}

void TInplaceRichEdit::mousePressEvent(QMouseEvent *event)
{
    // A press that pairs with the time given to SetClickTime is handled as the second half of a
    // double click.
    if (TGridMouse::IsSecondPressOfOpeningClick(m_clickTime, qint64(event->timestamp()))) {
        mouseDoubleClickEvent(event);
        return;
    }
    TVorRichEdit::mousePressEvent(event);
}

void TInplaceRichEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    TVorRichEdit::mouseDoubleClickEvent(event);
    m_grid.Mouse().DblClick();
}

void TInplaceRichEdit::wheelEvent(QWheelEvent *event)
{
    // The wheel is left to the grid; the control itself does not act on it.
    QCoreApplication::sendEvent(&m_grid, event);
}

void TCustomVorGrid::SetRTFLineSpace(double millimetres)
{
    // The model takes the value in any case. An open rich editor is respaced at once; a closed one
    // picks the value up in ShowAt.
    m_model->SetRTFLineSpace(millimetres);
    if (!GetEditorMode() || Editing().EditorKind() != TEditorKind::Rich)
        return;
    if (auto *editor = dynamic_cast<TInplaceRichEdit *>(Editing().Editor(TEditorKind::Rich)))
        editor->ApplyLineSpacing();
}

void InstallMultiLineEditors()
{
    // A factory builds a new editor around a reference to the grid, so the grid must outlive the
    // editor.
    TGridEditing::SetEditorFactory(TEditorClass::Rich, [](TCustomVorGrid &grid) -> std::unique_ptr<IInplaceEditor> {
        return std::make_unique<TInplaceRichEdit>(grid);
    });
    TGridEditing::SetEditorFactory(TEditorClass::Memo, [](TCustomVorGrid &grid) -> std::unique_ptr<IInplaceEditor> {
        return std::make_unique<TInplaceMemo>(grid);
    });
}
