#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemDataSet.h"
#include "services/dataset/DataSetBinding.h"
#include "stream/Template.h"

// A sheet bound to a dataset saved as a template: its rows keep what the
// records showed, and a sheet bound to nothing reads them back.

namespace {

struct TCheckCase
{
    const char *Name;
    TFieldType Type;
    // The column's texts of the two states (empty: none).
    const char *ValueChecked;
    const char *ValueUnChecked;
    // The field's value in the first and the second record.
    QVariant First;
    QVariant Second;
};

} // namespace

TEST(BoundTemplate, CheckBoxRowsAreSavedWithTheirRecordsStates)
{
    const TCheckCase cases[] = {
        {"a Boolean field, no texts", ftBoolean, "", "", true, false},
        {"a Boolean field, texts beside it", ftBoolean, "是", "否", true, false},
        {"a text field read against the texts", ftString, "Y", "N", "Y", "N"},
    };
    for (const TCheckCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSheetModel sheet;
        TMemDataSet records;
        records.AddField("name", ftString);
        records.AddField("insured", c.Type);
        records.AppendRow({"P1", c.First});
        records.AppendRow({"P2", c.Second});
        TDataSource source{&records};
        TDataSetBinding &binding = TDataSetBinding::Install(sheet);
        records.Open();
        binding.SetDataSource(&source);
        ASSERT_EQ(sheet.GetRows(), 2);
        ASSERT_EQ(sheet.GetCols(), 2);
        sheet.GetColumn(1)->SetValueChecked(QString::fromUtf8(c.ValueChecked));
        sheet.GetColumn(1)->SetValueUnChecked(QString::fromUtf8(c.ValueUnChecked));
        ASSERT_EQ(sheet.DefaultCellType(0, 1), ctCheckBox);
        ASSERT_EQ(sheet.GetCell(0, 1), nullptr) << "the row shows its record without a cell object";

        const QByteArray saved = TTemplateWriter(sheet).SaveToBytes(true, true);
        TSheetModel unbound;
        ASSERT_TRUE(TTemplateReader(unbound).LoadFromBytes(saved));
        const TCellInfo *first = unbound.GetCell(0, 1);
        const TCellInfo *second = unbound.GetCell(1, 1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->GetCellType(), ctCheckBox);
        EXPECT_TRUE(first->GetChecked());
        EXPECT_FALSE(second->GetChecked());
        // The state as the bound sheet answers it for the position.
        EXPECT_TRUE(sheet.GetCellChecked(0, 1));
        EXPECT_FALSE(sheet.GetCellChecked(1, 1));
    }
}
