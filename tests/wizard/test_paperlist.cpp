#include <gtest/gtest.h>

#include "CupsScheduler.h"
#include "TestPaths.h"
#include "platform/print/PrintDevice.h"
#include "wizard/PaperList.h"

// The page step's papers are the current printer's: a CUPS queue's own
// papers that have a paper code (its card of 120 x 170 mm has none, and is
// left out), the PDF printer's common ones; each list ends in "[Custom]".
TEST(PaperList, ThePapersOfTheCurrentPrinter)
{
    const QList<TPaperEntry> custom{{u"[Custom]"_qs, DMPAPER_USER}};
    PrintDevice::SetPrintersInstalled(true);
    {
        TCupsScheduler scheduler;
        if (!scheduler.Missing()) {
            ASSERT_TRUE(scheduler.Failure().isEmpty()) << scheduler.Failure().toStdString();
            ASSERT_TRUE(scheduler.AddQueue(u"Front"_qs, QStringLiteral(VOR_TEST_DATA "/print/test-printer.ppd"), true))
                << scheduler.Failure().toStdString();
            ASSERT_NE(PrintDevice::Select(PrintDevice::SystemPrinter(u"Front"_qs)), nullptr);
            EXPECT_EQ(
                PaperEntries(),
                (QList<TPaperEntry>{{u"A4"_qs, 9}, {u"A5"_qs, 11}, {u"US Letter"_qs, 1}, {u"Envelope C6"_qs, 31}} +
                 custom));
        }
    }
    PrintDevice::Select(PrintDevice::PdfPrinter());
    EXPECT_EQ(PaperEntries(), (QList<TPaperEntry>{{u"A3"_qs, 8},
                                                  {u"A4"_qs, 9},
                                                  {u"A5"_qs, 11},
                                                  {u"B4"_qs, 12},
                                                  {u"B5"_qs, 13},
                                                  {u"16K"_qs, 93},
                                                  {u"32K"_qs, 94},
                                                  {u"Letter"_qs, 1},
                                                  {u"Legal"_qs, 5}} +
                               custom));
    PrintDevice::Select(nullptr);
    PrintDevice::SetPrintersInstalled(false);
    EXPECT_EQ(PaperEntries(), FallbackPaperEntries());
}
