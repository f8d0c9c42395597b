/*
 * Writes a PDF document to a device as it is made: values are formatted into a buffer, and a full
 * buffer is sent when an object ends. Open must come first, as it writes the header and reserves
 * the numbers of the catalog, page tree and shared resources. Pages, images and patterns are then
 * written as they are added, and only their numbers and lookup keys stay in memory. Close writes
 * the fonts, the reserved objects and the cross-reference table, whose offsets rest on the count
 * of bytes sent and buffered. A failed write clears m_ok, which makes Close return false.
 */
#include "platform/pdf/Pdf_p.h"

#include <QDateTime>

#include <charconv>
#include <cmath>

#include <zlib.h>

namespace Pdf {

// --- Out

Out &Out::Int(long long value)
{
    // The longest 64-bit value takes 20 characters with its sign. to_chars adds no terminating
    // zero, so the length comes from the pointer it returns.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    Data.append(buffer, size_t(result.ptr - buffer));
    return *this;
}

Out &Out::Num(double value)
{
    // PDF has no spelling for infinity or NaN.
    if (!std::isfinite(value))
        value = 0;
    // Three decimals are kept: 12.34567 becomes 12.346, while 2.0004 becomes 2 and takes the
    // shorter way through Int.
    const double rounded = std::round(value * 1000) / 1000;
    if (rounded == std::floor(rounded) && std::abs(rounded) < 1e15)
        return Int((long long)rounded);
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 3);
    char *end = result.ptr;
    // Three decimals were written, so the trimming stops at the point at the latest and leaves the
    // whole part's zeros alone: 2.500 becomes 2.5.
    while (end > buffer && end[-1] == '0')
        --end;
    if (end > buffer && end[-1] == '.')
        --end;
    // "-0.000" rounds to nothing but its sign.
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0')
        return Raw('0');
    Data.append(buffer, size_t(end - buffer));
    return *this;
}

Out &Out::Literal(std::string_view bytes)
{
    Data.push_back('(');
    for (const char c : bytes) {
        switch (c) {
        case '(':
        case ')':
        case '\\':
            Data.push_back('\\');
            Data.push_back(c);
            break;
        // A line end inside a string reads as a line feed, whatever it was.
        case '\r':
            Data.append("\\r");
            break;
        case '\n':
            Data.append("\\n");
            break;
        default:
            Data.push_back(c);
        }
    }
    Data.push_back(')');
    return *this;
}

// Writes the text as hex digits of its UTF-16 units, high byte first, after the byte order mark
// FEFF. Nothing needs escaping this way: A becomes 0041, and a surrogate pair becomes its two
// units in turn.
Out &Out::TextString(QStringView text)
{
    static const char hex[] = "0123456789ABCDEF";
    Data.append("<FEFF");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        Data.push_back(hex[(u >> 12) & 15]);
        Data.push_back(hex[(u >> 8) & 15]);
        Data.push_back(hex[(u >> 4) & 15]);
        Data.push_back(hex[u & 15]);
    }
    Data.push_back('>');
    return *this;
}

QByteArray Deflate(std::string_view data, int level)
{
    // compressBound gives the worst case, so the output cannot run out of room. compress2 then
    // replaces size with the length used, to which the array is cut. An empty result means
    // failure, as even empty input packs to a few bytes.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
                  uLong(data.size()), level) != Z_OK)
        return QByteArray();
    out.resize(qsizetype(size));
    return out;
}

// --- Writer

namespace {
// Bytes kept before they go to the file.
constexpr size_t OutputChunk = 1 << 20;
} // namespace

Writer::Writer(QIODevice &output) : m_output(output), m_fonts(std::make_unique<Fonts>(*this)) {}

Writer::~Writer() = default;

bool Writer::Open(const QString &title, const QString &creator)
{
    if (!m_output.isWritable())
        return false;
    m_ok = true;
    // The binary comment tells transfer programs that the file is binary.
    m_out.Raw("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Pages name the page tree and the resources by number long before Close can write them, so
    // the numbers are taken now.
    m_catalog = Reserve();
    m_pages = Reserve();
    m_resources = Reserve();
    m_info = Reserve();
    BeginObject(m_info);
    m_out.Raw("<</Title ").TextString(title).Raw("/Creator ").TextString(creator).Raw("/Producer ").TextString(creator);
    const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    m_out.Raw("/CreationDate (D:").Raw(now.toStdString()).Raw("Z)>>\n");
    EndObject();
    return true;
}

int Writer::Reserve()
{
    // An offset of -1 marks a number that has no object yet; BeginObject replaces it.
    m_offsets.push_back(-1);
    return int(m_offsets.size() - 1);
}

// The number must come from Reserve. Objects cannot nest: whatever has a stream of its own, such
// as an image's mask, has to be written before the object that refers to it is begun.
void Writer::BeginObject(int number)
{
    // Offsets count from the start of the output, so the bytes already sent are added to those
    // still in the buffer.
    m_offsets[size_t(number)] = m_written + qint64(m_out.Size());
    m_out.Int(number).Raw(" 0 obj\n");
}

void Writer::EndObject()
{
    m_out.Raw("endobj\n");
    Emit();
}

void Writer::Emit()
{
    if (m_out.Size() < OutputChunk)
        return;
    // A short write counts as a failure. After one, the buffer is still emptied at each full
    // chunk, so memory does not grow while the caller goes on adding pages.
    if (m_ok && m_output.write(m_out.Data.data(), qint64(m_out.Size())) != qint64(m_out.Size()))
        m_ok = false;
    m_written += qint64(m_out.Size());
    m_out.Data.clear();
}

// dictionary holds the entries without their enclosing brackets. Without compress, data goes out
// as it stands, and the dictionary must name any filter the data already has, as JpegObject does.
void Writer::WriteStream(int number, std::string_view data, const std::string &dictionary, bool compress)
{
    QByteArray packed;
    std::string_view body = data;
    if (compress) {
        packed = Deflate(data, DeflateLevel);
        body = std::string_view(packed.constData(), size_t(packed.size()));
    }
    BeginObject(number);
    m_out.Raw("<<").Raw(dictionary);
    if (compress)
        m_out.Raw("/Filter/FlateDecode");
    // Length is that of the packed bytes; the line feed before endstream is not part of it.
    m_out.Raw("/Length ").Int((long long)body.size()).Raw(">>stream\n");
    m_out.Raw(body).Raw("\nendstream\n");
    EndObject();
}

void Writer::AddPage(const std::string &content, double widthPoints, double heightPoints)
{
    const int stream = Reserve();
    WriteStream(stream, content);
    const int page = Reserve();
    BeginObject(page);
    m_out.Raw("<</Type/Page/Parent ").Int(m_pages).Raw(" 0 R/MediaBox[0 0 ").Num(widthPoints).Raw(' ').Num(heightPoints);
    m_out.Raw("]/Resources ").Int(m_resources).Raw(" 0 R/Contents ").Int(stream).Raw(" 0 R>>\n");
    EndObject();
    // The order of this list is the order of the pages, whatever their object numbers.
    m_pageObjects.push_back(page);
}

int Writer::ImageObject(const QImage &image, const QRect &source)
{
    // QImage gives a changed image a new cache key, so a hit means the same pixels. The source
    // rectangle belongs to the key because two parts of one image are two objects.
    const ImageKey key{image.cacheKey(), source};
    if (auto it = m_images.constFind(key); it != m_images.constEnd())
        return it.value();
    QImage part = source == image.rect() ? image : image.copy(source);
    const bool alpha = part.hasAlphaChannel();
    const bool grey = part.allGray();
    // Both formats hold bytes in red, green, blue order, and RGBA8888 is not premultiplied, so the
    // colours stay apart from the alpha that goes to the mask.
    part = part.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int w = part.width();
    const int h = part.height();
    std::string pixels;
    std::string mask;
    pixels.reserve(size_t(w) * size_t(h) * (grey ? 1 : 3));
    if (alpha)
        mask.reserve(size_t(w) * size_t(h));
    bool anyTransparent = false;
    for (int y = 0; y < h; ++y) {
        // Rows are fetched one by one because QImage pads them to four bytes: three RGB888 pixels
        // take 9 bytes in a row of 12.
        const uchar *line = part.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar *p = line + (alpha ? 4 : 3) * x;
            if (grey) {
                // In a grey image the three channels are equal, so the red one stands for them.
                pixels.push_back(char(p[0]));
            } else {
                pixels.push_back(char(p[0]));
                pixels.push_back(char(p[1]));
                pixels.push_back(char(p[2]));
            }
            if (alpha) {
                mask.push_back(char(p[3]));
                anyTransparent = anyTransparent || p[3] != 255;
            }
        }
    }
    int smask = 0;
    // An alpha channel alone does not call for a mask: an image whose pixels all have alpha 255 is
    // written without one.
    if (alpha && anyTransparent) {
        smask = Reserve();
        Out dictionary;
        dictionary.Raw("/Type/XObject/Subtype/Image/Width ").Int(w).Raw("/Height ").Int(h);
        dictionary.Raw("/ColorSpace/DeviceGray/BitsPerComponent 8");
        WriteStream(smask, mask, dictionary.Data);
    }
    const int object = Reserve();
    Out dictionary;
    dictionary.Raw("/Type/XObject/Subtype/Image/Width ").Int(w).Raw("/Height ").Int(h);
    dictionary.Raw(grey ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB").Raw("/BitsPerComponent 8");
    if (smask)
        dictionary.Raw("/SMask ").Int(smask).Raw(" 0 R");
    WriteStream(object, pixels, dictionary.Data);
    m_images.insert(key, object);
    m_imageObjects.push_back(object);
    return object;
}

// The JPEG bytes go into the file undecoded, so the size and component count must be those of the
// data. Equal bytes share one object.
int Writer::JpegObject(const QByteArray &jpeg, int width, int height, int components)
{
    if (auto it = m_jpegs.constFind(jpeg); it != m_jpegs.constEnd())
        return it.value();
    const int object = Reserve();
    Out dictionary;
    dictionary.Raw("/Type/XObject/Subtype/Image/Width ").Int(width).Raw("/Height ").Int(height);
    dictionary.Raw(components == 1 ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB");
    dictionary.Raw("/BitsPerComponent 8/Filter/DCTDecode");
    WriteStream(object, std::string_view(jpeg.constData(), size_t(jpeg.size())), dictionary.Data, false);
    m_jpegs.insert(jpeg, object);
    m_imageObjects.push_back(object);
    return object;
}

// Returns the pattern's place in the list counted from 1, which Close uses in its name: the first
// is P1. A new matrix makes a new pattern, even for the same style and colour.
int Writer::PatternResource(int style, QRgb color, const QTransform &matrix)
{
    // The alpha byte is dropped since the cell is drawn in plain colour: 0x80FF0000 and 0xFFFF0000
    // share a pattern.
    const PatternKey key{style, color & 0xFFFFFF, matrix};
    for (size_t i = 0; i < m_patterns.size(); ++i)
        if (m_patterns[i] == key)
            return int(i) + 1;
    // One cell of eight by eight pixels: the lines of the hatch as the
    // canvas's brushes draw them, one pixel wide.
    Out cell;
    cell.Num(qRed(color) / 255.0).Raw(' ').Num(qGreen(color) / 255.0).Raw(' ').Num(qBlue(color) / 255.0).Raw(" rg\n");
    // Styles 4 and 5 combine two others: 4 draws both the horizontal and the vertical line, 5 both
    // diagonals.
    const bool horizontal = style == 0 || style == 4;
    const bool vertical = style == 1 || style == 4;
    const bool forward = style == 2 || style == 5;
    const bool backward = style == 3 || style == 5;
    // Where the screen's brushes put their lines in the cell.
    if (horizontal)
        cell.Raw("0 3 8 1 re f\n");
    if (vertical)
        cell.Raw("4 0 1 8 re f\n");
    // A diagonal is eight single-pixel squares: at i = 2, forward fills the one at 2,2 and
    // backward the one at 5,2. Repeated every 8 units, the squares join into unbroken lines.
    for (int i = 0; i < 8; ++i) {
        // y runs down the cell as on the canvas: the matrix flips it.
        if (forward)
            cell.Int(i).Raw(' ').Int(i).Raw(" 1 1 re f\n");
        if (backward)
            cell.Int(7 - i).Raw(' ').Int(i).Raw(" 1 1 re f\n");
    }
    const int object = Reserve();
    Out dictionary;
    dictionary.Raw("/Type/Pattern/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 8 8]/XStep 8/YStep 8");
    dictionary.Raw("/Resources<<>>/Matrix[").Num(matrix.m11()).Raw(' ').Num(matrix.m12()).Raw(' ');
    dictionary.Num(matrix.m21()).Raw(' ').Num(matrix.m22()).Raw(' ').Num(matrix.dx()).Raw(' ').Num(matrix.dy()).Raw(']');
    WriteStream(object, cell.Data, dictionary.Data);
    m_patterns.push_back(key);
    // m_patterns and m_patternObjects grow together, so one index serves both.
    m_patternObjects.push_back(object);
    return int(m_patterns.size());
}

// Takes alphas from 0 to 255 and returns the place of the pair counted from 1. No object is
// written here: Close puts the pairs straight into the resources, 128 as 0.502.
int Writer::AlphaResource(int fillAlpha, int strokeAlpha)
{
    const std::pair<int, int> key(fillAlpha, strokeAlpha);
    for (size_t i = 0; i < m_alphas.size(); ++i)
        if (m_alphas[i] == key)
            return int(i) + 1;
    m_alphas.push_back(key);
    return int(m_alphas.size());
}

bool Writer::Close()
{
    if (!m_ok)
        return false;
    // The fonts go first, before the resource dictionary that lists their objects is begun.
    m_fonts->WriteAll();

    BeginObject(m_resources);
    m_out.Raw("<</ProcSet[/PDF/Text/ImageB/ImageC]");
    bool anyFont = false;
    // Faces are numbered from 0 without gaps; the first negative object number ends the list.
    for (int face = 0;; ++face) {
        const int object = m_fonts->Object(face);
        if (object < 0)
            break;
        if (!anyFont)
            m_out.Raw("/Font<<");
        anyFont = true;
        m_out.Raw("/F").Int(face).Raw(' ').Int(object).Raw(" 0 R");
    }
    if (anyFont)
        m_out.Raw(">>");
    if (!m_imageObjects.empty()) {
        m_out.Raw("/XObject<<");
        // Images are named by object number, not by place in the list: object 12 is I12.
        for (const int object : m_imageObjects)
            m_out.Raw("/I").Int(object).Raw(' ').Int(object).Raw(" 0 R");
        m_out.Raw(">>");
    }
    if (!m_patternObjects.empty()) {
        m_out.Raw("/Pattern<<");
        for (size_t i = 0; i < m_patternObjects.size(); ++i)
            m_out.Raw("/P").Int((long long)i + 1).Raw(' ').Int(m_patternObjects[i]).Raw(" 0 R");
        m_out.Raw(">>");
    }
    if (!m_alphas.empty()) {
        m_out.Raw("/ExtGState<<");
        for (size_t i = 0; i < m_alphas.size(); ++i)
            m_out.Raw("/A").Int((long long)i + 1).Raw("<</ca ").Num(m_alphas[i].first / 255.0).Raw("/CA ")
                .Num(m_alphas[i].second / 255.0).Raw(">>");
        m_out.Raw(">>");
    }
    m_out.Raw(">>\n");
    EndObject();

    BeginObject(m_pages);
    m_out.Raw("<</Type/Pages/Count ").Int((long long)m_pageObjects.size()).Raw("/Kids[");
    for (size_t i = 0; i < m_pageObjects.size(); ++i) {
        if (i)
            m_out.Raw(i % 16 ? ' ' : '\n');
        m_out.Int(m_pageObjects[i]).Raw(" 0 R");
    }
    m_out.Raw("]>>\n");
    EndObject();

    BeginObject(m_catalog);
    m_out.Raw("<</Type/Catalog/Pages ").Int(m_pages).Raw(" 0 R>>\n");
    EndObject();

    // Taken before the table is added, as startxref must give the offset of the word xref itself.
    const qint64 xref = m_written + qint64(m_out.Size());
    m_out.Raw("xref\n0 ").Int((long long)m_offsets.size()).Raw("\n0000000000 65535 f \n");
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        // An object reserved and never written (nothing used it) is free.
        char entry[21] = "0000000000 00000 n \n";
        // An entry is exactly 20 bytes, and position 17 holds its n or f. The offset is filled in
        // from the last digit backwards, so 1234 becomes 0000001234.
        if (m_offsets[i] < 0) {
            entry[17] = 'f';
        } else {
            qint64 offset = m_offsets[i];
            for (int k = 9; k >= 0; --k, offset /= 10)
                entry[k] = char('0' + offset % 10);
        }
        m_out.Raw(std::string_view(entry, 20));
    }
    m_out.Raw("trailer\n<</Size ").Int((long long)m_offsets.size()).Raw("/Root ").Int(m_catalog);
    m_out.Raw(" 0 R/Info ").Int(m_info).Raw(" 0 R>>\nstartxref\n").Int(xref).Raw("\n%%EOF\n");
    // Emit holds back anything short of a full chunk, so the rest is written here whatever its
    // size. The device is left open.
    if (m_ok && m_output.write(m_out.Data.data(), qint64(m_out.Size())) != qint64(m_out.Size()))
        m_ok = false;
    m_written += qint64(m_out.Size());
    m_out.Data.clear();
    return m_ok;
}

// Drops what is still buffered and makes Close return false; bytes already sent stay in the
// device.
void Writer::Cancel()
{
    m_ok = false;
    m_out.Data.clear();
}

} // namespace Pdf
