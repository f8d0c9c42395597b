// The "GridCells" form property: the template kept with the form, applied
// once the form is loaded whatever the data binding holds, its errors
// swallowed so that the form comes up.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"
#include "stream/StreamStrings.h"
#include "stream/Template.h"
#include "support/model/DataSeams.h"
#include "TestPaths.h"

namespace {

const QString Caption = QStringLiteral("提示");

class Template : public ::testing::Test
{
protected:
    void ExpectRestored(TCustomVorGrid &grid)
    {
        EXPECT_EQ(grid.GetUpdateCount(), 0);
        EXPECT_FALSE(grid.GetLoading());
    }

    ScriptedPrompts prompts;
};

} // namespace

TEST_F(Template, ABoundSheetRefusesLoadingButTheFormPropertyLoads)
{
    TVorGrid source;
    source.SetRows(4);
    source.SetTitleRows(1);
    const QByteArray saved = source.SaveToBytes();

    TVorGrid bound;
    bound.Model().SetDataSeams(std::make_unique<BoundSeam>());
    EXPECT_FALSE(bound.LoadFromBytes(saved));
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("连接数据库时不可以加载数据。"));
    EXPECT_EQ(prompts.LastCall().Caption, Caption);
    EXPECT_EQ(bound.GetRows(), 6);

    bound.ReadGridCells(saved);
    bound.Loaded();
    EXPECT_EQ(bound.GetRows(), 4);
    EXPECT_EQ(bound.GetTitleRows(), 1);
    EXPECT_FALSE(bound.HasStoredTemplate());
    ExpectRestored(bound);
    // Written without body rows while bound.
    TVorGrid reloaded;
    ASSERT_TRUE(reloaded.LoadFromBytes(bound.WriteGridCells()));
    EXPECT_EQ(reloaded.GetRows(), 1);
}

TEST_F(Template, AnErrorWhileReadingRestoresTheReadersState)
{
    TVorGrid source;
    source.GetTemplateChunkHooks().WritePrintSettings = [](TSheetModel &) { return QByteArray("PrnD...."); };
    source.EnsureCell(0, 0)->SetText(QStringLiteral("a"));
    const QByteArray saved = source.SaveToBytes();

    TVorGrid sheet;
    sheet.GetTemplateChunkHooks().ReadPrintSettings = [](TSheetModel &grid, ByteStream &, int version) -> bool {
        EXPECT_EQ(version, CurrentFormatVersion);
        EXPECT_TRUE(grid.GetLoading());
        throw Exception(QStringLiteral("broken settings"));
    };
    EXPECT_THROW(sheet.LoadFromBytes(saved), Exception);
    ExpectRestored(sheet);
    // The form property swallows it; what was read before stays.
    sheet.ReadGridCells(saved);
    sheet.Loaded();
    ExpectRestored(sheet);
    EXPECT_EQ(sheet.GetRows(), source.GetRows());
}

TEST_F(Template, LoadingClosesTheEditorAndThrowsForADamagedTemplate)
{
    TVorGrid source;
    source.SetRows(5);
    source.SetCols(2);
    for (int row = 0; row < 5; ++row)
        source.EnsureCell(row, 1)->SetText(QStringLiteral("r%1").arg(row));
    const QByteArray body = source.SaveToBytes(false);
    // Cut inside the last cell's chunk.
    const QByteArray damaged = body.left(body.size() - 7 - 20) + "Decrypt";

    TVorGrid sheet;
    sheet.resize(300, 200);
    sheet.show();
    sheet.EnsureCell(0, 0)->SetText(QStringLiteral("typed"));
    sheet.SetCurrentCellQuiet(0, 0);
    sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAlwaysShowEditor, true));
    sheet.BeginEdit();
    ASSERT_TRUE(sheet.GetEditorMode());
    try {
        sheet.LoadFromBytes(damaged);
        ADD_FAILURE() << "no exception";
    } catch (const ETemplateDamaged &error) {
        EXPECT_TRUE(error.Result().Stopped);
        EXPECT_EQ(error.Result().Rows, 5);
        EXPECT_FALSE(error.Message().isEmpty());
    }
    EXPECT_FALSE(sheet.GetEditorMode());
    ExpectRestored(sheet);
    EXPECT_EQ(sheet.GetRows(), 5);
    EXPECT_EQ(sheet.GetCell(3, 1)->GetText(), QStringLiteral("r3"));
    // The reader shows nothing; only refusals are shown by the control.
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_FALSE(sheet.LoadFromBytes(QByteArray("junk")));
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("无效的数据格式"));
    EXPECT_EQ(prompts.LastCall().Caption, Caption);
    EXPECT_EQ(sheet.GetRows(), 5);
}

// Damaged files that gave frames, fonts, margins and sizes values no writer
// writes open and paint, in stripes as the designer paints, in a moment:
// every value is bounded when read, and lines and tiled pictures cost what
// shows.
TEST_F(Template, DamagedFilesOpenAndPaint)
{
    const QDir dir(QStringLiteral(VOR_TEST_DATA "/damaged"));
    const QStringList names = dir.entryList({QStringLiteral("*.vrd")}, QDir::Files);
    ASSERT_GE(names.size(), 10);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        TVorGrid grid;
        grid.SetParallelPaint(true);
        grid.resize(800, 600);
        grid.show();
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const TTemplateLoadResult result = grid.ReadTemplateBytes(file.readAll());
        EXPECT_FALSE(result.Whole());
        grid.PaintBackBuffer();
        grid.repaint();
        ExpectRestored(grid);
        for (int row = 0; row < grid.GetRows(); ++row) {
            for (int col = 0; col < grid.GetCols(); ++col) {
                TCellInfo *cell = grid.GetCell(row, col);
                if (cell && cell->HasFont()) {
                    EXPECT_LE(qAbs(cell->GetFont().Size), 1638);
                }
            }
        }
    }
}
