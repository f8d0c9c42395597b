#pragma once

#include <memory>

#include "model/SheetModel.h"

// RTF stand-in: "{rtf|<font>|<text>}" keeps what the tests look at.
class FakeRichEdit : public ICellRichEdit
{
public:
    void SetDefaultFont(const FontData &font) override { m_font = font.Name; }
    void SetPlainText(const QString &text) override { m_text = text; }
    QString PlainText() const override { return m_text; }
    QByteArray SaveRtf() const override { return ("{rtf|" + m_font + "|" + m_text + "}").toUtf8(); }
    void LoadRtf(const QByteArray &rtf) override { m_text = QString::fromUtf8(rtf).section('|', 2).chopped(1); }
    // Layout is the real control's business; the fake has none.
    int MeasureHeight(int) override { return 0; }
    void Draw(Canvas &, const QRect &, bool) override {}

private:
    QString m_font;
    QString m_text;
};

// Installs the fake as every sheet's rich-text control for its lifetime and
// counts the controls made.
struct RichEditInstalled
{
    int Created = 0;
    RichEditInstalled()
    {
        TSheetModel::SetCellRichEditFactory([this] {
            ++Created;
            return std::make_unique<FakeRichEdit>();
        });
    }
    ~RichEditInstalled() { TSheetModel::SetCellRichEditFactory(nullptr); }
    RichEditInstalled(const RichEditInstalled &) = delete;
    RichEditInstalled &operator=(const RichEditInstalled &) = delete;
};
