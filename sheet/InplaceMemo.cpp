#include "sheet/InplaceMemo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextCursor>

#include "platform/Color.h"
#include "platform/Dpi.h"
#include "platform/FontMapper.h"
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
    Bind(m_grid.GetCurrentRow(), m_grid.GetCurrentCol());
    TCellInfo *cell = BoundCell();
    QPalette colors = palette();
    colors.setColor(QPalette::Base, ToQColor(cell->GetBackColor()));
    setPalette(colors);
    setFont(FontMapper::ToQFont(cell->HasFont() ? cell->GetFont() : m_grid.GetFont(), ScreenDpi::Y()));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    SetDirectInput(cell->GetDirectInput());
    setReadOnly(m_grid.IsCellReadOnly(cell));
    UpdateContents();
    Deselect();
    return false;
}

void TInplaceMemo::LoadText(const QString &text)
{
    TGridEditing &editing = m_grid.Editing();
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
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(lines);
}

void TInplaceMemo::Commit()
{
    if (IsBound())
        m_grid.Editing().SetMemoText(m_editCol, m_editRow, false, Text());
}

void TInplaceMemo::RestoreStartContent()
{
    LoadText(m_grid.Editing().EditStartText());
}

void TInplaceMemo::TypeText(const QString &text)
{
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
    if (geometry() != rect && !rect.isEmpty()) {
        setGeometry(rect);
        show();
        update();
    }
}

// --- keys and mouse

bool TInplaceMemo::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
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
    const int length = document()->characterCount() - 1;
    MultiLineEdit::TCaret caret;
    caret.AtRight = cursor.position() == length &&
                    (!cursor.hasSelection() || cursor.selectionStart() == 0 || cursor.selectionEnd() == length);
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
    }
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
    // Paste, from keys, menu or drop, only as the cell allows.
    if (CanModify() && m_directInput)
        QPlainTextEdit::insertFromMimeData(source);
}
