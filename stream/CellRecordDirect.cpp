#include "stream/CellRecord.h"
#include "stream/CellRecord_p.h"

#include <QtEndian>

#include <array>
#include <cstring>

#include "model/CellRefs.h"
#include "model/SheetModel.h"
#include "platform/Extended.h"
#include "stream/Template_p.h"

// The direct reading of a cell record (format version 9 and later; the
// layout is described in CellRecord.cpp). Each value is stored as the setter
// the record reader would call stores it on a new cell of a sheet being
// loaded: enumerations outside their range take the column's value, widths
// and counts are bounded as the reader bounds them.

namespace {

constexpr int StyleBlock1Size = 96;
constexpr int StyleBlockSizesSize = 8; // column width and row height, not applied
constexpr int StyleBlock2Size = 44;

// A bounded reader over the record's bytes. Every read checks that its bytes
// are there; the first that is not makes the reader fail for good.
class TSpan
{
public:
    TSpan(const char *data, qsizetype size) : m_p(reinterpret_cast<const uchar *>(data)), m_end(m_p + size) {}

    bool Ok() const { return m_ok; }
    qsizetype Left() const { return m_end - m_p; }
    bool Need(qsizetype count)
    {
        if (m_ok && count >= 0 && count <= Left())
            return true;
        m_ok = false;
        return false;
    }
    const uchar *Take(qsizetype count)
    {
        if (!Need(count))
            return nullptr;
        const uchar *at = m_p;
        m_p += count;
        return at;
    }
    qint32 Int32()
    {
        const uchar *at = Take(4);
        return at ? qFromLittleEndian<qint32>(at) : 0;
    }
    // A wide string record: int32 byte count, then UTF-16LE; a count of 0 or
    // less is the empty text; an odd count leaves its last byte unread. A
    // text longer than a stream string holds fails the reader: the setters
    // tell that damage.
    QString Text()
    {
        const qint32 count = Int32();
        if (count > MaxStreamTextLength * 2)
            m_ok = false;
        if (count <= 0 || !Need(count))
            return QString();
        const qsizetype chars = count / 2;
        QString text(chars, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(m_p, chars, text.data());
        m_p += chars * 2;
        return text;
    }
    // A wide string record passed over, checked as Text checks it.
    void SkipText()
    {
        const qint32 count = Int32();
        if (count > MaxStreamTextLength * 2)
            m_ok = false;
        if (count > 0 && Need(count))
            m_p += count / 2 * 2;
    }
    // A string record that must be empty: false when it is not.
    bool EmptyText()
    {
        const qint32 count = Int32();
        return m_ok && count <= 0;
    }

private:
    const uchar *m_p;
    const uchar *m_end;
    bool m_ok = true;
};

// Little-endian fields of a fixed block.
struct TBlock
{
    const uchar *At;
    quint8 Byte(int offset) const { return At[offset]; }
    bool Bool(int offset) const { return At[offset] != 0; }
    qint32 Int32(int offset) const { return qFromLittleEndian<qint32>(At + offset); }
    qint16 Int16(int offset) const { return qFromLittleEndian<qint16>(At + offset); }
    double Double(int offset) const
    {
        const quint64 bits = qFromLittleEndian<quint64>(At + offset);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

quint16 Margin(qint32 value)
{
    return quint16(quint32(value) & 0xFFFF);
}

// An enumeration byte: its value when it names one of the `count` values of
// E, else what fallback() answers (asked only then).
template <class E, class F>
E EnumOrElse(quint8 value, int count, F fallback)
{
    return value < count ? E(value) : E(fallback());
}

// The extended values records nearly always hold, 0 and 1, are told by their
// bytes; any other is decoded.
long double ReadExtendedAt(const uchar *at)
{
    static const auto encoding = [](long double value) {
        std::array<uchar, 10> bytes{};
        EncodeExtended(value, bytes.data());
        return bytes;
    };
    static const std::array<uchar, 10> zero = encoding(0.0L);
    static const std::array<uchar, 10> one = encoding(1.0L);
    if (std::memcmp(at, zero.data(), 10) == 0)
        return 0.0L;
    if (std::memcmp(at, one.data(), 10) == 0)
        return 1.0L;
    return DecodeExtended(at);
}

} // namespace

// A record of the common kind, its fields located: what Parse found and
// Store stores.
struct TDirectCellReader::TParsed
{
    bool Styled = false;
    QString Text, TagText, Mask, FontName, Hint, ValueChecked, ValueUnChecked, FieldName;
    const uchar *FontFields = nullptr;
    const uchar *Block1 = nullptr;
    const uchar *Sizes = nullptr;
    const uchar *Block2 = nullptr;
    const uchar *Increment = nullptr;
    const uchar *Value = nullptr;
    const uchar *Tail1 = nullptr;
    const uchar *Tail2 = nullptr;
    TCellType CellType = ctEdit;
    bool TagStored = false;
    bool MaskStored = false;
};

TDirectCellReader::TDirectCellReader(TSheetModel &sheet, int version, TSource source)
    : m_sheet(sheet), m_source(source),
      // A binding that binds fields answers for bound cells: then the setters
      // decide. Grouping and the list services' seam do not touch a cell's
      // record; a grouped sheet does draw the lines that a paste's edge
      // setters compare with otherwise than it stores them.
      m_enabled(version >= 9 && !sheet.DataBinding().BindsFields() &&
                (source == TSource::Template || !sheet.GetGrouped()))
{
}

TDirectCellReader::~TDirectCellReader() = default;

void TDirectCellReader::GiveStartRecord(TCellInfo &cell)
{
    const int col = cell.GetCol();
    if (size_t(col) >= m_columnRecords.size())
        m_columnRecords.resize(size_t(col) + 1);
    std::unique_ptr<TCellRec> &start = m_columnRecords[size_t(col)];
    if (start) {
        cell.AdoptStyleRecord(std::make_unique<TCellRec>(*start));
        return;
    }
    // What EnsureCellStyle makes of the column is the same for every row:
    // without bound data the column alone decides the cell type.
    cell.EnsureCellStyle();
    start = std::make_unique<TCellRec>(*cell.GetStyleRecord());
}

bool TDirectCellReader::Parse(const TVorColumn &column, const char *data, qsizetype size, TParsed &record,
                              TParse parse) const
{
    // Only a paste asks before it reads: its tag and mask need no comparing.
    Q_ASSERT(parse == TParse::Store || m_source == TSource::Paste);
    const auto text = [&](TSpan &in, QString &into) {
        if (parse == TParse::Store)
            into = in.Text();
        else
            in.SkipText();
    };
    if (!m_enabled)
        return false;
    TSpan in(data, size);
    const uchar *tag = in.Take(4);
    if (!tag)
        return false;
    const bool cellTag = std::memcmp(tag, "Cell", 4) == 0;
    if (!cellTag && std::memcmp(tag, "Cel_", 4) != 0)
        return false;
    // A paste takes every record whole: a cell copied without a style record
    // gives the new one a record holding its values.
    record.Styled = cellTag || m_source == TSource::Paste;

    // Head: the text, corner texts and name (none), tag and mask, pick list
    // (none), picture (none), font.
    text(in, record.Text);
    if (!in.EmptyText() || !in.EmptyText() || !in.EmptyText())
        return false;
    text(in, record.TagText);
    text(in, record.Mask);
    if (!in.EmptyText())
        return false;
    const qint32 pictureSize = in.Int32();
    if (!in.Ok() || pictureSize > 0)
        return false;
    text(in, record.FontName);
    record.FontFields = in.Take(13);
    if (!record.FontFields)
        return false;

    if (column.GetCellType() == ctRichEdit)
        return false;
    if (m_source == TSource::Paste) {
        // The new cell has its record from the start: the setters store the
        // tag and mask the record gives, empty or not.
        record.TagStored = record.MaskStored = true;
    } else {
        // A tag or mask the record gives is stored only when it is not empty
        // or a record exists already by then (the reader skips empty ones on
        // a cell without one) and differs from the column's.
        record.TagStored = !record.TagText.isEmpty() && record.TagText != column.GetTag();
        record.MaskStored = (!record.Mask.isEmpty() || record.TagStored) && record.Mask != column.GetMask();
    }

    if (!record.Styled) {
        // Without a record the style blocks are passed over; only rich text
        // after them would still be read. A record may end between any two
        // of them; one that ends inside one is left to the setters, which
        // tell the damage.
        if (record.TagStored || record.MaskStored)
            return false;
        // 1: passed, 0: the record ended before it, -1: it ends inside it.
        const auto pass = [&](qsizetype count, const uchar **at) {
            if (in.Left() == 0)
                return 0;
            const uchar *taken = in.Take(count);
            if (!taken)
                return -1;
            if (at)
                *at = taken;
            return 1;
        };
        const uchar *hintCount = nullptr;
        const uchar *richTextSize = nullptr;
        int step = pass(StyleBlock1Size, nullptr);
        if (step > 0)
            step = pass(StyleBlockSizesSize, nullptr);
        if (step > 0)
            step = pass(StyleBlock2Size, nullptr);
        if (step > 0)
            step = pass(4, &hintCount);
        if (step > 0)
            step = pass(qsizetype(qMax(0, qFromLittleEndian<qint32>(hintCount))) + 14, nullptr);
        if (step > 0)
            step = pass(4, &richTextSize);
        return step >= 0 && (step == 0 || qFromLittleEndian<qint32>(richTextSize) == 0);
    }

    record.Block1 = in.Take(StyleBlock1Size);
    record.Sizes = in.Take(StyleBlockSizesSize);
    record.Block2 = in.Take(StyleBlock2Size);
    text(in, record.Hint);
    const qint32 itemIndex = in.Int32();
    record.Increment = in.Take(10);
    const qint32 richTextSize = in.Int32();
    record.Value = in.Take(10);
    record.Tail1 = in.Take(2); // BrushStyle, NumericResult
    text(in, record.ValueChecked);
    text(in, record.ValueUnChecked);
    text(in, record.FieldName);
    record.Tail2 = in.Take(1 + 4 + 3 + 4 + 8 + 8 + 4 + 4); // TrimZero .. TabNextCol
    if (!in.Ok() || richTextSize != 0 || itemIndex != -1)
        return false;
    const TBlock b{record.Block1};
    if (b.Int32(7) != 1 || b.Int32(11) != 1) // a merge span
        return false;
    record.CellType = EnumOrElse<TCellType>(b.Byte(18), CellTypeCount, [&] { return column.GetCellType(); });
    return record.CellType != ctRichEdit;
}

bool TDirectCellReader::Takes(int col, const char *data, qsizetype size) const
{
    const TVorColumn *column = m_sheet.GetColumn(col);
    TParsed record;
    return column && Parse(*column, data, size, record, TParse::Check);
}

bool TDirectCellReader::Read(TCellInfo &cell, const char *data, qsizetype size)
{
    Q_ASSERT(m_source == TSource::Template);
    const TVorColumn *column = m_sheet.GetColumn(cell.GetCol());
    TParsed record;
    if (!column || !Parse(*column, data, size, record, TParse::Store))
        return false;
    Store(cell, *column, record);
    return true;
}

bool TDirectCellReader::ReadPasted(TCellInfo &cell, const char *data, qsizetype size, bool applySizes, bool leaveRight,
                                   bool leaveBelow)
{
    Q_ASSERT(m_source == TSource::Paste);
    const TVorColumn *column = m_sheet.GetColumn(cell.GetCol());
    TParsed record;
    if (!column || !Parse(*column, data, size, record, TParse::Store))
        return false;
    // The sizes go to the sheet where the setters give them: the pixel
    // sizes after the first style block, the unit sizes at the end.
    const int col = cell.GetCol();
    const int row = cell.GetRow();
    if (applySizes) {
        const TBlock sizes{record.Sizes};
        if (m_sheet.ColWidth(col) != sizes.Int32(0))
            m_sheet.SetColWidth(col, StoredPixelSize(sizes.Int32(0)));
        if (m_sheet.RowHeight(row) != sizes.Int32(4))
            m_sheet.SetRowHeight(row, StoredPixelSize(sizes.Int32(4)));
    }
    Store(cell, *column, record);
    if (applySizes && m_sheet.GetUnitType() != utPixel) {
        const TBlock t{record.Tail2};
        m_sheet.SetColWidthInUnits(col, StoredUnitSize(t.Double(12), m_sheet.PixelsToUnitsX(MaxStoredPixelSize)));
        m_sheet.SetRowHeightInUnits(row, StoredUnitSize(t.Double(20), m_sheet.PixelsToUnitsY(MaxStoredPixelSize)));
    }
    const TCellEdges edges = EdgesOf(record);
    TGivenEdges given;
    if (m_givenLeft.Row == row && m_givenLeft.Col == col)
        given.Left = &m_givenLeft.Edges;
    if (size_t(col) < m_givenAbove.size() && m_givenAbove[size_t(col)].Row == row)
        given.Above = &m_givenAbove[size_t(col)].Edges;
    cell.SetRecordEdges(edges, leaveRight, leaveBelow, given);
    m_givenLeft = leaveRight ? TSidesGiven{row, col + 1, edges} : TSidesGiven{};
    if (leaveBelow) {
        if (size_t(col) >= m_givenAbove.size())
            m_givenAbove.resize(size_t(col) + 1);
        m_givenAbove[size_t(col)] = TSidesGiven{row + 1, col, edges};
    }
    return true;
}

TCellEdges TDirectCellReader::EdgesOf(const TParsed &record)
{
    const TBlock b{record.Block1};
    TCellEdges edges;
    enum { L, T, R, B };
    edges.Lines[T] = b.Bool(25);
    edges.Lines[L] = b.Bool(26);
    edges.Lines[R] = b.Bool(27);
    edges.Lines[B] = b.Bool(28);
    edges.Frames[L] = b.Bool(41);
    edges.Frames[T] = b.Bool(42);
    edges.Frames[R] = b.Bool(43);
    edges.Frames[B] = b.Bool(44);
    edges.Widths[L] = b.Int32(49);
    edges.Widths[T] = b.Int32(53);
    edges.Widths[R] = b.Int32(57);
    edges.Widths[B] = b.Int32(61);
    edges.Colors[L] = b.Int32(65);
    edges.Colors[R] = b.Int32(69);
    edges.Colors[T] = b.Int32(73);
    edges.Colors[B] = b.Int32(77);
    for (int side : {L, T, R, B})
        edges.Styles[side] = EnumOr<TPenStyle>(b.Byte(81 + side), psInsideFrame + 1, psSolid);
    return edges;
}

void TDirectCellReader::Store(TCellInfo &cell, const TVorColumn &column, const TParsed &record)
{
    const QString &text = record.Text;
    if (!text.isEmpty()) {
        cell.SetStoredText(text);
        if (StartsAsFormula(text))
            m_sheet.Formulas().Add(&cell);
    }
    if (!record.FontName.isEmpty()) {
        const TBlock f{record.FontFields};
        FontData font = m_sheet.GetFont();
        font.Name = record.FontName;
        font.Size = StoredFontSize(f.Int32(0));
        font.Charset = f.Byte(4);
        font.Color = f.Int32(5);
        font.Style = 0;
        const TFontStyle flags[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
        for (int i = 0; i < 4; ++i) {
            if (f.Byte(9 + i) != 0)
                font.Style |= flags[i];
        }
        cell.SetFont(font);
    }
    if (!record.Styled)
        return;

    GiveStartRecord(cell);
    TCellRec &rec = *cell.GetStyleRecord();
    if (record.TagStored)
        rec.SetTag(record.TagText);
    if (record.MaskStored)
        rec.SetMask(record.Mask);
    // A paste's lines and frames go through SetRecordEdges afterwards, which
    // compares them with what the new cell holds before.
    const bool storeEdges = m_source == TSource::Template;

    // Block 1.
    const TBlock b{record.Block1};
    rec.SetFlag(cfReadOnly, b.Bool(0));
    rec.SetFormat(fmHorAlignment, EnumOrElse<TAlignment>(b.Byte(1), 3, [&] { return column.GetHorAlignment(); }));
    rec.SetFormat(fmVerAlignment, EnumOrElse<TVerAlignment>(b.Byte(2), 3, [&] { return column.GetVerAlignment(); }));
    rec.BackColor = b.Int32(3);
    // 7, 11: the spans, 1 and 1.
    rec.SetFlag(cfFixCell, b.Bool(15));
    rec.SetFlag(cfWordWrap, b.Bool(16));
    rec.SetFlag(cfAutoHeight, b.Bool(17));
    rec.SetFormat(fmCellType, record.CellType);
    rec.SetFormat(fmGraphicHorAlign,
                  EnumOrElse<TAlignment>(b.Byte(19), 3, [&] { return column.GetGraphicHorAlign(); }));
    rec.BiasColor = b.Int32(20);
    rec.SetFlag(cfChecked, b.Bool(24));
    rec.SetFormat(fmValueType,
                  EnumOrElse<TValueType>(b.Byte(29), ValueTypeCount, [&] { return column.GetValueType(); }));
    rec.Digits = quint8(qBound(0, b.Int32(30), 255));
    rec.SetFlag(cfThousandSept, b.Bool(34));
    rec.PasswordChar = b.Byte(35);
    rec.MaxLength = qMax(0, b.Int32(36));
    rec.SetFlag(cfDirectInput, b.Bool(40));
    rec.SetFlag(cfTileGraphic, b.Bool(45));
    rec.SetFlag(cfStretch, b.Bool(46));
    rec.SetFlag(cfStretchFine, b.Bool(47));
    rec.SetFlag(cfVerticalText, b.Bool(48));
    if (storeEdges) {
        rec.SetFlag(cfTopLine, b.Bool(25));
        rec.SetFlag(cfLeftLine, b.Bool(26));
        rec.SetFlag(cfRightLine, b.Bool(27));
        rec.SetFlag(cfBottomLine, b.Bool(28));
        rec.SetFlag(cfLeftFrame, b.Bool(41));
        rec.SetFlag(cfTopFrame, b.Bool(42));
        rec.SetFlag(cfRightFrame, b.Bool(43));
        rec.SetFlag(cfBottomFrame, b.Bool(44));
        rec.LeftFrameWidth = quint8(qBound(1, b.Int32(49), 3));
        rec.TopFrameWidth = quint8(qBound(1, b.Int32(53), 3));
        rec.RightFrameWidth = quint8(qBound(1, b.Int32(57), 3));
        rec.BottomFrameWidth = quint8(qBound(1, b.Int32(61), 3));
        rec.LeftFrameColor = b.Int32(65);
        rec.RightFrameColor = b.Int32(69);
        rec.TopFrameColor = b.Int32(73);
        rec.BottomFrameColor = b.Int32(77);
        const auto penStyle = [&](int offset) { return EnumOr<TPenStyle>(b.Byte(offset), psInsideFrame + 1, psSolid); };
        rec.SetFormat(fmLeftFrameStyle, penStyle(81));
        rec.SetFormat(fmTopFrameStyle, penStyle(82));
        rec.SetFormat(fmRightFrameStyle, penStyle(83));
        rec.SetStyle(stBottomFrameStyle, penStyle(84));
    }
    rec.SetStyle(stBiasDirection, EnumOrElse<TBiasDirection>(b.Byte(85), 2, [&] { return column.GetBiasDirection(); }));
    rec.BiasWidth = quint8(qBound(0, b.Int32(86), 3));
    rec.SetStyle(stBiasStyle,
                 EnumOrElse<TPenStyle>(b.Byte(90), psInsideFrame + 1, [&] { return column.GetBiasStyle(); }));
    rec.TransparentColor = b.Int32(91);
    rec.SetFlag(cfTransparent, b.Bool(95));

    // Block 2.
    const TBlock c{record.Block2};
    rec.ComboItemHeight = Margin(c.Int32(0));
    rec.SetFormat(fmGraphicVerAlign,
                  EnumOrElse<TVerAlignment>(c.Byte(4), 3, [&] { return column.GetGraphicVerAlign(); }));
    rec.GraphicLMargin = Margin(c.Int32(5));
    rec.GraphicTMargin = Margin(c.Int32(9));
    rec.GraphicRMargin = Margin(c.Int32(13));
    rec.GraphicBMargin = Margin(c.Int32(17));
    rec.TextLMargin = Margin(c.Int32(21));
    rec.TextTMargin = Margin(c.Int32(25));
    rec.TextRMargin = Margin(c.Int32(29));
    rec.TextBMargin = Margin(c.Int32(33));
    rec.ImageIndex = c.Int32(37);
    rec.SetFlag(cfCtl3D, c.Bool(41));
    rec.Cursor = c.Int16(42);

    // Tail.
    rec.SetHint(record.Hint);
    rec.SetIncrement(ReadExtendedAt(record.Increment));
    rec.Value = Variant::FromDouble(double(ReadExtendedAt(record.Value)));
    const TBlock t1{record.Tail1};
    rec.SetStyle(stBrushStyle,
                 EnumOrElse<TBrushStyle>(t1.Byte(0), bsDiagCross + 1, [&] { return column.GetBrushStyle(); }));
    rec.SetStyleFlag(csNumericResult, t1.Bool(1));
    rec.SetValueChecked(record.ValueChecked);
    rec.SetValueUnChecked(record.ValueUnChecked);
    rec.SetFieldName(record.FieldName);
    const TBlock t{record.Tail2};
    rec.SetStyleFlag(csTrimZero, t.Bool(0));
    rec.FontAngle = t.Int32(1);
    rec.SetStyleFlag(csShrinkToFit, t.Bool(5));
    rec.SetStyleFlag(csPrintable, t.Bool(6));
    rec.SetStyleFlag(csPrintCurrencyLine, t.Bool(7));
    rec.VerticalTextSpace = StoredPixelOffset(t.Int32(8));
    // 12, 20: the column width and row height in the sheet's unit (a paste
    // gives them to the sheet itself).
    rec.TabNextRow = t.Int32(28);
    rec.TabNextCol = t.Int32(32);
}

TPastedRecordReader::TPastedRecordReader(TSheetModel &sheet)
    : m_direct(std::make_unique<TDirectCellReader>(sheet, CurrentFormatVersion, TDirectCellReader::TSource::Paste))
{
}

TPastedRecordReader::~TPastedRecordReader() = default;

bool TPastedRecordReader::Enabled() const
{
    return m_direct->Enabled();
}

bool TPastedRecordReader::Takes(int col, const char *data, qsizetype size) const
{
    return m_direct->Takes(col, data, size);
}

bool TPastedRecordReader::Read(TCellInfo &cell, const char *data, qsizetype size, bool applySizes, bool leaveRight,
                               bool leaveBelow)
{
    return m_direct->ReadPasted(cell, data, size, applySizes, leaveRight, leaveBelow);
}
