#pragma once

#include <QMenu>

class QAction;
class TVorCustomRichEdit;

// The rich-text control's own context menu. Each command item carries its
// tag as the action's data (0 undo ... 10 insert object); UpdateItems
// enables them for the control's state before the menu shows.
class TPopupRichMenu : public QMenu
{
public:
    enum TTag {
        rtUndo,
        rtCut,
        rtCopy,
        rtPaste,
        rtDelete,
        rtSelectAll,
        rtSuperscript,
        rtSubscript,
        rtLoadFromFile,
        rtSaveToFile,
        rtInsertObject,
    };

    explicit TPopupRichMenu(TVorCustomRichEdit *edit);

    QAction *Item(TTag tag) const;
    void UpdateItems();
    // Runs the command of the item, as its click does.
    void Execute(TTag tag);

private:
    TVorCustomRichEdit *m_edit;
};
