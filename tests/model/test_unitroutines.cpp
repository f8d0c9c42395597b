#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>

#include "model/UnitRoutines.h"
#include "platform/ByteStream.h"
#include "platform/Clipboard.h"
#include "platform/Exception.h"
#include "platform/text/NumberText.h"

TEST(UnitStartUp, TakesTheWidePath)
{
    IsNT = false;
    InitGridUnit();
    EXPECT_TRUE(IsNT);
}

TEST(FilterKeyForValueType, KeysThatPassAndKeysThatAreRefused)
{
    const struct
    {
        TValueType type;
        const char16_t *text;
        int selStart;
        int selLength;
        char16_t key;
        int digits;
        bool passes;
    } cases[] = {
        {vtInteger, u"12", 0, 0, u'-', 0, true},
        {vtInteger, u"12", 1, 0, u'-', 0, false},
        {vtInteger, u"-12", 0, 0, u'-', 0, false},
        {vtInteger, u"-12", 0, 1, u'-', 0, true}, // the minus is selected and replaced
        {vtInteger, u"12", 0, 0, u'.', 0, false},
        {vtFloat, u"1.23", 4, 0, u'5', 2, false},
        {vtFloat, u"1.2", 3, 0, u'5', 2, true},
        {vtFloat, u"1.23", 1, 0, u'5', 2, true},    // in front of the point
        {vtFloat, u"1.23", 3, 1, u'5', 2, true},    // replacing a selected decimal
        {vtFloat, u"1.23456", 7, 0, u'5', 0, true}, // digits 0: no limit
        {vtFloat, u"1.2", 3, 0, u'.', 2, false},
        {vtFloat, u"12", 0, 0, u'.', 2, false},
        {vtFloat, u"12", 2, 0, u'.', 2, true},
        {vtNegInt, u"", 0, 0, u'-', 0, true},
        {vtNegInt, u"", 0, 0, u'=', 0, true},
        {vtNegInt, u"", 0, 0, u'1', 0, false},
        {vtNegInt, u"", 0, 0, u'+', 0, false},
        {vtNegInt, u"-1", 2, 0, u'1', 0, true},
        {vtWord, u"12", 0, 0, u'=', 0, true},
        {vtWord, u"12", 1, 0, u'=', 0, false},
        {vtWord, u"12", 1, 0, u'-', 0, false},
        {vtWord, u"12", 2, 0, u'\b', 0, true}, // control keys always pass
        {vtWord, u"12", 2, 0, u'\x1b', 0, true},
        {vtPosFloat, u"12", 0, 0, u'+', 0, true},
        {vtPosFloat, u"12", 0, 0, u'-', 0, false},
        {vtNegFloat, u"", 0, 0, u'.', 0, false},
        {vtNegFloat, u"-1", 2, 0, u'.', 0, true},
        {vtCurrency, u"1.2", 3, 0, u'5', 1, false},
        {vtPercent, u"+5", 0, 0, u'-', 0, false},
        {vtChineseShortCurr, u"5", 1, 0, u'.', 0, true},
        {vtInteger, u"12", 2, 0, u'中', 0, false},
        {vtString, u"12", 2, 0, u'中', 0, true},
        {vtString, u"12", 1, 0, u'.', 2, true},
        {vtChineseDate, u"2024", 4, 0, u'x', 0, true},
    };
    for (const auto &c : cases) {
        QChar key(c.key);
        FilterKeyForValueType(QString::fromUtf16(c.text), c.selStart, c.selLength, key, c.type, c.digits);
        const bool passed = key == QChar(c.key);
        EXPECT_EQ(passed, c.passes) << "type " << int(c.type) << " text \"" << QString::fromUtf16(c.text).toStdString()
                                    << "\" at " << c.selStart << " key " << QString(QChar(c.key)).toStdString();
        if (!passed) {
            EXPECT_EQ(key, QChar(0));
        }
    }
}

TEST(FilterKeyForValueType, DecimalPointChecksCoverEveryDecimalType)
{
    // A second point, or a point in front, is refused for each type that takes a
    // point at all (positive and negative floats included).
    for (const TValueType type : {vtFloat, vtPosFloat, vtNegFloat, vtCurrency, vtPercent, vtChineseCurrency,
                                  vtChineseLongCurr, vtChineseShortCurr}) {
        QChar second(u'.');
        FilterKeyForValueType(QStringLiteral("1.5"), 3, 0, second, type, 0);
        EXPECT_EQ(second, QChar(0)) << int(type);
        QChar front(u'.');
        FilterKeyForValueType(QStringLiteral("15"), 0, 0, front, type, 0);
        EXPECT_EQ(front, QChar(0)) << int(type);
        QChar third(u'7');
        FilterKeyForValueType(QStringLiteral("1.55"), 4, 0, third, type, 2);
        EXPECT_EQ(third, QChar(0)) << int(type);
    }
}

namespace {
struct TempFiles
{
    QStringList names;
    ~TempFiles()
    {
        for (const QString &name : names)
            QFile::remove(name);
    }
};
} // namespace

TEST(TempFileNames, PatternInTheTemporaryFolderAndCreatedExclusively)
{
    TempFiles files;
    const QString first = MakeTempFileName();
    files.names << first;
    const QString folder = QDir::tempPath() + u'/';
    ASSERT_TRUE(first.startsWith(folder + QStringLiteral("Vorlix"))) << first.toStdString();
    ASSERT_TRUE(first.endsWith(QStringLiteral(".tmp")));
    const QString number = first.mid(folder.size() + 6, first.size() - folder.size() - 6 - 4);
    double dayNumber = 0;
    EXPECT_TRUE(TryStrToFloat(number, dayNumber)) << number.toStdString();
    EXPECT_NEAR(dayNumber, NowDayNumber(), 1.0 / 24);
    EXPECT_TRUE(QFileInfo(first).isFile());
    EXPECT_EQ(QFileInfo(first).size(), 0);

    // Asked again at once: the first name is taken, so the second differs.
    const QString second = MakeTempFileName();
    files.names << second;
    EXPECT_NE(second, first);
    EXPECT_TRUE(QFileInfo(second).isFile());

    const QString picture = MakeTempFileNameExt(QStringLiteral("Vorlix"), QStringLiteral(".jpg"));
    files.names << picture;
    EXPECT_TRUE(picture.startsWith(folder + QStringLiteral("Vorlix")));
    EXPECT_TRUE(picture.endsWith(QStringLiteral(".jpg")));
}

TEST(TempFileNames, ClashMovesOnByOneMillisecond)
{
    TempFiles files;
    const double t = 45000.25;
    const QString prefix = QStringLiteral("VorlixClash");
    const QString folder = QDir::tempPath() + u'/';
    const QString first = MakeTempFileNameAt(prefix, QStringLiteral(".bin"), t);
    files.names << first;
    EXPECT_EQ(first, folder + prefix + FloatToStrG(t) + QStringLiteral(".bin"));

    const QString second = MakeTempFileNameAt(prefix, QStringLiteral(".bin"), t);
    files.names << second;
    const double next = (t * 86400000 + 1) / 86400000;
    EXPECT_EQ(second, folder + prefix + FloatToStrG(next) + QStringLiteral(".bin"));
    EXPECT_NE(FloatToStrG(next), FloatToStrG(t)); // 15 digits hold a millisecond
}

TEST(TempFileNames, FolderThatTakesNoFilesRaises)
{
    QFile notAFolder(QDir::tempPath() + QStringLiteral("/vorlix-not-a-folder"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", "/nonexistent-vorlix-folder/sub"); // no folder at all
    EXPECT_THROW(MakeTempFileName(), EFOpenError);
    qputenv("TMPDIR", notAFolder.fileName().toLocal8Bit()); // a file in the folder's place
    EXPECT_THROW(MakeTempFileName(), EFOpenError);
    notAFolder.remove();
    if (saved.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
}

TEST(SmallRoutines, PtNearRectGrowsByOnePixel)
{
    const struct
    {
        QRect rect;
        QPoint point;
        bool near;
    } cases[] = {
        {QRect(10, 10, 0, 0), {8, 8}, true}, // an empty rectangle grows to a hit area
        {QRect(10, 10, 0, 0), {11, 11}, true}, {QRect(10, 10, 0, 0), {12, 12}, false},
        {QRect(10, 10, 0, 0), {7, 10}, false}, {QRect(10, 10, 5, 5), {9, 9}, true},
        {QRect(10, 10, 5, 5), {15, 15}, true}, {QRect(10, 10, 5, 5), {16, 12}, false},
        {QRect(10, 10, 5, 5), {8, 12}, false}, {QRect(10, 10, 5, 0), {12, 8}, true}, // zero height: also up and down
        {QRect(10, 10, 5, 0), {8, 10}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PtNearRect(c.rect, c.point), c.near) << c.point.x() << "," << c.point.y();

    EXPECT_EQ(IntMin(-3, 2), -3);
    EXPECT_EQ(IntMax(-3, 2), 2);
}

TEST(SmallRoutines, BitsAndBitArrays)
{
    EXPECT_EQ(BitSet(0, 31), 0x80000000u);
    EXPECT_EQ(BitSet(1, 32), 1u); // outside 0 .. 31: unchanged
    EXPECT_EQ(BitClear(0xFFFFFFFFu, 0), 0xFFFFFFFEu);
    EXPECT_EQ(BitClear(5, -1), 5u);
    EXPECT_TRUE(BitTest(0x80000000u, 31));
    EXPECT_FALSE(BitTest(0xFFFFFFFFu, 32));

    std::array<quint32, 3> words{};
    BitArraySetRange(words, 30, 33);
    EXPECT_EQ(words[0], 0xC0000000u);
    EXPECT_EQ(words[1], 0x3u);
    BitArraySetRange(words, 90, 500); // clamped to the array
    EXPECT_EQ(words[2], 0xFC000000u);
    EXPECT_TRUE(BitArrayTest(words, 33));
    EXPECT_FALSE(BitArrayTest(words, 34));
    EXPECT_FALSE(BitArrayTest(words, 96));
    EXPECT_FALSE(BitArrayTest(words, -1));
}

TEST(SmallRoutines, ResizeHitTestBandsInOrder)
{
    const QSize size(100, 50);
    const struct
    {
        QPoint point;
        HitTest expected;
    } cases[] = {
        {{0, 25}, HitTest::Left},         {{5, 25}, HitTest::Left},    {{99, 25}, HitTest::Right},
        {{95, 25}, HitTest::Right},       {{50, 0}, HitTest::Top},     {{0, 0}, HitTest::TopLeft},
        {{99, 5}, HitTest::TopRight},     {{50, 49}, HitTest::Bottom}, {{0, 45}, HitTest::BottomLeft},
        {{99, 49}, HitTest::BottomRight}, {{94, 25}, HitTest::Client}, {{6, 6}, HitTest::Client},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResizeHitTestAt(c.point, size, 5, false), c.expected) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(ResizeHitTestAt({50, 25}, size, 5, true), HitTest::Caption);
    EXPECT_EQ(ResizeHitTestAt({0, 25}, size, 5, true), HitTest::Left);
}

namespace {
void EmptyClipboard()
{
    Clipboard::Open();
    Clipboard::Empty();
    Clipboard::Close();
}
} // namespace

TEST(ClipboardTransfers, StreamFromItsPositionJoinsTheFormatsAlreadyThere)
{
    EmptyClipboard();
    Clipboard::SetText(QStringLiteral("单元格"));
    MemoryStream stream(QByteArray("headBODY\0tail", 13));
    stream.SetPosition(4);
    StreamToClipboard(stream, QStringLiteral("VorGridFormat"));
    EXPECT_EQ(Clipboard::Data(QStringLiteral("VorGridFormat")), QByteArray("BODY\0tail", 9));
    EXPECT_EQ(ClipboardText(), QStringLiteral("单元格")); // not emptied first
}

TEST(ClipboardTransfers, ClipboardToStreamWritesTheWholeBlockAtThePosition)
{
    EmptyClipboard();
    MemoryStream stream(QByteArray("1234"));
    stream.SetPosition(4);
    ClipboardToStream(stream, QStringLiteral("VorGridFormat"));
    EXPECT_EQ(stream.Data(), QByteArray("1234")); // absent: nothing

    Clipboard::SetData(QStringLiteral("VorGridFormat"), QByteArray::fromHex("00ff00ff"));
    ClipboardToStream(stream, QStringLiteral("VorGridFormat"));
    EXPECT_EQ(stream.Data(), QByteArray("1234") + QByteArray::fromHex("00ff00ff"));
    EXPECT_EQ(stream.Position(), 8);
    EXPECT_EQ(ClipboardText(), QString());
}
