#include "grid/VorColumn.h"

#include "stream/PictureMagic.h"
#include "stream/StreamStrings.h"
#include "stream/Template_p.h"
#include "grid/VorGrids.h"
#include "platform/ByteStream.h"
#include "platform/Picture.h"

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
} // namespace

void TVorColumn::WriteColumnRecord(ByteStream &stream) const
{
    MemoryStream block;
    block.WriteBytes(ColumnTag);
    block.WriteUInt8(m_title->GetAlignment());
    WriteWideStr(block, m_title->GetCaption());
    block.WriteInt32(m_title->GetColor());
    WriteFontToStream(m_title->GetFont(), block);

    block.WriteBool(m_readOnly);
    block.WriteUInt8(m_horAlignment);
    block.WriteUInt8(m_verAlignment);
    block.WriteInt32(m_backColor);
    block.WriteBool(m_fixCell);
    block.WriteBool(m_wordWrap);
    WriteWideStr(block, m_mask);
    block.WriteBool(m_autoHeight);
    block.WriteUInt8(m_cellType);
    WriteWideStr(block, ItemsToText(m_items));
    if (!m_picture->IsEmpty() && m_picture->Width() > 0 && m_picture->Height() > 0) {
        block.WriteInt32(qint32(m_picture->Bytes().size()));
        block.WriteBytes(m_picture->Bytes());
    } else {
        block.WriteInt32(0);
    }
    block.WriteInt32(m_biasColor);
    block.WriteUInt8(m_valueType);
    block.WriteInt32(m_digits);
    block.WriteBool(m_thousandSept);
    block.WriteUInt8(m_passwordChar);
    block.WriteInt32(m_maxLength);
    block.WriteBool(m_directInput);
    block.WriteBool(m_tileGraphic);
    block.WriteBool(m_stretch);
    block.WriteBool(m_stretchFine);
    block.WriteBool(m_verticalText);
    block.WriteUInt8(m_biasDirection);
    block.WriteInt32(m_biasWidth);
    block.WriteUInt8(m_biasStyle);
    block.WriteInt32(m_transparentColor);
    block.WriteBool(m_transparent);
    block.WriteInt32(m_comboItemHeight);
    block.WriteUInt8(m_graphicHorAlign);
    block.WriteUInt8(m_graphicVerAlign);
    for (int margin : {m_textLMargin, m_textTMargin, m_textRMargin, m_textBMargin, m_graphicLMargin,
                       m_graphicTMargin, m_graphicRMargin, m_graphicBMargin})
        block.WriteInt32(margin);
    block.WriteInt32(m_imageIndex);
    block.WriteInt16(m_cursor);
    block.WriteInt16(0);
    WriteWideStr(block, m_hint);
    block.WriteExtended(m_increment);
    block.WriteUInt8(m_brushStyle);
    block.WriteInt32(m_width);
    block.WriteBool(m_visible);
    block.WriteInt32(m_rightEdge);
    // A column hidden on a sheet in millimetres or inches keeps the width to
    // show it with in its unit only; the record has no field for that, so
    // its pixel form goes where a pixel sheet keeps it.
    const bool unitOnly = !m_visible && m_storedWidth == 0 && m_savedPhyWidth > 0 &&
                          m_grid->GetUnitType() != utPixel;
    block.WriteInt32(unitOnly ? m_grid->UnitsToPixelsX(m_savedPhyWidth) : m_storedWidth);

    block.WriteInt32(m_filterKind);
    block.WriteInt32(m_customFilter.Operator1);
    WriteWideStr(block, m_customFilter.Value1);
    block.WriteUInt8(m_customFilter.AndJoin);
    block.WriteInt32(m_customFilter.Operator2);
    WriteWideStr(block, m_customFilter.Value2);
    block.WriteUInt8(m_customFilter.NumericCompare);
    block.WriteBool(m_filterTop);
    block.WriteInt32(m_filterTopCount);
    block.WriteBool(m_filterTopIsItems);
    WriteWideStr(block, m_fieldName);
    block.WriteBool(m_grouped);
    block.WriteBool(m_groupAscending);
    WriteWideStr(block, m_tag);
    block.WriteUInt8(m_formulaType);
    WriteWideStr(block, m_valueChecked);
    WriteWideStr(block, m_valueUnChecked);
    block.WriteBool(m_trimZero);
    WriteWideStr(block, m_name);
    block.WriteInt32(m_fontAngle);
    block.WriteBool(m_shrinkToFit);
    block.WriteBool(m_printable);
    block.WriteBool(m_printCurrencyLine);
    block.WriteInt32(m_verticalTextSpace);
    block.WriteDouble(m_phyWidth);

    stream.WriteInt32(qint32(block.Size()));
    stream.WriteBytes(block.Data());
}

bool TVorColumn::ReadColumnRecord(ByteStream &stream)
{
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
    TFieldReader in(block);

    QByteArray tag;
    if (!block.CanRead(4))
        return true;
    tag = block.ReadBytes(4);
    const bool oldTag = tag == OldColumnTag;
    if (tag != ColumnTag && !oldTag)
        return true;

    // The record's values go into this column only: neither the pick list
    // nor the picture is pushed into the cells while it is read.
    struct ChangeLockScope
    {
        TVorColumn *Column;
        bool Saved;
        ~ChangeLockScope() { Column->m_changeLock = Saved; }
    } lockScope{this, m_changeLock};
    m_changeLock = true;

    quint8 byte = 0;
    qint32 number = 0;
    QString text;

    // Title, through its setters.
    if (!in.Byte(byte))
        return true;
    m_title->SetAlignment(EnumOr<TAlignment>(byte, 3, taCenter));
    if (!in.Text(text))
        return true;
    m_title->SetCaption(text);
    if (!in.Int32(number))
        return true;
    m_title->SetColor(number);
    FontData titleFont = m_title->GetFont();
    const bool fontWhole = ReadFontFromStream(titleFont, block);
    ApplyOldFontName(titleFont);
    m_title->SetFont(titleFont);
    if (!fontWhole)
        return true;

    // Cell defaults, stored straight into the fields. Enumerations that no
    // writer produces and numbers outside what the cells can hold fall back
    // to the defaults of a new column.
    bool flag = false;
    if (!in.Bool(flag))
        return true;
    m_readOnly = flag;
    if (!in.Byte(byte))
        return true;
    m_horAlignment = EnumOr<TAlignment>(byte, 3, taLeftJustify);
    if (!in.Byte(byte))
        return true;
    m_verAlignment = EnumOr<TVerAlignment>(byte, 3, vtaCenter);
    if (!in.Int32(number))
        return true;
    m_backColor = number;
    if (!in.Bool(flag))
        return true;
    m_fixCell = flag;
    if (!in.Bool(flag))
        return true;
    m_wordWrap = flag;
    if (!in.Text(text))
        return true;
    m_mask = text;
    if (!in.Bool(flag))
        return true;
    m_autoHeight = flag;
    if (!in.Byte(byte))
        return true;
    m_cellType = EnumOr<TCellType>(byte, CellTypeCount, ctEdit);
    if (!in.Text(text))
        return true;
    m_items = TextToItems(text);
    if (!in.Int32(number))
        return true;
    if (number > 0) {
        if (!block.CanRead(number))
            return true;
        // Bytes that no picture kind decodes leave the column without one.
        if (!LoadPictureFromStream(block, number, *m_picture))
            m_picture->Clear();
    } else {
        m_picture->Clear();
    }
    if (!in.Int32(number))
        return true;
    m_biasColor = number;
    if (!in.Byte(byte))
        return true;
    m_valueType = EnumOr<TValueType>(byte, ValueTypeCount, vtString);
    if (!in.Int32(number))
        return true;
    m_digits = qBound(0, number, 255);
    if (!in.Bool(flag))
        return true;
    m_thousandSept = flag;
    if (!in.Byte(byte))
        return true;
    m_passwordChar = byte;
    if (!in.Int32(number))
        return true;
    m_maxLength = qMax(0, number);
    bool *const flags[] = {&m_directInput, &m_tileGraphic, &m_stretch, &m_stretchFine, &m_verticalText};
    for (bool *field : flags) {
        if (!in.Bool(flag))
            return true;
        *field = flag;
    }
    if (!in.Byte(byte))
        return true;
    m_biasDirection = EnumOr<TBiasDirection>(byte, 2, bdDown);
    if (!in.Int32(number))
        return true;
    m_biasWidth = qBound(0, number, 3);
    if (!in.Byte(byte))
        return true;
    m_biasStyle = EnumOr<TPenStyle>(byte, psInsideFrame + 1, psSolid);
    if (!in.Int32(number))
        return true;
    m_transparentColor = number;
    if (!in.Bool(flag))
        return true;
    m_transparent = flag;
    if (!in.Int32(number))
        return true;
    m_comboItemHeight = Margin(number);
    if (!in.Byte(byte))
        return true;
    m_graphicHorAlign = EnumOr<TAlignment>(byte, 3, taCenter);
    if (!in.Byte(byte))
        return true;
    m_graphicVerAlign = EnumOr<TVerAlignment>(byte, 3, vtaCenter);
    int *const margins[] = {&m_textLMargin,    &m_textTMargin,    &m_textRMargin,    &m_textBMargin,
                            &m_graphicLMargin, &m_graphicTMargin, &m_graphicRMargin, &m_graphicBMargin};
    for (int *field : margins) {
        if (!in.Int32(number))
            return true;
        *field = Margin(number);
    }
    if (!in.Int32(number))
        return true;
    m_imageIndex = number;
    qint16 cursor = 0;
    if (!in.Int16(cursor) || !in.Skip(2))
        return true;
    m_cursor = cursor;
    if (!in.Text(text))
        return true;
    m_hint = text;
    long double increment = 0;
    if (!in.Extended(increment))
        return true;
    m_increment = increment;
    if (!in.Byte(byte))
        return true;
    m_brushStyle = EnumOr<TBrushStyle>(byte, bsDiagCross + 1, bsSolid);
    qint32 width = 0;
    qint32 rightEdge = 0;
    qint32 storedWidth = 0;
    bool visible = false;
    if (!in.Int32(width) || !in.Bool(visible) || !in.Int32(rightEdge) || !in.Int32(storedWidth))
        return true;
    m_width = StoredPixelSize(width);
    m_visible = visible;
    m_rightEdge = rightEdge;
    m_storedWidth = StoredPixelSize(storedWidth);

    if (!in.Int32(number))
        return true;
    m_filterKind = quint8(number);
    if (!in.Int32(number))
        return true;
    m_customFilter.Operator1 = quint8(number);
    if (!in.Text(text))
        return true;
    if (!text.isEmpty())
        m_customFilter.Value1 = text;
    if (!in.Byte(byte))
        return true;
    m_customFilter.AndJoin = byte;
    if (!in.Int32(number))
        return true;
    m_customFilter.Operator2 = quint8(number);
    if (!in.Text(text))
        return true;
    if (!text.isEmpty())
        m_customFilter.Value2 = text;
    if (!in.Byte(byte))
        return true;
    m_customFilter.NumericCompare = byte;
    if (!in.Bool(flag))
        return true;
    m_filterTop = flag;
    if (!in.Int32(number))
        return true;
    m_filterTopCount = number;
    if (!in.Bool(flag))
        return true;
    m_filterTopIsItems = flag;

    if (!in.Text(text))
        return true;
    SetFieldName(text);
    ReadLaterGroups(in, oldTag);
    // Once the field name was there the widths are settled, whatever
    // followed it.
    if (!m_grid->GetLoading()) {
        SetPhyWidth(m_phyWidth);
    } else if (FormatVersion <= 11) {
        // Files of these versions hold pixel counts only; the loader turns
        // them into the sheet's unit once the header has named the unit.
        m_phyWidth = m_width;
        m_savedPhyWidth = m_phyWidth;
    }
    return true;
}

// Grouping, footer formula, check values, name and the later print and
// width settings: groups that later versions appended, each read only while
// the record still holds it.
void TVorColumn::ReadLaterGroups(TFieldReader &in, bool oldTag)
{
    quint8 byte = 0;
    qint32 number = 0;
    bool flag = false;
    QString text;
    if (!in.Bool(flag))
        return;
    m_grouped = flag;
    if (!in.Bool(flag))
        return;
    m_groupAscending = flag;
    if (oldTag) {
        if (!in.Int32(number))
            return;
        m_tag = QString::number(number);
    } else {
        if (!in.Text(text))
            return;
        if (!text.isEmpty())
            m_tag = text;
    }
    if (!in.Byte(byte))
        return;
    m_formulaType = EnumOr<TFormulaType>(byte, ftAvg + 1, ftNone);
    if (!in.Text(text))
        return;
    m_valueChecked = text;
    if (!in.Text(text))
        return;
    m_valueUnChecked = text;
    if (!in.Bool(flag))
        return;
    m_trimZero = flag;
    if (!in.Text(text))
        return;
    SetName(text);
    if (!in.Int32(number))
        return;
    m_fontAngle = number;
    if (!in.Bool(flag))
        return;
    m_shrinkToFit = flag;
    if (!in.Bool(flag))
        return;
    m_printable = flag;
    if (!in.Bool(flag))
        return;
    m_printCurrencyLine = flag;
    if (!in.Int32(number))
        return;
    m_verticalTextSpace = number;
    double phyWidth = 0;
    if (!in.Double(phyWidth))
        return;
    m_phyWidth = StoredUnitSize(phyWidth);
    m_savedPhyWidth = m_phyWidth;
}

void TVorColumn::RebindField()
{
    const TGridDataSeam &seam = m_grid->DataSeam();
    m_fieldBound = seam.HasActiveDataSet() && seam.HasField(m_fieldName);
}
