#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

#include <span>

#include "model/GridTypes.h"

class ByteStream;
class QPoint;
class QRect;
class QSize;

// Start-up of the grid unit and its small shared routines: the key filter of
// the cell editors, temporary file names, raw clipboard transfers, and integer,
// bit and hit-test helpers used by the sheet and the controls anchored to it.

// True when text output may take the wide-character path; always so on this
// platform, kept because the text helpers read it.
extern bool IsNT;

// Once, before any sheet exists.
void InitGridUnit();

// Keeps a key out of an editor holding `text` when it does not fit the value
// type: sets key to QChar(0) then. selStart is the caret (0-based), digits the
// allowed number of decimals (0 = unlimited). Control keys (below 32) always pass;
// an "=" typed at the start begins a formula and passes for every type.
void FilterKeyForValueType(const QString &text, int selStart, int selLength, QChar &key, TValueType valueType,
                           int digits);

// A new, empty file in the temporary folder, created exclusively so that no
// other caller (or process) can be handed the same name:
// "<folder>Vorlix<day number>.tmp" and "<folder><prefix><day number><extension>".
// The day number is the current date and time (days since 1899-12-30) written
// with 15 significant digits; on a clash it moves on by one millisecond.
// Raises EFOpenError when the folder admits no new file.
QString MakeTempFileName();
QString MakeTempFileNameExt(const QString &prefix, const QString &extension);
// The same from a given day number (the clock as a parameter, for callers that
// need reproducible names).
QString MakeTempFileNameAt(const QString &prefix, const QString &extension, double dayNumber);

// The stream's bytes from its position to its end go on the clipboard under the
// format (a private format name or "CSV"), beside the formats already there: the
// caller empties the clipboard first when it wants to.
void StreamToClipboard(ByteStream &stream, const QString &format);
// Writes the clipboard data of the format, whole, at the stream's position;
// nothing when the clipboard has no such data.
void ClipboardToStream(ByteStream &stream, const QString &format);
// The clipboard's text, empty when it has none.
QString ClipboardText();

inline int IntMin(int a, int b)
{
    return a < b ? a : b;
}
inline int IntMax(int a, int b)
{
    return a > b ? a : b;
}

// Whether the point lies in the rectangle grown by one pixel on every side
// (right and bottom edges exclusive, as QRect's left + width and top + height).
// A rectangle of zero width (height) first grows by one more pixel to the
// left and right (up and down), so that a line can be hit.
bool PtNearRect(const QRect &rect, const QPoint &point);

// Bit numbers outside 0 .. 31 (outside the array) leave the value unchanged and
// test false.
quint32 BitSet(quint32 value, int bit);
quint32 BitClear(quint32 value, int bit);
bool BitTest(quint32 value, int bit);
// Bit n of the array is bit n mod 32 of word n div 32.
bool BitArrayTest(std::span<const quint32> words, int bit);
// Sets bits first .. last inclusive (clamped to the array).
void BitArraySetRange(std::span<quint32> words, int first, int last);

// Hit-test answers of a movable, resizable control; the values are those of
// the window system's non-client hit codes.
enum class HitTest {
    Client = 1,
    Caption = 2,
    Left = 10,
    Right = 11,
    Top = 12,
    TopLeft = 13,
    TopRight = 14,
    Bottom = 15,
    BottomLeft = 16,
    BottomRight = 17,
};

// Border bands `band` pixels wide resize a control of the given size (client
// coordinates); inside them the control is dragged while Ctrl is held
// (Caption) and used otherwise (Client). The widget form is
// ResizeHitTest (sheet/AnchoredControls.h).
HitTest ResizeHitTestAt(const QPoint &clientPoint, const QSize &size, int band, bool ctrlDown);
