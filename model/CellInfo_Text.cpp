#include "model/CellInfo.h"

#include "model/CellRefs.h"
#include "model/SheetModel.h"
#include "platform/ByteStream.h"

#include <optional>

void TCellInfo::StoreText(const QString &text)
{
    m_text = text;
    if (m_model)
        m_model->Formulas().OperandChanged(m_row, m_col);
}

QString TCellInfo::GetText() const
{
    QString text;
    return TextView(text);
}

const QString &TCellInfo::TextView(QString &text) const
{
    // An editor open and shown over the cell holds its text until it commits
    // (a rich-text editor its plain text).
    if (m_model->HasOpenEditor() && m_model->OpenEditorText(m_row, m_col, text))
        return text;
    // A cell bound to data shows the field, whatever it stores itself; a cell
    // naming a field that is not there shows nothing.
    const TGridDataBinding &seam = m_model->DataBinding();
    text.clear();
    if (seam.MasterFieldText(m_row, m_col, text))
        return text;
    if (!GetFieldName().isEmpty()) {
        text.clear();
        return text;
    }
    if (seam.RecordIndexOfRow(m_row, m_col) != -1) {
        seam.DetailFieldText(m_row, m_col, text);
        return text;
    }
    if (GetCellType() != ctRichEdit)
        return m_text;

    // Rich-text cells answer the plain text of their RTF, read without a
    // layout: the text of a long or tall document costs its reading only. An
    // editor open anywhere may hand the control an RTF of its own: no memo then.
    TRichTextMemo *memo = m_model->HasOpenEditor() ? nullptr : &m_model->RichTextMemo();
    if (memo) {
        if (std::optional<QString> known = memo->PlainTextOf(RichTextPtr())) {
            text = *std::move(known);
            return text;
        }
    }
    bool converted = false;
    m_model->WithCellTextRichEdit([&](ICellRichEdit *control) {
        if (!control)
            return;
        text = RichPlainText(*control);
        converted = true;
    });
    if (converted && memo)
        memo->KeepPlainText(RichTextPtr(), text);
    return converted ? text : m_text;
}

const QByteArray *TCellInfo::CurrentRichText() const
{
    // The rich-text editor shown over the cell holds its rich text now: the
    // cell keeps what it holds before anyone reads it.
    QByteArray edited;
    if (m_model->HasOpenEditor() && m_model->OpenEditorRtf(m_row, m_col, edited))
        const_cast<TCellInfo *>(this)->SetRichTextBytes(edited);
    return RichTextPtr();
}

QString TCellInfo::RichPlainText(ICellRichEdit &control) const
{
    const QByteArray *richText = CurrentRichText();
    return richText ? control.PlainTextOf(*richText) : QString();
}

void TCellInfo::SetText(const QString &newText)
{
    if (GetText() == newText)
        return;
    const bool loading = m_model->GetLoading();
    if (m_style)
        m_style->SetStyleFlag(csNumericResult, false);

    // The bound field is written first: when the dataset refuses, the cell
    // keeps its text.
    if (!loading)
        m_model->DataMutation().WriteFieldText(m_row, m_col, newText);

    if (StartsAsFormula(GetText()) && !StartsAsFormula(newText))
        m_model->Formulas().Remove(this);

    StoreText(newText);
    // A divided cell becomes a plain cell once it gets a text of its own.
    if (!newText.isEmpty() && m_style) {
        m_style->SetLeftText(QString());
        m_style->SetRightText(QString());
    }
    // An editor open over the cell shows the new text at once and starts
    // from it: its commit would otherwise write the old text back, and what
    // follows here (the pick-list index, the handlers) reads the editor.
    const TOpenEditorKind editor =
        m_model->HasOpenEditor() ? m_model->OpenEditorOn(m_row, m_col) : TOpenEditorKind::None;
    if (editor != TOpenEditorKind::None)
        m_model->EditedCellChanged(m_row, m_col, TEditedProperty::Text);

    if (!loading) {
        const TCellType type = GetCellType();
        if (type == ctCombo && ItemsPtr()) {
            const int index = IndexOfItem(*ItemsPtr(), GetText());
            EnsureCellStyle();
            m_style->ItemIndex = index;
        } else if (type == ctRichEdit && editor != TOpenEditorKind::Rich) {
            // An open rich-text editor took the text: its commit stores the RTF.
            SetRichTextFromPlain(m_text);
        }
    }

    CellChanged();

    // The column's rows are no longer known to be sorted.
    if (!loading && m_col == m_model->GetSortIndicatorCol()) {
        m_model->SetSortIndicatorCol(-1);
        m_model->InvalidateColumnTitleBar();
    }
    if (m_style)
        m_style->SetStyleFlag(csNumericResult, false);
    if (StartsAsFormula(newText))
        m_model->Formulas().Add(this);
    m_model->RecalcFormulas(false);

    if (!loading) {
        if (m_model->Events().OnChange)
            m_model->Events().OnChange(m_model->Sender(), m_row, m_col);
        if (m_model->Events().OnUpdateData)
            m_model->Events().OnUpdateData(m_model->Sender(), m_row, m_col);
    }
}

// --- rich text

void TCellInfo::SetRichTextBytes(const QByteArray &rtf)
{
    std::unique_ptr<QByteArray> &richText = Companions().RichText;
    if (!richText)
        richText = std::make_unique<QByteArray>();
    *richText = rtf;
}

void TCellInfo::EmptyRichText()
{
    if (QByteArray *richText = RichTextPtr())
        richText->clear();
}

void TCellInfo::SaveRichText(ByteStream &stream) const
{
    const QByteArray *richText = RichTextPtr();
    if (!richText)
        return;
    stream.SetPosition(stream.Size());
    stream.WriteBytes(*richText);
}

void TCellInfo::SaveRichTextFromEditor(ICellRichEdit *control)
{
    if (!control)
        return;
    SetRichTextBytes(control->SaveRtf());
}

void TCellInfo::LoadRichTextIntoEditor(ICellRichEdit *control) const
{
    if (!control)
        return;
    const QByteArray *richText = CurrentRichText();
    if (!richText) {
        control->SetPlainText(QString());
        return;
    }
    control->LoadRtf(*richText);
}

void TCellInfo::SetRichTextFromPlain(const QString &text)
{
    TRichTextMemo &memo = m_model->RichTextMemo();
    if (memo.Active()) {
        // The font the cell is about to take (its own, else a copy of the
        // sheet's). A remembered answer came from a control: the cell takes
        // a font of its own, as it does with one.
        if (std::optional<QByteArray> rtf = memo.RtfOf(FontPtr() ? *FontPtr() : m_model->GetFont(), text)) {
            GetFont();
            SetRichTextBytes(*rtf);
            return;
        }
    }
    m_model->WithCellTextRichEdit([&](ICellRichEdit *control) {
        if (!control)
            return;
        const FontData &font = GetFont();
        control->SetDefaultFont(font);
        control->SetPlainText(text);
        const QByteArray rtf = control->SaveRtf();
        memo.KeepRtf(font, text, rtf);
        SetRichTextBytes(rtf);
    });
}

void TCellInfo::ConvertTextForCellType(TCellType oldType, TCellType newType)
{
    if (newType == ctRichEdit) {
        // The cell's own font when it has one, else the sheet's, without
        // giving the cell a font object.
        const FontData font = FontPtr() ? *FontPtr() : m_model->GetFont();
        m_model->WithCellTextRichEdit([&](ICellRichEdit *control) {
            if (!control)
                return;
            control->SetDefaultFont(font);
            control->SetPlainText(m_text);
            SaveRichTextFromEditor(control);
        });
    } else if (oldType == ctRichEdit) {
        m_model->WithCellTextRichEdit([&](ICellRichEdit *control) {
            if (control)
                StoreText(RichPlainText(*control));
        });
        EmptyRichText();
    }
}
