#include "richtext/CellRichEdit.h"

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "richtext/RichEditStrings.h"
#include "richtext/TextAttributes.h"
#include "richtext/VorRichEdit.h"

TCellRichEdit::TCellRichEdit() : m_edit(std::make_unique<TVorRichEdit>())
{
    // Conversions have no user: no links to find, no undo to keep.
    m_edit->SetAutoURLDetect(false);
    m_edit->SetUndoLimit(0);
    m_edit->SetWordWrap(false);
}

TCellRichEdit::~TCellRichEdit() = default;

void TCellRichEdit::SetDefaultFont(const FontData &font)
{
    m_edit->DefaultTextAttributes().AssignFont(font);
}

void TCellRichEdit::SetPlainText(const QString &text)
{
    m_edit->Lines().SetText(text);
}

QString TCellRichEdit::PlainText() const
{
    return m_edit->GetText();
}

QByteArray TCellRichEdit::SaveRtf() const
{
    MemoryStream stream;
    TRichEditStrings &lines = m_edit->Lines();
    const TRichStreamFormat format = lines.GetStreamFormat();
    lines.SetStreamFormat(sfRichText);
    lines.SaveToStream(stream);
    lines.SetStreamFormat(format);
    return stream.Data();
}

void TCellRichEdit::LoadRtf(const QByteArray &rtf)
{
    // Bytes that are no RTF (older cells kept plain text) load as text.
    MemoryStream stream(rtf);
    TRichEditStrings &lines = m_edit->Lines();
    const TRichStreamFormat format = lines.GetStreamFormat();
    lines.SetStreamFormat(sfRichText);
    lines.LoadFromStream(stream);
    lines.SetStreamFormat(format);
}

void InstallCellRichEditFactory()
{
    TSheetModel::SetCellRichEditFactory([] { return std::make_unique<TCellRichEdit>(); });
}
