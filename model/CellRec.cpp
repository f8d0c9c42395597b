/*
 * Implements value semantics for a formula result and for the cell record that holds it.
 * TCellValue keeps a number inside its union and a text behind a pointer it owns, and m_kind tells
 * which union member is live, so the kind and the payload have to change together. Assignments
 * release the old text before they overwrite the payload. The record leans on this: it copies its
 * result through TCellValue and clones the texts' block, which the setters create on the first
 * value that differs from the default.
 */
#include "model/CellRec.h"

#include <cstring>
#include <memory>

// A sheet holds one record per styled cell: 136 bytes keep it in one 144-byte
// heap block.
static_assert(sizeof(TCellRec) <= 136, "the style record grew");
static_assert(sizeof(TCellValue) == 16);

// --- value

TCellValue &TCellValue::operator=(const TCellValue &other)
{
    // On self-assignment Release would delete the very text that CopyFrom reads next.
    if (this != &other) {
        Release();
        CopyFrom(other);
    }
    return *this;
}

TCellValue &TCellValue::operator=(TCellValue &&other) noexcept
{
    if (this != &other) {
        Release();
        m_kind = other.m_kind;
        m_payload = other.m_payload;
        // The pointer now belongs to this value. Left with a text kind, the source would delete
        // the same text again in its destructor.
        other.m_kind = Variant::Kind::Empty;
    }
    return *this;
}

void TCellValue::AssignText(const Variant &value)
{
    // The copy first: should it fail, the value stays as it was.
    if (value.GetKind() == Variant::Kind::AnsiText) {
        auto text = std::make_unique<AnsiString>(value.AsAnsi());
        Release();
        m_payload.Ansi = text.release();
    } else {
        auto text = std::make_unique<QString>(value.AsWide());
        Release();
        m_payload.Wide = text.release();
    }
    // Set last, because Release resets the kind to Empty.
    m_kind = value.GetKind();
}

Variant TCellValue::ToVariant() const
{
    switch (m_kind) {
    case Variant::Kind::Empty:
        break;
    case Variant::Kind::Integer:
        return Variant::FromInteger(m_payload.Integer);
    case Variant::Kind::Double:
        return Variant::FromDouble(m_payload.Double);
    case Variant::Kind::AnsiText:
        return Variant::FromAnsi(*m_payload.Ansi);
    case Variant::Kind::WideText:
        return Variant::FromWide(*m_payload.Wide);
    }
    return Variant();
}

bool TCellValue::SameAs(const Variant &value) const
{
    // No conversion between kinds: Integer 1 and Double 1.0 are not the same here. Past this test
    // the As... calls ask only for the kind the variant holds.
    if (value.GetKind() != m_kind)
        return false;
    switch (m_kind) {
    case Variant::Kind::Empty:
        return true;
    case Variant::Kind::Integer:
        return m_payload.Integer == value.AsInteger();
    case Variant::Kind::Double: {
        const double other = value.AsDouble();
        return std::memcmp(&m_payload.Double, &other, sizeof other) == 0;
    }
    case Variant::Kind::AnsiText:
        return *m_payload.Ansi == value.AsAnsi();
    case Variant::Kind::WideText:
        return *m_payload.Wide == value.AsWide();
    }
    return false;
}

// Overwrites kind and payload without freeing anything, so the value must hold no text on entry:
// the copy constructor starts empty and operator= calls Release first.
void TCellValue::CopyFrom(const TCellValue &other)
{
    m_kind = other.m_kind;
    switch (m_kind) {
    case Variant::Kind::AnsiText:
        m_payload.Ansi = new AnsiString(*other.m_payload.Ansi);
        break;
    case Variant::Kind::WideText:
        m_payload.Wide = new QString(*other.m_payload.Wide);
        break;
    default:
        m_payload = other.m_payload; // the number, whichever it is
        break;
    }
}

// Leaves the kind and the dead pointer in place; Release, its caller, resets both straight
// afterwards.
void TCellValue::ReleaseText()
{
    if (m_kind == Variant::Kind::AnsiText)
        delete m_payload.Ansi;
    else if (m_kind == Variant::Kind::WideText)
        delete m_payload.Wide;
}

// --- record

TCellRec::TCellRec(const TCellRec &other)
    : CellFlags(other.CellFlags), CellFormat(other.CellFormat), Value(other.Value),
      m_texts(other.m_texts ? std::make_unique<TCellRecTexts>(*other.m_texts) : nullptr), CellStyle(other.CellStyle),
      BackColor(other.BackColor), BiasColor(other.BiasColor), RightFrameColor(other.RightFrameColor),
      LeftFrameColor(other.LeftFrameColor), TopFrameColor(other.TopFrameColor),
      BottomFrameColor(other.BottomFrameColor), TransparentColor(other.TransparentColor), MaxLength(other.MaxLength),
      Rows(other.Rows), Cols(other.Cols), MergeMasterCol(other.MergeMasterCol), MergeMasterRow(other.MergeMasterRow),
      ItemIndex(other.ItemIndex), ImageIndex(other.ImageIndex), FontAngle(other.FontAngle),
      VerticalTextSpace(other.VerticalTextSpace), TabNextRow(other.TabNextRow), TabNextCol(other.TabNextCol),
      ComboItemHeight(other.ComboItemHeight), TextLMargin(other.TextLMargin), TextTMargin(other.TextTMargin),
      TextRMargin(other.TextRMargin), TextBMargin(other.TextBMargin), GraphicLMargin(other.GraphicLMargin),
      GraphicTMargin(other.GraphicTMargin), GraphicRMargin(other.GraphicRMargin), GraphicBMargin(other.GraphicBMargin),
      Cursor(other.Cursor), PasswordChar(other.PasswordChar), LeftFrameWidth(other.LeftFrameWidth),
      BottomFrameWidth(other.BottomFrameWidth), RightFrameWidth(other.RightFrameWidth),
      TopFrameWidth(other.TopFrameWidth), Digits(other.Digits), BiasWidth(other.BiasWidth)
{
}

TCellRec &TCellRec::operator=(const TCellRec &other)
{
    if (this != &other) {
        // The allocations happen in the copy, so if one throws, this record is unchanged; the move
        // that follows cannot throw. A field missing from the copy constructor's list would arrive
        // here with its default value.
        TCellRec copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TCellRec::~TCellRec() = default;

void TCellRec::SetIncrement(long double value)
{
    // Without a block GetIncrement already answers 1. Once a block exists, 1 must be stored as
    // well, or the earlier step would remain.
    if (!m_texts) {
        if (value == 1.0L)
            return;
        m_texts = std::make_unique<TCellRecTexts>();
    }
    m_texts->Increment = value;
}

const QString &TCellRec::Text(QString TCellRecTexts::*field) const
{
    // Static, because the getters hand out references that must outlive this call.
    static const QString empty;
    return m_texts ? (*m_texts).*field : empty;
}

void TCellRec::SetText(QString TCellRecTexts::*field, const QString &value)
{
    // Clearing a text that was never set allocates nothing. An existing block is kept even when
    // its last text is emptied.
    if (!m_texts) {
        if (value.isEmpty())
            return;
        m_texts = std::make_unique<TCellRecTexts>();
    }
    (*m_texts).*field = value;
}
