/*
 * Writes the sheet's dimensions and settings as one run of bytes and rebuilds the sheet from such
 * a run. The items carry no names, so the writing and reading sequences must agree in order and
 * width, item by item. Reading goes in stages: the counts size the lists, row and column records
 * fill them, the settings follow, and unit sizes and positions are worked out last. That last
 * stage has to wait because the sheet's unit stands near the end of the settings.
 */
#include "grid/VorGrids.h"

#include "stream/PictureMagic.h"
#include "stream/StreamStrings.h"
#include "stream/Template_p.h"
#include "platform/ByteStream.h"
#include "platform/Picture.h"

#include <QtEndian>

// The template's header block: the sheet's size, its row records, its column
// records and every sheet-level setting. Versions 1 to 3 hold only the sizes
// and the row and column records, without a length; from version 4 the block
// is length-prefixed and every setting after the first ones is applied only
// when its bytes are there, so shorter blocks of older versions leave the
// remaining settings as the sheet had them.

namespace {
const QByteArray RowTag("RowD");
constexpr int LegacyRecordSize = 16; // rows of versions 1-5, columns of 1-4
constexpr int MidRowRecordSize = 36; // rows of versions 6-11

// Version 5 gives 16 bytes, version 6 gives 36 and version 12 the size of the present record. The
// reader steps through the row records by this size, so a wrong value would misplace everything
// after the first one.
int RowRecordSize(int version)
{
    if (version <= 5)
        return LegacyRecordSize;
    return version <= 11 ? MidRowRecordSize : TGridRow::RecordSize;
}

// Stream integers are little-endian whatever the host is. There is no bounds check: the caller
// must hold at least offset + 4 bytes.
qint32 IntAt(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

// A row record of a stream's version. Heights are pixel counts in every
// version; records before version 12 hold no unit heights, which the header
// reader fills in once it knows the sheet's unit.
TGridRow RowFromRecord(const QByteArray &bytes, int version, const TGridRow &previous)
{
    // Starting from the row as it is keeps the values of fields that an older record does not
    // have.
    TGridRow row = previous;
    if (version >= 12) {
        TGridRow::FromBytes(bytes, row);
        row.PhyHeight = StoredUnitSize(row.PhyHeight);
        row.SavedPhyHeight = StoredUnitSize(row.SavedPhyHeight);
    } else {
        // The short layout has integers at 0, 4 and 8 and the visible flag in byte 12. Versions 6
        // to 11 add five integers at 16 to 32, which ends the record at 36 bytes.
        row.Height = IntAt(bytes, 0);
        row.BottomEdge = IntAt(bytes, 4);
        row.StoredHeight = IntAt(bytes, 8);
        row.Visible = bytes[12] != 0;
        if (version >= 6) {
            row.RecordNo = IntAt(bytes, 16);
            row.Kind = IntAt(bytes, 20);
            row.Level = IntAt(bytes, 24);
            row.Expanded = IntAt(bytes, 28);
            row.GroupEndLevel = IntAt(bytes, 32);
        }
    }
    row.Height = StoredPixelSize(row.Height);
    row.StoredHeight = StoredPixelSize(row.StoredHeight);
    // A kind outside 0 to 3 becomes an ordinary 0, in records of the newest version as well.
    if (row.Kind < 0 || row.Kind > 3)
        row.Kind = 0;
    return row;
}

// Rows whose heights would take the sheet past MaxSheetExtent get what is
// left of it.
void LimitRowExtent(std::vector<TGridRow> &rows)
{
    // The sum is 64 bits wide so that many tall rows cannot overflow it. With 100 pixels left, a
    // row of 150 gets 100 and the rows after it get 0. The stored height is held to the same
    // remainder but takes nothing from it.
    qint64 total = 0;
    for (TGridRow &row : rows) {
        const qint64 left = MaxSheetExtent - total;
        row.Height = int(qMin<qint64>(row.Height, left));
        row.StoredHeight = int(qMin<qint64>(row.StoredHeight, qMax<qint64>(left, 0)));
        total += row.Height;
    }
}

// ReadFontGroup takes the items in this same order, with the four styles as one byte apiece.
void WriteFontGroup(ByteStream &out, const FontData &font)
{
    WriteWideStr(out, font.Name);
    out.WriteInt32(font.Size);
    out.WriteUInt8(font.Charset);
    out.WriteInt32(font.Color);
    out.WriteBool(font.IsBold());
    out.WriteBool(font.IsItalic());
    out.WriteBool(font.IsUnderline());
    out.WriteBool(font.IsStrikeOut());
}

// Each item applied as it is read; answers false when the group ended early.
bool ReadFontGroup(TFieldReader &in, FontData &font)
{
    QString name;
    if (!in.Text(name))
        return false;
    // An empty name leaves the caller's font name in place. A group that ends early likewise
    // leaves a font that is new up to that point and old after it.
    if (!name.isEmpty())
        font.Name = name;
    qint32 number = 0;
    quint8 byte = 0;
    if (!in.Int32(number))
        return false;
    font.Size = number;
    if (!in.Byte(byte))
        return false;
    font.Charset = byte;
    if (!in.Int32(number))
        return false;
    font.Color = number;
    // The style order is the one WriteFontGroup uses. A zero byte clears the style, so a font that
    // was bold before does not stay bold.
    for (const TFontStyle style : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) {
        if (!in.Byte(byte))
            return false;
        font.Style = byte != 0 ? (font.Style | style) : (font.Style & ~style);
    }
    return true;
}

// Holds the place of two texts and a byte that the reader passes over. Leaving them out would
// shift all items behind them.
void WriteReserved(ByteStream &out)
{
    WriteWideStr(out, QString());
    WriteWideStr(out, QString());
    out.WriteUInt8(0);
}

// The texts are read by their own lengths, so a stream with content in these places is skipped
// correctly too.
bool SkipReserved(TFieldReader &in)
{
    QString ignored;
    quint8 byte = 0;
    return in.Text(ignored) && in.Text(ignored) && in.Byte(byte);
}
} // namespace

// --- writing

void TCustomVorGrid::WriteTemplateHeader(ByteStream &out, bool withBodyRows)
{
    // Without body rows the stream describes a smaller sheet: 2 title rows and 1 footer row give a
    // row count of 3, however many rows the sheet has.
    out.WriteInt32(withBodyRows ? m_rows : m_titleRows + m_footerRows);
    out.WriteInt32(m_cols);

    // Writes the rows first to last, both included, under their index plus shift. Of 10 rows with
    // 2 title rows and 1 footer row, a save without the body moves row 9 by 3 - 10 = -7 to index
    // 2. With no title rows the range 0 to -1 is empty.
    const auto writeRows = [&](int first, int last, int shift) {
        for (int r = first; r <= last; ++r) {
            const TGridRow &row = m_rowRecords[size_t(r)];
            // In a pixel sheet a row of default height and kind 0 is left to the reader, whose
            // m_rowStored marks tell such rows from the stored ones. In other units all rows of
            // the range are written.
            if (m_unitType == utPixel && row.Height == m_defaultRowHeight && row.Kind == 0)
                continue;
            // The record number is cleared in a copy, so saving does not disturb the sheet's own
            // row.
            TGridRow written = row;
            written.RecordNo = 0;
            out.WriteInt32(r + shift);
            out.WriteBytes(RowTag);
            out.WriteBytes(written.ToBytes());
        }
    };
    writeRows(0, m_titleRows - 1, 0);
    if (withBodyRows) {
        writeRows(m_titleRows, m_rows - m_footerRows - 1, 0);
        writeRows(m_rows - m_footerRows, m_rows - 1, 0);
    } else {
        // Footer rows follow the title rows directly.
        writeRows(m_rows - m_footerRows, m_rows - 1, m_footerRows + m_titleRows - m_rows);
    }

    // Column records follow without a count or an index, so all of them are written and in order.
    // The reader knows their number from the column count above.
    for (int c = 0; c < m_columnList.GetCount(); ++c)
        m_columnList.Get(c)->WriteColumnRecord(out);

    out.WriteUInt8(m_gridType);
    out.WriteInt32(m_color);
    out.WriteBool(m_ctl3D);
    out.WriteInt32(m_fixRowCount);
    out.WriteInt32(m_fixColCount);
    for (int margin : {m_leftMargin, m_topMargin, m_rightMargin, m_bottomMargin})
        out.WriteInt32(margin);
    out.WriteInt32(m_backColor);
    out.WriteInt32(m_lineColor);
    out.WriteUInt8(m_borderStyle);
    for (int space : {m_leftSpace, m_topSpace, m_rightSpace, m_bottomSpace})
        out.WriteInt32(space);
    out.WriteInt32(m_shadowColor);
    out.WriteInt32(m_resizeColOnRow);
    out.WriteInt32(m_resizeRowOnCol);
    // The length of the option set in bytes, which the reader expects from version 7 on.
    out.WriteInt32(4);
    out.WriteUInt32(m_options);

    QStringList captions;
    bool anyCaption = false;
    for (int c = 0; c < m_columnList.GetCount(); ++c) {
        captions.append(m_columnList.Get(c)->GetTitle()->GetCaption());
        anyCaption = anyCaption || !captions.last().isEmpty();
    }
    // The reader uses this text for version 4 streams alone but has to read past it in the others.
    // It stays empty when no column has a caption, because a version 4 reader takes any text here
    // as the sign of a gtGrid sheet.
    WriteWideStr(out, anyCaption ? ItemsToText(captions) : QString());
    out.WriteUInt8(m_columnTitleAlign);
    WriteFontGroup(out, m_columnTitleFont);
    out.WriteInt32(m_sortBeginRow);
    out.WriteInt32(m_sortEndRow);
    out.WriteBool(m_showHint);
    WriteFontGroup(out, m_font);
    // The footer count comes before the title count, and the reader relies on it.
    out.WriteInt32(m_footerRows);
    out.WriteInt32(m_titleRows);
    out.WriteInt32(m_sortIndicatorCol);
    out.WriteUInt8(m_sortDirection);
    WriteReserved(out);
    out.WriteInt32(m_defaultRowHeight);
    out.WriteInt32(m_defaultColWidth);
    out.WriteDouble(m_rtfLineSpace);
    out.WriteBool(m_showGroupFooter);
    out.WriteBool(m_showPagesLine);
    out.WriteBool(m_autoShowBlobField);
    const Picture &background = *m_backGround;
    // A length of 0 stands for no background; a picture without width or height is stored that way
    // too.
    if (!background.IsEmpty() && background.Width() != 0 && background.Height() != 0) {
        out.WriteInt32(qint32(background.Bytes().size()));
        out.WriteBytes(background.Bytes());
    } else {
        out.WriteInt32(0);
    }
    WriteReserved(out);
    out.WriteBool(m_columnsSetByUser);
    out.WriteBool(m_includeHiddenData);
    out.WriteBool(GetGrouped() || m_isGrouped);
    out.WriteInt32(m_groupFirstRow);
    out.WriteInt32(m_groupLastRow);
    WriteWideStr(out, m_currencySymbol);
    out.WriteInt32(m_currencyCellWidth);
    out.WriteInt32(m_currencyDigits);
    out.WriteInt32(m_currencyDecimalSeparatorColor);
    out.WriteInt32(m_currencyThousandSeparatorColor);
    out.WriteInt32(m_titleColor);
    out.WriteInt32(m_titleHeight);
    out.WriteInt32(m_titleWidth);
    out.WriteInt32(m_currencySeparatorColor);
    out.WriteBool(m_tileBackGround);
    out.WriteInt32(m_focusColor);
    out.WriteBool(m_lockBackGround);
    out.WriteBool(m_horzScrollTracking);
    out.WriteBool(m_vertScrollTracking);
    out.WriteUInt8(m_moveDirEnter);
    out.WriteInt32(m_titleLineColor);
    out.WriteUInt8(m_unitType);
    // The unit margins go left, right, top, bottom, while the pixel margins further up go left,
    // top, right, bottom. The reader repeats both orders.
    out.WriteDouble(m_leftMarginUnits);
    out.WriteDouble(m_rightMarginUnits);
    out.WriteDouble(m_topMarginUnits);
    out.WriteDouble(m_bottomMarginUnits);
}

// --- reading

bool TCustomVorGrid::ReadTemplateHeader(ByteStream &in, int version)
{
    // The sizes were checked against the bytes before the sheet was touched.
    MemoryStream ownBlock;
    ByteStream *source = &in;
    if (version >= 4) {
        const qint32 length = in.ReadInt32();
        // The block is copied out, so however the settings end, the outer stream already stands at
        // the first chunk and no setting can read into the chunks.
        ownBlock = MemoryStream(in.ReadBytes(length));
        source = &ownBlock;
    }
    ByteStream &block = *source;
    const int rows = block.ReadInt32();
    const int cols = block.ReadInt32();

    ClearGrid();
    InitRows(rows);
    InitColumns(cols);
    ResizeCellList(rows, cols);
    // Title and footer rows the sheet had stay within the new rows until the
    // header gives its own.
    m_titleRows = qMin(m_titleRows, rows);
    // Had the sheet 3 title and 4 footer rows and the stream gives 5 rows, the titles keep 3 and
    // the footers drop to 2.
    m_footerRows = qMin(m_footerRows, rows - m_titleRows);
    m_rowStored.assign(size_t(rows), false);
    // Clears the marks on every way out, an exception included, so that no later work on the sheet
    // finds marks of this load.
    struct RowStoredScope
    {
        std::vector<bool> &Marks;
        ~RowStoredScope() { Marks.clear(); }
    } rowStoredScope{m_rowStored};

    bool whole = true;
    // Row records.
    if (version <= 4) {
        // Up to version 4 there is one record for every row, with neither index nor tag.
        // LoadTemplate has already checked that (rows + cols) x 16 bytes are there, so the reads
        // need no test of their own.
        for (int r = 0; r < rows; ++r) {
            TGridRow &row = m_rowRecords[size_t(r)];
            row = RowFromRecord(block.ReadBytes(LegacyRecordSize), version, row);
            m_rowStored[size_t(r)] = true;
        }
    } else {
        const int size = RowRecordSize(version);
        for (;;) {
            // Row records have no count. The loop reads index and tag, and when the tag is not
            // RowD it goes back to this position, since the first four bytes were then the length
            // of a column record.
            const qint64 start = block.Position();
            if (!block.CanRead(8))
                break;
            const qint32 index = block.ReadInt32();
            if (block.ReadBytes(4) != RowTag) {
                // The first column record's length and tag.
                block.SetPosition(start);
                break;
            }
            // A row tag with too few bytes behind it is damage. The columns and settings are then
            // not read, as their place in the block is unknown.
            if (!block.CanRead(size)) {
                whole = false;
                break;
            }
            const QByteArray bytes = block.ReadBytes(size);
            // The test comes after the record's bytes are taken, so skipping a foreign index
            // leaves the stream at the next record. If an index occurs twice, the later record is
            // applied over the earlier one.
            if (index < 0 || index >= rows)
                continue;
            TGridRow &row = m_rowRecords[size_t(index)];
            row = RowFromRecord(bytes, version, row);
            m_rowStored[size_t(index)] = true;
        }
    }
    // The heights are limited before the positions are recalculated, so the positions follow from
    // the reduced heights.
    LimitRowExtent(m_rowRecords);
    RecalcPositions(1, 0);

    // Column records.
    for (int c = 0; c < cols && whole; ++c) {
        TVorColumn *column = m_columnList.Get(c);
        if (version <= 4) {
            // The old record has the width at 0, the stored width at 8 and the visible flag at 12.
            // The pixel sizes also fill the unit sizes for now; the step for versions below 12
            // replaces them.
            const QByteArray bytes = block.ReadBytes(LegacyRecordSize);
            const int width = StoredPixelSize(IntAt(bytes, 0));
            const int stored = StoredPixelSize(IntAt(bytes, 8));
            column->SetSizes(width, stored, width, stored, bytes[12] != 0);
        } else if (!column->ReadColumnRecord(block)) {
            // Ends the loop and keeps the settings from being read, because the position after a
            // broken column record means nothing.
            whole = false;
        }
    }
    RecalcPositions(2, 0);

    if (version >= 4 && whole)
        whole = ReadHeaderSettings(block, version);

    if (version == 4) {
        for (int c = 0; c < cols; ++c)
            m_columnList.Get(c)->ResetDefaults();
    }
    if (version < 12) {
        // Older versions hold pixel counts only: the unit sizes follow from
        // them in the sheet's unit, as the margins do.
        for (TGridRow &row : m_rowRecords) {
            row.PhyHeight = PixelsToUnitsY(row.Height);
            row.SavedPhyHeight = PixelsToUnitsY(row.StoredHeight);
        }
        for (int c = 0; c < cols; ++c) {
            TVorColumn *column = m_columnList.Get(c);
            // Pixel widths and visibility are handed back unchanged; just the two unit sizes are
            // new.
            column->SetSizes(column->GetWidth(), column->GetStoredWidth(), PixelsToUnitsX(column->GetWidth()),
                             PixelsToUnitsX(column->GetStoredWidth()), column->GetVisible());
        }
    }
    if (m_unitType != utPixel) {
        // The largest pixel size, expressed in the sheet's unit, is the bound for a unit width
        // from the stream.
        const double maxUnits = PixelsToUnitsX(MaxStoredPixelSize);
        for (int c = 0; c < cols; ++c) {
            TVorColumn *column = m_columnList.Get(c);
            if (column->GetVisible() && column->GetWidth() > 0) {
                column->SetPhyWidth(StoredUnitSize(column->GetPhyWidth(), maxUnits));
            } else {
                // A hidden column keeps the width it is to be shown with.
                column->SetSizes(column->GetWidth(), column->GetStoredWidth(), column->GetPhyWidth(),
                                 PixelsToUnitsX(column->GetStoredWidth()), column->GetVisible());
            }
        }
    }
    // The widths may have changed since the earlier recalculations, so the positions are worked
    // out once more.
    RecalcPositions(0, 0);
    return whole;
}

// Answers false only for damage (a count beyond the block); a block that
// simply ends, as older versions' blocks do, answers true.
bool TCustomVorGrid::ReadHeaderSettings(ByteStream &block, int version)
{
    // The field reader and the direct reads of block below share one position. When an item is not
    // there, the method returns and the settings applied so far stay.
    TFieldReader in(block);
    quint8 byte = 0;
    qint32 number = 0;
    bool flag = false;
    double real = 0;
    QString text;

    // Items that every version from 4 on has.
    if (!in.Byte(byte))
        return true;
    // A value outside the enumeration is passed over and the sheet keeps what it had; the other
    // enumeration bytes below are treated alike.
    if (byte < 3)
        SetGridType(TGridType(byte));
    if (!in.Int32(number))
        return true;
    SetColor(number);
    if (!in.Bool(flag))
        return true;
    SetCtl3D(flag);
    if (!in.Int32(number))
        return true;
    SetFixRowCount(number);
    if (!in.Int32(number))
        return true;
    SetFixColCount(number);
    // Margins and spaces belong to the invoice layout; their setters leave
    // the other layouts as they are.
    using PixelSetter = void (TCustomVorGrid::*)(int);
    // The order of the setters is the order of the margins in the stream.
    for (PixelSetter setter : {&TCustomVorGrid::SetLeftMargin, &TCustomVorGrid::SetTopMargin,
                               &TCustomVorGrid::SetRightMargin, &TCustomVorGrid::SetBottomMargin}) {
        if (!in.Int32(number))
            return true;
        (this->*setter)(StoredPixelSize(number));
    }
    if (!in.Int32(number))
        return true;
    SetBackColor(number);
    if (!in.Int32(number))
        return true;
    SetLineColor(number);
    if (!in.Byte(byte))
        return true;
    if (byte < 2)
        SetBorderStyle(TBorderStyle(byte));
    for (PixelSetter setter : {&TCustomVorGrid::SetLeftSpace, &TCustomVorGrid::SetTopSpace,
                               &TCustomVorGrid::SetRightSpace, &TCustomVorGrid::SetBottomSpace}) {
        if (!in.Int32(number))
            return true;
        (this->*setter)(StoredPixelSize(number));
    }
    if (!in.Int32(number))
        return true;
    SetShadowColor(number);
    if (!in.Int32(number))
        return true;
    SetResizeColOnRow(number);
    if (!in.Int32(number))
        return true;
    SetResizeRowOnCol(number);

    TVorGridOptions options = 0;
    if (version >= 7) {
        qint32 count = 0;
        if (!in.Int32(count))
            return true;
        // A negative count or one beyond the block is damage, unlike a block that merely ends
        // before the count.
        if (count < 0 || !block.CanRead(count))
            return false;
        // All counted bytes are consumed, though just the first four are used, so a longer set
        // still leaves the stream at the next item. The first byte is the lowest: 05 01 00 00
        // becomes 0x105.
        const QByteArray bytes = block.ReadBytes(count);
        for (int i = 0; i < qMin<int>(4, int(bytes.size())); ++i)
            options |= TVorGridOptions(quint8(bytes[i])) << (8 * i);
    } else {
        // Versions 4 to 6 have two bytes and no count, so only the lower 16 options can come from
        // the stream.
        quint8 low = 0;
        quint8 high = 0;
        if (!in.Byte(low) || !in.Byte(high))
            return true;
        options = TVorGridOptions(low) | (TVorGridOptions(high) << 8);
    }
    // Drops bits that belong to no known option. The shift needs VorGridOptionCount to stay below
    // 32.
    options &= (1u << VorGridOptionCount) - 1;
    // Options that older versions did not have are switched on.
    if (version < 8)
        options = WithOption(options, vgoAutoCalFormula, true);
    // The steps add up: a version 9 stream gets row and column selection here, then the hint
    // symbol and the size information, while its own bit for vgoAutoCalFormula is kept.
    if (version < 10) {
        options = WithOption(options, vgoAutoSelectRow, true);
        options = WithOption(options, vgoAutoSelectCol, true);
    }
    if (version < 11)
        options = WithOption(options, vgoShowHintSymbol, true);
    if (version < 12)
        options = WithOption(options, vgoShowSizeInfo, true);
    SetOptions(options);

    // From here on each item is applied when present.
    QString columnTitles;
    const bool titlesRead = in.Text(columnTitles);
    if (titlesRead && in.Byte(byte) && byte < 3)
        SetColumnTitleAlign(TAlignment(byte));
    if (titlesRead && !in.Ended()) {
        // The group is read over the present title font, and a group cut short still applies the
        // items it had.
        FontData titleFont = m_columnTitleFont;
        ReadFontGroup(in, titleFont);
        SetColumnTitleFont(titleFont);
    }
    if (version == 4) {
        // Version 4 keeps one caption text, font and alignment for all columns, which are spread
        // over the column titles here. With 5 columns and 3 captions the last two titles become
        // empty.
        const QStringList captions = TextToItems(columnTitles);
        for (int c = 0; c < m_columnList.GetCount(); ++c) {
            TVorColumnTitle *title = m_columnList.Get(c)->GetTitle();
            title->SetFont(m_columnTitleFont);
            title->SetCaption(c < captions.size() ? captions[c] : QString());
            title->SetAlignment(m_columnTitleAlign);
        }
        if (!columnTitles.isEmpty())
            m_gridType = gtGrid;
    }
    if (in.Ended())
        return true;

    if (!in.Int32(number))
        return true;
    m_sortBeginRow = number;
    if (!in.Int32(number))
        return true;
    m_sortEndRow = number;
    if (!in.Bool(flag))
        return true;
    SetShowHint(flag);
    {
        // The title fonts that the column records carry stay as they are.
        FontData font = m_font;
        const bool fontWhole = ReadFontGroup(in, font);
        // The replacement is made for streams of any version, whereas cell fonts are changed for
        // versions below 6 alone.
        if (font.Name == QLatin1String("MS Sans Serif"))
            font.Name = QStringLiteral("Arial");
        m_font = font;
        if (!fontWhole)
            return true;
    }
    qint32 footerRows = 0;
    if (!in.Int32(footerRows))
        return true;
    // The title count is read before the footer count is applied, because only then is it known
    // whether the old title rows may be set to zero. If it is missing, they stay.
    const bool bothCounts = in.Int32(number);
    // The title rows the sheet had before must not squeeze the footer rows.
    if (bothCounts)
        m_titleRows = 0;
    SetFooterRows(footerRows);
    if (!bothCounts)
        return true;
    SetTitleRows(number);
    if (!in.Int32(number))
        return true;
    // With 5 columns the values -1 to 4 are kept; 5 or -2 becomes -1.
    m_sortIndicatorCol = number < -1 || number >= m_cols ? -1 : number;
    if (!in.Byte(byte))
        return true;
    m_sortDirection = byte;
    if (!SkipReserved(in))
        return true;
    if (!in.Int32(number))
        return true;
    // Every row may take the default height: all of them together stay
    // within the sheet's extent.
    SetDefaultRowHeight(int(qMin<qint64>(StoredPixelSize(number), MaxSheetExtent / qMax(1, m_rows))));
    // The marks are dropped once the default height is set, so nothing after this point works with
    // them.
    m_rowStored.clear();
    if (!in.Int32(number))
        return true;
    // A width below 1 is ignored and the sheet keeps its own.
    if (number >= 1)
        m_defaultColWidth = StoredPixelSize(number);
    if (!in.Double(real))
        return true;
    SetRTFLineSpace(real);
    if (!in.Bool(flag))
        return true;
    m_showGroupFooter = flag;
    if (!in.Bool(flag))
        return true;
    m_showPagesLine = flag;
    if (!in.Bool(flag))
        return true;
    m_autoShowBlobField = flag;
    if (!in.Int32(number))
        return true;
    if (number > 0) {
        // A picture longer than the rest of the block is damage. Moving to the end makes sure that
        // its bytes are not taken for settings.
        if (!block.CanRead(number)) {
            block.SetPosition(block.Size());
            return false;
        }
        // Bytes of no known picture kind are dropped; the reading goes on.
        if (!LoadPictureFromStream(block, number, *m_backGround))
            m_backGround->Clear();
    } else {
        // A length of 0 removes the background that the sheet had before the load.
        m_backGround->Clear();
    }
    // A stream that ends before this flag counts its columns as set by the user.
    const bool layoutRead = SkipReserved(in) && in.Bool(flag);
    m_columnsSetByUser = layoutRead ? flag : true;
    if (!layoutRead)
        return true;
    if (!in.Bool(flag))
        return true;
    SetIncludeHiddenData(flag);
    if (!in.Bool(flag))
        return true;
    m_isGrouped = flag;
    if (!in.Int32(number))
        return true;
    m_groupFirstRow = number;
    if (!in.Int32(number))
        return true;
    m_groupLastRow = number;

    if (!in.Text(text))
        return true;
    m_currencySymbol = text;
    if (!in.Int32(number))
        return true;
    m_currencyCellWidth = StoredPixelSize(number);
    if (!in.Int32(number))
        return true;
    m_currencyDigits = number;
    // The order must match the writer's: decimal separator, thousand separator, title.
    TColor *const colours[] = {&m_currencyDecimalSeparatorColor, &m_currencyThousandSeparatorColor,
                               &m_titleColor};
    for (TColor *field : colours) {
        if (!in.Int32(number))
            return true;
        *field = number;
    }
    if (!in.Int32(number))
        return true;
    m_titleHeight = StoredPixelSize(number);
    if (!in.Int32(number))
        return true;
    m_titleWidth = StoredPixelSize(number);
    // Applied once, after both the height and the width have been read.
    ApplyTitleSizes();
    if (!in.Int32(number))
        return true;
    m_currencySeparatorColor = number;
    if (!in.Bool(flag))
        return true;
    m_tileBackGround = flag;
    if (!in.Int32(number))
        return true;
    SetFocusColor(number);
    if (!in.Bool(flag))
        return true;
    m_lockBackGround = flag;
    if (!in.Bool(flag))
        return true;
    m_horzScrollTracking = flag;
    if (!in.Bool(flag))
        return true;
    m_vertScrollTracking = flag;
    if (!in.Byte(byte))
        return true;
    if (byte <= mdBottom)
        m_moveDirEnter = TMoveDirectory(byte);
    if (!in.Int32(number))
        return true;
    m_titleLineColor = number;
    if (!in.Byte(byte))
        return true;
    // Assigned directly, before the bounds and conversions below, which work in the sheet's unit.
    if (byte < 3)
        m_unitType = TUnitType(byte);
    const double maxUnitsX = PixelsToUnitsX(MaxStoredPixelSize);
    const double maxUnitsY = PixelsToUnitsY(MaxStoredPixelSize);
    // Pairs the margins in stream order with their bound: left and right use the horizontal
    // conversion, top and bottom the vertical one.
    const struct
    {
        double *Field;
        double Max;
    } unitMargins[] = {{&m_leftMarginUnits, maxUnitsX},
                       {&m_rightMarginUnits, maxUnitsX},
                       {&m_topMarginUnits, maxUnitsY},
                       {&m_bottomMarginUnits, maxUnitsY}};
    for (const auto &margin : unitMargins) {
        if (!in.Double(real))
            return true;
        *margin.Field = StoredUnitSize(real, margin.Max);
    }
    // For older streams the pixel margins decide, and whatever was read into the unit margins is
    // replaced.
    if (version < 12) {
        m_leftMarginUnits = PixelsToUnitsX(m_leftMargin);
        m_rightMarginUnits = PixelsToUnitsX(m_rightMargin);
        m_topMarginUnits = PixelsToUnitsY(m_topMargin);
        m_bottomMarginUnits = PixelsToUnitsY(m_bottomMargin);
    }
    // A pixel sheet just keeps the unit margins in their fields. In other units they also go
    // through their setters, with the values the fields already hold.
    if (m_unitType != utPixel) {
        SetLeftMarginUnits(m_leftMarginUnits);
        SetTopMarginUnits(m_topMarginUnits);
        SetRightMarginUnits(m_rightMarginUnits);
        SetBottomMarginUnits(m_bottomMarginUnits);
    }
    return true;
}
