#pragma once

#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

// Kind bits of an inspector row; a row may combine them.
enum TPropKind : quint16 {
    pkString = 0x1,
    pkInteger = 0x2,
    pkFloat = 0x4,
    pkBoolean = 0x8,
    pkColor = 0x10,
    pkList = 0x20,
    pkEditor = 0x40, // a "..." action of the host
    pkGroup = 0x200,
};
using TPropKinds = quint16;

// One row of the inspector.
struct TProp
{
    // The value as displayed and edited: normalised by the kind's rules when
    // set from a value, kept as typed when the user edits it.
    QString Text;
    TPropKinds Kind = 0;
    std::function<void()> EditorMethod; // run by the "..." button; may be empty
    QStringList Names;                  // display names of a list row
    std::optional<QVariantList> Values; // the values that belong to Names, same index
    bool Collapsed = false;             // group rows: children not shown
    QVariant DefaultValue;              // a value equal to it is drawn in regular weight

    bool Has(TPropKinds bits) const { return (Kind & bits) != 0; }
    bool HasValueArray() const { return Has(pkList) && Values.has_value(); }
};

namespace InspectorValues {

// A value as text before the kind's rules: Booleans "True"/"False", numbers
// in the general float format, texts unchanged, nothing as "".
QString VariantText(const QVariant &value);

// The row text for a value by the row's kind (float with two decimals, Boolean
// "True"/"False", colour identifier or "$" and six hex digits, list name).
// EConvertError for a text that the kind's rule cannot read.
QString TextFromValue(const TProp &prop, const QVariant &value);

// The typed value of a row's text; invalid for kinds without a value (editor
// and group rows). EConvertError where an integer is needed and the text is none.
QVariant TypedValue(const TProp &prop);

// Floating-point text with two decimals and four significant digits; more
// than four integer digits come out in scientific notation ("1.235E4").
QString FloatText(double value);

// Whether text typed into a row can stand as its value. A list with a value
// array accepts one of its names (any case) or one of its values as an
// integer, and the text becomes the matching name; every other row accepts
// what was typed (its host reads and checks the value).
bool AcceptTypedText(const TProp &prop, QString &text);

// Index of text among names, compared without regard to case; -1 when absent.
int IndexOfName(const QStringList &names, const QString &text);

} // namespace InspectorValues
