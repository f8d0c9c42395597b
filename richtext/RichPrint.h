#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

// One range of rich text formatted onto a device, as the format-range
// request takes it. Rectangles are in twips from the device's origin; the
// device has DpiX by DpiY dots per inch.
struct TFormatRange
{
    QPainter *Painter = nullptr; // nil: measure only
    int DpiX = 96;
    int DpiY = 96;
    QRect Rect; // where the text goes
    QRect Page; // the whole page (informative: the text stays inside Rect)
    int Min = 0;
    int Max = -1; // one past the last character; -1: the end of the text
};

// Where Print puts its pages: a device that takes pages one after another.
class TRichPrintTarget
{
public:
    virtual ~TRichPrintTarget();
    // Begins the document on its first page; nil when the device refuses.
    virtual QPainter *Begin(const QString &title) = 0;
    // Ends the current page and begins the next on the same painter, or
    // answers another painter for it.
    virtual QPainter *NewPage() = 0;
    virtual void End() = 0;
    // The printable area in device pixels, and the device's resolution.
    virtual QRect PageRect() const = 0;
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
};

// A printer or a PDF writer: one painter over all pages.
class TPagedDeviceTarget : public TRichPrintTarget
{
public:
    explicit TPagedDeviceTarget(QPagedPaintDevice &device);
    ~TPagedDeviceTarget() override;

    QPainter *Begin(const QString &title) override;
    QPainter *NewPage() override;
    void End() override;
    QRect PageRect() const override;
    int DpiX() const override;
    int DpiY() const override;

private:
    QPagedPaintDevice &m_device;
    std::unique_ptr<QPainter> m_painter;
};

// Any paint device per page (an image, a picture): the factory gives the
// device of each page, counted from 0; every page has the first one's size.
class TPageFactoryTarget : public TRichPrintTarget
{
public:
    using TNextPage = std::function<QPaintDevice *(int pageIndex)>;
    explicit TPageFactoryTarget(TNextPage nextPage);
    ~TPageFactoryTarget() override;

    QPainter *Begin(const QString &title) override;
    QPainter *NewPage() override;
    void End() override;
    QRect PageRect() const override;
    int DpiX() const override;
    int DpiY() const override;

    int PageCount() const { return m_pages; }
    const QString &Title() const { return m_title; }

private:
    QPainter *BeginPage();

    TNextPage m_nextPage;
    std::unique_ptr<QPainter> m_painter;
    QPaintDevice *m_first = nullptr;
    int m_pages = 0;
    QString m_title;
};
