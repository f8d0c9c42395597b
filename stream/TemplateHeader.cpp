/*
 * Turns a sheet's size, rows, columns and settings into one byte block and back. SaveToBytes calls
 * WriteHeader, which emits the settings untagged in the order ReadHeaderItems takes them, so the
 * two must change together. On loading, LoadFromBytes checks the sizes, sets m_version and
 * m_headerOffset and calls ReadHeader, which takes rows, columns and settings in turn and then
 * derives unit sizes, since the unit type comes late in the settings. m_rowStored carries the rows
 * that had a record over to the default row height. When ReadHeader answers false, LoadFromBytes
 * does not read the chunks behind the header.
 */
#include "stream/Template.h"

#include "model/SheetModel.h"
#include "stream/ColumnRecord.h"
#include "stream/RowRecord.h"

#include "platform/ByteStream.h"
#include "platform/picture/Picture.h"
#include "stream/PictureMagic.h"
#include "stream/StreamStrings.h"
#include "stream/Template_p.h"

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

// Version 5 already tags its row entries but still uses the 16-byte record, so it goes with the
// older versions here: 5 gives 16, 6 and 11 give 36, 12 gives TGridRow::RecordSize.
int RowRecordSize(int version)
{
    if (version <= 5)
        return LegacyRecordSize;
    return version <= 11 ? MidRowRecordSize : TGridRow::RecordSize;
}

// Checks no bounds: the caller must hold at least offset + 4 bytes. The highest offset used on a
// 36-byte row record is 32, which just fits.
qint32 IntAt(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

// A row record of a stream's version. Heights are pixel counts in every
// version; records before version 12 hold no unit heights, which the header
// reader fills in once it knows the sheet's unit.
TGridRow RowFromRecord(const QByteArray &bytes, int version, const TGridRow &previous)
{
    // Starting from the previous record keeps the fields that a shorter record does not hold. A
    // version 5 record sets the heights, the edge and visibility, while Kind, Level and the group
    // fields stay as they were.
    TGridRow row = previous;
    if (version >= 12) {
        RowRecordFromBytes(bytes, row);
        row.PhyHeight = StoredUnitSize(row.PhyHeight);
        row.SavedPhyHeight = StoredUnitSize(row.SavedPhyHeight);
    } else {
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
    // Runs for every version, after either branch, so a Kind outside 0 to 3 never reaches the
    // sheet: 7 and -1 both become 0.
    if (row.Kind < 0 || row.Kind > 3)
        row.Kind = 0;
    return row;
}

// Rows whose heights would take the sheet past MaxSheetExtent get what is
// left of it.
void LimitRowExtent(std::vector<TGridRow> &rows)
{
    // Only Height adds to the total; StoredHeight is cut to the same remainder but not summed.
    // With an extent of 1000, heights 600, 500 and 200 become 600, 400 and 0. Because each height
    // is cut before it is added, the total cannot run past the limit.
    qint64 total = 0;
    for (TGridRow &row : rows) {
        const qint64 left = MaxSheetExtent - total;
        row.Height = int(qMin<qint64>(row.Height, left));
        row.StoredHeight = int(qMin<qint64>(row.StoredHeight, qMax<qint64>(left, 0)));
        total += row.Height;
    }
}

void WriteFontGroup(ByteStream &out, const FontData &font)
{
    // The order and widths here are what ReadFontGroup expects: name, size, one charset byte,
    // colour, then one byte each for bold, italic, underline and strikeout.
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
    // An empty name keeps the font name the caller passed in. The caller also keeps whatever was
    // set before an early end, so a group cut after the size still changes name and size.
    if (!name.isEmpty())
        font.Name = name;
    qint32 number = 0;
    quint8 byte = 0;
    if (!in.Int32(number))
        return false;
    font.Size = StoredFontSize(number);
    if (!in.Byte(byte))
        return false;
    font.Charset = byte;
    if (!in.Int32(number))
        return false;
    font.Color = number;
    // The list follows the order of writing. Each byte sets or clears its own style and leaves the
    // others, so styles whose bytes are not reached keep their old state.
    for (const TFontStyle style : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) {
        if (!in.Byte(byte))
            return false;
        font.Style = byte != 0 ? (font.Style | style) : (font.Style & ~style);
    }
    return true;
}

void WriteReserved(ByteStream &out)
{
    WriteWideStr(out, QString());
    WriteWideStr(out, QString());
    out.WriteUInt8(0);
}

bool SkipReserved(TFieldReader &in)
{
    // Must take exactly what WriteReserved puts out, two texts and a byte, or every later item
    // would be read from the wrong place. The chain stops at the first item that cannot be read.
    QString ignored;
    quint8 byte = 0;
    return in.Text(ignored) && in.Text(ignored) && in.Byte(byte);
}
} // namespace

// --- writing

void TTemplateWriter::WriteHeader(ByteStream &out, bool withBodyRows)
{
    // Without body rows the stream describes a sheet of title and footer rows alone, and the row
    // count written must agree with the shifted indexes below, since the reader drops entries at
    // or beyond that count.
    const TSheetModel &sheet = m_sheet;
    const int rows = sheet.GetRows();
    const int titleRows = sheet.GetTitleRows();
    const int footerRows = sheet.GetFooterRows();
    out.WriteInt32(withBodyRows ? rows : titleRows + footerRows);
    out.WriteInt32(sheet.GetCols());

    const auto writeRows = [&](int first, int last, int shift) {
        for (int r = first; r <= last; ++r) {
            TGridRow written = sheet.GetRowRecord(r);
            // A row at the default height with Kind 0 is left out on a pixel sheet; with a default
            // of 20, a row of 20 is skipped and one of 35 is written. The reader leaves such a row
            // unmarked in m_rowStored, which it hands to SetDefaultRowHeight. In other units each
            // row in the range is written.
            if (sheet.GetUnitType() == utPixel && written.Height == sheet.GetDefaultRowHeight() && written.Kind == 0)
                continue;
            // The record number is cleared in the copy only; the sheet's own row keeps its number.
            written.RecordNo = 0;
            out.WriteInt32(r + shift);
            out.WriteBytes(RowTag);
            out.WriteBytes(RowRecordToBytes(written));
        }
    };
    writeRows(0, titleRows - 1, 0);
    if (withBodyRows) {
        writeRows(titleRows, rows - footerRows - 1, 0);
        writeRows(rows - footerRows, rows - 1, 0);
    } else {
        // Footer rows follow the title rows directly.
        writeRows(rows - footerRows, rows - 1, footerRows + titleRows - rows);
    }

    // The reader matches records to columns by order alone, so every column needs its record here,
    // in sequence. These records also end the row entries, which have no count of their own.
    for (int c = 0; c < sheet.GetColumnCount(); ++c)
        WriteColumnRecord(*sheet.GetColumn(c), out);

    out.WriteUInt8(sheet.GetGridType());
    out.WriteInt32(sheet.GetColor());
    out.WriteBool(sheet.GetCtl3D());
    out.WriteInt32(sheet.GetFixRowCount());
    out.WriteInt32(sheet.GetFixColCount());
    for (int margin : {sheet.GetLeftMargin(), sheet.GetTopMargin(), sheet.GetRightMargin(), sheet.GetBottomMargin()})
        out.WriteInt32(margin);
    out.WriteInt32(sheet.GetBackColor());
    out.WriteInt32(sheet.GetLineColor());
    out.WriteUInt8(sheet.GetBorderStyle());
    for (int space : {sheet.GetLeftSpace(), sheet.GetTopSpace(), sheet.GetRightSpace(), sheet.GetBottomSpace()})
        out.WriteInt32(space);
    out.WriteInt32(sheet.GetShadowColor());
    out.WriteInt32(sheet.GetResizeColOnRow());
    out.WriteInt32(sheet.GetResizeRowOnCol());
    // The number of option bytes that follow. From version 7 on the reader takes this count first,
    // so the option field can grow without moving the items after it.
    out.WriteInt32(4);
    out.WriteUInt32(sheet.GetOptions());

    QStringList captions;
    bool anyCaption = false;
    for (int c = 0; c < sheet.GetColumnCount(); ++c) {
        captions.append(sheet.GetColumn(c)->GetTitle()->GetCaption());
        anyCaption = anyCaption || !captions.last().isEmpty();
    }
    // When no column has a caption, an empty text is written instead of a list of empty items. The
    // reader uses this text only for version 4 and otherwise just passes over it.
    WriteWideStr(out, anyCaption ? ItemsToText(captions) : QString());
    out.WriteUInt8(sheet.GetColumnTitleAlign());
    WriteFontGroup(out, sheet.GetColumnTitleFont());
    out.WriteInt32(sheet.GetSortBeginRow());
    out.WriteInt32(sheet.GetSortEndRow());
    out.WriteBool(sheet.GetShowHint());
    WriteFontGroup(out, sheet.GetFont());
    // Footer rows go before title rows, and the reader depends on this order when it sets the two
    // counts.
    out.WriteInt32(footerRows);
    out.WriteInt32(titleRows);
    out.WriteInt32(sheet.GetSortIndicatorCol());
    out.WriteUInt8(sheet.GetSortDirection());
    WriteReserved(out);
    out.WriteInt32(sheet.GetDefaultRowHeight());
    out.WriteInt32(sheet.GetDefaultColWidth());
    out.WriteDouble(sheet.GetRTFLineSpace());
    out.WriteBool(sheet.GetShowGroupFooter());
    out.WriteBool(sheet.GetShowPagesLine());
    out.WriteBool(sheet.GetAutoShowBlobField());
    const Picture &background = sheet.GetBackGround();
    // A picture without width or height is stored like no picture at all, as length 0, which makes
    // the reader clear the sheet's background.
    if (!background.IsEmpty() && background.Width() != 0 && background.Height() != 0) {
        out.WriteInt32(qint32(background.Bytes().size()));
        out.WriteBytes(background.Bytes());
    } else {
        out.WriteInt32(0);
    }
    WriteReserved(out);
    out.WriteBool(sheet.GetColumnsSetByUser());
    out.WriteBool(sheet.GetIncludeHiddenData());
    // Either form of grouping is stored as the same flag; the reader brings it back through
    // SetStoredGrouped only.
    out.WriteBool(sheet.GetGrouped() || sheet.GetStoredGrouped());
    out.WriteInt32(sheet.GetGroupFirstRow());
    out.WriteInt32(sheet.GetGroupLastRow());
    WriteWideStr(out, sheet.GetCurrencySymbol());
    out.WriteInt32(sheet.GetCurrencyCellWidth());
    out.WriteInt32(sheet.GetCurrencyDigits());
    out.WriteInt32(sheet.GetCurrencyDecimalSeparatorColor());
    out.WriteInt32(sheet.GetCurrencyThousandSeparatorColor());
    out.WriteInt32(sheet.GetTitleColor());
    // Height comes before width here, though the reader's setter takes the width first.
    out.WriteInt32(sheet.GetTitleHeight());
    out.WriteInt32(sheet.GetTitleWidth());
    out.WriteInt32(sheet.GetCurrencySeparatorColor());
    out.WriteBool(sheet.GetTileBackGround());
    out.WriteInt32(sheet.GetFocusColor());
    out.WriteBool(sheet.GetLockBackGround());
    out.WriteBool(sheet.GetHorzScrollTracking());
    out.WriteBool(sheet.GetVertScrollTracking());
    out.WriteUInt8(sheet.GetMoveDirEnter());
    out.WriteInt32(sheet.GetTitleLineColor());
    out.WriteUInt8(sheet.GetUnitType());
    // The order is left, right, top, bottom, unlike the pixel margins above, which go left, top,
    // right, bottom.
    out.WriteDouble(sheet.GetLeftMarginUnits());
    out.WriteDouble(sheet.GetRightMarginUnits());
    out.WriteDouble(sheet.GetTopMarginUnits());
    out.WriteDouble(sheet.GetBottomMarginUnits());
}

// --- reading

bool TTemplateReader::ReadHeader(ByteStream &block)
{
    // LoadFromBytes must have set m_version and m_headerOffset and checked the sizes. Damage stops
    // the parts that depend on byte position, but the steps that bring rows, columns and positions
    // into line still run, so the sheet is left consistent before false is returned.
    const int version = m_version;
    TSheetModel &sheet = m_sheet;
    // The sizes were checked against the bytes before the sheet was touched.
    const int rows = block.ReadInt32();
    const int cols = block.ReadInt32();

    sheet.ClearGrid();
    sheet.InitRows(rows);
    sheet.InitColumns(cols);
    sheet.ResizeCellList(rows, cols);
    // Title and footer rows the sheet had stay within the new rows until the
    // header gives its own.
    sheet.SetTitleAndFooterRowsQuiet(qMin(sheet.GetTitleRows(), rows),
                                     qMin(sheet.GetFooterRows(), rows - qMin(sheet.GetTitleRows(), rows)));
    m_rowStored.assign(size_t(rows), false);
    // Clears the marks on every way out, including a block that ends before the default row
    // height, so they cannot outlive this header.
    struct RowStoredScope
    {
        std::vector<bool> &Marks;
        ~RowStoredScope() { Marks.clear(); }
    } rowStoredScope{m_rowStored};

    bool whole = true;
    // Row records, read aside and given to the sheet once all are there.
    std::vector<TGridRow> records(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        records[size_t(r)] = sheet.GetRowRecord(r);
    if (version <= 4) {
        // Here the records are untagged and one follows for each row. LoadFromBytes has already
        // checked that (rows + cols) * 16 bytes are there, so no test is needed before each read.
        for (int r = 0; r < rows; ++r) {
            records[size_t(r)] = RowFromRecord(block.ReadBytes(LegacyRecordSize), version, records[size_t(r)]);
            m_rowStored[size_t(r)] = true;
        }
    } else {
        const int size = RowRecordSize(version);
        // Row entries have no count: the loop takes index, tag and record until the tag differs.
        // Entries may come in any order; when an index comes twice, the later record is laid over
        // the earlier one.
        for (;;) {
            const qint64 start = block.Position();
            if (!block.CanRead(8))
                break;
            const qint32 index = block.ReadInt32();
            if (block.ReadBytes(4) != RowTag) {
                // The first column record's length and tag.
                block.SetPosition(start);
                break;
            }
            if (!block.CanRead(size)) {
                NoteDamage(TTemplateDamage::RowEntry, m_headerOffset + start, true);
                whole = false;
                break;
            }
            const QByteArray bytes = block.ReadBytes(size);
            // The record's bytes have been taken already, so the next entry starts at the right
            // place and one bad index costs only its own row.
            if (index < 0 || index >= rows) {
                NoteDamage(TTemplateDamage::RowEntry, m_headerOffset + start, false);
                continue;
            }
            records[size_t(index)] = RowFromRecord(bytes, version, records[size_t(index)]);
            m_rowStored[size_t(index)] = true;
        }
    }
    // Done once all entries are in, because the limit adds heights in row order while the entries
    // may arrive in another.
    LimitRowExtent(records);
    for (int r = 0; r < rows; ++r)
        sheet.SetRowRecord(r, records[size_t(r)]);
    sheet.RecalcPositions(TAxisKind::Rows, 0);

    // Column records.
    for (int c = 0; c < cols && whole; ++c) {
        TVorColumn *column = sheet.GetColumn(c);
        if (version <= 4) {
            const QByteArray bytes = block.ReadBytes(LegacyRecordSize);
            const int width = StoredPixelSize(IntAt(bytes, 0));
            const int stored = StoredPixelSize(IntAt(bytes, 8));
            // The pixel sizes stand in as unit sizes for now; the pass for versions before 12
            // replaces them once the sheet's unit is known.
            column->SetSizes(width, stored, width, stored, bytes[12] != 0);
        } else {
            // Damage is reported by its place in the body, so the block's own position is added to
            // where the header began.
            const qint64 start = m_headerOffset + block.Position();
            bool damaged = false;
            // A false answer means that the next record's start is lost, so the reading stops. A
            // record that is damaged but passed over is only noted, and the next column is read as
            // usual.
            if (!ReadColumnRecord(*column, block, version, &damaged)) {
                NoteDamage(TTemplateDamage::ColumnRecord, start, true);
                whole = false;
            } else if (damaged) {
                NoteDamage(TTemplateDamage::ColumnRecord, start, false);
            }
        }
    }
    sheet.RecalcPositions(TAxisKind::Cols, 0);

    // Versions 1 to 3 have no settings. After a lost row or column record the position is not the
    // start of the settings, so they are not read either.
    if (version >= 4 && whole) {
        const qint64 start = m_headerOffset + block.Position();
        whole = ReadHeaderSettings(block);
        if (!whole)
            NoteDamage(TTemplateDamage::HeaderSettings, start, true);
    }

    if (version == 4) {
        for (int c = 0; c < cols; ++c)
            sheet.GetColumn(c)->ResetDefaults();
    }
    // Has to follow the settings, which may change the unit type, and come before the next pass,
    // which reads the unit widths set here.
    if (version < 12) {
        // Older versions hold pixel counts only: the unit sizes follow from
        // them in the sheet's unit, as the margins do.
        for (int r = 0; r < rows; ++r) {
            TAxisLine &row = sheet.RowAxis().RawLine(r);
            row.Units = sheet.PixelsToUnitsY(row.Size);
            row.SavedUnits = sheet.PixelsToUnitsY(row.StoredSize);
        }
        for (int c = 0; c < cols; ++c) {
            TVorColumn *column = sheet.GetColumn(c);
            column->SetSizes(column->GetWidth(), column->GetStoredWidth(), sheet.PixelsToUnitsX(column->GetWidth()),
                             sheet.PixelsToUnitsX(column->GetStoredWidth()), column->GetVisible());
        }
    }
    // The limit is the largest stored pixel size expressed in the sheet's unit, so it too can only
    // be worked out after the settings.
    if (sheet.GetUnitType() != utPixel) {
        const double maxUnits = sheet.PixelsToUnitsX(MaxStoredPixelSize);
        for (int c = 0; c < cols; ++c) {
            TVorColumn *column = sheet.GetColumn(c);
            // A visible column of width 0 takes the other branch as well, and gets its stored unit
            // width from its stored pixel width.
            if (column->GetVisible() && column->GetWidth() > 0) {
                column->SetPhyWidth(StoredUnitSize(column->GetPhyWidth(), maxUnits));
            } else {
                // A hidden column keeps the width it is to be shown with.
                column->SetSizes(column->GetWidth(), column->GetStoredWidth(), column->GetPhyWidth(),
                                 sheet.PixelsToUnitsX(column->GetStoredWidth()), column->GetVisible());
            }
        }
    }
    // Column sizes were set again after the positions were last worked out, so both axes are
    // brought up to date.
    sheet.RecalcPositions();
    return whole;
}

// Answers false only for damage (an item cut in two, a count beyond the
// block); a block that simply ends, as older versions' blocks do, answers
// true.
bool TTemplateReader::ReadHeaderSettings(ByteStream &block)
{
    TFieldReader in(block, m_version);
    const bool whole = ReadHeaderItems(block, in);
    return whole && !in.Damaged();
}

bool TTemplateReader::ReadHeaderItems(ByteStream &block, TFieldReader &in)
{
    // Answering true on a failed read does not mean the block was sound: an item cut in two is
    // remembered by the field reader, and ReadHeaderSettings asks it afterwards. False comes only
    // from a byte count that does not fit. Both readers move through the same block, so items and
    // raw bytes must be taken strictly in turn.
    const int version = m_version;
    TSheetModel &sheet = m_sheet;
    quint8 byte = 0;
    qint32 number = 0;
    bool flag = false;
    double real = 0;
    QString text;

    // Items that every version from 4 on has.
    if (!in.Byte(byte))
        return true;
    // A value outside the enumeration is passed over and the sheet keeps its type, while the
    // reading goes on with the next item. The other enumerated bytes compared with a limit below
    // work the same way.
    if (byte < 3)
        sheet.SetGridType(TGridType(byte));
    if (!in.Int32(number))
        return true;
    sheet.SetColor(number);
    if (!in.Bool(flag))
        return true;
    sheet.SetCtl3D(flag);
    if (!in.Int32(number))
        return true;
    sheet.SetFixRowCount(number);
    if (!in.Int32(number))
        return true;
    sheet.SetFixColCount(number);
    // Margins and spaces belong to the invoice layout; their setters leave
    // the other layouts as they are.
    using PixelSetter = void (TSheetModel::*)(int);
    // The table's order is the stored order, so each value goes to the setter at its own place;
    // the spaces further down do the same.
    for (PixelSetter setter : {&TSheetModel::SetLeftMargin, &TSheetModel::SetTopMargin, &TSheetModel::SetRightMargin,
                               &TSheetModel::SetBottomMargin}) {
        if (!in.Int32(number))
            return true;
        (sheet.*setter)(StoredPixelSize(number));
    }
    if (!in.Int32(number))
        return true;
    sheet.SetBackColor(number);
    if (!in.Int32(number))
        return true;
    sheet.SetLineColor(number);
    if (!in.Byte(byte))
        return true;
    if (byte < 2)
        sheet.SetBorderStyle(TBorderStyle(byte));
    for (PixelSetter setter : {&TSheetModel::SetLeftSpace, &TSheetModel::SetTopSpace, &TSheetModel::SetRightSpace,
                               &TSheetModel::SetBottomSpace}) {
        if (!in.Int32(number))
            return true;
        (sheet.*setter)(StoredPixelSize(number));
    }
    if (!in.Int32(number))
        return true;
    sheet.SetShadowColor(number);
    if (!in.Int32(number))
        return true;
    sheet.SetResizeColOnRow(number);
    if (!in.Int32(number))
        return true;
    sheet.SetResizeRowOnCol(number);

    TVorGridOptions options = 0;
    if (version >= 7) {
        qint32 count = 0;
        if (!in.Int32(count))
            return true;
        // Tested before the bytes are read, because a negative or too large count leaves no known
        // place for the next item.
        if (count < 0 || !block.CanRead(count))
            return false;
        const QByteArray bytes = block.ReadBytes(count);
        // The lowest byte comes first: bytes 5 and 1 give 5 + 1 * 256 = 261. Fewer than four bytes
        // leave the upper bits zero; bytes beyond the fourth are taken from the block but not
        // used.
        for (int i = 0; i < qMin<int>(4, int(bytes.size())); ++i)
            options |= TVorGridOptions(quint8(bytes[i])) << (8 * i);
    } else {
        quint8 low = 0;
        quint8 high = 0;
        if (!in.Byte(low) || !in.Byte(high))
            return true;
        options = TVorGridOptions(low) | (TVorGridOptions(high) << 8);
    }
    // Drops bits beyond the known options; with 3 options the mask would be 7. It is applied
    // before the version steps below, which add up: version 9 gets row and column selection, the
    // hint symbol and size info, but keeps its stored formula option.
    options &= (1u << VorGridOptionCount) - 1;
    // Options that older versions did not have are switched on.
    if (version < 8)
        options = WithOption(options, vgoAutoCalFormula, true);
    if (version < 10) {
        options = WithOption(options, vgoAutoSelectRow, true);
        options = WithOption(options, vgoAutoSelectCol, true);
    }
    if (version < 11)
        options = WithOption(options, vgoShowHintSymbol, true);
    if (version < 12)
        options = WithOption(options, vgoShowSizeInfo, true);
    sheet.SetOptions(options);

    // From here on each item is applied when present.
    QString columnTitles;
    // These reads do not return early, because version 4 must still fill in its column titles
    // below even when the block has ended.
    const bool titlesRead = in.Text(columnTitles);
    if (titlesRead && in.Byte(byte) && byte < 3)
        sheet.SetColumnTitleAlign(TAlignment(byte));
    if (titlesRead && !in.Ended()) {
        FontData titleFont = sheet.GetColumnTitleFont();
        ReadFontGroup(in, titleFont);
        sheet.SetColumnTitleFont(titleFont);
    }
    if (version == 4) {
        const QStringList captions = TextToItems(columnTitles);
        for (int c = 0; c < sheet.GetColumnCount(); ++c) {
            TVorColumnTitle *title = sheet.GetColumn(c)->GetTitle();
            title->SetFont(sheet.GetColumnTitleFont());
            // Columns beyond the end of the caption list get an empty caption, so a short or
            // absent list leaves no old caption behind.
            title->SetCaption(c < captions.size() ? captions[c] : QString());
            title->SetAlignment(sheet.GetColumnTitleAlign());
        }
        // Any caption text in version 4 overrides the grid type that the first byte of the
        // settings gave.
        if (!columnTitles.isEmpty())
            sheet.SetGridTypeQuiet(gtGrid);
    }
    if (in.Ended())
        return true;

    if (!in.Int32(number))
        return true;
    // Each end of the sort range is applied with the other as the sheet has it, so a block that
    // ends between the two still changes the first.
    sheet.SetSortRows(number, sheet.GetSortEndRow());
    if (!in.Int32(number))
        return true;
    sheet.SetSortRows(sheet.GetSortBeginRow(), number);
    if (!in.Bool(flag))
        return true;
    sheet.SetShowHint(flag);
    {
        // The title fonts that the column records carry stay as they are.
        FontData font = sheet.GetFont();
        // The font is set even when its group was cut short, and only then is the answer looked
        // at. The name is replaced whether it came from the block or from the sheet.
        const bool fontWhole = ReadFontGroup(in, font);
        if (font.Name == QLatin1String("MS Sans Serif"))
            font.Name = QStringLiteral("Arial");
        sheet.SetFontQuiet(font);
        if (!fontWhole)
            return true;
    }
    qint32 footerRows = 0;
    if (!in.Int32(footerRows))
        return true;
    // The title count is read ahead of applying the footer count and waits in number until the
    // footer rows are set. If it is not there, the sheet's present title rows stay.
    const bool bothCounts = in.Int32(number);
    // The title rows the sheet had before must not squeeze the footer rows.
    if (bothCounts)
        sheet.SetTitleAndFooterRowsQuiet(0, sheet.GetFooterRows());
    sheet.SetFooterRows(footerRows);
    if (!bothCounts)
        return true;
    sheet.SetTitleRows(number);
    if (!in.Int32(number))
        return true;
    // Accepts -1 up to the last column: with 5 columns, 4 is kept and 5 becomes -1.
    sheet.SetSortIndicatorCol(number < -1 || number >= sheet.GetCols() ? -1 : number);
    if (!in.Byte(byte))
        return true;
    sheet.SetSortDirection(byte);
    if (!SkipReserved(in))
        return true;
    // The default height is cut to an equal share of the extent: 300 rows in an extent of 1000
    // allow at most 3 pixels each. The divisor is at least 1, so a sheet without rows does not
    // divide by zero.
    if (!in.Int32(number))
        return true;
    // Every row may take the default height: all of them together stay
    // within the sheet's extent.
    sheet.SetDefaultRowHeight(int(qMin<qint64>(StoredPixelSize(number), MaxSheetExtent / qMax(1, sheet.GetRows()))),
                              &m_rowStored);
    m_rowStored.clear();
    if (!in.Int32(number))
        return true;
    if (number >= 1)
        sheet.SetDefaultColWidthQuiet(StoredPixelSize(number));
    if (!in.Double(real))
        return true;
    sheet.SetRTFLineSpace(real);
    if (!in.Bool(flag))
        return true;
    sheet.SetShowGroupFooter(flag);
    if (!in.Bool(flag))
        return true;
    sheet.SetShowPagesLine(flag);
    if (!in.Bool(flag))
        return true;
    sheet.SetAutoShowBlobField(flag);
    if (!in.Int32(number))
        return true;
    if (number > 0) {
        // With fewer bytes left than the picture claims, the position goes to the end of the block
        // so that picture data is not taken for settings, and the header counts as damaged.
        if (!block.CanRead(number)) {
            block.SetPosition(block.Size());
            return false;
        }
        // Bytes of no known picture kind are dropped; the reading goes on.
        if (!LoadPictureFromStream(block, number, sheet.GetBackGround()))
            sheet.GetBackGround().Clear();
    } else {
        sheet.GetBackGround().Clear();
    }
    // A block that ends before this flag counts as having columns set by the user, so the value is
    // set before the early return.
    const bool layoutRead = SkipReserved(in) && in.Bool(flag);
    sheet.SetColumnsSetByUser(layoutRead ? flag : true);
    if (!layoutRead)
        return true;
    if (!in.Bool(flag))
        return true;
    sheet.SetIncludeHiddenData(flag);
    if (!in.Bool(flag))
        return true;
    // The flag is applied at once with the old group rows, then again with each row number as it
    // arrives; flag must not be reused until the last of the three calls.
    sheet.SetStoredGrouped(flag, sheet.GetGroupFirstRow(), sheet.GetGroupLastRow());
    if (!in.Int32(number))
        return true;
    sheet.SetStoredGrouped(flag, number, sheet.GetGroupLastRow());
    if (!in.Int32(number))
        return true;
    sheet.SetStoredGrouped(flag, sheet.GetGroupFirstRow(), number);

    if (!in.Text(text))
        return true;
    sheet.SetCurrencySymbol(text);
    if (!in.Int32(number))
        return true;
    sheet.SetCurrencyCellWidth(StoredPixelSize(number));
    if (!in.Int32(number))
        return true;
    sheet.SetCurrencyDigits(number);
    if (!in.Int32(number))
        return true;
    sheet.SetCurrencyDecimalSeparatorColor(number);
    if (!in.Int32(number))
        return true;
    sheet.SetCurrencyThousandSeparatorColor(number);
    if (!in.Int32(number))
        return true;
    // The column titles keep the colours their records gave.
    sheet.SetTitleColorQuiet(number);
    if (!in.Int32(number))
        return true;
    // Held back until the width is read, since both go to the sheet in one call; if the width is
    // not there, neither is changed.
    const int titleHeight = StoredPixelSize(number);
    if (!in.Int32(number))
        return true;
    sheet.SetTitleSizesQuiet(StoredPixelSize(number), titleHeight);
    sheet.ApplyTitleSizes();
    if (!in.Int32(number))
        return true;
    sheet.SetCurrencySeparatorColor(number);
    if (!in.Bool(flag))
        return true;
    sheet.SetTileBackGround(flag);
    if (!in.Int32(number))
        return true;
    sheet.SetFocusColor(number);
    if (!in.Bool(flag))
        return true;
    sheet.SetLockBackGround(flag);
    if (!in.Bool(flag))
        return true;
    sheet.SetHorzScrollTracking(flag);
    if (!in.Bool(flag))
        return true;
    sheet.SetVertScrollTracking(flag);
    if (!in.Byte(byte))
        return true;
    if (byte <= mdBottom)
        sheet.SetMoveDirEnter(TMoveDirectory(byte));
    if (!in.Int32(number))
        return true;
    sheet.SetTitleLineColor(number);
    if (!in.Byte(byte))
        return true;
    if (byte < 3)
        sheet.SetUnitTypeQuiet(TUnitType(byte));
    // Taken after the unit type is set, because the same pixel limit is a different number in each
    // unit.
    const double maxUnitsX = sheet.PixelsToUnitsX(MaxStoredPixelSize);
    const double maxUnitsY = sheet.PixelsToUnitsY(MaxStoredPixelSize);
    // Left, right, top, bottom; each applied once read.
    double units[4] = {sheet.GetLeftMarginUnits(), sheet.GetRightMarginUnits(), sheet.GetTopMarginUnits(),
                       sheet.GetBottomMarginUnits()};
    const double maxUnits[4] = {maxUnitsX, maxUnitsX, maxUnitsY, maxUnitsY};
    for (int i = 0; i < 4; ++i) {
        if (!in.Double(real))
            return true;
        units[i] = StoredUnitSize(real, maxUnits[i]);
        // The array is in stored order, the setter takes left, top, right, bottom: stored values
        // 1, 2, 3, 4 are passed as 1, 3, 2, 4. Margins not yet read keep the sheet's values.
        sheet.SetMarginUnitsQuiet(units[0], units[2], units[1], units[3]);
    }
    // For these versions the pixel margins decide, so the unit margins just read are replaced by
    // values worked out from them.
    if (version < 12) {
        sheet.SetMarginUnitsQuiet(
            sheet.PixelsToUnitsX(sheet.GetLeftMargin()), sheet.PixelsToUnitsY(sheet.GetTopMargin()),
            sheet.PixelsToUnitsX(sheet.GetRightMargin()), sheet.PixelsToUnitsY(sheet.GetBottomMargin()));
    }
    if (sheet.GetUnitType() != utPixel) {
        // Each setter reads the others' unit values as they stand.
        const double left = sheet.GetLeftMarginUnits();
        const double top = sheet.GetTopMarginUnits();
        const double right = sheet.GetRightMarginUnits();
        const double bottom = sheet.GetBottomMarginUnits();
        sheet.SetLeftMarginUnits(left);
        sheet.SetTopMarginUnits(top);
        sheet.SetRightMarginUnits(right);
        sheet.SetBottomMarginUnits(bottom);
    }
    return true;
}
