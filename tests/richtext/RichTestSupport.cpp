/*
 * Turns a text document into lines that tests can compare, and builds the bytes they feed to the
 * RTF reader. Dump walks the blocks and prints a paragraph line from ParagraphFormat, then run
 * lines from RunFormat, where fragments that print the same format are joined. Lengths held in
 * pixels are printed in twips, the unit RTF uses. The builders are independent of the dump and
 * keep no state.
 */
#include "RichTestSupport.h"

#include "platform/text/AnsiText.h"
#include "richtext/RichFormat.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QtEndian>

namespace RichTest {

namespace {

// A missing property and a brush of style NoBrush both print "auto", so the two ways of having no
// colour compare equal. Other brushes print as #rrggbb.
QString ColorText(const QTextCharFormat &format, QTextFormat::Property property)
{
    if (!format.hasProperty(property))
        return QStringLiteral("auto");
    const QBrush brush = format.brushProperty(property);
    if (brush.style() == Qt::NoBrush)
        return QStringLiteral("auto");
    return brush.color().name();
}

QString RunFormat(const QTextDocument &document, const QTextCharFormat &format)
{
    // An object prints only its class, data size and dimensions, so a difference in its font or
    // colours does not show in the dump.
    if (RichFormat::IsObject(format)) {
        return QStringLiteral("object class=%1 bytes=%2 size=%3x%4")
            .arg(format.stringProperty(RichFormat::ObjectClassName))
            .arg(format.property(RichFormat::ObjectGroup).toByteArray().size())
            .arg(format.intProperty(RichFormat::ObjectWidthTwips))
            .arg(format.intProperty(RichFormat::ObjectHeightTwips));
    }
    const QFont base = document.defaultFont();
    // The run's first family wins, then the first family of the document's default font, then that
    // font's single family name.
    QString font = format.fontFamilies().toStringList().value(0);
    if (font.isEmpty())
        font = base.families().value(0, base.family());
    const double size = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : base.pointSizeF();
    QString vertical = QStringLiteral("normal");
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        vertical = QStringLiteral("super");
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        vertical = QStringLiteral("sub");
    const QString link = format.isAnchor() ? QStringLiteral(" link=") + format.anchorHref() : QString();
    return QStringLiteral("font=%1 charset=%2 pitch=%3 size=%4 b=%5 i=%6 u=%7 s=%8 p=%9 v=%10 fg=%11 bg=%12")
        .arg(font)
        .arg(format.hasProperty(RichFormat::FontCharset) ? format.intProperty(RichFormat::FontCharset) : 1)
        .arg(format.intProperty(RichFormat::FontPitch))
        .arg(size)
        .arg(format.fontWeight() >= QFont::DemiBold)
        .arg(format.fontItalic())
        .arg(format.fontUnderline())
        .arg(format.fontStrikeOut())
        .arg(format.boolProperty(RichFormat::Protected))
        .arg(vertical, ColorText(format, QTextFormat::ForegroundBrush),
             ColorText(format, QTextFormat::BackgroundBrush)) +
           link;
}

// The number a numbered paragraph stands for, with the level of its list.
QString Item(const QTextBlock &block)
{
    const QString number = RichFormat::ItemText(block);
    // This test also guards the textList() dereference below, which needs a block that belongs to
    // a list.
    if (number.isEmpty())
        return QString();
    return QStringLiteral(" item=%1 level=%2").arg(number).arg(RichFormat::ListLevel(*block.textList()));
}

QString ParagraphFormat(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    // The mask drops the vertical flags. Whatever matches none of the tests below prints as
    // "left".
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    QString alignment = QStringLiteral("left");
    if (align & Qt::AlignJustify)
        alignment = QStringLiteral("justify");
    else if (align & Qt::AlignHCenter)
        alignment = QStringLiteral("center");
    else if (align & Qt::AlignRight)
        alignment = QStringLiteral("right");
    QString spacing = QStringLiteral("single");
    // The unit of lineHeight() depends on its type: a percentage for proportional height, so 150
    // prints "150%", but pixels for minimum and fixed height, which are converted to twips. Other
    // types print "single".
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        spacing = QStringLiteral("%1%").arg(format.lineHeight());
        break;
    case QTextBlockFormat::MinimumHeight:
        spacing = QStringLiteral("atleast%1").arg(RichFormat::PixelsToTwipsY(format.lineHeight()));
        break;
    case QTextBlockFormat::FixedHeight:
        spacing = QStringLiteral("exactly%1").arg(RichFormat::PixelsToTwipsY(format.lineHeight()));
        break;
    default:
        break;
    }
    QStringList tabs;
    for (const QTextOption::Tab &tab : format.tabPositions())
        tabs << QStringLiteral("%1/%2").arg(RichFormat::PixelsToTwipsX(tab.position)).arg(int(tab.type));
    return QStringLiteral("P align=%1 li=%2 ri=%3 fi=%4 sb=%5 sa=%6 sl=%7 tabs=[%8] numbering=%9")
        .arg(alignment)
        .arg(RichFormat::PixelsToTwipsX(format.leftMargin()))
        .arg(RichFormat::PixelsToTwipsX(format.rightMargin()))
        .arg(RichFormat::PixelsToTwipsX(format.textIndent()))
        .arg(RichFormat::PixelsToTwipsY(format.topMargin()))
        .arg(RichFormat::PixelsToTwipsY(format.bottomMargin()))
        .arg(spacing, tabs.join(u','))
        .arg(int(RichFormat::NumberingOf(block))) +
           Item(block);
}

} // namespace

QStringList Dump(const QTextDocument &document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines << ParagraphFormat(block);
        QString runText, runFormat;
        // Writes out the run gathered so far under the format it was gathered with. It does
        // nothing while the text is empty, as before the first fragment or in an empty paragraph.
        auto flush = [&] {
            if (!runText.isEmpty())
                lines << QStringLiteral("  R '%1' %2").arg(runText, runFormat);
            runText.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString format = RunFormat(document, it.fragment().charFormat());
            // Formats are compared as printed, so fragments that differ only in a property the
            // dump leaves out still join: "ab" and "cd" become one run 'abcd'. The flush must come
            // before runFormat is replaced, or the old text would get the new format.
            if (format != runFormat)
                flush();
            runFormat = format;
            runText += it.fragment().text();
        }
        // No format change follows the last run, so it is written here.
        flush();
    }
    return lines;
}

QStringList Paragraphs(const QTextDocument &document)
{
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        texts << block.text();
    return texts;
}

QByteArray Gbk(const QString &text)
{
    QByteArray out;
    for (char c : ToAnsi(text)) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test below as
        // ASCII. The cast also makes the number print as two hex digits: 0xD6 becomes \'d6.
        const uchar b = uchar(c);
        if (b < 0x80) {
            out += c;
            continue;
        }
        out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
    }
    return out;
}

QByteArray Hex(const QByteArray &bytes)
{
    return bytes.toHex();
}

QByteArray SolidDib(int width, int height, quint32 rgb)
{
    // DIB rows are padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes 8, a
    // width of 3 needs 9 and takes 12.
    const int stride = (width * 3 + 3) & ~3;
    // A 40-byte BITMAPINFOHEADER comes before the pixels. The zero fill supplies the fields not
    // set below, among them compression, where 0 means uncompressed, and the padding at the end of
    // rows.
    QByteArray dib(40 + stride * height, '\0');
    auto *u = reinterpret_cast<uchar *>(dib.data());
    qToLittleEndian<quint32>(40, u);
    qToLittleEndian<qint32>(width, u + 4);
    // A positive height means the rows are stored bottom-up, which makes no difference to an image
    // of one colour.
    qToLittleEndian<qint32>(height, u + 8);
    qToLittleEndian<quint16>(1, u + 12);
    qToLittleEndian<quint16>(24, u + 14);
    qToLittleEndian<quint32>(quint32(stride * height), u + 20);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uchar *p = u + 40 + y * stride + x * 3;
            p[0] = uchar(rgb & 0xFF);         // blue
            p[1] = uchar((rgb >> 8) & 0xFF);  // green
            p[2] = uchar((rgb >> 16) & 0xFF); // red
        }
    }
    return dib;
}

QByteArray SolidPng(int width, int height, quint32 rgb)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The colour is 0xRRGGBB as in SolidDib, and fromRgb ignores the top byte and gives an opaque
    // colour.
    image.fill(QColor::fromRgb(rgb));
    QByteArray bytes;
    // The buffer writes straight into bytes, which therefore holds the encoded file after save.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace RichTest
