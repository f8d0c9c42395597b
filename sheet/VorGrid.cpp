#include "sheet/VorGrids.h"

#include "model/CellRefs.h"
#include "model/RowFitting.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/Prompts.h"
#include "sheet/AnchoredControls.h"
#include "sheet/GridEditing.h"
#include "sheet/GridKeyboard.h"
#include "sheet/GridMouse.h"
#include "sheet/ViewCommands.h"
#include "sheet/VorGrid_Paint_p.h"
#include "sheet/VorGrid_p.h"

TCustomVorGrid::TCustomVorGrid(QWidget *parent)
    : QWidget(parent), m_model(std::make_unique<TSheetModel>()), m_viewCommands(std::make_shared<TGridViewCommands>()),
      OnUpdateData(m_model->Events().OnUpdateData), OnButtonClick(m_model->Events().OnButtonClick),
      OnAfterEnterCell(m_model->Events().OnAfterEnterCell), OnAfterEdit(m_model->Events().OnAfterEdit),
      OnLeaveCell(m_model->Events().OnLeaveCell), OnChange(m_model->Events().OnChange),
      OnShowEditor(m_model->Events().OnShowEditor), OnBeforeEnterCell(m_model->Events().OnBeforeEnterCell),
      OnGetText(m_model->Events().OnGetText), OnSetText(m_model->Events().OnSetText),
      OnEditText(m_model->Events().OnEditText), OnRowVisibleChanged(m_model->Events().OnRowVisibleChanged),
      OnColVisibleChanged(m_model->Events().OnColVisibleChanged),
      OnRowHeightChanged(m_model->Events().OnRowHeightChanged), OnColWidthChanged(m_model->Events().OnColWidthChanged),
      OnRowMoved(m_model->Events().OnRowMoved), OnColMoved(m_model->Events().OnColMoved),
      OnSorted(m_model->Events().OnSorted), OnBeforeColumnWidthChange(m_model->Events().OnBeforeColumnWidthChange),
      OnBeforeRowHeightChange(m_model->Events().OnBeforeRowHeightChange),
      OnSaveProgress(m_model->Events().OnSaveProgress),
      OnImportExportProgress(m_model->Events().OnImportExportProgress),
      OnSortCompareFunc(m_model->Events().OnSortCompareFunc), OnBeforeFilter(m_model->Events().OnBeforeFilter),
      OnFiltered(m_model->Events().OnFiltered), OnRichEditSelectionChange(m_model->Events().OnRichEditSelectionChange),
      OnLeftTopChange(m_model->Events().OnLeftTopChange), OnDrawCellColor(m_model->Events().OnDrawCellColor),
      OnGetAlignment(m_model->Events().OnGetAlignment), OnGetReadOnly(m_model->Events().OnGetReadOnly),
      OnGetCellData(m_model->Events().OnGetCellData), OnEvaluate(m_model->Events().OnEvaluate),
      OnClickRowTitle(m_model->Events().OnClickRowTitle), OnClickColumnTitle(m_model->Events().OnClickColumnTitle),
      OnGetPageBreak(m_model->Events().OnGetPageBreak), OnImportCell(m_model->Events().OnImportCell),
      OnExportCell(m_model->Events().OnExportCell), m_stripes(std::make_unique<TStripePaint>()),
      m_selection(static_cast<ISelectionView &>(*this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_model->SetSender(this);
    m_model->AddObserver(this);
    // The sheet's messages have this window as their owner.
    m_model->SetMessageHandler([this](const QString &text, const QString &caption, int flags) {
        return CurrentPrompts().MessageBox(this, text, caption, flags);
    });
    m_repaints.SetSink([this](const QRect &rect) { update(rect); });
    m_originX = m_model->GetLeftSpace();
    m_originY = m_model->GetTopSpace();
    m_scroller = std::make_unique<TGridScroller>(static_cast<IScrolledView &>(*this));
    m_editing = std::make_unique<TGridEditing>(MakeEditingView(*this, *this));
    m_keyboard = std::make_unique<TGridKeyboard>(MakeKeyboardView(*this));
    m_mouse = std::make_unique<TGridMouse>(MakeMouseView(*this));
    m_rowFitting = std::make_unique<TRowFitting>(*m_model);
    InstallInteraction();
    InstallPeriphery();

    const TSheetModel &sheet = *m_model;
    resize(sheet.ShadowWidth() + sheet.GetCols() * sheet.GetDefaultColWidth() + 4 + sheet.GetLeftMargin() +
               sheet.GetRightMargin() + sheet.GetLeftSpace() + sheet.GetRightSpace(),
           sheet.ShadowWidth() + sheet.GetRows() * sheet.GetDefaultRowHeight() + 20 + sheet.GetTopMargin() +
               sheet.GetBottomMargin() + sheet.GetTopSpace() + sheet.GetBottomSpace());
}

TCustomVorGrid::~TCustomVorGrid()
{
    // The model goes first, while this control still stands; it must no
    // longer ask the control anything or report to it on the way.
    m_destroying = true;
    // Focus moves while the widgets go must not reach a half-destroyed sheet.
    RemoveInteraction();
    RemovePeriphery();
    m_model->RemoveObserver(this);
    m_model->SetMessageHandler(nullptr);
    m_model->SetSender(nullptr);
    m_model.reset();
}

// --- the in-place editor and the current cell

void TCustomVorGrid::HideEditor()
{
    if (m_editing)
        m_editing->HideEditor();
}

void TCustomVorGrid::EditsEnding(const TGridRange &cells)
{
    if (GetEditorMode() && (cells == EveryCell || cells.Contains(GetCurrentRow(), GetCurrentCol())))
        HideEditor();
}

void TCustomVorGrid::EditedCellChanged(int row, int col, TEditedProperty property)
{
    if (m_editing && !m_destroying)
        m_editing->CellChangedUnderEditor(row, col, property);
}

bool TCustomVorGrid::EditorTextOf(int row, int col, QString &text)
{
    return m_editing && !m_destroying && m_editing->EditorTextOf(row, col, text);
}

bool TCustomVorGrid::EditorRtfOf(int row, int col, QByteArray &rtf)
{
    return m_editing && !m_destroying && m_editing->EditorRtfOf(row, col, rtf);
}

void TCustomVorGrid::ResetCurrentCell()
{
    // The editor is committed while its cell is still current.
    HideEditor();
    m_selection.Reset();
}

void TCustomVorGrid::SetViewCommands(std::shared_ptr<TGridViewCommands> commands)
{
    m_viewCommands = commands ? std::move(commands) : std::make_shared<TGridViewCommands>();
}

QString TCustomVorGrid::CellName(int row, int col) const
{
    return ::CellName(row, col);
}

TCellInfo *TCustomVorGrid::CurrentCell()
{
    if (GetCurrentRow() < 0 || GetCurrentCol() < 0)
        return nullptr;
    return EnsureCell(GetCurrentRow(), GetCurrentCol());
}

void TCustomVorGrid::MergeCells(int top, int left, int bottom, int right)
{
    if (top > bottom || left > right || IsInvalidCell(top, left) || IsInvalidCell(bottom, right) ||
        (top == bottom && left == right))
        return;
    m_model->MergeCells(top, left, bottom, right);
    const TGridRange selected = m_selection.SelectedRange();
    if (!selected.IsEmpty()) {
        const TGridRange grown = ExpandRangeByMerges(selected.Top, selected.Left, selected.Bottom, selected.Right);
        if (GetCurrentRow() >= 0 && GetCurrentCol() >= 0 && !grown.Contains(GetCurrentRow(), GetCurrentCol()))
            SetCurrentCellQuiet(grown.Top, grown.Left);
        m_selection.SetSelectedQuiet(grown);
    }
}

void TCustomVorGrid::MergeSelection()
{
    const TGridRange range = m_selection.SelectedRange();
    if (range.Top == -1 || range.Left == -1 || range.Bottom == -1 || range.Right == -1)
        return;
    MergeCells(range.Top, range.Left, range.Bottom, range.Right);
}

QStringList TCustomVorGrid::CheckConsistency() const
{
    QStringList errors = m_model->CheckConsistency();
    const int row = GetCurrentRow();
    const int col = GetCurrentCol();
    if (row >= 0 && col >= 0 && GetCurrentIndex() != CellIndex(row, col))
        errors.append(
            QStringLiteral("current index %1 for current cell (%2, %3)").arg(GetCurrentIndex()).arg(row).arg(col));
    return errors;
}

// --- what the model reports

bool TCustomVorGrid::ShiftCurrentAfterDelete(int &current, int deleted, int newCount)
{
    if (deleted == newCount) { // the last line went
        if (current != deleted)
            return false;
        current = newCount - 1;
        return true;
    }
    if (deleted == 0) {
        if (current <= 0) {
            current = -1;
            return false;
        }
        current -= 1;
        return true;
    }
    if (current > deleted)
        current -= 1;
    return true;
}

void TCustomVorGrid::LinesInserted(TAxisKind axis, int first, int count)
{
    const TSheetSelection::TChange change(SelectionModel());
    ClearSelection();
    int row = GetCurrentRow();
    int col = GetCurrentCol();
    int &current = axis == TAxisKind::Rows ? row : col;
    if (current >= first)
        current += count;
    m_selection.SetCurrentPosition(row, col);
    if (row >= 0 && col >= 0)
        m_selection.SetCurrentIndexOnly(CellIndex(row, col));
    // Lines inserted before others closed the editor (lines appended at the
    // end leave it open).
    const int lines = axis == TAxisKind::Rows ? GetRows() : GetCols();
    if (first + count < lines)
        m_reopenEditor = true;
}

void TCustomVorGrid::LinesRemoved(TAxisKind axis, int first, int count)
{
    const TSheetSelection::TChange change(SelectionModel());
    ClearSelection();
    const int newCount = axis == TAxisKind::Rows ? GetRows() : GetCols();
    int row = GetCurrentRow();
    int col = GetCurrentCol();
    int &current = axis == TAxisKind::Rows ? row : col;
    // A block goes as its lines would go one by one from the last, so the
    // current cell ends where that series of deletions leaves it.
    bool settle = false;
    for (int i = count - 1; i >= 0; --i)
        settle = ShiftCurrentAfterDelete(current, first + i, newCount + i) || settle;
    m_selection.SetCurrentPosition(row, col);
    if (row < 0 || col < 0) {
        m_selection.SetCurrentIndexOnly(-1);
        return;
    }
    m_selection.SetCurrentIndexOnly(CellIndex(row, col));
    m_reopenEditor = true;
    if (!settle)
        return;
    // The current cell settles on its new place: the row selection follows
    // it, and so do the cell events and whoever shows the field behind it.
    m_selection.UpdateRowSelect();
    m_selection.FireAfterEnterOnly();
    m_selection.CurrentCellSettled();
}

void TCustomVorGrid::ReopenEditorAfterLines()
{
    // Asked at the last repaint of an insertion or deletion, once the sheet
    // has settled: the cell's formulas point where they should and its merge
    // is marked again.
    m_reopenEditor = false;
    if (!HasOption(vgoAlwaysShowEditor) || GetEditorMode() || GetCurrentRow() < 0 || GetCurrentCol() < 0 ||
        IsReadOnlyAt(GetCurrentRow(), GetCurrentCol()))
        return;
    RedrawOldFocusCell();
    BeginEdit();
}

void TCustomVorGrid::CellsCleared()
{
    m_reopenEditor = false;
    m_topRow = m_leftCol = 0;
    ResetCurrentCell();
    ResetScrollOrigin();
    if (m_scroller) {
        m_scroller->ResetPositions();
        m_scroller->ClearVisibleRange();
    }
}

void TCustomVorGrid::LayoutChanged(TLayoutChange change)
{
    if (!m_scroller) // still being built
        return;
    switch (change) {
    case TLayoutChange::ScrollOrigin:
        ResetScrollOrigin();
        m_scroller->ResetPositions();
        m_scroller->UpdateLeftTop();
        break;
    case TLayoutChange::TitleBars:
        LayoutTitlePanels();
        ViewMoved();
        break;
    case TLayoutChange::Extent:
        ExtentChanged();
        break;
    }
}

void TCustomVorGrid::OptionsChanged(TVorGridOptions before, TVorGridOptions after)
{
    if (::HasOption(before, vgoShadow) != ::HasOption(after, vgoShadow))
        m_scroller->UpdateLeftTop();
    if (::HasOption(before, vgoRowSelect) == ::HasOption(after, vgoRowSelect))
        return;
    RedrawOldFocusCell();
    ClearSelection();
    // With whole-row selection the current row becomes the selection.
    m_selection.UpdateRowSelect();
}

// --- repaints
//
// Every piece of damage becomes an update of an exact client rectangle,
// grown by 2 pixels where frames reach past a cell's edge. The model reports
// nothing while an update bracket is open: the closing EndUpdate repaints
// the whole sheet.

void TCustomVorGrid::SheetDamaged(const TSheetDamage &damage)
{
    if (m_destroying)
        return;
    if (damage.Kind == TSheetDamage::TKind::Cell || damage.Kind == TSheetDamage::TKind::Range ||
        damage.Kind == TSheetDamage::TKind::RowsFrom || damage.Kind == TSheetDamage::TKind::ColsFrom ||
        (damage.Kind == TSheetDamage::TKind::Highlight && GetSelection().IsEmpty()))
        RedrawOldFocusCell();
    m_repaints.Record(damage, DamageRect(damage));
    // The repaint from the changed line on (or the whole sheet's, when an
    // update bracket held it back) ends a change of the sheet's lines.
    if (m_reopenEditor && (damage.Kind == TSheetDamage::TKind::RowsFrom ||
                           damage.Kind == TSheetDamage::TKind::ColsFrom || damage.Kind == TSheetDamage::TKind::Whole))
        ReopenEditorAfterLines();
}

bool TCustomVorGrid::InvalidateClientRect(const QRect &rect, bool /*erase*/)
{
    const QRect clipped = rect.intersected(QRect(QPoint(0, 0), size()));
    if (clipped.isEmpty())
        return false;
    if (GetUpdateCount() > 0)
        return true;
    m_repaints.Record(std::nullopt, clipped);
    return true;
}

QRect TCustomVorGrid::DamageRect(const TSheetDamage &damage) const
{
    const QRect client(QPoint(0, 0), size());
    const auto inflated = [&](const QRect &rect) {
        return rect.isNull() ? QRect() : rect.adjusted(-2, -2, 2, 2).intersected(client);
    };
    // The bounding box of the corner cells of a range: the corners may lie on
    // both sides of a frozen band. A range kept from before a deletion may
    // reach past the sheet.
    const auto rangeRect = [&](const TGridRange &range) {
        const int top = qMax(0, qMin(range.Top, range.Bottom));
        const int left = qMax(0, qMin(range.Left, range.Right));
        const int bottom = qMin(GetRows() - 1, qMax(range.Top, range.Bottom));
        const int right = qMin(GetCols() - 1, qMax(range.Left, range.Right));
        if (top > bottom || left > right)
            return QRect();
        const QRect first = CellBounds(top, left, true);
        const QRect last = CellBounds(bottom, right, true);
        return MakeRect(qMin(first.left(), last.left()), qMin(first.top(), last.top()),
                        qMax(RightEdge(first), RightEdge(last)), qMax(BottomEdge(first), BottomEdge(last)));
    };

    switch (damage.Kind) {
    case TSheetDamage::TKind::Cell:
        return inflated(CellSpanRect(damage.Row, damage.Col));
    case TSheetDamage::TKind::Range:
        return inflated(rangeRect(damage.Range));
    case TSheetDamage::TKind::RowsFrom: {
        // Merges that reach into the row from above are repainted whole.
        const int top = VisibleMergeTopEdge(damage.Row) + GetTopMargin() + m_originY;
        return inflated(MakeRect(0, top, width(), height()));
    }
    case TSheetDamage::TKind::ColsFrom: {
        const int left = VisibleMergeLeftEdge(damage.Col) + GetLeftMargin() + m_originX;
        return inflated(MakeRect(left, 0, width(), height()));
    }
    case TSheetDamage::TKind::Whole:
        return client;
    case TSheetDamage::TKind::Highlight:
        // The current cell alone, or everything when a range is selected.
        if (!GetSelection().IsEmpty())
            return client;
        if (GetCurrentRow() < 0 || GetCurrentCol() < 0)
            return QRect();
        return inflated(CellSpanRect(GetCurrentRow(), GetCurrentCol()));
    case TSheetDamage::TKind::ColumnTitleBar:
        return m_columnTitleBarRect.intersected(client);
    case TSheetDamage::TKind::TableEdge: {
        // A 3-pixel outer frame may have been drawn just outside the table.
        const QRect cells = rangeRect(damage.Range);
        if (cells.isNull())
            return QRect();
        constexpr int Strip = 3;
        switch (damage.Side) {
        case TCellSide::Left:
            return inflated(QRect(cells.left() - Strip, cells.top(), Strip, cells.height()));
        case TCellSide::Top:
            return inflated(QRect(cells.left(), cells.top() - Strip, cells.width(), Strip));
        case TCellSide::Right:
            return inflated(QRect(cells.left() + cells.width(), cells.top(), Strip, cells.height()));
        case TCellSide::Bottom:
            return inflated(QRect(cells.left(), cells.top() + cells.height(), cells.width(), Strip));
        }
        return QRect();
    }
    }
    return QRect();
}

// --- the published form

TVorGrid::TVorGrid(QWidget *parent) : TCustomVorGrid(parent) {}

QStringList TVorGrid::GetColumnTitles()
{
    QStringList titles;
    bool anyCaption = false;
    for (int i = 0; i < GetColumnCount(); ++i) {
        const QString caption = GetColumn(i)->GetTitle()->GetCaption();
        anyCaption = anyCaption || !caption.isEmpty();
        titles.append(caption);
    }
    m_columnTitles = anyCaption ? titles : QStringList();
    return m_columnTitles;
}
