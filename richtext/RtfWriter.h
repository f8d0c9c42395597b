#pragma once

#include <QByteArray>
#include <QTextFormat>

class QTextDocument;

struct TRtfWriteOptions
{
    // The characters written, [Start, End); End -1 is the end of the document.
    int Start = 0;
    int End = -1;
    // Leaves embedded objects out (the "without objects" clipboard format).
    bool NoObjects = false;
    // What text without a format of its own looks like (a control's default
    // attributes), over the document's default font. Its font is \f0.
    QTextCharFormat DefaultFormat;
};

// Our own RTF writer, the counterpart of ReadRtf: code page 936 (\ansicpg936;
// text in fonts of charset 134 or the default charset as \'hh, everything
// else as \uN with a "?" fallback), font and colour tables, character and
// paragraph formats, numbering as \pn groups with \pntext for older readers
// (each list, numbered or bulleted, also in the list table, with its level
// and start),
// anchors with an href as HYPERLINK fields, and embedded objects written back
// as the groups they were read from.
// The output depends only on the document: writing it twice gives the same
// bytes.
QByteArray WriteRtf(const QTextDocument &document, const TRtfWriteOptions &options = {});
