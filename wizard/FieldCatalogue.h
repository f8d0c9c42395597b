#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The field catalogue "ReportTemplate.xml": the report data fields a template
// may hold, in four sections under the document element "ReportField". The
// file comes from the reporting workstation; this program only reads it, and
// reads it again each time a reader runs (no cache).
//
// Entries are read by position: the element name of an entry is free, its
// children are found by name (the first child of a name counts) and read as
// the text of the element and everything inside it. A missing child reads as
// an empty text; a missing section holds no entries.

enum class TCatalogueSection : quint8 { TitleField, OtherLabel, ParaField, SummaryField };

struct TCatalogueEntry
{
    QString Item;     // the name shown in the wizard (parameter name; label identity)
    QString Text;     // the title printed in the template (display name of a parameter)
    bool Visible = false;
    QString TitleWidth; // sheet columns of the title cell, as written (not always a number)
    QString Width;      // sheet columns of the content cell, as written
    QString ItemName;   // field key: the content cell's name
    QString SiteName;   // the examination item a parameter belongs to
    QString ItemID;     // field key of a parameter's content cell

    bool operator==(const TCatalogueEntry &) const = default;
};

// The keys of the six special labels; a key no entry supplies stays empty.
struct TSpecialKeys
{
    QString ImageKey;     // "检查图像"
    QString ParameterKey; // "检查参数"
    QString FindingsKey;  // "检查所见"
    QString HintKey;      // "检查提示"
    QString SurgeryKey;   // "手术过程"
    QString PathologyKey; // "病理结果"

    bool operator==(const TSpecialKeys &) const = default;
};

// The main window's two report-field lists: titles and keys side by side,
// both ending with the spacer row's "空白行".
struct TReportFieldLists
{
    QStringList Titles;
    QStringList Names;
};

// A catalogue that cannot be read: missing, too large (as a file, or as its
// text with the entities expanded), nested too deep, not well-formed XML, or
// without its "ReportField" document element. The message says which
// file and why, in the user's language.
class ECatalogueError : public Exception
{
public:
    using Exception::Exception;
};

// The whole catalogue after one parse.
struct TFieldCatalogue
{
    QList<TCatalogueEntry> TitleFields;
    QList<TCatalogueEntry> OtherLabels;
    QList<TCatalogueEntry> ParaFields;
    QList<TCatalogueEntry> SummaryFields;

    const QList<TCatalogueEntry> &Section(TCatalogueSection section) const;

    // The catalogue's file name, opened relative to the working directory.
    static QString FileName();
    // The file the readers open: "ReportTemplate.xml" in the working
    // directory when there is one, else the example catalogue that ships
    // with the program (a resource path).
    static QString DefaultPath();
    static QString ExamplePath();

    // Throws ECatalogueError. Catalogues declared as GB2312, GBK or CP936
    // are decoded as code page 936, those declared GB18030 as GB18030;
    // UTF-8 and UTF-16 as XML says.
    static TFieldCatalogue Parse(const QByteArray &bytes, const QString &fileName = FileName());
    static TFieldCatalogue Load(const QString &path);

    // What each reader takes from the file (each loads it afresh).
    static QList<TCatalogueEntry> ReadSection(const QString &path, TCatalogueSection section);
    static TSpecialKeys ReadSpecialKeys(const QString &path);
    // The later of two entries with the same special item wins.
    static TSpecialKeys SpecialKeysOf(const QList<TCatalogueEntry> &otherLabels);

    // The main window's lists: TitleField (Item, ItemName), OtherLabel
    // (Item, ItemName), ParaField (Item, ItemID), then "空白行". Throws.
    static TReportFieldLists ReadReportFieldLists(const QString &path);
    // The same without an exception: on failure the lists are empty and
    // error holds the message to show.
    static TReportFieldLists LoadReportFieldLists(const QString &path, QString &error);

    // Catalogues above this size are refused before they are read.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
    // What reading may cost, checked before and while reading: the characters of the
    // document with its entities expanded, and how deep its elements nest
    // (the catalogue's own structure is four deep). Past either the
    // catalogue is damaged.
    static constexpr qint64 MaxTextChars = 16 * 1024 * 1024;
    static constexpr int MaxDepth = 256;
};
