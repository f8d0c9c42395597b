/*
 * Computes by how many pixels the line or frame of a cell's side is lengthened or shortened at a
 * corner, and the fill colours of cells and positions. At a corner four arms meet: the side
 * itself, the cell's crossing side, and the two sides of the diagonal neighbour that continue
 * them. Join and ListJoin gather the arms' widths and visibility, from cell objects and the
 * application's OnGetCellData answers, and Offset turns them into a pixel count by the screen or
 * the print rules. Answers of the application pass through one shared scratch record, so each must
 * be used up before the next question. Within a scope, the sides of the current cell and of its
 * neighbours are kept.
 */
#include "render/CornerJoins.h"

#include "model/CellData.h"
#include "model/SheetModel.h"
#include "render/CellSides_p.h"

namespace {

// The attribute numbers of one side, as IsAssigned takes them.
struct TSideAttrs
{
    int Line;
    int Frame;
    int Width;
    int Color;
    int Style;
};

// Indexed by int(side), so the rows must stay in the order of TCellSide: left, top, right, bottom.
constexpr TSideAttrs SideAttrs[4] = {
    {cdLeftLine, cdLeftFrame, cdLeftFrameWidth, cdLeftFrameColor, cdLeftFrameStyle},
    {cdTopLine, cdTopFrame, cdTopFrameWidth, cdTopFrameColor, cdTopFrameStyle},
    {cdRightLine, cdRightFrame, cdRightFrameWidth, cdRightFrameColor, cdRightFrameStyle},
    {cdBottomLine, cdBottomFrame, cdBottomFrameWidth, cdBottomFrameColor, cdBottomFrameStyle},
};

struct TRecordSide
{
    bool Line;
    bool Frame;
    int Width;
    TColor Color;
    TPenStyle Style;
};

// The record's values for one side, whether assigned or not; the caller checks that. Bottom leaves
// the switch for the last return, so every path returns a value.
TRecordSide RecordSide(const TCellData &d, TCellSide side)
{
    switch (side) {
    case TCellSide::Left:
        return {d.LeftLine, d.LeftFrame, int(d.LeftFrameWidth), d.LeftFrameColor, d.LeftFrameStyle};
    case TCellSide::Top:
        return {d.TopLine, d.TopFrame, int(d.TopFrameWidth), d.TopFrameColor, d.TopFrameStyle};
    case TCellSide::Right:
        return {d.RightLine, d.RightFrame, int(d.RightFrameWidth), d.RightFrameColor, d.RightFrameStyle};
    case TCellSide::Bottom:
        break;
    }
    return {d.BottomLine, d.BottomFrame, int(d.BottomFrameWidth), d.BottomFrameColor, d.BottomFrameStyle};
}

TSideLook OwnSide(const TCellInfo &c, TCellSide side)
{
    switch (side) {
    case TCellSide::Left:
        return {c.GetLeftLine(), c.GetLeftFrame(), c.GetLeftFrameWidth(), c.GetLeftFrameColor(), c.GetLeftFrameStyle()};
    case TCellSide::Top:
        return {c.GetTopLine(), c.GetTopFrame(), c.GetTopFrameWidth(), c.GetTopFrameColor(), c.GetTopFrameStyle()};
    case TCellSide::Right:
        return {c.GetRightLine(), c.GetRightFrame(), c.GetRightFrameWidth(), c.GetRightFrameColor(),
                c.GetRightFrameStyle()};
    case TCellSide::Bottom:
        break;
    }
    return {c.GetBottomLine(), c.GetBottomFrame(), c.GetBottomFrameWidth(), c.GetBottomFrameColor(),
            c.GetBottomFrameStyle()};
}

// Replaces each attribute on its own: a record that assigns only the width 3 leaves line, frame,
// colour and style as they came in. A nil record, or one with nothing assigned, returns look
// untouched.
TSideLook Overridden(TSideLook look, const TCellData *record, TCellSide side)
{
    if (!record || record->AssignedAttrs == 0)
        return look;
    const TSideAttrs &a = SideAttrs[int(side)];
    const TRecordSide r = RecordSide(*record, side);
    if (record->IsAssigned(a.Line))
        look.Line = r.Line;
    if (record->IsAssigned(a.Frame))
        look.Frame = r.Frame;
    if (record->IsAssigned(a.Width))
        look.Width = r.Width;
    if (record->IsAssigned(a.Color))
        look.Color = r.Color;
    if (record->IsAssigned(a.Style))
        look.Style = r.Style;
    return look;
}

enum class TEndKind : quint8 { TopOfVertical, BottomOfVertical, LeftOfHorizontal, RightOfHorizontal };

// The geometry of one line end. Own is the side being drawn, Crossing the cell's other side at
// that corner.
struct TEndShape
{
    TCellSide Own;
    TCellSide Crossing;
    int DRow; // the diagonal neighbour, one step through the corner
    int DCol;
    TEndKind Kind;
};

// Indexed by int(TLineEnd), so the order must match that enum. For LeftTop the diagonal neighbour
// is one row up and one column left; its right side continues this left side upwards and its
// bottom side continues this top side to the left.
constexpr TEndShape EndShapes[8] = {
    {TCellSide::Left, TCellSide::Top, -1, -1, TEndKind::TopOfVertical},       // LeftTop
    {TCellSide::Left, TCellSide::Bottom, 1, -1, TEndKind::BottomOfVertical},  // LeftBottom
    {TCellSide::Right, TCellSide::Top, -1, 1, TEndKind::TopOfVertical},       // RightTop
    {TCellSide::Right, TCellSide::Bottom, 1, 1, TEndKind::BottomOfVertical},  // RightBottom
    {TCellSide::Top, TCellSide::Left, -1, -1, TEndKind::LeftOfHorizontal},    // TopLeft
    {TCellSide::Top, TCellSide::Right, -1, 1, TEndKind::RightOfHorizontal},   // TopRight
    {TCellSide::Bottom, TCellSide::Left, 1, -1, TEndKind::LeftOfHorizontal},  // BottomLeft
    {TCellSide::Bottom, TCellSide::Right, 1, 1, TEndKind::RightOfHorizontal}, // BottomRight
};

} // namespace

// Takes no account of merging; callers that need the outer edge only combine it with
// MergedEdgeShared.
TSideLook CellSideLook(const TCellInfo &cell, const TCellData *record, TCellSide side)
{
    return Overridden(OwnSide(cell, side), record, side);
}

TSideLook ListSideLook(const TCellData *record, TCellSide side)
{
    return Overridden(TSideLook(), record, side);
}

TCellSide OppositeSide(TCellSide side)
{
    switch (side) {
    case TCellSide::Left:
        return TCellSide::Right;
    case TCellSide::Top:
        return TCellSide::Bottom;
    case TCellSide::Right:
        return TCellSide::Left;
    case TCellSide::Bottom:
        break;
    }
    return TCellSide::Top;
}

// The 1-based place of the widest arm. On a tie the earliest wins, so the callers' argument order
// sets who has priority: (2, 3, 3, 1) gives 2, four equal widths give 1, and 4 comes back only
// when d is wider than all the others.
int WidestArm(int a, int b, int c, int d)
{
    if (a >= b && a >= c && a >= d)
        return 1;
    if (b >= a && b >= c && b >= d)
        return 2;
    if (c >= a && c >= b && c >= d)
        return 3;
    return 4;
}

// The screen rule. A positive result moves the end right or down, a negative one left or up; so at
// a top or left end a negative offset lengthens the line, and at a bottom or right end it shortens
// it.
int CornerJoinOffset(TLineEnd end, const TCornerArms &arms)
{
    const TEndShape &shape = EndShapes[int(end)];
    const bool startEnd = shape.Kind == TEndKind::TopOfVertical || shape.Kind == TEndKind::LeftOfHorizontal;
    if (arms.Continuation == 0 && arms.Crossing == 0 && arms.NeighbourCrossing == 0) {
        // Grid lines only: a side painted over stops one pixel short of a
        // corner where another line shows, so that line keeps its pixel.
        if (arms.OwnLine || !arms.OthersShown)
            return 0;
        // A hidden left side thus starts one pixel lower at its top end and stops one pixel higher
        // at its bottom end.
        return startEnd ? 1 : -1;
    }
    const int m = qMax(arms.Crossing, arms.NeighbourCrossing);
    const int c1 = arms.Crossing;
    const int c2 = arms.NeighbourCrossing;
    // The end runs into the corner when its own arm wins and draws back when it loses. The
    // argument orders let horizontal sides win ties against crossing ones and vertical sides lose
    // them. At the top of a vertical side, own 3 against crossing 2 gives -1, while own 2 against
    // crossing 2 gives 1 and own 1 against crossing 3 gives 2.
    switch (shape.Kind) {
    case TEndKind::TopOfVertical:
        return WidestArm(c1, c2, arms.Own, arms.Continuation) == 3 ? (m >= 2 ? -1 : 0) : (m >= 3 ? 2 : 1);
    case TEndKind::BottomOfVertical:
        return WidestArm(c1, c2, arms.Continuation, arms.Own) == 4 ? 0 : (m >= 2 ? -2 : -1);
    case TEndKind::LeftOfHorizontal:
        return WidestArm(arms.Own, arms.Continuation, c1, c2) == 1 ? (m >= 2 ? -1 : 0) : (m >= 3 ? 2 : 1);
    case TEndKind::RightOfHorizontal:
        break;
    }
    // The right end wins only if it is wider than its continuation and at least as wide as the
    // crossing arms. Own 3, continuation 1 and crossing 3 give 1, one pixel further right.
    return WidestArm(arms.Continuation, arms.Own, c1, c2) == 2 ? (m >= 3 ? 1 : 0) : (m >= 2 ? -2 : -1);
}

// The print rule, with a table for each of the eight ends. The case numbers are places in that
// end's own WidestArm call, whose order differs from end to end; reordering the arguments means
// renumbering the cases and changes who wins ties.
int PrintCornerJoinOffset(TLineEnd end, const TCornerArms &arms, const TPrintJoinRules &rules, bool firstCol)
{
    const int own = arms.Own;
    const int xf = arms.Crossing;
    const int dn = arms.NeighbourCrossing;
    const int dc = arms.Continuation;
    if (dc == 0 && xf == 0 && dn == 0)
        return CornerJoinOffset(end, arms); // grid lines only: as on the screen
    // One pixel more in a few cases when the rules are for a printer, otherwise nothing.
    const int fp = rules.ForPrinter ? 1 : 0;
    // True when either width is above the limit; a width equal to it does not count.
    const auto wide = [](int a, int b, int limit) { return a > limit || b > limit; };
    switch (end) {
    case TLineEnd::LeftTop:
        // Own 3 with a crossing arm of 2 and no others is case 3, and as 2 is above the limit of 1
        // the result is -1. Were the crossing arm 3 as well, it would win the tie as case 1 and
        // give 2.
        switch (WidestArm(xf, dn, own, dc)) {
        case 1: return xf > 2 ? 2 : 1;
        case 2: return dn > 2 ? 2 : 1;
        case 3: return wide(dn, xf, 1) ? -1 : 0;
        default: return wide(dn, xf, 2) ? 2 : 1;
        }
    case TLineEnd::LeftBottom:
        switch (WidestArm(dn, xf, dc, own)) {
        case 1: return dn > 1 ? -2 : -1;
        // A crossing arm of width 1 that wins here pulls the end back by one pixel for a printer
        // and by none otherwise.
        case 2: return xf > 1 ? -2 : -fp;
        case 3: return dc > 1 && (dn >= 2 || xf >= 2) ? -2 : -1;
        default: return 0;
        }
    case TLineEnd::TopLeft:
        // The only end that looks at firstCol: a winning own arm with crossing arms no wider than
        // 1 reaches one pixel to the left, except in column 0.
        switch (WidestArm(own, dc, dn, xf)) {
        case 1: return wide(dn, xf, 1) ? -1 : (firstCol ? 0 : -1);
        case 2: return wide(dn, xf, 2) ? 2 : fp;
        case 3: return dn > 2 ? 2 : 1;
        default: return xf > 2 ? 2 : 1;
        }
    case TLineEnd::TopRight:
        switch (WidestArm(dc, own, xf, dn)) {
        case 1: return wide(dn, xf, 1) ? -2 : -1;
        case 2: return wide(dn, xf, 2) ? 1 : 0;
        case 3: return xf > 1 ? -2 : -1;
        default: return dn > 1 ? -2 : -1;
        }
    case TLineEnd::RightTop:
        switch (WidestArm(dn, xf, own, dc)) {
        case 1: return dn > 2 ? 2 : 1;
        case 2: return xf > 2 ? 2 : 1;
        case 3: return wide(xf, dn, 1) ? -1 : 0;
        default: return wide(xf, dn, 2) ? 2 : 1;
        }
    case TLineEnd::RightBottom:
        switch (WidestArm(xf, dn, dc, own)) {
        case 1: return xf > 1 ? -2 : -1;
        case 2: return dn > 1 ? -2 : -1;
        case 3: return dc > 1 && (xf >= 2 || dn >= 2) ? -2 : -1;
        default: return 0;
        }
    case TLineEnd::BottomLeft:
        switch (WidestArm(own, dc, xf, dn)) {
        case 1: return wide(xf, dn, 1) ? -1 : 0;
        case 2: return wide(xf, dn, 2) ? 2 : 1;
        case 3: return xf > 2 ? 2 : fp;
        default: return dn > 2 ? 2 : 1;
        }
    case TLineEnd::BottomRight:
        break;
    }
    // BottomRight is handled after the switch so that every path returns. An own arm as wide as
    // its continuation falls under case 1, because the continuation comes first.
    switch (WidestArm(dc, own, dn, xf)) {
    case 1: return wide(xf, dn, 1) ? -2 : 0;
    case 2: return wide(xf, dn, 2) ? 1 : 0;
    case 3: return dn > 1 ? -2 : -1;
    default: return xf > 1 ? -2 : -1;
    }
}

// The print rules apply whenever they are set; the column matters to them only as being the first
// or not.
int TCornerJoins::Offset(TLineEnd end, const TCornerArms &arms, int col) const
{
    return m_print ? PrintCornerJoinOffset(end, arms, *m_print, col == 0) : CornerJoinOffset(end, arms);
}

// Two records with different roles: m_scratch is refilled by each question to the application,
// while m_noOverrides stays empty and stands for a position where nothing is assigned.
TCornerJoins::TCornerJoins(const TSheetModel &sheet)
    : m_sheet(sheet), m_scratch(std::make_unique<TCellData>()), m_noOverrides(std::make_unique<TCellData>())
{
}

// Defined here, where TCellData is complete, as deleting the owned records requires.
TCornerJoins::~TCornerJoins() = default;

// Returns the shared scratch record, which the next call overwrites; copy out what is needed
// first. Without a handler, or for a position outside the sheet, the record comes back cleared.
const TCellData &TCornerJoins::Ask(int row, int col)
{
    // Without this, attributes assigned for the previously asked cell would show up on this one.
    m_scratch->Clear();
    if (m_sheet.Events().OnGetCellData && !m_sheet.IsInvalidCell(row, col))
        m_sheet.Events().OnGetCellData(m_sheet.Sender(), row, col, *m_scratch);
    return *m_scratch;
}

// Passes value on only where this side of the cell's own position lies on the outer edge of its
// merged area, else gives false. Called with true it answers whether the side is an outer one;
// called with the line setting, whether the line shows.
bool TCornerJoins::MergedEdgeShared(const TCellInfo &cell, bool value, TCellSide side) const
{
    if (cell.IsShownCell()) {
        switch (side) {
        case TCellSide::Left:
        case TCellSide::Top:
            return value;
        case TCellSide::Right:
            // A shown cell spanning several columns has its right edge at another position, so its
            // own right side lies inside the area. The same goes for rows at the bottom.
            return value && cell.GetCols() == 1;
        case TCellSide::Bottom:
            return value && cell.GetRows() == 1;
        }
        return false;
    }
    const int masterRow = cell.GetMergeMasterRow();
    const int masterCol = cell.GetMergeMasterCol();
    const TCellInfo *master = m_sheet.GetCell(masterRow, masterCol);
    switch (side) {
    case TCellSide::Left:
        return value && cell.GetCol() == masterCol;
    case TCellSide::Top:
        return value && cell.GetRow() == masterRow;
    case TCellSide::Right:
        // For a master in column 3 spanning 3 columns, the right edge belongs to the covered cells
        // in column 5. If the master cannot be found, right and bottom count as inner.
        return value && master && cell.GetCol() == masterCol + master->GetCols() - 1;
    case TCellSide::Bottom:
        return value && master && cell.GetRow() == masterRow + master->GetRows() - 1;
    }
    return false;
}

// One side of a neighbour as an arm. The width is 0 unless a frame is set, the line shows and the
// side is on the outer edge of any merge; the second value tells whether the line itself shows.
TCornerJoins::TArm TCornerJoins::NeighbourArm(int row, int col, TCellSide side, const TCellData &overrides)
{
    if (const TCellInfo *cell = m_sheet.GetCell(row, col)) {
        const TSideLook look = CellSideLook(*cell, &overrides, side);
        const bool outer = MergedEdgeShared(*cell, true, side);
        return {look.Frame && look.Line && outer ? look.Width : 0, MergedEdgeShared(*cell, look.Line, side)};
    }
    // Without a cell object only the application gives it a frame; its
    // line shows inside the sheet.
    const TSideLook look = ListSideLook(&overrides, side);
    const bool frameAssigned = overrides.IsAssigned(SideAttrs[int(side)].Frame);
    return {frameAssigned && look.Frame && look.Line ? look.Width : 0, look.Line};
}

// One side of a neighbour, kept per position with a bit for each side already known. A cell's
// eight line ends touch only four diagonal neighbours, and two ends ask about the same two sides
// of each, hence the four slots. When all are taken, a further position overwrites the last one.
TCornerJoins::TArm TCornerJoins::NeighbourSide(int row, int col, TCellSide side)
{
    const quint8 bit = quint8(1u << int(side));
    TNeighbour *slot = nullptr;
    for (int i = 0; i < m_neighbourCount && !slot; ++i)
        if (m_neighbours[i].Row == row && m_neighbours[i].Col == col)
            slot = &m_neighbours[i];
    if (!slot) {
        // Outside a scope nothing is kept: the answer stays in the first slot
        // until the next question.
        slot = &m_neighbours[!m_scoped ? 0 : m_neighbourCount < 4 ? m_neighbourCount++ : 3];
        slot->Row = row;
        slot->Col = col;
        // The slot may still hold another position's arms; clearing the bits stops them being
        // taken for this one.
        slot->Known = 0;
        // The application is asked once per neighbour, for all its sides.
        if (m_sheet.Events().OnGetCellData) {
            // The overrides live in the scratch record, so all four arms are worked out now,
            // before another question replaces it.
            const TCellData &overrides = Ask(row, col);
            for (int i = 0; i < 4; ++i)
                slot->Arms[i] = NeighbourArm(row, col, TCellSide(i), overrides);
            slot->Known = 0xF;
        }
    }
    // Reached with work to do only when there is no handler. Sides are then worked out as they are
    // asked for: the right side sets bit 4, and the bottom side later adds 8.
    if (!(slot->Known & bit)) {
        slot->Arms[int(side)] = NeighbourArm(row, col, side, *m_noOverrides);
        slot->Known |= bit;
    }
    return slot->Arms[int(side)];
}

// Collects the four arms for one end. For LeftTop of the cell at row 5, column 3, the neighbour is
// row 4, column 2; its right side is the continuation and its bottom side the neighbour's crossing
// arm.
TCornerArms TCornerJoins::Arms(TLineEnd end, int row, int col, TArm own, TArm crossing)
{
    const TEndShape &shape = EndShapes[int(end)];
    TCornerArms arms;
    arms.Own = own.Width;
    arms.OwnLine = own.Shown;
    arms.Crossing = crossing.Width;
    const int nRow = row + shape.DRow;
    const int nCol = col + shape.DCol;
    TArm continuation;
    TArm neighbourCrossing;
    // Outside the sheet there is nobody to ask, so both arms keep their defaults.
    if (!m_sheet.IsInvalidCell(nRow, nCol)) {
        continuation = NeighbourSide(nRow, nCol, OppositeSide(shape.Own));
        neighbourCrossing = NeighbourSide(nRow, nCol, OppositeSide(shape.Crossing));
    }
    arms.Continuation = continuation.Width;
    arms.NeighbourCrossing = neighbourCrossing.Width;
    arms.OthersShown = crossing.Shown || continuation.Shown || neighbourCrossing.Shown;
    return arms;
}

// The four sides of the cell being drawn, kept within a scope so that its line ends share one
// question to the application. The kept copy is recognised by the addresses of cell and record, so
// neither may change its contents while the scope lasts. The reference returned is valid until
// another cell is asked for.
const TCornerJoins::TOwnSides &TCornerJoins::OwnSides(const TCellInfo &cell, const TCellData *record)
{
    if (m_scoped && m_ownKept && m_own.Cell == &cell && m_own.Record == record)
        return m_own;
    m_own.Cell = &cell;
    m_own.Record = record;
    // When the caller brings no record the application is asked. The answer is used up in the loop
    // below, before any neighbour is asked about and the scratch record refilled.
    const TCellData *overrides = record ? record : &Ask(cell.GetRow(), cell.GetCol());
    for (int i = 0; i < 4; ++i) {
        const TCellSide side = TCellSide(i);
        const TSideLook look = CellSideLook(cell, overrides, side);
        m_own.Looks[i] = look;
        // Only the outer boundary of a merged area carries frames.
        m_own.Widths[i] = look.Frame && look.Line && MergedEdgeShared(cell, true, side) ? look.Width : 0;
        m_own.EdgeShown[i] = MergedEdgeShared(cell, look.Line, side);
    }
    // Outside a scope the result is not marked as kept, so the next call reads the cell again.
    m_ownKept = m_scoped;
    return m_own;
}

// The cell's own side goes in with its line as set, while the crossing side counts as shown only
// where it lies on the outer edge of a merged area.
int TCornerJoins::Join(TLineEnd end, const TCellInfo &cell, const TCellData *record)
{
    const TEndShape &shape = EndShapes[int(end)];
    const TOwnSides &sides = OwnSides(cell, record);
    const int own = int(shape.Own);
    const int crossing = int(shape.Crossing);
    return Offset(end,
                  Arms(end, cell.GetRow(), cell.GetCol(), {sides.Widths[own], sides.Looks[own].Line},
                       {sides.Widths[crossing], sides.EdgeShown[crossing]}),
                  cell.GetCol());
}

// The same for a position without a cell object. The record is used as given: nil means no frames
// here, and the application is asked only about the neighbours.
int TCornerJoins::ListJoin(TLineEnd end, int row, int col, const TCellData *record)
{
    const TEndShape &shape = EndShapes[int(end)];
    // Frames come only from the application here.
    const auto arm = [&](TCellSide side) {
        const TSideLook look = ListSideLook(record, side);
        const bool assigned = record && record->IsAssigned(SideAttrs[int(side)].Frame);
        return TArm{assigned && look.Frame && look.Line ? look.Width : 0, look.Line};
    };
    return Offset(end, Arms(end, row, col, arm(shape.Own), arm(shape.Crossing)), col);
}

// The sources in rising priority: the cell's own colour, what OnDrawCellColor makes of it, then a
// back colour assigned in OnGetCellData. Without a cell the brush colour comes back unchanged.
// Asking the application refills the scratch record, so no earlier answer may still be in use.
TColor TCornerJoins::CellFillColor(const TCellInfo *cell, TColor brush)
{
    if (!cell)
        return brush;
    TColor color = cell->GetBackColor();
    const int row = cell->GetRow();
    const int col = cell->GetCol();
    const TRowInfo *rowInfo = m_sheet.GetRowInfo(row);
    // The handler is called only for rows that have a row record of kind 0; other rows keep the
    // colour found so far.
    if (m_sheet.Events().OnDrawCellColor && rowInfo && rowInfo->Kind == 0)
        m_sheet.Events().OnDrawCellColor(m_sheet.Sender(), row, col, color);
    if (m_sheet.Events().OnGetCellData) {
        const TCellData &overrides = Ask(row, col);
        if (overrides.IsAssigned(cdBackColor))
            color = overrides.BackColor;
    }
    return color;
}

// Starts from the sheet's colour for the position, so no cell object is needed. Unlike
// CellFillColor it does not ask OnGetCellData, and so leaves the scratch record alone.
TColor TCornerJoins::PositionBackColor(int row, int col)
{
    TColor color = m_sheet.CellBackColor(row, col);
    const TRowInfo *rowInfo = m_sheet.GetRowInfo(row);
    if (m_sheet.Events().OnDrawCellColor && rowInfo && rowInfo->Kind == 0)
        m_sheet.Events().OnDrawCellColor(m_sheet.Sender(), row, col, color);
    return color;
}
