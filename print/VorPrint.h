#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "model/ObserverList.h"
#include "print/ReportObj.h"

class ByteStream;
class Canvas;
class PrintDevice;
class QObject;
class QWidget;
class TCustomVorGrid;
class TSheetModel;

enum TPrinterOrientation : quint8 { poPortrait, poLandscape };

// Where a global page lies: its record (0-based), its page within the record
// (1-based) and the record's page count.
struct TPageMapEntry
{
    int RecordIndex = 0;
    int PageInRecord = 1;
    int RecordPages = 1;

    bool operator==(const TPageMapEntry &) const = default;
};

// What shows the progress of a print job (the print user interface's
// progress window). Run shows it (modally) and calls work once it shows;
// work advances it one step per page and closes it, cancelled or done. Its
// cancel button calls TVorPrint::Abort.
class TPrintProgress
{
public:
    virtual ~TPrintProgress() = default;
    virtual void Run(int maximum, const std::function<void()> &work) = 0;
    virtual void Advance() = 0;
    virtual void Close(bool cancelled) = 0;
};

// Hears of a print component's changes (a preview that shows its pages).
// Thread contract: the user-interface thread only.
class TPrintObserver
{
public:
    virtual ~TPrintObserver() = default;
    // What the component prints changed: its sheet (cells, sizes, lines,
    // anything a page shows) or its page settings. Told once per change, as
    // it happens: a listener that lays pages out gathers the calls itself.
    // The component's own pagination and painting tell nothing, whatever
    // their events do to the sheet (a record shown).
    virtual void PrintChanged() {}
    // A new report is about to replace the settings (and the sheet) of the
    // one printed so far; told before anything changes.
    virtual void ReportReplacing() {}
};

// How the last print job ended: nothing began (no printer), every page
// printed, cancelled (the document was aborted), or an error ended it (the
// document was aborted too).
enum class TPrintJobResult : quint8 { None, Printed, Cancelled, Failed };

// The print component: one sheet with its page settings, paginated,
// painted page by page and printed on the current printer
// (PrintDevice::Current; without one the metrics of a machine without a
// printer hold, and nothing can be printed). It works on a sheet model alone
// (tests, the wizard, printing from a command) or on a sheet control.
//
// Lengths: sheet pixels at the print zoom for page rectangles (from the
// top-left of row 0 and column 0), screen pixels for section heights and
// break spaces, millimetres for the paper and margins.
//
// For a preview: PageCount(), then PaintPage(n, canvas, frame) for any page
// onto any canvas (a page image at scale 1), PageFrame() for where a page
// goes on its paper; PageRange/PageSet/Copies/Collate are the print dialog's
// choices; SetProgress installs the progress window.
//
// Files: VorPrint.cpp (life, binding, properties, jobs, the settings block),
// Pagination.cpp, PagePainter.cpp, PrintLoop.cpp.
class TVorPrint
{
public:
    TVorPrint();
    virtual ~TVorPrint();
    TVorPrint(const TVorPrint &) = delete;
    TVorPrint &operator=(const TVorPrint &) = delete;

    // --- the sheet
    TCustomVorGrid *GetVorGrid() const;
    // Binds a control (nil: none); the control's back reference (its page
    // lines and template chunk) names this component while bound, and a
    // control that goes away unbinds itself.
    void SetVorGrid(TCustomVorGrid *grid);
    // A sheet model without a control; the model must outlive the binding.
    TSheetModel *GetSheet() const { return m_sheet; }
    void SetSheet(TSheetModel *sheet);
    // Whoever hears of the component's changes; an observer removed during a
    // notification is not called again by it.
    void AddObserver(TPrintObserver *observer) { m_observers.Add(observer); }
    void RemoveObserver(TPrintObserver *observer) { m_observers.Remove(observer); }

    // --- page settings
    int GetPageSize() const { return m_pageSize; }
    void SetPageSize(int value) { Set(m_pageSize, value); }
    int GetPageWidth() const { return m_pageWidth; }
    void SetPageWidth(int mm) { Set(m_pageWidth, mm); }
    int GetPageHeight() const { return m_pageHeight; }
    void SetPageHeight(int mm) { Set(m_pageHeight, mm); }
    const TPageMargins &GetPageMargins() const { return m_pageMargins; }
    void SetPageMargins(const TPageMargins &value);
    TPrinterOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(TPrinterOrientation value) { Set(m_orientation, value); }
    qint16 GetPaperSource() const { return m_paperSource; }
    void SetPaperSource(qint16 value) { m_paperSource = value; }

    const TTitleParams &GetReportTitle() const { return m_reportTitle; }
    void SetReportTitle(const TTitleParams &value);
    const TPageHeaderParams &GetPageHeader() const { return m_pageHeader; }
    void SetPageHeader(const TPageHeaderParams &value);
    const TFooterParams &GetPageFooter() const { return m_pageFooter; }
    void SetPageFooter(const TFooterParams &value);
    const TFooterParams &GetFooter() const { return m_footer; }
    void SetFooter(const TFooterParams &value);
    const TFooterParams &GetSummary() const { return m_summary; }
    void SetSummary(const TFooterParams &value);

    int GetTitleRows() const { return m_titleRows; }
    void SetTitleRows(int value);
    int GetFooterRows() const { return m_footerRows; }
    void SetFooterRows(int value);
    int GetTitleColumns() const { return m_titleColumns; }
    void SetTitleColumns(int value);
    int GetFooterColumns() const { return m_footerColumns; }
    void SetFooterColumns(int value);
    int GetPageColumns() const { return m_pageColumns; }
    void SetPageColumns(int value);
    int GetHorzSpaceToBreak() const { return m_horzSpaceToBreak; }
    void SetHorzSpaceToBreak(int value);
    int GetVertSpaceToBreak() const { return m_vertSpaceToBreak; }
    void SetVertSpaceToBreak(int value);
    bool GetHorzAutoCenter() const { return m_horzAutoCenter; }
    void SetHorzAutoCenter(bool value) { Set(m_horzAutoCenter, value); }
    bool GetVertAutoCenter() const { return m_vertAutoCenter; }
    void SetVertAutoCenter(bool value) { Set(m_vertAutoCenter, value); }
    bool GetColorPrinter() const { return m_colorPrinter; }
    void SetColorPrinter(bool value) { Set(m_colorPrinter, value); }
    QString GetDocumentName() const { return m_documentName; }
    void SetDocumentName(const QString &value) { m_documentName = value; }
    bool GetShowProgress() const { return m_showProgress; }
    void SetShowProgress(bool value) { m_showProgress = value; }
    bool GetModalPreview() const { return m_modalPreview; }
    void SetModalPreview(bool value) { m_modalPreview = value; }
    bool GetDisablePrint() const { return m_disablePrint; }
    void SetDisablePrint(bool value) { Set(m_disablePrint, value); }
    bool GetDirectToPrinter() const { return m_directToPrinter; }
    void SetDirectToPrinter(bool value) { m_directToPrinter = value; }
    bool GetPrintGridLine() const { return m_printGridLine; }
    void SetPrintGridLine(bool value) { Set(m_printGridLine, value); }
    // Percent; re-zooms the bound sheet but leaves the pages as they are.
    int GetPrintZoom() const { return m_printZoom; }
    void SetPrintZoom(int value);

    // --- print-job options (the print dialog's; never stored)
    int Copies = 1;
    bool Collate = true;
    QString PageRange;    // "1,3,5-12", "3-"; empty: all pages
    quint8 PageSet = 0;   // 0 all, 1 odd, 2 even

    // --- events
    std::function<void(TVorPrint *sender, int pageNo, QString &text)> OnPrintText;
    std::function<void(TVorPrint *sender, int pageNo, int pageCount)> OnBeforePrintPage;
    std::function<void(TVorPrint *sender, int pageNo, int pageCount)> OnAfterPrintPage;
    std::function<void(TVorPrint *sender, const QRect &cellArea)> OnPrintCell;
    // Whether an embedded control or a chart is printed (needPrint starts
    // true); OLE objects are always printed.
    std::function<void(TVorPrint *sender, QWidget *control, bool &needPrint)> OnPrintUserControl;
    std::function<void(TVorPrint *sender, int &recordCount)> OnGetRecordCount;
    std::function<void(TVorPrint *sender, int recordIndex)> OnPrintRecord;
    std::function<void(TVorPrint *sender)> OnPrintFinish;
    std::function<void(TVorPrint *sender)> CallPrintMethod;
    std::function<void(TVorPrint *sender)> OnBeforePrint;
    std::function<void(TVorPrint *sender)> OnAfterPrint;
    std::function<void(TVorPrint *sender)> OnBeforePreview;
    std::function<void(TVorPrint *sender)> OnAfterPreview;
    // Replaces the preview window (TfrmVorPreview) of the preview job: shows
    // the component's pages (modally when asked).
    std::function<void(TVorPrint *sender, bool modal)> ShowPreview;

    // --- jobs: queued, carried out by the event loop in posting order
    virtual void Print();
    virtual void Preview();
    // The jobs themselves.
    void RunPrintJob();
    void RunPreviewJob();
    // Cancel: pagination and the print loop stop at their next check.
    void Abort() { m_aborted = true; }
    bool GetAborted() const { return m_aborted; }
    // A window that starts afresh clears a cancel request.
    void ClearAbort() { m_aborted = false; }
    // Replaces the progress window (TfrmPrnProgress) shown with ShowProgress
    // (not owned; nil: the progress window again).
    void SetProgress(TPrintProgress *progress) { m_progress = progress; }
    // A print job is running (its progress window lets events through; other
    // jobs wait until it ends).
    bool Printing() const { return m_printing; }
    TPrintJobResult GetJobResult() const { return m_jobResult; }
    // A window that lives on after its job (a modeless preview) and goes
    // with the component when still open.
    void AdoptWindow(QObject *window);

    // --- pagination (Pagination.cpp)
    int PageCount();
    int CalcPageBreaks(std::vector<QRect> &list, const QRect &area);
    void LocatePage(int &pageNo, int &pageCount);
    int FillPageRects(std::vector<QRect> &list);
    void InvalidatePages() { m_pagesDirty = true; }
    bool GetPagesDirty() const { return m_pagesDirty; }
    // Screen pixels.
    int SectionTextHeight(const QString &text, const FontData &font);
    int ReportTitleHeight();
    int PageHeaderHeight();
    int FooterHeight();
    int SummaryHeight();
    int PageFooterHeight();
    // The current record's page rectangles and repeats.
    const std::vector<QRect> &PageRects() const { return m_pageRects; }
    int HorzBandCount() const { return m_horzBandCount; }
    int VertBandCount() const { return m_vertBandCount; }
    const std::vector<QRect> &TitleRowRects() const { return m_titleRowRects; }
    const std::vector<QRect> &FooterRowRects() const { return m_footerRowRects; }
    const std::vector<QRect> &TitleColRects() const { return m_titleColRects; }
    const std::vector<QRect> &FooterColRects() const { return m_footerColRects; }
    // The entry of a global page; nil when there is none.
    const TPageMapEntry *PageMapEntry(int pageNo) const;

    // --- page painting (PagePainter.cpp)
    // Page pageNo (1-based) into the frame r (inside the margins) of canvas.
    // printerCanvas: canvas is the printer's, at ScaleX/ScaleY.
    void PaintPage(int pageNo, Canvas &canvas, const QRect &r, bool printerCanvas = false);
    // The same at a scale of canvas pixels per screen pixel (a preview's
    // zoom, a page image at a printer's resolution): sheet lengths and
    // section heights scale alike; the canvas sizes fonts for its own
    // resolution, which should be scale x the screen's.
    void PaintPageScaled(int pageNo, Canvas &canvas, const QRect &r, double scaleX, double scaleY);
    static QString ReplacePageMacros(const QString &text, int pageNo, int totalPages, int ownerPage, int ownerPages);
    // A sheet region: src (sheet pixels at the print zoom) into dest.
    void RenderRegion(Canvas &canvas, const QRect &dest, int pageIndex, const QRect &src);
    static int LineExtent(double scale);
    // The sheet's column-title row (gtGrid) with dest's top-left as its
    // corner; srcX: the sheet x (print zoom) at dest's left.
    void DrawColumnTitleRow(Canvas &canvas, const QRect &dest, int srcX);
    int ZoomValue(int value) const;
    double GetScaleX() const { return m_scaleX; }
    double GetScaleY() const { return m_scaleY; }
    // The frame a page is painted into on its paper, in printer pixels.
    QRect PageFrame() const;

    // --- print loop and printer settings (PrintLoop.cpp)
    // The page numbers a page list selects, cut to 1 .. lastPage; none for
    // an empty text (every page). A list may select no page at all. Throws
    // EConvertError on a piece that is no number.
    static std::optional<std::set<int>> ParsePageList(const QString &text, int lastPage);
    bool PrintPages(bool repaginate);
    void PrintOnePage(int pageNo, bool newPage);
    void RunPrintLoop();
    void ApplyPaperSettings();
    void ReadPrinterSettings();
    int PaperWidthPx();
    int PaperHeightPx();

    // --- the settings block ("PrnD")
    void SavePrintSettings(ByteStream &stream) const;
    QByteArray SettingsBlock() const;
    // False when the block is not one or is damaged: then nothing changes.
    bool LoadPrintSettings(ByteStream &stream);
    // Back to the settings of a component just made (its defaults and the
    // paper of the selected printer), as the settings block holds them: a
    // new report prints with nothing of the one before it.
    void RestoreDefaultSettings();
    void SetFileVersion(int version) { m_fileVersion = version; }
    int GetFileVersion() const { return m_fileVersion; }

private:
    friend class TPrintRenderer;
    class TJobQueue;
    class TSheetHook;
    struct TSectionHeights;

    // A page setting that changed: the pages are laid out again, and the
    // observers told.
    template <class T> void Set(T &field, T value)
    {
        if (field == value)
            return;
        field = value;
        Changed();
    }
    void Changed();
    // A change of the bound sheet.
    void SheetChanged();
    // The component's own pagination and painting: what its events do to
    // the sheet meanwhile tells no observer.
    class TOwnWork
    {
    public:
        explicit TOwnWork(TVorPrint &print) : m_print(print) { ++m_print.m_ownWork; }
        ~TOwnWork() { --m_print.m_ownWork; }
        TOwnWork(const TOwnWork &) = delete;
        TOwnWork &operator=(const TOwnWork &) = delete;

    private:
        TVorPrint &m_print;
    };

    // The print job itself, inside the program's input hold.
    void PrintJob();
    // The print job on a printer, from its paper to the end of its document.
    void PrintOn(PrintDevice &device);
    static void ShowNote(const QString &text);
    // Tells that a job that had begun its document was cancelled, and what
    // became of its file (empty: a printer's queue).
    static void TellCancelled(const QString &file, bool fileExisted);
    void Bind(TSheetModel *sheet, TCustomVorGrid *grid);
    void Unbind();
    void InstallHooks();
    void Zoom();
    // Pagination helpers.
    void LowerRepeatCounts();
    QSize PrintableArea(bool forPageLines);
    void BuildRepeatLists();
    int RowEdge(int row) const; // bottom of row at the print zoom
    int ColEdge(int col) const;
    // Painting helpers.
    void DrawSection(Canvas &canvas, const TSectionParams &section, const QRect &band, bool fill);
    void DrawSectionText(Canvas &canvas, QString text, QRect rect, int format, int pageNo, int ownerPage,
                         int ownerPages);
    // The canvas's font for a page drawn at scaleY canvas pixels per screen
    // pixel.
    void SelectPrintFont(Canvas &canvas, const FontData &font, double scaleY) const;
    // The canvas a page is painted on is the printer's own.
    bool m_printerCanvas = false;

    QPointer<TCustomVorGrid> m_grid;
    TSheetModel *m_sheet = nullptr;
    std::unique_ptr<TJobQueue> m_jobs;
    TPrintProgress *m_progress = nullptr;
    std::unique_ptr<TPrintProgress> m_progressWindow; // made on first use
    std::vector<QPointer<QObject>> m_windows;
    TObserverList<TPrintObserver> m_observers;
    std::unique_ptr<TSheetHook> m_sheetHook; // on the bound sheet
    int m_ownWork = 0;

    int m_pageSize = 9;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    TPageMargins m_pageMargins;
    TPrinterOrientation m_orientation = poPortrait;
    qint16 m_paperSource = 0;
    TTitleParams m_reportTitle;
    TPageHeaderParams m_pageHeader;
    TFooterParams m_pageFooter;
    TFooterParams m_footer;
    TFooterParams m_summary;
    int m_titleRows = 0;
    int m_footerRows = 0;
    int m_titleColumns = 0;
    int m_footerColumns = 0;
    int m_pageColumns = 1;
    int m_horzSpaceToBreak = 200;
    int m_vertSpaceToBreak = 200;
    bool m_horzAutoCenter = true;
    bool m_vertAutoCenter = false;
    bool m_colorPrinter = true;
    QString m_documentName;
    bool m_showProgress = true;
    bool m_modalPreview = true;
    bool m_disablePrint = false;
    bool m_directToPrinter = false;
    int m_printZoom = 100;
    bool m_printGridLine = true;

    // Pagination state: the page map by global page number, the current
    // record's rectangles.
    QHash<int, TPageMapEntry> m_pageMap;
    int m_currentRecord = -1;
    int m_totalPages = 0;
    bool m_pagesDirty = true;
    std::vector<QRect> m_pageRects;
    int m_horzBandCount = 0;
    int m_vertBandCount = 0;
    std::vector<QRect> m_titleRowRects;
    std::vector<QRect> m_footerRowRects;
    std::vector<QRect> m_titleColRects;
    std::vector<QRect> m_footerColRects;

    bool m_forPrinter = false;
    bool m_printing = false;
    TPrintJobResult m_jobResult = TPrintJobResult::None;
    TPrintProgress *m_activeProgress = nullptr; // while its window shows
    bool m_scaleSections = false; // section heights follow ScaleX/ScaleY
    QString m_loopError; // what ended the last print loop
    // Pictures the pages of the last print loop drew as placeholders, past a
    // page's budget: told once the job has ended.
    int m_picturesRefused = 0;
    void TellPicturesRefused();
    bool m_aborted = false;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    int m_fileVersion = 12;
};
