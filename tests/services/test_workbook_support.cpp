#include "test_workbook_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

QByteArray WorksheetXml(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
           body + "</worksheet>";
}

QByteArray MinimalXlsx(const TXlsxParts &parts)
{
    TZipBuilder zip;
    // The package's content types, which LibreOffice needs to take the
    // package for a workbook (our reader goes by the relationships alone).
    const QByteArray sml = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    zip.Add(QStringLiteral("[Content_Types].xml"),
            "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
                sml + "sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + sml +
                "worksheet+xml\"/><Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + sml +
                "sharedStrings+xml\"/><Override PartName=\"/xl/styles.xml\" ContentType=\"" + sml +
                "styles+xml\"/></Types>");
    zip.Add(QStringLiteral("_rels/.rels"),
            "<?xml version=\"1.0\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"xl/workbook.xml\"/></Relationships>");
    zip.Add(QStringLiteral("xl/workbook.xml"),
            "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
            "name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    QByteArray rels = "<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                      "Target=\"worksheets/sheet1.xml\"/>";
    if (!parts.SharedStrings.isEmpty())
        rels += "<Relationship Id=\"rId2\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                "Target=\"sharedStrings.xml\"/>";
    if (!parts.Styles.isEmpty())
        rels += "<Relationship Id=\"rId3\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                "Target=\"styles.xml\"/>";
    rels += "</Relationships>";
    zip.Add(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    zip.Add(QStringLiteral("xl/worksheets/sheet1.xml"),
            parts.SheetPart.isEmpty() ? WorksheetXml(parts.Sheet) : parts.SheetPart);
    if (!parts.SharedStrings.isEmpty())
        zip.Add(QStringLiteral("xl/sharedStrings.xml"),
                "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                    parts.SharedStrings + "</sst>");
    if (!parts.Styles.isEmpty())
        zip.Add(QStringLiteral("xl/styles.xml"), parts.Styles);
    if (!parts.SheetRels.isEmpty())
        zip.Add(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                "<?xml version=\"1.0\"?><Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                    parts.SheetRels + "</Relationships>");
    for (const auto &extra : parts.Extra)
        zip.Add(extra.first, extra.second);
    return zip.Bytes();
}

// --- LibreOffice

namespace {

QString Soffice()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// One profile for the whole test run: LibreOffice's first start in a new
// profile is its slowest.
const QString &ProfileUrl()
{
    static std::unique_ptr<QTemporaryDir> profile = std::make_unique<QTemporaryDir>();
    static const QString url = QStringLiteral("file://") + profile->path();
    return url;
}

} // namespace

bool LibreOfficeAvailable()
{
    return !Soffice().isEmpty();
}

QString LibreOfficeConvert(const QString &input, const QString &filter, const QString &outDir)
{
    QProcess process;
    process.start(Soffice(), {QStringLiteral("-env:UserInstallation=") + ProfileUrl(), QStringLiteral("--headless"),
                              QStringLiteral("--norestore"), QStringLiteral("--convert-to"), filter,
                              QStringLiteral("--outdir"), outDir, input});
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    const QString extension = filter.section(u':', 0, 0);
    const QString output = QDir(outDir).filePath(QFileInfo(input).completeBaseName() + u'.' + extension);
    return QFile::exists(output) ? output : QString();
}

QList<QStringList> ParseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

QList<QStringList> LibreOfficeCells(const QString &workbook, const QString &outDir)
{
    // Comma-separated, double quotes, UTF-8 (76), from line 1, cells as
    // they are shown.
    const QString csv = LibreOfficeConvert(
        workbook, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"), outDir);
    if (csv.isEmpty())
        return {};
    QFile file(csv);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseCsv(QString::fromUtf8(file.readAll()));
}
