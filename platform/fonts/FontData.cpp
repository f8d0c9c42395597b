#include "platform/fonts/FontData.h"

#include "platform/Dpi.h"
#include "platform/text/NumberText.h"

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

std::optional<int> TypedFontSize(const QString &text)
{
    int size = 0;
    if (!TryStrToInt(text.trimmed(), size) || size < MinFontSize || size > MaxFontSize)
        return std::nullopt;
    return size;
}

QString FontSizeRefusal(const QString &text)
{
    return QStringLiteral("'%1' 不是有效的字号").arg(text);
}
