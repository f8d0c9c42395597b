#pragma once

#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <type_traits>
#include <utility>

#include "calc/CalcExpr.h"
#include "model/CellData.h"

class Canvas;

// Who raised an event, as its handler sees it: the view whose user action
// caused it when one did (the sheet control derives from this), else the
// sheet model itself. A handler that needs the control asks for it
// (TCustomVorGrid::FromSender); the model never names it.
class TObject
{
public:
    virtual ~TObject() = default;
};

// Application handlers run on the user-interface thread, and only there. A
// thread that paints part of a view while others paint the rest raises this
// barrier: a handler called behind it is not run, and the barrier remembers
// that it refused one, so that the part is painted again on the
// user-interface thread. No application handler is safe on a worker: the
// allow-list of what a shared paint may call holds no handler.
class THandlerBarrier
{
public:
    THandlerBarrier()
    {
        if (s_depth++ == 0)
            s_refused = false;
    }
    ~THandlerBarrier() { --s_depth; }
    THandlerBarrier(const THandlerBarrier &) = delete;
    THandlerBarrier &operator=(const THandlerBarrier &) = delete;

    // Behind a barrier on this thread.
    static bool Up() { return s_depth > 0; }
    // A handler was due behind the barrier since it went up.
    static bool Refused() { return s_refused; }
    static void Refuse() { s_refused = true; }
    // Counts the assignments of every sheet's handlers: a view that saw a
    // handler refused knows from it whether one has changed since.
    static quint64 Generation() { return s_generation.load(std::memory_order_relaxed); }
    static void HandlerChanged() { s_generation.fetch_add(1, std::memory_order_relaxed); }

private:
    static inline thread_local int s_depth = 0;
    static inline thread_local bool s_refused = false;
    static inline std::atomic<quint64> s_generation{0};
};

// One event of the sheet: an application handler (any callable) or none.
// Assigned, tested and raised like a std::function; raising it behind a
// THandlerBarrier runs nothing.
template <class Signature>
class TSheetHandler;

template <class... Args>
class TSheetHandler<void(Args...)>
{
public:
    TSheetHandler() = default;
    TSheetHandler(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<std::is_invocable_v<F &, Args...> &&
                                                 !std::is_same_v<std::decay_t<F>, TSheetHandler>>>
    TSheetHandler(F handler) : m_handler(std::move(handler))
    {
    }
    TSheetHandler(const TSheetHandler &) = default;
    TSheetHandler &operator=(const TSheetHandler &other)
    {
        m_handler = other.m_handler;
        THandlerBarrier::HandlerChanged();
        return *this;
    }
    TSheetHandler &operator=(std::nullptr_t)
    {
        m_handler = nullptr;
        THandlerBarrier::HandlerChanged();
        return *this;
    }
    template <class F, class = std::enable_if_t<std::is_invocable_v<F &, Args...> &&
                                                 !std::is_same_v<std::decay_t<F>, TSheetHandler>>>
    TSheetHandler &operator=(F handler)
    {
        m_handler = std::move(handler);
        THandlerBarrier::HandlerChanged();
        return *this;
    }

    explicit operator bool() const { return bool(m_handler); }
    bool operator==(std::nullptr_t) const { return !m_handler; }
    void operator()(Args... args) const
    {
        if (THandlerBarrier::Up()) {
            THandlerBarrier::Refuse();
            return;
        }
        m_handler(std::forward<Args>(args)...);
    }

private:
    std::function<void(Args...)> m_handler;
};

// Events: the sender first; by-reference arguments carry the handler's answer.
using TGridEvent = TSheetHandler<void(TObject *sender, int row, int col)>;
using TGridBeforeEvent = TSheetHandler<void(TObject *sender, int row, int col, bool &canSelect)>;
using TTextEvent = TSheetHandler<void(TObject *sender, int row, int col, QString &text)>;
using TChangeEvent = TSheetHandler<void(TObject *sender, int index)>;
using TSizeChangeEvent = TSheetHandler<void(TObject *sender, int index, bool &canChange)>;
using TSaveProgressEvent = TSheetHandler<void(TObject *sender, int count, int pos)>;
using TOnCompareFunc =
    TSheetHandler<void(TObject *sender, int col, const QString &data1, const QString &data2, int &result)>;
using TFilterEvent = TSheetHandler<void(TObject *sender, bool &canFilter)>;
using TNotifyEvent = TSheetHandler<void(TObject *sender)>;
using TDrawCellColorEvent = TSheetHandler<void(TObject *sender, int row, int col, TColor &color)>;
using TGetAlignmentEvent =
    TSheetHandler<void(TObject *sender, int row, int col, TAlignment &horzAlign, TVerAlignment &vertAlign)>;
using TGetReadOnlyEvent = TSheetHandler<void(TObject *sender, int row, int col, bool &readOnly)>;
using TGetCellDataEvent = TSheetHandler<void(TObject *sender, int row, int col, TCellData &data)>;
using TRowTitleEvent = TSheetHandler<void(TObject *sender, int row)>;
using TColumnTitleEvent = TSheetHandler<void(TObject *sender, int col)>;
using TGetPageBreakEvent = TSheetHandler<void(TObject *sender, int row, bool &toBreak)>;
using TImportCellEvent = TSheetHandler<void(TObject *sender, int row, int col, QString &value, bool &handled)>;
using TExportCellEvent = TSheetHandler<void(TObject *sender, int row, int col, bool &isString)>;
// Painting hooks: rect in the canvas's pixels; handled = true leaves the cell
// to the handler (only its frame and comment mark are drawn besides).
using TDrawCellEvent =
    TSheetHandler<void(TObject *sender, int row, int col, Canvas &canvas, const QRect &rect, bool &handled)>;
using TDrawGridEvent = TSheetHandler<void(TObject *sender, Canvas &canvas, const QRect &rect)>;

// The state of an item of an owner-drawn list: a set of these flags.
enum TOwnerDrawStateFlag : quint16 {
    odSelected = 0x01,
    odGrayed = 0x02,
    odDisabled = 0x04,
    odChecked = 0x08,
    odFocused = 0x10,
};
using TOwnerDrawState = quint16;
// Owner-drawn pick lists. control is the list, index its item; the item is
// drawn onto canvas (the list's, for the length of the call) into rect, in
// the list's pixels; the canvas comes with the list's font and the colours
// of the item's state. A measure handler answers an item's height in pixels
// (it starts as the list's item height).
using TDrawItemEvent =
    TSheetHandler<void(TObject *control, int index, Canvas &canvas, const QRect &rect, TOwnerDrawState state)>;
using TMeasureItemEvent = TSheetHandler<void(TObject *control, int index, int &height)>;

// The sheet's published events. They live with the model because cells,
// columns and the model's own operations raise most of them; the control
// exposes each under its own name.
//
// Thread contract: handlers run on the user-interface thread only (see
// THandlerBarrier); the formula evaluator's OnEvaluate runs where formulas
// are recalculated, which is the user-interface thread.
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
    // Pick lists of combo cells: drawn by the handler when one is assigned,
    // in items of the heights the measure handler gives when that one is too.
    TDrawItemEvent OnDrawComboItem;
    TMeasureItemEvent OnMeasureComboItem;
    // Painting.
    TDrawCellEvent OnDrawCell;
    TDrawGridEvent OnDrawGridBackground, OnDrawGridForeground;
};
