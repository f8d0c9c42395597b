#pragma once

#include "platform/fonts/FontData.h"

class QWidget;

// A dialog's font as the string table gives it: a face name and a size text,
// 8 points when the text is not a number; "宋体" takes the GB2312 character
// set, every other face the default one.
FontData DialogFont(const QString &name, const QString &sizeText);

// Gives widget (and so its children) the font, drawn at the screen's resolution.
void ApplyDialogFont(QWidget &widget, const FontData &font);
