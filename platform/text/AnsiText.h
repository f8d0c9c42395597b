#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// "ANSI" text is code page 936 (GBK), the code page of the machines the
// templates come from. An AnsiString holds its bytes.
using AnsiString = QByteArray;

// Characters that code page 936 cannot hold become "?".
AnsiString ToAnsi(const QString &text);
// Bytes that are not valid code page 936 become "?".
QString FromAnsi(const QByteArray &bytes);
// The same, for text that must be valid code page 936: nothing when a byte
// is not.
std::optional<QString> FromAnsiStrict(const QByteArray &bytes);
// Text in GB18030, which extends code page 936 with four-byte sequences for
// every other character (ideographs of the extensions beyond the basic
// plane among them) and moves the euro sign to A2 E3: nothing when a byte
// is not valid GB18030.
std::optional<QString> FromGb18030Strict(const QByteArray &bytes);
