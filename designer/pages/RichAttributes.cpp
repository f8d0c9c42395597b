/*
 * Remembers a rich editor through a QPointer and asks it for its selection attributes anew at each
 * Get.
 */
#include "designer/pages/RichAttributes.h"

#include "richtext/VorRichEdit.h"
#include "sheet/InplaceEditor.h"
#include "sheet/VorGrids.h"

void TRichAttributesRef::Capture(TCustomVorGrid &grid)
{
    IInplaceEditor *editor = grid.ActiveRichEditor();
    Capture(editor ? dynamic_cast<TVorCustomRichEdit *>(editor->Widget()) : nullptr);
}

void TRichAttributesRef::Capture(TVorCustomRichEdit *editor)
{
    m_editor = editor;
}

TVorTextAttributes *TRichAttributesRef::Get() const
{
    // The static cast holds because Capture fills m_editor with this type alone.
    auto *editor = static_cast<TVorCustomRichEdit *>(m_editor.data());
    return editor ? &editor->SelectionTextAttributes() : nullptr;
}
