#pragma once

#include <QString>
#include <QTextFormat>

class QTextBlock;
class QTextDocument;
class QTextList;

// How rich text lives in a QTextDocument, shared by the RTF reader and
// writer, the attribute objects and the control.
//
// Lengths: the document lays out in screen pixels (ScreenDpi); RTF and the
// attribute objects count in twips (1/1440 inch). The conversions below are
// exact inverses for whole twips, so a value read from RTF is written back
// unchanged.
namespace RichFormat {

// What RTF carries and QTextFormat has no field for.
enum Property : int {
    FontCharset = QTextFormat::UserProperty + 1, // int: the run's \fcharset
    FontPitch,                                   // int: 0 default, 1 fixed, 2 variable (\fprq)
    Protected,                                   // bool: \protect
    ObjectGroup,                                 // QByteArray: an embedded object's whole RTF group
    ObjectClassName,                             // QString: its class ("Paint.Picture"), may be empty
    ObjectPresentation,                          // QByteArray: a picture file of its look, may be empty
    ObjectWidthTwips,                            // int
    ObjectHeightTwips,                           // int
    ListFirstNumber,                             // int, of a list: the number its first item stands for (1 when not set)
    ListOutlineLevel,                            // int, of a list: its level in an outline, 0 the outermost
};

// The object type of an embedded object's character (U+FFFC).
constexpr int ObjectType = QTextFormat::UserObject + 1;

double TwipsToPixelsX(int twips);
double TwipsToPixelsY(int twips);
int PixelsToTwipsX(double pixels);
int PixelsToTwipsY(double pixels);

// Whether the character format is an embedded object.
bool IsObject(const QTextFormat &format);

} // namespace RichFormat

// Numbering of a paragraph, in the order of the attribute objects' values.
enum TNumberingStyle : quint8 {
    nsNone,
    nsBullet,
    nsArabicNumbers,
    nsLoCaseLetter,
    nsUpCaseLetter,
    nsLoCaseRoman,
    nsUpCaseRoman,
};

namespace RichFormat {

// The paragraphs one list holds. Each paragraph a Qt list takes costs as much
// as the list already holds (the list marks all its paragraphs changed), so a
// longer run of paragraphs of one style goes on in a new list, and reading or
// numbering n paragraphs costs a time in proportion to n. A numbered run that
// long shows its numbers from 1 again where a new list begins; bullets look
// the same however their run is split, and their lists are kept shorter.
constexpr int MaxListItems = 1000;
constexpr int MaxBulletItems = 64;

// The largest number a list starts at (rich edit keeps it in 16 bits).
constexpr int MaxListStart = 32767;

TNumberingStyle NumberingOf(const QTextBlock &block);
// Puts the block into a list of the style (joining the previous block's list
// when it has the same style and room for it) or, for nsNone, out of its list.
void SetNumbering(QTextBlock block, TNumberingStyle style);

// What stands before and after the number of each item of a list: "(" and
// ")" for "(1)", "第" and "条" for "第1条". A list without them shows "1.".
struct TNumberAffixes
{
    QString Before;
    QString After = QStringLiteral(".");
    bool operator==(const TNumberAffixes &) const = default;
};
// The UTF-16 units of an RTF list level's text (the affixes and the number
// between them): its length is one byte there.
constexpr int MaxLevelText = 255;
// Both affixes together, so that they and the number fit one level text.
constexpr int MaxAffixLength = MaxLevelText - 1;
// The affixes held to MaxAffixLength units together: the level text's first
// units are kept, so the text after the number is cut first; a surrogate
// pair is never cut in two.
TNumberAffixes FitAffixes(TNumberAffixes affixes);

// A new list of the style at the level of an outline, its first item
// numbered start (bounded to 0 .. MaxListStart), with the block as that item.
QTextList *StartList(QTextBlock block, TNumberingStyle style, int level, int start,
                     const TNumberAffixes &affixes = {});
int ListStart(const QTextList &list);
int ListLevel(const QTextList &list);
// The list's affixes, fitted (FitAffixes) whoever made the list.
TNumberAffixes NumberAffixes(const QTextList &list);
// A number written in a numbering style, without affixes: "7", "g", "vii".
QString NumberText(TNumberingStyle style, int number);
// The number the block stands for as an item of its list, written in the
// list's style between its affixes ("7.", "c)", "(iv)"); empty for a block in
// no numbered list. Qt's own item text counts from 1 whatever the start.
QString ItemText(const QTextBlock &block);
// The document's text as it shows: the plain text (paragraphs and line
// breaks as CR LF, no object characters), each item of a list after its
// label and a space ("a) first", "• dot"), which the plain text leaves out.
QString ShownText(const QTextDocument &document);
// Appends the block's plain text: no object characters, line breaks as CR LF.
void AppendPlainText(QString &text, const QTextBlock &block);
} // namespace RichFormat
