#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QTextCharFormat;
class QTextCursor;
class QTextDocument;

// Embedded objects of rich text ({\object ...}, {\pict ...} groups). Nothing
// on this platform can activate an OLE object, so an object is kept as the
// bytes of its RTF group, written back unchanged, and shown by a placeholder:
// its stored presentation picture when the group holds one that can be
// decoded, else a frame with its class name.
struct TRichObject
{
    QByteArray Group;        // the whole group, from "{" to its "}"
    QString ClassName;       // \objclass; empty for a bare picture
    QByteArray Presentation; // a picture file (EMF, placeable WMF, BMP, JPEG, PNG); may be empty
    int WidthTwips = 0;      // the size it shows at
    int HeightTwips = 0;
};

// Reads what the placeholder needs out of a closed object group: class,
// size and presentation picture. Never fails: what cannot be read stays empty.
TRichObject ParseObjectGroup(QByteArrayView group);

QTextCharFormat ObjectCharFormat(const TRichObject &object);
// The object as stored in an object character's format.
TRichObject ObjectOf(const QTextCharFormat &format);

void InsertObject(QTextCursor &cursor, const TRichObject &object);

// Makes the document draw its object characters (once per document; the
// handler lives as long as the document's layout). A document that has no
// layout yet is given none: the handler goes to its layout when one is made.
void InstallObjectHandler(QTextDocument *document);

// Largest size an object shows at, either way: 22 inches, what a page holds.
constexpr int MaxObjectTwips = 31680;
