#pragma once

#include <QString>

#include <memory>

#include "model/GridTypes.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/Color.h"
#include "platform/data/Variant.h"

// Horizontal alignment of text and pictures. Its ordinals are written to
// template files: never reorder.
enum TAlignment : quint8 { taLeftJustify, taRightJustify, taCenter };
// Mouse cursor numbers as templates store them; negative numbers are the stock
// cursors.
using TCursor = qint16;
constexpr TCursor crDefault = 0;

// A field of a few bits inside one of the record's packed words; Shift is the
// lowest bit, Width the number of bits (the range is inclusive).
struct TBitField
{
    quint8 Shift;
    quint8 Width;

    constexpr quint32 Mask() const { return ((1u << Width) - 1u) << Shift; }
    constexpr quint32 Get(quint32 word) const { return (word & Mask()) >> Shift; }
    constexpr quint32 With(quint32 word, quint32 value) const { return (word & ~Mask()) | ((value << Shift) & Mask()); }
};

// CellFlags bits. Bits 4, 5, 6, 22 and 31 carry nothing.
enum TCellFlag : quint32 {
    cfReadOnly = 1u << 0,
    cfFixCell = 1u << 1,
    cfWordWrap = 1u << 2,
    cfAutoHeight = 1u << 3,
    cfChecked = 1u << 7,
    cfBottomLine = 1u << 8,
    cfLeftLine = 1u << 9,
    cfTopLine = 1u << 10,
    cfRightLine = 1u << 11,
    cfShown = 1u << 12,
    cfThousandSept = 1u << 13,
    cfDirectInput = 1u << 14,
    cfTopFrame = 1u << 15,
    cfBottomFrame = 1u << 16,
    cfRightFrame = 1u << 17,
    cfLeftFrame = 1u << 18,
    cfTileGraphic = 1u << 19,
    cfStretchFine = 1u << 20,
    cfStretch = 1u << 21,
    cfMergeMark = 1u << 23,
    cfVerticalText = 1u << 24,
    cfLeftEdgeMark = 1u << 25,
    cfTopEdgeMark = 1u << 26,
    cfRightEdgeMark = 1u << 27,
    cfBottomEdgeMark = 1u << 28,
    cfTransparent = 1u << 29,
    cfCtl3D = 1u << 30,
};

// CellFormat fields. Bits 2-3 and 30-31 carry nothing.
constexpr TBitField fmHorAlignment{0, 2};
constexpr TBitField fmVerAlignment{4, 2};
constexpr TBitField fmGraphicHorAlign{6, 2};
constexpr TBitField fmGraphicVerAlign{8, 2};
constexpr TBitField fmValueType{10, 4};
constexpr TBitField fmCellType{14, 4};
constexpr TBitField fmTopFrameStyle{18, 4};
constexpr TBitField fmLeftFrameStyle{22, 4};
constexpr TBitField fmRightFrameStyle{26, 4};

// CellStyle fields and flags. Bits 19-31 carry nothing.
constexpr TBitField stBottomFrameStyle{0, 4};
constexpr TBitField stBiasStyle{4, 4};
constexpr TBitField stBrushStyle{8, 4};
constexpr TBitField stBiasDirection{12, 2};
enum TCellStyleFlag : quint32 {
    csTrimZero = 1u << 14,
    csNumericResult = 1u << 15,
    csShrinkToFit = 1u << 16,
    csPrintable = 1u << 17,
    csPrintCurrencyLine = 1u << 18,
};

// A formula result as the record keeps it: the kind of value and the number,
// or the text in a block of its own. Converts to and from Variant.
class TCellValue
{
public:
    TCellValue() = default;
    TCellValue(const TCellValue &other) { CopyFrom(other); }
    TCellValue(TCellValue &&other) noexcept : m_kind(other.m_kind), m_payload(other.m_payload)
    {
        other.m_kind = Variant::Kind::Empty;
    }
    TCellValue &operator=(const TCellValue &other);
    TCellValue &operator=(TCellValue &&other) noexcept;
    ~TCellValue() { Release(); }
    TCellValue &operator=(const Variant &value)
    {
        // Formula results are mostly numbers: those are set inline.
        if (value.IsText()) {
            AssignText(value);
            return *this;
        }
        Release();
        m_kind = value.GetKind();
        if (m_kind == Variant::Kind::Integer)
            m_payload.Integer = value.AsInteger();
        else if (m_kind == Variant::Kind::Double)
            m_payload.Double = value.AsDouble();
        return *this;
    }

    Variant ToVariant() const;
    operator Variant() const { return ToVariant(); }
    friend bool operator==(const TCellValue &value, const Variant &other) { return value.ToVariant() == other; }
    // The same kind and the same bits: a result that shows as it did (unlike
    // ==, -0 differs from 0 and a NaN is itself).
    bool SameAs(const Variant &value) const;

private:
    void CopyFrom(const TCellValue &other);
    void AssignText(const Variant &value);
    void Release()
    {
        if (m_kind == Variant::Kind::AnsiText || m_kind == Variant::Kind::WideText)
            ReleaseText();
        m_kind = Variant::Kind::Empty;
        m_payload.Integer = 0;
    }
    void ReleaseText();

    Variant::Kind m_kind = Variant::Kind::Empty;
    union TPayload
    {
        qint64 Integer;
        double Double;
        AnsiString *Ansi; // owned
        QString *Wide;    // owned
    } m_payload{0};
};

// The texts of a record, and its spin step when it is not 1: most cells have
// none of them, so they live in a block of their own, created by the first
// one set.
struct TCellRecTexts
{
    QString LeftText;
    QString RightText;
    QString Name;
    QString Mask;
    QString Tag;
    QString Hint;
    QString ValueChecked;
    QString ValueUnChecked;
    QString FieldName;
    long double Increment = 1; // spin step; stored as an 80-bit extended value
};

// A cell's own style values, created on the first style write and filled from
// its column at that moment. Every member starts at zero/empty: a value-
// initialised record is the "zeroed" record the column fill starts from.
// All pixel values are screen pixels. Fields are grouped by size, so that the
// record packs without holes (a sheet holds one per styled cell).
struct TCellRec
{
    // What a recalculation reads of every formula cell and of every cell a
    // formula reads (flags, cell type, result, the texts' block for the bound
    // field's name) comes first, in one cache line as far as the heap's
    // alignment allows: on a large sheet each further line is a wait.
    quint32 CellFlags = 0;  // TCellFlag bits
    quint32 CellFormat = 0; // fm* fields
    TCellValue Value;       // formula result

private:
    std::unique_ptr<TCellRecTexts> m_texts;

public:
    quint32 CellStyle = 0; // st* fields and TCellStyleFlag bits
    TColor BackColor = 0;
    TColor BiasColor = 0;
    TColor RightFrameColor = 0;
    TColor LeftFrameColor = 0;
    TColor TopFrameColor = 0;
    TColor BottomFrameColor = 0;
    TColor TransparentColor = 0;
    qint32 MaxLength = 0; // 0 = no limit
    qint32 Rows = 0;      // merge row span of a master; 1 = not merged
    qint32 Cols = 0;
    qint32 MergeMasterCol = 0; // -1 = not covered
    qint32 MergeMasterRow = 0;
    qint32 ItemIndex = 0;  // -1 = none
    qint32 ImageIndex = 0; // -1 = none
    qint32 FontAngle = 0;  // degrees
    qint32 VerticalTextSpace = 0;
    qint32 TabNextRow = 0; // -1 = the grid's normal order
    qint32 TabNextCol = 0;
    quint16 ComboItemHeight = 0;
    quint16 TextLMargin = 0;
    quint16 TextTMargin = 0;
    quint16 TextRMargin = 0;
    quint16 TextBMargin = 0;
    quint16 GraphicLMargin = 0;
    quint16 GraphicTMargin = 0;
    quint16 GraphicRMargin = 0;
    quint16 GraphicBMargin = 0;
    TCursor Cursor = crDefault;
    quint8 PasswordChar = 0;   // ANSI character; 0 = none
    quint8 LeftFrameWidth = 0; // 1..3 when written through the setters
    quint8 BottomFrameWidth = 0;
    quint8 RightFrameWidth = 0;
    quint8 TopFrameWidth = 0;
    quint8 Digits = 0;
    quint8 BiasWidth = 0; // 0..3

    TCellRec() = default;
    TCellRec(const TCellRec &other);
    TCellRec(TCellRec &&) noexcept = default;
    TCellRec &operator=(const TCellRec &other);
    TCellRec &operator=(TCellRec &&) noexcept = default;
    ~TCellRec();

    bool Flag(quint32 flag) const { return (CellFlags & flag) != 0; }
    void SetFlag(quint32 flag, bool on) { CellFlags = on ? (CellFlags | flag) : (CellFlags & ~flag); }
    bool StyleFlag(quint32 flag) const { return (CellStyle & flag) != 0; }
    void SetStyleFlag(quint32 flag, bool on) { CellStyle = on ? (CellStyle | flag) : (CellStyle & ~flag); }
    quint32 Format(TBitField field) const { return field.Get(CellFormat); }
    void SetFormat(TBitField field, quint32 value) { CellFormat = field.With(CellFormat, value); }
    quint32 Style(TBitField field) const { return field.Get(CellStyle); }
    void SetStyle(TBitField field, quint32 value) { CellStyle = field.With(CellStyle, value); }

    // The texts and the spin step (TCellRecTexts); an empty text and the
    // step 1 need no block.
    const QString &GetLeftText() const { return Text(&TCellRecTexts::LeftText); }
    void SetLeftText(const QString &value) { SetText(&TCellRecTexts::LeftText, value); }
    const QString &GetRightText() const { return Text(&TCellRecTexts::RightText); }
    void SetRightText(const QString &value) { SetText(&TCellRecTexts::RightText, value); }
    const QString &GetName() const { return Text(&TCellRecTexts::Name); }
    void SetName(const QString &value) { SetText(&TCellRecTexts::Name, value); }
    const QString &GetMask() const { return Text(&TCellRecTexts::Mask); }
    void SetMask(const QString &value) { SetText(&TCellRecTexts::Mask, value); }
    const QString &GetTag() const { return Text(&TCellRecTexts::Tag); }
    void SetTag(const QString &value) { SetText(&TCellRecTexts::Tag, value); }
    const QString &GetHint() const { return Text(&TCellRecTexts::Hint); }
    void SetHint(const QString &value) { SetText(&TCellRecTexts::Hint, value); }
    const QString &GetValueChecked() const { return Text(&TCellRecTexts::ValueChecked); }
    void SetValueChecked(const QString &value) { SetText(&TCellRecTexts::ValueChecked, value); }
    const QString &GetValueUnChecked() const { return Text(&TCellRecTexts::ValueUnChecked); }
    void SetValueUnChecked(const QString &value) { SetText(&TCellRecTexts::ValueUnChecked, value); }
    const QString &GetFieldName() const { return Text(&TCellRecTexts::FieldName); }
    bool HasFieldName() const { return m_texts && !m_texts->FieldName.isEmpty(); }
    void SetFieldName(const QString &value) { SetText(&TCellRecTexts::FieldName, value); }
    long double GetIncrement() const { return m_texts ? m_texts->Increment : 1.0L; }
    void SetIncrement(long double value);

private:
    const QString &Text(QString TCellRecTexts::*field) const;
    void SetText(QString TCellRecTexts::*field, const QString &value);
};
