#include "richtext/RtfWriter.h"

#include "platform/text/AnsiText.h"
#include "richtext/RichFormat.h"
#include "richtext/RtfCodePage_p.h"
#include "richtext/RtfFields_p.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>

#include <cctype>
#include <vector>

namespace {

struct TFontKey
{
    QString Name;
    int Charset = RtfCodePage::DefaultCharset;
    int Pitch = 0;
    bool operator==(const TFontKey &) const = default;
};

// The character format of a run as RTF states it.
struct TRunProps
{
    int Font = 0;
    int HalfPoints = 24;
    bool Bold = false, Italic = false, Underline = false, Strike = false, Protect = false;
    QTextCharFormat::VerticalAlignment Vertical = QTextCharFormat::AlignNormal;
    int Fore = 0, Back = 0;
    bool operator==(const TRunProps &) const = default;
};

bool UsesCodePage936(int charset)
{
    return charset == RtfCodePage::GB2312Charset || charset == RtfCodePage::DefaultCharset;
}

// A list's text (a level's text, the texts around a number, a number as
// text) in characters that read the same in any code page: every character
// beyond printable ASCII as \uN, whose "?" \uc1 skips.
QByteArray ListText(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\\' || unit == u'{' || unit == u'}')
            out += '\\';
        if (unit >= 0x20 && unit < 0x7F)
            out += char(unit);
        else if (unit != 0)
            out += "\\u" + QByteArray::number(qint16(unit)) + '?';
    }
    return out;
}

// A destination group of a list's text: a space ends the word before the
// text where the text would otherwise go on with the word.
QByteArray ListTextGroup(const char *word, const QString &text)
{
    const QByteArray body = ListText(text);
    const bool delimit = !body.isEmpty() && (std::isalnum(uchar(body[0])) || body[0] == '-' || body[0] == ' ');
    return QByteArray("{\\") + word + (delimit ? " " : "") + body + '}';
}

class TRtfWriter
{
public:
    TRtfWriter(const QTextDocument &document, const TRtfWriteOptions &options)
        : m_doc(document), m_noObjects(options.NoObjects)
    {
        // Text without a property of its own takes it from here.
        const QFont font = document.defaultFont();
        m_base.setFontFamilies(QStringList{font.families().value(0, font.family())});
        m_base.setFontPointSize(font.pointSizeF() > 0 ? font.pointSizeF() : 12);
        m_base.setFontWeight(font.weight());
        m_base.setFontItalic(font.italic());
        m_base.setFontUnderline(font.underline());
        m_base.setFontStrikeOut(font.strikeOut());
        m_base.merge(options.DefaultFormat);
    }

    QByteArray Write();

private:
    TFontKey FontKeyOf(const QTextCharFormat &format) const;
    int FontIndex(const TFontKey &key);
    int ColorIndex(const QColor &color);
    TRunProps PropsOf(const QTextCharFormat &format);

    void Word(const char *word);
    void Word(const char *word, int param);
    // fontName: a name in the font table, where the words for tabs, breaks
    // and special spaces mean nothing and ";" ends the entry: those go as \uN.
    void Text(const QString &text, int charset, bool fontName = false);
    void Raw(const QByteArray &bytes);

    void WriteHeader();
    void WriteListTables();
    void WriteParagraphFormat(const QTextBlock &block);
    void WriteListText(const QTextBlock &block);
    void WriteRunChange(const TRunProps &props);
    void OpenLink(const QString &target);
    void CloseLink();
    QByteArray ParagraphFormat(const QTextBlock &block) const;
    // The lists, numbered and bulleted, in the order their first items
    // come, each its own list override (\ls 1 and up) in the list table.
    void AddList(const QTextBlock &block);

    const QTextDocument &m_doc;
    const bool m_noObjects;
    QTextCharFormat m_base;
    std::vector<TFontKey> m_fonts;
    std::vector<QRgb> m_colors; // colour table index - 1
    std::vector<const QTextList *> m_lists;
    QHash<const QTextList *, int> m_listNumbers; // list -> its \ls
    QByteArray m_out;
    bool m_pendingSpace = false; // a control word wants its delimiter before text
    TRunProps m_state;
    // The hyperlink field being written, and the format outside it, which
    // holds again once its group closes.
    QString m_link;
    TRunProps m_outsideLink;
};

// The target of an anchor, empty for text that is no link and for a target
// that no field instruction could carry back (an empty place: "#").
QString LinkOf(const QTextCharFormat &format)
{
    if (!format.isAnchor())
        return QString();
    const QString target = format.anchorHref();
    return RtfFields::HyperlinkTarget(RtfFields::HyperlinkInstruction(target)) == target ? target : QString();
}

TFontKey TRtfWriter::FontKeyOf(const QTextCharFormat &own) const
{
    QTextCharFormat format = m_base;
    format.merge(own);
    TFontKey key;
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty())
        key.Name = families.first();
    if (format.hasProperty(RichFormat::FontCharset))
        key.Charset = format.intProperty(RichFormat::FontCharset);
    if (format.hasProperty(RichFormat::FontPitch))
        key.Pitch = format.intProperty(RichFormat::FontPitch);
    return key;
}

int TRtfWriter::FontIndex(const TFontKey &key)
{
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == key)
            return int(i);
    m_fonts.push_back(key);
    return int(m_fonts.size()) - 1;
}

int TRtfWriter::ColorIndex(const QColor &color)
{
    const QRgb rgb = color.rgb() & 0xFFFFFF;
    for (size_t i = 0; i < m_colors.size(); ++i)
        if (m_colors[i] == rgb)
            return int(i) + 1;
    m_colors.push_back(rgb);
    return int(m_colors.size());
}

TRunProps TRtfWriter::PropsOf(const QTextCharFormat &own)
{
    QTextCharFormat format = m_base;
    format.merge(own);
    TRunProps props;
    props.Font = FontIndex(FontKeyOf(own));
    const double points = format.fontPointSize() > 0 ? format.fontPointSize() : 12;
    props.HalfPoints = qBound(2, qRound(points * 2), 3276);
    props.Bold = format.fontWeight() >= QFont::DemiBold;
    props.Italic = format.fontItalic();
    props.Underline = format.fontUnderline();
    props.Strike = format.fontStrikeOut();
    props.Protect = format.boolProperty(RichFormat::Protected);
    const QTextCharFormat::VerticalAlignment vertical = format.verticalAlignment();
    if (vertical == QTextCharFormat::AlignSuperScript || vertical == QTextCharFormat::AlignSubScript)
        props.Vertical = vertical;
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        props.Fore = ColorIndex(format.foreground().color());
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
        props.Back = ColorIndex(format.background().color());
    return props;
}

void TRtfWriter::Word(const char *word)
{
    m_out += '\\';
    m_out += word;
    m_pendingSpace = true;
}

void TRtfWriter::Word(const char *word, int param)
{
    m_out += '\\';
    m_out += word;
    m_out += QByteArray::number(param);
    m_pendingSpace = true;
}

void TRtfWriter::Raw(const QByteArray &bytes)
{
    m_out += bytes;
    m_pendingSpace = false;
}

void TRtfWriter::Text(const QString &text, int charset, bool fontName)
{
    if (text.isEmpty())
        return;
    QByteArray out;
    const bool ansi = UsesCodePage936(charset);
    auto unicode = [&](char16_t unit) {
        // \uN takes a signed 16-bit N; the "?" is the fallback that \uc1 skips.
        out += "\\u" + QByteArray::number(qint16(unit)) + '?';
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (fontName && (c == u';' || c == u'\t' || c == 0x2028 || c == 0x00A0 || c == 0x00AD || c == 0x2011)) {
            unicode(c);
            continue;
        }
        switch (c) {
        case u'\\':
            out += "\\\\";
            continue;
        case u'{':
            out += "\\{";
            continue;
        case u'}':
            out += "\\}";
            continue;
        case u'\t':
            out += "\\tab ";
            continue;
        case 0x2028:
            out += "\\line ";
            continue;
        case 0x00A0:
            out += "\\~";
            continue;
        case 0x00AD:
            out += "\\-";
            continue;
        case 0x2011:
            out += "\\_";
            continue;
        case 0xFFFC:
            continue; // an object character without its object
        case 0:
            continue; // no character: \u0 reads as nothing
        default:
            break;
        }
        // DEL goes as \uN too: as a byte, some code pages' decoders read
        // it as another control character.
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            continue;
        }
        if (ansi && c >= 0x80 && !QChar::isSurrogate(c)) {
            const QString one(QChar{c});
            const QByteArray bytes = ToAnsi(one);
            if (FromAnsi(bytes) == one) {
                for (char b : bytes) {
                    static const char hex[] = "0123456789abcdef";
                    out += "\\'";
                    out += hex[uchar(b) >> 4];
                    out += hex[uchar(b) & 15];
                }
                continue;
            }
        }
        unicode(c);
    }
    if (m_pendingSpace)
        m_out += ' ';
    m_out += out;
    m_pendingSpace = false;
}

void TRtfWriter::WriteRunChange(const TRunProps &p)
{
    const TRunProps &s = m_state;
    if (p.Font != s.Font)
        Word("f", p.Font);
    if (p.HalfPoints != s.HalfPoints)
        Word("fs", p.HalfPoints);
    if (p.Bold != s.Bold)
        p.Bold ? Word("b") : Word("b", 0);
    if (p.Italic != s.Italic)
        p.Italic ? Word("i") : Word("i", 0);
    if (p.Underline != s.Underline)
        p.Underline ? Word("ul") : Word("ulnone");
    if (p.Strike != s.Strike)
        p.Strike ? Word("strike") : Word("strike", 0);
    if (p.Vertical != s.Vertical) {
        if (p.Vertical == QTextCharFormat::AlignSuperScript)
            Word("super");
        else if (p.Vertical == QTextCharFormat::AlignSubScript)
            Word("sub");
        else
            Word("nosupersub");
    }
    if (p.Fore != s.Fore)
        Word("cf", p.Fore);
    if (p.Back != s.Back)
        Word("highlight", p.Back);
    if (p.Protect != s.Protect)
        p.Protect ? Word("protect") : Word("protect", 0);
    m_state = p;
}

void TRtfWriter::OpenLink(const QString &target)
{
    Raw("{\\field{\\*\\fldinst ");
    // Every character beyond printable ASCII as \uN: inside an instruction
    // the words for tabs, breaks and special spaces would mean nothing.
    QByteArray instruction;
    for (const QChar c : RtfFields::HyperlinkInstruction(target)) {
        const char16_t unit = c.unicode();
        if (unit == u'\\' || unit == u'{' || unit == u'}')
            instruction += '\\';
        if (unit >= 0x20 && unit < 0x7F)
            instruction += char(unit);
        else if (unit != 0)
            instruction += "\\u" + QByteArray::number(qint16(unit)) + '?';
    }
    Raw(instruction);
    Raw("}{\\fldrslt");
    m_pendingSpace = true;
    m_link = target;
    m_outsideLink = m_state;
}

void TRtfWriter::CloseLink()
{
    if (m_link.isEmpty())
        return;
    Raw("}}");
    m_link.clear();
    m_state = m_outsideLink;
}

QByteArray TRtfWriter::ParagraphFormat(const QTextBlock &block) const
{
    const QTextBlockFormat format = block.blockFormat();
    QByteArray out;
    auto word = [&](const char *w, int param) { out += '\\' + QByteArray(w) + QByteArray::number(param); };
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignJustify)
        out += "\\qj";
    else if (align & Qt::AlignHCenter)
        out += "\\qc";
    else if (align & (Qt::AlignRight | Qt::AlignTrailing))
        out += "\\qr";
    if (const int li = RichFormat::PixelsToTwipsX(format.leftMargin()))
        word("li", li);
    if (const int ri = RichFormat::PixelsToTwipsX(format.rightMargin()))
        word("ri", ri);
    if (const int fi = RichFormat::PixelsToTwipsX(format.textIndent()))
        word("fi", fi);
    if (const int sb = RichFormat::PixelsToTwipsY(format.topMargin()))
        word("sb", sb);
    if (const int sa = RichFormat::PixelsToTwipsY(format.bottomMargin()))
        word("sa", sa);
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        word("sl", qRound(format.lineHeight() * 240 / 100));
        word("slmult", 1);
        break;
    case QTextBlockFormat::MinimumHeight:
        word("sl", RichFormat::PixelsToTwipsY(format.lineHeight()));
        word("slmult", 0);
        break;
    case QTextBlockFormat::FixedHeight:
        word("sl", -RichFormat::PixelsToTwipsY(format.lineHeight()));
        word("slmult", 0);
        break;
    default:
        break;
    }
    for (const QTextOption::Tab &tab : format.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            out += "\\tqr";
        else if (tab.type == QTextOption::CenterTab)
            out += "\\tqc";
        else if (tab.type == QTextOption::DelimiterTab)
            out += "\\tqdec";
        word("tx", RichFormat::PixelsToTwipsX(tab.position));
    }
    const TNumberingStyle numbering = RichFormat::NumberingOf(block);
    if (numbering == nsNone)
        return out;
    // \pn says as much as readers without list tables take in; the list
    // table, after it so that readers which take the last word take it,
    // keeps the list apart from the others, with its level and start.
    const QTextList &list = *block.textList();
    if (numbering == nsBullet) {
        out += "{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\u8226?}}";
        word("ls", m_listNumbers.value(&list));
        word("ilvl", RichFormat::ListLevel(list));
        return out;
    }
    out += "{\\*\\pn\\pnlvlbody\\pnindent0";
    word("pnstart", RichFormat::ListStart(list));
    switch (numbering) {
    case nsLoCaseLetter:
        out += "\\pnlcltr";
        break;
    case nsUpCaseLetter:
        out += "\\pnucltr";
        break;
    case nsLoCaseRoman:
        out += "\\pnlcrm";
        break;
    case nsUpCaseRoman:
        out += "\\pnucrm";
        break;
    default:
        out += "\\pndec";
        break;
    }
    // The texts around the number: a full stop after it unless the list
    // says otherwise.
    const RichFormat::TNumberAffixes affixes = RichFormat::NumberAffixes(list);
    if (!affixes.Before.isEmpty())
        out += ListTextGroup("pntxtb", affixes.Before);
    if (!affixes.After.isEmpty())
        out += ListTextGroup("pntxta", affixes.After);
    out += '}';
    word("ls", m_listNumbers.value(&list));
    word("ilvl", RichFormat::ListLevel(list));
    return out;
}

void TRtfWriter::AddList(const QTextBlock &block)
{
    const TNumberingStyle numbering = RichFormat::NumberingOf(block);
    if (numbering == nsNone || m_listNumbers.contains(block.textList()))
        return;
    m_lists.push_back(block.textList());
    m_listNumbers.insert(block.textList(), int(m_lists.size()));
}

// A byte as RTF's hexadecimal escape.
QByteArray HexByte(int byte)
{
    static const char hex[] = "0123456789abcdef";
    return QByteArray("\\'") + hex[(byte >> 4) & 15] + hex[byte & 15];
}

// The list level format (\levelnfc) of a numbering style.
int LevelFormatOf(TNumberingStyle style)
{
    switch (style) {
    case nsUpCaseRoman:
        return 1;
    case nsLoCaseRoman:
        return 2;
    case nsUpCaseLetter:
        return 3;
    case nsLoCaseLetter:
        return 4;
    default:
        return 0;
    }
}

// One list definition and one override per list. A list at level L of an
// outline states the levels above it as plain numbers, or bullets for a
// bulleted list; its own level shows its number between the list's texts
// ("c.", "(c)"), as the list's items do, or its bullet. A level's text is
// its length in characters (one byte: the affixes are fitted to it), the
// characters, in which the byte L stands for the number, and a ";".
void TRtfWriter::WriteListTables()
{
    if (m_lists.empty())
        return;
    m_out += "{\\*\\listtable";
    for (size_t i = 0; i < m_lists.size(); ++i) {
        const QTextList &list = *m_lists[i];
        const QByteArray id = QByteArray::number(qsizetype(i + 1));
        const int level = RichFormat::ListLevel(list);
        const bool bullets = RichFormat::NumberingOf(list.item(0)) == nsBullet;
        m_out += "\r\n{\\list\\listtemplateid" + id;
        for (int l = 0; l <= level; ++l) {
            if (bullets) {
                m_out += "{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u8226?;}{\\levelnumbers;}}";
                continue;
            }
            const bool own = l == level;
            const int format = own ? LevelFormatOf(RichFormat::NumberingOf(list.item(0))) : 0;
            const int start = own ? RichFormat::ListStart(list) : 1;
            const RichFormat::TNumberAffixes affixes = own ? RichFormat::NumberAffixes(list) : RichFormat::TNumberAffixes();
            m_out += "{\\listlevel\\levelnfc" + QByteArray::number(format) + "\\levelstartat" +
                     QByteArray::number(start) + "{\\leveltext" +
                     HexByte(int(affixes.Before.size() + 1 + affixes.After.size())) + ListText(affixes.Before) +
                     HexByte(l) + ListText(affixes.After) + ";}{\\levelnumbers" +
                     HexByte(int(affixes.Before.size() + 1)) + ";}}";
        }
        m_out += "\\listid" + id + '}';
    }
    m_out += "}\r\n{\\*\\listoverridetable";
    for (size_t i = 0; i < m_lists.size(); ++i) {
        const QByteArray id = QByteArray::number(qsizetype(i + 1));
        m_out += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + '}';
    }
    m_out += "}\r\n";
}

// The number or bullet as plain text, for readers that know no \pn.
void TRtfWriter::WriteListText(const QTextBlock &block)
{
    const TNumberingStyle style = RichFormat::NumberingOf(block);
    if (style == nsNone)
        return;
    const QByteArray text = style == nsBullet ? QByteArray("\\u8226?") : ListText(RichFormat::ItemText(block));
    Raw("{\\pntext " + text + "\\tab}");
}

void TRtfWriter::WriteHeader()
{
    m_out += "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1{\\fonttbl";
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        const TFontKey &font = m_fonts[i];
        m_out += "{\\f" + QByteArray::number(qsizetype(i)) + "\\fnil";
        if (font.Pitch)
            m_out += "\\fprq" + QByteArray::number(font.Pitch);
        m_out += "\\fcharset" + QByteArray::number(font.Charset);
        m_pendingSpace = true;
        Text(font.Name, font.Charset, true);
        m_out += ";}";
    }
    m_out += "}\r\n{\\colortbl ;";
    for (QRgb rgb : m_colors)
        m_out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) + "\\blue" +
                 QByteArray::number(qBlue(rgb)) + ';';
    m_out += "}\r\n";
    WriteListTables();
    m_pendingSpace = false;
}

QByteArray TRtfWriter::Write()
{
    // The tables come first in the file but are built from the text: the
    // default font is \f0, then fonts and colours in order of use.
    FontIndex(FontKeyOf(QTextCharFormat()));
    for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (!RichFormat::IsObject(it.fragment().charFormat()))
                PropsOf(it.fragment().charFormat());
        if (block.length() <= 1)
            PropsOf(block.charFormat());
        AddList(block);
    }
    WriteHeader();

    QByteArray paragraph;
    bool first = true;
    for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next()) {
        const QByteArray format = ParagraphFormat(block);
        if (first || format != paragraph) {
            Word("pard");
            if (!format.isEmpty()) {
                Raw(format);
                m_pendingSpace = !format.endsWith('}');
            }
            paragraph = format;
            first = false;
        }
        WriteListText(block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat charFormat = fragment.charFormat();
            if (RichFormat::IsObject(charFormat) && m_noObjects)
                continue;
            const QString link = LinkOf(charFormat);
            if (link != m_link) {
                CloseLink();
                if (!link.isEmpty())
                    OpenLink(link);
            }
            if (RichFormat::IsObject(charFormat)) {
                const QByteArray group = charFormat.property(RichFormat::ObjectGroup).toByteArray();
                for (qsizetype i = 0; i < fragment.length(); ++i)
                    Raw(group);
                continue;
            }
            WriteRunChange(PropsOf(charFormat));
            Text(fragment.text(), m_fonts[size_t(m_state.Font)].Charset);
        }
        CloseLink(); // a paragraph mark is no part of a link
        if (block.length() <= 1)
            WriteRunChange(PropsOf(block.charFormat())); // keeps an empty line's height
        Raw("\\par\r\n");
    }
    m_out += '}';
    return m_out;
}

} // namespace

QByteArray WriteRtf(const QTextDocument &document, const TRtfWriteOptions &options)
{
    const int length = document.characterCount() - 1;
    const int start = qBound(0, options.Start, length);
    const int end = options.End < 0 ? length : qBound(start, options.End, length);
    if (start == 0 && end == length)
        return TRtfWriter(document, options).Write();

    // Part of the document: its fragment, as a document of its own.
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    QTextDocument part;
    part.setDefaultFont(document.defaultFont());
    QTextCursor(&part).insertFragment(cursor.selection());
    return TRtfWriter(part, options).Write();
}
