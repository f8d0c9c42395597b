#include "WizardFixture.h"

#include <gtest/gtest.h>

QByteArray CatalogueXml(const CatalogueSpec &spec)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ReportField><TitleField>");
    for (int i = 0; i < spec.Patients; ++i)
        xml += QStringLiteral("<F><Item>项%1</Item><Text>标题%1：</Text><Visible>1</Visible><TitleWidth>2</TitleWidth>"
                              "<Width>4</Width><ItemName>P%1</ItemName></F>")
                   .arg(i);
    xml += QStringLiteral("<F><Item>隐藏</Item><Text>隐藏：</Text><Visible>0</Visible><TitleWidth>2</TitleWidth>"
                          "<Width>4</Width><ItemName>Hidden</ItemName></F>");
    xml += QStringLiteral("</TitleField><OtherLabel>"
                          "<L><Item>检查图像</Item><ItemName>Img</ItemName></L>"
                          "<L><Item>检查参数</Item><ItemName>Para</ItemName></L>"
                          "<L><Item>检查所见</Item><ItemName>See</ItemName></L>"
                          "<L><Item>检查提示</Item><ItemName>Hint</ItemName></L>"
                          "<L><Item>手术过程</Item><ItemName>Surg</ItemName></L>"
                          "<L><Item>病理结果</Item><ItemName>Path</ItemName></L>"
                          "</OtherLabel><ParaField>");
    for (int s = 0; s < spec.Sites; ++s)
        for (int p = 0; p < spec.ParametersPerSite; ++p)
            xml += QStringLiteral("<P><SiteName>部位%1</SiteName><Item>M%1_%2</Item><Text>参数%1_%2</Text>"
                                  "<Visible>1</Visible><TitleWidth>2</TitleWidth><Width>2</Width>"
                                  "<ItemID>Q%1_%2</ItemID></P>")
                       .arg(s)
                       .arg(p);
    xml += QStringLiteral("</ParaField><SummaryField>");
    for (int i = 0; i < spec.Signatures; ++i)
        xml += QStringLiteral("<F><Item>签%1</Item><Text>医生%1：</Text><Visible>1</Visible><TitleWidth>3</TitleWidth>"
                              "<Width>6</Width><ItemName>S%1</ItemName></F>")
                   .arg(i);
    xml += QStringLiteral("</SummaryField></ReportField>\n");
    return xml.toUtf8();
}

TFieldCatalogue FixtureCatalogue(const CatalogueSpec &spec)
{
    return TFieldCatalogue::Parse(CatalogueXml(spec));
}

TWizardSettings FixtureSettings(const CatalogueSpec &spec)
{
    return SettingsFromCatalogue(FixtureCatalogue(spec));
}

QList<TFieldRow> WithSeparators(const QList<TFieldRow> &rows)
{
    QList<TFieldRow> out;
    QString site;
    for (const TFieldRow &row : rows) {
        if (row.SiteName != site) {
            site = row.SiteName;
            TFieldRow separator;
            separator.Item = QStringLiteral("分隔符");
            separator.Title = site;
            separator.VisibleText = QStringLiteral("可见");
            separator.TitleCols = row.TitleCols;
            separator.ContentCols = row.ContentCols;
            out.append(separator);
        }
        out.append(row);
    }
    return out;
}

CellLook Look(TSheetModel &sheet, int row, int col)
{
    TCellInfo *cell = sheet.GetCell(row, col);
    EXPECT_NE(cell, nullptr) << "no cell at " << row << "," << col;
    if (!cell)
        return {QStringLiteral("<none>"), {}, 0};
    return {cell->GetText(), cell->GetName(), cell->GetCols()};
}

void PrintTo(const CellLook &look, std::ostream *os)
{
    *os << "{\"" << look.Text.toStdString() << "\", \"" << look.Name.toStdString() << "\", " << look.Cols << "}";
}
