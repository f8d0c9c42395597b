// The property tables that the round trips compare by: each entry reads a
// value of its own, and the fixtures that set "every" value reach every entry
// but the ones named here.

#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "support/model/PropertyTables.h"
#include "support/model/SheetFixtures.h"

#include <set>

namespace {

template <class T>
QStringList Names(const std::vector<TProperty<T>> &table)
{
    QStringList names;
    for (const TProperty<T> &property : table)
        names.append(QString::fromLatin1(property.Name));
    return names;
}

// The names of the table that are not in `differing`, comma-separated.
template <class T>
std::string Unchanged(const std::vector<TProperty<T>> &table, const QStringList &differing)
{
    QStringList names;
    for (const QString &name : Names(table)) {
        if (!differing.contains(name))
            names.append(name);
    }
    return names.join(", ").toStdString();
}

} // namespace

TEST(PropertyTables, NamesAreUnique)
{
    for (const QStringList &names :
         {Names(SheetSettingProperties()), Names(CellProperties()), Names(ColumnProperties())}) {
        const std::set<QString> distinct(names.begin(), names.end());
        EXPECT_EQ(distinct.size(), size_t(names.size())) << names.join(", ").toStdString();
    }
}

TEST(PropertyTables, EverySettingReachesTheSheetTable)
{
    TSheetModel fresh;
    TSheetModel set;
    SetEverySetting(set);
    // The layout and the unit change sizes; the template tests of their own
    // cover them.
    EXPECT_EQ(Unchanged(SheetSettingProperties(), DifferingProperties(SheetSettingProperties(), fresh, set)),
              "GridType, ColumnTitleFont.Charset, ColumnTitleFont.Color, DefaultRowHeight, UnitType");
}

TEST(PropertyTables, EveryAttributeReachesTheColumnTable)
{
    TSheetModel sheet;
    SetEveryColumnAttribute(*sheet.GetColumn(1), 1);
    // Sizes are set by the tests themselves.
    EXPECT_EQ(Unchanged(ColumnProperties(),
                        DifferingProperties(ColumnProperties(), *sheet.GetColumn(0), *sheet.GetColumn(1))),
              "Width, Visible, StoredWidth, PhyWidth");
}

TEST(PropertyTables, EveryAttributeReachesTheCellTable)
{
    TSheetModel sheet;
    TCellInfo &plain = *sheet.EnsureCell(0, 0);
    TCellInfo &styled = *sheet.EnsureCell(2, 2);
    SetEveryCellAttribute(styled);
    TCellInfo &corners = *sheet.EnsureCell(0, 4);
    SetCornerTexts(corners);
    QStringList differing = DifferingProperties(CellProperties(), plain, styled);
    differing += DifferingProperties(CellProperties(), plain, corners);
    // Both are set back from the 3-D look to a plain cell's values.
    EXPECT_EQ(Unchanged(CellProperties(), differing), "RightLine, BottomFrame");
}
