#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

#include "model/SheetModel.h"
#include "platform/CutCells.h"
#include "render/CellPainter.h"
#include "sheet/BackBuffer.h"
#include "sheet/GridScroller.h"
#include "sheet/GridSelection.h"
#include "sheet/PageLines.h"
#include "sheet/RepaintRecord.h"

class ByteStream;
class Canvas;
class Exception;
class IInplaceEditor;
class MemoryStream;
class TGridEditing;
class TGridKeyboard;
class TGridMouse;
class TRowFitting;
struct TStripePaint;
class QChildEvent;
class TAnchoredControls;
class TFindDialog;
class TImageList;
class TInnerPanel;
class TToviHint;
class TGridViewCommands;
struct TTemplateLoadResult;

// The control's own events (the platform's, which the model does not raise).
using TKeyEvent = std::function<void(TObject *sender, int &key, Qt::KeyboardModifiers shift)>;
using TKeyPressEvent = std::function<void(TObject *sender, QChar &key)>;
using TMouseEvent =
    std::function<void(TObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
using TSetCursorEvent =
    std::function<void(TObject *sender, int row, int col, const QRect &rect, int x, int y, TCursor &cursor)>;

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
// "GridCells" property), VorGrid_Interaction.cpp (the widget's input
// events and the forwarders to scrolling, selection, keyboard, mouse and
// editing, whose state lives in GridScroller, GridSelection, GridKeyboard,
// GridMouse and GridEditing with the in-place editor InplaceEdit).
class TCustomVorGrid : public QWidget,
                       public TObject,
                       private TSheetObserver,
                       private TPaintRequests,
                       private IScrolledView,
                       private ISelectionView
{
public:
    static constexpr int MaxRows = TSheetModel::MaxRows;
    static constexpr int MaxCols = TSheetModel::MaxCols;
    static constexpr qint64 MaxCells = TSheetModel::MaxCells;

    explicit TCustomVorGrid(QWidget *parent = nullptr);
    ~TCustomVorGrid() override;

    TSheetModel &Model() override { return *m_model; }
    // The control behind an event's sender; nil when the model raised it on
    // its own or another view did.
    static TCustomVorGrid *FromSender(TObject *sender) { return dynamic_cast<TCustomVorGrid *>(sender); }
    const TSheetModel &Model() const override { return *m_model; }
    // Every repaint of the control goes through it; listeners see each one.
    TRepaintRecord &RepaintRecord() { return m_repaints; }

    // --- lifecycle and emptying
    bool WindowExists() const override { return !m_destroying && m_model->Alive(); }
    void ClearGrid() { m_model->ClearGrid(); }
    void ClearColumns() { m_model->ClearColumns(); }
    void ClearRows() { m_model->ClearRows(); }
    void FreeAllCells() { m_model->FreeAllCells(); }
    void ResetCurrentCell();

    // --- rows and columns
    int GetRows() const { return m_model->GetRows(); }
    // The count writers answer whether the sheet has the count asked for
    // (TSheetModel::SetRows).
    bool SetRows(int value) { return m_model->SetRows(value); }
    int GetCols() const { return m_model->GetCols(); }
    bool SetCols(int value) { return m_model->SetCols(value); }
    bool ChangeRowCount(int value) { return m_model->ChangeRowCount(value); }
    bool InitRows(int value) { return m_model->InitRows(value); }
    bool InitColumns(int value) { return m_model->InitColumns(value); }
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
    int GetRow() const { return m_selection.CurrentRow(); }
    int GetCol() const { return m_selection.CurrentCol(); }
    // The current row (column) derived from CurrentIndex; -1 without one.
    int RowOfCurrentIndex() const { return m_model->IndexToRow(m_selection.CurrentIndex()); }
    int ColOfCurrentIndex() const { return m_model->IndexToCol(m_selection.CurrentIndex()); }
    // "A1"-style name of a position; empty for a negative row or column.
    QString CellName(int row, int col) const;
    int GetCurrentRow() const { return m_selection.CurrentRow(); }
    int GetCurrentCol() const { return m_selection.CurrentCol(); }
    int GetCurrentIndex() const { return m_selection.CurrentIndex(); }
    // Makes (row, col) current without cell events (the cell-moving code
    // raises them); ignored outside the sheet.
    void SetCurrentCellQuiet(int row, int col) { m_selection.SetCurrentQuiet(row, col); }
    TCellInfo *CurrentCell();
    // The range being dragged, else the selected range; four -1 without one.
    TGridRange GetSelection() const { return m_selection.GetSelection(); }
    void SetSelectionQuiet(const TGridRange &range) { m_selection.SetSelectedQuiet(range); }
    void ClearSelection() { m_selection.ClearSelection(); }
    bool GetEditorMode() const;
    // Commits and closes the in-place editor, if one is open.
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
    bool InvalidateClientRect(const QRect &rect, bool erase = false) override;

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
    // The data services' commands that need the view (sheet/ViewCommands.h);
    // nil restores none. The data seams themselves are the model's.
    TGridViewCommands &ViewCommands() const { return *m_viewCommands; }
    void SetViewCommands(std::shared_ptr<TGridViewCommands> commands);
    bool GetGrouped() const { return m_model->GetGrouped(); }
    bool GetDataRowsNumbered() const { return m_model->GetDataRowsNumbered(); }
    void SetDataRowsNumbered(bool value) { m_model->SetDataRowsNumbered(value); }
    bool GetColumnsSetByUser() const { return m_model->GetColumnsSetByUser(); }
    void SetColumnsSetByUser(bool value) { m_model->SetColumnsSetByUser(value); }
    // A refusal of the data behind the sheet (a post the database refused, a
    // text a field cannot take), told in a message box; the sheet's key,
    // mouse and focus handlers catch it rather than throw it through the
    // event loop.
    void ShowDataError(const Exception &error);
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
    // Answers the cells that the file holds only in part (a text longer than
    // a template holds keeps its first 4,194,304 units).
    TCutCells SaveToFile(const QString &fileName, bool withBodyRows = true);
    // Loading commits and closes an open editor first. A refused template
    // is shown under "提示" ("无效的数据格式", or "连接数据库时不可以加载数据。"
    // while a dataset with records feeds the sheet) and answers false, the
    // sheet unchanged; one read only in part throws ETemplateDamaged, keeping
    // what was read; a missing file does nothing and answers false.
    bool LoadFromBytes(const QByteArray &data);
    bool LoadFromStream(ByteStream &source);
    bool LoadFromFile(const QString &fileName);
    // The same loads without any message or exception: the caller tells the
    // user what the result says (stream/Template.h).
    TTemplateLoadResult ReadTemplateBytes(const QByteArray &data);
    TTemplateLoadResult ReadTemplateFile(const QString &fileName);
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
    // An open rich-text editor takes the new spacing at once.
    void SetRTFLineSpace(double millimetres);
    int GetTitleRows() const { return m_model->GetTitleRows(); }
    int GetFooterRows() const { return m_model->GetFooterRows(); }
    void SetTitleRows(int value) { m_model->SetTitleRows(value); }
    void SetFooterRows(int value) { m_model->SetFooterRows(value); }
    bool GetShowGroupFooter() const { return m_model->GetShowGroupFooter(); }
    // A grouped sheet is grouped again with or without its grand-total row.
    void SetShowGroupFooter(bool value);
    bool GetShowPagesLine() const { return m_model->GetShowPagesLine(); }
    bool GetAutoShowBlobField() const { return m_model->GetAutoShowBlobField(); }
    // Switched on, the picture and memo viewer shows the current cell's field
    // at once; switched off, it hides.
    void SetAutoShowBlobField(bool value);
    // The image list of the cells' ImageIndex (owned elsewhere; a list that
    // is destroyed leaves the sheet without one).
    TImageList *GetImages() const { return m_model->GetImages(); }
    void SetImages(TImageList *images) { m_model->SetImages(images); }
    void ImageListChange(const TImageList *sender) { m_model->ImageListChange(sender); }
    // The picture of the database field behind (row, col), the caller's to
    // keep; nil unless AutoShowBlobField is on and the field holds one
    // (render/CellPictures.h).
    std::unique_ptr<Picture> CellBlobPicture(int row, int col) const;
    static std::unique_ptr<Picture> BlobFieldPicture(const QByteArray &bytes);
    bool GetIncludeHiddenData() const { return m_model->GetIncludeHiddenData(); }
    void SetIncludeHiddenData(bool value) { m_model->SetIncludeHiddenData(value); }
    bool GetExportHiddenRow() const { return m_model->GetExportHiddenRow(); }
    bool GetExportHiddenCol() const { return m_model->GetExportHiddenCol(); }
    void SetExportHiddenRow(bool value) { m_model->SetExportHiddenRow(value); }
    void SetExportHiddenCol(bool value) { m_model->SetExportHiddenCol(value); }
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
    int ScrollAreaLeft() const override;
    int ScrollAreaTop() const override;
    int FrozenAreaRight() const override;
    int FrozenAreaBottom() const override;
    // Client rectangle of one cell; empty for a hidden row or column or a
    // position outside the sheet. Frozen rows and columns stay under the
    // title bars.
    QRect CellRect(int row, int col) const override;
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
    void LayoutTitlePanels() override;
    QRect GetRowTitleBarRect() const { return m_rowTitleBarRect; }
    QRect GetColumnTitleBarRect() const { return m_columnTitleBarRect; }
    // The scroll origin: client offset of the page's top-left corner (which
    // already holds the space around the page or the title bar).
    int GetOriginX() const override { return m_originX; }
    int GetOriginY() const override { return m_originY; }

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
    QString GetCellText(int row, int col) { return m_model->GetCellText(row, col); }
    static bool IsFormulaText(const QString &text) { return TSheetModel::IsFormulaText(text); }

    // --- interaction: scrolling, current cell and selection, keyboard,
    // mouse, in-place editing (VorGrid_Interaction.cpp forwards to the
    // classes that hold each concern's state)
    TGridScroller &Scroller() override { return *m_scroller; }
    const TGridScroller &Scroller() const override { return *m_scroller; }
    TGridSelection &CellSelection() { return m_selection; }
    const TGridSelection &CellSelection() const { return m_selection; }
    // The current cell and the selection as others follow them
    // (model/SheetSelection.h).
    TSheetSelection &SelectionModel() { return m_selection.State(); }
    const TSheetSelection &SelectionModel() const { return m_selection.State(); }
    TGridEditing &Editing() { return *m_editing; }
    TGridKeyboard &Keyboard() { return *m_keyboard; }
    TGridMouse &Mouse() { return *m_mouse; }
    TRowFitting &RowFitting() { return *m_rowFitting; }

    // Scrolling. Client pixels; the client area is the control less the
    // scroll bars that show.
    int ClientWidth() const { return m_scroller->ClientWidth(); }
    int ClientHeight() const { return m_scroller->ClientHeight(); }
    QRect ClientRect() const override { return m_scroller->ClientRect(); }
    void UpdateScrollBars() { m_scroller->UpdateScrollBars(); }
    void SetScrollPosition(int pos, TScrollBarKind kind) { m_scroller->SetScrollPosition(pos, kind); }
    int ScrollPos(TScrollBarKind kind) const { return m_scroller->ScrollPos(kind); }
    int ScrollRangeMax(TScrollBarKind kind) const { return m_scroller->ScrollRangeMax(kind); }
    int MaxScrollPos(TScrollBarKind kind) const { return m_scroller->MaxScrollPos(kind); }
    // A scroll message (WM_HSCROLL, WM_VSCROLL).
    void Scroll(TScrollBarKind kind, TScrollCode code, int trackPos = 0) { m_scroller->Scroll(kind, code, trackPos); }
    bool ScrollCellIntoView(int row, int col) { return m_scroller->ScrollCellIntoView(row, col); }
    bool ClampScrollPosition(TScrollBarKind kind) { return m_scroller->ClampScrollPosition(kind); }
    void UpdateLeftTop() { m_scroller->UpdateLeftTop(); }
    int RowAtPosition(int y, int high = -1, int low = -1) const
    {
        return m_scroller->LineAtPosition(TAxisKind::Rows, y, high, low, false);
    }
    int ColAtPosition(int x, int high = -1, int low = -1) const
    {
        return m_scroller->LineAtPosition(TAxisKind::Cols, x, high, low, false);
    }
    int UnscrolledRowAtPosition(int y, int high = -1, int low = -1) const
    {
        return m_scroller->LineAtPosition(TAxisKind::Rows, y, high, low, true);
    }
    int UnscrolledColAtPosition(int x, int high = -1, int low = -1) const
    {
        return m_scroller->LineAtPosition(TAxisKind::Cols, x, high, low, true);
    }
    // The first scrolling row and column in view.
    int GetTopRow() const override { return m_topRow; }
    int GetLeftCol() const override { return m_leftCol; }
    int GetBottomRow() const { return m_scroller->BottomRow(); }
    int GetRightCol() const { return m_scroller->RightCol(); }
    void SetScrollBars(TScrollStyle value);
    // Invalidates the whole row-title bar.
    void InvalidateRowTitleBar() override;
    // The view moved (scrolled or resized): the open editor follows its cell.
    void ViewMoved() override;

    // Current cell and selection.
    void SetCurrentRow(int row) { m_selection.SetCurrentRow(row); }
    void SetCurrentCol(int col) { m_selection.SetCurrentCol(col); }
    void SetCurrentCell(int row, int col) { m_selection.SetCurrentCell(row, col); }
    void MoveToNextCell() { m_selection.MoveToNextCell(); }
    void NextCell() { m_selection.MoveToNextCell(); }
    bool FindNextCell(int &row, int &col) { return m_selection.FindCell(TCellSearch::Next, row, col); }
    bool FindCellLeft(int &row, int &col) { return m_selection.FindCell(TCellSearch::Left, row, col); }
    bool FindCellAbove(int &row, int &col) { return m_selection.FindCell(TCellSearch::Above, row, col); }
    bool FindCellBelow(int &row, int &col) { return m_selection.FindCell(TCellSearch::Below, row, col); }
    void SelectRange(int row1, int col1, int row2, int col2) { m_selection.SelectRange(row1, col1, row2, col2); }
    void DragSelectTo(TCellInfo *cell, int row, int col) { m_selection.DragSelectTo(cell, row, col); }
    void UpdateRowSelect() { m_selection.UpdateRowSelect(); }
    void ClearSelectionRepaint() { m_selection.ClearSelectionRepaint(); }
    void RefreshCurrentCell() { m_selection.RefreshCurrentCell(); }
    bool InSelection(int row, int col) const { return m_selection.InSelection(row, col); }
    QRect GetSelectionRect() const { return m_selection.GetSelectionRect(); }
    QRect RangeRect(int top, int left, int bottom, int right) const
    {
        return m_selection.RangeRect(top, left, bottom, right);
    }
    TCellInfo *CellAtPoint(QPoint point, int &row, int &col) const { return m_selection.CellAtPoint(point, row, col); }
    TCellInfo *CellAtPointExact(QPoint point, int &row, int &col) const
    {
        return m_selection.CellAtPointExact(point, row, col);
    }
    bool RowColAtPoint(QPoint point, int &row, int &col) const { return m_selection.RowColAtPoint(point, row, col); }
    TCellInfo *GetCellAtPoint(QPoint point) { return m_selection.GetCellAtPoint(point); }
    bool IsCellEnterable(int index, bool askEvent) { return m_selection.IsCellEnterable(index, askEvent); }
    void NormalizeCurrentCell(bool updateIndex) { m_selection.NormalizeCurrentCell(updateIndex); }
    bool SameSpan(int indexA, int indexB) const { return m_selection.SameSpan(indexA, indexB); }
    bool HasCellObject(int row, int col) const { return !IsInvalidCell(row, col) && GetCell(row, col); }
    // True when (row, col) may not be edited; also for an invalid cell.
    bool IsReadOnlyAt(int row, int col) override;
    // The grid or a widget inside it (its editor) has the focus.
    bool IsActiveControl() const;
    // Repaints the old focus cell plainly, then rect grown by 2 pixels on
    // every side (cut to the client area).
    void InvalidateRectInflated(const QRect &rect, bool erase);
    TMouseState GetMouseState() const { return m_selection.MouseState(); }

    // Row fitting and hidden lines (model/RowFitting.h, model/AxisSteps.h).
    bool AutoFitRowHeight(int row);
    bool AutoFitRowsOfColumn(int col);
    int FirstOfHiddenRunAbove(int row) const;
    int FirstOfHiddenRunLeft(int col) const;
    int LastOfHiddenRunBelow(int row) const;
    int LastOfHiddenRunRight(int col) const;
    int NextVisibleRow(int row) const;
    int NextVisibleCol(int col) const;
    int VisibleRowAtOrBefore(int row) const;
    int VisibleColAtOrBefore(int col) const;

    // The focus look. The cell painter shows it on the cell whose index
    // GetFocusCellIndex gives (-1: on none); these two keep that index and
    // ask for the repaints.
    void RedrawOldFocusCell() override;
    void DrawFocusCell() override;
    int GetFocusCellIndex() const { return m_selection.FocusCellIndex(); }
    // Empty hook just before OnAfterEnterCell.
    void CellEntered() override {}

    // In-place editing (GridEditing.h).
    void BeginEditCurrentCell();
    void BeginEdit() override;
    void BeginEditWithKey(const QString &text);
    void ShowEditor();
    void CommitEditor();
    void CommitAndHideEditor();
    void SetCellText(int col, int row, bool force, const QString &text);
    void SetMemoText(int col, int row, bool force, const QString &text);
    bool IsCellReadOnly(TCellInfo *cell);
    bool CanShowEditor() const;
    QRect EditorRect(int col, int row) const;
    void EditorDisplayText(TCellInfo *cell, QString &text);
    int GetEditStyle(int col, int row);
    // The one-line slot's editor (nil before the first edit).
    IInplaceEditor *InplaceEditor() const;

    // Keyboard and mouse (GridKeyboard.h, GridMouse.h).
    void HandleKey(int &key, Qt::KeyboardModifiers shift, bool fromEnter = false);
    bool ConfirmRowDelete();

    // Operations the keys reach that other parts of the sheet carry out.
    // The clipboard is the view commands' (ViewCommands.h): true once the
    // selection (or the editor's text) is on the clipboard; a cut clears
    // only what a copy that answered true put there. Without a clipboard
    // service the copy says it is not available.
    virtual bool CopyToClipboard();
    virtual void PasteFromClipboard(bool valuesOnly);
    // Ctrl+V in an open editor that nothing has been typed into is the
    // sheet's own key (its gates, its paste) when the paste would write
    // cells: the click that opened the editor made no edit to paste into.
    bool PasteKeyLeavesEditor();
    // Run first by the editors' event handlers: the paste key that leaves
    // the editor. Its shortcut override is declined, so that a window's
    // paste command takes the key; without one the key reaches the sheet's
    // keys. True when the event was taken.
    bool TakeEditorPasteKey(QEvent *event);
    virtual void ShowFindDialog();
    // Empties the selected cells (or the current cell) that are not
    // read-only; each raises OnChange.
    void ClearSelectedCells();
    // AppendRows(1) without copying formats.
    void AppendOneRow() { AppendRows(1, false); }

private:
    // The model, then the events that live in it, bound by name.
    std::unique_ptr<TSheetModel> m_model;
    std::shared_ptr<TGridViewCommands> m_viewCommands;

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
    TDrawItemEvent &OnDrawComboItem = m_model->Events().OnDrawComboItem;
    TMeasureItemEvent &OnMeasureComboItem = m_model->Events().OnMeasureComboItem;
    // Runs a change of many cells at once (a paste, the formats copied into
    // inserted or appended lines) for whoever follows the cells' events, so
    // that it catches up once at the end; empty: the change just runs.
    TSheetModel::TBulkChange &BulkChange = m_model->BulkChange();
    // The control's own events (the model raises none of them).
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TMouseEvent OnMouseDown, OnMouseMove, OnMouseUp;
    TNotifyEvent OnClick, OnDblClick;
    TSetCursorEvent OnSetCursor;

protected:
    // --- the widget's events (VorGrid_Interaction.cpp)
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // The scrolling code moves the page (client offset of its top-left
    // corner) and the first scrolling row and column in view.
    void SetScrollState(int originX, int originY, int topRow, int leftCol) override
    {
        m_originX = originX;
        m_originY = originY;
        m_topRow = topRow;
        m_leftCol = leftCol;
    }

private:
    QWidget &Widget() override { return *this; }
    // --- what the model announces and reports
    void EditsEnding(const TGridRange &cells) override;
    void FocusLookLeaving() override { RedrawOldFocusCell(); }
    void SheetDamaged(const TSheetDamage &damage) override;
    void LinesInserted(TAxisKind axis, int first, int count) override;
    void LinesRemoved(TAxisKind axis, int first, int count) override;
    void CellsCleared() override;
    void LayoutChanged(TLayoutChange change) override;
    void OptionsChanged(TVorGridOptions before, TVorGridOptions after) override;
    // The cell under the open editor (the edit cycle answers).
    void EditedCellChanged(int row, int col, TEditedProperty property) override;
    bool EditorTextOf(int row, int col, QString &text) override;
    bool EditorRtfOf(int row, int col, QByteArray &rtf) override;

    // The client rectangle of one piece of damage, cut to the client area.
    QRect DamageRect(const TSheetDamage &damage) const;
    // Cell edges without the hidden rule; frozenRule keeps frozen rows and
    // columns at the title bars.
    QRect CellBounds(int row, int col, bool frozenRule) const override;
    void ResetScrollOrigin();
    // --- interaction (VorGrid_Interaction.cpp)
    // Hooks the focus tracking up (construction) and down (destruction).
    void InstallInteraction();
    void RemoveInteraction();
    // The page's extent changed: scroll ranges and what is in view follow.
    void ExtentChanged();
    // The current row (column) after line `deleted` went; answers whether
    // the current cell must settle on its new place.
    bool ShiftCurrentAfterDelete(int &current, int deleted, int newCount);
    // With vgoAlwaysShowEditor the editor that an insertion or deletion of
    // lines closed opens again on the current cell once the change is done.
    void ReopenEditorAfterLines();

    TRepaintRecord m_repaints;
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
    // Lines were inserted or deleted: the editor may have to open again.
    bool m_reopenEditor = false;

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
    // Full repaints share the view out in horizontal stripes, each painted
    // on its own thread. Off by default: PaintCell and DrawListCell are then
    // called from those threads, which an override must allow. Application
    // handlers never run there: a sheet whose paint raises one, with an open
    // editor, a data binding that reads on this thread only, or rich-text
    // cells in view paints on its own thread all the same.
    void SetParallelPaint(bool on) { m_parallelPaint = on; }
    bool GetParallelPaint() const { return m_parallelPaint; }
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
    // What the view tells the painters that draw on its own canvas: its
    // current cell, selection and editor (and itself, to be asked back).
    TPaintView PaintViewState() const;
    // Client pixels of the background picture's origin.
    QPoint BackgroundOrigin() const;
    // Single-cell redraws: one position or cell object painted at once on
    // the control, without waiting for a paint event.
    void RedrawCell(int row, int col);
    void RedrawCellObject(TCellInfo *cell);
    // One cell painted on canvas so that a scrolled cell never paints over
    // the frozen rows and columns; the canvas's clip comes back after it.
    bool DrawCellClipped(Canvas &canvas, TCellInfo *cell, int xOff, int yOff, bool blackLines);
    bool DrawListCellClipped(Canvas &canvas, int row, int col, int xOff, int yOff, bool selected, bool blackLines);
    // Narrows canvas's clip to the part of the client that (row, col) shows
    // in: below the frozen rows and/or right of the frozen columns, as the
    // position lies. False when it left the clip as it was.
    bool ClipOutsideFrozen(Canvas &canvas, int row, int col) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The client background, the page, its shadow, the cell area and the
    // cells; false when a painter stopped the loop.
    bool PaintSheet(Canvas &canvas);
    // Whether PaintSheet reaches the cells (and the page-break lines).
    bool PaintsCells() const;
    // Renders region in stripes on several threads; false when it cannot
    // (see SetParallelPaint) or a stripe stopped, and region must be
    // rendered on this thread.
    bool RenderInStripes(const QRegion &region);
    bool MayRenderInStripes() const;
    // The sheet's own surfaces: the back buffer's canvas, or a stripe's.
    bool IsGridCanvas(const Canvas &canvas) const;
    // The cell painter of the thread drawing on canvas.
    TCellPainter &PainterFor(const Canvas &canvas);
    void PrepareBackBuffer();
    // Renders region into the back buffer.
    void RenderBackBuffer(const QRegion &region);
    // The band's rows (columns) from..to narrowed to those that can meet
    // the clip box; false when none can.
    bool NarrowToClip(const QRect &clip, bool frozenRows, bool frozenCols, int &top, int &left, int &bottom,
                      int &right) const;
    // One band: rows top..bottom x columns left..right under its clip.
    bool PaintBand(Canvas &canvas, int top, int left, int bottom, int right, const QRect &clipBox, int xOff, int yOff,
                   bool blackLines, bool fitRows);
    // After a paint: the current cell, painted with its focus look, becomes
    // the focus cell (none when the look belongs elsewhere).
    void NoteFocusCellPainted();
    // What the painters ask back (TPaintRequests).
    bool FitRowToText(int row, int col, const QString &text) override;
    void EditorCellPainted(int row, int col) override;

    std::unique_ptr<TBackBuffer> m_backBuffer = std::make_unique<TBackBuffer>();
    std::unique_ptr<TCellPainter> m_cellPainter = std::make_unique<TCellPainter>(*m_model);
    // The canvas that draws into the back buffer while it renders: the
    // sheet's own surface, as the painters ask.
    Canvas *m_gridCanvas = nullptr;
    bool m_parallelPaint = false;
    // The stripes' painters and what they keep between paints
    // (VorGrid_Paint_p.h).
    std::unique_ptr<TStripePaint> m_stripes;
    // Listens to the repaint record: damaged rectangles go stale.
    int m_damageListener = 0;

    // --- page-break lines (sheet/PageLines.*)
public:
    TPageLines &PageLines() { return *m_pageLines; }
    // Shows or hides the page-break lines; switching them on asks the linked
    // print component for its pages again.
    void SetShowPagesLine(bool value);
    void RefreshPageLines();
    // What the pages depend on changed outside the sheet's sizes (a pasted
    // block, a handler's page breaks): the lines are asked for again now, or
    // at the end of the update bracket that is open.
    void InvalidatePageLines();
    // Over everything else, at the end of a paint.
    void DrawPageLines(Canvas &canvas);

    // --- saved scroll positions (sheet/ScrollPositions.cpp)
    // Keeps the vertical, then the horizontal scroll position.
    void SaveScrollPositions();
    // Scrolls back to the saved positions, vertically first.
    void RestoreScrollPositions();

private:
    std::unique_ptr<TPageLines> m_pageLines = std::make_unique<TPageLines>(*this);
    int m_savedVertScrollPos = 0;
    int m_savedHorzScrollPos = 0;

    // --- the periphery: title bars, find and small operations, controls
    // anchored to cells, the balloon hint over cell comments, moving rows and
    // columns (VorGrid_Periphery.cpp; TitleBar.h, platform/FindDialog.h,
    // AnchoredControls.h, HintWindow.h; the moves live in the model,
    // model/LineMoves.cpp)
public:
    bool MoveCols(int fromCol, int count, int toCol) { return m_model->MoveCols(fromCol, count, toCol); }
    bool MoveRows(int fromRow, int count, int toRow) { return m_model->MoveRows(fromRow, count, toRow); }
    static void AdjustIndexForMove(int from, int count, int to, int &index)
    {
        TSheetModel::AdjustIndexForMove(from, count, to, index);
    }
    void DetachMergeCellsAtCol(int col) { m_model->DetachMergeCellsAtCol(col); }
    void DetachMergeCellsAtRow(int row) { m_model->DetachMergeCellsAtRow(row); }
    void ReapplyCellBorders(TCellInfo *cell) { m_model->ReapplyCellBorders(cell); }

    // Title bars: child widgets over the client area's top and left edges,
    // hidden in the invoice layout.
    TInnerPanel *ColumnTitlePanel() const;
    TInnerPanel *RowTitlePanel() const;
    // Moves the sort glyph to col with direction (1 ascending, 0 descending).
    void SetSortIndicator(int col, int direction);
    // Column captions in column order; invalidates the column-title bar.
    void SetColumnTitles(const QStringList &titles);
    void BringTitlePanelsToFront();
    // Repaints rect (grid client pixels) of the row-title bar (panel 1) or
    // the column-title bar (panel 2).
    void RedrawRectInPanel(int panel, const QRect &rect);
    // Paints title areas the bars leave to the program (grid client pixels).
    TDrawGridEvent OnDrawTitle;

    // Find and small operations.
    TFindDialog &FindDialog();
    // The find dialog's "find next": the next match in the current column.
    void FindNext();
    TColor BlendWithFocusColor(TColor color) const;
    QRect ClipRectToClient(const QRect &rect) const;
    // The in-place rich editor while it is the open, visible editor.
    IInplaceEditor *ActiveRichEditor() const;
    // Whether a frame side of cell (1 left, 2 top, 3 right, 4 bottom) lies on
    // the outline of its merge: value there, else false.
    bool MergedEdgeShared(const TCellInfo *cell, bool value, int edge) const;
    // Refresh after row heights changed from row on (grouping, filtering).
    void RecalcRowLayout(int row);
    int DataRowCount() const;
    bool MasterDataSetActive() const;
    bool DataSetHasData() const;

    // Controls anchored to cells (AnchoredControls.h). Client pixels.
    TAnchoredControls &Anchored() { return *m_anchored; }
    QWidget *AddChart(const QString &name, int x, int y, bool locked);
    void MoveChart(QWidget *chart, int x, int y);
    int ChartIndex(const QWidget *chart) const;
    int ChartCount() const;
    QWidget *GetChart(int index) const;
    void FreeCharts();
    void RefreshControlsOverCurrentCell();
    void AddEmbeddedControl(QWidget *control, int x, int y, bool nativeHitTest);
    void MoveEmbeddedControl(QWidget *control, int x, int y);
    int EmbeddedControlCount() const;
    QWidget *GetEmbeddedControl(int index) const;
    int EmbeddedControlIndex(const QWidget *control) const;
    void ClearEmbeddedControls();
    void RepositionEmbeddedObjects();
    // A component of that name exists under owner or any of its owners.
    static bool ComponentNameExists(const QObject *owner, const QString &name);
    // Child widgets of the grid that are its own parts, never anchored.
    static void MarkGridOwned(QWidget *widget);

    // The balloon hint over cell comments (HintWindow.h), made on first use.
    TToviHint &HintWindow();
    // The pointer rests at point (client pixels) over (row, col): shows,
    // keeps or hides the comment balloon.
    void UpdateCellHint(QPoint point, int row, int col, const TCellInfo *cell);
    int HintCellRow() const { return m_hintRow; }
    int HintCellCol() const { return m_hintCol; }
    // How long a comment stays (milliseconds).
    static constexpr int HintHidePause = 2500;

protected:
    void childEvent(QChildEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void InstallPeriphery();
    void RemovePeriphery();
    // The bars follow the rectangles LayoutTitlePanels computed.
    void PlaceTitlePanels();
    void LinesMoved(TAxisKind axis, int from, int count, int to) override;

    QPointer<TInnerPanel> m_columnTitlePanel;
    QPointer<TInnerPanel> m_rowTitlePanel;
    QPointer<TFindDialog> m_findDialog;
    QPointer<TToviHint> m_hintWindow;
    int m_hintRow = -1;
    int m_hintCol = -1;
    std::unique_ptr<TAnchoredControls> m_anchored;
    int m_titleDamageListener = 0;

    // --- interaction. Declared last: they go first, while the control and
    // its model still stand (the editors are child widgets of the control).
    TGridSelection m_selection;
    std::unique_ptr<TGridScroller> m_scroller;
    std::unique_ptr<TGridEditing> m_editing;
    std::unique_ptr<TGridKeyboard> m_keyboard;
    std::unique_ptr<TGridMouse> m_mouse;
    std::unique_ptr<TRowFitting> m_rowFitting;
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
