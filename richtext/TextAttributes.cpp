/*
 * Gives a rich-text control's character and paragraph formatting a set of getters and setters in
 * points, twips and colour values. The state lives in the owning control: getters fetch the
 * current format from it and pick out one value, while character setters build a format with just
 * the properties they change, which the control merges into their scope. Paragraph setters hand
 * the control a callback instead, which it runs once per selected paragraph, so relative values
 * come from that paragraph's own format. Lengths pass through whole twips between points and Qt's
 * pixels.
 */
#include "richtext/TextAttributes.h"

#include "platform/fonts/FontMapper.h"
#include "richtext/VorRichEdit.h"

#include <QTextBlock>

#include <cmath>

namespace {

// A twip is a twentieth of a point, so 12 points are 240 twips.
constexpr int TwipsPerPoint = 20;
// The face name field holds 32 characters with its terminating zero.
constexpr int MaxFaceName = 31;

int Twips(double pixels)
{
    return RichFormat::PixelsToTwipsX(pixels);
}

double Pixels(int twips)
{
    return RichFormat::TwipsToPixelsX(twips);
}

// Vertical distances (paragraph spacing, line heights) convert through their own pair of
// functions, so what PixelsY writes must be read back with TwipsY, not Twips.
int TwipsY(double pixels)
{
    return RichFormat::PixelsToTwipsY(pixels);
}

double PixelsY(int twips)
{
    return RichFormat::TwipsToPixelsY(twips);
}

void SetFace(QTextCharFormat &format, const QString &name)
{
    // The cut name goes first because GetName answers the first family; the mapped family follows,
    // for Qt to fall back on when it has no such face. A name of 40 characters keeps its first 31.
    const QString face = name.left(MaxFaceName);
    format.setFontFamilies(QStringList{face, FontMapper::FamilyFor(face)});
}

} // namespace

Qt::Alignment ToQtAlignment(TAlignment alignment)
{
    // Switches on the integer because taJustify is a cast value, not an enumerator. Values without
    // a case fall to the left.
    switch (int(alignment)) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    case int(taJustify):
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

TAlignment FromQtAlignment(Qt::Alignment alignment)
{
    // Vertical flags are masked off first; an alignment with no horizontal flag at all ends as
    // left-justified.
    const Qt::Alignment align = alignment & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignJustify)
        return taJustify;
    if (align & Qt::AlignHCenter)
        return taCenter;
    if (align & (Qt::AlignRight | Qt::AlignTrailing))
        return taRightJustify;
    return taLeftJustify;
}

// --- TVorTextAttributes

QTextCharFormat TVorTextAttributes::Read() const
{
    return m_owner->CharFormatOf(m_kind);
}

void TVorTextAttributes::Write(const QTextCharFormat &format)
{
    m_owner->MergeCharFormat(m_kind, format);
}

quint8 TVorTextAttributes::GetCharset() const
{
    const QTextCharFormat format = Read();
    // The property is tested first because intProperty answers 0 when it is missing, and 0 is a
    // charset of its own.
    return format.hasProperty(RichFormat::FontCharset) ? quint8(format.intProperty(RichFormat::FontCharset))
                                                       : DEFAULT_CHARSET;
}

void TVorTextAttributes::SetCharset(quint8 charset)
{
    QTextCharFormat format;
    format.setProperty(RichFormat::FontCharset, int(charset));
    Write(format);
}

TColor TVorTextAttributes::GetColor() const
{
    const QTextCharFormat format = Read();
    // SetColor stores the automatic colour as an empty brush, so a brush without a style counts
    // the same as no brush.
    if (!format.hasProperty(QTextFormat::ForegroundBrush) || format.foreground().style() == Qt::NoBrush)
        return clWindowText;
    return FromQColor(format.foreground().color());
}

void TVorTextAttributes::SetColor(TColor color)
{
    QTextCharFormat format;
    // An empty brush is written rather than nothing: merging a format without the property would
    // leave the old colour in place.
    if (color == clWindowText || color == clDefault)
        format.setForeground(QBrush()); // the automatic colour
    else
        format.setForeground(ToQColor(ColorToRGB(color)));
    Write(format);
}

void TVorTextAttributes::SetBackColor(TColor color)
{
    QTextCharFormat format;
    if (color == clWindow || color == clDefault)
        format.setBackground(QBrush());
    else
        format.setBackground(ToQColor(ColorToRGB(color)));
    Write(format);
}

QString TVorTextAttributes::GetName() const
{
    const QStringList families = Read().fontFamilies().toStringList();
    // value(0) answers an empty string when no family is set, where an index would run past the
    // list.
    return families.value(0);
}

void TVorTextAttributes::SetName(const QString &name)
{
    QTextCharFormat format;
    SetFace(format, name);
    Write(format);
}

TFontStyles TVorTextAttributes::GetStyle() const
{
    const QTextCharFormat format = Read();
    TFontStyles style = 0;
    // Weights between demi-bold and black all read as bold, though SetStyle writes only Bold or
    // Normal.
    if (format.fontWeight() >= QFont::DemiBold)
        style |= fsBold;
    if (format.fontItalic())
        style |= fsItalic;
    if (format.fontUnderline())
        style |= fsUnderline;
    if (format.fontStrikeOut())
        style |= fsStrikeOut;
    return style;
}

void TVorTextAttributes::SetStyle(TFontStyles style)
{
    QTextCharFormat format;
    // All four properties are written, set or not, so a style missing from the set is switched off
    // instead of surviving the merge.
    format.setFontWeight(style & fsBold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style & fsItalic);
    format.setFontUnderline(style & fsUnderline);
    format.setFontStrikeOut(style & fsStrikeOut);
    Write(format);
}

int TVorTextAttributes::GetSize() const
{
    // The height in twips divided by 20: whole points, rounded down.
    return int(Read().fontPointSize() * TwipsPerPoint) / TwipsPerPoint;
}

void TVorTextAttributes::SetSize(int size)
{
    if (size <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(size);
    Write(format);
}

double TVorTextAttributes::GetPointSize() const
{
    // Rounds to the nearest half: 10.3 points double to 20.6, round to 21 and give 10.5.
    return std::round(Read().fontPointSize() * 2) / 2;
}

void TVorTextAttributes::SetPointSize(double points)
{
    // Rounding comes before the test, so 0.2 points round to 0 and are ignored, while 0.3 become
    // half a point.
    const double halves = std::round(points * 2) / 2;
    if (halves <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(halves);
    Write(format);
}

TFontPitch TVorTextAttributes::GetPitch() const
{
    // The same codes as AssignFont writes: 1 fixed, 2 variable. A missing property reads as 0 and
    // so as the default pitch.
    switch (Read().intProperty(RichFormat::FontPitch)) {
    case 1:
        return fpFixed;
    case 2:
        return fpVariable;
    default:
        return fpDefault;
    }
}

void TVorTextAttributes::SetPitch(TFontPitch)
{
    // The control keeps its pitch; AssignFont is the way to change it.
}

TSubscriptStyle TVorTextAttributes::GetSubscriptStyle() const
{
    switch (Read().verticalAlignment()) {
    case QTextCharFormat::AlignSubScript:
        return TSubscriptStyle::Subscript;
    case QTextCharFormat::AlignSuperScript:
        return TSubscriptStyle::Superscript;
    default:
        return TSubscriptStyle::None;
    }
}

void TVorTextAttributes::SetSubscriptStyle(TSubscriptStyle style)
{
    QTextCharFormat format;
    switch (style) {
    case TSubscriptStyle::Subscript:
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        break;
    case TSubscriptStyle::Superscript:
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        break;
    case TSubscriptStyle::None:
        // Normal is written out, since an empty format would merge nothing and leave a subscript
        // or superscript standing.
        format.setVerticalAlignment(QTextCharFormat::AlignNormal);
        break;
    }
    Write(format);
}

bool TVorTextAttributes::GetProtected() const
{
    return Read().boolProperty(RichFormat::Protected);
}

void TVorTextAttributes::SetProtected(bool value)
{
    QTextCharFormat format;
    format.setProperty(RichFormat::Protected, value);
    Write(format);
}

void TVorTextAttributes::AssignFont(const FontData &font)
{
    // Everything is gathered in one format, so the control merges and applies it once. A font
    // without a positive size leaves the size alone, and styles it lacks are switched off.
    QTextCharFormat format;
    SetFace(format, font.Name);
    if (font.Size > 0)
        format.setFontPointSize(font.Size);
    format.setFontWeight(font.IsBold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font.IsItalic());
    format.setFontUnderline(font.IsUnderline());
    format.setFontStrikeOut(font.IsStrikeOut());
    if (font.Color == clWindowText || font.Color == clDefault)
        format.setForeground(QBrush());
    else
        format.setForeground(ToQColor(ColorToRGB(font.Color)));
    format.setProperty(RichFormat::FontPitch, font.Pitch == fpFixed ? 1 : font.Pitch == fpVariable ? 2 : 0);
    format.setProperty(RichFormat::FontCharset, int(font.Charset));
    Write(format);
}

void TVorTextAttributes::Assign(const TVorTextAttributes &source)
{
    if (&source != this)
        Write(source.Read());
}

void TVorTextAttributes::AssignTo(FontData &font) const
{
    font.Color = GetColor();
    font.Name = GetName();
    font.Charset = GetCharset();
    font.Style = GetStyle();
    // The whole-point size goes out, so text of 10.5 points gives a font of 10.
    font.Size = GetSize();
    font.Pitch = GetPitch();
}

// --- TVorParaAttributes

QTextBlockFormat TVorParaAttributes::Read() const
{
    return m_owner->CurrentBlockFormat();
}

TAlignment TVorParaAttributes::GetAlignment() const
{
    return FromQtAlignment(Read().alignment());
}

void TVorParaAttributes::SetAlignment(TAlignment value)
{
    const Qt::Alignment align = ToQtAlignment(value);
    m_owner->ChangeParagraphs([align](QTextBlockFormat &format) { format.setAlignment(align); });
}

TNumberingStyle TVorParaAttributes::GetNumbering() const
{
    return m_owner->CurrentNumbering();
}

void TVorParaAttributes::SetNumbering(TNumberingStyle value)
{
    // GetLeftIndent answers for the first selected paragraph, and SetLeftIndent writes to all of
    // them while keeping where their first lines start.
    m_owner->SetParagraphNumbering(value);
    if (value == nsNone)
        SetLeftIndent(0);
    else if (GetLeftIndent() < 10)
        SetLeftIndent(10);
}

int TVorParaAttributes::GetFirstIndent() const
{
    const QTextBlockFormat format = Read();
    // The left margin places the other lines and the text indent moves the first one relative to
    // them, so their sum is where the first line starts: 600 and -400 twips give 200, or 10
    // points.
    return (Twips(format.leftMargin()) + Twips(format.textIndent())) / TwipsPerPoint;
}

void TVorParaAttributes::SetFirstIndent(int points)
{
    // The other lines keep their place relative to the first.
    m_owner->ChangeParagraphs([&](QTextBlockFormat &format) {
        // With a left indent of 20 points the offset is 400 twips; a new first indent of 10 gives
        // a start of 200, a margin of 600 and a text indent of -400.
        const int offset = -Twips(format.textIndent());
        const int start = points * TwipsPerPoint;
        format.setLeftMargin(Pixels(start + offset));
        format.setTextIndent(Pixels(-offset));
    });
}

int TVorParaAttributes::GetLeftIndent() const
{
    // A hanging paragraph has a negative text indent, so its sign is turned. A first line set in
    // further than the rest gives a negative answer.
    return -Twips(Read().textIndent()) / TwipsPerPoint;
}

void TVorParaAttributes::SetLeftIndent(int points)
{
    // The first line stays where it starts.
    m_owner->ChangeParagraphs([&](QTextBlockFormat &format) {
        // The start must be taken before either value is overwritten. From a start of 200 twips, a
        // left indent of 5 points gives a margin of 300 and a text indent of -100.
        const int start = Twips(format.leftMargin()) + Twips(format.textIndent());
        const int offset = points * TwipsPerPoint;
        format.setLeftMargin(Pixels(start + offset));
        format.setTextIndent(Pixels(-offset));
    });
}

int TVorParaAttributes::GetRightIndent() const
{
    return Twips(Read().rightMargin()) / TwipsPerPoint;
}

void TVorParaAttributes::SetRightIndent(int points)
{
    m_owner->ChangeParagraphs([&](QTextBlockFormat &format) { format.setRightMargin(Pixels(points * TwipsPerPoint)); });
}

int TVorParaAttributes::GetSpaceBefore() const
{
    return TwipsY(Read().topMargin()) / TwipsPerPoint;
}

void TVorParaAttributes::SetSpaceBefore(int points)
{
    // Negative spacing is raised to 0, here and in SetSpaceAfter.
    m_owner->ChangeParagraphs(
        [&](QTextBlockFormat &format) { format.setTopMargin(PixelsY(qMax(0, points) * TwipsPerPoint)); });
}

int TVorParaAttributes::GetSpaceAfter() const
{
    return TwipsY(Read().bottomMargin()) / TwipsPerPoint;
}

void TVorParaAttributes::SetSpaceAfter(int points)
{
    m_owner->ChangeParagraphs(
        [&](QTextBlockFormat &format) { format.setBottomMargin(PixelsY(qMax(0, points) * TwipsPerPoint)); });
}

int TVorParaAttributes::GetTab(int index) const
{
    const QList<QTextOption::Tab> tabs = Read().tabPositions();
    if (index < 0 || index >= tabs.size())
        return 0;
    return Twips(tabs[index].position) / TwipsPerPoint;
}

void TVorParaAttributes::SetTab(int index, int points)
{
    if (index < 0 || index >= MaxTabCount)
        return;
    m_owner->ChangeParagraphs([&](QTextBlockFormat &format) {
        QList<QTextOption::Tab> tabs = format.tabPositions();
        // Missing stops before the index are filled with left tabs at 0. With one stop set, index
        // 2 appends two and then places the third; an existing stop keeps its type, as only the
        // position changes.
        while (tabs.size() <= index)
            tabs.append(QTextOption::Tab(0, QTextOption::LeftTab));
        tabs[index].position = Pixels(points * TwipsPerPoint);
        format.setTabPositions(tabs);
    });
}

int TVorParaAttributes::GetTabCount() const
{
    return int(Read().tabPositions().size());
}

void TVorParaAttributes::SetTabCount(int count)
{
    // Held to the range 0 to 32: a count of -1 clears the stops, and 40 is cut to 32.
    count = qBound(0, count, MaxTabCount);
    m_owner->ChangeParagraphs([&](QTextBlockFormat &format) {
        QList<QTextOption::Tab> tabs = format.tabPositions();
        tabs.resize(count);
        format.setTabPositions(tabs);
    });
}

int TVorParaAttributes::GetLineSpacingRule() const
{
    const QTextBlockFormat format = Read();
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // Percentages are floating point, hence the fuzzy comparison. Only the exact presets get
        // rules 0 to 2; 125 per cent answers rule 5.
        if (qFuzzyCompare(format.lineHeight(), 100.0))
            return 0;
        if (qFuzzyCompare(format.lineHeight(), 150.0))
            return 1;
        if (qFuzzyCompare(format.lineHeight(), 200.0))
            return 2;
        return 5;
    case QTextBlockFormat::MinimumHeight:
        return 3;
    case QTextBlockFormat::FixedHeight:
        return 4;
    default:
        return 0;
    }
}

int TVorParaAttributes::GetLineSpacing() const
{
    const QTextBlockFormat format = Read();
    switch (GetLineSpacingRule()) {
    case 3:
    case 4:
        return TwipsY(format.lineHeight());
    case 5:
        // The reverse of rule 5 in SetLineSpacing: 125 per cent is 125 * 20 / 100 = 25.
        return qRound(format.lineHeight() * 20 / 100);
    default:
        return 0;
    }
}

void TVorParaAttributes::SetLineSpacing(int rule, int value)
{
    m_owner->ChangeParagraphs([&](QTextBlockFormat &format) {
        switch (rule) {
        case 1:
            format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
            break;
        case 2:
            format.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
            break;
        case 3:
            format.setLineHeight(PixelsY(qMax(0, value)), QTextBlockFormat::MinimumHeight);
            break;
        case 4:
            format.setLineHeight(PixelsY(qMax(0, value)), QTextBlockFormat::FixedHeight);
            break;
        case 5:
            // Twentieths of a line become per cent: 25 gives 125. A value of 30 gives 150, which
            // GetLineSpacingRule then answers as rule 1.
            format.setLineHeight(qMax(0, value) * 100.0 / 20, QTextBlockFormat::ProportionalHeight);
            break;
        default:
            format.setLineHeight(0, QTextBlockFormat::SingleHeight);
            break;
        }
    });
}

void TVorParaAttributes::Assign(const TVorParaAttributes &source)
{
    if (&source == this)
        return;
    // Both values are read before anything changes, because the source may belong to the same
    // control.
    const QTextBlockFormat from = source.Read();
    const TNumberingStyle numbering = source.GetNumbering();
    m_owner->ChangeParagraphs([&](QTextBlockFormat &format) {
        // The object index ties a paragraph to a list of its own document, so the copied one would
        // be wrong here. Each paragraph keeps its own until the numbering is set below.
        const int list = format.objectIndex();
        format = from;
        format.setObjectIndex(list);
    });
    // Goes to the control directly, because SetNumbering would also change the left indent that
    // was just copied.
    m_owner->SetParagraphNumbering(numbering);
}
