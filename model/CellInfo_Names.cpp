#include "model/CellInfo.h"

#include "model/SheetModel.h"
#include "platform/Prompts.h"

namespace {
const char16_t *const CellNameExists = u"名为 %1 的单元格已经存在";
const char16_t *const PromptCaption = u"提示";
} // namespace

// Names are unique per sheet without regard to case. The index key is the
// Unicode upper-cased name, so names in any script compare the same way on
// every machine (names without case, such as Chinese ones, match exactly).
void TCellInfo::SetName(const QString &newName)
{
    const QString current = GetName();
    if (newName == current)
        return;
    TNameList &names = m_model->CellNames();
    if (!newName.isEmpty()) {
        const QString key = newName.toUpper();
        if (auto *holder = static_cast<TCellInfo *>(names.Find(key))) {
            if (!m_loading) {
                m_model->GridMessageBox(QString::fromUtf16(CellNameExists).arg(newName),
                                        QString::fromUtf16(PromptCaption), MB_OK | MB_ICONINFORMATION);
                return;
            }
            // A record being read takes the name over; the old holder gives it
            // up through its own setter, so its entry leaves the index.
            holder->SetName(QString());
        }
        const QString nowCurrent = GetName();
        if (!nowCurrent.isEmpty())
            names.Delete(nowCurrent.toUpper());
        names.Add(key, this);
    } else {
        names.Delete(current.toUpper());
    }
    EnsureCellStyle();
    m_style->SetName(newName);
}
