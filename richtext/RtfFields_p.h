#pragma once

#include <QString>

// The instructions of RTF fields that the reader and the writer keep: a
// hyperlink ("HYPERLINK "url"", with "\\l "place"" for a place in a
// document).
namespace RtfFields {

// The target of a hyperlink instruction ("url", "url#place", "#place");
// empty for other fields. In quoted arguments "\\\\" stands for a backslash
// and "\\"" for a quote.
QString HyperlinkTarget(const QString &instruction);

// The instruction of a hyperlink to target. Whether it reads back as the same
// target is for the caller to check (an empty place does not).
QString HyperlinkInstruction(const QString &target);

} // namespace RtfFields
