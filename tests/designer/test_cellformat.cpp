#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

#include "designer/pages/EntityStyleForm.h"
#include "inspector/ColorForm.h"
#include "inspector/ColorNames.h"
#include "model/CellInfo.h"
#include "model/VorColumn.h"
#include "platform/Prompts.h"
#include "platform/fonts/FontMapper.h"
#include "platform/fonts/FontNames.h"
#include "sheet/VorGrids.h"
#include "support/model/ModelDamageLog.h"

namespace {

TEST(CellFormatDialog, NumberSamplesAreExact)
{
    struct Case
    {
        int Class; // the entry of the number list
        int Digits;
        bool Thousands;
        bool TrimZero;
        const char *Sample;
    };
    const Case cases[] = {
        {5, 5, false, false, "12345.20000"}, {5, 5, true, true, "12,345.2"}, {5, 0, false, false, "12345"},
        {5, 2, false, false, "12345.20"},    {5, 3, true, false, "12,345.200"}, {5, 4, false, true, "12345.2"},
        {6, 1, false, false, "12345.2"},     {7, 2, true, false, "-12,345.20"}, {7, 0, true, true, "-12,345"},
        {2, 0, false, false, "12345"},       {2, 0, true, false, "12,345"},    {3, 0, true, false, "12,345"},
        {4, 0, true, false, "-12,345"},      {4, 0, false, false, "-12345"},
    };
    ScriptedPrompts prompts;
    TfrmEntityStyle dialog;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.Sample);
        dialog.lstClass->setCurrentRow(test.Class);
        dialog.udDigits->setValue(test.Digits);
        dialog.chkThousandSept->setChecked(test.Thousands);
        dialog.chkFloatThousand->setChecked(test.Thousands);
        dialog.chkTrimZero->setChecked(test.TrimZero);
        EXPECT_EQ(dialog.lblClassExample->text(), QString::fromUtf8(test.Sample));
        EXPECT_FALSE(dialog.nbkClass->isHidden());
        EXPECT_EQ(dialog.nbkClass->currentIndex(), test.Class >= 5 ? 1 : 0);
    }
    // "常规" shows nothing; "货币" its picture instead of a text.
    dialog.lstClass->setCurrentRow(0);
    EXPECT_TRUE(dialog.lblClassExample->text().isEmpty());
    EXPECT_TRUE(dialog.nbkClass->isHidden());
    dialog.lstClass->setCurrentRow(1);
    EXPECT_TRUE(dialog.lblClassExample->text().isEmpty());
    EXPECT_FALSE(dialog.imgCurrency->isHidden());
}

TEST(CellFormatDialog, NumberListMapsToValueTypes)
{
    const int expected[] = {vtString, vtCurrency, vtInteger, vtWord, vtNegInt, vtFloat, vtPosFloat, vtNegFloat};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(TfrmEntityStyle::ValueTypeOfClass(i), expected[i]);
        EXPECT_EQ(TfrmEntityStyle::ClassOfValueType(expected[i]), i);
    }
    for (int type = vtPercent; type < ValueTypeCount; ++type)
        EXPECT_EQ(TfrmEntityStyle::ClassOfValueType(type), -1) << type;
    EXPECT_EQ(TfrmEntityStyle::ValueTypeOfClass(-1), -1);
    EXPECT_EQ(TfrmEntityStyle::ColorFromName("clRed"), 0x0000FF);
    EXPECT_EQ(TfrmEntityStyle::ColorFromName("$00123456"), 0x123456);
    EXPECT_EQ(TfrmEntityStyle::ColorFromName("no colour"), 0xFFFFFF);
}

class CellFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.SetCols(6);
        grid.SetRows(8);
    }
    int CellObjects() const
    {
        int count = 0;
        for (int i = 0; i < grid.GetCellList().GetCount(); ++i)
            count += grid.GetCellList().GetItem(i) != nullptr;
        return count;
    }

    ScriptedPrompts prompts;
    TVorGrid grid;
    TfrmEntityStyle dialog;
};

TEST_F(CellFormatTest, LoadsACellAndAppliesToTheWholeSelection)
{
    TCellInfo *source = grid.EnsureCell(1, 1);
    source->SetValueType(vtFloat);
    source->SetDigits(3);
    source->SetThousandSept(true);
    source->SetHorAlignment(taCenter);
    source->SetTextLMargin(6);
    source->SetLeftFrame(true);
    source->SetLeftFrameWidth(2);
    source->SetLeftFrameStyle(psDot);
    source->SetCellType(ctSpinEdit);
    source->SetIncrement(0.5);
    source->SetReadOnly(true);
    FontData font = source->GetFont();
    font.Size = 12;
    font.Style = fsBold;
    source->SetFont(font);

    dialog.EditCell(1, 1, &grid);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("单元格格式"));
    EXPECT_EQ(dialog.lstClass->currentRow(), 5);
    EXPECT_EQ(dialog.udDigits->value(), 3);
    EXPECT_TRUE(dialog.chkFloatThousand->isChecked());
    EXPECT_EQ(dialog.cbbTextHorzAlign->currentIndex(), 2);
    EXPECT_EQ(dialog.udTextMargin[0]->value(), 6);
    EXPECT_EQ(dialog.edtFontSize->text(), "12");
    EXPECT_EQ(dialog.edtFontStyle->text(), QStringLiteral("加粗"));
    EXPECT_FALSE(dialog.LeftFrameLine->isHidden());
    EXPECT_EQ(dialog.LeftFrameLine->width(), 2);
    EXPECT_EQ(dialog.lstCellType->currentRow(), int(ctSpinEdit));
    EXPECT_EQ(dialog.edtStep->text(), "0.5");
    EXPECT_FALSE(dialog.edtStep->isHidden());
    EXPECT_TRUE(dialog.chkReadOnly->isChecked());

    // A 3 x 2 selection of which no position has a cell object: six cells
    // carry the settings after one repaint (a left frame also gives the
    // cells to the left their right frame).
    grid.SetSelectionQuiet({3, 2, 5, 3});
    const int before = CellObjects();
    TModelDamageLog damage(grid.Model());
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(CellObjects(), before + 6 + 3);
    for (int row = 3; row <= 5; ++row)
        EXPECT_TRUE(grid.GetCell(row, 1)->GetRightFrame());
    EXPECT_EQ(damage.Damage().WholeGrid, 1);
    EXPECT_TRUE(damage.Damage().Cells.isEmpty());
    for (int row = 3; row <= 5; ++row)
        for (int col = 2; col <= 3; ++col) {
            TCellInfo *cell = grid.GetCell(row, col);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->GetValueType(), vtFloat);
            EXPECT_EQ(cell->GetDigits(), 3);
            EXPECT_EQ(cell->GetHorAlignment(), taCenter);
            EXPECT_EQ(cell->GetTextLMargin(), 6);
            EXPECT_EQ(cell->GetFont().Size, 12);
            EXPECT_TRUE(cell->GetFont().IsBold());
            EXPECT_TRUE(cell->GetLeftFrame());
            EXPECT_EQ(cell->GetLeftFrameStyle(), psDot);
            EXPECT_EQ(cell->GetCellType(), ctSpinEdit);
            EXPECT_DOUBLE_EQ(double(cell->GetIncrement()), 0.5);
            EXPECT_TRUE(cell->GetReadOnly());
        }
    EXPECT_EQ(grid.GetCell(2, 2), nullptr);
}

TEST_F(CellFormatTest, TypesTheListsDoNotShowAreKept)
{
    // A percent value type and a memo cell have no entry: loading selects
    // none, and OK keeps them instead of writing text and edit cells.
    TCellInfo *cell = grid.EnsureCell(0, 0);
    cell->SetValueType(vtPercent);
    cell->SetCellType(ctMemo);
    dialog.EditCell(0, 0, &grid);
    EXPECT_EQ(dialog.lstClass->currentRow(), -1);
    EXPECT_EQ(dialog.lstCellType->currentRow(), -1);
    dialog.cbbTextHorzAlign->setCurrentIndex(1);
    dialog.btnOKClick();
    EXPECT_EQ(cell->GetValueType(), vtPercent);
    EXPECT_EQ(cell->GetCellType(), ctMemo);
    EXPECT_EQ(cell->GetHorAlignment(), taRightJustify);
}

TEST_F(CellFormatTest, AFontSizeThatIsNoNumberChangesNothing)
{
    grid.SetSelectionQuiet({0, 0, 1, 2});
    dialog.EditCell(0, 0, &grid);
    dialog.cbbTextHorzAlign->setCurrentIndex(2);
    for (const char *size : {"abc", "", "0", "99999"}) {
        SCOPED_TRACE(size);
        dialog.edtFontSize->setText(QLatin1String(size));
        const int calls = prompts.CallCount();
        dialog.btnOKClick();
        EXPECT_EQ(prompts.CallCount(), calls + 1);
        EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
        EXPECT_EQ(CellObjects(), 0);
        EXPECT_EQ(grid.GetUpdateCount(), 0);
        EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    }
    // A step that is no number keeps each cell's own step.
    grid.EnsureCell(0, 1)->SetIncrement(4);
    dialog.edtFontSize->setText("10");
    dialog.edtStep->setText("fast");
    dialog.btnOKClick();
    EXPECT_DOUBLE_EQ(double(grid.GetCell(0, 1)->GetIncrement()), 4);
    EXPECT_EQ(grid.GetCell(1, 2)->GetHorAlignment(), taCenter);
}

TEST_F(CellFormatTest, ControlsOfThePages)
{
    // Several text flags: the last in order shows, and OK clears the others.
    TCellInfo *cell = grid.EnsureCell(2, 2);
    cell->SetWordWrap(true);
    cell->SetVerticalText(true);
    cell->SetThousandSept(true);
    cell->SetDigits(5);
    cell->SetBackColor(clWindow);
    dialog.EditCell(2, 2, &grid);
    EXPECT_FALSE(dialog.chkWordWrap->isChecked());
    EXPECT_TRUE(dialog.chkVerticalText->isChecked());
    dialog.chkWordWrap->click();
    EXPECT_FALSE(dialog.chkVerticalText->isChecked());
    EXPECT_FALSE(dialog.chkScaleFont->isChecked());
    dialog.chkVerticalText->click();

    // A press near the left edge of the frame picture shows the hidden left
    // sample with the current style, width and colour; again hides it.
    dialog.LeftFrameLine->hide();
    dialog.cbbFrameStyle->setCurrentIndex(psDash);
    dialog.udFrameWidth->setValue(3);
    dialog.cbbFrameColor->setCurrentText("clRed");
    dialog.imgFrameMouseDown(QPoint(5, 40));
    EXPECT_FALSE(dialog.LeftFrameLine->isHidden());
    EXPECT_EQ(dialog.LeftFrameLine->width(), 3);
    EXPECT_EQ(dialog.LeftFrameLine->GetLineStyle(), psDash);
    EXPECT_EQ(dialog.LeftFrameLine->GetLineColor(), 0x0000FF);
    dialog.imgFrameMouseDown(QPoint(5, 40));
    EXPECT_TRUE(dialog.LeftFrameLine->isHidden());
    dialog.imgFrameMouseDown(QPoint(75, 45)); // the middle: no zone
    EXPECT_TRUE(dialog.LeftFrameLine->isHidden());

    // The system colour comes back as its RGB value; "常规" keeps the number
    // settings.
    dialog.lstClass->setCurrentRow(0);
    dialog.btnOKClick();
    EXPECT_FALSE(cell->GetWordWrap());
    EXPECT_TRUE(cell->GetVerticalText());
    EXPECT_EQ(cell->GetBackColor(), ColorToRGB(clWindow));
    EXPECT_TRUE(cell->GetThousandSept());
    EXPECT_EQ(cell->GetDigits(), 5);
    EXPECT_FALSE(cell->GetLeftFrame());
}

TEST_F(CellFormatTest, CustomColourAndSwatches)
{
    dialog.EditCell(-1, -1, &grid);
    // White is down at first.
    TColor color = 0;
    ASSERT_TRUE(dialog.PressedSwatchColor(color));
    EXPECT_EQ(color, 0xFFFFFF);
    // Cancel presses again the swatch that was down.
    dialog.Swatches[3]->setChecked(true);
    Q_EMIT dialog.btnCustom->pressed();
    dialog.btnCustom->setChecked(true);
    Q_EMIT dialog.btnCustom->clicked();
    EXPECT_TRUE(dialog.Swatches[3]->isChecked());
    // A chosen colour equal to a swatch presses that swatch.
    prompts.AnswerColor(TfrmColor::PaletteColor(1, 2));
    Q_EMIT dialog.btnCustom->pressed();
    Q_EMIT dialog.btnCustom->clicked();
    EXPECT_TRUE(dialog.Swatches[1 * 8 + 2]->isChecked());
    // Any other goes to the custom button.
    prompts.AnswerColor(0x010203);
    Q_EMIT dialog.btnCustom->pressed();
    Q_EMIT dialog.btnCustom->clicked();
    EXPECT_TRUE(dialog.btnCustom->isChecked());
    ASSERT_TRUE(dialog.PressedSwatchColor(color));
    EXPECT_EQ(color, 0x010203);
    // Without a cell OK writes nothing.
    dialog.btnOKClick();
    EXPECT_EQ(CellObjects(), 0);
}

TEST_F(CellFormatTest, ADialogOfOneSizeWithFamilyNamesAndFilledFontLists)
{
    // A fixed client area; the number page keeps its places whatever entry
    // is chosen; the category label's mnemonic goes to its list.
    EXPECT_EQ(dialog.minimumSize(), QSize(474, 352));
    EXPECT_EQ(dialog.maximumSize(), QSize(474, 352));
    const QRect list = dialog.lstClass->geometry();
    const QRect panel = dialog.nbkClass->geometry();
    for (int entry = 0; entry < dialog.lstClass->count(); ++entry) {
        dialog.lstClass->setCurrentRow(entry);
        EXPECT_EQ(dialog.lstClass->geometry(), list) << entry;
        EXPECT_EQ(dialog.nbkClass->geometry(), panel) << entry;
    }
    EXPECT_GE(list.width(), 100);
    EXPECT_GE(panel.left(), list.right());
    bool mnemonic = false;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        mnemonic = mnemonic || (label->text() == QStringLiteral("分类(&C):") && label->buddy() == dialog.lstClass);
    EXPECT_TRUE(mnemonic);

    // Faces are family names, as a cell's font stores them.
    ASSERT_GT(dialog.lstFontName->count(), 0);
    for (int i = 0; i < dialog.lstFontName->count(); ++i)
        EXPECT_FALSE(dialog.lstFontName->item(i)->text().contains(QLatin1Char('['))) << i;

    // A face this machine lacks keeps its name and still fills the size and
    // character-set lists; OK stores the name as it was.
    TCellInfo *cell = grid.EnsureCell(0, 0);
    FontData font = cell->GetFont();
    font.Name = QStringLiteral("Tahoma");
    font.Charset = 0;
    cell->SetFont(font);
    ASSERT_TRUE(QFontDatabase::families().filter(QStringLiteral("Tahoma")).isEmpty());
    dialog.EditCell(0, 0, &grid);
    EXPECT_EQ(dialog.edtFontName->text(), QStringLiteral("Tahoma"));
    EXPECT_GT(dialog.lstFontSize->count(), 0);
    EXPECT_GT(dialog.cbbFontCharset->count(), 0);
    EXPECT_EQ(dialog.cbbFontCharset->currentText(), QStringLiteral("Western"));
    dialog.btnOKClick();
    EXPECT_EQ(cell->GetFont().Name, QStringLiteral("Tahoma"));
}

// The font page is the font dialog's chooser: it offers the faces every
// chooser offers, opens on the cell's own face with its sample in the face
// the sheet draws it with, and OK without a change leaves the cell's font as
// it was (a size kept as a cell height, the default character set and all).
TEST_F(CellFormatTest, TheFontPageOpensOnTheCellsFaceAndGivesBackItsName)
{
    QString own; // a family only this machine has
    for (const QString &family : QFontDatabase::families())
        if (own.isEmpty() && !FontNames::TemplateFaces().contains(family, Qt::CaseInsensitive))
            own = FontNames::FamilyName(family);
    ASSERT_FALSE(own.isEmpty());
    QStringList listed;
    for (int i = 0; i < dialog.lstFontName->count(); ++i)
        listed << dialog.lstFontName->item(i)->text();
    for (const QString &face : FontNames::TemplateFaces())
        EXPECT_TRUE(listed.contains(face)) << face.toStdString();

    TCellInfo *cell = grid.EnsureCell(1, 1);
    for (const QString &face : {QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("Arial"), own}) {
        SCOPED_TRACE(face.toStdString());
        FontData font = cell->GetFont();
        font.Name = face;
        font.Size = face == QStringLiteral("宋体") ? -12 : 10;
        font.Charset = DEFAULT_CHARSET;
        font.Color = clWindowText;
        cell->SetFont(font);
        TfrmEntityStyle format;
        format.EditCell(1, 1, &grid);
        EXPECT_EQ(format.edtFontName->text(), face);
        EXPECT_TRUE(format.lstFontName->currentItem() && format.lstFontName->currentItem()->text() == face);
        EXPECT_EQ(format.pnlFontExample->DrawnFont().family(), FontMapper::FamilyFor(face));
        format.btnOKClick();
        EXPECT_EQ(format.result(), int(QDialog::Accepted));
        EXPECT_EQ(cell->GetFont(), font);
    }

    TfrmEntityStyle format;
    format.EditCell(1, 1, &grid);
    const auto hei = format.lstFontName->findItems(QStringLiteral("黑体"), Qt::MatchExactly);
    ASSERT_EQ(hei.size(), 1);
    format.lstFontName->setCurrentItem(hei.first());
    Q_EMIT format.lstFontName->itemClicked(hei.first());
    EXPECT_EQ(format.SampleFont().Name, QStringLiteral("黑体"));
    format.btnOKClick();
    EXPECT_EQ(cell->GetFont().Name, QStringLiteral("黑体"));
}

// The font page offers the colour identifiers of the platform, opens on the
// cell's font colour and writes the one chosen. A face chosen keeps the
// cell's character set when it has it, else takes its own script's: 黑体
// for a cell of the default set is GB2312, as the wizard's 黑体.
TEST_F(CellFormatTest, TheFontPageOffersColoursAndKeepsTheCharacterSet)
{
    TCellInfo *cell = grid.EnsureCell(1, 1);
    FontData font = cell->GetFont();
    font.Color = clRed;
    ASSERT_EQ(font.Charset, DEFAULT_CHARSET);
    cell->SetFont(font);
    dialog.EditCell(1, 1, &grid);
    EXPECT_FALSE(dialog.cbbFontColor->isHidden());
    ASSERT_EQ(dialog.cbbFontColor->count(), ColorNames::Count);
    for (int i = 0; i < ColorNames::Count; ++i)
        EXPECT_EQ(dialog.cbbFontColor->itemText(i), ColorNames::NameAt(i)) << i;
    EXPECT_EQ(dialog.cbbFontColor->currentText(), QStringLiteral("clRed"));
    dialog.cbbFontColor->setCurrentIndex(dialog.cbbFontColor->findText(QStringLiteral("clNavy")));
    const auto hei = dialog.lstFontName->findItems(QStringLiteral("黑体"), Qt::MatchExactly);
    ASSERT_EQ(hei.size(), 1);
    dialog.lstFontName->setCurrentItem(hei.first());
    Q_EMIT dialog.lstFontName->itemClicked(hei.first());
    dialog.btnOKClick();
    EXPECT_EQ(cell->GetFont().Name, QStringLiteral("黑体"));
    EXPECT_EQ(cell->GetFont().Color, clNavy);
    EXPECT_EQ(cell->GetFont().Charset, GB2312_CHARSET);
}

TEST_F(CellFormatTest, ColumnModeWritesColumnsAndNoFrames)
{
    grid.GetColumn(1)->SetValueType(vtInteger);
    grid.GetColumn(1)->SetThousandSept(false);
    grid.EnsureCell(0, 1)->SetLeftFrame(false);
    dialog.EditColumn(grid.GetColumn(1), &grid);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("表格列格式"));
    EXPECT_FALSE(dialog.FramePage->isEnabled());
    EXPECT_EQ(dialog.lstClass->currentRow(), 2);
    EXPECT_EQ(dialog.edtFontName->text(), QStringLiteral("宋体"));
    dialog.chkThousandSept->setChecked(true);
    dialog.LeftFrameLine->show();
    grid.SetSelectionQuiet({0, 1, 3, 2});
    dialog.btnOKClick();
    for (int col = 1; col <= 2; ++col) {
        EXPECT_EQ(grid.GetColumn(col)->GetValueType(), vtInteger) << col;
        EXPECT_TRUE(grid.GetColumn(col)->GetThousandSept()) << col;
    }
    EXPECT_EQ(grid.GetColumn(0)->GetValueType(), vtString);
    EXPECT_FALSE(grid.GetCell(0, 1)->GetLeftFrame());
}

} // namespace
