#include "designer/CutCellsText.h"

#include <QStringList>

#include "model/CellRefs.h"

namespace {

// Cells named in a line; a sheet of thousands of them is told by its count.
constexpr int NamedCells = 5;

// One line for the cells cut in one part: the first of them by name, how
// many there are, and the limit.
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
    switch (part) {
    case TCutPart::Text:
        return QStringLiteral("%1的文字超过 %2 个字符，只保留了前 %2 个字符。").arg(cells).arg(limit);
    case TCutPart::Comment:
        return QStringLiteral("%1的批注超过 %2 个字符，只保留了前 %2 个字符。").arg(cells).arg(limit);
    case TCutPart::Formula:
        return QStringLiteral("%1的公式超过 %2 个字符，只保留了前 %2 个字符。").arg(cells).arg(limit);
    case TCutPart::SheetFormulas:
        return QStringLiteral("工作表的公式合计超过 %2 个字符，%1的公式没有读入，只读入了它们的值。")
            .arg(cells)
            .arg(limit);
    }
    return cells;
}

QString CellLines(const TCutCells &cut)
{
    QStringList lines;
    for (const TCutPart part : {TCutPart::Text, TCutPart::Comment, TCutPart::Formula, TCutPart::SheetFormulas})
        if (cut.Count(part) > 0)
            lines.append(PartLine(cut, part));
    return lines.join(u'\n');
}

} // namespace

QString SaveCutText(const QString &path, const TCutCells &cut)
{
    return QStringLiteral("模板已保存到“%1”，但有些单元格的文字太长，模板只保存了一部分：\n%2")
        .arg(path, CellLines(cut));
}

QString ExportCutText(const QString &path, const TCutCells &cut)
{
    return QStringLiteral("已导出到“%1”，但有些单元格的内容太长，工作簿只保存了一部分：\n%2")
        .arg(path, CellLines(cut));
}

QString ImportCutText(const QString &path, const TCutCells &cut)
{
    return QStringLiteral("工作簿“%1”中有些单元格的内容超出了长度限制，只读入了一部分：\n%2\n其余内容已读入。")
        .arg(path, CellLines(cut));
}
