#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/Settings.h"

TEST(Settings, IntegersRoundTripThroughTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("vorlix.ini");
    {
        Settings settings(path);
        EXPECT_FALSE(settings.ValueExists("Left"));
        EXPECT_EQ(settings.ReadInteger("Left", 120), 120);
        settings.WriteInteger("Left", -8);
        settings.WriteInteger("Width", 300);
        EXPECT_EQ(settings.ReadInteger("Left", 120), -8);
    }
    ASSERT_TRUE(QFile::exists(path));
    Settings reopened(path);
    EXPECT_TRUE(reopened.ValueExists("Left"));
    EXPECT_EQ(reopened.ReadInteger("Left", 0), -8);
    EXPECT_EQ(reopened.ReadInteger("Width", 0), 300);
    EXPECT_EQ(reopened.ReadInteger("Height", 77), 77);
    reopened.DeleteValue("Width");
    EXPECT_EQ(reopened.ReadInteger("Width", 5), 5);
}

TEST(Settings, NonIntegerValueReadsAsTheDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("vorlix.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Vorlix]\nTop=abc\nLeft=42\n");
    file.close();

    Settings settings(path);
    EXPECT_EQ(settings.ReadInteger("Top", 9), 9);
    EXPECT_EQ(settings.ReadInteger("Left", 9), 42);
}
