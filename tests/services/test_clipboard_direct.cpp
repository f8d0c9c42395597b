// Pasted cell blocks read straight into new cells against the same blocks
// read through the cells' setters: blocks copied from generated sheets (every
// kind of value, lines and frames of every width, colour and pen on every
// side, cells without a style record, merges, pictures, pick lists, names),
// some with holes, some with their records shuffled so that neighbours
// disagree about the side they share (as only a hand-made block does),
// pasted into generated sheets (column defaults, units, cells around the
// target and inside it, near the sheet's edges) must give the same sheet
// both ways, down to every field of every style record: the edge flags and
// the table-edge marks that a thinned or removed thick frame leaves for the
// next repaint included.

#include <gtest/gtest.h>

#include <QtEndian>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/picture/Picture.h"
#include "richtext/CellRichEdit.h"
#include "services/clipboard/CellBlock.h"
#include "stream/CellRecord.h"
#include "support/model/CellDescription.h"
#include "support/model/RandomCells.h"
#include "support/model/Consistency.h"
#include "support/model/PictureBytes.h"

namespace {

// Lines and frames on some sides: thick frames, frames thinned again, lines
// switched off, colours and pens.
void DecorateEdges(TCellInfo &cell, Random &random)
{
    if (random.Chance(25))
        cell.SetLeftFrame(true);
    if (random.Chance(25))
        cell.SetTopFrame(true);
    if (random.Chance(25))
        cell.SetRightFrame(true);
    if (random.Chance(25))
        cell.SetBottomFrame(true);
    if (random.Chance(20))
        cell.SetLeftFrameWidth(1 + random.Below(3));
    if (random.Chance(20))
        cell.SetTopFrameWidth(1 + random.Below(3));
    if (random.Chance(20))
        cell.SetRightFrameWidth(1 + random.Below(3));
    if (random.Chance(20))
        cell.SetBottomFrameWidth(1 + random.Below(3));
    if (random.Chance(15))
        cell.SetRightLine(false);
    if (random.Chance(15))
        cell.SetBottomLine(false);
    if (random.Chance(10))
        cell.SetTopLine(false);
    if (random.Chance(15))
        cell.SetRightFrameColor(clRed);
    if (random.Chance(15))
        cell.SetTopFrameColor(TColor(0x00FF00));
    if (random.Chance(10))
        cell.SetBottomFrameStyle(psDash);
    if (random.Chance(10))
        cell.SetLeftFrameStyle(psDot);
}

// One cell with a random mix of values; the kinds a paste leaves to the
// setters (merges aside) come about once in `rare` cells.
void Decorate(TSheetModel &sheet, TCellInfo &cell, Random &random, int rare)
{
    cell.SetText(SomeText(random));
    if (random.Chance(40))
        cell.SetBackColor(TColor(random.Below(0x1000000)));
    if (random.Chance(30))
        cell.SetHorAlignment(TAlignment(random.Below(3)));
    if (random.Chance(20))
        cell.SetValueType(TValueType(random.Below(ValueTypeCount)));
    if (random.Chance(15))
        cell.SetDigits(random.Below(5));
    if (random.Chance(10))
        cell.SetCellType(random.Chance(50) ? ctCheckBox : ctDate);
    if (random.Chance(20)) {
        FontData font = sheet.GetFont();
        font.Size = 8 + random.Below(10);
        font.Style = random.Below(16);
        cell.SetFont(font);
    }
    if (random.Chance(15))
        cell.SetTag(QStringLiteral("t%1").arg(random.Below(3)));
    if (random.Chance(10))
        cell.SetMask(random.Chance(50) ? QStringLiteral("999") : QString());
    if (random.Chance(10))
        cell.SetHint(QStringLiteral("说明"));
    if (random.Chance(10))
        cell.SetChecked(true);
    if (random.Chance(10))
        cell.SetIncrement(0.5L);
    if (random.Chance(10))
        cell.SetAutoHeight(true);
    if (random.Chance(5))
        cell.SetCtl3D(true);
    if (random.Chance(5))
        cell.SetTabNextRow(random.Below(4));
    DecorateEdges(cell, random);
    if (random.Below(rare) != 0)
        return;
    switch (random.Below(6)) {
    case 0:
        cell.SetItems({QStringLiteral("a"), QStringLiteral("b")});
        break;
    case 1:
        cell.SetName(QStringLiteral("N%1").arg(random.Below(1000)));
        break;
    case 2:
        cell.SetLeftText(QStringLiteral("左"));
        break;
    case 3:
        cell.SetRichTextBytes(QByteArray("{\\rtf1 r}"));
        break;
    case 4: {
        Picture picture;
        picture.LoadFromBytes(BitmapBytes(4, 3));
        cell.SetGraphic(picture);
        break;
    }
    default:
        cell.SetCellType(ctRichEdit);
        break;
    }
}

// Column defaults the new cells start from.
void DecorateColumns(TSheetModel &sheet, Random &random, bool richColumns)
{
    for (int c = 0; c < sheet.GetCols(); ++c) {
        TVorColumn &column = *sheet.GetColumn(c);
        if (random.Chance(30))
            column.SetTag(QStringLiteral("t1"));
        if (random.Chance(20))
            column.SetMask(QStringLiteral("999"));
        if (random.Chance(20))
            column.SetHorAlignment(taRightJustify);
        if (random.Chance(20))
            column.SetValueType(vtCurrency);
        if (richColumns && random.Chance(5))
            column.SetCellType(random.Chance(50) ? ctRichEdit : ctCombo);
    }
}

// A block copied from a generated sheet; `rare` as for Decorate.
QByteArray CopiedBlock(Random &random, int rare)
{
    TSheetModel sheet;
    sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, false));
    sheet.SetRows(3 + random.Below(6));
    sheet.SetCols(2 + random.Below(5));
    DecorateColumns(sheet, random, false);
    for (int r = 0; r < sheet.GetRows(); ++r) {
        sheet.SetRowHeight(r, 16 + random.Below(30));
        for (int c = 0; c < sheet.GetCols(); ++c)
            // The others are copied without a style record.
            if (random.Chance(75))
                Decorate(sheet, *sheet.EnsureCell(r, c), random, rare);
    }
    for (int c = 0; c < sheet.GetCols(); ++c)
        sheet.SetColWidth(c, 40 + random.Below(60));
    if (random.Below(rare) == 0)
        sheet.MergeCells(1, 0, 2, 1);
    const int top = random.Below(2);
    const int left = random.Below(2);
    return SaveCellBlock(sheet, top, left, sheet.GetCols() - left - random.Below(2),
                         sheet.GetRows() - top - random.Below(2));
}

// The block with some records left out (length 0), as a block may come.
QByteArray WithHoles(const QByteArray &block, Random &random)
{
    QByteArray out = block.left(21);
    qsizetype at = 21;
    while (at + 4 <= block.size()) {
        const qint32 length = qFromLittleEndian<qint32>(block.constData() + at);
        const QByteArray record = block.mid(at + 4, length);
        at += 4 + length;
        char bytes[4];
        const bool hole = random.Chance(15);
        qToLittleEndian(hole ? 0 : length, bytes);
        out.append(bytes, 4);
        if (!hole)
            out.append(record);
    }
    return out;
}

// The block with its records in another order: neighbours that were never
// side by side, whose lines and frames disagree about the side they share.
QByteArray Shuffled(const QByteArray &block, Random &random)
{
    std::vector<QByteArray> records;
    qsizetype at = 21;
    while (at + 4 <= block.size()) {
        const qint32 length = qFromLittleEndian<qint32>(block.constData() + at);
        records.push_back(block.mid(at, 4 + qMax(0, length)));
        at += 4 + qMax(0, length);
    }
    for (size_t i = records.size(); i > 1; --i)
        std::swap(records[i - 1], records[size_t(random.Below(int(i)))]);
    QByteArray out = block.left(21);
    for (const QByteArray &record : records)
        out.append(record);
    return out;
}

// A sheet to paste into, made alike for any seed.
void MakeTarget(TSheetModel &sheet, quint32 seed, bool cellsInside, bool millimetres)
{
    Random random(seed);
    sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, false));
    sheet.SetDefaultRowHeight(18 + random.Below(12));
    // Most blocks fit; some reach past the last row or column.
    sheet.SetRows(6 + random.Below(8));
    sheet.SetCols(5 + random.Below(7));
    if (millimetres)
        sheet.SetUnitType(utMillimeter);
    DecorateColumns(sheet, random, true);
    // Cells in the first row and column, whose lines and frames reach the
    // cells next to them, around the place the block goes (2, 2 or further
    // in); cells inside it when asked.
    for (int r = 0; r < sheet.GetRows(); ++r)
        for (int c = 0; c < sheet.GetCols(); ++c)
            if ((r == 0 || c == 0 || cellsInside) && random.Chance(40))
                Decorate(sheet, *sheet.EnsureCell(r, c), random, 1000);
    if (random.Chance(30))
        sheet.MergeCells(0, 0, 0, 1);
}

// Pastes the block into two sheets made from one seed, directly and through
// the setters, and compares them; answers how many records went in directly.
int ExpectSamePaste(const QByteArray &block, quint32 targetSeed, int row, int col, bool applySizes, bool cellsInside,
                    bool millimetres, const std::string &where)
{
    TSheetModel direct;
    TSheetModel setters;
    MakeTarget(direct, targetSeed, cellsInside, millimetres);
    MakeTarget(setters, targetSeed, cellsInside, millimetres);
    int readDirectly = -1;
    int readBySetters = -1;
    const bool pastedDirectly =
        LoadCellBlock(direct, block, row, col, applySizes, false, TPasteReading::Direct, &readDirectly);
    const bool pastedBySetters =
        LoadCellBlock(setters, block, row, col, applySizes, false, TPasteReading::Setters, &readBySetters);
    EXPECT_EQ(pastedDirectly, pastedBySetters) << where;
    EXPECT_EQ(readBySetters, 0) << where;
    ExpectSameSheets(direct, setters, where);
    return readDirectly;
}

// The record of a cell of a sheet of its own, styled by `style`.
QByteArray RecordOf(const std::function<void(TCellInfo &)> &style)
{
    TSheetModel sheet;
    sheet.SetRows(1);
    sheet.SetCols(1);
    TCellInfo &cell = *sheet.EnsureCell(0, 0);
    cell.SetText(QStringLiteral("x"));
    style(cell);
    MemoryStream record;
    WriteCellRecord(cell, record);
    return record.Data();
}

// A block of rows x cols records, row by row, put together by hand.
QByteArray BlockOf(int rows, int cols, const std::vector<QByteArray> &records)
{
    QByteArray block("Cells");
    for (const qint32 v : {0, 0, rows - 1, cols - 1}) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        block.append(bytes, 4);
    }
    for (const QByteArray &record : records) {
        char bytes[4];
        qToLittleEndian(qint32(record.size()), bytes);
        block.append(bytes, 4);
        block.append(record);
    }
    return block;
}

// The real rich-text control for every sheet while a test runs: rich-text
// columns turn the texts pasted into them into rich text.
struct RichEditInstalled
{
    RichEditInstalled() { InstallCellRichEditFactory(); }
    ~RichEditInstalled() { TSheetModel::SetCellRichEditFactory(nullptr); }
    RichEditInstalled(const RichEditInstalled &) = delete;
    RichEditInstalled &operator=(const RichEditInstalled &) = delete;
};

} // namespace

TEST(ClipboardDirectPaste, CopiedBlocksPasteAsThroughTheSetters)
{
    RichEditInstalled richText;
    int pastesWithDirectCells = 0;
    int cellsReadDirectly = 0;
    for (quint32 seed = 0; seed < 300; ++seed) {
        Random random(seed);
        // Most blocks hold only the kinds read directly.
        QByteArray block = CopiedBlock(random, seed % 3 == 0 ? 4 : 1000);
        if (random.Chance(25))
            block = WithHoles(block, random);
        if (random.Chance(30))
            block = Shuffled(block, random);
        const bool cellsInside = random.Chance(20);
        const bool millimetres = random.Chance(20);
        const bool applySizes = random.Chance(80);
        const int row = 2 + random.Below(3);
        const int col = 2 + random.Below(3);
        const int direct = ExpectSamePaste(block, seed * 7 + 1, row, col, applySizes, cellsInside, millimetres,
                                           "seed " + std::to_string(seed));
        pastesWithDirectCells += direct > 0;
        cellsReadDirectly += direct;
    }
    // The comparison means something only where the paste did read cells
    // itself.
    EXPECT_GT(pastesWithDirectCells, 120);
    EXPECT_GT(cellsReadDirectly, 1400);
}

// Edges at the block's border reach the cells around it as the setters carry
// them: a cell there takes the side it shares (and is made when the side
// shows something a missing cell does not), a cell inside keeps the side
// its later neighbour gave.
TEST(ClipboardDirectPaste, EdgesReachTheCellsAroundTheBlock)
{
    TSheetModel source;
    source.SetRows(2);
    source.SetCols(2);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            TCellInfo &cell = *source.EnsureCell(r, c);
            cell.SetText(QStringLiteral("%1%2").arg(r).arg(c));
            cell.SetLeftFrame(true);
            cell.SetTopFrame(true);
            cell.SetRightFrame(true);
            cell.SetBottomFrame(true);
            cell.SetRightFrameWidth(3);
        }
    }
    // Inside the block the right cell's left side is thin: the left cell's
    // right side follows it.
    source.GetCell(0, 1)->SetLeftFrameWidth(1);
    const QByteArray block = SaveCellBlock(source, 0, 0, 2, 2);

    struct Case
    {
        const char *Name;
        bool LeftNeighbourExists;
    };
    for (const Case c : {Case{"a cell at the left", true}, Case{"no cell at the left", false}}) {
        TSheetModel direct;
        TSheetModel setters;
        for (TSheetModel *sheet : {&direct, &setters}) {
            sheet->SetRows(5);
            sheet->SetCols(5);
            if (c.LeftNeighbourExists)
                sheet->EnsureCell(1, 0)->SetText(QStringLiteral("left"));
        }
        int readDirectly = 0;
        ASSERT_TRUE(LoadCellBlock(direct, block, 1, 1, true, false, TPasteReading::Direct, &readDirectly));
        ASSERT_TRUE(LoadCellBlock(setters, block, 1, 1, true, false, TPasteReading::Setters));
        EXPECT_EQ(readDirectly, 4) << c.Name;
        ExpectSameSheets(direct, setters, c.Name);

        // The cells around the block carry its outer frames on their side.
        ASSERT_TRUE(direct.GetCell(1, 0) && direct.GetCell(2, 0)) << c.Name;
        EXPECT_TRUE(direct.GetCell(1, 0)->GetRightFrame()) << c.Name;
        EXPECT_TRUE(direct.GetCell(2, 0)->GetRightFrame()) << c.Name;
        ASSERT_TRUE(direct.GetCell(0, 1) && direct.GetCell(3, 2) && direct.GetCell(2, 3)) << c.Name;
        EXPECT_TRUE(direct.GetCell(0, 1)->GetBottomFrame()) << c.Name;
        EXPECT_TRUE(direct.GetCell(3, 2)->GetTopFrame()) << c.Name;
        EXPECT_TRUE(direct.GetCell(2, 3)->GetLeftFrame()) << c.Name;
        EXPECT_EQ(direct.GetCell(2, 3)->GetLeftFrameWidth(), 3) << c.Name;
        // Inside, the shared side is the later cell's.
        EXPECT_EQ(direct.GetCell(1, 1)->GetRightFrameWidth(), 1) << c.Name;
        EXPECT_EQ(direct.GetCell(1, 2)->GetLeftFrameWidth(), 1) << c.Name;
        EXPECT_EQ(direct.GetCell(2, 1)->GetRightFrameWidth(), 3) << c.Name;
        // Nothing reaches further: the diagonal neighbour stays empty.
        EXPECT_EQ(direct.GetCell(0, 0), nullptr) << c.Name;
    }
}

// A block that lands on cells, or holds a record of a kind the setters must
// read, or lands in a rich-text column, is read through the setters whole;
// an empty record is no such record.
TEST(ClipboardDirectPaste, BlocksOverCellsOrWithRareRecordsGoThroughTheSetters)
{
    RichEditInstalled richText;
    TSheetModel source;
    source.SetRows(2);
    source.SetCols(2);
    source.EnsureCell(0, 0)->SetText(QStringLiteral("a"));
    source.EnsureCell(1, 1)->SetText(QStringLiteral("b"));
    const QByteArray plain = SaveCellBlock(source, 0, 0, 2, 2);
    source.EnsureCell(1, 0)->SetItems({QStringLiteral("x")});
    const QByteArray withPickList = SaveCellBlock(source, 0, 0, 2, 2);
    const QByteArray record = RecordOf([](TCellInfo &) {});
    const QByteArray withAHole = BlockOf(2, 2, {record, QByteArray(), record, record});

    struct Case
    {
        const char *Name;
        QByteArray Block;
        bool CellInside;
        bool RichTextColumn;
        int Direct;
    };
    for (const Case &c : {Case{"plain, onto no cell", plain, false, false, 4},
                          Case{"plain, onto a cell", plain, true, false, 0},
                          Case{"plain, with an empty record", withAHole, false, false, 3},
                          Case{"a pick list", withPickList, false, false, 0},
                          Case{"plain, into a rich-text column", plain, false, true, 0}}) {
        TSheetModel direct;
        TSheetModel setters;
        for (TSheetModel *sheet : {&direct, &setters}) {
            sheet->SetRows(4);
            sheet->SetCols(4);
            if (c.CellInside)
                sheet->EnsureCell(2, 2)->SetBackColor(clYellow);
            if (c.RichTextColumn)
                sheet->GetColumn(2)->SetCellType(ctRichEdit);
        }
        int readDirectly = -1;
        ASSERT_TRUE(LoadCellBlock(direct, c.Block, 1, 1, true, false, TPasteReading::Direct, &readDirectly));
        ASSERT_TRUE(LoadCellBlock(setters, c.Block, 1, 1, true, false, TPasteReading::Setters));
        EXPECT_EQ(readDirectly, c.Direct) << c.Name;
        ExpectSameSheets(direct, setters, c.Name);
    }
}


// Two records that disagree about the side they share: through the setters
// the first gives the second cell its side, and the second record then
// thins or removes a thick frame there, which leaves the table-edge mark for
// the next repaint. The direct paste leaves the same marks, and none where
// the two agree.
TEST(ClipboardDirectPaste, NeighboursThatDisagreeAboutTheirSideLeaveTheSettersMarks)
{
    const auto thickRight = [](TCellInfo &cell) {
        cell.SetRightFrame(true);
        cell.SetRightFrameWidth(3);
    };
    const auto thickLeft = [](TCellInfo &cell) {
        cell.SetLeftFrame(true);
        cell.SetLeftFrameWidth(3);
    };
    const auto thickBottom = [](TCellInfo &cell) {
        cell.SetBottomFrame(true);
        cell.SetBottomFrameWidth(3);
    };
    const auto plain = [](TCellInfo &) {};
    struct Case
    {
        const char *Name;
        bool Below; // the second record below the first, else right of it
        std::function<void(TCellInfo &)> First, Second;
        bool Mark; // the second cell's mark on the shared side
    };
    const Case cases[] = {
        {"a thick right frame the next cell has not", false, thickRight, plain, true},
        {"a thick right frame whose line the next cell switches off", false, thickRight,
         [&](TCellInfo &cell) {
             thickLeft(cell);
             cell.SetLeftLine(false);
         },
         true},
        {"a thick bottom frame the cell below thins", true, thickBottom,
         [](TCellInfo &cell) { cell.SetTopFrame(true); }, true},
        // The cell below is made by the width alone: its frame stays off,
        // so only the thinning marks.
        {"a thick bottom width without its frame, thinned below", true,
         [](TCellInfo &cell) { cell.SetBottomFrameWidth(3); }, plain, true},
        {"a thin right frame the next cell makes thick", false, [](TCellInfo &cell) { cell.SetRightFrame(true); },
         thickLeft, false},
        {"two records that agree", false, thickRight, thickLeft, false},
    };
    for (const Case &c : cases) {
        const QByteArray block = c.Below ? BlockOf(2, 1, {RecordOf(c.First), RecordOf(c.Second)})
                                         : BlockOf(1, 2, {RecordOf(c.First), RecordOf(c.Second)});
        TSheetModel direct;
        TSheetModel setters;
        for (TSheetModel *sheet : {&direct, &setters}) {
            sheet->SetRows(4);
            sheet->SetCols(4);
        }
        int readDirectly = 0;
        ASSERT_TRUE(LoadCellBlock(direct, block, 1, 1, true, false, TPasteReading::Direct, &readDirectly));
        ASSERT_TRUE(LoadCellBlock(setters, block, 1, 1, true, false, TPasteReading::Setters));
        EXPECT_EQ(readDirectly, 2) << c.Name;
        const int row = c.Below ? 2 : 1;
        const int col = c.Below ? 1 : 2;
        ASSERT_NE(setters.GetCell(row, col), nullptr) << c.Name;
        const TCellInfo &second = *setters.GetCell(row, col);
        EXPECT_EQ(c.Below ? second.GetTopEdgeMark() : second.GetLeftEdgeMark(), c.Mark) << c.Name;
        ExpectSameSheets(direct, setters, c.Name);
    }
}

// Columns whose cells have frames 3 wide on every side, with the block
// landing in a gap of them: the cells above, below and beside the block, and
// one in a hole of the block, face it with thick frames. A cell the block
// makes starts from the sides a new cell has, whatever its column's cells
// show, and the cells around take the block's sides without a mark; only
// a record that thins a thick frame its neighbour in the block gave it
// leaves one, both ways alike.
TEST(ClipboardDirectPaste, ThickFramedColumnsAroundAndUnderTheBlock)
{
    const auto thick = [](TCellInfo &cell) {
        cell.SetLeftFrame(true);
        cell.SetTopFrame(true);
        cell.SetRightFrame(true);
        cell.SetBottomFrame(true);
        cell.SetLeftFrameWidth(3);
        cell.SetTopFrameWidth(3);
        cell.SetRightFrameWidth(3);
        cell.SetBottomFrameWidth(3);
    };
    const auto thin = [](TCellInfo &cell) {
        cell.SetLeftFrame(true);
        cell.SetTopFrame(true);
        cell.SetRightFrame(true);
        cell.SetBottomFrame(true);
    };
    const auto noLines = [](TCellInfo &cell) {
        cell.SetLeftLine(false);
        cell.SetTopLine(false);
        cell.SetRightLine(false);
        cell.SetBottomLine(false);
    };
    const auto plain = [](TCellInfo &) {};
    struct Case
    {
        const char *Name;
        std::function<void(TCellInfo &)> First, Rest; // the records
        bool Hole; // the block's last record empty, over a thick-framed cell
        int Width; // the frame width the later records give the sides they share
        int Marked; // cells with a table-edge mark
    };
    const Case cases[] = {
        {"plain records", plain, plain, false, 1, 0},
        {"plain records, a hole", plain, plain, true, 1, 0},
        {"thick frames that agree", thick, thick, false, 3, 0},
        {"thick frames that agree, a hole", thick, thick, true, 3, 0},
        {"thin frames", thin, thin, true, 1, 0},
        {"lines switched off", noLines, noLines, true, 1, 0},
        // The second cell of each row and column the first one gave its
        // thick frame thins it.
        {"a thick first record, plain ones after", thick, plain, false, 1, 2},
        {"a thick first record, thin ones after, a hole", thick, thin, true, 1, 2},
    };
    for (const Case &c : cases) {
        const QByteArray first = RecordOf(c.First);
        const QByteArray rest = RecordOf(c.Rest);
        const QByteArray block = BlockOf(2, 2, {first, rest, rest, c.Hole ? QByteArray() : rest});
        TSheetModel direct;
        TSheetModel setters;
        for (TSheetModel *sheet : {&direct, &setters}) {
            sheet->SetRows(6);
            sheet->SetCols(6);
            for (int r = 1; r <= 4; ++r)
                for (int col = 1; col <= 4; ++col)
                    if ((r == 1 || r == 4) != (col == 1 || col == 4))
                        thick(*sheet->EnsureCell(r, col));
            if (c.Hole)
                thick(*sheet->EnsureCell(3, 3));
            // The gap the block lands in: the frames around it stay.
            for (int r = 2; r <= 3; ++r)
                for (int col = 2; col <= 3; ++col)
                    if (!(c.Hole && r == 3 && col == 3))
                        sheet->FreeCell(r, col);
        }
        int readDirectly = 0;
        ASSERT_TRUE(LoadCellBlock(direct, block, 2, 2, true, false, TPasteReading::Direct, &readDirectly));
        ASSERT_TRUE(LoadCellBlock(setters, block, 2, 2, true, false, TPasteReading::Setters));
        EXPECT_EQ(readDirectly, c.Hole ? 3 : 4) << c.Name;
        ExpectSameSheets(direct, setters, c.Name);
        // The cells around take the block's sides, the hole's cell too.
        EXPECT_EQ(direct.GetCell(1, 3)->GetBottomFrameWidth(), c.Width) << c.Name;
        EXPECT_EQ(direct.GetCell(3, 1)->GetRightFrameWidth(), c.Width) << c.Name;
        EXPECT_EQ(direct.GetCell(3, 4)->GetLeftFrameWidth(), c.Hole ? 3 : c.Width) << c.Name;
        if (c.Hole) {
            EXPECT_EQ(direct.GetCell(3, 3)->GetLeftFrameWidth(), c.Width) << c.Name;
        }
        int marked = 0;
        for (int r = 0; r < 6; ++r) {
            for (int col = 0; col < 6; ++col) {
                const TCellInfo *cell = setters.GetCell(r, col);
                marked += cell && cell->HasStyle() &&
                          (cell->GetLeftEdgeMark() || cell->GetTopEdgeMark() || cell->GetRightEdgeMark() ||
                           cell->GetBottomEdgeMark());
            }
        }
        EXPECT_EQ(marked, c.Marked) << c.Name;
    }
}
