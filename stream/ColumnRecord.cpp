#include "stream/ColumnRecord.h"

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/picture/Picture.h"
#include "stream/PictureMagic.h"
#include "stream/StreamStrings.h"
#include "stream/Template_p.h"

// The column record: int32 N, then an N-byte block that starts with "_Col"
// (older writers: "VCol", whose Tag is an int32). The block is read from a copy
// of its own, so a block that ends early never reads into the next record and
// one longer than this reader knows is skipped whole.

namespace {
const QByteArray ColumnTag("_Col");
const QByteArray OldColumnTag("VCol");

// Margins are 16-bit values kept in int32 fields of the record.
int Margin(qint32 value)
{
    return int(quint32(value) & 0xFFFF);
}

void ApplyOldFontName(FontData &font)
{
    if (font.Name == QLatin1String("MS Sans Serif"))
        font.Name = QStringLiteral("Arial");
}

// Holds the column's change lock for the reading and gives the column the
// defaults read so far on every way out.
struct TColumnReadScope
{
    explicit TColumnReadScope(TVorColumn &column)
        : Column(column), Defaults(column.GetDefaults()), SavedLock(column.GetChangeLock())
    {
        Column.SetChangeLock(true);
    }
    ~TColumnReadScope()
    {
        Column.SetDefaultsQuiet(Defaults);
        Column.SetChangeLock(SavedLock);
    }
    TColumnReadScope(const TColumnReadScope &) = delete;
    TColumnReadScope &operator=(const TColumnReadScope &) = delete;

    TVorColumn &Column;
    TColumnDefaults Defaults;
    bool SavedLock;
};

// Grouping, footer formula, check values, name and the later print and
// width settings: groups that later versions appended, each read only while
// the record still holds it.
void ReadLaterGroups(TVorColumn &column, TColumnDefaults &d, TFieldReader &in, bool oldTag)
{
    quint8 byte = 0;
    qint32 number = 0;
    bool flag = false;
    QString text;
    if (!in.Bool(flag))
        return;
    column.SetGrouped(flag);
    if (!in.Bool(flag))
        return;
    column.SetGroupAscending(flag);
    if (oldTag) {
        if (!in.Int32(number))
            return;
        d.Tag = QString::number(number);
    } else {
        if (!in.Text(text))
            return;
        if (!text.isEmpty())
            d.Tag = text;
    }
    if (!in.Byte(byte))
        return;
    d.FormulaType = EnumOr<TFormulaType>(byte, ftAvg + 1, ftNone);
    if (!in.Text(text))
        return;
    d.ValueChecked = text;
    if (!in.Text(text))
        return;
    d.ValueUnChecked = text;
    if (!in.Bool(flag))
        return;
    d.TrimZero = flag;
    if (!in.Text(text))
        return;
    column.SetName(text);
    if (!in.Int32(number))
        return;
    d.FontAngle = number;
    if (!in.Bool(flag))
        return;
    d.ShrinkToFit = flag;
    if (!in.Bool(flag))
        return;
    d.Printable = flag;
    if (!in.Bool(flag))
        return;
    d.PrintCurrencyLine = flag;
    if (!in.Int32(number))
        return;
    d.VerticalTextSpace = StoredPixelOffset(number);
    double phyWidth = 0;
    if (!in.Double(phyWidth))
        return;
    const double units = StoredUnitSize(phyWidth);
    column.SetSizes(column.GetWidth(), column.GetStoredWidth(), units, units, column.GetVisible());
}
} // namespace

void WriteColumnRecord(const TVorColumn &column, ByteStream &stream)
{
    const TColumnDefaults &d = column.GetDefaults();
    const TVorColumnTitle &title = *column.GetTitle();
    const Picture &picture = column.GetPicture();
    MemoryStream block;
    block.WriteBytes(ColumnTag);
    block.WriteUInt8(title.GetAlignment());
    WriteWideStr(block, title.GetCaption());
    block.WriteInt32(title.GetColor());
    WriteFontToStream(title.GetFont(), block);

    block.WriteBool(d.ReadOnly);
    block.WriteUInt8(d.HorAlignment);
    block.WriteUInt8(d.VerAlignment);
    block.WriteInt32(d.BackColor);
    block.WriteBool(d.FixCell);
    block.WriteBool(d.WordWrap);
    WriteWideStr(block, d.Mask);
    block.WriteBool(d.AutoHeight);
    block.WriteUInt8(d.CellType);
    WriteWideStr(block, ItemsToText(column.GetItems()));
    if (!picture.IsEmpty() && picture.Width() > 0 && picture.Height() > 0) {
        block.WriteInt32(qint32(picture.Bytes().size()));
        block.WriteBytes(picture.Bytes());
    } else {
        block.WriteInt32(0);
    }
    block.WriteInt32(d.BiasColor);
    block.WriteUInt8(d.ValueType);
    block.WriteInt32(d.Digits);
    block.WriteBool(d.ThousandSept);
    block.WriteUInt8(d.PasswordChar);
    block.WriteInt32(d.MaxLength);
    block.WriteBool(d.DirectInput);
    block.WriteBool(d.TileGraphic);
    block.WriteBool(d.Stretch);
    block.WriteBool(d.StretchFine);
    block.WriteBool(d.VerticalText);
    block.WriteUInt8(d.BiasDirection);
    block.WriteInt32(d.BiasWidth);
    block.WriteUInt8(d.BiasStyle);
    block.WriteInt32(d.TransparentColor);
    block.WriteBool(d.Transparent);
    block.WriteInt32(d.ComboItemHeight);
    block.WriteUInt8(d.GraphicHorAlign);
    block.WriteUInt8(d.GraphicVerAlign);
    for (int margin : {d.TextLMargin, d.TextTMargin, d.TextRMargin, d.TextBMargin, d.GraphicLMargin, d.GraphicTMargin,
                       d.GraphicRMargin, d.GraphicBMargin})
        block.WriteInt32(margin);
    block.WriteInt32(d.ImageIndex);
    block.WriteInt16(d.Cursor);
    block.WriteInt16(0);
    WriteWideStr(block, d.Hint);
    block.WriteExtended(d.Increment);
    block.WriteUInt8(d.BrushStyle);
    block.WriteInt32(column.GetWidth());
    block.WriteBool(column.GetVisible());
    block.WriteInt32(column.GetRightEdge());
    // A column hidden on a sheet in millimetres or inches keeps the width to
    // show it with in its unit only; the record has no field for that, so
    // its pixel form goes where a pixel sheet keeps it.
    const TSheetModel &sheet = *column.GetSheet();
    const bool unitOnly = !column.GetVisible() && column.GetStoredWidth() == 0 && column.GetSavedPhyWidth() > 0 &&
                          sheet.GetUnitType() != utPixel;
    block.WriteInt32(unitOnly ? sheet.UnitsToPixelsX(column.GetSavedPhyWidth()) : column.GetStoredWidth());

    const TCustomFilter &filter = column.GetCustomFilter();
    block.WriteInt32(column.GetFilterKind());
    block.WriteInt32(filter.Operator1);
    WriteWideStr(block, filter.Value1);
    block.WriteUInt8(filter.AndJoin);
    block.WriteInt32(filter.Operator2);
    WriteWideStr(block, filter.Value2);
    block.WriteUInt8(filter.NumericCompare);
    block.WriteBool(column.GetFilterTop());
    block.WriteInt32(column.GetFilterTopCount());
    block.WriteBool(column.GetFilterTopIsItems());
    WriteWideStr(block, column.GetFieldName());
    block.WriteBool(column.GetGrouped());
    block.WriteBool(column.GetGroupAscending());
    WriteWideStr(block, d.Tag);
    block.WriteUInt8(d.FormulaType);
    WriteWideStr(block, d.ValueChecked);
    WriteWideStr(block, d.ValueUnChecked);
    block.WriteBool(d.TrimZero);
    WriteWideStr(block, column.GetName());
    block.WriteInt32(d.FontAngle);
    block.WriteBool(d.ShrinkToFit);
    block.WriteBool(d.Printable);
    block.WriteBool(d.PrintCurrencyLine);
    block.WriteInt32(d.VerticalTextSpace);
    block.WriteDouble(column.GetPhyWidth());

    stream.WriteInt32(qint32(block.Size()));
    stream.WriteBytes(block.Data());
}

bool ReadColumnRecord(TVorColumn &column, ByteStream &stream, int version, bool *damaged)
{
    if (damaged)
        *damaged = false;
    if (!stream.CanRead(4)) {
        stream.SetPosition(stream.Size());
        return false;
    }
    const qint32 length = stream.ReadInt32();
    if (length < 0 || !stream.CanRead(length)) {
        stream.SetPosition(stream.Size());
        return false;
    }
    MemoryStream block(stream.ReadBytes(length));
    TFieldReader in(block, version);
    struct TDamageReport
    {
        const TFieldReader &In;
        bool *Damaged;
        ~TDamageReport()
        {
            if (Damaged)
                *Damaged = In.Damaged();
        }
    } report{in, damaged};

    QByteArray tag;
    if (!block.CanRead(4))
        return true;
    tag = block.ReadBytes(4);
    const bool oldTag = tag == OldColumnTag;
    if (tag != ColumnTag && !oldTag)
        return true;

    // The record's values go into this column only: neither the pick list
    // nor the picture is pushed into the cells while it is read, and the
    // cell defaults are stored as they are, as far as the record held them.
    TColumnReadScope scope(column);
    TColumnDefaults &d = scope.Defaults;

    quint8 byte = 0;
    qint32 number = 0;
    QString text;

    // Title, through its setters.
    if (!in.Byte(byte))
        return true;
    column.GetTitle()->SetAlignment(EnumOr<TAlignment>(byte, 3, taCenter));
    if (!in.Text(text))
        return true;
    column.GetTitle()->SetCaption(text);
    if (!in.Int32(number))
        return true;
    column.GetTitle()->SetColor(number);
    FontData titleFont = column.GetTitle()->GetFont();
    const bool fontWhole = ReadFontFromStream(titleFont, block);
    ApplyOldFontName(titleFont);
    column.GetTitle()->SetFont(titleFont);
    if (!fontWhole)
        return true;

    // Cell defaults, stored straight into the fields. Enumerations that no
    // writer produces and numbers outside what the cells can hold fall back
    // to the defaults of a new column.
    bool flag = false;
    if (!in.Bool(flag))
        return true;
    d.ReadOnly = flag;
    if (!in.Byte(byte))
        return true;
    d.HorAlignment = EnumOr<TAlignment>(byte, 3, taLeftJustify);
    if (!in.Byte(byte))
        return true;
    d.VerAlignment = EnumOr<TVerAlignment>(byte, 3, vtaCenter);
    if (!in.Int32(number))
        return true;
    d.BackColor = number;
    if (!in.Bool(flag))
        return true;
    d.FixCell = flag;
    if (!in.Bool(flag))
        return true;
    d.WordWrap = flag;
    if (!in.Text(text))
        return true;
    d.Mask = text;
    if (!in.Bool(flag))
        return true;
    d.AutoHeight = flag;
    if (!in.Byte(byte))
        return true;
    d.CellType = EnumOr<TCellType>(byte, CellTypeCount, ctEdit);
    if (!in.Text(text))
        return true;
    column.SetItems(TextToItems(text));
    if (!in.Int32(number))
        return true;
    if (number > 0) {
        if (!block.CanRead(number))
            return true;
        // Bytes that no picture kind decodes leave the column without one.
        if (!LoadPictureFromStream(block, number, column.GetPicture()))
            column.GetPicture().Clear();
    } else {
        column.GetPicture().Clear();
    }
    if (!in.Int32(number))
        return true;
    d.BiasColor = number;
    if (!in.Byte(byte))
        return true;
    d.ValueType = EnumOr<TValueType>(byte, ValueTypeCount, vtString);
    if (!in.Int32(number))
        return true;
    d.Digits = qBound(0, number, 255);
    if (!in.Bool(flag))
        return true;
    d.ThousandSept = flag;
    if (!in.Byte(byte))
        return true;
    d.PasswordChar = byte;
    if (!in.Int32(number))
        return true;
    d.MaxLength = qMax(0, number);
    bool *const flags[] = {&d.DirectInput, &d.TileGraphic, &d.Stretch, &d.StretchFine, &d.VerticalText};
    for (bool *field : flags) {
        if (!in.Bool(flag))
            return true;
        *field = flag;
    }
    if (!in.Byte(byte))
        return true;
    d.BiasDirection = EnumOr<TBiasDirection>(byte, 2, bdDown);
    if (!in.Int32(number))
        return true;
    d.BiasWidth = qBound(0, number, 3);
    if (!in.Byte(byte))
        return true;
    d.BiasStyle = EnumOr<TPenStyle>(byte, psInsideFrame + 1, psSolid);
    if (!in.Int32(number))
        return true;
    d.TransparentColor = number;
    if (!in.Bool(flag))
        return true;
    d.Transparent = flag;
    if (!in.Int32(number))
        return true;
    d.ComboItemHeight = Margin(number);
    if (!in.Byte(byte))
        return true;
    d.GraphicHorAlign = EnumOr<TAlignment>(byte, 3, taCenter);
    if (!in.Byte(byte))
        return true;
    d.GraphicVerAlign = EnumOr<TVerAlignment>(byte, 3, vtaCenter);
    int *const margins[] = {&d.TextLMargin,    &d.TextTMargin,    &d.TextRMargin,    &d.TextBMargin,
                            &d.GraphicLMargin, &d.GraphicTMargin, &d.GraphicRMargin, &d.GraphicBMargin};
    for (int *field : margins) {
        if (!in.Int32(number))
            return true;
        *field = Margin(number);
    }
    if (!in.Int32(number))
        return true;
    d.ImageIndex = number;
    qint16 cursor = 0;
    if (!in.Int16(cursor) || !in.Skip(2))
        return true;
    d.Cursor = cursor;
    if (!in.Text(text))
        return true;
    d.Hint = text;
    long double increment = 0;
    if (!in.Extended(increment))
        return true;
    d.Increment = increment;
    if (!in.Byte(byte))
        return true;
    d.BrushStyle = EnumOr<TBrushStyle>(byte, bsDiagCross + 1, bsSolid);
    qint32 width = 0;
    qint32 rightEdge = 0;
    qint32 storedWidth = 0;
    bool visible = false;
    if (!in.Int32(width) || !in.Bool(visible) || !in.Int32(rightEdge) || !in.Int32(storedWidth))
        return true;
    // The right edge follows from the widths once every column is read.
    column.SetSizes(StoredPixelSize(width), StoredPixelSize(storedWidth), column.GetPhyWidth(),
                    column.GetSavedPhyWidth(), visible);

    if (!in.Int32(number))
        return true;
    column.SetFilterKind(quint8(number));
    if (!in.Int32(number))
        return true;
    column.GetCustomFilter().Operator1 = quint8(number);
    if (!in.Text(text))
        return true;
    if (!text.isEmpty())
        column.GetCustomFilter().Value1 = text;
    if (!in.Byte(byte))
        return true;
    column.GetCustomFilter().AndJoin = byte;
    if (!in.Int32(number))
        return true;
    column.GetCustomFilter().Operator2 = quint8(number);
    if (!in.Text(text))
        return true;
    if (!text.isEmpty())
        column.GetCustomFilter().Value2 = text;
    if (!in.Byte(byte))
        return true;
    column.GetCustomFilter().NumericCompare = byte;
    if (!in.Bool(flag))
        return true;
    column.SetFilterTop(flag);
    if (!in.Int32(number))
        return true;
    column.SetFilterTopCount(number);
    if (!in.Bool(flag))
        return true;
    column.SetFilterTopIsItems(flag);

    if (!in.Text(text))
        return true;
    column.SetFieldName(text);
    ReadLaterGroups(column, d, in, oldTag);
    // Once the field name was there the widths are settled, whatever
    // followed it.
    if (!column.GetSheet()->GetLoading()) {
        column.SetPhyWidth(column.GetPhyWidth());
    } else if (version <= 11) {
        // Files of these versions hold pixel counts only; the loader turns
        // them into the sheet's unit once the header has named the unit.
        column.SetSizes(column.GetWidth(), column.GetStoredWidth(), column.GetWidth(), column.GetWidth(),
                        column.GetVisible());
    }
    return true;
}
