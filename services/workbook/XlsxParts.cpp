// The parts of an ".xlsx" package: the workbook, its shared strings,
// styles and theme, and each sheet with its comments.

#include <QColor>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/Exception.h"
#include "services/workbook/ExcelConstants.h"
#include "services/workbook/WorkbookReader_p.h"
#include "services/workbook/XmlPull_p.h"

namespace {

// Entries of one style list beyond this are not kept (the format allows
// 64000 cell formats).
constexpr size_t MaxStyleEntries = 65536;
constexpr size_t MaxSharedStrings = 4u << 20;
// The tallest row the format allows, in points.
constexpr double MaxRowPoints = 409;

// The palette of indexed colours (0x00RRGGBB as the format writes them).
const quint32 IndexedPalette[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF, 0xFF0000,
    0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
    0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080,
    0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
    0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699,
    0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// The colours of the standard theme, in the order the cells count them
// (light 1, dark 1, light 2, dark 2, six accents, two hyperlinks).
const quint32 DefaultTheme[12] = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D,
                                  0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};

TColor FromRrggbb(quint32 rgb)
{
    return TColor(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

struct TColourContext
{
    std::vector<quint32> Indexed{std::begin(IndexedPalette), std::end(IndexedPalette)};
    quint32 Theme[12];
    TColourContext() { std::copy(std::begin(DefaultTheme), std::end(DefaultTheme), Theme); }
};

// --- attributes

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool ToInt(std::string_view text, int &value)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// A finite number; false for anything else.
bool ToDouble(std::string_view text, double &value)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size() &&
           std::isfinite(value);
}

bool BoolAttr(const TXmlPull &xml, std::string_view name, bool fallback)
{
    std::string_view v;
    if (!xml.Utf8Attribute(name, v) || v.empty())
        return fallback;
    return !(v == "0" || v == "false" || v == "False" || v == "FALSE");
}

// A toggle element of a font ("<b/>", "<b val="0"/>").
bool ToggleOn(const TXmlPull &xml)
{
    return BoolAttr(xml, "val", true);
}

int IntAttr(const TXmlPull &xml, std::string_view name, int fallback)
{
    std::string_view v;
    int value = 0;
    return xml.Utf8Attribute(name, v) && ToInt(v, value) ? value : fallback;
}

double DoubleAttr(const TXmlPull &xml, std::string_view name, double fallback)
{
    std::string_view v;
    double value = 0;
    return xml.Utf8Attribute(name, v) && ToDouble(v, value) ? value : fallback;
}

// A hexadecimal attribute ("FF00FF00"): its last six digits.
bool RgbAttr(const TXmlPull &xml, std::string_view name, quint32 &rgb)
{
    std::string_view v;
    if (!xml.Utf8Attribute(name, v))
        return false;
    v = Trimmed(v);
    if (v.size() > 6)
        v.remove_prefix(v.size() - 6);
    const auto result = std::from_chars(v.data(), v.data() + v.size(), rgb, 16);
    return !v.empty() && result.ec == std::errc() && result.ptr == v.data() + v.size();
}

// A colour element (color, fgColor, bgColor ...): false when it names none
// (automatic, or nothing usable).
bool ReadColour(const TXmlPull &xml, const TColourContext &colours, TColor &colour)
{
    quint32 rgb = 0;
    bool found = false;
    std::string_view v;
    if (xml.Utf8Attribute("rgb", v) && !v.empty()) {
        found = RgbAttr(xml, "rgb", rgb);
    } else if (xml.Utf8Attribute("indexed", v) && !v.empty()) {
        int i = -1;
        if (ToInt(v, i) && i >= 0 && size_t(i) < colours.Indexed.size()) {
            rgb = colours.Indexed[size_t(i)];
            found = true;
        } else if (i == 64) {
            rgb = 0x000000; // the system's window text
            found = true;
        } else if (i == 65) {
            rgb = 0xFFFFFF; // the system's window
            found = true;
        }
    } else if (xml.Utf8Attribute("theme", v) && !v.empty()) {
        int i = -1;
        if (ToInt(v, i) && i >= 0 && i < 12) {
            rgb = colours.Theme[i];
            found = true;
        }
    }
    if (!found)
        return false;
    const double tint = DoubleAttr(xml, "tint", 0);
    if (tint != 0) {
        QColor c = QColor::fromRgb(QRgb(rgb)).toHsl();
        double l = c.lightnessF();
        l = tint < 0 ? l * (1 + std::max(tint, -1.0)) : l * (1 - std::min(tint, 1.0)) + std::min(tint, 1.0);
        c.setHslF(c.hslHueF(), c.hslSaturationF(), std::clamp(l, 0.0, 1.0));
        rgb = c.toRgb().rgb() & 0xFFFFFF;
    }
    colour = FromRrggbb(rgb);
    return true;
}

// The 1-based index of the nearest colour of the 56-colour palette.
int NearestColourIndex(TColor colour)
{
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    int best = 1;
    long bestDistance = -1;
    for (int i = 8; i < 64; ++i) {
        const quint32 p = IndexedPalette[i];
        const long dr = long((p >> 16) & 0xFF) - r, dg = long((p >> 8) & 0xFF) - g, db = long(p & 0xFF) - b;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i - 7;
        }
    }
    return best;
}

// Reads to the end of the element just started, calling child for each
// element inside it (any depth); child answers true when it read its
// element to its end.
template <typename Fn>
void ForEachChild(TXmlPull &xml, Fn &&child)
{
    for (int depth = 1; depth > 0 && !xml.AtEnd();) {
        const TXmlPull::TToken token = xml.Next();
        if (token == TXmlPull::StartElement) {
            ++depth;
            if (child(xml))
                --depth;
        } else if (token == TXmlPull::EndElement) {
            --depth;
        }
    }
}

// Text runs of a string item (<si>, <is>, <text>): the <t> elements, not
// the phonetic ones. whole: the item ended, which one the part's damage
// cut short did not.
QString ReadStringItem(TXmlPull &xml, bool &whole)
{
    QString text;
    ForEachChild(xml, [&](TXmlPull &x) {
        if (x.Is("rPh")) {
            XmlSkipElement(x);
            return true;
        }
        if (x.Is("t")) {
            text += XmlElementText(x);
            return true;
        }
        return false;
    });
    whole = xml.Token() == TXmlPull::EndElement;
    return DecodeEscapes(text);
}

// Holds a cell's text to the format's own limit; true when it was longer
// (some programs write longer ones).
bool HoldCellText(QString &text)
{
    return HoldText(text, TReadWorkbook::MaxCellChars);
}

// The character data of the element just started, as UTF-8 bytes, read to
// its end (into out, which is cleared first). False when the element did
// not end: the part's damage cut it short.
bool ElementBytes(TXmlPull &xml, std::string &out)
{
    out.clear();
    xml.ReadToElementEnd([&] { out += xml.Text(); });
    return xml.Token() == TXmlPull::EndElement;
}

// --- theme

void ReadTheme(TXlsxPackage &package, const QString &part, TColourContext &colours, bool &damaged)
{
    static const char *const names[12] = {"lt1",     "dk1",     "lt2",     "dk2",     "accent1", "accent2",
                                          "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
    package.Parse(
        part,
        [&](TXmlPull &xml) {
            int slot = -1;
            while (!xml.AtEnd()) {
                const TXmlPull::TToken token = xml.Next();
                if (token == TXmlPull::EndElement && xml.Is("clrScheme"))
                    return;
                if (token != TXmlPull::StartElement)
                    continue;
                for (int i = 0; i < 12; ++i)
                    if (xml.Is(names[i]))
                        slot = i;
                if (slot < 0)
                    continue;
                quint32 rgb = 0;
                bool ok = false;
                if (xml.Is("srgbClr"))
                    ok = RgbAttr(xml, "val", rgb);
                else if (xml.Is("sysClr"))
                    ok = RgbAttr(xml, "lastClr", rgb);
                if (ok) {
                    colours.Theme[slot] = rgb & 0xFFFFFF;
                    slot = -1;
                }
            }
        },
        damaged);
}

// --- styles

int UnderlineOf(std::string_view u)
{
    if (u.empty() || u == "single")
        return xl::UnderlineStyleSingle;
    if (u == "double")
        return xl::UnderlineStyleDouble;
    if (u == "singleAccounting")
        return xl::UnderlineStyleSingleAccounting;
    if (u == "doubleAccounting")
        return xl::UnderlineStyleDoubleAccounting;
    return xl::UnderlineStyleNone;
}

int HorizontalOf(std::string_view h)
{
    if (h == "left")
        return xl::Left;
    if (h == "right")
        return xl::Right;
    if (h == "center")
        return xl::Center;
    if (h == "fill")
        return xl::Fill;
    if (h == "justify")
        return xl::Justify;
    if (h == "centerContinuous")
        return xl::CenterAcrossSelection;
    if (h == "distributed")
        return xl::Distributed;
    return xl::General;
}

int VerticalOf(std::string_view v)
{
    if (v == "top")
        return xl::Top;
    if (v == "center")
        return xl::Center;
    if (v == "justify")
        return xl::Justify;
    if (v == "distributed")
        return xl::Distributed;
    return xl::Bottom;
}

void ReadStyles(TXlsxPackage &package, const QString &part, TColourContext &colours, TReadStyles &styles, bool &damaged)
{
    package.Parse(
        part,
        [&](TXmlPull &xml) {
            while (!xml.AtEnd()) {
                if (xml.Next() != TXmlPull::StartElement)
                    continue;
                if (xml.Is("indexedColors")) {
                    std::vector<quint32> palette;
                    ForEachChild(xml, [&](TXmlPull &x) {
                        if (x.Is("rgbColor") && palette.size() < 64) {
                            quint32 rgb = 0;
                            RgbAttr(x, "rgb", rgb);
                            palette.push_back(rgb);
                        }
                        return false;
                    });
                    std::copy(palette.begin(), palette.end(), colours.Indexed.begin());
                } else if (xml.Is("numFmt")) {
                    if (styles.NumFmtCodes.size() < qsizetype(MaxStyleEntries))
                        styles.NumFmtCodes.insert(IntAttr(xml, "numFmtId", -1), xml.Attribute("formatCode"));
                } else if (xml.Is("fonts")) {
                    ForEachChild(xml, [&](TXmlPull &x) {
                        if (!x.Is("font"))
                            return false;
                        TReadFont font{QStringLiteral("Calibri"), 11, clBlack, false, false, false,
                                       xl::UnderlineStyleNone};
                        ForEachChild(x, [&](TXmlPull &f) {
                            if (f.Is("b")) {
                                font.Bold = ToggleOn(f);
                            } else if (f.Is("i")) {
                                font.Italic = ToggleOn(f);
                            } else if (f.Is("strike")) {
                                font.Strikethrough = ToggleOn(f);
                            } else if (f.Is("u")) {
                                std::string_view u;
                                font.Underline = UnderlineOf(f.Utf8Attribute("val", u) ? u : std::string_view());
                            } else if (f.Is("sz")) {
                                font.Size = std::clamp(DoubleAttr(f, "val", 11), 1.0, 409.0);
                            } else if (f.Is("name")) {
                                font.Name = f.Attribute("val");
                            } else if (f.Is("color")) {
                                ReadColour(f, colours, font.Color);
                            }
                            return false;
                        });
                        if (styles.Fonts.size() < MaxStyleEntries)
                            styles.Fonts.push_back(font);
                        return true;
                    });
                } else if (xml.Is("fills")) {
                    ForEachChild(xml, [&](TXmlPull &x) {
                        if (!x.Is("fill"))
                            return false;
                        TReadFill fill;
                        std::string pattern;
                        TColor fg = clBlack, bg = clWhite;
                        bool hasFg = false;
                        ForEachChild(x, [&](TXmlPull &f) {
                            std::string_view p;
                            if (f.Is("patternFill"))
                                pattern = f.Utf8Attribute("patternType", p) ? std::string(p) : std::string();
                            else if (f.Is("fgColor"))
                                hasFg = ReadColour(f, colours, fg);
                            else if (f.Is("bgColor"))
                                ReadColour(f, colours, bg);
                            return false;
                        });
                        if (!pattern.empty() && pattern != "none") {
                            fill.Filled = true;
                            // A solid fill shows its foreground; a pattern
                            // is drawn over its background.
                            fill.Color = pattern == "solid" ? (hasFg ? fg : clBlack) : bg;
                            fill.ColorIndex = NearestColourIndex(fill.Color);
                        }
                        if (styles.Fills.size() < MaxStyleEntries)
                            styles.Fills.push_back(fill);
                        return true;
                    });
                } else if (xml.Is("borders")) {
                    ForEachChild(xml, [&](TXmlPull &x) {
                        if (!x.Is("border"))
                            return false;
                        TReadBorders borders;
                        int side = -1;
                        ForEachChild(x, [&](TXmlPull &b) {
                            if (b.Is("left") || b.Is("start")) {
                                side = rsLeft;
                            } else if (b.Is("right") || b.Is("end")) {
                                side = rsRight;
                            } else if (b.Is("top")) {
                                side = rsTop;
                            } else if (b.Is("bottom")) {
                                side = rsBottom;
                            } else if (b.Is("color")) {
                                if (side >= 0)
                                    ReadColour(b, colours, borders.Side[side].Color);
                                return false;
                            } else {
                                side = -1;
                                return false;
                            }
                            TReadBorder &edge = borders.Side[side];
                            std::string_view style;
                            b.Utf8Attribute("style", style);
                            struct TMap
                            {
                                std::string_view Name;
                                int Line, Weight;
                            };
                            static const TMap map[] = {
                                {"thin", xl::Continuous, xl::Thin},
                                {"medium", xl::Continuous, xl::Medium},
                                {"thick", xl::Continuous, xl::Thick},
                                {"hair", xl::Continuous, xl::Hairline},
                                {"dashed", xl::Dash, xl::Thin},
                                {"mediumDashed", xl::Dash, xl::Medium},
                                {"dotted", xl::Dot, xl::Thin},
                                {"dashDot", xl::DashDot, xl::Thin},
                                {"mediumDashDot", xl::DashDot, xl::Medium},
                                {"dashDotDot", xl::DashDotDot, xl::Thin},
                                {"mediumDashDotDot", xl::DashDotDot, xl::Medium},
                                {"slantDashDot", xl::SlantDashDot, xl::Medium},
                                {"double", xl::Double, xl::Thick},
                            };
                            edge = TReadBorder{xl::LineStyleNone, xl::Thin, clBlack};
                            for (const TMap &m : map) {
                                if (style == m.Name) {
                                    edge.LineStyle = m.Line;
                                    edge.Weight = m.Weight;
                                }
                            }
                            return false;
                        });
                        if (styles.Borders.size() < MaxStyleEntries)
                            styles.Borders.push_back(borders);
                        return true;
                    });
                } else if (xml.Is("cellXfs")) {
                    ForEachChild(xml, [&](TXmlPull &x) {
                        if (!x.Is("xf"))
                            return false;
                        TReadXf xf;
                        xf.NumFmt = IntAttr(x, "numFmtId", 0);
                        xf.Font = IntAttr(x, "fontId", 0);
                        xf.Fill = IntAttr(x, "fillId", 0);
                        xf.Border = IntAttr(x, "borderId", 0);
                        ForEachChild(x, [&](TXmlPull &a) {
                            if (!a.Is("alignment"))
                                return false;
                            std::string_view h, v;
                            xf.HAlign = HorizontalOf(a.Utf8Attribute("horizontal", h) ? h : std::string_view());
                            xf.VAlign = VerticalOf(a.Utf8Attribute("vertical", v) ? v : std::string_view());
                            xf.Wrap = BoolAttr(a, "wrapText", false);
                            xf.Shrink = BoolAttr(a, "shrinkToFit", false);
                            return false;
                        });
                        if (styles.Xfs.size() < MaxStyleEntries)
                            styles.Xfs.push_back(xf);
                        return true;
                    });
                }
            }
        },
        damaged);
}

// --- shared formulas

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\';
}

} // namespace

QString MoveFormula(const QString &formula, int rows, int cols, qsizetype stopAfter)
{
    QString out;
    const qsizetype n = formula.size();
    for (qsizetype i = 0; i < n && out.size() <= stopAfter;) {
        const QChar c = formula[i];
        if (c == u'"' || c == u'\'') {
            // Texts and quoted sheet names pass unchanged (a doubled quote
            // stays inside).
            qsizetype j = i + 1;
            while (j < n) {
                if (formula[j] == c) {
                    if (j + 1 < n && formula[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += formula.mid(i, std::min(j + 1, n) - i);
            i = j + 1;
            continue;
        }
        if (i > 0 && IsNameChar(formula[i - 1])) {
            out += c;
            ++i;
            continue;
        }
        // [$]letters[$]digits not followed by a name character or "(".
        qsizetype j = i;
        const bool colAbs = j < n && formula[j] == u'$';
        if (colAbs)
            ++j;
        const qsizetype lettersAt = j;
        while (j < n && j - lettersAt < 4 && formula[j].isLetter() && formula[j].unicode() < 128)
            ++j;
        const qsizetype letters = j - lettersAt;
        const bool rowAbs = j < n && formula[j] == u'$';
        if (rowAbs)
            ++j;
        const qsizetype digitsAt = j;
        while (j < n && j - digitsAt < 8 && formula[j].isDigit())
            ++j;
        const qsizetype digits = j - digitsAt;
        int row = 0, col = 0;
        if (letters >= 1 && letters <= 3 && digits >= 1 &&
            (j >= n || (!IsNameChar(formula[j]) && formula[j] != u'(')) &&
            ParseCellReference(QStringView(formula).mid(i, j - i), row, col)) {
            const qint64 newRow = rowAbs ? row : qint64(row) + rows;
            const qint64 newCol = colAbs ? col : qint64(col) + cols;
            if (newRow < 0 || newRow >= 1048576 || newCol < 0 || newCol >= 16384) {
                out += QStringLiteral("#REF!");
            } else {
                QString letterText;
                for (qint64 v = newCol + 1; v > 0; v = (v - 1) / 26)
                    letterText.prepend(QChar(char16_t(u'A' + (v - 1) % 26)));
                out += (colAbs ? QStringLiteral("$") : QString()) + letterText +
                       (rowAbs ? QStringLiteral("$") : QString()) + QString::number(newRow + 1);
            }
            i = j;
            continue;
        }
        // Not a reference: copy the name as a whole, so that its tail is
        // never taken for one.
        qsizetype k = i + 1;
        if (c.isLetter() || c == u'_' || c == u'$')
            while (k < n && (IsNameChar(formula[k]) || formula[k] == u'$'))
                ++k;
        out += formula.mid(i, k - i);
        i = k;
    }
    return out;
}

// --- the workbook

void ReadXlsxBook(TReadBookData &book)
{
    TXlsxPackage &package = *book.Package;
    bool damaged = false;
    QString workbookPart;
    for (const TXlsxPackage::TRelation &r : package.Relations(QString(), damaged))
        if (r.Type == QLatin1String("officeDocument") && workbookPart.isEmpty())
            workbookPart = r.Target;
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");

    QHash<QString, TXlsxPackage::TRelation> targets;
    QString stringsPart, stylesPart, themePart;
    for (const TXlsxPackage::TRelation &r : package.Relations(workbookPart, damaged)) {
        targets.insert(r.Id, r);
        if (r.Type == QLatin1String("sharedStrings"))
            stringsPart = r.Target;
        else if (r.Type == QLatin1String("styles"))
            stylesPart = r.Target;
        else if (r.Type == QLatin1String("theme"))
            themePart = r.Target;
    }

    const bool found = package.Parse(
        workbookPart,
        [&](TXmlPull &xml) {
            while (!xml.AtEnd()) {
                if (xml.Next() != TXmlPull::StartElement)
                    continue;
                if (xml.Is("workbookPr")) {
                    book.Date1904 = BoolAttr(xml, "date1904", false);
                } else if (xml.Is("sheet")) {
                    if (book.SheetRefs.size() >= 65536)
                        continue;
                    TSheetRef ref;
                    ref.Name = xml.Attribute("name");
                    const TXlsxPackage::TRelation target = targets.value(xml.RelationshipAttribute("id"));
                    // A chart sheet holds no cells: it reads as an empty sheet.
                    ref.Chart = target.Type == QLatin1String("chartsheet") ||
                                target.Target.contains(QLatin1String("chartsheets/"));
                    ref.Part = ref.Chart ? QString() : target.Target;
                    book.SheetRefs.push_back(ref);
                }
            }
        },
        damaged);
    if (!found)
        throw EReadError(QStringLiteral("文件不是工作簿（缺少工作簿部分）"));

    TColourContext colours;
    ReadTheme(package, themePart, colours, damaged);
    ReadStyles(package, stylesPart, colours, book.Styles, damaged);
    package.Parse(
        stringsPart,
        [&](TXmlPull &xml) {
            while (!xml.AtEnd()) {
                if (xml.Next() != TXmlPull::StartElement || !xml.Is("si"))
                    continue;
                if (book.SharedStrings.size() >= MaxSharedStrings) {
                    xml.RaiseError();
                    return;
                }
                bool whole = false;
                QString text = ReadStringItem(xml, whole);
                // Cut short, it would be another text: the cells that name
                // it have none (as cells naming a string the part lacks).
                if (!whole)
                    return;
                if (HoldCellText(text))
                    book.CutSharedStrings.insert(qint32(book.SharedStrings.size()));
                book.SharedStrings.push_back(std::move(text));
            }
        },
        damaged);

    // Column widths count in digits of the standard font (the first font):
    // about half its height in pixels.
    if (!book.Styles.Fonts.empty()) {
        const double pixels = book.Styles.Fonts.front().Size * 96.0 / 72.0;
        book.DigitWidth = std::max(1, int(std::lround(pixels * 0.5)));
    }
    book.Damaged = book.Damaged || damaged;
}

// --- a sheet

namespace {

enum class TCellTag : quint8 { Number, SharedString, InlineString, String, Error, Bool };

TCellTag CellTagOf(std::string_view t)
{
    if (t == "s")
        return TCellTag::SharedString;
    if (t == "inlineStr")
        return TCellTag::InlineString;
    if (t == "str")
        return TCellTag::String;
    if (t == "e")
        return TCellTag::Error;
    if (t == "b")
        return TCellTag::Bool;
    // "n" and, from other writers, "d" (a date as text) read as numbers
    // where they are numbers.
    return TCellTag::Number;
}

// Reads the sheet's <sheetData> and what stands beside it.
class TSheetPartReader
{
public:
    TSheetPartReader(TReadBookData &book, TReadSheetData &sheet, bool &damaged)
        : m_book(book), m_sheet(sheet), m_damaged(damaged)
    {
    }

    void Read(TXmlPull &xml)
    {
        while (!xml.AtEnd()) {
            if (xml.Next() != TXmlPull::StartElement)
                continue;
            const std::string_view name = xml.Name();
            if (name == "c") {
                if (!ReadCell(xml))
                    return;
            } else if (name == "row") {
                if (!ReadRow(xml))
                    return;
            } else if (name == "col") {
                const int min = IntAttr(xml, "min", 0);
                const int max = IntAttr(xml, "max", min);
                if (min < 1 || max < min || min > 16384 || m_sheet.Columns.size() >= 16384)
                    continue;
                m_sheet.Columns.push_back(TReadColumns{min - 1, std::min(max, 16384) - 1,
                                                       std::clamp(DoubleAttr(xml, "width", -1), -1.0, 255.0),
                                                       BoolAttr(xml, "hidden", false)});
            } else if (name == "sheetFormatPr") {
                m_sheet.DefaultRowHeight = std::clamp(DoubleAttr(xml, "defaultRowHeight", 15), 0.0, MaxRowPoints);
                m_sheet.RowsHiddenByDefault = BoolAttr(xml, "zeroHeight", false);
                BaseColWidth = std::clamp(DoubleAttr(xml, "baseColWidth", 8), 0.0, 255.0);
                DefaultColWidth = std::clamp(DoubleAttr(xml, "defaultColWidth", -1), -1.0, 255.0);
            } else if (name == "mergeCell") {
                std::string_view ref;
                int r1, c1, r2, c2;
                if (!xml.Utf8Attribute("ref", ref) || !ParseRangeReference(ref, r1, c1, r2, c2)) {
                    // A merge of positions the format does not have.
                    m_damaged = true;
                    continue;
                }
                if (r1 == r2 && c1 == c2)
                    continue;
                const TReadMerge merge{r1, c1, r2, c2};
                if (Merges.size() < size_t(TReadWorkbook::MaxMerges)) {
                    Merges.push_back(merge);
                } else if (qint64(m_sheet.MergesLeftOut.size()) < TReadWorkbook::MaxCells) {
                    // A sound sheet may have more merges than the program
                    // keeps: they are told, not taken for damage.
                    m_sheet.MergesLeftOut.push_back(merge);
                } else {
                    m_damaged = true; // more than a sheet's cells
                }
            } else if (name == "sheetViews" || name == "sheetPr" || name == "dimension") {
                // The declared dimension is not believed; the cells are.
                XmlSkipElement(xml);
            }
        }
    }

    // After the part: the cells that named a group before its formula
    // take it; a group the part never writes is damage, and its cells have
    // their values (they keep no formula).
    void ResolveWaitingCells()
    {
        // From the last: a place read twice is the later cell's.
        for (auto it = m_waiting.rbegin(); it != m_waiting.rend(); ++it) {
            const auto &[key, si] = *it;
            TReadCell *cell = m_sheet.FindToChange(int(key >> 16), int(key & 0xFFFF));
            if (!cell || !cell->SharesFormula || cell->Formula >= 0)
                continue;
            const auto found = m_shared.constFind(si);
            if (found != m_shared.constEnd()) {
                cell->Formula = *found;
            } else {
                m_damaged = true;
                cell->SharesFormula = false;
                cell->FormulaLost = true;
            }
        }
        m_waiting.clear();
    }

    double BaseColWidth = 8;
    double DefaultColWidth = -1;
    std::vector<TReadMerge> Merges; // in the file's order

private:
    bool ReadRow(TXmlPull &xml)
    {
        int row = m_nextRow;
        std::string_view r;
        if (xml.Utf8Attribute("r", r) && !r.empty()) {
            int number = 0;
            if (!ToInt(r, number) || number < 1 || number > 1048576) {
                m_damaged = true;
                XmlSkipElement(xml);
                return true;
            }
            row = number - 1;
        }
        m_currentRow = row;
        m_nextRow = row + 1;
        m_nextCol = 0;
        double height = DoubleAttr(xml, "ht", -1);
        if (height >= 0)
            height = std::min(height, MaxRowPoints);
        const bool hidden = BoolAttr(xml, "hidden", false);
        if ((height >= 0 || hidden) && !m_sheet.AddRow(TReadRowInfo{quint32(row), height, hidden})) {
            xml.RaiseError(); // too many rows
            return false;
        }
        return true;
    }

    // False when the sheet can take no more cells.
    bool ReadCell(TXmlPull &xml)
    {
        int row = m_currentRow < 0 ? m_nextRow : m_currentRow;
        int col = m_nextCol;
        std::string_view r;
        if (xml.Utf8Attribute("r", r) && !r.empty() && !ParseCellReference(r, row, col)) {
            m_damaged = true;
            XmlSkipElement(xml);
            return true;
        }
        if (col >= 16384 || row >= 1048576) {
            m_damaged = true;
            XmlSkipElement(xml);
            return true;
        }
        m_nextCol = col + 1;
        TReadCell cell;
        cell.Row = quint32(row);
        cell.Col = quint32(col);
        cell.Xf = quint32(std::max(0, IntAttr(xml, "s", 0)));
        std::string_view t;
        const TCellTag tag = CellTagOf(xml.Utf8Attribute("t", t) ? t : std::string_view());

        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        ForEachChild(xml, [&](TXmlPull &x) {
            const std::string_view child = x.Name();
            // A value cut short by damage is another value: not kept, and
            // the cell says it lost one.
            if (child == "v") {
                hasValue = ElementBytes(x, m_value);
                cell.ValueLost = !hasValue;
                return true;
            }
            if (child == "is") {
                inlineText = ReadStringItem(x, hasInline);
                cell.ValueLost = !hasInline;
                return true;
            }
            if (child == "f") {
                ReadFormula(x, cell);
                return true;
            }
            return false;
        });

        switch (tag) {
        case TCellTag::SharedString: {
            int index = -1;
            if (hasValue && ToInt(m_value, index) && index >= 0 && size_t(index) < m_book.SharedStrings.size()) {
                cell.Kind = TReadKind::SharedString;
                cell.Str = index;
            } else if (hasValue) {
                m_damaged = true; // a string the workbook does not have
                cell.ValueLost = true;
            }
            break;
        }
        case TCellTag::InlineString:
        case TCellTag::String:
        case TCellTag::Error:
            if (hasValue || hasInline) {
                cell.Kind = tag == TCellTag::Error ? TReadKind::Error : TReadKind::String;
                cell.Str = qint32(m_sheet.Strings.size());
                QString text =
                    tag == TCellTag::InlineString ? inlineText : DecodeEscapes(QString::fromStdString(m_value));
                if (HoldCellText(text))
                    m_sheet.CutStrings.insert(cell.Str);
                m_sheet.Strings.push_back(std::move(text));
            }
            break;
        case TCellTag::Bool:
            if (hasValue) {
                cell.Kind = TReadKind::Bool;
                cell.Number = Trimmed(m_value) == "1" ? 1 : 0;
            }
            break;
        case TCellTag::Number:
            if (hasValue) {
                double number = 0;
                if (ToDouble(m_value, number)) {
                    cell.Kind = TReadKind::Number;
                    cell.Number = number;
                } else if (!m_value.empty()) {
                    cell.Kind = TReadKind::String;
                    cell.Str = qint32(m_sheet.Strings.size());
                    QString text = QString::fromStdString(m_value);
                    if (HoldCellText(text))
                        m_sheet.CutStrings.insert(cell.Str);
                    m_sheet.Strings.push_back(std::move(text));
                }
            }
            break;
        }
        if (cell.Kind == TReadKind::Blank && cell.Formula < 0 && !cell.SharesFormula && !cell.FormulaLost &&
            !cell.ValueLost && cell.Xf == 0)
            return true;
        if (!m_sheet.AddCell(cell)) {
            xml.RaiseError(); // too many cells
            return false;
        }
        return true;
    }

    // The cell's <f>: a formula of its own, or one shared from the cell
    // that wrote it (kept there once, moved only when a cell's formula is
    // asked for, so that a small part naming one long formula from many
    // cells costs what it holds).
    void ReadFormula(TXmlPull &xml, TReadCell &cell)
    {
        std::string_view kind;
        const bool typed = xml.Utf8Attribute("t", kind);
        const bool shared = typed && kind == "shared";
        const bool array = typed && kind == "array";
        const int si = IntAttr(xml, "si", -1);
        std::string_view ref;
        const bool master = xml.Utf8Attribute("ref", ref) && !ref.empty();
        // Formulas escape what XML cannot hold as texts do.
        QString text = DecodeEscapes(XmlElementText(xml));
        cell.Formula = -1;
        cell.SharesFormula = false;
        cell.FormulaLost = false;
        cell.ArrayFormula = false;
        // A formula whose element the damage ended is cut short, however
        // sound its start: kept, it would compute something else, and so
        // would the cells that share it.
        if (xml.Token() != TXmlPull::EndElement) {
            cell.FormulaLost = true;
            return;
        }
        const bool written = !text.isEmpty();
        // A cell sharing a formula without a group to find it by (no
        // index, or none the format allows) cannot take it: damage.
        if (shared && si < 0 && !written) {
            m_damaged = true;
            cell.FormulaLost = true;
            return;
        }
        // A formula cut short would compute something else: one longer than
        // the format allows is not kept, nor are the formulas shared from it.
        const bool tooLong = text.size() > TReadWorkbook::MaxFormulaChars;
        if (tooLong)
            text.clear();
        if (shared && si >= 0) {
            const auto found = m_shared.constFind(si);
            if (!master && !written) {
                cell.SharesFormula = true;
                if (found != m_shared.constEnd())
                    cell.Formula = *found;
                else
                    m_waiting.emplace_back(CellKey(cell.Row, cell.Col), si); // its group's formula comes later
                return;
            }
            if (written && (master || found == m_shared.constEnd()))
                m_shared.insert(si, qint32(m_sheet.Formulas.size()));
        }
        if (!written)
            return;
        cell.Formula = qint32(m_sheet.Formulas.size());
        cell.ArrayFormula = array;
        m_sheet.Formulas.push_back(TReadFormula{std::move(text), cell.Row, cell.Col, tooLong});
    }

private:
    TReadBookData &m_book;
    TReadSheetData &m_sheet;
    bool &m_damaged;
    int m_nextRow = 0; // rows and cells without a reference follow the previous one
    int m_currentRow = -1;
    int m_nextCol = 0;
    // Shared index -> the formula that cells sharing it take; as many
    // groups as the part writes (each is a formula the file holds).
    QHash<int, qint32> m_shared;
    // Cells that named a group before the part wrote its formula.
    std::vector<std::pair<quint64, int>> m_waiting;
    std::string m_value; // the bytes of the cell's <v>
};

} // namespace

std::unique_ptr<TReadSheetData> ReadXlsxSheet(TReadBookData &book, const TSheetRef &ref)
{
    auto sheet = std::make_unique<TReadSheetData>();
    sheet->Name = ref.Name;
    TXlsxPackage &package = *book.Package;
    bool damaged = false;
    TSheetPartReader reader(book, *sheet, damaged);
    // A sheet whose part is missing, or lies outside the package, is
    // damage: its cells are not there to read. Chart sheets hold none.
    if (!package.Parse(
            ref.Part, [&](TXmlPull &xml) { reader.Read(xml); }, damaged) &&
        !ref.Chart)
        damaged = true;
    sheet->FinishCells();
    reader.ResolveWaitingCells();
    sheet->FinishRows();
    if (!sheet->Merges.Build(std::move(reader.Merges)))
        damaged = true; // merges meeting others were left out

    // Column widths count in digits of the standard font; the default
    // column is rounded up to whole multiples of 8 pixels.
    const int digit = book.DigitWidth;
    sheet->FinishColumns(digit);
    if (reader.DefaultColWidth >= 0) {
        sheet->DefaultColumnPixels =
            std::floor(((256.0 * reader.DefaultColWidth + std::floor(128.0 / digit)) / 256.0) * digit);
    } else {
        const double pixels = reader.BaseColWidth * digit + 5;
        sheet->DefaultColumnPixels = std::ceil(pixels / 8.0) * 8.0;
    }

    // Comments and pictures: the sheet's relationships of those types.
    bool commentsRead = false;
    // (A sheet without a part has none: the package's own are not its.)
    const std::vector<TXlsxPackage::TRelation> relations =
        ref.Part.isEmpty() ? std::vector<TXlsxPackage::TRelation>() : package.Relations(ref.Part, damaged);
    for (const TXlsxPackage::TRelation &r : relations) {
        if (r.Type == QLatin1String("drawing")) {
            package.Parse(
                r.Target,
                [&](TXmlPull &xml) {
                    // An anchor's "from" cell, then whether it holds a picture.
                    int row = 0, col = 0;
                    bool inFrom = false;
                    while (!xml.AtEnd()) {
                        const TXmlPull::TToken token = xml.Next();
                        if (token == TXmlPull::EndElement && xml.Is("from"))
                            inFrom = false;
                        if (token != TXmlPull::StartElement)
                            continue;
                        if (xml.Is("from")) {
                            inFrom = true;
                        } else if (inFrom && xml.Is("row")) {
                            row = std::clamp(XmlElementText(xml).trimmed().toInt(), 0, 1048575);
                        } else if (inFrom && xml.Is("col")) {
                            col = std::clamp(XmlElementText(xml).trimmed().toInt(), 0, 16383);
                        } else if (xml.Is("pic") && sheet->Pictures.size() < 65536) {
                            sheet->Pictures.emplace_back(row, col);
                            XmlSkipElement(xml);
                        }
                    }
                },
                damaged);
            continue;
        }
        if (r.Type != QLatin1String("comments") || commentsRead)
            continue;
        commentsRead = true;
        package.Parse(
            r.Target,
            [&](TXmlPull &xml) {
                while (!xml.AtEnd()) {
                    if (xml.Next() != TXmlPull::StartElement || !xml.Is("comment"))
                        continue;
                    int row = 0, col = 0;
                    std::string_view ref;
                    const bool ok = xml.Utf8Attribute("ref", ref) && ParseCellReference(ref, row, col);
                    QString text;
                    bool whole = false;
                    ForEachChild(xml, [&](TXmlPull &x) {
                        if (x.Is("text")) {
                            text = ReadStringItem(x, whole);
                            return true;
                        }
                        return false;
                    });
                    // A comment the damage cut short before its text ended
                    // would say something else: not kept, only told.
                    if (!whole && xml.Token() != TXmlPull::EndElement) {
                        if (ok && sheet->LostComments.size() < 65536)
                            sheet->LostComments.insert(CellKey(quint32(row), quint32(col)));
                        continue;
                    }
                    const bool cut = HoldCellText(text);
                    if (ok && sheet->Comments.size() < 65536) {
                        const quint64 key = CellKey(quint32(row), quint32(col));
                        sheet->Comments.insert(key, text);
                        if (cut)
                            sheet->CutComments.insert(key);
                        else
                            sheet->CutComments.remove(key);
                    }
                }
            },
            damaged);
    }

    sheet->Damaged = damaged;
    sheet->ComputeUsedRange(book.Styles);
    return sheet;
}
