/*
 * These tests generate a report sheet from wizard settings and check what came out: cells, fonts,
 * row heights, page settings and page counts. Most start from FixtureSettings, change a few
 * choices, run a TReportGenerator on a sheet and its print component, then read the result back by
 * position or by cell name. Others compare what Validate refuses with what Rebuild fails on, and
 * check that a refusal changes nothing. The last two cover the paper list and the effect of a
 * paper code on column widths. The selected print device is shared between tests, so a test that
 * selects one puts null back at its end.
 */
#include "WizardFixture.h"

#include "platform/Exception.h"
#include "platform/picture/Picture.h"
#include "platform/print/PrintDevice.h"
#include "platform/Prompts.h"
#include "wizard/PaperList.h"
#include "wizard/ReportGenerator.h"

#include <QFile>
#include <QMap>
#include <QImage>
#include <QPageSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The name, not the text, under which tests find the spacer row's cell. CellByName returning null
// for it means that no spacer row was generated.
const QString Spacer = QStringLiteral("空白行");

// Keeps a sheet and its print component alive across runs, so a test can generate twice on the
// same pair or alter the sheet afterwards. Sheet is declared before Print and is therefore
// destroyed after it, which keeps the pointer held by Print valid to the end.
struct Generated
{
    TSheetModel Sheet;
    TVorPrint Print;
    // Copied out of the generator, which lives only as long as Run. It keeps its earlier value
    // when Generate throws.
    int Paginations = 0;

    // Print receives the address of the sibling member, so the object has to stay where it was
    // built.
    Generated() { Print.SetSheet(&Sheet); }
    void Run(const TWizardSettings &settings)
    {
        TReportGenerator generator(Sheet, Print, settings);
        generator.Generate();
        Paginations = generator.Paginations();
    }
    // Counts afresh each time, because tests change row heights and column widths directly on the
    // sheet between counts.
    int Pages()
    {
        Print.InvalidatePages();
        return Print.PageCount();
    }
    // Pages with row `row` delta pixels higher (restored afterwards).
    int PagesWithRowDelta(int row, int delta)
    {
        const int h = Sheet.RowHeight(row);
        Sheet.SetRowHeight(row, h + delta);
        const int pages = Pages();
        Sheet.SetRowHeight(row, h);
        // The count just made belongs to the altered height, so it is dropped together with that
        // height.
        Print.InvalidatePages();
        return pages;
    }
    // Looks the cell up by name, then searches row by row for the same pointer, so the result is
    // the topmost row holding it. Gives -1 when the name is unknown.
    int RowNamed(const QString &name)
    {
        TCellInfo *cell = Sheet.CellByName(name);
        if (!cell)
            return -1;
        for (int r = 0; r < Sheet.GetRows(); ++r)
            for (int c = 0; c < Sheet.GetCols(); ++c)
                if (Sheet.GetCell(r, c) == cell)
                    return r;
        return -1;
    }
};

void ExpectFont(TSheetModel &sheet, int row, int col, const TStyleSet &set)
{
    TCellInfo *cell = sheet.GetCell(row, col);
    // A fatal check inside a helper leaves only the helper; the calling test goes on with its next
    // line.
    ASSERT_NE(cell, nullptr);
    const FontData &font = cell->GetFont();
    EXPECT_EQ(font.Name, set.FontName) << row << "," << col;
    // The size is kept as text in the settings, so the expected value goes through the generator's
    // own conversion, with 12 as the fallback.
    EXPECT_EQ(font.Size, TReportGenerator::NumberOr(set.SizeText, 12)) << row << "," << col;
    EXPECT_EQ(font.IsBold(), set.Bold) << row << "," << col;
    EXPECT_EQ(font.IsItalic(), set.Italic) << row << "," << col;
    EXPECT_EQ(font.IsUnderline(), set.Underline) << row << "," << col;
    // A style without an alignment of its own leaves the cell's alignment unchecked here.
    if (set.HasAlignment) {
        EXPECT_EQ(cell->GetHorAlignment(), set.Alignment) << row << "," << col;
    }
}

// The default choices on the fixture catalogue, checked row by row and cell
// by cell, then the fitting: the spacer row ends where one more pixel keeps
// one page and six more make two.
TEST(ReportGenerator, DefaultChoicesLayOutEveryBlock)
{
    const TWizardSettings s = FixtureSettings();
    Generated g;
    g.Run(s);
    TSheetModel &sheet = g.Sheet;
    ASSERT_EQ(sheet.GetCols(), 24);
    // The rows add up as 2 heading, 2 patient, 1 separator, 2 parameter, 2 image, 4 findings and
    // conclusion, 1 spacer and 3 signature rows, which makes 17. The fixed row numbers below rest
    // on this, so a wrong count ends the test here.
    ASSERT_EQ(sheet.GetRows(), 17);
    EXPECT_EQ(sheet.GetUnitType(), utPixel);

    // Heading.
    EXPECT_EQ(Look(sheet, 0, 0), (CellLook{s.HospitalName, {}, 24}));
    EXPECT_EQ(Look(sheet, 1, 0), (CellLook{s.ReportName, {}, 24}));
    EXPECT_EQ(sheet.GetCell(0, 0)->GetFont(), s.HospitalFont);
    EXPECT_EQ(sheet.GetCell(1, 0)->GetFont(), s.ReportFont);
    EXPECT_EQ(sheet.GetCell(0, 0)->GetHorAlignment(), taCenter);
    EXPECT_EQ(sheet.RowHeight(0), 45);
    EXPECT_EQ(sheet.RowHeight(1), 30);

    // Eight patient fields of 2 + 4 columns: four to a row, two rows.
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        // Field 5, for example, lands in row 2 + 5 / 4 = 3 at column (5 % 4) * 6 = 6: its title
        // covers columns 6 and 7, its content columns 8 to 11.
        const int row = 2 + k / 4, col = (k % 4) * 6;
        EXPECT_EQ(Look(sheet, row, col), (CellLook{QStringLiteral("标题%1：").arg(k), {}, 2}));
        EXPECT_EQ(Look(sheet, row, col + 2), (CellLook{{}, QStringLiteral("P%1").arg(k), 4}));
        EXPECT_TRUE(sheet.GetCell(row, col + 2)->GetAutoHeight());
        ExpectFont(sheet, row, col, s.PatTitle);
        ExpectFont(sheet, row, col + 2, s.PatContent);
    }
    EXPECT_EQ(sheet.CellByName(QStringLiteral("Hidden")), nullptr);
    EXPECT_EQ(sheet.RowHeight(2), 20);
    EXPECT_EQ(sheet.RowHeight(3), 20);
    // The separator line.
    EXPECT_EQ(sheet.RowHeight(4), 3);
    EXPECT_EQ(Look(sheet, 4, 0).Cols, 24);
    // The line is drawn as the top frame of one cell merged across the sheet, in a row just 3
    // pixels high.
    EXPECT_TRUE(sheet.GetCell(4, 0)->GetTopFrame());
    EXPECT_EQ(sheet.GetCell(4, 0)->GetTopFrameWidth(), 2);

    // Parameters, automatic layout.
    EXPECT_EQ(Look(sheet, 5, 0), (CellLook{s.ParameterTitle, {}, 24}));
    ExpectFont(sheet, 5, 0, s.ParaTitle);
    EXPECT_EQ(Look(sheet, 6, 0), (CellLook{{}, s.Keys.ParameterKey, 24}));
    // The merge starting at column 0 covers the whole row, yet the cells beneath it keep values of
    // their own. The last one carries the number of parameters per row as text.
    EXPECT_EQ(Look(sheet, 6, 23).Text, QString::number(s.ParametersPerRow));
    // The covered cells need the content font too, not just the visible one at column 0.
    for (int c = 0; c < 24; ++c)
        ExpectFont(sheet, 6, c, s.ParaContent);

    // Images with their hint cells under the merge.
    EXPECT_EQ(Look(sheet, 7, 0), (CellLook{s.ImageTitle, s.Keys.ImageKey + u"Title", 24}));
    ExpectFont(sheet, 7, 0, s.ImageTitleStyle);
    EXPECT_EQ(Look(sheet, 8, 0), (CellLook{{}, s.Keys.ImageKey, 24}));
    // Column 0 belongs to the named cell, so the four widths follow in columns 1 to 4, as the same
    // text the settings hold.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Look(sheet, 8, i + 1).Text, s.ImageWidths[i]);
    EXPECT_EQ(Look(sheet, 8, 5).Text, u"1");
    EXPECT_EQ(Look(sheet, 8, 23).Text, QString::number(s.ImagesPerRow));

    // Findings and conclusion, titles on top.
    const QString titles[] = {s.FindingsTitle, s.HintTitle};
    const QString keys[] = {s.Keys.FindingsKey, s.Keys.HintKey};
    for (int i = 0; i < 2; ++i) {
        // Each section takes a title row and a content row: findings in rows 9 and 10, the
        // conclusion in rows 11 and 12.
        const int row = 9 + 2 * i;
        EXPECT_EQ(Look(sheet, row, 0), (CellLook{titles[i], keys[i] + u"Title", 24}));
        EXPECT_EQ(sheet.GetCell(row, 0)->GetVerAlignment(), vtaTop);
        ExpectFont(sheet, row, 0, s.ResultTitle);
        EXPECT_EQ(sheet.RowHeight(row), 20);
        EXPECT_EQ(Look(sheet, row + 1, 0), (CellLook{{}, keys[i], 24}));
        EXPECT_EQ(sheet.GetCell(row + 1, 0)->GetCellType(), ctRichEdit);
        EXPECT_TRUE(sheet.GetCell(row + 1, 0)->GetAutoHeight());
        ExpectFont(sheet, row + 1, 0, s.ResultContent);
        EXPECT_EQ(sheet.RowHeight(row + 1), sheet.GetDefaultRowHeight());
    }

    // Spacer row, then three right-aligned signature rows (lead 24 - 3 - 6).
    EXPECT_EQ(Look(sheet, 13, 0), (CellLook{{}, Spacer, 24}));
    for (int i = 0; i < 3; ++i) {
        const int row = 14 + i;
        // The lead cell has neither text nor name. It only pushes the entry to the right edge: 15
        // + 3 + 6 = 24 columns.
        EXPECT_EQ(Look(sheet, row, 0), (CellLook{{}, {}, 15}));
        EXPECT_EQ(Look(sheet, row, 15), (CellLook{QStringLiteral("医生%1：").arg(i), {}, 3}));
        EXPECT_EQ(Look(sheet, row, 18), (CellLook{{}, QStringLiteral("S%1").arg(i), 6}));
        ExpectFont(sheet, row, 15, s.SummaryTitle);
        ExpectFont(sheet, row, 18, s.SummaryContent);
    }

    // Print settings.
    EXPECT_EQ(g.Print.GetPageSize(), 9);
    EXPECT_EQ(g.Print.GetOrientation(), poPortrait);
    EXPECT_EQ(g.Print.GetPageMargins().Left, 10);
    EXPECT_EQ(g.Print.GetPageMargins().Bottom, 10);
    EXPECT_EQ(g.Print.GetPageFooter().MiddleText, s.FooterLines.join(u"\r\n"));
    // Without a repeat option no row is printed again on later pages.
    EXPECT_EQ(g.Print.GetTitleRows(), 0);
    EXPECT_EQ(g.Print.GetFooterRows(), 0);

    // Columns: equal, and the widest that fit one page across.
    const int width = sheet.ColWidth(0);
    for (int c = 1; c < 24; ++c)
        EXPECT_EQ(sheet.ColWidth(c), width);
    EXPECT_EQ(g.PagesWithRowDelta(13, 0), 1);
    // One more pixel for each of the 24 equal columns would add 24 in total. Putting those 24 on
    // the last column gives the same sum, and a second page then proves that the chosen width was
    // the largest that fits.
    sheet.SetColWidth(23, width + 24);
    EXPECT_EQ(g.Pages(), 2);
    sheet.SetColWidth(23, width);

    // Fitting.
    EXPECT_EQ(g.PagesWithRowDelta(13, 1), 1);
    EXPECT_EQ(g.PagesWithRowDelta(13, 6), 2);
    // The trial heights have been taken back by now, so the sum is again the one the generation
    // recorded in the spacer row's last covered cell.
    EXPECT_EQ(Look(sheet, 13, 23).Text, QString::number(sheet.TotalRowHeight()));
}

// Combinations of choices, each with what it must change.
TEST(ReportGenerator, CombinationsOfChoices)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("logo.bmp"));
    // 200 by 60 pixels; the first case expects to find both numbers again in the heading's graphic
    // and row height.
    QImage logo(200, 60, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(picture, "BMP"));

    // A case starts from fresh fixture settings, so choose sets only what differs from the
    // defaults, and check receives those same settings for its expected texts.
    struct Case
    {
        const char *name;
        // Shapes the fixture's catalogue; empty braces keep the default one.
        CatalogueSpec spec;
        std::function<void(TWizardSettings &)> choose;
        std::function<void(Generated &, const TWizardSettings &)> check;
    };
    const Case cases[] = {
        {"picture heading ends with one empty row", {},
         [&](TWizardSettings &s) {
             s.Heading = THeadingKind::Picture;
             s.HeadingPicture = picture;
             // Leaves out the spacer row and its fitting, so the sheet's end is made by the
             // picture heading alone.
             s.SignatureAtFoot = false;
         },
         [](Generated &g, const TWizardSettings &) {
             // The heading row takes the picture's own height.
             EXPECT_EQ(g.Sheet.RowHeight(0), 60);
             EXPECT_EQ(Look(g.Sheet, 0, 0).Cols, 24);
             EXPECT_EQ(g.Sheet.GetCell(0, 0)->GetGraphic().Width(), 200);
             // The patient rows follow at row 1; the sheet's last row is empty.
             EXPECT_EQ(Look(g.Sheet, 1, 2).Name, u"P0");
             // The row exists but was given no cells, so GetCell returns null in each column
             // rather than a cell with empty text.
             const int last = g.Sheet.GetRows() - 1;
             for (int c = 0; c < 24; ++c)
                 EXPECT_EQ(g.Sheet.GetCell(last, c), nullptr);
             EXPECT_EQ(g.Sheet.RowHeight(last), g.Sheet.GetDefaultRowHeight());
         }},
        {"result titles left, five columns", {},
         [](TWizardSettings &s) {
             s.ResultTitlePlace = TResultTitlePlace::Left;
             s.ResultTitleCols = QStringLiteral("5");
         },
         [](Generated &g, const TWizardSettings &s) {
             const int row = g.RowNamed(u"See"_qs);
             EXPECT_EQ(Look(g.Sheet, row, 0), (CellLook{s.FindingsTitle, u"SeeTitle"_qs, 5}));
             // The content takes what the title leaves of the 24 columns: 24 - 5 = 19.
             EXPECT_EQ(Look(g.Sheet, row, 5), (CellLook{{}, u"See"_qs, 19}));
             EXPECT_EQ(g.Sheet.RowHeight(row), 60);
             // Title and content now share one row, so the conclusion comes directly below the
             // findings instead of two rows further down.
             EXPECT_EQ(g.RowNamed(u"Hint"_qs), row + 1);
         }},
        {"surgery and pathology sections", {},
         [](TWizardSettings &s) {
             s.Surgery = true;
             s.Pathology = true;
         },
         [](Generated &g, const TWizardSettings &s) {
             // Each added section brings a title row and a content row below the conclusion's
             // content: surgery at +1 and +2, pathology at +3 and +4, which moves the spacer to
             // +5.
             const int hint = g.RowNamed(u"Hint"_qs);
             EXPECT_EQ(Look(g.Sheet, hint + 1, 0), (CellLook{s.SurgeryTitle, u"SurgTitle"_qs, 24}));
             EXPECT_EQ(Look(g.Sheet, hint + 2, 0), (CellLook{{}, u"Surg"_qs, 24}));
             EXPECT_EQ(Look(g.Sheet, hint + 3, 0), (CellLook{s.PathologyTitle, u"PathTitle"_qs, 24}));
             EXPECT_EQ(Look(g.Sheet, hint + 4, 0), (CellLook{{}, u"Path"_qs, 24}));
             EXPECT_EQ(g.RowNamed(Spacer), hint + 5);
         }},
        {"manual parameters left to right, one row per separator", {},
         [](TWizardSettings &s) {
             s.AutoParameters = false;
             s.ParameterRows = WithSeparators(s.ParameterRows);
         },
         [](Generated &g, const TWizardSettings &s) {
             // The parameter title sits directly above the first parameter, so its row is found
             // from that cell's name.
             const int title = g.RowNamed(u"Q0_0"_qs) - 1;
             EXPECT_EQ(Look(g.Sheet, title, 0).Text, s.ParameterTitle);
             for (int site = 0; site < 2; ++site)
                 for (int p = 0; p < 3; ++p) {
                     // A site fills one row and a parameter takes 2 + 2 columns. Parameter 2 of
                     // site 1 therefore stands in row title + 2, with its title at column 8 and
                     // its value at column 10.
                     const int row = title + 1 + site;
                     EXPECT_EQ(Look(g.Sheet, row, 4 * p), (CellLook{QStringLiteral("参数%1_%2").arg(site).arg(p), {}, 2}));
                     EXPECT_EQ(Look(g.Sheet, row, 4 * p + 2), (CellLook{{}, QStringLiteral("Q%1_%2").arg(site).arg(p), 2}));
                     ExpectFont(g.Sheet, row, 4 * p, s.FixParaTitle);
                 }
             // The two sites use rows title + 1 and title + 2, so the line comes at title + 3.
             EXPECT_EQ(g.Sheet.RowHeight(title + 3), 3); // the separator line
             EXPECT_TRUE(g.Sheet.GetCell(title + 3, 0)->GetTopFrame());
             // The single cell of the automatic layout must not appear beside the manual ones.
             EXPECT_EQ(g.Sheet.CellByName(s.Keys.ParameterKey), nullptr);
         }},
        {"manual parameters top to bottom, one column group per site", {},
         [](TWizardSettings &s) {
             s.AutoParameters = false;
             s.ParameterOrder = TParameterOrder::TopToBottom;
             s.ParameterRows = WithSeparators(s.ParameterRows);
         },
         [](Generated &g, const TWizardSettings &s) {
             // In this order the row above the first parameter carries the site names, one above
             // each group.
             const int heading = g.RowNamed(u"Q0_0"_qs) - 1;
             for (int site = 0; site < 2; ++site) {
                 // A group is as wide as one parameter, 2 + 2 columns, so site 1 starts at column
                 // 4 and its name covers columns 4 to 7.
                 EXPECT_EQ(Look(g.Sheet, heading, 4 * site), (CellLook{QStringLiteral("部位%1").arg(site), {}, 4}));
                 EXPECT_EQ(g.Sheet.GetCell(heading, 4 * site)->GetHorAlignment(), taCenter);
                 for (int p = 0; p < 3; ++p) {
                     EXPECT_EQ(Look(g.Sheet, heading + 1 + p, 4 * site),
                               (CellLook{QStringLiteral("参数%1_%2").arg(site).arg(p), {}, 2}));
                     EXPECT_EQ(Look(g.Sheet, heading + 1 + p, 4 * site + 2).Name, QStringLiteral("Q%1_%2").arg(site).arg(p));
                     EXPECT_EQ(g.Sheet.RowHeight(heading + 1 + p), 20);
                 }
             }
             // No separator line: the images follow the last parameter row.
             EXPECT_EQ(g.RowNamed(s.Keys.ImageKey + u"Title"), heading + 4);
         }},
        {"top to bottom wider than 24 columns stops its block", {7, 7, 1, 3},
         [](TWizardSettings &s) {
             s.AutoParameters = false;
             s.ParameterOrder = TParameterOrder::TopToBottom;
             s.ParameterRows = WithSeparators(s.ParameterRows);
         },
         [](Generated &g, const TWizardSettings &) {
             // Six groups of four columns fit; the seventh is refused.
             EXPECT_NE(g.Sheet.CellByName(u"Q5_0"_qs), nullptr);
             // The seventh group would begin at column 24, one past the sheet's last column, and
             // would need 28 columns in all.
             EXPECT_EQ(g.Sheet.CellByName(u"Q6_0"_qs), nullptr);
             EXPECT_NE(g.Sheet.CellByName(Spacer), nullptr); // generation went on
         }},
        {"signature left to right", {},
         [](TWizardSettings &s) { s.SignatureLayout = TSignatureLayout::LeftToRight; },
         [](Generated &g, const TWizardSettings &) {
             const int first = g.RowNamed(u"S0"_qs);
             EXPECT_EQ(first, g.RowNamed(Spacer) + 1);
             EXPECT_EQ(Look(g.Sheet, first, 0), (CellLook{u"医生0："_qs, {}, 3}));
             EXPECT_EQ(Look(g.Sheet, first, 3), (CellLook{{}, u"S0"_qs, 6}));
             EXPECT_EQ(Look(g.Sheet, first, 9), (CellLook{u"医生1："_qs, {}, 3}));
             // An entry needs 3 + 6 = 9 columns. Two take 18 of the 24, and the third no longer
             // fits in the remaining 6, so it opens a new row.
             EXPECT_EQ(Look(g.Sheet, first + 1, 3), (CellLook{{}, u"S2"_qs, 6}));
             EXPECT_EQ(g.Sheet.GetRows(), first + 2);
         }},
        {"no spacer row without the foot option", {},
         [](TWizardSettings &s) { s.SignatureAtFoot = false; },
         [](Generated &g, const TWizardSettings &) {
             EXPECT_EQ(g.Sheet.CellByName(Spacer), nullptr);
             // With no spacer between them, the signatures follow the conclusion's content
             // directly.
             EXPECT_EQ(g.RowNamed(u"S0"_qs), g.RowNamed(u"Hint"_qs) + 1);
         }},
        {"repeated heading, patient block and signature", {},
         [](TWizardSettings &s) {
             s.RepeatHeading = true;
             s.RepeatSignature = true;
         },
         [](Generated &g, const TWizardSettings &) {
             // The two title rows are the hospital's name and the report's name.
             EXPECT_EQ(g.Print.GetTitleRows(), 2);
             // One footer row for each of the three right-aligned signature entries.
             EXPECT_EQ(g.Print.GetFooterRows(), 3);
         }},
        {"repeated patient block replaces the heading's rows", {},
         [](TWizardSettings &s) {
             s.RepeatHeading = true;
             // The repeated rows are counted from the top of the sheet through the separator line:
             // 2 + 2 + 1 = 5. The heading is part of that count and is not added a second time.
             s.RepeatPatient = true;
         },
         [](Generated &g, const TWizardSettings &) { EXPECT_EQ(g.Print.GetTitleRows(), 5); }},
        {"no parameters, no images, landscape", {},
         [](TWizardSettings &s) {
             s.Parameters = false;
             s.Images = false;
             s.Portrait = false;
             s.MarginLeft = QStringLiteral("abc"); // no number: 10
             s.MarginTop = QStringLiteral("25");
         },
         [](Generated &g, const TWizardSettings &s) {
             // With both blocks left out, the findings move up to row 5, directly below the
             // separator line in row 4.
             EXPECT_EQ(Look(g.Sheet, 5, 0), (CellLook{s.FindingsTitle, u"SeeTitle"_qs, 24}));
             EXPECT_EQ(g.Print.GetOrientation(), poLandscape);
             EXPECT_EQ(g.Print.GetPageMargins().Left, 10);
             EXPECT_EQ(g.Print.GetPageMargins().Top, 25);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TWizardSettings s = FixtureSettings(c.spec);
        c.choose(s);
        // Made anew in each round and before the run, so the calls counted below are those of this
        // case alone.
        ScriptedPrompts prompts;
        Generated g;
        ASSERT_NO_THROW(g.Run(s));
        c.check(g, s);
        // The case that must prompt is recognised by its name, so these words have to stay in step
        // with the table above.
        if (std::string(c.name).find("wider than 24") != std::string::npos) {
            ASSERT_EQ(prompts.CallCount(), 1);
            EXPECT_EQ(prompts.LastCall().Text, u"列数大于24，超出了系统所能处理的范围！");
        } else {
            // The streamed text is evaluated only when the check fails, that is, when there was a
            // call to report.
            EXPECT_EQ(prompts.CallCount(), 0) << prompts.LastCall().Text.toStdString();
        }
        // The fitting can be measured only where a spacer row exists and the report holds on one
        // page; the other cases skip this check.
        if (g.Sheet.CellByName(Spacer) && g.Pages() == 1) {
            EXPECT_EQ(g.PagesWithRowDelta(g.RowNamed(Spacer), 6), 2);
        }
    }
}

// A second generation on the same sheet and print component, after one that
// set repeated rows, must not trip over them while the sheet is empty.
TEST(ReportGenerator, SecondGenerationStartsFromNoRepeatedRowsOrColumns)
{
    TWizardSettings s = FixtureSettings();
    s.RepeatPatient = true;
    s.RepeatSignature = true;
    Generated g;
    g.Run(s);
    const int rows = g.Sheet.GetRows();
    // Planted by hand next to the 5 title rows and 3 footer rows left by the first run. Together
    // they claim 40 columns, more than the 24 the sheet will have.
    g.Print.SetTitleColumns(20);
    g.Print.SetFooterColumns(20);
    ASSERT_NO_THROW(g.Run(s));
    EXPECT_EQ(g.Sheet.GetRows(), rows);
    // RepeatPatient alone gives 5: the heading's two rows are included although RepeatHeading is
    // off.
    EXPECT_EQ(g.Print.GetTitleRows(), 5);
    EXPECT_EQ(g.Print.GetFooterRows(), 3);
    EXPECT_EQ(g.Print.GetTitleColumns(), 0);
    EXPECT_EQ(g.Print.GetFooterColumns(), 0);
    // A third run with the options off shows that the counts go back to 0 and are not merely
    // overwritten when an option is on.
    s.RepeatPatient = s.RepeatSignature = false;
    ASSERT_NO_THROW(g.Run(s));
    EXPECT_EQ(g.Print.GetTitleRows(), 0);
}

// Settings that cannot make a page are refused before the sheet is cleared.
TEST(ReportGenerator, InvalidSettingsLeaveTheSheetAsItWas)
{
    QTemporaryDir dir;
    const QString notAPicture = dir.filePath(QStringLiteral("note.png"));
    {
        // The file object lives in a scope of its own, so it is closed and its text written out
        // before a generator reads the file.
        QFile f(notAPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const QString tallPicture = dir.filePath(QStringLiteral("tall.bmp"));
    // Only the size matters, so the pixels are never filled: 1200 rows are more than the 1122
    // pixels of a whole A4 page.
    ASSERT_TRUE(QImage(10, 1200, QImage::Format_RGB32).save(tallPicture, "BMP"));
    // Margins that use up the paper exactly are refused too: 105 + 105 is the full 210 millimetre
    // width of A4. The huge margins are each the largest 32-bit integer, so their sum does not fit
    // in an int.
    const struct
    {
        const char *name;
        std::function<void(TWizardSettings &)> choose;
        bool printer = false; // on a 96-dpi printer: without one every page is portrait A4
    } cases[] = {
        {"no paper", [](TWizardSettings &s) { s.Paper.reset(); }},
        {"paper without a code", [](TWizardSettings &s) { s.Paper = TPaperEntry{u"A4"_qs, 0}; }},
        {"margins wider than the paper", [](TWizardSettings &s) { s.MarginLeft = s.MarginRight = u"105"_qs; }},
        {"margins taller than the paper", [](TWizardSettings &s) { s.MarginTop = u"300"_qs; }},
        {"landscape margins",
         [](TWizardSettings &s) {
             // Turned sideways, A4 is 210 millimetres high, and 105 + 105 leaves nothing. Upright,
             // the same margins would leave 87, so this case depends on the orientation being
             // honoured.
             s.Portrait = false;
             s.MarginTop = s.MarginBottom = u"105"_qs;
         },
         true},
        {"negative margin", [](TWizardSettings &s) { s.MarginRight = u"-5"_qs; }},
        {"huge margins", [](TWizardSettings &s) { s.MarginLeft = s.MarginRight = u"2147483647"_qs; }},
        {"missing picture", [&](TWizardSettings &s) {
             s.Heading = THeadingKind::Picture;
             s.HeadingPicture = dir.filePath(u"missing.png"_qs);
         }},
        {"picture that is none", [&](TWizardSettings &s) {
             s.Heading = THeadingKind::Picture;
             s.HeadingPicture = notAPicture;
         }},
        // What the page count refuses, known before the sheet changes.
        {"margins that leave the footer no room", [](TWizardSettings &s) {
             // 140 + 150 leaves 7 of 297 millimetres, about 26 pixels at 96 dpi.
             s.MarginTop = u"140"_qs;
             s.MarginBottom = u"150"_qs;
             s.RepeatHeading = true;
         }},
        {"heading rows taller than the page", [](TWizardSettings &s) {
             // 27 millimetres remain, about 102 pixels, in which the heading's 45 + 30 pixels have
             // to fit together with the footer lines.
             s.MarginTop = s.MarginBottom = u"135"_qs;
             s.RepeatHeading = true;
         }},
        {"heading and patient rows taller than the page", [](TWizardSettings &s) {
             // 37 millimetres remain, about 140 pixels. The repeated rows take 45 + 30 for the
             // heading, 20 + 20 for the patient block and 3 for the line, 118 in all, before the
             // footer lines.
             s.MarginTop = s.MarginBottom = u"130"_qs;
             s.RepeatPatient = true;
         }},
        {"signature rows taller than the page", [](TWizardSettings &s) {
             s.MarginTop = s.MarginBottom = u"142"_qs;
             // Without footer lines the refusal comes from the signature rows and not from a
             // footer that finds no room.
             s.FooterLines.clear();
             s.RepeatSignature = true;
         }},
        {"a heading picture taller than the page", [&](TWizardSettings &s) {
             s.Heading = THeadingKind::Picture;
             s.HeadingPicture = tallPicture;
             s.RepeatHeading = true;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.printer)
            PrintDevice::Select(std::make_unique<RecordingPrintDevice>(96));
        TWizardSettings s = FixtureSettings();
        c.choose(s);
        Generated g;
        // The size, the text and the two title rows differ from what a generation with these
        // settings would leave, so a sheet cleared too early shows up in the checks after the
        // throw.
        g.Sheet.SetRows(8);
        g.Sheet.SetCols(5);
        g.Sheet.EnsureCell(3, 2)->SetText(u"保留"_qs);
        g.Print.SetTitleRows(2);
        EXPECT_THROW(g.Run(s), Exception);
        EXPECT_EQ(g.Sheet.GetRows(), 8);
        EXPECT_EQ(g.Sheet.GetCols(), 5);
        EXPECT_EQ(Look(g.Sheet, 3, 2).Text, u"保留");
        EXPECT_EQ(g.Print.GetTitleRows(), 2);
        // The checks above do not leave the loop body when they fail, so this line is still
        // reached and the next case starts without a printer.
        PrintDevice::Select(nullptr);
    }
}

// The page count refuses a page without room and repeated rows as tall as
// the page. Validate refuses exactly the settings on which the generation
// would meet such a refusal, with its text (margins beyond the paper with a
// text of their own), and changes nothing meanwhile: not the sheet, not the
// print component, not the printer's paper. What the print component held
// before (another report's custom paper, page columns, sections, repeated
// rows) is replaced by the generation's defaults, and the check measures
// the page the generation makes of them.
TEST(ReportGenerator, ValidateRefusesExactlyWhatTheGenerationWouldFailOn)
{
    QTemporaryDir dir;
    const QString shortPicture = dir.filePath(QStringLiteral("short.bmp"));
    const QString tallPicture = dir.filePath(QStringLiteral("tall.bmp"));
    ASSERT_TRUE(QImage(10, 40, QImage::Format_RGB32).save(shortPicture, "BMP"));
    ASSERT_TRUE(QImage(10, 90, QImage::Format_RGB32).save(tallPicture, "BMP"));
    // The part shared by the refusals over repeated rows; the property's name stands in quotes
    // beside it.
    const QString tooHigh = QStringLiteral("property is too High");
    const QString noPaper = QStringLiteral("页边距设置不正确，纸张上没有可打印的区域");
    // Top and bottom margins in millimetres, near where the page's room
    // runs out (A4 without a printer: 1122 pixels), and beyond the paper.
    const std::pair<const char *, const char *> margins[] = {
        {"10", "10"},   {"60", "60"},   {"110", "110"}, {"120", "125"}, {"128", "128"},
        {"131", "131"}, {"135", "135"}, {"140", "140"}, {"143", "143"}, {"140", "150"}, {"150", "150"}};
    // The sheet the generation rebuilds: its column-title row (printed
    // above a gtGrid sheet's every page) takes room, and its default row
    // height is the last row's after a picture heading.
    const struct
    {
        TGridType Type;
        // 0 leaves the sheet as it was made; lookOf calls the setter only for a positive height.
        int TitleHeight;
        int DefaultRowHeight; // 0: the sheet's own
    } sheets[] = {{gtInvoice, 0, 0}, {gtGrid, 45, 0}, {gtInvoice, 0, 70}};
    const TPaperEntry custom{u"[Custom]"_qs, DMPAPER_USER};
    // Returns a function to be run later, so width and height are captured by value: the
    // parameters are gone by the time it is called.
    const auto customPage = [](int width, int height) {
        return [width, height](TVorPrint &print) {
            print.SetPageSize(DMPAPER_USER);
            print.SetPageWidth(width);
            print.SetPageHeight(height);
        };
    };
    // Sets much that would change the page's room if it survived into the generation: a small
    // landscape paper, three page columns, a 40-line header, ten repeated rows and half-size
    // printing.
    const auto anotherReport = [](TVorPrint &print) {
        print.SetPageSize(DMPAPER_USER);
        print.SetPageWidth(600);
        print.SetPageHeight(900);
        print.SetOrientation(poLandscape);
        print.SetPageMargins(TPageMargins{5, 5, 5, 5});
        print.SetPageColumns(3);
        TTitleParams title = print.GetReportTitle();
        title.Text = u"另一份报告"_qs;
        print.SetReportTitle(title);
        TPageHeaderParams header = print.GetPageHeader();
        header.Text = QStringList(40, u"页眉"_qs).join(u"\r\n"_qs);
        print.SetPageHeader(header);
        print.SetTitleRows(6);
        print.SetFooterRows(4);
        print.SetPrintZoom(50);
    };
    // What the print component holds before the wizard runs, on a printer
    // (a custom paper needs one) or without, with the wizard's paper.
    const struct
    {
        const char *name;
        bool printer;
        TPaperEntry paper;
        // Empty for a component just made; held tests for that before calling it.
        std::function<void(TVorPrint &)> hold;
    } befores[] = {
        {"a component just made, no printer", false, TPaperEntry{u"A4"_qs, 9}, {}},
        {"[Custom] after a custom 100 x 100 mm page", true, custom, customPage(100, 100)},
        {"A4 after another report's settings", true, TPaperEntry{u"A4"_qs, 9}, anotherReport},
    };
    // Counts refusals by kind, with passed counting the rest. The loops below run 3 x 3 x 3 x 8 x
    // 2 x 11 = 4752 combinations.
    QMap<QString, int> refusals;
    int passed = 0;
    for (const auto &before : befores) {
        SCOPED_TRACE(before.name);
        if (before.printer)
            PrintDevice::Select(std::make_unique<RecordingPrintDevice>(96));
        // Applied in the same way to both components of a round, so that Validate and Rebuild
        // start from equal settings.
        const auto held = [&](Generated &g) {
            if (before.hold)
                before.hold(g.Print);
            // The printer holds that paper too, as after a page count.
            g.Print.ApplyPaperSettings();
        };
        for (const auto &look : sheets) {
            for (const QString &picture : {QString(), shortPicture, tallPicture}) {
                // Three switches in one number: 1 repeats the heading, 2 the patient block, 4 the
                // signature. With 5, the heading and the signature repeat.
                for (int repeats = 0; repeats < 8; ++repeats) {
                    for (const bool flowingSignature : {false, true}) {
                        for (const auto &[top, bottom] : margins) {
                            SCOPED_TRACE(testing::Message()
                                         << "sheet " << int(look.Type) << "/" << look.DefaultRowHeight << ", picture "
                                         << picture.toStdString() << ", repeats " << repeats << ", flowing "
                                         << flowingSignature << ", margins " << top << "/" << bottom);
                            TWizardSettings s = FixtureSettings();
                            s.Paper = before.paper;
                            if (!picture.isEmpty()) {
                                s.Heading = THeadingKind::Picture;
                                s.HeadingPicture = picture;
                            }
                            s.RepeatHeading = repeats & 1;
                            s.RepeatPatient = repeats & 2;
                            s.RepeatSignature = repeats & 4;
                            s.SignatureLayout =
                                flowingSignature ? TSignatureLayout::LeftToRight : TSignatureLayout::RightAligned;
                            // The spacer row's fitting meets nothing the first
                            // page count has not met.
                            s.SignatureAtFoot = false;
                            s.MarginTop = QString::fromLatin1(top);
                            s.MarginBottom = QString::fromLatin1(bottom);

                            const auto lookOf = [&](TSheetModel &sheet) {
                                sheet.SetGridType(look.Type);
                                if (look.TitleHeight > 0)
                                    sheet.SetTitleHeight(look.TitleHeight);
                                if (look.DefaultRowHeight > 0)
                                    sheet.SetDefaultRowHeight(look.DefaultRowHeight);
                            };
                            Generated checked;
                            lookOf(checked.Sheet);
                            // Three rows and one text are the witness that Validate left the sheet
                            // alone.
                            checked.Sheet.SetRows(3);
                            checked.Sheet.EnsureCell(1, 0)->SetText(u"保留"_qs);
                            held(checked);
                            // The whole settings block is compared as bytes, which covers more
                            // than a list of getters would.
                            const QByteArray printBefore = checked.Print.SettingsBlock();
                            QString refusal;
                            try {
                                TReportGenerator(checked.Sheet, checked.Print, s).Validate();
                            } catch (const Exception &e) {
                                refusal = e.Message();
                            }
                            EXPECT_EQ(checked.Sheet.GetRows(), 3);
                            EXPECT_EQ(Look(checked.Sheet, 1, 0).Text, u"保留");
                            EXPECT_EQ(checked.Print.SettingsBlock(), printBefore);

                            // A second pair that has never seen Validate, so its outcome cannot
                            // depend on the check it is compared with.
                            Generated built;
                            lookOf(built.Sheet);
                            held(built);
                            QString failure;
                            try {
                                // Rebuild rather than Generate, because the text wanted is the
                                // page count's own. It does not pass through Validate first: for
                                // margins beyond the paper the two texts differ.
                                TReportGenerator(built.Sheet, built.Print, s).Rebuild();
                            } catch (const Exception &e) {
                                failure = e.Message();
                            }
                            // Both must refuse such margins, each with its own text. Elsewhere the
                            // texts must be equal, and two empty ones mean that both accepted the
                            // settings.
                            if (refusal == noPaper)
                                EXPECT_EQ(failure, u"可打印区域太小");
                            else
                                EXPECT_EQ(refusal, failure);
                            // For the repeated-row refusals the key is what stands between the
                            // first and the last quote: one property name, or both with the quotes
                            // between them, as in the lookups below.
                            if (refusal.isEmpty())
                                ++passed;
                            else
                                ++refusals[refusal.contains(tooHigh) ? refusal.section(u'"', 1, -2) : refusal];
                        }
                    }
                }
            }
        }
        PrintDevice::Select(nullptr);
    }
    // Each refusal of the page count was met, and settings close to them
    // passed.
    EXPECT_GT(passed, 200);
    // value returns 0 for a key that is not there and does not insert it, so these lookups leave
    // the number of kinds checked at the end untouched.
    EXPECT_GT(refusals.value(noPaper), 0);
    EXPECT_GT(refusals.value(u"可打印区域太小"_qs), 0);
    EXPECT_GT(refusals.value(u"TitleRows"_qs), 0);
    EXPECT_GT(refusals.value(u"FooterRows"_qs), 0);
    EXPECT_GT(refusals.value(u"TitleRows\" and \"FooterRows"_qs), 0);
    // The five kinds looked up above must be the whole set; a sixth would be a refusal that this
    // test does not know.
    EXPECT_EQ(refusals.size(), 5) << refusals.keys().join(u", ").toStdString();
}

// On a printer the check paginates on the printer's paper, as the
// generation does, and leaves the printer's device mode as it found it.
TEST(ReportGenerator, ValidateLeavesThePrintersPaperAsItWas)
{
    // The device is owned by PrintDevice from here on. The plain pointer is good until another
    // device is selected at the end of the test.
    auto *printer = PrintDevice::Select(std::make_unique<RecordingPrintDevice>(96));
    TDeviceMode mode = printer->DeviceMode();
    // A3 landscape differs from the wizard's A4 portrait in both size and orientation, so a mode
    // left behind by the check would be noticed.
    mode.PaperSize = 8; // A3
    mode.Orientation = DMORIENT_LANDSCAPE;
    // Fields marks which members of the mode are set; here these are the size and the orientation.
    mode.Fields = DM_PAPERSIZE | DM_ORIENTATION;
    printer->SetDeviceMode(mode);
    // Read back from the device, so the later comparison is with what it really holds.
    const TDeviceMode before = printer->DeviceMode();
    // The two values take Validate through both exits: 140 + 10 millimetres leave plenty of room,
    // while 140 + 150 make it throw. The mode has to be restored either way.
    for (const char *bottom : {"10", "150"}) {
        SCOPED_TRACE(bottom);
        TWizardSettings s = FixtureSettings();
        s.MarginTop = u"140"_qs;
        s.MarginBottom = QString::fromLatin1(bottom);
        Generated g;
        try {
            // Whether it throws does not matter in this loop, so the exception is dropped and only
            // the device mode is compared.
            TReportGenerator(g.Sheet, g.Print, s).Validate();
        } catch (const Exception &) {
        }
        EXPECT_EQ(printer->DeviceMode(), before);
    }
    // A4 portrait on the printer: 140 + 150 millimetres leave no room.
    TWizardSettings s = FixtureSettings();
    s.MarginTop = u"140"_qs;
    s.MarginBottom = u"150"_qs;
    Generated g;
    EXPECT_THROW(TReportGenerator(g.Sheet, g.Print, s).Validate(), Exception);
    PrintDevice::Select(nullptr);
}

// Right-aligned signature entries as wide as the sheet have no lead cell
// (a span of 0 would be no span at all); wider ones are clipped by the sheet.
TEST(ReportGenerator, SignatureWithoutRoomForALeadCell)
{
    const struct
    {
        // The lead is what the entry leaves of 24 columns: 24 - 8 - 16 = 0 and 24 - 10 - 16 = -2
        // give no lead cell, while the fallback widths give 24 - 3 - 6 = 15.
        const char *title, *content;
        int lead, titleSpan, contentSpan; // 0: no such cell
    } cases[] = {
        {"8", "16", 0, 8, 16},
        {"10", "16", 0, 10, 14}, // clipped at the sheet's edge
        {"24", "0", 0, 24, 0},
        {"x", "y", 15, 3, 6}, // no numbers: 3 and 6
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        TWizardSettings s = FixtureSettings();
        // With a single entry the signature block is one row, and that row is the sheet's last.
        s.SummaryRows.resize(1);
        s.SummaryRows[0].TitleCols = QString::fromLatin1(c.title);
        s.SummaryRows[0].ContentCols = QString::fromLatin1(c.content);
        Generated g;
        g.Run(s);
        const int row = g.Sheet.GetRows() - 1;
        EXPECT_EQ(Look(g.Sheet, row, c.lead), (CellLook{u"医生0："_qs, {}, c.titleSpan}));
        if (c.lead > 0) {
            EXPECT_EQ(Look(g.Sheet, row, 0), (CellLook{{}, {}, c.lead}));
        }
        if (c.contentSpan > 0) {
            // The content starts where the title ends. For 10 and 16 that is column 10, where just
            // 14 columns are left.
            EXPECT_EQ(Look(g.Sheet, row, c.lead + c.titleSpan), (CellLook{{}, u"S0"_qs, c.contentSpan}));
        } else {
            // A title over all 24 columns leaves no place for the content, so its name must be
            // unknown to the sheet.
            EXPECT_EQ(g.Sheet.CellByName(u"S0"_qs), nullptr);
        }
    }
}

// Print settings under which no second page ever comes end the fitting
// loops after a bounded number of paginations; an error ends them at once.
TEST(ReportGenerator, FittingLoopsAreBoundedAndStopOnAnError)
{
    {
        Generated g;
        // No records: the pagination never makes a page.
        g.Print.OnGetRecordCount = [](TVorPrint *, int &count) { count = 0; };
        g.Print.OnPrintRecord = [](TVorPrint *, int) {};
        ASSERT_NO_THROW(g.Run(FixtureSettings()));
        // Paginations is filled in because Generate returned normally. The 4 allows for page
        // counts made besides the steps of the fitting.
        EXPECT_LE(g.Paginations, TReportGenerator::MaxFitSteps + 4);
        // Giving up on the fitting must not remove the spacer row.
        EXPECT_NE(g.Sheet.CellByName(Spacer), nullptr);
    }
    // Fails the very first pagination, an early one and one far into the fitting.
    for (int failAt : {1, 3, 40}) {
        SCOPED_TRACE(failAt);
        Generated g;
        int calls = 0;
        g.Print.OnPrintFinish = [&](TVorPrint *) {
            // The counter is raised before the comparison, so failAt counts from 1 and the failing
            // call is itself included in calls.
            if (++calls == failAt)
                throw Exception(u"分页失败"_qs);
        };
        try {
            g.Run(FixtureSettings());
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            // The handler's own exception has to come through unchanged, not swallowed or replaced
            // by the generator.
            EXPECT_EQ(e.Message(), u"分页失败");
        }
        // Equal counts mean that no further pagination was finished after the failing one.
        EXPECT_EQ(calls, failAt);
    }
}

// Without a printer the page step offers the fixed papers, each with the
// paper code that gives the page its size.
TEST(PaperList, EntriesWithoutAPrinterCarryTheirPaperCodes)
{
    // Selected explicitly, so the list is the one offered without a printer whatever ran before.
    PrintDevice::Select(nullptr);
    const QList<TPaperEntry> papers = PaperEntries();
    QStringList names;
    for (const TPaperEntry &p : papers)
        names.append(p.PaperName);
    EXPECT_EQ(names, (QStringList{u"A3"_qs, u"A4"_qs, u"A4SMALL"_qs, u"A5"_qs, u"B4"_qs, u"B5"_qs, u"16K"_qs, u"32K"_qs}));
    // Width and height in millimetres, in the same order as the names above; the two lists are
    // matched by index.
    const QSizeF expected[] = {{297, 420}, {210, 297}, {210, 297}, {148, 210}, {257, 364}, {182, 257}, {146, 215}, {97, 151}};
    for (int i = 0; i < papers.size(); ++i) {
        SCOPED_TRACE(papers[i].PaperName.toStdString());
        // QPageSize::id translates a Windows paper code and gives Custom for one it does not know,
        // so the check below catches a wrong code before its size is read.
        const QPageSize::PageSizeId id = QPageSize::id(papers[i].PaperCode);
        ASSERT_NE(id, QPageSize::Custom);
        const QSizeF mm = QPageSize(id).size(QPageSize::Millimeter);
        // One millimetre of tolerance covers rounding in the size tables.
        EXPECT_NEAR(mm.width(), expected[i].width(), 1);
        EXPECT_NEAR(mm.height(), expected[i].height(), 1);
    }
}

// The paper code reaches the page: on a printer, wider paper, wider columns.
TEST(PaperList, PaperCodeSizesTheGeneratedColumns)
{
    // A printer is needed here: without one each page is portrait A4, and the three papers would
    // give equal columns.
    PrintDevice::Select(std::make_unique<RecordingPrintDevice>(96));
    // Larger than a real column width, so the first paper passes the comparison.
    int previous = 1 << 30;
    // The order matters, since each paper must be narrower than the one before: 297, 210, then 148
    // millimetres.
    for (const TPaperEntry &paper : {TPaperEntry{u"A3"_qs, 8}, TPaperEntry{u"A4"_qs, 9}, TPaperEntry{u"A5"_qs, 11}}) {
        SCOPED_TRACE(paper.PaperName.toStdString());
        TWizardSettings s = FixtureSettings();
        s.Paper = paper;
        // Only the column widths are of interest, so the spacer row and its repeated page counts
        // are left out.
        s.SignatureAtFoot = false;
        Generated g;
        g.Run(s);
        EXPECT_LT(g.Sheet.ColWidth(0), previous);
        previous = g.Sheet.ColWidth(0);
        EXPECT_EQ(g.Print.GetPageSize(), paper.PaperCode);
    }
    PrintDevice::Select(nullptr);
}

} // namespace
