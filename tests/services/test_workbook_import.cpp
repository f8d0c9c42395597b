// The workbook import: worksheets read into sheets, from workbooks built
// by hand, by the export, and by LibreOffice.

#include <gtest/gtest.h>

#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>

#include <functional>
#include <random>
#include <set>
#include <tuple>

#include "model/CellRefs.h"
#include "platform/data/Variant.h"
#include "services/workbook/WorkbookExchange.h"
#include "services/workbook/WorkbookReader.h"
#include "sheet/VorGrids.h"
#include "stream/Template.h"
#include "support/zip/SharedFormulaBook.h"
#include "test_workbook_support.h"

namespace {

class WorkbookImport : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QString WriteSheet(const QByteArray &sheet, const QByteArray &styles = {})
    {
        TXlsxParts parts;
        parts.Sheet = sheet;
        parts.Styles = styles;
        return Write(QStringLiteral("in.xlsx"), MinimalXlsx(parts));
    }

    static QString Text(const TCustomVorGrid &grid, int row, int col)
    {
        const TCellInfo *cell = grid.GetCell(row, col);
        return cell ? cell->GetText() : QString();
    }

    // What the sheet shows at a position.
    static QString Shown(TCustomVorGrid &grid, int row, int col)
    {
        QString text;
        grid.Model().GetCellTextAt(row, col, text);
        return text;
    }

    static std::set<std::pair<int, int>> CellObjects(const TCustomVorGrid &grid)
    {
        std::set<std::pair<int, int>> positions;
        for (int r = 0; r < grid.GetRows(); ++r)
            for (int c = 0; c < grid.GetCols(); ++c)
                if (grid.GetCell(r, c))
                    positions.emplace(r, c);
        return positions;
    }

    QTemporaryDir m_dir;
};

// Where each cut lies, by part: (row, col) of the sheet, in the order met.
using TCutPlaces = std::vector<std::pair<int, int>>;
TCutPlaces CutPlaces(const TCutCells &cut, TCutPart part)
{
    TCutPlaces places;
    for (const TCutCell &cell : cut.Listed(part))
        places.emplace_back(cell.Row, cell.Col);
    return places;
}

// Borders: 1 dashed red bottom, 2 thin black bottom; fills: 2 solid yellow.
const QByteArray BorderStyles =
    "<styleSheet><fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
    "<borders><border/><border><bottom style=\"dashed\"><color rgb=\"FFFF0000\"/></bottom></border>"
    "<border><bottom style=\"thin\"><color rgb=\"FF000000\"/></bottom></border>"
    "<border><left style=\"thick\"><color rgb=\"FF00FF00\"/></left><top style=\"mediumDashDot\">"
    "<color rgb=\"FF0000FF\"/></top><right style=\"dotted\"><color rgb=\"FF808080\"/></right></border></borders>"
    "<cellXfs><xf/><xf borderId=\"1\"/><xf borderId=\"2\"/><xf fillId=\"2\"/><xf borderId=\"3\"/></cellXfs>"
    "</styleSheet>";

TEST_F(WorkbookImport, TheSheetTakesTheUsedRangeFromItsStart)
{
    // A used range from C3 to D4 is read from A1: the sheet is 4 x 4 with
    // its first two rows and columns empty, and no row or column more.
    const QString path = WriteSheet("<sheetData><row r=\"3\"><c r=\"C3\"><v>1</v></c></row>"
                                    "<row r=\"4\"><c r=\"D4\"><v>2</v></c></row></sheetData>");
    TVorGrid grid;
    ASSERT_TRUE(ImportFromExcel(grid, path));
    EXPECT_EQ(grid.GetRows(), 4);
    EXPECT_EQ(grid.GetCols(), 4);
    EXPECT_EQ(Text(grid, 2, 2), QStringLiteral("1"));
    EXPECT_EQ(Text(grid, 3, 3), QStringLiteral("2"));
    EXPECT_EQ(Text(grid, 0, 0), QString());
    EXPECT_EQ(grid.GetColor(), clWhite);
}

TEST_F(WorkbookImport, APartOfTheWorksheetAndItsSizes)
{
    // Rows 3 and 4, columns B and C: worksheet row 3's height is on sheet
    // row 0 (points at 96 dpi, and 3 pixels more).
    const QString path =
        WriteSheet("<cols><col min=\"2\" max=\"2\" width=\"20.7109375\"/></cols><sheetData>"
                   "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"3\" ht=\"30\"><c r=\"B3\"><v>3</v></c>"
                   "<c r=\"C3\"><v>4</v></c></row><row r=\"4\" hidden=\"1\"><c r=\"C4\"><v>5</v></c></row>"
                   "<row r=\"6\"><c r=\"F6\"><v>6</v></c></row></sheetData>");
    TVorGrid grid;
    TWorkbookImportOptions options;
    options.FirstRow = 2;
    options.FirstCol = 1;
    options.LastRow = 3;
    options.LastCol = 2;
    ASSERT_TRUE(ImportFromExcel(grid, path, options));
    ASSERT_EQ(grid.GetRows(), 2);
    ASSERT_EQ(grid.GetCols(), 2);
    EXPECT_EQ(grid.RowHeight(0), 43);
    EXPECT_EQ(grid.RowHeight(1), 3); // hidden: 0 points
    EXPECT_EQ(grid.ColWidth(0), 148);
    EXPECT_EQ(grid.ColWidth(1), 67); // the standard 64 pixels
    EXPECT_EQ(Text(grid, 0, 0), QStringLiteral("3"));
    EXPECT_EQ(Text(grid, 1, 1), QStringLiteral("5"));

    // Ranges past the last used row and column stop there; a start past it
    // starts at it.
    options.FirstRow = 40;
    options.FirstCol = 1;
    options.LastRow = 99;
    options.LastCol = -1;
    ASSERT_TRUE(ImportFromExcel(grid, path, options));
    EXPECT_EQ(grid.GetRows(), 1);
    EXPECT_EQ(grid.GetCols(), 5);
    EXPECT_EQ(Text(grid, 0, 4), QStringLiteral("6"));
}

TEST_F(WorkbookImport, CellsTakeFormulasMergesFontsAndFrames)
{
    const QString path = WriteSheet(
        "<sheetData><row r=\"1\"><c r=\"A1\"><f>B1*2</f><v>8</v></c><c r=\"B1\"><v>4</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" s=\"1\"/><c r=\"B2\" s=\"2\"/><c r=\"C2\" s=\"3\"/><c r=\"D2\" s=\"4\"/></row>"
        "<row r=\"3\"><c r=\"A3\"><v>m</v></c></row></sheetData>"
        "<mergeCells><mergeCell ref=\"A3:B4\"/></mergeCells>",
        BorderStyles);
    TVorGrid grid;
    grid.SetLineColor(clBlack);
    ASSERT_TRUE(ImportFromExcel(grid, path));
    EXPECT_EQ(Text(grid, 0, 0), QStringLiteral("=B1*2"));
    EXPECT_EQ(grid.GetCell(0, 0)->GetCellValue().AsWide(), QStringLiteral("8"));

    const TCellInfo &dashed = *grid.GetCell(1, 0);
    EXPECT_TRUE(dashed.GetBottomFrame());
    EXPECT_EQ(dashed.GetBottomFrameStyle(), psDash);
    EXPECT_EQ(dashed.GetBottomFrameColor(), clRed);
    EXPECT_EQ(dashed.GetBottomFrameWidth(), 1);
    // Thin black on a sheet whose lines are black: no frame.
    EXPECT_FALSE(grid.GetCell(1, 1)->GetBottomFrame());
    // A filled cell without borders loses its grid lines.
    const TCellInfo &filled = *grid.GetCell(1, 2);
    EXPECT_EQ(filled.GetBackColor(), clYellow);
    EXPECT_FALSE(filled.GetLeftLine() || filled.GetTopLine() || filled.GetRightLine() || filled.GetBottomLine());
    EXPECT_TRUE(grid.GetCell(1, 1)->GetLeftLine());
    // Widths and styles by the weight and line style.
    const TCellInfo &framed = *grid.GetCell(1, 3);
    EXPECT_EQ(framed.GetLeftFrameWidth(), 3);
    EXPECT_EQ(framed.GetLeftFrameColor(), clLime);
    EXPECT_EQ(framed.GetTopFrameWidth(), 2);
    EXPECT_EQ(framed.GetTopFrameStyle(), psDashDot);
    EXPECT_EQ(framed.GetRightFrameStyle(), psDot);

    const TCellInfo &merged = *grid.GetCell(2, 0);
    EXPECT_EQ(merged.GetCols(), 2);
    EXPECT_EQ(merged.GetRows(), 2);
    EXPECT_FALSE(grid.GetCell(3, 1)->IsShownCell());
    EXPECT_EQ(merged.GetCellType(), ctEdit);
}

TEST_F(WorkbookImport, OnImportCellSeesTheFormulaAndMayAnswerItself)
{
    const QString path = WriteSheet("<sheetData><row r=\"1\"><c r=\"A1\"><f>B1+1</f><v>2</v></c>"
                                    "<c r=\"B1\"><v>1</v></c></row></sheetData>");
    TVorGrid grid;
    std::vector<QString> seen;
    grid.OnImportCell = [&](TObject *, int row, int col, QString &value, bool &handled) {
        seen.push_back(QStringLiteral("%1,%2:%3").arg(row).arg(col).arg(value));
        if (col == 1) {
            value = QStringLiteral("mine");
            handled = true;
        }
    };
    ASSERT_TRUE(ImportFromExcel(grid, path));
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("0,0:=B1+1"), QStringLiteral("0,1:1")}));
    EXPECT_EQ(Text(grid, 0, 0), QStringLiteral("=B1+1"));
    EXPECT_EQ(Text(grid, 0, 1), QStringLiteral("mine"));
}

TEST_F(WorkbookImport, WhatCannotBeReadLeavesTheSheetAsItWas)
{
    TVorGrid grid;
    grid.SetCols(2);
    grid.SetRows(2);
    grid.EnsureCell(1, 1)->SetText(QStringLiteral("kept"));
    std::vector<std::pair<int, int>> progress;
    grid.OnImportExportProgress = [&](TObject *, int count, int pos) { progress.emplace_back(count, pos); };
    QString error;
    EXPECT_FALSE(ImportFromExcel(grid, m_dir.filePath(QStringLiteral("missing.xlsx")), {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ImportFromExcel(grid, Write(QStringLiteral("junk.xlsx"), "PK\x03\x04 not really")));
    const QByteArray compoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    EXPECT_FALSE(ImportFromExcel(grid, Write(QStringLiteral("junk.xls"), compoundFile + QByteArray(600, '\x7f'))));
    TWorkbookImportOptions secondSheet;
    secondSheet.SheetIndex = 1;
    EXPECT_FALSE(ImportFromExcel(grid, WriteSheet("<sheetData/>"), secondSheet));
    EXPECT_EQ(grid.GetRows(), 2);
    EXPECT_EQ(Text(grid, 1, 1), QStringLiteral("kept"));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);
}

TEST_F(WorkbookImport, ImportsWhatTheExportWrote)
{
    TVorGrid source;
    source.SetCols(3);
    source.SetRows(3);
    source.SetColWidth(0, 90);
    source.SetRowHeight(1, 40);
    TCellInfo &a = *source.EnsureCell(0, 0);
    a.SetText(QStringLiteral("甲"));
    a.SetCols(2);
    a.SetHorAlignment(taRightJustify);
    FontData font;
    font.Name = QStringLiteral("Liberation Serif");
    font.Size = 12;
    font.Color = clNavy;
    font.Style = fsBold | fsUnderline;
    a.SetFont(font);
    a.SetBackColor(clAqua);
    a.SetHint(QStringLiteral("说明"));
    TCellInfo &b = *source.EnsureCell(1, 2);
    b.SetText(QStringLiteral("=1+2"));
    b.SetBottomFrame(true);
    b.SetBottomFrameColor(clRed);
    b.SetBottomFrameWidth(2);
    b.SetBottomFrameStyle(psDashDotDot);
    source.EnsureCell(2, 1)->SetText(QStringLiteral("12.5"));
    const QString path = m_dir.filePath(QStringLiteral("round.xlsx"));
    ASSERT_TRUE(ExportToExcel(source, path));

    TVorGrid grid;
    ASSERT_TRUE(ImportFromExcel(grid, path));
    ASSERT_EQ(grid.GetRows(), 3);
    ASSERT_EQ(grid.GetCols(), 3);
    const TCellInfo &ia = *grid.GetCell(0, 0);
    EXPECT_EQ(ia.GetText(), QStringLiteral("甲"));
    EXPECT_EQ(ia.GetCols(), 2);
    EXPECT_EQ(ia.GetHorAlignment(), taRightJustify);
    EXPECT_EQ(ia.GetVerAlignment(), a.GetVerAlignment());
    EXPECT_EQ(ia.OwnFont()->Name, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(ia.OwnFont()->Size, 12);
    EXPECT_EQ(ia.OwnFont()->Color, clNavy);
    EXPECT_EQ(ia.OwnFont()->Style, fsBold | fsUnderline);
    EXPECT_EQ(ia.GetBackColor(), clAqua);
    EXPECT_EQ(ia.GetHint(), QStringLiteral("说明"));
    const TCellInfo &ib = *grid.GetCell(1, 2);
    EXPECT_EQ(ib.GetText(), QStringLiteral("=1+2"));
    EXPECT_TRUE(ib.GetBottomFrame());
    EXPECT_EQ(ib.GetBottomFrameColor(), clRed);
    EXPECT_EQ(ib.GetBottomFrameWidth(), 2);
    EXPECT_EQ(ib.GetBottomFrameStyle(), psDashDotDot);
    EXPECT_EQ(Text(grid, 2, 1), QStringLiteral("12.5"));
    // Sizes come back 3 pixels wider, as the import adds them.
    EXPECT_EQ(grid.ColWidth(0), 93);
    EXPECT_EQ(grid.RowHeight(1), 43);
}

// A spreadsheet document as LibreOffice writes them in flat XML.
const char FlatDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="bold" style:family="table-cell">
   <style:text-properties fo:font-weight="bold" fo:font-size="14pt" fo:color="#ff0000" fo:font-family="宋体"
    style:font-weight-asian="bold" style:font-size-asian="14pt" style:font-family-asian="宋体"/>
  </style:style>
  <style:style style:name="italic" style:family="table-cell">
   <style:text-properties fo:font-style="italic" style:font-style-asian="italic" style:text-underline-style="solid"
    style:text-underline-width="auto" style:text-underline-color="font-color"/>
  </style:style>
  <style:style style:name="boxed" style:family="table-cell">
   <style:table-cell-properties fo:border-bottom="0.74pt dashed #0000ff" fo:border-left="1.74pt solid #000000"/>
  </style:style>
  <style:style style:name="filled" style:family="table-cell">
   <style:table-cell-properties fo:background-color="#ffff00"/>
  </style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="Sheet1">
  <table:table-column table:number-columns-repeated="4"/>
  <table:table-row>
   <table:table-cell table:style-name="bold" office:value-type="string"><text:p>标题</text:p></table:table-cell>
   <table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2" office:value-type="string"><text:p>合并</text:p></table:table-cell>
   <table:covered-table-cell/>
   <table:table-cell office:value-type="float" office:value="3.5"><text:p>3.5</text:p></table:table-cell>
  </table:table-row>
  <table:table-row>
   <table:table-cell table:style-name="italic" office:value-type="string"><text:p>斜体</text:p></table:table-cell>
   <table:covered-table-cell table:number-columns-repeated="2"/>
   <table:table-cell table:formula="of:=[.D1]*2" office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell>
  </table:table-row>
  <table:table-row>
   <table:table-cell table:style-name="boxed" office:value-type="string"><text:p>框</text:p></table:table-cell>
   <table:table-cell table:style-name="filled" office:value-type="float" office:value="-12"><text:p>-12</text:p></table:table-cell>
   <table:table-cell/>
   <table:table-cell office:value-type="string"><text:p>末</text:p></table:table-cell>
  </table:table-row>
 </table:table></office:spreadsheet></office:body>
</office:document>
)";

TEST_F(WorkbookImport, TheProgressBarMovesByThousandthsWhileEveryStepIsReported)
{
    // A new value makes the bar lay its text out again: a value per cell
    // cost many times the import itself.
    TVorGrid source;
    source.SetCols(3);
    source.SetRows(2000);
    for (int r = 0; r < source.GetRows(); ++r)
        for (int c = 0; c < source.GetCols(); ++c)
            source.EnsureCell(r, c)->SetText(QString::number(r * 3 + c));
    const QString path = m_dir.filePath(QStringLiteral("long.xlsx"));
    ASSERT_TRUE(ExportToExcel(source, path));

    TVorGrid grid;
    QProgressBar bar;
    int values = 0;
    int last = -1;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int value) {
        ++values;
        last = value;
    });
    std::vector<int> steps;
    int total = 0;
    grid.OnImportExportProgress = [&](TObject *, int count, int pos) {
        total = count;
        steps.push_back(pos);
    };
    TWorkbookImportOptions options;
    options.ProgressBar = &bar;
    ASSERT_TRUE(ImportWorkbook(grid, path, options).Whole);
    EXPECT_EQ(Text(grid, 1999, 2), QStringLiteral("5999"));
    EXPECT_EQ(total, 2000 + 3 + 2000 * 3);
    EXPECT_EQ(int(steps.size()), total + 1);
    EXPECT_EQ(steps.back(), total);
    EXPECT_LE(values, 1010);
    EXPECT_GE(values, 900);
    EXPECT_EQ(last, bar.maximum());
    EXPECT_EQ(bar.maximum(), total);
    EXPECT_TRUE(bar.isHidden());
}

TEST_F(WorkbookImport, AWorkbookThatLibreOfficeWrote)
{
    if (!LibreOfficeAvailable())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString document = Write(QStringLiteral("made.fods"), FlatDocument);
    const QString workbook = LibreOfficeConvert(document, QStringLiteral("xlsx"), m_dir.path());
    ASSERT_FALSE(workbook.isEmpty());
    TVorGrid grid;
    ASSERT_TRUE(ImportFromExcel(grid, workbook));
    ASSERT_EQ(grid.GetRows(), 3);
    ASSERT_EQ(grid.GetCols(), 4);
    const char *texts[3][4] = {{"标题", "合并", "", "3.5"}, {"斜体", "", "", "=D1*2"}, {"框", "-12", "", "末"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(Text(grid, r, c), QString::fromUtf8(texts[r][c])) << r << "," << c;

    const TCellInfo &merged = *grid.GetCell(0, 1);
    EXPECT_EQ(merged.GetCols(), 2);
    EXPECT_EQ(merged.GetRows(), 2);
    const FontData &bold = *grid.GetCell(0, 0)->OwnFont();
    EXPECT_EQ(bold.Name, QStringLiteral("宋体"));
    EXPECT_EQ(bold.Size, 14);
    EXPECT_EQ(bold.Color, clRed);
    EXPECT_EQ(bold.Style, fsBold);
    EXPECT_EQ(grid.GetCell(1, 0)->OwnFont()->Style, fsItalic | fsUnderline);
    const TCellInfo &boxed = *grid.GetCell(2, 0);
    EXPECT_TRUE(boxed.GetBottomFrame());
    EXPECT_EQ(boxed.GetBottomFrameStyle(), psDash);
    EXPECT_EQ(boxed.GetBottomFrameColor(), clBlue);
    EXPECT_TRUE(boxed.GetLeftFrame());
    EXPECT_EQ(boxed.GetLeftFrameStyle(), psSolid);
    EXPECT_EQ(boxed.GetLeftFrameWidth(), 2);
    EXPECT_EQ(boxed.GetLeftFrameColor(), clBlack);
    EXPECT_FALSE(boxed.GetTopFrame());
    EXPECT_EQ(grid.GetCell(2, 1)->GetBackColor(), clYellow);
}

TEST_F(WorkbookImport, TheValuesOfALegacyWorkbook)
{
    if (!LibreOfficeAvailable())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString document = Write(QStringLiteral("legacy.fods"), FlatDocument);
    const QString workbook = LibreOfficeConvert(document, QStringLiteral("xls:MS Excel 97"), m_dir.path());
    ASSERT_FALSE(workbook.isEmpty());
    TVorGrid grid;
    QString error;
    ASSERT_TRUE(ImportFromExcel(grid, workbook, {}, &error)) << error.toStdString();
    ASSERT_EQ(grid.GetRows(), 3);
    ASSERT_EQ(grid.GetCols(), 4);
    // libfreexl reads no formula results: the formula cell comes empty.
    const char *texts[3][4] = {{"标题", "合并", "", "3.5"}, {"斜体", "", "", ""}, {"框", "-12", "", "末"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(Text(grid, r, c), QString::fromUtf8(texts[r][c])) << r << "," << c;
}

TEST_F(WorkbookImport, NumberFormatsComeBackAsTheSheetsValueTypes)
{
    // A sheet's numbers through a workbook and back: they show as before,
    // under a value type that shows them so.
    struct Case
    {
        const char *Text;
        TValueType Type;
        int Digits;
        bool Thousands;
        const char *Shown;
        TValueType TypeBack;
    };
    const Case cases[] = {
        {"12", vtFloat, 2, false, "12.00", vtFloat},
        {"1234.5", vtFloat, 2, true, "1,234.50", vtFloat},
        {"12.125", vtFloat, 0, false, "12", vtFloat},
        {"0.256", vtPercent, 3, false, "25.6%", vtPercent},
        {"70000", vtInteger, 0, true, "70,000", vtFloat},
        // A formula's result keeps its decimals.
        {"=A1*2", vtFloat, 2, false, "24.00", vtFloat},
        // General numbers and texts stay texts.
        {"12.5", vtString, 2, false, "12.5", vtString},
        {"报告", vtString, 2, false, "报告", vtString},
    };
    TVorGrid source;
    source.SetCols(1);
    source.SetRows(int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        TCellInfo &cell = *source.EnsureCell(i, 0);
        cell.SetValueType(cases[i].Type);
        cell.SetDigits(cases[i].Digits);
        cell.SetThousandSept(cases[i].Thousands);
        cell.SetText(QString::fromUtf8(cases[i].Text));
    }
    const QString path = m_dir.filePath(QStringLiteral("numbers.xlsx"));
    ASSERT_TRUE(ExportToExcel(source, path));
    TVorGrid grid;
    ASSERT_TRUE(ImportFromExcel(grid, path));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(Shown(source, i, 0), QString::fromUtf8(c.Shown)) << c.Text;
        EXPECT_EQ(Shown(grid, i, 0), QString::fromUtf8(c.Shown)) << c.Text;
        const TCellInfo &cell = *grid.GetCell(i, 0);
        EXPECT_EQ(cell.GetValueType(), c.TypeBack) << c.Text;
        if (c.TypeBack != vtString) {
            EXPECT_EQ(cell.GetDigits(), c.Digits) << c.Text;
            EXPECT_EQ(cell.GetThousandSept(), c.Thousands) << c.Text;
        }
    }
}

TEST_F(WorkbookImport, NumbersUnderOtherFormatsShowAsTheWorkbookShowsThem)
{
    const QByteArray styles = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"0.000\"/>"
                              "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00_);(#,##0.00)\"/></numFmts>"
                              "<cellXfs><xf/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
                              "<xf numFmtId=\"10\"/><xf numFmtId=\"2\"/></cellXfs></styleSheet>";
    const QString path = WriteSheet("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>40064</v></c>"
                                    "<c r=\"B1\" s=\"2\"><v>3.14159</v></c><c r=\"C1\" s=\"3\"><v>1234.5</v></c>"
                                    "<c r=\"D1\" s=\"4\"><v>0.5</v></c><c r=\"E1\" s=\"5\" t=\"str\"><v>abc</v></c>"
                                    "<c r=\"F1\" s=\"5\"><f>1/3</f></c></row></sheetData>",
                                    styles);
    TVorGrid grid;
    ASSERT_TRUE(ImportFromExcel(grid, path));
    struct Case
    {
        const char *Text;
        const char *Shown;
        TValueType Type;
    };
    const Case cases[] = {
        {"2009-09-08", "2009-09-08", vtString}, // a date as the workbook shows it
        {"3.14159", "3.142", vtFloat},          // the value, three decimals shown
        {"1,234.50 ", "1,234.50 ", vtString},   // a format the sheet has no type for
        {"0.5", "50.00%", vtPercent},
        {"abc", "abc", vtString}, // a text under a number format
        {"=1/3", "0.33", vtFloat}, // a formula without a result yet
    };
    for (int c = 0; c < int(std::size(cases)); ++c) {
        EXPECT_EQ(Text(grid, 0, c), QString::fromUtf8(cases[c].Text)) << c;
        EXPECT_EQ(Shown(grid, 0, c), QString::fromUtf8(cases[c].Shown)) << c;
        EXPECT_EQ(grid.GetCell(0, c)->GetValueType(), cases[c].Type) << c;
    }
}

TEST_F(WorkbookImport, OnlyPositionsThatHoldSomethingGetACellObject)
{
    // A sheet of 1,000 rows of 10 columns holding four things: the others
    // stay without a cell object, but for the neighbours of a filled cell,
    // whose shared grid lines it switches off.
    const QByteArray styles = "<styleSheet><fills><fill/><fill/><fill><patternFill patternType=\"solid\">"
                              "<fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
                              "<cellXfs><xf/><xf fillId=\"2\"/></cellXfs></styleSheet>";
    TXlsxParts parts;
    parts.Sheet = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"6\"><c r=\"F6\" s=\"1\"/></row>"
                  "<row r=\"1000\"><c r=\"J1000\"><v>2</v></c></row></sheetData>"
                  "<mergeCells><mergeCell ref=\"C3:D4\"/></mergeCells>";
    parts.Styles = styles;
    parts.SheetRels = "<Relationship Id=\"rId1\" Type=\"http://x/comments\" Target=\"../comments1.xml\"/>";
    parts.Extra.append({QStringLiteral("xl/comments1.xml"),
                        "<comments><commentList><comment ref=\"E500\"><text><t>注</t></text></comment>"
                        "</commentList></comments>"});
    const QString path = Write(QStringLiteral("sparse.xlsx"), MinimalXlsx(parts));

    TVorGrid grid;
    std::vector<std::pair<int, int>> progress;
    grid.OnImportExportProgress = [&](TObject *, int count, int pos) { progress.emplace_back(count, pos); };
    ASSERT_TRUE(ImportFromExcel(grid, path));
    ASSERT_EQ(grid.GetRows(), 1000);
    ASSERT_EQ(grid.GetCols(), 10);
    const std::set<std::pair<int, int>> expected = {{0, 0}, {999, 9}, {499, 4}, {2, 2}, {2, 3}, {3, 2},
                                                    {3, 3}, {5, 5}, {4, 5}, {6, 5}, {5, 4}, {5, 6}};
    EXPECT_EQ(CellObjects(grid), expected);
    EXPECT_EQ(grid.GetCell(2, 2)->GetCols(), 2);
    EXPECT_EQ(grid.GetCell(499, 4)->GetHint(), QStringLiteral("注"));
    EXPECT_EQ(Text(grid, 999, 9), QStringLiteral("2"));
    // The steps still count every position, and end where they said.
    const int total = 1000 + 10 + 1000 * 10;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(total, total));
    for (size_t i = 1; i < progress.size(); ++i)
        ASSERT_LE(progress[i - 1].second, progress[i].second);

    // A handler answers for every shown position; one it gives a value
    // gets a cell object.
    int asked = 0;
    grid.OnImportCell = [&](TObject *, int row, int col, QString &value, bool &handled) {
        ++asked;
        if (row == 7 && col == 7) {
            value = QStringLiteral("填");
            handled = true;
        }
    };
    ASSERT_TRUE(ImportFromExcel(grid, path));
    EXPECT_EQ(asked, 10000 - 3); // the merge covers three
    std::set<std::pair<int, int>> withAnswer = expected;
    withAnswer.emplace(7, 7);
    EXPECT_EQ(CellObjects(grid), withAnswer);
    EXPECT_EQ(Text(grid, 7, 7), QStringLiteral("填"));
}

TEST_F(WorkbookImport, RowHeightsBeyondTheFormatsAreTheTallestItAllows)
{
    // 409 points at 96 dpi and 3 pixels; what is no height is the default.
    const QString path = WriteSheet("<sheetData><row r=\"1\" ht=\"1e10\"><c r=\"A1\"><v>1</v></c></row>"
                                    "<row r=\"2\" ht=\"30\"/><row r=\"3\" ht=\"-1e300\"><c r=\"A3\"><v>3</v></c>"
                                    "</row></sheetData>");
    TVorGrid grid;
    ASSERT_TRUE(ImportFromExcel(grid, path));
    EXPECT_EQ(grid.RowHeight(0), 548);
    EXPECT_EQ(grid.RowHeight(1), 43);
    EXPECT_EQ(grid.RowHeight(2), 23);
}

TEST_F(WorkbookImport, ADamagedWorkbookIsReportedAsDamage)
{
    // What each damaged workbook still gives: A1 .. A3 as read.
    struct Case
    {
        const char *Name;
        QByteArray Sheet;
        QByteArray Styles;
        const char *Texts[3];
        bool Damaged;
    };
    const QByteArray rows = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                            "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row><row r=\"3\"><c r=\"A3\"><v>3</v></c></row>";
    const Case cases[] = {
        {"sound", rows + "</sheetData>", {}, {"1", "2", "3"}, false},
        {"cut off", rows.left(rows.indexOf("<row r=\"3\"")), {}, {"1", "2", ""}, true},
        {"no XML", "<<<<", {}, {"", "", ""}, true},
        {"a declaration", "<!DOCTYPE x>" + rows + "</sheetData>", {}, {"", "", ""}, true},
        {"broken styles", rows + "</sheetData>", "<styleSheet><fonts><font><b/></fonts></styleSheet>", {"1", "2", "3"},
         true},
        {"a merge past the last column", rows + "</sheetData><mergeCells><mergeCell ref=\"XFD1:XFE1\"/></mergeCells>",
         {}, {"1", "2", "3"}, true},
        {"a string the workbook lacks", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>" +
                                            rows.mid(rows.indexOf("<row r=\"2\"")) + "</sheetData>",
         {}, {"", "2", "3"}, true},
    };
    for (const Case &c : cases) {
        TVorGrid grid;
        grid.SetRows(5);
        grid.SetCols(5);
        grid.EnsureCell(4, 4)->SetText(QStringLiteral("before"));
        const QString path = WriteSheet(c.Sheet, c.Styles);
        const TWorkbookImportResult result = ImportWorkbook(grid, path);
        EXPECT_EQ(result.Damaged, c.Damaged) << c.Name;
        EXPECT_EQ(result.Whole, !c.Damaged) << c.Name;
        EXPECT_TRUE(result.SheetChanged) << c.Name;
        EXPECT_EQ(result.Error.isEmpty(), !c.Damaged) << c.Name;
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(Text(grid, r, 0), QString::fromUtf8(c.Texts[r])) << c.Name << " " << r;
        EXPECT_EQ(Text(grid, 4, 4), QString()) << c.Name;
        QString error;
        EXPECT_EQ(ImportFromExcel(grid, path, {}, &error), !c.Damaged) << c.Name;
        EXPECT_EQ(error.isEmpty(), !c.Damaged) << c.Name;
    }
}

TEST_F(WorkbookImport, ACellKeepsNoMoreThanTheFormatsLimit)
{
    // Inline text beyond the limit, one whose last character of two units
    // would straddle it, and a short number whose format shows far more:
    // each cell keeps what the limit holds, and the import reports the cell
    // cut and the characters it kept (a sound workbook: no damage).
    const qsizetype limit = TReadWorkbook::MaxCellChars;
    const QByteArray pair = "\xF0\x9F\x98\x80"; // U+1F600
    const QByteArray styles = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"&quot;" +
                              QByteArray(40000, 'y') + "&quot;0\"/><numFmt numFmtId=\"165\" formatCode=\"&quot;" +
                              QByteArray(limit - 1, 'y') + pair + "&quot;0\"/></numFmts><cellXfs><xf/>"
                              "<xf numFmtId=\"164\"/><xf numFmtId=\"165\"/></cellXfs></styleSheet>";
    struct Case
    {
        QByteArray Cell;
        QString Kept;
        qint64 KeptCharacters; // 0: not cut
    };
    const Case cases[] = {
        {"<c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(limit, 'x') + "</t></is></c>", QString(limit, u'x'), 0},
        {"<c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(50000, 'x') + "</t></is></c>", QString(limit, u'x'),
         limit},
        {"<c r=\"A1\" t=\"inlineStr\"><is><t>" + pair + QByteArray(limit - 3, 'x') + pair + "</t></is></c>",
         QStringLiteral("\U0001F600") + QString(limit - 3, u'x'), limit - 2},
        {"<c r=\"A1\" s=\"1\"><v>5</v></c>", QString(limit, u'y'), limit},
        // The format shows a character of two units across the limit.
        {"<c r=\"A1\" s=\"2\"><v>5</v></c>", QString(limit - 1, u'y'), limit - 1},
    };
    for (const Case &c : cases) {
        TVorGrid grid;
        const QString path = WriteSheet("<sheetData><row r=\"1\">" + c.Cell + "</row></sheetData>", styles);
        const TWorkbookImportResult result = ImportWorkbook(grid, path);
        EXPECT_TRUE(Text(grid, 0, 0) == c.Kept) << c.Cell.left(40).data();
        EXPECT_FALSE(result.Damaged) << c.Cell.left(40).data();
        EXPECT_TRUE(result.Whole) << c.Cell.left(40).data();
        EXPECT_EQ(result.Cut.Count(), c.KeptCharacters > 0 ? 1 : 0) << c.Cell.left(40).data();
        if (c.KeptCharacters > 0) {
            ASSERT_EQ(result.Cut.Listed(TCutPart::Text).size(), size_t(1));
            const TCutCell cell = result.Cut.Listed(TCutPart::Text).front();
            EXPECT_EQ(std::make_tuple(cell.Row, cell.Col, cell.Limit, cell.Kept),
                      std::make_tuple(0, 0, qint64(limit), c.KeptCharacters));
        }
    }
}

TEST_F(WorkbookImport, WhatTheFormatsLimitsCutIsToldCellByCellApartFromDamage)
{
    // A sound workbook (as LibreOffice writes one): texts longer than a cell
    // holds inline, shared and as a comment, a formula longer than the
    // format's; short ones beside them.
    const qsizetype limit = TReadWorkbook::MaxCellChars;
    const QByteArray longText = "<t>" + QByteArray(40000, 'x') + "</t>";
    const QByteArray longFormula = "1+" + QByteArray(TReadWorkbook::MaxFormulaChars, '2');
    TXlsxParts parts;
    parts.Sheet = "<sheetData><row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is>" + longText +
                  "</is></c><c r=\"C2\" t=\"s\"><v>0</v></c><c r=\"D2\" t=\"s\"><v>1</v></c></row>"
                  "<row r=\"3\"><c r=\"B3\"><f>" +
                  longFormula + "</f><v>3</v></c><c r=\"C3\"><f>1+2</f><v>3</v></c><c r=\"D3\"><v>4</v></c></row>"
                  "</sheetData>";
    parts.SharedStrings = "<si>" + longText + "</si><si><t>short</t></si>";
    parts.SheetRels = "<Relationship Id=\"c\" Type=\"x/comments\" Target=\"../comments1.xml\"/>";
    parts.Extra.append({QStringLiteral("xl/comments1.xml"),
                        "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><commentList>"
                        "<comment ref=\"D3\"><text>" +
                            longText + "</text></comment><comment ref=\"C3\"><text><t>c</t></text></comment>"
                                       "</commentList></comments>"});
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "beside damage" : "sound");
        if (damaged)
            parts.Styles = "<styleSheet><fonts><font><b/></fonts></styleSheet>";
        TVorGrid grid;
        const TWorkbookImportResult result = ImportWorkbook(grid, Write(QStringLiteral("cut.xlsx"), MinimalXlsx(parts)));
        EXPECT_EQ(result.Damaged, damaged);
        EXPECT_EQ(result.Whole, !damaged);
        EXPECT_EQ(result.Error.isEmpty(), !damaged);
        EXPECT_TRUE(Text(grid, 1, 1) == QString(limit, u'x'));
        EXPECT_TRUE(Text(grid, 1, 2) == QString(limit, u'x'));
        EXPECT_EQ(Text(grid, 1, 3), QStringLiteral("short"));
        // The formula too long to keep whole: the cell has its value.
        EXPECT_EQ(Text(grid, 2, 1), QStringLiteral("3"));
        EXPECT_EQ(Text(grid, 2, 2), QStringLiteral("=1+2"));
        EXPECT_TRUE(grid.GetCell(2, 3)->GetHint() == QString(limit, u'x'));
        EXPECT_EQ(grid.GetCell(2, 2)->GetHint(), QStringLiteral("c"));
        EXPECT_EQ(CutPlaces(result.Cut, TCutPart::Text), (TCutPlaces{{1, 1}, {1, 2}}));
        EXPECT_EQ(CutPlaces(result.Cut, TCutPart::Formula), (TCutPlaces{{2, 1}}));
        EXPECT_EQ(CutPlaces(result.Cut, TCutPart::Comment), (TCutPlaces{{2, 3}}));
        EXPECT_EQ(result.Cut.Count(), 4);
        for (const TCutPart part : {TCutPart::Text, TCutPart::Comment}) {
            ASSERT_FALSE(result.Cut.Listed(part).empty());
            EXPECT_EQ(result.Cut.Listed(part).front().Limit, limit);
            EXPECT_EQ(result.Cut.Listed(part).front().Kept, limit);
        }
        ASSERT_FALSE(result.Cut.Listed(TCutPart::Formula).empty());
        EXPECT_EQ(result.Cut.Listed(TCutPart::Formula).front().Limit, TReadWorkbook::MaxFormulaChars);
    }
}

// "=1+1+...+1" of 8,999 characters (4,500 ones), its value 4500 cached:
// a sound workbook, as programs write that allow longer formulas than the
// format.
QByteArray LongSumSheet()
{
    QByteArray sum = "1";
    while (sum.size() < 8998)
        sum += "+1";
    return "<sheetData><row r=\"2\"><c r=\"B2\"><f>" + sum + "</f><v>4500</v></c><c r=\"C2\"><f>B2+1</f><v>4501</v>"
           "</c></row></sheetData>";
}

TEST_F(WorkbookImport, AFormulaTooLongToKeepWholeLeavesItsCellItsValue)
{
    // Cut after a "+", the formula would show 0; the cell has the value the
    // workbook computed, and the cell that refers to it keeps its formula.
    TVorGrid grid;
    const TWorkbookImportResult result = ImportWorkbook(grid, WriteSheet(LongSumSheet()));
    EXPECT_TRUE(result.Whole);
    EXPECT_EQ(Text(grid, 1, 1), QStringLiteral("4500"));
    EXPECT_EQ(Text(grid, 1, 2), QStringLiteral("=B2+1"));
    EXPECT_EQ(Shown(grid, 1, 2), QStringLiteral("4501"));
    EXPECT_EQ(CutPlaces(result.Cut, TCutPart::Formula), (TCutPlaces{{1, 1}}));
    EXPECT_EQ(result.Cut.Count(), 1);
}

TEST_F(WorkbookImport, ACutSharedFormulaNeverTakesAnotherCellsValue)
{
    // B1 sums A1:A1 + ... over a long text of ranges, shared down: from the
    // row where the moved references make it too long, a cut would end in
    // a sound reference (another cell's sum); each cell keeps its own
    // cached value instead.
    QByteArray sum = "A1";
    while (sum.size() < TReadWorkbook::MaxFormulaChars - 8)
        sum += "+A1";
    QByteArray sheet = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B12\" "
                       "si=\"0\">" + sum + "</f><v>1</v></c></row>";
    for (int row = 2; row <= 12; ++row)
        sheet += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"A" + QByteArray::number(row) + "\"><v>" +
                 QByteArray::number(row) + "</v></c><c r=\"B" + QByteArray::number(row) +
                 "\"><f t=\"shared\" si=\"0\"/><v>" + QByteArray::number(row * 1000) + "</v></c></row>";
    sheet += "</sheetData>";
    TVorGrid grid;
    const TWorkbookImportResult result = ImportWorkbook(grid, WriteSheet(sheet));
    EXPECT_TRUE(result.Whole);
    TCutPlaces tooLong;
    for (int r = 0; r < 12; ++r) {
        const QString text = Text(grid, r, 1);
        if (r < 9) {
            EXPECT_TRUE(text.startsWith(QStringLiteral("=A%1+A%1+").arg(r + 1))) << r;
            EXPECT_EQ(text.size(), sum.size() + 1) << r;
        } else {
            EXPECT_EQ(text, QString::number((r + 1) * 1000)) << r;
            tooLong.emplace_back(r, 1);
        }
    }
    EXPECT_EQ(CutPlaces(result.Cut, TCutPart::Formula), tooLong);
    EXPECT_EQ(result.Cut.Count(), qint64(tooLong.size()));
}

TEST_F(WorkbookImport, FormulasTheFileWritesOutAlwaysImport)
{
    // The budget counts only what sharing adds: formulas written out at
    // their cells (A1 to A50, 17 characters each, ten times the budget)
    // all come; of those shared from B1 (5 characters each, "=B1*2" and
    // on), as many as the budget of 12 holds: C1 and D1, not E1 and F1,
    // which keep their values; every one of them told.
    const QByteArray own = "1+2+3+4+5+6+7+8";
    QByteArray sheet = "<sheetData>";
    for (int row = 1; row <= 50; ++row) {
        const QByteArray r = QByteArray::number(row);
        sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><f>" + own + "</f><v>36</v></c>";
        if (row == 1)
            sheet += "<c r=\"B1\"><f t=\"shared\" ref=\"B1:F1\" si=\"0\">A1*2</f><v>72</v></c>"
                     "<c r=\"C1\"><f t=\"shared\" si=\"0\"/><v>144</v></c><c r=\"D1\"><f t=\"shared\" si=\"0\"/>"
                     "<v>288</v></c><c r=\"E1\"><f t=\"shared\" si=\"0\"/><v>576</v></c>"
                     "<c r=\"F1\"><f t=\"shared\" si=\"0\"/></c>";
        sheet += "</row>";
    }
    sheet += "</sheetData>";
    for (const bool handler : {false, true}) {
        SCOPED_TRACE(handler ? "with OnImportCell" : "without");
        TVorGrid grid;
        std::vector<QString> seen;
        if (handler)
            grid.OnImportCell = [&](TObject *, int row, int, QString &value, bool &) {
                if (row == 0)
                    seen.push_back(value);
            };
        TWorkbookImportOptions options;
        options.FormulaBudget = 12;
        const TWorkbookImportResult result = ImportWorkbook(grid, WriteSheet(sheet), options);
        EXPECT_TRUE(result.Whole);
        for (int r = 0; r < 50; ++r)
            ASSERT_EQ(Text(grid, r, 0), u'=' + QString::fromLatin1(own)) << r;
        const QString expected[] = {u'=' + QString::fromLatin1(own), QStringLiteral("=A1*2"), QStringLiteral("=B1*2"),
                                    QStringLiteral("=C1*2"), QStringLiteral("576"), QString()};
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(Text(grid, 0, c), expected[c]) << c;
        if (handler) {
            EXPECT_EQ(seen, std::vector<QString>(std::begin(expected), std::end(expected)));
        }
        EXPECT_EQ(CutPlaces(result.Cut, TCutPart::SheetFormulas), (TCutPlaces{{0, 4}, {0, 5}}));
        EXPECT_EQ(result.Cut.Count(), 2);
        ASSERT_FALSE(result.Cut.Listed(TCutPart::SheetFormulas).empty());
        EXPECT_EQ(result.Cut.Listed(TCutPart::SheetFormulas).front().Limit, 12);
    }
}

TEST_F(WorkbookImport, EverySharedGroupImportsHoweverMany)
{
    // 100,000 groups, each written at a row's A and shared by its B: every
    // B takes its formula, and nothing is told.
    constexpr int Groups = 100000;
    QByteArray sheet = "<sheetData>";
    sheet.reserve(Groups * 120);
    for (int g = 0; g < Groups; ++g) {
        const QByteArray row = QByteArray::number(g + 1), si = QByteArray::number(g);
        sheet += "<row r=\"" + row + "\"><c r=\"A" + row + "\"><f t=\"shared\" ref=\"A" + row + ":B" + row +
                 "\" si=\"" + si + "\">" + si + "+1</f><v>" + QByteArray::number(g + 1) + "</v></c><c r=\"B" + row +
                 "\"><f t=\"shared\" si=\"" + si + "\"/><v>0</v></c></row>";
    }
    sheet += "</sheetData>";
    TVorGrid grid;
    const TWorkbookImportResult result = ImportWorkbook(grid, WriteSheet(sheet));
    EXPECT_TRUE(result.Whole);
    EXPECT_TRUE(result.Cut.IsEmpty());
    ASSERT_EQ(grid.GetRows(), Groups);
    for (int r = 0; r < Groups; ++r)
        ASSERT_EQ(Text(grid, r, 1), QStringLiteral("=%1+1").arg(r)) << r;
}

TEST_F(WorkbookImport, ACellNamingItsGroupBeforeTheGroupsFormulaTakesIt)
{
    TVorGrid grid;
    const TWorkbookImportResult result = ImportWorkbook(
        grid, WriteSheet("<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"shared\" si=\"4\"/><v>7</v></c></row>"
                         "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A1:A2\" si=\"4\">B2*3</f><v>9</v></c></row>"
                         "</sheetData>"));
    EXPECT_TRUE(result.Whole);
    EXPECT_TRUE(result.Cut.IsEmpty());
    EXPECT_EQ(Text(grid, 0, 0), QStringLiteral("=B1*3"));
    EXPECT_EQ(Text(grid, 1, 0), QStringLiteral("=B2*3"));
}

TEST_F(WorkbookImport, AFormulaSharedByManyCellsCostsWhatTheFileHolds)
{
    // 9 KB: a formula of 8,000 characters shared by 64,000 cells, each of
    // which once got its own copy, twice as long (4 GB in all). The cells
    // whose moved formula the format holds take it; from row 10 on it is
    // too long, and they keep their values, until what the moving made
    // spends the sheet's budget; past it, no formula is moved and the
    // cells keep their values (none here) too. All of them are told; none
    // that ends up empty gets a cell object.
    const QString path = Write(QStringLiteral("shared.xlsx"), SharedFormulaWorkbook(64000, 8000));
    TVorGrid grid;
    const TWorkbookImportResult result = ImportWorkbook(grid, path);
    EXPECT_TRUE(result.Whole);
    EXPECT_FALSE(result.Damaged);
    ASSERT_EQ(grid.GetRows(), 64001);
    const qsizetype limit = TReadWorkbook::MaxFormulaChars;
    for (int r = 0; r < 9; ++r) {
        const QString text = Text(grid, r, 1);
        ASSERT_EQ(text.size(), 8001) << r;
        ASSERT_TRUE(text.startsWith(QStringLiteral("=A%1+A%1+").arg(r + 1))) << r;
    }
    for (int r = 9; r < grid.GetRows(); ++r)
        ASSERT_EQ(grid.GetCell(r, 1), nullptr) << r;
    EXPECT_EQ(CellObjects(grid).size(), size_t(10)); // A1, B1 to B9
    // Moving the other 8 costs nothing: the file holds what they hold.
    const qint64 moved = TWorkbookImportOptions::DefaultFormulaBudget - 8 * 8001;
    const qint64 tooLong = result.Cut.Count(TCutPart::Formula);
    EXPECT_EQ(tooLong, (moved + limit) / (limit + 1));
    ASSERT_FALSE(result.Cut.Listed(TCutPart::Formula).empty());
    EXPECT_EQ(result.Cut.Listed(TCutPart::Formula).front().Row, 9);
    EXPECT_EQ(result.Cut.Count(TCutPart::SheetFormulas), 64000 - 8 - tooLong);
    ASSERT_FALSE(result.Cut.Listed(TCutPart::SheetFormulas).empty());
    const TCutCell first = result.Cut.Listed(TCutPart::SheetFormulas).front();
    EXPECT_EQ(std::make_tuple(first.Row, first.Col, first.Limit),
              std::make_tuple(int(9 + tooLong), 1, TWorkbookImportOptions::DefaultFormulaBudget));
}

TEST_F(WorkbookImport, ACellThatEndsUpEmptyGetsNoCellObject)
{
    // Past a budget of nothing, the cells sharing B1's formula keep their
    // values: those with one (B3) or a look of their own (C2 bold) get a
    // cell object, the others (B2, B4) none.
    const QByteArray styles = "<styleSheet><fonts><font/><font><b/></font></fonts>"
                              "<cellXfs><xf/><xf fontId=\"1\"/></cellXfs></styleSheet>";
    const QByteArray sheet =
        "<sheetData><row r=\"1\"><c r=\"B1\"><f t=\"shared\" ref=\"B1:C4\" si=\"0\">A1</f></c></row>"
        "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" si=\"0\"/></c><c r=\"C2\" s=\"1\"><f t=\"shared\" si=\"0\"/></c></row>"
        "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>5</v></c></row>"
        "<row r=\"4\"><c r=\"B4\"><f t=\"shared\" si=\"0\"/></c></row></sheetData>";
    TVorGrid grid;
    TWorkbookImportOptions options;
    options.FormulaBudget = 0;
    const TWorkbookImportResult result = ImportWorkbook(grid, WriteSheet(sheet, styles), options);
    EXPECT_TRUE(result.Whole);
    EXPECT_EQ(CellObjects(grid), (std::set<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 1}}));
    EXPECT_EQ(Text(grid, 0, 1), QStringLiteral("=A1"));
    EXPECT_EQ(Text(grid, 2, 1), QStringLiteral("5"));
    EXPECT_EQ(grid.GetCell(1, 2)->GetFont().Style, fsBold);
    EXPECT_EQ(CutPlaces(result.Cut, TCutPart::SheetFormulas), (TCutPlaces{{1, 1}, {1, 2}, {2, 1}, {3, 1}}));
}

TEST_F(WorkbookImport, MergesPastTheReadersLimitAreToldAsCutNotDamage)
{
    // 300,000 disjoint merges of two cells, five to a row of ten columns,
    // imported from row 3 on: the first 65,536 are kept; of the others,
    // those in the range are told by their first cells; the workbook is
    // whole.
    constexpr int Count = 300000;
    QByteArray merges = "<sheetData/><mergeCells>";
    merges.reserve(Count * 30);
    for (int i = 0; i < Count; ++i) {
        const QByteArray row = QByteArray::number(i / 5 + 1);
        const char first = char('A' + i % 5 * 2);
        merges += "<mergeCell ref=\"" + QByteArray(1, first) + row + ':' + QByteArray(1, char(first + 1)) + row + "\"/>";
    }
    merges += "</mergeCells>";
    TVorGrid grid;
    TWorkbookImportOptions options;
    options.FirstRow = 2;
    const TWorkbookImportResult result = ImportWorkbook(grid, WriteSheet(merges), options);
    EXPECT_TRUE(result.Whole) << result.Error.toStdString();
    EXPECT_FALSE(result.Damaged);
    ASSERT_EQ(grid.GetRows(), Count / 5 - 2);
    const int limit = int(TReadWorkbook::MaxMerges);
    // The last kept merge, and the first left out, of the sheet's rows.
    const int lastKeptRow = (limit - 1) / 5 - 2, firstLeftOutRow = limit / 5 - 2;
    EXPECT_EQ(grid.GetCell(lastKeptRow, 0)->GetCols(), 2);
    EXPECT_TRUE(grid.GetCell(firstLeftOutRow, 2) == nullptr || grid.GetCell(firstLeftOutRow, 2)->GetCols() == 1);
    EXPECT_EQ(result.Cut.Count(), Count - limit);
    EXPECT_EQ(result.Cut.Count(TCutPart::Merge), Count - limit);
    ASSERT_FALSE(result.Cut.Listed(TCutPart::Merge).empty());
    const TCutCell first = result.Cut.Listed(TCutPart::Merge).front();
    EXPECT_EQ(std::make_tuple(first.Row, first.Col, first.Limit),
              std::make_tuple(firstLeftOutRow, limit % 5 * 2, qint64(limit)));
}

TEST_F(WorkbookImport, FormulasWithTheFormatsEscapesComeBackWhole)
{
    // As the export writes a formula with a carriage return in a text, and
    // one with half of a surrogate pair.
    TVorGrid grid;
    const TWorkbookImportResult result = ImportWorkbook(
        grid, WriteSheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"a\"&amp;\"_x000D_\"</f><v>a_x000D_</v></c>"
                         "<c r=\"B1\" t=\"str\"><f>\"_xD800_\"</f></c></row></sheetData>"));
    EXPECT_TRUE(result.Whole);
    EXPECT_EQ(Text(grid, 0, 0), QStringLiteral("=\"a\"&\"\r\""));
    EXPECT_EQ(Text(grid, 0, 1), QStringLiteral("=\"") + QChar(0xD800) + u'"');
    EXPECT_TRUE(result.Cut.IsEmpty());
}

TEST_F(WorkbookImport, AFilledCellSwitchesOffTheGridLinesItShares)
{
    // Filled and plain cells, with and without borders, at random: a grid
    // line is off where a filled cell on either side has no border on it.
    // xf 1: filled; 2: filled, red left and top borders; 3: red bottom
    // border; 4: plain.
    const QByteArray styles =
        "<styleSheet><fills><fill/><fill/><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF00FFFF\"/>"
        "</patternFill></fill></fills><borders><border/><border><left style=\"thin\"><color rgb=\"FFFF0000\"/>"
        "</left><top style=\"thin\"><color rgb=\"FFFF0000\"/></top></border><border><bottom style=\"thin\">"
        "<color rgb=\"FFFF0000\"/></bottom></border></borders><cellXfs><xf/><xf fillId=\"2\"/>"
        "<xf fillId=\"2\" borderId=\"1\"/><xf borderId=\"2\"/><xf/></cellXfs></styleSheet>";
    const int size = 8;
    std::mt19937 random(7);
    int look[size][size];
    QByteArray sheet = "<sheetData>";
    for (int r = 0; r < size; ++r) {
        sheet += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < size; ++c) {
            look[r][c] = int(random() % 5); // 0: no cell at all
            if (look[r][c] > 0)
                sheet += "<c r=\"" + QByteArray(1, char('A' + c)) + QByteArray::number(r + 1) + "\" s=\"" +
                         QByteArray::number(look[r][c]) + "\"><v>" + QByteArray::number(r * size + c) + "</v></c>";
        }
        sheet += "</row>";
    }
    // The sheet is as large as the cells: the last position holds one.
    look[size - 1][size - 1] = 4;
    sheet += "<row r=\"8\"><c r=\"H8\" s=\"4\"><v>0</v></c></row></sheetData>";
    TVorGrid grid;
    grid.SetLineColor(clBlack);
    ASSERT_TRUE(ImportFromExcel(grid, WriteSheet(sheet, styles)));
    ASSERT_EQ(grid.GetRows(), size);
    ASSERT_EQ(grid.GetCols(), size);

    const auto filled = [&](int r, int c) { return look[r][c] == 1 || look[r][c] == 2; };
    // Sides: 0 left, 1 top, 2 right, 3 bottom.
    const auto bordered = [&](int r, int c, int side) {
        return (look[r][c] == 2 && (side == 0 || side == 1)) || (look[r][c] == 3 && side == 3);
    };
    const auto switchesOff = [&](int r, int c, int side) {
        return r >= 0 && c >= 0 && r < size && c < size && filled(r, c) && !bordered(r, c, side);
    };
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            const TCellInfo *cell = grid.GetCell(r, c);
            const bool lines[4] = {cell ? cell->GetLeftLine() : true, cell ? cell->GetTopLineRaw() : true,
                                   cell ? cell->GetRightLine() : true, cell ? cell->GetBottomLineRaw() : true};
            const bool expected[4] = {!switchesOff(r, c, 0) && !switchesOff(r, c - 1, 2),
                                      !switchesOff(r, c, 1) && !switchesOff(r - 1, c, 3),
                                      !switchesOff(r, c, 2) && !switchesOff(r, c + 1, 0),
                                      !switchesOff(r, c, 3) && !switchesOff(r + 1, c, 1)};
            for (int side = 0; side < 4; ++side)
                EXPECT_EQ(lines[side], expected[side]) << r << "," << c << " side " << side;
        }
    }
}

// A formula whose element the damage ended is cut short, however sound its
// start (a character reference XML forbids, a byte that is no UTF-8, an
// entity never declared): it is not kept, nor shared on; the cell keeps the
// value read before the damage, if any, and the import names the cell. A
// value cut short is another value and is not kept either. The sheet then
// exports no formula for them.
TEST_F(WorkbookImport, AFormulaTheDamageCutShortIsNotKept)
{
    using TPlaces = std::vector<std::pair<int, int>>;
    struct Case
    {
        const char *Name;
        QByteArray Cells; // after A1, in row 1
        const char *B1, *B2;
        TPlaces Lost;
    };
    const Case cases[] = {
        {"a character reference XML forbids", "<c r=\"B1\"><f>A1*10&#1;0</f><v>200</v></c>", "", "", {{0, 1}}},
        {"a byte that is no UTF-8", "<c r=\"B1\"><f>A1*10\xFF" "0</f><v>200</v></c>", "", "", {{0, 1}}},
        {"an entity never declared", "<c r=\"B1\"><f>SUM(A1:A3)*10&half;0</f><v>200</v></c>", "", "", {{0, 1}}},
        {"its value read before it", "<c r=\"B1\"><v>200</v><f>A1*10&#1;0</f></c>", "200", "", {{0, 1}}},
        {"a value cut short", "<c r=\"B1\"><v>20&#1;0</v></c>", "", "", {}},
        {"a shared formula cut short",
         "<c r=\"B1\"><f t=\"shared\" si=\"0\"/><v>7</v></c></row><row r=\"2\"><c r=\"B2\">"
         "<f t=\"shared\" ref=\"B1:B2\" si=\"0\">A1*10&#1;</f><v>9</v></c>",
         "7", "", {{0, 1}, {1, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TVorGrid grid;
        const TWorkbookImportResult result = ImportWorkbook(
            grid, WriteSheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>20</v></c>" + c.Cells + "</row></sheetData>"));
        EXPECT_TRUE(result.Damaged);
        EXPECT_FALSE(result.Whole);
        EXPECT_EQ(Text(grid, 0, 0), QStringLiteral("20"));
        EXPECT_EQ(Text(grid, 0, 1), QString::fromUtf8(c.B1));
        EXPECT_EQ(Text(grid, 1, 1), QString::fromUtf8(c.B2));
        TPlaces lost;
        for (const TWorkbookImportResult::TPlace &place : result.LostFormulas)
            lost.emplace_back(place.Row, place.Col);
        EXPECT_EQ(lost, c.Lost);
        EXPECT_EQ(result.LostFormulaCount, qint64(c.Lost.size()));
        EXPECT_TRUE(result.Cut.IsEmpty());

        const QString exported = m_dir.filePath(QStringLiteral("again.xlsx"));
        const TWorkbookExportResult written = ExportWorkbook(grid, exported);
        ASSERT_TRUE(written.Saved) << written.Error.toStdString();
        EXPECT_TRUE(written.Cut.IsEmpty());
        std::unique_ptr<TReadWorkbook> book = TReadWorkbook::Open(exported);
        for (int r = 1; r <= grid.GetRows(); ++r)
            for (int col = 1; col <= grid.GetCols(); ++col)
                EXPECT_FALSE(book->Sheets(1)->Cells(r, col).HasFormula()) << r << "," << col;
    }
}

// An array formula (one formula computed over a range at once) is none
// the sheet can compute: read as an ordinary one, "=A1:A3*2" shows 0. The
// cells keep the values the workbook computed, and the import names the
// cell that held the formula beside the cuts (the workbook is sound).
TEST_F(WorkbookImport, AnArrayFormulaKeepsItsValuesAndIsTold)
{
    struct Case
    {
        const char *Name;
        QByteArray C1, C2, C3;
        const char *Shown[3];
    };
    const Case cases[] = {
        {"over a range", "<f t=\"array\" ref=\"C1:C3\">A1:A3*2</f><v>2</v>", "<v>4</v>", "<v>6</v>", {"2", "4", "6"}},
        {"in one cell", "<f t=\"array\" ref=\"C1\">SUM(A1:A3*2)</f><v>12</v>", "", "", {"12", "", ""}},
        {"without its value", "<f t=\"array\" ref=\"C1\">SUM(A1:A3*2)</f>", "", "", {"", "", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto row = [](int r, const QByteArray &cell) -> QByteArray {
            const QByteArray n = QByteArray::number(r);
            return "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c>" +
                   (cell.isEmpty() ? QByteArray() : "<c r=\"C" + n + "\">" + cell + "</c>") + "</row>";
        };
        TVorGrid grid;
        const TWorkbookImportResult result =
            ImportWorkbook(grid, WriteSheet("<sheetData>" + row(1, c.C1) + row(2, c.C2) + row(3, c.C3) + "</sheetData>"));
        EXPECT_TRUE(result.Whole);
        EXPECT_FALSE(result.Damaged);
        grid.RecalcFormulas(true);
        ASSERT_EQ(grid.GetCols(), 3);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(Shown(grid, r, 2), QString::fromUtf8(c.Shown[r])) << r;
            EXPECT_FALSE(StartsAsFormula(Text(grid, r, 2))) << r;
        }
        EXPECT_EQ(CutPlaces(result.Cut, TCutPart::ArrayFormula), (TCutPlaces{{0, 2}}));
        EXPECT_EQ(result.Cut.Count(), 1);
    }
}

// A cell that shares a formula and names no group it could be found by (no
// index, or none the format allows, as the group's first cell may name
// too) cannot take it: the cell keeps its value and is named, as a cell
// whose group's formula the damage took is. The first cell's own formula
// is whole and stays.
TEST_F(WorkbookImport, ASharedFormulaWithoutAGroupIsToldByCell)
{
    for (const char *si : {" si=\"-1\"", "", " si=\"x\""}) {
        SCOPED_TRACE(si);
        TVorGrid grid;
        const TWorkbookImportResult result = ImportWorkbook(
            grid, WriteSheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" "
                             "ref=\"B1:B2\"" + QByteArray(si) + ">A1*2</f><v>2</v></c></row><row r=\"2\"><c r=\"A2\">"
                             "<v>5</v></c><c r=\"B2\"><f t=\"shared\"" + QByteArray(si) + "/><v>10</v></c></row>"
                             "</sheetData>"));
        EXPECT_TRUE(result.Damaged);
        EXPECT_EQ(Text(grid, 0, 1), QStringLiteral("=A1*2"));
        EXPECT_EQ(Text(grid, 1, 1), QStringLiteral("10"));
        ASSERT_EQ(result.LostFormulaCount, 1);
        EXPECT_EQ(std::make_pair(result.LostFormulas[0].Row, result.LostFormulas[0].Col), std::make_pair(1, 1));
    }
}

// A text or a number that the damage cut short is another value: it is not
// kept, and the import names its cell, whether the text stood in the cell
// (inline), in the shared strings or in a comment. Those before the
// damage are whole and stay.
TEST_F(WorkbookImport, AValueTheDamageCutShortIsNotKeptAndIsNamed)
{
    using TPlaces = std::vector<std::pair<int, int>>;
    const auto places = [](const TWorkbookImportResult::TLostCells &lost) {
        TPlaces out;
        for (const TWorkbookImportResult::TPlace &place : lost.Places)
            out.emplace_back(place.Row, place.Col);
        EXPECT_EQ(lost.Count, qint64(out.size()));
        return out;
    };
    const QByteArray a1 = "<c r=\"A1\" t=\"s\"><v>0</v></c>";
    const QByteArray comments = "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                "<commentList><comment ref=\"A1\"><text><t>whole</t></text></comment>"
                                "<comment ref=\"B1\"><text><t>Hello World&#1;and the rest</t></text></comment>"
                                "</commentList></comments>";
    struct Case
    {
        const char *Name;
        QByteArray Cells;    // row 1, after A1
        QByteArray Strings;  // after the first shared string
        bool WithComments;
        const char *B1;
        TPlaces Values, Comments;
    };
    const Case cases[] = {
        {"an inline string", "<c r=\"B1\" t=\"inlineStr\"><is><t>Hello World&#1;and the rest</t></is></c>", {},
         false, "", {{0, 1}}, {}},
        {"a shared string", "<c r=\"B1\" t=\"s\"><v>1</v></c>", "<si><t>Hello World&#1;and the rest</t></si>", false,
         "", {{0, 1}}, {}},
        {"a number", "<c r=\"B1\"><v>20&#1;0</v></c>", {}, false, "", {{0, 1}}, {}},
        {"a string of the damaged part's", "<c r=\"B1\" t=\"str\"><v>Hello World&#1;</v></c>", {}, false, "", {{0, 1}}, {}},
        {"a formula's value", "<c r=\"B1\"><f>A1</f><v>12&#1;</v></c>", {}, false, "=A1", {}, {}},
        {"a comment", "<c r=\"B1\"><v>7</v></c>", {}, true, "7", {}, {{0, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TXlsxParts parts;
        parts.Sheet = "<sheetData><row r=\"1\">" + a1 + c.Cells + "</row></sheetData>";
        parts.SharedStrings = "<si><t>whole</t></si>" + c.Strings;
        if (c.WithComments) {
            parts.SheetRels = "<Relationship Id=\"c\" Type=\"x/comments\" Target=\"../comments1.xml\"/>";
            parts.Extra.append({QStringLiteral("xl/comments1.xml"), comments});
        }
        TVorGrid grid;
        const TWorkbookImportResult result = ImportWorkbook(grid, Write(QStringLiteral("cut.xlsx"), MinimalXlsx(parts)));
        EXPECT_TRUE(result.Damaged);
        EXPECT_EQ(Text(grid, 0, 0), QStringLiteral("whole"));
        EXPECT_EQ(Text(grid, 0, 1), QString::fromUtf8(c.B1));
        if (c.WithComments) {
            EXPECT_EQ(grid.GetCell(0, 0)->GetHint(), QStringLiteral("whole"));
            EXPECT_EQ(grid.GetCell(0, 1)->GetHint(), QString());
        }
        EXPECT_EQ(places(result.LostValues), c.Values);
        EXPECT_EQ(places(result.LostComments), c.Comments);
        EXPECT_EQ(result.LostFormulaCount, 0);
    }
}

// A value that stands in a formula's place (a formula too long to keep, one
// shared past the budget, one shared from a group never written, one too
// long for a template, one a workbook cannot carry) and a text that only
// looks like a formula stay what they are: the cell shows the value and
// computes nothing, whatever the value looks like. A1 holds 42, so that
// "=A1*2" read as a formula would show 84.
TEST_F(WorkbookImport, AValueInAFormulasPlaceShowsAsItIsOnEveryPath)
{
    QByteArray longSum = "1";
    while (longSum.size() <= TReadWorkbook::MaxFormulaChars)
        longSum += "+1";
    // B1 of a workbook whose A1 is 42, with the value as the file writes it.
    const auto cell = [](const QByteArray &formula, const QString &value, const QByteArray &ref = "B1") -> QByteArray {
        bool isNumber = false;
        value.toDouble(&isNumber);
        return "<c r=\"" + ref + "\"" + (isNumber ? QByteArray() : QByteArray(" t=\"str\"")) + ">" + formula + "<v>" +
               value.toHtmlEscaped().toUtf8() + "</v></c>";
    };
    const auto sheetOf = [](const QByteArray &cells) -> QByteArray {
        return "<sheetData><row r=\"1\"><c r=\"A1\"><v>42</v></c>" + cells + "</row></sheetData>";
    };
    // The sheet at (0, col) shows the value and holds no formula there.
    struct Path
    {
        const char *Name;
        int Col;
        std::function<void(TVorGrid &grid, const QString &value)> Run;
    };
    // A sheet whose B1 holds a formula and the value the formula pass left.
    const auto formulaCell = [](TVorGrid &grid, const QString &formula, const QString &value) {
        grid.SetOptions(WithOption(grid.GetOptions(), vgoAutoCalFormula, false));
        grid.SetRows(1);
        grid.SetCols(2);
        grid.EnsureCell(0, 0)->SetText(QStringLiteral("42"));
        TCellInfo &cell = *grid.EnsureCell(0, 1);
        cell.SetText(formula);
        cell.EnsureCellStyle();
        bool isNumber = false;
        const double number = value.toDouble(&isNumber);
        cell.GetStyleRecord()->Value = isNumber ? Variant::FromDouble(number) : Variant::FromWide(value);
    };
    const Path paths[] = {
        {"a formula too long for the workbook's reader", 1,
         [&](TVorGrid &grid, const QString &value) {
             ImportWorkbook(grid, WriteSheet(sheetOf(cell("<f>" + longSum + "</f>", value))));
         }},
        {"a shared formula past the budget", 2,
         [&](TVorGrid &grid, const QString &value) {
             TWorkbookImportOptions options;
             options.FormulaBudget = 0;
             ImportWorkbook(grid,
                            WriteSheet(sheetOf("<c r=\"B1\"><f t=\"shared\" ref=\"B1:C1\" si=\"0\">A1*2</f><v>84</v></c>" +
                                               cell("<f t=\"shared\" si=\"0\"/>", value, "C1"))),
                            options);
         }},
        {"a shared formula whose group was never written", 1,
         [&](TVorGrid &grid, const QString &value) {
             ImportWorkbook(grid, WriteSheet(sheetOf(cell("<f t=\"shared\" si=\"9\"/>", value))));
         }},
        {"a string cell", 1,
         [&](TVorGrid &grid, const QString &value) {
             ImportWorkbook(grid, WriteSheet(sheetOf("<c r=\"B1\" t=\"inlineStr\"><is><t>" +
                                                     value.toHtmlEscaped().toUtf8() + "</t></is></c>")));
         }},
        {"a template's formula too long to keep", 1,
         [&](TVorGrid &grid, const QString &value) {
             QString formula = QStringLiteral("=1");
             while (formula.size() <= MaxStreamTextLength)
                 formula += QStringLiteral("+1");
             TVorGrid source;
             formulaCell(source, formula, value);
             TTemplateWriter writer(source.Model());
             const QByteArray bytes = writer.SaveToBytes();
             EXPECT_EQ(writer.Cut().Count(TCutPart::Formula), 1);
             EXPECT_TRUE(TTemplateReader(grid.Model()).LoadFromBytes(bytes).Whole());
         }},
        {"an exported formula the workbook cannot carry", 1,
         [&](TVorGrid &grid, const QString &value) {
             TVorGrid source;
             formulaCell(source, QStringLiteral("=A1*2+LEN(\"\x01\")"), value);
             const QString path = m_dir.filePath(QStringLiteral("carried.xlsx"));
             const TWorkbookExportResult written = ExportWorkbook(source, path);
             EXPECT_EQ(written.Cut.Count(TCutPart::FormulaCharacters), 1);
             ImportWorkbook(grid, path);
         }},
        {"a sheet's text exported and imported", 1,
         [&](TVorGrid &grid, const QString &value) {
             TVorGrid source;
             source.SetRows(1);
             source.SetCols(2);
             source.EnsureCell(0, 0)->SetText(QStringLiteral("42"));
             source.EnsureCell(0, 1)->SetText(LiteralText(value));
             const QString path = m_dir.filePath(QStringLiteral("text.xlsx"));
             ASSERT_TRUE(ExportWorkbook(source, path).Saved);
             EXPECT_EQ(TReadWorkbook::Open(path)->Sheets(1)->Cells(1, 2).Value(), value);
             ImportWorkbook(grid, path);
         }},
    };
    const QString values[] = {QStringLiteral("=A1*2"), QStringLiteral("84.5"), QStringLiteral("abc"),
                              QStringLiteral("'=A1")};
    for (const Path &path : paths) {
        for (const QString &value : values) {
            SCOPED_TRACE(std::string(path.Name) + " / " + value.toStdString());
            TVorGrid grid;
            path.Run(grid, value);
            grid.RecalcFormulas(true);
            ASSERT_GT(grid.GetCols(), path.Col);
            EXPECT_EQ(Shown(grid, 0, path.Col), value);
            EXPECT_FALSE(StartsAsFormula(Text(grid, 0, path.Col)));
        }
    }
}

} // namespace
