#include <gtest/gtest.h>

#include "model/RichEditPool.h"
#include "model/SheetModel.h"
#include "richtext/CellRichEdit.h"
#include "richtext/RichEditStrings.h"
#include "richtext/TextAttributes.h"
#include "richtext/VorRichEdit.h"

#include <QTextDocument>

// The cell model converts rich-text cells to and from plain text through the
// rich-text control, once the factory is installed.

namespace {

class CellRichTextTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallCellRichEditFactory(); }
    void TearDown() override { TSheetModel::SetCellRichEditFactory(nullptr); }

    TSheetModel sheet;
};

} // namespace

TEST_F(CellRichTextTest, CellTypeConvertsTextToRtfAndBack)
{
    TCellInfo &cell = *sheet.EnsureCell(1, 1);
    cell.SetText(QStringLiteral("超声所见\r\n第二行"));
    cell.SetCellType(ctRichEdit);
    ASSERT_TRUE(cell.HasRichText());
    EXPECT_TRUE(cell.GetRichText().startsWith("{\\rtf1\\ansi\\ansicpg936")) << cell.GetRichText().toStdString();
    EXPECT_TRUE(cell.GetRichText().contains("\\'b3\\'ac\\'c9\\'f9")) << "text in code page 936";
    EXPECT_EQ(cell.GetText(), QStringLiteral("超声所见\r\n第二行"));

    cell.SetCellType(ctEdit);
    EXPECT_EQ(cell.GetText(), QStringLiteral("超声所见\r\n第二行"));
    EXPECT_TRUE(cell.GetRichText().isEmpty());
}

TEST_F(CellRichTextTest, RichTextFromPlainUsesTheCellFont)
{
    TCellInfo &cell = *sheet.EnsureCell(0, 0);
    cell.SetCellType(ctRichEdit);
    FontData font = cell.GetFont();
    font.Name = QStringLiteral("黑体");
    font.Size = 14;
    font.Style = fsBold | fsItalic;
    font.Color = clBlue;
    font.Charset = GB2312_CHARSET;
    cell.SetFont(font);
    cell.SetRichTextFromPlain("Findings");

    TCellRichEdit control;
    control.LoadRtf(cell.GetRichText());
    EXPECT_EQ(control.PlainText(), "Findings");
    TVorRichEdit &edit = control.Edit();
    edit.SetSelStart(0);
    edit.SetSelLength(1);
    FontData read;
    edit.SelectionTextAttributes().AssignTo(read);
    EXPECT_EQ(read.Name, QStringLiteral("黑体"));
    EXPECT_EQ(read.Size, 14);
    EXPECT_EQ(read.Style, fsBold | fsItalic);
    EXPECT_EQ(read.Color, clBlue);
    EXPECT_EQ(read.Charset, GB2312_CHARSET);
}

TEST_F(CellRichTextTest, TextWritesOfARichCellBecomeRichText)
{
    TCellInfo &cell = *sheet.EnsureCell(2, 0);
    cell.SetCellType(ctRichEdit);
    cell.SetText("first");
    EXPECT_EQ(cell.GetText(), "first");
    cell.SetText("second");
    EXPECT_EQ(cell.GetText(), "second");
    EXPECT_TRUE(cell.GetRichText().contains("second"));
    EXPECT_FALSE(cell.GetRichText().contains("first"));
}

TEST_F(CellRichTextTest, FormattedRtfAnswersItsPlainText)
{
    TCellInfo &cell = *sheet.EnsureCell(0, 2);
    cell.SetCellType(ctRichEdit);
    cell.SetRichTextBytes("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 x;}}\\f0 {\\b \\'d6\\'d0}"
                          "{\\i text}\\par second{\\object{\\*\\objclass Paint.Picture}}\\par}");
    EXPECT_EQ(cell.GetText(), QStringLiteral("中text\r\nsecond")) << "objects are no text";
    // Bytes that are no RTF (a cell from older files) still read as text.
    cell.SetRichTextBytes("plain bytes");
    EXPECT_EQ(cell.GetText(), "plain bytes");
    cell.SetRichTextBytes(QByteArray());
    EXPECT_EQ(cell.GetText(), "");
}

// A cell's plain text is read out of its RTF into a document of its own:
// the same text the control gives once it holds the RTF, while the control
// keeps what it holds.
TEST_F(CellRichTextTest, PlainTextOfRtfIsTheControlsTextWithoutTheControl)
{
    const QByteArray cases[] = {
        "{\\rtf1 one\\line two\\par three{\\object{\\*\\objclass Paint.Picture}}\\par}",
        "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 x;}}\\f0 \\'d6\\'d0\\u8364?\\tab x\\par\\par}",
        "{\\rtf1 }",
        "no RTF\r\nCR LF\rCR\nLF",
        "\xd6\xd0\xce\xc4",
        "",
    };
    TCellRichEdit control;
    control.SetPlainText(QStringLiteral("kept"));
    for (const QByteArray &rtf : cases) {
        TCellRichEdit reference;
        reference.LoadRtf(rtf);
        EXPECT_EQ(static_cast<ICellRichEdit &>(control).PlainTextOf(rtf), reference.PlainText()) << rtf.toStdString();
        EXPECT_EQ(control.PlainText(), QStringLiteral("kept"));
    }
}

// The text of a rich-text cell costs the reading of its RTF alone: a cell
// far taller than a layout can take answers its text without any control
// taking it in (the first control of the pool still holds nothing).
TEST_F(CellRichTextTest, TheTextOfATallCellIsTakenWithoutLayingItOut)
{
    QByteArray rtf = "{\\rtf1\\fs3276\\sa31680\\sb31680 ";
    for (int i = 0; i < 1800; ++i)
        rtf += "\\par";
    rtf += '}';
    TCellInfo &cell = *sheet.EnsureCell(0, 0);
    cell.SetCellType(ctRichEdit);
    cell.SetRichTextBytes(rtf);
    EXPECT_EQ(cell.GetText(), QString(QStringLiteral("\r\n")).repeated(1799));

    TRichEditPool::TLease lease = sheet.CellTextRichEditPool().Acquire(TSheetModel::CellRichEditFactory());
    auto *control = dynamic_cast<TCellRichEdit *>(lease.Control());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Edit().document()->blockCount(), 1);
}

// Characters outside code page 936 stay: the control is Unicode and the RTF
// carries them as \uN (they are not lost to "?" on the way through code
// page 936).
TEST_F(CellRichTextTest, CharactersBeyondCodePage936Survive)
{
    TCellInfo &cell = *sheet.EnsureCell(3, 3);
    const QString text = QStringLiteral("µg/L ≥ 5 \U0001F600 ü");
    cell.SetText(text);
    cell.SetCellType(ctRichEdit);
    EXPECT_EQ(cell.GetText(), text);
}

TEST_F(CellRichTextTest, ColumnCellTypeConvertsItsCells)
{
    TCellInfo &a = *sheet.EnsureCell(0, 4);
    TCellInfo &b = *sheet.EnsureCell(3, 4);
    a.SetText("alpha");
    b.SetText("beta");
    sheet.GetColumn(4)->SetCellType(ctRichEdit);
    EXPECT_TRUE(a.GetRichText().startsWith("{\\rtf1"));
    EXPECT_TRUE(b.GetRichText().startsWith("{\\rtf1"));
    EXPECT_EQ(a.GetText(), "alpha");
    EXPECT_EQ(b.GetText(), "beta");
    sheet.GetColumn(4)->SetCellType(ctEdit);
    EXPECT_EQ(a.GetText(), "alpha");
    EXPECT_TRUE(a.GetRichText().isEmpty());
    EXPECT_EQ(b.GetText(), "beta");
}

TEST_F(CellRichTextTest, PooledControlsDoNotCarryOneCellsFontToTheNext)
{
    TCellInfo &bold = *sheet.EnsureCell(0, 0);
    bold.SetCellType(ctRichEdit);
    FontData font = bold.GetFont();
    font.Style = fsBold;
    bold.SetFont(font);
    bold.SetRichTextFromPlain("bold");
    TCellInfo &plain = *sheet.EnsureCell(1, 0);
    plain.SetCellType(ctRichEdit);
    plain.SetRichTextFromPlain("plain");
    EXPECT_TRUE(bold.GetRichText().contains("\\b "));
    EXPECT_FALSE(plain.GetRichText().contains("\\b "));
}

// An editor that lives elsewhere (the sheet's in-place editor) takes a
// cell's rich text and gives it back through a view, whatever its own stream
// settings.
TEST_F(CellRichTextTest, EditorOutsideThePoolThroughAView)
{
    TCellInfo &cell = *sheet.EnsureCell(4, 1);
    cell.SetCellType(ctRichEdit);
    cell.SetRichTextBytes("{\\rtf1 {\\b start}}");
    TVorRichEdit editor;
    editor.SetStreamFormat(sfPlainText);
    editor.SetStreamMode(smSelection);
    TCellRichEditView view(editor);
    cell.LoadRichTextIntoEditor(&view);
    EXPECT_EQ(editor.GetText(), "start");
    editor.SetSelStart(5);
    editor.SetSelText(" more");
    cell.SaveRichTextFromEditor(&view);
    EXPECT_EQ(cell.GetText(), "start more");
    EXPECT_TRUE(cell.GetRichText().contains("\\b start more")) << cell.GetRichText().toStdString();
    EXPECT_EQ(editor.GetStreamFormat(), sfPlainText);
    EXPECT_EQ(editor.GetStreamMode(), smSelection);
}
