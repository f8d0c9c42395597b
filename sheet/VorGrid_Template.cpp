#include "sheet/VorGrids.h"

#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "sheet/VorGrid_Paint_p.h"
#include "stream/CellRecord.h"
#include "stream/Template.h"

// The template stream of the control's sheet (stream/Template.h) and the
// "GridCells" form property.

QByteArray TCustomVorGrid::SaveToBytes(bool compress, bool withBodyRows)
{
    return TTemplateWriter(*m_model).SaveToBytes(compress, withBodyRows);
}

void TCustomVorGrid::SaveToStream(ByteStream &target, bool compress, bool withBodyRows)
{
    TTemplateWriter(*m_model).SaveToStream(target, compress, withBodyRows);
}

TCutCells TCustomVorGrid::SaveToFile(const QString &fileName, bool withBodyRows)
{
    return TTemplateWriter(*m_model).SaveToFile(fileName, withBodyRows);
}

QByteArray TCustomVorGrid::WriteGridCells()
{
    return TTemplateWriter(*m_model).WriteGridCells();
}

TTemplateLoadResult TCustomVorGrid::ReadTemplateBytes(const QByteArray &data)
{
    HideEditor();
    m_stripes->PicturesRefusedTold = false;
    return TTemplateReader(*m_model).LoadFromBytes(data);
}

TTemplateLoadResult TCustomVorGrid::ReadTemplateFile(const QString &fileName)
{
    HideEditor();
    m_stripes->PicturesRefusedTold = false;
    return TTemplateReader(*m_model).LoadFromFile(fileName);
}

namespace {

// What the loading entry points make of a result: a refusal is shown, damage
// is thrown.
bool Reported(TCustomVorGrid &grid, const TTemplateLoadResult &result)
{
    if (result.Refused()) {
        grid.GridMessageBox(result.RefusalText(), QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (result.Status == TTemplateLoadResult::TStatus::Damaged)
        throw ETemplateDamaged(result);
    return result.Whole();
}

} // namespace

bool TCustomVorGrid::LoadFromBytes(const QByteArray &data)
{
    return Reported(*this, ReadTemplateBytes(data));
}

bool TCustomVorGrid::LoadFromStream(ByteStream &source)
{
    HideEditor();
    return Reported(*this, TTemplateReader(*m_model).LoadFromStream(source));
}

bool TCustomVorGrid::LoadFromFile(const QString &fileName)
{
    return Reported(*this, ReadTemplateFile(fileName));
}

void TCustomVorGrid::Loaded()
{
    if (m_storedTemplate.isEmpty())
        return;
    const QByteArray data = std::move(m_storedTemplate);
    m_storedTemplate = QByteArray();
    // The property is applied whatever the data binding holds, and a template
    // that fails leaves the sheet as far as it was read: a form being
    // created must come up.
    try {
        HideEditor();
        Reported(*this, TTemplateReader(*m_model).LoadFromBytes(data, false));
        {
            TSheetModel::TUpdateGuard bracket(*m_model, TSheetModel::TUpdateGuard::TMode::End);
            for (int c = 0; c < GetColumnCount(); ++c)
                GetColumn(c)->RebindField();
            // A template kept without its body rows gets its record rows
            // back from the open dataset.
            if (m_model->DataBinding().HasActiveDataSet())
                m_model->DataMutation().DataSourceActiveChanged();
        }
        UpdateLeftTop();
    } catch (const Exception &) {
    } catch (const std::exception &) {
    }
}

bool TCustomVorGrid::CellNeedsSaving(TCellInfo *cell, int row, int col) const
{
    return TTemplateWriter::CellNeedsSaving(*m_model, cell, row, col);
}

void TCustomVorGrid::WriteListCellRecord(int row, int col, MemoryStream &stream)
{
    ::WriteListCellRecord(*m_model, row, col, stream);
}
