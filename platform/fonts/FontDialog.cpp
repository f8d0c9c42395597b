/*
 * Builds a font chooser from fixed-place controls, paints its sample and wraps it in a modal
 * dialog. LoadFont keeps one copy of the font as loaded and a second that the controls' handlers
 * change and the sample shows. The result is not taken from that second copy: WriteFont reads the
 * controls again, and falls back on the loaded name and size where their texts are unchanged.
 * CheckTypedSize has to run before WriteFont, since it turns the size text into the number
 * written. Colours have to be set before the font is loaded.
 */
#include "platform/fonts/FontDialog.h"

#include "platform/Dpi.h"
#include "platform/Prompts.h"
#include "platform/fonts/DialogFont.h"
#include "platform/fonts/FontMapper.h"
#include "platform/fonts/FontNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextLayout>

#include <algorithm>
#include <cstdlib>

namespace {

// The position is a code shared by the style handler, LoadFont and WriteFont: 1 for italic plus 2
// for bold, so 3 is both. Reordering the names would break all three.
const QStringList &StyleNames()
{
    static const QStringList names{QStringLiteral("常规"), QStringLiteral("倾斜"), QStringLiteral("加粗"),
                                   QStringLiteral("加粗 倾斜")};
    return names;
}

const int ScalableSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Script names and character-set numbers of the writing systems a face has.
struct TCharsetOf
{
    QFontDatabase::WritingSystem System;
    const char *Name;
    int Charset;
};
// The order counts: the character-set box is filled in it, and CharsetIndexFor takes the first
// East Asian entry the face has, so GB2312 goes ahead of Big5, Japanese and Korean.
const TCharsetOf Charsets[] = {
    {QFontDatabase::Latin, "Western", 0},          {QFontDatabase::SimplifiedChinese, "CHINESE_GB2312", 134},
    {QFontDatabase::TraditionalChinese, "Chinese_BIG5", 136}, {QFontDatabase::Japanese, "Japanese", 128},
    {QFontDatabase::Korean, "Hangul", 129},        {QFontDatabase::Greek, "Greek", 161},
    {QFontDatabase::Cyrillic, "Cyrillic", 204},    {QFontDatabase::Hebrew, "Hebrew", 177},
    {QFontDatabase::Arabic, "Arabic", 178},        {QFontDatabase::Thai, "Thai", 222},
    {QFontDatabase::Vietnamese, "Vietnamese", 163}, {QFontDatabase::Symbol, "Symbol", 2},
};

// Places a control at a fixed place of the panel, in pixels: the choosers
// are of one size.
template <class TWidget>
TWidget *Put(QWidget *parent, TWidget *widget, int x, int y, int width, int height)
{
    // The parent takes ownership here. The geometry comes second because setParent moves the
    // widget to the parent's origin.
    widget->setParent(parent);
    widget->setGeometry(x, y, width, height);
    return widget;
}

QLabel *Caption(QWidget *parent, const QString &text, QWidget *buddy, int x, int y, int width)
{
    auto *label = Put(parent, new QLabel(text), x, y, width, 16);
    label->setBuddy(buddy);
    return label;
}

// Runs a list's choice handler for what the user does to the list (a click,
// or moving through it with the keys), not for what the panel selects.
void OnChoice(QListWidget *list, const std::function<void()> &handler)
{
    // A click on the row that is already current changes no row, so it needs this signal. A click
    // that does move the row can run the handler twice, so handlers have to give the same result
    // when repeated.
    QObject::connect(list, &QListWidget::itemClicked, list, [handler] { handler(); });
    QObject::connect(list, &QListWidget::currentRowChanged, list, [list, handler](int row) {
        // The focus test keeps out selections made by code, such as those made while the user
        // types in an edit box. Row -1 means that nothing is selected, and handlers read the
        // current item without a check.
        if (row >= 0 && list->hasFocus())
            handler();
    });
}

} // namespace

QIcon ColorSwatch(TColor color)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(color == clDefault ? Qt::black : ToQColor(ColorToRGB(color)));
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel larger than its size, so 11 by 11 frames all 12
    // by 12 pixels.
    p.drawRect(0, 0, 11, 11);
    return QIcon(pixmap);
}

// --- the sample

TFontSample::TFontSample(QWidget *parent) : QFrame(parent), m_text(QStringLiteral("AaBbYyZz"))
{
    setFrameShape(QFrame::NoFrame);
}

void TFontSample::SetSampleFont(const FontData &font)
{
    m_font = font;
    update();
}

QFont TFontSample::DrawnFont() const
{
    return FontMapper::ToQFont(m_font, ScreenDpi::Y());
}

void TFontSample::SetText(const QString &text)
{
    m_text = text;
    update();
}

void TFontSample::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    const QRect r = contentsRect();
    QPainter p(this);
    p.setClipRect(r);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Laid out as the canvas lays out a cell's text: the CJK symbols in the
    // companion face, the baseline Ascent below the text's top.
    const QFont font = DrawnFont();
    QTextLayout layout(m_text, font);
    QFont companion;
    // The companion's formats go onto the layout before its line is made, so that the line is
    // measured with them.
    if (FontMapper::CjkCompanion(font, companion))
        FontMapper::FormatCjkSymbols(layout, companion);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout.endLayout();
    if (!line.isValid())
        return;
    const FontMapper::TextMetrics metrics = FontMapper::MetricsOf(font);
    // Centres the text by its natural width: 100 wide in a 218 wide area starts 59 from the left.
    // A wider text gets a negative offset and is cut equally at both ends.
    const qreal left = r.left() + (r.width() - line.naturalTextWidth()) / 2;
    const qreal top = r.top() + (r.height() - metrics.Height()) / 2;
    p.setPen(ToQColor(ColorToRGB(m_font.Color == clDefault ? clWindowText : m_font.Color)));
    // The layout puts its baseline line.ascent() below the point given, and a companion face can
    // change that ascent. Taking it off again fixes the baseline at top + Ascent: with Ascent 14
    // and a line ascent of 16, drawing starts at top - 2 and the baseline lies at top + 14.
    layout.draw(&p, QPointF(left, top + metrics.Ascent - line.ascent()));
}

// --- the panel

TFontPanel::TFontPanel(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(454, 272);
    // The edit boxes are made before their captions, because Caption needs the buddy to exist.
    edtFontName = Put(this, new QLineEdit, 8, 24, 200, 22);
    edtFontStyle = Put(this, new QLineEdit, 216, 24, 120, 22);
    edtFontSize = Put(this, new QLineEdit, 344, 24, 102, 22);
    Caption(this, QStringLiteral("字体:"), edtFontName, 8, 6, 200);
    Caption(this, QStringLiteral("字形:"), edtFontStyle, 216, 6, 120);
    Caption(this, QStringLiteral("字号:"), edtFontSize, 344, 6, 102);
    lstFontName = Put(this, new QListWidget, 8, 46, 200, 112);
    for (const FontNames::Face &face : FontNames::Offered()) {
        auto *item = new QListWidgetItem(face.Name);
        item->setData(Qt::UserRole, face.FontType);
        lstFontName->addItem(item);
    }
    lstFontStyle = Put(this, new QListWidget, 216, 46, 120, 112);
    lstFontStyle->addItems(StyleNames());
    lstFontSize = Put(this, new QListWidget, 344, 46, 102, 112);

    grpEffects = Put(this, new QGroupBox(QStringLiteral("效果")), 8, 164, 200, 106);
    chkStrikeOut = Put(grpEffects, new QCheckBox(QStringLiteral("删除线")), 10, 20, 88, 20);
    chkUnderline = Put(grpEffects, new QCheckBox(QStringLiteral("下划线")), 102, 20, 88, 20);
    cbbFontColor = Put(grpEffects, new QComboBox, 10, 68, 180, 24);
    lblFontColor = Caption(grpEffects, QStringLiteral("颜色:"), cbbFontColor, 10, 48, 60);
    // Hidden until SetColors brings a naming function, so a panel without colours shows no empty
    // box.
    lblFontColor->hide();
    cbbFontColor->hide();
    cbbFontCharset = Put(this, new QComboBox, 216, 184, 230, 22);
    Caption(this, QStringLiteral("字符集:"), cbbFontCharset, 216, 166, 120);
    auto *sample = Put(this, new QGroupBox(QStringLiteral("示例")), 216, 212, 230, 58);
    pnlFontExample = Put(sample, new TFontSample, 6, 16, 218, 38);

    OnChoice(lstFontName, [this] { lstFontNameClick(); });
    OnChoice(lstFontStyle, [this] {
        const int index = lstFontStyle->currentRow();
        edtFontStyle->setText(lstFontStyle->currentItem()->text());
        // Clears only bold and italic, so underline and strike-out survive a change of style.
        m_sample.Style &= ~(fsBold | fsItalic);
        if (index == 1 || index == 3)
            m_sample.Style |= fsItalic;
        if (index == 2 || index == 3)
            m_sample.Style |= fsBold;
        ShowSample();
    });
    OnChoice(lstFontSize, [this] {
        edtFontSize->setText(lstFontSize->currentItem()->text());
        // Changes the sample only. The size that WriteFont gives back comes from the box's text,
        // by way of CheckTypedSize.
        if (const std::optional<int> size = TypedFontSize(edtFontSize->text()))
            m_sample.Size = *size;
        ShowSample();
    });
    connect(cbbFontCharset, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 leaves the sample with the set it had, which is how a set missing from the list
        // is kept.
        if (index >= 0)
            m_sample.Charset = quint8(cbbFontCharset->itemData(index).toInt());
    });
    connect(chkStrikeOut, &QCheckBox::toggled, this, [this](bool on) {
        m_sample.Style = on ? (m_sample.Style | fsStrikeOut) : (m_sample.Style & ~fsStrikeOut);
        ShowSample();
    });
    connect(chkUnderline, &QCheckBox::toggled, this, [this](bool on) {
        m_sample.Style = on ? (m_sample.Style | fsUnderline) : (m_sample.Style & ~fsUnderline);
        ShowSample();
    });
    connect(cbbFontColor, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_sample.Color = cbbFontColor->itemData(index).toInt();
        ShowSample();
    });
    // Typing selects the matching list entry, leaving the sample alone.
    const auto follow = [](QLineEdit *edit, QListWidget *list) {
        // textEdited reports the user's typing but not setText, so filling a box from its list
        // does not come back here. The match ignores case, so "arial" finds "Arial"; without a
        // match the list's selection is cleared.
        QObject::connect(edit, &QLineEdit::textEdited, list, [edit, list] {
            const auto found = list->findItems(edit->text().trimmed(), Qt::MatchFixedString);
            list->setCurrentItem(found.isEmpty() ? nullptr : found.first());
            if (!found.isEmpty())
                list->scrollToItem(found.first());
        });
    };
    follow(edtFontName, lstFontName);
    follow(edtFontStyle, lstFontStyle);
    follow(edtFontSize, lstFontSize);
    ShowSample();
}

void TFontPanel::SetColors(const TFontColors &colors)
{
    m_colors = colors;
    cbbFontColor->clear();
    // The naming function decides whether colours are offered, not the list: with a function and
    // no values the box still shows, and LoadFont adds the font's own colour.
    const bool offered = bool(m_colors.NameOf);
    lblFontColor->setVisible(offered);
    cbbFontColor->setVisible(offered);
    if (!offered)
        return;
    for (TColor color : m_colors.Values)
        cbbFontColor->addItem(ColorSwatch(color), m_colors.NameOf(color), color);
    // Selecting here also writes the colour into the sample through the handler, as does the first
    // item added to the empty box. A font loaded earlier therefore loses its colour in the box and
    // has to be loaded again.
    cbbFontColor->setCurrentIndex(ColorIndex(clBlack));
}

int TFontPanel::ColorIndex(TColor color) const
{
    return cbbFontColor->findData(color);
}

void TFontPanel::LoadFont(const FontData &font)
{
    // Kept untouched while the user edits, so that WriteFont can give back the exact name and the
    // size with its sign.
    m_loaded = font;
    m_sample = font;
    edtFontName->setText(font.Name);
    // Bold alone gives 2, italic alone 1, both 3, matching the rows of StyleNames.
    const int style = (font.IsBold() ? 2 : 0) + (font.IsItalic() ? 1 : 0);
    edtFontStyle->setText(StyleNames()[style]);
    lstFontStyle->setCurrentRow(style);
    chkUnderline->setChecked(font.IsUnderline());
    chkStrikeOut->setChecked(font.IsStrikeOut());
    if (m_colors.NameOf) {
        // A colour the list lacks is appended, so that it can be selected and WriteFont returns it
        // unchanged. It stays in the list until SetColors clears it.
        if (ColorIndex(font.Color) < 0)
            cbbFontColor->addItem(ColorSwatch(font.Color), m_colors.NameOf(font.Color), font.Color);
        cbbFontColor->setCurrentIndex(ColorIndex(font.Color));
    }
    // The face's own name stays in its box (a name the list lacks, or spelt
    // in another case, is given back as it is); the list shows its entry.
    const auto found = lstFontName->findItems(font.Name.trimmed(), Qt::MatchFixedString);
    lstFontName->setCurrentItem(found.isEmpty() ? nullptr : found.first());
    if (!found.isEmpty())
        lstFontName->scrollToItem(found.first(), QAbstractItemView::PositionAtTop);
    // Has to come before the character set and the size are selected, because it empties and
    // refills both lists.
    FillFaceLists(font.Name);
    // A character set the face lacks (the default one) stays unchosen, so
    // that it is kept.
    int charset = -1;
    for (int i = 0; i < cbbFontCharset->count() && charset < 0; ++i)
        if (cbbFontCharset->itemData(i).toInt() == font.Charset)
            charset = i;
    cbbFontCharset->setCurrentIndex(charset);
    // A size kept as a cell height (negative) shows as its number of points.
    m_loadedSizeText = QString::number(std::abs(font.Size));
    edtFontSize->setText(m_loadedSizeText);
    const auto size = lstFontSize->findItems(m_loadedSizeText, Qt::MatchFixedString);
    lstFontSize->setCurrentItem(size.isEmpty() ? nullptr : size.first());
    // Starts as the loaded size, sign included: a Size of -12 shows as "12" but is held here as
    // -12.
    m_typedSize = font.Size;
    // Setting the controls above runs their handlers, which write into the sample; this makes it
    // exactly the loaded font again.
    m_sample = font;
    ShowSample();
}

void TFontPanel::lstFontNameClick()
{
    QListWidgetItem *item = lstFontName->currentItem();
    if (!item)
        return;
    const QString face = item->text();
    edtFontName->setText(face);
    // The set the font had, before the lists of the face replace it.
    const int charset = m_sample.Charset;
    // Rebuilding the size list drops its selection, but the size box and the sample's size stay as
    // they were.
    FillFaceLists(face);
    // FillFaceLists left the box at -1, so any entry chosen now is a change and its handler stores
    // the set in the sample before ShowSample.
    cbbFontCharset->setCurrentIndex(CharsetIndexFor(charset));
    m_sample.Name = face;
    ShowSample();
}

int TFontPanel::CharsetIndexFor(int charset) const
{
    // The current set wins when the face has it: 204 stays 204 on a face with Cyrillic. The
    // default set 1 is not in the table, so it goes on to the choices below.
    const int kept = cbbFontCharset->findData(charset);
    if (kept >= 0)
        return kept;
    // The face's own script: the East Asian set of a Chinese face (which
    // has Western too), GB2312 first; else the first it has.
    for (const TCharsetOf &east : Charsets) {
        const bool eastAsian = east.System == QFontDatabase::SimplifiedChinese ||
                               east.System == QFontDatabase::TraditionalChinese ||
                               east.System == QFontDatabase::Japanese || east.System == QFontDatabase::Korean;
        // findData gives -1 for a set the face lacks. Coming from set 1, a face with Western and
        // GB2312 gets GB2312, while one with Western and Greek falls through to entry 0, Western.
        if (const int own = cbbFontCharset->findData(east.Charset); eastAsian && own >= 0)
            return own;
    }
    return cbbFontCharset->count() > 0 ? 0 : -1;
}

void TFontPanel::FillFaceLists(const QString &name)
{
    // A template's face has the sizes and scripts of the family that draws it.
    const QString family = FontMapper::FamilyFor(name);
    lstFontSize->clear();
    // A scalable face can be drawn at any size, so it gets the common ones; other faces list just
    // the sizes they come in.
    if (QFontDatabase::isSmoothlyScalable(family) || QFontDatabase::isScalable(family)) {
        for (int size : ScalableSizes)
            lstFontSize->addItem(QString::number(size));
    } else {
        QList<int> sizes = QFontDatabase::pointSizes(family);
        // unique drops only equal neighbours, so the sort has to come first: 12, 9, 12 becomes 9,
        // 12.
        std::sort(sizes.begin(), sizes.end());
        sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
        for (int size : sizes)
            lstFontSize->addItem(QString::number(size));
    }
    // Filled quietly: which set is chosen is for the caller to say.
    const QSignalBlocker quiet(cbbFontCharset);
    // Adding the first item to an empty combo box selects it. Without the blocker the handler
    // would then overwrite the sample's character set, which lstFontNameClick and LoadFont still
    // rely on.
    cbbFontCharset->clear();
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    for (const TCharsetOf &charset : Charsets)
        if (systems.contains(charset.System))
            cbbFontCharset->addItem(QLatin1String(charset.Name), charset.Charset);
    cbbFontCharset->setCurrentIndex(-1);
}

void TFontPanel::ShowSample()
{
    pnlFontExample->SetSampleFont(m_sample);
}

bool TFontPanel::CheckTypedSize()
{
    const QString text = edtFontSize->text();
    // An unchanged text passes without parsing, so a size that TypedFontSize would refuse or alter
    // is kept. With -12 loaded, "12" gives -12 again, even when typed anew; "7.5" goes on to the
    // parser and gives 8.
    if (text == m_loadedSizeText) {
        m_typedSize = m_loaded.Size;
        return true;
    }
    const std::optional<int> size = TypedFontSize(text);
    if (!size) {
        CurrentPrompts().MessageBox(window(), FontSizeRefusal(text), QStringLiteral("提示"),
                                    MB_OK | MB_ICONINFORMATION);
        edtFontSize->setFocus();
        // The refused text stays, selected, so that the next key typed replaces it.
        edtFontSize->selectAll();
        return false;
    }
    m_typedSize = *size;
    return true;
}

// Fields without a control here, such as Pitch and Orientation, keep what font already holds, so
// the caller passes in the font that was loaded.
void TFontPanel::WriteFont(FontData &font) const
{
    const QString name = edtFontName->text().trimmed();
    if (!name.isEmpty())
        font.Name = name == m_loaded.Name.trimmed() ? m_loaded.Name : name;
    const int style = lstFontStyle->currentRow();
    // Replaces all four style flags. With no style row selected (-1), neither bold nor italic is
    // set.
    font.Style = (style == 1 || style == 3 ? fsItalic : 0) | (style == 2 || style == 3 ? fsBold : 0) |
                 (chkUnderline->isChecked() ? fsUnderline : 0) | (chkStrikeOut->isChecked() ? fsStrikeOut : 0);
    if (m_colors.NameOf && cbbFontColor->currentIndex() >= 0)
        font.Color = cbbFontColor->currentData().toInt();
    if (cbbFontCharset->currentIndex() >= 0)
        font.Charset = quint8(cbbFontCharset->currentData().toInt());
    // m_typedSize follows the box only when CheckTypedSize runs, so a size typed since then would
    // not be written.
    font.Size = edtFontSize->text() == m_loadedSizeText ? m_loaded.Size : m_typedSize;
}

// --- the dialog

TFontDialog::TFontDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("字体"));
    ApplyDialogFont(*this, DialogFont(QStringLiteral("宋体"), QStringLiteral("9")));
    Panel = Put(this, new TFontPanel, 6, 6, 454, 272);
    btnOK = Put(this, new QPushButton(QStringLiteral("确定")), 288, 286, 75, 25);
    btnCancel = Put(this, new QPushButton(QStringLiteral("取消")), 377, 286, 75, 25);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The panel's width of 454 plus a margin of 6 on either side makes 466.
    setFixedSize(466, 320);
    // Loads the default font, so the controls are filled even before a caller sets one.
    SetFont(m_font);
}

void TFontDialog::SetFont(const FontData &font)
{
    m_font = font;
    Panel->LoadFont(font);
}

void TFontDialog::accept()
{
    // A refused size returns before anything is written, so the dialog stays open and m_font is
    // unchanged.
    if (!Panel->CheckTypedSize())
        return;
    Panel->WriteFont(m_font);
    QDialog::accept();
}

bool TFontDialog::Execute(QWidget *owner, FontData &font, const TFontColors &colors)
{
    TFontDialog dialog(owner);
    // Has to precede SetFont, which selects the font's colour only when a naming function is set.
    // The other way round black would be left selected where the list has it, and OK would write
    // it into the font.
    dialog.Panel->SetColors(colors);
    dialog.SetFont(font);
    // Any result but Accepted leaves the caller's font as it was.
    if (CurrentPrompts().ExecDialog(dialog) != QDialog::Accepted)
        return false;
    font = dialog.Font();
    return true;
}
