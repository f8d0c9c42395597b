#pragma once

// The PDF writer behind PdfDocument: the file and its objects, the content
// stream of a page with the graphics state it has set, and the fonts
// embedded as subsets. Coordinates of drawing calls are canvas pixels; a
// page's content starts by mapping its pixels (y downwards, from the paper's
// top-left corner) onto PDF points.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRawFont>
#include <QRegion>
#include <QIODevice>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Pdf {

class Writer;

// PDF syntax appended to a byte string: numbers in the C locale, integers
// without a fraction, other numbers to a thousandth.
class Out
{
public:
    std::string Data;

    Out &Raw(std::string_view text)
    {
        Data.append(text);
        return *this;
    }
    Out &Raw(char c)
    {
        Data.push_back(c);
        return *this;
    }
    Out &Int(long long value);
    Out &Num(double value);
    // A literal string of bytes, escaped where the syntax needs it.
    Out &Literal(std::string_view bytes);
    // A hexadecimal string of UTF-16BE text with its byte-order mark.
    Out &TextString(QStringView text);
    size_t Size() const { return Data.size(); }
};

// Deflated bytes (zlib format) of data.
QByteArray Deflate(std::string_view data, int level);

// Where drawing goes: the transform from the drawing's coordinates to the
// page's pixels and the clip. A clip is either a path in page pixels (what a
// painter has set) or a region in the drawing's own coordinates (a canvas
// clip). Serial tells clips apart cheaply: whoever changes a clip takes a
// new one from the content (0 is no clip).
struct Frame
{
    QTransform T;
    quint64 Serial = 0;
    bool HasPageClip = false;
    QPainterPath PageClip;
    bool HasLocalClip = false;
    QRegion LocalClip;
};

// The part of the graphics state a page's content has set: drawing compares
// against it and writes only what changes.
struct GState
{
    QRgb Fill = 0xFF000000;
    QRgb Stroke = 0xFF000000;
    double Width = 1;
    int Cap = 0;
    int Join = 0;
    int Dash = 0; // index into the content's dash patterns; 0 solid
    int Alpha = 0xFFFF; // the fill's opacity, times 256, and the stroke's
    int Font = -1;
    double FontSize = 0;
    int Render = 0; // text rendering mode
    bool operator==(const GState &) const = default;
};

// Glyphs of one face placed along a baseline.
struct GlyphRun
{
    int Font = -1;
    double Size = 0;       // pixels of the drawing's coordinates
    bool Bold = false;     // emboldened by stroking: the face has no bold
    bool Oblique = false;  // slanted: the face has no italic
    std::vector<quint16> Cids;
    std::vector<double> X; // each glyph's origin from the text's origin
    double Y = 0;          // the baseline below the text's origin
    // Decorations as the font draws them, in pixels below the baseline.
    bool Underline = false;
    bool StrikeOut = false;
    double UnderlineY = 0;
    double StrikeOutY = 0;
    double LineThickness = 1;
    double Width = 0; // of the run, for its decorations
    QRectF Ink;       // the glyphs' outline bounds, from the text's origin
    // Per glyph: the characters it stands for where the font's character
    // map cannot give them back (the glyph reads as other characters
    // already, or the face cannot be embedded); empty where the map does.
    std::vector<QString> Actual;
    // A face that cannot be embedded: its glyphs' outlines, from the text's
    // origin; an embedded font whose glyph (its code, and its advance in
    // thousandths of the size), shown invisibly at each glyph, carries the
    // glyph's characters to readers.
    QPainterPath Outline;
    int Carrier = -1;
    quint16 CarrierCid = 0;
    double CarrierWidth = 0;
};

// A text made ready for the page: its runs in the order they stand on the
// line (a right-to-left run's glyphs too), each glyph with the characters it
// was drawn for.
struct ShapedText
{
    std::vector<GlyphRun> Runs;
};

class Fonts;

// The content stream of one page.
class Content
{
public:
    Content(Writer &writer, double pointsPerPixel, double pageHeightPoints);

    Writer &Doc() { return m_writer; }
    // Serials are unique in the process: a painter's frame outlives a page.
    static quint64 NewClipSerial();

    // The frame the following calls draw in.
    void Use(const Frame &frame);

    // Rectangles in one colour, as the pixel grid has them: adjoining calls
    // of the same colour merge into one.
    void FillRect(double x, double y, double w, double h, QRgb color);
    // Polygons filled with the non-zero or the even-odd rule.
    void FillPath(const QPainterPath &path, QRgb color);
    // A path outlined; width in the frame's units.
    void StrokePath(const QPainterPath &path, QRgb color, double width, int cap, int join,
                    const std::vector<double> &dashes = {}, double phase = 0);
    // Both at once (a filled and outlined figure).
    void FillStrokePath(const QPainterPath &path, QRgb fill, QRgb stroke, double width, int cap, int join,
                        const std::vector<double> &dashes = {});
    // A tiling hatch over r (the frame's coordinates): pattern style 0-5 as
    // the canvas's hatches, lines of one pixel every eight.
    void HatchRect(const QRectF &r, int style, QRgb color);
    void HatchPath(const QPainterPath &path, int style, QRgb color);
    // Text whose origin (left end of its baseline's frame) placement maps
    // into the frame; colour of the glyphs.
    void ShowText(const ShapedText &text, const QTransform &placement, QRgb color);
    // Drawing between these is clipped to r as well (the frame's units).
    void PushClip(const QRectF &r);
    void PopClip();
    // An image object stretched into r.
    void DrawImage(int object, const QRectF &r);

    // The finished stream; the content is done with.
    std::string Finish();

private:
    void Flush(); // every batch and open text
    // Batches that overlap box go out first (all of them with all); a
    // fill's own colour waits.
    void Touch(const QRectF &box, const QRgb *except, bool all);
    void FlushBatch(size_t index);
    static QRectF TextBox(const ShapedText &text, const QTransform &placement);
    void EndText();
    void SetFill(QRgb color);
    void SetStroke(QRgb color);
    void SetAlpha(int fillAlpha, int strokeAlpha);
    void SetLine(double width, int cap, int join, const std::vector<double> &dashes, double phase);
    void AppendPath(const QPainterPath &path);
    void Matrix(const QTransform &m);
    void Open(const Frame &frame);
    // The text matrix onto matrix: moved along the same axes, or set.
    void MoveText(const QTransform &matrix);
    // A run of a face that cannot be embedded: its characters, glyph by
    // glyph, under invisible glyphs of its carrier font.
    void CarryText(const GlyphRun &run, const QTransform &placement);

    Writer &m_writer;
    Out m_out;
    GState m_state;
    GState m_outer; // the state outside a frame's q ... Q
    bool m_inFrame = false;
    Frame m_frame;
    // Fills waiting, a batch per colour; no two batches overlap.
    struct Batch
    {
        QRgb Color;
        std::vector<QRectF> Rects;
        QRectF Bounds;
    };
    static constexpr size_t MaxBatch = 256;
    static constexpr size_t MergeWindow = 16; // the last fills a new one may merge with
    std::vector<Batch> m_batches;
    // An open text object: its text matrix's linear part and origin.
    bool m_inText = false;
    bool m_hasTextMatrix = false;
    QTransform m_textMatrix;
    QTransform m_base; // page pixels to the page's default space
    std::vector<std::vector<double>> m_dashes{{}};
    std::vector<GState> m_saved; // states outside PushClip's q ... Q
};

// The fonts of a document: faces (font files) by the raw fonts Qt draws
// with, the glyphs used of each and the characters each glyph was drawn
// for; and each face at the sizes it is drawn at, the fonts the content
// names.
class Fonts
{
public:
    explicit Fonts(Writer &writer);
    ~Fonts();
    Fonts(const Fonts &) = delete;
    Fonts &operator=(const Fonts &) = delete;

    // The font that raw draws with, added the first time (-1: a face whose
    // tables cannot be read; its glyphs are drawn as outlines).
    int FontOf(const QRawFont &raw);
    // The code a glyph has in the page content; the glyph is then used.
    quint16 Cid(int font, quint32 glyph);
    // The advance of a glyph used, in thousandths of the font's size.
    double Width(int font, quint16 cid) const;
    // Records that cid shows text; false when it shows other text already
    // (two characters drawn with one glyph).
    bool MapText(int font, quint16 cid, QStringView text);
    int Object(int font) const;
    // Subsets and writes every face used.
    void WriteAll();

private:
    struct Face;
    struct Sized;
    int FaceOf(const QRawFont &raw);
    void WriteFace(int index);
    Writer &m_writer;
    std::vector<std::unique_ptr<Face>> m_faces;
    std::vector<std::unique_ptr<Sized>> m_sized;
};

// The document: objects, their offsets, the pages and the resources they
// share.
class Writer
{
public:
    // output: open for writing, for as long as the writer writes.
    explicit Writer(QIODevice &output);
    ~Writer();

    bool Open(const QString &title, const QString &creator);
    bool Ok() const { return m_ok; }
    // Object numbers: reserved, then written.
    int Reserve();
    void BeginObject(int number);
    void EndObject();
    // A whole stream object of data, deflated unless raw (already encoded
    // bytes with their own filter in dictionary).
    void WriteStream(int number, std::string_view data, const std::string &dictionary = std::string(),
                     bool compress = true);
    Out &Body() { return m_out; }

    void AddPage(const std::string &content, double widthPoints, double heightPoints);
    // Writes what the pages share and the file's end; false when any byte
    // could not be written.
    bool Close();
    // Stops writing: the output holds an unfinished file.
    void Cancel();

    Fonts &FontSet() { return *m_fonts; }
    // Resources, by their names in the content: images, patterns, opacities.
    int ImageObject(const QImage &image, const QRect &source);
    int JpegObject(const QByteArray &jpeg, int width, int height, int components);
    int PatternResource(int style, QRgb color, const QTransform &matrix);
    int AlphaResource(int fillAlpha, int strokeAlpha);

private:
    void Emit(); // moves the output buffer to the file when it is large
    struct ImageKey
    {
        qint64 Key;
        QRect Source;
        bool operator==(const ImageKey &) const = default;
    };
    friend size_t qHash(const ImageKey &key, size_t seed)
    {
        return qHashMulti(seed, key.Key, key.Source.x(), key.Source.y(), key.Source.width(), key.Source.height());
    }
    struct PatternKey
    {
        int Style;
        QRgb Color;
        QTransform Matrix;
        bool operator==(const PatternKey &) const = default;
    };

    QIODevice &m_output;
    bool m_ok = false;
    Out m_out;
    qint64 m_written = 0; // bytes handed to the output
    std::vector<qint64> m_offsets{0}; // by object number; 0 unused
    int m_catalog = 0, m_pages = 0, m_resources = 0, m_info = 0;
    std::vector<int> m_pageObjects;
    std::unique_ptr<Fonts> m_fonts;
    QHash<ImageKey, int> m_images;
    QHash<QByteArray, int> m_jpegs;
    std::vector<int> m_imageObjects;
    std::vector<PatternKey> m_patterns;
    std::vector<int> m_patternObjects;
    std::vector<std::pair<int, int>> m_alphas;
    // zlib's level 4: within a few per cent of its best on page contents,
    // at half the time.
    static constexpr int DeflateLevel = 4;
};

} // namespace Pdf
