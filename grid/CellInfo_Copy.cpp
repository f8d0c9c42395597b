#include "grid/CellInfo.h"

#include "grid/VorGrids.h"
#include "platform/Picture.h"

namespace {

// The values a copy never takes from its source: where the target sits in
// merges, its own name and the sheet's temporary marks.
void RestorePlace(const TCellRec &old, TCellRec &target)
{
    constexpr quint32 kept = cfShown | cfMergeMark | cfLeftEdgeMark | cfTopEdgeMark |
                             cfRightEdgeMark | cfBottomEdgeMark;
    target.CellFlags = (target.CellFlags & ~kept) | (old.CellFlags & kept);
    target.Rows = old.Rows;
    target.Cols = old.Cols;
    target.MergeMasterRow = old.MergeMasterRow;
    target.MergeMasterCol = old.MergeMasterCol;
    target.Name = old.Name;
}

void CopyStyleKeepingPlace(const TCellRec &source, TCellRec &target)
{
    constexpr quint32 kept = cfShown | cfMergeMark | cfLeftEdgeMark | cfTopEdgeMark |
                             cfRightEdgeMark | cfBottomEdgeMark;
    const TCellRec old = target;
    target = source;
    target.CellFlags = (source.CellFlags & ~kept) | (old.CellFlags & kept);
    target.Rows = old.Rows;
    target.Cols = old.Cols;
    target.MergeMasterRow = old.MergeMasterRow;
    target.MergeMasterCol = old.MergeMasterCol;
    target.Name = old.Name;
    target.FieldName = old.FieldName;
    target.SetStyleFlag(csNumericResult, old.StyleFlag(csNumericResult));
}

} // namespace

void TCellInfo::AssignCell(const TCellInfo *source)
{
    if (!source || source == this)
        return;

    // Text, rich text, font, pick list and picture: common to every case.
    auto copyContent = [&] {
        SetText(source->GetText());
        if (source->m_richText) {
            if (m_richText || !source->m_richText->isEmpty())
                SetRichTextBytes(*source->m_richText);
        }
        if (source->m_font)
            SetFont(*source->m_font);
        else if (m_font)
            SetFont(m_grid->GetFont());
        if (source->m_items)
            SetItems(*source->m_items);
        else if (m_items)
            SetItems(QStringList());
        if (source->m_graphic)
            SetGraphic(*source->m_graphic);
        else if (m_graphic)
            m_graphic->Clear();
    };

    // With a style record on either side the copy runs under the update lock,
    // and the cell is repainted once at the end, also when the copy fails.
    struct RepaintAtEnd
    {
        TCellInfo *Cell;
        ~RepaintAtEnd() { Cell->CellChanged(); }
    };

    if (source->m_style) {
        EnsureCellStyle();
        RepaintAtEnd repaint{this};
        {
            TCustomVorGrid::TUpdateGuard lock(*m_grid, TCustomVorGrid::TUpdateGuard::Unlock);
            // The style goes in before the text so that the text lands in a
            // cell of the source's type (combo index, rich text).
            CopyStyleKeepingPlace(*source->m_style, *m_style);
            m_style->ItemIndex = source->GetItemIndex();
            copyContent();
            CopyStyleKeepingPlace(*source->m_style, *m_style);
            m_style->ItemIndex = source->GetItemIndex();
            SetNumericResult(source->GetNumericResult());
            SetFieldName(source->GetFieldName());
            m_userData = source->m_userData;
        }
        return;
    }

    if (m_style) {
        RepaintAtEnd repaint{this};
        TCustomVorGrid::TUpdateGuard lock(*m_grid, TCustomVorGrid::TUpdateGuard::Unlock);
        const TCellRec old = *m_style;
        InitStyleFromColumn();
        RestorePlace(old, *m_style);
        m_userData = 0;
        copyContent();
        return;
    }

    copyContent();
}
