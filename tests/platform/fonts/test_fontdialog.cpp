#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/Dpi.h"
#include "platform/Prompts.h"
#include "platform/fonts/FontDialog.h"
#include "platform/fonts/FontMapper.h"
#include "platform/fonts/FontNames.h"

namespace {

// A family that this machine has and no template names.
QString OwnFamily()
{
    for (const QString &family : QFontDatabase::families())
        if (!FontNames::TemplateFaces().contains(family, Qt::CaseInsensitive) &&
            !family.contains(QLatin1Char('[')))
            return family;
    return QString();
}

// Chooses a list entry as a click does.
void Choose(QListWidget *list, const QString &text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found.first());
    Q_EMIT list->itemClicked(found.first());
}

const TFontColors Colors{{clBlack, clRed, clWindowText},
                         [](TColor color) { return QStringLiteral("c%1").arg(quint32(color), 0, 16); }};

// A font of every field a template keeps, in face.
FontData FontIn(const QString &face)
{
    FontData font;
    font.Name = face;
    font.Size = -12; // a cell height, as some templates keep it
    font.Charset = DEFAULT_CHARSET;
    font.Color = clRed;
    font.Style = fsBold | fsUnderline;
    return font;
}

// The dialog opens on a font's own face name (a template's, or one only this
// machine has), shows its sample in the face the sheet draws it with, and
// OK without a choice gives the font back as it came, every field.
TEST(FontDialog, OpensOnTheFacesOwnNameAndGivesItBackUnchanged)
{
    ScriptedPrompts prompts;
    const QString own = OwnFamily();
    ASSERT_FALSE(own.isEmpty());
    for (const QString &face : {QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("Arial"), own}) {
        SCOPED_TRACE(face.toStdString());
        const FontData opened = FontIn(face);
        FontData font = opened;
        prompts.AnswerDialog([&](QDialog &dialog) {
            auto &chooser = dynamic_cast<TFontDialog &>(dialog);
            TFontPanel &panel = *chooser.Panel;
            EXPECT_EQ(chooser.windowTitle(), QStringLiteral("字体"));
            EXPECT_EQ(panel.edtFontName->text(), face);
            EXPECT_TRUE(panel.lstFontName->currentItem() && panel.lstFontName->currentItem()->text() == face);
            EXPECT_EQ(panel.edtFontSize->text(), QStringLiteral("12"));
            EXPECT_EQ(panel.edtFontStyle->text(), QStringLiteral("加粗"));
            EXPECT_TRUE(panel.chkUnderline->isChecked());
            EXPECT_EQ(panel.cbbFontColor->currentText(), QStringLiteral("cff"));
            EXPECT_EQ(panel.pnlFontExample->SampleFont(), opened);
            const QFont drawn = panel.pnlFontExample->DrawnFont();
            EXPECT_EQ(drawn.family(), FontMapper::ToQFont(opened, ScreenDpi::Y()).family());
            EXPECT_EQ(drawn.family(), FontMapper::FamilyFor(face));
            EXPECT_EQ(drawn.pixelSize(), FontMapper::ToQFont(opened, ScreenDpi::Y()).pixelSize());
            chooser.btnOK->click();
            return chooser.result();
        });
        ASSERT_TRUE(TFontDialog::Execute(nullptr, font, Colors));
        EXPECT_EQ(font, opened);
        EXPECT_EQ(prompts.CallCount(), 0);
    }
}

// A face chosen from the list is given back by its name, a template's face
// as the template names it; the other choices go with it.
TEST(FontDialog, GivesBackTheNamesChosen)
{
    ScriptedPrompts prompts;
    const struct
    {
        QString From, To;
    } cases[] = {{QStringLiteral("Arial"), QStringLiteral("黑体")},
                 {QStringLiteral("宋体"), QStringLiteral("Tahoma")},
                 {QStringLiteral("黑体"), OwnFamily()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.To.toStdString());
        FontData font = FontIn(c.From);
        prompts.AnswerDialog([&](QDialog &dialog) {
            auto &chooser = dynamic_cast<TFontDialog &>(dialog);
            TFontPanel &panel = *chooser.Panel;
            Choose(panel.lstFontName, c.To);
            EXPECT_EQ(panel.edtFontName->text(), c.To);
            EXPECT_EQ(panel.pnlFontExample->DrawnFont().family(), FontMapper::FamilyFor(c.To));
            Choose(panel.lstFontStyle, QStringLiteral("倾斜"));
            Choose(panel.lstFontSize, QStringLiteral("14"));
            panel.chkStrikeOut->setChecked(true);
            panel.cbbFontColor->setCurrentIndex(panel.cbbFontColor->findText(QStringLiteral("c0")));
            EXPECT_EQ(panel.pnlFontExample->SampleFont().Size, 14);
            chooser.btnOK->click();
            return chooser.result();
        });
        ASSERT_TRUE(TFontDialog::Execute(nullptr, font, Colors));
        EXPECT_EQ(font.Name, c.To);
        EXPECT_EQ(font.Size, 14);
        EXPECT_EQ(font.Style, fsItalic | fsUnderline | fsStrikeOut);
        EXPECT_EQ(font.Color, clBlack);
    }
}

// Every face the tool bar's box offers, and no other: this machine's
// families (once each, without a foundry tag) and the template faces.
TEST(FontDialog, OffersTheFacesEveryChooserOffers)
{
    TFontDialog dialog;
    QStringList listed;
    for (int i = 0; i < dialog.Panel->lstFontName->count(); ++i)
        listed << dialog.Panel->lstFontName->item(i)->text();
    QStringList offered;
    for (const FontNames::Face &face : FontNames::Offered())
        offered << face.Name;
    EXPECT_EQ(listed, offered);
    for (const QString &face : FontNames::TemplateFaces())
        EXPECT_TRUE(listed.contains(face)) << face.toStdString();
    for (const QString &family : QFontDatabase::families())
        EXPECT_TRUE(listed.contains(FontNames::FamilyName(family), Qt::CaseInsensitive)) << family.toStdString();
    EXPECT_EQ(QStringList(listed).removeDuplicates(), 0);
    // Without colours the dialog offers none and keeps the font's.
    EXPECT_TRUE(dialog.Panel->cbbFontColor->isHidden());
}

// OK refuses a size that is none with the size boxes' message and stays
// open; Cancel gives nothing back.
TEST(FontDialog, RefusesASizeThatIsNoneAndCancelKeepsTheFont)
{
    ScriptedPrompts prompts;
    for (const char *typed : {"0", "1639", "abc", ""}) {
        SCOPED_TRACE(typed);
        FontData font = FontIn(QStringLiteral("宋体"));
        const FontData opened = font;
        prompts.Reset();
        bool stayedOpen = false;
        prompts.AnswerDialog([&](QDialog &dialog) {
            auto &chooser = dynamic_cast<TFontDialog &>(dialog);
            chooser.Panel->edtFontSize->setText(QLatin1String(typed));
            chooser.btnOK->click();
            stayedOpen = chooser.isVisible() && chooser.result() != QDialog::Accepted;
            chooser.btnCancel->click();
            return chooser.result();
        });
        EXPECT_FALSE(TFontDialog::Execute(nullptr, font, Colors));
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("'%1' 不是有效的字号").arg(QLatin1String(typed)));
        EXPECT_EQ(font, opened);
    }
    // " 12 " is 12, and a size typed over the one shown replaces its sign.
    FontData font = FontIn(QStringLiteral("宋体"));
    prompts.AnswerDialog([&](QDialog &dialog) {
        auto &chooser = dynamic_cast<TFontDialog &>(dialog);
        chooser.Panel->edtFontSize->setText(QStringLiteral(" 16 "));
        chooser.btnOK->click();
        return chooser.result();
    });
    ASSERT_TRUE(TFontDialog::Execute(nullptr, font, Colors));
    EXPECT_EQ(font.Size, 16);
}

// A character set the face offers is chosen with it; one the face lacks (the
// default set templates carry) is kept.
TEST(FontDialog, KeepsACharacterSetTheFaceLacks)
{
    TFontDialog dialog;
    FontData font = FontIn(QStringLiteral("宋体"));
    dialog.SetFont(font);
    EXPECT_EQ(dialog.Panel->cbbFontCharset->currentIndex(), -1);
    EXPECT_GT(dialog.Panel->cbbFontCharset->count(), 0);
    font.Charset = GB2312_CHARSET;
    dialog.SetFont(font);
    EXPECT_EQ(dialog.Panel->cbbFontCharset->currentData().toInt(), GB2312_CHARSET);
    // Choosing a face chooses its first set.
    Choose(dialog.Panel->lstFontName, QStringLiteral("Arial"));
    EXPECT_EQ(dialog.Panel->cbbFontCharset->currentIndex(), 0);
    dialog.accept();
    EXPECT_EQ(dialog.Font().Charset, dialog.Panel->cbbFontCharset->itemData(0).toInt());
}

} // namespace
