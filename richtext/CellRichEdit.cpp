#include "richtext/CellRichEdit.h"

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "richtext/RichEditStrings.h"
#include "richtext/TextAttributes.h"
#include "richtext/VorRichEdit.h"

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
