#pragma once

#include "platform/Color.h"
#include "platform/fonts/FontData.h"

#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// A colour list item's swatch: the colour of this moment (black for
// clDefault), framed in black.
QIcon ColorSwatch(TColor color);

// The sample of a font chooser: its text in the face, size, styles and
// colour the sheet draws the font with on the screen (FontMapper), so that a
// template's face ("宋体") shows as this machine draws it in the cells.
class TFontSample : public QFrame
{
public:
    explicit TFontSample(QWidget *parent = nullptr);

    void SetSampleFont(const FontData &font);
    const FontData &SampleFont() const { return m_font; }
    // The face it draws with: FontMapper::ToQFont at the screen's resolution.
    QFont DrawnFont() const;
    QString Text() const { return m_text; }
    void SetText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FontData m_font;
    QString m_text;
};

// The colours a chooser lists and the text it shows for each (and for a
// font's colour that the list lacks). Empty: no colour is offered.
struct TFontColors
{
    QList<TColor> Values;
    std::function<QString(TColor)> NameOf;
};

// The controls of a font chooser, shared by the font dialog and the
// cell-format dialog's font page: face, style and size boxes with their
// lists, strike-out and underline, colour, character set and the sample.
// The faces are those every chooser offers (FontNames::Offered), so a
// template's face is shown and given back by its own name. Choosing from a
// list changes the sample; typing into a box selects the matching list entry
// and leaves the sample alone.
class TFontPanel : public QWidget
{
public:
    explicit TFontPanel(QWidget *parent = nullptr);

    // Fills the colour list; before it is called the panel offers none and
    // leaves a font's colour as it is.
    void SetColors(const TFontColors &colors);
    // Shows font: its name (listed or not), style, size, effects, colour and
    // character set (none selected when the face lacks it).
    void LoadFont(const FontData &font);
    // The font the controls show, as the sample draws it.
    const FontData &SampleFont() const { return m_sample; }

    // A face chosen from the list: the name into its box, the face's sizes
    // and character sets into their lists. The font's character set stays
    // when the face has it, else the face's own script's is chosen (GB2312
    // for a Chinese face).
    void lstFontNameClick();

    // The size typed, when it differs from the loaded one: false (after
    // telling the user, the focus in the size box) for a size that is none.
    bool CheckTypedSize();
    // Writes the choice into font: the name (an empty box keeps it), the
    // styles, the colour (when listed and offered), the character set (when
    // one is selected) and the size (the loaded one, sign and all, while its
    // text is unchanged; else the one CheckTypedSize took).
    void WriteFont(FontData &font) const;

    QLineEdit *edtFontName = nullptr;
    QListWidget *lstFontName = nullptr;
    QLineEdit *edtFontStyle = nullptr;
    QListWidget *lstFontStyle = nullptr;
    QLineEdit *edtFontSize = nullptr;
    QListWidget *lstFontSize = nullptr;
    QGroupBox *grpEffects = nullptr;
    QCheckBox *chkStrikeOut = nullptr;
    QCheckBox *chkUnderline = nullptr;
    QLabel *lblFontColor = nullptr;
    QComboBox *cbbFontColor = nullptr;
    QComboBox *cbbFontCharset = nullptr;
    TFontSample *pnlFontExample = nullptr;

private:
    // The sizes and character sets of the face that draws name; no set
    // chosen.
    void FillFaceLists(const QString &name);
    // The entry of the character-set list a face chosen takes, for a font
    // of that set.
    int CharsetIndexFor(int charset) const;
    void ShowSample();
    int ColorIndex(TColor color) const;

    FontData m_sample;
    FontData m_loaded;
    QString m_loadedSizeText;
    int m_typedSize = 0;
    TFontColors m_colors;
};

// The font dialog of the program: a font chooser with OK and Cancel. OK
// refuses a size that is none; without a change it gives back the font it
// was opened on.
class TFontDialog : public QDialog
{
public:
    explicit TFontDialog(QWidget *parent = nullptr);

    void SetFont(const FontData &font);
    // The font opened on, with the choice written into it after OK.
    const FontData &Font() const { return m_font; }

    void accept() override;

    // Opens a dialog owned by owner on font through the prompts object; on
    // OK writes the choice into font and answers true.
    static bool Execute(QWidget *owner, FontData &font, const TFontColors &colors = {});

    TFontPanel *Panel = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    FontData m_font;
};
