#pragma once

#include <QRect>
#include <QString>

#include <functional>

#include "calc/CalcExpr.h"
#include "model/CellData.h"

// The control that shows a sheet. Events name it as their sender; a model
// without a control sends nil.
class TCustomVorGrid;
class Canvas;

// Events: the sender first; by-reference arguments carry the handler's answer.
using TGridEvent = std::function<void(TCustomVorGrid *sender, int row, int col)>;
using TGridBeforeEvent = std::function<void(TCustomVorGrid *sender, int row, int col, bool &canSelect)>;
using TTextEvent = std::function<void(TCustomVorGrid *sender, int row, int col, QString &text)>;
using TChangeEvent = std::function<void(TCustomVorGrid *sender, int index)>;
using TSizeChangeEvent = std::function<void(TCustomVorGrid *sender, int index, bool &canChange)>;
using TSaveProgressEvent = std::function<void(TCustomVorGrid *sender, int count, int pos)>;
using TOnCompareFunc =
    std::function<void(TCustomVorGrid *sender, int col, const QString &data1, const QString &data2, int &result)>;
using TFilterEvent = std::function<void(TCustomVorGrid *sender, bool &canFilter)>;
using TNotifyEvent = std::function<void(TCustomVorGrid *sender)>;
using TDrawCellColorEvent = std::function<void(TCustomVorGrid *sender, int row, int col, TColor &color)>;
using TGetAlignmentEvent =
    std::function<void(TCustomVorGrid *sender, int row, int col, TAlignment &horzAlign, TVerAlignment &vertAlign)>;
using TGetReadOnlyEvent = std::function<void(TCustomVorGrid *sender, int row, int col, bool &readOnly)>;
using TGetCellDataEvent = std::function<void(TCustomVorGrid *sender, int row, int col, TCellData &data)>;
using TRowTitleEvent = std::function<void(TCustomVorGrid *sender, int row)>;
using TColumnTitleEvent = std::function<void(TCustomVorGrid *sender, int col)>;
using TGetPageBreakEvent = std::function<void(TCustomVorGrid *sender, int row, bool &toBreak)>;
using TImportCellEvent = std::function<void(TCustomVorGrid *sender, int row, int col, QString &value, bool &handled)>;
using TExportCellEvent = std::function<void(TCustomVorGrid *sender, int row, int col, bool &isString)>;
// Painting hooks: rect in the canvas's pixels; handled = true leaves the cell
// to the handler (only its frame and comment mark are drawn besides).
using TDrawCellEvent =
    std::function<void(TCustomVorGrid *sender, int row, int col, Canvas &canvas, const QRect &rect, bool &handled)>;
using TDrawGridEvent = std::function<void(TCustomVorGrid *sender, Canvas &canvas, const QRect &rect)>;

// The sheet's published events. They live with the model because cells,
// columns and the model's own operations raise most of them; the control
// exposes each under its own name.
struct TSheetEvents
{
    TGridEvent OnUpdateData, OnButtonClick, OnAfterEnterCell, OnAfterEdit, OnLeaveCell, OnChange, OnShowEditor;
    TGridBeforeEvent OnBeforeEnterCell;
    TTextEvent OnGetText, OnSetText, OnEditText;
    TChangeEvent OnRowVisibleChanged, OnColVisibleChanged, OnRowHeightChanged, OnColWidthChanged, OnRowMoved,
        OnColMoved, OnSorted;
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
    // Painting.
    TDrawCellEvent OnDrawCell;
    TDrawGridEvent OnDrawGridBackground, OnDrawGridForeground;
};
