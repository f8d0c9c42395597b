#include "model/UnitRoutines.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/ByteStream.h"
#include "platform/Clipboard.h"
#include "platform/Exception.h"
#include "platform/text/NumberText.h"

bool IsNT = true;

void InitGridUnit()
{
    // The short date format ("yyyy-mm-dd") is fixed in the platform's number
    // text and needs no process-wide setting here.
    IsNT = true;
}

namespace {
bool IsDecimalType(TValueType valueType)
{
    switch (valueType) {
    case vtFloat:
    case vtPosFloat:
    case vtNegFloat:
    case vtCurrency:
    case vtPercent:
    case vtChineseCurrency:
    case vtChineseLongCurr:
    case vtChineseShortCurr:
        return true;
    default:
        return false;
    }
}

bool KeyFitsType(char16_t key, TValueType valueType, bool emptyText)
{
    const bool digit = key >= u'0' && key <= u'9';
    switch (valueType) {
    case vtWord:
        return digit;
    case vtInteger:
        return digit || key == u'+' || key == u'-';
    case vtNegInt:
        return emptyText ? key == u'-' : digit || key == u'-';
    case vtPosFloat:
        return digit || key == u'+' || key == u'.';
    case vtNegFloat:
        return emptyText ? key == u'-' : digit || key == u'-' || key == u'.';
    default: // vtFloat, vtCurrency .. vtChineseShortCurr
        return digit || key == u'+' || key == u'-' || key == u'.';
    }
}

constexpr double MillisecondsPerDay = 86400000.0;
} // namespace

void FilterKeyForValueType(const QString &text, int selStart, int selLength, QChar &key, TValueType valueType,
                           int digits)
{
    const char16_t k = key.unicode();
    if (k < 32 || (k == u'=' && text.isEmpty()) || valueType == vtString || valueType == vtChineseDate)
        return;
    const auto refuse = [&key] { key = QChar(0); };

    if (!KeyFitsType(k, valueType, text.isEmpty())) {
        if (!(k == u'=' && selStart == 0))
            refuse();
        return;
    }
    // One sign, and only in front.
    if (k == u'+' || k == u'-') {
        const bool hasSign = text.contains(u'+') || text.contains(u'-');
        if (selStart != 0 || (hasSign && selLength == 0))
            refuse();
        return;
    }
    if (!IsDecimalType(valueType))
        return;
    // One decimal point, never in front.
    if (k == u'.') {
        if (text.contains(u'.') || selStart == 0)
            refuse();
        return;
    }
    // No more than `digits` decimals: typing behind the point of a text that
    // already has them all is refused (replacing a selection is not).
    if (digits > 0 && selStart + selLength > 0) {
        const int point = int(text.indexOf(u'.')) + 1; // 1-based, 0 = none
        if (point > 0 && selStart >= point && selLength == 0 && text.size() - point >= digits)
            refuse();
    }
}

QString MakeTempFileNameAt(const QString &prefix, const QString &extension, double dayNumber)
{
    double t = dayNumber;
    // Qt answers an empty path for a temporary folder that does not exist; it
    // must not turn into the file system's root.
    QString folder = QDir::tempPath();
    if (folder.isEmpty())
        throw EFOpenError(prefix + FloatToStrG(t) + extension);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // The bound only ends a loop that something outside keeps losing; each try
    // normally fails only because another file of that name exists.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        const QString name = folder + prefix + FloatToStrG(t) + extension;
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        if (!file.exists())
            throw EFOpenError(name); // the folder refuses new files
        t = (t * MillisecondsPerDay + 1) / MillisecondsPerDay;
    }
    throw EFOpenError(folder + prefix + FloatToStrG(t) + extension);
}

QString MakeTempFileNameExt(const QString &prefix, const QString &extension)
{
    return MakeTempFileNameAt(prefix, extension, NowDayNumber());
}

QString MakeTempFileName()
{
    return MakeTempFileNameExt(QStringLiteral("Vorlix"), QStringLiteral(".tmp"));
}

void StreamToClipboard(ByteStream &stream, const QString &format)
{
    const QByteArray bytes = stream.ReadBytes(stream.Remaining());
    Clipboard::Open();
    // Closed on every way out, also when setting the data fails.
    struct TCloser
    {
        ~TCloser() { Clipboard::Close(); }
    } closer;
    Clipboard::SetData(format, bytes);
}

void ClipboardToStream(ByteStream &stream, const QString &format)
{
    if (!Clipboard::HasFormat(format))
        return;
    const QByteArray bytes = Clipboard::Data(format);
    if (!bytes.isEmpty())
        stream.WriteBuffer(bytes.constData(), bytes.size());
}

QString ClipboardText()
{
    return Clipboard::Text();
}

bool PtNearRect(const QRect &rect, const QPoint &point)
{
    // Edges as the window system keeps them: right and bottom exclusive.
    int left = rect.left();
    int top = rect.top();
    int right = rect.left() + rect.width();
    int bottom = rect.top() + rect.height();
    if (right == left) {
        --left;
        ++right;
    }
    if (bottom == top) {
        --top;
        ++bottom;
    }
    return point.x() >= left - 1 && point.x() < right + 1 && point.y() >= top - 1 && point.y() < bottom + 1;
}

quint32 BitSet(quint32 value, int bit)
{
    return bit >= 0 && bit < 32 ? value | (quint32(1) << bit) : value;
}

quint32 BitClear(quint32 value, int bit)
{
    return bit >= 0 && bit < 32 ? value & ~(quint32(1) << bit) : value;
}

bool BitTest(quint32 value, int bit)
{
    return bit >= 0 && bit < 32 && ((value >> bit) & 1u);
}

bool BitArrayTest(std::span<const quint32> words, int bit)
{
    if (bit < 0 || std::size_t(bit / 32) >= words.size())
        return false;
    return BitTest(words[bit / 32], bit % 32);
}

void BitArraySetRange(std::span<quint32> words, int first, int last)
{
    const qint64 bits = qint64(words.size()) * 32;
    const qint64 from = qMax<qint64>(first, 0);
    const qint64 to = qMin<qint64>(last, bits - 1);
    for (qint64 n = from; n <= to; ++n)
        words[n / 32] |= quint32(1) << (n % 32);
}

HitTest ResizeHitTestAt(const QPoint &clientPoint, const QSize &size, int band, bool ctrlDown)
{
    const int x = clientPoint.x();
    const int y = clientPoint.y();
    const int w = size.width();
    const int h = size.height();
    const int b = band;
    const bool leftBand = x <= b;
    const bool rightBand = x >= w - b;
    const bool midX = b < x && x < w - b;
    const bool topBand = y <= b;
    const bool bottomBand = y >= h - b;
    const bool midY = b < y && y < h - b;
    // Tried in this order: where the bands overlap on a small control, the
    // earlier answer wins.
    if (leftBand && midY)
        return HitTest::Left;
    if (rightBand && midY)
        return HitTest::Right;
    if (midX && topBand)
        return HitTest::Top;
    if (leftBand && topBand)
        return HitTest::TopLeft;
    if (rightBand && topBand)
        return HitTest::TopRight;
    if (midX && bottomBand)
        return HitTest::Bottom;
    if (leftBand && bottomBand)
        return HitTest::BottomLeft;
    if (rightBand && bottomBand)
        return HitTest::BottomRight;
    return ctrlDown ? HitTest::Caption : HitTest::Client;
}
