// Saves, exports and imports that keep a cell's content only in part, as
// the other side's format holds no more, tell the user which cells and
// where the limit lay; none of them is damage.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "designer/FrmMain.h"
#include "inspector/InspForm.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "services/workbook/WorkbookReader.h"
#include "sheet/VorGrids.h"
#include "stream/StreamStrings.h"
#include "support/zip/ZipBuilder.h"

namespace {

const bool TestPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

// A one-sheet workbook around the worksheet's body, with the shared strings
// given (<si> items) when there are any.
QByteArray Workbook(const QByteArray &body, const QByteArray &strings = {})
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    TZipBuilder zip;
    zip.Add(QStringLiteral("_rels/.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"r\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.Add(QStringLiteral("xl/workbook.xml"),
            "<workbook xmlns=\"" + main +
                "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<sheets><sheet name=\"S\" r:id=\"r1\"/></sheets></workbook>");
    zip.Add(QStringLiteral("xl/_rels/workbook.xml.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"r1\" Type=\"x/worksheet\" Target=\"worksheets/s.xml\"/>" +
                (strings.isEmpty() ? QByteArray()
                                   : "<Relationship Id=\"r2\" Type=\"x/sharedStrings\" Target=\"strings.xml\"/>") +
                "</Relationships>");
    zip.Add(QStringLiteral("xl/worksheets/s.xml"), "<worksheet xmlns=\"" + main + "\">" + body + "</worksheet>");
    if (!strings.isEmpty())
        zip.Add(QStringLiteral("xl/strings.xml"), "<sst xmlns=\"" + main + "\">" + strings + "</sst>");
    return zip.Bytes();
}

// A sound workbook whose A1 holds 40,000 characters and whose B1 holds
// "=1+1+...+1" of 8,999 characters with its value 4500 (as programs write
// that allow more than the format), and a formula of 8,000 at C1 (of an
// empty cell) shared by C2 to C20, whose references grow from row 10 on.
QByteArray LongWorkbook()
{
    QByteArray shared = "E1";
    while (shared.size() < 8000)
        shared += "+E1";
    QByteArray column;
    for (int row = 2; row <= 20; ++row)
        column += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"C" + QByteArray::number(row) +
                  "\"><f t=\"shared\" si=\"0\"/></c></row>";
    QByteArray sum = "1";
    while (sum.size() < 8998)
        sum += "+1";
    return Workbook("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(40000, 'x') +
                    "</t></is></c><c r=\"B1\"><f>" + sum + "</f><v>4500</v></c><c r=\"C1\"><f t=\"shared\" "
                    "ref=\"C1:C20\" si=\"0\">" +
                    shared + "</f></c></row>" + column + "</sheetData>");
}

// More merges of two cells than the program keeps: two past the limit.
QByteArray ManyMerges()
{
    const int count = int(TReadWorkbook::MaxMerges) + 2;
    QByteArray merges = "<sheetData/><mergeCells>";
    for (int i = 0; i < count; ++i)
        merges += "<mergeCell ref=\"A" + QByteArray::number(i + 1) + ":B" + QByteArray::number(i + 1) + "\"/>";
    return Workbook(merges + "</mergeCells>");
}

TEST(DesignFormCuts, WhatAFileCannotHoldIsToldCellByCell)
{
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    TFrmMain form;
    form.SetSettingsFile(folder.filePath(QStringLiteral("vorlix.ini")));
    form.show();
    const auto trigger = [&](const char *name) { form.Action(QString::fromLatin1(name))->trigger(); };
    TVorGrid &grid = *form.VorGrid1;

    const QString book = folder.filePath(QStringLiteral("long.xlsx"));
    const QString merges = folder.filePath(QStringLiteral("merges.xlsx"));
    for (const auto &[path, bytes] : {std::make_pair(book, LongWorkbook()), std::make_pair(merges, ManyMerges())}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString longSum = QStringLiteral("=1");
    while (longSum.size() < 8999)
        longSum += QStringLiteral("+1");
    const QString pair = QStringLiteral("\U00020000");
    const struct
    {
        const char *Command;
        QString Chosen;
        std::function<void()> Prepare;
        QStringList Says;
    } cases[] = {
        {"menSaveAS", folder.filePath(QStringLiteral("long.vrd")),
         [&] {
             grid.EnsureCell(1, 1)->SetText(QString(MaxStreamTextLength + 5, u'y'));
             // The cut goes before a pair that would straddle it.
             grid.EnsureCell(1, 1)->SetTag(QString(MaxStreamTextLength - 1, u't') + pair);
             grid.EnsureCell(2, 0)->SetItems({QString(MaxStreamTextLength, u'i')});
         },
         {QStringLiteral("模板已保存到"),
          QStringLiteral("单元格 B2 的文字超过了长度上限 4194304，只保留了前 4194304 个字符。"),
          QStringLiteral("单元格 B2 的标签超过了长度上限 4194304，只保留了前 4194303 个字符。"),
          QStringLiteral("单元格 A3 的下拉列表超过了长度上限 4194304，只保留了前 4194304 个字符。")}},
        {"btnExport", folder.filePath(QStringLiteral("out.xlsx")),
         [&] {
             grid.EnsureCell(1, 1)->SetTag(QString());
             grid.EnsureCell(2, 0)->SetItems({});
             grid.EnsureCell(0, 2)->SetText(QString(40000, u'z'));
             grid.EnsureCell(0, 2)->SetHint(QString(40000, u'h'));
             // One character fewer: a pair would straddle the limit.
             grid.EnsureCell(1, 3)->SetText(QString(32766, u'a') + pair + u'b');
             // Its escapes are longer than a cell, its characters are not.
             grid.EnsureCell(0, 3)->SetText(QString(23000, QChar(u'\0')));
             grid.EnsureCell(0, 4)->SetText(longSum);
         },
         {QStringLiteral("已导出到"), QStringLiteral("单元格 C1、B2、D2 的文字超过了长度上限 32767，只保留了前 32766 至 32767 个字符。"),
          QStringLiteral("单元格 C1 的批注超过了长度上限 32767，只保留了前 32767 个字符。"),
          QStringLiteral("单元格 E1 的公式超过 8192 个字符，保留了它的值。")}},
        {"btnImport", book, [] {},
         {QStringLiteral("工作簿“%1”").arg(book),
          QStringLiteral("单元格 A1 的文字超过了长度上限 32767，只保留了前 32767 个字符。"),
          // Of many cells, the first few by name.
          QStringLiteral("单元格 B1、C10、C11、C12、C13 等 12 个单元格的公式超过 8192 个字符，保留了它们的值。")}},
        {"btnImport", merges, [] {},
         {QStringLiteral("工作簿“%1”").arg(merges),
          QStringLiteral("工作表的合并区域超过 65536 个，单元格 A65537、A65538 的合并没有读入。")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Command);
        c.Prepare();
        form.SetModified(false);
        prompts.Reset();
        prompts.AnswerFileName(c.Chosen);
        trigger(c.Command);
        ASSERT_EQ(prompts.CallCount(), 1);
        const ScriptedPrompts::Call &call = prompts.LastCall();
        EXPECT_EQ(call.Caption, QStringLiteral("提示"));
        EXPECT_EQ(call.Flags & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_TRUE(call.Text.startsWith(c.Says.first())) << call.Text.toStdString();
        for (const QString &line : c.Says)
            EXPECT_TRUE(call.Text.contains(line)) << call.Text.toStdString();
        EXPECT_FALSE(call.Text.contains(QStringLiteral("损坏"))) << call.Text.toStdString();
        EXPECT_TRUE(QFileInfo::exists(c.Chosen));
        if (QString::fromLatin1(c.Command) == QLatin1String("btnImport") && c.Chosen == book) {
            // The import took what it could: the cut text, the value of the
            // formula too long to keep, nothing for the cells that shared
            // one and had no value.
            EXPECT_EQ(grid.GetCell(0, 0)->GetText().size(), 32767);
            EXPECT_EQ(grid.GetCell(0, 1)->GetText(), QStringLiteral("4500"));
            EXPECT_EQ(grid.GetCell(9, 2), nullptr);
            EXPECT_TRUE(grid.GetCell(8, 2)->GetText().startsWith(QStringLiteral("=E9+E9+")));
        }
    }
    // The merges past the limit left their cells apart.
    EXPECT_EQ(grid.GetCell(65535, 0)->GetCols(), 2);
    EXPECT_TRUE(grid.GetCell(65536, 0) == nullptr || grid.GetCell(65536, 0)->GetCols() == 1);
    EXPECT_TRUE(form.GetModified());
}

// A damaged workbook's import names the cells whose formula the damage cut
// short (they keep the values read) beside the damage, and tells the cuts
// too; also when the inspector's pages fail to load at the command's end,
// whose error follows what the import found.
TEST(DesignFormCuts, ADamagedImportIsToldWhateverBecomesOfThePagesLoad)
{
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    TFrmMain form;
    form.SetSettingsFile(folder.filePath(QStringLiteral("vorlix.ini")));
    form.show();
    const QString book = folder.filePath(QStringLiteral("damaged.xlsx"));
    {
        QFile file(book);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Workbook("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(40000, 'x') +
                            "</t></is></c><c r=\"B1\"><v>2</v><f>A1*10&#1;0</f></c></row></sheetData>"));
    }
    bool failLoad = false;
    QObject::connect(form.InspectorWindow->cbbObject->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (failLoad)
            throw Exception(QStringLiteral("检查器无法刷新"));
    });
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the pages' load fails" : "the pages load");
        form.SetModified(false);
        prompts.Reset();
        prompts.AnswerFileName(book);
        failLoad = fails;
        form.Action(QStringLiteral("btnImport"))->trigger();
        failLoad = false;
        ASSERT_EQ(prompts.CallCount(), fails ? 3 : 2);
        const ScriptedPrompts::Call damage = prompts.Calls()[0];
        EXPECT_EQ(damage.Flags & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_TRUE(damage.Text.startsWith(QStringLiteral("工作簿“%1”已损坏").arg(book))) << damage.Text.toStdString();
        EXPECT_TRUE(damage.Text.contains(QStringLiteral("单元格 B1 的公式因损坏没有读全"))) << damage.Text.toStdString();
        const ScriptedPrompts::Call cut = prompts.Calls()[1];
        EXPECT_TRUE(cut.Text.contains(QStringLiteral("单元格 A1 的文字超过了长度上限 32767")))
            << cut.Text.toStdString();
        if (fails) {
            EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("检查器无法刷新"));
            EXPECT_EQ(prompts.LastCall().Flags & MB_ICONMASK, MB_ICONERROR);
        }
        EXPECT_EQ(form.VorGrid1->GetCell(0, 1)->GetText(), QStringLiteral("2"));
        EXPECT_TRUE(form.GetModified());
        EXPECT_TRUE(form.GetFileName().isEmpty());
    }
}

// A damaged workbook's import names the cells whose value the damage cut
// short (a text in the cell or among the shared strings: none of it is
// kept), and tells an array formula, which the sheet cannot compute, among
// the cells kept in part: the cell has its value.
TEST(DesignFormCuts, ValuesTheDamageCutAndArrayFormulasAreNamed)
{
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    TFrmMain form;
    form.SetSettingsFile(folder.filePath(QStringLiteral("vorlix.ini")));
    form.show();
    const QString book = folder.filePath(QStringLiteral("cut.xlsx"));
    {
        QFile file(book);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Workbook("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\">"
                            "<f t=\"array\" ref=\"B1\">SUM(A2:A3*2)</f><v>12</v></c><c r=\"C1\" t=\"s\"><v>1</v></c>"
                            "<c r=\"D1\" t=\"inlineStr\"><is><t>Hello World&#1;and the rest</t></is></c></row>"
                            "</sheetData>",
                            "<si><t>whole</t></si><si><t>Hello World&#1;and the rest</t></si>"));
    }
    prompts.AnswerFileName(book);
    form.Action(QStringLiteral("btnImport"))->trigger();
    ASSERT_EQ(prompts.CallCount(), 2);
    const QString damage = prompts.Calls()[0].Text;
    EXPECT_TRUE(damage.startsWith(QStringLiteral("工作簿“%1”已损坏").arg(book))) << damage.toStdString();
    EXPECT_TRUE(damage.contains(QStringLiteral("单元格 C1、D1 的值因损坏没有读全，没有读入。"))) << damage.toStdString();
    const QString cut = prompts.Calls()[1].Text;
    EXPECT_TRUE(cut.contains(QStringLiteral("单元格 B1 的公式是数组公式，表格不能计算，保留了它的值。"))) << cut.toStdString();
    const TVorGrid &grid = *form.VorGrid1;
    EXPECT_EQ(grid.GetCell(0, 0)->GetText(), QStringLiteral("whole"));
    EXPECT_EQ(grid.GetCell(0, 1)->GetText(), QStringLiteral("12"));
    for (int col : {2, 3})
        EXPECT_TRUE(!grid.GetCell(0, col) || grid.GetCell(0, col)->GetText().isEmpty()) << col;
}

} // namespace
