#pragma once

// Helpers of the rich-text tests: a readable dump of everything the RTF
// reader and writer keep, and small builders of RTF input.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace RichTest {

// One line per paragraph ("P align=... li=...", with " item=7. level=0" for
// a numbered one), then one per run of equal
// format ("  R 'text' font=... size=...", with " link=target" for an
// anchor), with every attribute resolved as it takes effect (a run without a font has the document's default font).
// Runs of equal format are merged, so that documents that differ only in
// how their text was split compare equal.
QStringList Dump(const QTextDocument &document);

// Paragraph texts, as the document holds them (objects as U+FFFC).
QStringList Paragraphs(const QTextDocument &document);

// Bytes as code page 936 escapes inside RTF: "中文" -> "\'d6\'d0\'ce\'c4".
QByteArray Gbk(const QString &text);

// Hex digits of bytes, as picture data in RTF.
QByteArray Hex(const QByteArray &bytes);

// A bitmap file's DIB part (no file header): w x h pixels, 24 bits, one colour.
QByteArray SolidDib(int width, int height, quint32 rgb);
// A PNG file of one colour.
QByteArray SolidPng(int width, int height, quint32 rgb);

} // namespace RichTest
