#include <gtest/gtest.h>

#include <QApplication>

#include "platform/Dpi.h"
#include "platform/picture/Picture.h"
#include "platform/print/PrintDevice.h"

// Every test executable runs with a QApplication (widget tests need one), a
// screen of 96 dots per inch, whatever the machine reports, no printer (the
// tests of printers install the machine's, and the scheduler they start,
// themselves) and the program's limit on image readers.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);
    PrintDevice::SetPrintersInstalled(false);
    Picture::SetDecoderLimit();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
