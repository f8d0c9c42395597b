#pragma once

#include <QObject>
#include <QPointer>

class TCustomVorGrid;
class TVorCustomRichEdit;
class TVorTextAttributes;

// The text attributes of the sheet's open rich editor, taken when a colour
// button of the tool bar is used and applied when the colour is chosen. The
// attributes belong to their editor: once the editor is freed (the sheet's
// editor pool shrinks, the template is closed) the reference answers none
// instead of pointing into a freed editor.
class TRichAttributesRef
{
public:
    // The selection attributes of the sheet's open rich editor; none when no
    // rich editor is open.
    void Capture(TCustomVorGrid &grid);
    void Capture(TVorCustomRichEdit *editor);
    void Clear() { m_editor.clear(); }
    // Null when nothing was captured or the editor is gone.
    TVorTextAttributes *Get() const;
    bool IsSet() const { return Get() != nullptr; }

private:
    QPointer<QObject> m_editor; // a TVorCustomRichEdit
};
