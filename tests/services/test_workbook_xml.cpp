// Our workbook reader on parts as other programs write them: namespaces,
// markup-compatibility blocks, references in attributes, encodings, the
// format's own escapes; what a package lacks, and texts beyond what a cell
// holds, reported as damage.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <cstring>

#include "TestPaths.h"
#include "services/workbook/WorkbookReader.h"
#include "services/workbook/WorkbookReader_p.h"
#include "support/zip/SharedFormulaBook.h"
#include "test_workbook_support.h"

namespace {

const QByteArray MainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

std::unique_ptr<TReadWorkbook> OpenSheetPart(const QByteArray &part)
{
    TXlsxParts parts;
    parts.SheetPart = part;
    parts.SharedStrings = "<si><t>a</t></si>";
    return TReadWorkbook::OpenXlsx(MinimalXlsx(parts));
}

// The worksheet parts of fuzz_workbook's seeds: a first byte that picks the
// part, then the part's bytes.
QByteArray SeedPart(const char *name)
{
    QFile file(QDir(QStringLiteral(VOR_TEST_DATA "/fuzz/seeds/workbook")).filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().mid(1);
}

TEST(WorkbookXml, PartsAreReadAsNamespacedXmlInTheirOwnEncoding)
{
    struct Case
    {
        const char *Seed;
        QString A1;
        const char *B1;
        const char *C3;
    };
    const Case cases[] = {
        // An element of another vocabulary is no cell.
        {"foreign-cell.xml", QStringLiteral(""), "2", ""},
        // The first branch whose namespaces we read, else the fallback;
        // never both.
        {"choice-unread.xml", QStringLiteral("old"), "", ""},
        {"choice-read.xml", QStringLiteral("chosen"), "", ""},
        // A branch asks for its own prefix, not for the nearest one declared.
        {"choice-unread-beside-read.xml", QStringLiteral("old"), "", ""},
        // Each of several prefixes counts, the third as the first.
        {"choice-three-read.xml", QStringLiteral("chosen"), "", ""},
        {"choice-third-unread.xml", QStringLiteral("old"), "", ""},
        // An attribute of another namespace is not the cell's reference.
        {"foreign-attribute.xml", QStringLiteral("here"), "", ""},
        // Attribute values with their references replaced.
        {"attribute-references.xml", QStringLiteral("1"), "a", ""},
        {"char-reference-zeros.xml", QStringLiteral("AB"), "", ""},
        {"gb2312.xml", QStringLiteral("中文报告"), "", ""},
        // The format's escapes decoded (what XML forbids among them: it is
        // what they are for), half a surrogate pair among them.
        {"escapes.xml", QStringLiteral("a\x01" "b\rc_x0041_") + QChar(0xD800) + u'd', "x\ty", ""},
    };
    for (const Case &c : cases) {
        auto book = OpenSheetPart(SeedPart(c.Seed));
        TReadWorksheet &ws = *book->Sheets(1);
        EXPECT_EQ(ws.Cells(1, 1).Text(), c.A1) << c.Seed;
        EXPECT_EQ(ws.Cells(1, 2).Text(), QString::fromUtf8(c.B1)) << c.Seed;
        EXPECT_EQ(ws.Cells(3, 3).Text(), QString::fromUtf8(c.C3)) << c.Seed;
        EXPECT_FALSE(book->Damaged()) << c.Seed;
    }
}

TEST(WorkbookXml, AWidePartKeepsCharactersBeyondTheBasicPlaneAcrossItsChunks)
{
    // A UTF-16 part with a surrogate pair at each place around the first
    // 64 KiB, where readers end their first chunk: the pair straddles the
    // mark at 65534.
    const QString wide = QStringLiteral("\U00020000\U0001F600");
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet xmlns=\"") +
                         QString::fromLatin1(MainNamespace) + QStringLiteral("\"><sheetData><!--");
    const QString before = QStringLiteral("--><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>");
    const QString after = QStringLiteral("</t></is></c></row></sheetData></worksheet>");
    for (const qsizetype at : {65530, 65532, 65534, 65536}) {
        // The byte order mark takes the first two bytes.
        const qsizetype units = (at - 2) / 2 - head.size() - before.size();
        const QString text = head + QString(units, u'x') + before + wide + after;
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(text);
        ASSERT_EQ(bytes.mid(at, 4), QByteArray("\x40\xD8\x00\xDC", 4)) << at;
        auto book = OpenSheetPart(bytes);
        EXPECT_EQ(book->Sheets(1)->Cells(1, 1).Text(), wide) << at;
        EXPECT_FALSE(book->Damaged()) << at;
    }
}

// A package whose workbook names its sheet through relationship (the
// relationship element, or none), with the sheet part present or not.
QByteArray BookNaming(const QByteArray &relationship, bool sheetPart)
{
    TZipBuilder zip;
    zip.Add(QStringLiteral("_rels/.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"r\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.Add(QStringLiteral("xl/workbook.xml"),
            "<workbook xmlns=\"" + MainNamespace +
                "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<sheets><sheet name=\"S\" r:id=\"r1\"/></sheets></workbook>");
    zip.Add(QStringLiteral("xl/_rels/workbook.xml.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + relationship +
                "</Relationships>");
    if (sheetPart)
        zip.Add(QStringLiteral("xl/worksheets/s.xml"),
                WorksheetXml("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"));
    return zip.Bytes();
}

TEST(WorkbookXml, ASheetWithoutItsPartIsDamage)
{
    struct Case
    {
        const char *Name;
        QByteArray Relationship;
        bool SheetPart;
        const char *A1;
        bool Damaged;
    };
    const Case cases[] = {
        {"sound", "<Relationship Id=\"r1\" Type=\"x/worksheet\" Target=\"worksheets/s.xml\"/>", true, "1", false},
        {"no relationship", "", true, "", true},
        {"a part the package lacks", "<Relationship Id=\"r1\" Type=\"x/worksheet\" Target=\"worksheets/t.xml\"/>", true,
         "", true},
        {"outside the package", "<Relationship Id=\"r1\" Type=\"x/worksheet\" Target=\"../../../s.xml\"/>", true, "",
         true},
        {"external",
         "<Relationship Id=\"r1\" Type=\"x/worksheet\" Target=\"worksheets/s.xml\" TargetMode=\"External\"/>", true, "",
         true},
        {"missing", "<Relationship Id=\"r1\" Type=\"x/worksheet\" Target=\"worksheets/s.xml\"/>", false, "", true},
        // A chart sheet holds no cells: empty, and whole.
        {"a chart sheet", "<Relationship Id=\"r1\" Type=\"x/chartsheet\" Target=\"chartsheets/c.xml\"/>", false, "",
         false},
    };
    for (const Case &c : cases) {
        auto book = TReadWorkbook::OpenXlsx(BookNaming(c.Relationship, c.SheetPart));
        ASSERT_EQ(book->SheetCount(), 1) << c.Name;
        EXPECT_EQ(book->Sheets(1)->Cells(1, 1).Text(), QString::fromUtf8(c.A1)) << c.Name;
        EXPECT_EQ(book->Sheets(1)->Damaged(), c.Damaged) << c.Name;
        EXPECT_EQ(book->Damaged(), c.Damaged) << c.Name;
    }
}

TEST(WorkbookXml, ASheetIsFoundByItsRelationshipIdAlone)
{
    // Three sheet parts, each naming itself in A1; the workbook's sheet
    // carries other ids beside its r:id, before it.
    const struct
    {
        const char *Attributes;
    } cases[] = {
        {"id=\"r2\" r:id=\"r1\""},
        {"r:embed=\"r3\" r:id=\"r1\""},
        {"r:embed=\"r3\" id=\"r2\" r:id=\"r1\""},
    };
    for (const auto &c : cases) {
        TZipBuilder zip;
        zip.Add(QStringLiteral("_rels/.rels"),
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"r\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
        zip.Add(QStringLiteral("xl/workbook.xml"),
                "<workbook xmlns=\"" + MainNamespace +
                    "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                    "<sheets><sheet name=\"S\" " +
                    c.Attributes + "/></sheets></workbook>");
        QByteArray relationships;
        for (const char *id : {"1", "2", "3"}) {
            relationships += QByteArray("<Relationship Id=\"r") + id + "\" Type=\"x/worksheet\" Target=\"worksheets/s" +
                             id + ".xml\"/>";
            zip.Add(QStringLiteral("xl/worksheets/s%1.xml").arg(QLatin1String(id)),
                    WorksheetXml(QByteArray("<sheetData><row r=\"1\"><c r=\"A1\"><v>") + id +
                                 "</v></c></row></sheetData>"));
        }
        zip.Add(QStringLiteral("xl/_rels/workbook.xml.rels"),
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                    relationships + "</Relationships>");
        auto book = TReadWorkbook::OpenXlsx(zip.Bytes());
        ASSERT_EQ(book->SheetCount(), 1) << c.Attributes;
        EXPECT_EQ(book->Sheets(1)->Cells(1, 1).Text(), QStringLiteral("1")) << c.Attributes;
        EXPECT_FALSE(book->Damaged()) << c.Attributes;
    }
}

TEST(WorkbookXml, ACellNamingAStringTheWorkbookLacksIsDamage)
{
    struct Case
    {
        const char *Value;
        bool Damaged;
    };
    const Case cases[] = {{"0", false}, {"1", true}, {"-1", true}, {"x", true}, {"99999999999", true}};
    for (const Case &c : cases) {
        TXlsxParts parts;
        parts.SharedStrings = "<si><t>a</t></si>";
        parts.Sheet = QByteArray("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>") + c.Value +
                      "</v></c><c r=\"B1\"><v>2</v></c></row></sheetData>";
        auto book = TReadWorkbook::OpenXlsx(MinimalXlsx(parts));
        TReadWorksheet &ws = *book->Sheets(1);
        EXPECT_EQ(ws.Cells(1, 1).Text(), c.Damaged ? QString() : QStringLiteral("a")) << c.Value;
        EXPECT_EQ(ws.Cells(1, 2).Text(), QStringLiteral("2")) << c.Value;
        EXPECT_EQ(ws.Damaged(), c.Damaged) << c.Value;
    }
}

TEST(WorkbookXml, TextsAreHeldToTheFormatsLimit)
{
    const qsizetype limit = TReadWorkbook::MaxCellChars;
    const QString wide = QStringLiteral("\U00020000");
    // The text, where it stands, what is kept of it, and whether it was cut
    // (which is no damage: programs write longer texts).
    enum TWhere { SharedString, InlineString, Comment };
    struct Case
    {
        QString Text;
        TWhere Where;
        QString Kept;
        bool Cut;
    };
    const QString full(limit, u'x');
    const Case cases[] = {
        {full, InlineString, full, false},
        {full + u'y', InlineString, full, true},
        {QString(40000, u'x'), SharedString, full, true},
        {QString(40000, u'x'), Comment, full, true},
        // A character of two units is kept whole or not at all.
        {QString(limit - 1, u'x') + wide, SharedString, QString(limit - 1, u'x'), true},
        {QString(limit - 2, u'x') + wide, InlineString, QString(limit - 2, u'x') + wide, false},
    };
    for (const Case &c : cases) {
        TXlsxParts parts;
        const QByteArray text = "<t>" + c.Text.toUtf8() + "</t>";
        // Beside it, short texts of each kind: B1 inline, C1 shared, and a
        // comment on B1.
        parts.Sheet = "<sheetData><row r=\"1\">" +
                      (c.Where == InlineString ? "<c r=\"A1\" t=\"inlineStr\"><is>" + text + "</is></c>"
                                               : QByteArray("<c r=\"A1\" t=\"s\"><v>0</v></c>")) +
                      "<c r=\"B1\" t=\"inlineStr\"><is><t>b</t></is></c><c r=\"C1\" t=\"s\"><v>1</v></c>"
                      "</row></sheetData>";
        parts.SharedStrings =
            (c.Where == SharedString ? "<si>" + text + "</si>" : QByteArray("<si><t>a</t></si>")) + "<si><t>c</t></si>";
        if (c.Where == Comment) {
            parts.SheetRels = "<Relationship Id=\"c\" Type=\"x/comments\" Target=\"../comments1.xml\"/>";
            parts.Extra.append({QStringLiteral("xl/comments1.xml"),
                                "<comments xmlns=\"" + MainNamespace + "\"><commentList><comment ref=\"A1\"><text>" +
                                    text + "</text></comment><comment ref=\"B1\"><text><t>b</t></text></comment>"
                                           "</commentList></comments>"});
        }
        auto book = TReadWorkbook::OpenXlsx(MinimalXlsx(parts));
        const TReadRange a1 = book->Sheets(1)->Cells(1, 1);
        const QString kept = c.Where == Comment ? a1.CommentText() : a1.Text();
        EXPECT_EQ(kept.size(), c.Kept.size()) << c.Where << " " << c.Text.size();
        EXPECT_EQ(kept, c.Kept) << c.Where << " " << c.Text.size();
        EXPECT_EQ(a1.TextCut(), c.Cut && c.Where != Comment) << c.Where << " " << c.Text.size();
        EXPECT_EQ(a1.CommentCut(), c.Cut && c.Where == Comment) << c.Where << " " << c.Text.size();
        // Only the cut cell says so.
        for (const int col : {2, 3}) {
            const TReadRange beside = book->Sheets(1)->Cells(1, col);
            EXPECT_FALSE(beside.Text().isEmpty()) << col;
            EXPECT_FALSE(beside.TextCut()) << col;
            EXPECT_FALSE(beside.CommentCut()) << col;
        }
        EXPECT_FALSE(book->Damaged()) << c.Where << " " << c.Text.size();
    }
}

TEST(WorkbookXml, SharedFormulasMoveOnlyTheirRelativeParts)
{
    // The formula written at C3 and shared down and across: each cell's
    // formula as it reads.
    TXlsxParts parts;
    parts.Sheet = "<sheetData><row r=\"3\"><c r=\"C3\"><f t=\"shared\" ref=\"C3:D4\" si=\"0\">A$1+$B3+C2*$D$2</f>"
                  "<v>1</v></c><c r=\"D3\"><f t=\"shared\" si=\"0\"/><v>1</v></c></row>"
                  "<row r=\"4\"><c r=\"C4\"><f t=\"shared\" si=\"0\"/><v>1</v></c>"
                  "<c r=\"D4\"><f t=\"shared\" si=\"0\"/><v>1</v></c></row></sheetData>";
    auto book = TReadWorkbook::OpenXlsx(MinimalXlsx(parts));
    TReadWorksheet &ws = *book->Sheets(1);
    struct Case
    {
        int Row, Col;
        const char *Formula;
    };
    const Case cases[] = {
        {3, 3, "=A$1+$B3+C2*$D$2"},
        {4, 3, "=A$1+$B4+C3*$D$2"},
        {3, 4, "=B$1+$B3+D2*$D$2"},
        {4, 4, "=B$1+$B4+D3*$D$2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ws.Cells(c.Row, c.Col).Formula(), QString::fromLatin1(c.Formula)) << c.Row << "," << c.Col;
    EXPECT_FALSE(ws.Damaged());
}

TEST(WorkbookXml, ASharedFormulaIsKeptOnceAndACellWhoseMovedFormulaIsTooLongHasNone)
{
    // 9 KB: a formula of 8,000 characters shared by 64,000 cells, each of
    // whose own formula, moved to its row, is about twice as long.
    const QByteArray bytes = SharedFormulaWorkbook(64000, 8000);
    ASSERT_LT(bytes.size(), 16 * 1024);
    auto book = TReadWorkbook::OpenXlsx(bytes);
    TReadWorksheet &ws = *book->Sheets(1);
    EXPECT_FALSE(ws.Damaged());
    EXPECT_EQ(ws.UsedRangeRows(), 64001);
    // The sheet keeps the formula once, whatever the count of cells.
    EXPECT_EQ(ws.Data().Formulas.size(), size_t(1));

    struct Case
    {
        int Row;
        const char *Start;
        qsizetype Size; // with the "="
        bool TooLong;
    };
    const Case cases[] = {
        // The cell that wrote it; a row whose references are as long.
        {1, "=A1+A1+", 8000 + 1, false},
        {9, "=A9+A9+", 8000 + 1, false},
        // Longer references: past the format's limit, no formula at all
        // (cut, it would end in another reference or a dangling "+").
        {10, "", 0, true},
        {64001, "", 0, true},
    };
    for (const Case &c : cases) {
        bool tooLong = !c.TooLong;
        const QString formula = ws.Cells(c.Row, 2).Formula(&tooLong);
        EXPECT_EQ(formula.left(qsizetype(std::strlen(c.Start))), QLatin1String(c.Start)) << c.Row;
        EXPECT_EQ(formula.size(), c.Size) << c.Row;
        EXPECT_EQ(tooLong, c.TooLong) << c.Row;
        EXPECT_TRUE(ws.Cells(c.Row, 2).HasFormula()) << c.Row;
        EXPECT_EQ(ws.Cells(c.Row, 2).SharesFormula(), c.Row > 1) << c.Row;
    }
}

TEST(WorkbookXml, AFormulaLongerThanTheFormatsLimitIsNotKept)
{
    // As long as the format allows at A1; longer at B1, and at C1 shared
    // with D1: neither it nor what is shared from it is kept (nor held in
    // memory), and no cell is damaged.
    const qsizetype limit = TReadWorkbook::MaxFormulaChars;
    TXlsxParts parts;
    const QByteArray longer = "1+" + QByteArray(limit, '2');
    parts.Sheet = "<sheetData><row r=\"1\"><c r=\"A1\"><f>" + longer.left(limit) + "</f><v>1</v></c><c r=\"B1\"><f>" +
                  longer + "</f><v>2</v></c><c r=\"C1\"><f t=\"shared\" ref=\"C1:D1\" si=\"3\">" + longer +
                  "</f><v>3</v></c><c r=\"D1\"><f t=\"shared\" si=\"3\"/><v>4</v></c></row></sheetData>";
    auto book = TReadWorkbook::OpenXlsx(MinimalXlsx(parts));
    TReadWorksheet &ws = *book->Sheets(1);
    for (int col = 1; col <= 4; ++col) {
        bool tooLong = col == 1;
        const QString formula = ws.Cells(1, col).Formula(&tooLong);
        EXPECT_EQ(formula, col == 1 ? u'=' + QString::fromLatin1(longer.left(limit)) : QString()) << col;
        EXPECT_EQ(tooLong, col > 1) << col;
        EXPECT_TRUE(ws.Cells(1, col).HasFormula()) << col;
        EXPECT_EQ(ws.Cells(1, col).Value(), QString::number(col)) << col;
    }
    for (const TReadFormula &formula : ws.Data().Formulas)
        EXPECT_LE(formula.Text.size(), limit);
    EXPECT_FALSE(ws.Damaged());
}

TEST(WorkbookXml, FormulasDecodeTheFormatsEscapesAsTextsDo)
{
    // A carriage return, a control character, half of a pair and an
    // escaped underscore in the texts of formulas, own and shared.
    TXlsxParts parts;
    parts.Sheet = "<sheetData><row r=\"1\"><c r=\"A1\"><f>\"a_x000D_b\"&amp;\"_x0001_\"</f></c>"
                  "<c r=\"B1\"><f t=\"shared\" ref=\"B1:C1\" si=\"0\">A1&amp;\"_xD800__x005F_x0041_\"</f></c>"
                  "<c r=\"C1\"><f t=\"shared\" si=\"0\"/></c></row></sheetData>";
    auto book = TReadWorkbook::OpenXlsx(MinimalXlsx(parts));
    TReadWorksheet &ws = *book->Sheets(1);
    EXPECT_EQ(ws.Cells(1, 1).Formula(), QStringLiteral("=\"a\rb\"&\"\x01\""));
    const QString tail = QStringLiteral("&\"") + QChar(0xD800) + QStringLiteral("_x0041_\"");
    EXPECT_EQ(ws.Cells(1, 2).Formula(), QStringLiteral("=A1") + tail);
    EXPECT_EQ(ws.Cells(1, 3).Formula(), QStringLiteral("=B1") + tail);
    EXPECT_FALSE(ws.Damaged());
}

TEST(WorkbookXml, SharedGroupsAreKeptHoweverMany)
{
    // More groups than an earlier reader kept (65,536): each written at a
    // row's A and shared by its B.
    constexpr int Groups = 70000;
    QByteArray sheet = "<sheetData>";
    sheet.reserve(Groups * 120);
    for (int g = 0; g < Groups; ++g) {
        const QByteArray row = QByteArray::number(g + 1), si = QByteArray::number(g);
        sheet += "<row r=\"" + row + "\"><c r=\"A" + row + "\"><f t=\"shared\" ref=\"A" + row + ":B" + row +
                 "\" si=\"" + si + "\">" + si + "+C" + row + "</f></c><c r=\"B" + row + "\"><f t=\"shared\" si=\"" +
                 si + "\"/></c></row>";
    }
    sheet += "</sheetData>";
    TXlsxParts parts;
    parts.Sheet = sheet;
    auto book = TReadWorkbook::OpenXlsx(MinimalXlsx(parts));
    TReadWorksheet &ws = *book->Sheets(1);
    for (const int g : {0, 65535, 65536, Groups - 1}) {
        const QString row = QString::number(g + 1);
        EXPECT_EQ(ws.Cells(g + 1, 2).Formula(), QStringLiteral("=%1+D%2").arg(g).arg(row)) << g;
    }
    EXPECT_FALSE(ws.Damaged());
}

TEST(WorkbookXml, ACellNamingAGroupBeforeItsFormulaTakesIt)
{
    // B1 and C1 name group 0 before B2 writes it (C1 also a later group 5
    // that A2 writes); group 9 is never written, which is damage: its cell
    // keeps its value.
    TXlsxParts parts;
    parts.Sheet = "<sheetData><row r=\"1\"><c r=\"B1\"><f t=\"shared\" si=\"0\"/><v>1</v></c>"
                  "<c r=\"C1\"><f t=\"shared\" si=\"5\"/></c><c r=\"D1\"><f t=\"shared\" si=\"9\"/><v>7</v></c></row>"
                  "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A1:C2\" si=\"5\">Z2*2</f></c>"
                  "<c r=\"B2\"><f t=\"shared\" ref=\"B1:B2\" si=\"0\">A2+1</f></c></row></sheetData>";
    auto book = TReadWorkbook::OpenXlsx(MinimalXlsx(parts));
    TReadWorksheet &ws = *book->Sheets(1);
    EXPECT_EQ(ws.Cells(1, 2).Formula(), QStringLiteral("=A1+1"));
    EXPECT_EQ(ws.Cells(1, 3).Formula(), QStringLiteral("=AB1*2"));
    EXPECT_FALSE(ws.Cells(1, 4).HasFormula());
    EXPECT_EQ(ws.Cells(1, 4).Formula(), QStringLiteral("7"));
    EXPECT_TRUE(ws.Damaged());
}

TEST(WorkbookXml, MergesPastTheReadersOwnLimitAreToldNotDamage)
{
    // The limit's merges, then three more (one of them also past column C):
    // the first are kept, the rest told by their first positions in a
    // range, none of it damage.
    const int limit = int(TReadWorkbook::MaxMerges);
    QByteArray merges = "<mergeCells>";
    merges.reserve(limit * 32);
    for (int i = 0; i < limit; ++i)
        merges += "<mergeCell ref=\"A" + QByteArray::number(i + 1) + ":B" + QByteArray::number(i + 1) + "\"/>";
    merges += "<mergeCell ref=\"C1:D2\"/><mergeCell ref=\"E5:F5\"/><mergeCell ref=\"B70000:D70001\"/></mergeCells>";
    TXlsxParts parts;
    parts.Sheet = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>" + merges;
    auto book = TReadWorkbook::OpenXlsx(MinimalXlsx(parts));
    TReadWorksheet &ws = *book->Sheets(1);
    EXPECT_FALSE(ws.Damaged());
    EXPECT_EQ(ws.Data().Merges.Merges().size(), size_t(limit));
    EXPECT_EQ(ws.Cells(limit, 1).MergeAreaColumns(), 2);
    EXPECT_EQ(ws.Cells(1, 3).MergeAreaColumns(), 1);
    // The sheet uses the rows of the merges left out too.
    EXPECT_EQ(ws.UsedRangeRows(), 70001);
    using TPositions = std::vector<std::pair<int, int>>;
    const auto positions = [&](int row1, int col1, int row2, int col2) {
        TPositions out;
        for (const TReadWorksheet::TPosition &p : ws.MergesLeftOutIn(row1, col1, row2, col2))
            out.emplace_back(p.Row, p.Col);
        return out;
    };
    EXPECT_EQ(positions(1, 1, 70001, 16), (TPositions{{1, 3}, {5, 5}, {70000, 2}}));
    EXPECT_EQ(positions(2, 4, 70001, 4), (TPositions{{2, 4}, {70000, 4}}));
    EXPECT_EQ(positions(3, 1, 4, 16), TPositions{});
}

} // namespace
