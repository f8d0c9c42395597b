#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/Exception.h"

class Canvas;
class QSizeF;
class RecordingCanvas;

// Device-mode flags of the paper fields (the values Windows gives them), set
// in TDeviceMode::Fields for the fields that a device mode carries.
constexpr quint32 DM_ORIENTATION = 0x00000001;
constexpr quint32 DM_PAPERSIZE = 0x00000002;
constexpr quint32 DM_PAPERLENGTH = 0x00000004;
constexpr quint32 DM_PAPERWIDTH = 0x00000008;
constexpr quint32 DM_DEFAULTSOURCE = 0x00000200;

constexpr int DMPAPER_A4 = 9;
constexpr int DMPAPER_USER = 256;
constexpr int DMORIENT_PORTRAIT = 1;
constexpr int DMORIENT_LANDSCAPE = 2;

// The paper part of a printer's device mode, kept as our own record. A custom
// paper (DMPAPER_USER) keeps its portrait width and length whatever the
// orientation: turning the page is the orientation's business.
struct TDeviceMode
{
    qint16 PaperSize = DMPAPER_A4; // Windows paper code
    qint16 PaperLength = 0;        // tenths of a millimetre (custom paper)
    qint16 PaperWidth = 0;         // tenths of a millimetre (custom paper)
    qint16 DefaultSource = 0;      // paper bin, as the driver numbers it
    qint16 Orientation = DMORIENT_PORTRAIT;
    quint32 Fields = DM_PAPERSIZE | DM_ORIENTATION;

    bool operator==(const TDeviceMode &) const = default;
};

// A printer the print engine draws on: a real printer (QPrinter over the
// printers CUPS lists), a PDF file (QPdfWriter) or a recording for tests.
// Lengths are device pixels; the painter's origin is the paper's corner.
// One device is current at a time (Current); without one the machine counts
// as having no printer, and the metrics functions of UnitConversions.h
// answer for that.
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
    // The printers the system lists (CUPS), the default one first.
    static QStringList SystemPrinterNames();
    // A real printer by name (empty: the default); nil when the system
    // lists none of that name.
    static std::unique_ptr<PrintDevice> SystemPrinter(const QString &name = QString());
    // Every page goes into a PDF file at 600 dots per inch.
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
    // QPageLayout); refused while a document is printing.
    void SetDeviceMode(const TDeviceMode &mode);

    // --- a document
    void SetTitle(const QString &title) { m_title = title; }
    QString Title() const { return m_title; }
    bool Printing() const { return m_printing; }
    // Throws EPrinterError when the device cannot start.
    void BeginDoc();
    void NewPage();
    void EndDoc();
    // Ends the document and discards what it printed where the device can
    // (a PDF file is removed).
    void Abort();
    // Pages begun in this document.
    int PageNumber() const { return m_pageNumber; }
    // The canvas of the current page, at the device's resolution; only while
    // printing.
    virtual Canvas &GetCanvas() = 0;
    // A page drawn in screen pixels (size) and stretched into target
    // (device pixels): the canvas to draw it on, at the screen's
    // resolution, until EndPageImage. Text stays text.
    virtual Canvas &BeginPageImage(const QSize &size, const QRect &target) = 0;
    virtual void EndPageImage() = 0;

protected:
    explicit PrintDevice(TKind kind);
    // Paper size in millimetres for the device mode (portrait), and its
    // application to the device.
    static QSizeF PaperMillimetres(const TDeviceMode &mode);
    virtual void ApplyDeviceMode() {}
    // Starts the document with its first page (throws EPrinterError), starts
    // a further page, ends the document.
    virtual void Begin() = 0;
    virtual void StartPage() = 0;
    virtual void Finish(bool aborted) = 0;

    TDeviceMode m_mode;

private:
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
        std::shared_ptr<RecordingCanvas> Calls; // what was drawn directly
        QList<QRect> ImageTargets;              // page images stretched into these
        QList<QSize> ImageSizes;                // of these sizes (screen pixels)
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
    void Finish(bool aborted) override;

    int m_dpi;
    QPoint m_offset;
    QList<Page> m_pages;
    int m_documents = 0;
    int m_aborted = 0;
};
