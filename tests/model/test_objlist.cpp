/*
 * Checks a growable list of untyped pointers and a cell list that owns its items and may leave its
 * empty tail unstored. Helpers fill a pointer list, copy it into a vector for comparison and
 * compare the text of a raised list error. Many tests make valid changes first and then
 * out-of-range calls, checking the contents or the count again to show that a refused call changed
 * nothing.
 */
#include <gtest/gtest.h>

#include "model/CellInfo.h"

#include "model/ObjList.h"

#include <vector>

namespace {

int a, b, c, d;

std::vector<void *> Items(const TObjList &list)
{
    std::vector<void *> items;
    for (int i = 0; i < list.GetCount(); ++i)
        items.push_back(list.Get(i));
    return items;
}

TObjList &Fill(TObjList &list, std::initializer_list<void *> items)
{
    for (void *item : items)
        list.Add(item);
    return list;
}

void ExpectListError(const std::function<void()> &call, const QString &message)
{
    try {
        call();
        // ADD_FAILURE records the failure without throwing by default, so the test goes on. The
        // message is compared whole, which also pins the index that the list reports.
        ADD_FAILURE() << "no EListError for " << message.toStdString();
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), message);
    }
}

} // namespace

TEST(ObjList, CapacityGrowsByFourSixteenOrAQuarter)
{
    TObjList list;
    std::vector<int> capacities;
    for (int i = 0; i < 80; ++i) {
        // A full list has to grow on the next Add, so this records each capacity just before it is
        // outgrown. The steps are +4 up to 12, then +16 up to 76, then a quarter: 76 + 19 = 95.
        if (list.GetCount() == list.GetCapacity())
            capacities.push_back(list.GetCapacity());
        list.Add(nullptr);
    }
    capacities.push_back(list.GetCapacity());
    EXPECT_EQ(capacities, (std::vector<int>{0, 4, 8, 12, 28, 44, 60, 76, 95}));
}

TEST(ObjList, InsertAtCountAppendsAndBeyondRaises)
{
    TObjList list;
    Fill(list, {&a, &b});
    list.Insert(2, &c);
    list.Insert(0, &d);
    EXPECT_EQ(Items(list), (std::vector<void *>{&d, &a, &b, &c}));
    ExpectListError([&] { list.Insert(5, &a); }, "List index out of bounds (5)");
    ExpectListError([&] { list.Insert(-1, &a); }, "List index out of bounds (-1)");
    EXPECT_EQ(list.GetCount(), 4);
}

TEST(ObjList, GetPutDeleteAreBoundsChecked)
{
    TObjList list;
    Fill(list, {&a, &b, &c});
    ExpectListError([&] { list.Get(-1); }, "List index out of bounds (-1)");
    ExpectListError([&] { list.Get(3); }, "List index out of bounds (3)");
    ExpectListError([&] { list.Put(3, &a); }, "List index out of bounds (3)");
    ExpectListError([&] { list.Delete(3); }, "List index out of bounds (3)");
    list.Put(1, &d);
    list.Delete(0);
    EXPECT_EQ(Items(list), (std::vector<void *>{&d, &c}));
}

TEST(ObjList, MoveTakesTheItemAndReinsertsIt)
{
    TObjList list;
    Fill(list, {&a, &b, &c});
    list.Move(2, 0);
    EXPECT_EQ(Items(list), (std::vector<void *>{&c, &a, &b}));
    // The target index counts after the item is taken out: removing c from c, a, b leaves a, b,
    // and inserting at 2 appends it. So 2 is the highest valid target for three items.
    list.Move(0, 2);
    EXPECT_EQ(Items(list), (std::vector<void *>{&a, &b, &c}));
    // The source is valid and only the target is not, so the target has to be refused without
    // losing the item; the comparison below checks that.
    ExpectListError([&] { list.Move(0, 3); }, "List index out of bounds (3)");
    ExpectListError([&] { list.Move(5, 1); }, "List index out of bounds (5)");
    EXPECT_EQ(Items(list), (std::vector<void *>{&a, &b, &c}));
    list.Move(1, 1);
    EXPECT_EQ(Items(list), (std::vector<void *>{&a, &b, &c}));
}

TEST(ObjList, CountAndCapacityRules)
{
    TObjList list;
    list.SetCount(5);
    EXPECT_EQ(list.GetCapacity(), 5);
    EXPECT_EQ(Items(list), std::vector<void *>(5, nullptr));
    ExpectListError([&] { list.SetCount(-1); }, "List count out of bounds (-1)");
    ExpectListError([&] { list.SetCount(TObjList::MaxListSize + 1); }, "List count out of bounds (134217728)");
    // A capacity below the count of 5 raises an error here, whereas TRecordList drops the records
    // that no longer fit.
    ExpectListError([&] { list.SetCapacity(4); }, "List capacity out of bounds (4)");
    list.Put(4, &a);
    list.SetCount(2);
    list.SetCount(5);
    EXPECT_EQ(list.Get(4), nullptr) << "slots uncovered again start empty";
    EXPECT_EQ(list.IndexOf(&a), -1);
    list.Put(3, &b);
    EXPECT_EQ(list.IndexOf(&b), 3);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(ObjList, BlockInsertAndDelete)
{
    TObjList list;
    Fill(list, {&a, &b, &c});
    list.InsertNils(1, 2);
    EXPECT_EQ(Items(list), (std::vector<void *>{&a, nullptr, nullptr, &b, &c}));
    list.InsertNils(5, 1);
    EXPECT_EQ(list.GetCount(), 6);
    list.DeleteRange(0, 3);
    EXPECT_EQ(Items(list), (std::vector<void *>{&b, &c, nullptr}));
    // The range covers slots 2 and 3 of a three-item list, and the error names its last slot, not
    // its start. InsertNils accepts an index equal to the count, so 4 is the first it refuses.
    ExpectListError([&] { list.DeleteRange(2, 2); }, "List index out of bounds (3)");
    ExpectListError([&] { list.InsertNils(4, 1); }, "List index out of bounds (4)");
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(CellList, GetItemNeverRaises)
{
    TCellList cells;
    cells.SetCount(3);
    // A null result does not tell an index out of range from an empty slot: -1 and 3 are outside,
    // 1 is merely empty. Put still checks its index.
    EXPECT_EQ(cells.GetItem(-1), nullptr);
    EXPECT_EQ(cells.GetItem(3), nullptr);
    EXPECT_EQ(cells.GetItem(1), nullptr);
    ExpectListError([&] { cells.Put(3, nullptr); }, "List index out of bounds (3)");
}

TEST(CellList, RunsReachIntoTheUnstoredTail)
{
    // Slots past the last cell put are not stored until something needs them;
    // a run over them must still hand out real, empty, writable slots.
    TCellList cells;
    cells.SetCount(8);
    cells.Put(1, std::make_unique<TCellInfo>(nullptr, 0, 1));
    std::unique_ptr<TCellInfo> *run = cells.SlotRun(4, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(run[i], nullptr);
    // The run must stay valid while Take empties slot 1. The cell keeps the column it was created
    // with, so slot 7 reports column 1; the list does not renumber cells that move.
    run[3] = cells.Take(1);
    EXPECT_EQ(cells.GetItem(1), nullptr);
    ASSERT_NE(cells.GetItem(7), nullptr);
    EXPECT_EQ(cells.GetItem(7)->GetCol(), 1);
    EXPECT_EQ(cells.GetCount(), 8);
    ExpectListError([&] { cells.SlotRun(6, 3); }, "List index out of bounds (8)");
}

TEST(CellList, RunsOfSlotsGoAndComeInPlaceAlsoInTheUnstoredTail)
{
    // Cells at 1, 3 and 5 of 10 slots; the tail from 6 on is not stored.
    TCellList cells;
    cells.SetCount(10);
    for (const int i : {1, 3, 5})
        cells.Put(i, std::make_unique<TCellInfo>(nullptr, 0, i));
    std::vector<std::unique_ptr<TCellInfo>> removed;
    // Only slot 3 holds a cell, so one cell is handed over although two slots go. The cell from
    // slot 5 moves down to slot 3.
    cells.RemoveRun(2, 2, removed); // slots 2 and 3
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0]->GetCol(), 3);
    EXPECT_EQ(cells.GetCount(), 8);
    ASSERT_NE(cells.GetItem(3), nullptr);
    EXPECT_EQ(cells.GetItem(3)->GetCol(), 5);
    EXPECT_EQ(cells.GetItem(5), nullptr);
    // RemoveRun appends to the vector and does not clear it, so the cell from the first call
    // remains its only element.
    cells.RemoveRun(5, 3, removed); // wholly in the unstored tail
    EXPECT_EQ(cells.GetCount(), 5);
    EXPECT_EQ(removed.size(), 1u);

    // The cells in slots 1 and 3 move up by two, to slots 3 and 5.
    cells.InsertRun(1, 2);
    EXPECT_EQ(cells.GetCount(), 7);
    EXPECT_EQ(cells.GetItem(1), nullptr);
    ASSERT_NE(cells.GetItem(3), nullptr);
    EXPECT_EQ(cells.GetItem(3)->GetCol(), 1);
    EXPECT_EQ(cells.GetItem(5)->GetCol(), 5);
    cells.InsertRun(7, 3); // at the end
    EXPECT_EQ(cells.GetCount(), 10);
    EXPECT_EQ(cells.GetItem(9), nullptr);
    ExpectListError([&] { cells.RemoveRun(8, 3, removed); }, "List index out of bounds (10)");
    ExpectListError([&] { cells.InsertRun(11, 1); }, "List index out of bounds (11)");
    EXPECT_EQ(cells.GetCount(), 10);
}
