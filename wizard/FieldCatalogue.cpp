#include "wizard/FieldCatalogue.h"

#include "platform/text/AnsiText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringConverter>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The encoding named in the XML declaration, lower-cased; empty when the
// bytes carry none (or start with a byte-order mark, which then decides).
QString DeclaredEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return {};
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0 || end > 512)
        return {};
    static const QRegularExpression encoding(QStringLiteral(R"(encoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"));
    const QRegularExpressionMatch m = encoding.match(QString::fromLatin1(bytes.left(end)));
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

bool IsChineseCodePage(const QString &encoding)
{
    static const QStringList names = {QStringLiteral("gb2312"),  QStringLiteral("gbk"),
                                      QStringLiteral("gb18030"), QStringLiteral("cp936"),
                                      QStringLiteral("x-gbk"),   QStringLiteral("windows-936"),
                                      QStringLiteral("ms936"),   QStringLiteral("euc-cn")};
    return names.contains(encoding);
}

// "Visible" is compared as a value with the integer 1.
bool IsVisibleText(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value == 1.0;
}

enum TField : quint8 { fItem, fText, fVisible, fTitleWidth, fWidth, fItemName, fSiteName, fItemID, fCount };

int FieldIndex(QStringView name)
{
    static const QStringView names[fCount] = {u"Item",  u"Text",     u"Visible",  u"TitleWidth",
                                              u"Width", u"ItemName", u"SiteName", u"ItemID"};
    for (int i = 0; i < fCount; ++i)
        if (name == names[i])
            return i;
    return -1;
}

int SectionIndex(QStringView name)
{
    if (name == u"TitleField")
        return int(TCatalogueSection::TitleField);
    if (name == u"OtherLabel")
        return int(TCatalogueSection::OtherLabel);
    if (name == u"ParaField")
        return int(TCatalogueSection::ParaField);
    if (name == u"SummaryField")
        return int(TCatalogueSection::SummaryField);
    return -1;
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u':' || c == u'-' || c == u'.' || c.isMark() || c.isSurrogate();
}

// The name at the start of text (XML name characters), possibly empty.
QStringView NameAt(QStringView text)
{
    qsizetype end = 0;
    while (end < text.size() && IsNameChar(text[end]))
        ++end;
    return text.left(end);
}

bool IsXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A reference right after an "&": the predefined entities and character
// references, which are never longer than their own text.
bool IsLiteralReference(QStringView rest)
{
    static constexpr QStringView literal[] = {u"#", u"amp;", u"lt;", u"gt;", u"quot;", u"apos;"};
    return std::any_of(std::begin(literal), std::end(literal), [&](QStringView l) { return rest.startsWith(l); });
}

// The most characters each general entity the document declares may expand
// to: its replacement text with the entities it refers to expanded in turn,
// and never more than perEntity (the reader refuses a longer expansion). What
// this cannot tell counts perEntity: an entity declared outside the file,
// one whose value holds character references (they may spell further
// references) or parameter-entity references, one that refers to itself,
// one nested deeper than any catalogue needs, an undeclared one, and every
// entity of a document that declares parameter entities (they may declare
// general ones as they are expanded).
class TEntitySizes
{
public:
    TEntitySizes(QStringView text, qint64 perEntity) : m_perEntity(perEntity)
    {
        for (qsizetype at = text.indexOf(u"<!ENTITY"); at >= 0; at = text.indexOf(u"<!ENTITY", at + 1)) {
            qsizetype p = at + 8;
            while (p < text.size() && IsXmlSpace(text[p]))
                ++p;
            if (p < text.size() && text[p] == u'%') {
                m_parameterEntities = true;
                continue;
            }
            const QStringView name = NameAt(text.mid(p));
            p += name.size();
            while (p < text.size() && IsXmlSpace(text[p]))
                ++p;
            if (name.isEmpty() || p >= text.size())
                continue;
            std::optional<QStringView> value;
            if (text[p] == u'"' || text[p] == u'\'') {
                const qsizetype close = text.indexOf(text[p], p + 1);
                if (close < 0)
                    continue;
                value = text.mid(p + 1, close - p - 1);
            }
            // A name declared twice counts as the larger of its values.
            m_values[name.toString()].push_back(value);
        }
    }

    qint64 Of(QStringView name) { return m_parameterEntities ? m_perEntity : Size(name.toString(), 0); }

private:
    qint64 Size(const QString &name, int depth)
    {
        constexpr int MaxNesting = 64;
        if (const auto known = m_sizes.constFind(name); known != m_sizes.constEnd())
            return known.value() < 0 ? m_perEntity : known.value(); // below 0: being expanded
        const auto declared = m_values.constFind(name);
        if (declared == m_values.constEnd() || depth > MaxNesting)
            return m_perEntity;
        m_sizes.insert(name, -1);
        qint64 size = 0;
        for (const std::optional<QStringView> &value : declared.value())
            size = std::max(size, value ? ValueSize(*value, depth) : m_perEntity);
        size = std::min(size, m_perEntity);
        m_sizes.insert(name, size);
        return size;
    }

    qint64 ValueSize(QStringView value, int depth)
    {
        if (value.contains(u"&#") || value.contains(u'%'))
            return m_perEntity;
        qint64 size = value.size();
        for (qsizetype at = value.indexOf(u'&'); at >= 0 && size < m_perEntity; at = value.indexOf(u'&', at + 1)) {
            const QStringView rest = value.mid(at + 1);
            if (IsLiteralReference(rest))
                continue;
            const QStringView name = NameAt(rest);
            size += name.isEmpty() ? m_perEntity : Size(name.toString(), depth + 1);
        }
        return size;
    }

    qint64 m_perEntity;
    bool m_parameterEntities = false;
    // Each declaration's value; none for one declared outside the file.
    QHash<QString, std::vector<std::optional<QStringView>>> m_values;
    QHash<QString, qint64> m_sizes;
};

// The most characters the reader may make of the document: each character
// as it is, and each reference to a declared entity as many as that entity
// may expand to (TEntitySizes). Predefined entities and character references
// are never longer than their own text. References in comments and in the
// document type count too: the bound only has to hold, and the reader
// expands attribute defaults.
qint64 ExpandedTextBound(QStringView text, qint64 perEntity)
{
    TEntitySizes sizes(text, perEntity);
    qint64 bound = text.size();
    for (qsizetype at = text.indexOf(u'&'); at >= 0; at = text.indexOf(u'&', at + 1)) {
        const QStringView rest = text.mid(at + 1);
        if (IsLiteralReference(rest))
            continue;
        const QStringView name = NameAt(rest);
        bound += name.isEmpty() ? perEntity : sizes.Of(name);
    }
    return bound;
}

// The document as text, decoded as the reader would: a byte-order mark or
// the byte pattern of "<" in UTF-16 and UTF-32 first, then the declared
// encoding (GB18030 and code page 936 through iconv), else UTF-8.
QString DecodedCatalogue(const QByteArray &bytes, const QString &fileName)
{
    // Bytes that do not belong to the encoding are damage in every encoding
    // alike: a text read past them would not be the workstation's.
    const auto damaged = [&] {
        return ECatalogueError(QStringLiteral("字段目录文件 \"%1\" 含有不符合其编码的字节").arg(fileName));
    };
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes, u'<');
    if (!encoding || *encoding == QStringConverter::Utf8) {
        const QString declared = DeclaredEncoding(bytes);
        if (IsChineseCodePage(declared)) {
            // GB18030 reads every GBK byte pair alike, and more: four-byte
            // sequences (the ideographs of the extensions among them) and
            // the euro sign where GBK has none.
            std::optional<QString> text = declared == u"gb18030" ? FromGb18030Strict(bytes) : FromAnsiStrict(bytes);
            if (!text)
                throw damaged();
            return *std::move(text);
        }
        encoding = declared.isEmpty() ? QStringConverter::Utf8 : QStringConverter::encodingForName(declared.toLatin1());
        if (!encoding)
            throw ECatalogueError(QStringLiteral("字段目录文件 \"%1\" 的编码 %2 不受支持").arg(fileName, declared));
    }
    QStringDecoder decoder(*encoding);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw damaged();
    return text;
}

// Reads the document without recursion: element text is gathered in one
// loop, and elements nested deeper than the catalogue's structure could
// need are damage.
class TCatalogueParser
{
public:
    TCatalogueParser(QXmlStreamReader &xml, const QString &fileName) : m_xml(xml), m_fileName(fileName) {}

    TFieldCatalogue Run()
    {
        TFieldCatalogue result;
        if (!NextChildElement())
            Fail();
        if (m_xml.name() != u"ReportField")
            throw ECatalogueError(QStringLiteral("字段目录文件 \"%1\" 缺少 ReportField 元素").arg(m_fileName));
        bool seen[4] = {false, false, false, false};
        while (NextChildElement()) {
            const int section = SectionIndex(m_xml.name());
            // The first section of a name is the one a reader finds.
            if (section < 0 || seen[section]) {
                SkipElement();
                continue;
            }
            seen[section] = true;
            QList<TCatalogueEntry> &entries = Entries(result, section);
            while (NextChildElement())
                entries.append(ReadEntry());
        }
        // Whatever follows the document element must still be well-formed.
        while (Step() != QXmlStreamReader::Invalid && !m_xml.atEnd()) {
        }
        if (m_xml.hasError())
            Fail();
        return result;
    }

private:
    static QList<TCatalogueEntry> &Entries(TFieldCatalogue &c, int section)
    {
        switch (TCatalogueSection(section)) {
        case TCatalogueSection::TitleField:
            return c.TitleFields;
        case TCatalogueSection::OtherLabel:
            return c.OtherLabels;
        case TCatalogueSection::ParaField:
            return c.ParaFields;
        case TCatalogueSection::SummaryField:
            break;
        }
        return c.SummaryFields;
    }

    // The next token, with the depth of the element it is in.
    QXmlStreamReader::TokenType Step()
    {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::StartElement && ++m_depth > TFieldCatalogue::MaxDepth)
            throw ECatalogueError(QStringLiteral("字段目录文件 \"%1\" 的元素嵌套过深（第 %2 行）")
                                      .arg(m_fileName)
                                      .arg(m_xml.lineNumber()));
        if (token == QXmlStreamReader::EndElement)
            --m_depth;
        return token;
    }

    // The next child element of the current one; false at its end tag, at
    // the end of the document or on an error.
    bool NextChildElement()
    {
        for (;;) {
            switch (Step()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Invalid:
                return false;
            default:
                break;
            }
        }
    }

    // Reads past the end tag of the element just started; with text, its
    // text and that of every element inside it.
    void SkipElement(QString *text = nullptr)
    {
        for (int open = 1; open > 0;) {
            switch (Step()) {
            case QXmlStreamReader::StartElement:
                ++open;
                break;
            case QXmlStreamReader::EndElement:
                --open;
                break;
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                if (text)
                    text->append(m_xml.text());
                break;
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument:
                return;
            default:
                break;
            }
        }
    }

    TCatalogueEntry ReadEntry()
    {
        QString texts[fCount];
        bool found[fCount] = {};
        while (NextChildElement()) {
            const int field = FieldIndex(m_xml.name());
            if (field < 0 || found[field]) {
                SkipElement();
                continue;
            }
            found[field] = true;
            SkipElement(&texts[field]);
        }
        if (m_xml.hasError())
            Fail();
        TCatalogueEntry entry;
        entry.Item = texts[fItem];
        entry.Text = texts[fText];
        entry.Visible = IsVisibleText(texts[fVisible]);
        entry.TitleWidth = texts[fTitleWidth];
        entry.Width = texts[fWidth];
        entry.ItemName = texts[fItemName];
        entry.SiteName = texts[fSiteName];
        entry.ItemID = texts[fItemID];
        return entry;
    }

    [[noreturn]] void Fail()
    {
        const QString why = m_xml.hasError() ? m_xml.errorString() : QStringLiteral("文件为空");
        throw ECatalogueError(QStringLiteral("字段目录文件 \"%1\" 格式错误（第 %2 行，第 %3 列）：%4")
                                  .arg(m_fileName)
                                  .arg(m_xml.lineNumber())
                                  .arg(m_xml.columnNumber())
                                  .arg(why));
    }

    QXmlStreamReader &m_xml;
    QString m_fileName;
    int m_depth = 0;
};

} // namespace

const QList<TCatalogueEntry> &TFieldCatalogue::Section(TCatalogueSection section) const
{
    switch (section) {
    case TCatalogueSection::TitleField:
        return TitleFields;
    case TCatalogueSection::OtherLabel:
        return OtherLabels;
    case TCatalogueSection::ParaField:
        return ParaFields;
    case TCatalogueSection::SummaryField:
        break;
    }
    return SummaryFields;
}

QString TFieldCatalogue::FileName()
{
    return QStringLiteral("ReportTemplate.xml");
}

QString TFieldCatalogue::ExamplePath()
{
    return QStringLiteral(":/wizard/ReportTemplate.xml");
}

QString TFieldCatalogue::DefaultPath()
{
    return QFileInfo::exists(FileName()) ? FileName() : ExamplePath();
}

TFieldCatalogue TFieldCatalogue::Parse(const QByteArray &bytes, const QString &fileName)
{
    // No DTD is fetched and no external entity resolved: QXmlStreamReader
    // reads only the text it is given. It gathers a run of text with its
    // entities expanded before handing it over, so a few megabytes of
    // references could make gigabytes of text: the bound is taken first.
    constexpr qint64 PerEntity = 4096;
    const QString text = DecodedCatalogue(bytes, fileName);
    if (ExpandedTextBound(text, PerEntity) > MaxTextChars)
        throw ECatalogueError(QStringLiteral("字段目录文件 \"%1\" 展开实体后的文本过长").arg(fileName));
    QXmlStreamReader xml(text);
    xml.setEntityExpansionLimit(int(PerEntity));
    return TCatalogueParser(xml, fileName).Run();
}

TFieldCatalogue TFieldCatalogue::Load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ECatalogueError(QStringLiteral("无法打开字段目录文件 \"%1\"：%2").arg(path, file.errorString()));
    if (file.size() > MaxFileBytes)
        throw ECatalogueError(QStringLiteral("字段目录文件 \"%1\" 过大").arg(path));
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        throw ECatalogueError(QStringLiteral("字段目录文件 \"%1\" 过大").arg(path));
    return Parse(bytes, path);
}

QList<TCatalogueEntry> TFieldCatalogue::ReadSection(const QString &path, TCatalogueSection section)
{
    return Load(path).Section(section);
}

TSpecialKeys TFieldCatalogue::SpecialKeysOf(const QList<TCatalogueEntry> &otherLabels)
{
    TSpecialKeys keys;
    for (const TCatalogueEntry &e : otherLabels) {
        if (e.Item == u"检查图像")
            keys.ImageKey = e.ItemName;
        else if (e.Item == u"检查参数")
            keys.ParameterKey = e.ItemName;
        else if (e.Item == u"检查所见")
            keys.FindingsKey = e.ItemName;
        else if (e.Item == u"检查提示")
            keys.HintKey = e.ItemName;
        else if (e.Item == u"手术过程")
            keys.SurgeryKey = e.ItemName;
        else if (e.Item == u"病理结果")
            keys.PathologyKey = e.ItemName;
    }
    return keys;
}

TSpecialKeys TFieldCatalogue::ReadSpecialKeys(const QString &path)
{
    return SpecialKeysOf(ReadSection(path, TCatalogueSection::OtherLabel));
}

TReportFieldLists TFieldCatalogue::ReadReportFieldLists(const QString &path)
{
    const TFieldCatalogue catalogue = Load(path);
    TReportFieldLists lists;
    for (const TCatalogueEntry &e : catalogue.TitleFields) {
        lists.Titles.append(e.Item);
        lists.Names.append(e.ItemName);
    }
    for (const TCatalogueEntry &e : catalogue.OtherLabels) {
        lists.Titles.append(e.Item);
        lists.Names.append(e.ItemName);
    }
    for (const TCatalogueEntry &e : catalogue.ParaFields) {
        lists.Titles.append(e.Item);
        lists.Names.append(e.ItemID);
    }
    lists.Titles.append(QStringLiteral("空白行"));
    lists.Names.append(QStringLiteral("空白行"));
    return lists;
}

TReportFieldLists TFieldCatalogue::LoadReportFieldLists(const QString &path, QString &error)
{
    error.clear();
    try {
        return ReadReportFieldLists(path);
    } catch (const Exception &e) {
        error = e.Message();
    }
    return {};
}
