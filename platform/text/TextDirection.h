#pragma once

#include <QString>

// Whether any character of text [from, from + length) is written right to
// left (a right-to-left letter, or an embedding, override or isolate that
// starts right-to-left text); length -1: to the text's end.
bool HasRightToLeft(const QString &text, qsizetype from = 0, qsizetype length = -1);
