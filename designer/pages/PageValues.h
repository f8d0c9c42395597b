#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Values of the inspector pages: the name lists of their pick lists and the
// conversions that turn a row's value into a property's type. Every
// conversion raises EConvertError for a value it cannot read, before anything
// is changed, so the inspector keeps the row's previous text.
namespace PageValues {

// Pick-list display names, value 0 first.
const QStringList &HorAlignNames();
const QStringList &VerAlignNames();
const QStringList &CellTypeNames();
const QStringList &BiasDirectionNames();
const QStringList &PenStyleNames();
const QStringList &BrushStyleNames();
const QStringList &FormulaTypeNames();
const QStringList &ValueTypeNames();
const QStringList &BorderStyleNames(); // "bsSingle" (1), "bsNone" (0)
// The cursor names and the platform's cursor numbers, same index.
const QStringList &CursorNames();
const QVariantList &CursorValues();
// 0 .. count-1 as a values array.
QVariantList Ordinals(int count);

int ToInt(const QVariant &value);
bool ToBool(const QVariant &value);
double ToFloat(const QVariant &value);
QString ToText(const QVariant &value);
// An ordinal of an enumeration with count values: 0 .. count-1, else
// EConvertError (a typed number must not become a value the type lacks).
int ToOrdinal(const QVariant &value, int count);
// One of the cursor numbers of CursorValues(), else EConvertError.
int ToCursor(const QVariant &value);
// The password character of a row text: 0 for "#0" (and for an empty text,
// which the caller shows as "#0"), else the first character's code page
// 936 byte (a character it cannot hold becomes "?").
quint8 ToPasswordChar(const QString &text);
// The row text of a password character: "#0" for 0.
QString PasswordCharText(quint8 ch);

// The most rows a sheet of cols columns holds, and the most columns one of
// rows rows holds (the sheet's bounds on each and on the cells in all).
int MostRows(int cols);
int MostCols(int rows);

} // namespace PageValues
