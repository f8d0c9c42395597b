/*
 * Edits the format of cells or columns in a dialog of seven tab pages. The constructor builds the
 * pages; EditCell or EditColumn then records the target and loads its values into the controls,
 * and ShowModal runs the dialog. The controls hold the state between loading and OK: btnOKClick
 * has ApplyCell or ApplyColumn read them back for the target or for the grid's selection, inside
 * one update bracket. Rows of the cell type list and indexes of the alignment and style boxes are
 * the stored enum values, so the order of those entries must match the enums.
 */
#include "designer/pages/EntityStyleForm.h"

#include "designer/pages/PageValues.h"
#include "designer/pages/PickListPictures.h"
#include "inspector/ColorForm.h"
#include "inspector/ColorNames.h"
#include "model/CellInfo.h"
#include "model/VorColumn.h"
#include "platform/Exception.h"
#include "platform/fonts/FontDialog.h"
#include "platform/text/NumberText.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>

namespace {

// The up-down with its edit box: the edit is the box's own line edit.
class TUpDown : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;
    // lineEdit() is protected in Qt's spin boxes; the subclass exists to hand it out.
    QLineEdit *Edit() const { return lineEdit(); }
};

// The order is fixed: a row of the list indexes ClassValueTypes, and the sample code tests row
// ranges (1 currency, 2 to 4 whole numbers, 5 to 7 decimals). A new entry needs its value type at
// the same place and those tests adjusted.
const QStringList ClassNames{QStringLiteral("常规"),   QStringLiteral("货币"),     QStringLiteral("整数"),
                             QStringLiteral("正整数"), QStringLiteral("负整数"),   QStringLiteral("浮点数"),
                             QStringLiteral("正浮点数"), QStringLiteral("负浮点数")};
// The stored value type of each number-page entry.
constexpr int ClassValueTypes[] = {vtString, vtCurrency, vtInteger, vtWord, vtNegInt, vtFloat, vtPosFloat, vtNegFloat};

// Places a control on its page at a fixed place, in the dialog's pixels:
// the dialog is of one size, and its pages keep their places whatever the
// chosen entries show.
template <class TWidget>
TWidget *Put(QWidget *parent, TWidget *widget, int x, int y, int width, int height)
{
    // The parent owns the widget from here on, so the builders never delete what they place.
    widget->setParent(parent);
    widget->setGeometry(x, y, width, height);
    return widget;
}

// A label that names the control its mnemonic ("(&C)") moves to.
QLabel *Caption(QWidget *parent, const QString &text, QWidget *buddy, int x, int y, int width)
{
    auto *label = Put(parent, new QLabel(text), x, y, width, 16);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

// Makes a list whose index is the stored alignment: ApplyCell and ApplyColumn cast it straight to
// TAlignment or TVerAlignment, and LoadCommon selects by the same number. Reordering the entries
// would change what is written to the sheet.
QComboBox *AlignBox(bool vertical)
{
    auto *box = new QComboBox;
    if (vertical)
        box->addItems({QStringLiteral("靠上"), QStringLiteral("靠下"), QStringLiteral("居中")});
    else
        box->addItems({QStringLiteral("靠左"), QStringLiteral("靠右"), QStringLiteral("居中")});
    return box;
}

// Fills the list with each known colour and its swatch. The choice is read back as text through
// ColorFromName, so the entries may be reordered as long as the default index below follows.
QComboBox *ColorBox()
{
    auto *box = new QComboBox;
    for (int i = 0; i < ColorNames::Count; ++i)
        box->addItem(ColorSwatch(ColorNames::ValueAt(i)), ColorNames::NameAt(i));
    box->setCurrentIndex(1); // clBlack
    return box;
}

// Pairs each style name with its picture. The position of a name is the style number that the
// frame samples and the brush setting store, so the caller's list must be in enum order.
QComboBox *StyleBox(const QStringList &names)
{
    auto *box = new QComboBox;
    for (const QString &name : names) {
        const QImage picture = PickListPictures::Picture(name);
        box->addItem(QIcon(QPixmap::fromImage(picture)), name);
    }
    box->setCurrentIndex(0);
    return box;
}

bool IsNumberText(const QString &text, double &value)
{
    return TryStrToFloat(text.trimmed(), value);
}

// Removes trailing zeros after a decimal point, and the point when no digit
// is left behind it.
void TrimZeros(QString &text)
{
    // Without a point the zeros count: "100" must not shrink to "1".
    if (!text.contains(QLatin1Char('.')))
        return;
    // The loop stops at the point at the latest, so the text cannot run empty: "12345.200" becomes
    // "12345.2", while "5.00" becomes "5." and loses the point below.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
}

} // namespace

// --- TLine

TLine::TLine(QWidget *parent) : QWidget(parent)
{
    resize(3, 50);
}

void TLine::SetLineColor(TColor color)
{
    m_lineColor = color;
    update();
}

void TLine::SetLineStyle(quint8 style)
{
    m_lineStyle = style;
    update();
}

void TLine::SetHorizontal(bool horizontal)
{
    m_horizontal = horizontal;
    update();
}

void TLine::SetBackColor(TColor color)
{
    m_backColor = color;
    update();
}

// The thickness is kept nowhere but in the widget's size: width for an upright line, height for a
// level one. SetHorizontal must therefore come first, and ApplyCell reads the same dimension back
// as the frame width.
void TLine::SetThickness(int pixels)
{
    if (m_horizontal)
        resize(width(), pixels);
    else
        resize(pixels, height());
}

void TLine::paintEvent(QPaintEvent *)
{
    // Indexed by the stored style number. Entry 5 draws no line, so only the back colour shows;
    // entry 6 is solid and also serves any higher number, through the qMin below.
    static const Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
    QPainter p(this);
    p.fillRect(rect(), ToQColor(m_backColor));
    p.setPen(QPen(ToQColor(m_lineColor), 1, styles[qMin<int>(m_lineStyle, 6)], Qt::FlatCap));
    // A thick line is drawn as up to three one-pixel lines side by side instead of with a wide
    // pen. Qt measures dash patterns in pen widths, so the pattern keeps its length at every
    // thickness.
    const int lines = qMin(3, m_horizontal ? height() : width());
    for (int i = 0; i < lines; ++i) {
        if (m_horizontal)
            p.drawLine(0, i, width() - 1, i);
        else
            p.drawLine(i, 0, i, height() - 1);
    }
}

void TLine::mousePressEvent(QMouseEvent *event)
{
    if (OnPress)
        OnPress(this);
    // The press must end here. Passed on to the sample box, it would reach imgFrameMouseDown,
    // which would find the line just hidden by OnPress and show it again.
    event->accept();
}

// --- the dialog

namespace {

// The cell picture of the frame page, with its sample lines over it; a
// press outside the lines goes to the dialog.
class TSampleBox : public QWidget
{
public:
    // The fixed size goes with SampleRects and ZoneOf, whose coordinates hold for a box of 150 x
    // 90 only.
    explicit TSampleBox(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(150, 90); }
    std::function<void(QPoint)> OnPress;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(0xE0, 0xE0, 0xE0));
        // Steps of 30 and 18 pixels divide the box into five columns and five rows of pale cells.
        for (int x = 0; x < width(); x += 30)
            p.drawLine(x, 0, x, height());
        for (int y = 0; y < height(); y += 18)
            p.drawLine(0, y, width(), y);
        p.setPen(Qt::black);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("文本"));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (OnPress)
            OnPress(event->position().toPoint());
    }
};

// Where the samples lie in a 150 x 90 box: left, top, right, bottom.
const QRect SampleRects[4] = {QRect(20, 10, 3, 70), QRect(20, 10, 110, 3), QRect(127, 10, 3, 70),
                              QRect(20, 77, 110, 3)};

// The zone of a press, tested left, right, top, bottom; -1 outside.
int ZoneOf(QPoint pos)
{
    // The returned number is the side index used throughout the frame page: 0 left, 1 top, 2
    // right, 3 bottom. SampleRects, LineSamples and SampleOf follow the same order.
    const QRect &left = SampleRects[0], &right = SampleRects[2], &top = SampleRects[1], &bottom = SampleRects[3];
    // Zones are wider than the three-pixel lines to make them easy to hit: the left one covers x 0
    // to 30 and y 10 to 79. Zones overlap at the corners, where the earlier test wins: (25, 15)
    // lies in both the left and the top zone and gives 0.
    if (pos.y() >= left.top() && pos.y() <= left.bottom() && pos.x() >= 0 && pos.x() <= left.left() + 10)
        return 0;
    // Reaches ten pixels to either side of the line's left edge, x 117 to 137. A press at (120,
    // 12) is thus the right side, although the top zone holds it too.
    if (pos.y() >= right.top() && pos.y() <= right.bottom() && qAbs(pos.x() - right.left()) <= 10)
        return 2;
    if (pos.x() >= top.left() && pos.x() <= top.right() && pos.y() >= 0 && pos.y() <= top.top() + 10)
        return 1;
    if (pos.x() >= bottom.left() && pos.x() <= bottom.right() && qAbs(pos.y() - bottom.top()) <= 10)
        return 3;
    return -1;
}

} // namespace

TfrmEntityStyle::TfrmEntityStyle(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("单元格格式"));
    QFont dialogFont(QStringLiteral("宋体"));
    dialogFont.setPointSize(9);
    setFont(dialogFont);

    // A fixed dialog: the client area is 474 x 352 pixels, the pages above
    // the two buttons.
    setFixedSize(474, 352);
    PageControl = Put(this, new QTabWidget, 6, 6, 462, 306);
    // The build order is the tab order. btnOKClick opens the font page by its index 2, so a page
    // put in before it would need that number changed.
    BuildNumberPage();
    BuildAlignPage();
    BuildFontPage();
    BuildFramePage();
    BuildPatternPage();
    BuildInputPage();
    BuildProtectPage();
    PageControl->setCurrentIndex(0);

    btnOK = Put(this, new QPushButton(QStringLiteral("确定")), 310, 320, 75, 25);
    btnOK->setDefault(true);
    btnCancel = Put(this, new QPushButton(QStringLiteral("取消")), 393, 320, 75, 25);
    // OK does not accept directly: btnOKClick closes the dialog itself once the typed font size
    // has passed. Cancel only rejects, and as nothing is written before OK, the sheet stays as it
    // was.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The list signals only when its row changes, so the handlers are also called by hand. That
    // leaves both pages in step with their first entry whatever the list had selected before.
    lstClass->setCurrentRow(0);
    lstClassClick();
    lstCellType->setCurrentRow(0);
    lstCellTypeClick();
}

TfrmEntityStyle::~TfrmEntityStyle() = default;

// Runs the dialog through the prompts object, as the other dialogs here are, and returns the
// result that btnOKClick or reject has set.
int TfrmEntityStyle::ShowModal()
{
    return CurrentPrompts().ExecDialog(*this);
}

void TfrmEntityStyle::BuildNumberPage()
{
    auto *page = new QWidget;
    lstClass = Put(page, new QListWidget, 8, 26, 150, 244);
    lstClass->addItems(ClassNames);
    Caption(page, QStringLiteral("分类(&C):"), lstClass, 8, 8, 150);
    auto *example = Put(page, new QGroupBox(QStringLiteral("示例")), 170, 20, 276, 60);
    lblClassExample = Put(example, new QLabel, 12, 24, 200, 24);
    imgCurrency = Put(example, new QLabel(QStringLiteral("¥")), 220, 22, 40, 28);
    imgCurrency->setAlignment(Qt::AlignCenter);
    imgCurrency->hide();

    // Two option pages share one place: index 0 for whole numbers, index 1 for decimals.
    // lstClassClick picks the page, and ApplyCell and ApplyColumn look at the index to decide
    // which options to write.
    nbkClass = Put(page, new QStackedWidget, 170, 90, 276, 120);
    auto *integerPage = new QWidget;
    chkThousandSept = Put(integerPage, new QCheckBox(QStringLiteral("使用千位分隔符(,)")), 8, 8, 260, 20);
    auto *decimalPage = new QWidget;
    auto *upDown = Put(decimalPage, new TUpDown, 80, 6, 60, 22);
    // More places can be chosen here than the sample formats with separators, which
    // FormatNumberSample limits to 18.
    upDown->setRange(0, 255);
    udDigits = upDown;
    edtDigits = upDown->Edit();
    Caption(decimalPage, QStringLiteral("小数位数:"), udDigits, 8, 9, 70);
    chkFloatThousand = Put(decimalPage, new QCheckBox(QStringLiteral("使用千位分隔符(,)")), 8, 40, 260, 20);
    chkTrimZero = Put(decimalPage, new QCheckBox(QStringLiteral("自动去掉小数点后面的0")), 8, 66, 260, 20);
    nbkClass->addWidget(integerPage);
    nbkClass->addWidget(decimalPage);
    nbkClass->hide();
    PageControl->addTab(page, QStringLiteral("数字"));

    // Connected last, because lstClassClick touches the example label, the currency picture and
    // both option pages. Every option leads to the same handler, which recomputes the sample from
    // the current state of all controls.
    connect(lstClass, &QListWidget::currentRowChanged, this, [this] { lstClassClick(); });
    for (QCheckBox *box : {chkThousandSept, chkFloatThousand, chkTrimZero})
        connect(box, &QCheckBox::toggled, this, [this] { lstClassClick(); });
    connect(udDigits, &QSpinBox::valueChanged, this, [this] { lstClassClick(); });
}

void TfrmEntityStyle::BuildAlignPage()
{
    auto *page = new QWidget;
    // Two alignment lists in a group at (x, 6).
    auto alignGroup = [page](const QString &title, int x, QComboBox *&horz, QComboBox *&vert) {
        // The boxes are handed back through the references, so one lambda fills the members for
        // both the text and the picture group.
        auto *group = Put(page, new QGroupBox(title), x, 6, 216, 80);
        horz = Put(group, AlignBox(false), 78, 20, 126, 22);
        vert = Put(group, AlignBox(true), 78, 48, 126, 22);
        Caption(group, QStringLiteral("水平对齐:"), horz, 10, 23, 66);
        Caption(group, QStringLiteral("垂直对齐:"), vert, 10, 51, 66);
    };
    alignGroup(QStringLiteral("文本对齐方式"), 8, cbbTextHorzAlign, cbbTextVertAlign);
    alignGroup(QStringLiteral("图像对齐方式"), 232, cbbGraphHorzAlign, cbbGraphVertAlign);

    const QStringList marginCaptions{QStringLiteral("左边距:"), QStringLiteral("右边距:"), QStringLiteral("上边距:"),
                                     QStringLiteral("下边距:")};
    // Left and right on the first line, top and bottom on the second.
    auto margins = [&](std::array<QSpinBox *, 4> &spins, QWidget *group) {
        // Index order is left, right, top, bottom, the order in which LoadFromCell and EditColumn
        // pass the margins and ApplyCell writes them. The remainder picks the column and the
        // quotient the line: i = 2 (top) lands at x 10, y 48, and i = 3 (bottom) at x 112, y 48.
        for (int i = 0; i < 4; ++i) {
            const int x = 10 + (i % 2) * 102;
            const int y = 20 + (i / 2) * 28;
            spins[size_t(i)] = Put(group, new QSpinBox, x + 48, y, 48, 22);
            spins[size_t(i)]->setRange(-10000, 10000);
            Caption(group, marginCaptions[i], spins[size_t(i)], x, y + 3, 48);
        }
    };
    auto *control = Put(page, new QGroupBox(QStringLiteral("文本控制")), 8, 92, 216, 178);
    margins(udTextMargin, control);
    chkWordWrap = Put(control, new QCheckBox(QStringLiteral("自动换行")), 10, 84, 196, 20);
    chkVerticalText = Put(control, new QCheckBox(QStringLiteral("垂直输出")), 10, 110, 196, 20);
    chkScaleFont = Put(control, new QCheckBox(QStringLiteral("缩小字体填充")), 10, 136, 196, 20);
    auto *graphControl = Put(page, new QGroupBox(QStringLiteral("图像控制")), 232, 92, 216, 84);
    margins(udGraphMargin, graphControl);
    PageControl->addTab(page, QStringLiteral("对齐"));

    // clicked answers to the user only, not to setChecked. Loading therefore does not run the
    // exclusion through this connection, and LoadCommon calls ExclusiveCheck itself.
    for (QCheckBox *box : {chkWordWrap, chkVerticalText, chkScaleFont})
        connect(box, &QCheckBox::clicked, this, [this, box] { ExclusiveCheck(box); });
}

// Clears the two boxes other than the given one, whose own state is left alone. At most one of the
// three stays ticked, and none is allowed: unticking the only ticked box leaves all three clear.
void TfrmEntityStyle::ExclusiveCheck(QCheckBox *ticked)
{
    // A call that comes in while another one is changing the boxes returns at once, so the boxes
    // cannot clear each other in turn.
    if (m_checkGuard)
        return;
    m_checkGuard = true;
    for (QCheckBox *box : {chkWordWrap, chkVerticalText, chkScaleFont})
        if (box != ticked)
            box->setChecked(false);
    m_checkGuard = false;
}

void TfrmEntityStyle::BuildFontPage()
{
    // The font chooser of the font dialog, with the colour identifiers of
    // the sheet's colour lists.
    FontPanel = new TFontPanel;
    FontPanel->SetColors({ColorNames::Values(), ColorNames::ColorText});
    // The members from here on point at controls inside the panel; the dialog has no second set.
    // Loading, checking and writing the font all go through the panel, so both views show the same
    // state.
    edtFontName = FontPanel->edtFontName;
    lstFontName = FontPanel->lstFontName;
    edtFontStyle = FontPanel->edtFontStyle;
    lstFontStyle = FontPanel->lstFontStyle;
    edtFontSize = FontPanel->edtFontSize;
    lstFontSize = FontPanel->lstFontSize;
    chkStrikeOut = FontPanel->chkStrikeOut;
    chkUnderline = FontPanel->chkUnderline;
    cbbFontColor = FontPanel->cbbFontColor;
    cbbFontCharset = FontPanel->cbbFontCharset;
    pnlFontExample = FontPanel->pnlFontExample;
    PageControl->addTab(FontPanel, QStringLiteral("字体"));
}

void TfrmEntityStyle::lstFontNameClick()
{
    FontPanel->lstFontNameClick();
}

// Builds two groups with a sample picture each: cell lines on the left, which are only on or off,
// and frames on the right, which also have a style, width and colour. Whether a sample is visible
// is itself the setting; no separate flag is kept.
void TfrmEntityStyle::BuildFramePage()
{
    FramePage = new QWidget;
    auto *lines = Put(FramePage, new QGroupBox(QStringLiteral("边线")), 8, 6, 216, 150);
    auto *lineBox = Put(lines, new TSampleBox, 33, 20, 150, 90);
    imgLine = lineBox;
    for (int side = 0; side < 4; ++side) {
        auto *sample = new QWidget(lineBox);
        sample->setGeometry(SampleRects[side]);
        // A plain QWidget paints no background of its own; with auto fill it shows the palette's
        // window colour, the grey set below.
        sample->setAutoFillBackground(true);
        QPalette palette = sample->palette();
        palette.setColor(QPalette::Window, Qt::gray);
        sample->setPalette(palette);
        // The sample receives the press but, being a plain QWidget, ignores it, so Qt passes it to
        // the box with the position converted. A press on a line thus toggles it through
        // imgLineMouseDown like a press beside it.
        sample->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        LineSamples[side] = sample;
    }
    lineBox->OnPress = [this](QPoint pos) { imgLineMouseDown(pos); };
    const char *lineCaptions[] = {"全部", "上", "下", "左", "右", "无"};
    for (int i = 0; i < 6; ++i) {
        auto *button = Put(lines, new QPushButton(QString::fromUtf8(lineCaptions[i])), 10 + 33 * i, 116, 31, 24);
        connect(button, &QPushButton::clicked, this, [this, i] {
            // Turns the button's place into a side index, since the captions run all, top, bottom,
            // left, right, none: button 2 (bottom) gives side 3. The values -1 and -2 stand for
            // all and none.
            static const int sideOf[] = {-1, 1, 3, 0, 2, -2};
            const int side = sideOf[i];
            for (int s = 0; s < 4; ++s) {
                if (side == -1)
                    LineSamples[s]->show();
                else if (side == -2)
                    LineSamples[s]->hide();
            }
            if (side >= 0)
                LineSamples[side]->show();
        });
    }

    auto *frames = Put(FramePage, new QGroupBox(QStringLiteral("边框")), 232, 6, 216, 264);
    auto *frameBox = Put(frames, new TSampleBox, 33, 20, 150, 90);
    imgFrame = frameBox;
    // Created before the loop below, because SampleOf hands out these four members by side index.
    LeftFrameLine = new TLine(frameBox);
    TopFrameLine = new TLine(frameBox);
    RightFrameLine = new TLine(frameBox);
    BottomFrameLine = new TLine(frameBox);
    for (int side = 0; side < 4; ++side) {
        TLine *sample = SampleOf(side);
        // The direction must be known before any SetThickness call, which would otherwise resize
        // the wrong dimension.
        sample->SetHorizontal(side == 1 || side == 3);
        sample->setGeometry(SampleRects[side]);
        sample->SetBackColor(0xFFFFFF);
        // A press on the line itself hides it. Showing it again takes a press in its zone of the
        // box, or a button.
        sample->OnPress = [](TLine *line) { line->hide(); };
    }
    frameBox->OnPress = [this](QPoint pos) { imgFrameMouseDown(pos); };
    const char *frameCaptions[] = {"全部", "上", "下", "左", "右", "无"};
    for (int i = 0; i < 6; ++i) {
        auto *button = Put(frames, new QPushButton(QString::fromUtf8(frameCaptions[i])), 10 + 33 * i, 116, 31, 24);
        connect(button, &QPushButton::clicked, this, [this, i] {
            static const int sideOf[] = {-1, 1, 3, 0, 2, -2};
            const int side = sideOf[i];
            // The buttons set rather than toggle: a side that is already visible takes on the
            // style, width and colour now chosen. Only the none button hides lines.
            if (side == -1) {
                for (int s : {0, 2, 1, 3})
                    ShowFrameLine(SampleOf(s));
            } else if (side == -2) {
                for (int s = 0; s < 4; ++s)
                    SampleOf(s)->hide();
            } else {
                ShowFrameLine(SampleOf(side));
            }
        });
    }
    cbbFrameStyle = Put(frames, StyleBox(PageValues::PenStyleNames()), 56, 150, 150, 24);
    Caption(frames, QStringLiteral("样式:"), cbbFrameStyle, 10, 154, 44);
    udFrameWidth = Put(frames, new QSpinBox, 56, 184, 60, 22);
    // Three is the most that TLine draws, and LoadFromCell limits stored widths to the same range.
    udFrameWidth->setRange(1, 3);
    udFrameWidth->setValue(1);
    Caption(frames, QStringLiteral("宽度:"), udFrameWidth, 10, 187, 44);
    cbbFrameColor = Put(frames, ColorBox(), 56, 216, 150, 24);
    Caption(frames, QStringLiteral("颜色:"), cbbFrameColor, 10, 220, 44);
    PageControl->addTab(FramePage, QStringLiteral("边框"));
}

// Maps a side index to its frame sample. Anything but 0, 1 or 2 gives the bottom line, so callers
// must pass 0 to 3 and test ZoneOf's -1 beforehand.
TLine *TfrmEntityStyle::SampleOf(int side) const
{
    switch (side) {
    case 0:
        return LeftFrameLine;
    case 1:
        return TopFrameLine;
    case 2:
        return RightFrameLine;
    default:
        return BottomFrameLine;
    }
}

void TfrmEntityStyle::imgLineMouseDown(QPoint pos)
{
    const int side = ZoneOf(pos);
    // isVisibleTo asks whether the sample is switched on within its box, regardless of whether the
    // box itself is on screen.
    if (side >= 0)
        LineSamples[side]->setVisible(!LineSamples[side]->isVisibleTo(imgLine));
}

void TfrmEntityStyle::imgFrameMouseDown(QPoint pos)
{
    const int side = ZoneOf(pos);
    if (side >= 0)
        ToggleFrameLine(SampleOf(side));
}

// Gives the sample the chosen width, style and colour and shows it. These properties are the frame
// settings until OK, when ApplyCell reads them off the sample.
void TfrmEntityStyle::ShowFrameLine(TLine *sample)
{
    sample->SetThickness(udFrameWidth->value());
    // An empty selection has index -1 and counts as the first style; without the qMax the cast
    // would turn it into 255.
    sample->SetLineStyle(quint8(qMax(0, cbbFrameStyle->currentIndex())));
    sample->SetLineColor(ColorFromName(cbbFrameColor->currentText()));
    // The back colour only fills the gaps of a broken line in the sample; it is not written to the
    // cell.
    sample->SetBackColor(clWindow);
    sample->show();
}

void TfrmEntityStyle::ToggleFrameLine(TLine *sample)
{
    // A hidden line comes back with the settings chosen now, not with those it had before. To
    // restyle a visible line in the picture, press it twice or use its button.
    if (!sample->isVisibleTo(imgFrame)) {
        sample->SetThickness(udFrameWidth->value());
        sample->SetLineStyle(quint8(qMax(0, cbbFrameStyle->currentIndex())));
        sample->SetLineColor(ColorFromName(cbbFrameColor->currentText()));
        sample->SetBackColor(0xFFFFFF);
        sample->show();
    } else {
        // Hiding keeps size, style and colour in the sample, and ApplyCell writes them along with
        // the frame switched off.
        sample->hide();
    }
}

void TfrmEntityStyle::SetSwatchPicture(QToolButton *button, TColor color)
{
    // Palette swatches use their position in Swatches as picture index, the custom button uses 40.
    // The search goes by pointer, so a swatch must be stored in Swatches before its picture is
    // set.
    const int index = button == btnCustom ? 40 : int(std::find(Swatches.begin(), Swatches.end(), button) - Swatches.begin());
    QImage &picture = m_swatchPictures[size_t(index)];
    // The first call lays down a 14 x 14 picture in the button colour; later calls repaint just
    // the inner 10 x 10 square. Its first pixel, (2, 2), is where the other methods read the
    // swatch's colour back, so the margin must not grow without them.
    if (picture.isNull()) {
        picture = QImage(14, 14, QImage::Format_RGB32);
        picture.fill(ToQColor(clBtnFace));
    }
    QPainter p(&picture);
    // The colour of a system colour is its RGB value of this moment.
    p.fillRect(QRect(2, 2, 10, 10), QColor::fromRgb(ToQColor(ColorToRGB(color)).rgb()));
    // Painting has to be finished before the picture is copied into the icon.
    p.end();
    button->setIcon(QIcon(QPixmap::fromImage(picture)));
}

void TfrmEntityStyle::BuildPatternPage()
{
    auto *page = new QWidget;
    auto *shading = Put(page, new QGroupBox(QStringLiteral("单元格底纹")), 8, 6, 216, 210);
    Put(shading, new QLabel(QStringLiteral("颜色:")), 10, 20, 60, 16);
    m_swatchGroup = new QButtonGroup(this);
    // With an exclusive group, checking one swatch releases the one checked before. The code
    // therefore only ever checks buttons and never clears the rest.
    m_swatchGroup->setExclusive(true);
    for (int row = 0; row < TfrmColor::Rows; ++row)
        for (int col = 0; col < TfrmColor::Columns; ++col) {
            auto *button = Put(shading, new QToolButton, 10 + 24 * col, 40 + 24 * row, 22, 22);
            button->setCheckable(true);
            // Stored before SetSwatchPicture runs, which looks the button up in Swatches to find
            // its picture.
            Swatches[size_t(row * TfrmColor::Columns + col)] = button;
            SetSwatchPicture(button, TfrmColor::PaletteColor(row, col));
            m_swatchGroup->addButton(button);
        }
    btnCustom = Put(shading, new QToolButton, 10, 40 + 24 * TfrmColor::Rows + 6, 22, 22);
    btnCustom->setCheckable(true);
    btnCustom->setToolTip(QStringLiteral("自定义"));
    SetSwatchPicture(btnCustom, 0xFFFFFF);
    m_swatchGroup->addButton(btnCustom);
    // The custom button was just painted white too and is left out, so only a white swatch of the
    // palette can become the starting choice.
    PressSwatchOfColor(0xFFFFFF, btnCustom);

    cbbBrushStyle = Put(page, StyleBox(PageValues::BrushStyleNames()), 232, 44, 180, 24);
    Caption(page, QStringLiteral("图案:"), cbbBrushStyle, 232, 24, 60);
    PageControl->addTab(page, QStringLiteral("图案"));

    // pressed comes before the click changes any check mark, so the swatch that was down can still
    // be recorded here. By the time clicked runs, the exclusive group has already moved the mark
    // to the custom button.
    connect(btnCustom, &QToolButton::pressed, this, [this] {
        for (size_t i = 0; i < Swatches.size(); ++i)
            m_swatchWasDown[i] = Swatches[i]->isChecked();
        m_swatchWasDown[40] = btnCustom->isChecked();
    });
    connect(btnCustom, &QToolButton::clicked, this, [this] {
        // The colour dialog opens with the custom button's present colour.
        TColor color = FromQColor(QColor(m_swatchPictures[40].pixel(2, 2)));
        // On cancel the mark goes back to the swatch recorded at the press, and the group releases
        // the custom button. If the custom button was the one down, it stays down with its old
        // colour.
        if (!CurrentPrompts().ChooseColor(this, color)) {
            for (size_t i = 0; i < Swatches.size(); ++i)
                if (m_swatchWasDown[i]) {
                    Swatches[i]->setChecked(true);
                    return;
                }
            if (m_swatchWasDown[40])
                btnCustom->setChecked(true);
            return;
        }
        SetSwatchPicture(btnCustom, color);
        // A chosen colour that the palette already has presses the palette's swatch; the custom
        // button is checked only for a colour found nowhere else. Its picture keeps the new colour
        // either way.
        if (!PressSwatchOfColor(color, btnCustom))
            btnCustom->setChecked(true);
    });
}

bool TfrmEntityStyle::PressSwatchOfColor(TColor color, QToolButton *skip)
{
    // Compares plain RGB values, as the pictures hold nothing else. A system colour matches a
    // swatch when both look the same at this moment.
    const QRgb wanted = ToQColor(ColorToRGB(color)).rgb();
    // Palette swatches are tried in order and the first match wins; the custom button comes after
    // them. False means that nothing was pressed and the former choice stands.
    for (size_t i = 0; i < Swatches.size(); ++i) {
        if (Swatches[i] == skip)
            continue;
        if (m_swatchPictures[i].pixel(2, 2) == wanted) {
            Swatches[i]->setChecked(true);
            return true;
        }
    }
    if (btnCustom && btnCustom != skip && m_swatchPictures[40].pixel(2, 2) == wanted) {
        btnCustom->setChecked(true);
        return true;
    }
    return false;
}

void TfrmEntityStyle::SetCustomColor(TColor color)
{
    SetSwatchPicture(btnCustom, color);
    btnCustom->setChecked(true);
}

// Reads the colour from the pressed swatch's picture. A system colour that was loaded thus comes
// back as the RGB value it was painted with. With no swatch pressed the answer is false and color
// stays untouched, which makes the callers keep the old back colour.
bool TfrmEntityStyle::PressedSwatchColor(TColor &color) const
{
    for (size_t i = 0; i < Swatches.size(); ++i)
        if (Swatches[i]->isChecked()) {
            color = FromQColor(QColor(m_swatchPictures[i].pixel(2, 2)));
            return true;
        }
    if (btnCustom->isChecked()) {
        color = FromQColor(QColor(m_swatchPictures[40].pixel(2, 2)));
        return true;
    }
    return false;
}

void TfrmEntityStyle::BuildInputPage()
{
    auto *page = new QWidget;
    lstCellType = Put(page, new QListWidget, 8, 26, 150, 244);
    Caption(page, QStringLiteral("类型:"), lstCellType, 8, 8, 150);
    // The row is the stored cell type, cast to TCellType on OK. Both the samples below and the
    // step field, shown for row 7, depend on this order.
    lstCellType->addItems({QStringLiteral("常规"), QStringLiteral("下拉组合框"), QStringLiteral("按钮"),
                           QStringLiteral("复选框"), QStringLiteral("日期"), QStringLiteral("RTF编辑框"),
                           QStringLiteral("单选按钮"), QStringLiteral("增减按钮"), QStringLiteral("超级链接")});
    auto *example = Put(page, new QGroupBox(QStringLiteral("示例")), 170, 20, 276, 70);
    auto *combo = new QComboBox;
    combo->addItem(QString());
    auto *button = new QPushButton(QStringLiteral("..."));
    auto *rich = new QLabel(QStringLiteral("<b>RTF</b> <i>文本</i>"));
    auto *spin = new QSpinBox;
    auto *link = new QLabel(QStringLiteral("<u>http://</u>"));
    link->setStyleSheet(QStringLiteral("color: blue"));
    link->setCursor(Qt::PointingHandCursor);
    // One sample per entry and in the same order, so that lstCellTypeClick can pair them by index.
    CellTypeSamples = {new QLineEdit, combo, button, new QCheckBox(QStringLiteral("Check Box")), new QDateEdit,
                       rich, new QRadioButton(QStringLiteral("Radio Button")), spin, link};
    for (QWidget *sample : CellTypeSamples) {
        // The samples lie on top of each other; all start hidden and at most one is shown at a
        // time.
        Put(example, sample, 12, 28, 160, 26);
        sample->hide();
    }
    edtStep = Put(page, new QLineEdit(QStringLiteral("1")), 170, 120, 120, 22);
    lblStep = Caption(page, QStringLiteral("步长:"), edtStep, 170, 102, 80);
    PageControl->addTab(page, QStringLiteral("输入格式"));
    connect(lstCellType, &QListWidget::currentRowChanged, this, [this] { lstCellTypeClick(); });
}

void TfrmEntityStyle::lstCellTypeClick()
{
    // Without a selection the row is -1, which equals no index below: every sample and the step
    // field are then hidden.
    const int item = lstCellType->currentRow();
    lblStep->setVisible(item == 7);
    edtStep->setVisible(item == 7);
    for (int i = 0; i < int(CellTypeSamples.size()); ++i)
        CellTypeSamples[size_t(i)]->setVisible(i == item);
}

void TfrmEntityStyle::BuildProtectPage()
{
    auto *page = new QWidget;
    chkFixCell = new QCheckBox(QStringLiteral("锁定单元格"));
    chkReadOnly = new QCheckBox(QStringLiteral("只读"));
    chkDirectInput = new QCheckBox(QStringLiteral("可直接输入(仅针对组合框类单元格)"));
    chkPrintable = new QCheckBox(QStringLiteral("可打印"));
    // Printable starts ticked and the other three clear; these defaults remain when EditCell or
    // EditColumn returns before loading.
    chkPrintable->setChecked(true);
    int y = 16;
    for (QCheckBox *box : {chkFixCell, chkReadOnly, chkDirectInput, chkPrintable}) {
        Put(page, box, 16, y, 420, 20);
        y += 28;
    }
    PageControl->addTab(page, QStringLiteral("保护"));
}

// --- number samples

int TfrmEntityStyle::ValueTypeOfClass(int index)
{
    // The bounds test covers the list's -1 for no selection. The -1 passed on tells ApplyCell and
    // ApplyColumn to leave the value type alone.
    return index >= 0 && index < int(std::size(ClassValueTypes)) ? ClassValueTypes[index] : -1;
}

int TfrmEntityStyle::ClassOfValueType(int valueType)
{
    // A type that is not in the table gives -1, which LoadCommon passes to the list to clear its
    // selection.
    for (int i = 0; i < int(std::size(ClassValueTypes)); ++i)
        if (ClassValueTypes[i] == valueType)
            return i;
    return -1;
}

// Rewrites text in place as the sample would look. Separators call for a full reformat from the
// number; otherwise the text is only trimmed and cut, so its digits are never rounded in that
// case.
void TfrmEntityStyle::FormatNumberSample(TSampleKind kind, QString &text, int digits, bool trimZero, bool thousands)
{
    double value = 0;
    // Text that is no number formats as 0.
    if (!IsNumberText(text, value))
        value = 0;
    if (thousands && !text.isEmpty()) {
        if (kind == TSampleKind::Integer) {
            // Two places are requested so that there is a point to cut at; the cut leaves the
            // whole part with its separators.
            text = FormatNumber(value, 2);
            text.truncate(text.indexOf(QLatin1Char('.')));
        } else {
            text = FormatNumber(value, qBound(0, digits, 18));
            if (trimZero)
                TrimZeros(text);
        }
    } else if (kind == TSampleKind::Decimal && trimZero) {
        // Without separators only the zeros go: "12345.200" becomes "12345.2".
        TrimZeros(text);
    }
    // Cuts surplus places without rounding. With digits 2, "12345.200" has its point at 5 and
    // three places behind it, so it is cut to 8 characters, "12345.20". With digits 0 the cut
    // falls on the point itself and gives "12345". Text with fewer places is not padded here.
    const int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0 && text.size() - point - 1 > digits)
        text.truncate(digits > 0 ? point + 1 + digits : point);
}

void TfrmEntityStyle::UpdateNumberSample()
{
    // Hidden first, so that every path but the currency one leaves without the symbol.
    imgCurrency->hide();
    const int item = lstClass->currentRow();
    // Covers both the general entry and an empty selection, for which lstClassClick clears the
    // label.
    if (item <= 0)
        return;
    if (item == 1) {
        imgCurrency->show();
        lblClassExample->clear();
        return;
    }
    QString text;
    if (item <= 4) {
        // Row 4, the negative whole numbers, gets a minus sign; row 7 does the same for decimals
        // below.
        text = item == 4 ? QStringLiteral("-12345") : QStringLiteral("12345");
        FormatNumberSample(TSampleKind::Integer, text, 0, false, chkThousandSept->isChecked());
    } else {
        // The up-down keeps its text a number; its value is what it shows.
        const int digits = udDigits->value();
        text = item == 7 ? QStringLiteral("-12345.200") : QStringLiteral("12345.200");
        // The base text has three places, so more digits are made up with zeros: 5 digits add two
        // and give "12345.20000". For fewer, FormatNumberSample cuts.
        if (digits > 3)
            text += QString(digits - 3, QLatin1Char('0'));
        FormatNumberSample(TSampleKind::Decimal, text, digits, chkTrimZero->isChecked(), chkFloatThousand->isChecked());
    }
    lblClassExample->setText(text);
}

// Brings the option page and the example in line with the selected row. It also runs for each
// option change, so it may only read the options, not set them.
void TfrmEntityStyle::lstClassClick()
{
    const int item = lstClass->currentRow();
    // A value type without an entry ends up here. With the option page hidden, OK writes none of
    // its values, just as it keeps the type.
    if (item < 0) {
        nbkClass->hide();
        lblClassExample->clear();
        imgCurrency->hide();
        return;
    }
    // The general and currency entries have no options. General also has no sample, while for
    // currency UpdateNumberSample shows the symbol alone.
    if (item <= 1) {
        nbkClass->hide();
        lblClassExample->clear();
        if (item == 0)
            imgCurrency->hide();
        else
            UpdateNumberSample();
        return;
    }
    // Rows 2 to 4 use the whole-number page, rows 5 to 7 the decimal page.
    nbkClass->setCurrentIndex(item <= 4 ? 0 : 1);
    nbkClass->show();
    UpdateNumberSample();
}

// Tries the text as a colour identifier, then as a number, and settles for white when neither
// fits. A text in the colour box therefore always yields a colour, without an error.
TColor TfrmEntityStyle::ColorFromName(const QString &name)
{
    TColor color = 0;
    if (ColorNames::IdentToColor(name.trimmed(), color))
        return color;
    if (TryReadInteger(name, color))
        return color;
    return 0xFFFFFF;
}

// --- loading

void TfrmEntityStyle::LoadCommon(int valueType, bool thousandSept, int digits, bool trimZero, int horz, int vert,
                                 int graphHorz, int graphVert, const std::array<int, 4> &textMargins,
                                 const std::array<int, 4> &graphMargins, bool wordWrap, bool verticalText, bool shrink,
                                 TColor backColor, int brushStyle, int cellType, double increment, bool fixCell,
                                 bool readOnly, bool directInput, bool printable)
{
    // A value type the list does not show leaves no entry selected, so that
    // OK keeps it.
    lstClass->setCurrentRow(ClassOfValueType(valueType));
    // Called by hand since the list signals only a changed row. It must run before the test below,
    // because it decides whether the option page shows.
    lstClassClick();
    // isVisibleTo also answers while the dialog itself is not on screen, where isVisible would be
    // false. For a type without options the controls stay as they are.
    if (nbkClass->isVisibleTo(this)) {
        // Both separator boxes take the value, as either may be on the page that shows.
        chkThousandSept->setChecked(thousandSept);
        chkFloatThousand->setChecked(thousandSept);
        udDigits->setValue(digits);
        chkTrimZero->setChecked(trimZero);
    }
    cbbTextHorzAlign->setCurrentIndex(horz);
    cbbTextVertAlign->setCurrentIndex(vert);
    cbbGraphHorzAlign->setCurrentIndex(graphHorz);
    cbbGraphVertAlign->setCurrentIndex(graphVert);
    // The spin boxes pull a margin outside -10000 to 10000 to the nearer limit.
    for (int i = 0; i < 4; ++i) {
        udTextMargin[size_t(i)]->setValue(textMargins[size_t(i)]);
        udGraphMargin[size_t(i)]->setValue(graphMargins[size_t(i)]);
    }
    // Each set box clears the other two: of several set flags the last one
    // in this order shows.
    const std::pair<QCheckBox *, bool> flags[] = {{chkWordWrap, wordWrap}, {chkVerticalText, verticalText},
                                                  {chkScaleFont, shrink}};
    for (const auto &[box, on] : flags) {
        box->setChecked(on);
        if (on)
            ExclusiveCheck(box);
    }
    // No button is skipped here, so the custom button may match as well. A colour that no swatch
    // has becomes the new custom colour, which keeps it from being lost on OK.
    if (!PressSwatchOfColor(backColor, nullptr))
        SetCustomColor(backColor);
    cbbBrushStyle->setCurrentIndex(brushStyle);
    // ctMemo has no entry: nothing selected keeps it.
    lstCellType->setCurrentRow(cellType < lstCellType->count() ? cellType : -1);
    edtStep->setText(FloatToStrG(increment));
    // Again by hand, for the case that the row did not change and the list stayed silent.
    lstCellTypeClick();
    chkFixCell->setChecked(fixCell);
    chkReadOnly->setChecked(readOnly);
    chkDirectInput->setChecked(directInput);
    chkPrintable->setChecked(printable);
}

void TfrmEntityStyle::LoadFont(const FontData &font)
{
    FontPanel->LoadFont(font);
}

void TfrmEntityStyle::LoadFromCell(TCellInfo &c)
{
    // Margins go in as left, right, top, bottom, the order of the spin boxes. The side arrays
    // further down run left, top, right, bottom instead; mixing the two would swap the top and
    // right values.
    LoadCommon(c.GetValueType(), c.GetThousandSept(), c.GetDigits(), c.GetTrimZero(), c.GetHorAlignment(),
               c.GetVerAlignment(), c.GetGraphicHorAlign(), c.GetGraphicVerAlign(),
               {c.GetTextLMargin(), c.GetTextRMargin(), c.GetTextTMargin(), c.GetTextBMargin()},
               {c.GetGraphicLMargin(), c.GetGraphicRMargin(), c.GetGraphicTMargin(), c.GetGraphicBMargin()},
               c.GetWordWrap(), c.GetVerticalText(), c.GetShrinkToFit(), c.GetBackColor(), c.GetBrushStyle(),
               c.GetCellType(), double(c.GetIncrement()), c.GetFixCell(), c.GetReadOnly(), c.GetDirectInput(),
               c.GetPrintable());
    LoadFont(c.GetFont());
    const bool lines[] = {c.GetLeftLine(), c.GetTopLine(), c.GetRightLine(), c.GetBottomLine()};
    const bool frames[] = {c.GetLeftFrame(), c.GetTopFrame(), c.GetRightFrame(), c.GetBottomFrame()};
    const int widths[] = {c.GetLeftFrameWidth(), c.GetTopFrameWidth(), c.GetRightFrameWidth(), c.GetBottomFrameWidth()};
    const int styles[] = {c.GetLeftFrameStyle(), c.GetTopFrameStyle(), c.GetRightFrameStyle(),
                          c.GetBottomFrameStyle()};
    const TColor colors[] = {c.GetLeftFrameColor(), c.GetTopFrameColor(), c.GetRightFrameColor(),
                             c.GetBottomFrameColor()};
    for (int side = 0; side < 4; ++side) {
        LineSamples[size_t(side)]->setVisible(lines[side]);
        TLine *sample = SampleOf(side);
        sample->setVisible(frames[side]);
        // The sample can show one to three pixels: a stored width of 0 loads as 1 and a width of 5
        // as 3. OK writes back what the sample shows.
        sample->SetThickness(qBound(1, widths[side], 3));
        sample->SetLineStyle(quint8(styles[side]));
        sample->SetLineColor(colors[side]);
        sample->SetBackColor(0xFFFFFF);
    }
}

void TfrmEntityStyle::EditCell(int row, int col, TCustomVorGrid *grid)
{
    // The target is recorded before the checks below, so btnOKClick knows the mode even when
    // nothing could be loaded.
    TargetRow = row;
    TargetCol = col;
    TargetColumn = nullptr;
    TargetGrid = grid;
    setWindowTitle(QStringLiteral("单元格格式"));
    // Without a valid cell the controls keep their defaults.
    if (!grid || row == -1 || col == -1 || grid->IsInvalidCell(row, col))
        return;
    // Loading creates no cell.
    std::unique_ptr<TCellInfo> temporary;
    TCellInfo *cell = grid->GetCell(row, col);
    if (!cell) {
        // An absent cell is replaced by a passing one built on the grid's model, which supplies
        // the values to show. It is freed on return, which is fine because LoadFromCell leaves
        // only values in the controls.
        temporary = std::make_unique<TCellInfo>(&grid->Model(), row, col);
        cell = temporary.get();
    }
    LoadFromCell(*cell);
}

void TfrmEntityStyle::EditColumn(TVorColumn *column, TCustomVorGrid *grid)
{
    TargetColumn = column;
    // Row and column -1 are what makes btnOKClick take the column path; EditCell clears
    // TargetColumn in turn.
    TargetRow = -1;
    TargetCol = -1;
    TargetGrid = grid;
    setWindowTitle(QStringLiteral("表格列格式"));
    // ApplyColumn writes no lines or frames, so their page is shown but cannot be used.
    FramePage->setEnabled(false);
    if (!column)
        return;
    const TVorColumn &c = *column;
    LoadCommon(c.GetValueType(), c.GetThousandSept(), c.GetDigits(), c.GetTrimZero(), c.GetHorAlignment(),
               c.GetVerAlignment(), c.GetGraphicHorAlign(), c.GetGraphicVerAlign(),
               {c.GetTextLMargin(), c.GetTextRMargin(), c.GetTextTMargin(), c.GetTextBMargin()},
               {c.GetGraphicLMargin(), c.GetGraphicRMargin(), c.GetGraphicTMargin(), c.GetGraphicBMargin()},
               c.GetWordWrap(), c.GetVerticalText(), c.GetShrinkToFit(), c.GetBackColor(), c.GetBrushStyle(),
               c.GetCellType(), double(c.GetIncrement()), c.GetFixCell(), c.GetReadOnly(), c.GetDirectInput(),
               c.GetPrintable());
    // The column carries no font: the page starts from the dialog's own.
    FontData own;
    // Fills the font page with something definite; ApplyColumn does not write it to the column.
    own.Name = QStringLiteral("宋体");
    own.Size = 9;
    LoadFont(own);
}

// --- applying

void TfrmEntityStyle::btnOKClick()
{
    // Everything typed is read before the first cell changes: a refused
    // value leaves the sheet as it was and the dialog open.
    if (!FontPanel->CheckTypedSize()) {
        // Index 2 is the font page, brought forward so that the refused size is in view.
        PageControl->setCurrentIndex(2);
        return;
    }
    double step = 0;
    // An unreadable or non-finite step does not stop OK. HasStep then stays false and each cell or
    // column keeps its increment.
    m_typed.HasStep = TryStrToFloat(edtStep->text().trimmed(), step) && std::isfinite(step);
    m_typed.Step = step;

    TCustomVorGrid *grid = TargetGrid;
    // Either mode may be missing its target, for instance after EditColumn with a null column; the
    // dialog then closes without touching the grid.
    const bool cellMode = TargetRow != -1 && TargetCol != -1;
    if (grid && (cellMode || TargetColumn)) {
        // Brackets all changes of one OK. Every BeginUpdate needs its EndUpdate, hence the catch
        // block that closes the bracket before passing the error on; the dialog is then not
        // accepted.
        grid->BeginUpdate();
        try {
            TGridRange selection = grid->GetSelection();
            if (cellMode) {
                // The recorded cell counts only when nothing is selected. A selection takes its
                // place entirely, even if the cell lies outside it.
                if (selection.IsEmpty()) {
                    if (!grid->IsInvalidCell(TargetRow, TargetCol))
                        ApplyCell(*grid->EnsureCell(TargetRow, TargetCol));
                } else {
                    for (int row = selection.Top;; ++row) {
                        // Read again for each row, so the loop follows a selection that changed
                        // while cells were written and stops once it is empty or ends above this
                        // row.
                        selection = grid->GetSelection();
                        if (selection.IsEmpty() || row > selection.Bottom)
                            break;
                        for (int col = selection.Left; col <= selection.Right; ++col)
                            if (!grid->IsInvalidCell(row, col))
                                ApplyCell(*grid->EnsureCell(row, col));
                    }
                }
            } else if (selection.IsEmpty()) {
                // As with cells, the recorded column is used only without a selection; otherwise
                // every column the selection spans is written.
                ApplyColumn(TargetColumn);
            } else {
                for (int col = selection.Left; col <= selection.Right; ++col)
                    ApplyColumn(grid->GetColumn(col));
            }
        } catch (...) {
            grid->EndUpdate();
            throw;
        }
        grid->EndUpdate();
    }
    done(QDialog::Accepted);
}

// Writes the controls into one cell. Controls with nothing selected for value type, back colour or
// cell type, and an unreadable step, leave the cell's own value; the remaining settings are
// overwritten, so cells of a selection become alike in them.
void TfrmEntityStyle::ApplyCell(TCellInfo &cell)
{
    const int valueType = ValueTypeOfClass(lstClass->currentRow());
    if (valueType >= 0)
        cell.SetValueType(TValueType(valueType));
    if (nbkClass->isVisibleTo(this)) {
        // Places and zero trimming belong to the decimal page; a whole-number type leaves the
        // cell's own values for them.
        if (nbkClass->currentIndex() == 1) {
            cell.SetThousandSept(chkFloatThousand->isChecked());
            cell.SetDigits(quint16(udDigits->value()));
            cell.SetTrimZero(chkTrimZero->isChecked());
        } else {
            cell.SetThousandSept(chkThousandSept->isChecked());
        }
    }
    // An alignment box without a selection has index -1, which is written as the first entry, 0.
    cell.SetHorAlignment(TAlignment(qMax(0, cbbTextHorzAlign->currentIndex())));
    cell.SetGraphicHorAlign(TAlignment(qMax(0, cbbGraphHorzAlign->currentIndex())));
    cell.SetVerAlignment(TVerAlignment(qMax(0, cbbTextVertAlign->currentIndex())));
    cell.SetGraphicVerAlign(TVerAlignment(qMax(0, cbbGraphVertAlign->currentIndex())));
    cell.SetTextLMargin(udTextMargin[0]->value());
    cell.SetTextRMargin(udTextMargin[1]->value());
    cell.SetTextTMargin(udTextMargin[2]->value());
    cell.SetTextBMargin(udTextMargin[3]->value());
    cell.SetGraphicLMargin(udGraphMargin[0]->value());
    cell.SetGraphicRMargin(udGraphMargin[1]->value());
    cell.SetGraphicTMargin(udGraphMargin[2]->value());
    cell.SetGraphicBMargin(udGraphMargin[3]->value());
    cell.SetWordWrap(chkWordWrap->isChecked());
    cell.SetVerticalText(chkVerticalText->isChecked());
    cell.SetShrinkToFit(chkScaleFont->isChecked());

    // Starts from the cell's own font, so whatever WriteFont does not set is kept.
    FontData font = cell.GetFont();
    FontPanel->WriteFont(font);
    cell.SetFont(font);

    // isVisibleTo, not isVisible: when OK is pressed from another tab the samples are off screen,
    // and isVisible would switch off every line.
    cell.SetLeftLine(LineSamples[0]->isVisibleTo(imgLine));
    cell.SetTopLine(LineSamples[1]->isVisibleTo(imgLine));
    cell.SetRightLine(LineSamples[2]->isVisibleTo(imgLine));
    cell.SetBottomLine(LineSamples[3]->isVisibleTo(imgLine));
    cell.SetLeftFrame(LeftFrameLine->isVisibleTo(imgFrame));
    cell.SetTopFrame(TopFrameLine->isVisibleTo(imgFrame));
    cell.SetRightFrame(RightFrameLine->isVisibleTo(imgFrame));
    cell.SetBottomFrame(BottomFrameLine->isVisibleTo(imgFrame));
    // Undoes SetThickness: upright lines carry the frame width in their width, level ones in their
    // height.
    cell.SetLeftFrameWidth(LeftFrameLine->width());
    cell.SetRightFrameWidth(RightFrameLine->width());
    cell.SetTopFrameWidth(TopFrameLine->height());
    cell.SetBottomFrameWidth(BottomFrameLine->height());
    cell.SetLeftFrameStyle(TPenStyle(LeftFrameLine->GetLineStyle()));
    cell.SetTopFrameStyle(TPenStyle(TopFrameLine->GetLineStyle()));
    cell.SetRightFrameStyle(TPenStyle(RightFrameLine->GetLineStyle()));
    cell.SetBottomFrameStyle(TPenStyle(BottomFrameLine->GetLineStyle()));
    cell.SetLeftFrameColor(LeftFrameLine->GetLineColor());
    cell.SetTopFrameColor(TopFrameLine->GetLineColor());
    cell.SetRightFrameColor(RightFrameLine->GetLineColor());
    cell.SetBottomFrameColor(BottomFrameLine->GetLineColor());

    TColor back = 0;
    if (PressedSwatchColor(back))
        cell.SetBackColor(back);
    cell.SetBrushStyle(TBrushStyle(qMax(0, cbbBrushStyle->currentIndex())));
    // Row -1 marks a type the list cannot show, such as ctMemo; casting it would destroy the
    // stored type.
    if (lstCellType->currentRow() >= 0)
        cell.SetCellType(TCellType(lstCellType->currentRow()));
    if (m_typed.HasStep)
        cell.SetIncrement(m_typed.Step);
    cell.SetFixCell(chkFixCell->isChecked());
    cell.SetReadOnly(chkReadOnly->isChecked());
    cell.SetDirectInput(chkDirectInput->isChecked());
    cell.SetPrintable(chkPrintable->isChecked());
}

// Writes the same settings as ApplyCell, less font, lines and frames. A setting added to one of
// the two methods usually needs its counterpart in the other.
void TfrmEntityStyle::ApplyColumn(TVorColumn *column)
{
    // Lets btnOKClick pass on the result of GetColumn without testing it.
    if (!column)
        return;
    TVorColumn &c = *column;
    const int valueType = ValueTypeOfClass(lstClass->currentRow());
    if (valueType >= 0)
        c.SetValueType(TValueType(valueType));
    if (nbkClass->isVisibleTo(this)) {
        if (nbkClass->currentIndex() == 1) {
            c.SetThousandSept(chkFloatThousand->isChecked());
            c.SetDigits(quint16(udDigits->value()));
            c.SetTrimZero(chkTrimZero->isChecked());
        } else {
            c.SetThousandSept(chkThousandSept->isChecked());
        }
    }
    c.SetHorAlignment(TAlignment(qMax(0, cbbTextHorzAlign->currentIndex())));
    c.SetGraphicHorAlign(TAlignment(qMax(0, cbbGraphHorzAlign->currentIndex())));
    c.SetVerAlignment(TVerAlignment(qMax(0, cbbTextVertAlign->currentIndex())));
    c.SetGraphicVerAlign(TVerAlignment(qMax(0, cbbGraphVertAlign->currentIndex())));
    c.SetTextLMargin(udTextMargin[0]->value());
    c.SetTextRMargin(udTextMargin[1]->value());
    c.SetTextTMargin(udTextMargin[2]->value());
    c.SetTextBMargin(udTextMargin[3]->value());
    c.SetGraphicLMargin(udGraphMargin[0]->value());
    c.SetGraphicRMargin(udGraphMargin[1]->value());
    c.SetGraphicTMargin(udGraphMargin[2]->value());
    c.SetGraphicBMargin(udGraphMargin[3]->value());
    c.SetWordWrap(chkWordWrap->isChecked());
    c.SetVerticalText(chkVerticalText->isChecked());
    c.SetShrinkToFit(chkScaleFont->isChecked());
    TColor back = 0;
    // With no swatch pressed the column keeps its back colour.
    if (PressedSwatchColor(back))
        c.SetBackColor(back);
    c.SetBrushStyle(TBrushStyle(qMax(0, cbbBrushStyle->currentIndex())));
    if (lstCellType->currentRow() >= 0)
        c.SetCellType(TCellType(lstCellType->currentRow()));
    // The step was read once in btnOKClick, so every column of a selection gets the same number.
    if (m_typed.HasStep)
        c.SetIncrement(m_typed.Step);
    c.SetFixCell(chkFixCell->isChecked());
    c.SetReadOnly(chkReadOnly->isChecked());
    c.SetDirectInput(chkDirectInput->isChecked());
    c.SetPrintable(chkPrintable->isChecked());
}
