#include "test_workbook_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zlib.h>

#include <memory>

namespace {

void Put16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void Put32(QByteArray &out, quint32 v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

QByteArray RawDeflate(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace

void TZipBuilder::Add(const QString &name, const QByteArray &data, bool deflate, qint64 declaredSize)
{
    TEntry entry;
    entry.Name = name.toUtf8();
    entry.Crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    entry.Size = quint32(declaredSize >= 0 ? declaredSize : data.size());
    entry.Method = deflate ? 8 : 0;
    entry.Stored = deflate ? RawDeflate(data) : data;
    m_entries.push_back(entry);
}

QByteArray TZipBuilder::Bytes() const
{
    QByteArray out;
    QByteArray directory;
    for (const TEntry &e : m_entries) {
        const quint32 offset = quint32(out.size());
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, e.Method);
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, e.Crc);
        Put32(out, quint32(e.Stored.size()));
        Put32(out, e.Size);
        Put16(out, quint32(e.Name.size()));
        Put16(out, 0);
        out.append(e.Name).append(e.Stored);

        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, e.Method);
        Put16(directory, 0);
        Put16(directory, 0x21);
        Put32(directory, e.Crc);
        Put32(directory, quint32(e.Stored.size()));
        Put32(directory, e.Size);
        Put16(directory, quint32(e.Name.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory.append(e.Name);
    }
    const quint32 directoryOffset = quint32(out.size());
    out.append(directory);
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, quint32(m_entries.size()));
    Put16(out, quint32(m_entries.size()));
    Put32(out, quint32(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
}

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
    zip.Add(QStringLiteral("xl/worksheets/sheet1.xml"), WorksheetXml(parts.Sheet));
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
