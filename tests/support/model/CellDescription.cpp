#include "support/model/CellDescription.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QStringList>

#include "model/SheetModel.h"
#include "platform/picture/Picture.h"
#include "support/model/Consistency.h"

QString DescribeStyleRecord(const TCellRec &r)
{
    QStringList f;
    for (const qint64 v : {qint64(r.CellFlags),
                           qint64(r.CellFormat),
                           qint64(r.CellStyle),
                           qint64(r.BackColor),
                           qint64(r.BiasColor),
                           qint64(r.RightFrameColor),
                           qint64(r.LeftFrameColor),
                           qint64(r.TopFrameColor),
                           qint64(r.BottomFrameColor),
                           qint64(r.TransparentColor),
                           qint64(r.MaxLength),
                           qint64(r.Rows),
                           qint64(r.Cols),
                           qint64(r.MergeMasterCol),
                           qint64(r.MergeMasterRow),
                           qint64(r.ItemIndex),
                           qint64(r.ImageIndex),
                           qint64(r.FontAngle),
                           qint64(r.VerticalTextSpace),
                           qint64(r.TabNextRow),
                           qint64(r.TabNextCol),
                           qint64(r.ComboItemHeight),
                           qint64(r.TextLMargin),
                           qint64(r.TextTMargin),
                           qint64(r.TextRMargin),
                           qint64(r.TextBMargin),
                           qint64(r.GraphicLMargin),
                           qint64(r.GraphicTMargin),
                           qint64(r.GraphicRMargin),
                           qint64(r.GraphicBMargin),
                           qint64(r.Cursor),
                           qint64(r.PasswordChar),
                           qint64(r.LeftFrameWidth),
                           qint64(r.BottomFrameWidth),
                           qint64(r.RightFrameWidth),
                           qint64(r.TopFrameWidth),
                           qint64(r.Digits),
                           qint64(r.BiasWidth)})
        f.append(QString::number(v));
    const Variant value = r.Value;
    f << QString::number(int(value.GetKind())) << value.AsWide();
    f << r.GetLeftText() << r.GetRightText() << r.GetName() << r.GetMask() << r.GetTag() << r.GetHint()
      << r.GetValueChecked() << r.GetValueUnChecked() << r.GetFieldName()
      << QString::number(double(r.GetIncrement()), 'g', 20);
    return f.join(u'|');
}

QString DescribeCell(TCellInfo &cell)
{
    QStringList d;
    d << cell.GetStoredText() << QString::number(cell.IsInFormulaList()) << QString::number(cell.HasStyle());
    if (cell.HasStyle())
        d << DescribeStyleRecord(*cell.GetStyleRecord());
    if (const FontData *font = cell.OwnFont())
        d << font->Name << QString::number(font->Size) << QString::number(font->Charset) << QString::number(font->Color)
          << QString::number(font->Style) << QString::number(font->Pitch) << QString::number(font->Orientation);
    else
        d << QStringLiteral("no font");
    d << (cell.OwnItems() ? cell.OwnItems()->join(u',') : QStringLiteral("no items"));
    d << (cell.OwnGraphic() ? QString::fromLatin1(cell.OwnGraphic()->Bytes().toHex()) : QStringLiteral("no picture"));
    d << (cell.HasRichText() ? QString::fromLatin1(cell.GetRichText()) : QStringLiteral("no rich text"));
    d << QString::number(cell.GetLoading()) << QString::number(cell.GetUserData());
    return d.join(u'\n');
}

namespace {

QList<QPoint> ListedFormulas(const TSheetModel &sheet)
{
    QList<QPoint> cells;
    for (int i = 0; i < sheet.Formulas().Cells().GetCount(); ++i)
        cells.append(QPoint(sheet.Formulas().Cells().Get(i)->GetCol(), sheet.Formulas().Cells().Get(i)->GetRow()));
    return cells;
}

QStringList Lines(const TSheetAxis &axis)
{
    QStringList lines;
    for (int i = 0; i < axis.Count(); ++i) {
        const TAxisLine &line = axis.Line(i);
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(line.Size)
                     .arg(line.StoredSize)
                     .arg(line.Units, 0, 'g', 17)
                     .arg(line.SavedUnits, 0, 'g', 17)
                     .arg(line.Visible)
                     .arg(axis.Edge(i));
    }
    return lines;
}

} // namespace

void ExpectSameSheets(TSheetModel &actual, TSheetModel &expected, const std::string &where)
{
    ExpectConsistent(actual);
    ASSERT_EQ(actual.GetRows(), expected.GetRows()) << where;
    ASSERT_EQ(actual.GetCols(), expected.GetCols()) << where;
    for (int r = 0; r < actual.GetRows(); ++r) {
        for (int c = 0; c < actual.GetCols(); ++c) {
            TCellInfo *a = actual.GetCell(r, c);
            TCellInfo *e = expected.GetCell(r, c);
            ASSERT_EQ(a == nullptr, e == nullptr) << where << " cell " << r << "," << c;
            if (a) {
                EXPECT_EQ(DescribeCell(*a), DescribeCell(*e)) << where << " cell " << r << "," << c;
            }
        }
    }
    EXPECT_EQ(Lines(actual.RowAxis()), Lines(expected.RowAxis())) << where;
    EXPECT_EQ(Lines(actual.ColAxis()), Lines(expected.ColAxis())) << where;
    EXPECT_EQ(ListedFormulas(actual), ListedFormulas(expected)) << where;
    EXPECT_EQ(MergeRanges(actual), MergeRanges(expected)) << where;
}
