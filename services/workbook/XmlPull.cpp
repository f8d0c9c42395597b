/*
 * Turns the push parser's callbacks into tokens that a caller pulls one at a time. Next takes from
 * a queue of events; when the queue runs dry, or ends in a text that may go on, it calls Parse,
 * which feeds one chunk to libxml2, whose callbacks land in OnStart, OnEnd and OnText and fill the
 * queue. Events refer to texts and attribute values by offset into one shared arena, which is
 * emptied only once the whole queue was handed out. Depth, declared prefixes and compatibility
 * blocks are tracked on the parser's side, ahead of what the caller has seen. Stop ends the
 * parsing but leaves the queue, so an error reaches the caller only after the tokens before it.
 */
#include "services/workbook/XmlPull_p.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <mutex>

namespace {

// How much of the source the parser takes at a time.
constexpr int ChunkBytes = 64 * 1024;

// The vocabularies the parts are written in, in their transitional and
// strict forms: the sheet's, the package's relationships, the drawing
// language (themes) and the drawing anchors of sheets.
constexpr std::string_view FormatNamespaces[] = {
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
    "http://purl.oclc.org/ooxml/spreadsheetml/main",
    "http://schemas.openxmlformats.org/package/2006/relationships",
    "http://schemas.openxmlformats.org/drawingml/2006/main",
    "http://purl.oclc.org/ooxml/drawingml/main",
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
    "http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing",
};
constexpr std::string_view RelationshipNamespaces[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "http://purl.oclc.org/ooxml/officeDocument/relationships",
};
constexpr std::string_view CompatibilityNamespace = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// A null from the parser becomes an empty view; string_view must not be built from a null pointer.
std::string_view View(const xmlChar *text)
{
    return text ? std::string_view(reinterpret_cast<const char *>(text)) : std::string_view();
}

template <size_t N>
bool OneOf(std::string_view uri, const std::string_view (&list)[N])
{
    for (const std::string_view &known : list)
        if (uri == known)
            return true;
    return false;
}

// Appends an attribute value as the parser hands it over: without entity
// replacement it keeps each "&" as the reference "&#38;" (the only one left
// in a value when no document type declares entities).
void AppendValue(std::string &out, std::string_view value)
{
    // "a&#38;b" gives "a", then "&", then "b". The "&" written out is not scanned again, so
    // "&#38;#38;" comes out as the text "&#38;" and not as a single "&".
    for (;;) {
        const size_t at = value.find("&#38;");
        if (at == std::string_view::npos) {
            out += value;
            return;
        }
        out += value.substr(0, at);
        out += '&';
        value.remove_prefix(at + 5);
    }
}

} // namespace

// Static functions in the shape libxml2 calls; the context pointer is the TXmlPull given to
// xmlCreatePushParserCtxt. Being nested in the class, they may reach its private members.
struct TXmlPull::TCallbacks
{
    static void StartElement(void *context, const xmlChar *local, const xmlChar *prefix, const xmlChar *uri,
                             int namespaces, const xmlChar **declared, int attributes, int /*defaulted*/,
                             const xmlChar **values)
    {
        // The count takes in the defaulted attributes (none without a DTD).
        static_cast<TXmlPull *>(context)->OnStart(local, prefix, uri, namespaces, declared, attributes, values);
    }
    static void EndElement(void *context, const xmlChar *local, const xmlChar *prefix, const xmlChar *uri)
    {
        static_cast<TXmlPull *>(context)->OnEnd(local, prefix, uri);
    }
    static void Characters(void *context, const xmlChar *text, int size)
    {
        static_cast<TXmlPull *>(context)->OnText(text, size);
    }
    // A document type declaration, before its internal subset is read.
    static void InternalSubset(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
    {
        static_cast<TXmlPull *>(context)->Stop();
    }
    static void Error(void *context, xmlErrorPtr error)
    {
        // Fatal errors stop the parser by themselves; an error it goes on
        // after (an undeclared prefix) still makes the part damaged.
        if (error && error->level >= XML_ERR_ERROR)
            static_cast<TXmlPull *>(context)->m_errorReported = true;
    }
};

TXmlPull::TXmlPull(TByteSource &source) : m_source(source)
{
    // The library's global set-up runs once per process, even when the first readers are built on
    // several threads at once.
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    xmlSAXHandler sax;
    // Every callback not set below stays null, so libxml2 builds no tree and reports nothing of
    // comments or processing instructions.
    std::memset(&sax, 0, sizeof sax);
    // Without this mark libxml2 ignores the namespace-aware element callbacks and the structured
    // error callback.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &TCallbacks::StartElement;
    sax.endElementNs = &TCallbacks::EndElement;
    sax.characters = &TCallbacks::Characters;
    // CDATA and ignorable white space take the same path as plain text, so they join the run
    // around them.
    sax.cdataBlock = &TCallbacks::Characters;
    sax.ignorableWhitespace = &TCallbacks::Characters;
    sax.internalSubset = &TCallbacks::InternalSubset;
    sax.serror = &TCallbacks::Error;
    // The first bytes tell the parser the part's encoding.
    char head[4];
    // These bytes are consumed from the source and handed over with the new context; Parse reads
    // on from the byte after them.
    qint64 n = m_source.Read(head, sizeof head);
    if (n < 0) {
        m_sourceFailed = true;
        n = 0;
    }
    m_parser = xmlCreatePushParserCtxt(&sax, this, head, int(n), nullptr);
    if (!m_parser) {
        Fail();
        return;
    }
    // No network, no entity replaced beyond XML's own, no DTD loaded;
    // messages go to the error callback only.
    xmlCtxtUseOptions(m_parser, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

TXmlPull::~TXmlPull()
{
    if (m_parser)
        xmlFreeParserCtxt(m_parser);
}

// Clears the current token's views together with setting Invalid, so that nothing of the last
// element can still be read. Next answers Invalid from then on.
TXmlPull::TToken TXmlPull::Fail()
{
    m_token = Invalid;
    m_name = std::string_view();
    m_text = std::string_view();
    m_attributes = nullptr;
    m_attributeCount = 0;
    return m_token;
}

void TXmlPull::RaiseError()
{
    Fail();
}

void TXmlPull::Stop()
{
    // Called from inside callbacks as well as from Parse. The flag is set first, and the On...
    // methods test it, so that nothing reported after this point is queued.
    if (!m_stopped) {
        m_stopped = true;
        xmlStopParser(m_parser);
    }
}

bool TXmlPull::Parse()
{
    if (m_stopped || m_parsedAll || !m_parser)
        return false;
    // Only an empty queue may be cleared: a waiting event still points into the arena and the
    // attribute list by offset. With a text run held back at the end, the new chunk is added
    // behind it instead.
    if (m_next >= m_events.size()) {
        m_events.clear();
        m_attributeList.clear();
        m_arena.clear();
        m_next = 0;
    }
    char chunk[ChunkBytes];
    const qint64 n = m_sourceFailed ? -1 : m_source.Read(chunk, ChunkBytes);
    if (n < 0)
        m_sourceFailed = true;
    // The end of the data and damaged data both finish the parser. A source that failed once is
    // not read again.
    m_parsedAll = n <= 0;
    const int result = xmlParseChunk(m_parser, chunk, n > 0 ? int(n) : 0, m_parsedAll ? 1 : 0);
    if (result != 0 || m_sourceFailed || (m_parsedAll && !m_sawRoot))
        Stop();
    // True even if this chunk stopped the parser, since it may have queued tokens first; the next
    // call then answers false.
    return true;
}

bool TXmlPull::IsFormatNamespace(const xmlChar *uri)
{
    // No namespace counts as the format's own; OnStart and OnEnd rule out undeclared prefixes
    // before they ask.
    if (!uri)
        return true;
    // The parser interns names: each URI is looked at once.
    for (const auto &[known, ours] : m_spaces)
        if (known == uri)
            return ours;
    const bool ours = OneOf(View(uri), FormatNamespaces);
    // The list is searched from its front, so it is capped; a URI beyond the first 64 is simply
    // compared as text each time.
    if (m_spaces.size() < 64)
        m_spaces.emplace_back(uri, ours);
    return ours;
}

// Splits the value at white space and looks up each prefix. One prefix that is undeclared or bound
// to another vocabulary refuses the whole list, and a list without any prefix is refused too.
bool TXmlPull::RequiresAreRead(std::string_view required) const
{
    bool any = false;
    size_t at = 0;
    while (at < required.size()) {
        const size_t space = required.find_first_of(" \t\r\n", at);
        const size_t end = space == std::string_view::npos ? required.size() : space;
        // Two separators in a row give an empty piece, which is passed over.
        if (end > at) {
            const std::string_view prefix = required.substr(at, end - at);
            // The innermost declaration of the prefix.
            const xmlChar *uri = nullptr;
            for (auto d = m_declared.rbegin(); d != m_declared.rend() && !uri; ++d)
                if (d->Prefix && View(d->Prefix) == prefix)
                    uri = d->Uri;
            const std::string_view name = View(uri);
            if (!uri || !(OneOf(name, FormatNamespaces) || OneOf(name, RelationshipNamespaces)))
                return false;
            any = true;
        }
        at = end + 1;
    }
    return any;
}

void TXmlPull::OnStart(const xmlChar *local, const xmlChar *prefix, const xmlChar *uri, int namespaces,
                       const xmlChar **declared, int attributes, const xmlChar **values)
{
    if (m_stopped)
        return;
    m_sawRoot = true;
    // Depth and declarations are recorded before any return below, also for skipped elements,
    // because OnEnd takes them back for each element. The root has depth 0, so depths 0 to 255
    // pass and the 257th nested element stops the part.
    const int depth = m_depth++;
    m_declaredAt.push_back(quint32(m_declared.size()));
    // The parser hands declarations over as pairs of prefix and URI. They go in before the
    // Requires test, so those made on a Choice itself count there.
    for (int i = 0; i < namespaces; ++i)
        m_declared.push_back(TDeclared{declared[2 * i], declared[2 * i + 1]});
    if (depth >= MaxDepth) {
        Stop();
        return;
    }
    m_runBytes = 0;
    if (m_skipFrom >= 0)
        return;
    const bool compatibility = View(uri) == CompatibilityNamespace;
    // Inside an <mc:AlternateContent>: only the branch taken passes.
    if (!m_alternates.empty() && m_alternates.back().Depth + 1 == depth) {
        // Only direct children of the block are branches. With the block at depth 3, a Choice
        // stands at depth 4 and is swallowed whether taken or not, while the children of the one
        // taken, at depth 5, are queued as usual.
        TAlternate &block = m_alternates.back();
        bool take = false;
        if (compatibility && !block.Chosen && View(local) == "Choice") {
            for (int i = 0; i < attributes; ++i) {
                // Five pointers per attribute: local name, prefix, URI, and the start and end of
                // the value, which is not zero-terminated.
                const xmlChar **a = values + 5 * i;
                if (!a[2] && View(a[0]) == "Requires") {
                    std::string required;
                    AppendValue(required, std::string_view(reinterpret_cast<const char *>(a[3]), size_t(a[4] - a[3])));
                    take = RequiresAreRead(required);
                }
            }
        } else if (compatibility && !block.Chosen && View(local) == "Fallback") {
            take = true;
        }
        // Once a branch was taken, later ones fail the tests above and are skipped with all their
        // content.
        block.Chosen = block.Chosen || take;
        if (!take)
            m_skipFrom = depth;
        return;
    }
    if (compatibility && View(local) == "AlternateContent") {
        m_alternates.push_back(TAlternate{depth, false});
        return;
    }

    // A prefix never declared leaves the name without a namespace: foreign.
    const bool ours = !(prefix && !uri) && IsFormatNamespace(uri);
    // The event is queued only after its attributes passed, so a value that is too large leaves no
    // half-filled element behind.
    TEvent event{
        StartElement, ours ? reinterpret_cast<const char *>(local) : nullptr, 0, 0, quint32(m_attributeList.size()), 0};
    for (int i = 0; i < attributes; ++i) {
        const xmlChar **a = values + 5 * i;
        const std::string_view value(reinterpret_cast<const char *>(a[3]), size_t(a[4] - a[3]));
        if (qint64(value.size()) > MaxTokenBytes) {
            Stop();
            return;
        }
        TSpace space = TSpace::None;
        // A prefix without a URI makes the attribute Other and not None, so it is never answered
        // as a plain one.
        if (a[1] || a[2])
            space = a[2] && OneOf(View(a[2]), RelationshipNamespaces) ? TSpace::Relationships : TSpace::Other;
        // The size is measured after the references are replaced: "a&#38;b" is 7 bytes from the
        // parser and 3 in the arena.
        const quint32 at = quint32(m_arena.size());
        AppendValue(m_arena, value);
        m_attributeList.push_back(
            TAttribute{reinterpret_cast<const char *>(a[0]), space, at, quint32(m_arena.size() - at)});
        ++event.Attributes;
    }
    m_events.push_back(event);
}

void TXmlPull::OnEnd(const xmlChar *local, const xmlChar *prefix, const xmlChar *uri)
{
    if (m_stopped)
        return;
    if (m_declaredAt.empty())
        return;
    // Gives back the depth OnStart used for this element, which the comparisons below rely on.
    const int depth = --m_depth;
    m_declared.resize(m_declaredAt.back());
    m_declaredAt.pop_back();
    m_runBytes = 0;
    if (m_skipFrom >= 0) {
        // The end of the skipped element itself is swallowed as well; queuing resumes with what
        // follows it.
        if (m_skipFrom == depth)
            m_skipFrom = -1;
        return;
    }
    if (!m_alternates.empty()) {
        if (m_alternates.back().Depth == depth) {
            m_alternates.pop_back(); // the block's own end
            return;
        }
        if (m_alternates.back().Depth + 1 == depth)
            return; // the end of the branch taken
    }
    const bool ours = !(prefix && !uri) && IsFormatNamespace(uri);
    m_events.push_back(TEvent{EndElement, ours ? reinterpret_cast<const char *>(local) : nullptr, 0, 0, 0, 0});
}

void TXmlPull::OnText(const xmlChar *text, int size)
{
    if (m_stopped || size <= 0 || m_skipFrom >= 0)
        return;
    // What stands between the branches of a compatibility block.
    if (!m_alternates.empty() && m_alternates.back().Depth + 1 == m_depth)
        return;
    // Counts across chunks and is reset by each start or end tag, so a huge text is stopped while
    // it arrives, not after it was stored.
    m_runBytes += size;
    if (m_runBytes > MaxTokenBytes) {
        m_runRefused = true;
        Stop();
        return;
    }
    // The pieces of a text, also those on both sides of a comment, extend one event. A run already
    // handed out is not extended, because Next holds back the last run for as long as Parse can go
    // on.
    if (m_events.empty() || m_events.back().Token != Characters) {
        m_events.push_back(TEvent{Characters, nullptr, quint32(m_arena.size()), 0, 0, 0});
    }
    // A run's pieces follow one another in the arena.
    m_arena.append(reinterpret_cast<const char *>(text), size_t(size));
    m_events.back().Size += quint32(size);
}

TXmlPull::TToken TXmlPull::Next()
{
    // The end is final: neither state is ever left again.
    if (m_token == EndDocument || m_token == Invalid)
        return m_token;
    for (;;) {
        if (m_next < m_events.size()) {
            // A text is handed out whole: the run at the queue's end waits
            // for the rest of it, and one too large is refused.
            const bool open = m_next + 1 == m_events.size() && m_events[m_next].Token == Characters;
            // The run at the end was cut at the limit; handing it out would pass off a shortened
            // text as whole.
            if (open && m_runRefused)
                return Fail();
            if (!open || !Parse())
                break;
            continue;
        }
        // The part is sound only if the parser was not stopped, the source held, a root was seen
        // and every element was closed. Data cut off inside an element leaves the depth above 0.
        if (!Parse()) {
            // Everything parsed was handed out.
            if (m_stopped || m_sourceFailed || m_depth != 0 || !m_sawRoot)
                return Fail();
            m_name = std::string_view();
            m_text = std::string_view();
            m_attributes = nullptr;
            m_attributeCount = 0;
            return m_token = EndDocument;
        }
    }
    const TEvent &event = m_events[m_next++];
    m_token = event.Token;
    m_name = event.Name ? std::string_view(event.Name) : std::string_view();
    m_text = event.Token == Characters ? Arena(event.At, event.Size) : std::string_view();
    // The pointer is taken only now, since the list may move in memory while Parse adds to it. It
    // holds until the next call of Next.
    m_attributes = event.Attributes ? m_attributeList.data() + event.FirstAttribute : nullptr;
    m_attributeCount = event.Attributes;
    return m_token;
}

void TXmlPull::AppendText(QString &out) const
{
    // Does nothing on other tokens. As runs are handed out whole, a multi-byte character split
    // between two chunks is complete here.
    if (m_token == Characters)
        out += QString::fromUtf8(m_text.data(), qsizetype(m_text.size()));
}

// The value is a view into the arena, valid until the next call of Next, and is left untouched
// when the answer is false.
bool TXmlPull::Utf8Attribute(std::string_view localName, std::string_view &value) const
{
    for (quint32 i = 0; i < m_attributeCount; ++i) {
        const TAttribute &a = m_attributes[i];
        if (a.Space == TSpace::None && localName == a.Local) {
            value = Arena(a.ValueAt, a.ValueSize);
            return true;
        }
    }
    return false;
}

QString TXmlPull::Attribute(std::string_view localName) const
{
    std::string_view value;
    // A missing attribute gives a null QString; one present but empty gives a QString that is
    // empty but not null.
    if (!Utf8Attribute(localName, value))
        return QString();
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

QString TXmlPull::RelationshipAttribute(std::string_view localName) const
{
    for (quint32 i = 0; i < m_attributeCount; ++i) {
        const TAttribute &a = m_attributes[i];
        // The namespace decides, not the prefix: an id counts under whatever prefix the part bound
        // to that URI.
        if (a.Space == TSpace::Relationships && localName == a.Local) {
            const std::string_view value = Arena(a.ValueAt, a.ValueSize);
            return QString::fromUtf8(value.data(), qsizetype(value.size()));
        }
    }
    return QString();
}
