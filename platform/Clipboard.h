#pragma once

#include <QByteArray>
#include <QString>

// The system clipboard with named formats, batched as an
// open/empty/set/close sequence: everything set between the outermost Open and
// Close reaches the clipboard as one QMimeData, so a paste target sees all the
// formats of one copy together.
namespace Clipboard {
// MIME type of a format name: "CSV" is "text/csv", every other private format
// "application/x-vorlix-<lower-case name>" ("VorGridFormat" ->
// "application/x-vorlix-vorgridformat").
QString MimeTypeOf(const QString &format);

void Open();  // begins a batch; nested opens are counted
void Empty(); // the batch starts from no formats; without it, the formats already on the clipboard stay
void SetData(const QString &format, const QByteArray &bytes);
void SetText(const QString &text); // Unicode text ("text/plain")
void Close();                      // the outermost close publishes the batch

// Outside a batch SetData and SetText publish at once (an implicit Open/Close).

bool HasFormat(const QString &format);
QByteArray Data(const QString &format); // empty when the format is absent
QString Text();                         // empty when there is no text
bool HasText();
// Rich text in RTF ("text/rtf"), as word processors put it; empty when none.
QByteArray RichText();
} // namespace Clipboard
