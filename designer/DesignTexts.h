#pragma once

#include <QString>

// The designer's string table: menu captions, hints, label captions, dialog
// titles and messages by their number. An unknown number gives an empty text.
QString DesignText(int id);

// Message-box caption of every designer message ("提示").
inline QString PromptCaption() { return DesignText(65199); }
