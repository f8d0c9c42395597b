#include "model/SheetModel.h"

#include <algorithm>

// The views' in-place editors seen from the cells. An editor open over a cell
// holds the cell's text (and, for rich text, its content) until it commits:
// a cell asks it what it holds, and tells it when a setter changed what it
// shows, so that the commit never writes back what was there before.

void TSheetModel::SetOpenEditor(TSheetObserver *view, int row, int col, TOpenEditorKind kind)
{
    if (!view)
        return;
    const auto entry = std::find_if(m_openEditors.begin(), m_openEditors.end(),
                                    [view](const TOpenEditor &open) { return open.View == view; });
    if (kind == TOpenEditorKind::None || IsInvalidCell(row, col)) {
        if (entry != m_openEditors.end())
            m_openEditors.erase(entry);
        return;
    }
    if (entry != m_openEditors.end())
        *entry = TOpenEditor{view, row, col, kind};
    else
        m_openEditors.push_back(TOpenEditor{view, row, col, kind});
}

TOpenEditorKind TSheetModel::OpenEditorOn(int row, int col) const
{
    for (const TOpenEditor &open : m_openEditors) {
        if (open.Row == row && open.Col == col)
            return open.Kind;
    }
    return TOpenEditorKind::None;
}

bool TSheetModel::OpenEditorText(int row, int col, QString &text) const
{
    for (const TOpenEditor &open : m_openEditors) {
        if (open.Row == row && open.Col == col && open.View->EditorTextOf(row, col, text))
            return true;
    }
    return false;
}

bool TSheetModel::OpenEditorRtf(int row, int col, QByteArray &rtf) const
{
    for (const TOpenEditor &open : m_openEditors) {
        if (open.Row == row && open.Col == col && open.Kind == TOpenEditorKind::Rich &&
            open.View->EditorRtfOf(row, col, rtf))
            return true;
    }
    return false;
}

void TSheetModel::EditedCellChanged(int row, int col, TEditedProperty property)
{
    // A view may close its editor (and so change the list) while it follows.
    const std::vector<TOpenEditor> open = m_openEditors;
    for (const TOpenEditor &editor : open) {
        if (editor.Row == row && editor.Col == col)
            editor.View->EditedCellChanged(row, col, property);
    }
}

void TSheetModel::EditedColumnChanged(int col, TEditedProperty property)
{
    if (m_openEditors.empty())
        return;
    const std::vector<TOpenEditor> open = m_openEditors;
    for (const TOpenEditor &editor : open) {
        if (editor.Col == col)
            editor.View->EditedCellChanged(editor.Row, editor.Col, property);
    }
}
