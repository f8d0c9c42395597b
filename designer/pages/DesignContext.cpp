#include "designer/pages/DesignContext.h"

#include "platform/fonts/FontData.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"

#include <QFontDialog>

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
    QFont shown(font.Name);
    shown.setPointSize(qMax(1, font.Size));
    shown.setBold(font.IsBold());
    shown.setItalic(font.IsItalic());
    shown.setUnderline(font.IsUnderline());
    shown.setStrikeOut(font.IsStrikeOut());
    QFontDialog dialog(shown, Owner);
    if (CurrentPrompts().ExecDialog(dialog) != QDialog::Accepted)
        return false;
    const QFont chosen = dialog.selectedFont();
    font.Name = chosen.family();
    if (chosen.pointSize() > 0)
        font.Size = chosen.pointSize();
    font.Style = (chosen.bold() ? fsBold : 0) | (chosen.italic() ? fsItalic : 0) |
                 (chosen.underline() ? fsUnderline : 0) | (chosen.strikeOut() ? fsStrikeOut : 0);
    return true;
}

void TDesignContext::ReturnFocus() const
{
    if (FocusGrid)
        FocusGrid();
    else if (Grid)
        Grid->setFocus();
}
