#pragma once

// A lean pull reader of the XML in a workbook's parts, over the part's bytes
// as they come out of the package. It reads what the parts need and no more:
// elements with their attributes, character data (CDATA included), comments
// and processing instructions stepped over. It never expands an entity that
// is not one of XML's own five or a character reference: a document type
// declaration, an unknown entity, a mismatched end tag, a token larger than
// MaxTokenBytes, elements nested deeper than MaxDepth or data that ends
// inside an element all stop the part with an error, after which the reader
// stays at its end. Names and texts are views into the reader's buffer,
// valid until the next call of Next.

#include <QString>
#include <QStringDecoder>

#include <string>
#include <string_view>
#include <vector>

// Where the bytes come from: Read fills up to max bytes and answers how
// many; 0 at the end of the data, negative when the data is damaged.
class TByteSource
{
public:
    virtual ~TByteSource() = default;
    virtual qint64 Read(char *data, qint64 max) = 0;
};

class TXmlPull
{
public:
    enum TToken : quint8 { NoToken, StartElement, EndElement, Characters, EndDocument, Invalid };

    static constexpr qint64 MaxTokenBytes = 32ll << 20;
    static constexpr int MaxDepth = 256;

    explicit TXmlPull(TByteSource &source);
    TXmlPull(const TXmlPull &) = delete;
    TXmlPull &operator=(const TXmlPull &) = delete;

    TToken Next();
    TToken Token() const { return m_token; }
    bool AtEnd() const { return m_token == EndDocument || m_token == Invalid; }
    bool HasError() const { return m_token == Invalid; }
    // The caller refuses the rest of the part: it ends here, as damaged.
    void RaiseError();
    // The source gave damaged data (as opposed to XML that is not well formed).
    bool SourceFailed() const { return m_sourceFailed; }

    // The local name (without a prefix) of the current start or end element.
    std::string_view Name() const { return m_name; }
    bool Is(std::string_view localName) const { return m_name == localName; }
    // An attribute of the current start element by its local name, as it
    // stands in the file (references not replaced); xmlns declarations are
    // never answered. False when the element has none of that name.
    bool RawAttribute(std::string_view localName, std::string_view &raw) const;
    // The same with its references replaced; empty when there is none.
    QString Attribute(std::string_view localName) const;

    // Reads on to the end of the element just started, handing each
    // Characters token inside it (nested elements' included) to onText.
    template <class OnText>
    void ReadToElementEnd(OnText onText)
    {
        for (int depth = 1; depth > 0 && !AtEnd();) {
            switch (Next()) {
            case StartElement:
                ++depth;
                break;
            case EndElement:
                --depth;
                break;
            case Characters:
                onText();
                break;
            default:
                break;
            }
        }
    }

    // The character data of a Characters token, references replaced.
    void AppendText(QString &out) const;
    // As it stands (no references replaced when RawTextIsPlain).
    std::string_view RawText() const { return m_text; }
    bool RawTextIsPlain() const { return m_textPlain; }

    // Replaces the references of a raw text or attribute value (validated
    // while reading) and appends it to out. Line ends become "\n"; in an
    // attribute value, white space characters become blanks.
    static void AppendDecoded(QString &out, std::string_view raw, bool attribute);

private:
    struct TAttribute
    {
        quint32 LocalAt, LocalSize; // into the buffer
        quint32 ValueAt, ValueSize;
        bool Plain; // no reference and no line end or tab in the value
    };

    TToken Fail();
    // Reads more bytes behind what the buffer holds; false at the end of the
    // data or when the token being read grew too large.
    bool Fill();
    // The offset of the first c at or after from, reading more as needed;
    // npos when the data ends first.
    size_t Find(size_t from, char c);
    size_t Find(size_t from, std::string_view text);
    bool ReadStartTag(size_t at);
    bool ReadEndTag(size_t at);
    // Validates the references in [from, to); sets plain when there is none
    // (and, in attribute values, no white space that changes).
    bool CheckReferences(size_t from, size_t to, bool attribute, bool &plain) const;

    TByteSource &m_source;
    std::string m_buffer;
    size_t m_pos = 0; // the first byte not read into a token
    bool m_sourceEnded = false;
    bool m_sourceFailed = false;
    bool m_overflow = false; // a token grew beyond MaxTokenBytes
    bool m_started = false; // the first bytes were looked at (byte order mark)
    bool m_sawRoot = false;  // the document element began
    bool m_pendingEnd = false; // an empty element's end follows its start
    TToken m_token = NoToken;
    std::string_view m_name;
    std::string_view m_text;
    bool m_textPlain = true;
    bool m_textCdata = false;
    std::vector<TAttribute> m_attributes;
    // Open elements: their qualified names, one after the other in m_names.
    struct TOpen
    {
        size_t At, Size;
    };
    std::vector<TOpen> m_stack;
    std::string m_names;
    // Parts in UTF-16 (told by their byte order mark) are read as UTF-8.
    QStringDecoder m_wide;
    std::string m_raw;
};
