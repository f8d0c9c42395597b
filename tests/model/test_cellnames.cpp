/*
 * Checks the sheet's index of cell names: lookups ignore case, a name belongs to one cell at a
 * time, and a clash is refused with a message. ScriptedPrompts records the message boxes, so its
 * call count tells whether a name was taken or refused.
 */
#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/Prompts.h"
#include "support/model/Consistency.h"

namespace {

class CellNameTest : public ::testing::Test
{
protected:
    // Declared before the sheet, so it is built first and outlives it.
    ScriptedPrompts prompts;
    TSheetModel sheet;
    TCellInfo &Cell(int r, int c) { return *sheet.EnsureCell(r, c); }
};

} // namespace

TEST_F(CellNameTest, DuplicateNameIsRefusedWithTheMessage)
{
    TCellInfo &a = Cell(0, 0);
    TCellInfo &b = Cell(1, 1);
    a.SetName("Total");
    b.SetName("total");
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, QString::fromUtf8("名为 total 的单元格已经存在"));
    EXPECT_EQ(prompts.LastCall().Caption, QString::fromUtf8("提示"));
    EXPECT_EQ(prompts.LastCall().Flags, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(b.GetName(), "");
    EXPECT_FALSE(b.HasStyle()) << "a refused name changes nothing";
    EXPECT_EQ(sheet.CellByName("TOTAL"), &a);
    ExpectConsistent(sheet);
}

TEST_F(CellNameTest, RenamingFreesTheOldKey)
{
    TCellInfo &a = Cell(0, 0);
    TCellInfo &b = Cell(0, 1);
    a.SetName("Total");
    a.SetName("Sum");
    b.SetName("TOTAL");
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(sheet.CellByName("total"), &b);
    EXPECT_EQ(sheet.CellByName("sum"), &a);
    a.SetName("Sum");
    // An empty name drops the entry; it is not stored as a key of its own.
    a.SetName("");
    EXPECT_EQ(sheet.CellByName("sum"), nullptr);
    ExpectConsistent(sheet);
}

TEST_F(CellNameTest, ACaseOnlyRenameOfTheSameCellIsRefused)
{
    TCellInfo &a = Cell(0, 0);
    a.SetName("Total");
    // The key is held by this very cell, but the holder gets no exception, so the old spelling
    // stays.
    a.SetName("TOTAL");
    EXPECT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(a.GetName(), "Total");
}

TEST_F(CellNameTest, KeysAreUnicodeUpperCase)
{
    TCellInfo &a = Cell(0, 0);
    TCellInfo &b = Cell(0, 1);
    TCellInfo &c = Cell(0, 2);
    a.SetName(QString::fromUtf8("合计"));
    b.SetName(QString::fromUtf8("été"));
    c.SetName(QString::fromUtf8("ÉTÉ"));
    // The one prompt belongs to the third cell: its name folds to the same key as the second's,
    // which keeps the entry.
    EXPECT_EQ(prompts.CallCount(), 1) << "accented letters compare without regard to case";
    EXPECT_EQ(sheet.CellByName(QString::fromUtf8("合计")), &a);
    EXPECT_EQ(sheet.CellByName(QString::fromUtf8("Été")), &b);
    ExpectConsistent(sheet);
}

TEST_F(CellNameTest, DeletingTheRowFreesTheName)
{
    Cell(2, 0).SetName("Gone");
    // Deleting the row destroys its cells, and their names must leave the index with them.
    sheet.DeleteRow(2);
    EXPECT_EQ(sheet.CellByName("gone"), nullptr);
    Cell(0, 0).SetName("Gone");
    EXPECT_EQ(prompts.CallCount(), 0);
    ExpectConsistent(sheet);
}

TEST_F(CellNameTest, ALoadingCellTakesTheNameOver)
{
    TCellInfo &first = Cell(0, 0);
    TCellInfo &later = Cell(3, 3);
    first.SetName("Patient");
    // Set on the cell, not on the sheet. A loading cell skips the refusal: it takes the name, and
    // the earlier holder is left with an empty one.
    later.SetLoading(true);
    later.SetName("PATIENT");
    later.SetLoading(false);
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(first.GetName(), "");
    EXPECT_EQ(later.GetName(), "PATIENT");
    EXPECT_EQ(sheet.CellByName("patient"), &later);
    ExpectConsistent(sheet);

    // The old holder's entry is gone: it can take a new name, and giving the
    // later cell a new name frees the taken-over one.
    first.SetName("Other");
    later.SetName("Renamed");
    Cell(5, 5).SetName("Patient");
    EXPECT_EQ(prompts.CallCount(), 0);
    ExpectConsistent(sheet);
}
