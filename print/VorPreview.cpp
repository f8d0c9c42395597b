/*
 * Shows the pages of a TVorPrint in a window, with page turning, a view scale and a print zoom.
 * Bind attaches the print, the first showEvent counts its pages, and ShowPage takes a picture from
 * PageImage, which caches them, and hands it to the panel that scrolls and draws it. The view
 * scale changes the pictures alone; the print zoom changes the print itself and has the pages
 * counted again. Changes of the report set m_stale and are followed from the event loop by
 * FollowChanges. m_busy and TInputHold keep a page from being built while another is, or while a
 * command is half done.
 */
#include "print/VorPreview.h"

#include "model/UnitRoutines.h"
#include "platform/Color.h"
#include "platform/Dpi.h"
#include "platform/InputHold.h"
#include "platform/Prompts.h"
#include "platform/canvas/Canvas.h"
#include "platform/fonts/DialogFont.h"
#include "platform/picture/PaintBudget.h"
#include "platform/print/PrintDevice.h"
#include "platform/print/UnitConversions.h"
#include "print/PageSetupForm.h"
#include "print/PrintGlyphs.h"
#include "print/PrintSetting.h"
#include "print/VorFlatCombo.h"
#include "print/VorFlatEdit.h"
#include "print/VorPrint.h"

#include <QActionGroup>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QImage>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace {
// Space around the paper on the grey ground, each side (screen pixels).
constexpr int PaperSpace = 10;
// One step of the scroll bars (screen pixels); keys and the wheel move by
// several.
constexpr int SmallChange = 20;
constexpr int ToolButtonSize = 25;
constexpr int ToolTop = 2;
constexpr int ToolbarHeight = 30;
constexpr int SideButtonSize = 16;
// Print zooms the zoom box accepts: the sheet's zoom tables multiply every
// size by the percent.
constexpr int MaxPrintZoom = 1000;

// One entry of the view scale menu. Tag is a percent, except for 1 and 2, which stand for scales
// worked out from the panel's size in ApplyScale.
struct TScaleItem
{
    const char *Caption;
    int Tag;
};
const TScaleItem ScaleItems[] = {{"200%", 200}, {"150%", 150}, {"100%", 100}, {"50%", 50},
                                 {"10%", 10},   {"页宽", 1},    {"全页", 2}};
constexpr int PageWidthTag = 1;
constexpr int WholePageTag = 2;

// The toolbar has no layout: callers give x, usually the Right of the widget before. Without focus
// of their own the buttons leave the keyboard to the page panel.
QToolButton *ToolButton(QWidget *parent, PrintGlyphs::TToolGlyph glyph, const QString &hint, int x)
{
    auto *button = new QToolButton(parent);
    button->setIcon(QIcon(QPixmap::fromImage(PrintGlyphs::Tool(glyph))));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(x, ToolTop, ToolButtonSize, ToolButtonSize);
    return button;
}

QFrame *Separator(QWidget *parent, int x)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(x, ToolTop, 2, ToolButtonSize);
    return line;
}

// The first pixel past the widget: x 2 and width 25 give 27, where QRect::right() would give 26.
int Right(const QWidget *w)
{
    return w->x() + w->width();
}
} // namespace

// Marks the preview busy with the busy cursor while a page is built, and
// clears both on every way out. A change of the report meanwhile is
// followed afterwards.
class TfrmVorPreview::TBusyScope
{
public:
    // Scopes must not nest, as the inner one's end would clear m_busy for the outer. CountPages
    // and ShowPage therefore open theirs one after the other.
    explicit TBusyScope(TfrmVorPreview &preview) : m_preview(preview)
    {
        m_preview.m_busy = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    ~TBusyScope()
    {
        QApplication::restoreOverrideCursor();
        m_preview.m_busy = false;
        // FollowChanges turns back while m_busy is set and leaves m_stale on, so a change that
        // came meanwhile has to be posted again here.
        if (m_preview.m_stale)
            m_preview.PostFollowChanges();
    }

private:
    TfrmVorPreview &m_preview;
};

// --- the page panel

TPagePaint::TPagePaint(TfrmVorPreview &preview, QWidget *parent) : QWidget(parent), m_preview(preview)
{
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole panel, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

TPagePaint::~TPagePaint() = default;

// The panel shares the picture with the preview's cache, so it can go on drawing a page the cache
// has dropped. Page number 0 stands for no page.
void TPagePaint::SetPage(int pageNo, std::shared_ptr<const QImage> page)
{
    m_pageNo = pageNo;
    m_page = std::move(page);
    m_screenSize = m_page ? m_page->size() : QSize();
    update();
}

void TPagePaint::ClearPage()
{
    m_page.reset();
    m_pageNo = 0;
    update();
}

// The paper keeps PaperSpace pixels to the panel's edges, centred when it is
// narrower (lower) than the panel.
QRect TPagePaint::PageRect() const
{
    const int pageWidth = m_screenSize.width();
    const int pageHeight = m_screenSize.height();
    int left = PaperSpace;
    // A page 600 pixels wide in a panel of 800 starts at (800 - 600 - 20) / 2 + 10 = 100. One of
    // 1000 starts at 10, less the scroll offset.
    if (pageWidth < width() - 2 * PaperSpace)
        left = (width() - pageWidth - 2 * PaperSpace) / 2 + PaperSpace;
    int top = PaperSpace;
    if (pageHeight < height() - 2 * PaperSpace)
        top = (height() - pageHeight - 2 * PaperSpace) / 2 + PaperSpace;
    return QRect(left - m_offset.x(), top - m_offset.y(), pageWidth, pageHeight);
}

void TPagePaint::SetOffset(QPoint offset)
{
    // Old minus new: scrolling down from 0 to 60 gives -60, which moves the pixels up. scroll()
    // shifts what is on the screen and repaints the strip laid bare.
    const QPoint delta = m_offset - offset;
    if (delta.isNull())
        return;
    m_offset = offset;
    scroll(delta.x(), delta.y());
}

void TPagePaint::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(clGray));
    if (!m_page)
        return;
    const QRect page = PageRect();
    p.drawImage(page.topLeft(), *m_page);
    // The paper's edge, and its shadow one pixel below and right of it.
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // The pen draws one pixel beyond the width and height given, so the edge stays on the paper's
    // last row and column.
    p.drawRect(page.adjusted(0, 0, -1, -1));
    p.drawLine(page.left() + 1, page.bottom() + 1, page.right() + 1, page.bottom() + 1);
    p.drawLine(page.right() + 1, page.top() + 1, page.right() + 1, page.bottom() + 1);
}

void TPagePaint::keyPressEvent(QKeyEvent *event)
{
    // Keys move the bars, not the picture: valueChanged brings the offset along through ScrollTo.
    // The bars hold values within their range, so no limit is checked here.
    QScrollBar *vertical = m_preview.VScrollBar;
    QScrollBar *horizontal = m_preview.HScrollBar;
    switch (event->key()) {
    case Qt::Key_PageUp:
        // With a single step of 20 this is 320 pixels; an arrow key moves 60.
        vertical->setValue(vertical->value() - 16 * vertical->singleStep());
        break;
    case Qt::Key_PageDown:
        vertical->setValue(vertical->value() + 16 * vertical->singleStep());
        break;
    case Qt::Key_Home:
        vertical->setValue(0);
        break;
    case Qt::Key_End:
        vertical->setValue(vertical->maximum());
        break;
    case Qt::Key_Up:
        vertical->setValue(vertical->value() - 3 * vertical->singleStep());
        break;
    case Qt::Key_Down:
        vertical->setValue(vertical->value() + 3 * vertical->singleStep());
        break;
    case Qt::Key_Left:
        horizontal->setValue(horizontal->value() - 3 * horizontal->singleStep());
        break;
    case Qt::Key_Right:
        horizontal->setValue(horizontal->value() + 3 * horizontal->singleStep());
        break;
    default:
        // The base class leaves the key unaccepted, so it goes on to the dialog, where Escape
        // closes the window.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TPagePaint::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    const int kind = m_preview.CursorKind();
    // With the magnifier on, a left click changes the view scale and starts no drag; other buttons
    // still drag. With it off (kind 0) the left button drags too.
    if (event->button() == Qt::LeftButton && kind != 0) {
        m_preview.PanelPressed(event->button());
        return;
    }
    m_dragging = true;
    m_dragPoint = event->position().toPoint();
    // Mouse and bars are both remembered as they were at the press, and every move is reckoned
    // from there.
    m_dragScroll = QPoint(m_preview.HScrollBar->value(), m_preview.VScrollBar->value());
}

void TPagePaint::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Pressed at 300 with the bar at 100, a mouse now at 250 gives 100 + 300 - 250 = 150: the
    // paper follows the hand 50 pixels left. Reckoned from the press, a drag past the end of the
    // range is undone exactly on the way back.
    const QPoint moved = m_dragScroll + m_dragPoint - event->position().toPoint();
    m_preview.HScrollBar->setValue(moved.x());
    m_preview.VScrollBar->setValue(moved.y());
}

void TPagePaint::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void TPagePaint::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta != 0)
        m_preview.WheelStep(delta);
    // Taken even when there is no vertical turn, so the dialog gets no wheel events from the
    // panel.
    event->accept();
}

void TPagePaint::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_preview.PanelResized();
}

// --- the preview window

TfrmVorPreview::TfrmVorPreview(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_zoomInCursor(PrintGlyphs::ZoomInCursor()), m_zoomOutCursor(PrintGlyphs::ZoomOutCursor())
{
    setWindowTitle(QStringLiteral("打印预览"));
    ApplyDialogFont(*this, DialogFont(QStringLiteral("宋体"), QStringLiteral("9")));
    resize(800, 600);

    pnlToolbar = new QWidget(this);
    pnlToolbar->setFixedHeight(ToolbarHeight);
    PagePanel = new TPagePaint(*this, this);
    RPanel = new QWidget(this);
    BPanel = new QWidget(this);
    VScrollBar = new QScrollBar(Qt::Vertical, RPanel);
    PgUp = new QToolButton(RPanel);
    PgDown = new QToolButton(RPanel);
    HScrollBar = new QScrollBar(Qt::Horizontal, BPanel);
    lblPage = new QLabel(BPanel);
    RPanel->setFixedWidth(VScrollBar->sizeHint().width());
    BPanel->setFixedHeight(qMax(HScrollBar->sizeHint().height(), lblPage->sizeHint().height()) + 2);
    for (QToolButton *button : {PgUp, PgDown}) {
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    PgUp->setIcon(QIcon(QPixmap::fromImage(PrintGlyphs::Tool(PrintGlyphs::TToolGlyph::PageUp))));
    PgDown->setIcon(QIcon(QPixmap::fromImage(PrintGlyphs::Tool(PrintGlyphs::TToolGlyph::PageDown))));
    for (QScrollBar *bar : {VScrollBar, HScrollBar}) {
        bar->setSingleStep(SmallChange);
        // Nothing can be scrolled until UpdateScrollRanges knows a page's size.
        bar->setRange(0, 0);
        bar->setEnabled(false);
        bar->setFocusPolicy(Qt::NoFocus);
    }
    // The children of these two panels are in no layout; the filter sees the panels resized and
    // places them by LayoutSidePanels.
    RPanel->installEventFilter(this);
    BPanel->installEventFilter(this);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(pnlToolbar, 0, 0, 1, 2);
    grid->addWidget(PagePanel, 1, 0);
    grid->addWidget(RPanel, 1, 1);
    grid->addWidget(BPanel, 2, 0, 1, 2);
    // The page panel's row and column take all the space left over.
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);

    // Has to come before the tool tips copied below and before UpdateCursor, which reads the
    // magnifier button and the scale menu.
    BuildToolbar();

    WheelTimer = new QTimer(this);
    WheelTimer->setSingleShot(true);
    WheelTimer->setInterval(300);
    // Ends the pause WheelStep begins after turning to the next page.
    connect(WheelTimer, &QTimer::timeout, this, [this] { m_wheelBlocked = false; });

    // Each bar changes its own direction and takes the other from the panel's present offset.
    connect(VScrollBar, &QScrollBar::valueChanged, this,
            [this](int value) { ScrollTo(QPoint(PagePanel->Offset().x(), value)); });
    connect(HScrollBar, &QScrollBar::valueChanged, this,
            [this](int value) { ScrollTo(QPoint(value, PagePanel->Offset().y())); });
    connect(PgUp, &QToolButton::clicked, this, &TfrmVorPreview::PriorPage);
    connect(PgDown, &QToolButton::clicked, this, &TfrmVorPreview::NextPage);
    PgUp->setToolTip(btnPrior->toolTip());
    PgDown->setToolTip(btnNext->toolTip());
    UpdateCursor();
    // Changes made under a long command are followed once it ends.
    connect(&TInputHold::Instance(), &TInputHold::Changed, this, [this](bool held) {
        if (!held && m_stale)
            PostFollowChanges();
    });
}

// Widgets are placed from left to right, each from the Right of one before it, so a width changed
// here moves all that follow. The order of creation matters for the same reason.
void TfrmVorPreview::BuildToolbar()
{
    using G = PrintGlyphs::TToolGlyph;
    int x = 2;
    btnPrint = ToolButton(pnlToolbar, G::Print, QStringLiteral("打印"), x);
    btnPageSetup = ToolButton(pnlToolbar, G::PageSetup, QStringLiteral("页面设置"), x = Right(btnPrint));
    Line1 = Separator(pnlToolbar, Right(btnPageSetup) + 3);
    // The 78 pixels between the two lines are kept for the print zoom box, which is made further
    // down.
    Line2 = Separator(pnlToolbar, Right(Line1) + 78);
    btnZoom = new QToolButton(pnlToolbar);
    btnZoom->setText(QStringLiteral("缩放"));
    btnZoom->setToolTip(QStringLiteral("缩放预览"));
    btnZoom->setAutoRaise(true);
    btnZoom->setFocusPolicy(Qt::NoFocus);
    btnZoom->setPopupMode(QToolButton::InstantPopup);
    btnZoom->setGeometry(Right(Line2) + 3, ToolTop, 54, ToolButtonSize);
    btnZoomFlag = ToolButton(pnlToolbar, G::Magnifier, QStringLiteral("放大镜"), Right(btnZoom));
    btnZoomFlag->setCheckable(true);
    btnZoomFlag->setChecked(true);
    QFrame *line3 = Separator(pnlToolbar, Right(btnZoomFlag) + 3);
    btnFirst = ToolButton(pnlToolbar, G::First, QStringLiteral("第一页"), Right(line3) + 3);
    btnPrior = ToolButton(pnlToolbar, G::Prior, QStringLiteral("上一页"), Right(btnFirst));
    btnNext = ToolButton(pnlToolbar, G::Next, QStringLiteral("下一页"), Right(btnPrior));
    btnLast = ToolButton(pnlToolbar, G::Last, QStringLiteral("最后一页"), Right(btnNext));

    // The page number, 4 pixels right of the last-page button.
    PageEdit = new TVorFlatEdit(pnlToolbar);
    // Centred on the buttons' height: 2 + (25 - 20) / 2 = 4 pixels from the top.
    PageEdit->setGeometry(Right(btnLast) + 4, ToolTop + (ToolButtonSize - 20) / 2, 27, 20);
    PageEdit->setText(QStringLiteral("1"));
    // The selection's length goes along because a typed character replaces the selected text.
    PageEdit->OnKeyPress = [this](QChar &key) {
        FilterKeyForValueType(PageEdit->text(), PageEdit->cursorPosition(), int(PageEdit->selectedText().size()), key,
                              vtWord, 0);
    };
    btnGo = new QToolButton(pnlToolbar);
    btnGo->setText(QStringLiteral("GO"));
    btnGo->setAutoRaise(true);
    btnGo->setFocusPolicy(Qt::NoFocus);
    btnGo->setGeometry(Right(PageEdit) + 2, ToolTop, 30, ToolButtonSize);
    QFrame *line4 = Separator(pnlToolbar, Right(btnGo) + 3);
    btnExit = ToolButton(pnlToolbar, G::Exit, QStringLiteral("退出"), Right(line4) + 3);

    // The print zoom, between the two lines, 4 pixels below the top of the
    // page set-up button.
    PrintZoomBox = new TVorFlatComboBox(pnlToolbar);
    // 4 pixels are left before the box and 2 after it, so 78 - 4 - 2 = 72 remain for its width.
    PrintZoomBox->setGeometry(Right(Line1) + 4, btnPageSetup->y() + 4, Line2->x() - Right(Line1) - 4 - 2,
                              PrintZoomBox->height());
    for (const char *item : {"500%", "200%", "150%", "100%", "90%", "80%", "70%", "60%", "50%", "25%", "10%"})
        PrintZoomBox->addItem(QString::fromLatin1(item));
    PrintZoomBox->setToolTip(QStringLiteral("打印缩放比例"));
    // Qt's own completer would fill in list entries while a number is typed, turning 15 into 150%.
    PrintZoomBox->setCompleter(nullptr);

    ScaleMenu = new QMenu(this);
    auto *group = new QActionGroup(ScaleMenu);
    group->setExclusive(true);
    for (const TScaleItem &item : ScaleItems) {
        QAction *action = ScaleMenu->addAction(QString::fromUtf8(item.Caption));
        action->setCheckable(true);
        action->setData(item.Tag);
        // ScaleTag reads the scale from the checked entry, so one has to be checked from the
        // start.
        action->setChecked(item.Tag == 100);
        group->addAction(action);
        // The tag is copied into the handler, which outlives the loop. Handlers that can throw run
        // in Guarded; the page-turning slots below do that themselves.
        connect(action, &QAction::triggered, this, [this, tag = item.Tag] { Guarded([&] { ApplyScale(tag); }); });
    }
    btnZoom->setMenu(ScaleMenu);

    connect(btnZoomFlag, &QToolButton::toggled, this, [this] { UpdateCursor(); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { Guarded([&] { PrintClick(); }); });
    connect(btnPageSetup, &QToolButton::clicked, this, [this] { Guarded([&] { PageSetupClick(); }); });
    connect(btnFirst, &QToolButton::clicked, this, &TfrmVorPreview::FirstPage);
    connect(btnPrior, &QToolButton::clicked, this, &TfrmVorPreview::PriorPage);
    connect(btnNext, &QToolButton::clicked, this, &TfrmVorPreview::NextPage);
    connect(btnLast, &QToolButton::clicked, this, &TfrmVorPreview::LastPage);
    connect(btnGo, &QToolButton::clicked, this, &TfrmVorPreview::GoToTypedPage);
    connect(PageEdit, &QLineEdit::returnPressed, this, &TfrmVorPreview::GoToTypedPage);
    connect(btnExit, &QToolButton::clicked, this, &QWidget::close);
    // Typing alone changes nothing: the zoom is taken on Enter or on a choice from the list.
    connect(PrintZoomBox->lineEdit(), &QLineEdit::returnPressed, this, [this] { Guarded([&] { ApplyPrintZoomText(); }); });
    connect(PrintZoomBox, &QComboBox::activated, this, [this] { Guarded([&] { ApplyPrintZoomText(); }); });
}

TfrmVorPreview::~TfrmVorPreview()
{
    Release();
}

// Lets go of the print and gives it back its own zoom. Called by the destructor and by Bind before
// another print is taken; without a print it does nothing.
void TfrmVorPreview::Release()
{
    if (!m_print)
        return;
    // m_print is cleared and the observer removed first, so that putting the zoom back does not
    // call the preview to follow it.
    TVorPrint *print = std::exchange(m_print, nullptr);
    print->RemoveObserver(this);
    // The preview's own print zoom was for looking only. Pages counted at it
    // are not the template's. A zoom set since by someone else (the Report
    // page, a new report) is the template's own.
    if (m_lookZoom != m_savedPrintZoom && print->GetPrintZoom() == m_lookZoom) {
        // With a template zoom of 100 looked at in 150, the print goes back to 100; had someone
        // set 120 since, it would stay at 120. The pages laid out at 150 are then out of date.
        print->SetPrintZoom(m_savedPrintZoom);
        print->InvalidatePages();
    }
    // Closing stopped a pagination in progress; the component starts afresh.
    print->ClearAbort();
    // Comes last, when the zoom is back and the abort is cleared.
    if (print->OnPrintFinish)
        print->OnPrintFinish(print);
}

// A modal preview lives until ExecDialog returns and is then destroyed here. Otherwise the window
// stays open after the call and Qt deletes it when it closes.
void TfrmVorPreview::Execute(TVorPrint &print, bool modal)
{
    auto preview = std::make_unique<TfrmVorPreview>();
    preview->btnPrint->setEnabled(!print.GetDisablePrint());
    preview->Bind(print);
    preview->setWindowState(Qt::WindowMaximized);
    if (modal) {
        CurrentPrompts().ExecDialog(*preview);
        return;
    }
    preview->setAttribute(Qt::WA_DeleteOnClose, true);
    print.AdoptWindow(preview.get());
    // The unique_ptr owns the window until this point, so an exception before it still frees the
    // window; from here WA_DeleteOnClose does.
    preview.release()->show();
}

// Binds without counting or painting; that waits for the first showEvent. Binding the same print
// again does nothing, and another one is released first.
void TfrmVorPreview::Bind(TVorPrint &print)
{
    if (m_print == &print)
        return;
    Release();
    m_print = &print;
    m_picturesRefusedTold = false;
    print.AddObserver(this);
    print.ClearAbort();
    PrintZoomBox->setEditText(QString::number(print.GetPrintZoom()) + QLatin1Char('%'));
    // Equal values mean the preview has set no zoom of its own, so Release has none to put back.
    m_savedPrintZoom = m_lookZoom = print.GetPrintZoom();
    ClearCache();
    PagePanel->SetOffset(QPoint());
    PagePanel->ClearPage();
}

template <class F> void TfrmVorPreview::Guarded(F &&handler)
{
    // An exception must not leave a Qt slot or event handler, so it ends here as a message. The
    // caller then goes on with its next line.
    try {
        handler();
    } catch (const std::exception &error) {
        CurrentPrompts().MessageBox(this, QString::fromUtf8(error.what()), QStringLiteral("提示"),
                                    MB_OK | MB_ICONINFORMATION);
    }
}

void TfrmVorPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Just the first showing with a print bound counts the pages; shown again, as after being
    // minimised, the window keeps its page.
    if (m_shown || !m_print)
        return;
    m_shown = true;
    // The count below takes in whatever changed since Bind.
    m_stale = false;
    // The zoom may have been changed by others between Bind and now.
    FollowPrintZoom();
    Guarded([&] {
        CountPages();
        m_print->ClearAbort();
        if (m_total > 0)
            ShowPage(1);
        else
            ShowNoPage();
    });
}

bool TfrmVorPreview::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        // The keys that scroll are handled by the page panel, so it gets the focus whenever the
        // window becomes active.
        PagePanel->setFocus();
        VScrollBar->setEnabled(VScrollBar->maximum() != 0);
        HScrollBar->setEnabled(HScrollBar->maximum() != 0);
    }
    return QDialog::event(event);
}

// The exit button, Escape and the window's close button all end here. The abort set on the print
// is cleared again by Release.
void TfrmVorPreview::done(int result)
{
    // A pagination in progress stops.
    if (m_print)
        m_print->Abort();
    QDialog::done(result);
}

bool TfrmVorPreview::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == RPanel || watched == BPanel) && event->type() == QEvent::Resize)
        LayoutSidePanels();
    // The event is passed on, so the panels still handle their own resize.
    return QDialog::eventFilter(watched, event);
}

// The page-turning buttons at the foot of the right panel, the bar above
// them; the page label, then the horizontal bar up to the right panel.
void TfrmVorPreview::LayoutSidePanels()
{
    const int barWidth = RPanel->width();
    PgDown->setGeometry(0, RPanel->height() - SideButtonSize, barWidth, SideButtonSize);
    PgUp->setGeometry(0, PgDown->y() - SideButtonSize, barWidth, SideButtonSize);
    // In a panel 500 high the buttons start at 484 and 468 and the bar is 467 high. qMax keeps a
    // very low window from giving a negative height.
    VScrollBar->setGeometry(0, 0, barWidth, qMax(0, PgUp->y() - 1));
    const int labelWidth = 110;
    lblPage->setGeometry(4, 0, labelWidth - 4, BPanel->height());
    // The bar stops where the right panel's column begins: with a width of 800 and a vertical bar
    // of 17 it runs from 110 to 783.
    const int right = BPanel->width() - (RPanel->isVisible() ? VScrollBar->width() : 0);
    HScrollBar->setGeometry(labelWidth, 1, qMax(0, right - labelWidth), BPanel->height() - 2);
}

int TfrmVorPreview::PageNo() const
{
    return PagePanel->PageNo();
}

// The printer's page in screen pixels at 100%: 4960 printer pixels at a scale of 6.25 are 793.6,
// rounded to 794.
QSize TfrmVorPreview::PaperSize() const
{
    const PrintDevice *printer = PrinterHandle();
    return QSize(RoundTiesEvenInt(PrinterPageWidthPx() / PrinterScaleX(printer)),
                 RoundTiesEvenInt(PrinterPageHeightPx() / PrinterScaleY(printer)));
}

void TfrmVorPreview::UpdateScrollRanges()
{
    const QSize page = PagePanel->PageScreenSize();
    // A page 1000 pixels wide in a panel of 600 gives 1000 + 20 - 600 = 420. Scrolled that far,
    // the paper ends at 590 and 10 pixels of ground show beside it.
    const int horizontal = PagePanel->width() < page.width() + 2 * PaperSpace ? page.width() + 2 * PaperSpace - PagePanel->width() : 0;
    const int vertical = PagePanel->height() < page.height() + 2 * PaperSpace ? page.height() + 2 * PaperSpace - PagePanel->height() : 0;
    // Lowering a maximum below the bar's value pulls the value down, and valueChanged then moves
    // the picture with it.
    HScrollBar->setMaximum(horizontal);
    VScrollBar->setMaximum(vertical);
    HScrollBar->setEnabled(horizontal != 0);
    VScrollBar->setEnabled(vertical != 0);
}

void TfrmVorPreview::ScrollTo(QPoint offset)
{
    PagePanel->SetOffset(offset);
}

// Null when the panel's page is not in the cache. The picture belongs to the cache, so the pointer
// must not be kept past the next page shown or painted.
const QImage *TfrmVorPreview::PageImageShown() const
{
    const auto it = m_cache.find(PagePanel->PageNo());
    return it == m_cache.end() ? nullptr : it->second.get();
}

// Returns the page from the cache or paints it there. The cache knows pages by number alone, so
// whoever changes the view scale or the report has to call ClearCache first.
std::shared_ptr<const QImage> TfrmVorPreview::PageImage(int pageNo)
{
    if (const auto it = m_cache.find(pageNo); it != m_cache.end()) {
        // The front of m_recent is the page used last; the back is the first to be dropped.
        m_recent.remove(pageNo);
        m_recent.push_front(pageNo);
        return it->second;
    }
    // Pages are counted at the print scale before anything is painted at
    // the view's.
    m_print->PageCount();
    // The page goes into its frame on the paper as it will print: the
    // printer's frame in screen pixels; the painter magnifies it to the view
    // scale.
    const PrintDevice *printer = PrinterHandle();
    const double scaleX = PrinterScaleX(printer);
    const double scaleY = PrinterScaleY(printer);
    const QRect frame = m_print->PageFrame();
    const QRect onPaper(RoundTiesEvenInt(frame.left() / scaleX), RoundTiesEvenInt(frame.top() / scaleY),
                        int(frame.width() / scaleX), int(frame.height() / scaleY));
    const QSize paper = PaperSize();
    const double s = m_viewScale;
    // Paper of 794 by 1123 at 50% becomes 397 by 562, as 561.5 rounds to the even number. At least
    // one pixel each way is needed, since a painter cannot work on an empty image.
    auto image = std::make_shared<QImage>(qMax(1, RoundTiesEvenInt(paper.width() * s)),
                                          qMax(1, RoundTiesEvenInt(paper.height() * s)), QImage::Format_RGB32);
    // A new QImage holds arbitrary pixels; this is also the paper wherever the page paints
    // nothing.
    image->fill(Qt::white);
    // Made before the painting, because its counts of refused and deferred pictures are read
    // afterwards.
    const PicturePaintBudget budget;
    {
        // The block ends the painter before the image is cached and handed on.
        QPainter painter(image.get());
        if (s == 1.0) {
            QPainterCanvas canvas(painter);
            canvas.SetTextImages(false);
            m_print->PaintPage(pageNo, canvas, onPaper);
        } else {
            // The canvas is told a resolution in step with the scale: 96 dpi at 150% becomes 144.
            // The frame is enlarged by the same factor below.
            const int dpiX = qMax(1, RoundTiesEvenInt(ScreenDpi::X() * s));
            const int dpiY = qMax(1, RoundTiesEvenInt(ScreenDpi::Y() * s));
            QPainterCanvas canvas(painter, dpiX, dpiY);
            canvas.SetTextImages(false);
            const QRect scaled(RoundTiesEvenInt(onPaper.left() * s), RoundTiesEvenInt(onPaper.top() * s),
                               RoundTiesEvenInt(onPaper.width() * s), RoundTiesEvenInt(onPaper.height() * s));
            m_print->PaintPageScaled(pageNo, canvas, scaled, s, s);
        }
    }
    ++m_pagesPainted;
    if (budget.Refused() > 0 && !m_picturesRefusedTold) {
        // Set before the message opens, since the box runs an event loop in which the page may be
        // painted again.
        m_picturesRefusedTold = true;
        CurrentPrompts().MessageBox(
            this, PicturePaintBudget::RefusedText(budget.Refused(), PicturePaintBudget::TWhere::Preview),
            QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
    }
    // The pictures left for want of the budget are made by the paints of the
    // page that follow, as the event loop comes round, while each makes some.
    const int deferred = budget.Deferred();
    // How many pictures the last paint left over, if it was of this same page; 0 starts a new
    // series.
    const int before = m_deferredPage == pageNo ? m_picturesDeferred : 0;
    m_deferredPage = deferred > 0 ? pageNo : 0;
    m_picturesDeferred = deferred;
    // Another paint is worth it as long as the number falls. With 5 left, then 3, then 3 again,
    // the third paint made none and the series ends.
    if (deferred > 0 && (before == 0 || deferred < before)) {
        // The page and scale are kept as they were now; if either has changed when the timer
        // fires, the repaint is dropped. Having this as its context, the timer does not fire for a
        // window already destroyed.
        QTimer::singleShot(0, this, [this, pageNo, scale = m_viewScale] {
            // A report changed since, or changing under a long command, is
            // shown again by the following of its changes.
            if (m_busy || !m_print || m_print->Printing() || PagePanel->PageNo() != pageNo || m_viewScale != scale ||
                m_stale || TInputHold::Active() || !isVisible())
                return;
            // The unfinished picture has to leave the cache, or PageImage would return it instead
            // of painting.
            if (const auto kept = m_cache.find(pageNo); kept != m_cache.end()) {
                m_cacheBytes -= kept->second->sizeInBytes();
                m_cache.erase(kept);
                m_recent.remove(pageNo);
            }
            // Goes straight to the panel and not through ShowPage, so the reader's scroll position
            // stays.
            Guarded([&] { PagePanel->SetPage(pageNo, PageImage(pageNo)); });
        });
    }
    // Kept even with pictures still to come; the timer above replaces it.
    m_cache.emplace(pageNo, image);
    m_recent.push_front(pageNo);
    m_cacheBytes += image->sizeInBytes();
    // The page just painted stays, whatever its size.
    while (m_recent.size() > 1 && m_cacheBytes > CacheBytes) {
        // The page at the back was used longest ago. If the panel still shows it, its own shared
        // pointer keeps it alive.
        m_cacheBytes -= m_cache[m_recent.back()]->sizeInBytes();
        m_cache.erase(m_recent.back());
        m_recent.pop_back();
    }
    return image;
}

// The three must change together: the byte count is the sum over m_cache, and m_recent lists its
// keys.
void TfrmVorPreview::ClearCache()
{
    m_cache.clear();
    m_recent.clear();
    m_cacheBytes = 0;
}

// Shows a page from its top left corner and brings the buttons, label and page number into line. A
// number outside 1 to m_total is ignored, which lets callers pass PageNo() - 1 or + 1 unchecked.
void TfrmVorPreview::ShowPage(int pageNo)
{
    if (!m_print || pageNo < 1 || pageNo > m_total || m_busy || m_print->Printing())
        return;
    // Under a long command the sheet may be half made (lines partly
    // copied): a resize or a timer let through meanwhile shows the page once
    // the command ends.
    if (TInputHold::Active()) {
        m_stale = true;
        return;
    }
    TBusyScope busy(*this);
    {
        // With signals on, the old page would jump to its top before the new one is there. The
        // offset is therefore reset by hand below.
        const QSignalBlocker vertical(VScrollBar), horizontal(HScrollBar);
        VScrollBar->setValue(0);
        HScrollBar->setValue(0);
    }
    PagePanel->SetOffset(QPoint());
    // Goes before PageImage, which takes the paper's size and scale from the printer.
    m_print->ApplyPaperSettings();
    // The picture is made first: if that throws, the panel keeps the page it had.
    PagePanel->SetPage(pageNo, PageImage(pageNo));
    // Needs the new page's size, so it follows SetPage.
    UpdateScrollRanges();
    lblPage->setText(m_total == 0 ? QString() : QStringLiteral("页 %1/%2 ").arg(pageNo).arg(m_total));
    // A panel 600 high gives a step of 580, leaving 20 pixels of the old view in sight; below 40
    // the step stays at 20.
    VScrollBar->setPageStep(qBound(VScrollBar->singleStep(), PagePanel->height() - VScrollBar->singleStep(), 32767));
    btnFirst->setEnabled(pageNo != 1);
    btnPrior->setEnabled(pageNo != 1);
    // WheelStep asks these buttons too whether there is a page to turn to.
    btnNext->setEnabled(pageNo != m_total);
    btnLast->setEnabled(pageNo != m_total);
    PgUp->setEnabled(btnPrior->isEnabled());
    PgDown->setEnabled(btnNext->isEnabled());
    PageEdit->setText(QString::number(pageNo));
}

// Leaves the panel with page number 0, by which PanelResized and FollowChanges know there is
// nothing to scale or scroll.
void TfrmVorPreview::ShowNoPage()
{
    PagePanel->ClearPage();
    lblPage->clear();
    for (QWidget *button : {static_cast<QWidget *>(btnFirst), static_cast<QWidget *>(btnPrior),
                            static_cast<QWidget *>(btnNext), static_cast<QWidget *>(btnLast),
                            static_cast<QWidget *>(PgUp), static_cast<QWidget *>(PgDown)})
        button->setEnabled(false);
}

// Counts anew and starts from the first page; FollowChanges calls Recount itself to stay on the
// current one.
void TfrmVorPreview::Repaginate()
{
    if (m_print)
        Recount(1);
}

void TfrmVorPreview::Recount(int pageNo)
{
    // Cleared before the count, so that a change arriving during it is marked again and followed
    // later.
    m_stale = false;
    ClearCache();
    // A print zoom alone leaves the component's pages as they were.
    m_print->InvalidatePages();
    try {
        CountPages();
    } catch (...) {
        // Pages that cannot be laid out are not shown as they were.
        m_total = 0;
        ShowNoPage();
        // Passed on after tidying up, so that Guarded or the posted call can tell the user.
        throw;
    }
    // On page 9 of a report that now has 4, page 4 is shown; page number 0 becomes 1.
    if (m_total > 0)
        ShowPage(qBound(1, pageNo, m_total));
    else
        ShowNoPage();
}

// Does no work on the spot, so it can be called in the middle of an edit.
void TfrmVorPreview::PrintChanged()
{
    m_stale = true;
    PostFollowChanges();
}

// The preview's print zoom is the old report's to get back; the new report
// comes with its own, which the preview takes as it shows it. Its settings,
// which come next, are followed like any change.
void TfrmVorPreview::ReportReplacing()
{
    if (!m_print)
        return;
    if (m_lookZoom != m_savedPrintZoom) {
        // A zoom that is no longer the preview's own was set by someone else and stays.
        if (m_print->GetPrintZoom() == m_lookZoom)
            m_print->SetPrintZoom(m_savedPrintZoom);
        // With both zooms equal again, FollowPrintZoom takes the new report's zoom as its own and
        // not as one to undo.
        m_lookZoom = m_savedPrintZoom;
        PrintZoomBox->setEditText(QString::number(m_lookZoom) + QLatin1Char('%'));
    }
    // Used up by FollowChanges, which then starts at page 1.
    m_reportReplaced = true;
    // The new report's pictures are told of anew.
    m_picturesRefusedTold = false;
}

void TfrmVorPreview::FollowPrintZoom()
{
    const int zoom = m_print->GetPrintZoom();
    if (zoom == m_lookZoom)
        return;
    // Both are set, since a zoom from outside belongs to the report and Release must not put an
    // older one back.
    m_savedPrintZoom = m_lookZoom = zoom;
    PrintZoomBox->setEditText(QString::number(zoom) + QLatin1Char('%'));
}

// One call for all the changes of an event-loop turn: a bracket of edits, a
// paste of many cells.
void TfrmVorPreview::PostFollowChanges()
{
    if (m_followPosted)
        return;
    m_followPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so that a change made during it can post the next call.
            m_followPosted = false;
            try {
                FollowChanges();
            } catch (const std::exception &error) {
                // Edits go on while the pages cannot be laid out: each would
                // tell the same again.
                const QString text = QString::fromUtf8(error.what());
                // The text is stored before the box opens, and the same failure is told once.
                // FollowChanges forgets it after a success, so a later failure is told again.
                if (text != std::exchange(m_failureTold, text))
                    CurrentPrompts().MessageBox(this, text, QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
            }
        },
        Qt::QueuedConnection);
}

void TfrmVorPreview::FollowChanges()
{
    // A long command (its own pagination included) is followed once it
    // ends; a window that is closing or never showed has nothing to follow.
    if (!m_stale || !m_print || !m_shown || !isVisible() || m_busy || TInputHold::Active())
        return;
    // Whether printing is allowed may have changed with the report.
    btnPrint->setEnabled(!m_print->GetDisablePrint());
    FollowPrintZoom();
    // Read before Recount, because ShowPage sets both bars to 0.
    const QPoint offset(HScrollBar->value(), VScrollBar->value());
    // A new report is shown from its first page.
    const bool replaced = std::exchange(m_reportReplaced, false);
    Recount(replaced ? 1 : PageNo());
    m_failureTold.clear();
    if (replaced || PagePanel->PageNo() == 0)
        return;
    // If the page has become smaller, the bars cut these values to their new ranges.
    HScrollBar->setValue(offset.x());
    VScrollBar->setValue(offset.y());
}

void TfrmVorPreview::CountPages()
{
    const auto count = [this] {
        TBusyScope busy(*this);
        // If this throws, m_total keeps its old value; Recount then sets it to 0.
        m_total = m_print->PageCount();
    };
    // Laying the pages out lets no events through: what the user typed or
    // clicked meanwhile, here or in the designer, goes nowhere.
    if (m_print->GetPagesDirty())
        TInputHold::Run(count);
    else
        count();
}

// --- page turning

void TfrmVorPreview::FirstPage()
{
    if (m_busy || m_total == 0)
        return;
    Guarded([&] { ShowPage(1); });
}

// On page 1 this asks for page 0, which ShowPage ignores.
void TfrmVorPreview::PriorPage()
{
    if (m_busy || m_total == 0)
        return;
    Guarded([&] { ShowPage(PageNo() - 1); });
}

void TfrmVorPreview::NextPage()
{
    if (m_busy || m_total == 0)
        return;
    Guarded([&] { ShowPage(PageNo() + 1); });
}

void TfrmVorPreview::LastPage()
{
    if (m_busy || m_total == 0)
        return;
    Guarded([&] { ShowPage(m_total); });
}

void TfrmVorPreview::GoToTypedPage()
{
    const QString text = PageEdit->text().trimmed();
    if (text.isEmpty())
        return;
    bool ok = false;
    const int pageNo = text.toInt(&ok);
    // Text that is no number, or one too large for an int, shows the current page again and so
    // puts its number back in the box. A number outside the report is ignored by ShowPage.
    Guarded([&] { ShowPage(ok ? pageNo : PageNo()); });
}

// --- view scale, magnifier, wheel

int TfrmVorPreview::ScaleTag() const
{
    for (const QAction *action : ScaleMenu->actions()) {
        if (action->isChecked())
            return action->data().toInt();
    }
    return 100;
}

// Takes a percent or one of the two fitting tags, and is called again by PanelResized when a
// fitted panel changes size.
void TfrmVorPreview::ApplyScale(int tag)
{
    const QSize paper = PaperSize();
    double scale = tag / 100.0;
    if (tag == PageWidthTag)
        scale = double(PagePanel->width() - 2 * PaperSpace) / qMax(1, paper.width());
    else if (tag == WholePageTag)
        scale = double(PagePanel->height() - 2 * PaperSpace) / qMax(1, paper.height());
    // Page pictures are sized for the view scale.
    if (scale != m_viewScale)
        ClearCache();
    // A panel smaller than its margins gives a negative scale: (15 - 20) / 800 is raised to 0.01.
    m_viewScale = qMax(0.01, scale);
    for (QAction *action : ScaleMenu->actions()) {
        if (action->data().toInt() == tag)
            action->setChecked(true);
    }
    UpdateCursor();
    // Comes after the new scale is set, as the page is painted at it. The page is shown from its
    // top again.
    ShowPage(PageNo());
}

void TfrmVorPreview::UpdateCursor()
{
    if (!btnZoomFlag->isChecked()) {
        m_cursorKind = 0;
        PagePanel->unsetCursor();
        return;
    }
    // The kind says what the next click does: 100 goes to 100%, 101 to the whole page. From 50% a
    // first click gives 100% and a second the whole page.
    m_cursorKind = ScaleTag() == 100 ? 101 : 100;
    PagePanel->setCursor(m_cursorKind == 101 ? m_zoomOutCursor : m_zoomInCursor);
}

void TfrmVorPreview::PanelPressed(Qt::MouseButton)
{
    Guarded([&] { ApplyScale(m_cursorKind == 100 ? 100 : WholePageTag); });
}

void TfrmVorPreview::PanelResized()
{
    if (!m_print || PagePanel->PageNo() == 0)
        return;
    const int tag = ScaleTag();
    if (tag == PageWidthTag || tag == WholePageTag) {
        // Holds back painting until the picture fits the new size. Guarded keeps an exception from
        // skipping the line that turns it on again.
        PagePanel->setUpdatesEnabled(false);
        Guarded([&] { ApplyScale(tag); });
        PagePanel->setUpdatesEnabled(true);
        return;
    }
    // A fixed percent keeps its picture; just the room to scroll has changed.
    UpdateScrollRanges();
}

// Only the sign of delta counts: a negative one goes down the page, and one event moves 3 * 20 =
// 60 pixels whatever its size.
void TfrmVorPreview::WheelStep(int delta)
{
    const int step = 3 * VScrollBar->singleStep();
    if (delta < 0) {
        if (m_wheelBlocked)
            return;
        // A page that fits the panel has a maximum of 0, so it is at its end at once and the wheel
        // turns pages.
        if (VScrollBar->value() >= VScrollBar->maximum()) {
            if (btnNext->isEnabled()) {
                NextPage();
                // The new page stays at its top for a moment, whatever the
                // wheel still sends.
                m_wheelBlocked = true;
                // Events during the pause return above without restarting the timer, so it ends
                // after 300 ms even if the wheel keeps turning.
                WheelTimer->start();
            }
            return;
        }
        VScrollBar->setValue(VScrollBar->value() + step);
        return;
    }
    if (VScrollBar->value() <= 0) {
        if (btnPrior->isEnabled())
            PriorPage();
        return;
    }
    VScrollBar->setValue(VScrollBar->value() - step);
}

// --- print zoom, printing, page set-up

void TfrmVorPreview::ApplyPrintZoomText()
{
    if (!m_print)
        return;
    const int zoom = m_print->GetPrintZoom();
    const QString current = QString::number(zoom) + QLatin1Char('%');
    QString text = PrintZoomBox->currentText().trimmed();
    // Gives 0 for whatever is not a whole number from 1 to 1000, so 1200 and abc are both refused.
    const auto percent = [](const QString &number) {
        bool ok = false;
        const int value = number.toInt(&ok);
        return ok && value > 0 && value <= MaxPrintZoom ? value : 0;
    };
    // 80 becomes 80%, while abc gives way to the zoom in force.
    if (!text.endsWith(QLatin1Char('%')))
        text = percent(text) > 0 ? text + QLatin1Char('%') : current;
    // The sign is cut off before the number is read, so 80 % with a space also gives 80.
    const int value = percent(text.chopped(1).trimmed());
    if (value == 0)
        text = current;
    PrintZoomBox->setEditText(text);
    if (value > 0 && value != zoom) {
        // Set before the print's zoom, so that FollowPrintZoom takes the change for the preview's
        // own and m_savedPrintZoom stays the value to go back to.
        m_lookZoom = value;
        m_print->SetPrintZoom(value);
        m_print->InvalidatePages();
        Repaginate();
    }
    // Gives the scrolling keys back to the page after the box had the focus.
    PagePanel->setFocus();
}

void TfrmVorPreview::PrintClick()
{
    if (!m_print)
        return;
    if (!PrintDevice::Current()) {
        CurrentPrompts().MessageBox(this, QStringLiteral("目前没有安装打印机"), QStringLiteral("提示"),
                                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    // A method set on the print takes the place of the dialog below.
    if (m_print->CallPrintMethod) {
        m_print->CallPrintMethod(m_print);
        return;
    }
    if (!TfrmPrintSetting::RunFor(*m_print, PageNo(), this))
        return;
    // The request runs from the event loop; the pages are counted again for
    // the printer chosen, at the print scale.
    if (m_print->GetPagesDirty())
        Repaginate();
}

// If RunFor answers false, the pages stay as they are; otherwise they are counted anew and shown
// from the first.
void TfrmVorPreview::PageSetupClick()
{
    if (!m_print || !TfrmPageSetup::RunFor(*m_print, this))
        return;
    Repaginate();
}
