/*
 * Drives the line list and the stream code of a rich edit control through memory streams and
 * temporary files. Small helpers turn a control into bytes and bytes into a control, so a test
 * mostly sets format, mode and selection, moves data one way and compares text or bytes. Those
 * settings stay on the control between steps, so the order of the setters decides what a later
 * load or save does. A stream that cuts transfers short supplies the error cases.
 */
#include <gtest/gtest.h>

#include "platform/ByteStream.h"
#include "richtext/RichEditStrings.h"
#include "richtext/TextAttributes.h"
#include "richtext/VorRichEdit.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// A stream whose reads or writes fail after a number of bytes, as a broken
// file would.
class FailingStream : public MemoryStream
{
public:
    using MemoryStream::MemoryStream;
    // A negative limit switches the cut off. Otherwise it is a position in the stream, not a size
    // per call.
    qint64 FailReadsAfter = -1;
    qint64 FailWritesAfter = -1;

    qint64 Read(void *data, qint64 count) override
    {
        // Clamps the request to what is left before the limit. With a limit of 4, a read of 100
        // bytes at position 0 asks for 4, and one at position 4 asks for 0. The qMax keeps the
        // count from going negative once the position lies past the limit.
        if (FailReadsAfter >= 0)
            count = qMin(count, qMax<qint64>(0, FailReadsAfter - Position()));
        return MemoryStream::Read(data, count);
    }
    qint64 Write(const void *data, qint64 count) override
    {
        if (FailWritesAfter >= 0)
            count = qMin(count, qMax<qint64>(0, FailWritesAfter - Position()));
        return MemoryStream::Write(data, count);
    }
};

QByteArray Save(TVorCustomRichEdit &edit)
{
    MemoryStream stream;
    edit.Lines().SaveToStream(stream);
    return stream.Data();
}

void Load(TVorCustomRichEdit &edit, const QByteArray &bytes)
{
    MemoryStream stream(bytes);
    edit.Lines().LoadFromStream(stream);
}

// Turns an expected exception into its text. An empty result means nothing was thrown; an
// exception of another type passes through and fails the test.
QString Message(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EOutOfResources &error) {
        return error.Message();
    }
    return QString();
}

} // namespace

TEST(RichLines, LineAccess)
{
    TVorRichEdit edit;
    TRichEditStrings &lines = edit.Lines();
    EXPECT_EQ(lines.Count(), 0);
    lines.Add("one");
    lines.Add("two");
    EXPECT_EQ(lines.Count(), 2) << "the empty line after the last break is no line";
    EXPECT_EQ(edit.GetText(), "one\r\ntwo\r\n");
    lines.Insert(1, "between");
    EXPECT_EQ(lines.Get(1), "between");
    lines.Put(0, "ONE");
    // The lines are now ONE, between and two, so index 2 takes out the last one together with its
    // break.
    lines.Delete(2);
    EXPECT_EQ(edit.GetText(), "ONE\r\nbetween\r\n");
    // Indexes outside the list, too high or negative, are ignored: reading gives an empty string
    // and the three edits leave the text as it was.
    EXPECT_EQ(lines.Get(5), "");
    lines.Put(5, "nowhere");
    lines.Insert(-1, "nowhere");
    lines.Delete(-1);
    EXPECT_EQ(edit.GetText(), "ONE\r\nbetween\r\n");

    // Past the last line of a text without a final break: after it.
    lines.SetText("a");
    EXPECT_EQ(lines.Count(), 1);
    lines.Insert(1, "b");
    EXPECT_EQ(edit.GetText(), "a\r\nb");
    lines.Assign({"x", "y", "z"});
    EXPECT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines.Get(2), "z");
    lines.Clear();
    EXPECT_EQ(lines.Count(), 0);
}

TEST(RichLines, PlainTextLineBreaksOfEveryKind)
{
    TVorRichEdit edit;
    edit.SetStreamFormat(sfPlainText);
    Load(edit, "a\nb");
    EXPECT_EQ(edit.Lines().Count(), 2);
    EXPECT_EQ(edit.Lines().Get(0), "a");
    EXPECT_EQ(edit.Lines().Get(1), "b");
    Load(edit, "a\rb\r\nc");
    EXPECT_EQ(edit.Lines().Count(), 3);
    EXPECT_EQ(Save(edit), QByteArray("a\r\nb\r\nc")) << "written with CR LF";
    // Two bytes make one character here, so these four bytes must come out as two characters.
    Load(edit, "\xd6\xd0\xce\xc4");
    EXPECT_EQ(edit.GetText(), QStringLiteral("中文")) << "plain text is code page 936";
}

TEST(RichLines, StreamFormatsAndModes)
{
    TVorRichEdit edit;
    Load(edit, "{\\rtf1 {\\b bold} rest}");
    // sfDefault of a rich control is RTF.
    EXPECT_TRUE(Save(edit).startsWith("{\\rtf1"));
    edit.SetStreamFormat(sfPlainText);
    EXPECT_EQ(Save(edit), QByteArray("bold rest"));
    edit.SetStreamMode(smUnicode);
    // Nine characters at two bytes each, low byte first. The explicit length is needed because the
    // literal would otherwise end at its first zero byte.
    EXPECT_EQ(Save(edit), QByteArray("b\0o\0l\0d\0 \0r\0e\0s\0t\0", 18));
    // Setting the mode replaces the old value, so smUnicode is off again and the four selected
    // characters are saved as four bytes.
    edit.SetStreamMode(smSelection);
    edit.SetSelStart(5);
    edit.SetSelLength(4);
    EXPECT_EQ(Save(edit), QByteArray("rest"));
    edit.SetStreamFormat(sfRichText);
    edit.SetSelStart(0);
    edit.SetSelLength(4);
    const QByteArray selected = Save(edit);
    EXPECT_TRUE(selected.contains("\\b bold\\par")) << selected.toStdString();
    EXPECT_FALSE(selected.contains("rest"));

    // Loading into the selection replaces only it.
    edit.SetSelStart(5);
    edit.SetSelLength(4);
    Load(edit, "{\\rtf1 {\\i new}}");
    EXPECT_EQ(edit.GetText(), "bold new");
    edit.SetStreamMode(smSelection | smUnicode);
    edit.SetStreamFormat(sfPlainText);
    edit.SetSelStart(0);
    edit.SetSelLength(4);
    // The two modes combine: eight bytes are read as four UTF-16 units, and they replace just the
    // four selected characters.
    Load(edit, QByteArray("B\0O\0L\0D\0", 8));
    EXPECT_EQ(edit.GetText(), "BOLD new");
}

TEST(RichLines, RejectedFormatIsReadAgainAsTheOther)
{
    TVorRichEdit edit;
    edit.SetStreamFormat(sfRichText);
    Load(edit, "no rtf here");
    EXPECT_EQ(edit.GetText(), "no rtf here");
    // The second try reads from the same position, without the modes.
    MemoryStream stream(QByteArray("skip|plain"));
    // Position 5 is just behind the bar. A second try that went back to 0 instead would load
    // "skip|plain".
    stream.SetPosition(5);
    edit.SetStreamMode(smSelection);
    edit.Lines().LoadFromStream(stream);
    EXPECT_EQ(edit.GetText(), "plain");
    // Plain text takes RTF as text.
    edit.SetStreamFormat(sfPlainText);
    // The selection mode from the step above is still set and has to be cleared, so that this load
    // replaces the whole text.
    edit.SetStreamMode(0);
    Load(edit, "{\\rtf1 x}");
    EXPECT_EQ(edit.GetText(), "{\\rtf1 x}");
}

TEST(RichLines, StreamFailuresRaiseTheirErrors)
{
    TVorRichEdit edit;
    edit.Lines().SetText("kept");
    FailingStream broken(QByteArray("{\\rtf1 never read}"));
    // The reader gets only the first four bytes, which end inside the \rtf1 keyword.
    broken.FailReadsAfter = 4;
    EXPECT_EQ(Message([&] { edit.Lines().LoadFromStream(broken); }), "Failed to Load Stream");
    EXPECT_EQ(edit.GetText(), "kept") << "the content the control had";

    FailingStream full;
    full.FailWritesAfter = 10;
    EXPECT_EQ(Message([&] { edit.Lines().SaveToStream(full); }), "Failed to Save Stream");
}

TEST(RichLines, FilesTakeTheirFormatFromTheExtension)
{
    QTemporaryDir dir;
    TVorRichEdit edit;
    Load(edit, "{\\rtf1 {\\b text}}");
    edit.SetStreamFormat(sfRichText);
    // The upper-case extension checks that case does not matter. It also has to win over the RTF
    // format set on the control.
    const QString txt = dir.filePath("out.TXT");
    edit.Lines().SaveToFile(txt);
    EXPECT_EQ(edit.GetStreamFormat(), sfRichText) << "the format is back";
    QFile file(txt);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("text"));

    const QString rtf = dir.filePath("out.rtf");
    edit.SetStreamFormat(sfPlainText);
    // The reverse case: the control is set to plain text, yet .rtf must write RTF. The bold check
    // on the reloaded text proves it, as plain text would have lost the style.
    edit.Lines().SaveToFile(rtf);
    TVorRichEdit other;
    other.SetStreamFormat(sfPlainText);
    other.Lines().LoadFromFile(rtf);
    EXPECT_EQ(other.GetText(), "text");
    EXPECT_EQ(other.GetStreamFormat(), sfPlainText);
    other.SetSelStart(0);
    other.SetSelLength(1);
    EXPECT_TRUE(other.SelectionTextAttributes().GetStyle() & fsBold);
    // The failing open leaves LoadFromFile by an exception, so the format has to be put back on
    // that path too.
    EXPECT_THROW(other.Lines().LoadFromFile(dir.filePath("missing.rtf")), EFOpenError);
    EXPECT_EQ(other.GetStreamFormat(), sfPlainText) << "restored also on failure";
}

TEST(RichLines, UpdateBracketHoldsRepaintsUntilTheOutermostEnd)
{
    TVorRichEdit edit;
    edit.show();
    // The calls nest: the depth goes 1, 2, 1, 0, and painting comes back only at 0.
    edit.Lines().BeginUpdate();
    edit.Lines().BeginUpdate();
    EXPECT_FALSE(edit.updatesEnabled());
    edit.Lines().EndUpdate();
    EXPECT_FALSE(edit.updatesEnabled());
    edit.Lines().EndUpdate();
    EXPECT_TRUE(edit.updatesEnabled());
    // The depth must not fall below zero, or a later BeginUpdate would merely bring it back to
    // zero and hold nothing.
    edit.Lines().EndUpdate(); // unbalanced: nothing
    EXPECT_TRUE(edit.updatesEnabled());
}
