/*
 * Runs a plain multi-line editor over one grid cell and keeps its text in step with that cell.
 * Loading binds to the grid's current cell, takes over its look and limits, then fills in the text
 * with the grid's loading flag set. Any other text change while bound is reported to the grid's
 * editing object, which also receives the text on commit and holds the start text for undoing the
 * edit. Lines are broken by LF inside the widget and by CR LF outside it. Keys, pasted text and
 * input-method text each pass their own check against the length limit, all measured by the same
 * room calculation.
 */
#include "sheet/InplaceMemo.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>

#include <climits>

#include "platform/Color.h"
#include "platform/Dpi.h"
#include "platform/fonts/FontMapper.h"
#include "sheet/GridEditing.h"
#include "sheet/GridMouse.h"
#include "sheet/KeyText.h"
#include "sheet/MultiLineEditKeys.h"
#include "sheet/VorGrids.h"

TInplaceMemo::TInplaceMemo(TCustomVorGrid &grid) : QPlainTextEdit(&grid), m_grid(grid)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus); // not a tab stop
    // A part of the sheet, never one of its embedded controls.
    TCustomVorGrid::MarkGridOwned(this);
    setTabChangesFocus(false);
    setGeometry(0, -1000, 10, 10);
    hide();
    // The signal comes for loaded text as well as for typing, so the loading flag is what tells
    // the two apart. An unbound memo reports nothing.
    QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (IsBound() && !m_grid.Editing().LoadingEditor())
            m_grid.Editing().EditorChanged();
    });
}

TInplaceMemo::~TInplaceMemo() = default;

void TInplaceMemo::Bind(int row, int col)
{
    m_editRow = row;
    m_editCol = col;
}

// Null when the bound indexes are not a valid cell; otherwise EnsureCell supplies the cell.
TCellInfo *TInplaceMemo::BoundCell() const
{
    if (m_grid.IsInvalidCell(m_editRow, m_editCol))
        return nullptr;
    return m_grid.EnsureCell(m_editRow, m_editCol);
}

// --- loading and committing

bool TInplaceMemo::Load()
{
    if (!m_grid.CurrentCell())
        return false;
    // Binding comes first, since BoundCell and UpdateContents both work from the bound row and
    // column.
    Bind(m_grid.GetCurrentRow(), m_grid.GetCurrentCol());
    TCellInfo *cell = BoundCell();
    SetEditorBackColor(*this, cell->GetBackColor());
    setFont(FontMapper::ToQFont(cell->HasFont() ? cell->GetFont() : m_grid.GetFont(), ScreenDpi::Y()));
    SetWordWrap(cell->GetWordWrap());
    SetMaxLength(cell->GetMaxLength());
    SetDirectInput(cell->GetDirectInput());
    setReadOnly(m_grid.IsCellReadOnly(cell));
    UpdateContents();
    Deselect();
    // False leaves the caret after the text, where Deselect has just put it, instead of under the
    // mouse.
    return false;
}

void TInplaceMemo::SetWordWrap(bool on)
{
    // Lines wrap as the cell paints them; without wrapping the memo scrolls
    // both ways.
    setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void TInplaceMemo::CellChanged(TEditedProperty property)
{
    TCellInfo *cell = BoundCell();
    if (!cell)
        return;
    switch (property) {
    case TEditedProperty::Text:
        // The stored text is shown as it is, without the EditorDisplayText step that
        // UpdateContents applies.
        LoadText(cell->GetStoredText());
        break;
    case TEditedProperty::BackColor:
        SetEditorBackColor(*this, cell->GetBackColor());
        break;
    case TEditedProperty::MaxLength:
        SetMaxLength(cell->GetMaxLength());
        break;
    case TEditedProperty::WordWrap:
        SetWordWrap(cell->GetWordWrap());
        break;
    case TEditedProperty::Font:
        setFont(FontMapper::ToQFont(cell->HasFont() ? cell->GetFont() : m_grid.GetFont(), ScreenDpi::Y()));
        break;
    case TEditedProperty::PasswordChar:
    case TEditedProperty::Mask:
        break; // the one-line editor's alone
    }
}

// Counts in cell characters, with the selection taken as already gone. With a limit of 10 and the
// text "ab", break, "cd" (6 characters), selecting "b", break, "c" frees 3 + 1 = 4, so 10 - (6 -
// 4) = 8 remain. A text already over its limit gives 0, not a negative number.
int TInplaceMemo::Room() const
{
    if (m_maxLength <= 0)
        return INT_MAX;
    // A paragraph break stands for CR LF in the cell's text.
    const QString selected = textCursor().selectedText();
    const int freed = int(selected.size() + selected.count(QChar::ParagraphSeparator));
    return qMax(0, m_maxLength - (int(Text().size()) - freed));
}

QString TInplaceMemo::Fitting(const QString &text) const
{
    int room = Room();
    if (room == INT_MAX)
        return text;
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString fitting;
    for (const QChar c : lines) {
        const int cost = c == u'\n' ? 2 : 1;
        // Stops at the first character that does not fit, so the result is an unbroken beginning
        // of the text. With room for 3, "ab", break, "c" gives "ab": the break needs 2 and 1 is
        // left, and "c" is not tried.
        if (cost > room)
            break;
        room -= cost;
        fitting += c;
    }
    return fitting;
}

void TInplaceMemo::LoadText(const QString &text)
{
    TGridEditing &editing = m_grid.Editing();
    // The earlier flag value is put back, not simply cleared, so a call made during a larger load
    // does not end that load's protection.
    const bool wasLoading = editing.LoadingEditor();
    editing.SetLoadingEditor(true);
    SetText(text);
    editing.SetLoadingEditor(wasLoading);
}

void TInplaceMemo::UpdateContents()
{
    TCellInfo *cell = BoundCell();
    if (!cell)
        return;
    QString text = cell->GetText();
    m_grid.Editing().EditorDisplayText(cell, text);
    LoadText(text);
}

QString TInplaceMemo::Text() const
{
    return toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void TInplaceMemo::SetText(const QString &text)
{
    QString lines = text;
    // Pairs must be replaced before single CRs; the other way round, one CR LF would become two
    // line breaks.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(lines);
}

void TInplaceMemo::Commit()
{
    // SetMemoText takes the column before the row.
    if (IsBound())
        m_grid.Editing().SetMemoText(m_editCol, m_editRow, false, Text());
}

void TInplaceMemo::RestoreStartContent()
{
    // Goes through LoadText, so bringing the old text back is not reported as a new edit.
    LoadText(m_grid.Editing().EditStartText());
}

void TInplaceMemo::TypeText(const QString &text)
{
    // Each character runs through this class's own keyPressEvent, so the cell's filter and the
    // length limit hold as for real typing.
    MultiLineEdit::TypeTextAsKeys(text, [this](QKeyEvent *event) { keyPressEvent(event); });
}

void TInplaceMemo::Deselect()
{
    MultiLineEdit::MoveCaretToEnd(*this);
}

void TInplaceMemo::CaretUnderMouse()
{
    MultiLineEdit::MoveCaretTo(*this, viewport()->mapFrom(&m_grid, m_grid.Mouse().CursorPos()));
}

bool TInplaceMemo::CanModify() const
{
    return MultiLineEdit::CanModifyCell(m_grid, BoundCell());
}

void TInplaceMemo::InsertReference(const QString &name)
{
    if (CanModify())
        insertPlainText(name);
}

// --- the window over the cell

void TInplaceMemo::ShowAt(const QRect &rect)
{
    // A memo has one line spacing: the sheet's rich-text spacing is not its.
    MultiLineEdit::ShowOver(m_grid, *this, rect);
}

void TInplaceMemo::HideWindow()
{
    MultiLineEdit::Hide(m_grid, *this);
}

void TInplaceMemo::Reposition(const QRect &rect)
{
    // An empty rect changes nothing here; it does not hide the memo.
    if (geometry() != rect && !rect.isEmpty()) {
        setGeometry(rect);
        show();
        update();
    }
}

// --- keys and mouse

bool TInplaceMemo::event(QEvent *event)
{
    if (m_grid.TakeEditorPasteKey(event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Tab and Shift+Tab go straight to the key handler, before the base class can use them to
        // move the focus.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void TInplaceMemo::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    const QTextCursor cursor = textCursor();
    // The document counts a closing paragraph mark, so the last caret position is one less; an
    // empty memo gives 0 and the caret is at both ends.
    const int length = document()->characterCount() - 1;
    MultiLineEdit::TCaret caret;
    caret.AtRight = cursor.position() == length &&
                    (!cursor.hasSelection() || cursor.selectionStart() == 0 || cursor.selectionEnd() == length);
    // At the left end a selection counts only if it covers the whole text: with 5 characters, 0 to
    // 3 selected and the caret at 0, this is false.
    caret.AtLeft = cursor.position() == 0 && (!cursor.hasSelection() || cursor.selectionEnd() == length);
    if (event->key() != 0 &&
        MultiLineEdit::HandleNavigationKey(m_grid, event, caret, CanModify(), [this] { Deselect(); }))
        return;
    if (!IsBound())
        return;
    const QChar typed = TypedCharacter(event);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!typed.isNull() || enter) {
        if (!MultiLineEdit::AllowCharacter(m_grid, event, enter ? QChar(u'\r') : typed, CanModify(), m_directInput))
            return;
        // A line break takes two characters of the limit; control keys
        // (erasing, copying, pasting) add none of their own.
        const bool adds = enter || typed.unicode() >= 32;
        if (adds && Room() < (enter ? 2 : 1))
            return;
    }
    // Paste and cut shortcuts such as Shift+Insert may carry no character and so miss the filter
    // above.
    if ((event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) && (!CanModify() || !m_directInput))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void TInplaceMemo::keyReleaseEvent(QKeyEvent *event)
{
    QPlainTextEdit::keyReleaseEvent(event);
    QCoreApplication::sendEvent(&m_grid, event);
}

void TInplaceMemo::mousePressEvent(QMouseEvent *event)
{
    // The first press of such a double click went to the grid, so this one is turned into the
    // double click by its time.
    if (TGridMouse::IsSecondPressOfOpeningClick(m_clickTime, qint64(event->timestamp()))) {
        mouseDoubleClickEvent(event);
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

void TInplaceMemo::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    m_grid.Mouse().DblClick();
}

void TInplaceMemo::wheelEvent(QWheelEvent *event)
{
    QCoreApplication::sendEvent(&m_grid, event);
}

void TInplaceMemo::insertFromMimeData(const QMimeData *source)
{
    // Paste, from keys, menu or drop, only as the cell allows, and only as
    // much as the length limit leaves room for.
    if (!CanModify() || !m_directInput || !source)
        return;
    if (m_maxLength <= 0) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    insertPlainText(Fitting(source->text()));
}

void TInplaceMemo::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (commit.isEmpty() || m_maxLength <= 0) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent fitted(event->preeditString(), event->attributes());
    // Sent on even when nothing fits, so that the composition text shown in the memo is still
    // brought up to date.
    fitted.setCommitString(Fitting(commit), event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&fitted);
}
