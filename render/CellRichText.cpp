// The rich text of a ctRichEdit cell: laid out and drawn by a rich-text
// control of the painting pool, which the cell's RTF is loaded into for the
// length of the paint.

#include "render/CellPainter.h"

#include "model/RichEditPool.h"
#include "model/SheetModel.h"
#include "platform/canvas/Canvas.h"
#include "render/CellPainter_p.h"

void TCellPainter::DrawRichText(Canvas &canvas, const TCellPaint &p, const QRect &textBox)
{
    {
        TRichEditPool::TLease lease = m_paintRichEditPool->Acquire(TSheetModel::CellRichEditFactory());
        if (ICellRichEdit *control = lease.Control()) {
            const bool wrap = p.Cell->GetAutoHeight() || p.Pick(cdWordWrap, p.Data->WordWrap, p.Cell->GetWordWrap());
            control->SetPlainText(QString());
            p.Cell->LoadRichTextIntoEditor(control);
            control->Draw(canvas, textBox, wrap);
        }
    }
    canvas.SetFontColor(clBlack);
}
