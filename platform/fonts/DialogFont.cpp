/*
 * Turns a face name and a size text into font data, and sets such a font on a widget at the
 * screen's vertical resolution through FontMapper.
 */
#include "platform/fonts/DialogFont.h"

#include "platform/Dpi.h"
#include "platform/fonts/FontMapper.h"
#include "platform/text/NumberText.h"

#include <QFont>
#include <QWidget>

FontData DialogFont(const QString &name, const QString &sizeText)
{
    FontData font;
    font.Name = name;
    font.Size = StrToIntDef(sizeText, 8);
    font.Charset = name == QStringLiteral("宋体") ? GB2312_CHARSET : DEFAULT_CHARSET;
    return font;
}

void ApplyDialogFont(QWidget &widget, const FontData &font)
{
    widget.setFont(FontMapper::ToQFont(font, ScreenDpi::Y()));
}
