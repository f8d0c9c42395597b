#include "platform/text/AnsiText.h"

#include <iconv.h>

#include <cerrno>

namespace {
// iconv descriptors are costly to open; one pair per thread serves every call.
class Converter
{
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    iconv_t Handle() const { return m_cd; }

private:
    iconv_t m_cd;
};

iconv_t ToAnsiHandle()
{
    thread_local Converter converter("CP936", "UTF-16LE");
    return converter.Handle();
}

iconv_t FromAnsiHandle()
{
    thread_local Converter converter("UTF-16LE", "CP936");
    return converter.Handle();
}

iconv_t FromGb18030Handle()
{
    thread_local Converter converter("UTF-16LE", "GB18030");
    return converter.Handle();
}

bool IsAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool IsAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}
} // namespace

AnsiString ToAnsi(const QString &text)
{
    if (IsAscii(text))
        return text.toLatin1();
    iconv_t cd = ToAnsiHandle();
    if (cd == iconv_t(-1))
        return text.toLatin1();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    AnsiString result;
    result.reserve(text.size() * 2);
    const char16_t *in = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *end = in + text.size();
    char buffer[256];
    while (in < end) {
        char *inPtr = const_cast<char *>(reinterpret_cast<const char *>(in));
        size_t inLeft = size_t(end - in) * 2;
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        result.append(buffer, qsizetype(outPtr - buffer));
        in = reinterpret_cast<const char16_t *>(inPtr);
        if (rc != size_t(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // Unmappable or broken: one "?" for the character (a surrogate pair is one).
        result.append('?');
        const bool pair = QChar::isHighSurrogate(*in) && in + 1 < end && QChar::isLowSurrogate(in[1]);
        in += pair ? 2 : 1;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return result;
}

namespace {
// Decodes bytes from the encoding cd reads; each byte that is not valid in
// it becomes "?" and counts in invalid.
QString Decode(iconv_t cd, const QByteArray &bytes, qsizetype &invalid)
{
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    if (cd == iconv_t(-1))
        return QString::fromLatin1(bytes);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    QString result;
    result.reserve(bytes.size());
    const char *in = bytes.constData();
    const char *end = in + bytes.size();
    char buffer[512];
    while (in < end) {
        char *inPtr = const_cast<char *>(in);
        size_t inLeft = size_t(end - in);
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        result.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), (outPtr - buffer) / 2));
        in = inPtr;
        if (rc != size_t(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a lead byte at the very end): skip one byte.
        result.append(QLatin1Char('?'));
        ++invalid;
        ++in;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return result;
}
} // namespace

QString FromAnsi(const QByteArray &bytes)
{
    qsizetype invalid = 0;
    return Decode(FromAnsiHandle(), bytes, invalid);
}

std::optional<QString> FromAnsiStrict(const QByteArray &bytes)
{
    qsizetype invalid = 0;
    QString text = Decode(FromAnsiHandle(), bytes, invalid);
    if (invalid > 0)
        return std::nullopt;
    return text;
}

std::optional<QString> FromGb18030Strict(const QByteArray &bytes)
{
    qsizetype invalid = 0;
    QString text = Decode(FromGb18030Handle(), bytes, invalid);
    if (invalid > 0)
        return std::nullopt;
    return text;
}
