// Started by the balloon hint's test on an X server of its own (Qt chooses
// its platform once per program): shows a window whose cursor has a known
// shape, puts the pointer over it, and prints what the sheet reads of the
// pointer: "WIDTHxHEIGHT hot X,Y extent E", or "none" with the extent.

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QThread>
#include <QWidget>

#include <cstdio>

#include "platform/canvas/CursorImage.h"
#include "sheet/HintWindow.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // 24 x 32 with its lowest painted row at 29: a wedge.
    QImage shape(24, 32, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x <= y * 2 / 3; ++x)
            shape.setPixel(x, y, qRgba(0, 0, 0, 255));
    QWidget window;
    window.setCursor(QCursor(QPixmap::fromImage(shape), 4, 6));
    window.setGeometry(0, 0, 200, 200);
    window.show();
    // The server shows the window's cursor once the window is mapped and
    // the pointer is over it.
    std::optional<TCursorImage> cursor;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        QCursor::setPos(window.mapToGlobal(QPoint(100, 100)));
        app.processEvents();
        cursor = CurrentCursorImage();
        if (cursor && cursor->Image.size() == shape.size())
            break;
        QThread::msleep(20);
    }
    if (cursor)
        std::printf("%dx%d hot %d,%d extent %d\n", cursor->Image.width(), cursor->Image.height(),
                    cursor->HotSpot.x(), cursor->HotSpot.y(), CurrentPointerExtent());
    else
        std::printf("none extent %d\n", CurrentPointerExtent());
    return 0;
}
