/*
 * Works out which image pixels a paint can reuse: Prepare forgets them on a new size or view,
 * ToRender subtracts them.
 */
#include "sheet/BackBuffer.h"

void TBackBuffer::Prepare(QSize size, const TView &view)
{
    if (m_image.size() != size) {
        // RGB32 keeps the pen's raster operations (XOR lines) working.
        m_image = QImage(size, QImage::Format_RGB32);
        m_image.fill(Qt::white);
        m_current = QRegion();
        m_drawnDirectly = QRegion();
    }
    if (!(view == m_view)) {
        m_view = view;
        // m_drawnDirectly can stay, since ToRender intersects it with m_current, now empty.
        m_current = QRegion();
    }
}

QRegion TBackBuffer::ToRender(const QRegion &region) const
{
    return region - (m_current & m_drawnDirectly);
}
