#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "model/CellData.h"
#include "model/CellInfo.h"
#include "model/DataBinding.h"
#include "model/DataMutation.h"
#include "model/FormulaList.h"
#include "model/GridRow.h"
#include "model/GridTypes.h"
#include "model/MergeIndex.h"
#include "model/NameList.h"
#include "model/ObjList.h"
#include "model/ObserverList.h"
#include "model/ReentryGuard.h"
#include "model/RichTextMemo.h"
#include "model/SheetAxis.h"
#include "model/SheetEvents.h"
#include "model/SheetObserver.h"
#include "model/VorColumn.h"
#include "platform/fonts/FontData.h"
#include "platform/WorkProgress.h"

class ByteStream;
class Picture;
class TChangeLink;
class TImageList;
class TSheetModel;
class TRichEditPool;

// Factory of the rich-text controls that the sheets' pools hand out; installed
// once by the rich-text unit. Without one, rich-text cells keep their RTF bytes
// as they are and show their stored text.
using TCellRichEditFactory = std::function<std::unique_ptr<ICellRichEdit>()>;

// Chunks that other components keep in the sheet's template: the print
// settings ("PrnD"), OLE objects ("OleD") and charts ("ChtD"). Saving asks
// each writer for its payloads (every payload begins with its four-byte tag)
// and writes them as PrnD (index 0), then the OLE objects, then the charts,
// each list's ordinal being the chunk index. Loading hands every chunk of
// these tags to its reader, payload at position 0; a chunk without a reader
// is skipped like any chunk of an unknown tag.
struct TTemplateChunkHooks
{
    // An empty payload writes no chunk.
    std::function<QByteArray(TSheetModel &sheet)> WritePrintSettings;
    std::function<QList<QByteArray>(TSheetModel &sheet)> WriteOleObjects;
    std::function<QList<QByteArray>(TSheetModel &sheet)> WriteCharts;
    // formatVersion: the version of the template being read. The readers
    // answer false when they took nothing of the payload (the template
    // reader reports the chunk as damage).
    std::function<bool(TSheetModel &sheet, ByteStream &payload, int formatVersion)> ReadPrintSettings;
    std::function<bool(TSheetModel &sheet, int index, ByteStream &payload)> ReadOleObject;
    std::function<bool(TSheetModel &sheet, int index, ByteStream &payload)> ReadChart;
};

// The data of one sheet, with no widget: its cells (index Row x Cols + Col),
// columns, rows, both axes' sizes and positions, merges, names, formulas and
// settings, and the update bracket. A sheet control shows one (it is the
// model's view); tests, the template codec, the print engine and the wizard
// use models on their own as well.
//
// Changes are reported to the view and the observers (SheetObserver.h):
// damage as sheet positions, structure as inserted and removed lines. Nothing
// is reported while an update bracket is open; the outermost EndUpdate
// reports the whole sheet once.
//
// The class is split over files by concern: SheetModel.cpp (life, cells,
// columns, rows, the update bracket, damage, messages, consistency),
// SheetModel_Lines.cpp (row and column counts, append, insert, delete),
// SheetModel_Geometry.cpp (sizes, positions, print rectangles, zoom, page
// extent), SheetModel_Units.cpp, SheetModel_Settings.cpp, SheetModel_Editors.cpp
// (the views' editors open over cells), DisplayText.cpp and ListCells.cpp
// (attributes of positions without a cell object).
class TSheetModel : public TObject
{
public:
    // Sizes beyond these are ignored: rows, columns and cells of one sheet.
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxCols = 16384;
    static constexpr qint64 MaxCells = 16 * 1024 * 1024;

    // A sheet of 6 x 6 cells with every default.
    TSheetModel();
    ~TSheetModel();
    TSheetModel(const TSheetModel &) = delete;
    TSheetModel &operator=(const TSheetModel &) = delete;

    // --- who shows and hears the sheet
    // What the events name as their sender: the control that owns the sheet
    // when one does (it sets itself), else the model itself.
    TObject *Sender() const { return m_sender ? m_sender : const_cast<TSheetModel *>(this); }
    void SetSender(TObject *sender) { m_sender = sender; }
    // Any number of observers, the views that show the sheet among them. An
    // observer removed during a notification (by another observer, which may
    // also destroy it) is not called again by that notification.
    void AddObserver(TSheetObserver *observer);
    void RemoveObserver(TSheetObserver *observer);
    // Announces a change under the cells of `cells`: the views commit and
    // close an in-place editor open over one of them.
    void CloseEditors(const TGridRange &cells = EveryCell);
    // Announces a change where the views show their focus look: they take it
    // off first.
    void TakeOffFocusLook();
    // The in-place editors open over cells (SheetModel_Editors.cpp). A view
    // tells the sheet where its editor is open (kind None: it closed); the
    // cells then answer with the editor's text and tell the view what changed
    // under it (TSheetObserver::EditorTextOf, EditedCellChanged). With no
    // editor open nothing is asked or told, at the cost of one test.
    void SetOpenEditor(TSheetObserver *view, int row, int col, TOpenEditorKind kind);
    bool HasOpenEditor() const { return !m_openEditors.empty(); }
    // The kind of editor a view holds open on (row, col); None for none.
    TOpenEditorKind OpenEditorOn(int row, int col) const;
    // What the editor shown over (row, col) holds; false when none shows.
    bool OpenEditorText(int row, int col, QString &text) const;
    bool OpenEditorRtf(int row, int col, QByteArray &rtf) const;
    // The editors open on (row, col), or on any cell of column col, show
    // the property's new value.
    void EditedCellChanged(int row, int col, TEditedProperty property);
    void EditedColumnChanged(int col, TEditedProperty property);
    // False once destruction has begun.
    bool Alive() const { return !m_destroying; }
    TSheetEvents &Events() { return m_events; }
    const TSheetEvents &Events() const { return m_events; }

    // --- emptying
    void ClearGrid();
    void ClearRows();
    void ClearColumns();
    void FreeAllCells();

    // --- rows and columns (SheetModel_Lines.cpp)
    int GetRows() const { return m_rows; }
    int GetCols() const { return m_cols; }
    // The count writers answer whether the sheet has the count asked for
    // afterwards. They refuse, changing nothing, a negative count and one
    // that would take the sheet beyond its limits (MaxRows, MaxCols,
    // MaxCells with the other axis's present count), and SetRows a count
    // while a dataset with records feeds the sheet: a caller that may ask
    // for such a count tells the user.
    bool SetRows(int value);
    bool SetCols(int value);
    bool ChangeRowCount(int value);
    // Counts for a template being read: default lines, no cells yet.
    bool InitRows(int value);
    bool InitColumns(int value);
    void ResizeCellList(int rows, int cols);
    void AppendRows(int count, bool copyFormat);
    void AppendCols(int count, bool copyFormat);
    void InsertRows(int row, int count, bool copyFormat);
    void InsertCols(int col, int count);
    void DeleteRow(int row);
    // Rows row .. row + count - 1, as DeleteRow deletes them one by one from
    // the last up, with one shift of the cells, lines and formulas.
    void DeleteRows(int row, int count);
    void DeleteCol(int col);
    static bool CountsFit(qint64 rows, qint64 cols);

    // --- positions
    int IndexToRow(int index) const { return index < 0 || m_cols == 0 ? -1 : index / m_cols; }
    int IndexToCol(int index) const { return index < 0 || m_cols == 0 ? -1 : index % m_cols; }
    bool IsInvalidRow(int row) const { return m_rows < 1 || m_cols < 1 || row < 0 || row > m_rows - 1; }
    bool IsInvalidCol(int col) const { return m_rows < 1 || m_cols < 1 || col < 0 || col > m_cols - 1; }
    bool IsInvalidCell(int row, int col) const { return IsInvalidRow(row) || IsInvalidCol(col); }
    // Cell-list index of a position; -1 outside the sheet.
    int CellIndex(int row, int col) const { return IsInvalidCell(row, col) ? -1 : int(qint64(row) * m_cols + col); }

    // --- cells, columns and rows
    const TCellList &GetCellList() const { return m_cells; }
    TCellInfo *GetCell(int row, int col) const { return m_cells.GetItem(CellIndex(row, col)); }
    // The cell object at (row, col), created and stored when missing; nil
    // outside the sheet.
    TCellInfo *EnsureCell(int row, int col);
    TCellInfo *CellByName(const QString &name) const;
    // Frees the cell object at the position, which then reads its column's
    // defaults again; the cell leaves the name, merge and formula lists.
    void FreeCell(int row, int col);
    TCellType DefaultCellType(int row, int col) const;
    TAlignment DefaultHorAlignment(int row, int col) const;
    TVorColumn *GetColumn(int index) const
    {
        return index >= 0 && index < int(m_columns.size()) ? m_columns[size_t(index)].get() : nullptr;
    }
    int GetColumnCount() const { return int(m_columns.size()); }
    TVorColumn *ColumnByName(const QString &name) const;
    // The row's record as the template stream writes it; a default record
    // outside the sheet.
    TGridRow GetRowRecord(int row) const;
    // Applies a record read from a file: sizes, visibility and data fields
    // as they are (no layout, no events; RecalcPositions follows).
    void SetRowRecord(int row, const TGridRow &record);
    // The data and grouping fields of a row; nil outside the sheet.
    TRowInfo *GetRowInfo(int row)
    {
        return row >= 0 && row < int(m_rowInfo.size()) ? &m_rowInfo[size_t(row)] : nullptr;
    }
    const TRowInfo *GetRowInfo(int row) const
    {
        return row >= 0 && row < int(m_rowInfo.size()) ? &m_rowInfo[size_t(row)] : nullptr;
    }
    TSheetAxis &RowAxis() { return m_rowAxis; }
    const TSheetAxis &RowAxis() const { return m_rowAxis; }
    TSheetAxis &ColAxis() { return m_colAxis; }
    const TSheetAxis &ColAxis() const { return m_colAxis; }
    TSheetAxis &Axis(TAxisKind axis) { return axis == TAxisKind::Rows ? m_rowAxis : m_colAxis; }
    // Recomputes the cumulative edges of the axis from line `from` on.
    void RecalcPositions(TAxisKind axis, int from);
    void RecalcPositions();

    TNameList &CellNames() { return *m_cellNames; }
    const TNameList &CellNames() const { return *m_cellNames; }
    TNameList &ColumnNames() { return *m_columnNames; }
    const TNameList &ColumnNames() const { return *m_columnNames; }
    TFormulaList &Formulas() { return m_formulas; }
    const TFormulaList &Formulas() const { return m_formulas; }
    TMergeIndex &Merges() { return m_merges; }
    const TMergeIndex &Merges() const { return m_merges; }

    // --- update bracket
    // While the count is above 0 setters store without reporting damage and
    // formulas wait; the outermost EndUpdate recalculates and reports the
    // whole sheet once.
    void BeginUpdate();
    void EndUpdate();
    void UnlockUpdate();
    // EndUpdate without the formula pass; an unbalanced call leaves 0.
    void EndUpdateNoRecalc();
    int GetUpdateCount() const { return m_updateCount; }
    bool GetDeferredRowLayout() const { return m_deferredRowLayout; }
    // Outside any bracket, lays out the rows whose heights changed while one
    // was open (a record reader's own lock), now rather than at some later
    // bracket's end.
    void FlushDeferredLayout();
    // Runs the formula pass when forced or vgoAutoCalFormula is on, and no
    // update bracket is open.
    void RecalcFormulas(bool force);

    // Raises the update count for a scope and lowers it again on every way
    // out, exceptions included.
    class TUpdateGuard
    {
    public:
        enum class TMode : quint8 {
            Lower,  // only lowers the count again
            Unlock, // UnlockUpdate: recalculates when the count reaches 0
            End,    // a BeginUpdate / EndUpdate bracket
            // BeginUpdate / EndUpdateNoRecalc: the owner recalculates what it
            // changed itself
            EndNoRecalc,
        };
        TUpdateGuard(TSheetModel &sheet, TMode mode);
        TUpdateGuard(const TUpdateGuard &) = delete;
        TUpdateGuard &operator=(const TUpdateGuard &) = delete;
        ~TUpdateGuard() noexcept(false);

    private:
        TSheetModel &m_sheet;
        TMode m_mode;
        int m_uncaught;
    };

    // --- damage: dropped while an update bracket is open
    void InvalidateGrid();
    void InvalidateColumnTitleBar();
    void InvalidateCellSpan(int row, int col);
    void InvalidateRange(const TGridRange &range);
    void InvalidateFromRow(int row);
    void InvalidateFromCol(int col);
    void InvalidateTableEdge(TCellSide side, const TGridRange &cells);
    // Reports layout changes to the view and observers.
    void NotifyLayout(TLayoutChange change);

    // --- merging: ranges inclusive; merges never cut one another, a range
    // that touches a merge grows over it
    void MergeCells(int top, int left, int bottom, int right);
    TGridRange ExpandRangeByMerges(int row1, int col1, int row2, int col2) const;

    // --- rich-text controls for cell-text conversion
    static void SetCellRichEditFactory(TCellRichEditFactory factory);
    // Runs fn with a control of the cell-text pool (at most 3 pooled, more are
    // temporary); fn gets nil when no rich-text control is installed.
    void WithCellTextRichEdit(const std::function<void(ICellRichEdit *)> &fn);
    // The factory installed (empty without one), for the pools of others.
    static const TCellRichEditFactory &CellRichEditFactory();
    TRichEditPool &CellTextRichEditPool() { return *m_cellTextRichEditPool; }
    // What the controls answered during a bulk change of cells (the formats
    // copied into new lines): the same conversions are not run again.
    TRichTextMemo &RichTextMemo() { return m_richTextMemo; }

    // Runs a change of many cells at once (the formats copied into inserted
    // or appended lines) through whoever follows the sheet's cell events, so
    // that it catches up once at the end rather than at every cell's event;
    // empty: the change just runs. The sheet control names it BulkChange.
    using TBulkChange = std::function<void(const std::function<void()> &change)>;
    TBulkChange &BulkChange() { return m_bulkChange; }

    // --- data binding and grouping
    // The data services' seams (model/DataBinding.h, model/DataMutation.h):
    // the questions, which painters of several threads may ask at once, and
    // the changes, which only the user-interface thread makes. Nil restores
    // "not bound".
    const TGridDataBinding &DataBinding() const { return *m_dataBinding; }
    TGridDataMutation &DataMutation() const { return *m_dataMutation; }
    void SetDataBinding(std::shared_ptr<const TGridDataBinding> binding);
    void SetDataMutation(std::shared_ptr<TGridDataMutation> mutation);
    // Installs an object of the data services as every seam it implements.
    template <class T>
    void SetDataSeams(std::shared_ptr<T> seams)
    {
        static_assert(std::is_base_of_v<TGridDataBinding, T> || std::is_base_of_v<TGridDataMutation, T>);
        if constexpr (std::is_base_of_v<TGridDataBinding, T>)
            SetDataBinding(seams);
        if constexpr (std::is_base_of_v<TGridDataMutation, T>)
            SetDataMutation(seams);
    }
    template <class T>
    void SetDataSeams(std::unique_ptr<T> seams)
    {
        SetDataSeams(std::shared_ptr<T>(std::move(seams)));
    }
    // Not bound, nothing to change: both seams back to their bases.
    void ClearDataSeams();
    // The seams as installed now, for a service that takes them over and
    // hands on what it does not answer itself.
    std::shared_ptr<const TGridDataBinding> SharedDataBinding() const { return m_dataBinding; }
    std::shared_ptr<TGridDataMutation> SharedDataMutation() const { return m_dataMutation; }
    // The binding under the name the template stream asks for.
    const TGridDataBinding &DataSeam() const { return *m_dataBinding; }
    bool GetGrouped() const { return m_dataBinding->IsGrouped(); }
    bool GetDataRowsNumbered() const { return m_dataRowsNumbered; }
    // With a bound dataset and the rows not yet numbered: every body row
    // records the dataset record it shows (RecordNo), so that the record
    // travels with its row when rows move; the rows count as numbered then.
    void RenumberDataRows();
    void SetDataRowsNumbered(bool value) { m_dataRowsNumbered = value; }
    bool GetColumnsSetByUser() const { return m_columnsSetByUser; }
    void SetColumnsSetByUser(bool value) { m_columnsSetByUser = value; }
    // Kept for the grouping services, which own the grouped state; the
    // grouped area's rows, inclusive (-1: none).
    bool GetStoredGrouped() const { return m_isGrouped; }
    void SetStoredGrouped(bool grouped, int firstRow, int lastRow);
    int GetGroupFirstRow() const { return m_groupFirstRow; }
    int GetGroupLastRow() const { return m_groupLastRow; }

    // --- messages: through the message handler (the owning control shows
    // them with its window as the owner), else through the prompts object
    // without an owner; answers the button code
    using TMessageHandler = std::function<int(const QString &text, const QString &caption, int flags)>;
    void SetMessageHandler(TMessageHandler handler) { m_messageHandler = std::move(handler); }
    int GridMessageBox(const QString &text, const QString &caption, int flags);

    // --- loading state
    bool GetLoading() const { return m_loading; }
    void SetLoading(bool loading) { m_loading = loading; }
    bool GetDesignMode() const { return m_designMode; }
    void SetDesignMode(bool value) { m_designMode = value; }
    TTemplateChunkHooks &GetTemplateChunkHooks() { return m_templateChunkHooks; }

    // --- moving rows and columns (LineMoves.cpp): the block from .. from +
    // count - 1 goes to `to` with its cells, lines, merges, borders and the
    // formula references to it. False for a refused move (count below 1, a
    // target inside the block, lines outside the sheet); true, changing
    // nothing, when from equals to. Raises OnColMoved / OnRowMoved.
    bool MoveCols(int fromCol, int count, int toCol);
    bool MoveRows(int fromRow, int count, int toRow);
    // Where line `index` goes in such a move (to > from: the block ends at
    // to; to <= from: it starts there); other lines keep their index.
    static void AdjustIndexForMove(int from, int count, int to, int &index);
    // Rows change places as one permutation (sorting, grouping): row
    // targets[i] receives what row sources[i] holds now, its size, record and
    // cell objects (each told its new row). Both lists name the same rows;
    // rows named in neither stay. Merges are marked again, a formula's
    // reference to one cell follows that cell (range ends stay as written),
    // and moved cells set their borders again. Raises no events and reports
    // no damage: callers hold an update bracket.
    void PlaceRows(const std::vector<int> &sources, const std::vector<int> &targets);
    static int MovedIndex(int from, int count, int to, int index);
    // Merges that straddle the border before column (row) `line` become two
    // merges, the master keeping the part before it.
    void DetachMergeCellsAtCol(int col);
    void DetachMergeCellsAtRow(int row);
    // Sets every border of the cell again through its setters, which carry
    // them to the cells of its span and the neighbours sharing an edge.
    void ReapplyCellBorders(TCellInfo *cell);

    // Checks the structural invariants (cell list size, cell positions, row
    // records, column indexes and edges, name index, merges, formula list);
    // empty when all hold, else one line per broken invariant.
    QStringList CheckConsistency() const;

    // --- settings (SheetModel_Settings.cpp). Each compares, stores, and
    // reports damage only outside an update bracket.
    TGridType GetGridType() const { return m_gridType; }
    void SetGridType(TGridType value);
    // The type alone, without the margins and spaces that a change of type
    // gives (template reader).
    void SetGridTypeQuiet(TGridType value) { m_gridType = value; }
    int GetLeftMargin() const { return m_leftMargin; }
    int GetTopMargin() const { return m_topMargin; }
    int GetRightMargin() const { return m_rightMargin; }
    int GetBottomMargin() const { return m_bottomMargin; }
    double GetLeftMarginUnits() const { return m_leftMarginUnits; }
    double GetTopMarginUnits() const { return m_topMarginUnits; }
    double GetRightMarginUnits() const { return m_rightMarginUnits; }
    double GetBottomMarginUnits() const { return m_bottomMarginUnits; }
    // Margins and spaces apply to gtInvoice only.
    void SetLeftMargin(int pixels);
    void SetTopMargin(int pixels);
    void SetRightMargin(int pixels);
    void SetBottomMargin(int pixels);
    void SetLeftMarginUnits(double value);
    void SetTopMarginUnits(double value);
    void SetRightMarginUnits(double value);
    void SetBottomMarginUnits(double value);
    int GetLeftSpace() const { return m_leftSpace; }
    int GetTopSpace() const { return m_topSpace; }
    int GetRightSpace() const { return m_rightSpace; }
    int GetBottomSpace() const { return m_bottomSpace; }
    void SetLeftSpace(int pixels);
    void SetTopSpace(int pixels);
    void SetRightSpace(int pixels);
    void SetBottomSpace(int pixels);
    int GetTitleWidth() const { return m_titleWidth; }
    int GetTitleHeight() const { return m_titleHeight; }
    void SetTitleWidth(int pixels);
    void SetTitleHeight(int pixels);
    // Both sizes as given; ApplyTitleSizes follows (template reader).
    void SetTitleSizesQuiet(int width, int height)
    {
        m_titleWidth = width;
        m_titleHeight = height;
    }
    // Outside gtInvoice the title sizes are the spaces.
    void ApplyTitleSizes();
    int GetFixRowCount() const { return m_fixRowCount; }
    int GetFixColCount() const { return m_fixColCount; }
    // Stored as given; FrozenRowCount/FrozenColCount bound them by the sheet.
    void SetFixRowCount(int value);
    void SetFixColCount(int value);
    int GetResizeColOnRow() const { return m_resizeColOnRow; }
    int GetResizeRowOnCol() const { return m_resizeRowOnCol; }
    void SetResizeColOnRow(int value) { m_resizeColOnRow = qMax(0, value); }
    void SetResizeRowOnCol(int value) { m_resizeRowOnCol = qMax(0, value); }
    TVorGridOptions GetOptions() const { return m_options; }
    bool HasOption(TVorGridOption option) const { return ::HasOption(m_options, option); }
    void SetOptions(TVorGridOptions value);
    int GetDefaultRowHeight() const { return m_defaultRowHeight; }
    // Rows (columns) of the old default size take the new one, hidden ones as
    // their size to show again; rows whose keep mark is set stay as they are.
    void SetDefaultRowHeight(int pixels, const std::vector<bool> *keepRows = nullptr);
    int GetDefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int pixels);
    // Without the resizing of SetDefaultColWidth (template reader).
    void SetDefaultColWidthQuiet(int pixels) { m_defaultColWidth = pixels; }
    TScrollStyle GetScrollBars() const { return m_scrollBars; }
    // The value alone: the control shows or hides its bars.
    void SetScrollBarsQuiet(TScrollStyle value) { m_scrollBars = value; }
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool GetCtl3D() const { return m_ctl3D; }
    void SetCtl3D(bool value);
    bool GetShowHint() const { return m_showHint; }
    void SetShowHint(bool value) { m_showHint = value; }
    bool GetTabStop() const { return m_tabStop; }
    bool GetHorzScrollTracking() const { return m_horzScrollTracking; }
    bool GetVertScrollTracking() const { return m_vertScrollTracking; }
    void SetHorzScrollTracking(bool value) { m_horzScrollTracking = value; }
    void SetVertScrollTracking(bool value) { m_vertScrollTracking = value; }
    TMoveDirectory GetMoveDirEnter() const { return m_moveDirEnter; }
    void SetMoveDirEnter(TMoveDirectory value) { m_moveDirEnter = value; }
    TColor GetColor() const { return m_color; }
    void SetColor(TColor color);
    TColor GetBackColor() const { return m_backColor; }
    void SetBackColor(TColor color);
    TColor GetLineColor() const { return m_lineColor; }
    void SetLineColor(TColor color);
    TColor GetShadowColor() const { return m_shadowColor; }
    void SetShadowColor(TColor color);
    TColor GetTitleColor() const { return m_titleColor; }
    // Every column title takes the colour too.
    void SetTitleColor(TColor color);
    // The sheet's colour alone (template reader: the titles keep theirs).
    void SetTitleColorQuiet(TColor color) { m_titleColor = color; }
    TColor GetTitleLineColor() const { return m_titleLineColor; }
    void SetTitleLineColor(TColor color);
    // The focus blend works on the colour as shown: a system colour is
    // resolved first. The view repaints the focus.
    TColor GetFocusColor() const { return m_focusColor; }
    void SetFocusColor(TColor color);
    quint8 GetFocusRed() const { return m_focusRed; }
    quint8 GetFocusGreen() const { return m_focusGreen; }
    quint8 GetFocusBlue() const { return m_focusBlue; }
    const FontData &GetFont() const { return m_font; }
    // Column titles take the new font too.
    void SetFont(const FontData &font);
    // The sheet font alone (template reader: the column titles keep theirs).
    void SetFontQuiet(const FontData &font) { m_font = font; }
    TAlignment GetColumnTitleAlign() const { return m_columnTitleAlign; }
    void SetColumnTitleAlign(TAlignment value) { m_columnTitleAlign = value; }
    const FontData &GetColumnTitleFont() const { return m_columnTitleFont; }
    void SetColumnTitleFont(const FontData &font) { m_columnTitleFont = font; }
    Picture &GetBackGround() const { return *m_backGround; }
    bool GetTileBackGround() const { return m_tileBackGround; }
    void SetTileBackGround(bool value) { m_tileBackGround = value; }
    bool GetLockBackGround() const { return m_lockBackGround; }
    void SetLockBackGround(bool value);
    // The image list whose image ImageIndex cells show; owned elsewhere. The
    // sheet listens to it: a change repaints, and a list that is destroyed
    // leaves the sheet without one (and repaints). Nil: none.
    TImageList *GetImages() const { return m_images; }
    void SetImages(TImageList *images);
    // Repaints when sender is the sheet's list.
    void ImageListChange(const TImageList *sender);
    QString GetCurrencySymbol() const { return m_currencySymbol; }
    void SetCurrencySymbol(const QString &symbol);
    TColor GetCurrencyDecimalSeparatorColor() const { return m_currencyDecimalSeparatorColor; }
    void SetCurrencyDecimalSeparatorColor(TColor color);
    TColor GetCurrencyThousandSeparatorColor() const { return m_currencyThousandSeparatorColor; }
    void SetCurrencyThousandSeparatorColor(TColor color);
    TColor GetCurrencySeparatorColor() const { return m_currencySeparatorColor; }
    void SetCurrencySeparatorColor(TColor color);
    int GetCurrencyCellWidth() const { return m_currencyCellWidth; }
    void SetCurrencyCellWidth(int value);
    int GetCurrencyDigits() const { return m_currencyDigits; }
    void SetCurrencyDigits(int value);
    // Millimetres; the twips value follows.
    double GetRTFLineSpace() const { return m_rtfLineSpace; }
    int GetRTFLineSpaceTwips() const { return m_rtfLineSpaceTwips; }
    void SetRTFLineSpace(double millimetres);
    // Clamped to 0 .. Rows - FooterRows (TitleRows); a positive count marks
    // the layout as set.
    int GetTitleRows() const { return m_titleRows; }
    int GetFooterRows() const { return m_footerRows; }
    void SetTitleRows(int value);
    void SetFooterRows(int value);
    // Both counts as given, bounded by the rows (template reader, saving).
    void SetTitleAndFooterRowsQuiet(int titleRows, int footerRows);
    bool GetShowGroupFooter() const { return m_showGroupFooter; }
    void SetShowGroupFooter(bool value) { m_showGroupFooter = value; }
    bool GetShowPagesLine() const { return m_showPagesLine; }
    void SetShowPagesLine(bool value) { m_showPagesLine = value; }
    // Cells without a picture show the picture of their bound database field.
    bool GetAutoShowBlobField() const { return m_autoShowBlobField; }
    void SetAutoShowBlobField(bool value);
    bool GetIncludeHiddenData() const { return m_includeHiddenData; }
    void SetIncludeHiddenData(bool value);
    // Hidden rows (columns) go into exported workbooks at size 0; otherwise
    // they are left out.
    bool GetExportHiddenRow() const { return m_exportHiddenRow; }
    bool GetExportHiddenCol() const { return m_exportHiddenCol; }
    void SetExportHiddenRow(bool value) { m_exportHiddenRow = value; }
    void SetExportHiddenCol(bool value) { m_exportHiddenCol = value; }
    int GetSortBeginRow() const { return m_sortBeginRow; }
    int GetSortEndRow() const { return m_sortEndRow; }
    void SetSortRows(int beginRow, int endRow);
    // The first row of the sort (filter) range, bounded to 0 .. Rows - 1; the
    // last row, -1 (the sheet's last row) or bounded to Rows - 1.
    void SetSortBeginRow(int value);
    void SetSortEndRow(int value);
    int GetFilterBeginRow() const { return m_filterBeginRow; }
    int GetFilterEndRow() const { return m_filterEndRow; }
    void SetFilterBeginRow(int value);
    void SetFilterEndRow(int value);
    // The sort records its column here; -1 when the rows are not sorted.
    int GetSortIndicatorCol() const { return m_sortIndicatorCol; }
    void SetSortIndicatorCol(int col);
    int GetSortDirection() const { return m_sortDirection; }
    void SetSortDirection(int value) { m_sortDirection = quint8(value); }
    QString GetVersion() const { return QStringLiteral("6.74"); }
    TUnitType GetUnitType() const { return m_unitType; }
    // Changing the unit converts every unit value; no pixel size changes.
    void SetUnitType(TUnitType value);
    // The unit as stored (template reader: the sizes follow separately).
    void SetUnitTypeQuiet(TUnitType value) { m_unitType = value; }
    void SetMarginUnitsQuiet(double left, double top, double right, double bottom);

    // --- geometry (SheetModel_Geometry.cpp). Screen pixels. Sheet offsets
    // count from the top (left) edge of row (column) 0 without margins.
    // Indexes outside the sheet give 0 sizes.
    int RowHeight(int row) const { return m_rowAxis.ShownSize(row); } // the stored height while hidden
    double RowHeightUnits(int row) const { return m_rowAxis.ShownUnits(row); }
    int RowBottom(int row) const { return m_rowAxis.Edge(row); }
    int ColWidth(int col) const { return m_colAxis.ShownSize(col); }
    double ColWidthUnits(int col) const { return m_colAxis.ShownUnits(col); }
    int ColRight(int col) const { return m_colAxis.Edge(col); }
    int TotalRowHeight() const { return m_rowAxis.Total(); }
    int TotalColWidth() const { return m_colAxis.Total(); }
    bool IsRowVisible(int row) const { return m_rowAxis.IsVisible(row); } // true outside the sheet
    bool IsColVisible(int col) const { return m_colAxis.IsVisible(col); }
    int RowAtOffset(int y) const { return m_rowAxis.IndexAt(y); }
    int ColAtOffset(int x) const { return m_colAxis.IndexAt(x); }
    // FixRowCount (FixColCount) as it applies: 0 for gtInvoice, at most Rows (Cols).
    int FrozenRowCount() const;
    int FrozenColCount() const;
    // Sheet offsets at the print zoom (Zoom first), no margins or origin.
    QRect CellRectForPrint(int row, int col) const;
    // Sheet offsets of the cell's merged span (a covered cell answers its
    // master's); a single hidden cell and a position outside the sheet are
    // empty.
    QRect CellSpanBounds(int row, int col) const;
    // Sheet offset of the top edge of row (left edge of column) after
    // widening to the masters of merges that reach into it.
    int VisibleMergeTopEdge(int row) const;
    int VisibleMergeLeftEdge(int col) const;
    // The first row (column) of the merges that reach into row (column)
    // `index`, `index` itself when none does; 0 for a negative index.
    int MergeStartRow(int row) const;
    int MergeStartCol(int col) const;
    // Builds the print-zoom tables.
    void Zoom(int percent);
    int GetZoomPercent() const { return m_zoomPercent; }
    int ZoomedTotalHeight() const;
    int ZoomedTotalWidth() const;
    int ZoomedTitleHeight() const;
    // 3 pixels of page shadow in the invoice layout with vgoShadow, else 0.
    int ShadowWidth() const;
    int GetPageWidth() const { return m_pageWidth; }
    int GetPageHeight() const { return m_pageHeight; }
    void UpdatePageExtent();
    // After column widths changed from fromCol on: page width, the layout's
    // followers and a repaint from the merge-widened left edge of fromCol.
    void RecalcColLayout(int fromCol);

    // --- unit-aware sizes (SheetModel_Units.cpp)
    void SetRowHeight(int row, int pixels);
    void SetRowHeightInUnits(int row, double value);
    // Negative pixels store 0; a positive height shows a hidden row.
    void ApplyRowHeight(int row, int pixels);
    void SetColWidth(int col, int pixels);
    void SetColWidthInUnits(int col, double value);
    // Screen resolution (see platform/print/UnitConversions.h).
    int MMToPixelsX(double mm) const;
    int MMToPixelsY(double mm) const;
    int InchToPixelsX(double inches) const;
    int InchToPixelsY(double inches) const;
    double PixelsToMMX(int pixels) const;
    double PixelsToMMY(int pixels) const;
    double PixelsToInchX(int pixels) const;
    double PixelsToInchY(int pixels) const;
    // Pixels to and from the sheet's unit (utPixel: the number itself,
    // rounded on the way back).
    double PixelsToUnitsX(int pixels) const;
    double PixelsToUnitsY(int pixels) const;
    int UnitsToPixelsX(double units) const;
    int UnitsToPixelsY(double units) const;
    // While rows are fitted, each height change waits for the fitting's end.
    bool GetAutoFitting() const { return m_autoFitting; }
    void SetAutoFitting(bool value) { m_autoFitting = value; }

    // --- attributes of any position, with or without a cell object
    // (ListCells.cpp)
    TColor CellBackColor(int row, int col) const;
    // The check state of a position: a cell object's own; else a detail
    // record's Boolean field's value, or whether its field shows the
    // column's ValueChecked (when the column's two texts differ); else off.
    bool GetCellChecked(int row, int col) const;
    // Whether the position draws its bottom (top) grid line: group rules,
    // then the cell, then OnGetCellData (asked into a record of the call's
    // own).
    bool CellBottomLine(int row, int col) const;
    bool CellTopLine(int row, int col) const;
    // Scratch records that code of the user-interface thread fills from
    // OnGetCellData (painters keep their own).
    TCellData &GetPaintCellData() { return m_paintCellData; }
    TCellData &GetLayoutCellData() { return m_layoutCellData; }

    // --- display text by value type (DisplayText.cpp)
    // The display form of a cell object's text, with the overrides of data.
    // Nothing happens for a nil cell.
    void FormatCellText(const TCellInfo *cell, QString &text, const TCellData &data) const;
    // The same with data nil: OnGetCellData is asked into the paint record.
    void FormatCellText(const TCellInfo *cell, QString &text, const TCellData *data = nullptr);
    // The same for a position without a cell object, its attributes taken
    // from column (the sheet's column col when nil).
    void FormatListCellText(int row, int col, const TCellData &data, QString &text,
                            const TVorColumn *column = nullptr) const;
    void FormatListCellText(int row, int col, const TCellData *data, QString &text, const TVorColumn *column = nullptr);
    // The text an in-place editor starts from: the "," of a grouped number
    // removed.
    void StripThousandSeparators(TCellInfo *cell, QString &text);
    // Text becomes passwordChar (an ANSI character) repeated once per character.
    static void MaskText(quint8 passwordChar, QString &text);
    // Masks with the column's password character; no mask for #0.
    static void MaskPasswordText(const TVorColumn *column, QString &text);
    // The display text of any position, with or without a cell object, as
    // measured for fitting rows and columns.
    void GetCellTextAt(int row, int col, QString &text);
    // The text a position holds, before any formatting: its cell object's
    // text (TCellInfo::GetText), else the text of the field bound there;
    // empty when neither. No OnGetText.
    QString GetCellText(int row, int col);
    // The text a position without a cell object shows before it is formatted:
    // its bound field's, then OnGetText; empty when grouping hides it, and
    // for a bound check box, which shows its mark instead.
    void GetListCellSourceText(int row, int col, QString &text) const;
    // Longer than one character, starting with "=" but not with "==".
    static bool IsFormulaText(const QString &text);
    // A computed number shows at most `digits` decimals: a plain decimal text
    // is cut after them (the point stays with 0 digits); any other text, an
    // exponent form among them, stays as it is.
    static void CutNumericResult(QString &text, int digits);
    // Grouping blanks the position: a data row of a grouped column inside the
    // grouped rows, or a group footer left of its level.
    bool GroupingHidesText(int row, int col) const;

    // --- text layout (CellTextHeight.cpp): measured on a canvas of the
    // screen's resolution, never on the screen itself
    // Pixels the display text needs in the position's cell (its merged span):
    // wrapped, rotated or vertical by the cell's attributes, at least
    // DefaultRowHeight; for a span of several rows, what its first row needs.
    int CalcCellTextHeight(int row, int col, const QString &text);
    // The column whose text is the tallest in the row (the leftmost among
    // equals); -1 when no position of the row counts.
    int TallestCellCol(int row);
    // Every row whose position in column col is fitted (its AutoHeight) takes
    // that position's needed height, laid out once at the end
    // (TRowFitting::AutoFitRowsOfColumn, RowFitting.cpp); true when a
    // height changed.
    bool AutoFitRowsOfColumn(int col);

    // Guards of the sheet's restructuring, column pushes and rich-text pool
    // against nested event processing.
    TReentryGuard &CellGuard() { return m_cellGuard; }
    TReentryGuard &ColumnPushGuard() { return m_columnPushGuard; }
    // Busy while a sort or a grouping runs, against a second one started
    // from the events they raise.
    TReentryGuard &SortingGuard() { return m_sortingGuard; }

private:
    // Hands damage to the view and the observers, unless a bracket is open.
    void Report(const TSheetDamage &damage);
    void Notify(const std::function<void(TSheetObserver &)> &call);

    // The work of the outermost EndUpdate: deferred row layout, title bars,
    // one full repaint.
    void FinishUpdate();
    // Row positions from row down, the page height and the layout's followers
    // after row heights changed.
    void LayOutRowsFrom(int row);
    void ApplyMargin(int &margin, int pixels);

    // Lines with default sizes in the current unit.
    TAxisLine DefaultRowLine() const;
    TAxisLine DefaultColLine(int pixels) const;
    void RebuildRows(int count);
    void AppendDefaultColumns(int count);
    void FreeColumns();
    void UpdatePageWidth();
    void UpdatePageHeight();
    void RenumberColumns(int from);
    void ClearContent(bool clearRows, bool clearCols);
    // The shared bodies of the row and column operations
    // (SheetModel_Lines.cpp).
    void AppendLines(TAxisKind axis, int count, bool copyFormat);
    void InsertLines(TAxisKind axis, int at, int count, bool copyFormat);
    void DeleteLines(TAxisKind axis, int index, int count);
    // Moves the cell objects to the positions of a sheet of newRows x newCols
    // whose lines along `axis` from `at` on moved by `shift` (negative: the
    // lines at .. at - shift - 1 went, their cells freed).
    // work, when given, hears a step a cell position moved or gone over.
    void ShiftCells(TAxisKind axis, int at, int shift, int newRows, int newCols,
                    TWorkProgress::TWork *work = nullptr);
    void ShiftCellsAside(TAxisKind axis, int at, int shift, int newRows, int newCols,
                         std::vector<std::unique_ptr<TCellInfo>> &removed, TWorkProgress::TWork *work);
    // Covered cells of every merge that starts along `axis` from `from` on
    // point at their master's new place.
    void RepointCoveredCells(TAxisKind axis, int from);
    // Format copy of the append and insert operations: the lines first ..
    // first + count - 1 along `axis` take the look of line templLine, with
    // empty texts; merges that cover the template grow over the new lines.
    // It counts a step a cell position, in `within` when given (the work of
    // the whole operation), else in a piece of work of its own.
    void CopyLineFormats(TAxisKind axis, int templLine, int first, int count, TWorkProgress::TWork *within = nullptr);
    // CopyLineFormats as one bulk change, under the update lock of `mode`.
    void CopyLineFormatsInBulk(TAxisKind axis, int templLine, int first, int count, TUpdateGuard::TMode mode,
                               TWorkProgress::TWork *within = nullptr);
    // Every cell of line `line` along `axis` sets its borders again
    // (ReapplyCellBorders); nothing for a line outside the sheet.
    void ReapplyLineBorders(TAxisKind axis, int line);
    // The shared body of MoveCols and MoveRows (LineMoves.cpp).
    bool MoveLines(TAxisKind axis, int from, int count, int to);
    // True when a cell of the lines that changed places has a style.
    bool PermuteLines(TAxisKind axis, int from, int count, int to);
    void ReapplyMovedBorders(TAxisKind axis, int from, int count, int to);
    void RewriteMovedReferences(TAxisKind axis, int from, int count, int to);

    // Fields in the order the sheet declares them. Destruction runs in
    // reverse; the destructor body frees the cells and columns first,
    // because a dying cell takes its name out of CellNames and itself out of
    // the merge and formula lists.
    TObject *m_sender = nullptr;
    TMessageHandler m_messageHandler;
    TObserverList<TSheetObserver> m_observers;
    TSheetEvents m_events;
    TReentryGuard m_cellGuard;
    TReentryGuard m_columnPushGuard;
    TReentryGuard m_richEditGuard;
    TReentryGuard m_sortingGuard;

    int m_rows = 0;
    int m_cols = 0;
    TCellList m_cells;
    std::vector<std::unique_ptr<TVorColumn>> m_columns;
    std::vector<TRowInfo> m_rowInfo;
    TSheetAxis m_rowAxis;
    TSheetAxis m_colAxis;
    std::unique_ptr<TNameList> m_cellNames;
    std::unique_ptr<TNameList> m_columnNames;
    TMergeIndex m_merges;
    TFormulaList m_formulas;

    int m_updateCount = 0;
    bool m_deferredRowLayout = false;
    bool m_autoFitting = false;
    bool m_loading = false;
    bool m_designMode = false;
    bool m_destroying = false;
    bool m_dataRowsNumbered = false;
    bool m_columnsSetByUser = false;

    TGridType m_gridType = gtInvoice;
    int m_leftMargin = 30;
    int m_topMargin = 30;
    int m_rightMargin = 30;
    int m_bottomMargin = 30;
    double m_leftMarginUnits = 30;
    double m_rightMarginUnits = 30;
    double m_topMarginUnits = 30;
    double m_bottomMarginUnits = 30;
    int m_topSpace = 10;
    int m_leftSpace = 10;
    int m_rightSpace = 10;
    int m_bottomSpace = 10;
    int m_titleWidth = 40;
    int m_titleHeight = 20;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_resizeColOnRow = 0;
    int m_resizeRowOnCol = 0;
    int m_fixRowCount = 0;
    int m_fixColCount = 0;
    TVorGridOptions m_options = DefaultVorGridOptions;
    TBorderStyle m_borderStyle = bsSingle;
    TScrollStyle m_scrollBars = ssBoth;
    TColor m_backColor = clAppWorkSpace;
    TColor m_lineColor = clSilver;
    TColor m_shadowColor = clBlack;
    TColor m_color = clWhite;
    TColor m_titleColor = clBtnFace;
    TColor m_titleLineColor = clGray;
    TColor m_focusColor = 0xCAB2A9;
    quint8 m_focusRed = 0xA9;
    quint8 m_focusGreen = 0xB2;
    quint8 m_focusBlue = 0xCA;
    FontData m_font;
    TAlignment m_columnTitleAlign = taCenter;
    FontData m_columnTitleFont;
    int m_sortIndicatorCol = -1;
    quint8 m_sortDirection = 1;
    int m_sortBeginRow = 0;
    int m_sortEndRow = -1;
    int m_filterBeginRow = 0;
    int m_filterEndRow = -1;
    bool m_showPagesLine = false;
    int m_defaultColWidth = 60;
    int m_defaultRowHeight = 18;
    int m_titleRows = 0;
    int m_footerRows = 0;
    double m_rtfLineSpace = 0; // millimetres
    int m_rtfLineSpaceTwips = 0;
    bool m_showGroupFooter = true;
    std::unique_ptr<Picture> m_backGround;
    bool m_tileBackGround = false;
    bool m_lockBackGround = true;
    TImageList *m_images = nullptr;
    std::unique_ptr<TChangeLink> m_imagesChangeLink; // registered with m_images
    bool m_autoShowBlobField = false;
    bool m_includeHiddenData = false;
    bool m_exportHiddenRow = true;
    bool m_exportHiddenCol = true;
    QString m_currencySymbol;
    TColor m_currencyDecimalSeparatorColor = clRed;
    TColor m_currencyThousandSeparatorColor = clGreen;
    TColor m_currencySeparatorColor = clSilver;
    int m_currencyCellWidth = 12;
    int m_currencyDigits = 2;
    bool m_horzScrollTracking = false;
    bool m_vertScrollTracking = false;
    TMoveDirectory m_moveDirEnter = mdBottom;
    TUnitType m_unitType = utPixel;
    int m_zoomPercent = 100;
    bool m_showHint = true;
    bool m_tabStop = true;
    bool m_ctl3D = true;
    bool m_isGrouped = false;
    int m_groupFirstRow = -1;
    int m_groupLastRow = -1;
    TCellData m_paintCellData;
    TCellData m_layoutCellData;
    TTemplateChunkHooks m_templateChunkHooks;

    // Rich-edit controls for cell-text conversion and measuring (at most 3
    // kept).
    std::unique_ptr<TRichEditPool> m_cellTextRichEditPool;
    TRichTextMemo m_richTextMemo;
    TBulkChange m_bulkChange;
    std::shared_ptr<const TGridDataBinding> m_dataBinding;
    std::shared_ptr<TGridDataMutation> m_dataMutation;

    // One entry for each view with an editor open (most sheets: none).
    struct TOpenEditor
    {
        TSheetObserver *View = nullptr;
        int Row = -1;
        int Col = -1;
        TOpenEditorKind Kind = TOpenEditorKind::None;
    };
    std::vector<TOpenEditor> m_openEditors;
};
