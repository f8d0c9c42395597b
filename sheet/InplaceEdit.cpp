/*
 * Edits one grid cell in a line edit laid over it. Load binds the editor to the grid's current
 * cell and copies its colours, limits, mask, font and text; BoundsChanged then sets the margins so
 * that the text stands where the sheet paints it. Keys, pastes and input-method text pass the
 * grid's handlers and the cell's rules before the line edit changes. Each change is reported to
 * the grid's editing object, and Commit writes the text back. While cell content is being loaded,
 * that object's loading flag is set and afterwards put back to its earlier value.
 */
#include "sheet/InplaceEdit.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>

#include "model/UnitRoutines.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/Color.h"
#include "platform/Dpi.h"
#include "platform/fonts/FontMapper.h"
#include "sheet/GridEditing.h"
#include "sheet/GridKeyboard.h"
#include "sheet/GridMouse.h"
#include "sheet/KeyText.h"
#include "sheet/VorGrids.h"

namespace {

// The largest text a one-line editor takes when the cell sets no limit.
constexpr int UnlimitedLength = 32767;

// Drops the remaining modifiers, such as the keypad flag, so that the comparisons with exactly no
// modifier or exactly Shift in HandleNavigationKey also hold for keypad keys.
Qt::KeyboardModifiers ShiftState(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

void SetEditorBackColor(QWidget &editor, TColor color)
{
    QPalette colors = editor.palette();
    colors.setColor(QPalette::Base, ToQColor(color));
    editor.setPalette(colors);
}

TInplaceEditor::TInplaceEditor(TCustomVorGrid &grid) : TMaskEdit(&grid), m_grid(grid)
{
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus); // not a tab stop
    setAcceptDrops(false);          // dropped text would pass by the value-type filter
    hide();
    // A right or centred line moves as its text grows, as the sheet would
    // paint it.
    QObject::connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_editAlignment != taLeftJustify)
            BoundsChanged();
    });
    // Connected after the placing slot, and Qt calls slots in the order of connection: the text is
    // already in position when the grid hears of the change. An unbound editor reports nothing.
    QObject::connect(this, &QLineEdit::textChanged, this, [this] {
        if (IsBound())
            m_grid.Editing().EditorChanged();
    });
}

TInplaceEditor::~TInplaceEditor() = default;

void TInplaceEditor::SetBackColor(TColor color)
{
    m_backColor = color;
    SetEditorBackColor(*this, color);
}

void TInplaceEditor::Bind(int row, int col)
{
    m_editRow = row;
    m_editCol = col;
}

// The editor keeps only row and column and looks the cell up at each use, so no cell pointer
// outlives a call. Null means that the grid holds the position invalid, and callers must allow for
// it.
TCellInfo *TInplaceEditor::BoundCell() const
{
    if (m_grid.IsInvalidCell(m_editRow, m_editCol))
        return nullptr;
    return m_grid.EnsureCell(m_editRow, m_editCol);
}

// --- loading

bool TInplaceEditor::Load()
{
    // Returns true when the caret still has to be put under the mouse, which CaretUnderMouse does;
    // this method does not call it. False also covers the case without a current cell, where
    // nothing has been bound or changed.
    TCellInfo *cell = m_grid.CurrentCell();
    if (!cell)
        return false;
    // For a cell hidden inside a merged area the settings below are read from the area's master
    // cell, while the binding takes the grid's current row and column.
    if (!cell->IsShownCell() && !m_grid.IsInvalidCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol()))
        cell = m_grid.EnsureCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol());
    Bind(m_grid.GetCurrentRow(), m_grid.GetCurrentCol());
    const int row = m_editRow;
    const int col = m_editCol;

    // The colour is settled in three steps and the last one wins: the cell's own, then
    // OnDrawCellColor for rows of kind 0, then OnGetCellData if it assigned a back colour.
    TColor color = cell->GetBackColor();
    const TGridRow record = m_grid.GetRowRecord(row);
    if (record.Kind == 0 && m_grid.OnDrawCellColor)
        m_grid.OnDrawCellColor(&m_grid, row, col, color);
    TCellData &data = m_grid.GetPaintCellData();
    // The record belongs to the grid and is reused, so it is emptied first; otherwise a colour
    // left from earlier use could count as assigned.
    data.Clear();
    if (m_grid.OnGetCellData) {
        m_grid.OnGetCellData(&m_grid, row, col, data);
        if (data.IsAssigned(cdBackColor))
            color = data.BackColor;
    }
    SetBackColor(color);

    const int maxLength = cell->GetMaxLength();
    // A limit of 0 or less becomes UnlimitedLength: 10 stays 10, 0 gives 32767. A negative limit
    // also makes EditCanModify refuse changes.
    setMaxLength(maxLength > 0 ? maxLength : UnlimitedLength);
    {
        // The flag's earlier value is put back rather than false, so a load inside another load
        // does not end the outer one's protection.
        const bool wasLoading = m_grid.Editing().LoadingEditor();
        m_grid.Editing().SetLoadingEditor(true);
        SetEditMask(cell->GetMask());
        setEchoMode(cell->GetPasswordChar() != 0 ? QLineEdit::Password : QLineEdit::Normal);
        m_grid.Editing().SetLoadingEditor(wasLoading);
    }
    SetEditWordWrap(cell->GetWordWrap());
    SetEditAlignment(cell->GetHorAlignment());
    SetDirectInput(cell->GetDirectInput());
    const bool readOnly = m_grid.IsCellReadOnly(cell);
    setReadOnly(readOnly);
    setFont(FontMapper::ToQFont(cell->HasFont() ? cell->GetFont() : m_grid.GetFont(), ScreenDpi::Y()));
    setEnabled(!readOnly);
    UpdateContents();

    // The caret rules in order: the select-all option wins, a mask starts at its first position, a
    // plain one-line cell takes the caret under the mouse, and other cells get it at the end of
    // the text.
    bool caretUnderMouse = false;
    if (m_grid.HasOption(vgoSelAllOnEdit))
        selectAll();
    else if (HasMask())
        setCursorPosition(0);
    else if (!cell->GetWordWrap() && !cell->GetVerticalText() && !cell->GetAutoHeight())
        caretUnderMouse = true;
    else
        Deselect();
    // Kept after font and text are set, because this runs BoundsChanged, which measures both. A
    // left margin of 5 gives a reserve of 2; a margin of 2 gives -1, which counts as 0 there.
    SetTextReserves(cell->GetTextLMargin() - 3, cell->GetTextRMargin() - 4);
    return caretUnderMouse;
}

void TInplaceEditor::UpdateContents()
{
    TCellInfo *cell = BoundCell();
    if (!cell)
        return;
    TGridEditing &editing = m_grid.Editing();
    const bool wasLoading = editing.LoadingEditor();
    editing.SetLoadingEditor(true);
    // Puts the flag back on every way out of the method, an exception included.
    struct TRestore
    {
        TGridEditing &Editing;
        bool Was;
        ~TRestore() { Editing.SetLoadingEditor(Was); }
    } restore{editing, wasLoading};
    // The old text goes before the new mask arrives, so the mask is not applied to the previous
    // content.
    clear();
    SetEditMask(cell->GetMask());
    QString text = cell->GetText();
    editing.EditorDisplayText(cell, text);
    SetStoredText(text);
    // QLineEdit cuts text that is longer than a new limit. Here that still happens while the
    // loading flag is set.
    const int maxLength = cell->GetMaxLength();
    setMaxLength(maxLength > 0 ? maxLength : UnlimitedLength);
}

void TInplaceEditor::CellChanged(TEditedProperty property)
{
    // Carries one changed property of the bound cell into the open editor without reloading the
    // rest, so the caret rules of Load are not applied again.
    TCellInfo *cell = BoundCell();
    if (!cell)
        return;
    switch (property) {
    case TEditedProperty::Text:
        SetStoredText(cell->GetStoredText());
        break;
    case TEditedProperty::BackColor:
        SetBackColor(cell->GetBackColor());
        break;
    case TEditedProperty::MaxLength: {
        const int maxLength = cell->GetMaxLength();
        setMaxLength(maxLength > 0 ? maxLength : UnlimitedLength);
        break;
    }
    case TEditedProperty::PasswordChar:
        setEchoMode(cell->GetPasswordChar() != 0 ? QLineEdit::Password : QLineEdit::Normal);
        break;
    case TEditedProperty::Font:
        setFont(FontMapper::ToQFont(cell->HasFont() ? cell->GetFont() : m_grid.GetFont(), ScreenDpi::Y()));
        // A new font changes both the text's width and its ascent, so the margins must be computed
        // again.
        BoundsChanged();
        break;
    case TEditedProperty::Mask:
        SetEditMask(cell->GetMask());
        break;
    case TEditedProperty::WordWrap:
        break; // one line: the cell's word wrap is not the editor's
    }
}

// --- text

QString TInplaceEditor::Text() const
{
    return GetStoredText();
}

void TInplaceEditor::SetText(const QString &text)
{
    SetStoredText(text);
}

void TInplaceEditor::Commit()
{
    // SetCellText takes the column before the row, the reverse of Bind and EnsureCell.
    if (IsBound())
        m_grid.SetCellText(m_editCol, m_editRow, false, Text());
}

void TInplaceEditor::RestoreStartContent()
{
    // Only the editor's text goes back; the cell is not written here. No loading flag is set
    // either, so a bound editor reports a changed text as it does typed text.
    SetStoredText(m_grid.Editing().EditStartText());
}

void TInplaceEditor::TypeText(const QString &text)
{
    // The characters arrive as keys do, through the same filters.
    for (const QChar c : text) {
        // Key code 0 makes keyPressEvent skip the navigation keys and judge the character alone.
        // Backspace needs its real code, because the line edit recognises it by key and not by
        // text.
        QKeyEvent press(QEvent::KeyPress, c == u'\b' ? int(Qt::Key_Backspace) : 0, Qt::NoModifier, QString(c));
        keyPressEvent(&press);
    }
}

void TInplaceEditor::Deselect()
{
    deselect();
    end(false);
}

void TInplaceEditor::CaretUnderMouse()
{
    // The editor is a child of the grid, so its geometry is in the grid's coordinates, and
    // subtracting its corner turns the mouse position into a local one.
    const QPoint local = m_grid.Mouse().CursorPos() - geometry().topLeft();
    const int index = cursorPositionAt(local);
    setCursorPosition(index);
}

void TInplaceEditor::InsertReference(const QString &name)
{
    if (!EditCanModify() || HasMask())
        return;
    const QString current = QLineEdit::text();
    const auto isOperator = [](QChar c) { return QStringLiteral("!%()*+,-/:=^").contains(c); };
    // The name replaces the operand before the caret. In "=A1+B2" with the caret at 6, start walks
    // back to 4, just after the plus, and "C3" gives "=A1+C3". Right after an operator nothing is
    // removed and the name is inserted. Text to the right of the caret or selection stays.
    int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionStart() + int(selectedText().size()) : cursorPosition();
    while (start > 0 && !isOperator(current[start - 1]))
        --start;
    // One edit: one change, one live commit.
    setSelection(start, end - start);
    insert(name);
}

// --- the window over the cell

void TInplaceEditor::SetTextReserves(int left, int right)
{
    m_textLeftReserve = left;
    m_textRightReserve = right;
    BoundsChanged();
}

void TInplaceEditor::SetEditAlignment(TAlignment alignment)
{
    m_editAlignment = alignment;
    BoundsChanged();
}

void TInplaceEditor::BoundsChanged()
{
    // Must run again whenever geometry, font, alignment or reserves change, since the margins are
    // computed from them. The simple branch, for word wrap or no cell, leaves the alignment to Qt;
    // the other aligns left and top and does all the positioning through margins.
    const TCellInfo *cell = m_editWordWrap ? nullptr : BoundCell();
    if (!cell) {
        // The text keeps 2 pixels to the window's edges, and the reserves.
        const Qt::Alignment horizontal = m_editAlignment == taRightJustify ? Qt::AlignRight
                                         : m_editAlignment == taCenter     ? Qt::AlignHCenter
                                                                           : Qt::AlignLeft;
        setAlignment(horizontal | Qt::AlignVCenter);
        setTextMargins(2 + qMax(0, m_textLeftReserve), 2, 2 + qMax(0, m_textRightReserve), 0);
        return;
    }
    // One line sits where the sheet paints the cell's text, so that opening
    // the editor moves nothing: the line starts where the sheet would start
    // the text it holds (so it is placed again whenever that text changes),
    // its baseline where the sheet's is. The line edit keeps 2 pixels inside
    // its text margins on the left and right and 1 above the line.
    constexpr int LineMargin = 2;
    constexpr int LineTop = 1;
    const QRect cellRect = m_grid.CellSpanRect(m_editRow, m_editCol);
    const QRect box =
        MakeRect(cellRect.left() + cell->GetTextLMargin(), cellRect.top() + cell->GetTextTMargin(),
                 RightEdge(cellRect) - cell->GetTextRMargin(), BottomEdge(cellRect) - cell->GetTextBMargin());
    const FontMapper::TextMetrics cellText = FontMapper::MetricsOf(font());
    const QFontMetrics line(font());
    // The displayed text is measured, since with a password echo it differs from the stored one.
    const int width = line.horizontalAdvance(displayText());
    // Text wider than the box starts at its left edge whatever the alignment. In a box from 103 to
    // 196, right-aligned text 40 wide starts at 156, and text 120 wide at 103.
    int left = box.left();
    if (m_editAlignment == taRightJustify)
        left = qMax(box.left(), RightEdge(box) - width);
    else if (m_editAlignment == taCenter)
        left = box.left() + qMax((box.width() - width) / 2, 0);
    int top = box.top();
    if (cell->GetVerAlignment() == vtaBottom)
        top = BottomEdge(box) - cellText.Height();
    else if (cell->GetVerAlignment() == vtaCenter)
        top = box.top() + qMax((box.height() - cellText.Height()) / 2, 0);
    const QRect window = geometry();
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The two fonts' ascents may differ, so the baselines are matched and not the tops. With top
    // 10, sheet ascent 11, window top 8 and line ascent 12 the margin is 10 + 11 - 8 - 1 - 12 = 0,
    // and the line edit's baseline falls at 8 + 0 + 1 + 12 = 21, as the sheet's does.
    setTextMargins(left - window.left() - LineMargin, top + cellText.Ascent - window.top() - LineTop - line.ascent(),
                   RightEdge(window) - RightEdge(box) - LineMargin, 0);
}

void TInplaceEditor::MoveTo(const QRect &rect, bool redraw)
{
    if (rect.isEmpty()) {
        HideWindow();
        return;
    }
    // The geometry comes first, because BoundsChanged computes the margins relative to the
    // window's position.
    setGeometry(rect);
    BoundsChanged();
    show();
    raise();
    if (redraw)
        update();
    // The editor takes the focus only from the grid, so showing it does not pull the focus away
    // from another control.
    if (m_grid.hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void TInplaceEditor::HideWindow()
{
    // Read before hiding, since a hidden widget loses the focus and the test below would then
    // fail.
    const bool hadFocus = hasFocus();
    if (isVisible()) {
        const QRect covered = geometry();
        hide();
        // The cell under the editor shows again.
        m_grid.InvalidateClientRect(covered.adjusted(-2, -2, 2, 2));
    }
    if (hadFocus && m_grid.isEnabled() && m_grid.isVisible())
        m_grid.setFocus(Qt::OtherFocusReason);
}

void TInplaceEditor::Reposition(const QRect &rect)
{
    // Unlike MoveTo, an empty rectangle leaves the editor as it is instead of hiding it, and the
    // focus is not touched.
    if (geometry() != rect && !rect.isEmpty()) {
        setGeometry(rect);
        BoundsChanged();
        if (!isVisible())
            show();
    }
}

// --- what the cell allows

bool TInplaceEditor::EditCanModify() const
{
    // An editor without a cell may be changed. A cell refuses when it is read-only or its maximum
    // length is negative; 0 stands for no limit and passes.
    TCellInfo *cell = BoundCell();
    if (cell && m_grid.IsCellReadOnly(cell))
        return false;
    return !cell || cell->GetMaxLength() >= 0;
}

TValueType TInplaceEditor::FilterValueType() const
{
    TCellInfo *cell = BoundCell();
    if (!cell)
        return vtString;
    // A bound field decides by its data; the seam knows only Boolean and
    // date fields apart, so such cells take any text.
    const TGridDataBinding &seam = m_grid.Model().DataBinding();
    if (seam.MasterFieldKind(m_editRow, m_editCol) != TDataFieldKind::None ||
        seam.IsDetailDataCell(m_editRow, m_editCol))
        return vtString;
    return cell->GetValueType();
}

bool TInplaceEditor::AcceptsText(const QString &text) const
{
    TCellInfo *cell = BoundCell();
    const int digits = cell ? cell->GetDigits() : 0;
    const TValueType type = FilterValueType();
    // Each character is judged as if the ones before it had been typed.
    QString current = QLineEdit::text();
    // selectionStart() is -1 without a selection, and the caret then marks the place.
    int start = selectionStart() >= 0 ? selectionStart() : cursorPosition();
    int length = selectedText().size();
    for (const QChar c : text) {
        QChar key = c;
        FilterKeyForValueType(current, start, length, key, type, digits);
        if (key.isNull())
            return false;
        // Only the copy is changed. With "125" and its "2" selected, "34" is judged as 3 replacing
        // one character at 1, then as 4 inserted at 2 into "135".
        current.replace(start, length, c);
        start += 1;
        length = 0;
    }
    return true;
}

void TInplaceEditor::PasteFiltered()
{
    TCellInfo *cell = BoundCell();
    if (!EditCanModify() || !m_directInput || (cell && m_grid.IsCellReadOnly(cell)))
        return;
    const QString pasted = ClipboardText();
    if (!AcceptsText(pasted))
        return; // one refused character and nothing is pasted
    // Under a mask the text goes in character by character, so that each one is handled as a key
    // press at the caret. Without a mask it is inserted as a single edit.
    if (HasMask()) {
        TypeText(pasted);
        return;
    }
    insert(pasted);
}

void TInplaceEditor::CutFiltered()
{
    if (EditCanModify() && m_directInput && !HasMask())
        cut();
}

void TInplaceEditor::ClearFiltered()
{
    // del() removes the selection or, without one, the character right of the caret. A masked text
    // is left alone, as it is in CutFiltered.
    if (EditCanModify() && m_directInput && !HasMask())
        del();
}

// --- keys

bool TInplaceEditor::CaretAtRight() const
{
    const int length = int(QLineEdit::text().size());
    if (!hasSelectedText())
        return cursorPosition() == length;
    const int start = selectionStart();
    const int end = selectionEnd();
    // With a selection, the caret counts as being at the edge only if the whole text is selected
    // and the caret stands at its end: all of "abc" qualifies, "bc" alone does not.
    return cursorPosition() == length && (start == 0 || start == end) && end == length;
}

bool TInplaceEditor::CaretAtLeft() const
{
    const int length = int(QLineEdit::text().size());
    if (!hasSelectedText())
        return cursorPosition() == 0;
    // Selecting everything leaves the caret at the end, so after selectAll() Right may leave the
    // cell while Left first works inside the text.
    return cursorPosition() == 0 && selectionStart() == 0 && (selectionEnd() == 0 || selectionEnd() == length);
}

bool TInplaceEditor::event(QEvent *event)
{
    if (m_grid.TakeEditorPasteKey(event))
        return true;
    // Tab and Shift+Tab belong to the sheet, not to focus chaining.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // QWidget's own event handling would move the focus on these keys before keyPressEvent saw
        // them, so it is called directly.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return TMaskEdit::event(event);
}

bool TInplaceEditor::HandleNavigationKey(QKeyEvent *event)
{
    // Returns true when the key is used up. Cases that break out, such as an arrow key inside the
    // text, still reach the grid's OnKeyDown at the end before the line edit gets them.
    TGridKeyboard &keyboard = m_grid.Keyboard();
    const Qt::KeyboardModifiers shift = ShiftState(event->modifiers());
    int key = event->key();
    const auto toGrid = [&](int gridKey, Qt::KeyboardModifiers gridShift) {
        keyboard.KeyDown(gridKey, gridShift);
        return true;
    };
    const bool alwaysShow = m_grid.HasOption(vgoAlwaysShowEditor);
    const bool ctrl = shift.testFlag(Qt::ControlModifier);
    switch (key) {
    case Qt::Key_Tab:
        if (!shift.testFlag(Qt::AltModifier))
            return toGrid(Qt::Key_Tab, shift);
        break;
    case Qt::Key_Backtab:
        // Qt reports Shift+Tab as a key of its own; the grid receives it as Tab with Shift.
        return toGrid(Qt::Key_Tab, shift | Qt::ShiftModifier);
    case Qt::Key_Escape:
        return toGrid(key, shift);
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        TCellInfo *cell = BoundCell();
        // The vertical keys stay in the editor only for a word-wrapped cell whose text holds a CR
        // LF; otherwise the grid gets them.
        const bool keepsLines = cell && cell->GetWordWrap() && QLineEdit::text().contains(QStringLiteral("\r\n"));
        if (!keepsLines)
            return toGrid(key, shift);
        break;
    }
    case Qt::Key_End:
    case Qt::Key_Right:
        // Only with an editor that is always shown do the horizontal keys leave it, either with
        // Ctrl or when the caret has no further to go.
        if (alwaysShow && (ctrl || CaretAtRight()))
            return toGrid(key, shift);
        break;
    case Qt::Key_Home:
    case Qt::Key_Left:
        if (alwaysShow && (ctrl || CaretAtLeft()))
            return toGrid(key, shift);
        break;
    case Qt::Key_Insert:
        if (shift == Qt::NoModifier)
            return toGrid(key, shift);
        // Shift+Insert would paste, so it is swallowed where the cell may not change; otherwise it
        // goes on to the paste check in keyPressEvent.
        if (shift == Qt::ShiftModifier && !EditCanModify())
            return true;
        break;
    case Qt::Key_Delete:
        if (ctrl)
            return toGrid(key, shift);
        if (!EditCanModify())
            return true;
        break;
    case Qt::Key_F2:
        // This case returns early and so has to raise the grid's event itself. The handler can
        // change the key, hence the second test before the selection is dropped.
        if (m_grid.OnKeyDown)
            m_grid.OnKeyDown(&m_grid, key, shift);
        if (key == Qt::Key_F2)
            Deselect();
        return true;
    default:
        break;
    }
    // Any other key: the grid's event first; a cleared key goes no further.
    if (m_grid.OnKeyDown) {
        // Only clearing the key to 0 has an effect. Another value is not passed on, because the
        // line edit later receives the original event.
        m_grid.OnKeyDown(&m_grid, key, shift);
        if (key == 0)
            return true;
    }
    return false;
}

bool TInplaceEditor::FilterCharacter(QKeyEvent *event, QChar key)
{
    // Returns true only when the character may go on to the line edit; what Enter does is finished
    // in here.
    if (!BoundCell())
        return false;
    m_grid.Keyboard().KeyPress(key);
    // The grid's handler may clear the key or close the editor, so both are tested again after the
    // call.
    if (key.isNull() || !IsBound())
        return false;
    const ushort code = key.unicode();
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // Changing characters are Backspace (8), Ctrl+V (0x16), Ctrl+X (0x18) and everything from the
    // space up. Copy, code 3, is not among them and passes this test in a cell that cannot be
    // modified.
    const bool modifying = code == 8 || (ctrl && (code == 0x16 || code == 0x18)) || code >= 32;
    if (modifying && !EditCanModify())
        return false;
    if (code == 9 || code == 27)
        return false;
    if (code == 13) {
        // Enter selects the whole text, or, when it already is, nothing.
        const int length = int(QLineEdit::text().size());
        if (hasSelectedText() && selectionStart() == 0 && selectedText().size() == length)
            Deselect();
        else
            selectAll();
        return false;
    }
    if (!m_directInput)
        return false;
    TCellInfo *cell = BoundCell();
    QChar filtered = key;
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    // The filter works on a copy and only its refusal counts: a character it replaces with another
    // still enters as typed.
    FilterKeyForValueType(QLineEdit::text(), start, int(selectedText().size()), filtered, FilterValueType(),
                          cell ? cell->GetDigits() : 0);
    return !filtered.isNull();
}

void TInplaceEditor::keyPressEvent(QKeyEvent *event)
{
    // Accepted at the start, so that a key refused below does not travel on to the parent grid and
    // get handled a second time.
    event->accept();
    if (event->key() != 0 && HandleNavigationKey(event))
        return;
    // Keys that produce no character skip the filter. Those that do must pass it even for paste
    // and cut, so the grid's key event comes before either.
    const QChar typed = TypedCharacter(event);
    if (!typed.isNull() && !FilterCharacter(event, typed))
        return;
    // Paste and cut go through the cell's rules whichever key asks.
    if (event->matches(QKeySequence::Paste)) {
        PasteFiltered();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        CutFiltered();
        return;
    }
    TMaskEdit::keyPressEvent(event);
}

void TInplaceEditor::keyReleaseEvent(QKeyEvent *event)
{
    // Releases go to the grid alone; the line edit does not see them.
    QCoreApplication::sendEvent(&m_grid, event);
}

void TInplaceEditor::mousePressEvent(QMouseEvent *event)
{
    // A press that counts as the second one of the click that opened the editor takes the
    // double-click path, so the grid's DblClick runs for it too.
    if (TGridMouse::IsSecondPressOfOpeningClick(m_clickTime, qint64(event->timestamp()))) {
        mouseDoubleClickEvent(event);
        return;
    }
    TMaskEdit::mousePressEvent(event);
}

void TInplaceEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The line edit makes its own double-click selection first; the grid's reaction then follows
    // on the finished state.
    TMaskEdit::mouseDoubleClickEvent(event);
    m_grid.Mouse().DblClick();
}

void TInplaceEditor::wheelEvent(QWheelEvent *event)
{
    QCoreApplication::sendEvent(&m_grid, event);
}

void TInplaceEditor::inputMethodEvent(QInputMethodEvent *event)
{
    // Text an input method commits is typed text: it must fit the cell.
    const QString commit = event->commitString();
    if (!commit.isEmpty() && (!EditCanModify() || !m_directInput || !AcceptsText(commit))) {
        // Only the committed text is dropped. The composing text and its attributes still go
        // through, so the display of the composition stays up to date.
        QInputMethodEvent refused(event->preeditString(), event->attributes());
        TMaskEdit::inputMethodEvent(&refused);
        return;
    }
    // With a mask, the composition is updated first without the commit, and the committed
    // characters are then typed one at a time.
    if (!commit.isEmpty() && HasMask()) {
        QInputMethodEvent composing(event->preeditString(), event->attributes());
        TMaskEdit::inputMethodEvent(&composing);
        TypeText(commit);
        return;
    }
    TMaskEdit::inputMethodEvent(event);
}

void TInplaceEditor::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt hands the menu over to the caller, so the pointer deletes it once the choice has been
    // made.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The menu's paste, cut and delete obey the same rules as their keys.
    for (QAction *action : menu->actions()) {
        // The actions are recognised by the object names Qt gives them, which do not change with
        // the language of their captions.
        const QString name = action->objectName();
        if (name == QLatin1String("edit-paste") || name == QLatin1String("edit-cut") ||
            name == QLatin1String("edit-delete")) {
            // Removes the line edit's own slots; if they stayed, the unfiltered paste, cut or
            // delete would run as well. The menu's other actions keep theirs.
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            if (name == QLatin1String("edit-paste"))
                QObject::connect(action, &QAction::triggered, this, [this] { PasteFiltered(); });
            else if (name == QLatin1String("edit-cut"))
                QObject::connect(action, &QAction::triggered, this, [this] { CutFiltered(); });
            else
                QObject::connect(action, &QAction::triggered, this, [this] { ClearFiltered(); });
        }
    }
    menu->exec(event->globalPos());
}
