/*
 * Builds a modal wizard of seven settings pages and turns what they hold into a report template on
 * a sheet chosen through SetTarget. The constructor creates the pages in step order, fills the
 * paper list and loads the three setting grids from the catalogue file. GotoStep then moves
 * CurrentStep between 1 and 7, and ShowStep puts the matching page of the stack in view. On apply,
 * CollectSettings copies the controls into a TWizardSettings, which TReportGenerator first
 * validates and then uses to rebuild the sheet, while page 8 shows the progress text. A target has
 * to be set before applying; without a sheet and a print object the request ends with no change.
 */
#include "wizard/FStep.h"

#include "inspector/ColorNames.h"
#include "inspector/InspForm.h"
#include "model/SheetModel.h"
#include "platform/fonts/DialogFont.h"
#include "platform/fonts/FontDialog.h"
#include "platform/Dpi.h"
#include "platform/Exception.h"
#include "platform/fonts/FontMapper.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureFiles.h"
#include "platform/Prompts.h"
#include "print/VorPrint.h"
#include "sheet/VorGrids.h"
#include "wizard/PaperList.h"
#include "wizard/ReportGenerator.h"
#include "wizard/StepControls_p.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示");

// Indexed by step number, so the order must match the order in which the constructor adds pages to
// pgcWizard. Entry 8 belongs to the progress page; ShowStep clamps its index to this range.
const QString PageCaptions[9] = {
    QStringLiteral("开始"),           QStringLiteral("页面设计"),       QStringLiteral("报告标题设计"),
    QStringLiteral("病人信息栏设计"), QStringLiteral("项目栏设计"),     QStringLiteral("检查参数设计"),
    QStringLiteral("医生鉴名栏设计"), QStringLiteral("辅助信息区设计"), QStringLiteral("生成模板"),
};

// A width of 0 leaves the edit free to stretch with its layout, as edtHosImage does; a positive
// width fixes it.
QLineEdit *NamedEdit(const char *name, const QString &text, QWidget *parent, int width = 0)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    if (width > 0)
        e->setFixedWidth(width);
    return e;
}

// Returns the pointer it was given with its own type, so a control can be created, named and
// stored in a member in one expression.
template<class T>
T *Named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QToolButton *GridButton(const QString &text, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

QLabel *RedNote(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: red"));
    l->setWordWrap(true);
    return l;
}

// Converts at the vertical screen resolution, so the heading memos and the title label show the
// font at screen size.
QFont MemoFont(const FontData &font)
{
    return FontMapper::ToQFont(font, ScreenDpi::Y());
}

} // namespace

// The order inside matters: the heading fonts are set before the pages that use them, and the
// controls exist before FillPaperList and ResetWizard touch them. An empty cataloguePath selects
// the default catalogue.
TfrmStep::TfrmStep(QWidget *owner, const QString &cataloguePath)
    : QDialog(owner), CataloguePath(cataloguePath.isEmpty() ? TFieldCatalogue::DefaultPath() : cataloguePath)
{
    setWindowTitle(QStringLiteral("报告设计向导"));
    setModal(true);
    ApplyDialogFont(*this, DialogFont(QStringLiteral("宋体"), QStringLiteral("9")));
    resize(895, 641);

    // BuildPage2 applies HosFont and ReportFont to its memos, so both need their values before any
    // page is built. Taking them from a default TWizardSettings keeps the wizard's starting fonts
    // equal to the settings' own defaults.
    const TWizardSettings defaults;
    HosFont = defaults.HospitalFont;
    ReportFont = defaults.ReportFont;

    auto *outer = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    outer->addLayout(body, 1);
    mmNote = Named(new QPlainTextEdit(this), "mmNote");
    mmNote->setReadOnly(true);
    mmNote->setFixedWidth(193);
    mmNote->setPlainText(QStringLiteral("注意事项：\n    设置完成，可按应用按\n钮观察设置效果。\n    按打印预览按钮，可观\n察打印效果。"));
    body->addWidget(mmNote);

    auto *right = new QVBoxLayout;
    body->addLayout(right, 1);
    lblTitle = Named(new QLabel(this), "lblTitle");
    FontData titleFont = DialogFont(QStringLiteral("宋体"), QStringLiteral("12"));
    titleFont.Style = fsBold;
    lblTitle->setFont(MemoFont(titleFont));
    right->addWidget(lblTitle);
    tabs = Named(new QTabBar(this), "tabs");
    right->addWidget(tabs);
    pgcWizard = Named(new QStackedWidget(this), "pgcWizard");
    right->addWidget(pgcWizard, 1);

    // This placeholder makes the stack index equal the step number: BuildPage1 lands at index 1
    // and BuildPage7 at index 7. Removing it would shift each page by one against CurrentStep,
    // PageCaptions and the fixed steps tested in GotoStep.
    pgcWizard->addWidget(new QWidget(this)); // 0: never shown
    pgcWizard->addWidget(BuildPage1());
    pgcWizard->addWidget(BuildPage2());
    pgcWizard->addWidget(BuildPage3());
    pgcWizard->addWidget(BuildPage4());
    pgcWizard->addWidget(BuildPage5());
    pgcWizard->addWidget(BuildPage6());
    pgcWizard->addWidget(BuildPage7());
    // The progress page gets index 8, beyond the range GotoStep can reach. SetBusy brings it up by
    // that number, so a page inserted before it means changing the 8 there and the limits in
    // ShowStep and GotoStep.
    auto *page8 = new QWidget(this);
    auto *l8 = new QVBoxLayout(page8);
    pnlHint = Named(new QLabel(page8), "pnlHint");
    pnlHint->setStyleSheet(QStringLiteral("color: red"));
    pnlHint->setAlignment(Qt::AlignCenter);
    l8->addWidget(pnlHint, 1);
    pgcWizard->addWidget(page8);
    for (const QString &caption : PageCaptions)
        tabs->addTab(caption);
    // Connected after the tabs are added, because adding the first tab already emits
    // currentChanged. The link runs one way: ShowStep changes the stack without moving the tab
    // bar, which ResetWizard hides.
    connect(tabs, &QTabBar::currentChanged, pgcWizard, &QStackedWidget::setCurrentIndex);

    auto *bar = new QHBoxLayout;
    outer->addLayout(bar);
    bar->addStretch(1);
    btnPrior = Named(new QPushButton(QStringLiteral("上一步"), this), "btnPrior");
    btnNext = Named(new QPushButton(QStringLiteral("下一步"), this), "btnNext");
    btnApply = Named(new QPushButton(QStringLiteral("生成模板"), this), "btnApply");
    btnPreview = Named(new QPushButton(QStringLiteral("打印预览"), this), "btnPreview");
    btnclose = Named(new QPushButton(QStringLiteral("退出"), this), "btnclose");
    for (QPushButton *b : {btnPrior, btnNext, btnApply, btnPreview, btnclose}) {
        // In a QDialog, push buttons are auto-default and answer the Enter key. Switching that off
        // keeps Enter in a margin or title edit from moving a step or starting generation.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    connect(btnPrior, &QPushButton::clicked, this, [this] { GotoStep(false); });
    connect(btnNext, &QPushButton::clicked, this, [this] { GotoStep(true); });
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
    connect(btnclose, &QPushButton::clicked, this, &QDialog::close);

    // Both calls need the finished window: the first fills a combo box from page 1, the second
    // loads the grids of pages 3, 5 and 6 and sets the state of the navigation buttons.
    FillPaperList();
    ResetWizard();
}

TfrmStep::~TfrmStep() = default;

// --- pages

QWidget *TfrmStep::BuildPage1()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    auto *paper = new QGroupBox(QStringLiteral("纸张"), page);
    auto *pl = new QHBoxLayout(paper);
    cbbPageSize = Named(new QComboBox(paper), "cbbPageSize");
    cbbPageSize->setMinimumWidth(200);
    // The two orientation buttons exclude each other because Qt makes radio buttons with the same
    // parent auto-exclusive. CollectSettings relies on this and reads rbtnVer alone.
    rbtnVer = Named(new QRadioButton(QStringLiteral("纵向"), paper), "rbtnVer");
    rbtnHor = Named(new QRadioButton(QStringLiteral("横向"), paper), "rbtnHor");
    rbtnVer->setChecked(true);
    pl->addWidget(cbbPageSize);
    pl->addWidget(rbtnVer);
    pl->addWidget(rbtnHor);
    pl->addStretch(1);
    v->addWidget(paper);
    auto *margins = new QGroupBox(QStringLiteral("页边距"), page);
    auto *ml = new QGridLayout(margins);
    edttop = NamedEdit("edttop", QStringLiteral("10"), margins, 60);
    edtbottom = NamedEdit("edtbottom", QStringLiteral("10"), margins, 60);
    edtLeft = NamedEdit("edtLeft", QStringLiteral("10"), margins, 60);
    edtRight = NamedEdit("edtRight", QStringLiteral("10"), margins, 60);
    ml->addWidget(new QLabel(QStringLiteral("上"), margins), 0, 0);
    ml->addWidget(edttop, 0, 1);
    ml->addWidget(new QLabel(QStringLiteral("下"), margins), 0, 2);
    ml->addWidget(edtbottom, 0, 3);
    ml->addWidget(new QLabel(QStringLiteral("左"), margins), 1, 0);
    ml->addWidget(edtLeft, 1, 1);
    ml->addWidget(new QLabel(QStringLiteral("右"), margins), 1, 2);
    ml->addWidget(edtRight, 1, 3);
    ml->setColumnStretch(4, 1);
    v->addWidget(margins);
    v->addStretch(1);
    return page;
}

QWidget *TfrmStep::BuildPage2()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    // This button and rgbHedaderImage further down share the page as parent, which is what makes
    // them exclusive. Moving one into a group box of its own would allow both to be checked at
    // once.
    rgbHedaderText = Named(new QRadioButton(QStringLiteral("文字型"), page), "rgbHedaderText");
    rgbHedaderText->setChecked(true);
    v->addWidget(rgbHedaderText);
    auto *texts = new QGridLayout;
    edtHosName = Named(new QPlainTextEdit(QStringLiteral("市人民医院"), page), "edtHosName");
    edtReportTile = Named(new QPlainTextEdit(QStringLiteral("超声诊断报告单"), page), "edtReportTile");
    edtHosName->setFont(MemoFont(HosFont));
    edtReportTile->setFont(MemoFont(ReportFont));
    edtHosName->setFixedHeight(48);
    edtReportTile->setFixedHeight(40);
    btnHosFont = Named(new QToolButton(page), "btnHosFont");
    btnReportFont = Named(new QToolButton(page), "btnReportFont");
    for (QToolButton *b : {btnHosFont, btnReportFont}) {
        b->setText(QStringLiteral("A"));
        b->setToolTip(QStringLiteral("字体"));
    }
    // ChooseFont receives the member itself by reference, so the font chosen here is the one
    // CollectSettings later copies. The memo is passed along to show the result.
    connect(btnHosFont, &QToolButton::clicked, this, [this] { ChooseFont(edtHosName, HosFont); });
    connect(btnReportFont, &QToolButton::clicked, this, [this] { ChooseFont(edtReportTile, ReportFont); });
    texts->addWidget(new QLabel(QStringLiteral("医院名称"), page), 0, 0);
    texts->addWidget(edtHosName, 0, 1);
    texts->addWidget(btnHosFont, 0, 2);
    texts->addWidget(new QLabel(QStringLiteral("报告名称"), page), 1, 0);
    texts->addWidget(edtReportTile, 1, 1);
    texts->addWidget(btnReportFont, 1, 2);
    v->addLayout(texts);
    rgbHedaderImage = Named(new QRadioButton(QStringLiteral("图片型"), page), "rgbHedaderImage");
    v->addWidget(rgbHedaderImage);
    auto *pic = new QHBoxLayout;
    edtHosImage = NamedEdit("edtHosImage", QString(), page);
    btnHosImage = Named(new QToolButton(page), "btnHosImage");
    btnHosImage->setText(QStringLiteral("…"));
    connect(btnHosImage, &QToolButton::clicked, this, [this] { ChooseHeadingPicture(); });
    pic->addWidget(edtHosImage, 1);
    pic->addWidget(btnHosImage);
    v->addLayout(pic);
    imgHosFlag = Named(new QLabel(page), "imgHosFlag");
    imgHosFlag->setMinimumHeight(80);
    imgHosFlag->setFrameShape(QFrame::StyledPanel);
    v->addWidget(imgHosFlag);
    lblHosImgSize = Named(new QLabel(QStringLiteral("图像尺寸值："), page), "lblHosImgSize");
    v->addWidget(lblHosImgSize);
    chkPrintHead = Named(new QCheckBox(QStringLiteral("每页都打印标题栏"), page), "chkPrintHead");
    v->addWidget(chkPrintHead);
    v->addStretch(1);
    return page;
}

namespace {
// A grid with its buttons to the right, the buttons given in order.
QWidget *GridWithButtons(QWidget *page, TSettingGrid *grid, const QList<QToolButton *> &buttons)
{
    auto *box = new QWidget(page);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(grid, 1);
    auto *v = new QVBoxLayout;
    for (QToolButton *b : buttons)
        v->addWidget(b);
    v->addStretch(1);
    h->addLayout(v);
    return box;
}
} // namespace

QWidget *TfrmStep::BuildPage3()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    GrdPatInfo = Named(new TSettingGrid(TSettingGrid::TKind::Patient, page), "GrdPatInfo");
    auto *up = GridButton(QStringLiteral("↑"), QStringLiteral("上移"), page);
    auto *refresh = GridButton(QStringLiteral("刷新"), QStringLiteral("刷新"), page);
    auto *down = GridButton(QStringLiteral("↓"), QStringLiteral("下移"), page);
    // The grid is given as context object, so Qt drops the connection when the grid is destroyed
    // and the lambda cannot run on a dead grid.
    connect(up, &QToolButton::clicked, GrdPatInfo, [this] { GrdPatInfo->RowUp(); });
    connect(refresh, &QToolButton::clicked, GrdPatInfo, [this] { GrdPatInfo->Refresh(); });
    connect(down, &QToolButton::clicked, GrdPatInfo, [this] { GrdPatInfo->RowDown(); });
    v->addWidget(GridWithButtons(page, GrdPatInfo, {up, refresh, down}), 1);
    // The object names go by position: the font label, bold, italic, underline, then left, centre
    // and right. The order has to be kept, or a name ends up on the wrong control. The title
    // panels pass true as the next argument and the content panels false.
    PatTitle = new TStylePanel(QStringLiteral("标题栏默认字体："),
                               {"lblTitleFont", "btnPatTitleBold", "btnPatTitleItalic", "btnPatTitleUnderLine",
                                "btnPatTitleLeftJustify", "btnPatTitleCenter", "btnPatTitleRightJustify"},
                               true, page);
    PatContent = new TStylePanel(QStringLiteral("内容栏默认字体："),
                                 {"lblContentFont", "btnPatContentBold", "btnPatContentItalic",
                                  "btnPatContentUnderLine", "btnPatContentLeft", "btnPatContentCenter",
                                  "btnPatContentRight"},
                                 false, page);
    v->addWidget(PatTitle);
    v->addWidget(PatContent);
    chkPrintPat = Named(new QCheckBox(QStringLiteral("每页都打印基本信息"), page), "chkPrintPat");
    v->addWidget(chkPrintPat);
    return page;
}

QWidget *TfrmStep::BuildPage4()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);

    auto *para = new QGroupBox(page);
    auto *pv = new QVBoxLayout(para);
    auto *pRow = new QHBoxLayout;
    chkPara = Named(new QCheckBox(QStringLiteral("检查参数"), para), "chkPara");
    chkPara->setChecked(true);
    edtPara = NamedEdit("edtPara", QStringLiteral("检查参数"), para, 120);
    chkAutoPara = Named(new QCheckBox(QStringLiteral("参数自动排版"), para), "chkAutoPara");
    chkAutoPara->setChecked(true);
    pRow->addWidget(chkPara);
    pRow->addWidget(edtPara);
    pRow->addWidget(chkAutoPara);
    pRow->addWidget(new QLabel(QStringLiteral("每行参数个数"), para));
    rbPara2 = Named(new QRadioButton(QStringLiteral("2"), para), "rbPara2");
    rbPara3 = Named(new QRadioButton(QStringLiteral("3"), para), "rbPara3");
    rbPara4 = Named(new QRadioButton(QStringLiteral("4"), para), "rbPara4");
    rbPara6 = Named(new QRadioButton(QStringLiteral("6"), para), "rbPara6");
    // CollectSettings tests 2, 3 and 6 and takes 4 otherwise, so the button checked here is also
    // its fallback. A new count needs a button here, a place in the group and a test there.
    rbPara4->setChecked(true);
    auto *paraGroup = new QButtonGroup(para);
    for (QRadioButton *b : {rbPara2, rbPara3, rbPara4, rbPara6}) {
        paraGroup->addButton(b);
        pRow->addWidget(b);
    }
    pRow->addStretch(1);
    pv->addLayout(pRow);
    // These panels are given four names instead of seven: the names for the three alignment
    // buttons are left out.
    ParaTitle = new TStylePanel(QStringLiteral("标题字体"),
                                {"lblParaTitleFont", "btnParaTitleBold", "btnParaTitleItalic", "btnParaTitleUnderline"},
                                true, para);
    ParaContent = new TStylePanel(
        QStringLiteral("内容字体"),
        {"lblParaContentFont", "btnParaContentBold", "btnParaContentItalic", "btnParaContentUnderline"}, false, para);
    pv->addWidget(ParaTitle);
    pv->addWidget(ParaContent);
    v->addWidget(para);

    auto *images = new QGroupBox(page);
    auto *iv = new QVBoxLayout(images);
    auto *iRow = new QHBoxLayout;
    chkImage = Named(new QCheckBox(QStringLiteral("检查影像"), images), "chkImage");
    chkImage->setChecked(true);
    edtImage = NamedEdit("edtImage", QStringLiteral("检查影像"), images, 120);
    chkPrintImageDesc = Named(new QCheckBox(QStringLiteral("打印图像描述"), images), "chkPrintImageDesc");
    chkPrintImageDesc->setChecked(true);
    iRow->addWidget(chkImage);
    iRow->addWidget(edtImage);
    iRow->addWidget(chkPrintImageDesc);
    iRow->addWidget(new QLabel(QStringLiteral("每行图像最大数目"), images));
    rbImage2 = Named(new QRadioButton(QStringLiteral("2"), images), "rbImage2");
    rbImage3 = Named(new QRadioButton(QStringLiteral("3"), images), "rbImage3");
    rbImage4 = Named(new QRadioButton(QStringLiteral("4"), images), "rbImage4");
    // Three per row is both the starting choice and the value CollectSettings falls back to when
    // neither 2 nor 4 is checked.
    rbImage3->setChecked(true);
    auto *imageGroup = new QButtonGroup(images);
    for (QRadioButton *b : {rbImage2, rbImage3, rbImage4}) {
        imageGroup->addButton(b);
        iRow->addWidget(b);
    }
    iRow->addStretch(1);
    iv->addLayout(iRow);
    auto *wRow = new QHBoxLayout;
    const char *widthNames[4] = {"edtImageWidth1", "edtImageWidth2", "edtImageWidth3", "edtImageWidth4"};
    // Entry i is the width for a row of i + 1 images, and the label is numbered the same way. With
    // the default of three images per row, the matching entry is widths[2], "220". The first entry
    // covers a row with a single image, for which there is no radio button.
    const char *widths[4] = {"320", "280", "220", "220"};
    for (int i = 0; i < 4; ++i) {
        wRow->addWidget(new QLabel(QStringLiteral("每行%1幅宽度").arg(i + 1), images));
        edtImageWidth[i] = NamedEdit(widthNames[i], QString::fromLatin1(widths[i]), images, 50);
        wRow->addWidget(edtImageWidth[i]);
    }
    wRow->addStretch(1);
    iv->addLayout(wRow);
    ImageTitle = new TStylePanel(
        QStringLiteral("标题字体"),
        {"lblImageTitleFont", "btnImageTitleBold", "btnImageTitleItalic", "btnImageTitleUnderline"}, true, images);
    iv->addWidget(ImageTitle);
    v->addWidget(images);

    auto *results = new QGroupBox(QStringLiteral("检查结果"), page);
    auto *rv = new QVBoxLayout(results);
    auto *rRow = new QHBoxLayout;
    edtSee = NamedEdit("edtSee", QStringLiteral("检查所见"), results, 90);
    edtHint = NamedEdit("edtHint", QStringLiteral("检查提示"), results, 90);
    chkSurgery = Named(new QCheckBox(QStringLiteral("手术标题"), results), "chkSurgery");
    edtSurgery = NamedEdit("edtSurgery", QStringLiteral("手术过程"), results, 90);
    chkPathology = Named(new QCheckBox(QStringLiteral("病理标题"), results), "chkPathology");
    edtPathology = NamedEdit("edtPathology", QStringLiteral("病理结果"), results, 90);
    // The explicit initializer_list type is needed because the list mixes line edits and check
    // boxes, from which the compiler cannot deduce one common pointer type.
    for (QWidget *w : std::initializer_list<QWidget *>{edtSee, edtHint, chkSurgery, edtSurgery, chkPathology, edtPathology})
        rRow->addWidget(w);
    rRow->addStretch(1);
    rv->addLayout(rRow);
    ResultTitle = new TStylePanel(
        QStringLiteral("标题字体"),
        {"lblSeeTitleFont", "btnResultTitleBold", "btnResultTitleItalic", "btnResultTitleUnderline"}, true, results);
    ResultContent = new TStylePanel(
        QStringLiteral("内容字体"),
        {"lblSeeContentFont", "btnResultContentBold", "btnResultContentItalic", "btnResultContentUnderline"}, false,
        results);
    rv->addWidget(ResultTitle);
    rv->addWidget(ResultContent);
    auto *placeRow = new QHBoxLayout;
    // The gap in the caption stands for the column count, which is typed in the edit placed right
    // after this button. That count is collected as text whichever title position is checked.
    rbResultTitleLeft = Named(new QRadioButton(QStringLiteral("标题居左，占      列"), results), "rbResultTitleLeft");
    edtResultTitleCol = NamedEdit("edtResultTitleCol", QStringLiteral("3"), results, 30);
    rbResultTitleTop = Named(new QRadioButton(QStringLiteral("标题居上"), results), "rbResultTitleTop");
    rbResultTitleTop->setChecked(true);
    placeRow->addWidget(rbResultTitleLeft);
    placeRow->addWidget(edtResultTitleCol);
    placeRow->addWidget(rbResultTitleTop);
    placeRow->addStretch(1);
    rv->addLayout(placeRow);
    v->addWidget(results);
    v->addStretch(1);
    return page;
}

QWidget *TfrmStep::BuildPage5()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    GridParameter = Named(new TSettingGrid(TSettingGrid::TKind::Parameter, page), "GridParameter");
    auto *up = GridButton(QStringLiteral("↑"), QStringLiteral("上移"), page);
    // Unlike the patient and summary grids, this one also has separator rows, so it gets a button
    // to insert one and another to delete one.
    auto *insert = GridButton(QStringLiteral("插入"), QStringLiteral("插入分隔符"), page);
    auto *refresh = GridButton(QStringLiteral("刷新"), QStringLiteral("刷新"), page);
    auto *remove = GridButton(QStringLiteral("删除"), QStringLiteral("删除分隔符"), page);
    auto *down = GridButton(QStringLiteral("↓"), QStringLiteral("下移"), page);
    connect(up, &QToolButton::clicked, GridParameter, [this] { GridParameter->RowUp(); });
    connect(insert, &QToolButton::clicked, GridParameter, [this] { GridParameter->InsertSeparator(); });
    connect(refresh, &QToolButton::clicked, GridParameter, [this] { GridParameter->Refresh(); });
    connect(remove, &QToolButton::clicked, GridParameter, [this] { GridParameter->DeleteSeparator(); });
    connect(down, &QToolButton::clicked, GridParameter, [this] { GridParameter->RowDown(); });
    v->addWidget(GridWithButtons(page, GridParameter, {up, insert, refresh, remove, down}), 1);
    auto *order = new QHBoxLayout;
    rbtLeftRight = Named(new QRadioButton(QStringLiteral("从左至右添加"), page), "rbtLeftRight");
    rbtUpDown = Named(new QRadioButton(QStringLiteral("从上到下添加"), page), "rbtUpDown");
    rbtLeftRight->setChecked(true);
    order->addWidget(rbtLeftRight);
    order->addWidget(rbtUpDown);
    order->addStretch(1);
    v->addLayout(order);
    FixParaTitle = new TStylePanel(QStringLiteral("标题栏默认字体："),
                                   {"lblFixParaTitleFont", "btnFixParaTitleBold", "btnFixParaTitleItalic",
                                    "btnFixParaTitleUnderline", "btnFixParaTitleLet", "btnFixParaTitleCenter",
                                    "btnFixParaTitleRight"},
                                   true, page);
    FixParaContent = new TStylePanel(QStringLiteral("内容栏默认字体："),
                                     {"lblFixParaContentFont", "btnFixParaContentBold", "btnFixParaContentItalic",
                                      "btnFixParaContentUnderline", "btnFixParaContentLeft",
                                      "btnFixParaContentCenter", "btnFixParaContentRight"},
                                     false, page);
    v->addWidget(FixParaTitle);
    v->addWidget(FixParaContent);
    v->addWidget(RedNote(QStringLiteral("如发现参数内容与工作站不一致时,请在工作站随便修改一下\r报告参数,再重新启动报告编辑器"),
                         page));
    return page;
}

QWidget *TfrmStep::BuildPage6()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    GrdSummary = Named(new TSettingGrid(TSettingGrid::TKind::Summary, page), "GrdSummary");
    auto *up = GridButton(QStringLiteral("↑"), QStringLiteral("上移"), page);
    auto *refresh = GridButton(QStringLiteral("刷新"), QStringLiteral("刷新"), page);
    auto *down = GridButton(QStringLiteral("↓"), QStringLiteral("下移"), page);
    connect(up, &QToolButton::clicked, GrdSummary, [this] { GrdSummary->RowUp(); });
    connect(refresh, &QToolButton::clicked, GrdSummary, [this] { GrdSummary->Refresh(); });
    connect(down, &QToolButton::clicked, GrdSummary, [this] { GrdSummary->RowDown(); });
    v->addWidget(GridWithButtons(page, GrdSummary, {up, refresh, down}), 1);
    SummaryTitle = new TStylePanel(QStringLiteral("标题栏字体："),
                                   {"lblSummaryTitleFont", "btnSummaryTitleBold", "btnSummaryTitleItalic",
                                    "btnSummaryTitleUnderLine", "btnSummaryTitleLeft", "btnSummaryTitleCenter",
                                    "btnSummaryTitleRight"},
                                   true, page);
    SummaryContent = new TStylePanel(QStringLiteral("内容栏字体："),
                                     {"lblSummaryContentFont", "btnSummaryContentBold", "btnSummaryContentItalic",
                                      "btnSummaryContentUnderLine", "btnSummaryContentLeft",
                                      "btnSummaryContentCenter", "btnSummaryContentRight"},
                                     false, page);
    v->addWidget(SummaryTitle);
    v->addWidget(SummaryContent);
    auto *layout = new QHBoxLayout;
    rbtnDefault = Named(new QRadioButton(QStringLiteral("从左到右打印项目"), page), "rbtnDefault");
    rbtnRightBottn = Named(new QRadioButton(QStringLiteral("从上到方打印项目(右对齐)"), page), "rbtnRightBottn");
    rbtnRightBottn->setChecked(true);
    layout->addWidget(rbtnDefault);
    layout->addWidget(rbtnRightBottn);
    layout->addStretch(1);
    v->addLayout(layout);
    chkPrintSign = Named(new QCheckBox(QStringLiteral("每页都打印"), page), "chkPrintSign");
    chkSignToBootn = Named(new QCheckBox(QStringLiteral("自动打印到报告页尾"), page), "chkSignToBootn");
    chkSignToBootn->setChecked(true);
    v->addWidget(chkPrintSign);
    v->addWidget(chkSignToBootn);
    return page;
}

QWidget *TfrmStep::BuildPage7()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("辅助信息："), page));
    mmFooter = Named(new QPlainTextEdit(page), "mmFooter");
    mmFooter->setPlainText(QStringLiteral("超声诊断报告仅供临床参考，需超声医师签字确认后生效\n"
                                          "       第 [PAGE#] 页 共 [TOTALPAGES] 页"));
    v->addWidget(mmFooter, 1);
    BitBtn5 = Named(new QPushButton(QStringLiteral("插入页码"), page), "BitBtn5");
    BitBtn5->setAutoDefault(false);
    // appendPlainText adds a new paragraph at the end, wherever the cursor stands. One click on
    // the default text turns its two lines into three, and FooterLines then has three entries.
    connect(BitBtn5, &QPushButton::clicked, this,
            [this] { mmFooter->appendPlainText(QStringLiteral("第 [PAGE#] 页 共 [TOTALPAGES] 页")); });
    auto *row = new QHBoxLayout;
    row->addWidget(BitBtn5);
    row->addStretch(1);
    v->addLayout(row);
    v->addWidget(RedNote(QStringLiteral("这些信息会自动加入到页脚中，在每一页报告中都打印出来。"), page));
    return page;
}

// --- the papers

void TfrmStep::FillPaperList()
{
    cbbPageSize->clear();
    for (const TPaperEntry &paper : PaperEntries())
        cbbPageSize->addItem(paper.PaperName, paper.PaperCode);
    // Qt selects the first item added to an empty combo box, so without an exact "A4" entry the
    // first paper stays selected. With no papers at all the index is -1, which CollectSettings
    // turns into an unset paper.
    const int a4 = cbbPageSize->findText(QStringLiteral("A4"));
    if (a4 >= 0)
        cbbPageSize->setCurrentIndex(a4);
}

// Reads the entries back from the combo box, so the result has the same papers in the same order
// as the user sees.
QList<TPaperEntry> TfrmStep::PaperList() const
{
    QList<TPaperEntry> list;
    for (int i = 0; i < cbbPageSize->count(); ++i)
        list.append({cbbPageSize->itemText(i), cbbPageSize->itemData(i).toInt()});
    return list;
}

// --- the catalogue

void TfrmStep::ResetWizard()
{
    try {
        Keys = TFieldCatalogue::ReadSpecialKeys(CataloguePath);
    } catch (const Exception &e) {
        CurrentPrompts().MessageBox(this, e.Message(), Caption, MB_OK | MB_ICONERROR);
        return;
    }
    tabs->hide();
    // Set before ShowStep, because the enabled state of the two navigation buttons comes from
    // CurrentStep and not from the argument.
    CurrentStep = 1;
    ShowStep(1);
    LoadPatientGrid();
    LoadSummaryGrid();
    LoadParameterGrid();
}

namespace {
// The headers are set before the read, so a grid whose section cannot be read still shows its
// columns. The exception ends here in a message, which lets the remaining grids load when one
// section fails.
void LoadGrid(QWidget *owner, TSettingGrid *grid, const QString &path, TCatalogueSection section)
{
    grid->LoadHeaders();
    try {
        grid->Load(TFieldCatalogue::ReadSection(path, section));
    } catch (const Exception &e) {
        CurrentPrompts().MessageBox(owner, e.Message(), QStringLiteral("提示"), MB_OK | MB_ICONERROR);
    }
}
} // namespace

void TfrmStep::LoadPatientGrid()
{
    LoadGrid(this, GrdPatInfo, CataloguePath, TCatalogueSection::TitleField);
}

void TfrmStep::LoadSummaryGrid()
{
    LoadGrid(this, GrdSummary, CataloguePath, TCatalogueSection::SummaryField);
}

void TfrmStep::LoadParameterGrid()
{
    LoadGrid(this, GridParameter, CataloguePath, TCatalogueSection::ParaField);
}

// --- navigation

void TfrmStep::ShowStep(int step)
{
    pgcWizard->setCurrentIndex(step);
    lblTitle->setText(PageCaptions[qBound(0, step, 8)]);
    btnPrior->setEnabled(CurrentStep != 1);
    btnNext->setEnabled(CurrentStep != 7);
}

// With chkAutoPara checked, going forward from 4 counts to 5 and then to 6, and going back from 6
// counts to 5 and then to 4. With it unchecked each click moves one step. At 7 a forward click and
// at 1 a backward click change nothing.
void TfrmStep::GotoStep(bool forward)
{
    // The manual parameter page is skipped while parameters lay themselves out.
    if (forward) {
        if (CurrentStep == 4 && chkAutoPara->isChecked())
            ++CurrentStep;
        if (CurrentStep < 7)
            ++CurrentStep;
    } else {
        if (CurrentStep == 6 && chkAutoPara->isChecked())
            --CurrentStep;
        if (CurrentStep > 1)
            --CurrentStep;
    }
    ShowStep(CurrentStep);
}

// --- the heading page

void TfrmStep::ChooseFont(QPlainTextEdit *memo, FontData &font)
{
    if (!TFontDialog::Execute(this, font, {ColorNames::Values(), ColorNames::ColorText}))
        return;
    memo->setFont(MemoFont(font));
}

// A cancelled file dialog returns an empty name and leaves the previous picture, path and size as
// they were. Otherwise the path is entered first, and the preview, the size label and
// HosImageHeight follow from whether the file loads.
void TfrmStep::ChooseHeadingPicture()
{
    const QString file = CurrentPrompts().GetOpenFileName(this, QStringLiteral("打开图片"), PictureFileFilter());
    if (file.isEmpty())
        return;
    edtHosImage->setText(file);
    Picture picture;
    if (!picture.LoadFromFile(file)) {
        // A refused file must not leave the previous picture's preview or size on screen, so all
        // three are reset before the message appears.
        imgHosFlag->clear();
        HosImageHeight = 0;
        lblHosImgSize->setText(QStringLiteral("图像尺寸值："));
        CurrentPrompts().MessageBox(this, Picture::RefusalText(file), Caption, MB_OK | MB_ICONERROR);
        return;
    }
    imgHosFlag->setPixmap(QPixmap::fromImage(picture.Image()));
    HosImageHeight = picture.Height();
    lblHosImgSize->setText(QStringLiteral("图像尺寸：%1X%2").arg(picture.Width()).arg(picture.Height()));
}

// --- generation

TWizardSettings TfrmStep::CollectSettings()
{
    // Runs the same Refresh as the buttons beside the grids, and does so before Rows() is read
    // further down.
    GrdPatInfo->Refresh();
    GridParameter->Refresh();
    GrdSummary->Refresh();
    TWizardSettings s;
    // An index of -1 means that nothing is selected. The paper is then explicitly unset instead of
    // being built from an empty name and a code of 0.
    if (cbbPageSize->currentIndex() >= 0)
        s.Paper = TPaperEntry{cbbPageSize->currentText(), cbbPageSize->currentData().toInt()};
    else
        s.Paper.reset();
    s.Portrait = rbtnVer->isChecked();
    s.MarginTop = edttop->text();
    s.MarginBottom = edtbottom->text();
    s.MarginLeft = edtLeft->text();
    s.MarginRight = edtRight->text();

    s.Heading = rgbHedaderImage->isChecked() ? THeadingKind::Picture : THeadingKind::Text;
    s.HospitalName = edtHosName->toPlainText();
    s.HospitalFont = HosFont;
    s.ReportName = edtReportTile->toPlainText();
    s.ReportFont = ReportFont;
    s.HeadingPicture = edtHosImage->text();
    s.RepeatHeading = chkPrintHead->isChecked();

    s.PatientRows = GrdPatInfo->Rows();
    s.PatTitle = PatTitle->Value();
    s.PatContent = PatContent->Value();
    s.RepeatPatient = chkPrintPat->isChecked();

    s.Parameters = chkPara->isChecked();
    s.ParameterTitle = edtPara->text();
    s.AutoParameters = chkAutoPara->isChecked();
    s.ParaTitle = ParaTitle->Value();
    s.ParaContent = ParaContent->Value();
    // The final 4 stands for rbPara4, so that button is not tested. With rbPara6 checked, the
    // first two tests fail and the third gives 6.
    s.ParametersPerRow = rbPara2->isChecked() ? 2 : rbPara3->isChecked() ? 3 : rbPara6->isChecked() ? 6 : 4;
    s.Images = chkImage->isChecked();
    s.ImageTitle = edtImage->text();
    s.PrintImageDescriptions = chkPrintImageDesc->isChecked();
    s.ImageTitleStyle = ImageTitle->Value();
    s.ImagesPerRow = rbImage2->isChecked() ? 2 : rbImage4->isChecked() ? 4 : 3;
    for (int i = 0; i < 4; ++i)
        s.ImageWidths[i] = edtImageWidth[i]->text();
    s.FindingsTitle = edtSee->text();
    s.HintTitle = edtHint->text();
    s.Surgery = chkSurgery->isChecked();
    s.SurgeryTitle = edtSurgery->text();
    s.Pathology = chkPathology->isChecked();
    s.PathologyTitle = edtPathology->text();
    s.ResultTitle = ResultTitle->Value();
    s.ResultContent = ResultContent->Value();
    s.ResultTitlePlace = rbResultTitleLeft->isChecked() ? TResultTitlePlace::Left : TResultTitlePlace::Top;
    s.ResultTitleCols = edtResultTitleCol->text();

    s.ParameterRows = GridParameter->Rows();
    s.ParameterOrder = rbtUpDown->isChecked() ? TParameterOrder::TopToBottom : TParameterOrder::LeftToRight;
    s.FixParaTitle = FixParaTitle->Value();
    s.FixParaContent = FixParaContent->Value();

    s.SummaryRows = GrdSummary->Rows();
    s.SummaryTitle = SummaryTitle->Value();
    s.SummaryContent = SummaryContent->Value();
    s.SignatureLayout = rbtnDefault->isChecked() ? TSignatureLayout::LeftToRight : TSignatureLayout::RightAligned;
    s.RepeatSignature = chkPrintSign->isChecked();
    s.SignatureAtFoot = chkSignToBootn->isChecked();

    // Splitting keeps empty lines, so blank lines in the footer survive. An empty memo gives a
    // list with one empty string, not an empty list.
    s.FooterLines = mmFooter->toPlainText().split(u'\n');
    s.Keys = Keys;
    return s;
}

// Passing a null grid clears the sheet as well, and btnApplyClick then stops before it collects
// anything. The print object is stored on its own and is enough for the preview.
void TfrmStep::SetTarget(TCustomVorGrid *grid, TVorPrint *print)
{
    m_grid = grid;
    m_gridObject = grid;
    m_sheet = grid ? &grid->Model() : nullptr;
    m_print = print;
}

// Targets a sheet that has no grid. Clearing the grid members matters when the wizard was used
// with a grid before: btnApplyClick would otherwise switch on page lines and set focus in the old
// grid instead of using this sheet.
void TfrmStep::SetTarget(TSheetModel *sheet, TVorPrint *print)
{
    m_grid = nullptr;
    m_gridObject = nullptr;
    m_sheet = sheet;
    m_print = print;
}

void TfrmStep::SetInspectorWindow(TfrmInspForm *form)
{
    m_inspForm = form;
}

// Called in pairs by TBusy in btnApplyClick. Ending the busy state re-enables the window and
// notifies OnGenerating but does not change the page, so the finished text stays in view, or the
// page that ShowGenerationError went back to.
void TfrmStep::SetBusy(bool busy)
{
    setEnabled(!busy);
    if (OnGenerating)
        OnGenerating(busy);
    if (busy) {
        pnlHint->setText(QStringLiteral("正在产生报告模板，请稍候……"));
        ShowStep(8);
    }
}

// The checks run from cheap to final: the user's consent, a target, the save query, then
// validation. Each can stop the process while the sheet is still unchanged. Rebuild comes last,
// under TBusy, and from there on an error is reported as one that may have changed the sheet.
void TfrmStep::btnApplyClick()
{
    if (CurrentPrompts().MessageBox(this, QStringLiteral("应用此设置可能将会覆盖您在属性编辑器上的一些设置，是否继续？"),
                                    Caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!m_sheet || !m_print)
        return;
    // With no handler set, generation goes on without asking; a handler that returns false cancels
    // it.
    if (OnQuerySaveChanges && !OnQuerySaveChanges())
        return;
    // Declared before the generator, so it is destroyed after it and stays valid for the
    // generator's whole life.
    const TWizardSettings settings = CollectSettings();
    TReportGenerator generator(*m_sheet, *m_print, settings);
    // What can be known to fail is refused while the sheet is as it was.
    try {
        generator.Validate();
    } catch (const Exception &e) {
        ShowGenerationError(e.Message(), false);
        return;
    } catch (const std::exception &e) {
        ShowGenerationError(QString::fromUtf8(e.what()), false);
        return;
    }
    // The window comes back on every way out, errors included.
    struct TBusy
    {
        TfrmStep &form;
        explicit TBusy(TfrmStep &f) : form(f) { form.SetBusy(true); }
        ~TBusy() { form.SetBusy(false); }
    } busy(*this);
    // The handlers below run while busy is still in scope, so errors are reported before the
    // window is enabled again. An exception thrown by the inspector update or by OnGenerated also
    // ends up there and counts as a failed generation.
    try {
        // Must be set before Rebuild starts. The window is already disabled at this point, so if
        // events are handled during the rebuild, a click on the apply button cannot start a second
        // one.
        generator.ProcessMessages = TReportGenerator::MessagesNowAndThen();
        generator.Rebuild();
        // With a grid as target, the page lines are switched on through the grid, which also takes
        // the focus. A bare sheet has them switched on in its model.
        if (m_gridObject && m_grid) {
            m_grid->SetShowPagesLine(true);
            m_grid->setFocus();
        } else {
            m_sheet->SetShowPagesLine(true);
        }
        // The inspector window is optional, and so is its report inspector. When both exist, they
        // are given the print settings left by the rebuild, which is the overwriting that the
        // question at the start warns about.
        if (m_inspForm && m_inspForm->ReportInspector)
            PublishPrintSettings(*m_print, *m_inspForm->ReportInspector);
        pnlHint->setText(QStringLiteral("产生报告模板完成"));
        if (OnGenerated)
            OnGenerated();
    } catch (const Exception &e) {
        ShowGenerationError(e.Message(), true);
    } catch (const std::exception &e) {
        ShowGenerationError(QString::fromUtf8(e.what()), true);
    }
}

// Goes back from the progress page to the page the user applied from. With sheetChanged true and a
// handler set, the error goes to OnGenerationFailed and no message box appears here. Validation
// errors pass false and are always shown in a box, because the sheet needs no follow-up.
void TfrmStep::ShowGenerationError(const QString &error, bool sheetChanged)
{
    pnlHint->clear();
    // ShowStep and GotoStep expect a step with a settings page, so the value is kept within 1 to 7
    // before it is used again.
    CurrentStep = qBound(1, CurrentStep, 7);
    ShowStep(CurrentStep);
    if (sheetChanged && OnGenerationFailed)
        OnGenerationFailed(error);
    else
        CurrentPrompts().MessageBox(this, error, Caption, MB_OK | MB_ICONERROR);
}

// Previews the print object as it stands. The settings are not collected here, so changes made in
// the wizard reach the preview after they have been applied.
void TfrmStep::btnPreviewClick()
{
    if (m_print)
        m_print->Preview();
}
