/*
 * Pins the byte layout of a stored grid row by writing one with distinct field values and
 * comparing it with a hand-made record. The same bytes are then read back, once unchanged, once
 * with an unusual visibility byte and once cut short.
 */
#include <gtest/gtest.h>

#include "stream/RowRecord.h"

TEST(GridRow, FiftySixByteLayout)
{
    TGridRow row;
    row.Height = 18;
    row.BottomEdge = 0x01020304;
    row.StoredHeight = -2;
    row.Visible = true;
    row.RecordNo = 5;
    row.Kind = 2;
    row.Level = 3;
    row.Expanded = 1;
    row.GroupEndLevel = 4;
    row.PhyHeight = 4.75;
    row.SavedPhyHeight = -1.5;
    const QByteArray bytes = RowRecordToBytes(row);
    ASSERT_EQ(bytes.size(), 56);
    // Ten 4-byte slots and two 8-byte doubles make 40 + 16 = 56 bytes. Numbers are little-endian,
    // so 0x01020304 is stored as 04 03 02 01.
    const QByteArray expected = QByteArray::fromHex("12000000"         // Height
                                                    "04030201"         // BottomEdge
                                                    "feffffff"         // StoredHeight
                                                    "01000000"         // Visible + 3 zero bytes
                                                    "05000000"         // RecordNo
                                                    "02000000"         // Kind
                                                    "03000000"         // Level
                                                    "01000000"         // Expanded
                                                    "04000000"         // GroupEndLevel
                                                    "00000000"         // reserved
                                                    "0000000000001340" // 4.75
                                                    "000000000000f8bf" // -1.5
    );
    EXPECT_EQ(bytes.toHex().toStdString(), expected.toHex().toStdString());

    TGridRow back;
    ASSERT_TRUE(RowRecordFromBytes(bytes, back));
    EXPECT_EQ(back, row);

    QByteArray odd = bytes;
    // Offset 12 follows the three leading 32-bit fields.
    odd[12] = 7; // any non-zero visibility byte reads as visible
    ASSERT_TRUE(RowRecordFromBytes(odd, back));
    EXPECT_TRUE(back.Visible);
    TGridRow untouched;
    // One missing byte refuses the record, and the target keeps its default values.
    EXPECT_FALSE(RowRecordFromBytes(bytes.left(55), untouched));
    EXPECT_EQ(untouched, TGridRow());
}
