#pragma once

#include <QByteArray>
#include <QString>

// "ANSI" text is code page 936 (GBK), the code page of the machines the
// templates come from. An AnsiString holds its bytes.
using AnsiString = QByteArray;

// Characters that code page 936 cannot hold become "?".
AnsiString ToAnsi(const QString &text);
// Bytes that are not valid code page 936 become "?".
QString FromAnsi(const QByteArray &bytes);
