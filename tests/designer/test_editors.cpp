/*
 * Drives the picture editor and the text line editor through their own buttons, while
 * ScriptedPrompts stands in for the user at modal dialogs, file choosers and message boxes. A test
 * queues file names, answers and dialog scripts first; the dialog then uses them in that order,
 * and the script's return value decides what Execute or ShowModal reports. Results are checked on
 * three sides: the bytes or lines the editor holds, the files in a temporary directory, and the
 * calls the prompts recorded. Queuing in another order than the buttons are clicked would hand a
 * name to the wrong chooser.
 */
#include <gtest/gtest.h>

#include "inspector/GraphiEdit.h"
#include "inspector/ItemsEdit.h"
#include "platform/text/AnsiText.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"
#include "platform/canvas/RecordingCanvas.h"
#include "support/model/PictureBytes.h"
#include "widget_input.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// ASSERT_TRUE needs a function that returns void and leaves only this helper, so a failure is
// reported while the calling test goes on. The file is flushed and closed when QFile goes out of
// scope, so it is complete on return.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFile(const QString &path)
{
    // A file that cannot be opened reads as empty, so a comparison with expected content fails
    // instead of stopping the test.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a script on the dialog Execute or ShowModal shows.
template <typename Dialog>
void OnDialog(ScriptedPrompts &prompts, std::function<int(Dialog &)> script)
{
    // The script is captured by value because it runs later, when the dialog is shown. The cast is
    // unchecked: Dialog must be the type of the dialog that takes this script.
    prompts.AnswerDialog([script](QDialog &dialog) { return script(static_cast<Dialog &>(dialog)); });
}

} // namespace

TEST(PictureEditor, PreviewFitsTheBox)
{
    // A picture larger than the box shrinks in proportion and sits at the top left: 400 x 100
    // becomes 221 wide and 100 * 221 / 400 = 55 high. A smaller one keeps its size and is centred:
    // 100 x 50 starts at (221 - 100) / 2 = 60 and (221 - 50) / 2 = 85. For 222 x 10 the height
    // 9.95 is rounded to 10, and an empty picture gives a null rectangle.
    const QSize box(221, 221);
    struct Case
    {
        QSize Picture;
        QRect Shown;
    } cases[] = {
        {{400, 100}, {0, 0, 221, 55}},
        {{100, 400}, {0, 0, 55, 221}},
        {{100, 50}, {60, 85, 100, 50}},
        {{221, 221}, {0, 0, 221, 221}},
        {{300, 300}, {0, 0, 221, 221}},
        {{222, 10}, {0, 0, 221, 10}},
        {{0, 0}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PicturePreviewRect(c.Picture, box), c.Shown) << c.Picture.width() << "x" << c.Picture.height();

    TPictureEditorDlg dialog;
    ASSERT_TRUE(dialog.GetPicture().LoadFromBytes(BitmapBytes(400, 100)));
    // Ties the box size used in the table above to the real widget.
    EXPECT_EQ(dialog.ImagePaintBox->size(), box);
    // The canvas records its calls, so the rectangle handed to DrawPicture can be read back and
    // compared with the computed one.
    RecordingCanvas canvas;
    dialog.PaintPreview(canvas);
    ASSERT_EQ(canvas.CallsNamed("DrawPicture").size(), 1);
    EXPECT_EQ(canvas.CallsNamed("DrawPicture")[0].Rect, QRect(0, 0, 221, 55));
}

// The dialog works on its own picture, and Execute brings it back to the editor only when the
// dialog was accepted. The three runs share one editor, so each starts from what the run before it
// left.
TEST(PictureEditor, OkCopiesTheEditedPictureBackCancelDoesNot)
{
    ScriptedPrompts prompts;
    Picture original;
    ASSERT_TRUE(original.LoadFromBytes(BitmapBytes(100, 50)));
    TPictureEditor editor;
    editor.SetPicture(original);

    OnDialog<TPictureEditorDlg>(prompts, [](TPictureEditorDlg &dialog) {
        EXPECT_TRUE(dialog.Save->isEnabled());
        EXPECT_TRUE(dialog.Clear->isEnabled());
        // Save and Clear follow the picture: with nothing left to save or clear, both go off at
        // once.
        dialog.Clear->click();
        EXPECT_FALSE(dialog.Save->isEnabled());
        EXPECT_FALSE(dialog.Clear->isEnabled());
        dialog.CancelButton->click();
        return dialog.result();
    });
    EXPECT_FALSE(editor.Execute());
    // The dialog's picture was already cleared when Cancel was clicked, so equal bytes show that
    // the change stayed in the dialog.
    EXPECT_EQ(editor.GetPicture().Bytes(), original.Bytes());

    OnDialog<TPictureEditorDlg>(prompts, [](TPictureEditorDlg &dialog) {
        dialog.Clear->click();
        dialog.OKButton->click();
        return dialog.result();
    });
    EXPECT_TRUE(editor.Execute());
    EXPECT_TRUE(editor.GetPicture().IsEmpty());

    // An empty picture comes in with Save and Clear off.
    OnDialog<TPictureEditorDlg>(prompts, [](TPictureEditorDlg &dialog) {
        EXPECT_FALSE(dialog.Save->isEnabled());
        EXPECT_FALSE(dialog.Clear->isEnabled());
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(editor.Execute());
    // One title for each of the three Execute calls.
    EXPECT_EQ(prompts.DialogTitles(), QList<QString>(3, "图像编辑器"));
}

TEST(PictureEditor, LoadsAndSavesFiles)
{
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QByteArray bytes = BitmapBytes(40, 30);
    WriteFile(dir.filePath("p.bmp"), bytes);
    WriteFile(dir.filePath("not.bmp"), "not a picture");
    // The names are used in the order of the clicks in the script: the first Load, the second
    // Load, then Save.
    prompts.AnswerFileName(dir.filePath("p.bmp"));
    prompts.AnswerFileName(dir.filePath("not.bmp"));
    // The name has no extension, and the picture is a bitmap, so the file written is copy.bmp.
    prompts.AnswerFileName(dir.filePath("copy"));
    TPictureEditor editor;
    OnDialog<TPictureEditorDlg>(prompts, [](TPictureEditorDlg &dialog) {
        EXPECT_EQ(dialog.Load->text(), "打开...");
        EXPECT_EQ(dialog.Save->text(), "保存...");
        EXPECT_EQ(dialog.Clear->text(), "清除");
        EXPECT_EQ(dialog.OKButton->text(), "确定");
        EXPECT_EQ(dialog.CancelButton->text(), "取消");
        dialog.Load->click();
        EXPECT_TRUE(dialog.Save->isEnabled());
        dialog.Load->click(); // no picture: the loaded one stays
        dialog.Save->click();
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(editor.Execute());
    EXPECT_EQ(editor.GetPicture().Bytes(), bytes);
    ASSERT_EQ(prompts.FileCalls().size(), 3);
    EXPECT_EQ(prompts.FileCalls()[0].Title, "打开图像");
    EXPECT_TRUE(prompts.FileCalls()[0].Filter.contains("*.jpg"));
    EXPECT_EQ(prompts.FileCalls()[2].Title, "保存图像为");
    EXPECT_TRUE(prompts.FileCalls()[2].Save);
    // The single message comes from the second Load; the good file and the save raise none.
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_TRUE(prompts.LastCall().Text.contains("not.bmp"));
    // Saving writes the bytes that were loaded, with no new encoding in between.
    EXPECT_EQ(ReadFile(dir.filePath("copy.bmp")), bytes);
}

// Load offers the formats of the editor's graphic class: every format for
// any picture (the class it starts with), the class's own for one kind, whose
// extension a typed name without one then gets.
TEST(PictureEditor, LoadOffersTheFormatsOfTheGraphicClass)
{
    const QStringList patterns{"*.bmp", "*.jpg", "*.jpeg", "*.gif", "*.ico", "*.emf", "*.wmf", "*.png"};
    const struct
    {
        TGraphicClass Class;
        QStringList Offered;
        bool TakesTheExtension; // a typed "p" loads p.bmp
    } cases[] = {
        {TGraphicClass::None, patterns, false},
        {TGraphicClass::Bitmap, {"*.bmp"}, true},
        {TGraphicClass::Jpeg, {"*.jpg", "*.jpeg"}, false},
        {TGraphicClass::Wmf, {"*.wmf"}, false},
    };
    EXPECT_EQ(TPictureEditor().GetGraphicClass(), TGraphicClass::None);
    QTemporaryDir dir;
    const QByteArray bytes = BitmapBytes(40, 30);
    WriteFile(dir.filePath("p.bmp"), bytes);
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Class));
        ScriptedPrompts prompts;
        // Only p.bmp exists. The bitmap class completes "p" to that name and loads it; with the
        // other classes tried here no file is found, so a message is shown and the picture stays
        // empty.
        prompts.AnswerFileName(dir.filePath("p"));
        TPictureEditor editor;
        editor.SetGraphicClass(c.Class);
        OnDialog<TPictureEditorDlg>(prompts, [](TPictureEditorDlg &dialog) {
            dialog.Load->click();
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(editor.Execute());
        ASSERT_EQ(prompts.FileCalls().size(), 1);
        const QString filter = prompts.FileCalls()[0].Filter;
        // Each pattern is checked both ways: it must be in the filter when the class offers it and
        // absent when not. Splitting at spaces and parentheses turns "JPEG Image File (*.jpg
        // *.jpeg)" into whole patterns to compare.
        for (const QString &pattern : patterns)
            EXPECT_EQ(filter.split(QRegularExpression("[ ()]")).contains(pattern), c.Offered.contains(pattern))
                << pattern.toStdString() << " in " << filter.toStdString();
        EXPECT_EQ(editor.GetPicture().Bytes(), c.TakesTheExtension ? bytes : QByteArray());
        EXPECT_EQ(prompts.CallCount(), c.TakesTheExtension ? 0 : 1) << "a name that is no file is told";
    }
}

// Each entry of Load's filter offers its own kind's patterns: "All" first
// with every kind's, for any picture; the class's own entry alone for one
// kind. Save offers the picture's own kind.
TEST(PictureEditor, EachFilterEntryOffersItsKindsOwnPatterns)
{
    const struct
    {
        TGraphicClass Class;
        const char *Entry;
    } kinds[] = {
        {TGraphicClass::Bitmap, "Bitmaps (*.bmp)"},
        {TGraphicClass::Jpeg, "JPEG Image File (*.jpg *.jpeg)"},
        {TGraphicClass::Gif, "GIF Image (*.gif)"},
        {TGraphicClass::Icon, "Icons (*.ico)"},
        {TGraphicClass::Emf, "Enhanced Metafiles (*.emf)"},
        {TGraphicClass::Wmf, "Metafiles (*.wmf)"},
    };
    // Opens the chooser only to have its filter recorded, then rejects the dialog. value(0) gives
    // a default entry when no chooser was opened, so that failure shows up as a wrong filter and
    // not as an index out of range.
    const auto loadFilter = [](TGraphicClass graphicClass) {
        ScriptedPrompts prompts;
        prompts.AnswerFileName(QString());
        TPictureEditor editor;
        editor.SetGraphicClass(graphicClass);
        OnDialog<TPictureEditorDlg>(prompts, [](TPictureEditorDlg &dialog) {
            dialog.Load->click();
            return int(QDialog::Rejected);
        });
        editor.Execute();
        return prompts.FileCalls().value(0).Filter;
    };
    // The expected filter for any picture is built up in the loop, so the order of the kinds table
    // is also the order in which the entries must appear. Qt separates the entries with two
    // semicolons.
    QStringList every{"All (*.bmp *.jpg *.jpeg *.gif *.ico *.emf *.wmf *.png)"};
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.Entry);
        EXPECT_EQ(loadFilter(kind.Class), QString::fromLatin1(kind.Entry));
        every.append(QString::fromLatin1(kind.Entry));
    }
    // PNG files are read for their pixels, kept as bitmaps: any picture
    // offers them, the bitmap class its own files alone.
    every.append(QStringLiteral("PNG Image (*.png)"));
    EXPECT_EQ(loadFilter(TGraphicClass::None).split(QStringLiteral(";;")), every);

    // Save: a GIF is offered as a GIF, whatever the class.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    prompts.AnswerFileName(QString());
    TPictureEditor editor;
    // Class and picture disagree on purpose, so the filter shows which of them Save goes by.
    editor.SetGraphicClass(TGraphicClass::Bitmap);
    Picture gif;
    ASSERT_TRUE(gif.LoadFromBytes(QByteArray::fromHex("47494638396101000100800000ff0000000000"
                                                      "2c00000000010001000002024401003b")));
    editor.SetPicture(gif);
    OnDialog<TPictureEditorDlg>(prompts, [](TPictureEditorDlg &dialog) {
        dialog.Save->click();
        return int(QDialog::Rejected);
    });
    editor.Execute();
    ASSERT_EQ(prompts.FileCalls().size(), 1);
    EXPECT_EQ(prompts.FileCalls()[0].Filter, "GIF Image (*.gif)");
}

// A file Load cannot take leaves the picture as it was and says why: a file
// of no kind the pictures read names the kinds they read.
TEST(PictureEditor, ARefusedFileSaysWhy)
{
    // This list is added only for notes.txt, whose content is no picture kind at all. The damaged
    // files are recognised and get a shorter message.
    const QString kinds = QStringLiteral("可以使用的图片格式：位图 (*.bmp)、JPEG (*.jpg, *.jpeg)、GIF (*.gif)、图标 (*.ico)、"
                                         "增强型图元文件 (*.emf)、Windows 图元文件 (*.wmf)、PNG (*.png)。");
    QTemporaryDir dir;
    WriteFile(dir.filePath("notes.txt"), QByteArray("no picture at all"));
    // The length is passed because the literal holds zero bytes; without it QByteArray would stop
    // at the first of them.
    WriteFile(dir.filePath("cut.gif"), QByteArray("GIF89a\x28\x00\x28\x00\x80\x00\x00", 13));
    // Keeps the first 40 bytes of a proper PNG, enough for its signature to be known but not for
    // the image to be read.
    WriteFile(dir.filePath("cut.png"), ImageBytes(4, 4, "PNG").left(40));
    const struct
    {
        const char *File;
        QString Text;
    } cases[] = {
        {"notes.txt", QStringLiteral("文件“%1”不是模板能保存的图片。") + kinds},
        {"cut.gif", QStringLiteral("图片文件“%1”已损坏或太大，无法读取。")},
        {"cut.png", QStringLiteral("图片文件“%1”已损坏或太大，无法读取。")},
        {"missing.bmp", QStringLiteral("无法打开文件“%1”")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        const QString path = dir.filePath(QString::fromLatin1(c.File));
        ScriptedPrompts prompts;
        prompts.AnswerFileName(path);
        TPictureEditor editor;
        Picture original;
        ASSERT_TRUE(original.LoadFromBytes(BitmapBytes(5, 5)));
        editor.SetPicture(original);
        OnDialog<TPictureEditorDlg>(prompts, [](TPictureEditorDlg &dialog) {
            dialog.Load->click();
            // The script accepts although Load was refused. Execute therefore copies the dialog's
            // picture back, and the unchanged bytes below show that the refusal left that picture
            // alone.
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(editor.Execute());
        EXPECT_EQ(editor.GetPicture().Bytes(), original.Bytes());
        ASSERT_EQ(prompts.CallCount(), 1);
        // arg puts the full path in place of %1, so the message must name the file as the chooser
        // returned it.
        EXPECT_EQ(prompts.LastCall().Text, c.Text.arg(path));
        EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
    }
}

// A line end closes a line and does not open another: "a\nb" and "a\nb\n" both count 2, a lone
// "\n" counts 1 and empty text counts 0. The label is read straight after each change, so it has
// to follow the memo at once.
TEST(ItemEditor, LineCountFollowsTheMemo)
{
    TItemEditForm form;
    EXPECT_EQ(form.size(), QSize(430, 278));
    EXPECT_EQ(form.Memo->geometry(), QRect(16, 28, 397, 201));
    struct Case
    {
        const char *Text;
        const char *Count;
    } cases[] = {{"", "0 行"}, {"a", "1 行"}, {"a\nb", "2 行"}, {"a\nb\n", "2 行"}, {"\n", "1 行"}};
    for (const Case &c : cases) {
        form.Memo->setPlainText(c.Text);
        EXPECT_EQ(form.LineCount->text(), c.Count) << c.Text;
    }
    const QStringList captions{"打开...", "保存...", "确定", "取消", "帮助"};
    // Captions and buttons are matched by index, so both lists must keep the same order and
    // length.
    const QList<QPushButton *> buttons{form.LoadBtn, form.SaveBtn, form.OKBtn, form.CancelBtn, form.HelpBtn};
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(buttons[i]->text(), captions[i]);
}

TEST(ItemEditor, ShownModallyWithTheCallersLines)
{
    ScriptedPrompts prompts;
    TItemEditForm form;
    form.setWindowTitle("字符串列表编辑器");
    form.SetLines({"一", "二"});
    OnDialog<TItemEditForm>(prompts, [](TItemEditForm &dialog) {
        EXPECT_EQ(dialog.LineCount->text(), "2 行");
        // appendPlainText starts a new paragraph, so 三 comes back from GetLines as a line of its
        // own.
        dialog.Memo->appendPlainText("三");
        dialog.OKBtn->click();
        return dialog.result();
    });
    EXPECT_EQ(form.ShowModal(), QDialog::Accepted);
    EXPECT_EQ(form.GetLines(), (QStringList{"一", "二", "三"}));
    EXPECT_EQ(prompts.DialogTitles(), QList<QString>{"字符串列表编辑器"});

    OnDialog<TItemEditForm>(prompts, [](TItemEditForm &dialog) {
        Input::Key(dialog.Memo, Qt::Key_Escape); // Esc in the memo cancels
        return dialog.result();
    });
    EXPECT_EQ(form.ShowModal(), QDialog::Rejected);
}

// One form goes through load, save, save and load, and takes the four queued names in that order.
// The last two are the same file, written and then read back.
TEST(ItemEditor, TextFilesRoundTripWithoutLosingCharacters)
{
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    WriteFile(dir.filePath("in.txt"), ToAnsi("甲\r\n乙\r\n"));
    prompts.AnswerFileName(dir.filePath("in.txt"));
    prompts.AnswerFileName(dir.filePath("out"));
    prompts.AnswerFileName(dir.filePath("wide.txt"));
    prompts.AnswerFileName(dir.filePath("wide.txt"));
    TItemEditForm form;
    form.LoadBtn->click();
    EXPECT_EQ(form.GetLines(), (QStringList{"甲", "乙"}));
    form.SaveBtn->click();
    // The typed name "out" gains .TXT in capitals, which matters where file names are case
    // sensitive. Lines that fit the ANSI code page are written back in it byte for byte, with CR
    // LF after the last line too.
    EXPECT_EQ(ReadFile(dir.filePath("out.TXT")), ToAnsi("甲\r\n乙\r\n"));
    // The save chooser starts from the file that was loaded.
    EXPECT_EQ(prompts.FileCalls()[1].InitialPath, dir.filePath("in.txt"));
    EXPECT_EQ(prompts.FileCalls()[0].Title, "打开...");
    EXPECT_EQ(prompts.FileCalls()[1].Title, "保存...");

    // Characters code page 936 cannot hold are kept.
    form.SetLines({"한 5", "😀"});
    form.SaveBtn->click();
    // These three bytes are the UTF-8 byte order mark. Text beyond the code page is saved as UTF-8
    // with this mark, and Load then reads it back unchanged.
    EXPECT_TRUE(ReadFile(dir.filePath("wide.txt")).startsWith("\xEF\xBB\xBF"));
    // Emptied first, so the lines checked below can only come from the file.
    form.Memo->clear();
    form.LoadBtn->click();
    EXPECT_EQ(form.GetLines(), (QStringList{"한 5", "😀"}));
}

// A name typed without its extension gains it after the chooser: the editors
// ask once, about the file they would write, before it is replaced.
TEST(Editors, SavingOverAFileTheNameGainsAsksFirst)
{
    struct Case
    {
        const char *Editor;
        const char *Existing;
        int Answer;
        bool Replaced;
    };
    const Case cases[] = {
        {"picture", "p.bmp", IDNO, false},
        {"picture", "p.bmp", IDYES, true},
        {"items", "p.TXT", IDNO, false},
        {"items", "p.TXT", IDYES, true},
    };
    for (const Case &c : cases) {
        // The name is wrapped in a QByteArray because == on two char pointers would compare
        // addresses and not text.
        const bool picture = QByteArray(c.Editor) == "picture";
        SCOPED_TRACE(testing::Message() << c.Editor << (c.Answer == IDYES ? " 是" : " 否"));
        ScriptedPrompts prompts;
        QTemporaryDir dir;
        const QString existing = dir.filePath(QString::fromLatin1(c.Existing));
        // The content is a marker that neither editor would write, so any change to the file shows
        // that it was replaced.
        WriteFile(existing, "kept");
        prompts.AnswerFileName(dir.filePath("p"));
        prompts.Answer(c.Answer);
        if (picture) {
            Picture shown;
            ASSERT_TRUE(shown.LoadFromBytes(BitmapBytes(4, 3)));
            TPictureEditor editor;
            editor.SetPicture(shown);
            OnDialog<TPictureEditorDlg>(prompts, [](TPictureEditorDlg &dialog) {
                dialog.Save->click();
                // Save writes the file while the dialog is open, so rejecting the dialog
                // afterwards does not undo it.
                return int(QDialog::Rejected);
            });
            editor.Execute();
        } else {
            TItemEditForm form;
            form.SetLines({"甲"});
            form.SaveBtn->click();
        }
        ASSERT_EQ(prompts.FileCalls().size(), 1);
        // The chooser only sees "p", while the file at risk is p.bmp or p.TXT. The question is
        // therefore left to the editor, which knows the full name, and the user is asked once.
        EXPECT_FALSE(prompts.FileCalls()[0].ConfirmOverwrite) << "the chooser asks too";
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_TRUE(prompts.LastCall().Text.contains(existing));
        // After No the marker must still be there; after Yes it must be gone.
        EXPECT_EQ(ReadFile(existing) != "kept", c.Replaced);
    }
}
