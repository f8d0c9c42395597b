#pragma once

#include <QString>
#include <QStringList>

#include "designer/pages/RichAttributes.h"

#include <functional>

class QWidget;
class TCellInfo;
class TfrmInspForm;
class TVorGrid;
class TVorPrint;
struct FontData;

// What the inspector pages and the cell-format dialog need of the designer
// window that hosts them. The designer window owns one context, fills the
// pointers and callbacks before it builds the pages (TInspectorPages) and
// keeps it for its lifetime; the pages never see the window itself.
//
// The four flags are the designer window's guards: plain Booleans that the
// window and the pages set around their own writes into the inspector and
// the tool bar (always restored, also when an error escapes; see
// TFlagScope), and that the handlers test before they react.
struct TDesignContext
{
    TVorGrid *Grid = nullptr;         // the sheet being designed (not owned)
    TVorPrint *Print = nullptr;       // its print component (not owned)
    TfrmInspForm *InspForm = nullptr; // the inspector window with the four pages (not owned)
    QWidget *Owner = nullptr;         // parent of dialogs and owner of message boxes; may be null

    // While set, the page dispatchers and the cell setters do nothing: the
    // designer itself is writing into the inspector.
    bool InspectorLoading = false;
    // Set while a Cell-page edit is applied: the sheet's OnUpdateData handler
    // must not reload the pages meanwhile.
    bool ApplyingChange = false;
    // While set, the tool bar's row-height and column-width boxes ignore their
    // own change events.
    bool SizeBoxUpdating = false;
    // The template has unsaved changes.
    bool Modified = false;
    // The rich editor's text attributes that a colour button captured; none
    // once that editor is gone.
    TRichAttributesRef RichAttributes;

    // --- what the designer window supplies (each may stay empty)
    // Runs after Modified was set by MarkModified (caption, save button).
    std::function<void()> OnModified;
    // Refreshes the formatting tool bar (font name, size, styles, alignment
    // buttons) from a cell.
    std::function<void(TCellInfo *cell)> SyncToolbar;
    // Writes the tool bar's row-height and column-width boxes; the pages call
    // it with SizeBoxUpdating set.
    std::function<void(const QString &rowHeight, const QString &colWidth)> SetSizeBoxes;
    // Selects the entry of the field-name box equal to a cell's name (none
    // for a name it lacks) and gives the report-field box the same index.
    std::function<void(const QString &cellName)> SelectFieldName;
    // The designer's font dialog: shows font, and on OK writes the choice
    // back into it and answers true. Empty: the program's font dialog
    // (TFontDialog) run through the prompts object (platform/Prompts.h).
    std::function<bool(FontData &font)> ChooseFont;
    // The field names of the dataset the sheet is bound to; empty callback:
    // the sheet has no data source (the field-name picker then does nothing).
    // May throw: the list then stays empty.
    std::function<QStringList()> DataSetFieldNames;
    // Gives the keyboard focus back to the sheet after a dialog. Empty: the
    // sheet takes the focus itself.
    std::function<void()> FocusGrid;

    // Sets Modified and tells OnModified.
    void MarkModified();
    // The designer's message box (through the prompts object) owned by Owner.
    int ShowMessageBox(const QString &text, const QString &caption, int flags) const;
    // ChooseFont, or the default font dialog: true when OK gave back
    // another font than font, which it then holds.
    bool RunFontDialog(FontData &font) const;
    // FocusGrid, or the sheet's own focus.
    void ReturnFocus() const;
};

// Sets a guard flag for a scope and puts back what it was on every way out.
class TFlagScope
{
public:
    explicit TFlagScope(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = m_old; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &m_flag;
    bool m_old;
};
