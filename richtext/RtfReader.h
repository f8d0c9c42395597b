#pragma once

#include <QByteArrayView>

class QTextCursor;
class QTextDocument;

// Our own RTF reader: code page 936 and the others of \fcharset, \uN with its
// \ucN fallback, font and colour tables, character formats (font, size, bold,
// italic, underline, strike-out, super/subscript and raised or lowered text,
// colours, protection), the East Asian characters' own font, size, bold and
// italic (\af, \afs, \ab, \ai after \dbch), hyperlink fields (their result
// becomes an anchor with the target as its href), paragraph formats
// (alignment, indents, spacing, line spacing, tabs), bullets and numbering
// (\pn and \listtable), and embedded object groups, kept as opaque bytes
// (RichObjects.h). Other destinations are skipped.
//
// Damaged input is read as far as it makes sense: unbalanced groups, cut hex,
// a \bin count beyond the data and deep nesting neither crash nor hang, and
// nothing is allocated beyond a small multiple of the input's size. Nor does
// size: the time of a read is in proportion to the input (millions of
// paragraphs, lists of any length; a document with a layout is laid out once
// the reading ends, not as it goes).

// Whether the bytes begin as RTF ("{\rtf", after white space).
bool IsRtf(QByteArrayView bytes);

// Replaces the document's content. Answers false, leaving the document as it
// was, when the bytes are not RTF.
bool ReadRtf(QByteArrayView rtf, QTextDocument &document);

// Inserts at the cursor, replacing its selection; the cursor ends after the
// inserted text. False, inserting nothing, when the bytes are not RTF.
bool InsertRtf(QByteArrayView rtf, QTextCursor &cursor);
