// Feeds arbitrary bytes to the chart block reader, as they come and framed
// as a template's "ChtD" chunk payload. Whatever it reads must save, read
// back whole and save again to the same bytes, and must draw (through Qt
// Charts and our own series painting) onto a small image, once: drawing is
// most of an input's cost, and what a chart's values do to it shows at any
// size. Any crash, hang, leak or unbounded allocation is a finding, and so
// is a saved block that does not read back; refusals are not.

#include "platform/ByteStream.h"
#include "platform/canvas/Canvas.h"
#include "platform/Dpi.h"
#include "services/chart/ChartBlock.h"
#include "services/chart/ChartDrawing.h"
#include "services/chart/ChartModel.h"
#include "stream/Template.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(const QByteArray &bytes)
{
    TChartModel chart;
    MemoryStream stream(bytes);
    if (LoadChartFromStream(chart, stream) == TChartBlockResult::NotAChart)
        return;
    const QByteArray once = ChartBlockBytes(chart);
    TChartModel again;
    MemoryStream reread(once);
    if (LoadChartFromStream(again, reread) != TChartBlockResult::Whole || ChartBlockBytes(again) != once)
        std::abort(); // a saved block reads back whole and saves the same

    // At a print scale, so that the scaled drawing is reached as well.
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QPainterCanvas canvas(painter);
    // Glyphs straight onto the image: a text's cached image is as large as
    // the whole text at its size, however little of it the small image shows.
    canvas.SetTextImages(false);
    DrawChart(chart, canvas, QRect(0, 0, 96, 64), 0.75, 0.75);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    ScreenDpi::SetOverride(96, 96);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Check(bytes);
    // The same bytes as a chunk payload: the frame is read, then its block.
    MemoryStream payload(bytes);
    TAnchoredObjectChunk chunk;
    if (TAnchoredObjectChunk::FromPayload(payload, chunk))
        Check(chunk.Block);
    return 0;
}
