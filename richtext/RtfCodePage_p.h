#pragma once

#include <QByteArrayView>
#include <QString>

// Code pages of RTF text. "\'hh" bytes are text in the code page of the run's
// font (its \fcharset), else in the document's \ansicpg; documents that name
// neither are code page 936, the code page of the machines this program's
// files come from.
namespace RtfCodePage {

constexpr int Default = 936;
// \fcharset values with a meaning of their own.
constexpr int AnsiCharset = 0;
constexpr int DefaultCharset = 1;
constexpr int SymbolCharset = 2;
constexpr int GB2312Charset = 134;

// The code page of text in a font of the charset; documentCodePage for the
// default charset and for charsets without a code page of their own.
int OfCharset(int charset, int documentCodePage);
// The charset that \ansicpg's code page stands for in a font table entry.
int CharsetOfCodePage(int codePage);

// Bytes that the code page cannot read become "?" (code page 936) or U+FFFD.
QString Decode(QByteArrayView bytes, int codePage);

} // namespace RtfCodePage
