// Fonts embedded in a PDF as subsets: the tables of each face as the text
// engine loaded it, cut down by HarfBuzz's subsetter to the glyphs a
// document drew, with the widths of those glyphs and a character map built
// from the characters each glyph was drawn for.

#include "platform/pdf/Pdf_p.h"

#include <QFont>

#include <algorithm>
#include <cmath>
#include <map>

#include <hb-subset.h>
#include <hb.h>

namespace Pdf {

namespace {

// Big-endian reads inside a table; 0 past its end.
quint32 U16(const QByteArray &t, qsizetype at)
{
    if (at < 0 || at + 2 > t.size())
        return 0;
    return (quint32(uchar(t[at])) << 8) | uchar(t[at + 1]);
}

qint32 S16(const QByteArray &t, qsizetype at)
{
    return qint16(U16(t, at));
}

quint32 U32(const QByteArray &t, qsizetype at)
{
    return (U16(t, at) << 16) | U16(t, at + 2);
}

quint32 Tag(const char (&tag)[5])
{
    return (quint32(uchar(tag[0])) << 24) | (quint32(uchar(tag[1])) << 16) | (quint32(uchar(tag[2])) << 8) |
           quint32(uchar(tag[3]));
}

// --- the CFF table, as far as a CID-keyed font's character set goes

// A big-endian number of size bytes at at, or -1 past the end.
qint64 CffNumber(const QByteArray &t, qint64 at, int size)
{
    if (at < 0 || size < 1 || size > 4 || at + size > t.size())
        return -1;
    qint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | uchar(t[at + i]);
    return value;
}

// An INDEX at at: its items as (start, end) offsets; answers the offset past
// it, or -1 when it does not fit in the table.
qint64 CffIndex(const QByteArray &t, qint64 at, std::vector<std::pair<qint64, qint64>> *items)
{
    const qint64 count = CffNumber(t, at, 2);
    if (count < 0)
        return -1;
    if (count == 0)
        return at + 2;
    const qint64 offSize = CffNumber(t, at + 2, 1);
    if (offSize < 1 || offSize > 4)
        return -1;
    const qint64 offsets = at + 3;
    const qint64 data = offsets + (count + 1) * offSize - 1;
    if (data >= t.size())
        return -1;
    qint64 previous = CffNumber(t, offsets, int(offSize));
    if (previous != 1)
        return -1;
    for (qint64 i = 1; i <= count; ++i) {
        const qint64 next = CffNumber(t, offsets + i * offSize, int(offSize));
        if (next < previous || data + next > t.size())
            return -1;
        if (items)
            items->emplace_back(data + previous, data + next);
        previous = next;
    }
    return data + previous;
}

// The glyphs' CIDs of a CID-keyed CFF table (index: glyph); empty for a
// name-keyed table or one that cannot be read.
std::vector<quint16> CffCids(const QByteArray &t)
{
    std::vector<quint16> cids;
    if (t.size() < 4)
        return cids;
    qint64 at = CffNumber(t, 2, 1); // header size
    at = CffIndex(t, at, nullptr);  // names
    std::vector<std::pair<qint64, qint64>> dicts;
    at = CffIndex(t, at, &dicts);
    if (at < 0 || dicts.empty())
        return cids;
    // The top dictionary: operands before their operators.
    bool cidKeyed = false;
    qint64 charset = 0, charStrings = -1;
    std::vector<qint64> operands;
    for (qint64 p = dicts[0].first; p < dicts[0].second;) {
        const int b0 = uchar(t[p]);
        if (b0 <= 21) {
            int op = b0;
            ++p;
            if (b0 == 12) {
                if (p >= dicts[0].second)
                    break;
                op = 1200 + uchar(t[p++]);
            }
            if (op == 1230)
                cidKeyed = true;
            else if (op == 15 && !operands.empty())
                charset = operands.back();
            else if (op == 17 && !operands.empty())
                charStrings = operands.back();
            operands.clear();
        } else if (b0 == 28) {
            operands.push_back(qint16(CffNumber(t, p + 1, 2)));
            p += 3;
        } else if (b0 == 29) {
            operands.push_back(qint32(CffNumber(t, p + 1, 4)));
            p += 5;
        } else if (b0 == 30) {
            // A real: nibbles up to an end nibble.
            ++p;
            while (p < dicts[0].second) {
                const int nibbles = uchar(t[p++]);
                if ((nibbles & 0x0F) == 0x0F || (nibbles >> 4) == 0x0F)
                    break;
            }
            operands.push_back(0);
        } else if (b0 >= 32 && b0 <= 246) {
            operands.push_back(b0 - 139);
            ++p;
        } else if (b0 >= 247 && b0 <= 250) {
            operands.push_back((b0 - 247) * 256 + CffNumber(t, p + 1, 1) + 108);
            p += 2;
        } else if (b0 >= 251 && b0 <= 254) {
            operands.push_back(-(b0 - 251) * 256 - CffNumber(t, p + 1, 1) - 108);
            p += 2;
        } else {
            ++p;
        }
    }
    if (!cidKeyed || charStrings <= 0 || charset <= 2)
        return cids;
    const qint64 glyphs = CffNumber(t, charStrings, 2);
    if (glyphs <= 0)
        return cids;
    cids.assign(size_t(glyphs), 0);
    qint64 p = charset;
    const qint64 format = CffNumber(t, p++, 1);
    qint64 glyph = 1;
    if (format == 0) {
        for (; glyph < glyphs; ++glyph, p += 2) {
            const qint64 cid = CffNumber(t, p, 2);
            if (cid < 0)
                return {};
            cids[size_t(glyph)] = quint16(cid);
        }
    } else if (format == 1 || format == 2) {
        while (glyph < glyphs) {
            const qint64 first = CffNumber(t, p, 2);
            const qint64 left = CffNumber(t, p + 2, format == 1 ? 1 : 2);
            if (first < 0 || left < 0)
                return {};
            p += format == 1 ? 3 : 4;
            for (qint64 i = 0; i <= left && glyph < glyphs; ++i)
                cids[size_t(glyph++)] = quint16(first + i);
        }
    } else {
        return {};
    }
    return cids;
}

// The PostScript name of the face from its name table, in the characters a
// PDF name may hold; empty without one.
QByteArray PostScriptName(const QByteArray &name)
{
    const quint32 count = U16(name, 2);
    const quint32 strings = U16(name, 4);
    QByteArray out;
    for (quint32 i = 0; i < count && out.isEmpty(); ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        const quint32 platform = U16(name, record);
        const quint32 id = U16(name, record + 6);
        const quint32 length = U16(name, record + 8);
        const qsizetype offset = qsizetype(strings) + U16(name, record + 10);
        if (id != 6 || offset + length > name.size())
            continue;
        const bool wide = platform == 0 || platform == 3;
        for (quint32 k = 0; k + (wide ? 1 : 0) < length; k += wide ? 2 : 1) {
            const quint32 c = wide ? U16(name, offset + k) : uchar(name[offset + k]);
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
                out.append(char(c));
        }
    }
    return out;
}

// A font file of the given tables, for HarfBuzz to read and cut down.
QByteArray Sfnt(const std::vector<std::pair<quint32, QByteArray>> &tables, bool cff)
{
    QByteArray out;
    qsizetype total = 12 + 16 * qsizetype(tables.size());
    for (const auto &entry : tables)
        total += (entry.second.size() + 3) & ~qsizetype(3);
    out.reserve(total);
    const auto put16 = [&](quint32 v) {
        out.append(char(v >> 8));
        out.append(char(v));
    };
    const auto put32 = [&](quint32 v) {
        put16(v >> 16);
        put16(v & 0xFFFF);
    };
    const quint32 n = quint32(tables.size());
    quint32 power = 1, log = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log;
    }
    put32(cff ? Tag("OTTO") : 0x00010000);
    put16(n);
    put16(power * 16);
    put16(log);
    put16(n * 16 - power * 16);
    quint32 offset = 12 + 16 * n;
    for (const auto &[tag, data] : tables) {
        put32(tag);
        put32(0);
        put32(offset);
        put32(quint32(data.size()));
        offset += (quint32(data.size()) + 3) & ~3u;
    }
    for (const auto &entry : tables) {
        out.append(entry.second);
        while (out.size() % 4)
            out.append('\0');
    }
    return out;
}

struct HbBlob
{
    hb_blob_t *Blob = nullptr;
    ~HbBlob() { hb_blob_destroy(Blob); }
    QByteArray Bytes() const
    {
        unsigned length = 0;
        const char *data = Blob ? hb_blob_get_data(Blob, &length) : nullptr;
        return data ? QByteArray(data, qsizetype(length)) : QByteArray();
    }
};

} // namespace

// What is read of a face once in the process: its tables as one font file
// for the subsetter (a CJK face's outlines run to megabytes), the tables the
// font's description comes from, and each glyph's CID in a CID-keyed CFF
// face.
struct FaceData
{
    enum class Kind : quint8 { TrueType, Cff, CidCff };

    QString Family;
    QString Style;
    int Weight = 0;
    int Slant = 0;
    QByteArray Head;
    Kind Type = Kind::TrueType;
    QByteArray File;
    hb_face_t *Hb = nullptr; // over File
    std::vector<quint16> CidOfGlyph;
    QByteArray Name, Os2, Post, Hhea;
    int UnitsPerEm = 1000;

    FaceData() = default;
    FaceData(const FaceData &) = delete;
    FaceData &operator=(const FaceData &) = delete;
    ~FaceData() { hb_face_destroy(Hb); }

    bool Is(const QRawFont &raw, const QByteArray &head) const
    {
        return Head == head && Family == raw.familyName() && Style == raw.styleName() && Weight == raw.weight() &&
               Slant == int(raw.style());
    }
};

namespace {

// The faces read last, kept for the documents that follow, up to this many
// bytes of font files: a report prints in a few faces, and reading a CJK
// face's outlines costs more than a page. Printing runs on one thread.
constexpr qsizetype KeptFaceBytes = 64 * 1024 * 1024;

std::shared_ptr<const FaceData> LoadFace(const QRawFont &raw, const QByteArray &head)
{
    static std::vector<std::shared_ptr<const FaceData>> kept;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if ((*it)->Is(raw, head)) {
            std::rotate(kept.begin(), it, it + 1);
            return kept.front();
        }
    }
    auto face = std::make_shared<FaceData>();
    face->Family = raw.familyName();
    face->Style = raw.styleName();
    face->Weight = raw.weight();
    face->Slant = int(raw.style());
    face->Head = head;
    face->UnitsPerEm = qMax<int>(16, int(U16(head, 18)));
    const QByteArray cff = raw.fontTable("CFF ");
    if (!cff.isEmpty()) {
        face->CidOfGlyph = CffCids(cff);
        face->Type = face->CidOfGlyph.empty() ? FaceData::Kind::Cff : FaceData::Kind::CidCff;
    } else if (raw.fontTable("glyf").isEmpty()) {
        return nullptr;
    }
    // The face's file, of the tables a PDF reader draws with.
    static const char *const trueTypeTables[] = {"cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                                                 "hmtx", "loca", "maxp", "name", "OS/2", "post", "prep"};
    static const char *const cffTables[] = {"CFF ", "cmap", "head", "hhea", "hmtx", "maxp", "name", "OS/2", "post"};
    std::vector<std::pair<quint32, QByteArray>> tables;
    const bool isCff = face->Type != FaceData::Kind::TrueType;
    const auto addTable = [&](const char *tag) {
        const QByteArray data = std::string_view(tag) == "CFF " ? cff : raw.fontTable(tag);
        if (!data.isEmpty()) {
            const char t[5] = {tag[0], tag[1], tag[2], tag[3], 0};
            tables.emplace_back(Tag(t), data);
        }
    };
    if (isCff)
        for (const char *tag : cffTables)
            addTable(tag);
    else
        for (const char *tag : trueTypeTables)
            addTable(tag);
    face->File = Sfnt(tables, isCff);
    hb_blob_t *blob = hb_blob_create(face->File.constData(), unsigned(face->File.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    face->Hb = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    face->Name = raw.fontTable("name");
    face->Os2 = raw.fontTable("OS/2");
    face->Post = raw.fontTable("post");
    face->Hhea = raw.fontTable("hhea");
    kept.insert(kept.begin(), face);
    qsizetype bytes = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        bytes += kept[i]->File.size();
        if (i > 0 && bytes > KeptFaceBytes) {
            kept.resize(i);
            break;
        }
    }
    return face;
}

} // namespace

// A face as a document uses it: the glyphs drawn, the characters each was
// drawn for, and its sizes.
struct Fonts::Face
{
    using Kind = FaceData::Kind;
    std::shared_ptr<const FaceData> Data;
    QRawFont Raw;
    Kind Type = Kind::TrueType;
    std::map<quint16, quint32> Glyphs; // used: CID to glyph
    QHash<quint16, QString> Texts;     // by CID, the characters drawn
    std::vector<int> Sizes;            // its fonts
};

// A face at one size: a font of the content, whose widths are the advances
// the layout gives its glyphs at that size (hinted ones differ from the
// design's), so that texts need no corrections between their glyphs.
struct Fonts::Sized
{
    int Face = -1;
    qreal PixelSize = 0;
    QRawFont Raw;
    int Object = -1;
    std::map<quint16, double> Widths; // by CID, thousandths of the size
};

Fonts::Fonts(Writer &writer) : m_writer(writer) {}

Fonts::~Fonts() = default;

int Fonts::FontOf(const QRawFont &raw)
{
    for (size_t i = 0; i < m_sized.size(); ++i)
        if (m_sized[i]->Raw == raw)
            return int(i);
    const int face = FaceOf(raw);
    if (face < 0)
        return -1;
    for (const int i : m_faces[size_t(face)]->Sizes)
        if (m_sized[size_t(i)]->PixelSize == raw.pixelSize())
            return i;
    auto sized = std::make_unique<Sized>();
    sized->Face = face;
    sized->PixelSize = raw.pixelSize();
    sized->Raw = raw;
    sized->Object = m_writer.Reserve();
    m_sized.push_back(std::move(sized));
    m_faces[size_t(face)]->Sizes.push_back(int(m_sized.size() - 1));
    return int(m_sized.size() - 1);
}

int Fonts::FaceOf(const QRawFont &raw)
{
    // The same face at another size has a raw font of its own.
    const QByteArray head = raw.fontTable("head");
    if (head.size() < 54)
        return -1;
    for (size_t i = 0; i < m_faces.size(); ++i)
        if (m_faces[i]->Data->Is(raw, head))
            return int(i);
    std::shared_ptr<const FaceData> data = LoadFace(raw, head);
    if (!data)
        return -1;
    auto face = std::make_unique<Face>();
    face->Data = std::move(data);
    face->Raw = raw;
    face->Type = face->Data->Type;
    m_faces.push_back(std::move(face));
    return int(m_faces.size() - 1);
}

quint16 Fonts::Cid(int font, quint32 glyph)
{
    Sized &sized = *m_sized[size_t(font)];
    Face &face = *m_faces[size_t(sized.Face)];
    quint16 cid = 0;
    if (face.Type == Face::Kind::CidCff) {
        if (glyph < face.Data->CidOfGlyph.size())
            cid = face.Data->CidOfGlyph[glyph];
        else
            glyph = 0;
    } else {
        cid = glyph <= 0xFFFF ? quint16(glyph) : 0;
        if (glyph > 0xFFFF)
            glyph = 0;
    }
    face.Glyphs.emplace(cid, glyph);
    if (sized.Widths.find(cid) == sized.Widths.end()) {
        // Whole thousandths, as the widths are written: readers take no
        // others.
        QPointF advance;
        const quint32 index = glyph;
        if (!sized.Raw.advancesForGlyphIndexes(&index, &advance, 1) || sized.PixelSize <= 0)
            advance = QPointF();
        sized.Widths.emplace(cid, std::round(advance.x() * 1000 / sized.PixelSize));
    }
    return cid;
}

double Fonts::Width(int font, quint16 cid) const
{
    const Sized &sized = *m_sized[size_t(font)];
    const auto it = sized.Widths.find(cid);
    return it == sized.Widths.end() ? 0 : it->second;
}

bool Fonts::MapText(int font, quint16 cid, QStringView text)
{
    Face &face = *m_faces[size_t(m_sized[size_t(font)]->Face)];
    auto it = face.Texts.find(cid);
    if (it == face.Texts.end()) {
        face.Texts.insert(cid, text.toString());
        return true;
    }
    return it.value() == text;
}

int Fonts::Object(int font) const
{
    return font >= 0 && size_t(font) < m_sized.size() ? m_sized[size_t(font)]->Object : -1;
}

void Fonts::WriteAll()
{
    for (size_t i = 0; i < m_faces.size(); ++i)
        WriteFace(int(i));
}

void Fonts::WriteFace(int index)
{
    Face &face = *m_faces[size_t(index)];
    face.Glyphs.emplace(0, 0);
    const FaceData &data = *face.Data;
    const QByteArray &file = data.File;
    const QByteArray &name = data.Name;
    const QByteArray &os2 = data.Os2;
    const QByteArray &post = data.Post;
    const QByteArray &hhea = data.Hhea;

    // Cut down to the glyphs used; where HarfBuzz cannot, the whole face.
    hb_face_t *hbFace = data.Hb;
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    QByteArray program;
    std::map<quint32, quint32> newGlyph; // old glyph to glyph in the subset
    bool subset = false;
    if (input) {
        hb_set_t *glyphSet = hb_subset_input_glyph_set(input);
        for (const auto &[cid, glyph] : face.Glyphs)
            hb_set_add(glyphSet, glyph);
        hb_set_clear(hb_subset_input_unicode_set(input));
        // The face's box for a character it lacks shows, as on the screen.
        unsigned flags = HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_NOTDEF_OUTLINE;
        // A name-keyed CFF face is shown by glyph index: keep the indexes.
        if (face.Type == Face::Kind::Cff)
            flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
        hb_subset_input_set_flags(input, flags);
        if (hb_subset_plan_t *plan = hb_subset_plan_create_or_fail(hbFace, input)) {
            if (hb_face_t *result = hb_subset_plan_execute_or_fail(plan)) {
                const hb_map_t *map = hb_subset_plan_old_to_new_glyph_mapping(plan);
                for (const auto &[cid, glyph] : face.Glyphs) {
                    const hb_codepoint_t to = hb_map_get(map, glyph);
                    if (to != HB_MAP_VALUE_INVALID)
                        newGlyph[glyph] = to;
                }
                HbBlob blob;
                blob.Blob = face.Type == Face::Kind::CidCff ? hb_face_reference_table(result, HB_TAG('C', 'F', 'F', ' '))
                                                            : hb_face_reference_blob(result);
                program = blob.Bytes();
                subset = !program.isEmpty();
                hb_face_destroy(result);
            }
            hb_subset_plan_destroy(plan);
        }
        hb_subset_input_destroy(input);
    }
    if (!subset) {
        newGlyph.clear();
        HbBlob whole;
        whole.Blob = hb_face_reference_table(hbFace, HB_TAG('C', 'F', 'F', ' '));
        program = face.Type == Face::Kind::CidCff ? whole.Bytes() : file;
    }

    // A subset's name starts with a tag of six capitals.
    size_t hash = qHash(data.Family);
    for (const auto &[cid, glyph] : face.Glyphs)
        hash = hash * 31 + glyph;
    QByteArray baseName = PostScriptName(name);
    if (baseName.isEmpty())
        baseName = QString(data.Family + data.Style).remove(QLatin1Char(' ')).toLatin1();
    QByteArray tag;
    for (int i = 0; i < 6; ++i, hash /= 26)
        tag.append(char('A' + hash % 26));
    const std::string fontName = (subset ? tag + '+' : QByteArray()).append(baseName).toStdString();

    const double unit = 1000.0 / data.UnitsPerEm;
    const QByteArray &head = data.Head;
    const int ascent = S16(hhea, 4);
    const int descent = S16(hhea, 6);
    const int capHeight = U16(os2, 0) >= 2 && os2.size() >= 90 ? S16(os2, 88) : ascent;
    const double italicAngle = S16(post, 4) + U16(post, 6) / 65536.0;
    const bool fixedPitch = U32(post, 12) != 0;
    const int weightClass = os2.size() >= 6 ? int(U16(os2, 4)) : 400;
    int flags = 4; // symbolic: its glyphs are reached by code, not by name
    if (fixedPitch)
        flags |= 1;
    if (italicAngle != 0 || data.Slant != int(QFont::StyleNormal))
        flags |= 64;

    Writer &w = m_writer;
    const int descriptor = w.Reserve();
    const int fontFile = w.Reserve();
    const int toUnicode = w.Reserve();

    // The character map: what each glyph was drawn for.
    {
        Out cmap;
        cmap.Raw("/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                 "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                 "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                 "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n");
        std::vector<std::pair<quint16, QString>> entries;
        for (auto it = face.Texts.cbegin(); it != face.Texts.cend(); ++it)
            if (!it.value().isEmpty())
                entries.emplace_back(it.key(), it.value());
        std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        static const char hex[] = "0123456789ABCDEF";
        for (size_t i = 0; i < entries.size(); i += 100) {
            const size_t end = std::min(entries.size(), i + 100);
            cmap.Int((long long)(end - i)).Raw(" beginbfchar\n");
            for (size_t k = i; k < end; ++k) {
                const quint16 cid = entries[k].first;
                cmap.Raw('<').Raw(hex[cid >> 12]).Raw(hex[(cid >> 8) & 15]).Raw(hex[(cid >> 4) & 15]).Raw(hex[cid & 15]);
                cmap.Raw("><");
                for (const QChar c : entries[k].second) {
                    const char16_t u = c.unicode();
                    cmap.Raw(hex[u >> 12]).Raw(hex[(u >> 8) & 15]).Raw(hex[(u >> 4) & 15]).Raw(hex[u & 15]);
                }
                cmap.Raw(">\n");
            }
            cmap.Raw("endbfchar\n");
        }
        cmap.Raw("endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n");
        w.WriteStream(toUnicode, cmap.Data);
    }

    // The font program.
    {
        Out dictionary;
        if (face.Type == Face::Kind::TrueType)
            dictionary.Raw("/Length1 ").Int(program.size());
        else if (face.Type == Face::Kind::CidCff)
            dictionary.Raw("/Subtype/CIDFontType0C");
        else
            dictionary.Raw("/Subtype/OpenType");
        w.WriteStream(fontFile, std::string_view(program.constData(), size_t(program.size())), dictionary.Data);
    }

    Out &out = w.Body();
    w.BeginObject(descriptor);
    out.Raw("<</Type/FontDescriptor/FontName/").Raw(fontName).Raw("/Flags ").Int(flags);
    const auto em = [&](int value) { return std::llround(value * unit); };
    out.Raw("/FontBBox[").Int(em(S16(head, 36))).Raw(' ').Int(em(S16(head, 38))).Raw(' ');
    out.Int(em(S16(head, 40))).Raw(' ').Int(em(S16(head, 42))).Raw("]/ItalicAngle ").Num(italicAngle);
    out.Raw("/Ascent ").Int(em(ascent)).Raw("/Descent ").Int(em(descent)).Raw("/CapHeight ").Int(em(capHeight));
    out.Raw("/StemV ").Int(weightClass >= 600 ? 140 : 80);
    out.Raw(face.Type == Face::Kind::TrueType ? "/FontFile2 " : "/FontFile3 ").Int(fontFile).Raw(" 0 R>>\n");
    w.EndObject();

    int cidToGid = 0;
    bool identity = true;
    if (face.Type == Face::Kind::TrueType) {
        for (const auto &[cid, glyph] : face.Glyphs)
            identity = identity && (!subset || newGlyph[glyph] == cid);
        if (!identity)
            cidToGid = w.Reserve();
    }
    for (const int index : face.Sizes) {
        const Sized &sized = *m_sized[size_t(index)];
        // Widths: the commonest one as the default, the others listed in
        // runs of consecutive codes.
        QHash<long long, int> counts;
        std::vector<std::pair<quint16, long long>> widths;
        for (const auto &[cid, width] : sized.Widths) {
            widths.emplace_back(cid, std::llround(width));
            ++counts[std::llround(width)];
        }
        long long common = 0;
        int best = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > best || (it.value() == best && it.key() < common)) {
                best = it.value();
                common = it.key();
            }
        const int cidFont = w.Reserve();
        w.BeginObject(cidFont);
        out.Raw("<</Type/Font/Subtype/").Raw(face.Type == Face::Kind::TrueType ? "CIDFontType2" : "CIDFontType0");
        out.Raw("/BaseFont/").Raw(fontName).Raw("/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>");
        out.Raw("/FontDescriptor ").Int(descriptor).Raw(" 0 R/DW ").Int(common).Raw("/W[");
        for (size_t i = 0; i < widths.size();) {
            if (widths[i].second == common) {
                ++i;
                continue;
            }
            size_t end = i + 1;
            while (end < widths.size() && widths[end].first == widths[end - 1].first + 1 && widths[end].second != common)
                ++end;
            out.Int(widths[i].first).Raw('[');
            for (size_t k = i; k < end; ++k) {
                if (k > i)
                    out.Raw(' ');
                out.Int(widths[k].second);
            }
            out.Raw("]\n");
            i = end;
        }
        out.Raw(']');
        if (face.Type == Face::Kind::TrueType) {
            if (identity)
                out.Raw("/CIDToGIDMap/Identity");
            else
                out.Raw("/CIDToGIDMap ").Int(cidToGid).Raw(" 0 R");
        }
        out.Raw(">>\n");
        w.EndObject();

        w.BeginObject(sized.Object);
        out.Raw("<</Type/Font/Subtype/Type0/BaseFont/").Raw(fontName).Raw("/Encoding/Identity-H/DescendantFonts[");
        out.Int(cidFont).Raw(" 0 R]/ToUnicode ").Int(toUnicode).Raw(" 0 R>>\n");
        w.EndObject();
    }
    if (cidToGid) {
        const quint16 last = face.Glyphs.rbegin()->first;
        std::string map(size_t(last + 1) * 2, '\0');
        for (const auto &[cid, glyph] : face.Glyphs) {
            const quint32 to = newGlyph[glyph];
            map[size_t(cid) * 2] = char(to >> 8);
            map[size_t(cid) * 2 + 1] = char(to & 0xFF);
        }
        w.WriteStream(cidToGid, map);
    }
}

} // namespace Pdf
