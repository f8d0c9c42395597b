#include "stream/CellRecord.h"

#include "model/CellRefs.h"
#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/text/NumberText.h"
#include "platform/picture/Picture.h"
#include "stream/PictureMagic.h"
#include "stream/StreamStrings.h"
#include "stream/Template_p.h"

#include <exception>
#include <optional>

// The cell record: one cell as a tagged, self-contained byte record, the
// payload of the template's cell chunks and of the private clipboard block.
//
//   "Cell" (the cell has a style record) or "Cel_" (it has none)
//   head:  Text, LeftText, RightText, Name, Tag, Mask (strings), Items (one
//          string, every item followed by CR LF), Picture (int32 n + the
//          picture's file bytes), FontName (string; empty: the sheet's font),
//          FontSize, FontCharset, FontColor, four style bytes
//   style block 1 (96 bytes), ColWidth and RowHeight (pixels), style block 2
//   (44 bytes)
//   tail:  Hint, ItemIndex, Increment (extended), RichText (int32 n + raw
//          RTF), Value (extended), BrushStyle, NumericResult, ValueChecked,
//          ValueUnChecked, FieldName, TrimZero, FontAngle, ShrinkToFit,
//          Printable, PrintCurrencyLine, VerticalTextSpace, ColWidthUnits and
//          RowHeightUnits (doubles in the sheet's unit), TabNextRow, TabNextCol
//
// Strings are wide string records (ANSI before format version 9). Writers
// write every field; readers accept a record that ends after block 1's last
// byte or after any later field.

namespace {
const QByteArray CellTag("Cell");
const QByteArray PlainCellTag("Cel_");
constexpr int StyleBlock1Size = 96;
constexpr int StyleBlock2Size = 44;

// Everything that a writer needs of a position, with or without a cell.
struct TRecordFields
{
    bool HasStyle = false;
    QString Text, LeftText, RightText, Name, Tag, Mask, Items;
    QByteArray Picture;
    QString FontName; // empty: the reader keeps the sheet's font
    FontData Font;
    bool ReadOnly = false;
    TAlignment HorAlignment = taLeftJustify;
    TVerAlignment VerAlignment = vtaCenter;
    TColor BackColor = 0;
    int Rows = 1, Cols = 1;
    bool FixCell = false, WordWrap = false, AutoHeight = false;
    TCellType CellType = ctEdit;
    TAlignment GraphicHorAlign = taCenter;
    TColor BiasColor = 0;
    bool Checked = false;
    bool TopLine = true, LeftLine = true, RightLine = true, BottomLine = true;
    TValueType ValueType = vtString;
    int Digits = 2;
    bool ThousandSept = true;
    quint8 PasswordChar = 0;
    int MaxLength = 0;
    bool DirectInput = true;
    bool LeftFrame = false, TopFrame = false, RightFrame = false, BottomFrame = false;
    bool TileGraphic = false, Stretch = false, StretchFine = false, VerticalText = false;
    int LeftFrameWidth = 1, TopFrameWidth = 1, RightFrameWidth = 1, BottomFrameWidth = 1;
    TColor LeftFrameColor = 0, RightFrameColor = 0, TopFrameColor = 0, BottomFrameColor = 0;
    TPenStyle LeftFrameStyle = psSolid, TopFrameStyle = psSolid, RightFrameStyle = psSolid, BottomFrameStyle = psSolid;
    TBiasDirection BiasDirection = bdDown;
    int BiasWidth = 1;
    TPenStyle BiasStyle = psSolid;
    TColor TransparentColor = 0;
    bool Transparent = false;
    int ColWidth = 0, RowHeight = 0;
    int ComboItemHeight = 13;
    TVerAlignment GraphicVerAlign = vtaCenter;
    int GraphicMargins[4] = {4, 2, 4, 2}; // left, top, right, bottom
    int TextMargins[4] = {3, 2, 4, 2};
    int ImageIndex = -1;
    bool Ctl3D = false;
    TCursor Cursor = crDefault;
    QString Hint;
    int ItemIndex = -1;
    long double Increment = 1.0L;
    QByteArray RichText;
    long double Value = 0;
    TBrushStyle BrushStyle = bsSolid;
    bool NumericResult = false;
    QString ValueChecked, ValueUnChecked, FieldName;
    bool TrimZero = false;
    int FontAngle = 0;
    bool ShrinkToFit = false, Printable = true, PrintCurrencyLine = true;
    int VerticalTextSpace = 3;
    double ColWidthUnits = 0, RowHeightUnits = 0;
    int TabNextRow = -1, TabNextCol = -1;
};

// A wide string record of the text, noted in cuts when it is written cut.
void WriteText(TByteSink &out, const QString &text, TCutPart part, TRecordCuts *cuts)
{
    const qsizetype units = StreamTextUnits(text);
    if (cuts && units < text.size())
        cuts->push_back(TRecordCut{part, CharacterCount(QStringView(text).left(units))});
    out.WideText(text);
}

// Appends the record at the sink's end; the field order is the format.
void WriteRecord(const TRecordFields &f, TByteSink &out, TRecordCuts *cuts)
{
    out.Bytes(f.HasStyle ? CellTag : PlainCellTag);
    WriteText(out, f.Text, TCutPart::Text, cuts);
    WriteText(out, f.LeftText, TCutPart::LeftText, cuts);
    WriteText(out, f.RightText, TCutPart::RightText, cuts);
    WriteText(out, f.Name, TCutPart::Name, cuts);
    WriteText(out, f.Tag, TCutPart::Tag, cuts);
    WriteText(out, f.Mask, TCutPart::Mask, cuts);
    WriteText(out, f.Items, TCutPart::Items, cuts);
    out.Int32(qint32(f.Picture.size()));
    out.Bytes(f.Picture);
    WriteText(out, f.FontName, TCutPart::FontName, cuts);
    out.Int32(f.Font.Size);
    out.UInt8(f.Font.Charset);
    out.Int32(f.Font.Color);
    out.Bool(f.Font.IsBold());
    out.Bool(f.Font.IsItalic());
    out.Bool(f.Font.IsUnderline());
    out.Bool(f.Font.IsStrikeOut());

    out.Bool(f.ReadOnly);
    out.UInt8(f.HorAlignment);
    out.UInt8(f.VerAlignment);
    out.Int32(f.BackColor);
    out.Int32(f.Rows);
    out.Int32(f.Cols);
    out.Bool(f.FixCell);
    out.Bool(f.WordWrap);
    out.Bool(f.AutoHeight);
    out.UInt8(f.CellType);
    out.UInt8(f.GraphicHorAlign);
    out.Int32(f.BiasColor);
    out.Bool(f.Checked);
    out.Bool(f.TopLine);
    out.Bool(f.LeftLine);
    out.Bool(f.RightLine);
    out.Bool(f.BottomLine);
    out.UInt8(f.ValueType);
    out.Int32(f.Digits);
    out.Bool(f.ThousandSept);
    out.UInt8(f.PasswordChar);
    out.Int32(f.MaxLength);
    for (bool flag : {f.DirectInput, f.LeftFrame, f.TopFrame, f.RightFrame, f.BottomFrame, f.TileGraphic, f.Stretch,
                      f.StretchFine, f.VerticalText})
        out.Bool(flag);
    for (int width : {f.LeftFrameWidth, f.TopFrameWidth, f.RightFrameWidth, f.BottomFrameWidth})
        out.Int32(width);
    // Colours run left, right, top, bottom; widths and styles left, top,
    // right, bottom.
    for (TColor color : {f.LeftFrameColor, f.RightFrameColor, f.TopFrameColor, f.BottomFrameColor})
        out.Int32(color);
    for (TPenStyle style : {f.LeftFrameStyle, f.TopFrameStyle, f.RightFrameStyle, f.BottomFrameStyle})
        out.UInt8(style);
    out.UInt8(f.BiasDirection);
    out.Int32(f.BiasWidth);
    out.UInt8(f.BiasStyle);
    out.Int32(f.TransparentColor);
    out.Bool(f.Transparent);

    out.Int32(f.ColWidth);
    out.Int32(f.RowHeight);

    out.Int32(f.ComboItemHeight);
    out.UInt8(f.GraphicVerAlign);
    for (int margin : f.GraphicMargins)
        out.Int32(margin & 0xFFFF);
    for (int margin : f.TextMargins)
        out.Int32(margin & 0xFFFF);
    out.Int32(f.ImageIndex);
    out.Bool(f.Ctl3D);
    out.Int16(f.Cursor);

    WriteText(out, f.Hint, TCutPart::Comment, cuts);
    out.Int32(f.ItemIndex);
    out.Extended(f.Increment);
    out.Int32(qint32(f.RichText.size()));
    out.Bytes(f.RichText);
    out.Extended(f.Value);
    out.UInt8(f.BrushStyle);
    out.Bool(f.NumericResult);
    WriteText(out, f.ValueChecked, TCutPart::CheckedValues, cuts);
    WriteText(out, f.ValueUnChecked, TCutPart::CheckedValues, cuts);
    WriteText(out, f.FieldName, TCutPart::FieldName, cuts);
    out.Bool(f.TrimZero);
    out.Int32(f.FontAngle);
    out.Bool(f.ShrinkToFit);
    out.Bool(f.Printable);
    out.Bool(f.PrintCurrencyLine);
    out.Int32(f.VerticalTextSpace);
    out.Double(f.ColWidthUnits);
    out.Double(f.RowHeightUnits);
    out.Int32(f.TabNextRow);
    out.Int32(f.TabNextCol);
}

// The picture bytes a record carries: none for a picture without size.
QByteArray PictureBytes(const Picture *picture)
{
    if (!picture || picture->IsEmpty() || picture->Width() <= 0 || picture->Height() <= 0)
        return QByteArray();
    return picture->Bytes();
}

// 16-bit margins travel in int32 fields.
int Margin(qint32 value)
{
    return int(quint32(value) & 0xFFFF);
}

// A formula longer than a stream string holds would be written cut and
// compute something else: the record keeps the cell's value instead, as a
// text that reads back as that value, never as a formula (a text value
// "=A1*2" is held as "'=A1*2", which every template reader shows as it was).
void KeepFormulaWhole(QString &text, const Variant &value, TRecordCuts *cuts)
{
    if (text.size() <= MaxStreamTextLength || !StartsAsFormula(text))
        return;
    text = LiteralText(value.AsWide());
    if (cuts)
        cuts->push_back(TRecordCut{TCutPart::Formula, 0});
}
} // namespace

// --- writing

void AppendCellRecord(const TCellInfo &cell, TByteSink &out, TRecordCuts *cuts)
{
    TRecordFields f;
    const TSheetModel &sheet = *cell.GetSheet();
    f.HasStyle = cell.HasStyle();
    f.Text = cell.GetText();
    if (f.Text.isEmpty() && sheet.Events().OnGetText)
        sheet.Events().OnGetText(sheet.Sender(), cell.GetRow(), cell.GetCol(), f.Text);
    KeepFormulaWhole(f.Text, cell.GetCellValue(), cuts);
    f.LeftText = cell.GetLeftText();
    f.RightText = cell.GetRightText();
    f.Name = cell.GetName();
    f.Tag = cell.GetTag();
    f.Mask = cell.GetMask();
    if (const QStringList *items = cell.OwnItems())
        f.Items = ItemsToText(*items);
    f.Picture = PictureBytes(cell.OwnGraphic());
    const FontData *font = cell.OwnFont();
    f.Font = font ? *font : sheet.GetFont();
    if (font)
        f.FontName = font->Name;

    f.ReadOnly = cell.GetReadOnly();
    f.HorAlignment = cell.GetHorAlignment();
    f.VerAlignment = cell.GetVerAlignment();
    f.BackColor = cell.GetBackColor();
    f.Rows = cell.GetRows();
    f.Cols = cell.GetCols();
    f.FixCell = cell.GetFixCell();
    f.WordWrap = cell.GetWordWrap();
    f.AutoHeight = cell.GetAutoHeight();
    f.CellType = cell.GetCellType();
    f.GraphicHorAlign = cell.GetGraphicHorAlign();
    f.BiasColor = cell.GetBiasColor();
    f.Checked = cell.GetChecked();
    // The stored lines, without the rules of grouped sheets.
    f.TopLine = cell.GetTopLineRaw();
    f.LeftLine = cell.GetLeftLine();
    f.RightLine = cell.GetRightLine();
    f.BottomLine = cell.GetBottomLineRaw();
    f.ValueType = cell.GetValueType();
    f.Digits = cell.GetDigits();
    f.ThousandSept = cell.GetThousandSept();
    f.PasswordChar = cell.GetPasswordChar();
    f.MaxLength = cell.GetMaxLength();
    f.DirectInput = cell.GetDirectInput();
    f.LeftFrame = cell.GetLeftFrame();
    f.TopFrame = cell.GetTopFrame();
    f.RightFrame = cell.GetRightFrame();
    f.BottomFrame = cell.GetBottomFrame();
    f.TileGraphic = cell.GetTileGraphic();
    f.Stretch = cell.GetStretch();
    f.StretchFine = cell.GetStretchFine();
    f.VerticalText = cell.GetVerticalText();
    f.LeftFrameWidth = cell.GetLeftFrameWidth();
    f.TopFrameWidth = cell.GetTopFrameWidth();
    f.RightFrameWidth = cell.GetRightFrameWidth();
    f.BottomFrameWidth = cell.GetBottomFrameWidth();
    f.LeftFrameColor = cell.GetLeftFrameColor();
    f.RightFrameColor = cell.GetRightFrameColor();
    f.TopFrameColor = cell.GetTopFrameColor();
    f.BottomFrameColor = cell.GetBottomFrameColor();
    f.LeftFrameStyle = cell.GetLeftFrameStyle();
    f.TopFrameStyle = cell.GetTopFrameStyle();
    f.RightFrameStyle = cell.GetRightFrameStyle();
    f.BottomFrameStyle = cell.GetBottomFrameStyle();
    f.BiasDirection = cell.GetBiasDirection();
    f.BiasWidth = cell.GetBiasWidth();
    f.BiasStyle = cell.GetBiasStyle();
    f.TransparentColor = cell.GetTransparentColor();
    f.Transparent = cell.GetTransparent();
    f.ColWidth = sheet.ColWidth(cell.GetCol());
    f.RowHeight = sheet.RowHeight(cell.GetRow());
    f.ComboItemHeight = cell.GetComboItemHeight();
    f.GraphicVerAlign = cell.GetGraphicVerAlign();
    f.GraphicMargins[0] = cell.GetGraphicLMargin();
    f.GraphicMargins[1] = cell.GetGraphicTMargin();
    f.GraphicMargins[2] = cell.GetGraphicRMargin();
    f.GraphicMargins[3] = cell.GetGraphicBMargin();
    f.TextMargins[0] = cell.GetTextLMargin();
    f.TextMargins[1] = cell.GetTextTMargin();
    f.TextMargins[2] = cell.GetTextRMargin();
    f.TextMargins[3] = cell.GetTextBMargin();
    f.ImageIndex = cell.GetImageIndex();
    f.Ctl3D = cell.GetCtl3D();
    f.Cursor = cell.GetCursor();
    f.Hint = cell.GetHint();
    f.ItemIndex = cell.GetItemIndex();
    f.Increment = cell.GetIncrement();
    f.RichText = cell.GetRichText();
    // The value as its text reads as a number; anything else is 0.
    f.Value = StrToFloatDef(cell.GetCellValue().AsWide(), 0);
    f.BrushStyle = cell.GetBrushStyle();
    f.NumericResult = cell.GetNumericResult();
    f.ValueChecked = cell.GetValueChecked();
    f.ValueUnChecked = cell.GetValueUnChecked();
    f.FieldName = cell.GetFieldName();
    f.TrimZero = cell.GetTrimZero();
    f.FontAngle = cell.GetFontAngle();
    f.ShrinkToFit = cell.GetShrinkToFit();
    f.Printable = cell.GetPrintable();
    f.PrintCurrencyLine = cell.GetPrintCurrencyLine();
    f.VerticalTextSpace = cell.GetVerticalTextSpace();
    f.ColWidthUnits = sheet.ColWidthUnits(cell.GetCol());
    f.RowHeightUnits = sheet.RowHeightUnits(cell.GetRow());
    f.TabNextRow = cell.GetTabNextRow();
    f.TabNextCol = cell.GetTabNextCol();
    WriteRecord(f, out, cuts);
}

void AppendListCellRecord(TSheetModel &sheet, int row, int col, TByteSink &out, TRecordCuts *cuts)
{
    if (const TCellInfo *cell = sheet.GetCell(row, col)) {
        AppendCellRecord(*cell, out, cuts);
        return;
    }
    const TVorColumn *column = sheet.GetColumn(col);
    TRecordFields f;
    // Always "Cell", with the sheet's font named, so that a reader gives the
    // cell a style record and a font of its own.
    f.HasStyle = true;
    if (!sheet.DataBinding().MasterFieldText(row, col, f.Text))
        sheet.DataBinding().DetailFieldText(row, col, f.Text);
    if (sheet.Events().OnGetText)
        sheet.Events().OnGetText(sheet.Sender(), row, col, f.Text);
    KeepFormulaWhole(f.Text, Variant(), cuts);
    f.Font = sheet.GetFont();
    f.FontName = sheet.GetFont().Name;
    f.HorAlignment = sheet.DefaultHorAlignment(row, col);
    f.BackColor = sheet.CellBackColor(row, col);
    f.CellType = sheet.DefaultCellType(row, col);
    f.ColWidth = sheet.ColWidth(col);
    f.RowHeight = sheet.RowHeight(row);
    f.ColWidthUnits = sheet.ColWidthUnits(col);
    f.RowHeightUnits = sheet.RowHeightUnits(row);
    // A bound position is checked by its record's field: a Boolean field's
    // value, another field's text against the column's checked value.
    f.Checked = sheet.GetCellChecked(row, col);
    if (column) {
        f.Mask = column->GetMask();
        f.ReadOnly = column->GetReadOnly();
        f.VerAlignment = column->GetVerAlignment();
        f.FixCell = column->GetFixCell();
        f.WordWrap = column->GetWordWrap();
        f.AutoHeight = column->GetAutoHeight();
        f.GraphicHorAlign = column->GetGraphicHorAlign();
        f.BiasColor = column->GetBiasColor();
        f.ValueType = column->GetValueType();
        f.Digits = column->GetDigits();
        f.ThousandSept = column->GetThousandSept();
        f.PasswordChar = column->GetPasswordChar();
        f.MaxLength = column->GetMaxLength();
        f.DirectInput = column->GetDirectInput();
        f.TileGraphic = column->GetTileGraphic();
        f.Stretch = column->GetStretch();
        f.StretchFine = column->GetStretchFine();
        f.VerticalText = column->GetVerticalText();
        f.BiasDirection = column->GetBiasDirection();
        f.BiasWidth = column->GetBiasWidth();
        f.BiasStyle = column->GetBiasStyle();
        f.TransparentColor = column->GetTransparentColor();
        f.Transparent = column->GetTransparent();
        f.ComboItemHeight = column->GetComboItemHeight();
        f.GraphicVerAlign = column->GetGraphicVerAlign();
        f.GraphicMargins[0] = column->GetGraphicLMargin();
        f.GraphicMargins[1] = column->GetGraphicTMargin();
        f.GraphicMargins[2] = column->GetGraphicRMargin();
        f.GraphicMargins[3] = column->GetGraphicBMargin();
        f.TextMargins[0] = column->GetTextLMargin();
        f.TextMargins[1] = column->GetTextTMargin();
        f.TextMargins[2] = column->GetTextRMargin();
        f.TextMargins[3] = column->GetTextBMargin();
        f.ImageIndex = column->GetImageIndex();
        f.Cursor = column->GetCursor();
        f.Hint = column->GetHint();
        f.Increment = column->GetIncrement();
        f.BrushStyle = column->GetBrushStyle();
        f.ValueChecked = column->GetValueChecked();
        f.ValueUnChecked = column->GetValueUnChecked();
    }
    WriteRecord(f, out, cuts);
}

namespace {
// Replaces the stream's content with what append writes, position at 0.
template <class Append>
void WriteToStream(MemoryStream &stream, Append append)
{
    QByteArray bytes;
    {
        TByteSink sink(bytes);
        append(sink);
    }
    stream.Clear();
    stream.WriteBytes(bytes);
    stream.SetPosition(0);
}
} // namespace

void WriteCellRecord(const TCellInfo &cell, MemoryStream &stream)
{
    WriteToStream(stream, [&](TByteSink &sink) { AppendCellRecord(cell, sink); });
}

void WriteListCellRecord(TSheetModel &sheet, int row, int col, MemoryStream &stream)
{
    WriteToStream(stream, [&](TByteSink &sink) { AppendListCellRecord(sheet, row, col, sink); });
}

// --- reading

// The reader's closing steps, on every way out: the Loading flag falls, the
// update lock is released without a repaint, AutoHeight (kept back from
// block 1) is applied as the very last value unless an error is passing,
// and the cell is repainted once.
namespace {

class TRecordReadScope
{
public:
    explicit TRecordReadScope(TCellInfo &cell)
        : m_cell(cell), m_lock(std::in_place, *cell.GetSheet(), TSheetModel::TUpdateGuard::TMode::Unlock),
          m_uncaught(std::uncaught_exceptions())
    {
        m_cell.SetLoading(true);
    }
    TRecordReadScope(const TRecordReadScope &) = delete;
    TRecordReadScope &operator=(const TRecordReadScope &) = delete;
    ~TRecordReadScope() noexcept(false)
    {
        m_cell.SetLoading(false);
        m_lock.reset();
        // Sizes the record gave while no bracket of the caller was open are
        // laid out now rather than at some later bracket's end.
        const bool failing = std::uncaught_exceptions() > m_uncaught;
        if (!failing)
            m_cell.GetSheet()->FlushDeferredLayout();
        if (AutoHeightRead && !failing)
            m_cell.SetAutoHeight(AutoHeight);
        m_cell.CellChanged();
    }

    bool AutoHeightRead = false;
    bool AutoHeight = false;

private:
    TCellInfo &m_cell;
    std::optional<TSheetModel::TUpdateGuard> m_lock;
    int m_uncaught;
};

// The reading of one record into one cell. Values go through the cell's
// setters, so that everything a change implies (merges, shared edges,
// conversions) happens as when a user makes it.
class TCellRecordReader
{
public:
    enum class TRecordSource { Template, Paste };

    TCellRecordReader(TCellInfo &cell, int version) : m_cell(cell), m_sheet(*cell.GetSheet()), m_version(version) {}

    // False when the record was damaged (it is applied as far as it went).
    bool ReadRecord(ByteStream &stream, bool applySizes, TRecordSource source);
    // Text, then LeftText, RightText, Name, Tag and Mask, as far as `count`
    // of them; false when the record ended on the way. cellText: the text read.
    bool ReadHeadTexts(TFieldReader &in, int count, QString *cellText);

private:
    void ReadFields(TFieldReader &in, bool styled, bool applySizes, TRecordSource source, TRecordReadScope &scope);
    bool ReadFontFields(TFieldReader &in);
    void ReadStyleFields(TFieldReader &in, bool applySizes, TRecordSource source, const QString &recordText,
                         TRecordReadScope &scope);
    void SkipStyleFields(TFieldReader &in, bool applySizes);
    bool ReadRichTextField(TFieldReader &in);
    void ApplyRecordSizes(qint32 colWidth, qint32 rowHeight);

    TCellInfo &m_cell;
    TSheetModel &m_sheet;
    int m_version;
};

bool TCellRecordReader::ReadHeadTexts(TFieldReader &in, int count, QString *cellText)
{
    QString text;
    if (!in.Text(text))
        return false;
    // A formula cut short would compute something else: a damaged record's
    // overlong formula is not kept.
    if (in.LastTextCut() && StartsAsFormula(text))
        text.clear();
    m_cell.SetText(text);
    if (cellText)
        *cellText = text;
    using Setter = void (TCellInfo::*)(const QString &);
    const Setter setters[] = {&TCellInfo::SetLeftText, &TCellInfo::SetRightText, &TCellInfo::SetName,
                              &TCellInfo::SetTag, &TCellInfo::SetMask};
    for (int i = 0; i + 1 < count && i < 5; ++i) {
        if (!in.Text(text))
            return false;
        // An empty value creates no style record for itself.
        // The element goes into a local before the call: calling straight
        // through the array element is miscompiled by GCC 12's bounds
        // checker.
        const Setter setter = setters[i];
        if (!text.isEmpty() || m_cell.HasStyle())
            (m_cell.*setter)(text);
    }
    return true;
}

bool TCellRecordReader::ReadRecord(ByteStream &stream, bool applySizes, TRecordSource source)
{
    TRecordReadScope scope(m_cell);
    TFieldReader in(stream, m_version);
    if (!stream.CanRead(4))
        return false;
    const QByteArray tag = stream.ReadBytes(4);
    if (tag != CellTag && tag != PlainCellTag)
        return false;
    ReadFields(in, tag == CellTag, applySizes, source, scope);
    return !in.Damaged();
}

void TCellRecordReader::ReadFields(TFieldReader &in, bool styled, bool applySizes, TRecordSource source,
                                   TRecordReadScope &scope)
{
    ByteStream &stream = in.Stream();
    // A pasted record is taken whole, whatever its tag: a cell copied
    // without a style record gives this one a record holding its values.
    if (source == TCellRecordReader::TRecordSource::Paste)
        m_cell.EnsureCellStyle();

    QString recordText;
    if (!ReadHeadTexts(in, 6, &recordText))
        return;

    QString text;
    if (!in.Text(text))
        return;
    if (!text.isEmpty())
        m_cell.SetItems(TextToItems(text));
    else if (m_cell.HasItems())
        m_cell.SetItems(QStringList());

    qint32 count = 0;
    if (!in.Int32(count))
        return;
    if (count > 0) {
        if (!stream.CanRead(count)) {
            in.MarkDamaged();
            return;
        }
        // Bytes that no picture kind decodes leave the cell without one.
        if (!LoadPictureFromStream(stream, count, m_cell.GetGraphic()))
            m_cell.GetGraphic().Clear();
    } else if (m_cell.HasGraphic()) {
        m_cell.GetGraphic().Clear();
    }

    if (!ReadFontFields(in))
        return;

    if (m_cell.HasStyle() || styled || source == TCellRecordReader::TRecordSource::Paste) {
        ReadStyleFields(in, applySizes, source, recordText, scope);
    } else {
        SkipStyleFields(in, applySizes);
    }
}

bool TCellRecordReader::ReadFontFields(TFieldReader &in)
{
    QString name;
    if (!in.Text(name))
        return false;
    // Without a name the cell keeps the sheet's font; the values that follow
    // are read past.
    if (!name.isEmpty()) {
        FontData font = m_cell.GetFont();
        font.Name = name;
        m_cell.SetFont(font);
    }
    qint32 size = 0;
    quint8 charset = 0;
    qint32 color = 0;
    const bool sizeRead = in.Int32(size);
    const bool charsetRead = sizeRead && in.Byte(charset);
    const bool colorRead = charsetRead && in.Int32(color);
    quint8 styles[4] = {};
    const bool stylesRead =
        colorRead && in.Byte(styles[0]) && in.Byte(styles[1]) && in.Byte(styles[2]) && in.Byte(styles[3]);
    if (m_cell.HasFont()) {
        FontData font = m_cell.GetFont();
        if (sizeRead)
            font.Size = StoredFontSize(size);
        if (charsetRead)
            font.Charset = charset;
        if (colorRead)
            font.Color = color;
        if (stylesRead) {
            font.Style = 0;
            const TFontStyle flags[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
            for (int i = 0; i < 4; ++i) {
                if (styles[i] != 0)
                    font.Style |= flags[i];
            }
        }
        m_cell.SetFont(font);
    }
    return stylesRead;
}

void TCellRecordReader::ApplyRecordSizes(qint32 colWidth, qint32 rowHeight)
{
    if (m_sheet.ColWidth(m_cell.GetCol()) != colWidth)
        m_sheet.SetColWidth(m_cell.GetCol(), StoredPixelSize(colWidth));
    if (m_sheet.RowHeight(m_cell.GetRow()) != rowHeight)
        m_sheet.SetRowHeight(m_cell.GetRow(), StoredPixelSize(rowHeight));
}

void TCellRecordReader::SkipStyleFields(TFieldReader &in, bool applySizes)
{
    if (!in.Skip(StyleBlock1Size))
        return;
    if (applySizes) {
        qint32 colWidth = 0;
        qint32 rowHeight = 0;
        if (!in.Int32(colWidth) || !in.Int32(rowHeight))
            return;
        ApplyRecordSizes(colWidth, rowHeight);
    } else if (!in.Skip(8)) {
        return;
    }
    qint32 hintCount = 0;
    if (!in.Skip(StyleBlock2Size) || !in.Int32(hintCount) || !in.Skip(qint64(qMax(0, hintCount)) + 14))
        return;
    ReadRichTextField(in);
}

bool TCellRecordReader::ReadRichTextField(TFieldReader &in)
{
    QByteArray rtf;
    if (!in.CountedBytes(rtf))
        return false;
    if (!rtf.isEmpty())
        m_cell.SetRichTextBytes(rtf);
    else
        m_cell.EmptyRichText();
    return true;
}

void TCellRecordReader::ReadStyleFields(TFieldReader &in, bool applySizes, TRecordSource source,
                                        const QString &recordText, TRecordReadScope &scope)
{
    const TVorColumn *column = m_cell.GetColumn();
    // Lines and frames of a pasted record go through the edge setters, so
    // that the cells across its edges follow. A template carries both sides
    // of every shared edge in the records of the cells on either side, so
    // each record keeps its own values: a covered cell's edges must not
    // overwrite those of its merge's master.
    const bool shareEdges = source == TCellRecordReader::TRecordSource::Paste;
    const auto storeEdge = [&](quint32 flag, bool value) {
        m_cell.EnsureCellStyle();
        m_cell.GetStyleRecord()->SetFlag(flag, value);
    };
    quint8 byte = 0;
    qint32 number = 0;
    bool flag = false;
    QString text;

    // Block 1. Enumerations that no writer produces take the column's value.
    if (!in.Bool(flag))
        return;
    m_cell.SetReadOnly(flag);
    if (!in.Byte(byte))
        return;
    m_cell.SetHorAlignment(EnumOr<TAlignment>(byte, 3, column->GetHorAlignment()));
    if (!in.Byte(byte))
        return;
    m_cell.SetVerAlignment(EnumOr<TVerAlignment>(byte, 3, column->GetVerAlignment()));
    if (!in.Int32(number))
        return;
    m_cell.SetBackColor(number);
    qint32 rows = 1;
    qint32 cols = 1;
    if (!in.Int32(rows) || !in.Int32(cols))
        return;
    // The span setters build the merge; the row span goes first.
    m_cell.SetRows(rows);
    m_cell.SetCols(cols);
    if (!in.Bool(flag))
        return;
    m_cell.SetFixCell(flag);
    if (!in.Bool(flag))
        return;
    m_cell.SetWordWrap(flag);
    if (!in.Bool(flag))
        return;
    scope.AutoHeightRead = true;
    scope.AutoHeight = flag;
    if (!in.Byte(byte))
        return;
    m_cell.SetCellType(EnumOr<TCellType>(byte, CellTypeCount, column->GetCellType()));
    if (!in.Byte(byte))
        return;
    m_cell.SetGraphicHorAlign(EnumOr<TAlignment>(byte, 3, column->GetGraphicHorAlign()));
    if (!in.Int32(number))
        return;
    m_cell.SetBiasColor(number);
    if (!in.Bool(flag))
        return;
    m_cell.SetChecked(flag);
    using FlagSetter = void (TCellInfo::*)(bool);
    const struct
    {
        FlagSetter Setter;
        quint32 Flag;
    } lines[] = {{&TCellInfo::SetTopLine, cfTopLine},
                 {&TCellInfo::SetLeftLine, cfLeftLine},
                 {&TCellInfo::SetRightLine, cfRightLine},
                 {&TCellInfo::SetBottomLine, cfBottomLine}};
    for (const auto &line : lines) {
        if (!in.Bool(flag))
            return;
        if (shareEdges)
            (m_cell.*line.Setter)(flag);
        else
            storeEdge(line.Flag, flag);
    }
    if (!in.Byte(byte))
        return;
    m_cell.SetValueType(EnumOr<TValueType>(byte, ValueTypeCount, column->GetValueType()));
    if (!in.Int32(number))
        return;
    m_cell.SetDigits(qBound(0, number, 255));
    // The text is the one the record shows: the value type and the decimals
    // that follow it must not rewrite it.
    if (m_cell.GetCellType() != ctRichEdit && m_cell.GetText() != recordText)
        m_cell.SetText(recordText);
    if (!in.Bool(flag))
        return;
    m_cell.SetThousandSept(flag);
    if (!in.Byte(byte))
        return;
    m_cell.SetPasswordChar(byte);
    if (!in.Int32(number))
        return;
    m_cell.SetMaxLength(qMax(0, number));
    if (!in.Bool(flag))
        return;
    m_cell.SetDirectInput(flag);
    const struct
    {
        FlagSetter Setter;
        quint32 Flag;
    } frames[] = {{&TCellInfo::SetLeftFrame, cfLeftFrame},
                  {&TCellInfo::SetTopFrame, cfTopFrame},
                  {&TCellInfo::SetRightFrame, cfRightFrame},
                  {&TCellInfo::SetBottomFrame, cfBottomFrame}};
    for (const auto &frame : frames) {
        if (!in.Bool(flag))
            return;
        if (shareEdges)
            (m_cell.*frame.Setter)(flag);
        else
            storeEdge(frame.Flag, flag);
    }
    for (FlagSetter setter : {&TCellInfo::SetTileGraphic, &TCellInfo::SetStretch, &TCellInfo::SetStretchFine,
                              &TCellInfo::SetVerticalText}) {
        if (!in.Bool(flag))
            return;
        (m_cell.*setter)(flag);
    }
    using IntSetter = void (TCellInfo::*)(int);
    const struct
    {
        IntSetter Setter;
        quint8 TCellRec::*Field;
    } widths[] = {{&TCellInfo::SetLeftFrameWidth, &TCellRec::LeftFrameWidth},
                  {&TCellInfo::SetTopFrameWidth, &TCellRec::TopFrameWidth},
                  {&TCellInfo::SetRightFrameWidth, &TCellRec::RightFrameWidth},
                  {&TCellInfo::SetBottomFrameWidth, &TCellRec::BottomFrameWidth}};
    for (const auto &width : widths) {
        if (!in.Int32(number))
            return;
        if (shareEdges) {
            (m_cell.*width.Setter)(number);
        } else {
            m_cell.EnsureCellStyle();
            (*m_cell.GetStyleRecord()).*width.Field = quint8(qBound(1, number, 3));
        }
    }
    using ColorSetter = void (TCellInfo::*)(TColor);
    const struct
    {
        ColorSetter Setter;
        TColor TCellRec::*Field;
    } colours[] = {{&TCellInfo::SetLeftFrameColor, &TCellRec::LeftFrameColor},
                   {&TCellInfo::SetRightFrameColor, &TCellRec::RightFrameColor},
                   {&TCellInfo::SetTopFrameColor, &TCellRec::TopFrameColor},
                   {&TCellInfo::SetBottomFrameColor, &TCellRec::BottomFrameColor}};
    for (const auto &colour : colours) {
        if (!in.Int32(number))
            return;
        if (shareEdges) {
            (m_cell.*colour.Setter)(number);
        } else {
            m_cell.EnsureCellStyle();
            (*m_cell.GetStyleRecord()).*colour.Field = number;
        }
    }
    using PenSetter = void (TCellInfo::*)(TPenStyle);
    const PenSetter styleSetters[] = {&TCellInfo::SetLeftFrameStyle, &TCellInfo::SetTopFrameStyle,
                                      &TCellInfo::SetRightFrameStyle, &TCellInfo::SetBottomFrameStyle};
    for (int side = 0; side < 4; ++side) {
        if (!in.Byte(byte))
            return;
        const TPenStyle style = EnumOr<TPenStyle>(byte, psInsideFrame + 1, psSolid);
        if (shareEdges) {
            const PenSetter setter = styleSetters[side]; // see ReadHeadTexts
            (m_cell.*setter)(style);
            continue;
        }
        m_cell.EnsureCellStyle();
        switch (side) {
        case 0:
            m_cell.GetStyleRecord()->SetFormat(fmLeftFrameStyle, style);
            break;
        case 1:
            m_cell.GetStyleRecord()->SetFormat(fmTopFrameStyle, style);
            break;
        case 2:
            m_cell.GetStyleRecord()->SetFormat(fmRightFrameStyle, style);
            break;
        default:
            m_cell.GetStyleRecord()->SetStyle(stBottomFrameStyle, style);
            break;
        }
    }
    if (!in.Byte(byte))
        return;
    m_cell.SetBiasDirection(EnumOr<TBiasDirection>(byte, 2, column->GetBiasDirection()));
    if (!in.Int32(number))
        return;
    m_cell.SetBiasWidth(qBound(0, number, 3));
    if (!in.Byte(byte))
        return;
    m_cell.SetBiasStyle(EnumOr<TPenStyle>(byte, psInsideFrame + 1, column->GetBiasStyle()));
    if (!in.Int32(number))
        return;
    m_cell.SetTransparentColor(number);
    if (!in.Bool(flag))
        return;
    m_cell.SetTransparent(flag);

    qint32 colWidth = 0;
    qint32 rowHeight = 0;
    if (!in.Int32(colWidth) || !in.Int32(rowHeight))
        return;
    if (applySizes)
        ApplyRecordSizes(colWidth, rowHeight);

    // Block 2.
    if (!in.Int32(number))
        return;
    m_cell.SetComboItemHeight(Margin(number));
    if (!in.Byte(byte))
        return;
    m_cell.SetGraphicVerAlign(EnumOr<TVerAlignment>(byte, 3, column->GetGraphicVerAlign()));
    for (IntSetter setter : {&TCellInfo::SetGraphicLMargin, &TCellInfo::SetGraphicTMargin,
                             &TCellInfo::SetGraphicRMargin, &TCellInfo::SetGraphicBMargin, &TCellInfo::SetTextLMargin,
                             &TCellInfo::SetTextTMargin, &TCellInfo::SetTextRMargin, &TCellInfo::SetTextBMargin}) {
        if (!in.Int32(number))
            return;
        (m_cell.*setter)(Margin(number));
    }
    if (!in.Int32(number))
        return;
    m_cell.SetImageIndex(number);
    if (!in.Bool(flag))
        return;
    // The flag alone: the 3-D look's setter would rewrite the frames and the
    // background colour that the record has just given.
    if (flag != m_cell.GetCtl3D()) {
        m_cell.EnsureCellStyle();
        m_cell.GetStyleRecord()->SetFlag(cfCtl3D, flag);
    }
    qint16 cursor = 0;
    if (!in.Int16(cursor))
        return;
    m_cell.SetCursor(cursor);

    // Tail.
    if (!in.Text(text))
        return;
    m_cell.SetHint(text);
    if (!in.Int32(number))
        return;
    // Asked only for a change: the setter gives the cell a pick list of its own.
    if (number != m_cell.GetItemIndex())
        m_cell.SetItemIndex(number);
    long double extended = 0;
    if (!in.Extended(extended))
        return;
    m_cell.SetIncrement(extended);
    if (!ReadRichTextField(in))
        return;
    if (!in.Extended(extended))
        return;
    m_cell.EnsureCellStyle();
    m_cell.GetStyleRecord()->Value = Variant::FromDouble(double(extended));
    if (!in.Byte(byte))
        return;
    m_cell.SetBrushStyle(EnumOr<TBrushStyle>(byte, bsDiagCross + 1, column->GetBrushStyle()));
    if (!in.Bool(flag))
        return;
    m_cell.SetNumericResult(flag);
    using TextSetter = void (TCellInfo::*)(const QString &);
    for (TextSetter setter : {&TCellInfo::SetValueChecked, &TCellInfo::SetValueUnChecked, &TCellInfo::SetFieldName}) {
        if (!in.Text(text))
            return;
        (m_cell.*setter)(text);
    }
    if (!in.Bool(flag))
        return;
    m_cell.SetTrimZero(flag);
    if (!in.Int32(number))
        return;
    m_cell.SetFontAngle(number);
    for (FlagSetter setter : {&TCellInfo::SetShrinkToFit, &TCellInfo::SetPrintable, &TCellInfo::SetPrintCurrencyLine}) {
        if (!in.Bool(flag))
            return;
        (m_cell.*setter)(flag);
    }
    if (!in.Int32(number))
        return;
    m_cell.SetVerticalTextSpace(StoredPixelOffset(number));
    double colUnits = 0;
    double rowUnits = 0;
    if (!in.Double(colUnits))
        return;
    if (applySizes && m_sheet.GetUnitType() != utPixel)
        m_sheet.SetColWidthInUnits(m_cell.GetCol(),
                                   StoredUnitSize(colUnits, m_sheet.PixelsToUnitsX(MaxStoredPixelSize)));
    if (!in.Double(rowUnits))
        return;
    if (applySizes && m_sheet.GetUnitType() != utPixel)
        m_sheet.SetRowHeightInUnits(m_cell.GetRow(),
                                    StoredUnitSize(rowUnits, m_sheet.PixelsToUnitsY(MaxStoredPixelSize)));
    if (!in.Int32(number))
        return;
    m_cell.SetTabNextRow(number);
    if (!in.Int32(number))
        return;
    m_cell.SetTabNextCol(number);
}

} // namespace

bool ReadCellRecordFromFile(TCellInfo &cell, ByteStream &stream, bool applySizes, int version)
{
    return TCellRecordReader(cell, version).ReadRecord(stream, applySizes, TCellRecordReader::TRecordSource::Template);
}

void ReadCellRecord(TCellInfo &cell, ByteStream &stream, bool applySizes, int version)
{
    TCellRecordReader(cell, version).ReadRecord(stream, applySizes, TCellRecordReader::TRecordSource::Paste);
}

void ReadCellTextRecord(TCellInfo &cell, ByteStream &stream, int version)
{
    TRecordReadScope scope(cell);
    TFieldReader in(stream, version);
    if (!stream.CanRead(4))
        return;
    const QByteArray tag = stream.ReadBytes(4);
    if (tag != CellTag && tag != PlainCellTag)
        return;
    TCellRecordReader(cell, version).ReadHeadTexts(in, 3, nullptr);
}
