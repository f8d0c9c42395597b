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
    if (ChooseFont)
        return ChooseFont(font);
    return TFontDialog::Execute(Owner, font, {ColorNames::Values(), ColorNames::ColorText});
}

void TDesignContext::ReturnFocus() const
{
    if (FocusGrid)
        FocusGrid();
    else if (Grid)
        Grid->setFocus();
}
