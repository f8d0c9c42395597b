#include "sheet/VorGrids.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "model/RowFitting.h"
#include "platform/Exception.h"
#include "platform/ParallelFor.h"
#include "platform/Prompts.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasFonts.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/picture/PaintBudget.h"
#include "platform/picture/Picture.h"
#include "render/CellPainter.h"
#include "render/CellPictures.h"
#include "sheet/GridEditing.h"
#include "sheet/GridMouse.h"
#include "sheet/GridScroller.h"
#include "sheet/ViewGeometry.h"
#include "sheet/VorGrid_Paint_p.h"

// Painting the sheet. Every paint renders into the back buffer (client
// pixels) what of the event's region is not already there, then copies that
// region to the window in one go. Damage from the repaint record makes the
// damaged rectangles of the buffer stale; a new size or scroll position
// makes all of it stale. Drawing on the control outside a paint event goes
// into the buffer, and only that rectangle is shown.
//
// Within the buffer: the client background, the page with its shadow
// (invoice layout), the outline of the cell area, then the cells band by
// band, each band under its own clip so that scrolled cells never paint over
// frozen ones, and only the cells that meet the clip box.

namespace {

// Points the sheet at the canvas that draws into its back buffer for as long
// as it draws, and back at what it was.
class TGridCanvasScope
{
public:
    TGridCanvasScope(Canvas *&slot, Canvas *canvas) : m_slot(slot), m_previous(slot) { m_slot = canvas; }
    ~TGridCanvasScope() { m_slot = m_previous; }
    TGridCanvasScope(const TGridCanvasScope &) = delete;
    TGridCanvasScope &operator=(const TGridCanvasScope &) = delete;

private:
    Canvas *&m_slot;
    Canvas *m_previous;
};

// Each band paints under its own clip; the canvas's clip comes back after it,
// also when a painter stops the loop or raises.
class TClipScope
{
public:
    explicit TClipScope(Canvas &canvas) : m_canvas(canvas), m_saved(canvas.SaveClip()) {}
    ~TClipScope() { m_canvas.RestoreClip(m_saved); }
    TClipScope(const TClipScope &) = delete;
    TClipScope &operator=(const TClipScope &) = delete;

private:
    Canvas &m_canvas;
    Canvas::ClipState m_saved;
};

// The stripe a thread paints: its canvas and the painter that draws on it.
struct TStripe
{
    const Canvas *Surface = nullptr;
    TCellPainter *Painter = nullptr;
};
thread_local const TStripe *t_stripe = nullptr;

class TStripeScope
{
public:
    explicit TStripeScope(const TStripe &stripe) { t_stripe = &stripe; }
    ~TStripeScope() { t_stripe = nullptr; }
    TStripeScope(const TStripeScope &) = delete;
    TStripeScope &operator=(const TStripeScope &) = delete;
};

// Stripes lower than this cost more in cells painted twice (a cell crossing
// a stripe edge is painted by both, each under its own clip) than they gain.
constexpr int MinStripeHeight = 96;

// Copies region of the back buffer (client pixels) to the window's pixels
// behind painter, when those are an image of the buffer's own format, one
// pixel to a pixel, that the painter only moves by whole pixels: row by row,
// on the stripes' threads when the copy is large (a full view is some
// megabytes, a fifth of a frame copied on one thread). Only what the window
// system's clip lets the painter reach is copied, so that children over the
// sheet keep their pixels; the bytes are those the painter's own copy of an
// opaque image of the same format writes. False, with nothing copied, where
// this does not hold.
bool CopyToWindowPixels(QPainter &painter, const QImage &buffer, const QRegion &region, bool parallel)
{
    QPaintEngine *engine = painter.paintEngine();
    QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (!engine || engine->type() != QPaintEngine::Raster || !device || device->devType() != QInternal::Image)
        return false;
    QImage &window = *static_cast<QImage *>(device);
    const QTransform toDevice = painter.deviceTransform();
    const QPoint offset(int(toDevice.dx()), int(toDevice.dy()));
    if (window.format() != buffer.format() || window.depth() != 32 || window.devicePixelRatio() != 1.0 ||
        toDevice.type() > QTransform::TxTranslate || toDevice.dx() != offset.x() || toDevice.dy() != offset.y() ||
        painter.hasClipping() || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.opacity() != 1.0)
        return false;
    const QRegion allowed = engine->systemClip();
    if (allowed.isEmpty())
        return false;
    const QRegion target = (region & buffer.rect()).translated(offset) & allowed & window.rect();
    // The engine prepared the window's pixels for writing: they are its own.
    uchar *const to = window.bits();
    const qsizetype toLine = window.bytesPerLine();
    const uchar *const from = buffer.constBits();
    const qsizetype fromLine = buffer.bytesPerLine();
    const auto copyRows = [&](const QRect &rect, int top, int bottom) {
        const size_t bytes = size_t(rect.width()) * 4;
        for (int y = top; y < bottom; ++y)
            std::memcpy(to + y * toLine + qsizetype(rect.left()) * 4,
                        from + (y - offset.y()) * fromLine + qsizetype(rect.left() - offset.x()) * 4, bytes);
    };
    constexpr qint64 ParallelPixels = 256 * 1024;
    std::vector<std::pair<QRect, std::pair<int, int>>> pieces;
    for (const QRect &rect : target) {
        const int bands = parallel && qint64(rect.width()) * rect.height() >= ParallelPixels
                              ? qMin(ParallelWidth(), rect.height())
                              : 1;
        for (int i = 0; i < bands; ++i)
            pieces.push_back(
                {rect, {rect.top() + rect.height() * i / bands, rect.top() + rect.height() * (i + 1) / bands}});
    }
    if (pieces.size() > 1)
        ParallelFor(int(pieces.size()), [&](int i) {
            copyRows(pieces[size_t(i)].first, pieces[size_t(i)].second.first, pieces[size_t(i)].second.second);
        });
    else if (!pieces.empty())
        copyRows(pieces.front().first, pieces.front().second.first, pieces.front().second.second);
    return true;
}

} // namespace

const QImage &TCustomVorGrid::BackBuffer() const
{
    return m_backBuffer->Image();
}

void TCustomVorGrid::PrepareBackBuffer()
{
    if (m_damageListener == 0) {
        m_damageListener = m_repaints.AddListener([this](const TRepaintEntry &entry) {
            if (!entry.Rect.isEmpty())
                m_backBuffer->Invalidate(entry.Rect);
        });
    }
    m_backBuffer->Prepare(size(), {m_originX, m_originY, m_topRow, m_leftCol});
}

void TCustomVorGrid::paintEvent(QPaintEvent *event)
{
    PrepareBackBuffer();
    // The scroll bars are child widgets: only the client area is the sheet's.
    const QRegion region = event->region() & m_backBuffer->Rect() & ClientRect();
    // While the update bracket is open nothing is painted: the window keeps
    // showing the last image, and the bracket's end repaints the sheet.
    if (GetUpdateCount() <= 0) {
        try {
            RenderBackBuffer(m_backBuffer->ToRender(region));
        } catch (const std::exception &error) {
            // No exception crosses the event loop: the message is shown once
            // the paint is over.
            const QString message = dynamic_cast<const Exception *>(&error)
                                        ? static_cast<const Exception &>(error).Message()
                                        : QString::fromUtf8(error.what());
            QTimer::singleShot(
                0, this, [this, message] { GridMessageBox(message, QStringLiteral("提示"), MB_OK | MB_ICONERROR); });
        }
    }
    QPainter painter(this);
    if (!CopyToWindowPixels(painter, m_backBuffer->Image(), region, m_parallelPaint && ParallelWidth() > 1)) {
        for (const QRect &rect : region)
            painter.drawImage(rect.topLeft(), m_backBuffer->Image(), rect);
    }
    // What the mouse drags (a border's sizing line) is drawn over the image
    // on the window, never into it.
    painter.setClipRegion(region);
    QPainterCanvas overlay(painter);
    m_mouse->PaintOverlay(overlay);
    m_backBuffer->Shown(region);
}

void TCustomVorGrid::PaintBackBuffer(const QRegion &region)
{
    PrepareBackBuffer();
    RenderBackBuffer(m_backBuffer->ToRender(region & m_backBuffer->Rect() & ClientRect()));
}

void TCustomVorGrid::PaintBackBuffer()
{
    PaintBackBuffer(QRegion(rect()));
}

namespace {

// Pictures a paint drew as placeholders are told once, after the paint,
// and not again until another template is read.
void TellPicturesRefused(TCustomVorGrid &grid, TStripePaint &state, const PicturePaintBudget &budget)
{
    if (budget.Refused() == 0 || state.PicturesRefusedTold)
        return;
    state.PicturesRefusedTold = true;
    QTimer::singleShot(0, &grid, [&grid, count = budget.Refused()] {
        grid.GridMessageBox(PicturePaintBudget::RefusedText(count, PicturePaintBudget::TWhere::Sheet),
                            QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
    });
}

} // namespace

void TCustomVorGrid::RenderBackBuffer(const QRegion &region)
{
    if (region.isEmpty() || GetUpdateCount() > 0)
        return;
    // Current before the cells are drawn: a painter that changes a row height
    // makes the rows below stale again while it paints.
    m_backBuffer->Rendered(region);
    const PicturePaintBudget budget;
    if (!RenderInStripes(region)) {
        QPainter painter(&m_backBuffer->Image());
        painter.setClipRegion(region);
        QPainterCanvas canvas(painter);
        TGridCanvasScope scope(m_gridCanvas, &canvas);
        PaintSheet(canvas);
    }
    NoteFocusCellPainted();
    TellPicturesRefused(*this, *m_stripes, budget);
    // Pictures left for want of the budget are made by the paints that
    // follow, each with its own, as the event loop comes round: the view
    // answers between them, and stops asking once a paint makes none.
    const int deferred = budget.Deferred();
    const int before = std::exchange(m_stripes->PicturesDeferred, deferred);
    if (deferred > 0 && (before == 0 || deferred < before)) {
        QTimer::singleShot(0, this, [this, region] {
            for (const QRect &rect : region)
                m_backBuffer->Invalidate(rect);
            update(region);
        });
    }
}

bool TCustomVorGrid::MayRenderInStripes() const
{
    // What runs on the workers is an allow-list: the model read through
    // const, the painters' own records and caches, and a data binding that
    // says it reads on workers. No application handler is on it: behind the
    // stripes' barrier a handler is refused, the stripes stop, and the view
    // is painted on this thread, as it is from then on until a handler
    // changes. The open editor follows its cell from this thread; pictures
    // of bound fields are decoded here too.
    return m_parallelPaint && ParallelWidth() > 1 && !GetEditorMode() && m_model->DataBinding().ReadsOnWorkers() &&
           !GetAutoShowBlobField() && m_stripes->RefusedAt != THandlerBarrier::Generation();
}

bool TCustomVorGrid::RenderInStripes(const QRegion &region)
{
    const QRect bounds = region.boundingRect();
    const int stripes = qMin(ParallelWidth(), bounds.height() / MinStripeHeight);
    if (stripes < 2 || !MayRenderInStripes())
        return false;
    QImage &image = m_backBuffer->Image();
    {
        // Rows that size themselves are fitted first, as the paint would
        // fit them; a new height stops here as it would stop the paint.
        QPainter painter(&image);
        painter.setClipRegion(region);
        QPainterCanvas canvas(painter);
        TGridCanvasScope scope(m_gridCanvas, &canvas);
        m_stripes->PrePassActive = true;
        m_stripes->PrePassFoundRichText = false;
        const auto paintAgain = qScopeGuard([this] { m_stripes->PrePassActive = false; });
        if (!PaintCells(canvas, 0, 0, false) || m_stripes->PrePassFoundRichText)
            return false;
    }
    std::vector<std::unique_ptr<TCellPainter>> &painters = m_stripes->Painters;
    while (int(painters.size()) < stripes) {
        painters.push_back(std::make_unique<TCellPainter>(*m_model));
        painters.back()->SetStripe(true);
    }
    // Every stripe draws into the buffer's own pixels through an image of
    // its own (a device takes one painter at a time), in the buffer's
    // coordinates, each under a clip that keeps it inside its rows.
    uchar *const bits = image.bits();
    PrepareTextShapingForWorkers();
    std::vector<char> completed(size_t(stripes), 0);
    std::vector<char> refused(size_t(stripes), 0);
    std::vector<std::vector<QRect>> picturesRefused(completed.size());
    ParallelFor(stripes, [&](int index) {
        const int top = bounds.top() + bounds.height() * index / stripes;
        const int bottom = bounds.top() + bounds.height() * (index + 1) / stripes;
        const QRegion part = region & QRect(bounds.left(), top, bounds.width(), bottom - top);
        if (part.isEmpty()) {
            completed[size_t(index)] = 1;
            return;
        }
        QImage surface(bits, image.width(), image.height(), image.bytesPerLine(), image.format());
        QPainter painter(&surface);
        painter.setClipRegion(part);
        QPainterCanvas canvas(painter);
        const TStripe stripe{&canvas, painters[size_t(index)].get()};
        TStripeScope scope(stripe);
        const THandlerBarrier barrier;
        // Pictures are made on this thread only: a stripe that meets one
        // not yet made leaves the view to be painted here. One that no
        // paint makes (past the limits of a decode) is drawn as its
        // placeholder, and told from here.
        const PicturePaintBudget keptOnly(PicturePaintBudget::TMode::KeptOnly);
        const bool painted = PaintSheet(canvas);
        refused[size_t(index)] = THandlerBarrier::Refused() ? 1 : 0;
        completed[size_t(index)] = painted && !refused[size_t(index)] && keptOnly.Missed() == 0 ? 1 : 0;
        picturesRefused[size_t(index)] = keptOnly.RefusedAt();
    });
    if (std::find(refused.begin(), refused.end(), 1) != refused.end())
        m_stripes->RefusedAt = THandlerBarrier::Generation();
    std::vector<TCellPainter::TPendingFit> fits;
    for (const auto &painter : painters) {
        std::vector<TCellPainter::TPendingFit> noted = painter->TakePendingFits();
        fits.insert(fits.end(), std::make_move_iterator(noted.begin()), std::make_move_iterator(noted.end()));
    }
    if (std::find(completed.begin(), completed.end(), 0) != completed.end())
        return false;
    if (PicturePaintBudget *budget = PicturePaintBudget::Current()) {
        std::vector<QRect> places;
        for (const std::vector<QRect> &part : picturesRefused)
            places.insert(places.end(), part.begin(), part.end());
        budget->NoteRefusedIn(places);
    }
    // Rows whose wrapped text may not fit, in the order one thread would have
    // met them (a cell on the edge of two stripes is noted by both). The
    // first height that changes ends it, as it ends a paint: the change
    // repaints what follows.
    const auto byPosition = [](const auto &a, const auto &b) {
        return std::pair(a.Row, a.Col) < std::pair(b.Row, b.Col);
    };
    std::stable_sort(fits.begin(), fits.end(), byPosition);
    for (size_t i = 0; i < fits.size(); ++i) {
        if (i > 0 && !byPosition(fits[i - 1], fits[i]))
            continue;
        if (FitRowToText(fits[i].Row, fits[i].Col, fits[i].Text))
            break;
    }
    // The page-break lines come from the print engine's pagination, which
    // lives on this thread.
    if (!PaintsCells())
        return true;
    QPainter painter(&image);
    painter.setClipRegion(region);
    QPainterCanvas canvas(painter);
    TGridCanvasScope scope(m_gridCanvas, &canvas);
    DrawPageLines(canvas);
    return true;
}

bool TCustomVorGrid::IsGridCanvas(const Canvas &canvas) const
{
    return &canvas == m_gridCanvas || (t_stripe && &canvas == t_stripe->Surface);
}

TCellPainter &TCustomVorGrid::PainterFor(const Canvas &canvas)
{
    return t_stripe && &canvas == t_stripe->Surface ? *t_stripe->Painter : *m_cellPainter;
}

void TCustomVorGrid::NoteFocusCellPainted()
{
    // The paint drew the current cell with its focus look: it is the focus
    // cell now, unless the focus look belongs elsewhere (an editor, a row
    // selection, a cell scrolled under the frozen bands).
    m_selection.SetFocusCellIndex(-1);
    const int row = GetCurrentRow();
    const int col = GetCurrentCol();
    if (row < 0 || col < 0 || IsInvalidCell(row, col))
        return;
    if ((HasFrozenRows() && FrozenRowCount() - 1 < row && row < m_topRow) ||
        (HasFrozenCols() && FrozenColCount() - 1 < col && col < m_leftCol))
        return;
    if (HasOption(vgoRowSelect) || GetUpdateCount() > 0 || m_scroller->SuppressScrollSync() || GetEditorMode() ||
        !m_selection.IsCellEnterable(CellIndex(row, col), false))
        return;
    const QWidget *focusWidget = QApplication::focusWidget();
    if (focusWidget && focusWidget != this && isAncestorOf(focusWidget))
        return;
    m_selection.SetFocusCellIndex(CellIndex(row, col));
}

bool TCustomVorGrid::PaintSheet(Canvas &canvas)
{
    const QRect client = rect();
    const int shadow = ShadowWidth();
    const bool hasCells = GetRows() > 0 && GetCols() > 0;
    const auto clipped = [&](int left, int top, int right, int bottom) {
        return right > left && bottom > top ? MakeRect(left, top, right, bottom).intersected(client) : QRect();
    };
    const int pageRight = m_originX + GetPageWidth();
    const int pageBottom = m_originY + GetPageHeight();
    const QRect page = hasCells ? clipped(m_originX, m_originY, pageRight - shadow, pageBottom - shadow) : QRect();
    const QRect area = PaintsCells()
                           ? clipped(m_originX + GetLeftMargin(), m_originY + GetTopMargin(),
                                     pageRight - shadow - GetRightMargin(), pageBottom - shadow - GetBottomMargin())
                           : QRect();
    // Each layer is filled where the next one will not cover it: the client
    // background around the page (all of it when a handler draws on it), the
    // page around the cell area. The pixels come out as if every layer were
    // filled whole.
    const auto fillAround = [&](const QRect &outer, const QRect &hole) {
        if (hole.isEmpty()) {
            canvas.FillRect(outer);
            return;
        }
        canvas.FillRect(MakeRect(outer.left(), outer.top(), RightEdge(outer), hole.top()));
        canvas.FillRect(MakeRect(outer.left(), BottomEdge(hole), RightEdge(outer), BottomEdge(outer)));
        canvas.FillRect(MakeRect(outer.left(), hole.top(), hole.left(), BottomEdge(hole)));
        canvas.FillRect(MakeRect(RightEdge(hole), hole.top(), RightEdge(outer), BottomEdge(hole)));
    };
    canvas.SetPen({clBlack, 1, psSolid, pmCopy});
    canvas.SetBrush({GetBackColor(), bsSolid});
    fillAround(client, OnDrawGridBackground ? QRect() : page);
    if (OnDrawGridBackground)
        OnDrawGridBackground(this, canvas, client);
    if (!hasCells)
        return true;

    // The page; in the invoice layout with a shadow, the page leaves the
    // shadow's width free at its right and bottom for a strip offset by it.
    canvas.SetBrushColor(GetColor());
    if (!page.isEmpty()) {
        fillAround(page, OnDrawGridForeground ? QRect() : area);
        if (OnDrawGridForeground)
            OnDrawGridForeground(this, canvas, page);
    }
    if (HasOption(vgoShadow) && GetGridType() == gtInvoice) {
        canvas.SetBrushColor(GetShadowColor());
        const QRect bottomStrip = clipped(m_originX + shadow, pageBottom - shadow, pageRight, pageBottom);
        if (!bottomStrip.isEmpty())
            canvas.FillRect(bottomStrip);
        const QRect rightStrip = clipped(pageRight - shadow, m_originY + shadow, pageRight, pageBottom);
        if (!rightStrip.isEmpty())
            canvas.FillRect(rightStrip);
    }
    if (!PaintsCells())
        return true;

    // The outline of the cell area, its inside in the current brush.
    canvas.SetPen({GetLineColor(), 1, psSolid, pmCopy});
    if (!area.isEmpty())
        canvas.Rectangle(area);
    const bool completed = PaintCells(canvas, 0, 0, false);
    if (!t_stripe)
        DrawPageLines(canvas);
    return completed;
}

bool TCustomVorGrid::PaintsCells() const
{
    return GetRows() > 0 && GetCols() > 0 && GetCellList().GetCount() > 0;
}

bool TCustomVorGrid::PaintCells(Canvas &canvas, int xOff, int yOff, bool blackLines)
{
    if (GetCellList().GetCount() == 0 || (GetUpdateCount() > 0 && IsGridCanvas(canvas)))
        return true;
    canvas.SetPenMode(pmCopy);
    const QRect client = rect().translated(-xOff, -yOff);
    QRect clipBox = canvas.ClipBox();
    if (clipBox.isEmpty())
        clipBox = client;
    canvas.SetPenColor(GetLineColor());

    const bool frozenRows = HasFrozenRows();
    const bool frozenCols = HasFrozenCols();
    const int lastFrozenRow = FrozenRowCount() - 1;
    const int lastFrozenCol = FrozenColCount() - 1;
    const int lastRow = GetRows() - 1;
    const int lastCol = GetCols() - 1;
    // A band's clip in canvas pixels, from client edges.
    const auto bandClip = [&](int left, int top, int right, int bottom) {
        return MakeRect(left, top, right, bottom).translated(-xOff, -yOff);
    };
    const auto paintBand = [&](const QRect *clip, int top, int left, int bottom, int right) {
        TClipScope scope(canvas);
        QRect box = clipBox;
        if (clip) {
            canvas.IntersectClipRect(*clip);
            box &= *clip;
        }
        return PaintBand(canvas, top, left, bottom, right, box, xOff, yOff, blackLines, clip != nullptr);
    };

    // The scrolling area: right of and below the frozen bands (or the cell
    // before the first one in view).
    {
        const QRect corner = CellBounds(frozenRows ? lastFrozenRow : qMax(0, m_topRow - 1),
                                        frozenCols ? lastFrozenCol : qMax(0, m_leftCol - 1), true);
        const int top = !frozenRows && m_topRow <= 0 ? 0 : BottomEdge(corner);
        const int left = !frozenCols && m_leftCol <= 0 ? 0 : RightEdge(corner);
        const QRect clip = bandClip(left, top, width(), height());
        if (!paintBand(&clip, m_topRow, m_leftCol, lastRow, lastCol))
            return false;
    }
    if (!frozenRows && !frozenCols)
        return true;

    // The frozen rows, over the scrolling columns; their clip reaches one
    // pixel below the last frozen row, so that its bottom line shows.
    const QRect frozenColsEdge = CellBounds(0, frozenCols ? lastFrozenCol : 0, true);
    const QRect frozenRowsEdge = CellBounds(frozenRows ? lastFrozenRow : 0, 0, true);
    {
        const int left = !frozenCols && m_leftCol <= 0 ? 0 : RightEdge(frozenColsEdge);
        const QRect clip = bandClip(left, 0, width(), BottomEdge(frozenRowsEdge) + 1);
        if (!paintBand(&clip, 0, m_leftCol, lastFrozenRow, lastCol))
            return false;
    }
    // The frozen columns, over the scrolling rows.
    {
        const int top = !frozenRows && m_topRow <= 0 ? 0 : BottomEdge(frozenRowsEdge);
        const QRect clip = bandClip(0, top, RightEdge(frozenColsEdge) + 1, height());
        if (!paintBand(&clip, m_topRow, 0, lastRow, lastFrozenCol))
            return false;
    }
    // Their corner, under the canvas's own clip.
    return paintBand(nullptr, 0, 0, lastFrozenRow, lastFrozenCol);
}

bool TCustomVorGrid::NarrowToClip(const QRect &clip, bool frozenRows, bool frozenCols, int &top, int &left, int &bottom,
                                  int &right) const
{
    // Sheet offsets of the clip box's edges: frozen lines stay at the title
    // bars, the others move with the scroll origin. One more line on each
    // side: a cell draws its right and bottom lines just outside itself.
    const auto narrow = [](const TSheetAxis &axis, int nearOffset, int farOffset, int &first, int &last) {
        const int count = axis.Count();
        int from = nearOffset < 0 ? 0 : axis.IndexAt(nearOffset);
        if (from < 0)
            from = count;
        int to = farOffset < 0 ? -1 : axis.IndexAt(farOffset);
        if (farOffset >= 0 && to < 0)
            to = count - 1;
        first = qMax(first, from - 1);
        last = qMin(last, to + 1);
        return first <= last;
    };
    const bool invoice = GetGridType() == gtInvoice;
    const int originY = (frozenRows && !invoice ? GetTitleHeight() : m_originY) + GetTopMargin();
    const int originX = (frozenCols && !invoice ? GetTitleWidth() : m_originX) + GetLeftMargin();
    return narrow(m_model->RowAxis(), clip.top() - originY, BottomEdge(clip) - 1 - originY, top, bottom) &&
           narrow(m_model->ColAxis(), clip.left() - originX, RightEdge(clip) - 1 - originX, left, right);
}

bool TCustomVorGrid::PaintBand(Canvas &canvas, int top, int left, int bottom, int right, const QRect &clipBox, int xOff,
                               int yOff, bool blackLines, bool fitRows)
{
    const bool onGrid = IsGridCanvas(canvas);
    if (onGrid) {
        // Only lines that can meet the clip box are visited (the frozen
        // bands' lines are those below the frozen counts).
        const QRect clientClip = clipBox.translated(xOff, yOff);
        if (clipBox.isEmpty() ||
            !NarrowToClip(clientClip, bottom < FrozenRowCount(), right < FrozenColCount(), top, left, bottom, right))
            return true;
    }
    for (int row = top; row <= bottom; ++row) {
        // Rows that size themselves to their text are fitted before their
        // cells (every band but the corner, which shows rows a band already
        // fitted). A new height stops the loop; it repaints what follows.
        if (fitRows && onGrid && !t_stripe && RowFitting().AutoFitRowHeight(row))
            return false;
        if (m_stripes->PrePassActive) {
            // Rich text is laid out by controls of this thread: a view that
            // shows some is painted here.
            for (int col = left; col <= right && !m_stripes->PrePassFoundRichText; ++col) {
                const TCellInfo *cell = GetCell(row, col);
                if (cell && !cell->IsShownCell())
                    cell = GetCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol());
                m_stripes->PrePassFoundRichText = cell && cell->GetCellType() == ctRichEdit;
            }
            continue;
        }
        for (int col = left; col <= right; ++col) {
            TCellInfo *cell = GetCell(row, col);
            // Of a merged range only its first covered cell in the band
            // paints it (from its master, over the whole range).
            if (cell && !cell->IsShownCell()) {
                const bool leftInBand = cell->GetMergeMasterCol() < col && col - 1 >= left && col - 1 <= right;
                const bool aboveInBand = cell->GetMergeMasterRow() < row && row - 1 >= top && row - 1 <= bottom;
                if (leftInBand || aboveInBand)
                    continue;
            }
            if (onGrid) {
                // Frames and their corner joins reach two pixels beyond the
                // cell: a clip box that meets only those still paints it.
                const QRect r = CellSpanRect(row, col).translated(-xOff, -yOff);
                if (!r.adjusted(-2, -2, 3, 3).intersects(clipBox))
                    continue;
            }
            canvas.SetBrushStyle(bsSolid);
            const bool stopped =
                cell ? PaintCell(canvas, cell, xOff, yOff, blackLines)
                     : DrawListCell(canvas, row, col, xOff, yOff, m_selection.InSelection(row, col), blackLines);
            if (stopped)
                return false;
        }
    }
    return true;
}

TPaintView TCustomVorGrid::PaintViewState() const
{
    TPaintView view;
    view.CurrentRow = GetCurrentRow();
    view.CurrentCol = GetCurrentCol();
    view.Selection = m_selection.GetSelection();
    view.EditorOpen = GetEditorMode();
    view.Requests = const_cast<TCustomVorGrid *>(this);
    return view;
}

QPoint TCustomVorGrid::BackgroundOrigin() const
{
    // Fixed to the window's cell area, or moving with the sheet from the
    // top-left of cell (0, 0).
    if (GetGridType() != gtInvoice && GetLockBackGround())
        return QPoint(GetTitleWidth(), GetTitleHeight());
    return CellSpanRect(0, 0).topLeft();
}

bool TCustomVorGrid::PaintCell(Canvas &canvas, TCellInfo *cell, int xOff, int yOff, bool blackLines)
{
    // A canvas that is not the view's own (a bitmap, a page) gets the cells
    // without the page margins and without the view's state.
    const bool onGrid = IsGridCanvas(canvas);
    if (!onGrid) {
        xOff += GetLeftMargin();
        yOff += GetTopMargin();
    }
    const TViewGeometry geometry(*this, xOff, yOff);
    const TPaintView view = PaintViewState();
    TPaintTarget target;
    target.Geometry = &geometry;
    target.View = onGrid ? &view : nullptr;
    target.BackgroundOrigin = BackgroundOrigin();
    target.BlackLines = blackLines;
    return PainterFor(canvas).PaintCell(canvas, cell, target);
}

bool TCustomVorGrid::PaintCellDirect(Canvas &canvas, TCellInfo *cell, bool highlight, int xOff, int yOff)
{
    if (!cell || !cell->IsShownCell())
        return false;
    // A scrolled cell hidden under the frozen bands shows nothing.
    const int frozenRows = FrozenRowCount();
    const int frozenCols = FrozenColCount();
    if ((frozenRows > 0 && frozenRows - 1 < cell->GetRow() && cell->GetRow() < m_topRow) ||
        (frozenCols > 0 && frozenCols - 1 < cell->GetCol() && cell->GetCol() < m_leftCol))
        return false;
    const TViewGeometry geometry(*this, xOff, yOff);
    const TPaintView view = PaintViewState();
    TPaintTarget target;
    target.Geometry = &geometry;
    target.View = &view;
    target.BackgroundOrigin = BackgroundOrigin();
    return m_cellPainter->PaintCellDirect(canvas, cell, highlight, target);
}

bool TCustomVorGrid::DrawListCell(Canvas &canvas, int row, int col, int xOff, int yOff, bool selected, bool blackLines)
{
    const bool onGrid = IsGridCanvas(canvas);
    if (!onGrid) {
        xOff += GetLeftMargin();
        yOff += GetTopMargin();
    }
    const TViewGeometry geometry(*this, xOff, yOff);
    const TPaintView view = PaintViewState();
    TPaintTarget target;
    target.Geometry = &geometry;
    target.View = onGrid ? &view : nullptr;
    target.BackgroundOrigin = BackgroundOrigin();
    target.BlackLines = blackLines;
    return PainterFor(canvas).DrawListCell(canvas, row, col, target, selected);
}

bool TCustomVorGrid::FitRowToText(int row, int col, const QString &text)
{
    if (m_model->TallestCellCol(row) != col)
        return false;
    const int needed = m_model->CalcCellTextHeight(row, col, text);
    const int before = RowHeight(row);
    if (needed == before)
        return false;
    SetRowHeight(row, needed);
    return RowHeight(row) != before;
}

void TCustomVorGrid::EditorCellPainted(int row, int col)
{
    // An open editor bound to a cell being painted moves with the cell.
    if (m_editing && row == GetCurrentRow() && col == GetCurrentCol())
        m_editing->RepositionEditor();
}

void TCustomVorGrid::PaintOnControl(const QRect &rect, const std::function<void(Canvas &canvas)> &draw)
{
    PrepareBackBuffer();
    const QRect target = rect & m_backBuffer->Rect();
    if (target.isEmpty())
        return;
    // What lies under the drawing must be current, or the drawing would
    // show over an old image.
    RenderBackBuffer(m_backBuffer->Stale(target));
    {
        const PicturePaintBudget budget;
        QPainter painter(&m_backBuffer->Image());
        painter.setClipRect(target);
        QPainterCanvas canvas(painter);
        TGridCanvasScope scope(m_gridCanvas, &canvas);
        draw(canvas);
        TellPicturesRefused(*this, *m_stripes, budget);
    }
    m_backBuffer->DrawnDirectly(target);
    update(target);
}

void TCustomVorGrid::DrawSizingLine(QPoint p1, QPoint p2)
{
    const QRect bounds =
        MakeRect(qMin(p1.x(), p2.x()), qMin(p1.y(), p2.y()), qMax(p1.x(), p2.x()) + 1, qMax(p1.y(), p2.y()) + 1);
    PaintOnControl(bounds, [&](Canvas &canvas) {
        canvas.SetBrushStyle(bsSolid);
        const CanvasPen pen = canvas.GetPen();
        canvas.SetPen({clBlack, 1, psDot, pmXor});
        canvas.MoveTo(p1);
        canvas.LineTo(p2);
        canvas.SetPen(pen);
    });
}

// --- single-cell redraws

bool TCustomVorGrid::ClipOutsideFrozen(Canvas &canvas, int row, int col) const
{
    const bool frozenRows = HasFrozenRows();
    const bool frozenCols = HasFrozenCols();
    if (!frozenRows && !frozenCols)
        return false;
    const int fixRows = FrozenRowCount();
    const int fixCols = FrozenColCount();
    const bool rowInside = fixRows == 0 || row < fixRows;
    const bool colInside = fixCols == 0 || col < fixCols;
    if (rowInside && colInside)
        return false;
    const QRect client = ClientRect();
    const int w = RightEdge(client);
    const int h = BottomEdge(client);
    const QRect lastFrozenRow = CellRect(qMax(0, fixRows - 1), 0);
    const QRect lastFrozenCol = CellRect(0, qMax(0, fixCols - 1));
    QRect clip;
    if (frozenRows && !frozenCols)
        clip = MakeRect(lastFrozenRow.left(), BottomEdge(lastFrozenRow), w, h);
    else if (frozenCols && !frozenRows)
        clip = MakeRect(RightEdge(lastFrozenCol), lastFrozenCol.top(), w, h);
    else if (!rowInside && !colInside)
        clip = MakeRect(RightEdge(lastFrozenCol), BottomEdge(lastFrozenRow), w, h);
    else if (!rowInside)
        clip = MakeRect(lastFrozenRow.left(), BottomEdge(lastFrozenRow), RightEdge(lastFrozenCol), h);
    else
        clip = MakeRect(RightEdge(lastFrozenCol), lastFrozenCol.top(), w, BottomEdge(lastFrozenRow));
    canvas.IntersectClipRect(clip);
    return true;
}

bool TCustomVorGrid::DrawCellClipped(Canvas &canvas, TCellInfo *cell, int xOff, int yOff, bool blackLines)
{
    if (!cell)
        return false;
    TClipScope scope(canvas);
    ClipOutsideFrozen(canvas, cell->GetRow(), cell->GetCol());
    return PaintCell(canvas, cell, xOff, yOff, blackLines);
}

bool TCustomVorGrid::DrawListCellClipped(Canvas &canvas, int row, int col, int xOff, int yOff, bool selected,
                                         bool blackLines)
{
    TClipScope scope(canvas);
    ClipOutsideFrozen(canvas, row, col);
    return DrawListCell(canvas, row, col, xOff, yOff, selected, blackLines);
}

void TCustomVorGrid::RedrawCell(int row, int col)
{
    if (IsInvalidCell(row, col))
        return;
    TCellInfo *cell = GetCell(row, col);
    const bool selected = cell ? m_selection.IsSelected(row, col) : m_selection.InSelection(row, col);
    const bool current = row == GetCurrentRow() && col == GetCurrentCol();
    if (current)
        RedrawOldFocusCell();
    // Frames and their corner joins reach two pixels beyond the cell.
    PaintOnControl(CellSpanRect(row, col).adjusted(-2, -2, 3, 3), [&](Canvas &canvas) {
        if (cell)
            DrawCellClipped(canvas, cell, 0, 0, false);
        else
            DrawListCellClipped(canvas, row, col, 0, 0, selected, false);
    });
    if (current)
        DrawFocusCell();
}

void TCustomVorGrid::RedrawCellObject(TCellInfo *cell)
{
    if (!cell)
        return;
    const bool current = cell->GetRow() == GetCurrentRow() && cell->GetCol() == GetCurrentCol();
    if (current)
        RedrawOldFocusCell();
    PaintOnControl(CellSpanRect(cell->GetRow(), cell->GetCol()).adjusted(-2, -2, 3, 3),
                   [&](Canvas &canvas) { DrawCellClipped(canvas, cell, 0, 0, false); });
    if (current)
        DrawFocusCell();
}

std::unique_ptr<Picture> TCustomVorGrid::CellBlobPicture(int row, int col) const
{
    return ::CellBlobPicture(*m_model, row, col);
}

std::unique_ptr<Picture> TCustomVorGrid::BlobFieldPicture(const QByteArray &bytes)
{
    return ::BlobFieldPicture(bytes);
}
