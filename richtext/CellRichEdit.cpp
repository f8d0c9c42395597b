#include "richtext/CellRichEdit.h"

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/canvas/Canvas.h"
#include "platform/text/AnsiText.h"
#include "richtext/RichEditStrings.h"
#include "richtext/RichPrint.h"
#include "richtext/RtfReader.h"
#include "richtext/TextAttributes.h"
#include "richtext/VorRichEdit.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>

namespace {

// Streams in one format for the length of a conversion.
class TStreamFormatScope
{
public:
    TStreamFormatScope(TRichEditStrings &lines, TRichStreamFormat format)
        : m_lines(lines), m_format(lines.GetStreamFormat()), m_mode(lines.GetStreamMode())
    {
        lines.SetStreamFormat(format);
        lines.SetStreamMode(0);
    }
    ~TStreamFormatScope()
    {
        m_lines.SetStreamFormat(m_format);
        m_lines.SetStreamMode(m_mode);
    }

private:
    TRichEditStrings &m_lines;
    TRichStreamFormat m_format;
    TRichStreamModes m_mode;
};

constexpr int TwipsPerInch = 1440;

// Formats the whole text into a rectangle of the painter's device (device
// pixels at dpiX by dpiY); the control lays it out in screen pixels and the
// range scales it to the device.
void FormatOnto(TVorCustomRichEdit &edit, QPainter &painter, const QRect &rect, int dpiX, int dpiY)
{
    TFormatRange range;
    range.Painter = &painter;
    range.DpiX = dpiX;
    range.DpiY = dpiY;
    range.Rect = QRect(rect.left() * TwipsPerInch / dpiX, rect.top() * TwipsPerInch / dpiY,
                       rect.width() * TwipsPerInch / dpiX, rect.height() * TwipsPerInch / dpiY);
    range.Page = range.Rect;
    edit.FormatRange(range);
}

} // namespace

void TCellRichEditView::SetDefaultFont(const FontData &font)
{
    m_edit.DefaultTextAttributes().AssignFont(font);
}

void TCellRichEditView::SetPlainText(const QString &text)
{
    m_edit.Lines().SetText(text);
}

QString TCellRichEditView::PlainText() const
{
    return m_edit.GetText();
}

QByteArray TCellRichEditView::SaveRtf() const
{
    MemoryStream stream;
    TStreamFormatScope scope(m_edit.Lines(), sfRichText);
    m_edit.Lines().SaveToStream(stream);
    return stream.Data();
}

void TCellRichEditView::LoadRtf(const QByteArray &rtf)
{
    MemoryStream stream(rtf);
    TStreamFormatScope scope(m_edit.Lines(), sfRichText);
    m_edit.Lines().LoadFromStream(stream);
}

QString TCellRichEditView::PlainTextOf(const QByteArray &rtf)
{
    QTextDocument document;
    if (ReadRtf(rtf, document))
        return ::PlainTextOf(document);
    // As LoadRtf takes bytes that are no RTF: text whose lines end in CR LF,
    // LF or CR alike, given back with CR LF.
    QString text = FromAnsi(rtf);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

int TCellRichEditView::MeasureHeight(int width)
{
    m_edit.SetWordWrap(true);
    return m_edit.MeasureHeight(width);
}

void TCellRichEditView::Draw(Canvas &canvas, const QRect &box, bool wordWrap)
{
    if (box.width() <= 0 || box.height() <= 0)
        return;
    // Unwrapped lines run on past the box and are cut off at its edge.
    m_edit.SetWordWrap(wordWrap);
    if (auto *painterCanvas = dynamic_cast<QPainterCanvas *>(&canvas)) {
        const Canvas::ClipState clip = canvas.SaveClip();
        canvas.IntersectClipRect(box);
        FormatOnto(m_edit, painterCanvas->Painter(), box, canvas.DpiX(), canvas.DpiY());
        canvas.RestoreClip(clip);
    } else {
        // A canvas without a painter takes the text as an image of the box.
        QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            FormatOnto(m_edit, painter, QRect(QPoint(0, 0), box.size()), canvas.DpiX(), canvas.DpiY());
        }
        canvas.Draw(box.left(), box.top(), image);
    }
    // The layout belongs to this text only; the control serves other cells.
    m_edit.ClearFormatCache();
}

RichEditDetail::TOwnedEdit::TOwnedEdit() : Owned(std::make_unique<TVorRichEdit>()) {}

RichEditDetail::TOwnedEdit::~TOwnedEdit() = default;

TCellRichEdit::TCellRichEdit() : TCellRichEditView(*Owned)
{
    // Conversions have no user: no links to find, no undo to keep.
    Owned->SetAutoURLDetect(false);
    Owned->SetUndoLimit(0);
    Owned->SetWordWrap(false);
}

TCellRichEdit::~TCellRichEdit() = default;

void InstallCellRichEditFactory()
{
    TSheetModel::SetCellRichEditFactory([] { return std::make_unique<TCellRichEdit>(); });
}
