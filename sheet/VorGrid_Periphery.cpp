/*
 * Joins the grid to what sits around its cells: title bars, the find dialog, comment balloons,
 * clipboard commands and widgets anchored to cells. InstallPeriphery builds the bars and hooks
 * observers and a repaint listener onto the model and the repaint stream; RemovePeriphery takes
 * them off again before deleting what they point to. Between the two, layout changes reach the
 * bars through PlaceTitlePanels and the anchored widgets through RepositionEmbeddedObjects. Much
 * of the rest forwards to the anchored controls, the view commands or the data binding. The find
 * dialog and the balloon window are made on first use, so code that touches their pointers tests
 * them first.
 */
#include <QChildEvent>
#include <QWidget>

#include <cmath>
#include <vector>

#include "model/CellData.h"
#include "model/CellInfo.h"
#include "model/DataBinding.h"
#include "model/DataMutation.h"
#include "model/VorColumn.h"
#include "platform/Prompts.h"
#include "sheet/AnchoredControls.h"
#include "platform/FindDialog.h"
#include "sheet/GridEditing.h"
#include "sheet/GridScroller.h"
#include "sheet/HintWindow.h"
#include "sheet/InplaceEditor.h"
#include "sheet/ListEdit.h"
#include "sheet/TitleBar.h"
#include "sheet/ViewCommands.h"
#include "sheet/VorGrids.h"

// The control's periphery: the title bars as child widgets, the find
// dialog, controls anchored to cells, and the view's side of moved lines.

namespace {

// The property that marks a child widget as a part of the grid itself (title
// bars, editors, scroll bars), which is never anchored to a cell.
constexpr char GridOwnedProperty[] = "vorGridOwned";

} // namespace

void TCustomVorGrid::InstallPeriphery()
{
    // The list and spin slots edit with their own editors; installed once,
    // before any grid makes its first editor.
    static const bool editorsInstalled = [] {
        InstallDropDownEditors();
        return true;
    }();
    // The variable exists only for its initializer, which C++ runs once per process however many
    // grids are built.
    Q_UNUSED(editorsInstalled);
    // Made before the bars, because childEvent passes children on only once this object exists.
    m_anchored = std::make_unique<TAnchoredControls>(*this);
    m_model->AddObserver(m_anchored.get());
    // The page lines follow the layout after the view has followed it.
    m_model->AddObserver(m_pageLines.get());
    m_rowTitlePanel = new TInnerPanel(*this, TTitleBarKind::Rows);
    m_columnTitlePanel = new TInnerPanel(*this, TTitleBarKind::Columns);
    MarkGridOwned(m_rowTitlePanel);
    MarkGridOwned(m_columnTitlePanel);
    // Every repaint of the sheet reaches the bars that lie over it: they are
    // child widgets and do not repaint with their parent.
    m_titleDamageListener = m_repaints.AddListener([this](const TRepaintEntry &entry) {
        if (entry.Rect.isEmpty())
            return;
        // A child's geometry is in its parent's coordinates, the same ones the damage rectangle
        // uses, so the two can be intersected directly.
        for (TInnerPanel *bar : {m_rowTitlePanel.data(), m_columnTitlePanel.data()}) {
            if (bar && bar->isVisible() && bar->geometry().intersects(entry.Rect))
                bar->RedrawGridRect(entry.Rect);
        }
    });
    PlaceTitlePanels();
    // Last: the services see a control that stands.
    SetUpGridServices(*this);
}

// Undoes InstallPeriphery: whatever can call back is unhooked first, then the objects are
// destroyed. The page lines are only unregistered here, not destroyed.
void TCustomVorGrid::RemovePeriphery()
{
    // Goes before the deletes, since the listener captures this grid and reaches for both bars.
    m_repaints.RemoveListener(m_titleDamageListener);
    m_titleDamageListener = 0;
    m_model->RemoveObserver(m_pageLines.get());
    if (m_anchored) {
        // Unregistered while still alive, so the model never notifies a destroyed observer. Once
        // the pointer is reset, childEvent ignores the children that the deletes below remove.
        m_model->RemoveObserver(m_anchored.get());
        m_anchored.reset();
    }
    // Null if the dialog was never opened; deleting null does nothing.
    delete m_findDialog.data();
    delete m_columnTitlePanel.data();
    delete m_rowTitlePanel.data();
}

void TCustomVorGrid::MarkGridOwned(QWidget *widget)
{
    if (widget)
        widget->setProperty(GridOwnedProperty, true);
}

// --- title bars

TInnerPanel *TCustomVorGrid::ColumnTitlePanel() const
{
    return m_columnTitlePanel;
}

TInnerPanel *TCustomVorGrid::RowTitlePanel() const
{
    return m_rowTitlePanel;
}

// Sets both bars from the title rectangles the layout computed. A bar shows only if the grid type
// is not gtInvoice and its rectangle has both width and height; a hidden bar keeps its old
// geometry until it is next shown.
void TCustomVorGrid::PlaceTitlePanels()
{
    if (!m_rowTitlePanel || !m_columnTitlePanel)
        return;
    const bool shown = GetGridType() != gtInvoice;
    const auto place = [shown](TInnerPanel *bar, const QRect &rect) {
        const bool visible = shown && rect.width() > 0 && rect.height() > 0;
        if (visible) {
            // Geometry comes before visibility, so a bar that was hidden does not appear at its
            // former place first.
            bar->setGeometry(rect);
            bar->update();
        }
        bar->setVisible(visible);
    };
    place(m_columnTitlePanel, m_columnTitleBarRect);
    place(m_rowTitlePanel, m_rowTitleBarRect);
    BringTitlePanelsToFront();
}

// The column bar is raised last, so it lies on top wherever the two overlap.
void TCustomVorGrid::BringTitlePanelsToFront()
{
    if (m_rowTitlePanel)
        m_rowTitlePanel->raise();
    if (m_columnTitlePanel)
        m_columnTitlePanel->raise();
}

// Panel 1 is the row bar; every other value means the column bar. The rectangle is in grid
// coordinates, and a missing or hidden bar is skipped.
void TCustomVorGrid::RedrawRectInPanel(int panel, const QRect &rect)
{
    TInnerPanel *bar = panel == 1 ? m_rowTitlePanel.data() : m_columnTitlePanel.data();
    if (bar && bar->isVisible())
        bar->RedrawGridRect(rect);
}

void TCustomVorGrid::SetSortIndicator(int col, int direction)
{
    m_model->SetSortDirection(direction);
    SetSortIndicatorCol(col);
    InvalidateColumnTitleBar();
    if (m_columnTitlePanel)
        m_columnTitlePanel->update();
}

void TCustomVorGrid::SetColumnTitles(const QStringList &titles)
{
    // Stops at the shorter of the two counts: with 5 columns and 3 titles, columns 0 to 2 get new
    // captions and 3 and 4 keep theirs.
    for (int col = 0; col < GetCols() && col < titles.size(); ++col) {
        if (TVorColumn *column = GetColumn(col))
            column->GetTitle()->SetCaption(titles.at(col));
    }
    InvalidateColumnTitleBar();
    if (m_columnTitlePanel)
        m_columnTitlePanel->update();
}

// --- find

TFindDialog &TCustomVorGrid::FindDialog()
{
    // Created on first use. The handler captures this grid, which RemovePeriphery keeps valid by
    // deleting the dialog with the rest of the periphery.
    if (!m_findDialog) {
        m_findDialog = new TFindDialog(this);
        m_findDialog->OnFind = [this] { FindNext(); };
    }
    return *m_findDialog;
}

void TCustomVorGrid::ShowFindDialog()
{
    FindDialog().Execute();
}

// --- the data services' part

namespace {

std::vector<TGridServicesSetup> &ServicesSetups()
{
    // A function-local static is built on first call, so a setup may be registered during static
    // initialization of another source file.
    static std::vector<TGridServicesSetup> setups;
    return setups;
}

} // namespace

void RegisterGridServices(TGridServicesSetup setup)
{
    // Empty setups are dropped here, so SetUpGridServices can call each entry untested.
    // Registering does not run the setup on grids that already exist.
    if (setup)
        ServicesSetups().push_back(std::move(setup));
}

void SetUpGridServices(TCustomVorGrid &grid)
{
    // Runs in registration order. A setup must not register another from inside this loop, as
    // growing the vector would invalidate the iteration.
    for (const TGridServicesSetup &setup : ServicesSetups())
        setup(grid);
}

bool TGridViewCommands::CopyToClipboard(TCustomVorGrid &grid)
{
    // Without a clipboard service nothing reaches the clipboard, so a cut
    // must keep its cells: say so and report the copy as failed.
    grid.GridMessageBox(QStringLiteral("剪贴板功能尚未提供：复制和剪切不可用，单元格保持不变。"), QStringLiteral("提示"),
                        MB_OK | MB_ICONINFORMATION);
    return false;
}

// --- clipboard

bool TCustomVorGrid::CopyToClipboard()
{
    return m_viewCommands->CopyToClipboard(*this);
}

void TCustomVorGrid::PasteFromClipboard(bool valuesOnly)
{
    m_viewCommands->PasteFromClipboard(*this, valuesOnly);
}

bool TCustomVorGrid::PasteKeyLeavesEditor()
{
    // True only while an editor is open in which nothing has been typed, both paste and editing
    // are allowed, and the commands report that a paste would write cells.
    return GetEditorMode() && !Editing().EditorTyped() && HasOption(vgoCanPaste) && HasOption(vgoEditing) &&
           m_viewCommands->PasteWritesCells(*this);
}

// Searches the current column only, starting at the row next to the current one and going up or
// down to the sheet's end without wrapping. With no match the current row stays put.
void TCustomVorGrid::FindNext()
{
    const int currentRow = GetCurrentRow();
    const int col = GetCurrentCol();
    if (IsInvalidCell(currentRow, col) || !m_findDialog)
        return;
    const Qt::CaseSensitivity sensitivity = m_findDialog->MatchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString needle = m_findDialog->FindText();
    const bool wholeWord = m_findDialog->WholeWord();
    const int step = m_findDialog->Down() ? 1 : -1;
    for (int row = currentRow + step; row >= 0 && row < GetRows(); row += step) {
        // What the cell holds, as the handler gives it, not what the value
        // type formats for the eye: "1234.5" finds a float cell shown as
        // "1,234.50".
        QString text = GetCellText(row, col);
        if (OnGetText)
            OnGetText(this, row, col, text);
        // The whole-word choice compares the complete cell text: "total" then does not match
        // "total sum", while the plain search does. An empty needle in the plain search matches
        // the very next row.
        const bool match = wholeWord ? text.compare(needle, sensitivity) == 0 : text.contains(needle, sensitivity);
        if (match) {
            SetCurrentRow(row);
            // The position is read back from the grid rather than taken from the loop, so the
            // scroll follows where the current cell really ended up.
            ScrollCellIntoView(GetCurrentRow(), GetCurrentCol());
            return;
        }
    }
}

// --- small operations

TColor TCustomVorGrid::BlendWithFocusColor(TColor color) const
{
    const TColor focus = GetFocusColor();
    TColor result = 0;
    // Mixes each 8-bit channel as 40% of the given color and 60% of the focus color: 200 over 100
    // gives 80 + 60 = 140. Bits above the three channels are dropped from the result.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int own = int((color >> shift) & 0xFF);
        const int other = int((focus >> shift) & 0xFF);
        // Halves round to even, as the blend has always rounded.
        const int blended = int(std::nearbyint(0.4 * own + 0.6 * other));
        result |= TColor(blended & 0xFF) << shift;
    }
    return result;
}

QRect TCustomVorGrid::ClipRectToClient(const QRect &rect) const
{
    return rect.intersected(QRect(0, 0, ClientWidth(), ClientHeight()));
}

IInplaceEditor *TCustomVorGrid::ActiveRichEditor() const
{
    if (!GetEditorMode() || m_editing->EditorKind() != TEditorKind::Rich)
        return nullptr;
    IInplaceEditor *editor = m_editing->Editor(TEditorKind::Rich);
    return editor && editor->Widget() && editor->Widget()->isVisible() ? editor : nullptr;
}

// Tells whether a cell of a merged span carries the span's border on one edge: 1 left, 2 top, 3
// right, 4 bottom. Edges inside the span yield false whatever the value; outer ones yield the
// value passed in.
bool TCustomVorGrid::MergedEdgeShared(const TCellInfo *cell, bool value, int edge) const
{
    if (!cell)
        return false;
    if (cell->IsShownCell()) {
        switch (edge) {
        case 1:
        case 2:
            return value;
        case 3:
            // When a shown cell spans several columns, the right border falls to the covered cells
            // in the last column, so it answers only for a width of one. The bottom edge works
            // likewise with rows.
            return cell->GetCols() == 1 && value;
        case 4:
            return cell->GetRows() == 1 && value;
        default:
            return false;
        }
    }
    const TCellInfo *master = GetCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol());
    if (!master)
        return false;
    // Take a master at row 2, column 3 spanning 2 rows and 3 columns. The covered cell at row 3,
    // column 5 has the right edge (5 + 1 = 3 + 3) and the bottom edge (3 + 1 = 2 + 2), but neither
    // left nor top.
    switch (edge) {
    case 1:
        return cell->GetCol() == master->GetCol() && value;
    case 2:
        return cell->GetRow() == master->GetRow() && value;
    case 3:
        return cell->GetCol() + 1 == master->GetCol() + master->GetCols() && value;
    case 4:
        return cell->GetRow() + 1 == master->GetRow() + master->GetRows() && value;
    default:
        return false;
    }
}

void TCustomVorGrid::RecalcRowLayout(int row)
{
    m_model->UpdatePageExtent();
    ExtentChanged();
    // Inside a batch update or while hidden, only the extent is brought up to date; bars and
    // repaint are left out.
    if (GetUpdateCount() == 0 && isVisible()) {
        LayoutTitlePanels();
        // The full widget height is used from a lowered top, so the rectangle runs past the bottom
        // and covers everything below the changed row.
        const QRect rest(0, VisibleMergeTopEdge(row - 1) + GetTopMargin() + GetOriginY(), width(), height());
        RedrawRectInPanel(1, rest);
        InvalidateRectInflated(rest, false);
    }
    // Outside the test above, so anchored widgets are repositioned even during a batch update.
    RepositionEmbeddedObjects();
}

int TCustomVorGrid::DataRowCount() const
{
    // Without grouping every row counts. With grouping only rows with a positive record number do,
    // so 10 rows of which 2 have number 0 give 8, at the cost of a walk over all rows.
    if (!m_model->DataBinding().IsGrouped())
        return GetRows();
    int count = 0;
    for (int row = 0; row < GetRows(); ++row) {
        if (m_model->GetRowRecord(row).RecordNo > 0)
            ++count;
    }
    return count;
}

// The data services act on these two before the sheet keeps the value
// itself: the grouping and the viewer live there.
void TCustomVorGrid::SetShowGroupFooter(bool value)
{
    m_model->DataMutation().SetShowGroupFooter(value);
    m_model->SetShowGroupFooter(value);
}

void TCustomVorGrid::SetAutoShowBlobField(bool value)
{
    m_model->DataMutation().SetAutoShowBlobField(value);
    m_model->SetAutoShowBlobField(value);
}

bool TCustomVorGrid::MasterDataSetActive() const
{
    return m_model->DataBinding().MasterDataSetActive();
}

bool TCustomVorGrid::DataSetHasData() const
{
    return m_model->DataBinding().HasActiveDataSet() && m_model->DataBinding().DataSetHoldsRecords();
}

// --- controls anchored to cells

QWidget *TCustomVorGrid::AddChart(const QString &name, int x, int y, bool locked)
{
    // This and the other forwards to the anchored controls do not test the pointer, so they may be
    // called only between InstallPeriphery and RemovePeriphery.
    return m_anchored->AddChart(name, x, y, locked);
}

void TCustomVorGrid::MoveChart(QWidget *chart, int x, int y)
{
    m_anchored->MoveChart(chart, x, y);
}

int TCustomVorGrid::ChartIndex(const QWidget *chart) const
{
    return m_anchored->ChartIndex(chart);
}

int TCustomVorGrid::ChartCount() const
{
    return m_anchored->ChartCount();
}

QWidget *TCustomVorGrid::GetChart(int index) const
{
    return m_anchored->GetChart(index);
}

void TCustomVorGrid::FreeCharts()
{
    m_anchored->FreeCharts();
}

void TCustomVorGrid::RefreshControlsOverCurrentCell()
{
    m_anchored->RefreshOverCurrentCell(true, false, false);
}

void TCustomVorGrid::AddEmbeddedControl(QWidget *control, int x, int y, bool nativeHitTest)
{
    m_anchored->AddEmbeddedControl(control, x, y, nativeHitTest);
}

void TCustomVorGrid::MoveEmbeddedControl(QWidget *control, int x, int y)
{
    m_anchored->MoveEmbeddedControl(control, x, y);
}

int TCustomVorGrid::EmbeddedControlCount() const
{
    return m_anchored->EmbeddedControlCount();
}

QWidget *TCustomVorGrid::GetEmbeddedControl(int index) const
{
    return m_anchored->GetEmbeddedControl(index);
}

int TCustomVorGrid::EmbeddedControlIndex(const QWidget *control) const
{
    return m_anchored->EmbeddedControlIndex(control);
}

void TCustomVorGrid::ClearEmbeddedControls()
{
    m_anchored->ClearEmbeddedControls();
}

void TCustomVorGrid::RepositionEmbeddedObjects()
{
    // Tested here because layout code calls this without knowing whether the periphery stands or
    // the grid is being destroyed.
    if (m_anchored && !m_destroying)
        m_anchored->RepositionAll();
}

// Looks at each ancestor's own name and its direct children, so siblings of the owner are covered
// but their descendants are not. A null owner gives false.
bool TCustomVorGrid::ComponentNameExists(const QObject *owner, const QString &name)
{
    // The owner chain of a widget is its parent chain.
    for (const QObject *level = owner; level; level = level->parent()) {
        if (level->objectName() == name)
            return true;
        if (level->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
            return true;
    }
    return false;
}

void TCustomVorGrid::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (!m_anchored || m_destroying)
        return;
    // Qt sends the added event while the child may still be under construction, and the removed
    // event possibly during its destruction, so the receiver must not rely on the child's derived
    // class.
    if (event->added())
        m_anchored->ChildAdded(event->child());
    else if (event->removed())
        m_anchored->ChildRemoved(event->child());
}

void TCustomVorGrid::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // The pointer left the sheet: no cell's comment stays up.
    if (m_hintWindow && !m_hintWindow->TimedShowActive())
        m_hintWindow->HideHint();
    // Reset even if a timed balloon stays up, so coming back to the same cell counts as a new
    // visit.
    m_hintRow = m_hintCol = -1;
}

// --- the comment balloon

TToviHint &TCustomVorGrid::HintWindow()
{
    if (!m_hintWindow) {
        m_hintWindow = new TToviHint(this);
        m_hintWindow->SetPosition(3);
        MarkGridOwned(m_hintWindow);
    }
    return *m_hintWindow;
}

// Follows the pointer and shows, keeps or hides the comment balloon. The hint row and column name
// the cell whose balloon was last shown, with -1 for none.
void TCustomVorGrid::UpdateCellHint(QPoint point, int row, int col, const TCellInfo *cell)
{
    if (!GetShowHint())
        return;
    const bool onSymbolOnly = HasOption(vgoShowHintSymbol) && !HasOption(vgoQuickShowHint);
    // The comment mark: the 7 x 7 square at the top-right corner of the span.
    const auto inSymbol = [&](int grow) {
        const QRect span = CellSpanRect(row, col);
        // Left plus width, because QRect::right() is one less. For a span at left 100, top 40 and
        // width 80, the square covers x 173 to 179 and y 40 to 46; growing it by 1 gives 172 to
        // 180 and 39 to 47.
        const int right = span.left() + span.width();
        return QRect(right - 7 - grow, span.top() - grow, 7 + 2 * grow, 7 + 2 * grow).contains(point);
    };
    const bool isHintCell = row == m_hintRow && col == m_hintCol && row >= 0;
    // Hiding uses a square one pixel larger than showing does, so a pointer trembling on the
    // mark's border does not make the balloon flicker.
    if (m_hintRow >= 0 && (!isHintCell || (onSymbolOnly && !inSymbol(1)))) {
        m_hintRow = m_hintCol = -1;
        if (m_hintWindow)
            m_hintWindow->HideHint();
    }
    if ((row == m_hintRow && col == m_hintCol) || row < 0 || col < 0)
        return;
    // The column's hint is used only where no cell object exists; a cell with an empty hint does
    // not fall back to it.
    QString text;
    if (cell)
        text = cell->GetHint();
    else if (const TVorColumn *column = GetColumn(col))
        text = column->GetHint();
    if (OnGetCellData) {
        TCellData &data = GetPaintCellData();
        // The record is shared with painting, so it is cleared first to keep an earlier cell's
        // hint from passing for this one. A hint the handler assigns wins, even an empty one,
        // which suppresses the balloon.
        data.Clear();
        OnGetCellData(this, row, col, data);
        if (data.IsAssigned(cdHint))
            text = data.Hint;
    }
    if (text.isEmpty() || (onSymbolOnly && !inSymbol(0)))
        return;
    // Recorded only when a balloon really shows, so a cell without text is asked again on each
    // call.
    m_hintRow = row;
    m_hintCol = col;
    HintWindow().ShowBalloon(text, mapToGlobal(point), HintHidePause);
}

// --- moved lines

void TCustomVorGrid::LinesMoved(TAxisKind axis, int from, int count, int to)
{
    const TSheetSelection::TChange change(SelectionModel());
    ClearSelection();
    int row = GetCurrentRow();
    int col = GetCurrentCol();
    // A reference to whichever index lies on the moved axis, so the adjustment below changes only
    // that one; -1, meaning no current cell, is left alone.
    int &current = axis == TAxisKind::Rows ? row : col;
    if (current >= 0)
        TSheetModel::AdjustIndexForMove(from, count, to, current);
    m_selection.SetCurrentPosition(row, col);
    // The cell index is computed only from a complete position, as a negative row or column has
    // none.
    if (row >= 0 && col >= 0)
        m_selection.SetCurrentIndexOnly(CellIndex(row, col));
    // The view goes back to the start along the axis the lines moved on.
    if (m_scroller && !m_scroller->NotShownYet()) {
        const TScrollBarKind kind = axis == TAxisKind::Rows ? TScrollBarKind::Vert : TScrollBarKind::Horz;
        m_scroller->SetScrollPosition(0, kind);
        m_scroller->Scroll(kind, TScrollCode::Resync);
    }
    update();
    if (m_columnTitlePanel)
        m_columnTitlePanel->update();
    if (m_rowTitlePanel)
        m_rowTitlePanel->update();
}
