/*
 * Drives printing to a PDF file, to a CUPS queue or to an in-memory recording. The base class
 * keeps the device mode and the document state, and calls ApplyDeviceMode, Begin, StartPage and
 * Finish, which the devices fill in. The PDF devices are layered: PagedDevice runs the document,
 * PdfDevice the file around it, and SystemDevice a temporary folder and the job submission around
 * that. Each layer's Begin undoes its own part when it throws, because Finish runs only for a
 * document that did begin. Device modes hold lengths in tenths of a millimetre, while QSizeF
 * values are in millimetres.
 */
#include "platform/print/PrintDevice.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cmath>

#include "platform/canvas/Canvas.h"
#include "platform/print/CupsQueue.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/canvas/RecordingCanvas.h"

namespace {
// Holds null until Select is called. It is returned by reference so that Select can replace the
// owner.
std::unique_ptr<PrintDevice> &CurrentDevice()
{
    static std::unique_ptr<PrintDevice> device;
    return device;
}

// Starts as true. When false, the system printers and the PDF printer are withheld, but PdfFile
// still works.
bool &Installed()
{
    static bool installed = true;
    return installed;
}

int MillimetresToPixels(double millimetres, int dpi)
{
    // Rounds to the nearest pixel: 210 mm at 600 dpi is 4960.6, so 4961.
    return int(std::lround(millimetres / 25.4 * dpi));
}

// A printer list longer than this is damage, not a printer.
constexpr int MaxPapers = 256;

// What a device offers that cannot be asked: the common papers, by their
// Windows codes.
const std::pair<const char *, int> CommonPapers[] = {
    {"A3", 8}, {"A4", 9}, {"A5", 11}, {"B4", 12}, {"B5", 13}, {"16K", 93}, {"32K", 94}, {"Letter", 1}, {"Legal", 5},
};

// Portrait: the shorter side first.
QSizeF Portrait(const QSizeF &size)
{
    return QSizeF(qMin(size.width(), size.height()), qMax(size.width(), size.height()));
}

// The paper of the list that a device mode names: by its code, or for a
// paper of its own by its size (to half a millimetre).
int PaperIndex(const QList<TPrinterPaper> &papers, const TDeviceMode &mode)
{
    // The first match wins. For a paper of its own, both sides must fit: a width of 100 mm counts
    // as 1000 and accepts 995 to 1005 in the mode.
    for (int i = 0; i < papers.size(); ++i) {
        const TPrinterPaper &paper = papers[i];
        if (mode.PaperSize != DMPAPER_USER) {
            if (paper.Code == mode.PaperSize)
                return i;
        } else if (paper.Code == DMPAPER_USER && std::abs(paper.Millimetres.width() * 10 - mode.PaperWidth) <= 5 &&
                   std::abs(paper.Millimetres.height() * 10 - mode.PaperLength) <= 5) {
            return i;
        }
    }
    return -1;
}

// These names key the dialog's options and its answers, and MediaOption is also the name sent with
// the job, so the strings must stay the same in each place.
constexpr char MediaOption[] = "media";
constexpr char OrientationOption[] = "orientation-requested";
constexpr char SourceOption[] = "media-source";

// Paper sources of a CUPS queue as device-mode codes: the bins with a
// meaning of their own keep their code, the others count from DMBIN_USER in
// the queue's order.
const std::pair<const char *, int> StandardBins[] = {
    {"auto", DMBIN_AUTO},
    {"manual", DMBIN_MANUAL},
    {"envelope", DMBIN_ENVELOPE},
    {"top", DMBIN_UPPER},
    {"middle", DMBIN_MIDDLE},
    {"bottom", DMBIN_LOWER},
    {"large-capacity", DMBIN_LARGECAPACITY},
};

// The index counts the whole list, standard bins included: for auto, tray-1, manual, tray-2 the
// two trays get DMBIN_USER + 1 and DMBIN_USER + 3. A code therefore has meaning only with the same
// list in the same order; index must lie within it.
qint16 SourceCode(const QList<TCupsQueue::TValue> &sources, int index)
{
    for (const auto &[keyword, code] : StandardBins) {
        if (sources[index].Value == keyword)
            return qint16(code);
    }
    return qint16(DMBIN_USER + index);
}

// The paper of a device mode (millimetres: its portrait size), without
// margins.
QPageLayout PageLayoutOf(const TDeviceMode &mode, const QSizeF &millimetres)
{
    // The measured size serves papers of their own and codes Qt does not know; a known code
    // replaces it with Qt's standard page below.
    QPageSize size(millimetres, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    if (mode.PaperSize != DMPAPER_USER) {
        const QPageSize::PageSizeId id = QPageSize::id(mode.PaperSize);
        if (id != QPageSize::Custom)
            size = QPageSize(id);
    }
    const QPageLayout::Orientation orientation =
        mode.Orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
    // The size goes in as portrait and the orientation turns it. Passing a size already turned
    // would turn it twice.
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// A device whose pages go into a PDF document (for a file or for a queue):
// the document's canvases are its drawing surface from BeginDoc to EndDoc.
class PagedDevice : public PrintDevice
{
public:
    using PrintDevice::PrintDevice;

    // Needs a running document: the canvas belongs to m_document, which exists from BeginDocument
    // until Finish.
    Canvas &GetCanvas() override
    {
        Q_ASSERT(m_document);
        return m_document->PageCanvas();
    }

    Canvas &BeginPageImage(const QSize &size, const QRect &target) override
    {
        Q_ASSERT(m_document);
        return m_document->BeginPageImage(size, target);
    }

    void EndPageImage() override
    {
        // Unlike BeginPageImage, this accepts a missing document and then does nothing.
        if (m_document)
            m_document->EndPageImage();
    }

protected:
    // Starts the document into output (open for writing) on the paper of
    // the device mode, in whole points as PDF writers have it.
    void BeginDocument(QIODevice &output)
    {
        // An A4 page is 595 by 842 points here and, at 600 dpi, 4961 by 7016 pixels. The layout
        // and PageSizePx both apply the orientation, so the two sizes agree in landscape.
        const QPageLayout layout = PageLayoutOf(m_mode, PaperMillimetres(m_mode));
        m_document =
            std::make_unique<PdfDocument>(output, QSizeF(layout.fullRectPoints().size()), PageSizePx(), DpiX());
        if (!m_document->Begin(Title(), QStringLiteral("Vorlix"))) {
            // Dropped before the throw, so that no half-started document is left for GetCanvas or
            // a later Finish to find.
            m_document.reset();
            throw EPrinterError(QStringLiteral("Printer \"%1\" cannot start a document").arg(Name()));
        }
    }

    // Runs from the second page on; BeginDoc does not call it for the first.
    void StartPage() override { m_document->NewPage(); }

    // False when the document's bytes could not all be written.
    bool Finish(bool aborted) override
    {
        // Stays true for an abort, since giving up on purpose is not a write failure.
        bool written = true;
        if (m_document) {
            if (aborted)
                m_document->Cancel();
            else
                written = m_document->End();
        }
        // The document goes before its output does: PdfDevice releases the file only after this
        // method has returned.
        m_document.reset();
        return written;
    }

    std::unique_ptr<PdfDocument> m_document;
};

// Pages into a PDF file. The file is written beside its name and takes that
// name only when the document ends well: an aborted or failed document
// leaves no file, and a file it would replace as it was.
class PdfDevice : public PagedDevice
{
public:
    static constexpr int Resolution = 600;

    // With asksFileName the device shows the PDF printer's name and forgets its file after each
    // document; otherwise it keeps the file name it was given.
    PdfDevice(TKind kind, const QString &fileName, bool asksFileName)
        : PagedDevice(kind), m_fileName(fileName), m_asksFileName(asksFileName)
    {
    }

    QString Name() const override { return m_asksFileName ? PdfPrinterName() : m_fileName; }
    int DpiX() const override { return Resolution; }
    int DpiY() const override { return Resolution; }
    bool AsksFileName() const override { return m_asksFileName; }
    void SetFileName(const QString &fileName) override
    {
        // The name is fixed while a document runs. BeginDoc sets the printing state after Begin,
        // and EndDoc and Abort clear it before Finish, which lets SystemDevice change the name
        // inside those two hooks.
        if (!Printing())
            m_fileName = fileName;
    }
    QString FileName() const override { return m_fileName; }

protected:
    // The paper reaches the document when it begins.
    void ApplyDeviceMode() override {}

    void Begin() override
    {
        if (m_fileName.isEmpty())
            throw EPrinterError(QStringLiteral("没有指定要写入的 PDF 文件"));
        m_output = std::make_unique<QSaveFile>(m_fileName);
        if (!m_output->open(QIODevice::WriteOnly)) {
            // The text is copied out first, because the reset destroys the object that holds it.
            const QString why = m_output->errorString();
            m_output.reset();
            throw EPrinterError(CannotWrite(why));
        }
        try {
            BeginDocument(*m_output);
        } catch (...) {
            // Destroying an uncommitted QSaveFile discards what was written, so an existing file
            // of that name stays untouched.
            m_output.reset();
            throw;
        }
    }

    bool Finish(bool aborted) override
    {
        // The document has to end first: its last bytes must be in the QSaveFile before commit
        // puts the file in place.
        bool written = PagedDevice::Finish(aborted);
        if (m_output) {
            if (aborted) {
                m_output->cancelWriting();
            } else if (!written) {
                // The message is built before cancelWriting and before the name is cleared below,
                // as CannotWrite reads both the reason and m_fileName.
                m_error = CannotWrite(m_output->errorString());
                m_output->cancelWriting();
            } else if (!m_output->commit()) {
                written = false;
                m_error = CannotWrite(m_output->errorString());
            }
        }
        m_output.reset();
        // A device that asks must be given a name for each document; with an empty one, the next
        // Begin throws.
        if (m_asksFileName)
            m_fileName.clear();
        return written;
    }

    QString CannotWrite(const QString &why) const
    {
        return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(m_fileName), why);
    }

private:
    QString m_fileName;
    bool m_asksFileName;
    std::unique_ptr<QSaveFile> m_output; // while a document is written
};

// A CUPS queue: its papers as Qt lists them, its sources and options as the
// scheduler reports them. A document is written as PDF into a folder of its
// own and handed to the queue when it ends, so that a queue that went away
// or refuses the job fails the job.
class SystemDevice : public PdfDevice
{
public:
    // The queue must not be null. Papers come from Qt and sources from CUPS, and both lists must
    // be filled before ReadDeviceMode, which looks up the default tray in them.
    SystemDevice(const QPrinterInfo &info, std::unique_ptr<TCupsQueue> queue)
        : PdfDevice(TKind::System, QString(), false), m_queue(std::move(queue))
    {
        for (const QPageSize &size : info.supportedPageSizes()) {
            if (m_papers.size() >= MaxPapers)
                break;
            if (!size.isValid())
                continue;
            // Sizes without a Windows code all share DMPAPER_USER, so PaperIndex tells them apart
            // by their measurements.
            const int code = size.windowsId();
            m_papers.append({size.name(), code > 0 ? code : DMPAPER_USER, Portrait(size.size(QPageSize::Millimeter)),
                             size.key().toUtf8()});
        }
        if (const TCupsQueue::TOption *sources = m_queue->Option(SourceOption))
            m_sources = sources->Choices;
        ReadDeviceMode(info.defaultPageSize());
    }

    QString Name() const override { return m_queue->Name(); }
    // Turns the unprintable left and top edges into pixels: 4.23 mm at 600 dpi is 100. The edges
    // are kept for portrait, so landscape swaps the two values.
    QPoint OffsetPx() const override
    {
        const QPoint corner(MillimetresToPixels(m_edges.left(), DpiX()), MillimetresToPixels(m_edges.top(), DpiY()));
        return m_mode.Orientation == DMORIENT_LANDSCAPE ? corner.transposed() : corner;
    }

    // Falls back to the common papers when Qt lists no valid size for the queue.
    QList<TPrinterPaper> Papers() const override { return m_papers.isEmpty() ? PrintDevice::Papers() : m_papers; }

    QSizeF LargestCustomPaper() const override
    {
        // Two limits apply: what the mode's fields can hold and what the queue takes. The smaller
        // one counts for each side; a queue without a range leaves the first alone.
        const QSizeF field = PrintDevice::LargestCustomPaper();
        const QSizeF queue = m_queue->LargestCustomPaper();
        return queue.isEmpty() ? field : field.boundedTo(queue);
    }

    // The codes handed out here are the ones SourceKeyword turns back into the queue's keywords.
    QList<TPaperSource> PaperSources() const override
    {
        QList<TPaperSource> sources;
        for (int i = 0; i < m_sources.size(); ++i)
            sources.append({m_sources[i].Text, SourceCode(m_sources, i)});
        return sources;
    }

    QList<TPrinterOption> Options(const TDeviceMode &mode) const override
    {
        QList<TPrinterOption> options = PrintDevice::Options(mode);
        // A queue turns the page itself to fit its paper.
        options.removeIf([](const TPrinterOption &o) { return o.Name == OrientationOption; });
        for (const TCupsQueue::TOption &queued : m_queue->Options()) {
            TPrinterOption option{queued.Name, queued.Text, {}, queued.Default};
            if (queued.Name == SourceOption) {
                // The blank keyword stands for no tray of choice. SourceKeyword also returns a
                // blank for a code it cannot find, so this entry is then the current one.
                option.Choices.append({QByteArray(), QStringLiteral("打印机默认")});
                option.Current = SourceKeyword(mode.DefaultSource);
            } else {
                // Only the mode's own choice becomes Current. Without one it stays empty, and the
                // queue's default is given separately in Default.
                for (const auto &[name, value] : mode.Options) {
                    if (name == queued.Name)
                        option.Current = value;
                }
            }
            for (const TCupsQueue::TValue &choice : queued.Choices)
                option.Choices.append({choice.Value, choice.Text});
            options.append(option);
        }
        return options;
    }

    // The tray answer goes into DefaultSource instead of the mode's option list, because
    // JobOptions sends it inside the medium. The other answers are left to the base class.
    TDeviceMode WithOptions(TDeviceMode mode, const QList<std::pair<QByteArray, QByteArray>> &answers) const override
    {
        QList<std::pair<QByteArray, QByteArray>> rest;
        for (const auto &answer : answers) {
            if (answer.first == SourceOption) {
                // Reset first, so that a blank or unknown keyword means the printer's default
                // rather than the previous tray.
                mode.DefaultSource = 0;
                for (int i = 0; i < m_sources.size(); ++i) {
                    if (m_sources[i].Value == answer.second)
                        mode.DefaultSource = SourceCode(m_sources, i);
                }
                // Set even when the source is 0, or SetDeviceMode would skip the field and keep
                // the old tray.
                mode.Fields |= DM_DEFAULTSOURCE;
            } else {
                rest.append(answer);
            }
        }
        return PrintDevice::WithOptions(mode, rest);
    }

protected:
    void ApplyDeviceMode() override
    {
        // Called only for the edges; the returned name is not kept, as JobOptions asks for it
        // again. A size the queue does not list leaves the edges at zero.
        m_queue->Medium(PaperMillimetres(m_mode), m_edges);
        PdfDevice::ApplyDeviceMode();
    }

    void Begin() override
    {
        QString why;
        // Asked before any page is drawn, so that a queue that has gone fails at the start and not
        // after the whole document.
        if (!m_queue->Listed(why))
            throw EPrinterError(QStringLiteral("打印机 %1 不可用：%2").arg(Name(), why));
        m_folder = std::make_unique<QTemporaryDir>();
        if (!m_folder->isValid()) {
            m_folder.reset();
            throw EPrinterError(QStringLiteral("打印机 %1 不可用：无法建立临时文件夹").arg(Name()));
        }
        // Must come before PdfDevice::Begin, which throws on an empty name.
        SetFileName(m_folder->filePath(QStringLiteral("job.pdf")));
        try {
            PdfDevice::Begin();
        } catch (...) {
            // Removes the folder again; Finish will not run for a document that failed to begin.
            m_folder.reset();
            throw;
        }
    }

    bool Finish(bool aborted) override
    {
        // Closes and commits the PDF, which must be complete on disk before the queue reads it.
        // The file name survives this call because the device was built with asksFileName false.
        bool delivered = PdfDevice::Finish(aborted);
        if (!aborted && delivered) {
            QString why;
            if (m_queue->PrintFile(FileName(), Title(), JobOptions(), why) == 0) {
                delivered = false;
                // The second lookup separates a queue that has disappeared from one that is there
                // but refused the job, and the message says which.
                QString gone;
                m_error = m_queue->Listed(gone) ? QStringLiteral("打印机 %1 没有接受打印作业：%2").arg(Name(), why)
                                                : QStringLiteral("打印机 %1 不可用：%2").arg(Name(), gone);
            }
        }
        SetFileName(QString());
        // QTemporaryDir deletes the folder with the PDF in it, so this has to follow PrintFile.
        m_folder.reset();
        return delivered;
    }

private:
    void ReadDeviceMode(const QPageSize &standard)
    {
        const int code = standard.isValid() ? standard.windowsId() : 0;
        // A default size with no code below DMPAPER_USER is described by its measurements instead.
        // With no valid default at all, the mode becomes a paper of its own of 2100 by 2970
        // tenths, the size of A4.
        m_mode.PaperSize = qint16(code > 0 && code < DMPAPER_USER ? code : DMPAPER_USER);
        const QSizeF mm = standard.isValid() ? Portrait(standard.size(QPageSize::Millimeter)) : QSizeF(210, 297);
        m_mode.PaperWidth = qint16(std::lround(mm.width() * 10));
        m_mode.PaperLength = qint16(std::lround(mm.height() * 10));
        m_mode.Orientation = DMORIENT_PORTRAIT;
        m_mode.DefaultSource = 0;
        if (const TCupsQueue::TOption *sources = m_queue->Option(SourceOption)) {
            for (int i = 0; i < m_sources.size(); ++i) {
                // Open keeps no empty values, so a queue that names no default tray matches
                // nothing here and the source stays 0.
                if (m_sources[i].Value == sources->Default)
                    m_mode.DefaultSource = SourceCode(m_sources, i);
            }
        }
        m_mode.Fields = DM_PAPERSIZE | DM_ORIENTATION | DM_DEFAULTSOURCE;
        // Width and length are filled in either way, but are marked as valid only when they define
        // the paper.
        if (m_mode.PaperSize == DMPAPER_USER)
            m_mode.Fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        // Works out the edges for the starting paper, so OffsetPx is right before anyone calls
        // SetDeviceMode. Within the constructor this reaches SystemDevice's own version.
        ApplyDeviceMode();
    }

    // The inverse of SourceCode over the same list. A code from another queue's mode may match
    // nothing and then yields a blank.
    QByteArray SourceKeyword(qint16 code) const
    {
        for (int i = 0; i < m_sources.size(); ++i) {
            if (SourceCode(m_sources, i) == code)
                return m_sources[i].Value;
        }
        return QByteArray();
    }

    // The job's options: its paper by the queue's name, its tray, and what
    // the property dialog chose. The page is already turned for landscape.
    QList<TJobOption> JobOptions() const
    {
        QList<TJobOption> options;
        // A local, so that building the job leaves m_edges alone.
        QMarginsF edges;
        const QByteArray media = m_queue->Medium(PaperMillimetres(m_mode), edges);
        if (!media.isEmpty())
            options.append({MediaOption, media});
        // A tray reaches a driver's own bins only inside the medium.
        const QByteArray source = SourceKeyword(m_mode.DefaultSource);
        // For tray-2 the job carries media-col with the value {media-source=tray-2}. Without a
        // tray the option is left out and the queue decides.
        if (!source.isEmpty())
            options.append({"media-col", "{media-source=" + source + '}'});
        // Added last, and PrintFile lets a later value replace an earlier one of the same name, so
        // an entry here would override the paper or tray above.
        for (const auto &option : m_mode.Options)
            options.append(option);
        return options;
    }

    std::unique_ptr<TCupsQueue> m_queue;
    QList<TPrinterPaper> m_papers;
    // Its order defines the DMBIN_USER codes in m_mode, so sorting or reloading it would make a
    // stored code point to another tray.
    QList<TCupsQueue::TValue> m_sources;
    QMarginsF m_edges;                       // of the current paper, millimetres
    std::unique_ptr<QTemporaryDir> m_folder; // while a document is written
};

} // namespace

// --- PrintDevice

PrintDevice::PrintDevice(TKind kind) : m_kind(kind) {}

PrintDevice::~PrintDevice() = default;

PrintDevice *PrintDevice::Current()
{
    return CurrentDevice().get();
}

// Takes ownership and destroys the previous device, so pointers obtained earlier from Current no
// longer hold. Passing null leaves no device selected.
PrintDevice *PrintDevice::Select(std::unique_ptr<PrintDevice> device)
{
    CurrentDevice() = std::move(device);
    return CurrentDevice().get();
}

void PrintDevice::SetPrintersInstalled(bool installed)
{
    Installed() = installed;
}

bool PrintDevice::PrintersInstalled()
{
    return Installed();
}

QStringList PrintDevice::SystemPrinterNames()
{
    if (!Installed())
        return {};
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString standard = QPrinterInfo::defaultPrinterName();
    // Moves the default to the front: A, B, C with default C becomes C, A, B. A default that is
    // not in the list is not added. SystemPrinter relies on this order for an empty name.
    if (names.removeAll(standard) > 0)
        names.prepend(standard);
    return names;
}

// An empty name means the first of SystemPrinterNames. Both Qt and CUPS must know the queue, since
// the device takes papers from one and everything else from the other; otherwise the result is
// null.
std::unique_ptr<PrintDevice> PrintDevice::SystemPrinter(const QString &name)
{
    if (!Installed())
        return nullptr;
    QString queue = name;
    if (queue.isEmpty()) {
        const QStringList names = SystemPrinterNames();
        if (names.isEmpty())
            return nullptr;
        queue = names.first();
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(queue);
    if (info.isNull())
        return nullptr;
    std::unique_ptr<TCupsQueue> cups = TCupsQueue::Open(queue);
    if (!cups)
        return nullptr;
    return std::make_unique<SystemDevice>(info, std::move(cups));
}

std::unique_ptr<PrintDevice> PrintDevice::PdfPrinter()
{
    if (!Installed())
        return nullptr;
    return std::make_unique<PdfDevice>(TKind::PdfFile, QString(), true);
}

QString PrintDevice::PdfPrinterName()
{
    return QStringLiteral("打印到 PDF 文件");
}

// Falls back to the PDF printer when no queue can be opened. Null is left only for the case where
// printers are switched off.
std::unique_ptr<PrintDevice> PrintDevice::DefaultPrinter()
{
    std::unique_ptr<PrintDevice> printer = SystemPrinter();
    return printer ? std::move(printer) : PdfPrinter();
}

std::unique_ptr<PrintDevice> PrintDevice::PdfFile(const QString &fileName)
{
    return std::make_unique<PdfDevice>(TKind::PdfFile, fileName, false);
}

// Measurements and keys are looked up in Qt by Windows code, while the listed code and short name
// are kept as they stand.
QList<TPrinterPaper> PrintDevice::Papers() const
{
    QList<TPrinterPaper> papers;
    for (const auto &[name, code] : CommonPapers) {
        const QPageSize size(QPageSize::id(code));
        papers.append(
            {QString::fromLatin1(name), code, Portrait(size.size(QPageSize::Millimeter)), size.key().toUtf8()});
    }
    return papers;
}

QSizeF PrintDevice::LargestCustomPaper() const
{
    return QSizeF(MaxPaperTenths / 10.0, MaxPaperTenths / 10.0);
}

QList<TPrinterOption> PrintDevice::Options(const TDeviceMode &mode) const
{
    // The call is virtual, so a queue's own papers appear here although the rest of the method is
    // shared.
    const QList<TPrinterPaper> papers = Papers();
    TPrinterOption paper{MediaOption, QStringLiteral("纸张"), {}, {}};
    for (const TPrinterPaper &p : papers)
        paper.Choices.append({p.Key, p.Name});
    // With no matching paper, Current stays empty instead of naming a wrong one.
    const int current = PaperIndex(papers, mode);
    if (current >= 0)
        paper.Current = papers[current].Key;
    // The values 3 and 4 are the IPP numbers for portrait and landscape; WithOptions tests for the
    // same "4".
    TPrinterOption orientation{OrientationOption,
                               QStringLiteral("方向"),
                               {{"3", QStringLiteral("纵向")}, {"4", QStringLiteral("横向")}},
                               mode.Orientation == DMORIENT_LANDSCAPE ? "4" : "3"};
    return {paper, orientation};
}

// Works on a copy of the mode and returns it, so nothing changes on the device until SetDeviceMode
// gets the result. A paper key that is not in the list leaves the paper as it was.
TDeviceMode PrintDevice::WithOptions(TDeviceMode mode, const QList<std::pair<QByteArray, QByteArray>> &answers) const
{
    const QList<TPrinterPaper> papers = Papers();
    for (const auto &[name, value] : answers) {
        if (name == MediaOption) {
            for (const TPrinterPaper &paper : papers) {
                if (paper.Key != value)
                    continue;
                mode.PaperSize = qint16(paper.Code);
                mode.Fields |= DM_PAPERSIZE;
                // A size left from an earlier paper of its own must not count beside a coded
                // paper. The bits come back only for DMPAPER_USER, where 100 by 148 mm is stored
                // as 1000 by 1480.
                mode.Fields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
                if (paper.Code == DMPAPER_USER) {
                    mode.PaperWidth = qint16(std::lround(paper.Millimetres.width() * 10));
                    mode.PaperLength = qint16(std::lround(paper.Millimetres.height() * 10));
                    mode.Fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
                }
                break;
            }
        } else if (name == OrientationOption) {
            mode.Orientation = qint16(value == "4" ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
            mode.Fields |= DM_ORIENTATION;
        } else {
            const auto same = [&key = name](const std::pair<QByteArray, QByteArray> &o) { return o.first == key; };
            // Removing before adding keeps each name at most once. An empty value only removes,
            // which hands the choice back to the queue.
            mode.Options.removeIf(same);
            if (!value.isEmpty())
                mode.Options.append({name, value});
        }
    }
    return mode;
}

// Ignores the orientation; callers turn the result themselves. An unknown code, or a paper of its
// own with a side of zero or less, counts as A4, so there is always a size to work with.
QSizeF PrintDevice::PaperMillimetres(const TDeviceMode &mode)
{
    if (mode.PaperSize == DMPAPER_USER) {
        if (mode.PaperWidth > 0 && mode.PaperLength > 0)
            return QSizeF(mode.PaperWidth / 10.0, mode.PaperLength / 10.0);
    } else {
        const QPageSize::PageSizeId id = QPageSize::id(mode.PaperSize);
        if (id != QPageSize::Custom)
            return QPageSize(id).size(QPageSize::Millimeter);
    }
    return QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
}

QSize PrintDevice::PageSizePx() const
{
    const QSizeF mm = PaperMillimetres(m_mode);
    const QSize portrait(MillimetresToPixels(mm.width(), DpiX()), MillimetresToPixels(mm.height(), DpiY()));
    // A4 at 600 dpi is 4961 by 7016 pixels, in landscape 7016 by 4961.
    return m_mode.Orientation == DMORIENT_LANDSCAPE ? portrait.transposed() : portrait;
}

void PrintDevice::SetDeviceMode(const TDeviceMode &mode)
{
    // A running document was begun with the current paper, so a change now would part the mode
    // from its pages.
    if (m_printing)
        return;
    // Keeps the mode from before the first change; later calls leave that copy alone.
    if (!m_defaultMode)
        m_defaultMode = m_mode;
    if (mode.Fields & DM_PAPERSIZE)
        m_mode.PaperSize = mode.PaperSize;
    if (mode.Fields & DM_PAPERLENGTH)
        m_mode.PaperLength = mode.PaperLength;
    if (mode.Fields & DM_PAPERWIDTH)
        m_mode.PaperWidth = mode.PaperWidth;
    if (mode.Fields & DM_DEFAULTSOURCE)
        m_mode.DefaultSource = mode.DefaultSource;
    // Any value other than landscape is stored as portrait, so the rest of the code has two cases
    // to handle.
    if (mode.Fields & DM_ORIENTATION)
        m_mode.Orientation = mode.Orientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    // Fields and Options are replaced whole, not merged. A value whose bit is not set stays in
    // m_mode from before, but is no longer marked there.
    m_mode.Fields = mode.Fields;
    m_mode.Options = mode.Options;
    // Comes last, because SystemDevice derives its edges from the complete new paper.
    ApplyDeviceMode();
}

void PrintDevice::BeginDoc()
{
    if (m_printing)
        return;
    m_error.clear();
    m_pageNumber = 1;
    // May throw. The printing state is set only afterwards, so a failed start leaves the device
    // idle and ready for another BeginDoc.
    Begin();
    m_printing = true;
}

void PrintDevice::NewPage()
{
    if (!m_printing)
        return;
    // The page is started before it is counted, so an exception here leaves the number unchanged.
    StartPage();
    ++m_pageNumber;
}

// Returns true when no document is running. False means the output failed, and the PDF devices
// then put the reason in m_error.
bool PrintDevice::EndDoc()
{
    if (!m_printing)
        return true;
    // Cleared before Finish, so that SetFileName works in there and an exception cannot leave the
    // device printing.
    m_printing = false;
    m_error.clear();
    return Finish(false);
}

void PrintDevice::Abort()
{
    if (!m_printing)
        return;
    m_printing = false;
    // The result is ignored: the caller wanted the document gone, and m_error is left as it was.
    Finish(true);
}

// --- RecordingPrintDevice

RecordingPrintDevice::RecordingPrintDevice(int dpi, QPoint offset)
    : PrintDevice(TKind::Recording), m_dpi(dpi), m_offset(offset)
{
}

RecordingPrintDevice::~RecordingPrintDevice() = default;

// Needs a page, so it must follow Begin. The canvas is shared with the page record and outlives
// the move to the next page.
Canvas &RecordingPrintDevice::GetCanvas()
{
    Q_ASSERT(!m_pages.isEmpty());
    return *m_pages.last().Calls;
}

Canvas &RecordingPrintDevice::BeginPageImage(const QSize &size, const QRect &target)
{
    Q_ASSERT(!m_pages.isEmpty());
    Page &page = m_pages.last();
    page.ImageTargets.append(target);
    page.ImageSizes.append(size);
    // One canvas serves all images of a page and takes its bounds from the first. Later images add
    // their size and target to the lists but record into that same canvas.
    if (!page.ImageCalls)
        page.ImageCalls = std::make_shared<RecordingCanvas>(QRect(QPoint(0, 0), size));
    return *page.ImageCalls;
}

void RecordingPrintDevice::Begin()
{
    // The previous recording is kept until here, so it can still be read after EndDoc or Abort.
    m_pages.clear();
    // The first page is made here, as BeginDoc does not call StartPage itself.
    StartPage();
}

void RecordingPrintDevice::StartPage()
{
    Page page;
    // Takes its size from the mode at this moment, with the orientation applied.
    page.Calls = std::make_shared<RecordingCanvas>(QRect(QPoint(0, 0), PageSizePx()), m_dpi, m_dpi);
    m_pages.append(page);
}

bool RecordingPrintDevice::Finish(bool aborted)
{
    // Aborted documents count in both totals: three documents with one aborted give 3 and 1. The
    // recorded pages are kept either way.
    ++m_documents;
    if (aborted)
        ++m_aborted;
    return true;
}
