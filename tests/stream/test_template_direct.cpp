// Cell records read straight into new cells against the same records read
// through the cells' setters: generated sheets (every kind of cell value,
// merges, pictures, pick lists, names, rich text), saved and then damaged
// byte by byte inside their cell records, must load into the same sheet both
// ways, down to every field of every style record.

#include <gtest/gtest.h>

#include <QtEndian>

#include <functional>

#include "RichTemplateSheet.h"
#include "platform/picture/Picture.h"
#include "stream/Template.h"
#include "stream/TemplateCodec.h"
#include "support/model/CellDescription.h"
#include "support/model/RandomCells.h"

namespace {

// One cell with a random mix of values, rare ones included.
void Decorate(TSheetModel &sheet, TCellInfo &cell, Random &random)
{
    cell.SetText(SomeText(random));
    if (random.Chance(50))
        cell.SetBackColor(TColor(random.Below(0x1000000)));
    if (random.Chance(30))
        cell.SetHorAlignment(TAlignment(random.Below(3)));
    if (random.Chance(20))
        cell.SetValueType(TValueType(random.Below(ValueTypeCount)));
    if (random.Chance(20))
        cell.SetDigits(random.Below(5));
    if (random.Chance(20))
        cell.SetCellType(TCellType(random.Below(CellTypeCount)));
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
    if (random.Chance(5))
        cell.SetItems({QStringLiteral("a"), QStringLiteral("b")});
    if (random.Chance(5))
        cell.SetItemIndex(random.Below(2));
    if (random.Chance(5))
        cell.SetName(QStringLiteral("N%1").arg(random.Below(1000)));
    if (random.Chance(5))
        cell.SetLeftText(QStringLiteral("左"));
    if (random.Chance(4))
        cell.SetRichTextBytes(QByteArray("{\\rtf1 r}"));
    if (random.Chance(3)) {
        Picture picture;
        picture.LoadFromBytes(RichTemplatePicture());
        cell.SetGraphic(picture);
    }
    if (random.Chance(15))
        cell.SetBottomFrame(true);
    if (random.Chance(10))
        cell.SetLeftFrameWidth(1 + random.Below(3));
    if (random.Chance(10))
        cell.SetIncrement(random.Chance(50) ? 0.5L : 1.0L);
    if (random.Chance(10))
        cell.SetChecked(true);
    if (random.Chance(10))
        cell.SetFieldName(QStringLiteral("F"));
    if (random.Chance(10))
        cell.SetValueChecked(QStringLiteral("Y"));
    if (random.Chance(5))
        cell.SetTabNextRow(random.Below(4));
    if (random.Chance(10))
        cell.SetAutoHeight(true);
    if (random.Chance(5))
        cell.SetCtl3D(true);
}

QByteArray RandomSheetBody(quint32 seed)
{
    Random random(seed);
    TSheetModel sheet;
    sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, false));
    sheet.SetRows(4 + random.Below(6));
    sheet.SetCols(2 + random.Below(4));
    // Column defaults the records fill from.
    for (int c = 0; c < sheet.GetCols(); ++c) {
        TVorColumn &column = *sheet.GetColumn(c);
        if (random.Chance(30))
            column.SetTag(QStringLiteral("t1"));
        if (random.Chance(20))
            column.SetMask(QStringLiteral("999"));
        if (random.Chance(20))
            column.SetHorAlignment(taRightJustify);
        if (random.Chance(10))
            column.SetCellType(random.Chance(50) ? ctRichEdit : ctCombo);
    }
    for (int r = 0; r < sheet.GetRows(); ++r)
        for (int c = 0; c < sheet.GetCols(); ++c)
            if (random.Chance(70))
                Decorate(sheet, *sheet.EnsureCell(r, c), random);
    if (random.Chance(40))
        sheet.MergeCells(1, 0, 2, 1);
    // Cells without a style record.
    if (TCellInfo *plain = sheet.GetCell(sheet.GetRows() - 1, 0); !plain)
        sheet.EnsureCell(sheet.GetRows() - 1, 0)->SetText(QStringLiteral("plain"));
    return UnwrapTemplateBody(TTemplateWriter(sheet).SaveToBytes(false, true));
}

// Changes bytes inside the body's cell records, keeping the chunk framing.
QByteArray Damage(QByteArray body, Random &random)
{
    qint64 at = 8;
    const qint32 headerLength = qFromLittleEndian<qint32>(body.constData() + at);
    at += 4 + headerLength;
    while (at + 8 <= body.size()) {
        const qint32 length = qFromLittleEndian<qint32>(body.constData() + at + 4);
        const qint64 payload = at + 8;
        at = payload + length;
        if (length <= 4 || !random.Chance(40))
            continue;
        const int changes = 1 + random.Below(3);
        for (int i = 0; i < changes; ++i) {
            const qint64 offset = payload + 4 + random.Below(length - 4);
            static const uchar values[] = {0x00, 0x01, 0x02, 0x03, 0x05, 0x0F, 0x7F, 0x80, 0xFF};
            body[offset] = char(random.Chance(60) ? values[random.Below(int(std::size(values)))] : random.Below(256));
        }
    }
    return body;
}

// Loads the body directly and through the setters and compares the two;
// returns how many cells the direct load stored without the setters.
int ExpectSameLoad(const QByteArray &body, const std::string &where)
{
    const QByteArray data = WrapTemplateBody(body, false);
    TSheetModel direct;
    TSheetModel setters;
    TTemplateReader directReader(direct);
    TTemplateReader settersReader(setters);
    settersReader.SetDirectCells(false);
    const TTemplateLoadResult directResult = directReader.LoadFromBytes(data);
    const TTemplateLoadResult settersResult = settersReader.LoadFromBytes(data);
    EXPECT_EQ(settersResult.CellsReadDirectly, 0) << where;
    // Damage is told alike whichever way the records went.
    EXPECT_EQ(directResult.Status, settersResult.Status) << where;
    EXPECT_EQ(directResult.Damage, settersResult.Damage) << where;
    EXPECT_EQ(directResult.DamageCount, settersResult.DamageCount) << where;
    EXPECT_EQ(directResult.CellsRead, settersResult.CellsRead) << where;
    if (direct.GetRows() != setters.GetRows() || direct.GetCols() != setters.GetCols()) {
        ADD_FAILURE() << where << ": " << direct.GetRows() << " x " << direct.GetCols() << " against "
                      << setters.GetRows() << " x " << setters.GetCols();
        return directResult.CellsReadDirectly;
    }
    for (int r = 0; r < direct.GetRows(); ++r) {
        for (int c = 0; c < direct.GetCols(); ++c) {
            TCellInfo *a = direct.GetCell(r, c);
            TCellInfo *b = setters.GetCell(r, c);
            EXPECT_EQ(a == nullptr, b == nullptr) << where << " " << r << "," << c;
            if ((a == nullptr) != (b == nullptr))
                return directResult.CellsReadDirectly;
            if (a) {
                EXPECT_EQ(DescribeCell(*a), DescribeCell(*b)) << where << " " << r << "," << c;
            }
        }
    }
    const auto listed = [](const TSheetModel &sheet) {
        QList<QPoint> cells;
        for (int i = 0; i < sheet.Formulas().Cells().GetCount(); ++i)
            cells.append(QPoint(sheet.Formulas().Cells().Get(i)->GetCol(), sheet.Formulas().Cells().Get(i)->GetRow()));
        return cells;
    };
    EXPECT_EQ(listed(direct), listed(setters)) << where;
    EXPECT_EQ(direct.Merges().Count(), setters.Merges().Count()) << where;
    EXPECT_EQ(direct.CheckConsistency(), setters.CheckConsistency()) << where;
    // The operands formulas keep follow texts stored either way.
    direct.RecalcFormulas(true);
    setters.RecalcFormulas(true);
    for (int i = 0; i < direct.Formulas().Cells().GetCount(); ++i) {
        const TCellInfo &a = *direct.Formulas().Cells().Get(i);
        const TCellInfo *b = setters.GetCell(a.GetRow(), a.GetCol());
        EXPECT_TRUE(b && a.GetCellValue() == b->GetCellValue())
            << where << " formula at " << a.GetRow() << "," << a.GetCol();
    }
    EXPECT_EQ(TTemplateWriter(direct).SaveToBytes(false, true), TTemplateWriter(setters).SaveToBytes(false, true))
        << where;
    return directResult.CellsReadDirectly;
}

} // namespace

// Each comparison counts only if the direct load did store cells itself.
TEST(TemplateDirectCells, GeneratedSheetsLoadAsThroughTheSetters)
{
    int loadsWithDirectCells = 0;
    for (quint32 seed = 1; seed <= 120 && !::testing::Test::HasFailure(); ++seed)
        loadsWithDirectCells += ExpectSameLoad(RandomSheetBody(seed), "seed " + std::to_string(seed)) > 0;
    EXPECT_GT(loadsWithDirectCells, 100);
}

TEST(TemplateDirectCells, DamagedRecordsLoadAsThroughTheSetters)
{
    int loadsWithDirectCells = 0;
    for (quint32 seed = 1; seed <= 120 && !::testing::Test::HasFailure(); ++seed) {
        Random random(seed * 7919);
        const QByteArray body = RandomSheetBody(seed);
        for (int round = 0; round < 4; ++round)
            loadsWithDirectCells +=
                ExpectSameLoad(Damage(body, random), "seed " + std::to_string(seed) + " round " + std::to_string(round)) >
                0;
    }
    EXPECT_GT(loadsWithDirectCells, 200);
}

TEST(TemplateDirectCells, TheRichFixtureLoadsAsThroughTheSetters)
{
    TSheetModel sheet;
    BuildRichTemplateSheet(sheet);
    EXPECT_GT(ExpectSameLoad(UnwrapTemplateBody(TTemplateWriter(sheet).SaveToBytes(false, true)), "rich"), 0);
}

// A binding that binds fields may answer for any cell: every record then goes
// through the setters, which ask it.
TEST(TemplateDirectCells, ASheetThatBindsFieldsLoadsThroughTheSetters)
{
    TSheetModel source;
    BuildRichTemplateSheet(source);
    const QByteArray data = TTemplateWriter(source).SaveToBytes(false, true);
    TSheetModel bound;
    bound.SetDataBinding(std::make_shared<TGridDataBinding>());
    const TTemplateLoadResult result = TTemplateReader(bound).LoadFromBytes(data);
    EXPECT_GT(result.CellsRead, 0);
    EXPECT_EQ(result.CellsReadDirectly, 0);
}
