#pragma once

// The XML of a workbook's parts as a stream of tokens, parsed by libxml2
// (its SAX2 push parser) over the part's bytes as they come out of the
// package, a chunk at a time; what the parser reports from a chunk waits in
// a queue until it is asked for. The parser follows the part's byte order
// mark and encoding declaration and replaces XML's own entities and
// character references; it never loads anything from outside (no network,
// no DTD, no external entity), and a document type declaration (where
// entities would be declared) ends the part before anything in it is read.
//
// Names are namespace-aware: an element answers its local name only when it
// belongs to one of the format's namespaces (or to none, as in parts written
// by hand); an element of another vocabulary has no name here, so that no
// reader takes a foreign <foo:c> for a cell. Attributes are answered by local
// name among those without a namespace; the relationship ids ("r:id") have
// their own accessor. Markup-compatibility blocks are resolved while reading:
// of an <mc:AlternateContent> only the first <mc:Choice> whose required
// namespaces are ones we read, else its <mc:Fallback>, reaches the caller, as
// if the chosen branch's children stood in the block's place.
//
// Broken XML, an element nested deeper than MaxDepth, a text or attribute
// larger than MaxTokenBytes, or data that ends inside an element stop the
// part with an error once everything before that point was handed out,
// after which the reader stays at its end; a name whose prefix was never
// declared marks the part damaged and is read as foreign. Names and texts
// are valid until the next call of Next.

#include <QString>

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
    ~TXmlPull();
    TXmlPull(const TXmlPull &) = delete;
    TXmlPull &operator=(const TXmlPull &) = delete;

    TToken Next();
    TToken Token() const { return m_token; }
    bool AtEnd() const { return m_token == EndDocument || m_token == Invalid; }
    // The caller refuses the rest of the part: it ends here, as damaged.
    void RaiseError();
    // The part was not read whole as sound XML: broken or refused XML,
    // damaged bytes from the source, or names of undeclared prefixes.
    bool Damaged() const { return m_token == Invalid || m_sourceFailed || m_errorReported; }

    // The local name of the current start or end element when it is one of
    // the format's; empty for a foreign one.
    std::string_view Name() const { return m_name; }
    bool Is(std::string_view localName) const { return !m_name.empty() && m_name == localName; }
    // An attribute without a namespace of the current start element, as
    // UTF-8 with its references replaced. False when there is none.
    bool Utf8Attribute(std::string_view localName, std::string_view &value) const;
    // The same as text; empty when there is none.
    QString Attribute(std::string_view localName) const;
    // An attribute in the relationships namespace ("r:id").
    QString RelationshipAttribute(std::string_view localName) const;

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

    // The character data of a Characters token (line ends are "\n").
    void AppendText(QString &out) const;
    std::string_view Text() const { return m_text; }

    // What the parser's callbacks see (XmlPull.cpp).
    struct TCallbacks;

private:
    enum class TSpace : quint8 { None, Relationships, Other };
    // A parsed attribute: its local name (kept by the parser) and its value
    // in m_arena.
    struct TAttribute
    {
        const char *Local;
        TSpace Space;
        quint32 ValueAt, ValueSize;
    };
    // A token waiting in the queue; names are kept by the parser, texts and
    // attribute values in m_arena.
    struct TEvent
    {
        TToken Token;
        const char *Name; // nil for a foreign element
        quint32 At, Size; // Characters: the text in m_arena
        quint32 FirstAttribute, Attributes;
    };
    // One open <mc:AlternateContent>: its depth, and whether a branch of it
    // was taken.
    struct TAlternate
    {
        int Depth;
        bool Chosen;
    };
    struct TDeclared
    {
        const unsigned char *Prefix, *Uri;
    };

    TToken Fail();
    // Parses the next chunk of the source into the queue (emptied first when
    // all of it was handed out); false when there is nothing more to parse.
    bool Parse();
    // The parser is told to stop here: what was queued before still counts.
    void Stop();
    bool IsFormatNamespace(const unsigned char *uri);
    // The names in a Choice's Requires are all namespaces we read.
    bool RequiresAreRead(std::string_view required) const;
    std::string_view Arena(quint32 at, quint32 size) const { return std::string_view(m_arena).substr(at, size); }

    void OnStart(const unsigned char *local, const unsigned char *prefix, const unsigned char *uri, int namespaces,
                 const unsigned char **declared, int attributes, const unsigned char **values);
    void OnEnd(const unsigned char *local, const unsigned char *prefix, const unsigned char *uri);
    void OnText(const unsigned char *text, int size);

    TByteSource &m_source;
    struct _xmlParserCtxt *m_parser = nullptr;
    bool m_parsedAll = false;  // the parser was given the end of the data
    bool m_stopped = false;    // the parser stopped at broken or refused XML
    bool m_runRefused = false; // ... at a text larger than MaxTokenBytes
    bool m_sourceFailed = false;
    bool m_errorReported = false;
    bool m_sawRoot = false;

    // The queue: tokens parsed and not yet handed out.
    std::vector<TEvent> m_events;
    std::vector<TAttribute> m_attributeList;
    std::string m_arena;
    size_t m_next = 0;

    // The parser's position: open elements, namespaces declared on them,
    // open compatibility blocks, and a branch being passed over.
    int m_depth = 0;
    std::vector<TDeclared> m_declared;
    std::vector<quint32> m_declaredAt; // per open element: where its declarations begin
    std::vector<TAlternate> m_alternates;
    int m_skipFrom = -1;   // the depth of the element whose content is passed over
    qint64 m_runBytes = 0; // of the text run being parsed

    // The current token.
    TToken m_token = NoToken;
    std::string_view m_name;
    std::string_view m_text;
    const TAttribute *m_attributes = nullptr;
    quint32 m_attributeCount = 0;

    // Namespace URIs seen, interned by the parser: whether each is ours.
    std::vector<std::pair<const unsigned char *, bool>> m_spaces;
};
