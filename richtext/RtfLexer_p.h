#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The tokens of RTF bytes. The lexer never reads past the end and never
// allocates per token: words and text are views into the input, numbers are
// clamped, and a \bin count beyond the data stops at the end of the data.
class TRtfLexer
{
public:
    enum class TKind {
        End,
        GroupOpen,
        GroupClose,
        Word,   // \name or \nameN; Name, Param, HasParam
        Symbol, // \ followed by one non-letter; Byte is that character
        Hex,    // \'hh; Byte is the value
        Text,   // a run of plain bytes (no CR or LF); Text
        Binary, // the data of \binN; Text (clamped to what is left)
    };

    struct TToken
    {
        TKind Kind = TKind::End;
        QByteArrayView Name;
        QByteArrayView Text;
        int Param = 0;
        bool HasParam = false;
        uchar Byte = 0;
        qsizetype Start = 0; // offset of the token's first byte
    };

    explicit TRtfLexer(QByteArrayView data) : m_data(data) {}

    TToken Next();
    qsizetype Position() const { return m_pos; }
    QByteArrayView Data() const { return m_data; }

    // Called just after a GroupOpen: moves past the matching GroupClose.
    // Answers false when the data ends first (the lexer then stands at the end).
    bool SkipGroup();

private:
    TToken ReadControl();

    QByteArrayView m_data;
    qsizetype m_pos = 0;
};
