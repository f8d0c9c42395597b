#pragma once

#include "platform/Exception.h"

#include <QtGlobal>

// Enumerations and errors of the rich-text control and its support classes.

// The scope of a text-attribute object: the default format, the selection,
// or the selection widened to the word around the caret.
enum TAttributeType : quint8 { atDefaultText, atSelected, atWord };

enum class TSubscriptStyle : quint8 { None, Subscript, Superscript };

enum TRichStreamFormat : quint8 { sfDefault, sfRichText, sfPlainText };

// Flags of StreamMode.
enum TRichStreamMode : quint8 {
    smSelection = 1, // load replaces the selection; save writes the selection
    smPlainRtf = 2,
    smNoObjects = 4, // save leaves embedded objects out
    smUnicode = 8,   // plain text as UTF-16LE instead of code page 936
};
using TRichStreamModes = quint8;

// Flags of LangOptions.
enum TRichLangOption : quint8 {
    rlAutoKeyboard = 1,
    rlAutoFont = 2,
    rlImeCancelComplete = 4,
    rlImeAlwaysSendNotify = 8,
};
using TRichLangOptions = quint8;

// Flags of SelectionType.
enum TRichSelection : quint8 { stText = 1, stObject = 2, stMultiChar = 4, stMultiObject = 8 };
using TRichSelectionType = quint8;

// Flags of FindNext.
enum TSearchType : quint8 { stWholeWord = 1, stMatchCase = 2 };
using TSearchTypes = quint8;

// What a user edit of protected text was: the protect events receive it.
enum class TProtectCause : quint8 { Typing, Delete, Cut, Paste, InputMethod };

// A stream could not be read or written ("Failed to Load Stream", "Failed to
// Save Stream").
class EOutOfResources : public Exception
{
public:
    using Exception::Exception;
};
