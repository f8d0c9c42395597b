#include "platform/text/AnsiText.h"
#include "wizard/FieldCatalogue.h"

#include <QDir>
#include <QFile>
#include <QStringConverter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Utf8Catalogue(const QString &body, const char *encoding = "UTF-8")
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n" + body.toUtf8();
}

const QString SampleBody = QStringLiteral(
    "<ReportField>"
    " <TitleField>"
    "  <F><Item>姓名</Item><Text>姓名：</Text><Visible>1</Visible><TitleWidth>2</TitleWidth>"
    "<Width>4</Width><ItemName>PatientName</ItemName></F>"
    // An entry element of another name, children in another order, no Visible.
    "  <Other><ItemName>Sex</ItemName><Width>x</Width><Item>性别</Item><Text>性别：</Text></Other>"
    "  <F><Item>年龄</Item><Visible>0</Visible></F>"
    "  <F><Item>床号</Item><Visible> 1 </Visible><Text>床<b>号</b></Text></F>"
    " </TitleField>"
    " <OtherLabel>"
    "  <L><Item>检查所见</Item><ItemName>Old</ItemName></L>"
    "  <L><Item>检查所见</Item><ItemName>Findings</ItemName></L>"
    "  <L><Item>其他</Item><ItemName>Ignored</ItemName></L>"
    " </OtherLabel>"
    " <ParaField>"
    "  <P><SiteName>肝脏</SiteName><Item>Liver</Item><Text>肝脏大小</Text><Visible>1</Visible>"
    "<TitleWidth>2</TitleWidth><Width>4</Width><ItemID>P1</ItemID></P>"
    " </ParaField>"
    "</ReportField>");

TCatalogueEntry Entry(QString item, QString text, bool visible, QString titleWidth, QString width, QString key)
{
    TCatalogueEntry e;
    e.Item = item;
    e.Text = text;
    e.Visible = visible;
    e.TitleWidth = titleWidth;
    e.Width = width;
    e.ItemName = key;
    return e;
}

QString WriteFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("ReportTemplate.xml"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

} // namespace

// Entries in document order whatever their element names; missing children
// read empty; Visible is the value 1 or not visible.
TEST(FieldCatalogue, ReadsSectionsInDocumentOrder)
{
    const TFieldCatalogue c = TFieldCatalogue::Parse(Utf8Catalogue(SampleBody));
    const QList<TCatalogueEntry> expected = {
        Entry(u"姓名"_qs, u"姓名："_qs, true, u"2"_qs, u"4"_qs, u"PatientName"_qs),
        Entry(u"性别"_qs, u"性别："_qs, false, {}, u"x"_qs, u"Sex"_qs),
        Entry(u"年龄"_qs, {}, false, {}, {}, {}),
        Entry(u"床号"_qs, u"床号"_qs, true, {}, {}, {}),
    };
    EXPECT_EQ(c.TitleFields, expected);
    ASSERT_EQ(c.ParaFields.size(), 1);
    EXPECT_EQ(c.ParaFields[0].SiteName, u"肝脏"_qs);
    EXPECT_EQ(c.ParaFields[0].ItemID, u"P1"_qs);
    EXPECT_EQ(c.ParaFields[0].Text, u"肝脏大小"_qs);
    EXPECT_EQ(c.OtherLabels.size(), 3);
    EXPECT_TRUE(c.SummaryFields.isEmpty()); // a missing section holds no entries
}

// The workstation writes its catalogue in the Chinese code page; the texts
// come out as the same Unicode as from a UTF-8 file.
TEST(FieldCatalogue, ChineseCodePagesDecodeToTheSameTexts)
{
    const TFieldCatalogue utf8 = TFieldCatalogue::Parse(Utf8Catalogue(SampleBody));
    for (const char *encoding : {"GB2312", "gbk", "GB18030", "CP936"}) {
        SCOPED_TRACE(encoding);
        const QByteArray bytes = QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>" + ToAnsi(SampleBody);
        ASSERT_NE(bytes, Utf8Catalogue(SampleBody, encoding)); // really other bytes
        const TFieldCatalogue c = TFieldCatalogue::Parse(bytes);
        EXPECT_EQ(c.TitleFields, utf8.TitleFields);
        EXPECT_EQ(c.ParaFields, utf8.ParaFields);
        EXPECT_EQ(c.OtherLabels, utf8.OtherLabels);
    }
}

// Bytes that do not belong to the declared encoding are refused alike in
// the Chinese code pages and in UTF-8, never read as "?" or U+FFFD.
TEST(FieldCatalogue, BytesOutsideTheEncodingAreRefusedInEveryEncoding)
{
    const QByteArray damage("\x81\x30\xff\xff");
    QTemporaryDir dir;
    for (const char *encoding : {"UTF-8", "GB2312", "gbk", "GB18030", "CP936"}) {
        SCOPED_TRACE(encoding);
        const bool chinese = qstrcmp(encoding, "UTF-8") != 0;
        const QString before = QStringLiteral("<ReportField><TitleField><F><Item>姓名");
        const QString after = QStringLiteral("</Item></F></TitleField></ReportField>");
        const auto encoded = [&](const QString &text) { return chinese ? ToAnsi(text) : text.toUtf8(); };
        const QByteArray head = QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>";
        const QByteArray sound = head + encoded(before) + encoded(after);
        ASSERT_EQ(TFieldCatalogue::Load(WriteFile(dir, sound)).TitleFields.value(0).Item, QStringLiteral("姓名"));
        const QString path = WriteFile(dir, head + encoded(before) + damage + encoded(after));
        try {
            TFieldCatalogue::Load(path);
            ADD_FAILURE() << "accepted";
        } catch (const ECatalogueError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("字段目录文件 \"%1\" 含有不符合其编码的字节").arg(path));
        }
    }
}

// A catalogue declared GB18030 is read as GB18030: its four-byte sequences
// (ideographs of the extensions A and B, other characters GBK lacks) and
// its euro sign are texts. Declared as one of the code pages before it, the
// same bytes are outside the encoding, and refused as such.
TEST(FieldCatalogue, GB18030CataloguesReadWhatOnlyGB18030Holds)
{
    QTemporaryDir dir;
    const QString refused;
    const struct
    {
        const char *Encoding;
        QByteArray Bytes; // of the item's text
        QString Expected; // empty: refused
    } cases[] = {
        {"GB18030", "\x81\x39\xEE\x39", u"\u3400"_qs},                       // extension A, four bytes
        {"gb18030", "\x95\x32\x82\x36", u"\U00020000"_qs},                   // extension B, beyond the basic plane
        {"GB18030", "\x82\x37\xCF\x35\x81\x30\x87\x32", u"\uAC00\u00C4"_qs}, // a syllable and a letter GBK lacks
        {"GB18030", "\xA2\xE3", u"\u20AC"_qs},                               // the euro sign
        {"GB18030", "\xD0\xD5\xC3\xFB\x95\x32\x82\x36", u"姓名\U00020000"_qs},
        {"GB18030", "\x80", refused},         // code page 936's euro byte
        {"GB18030", "\x95\x32\x82", refused}, // a four-byte sequence cut short
        {"gbk", "\x81\x39\xEE\x39", refused},
        {"gbk", "\x95\x32\x82\x36", refused},
        {"gbk", "\xA2\xE3", refused},
        {"GB2312", "\x81\x39\xEE\x39", refused},
        {"CP936", "\x95\x32\x82\x36", refused},
        {"CP936", "\x80", u"\u20AC"_qs},
        {"gbk", "\xD0\xD5\xC3\xFB", u"姓名"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Encoding) + " " + c.Bytes.toHex(' ').toStdString());
        const QByteArray bytes = QByteArray("<?xml version=\"1.0\" encoding=\"") + c.Encoding +
                                 "\"?><ReportField><TitleField><F><Item>" + c.Bytes +
                                 "</Item><ItemName>Name</ItemName></F></TitleField></ReportField>";
        const QString path = WriteFile(dir, bytes);
        try {
            const TFieldCatalogue catalogue = TFieldCatalogue::Load(path);
            ASSERT_EQ(catalogue.TitleFields.size(), 1);
            EXPECT_EQ(catalogue.TitleFields[0].Item, c.Expected);
            EXPECT_EQ(catalogue.TitleFields[0].ItemName, u"Name"_qs);
        } catch (const ECatalogueError &e) {
            EXPECT_TRUE(c.Expected.isEmpty()) << e.Message().toStdString();
            EXPECT_EQ(e.Message(), QStringLiteral("字段目录文件 \"%1\" 含有不符合其编码的字节").arg(path));
        }
    }
}

TEST(FieldCatalogue, SpecialKeysLaterEntryWinsOthersStayEmpty)
{
    const TSpecialKeys keys = TFieldCatalogue::SpecialKeysOf(TFieldCatalogue::Parse(Utf8Catalogue(SampleBody)).OtherLabels);
    TSpecialKeys expected;
    expected.FindingsKey = u"Findings"_qs;
    EXPECT_EQ(keys, expected);
}

// A damaged catalogue is a clear error naming the file, never a crash; the
// main window's lists then stay empty.
TEST(FieldCatalogue, DamagedCataloguesGiveAnErrorAndEmptyLists)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not xml", QByteArray("ReportField")},
        {"truncated", Utf8Catalogue(SampleBody).left(300)},
        {"other document element", Utf8Catalogue(u"<Fields><TitleField/></Fields>"_qs)},
        {"mismatched tags", Utf8Catalogue(u"<ReportField><TitleField></ParaField></ReportField>"_qs)},
        {"garbage after the document", Utf8Catalogue(SampleBody) + "<x"},
        {"undeclared entity", Utf8Catalogue(u"<ReportField><TitleField><F><Item>&x;</Item></F></TitleField></ReportField>"_qs)},
        {"bad code page bytes", QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?><ReportField>\xff\xfe\x81</Report")},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteFile(dir, c.bytes);
        try {
            TFieldCatalogue::Load(path);
            ADD_FAILURE() << "accepted";
        } catch (const ECatalogueError &e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.what();
        }
        QString error;
        const TReportFieldLists lists = TFieldCatalogue::LoadReportFieldLists(path, error);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(lists.Titles.isEmpty());
        EXPECT_TRUE(lists.Names.isEmpty());
    }
    QString error;
    TFieldCatalogue::LoadReportFieldLists(dir.filePath(u"missing.xml"_qs), error);
    EXPECT_TRUE(error.contains(u"missing.xml"_qs));
}

// An entity pointing outside the file is never fetched.
TEST(FieldCatalogue, ExternalEntitiesAreNotResolved)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(u"secret.txt"_qs);
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SECRET");
    }
    const QByteArray bytes = "<?xml version=\"1.0\"?><!DOCTYPE ReportField [<!ENTITY x SYSTEM \"file://" +
                             secret.toUtf8() +
                             "\">]><ReportField><TitleField><F><Item>&x;</Item></F></TitleField></ReportField>";
    try {
        const TFieldCatalogue c = TFieldCatalogue::Parse(bytes);
        for (const TCatalogueEntry &e : c.TitleFields)
            EXPECT_FALSE(e.Item.contains(u"SECRET"_qs));
    } catch (const ECatalogueError &) {
        // refusing the document is as good
    }
}

TEST(FieldCatalogue, ReportFieldListsPairTitlesWithKeysAndEndWithSpacer)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, Utf8Catalogue(SampleBody));
    QString error;
    const TReportFieldLists lists = TFieldCatalogue::LoadReportFieldLists(path, error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(lists.Titles, (QStringList{u"姓名"_qs, u"性别"_qs, u"年龄"_qs, u"床号"_qs, u"检查所见"_qs, u"检查所见"_qs,
                                         u"其他"_qs, u"Liver"_qs, u"空白行"_qs}));
    EXPECT_EQ(lists.Names, (QStringList{u"PatientName"_qs, u"Sex"_qs, {}, {}, u"Old"_qs, u"Findings"_qs, u"Ignored"_qs,
                                        u"P1"_qs, u"空白行"_qs}));
}

// The working directory's catalogue comes first; without one the example
// that ships with the program is read, and it names all six special keys.
TEST(FieldCatalogue, WorkingDirectoryFirstThenTheShippedExample)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(TFieldCatalogue::DefaultPath(), TFieldCatalogue::ExamplePath());
    const TSpecialKeys keys = TFieldCatalogue::ReadSpecialKeys(TFieldCatalogue::DefaultPath());
    for (const QString &key : {keys.ImageKey, keys.ParameterKey, keys.FindingsKey, keys.HintKey, keys.SurgeryKey,
                               keys.PathologyKey})
        EXPECT_FALSE(key.isEmpty());
    EXPECT_FALSE(TFieldCatalogue::ReadSection(TFieldCatalogue::DefaultPath(), TCatalogueSection::TitleField).isEmpty());
    WriteFile(dir, Utf8Catalogue(SampleBody));
    EXPECT_EQ(TFieldCatalogue::DefaultPath(), TFieldCatalogue::FileName());
    EXPECT_EQ(TFieldCatalogue::ReadSection(TFieldCatalogue::DefaultPath(), TCatalogueSection::TitleField).size(), 4);
    QDir::setCurrent(previous);
}

// Visible is compared as a value with 1: any other value, "2" among them, is
// not visible.
TEST(FieldCatalogue, VisibleOnlyForTheValueOne)
{
    const struct
    {
        const char *text;
        bool visible;
    } cases[] = {{"1", true},   {" 1 ", true}, {"1.0", true}, {"01", true},  {"2", false}, {"0", false},
                 {"-1", false}, {"11", false}, {"", false},   {"是", false}, {"true", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString body = u"<ReportField><TitleField><F><Item>姓名</Item><Visible>"_qs + QString::fromUtf8(c.text) +
                             u"</Visible></F></TitleField></ReportField>"_qs;
        const TFieldCatalogue catalogue = TFieldCatalogue::Parse(Utf8Catalogue(body));
        ASSERT_EQ(catalogue.TitleFields.size(), 1);
        EXPECT_EQ(catalogue.TitleFields[0].Visible, c.visible);
    }
}

// A catalogue in UTF-16 or behind a byte-order mark gives the same entries.
TEST(FieldCatalogue, UnicodeEncodingsReadTheSame)
{
    const TFieldCatalogue utf8 = TFieldCatalogue::Parse(Utf8Catalogue(SampleBody));
    const QString text = u"<?xml version=\"1.0\"?>"_qs + SampleBody;
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-16LE with a mark", QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom).encode(text)},
        {"UTF-16BE with a mark", QStringEncoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom).encode(text)},
        {"UTF-16LE without", QStringEncoder(QStringEncoder::Utf16LE).encode(text)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TFieldCatalogue catalogue = TFieldCatalogue::Parse(c.bytes);
        EXPECT_EQ(catalogue.TitleFields, utf8.TitleFields);
        EXPECT_EQ(catalogue.OtherLabels, utf8.OtherLabels);
        EXPECT_EQ(catalogue.ParaFields, utf8.ParaFields);
    }
}

// Entities a catalogue declares are expanded; a file whose references would
// expand to more text than any catalogue holds (a few kilobytes used a few
// thousand times, or entities that double each other) is damaged, refused
// before the text is made.
TEST(FieldCatalogue, EntityExpansionIsBounded)
{
    const QString item = u"<Item>&liver;</Item>"_qs;
    const TFieldCatalogue sound = TFieldCatalogue::Parse(Utf8Catalogue(
        u"<!DOCTYPE ReportField [<!ENTITY liver \"肝脏\">]><ReportField><ParaField><P>"_qs + item +
        u"<Text>&liver;&amp;&#33;</Text></P></ParaField></ReportField>"_qs));
    ASSERT_EQ(sound.ParaFields.size(), 1);
    EXPECT_EQ(sound.ParaFields[0].Item, u"肝脏"_qs);
    EXPECT_EQ(sound.ParaFields[0].Text, u"肝脏&!"_qs);

    const QString big = QString(4000, u'a');
    const qsizetype uses = TFieldCatalogue::MaxTextChars / big.size() + 1;
    QString doubling = u"<!ENTITY e0 \""_qs + big + u"\">"_qs;
    for (int i = 1; i < 24; ++i)
        doubling += QStringLiteral("<!ENTITY e%1 \"&e%2;&e%2;\">").arg(i).arg(i - 1);
    const struct
    {
        const char *name;
        QString dtd;
        QString body;
    } cases[] = {
        {"in element text", u"<!ENTITY e \""_qs + big + u"\">"_qs,
         u"<TitleField><F><Item>"_qs + u"&e;"_qs.repeated(uses) + u"</Item></F></TitleField>"_qs},
        {"in an attribute default",
         u"<!ENTITY e \""_qs + big + u"\"><!ATTLIST F a CDATA \""_qs + u"&e;"_qs.repeated(uses) + u"\">"_qs,
         u"<TitleField><F><Item>x</Item></F></TitleField>"_qs},
        {"doubling", doubling, u"<TitleField><F><Item>&e23;</Item></F></TitleField>"_qs},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteFile(
            dir, Utf8Catalogue(u"<!DOCTYPE ReportField ["_qs + c.dtd + u"]><ReportField>"_qs + c.body + u"</ReportField>"_qs));
        QString error;
        const TReportFieldLists lists = TFieldCatalogue::LoadReportFieldLists(path, error);
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(lists.Titles.isEmpty());
    }
}

// The bound counts what each reference really expands to: a sound catalogue
// that refers to its short entities ten thousand times is read, nested ones
// included.
TEST(FieldCatalogue, ManyReferencesToShortEntitiesAreRead)
{
    constexpr int Entries = 10000;
    QString entries;
    for (int i = 0; i < Entries; ++i)
        entries += QStringLiteral("<F><Item>&h;</Item><Text>&n;%1</Text></F>").arg(i);
    const TFieldCatalogue catalogue = TFieldCatalogue::Parse(Utf8Catalogue(
        u"<!DOCTYPE ReportField [<!ENTITY h \"医院\"><!ENTITY n '&h;名称&amp;'>]><ReportField><TitleField>"_qs +
        entries + u"</TitleField></ReportField>"_qs));
    ASSERT_EQ(catalogue.TitleFields.size(), Entries);
    EXPECT_EQ(catalogue.TitleFields[0].Item, u"医院"_qs);
    EXPECT_EQ(catalogue.TitleFields[Entries - 1].Text, QStringLiteral("医院名称&%1").arg(Entries - 1));
}

// An entry's child of a name that comes more than once counts the first
// time: the later ones neither replace nor extend it.
TEST(FieldCatalogue, TheFirstOfChildrenOfOneNameCounts)
{
    const TFieldCatalogue catalogue =
        TFieldCatalogue::Parse(Utf8Catalogue(u"<ReportField><TitleField>"
                                             "<F><Item>甲</Item><ItemName>k1</ItemName><Visible>1</Visible>"
                                             "<Item>乙</Item><ItemName>k2</ItemName><Visible>0</Visible></F>"
                                             "<F><Visible>0</Visible><Item>丙</Item><Visible>1</Visible></F>"
                                             "</TitleField></ReportField>"_qs));
    ASSERT_EQ(catalogue.TitleFields.size(), 2);
    EXPECT_EQ(catalogue.TitleFields[0].Item, u"甲"_qs);
    EXPECT_EQ(catalogue.TitleFields[0].ItemName, u"k1"_qs);
    EXPECT_TRUE(catalogue.TitleFields[0].Visible);
    EXPECT_EQ(catalogue.TitleFields[1].Item, u"丙"_qs);
    EXPECT_FALSE(catalogue.TitleFields[1].Visible);
}

// Elements nested a hundred thousand deep are damage, wherever they are, and
// never exhaust the stack; text nested within reason is read whole.
TEST(FieldCatalogue, NestingIsBounded)
{
    const auto nested = [](int depth, const QString &inner) -> QString {
        return u"<b>"_qs.repeated(depth) + inner + u"</b>"_qs.repeated(depth);
    };
    const int within = TFieldCatalogue::MaxDepth - 4; // ReportField, section, entry, field
    const TFieldCatalogue deepText = TFieldCatalogue::Parse(Utf8Catalogue(
        u"<ReportField><TitleField><F><Text>"_qs + nested(within, u"深"_qs) + u"</Text></F></TitleField></ReportField>"_qs));
    ASSERT_EQ(deepText.TitleFields.size(), 1);
    EXPECT_EQ(deepText.TitleFields[0].Text, u"深"_qs);

    const QString deep = nested(100000, u"x"_qs);
    const struct
    {
        const char *name;
        QString body;
    } cases[] = {
        {"in a field", u"<TitleField><F><Text>"_qs + deep + u"</Text></F></TitleField>"_qs},
        {"in a skipped field", u"<TitleField><F><Other>"_qs + deep + u"</Other></F></TitleField>"_qs},
        {"in a skipped section", u"<Unknown>"_qs + deep + u"</Unknown>"_qs},
        {"one past the bound", u"<TitleField><F><Text>"_qs + nested(within + 1, u"x"_qs) + u"</Text></F></TitleField>"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(TFieldCatalogue::Parse(Utf8Catalogue(u"<ReportField>"_qs + c.body + u"</ReportField>"_qs)),
                     ECatalogueError);
    }
}
