// The template writer keeps writing the bytes it always wrote: a sheet that
// uses most of what a template stores, saved now, equals the file the writer
// made of it before it was made faster (tests/data/templates/writer-fixture.vrd). The
// file loads back into the same sheet, which saves to the same bytes again.

#include <gtest/gtest.h>

#include <QFile>

#include "RichTemplateSheet.h"
#include "stream/Template.h"
#include "stream/TemplateCodec.h"
#include "TestPaths.h"

namespace {

QByteArray RichFixture()
{
    QFile file(QStringLiteral(VOR_TEST_DATA "/templates/writer-fixture.vrd"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

TEST(TemplateFixture, SavingWritesTheBytesOfBefore)
{
    const QByteArray fixture = RichFixture();
    ASSERT_GT(fixture.size(), 1000);
    TSheetModel sheet;
    BuildRichTemplateSheet(sheet);
    TTemplateWriter writer(sheet);
    const QByteArray body = UnwrapTemplateBody(fixture);
    EXPECT_EQ(writer.SaveToBytes(false, true), body + "Decrypt");
    EXPECT_EQ(writer.SaveToBytes(true, true), fixture);
}

TEST(TemplateFixture, LoadingAndSavingAgainGivesTheSameBytes)
{
    const QByteArray fixture = RichFixture();
    TSheetModel sheet;
    ASSERT_TRUE(TTemplateReader(sheet).LoadFromBytes(fixture));
    EXPECT_EQ(TTemplateWriter(sheet).SaveToBytes(true, true), fixture);
    EXPECT_EQ(sheet.CheckConsistency(), QStringList());
    EXPECT_EQ(sheet.GetCell(2, 1)->GetName(), QStringLiteral("Items"));
    EXPECT_EQ(sheet.GetCell(1, 2)->GetCellValue(), Variant::FromDouble(1212.5));
}
