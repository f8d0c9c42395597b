// RTF as LibreOffice Writer 7.4 writes it: raised and lowered text, the East
// Asian characters' own font, size and weight, and hyperlink fields, read
// attribute by attribute and kept through our writer.
//
// The fixtures in tests/data/rtf were made once from the .fodt files beside
// them, with LibreOffice 7.4.7 on Debian 12:
//   soffice -env:UserInstallation=file:///tmp/lo-profile --headless --convert-to rtf lo-*.fodt
// and are kept exactly as written.

#include <gtest/gtest.h>

#include "RichTestSupport.h"
#include "RtfFixtures.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include "TestPaths.h"

using namespace RichTest;

namespace {

QByteArray Fixture(const char *name)
{
    QFile file(QStringLiteral(VOR_TEST_DATA "/rtf/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The attributes of one character, as the tests compare them.
struct TChar
{
    QChar Char;
    QString Family;
    double Points;
    bool Bold, Italic;
    QTextCharFormat::VerticalAlignment Vertical;
    QString Link;
    bool operator==(const TChar &) const = default;
};

std::ostream &operator<<(std::ostream &out, const TChar &c)
{
    return out << QString(c.Char).toStdString() << ' ' << c.Family.toStdString() << ' ' << c.Points << "pt b"
               << c.Bold << " i" << c.Italic << " v" << int(c.Vertical) << " link=" << c.Link.toStdString();
}

// Every character of the document but the paragraph marks, in order.
std::vector<TChar> Characters(const QTextDocument &document)
{
    std::vector<TChar> out;
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    const QString text = document.toRawText();
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QChar::ParagraphSeparator)
            continue;
        cursor.setPosition(i + 1);
        const QTextCharFormat f = cursor.charFormat();
        out.push_back({text[i], f.fontFamilies().toStringList().value(0), f.fontPointSize(),
                       f.fontWeight() >= QFont::Bold, f.fontItalic(), f.verticalAlignment(),
                       f.isAnchor() ? f.anchorHref() : QString()});
    }
    return out;
}

// The characters of text, all with the same attributes.
std::vector<TChar> Chars(const QString &text, const QString &family, double points, bool bold = false,
                       bool italic = false, QTextCharFormat::VerticalAlignment vertical = QTextCharFormat::AlignNormal,
                       const QString &link = QString())
{
    std::vector<TChar> out;
    for (QChar c : text)
        out.push_back({c, family, points, bold, italic, vertical, link});
    return out;
}

std::vector<TChar> Join(std::initializer_list<std::vector<TChar>> runs)
{
    std::vector<TChar> out;
    for (const auto &run : runs)
        out.insert(out.end(), run.begin(), run.end());
    return out;
}

// Reads rtf, checks it against expected, then writes it, reads that back and
// checks it again: the writer keeps what the reader read.
void ExpectReadAndKept(const QByteArray &rtf, const std::vector<TChar> &expected)
{
    QTextDocument read;
    ASSERT_TRUE(ReadRtf(rtf, read));
    EXPECT_EQ(Characters(read), expected);
    QTextDocument again;
    ASSERT_TRUE(ReadRtf(WriteRtf(read), again));
    EXPECT_EQ(Characters(again), expected);
    EXPECT_EQ(Dump(again), Dump(read));
}

const QString Latin = QStringLiteral("Liberation Serif");
const QString Cjk = QStringLiteral("Noto Serif CJK SC");
constexpr auto Super = QTextCharFormat::AlignSuperScript;
constexpr auto Sub = QTextCharFormat::AlignSubScript;
constexpr auto Normal = QTextCharFormat::AlignNormal;

} // namespace

TEST(RtfLibreOffice, RaisedAndLoweredTextIsSuperAndSubscript)
{
    // "x{\up8 2} H{\dn5 2}O e{\sub x} m{\super 2}"
    ExpectReadAndKept(Fixture("lo-raised.rtf"),
                      Join({Chars("x", Latin, 12), Chars("2", Latin, 12, false, false, Super), Chars(" H", Latin, 12),
                            Chars("2", Latin, 12, false, false, Sub), Chars("O e", Latin, 12),
                            Chars("x", Latin, 12, false, false, Sub), Chars(" m", Latin, 12),
                            Chars("2", Latin, 12, false, false, Super)}));

    struct Case
    {
        const char *Rtf;
        QTextCharFormat::VerticalAlignment Vertical;
    } cases[] = {
        {"{\\rtf1 {\\up x}}", Super}, // 3 points when the amount is missing
        {"{\\rtf1 {\\dn x}}", Sub},   {"{\\rtf1 {\\up8\\up0 x}}", Normal},
        {"{\\rtf1 {\\dn4\\dn0 x}}", Normal}, {"{\\rtf1 {\\up6\\nosupersub x}}", Normal},
        {"{\\rtf1 {\\up6\\plain x}}", Normal}, {"{\\rtf1 {\\sub\\up3 x}}", Super},
    };
    for (const Case &c : cases) {
        QTextDocument document;
        ASSERT_TRUE(ReadRtf(QByteArray(c.Rtf), document));
        EXPECT_EQ(Characters(document).at(0).Vertical, c.Vertical) << c.Rtf;
    }
}

TEST(RtfLibreOffice, ABoldChineseTitleKeepsItsEastAsianFontSizeAndWeight)
{
    // The title in \dbch with \af7\afs36\ab over a 12-point Latin \f5; the
    // second paragraph's Chinese in italic, then a Latin word.
    ExpectReadAndKept(Fixture("lo-cjk-title.rtf"), Join({Chars(QStringLiteral("检查报告"), Cjk, 18, true),
                                                        Chars(QStringLiteral("超声所见 "), Cjk, 12, false, true),
                                                        Chars("Liver", Latin, 12)}));
}

TEST(RtfLibreOffice, EastAsianFormatGoesToEastAsianCharactersOnly)
{
    const QByteArray fonts = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset0 Times New Roman;}"
                             "{\\f1\\fcharset134 " +
                             Gbk(QStringLiteral("宋体")) + ";}}";
    const QString times = QStringLiteral("Times New Roman");
    const QString song = QStringLiteral("宋体");
    struct Case
    {
        QByteArray Body;
        std::vector<TChar> Expected;
    } cases[] = {
        // Runs as Word writes them, announcing double-byte text (whose bytes
        // are in the East Asian font's code page) but holding both kinds:
        // neutral characters go with the characters before them.
        {"\\loch\\f0\\hich\\af0\\dbch\\af1\\afs36\\ab " + Gbk(QStringLiteral("中文, Latin 中。")),
         Join({Chars(QStringLiteral("中文, "), song, 18, true), Chars("Latin ", times, 12),
               Chars(QStringLiteral("中。"), song, 18, true)})},
        // Neutral characters first: with the first character after them; all
        // neutral: as the text announced.
        {"\\f0\\dbch\\af1\\ai (" + Gbk(QStringLiteral("中")) + ") {\\loch -}{\\dbch -}",
         Join({Chars(QStringLiteral("(中) "), song, 12, false, true), Chars("-", times, 12),
               Chars("-", song, 12, false, true)})},
        // Associated words after \rtlch, \hich or \loch are not the East
        // Asian characters' (they are for other scripts).
        {"\\f0\\dbch\\rtlch\\af1\\afs40\\ab\\ltrch\\hich\\af1\\ai \\u20013?x",
         Chars(QStringLiteral("中x"), times, 12)},
        // A font the table lacks leaves the run's own; \plain ends all.
        {"\\f0\\dbch\\af9\\afs30 \\u20013?{\\plain " + Gbk(QStringLiteral("中")) + "}",
         Join({Chars(QStringLiteral("中"), times, 15), Chars(QStringLiteral("中"), QString(), 12)})},
    };
    for (const Case &c : cases) {
        QTextDocument document;
        ASSERT_TRUE(ReadRtf(QByteArray(fonts + c.Body + "}"), document));
        EXPECT_EQ(Characters(document), c.Expected) << c.Body.toStdString();
    }
}

TEST(RtfLibreOffice, HyperlinkFieldsKeepTheirTargets)
{
    const QString target = QStringLiteral("https://example.org/report?id=7");
    // LibreOffice's link carries the colour and underline of its character
    // style; only the target is checked here.
    ExpectReadAndKept(Fixture("lo-hyperlink.rtf"),
                      Join({Chars("See ", Latin, 12), Chars("the guide", Latin, 12, false, false, Normal, target),
                            Chars(" now.", Latin, 12)}));

    // Word puts the instruction in a group of its own.
    QTextDocument word;
    ASSERT_TRUE(ReadRtf(RtfFixtures::Word, word));
    const std::vector<TChar> chars = Characters(word);
    const QString text = word.toPlainText();
    EXPECT_EQ(chars.at(size_t(text.indexOf("link"))).Link, "http://example.com/");
    EXPECT_EQ(chars.at(size_t(text.indexOf("Bold"))).Link, QString());

    struct Case
    {
        const char *Instruction;
        const char16_t *Target; // empty: no link
    } cases[] = {
        {"HYPERLINK \"http://a.cn/x y\"", u"http://a.cn/x y"},
        {"HYPERLINK http://a.cn/plain", u"http://a.cn/plain"},
        {"HYPERLINK \\\\l \"part2\"", u"#part2"},
        {"HYPERLINK \"file.doc\" \\\\l \"part2\" \\\\o \"tip\"", u"file.doc#part2"},
        {"HYPERLINK \\\\o \"tip\" \"http://b.cn/\" \\\\n", u"http://b.cn/"},
        {"HYPERLINK \"C:\\\\\\\\dir\\\\\\\\a \\\\\"b\\\\\".doc\"", u"C:\\dir\\a \"b\".doc"},
        {"hyperlink \"http://c.cn/\\u20013?\"", u"http://c.cn/\u4E2D"},
        {"PAGE", u""},
        {"HYPERLINKS \"http://d.cn/\"", u""},
        {"HYPERLINK \"\"", u""},
    };
    for (const Case &c : cases) {
        QTextDocument document;
        const QByteArray rtf = QByteArray("{\\rtf1 a{\\field{\\*\\fldinst ") + c.Instruction + "}{\\fldrslt link}}b}";
        ASSERT_TRUE(ReadRtf(rtf, document));
        EXPECT_EQ(document.toPlainText(), "alinkb") << c.Instruction;
        const std::vector<TChar> read = Characters(document);
        EXPECT_EQ(read.at(1).Link, QString::fromUtf16(c.Target)) << c.Instruction;
        EXPECT_EQ(read.at(0).Link, QString());
        EXPECT_EQ(read.at(5).Link, QString()) << "the link ends with its field";
        // Kept through our writer, and written the same way again.
        const QByteArray written = WriteRtf(document);
        QTextDocument again;
        ASSERT_TRUE(ReadRtf(written, again));
        const std::vector<TChar> kept = Characters(again);
        ASSERT_EQ(kept.size(), read.size());
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(kept[i].Link, read[i].Link) << written.toStdString();
        EXPECT_EQ(WriteRtf(again), written);
    }
}

TEST(RtfLibreOffice, LinksAreWrittenAsFieldsAroundTheirTextOnly)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("http://e.cn/{a}\\b\tc"));
    cursor.insertText("one ", plain);
    cursor.insertText("two", link);
    QTextCharFormat bold = link;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText("three", bold);
    cursor.insertBlock();
    cursor.insertText("four", link);
    QTextCharFormat lost;
    lost.setAnchor(true);
    lost.setAnchorHref("#"); // no place: no instruction could carry it
    cursor.insertText("five", lost);
    const QByteArray written = WriteRtf(document);
    // One field for both runs of the first paragraph; the paragraph mark
    // ends it, and the second paragraph opens its own.
    EXPECT_EQ(written.count("{\\field"), 2) << written.toStdString();
    EXPECT_TRUE(written.contains("\\par")) << written.toStdString();
    QTextDocument again;
    ASSERT_TRUE(ReadRtf(written, again));
    const std::vector<TChar> chars = Characters(again);
    const QString target = QStringLiteral("http://e.cn/{a}\\b\tc");
    EXPECT_EQ(chars.at(0).Link, QString());
    EXPECT_EQ(chars.at(4).Link, target);
    EXPECT_EQ(chars.at(7).Link, target);
    EXPECT_TRUE(chars.at(7).Bold);
    EXPECT_EQ(chars.at(12).Link, target);
    EXPECT_EQ(chars.at(16).Link, QString());
    EXPECT_EQ(again.toPlainText(), "one twothree\nfourfive");
}

// The other way: what our writer makes of the fixtures, LibreOffice reads
// with the same raised and lowered text, the bold 18-point title and the
// link (seen in the HTML it writes of it).
TEST(RtfLibreOffice, LibreOfficeReadsWhatWeWriteOfItsDocuments)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList written;
    for (const char *name : {"lo-raised", "lo-cjk-title", "lo-hyperlink"}) {
        QTextDocument document;
        ASSERT_TRUE(ReadRtf(Fixture(QByteArray(QByteArray(name) + ".rtf").constData()), document));
        QFile out(dir.filePath(QLatin1String(name) + QStringLiteral("-ours.rtf")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(WriteRtf(document));
        written << out.fileName();
    }
    QProcess office;
    office.setWorkingDirectory(dir.path());
    office.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=") +
                                          QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                                      "--headless", "--convert-to", "html", "--outdir", dir.path()} +
                              written);
    ASSERT_TRUE(office.waitForFinished(600000));
    const auto html = [&](const char *name) {
        QFile file(dir.filePath(QLatin1String(name) + QStringLiteral("-ours.html")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name << office.readAllStandardError().toStdString();
        // LibreOffice breaks its lines at spaces.
        return QString::fromUtf8(file.readAll()).replace(u'\n', u' ');
    };
    const QString raised = html("lo-raised");
    EXPECT_TRUE(raised.contains(QRegularExpression("<sup>(<[^>]*>)*2<"))) << raised.toStdString();
    EXPECT_TRUE(raised.contains(QRegularExpression("<sub>(<[^>]*>)*2<"))) << raised.toStdString();
    EXPECT_TRUE(raised.contains(QRegularExpression("<sub>(<[^>]*>)*x<"))) << raised.toStdString();
    const QString title = html("lo-cjk-title");
    EXPECT_TRUE(title.contains(QRegularExpression(QStringLiteral("font-size: 18pt\"><b>检查报告</b>")))) << title.toStdString();
    EXPECT_TRUE(title.contains(QStringLiteral("Noto Serif CJK SC")));
    const QString link = html("lo-hyperlink");
    EXPECT_TRUE(link.contains(QRegularExpression(R"(<a href="https://example.org/report\?id=7">(<[^>]*>)*the guide)")))
        << link.toStdString();
}

// LibreOffice numbers the lists we write of its list document (a five-item
// list with lettered sub-items going on past a plain paragraph, lists
// starting at 42 and at 7) as it numbered its own: its text of
// lo-lists.fodt.
TEST(RtfLibreOffice, LibreOfficeNumbersTheListsWeWriteAsItsOwn)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(Fixture("lo-lists.rtf"), document));
    QFile out(dir.filePath(QStringLiteral("lists-ours.rtf")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(WriteRtf(document));
    out.close();
    QProcess office;
    office.setWorkingDirectory(dir.path());
    office.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=") +
                                          QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                                      "--headless", "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir.path(),
                                      out.fileName()});
    ASSERT_TRUE(office.waitForFinished(600000));
    QFile text(dir.filePath(QStringLiteral("lists-ours.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << office.readAllStandardError().toStdString();
    QStringList lines;
    for (const QString &line : QString::fromUtf8(text.readAll()).remove(QChar(0xFEFF)).split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    const QStringList numbered = {"1. one",  "a. one a",      "b. one b",        "2. two",    "a. two a",
                                  "3. three", "4. four",       "5. five",         "between",   "6. six",
                                  "42. forty-two", "43. forty-three", "apart", "7. seven", "8. eight"};
    EXPECT_EQ(lines, numbered);
}

// LibreOffice reads the bullets we write under numbered items at their
// level, as we read them back: its text of them indents each level. (It
// takes the last paragraph of an RTF document, its own RTF's too, at the
// first level: a plain paragraph ends the document.)
TEST(RtfLibreOffice, LibreOfficeReadsOurNestedBulletsAtTheirLevel)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg936{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
        "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid1}"
        "{\\list\\listtemplateid2{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}}"
        "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u9702 ?;}{\\levelnumbers;}}\\listid2}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid2\\listoverridecount0\\ls2}}"
        "\\pard\\ls1\\ilvl0 one\\par\\pard\\li720\\ls2\\ilvl1 alpha\\par\\pard\\li720\\ls2\\ilvl1 beta\\par"
        "\\pard\\ls1\\ilvl0 two\\par\\pard\\li720\\ls2\\ilvl1 gamma\\par\\pard end\\par}";
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(rtf, document));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile out(dir.filePath(QStringLiteral("nested-ours.rtf")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(WriteRtf(document));
    out.close();
    QProcess office;
    office.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=") +
                                          QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                                      "--headless", "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir.path(),
                                      out.fileName()});
    ASSERT_TRUE(office.waitForFinished(600000));
    QFile text(dir.filePath(QStringLiteral("nested-ours.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << office.readAllStandardError().toStdString();
    // Each line as its indent and text, a bullet as "*".
    QStringList lines;
    for (const QString &line : QString::fromUtf8(text.readAll()).remove(QChar(0xFEFF)).split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QString item = line.trimmed();
        const qsizetype indent = line.indexOf(item);
        if (!item.isEmpty() && !item[0].isLetterOrNumber())
            item = u'*' + item.mid(item.indexOf(u' '));
        lines << QString::number(indent) + u' ' + item;
    }
    EXPECT_EQ(lines, QStringList({"4 1. one", "8 * alpha", "8 * beta", "4 2. two", "8 * gamma", "0 end"}))
        << lines.join(u'|').toStdString();
}
