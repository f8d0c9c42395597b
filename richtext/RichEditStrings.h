#pragma once

#include "richtext/RichEditTypes.h"

#include <QString>
#include <QStringList>

class ByteStream;
class TVorCustomRichEdit;

// The lines of a rich-text control (its Lines), and above all the streaming
// of its content as RTF or plain text, which is how rich-text cells are
// stored, copied, measured and printed.
//
// Lines are the control's display lines: paragraphs, and the pieces that
// word wrapping and line separators make of them. Line breaks read from
// plain text are CR LF, LF or CR alike; written plain text has CR LF.
class TRichEditStrings
{
public:
    explicit TRichEditStrings(TVorCustomRichEdit *owner) : m_owner(owner) {}

    TRichStreamFormat GetStreamFormat() const { return m_streamFormat; }
    void SetStreamFormat(TRichStreamFormat format) { m_streamFormat = format; }
    TRichStreamModes GetStreamMode() const { return m_streamMode; }
    void SetStreamMode(TRichStreamModes mode) { m_streamMode = mode; }

    // The line count, not counting an empty last line.
    int Count() const;
    // The line without its line break; empty for a line that does not exist.
    QString Get(int index) const;
    // Replaces the text of the line; nothing for a line that does not exist.
    void Put(int index, const QString &text);
    // Inserts the text as a line before line index; at Count(), after the
    // last line. Nothing for a negative index.
    void Insert(int index, const QString &text);
    void Add(const QString &text) { Insert(Count(), text); }
    void Delete(int index);
    void Clear();

    // The whole text, paragraphs separated by CR LF.
    QString GetText() const;
    void SetText(const QString &text);
    void Assign(const QStringList &lines);

    // While updating, the control does not repaint; the outermost end
    // repaints it and reports a change.
    void BeginUpdate();
    void EndUpdate();

    // Reads from the stream's position to its end. RTF that is not RTF is
    // read again as plain text, and plain text that cannot be read as RTF;
    // when both fail, EOutOfResources "Failed to Load Stream".
    void LoadFromStream(ByteStream &stream);
    // Writes at the stream's position; EOutOfResources "Failed to Save
    // Stream" when the stream takes no more.
    void SaveToStream(ByteStream &stream) const;
    // ".txt" files are plain text and ".rtf" files RTF, whatever
    // StreamFormat says (and it says the same again afterwards).
    void LoadFromFile(const QString &path);
    void SaveToFile(const QString &path);

private:
    bool SavesRtf() const;
    bool LoadsRtf() const;

    TVorCustomRichEdit *m_owner;
    TRichStreamFormat m_streamFormat = sfDefault;
    TRichStreamModes m_streamMode = 0;
    int m_updateCount = 0;
};
