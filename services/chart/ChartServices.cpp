/*
 * Turns the chart controls anchored to a grid into tagged chunks and builds them again from such
 * chunks. Installation passes a factory and a setup function to the anchor list class; the setup
 * puts a writer and a reader into a grid's template hooks. Both start from a sheet model, reach
 * its grid through Sender, and work on that grid's anchor list.
 */
#include "services/chart/ChartServices.h"

#include "platform/ByteStream.h"
#include "services/chart/VorChart.h"
#include "sheet/AnchoredControls.h"
#include "sheet/VorGrids.h"
#include "stream/Template.h"

namespace {

const QByteArray ChartChunkTag = QByteArrayLiteral("ChtD");

// Gives one payload per chart that is a TNewChart with an anchor; others are passed over. Without
// a grid the list is empty.
QList<QByteArray> WriteCharts(TSheetModel &sheet)
{
    QList<QByteArray> payloads;
    TCustomVorGrid *grid = TCustomVorGrid::FromSender(sheet.Sender());
    if (!grid)
        return payloads;
    TAnchoredControls &anchored = grid->Anchored();
    for (int i = 0; i < anchored.ChartCount(); ++i) {
        auto *chart = dynamic_cast<TNewChart *>(anchored.GetChart(i));
        const TInnerControl *anchor = anchored.ChartAnchor(i);
        if (!chart || !anchor)
            continue;
        TAnchoredObjectChunk chunk;
        chunk.Block = chart->Holder().SaveBlock();
        chunk.NativeHitTest = anchor->NativeHitTest();
        chunk.OffsetX = anchor->OffsetX();
        chunk.OffsetY = anchor->OffsetY();
        chunk.Name = chart->objectName();
        chunk.Width = chart->width();
        chunk.Height = chart->height();
        chunk.AnchorRow = anchor->AnchorRow();
        chunk.AnchorCol = anchor->AnchorCol();
        payloads.append(chunk.ToPayload(ChartChunkTag));
    }
    return payloads;
}

// False when the chunk gave no chart block (a chart that came without one
// stays, empty, as it always has).
bool ReadChart(TSheetModel &sheet, ByteStream &payload)
{
    TCustomVorGrid *grid = TCustomVorGrid::FromSender(sheet.Sender());
    TAnchoredObjectChunk chunk;
    if (!grid || !TAnchoredObjectChunk::FromPayload(payload, chunk))
        return false;
    // A name that another component already has would refuse the chart and
    // lose it with the next save: it comes without its name instead.
    const QString name = TCustomVorGrid::ComponentNameExists(grid, chunk.Name) ? QString() : chunk.Name;
    TAnchoredControls &anchored = grid->Anchored();
    auto *chart = dynamic_cast<TNewChart *>(anchored.AddChart(name, chunk.OffsetX, chunk.OffsetY, false));
    if (!chart)
        return false;
    // The anchor is looked up by the chart's index, since AddChart hands back just the control.
    TInnerControl *anchor = anchored.ChartAnchor(anchored.ChartIndex(chart));
    MemoryStream block(chunk.Block);
    const bool read = chart->Holder().LoadBlock(block);
    // This has to follow LoadBlock, which sets the size from the block. A chunk with a width alone
    // replaces the width and leaves the block's height.
    if (chunk.Width || chunk.Height) {
        TChartModel &model = chart->Model();
        model.Width = chunk.Width.value_or(model.Width);
        model.Height = chunk.Height.value_or(model.Height);
        chart->ModelChanged();
    }
    if (!anchor)
        return read;
    anchor->SetNativeHitTest(chunk.NativeHitTest);
    anchor->SetAnchor(chunk.AnchorRow.value_or(anchor->AnchorRow()), chunk.AnchorCol.value_or(anchor->AnchorCol()),
                      chunk.OffsetX, chunk.OffsetY);
    anchor->Reposition();
    return read;
}

} // namespace

void InstallChartServices()
{
    // The static's initialiser runs once per process, so a second call does not register the grid
    // setup again.
    static const bool installed = [] {
        TAnchoredControls::SetChartFactory(MakeNewChart);
        TAnchoredControls::AddGridSetup(InstallChartChunkHooks);
        return true;
    }();
    Q_UNUSED(installed);
}

void InstallChartChunkHooks(TCustomVorGrid &grid)
{
    TTemplateChunkHooks &hooks = grid.GetTemplateChunkHooks();
    hooks.WriteCharts = WriteCharts;
    hooks.ReadChart = [](TSheetModel &sheet, int, ByteStream &payload) { return ReadChart(sheet, payload); };
}
