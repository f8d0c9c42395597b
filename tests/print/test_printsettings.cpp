/*
 * Checks the binary block in which a print component stores its settings, alone and as carried
 * inside a sheet's template. Expected blocks are built by hand with Bytes, and damaged ones are
 * patched at offsets counted from the same layout, so a change in field order or width breaks
 * both. ChangeEverything supplies a component far from the defaults, which makes a lost or leaked
 * setting visible when two blocks are compared. In the template tests a component takes part only
 * through the sheet it is bound to, so SetSheet must come before saving or loading.
 */
#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/text/AnsiText.h"
#include "platform/ByteStream.h"
#include "print/VorPrint.h"
#include "stream/Template.h"
#include "stream/TemplateCodec.h"
#include "support/model/Bytes.h"

namespace {
// A font record as the block stores it.
Bytes &Font(Bytes &b, const char *name, int size, bool bold = false, TColor color = FontData().Color)
{
    // The last four bytes are the style flags, bold first. Because the buffer is returned, calls
    // can nest: the inner call's bytes are appended before the outer font's.
    b.A(QByteArray(name)).I32(size).U8(DEFAULT_CHARSET).I32(color).U8(bold ? 1 : 0).U8(0).U8(0).U8(0);
    return b;
}

// A fully changed component: every stored property differs from its default.
void ChangeEverything(TVorPrint &print)
{
    print.SetPageSize(256);
    print.SetPageWidth(180);
    print.SetPageHeight(250);
    print.SetPageMargins({10, 11, 12, 13});
    print.SetOrientation(poLandscape);
    TTitleParams title;
    title.Text = QStringLiteral("超声检查报告");
    title.Align = taRightJustify;
    title.Color = clYellow;
    title.Font.Name = QStringLiteral("宋体");
    title.Font.Size = 16;
    title.Font.Style = fsBold | fsUnderline;
    print.SetReportTitle(title);
    TPageHeaderParams header;
    header.Text = QStringLiteral("Header");
    header.LeftText = QStringLiteral("L");
    header.MiddleText = QStringLiteral("M");
    header.RightText = QStringLiteral("R");
    header.DetailFont.Size = 10;
    header.Align = taLeftJustify;
    print.SetPageHeader(header);
    TFooterParams footer;
    footer.MiddleText = QStringLiteral("第[PAGE#]页 共[TOTALPAGES]页");
    print.SetPageFooter(footer);
    // The same object is extended from call to call, so the footer keeps the middle text and the
    // summary keeps both texts and the colour. The three sections therefore differ, and a reader
    // that mixed them up would be caught.
    footer.LeftText = QStringLiteral("Footer");
    footer.Color = clSilver;
    print.SetFooter(footer);
    footer.RightText = QStringLiteral("Summary");
    print.SetSummary(footer);
    print.SetTitleRows(2);
    print.SetFooterRows(1);
    print.SetHorzAutoCenter(false);
    print.SetVertAutoCenter(true);
    print.SetColorPrinter(false);
    print.SetDocumentName(QStringLiteral("报告"));
    print.SetShowProgress(false);
    print.SetModalPreview(false);
    print.SetDisablePrint(true);
    print.SetHorzSpaceToBreak(50);
    print.SetVertSpaceToBreak(60);
    print.SetPageColumns(2);
    print.SetTitleColumns(1);
    print.SetFooterColumns(1);
    print.SetDirectToPrinter(true);
    print.SetPrintZoom(80);
    print.SetPrintGridLine(false);
}

bool LoadBlock(TVorPrint &print, const QByteArray &block)
{
    MemoryStream stream(block);
    return print.LoadPrintSettings(stream);
}
} // namespace

// Pins the exact bytes, which a round trip cannot do: a writer and reader that changed together
// would still agree with each other.
TEST(PrintSettingsBlock, DefaultBlockBytes)
{
    TVorPrint print;
    Bytes expected;
    expected.Raw("PrnD").I32(9).I32(0).I32(0).I32(15).I32(15).I32(15).I32(15).U8(0);
    // Report title (bold), page header, page footer, footer, summary.
    Font(expected.I32(clWhite), "Arial", 8, true).U8(taCenter).I32(0);
    // The header has two fonts. The inner call writes the section's font, then come the alignment
    // and four empty texts, each just a zero count, and the outer call adds the detail font.
    Font(Font(expected.I32(clWhite), "Arial", 8).U8(taCenter).I32(0).I32(0).I32(0).I32(0), "Arial", 8);
    for (int i = 0; i < 3; ++i)
        Font(expected.I32(clWhite), "Arial", 8).I32(0).I32(0).I32(0);
    // From here the fields follow the order in which ChangeEverything sets them, from the title
    // rows to the grid line flag; the lone zero count among the flags is the empty document name.
    expected.I32(0).I32(0).U8(1).U8(0).U8(1).I32(0).U8(1).U8(1).U8(0);
    expected.I32(200).I32(200).I32(1).I32(0).I32(0).U8(0).I32(100).U8(1);
    EXPECT_EQ(print.SettingsBlock(), expected.Data());
}

TEST(PrintSettingsBlock, RoundTripKeepsEverySettingAndReZoomsTheSheet)
{
    TSheetModel sheet;
    TVorPrint source;
    ChangeEverything(source);
    const QByteArray block = source.SettingsBlock();

    TVorPrint target;
    target.SetSheet(&sheet);
    ASSERT_TRUE(LoadBlock(target, block));
    // Comparing whole blocks covers every stored setting; the getters below also show that values
    // reached the right properties.
    EXPECT_EQ(target.SettingsBlock(), block);
    EXPECT_EQ(target.GetReportTitle().Text, QStringLiteral("超声检查报告"));
    EXPECT_EQ(target.GetPageMargins(), (TPageMargins{10, 11, 12, 13}));
    EXPECT_EQ(target.GetOrientation(), poLandscape);
    EXPECT_EQ(target.GetPrintZoom(), 80);
    EXPECT_EQ(sheet.GetZoomPercent(), 80);
    EXPECT_FALSE(target.GetPrintGridLine());
}

TEST(PrintSettingsBlock, OlderVersionsReadSectionTextsAsAnsiButTheDocumentNameAsUtf16)
{
    TVorPrint source;
    source.SetDocumentName(QStringLiteral("文档"));
    const QByteArray wide = source.SettingsBlock();
    // The same block as a version 8 writer laid out its section texts.
    Bytes old;
    old.Raw("PrnD").I32(9).I32(0).I32(0).I32(15).I32(15).I32(15).I32(15).U8(0);
    Font(old.I32(clWhite), "Arial", 8, true).U8(taCenter).A(ToAnsi(QStringLiteral("标题")));
    // The two spellings differ only in case, to show that the font replacement checked below is
    // case-sensitive.
    Font(Font(old.I32(clWhite), "MS Sans Serif", 8).U8(taCenter).A("").A("").A("").A(""), "ms sans serif", 8);
    for (int i = 0; i < 3; ++i)
        Font(old.I32(clWhite), "Arial", 8).A("").A("").A("");
    old.I32(0).I32(0).U8(1).U8(0).U8(1).W(QStringLiteral("文档")).U8(1).U8(1).U8(0);
    old.I32(200).I32(200).I32(1).I32(0).I32(0).U8(0).I32(100).U8(1);

    TVorPrint target;
    // The version has to be set before loading, since it decides how the section texts are
    // decoded.
    target.SetFileVersion(8);
    ASSERT_TRUE(LoadBlock(target, old));
    EXPECT_EQ(target.GetReportTitle().Text, QStringLiteral("标题"));
    EXPECT_EQ(target.GetDocumentName(), QStringLiteral("文档"));
    EXPECT_EQ(target.GetPageHeader().Font.Name, QStringLiteral("Arial")) << "the old bitmap font prints as Arial";
    EXPECT_EQ(target.GetPageHeader().DetailFont.Name, QStringLiteral("ms sans serif")) << "only its exact name";
}

TEST(PrintSettingsBlock, DamagedOrForeignBlocksChangeNothing)
{
    TVorPrint changed;
    ChangeEverything(changed);
    const QByteArray block = changed.SettingsBlock();

    TVorPrint print;
    const QByteArray before = print.SettingsBlock();
    // Every block cut short, down to the tag.
    for (int length = 0; length < block.size(); ++length) {
        EXPECT_FALSE(LoadBlock(print, block.left(length))) << length;
        // The longest cut lacks only the final byte, so nearly every setting has been read by then
        // and still none may stick. The component holds defaults and the block does not, so a leak
        // would show.
        ASSERT_EQ(print.SettingsBlock(), before) << "cut at " << length;
    }
    QByteArray foreign = block;
    foreign.replace(0, 4, "PrnX");
    EXPECT_FALSE(LoadBlock(print, foreign));

    // Values no writer produces: a zoom below 1, an orientation beyond
    // landscape, a string count beyond the block.
    QByteArray zero = block;
    // The block ends with the zoom in four bytes and the grid line flag in one.
    const int zoomAt = int(block.size()) - 5;
    // The explicit length is needed because a plain literal would end at its first zero byte.
    zero.replace(zoomAt, 4, QByteArray("\0\0\0\0", 4));
    EXPECT_FALSE(LoadBlock(print, zero));
    QByteArray turned = block;
    // The orientation follows the four-byte tag and seven four-byte integers: 4 + 7 * 4 = 32.
    turned[32] = 2;
    EXPECT_FALSE(LoadBlock(print, turned));
    QByteArray counted = block;
    const QByteArray huge("\xff\xff\xff\x7f", 4);
    // The report title's text count: after the orientation byte come its
    // colour, the font (count, "宋体" in 4 bytes, size, charset, colour,
    // styles) and the alignment.
    const int titleTextAt = 33 + 4 + 4 + 4 + 4 + 1 + 4 + 4 + 1;
    // The sum is 59. Four bytes replace four, so the block keeps its length and only the count is
    // wrong.
    counted.replace(titleTextAt, 4, huge);
    EXPECT_FALSE(LoadBlock(print, counted));
    EXPECT_EQ(print.SettingsBlock(), before);
    // The intact block still loads after all the refusals, so they left the component usable.
    ASSERT_TRUE(LoadBlock(print, block));
    EXPECT_EQ(print.SettingsBlock(), block);
}

TEST(PrintSettingsBlock, TemplatesCarryTheBlockBothWays)
{
    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    ChangeEverything(print);
    const QByteArray file = TTemplateWriter(sheet).SaveToBytes();

    TSheetModel loaded;
    TVorPrint reader;
    reader.SetSheet(&loaded);
    ASSERT_TRUE(TTemplateReader(loaded).LoadFromBytes(file));
    EXPECT_EQ(reader.SettingsBlock(), print.SettingsBlock());
    // Saved again, the settings stay.
    TSheetModel again;
    TVorPrint third;
    third.SetSheet(&again);
    // The second save starts from the loaded sheet, so the settings must come from the component
    // bound to it.
    ASSERT_TRUE(TTemplateReader(again).LoadFromBytes(TTemplateWriter(loaded).SaveToBytes()));
    EXPECT_EQ(third.SettingsBlock(), print.SettingsBlock());

    // An unbound sheet neither writes nor reads the block.
    reader.SetSheet(nullptr);
    const QByteArray plain = TTemplateWriter(loaded).SaveToBytes();
    TSheetModel fourth;
    TVorPrint fresh;
    fresh.SetSheet(&fourth);
    ASSERT_TRUE(TTemplateReader(fourth).LoadFromBytes(plain));
    // A template without the block still loads, and the component stays at its defaults.
    EXPECT_EQ(fresh.SettingsBlock(), TVorPrint().SettingsBlock());
}

// Settings the component cannot take are damage of the template: the rest of
// it is read, and the component keeps its own settings.
TEST(PrintSettingsBlock, ATemplateWithSettingsThatCannotBeReadIsDamaged)
{
    TSheetModel sheet;
    sheet.EnsureCell(0, 0)->SetText(QStringLiteral("格"));
    TVorPrint print;
    print.SetSheet(&sheet);
    ChangeEverything(print);
    // The tag can be searched for and the byte patched only in the unwrapped body.
    QByteArray file = UnwrapTemplateBody(TTemplateWriter(sheet).SaveToBytes());
    // The orientation byte of the block, behind the chunk's index and length.
    const int block = file.indexOf("PrnD");
    // A missing tag gives -1, and the write below would then hit an unrelated byte at 31.
    ASSERT_GT(block, 0);
    file[block + 32] = 2;

    TSheetModel loaded;
    TVorPrint reader;
    reader.SetSheet(&loaded);
    const QByteArray defaults = reader.SettingsBlock();
    const TTemplateLoadResult result = TTemplateReader(loaded).LoadFromBytes(file + "Decrypt");
    EXPECT_EQ(result.Status, TTemplateLoadResult::TStatus::Damaged);
    EXPECT_EQ(result.Damage, TTemplateDamage::PrintSettings);
    // Damaged but not stopped: reading went on past the settings, which the cell's text below
    // confirms.
    EXPECT_FALSE(result.Stopped);
    EXPECT_EQ(reader.SettingsBlock(), defaults);
    ASSERT_NE(loaded.GetCell(0, 0), nullptr);
    EXPECT_EQ(loaded.GetCell(0, 0)->GetText(), QStringLiteral("格"));
}
