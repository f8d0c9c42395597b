#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

#include "platform/fonts/FontData.h"

// What the rich-text controls answered while one bulk change of cells ran:
// the plain text of an RTF and the RTF a plain text becomes in a font. Lines
// inserted with their formats copied put every cell of the line they copy
// through the same conversions, once per new line; the answers for the
// first line serve the others. A control's answer depends only on what it is
// given, so the memo gives what the control would; it holds only for the
// scope that opened it, and remembers nothing once the last scope closes.
class TRichTextMemo
{
public:
    // Opens a scope; the memo answers until the outermost one closes.
    class TScope
    {
    public:
        explicit TScope(TRichTextMemo &memo);
        ~TScope();
        TScope(const TScope &) = delete;
        TScope &operator=(const TScope &) = delete;

    private:
        TRichTextMemo &m_memo;
    };

    bool Active() const { return m_depth > 0 && m_enabled; }
    // Off: every conversion goes to a control again, as without any scope
    // (to compare the two).
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    // rtf: the cell's rich text, nil for a cell without one.
    std::optional<QString> PlainTextOf(const QByteArray *rtf) const;
    void KeepPlainText(const QByteArray *rtf, const QString &text);
    std::optional<QByteArray> RtfOf(const FontData &font, const QString &text) const;
    void KeepRtf(const FontData &font, const QString &text, const QByteArray &rtf);

private:
    // The font's fields and the text, one key.
    static QString RtfKey(const FontData &font, const QString &text);

    int m_depth = 0;
    bool m_enabled = true;
    QHash<QByteArray, QString> m_plainTexts;
    std::optional<QString> m_plainTextOfNone;
    QHash<QString, QByteArray> m_rtfs;
};
