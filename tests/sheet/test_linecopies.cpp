// Rows and columns inserted or appended with the formats of their
// neighbours copied: the copy reaches whoever follows the cells' events as
// one bulk change, and the rich-text conversions of the first new line serve
// the others. Sheets of rich text, formulas, amounts, names, merges and pick
// lists come out of every insert and delete as they do with every conversion
// made by a control, and consistent.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "model/CellInfo.h"
#include "richtext/CellRichEdit.h"
#include "sheet/VorGrids.h"
#include "support/GridConsistency.h"
#include "support/model/CellDescription.h"

namespace {

// The real rich-text control, counting the conversions asked of it.
class CountingRichEdit : public ICellRichEdit
{
public:
    explicit CountingRichEdit(int &conversions) : m_conversions(conversions) {}
    void SetDefaultFont(const FontData &font) override { m_edit.SetDefaultFont(font); }
    void SetPlainText(const QString &text) override { m_edit.SetPlainText(text); }
    QString PlainText() const override
    {
        ++m_conversions;
        return m_edit.PlainText();
    }
    QByteArray SaveRtf() const override
    {
        ++m_conversions;
        return m_edit.SaveRtf();
    }
    void LoadRtf(const QByteArray &rtf) override { m_edit.LoadRtf(rtf); }
    int MeasureHeight(int width) override { return m_edit.MeasureHeight(width); }
    void Draw(Canvas &canvas, const QRect &box, bool wordWrap) override { m_edit.Draw(canvas, box, wordWrap); }

private:
    TCellRichEdit m_edit;
    int &m_conversions;
};

struct CountingRichEditInstalled
{
    int Conversions = 0;
    CountingRichEditInstalled()
    {
        TSheetModel::SetCellRichEditFactory([this] { return std::make_unique<CountingRichEdit>(Conversions); });
    }
    ~CountingRichEditInstalled() { TSheetModel::SetCellRichEditFactory(nullptr); }
    CountingRichEditInstalled(const CountingRichEditInstalled &) = delete;
    CountingRichEditInstalled &operator=(const CountingRichEditInstalled &) = delete;
};

FontData Font(const char16_t *name, int size, TFontStyles style)
{
    FontData font;
    font.Name = QString::fromUtf16(name);
    font.Size = size;
    font.Style = style;
    return font;
}

// 6 x 6 sheets whose rows 1 and 2 (and columns) hold one kind of content.
void RichTexts(TVorGrid &grid)
{
    for (int r = 1; r <= 2; ++r) {
        for (int c = 0; c < 5; ++c) {
            TCellInfo &cell = *grid.EnsureCell(r, c);
            if (c % 2 == 0)
                cell.SetFont(Font(c == 0 ? u"黑体" : u"Arial", 10 + c, c == 2 ? fsBold : 0));
            cell.SetCellType(ctRichEdit);
            cell.SetText(QStringLiteral("富文本 %1-%2").arg(r).arg(c));
        }
    }
    grid.GetCell(2, 3)->SetRichTextBytes(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b bold\\b0 plain}"));
    grid.EnsureCell(1, 4)->SetBackColor(clYellow);
    // Rich text given as it is: these cells have no font of their own.
    for (int r = 1; r <= 2; ++r) {
        TCellInfo &cell = *grid.EnsureCell(r, 5);
        cell.SetCellType(ctRichEdit);
        cell.SetRichTextBytes(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 given}"));
    }
}

void FormulasAndAmounts(TVorGrid &grid)
{
    const TValueType types[] = {vtCurrency, vtChineseCurrency, vtChineseLongCurr, vtChineseShortCurr, vtPercent};
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 5; ++c) {
            TCellInfo &cell = *grid.EnsureCell(r, c);
            if (c == 4) {
                cell.SetText(QStringLiteral("=A%1+B%1*C%2").arg(r + 1).arg(qMin(r + 2, 6)));
            } else {
                cell.SetValueType(types[(r + c) % 5]);
                cell.SetText(QString::number(1234.5 + r * 10 + c));
            }
        }
    }
    grid.EnsureCell(5, 0)->SetText(QStringLiteral("=SUM(A1:D5)"));
}

void NamesAndMerges(TVorGrid &grid)
{
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c)
            grid.EnsureCell(r, c)->SetText(QStringLiteral("%1,%2").arg(r).arg(c));
    grid.GetCell(2, 0)->SetName(QStringLiteral("PatientName"));
    grid.GetCell(1, 3)->SetName(QStringLiteral("ExamDate"));
    grid.MergeCells(1, 1, 3, 2);
    grid.MergeCells(2, 3, 2, 4);
    grid.MergeCells(0, 0, 0, 4);
    grid.GetCell(2, 3)->SetBottomFrame(true);
    grid.GetCell(2, 3)->SetBottomFrameWidth(3);
}

void PickListsAndFrames(TVorGrid &grid)
{
    for (int r = 1; r <= 2; ++r) {
        for (int c = 0; c < 5; ++c) {
            TCellInfo &cell = *grid.EnsureCell(r, c);
            cell.SetCellType(c % 2 ? ctCombo : ctRadioButton);
            cell.SetItems({QStringLiteral("正常"), QStringLiteral("异常"), QString()});
            cell.SetText(c == 1 ? QStringLiteral("异常") : QString());
            cell.SetLeftFrame(true);
            cell.SetTopFrameColor(clRed);
            cell.SetRightFrameWidth(2);
        }
    }
}

struct SheetCase
{
    const char *Name;
    std::function<void(TVorGrid &)> Fill;
};

const SheetCase Sheets[] = {
    {"rich text", RichTexts},
    {"formulas and amounts", FormulasAndAmounts},
    {"names and merges", NamesAndMerges},
    {"pick lists and frames", PickListsAndFrames},
};

struct LineCase
{
    const char *Name;
    std::function<void(TVorGrid &)> Change;
};

const LineCase Changes[] = {
    {"insert 5 rows at 3", [](TVorGrid &g) { g.InsertRows(3, 5, true); }},
    {"insert 3 rows at 2", [](TVorGrid &g) { g.InsertRows(2, 3, true); }},
    {"insert 1 row at the top", [](TVorGrid &g) { g.InsertRows(0, 1, true); }},
    {"insert 3 rows at the top", [](TVorGrid &g) { g.InsertRows(0, 3, true); }},
    {"insert 2 rows unformatted", [](TVorGrid &g) { g.InsertRows(2, 2, false); }},
    {"append 4 rows", [](TVorGrid &g) { g.AppendRows(4, true); }},
    {"insert 3 columns at 2", [](TVorGrid &g) { g.InsertCols(2, 3); }},
    {"insert 2 columns at the left", [](TVorGrid &g) { g.InsertCols(0, 2); }},
    {"append 3 columns", [](TVorGrid &g) { g.AppendCols(3, true); }},
    {"delete row 2", [](TVorGrid &g) { g.DeleteRow(2); }},
    {"delete rows 1 to 3", [](TVorGrid &g) { g.Model().DeleteRows(1, 3); }},
    {"delete column 1", [](TVorGrid &g) { g.DeleteCol(1); }},
};

void MakeSheet(TVorGrid &grid, const SheetCase &sheet)
{
    grid.SetCols(6);
    grid.SetRows(6);
    sheet.Fill(grid);
}

} // namespace

TEST(LineCopies, SheetsComeOutAsWithEveryConversionMadeByAControl)
{
    CountingRichEditInstalled installed;
    for (const SheetCase &sheet : Sheets) {
        for (const LineCase &change : Changes) {
            const std::string where = std::string(sheet.Name) + ", " + change.Name;
            TVorGrid remembered;
            TVorGrid converted;
            MakeSheet(remembered, sheet);
            MakeSheet(converted, sheet);
            converted.Model().RichTextMemo().SetEnabled(false);
            change.Change(remembered);
            change.Change(converted);
            ExpectConsistent(remembered);
            ExpectSameSheets(remembered.Model(), converted.Model(), where);
            // And again over the lines the first change made.
            change.Change(remembered);
            change.Change(converted);
            ExpectConsistent(remembered);
            ExpectSameSheets(remembered.Model(), converted.Model(), where + ", twice");
        }
    }
}

// Every new line copies the same template cells: the controls convert them
// for the first line only, however many lines come.
TEST(LineCopies, RichTextTemplatesAreConvertedOnceWhateverTheCount)
{
    struct Case
    {
        const char *Name;
        std::function<void(TVorGrid &, int count)> Insert;
    };
    const Case cases[] = {
        {"insert rows", [](TVorGrid &g, int count) { g.InsertRows(3, count, true); }},
        {"append rows", [](TVorGrid &g, int count) { g.AppendRows(count, true); }},
        {"insert columns", [](TVorGrid &g, int count) { g.InsertCols(2, count); }},
        {"append columns", [](TVorGrid &g, int count) { g.AppendCols(count, true); }},
    };
    for (const Case &c : cases) {
        int conversions[2] = {};
        const int counts[2] = {1, 40};
        for (int i = 0; i < 2; ++i) {
            CountingRichEditInstalled installed;
            TVorGrid grid;
            grid.SetCols(5);
            grid.SetRows(6);
            // Every cell of the sheet is a rich-text cell: the template line
            // is one whichever way lines are added.
            for (int r = 0; r < 6; ++r) {
                for (int col = 0; col < 5; ++col) {
                    TCellInfo &cell = *grid.EnsureCell(r, col);
                    cell.SetCellType(ctRichEdit);
                    cell.SetText(QStringLiteral("文本%1%2").arg(r).arg(col));
                }
            }
            installed.Conversions = 0;
            c.Insert(grid, counts[i]);
            conversions[i] = installed.Conversions;
            ExpectConsistent(grid);
        }
        EXPECT_GT(conversions[0], 0) << c.Name;
        EXPECT_EQ(conversions[1], conversions[0]) << c.Name;
    }
}

// The owner of a sheet that reloads a page at every cell event (the
// designer's inspector) hears a format copy as one bulk change, with the
// cells' events inside it: it catches up once, and still hears that the
// cells changed.
TEST(LineCopies, CopiedFormatsReachTheCellEventsInOneBulkChange)
{
    struct Case
    {
        const char *Name;
        std::function<void(TVorGrid &)> Change;
        int BulkChanges;
    };
    const Case cases[] = {
        {"insert rows", [](TVorGrid &g) { g.InsertRows(2, 3, true); }, 1},
        {"append rows", [](TVorGrid &g) { g.AppendRows(2, true); }, 1},
        {"insert columns", [](TVorGrid &g) { g.InsertCols(1, 2); }, 1},
        {"append columns", [](TVorGrid &g) { g.AppendCols(2, true); }, 1},
        {"insert rows unformatted", [](TVorGrid &g) { g.InsertRows(2, 3, false); }, 0},
        {"delete a row", [](TVorGrid &g) { g.DeleteRow(2); }, 0},
    };
    for (const Case &c : cases) {
        TVorGrid grid;
        grid.SetCols(4);
        grid.SetRows(5);
        for (int r = 0; r < 5; ++r) {
            for (int col = 0; col < 4; ++col) {
                // Cells with a look of their own: the new lines copy it.
                TCellInfo *cell = grid.EnsureCell(r, col);
                cell->SetText(QStringLiteral("x%1%2").arg(r).arg(col));
                cell->SetBackColor(clYellow);
            }
        }
        int bulkChanges = 0;
        bool inBulk = false;
        int events = 0;
        int eventsOutside = 0;
        grid.BulkChange = [&](const std::function<void()> &change) {
            ++bulkChanges;
            inBulk = true;
            change();
            inBulk = false;
        };
        const auto heard = [&](TObject *, int, int) {
            ++events;
            eventsOutside += !inBulk;
        };
        grid.OnChange = heard;
        grid.OnUpdateData = heard;
        c.Change(grid);
        EXPECT_EQ(bulkChanges, c.BulkChanges) << c.Name;
        EXPECT_EQ(eventsOutside, 0) << c.Name;
        if (c.BulkChanges > 0) {
            EXPECT_GT(events, 0) << c.Name;
        }
        ExpectConsistent(grid);
    }
}
