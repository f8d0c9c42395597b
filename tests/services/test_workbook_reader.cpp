// Our workbook reader on packages built by hand: what it reads, and what it
// refuses to do with damaged or hostile ones.

#include <gtest/gtest.h>

#include <QStringEncoder>

#include <random>

#include "platform/Exception.h"
#include "services/workbook/ExcelConstants.h"
#include "services/workbook/WorkbookReader.h"
#include "services/workbook/XmlPull_p.h"
#include "test_workbook_support.h"

namespace {

// Packs the parts into a package in memory and opens it, with the reader's own limit as the
// default budget. The sheets are reached through raw pointers from the book, so each test keeps
// the returned book in a variable for as long as it uses a sheet.
std::unique_ptr<TReadWorkbook> Open(const TXlsxParts &parts, qint64 budget = TReadWorkbook::MaxInflatedBytes)
{
    return TReadWorkbook::OpenXlsx(MinimalXlsx(parts), budget);
}

// A cell's s attribute counts into cellXfs from 0, and each xf counts into the fonts, fills and
// borders in the same way. Entry 1 joins font 1, fill 2, border 1 and the custom format 164, entry
// 2 joins font 2, fill 3 and the built-in format 10, and entry 3 adds just the built-in date
// format 14. Two tests rely on these positions, so new entries belong at the end of their lists.
const QByteArray Styles =
    "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
    "<fonts count=\"3\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><i val=\"1\"/><strike/><u val=\"double\"/><sz val=\"14\"/><color rgb=\"FFFF0000\"/>"
    "<name val=\"宋体\"/></font>"
    "<font><b val=\"0\"/><u/><sz val=\"9.5\"/><color theme=\"4\" tint=\"-0.5\"/><name val=\"Arial\"/></font></fonts>"
    "<fills count=\"4\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
    "</fill><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF00FF00\"/><bgColor indexed=\"64\"/>"
    "</patternFill></fill><fill><patternFill patternType=\"darkGrid\"><fgColor rgb=\"FF000000\"/>"
    "<bgColor indexed=\"5\"/></patternFill></fill></fills>"
    "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border><left style=\"mediumDashDotDot\"><color rgb=\"FF0000FF\"/></left><right style=\"hair\"/>"
    "<top style=\"double\"><color indexed=\"10\"/></top><bottom style=\"dashed\"><color auto=\"1\"/></bottom>"
    "<diagonal style=\"thick\"/></border></borders>"
    "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"2\" borderId=\"1\" applyAlignment=\"1\">"
    "<alignment horizontal=\"center\" vertical=\"top\" wrapText=\"1\" shrinkToFit=\"true\"/></xf>"
    "<xf numFmtId=\"10\" fontId=\"2\" fillId=\"3\" borderId=\"0\"><alignment horizontal=\"right\" "
    "vertical=\"center\"/></xf>"
    "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellXfs></styleSheet>";

TEST(WorkbookReader, ReadsValuesTextsAndFormulas)
{
    TXlsxParts parts;
    // Cells name these strings by position from 0. String 1 has its two runs joined into one text,
    // while the phonetic run beside them is left out. String 2 carries the escape _x000D_, which
    // is read as a carriage return.
    parts.SharedStrings = "<si><t>plain</t></si><si><r><t>rich </t></r><r><rPr><b/></rPr><t>text</t></r>"
                          "<rPh><t>phonetic</t></rPh></si><si><t>line_x000D_break</t></si>";
    parts.Styles = Styles;
    // Row 2 takes one cell for each kind of value, three of them under a number format. C3 holds
    // the text of a shared formula, and C4 and C5 carry just its index, so their formulas have to
    // be worked out from C3. The last cell of row 5 has no reference at all.
    parts.Sheet = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                  "<c r=\"C1\" t=\"s\"><v>2</v></c></row>"
                  "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>3.14159</v></c><c r=\"B2\" s=\"2\"><v>0.5</v></c>"
                  "<c r=\"C2\" s=\"3\"><v>40064</v></c><c r=\"D2\" t=\"b\"><v>1</v></c>"
                  "<c r=\"E2\" t=\"e\"><v>#DIV/0!</v></c><c r=\"F2\" t=\"inlineStr\"><is><t>内联</t></is></c></row>"
                  "<row r=\"3\"><c r=\"A3\"><f>SUM(A2:B2)</f><v>3.64159</v></c>"
                  "<c r=\"B3\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
                  "<c r=\"C3\"><f t=\"shared\" ref=\"C3:C5\" si=\"0\">A3+$B$2*B3+Sheet2!A1</f><v>1</v></c></row>"
                  "<row r=\"4\"><c r=\"C4\"><f t=\"shared\" si=\"0\"/><v>2</v></c></row>"
                  "<row r=\"5\"><c r=\"C5\"><f t=\"shared\" si=\"0\"/><v>3</v></c><c><v>7</v></c></row>"
                  "</sheetData>";
    auto book = Open(parts);
    TReadWorksheet &ws = *book->Sheets(1);
    // Text is what the cell shows, and Formula is the formula with its equals sign or, in a cell
    // without one, the value before formatting.
    struct Case
    {
        int Row, Col;
        const char *Text;
        const char *Formula;
        bool HasFormula;
    };
    // The shared formula moves with the distance from C3. C4 is one row down, so A3 becomes A4, B3
    // becomes B4 and Sheet2!A1 becomes Sheet2!A2, while $B$2 stays. C5 is two rows down and gets
    // A5, B5 and Sheet2!A3. The last case asks for a cell that the sheet does not hold, which
    // answers with empty texts.
    const Case cases[] = {
        {1, 1, "plain", "plain", false},
        {1, 2, "rich text", "rich text", false},
        {1, 3, "line\rbreak", "line\rbreak", false},
        {2, 1, "3.142", "3.14159", false},
        {2, 2, "50.00%", "0.5", false},
        {2, 3, "2009-09-08", "40064", false},
        {2, 4, "TRUE", "TRUE", false},
        {2, 5, "#DIV/0!", "#DIV/0!", false},
        {2, 6, "内联", "内联", false},
        {3, 1, "3.64159", "=SUM(A2:B2)", true},
        {3, 2, "ab", "=\"a\"&\"b\"", true},
        {3, 3, "1", "=A3+$B$2*B3+Sheet2!A1", true},
        {4, 3, "2", "=A4+$B$2*B4+Sheet2!A2", true},
        {5, 3, "3", "=A5+$B$2*B5+Sheet2!A3", true},
        // A cell without a reference follows the one before it.
        {5, 4, "7", "7", false},
        {9, 9, "", "", false},
    };
    for (const Case &c : cases) {
        // Cells counts rows and columns from 1, so (2, 1) is A2.
        const TReadRange cell = ws.Cells(c.Row, c.Col);
        EXPECT_EQ(cell.Text(), QString::fromUtf8(c.Text)) << c.Row << "," << c.Col;
        EXPECT_EQ(cell.Formula(), QString::fromUtf8(c.Formula)) << c.Row << "," << c.Col;
        EXPECT_EQ(cell.HasFormula(), c.HasFormula) << c.Row << "," << c.Col;
    }
    // Value keeps the digits that the format hides: the same cell shows 3.142 under "0.000".
    EXPECT_EQ(ws.Cells(2, 1).Value(), QStringLiteral("3.14159"));
    EXPECT_FALSE(ws.Damaged());
}

TEST(WorkbookReader, ReadsFontsFillsBordersAndAlignments)
{
    TXlsxParts parts;
    parts.Styles = Styles;
    // C1 has no style, D1 names style 77 where cellXfs has four entries, and E1 is not in the
    // file. The loop at the end of the test expects the same plain look from all three.
    parts.Sheet = "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"B1\" s=\"2\"/><c r=\"C1\"/>"
                  "<c r=\"D1\" s=\"77\"/></row></sheetData>";
    auto book = Open(parts);
    TReadWorksheet &ws = *book->Sheets(1);

    const TReadRange a1 = ws.Cells(1, 1);
    const TReadFont f = a1.Font();
    EXPECT_EQ(f.Name, QStringLiteral("宋体"));
    EXPECT_EQ(f.Size, 14);
    // The file writes alpha, red, green and blue, so FFFF0000 is opaque red.
    EXPECT_EQ(f.Color, clRed);
    // An element without a val attribute, such as the b and strike here, means yes. The second
    // font has b with val 0, which has to switch it off again.
    EXPECT_TRUE(f.Bold && f.Italic && f.Strikethrough);
    EXPECT_EQ(f.Underline, xl::UnderlineStyleDouble);
    // A solid fill shows its foreground colour, here 00FF00, and not the background colour listed
    // next to it.
    EXPECT_EQ(a1.Interior().Color, clLime);
    // An unfilled cell also reports a colour, white, so the colour index is what tells a filled
    // cell from an unfilled one.
    EXPECT_NE(a1.Interior().ColorIndex, xl::ColorIndexNone);
    EXPECT_EQ(a1.HorizontalAlignment(), xl::Center);
    EXPECT_EQ(a1.VerticalAlignment(), xl::Top);
    EXPECT_TRUE(a1.WrapText());
    EXPECT_TRUE(a1.ShrinkToFit());
    struct Edge
    {
        int Index, Line, Weight;
        TColor Color;
    };
    // The file has one style name for each edge, which the reader splits into a line and a weight:
    // mediumDashDotDot gives DashDotDot and Medium, and hair gives Continuous and Hairline. The
    // right edge has no colour and the bottom one an automatic colour, and both come out black.
    const Edge edges[] = {
        {xl::EdgeLeft, xl::DashDotDot, xl::Medium, clBlue},
        {xl::EdgeRight, xl::Continuous, xl::Hairline, clBlack},
        {xl::EdgeTop, xl::Double, xl::Thick, clRed},
        {xl::EdgeBottom, xl::Dash, xl::Thin, clBlack},
    };
    for (const Edge &e : edges) {
        const TReadBorder b = a1.Borders(e.Index);
        EXPECT_EQ(b.LineStyle, e.Line) << e.Index;
        EXPECT_EQ(b.Weight, e.Weight) << e.Index;
        EXPECT_EQ(b.Color, e.Color) << e.Index;
    }

    const TReadRange b1 = ws.Cells(1, 2);
    EXPECT_EQ(b1.Font().Name, QStringLiteral("Arial"));
    EXPECT_EQ(b1.Font().Size, 9.5);
    EXPECT_FALSE(b1.Font().Bold);
    // A u element without a val means a single underline, where the first font had to say double.
    EXPECT_EQ(b1.Font().Underline, xl::UnderlineStyleSingle);
    // Accent 1 of the standard theme (4F81BD) darkened by half.
    const TColor accent = b1.Font().Color;
    // Half of 4F is 39 and half of BD is 94, and the margin of 5 leaves room for rounding in the
    // tint. TColor keeps red in the lowest byte and blue in the third, the reverse of the order in
    // the file.
    EXPECT_NEAR(accent & 0xFF, 0x4F / 2, 5);
    EXPECT_NEAR((accent >> 16) & 0xFF, 0xBD / 2, 5);
    // A patterned fill shows its background colour.
    EXPECT_EQ(b1.Interior().Color, clYellow);
    EXPECT_EQ(b1.HorizontalAlignment(), xl::Right);
    EXPECT_EQ(b1.VerticalAlignment(), xl::Center);

    // Cells without a look, or with one that does not exist, look plain.
    for (int col : {3, 4, 5}) {
        // Column 3 has no style, column 4 one out of range and column 5 no cell. They fall back to
        // the first font, Calibri, and to the format's usual alignments, General and Bottom.
        const TReadRange plain = ws.Cells(1, col);
        EXPECT_EQ(plain.Interior().Color, clWhite);
        EXPECT_EQ(plain.Interior().ColorIndex, xl::ColorIndexNone);
        EXPECT_EQ(plain.Borders(xl::EdgeLeft).LineStyle, xl::LineStyleNone);
        EXPECT_EQ(plain.HorizontalAlignment(), xl::General);
        EXPECT_EQ(plain.VerticalAlignment(), xl::Bottom);
        EXPECT_EQ(plain.Font().Name, QStringLiteral("Calibri"));
    }
}

TEST(WorkbookReader, SizesMergesAndComments)
{
    TXlsxParts parts;
    // The two merges share C3 and C4 on purpose, so one of them has to go. Column 5 is hidden
    // though it states a width, and row 3 is hidden without stating a height.
    parts.Sheet = "<sheetFormatPr defaultRowHeight=\"14.25\"/>"
                  "<cols><col min=\"2\" max=\"3\" width=\"20.7109375\" customWidth=\"1\"/>"
                  "<col min=\"5\" max=\"5\" width=\"9\" hidden=\"1\"/></cols>"
                  "<sheetData><row r=\"2\" ht=\"30\" customHeight=\"1\"><c r=\"B2\"><v>1</v></c></row>"
                  "<row r=\"3\" hidden=\"1\"><c r=\"C3\"><v>2</v></c></row></sheetData>"
                  "<mergeCells count=\"2\"><mergeCell ref=\"B2:C4\"/><mergeCell ref=\"C3:D5\"/></mergeCells>";
    // The target is taken relative to the folder of the sheet, so ../comments1.xml leads to
    // xl/comments1.xml, the name under which the part is added below.
    parts.SheetRels = "<Relationship Id=\"rId1\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
                      "Target=\"../comments1.xml\"/>";
    parts.Extra.append({QStringLiteral("xl/comments1.xml"),
                        "<?xml version=\"1.0\"?><comments "
                        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors><author>a"
                        "</author></authors><commentList><comment ref=\"F7\" authorId=\"0\"><text><r><t>批注"
                        "</t></r><r><t xml:space=\"preserve\"> 二</t></r></text></comment></commentList>"
                        "</comments>"});
    auto book = Open(parts);
    TReadWorksheet &ws = *book->Sheets(1);
    EXPECT_EQ(ws.ColumnWidth(1), 48);     // 64 pixels: the standard column
    // Widths are answered in points, at three quarters of a point to the pixel: 145 pixels make
    // 108.75, and the standard 64 make 48.
    EXPECT_EQ(ws.ColumnWidth(2), 108.75); // 145 pixels
    EXPECT_EQ(ws.ColumnWidth(3), 108.75);
    // Hidden wins over the stated width of 9. A hidden row answers 0 in the same way.
    EXPECT_EQ(ws.ColumnWidth(5), 0);
    // Row 1 is not in the file and so takes the default height that the sheet declares.
    EXPECT_EQ(ws.RowHeight(1), 14.25);
    EXPECT_EQ(ws.RowHeight(2), 30);
    EXPECT_EQ(ws.RowHeight(3), 0);
    EXPECT_EQ(ws.Cells(2, 2).MergeAreaRows(), 3);
    EXPECT_EQ(ws.Cells(2, 2).MergeAreaColumns(), 2);
    EXPECT_EQ(ws.Cells(3, 3).MergeAreaRows(), 3); // inside the merge
    // D5 lies in C3:D5 alone. That merge is dropped whole and not trimmed to its free cells, so D5
    // stands by itself.
    EXPECT_EQ(ws.Cells(5, 4).MergeAreaRows(), 1); // the overlapping merge was left out
    EXPECT_TRUE(ws.Cells(7, 6).HasComment());
    // The runs of a comment are joined, and the blank that opens the second run is kept.
    EXPECT_EQ(ws.Cells(7, 6).CommentText(), QStringLiteral("批注 二"));
    // The used range runs from B2 to the comment at F7.
    EXPECT_EQ(ws.UsedRangeRow(), 2);
    EXPECT_EQ(ws.UsedRangeColumn(), 2);
    // Rows 2 to 7 make 6 and columns B to F make 5. The comment counts as use although F7 has no
    // cell of its own.
    EXPECT_EQ(ws.UsedRangeRows(), 6);
    EXPECT_EQ(ws.UsedRangeColumns(), 5);
    EXPECT_TRUE(ws.Damaged()); // the overlapping merge
}

TEST(WorkbookReader, TheUsedRangeIsWhatTheCellsUseNotWhatTheFileDeclares)
{
    // A declared dimension of the whole sheet with one cell costs one cell.
    TXlsxParts parts;
    // The last row of the format has a height but no cell, so it must not stretch the used range
    // either.
    parts.Sheet = "<dimension ref=\"A1:XFD1048576\"/><sheetData><row r=\"3\"><c r=\"C3\"><v>1</v></c></row>"
                  "<row r=\"1048576\" ht=\"20\"/></sheetData>";
    auto book = Open(parts);
    TReadWorksheet &ws = *book->Sheets(1);
    EXPECT_EQ(ws.CellCount(), 1);
    EXPECT_EQ(ws.UsedRangeRow(), 3);
    EXPECT_EQ(ws.UsedRangeColumn(), 3);
    EXPECT_EQ(ws.UsedRangeRows(), 1);
    EXPECT_EQ(ws.UsedRangeColumns(), 1);

    TXlsxParts empty;
    empty.Sheet = "<sheetData/>";
    auto emptyBook = Open(empty);
    // A sheet without cells still answers a range of one row and one column, so a caller that
    // loops over the range needs no special case for it.
    EXPECT_EQ(emptyBook->Sheets(1)->UsedRangeRows(), 1);
    EXPECT_EQ(emptyBook->Sheets(1)->UsedRangeColumns(), 1);
    // Sheets are counted from 1, and a number outside the book gives a null pointer, not an
    // exception.
    EXPECT_EQ(emptyBook->Sheets(0), nullptr);
    EXPECT_EQ(emptyBook->Sheets(2), nullptr);
}

TEST(WorkbookReader, CellsOutsideTheFormatsBoundsAreLeftOut)
{
    TXlsxParts parts;
    // XFD is column 16384 and 1048576 the last row, so XFD1 and B1048576 are just inside. XFE1 and
    // AAAA1 lie beyond the last column, and A0 has no valid row. The cell holding 5 takes its row
    // from a row element one past the end, and A1048577 is judged by its own reference although
    // its row element is valid.
    parts.Sheet = "<sheetData><row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c r=\"XFE1\"><v>2</v></c>"
                  "<c r=\"AAAA1\"><v>3</v></c><c r=\"A0\"><v>4</v></c></row>"
                  "<row r=\"1048577\"><c><v>5</v></c></row>"
                  "<row r=\"1048576\"><c r=\"A1048577\"><v>6</v></c><c r=\"B1048576\"><v>7</v></c></row>"
                  "</sheetData>";
    auto book = Open(parts);
    TReadWorksheet &ws = *book->Sheets(1);
    // The two cells inside the bounds remain. A bad position costs that one cell and marks the
    // sheet as damaged, but reading goes on: the cell with 7 is the last in the file.
    EXPECT_EQ(ws.CellCount(), 2);
    EXPECT_EQ(ws.Cells(1, 16384).Text(), QStringLiteral("1"));
    EXPECT_EQ(ws.Cells(1048576, 2).Text(), QStringLiteral("7"));
    EXPECT_TRUE(ws.Damaged());
}

TEST(WorkbookReader, EntitiesAreNeverExpanded)
{
    // A document type declaration with nested entities: the part stops
    // before anything is expanded.
    const QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                              "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                              "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
                              "<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>";
    // The strings and the sheet behind such a declaration.
    TZipBuilder hostile;
    // The package is put together by hand because the declaration has to stand before the root
    // element, while TXlsxParts takes just the body of a sheet. Expanded, lol3 would be ten times
    // ten times "lol", 300 characters, and ext names a file on the local disk.
    hostile.Add(QStringLiteral("_rels/.rels"),
                "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/>"
                "</Relationships>");
    hostile.Add(QStringLiteral("xl/workbook.xml"),
                "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<sheets><sheet name=\"S\" r:id=\"r1\"/></sheets></workbook>");
    // The relationship types are cut down to their last word, and the reader still finds the
    // workbook and its sheet by them.
    hostile.Add(QStringLiteral("xl/_rels/workbook.xml.rels"),
                "<Relationships><Relationship Id=\"r1\" Type=\"x/worksheet\" Target=\"worksheets/s.xml\"/>"
                "<Relationship Id=\"r2\" Type=\"x/sharedStrings\" Target=\"strings.xml\"/></Relationships>");
    hostile.Add(QStringLiteral("xl/strings.xml"), laughs + "<sst><si><t>&lol3;&ext;</t></si></sst>");
    hostile.Add(QStringLiteral("xl/worksheets/s.xml"),
                laughs + "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&lol3;</t></is></c>"
                         "</row></sheetData></worksheet>");
    auto bad = TReadWorkbook::OpenXlsx(hostile.Bytes());
    // The checks after this one dereference the sheet, so the test has to stop here if there is
    // none. The workbook part carries no declaration and opens normally, with the harm confined to
    // the strings and the sheet.
    ASSERT_EQ(bad->SheetCount(), 1);
    TReadWorksheet &ws = *bad->Sheets(1);
    EXPECT_EQ(ws.CellCount(), 0);
    EXPECT_TRUE(bad->Damaged());

    // An entity that was never declared is refused too.
    TXlsxParts undeclared;
    // XML itself defines just five named entities, and nbsp is not among them. It stands between
    // two good cells to show where reading ends: A1 is kept, and C1 is never reached.
    undeclared.Sheet = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"inlineStr\"><is>"
                       "<t>&nbsp;</t></is></c><c r=\"C1\"><v>3</v></c></row></sheetData>";
    auto refused = Open(undeclared);
    EXPECT_EQ(refused->Sheets(1)->Cells(1, 1).Text(), QStringLiteral("1"));
    EXPECT_EQ(refused->Sheets(1)->Cells(1, 3).Text(), QString());
    EXPECT_TRUE(refused->Sheets(1)->Damaged());
}

TEST(WorkbookReader, NothingOutsideThePackageIsFollowed)
{
    TXlsxParts parts;
    parts.Sheet = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";
    // Three ways of pointing outside: a target marked as external, a relative path that climbs
    // above the root of the package, and a web address without the external mark. The sheet has to
    // read as though it had no comments and no drawing.
    parts.SheetRels = "<Relationship Id=\"rId1\" Type=\"http://x/comments\" Target=\"file:///etc/passwd\" "
                      "TargetMode=\"External\"/>"
                      "<Relationship Id=\"rId2\" Type=\"http://x/comments\" Target=\"../../../../etc/passwd\"/>"
                      "<Relationship Id=\"rId3\" Type=\"http://x/drawing\" Target=\"http://example.com/d.xml\"/>";
    auto book = Open(parts);
    TReadWorksheet &ws = *book->Sheets(1);
    EXPECT_EQ(ws.Cells(1, 1).Text(), QStringLiteral("1"));
    EXPECT_FALSE(ws.Cells(1, 1).HasComment());
    EXPECT_EQ(ws.PictureCount(), 0);
}

TEST(WorkbookReader, ADamagedPartKeepsWhatCameBeforeTheDamage)
{
    TXlsxParts parts;
    QByteArray sheet = "<sheetData>";
    // Each cell holds its own row number, so the last value shows that the rows were kept to the
    // end and in their places.
    for (int r = 1; r <= 100; ++r)
        sheet += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                 QByteArray::number(r) + "</v></c></row>";
    parts.Sheet = sheet; // cut off: the worksheet ends inside its sheetData
    auto book = Open(parts);
    TReadWorksheet &ws = *book->Sheets(1);
    EXPECT_EQ(ws.CellCount(), 100);
    EXPECT_EQ(ws.Cells(100, 1).Text(), QStringLiteral("100"));
    EXPECT_TRUE(ws.Damaged());

    // Mismatched tags stop the part where they are.
    TXlsxParts broken;
    // The cell A2 is closed by the end tag of its row. XML allows no recovery from that, so row 3
    // is not read even though it is well formed.
    broken.Sheet = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></row>"
                   "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row></sheetData>";
    auto brokenBook = Open(broken);
    EXPECT_EQ(brokenBook->Sheets(1)->Cells(1, 1).Text(), QStringLiteral("1"));
    EXPECT_EQ(brokenBook->Sheets(1)->Cells(3, 1).Text(), QString());
    EXPECT_TRUE(brokenBook->Damaged());
}

TEST(WorkbookReader, InflatingStopsAtTheBudget)
{
    // A sheet that inflates beyond the budget is not inflated at all; one
    // that claims a size it does not have is never read past the budget
    // either, and a size beyond any budget is refused at once.
    QByteArray big = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    // The 16 MB of blanks between the two rows push A2 far beyond a budget of 1 MB, while they
    // pack down to very little in the archive.
    big += QByteArray(16 << 20, ' ');
    big += "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row></sheetData>";
    const QByteArray sheetXml = WorksheetXml(big);
    // Builds the same package each time with a different size written into the archive for the
    // sheet. With -1 the sheet reads whole and undamaged when the budget allows it, as the last
    // check shows.
    auto package = [&](qint64 declared) {
        TZipBuilder zip;
        zip.Add(QStringLiteral("_rels/.rels"),
                "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/>"
                "</Relationships>");
        zip.Add(QStringLiteral("xl/workbook.xml"),
                "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<sheets><sheet name=\"S\" r:id=\"r1\"/></sheets></workbook>");
        zip.Add(QStringLiteral("xl/_rels/workbook.xml.rels"),
                "<Relationships><Relationship Id=\"r1\" Type=\"x/worksheet\" Target=\"s.xml\"/></Relationships>");
        zip.Add(QStringLiteral("xl/s.xml"), sheetXml, true, declared);
        return zip.Bytes();
    };
    struct Case
    {
        qint64 Declared;
        qint64 Budget;
    };
    // A budget of 1 << 20 is 1 MB against a sheet of 16 MB. The first row goes over it with no
    // false claim, the second claims 200 bytes, and the third claims 64 MB, more than the sheet
    // has. The fourth claims almost 4 GB against the reader's own limit.
    const Case cases[] = {
        {-1, 1 << 20}, {200, 1 << 20}, {64 << 20, 1 << 20}, {0xFFFFFFF0ll, TReadWorkbook::MaxInflatedBytes}};
    for (const Case &c : cases) {
        auto book = TReadWorkbook::OpenXlsx(package(c.Declared), c.Budget);
        TReadWorksheet &ws = *book->Sheets(1);
        // At most one cell, because the sheet may be refused before inflating, which leaves none,
        // or stopped on the way, which leaves A1. A2 must be missing in either case.
        EXPECT_LE(ws.CellCount(), 1) << c.Declared;
        EXPECT_EQ(ws.Cells(2, 1).Text(), QString()) << c.Declared;
        EXPECT_TRUE(ws.Damaged()) << c.Declared;
    }
    // The whole sheet, read with a budget that holds it.
    auto whole = TReadWorkbook::OpenXlsx(package(-1), 32 << 20);
    // 32 MB hold the sheet, which proves that the failures above come from the budget and not from
    // the way the package is built.
    EXPECT_EQ(whole->Sheets(1)->Cells(2, 1).Text(), QStringLiteral("2"));
    EXPECT_FALSE(whole->Damaged());
}

TEST(WorkbookReader, WhatIsNoWorkbookIsRefused)
{
    EXPECT_THROW(TReadWorkbook::OpenXlsx("not a zip at all"), EReadError);
    TZipBuilder noWorkbook;
    // A sound archive is not enough: without a workbook inside it is refused like a file that is
    // no archive.
    noWorkbook.Add(QStringLiteral("hello.txt"), "hi");
    EXPECT_THROW(TReadWorkbook::OpenXlsx(noWorkbook.Bytes()), EReadError);
    QByteArray cut = MinimalXlsx(TXlsxParts{"<sheetData/>", {}, {}, {}, {}, {}});
    // An archive is found from its end. The closing record takes 22 bytes when it has no comment,
    // so cutting 30 removes it together with the tail of the directory before it.
    cut.chop(30);
    EXPECT_THROW(TReadWorkbook::OpenXlsx(cut), EReadError);
    // A file that cannot be opened raises the same exception as one with bad content, so callers
    // can handle both in one place.
    EXPECT_THROW(TReadWorkbook::Open(QStringLiteral("/no/such/file.xlsx")), EReadError);
}

TEST(WorkbookReader, TheXmlOfAPartIsReadAsXmlSaysAndStopsWhereItMust)
{
    // A sheet body, the text of A1 and of A2 that comes of it, and whether
    // the part was damaged.
    struct Case
    {
        const char *Body;
        const char *A1;
        const char *A2;
        bool Damaged;
    };
    // Markup inside CDATA stays text, and its &amp; is not resolved. Comments and processing
    // instructions vanish without splitting the text around them. The references 4E2D in
    // hexadecimal and 25991 in decimal are the characters 中 and 文. Line ends become a single line
    // feed, for a lone carriage return too. Element names count without their prefix. In the last
    // but one row A2 keeps its 2, because the value was complete before the tags went wrong.
    const Case cases[] = {
        {"<c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[<b>&amp;</b>]]></t></is></c>", "<b>&amp;</b>", "", false},
        {"<c r=\"A1\" t=\"inlineStr\"><is><t>a<!-- note -->b<?pi x?>c</t></is></c>", "abc", "", false},
        {"<c r=\"A1\" t=\"inlineStr\"><is><t>&#x4E2D;&#25991;&lt;&gt;&quot;&apos;&amp;</t></is></c>", "中文<>\"'&", "",
         false},
        {"<c r=\"A1\" t=\"inlineStr\"><is><t>one\r\ntwo\rthree</t></is></c>", "one\ntwo\nthree", "", false},
        {"<c r='A1' t = 'inlineStr' ><is><t xml:space='preserve'>  x  </t ></is></c>", "  x  ", "", false},
        {"<x:c xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" r=\"A1\" t=\"str\">"
         "<x:v>p</x:v></x:c>",
         "p", "", false},
        // A character XML does not allow, an entity never declared, a tag
        // left open, markup where a name belongs: the part ends there.
        {"<c r=\"A1\"><v>1</v></c><c r=\"A2\" t=\"inlineStr\"><is><t>&#0;</t></is></c>", "1", "", true},
        {"<c r=\"A1\"><v>1</v></c><c r=\"A2\" t=\"inlineStr\"><is><t>&lol;</t></is></c>", "1", "", true},
        {"<c r=\"A1\"><v>1</v></c><c r=\"A2\"><v>2</v>", "1", "2", true},
        {"<c r=\"A1\"><v>1</v></c><c r=\"A2\" <v>2</v></c>", "1", "", true},
    };
    for (const Case &c : cases) {
        TXlsxParts parts;
        parts.Sheet = QByteArray("<sheetData><row r=\"1\">") + c.Body + "</row></sheetData>";
        // A2 stands in the first row's element: a cell's own reference
        // counts.
        auto book = Open(parts);
        TReadWorksheet &ws = *book->Sheets(1);
        EXPECT_EQ(ws.Cells(1, 1).Text(), QString::fromUtf8(c.A1)) << c.Body;
        EXPECT_EQ(ws.Cells(2, 1).Text(), QString::fromUtf8(c.A2)) << c.Body;
        EXPECT_EQ(ws.Damaged(), c.Damaged) << c.Body;
    }

    // Elements nested deeper than any part needs, and a second document
    // element, end the part after what came before them.
    QByteArray deep = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData><extLst>";
    // The 300 elements are opened and not closed. They follow the finished sheetData, so A1 has
    // been read by the time the depth becomes too great.
    for (int i = 0; i < 300; ++i)
        deep += "<x>";
    TXlsxParts nested;
    nested.Sheet = deep;
    TXlsxParts twice;
    // The body closes the worksheet itself and opens another one, whose end tag comes from the
    // wrapper around the body. A document may have a single root, so A2 in the second one must not
    // be read.
    twice.Sheet = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet><worksheet>"
                  "<sheetData><row r=\"2\"><c r=\"A2\"><v>2</v></c></row></sheetData>";
    for (const TXlsxParts &parts : {nested, twice}) {
        auto book = Open(parts);
        EXPECT_EQ(book->Sheets(1)->Cells(1, 1).Text(), QStringLiteral("1"));
        EXPECT_EQ(book->Sheets(1)->Cells(2, 1).Text(), QString());
        EXPECT_TRUE(book->Damaged());
    }

    // A text or a tag larger than any part needs ends the part where it
    // begins; a large text below that is read whole.
    const QByteArray large(1 << 20, 'x');
    // One megabyte above the limit for a single token, where the text before it, at one megabyte,
    // has to stay below that limit.
    const QByteArray huge(TXmlPull::MaxTokenBytes + (1 << 20), 'x');
    // Places the row under test between two plain ones: A1 shows that what came before is kept,
    // and A3 shows whether the part was read on afterwards.
    const auto sheetWith = [](const QByteArray &second) -> QByteArray {
        return "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\">" + second +
               "</row><row r=\"3\"><c r=\"A3\"><v>3</v></c></row></sheetData>";
    };
    struct Large
    {
        QByteArray Second;
        QByteArray A2;
        bool Damaged;
        bool ReadOn; // A3 is read
        bool Cut = false; // A2's text was cut
    };
    // The same two sizes are tried as an attribute and as a text. A megabyte in an attribute that
    // the reader has no use for does no harm. As a cell's text it is cut to MaxCellChars, which
    // sets TextCut but not Damaged. The larger size ends the part in both places, so A2 stays
    // empty and A3 is not reached.
    const Large larges[] = {
        {"<c r=\"A2\" t=\"str\" x=\"" + large + "\"><v>2</v></c>", "2", false, true},
        // A cell holds no more than the format's limit: the rest is cut (a
        // longer text is no damage), the part reads on.
        {"<c r=\"A2\" t=\"inlineStr\"><is><t>" + large + "</t></is></c>", large.left(TReadWorkbook::MaxCellChars),
         false, true, true},
        {"<c r=\"A2\" t=\"inlineStr\"><is><t>" + huge + "</t></is></c>", {}, true, false},
        {"<c r=\"A2\" t=\"str\" x=\"" + huge + "\"><v>2</v></c>", {}, true, false},
    };
    for (const Large &l : larges) {
        TXlsxParts parts;
        parts.Sheet = sheetWith(l.Second);
        auto book = Open(parts);
        TReadWorksheet &ws = *book->Sheets(1);
        EXPECT_EQ(ws.Cells(1, 1).Text(), QStringLiteral("1"));
        // The texts are compared inside EXPECT_TRUE so that a failure prints a length and not a
        // huge text.
        EXPECT_TRUE(ws.Cells(2, 1).Text() == QString::fromLatin1(l.A2)) << ws.Cells(2, 1).Text().size();
        EXPECT_EQ(ws.Cells(3, 1).Text(), l.ReadOn ? QStringLiteral("3") : QString());
        EXPECT_EQ(ws.Damaged(), l.Damaged);
        EXPECT_EQ(ws.Cells(2, 1).TextCut(), l.Cut);
    }

    // A ">" inside an attribute's quotes belongs to the value.
    TXlsxParts conditional;
    // The first code writes its sign as an entity within double quotes, the second as a bare
    // character within single quotes. A tag that was ended at that character would lose the rest
    // of its code. The empty xf takes position 0, so the cells use 1 and 2.
    conditional.Styles = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"[&gt;=100]0.0;0\"/>"
                         "<numFmt numFmtId=\"165\" formatCode='[>=100]0.00;0'/></numFmts>"
                         "<cellXfs><xf/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/></cellXfs></styleSheet>";
    conditional.Sheet = "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>150</v></c><c r=\"B1\" s=\"2\"><v>150</v></c>"
                        "</row></sheetData>";
    auto book = Open(conditional);
    // 150 meets the condition and so shows one decimal here and two in the next cell. The other
    // section of both codes, "0", would show 150.
    EXPECT_EQ(book->Sheets(1)->Cells(1, 1).Text(), QStringLiteral("150.0"));
    EXPECT_EQ(book->Sheets(1)->Cells(1, 2).Text(), QStringLiteral("150.00"));
    EXPECT_FALSE(book->Damaged());
}

TEST(WorkbookReader, PartsWithAByteOrderMarkAreReadInTheirEncoding)
{
    const QString comment = QStringLiteral("<?xml version=\"1.0\"?><comments><commentList><comment ref=\"A1\"><text>"
                                           "<t>批注 &amp; note</t></text></comment></commentList></comments>");
    // The encoders write the byte order mark themselves. The XML declaration names no encoding, so
    // the mark is all that tells the reader how to decode the bytes.
    QStringEncoder wide(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QStringEncoder wideBig(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    const QByteArray encodings[] = {
        QByteArray(wide.encode(comment)),
        QByteArray(wideBig.encode(comment)),
        QByteArray("\xEF\xBB\xBF") + comment.toUtf8(),
    };
    for (const QByteArray &bytes : encodings) {
        TXlsxParts parts;
        parts.Sheet = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";
        parts.SheetRels = "<Relationship Id=\"rId1\" Type=\"http://x/comments\" Target=\"../comments1.xml\"/>";
        parts.Extra.append({QStringLiteral("xl/comments1.xml"), bytes});
        auto book = Open(parts);
        // The entity is still resolved after decoding. A failure prints the first four bytes in
        // hexadecimal, which is enough to tell the three encodings apart.
        EXPECT_EQ(book->Sheets(1)->Cells(1, 1).CommentText(), QStringLiteral("批注 & note")) << bytes.left(4).toHex().data();
        EXPECT_FALSE(book->Damaged());
    }
}

TEST(WorkbookReader, RowHeightsStayWithinTheFormats)
{
    // The tallest row is 409 points; what is no height is the default.
    struct Case
    {
        const char *Height;
        double Points;
    };
    // 1e10 is a number and is brought down to 409, as is 409.5. 1e400 does not fit into a double
    // and counts as no number, so it gets the default of 15 and not the maximum. A negative height
    // and nan are treated the same way.
    const Case cases[] = {{"30", 30}, {"1e10", 409}, {"409.5", 409}, {"-5", 15}, {"nan", 15}, {"1e400", 15},
                          {"x", 15}};
    QByteArray sheet = "<sheetData>";
    // Each case gets a row of its own, numbered from 1. The rows hold no cells, and their heights
    // must be answered all the same.
    for (size_t i = 0; i < std::size(cases); ++i)
        sheet += "<row r=\"" + QByteArray::number(qsizetype(i + 1)) + "\" ht=\"" + cases[i].Height + "\"/>";
    TXlsxParts parts;
    parts.Sheet = sheet + "</sheetData>";
    auto book = Open(parts);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(book->Sheets(1)->RowHeight(int(i + 1)), cases[i].Points) << cases[i].Height;
}

struct TMerge
{
    int Row1, Col1, Row2, Col2; // 0-based, inclusive
};

// The merges a sheet keeps, as the reader promises: taken by their first
// row, then by their order in the file, each kept when it meets none kept
// before it. A walk over every pair, to check the reader's sweep against.
std::vector<TMerge> KeptMerges(std::vector<TMerge> merges)
{
    // The sort has to be stable: merges that start on the same row must keep their order in the
    // file, since the earlier one wins.
    std::stable_sort(merges.begin(), merges.end(),
                     [](const TMerge &a, const TMerge &b) { return a.Row1 < b.Row1; });
    std::vector<TMerge> kept;
    for (const TMerge &m : merges) {
        bool meets = false;
        // Two merges are apart when one ends before the other begins, by rows or by columns;
        // otherwise they meet. B2:C4 is rows 1 to 3 and columns 1 to 2, C3:D5 is rows 2 to 4 and
        // columns 2 to 3: none of the four comparisons holds, so they meet.
        for (const TMerge &k : kept)
            meets = meets || !(k.Row2 < m.Row1 || k.Row1 > m.Row2 || k.Col2 < m.Col1 || k.Col1 > m.Col2);
        if (!meets)
            kept.push_back(m);
    }
    return kept;
}

QByteArray MergeRef(const TMerge &m)
{
    const auto name = [](int row, int col) -> QByteArray {
        QByteArray letters;
        // Column letters have no zero, hence the v - 1 in both steps. For column 16383, v starts
        // at 16384 and gives D, then 630 gives F, then 24 gives X, and v ends at 0: XFD.
        for (int v = col + 1; v > 0; v = (v - 1) / 26)
            letters.prepend(char('A' + (v - 1) % 26));
        return letters + QByteArray::number(row + 1);
    };
    return name(m.Row1, m.Col1) + ':' + name(m.Row2, m.Col2);
}

// Every position of the window answers the merge that holds it, as the
// merges kept say.
void ExpectMergeAreas(TReadWorksheet &ws, const std::vector<TMerge> &kept, int rows, int cols, int firstCol = 0)
{
    for (int r = 0; r < rows; ++r) {
        for (int c = firstCol; c < firstCol + cols; ++c) {
            // One by one is the answer for a cell outside every merge. The kept merges do not
            // overlap, so no more than one of them can replace it.
            int height = 1, width = 1;
            for (const TMerge &m : kept) {
                if (r >= m.Row1 && r <= m.Row2 && c >= m.Col1 && c <= m.Col2) {
                    height = m.Row2 - m.Row1 + 1;
                    width = m.Col2 - m.Col1 + 1;
                }
            }
            // The merges count from 0 and Cells from 1, hence the added ones.
            const TReadRange cell = ws.Cells(r + 1, c + 1);
            // ASSERT stops at the first wrong position, which saves a flood of messages on a large
            // window. It leaves this helper alone, so the calling test carries on with its next
            // check.
            ASSERT_EQ(cell.MergeAreaRows(), height) << r << "," << c;
            ASSERT_EQ(cell.MergeAreaColumns(), width) << r << "," << c;
        }
    }
}

TEST(WorkbookReader, MergesThatMeetOthersAreLeftOut)
{
    struct Case
    {
        std::vector<const char *> Refs;
        // What must remain, counted from 0 as in TMerge, so B2:C4 is written 1, 1, 3, 2.
        std::vector<TMerge> Kept;
        bool Damaged;
    };
    // A1:C1 and A1:A3 start on the same row, so their order in the file decides. A1:H8 stands last
    // in its file but starts above E5:F6 and therefore wins. XFD1:XFE1 begins on a valid column
    // and is still dropped whole, not shortened to the part that fits.
    const Case cases[] = {
        {{"A1:B2", "C1:D2"}, {{0, 0, 1, 1}, {0, 2, 1, 3}}, false},
        {{"B2:C4", "C3:D5"}, {{1, 1, 3, 2}}, true},
        // The merge that starts on an earlier row is kept, wherever the
        // file has it; on the same row, the earlier in the file.
        {{"C3:D5", "B2:C4"}, {{1, 1, 3, 2}}, true},
        {{"A3:C3", "B1:B5"}, {{0, 1, 4, 1}}, true},
        {{"A1:C1", "A1:A3"}, {{0, 0, 0, 2}}, true},
        {{"E5:F6", "A1:H8"}, {{0, 0, 7, 7}}, true},
        // Positions the format does not have: left out, as damage; a
        // single cell is no merge and no damage.
        {{"XFD1:XFE1", "A0:B1", "B2:B2"}, {}, true},
        {{"A2:A2"}, {}, false},
    };
    for (const Case &c : cases) {
        QByteArray refs;
        for (const char *ref : c.Refs)
            refs += QByteArray("<mergeCell ref=\"") + ref + "\"/>";
        TXlsxParts parts;
        parts.Sheet = "<sheetData/><mergeCells>" + refs + "</mergeCells>";
        auto book = Open(parts);
        TReadWorksheet &ws = *book->Sheets(1);
        // Nine rows and columns reach one past H8, the farthest cell that the kept merges cover,
        // so cells beyond an edge are checked as well.
        ExpectMergeAreas(ws, c.Kept, 9, 9);
        EXPECT_EQ(ws.Damaged(), c.Damaged) << refs.data();
    }

    // The format's last column takes a merge like any other.
    TXlsxParts last;
    last.Sheet = "<sheetData/><mergeCells><mergeCell ref=\"XFC1:XFD2\"/></mergeCells>";
    auto book = Open(last);
    // The window starts at column XFB, one to the left of the merge, and takes in one row below
    // it. It ends exactly at the last column that the format has.
    ExpectMergeAreas(*book->Sheets(1), {{0, 16382, 1, 16383}}, 3, 3, 16381);
    EXPECT_FALSE(book->Damaged());
}

TEST(WorkbookReader, EveryPositionFindsTheMergeThatHoldsIt)
{
    // Merges of every shape, many meeting others, among a few that span
    // the whole window: each position answers as a walk over the kept ones.
    std::mt19937 random(20240229);
    std::vector<TMerge> merges;
    const int size = 48;
    // The seed is fixed and the numbers come straight from the generator by remainder. The
    // standard lays down its sequence, so every platform tests the same merges.
    for (int i = 0; i < 600; ++i) {
        const int row = int(random() % size), col = int(random() % size);
        const bool tall = random() % 50 == 0, wide = random() % 50 == 0;
        // A height or width is cut off at the edge of the window: from row 46 there is room for 2
        // rows, whatever was drawn. About one merge in fifty asks for the full height, and as many
        // for the full width.
        const int height = std::min(tall ? size : 1 + int(random() % 4), size - row);
        const int width = std::min(wide ? size : 1 + int(random() % 4), size - col);
        // The reader does not count a single cell as a merge. Left in the list, it could push out
        // real merges in KeptMerges and make the expected result wrong.
        if (height * width > 1) // one cell is no merge
            merges.push_back(TMerge{row, col, row + height - 1, col + width - 1});
    }
    QByteArray refs;
    for (const TMerge &m : merges)
        refs += "<mergeCell ref=\"" + MergeRef(m) + "\"/>";
    TXlsxParts parts;
    parts.Sheet = "<sheetData/><mergeCells>" + refs + "</mergeCells>";
    auto book = Open(parts);
    const std::vector<TMerge> kept = KeptMerges(merges);
    // These two checks guard the test itself: some merges must have been dropped and more than 50
    // must be left, or the comparison would prove little.
    ASSERT_LT(kept.size(), merges.size());
    ASSERT_GT(kept.size(), 50u);
    // One row and one column more than the merges can reach, so positions just outside are checked
    // too.
    ExpectMergeAreas(*book->Sheets(1), kept, size + 1, size + 1);
    // Dropped merges count as damage, and the check on the sizes above has already shown that
    // there are some.
    EXPECT_TRUE(book->Damaged());
}

} // namespace
