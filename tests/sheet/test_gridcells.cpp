// The "GridCells" form property: the template kept with the form, applied
// once the form is loaded whatever the data binding holds, its errors
// swallowed so that the form comes up.

#include <gtest/gtest.h>

#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"
#include "stream/StreamStrings.h"
#include "support/model/DataSeams.h"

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
    sheet.GetTemplateChunkHooks().ReadPrintSettings = [](TSheetModel &grid, ByteStream &, int version) {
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
