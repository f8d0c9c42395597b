// The zip package of ".xlsx" files and the XML helpers of its parts.

#include <QIODevice>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>

#include "platform/Exception.h"
#include "services/workbook/WorkbookReader_p.h"

struct TXlsxPackage::TZip
{
    QByteArray Bytes; // the archive; libzip reads it in place
    zip_t *Archive = nullptr;

    ~TZip()
    {
        if (Archive)
            zip_discard(Archive);
    }
};

namespace {

// One entry of the archive as a sequential device that stops (with an
// error) once the package's budget of inflated bytes is spent.
class TZipEntryDevice : public QIODevice
{
public:
    TZipEntryDevice(zip_file_t *file, qint64 &budget) : m_file(file), m_budget(budget) { open(ReadOnly); }
    ~TZipEntryDevice() override
    {
        close();
        zip_fclose(m_file);
    }
    bool isSequential() const override { return true; }
    // The end is where the entry's data ends, not where the bytes read so
    // far end.
    bool atEnd() const override { return m_finished || m_failed; }
    bool Failed() const { return m_failed; }
    bool Finished() const { return m_finished; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_finished)
            return -1;
        if (maxSize <= 0)
            return 0;
        if (m_budget <= 0) {
            m_failed = true;
            return -1;
        }
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(std::min(maxSize, m_budget)));
        if (n < 0) {
            m_failed = true;
            return -1;
        }
        if (n == 0) {
            m_finished = true;
            return -1;
        }
        m_budget -= n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_file;
    qint64 &m_budget;
    bool m_failed = false;
    bool m_finished = false;
};

// "xl/worksheets/../comments1.xml" -> "xl/comments1.xml"; empty when the
// path climbs out of the package.
QString NormalisePart(const QString &path)
{
    QStringList out;
    for (const QString &segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (out.isEmpty())
                return QString();
            out.removeLast();
            continue;
        }
        out.append(segment);
    }
    return out.join(u'/');
}

} // namespace

TXlsxPackage::TXlsxPackage(const QByteArray &bytes, qint64 budget) : m_zip(std::make_unique<TZip>()), m_budget(budget)
{
    m_zip->Bytes = bytes;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source =
        zip_source_buffer_create(m_zip->Bytes.constData(), zip_uint64_t(m_zip->Bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw EReadError(QStringLiteral("The file is no workbook (not a zip archive)"));
    }
    m_zip->Archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!m_zip->Archive) {
        zip_source_free(source);
        zip_error_fini(&error);
        throw EReadError(QStringLiteral("The file is no workbook (not a zip archive)"));
    }
    zip_error_fini(&error);
}

TXlsxPackage::~TXlsxPackage() = default;

bool TXlsxPackage::Has(const QString &part) const
{
    if (part.isEmpty())
        return false;
    return zip_name_locate(m_zip->Archive, part.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS) >= 0;
}

bool TXlsxPackage::Parse(const QString &part, const std::function<void(QXmlStreamReader &xml)> &read, bool &damaged)
{
    if (part.isEmpty())
        return false;
    const zip_int64_t index =
        zip_name_locate(m_zip->Archive, part.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    if (index < 0)
        return false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip->Archive, zip_uint64_t(index), 0, &stat) != 0) {
        damaged = true;
        return true;
    }
    // What the directory declares is checked first; what the data really
    // inflates to is counted as it comes.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(std::max<qint64>(m_budget, 0))) {
        damaged = true;
        return true;
    }
    zip_file_t *file = zip_fopen_index(m_zip->Archive, zip_uint64_t(index), 0);
    if (!file) {
        damaged = true;
        return true;
    }
    TZipEntryDevice device(file, m_budget);
    QXmlStreamReader xml(&device);
    // Entities are never expanded: a document type declaration (where
    // entities are declared) ends the part.
    xml.setNamespaceProcessing(false);
    read(xml);
    if (xml.tokenType() == QXmlStreamReader::DTD)
        xml.raiseError(QStringLiteral("document type declarations are not read"));
    if (device.Failed() || xml.hasError())
        damaged = true;
    return true;
}

std::vector<TXlsxPackage::TRelation> TXlsxPackage::Relations(const QString &part, bool &damaged)
{
    // "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : part.left(slash + 1);
    const QString relsPart = folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
    std::vector<TRelation> relations;
    Parse(
        relsPart,
        [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                if (token == QXmlStreamReader::DTD)
                    return;
                if (token != QXmlStreamReader::StartElement || !XmlIs(xml, u"Relationship"))
                    continue;
                TRelation relation;
                relation.Id = XmlAttr(xml, u"Id");
                const QString type = XmlAttr(xml, u"Type");
                relation.Type = type.mid(type.lastIndexOf(u'/') + 1);
                // Nothing outside the package is ever followed.
                if (XmlAttr(xml, u"TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) != 0) {
                    const QString target = XmlAttr(xml, u"Target");
                    if (target.contains(QLatin1String("://")))
                        relation.Target.clear();
                    else if (target.startsWith(u'/'))
                        relation.Target = NormalisePart(target);
                    else
                        relation.Target = NormalisePart(folder + target);
                }
                relations.push_back(relation);
                if (relations.size() > 100000)
                    return;
            }
        },
        damaged);
    return relations;
}

// --- XML helpers

bool XmlIs(const QXmlStreamReader &xml, const char16_t *name)
{
    return xml.name() == QStringView(name);
}

QString XmlAttr(const QXmlStreamReader &xml, const char16_t *name)
{
    // By local name: "r:id" answers "id" as well.
    const QStringView wanted(name);
    // Read through a const copy: iterating the reader's list itself would
    // copy it.
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringView qualified = attribute.qualifiedName();
        const qsizetype colon = qualified.indexOf(u':');
        const QStringView local = colon < 0 ? qualified : qualified.mid(colon + 1);
        if (local == wanted && !qualified.startsWith(u"xmlns"))
            return attribute.value().toString();
    }
    return QString();
}

QString XmlElementText(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::DTD:
            return text;
        default:
            break;
        }
    }
    return text;
}

QString DecodeEscapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool ParseCellReference(QStringView ref, int &row, int &col)
{
    qsizetype i = 0;
    const qsizetype n = ref.size();
    if (i < n && ref[i] == u'$')
        ++i;
    qint64 column = 0;
    int letters = 0;
    while (i < n && ((ref[i] >= u'A' && ref[i] <= u'Z') || (ref[i] >= u'a' && ref[i] <= u'z'))) {
        column = column * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        if (++letters > 3)
            return false;
        ++i;
    }
    if (i < n && ref[i] == u'$')
        ++i;
    qint64 number = 0;
    int digits = 0;
    while (i < n && ref[i] >= u'0' && ref[i] <= u'9') {
        number = number * 10 + (ref[i].unicode() - u'0');
        if (++digits > 7)
            return false;
        ++i;
    }
    if (i != n || letters == 0 || digits == 0 || column > 16384 || number < 1 || number > 1048576)
        return false;
    row = int(number - 1);
    col = int(column - 1);
    return true;
}

bool ParseRangeReference(QStringView ref, int &row1, int &col1, int &row2, int &col2)
{
    const qsizetype colon = ref.indexOf(u':');
    if (colon < 0) {
        if (!ParseCellReference(ref, row1, col1))
            return false;
        row2 = row1;
        col2 = col1;
        return true;
    }
    if (!ParseCellReference(ref.left(colon), row1, col1) || !ParseCellReference(ref.mid(colon + 1), row2, col2))
        return false;
    if (row2 < row1)
        std::swap(row1, row2);
    if (col2 < col1)
        std::swap(col1, col2);
    return true;
}
