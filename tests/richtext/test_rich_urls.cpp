/*
 * Checks how web and mail addresses are found in the control's text, marked there and opened by a
 * click. FindUrls gives the ranges, the control keeps them in Links() and shows them as extra
 * selections, and a click on one goes to OnURLClick if that is set, or else to the URL opener.
 * Finding is wider than opening: ftp and file addresses are found, but OpenUrlText refuses them.
 * Tests that may open something first put a logging opener in place, so no browser starts.
 */
#include <gtest/gtest.h>

#include "RichInput.h"
#include "platform/ByteStream.h"
#include "richtext/PopupRichMenu.h"
#include "richtext/RichEditStrings.h"
#include "richtext/UrlDetect.h"
#include "richtext/VorRichEdit.h"

#include <QTextCursor>
#include <QUrl>

namespace {

// Replaces the system's URL opener for the life of a test.
class OpenerLog
{
public:
    OpenerLog()
    {
        // Answers true as an opener that succeeded, so OpenUrlText's result depends on its own
        // choice of links alone.
        SetUrlOpener([this](const QUrl &url) {
            Opened << url.toString();
            return true;
        });
    }
    // The installed function holds a pointer to this object, so it has to be taken out before the
    // object goes.
    ~OpenerLog() { SetUrlOpener(nullptr); }
    QStringList Opened;
};

QStringList Links(const QString &text)
{
    QStringList links;
    // End is the position after the link's last character, so the length is End - Start.
    for (const TUrlRange &range : FindUrls(text))
        links << text.mid(range.Start, range.End - range.Start);
    return links;
}

// The middle of a character in the control's viewport.
QPoint PointOf(TVorCustomRichEdit &edit, int position)
{
    // Takes the caret's place before and after the character and goes halfway between. Both have
    // to be on one line: at a wrap the second caret would be on the next line, and the point would
    // miss the character.
    QTextCursor cursor(edit.document());
    cursor.setPosition(position);
    const QRect left = edit.cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect right = edit.cursorRect(cursor);
    return QPoint((left.x() + right.x()) / 2, left.center().y());
}

} // namespace

TEST(RichUrls, DetectionFindsSchemesAndWwwNames)
{
    // Punctuation after an address, such as the comma and the full stop here, is not part of it;
    // nor are the closing bracket and the full-width comma below.
    EXPECT_EQ(Links("see http://example.com/a?b=1, or www.test.org."),
              QStringList({"http://example.com/a?b=1", "www.test.org"}));
    EXPECT_EQ(Links("mailto:someone@example.com and https://x.y/z) end"),
              QStringList({"mailto:someone@example.com", "https://x.y/z"}));
    EXPECT_EQ(Links(QStringLiteral("检查http://例子.cn/页，结束")), QStringList({QStringLiteral("http://例子.cn/页")}));
    EXPECT_EQ(Links("file:///etc/passwd ftp://host/f"), QStringList({"file:///etc/passwd", "ftp://host/f"}));
    EXPECT_TRUE(Links("no links: http: www. javascript:alert(1)").isEmpty());
}

// A click opens only web and mail links, and never runs anything.
TEST(RichUrls, OnlyHttpHttpsAndMailtoOpen)
{
    OpenerLog log;
    struct Case
    {
        const char *Text;
        bool Opens;
    } cases[] = {
        {"http://example.com/", true},  {"HTTPS://example.com/x", true},
        {"mailto:a@b.c", true},         {"www.example.com", true},
        {"ftp://example.com/", false},  {"file:///bin/sh", false},
        {"javascript:alert(1)", false}, {"http:", false},
        {"http:///nohost", false},      {"smb://server/share", false},
        {"/usr/bin/xterm", false},      {"www.", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OpenUrlText(c.Text), c.Opens) << c.Text;
    EXPECT_EQ(log.Opened,
              QStringList({"http://example.com/", "https://example.com/x", "mailto:a@b.c", "http://www.example.com"}));
}

TEST(RichUrls, ClickOnALinkFiresTheEventOrOpensIt)
{
    OpenerLog log;
    TVorRichEdit edit;
    edit.resize(400, 100);
    edit.show();
    edit.SetText("go to http://example.com/page now");
    ASSERT_EQ(edit.Links().size(), 1);
    // "go to " is 6 characters and the address 23, so the range is 6 to 29. Position 10 below is
    // inside it and position 2 is not.
    EXPECT_EQ(edit.Links()[0], (TUrlRange{6, 29}));
    const QPoint onLink = PointOf(edit, 10);
    const QPoint offLink = PointOf(edit, 2);

    // Without a handler a left click opens the link.
    RichInput::Click(edit.viewport(), onLink);
    EXPECT_EQ(log.Opened, QStringList({"http://example.com/page"}));
    RichInput::Click(edit.viewport(), offLink);
    EXPECT_EQ(log.Opened.size(), 1);

    // With a handler, the handler decides; both buttons report.
    QList<QPair<QString, Qt::MouseButton>> clicks;
    edit.OnURLClick = [&](TVorCustomRichEdit *sender, const QString &url, Qt::MouseButton button) {
        EXPECT_EQ(sender, &edit);
        clicks.append({url, button});
    };
    RichInput::Click(edit.viewport(), onLink);
    RichInput::Click(edit.viewport(), onLink, Qt::RightButton);
    // The right click also brings up the control's own menu, which is closed so that it does not
    // catch the mouse events that follow.
    edit.PopupRichMenu().hide();
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks[0], qMakePair(QStringLiteral("http://example.com/page"), Qt::LeftButton));
    EXPECT_EQ(clicks[1].second, Qt::RightButton);
    // Still the one from before the handler was set: with a handler the control opens nothing
    // itself.
    EXPECT_EQ(log.Opened.size(), 1);

    // Pressed on the link, released elsewhere: no click.
    RichInput::Mouse(edit.viewport(), QEvent::MouseButtonPress, onLink, Qt::LeftButton);
    RichInput::Mouse(edit.viewport(), QEvent::MouseButtonRelease, offLink, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 2);
}

TEST(RichUrls, DetectionFollowsTheTextAndCanBeSwitchedOff)
{
    TVorRichEdit edit;
    edit.SetText("plain");
    EXPECT_TRUE(edit.Links().isEmpty());
    edit.SetSelStart(5);
    RichInput::Type(&edit, " www.x.org");
    EXPECT_EQ(edit.Links().size(), 1);
    EXPECT_EQ(edit.extraSelections().size(), 1) << "links are marked, not formatted";
    edit.SetAutoURLDetect(false);
    EXPECT_TRUE(edit.Links().isEmpty());
    EXPECT_TRUE(edit.extraSelections().isEmpty());
    // Saved as RTF after the marks are gone from view; had marking a link changed the text's
    // format, an underline would be left in the output.
    MemoryStream saved;
    edit.Lines().SaveToStream(saved);
    EXPECT_FALSE(saved.Data().contains("\\ul")) << "the link mark is not stored";
}

// Links follow every edit as a control given the same text finds them:
// typed before them, typed into and broken, split across paragraphs, made
// new and merged away with a selection.
TEST(RichUrls, LinksFollowEditsAsTheWholeTextFindsThem)
{
    TVorRichEdit edit;
    edit.SetText("see www.a.org here\r\nmid\r\nlast http://b.org/x end");
    ASSERT_EQ(edit.Links().size(), 2);
    // Compares the control, which has followed the edits, with a new one that is given the whole
    // text at once. The ranges must be equal, so a link that was not moved along with text typed
    // before it shows up, and there must be one mark for each link.
    const auto expectSameAsFresh = [&](const char *step) {
        TVorRichEdit fresh;
        // toPlainText separates paragraphs with a single \n, while the text is set with \r\n as at
        // the start.
        fresh.SetText(edit.toPlainText().replace(u'\n', QStringLiteral("\r\n")));
        EXPECT_EQ(edit.Links(), fresh.Links()) << step;
        EXPECT_EQ(edit.extraSelections().size(), fresh.Links().size()) << step;
    };
    edit.SetSelStart(0);
    RichInput::Type(&edit, "abc ");
    expectSameAsFresh("typed before the links");
    // Deletes the second "w", which leaves "ww.a.org": no longer a link.
    edit.SetSelStart(int(edit.toPlainText().indexOf(QStringLiteral("www"))) + 1);
    RichInput::Key(&edit, Qt::Key_Delete);
    expectSameAsFresh("a link broken");
    edit.SetSelStart(int(edit.toPlainText().indexOf(QStringLiteral("mid"))) + 1);
    // Splits "mid" into "m" and "id"; the new link is then typed at the start of the second
    // paragraph.
    RichInput::Key(&edit, Qt::Key_Return, QStringLiteral("\r"));
    RichInput::Type(&edit, " www.c.org ");
    expectSameAsFresh("a paragraph split and a link typed into it");
    // The selection runs from "here" up to "last", across the paragraph ends between them, and
    // takes the link just typed with it.
    edit.SetSelStart(int(edit.toPlainText().indexOf(QStringLiteral("here"))));
    edit.SetSelLength(int(edit.toPlainText().indexOf(QStringLiteral("last"))) - edit.GetSelStart());
    RichInput::Key(&edit, Qt::Key_Delete);
    expectSameAsFresh("paragraphs merged by deleting a selection");
    EXPECT_EQ(edit.Links().size(), 1) << edit.toPlainText().toStdString();
}
