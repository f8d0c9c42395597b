/*
 * Builds a context menu over a rich-text control and turns a chosen item into a call on that
 * control. The constructor makes the items from a table and stores a tag in each command; Item
 * finds an action by its tag, UpdateItems sets which ones are enabled, and Execute carries a tag
 * out. The menu keeps a plain pointer to the control, which must live as long as the menu is used.
 */
#include "richtext/PopupRichMenu.h"

#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "richtext/RichEditStrings.h"
#include "richtext/TextAttributes.h"
#include "richtext/VorRichEdit.h"

#include <QGuiApplication>

TPopupRichMenu::TPopupRichMenu(TVorCustomRichEdit *edit) : m_edit(edit)
{
    // A tag of -1 marks a separator; the table's order is the menu's order.
    const struct
    {
        int Tag;
        const char16_t *Caption;
    } items[] = {
        {rtUndo, u"撤销(&U)"},
        {-1, nullptr},
        {rtCut, u"剪切(&T)"},
        {rtCopy, u"复制(&C)"},
        {rtPaste, u"粘贴(&P)"},
        {rtDelete, u"删除(&D)"},
        {-1, nullptr},
        {rtSelectAll, u"全选(&A)"},
        {-1, nullptr},
        {rtSuperscript, u"上标(&R)"},
        {rtSubscript, u"下标(&W)"},
        {-1, nullptr},
        {rtLoadFromFile, u"从文件装载(&L)..."},
        {rtSaveToFile, u"保存到文件(&S)..."},
        {rtInsertObject, u"插入对象(&O)..."},
    };
    for (const auto &item : items) {
        if (item.Tag < 0) {
            addSeparator();
            continue;
        }
        QAction *action = addAction(QString::fromUtf16(item.Caption));
        action->setData(item.Tag);
        // Captured by value, since item refers to a table that is gone when the click comes.
        const TTag tag = TTag(item.Tag);
        connect(action, &QAction::triggered, this, [this, tag] {
            // No exception may cross the event loop: a failed load or save
            // is shown like any other error of the program.
            try {
                Execute(tag);
            } catch (const Exception &error) {
                CurrentPrompts().MessageBox(m_edit, error.Message(), QGuiApplication::applicationDisplayName(),
                                            MB_OK | MB_ICONERROR);
            }
        });
    }
}

QAction *TPopupRichMenu::Item(TTag tag) const
{
    // A separator has no data, which toInt reads as 0, the value of rtUndo; without the first test
    // a separator could be taken for Undo.
    for (QAction *action : actions())
        if (!action->isSeparator() && action->data().toInt() == tag)
            return action;
    return nullptr;
}

// Each tag asked for here needs an entry in the constructor's table, since Item gives null for a
// tag without one.
void TPopupRichMenu::UpdateItems()
{
    const bool selected = m_edit->GetSelLength() > 0;
    const bool hasText = m_edit->TextLength() > 0;
    Item(rtUndo)->setEnabled(m_edit->CanUndo());
    Item(rtCut)->setEnabled(selected);
    Item(rtCopy)->setEnabled(selected);
    Item(rtPaste)->setEnabled(m_edit->CanPaste());
    Item(rtDelete)->setEnabled(selected);
    Item(rtSelectAll)->setEnabled(hasText);
    Item(rtSuperscript)->setEnabled(selected);
    Item(rtSubscript)->setEnabled(selected);
    Item(rtLoadFromFile)->setEnabled(true);
    Item(rtSaveToFile)->setEnabled(hasText);
    // Nothing on this platform can make an OLE object.
    Item(rtInsertObject)->setEnabled(false);
}

// Does not look at whether the item is enabled. Exceptions of a load or save pass through to a
// direct caller; the click handler catches them itself.
void TPopupRichMenu::Execute(TTag tag)
{
    switch (tag) {
    case rtUndo:
        m_edit->Undo();
        break;
    case rtCut:
        m_edit->CutToClipboard();
        break;
    case rtCopy:
        m_edit->CopyToClipboard();
        break;
    case rtPaste:
        m_edit->PasteFromClipboard();
        break;
    case rtDelete:
        m_edit->ClearSelection();
        break;
    case rtSelectAll:
        m_edit->SelectAll();
        break;
    case rtSuperscript:
        m_edit->SelectionTextAttributes().SetSubscriptStyle(TSubscriptStyle::Superscript);
        break;
    case rtSubscript:
        m_edit->SelectionTextAttributes().SetSubscriptStyle(TSubscriptStyle::Subscript);
        break;
    case rtLoadFromFile: {
        // An empty path means that no file was chosen, and the text stays as it is.
        const QString path = CurrentPrompts().GetOpenFileName(m_edit, QString(), QString());
        if (!path.isEmpty())
            m_edit->Lines().LoadFromFile(path);
        break;
    }
    case rtSaveToFile: {
        const QString path = CurrentPrompts().GetSaveFileName(m_edit, QString(), QString(), QString());
        if (!path.isEmpty())
            m_edit->Lines().SaveToFile(path);
        break;
    }
    case rtInsertObject:
        m_edit->InsertObjectDialog();
        break;
    }
}
