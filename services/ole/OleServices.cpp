#include "services/ole/OleServices.h"

#include <algorithm>

#include "platform/ByteStream.h"
#include "services/ole/VorOleContainer.h"
#include "sheet/AnchoredControls.h"
#include "sheet/VorGrids.h"
#include "stream/Template.h"

namespace {

const QByteArray OleChunkTag = QByteArrayLiteral("OleD");
// Sizes an object takes from a chunk (pixels); larger ones are damage.
constexpr int MaxObjectSide = 8192;

QList<QByteArray> WriteOleObjects(TSheetModel &sheet)
{
    QList<QByteArray> payloads;
    TCustomVorGrid *grid = TCustomVorGrid::FromSender(sheet.Sender());
    if (!grid)
        return payloads;
    TAnchoredControls &anchored = grid->Anchored();
    for (int i = 0; i < anchored.OleObjectCount(); ++i) {
        const auto *object = dynamic_cast<const TVorOleContainer *>(anchored.GetOleObject(i));
        const TInnerControl *anchor = anchored.OleAnchor(i);
        // An empty container has nothing to keep (and could not be saved).
        if (!object || !anchor || !object->HasObject())
            continue;
        TAnchoredObjectChunk chunk;
        chunk.Block = object->Block();
        chunk.NativeHitTest = anchor->NativeHitTest();
        chunk.OffsetX = anchor->OffsetX();
        chunk.OffsetY = anchor->OffsetY();
        chunk.Name = object->objectName();
        chunk.Width = object->width();
        chunk.Height = object->height();
        chunk.AnchorRow = anchor->AnchorRow();
        chunk.AnchorCol = anchor->AnchorCol();
        payloads.append(chunk.ToPayload(OleChunkTag));
    }
    return payloads;
}

// False when nothing of the chunk was kept.
bool ReadOleObject(TSheetModel &sheet, ByteStream &payload)
{
    TCustomVorGrid *grid = TCustomVorGrid::FromSender(sheet.Sender());
    TAnchoredObjectChunk chunk;
    if (!grid || !TAnchoredObjectChunk::FromPayload(payload, chunk))
        return false;
    // A name another component has would refuse the object and lose it with
    // the next save: it comes without its name instead.
    const QString name = TCustomVorGrid::ComponentNameExists(grid, chunk.Name) ? QString() : chunk.Name;
    TAnchoredControls &anchored = grid->Anchored();
    auto *object = dynamic_cast<TVorOleContainer *>(anchored.InsertOleObjectAt(chunk.OffsetX, chunk.OffsetY, name, false));
    if (!object)
        return false;
    const int index = anchored.OleObjectIndex(object);
    try {
        object->LoadFromBlock(chunk.Block);
    } catch (const Exception &) {
        // No object block: the chunk is skipped, the template read on.
        anchored.DeleteOleObject(index);
        return false;
    }
    TInnerControl *anchor = anchored.OleAnchor(index);
    if (!anchor)
        return true;
    anchor->SetNativeHitTest(chunk.NativeHitTest);
    object->resize(std::clamp(chunk.Width.value_or(object->width()), 0, MaxObjectSide),
                   std::clamp(chunk.Height.value_or(object->height()), 0, MaxObjectSide));
    anchor->SetAnchor(chunk.AnchorRow.value_or(anchor->AnchorRow()), chunk.AnchorCol.value_or(anchor->AnchorCol()),
                      chunk.OffsetX, chunk.OffsetY);
    object->Reanchor();
    return true;
}

} // namespace

void InstallOleServices()
{
    static const bool installed = [] {
        TAnchoredControls::SetOleFactory(MakeOleContainer);
        TAnchoredControls::AddGridSetup(InstallOleChunkHooks);
        return true;
    }();
    Q_UNUSED(installed);
}

void InstallOleChunkHooks(TCustomVorGrid &grid)
{
    TTemplateChunkHooks &hooks = grid.GetTemplateChunkHooks();
    hooks.WriteOleObjects = WriteOleObjects;
    hooks.ReadOleObject = [](TSheetModel &sheet, int, ByteStream &payload) { return ReadOleObject(sheet, payload); };
}
