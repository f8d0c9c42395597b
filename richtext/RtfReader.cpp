#include "richtext/RtfReader.h"

#include "platform/fonts/FontMapper.h"
#include "richtext/LayoutBound.h"
#include "richtext/RichFormat.h"
#include "richtext/RichObjects.h"
#include "richtext/RtfCodePage_p.h"
#include "richtext/RtfFields_p.h"
#include "richtext/RtfKeywords_p.h"
#include "richtext/RtfLexer_p.h"

#include <QHash>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <optional>
#include <utility>
#include <vector>

namespace {

// Groups nested deeper than this are skipped whole: real documents stay far
// below it, and the state stack stays small whatever the input.
constexpr int MaxDepth = 200;
// Rich edit keeps at most 32 tab stops per paragraph.
constexpr int MaxTabs = 32;
// Lengths in twips are kept within 22 inches either way.
constexpr int MaxTwips = 31680;
constexpr int MaxListLevels = 9;
// Font sizes run to 1638 points, as rich edit allows.
constexpr int MaxHalfPoints = 3276;

int ClampTwips(int value)
{
    return qBound(-MaxTwips, value, MaxTwips);
}

// The UTF-16 unit of \uN: N is a signed 16-bit number, and a larger one
// counts modulo 65536 as rich edit takes it. 0 is no character.
char16_t UnitOf(const TRtfLexer::TToken &token)
{
    return token.HasParam ? char16_t(token.Param) : u'\0';
}

// NumberingText is the text before or after a \pn number, LevelText a list
// level's text.
enum class TDest {
    Text,
    FontTable,
    ColorTable,
    ListTable,
    LevelText,
    ListOverrideTable,
    Numbering,
    NumberingText,
    FieldInstruction
};

// The kind of text that \loch, \hich and \dbch announce; after \dbch the
// associated words (\af, \afs, \ab, \ai) give the East Asian characters'
// format.
enum class TTextKind : quint8 { LowAnsi, HighAnsi, DoubleByte };

struct TCharState
{
    int Font = -1; // -1: the document's default font
    int HalfPoints = 24;
    bool Bold = false, Italic = false, Underline = false, Strike = false, Protect = false;
    QTextCharFormat::VerticalAlignment Vertical = QTextCharFormat::AlignNormal;
    int Fore = 0, Back = 0; // colour table indexes; 0 is automatic
    // East Asian characters: font, size, bold and italic of their own where
    // given (-1: as the other characters).
    int AsianFont = -1, AsianHalfPoints = -1;
    qint8 AsianBold = -1, AsianItalic = -1;
    TTextKind Kind = TTextKind::LowAnsi;
    bool RightToLeft = false; // \rtlch: associated words are for right-to-left text
    int Link = 0;             // 1 + index of the hyperlink target; 0 none
    bool HasAsianFormat() const
    {
        return AsianFont >= 0 || AsianHalfPoints >= 0 || AsianBold >= 0 || AsianItalic >= 0;
    }
    bool operator==(const TCharState &) const = default;
};

// Which characters take the East Asian format: ideographs, kana, hangul,
// bopomofo, CJK punctuation and full-width forms. Spaces, punctuation and
// symbols elsewhere are neutral and go with the characters around them.
enum class TScriptClass : quint8 { Other, Asian, Neutral };

TScriptClass ScriptClassOf(char32_t c)
{
    static const char32_t asian[][2] = {
        {0x1100, 0x11FF}, {0x2E80, 0x2FDF}, {0x2FF0, 0x31FF}, {0x3200, 0x4DBF},  {0x4E00, 0x9FFF},
        {0xA000, 0xA4CF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F},  {0xFF00, 0xFFEF},
        {0x20000, 0x3FFFF},
    };
    for (const auto &range : asian)
        if (c >= range[0] && c <= range[1])
            return TScriptClass::Asian;
    const QChar::Category category = QChar::category(c);
    switch (category) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return TScriptClass::Neutral;
    default:
        return TScriptClass::Other;
    }
}

struct TTab
{
    int Position; // twips
    QTextOption::TabType Type;
};

struct TParaState
{
    Qt::Alignment Align = Qt::AlignLeft;
    int Li = 0, Ri = 0, Fi = 0, Sb = 0, Sa = 0, Sl = 0;
    bool SlMult = false;
    std::vector<TTab> Tabs;
    QTextOption::TabType NextTabType = QTextOption::LeftTab;
    TNumberingStyle Numbering = nsNone; // of \pn
    int NumberingStart = 1;              // \pnstart
    bool NumberingGoesOn = false;        // \pnlvlcont: unnumbered, within the numbering
    std::optional<QString> NumberBefore, NumberAfter; // \pntxtb, \pntxta
    int ListOverride = 0;                // \ls: numbering from the list table
    int Level = 0;
};

struct TGroup
{
    TCharState Char;
    TParaState Para;
    int Uc = 1;
    TDest Dest = TDest::Text;
    int NumberingOwner = -1; // for \pn: the group whose paragraph it numbers
    bool NumberingAfter = false; // for its texts: the text after the number (\pntxta)
    bool IsField = false;    // a \field group: its instruction may give the result a link
};

struct TFontEntry
{
    QString Name;
    int Charset = -1; // -1: not given
    int Pitch = 0;
};

struct TListLevel
{
    int Format = 0; // \levelnfc
    int Start = 1;  // \levelstartat
    // \leveltext: characters 0 to 8 stand for the numbers of those levels.
    std::optional<QString> Text;
};

struct TListDef
{
    std::vector<TListLevel> Levels;
};

// How a paragraph is numbered: the style, the level of an outline, the
// number its list starts at, and the family of lists it belongs to.
struct TParaNumbering
{
    TNumberingStyle Style = nsNone;
    int Level = 0;
    int Start = 1;
    int Family = -1;
    RichFormat::TNumberAffixes Affixes;
};

// The family of \pn numbering, and that of the list overrides the tables
// do not describe; a list override's own family is its \ls number, 1 or
// more.
constexpr int PnFamily = 0;
constexpr int UnknownListFamily = -1;

// The list a family numbers a level with now, and the style and start the
// text asked for when it began.
struct TListRun
{
    QPointer<QTextList> List;
    TNumberingStyle Style = nsNone;
    int Start = 1;
    RichFormat::TNumberAffixes Affixes;
};

// A family's run at a level.
qint64 RunKey(int family, int level)
{
    return qint64(family) * MaxListLevels + level;
}

TNumberingStyle StyleOfLevelFormat(int nfc)
{
    switch (nfc) {
    case 0:
        return nsArabicNumbers;
    case 1:
        return nsUpCaseRoman;
    case 2:
        return nsLoCaseRoman;
    case 3:
        return nsUpCaseLetter;
    case 4:
        return nsLoCaseLetter;
    case 255:
        return nsNone;
    case 23:
        return nsBullet;
    default:
        // Word's other number formats (Chinese counting, circled numbers...)
        // come closest as plain numbers.
        return nsArabicNumbers;
    }
}

class TRtfReader
{
public:
    TRtfReader(QByteArrayView data, QTextCursor &cursor) : m_lexer(data), m_data(data), m_cursor(cursor) {}

    void Run();

private:
    TGroup &Top() { return m_stack.back(); }
    void OpenGroup(qsizetype start);
    void CloseGroup();
    void OnWord(const TRtfLexer::TToken &token);
    void OnTextWord(TKeyword keyword, const TRtfLexer::TToken &token);
    void OnSymbol(uchar symbol);
    void OnText(QByteArrayView bytes);
    void OnHex(uchar byte);

    // Text of the document: bytes wait in the run until the format changes,
    // so that a character split over \'hh and a plain byte decodes whole.
    void AppendBytes(QByteArrayView bytes);
    void AppendChar(QChar c);
    void FlushRun();
    void EnsureBlock();
    void EndParagraph();
    void ApplyParagraph();
    void InsertObjectGroup(QByteArrayView group, bool alternate);

    QTextCharFormat FormatOf(const TCharState &state);
    // The format of the state's East Asian characters.
    QTextCharFormat AsianFormatOf(const TCharState &state);
    QTextCharFormat MakeFormat(const TCharState &state, bool asian) const;
    void InsertRunText(const QString &text, const TCharState &state);
    int CodePageOf(const TCharState &state) const;
    TParaNumbering NumberingOf(const TParaState &para) const;
    RichFormat::TNumberAffixes AffixesOf(const std::vector<TListLevel> &levels, int level, int family) const;
    void Number(QTextBlock block, const TParaNumbering &numbering, bool numberingGoesOn);

    void EndFontEntry();
    void EndColorEntry();
    void EndFieldInstruction();
    // The text of a list level or of a \pn number being read.
    void AppendDestinationBytes(QByteArrayView bytes);
    void AppendDestinationChar(QChar c);
    // Nothing of the level text being read came yet: its length comes next.
    bool AtLevelTextStart() const { return m_destinationText.isEmpty() && m_destinationBytes.isEmpty(); }
    QString TakeDestinationText();
    void EndLevelText();
    void EndNumberingText(const TGroup &group);

    TRtfLexer m_lexer;
    QByteArrayView m_data;
    QTextCursor &m_cursor;
    std::vector<TGroup> m_stack;
    int m_skippedDepth = 0;
    int m_skip = 0; // characters of a \uN fallback still to skip
    bool m_done = false;

    int m_codePage = RtfCodePage::Default;
    int m_defaultFont = -1;
    QHash<int, TFontEntry> m_fonts;
    std::vector<std::optional<QColor>> m_colors;
    std::vector<TListDef> m_lists;
    // Numbering goes on within a family (RunKey): in a list override's
    // lists across the paragraphs between them, in \pn numbering while
    // paragraphs follow one another.
    QHash<qint64, TListRun> m_runs;
    QHash<int, int> m_listById;  // \listid -> index in m_lists
    QHash<int, int> m_overrides; // \ls -> \listid

    // The font table entry being read.
    int m_fontNumber = -1;
    TFontEntry m_fontEntry;
    QByteArray m_fontNameBytes;
    QString m_fontName;
    // The colour table entry being read.
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorGiven = false;
    // The list override being read.
    int m_overrideList = 0, m_overrideNumber = 0;
    // The text of a list level or of a \pn number being read.
    QByteArray m_destinationBytes;
    QString m_destinationText;
    // The field instruction being read, and the hyperlink targets so far.
    QByteArray m_fieldBytes;
    QString m_fieldText;
    QStringList m_links;
    QHash<QString, int> m_linkNumbers; // target -> 1 + its index in m_links

    TCharState m_runState;
    QByteArray m_runBytes;
    QString m_runText;
    bool m_pendingBlock = false; // a \par was read; the next content opens a paragraph
    // A paragraph is opened with the formats the one before it ended with,
    // which it mostly ends with too: they are set again only when they
    // differ. Unknown for the paragraph the reading begins in.
    QTextBlockFormat m_lastBlockFormat;
    std::optional<std::pair<QTextBlockFormat, QTextCharFormat>> m_openedWith;

    std::optional<TCharState> m_cachedState, m_cachedAsianState;
    QTextCharFormat m_cachedFormat, m_cachedAsianFormat;
};

void TRtfReader::Run()
{
    m_stack.reserve(MaxDepth + 1);
    m_stack.emplace_back();
    // The first token is the "{" of "{\rtf": it is the root group itself.
    TRtfLexer::TToken first = m_lexer.Next();
    Q_ASSERT(first.Kind == TRtfLexer::TKind::GroupOpen);
    while (!m_done) {
        const TRtfLexer::TToken token = m_lexer.Next();
        if (m_skip > 0) {
            // The fallback of a \uN: plain characters, \'hh and control words
            // count one each; a brace ends it.
            if (token.Kind == TRtfLexer::TKind::Text) {
                const qsizetype skipped = qMin<qsizetype>(m_skip, token.Text.size());
                m_skip -= int(skipped);
                if (skipped < token.Text.size())
                    OnText(token.Text.sliced(skipped));
                continue;
            }
            if (token.Kind == TRtfLexer::TKind::Hex || token.Kind == TRtfLexer::TKind::Word ||
                token.Kind == TRtfLexer::TKind::Symbol || token.Kind == TRtfLexer::TKind::Binary) {
                --m_skip;
                continue;
            }
            m_skip = 0;
        }
        switch (token.Kind) {
        case TRtfLexer::TKind::End:
            m_done = true;
            break;
        case TRtfLexer::TKind::GroupOpen:
            OpenGroup(token.Start);
            break;
        case TRtfLexer::TKind::GroupClose:
            CloseGroup();
            break;
        case TRtfLexer::TKind::Word:
            OnWord(token);
            break;
        case TRtfLexer::TKind::Symbol:
            OnSymbol(token.Byte);
            break;
        case TRtfLexer::TKind::Hex:
            OnHex(token.Byte);
            break;
        case TRtfLexer::TKind::Text:
            OnText(token.Text);
            break;
        case TRtfLexer::TKind::Binary:
            break; // binary data outside a picture means nothing to the text
        }
    }
    FlushRun();
    // A \par at the very end closes the last paragraph; it opens none.
    if (!m_pendingBlock) {
        EnsureBlock();
        ApplyParagraph();
    }
}

void TRtfReader::OpenGroup(qsizetype start)
{
    // Peek at the group's first word to know what it is.
    TRtfLexer peek = m_lexer;
    TRtfLexer::TToken token = peek.Next();
    bool starred = false;
    if (token.Kind == TRtfLexer::TKind::Symbol && token.Byte == '*') {
        starred = true;
        token = peek.Next();
    }
    const TDest dest = Top().Dest;
    TKeyword keyword = TKeyword::Unknown;
    if (token.Kind == TRtfLexer::TKind::Word)
        keyword = KeywordOf(token.Name);

    if (keyword == TKeyword::Opaque || keyword == TKeyword::Nonshppict) {
        const bool closed = m_lexer.SkipGroup();
        // A group cut off by the end of the data is damaged: it would swallow
        // whatever follows it when written back, so it is dropped.
        if (closed && dest == TDest::Text)
            InsertObjectGroup(m_data.sliced(start, m_lexer.Position() - start), keyword == TKeyword::Nonshppict);
        return;
    }
    const bool known = keyword == TKeyword::Fonttbl || keyword == TKeyword::Colortbl ||
                       keyword == TKeyword::Listtable || keyword == TKeyword::Listoverridetable ||
                       keyword == TKeyword::Pn || (keyword == TKeyword::Fldinst && dest == TDest::Text);
    // A list level's text belongs in the list table, the texts around a
    // number in a \pn group; anywhere else they mean nothing.
    const bool misplaced = (keyword == TKeyword::Leveltext && dest != TDest::ListTable) ||
                           ((keyword == TKeyword::Pntxtb || keyword == TKeyword::Pntxta) && dest != TDest::Numbering);
    if (keyword == TKeyword::Skip || misplaced || (starred && !known) || int(m_stack.size()) > MaxDepth) {
        m_lexer.SkipGroup();
        return;
    }
    // The group's keyword is read again as a word (and "\*" as a symbol),
    // where it means nothing more.
    TGroup group = Top();
    group.IsField = keyword == TKeyword::Field;
    switch (keyword) {
    case TKeyword::Fldinst:
        if (dest == TDest::Text) {
            group.Dest = TDest::FieldInstruction;
            m_fieldBytes.clear();
            m_fieldText.clear();
        }
        break;
    case TKeyword::Fonttbl:
        group.Dest = TDest::FontTable;
        break;
    case TKeyword::Colortbl:
        group.Dest = TDest::ColorTable;
        m_colors.clear();
        break;
    case TKeyword::Listtable:
        group.Dest = TDest::ListTable;
        break;
    case TKeyword::Listoverridetable:
        group.Dest = TDest::ListOverrideTable;
        break;
    case TKeyword::Pn:
        if (dest == TDest::Text) {
            group.Dest = TDest::Numbering;
            group.NumberingOwner = int(m_stack.size()) - 1;
            // A \pn group says all there is of its number's texts.
            Top().Para.NumberBefore.reset();
            Top().Para.NumberAfter.reset();
        }
        break;
    case TKeyword::Leveltext:
    case TKeyword::Pntxtb:
    case TKeyword::Pntxta:
        group.Dest = keyword == TKeyword::Leveltext ? TDest::LevelText : TDest::NumberingText;
        group.NumberingAfter = keyword == TKeyword::Pntxta;
        m_destinationBytes.clear();
        m_destinationText.clear();
        break;
    default:
        break;
    }
    m_stack.push_back(std::move(group));
}

void TRtfReader::CloseGroup()
{
    const TDest dest = Top().Dest;
    const TDest outer = m_stack.size() >= 2 ? m_stack[m_stack.size() - 2].Dest : TDest::Text;
    if (dest == TDest::FontTable)
        EndFontEntry();
    if (dest == TDest::FieldInstruction && m_stack.size() >= 2 && outer != TDest::FieldInstruction)
        EndFieldInstruction();
    if (dest == TDest::LevelText && outer != TDest::LevelText)
        EndLevelText();
    if (dest == TDest::NumberingText && outer != TDest::NumberingText)
        EndNumberingText(Top());
    if (m_stack.size() <= 1) {
        m_done = true; // the root group is closed: the document ends
        return;
    }
    m_stack.pop_back();
}

void TRtfReader::OnWord(const TRtfLexer::TToken &token)
{
    const TKeyword keyword = KeywordOf(token.Name);
    const int param = token.Param;
    TGroup &group = Top();
    // Document properties, wherever they stand.
    switch (keyword) {
    case TKeyword::Ansicpg:
        if (param > 0)
            m_codePage = param;
        return;
    case TKeyword::Deff:
        m_defaultFont = param;
        m_cachedState.reset();
        m_cachedAsianState.reset();
        return;
    case TKeyword::Uc:
        group.Uc = qBound(0, param, 10);
        return;
    default:
        break;
    }

    switch (group.Dest) {
    case TDest::FontTable:
        switch (keyword) {
        case TKeyword::F:
            EndFontEntry();
            m_fontNumber = param;
            break;
        case TKeyword::Fcharset:
            m_fontEntry.Charset = qBound(0, param, 255);
            break;
        case TKeyword::Fprq:
            m_fontEntry.Pitch = qBound(0, param, 2);
            break;
        case TKeyword::U:
            m_fontName += RtfCodePage::Decode(m_fontNameBytes, RtfCodePage::OfCharset(m_fontEntry.Charset, m_codePage));
            m_fontNameBytes.clear();
            if (token.HasParam && param != 0)
                m_fontName += QChar(char16_t(param < 0 ? param + 65536 : param));
            m_skip = group.Uc;
            break;
        default:
            break;
        }
        return;
    case TDest::ColorTable:
        if (keyword == TKeyword::Red) {
            m_red = qBound(0, param, 255);
            m_colorGiven = true;
        } else if (keyword == TKeyword::Green) {
            m_green = qBound(0, param, 255);
            m_colorGiven = true;
        } else if (keyword == TKeyword::Blue) {
            m_blue = qBound(0, param, 255);
            m_colorGiven = true;
        }
        return;
    case TDest::ListTable:
        if (keyword == TKeyword::List) {
            m_lists.emplace_back();
        } else if (keyword == TKeyword::Listlevel) {
            if (!m_lists.empty() && m_lists.back().Levels.size() < MaxListLevels)
                m_lists.back().Levels.emplace_back();
        } else if (keyword == TKeyword::Levelnfc) {
            if (!m_lists.empty() && !m_lists.back().Levels.empty())
                m_lists.back().Levels.back().Format = param;
        } else if (keyword == TKeyword::Levelstartat) {
            if (!m_lists.empty() && !m_lists.back().Levels.empty())
                m_lists.back().Levels.back().Start = qBound(0, param, RichFormat::MaxListStart);
        } else if (keyword == TKeyword::Listid) {
            if (!m_lists.empty())
                m_listById.insert(param, int(m_lists.size()) - 1);
        }
        return;
    case TDest::ListOverrideTable:
        if (keyword == TKeyword::Listoverride) {
            m_overrideList = 0;
            m_overrideNumber = 0;
        } else if (keyword == TKeyword::Listid) {
            m_overrideList = param;
            if (m_overrideNumber > 0)
                m_overrides.insert(m_overrideNumber, m_overrideList);
        } else if (keyword == TKeyword::Ls) {
            m_overrideNumber = param;
            m_overrides.insert(m_overrideNumber, m_overrideList);
        }
        return;
    case TDest::Numbering: {
        if (group.NumberingOwner < 0 || group.NumberingOwner >= int(m_stack.size()))
            return;
        TParaState &para = m_stack[size_t(group.NumberingOwner)].Para;
        const bool numbered = para.Numbering != nsNone && para.Numbering != nsBullet;
        switch (keyword) {
        case TKeyword::Pnlvlblt:
            para.Numbering = nsBullet;
            para.NumberingGoesOn = false;
            break;
        case TKeyword::Pnlvlbody:
            if (!numbered)
                para.Numbering = nsArabicNumbers;
            para.NumberingGoesOn = false;
            break;
        case TKeyword::Pnlvlcont:
            para.Numbering = nsNone;
            para.NumberingGoesOn = true;
            break;
        case TKeyword::Pnstart:
            para.NumberingStart = qBound(0, param, RichFormat::MaxListStart);
            break;
        case TKeyword::Pndec:
            if (para.Numbering != nsBullet)
                para.Numbering = nsArabicNumbers;
            break;
        case TKeyword::Pnucltr:
            if (para.Numbering != nsBullet)
                para.Numbering = nsUpCaseLetter;
            break;
        case TKeyword::Pnlcltr:
            if (para.Numbering != nsBullet)
                para.Numbering = nsLoCaseLetter;
            break;
        case TKeyword::Pnucrm:
            if (para.Numbering != nsBullet)
                para.Numbering = nsUpCaseRoman;
            break;
        case TKeyword::Pnlcrm:
            if (para.Numbering != nsBullet)
                para.Numbering = nsLoCaseRoman;
            break;
        default:
            break;
        }
        return;
    }
    case TDest::FieldInstruction:
        if (keyword == TKeyword::U) {
            m_fieldText += RtfCodePage::Decode(m_fieldBytes, CodePageOf(group.Char));
            m_fieldBytes.clear();
            if (const char16_t unit = UnitOf(token))
                m_fieldText += QChar(unit);
            m_skip = group.Uc;
        }
        return;
    case TDest::LevelText:
    case TDest::NumberingText:
        if (keyword == TKeyword::U) {
            if (const char16_t unit = UnitOf(token))
                AppendDestinationChar(QChar(unit));
            m_skip = group.Uc;
        }
        return;
    case TDest::Text:
        OnTextWord(keyword, token);
        return;
    }
}

void TRtfReader::OnTextWord(TKeyword keyword, const TRtfLexer::TToken &token)
{
    TGroup &group = Top();
    TCharState &chr = group.Char;
    TParaState &para = group.Para;
    const int param = token.Param;
    const bool on = !token.HasParam || param != 0;
    switch (keyword) {
    // character format
    case TKeyword::Plain:
        chr = TCharState();
        break;
    case TKeyword::F:
        chr.Font = param;
        break;
    case TKeyword::B:
        chr.Bold = on;
        break;
    case TKeyword::I:
        chr.Italic = on;
        break;
    case TKeyword::Ul:
        chr.Underline = on;
        break;
    case TKeyword::Ulnone:
        chr.Underline = false;
        break;
    case TKeyword::Strike:
        chr.Strike = on;
        break;
    case TKeyword::Protect:
        chr.Protect = on;
        break;
    case TKeyword::Fs:
        // 1 to 1638 points, as rich edit allows; 0 or less is the default.
        chr.HalfPoints = param > 0 ? qBound(2, param, 3276) : 24;
        break;
    case TKeyword::Super:
        chr.Vertical = QTextCharFormat::AlignSuperScript;
        break;
    case TKeyword::Sub:
        chr.Vertical = QTextCharFormat::AlignSubScript;
        break;
    case TKeyword::Nosupersub:
        chr.Vertical = QTextCharFormat::AlignNormal;
        break;
    case TKeyword::Up:
    case TKeyword::Dn: {
        // Raised or lowered by N half-points (3 points when N is missing);
        // only the sign counts. N is bounded first, so that it can turn.
        const int halfPoints = token.HasParam ? qBound(-MaxHalfPoints, param, MaxHalfPoints) : 6;
        const int shift = keyword == TKeyword::Up ? halfPoints : -halfPoints;
        chr.Vertical = shift > 0   ? QTextCharFormat::AlignSuperScript
                       : shift < 0 ? QTextCharFormat::AlignSubScript
                                   : QTextCharFormat::AlignNormal;
        break;
    }
    case TKeyword::Loch:
        chr.Kind = TTextKind::LowAnsi;
        break;
    case TKeyword::Hich:
        chr.Kind = TTextKind::HighAnsi;
        break;
    case TKeyword::Dbch:
        chr.Kind = TTextKind::DoubleByte;
        break;
    case TKeyword::Rtlch:
        chr.RightToLeft = true;
        break;
    case TKeyword::Ltrch:
        chr.RightToLeft = false;
        break;
    case TKeyword::Af:
    case TKeyword::Afs:
    case TKeyword::Ab:
    case TKeyword::Ai:
        // Only the East Asian characters' format is kept; that of
        // right-to-left and of high-ANSI text is left to their own readers.
        if (chr.Kind != TTextKind::DoubleByte || chr.RightToLeft)
            break;
        if (keyword == TKeyword::Af)
            chr.AsianFont = qMax(0, param);
        else if (keyword == TKeyword::Afs)
            chr.AsianHalfPoints = param > 0 ? qBound(2, param, 3276) : 24;
        else if (keyword == TKeyword::Ab)
            chr.AsianBold = on;
        else
            chr.AsianItalic = on;
        break;
    case TKeyword::Cf:
        chr.Fore = qMax(0, param);
        break;
    case TKeyword::Highlight:
        chr.Back = qMax(0, param);
        break;
    // paragraph format
    case TKeyword::Pard:
        para = TParaState();
        break;
    case TKeyword::Ql:
        para.Align = Qt::AlignLeft;
        break;
    case TKeyword::Qr:
        para.Align = Qt::AlignRight;
        break;
    case TKeyword::Qc:
        para.Align = Qt::AlignHCenter;
        break;
    case TKeyword::Qj:
        para.Align = Qt::AlignJustify;
        break;
    case TKeyword::Li:
        para.Li = ClampTwips(param);
        break;
    case TKeyword::Ri:
        para.Ri = ClampTwips(param);
        break;
    case TKeyword::Fi:
        para.Fi = ClampTwips(param);
        break;
    case TKeyword::Sb:
        para.Sb = qBound(0, param, MaxTwips);
        break;
    case TKeyword::Sa:
        para.Sa = qBound(0, param, MaxTwips);
        break;
    case TKeyword::Sl:
        para.Sl = ClampTwips(param);
        break;
    case TKeyword::Slmult:
        para.SlMult = param != 0;
        break;
    case TKeyword::Tqr:
        para.NextTabType = QTextOption::RightTab;
        break;
    case TKeyword::Tqc:
        para.NextTabType = QTextOption::CenterTab;
        break;
    case TKeyword::Tqdec:
        para.NextTabType = QTextOption::DelimiterTab;
        break;
    case TKeyword::Tx:
        if (para.Tabs.size() < MaxTabs)
            para.Tabs.push_back({qBound(0, param, MaxTwips), para.NextTabType});
        para.NextTabType = QTextOption::LeftTab;
        break;
    case TKeyword::Ls:
        para.ListOverride = param;
        break;
    case TKeyword::Ilvl:
        para.Level = qBound(0, param, MaxListLevels - 1);
        break;
    // characters
    case TKeyword::U:
        // \u0 (and \u65536...) and a \u without its number are no
        // character; the fallback still follows.
        if (const char16_t unit = UnitOf(token))
            AppendChar(QChar(unit));
        m_skip = group.Uc;
        break;
    case TKeyword::Par:
        EndParagraph();
        break;
    case TKeyword::Line:
        AppendChar(QChar::LineSeparator);
        break;
    case TKeyword::Tab:
    case TKeyword::Cell:
        AppendChar(u'\t');
        break;
    case TKeyword::Emdash:
        AppendChar(QChar(0x2014));
        break;
    case TKeyword::Endash:
        AppendChar(QChar(0x2013));
        break;
    case TKeyword::Bullet:
        AppendChar(QChar(0x2022));
        break;
    case TKeyword::Lquote:
        AppendChar(QChar(0x2018));
        break;
    case TKeyword::Rquote:
        AppendChar(QChar(0x2019));
        break;
    case TKeyword::Ldblquote:
        AppendChar(QChar(0x201C));
        break;
    case TKeyword::Rdblquote:
        AppendChar(QChar(0x201D));
        break;
    case TKeyword::Emspace:
        AppendChar(QChar(0x2003));
        break;
    case TKeyword::Enspace:
        AppendChar(QChar(0x2002));
        break;
    case TKeyword::Qmspace:
        AppendChar(QChar(0x2005));
        break;
    default:
        break;
    }
}

void TRtfReader::OnSymbol(uchar symbol)
{
    const TDest dest = Top().Dest;
    switch (symbol) {
    case '\\':
    case '{':
    case '}': {
        const char c = char(symbol);
        OnText(QByteArrayView(&c, 1));
        return;
    }
    default:
        break;
    }
    if (dest != TDest::Text)
        return;
    switch (symbol) {
    case '~':
        AppendChar(QChar(0x00A0));
        break;
    case '_':
        AppendChar(QChar(0x2011));
        break;
    case '-':
        AppendChar(QChar(0x00AD));
        break;
    case '\r':
    case '\n':
        EndParagraph();
        break;
    default:
        break; // \*, \:, \| and cut hex mean nothing here
    }
}

void TRtfReader::OnText(QByteArrayView bytes)
{
    switch (Top().Dest) {
    case TDest::Text:
        AppendBytes(bytes);
        return;
    case TDest::FontTable:
        for (char c : bytes) {
            if (c == ';')
                EndFontEntry();
            else
                m_fontNameBytes.append(c);
        }
        return;
    case TDest::ColorTable:
        for (char c : bytes)
            if (c == ';')
                EndColorEntry();
        return;
    case TDest::FieldInstruction:
        m_fieldBytes.append(bytes.data(), bytes.size());
        return;
    case TDest::LevelText:
        // A level's text begins with its length, a byte whatever the code
        // page would make of it.
        if (!bytes.isEmpty() && AtLevelTextStart()) {
            AppendDestinationChar(QChar(char16_t(uchar(bytes[0]))));
            bytes = bytes.sliced(1);
        }
        AppendDestinationBytes(bytes);
        return;
    case TDest::NumberingText:
        AppendDestinationBytes(bytes);
        return;
    default:
        return;
    }
}

void TRtfReader::OnHex(uchar byte)
{
    const char c = char(byte);
    switch (Top().Dest) {
    case TDest::Text:
        AppendBytes(QByteArrayView(&c, 1));
        return;
    case TDest::FontTable:
        m_fontNameBytes.append(c);
        return;
    case TDest::FieldInstruction:
        m_fieldBytes.append(c);
        return;
    case TDest::LevelText:
    case TDest::NumberingText:
        // A level's text begins with its length and marks the places of
        // level numbers with the bytes 0 to 8: characters of their own,
        // however the code page reads them. A length of 128 or more would
        // otherwise lead a double-byte character and take the byte after it.
        if (byte < 0x20 || (Top().Dest == TDest::LevelText && AtLevelTextStart()))
            AppendDestinationChar(QChar(char16_t(byte)));
        else
            AppendDestinationBytes(QByteArrayView(&c, 1));
        return;
    default:
        return;
    }
}

void TRtfReader::AppendBytes(QByteArrayView bytes)
{
    if (!(Top().Char == m_runState))
        FlushRun();
    m_runState = Top().Char;
    for (char c : bytes)
        if (c != '\0')
            m_runBytes.append(c);
}

void TRtfReader::AppendChar(QChar c)
{
    if (!(Top().Char == m_runState))
        FlushRun();
    m_runState = Top().Char;
    if (!m_runBytes.isEmpty()) {
        m_runText += RtfCodePage::Decode(m_runBytes, CodePageOf(m_runState));
        m_runBytes.clear();
    }
    m_runText += c;
}

void TRtfReader::FlushRun()
{
    if (!m_runBytes.isEmpty()) {
        m_runText += RtfCodePage::Decode(m_runBytes, CodePageOf(m_runState));
        m_runBytes.clear();
    }
    if (m_runText.isEmpty())
        return;
    // The object character stands for an embedded object in the document;
    // in text it is none, and the writer would leave it out.
    m_runText.replace(QChar::ObjectReplacementCharacter, QChar::ReplacementCharacter);
    EnsureBlock();
    InsertRunText(m_runText, m_runState);
    m_runText.clear();
}

void TRtfReader::InsertRunText(const QString &text, const TCharState &state)
{
    const QTextCharFormat format = FormatOf(state);
    if (!state.HasAsianFormat()) {
        m_cursor.insertText(text, format);
        return;
    }
    const QTextCharFormat asian = AsianFormatOf(state);
    if (asian == format) {
        m_cursor.insertText(text, format);
        return;
    }
    // Each character by its script; neutral ones join the character before
    // them, or at the start the first one after; a run of nothing but
    // neutral characters goes by the kind of text announced.
    std::vector<TScriptClass> classes;
    classes.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        const TScriptClass cls = text[i].isLowSurrogate() && !classes.empty() && i > 0 && text[i - 1].isHighSurrogate()
                                     ? classes.back()
                                     : ScriptClassOf(c);
        classes.push_back(cls);
    }
    TScriptClass last = TScriptClass::Neutral;
    for (TScriptClass &cls : classes) {
        if (cls == TScriptClass::Neutral)
            cls = last;
        else
            last = cls;
    }
    last = state.Kind == TTextKind::DoubleByte ? TScriptClass::Asian : TScriptClass::Other;
    for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
        if (*it == TScriptClass::Neutral)
            *it = last;
        else
            last = *it;
    }
    qsizetype start = 0;
    for (qsizetype i = 1; i <= text.size(); ++i) {
        if (i < text.size() && classes[size_t(i)] == classes[size_t(start)])
            continue;
        m_cursor.insertText(text.sliced(start, i - start), classes[size_t(start)] == TScriptClass::Asian ? asian : format);
        start = i;
    }
}

void TRtfReader::EnsureBlock()
{
    if (!m_pendingBlock)
        return;
    m_pendingBlock = false;
    const QTextCharFormat charFormat = FormatOf(Top().Char);
    m_cursor.insertBlock(m_lastBlockFormat, charFormat);
    m_openedWith.emplace(m_lastBlockFormat, charFormat);
}

void TRtfReader::EndParagraph()
{
    FlushRun();
    EnsureBlock();
    ApplyParagraph();
    m_pendingBlock = true;
}

void TRtfReader::ApplyParagraph()
{
    const TParaState &para = Top().Para;
    QTextBlockFormat format;
    format.setAlignment(para.Align);
    if (para.Li)
        format.setLeftMargin(RichFormat::TwipsToPixelsX(para.Li));
    if (para.Ri)
        format.setRightMargin(RichFormat::TwipsToPixelsX(para.Ri));
    if (para.Fi)
        format.setTextIndent(RichFormat::TwipsToPixelsX(para.Fi));
    if (para.Sb)
        format.setTopMargin(RichFormat::TwipsToPixelsY(para.Sb));
    if (para.Sa)
        format.setBottomMargin(RichFormat::TwipsToPixelsY(para.Sa));
    if (para.Sl != 0) {
        if (para.SlMult)
            format.setLineHeight(qAbs(para.Sl) * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
        else if (para.Sl > 0)
            format.setLineHeight(RichFormat::TwipsToPixelsY(para.Sl), QTextBlockFormat::MinimumHeight);
        else
            format.setLineHeight(RichFormat::TwipsToPixelsY(-para.Sl), QTextBlockFormat::FixedHeight);
    }
    if (!para.Tabs.empty()) {
        QList<QTextOption::Tab> tabs;
        for (const TTab &tab : para.Tabs)
            tabs.append(QTextOption::Tab(RichFormat::TwipsToPixelsX(tab.Position), tab.Type,
                                         tab.Type == QTextOption::DelimiterTab ? QChar(u'.') : QChar()));
        format.setTabPositions(tabs);
    }
    const QTextCharFormat charFormat = FormatOf(Top().Char);
    if (!m_openedWith || m_openedWith->first != format)
        m_cursor.setBlockFormat(format);
    if (!m_openedWith || m_openedWith->second != charFormat)
        m_cursor.setBlockCharFormat(charFormat);
    m_openedWith.reset();
    m_lastBlockFormat = format;
    Number(m_cursor.block(), NumberingOf(para), para.NumberingGoesOn);
}

TParaNumbering TRtfReader::NumberingOf(const TParaState &para) const
{
    if (para.ListOverride > 0) {
        const auto found = m_overrides.constFind(para.ListOverride);
        const auto list = found == m_overrides.constEnd() ? m_listById.constEnd() : m_listById.constFind(*found);
        if (list != m_listById.constEnd() && !m_lists[size_t(*list)].Levels.empty()) {
            const std::vector<TListLevel> &levels = m_lists[size_t(*list)].Levels;
            const TListLevel &level = levels[qMin(size_t(para.Level), levels.size() - 1)];
            return {StyleOfLevelFormat(level.Format), para.Level, level.Start, para.ListOverride,
                    AffixesOf(levels, para.Level, para.ListOverride)};
        }
        // A list the tables do not describe: the paragraph's own numbering,
        // or else a bullet.
        if (para.Numbering == nsNone)
            return {nsBullet, para.Level, 1, UnknownListFamily, {}};
    }
    if (para.Numbering != nsNone) {
        TParaNumbering numbering{para.Numbering, 0, para.NumberingStart, PnFamily, {}};
        // Texts around the number replace the full stop, also when only
        // one of them is given; a bullet has none.
        if (para.Numbering != nsBullet && (para.NumberBefore || para.NumberAfter))
            numbering.Affixes = RichFormat::FitAffixes(
                {para.NumberBefore.value_or(QString()), para.NumberAfter.value_or(QString())});
        return numbering;
    }
    return {};
}

// What a list level's text puts around the level's own number. The numbers
// of the levels above it are those of their items now, written in their
// styles: under the second item of "1." the level "%1.%2)" begins "2.".
RichFormat::TNumberAffixes TRtfReader::AffixesOf(const std::vector<TListLevel> &levels, int level, int family) const
{
    const TListLevel &own = levels[qMin(size_t(level), levels.size() - 1)];
    if (!own.Text)
        return {};
    RichFormat::TNumberAffixes affixes{QString(), QString()};
    bool numbered = false;
    for (const QChar c : *own.Text) {
        const int code = c.unicode();
        QString &side = numbered ? affixes.After : affixes.Before;
        if (code == level && !numbered) {
            numbered = true;
        } else if (code < level) {
            const TListLevel &outer = levels[qMin(size_t(code), levels.size() - 1)];
            const TListRun run = m_runs.value(RunKey(family, code));
            side += run.List && run.List->count() > 0
                        ? RichFormat::NumberText(run.Style, RichFormat::ListStart(*run.List) + run.List->count() - 1)
                        : RichFormat::NumberText(StyleOfLevelFormat(outer.Format), outer.Start);
        } else if (code >= 0x20) {
            side += c; // the numbers of deeper levels, and control characters, show nothing
        }
    }
    // A level whose text has no place for its number shows it as a list
    // without a text does.
    if (!numbered)
        return {};
    return RichFormat::FitAffixes(std::move(affixes));
}

void TRtfReader::Number(QTextBlock block, const TParaNumbering &numbering, bool numberingGoesOn)
{
    // \pn numbering runs while its paragraphs follow one another: any other
    // paragraph ends it, unless it says the numbering goes on past it.
    if (numbering.Family != PnFamily && !numberingGoesOn) {
        for (int level = 0; level < MaxListLevels; ++level)
            m_runs.remove(RunKey(PnFamily, level));
    }
    if (numbering.Style == nsNone) {
        RichFormat::SetNumbering(block, nsNone);
        return;
    }
    // An item ends the lists of the levels below it: their numbers start
    // anew under the next item.
    for (int level = numbering.Level + 1; level < MaxListLevels; ++level)
        m_runs.remove(RunKey(numbering.Family, level));
    TListRun &run = m_runs[RunKey(numbering.Family, numbering.Level)];
    if (run.List &&
        (run.Style != numbering.Style || run.Start != numbering.Start || run.Affixes != numbering.Affixes))
        run = TListRun();
    if (!run.List && numbering.Family == PnFamily) {
        // Numbering inserted right after a list of its kind goes on in it.
        const QTextBlock previous = block.previous();
        QTextList *before = previous.isValid() ? previous.textList() : nullptr;
        if (before && RichFormat::NumberingOf(previous) == numbering.Style && RichFormat::ListLevel(*before) == 0 &&
            RichFormat::ListStart(*before) == numbering.Start &&
            RichFormat::NumberAffixes(*before) == numbering.Affixes)
            run = TListRun{before, numbering.Style, numbering.Start, numbering.Affixes};
    }
    const int room = numbering.Style == nsBullet ? RichFormat::MaxBulletItems : RichFormat::MaxListItems;
    if (run.List && run.List->count() < room) {
        if (QTextList *own = block.textList(); own != run.List) {
            if (own)
                own->remove(block);
            run.List->add(block);
        }
        return;
    }
    // A run longer than one list holds goes on in a new list, numbered on.
    const bool numbered = numbering.Style != nsBullet;
    const int start = run.List && numbered ? RichFormat::ListStart(*run.List) + run.List->count() : numbering.Start;
    run = TListRun{RichFormat::StartList(block, numbering.Style, numbering.Level, start, numbering.Affixes),
                   numbering.Style, numbering.Start, numbering.Affixes};
}

void TRtfReader::InsertObjectGroup(QByteArrayView group, bool alternate)
{
    FlushRun();
    // Word follows a picture ({\*\shppict}) with the same picture for older
    // readers ({\nonshppict}); both stay with the one object. Whether they
    // join depends on the bytes alone, so that what was written joins the
    // same way when read again.
    if (alternate && !m_pendingBlock) {
        // The character before the insertion point, selected so that the
        // cursor stands after it (a cursor's format is the one before it).
        QTextCursor previous = m_cursor;
        const int end = previous.position();
        previous.setPosition(qMax(0, end - 1));
        previous.setPosition(end, QTextCursor::KeepAnchor);
        const QTextCharFormat format = previous.charFormat();
        if (RichFormat::IsObject(format) && previous.selectedText() == QString(QChar::ObjectReplacementCharacter)) {
            TRichObject object = ObjectOf(format);
            if (object.Group.startsWith("{\\*\\shppict") && !object.Group.contains("{\\nonshppict")) {
                object.Group += group.toByteArray();
                previous.setCharFormat(ObjectCharFormat(object));
                return;
            }
        }
    }
    EnsureBlock();
    InsertObject(m_cursor, ParseObjectGroup(group));
}

QTextCharFormat TRtfReader::FormatOf(const TCharState &state)
{
    if (m_cachedState && *m_cachedState == state)
        return m_cachedFormat;
    m_cachedState = state;
    m_cachedFormat = MakeFormat(state, false);
    return m_cachedFormat;
}

QTextCharFormat TRtfReader::AsianFormatOf(const TCharState &state)
{
    if (m_cachedAsianState && *m_cachedAsianState == state)
        return m_cachedAsianFormat;
    m_cachedAsianState = state;
    m_cachedAsianFormat = MakeFormat(state, true);
    return m_cachedAsianFormat;
}

QTextCharFormat TRtfReader::MakeFormat(const TCharState &state, bool asian) const
{
    QTextCharFormat format;
    int fontNumber = state.Font >= 0 ? state.Font : m_defaultFont;
    // An associated font the table lacks leaves the run's own.
    if (asian && state.AsianFont >= 0 && m_fonts.contains(state.AsianFont))
        fontNumber = state.AsianFont;
    const auto font = m_fonts.constFind(fontNumber);
    if (font != m_fonts.constEnd() && !font->Name.isEmpty()) {
        // The stored name first; the installed family that stands for it
        // draws when this machine lacks the font.
        format.setFontFamilies(QStringList{font->Name, FontMapper::FamilyFor(font->Name)});
        format.setProperty(RichFormat::FontCharset, font->Charset >= 0 ? font->Charset : RtfCodePage::DefaultCharset);
        format.setProperty(RichFormat::FontPitch, font->Pitch);
    }
    const bool bold = asian && state.AsianBold >= 0 ? state.AsianBold != 0 : state.Bold;
    const bool italic = asian && state.AsianItalic >= 0 ? state.AsianItalic != 0 : state.Italic;
    format.setFontPointSize((asian && state.AsianHalfPoints > 0 ? state.AsianHalfPoints : state.HalfPoints) / 2.0);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(italic);
    format.setFontUnderline(state.Underline);
    format.setFontStrikeOut(state.Strike);
    format.setVerticalAlignment(state.Vertical);
    if (state.Fore > 0 && size_t(state.Fore) < m_colors.size() && m_colors[size_t(state.Fore)])
        format.setForeground(*m_colors[size_t(state.Fore)]);
    if (state.Back > 0 && size_t(state.Back) < m_colors.size() && m_colors[size_t(state.Back)])
        format.setBackground(*m_colors[size_t(state.Back)]);
    if (state.Protect)
        format.setProperty(RichFormat::Protected, true);
    if (state.Link > 0 && state.Link <= m_links.size()) {
        format.setAnchor(true);
        format.setAnchorHref(m_links[state.Link - 1]);
    }
    return format;
}

int TRtfReader::CodePageOf(const TCharState &state) const
{
    int fontNumber = state.Font >= 0 ? state.Font : m_defaultFont;
    // Bytes announced as double-byte text are in the code page of the East
    // Asian font; writers switch to \loch or \hich before other bytes.
    if (state.Kind == TTextKind::DoubleByte && state.AsianFont >= 0 && m_fonts.contains(state.AsianFont))
        fontNumber = state.AsianFont;
    const auto font = m_fonts.constFind(fontNumber);
    if (font == m_fonts.constEnd())
        return m_codePage;
    return RtfCodePage::OfCharset(font->Charset, m_codePage);
}

void TRtfReader::EndFontEntry()
{
    if (m_fontNumber < 0) {
        m_fontNameBytes.clear();
        m_fontName.clear();
        m_fontEntry = TFontEntry();
        return;
    }
    m_fontName += RtfCodePage::Decode(m_fontNameBytes, RtfCodePage::OfCharset(m_fontEntry.Charset, m_codePage));
    // A face name is a C string: control characters have no place in it.
    m_fontName.removeIf([](QChar c) { return c.unicode() < 0x20; });
    m_fontEntry.Name = m_fontName.trimmed();
    m_fonts.insert(m_fontNumber, m_fontEntry);
    m_cachedState.reset();
    m_cachedAsianState.reset();
    m_fontNumber = -1;
    m_fontNameBytes.clear();
    m_fontName.clear();
    m_fontEntry = TFontEntry();
}

void TRtfReader::EndFieldInstruction()
{
    m_fieldText += RtfCodePage::Decode(m_fieldBytes, CodePageOf(Top().Char));
    m_fieldBytes.clear();
    const QString target = RtfFields::HyperlinkTarget(m_fieldText);
    m_fieldText.clear();
    // The instruction's group stands in its field's group, whose result
    // (the group after the instruction) shows the link.
    TGroup &field = m_stack[m_stack.size() - 2];
    if (target.isEmpty() || !field.IsField)
        return;
    // One entry per target however often it is named.
    int &number = m_linkNumbers[target];
    if (number == 0) {
        m_links.append(target);
        number = int(m_links.size());
    }
    field.Char.Link = number;
}

void TRtfReader::AppendDestinationBytes(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (c != '\0')
            m_destinationBytes.append(c);
}

// However long the text, what is kept of it is bounded: a level's length,
// its text and the ";" after it.
constexpr qsizetype MaxDestinationText = RichFormat::MaxLevelText + 2;

void TRtfReader::AppendDestinationChar(QChar c)
{
    m_destinationText += RtfCodePage::Decode(m_destinationBytes, CodePageOf(Top().Char));
    m_destinationBytes.clear();
    m_destinationText += c;
    m_destinationText.truncate(MaxDestinationText);
}

QString TRtfReader::TakeDestinationText()
{
    m_destinationText += RtfCodePage::Decode(m_destinationBytes, CodePageOf(Top().Char));
    m_destinationBytes.clear();
    m_destinationText.truncate(MaxDestinationText);
    return std::exchange(m_destinationText, QString());
}

// A level's text is its length (a character's code), that many characters,
// and a ";". The length is one byte, so a text holds at most MaxLevelText
// characters: a greater length (which only \uN can give) reads as that.
void TRtfReader::EndLevelText()
{
    const QString text = TakeDestinationText();
    if (text.isEmpty() || m_lists.empty() || m_lists.back().Levels.empty())
        return;
    const int length = qMin<int>(text[0].unicode(), RichFormat::MaxLevelText);
    QString own = text.mid(1, length);
    if (length >= text.size() && own.endsWith(u';'))
        own.chop(1);
    m_lists.back().Levels.back().Text = own;
}

void TRtfReader::EndNumberingText(const TGroup &group)
{
    QString text = TakeDestinationText();
    text.removeIf([](QChar c) { return c.unicode() < 0x20; });
    if (group.NumberingOwner < 0 || group.NumberingOwner >= int(m_stack.size()))
        return;
    TParaState &para = m_stack[size_t(group.NumberingOwner)].Para;
    (group.NumberingAfter ? para.NumberAfter : para.NumberBefore) = text;
}

void TRtfReader::EndColorEntry()
{
    if (m_colorGiven)
        m_colors.emplace_back(QColor(m_red, m_green, m_blue));
    else
        m_colors.emplace_back(std::nullopt); // automatic
    m_red = m_green = m_blue = 0;
    m_colorGiven = false;
    m_cachedState.reset();
    m_cachedAsianState.reset();
}

} // namespace

bool IsRtf(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.sliced(i).startsWith("{\\rtf");
}

bool InsertRtf(QByteArrayView rtf, QTextCursor &cursor)
{
    if (!IsRtf(rtf))
        return false;
    qsizetype i = 0;
    while (rtf[i] != '{')
        ++i;
    QTextDocument &document = *cursor.document();
    InstallObjectHandler(&document);
    const TLayoutPause pause(document);
    // One edit, closed also when the reading fails: a document left inside
    // an edit never tells of a change again.
    struct TEdit
    {
        QTextCursor &Cursor;
        explicit TEdit(QTextCursor &cursor) : Cursor(cursor) { Cursor.beginEditBlock(); }
        ~TEdit() { Cursor.endEditBlock(); }
    } edit(cursor);
    cursor.removeSelectedText();
    TRtfReader(rtf.sliced(i), cursor).Run();
    return true;
}

bool ReadRtf(QByteArrayView rtf, QTextDocument &document)
{
    if (!IsRtf(rtf))
        return false;
    // What was there before is gone with its undo steps: the text read is
    // no step of its own, and no record of every insertion is kept. Undo
    // is as it was afterwards, also when the reading fails.
    struct TUndoOff
    {
        QTextDocument &Document;
        const bool Enabled;
        explicit TUndoOff(QTextDocument &document) : Document(document), Enabled(document.isUndoRedoEnabled())
        {
            Document.setUndoRedoEnabled(false);
        }
        ~TUndoOff() { Document.setUndoRedoEnabled(Enabled); }
    };
    document.clear();
    const TUndoOff undoOff(document);
    QTextCursor cursor(&document);
    InsertRtf(rtf, cursor);
    return true;
}
