/*
 * Exercises a hash table from string keys to untyped pointers, then a list that holds plain
 * records. The table tests begin with the prime sizes and the hash and go on to growth, lookup,
 * deletion and freeing. Addresses inside one static array serve as the stored values, so lookups
 * are checked by pointer identity and nothing is allocated for them.
 */
#include <gtest/gtest.h>

#include "model/NameList.h"

#include <QStringList>

namespace {

int Collide(const QString &, int)
{
    return 7;
}

int Values[200];

} // namespace

TEST(NameList, NextPrimeSize)
{
    // 4489 is 67 x 67, so it catches a divisor search that stops before the square root. The last
    // result is odd but divisible by 3; it lies just above 4099 x 4099 = 16801801.
    const std::pair<int, int> cases[] = {
        {0, 2},     {1, 2},       {2, 2},       {3, 3},       {4, 5},         {100, 101},
        {203, 211}, {4099, 4099}, {4100, 4111}, {4489, 4493}, {10000, 10007}, {16801802, 16801803},
    };
    for (auto [n, expected] : cases)
        EXPECT_EQ(NextPrimeSize(n), expected) << "n = " << n;
}

TEST(NameList, NameHashIsTheElfHashOfTheKey)
{
    // "A" = 65; "AB" = 65*16 + 66 = 1106.
    EXPECT_EQ(NameHash("A", 1000), 65);
    EXPECT_EQ(NameHash("AB", 101), 1106 % 101);
    EXPECT_EQ(NameHash("", 101), 0);
    // Long keys keep the hash below 2^28 and never negative.
    const QString longKey(200, QChar(0x6C49));
    EXPECT_GE(NameHash(longKey, 211), 0);
    EXPECT_LT(NameHash(longKey, 211), 211);
}

TEST(NameList, GrowsToTheNextPrimeOfTwiceTheSize)
{
    TNameList names(100);
    EXPECT_EQ(names.GetTableSize(), 101);
    for (int i = 0; i < 67; ++i)
        names.Add(QString("K%1").arg(i), &Values[i]);
    EXPECT_EQ(names.GetTableSize(), 101) << "3 x 67 = 201 is not above 202";
    // 3 x 68 = 204 exceeds 2 x 101 = 202, so this key makes the table grow to 211, the first prime
    // from 202 on. Keys added earlier must still be found afterwards.
    names.Add("K67", &Values[67]);
    EXPECT_EQ(names.GetTableSize(), 211);
    EXPECT_EQ(names.GetCount(), 68);
    for (int i = 0; i < 68; ++i)
        EXPECT_EQ(names.Find(QString("K%1").arg(i)), &Values[i]);
}

TEST(NameList, AddKeepsTheFirstValueAndFindIsCaseSensitive)
{
    TNameList names(10);
    names.Add("TOTAL", &Values[0]);
    names.Add("TOTAL", &Values[1]);
    EXPECT_EQ(names.GetCount(), 1);
    void *value = &Values[5];
    EXPECT_TRUE(names.Find("TOTAL", value));
    EXPECT_EQ(value, &Values[0]);
    EXPECT_FALSE(names.Find("Total", value));
    EXPECT_EQ(value, nullptr);
}

TEST(NameList, DeletingInsideAProbeClusterKeepsLaterKeysFindable)
{
    // Every key hashes to the same slot: one long cluster that wraps around.
    TNameList names(10, Collide);
    ASSERT_EQ(names.GetTableSize(), 11);
    // Seven keys are the most this table takes without growing: 3 x 7 = 21 is not above 2 x 11 =
    // 22.
    const QStringList keys{"a", "b", "c", "d", "e", "f", "g"};
    for (int i = 0; i < keys.size(); ++i)
        names.Add(keys[i], &Values[i]);
    names.Delete("b");
    names.Delete("missing");
    EXPECT_EQ(names.GetCount(), 6);
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(names.Find(keys[i]), i == 1 ? nullptr : &Values[i]) << keys[i].toStdString();
    names.Delete("a");
    names.Delete("g");
    for (const char *key : {"c", "d", "e", "f"})
        EXPECT_NE(names.Find(key), nullptr) << key;
}

TEST(NameList, DeleteAndClearFreeValuesOnce)
{
    // Declared before the table, whose callback refers to it, so that it outlives the table.
    int freed = 0;
    TNameList names(10, NameHash, [&](void *value) {
        EXPECT_NE(value, nullptr);
        ++freed;
    });
    for (int i = 0; i < 20; ++i)
        names.Add(QString::number(i), &Values[i]);
    const int size = names.GetTableSize();
    names.Delete("3");
    EXPECT_EQ(freed, 1);
    names.Clear();
    // One value from Delete and 19 from Clear; the growth while adding freed none.
    EXPECT_EQ(freed, 20);
    EXPECT_EQ(names.GetCount(), 0);
    EXPECT_EQ(names.GetTableSize(), size);
    EXPECT_EQ(names.Find("5"), nullptr);
}

TEST(RecordList, ZeroFilledGrowthAndMaxCount)
{
    struct Rec
    {
        qint32 A;
        quint8 B;
    };
    TRecordList<Rec> list;
    EXPECT_EQ(list.RecordSize, 8);
    EXPECT_EQ(list.Stride, 8);
    EXPECT_EQ(list.MaxCount, 0x7FFFFFFF / 8);
    list.SetCount(3);
    list.GetItem(2)->A = 9;
    EXPECT_EQ(list.GetItem(3), nullptr);
    list.SetCount(1);
    list.SetCount(3);
    EXPECT_EQ(list.GetItem(2)->A, 0) << "records uncovered again are zero";
    // A capacity above the limit is ignored without an error, while one below the count cuts
    // records off.
    list.SetCapacity(list.MaxCount + 1);
    EXPECT_EQ(list.GetCapacity(), 3);
    list.SetCapacity(2);
    EXPECT_EQ(list.GetCount(), 2);
}
