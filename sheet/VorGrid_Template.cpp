#include "sheet/VorGrids.h"

#include "platform/ByteStream.h"
#include "platform/Exception.h"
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

void TCustomVorGrid::SaveToFile(const QString &fileName, bool withBodyRows)
{
    TTemplateWriter(*m_model).SaveToFile(fileName, withBodyRows);
}

QByteArray TCustomVorGrid::WriteGridCells()
{
    return TTemplateWriter(*m_model).WriteGridCells();
}

bool TCustomVorGrid::LoadFromBytes(const QByteArray &data)
{
    return TTemplateReader(*m_model).LoadFromBytes(data);
}

bool TCustomVorGrid::LoadFromStream(ByteStream &source)
{
    return TTemplateReader(*m_model).LoadFromStream(source);
}

bool TCustomVorGrid::LoadFromFile(const QString &fileName)
{
    return TTemplateReader(*m_model).LoadFromFile(fileName);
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
        TTemplateReader(*m_model).LoadFromBytes(data, false);
        TSheetModel::TUpdateGuard bracket(*m_model, TSheetModel::TUpdateGuard::TMode::End);
        for (int c = 0; c < GetColumnCount(); ++c)
            GetColumn(c)->RebindField();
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
