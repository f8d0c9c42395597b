#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "calc/CalcExpr.h"
#include "model/CellData.h"
#include "grid/CellInfo.h"
#include "model/DataSeam.h"
#include "model/GridRow.h"
#include "model/GridTypes.h"
#include "model/NameList.h"
#include "model/ObjList.h"
#include "grid/VorColumn.h"
#include "platform/FontData.h"
#include "platform/Variant.h"

class ByteStream;
class MemoryStream;
class Picture;
class TCustomVorGrid;
class TFormulaPass;

enum TScrollStyle : quint8 { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle : quint8 { bsNone, bsSingle };

// Events: the sender first; by-reference arguments carry the handler's answer.
using TGridEvent = std::function<void(TCustomVorGrid *sender, int row, int col)>;
using TGridBeforeEvent = std::function<void(TCustomVorGrid *sender, int row, int col, bool &canSelect)>;
using TTextEvent = std::function<void(TCustomVorGrid *sender, int row, int col, QString &text)>;
using TChangeEvent = std::function<void(TCustomVorGrid *sender, int index)>;
using TSizeChangeEvent = std::function<void(TCustomVorGrid *sender, int index, bool &canChange)>;
using TSaveProgressEvent = std::function<void(TCustomVorGrid *sender, int count, int pos)>;
using TOnCompareFunc = std::function<void(TCustomVorGrid *sender, int col, const QString &data1,
                                          const QString &data2, int &result)>;
using TFilterEvent = std::function<void(TCustomVorGrid *sender, bool &canFilter)>;
using TNotifyEvent = std::function<void(TCustomVorGrid *sender)>;
using TDrawCellColorEvent = std::function<void(TCustomVorGrid *sender, int row, int col, TColor &color)>;
using TGetAlignmentEvent = std::function<void(TCustomVorGrid *sender, int row, int col,
                                              TAlignment &horzAlign, TVerAlignment &vertAlign)>;
using TGetReadOnlyEvent = std::function<void(TCustomVorGrid *sender, int row, int col, bool &readOnly)>;
using TGetCellDataEvent = std::function<void(TCustomVorGrid *sender, int row, int col, TCellData &data)>;
using TRowTitleEvent = std::function<void(TCustomVorGrid *sender, int row)>;
using TColumnTitleEvent = std::function<void(TCustomVorGrid *sender, int col)>;
using TGetPageBreakEvent = std::function<void(TCustomVorGrid *sender, int row, bool &toBreak)>;
using TImportCellEvent = std::function<void(TCustomVorGrid *sender, int row, int col, QString &value,
                                            bool &handled)>;
using TExportCellEvent = std::function<void(TCustomVorGrid *sender, int row, int col, bool &isString)>;

// Factory of the rich-text controls that the sheets' pools hand out; installed
// once by the rich-text unit. Without one, rich-text cells keep their RTF bytes
// as they are and show their stored text.
using TCellRichEditFactory = std::function<std::unique_ptr<ICellRichEdit>()>;

// The strip just outside one side of the table where a 3-pixel outer frame
// may have been drawn; Cells are the cells along that side (inclusive).
struct TTableEdgeDamage
{
    TCellSide Side = TCellSide::Left;
    TGridRange Cells;
    bool operator==(const TTableEdgeDamage &) const = default;
};

// What the sheet asked to repaint since the damage was last cleared; the
// painting code turns it into widget updates. Cells are (column, row) points.
struct TGridDamage
{
    QList<QPoint> Cells;
    QList<TGridRange> Ranges; // cell ranges, inclusive
    QList<int> RowsFrom;    // everything from this row down
    QList<int> ColsFrom;    // everything from this column right
    int WholeGrid = 0;      // full repaints requested
    int ColumnTitleBar = 0; // column-title bar repaints requested
    QList<TTableEdgeDamage> TableEdges; // distinct entries only
    // Client rectangles handed to the widget's update, already grown and cut
    // to the client area (right and bottom edges excluded).
    QList<QRect> Rects;

    bool IsEmpty() const
    {
        return Cells.isEmpty() && Ranges.isEmpty() && RowsFrom.isEmpty() && ColsFrom.isEmpty() && WholeGrid == 0 &&
               ColumnTitleBar == 0 && TableEdges.isEmpty() && Rects.isEmpty();
    }
};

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
    std::function<QByteArray(TCustomVorGrid &grid)> WritePrintSettings;
    std::function<QList<QByteArray>(TCustomVorGrid &grid)> WriteOleObjects;
    std::function<QList<QByteArray>(TCustomVorGrid &grid)> WriteCharts;
    // formatVersion: the version of the template being read.
    std::function<void(TCustomVorGrid &grid, ByteStream &payload, int formatVersion)> ReadPrintSettings;
    std::function<void(TCustomVorGrid &grid, int index, ByteStream &payload)> ReadOleObject;
    std::function<void(TCustomVorGrid &grid, int index, ByteStream &payload)> ReadChart;
};

// The frame of an "OleD" or "ChtD" payload around the object's own block:
// tag, int32 block size, block, NativeHitTest byte, int32 OffsetX and OffsetY,
// int32 name length and the ANSI name, then int32 Width, Height, AnchorRow and
// AnchorCol (pixels; the anchor cell's row and column), which older writers
// may have left out one by one from the end.
struct TAnchoredObjectChunk
{
    QByteArray Block;
    bool NativeHitTest = false;
    qint32 OffsetX = 0; // from the anchor cell's left edge, pixels
    qint32 OffsetY = 0; // from its top edge
    QString Name;
    std::optional<qint32> Width;
    std::optional<qint32> Height;
    std::optional<qint32> AnchorRow;
    std::optional<qint32> AnchorCol;

    // Every field written; missing optional values as 0.
    QByteArray ToPayload(const QByteArray &tag) const;
    // Reads from the payload's position 0 (the tag is skipped). False when
    // the payload ends before the name is whole; the optional values are set
    // only when present.
    static bool FromPayload(ByteStream &payload, TAnchoredObjectChunk &chunk);
};

// The sheet: owns its cells (TCellList, index Row x Cols + Col), its columns,
// row records, merge and formula lists, name indexes and locks. Usable without
// ever being shown: "the window exists" means constructed and not being
// destroyed.
//
// Code is split by concern: VorGrid_Construct.cpp (construction, defaults,
// destruction, clearing), VorGrid_RowsCols.cpp (row and column counts, append,
// insert, delete, index helpers), VorGrid_RowRecord.cpp (row record bytes),
// VorGrid_Update.cpp (update bracket and repaint requests), VorGrid_Cells.cpp
// (cell-level services: names, formula and merge lists, rich-edit pool,
// defaults by column, message box, consistency check), VorGrid_Formulas.cpp
// (recalculation, the evaluator, reference shifting), VorGrid_Geometry.cpp
// (sizes, positions, cell rectangles, zoom tables, page extent),
// VorGrid_Units.cpp (unit conversions, unit-aware size and margin setters),
// VorGrid_Settings.cpp (layout and look settings), VorGrid_Options.cpp,
// VorGrid_ListMode.cpp (attributes of positions without a cell object),
// VorGrid_Merges.cpp (merging ranges).
class TCustomVorGrid : public QWidget
{
public:
    // Sizes beyond these are ignored: rows, columns and cells of one sheet.
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxCols = 16384;
    static constexpr qint64 MaxCells = 16 * 1024 * 1024;

    explicit TCustomVorGrid(QWidget *parent = nullptr);
    ~TCustomVorGrid() override;

    // --- lifecycle and emptying
    bool WindowExists() const { return !m_destroying; }
    void ClearGrid();
    void FreeAllCells();
    void ClearColumns();
    void ClearRows();
    void ResetCurrentCell();
    void FreeColumns();

    // --- rows and columns
    int GetRows() const { return m_rows; }
    void SetRows(int value);
    int GetCols() const { return m_cols; }
    void SetCols(int value);
    void ChangeRowCount(int value);
    void InitRows(int value);
    void InitColumns(int value);
    void AppendRows(int count, bool copyFormat);
    void AppendCols(int count, bool copyFormat);
    void InsertRows(int row, int count, bool copyFormat);
    void InsertCols(int col, int count);
    void DeleteRow(int row);
    void DeleteCol(int col);
    int IndexToRow(int index) const;
    int IndexToCol(int index) const;
    bool IsInvalidRow(int row) const;
    bool IsInvalidCol(int col) const;
    bool IsInvalidCell(int row, int col) const { return IsInvalidRow(row) || IsInvalidCol(col); }
    // Cell-list index of a position (64-bit: Rows x Cols is checked against
    // MaxCells, but callers may pass any pair); -1 outside the sheet.
    int CellIndex(int row, int col) const;
    // Recomputes cumulative positions from index `from` on: kind 0 both axes,
    // 1 rows, 2 columns.
    void RecalcPositions(int kind, int from);

    // --- current cell and selection state
    int GetRow();
    int GetCol();
    // The current row (column) derived from CurrentIndex; -1 without one. The
    // row variant also drops a stored current row outside the sheet.
    int RowOfCurrentIndex();
    int ColOfCurrentIndex() const;
    // "A1"-style name of a position; empty for a negative row or column.
    QString CellName(int row, int col) const;
    int GetCurrentRow() const { return m_currentRow; }
    int GetCurrentCol() const { return m_currentCol; }
    int GetCurrentIndex() const { return m_currentIndex; }
    // Makes (row, col) current without cell events (the cell-moving code
    // raises them); ignored outside the sheet.
    void SetCurrentCellQuiet(int row, int col);
    TCellInfo *CurrentCell();
    TGridRange GetSelection() const { return m_selection; }
    void SetSelectionQuiet(const TGridRange &range) { m_selection = range; }
    void ClearSelection();
    bool GetEditorMode() const { return m_editorMode; }
    void HideEditor();

    // --- cells
    TCellList &GetCellList() { return m_cellList; }
    const TCellList &GetCellList() const { return m_cellList; }
    TCellInfo *GetCell(int row, int col) const { return m_cellList.GetItem(CellIndex(row, col)); }
    // The cell object at (row, col), created and stored when missing; nil
    // outside the sheet.
    TCellInfo *EnsureCell(int row, int col);
    TCellInfo *CellByName(const QString &name) const;
    TCellType DefaultCellType(int row, int col) const;
    TAlignment DefaultHorAlignment(int row, int col) const;
    TVorColumn *GetColumn(int index) const;
    int GetColumnCount() const { return m_columnList.GetCount(); }
    const TGridRow *GetRowRecord(int row) const;
    TGridRow *GetRowRecord(int row);
    int GetRowRecordCount() const { return int(m_rowRecords.size()); }

    // --- update bracket
    void BeginUpdate();
    void EndUpdate();
    void UnlockUpdate();
    // EndUpdate without the formula pass; a negative count is reset to 0.
    void EndUpdateNoRecalc();
    int GetUpdateCount() const { return m_updateCount; }
    bool GetDeferredRowLayout() const { return m_deferredRowLayout; }
    // Runs the formula pass when forced or vgoAutoCalFormula is on, and no
    // update bracket is open.
    void RecalcFormulas(bool force);
    int GetFormulaPassCount() const { return m_formulaPassCount; }

    // --- repaint requests
    const TGridDamage &GetDamage() const { return m_damage; }
    void ClearDamage() { m_damage = TGridDamage(); }
    void InvalidateGrid();
    void InvalidateColumnTitleBar();
    // Invalidates rect (client pixels) cut to the client area; false when
    // nothing of it lies inside. The sheet paints every pixel itself, so
    // erase changes nothing here.
    bool InvalidateClientRect(const QRect &rect, bool erase = false);

    // --- formula and merge lists
    void AddFormulaCell(TCellInfo *cell);
    void RemoveFormulaCell(TCellInfo *cell);
    const TTypedObjList<TCellInfo> &GetFormulaCells() const { return m_formulaCells; }
    // The chain of formula cells under evaluation (empty between evaluations).
    const TTypedObjList<TCellInfo> &GetFormulaStack() const { return m_formulaStack; }
    // The sheet's one formula evaluator; its OnEvaluate hands every call on to
    // the sheet's OnEvaluate (VorGrid_Formulas.cpp).
    TCalcExpression &GetExpression();
    // Rewrites the references of every listed formula after Count rows (Kind 1)
    // or columns (Kind 2) were inserted at Start, or deleted from Start (Kinds 3
    // and 4); ClampOnly pulls row references below the data area back to its
    // last row instead. Recalculates afterwards when Recalc is set and a
    // reference changed.
    void ShiftFormulaReferences(int start, int count, int kind, bool clampOnly, bool recalc);
    void AddMergedCell(TCellInfo *cell);
    void RemoveMergedCell(TCellInfo *cell);
    const TTypedObjList<TCellInfo> &GetMergeList() const { return m_mergeList; }
    void ClearMergeMarks();
    void RefreshMerges();
    // Splits merges at the edges of columns (rows) start .. start + count - 1,
    // before that block is deleted or moved; RefreshMerges re-marks afterwards.
    void SplitMergesAtCols(int start, int count);
    void SplitMergesAtRows(int start, int count);
    // Merging (VorGrid_Merges.cpp). Ranges are inclusive; merges never cut
    // one another: a range that touches a merge grows over it.
    void MergeCells(int top, int left, int bottom, int right);
    void MergeSelection();
    TGridRange ExpandRangeByMerges(int row1, int col1, int row2, int col2) const;

    // --- rich-text controls for cell-text conversion
    static void SetCellRichEditFactory(TCellRichEditFactory factory);
    // Runs fn with a control of the cell-text pool (at most 3 pooled, more are
    // temporary) while holding RichEditLock; fn gets nil when no rich-text
    // control is installed.
    void WithCellTextRichEdit(const std::function<void(ICellRichEdit *)> &fn);

    // --- data binding and grouping
    TGridDataSeam &DataSeam() const { return *m_dataSeam; }
    // Replaces the data services' seam (nil restores "not bound").
    void SetDataSeam(std::unique_ptr<TGridDataSeam> seam);
    bool GetGrouped() const { return m_dataSeam->IsGrouped(); }
    bool GetDataRowsNumbered() const { return m_dataRowsNumbered; }
    void SetDataRowsNumbered(bool value) { m_dataRowsNumbered = value; }
    bool GetColumnsSetByUser() const { return m_columnsSetByUser; }
    void SetColumnsSetByUser(bool value) { m_columnsSetByUser = value; }

    // --- messages
    int GridMessageBox(const QString &text, const QString &caption, int flags);

    // --- loading state
    bool GetLoading() const { return m_loading; }
    void SetLoading(bool loading) { m_loading = loading; }
    bool GetDesignMode() const { return m_designMode; }
    void SetDesignMode(bool value) { m_designMode = value; }

    // --- settings that the template stream restores (VorGrid_TemplateSheet.cpp)
    bool GetCtl3D() const { return m_ctl3D; }
    void SetCtl3D(bool value);
    void SetShowHint(bool value);
    void SetBorderStyle(TBorderStyle value);
    void SetColumnTitleAlign(TAlignment value);
    void SetColumnTitleFont(const FontData &font);
    // Clamped to 0 .. Rows - FooterRows (TitleRows); a positive count marks
    // the layout as set.
    void SetTitleRows(int value);
    void SetFooterRows(int value);
    int GetSortDirection() const { return m_sortDirection; }
    bool GetShowPagesLine() const { return m_showPagesLine; }

    // --- template stream (VorGrid_Template.cpp, VorGrid_TemplateHeader.cpp)
    // The template as bytes: int32 uncompressed size, zlib data and "Encrypt"
    // when compressed, else the body and "Decrypt". Without body rows only the
    // title and footer rows are kept.
    QByteArray SaveToBytes(bool compress = true, bool withBodyRows = true);
    // Writes SaveToBytes from position 0 of target; a memory target is cut
    // behind the last byte written.
    void SaveToStream(ByteStream &target, bool compress = true, bool withBodyRows = true);
    // Replaces the sheet's content by the template in data. Answers true when
    // the whole template was read. A template that cannot be one (trailer,
    // compressed data, version, tag or header sizes wrong) is refused with a
    // message before anything changes, and while a dataset with records feeds
    // the sheet nothing is loaded either; both answer false. Damage further in
    // stops the reading there and answers false, keeping what was read.
    bool LoadFromBytes(const QByteArray &data);
    bool LoadFromStream(ByteStream &source);
    // Saves compressed through a temporary file in the same folder, which
    // replaces fileName only once it is complete: a failed save leaves the old
    // file as it was. Throws EFOpenError or EWriteError.
    void SaveToFile(const QString &fileName, bool withBodyRows = true);
    // A missing file loads nothing and answers false; one that cannot be
    // read throws EFOpenError.
    bool LoadFromFile(const QString &fileName);
    // The "GridCells" form property: written compressed, without the body
    // rows while a dataset with records feeds the sheet; read data is kept
    // until Loaded() applies it (with the data binding set aside, errors
    // swallowed).
    QByteArray WriteGridCells();
    void ReadGridCells(const QByteArray &data) { m_storedTemplate = data; }
    bool HasStoredTemplate() const { return !m_storedTemplate.isEmpty(); }
    void Loaded();
    // Whether a cell slot (cell nil for a slot without a cell object) gets a
    // cell chunk.
    bool CellNeedsSaving(TCellInfo *cell, int row, int col);
    TTemplateChunkHooks &GetTemplateChunkHooks() { return m_templateChunkHooks; }
    // The record of a position: its cell object's, else a "Cell" record made
    // from the column's defaults and the position's data (CellInfo_Record.cpp).
    void WriteListCellRecord(int row, int col, MemoryStream &stream);

    // Checks the structural invariants (cell list size, cell positions, row
    // records, column indexes and edges, name index); empty when all hold,
    // else one line per broken invariant.
    QStringList CheckConsistency() const;

    // --- settings (published properties)
    int GetDefaultRowHeight() const { return m_defaultRowHeight; }
    // Rows (columns) of the old default size take the new one, hidden ones as
    // their size to show again; while a template is read, only rows its
    // header gave no height (VorGrid_TemplateSheet.cpp).
    void SetDefaultRowHeight(int pixels);
    int GetDefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int pixels);
    int GetFixRowCount() const { return m_fixRowCount; }
    int GetFixColCount() const { return m_fixColCount; }
    TGridType GetGridType() const { return m_gridType; }
    TUnitType GetUnitType() const { return m_unitType; }
    int GetLeftMargin() const { return m_leftMargin; }
    int GetTopMargin() const { return m_topMargin; }
    int GetRightMargin() const { return m_rightMargin; }
    int GetBottomMargin() const { return m_bottomMargin; }
    double GetLeftMarginUnits() const { return m_leftMarginUnits; }
    double GetTopMarginUnits() const { return m_topMarginUnits; }
    double GetRightMarginUnits() const { return m_rightMarginUnits; }
    double GetBottomMarginUnits() const { return m_bottomMarginUnits; }
    int GetLeftSpace() const { return m_leftSpace; }
    int GetTopSpace() const { return m_topSpace; }
    int GetRightSpace() const { return m_rightSpace; }
    int GetBottomSpace() const { return m_bottomSpace; }
    int GetTitleWidth() const { return m_titleWidth; }
    int GetTitleHeight() const { return m_titleHeight; }
    int GetResizeColOnRow() const { return m_resizeColOnRow; }
    int GetResizeRowOnCol() const { return m_resizeRowOnCol; }
    TScrollStyle GetScrollBars() const { return m_scrollBars; }
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    bool GetHorzScrollTracking() const { return m_horzScrollTracking; }
    bool GetVertScrollTracking() const { return m_vertScrollTracking; }
    TVorGridOptions GetOptions() const { return m_options; }
    bool HasOption(TVorGridOption option) const { return ::HasOption(m_options, option); }
    TMoveDirectory GetMoveDirEnter() const { return m_moveDirEnter; }
    TColor GetBackColor() const { return m_backColor; }
    TColor GetLineColor() const { return m_lineColor; }
    TColor GetShadowColor() const { return m_shadowColor; }
    TColor GetTitleColor() const { return m_titleColor; }
    TColor GetTitleLineColor() const { return m_titleLineColor; }
    TColor GetFocusColor() const { return m_focusColor; }
    Picture &GetBackGround() const { return *m_backGround; }
    bool GetTileBackGround() const { return m_tileBackGround; }
    bool GetLockBackGround() const { return m_lockBackGround; }
    TAlignment GetColumnTitleAlign() const { return m_columnTitleAlign; }
    const FontData &GetColumnTitleFont() const { return m_columnTitleFont; }
    QString GetCurrencySymbol() const { return m_currencySymbol; }
    TColor GetCurrencyDecimalSeparatorColor() const { return m_currencyDecimalSeparatorColor; }
    TColor GetCurrencyThousandSeparatorColor() const { return m_currencyThousandSeparatorColor; }
    TColor GetCurrencySeparatorColor() const { return m_currencySeparatorColor; }
    int GetCurrencyCellWidth() const { return m_currencyCellWidth; }
    int GetCurrencyDigits() const { return m_currencyDigits; }
    double GetRTFLineSpace() const { return m_rtfLineSpace; }
    int GetTitleRows() const { return m_titleRows; }
    int GetFooterRows() const { return m_footerRows; }
    bool GetShowGroupFooter() const { return m_showGroupFooter; }
    bool GetAutoShowBlobField() const { return m_autoShowBlobField; }
    bool GetIncludeHiddenData() const { return m_includeHiddenData; }
    void SetIncludeHiddenData(bool value);
    bool GetExportHiddenRow() const { return m_exportHiddenRow; }
    bool GetExportHiddenCol() const { return m_exportHiddenCol; }
    int GetSortBeginRow() const { return m_sortBeginRow; }
    int GetSortEndRow() const { return m_sortEndRow; }
    int GetFilterBeginRow() const { return m_filterBeginRow; }
    int GetFilterEndRow() const { return m_filterEndRow; }
    int GetSortIndicatorCol() const { return m_sortIndicatorCol; }
    // The sort records its column here; -1 when the rows are not sorted.
    void SetSortIndicatorCol(int col) { m_sortIndicatorCol = col; }
    QString GetAbout() const { return m_about; }
    void SetAbout(const QString &) {}
    QString GetVersion() const { return QStringLiteral("6.74"); }
    void SetVersion(const QString &) {}
    const FontData &GetFont() const { return m_font; }
    // Column titles take the new font too.
    void SetFont(const FontData &font);
    TColor GetColor() const { return m_color; }
    void SetColor(TColor color);
    bool GetShowHint() const { return m_showHint; }
    bool GetTabStop() const { return m_tabStop; }
    int GetPageWidth() const { return m_pageWidth; }
    int GetPageHeight() const { return m_pageHeight; }
    int GetOriginX() const { return m_originX; }
    int GetOriginY() const { return m_originY; }
    int GetZoomPercent() const { return m_zoomPercent; }
    // 3 pixels of page shadow in the invoice layout with vgoShadow, else 0.
    int ShadowWidth() const;
    quint8 GetFocusRed() const { return m_focusRed; }
    quint8 GetFocusGreen() const { return m_focusGreen; }
    quint8 GetFocusBlue() const { return m_focusBlue; }
    int GetRTFLineSpaceTwips() const { return m_rtfLineSpaceTwips; }

    // --- layout and look settings (VorGrid_Settings.cpp, VorGrid_Options.cpp).
    // Each compares, stores and repaints only outside an update bracket.
    void SetGridType(TGridType value);
    void SetLeftSpace(int pixels); // spaces apply to gtInvoice only
    void SetTopSpace(int pixels);
    void SetRightSpace(int pixels);
    void SetBottomSpace(int pixels);
    void SetTitleWidth(int pixels);
    void SetTitleHeight(int pixels);
    // Outside gtInvoice the title sizes are the spaces and the scroll origin.
    void ApplyTitleSizes();
    // Stored as given; FrozenRowCount/FrozenColCount bound them by the sheet.
    void SetFixRowCount(int value);
    void SetFixColCount(int value);
    void SetResizeColOnRow(int value);
    void SetResizeRowOnCol(int value);
    void SetOptions(TVorGridOptions value);
    void SetLineColor(TColor color);
    void SetTitleColor(TColor color);
    void SetTitleLineColor(TColor color);
    void SetBackColor(TColor color);
    void SetShadowColor(TColor color);
    void SetFocusColor(TColor color);
    void SetCurrencySymbol(const QString &symbol);
    void SetCurrencyDecimalSeparatorColor(TColor color);
    void SetCurrencyThousandSeparatorColor(TColor color);
    void SetCurrencySeparatorColor(TColor color);
    void SetCurrencyCellWidth(int value);
    void SetCurrencyDigits(int value);
    void SetTileBackGround(bool value);
    void SetLockBackGround(bool value);
    void SetMoveDirEnter(TMoveDirectory value) { m_moveDirEnter = value; }
    void SetHorzScrollTracking(bool value) { m_horzScrollTracking = value; }
    void SetVertScrollTracking(bool value) { m_vertScrollTracking = value; }

    // --- geometry (VorGrid_Geometry.cpp). Screen pixels. Sheet offsets count
    // from the top (left) edge of row (column) 0 without margins; client
    // rectangles exclude their right and bottom edges (MakeRect). Indexes
    // outside the sheet give 0 sizes.
    int RowHeight(int row) const;         // the stored height while hidden
    double RowHeightUnits(int row) const; // in the sheet's unit
    int RowBottom(int row) const;
    int ColWidth(int col) const;
    double ColWidthUnits(int col) const;
    int ColRight(int col) const;
    int TotalRowHeight() const;
    int TotalColWidth() const;
    bool IsRowVisible(int row) const; // true outside the sheet
    bool IsColVisible(int col) const;
    // The row (column) whose extent holds a sheet offset, by bisection over
    // the cumulative edges; an offset on an edge belongs to the next row; a
    // 0-pixel row is never found; -1 outside the sheet.
    int RowAtOffset(int y) const;
    int ColAtOffset(int x) const;
    // FixRowCount (FixColCount) as it applies: 0 for gtInvoice, at most Rows (Cols).
    int FrozenRowCount() const;
    int FrozenColCount() const;
    bool HasFrozenRows() const { return FrozenRowCount() > 0; }
    bool HasFrozenCols() const { return FrozenColCount() > 0; }
    int ScrollAreaLeft() const;
    int ScrollAreaTop() const;
    int FrozenAreaRight() const;
    int FrozenAreaBottom() const;
    // Client rectangle of one cell; empty for a hidden row or column or a
    // position outside the sheet. Frozen rows and columns stay under the title bars.
    QRect CellRect(int row, int col) const;
    // The same at the scroll origin for every row and column.
    QRect UnscrolledCellRect(int row, int col) const;
    // Sheet offsets at the print zoom (Zoom first), no margins or origin.
    QRect CellRectForPrint(int row, int col) const;
    // The cell's whole merged span (a covered cell answers its master's); the
    // plain cell rectangle without a cell object; empty outside the sheet.
    QRect CellSpanRect(int row, int col) const;
    // Sheet offset of the top edge of row (left edge of column) after
    // widening to the masters of merges that reach into it.
    int VisibleMergeTopEdge(int row) const;
    int VisibleMergeLeftEdge(int col) const;
    // Builds the print-zoom tables.
    void Zoom(int percent) { SetZoom(percent); }
    int ZoomedTotalHeight() const;
    int ZoomedTotalWidth() const;
    int ZoomedTitleHeight() const;
    void UpdatePageExtent();
    // After column widths changed: page width, scroll bars, what is in view,
    // and a repaint from the merge-widened left edge of fromCol.
    void RecalcColLayout(int fromCol);
    // Places the two title bars (client pixels; empty for gtInvoice).
    void LayoutTitlePanels();
    QRect GetRowTitleBarRect() const { return m_rowTitleBarRect; }
    QRect GetColumnTitleBarRect() const { return m_columnTitleBarRect; }

    // --- unit-aware sizes (VorGrid_Units.cpp). Nothing outside the sheet.
    // Changing the unit converts every unit value; no pixel size changes.
    void SetUnitType(TUnitType value);
    void SetRowHeight(int row, int pixels);
    void SetRowHeightInUnits(int row, double value);
    // Negative pixels store 0; a positive height shows a hidden row.
    void ApplyRowHeight(int row, int pixels);
    void SetColWidth(int col, int pixels);
    void SetColWidthInUnits(int col, double value);
    // Margins apply to gtInvoice only.
    void SetLeftMargin(int pixels);
    void SetTopMargin(int pixels);
    void SetRightMargin(int pixels);
    void SetBottomMargin(int pixels);
    void SetLeftMarginUnits(double value);
    void SetTopMarginUnits(double value);
    void SetRightMarginUnits(double value);
    void SetBottomMarginUnits(double value);

    // --- attributes of any position, with or without a cell object
    // (VorGrid_ListMode.cpp)
    TColor CellBackColor(int row, int col) const;
    // Whether the position draws its bottom (top) grid line: group rules,
    // then the cell, then OnGetCellData.
    bool CellBottomLine(int row, int col);
    bool CellTopLine(int row, int col);
    // Millimetres; the twips value follows.
    void SetRTFLineSpace(double millimetres);
    TCellData &GetPaintCellData() { return m_paintCellData; }
    TCellData &GetLayoutCellData() { return m_layoutCellData; }

    // --- display text by value type (VorGrid_DisplayText.cpp)
    // The display form of a cell object's text. data: the override record to
    // consult; nil clears the paint record and lets OnGetCellData fill it for
    // the cell. Nothing happens for a nil cell.
    void FormatCellText(TCellInfo *cell, QString &text, const TCellData *data = nullptr);
    // The same for a position without a cell object, its attributes taken
    // from column (the sheet's column col when nil).
    void FormatListCellText(int row, int col, const TCellData *data, QString &text,
                            const TVorColumn *column = nullptr);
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
    // Longer than one character, starting with "=" but not with "==".
    static bool IsFormulaText(const QString &text);

    // --- events
    TGridEvent OnUpdateData, OnButtonClick, OnAfterEnterCell, OnAfterEdit, OnLeaveCell, OnChange,
        OnShowEditor;
    TGridBeforeEvent OnBeforeEnterCell;
    TTextEvent OnGetText, OnSetText, OnEditText;
    TChangeEvent OnRowVisibleChanged, OnColVisibleChanged, OnRowHeightChanged, OnColWidthChanged,
        OnRowMoved, OnColMoved, OnSorted;
    TSizeChangeEvent OnBeforeColumnWidthChange, OnBeforeRowHeightChange;
    TSaveProgressEvent OnSaveProgress, OnImportExportProgress;
    TOnCompareFunc OnSortCompareFunc;
    TFilterEvent OnBeforeFilter;
    TNotifyEvent OnFiltered, OnRichEditSelectionChange, OnLeftTopChange;
    TDrawCellColorEvent OnDrawCellColor;
    TGetAlignmentEvent OnGetAlignment;
    TGetReadOnlyEvent OnGetReadOnly;
    TGetCellDataEvent OnGetCellData;
    TOnEvaluate OnEvaluate;
    TRowTitleEvent OnClickRowTitle;
    TColumnTitleEvent OnClickColumnTitle;
    TGetPageBreakEvent OnGetPageBreak;
    TImportCellEvent OnImportCell;
    TExportCellEvent OnExportCell;

    // --- unit conversions (screen resolution; see platform/UnitConversions.h)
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

protected:
    friend class TCellInfo;
    friend class TVorColumn;
    friend class TVorColumnTitle;
    friend class TFormulaPass;

    // Raises UpdateCount for a scope and lowers it again on every way out.
    // Mode Lower only lowers; Unlock recalculates formulas when it reaches 0
    // (UnlockUpdate); End closes a BeginUpdate bracket (EndUpdate).
    class TUpdateGuard
    {
    public:
        enum Mode { Lower, Unlock, End };
        TUpdateGuard(TCustomVorGrid &grid, Mode mode);
        TUpdateGuard(const TUpdateGuard &) = delete;
        TUpdateGuard &operator=(const TUpdateGuard &) = delete;
        ~TUpdateGuard() noexcept(false);

    private:
        TCustomVorGrid &m_grid;
        Mode m_mode;
        int m_uncaught;
    };

    // Repaint requests; the painting code turns them into widget updates.
    void InvalidateCellSpan(int row, int col);
    void InvalidateRange(const TGridRange &range);
    // Until the painting code takes the damage, a long list collapses into
    // one whole-sheet repaint, so recorded damage never grows without bound.
    void LimitDamage();
    void InvalidateFromRow(int row);
    void InvalidateFromCol(int col);
    // Grows rect by 2 pixels (frames reach past a cell's edge) and invalidates
    // it inside the client area.
    void InvalidateRectInflated(const QRect &rect);
    void RepositionEmbeddedObjects() {}

    // Template stream steps (VorGrid_Template.cpp, VorGrid_TemplateHeader.cpp).
    bool LoadTemplate(const QByteArray &data, bool refuseWhileBound);
    void WriteTemplateHeader(ByteStream &out, bool withBodyRows);
    // Reads the header of a template of that format version, the stream at
    // the header's first byte; false when a count in it was damaged (a block
    // that simply ends, as older versions' blocks do, is no damage).
    bool ReadTemplateHeader(ByteStream &in, int version);
    bool ReadHeaderSettings(ByteStream &block, int version);
    void ReadTemplateChunks(ByteStream &in, int version, bool &whole);
    void WriteCellChunks(ByteStream &out, bool withBodyRows);
    void ReadCellChunk(int index, ByteStream &payload, int version);

    // Layout steps that the scrolling, page-break and painting code fill in;
    // geometry calls them where they belong in each change.
    void UpdateScrollBars() {}
    void UpdateLeftTop() {}
    void SetScrollPosition(int /*pos*/, int /*kind*/) {}
    void RefreshPageLines() {}
    void RedrawOldFocusCell() {}

    // Geometry helpers (VorGrid_Geometry.cpp, VorGrid_Settings.cpp, VorGrid_Units.cpp).
    void SetZoom(int percent);
    // Cell edges without the hidden rule; frozenRule keeps frozen rows and
    // columns at the title bars.
    QRect CellBounds(int row, int col, bool frozenRule) const;
    void ResetScrollOrigin();
    // The work of the outermost EndUpdate: deferred row layout, title bars,
    // one full repaint.
    void FinishUpdate();
    // Row positions from row down, the page height, scroll bars, left-top
    // cell and page lines after row heights changed.
    void LayOutRowsFrom(int row);
    void ApplyMargin(int &margin, int pixels, bool leftOrTop);
    void LayoutChanged();

    // Row records and columns with default sizes in the current unit.
    TGridRow DefaultRow() const;
    TVorColumn *NewDefaultColumn(int index);
    void RebuildRowRecords(int count);
    void AppendDefaultColumns(int count);
    void UpdatePageWidth();
    void UpdatePageHeight();
    void RenumberDataRows();
    // Cell-list size for rows x cols within the limits.
    static bool CountsFit(qint64 rows, qint64 cols);
    void ResizeCellList(int rows, int cols);
    // Format copy of the append and insert operations: the cell at (row, col)
    // takes template's look with an empty text; merges that cover it grow.
    void CopyCellFormat(TCellInfo *templ, int row, int col, bool alongRows,
                        std::vector<TCellInfo *> &grownMasters);
    void UnmarkGrownMasters(std::vector<TCellInfo *> &grownMasters);
    void SettleCurrentCellAfterDelete();
    // The current row (column) index after line `deleted` of the old count
    // went; answers whether the current cell must settle on its new place.
    static bool ShiftCurrentAfterDelete(int &current, int deleted, int newCount, int &currentIndex);
    void ClearContent(bool clearRows, bool clearCols);
    // One walk of the formula-cell list (VorGrid_Formulas.cpp).
    void RunFormulaPass();

    // Fields in the order the sheet declares them (see the .cpp files for who
    // writes which).
    bool m_autoFitting = false;
    mutable QRecursiveMutex m_columnPushLock;
    mutable QRecursiveMutex m_paintLock;
    mutable QRecursiveMutex m_richEditLock;
    mutable QRecursiveMutex m_cellLock;
    int m_sortIndicatorCol = -1;
    quint8 m_sortDirection = 1;
    bool m_dataRowsNumbered = false;
    bool m_notShownYet = true;
    int m_rows = 0;
    int m_cols = 0;
    int m_leftMargin = 30;
    int m_topMargin = 30;
    int m_rightMargin = 30;
    int m_bottomMargin = 30;
    int m_currentIndex = -1;
    std::vector<TGridRow> m_rowRecords;
    std::vector<TGridRow> m_zoomedRows;
    std::vector<QPoint> m_zoomedCols;
    int m_currentRow = -1;
    int m_currentCol = -1;
    bool m_suppressScrollSync = false;
    TColor m_backColor = clAppWorkSpace;
    TColor m_lineColor = clSilver;
    TGridRange m_selection;
    int m_mouseDownRow = -1;
    int m_mouseDownCol = -1;
    int m_hintCellRow = -1;
    int m_hintCellCol = -1;
    TBorderStyle m_borderStyle = bsSingle;
    TScrollStyle m_scrollBars = ssBoth;
    TCellList m_cellList;
    int m_originX = 10;
    int m_originY = 10;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_topSpace = 10;
    int m_leftSpace = 10;
    int m_rightSpace = 10;
    int m_bottomSpace = 10;
    TGridType m_gridType = gtInvoice;
    bool m_editorMode = false;
    int m_focusCellIndex = -1;
    TColor m_shadowColor = clBlack;
    TTypedObjList<TCellInfo> m_mergeList;
    int m_topRow = 0;
    int m_leftCol = 0;
    int m_bottomRow = 0;
    int m_rightCol = 0;
    TObjList m_oleObjects;
    TObjList m_embeddedControls;
    TObjList m_charts;
    std::unique_ptr<TNameList> m_cellNames;
    int m_resizeColOnRow = 0;
    int m_resizeRowOnCol = 0;
    int m_fixRowCount = 0;
    int m_fixColCount = 0;
    TVorGridOptions m_options = DefaultVorGridOptions;
    int m_updateCount = 0;
    int m_titleWidth = 40;
    int m_titleHeight = 20;
    TTypedObjList<TCellInfo> m_formulaCells;
    TTypedObjList<TCellInfo> m_formulaStack;
    QStringList m_columnTitles;
    TAlignment m_columnTitleAlign = taCenter;
    FontData m_columnTitleFont;
    bool m_sorted = false;
    int m_sortBeginRow = 0;
    int m_sortEndRow = -1;
    TTypedObjList<TVorColumn> m_columnList;
    int m_filterBeginRow = 0;
    int m_filterEndRow = -1;
    bool m_showPagesLine = false;
    TObjList m_pageRects;
    int m_defaultColWidth = 60;
    int m_defaultRowHeight = 18;
    int m_titleRows = 0;
    int m_footerRows = 0;
    double m_rtfLineSpace = 0; // millimetres
    bool m_showGroupFooter = true;
    std::unique_ptr<Picture> m_backGround;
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
    TColor m_titleColor = clBtnFace;
    bool m_tileBackGround = false;
    TColor m_focusColor = 0xCAB2A9;
    quint8 m_focusRed = 0xA9;
    quint8 m_focusGreen = 0xB2;
    quint8 m_focusBlue = 0xCA;
    bool m_lockBackGround = true;
    bool m_horzScrollTracking = false;
    bool m_vertScrollTracking = false;
    TMoveDirectory m_moveDirEnter = mdBottom;
    QString m_about;
    TColor m_titleLineColor = clGray;
    TUnitType m_unitType = utPixel;
    std::unique_ptr<TNameList> m_columnNames;
    int m_zoomPercent = 100;
    TCellData m_paintCellData;
    TCellData m_layoutCellData;
    bool m_deferredRowLayout = false;
    double m_leftMarginUnits = 30;
    double m_rightMarginUnits = 30;
    double m_topMarginUnits = 30;
    double m_bottomMarginUnits = 30;
    bool m_loading = false;
    FontData m_font;
    TColor m_color = clWhite;
    bool m_showHint = true;
    bool m_tabStop = true;
    bool m_designMode = false;
    bool m_columnsSetByUser = false;
    int m_rtfLineSpaceTwips = 0;
    QRect m_rowTitleBarRect;
    QRect m_columnTitleBarRect;

    // Template stream state. RowStored marks the rows that a template's
    // header gave a height, only while the header is read.
    std::vector<bool> m_rowStored;
    QByteArray m_storedTemplate;
    TTemplateChunkHooks m_templateChunkHooks;
    bool m_ctl3D = true;
    // Kept for the grouping services, which own the grouped state; the
    // grouped area's rows, inclusive (-1: none).
    bool m_isGrouped = false;
    int m_groupFirstRow = -1;
    int m_groupLastRow = -1;

    // Rich-edit controls for cell-text conversion (at most 3 kept).
    struct TPooledRichEdit
    {
        std::unique_ptr<ICellRichEdit> Control;
        bool Busy = false;
    };
    std::vector<TPooledRichEdit> m_cellTextRichEditPool;

    std::unique_ptr<TGridDataSeam> m_dataSeam;
    TGridDamage m_damage;
    int m_formulaPassCount = 0;
    // Created on first use (GetExpression).
    std::unique_ptr<TCalcExpression> m_expression;
    // The recalculation under way (it lives on the stack of its caller); nil
    // between recalculations.
    TFormulaPass *m_formulaPass = nullptr;
    bool m_destroying = false;
};

// The published form of the sheet: adds no behaviour.
class TVorGrid : public TCustomVorGrid
{
public:
    explicit TVorGrid(QWidget *parent = nullptr);

    // Every column title caption in column order; empty when all are empty.
    QStringList GetColumnTitles();
};
