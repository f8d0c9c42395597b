#pragma once

#include <QCursor>
#include <QDialog>
#include <QPoint>
#include <QSize>
#include <QString>

#include <list>
#include <memory>
#include <unordered_map>

#include "print/VorPrint.h"

class QFrame;
class QLabel;
class QMenu;
class QImage;
class QScrollBar;
class QTimer;
class QToolButton;
class TVorFlatComboBox;
class TVorFlatEdit;
class TfrmVorPreview;

// The page panel of the preview: one page image on a grey ground, with the
// paper's edge and shadow, moved by the scroll offsets.
class TPagePaint : public QWidget
{
    Q_OBJECT
public:
    TPagePaint(TfrmVorPreview &preview, QWidget *parent);
    ~TPagePaint() override;

    // page: the paper with the page painted on it, as large as it is shown.
    void SetPage(int pageNo, std::shared_ptr<const QImage> page);
    void ClearPage();
    int PageNo() const { return m_pageNo; }
    QSize PageScreenSize() const { return m_screenSize; }
    // Where the paper is drawn, in client pixels.
    QRect PageRect() const;
    QPoint Offset() const { return m_offset; }
    // Moves the content to the offset, scrolling what is on screen.
    void SetOffset(QPoint offset);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TfrmVorPreview &m_preview;
    std::shared_ptr<const QImage> m_page;
    QSize m_screenSize;
    QPoint m_offset;
    int m_pageNo = 0;
    bool m_dragging = false;
    QPoint m_dragPoint;    // where the drag began (client pixels)
    QPoint m_dragScroll;   // the scroll bars then
};

// The print preview: the pages of one print component as they will print,
// one at a time, at a view scale of its own, with page turning, a magnifier,
// the print zoom, the page set-up and printing (through the print dialog).
// Pages are paginated and laid out at the print scale, always; the view
// scale only magnifies the painting (text keeps the lines it breaks into on
// paper), into a picture of the paper as large as it is shown. A page is
// painted when first shown and kept while the pictures kept stay within
// CacheBytes, so that turning pages of a long report stays quick; a new view
// scale paints them anew.
//
// The preview follows its report: a change of the sheet or of the page
// settings lays the pages out again once the event loop has finished the
// change (a bulk change once, a long command once it ends), and shows the
// page it showed, or the last when that page is gone. A new report in its
// place (TVorPrint::RestoreDefaultSettings: 新建, 打开, 导入, the wizard)
// gets the old one's print zoom back first; the preview then shows the new
// report from its first page, at its print zoom, with its print button.
// Closing gives the report back the print zoom it had, unless someone else
// set one since.
class TfrmVorPreview : public QDialog, private TPrintObserver
{
    Q_OBJECT
public:
    static constexpr qint64 CacheBytes = qint64(64) << 20;

    explicit TfrmVorPreview(QWidget *parent = nullptr);
    // Restores the print zoom that the component had when bound.
    ~TfrmVorPreview() override;

    // The preview job's window: made for the component, bound and shown
    // modally (through the prompts object; freed when closed) or modeless
    // (freed when closed, or with the component).
    static void Execute(TVorPrint &print, bool modal);

    void Bind(TVorPrint &print);
    TVorPrint *Print() const { return m_print; }

    // Builds and shows one page; nothing outside 1 .. PageTotal, while a
    // page is being built, or while the component prints.
    void ShowPage(int pageNo);
    int PageNo() const;
    int PageTotal() const { return m_total; }
    // Counts the pages again (after a change of the print settings) and
    // shows page 1.
    void Repaginate();
    // The report changed since the pages shown were laid out; they are laid
    // out again from the event loop.
    bool Stale() const { return m_stale; }
    // Screen pixels shown per screen pixel of the paper.
    double ViewScale() const { return m_viewScale; }
    // The scale menu's item by its tag: a percent, 1 the page width, 2 the
    // whole page. ScaleTag is the checked item's.
    void ApplyScale(int tag);
    int ScaleTag() const;
    bool Busy() const { return m_busy; }
    // The paper at the print scale (screen pixels), as its image is made.
    QSize PaperSize() const;
    int CachedPages() const { return int(m_cache.size()); }
    // The picture of the page shown (the paper at the view scale).
    const QImage *PageImageShown() const;
    // Pages painted since the window was made (a page shown again from the
    // cache is not painted again).
    int PagesPainted() const { return m_pagesPainted; }

    // Magnifier cursors: 100 zooms in, 101 zooms out, 0 none (magnifier up).
    int CursorKind() const { return m_cursorKind; }

    // Handlers of the tool bar and the panel, callable as a user would.
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void GoToTypedPage();
    void ApplyPrintZoomText();
    void PrintClick();
    void PageSetupClick();
    // A wheel step over the page panel (delta > 0: up).
    void WheelStep(int delta);
    bool WheelBlocked() const { return m_wheelBlocked; }

    // The form's controls.
    QWidget *pnlToolbar = nullptr;
    QToolButton *btnZoom = nullptr;
    QToolButton *btnZoomFlag = nullptr;
    QToolButton *btnPrint = nullptr;
    QToolButton *btnPageSetup = nullptr;
    QToolButton *btnFirst = nullptr;
    QToolButton *btnPrior = nullptr;
    QToolButton *btnNext = nullptr;
    QToolButton *btnLast = nullptr;
    QToolButton *btnGo = nullptr;
    QToolButton *btnExit = nullptr;
    QFrame *Line1 = nullptr;
    QFrame *Line2 = nullptr;
    TVorFlatComboBox *PrintZoomBox = nullptr;
    TVorFlatEdit *PageEdit = nullptr;
    TPagePaint *PagePanel = nullptr;
    QWidget *RPanel = nullptr;
    QScrollBar *VScrollBar = nullptr;
    QToolButton *PgUp = nullptr;
    QToolButton *PgDown = nullptr;
    QWidget *BPanel = nullptr;
    QLabel *lblPage = nullptr;
    QScrollBar *HScrollBar = nullptr;
    QMenu *ScaleMenu = nullptr;
    QTimer *WheelTimer = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TPagePaint;
    class TBusyScope;

    void BuildToolbar();
    void LayoutSidePanels();
    void UpdateScrollRanges();
    void UpdateCursor();
    void PanelResized();
    void PanelPressed(Qt::MouseButton button);
    void ScrollTo(QPoint offset);
    void ShowNoPage();
    // The pages counted anew, then pageNo shown (held to the pages there
    // are); none shown when they cannot be laid out.
    void Recount(int pageNo);
    // TPrintObserver.
    void PrintChanged() override;
    void ReportReplacing() override;
    // Lays the pages out again after the report changed, keeping the page
    // and its scroll position; waits while a long command holds the input.
    void FollowChanges();
    void PostFollowChanges();
    // Gives the component back its print zoom and lets it go.
    void Release();
    // A print zoom that someone else set (the Report page, a new report) is
    // the report's own: the one shown, and the one to give back.
    void FollowPrintZoom();
    // PageTotal from the component, laid out anew when its pages are dirty.
    void CountPages();
    // The page's record, painted on first use.
    std::shared_ptr<const QImage> PageImage(int pageNo);
    void ClearCache();
    // Runs a handler; an error is shown in a message box instead of leaving
    // the event loop.
    template <class F> void Guarded(F &&handler);

    TVorPrint *m_print = nullptr;
    int m_total = 0;
    double m_viewScale = 1.0;
    bool m_busy = false;
    bool m_wheelBlocked = false;
    bool m_shown = false;
    bool m_stale = false;
    bool m_followPosted = false;
    // A new report replaced the one bound: it is shown from its first page.
    bool m_reportReplaced = false;
    // The report's print zoom, and the one the preview shows it at (its zoom
    // box's).
    int m_savedPrintZoom = 100;
    int m_lookZoom = 100;
    // Why the pages could not be laid out as the report last changed: told
    // once.
    QString m_failureTold;
    int m_cursorKind = 0;
    int m_pagesPainted = 0;
    // Pictures a page drew as placeholders (past its budget) were told: the
    // preview tells it once.
    bool m_picturesRefusedTold = false;
    // The page painted last that left pictures for want of its budget, and
    // how many: it is painted again while each paint leaves fewer.
    int m_deferredPage = 0;
    int m_picturesDeferred = 0;
    QCursor m_zoomInCursor;
    QCursor m_zoomOutCursor;
    std::unordered_map<int, std::shared_ptr<const QImage>> m_cache; // at m_viewScale
    std::list<int> m_recent; // cached pages, most recently shown first
    qint64 m_cacheBytes = 0;
};
