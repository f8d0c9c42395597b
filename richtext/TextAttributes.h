#pragma once

#include "model/CellRec.h"
#include "platform/fonts/FontData.h"
#include "richtext/RichEditTypes.h"
#include "richtext/RichFormat.h"

class TVorCustomRichEdit;

// Paragraphs also justify; the sheet's own alignments stop at centre.
constexpr TAlignment taJustify = TAlignment(3);

Qt::Alignment ToQtAlignment(TAlignment alignment);
TAlignment FromQtAlignment(Qt::Alignment alignment);

// The character attributes of a rich-text control in one scope (default
// format, selection, or selection widened to the word at the caret). Reads
// answer the first character of the scope; writes change only the attribute
// written.
class TVorTextAttributes
{
public:
    TVorTextAttributes(TVorCustomRichEdit *owner, TAttributeType kind) : m_owner(owner), m_kind(kind) {}

    TAttributeType Kind() const { return m_kind; }

    quint8 GetCharset() const;
    void SetCharset(quint8 charset);
    // clWindowText for the automatic colour.
    TColor GetColor() const;
    // clWindowText and clDefault select the automatic colour.
    void SetColor(TColor color);
    // clWindow and clDefault select the automatic (no) back colour.
    void SetBackColor(TColor color);
    QString GetName() const;
    // Names longer than 31 characters are cut, as the face name field holds.
    void SetName(const QString &name);
    TFontStyles GetStyle() const;
    void SetStyle(TFontStyles style);
    // Points, whole: half points are cut off.
    int GetSize() const;
    void SetSize(int size);
    // Points to the half point, as RTF keeps them.
    double GetPointSize() const;
    void SetPointSize(double points);
    TFontPitch GetPitch() const;
    // Leaves the pitch as it is (AssignFont carries the pitch).
    void SetPitch(TFontPitch pitch);
    TSubscriptStyle GetSubscriptStyle() const;
    void SetSubscriptStyle(TSubscriptStyle style);
    bool GetProtected() const;
    void SetProtected(bool value);

    // Face, size, styles, colour, pitch and charset of a font, in one write.
    void AssignFont(const FontData &font);
    void Assign(const TVorTextAttributes &source);
    void AssignTo(FontData &font) const;

private:
    QTextCharFormat Read() const;
    void Write(const QTextCharFormat &format);

    TVorCustomRichEdit *m_owner;
    TAttributeType m_kind;
};

// The paragraph attributes of the paragraphs that the selection touches.
// Indents are in points: FirstIndent is where the first line starts,
// LeftIndent how far the other lines stand to the right of it.
class TVorParaAttributes
{
public:
    explicit TVorParaAttributes(TVorCustomRichEdit *owner) : m_owner(owner) {}

    TAlignment GetAlignment() const;
    void SetAlignment(TAlignment value);
    TNumberingStyle GetNumbering() const;
    // Switching numbering off sets LeftIndent to 0; switching it on raises
    // LeftIndent to 10 when it is less.
    void SetNumbering(TNumberingStyle value);
    int GetFirstIndent() const;
    void SetFirstIndent(int points);
    int GetLeftIndent() const;
    void SetLeftIndent(int points);
    int GetRightIndent() const;
    void SetRightIndent(int points);
    int GetSpaceBefore() const;
    void SetSpaceBefore(int points);
    int GetSpaceAfter() const;
    void SetSpaceAfter(int points);

    // Tab stops, at most 32, in points. Setting tab Index makes the tab
    // count at least Index + 1, so that the stop just set is one of them.
    static constexpr int MaxTabCount = 32;
    int GetTab(int index) const;
    void SetTab(int index, int points);
    int GetTabCount() const;
    void SetTabCount(int count);

    // Line spacing by the rich edit rules: 0 single, 1 one and a half, 2
    // double, 3 at least Value twips, 4 exactly Value twips, 5 Value / 20
    // lines.
    int GetLineSpacingRule() const;
    int GetLineSpacing() const;
    void SetLineSpacing(int rule, int value);

    void Assign(const TVorParaAttributes &source);

private:
    QTextBlockFormat Read() const;

    TVorCustomRichEdit *m_owner;
};
