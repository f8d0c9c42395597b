/*
 * Paints the two group marks once, on the first request, and hands out references to the same
 * pictures from then on.
 */
#include "services/group/GroupGlyphs.h"

#include <QImage>
#include <QPainter>

#include "platform/picture/Picture.h"

namespace {

std::unique_ptr<Picture> MakeGlyph(bool expanded)
{
    QImage image(9, 9, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(128, 128, 128));
    // A one-pixel outline reaches one past the given size, so 8 covers pixels 0 to 8 of 9.
    painter.drawRect(0, 0, 8, 8);
    painter.setPen(Qt::black);
    painter.drawLine(2, 4, 6, 4);
    if (!expanded)
        painter.drawLine(4, 2, 4, 6);
    painter.end();
    auto picture = std::make_unique<Picture>();
    picture->AssignImage(image);
    return picture;
}

} // namespace

const Picture &GroupGlyph(bool expanded)
{
    static const std::unique_ptr<Picture> collapsed = MakeGlyph(false);
    static const std::unique_ptr<Picture> open = MakeGlyph(true);
    return expanded ? *open : *collapsed;
}
