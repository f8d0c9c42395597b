#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/Clipboard.h"

namespace {
class ClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }
};
} // namespace

TEST_F(ClipboardTest, MimeTypes)
{
    EXPECT_EQ(Clipboard::MimeTypeOf("VorGridFormat"), QString("application/x-vorlix-vorgridformat"));
    EXPECT_EQ(Clipboard::MimeTypeOf("CSV"), QString("text/csv"));
    EXPECT_EQ(Clipboard::MimeTypeOf("Rich Text Format"), QString("application/x-vorlix-rich text format"));
}

TEST_F(ClipboardTest, BatchPublishesAllFormatsAsOneMimeData)
{
    const QByteArray block = QByteArray::fromHex("01000000") + "Cell" + QByteArray(1, char(0xFF));
    Clipboard::Open();
    Clipboard::Empty();
    Clipboard::SetText("A\tB\r\n");
    Clipboard::Open(); // nested: the inner close publishes nothing
    Clipboard::SetData("VorGridFormat", block);
    Clipboard::Close();
    Clipboard::SetData("CSV", QByteArray("\"A\",\"B\""));
    const QMimeData *before = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(before == nullptr || !before->hasText()) << "published before the outer Close";
    Clipboard::Close();

    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QString("A\tB\r\n"));
    EXPECT_EQ(data->data("application/x-vorlix-vorgridformat"), block);
    EXPECT_EQ(data->data("text/csv"), QByteArray("\"A\",\"B\""));

    EXPECT_TRUE(Clipboard::HasFormat("VorGridFormat"));
    EXPECT_EQ(Clipboard::Data("VorGridFormat"), block);
    EXPECT_EQ(Clipboard::Text(), QString("A\tB\r\n"));
    EXPECT_FALSE(Clipboard::HasFormat("Other"));
    EXPECT_TRUE(Clipboard::Data("Other").isEmpty());
}

TEST_F(ClipboardTest, WithoutEmptyTheFormatsAlreadyThereStay)
{
    Clipboard::SetText("old text"); // outside a batch: published at once
    EXPECT_EQ(Clipboard::Text(), QString("old text"));

    Clipboard::Open();
    Clipboard::SetData("VorGridFormat", "x");
    Clipboard::Close();
    EXPECT_EQ(Clipboard::Text(), QString("old text"));
    EXPECT_EQ(Clipboard::Data("VorGridFormat"), QByteArray("x"));

    Clipboard::Open();
    Clipboard::Empty();
    Clipboard::SetData("CSV", "y");
    EXPECT_TRUE(Clipboard::HasFormat("CSV")) << "a batch reads its own formats";
    EXPECT_FALSE(Clipboard::HasFormat("VorGridFormat"));
    Clipboard::Close();
    EXPECT_FALSE(Clipboard::HasFormat("VorGridFormat"));
    EXPECT_TRUE(Clipboard::Text().isEmpty());
    EXPECT_EQ(Clipboard::Data("CSV"), QByteArray("y"));
}

TEST_F(ClipboardTest, UnbalancedCloseIsHarmless)
{
    Clipboard::Close();
    Clipboard::SetText("t");
    Clipboard::Close();
    EXPECT_EQ(Clipboard::Text(), QString("t"));
}
