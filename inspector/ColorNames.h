#pragma once

#include "platform/Color.h"

#include <QList>
#include <QString>

// The colour identifiers that colour rows and colour lists show: the sixteen
// standard colours, clNone and the 25 system colours, each with its value.
namespace ColorNames {

constexpr int Count = 42;

QString NameAt(int index);
TColor ValueAt(int index);

// The identifier of a colour value, or an empty text when the value has none.
QString ColorToIdent(TColor color);
// The value of an identifier, compared without regard to case.
bool IdentToColor(const QString &ident, TColor &color);
// The colour text of the platform: the identifier, or "$" and eight
// hexadecimal digits.
QString ColorText(TColor color);
// The values of the identifiers, in their order: the colours the colour
// lists offer.
QList<TColor> Values();

} // namespace ColorNames

// Integer text as the inspector reads it: optional blanks and sign, decimal
// digits or "$"/"0x" and up to eight hexadecimal digits (which wrap into the
// signed 32-bit range, so "$FF000005" is a system colour).
bool TryReadInteger(const QString &text, qint32 &value);
// As TryReadInteger; EConvertError for a text that is no integer.
qint32 ReadInteger(const QString &text);
