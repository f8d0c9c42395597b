// The zip package of ".xlsx" files and the XML helpers of its parts.


#include <zip.h>

#include <algorithm>
#include <type_traits>

#include "platform/Exception.h"
#include "services/workbook/WorkbookReader_p.h"
#include "services/workbook/XmlPull_p.h"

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

// One entry of the archive, read until the package's budget of inflated
// bytes is spent (then as damaged data).
class TZipEntrySource : public TByteSource
{
public:
    TZipEntrySource(zip_file_t *file, qint64 &budget) : m_file(file), m_budget(budget) {}
    ~TZipEntrySource() override { zip_fclose(m_file); }
    TZipEntrySource(const TZipEntrySource &) = delete;
    TZipEntrySource &operator=(const TZipEntrySource &) = delete;

    qint64 Read(char *data, qint64 max) override
    {
        if (max <= 0)
            return 0;
        if (m_budget <= 0)
            return -1;
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(std::min(max, m_budget)));
        if (n < 0)
            return -1;
        m_budget -= n;
        return n;
    }

private:
    zip_file_t *m_file;
    qint64 &m_budget;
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
        throw EReadError(QStringLiteral("文件不是工作簿（不是 zip 压缩文件）"));
    }
    m_zip->Archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!m_zip->Archive) {
        zip_source_free(source);
        zip_error_fini(&error);
        throw EReadError(QStringLiteral("文件不是工作簿（不是 zip 压缩文件）"));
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

bool TXlsxPackage::Parse(const QString &part, const std::function<void(TXmlPull &xml)> &read, bool &damaged)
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
    TZipEntrySource source(file, m_budget);
    // Entities are never expanded: a document type declaration (where
    // entities are declared) ends the part as damaged.
    TXmlPull xml(source);
    read(xml);
    if (xml.Damaged())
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
        [&](TXmlPull &xml) {
            while (!xml.AtEnd()) {
                if (xml.Next() != TXmlPull::StartElement || !xml.Is("Relationship"))
                    continue;
                TRelation relation;
                relation.Id = xml.Attribute("Id");
                const QString type = xml.Attribute("Type");
                relation.Type = type.mid(type.lastIndexOf(u'/') + 1);
                // Nothing outside the package is ever followed.
                if (xml.Attribute("TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) != 0) {
                    const QString target = xml.Attribute("Target");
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

QString XmlElementText(TXmlPull &xml)
{
    QString text;
    xml.ReadToElementEnd([&] { xml.AppendText(text); });
    return text;
}

void XmlSkipElement(TXmlPull &xml)
{
    xml.ReadToElementEnd([] {});
}

namespace {

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

bool HoldText(QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return false;
    text.truncate(limit > 0 && text[limit - 1].isHighSurrogate() ? limit - 1 : limit);
    return true;
}

QString DecodeEscapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    // The escapes stand for what XML cannot hold: control characters (NUL
    // among them), U+FFFE, U+FFFF, and half of a surrogate pair, which a
    // cell may hold as well as any other unit and gets back as it was.
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'_' && i + 6 < n && text[i + 1] == u'x' && text[i + 6] == u'_') {
            int code = 0;
            for (qsizetype k = i + 2; k < i + 6 && code >= 0; ++k) {
                const int digit = HexDigit(text[k].unicode());
                code = digit < 0 ? -1 : code * 16 + digit;
            }
            if (code >= 0) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

namespace {

template <typename Text>
bool CellReferenceOf(const Text &ref, int &row, int &col)
{
    size_t i = 0;
    const size_t n = size_t(ref.size());
    const auto at = [&](size_t k) {
        if constexpr (std::is_same_v<Text, QStringView>)
            return ref[qsizetype(k)].unicode();
        else
            return char16_t(static_cast<unsigned char>(ref[k]));
    };
    if (i < n && at(i) == u'$')
        ++i;
    qint64 column = 0;
    int letters = 0;
    while (i < n && ((at(i) >= u'A' && at(i) <= u'Z') || (at(i) >= u'a' && at(i) <= u'z'))) {
        const char16_t upper = at(i) >= u'a' ? char16_t(at(i) - u'a' + u'A') : at(i);
        column = column * 26 + (upper - u'A' + 1);
        if (++letters > 3)
            return false;
        ++i;
    }
    if (i < n && at(i) == u'$')
        ++i;
    qint64 number = 0;
    int digits = 0;
    while (i < n && at(i) >= u'0' && at(i) <= u'9') {
        number = number * 10 + (at(i) - u'0');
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

} // namespace

bool ParseCellReference(QStringView ref, int &row, int &col)
{
    return CellReferenceOf(ref, row, col);
}

bool ParseCellReference(std::string_view ref, int &row, int &col)
{
    // Bytes beyond ASCII are never letters or digits here.
    return CellReferenceOf(ref, row, col);
}

bool ParseRangeReference(std::string_view ref, int &row1, int &col1, int &row2, int &col2)
{
    const size_t colon = ref.find(':');
    if (colon == std::string_view::npos) {
        if (!ParseCellReference(ref, row1, col1))
            return false;
        row2 = row1;
        col2 = col1;
        return true;
    }
    if (!ParseCellReference(ref.substr(0, colon), row1, col1) || !ParseCellReference(ref.substr(colon + 1), row2, col2))
        return false;
    if (row2 < row1)
        std::swap(row1, row2);
    if (col2 < col1)
        std::swap(col1, col2);
    return true;
}
