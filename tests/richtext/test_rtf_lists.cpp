// Numbered lists read from RTF carry the numbers the RTF asks for: the
// items of an outer level count on across the items of a level below them,
// a list table's list counts on across the paragraphs between its items, a
// list starts where \levelstartat or \pnstart says, and what is written back
// reads back with the same numbers.

#include <gtest/gtest.h>

#include "RichTestSupport.h"
#include "ToolOutput.h"
#include "platform/ByteStream.h"
#include "richtext/RichEditStrings.h"
#include "richtext/RichFormat.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"
#include "richtext/VorRichEdit.h"

#include <QFile>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include "TestPaths.h"

using namespace RichTest;

namespace {

QByteArray Fixture(const char *name)
{
    QFile file(QStringLiteral(VOR_TEST_DATA "/rtf/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Each paragraph as its text and the number it stands for ("7." or "" for
// none): "seven 7.".
QStringList Items(const QTextDocument &document)
{
    QStringList items;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        items << QString(block.text() + u' ' + RichFormat::ItemText(block)).trimmed();
    return items;
}

// What Qt draws before each numbered paragraph, counted from 1 in its list.
QStringList Shown(const QTextDocument &document)
{
    QStringList shown;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        shown << (block.textList() ? block.textList()->itemText(block) : QString());
    return shown;
}

QStringList ReadItems(const QByteArray &rtf)
{
    QTextDocument document;
    EXPECT_TRUE(ReadRtf(rtf, document)) << rtf.toStdString();
    return Items(document);
}

// A list table of one list with a decimal outer level and a second level
// of the given format, and the override \ls1 of it.
QByteArray TwoLevelList(int innerFormat, int outerStart = 1)
{
    return "{\\*\\listtable{\\list\\listtemplateid5{\\listlevel\\levelnfc0\\levelstartat" +
           QByteArray::number(outerStart) + "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}{\\listlevel\\levelnfc" +
           QByteArray::number(innerFormat) +
           "\\levelstartat1{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}}\\listid77}}"
           "{\\*\\listoverridetable{\\listoverride\\listid77\\listoverridecount0\\ls1}}";
}

} // namespace

// LibreOffice 7.4's RTF of a five-item list with lettered sub-items, the
// list going on after a plain paragraph, and lists starting at 42 and at 7
// (tests/data/rtf/lo-lists.fodt): the numbers LibreOffice itself gives them.
TEST(RtfLists, ListsOfLibreOfficeCarryItsNumbers)
{
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(Fixture("lo-lists.rtf"), document));
    const QStringList items = {"one 1.",     "one a a.",       "one b b.",          "two 2.", "two a a.",
                               "three 3.",   "four 4.",        "five 5.",           "between", "six 6.",
                               "forty-two 42.", "forty-three 43.", "apart",         "seven 7.", "eight 8."};
    EXPECT_EQ(Items(document), items);
    // Qt numbers a list from 1 whatever its start: lists that start there
    // show the numbers asked for, the others their own count.
    const QStringList shown = {"1.", "a.", "b.", "2.", "a.", "3.", "4.", "5.", "", "6.", "1.", "2.", "", "1.", "2."};
    EXPECT_EQ(Shown(document), shown);
}

// Lists of a list table, by hand: levels of two styles and of one, a list
// going on past other paragraphs and past another list, starts, a deeper
// level starting anew under each item above it, and a \pn group beside \ls
// (for readers without list tables), which gives way to the table.
TEST(RtfLists, ListTableNumbering)
{
    const auto item = [](int level, const char *text) -> QByteArray {
        return "\\pard\\ls1\\ilvl" + QByteArray::number(level) + ' ' + text + "\\par ";
    };
    const struct
    {
        const char *Name;
        QByteArray Rtf;
        QStringList Items;
    } cases[] = {
        {"levels of two styles",
         TwoLevelList(4) + item(0, "A") + item(1, "x") + item(1, "y") + item(0, "B") + item(1, "z") + item(0, "C"),
         {"A 1.", "x a.", "y b.", "B 2.", "z a.", "C 3."}},
        {"levels of one style",
         TwoLevelList(0) + item(0, "A") + item(1, "x") + item(1, "y") + item(0, "B") + item(1, "z"),
         {"A 1.", "x 1.", "y 2.", "B 2.", "z 1."}},
        {"a level below the first item", TwoLevelList(2) + item(1, "x") + item(0, "A") + item(1, "y"),
         {"x i.", "A 1.", "y i."}},
        {"past plain paragraphs",
         TwoLevelList(4) + item(0, "A") + "\\pard plain\\par " + item(0, "B") + "\\pard plain\\par\\par " + item(0, "C"),
         {"A 1.", "plain", "B 2.", "plain", "", "C 3."}},
        {"starting at 42", TwoLevelList(4, 42) + item(0, "A") + item(1, "x") + item(0, "B"), {"A 42.", "x a.", "B 43."}},
        {"\\pn beside \\ls",
         TwoLevelList(4, 7) + "\\pard{\\*\\pn\\pnlvlbody\\pnstart1\\pnucrm}\\ls1\\ilvl0 A\\par "
                              "\\pard\\ls1\\ilvl0{\\*\\pn\\pnlvlbody\\pnstart1\\pnucrm} B\\par ",
         {"A 7.", "B 8."}},
        {"an override the tables lack", "\\pard\\ls9 A\\par ", {"A"}},
        {"two lists in turn",
         "{\\*\\listtable{\\list{\\listlevel\\levelnfc0}\\listid1}{\\list{\\listlevel\\levelnfc3}\\listid2}}"
         "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
         "\\pard\\ls1 A\\par\\pard\\ls2 X\\par\\pard\\ls1 B\\par\\pard\\ls2 Y\\par ",
         {"A 1.", "X A.", "B 2.", "Y B."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QTextDocument document;
        ASSERT_TRUE(ReadRtf(QByteArray("{\\rtf1 " + c.Rtf + '}'), document));
        EXPECT_EQ(Items(document), c.Items);
        if (c.Items == QStringList{"A"})
            EXPECT_EQ(RichFormat::NumberingOf(document.begin()), nsBullet);
    }
}

// Numbering of \pn groups, as rich edit writes it: it runs while its
// paragraphs follow one another, from \pnstart; a plain paragraph ends the
// run unless it says the numbering goes on past it (\pnlvlcont); another
// style or start begins a new run.
TEST(RtfLists, PnNumberingRunsFromItsStart)
{
    const auto numbered = [](const char *words, const char *text) -> QByteArray {
        return "\\pard{\\*\\pn\\pnlvlbody" + QByteArray(words) + "{\\pntxta.}}" + text + "\\par ";
    };
    const struct
    {
        const char *Name;
        QByteArray Rtf;
        QStringList Items;
    } cases[] = {
        {"from 1", numbered("\\pnstart1\\pndec", "a") + numbered("\\pnstart1\\pndec", "b"), {"a 1.", "b 2."}},
        {"from 7", numbered("\\pnstart7\\pndec", "a") + numbered("\\pnstart7\\pndec", "b"), {"a 7.", "b 8."}},
        {"from 42 in letters", numbered("\\pnstart42\\pnlcltr", "a") + numbered("\\pnstart42\\pnlcltr", "b"),
         {"a ap.", "b aq."}},
        {"ended by a plain paragraph",
         numbered("\\pndec", "a") + numbered("\\pndec", "b") + "\\pard plain\\par " + numbered("\\pndec", "c"),
         {"a 1.", "b 2.", "plain", "c 1."}},
        {"going on past \\pnlvlcont",
         numbered("\\pndec", "a") + "\\pard{\\*\\pn\\pnlvlcont}more\\par " + numbered("\\pndec", "b"),
         {"a 1.", "more", "b 2."}},
        {"another style", numbered("\\pndec", "a") + numbered("\\pnucrm", "b"), {"a 1.", "b I."}},
        {"another start", numbered("\\pnstart1\\pndec", "a") + numbered("\\pnstart5\\pndec", "b"), {"a 1.", "b 5."}},
        {"bullets between", numbered("\\pndec", "a") + "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}dot\\par " +
                                numbered("\\pndec", "b"),
         {"a 1.", "dot", "b 1."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ReadItems(QByteArray("{\\rtf1 " + c.Rtf + '}')), c.Items);
    }
}

// What is written of numbered lists reads back as the same lists with the
// same numbers, and writes the same bytes again. The numbers go out as
// \pntext too, for readers that number nothing themselves.
TEST(RtfLists, WrittenListsReadBackWithTheirNumbers)
{
    const QByteArray documents[] = {
        Fixture("lo-lists.rtf"),
        "{\\rtf1 " + TwoLevelList(3, 5) +
            "\\pard\\ls1\\ilvl0 A\\par\\pard\\ls1\\ilvl1 x\\par\\pard plain\\par\\pard\\ls1\\ilvl1 y\\par"
            "\\pard\\ls1\\ilvl0 B\\par}",
        "{\\rtf1\\pard{\\*\\pn\\pnlvlbody\\pnstart9\\pnucrm}a\\par b\\par\\pard{\\*\\pn\\pnlvlblt}c\\par}",
    };
    for (const QByteArray &rtf : documents) {
        QTextDocument first;
        ASSERT_TRUE(ReadRtf(rtf, first));
        const QByteArray written = WriteRtf(first);
        QTextDocument second;
        ASSERT_TRUE(ReadRtf(written, second));
        EXPECT_EQ(Items(second), Items(first)) << written.toStdString();
        EXPECT_EQ(Dump(second), Dump(first));
        EXPECT_EQ(WriteRtf(second), written);
        for (QTextBlock block = first.begin(); block.isValid(); block = block.next()) {
            const QString number = RichFormat::ItemText(block);
            if (!number.isEmpty())
                EXPECT_TRUE(written.contains(QByteArray("{\\pntext " + number.toLatin1() + "\\tab}"))) << number.toStdString();
        }
    }
    // The sub-items stand at their level, and are written at it.
    QTextDocument nested;
    ASSERT_TRUE(ReadRtf(documents[1], nested));
    const QTextBlock subItem = nested.findBlockByNumber(1);
    ASSERT_EQ(subItem.text(), QStringLiteral("x"));
    ASSERT_TRUE(subItem.textList());
    EXPECT_EQ(RichFormat::ListLevel(*subItem.textList()), 1);
    EXPECT_EQ(RichFormat::ListLevel(*nested.firstBlock().textList()), 0);
    EXPECT_TRUE(WriteRtf(nested).contains("\\ilvl1"));
}

// Past the length of one list the numbers go on where the next list takes
// over: what is written back keeps counting.
TEST(RtfLists, ALongListCountsOnInItsNextList)
{
    QByteArray rtf = "{\\rtf1\\pard{\\*\\pn\\pnlvlbody\\pnstart3\\pndec}";
    for (int i = 0; i < RichFormat::MaxListItems + 2; ++i)
        rtf += "x\\par ";
    QTextDocument document;
    rtf += '}';
    ASSERT_TRUE(ReadRtf(rtf, document));
    const QTextBlock last = document.lastBlock();
    EXPECT_NE(last.textList(), document.firstBlock().textList());
    EXPECT_EQ(RichFormat::ItemText(last), QString::number(RichFormat::MaxListItems + 2 + 2) + u'.');
    QTextDocument again;
    ASSERT_TRUE(ReadRtf(WriteRtf(document), again));
    EXPECT_EQ(Items(again), Items(document));
}

// A level's text carries its own punctuation and words around the number,
// and the numbers of the levels above it: each item shows what its level's
// text says (Qt draws the list's item text before it), and what is written
// back holds the same level text, reads back to the same items and writes
// the same bytes again. The same holds of the texts of \pn numbering.
TEST(RtfLists, ItemsShowWhatTheirLevelTextSays)
{
    // A list table of one list whose level 0 counts in decimals ("1.") and
    // whose level 1 has the format and text given.
    const auto list = [](int format, const QByteArray &levelText) -> QByteArray {
        return "{\\*\\listtable{\\list\\listtemplateid5{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
               "{\\levelnumbers\\'01;}}{\\listlevel\\levelnfc" +
               QByteArray::number(format) + "\\levelstartat1" + levelText +
               "{\\levelnumbers\\'01;}}\\listid77}}"
               "{\\*\\listoverridetable{\\listoverride\\listid77\\listoverridecount0\\ls1}}";
    };
    const auto items = [](const char *outer, const char *inner) -> QByteArray {
        return QByteArray("\\pard\\ls1\\ilvl0 ") + outer + "\\par\\pard\\ls1\\ilvl1 " + inner + "\\par\\pard\\ls1\\ilvl1 " +
               inner + "\\par ";
    };
    const auto numbered = [](const char *words) -> QByteArray {
        return "\\pard{\\*\\pn\\pnlvlbody\\pnindent0" + QByteArray(words) + "}x\\par ";
    };
    const struct
    {
        const char *Name;
        QByteArray Rtf;
        QStringList Shown;  // each paragraph's number as Qt draws it
        QByteArray Written; // the level text written back for the inner level
    } cases[] = {
        {"a)", list(4, "{\\leveltext\\'02\\'01);}") + items("A", "x") + items("B", "y"),
         {"1.", "a)", "b)", "2.", "a)", "b)"}, "{\\leveltext\\'02\\'01);}"},
        {"(1)", list(0, "{\\leveltext\\'03(\\'01);}") + items("A", "x"), {"1.", "(1)", "(2)"},
         "{\\leveltext\\'03(\\'01);}"},
        {"1.", list(0, "{\\leveltext\\'02\\'01.;}") + items("A", "x"), {"1.", "1.", "2."}, "{\\leveltext\\'02\\'01.;}"},
        {"第1条 in Unicode", list(0, "{\\leveltext\\'03\\u31532 ?\\'01\\u26465 ?;}") + items("A", "x"),
         {"1.", "第1条", "第2条"}, "{\\leveltext\\'03\\u31532?\\'01\\u26465?;}"},
        {"第1条 in the code page", list(0, "{\\leveltext\\'03\\'b5\\'da\\'01\\'cc\\'f5;}") + items("A", "x"),
         {"1.", "第1条", "第2条"}, "{\\leveltext\\'03\\u31532?\\'01\\u26465?;}"},
        {"1.1 under each item", list(0, "{\\leveltext\\'03\\'00.\\'01;}") + items("A", "x") + items("B", "y"),
         {"1.", "1.1", "1.2", "2.", "2.1", "2.2"}, "{\\leveltext\\'031.\\'01;}"},
        {"1.1 before any item above", list(0, "{\\leveltext\\'03\\'00.\\'01;}") +
                                          "\\pard\\ls1\\ilvl1 x\\par\\pard\\ls1\\ilvl1 x\\par ",
         {"1.1", "1.2"}, "{\\leveltext\\'031.\\'01;}"},
        {"upper Roman and a dash", list(1, "{\\leveltext\\'02\\'01-;}") + items("A", "x"), {"1.", "I-", "II-"},
         "{\\leveltext\\'02\\'01-;}"},
        {"no level text", list(4, "") + items("A", "x"), {"1.", "a.", "b."}, "{\\leveltext\\'02\\'01.;}"},
        {"\\pn before and after", numbered("\\pndec{\\pntxtb (}{\\pntxta )}") + numbered("\\pndec{\\pntxtb (}{\\pntxta )}"),
         {"(1)", "(2)"}, "{\\leveltext\\'03(\\'00);}"},
        {"\\pn after only", numbered("\\pnlcltr{\\pntxta )}") + numbered("\\pnlcltr{\\pntxta )}"), {"a)", "b)"},
         "{\\leveltext\\'02\\'00);}"},
        {"\\pn in words", numbered("\\pndec{\\pntxtb \\'b5\\'da}{\\pntxta \\'cc\\'f5}") +
                              numbered("\\pndec{\\pntxtb \\'b5\\'da}{\\pntxta \\'cc\\'f5}"),
         {"第1条", "第2条"}, "{\\leveltext\\'03\\u31532?\\'00\\u26465?;}"},
        {"\\pn of another text starts anew", numbered("\\pndec{\\pntxta )}") + numbered("\\pndec{\\pntxta .}"),
         {"1)", "1."}, "{\\leveltext\\'02\\'00);}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QTextDocument document;
        ASSERT_TRUE(ReadRtf(QByteArray("{\\rtf1\\ansi\\ansicpg936 " + c.Rtf + '}'), document));
        QStringList shown = Shown(document);
        shown.removeAll(QString());
        EXPECT_EQ(shown, c.Shown);
        QStringList numbers;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            if (const QString number = RichFormat::ItemText(block); !number.isEmpty())
                numbers << number;
        EXPECT_EQ(numbers, c.Shown);

        const QByteArray written = WriteRtf(document);
        EXPECT_TRUE(written.contains(c.Written)) << written.toStdString();
        QTextDocument again;
        ASSERT_TRUE(ReadRtf(written, again));
        EXPECT_EQ(Shown(again), Shown(document));
        EXPECT_EQ(Items(again), Items(document));
        EXPECT_EQ(WriteRtf(again), written);
    }
}

// What the level texts say is what a control draws before its items, in
// the indent the paragraphs leave for them: its text printed to a PDF reads
// them back.
TEST(RtfLists, DrawnItemsCarryTheirLevelTexts)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg936{\\*\\listtable{\\list\\listtemplateid5{\\listlevel\\levelnfc0\\levelstartat1"
        "{\\leveltext\\'03\\u31532 ?\\'00\\u26465 ?;}{\\levelnumbers\\'02;}}{\\listlevel\\levelnfc4\\levelstartat1"
        "{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}}\\listid77}}"
        "{\\*\\listoverridetable{\\listoverride\\listid77\\listoverridecount0\\ls1}}"
        "\\pard\\li1440\\ls1\\ilvl0 one\\par\\pard\\li1440\\ls1\\ilvl1 alpha\\par\\pard\\li1440\\ls1\\ilvl1 beta\\par"
        "\\pard\\li1440\\ls1\\ilvl0 two\\par"
        "\\pard\\li1440{\\*\\pn\\pnlvlbody\\pnindent0\\pnstart1\\pndec{\\pntxtb (}{\\pntxta )}}three\\par}";
    TVorRichEdit edit;
    MemoryStream stream(rtf);
    edit.Lines().SetStreamFormat(sfRichText);
    edit.Lines().LoadFromStream(stream);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lists.pdf"));
    {
        QPdfWriter writer(path);
        TPagedDeviceTarget pdf(writer);
        edit.Print(QStringLiteral("lists"), pdf);
    }
    QStringList lines = ToolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                            .split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = line.simplified();
    lines.removeAll(QString());
    EXPECT_EQ(lines, QStringList({QStringLiteral("第1条 one"), QStringLiteral("a) alpha"), QStringLiteral("b) beta"),
                                  QStringLiteral("第2条 two"), QStringLiteral("(1) three")}));
}

namespace {

// A list table of one list whose level 0 has the level text given (its
// length byte and characters), and one item of it.
QByteArray OneLevelList(const QByteArray &levelText)
{
    return "{\\rtf1\\ansi\\ansicpg936{\\*\\listtable{\\list\\listtemplateid5{\\listlevel\\levelnfc0\\levelstartat1"
           "{\\leveltext" +
           levelText +
           ";}{\\levelnumbers\\'01;}}\\listid77}}"
           "{\\*\\listoverridetable{\\listoverride\\listid77\\listoverridecount0\\ls1}}"
           "\\pard\\ls1\\ilvl0 item\\par}";
}

QByteArray LengthByte(qsizetype length)
{
    return "\\'" + QByteArray::number(length, 16).rightJustified(2, '0');
}

// count characters of a text that shows where any one went missing.
QString Repeated(qsizetype count, const char *pattern)
{
    QString text;
    const QString unit = QString::fromUtf8(pattern);
    while (text.size() < count)
        text += unit;
    return text.left(count);
}

// The text as a list's text goes: everything past ASCII as \uN, N a signed
// 16-bit number.
QByteArray AsListText(const QString &text)
{
    QByteArray out;
    for (const QChar c : text)
        out += c.unicode() < 0x80 ? QByteArray(1, char(c.unicode()))
                                  : "\\u" + QByteArray::number(qint16(c.unicode())) + '?';
    return out;
}

} // namespace

// A level's text is its length in one byte and that many characters: texts
// of 128 characters and more (whose length byte code page 936 would read as
// the lead byte of a character, taking the character after it) read whole,
// write back the same level text and read back to the same number, at every
// length the byte holds and wherever the number stands.
TEST(RtfLists, LevelTextsOfEveryLengthReadBackWhole)
{
    struct Case
    {
        const char *Name;
        QString Before, After;
    };
    std::vector<Case> cases = {
        {"127", Repeated(63, "abcdefghij"), Repeated(63, "ABCDEFGHIJ")},
        {"128", Repeated(63, "abcdefghij"), Repeated(64, "ABCDEFGHIJ")},
        {"129", Repeated(64, "abcdefghij"), Repeated(64, "ABCDEFGHIJ")},
        {"201", Repeated(100, "abcdefghij"), Repeated(100, "ABCDEFGHIJ")},
        {"255", Repeated(127, "abcdefghij"), Repeated(127, "ABCDEFGHIJ")},
        {"255, the number first", QString(), Repeated(254, "ABCDEFGHIJ")},
        {"255, the number last", Repeated(254, "abcdefghij"), QString()},
        {"200 in Chinese", Repeated(150, "第一二三四"), Repeated(49, "条款项目")},
    };
    // And every length in between, the number in the middle.
    for (qsizetype length = 1; length <= 255; ++length)
        cases.push_back({"a length", Repeated((length - 1) / 2, "xyz"), Repeated(length - 1 - (length - 1) / 2, "XYZ")});
    for (const Case &c : cases) {
        const qsizetype length = c.Before.size() + 1 + c.After.size();
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(length));
        const QByteArray levelText = LengthByte(length) + AsListText(c.Before) + "\\'00" + AsListText(c.After);
        QTextDocument document;
        ASSERT_TRUE(ReadRtf(OneLevelList(levelText), document));
        EXPECT_EQ(RichFormat::ItemText(document.firstBlock()), c.Before + u'1' + c.After);

        const QByteArray written = WriteRtf(document);
        EXPECT_TRUE(written.contains(QByteArray("{\\leveltext" + levelText + ";}"))) << written.toStdString();
        QTextDocument again;
        ASSERT_TRUE(ReadRtf(written, again));
        EXPECT_EQ(RichFormat::ItemText(again.firstBlock()), c.Before + u'1' + c.After);
        EXPECT_EQ(WriteRtf(again), written);
    }
}

// A level's text holds no more than its length byte can say, 255
// characters: a length past it (only \uN can give one) reads as 255, and a
// list whose texts around the number come to more (made by other means
// than RTF) is written and shown with its first 255: what reads back is
// what the list showed, and writes the same bytes again.
TEST(RtfLists, ALevelTextPastItsLengthByteIsHeldTo255Characters)
{
    const QString before = Repeated(100, "abcdefghij"), after = Repeated(199, "ABCDEFGHIJ");
    const QString held = before + u'1' + after.left(154);

    QTextDocument read;
    ASSERT_TRUE(ReadRtf(OneLevelList("\\u300?" + AsListText(before) + "\\'00" + AsListText(after)), read));
    EXPECT_EQ(RichFormat::ItemText(read.firstBlock()), held);

    QTextDocument made;
    QTextCursor(&made).insertText(QStringLiteral("item"));
    RichFormat::StartList(made.firstBlock(), nsArabicNumbers, 0, 1, {Repeated(200, "abcdefghij"), Repeated(200, "ABCDEFGHIJ")});
    EXPECT_EQ(RichFormat::ItemText(made.firstBlock()), Repeated(200, "abcdefghij") + u'1' + Repeated(54, "ABCDEFGHIJ"));

    for (const QTextDocument *document : {&read, &made}) {
        const QByteArray written = WriteRtf(*document);
        EXPECT_TRUE(written.contains("{\\leveltext\\'ff")) << written.toStdString();
        QTextDocument again;
        ASSERT_TRUE(ReadRtf(written, again));
        EXPECT_EQ(RichFormat::ItemText(again.firstBlock()), RichFormat::ItemText(document->firstBlock()));
        EXPECT_EQ(WriteRtf(again), written);
    }
}

namespace {

// Each paragraph as its text, what stands before it ("•" for a bullet) and
// its level in the outline: "alpha • 1".
QStringList Outline(const QTextDocument &document)
{
    QStringList items;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextList *list = block.textList();
        const QString label = RichFormat::NumberingOf(block) == nsBullet ? QStringLiteral("•") : RichFormat::ItemText(block);
        items << (list ? block.text() + u' ' + label + u' ' + QString::number(RichFormat::ListLevel(*list)) : block.text());
    }
    return items;
}

} // namespace

// Bulleted items under numbered ones, and bullets at every level of an
// outline, keep their level through a save: each is written in the list
// table with its level (\ls, \ilvl) and reads back there, the numbers
// around them going on.
TEST(RtfLists, NestedBulletsKeepTheirLevelThroughASave)
{
    // Word's way: a numbered list (\ls1) and a bulleted one whose second
    // level holds the items (\ls2\ilvl1).
    const QByteArray word =
        "{\\rtf1\\ansi\\ansicpg936{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
        "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid1}"
        "{\\list\\listtemplateid2{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}}"
        "{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u9702 ?;}{\\levelnumbers;}}\\listid2}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid2\\listoverridecount0\\ls2}}"
        "\\pard\\ls1\\ilvl0 one\\par\\pard\\li720\\ls2\\ilvl1 alpha\\par\\pard\\li720\\ls2\\ilvl1 beta\\par"
        "\\pard\\ls1\\ilvl0 two\\par\\pard\\li720\\ls2\\ilvl1 gamma\\par}";
    QTextDocument read;
    ASSERT_TRUE(ReadRtf(word, read));
    const QStringList outline = {"one 1. 0", "alpha • 1", "beta • 1", "two 2. 0", "gamma • 1"};
    ASSERT_EQ(Outline(read), outline);

    // Bullets at each level, one after another, by the control's means.
    QTextDocument made;
    QStringList levels;
    {
        QTextCursor cursor(&made);
        for (int level = 0; level < 9; ++level) {
            if (level > 0)
                cursor.insertBlock();
            cursor.insertText(QStringLiteral("b%1").arg(level));
            RichFormat::StartList(cursor.block(), nsBullet, level, 1);
            levels << QStringLiteral("b%1 • %1").arg(level);
        }
    }
    ASSERT_EQ(Outline(made), levels);

    for (const QTextDocument *document : {&read, &made}) {
        const QByteArray written = WriteRtf(*document);
        QTextDocument again;
        ASSERT_TRUE(ReadRtf(written, again));
        EXPECT_EQ(Outline(again), Outline(*document)) << written.toStdString();
        EXPECT_EQ(WriteRtf(again), written);
    }
    EXPECT_TRUE(WriteRtf(made).contains("\\ls9\\ilvl8"));
}
