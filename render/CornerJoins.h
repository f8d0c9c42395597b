#pragma once

#include <QtGlobal>

#include <memory>

#include "platform/Color.h"
#include "render/CellSides_p.h"

class TCellData;
class TCellInfo;
class TSheetModel;
enum class TCellSide : quint8;

// Where lines of different widths meet at a corner, each line end is moved
// by a few pixels so that the widest line passes through the corner and the
// others stop at its edge. Offsets are signed pixels added to the end's
// coordinate along the line: at a start end (top or left) a positive value
// moves the start away from the corner; at a finish end (bottom or right) a
// positive value moves the end beyond the corner.

// One end of one side of a cell: the side, then the end.
enum class TLineEnd : quint8 { LeftTop, LeftBottom, RightTop, RightBottom, TopLeft, TopRight, BottomLeft, BottomRight };

// The four arms that meet at a corner, as widths in pixels (0: no frame
// there), and the grid lines for the corner where no frame is involved.
struct TCornerArms
{
    int Own = 0;               // the side being drawn
    int Continuation = 0;      // the collinear side of the diagonal neighbour
    int Crossing = 0;          // this cell's side across the corner
    int NeighbourCrossing = 0; // the diagonal neighbour's side across it
    bool OwnLine = true;       // the drawn side shows its grid line
    bool OthersShown = false;  // any of the three other lines shows
};

// 1 when a is at least each of the others, else 2 when b is, else 3 when c
// is, else 4: earlier arguments win ties.
int WidestArm(int a, int b, int c, int d);

// The offset of one line end from the arms at its corner. Horizontal lines
// win ties against vertical ones; of two collinear lines of equal width the
// one that starts at the corner goes through it.
int CornerJoinOffset(TLineEnd end, const TCornerArms &arms);

// The page's joins differ from the screen's at a few thin corners: a thin
// line meeting a thin frame reaches one unit less far on the preview than
// on paper (forPrinter), a top line of a cell off column 0 that wins its
// corner against thin lines starts one unit earlier (firstCol false), and a
// bottom line whose continuation wins against thin lines stops at the
// corner. Offsets are in region units, before the printer scale.
struct TPrintJoinRules
{
    bool ForPrinter = false;
};
int PrintCornerJoinOffset(TLineEnd end, const TCornerArms &arms, const TPrintJoinRules &rules, bool firstCol);

// The corners of the sheet's cells read from its model: frames, grid lines,
// merged areas and the application's per-cell overrides. Cells without a
// cell object take their lines from the overrides alone (on unless switched
// off, no frame unless given).
class TCornerJoins
{
public:
    explicit TCornerJoins(const TSheetModel &sheet);
    ~TCornerJoins();
    // Offsets by the page's rules (nil: the screen's).
    void SetPrintRules(const TPrintJoinRules *rules) { m_print = rules; }
    TCornerJoins(const TCornerJoins &) = delete;
    TCornerJoins &operator=(const TCornerJoins &) = delete;

    // A cell's frame asks for the same corners twice (the two lines ending
    // there) and for each side at both its ends: while a scope is open, what
    // those questions read is kept, so each is read once per cell. Nothing is
    // kept outside a scope: the sheet may change between two paints.
    class TCellScope
    {
    public:
        explicit TCellScope(TCornerJoins &joins) : m_joins(joins) { m_joins.ForgetCell(true); }
        ~TCellScope() { m_joins.ForgetCell(false); }
        TCellScope(const TCellScope &) = delete;
        TCellScope &operator=(const TCellScope &) = delete;

    private:
        TCornerJoins &m_joins;
    };

    // record: the overrides already asked for this cell, or nil to ask the
    // application now.
    int Join(TLineEnd end, const TCellInfo &cell, const TCellData *record);
    int ListJoin(TLineEnd end, int row, int col, const TCellData *record);

    // The side of a cell's merged area that cell lies on (a cell outside any
    // merge lies on all four): value there, false inside the area.
    bool MergedEdgeShared(const TCellInfo &cell, bool value, TCellSide side) const;

    // The colour a cell object is filled with: its own, as the application
    // changes it for data rows and overrides it; nil: brush.
    TColor CellFillColor(const TCellInfo *cell, TColor brush);
    // The colour of a position without a cell object, as the application
    // changes it for data rows.
    TColor PositionBackColor(int row, int col);

private:
    struct TArm
    {
        int Width = 0;
        bool Shown = false;
    };
    // The arm and line of one side of the diagonal neighbour (row, col).
    TArm NeighbourArm(int row, int col, TCellSide side, const TCellData &overrides);
    TCornerArms Arms(TLineEnd end, int row, int col, TArm own, TArm crossing);
    // Clears the scratch record and lets the application fill it for (row, col).
    const TCellData &Ask(int row, int col);

    // One side's arm of the diagonal neighbour (row, col), read once per cell
    // painted.
    TArm NeighbourSide(int row, int col, TCellSide side);
    // The own sides of the cell painted (looks and arms), read once per cell
    // and record.
    struct TOwnSides
    {
        const TCellInfo *Cell = nullptr;
        const TCellData *Record = nullptr;
        TSideLook Looks[4];
        int Widths[4];     // the frame widths where the merged area's outer boundary lies
        bool EdgeShown[4]; // the line shows on the merged area's outer boundary
    };
    const TOwnSides &OwnSides(const TCellInfo &cell, const TCellData *record);

    int Offset(TLineEnd end, const TCornerArms &arms, int col) const;

    const TSheetModel &m_sheet;
    const TPrintJoinRules *m_print = nullptr;
    // Overrides of the cells looked at; the painting record of the cell
    // being painted stays untouched.
    std::unique_ptr<TCellData> m_scratch;
    // What a sheet without an OnGetCellData handler overrides: nothing.
    std::unique_ptr<TCellData> m_noOverrides;

    struct TNeighbour
    {
        int Row = -1;
        int Col = -1;
        quint8 Known = 0; // a bit per side of Arms
        TArm Arms[4];
    };
    TNeighbour m_neighbours[4]; // the corners' neighbours of the cell painted
    int m_neighbourCount = 0;
    TOwnSides m_own;
    bool m_ownKept = false;
    bool m_scoped = false;

    void ForgetCell(bool scoped)
    {
        m_neighbourCount = 0;
        m_ownKept = false;
        m_scoped = scoped;
    }
};
