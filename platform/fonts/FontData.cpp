#include "platform/fonts/FontData.h"

#include "platform/Dpi.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// MulDiv as the stored sizes were computed: rounds half away from zero.
int MulDiv(int a, int b, int c)
{
    const long long p = static_cast<long long>(a) * b;
    return int((p >= 0 ? p + c / 2 : p - c / 2) / c);
}
} // namespace

int FontData::Height() const
{
    return -MulDiv(Size, ScreenDpi::Y(), 72);
}

void FontData::SetHeight(int height)
{
    // A positive height counts the cell height; both read as the character size here.
    Size = MulDiv(std::abs(height), 72, ScreenDpi::Y());
}

int FontData::PixelsAt(int dpi) const
{
    if (PixelHeight > 0 && PixelHeightSize == Size)
        return PixelHeight;
    return int(std::lround(std::abs(double(Size)) * dpi / 72.0));
}

namespace {

// The number a size text holds, when it is one: digits with at most one
// "." among or after them, a leading "+", blanks around. Fraction digits
// counts the digits after the point (-1 without a point).
struct TSizeNumber
{
    double Value = 0;
    int FractionDigits = -1;
};

std::optional<TSizeNumber> SizeNumber(const QString &text, bool blanksAfter)
{
    static const QRegularExpression number(QStringLiteral("^\\s*\\+?([0-9]*)(?:\\.([0-9]*))?(\\s*)$"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch() || (!blanksAfter && !match.capturedView(3).isEmpty()))
        return std::nullopt;
    TSizeNumber size;
    const QString whole = match.captured(1);
    const QString fraction = match.captured(2);
    size.FractionDigits = match.capturedStart(2) >= 0 ? int(fraction.size()) : -1;
    // Digits beyond a double's reach make a size far past the largest
    // either way.
    size.Value = (whole.isEmpty() ? QStringLiteral("0") : whole).toDouble() +
                 (fraction.isEmpty() ? 0.0 : QString(QStringLiteral("0.") + fraction).toDouble());
    if (whole.isEmpty() && fraction.isEmpty())
        size.FractionDigits = -2; // no digit yet
    return size;
}

} // namespace

std::optional<int> TypedFontSize(const QString &text)
{
    const std::optional<TSizeNumber> number = SizeNumber(text, true);
    if (!number || number->FractionDigits == -2)
        return std::nullopt;
    const double whole = std::floor(number->Value + 0.5);
    if (whole < MinFontSize || whole > MaxFontSize)
        return std::nullopt;
    return int(whole);
}

std::optional<double> TypedHalfPointSize(const QString &text)
{
    if (!TypedFontSize(text))
        return std::nullopt;
    const double halves = std::floor(SizeNumber(text, true)->Value * 2 + 0.5) / 2;
    return std::clamp(halves, double(MinFontSize), double(MaxFontSize));
}

bool FontSizeMayFollow(const QString &text)
{
    const std::optional<TSizeNumber> number = SizeNumber(text, false);
    if (!number)
        return false;
    if (number->FractionDigits == -2)
        return true;
    // Typed on, the text reaches the numbers from its value up to below its
    // value plus one unit of its last digit (without a point, any number of
    // digits more or a fraction; more digits only grow it). It can become a
    // size when one of them rounds into the sizes taken.
    const double low = number->Value;
    const double high = number->FractionDigits < 0 ? qInf() : low + std::pow(10.0, -std::max(number->FractionDigits, 0));
    return low < MaxFontSize + 0.5 && high > MinFontSize - 0.5;
}

QString FontSizeRefusal(const QString &text)
{
    return QStringLiteral("'%1' 不是有效的字号：字号应在 %2 到 %3 之间").arg(text).arg(MinFontSize).arg(MaxFontSize);
}

QString FontSizeText(double points)
{
    return QString::number(points, 'f', std::floor(points) == points ? 0 : 1);
}
