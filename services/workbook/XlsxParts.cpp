// The parts of an ".xlsx" package: the workbook, its shared strings,
// styles and theme, and each sheet with its comments.

#include <QColor>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

#include "platform/Exception.h"
#include "services/workbook/ExcelConstants.h"
#include "services/workbook/WorkbookReader_p.h"

namespace {

// Entries of one style list beyond this are not kept (the format allows
// 64000 cell formats).
constexpr size_t MaxStyleEntries = 65536;
constexpr size_t MaxSharedStrings = 4u << 20;
constexpr int MaxFormulaLength = 8192;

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

// A colour element (color, fgColor, bgColor ...): false when it names none
// (automatic, or nothing usable).
bool ReadColour(const QXmlStreamReader &xml, const TColourContext &colours, TColor &colour)
{
    quint32 rgb = 0;
    bool found = false;
    const QString hex = XmlAttr(xml, u"rgb");
    const QString indexed = XmlAttr(xml, u"indexed");
    const QString theme = XmlAttr(xml, u"theme");
    if (!hex.isEmpty()) {
        bool ok = false;
        rgb = hex.right(6).toUInt(&ok, 16);
        found = ok;
    } else if (!indexed.isEmpty()) {
        bool ok = false;
        const uint i = indexed.toUInt(&ok);
        if (ok && i < colours.Indexed.size()) {
            rgb = colours.Indexed[i];
            found = true;
        } else if (ok && i == 64) {
            rgb = 0x000000; // the system's window text
            found = true;
        } else if (ok && i == 65) {
            rgb = 0xFFFFFF; // the system's window
            found = true;
        }
    } else if (!theme.isEmpty()) {
        bool ok = false;
        const uint i = theme.toUInt(&ok);
        if (ok && i < 12) {
            rgb = colours.Theme[i];
            found = true;
        }
    }
    if (!found)
        return false;
    const double tint = XmlAttr(xml, u"tint").toDouble();
    if (tint != 0 && std::isfinite(tint)) {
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

bool BoolAttr(const QXmlStreamReader &xml, const char16_t *name, bool fallback)
{
    const QString v = XmlAttr(xml, name);
    if (v.isEmpty())
        return fallback;
    return !(v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

// A toggle element of a font ("<b/>", "<b val="0"/>").
bool ToggleOn(const QXmlStreamReader &xml)
{
    return BoolAttr(xml, u"val", true);
}

int IntAttr(const QXmlStreamReader &xml, const char16_t *name, int fallback)
{
    bool ok = false;
    const int v = XmlAttr(xml, name).toInt(&ok);
    return ok ? v : fallback;
}

double DoubleAttr(const QXmlStreamReader &xml, const char16_t *name, double fallback)
{
    bool ok = false;
    const double v = XmlAttr(xml, name).toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

// Reads to the end of the element just started, calling child for each
// element inside it (any depth); false at the end of the data.
template <typename Fn>
void ForEachChild(QXmlStreamReader &xml, Fn &&child)
{
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (child(xml))
                --depth; // the child read its element to its end
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::DTD) {
            return;
        }
    }
}

// Text runs of a string item (<si>, <is>, <text>): the <t> elements, not
// the phonetic ones.
QString ReadStringItem(QXmlStreamReader &xml)
{
    QString text;
    ForEachChild(xml, [&](QXmlStreamReader &x) {
        if (XmlIs(x, u"rPh")) {
            XmlElementText(x);
            return true;
        }
        if (XmlIs(x, u"t")) {
            text += XmlElementText(x);
            return true;
        }
        return false;
    });
    return DecodeEscapes(text);
}

// --- theme

void ReadTheme(TXlsxPackage &package, const QString &part, TColourContext &colours, bool &damaged)
{
    static const char16_t *const names[12] = {u"lt1",     u"dk1",     u"lt2",     u"dk2",     u"accent1", u"accent2",
                                              u"accent3", u"accent4", u"accent5", u"accent6", u"hlink",   u"folHlink"};
    package.Parse(
        part,
        [&](QXmlStreamReader &xml) {
            int slot = -1;
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                if (token == QXmlStreamReader::DTD)
                    return;
                if (token == QXmlStreamReader::EndElement && XmlIs(xml, u"clrScheme"))
                    return;
                if (token != QXmlStreamReader::StartElement)
                    continue;
                for (int i = 0; i < 12; ++i)
                    if (XmlIs(xml, names[i]))
                        slot = i;
                if (slot < 0)
                    continue;
                QString value;
                if (XmlIs(xml, u"srgbClr"))
                    value = XmlAttr(xml, u"val");
                else if (XmlIs(xml, u"sysClr"))
                    value = XmlAttr(xml, u"lastClr");
                bool ok = false;
                const quint32 rgb = value.toUInt(&ok, 16);
                if (ok && !value.isEmpty()) {
                    colours.Theme[slot] = rgb & 0xFFFFFF;
                    slot = -1;
                }
            }
        },
        damaged);
}

// --- styles

void ReadStyles(TXlsxPackage &package, const QString &part, TColourContext &colours, TReadStyles &styles, bool &damaged)
{
    package.Parse(
        part,
        [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                if (token == QXmlStreamReader::DTD)
                    return;
                if (token != QXmlStreamReader::StartElement)
                    continue;
                if (XmlIs(xml, u"indexedColors")) {
                    std::vector<quint32> palette;
                    ForEachChild(xml, [&](QXmlStreamReader &x) {
                        if (XmlIs(x, u"rgbColor") && palette.size() < 64)
                            palette.push_back(XmlAttr(x, u"rgb").right(6).toUInt(nullptr, 16));
                        return false;
                    });
                    std::copy(palette.begin(), palette.end(), colours.Indexed.begin());
                } else if (XmlIs(xml, u"numFmt")) {
                    if (styles.NumFmtCodes.size() < qsizetype(MaxStyleEntries))
                        styles.NumFmtCodes.insert(IntAttr(xml, u"numFmtId", -1), XmlAttr(xml, u"formatCode"));
                } else if (XmlIs(xml, u"fonts")) {
                    ForEachChild(xml, [&](QXmlStreamReader &x) {
                        if (!XmlIs(x, u"font"))
                            return false;
                        TReadFont font{QStringLiteral("Calibri"), 11, clBlack, false, false, false,
                                       xl::UnderlineStyleNone};
                        ForEachChild(x, [&](QXmlStreamReader &f) {
                            if (XmlIs(f, u"b"))
                                font.Bold = ToggleOn(f);
                            else if (XmlIs(f, u"i"))
                                font.Italic = ToggleOn(f);
                            else if (XmlIs(f, u"strike"))
                                font.Strikethrough = ToggleOn(f);
                            else if (XmlIs(f, u"u")) {
                                const QString u = XmlAttr(f, u"val");
                                font.Underline =
                                    u.isEmpty() || u == QLatin1String("single") ? xl::UnderlineStyleSingle
                                    : u == QLatin1String("double")              ? xl::UnderlineStyleDouble
                                    : u == QLatin1String("singleAccounting")    ? xl::UnderlineStyleSingleAccounting
                                    : u == QLatin1String("doubleAccounting")    ? xl::UnderlineStyleDoubleAccounting
                                                                                : xl::UnderlineStyleNone;
                            } else if (XmlIs(f, u"sz"))
                                font.Size = std::clamp(DoubleAttr(f, u"val", 11), 1.0, 409.0);
                            else if (XmlIs(f, u"name"))
                                font.Name = XmlAttr(f, u"val");
                            else if (XmlIs(f, u"color"))
                                ReadColour(f, colours, font.Color);
                            return false;
                        });
                        if (styles.Fonts.size() < MaxStyleEntries)
                            styles.Fonts.push_back(font);
                        return true;
                    });
                } else if (XmlIs(xml, u"fills")) {
                    ForEachChild(xml, [&](QXmlStreamReader &x) {
                        if (!XmlIs(x, u"fill"))
                            return false;
                        TReadFill fill;
                        QString pattern;
                        TColor fg = clBlack, bg = clWhite;
                        bool hasFg = false;
                        ForEachChild(x, [&](QXmlStreamReader &f) {
                            if (XmlIs(f, u"patternFill"))
                                pattern = XmlAttr(f, u"patternType");
                            else if (XmlIs(f, u"fgColor"))
                                hasFg = ReadColour(f, colours, fg);
                            else if (XmlIs(f, u"bgColor"))
                                ReadColour(f, colours, bg);
                            return false;
                        });
                        if (!pattern.isEmpty() && pattern != QLatin1String("none")) {
                            fill.Filled = true;
                            // A solid fill shows its foreground; a pattern
                            // is drawn over its background.
                            fill.Color = pattern == QLatin1String("solid") ? (hasFg ? fg : clBlack) : bg;
                            fill.ColorIndex = NearestColourIndex(fill.Color);
                        }
                        if (styles.Fills.size() < MaxStyleEntries)
                            styles.Fills.push_back(fill);
                        return true;
                    });
                } else if (XmlIs(xml, u"borders")) {
                    ForEachChild(xml, [&](QXmlStreamReader &x) {
                        if (!XmlIs(x, u"border"))
                            return false;
                        TReadBorders borders;
                        int side = -1;
                        ForEachChild(x, [&](QXmlStreamReader &b) {
                            if (XmlIs(b, u"left") || XmlIs(b, u"start"))
                                side = rsLeft;
                            else if (XmlIs(b, u"right") || XmlIs(b, u"end"))
                                side = rsRight;
                            else if (XmlIs(b, u"top"))
                                side = rsTop;
                            else if (XmlIs(b, u"bottom"))
                                side = rsBottom;
                            else if (XmlIs(b, u"color")) {
                                if (side >= 0)
                                    ReadColour(b, colours, borders.Side[side].Color);
                                return false;
                            } else {
                                side = -1;
                                return false;
                            }
                            TReadBorder &edge = borders.Side[side];
                            const QString style = XmlAttr(b, u"style");
                            struct TMap
                            {
                                const char *Name;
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
                                if (style == QLatin1String(m.Name)) {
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
                } else if (XmlIs(xml, u"cellXfs")) {
                    ForEachChild(xml, [&](QXmlStreamReader &x) {
                        if (!XmlIs(x, u"xf"))
                            return false;
                        TReadXf xf;
                        xf.NumFmt = IntAttr(x, u"numFmtId", 0);
                        xf.Font = IntAttr(x, u"fontId", 0);
                        xf.Fill = IntAttr(x, u"fillId", 0);
                        xf.Border = IntAttr(x, u"borderId", 0);
                        ForEachChild(x, [&](QXmlStreamReader &a) {
                            if (!XmlIs(a, u"alignment"))
                                return false;
                            const QString h = XmlAttr(a, u"horizontal");
                            const QString v = XmlAttr(a, u"vertical");
                            xf.HAlign = h == QLatin1String("left")               ? xl::Left
                                        : h == QLatin1String("right")            ? xl::Right
                                        : h == QLatin1String("center")           ? xl::Center
                                        : h == QLatin1String("fill")             ? xl::Fill
                                        : h == QLatin1String("justify")          ? xl::Justify
                                        : h == QLatin1String("centerContinuous") ? xl::CenterAcrossSelection
                                        : h == QLatin1String("distributed")      ? xl::Distributed
                                                                                 : xl::General;
                            xf.VAlign = v == QLatin1String("top")           ? xl::Top
                                        : v == QLatin1String("center")      ? xl::Center
                                        : v == QLatin1String("justify")     ? xl::Justify
                                        : v == QLatin1String("distributed") ? xl::Distributed
                                                                            : xl::Bottom;
                            xf.Wrap = BoolAttr(a, u"wrapText", false);
                            xf.Shrink = BoolAttr(a, u"shrinkToFit", false);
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

// The formula of a cell that shares the formula written at another cell,
// its relative references moved by the distance between the two.
QString MoveFormula(const QString &formula, int rows, int cols)
{
    QString out;
    const qsizetype n = formula.size();
    for (qsizetype i = 0; i < n;) {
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

struct TSharedFormula
{
    QString Text;
    int Row, Col;
};

} // namespace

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

    QHash<QString, QString> targets;
    QString stringsPart, stylesPart, themePart;
    for (const TXlsxPackage::TRelation &r : package.Relations(workbookPart, damaged)) {
        targets.insert(r.Id, r.Target);
        if (r.Type == QLatin1String("sharedStrings"))
            stringsPart = r.Target;
        else if (r.Type == QLatin1String("styles"))
            stylesPart = r.Target;
        else if (r.Type == QLatin1String("theme"))
            themePart = r.Target;
    }

    const bool found = package.Parse(
        workbookPart,
        [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                if (token == QXmlStreamReader::DTD)
                    return;
                if (token != QXmlStreamReader::StartElement)
                    continue;
                if (XmlIs(xml, u"workbookPr")) {
                    book.Date1904 = BoolAttr(xml, u"date1904", false);
                } else if (XmlIs(xml, u"sheet")) {
                    if (book.SheetRefs.size() >= 65536)
                        continue;
                    TSheetRef ref;
                    ref.Name = XmlAttr(xml, u"name");
                    const QString part = targets.value(XmlAttr(xml, u"id"));
                    // A chart sheet holds no cells: it reads as an empty sheet.
                    ref.Part = part.contains(QLatin1String("chartsheets/")) ? QString() : part;
                    book.SheetRefs.push_back(ref);
                }
            }
        },
        damaged);
    if (!found)
        throw EReadError(QStringLiteral("The file is no workbook (its workbook part is missing)"));

    TColourContext colours;
    ReadTheme(package, themePart, colours, damaged);
    ReadStyles(package, stylesPart, colours, book.Styles, damaged);
    package.Parse(
        stringsPart,
        [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                if (token == QXmlStreamReader::DTD)
                    return;
                if (token != QXmlStreamReader::StartElement || !XmlIs(xml, u"si"))
                    continue;
                if (book.SharedStrings.size() >= MaxSharedStrings) {
                    xml.raiseError(QStringLiteral("too many strings"));
                    return;
                }
                book.SharedStrings.push_back(ReadStringItem(xml));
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

std::unique_ptr<TReadSheetData> ReadXlsxSheet(TReadBookData &book, const TSheetRef &ref)
{
    auto sheet = std::make_unique<TReadSheetData>();
    sheet->Name = ref.Name;
    TXlsxPackage &package = *book.Package;
    bool damaged = false;
    double baseColWidth = 8;
    double defaultColWidth = -1;
    QHash<int, TSharedFormula> shared;

    package.Parse(
        ref.Part,
        [&](QXmlStreamReader &xml) {
            int nextRow = 0; // rows and cells without a reference follow the previous one
            int currentRow = -1;
            int nextCol = 0;
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                if (token == QXmlStreamReader::DTD)
                    return;
                if (token != QXmlStreamReader::StartElement)
                    continue;
                const QStringView name = xml.name();
                if (name == u"c") {
                    int row = currentRow < 0 ? nextRow : currentRow;
                    int col = nextCol;
                    const QString r = XmlAttr(xml, u"r");
                    if (!r.isEmpty() && !ParseCellReference(r, row, col)) {
                        damaged = true;
                        XmlElementText(xml);
                        continue;
                    }
                    if (col >= 16384 || row >= 1048576) {
                        damaged = true;
                        XmlElementText(xml);
                        continue;
                    }
                    nextCol = col + 1;
                    TReadCell cell;
                    cell.Row = quint32(row);
                    cell.Col = quint32(col);
                    cell.Xf = quint32(std::max(0, IntAttr(xml, u"s", 0)));
                    const QString type = XmlAttr(xml, u"t");
                    QString value;
                    bool hasValue = false;
                    QString inlineText;
                    bool hasInline = false;
                    QString formula;
                    bool hasFormula = false;
                    ForEachChild(xml, [&](QXmlStreamReader &x) {
                        if (XmlIs(x, u"v")) {
                            value = XmlElementText(x);
                            hasValue = true;
                            return true;
                        }
                        if (XmlIs(x, u"is")) {
                            inlineText = ReadStringItem(x);
                            hasInline = true;
                            return true;
                        }
                        if (XmlIs(x, u"f")) {
                            const QString kind = XmlAttr(x, u"t");
                            const int si = IntAttr(x, u"si", -1);
                            const bool master = !XmlAttr(x, u"ref").isEmpty();
                            formula = XmlElementText(x).left(MaxFormulaLength);
                            hasFormula = true;
                            if (kind == QLatin1String("shared") && si >= 0) {
                                if (master || !shared.contains(si)) {
                                    if (!formula.isEmpty() && shared.size() < 65536)
                                        shared.insert(si, TSharedFormula{formula, row, col});
                                } else if (formula.isEmpty()) {
                                    const TSharedFormula &s = shared[si];
                                    formula = MoveFormula(s.Text, row - s.Row, col - s.Col);
                                }
                            }
                            hasFormula = !formula.isEmpty();
                            return true;
                        }
                        return false;
                    });
                    if (type == QLatin1String("s")) {
                        bool ok = false;
                        const int index = value.trimmed().toInt(&ok);
                        if (hasValue && ok && index >= 0 && size_t(index) < book.SharedStrings.size()) {
                            cell.Kind = TReadKind::SharedString;
                            cell.Str = index;
                        }
                    } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str") ||
                               type == QLatin1String("e")) {
                        const QString text = type == QLatin1String("inlineStr") ? inlineText : DecodeEscapes(value);
                        if (hasValue || hasInline) {
                            cell.Kind = type == QLatin1String("e") ? TReadKind::Error : TReadKind::String;
                            cell.Str = qint32(sheet->Strings.size());
                            sheet->Strings.push_back(text);
                        }
                    } else if (type == QLatin1String("b")) {
                        if (hasValue) {
                            cell.Kind = TReadKind::Bool;
                            cell.Number = value.trimmed() == QLatin1String("1") ? 1 : 0;
                        }
                    } else if (hasValue) {
                        // "n" and, from other writers, "d" (a date as text)
                        // read as numbers where they are numbers.
                        bool ok = false;
                        const double number = value.trimmed().toDouble(&ok);
                        if (ok && std::isfinite(number)) {
                            cell.Kind = TReadKind::Number;
                            cell.Number = number;
                        } else if (!value.isEmpty()) {
                            cell.Kind = TReadKind::String;
                            cell.Str = qint32(sheet->Strings.size());
                            sheet->Strings.push_back(value);
                        }
                    }
                    if (hasFormula) {
                        cell.Formula = qint32(sheet->Formulas.size());
                        sheet->Formulas.push_back(formula);
                    }
                    if (cell.Kind == TReadKind::Blank && cell.Formula < 0 && cell.Xf == 0)
                        continue;
                    const quint64 key = CellKey(cell.Row, cell.Col);
                    const auto existing = sheet->Index.constFind(key);
                    if (existing != sheet->Index.constEnd()) {
                        sheet->Cells[size_t(*existing)] = cell;
                        continue;
                    }
                    if (qint64(sheet->Cells.size()) >= TReadWorkbook::MaxCells) {
                        xml.raiseError(QStringLiteral("too many cells"));
                        return;
                    }
                    sheet->Index.insert(key, qint32(sheet->Cells.size()));
                    sheet->Cells.push_back(cell);
                } else if (name == u"row") {
                    int row = nextRow;
                    const QString r = XmlAttr(xml, u"r");
                    if (!r.isEmpty()) {
                        bool ok = false;
                        row = r.toInt(&ok) - 1;
                        if (!ok || row < 0 || row >= 1048576) {
                            damaged = true;
                            XmlElementText(xml);
                            continue;
                        }
                    }
                    currentRow = row;
                    nextRow = row + 1;
                    nextCol = 0;
                    const double ht = DoubleAttr(xml, u"ht", -1);
                    const bool hidden = BoolAttr(xml, u"hidden", false);
                    if (ht >= 0 || hidden) {
                        if (sheet->RowInfo.size() >= TReadWorkbook::MaxCells) {
                            xml.raiseError(QStringLiteral("too many rows"));
                            return;
                        }
                        sheet->RowInfo.insert(quint32(row), TReadRowInfo{ht, hidden});
                    }
                } else if (name == u"col") {
                    const int min = IntAttr(xml, u"min", 0);
                    const int max = IntAttr(xml, u"max", min);
                    if (min < 1 || max < min || min > 16384 || sheet->Columns.size() >= 16384)
                        continue;
                    sheet->Columns.push_back(TReadColumns{min - 1, std::min(max, 16384) - 1,
                                                          std::clamp(DoubleAttr(xml, u"width", -1), -1.0, 255.0),
                                                          BoolAttr(xml, u"hidden", false)});
                } else if (name == u"sheetFormatPr") {
                    sheet->DefaultRowHeight = std::clamp(DoubleAttr(xml, u"defaultRowHeight", 15), 0.0, 409.0);
                    sheet->RowsHiddenByDefault = BoolAttr(xml, u"zeroHeight", false);
                    baseColWidth = std::clamp(DoubleAttr(xml, u"baseColWidth", 8), 0.0, 255.0);
                    defaultColWidth = std::clamp(DoubleAttr(xml, u"defaultColWidth", -1), -1.0, 255.0);
                } else if (name == u"mergeCell") {
                    int r1, c1, r2, c2;
                    if (!ParseRangeReference(XmlAttr(xml, u"ref"), r1, c1, r2, c2) || (r1 == r2 && c1 == c2))
                        continue;
                    // Merges that meet an earlier one are left out.
                    bool overlaps = false;
                    for (const TReadMerge &m : sheet->Merges)
                        overlaps = overlaps || !(m.Row2 < r1 || m.Row1 > r2 || m.Col2 < c1 || m.Col1 > c2);
                    if (overlaps || sheet->Merges.size() >= 65536) {
                        damaged = true;
                        continue;
                    }
                    sheet->MergeAt.insert(CellKey(quint32(r1), quint32(c1)), qint32(sheet->Merges.size()));
                    sheet->Merges.push_back(TReadMerge{r1, c1, r2, c2});
                } else if (name == u"sheetData" || name == u"worksheet" || name == u"cols" || name == u"mergeCells") {
                    // Containers: read into.
                } else if (name == u"sheetViews" || name == u"sheetPr" || name == u"dimension") {
                    // The declared dimension is not believed; the cells are.
                    XmlElementText(xml);
                }
            }
        },
        damaged);

    // Column widths count in digits of the standard font; the default
    // column is rounded up to whole multiples of 8 pixels.
    const int digit = book.DigitWidth;
    if (defaultColWidth >= 0) {
        sheet->DefaultColumnPixels =
            std::floor(((256.0 * defaultColWidth + std::floor(128.0 / digit)) / 256.0) * digit);
    } else {
        const double pixels = baseColWidth * digit + 5;
        sheet->DefaultColumnPixels = std::ceil(pixels / 8.0) * 8.0;
    }

    // Comments and pictures: the sheet's relationships of those types.
    bool commentsRead = false;
    for (const TXlsxPackage::TRelation &r : package.Relations(ref.Part, damaged)) {
        if (r.Type == QLatin1String("drawing")) {
            package.Parse(
                r.Target,
                [&](QXmlStreamReader &xml) {
                    // An anchor's "from" cell, then whether it holds a picture.
                    int row = 0, col = 0;
                    bool inFrom = false;
                    while (!xml.atEnd()) {
                        const QXmlStreamReader::TokenType token = xml.readNext();
                        if (token == QXmlStreamReader::DTD)
                            return;
                        if (token == QXmlStreamReader::EndElement && XmlIs(xml, u"from"))
                            inFrom = false;
                        if (token != QXmlStreamReader::StartElement)
                            continue;
                        if (XmlIs(xml, u"from")) {
                            inFrom = true;
                        } else if (inFrom && XmlIs(xml, u"row")) {
                            row = std::clamp(XmlElementText(xml).trimmed().toInt(), 0, 1048575);
                        } else if (inFrom && XmlIs(xml, u"col")) {
                            col = std::clamp(XmlElementText(xml).trimmed().toInt(), 0, 16383);
                        } else if (XmlIs(xml, u"pic") && sheet->Pictures.size() < 65536) {
                            sheet->Pictures.emplace_back(row, col);
                            XmlElementText(xml);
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
            [&](QXmlStreamReader &xml) {
                while (!xml.atEnd()) {
                    const QXmlStreamReader::TokenType token = xml.readNext();
                    if (token == QXmlStreamReader::DTD)
                        return;
                    if (token != QXmlStreamReader::StartElement || !XmlIs(xml, u"comment"))
                        continue;
                    int row, col;
                    const bool ok = ParseCellReference(XmlAttr(xml, u"ref"), row, col);
                    QString text;
                    ForEachChild(xml, [&](QXmlStreamReader &x) {
                        if (XmlIs(x, u"text")) {
                            text = ReadStringItem(x);
                            return true;
                        }
                        return false;
                    });
                    if (ok && sheet->Comments.size() < 65536)
                        sheet->Comments.insert(CellKey(quint32(row), quint32(col)), text);
                }
            },
            damaged);
    }

    sheet->Damaged = damaged;
    sheet->ComputeUsedRange(book.Styles);
    return sheet;
}
