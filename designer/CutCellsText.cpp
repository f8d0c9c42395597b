#include "designer/CutCellsText.h"

#include <QStringList>

#include "model/CellRefs.h"
#include "services/workbook/WorkbookExchange.h"

namespace {

// Cells named in a line; a sheet of thousands of them is told by its count.
constexpr int NamedCells = 5;

// What of a cell a part is, as the user knows it.
QString PartName(TCutPart part)
{
    switch (part) {
    case TCutPart::Text:
        return QStringLiteral("文字");
    case TCutPart::Comment:
        return QStringLiteral("批注");
    case TCutPart::Tag:
        return QStringLiteral("标签");
    case TCutPart::Items:
        return QStringLiteral("下拉列表");
    case TCutPart::Mask:
        return QStringLiteral("掩码");
    case TCutPart::LeftText:
        return QStringLiteral("左侧文字");
    case TCutPart::RightText:
        return QStringLiteral("右侧文字");
    case TCutPart::Name:
        return QStringLiteral("名称");
    case TCutPart::FieldName:
        return QStringLiteral("字段名");
    case TCutPart::CheckedValues:
        return QStringLiteral("选中值");
    case TCutPart::FontName:
        return QStringLiteral("字体名");
    case TCutPart::Formula:
    case TCutPart::FormulaCharacters:
    case TCutPart::SheetFormulas:
    case TCutPart::ArrayFormula:
        return QStringLiteral("公式");
    case TCutPart::Merge:
        return QStringLiteral("合并");
    }
    return QString();
}

// The characters kept of the cells of a part: one count when they all
// kept as many, else the fewest and the most.
QString KeptCount(const TCutCells &cut, TCutPart part)
{
    const qint64 least = cut.LeastKept(part), most = cut.MostKept(part);
    return least == most ? QString::number(most) : QStringLiteral("%1 至 %2").arg(least).arg(most);
}

// One line for the cells cut in one part: the first of them by name, how
// many there are, the bound, and what was kept.
QString PartLine(const TCutCells &cut, TCutPart part)
{
    const std::vector<TCutCell> &listed = cut.Listed(part);
    QStringList names;
    for (const TCutCell &cell : listed) {
        if (names.size() == NamedCells)
            break;
        names.append(CellName(cell.Row, cell.Col));
    }
    const qint64 count = cut.Count(part);
    QString cells = QStringLiteral("单元格 ") + names.join(QStringLiteral("、"));
    cells += count > names.size() ? QStringLiteral(" 等 %1 个单元格").arg(count) : QStringLiteral(" ");
    const qint64 limit = listed.front().Limit;
    // Of one cell "its value", of several "their values".
    const QString values = count > 1 ? QStringLiteral("它们的值") : QStringLiteral("它的值");
    switch (part) {
    case TCutPart::Formula:
        return QStringLiteral("%1的公式超过 %2 个字符，保留了%3。").arg(cells).arg(limit).arg(values);
    case TCutPart::FormulaCharacters:
        return QStringLiteral("%1的公式含有工作簿的公式不能保存的字符，保留了%2。").arg(cells, values);
    case TCutPart::SheetFormulas:
        return QStringLiteral("工作表的共享公式展开后超过 %2 个字符，%1的公式没有读入，保留了%3。")
            .arg(cells)
            .arg(limit)
            .arg(values);
    case TCutPart::ArrayFormula:
        return QStringLiteral("%1的公式是数组公式，表格不能计算，保留了%2。").arg(cells, values);
    case TCutPart::Merge:
        return QStringLiteral("工作表的合并区域超过 %2 个，%1的合并没有读入。").arg(cells).arg(limit);
    default:
        // The bound counts a character of two UTF-16 units as two, as the
        // formats do; what was kept is told in characters.
        return QStringLiteral("%1的%2超过了长度上限 %3，只保留了前 %4 个字符。")
            .arg(cells, PartName(part))
            .arg(limit)
            .arg(KeptCount(cut, part));
    }
}

QString CellLines(const TCutCells &cut)
{
    QStringList lines;
    for (int part = 0; part < TCutCells::PartCount; ++part)
        if (cut.Count(TCutPart(part)) > 0)
            lines.append(PartLine(cut, TCutPart(part)));
    return lines.join(u'\n');
}

} // namespace

QString SaveCutText(const QString &path, const TCutCells &cut)
{
    return QStringLiteral("模板已保存到“%1”，但有些单元格的内容太长，模板只保存了一部分：\n%2")
        .arg(path, CellLines(cut));
}

QString ExportCutText(const QString &path, const TCutCells &cut)
{
    return QStringLiteral("已导出到“%1”，但有些单元格的内容工作簿不能完整保存，只保存了一部分：\n%2")
        .arg(path, CellLines(cut));
}

QString ImportCutText(const QString &path, const TCutCells &cut)
{
    return QStringLiteral("工作簿“%1”中有些单元格的内容超出了本程序或工作表的限制，没有全部读入：\n%2\n其余内容已读入。")
        .arg(path, CellLines(cut));
}

namespace {

// "单元格 A1、B2 " or "单元格 A1、B2、C3、D4、E5 等 9 个单元格": the first cells
// of those the damage took, by name.
QString LostCellsName(const std::vector<TWorkbookImportResult::TPlace> &places, qint64 count)
{
    QStringList names;
    for (const TWorkbookImportResult::TPlace &place : places) {
        if (names.size() == NamedCells)
            break;
        names.append(CellName(place.Row, place.Col));
    }
    QString cells = QStringLiteral("单元格 ") + names.join(QStringLiteral("、"));
    cells += count > names.size() ? QStringLiteral(" 等 %1 个单元格").arg(count) : QStringLiteral(" ");
    return cells;
}

} // namespace

QString ImportDamageText(const QString &path, const TWorkbookImportResult &result)
{
    QString text =
        QStringLiteral("工作簿“%1”已损坏，损坏的部分没有读入。\n已读入的内容留在表格中。").arg(path);
    if (result.LostFormulaCount > 0)
        text += QStringLiteral("\n%1的公式因损坏没有读全，没有读入，只保留了读到的值。")
                    .arg(LostCellsName(result.LostFormulas, result.LostFormulaCount));
    if (result.LostValues.Count > 0)
        text += QStringLiteral("\n%1的值因损坏没有读全，没有读入。")
                    .arg(LostCellsName(result.LostValues.Places, result.LostValues.Count));
    if (result.LostComments.Count > 0)
        text += QStringLiteral("\n%1的批注因损坏没有读全，没有读入。")
                    .arg(LostCellsName(result.LostComments.Places, result.LostComments.Count));
    return text;
}
