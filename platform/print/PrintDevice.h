#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

#include "platform/Exception.h"

class Canvas;
class RecordingCanvas;

// Device-mode flags of the paper fields (the values Windows gives them), set
// in TDeviceMode::Fields for the fields that a device mode carries.
constexpr quint32 DM_ORIENTATION = 0x00000001;
constexpr quint32 DM_PAPERSIZE = 0x00000002;
constexpr quint32 DM_PAPERLENGTH = 0x00000004;
constexpr quint32 DM_PAPERWIDTH = 0x00000008;
constexpr quint32 DM_DEFAULTSOURCE = 0x00000200;

// The longest side a device mode holds, in tenths of a millimetre.
constexpr int MaxPaperTenths = 32767;

constexpr int DMPAPER_A4 = 9;
constexpr int DMPAPER_USER = 256;
constexpr int DMORIENT_PORTRAIT = 1;
constexpr int DMORIENT_LANDSCAPE = 2;
// Paper bins with a meaning of their own; a printer's other bins count from
// DMBIN_USER.
constexpr int DMBIN_UPPER = 1;
constexpr int DMBIN_LOWER = 2;
constexpr int DMBIN_MIDDLE = 3;
constexpr int DMBIN_MANUAL = 4;
constexpr int DMBIN_ENVELOPE = 5;
constexpr int DMBIN_AUTO = 7;
constexpr int DMBIN_LARGECAPACITY = 11;
constexpr int DMBIN_USER = 256;

// The paper part of a printer's device mode, kept as our own record. A custom
// paper (DMPAPER_USER) keeps its portrait width and length whatever the
// orientation: turning the page is the orientation's business.
struct TDeviceMode
{
    qint16 PaperSize = DMPAPER_A4; // Windows paper code
    qint16 PaperLength = 0;        // tenths of a millimetre (custom paper)
    qint16 PaperWidth = 0;         // tenths of a millimetre (custom paper)
    qint16 DefaultSource = 0;      // paper bin, as the driver numbers it; 0: the printer's own choice
    qint16 Orientation = DMORIENT_PORTRAIT;
    quint32 Fields = DM_PAPERSIZE | DM_ORIENTATION;
    // What else the printer's property dialog chose for its jobs (two-sided
    // printing, quality, colour, resolution), as CUPS options; always
    // carried over by SetDeviceMode.
    QList<std::pair<QByteArray, QByteArray>> Options;

    bool operator==(const TDeviceMode &) const = default;
};

// A paper a printer offers: its name, its Windows paper code (DMPAPER_USER
// for one that has none) and its portrait size; Key is what the printer
// calls it.
struct TPrinterPaper
{
    QString Name;
    int Code = DMPAPER_USER;
    QSizeF Millimetres;
    QByteArray Key;

    bool operator==(const TPrinterPaper &) const = default;
};

// A paper source (bin) of a printer and the code a device mode keeps for it.
struct TPaperSource
{
    QString Name;
    qint16 Code = 0;
};

// A choice the printer's property dialog offers, with the value the device
// mode it was asked for holds.
struct TPrinterOption
{
    QByteArray Name; // "media", "orientation-requested", or a CUPS option
    QString Text;
    QList<std::pair<QByteArray, QString>> Choices; // value, text
    QByteArray Current;
};

// A printer the print engine draws on: a queue CUPS lists, the PDF printer
// (each job goes into a PDF file asked for when it starts), a PDF file the
// program names itself, or a recording for tests. Lengths are device pixels;
// the painter's origin is the paper's corner. One device is current at a time
// (Current); without one the machine counts as having no printer, and the
// metrics functions of UnitConversions.h answer for that.
class PrintDevice
{
public:
    enum class TKind : quint8 { System, PdfFile, Recording };

    virtual ~PrintDevice();
    PrintDevice(const PrintDevice &) = delete;
    PrintDevice &operator=(const PrintDevice &) = delete;

    // --- the current device
    // Nil: no printer.
    static PrintDevice *Current();
    // Makes device current (nil: none) and answers it; the previous one is
    // freed, and must not be printing.
    static PrintDevice *Select(std::unique_ptr<PrintDevice> device);
    // Whether this machine's printers are seen at all: the queues CUPS lists
    // and the PDF printer. When not, no queue is listed and not even the PDF
    // printer can be made, as on a machine without any printer (the tests'
    // starting state; a test of printers turns them on).
    static void SetPrintersInstalled(bool installed);
    static bool PrintersInstalled();
    // The printers the system lists (CUPS), the default one first.
    static QStringList SystemPrinterNames();
    // A real printer by name (empty: the default); nil when the system
    // lists none of that name.
    static std::unique_ptr<PrintDevice> SystemPrinter(const QString &name = QString());
    // The printer every desktop has: each job goes into a PDF file that the
    // job asks for (SetFileName). Nil when printers are not installed.
    static std::unique_ptr<PrintDevice> PdfPrinter();
    static QString PdfPrinterName();
    // The system's default printer, else the PDF printer; nil when not even
    // that can be made.
    static std::unique_ptr<PrintDevice> DefaultPrinter();
    // Every page goes into this PDF file at 600 dots per inch.
    static std::unique_ptr<PrintDevice> PdfFile(const QString &fileName);

    TKind Kind() const { return m_kind; }
    virtual QString Name() const = 0;
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
    // The whole sheet of paper as the device mode sets it (turned for
    // landscape), and the offset of the printable area from its corner.
    QSize PageSizePx() const;
    virtual QPoint OffsetPx() const { return QPoint(); }

    const TDeviceMode &DeviceMode() const { return m_mode; }
    // Applies the paper fields that Fields names (through QPageSize and
    // QPageLayout) and the options; refused while a document is printing.
    void SetDeviceMode(const TDeviceMode &mode);
    // The device mode the device was made with: the printer's own paper,
    // orientation and source, before anything was set.
    const TDeviceMode &DefaultDeviceMode() const { return m_defaultMode ? *m_defaultMode : m_mode; }

    // --- what the printer offers
    // Its papers, in its own order. A device that cannot be asked offers
    // the common ones ("A3" to "32K", "Letter", "Legal").
    virtual QList<TPrinterPaper> Papers() const;
    // The largest paper of its own size (DMPAPER_USER) it takes, in
    // millimetres (portrait): what the device mode's fields hold (3,276.7
    // mm, tenths in 16 bits) unless the printer takes less.
    virtual QSizeF LargestCustomPaper() const;
    // Its paper sources; none for a file.
    virtual QList<TPaperSource> PaperSources() const { return {}; }
    // The choices of its property dialog, with mode's values: paper and
    // orientation for a file, the paper, sources and the options a CUPS
    // queue reports for a queue.
    virtual QList<TPrinterOption> Options(const TDeviceMode &mode) const;
    // mode with the dialog's answers (option name, value) written in.
    virtual TDeviceMode WithOptions(TDeviceMode mode, const QList<std::pair<QByteArray, QByteArray>> &answers) const;

    // --- a PDF file
    // The PDF printer: the file is asked for each job.
    virtual bool AsksFileName() const { return false; }
    // The file the next document goes into (a PDF file only); the PDF
    // printer forgets it when the document ends.
    virtual void SetFileName(const QString &) {}
    virtual QString FileName() const { return QString(); }

    // --- a document
    void SetTitle(const QString &title) { m_title = title; }
    QString Title() const { return m_title; }
    bool Printing() const { return m_printing; }
    // Throws EPrinterError when the device cannot start (a file that cannot
    // be made, a queue no longer listed).
    void BeginDoc();
    void NewPage();
    // False when the document could not be delivered (the file could not be
    // written, the queue refused the job): ErrorText says why.
    bool EndDoc();
    // Ends the document and discards what it printed where the device can
    // (a PDF file is not written, a file it would replace stays).
    void Abort();
    QString ErrorText() const { return m_error; }
    // Pages begun in this document.
    int PageNumber() const { return m_pageNumber; }
    // The canvas of the current page, at the device's resolution; only while
    // printing.
    virtual Canvas &GetCanvas() = 0;
    // A page drawn in screen pixels (size) and stretched into target
    // (device pixels): the canvas to draw it on, at the screen's
    // resolution, until EndPageImage. Text stays text; a line leaves out
    // its last device pixel, not its last screen pixel.
    virtual Canvas &BeginPageImage(const QSize &size, const QRect &target) = 0;
    virtual void EndPageImage() = 0;

protected:
    explicit PrintDevice(TKind kind);
    // Paper size in millimetres for the device mode (portrait), and its
    // application to the device.
    static QSizeF PaperMillimetres(const TDeviceMode &mode);
    virtual void ApplyDeviceMode() {}
    // Starts the document with its first page (throws EPrinterError), starts
    // a further page, ends the document (false, with m_error, when it could
    // not be delivered).
    virtual void Begin() = 0;
    virtual void StartPage() = 0;
    virtual bool Finish(bool aborted) = 0;

    TDeviceMode m_mode;
    QString m_error;

private:
    // Taken at the first SetDeviceMode: a device's constructor fills m_mode
    // with the printer's defaults.
    std::optional<TDeviceMode> m_defaultMode;
    TKind m_kind;
    QString m_title;
    bool m_printing = false;
    int m_pageNumber = 0;
};

// The device could not start a document.
class EPrinterError : public Exception
{
public:
    using Exception::Exception;
};

// A printer that keeps what it is given, for tests: direct pages as recorded
// canvas calls, page images as pictures, in the order printed.
class RecordingPrintDevice : public PrintDevice
{
public:
    struct Page
    {
        std::shared_ptr<RecordingCanvas> Calls;      // what was drawn directly
        QList<QRect> ImageTargets;                   // page images stretched into these
        QList<QSize> ImageSizes;                     // of these sizes (screen pixels)
        std::shared_ptr<RecordingCanvas> ImageCalls; // what the page images drew
    };

    explicit RecordingPrintDevice(int dpi = 600, QPoint offset = QPoint());
    ~RecordingPrintDevice() override;

    QString Name() const override { return QStringLiteral("Recording"); }
    int DpiX() const override { return m_dpi; }
    int DpiY() const override { return m_dpi; }
    QPoint OffsetPx() const override { return m_offset; }
    Canvas &BeginPageImage(const QSize &size, const QRect &target) override;
    void EndPageImage() override {}

    Canvas &GetCanvas() override;
    const QList<Page> &Pages() const { return m_pages; }
    int Documents() const { return m_documents; }
    int Aborted() const { return m_aborted; }

private:
    void Begin() override;
    void StartPage() override;
    bool Finish(bool aborted) override;

    int m_dpi;
    QPoint m_offset;
    QList<Page> m_pages;
    int m_documents = 0;
    int m_aborted = 0;
};
