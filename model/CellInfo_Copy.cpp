#include "model/CellInfo.h"

#include "model/SheetModel.h"
#include "platform/picture/Picture.h"

namespace {

// The values a copy never takes from its source: where the target sits in
// merges, its own name and the sheet's temporary marks.
void RestorePlace(const TCellRec &old, TCellRec &target)
{
    constexpr quint32 kept =
        cfShown | cfMergeMark | cfLeftEdgeMark | cfTopEdgeMark | cfRightEdgeMark | cfBottomEdgeMark;
    target.CellFlags = (target.CellFlags & ~kept) | (old.CellFlags & kept);
    target.Rows = old.Rows;
    target.Cols = old.Cols;
    target.MergeMasterRow = old.MergeMasterRow;
    target.MergeMasterCol = old.MergeMasterCol;
    target.SetName(old.GetName());
}

// Everything but the place, the name, the values with setters of their own
// and the lines and frames, which go through the edge setters so that the
// neighbours across shared edges follow.
void CopyStyleKeepingPlace(const TCellRec &source, TCellRec &target)
{
    constexpr quint32 kept = cfShown | cfMergeMark | cfLeftEdgeMark | cfTopEdgeMark | cfRightEdgeMark |
                             cfBottomEdgeMark | cfLeftLine | cfTopLine | cfRightLine | cfBottomLine | cfLeftFrame |
                             cfTopFrame | cfRightFrame | cfBottomFrame;
    constexpr quint32 keptFormat = fmTopFrameStyle.Mask() | fmLeftFrameStyle.Mask() | fmRightFrameStyle.Mask();
    constexpr quint32 keptStyle = stBottomFrameStyle.Mask() | csNumericResult;
    const TCellRec old = target;
    target = source;
    target.CellFlags = (source.CellFlags & ~kept) | (old.CellFlags & kept);
    target.CellFormat = (source.CellFormat & ~keptFormat) | (old.CellFormat & keptFormat);
    target.CellStyle = (source.CellStyle & ~keptStyle) | (old.CellStyle & keptStyle);
    target.LeftFrameWidth = old.LeftFrameWidth;
    target.TopFrameWidth = old.TopFrameWidth;
    target.RightFrameWidth = old.RightFrameWidth;
    target.BottomFrameWidth = old.BottomFrameWidth;
    target.LeftFrameColor = old.LeftFrameColor;
    target.TopFrameColor = old.TopFrameColor;
    target.RightFrameColor = old.RightFrameColor;
    target.BottomFrameColor = old.BottomFrameColor;
    target.Rows = old.Rows;
    target.Cols = old.Cols;
    target.MergeMasterRow = old.MergeMasterRow;
    target.MergeMasterCol = old.MergeMasterCol;
    target.SetName(old.GetName());
    target.SetFieldName(old.GetFieldName());
}

// The source's lines and frames, taken before any is written: when the source
// is a neighbour, writing one side of the target also writes a side of the
// source.
struct TEdgeValues
{
    bool Lines[4];
    bool Frames[4];
    TPenStyle Styles[4];
    TColor Colors[4];
    int Widths[4];

    explicit TEdgeValues(const TCellInfo &cell)
        : Lines{cell.GetLeftLine(), cell.GetTopLineRaw(), cell.GetRightLine(), cell.GetBottomLineRaw()},
          Frames{cell.GetLeftFrame(), cell.GetTopFrame(), cell.GetRightFrame(), cell.GetBottomFrame()},
          Styles{cell.GetLeftFrameStyle(), cell.GetTopFrameStyle(), cell.GetRightFrameStyle(),
                 cell.GetBottomFrameStyle()},
          Colors{cell.GetLeftFrameColor(), cell.GetTopFrameColor(), cell.GetRightFrameColor(),
                 cell.GetBottomFrameColor()},
          Widths{cell.GetLeftFrameWidth(), cell.GetTopFrameWidth(), cell.GetRightFrameWidth(),
                 cell.GetBottomFrameWidth()}
    {
    }
};
enum { Left, Top, Right, Bottom };

} // namespace

void TCellInfo::AssignCell(const TCellInfo *source)
{
    if (!source || source == this)
        return;

    // Text, rich text, font, pick list and picture: common to every case.
    auto copyContent = [&] {
        SetText(source->GetText());
        if (const QByteArray *sourceRichText = source->RichTextPtr()) {
            if (RichTextPtr() || !sourceRichText->isEmpty())
                SetRichTextBytes(*sourceRichText);
        }
        if (source->FontPtr())
            SetFont(*source->FontPtr());
        else if (FontPtr())
            SetFont(m_model->GetFont());
        if (source->ItemsPtr())
            SetItems(*source->ItemsPtr());
        else if (ItemsPtr())
            SetItems(QStringList());
        if (source->GraphicPtr())
            SetGraphic(*source->GraphicPtr());
        else if (GraphicPtr())
            GraphicPtr()->Clear();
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
            TSheetModel::TUpdateGuard lock(*m_model, TSheetModel::TUpdateGuard::TMode::Unlock);
            // The style goes in before the text so that the text lands in a
            // cell of the source's type (combo index, rich text).
            auto copyStyle = [&] {
                CopyStyleKeepingPlace(*source->m_style, *m_style);
                // These answer from bound data when there is some.
                m_style->ItemIndex = source->GetItemIndex();
                m_style->SetMask(source->GetMask());
                m_style->SetFlag(cfChecked, source->GetChecked());
            };
            copyStyle();
            copyContent();
            copyStyle();
            SetNumericResult(source->GetNumericResult());
            SetFieldName(source->GetFieldName());
            SetUserData(source->GetUserData());

            const TEdgeValues edges(*source);
            SetBottomLine(edges.Lines[Bottom]);
            SetLeftLine(edges.Lines[Left]);
            SetTopLine(edges.Lines[Top]);
            SetRightLine(edges.Lines[Right]);
            SetTopFrame(edges.Frames[Top]);
            SetBottomFrame(edges.Frames[Bottom]);
            SetRightFrame(edges.Frames[Right]);
            SetLeftFrame(edges.Frames[Left]);
            SetTopFrameStyle(edges.Styles[Top]);
            SetLeftFrameStyle(edges.Styles[Left]);
            SetRightFrameStyle(edges.Styles[Right]);
            SetBottomFrameStyle(edges.Styles[Bottom]);
            SetRightFrameColor(edges.Colors[Right]);
            SetLeftFrameColor(edges.Colors[Left]);
            SetTopFrameColor(edges.Colors[Top]);
            SetBottomFrameColor(edges.Colors[Bottom]);
            SetLeftFrameWidth(edges.Widths[Left]);
            SetBottomFrameWidth(edges.Widths[Bottom]);
            SetRightFrameWidth(edges.Widths[Right]);
            SetTopFrameWidth(edges.Widths[Top]);
        }
        return;
    }

    if (m_style) {
        RepaintAtEnd repaint{this};
        TSheetModel::TUpdateGuard lock(*m_model, TSheetModel::TUpdateGuard::TMode::Unlock);
        const TCellRec old = *m_style;
        InitStyleFromColumn();
        RestorePlace(old, *m_style);
        SetUserData(0);
        copyContent();
        return;
    }

    copyContent();
}
