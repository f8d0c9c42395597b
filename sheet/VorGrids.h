#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "model/SheetModel.h"
#include "render/CellPainter.h"
#include "sheet/BackBuffer.h"
#include "sheet/RepaintRecord.h"

class ByteStream;
class Canvas;
class MemoryStream;

// The sheet control. Its data lives in a sheet model (model/SheetModel.h)
// that it owns and shows; the control keeps what only a control has: the
// current cell, the selection, the in-place editor, the scroll position and
// the title bars, and it turns the model's damage into widget updates
// through its repaint record. The Parts' names of the sheet are kept here as
// short forwarders to the model.
//
// Usable without ever being shown: "the window exists" means constructed and
// not being destroyed.
//
// Files: VorGrid.cpp (life, the view the model asks, current cell and
// selection, repaints), VorGrid_Geometry.cpp (client rectangles, frozen
// bands, title bars), VorGrid_Template.cpp (the template stream and the
// "GridCells" property).
class TCustomVorGrid : public QWidget, private TSheetView
{
public:
    static constexpr int MaxRows = TSheetModel::MaxRows;
    static constexpr int MaxCols = TSheetModel::MaxCols;
    static constexpr qint64 MaxCells = TSheetModel::MaxCells;

    explicit TCustomVorGrid(QWidget *parent = nullptr);
    ~TCustomVorGrid() override;

    TSheetModel &Model() { return *m_model; }
    const TSheetModel &Model() const { return *m_model; }
    // Every repaint of the control goes through it; listeners see each one.
    TRepaintRecord &RepaintRecord() { return m_repaints; }

    // --- lifecycle and emptying
    bool WindowExists() const { return !m_destroying && m_model->Alive(); }
    void ClearGrid() { m_model->ClearGrid(); }
    void ClearColumns() { m_model->ClearColumns(); }
    void ClearRows() { m_model->ClearRows(); }
    void FreeAllCells() { m_model->FreeAllCells(); }
    void ResetCurrentCell();

    // --- rows and columns
    int GetRows() const { return m_model->GetRows(); }
    void SetRows(int value) { m_model->SetRows(value); }
    int GetCols() const { return m_model->GetCols(); }
    void SetCols(int value) { m_model->SetCols(value); }
    void ChangeRowCount(int value) { m_model->ChangeRowCount(value); }
    void InitRows(int value) { m_model->InitRows(value); }
    void InitColumns(int value) { m_model->InitColumns(value); }
    void AppendRows(int count, bool copyFormat) { m_model->AppendRows(count, copyFormat); }
    void AppendCols(int count, bool copyFormat) { m_model->AppendCols(count, copyFormat); }
    void InsertRows(int row, int count, bool copyFormat) { m_model->InsertRows(row, count, copyFormat); }
    void InsertCols(int col, int count) { m_model->InsertCols(col, count); }
    void DeleteRow(int row) { m_model->DeleteRow(row); }
    void DeleteCol(int col) { m_model->DeleteCol(col); }
    int IndexToRow(int index) const { return m_model->IndexToRow(index); }
    int IndexToCol(int index) const { return m_model->IndexToCol(index); }
    bool IsInvalidRow(int row) const { return m_model->IsInvalidRow(row); }
    bool IsInvalidCol(int col) const { return m_model->IsInvalidCol(col); }
    bool IsInvalidCell(int row, int col) const { return m_model->IsInvalidCell(row, col); }
    int CellIndex(int row, int col) const { return m_model->CellIndex(row, col); }
    void RecalcPositions(TAxisKind axis, int from) { m_model->RecalcPositions(axis, from); }
    void RecalcPositions() { m_model->RecalcPositions(); }

    // --- current cell and selection
    // The current row (column), -1 without one.
    int GetRow() const { return m_currentRow; }
    int GetCol() const { return m_currentCol; }
    // The current row (column) derived from CurrentIndex; -1 without one.
    int RowOfCurrentIndex() const { return m_model->IndexToRow(m_currentIndex); }
    int ColOfCurrentIndex() const { return m_model->IndexToCol(m_currentIndex); }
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
    void HideEditor() override;

    // --- cells
    const TCellList &GetCellList() const { return m_model->GetCellList(); }
    TCellInfo *GetCell(int row, int col) const { return m_model->GetCell(row, col); }
    TCellInfo *EnsureCell(int row, int col) { return m_model->EnsureCell(row, col); }
    TCellInfo *CellByName(const QString &name) const { return m_model->CellByName(name); }
    TCellType DefaultCellType(int row, int col) const { return m_model->DefaultCellType(row, col); }
    TAlignment DefaultHorAlignment(int row, int col) const { return m_model->DefaultHorAlignment(row, col); }
    TVorColumn *GetColumn(int index) const { return m_model->GetColumn(index); }
    int GetColumnCount() const { return m_model->GetColumnCount(); }
    TGridRow GetRowRecord(int row) const { return m_model->GetRowRecord(row); }
    TRowInfo *GetRowInfo(int row) { return m_model->GetRowInfo(row); }

    // --- update bracket
    void BeginUpdate() { m_model->BeginUpdate(); }
    void EndUpdate() { m_model->EndUpdate(); }
    void UnlockUpdate() { m_model->UnlockUpdate(); }
    void EndUpdateNoRecalc() { m_model->EndUpdateNoRecalc(); }
    int GetUpdateCount() const { return m_model->GetUpdateCount(); }
    bool GetDeferredRowLayout() const { return m_model->GetDeferredRowLayout(); }
    void RecalcFormulas(bool force) { m_model->RecalcFormulas(force); }
    int GetFormulaPassCount() const { return m_model->Formulas().PassCount(); }

    // --- repaint requests
    void InvalidateGrid() { m_model->InvalidateGrid(); }
    void InvalidateColumnTitleBar() { m_model->InvalidateColumnTitleBar(); }
    // Invalidates rect (client pixels) cut to the client area; false when
    // nothing of it lies inside. The sheet paints every pixel itself, so
    // erase changes nothing here.
    bool InvalidateClientRect(const QRect &rect, bool erase = false);

    // --- formula and merge lists
    void AddFormulaCell(TCellInfo *cell) { m_model->Formulas().Add(cell); }
    void RemoveFormulaCell(TCellInfo *cell) { m_model->Formulas().Remove(cell); }
    const TTypedObjList<TCellInfo> &GetFormulaCells() const { return m_model->Formulas().Cells(); }
    const TTypedObjList<TCellInfo> &GetFormulaStack() const { return m_model->Formulas().Stack(); }
    TCalcExpression &GetExpression() { return m_model->Formulas().Expression(); }
    void ShiftFormulaReferences(int start, int count, TReferenceShift shift, bool clampOnly, bool recalc)
    {
        m_model->Formulas().ShiftReferences(shift, start, count, clampOnly, recalc);
    }
    void AddMergedCell(TCellInfo *cell) { m_model->Merges().Add(cell); }
    void RemoveMergedCell(TCellInfo *cell) { m_model->Merges().Remove(cell); }
    const TTypedObjList<TCellInfo> &GetMergeList() const { return m_model->Merges().Masters(); }
    void ClearMergeMarks() { m_model->Merges().ClearMarks(); }
    void RefreshMerges() { m_model->Merges().Refresh(); }
    void SplitMergesAtCols(int start, int count) { m_model->Merges().SplitAt(TAxisKind::Cols, start, count); }
    void SplitMergesAtRows(int start, int count) { m_model->Merges().SplitAt(TAxisKind::Rows, start, count); }
    // Merges the range; a selection grows over the new merge, and a current
    // cell it leaves moves to its top-left cell.
    void MergeCells(int top, int left, int bottom, int right);
    void MergeSelection();
    TGridRange ExpandRangeByMerges(int row1, int col1, int row2, int col2) const
    {
        return m_model->ExpandRangeByMerges(row1, col1, row2, col2);
    }

    // --- rich-text controls, data binding, messages, loading state
    static void SetCellRichEditFactory(TCellRichEditFactory factory)
    {
        TSheetModel::SetCellRichEditFactory(std::move(factory));
    }
    void WithCellTextRichEdit(const std::function<void(ICellRichEdit *)> &fn) { m_model->WithCellTextRichEdit(fn); }
    TGridDataSeam &DataSeam() const { return m_model->DataSeam(); }
    void SetDataSeam(std::unique_ptr<TGridDataSeam> seam) { m_model->SetDataSeam(std::move(seam)); }
    bool GetGrouped() const { return m_model->GetGrouped(); }
    bool GetDataRowsNumbered() const { return m_model->GetDataRowsNumbered(); }
    void SetDataRowsNumbered(bool value) { m_model->SetDataRowsNumbered(value); }
    bool GetColumnsSetByUser() const { return m_model->GetColumnsSetByUser(); }
    void SetColumnsSetByUser(bool value) { m_model->SetColumnsSetByUser(value); }
    int GridMessageBox(const QString &text, const QString &caption, int flags)
    {
        return m_model->GridMessageBox(text, caption, flags);
    }
    bool GetLoading() const { return m_model->GetLoading(); }
    void SetLoading(bool loading) { m_model->SetLoading(loading); }
    bool GetDesignMode() const { return m_model->GetDesignMode(); }
    void SetDesignMode(bool value) { m_model->SetDesignMode(value); }

    // --- template stream (VorGrid_Template.cpp, stream/Template.h)
    QByteArray SaveToBytes(bool compress = true, bool withBodyRows = true);
    void SaveToStream(ByteStream &target, bool compress = true, bool withBodyRows = true);
    bool LoadFromBytes(const QByteArray &data);
    bool LoadFromStream(ByteStream &source);
    void SaveToFile(const QString &fileName, bool withBodyRows = true);
    bool LoadFromFile(const QString &fileName);
    // The "GridCells" form property: written compressed, without the body
    // rows while a dataset with records feeds the sheet; read data is kept
    // until Loaded() applies it (with the data binding set aside, errors
    // swallowed).
    QByteArray WriteGridCells();
    void ReadGridCells(const QByteArray &data) { m_storedTemplate = data; }
    bool HasStoredTemplate() const { return !m_storedTemplate.isEmpty(); }
    void Loaded();
    bool CellNeedsSaving(TCellInfo *cell, int row, int col) const;
    TTemplateChunkHooks &GetTemplateChunkHooks() { return m_model->GetTemplateChunkHooks(); }
    void WriteListCellRecord(int row, int col, MemoryStream &stream);

    // The model's invariants and the control's own (current index).
    QStringList CheckConsistency() const;

    // --- settings
    int GetDefaultRowHeight() const { return m_model->GetDefaultRowHeight(); }
    void SetDefaultRowHeight(int pixels) { m_model->SetDefaultRowHeight(pixels); }
    int GetDefaultColWidth() const { return m_model->GetDefaultColWidth(); }
    void SetDefaultColWidth(int pixels) { m_model->SetDefaultColWidth(pixels); }
    int GetFixRowCount() const { return m_model->GetFixRowCount(); }
    int GetFixColCount() const { return m_model->GetFixColCount(); }
    void SetFixRowCount(int value) { m_model->SetFixRowCount(value); }
    void SetFixColCount(int value) { m_model->SetFixColCount(value); }
    TGridType GetGridType() const { return m_model->GetGridType(); }
    void SetGridType(TGridType value) { m_model->SetGridType(value); }
    TUnitType GetUnitType() const { return m_model->GetUnitType(); }
    void SetUnitType(TUnitType value) { m_model->SetUnitType(value); }
    int GetLeftMargin() const { return m_model->GetLeftMargin(); }
    int GetTopMargin() const { return m_model->GetTopMargin(); }
    int GetRightMargin() const { return m_model->GetRightMargin(); }
    int GetBottomMargin() const { return m_model->GetBottomMargin(); }
    void SetLeftMargin(int pixels) { m_model->SetLeftMargin(pixels); }
    void SetTopMargin(int pixels) { m_model->SetTopMargin(pixels); }
    void SetRightMargin(int pixels) { m_model->SetRightMargin(pixels); }
    void SetBottomMargin(int pixels) { m_model->SetBottomMargin(pixels); }
    double GetLeftMarginUnits() const { return m_model->GetLeftMarginUnits(); }
    double GetTopMarginUnits() const { return m_model->GetTopMarginUnits(); }
    double GetRightMarginUnits() const { return m_model->GetRightMarginUnits(); }
    double GetBottomMarginUnits() const { return m_model->GetBottomMarginUnits(); }
    void SetLeftMarginUnits(double value) { m_model->SetLeftMarginUnits(value); }
    void SetTopMarginUnits(double value) { m_model->SetTopMarginUnits(value); }
    void SetRightMarginUnits(double value) { m_model->SetRightMarginUnits(value); }
    void SetBottomMarginUnits(double value) { m_model->SetBottomMarginUnits(value); }
    int GetLeftSpace() const { return m_model->GetLeftSpace(); }
    int GetTopSpace() const { return m_model->GetTopSpace(); }
    int GetRightSpace() const { return m_model->GetRightSpace(); }
    int GetBottomSpace() const { return m_model->GetBottomSpace(); }
    void SetLeftSpace(int pixels) { m_model->SetLeftSpace(pixels); }
    void SetTopSpace(int pixels) { m_model->SetTopSpace(pixels); }
    void SetRightSpace(int pixels) { m_model->SetRightSpace(pixels); }
    void SetBottomSpace(int pixels) { m_model->SetBottomSpace(pixels); }
    int GetTitleWidth() const { return m_model->GetTitleWidth(); }
    int GetTitleHeight() const { return m_model->GetTitleHeight(); }
    void SetTitleWidth(int pixels) { m_model->SetTitleWidth(pixels); }
    void SetTitleHeight(int pixels) { m_model->SetTitleHeight(pixels); }
    void ApplyTitleSizes() { m_model->ApplyTitleSizes(); }
    int GetResizeColOnRow() const { return m_model->GetResizeColOnRow(); }
    int GetResizeRowOnCol() const { return m_model->GetResizeRowOnCol(); }
    void SetResizeColOnRow(int value) { m_model->SetResizeColOnRow(value); }
    void SetResizeRowOnCol(int value) { m_model->SetResizeRowOnCol(value); }
    TScrollStyle GetScrollBars() const { return m_model->GetScrollBars(); }
    TBorderStyle GetBorderStyle() const { return m_model->GetBorderStyle(); }
    void SetBorderStyle(TBorderStyle value) { m_model->SetBorderStyle(value); }
    bool GetCtl3D() const { return m_model->GetCtl3D(); }
    void SetCtl3D(bool value) { m_model->SetCtl3D(value); }
    bool GetHorzScrollTracking() const { return m_model->GetHorzScrollTracking(); }
    bool GetVertScrollTracking() const { return m_model->GetVertScrollTracking(); }
    void SetHorzScrollTracking(bool value) { m_model->SetHorzScrollTracking(value); }
    void SetVertScrollTracking(bool value) { m_model->SetVertScrollTracking(value); }
    TVorGridOptions GetOptions() const { return m_model->GetOptions(); }
    bool HasOption(TVorGridOption option) const { return m_model->HasOption(option); }
    void SetOptions(TVorGridOptions value) { m_model->SetOptions(value); }
    TMoveDirectory GetMoveDirEnter() const { return m_model->GetMoveDirEnter(); }
    void SetMoveDirEnter(TMoveDirectory value) { m_model->SetMoveDirEnter(value); }
    TColor GetBackColor() const { return m_model->GetBackColor(); }
    void SetBackColor(TColor color) { m_model->SetBackColor(color); }
    TColor GetLineColor() const { return m_model->GetLineColor(); }
    void SetLineColor(TColor color) { m_model->SetLineColor(color); }
    TColor GetShadowColor() const { return m_model->GetShadowColor(); }
    void SetShadowColor(TColor color) { m_model->SetShadowColor(color); }
    TColor GetTitleColor() const { return m_model->GetTitleColor(); }
    void SetTitleColor(TColor color) { m_model->SetTitleColor(color); }
    TColor GetTitleLineColor() const { return m_model->GetTitleLineColor(); }
    void SetTitleLineColor(TColor color) { m_model->SetTitleLineColor(color); }
    TColor GetFocusColor() const { return m_model->GetFocusColor(); }
    void SetFocusColor(TColor color) { m_model->SetFocusColor(color); }
    quint8 GetFocusRed() const { return m_model->GetFocusRed(); }
    quint8 GetFocusGreen() const { return m_model->GetFocusGreen(); }
    quint8 GetFocusBlue() const { return m_model->GetFocusBlue(); }
    TColor GetColor() const { return m_model->GetColor(); }
    void SetColor(TColor color) { m_model->SetColor(color); }
    const FontData &GetFont() const { return m_model->GetFont(); }
    void SetFont(const FontData &font) { m_model->SetFont(font); }
    Picture &GetBackGround() const { return m_model->GetBackGround(); }
    bool GetTileBackGround() const { return m_model->GetTileBackGround(); }
    void SetTileBackGround(bool value) { m_model->SetTileBackGround(value); }
    bool GetLockBackGround() const { return m_model->GetLockBackGround(); }
    void SetLockBackGround(bool value) { m_model->SetLockBackGround(value); }
    TAlignment GetColumnTitleAlign() const { return m_model->GetColumnTitleAlign(); }
    void SetColumnTitleAlign(TAlignment value) { m_model->SetColumnTitleAlign(value); }
    const FontData &GetColumnTitleFont() const { return m_model->GetColumnTitleFont(); }
    void SetColumnTitleFont(const FontData &font) { m_model->SetColumnTitleFont(font); }
    QString GetCurrencySymbol() const { return m_model->GetCurrencySymbol(); }
    void SetCurrencySymbol(const QString &symbol) { m_model->SetCurrencySymbol(symbol); }
    TColor GetCurrencyDecimalSeparatorColor() const { return m_model->GetCurrencyDecimalSeparatorColor(); }
    void SetCurrencyDecimalSeparatorColor(TColor color) { m_model->SetCurrencyDecimalSeparatorColor(color); }
    TColor GetCurrencyThousandSeparatorColor() const { return m_model->GetCurrencyThousandSeparatorColor(); }
    void SetCurrencyThousandSeparatorColor(TColor color) { m_model->SetCurrencyThousandSeparatorColor(color); }
    TColor GetCurrencySeparatorColor() const { return m_model->GetCurrencySeparatorColor(); }
    void SetCurrencySeparatorColor(TColor color) { m_model->SetCurrencySeparatorColor(color); }
    int GetCurrencyCellWidth() const { return m_model->GetCurrencyCellWidth(); }
    void SetCurrencyCellWidth(int value) { m_model->SetCurrencyCellWidth(value); }
    int GetCurrencyDigits() const { return m_model->GetCurrencyDigits(); }
    void SetCurrencyDigits(int value) { m_model->SetCurrencyDigits(value); }
    double GetRTFLineSpace() const { return m_model->GetRTFLineSpace(); }
    int GetRTFLineSpaceTwips() const { return m_model->GetRTFLineSpaceTwips(); }
    void SetRTFLineSpace(double millimetres) { m_model->SetRTFLineSpace(millimetres); }
    int GetTitleRows() const { return m_model->GetTitleRows(); }
    int GetFooterRows() const { return m_model->GetFooterRows(); }
    void SetTitleRows(int value) { m_model->SetTitleRows(value); }
    void SetFooterRows(int value) { m_model->SetFooterRows(value); }
    bool GetShowGroupFooter() const { return m_model->GetShowGroupFooter(); }
    bool GetShowPagesLine() const { return m_model->GetShowPagesLine(); }
    bool GetAutoShowBlobField() const { return m_model->GetAutoShowBlobField(); }
    bool GetIncludeHiddenData() const { return m_model->GetIncludeHiddenData(); }
    void SetIncludeHiddenData(bool value) { m_model->SetIncludeHiddenData(value); }
    bool GetExportHiddenRow() const { return m_model->GetExportHiddenRow(); }
    bool GetExportHiddenCol() const { return m_model->GetExportHiddenCol(); }
    int GetSortBeginRow() const { return m_model->GetSortBeginRow(); }
    int GetSortEndRow() const { return m_model->GetSortEndRow(); }
    int GetFilterBeginRow() const { return m_model->GetFilterBeginRow(); }
    int GetFilterEndRow() const { return m_model->GetFilterEndRow(); }
    int GetSortIndicatorCol() const { return m_model->GetSortIndicatorCol(); }
    void SetSortIndicatorCol(int col) { m_model->SetSortIndicatorCol(col); }
    int GetSortDirection() const { return m_model->GetSortDirection(); }
    QString GetAbout() const { return m_about; }
    void SetAbout(const QString &) {}
    QString GetVersion() const { return m_model->GetVersion(); }
    void SetVersion(const QString &) {}
    bool GetShowHint() const { return m_model->GetShowHint(); }
    void SetShowHint(bool value) { m_model->SetShowHint(value); }
    bool GetTabStop() const { return m_model->GetTabStop(); }
    int GetPageWidth() const { return m_model->GetPageWidth(); }
    int GetPageHeight() const { return m_model->GetPageHeight(); }
    int GetZoomPercent() const { return m_model->GetZoomPercent(); }
    int ShadowWidth() const { return m_model->ShadowWidth(); }

    // --- geometry. Screen pixels. Sheet offsets count from the top (left)
    // edge of row (column) 0 without margins; client rectangles add the page
    // margin and the scroll origin and exclude their right and bottom edges.
    int RowHeight(int row) const { return m_model->RowHeight(row); }
    double RowHeightUnits(int row) const { return m_model->RowHeightUnits(row); }
    int RowBottom(int row) const { return m_model->RowBottom(row); }
    int ColWidth(int col) const { return m_model->ColWidth(col); }
    double ColWidthUnits(int col) const { return m_model->ColWidthUnits(col); }
    int ColRight(int col) const { return m_model->ColRight(col); }
    int TotalRowHeight() const { return m_model->TotalRowHeight(); }
    int TotalColWidth() const { return m_model->TotalColWidth(); }
    bool IsRowVisible(int row) const { return m_model->IsRowVisible(row); }
    bool IsColVisible(int col) const { return m_model->IsColVisible(col); }
    int RowAtOffset(int y) const { return m_model->RowAtOffset(y); }
    int ColAtOffset(int x) const { return m_model->ColAtOffset(x); }
    int FrozenRowCount() const { return m_model->FrozenRowCount(); }
    int FrozenColCount() const { return m_model->FrozenColCount(); }
    bool HasFrozenRows() const { return FrozenRowCount() > 0; }
    bool HasFrozenCols() const { return FrozenColCount() > 0; }
    int ScrollAreaLeft() const;
    int ScrollAreaTop() const;
    int FrozenAreaRight() const;
    int FrozenAreaBottom() const;
    // Client rectangle of one cell; empty for a hidden row or column or a
    // position outside the sheet. Frozen rows and columns stay under the
    // title bars.
    QRect CellRect(int row, int col) const;
    // The same at the scroll origin for every row and column.
    QRect UnscrolledCellRect(int row, int col) const;
    QRect CellRectForPrint(int row, int col) const { return m_model->CellRectForPrint(row, col); }
    // The cell's whole merged span as it shows (a covered cell answers its
    // master's; frozen bands cut it); the plain cell rectangle without a cell
    // object; empty outside the sheet.
    QRect CellSpanRect(int row, int col) const override;
    int VisibleMergeTopEdge(int row) const { return m_model->VisibleMergeTopEdge(row); }
    int VisibleMergeLeftEdge(int col) const { return m_model->VisibleMergeLeftEdge(col); }
    void Zoom(int percent) { m_model->Zoom(percent); }
    int ZoomedTotalHeight() const { return m_model->ZoomedTotalHeight(); }
    int ZoomedTotalWidth() const { return m_model->ZoomedTotalWidth(); }
    int ZoomedTitleHeight() const { return m_model->ZoomedTitleHeight(); }
    void UpdatePageExtent() { m_model->UpdatePageExtent(); }
    void RecalcColLayout(int fromCol) { m_model->RecalcColLayout(fromCol); }
    // Places the two title bars (client pixels; empty for gtInvoice).
    void LayoutTitlePanels();
    QRect GetRowTitleBarRect() const { return m_rowTitleBarRect; }
    QRect GetColumnTitleBarRect() const { return m_columnTitleBarRect; }
    // The scroll origin: client offset of the page's top-left corner (which
    // already holds the space around the page or the title bar).
    int GetOriginX() const { return m_originX; }
    int GetOriginY() const { return m_originY; }

    // --- unit-aware sizes
    void SetRowHeight(int row, int pixels) { m_model->SetRowHeight(row, pixels); }
    void SetRowHeightInUnits(int row, double value) { m_model->SetRowHeightInUnits(row, value); }
    void ApplyRowHeight(int row, int pixels) { m_model->ApplyRowHeight(row, pixels); }
    void SetColWidth(int col, int pixels) { m_model->SetColWidth(col, pixels); }
    void SetColWidthInUnits(int col, double value) { m_model->SetColWidthInUnits(col, value); }
    int MMToPixelsX(double mm) const { return m_model->MMToPixelsX(mm); }
    int MMToPixelsY(double mm) const { return m_model->MMToPixelsY(mm); }
    int InchToPixelsX(double inches) const { return m_model->InchToPixelsX(inches); }
    int InchToPixelsY(double inches) const { return m_model->InchToPixelsY(inches); }
    double PixelsToMMX(int pixels) const { return m_model->PixelsToMMX(pixels); }
    double PixelsToMMY(int pixels) const { return m_model->PixelsToMMY(pixels); }
    double PixelsToInchX(int pixels) const { return m_model->PixelsToInchX(pixels); }
    double PixelsToInchY(int pixels) const { return m_model->PixelsToInchY(pixels); }
    double PixelsToUnitsX(int pixels) const { return m_model->PixelsToUnitsX(pixels); }
    double PixelsToUnitsY(int pixels) const { return m_model->PixelsToUnitsY(pixels); }
    int UnitsToPixelsX(double units) const { return m_model->UnitsToPixelsX(units); }
    int UnitsToPixelsY(double units) const { return m_model->UnitsToPixelsY(units); }

    // --- attributes of any position, with or without a cell object
    TColor CellBackColor(int row, int col) const { return m_model->CellBackColor(row, col); }
    bool CellBottomLine(int row, int col) { return m_model->CellBottomLine(row, col); }
    bool CellTopLine(int row, int col) { return m_model->CellTopLine(row, col); }
    TCellData &GetPaintCellData() { return m_model->GetPaintCellData(); }
    TCellData &GetLayoutCellData() { return m_model->GetLayoutCellData(); }

    // --- display text by value type
    void FormatCellText(TCellInfo *cell, QString &text, const TCellData *data = nullptr)
    {
        m_model->FormatCellText(cell, text, data);
    }
    void FormatListCellText(int row, int col, const TCellData *data, QString &text, const TVorColumn *column = nullptr)
    {
        m_model->FormatListCellText(row, col, data, text, column);
    }
    void StripThousandSeparators(TCellInfo *cell, QString &text) { m_model->StripThousandSeparators(cell, text); }
    static void MaskText(quint8 passwordChar, QString &text) { TSheetModel::MaskText(passwordChar, text); }
    static void MaskPasswordText(const TVorColumn *column, QString &text)
    {
        TSheetModel::MaskPasswordText(column, text);
    }
    void GetCellTextAt(int row, int col, QString &text) { m_model->GetCellTextAt(row, col, text); }
    static bool IsFormulaText(const QString &text) { return TSheetModel::IsFormulaText(text); }

private:
    // The model, then the events that live in it, bound by name.
    std::unique_ptr<TSheetModel> m_model;

public:
    // --- events (the model's, under the control's names)
    TGridEvent &OnUpdateData, &OnButtonClick, &OnAfterEnterCell, &OnAfterEdit, &OnLeaveCell, &OnChange, &OnShowEditor;
    TGridBeforeEvent &OnBeforeEnterCell;
    TTextEvent &OnGetText, &OnSetText, &OnEditText;
    TChangeEvent &OnRowVisibleChanged, &OnColVisibleChanged, &OnRowHeightChanged, &OnColWidthChanged, &OnRowMoved,
        &OnColMoved, &OnSorted;
    TSizeChangeEvent &OnBeforeColumnWidthChange, &OnBeforeRowHeightChange;
    TSaveProgressEvent &OnSaveProgress, &OnImportExportProgress;
    TOnCompareFunc &OnSortCompareFunc;
    TFilterEvent &OnBeforeFilter;
    TNotifyEvent &OnFiltered, &OnRichEditSelectionChange, &OnLeftTopChange;
    TDrawCellColorEvent &OnDrawCellColor;
    TGetAlignmentEvent &OnGetAlignment;
    TGetReadOnlyEvent &OnGetReadOnly;
    TGetCellDataEvent &OnGetCellData;
    TOnEvaluate &OnEvaluate;
    TRowTitleEvent &OnClickRowTitle;
    TColumnTitleEvent &OnClickColumnTitle;
    TGetPageBreakEvent &OnGetPageBreak;
    TImportCellEvent &OnImportCell;
    TExportCellEvent &OnExportCell;

protected:
    // The editing code opens and closes the in-place editor.
    void SetEditorMode(bool on) { m_editorMode = on; }
    // The scrolling code moves the page (client offset of its top-left
    // corner) and the first scrolling row and column in view.
    void SetScrollState(int originX, int originY, int topRow, int leftCol)
    {
        m_originX = originX;
        m_originY = originY;
        m_topRow = topRow;
        m_leftCol = leftCol;
    }

private:
    // --- what the model asks of its view (TSheetView)
    int CurrentRow() const override { return m_currentRow; }
    int CurrentCol() const override { return m_currentCol; }
    TGridRange Selection() const override { return m_selection; }
    bool EditorMode() const override { return m_editorMode; }
    void RedrawOldFocusCell() override {}
    int TopRow() const override { return m_topRow; }
    int LeftCol() const override { return m_leftCol; }
    QWidget *DialogParent() override { return this; }
    // --- what the model reports
    void SheetDamaged(const TSheetDamage &damage) override;
    void LinesInserted(TAxisKind axis, int first, int count) override;
    void LinesRemoved(TAxisKind axis, int first, int count) override;
    void CellsCleared() override;
    void LayoutChanged(TLayoutChange change) override;
    void OptionsChanged(TVorGridOptions before, TVorGridOptions after) override;

    // The client rectangle of one piece of damage, cut to the client area.
    QRect DamageRect(const TSheetDamage &damage) const;
    // Cell edges without the hidden rule; frozenRule keeps frozen rows and
    // columns at the title bars.
    QRect CellBounds(int row, int col, bool frozenRule) const;
    void ResetScrollOrigin();
    // The current row (column) after line `deleted` went; answers whether
    // the current cell must settle on its new place.
    bool ShiftCurrentAfterDelete(int &current, int deleted, int newCount);

    TRepaintRecord m_repaints;
    int m_currentRow = -1;
    int m_currentCol = -1;
    int m_currentIndex = -1;
    TGridRange m_selection;
    bool m_editorMode = false;
    // Scroll state: the first scrolling row and column in view, and the
    // client offset of the page.
    int m_topRow = 0;
    int m_leftCol = 0;
    int m_originX = 10;
    int m_originY = 10;
    QRect m_rowTitleBarRect;
    QRect m_columnTitleBarRect;
    QString m_about;
    // The "GridCells" property read but not yet applied (Loaded).
    QByteArray m_storedTemplate;
    bool m_destroying = false;

    // --- painting (VorGrid_Paint.cpp): the back buffer, the cell loop and
    // drawing on the control outside a paint event
public:
    TDrawCellEvent &OnDrawCell = m_model->Events().OnDrawCell;
    TDrawGridEvent &OnDrawGridBackground = m_model->Events().OnDrawGridBackground;
    TDrawGridEvent &OnDrawGridForeground = m_model->Events().OnDrawGridForeground;

    // The off-screen image of the client area that paint events show.
    const QImage &BackBuffer() const;
    // Brings the back buffer up to date in region (client pixels; all of it
    // by default) without showing it. Nothing while the update bracket is open.
    void PaintBackBuffer(const QRegion &region);
    void PaintBackBuffer();
    // Paints the cells in view that meet the canvas's clip box, band by band
    // (scrolling area, frozen rows, frozen columns, their corner). Canvas
    // pixels are client pixels less the offsets. False when a painter changed
    // a row height to fit its text and the loop stopped there.
    bool PaintCells(Canvas &canvas, int xOff, int yOff, bool blackLines);
    // One cell object; true when it changed its row's height instead.
    virtual bool PaintCell(Canvas &canvas, TCellInfo *cell, int xOff, int yOff, bool blackLines);
    // One cell object during a drag selection (highlight given), on canvas.
    virtual bool PaintCellDirect(Canvas &canvas, TCellInfo *cell, bool highlight, int xOff, int yOff);
    // A position without a cell object.
    bool DrawListCell(Canvas &canvas, int row, int col, int xOff, int yOff, bool selected, bool blackLines);
    // Draws on the control outside a paint event: draw paints into the back
    // buffer, clipped to rect (client pixels), which is then shown as it is.
    // The buffer is brought up to date under rect first.
    void PaintOnControl(const QRect &rect, const std::function<void(Canvas &canvas)> &draw);
    // The dotted line that follows a row or column border being dragged;
    // drawing it again at the same points removes it (client pixels).
    void DrawSizingLine(QPoint p1, QPoint p2);
    TCellPainter &CellPainter() { return *m_cellPainter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The client background, the page, its shadow, the cell area and the cells.
    void PaintSheet(Canvas &canvas);
    void PrepareBackBuffer();
    // Renders region into the back buffer.
    void RenderBackBuffer(const QRegion &region);
    // The band's rows (columns) from..to narrowed to those that can meet
    // the clip box; false when none can.
    bool NarrowToClip(const QRect &clip, bool frozenRows, bool frozenCols, int &top, int &left, int &bottom,
                      int &right) const;
    // One band: rows top..bottom x columns left..right under its clip.
    bool PaintBand(Canvas &canvas, int top, int left, int bottom, int right, const QRect &clipBox, int xOff, int yOff,
                   bool blackLines);

    std::unique_ptr<TBackBuffer> m_backBuffer = std::make_unique<TBackBuffer>();
    std::unique_ptr<TCellPainter> m_cellPainter = std::make_unique<TCellPainter>(*m_model);
    // The canvas that draws into the back buffer while it renders: the
    // sheet's own surface, as the painters ask.
    Canvas *m_gridCanvas = nullptr;
    // Listens to the repaint record: damaged rectangles go stale.
    int m_damageListener = 0;
};

// The published form of the sheet: adds no behaviour.
class TVorGrid : public TCustomVorGrid
{
public:
    explicit TVorGrid(QWidget *parent = nullptr);

    // Every column title caption in column order; empty when all are empty.
    QStringList GetColumnTitles();

private:
    QStringList m_columnTitles;
};
