#pragma once

#include "model/CellInfo.h"

#include <memory>

class TVorRichEdit;

// The rich-text control as the cell model sees it: rich-text cells convert
// between their RTF and plain text through it.
class TCellRichEdit : public ICellRichEdit
{
public:
    TCellRichEdit();
    ~TCellRichEdit() override;

    void SetDefaultFont(const FontData &font) override;
    void SetPlainText(const QString &text) override;
    QString PlainText() const override;
    QByteArray SaveRtf() const override;
    void LoadRtf(const QByteArray &rtf) override;

    TVorRichEdit &Edit() { return *m_edit; }

private:
    std::unique_ptr<TVorRichEdit> m_edit;
};

// Makes every sheet model convert rich-text cells through TCellRichEdit.
void InstallCellRichEditFactory();
