#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <utility>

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
        EXPECT_EQ(prompts.LastCall().Text,
                  QStringLiteral("'%1' 不是有效的字号：字号应在 1 到 1638 之间").arg(QLatin1String(typed)));
        EXPECT_EQ(font, opened);
    }
    // " 12 " is 12, a fraction the nearest whole size, and a size typed over
    // the one shown replaces its sign.
    for (const auto &[typed, size] : {std::pair{" 16 ", 16}, std::pair{"7.5", 8}}) {
        SCOPED_TRACE(typed);
        FontData font = FontIn(QStringLiteral("宋体"));
        prompts.AnswerDialog([&](QDialog &dialog) {
            auto &chooser = dynamic_cast<TFontDialog &>(dialog);
            chooser.Panel->edtFontSize->setText(QLatin1String(typed));
            chooser.btnOK->click();
            return chooser.result();
        });
        ASSERT_TRUE(TFontDialog::Execute(nullptr, font, Colors));
        EXPECT_EQ(font.Size, size);
    }
}

// A character set the face offers is shown with it; one the face lacks (the
// default set templates carry) stays unchosen and is kept.
TEST(FontDialog, KeepsACharacterSetTheFaceLacks)
{
    TFontDialog dialog;
    FontData font = FontIn(QStringLiteral("宋体"));
    dialog.SetFont(font);
    EXPECT_EQ(dialog.Panel->cbbFontCharset->currentIndex(), -1);
    EXPECT_GT(dialog.Panel->cbbFontCharset->count(), 0);
    dialog.accept();
    EXPECT_EQ(dialog.Font().Charset, DEFAULT_CHARSET);
    font.Charset = GB2312_CHARSET;
    dialog.SetFont(font);
    EXPECT_EQ(dialog.Panel->cbbFontCharset->currentData().toInt(), GB2312_CHARSET);
}

// A face chosen from the list keeps the font's character set when the face
// has it (the face already chosen, clicked again, too), else takes the set
// of the face's own script: GB2312 for a Chinese face, Western for a Latin
// one. The set list shows the chosen face's sets, each once.
TEST(FontDialog, AFaceChosenKeepsTheCharacterSetItHas)
{
    const struct
    {
        const char *From;
        int Charset;
        const char *To;
        int Chosen;
    } cases[] = {
        {"黑体", GB2312_CHARSET, "黑体", GB2312_CHARSET},
        {"宋体", DEFAULT_CHARSET, "黑体", GB2312_CHARSET},
        {"Tahoma", 0, "黑体", 0},
        {"黑体", GB2312_CHARSET, "宋体", GB2312_CHARSET},
        {"黑体", GB2312_CHARSET, "Arial", 0},
        {"宋体", DEFAULT_CHARSET, "Arial", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.From) + " > " + c.To);
        TFontDialog dialog;
        FontData font = FontIn(QString::fromUtf8(c.From));
        font.Charset = quint8(c.Charset);
        dialog.SetFont(font);
        Choose(dialog.Panel->lstFontName, QString::fromUtf8(c.To));
        EXPECT_EQ(dialog.Panel->cbbFontCharset->currentData().toInt(), c.Chosen);
        EXPECT_EQ(dialog.Panel->SampleFont().Charset, c.Chosen);
        dialog.accept();
        EXPECT_EQ(dialog.Font().Charset, c.Chosen);
    }

    TFontDialog dialog;
    dialog.SetFont(FontIn(QStringLiteral("宋体")));
    for (const char *face : {"Arial", "黑体", "宋体", "黑体", "Arial"}) {
        SCOPED_TRACE(face);
        Choose(dialog.Panel->lstFontName, QString::fromUtf8(face));
        TFontDialog fresh;
        fresh.SetFont(FontIn(QString::fromUtf8(face)));
        QList<int> sets, freshSets;
        for (int i = 0; i < dialog.Panel->cbbFontCharset->count(); ++i)
            sets << dialog.Panel->cbbFontCharset->itemData(i).toInt();
        for (int i = 0; i < fresh.Panel->cbbFontCharset->count(); ++i)
            freshSets << fresh.Panel->cbbFontCharset->itemData(i).toInt();
        EXPECT_EQ(sets, freshSets);
        EXPECT_FALSE(sets.isEmpty());
    }
}

// The sample is drawn again whenever a choice changes what it shows: the
// effects as they are ticked, the colour the font's own (the window text
// colour for the default one).
TEST(FontDialog, TheSampleShowsEachChoice)
{
    TFontDialog dialog;
    dialog.Panel->SetColors(Colors);
    TFontSample *sample = dialog.Panel->pnlFontExample;
    const auto drawn = [&] { return sample->grab().toImage(); };
    const struct
    {
        QCheckBox *Box;
        int Style;
    } effects[] = {{dialog.Panel->chkUnderline, fsUnderline}, {dialog.Panel->chkStrikeOut, fsStrikeOut}};
    for (const auto &e : effects) {
        SCOPED_TRACE(e.Style);
        FontData font = FontIn(QStringLiteral("Arial"));
        font.Style = 0;
        font.Size = 16;
        dialog.SetFont(font);
        const QImage plain = drawn();
        e.Box->setChecked(true);
        EXPECT_EQ(sample->SampleFont().Style, e.Style);
        EXPECT_NE(drawn(), plain);
        e.Box->setChecked(false);
        EXPECT_EQ(sample->SampleFont().Style, 0);
        EXPECT_EQ(drawn(), plain);
    }

    const auto pixelsOf = [](const QImage &image, QRgb colour) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return count;
    };
    const struct
    {
        TColor Color;
        TColor Drawn;
    } colours[] = {{clRed, clRed}, {clBlue, clBlue}, {clDefault, clWindowText}, {clWindowText, clWindowText}};
    for (const auto &c : colours) {
        SCOPED_TRACE(quint32(c.Color));
        FontData font = FontIn(QStringLiteral("Arial"));
        font.Size = 20;
        font.Color = c.Color;
        dialog.SetFont(font);
        const QRgb expected = ToQColor(ColorToRGB(c.Drawn)).rgb();
        EXPECT_GT(pixelsOf(drawn(), expected), 20);
        for (const auto &other : colours) {
            if (ColorToRGB(other.Drawn) != ColorToRGB(c.Drawn)) {
                EXPECT_EQ(pixelsOf(drawn(), ToQColor(ColorToRGB(other.Drawn)).rgb()), 0) << quint32(other.Color);
            }
        }
    }
}

} // namespace
