/*
 * Exercises the rich edit control from two sides: as a user, through synthetic keys, typing and
 * mouse buttons, and as a program, through its setters, Lines and menu commands. Much of what is
 * checked is the difference between the two, since protection and the length limit bind the user's
 * edits but not text set through Lines. Events are observed by handlers that count or record their
 * calls. Positions count a paragraph break as one character, while GetText returns it as CR LF.
 * The clipboard is shared by the whole process, so tests that depend on its content set it first.
 */
#include <gtest/gtest.h>

#include "RichInput.h"
#include "platform/ByteStream.h"
#include "platform/FindDialog.h"
#include "platform/Prompts.h"
#include "richtext/PopupRichMenu.h"
#include "richtext/RichEditStrings.h"
#include "richtext/TextAttributes.h"
#include "richtext/VorRichEdit.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

using namespace RichInput;

namespace {

// Goes through Lines as a program would, so protected runs in the RTF load without a handler
// having to allow them.
void LoadRtf(TVorCustomRichEdit &edit, const QByteArray &rtf)
{
    MemoryStream stream(rtf);
    edit.Lines().LoadFromStream(stream);
}

// The length counts forward from the start, so the start is set first.
void Select(TVorCustomRichEdit &edit, int start, int length)
{
    edit.SetSelStart(start);
    edit.SetSelLength(length);
}

} // namespace

TEST(VorRichEdit, DefaultsOfAFreshControl)
{
    TVorRichEdit edit;
    EXPECT_EQ(edit.size(), QSize(185, 89));
    EXPECT_EQ(edit.GetAlignment(), taLeftJustify);
    EXPECT_TRUE(edit.GetAllowObjects());
    EXPECT_TRUE(edit.GetAllowInPlace());
    EXPECT_TRUE(edit.GetAutoURLDetect());
    EXPECT_TRUE(edit.GetAutoVerbMenu());
    EXPECT_TRUE(edit.GetHideScrollBars());
    EXPECT_TRUE(edit.GetHideSelection());
    EXPECT_TRUE(edit.GetSelectionBar());
    EXPECT_EQ(edit.GetLangOptions(), rlAutoFont);
    EXPECT_FALSE(edit.GetPlainText());
    EXPECT_EQ(edit.GetStreamFormat(), sfDefault);
    EXPECT_EQ(edit.GetStreamMode(), 0);
    EXPECT_TRUE(edit.GetTitle().isEmpty());
    EXPECT_EQ(edit.GetUndoLimit(), 100);
    EXPECT_TRUE(edit.GetWordSelection());
    EXPECT_EQ(edit.GetScrollBars(), ssBoth);
    EXPECT_EQ(edit.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(edit.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << "word wrap needs no horizontal bar";
    // Two settings act together here: without word wrap a horizontal bar has a use, and without
    // hiding it stays visible even when the text fits.
    edit.SetWordWrap(false);
    edit.SetHideScrollBars(false);
    EXPECT_EQ(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // ssNone overrides the setting just made, under which bars would otherwise be shown
    // permanently.
    edit.SetScrollBars(ssNone);
    EXPECT_EQ(edit.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The control's font is the default character format.
    EXPECT_EQ(edit.DefaultTextAttributes().GetName(), QStringLiteral("宋体"));
    EXPECT_EQ(edit.DefaultTextAttributes().GetSize(), 9);
}

TEST(VorRichEdit, ContextMenuItemsAndTheirStates)
{
    TVorRichEdit edit;
    TPopupRichMenu &menu = edit.PopupRichMenu();
    // Separators are recorded as "-", so the comparison covers the grouping and order of the menu
    // as well as its captions.
    QStringList captions;
    for (QAction *action : menu.actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions, QStringList({QStringLiteral("撤销(&U)"), "-", QStringLiteral("剪切(&T)"),
                                     QStringLiteral("复制(&C)"), QStringLiteral("粘贴(&P)"), QStringLiteral("删除(&D)"),
                                     "-", QStringLiteral("全选(&A)"), "-", QStringLiteral("上标(&R)"),
                                     QStringLiteral("下标(&W)"), "-", QStringLiteral("从文件装载(&L)..."),
                                     QStringLiteral("保存到文件(&S)..."), QStringLiteral("插入对象(&O)...")}));
    // Walks the tags as consecutive integers, so the enum must stay without gaps between rtUndo
    // and rtInsertObject. The tag stored in an action's data has to match the one it is looked up
    // by.
    for (int tag = TPopupRichMenu::rtUndo; tag <= TPopupRichMenu::rtInsertObject; ++tag)
        EXPECT_EQ(menu.Item(TPopupRichMenu::TTag(tag))->data().toInt(), tag);

    // An earlier test may have left text on the clipboard, which would enable Paste.
    QGuiApplication::clipboard()->clear();
    menu.UpdateItems();
    for (auto tag : {TPopupRichMenu::rtUndo, TPopupRichMenu::rtCut, TPopupRichMenu::rtCopy, TPopupRichMenu::rtPaste,
                     TPopupRichMenu::rtDelete, TPopupRichMenu::rtSelectAll, TPopupRichMenu::rtSuperscript,
                     TPopupRichMenu::rtSubscript, TPopupRichMenu::rtSaveToFile})
        EXPECT_FALSE(menu.Item(tag)->isEnabled()) << tag;
    EXPECT_TRUE(menu.Item(TPopupRichMenu::rtLoadFromFile)->isEnabled());
    EXPECT_FALSE(menu.Item(TPopupRichMenu::rtInsertObject)->isEnabled()) << "no OLE objects can be made here";

    // One setup meets the conditions of all nine items: typing gives something to undo and save,
    // the selection something to cut, copy, delete or format, and the clipboard something to
    // paste. UpdateItems then has to run again, because the states were worked out for the empty
    // control.
    Type(&edit, "abc");
    Select(edit, 0, 2);
    QGuiApplication::clipboard()->setText("x");
    menu.UpdateItems();
    for (auto tag : {TPopupRichMenu::rtUndo, TPopupRichMenu::rtCut, TPopupRichMenu::rtCopy, TPopupRichMenu::rtPaste,
                     TPopupRichMenu::rtDelete, TPopupRichMenu::rtSelectAll, TPopupRichMenu::rtSuperscript,
                     TPopupRichMenu::rtSubscript, TPopupRichMenu::rtSaveToFile})
        EXPECT_TRUE(menu.Item(tag)->isEnabled()) << tag;
    EXPECT_FALSE(menu.Item(TPopupRichMenu::rtInsertObject)->isEnabled());

    menu.Execute(TPopupRichMenu::rtSuperscript);
    EXPECT_EQ(edit.SelectionTextAttributes().GetSubscriptStyle(), TSubscriptStyle::Superscript);
    // Deletes the selected "ab" and leaves "c". The single undo after it has to bring back both
    // characters together.
    menu.Execute(TPopupRichMenu::rtDelete);
    EXPECT_EQ(edit.GetText(), "c");
    menu.Execute(TPopupRichMenu::rtUndo);
    EXPECT_EQ(edit.GetText(), "abc");
}

TEST(VorRichEdit, RightButtonUpOpensTheMenu)
{
    TVorRichEdit edit;
    edit.show();
    EXPECT_FALSE(edit.PopupRichMenu().isVisible());
    Mouse(edit.viewport(), QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton);
    EXPECT_FALSE(edit.PopupRichMenu().isVisible()) << "not on the press";
    Mouse(edit.viewport(), QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton);
    EXPECT_TRUE(edit.PopupRichMenu().isVisible());
    // The menu the user sees offers no object to insert.
    const QList<QAction *> actions = edit.PopupRichMenu().actions();
    // The action is found by its caption among those of the open menu, not by tag. The test does
    // not call UpdateItems, so the state it sees is the one that opening the menu leaves.
    const auto insertObject = std::find_if(actions.begin(), actions.end(), [](const QAction *action) {
        return action->text() == QStringLiteral("插入对象(&O)...");
    });
    ASSERT_NE(insertObject, actions.end());
    EXPECT_FALSE((*insertObject)->isEnabled());
    // Closed by hand so that no popup is still open when the control is destroyed.
    edit.PopupRichMenu().hide();
}

TEST(VorRichEdit, MenuLoadsAndSavesFilesThroughThePrompts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("note.rtf");
    {
        // The inner scope ends the first control and its scripted prompts before the second pair
        // is made, so the loaded text can have come only from the file. The folder is declared
        // outside and keeps that file alive.
        TVorRichEdit edit;
        LoadRtf(edit, "{\\rtf1 {\\b saved}}");
        ScriptedPrompts prompts;
        prompts.AnswerFileName(path);
        edit.PopupRichMenu().Execute(TPopupRichMenu::rtSaveToFile);
        ASSERT_EQ(prompts.FileCalls().size(), 1);
        EXPECT_TRUE(prompts.FileCalls()[0].Save);
    }
    TVorRichEdit edit;
    ScriptedPrompts prompts;
    prompts.AnswerFileName(path);
    edit.PopupRichMenu().Execute(TPopupRichMenu::rtLoadFromFile);
    EXPECT_EQ(edit.GetText(), "saved");
    // One character is enough to show that the bold run came back, so the file was saved as RTF
    // and not as plain text.
    Select(edit, 0, 1);
    EXPECT_TRUE(edit.SelectionTextAttributes().GetStyle() & fsBold);

    // A file that cannot be read shows the error instead of throwing through
    // the event loop.
    prompts.AnswerFileName(dir.filePath("missing.rtf"));
    // Triggers the action as a click would, instead of calling Execute, because the error has to
    // be caught on the way from the signal to the command.
    edit.PopupRichMenu().Item(TPopupRichMenu::rtLoadFromFile)->trigger();
    // Two file prompts have been answered by now and the count is still 1, so it covers message
    // boxes and not file prompts. The assertion also makes sure there is a last call to look at.
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_TRUE(prompts.LastCall().Flags & MB_ICONERROR);
}

TEST(VorRichEdit, ProtectedTextRefusesUserEditsUnlessAllowed)
{
    TVorRichEdit edit;
    // The text is "abLOCKcd" with the protected run at positions 2 to 5. The attempts below type
    // at 4 inside it, delete 1 to 3 across its start, backspace from 6 into K and delete forward
    // from 2 into L.
    LoadRtf(edit, "{\\rtf1 ab{\\protect LOCK}cd}");
    // Inside the protected run, over it, and deleting into it.
    edit.SetSelStart(4);
    Type(&edit, "x");
    Select(edit, 1, 3);
    Key(&edit, Qt::Key_Delete);
    edit.SetSelStart(6);
    Key(&edit, Qt::Key_Backspace);
    edit.SetSelStart(2);
    Key(&edit, Qt::Key_Delete);
    // Selects exactly the protected run. Cutting, clearing and pasting are methods a program can
    // call too, yet they count as user edits and are refused.
    Select(edit, 2, 4);
    edit.CutToClipboard();
    edit.ClearSelection();
    QGuiApplication::clipboard()->setText("pasted");
    edit.PasteFromClipboard();
    EXPECT_EQ(edit.GetText(), "abLOCKcd");

    // Next to the run is free.
    edit.SetSelStart(2);
    // Position 2 is the boundary between b and L. Text inserted there does not join the run, which
    // moves on to 3 to 6.
    Type(&edit, "y");
    EXPECT_EQ(edit.GetText(), "abyLOCKcd");

    // A handler may let a change through; the extended event comes first and
    // says what the change was.
    QList<TProtectCause> causes;
    // Refuses on purpose: the deletion below still goes through, so the extended handler's answer
    // is the one that counts when both are set.
    edit.OnProtectChange = [](TVorCustomRichEdit *, int, int, bool &allow) { allow = false; };
    edit.OnProtectChangeEx = [&](TVorCustomRichEdit *sender, TProtectCause cause, int start, int end, bool &allow) {
        EXPECT_EQ(sender, &edit);
        EXPECT_EQ(start, 4);
        EXPECT_EQ(end, 5);
        causes << cause;
        allow = true;
    };
    // After the inserted y, position 4 is the O, so the range reported is 4 to 5 with the end
    // exclusive. The list of causes holds one entry, so a single key press asks once.
    edit.SetSelStart(4);
    Key(&edit, Qt::Key_Delete);
    EXPECT_EQ(causes, QList<TProtectCause>{TProtectCause::Delete});
    EXPECT_EQ(edit.GetText(), "abyLCKcd");

    int plainCalls = 0;
    // With the extended handler gone, the decision falls to the plain one.
    edit.OnProtectChangeEx = nullptr;
    edit.OnProtectChange = [&](TVorCustomRichEdit *, int, int, bool &allow) {
        ++plainCalls;
        allow = true;
    };
    // Positions 3 and 4 of "abyLCKcd" are L and C. Typing over them both removes and inserts, yet
    // the handler is asked once for the whole replacement.
    Select(edit, 3, 2);
    Type(&edit, "z");
    EXPECT_EQ(plainCalls, 1);
    EXPECT_EQ(edit.GetText(), "abyzKcd");
    // The program itself changes protected text freely.
    edit.Lines().SetText("new");
    EXPECT_EQ(edit.GetText(), "new");
}

TEST(VorRichEdit, MaxLengthLimitsWhatTheUserEnters)
{
    TVorRichEdit edit;
    edit.SetMaxLength(5);
    Type(&edit, "abcdefg");
    EXPECT_EQ(edit.GetText(), "abcde");
    edit.SetSelStart(2);
    // Three characters are offered to a full control, so the paste does nothing rather than
    // pushing out text behind the caret.
    QGuiApplication::clipboard()->setText("XYZ");
    edit.PasteFromClipboard();
    EXPECT_EQ(edit.GetText(), "abcde") << "no room: nothing pasted";
    // The selected "bc" counts as room, since the paste replaces it: 5 - 5 + 2 leaves space for
    // two characters, and "XYZ" is cut to "XY".
    Select(edit, 1, 2);
    edit.PasteFromClipboard();
    EXPECT_EQ(edit.GetText(), "aXYde");
    edit.Undo();
    EXPECT_EQ(edit.GetText(), "abcde") << "a cut paste is one undo step";
    edit.Lines().SetText("longer than five");
    EXPECT_EQ(edit.GetText(), "longer than five") << "the program may set more";
}

TEST(VorRichEdit, ReturnsAndTabs)
{
    TVorRichEdit edit;
    Type(&edit, "a");
    Key(&edit, Qt::Key_Return, "\r");
    Type(&edit, "b");
    EXPECT_EQ(edit.GetText(), "a\r\nb");
    // Plain Return is now left to the form, so the text must stay the same until Ctrl is added.
    edit.SetWantReturns(false);
    Key(&edit, Qt::Key_Return, "\r");
    EXPECT_EQ(edit.GetText(), "a\r\nb");
    Key(&edit, Qt::Key_Return, "\r", Qt::ControlModifier);
    EXPECT_EQ(edit.GetText(), "a\r\nb\r\n") << "Ctrl+Enter still breaks the line";
    // By default Tab moves the focus; once tabs are wanted, the same key inserts a character.
    EXPECT_TRUE(edit.tabChangesFocus());
    edit.SetWantTabs(true);
    Key(&edit, Qt::Key_Tab, "\t");
    EXPECT_EQ(edit.GetText(), "a\r\nb\r\n\t");
}

TEST(VorRichEdit, PlainTextModeKeepsTheTextAndDropsTheFormats)
{
    TVorRichEdit edit;
    LoadRtf(edit, "{\\rtf1 {\\b bold} {\\i italic}\\par next}");
    edit.SetPlainText(true);
    EXPECT_EQ(edit.GetText(), "bold italic\r\nnext");
    Select(edit, 0, 1);
    EXPECT_FALSE(edit.SelectionTextAttributes().GetStyle() & fsBold);
    // Formats apply to the whole text now.
    edit.SelectionTextAttributes().SetStyle(fsItalic);
    Select(edit, 8, 1);
    EXPECT_TRUE(edit.SelectionTextAttributes().GetStyle() & fsItalic);
    // Lines stream plain text by default.
    MemoryStream saved;
    edit.Lines().SaveToStream(saved);
    EXPECT_EQ(saved.Data(), QByteArray("bold italic\r\nnext"));
    // The same stream is reused after the plain text save, so the check searches it for the RTF
    // header instead of comparing the whole content.
    edit.SetPlainText(false);
    edit.Lines().SaveToStream(saved);
    EXPECT_TRUE(saved.Data().contains("{\\rtf1"));
}

TEST(VorRichEdit, ChangeAndSelectionEvents)
{
    TVorRichEdit edit;
    int changes = 0, selections = 0;
    edit.OnChange = [&](TVorCustomRichEdit *sender) {
        EXPECT_EQ(sender, &edit);
        ++changes;
    };
    edit.OnSelectionChange = [&](TVorCustomRichEdit *) { ++selections; };
    // Two characters give two events of each kind, as each key both changes the text and moves the
    // caret.
    Type(&edit, "ab");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(selections, 2);
    edit.SetSelStart(0);
    EXPECT_EQ(selections, 3);
    edit.SetSelStart(0);
    EXPECT_EQ(selections, 3) << "no change, no event";
    changes = 0;
    edit.Lines().SetText("lines");
    EXPECT_EQ(changes, 0) << "Lines switch change notifications off";
    // The control's own SetText does report the change, once for the whole text, unlike the same
    // call on Lines.
    edit.SetText("text");
    EXPECT_EQ(changes, 1);
    changes = 0;
    Select(edit, 0, 2);
    edit.SelectionTextAttributes().SetStyle(fsBold);
    EXPECT_EQ(changes, 0) << "formats are no change of the text";
}

TEST(VorRichEdit, TextRangesLinesAndCaret)
{
    TVorRichEdit edit;
    // Without wrapping, a line is a paragraph, so the line numbers below do not depend on fonts or
    // on the control's width.
    edit.SetWordWrap(false);
    edit.SetText("first\r\nsecond line\r\n\r\nlast");
    // Paragraph breaks count one character each.
    EXPECT_EQ(edit.TextLength(), 23);
    // The end is exclusive and the break comes back as a lone CR: positions 3 to 8 are s, t, CR,
    // s, e, c. An end of -1 means up to the end of the text.
    EXPECT_EQ(edit.GetTextRange(3, 9), "st\rsec");
    EXPECT_EQ(edit.GetTextRange(18, -1), "\rlast");
    EXPECT_EQ(edit.LineFromChar(0), 0);
    EXPECT_EQ(edit.LineFromChar(6), 1);
    EXPECT_EQ(edit.LineFromChar(19), 3);
    // The lines start at 0, 6, 18 and 19: "first" and its break take six places, "second line" and
    // its break twelve, and the empty line just its break. A line past the last gives -1.
    EXPECT_EQ(edit.LineIndex(1), 6);
    EXPECT_EQ(edit.LineIndex(2), 18);
    EXPECT_EQ(edit.LineIndex(3), 19);
    EXPECT_EQ(edit.LineIndex(4), -1);
    // The argument is a character position, not a line number: 8 lies in "second line", which has
    // 11 characters without its break.
    EXPECT_EQ(edit.LineLength(8), 11);
    EXPECT_EQ(edit.LineLength(18), 0);
    edit.SetSelStart(9);
    // x is the column, 9 - 6 = 3, and y the line. Passing -1 to LineFromChar asks for the caret's
    // line.
    EXPECT_EQ(edit.GetCaretPos(), QPoint(3, 1));
    EXPECT_EQ(edit.LineFromChar(-1), 1);
    Select(edit, 4, 4);
    EXPECT_EQ(edit.GetSelText(), "t\rse");
    // CR LF in the new text becomes one break, so three characters go in at 4 and the caret ends
    // at 7.
    edit.SetSelText("X\r\nY");
    EXPECT_EQ(edit.GetText(), "firsX\r\nYcond line\r\n\r\nlast");
    EXPECT_EQ(edit.GetSelStart(), 7) << "the caret after the new text";
    EXPECT_EQ(edit.GetSelLength(), 0);
}

TEST(VorRichEdit, FindNextAndTextNotFound)
{
    TVorRichEdit edit;
    edit.SetText("one Two one two");
    QStringList missed;
    edit.OnTextNotFound = [&](TVorCustomRichEdit *, const QString &text) { missed << text; };
    EXPECT_TRUE(edit.FindNext("one", 0));
    EXPECT_EQ(edit.GetSelStart(), 0);
    // The match found before is still selected, and the search goes on behind it, so the same call
    // now reaches position 8.
    EXPECT_TRUE(edit.FindNext("one", 0));
    EXPECT_EQ(edit.GetSelStart(), 8);
    EXPECT_FALSE(edit.FindNext("one", 0));
    edit.SetSelStart(0);
    // The capital "Two" at 4 is passed over, which leaves the match at 12.
    EXPECT_TRUE(edit.FindNext("two", stMatchCase));
    EXPECT_EQ(edit.GetSelStart(), 12);
    EXPECT_FALSE(edit.FindNext("on", stWholeWord));
    EXPECT_EQ(missed, QStringList({"one", "on"}));
}

TEST(VorRichEdit, FindDialogSearchesBothWaysAndReportsItsClosing)
{
    TVorRichEdit edit;
    edit.SetText("one Two one two");
    QStringList missed;
    QList<TFindDialog *> closed;
    edit.OnTextNotFound = [&](TVorCustomRichEdit *, const QString &text) { missed << text; };
    edit.OnCloseFindDialog = [&](TVorCustomRichEdit *sender, TFindDialog &dialog) {
        EXPECT_EQ(sender, &edit);
        closed << &dialog;
    };
    TFindDialog &dialog = edit.FindDialog("one");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.FindText(), "one");
    EXPECT_EQ(&edit.FindDialog("one"), &dialog) << "one dialog for the control";

    dialog.FindNextClicked();
    EXPECT_EQ(edit.GetSelStart(), 0);
    dialog.FindNextClicked();
    EXPECT_EQ(edit.GetSelStart(), 8);
    dialog.FindNextClicked();
    EXPECT_EQ(missed, QStringList({"one"})) << "a miss reports the dialog's text";
    // The miss left the selection on the match at 8; had it moved to the end, searching upwards
    // would find 8 again and not 0.
    dialog.SetDown(false);
    dialog.FindNextClicked();
    EXPECT_EQ(edit.GetSelStart(), 0) << "upwards from the selection's start";
    dialog.SetFindText("two");
    dialog.SetMatchCase(true);
    dialog.SetDown(true);
    dialog.FindNextClicked();
    EXPECT_EQ(edit.GetSelStart(), 12);
    EXPECT_TRUE(closed.isEmpty());

    // Cancel, Esc and the close box all close it, each reported once.
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed.front(), &dialog);
    // Asking for the dialog again reopens it, so that the next way of closing has a visible dialog
    // to act on.
    edit.FindDialog("one");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &escape);
    EXPECT_EQ(closed.size(), 2);
    edit.FindDialog("one");
    dialog.close();
    EXPECT_EQ(closed.size(), 3);
}

TEST(VorRichEdit, CopyCarriesRichTextThatPastesWithItsFormats)
{
    TVorRichEdit source;
    LoadRtf(source, "{\\rtf1 plain {\\b bold}}");
    Select(source, 6, 4);
    source.CopyToClipboard();
    // The clipboard owns this object, so it is read before anything else changes the clipboard.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), "bold");
    EXPECT_TRUE(data->hasFormat("application/x-vorlix-rich text format"));
    EXPECT_TRUE(data->hasFormat("application/x-vorlix-rich text format without objects"));

    TVorRichEdit target;
    target.SetText("x");
    target.SetSelStart(1);
    EXPECT_TRUE(target.CanPaste());
    target.PasteFromClipboard();
    EXPECT_EQ(target.GetText(), "xbold");
    // Position 2 lies inside the pasted word, away from the unformatted x in front of it.
    Select(target, 2, 1);
    EXPECT_TRUE(target.SelectionTextAttributes().GetStyle() & fsBold);
    // The clipboard still holds the text, so the refusal comes from the read-only state alone.
    target.SetReadOnly(true);
    EXPECT_FALSE(target.CanPaste());
}

TEST(VorRichEdit, ClipboardStaysAfterTheControlUnlessTheHandlerSaysNo)
{
    {
        TVorRichEdit edit;
        edit.SetText("keep me");
        edit.SelectAll();
        edit.CopyToClipboard();
        int asked = 0;
        edit.OnSaveClipboard = [&](TVorCustomRichEdit *, int objects, int chars, bool &save) {
            ++asked;
            EXPECT_EQ(objects, 0);
            EXPECT_EQ(chars, 7);
            EXPECT_TRUE(save);
        };
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "keep me");
    {
        TVorRichEdit edit;
        edit.SetText("drop me");
        edit.SelectAll();
        edit.CopyToClipboard();
        // The answer is used when the control is destroyed at the closing brace; a false value
        // takes the copied text off the clipboard.
        edit.OnSaveClipboard = [](TVorCustomRichEdit *, int, int, bool &save) { save = false; };
    }
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST(VorRichEdit, ResizeRequestFollowsTheTextHeight)
{
    TVorRichEdit edit;
    edit.show(); // a hidden control lays nothing out
    QList<int> heights;
    edit.OnResizeRequest = [&](TVorCustomRichEdit *, const QRect &rect) { heights << rect.height(); };
    edit.SetText("one");
    edit.SetText("one\r\ntwo\r\nthree");
    // The heights are compared with each other and not with fixed numbers, as they depend on the
    // font in use. The assertion makes sure there is a first and a last to compare.
    ASSERT_GE(heights.size(), 2);
    EXPECT_GT(heights.last(), heights.first());
}

TEST(VorRichEdit, AlignmentPropertyAlignsEveryParagraph)
{
    TVorRichEdit edit;
    edit.SetText("a\r\nb\r\nc");
    edit.SetAlignment(taCenter);
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(edit.GetAlignment(), taCenter);
}

TEST(VorRichEdit, UndoLimitZeroSwitchesUndoOff)
{
    TVorRichEdit edit;
    Type(&edit, "a");
    EXPECT_TRUE(edit.CanUndo());
    // The step recorded for "a" must go as well: if it were kept, CanUndo would still be true
    // after the next key.
    edit.SetUndoLimit(0);
    Type(&edit, "b");
    EXPECT_FALSE(edit.CanUndo());
}

TEST(VorRichEdit, ColourSelectionHidingTextRectAndBorder)
{
    TVorRichEdit edit;
    edit.SetColor(clYellow);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 0));
    // Without the focus a hidden selection looks like the text around it.
    EXPECT_EQ(edit.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(255, 255, 0));
    edit.SetHideSelection(false);
    EXPECT_EQ(edit.palette().color(QPalette::Inactive, QPalette::Highlight),
              edit.palette().color(QPalette::Active, QPalette::Highlight));

    // Without a border the frame takes no pixels, so the viewport's geometry can be compared with
    // the rectangle directly.
    edit.SetBorderStyle(bsNone);
    edit.resize(100, 40);
    // QRect built from two points includes both corners: 97 - 2 + 1 = 96 wide and 39 - 2 + 1 = 38
    // high.
    edit.SetTextRect(QRect(QPoint(2, 2), QPoint(97, 39)));
    edit.show();
    EXPECT_EQ(edit.viewport()->geometry(), QRect(2, 2, 96, 38));
    edit.resize(200, 40);
    EXPECT_EQ(edit.viewport()->geometry(), QRect(2, 2, 96, 38)) << "the rectangle stays where it was set";
    // An empty rectangle ends the fixed layout, and the viewport fills the control at its present
    // size of 200 by 40.
    edit.SetTextRect(QRect());
    EXPECT_EQ(edit.viewport()->geometry(), QRect(0, 0, 200, 40));
}
