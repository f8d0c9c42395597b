#include "print/VorPrint.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>

#include <exception>

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/InputHold.h"
#include "platform/print/PrintDevice.h"
#include "platform/Prompts.h"
#include "print/PrnProgressForm.h"
#include "print/VorPreview.h"
#include "sheet/VorGrids.h"
#include "stream/StreamStrings.h"

namespace {
const QByteArray PrintTag = QByteArrayLiteral("PrnD");

// Zoom tables multiply sizes by the percent in integers; beyond this a
// stored zoom is damage, not a setting.
constexpr int MaxPrintZoom = 1000;

// The PDF printer's file for one job, offered under the document's name: an
// existing file is replaced only when the user says so, else the name is
// asked again. Empty: the user cancelled.
QString AskPdfFileName(const QString &documentName)
{
    QString base = documentName.trimmed();
    base.replace(QLatin1Char('/'), QLatin1Char('_'));
    QString path = (base.isEmpty() ? QStringLiteral("报表") : base) + QStringLiteral(".pdf");
    for (;;) {
        path = CurrentPrompts().GetSaveFileName(nullptr, QStringLiteral("打印到文件"),
                                                QStringLiteral("PDF 文件 (*.pdf)"), path, false);
        if (path.isEmpty() || ConfirmReplaceFile(nullptr, path))
            return path;
    }
}
} // namespace

// The private message sink of the component: requests posted to it run when
// the event loop next dispatches them, in posting order, and die with the
// component. A request that arrives while a print job runs (its progress
// window lets events through) or while a long command holds the program's
// input (an import whose sheet is half built) waits until it ends. No
// exception leaves a job: it is shown under "提示".
class TVorPrint::TJobQueue : public QObject
{
public:
    using TJob = void (TVorPrint::*)();

    explicit TJobQueue(TVorPrint &owner) : m_owner(owner)
    {
        connect(&TInputHold::Instance(), &TInputHold::Changed, this, [this](bool held) {
            if (!held && !m_owner.m_printing)
                PostDeferred();
        });
    }

    void Post(TJob job)
    {
        // The job travels as a plain callable bound here (a member pointer
        // stored in the queued functor itself trips the sanitizers).
        std::function<void()> run = [queue = this, job] { queue->Run(job); };
        QMetaObject::invokeMethod(this, [run = std::move(run)] { run(); }, Qt::QueuedConnection);
    }

    // The requests that waited for a print job, posted again in their order.
    void PostDeferred()
    {
        std::vector<TJob> waiting;
        waiting.swap(m_deferred);
        for (const TJob job : waiting)
            Post(job);
    }

private:
    void Run(TJob job)
    {
        if (m_owner.m_printing || TInputHold::Active()) {
            m_deferred.push_back(job);
            return;
        }
        try {
            (m_owner.*job)();
        } catch (const std::exception &error) {
            CurrentPrompts().MessageBox(nullptr, QString::fromUtf8(error.what()), QStringLiteral("提示"),
                                        MB_OK | MB_ICONINFORMATION);
        }
    }

    TVorPrint &m_owner;
    std::vector<TJob> m_deferred;
};

// Tells the component of every change of its sheet that a page may show.
// The focus look of a view is no change of the sheet.
class TVorPrint::TSheetHook : public TSheetObserver
{
public:
    explicit TSheetHook(TVorPrint &print) : m_print(print) {}

    void SheetDamaged(const TSheetDamage &damage) override
    {
        if (damage.Kind != TSheetDamage::TKind::Highlight)
            m_print.SheetChanged();
    }
    void LinesInserted(TAxisKind, int, int) override { m_print.SheetChanged(); }
    void LinesRemoved(TAxisKind, int, int) override { m_print.SheetChanged(); }
    void LinesMoved(TAxisKind, int, int, int) override { m_print.SheetChanged(); }
    void CellsCleared() override { m_print.SheetChanged(); }
    void LayoutChanged(TLayoutChange) override { m_print.SheetChanged(); }
    void OptionsChanged(TVorGridOptions, TVorGridOptions) override { m_print.SheetChanged(); }

private:
    TVorPrint &m_print;
};

TVorPrint::TVorPrint() : m_jobs(std::make_unique<TJobQueue>(*this))
{
    m_reportTitle.Font.Style |= fsBold;
    // The system's default printer (the PDF printer where CUPS lists none)
    // unless the program has chosen one already, and its paper.
    if (!PrintDevice::Current())
        PrintDevice::Select(PrintDevice::DefaultPrinter());
    if (PrintDevice::Current())
        ReadPrinterSettings();
}

TVorPrint::~TVorPrint()
{
    // Open windows (a modeless preview) still use the component while they
    // close: they go first. They may have freed themselves already.
    for (const QPointer<QObject> &window : m_windows)
        delete window.data();
    m_windows.clear();
    Unbind();
}

void TVorPrint::AdoptWindow(QObject *window)
{
    std::erase_if(m_windows, [](const QPointer<QObject> &w) { return w.isNull(); });
    m_windows.emplace_back(window);
}

// --- the sheet

TCustomVorGrid *TVorPrint::GetVorGrid() const
{
    return m_grid.data();
}

void TVorPrint::SetVorGrid(TCustomVorGrid *grid)
{
    if (grid == m_grid.data() && (!grid || m_sheet == &grid->Model()))
        return;
    Unbind();
    if (grid)
        Bind(&grid->Model(), grid);
    m_pagesDirty = true;
}

void TVorPrint::SetSheet(TSheetModel *sheet)
{
    if (sheet == m_sheet && !m_grid)
        return;
    Unbind();
    if (sheet)
        Bind(sheet, nullptr);
    m_pagesDirty = true;
}

void TVorPrint::Bind(TSheetModel *sheet, TCustomVorGrid *grid)
{
    m_sheet = sheet;
    m_grid = grid;
    InstallHooks();
    m_sheetHook = std::make_unique<TSheetHook>(*this);
    sheet->AddObserver(m_sheetHook.get());
    if (grid) {
        // The page lines come from this component; a failed pagination shows
        // no lines rather than an error in the middle of painting.
        grid->PageLines().SetPrintLink([this](std::vector<QRect> &rects) {
            std::vector<QRect> pages;
            try {
                FillPageRects(pages);
            } catch (const Exception &) {
                pages.clear();
            }
            rects.assign(pages.begin(), pages.end());
        });
        QObject::connect(grid, &QObject::destroyed, m_jobs.get(), [this] {
            // The sheet went with its control, and its observers with it.
            m_sheet = nullptr;
            m_grid = nullptr;
            Changed();
        });
    }
    SetPrintZoom(m_printZoom);
}

void TVorPrint::Unbind()
{
    if (m_grid) {
        QObject::disconnect(m_grid.data(), nullptr, m_jobs.get(), nullptr);
        m_grid->PageLines().SetPrintLink(nullptr);
    }
    if (m_sheet) {
        TTemplateChunkHooks &hooks = m_sheet->GetTemplateChunkHooks();
        hooks.WritePrintSettings = nullptr;
        hooks.ReadPrintSettings = nullptr;
        m_sheet->RemoveObserver(m_sheetHook.get());
    }
    m_sheetHook.reset();
    m_sheet = nullptr;
    m_grid = nullptr;
}

void TVorPrint::Changed()
{
    m_pagesDirty = true;
    m_observers.Notify([](TPrintObserver &observer) { observer.PrintChanged(); });
}

void TVorPrint::SheetChanged()
{
    // A record the component's own pagination or painting shows is no
    // change of the report.
    if (m_ownWork == 0)
        Changed();
}

void TVorPrint::InstallHooks()
{
    TTemplateChunkHooks &hooks = m_sheet->GetTemplateChunkHooks();
    hooks.WritePrintSettings = [this](TSheetModel &) { return SettingsBlock(); };
    hooks.ReadPrintSettings = [this](TSheetModel &, ByteStream &payload, int formatVersion) {
        const int previous = m_fileVersion;
        SetFileVersion(formatVersion);
        payload.SetPosition(0);
        const bool read = LoadPrintSettings(payload);
        SetFileVersion(previous);
        return read;
    };
}

void TVorPrint::Zoom()
{
    if (m_sheet)
        m_sheet->Zoom(m_printZoom);
}

// --- properties

void TVorPrint::SetPageMargins(const TPageMargins &value)
{
    m_pageMargins = value;
    Changed();
}

void TVorPrint::SetReportTitle(const TTitleParams &value)
{
    m_reportTitle = value;
    Changed();
}

void TVorPrint::SetPageHeader(const TPageHeaderParams &value)
{
    m_pageHeader = value;
    Changed();
}

void TVorPrint::SetPageFooter(const TFooterParams &value)
{
    m_pageFooter = value;
    Changed();
}

void TVorPrint::SetFooter(const TFooterParams &value)
{
    m_footer = value;
    Changed();
}

void TVorPrint::SetSummary(const TFooterParams &value)
{
    m_summary = value;
    Changed();
}

void TVorPrint::SetTitleRows(int value)
{
    m_titleRows = value;
    Changed();
}

void TVorPrint::SetFooterRows(int value)
{
    m_footerRows = value;
    Changed();
}

void TVorPrint::SetTitleColumns(int value)
{
    m_titleColumns = value;
    Changed();
}

void TVorPrint::SetFooterColumns(int value)
{
    m_footerColumns = value;
    Changed();
}

void TVorPrint::SetPageColumns(int value)
{
    m_pageColumns = value;
    Changed();
}

void TVorPrint::SetHorzSpaceToBreak(int value)
{
    m_horzSpaceToBreak = value;
    Changed();
}

void TVorPrint::SetVertSpaceToBreak(int value)
{
    m_vertSpaceToBreak = value;
    Changed();
}

void TVorPrint::SetPrintZoom(int value)
{
    const bool changed = value != m_printZoom;
    m_printZoom = value;
    Zoom();
    // The pages stay as they were laid out until whoever zoomed asks for
    // them again; a preview that follows the report lays them out anew.
    if (changed)
        m_observers.Notify([](TPrintObserver &observer) { observer.PrintChanged(); });
}

// --- jobs

void TVorPrint::Print()
{
    m_jobs->Post(&TVorPrint::RunPrintJob);
}

void TVorPrint::Preview()
{
    m_jobs->Post(&TVorPrint::RunPreviewJob);
}

void TVorPrint::RunPrintJob()
{
    // The program's windows wait for the job: none prints, pages or changes
    // the sheet meanwhile, and what the user typed while the pages were laid
    // out goes nowhere.
    TInputHold::Run([this] { PrintJob(); });
}

void TVorPrint::PrintJob()
{
    struct TPrintingScope
    {
        TVorPrint &print;
        explicit TPrintingScope(TVorPrint &p) : print(p) { print.m_printing = true; }
        ~TPrintingScope()
        {
            print.m_printing = false;
            print.m_jobs->PostDeferred();
        }
    } printing(*this);
    m_jobResult = TPrintJobResult::None;
    if (OnBeforePrint)
        OnBeforePrint(this);
    // A program that pairs the two events hears the end of a job that failed
    // too (pages that could not be laid out); the error then goes on to the
    // user.
    std::exception_ptr failure;
    try {
        Zoom();
        m_pagesDirty = true;
        Copies = qMax(1, Copies);
        if (PrintDevice *device = PrintDevice::Current())
            PrintOn(*device);
        else
            ShowNote(QStringLiteral("目前没有安装打印机"));
    } catch (...) {
        failure = std::current_exception();
    }
    m_aborted = false;
    if (OnAfterPrint) {
        // The job's own failure is the one that tells the user why nothing
        // printed: a handler failing on top of it does not take its place.
        try {
            OnAfterPrint(this);
        } catch (...) {
            if (!failure)
                throw;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TVorPrint::PrintOn(PrintDevice &device)
{
    ApplyPaperSettings();
    device.SetTitle(m_documentName);
    m_aborted = false;
    if (device.AsksFileName()) {
        const QString path = AskPdfFileName(m_documentName);
        if (path.isEmpty()) {
            m_jobResult = TPrintJobResult::Cancelled;
            return;
        }
        device.SetFileName(path);
    }
    // The file a cancelled job leaves as it was (the PDF printer forgets
    // its name as the document ends).
    const QString file = device.FileName();
    const bool fileExisted = !file.isEmpty() && QFileInfo::exists(file);
    // Pagination comes before the document begins, so that an error in it
    // leaves no document open.
    m_jobResult = TPrintJobResult::Failed;
    PageCount();
    try {
        device.BeginDoc();
    } catch (const EPrinterError &error) {
        ShowNote(error.Message());
        return;
    }
    TPrintProgress *progress = m_progress;
    if (m_showProgress && !progress) {
        if (!m_progressWindow)
            m_progressWindow = std::make_unique<TPrnProgressWindow>(*this);
        progress = m_progressWindow.get();
    }
    if (m_showProgress && progress) {
        // A window closed before the loop ran is a cancelled job.
        m_jobResult = TPrintJobResult::Cancelled;
        m_activeProgress = progress;
        progress->Run(m_totalPages, [this] { RunPrintLoop(); });
        m_activeProgress = nullptr;
        // ... and leaves no document open either.
        if (device.Printing())
            device.Abort();
        if (m_jobResult == TPrintJobResult::Cancelled)
            TellCancelled(file, fileExisted);
        return;
    }
    const bool done = PrintPages(false);
    if (!done || m_aborted) {
        device.Abort();
        m_jobResult = done ? TPrintJobResult::Cancelled : TPrintJobResult::Failed;
        if (!done)
            ShowNote(m_loopError);
        else
            TellCancelled(file, fileExisted);
        return;
    }
    // A document that could not be delivered (its file not written, the job
    // refused by the queue) fails the job.
    if (device.EndDoc()) {
        m_jobResult = TPrintJobResult::Printed;
    } else {
        m_jobResult = TPrintJobResult::Failed;
        ShowNote(device.ErrorText());
    }
    TellPicturesRefused();
}

void TVorPrint::ShowNote(const QString &text)
{
    CurrentPrompts().MessageBox(nullptr, text, QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
}

void TVorPrint::TellCancelled(const QString &file, bool fileExisted)
{
    // A cancel may come from a key the user meant for another window: the
    // job does not end without a word.
    if (file.isEmpty())
        ShowNote(QStringLiteral("打印已取消。"));
    else if (fileExisted)
        ShowNote(QStringLiteral("打印已取消，没有写入文件“%1”，原有的文件保持不变。").arg(file));
    else
        ShowNote(QStringLiteral("打印已取消，没有写入文件“%1”。").arg(file));
}

void TVorPrint::RunPreviewJob()
{
    if (OnBeforePreview)
        OnBeforePreview(this);
    Zoom();
    m_aborted = false;
    m_pagesDirty = true;
    m_forPrinter = false;
    m_scaleX = 1.0;
    m_scaleY = 1.0;
    // The pages are laid out before a window opens: a layout that fails
    // (repeated rows higher than the page) ends the job with its error, and
    // no empty preview follows it. The layout lets no events through: what
    // the user typed meanwhile goes nowhere.
    TInputHold::Run([this] { PageCount(); });
    if (ShowPreview)
        ShowPreview(this, m_modalPreview);
    else
        TfrmVorPreview::Execute(*this, m_modalPreview);
    m_aborted = false;
    if (OnAfterPreview)
        OnAfterPreview(this);
}

// --- the settings block

void TVorPrint::SavePrintSettings(ByteStream &stream) const
{
    stream.WriteBytes(PrintTag);
    stream.WriteInt32(m_pageSize);
    stream.WriteInt32(m_pageWidth);
    stream.WriteInt32(m_pageHeight);
    stream.WriteInt32(m_pageMargins.Left);
    stream.WriteInt32(m_pageMargins.Top);
    stream.WriteInt32(m_pageMargins.Right);
    stream.WriteInt32(m_pageMargins.Bottom);
    stream.WriteUInt8(m_orientation == poLandscape ? 1 : 0);
    m_reportTitle.SaveToStream(stream);
    m_pageHeader.SaveToStream(stream);
    m_pageFooter.SaveToStream(stream);
    m_footer.SaveToStream(stream);
    m_summary.SaveToStream(stream);
    stream.WriteInt32(m_titleRows);
    stream.WriteInt32(m_footerRows);
    stream.WriteBool(m_horzAutoCenter);
    stream.WriteBool(m_vertAutoCenter);
    stream.WriteBool(m_colorPrinter);
    WriteWideStr(stream, m_documentName);
    stream.WriteBool(m_showProgress);
    stream.WriteBool(m_modalPreview);
    stream.WriteBool(m_disablePrint);
    stream.WriteInt32(m_horzSpaceToBreak);
    stream.WriteInt32(m_vertSpaceToBreak);
    stream.WriteInt32(m_pageColumns);
    stream.WriteInt32(m_titleColumns);
    stream.WriteInt32(m_footerColumns);
    stream.WriteBool(m_directToPrinter);
    stream.WriteInt32(m_printZoom);
    stream.WriteBool(m_printGridLine);
}

QByteArray TVorPrint::SettingsBlock() const
{
    MemoryStream stream;
    SavePrintSettings(stream);
    return stream.Data();
}

// Everything is read into a copy first: a block that ends early, or holds a
// value no writer produces, changes nothing.
bool TVorPrint::LoadPrintSettings(ByteStream &stream)
{
    if (!stream.CanRead(4) || stream.ReadBytes(4) != PrintTag)
        return false;
    const int version = m_fileVersion;
    const auto int32 = [&stream](int &value) {
        if (!stream.CanRead(4))
            return false;
        value = stream.ReadInt32();
        return true;
    };
    const auto byte = [&stream](bool &value) {
        if (!stream.CanRead(1))
            return false;
        value = stream.ReadUInt8() != 0;
        return true;
    };

    int pageSize = 0, pageWidth = 0, pageHeight = 0;
    TPageMargins margins;
    if (!int32(pageSize) || !int32(pageWidth) || !int32(pageHeight) || !int32(margins.Left) || !int32(margins.Top) ||
        !int32(margins.Right) || !int32(margins.Bottom) || !stream.CanRead(1))
        return false;
    const quint8 orientation = stream.ReadUInt8();
    if (orientation > 1)
        return false;
    TTitleParams title = m_reportTitle;
    TPageHeaderParams header = m_pageHeader;
    TFooterParams pageFooter = m_pageFooter, footer = m_footer, summary = m_summary;
    if (!title.LoadFromStream(stream, version) || !header.LoadFromStream(stream, version) ||
        !pageFooter.LoadFromStream(stream, version) || !footer.LoadFromStream(stream, version) ||
        !summary.LoadFromStream(stream, version))
        return false;
    int titleRows = 0, footerRows = 0;
    bool horzCenter = false, vertCenter = false, colorPrinter = false;
    if (!int32(titleRows) || !int32(footerRows) || !byte(horzCenter) || !byte(vertCenter) || !byte(colorPrinter))
        return false;
    QString documentName;
    if (!ReadWideStr(stream, documentName))
        return false;
    bool showProgress = false, modalPreview = false, disablePrint = false, direct = false, gridLine = false;
    int horzSpace = 0, vertSpace = 0, pageColumns = 0, titleColumns = 0, footerColumns = 0, zoom = 0;
    if (!byte(showProgress) || !byte(modalPreview) || !byte(disablePrint) || !int32(horzSpace) || !int32(vertSpace) ||
        !int32(pageColumns) || !int32(titleColumns) || !int32(footerColumns) || !byte(direct) || !int32(zoom) ||
        !byte(gridLine))
        return false;
    if (zoom < 1 || zoom > MaxPrintZoom)
        return false;

    m_pageSize = pageSize;
    m_pageWidth = pageWidth;
    m_pageHeight = pageHeight;
    m_pageMargins = margins;
    m_orientation = orientation == 1 ? poLandscape : poPortrait;
    m_reportTitle = title;
    m_pageHeader = header;
    m_pageFooter = pageFooter;
    m_footer = footer;
    m_summary = summary;
    m_titleRows = titleRows;
    m_footerRows = footerRows;
    m_horzAutoCenter = horzCenter;
    m_vertAutoCenter = vertCenter;
    m_colorPrinter = colorPrinter;
    m_documentName = documentName;
    m_showProgress = showProgress;
    m_modalPreview = modalPreview;
    m_disablePrint = disablePrint;
    m_horzSpaceToBreak = horzSpace;
    m_vertSpaceToBreak = vertSpace;
    m_pageColumns = pageColumns;
    m_titleColumns = titleColumns;
    m_footerColumns = footerColumns;
    m_directToPrinter = direct;
    m_printGridLine = gridLine;
    SetPrintZoom(zoom);
    Changed();
    return true;
}

void TVorPrint::RestoreDefaultSettings()
{
    // A new report begins: whoever shows the one before (a preview) lets it
    // go while its settings are still there.
    m_observers.Notify([](TPrintObserver &observer) { observer.ReportReplacing(); });
    // The printer holds the paper and orientation the report before this one
    // wrote into it; a new report starts on the printer's own, as at start-up.
    // The paper source and the printer's options are the user's choice of the
    // session, which no report carries: they stay.
    if (PrintDevice *printer = PrintDevice::Current(); printer && !printer->Printing()) {
        const TDeviceMode standard = printer->DefaultDeviceMode();
        TDeviceMode mode = printer->DeviceMode();
        mode.PaperSize = standard.PaperSize;
        mode.PaperLength = standard.PaperLength;
        mode.PaperWidth = standard.PaperWidth;
        mode.Orientation = standard.Orientation;
        mode.Fields = (mode.Fields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE | DM_ORIENTATION;
        if (mode.PaperSize == DMPAPER_USER)
            mode.Fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        printer->SetDeviceMode(mode);
    }
    const TVorPrint fresh;
    MemoryStream block(fresh.SettingsBlock());
    const int version = m_fileVersion;
    m_fileVersion = fresh.m_fileVersion;
    LoadPrintSettings(block);
    m_fileVersion = version;
}
