/*
 * Carries out what the pages ask of the designer window: a callback the window supplied is used
 * where there is one, otherwise a default such as the program's font dialog or the sheet's own
 * focus.
 */
#include "designer/pages/DesignContext.h"

#include "inspector/ColorNames.h"
#include "platform/fonts/FontDialog.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"

void TDesignContext::MarkModified()
{
    Modified = true;
    if (OnModified)
        OnModified();
}

int TDesignContext::ShowMessageBox(const QString &text, const QString &caption, int flags) const
{
    return CurrentPrompts().MessageBox(Owner, text, caption, flags);
}

bool TDesignContext::RunFontDialog(FontData &font) const
{
    // Kept for comparison, because the dialog writes into font itself.
    const FontData opened = font;
    const bool chosen =
        ChooseFont ? ChooseFont(font) : TFontDialog::Execute(Owner, font, {ColorNames::Values(), ColorNames::ColorText});
    // OK without a change changes nothing, so nothing is marked modified.
    return chosen && font != opened;
}

void TDesignContext::ReturnFocus() const
{
    if (FocusGrid)
        FocusGrid();
    else if (Grid)
        Grid->setFocus();
}
