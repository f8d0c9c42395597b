/*
 * Takes wizard settings through the whole chain: a sheet is generated, saved as a template, loaded
 * into a second sheet and print component, compared with the first, then printed to PDF and
 * searched through external tools. The reloaded pair is what gets printed, so a loss in saving can
 * also show up in the PDF. Each case starts from fresh fixture settings and reuses the same two
 * file names in one temporary directory. The PDF device has to be selected before generating and
 * stay selected until the job has run.
 */
#include "ToolOutput.h"
#include "WizardFixture.h"

#include "platform/print/PrintDevice.h"
#include "stream/Template.h"
#include "wizard/ReportGenerator.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The text as a reader compares it: PDF fonts map some ideographs to their
// radical forms, which compatibility normalisation folds back.
// (Kangxi radicals); the simplified radicals it also uses have no such
// folding and are mapped here.
QString Normalised(QString text)
{
    // Each pair is one UTF-16 unit on both sides, so a single QChar holds it.
    static const std::pair<char16_t, char16_t> radicals[] = {
        {u'⺠', u'民'}, {u'⻅', u'见'}, {u'⻚', u'页'}, {u'⻓', u'长'}, {u'⻔', u'门'}, {u'⻋', u'车'},
        {u'⻉', u'贝'}, {u'⻢', u'马'}, {u'⻛', u'风'}, {u'⻜', u'飞'}, {u'⻥', u'鱼'}, {u'⻦', u'鸟'},
        {u'⻰', u'龙'}, {u'⻬', u'齐'}, {u'⻘', u'青'}, {u'⻝', u'食'}, {u'⻣', u'骨'}, {u'⻄', u'西'},
    };
    // This also folds full-width punctuation: "标题0：" becomes "标题0:". Expected texts must therefore
    // pass through this function too before they are searched for.
    text = text.normalized(QString::NormalizationForm_KC);
    for (const auto &[radical, ideograph] : radicals)
        text.replace(QChar(radical), QChar(ideograph));
    // Dropping all white space makes the comparison independent of layout and line breaks: a
    // footer "第 1 页 共 1 页" becomes "第1页共1页".
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Here a is the generated sheet and b the reloaded one; the order matters, because a missing cell
// is judged by what a holds. The size checks come first since the loops index both sheets by a's
// bounds.
void ExpectSameSheet(TSheetModel &a, TSheetModel &b)
{
    ASSERT_EQ(a.GetRows(), b.GetRows());
    ASSERT_EQ(a.GetCols(), b.GetCols());
    for (int r = 0; r < a.GetRows(); ++r) {
        EXPECT_EQ(a.RowHeight(r), b.RowHeight(r)) << "row " << r;
        for (int c = 0; c < a.GetCols(); ++c) {
            TCellInfo *x = a.GetCell(r, c);
            TCellInfo *y = b.GetCell(r, c);
            if (!x || !y) {
                // A cell object without anything to keep need not come back.
                if (x) {
                    EXPECT_TRUE(x->GetText().isEmpty() && x->GetName().isEmpty() && x->GetCols() == 1)
                        << r << "," << c;
                }
                // With either pointer null there is nothing to compare, and the checks below would
                // dereference it.
                continue;
            }
            EXPECT_EQ(Look(a, r, c), Look(b, r, c)) << r << "," << c;
            EXPECT_EQ(x->GetFont(), y->GetFont()) << r << "," << c;
            EXPECT_EQ(x->GetHorAlignment(), y->GetHorAlignment()) << r << "," << c;
            EXPECT_EQ(x->GetCellType(), y->GetCellType()) << r << "," << c;
            EXPECT_EQ(x->GetTopFrame(), y->GetTopFrame()) << r << "," << c;
        }
    }
    for (int c = 0; c < a.GetCols(); ++c)
        EXPECT_EQ(a.ColWidth(c), b.ColWidth(c));
}

// Generated templates are saved, read back unchanged (cells and print
// settings), and print on one page whose texts a PDF reader finds.
TEST(WizardTemplate, SavedReloadedAndPrintedOnOnePage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdftotext/pdfinfo (poppler-utils) not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char *name;
        std::function<void(TWizardSettings &)> choose;
    } cases[] = {
        {"defaults", [](TWizardSettings &) {}},
        {"landscape, titles left, all sections, repeated blocks",
         [](TWizardSettings &s) {
             s.Portrait = false;
             s.ResultTitlePlace = TResultTitlePlace::Left;
             s.Surgery = s.Pathology = true;
             s.RepeatPatient = s.RepeatSignature = true;
             s.AutoParameters = false;
             s.ParameterRows = WithSeparators(s.ParameterRows);
             s.MarginLeft = QStringLiteral("20");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so one case's changes cannot reach the next.
        TWizardSettings s = FixtureSettings();
        c.choose(s);
        const QString vrd = dir.filePath(QStringLiteral("report.vrd"));
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        // Fitted with the printer that prints it.
        PrintDevice::Select(PrintDevice::PdfFile(pdf));
        TSheetModel generated;
        TVorPrint generatedPrint;
        generatedPrint.SetSheet(&generated);
        TReportGenerator(generated, generatedPrint, s).Generate();
        const int spacer = TReportGenerator::FindSpacerRow(generated, s.Keys);
        ASSERT_GT(spacer, 0);
        TTemplateWriter(generated).SaveToFile(vrd);

        TSheetModel sheet;
        TVorPrint print;
        // The reader is given only the sheet, so the print component must be attached before
        // loading for the print settings to reach it.
        print.SetSheet(&sheet);
        ASSERT_TRUE(TTemplateReader(sheet).LoadFromFile(vrd));
        ExpectSameSheet(generated, sheet);
        EXPECT_EQ(print.GetPageSize(), generatedPrint.GetPageSize());
        EXPECT_EQ(print.GetOrientation(), generatedPrint.GetOrientation());
        EXPECT_EQ(print.GetPageMargins().Left, generatedPrint.GetPageMargins().Left);
        EXPECT_EQ(print.GetTitleRows(), generatedPrint.GetTitleRows());
        EXPECT_EQ(print.GetFooterRows(), generatedPrint.GetFooterRows());
        // Compared with the settings themselves, so an error made equally in generating and
        // reloading would still show.
        EXPECT_EQ(print.GetPageFooter().MiddleText, s.FooterLines.join(u"\r\n"));

        print.SetShowProgress(false);
        ASSERT_EQ(print.PageCount(), 1);
        print.RunPrintJob();
        PrintDevice::Select(nullptr);

        const QString info = ToolOutput(QStringLiteral("pdfinfo"), {pdf});
        // The newline right after the 1 keeps counts such as 10 or 12 from matching.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
        // The "-" sends the extracted text to standard output instead of a file.
        const QString text = Normalised(ToolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
        QStringList expected = {s.HospitalName, s.ReportName, s.ParameterTitle, s.ImageTitle, s.FindingsTitle,
                                s.HintTitle, u"超声诊断报告仅供临床参考"_qs, u"第1页共1页"_qs};
        // Titles 0 to 7 belong to the visible patient fields; the hidden one is checked for
        // absence at the end.
        for (int i = 0; i < 8; ++i)
            expected.append(QStringLiteral("标题%1：").arg(i));
        for (int i = 0; i < 3; ++i)
            expected.append(QStringLiteral("医生%1：").arg(i));
        // Surgery and Pathology are switched on together in the cases, so one flag decides for
        // both titles.
        if (s.Surgery)
            expected << s.SurgeryTitle << s.PathologyTitle << u"参数0_0"_qs << u"参数1_2"_qs;
        for (const QString &t : expected)
            EXPECT_TRUE(text.contains(Normalised(t))) << t.toStdString() << " not in " << text.toStdString();
        EXPECT_FALSE(text.contains(u"隐藏"));
    }
}

} // namespace
