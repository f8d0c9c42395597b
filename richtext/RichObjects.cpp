#include "richtext/RichObjects.h"

#include "platform/picture/PaintBudget.h"
#include "platform/picture/PictureCache.h"
#include "platform/text/AnsiText.h"
#include "richtext/RichFormat.h"
#include "richtext/RtfLexer_p.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QtEndian>

#include <memory>

namespace {

enum class TPictKind { None, Emf, Png, Jpeg, Wmf, Dib };

// The first picture of a group, as its control words describe it.
struct TPict
{
    TPictKind Kind = TPictKind::None;
    int Width = 0, Height = 0;         // \picw, \pich: pixels, or 0.01 mm for metafiles
    int GoalWidth = 0, GoalHeight = 0; // \picwgoal, \pichgoal: twips
    int ScaleX = 100, ScaleY = 100;
    QByteArray Data;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Hex digits of picture data; anything else between them is layout.
void AppendHex(QByteArray &out, QByteArrayView text, int &pendingNibble)
{
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            continue;
        if (pendingNibble < 0) {
            pendingNibble = digit;
        } else {
            out.append(char(pendingNibble * 16 + digit));
            pendingNibble = -1;
        }
    }
}

int Scaled(int value, int percent)
{
    if (percent <= 0)
        percent = 100;
    return int(qint64(value) * percent / 100);
}

// A placeable header makes a bare Windows metafile one that Picture reads;
// its frame is the picture's size in twips.
QByteArray PlaceableMetafile(const QByteArray &records, int widthTwips, int heightTwips)
{
    QByteArray header(22, '\0');
    auto *u = reinterpret_cast<uchar *>(header.data());
    qToLittleEndian<quint32>(0x9AC6CDD7u, u);
    qToLittleEndian<qint16>(qint16(qBound(1, widthTwips, 32767)), u + 10);
    qToLittleEndian<qint16>(qint16(qBound(1, heightTwips, 32767)), u + 12);
    qToLittleEndian<quint16>(1440, u + 14);
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= qFromLittleEndian<quint16>(u + 2 * i);
    qToLittleEndian<quint16>(checksum, u + 20);
    return header + records;
}

// A device-independent bitmap gets the file header that makes it a .bmp.
QByteArray BitmapFile(const QByteArray &dib)
{
    if (dib.size() < 12)
        return QByteArray();
    const auto *u = reinterpret_cast<const uchar *>(dib.constData());
    const quint32 headerSize = qFromLittleEndian<quint32>(u);
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        return QByteArray();
    quint32 paletteBytes = 0;
    if (headerSize == 12) {
        const quint16 bitCount = qFromLittleEndian<quint16>(u + 10);
        paletteBytes = bitCount <= 8 ? (1u << bitCount) * 3 : 0;
    } else if (headerSize >= 40) {
        const quint16 bitCount = qFromLittleEndian<quint16>(u + 14);
        const quint32 compression = qFromLittleEndian<quint32>(u + 16);
        const quint32 used = qFromLittleEndian<quint32>(u + 32);
        const quint32 entries = used ? used : (bitCount <= 8 ? 1u << bitCount : 0);
        if (entries > 256)
            return QByteArray();
        paletteBytes = entries * 4;
        if (headerSize == 40 && compression == 3) // bit-field masks follow the header
            paletteBytes += 12;
    } else {
        return QByteArray();
    }
    const quint64 offset = 14 + quint64(headerSize) + paletteBytes;
    if (offset > 14 + quint64(dib.size()))
        return QByteArray();
    QByteArray header(14, '\0');
    auto *h = reinterpret_cast<uchar *>(header.data());
    h[0] = 'B';
    h[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + dib.size()), h + 2);
    qToLittleEndian<quint32>(quint32(offset), h + 10);
    return header + dib;
}

QByteArray PresentationOf(const TPict &pict, int widthTwips, int heightTwips)
{
    switch (pict.Kind) {
    case TPictKind::Emf:
    case TPictKind::Png:
    case TPictKind::Jpeg:
        return pict.Data;
    case TPictKind::Wmf:
        return pict.Data.isEmpty() ? QByteArray() : PlaceableMetafile(pict.Data, widthTwips, heightTwips);
    case TPictKind::Dib:
        return BitmapFile(pict.Data);
    case TPictKind::None:
        break;
    }
    return QByteArray();
}

// The size a picture asks for in twips, from its goal size, else its own
// size (0.01 mm for metafiles, pixels at 96 dpi for the others).
QSize PictTwips(const TPict &pict)
{
    int w = pict.GoalWidth, h = pict.GoalHeight;
    const bool metafile = pict.Kind == TPictKind::Wmf || pict.Kind == TPictKind::Emf;
    if (w <= 0)
        w = metafile ? int(qint64(pict.Width) * 1440 / 2540) : pict.Width * 15;
    if (h <= 0)
        h = metafile ? int(qint64(pict.Height) * 1440 / 2540) : pict.Height * 15;
    return QSize(Scaled(w, pict.ScaleX), Scaled(h, pict.ScaleY));
}

// Draws object characters: the presentation picture, else the class name in
// a frame. Pictures are decoded at the size they are drawn and kept by the
// program's picture cache, within its bound, for every document alike, and
// within the budget of the paint that draws them (past it, the budget's
// placeholder stands in for the picture, and the paint tells it). The
// layout asks for each object's size before the object is drawn: the
// largest size each picture is laid out at goes with it to the cache, so
// that a picture shown at many sizes is decoded once for them all.
class TObjectHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit TObjectHandler(QAbstractTextDocumentLayout *layout) : QObject(layout)
    {
        // Text taken out may take a picture's largest size with it; what is
        // laid out again tells its sizes anew.
        if (QTextDocument *document = layout->document()) {
            connect(document, &QTextDocument::contentsChange, this, [this](int, int removed, int) {
                if (removed > 0)
                    m_largest.clear();
            });
        }
    }

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        const QSizeF size(RichFormat::TwipsToPixelsX(format.intProperty(RichFormat::ObjectWidthTwips)),
                          RichFormat::TwipsToPixelsY(format.intProperty(RichFormat::ObjectHeightTwips)));
        const QByteArray presentation = format.property(RichFormat::ObjectPresentation).toByteArray();
        if (!presentation.isEmpty()) {
            QSizeF &largest = m_largest[presentation];
            largest = largest.expandedTo(size);
        }
        return size;
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format) override
    {
        painter->save();
        const QByteArray presentation = format.property(RichFormat::ObjectPresentation).toByteArray();
        const PictureCache::TDrawn drawn =
            PictureCache::Shared().Paint(*painter, rect, presentation, m_largest.value(presentation));
        if (drawn == PictureCache::TDrawn::Refused) {
            PicturePaintBudget::DrawPlaceholder(*painter, rect);
        } else if (drawn == PictureCache::TDrawn::Unreadable) {
            painter->setPen(QPen(Qt::darkGray, 0));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(rect.adjusted(0, 0, -1, -1));
            const QString name = format.stringProperty(RichFormat::ObjectClassName);
            if (!name.isEmpty()) {
                const QFontMetricsF metrics(painter->font());
                painter->setPen(Qt::black);
                painter->drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignCenter,
                                  metrics.elidedText(name, Qt::ElideRight, qMax(0.0, rect.width() - 4)));
            }
        }
        painter->restore();
    }

private:
    // Per presentation picture, the largest size (screen pixels, each side
    // on its own) an object shows it at.
    QHash<QByteArray, QSizeF> m_largest;
};

} // namespace

TRichObject ParseObjectGroup(QByteArrayView group)
{
    TRichObject object;
    object.Group = group.toByteArray();

    TRtfLexer lexer(group);
    TPict pict;
    int depth = 0;
    int pictDepth = -1;    // depth of the picture being read
    bool pictDone = false; // the first picture has been read
    int classDepth = -1;   // depth of \objclass
    bool naming = false;   // the next word names the group just opened
    int pendingNibble = -1;
    QByteArray className;
    int objWidth = 0, objHeight = 0, objScaleX = 100, objScaleY = 100;
    bool isObject = false;

    for (TRtfLexer::TToken token = lexer.Next(); token.Kind != TRtfLexer::TKind::End; token = lexer.Next()) {
        switch (token.Kind) {
        case TRtfLexer::TKind::GroupOpen:
            ++depth;
            naming = true;
            continue;
        case TRtfLexer::TKind::GroupClose:
            if (depth == pictDepth) {
                pictDepth = -1;
                pictDone = true;
            }
            if (depth == classDepth)
                classDepth = -1;
            --depth;
            break;
        case TRtfLexer::TKind::Symbol:
            if (token.Byte == '*')
                continue; // the name still follows
            break;
        case TRtfLexer::TKind::Word: {
            const QByteArrayView name = token.Name;
            if (naming) {
                if (name == "object") {
                    isObject = true;
                } else if (name == "objclass") {
                    classDepth = depth;
                } else if (name == "pict" && !pictDone && pictDepth < 0) {
                    pictDepth = depth;
                }
            }
            if (depth == pictDepth) {
                if (name == "emfblip")
                    pict.Kind = TPictKind::Emf;
                else if (name == "pngblip")
                    pict.Kind = TPictKind::Png;
                else if (name == "jpegblip")
                    pict.Kind = TPictKind::Jpeg;
                else if (name == "wmetafile")
                    pict.Kind = TPictKind::Wmf;
                else if (name == "dibitmap")
                    pict.Kind = TPictKind::Dib;
                else if (name == "picw")
                    pict.Width = token.Param;
                else if (name == "pich")
                    pict.Height = token.Param;
                else if (name == "picwgoal")
                    pict.GoalWidth = token.Param;
                else if (name == "pichgoal")
                    pict.GoalHeight = token.Param;
                else if (name == "picscalex")
                    pict.ScaleX = token.Param;
                else if (name == "picscaley")
                    pict.ScaleY = token.Param;
            } else if (name == "objw") {
                objWidth = token.Param;
            } else if (name == "objh") {
                objHeight = token.Param;
            } else if (name == "objscalex") {
                objScaleX = token.Param;
            } else if (name == "objscaley") {
                objScaleY = token.Param;
            }
            break;
        }
        case TRtfLexer::TKind::Text:
            if (depth == pictDepth)
                AppendHex(pict.Data, token.Text, pendingNibble);
            else if (classDepth >= 0 && depth >= classDepth)
                className.append(token.Text.data(), token.Text.size());
            break;
        case TRtfLexer::TKind::Binary:
            if (depth == pictDepth)
                pict.Data.append(token.Text.data(), token.Text.size());
            break;
        case TRtfLexer::TKind::Hex:
            if (classDepth >= 0 && depth >= classDepth)
                className.append(char(token.Byte));
            break;
        case TRtfLexer::TKind::End:
            break;
        }
        naming = false;
    }

    object.ClassName = FromAnsi(className).trimmed();
    QSize twips = PictTwips(pict);
    if (isObject && objWidth > 0 && objHeight > 0)
        twips = QSize(Scaled(objWidth, objScaleX), Scaled(objHeight, objScaleY));
    object.Presentation = PresentationOf(pict, twips.width(), twips.height());
    if ((twips.width() <= 0 || twips.height() <= 0) && !object.Presentation.isEmpty()) {
        // No size given: the picture's own, at the screen's resolution, as
        // its header declares it (nothing is decoded to learn it).
        const QSize pixels = PictureCache::NaturalSize(object.Presentation);
        twips = QSize(RichFormat::PixelsToTwipsX(pixels.width()), RichFormat::PixelsToTwipsY(pixels.height()));
    }
    // Without any size an object shows as a square of half an inch.
    object.WidthTwips = qBound(15, twips.width() > 0 ? twips.width() : 720, MaxObjectTwips);
    object.HeightTwips = qBound(15, twips.height() > 0 ? twips.height() : 720, MaxObjectTwips);
    return object;
}

QTextCharFormat ObjectCharFormat(const TRichObject &object)
{
    QTextCharFormat format;
    format.setObjectType(RichFormat::ObjectType);
    format.setProperty(RichFormat::ObjectGroup, object.Group);
    format.setProperty(RichFormat::ObjectClassName, object.ClassName);
    format.setProperty(RichFormat::ObjectPresentation, object.Presentation);
    format.setProperty(RichFormat::ObjectWidthTwips, object.WidthTwips);
    format.setProperty(RichFormat::ObjectHeightTwips, object.HeightTwips);
    return format;
}

TRichObject ObjectOf(const QTextCharFormat &format)
{
    TRichObject object;
    if (!RichFormat::IsObject(format))
        return object;
    object.Group = format.property(RichFormat::ObjectGroup).toByteArray();
    object.ClassName = format.stringProperty(RichFormat::ObjectClassName);
    object.Presentation = format.property(RichFormat::ObjectPresentation).toByteArray();
    object.WidthTwips = format.intProperty(RichFormat::ObjectWidthTwips);
    object.HeightTwips = format.intProperty(RichFormat::ObjectHeightTwips);
    return object;
}

void InsertObject(QTextCursor &cursor, const TRichObject &object)
{
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), ObjectCharFormat(object));
}

namespace {

void RegisterObjectHandler(QAbstractTextDocumentLayout *layout)
{
    if (layout->handlerForObject(RichFormat::ObjectType))
        return;
    layout->registerHandler(RichFormat::ObjectType, new TObjectHandler(layout));
}

// Set on a document whose next layout gets the handler when it is made.
const char *const HandlerAwaited = "vorObjectHandlerAwaited";

} // namespace

void InstallObjectHandler(QTextDocument *document)
{
    // Asking a document for its layout makes one, and a document with a
    // layout lays out whatever is put into it: a document that has none yet
    // (one being read) gets the handler when its layout is made. A layout
    // is a child of its document.
    if (auto *layout = document->findChild<QAbstractTextDocumentLayout *>(QString(), Qt::FindDirectChildrenOnly)) {
        RegisterObjectHandler(layout);
        return;
    }
    if (document->property(HandlerAwaited).toBool())
        return;
    document->setProperty(HandlerAwaited, true);
    QObject::connect(document, &QTextDocument::documentLayoutChanged, document,
                     [document] { RegisterObjectHandler(document->documentLayout()); });
}

#include "RichObjects.moc"
