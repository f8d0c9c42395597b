#pragma once

#include "model/CellInfo.h"

#include <memory>

class TVorCustomRichEdit;
class TVorRichEdit;

// A rich-text control as the cell model sees it: rich-text cells move their
// RTF in and out of it and read its plain text. The control lives elsewhere
// (an in-place editor, a pooled renderer).
class TCellRichEditView : public ICellRichEdit
{
public:
    explicit TCellRichEditView(TVorCustomRichEdit &edit) : m_edit(edit) {}

    void SetDefaultFont(const FontData &font) override;
    void SetPlainText(const QString &text) override;
    // Paragraphs separated by CR LF.
    QString PlainText() const override;
    QByteArray SaveRtf() const override;
    // Bytes that are no RTF (cells of older files kept plain text) load as
    // text.
    void LoadRtf(const QByteArray &rtf) override;
    // Read into a document of its own that nothing lays out: the control
    // keeps what it holds.
    QString PlainTextOf(const QByteArray &rtf) override;
    int MeasureHeight(int width) override;
    void Draw(Canvas &canvas, const QRect &box, bool wordWrap) override;

private:
    TVorCustomRichEdit &m_edit;
};

namespace RichEditDetail {
// Holds the control of a TCellRichEdit; a base so that it exists before the
// view over it.
struct TOwnedEdit
{
    TOwnedEdit();
    ~TOwnedEdit();
    std::unique_ptr<TVorRichEdit> Owned;
};
} // namespace RichEditDetail

// A hidden control of its own, for the sheet model's conversion pool.
class TCellRichEdit : private RichEditDetail::TOwnedEdit, public TCellRichEditView
{
public:
    TCellRichEdit();
    ~TCellRichEdit() override;

    TVorRichEdit &Edit() { return *Owned; }
};

// Makes every sheet model convert rich-text cells through TCellRichEdit.
void InstallCellRichEditFactory();
