#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

// The sheet control's off-screen image (client pixels) and what of it is
// current. Paint events render the stale part of what they must show and
// copy the image to the window; drawing done on the control outside a paint
// event goes into the image and is only copied.
class TBackBuffer
{
public:
    // The view the image was rendered for: the scroll origin and the first
    // scrolling row and column. Another view makes the whole image stale.
    struct TView
    {
        int OriginX = 0;
        int OriginY = 0;
        int TopRow = 0;
        int LeftCol = 0;
        bool operator==(const TView &) const = default;
    };

    QImage &Image() { return m_image; }
    const QImage &Image() const { return m_image; }
    QRect Rect() const { return m_image.rect(); }

    // A new size or view makes everything stale.
    void Prepare(QSize size, const TView &view);
    void InvalidateAll() { m_current = QRegion(); }
    // Damage: rect must be rendered again before it is shown.
    void Invalidate(const QRect &rect) { m_current -= rect; }

    // What of region must be rendered before it can be shown: its stale part,
    // and everything not drawn directly since the last paint (the window may
    // show an update nobody reported as damage).
    QRegion ToRender(const QRegion &region) const;
    // The stale part of region.
    QRegion Stale(const QRegion &region) const { return region - m_current; }
    void Rendered(const QRegion &region) { m_current += region; }
    // Drawn into the image outside a paint event: shown as it is.
    void DrawnDirectly(const QRect &rect) { m_drawnDirectly += rect; }
    // A paint event showed region.
    void Shown(const QRegion &region) { m_drawnDirectly -= region; }

private:
    QImage m_image;
    TView m_view;
    QRegion m_current;
    QRegion m_drawnDirectly;
};
