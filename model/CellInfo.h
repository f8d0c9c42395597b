#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

#include "model/CellFormula.h"
#include "model/CellRec.h"
#include "model/SheetObserver.h"
#include "platform/fonts/FontData.h"
#include "platform/Prefetch.h"

class ByteStream;
class Canvas;
class MemoryStream;
class Picture;
class TSheetModel;
class TVorColumn;

// The five values stored on both sides of a shared cell edge.
enum class TEdgeFamily : quint8 { Line, Frame, FrameWidth, FrameColor, FrameStyle };

// A cell's four sides as a cell record gives them, each array left, top,
// right, bottom.
struct TCellEdges
{
    bool Lines[4] = {true, true, true, true};
    bool Frames[4] = {};
    int Widths[4] = {1, 1, 1, 1}; // as given: the setters keep 1 to 3
    TColor Colors[4] = {};
    TPenStyle Styles[4] = {psSolid, psSolid, psSolid, psSolid};
};

// The sides that the records pasted just before a cell, above it and on its
// left, gave the sides they share with it while they left it to its own
// record (TCellInfo::SetRecordEdges, leaveBelow and leaveRight): nil where
// no such record was.
struct TGivenEdges
{
    const TCellEdges *Above = nullptr;
    const TCellEdges *Left = nullptr;
};

// What the cell model needs of a rich-text control. The rich-text unit
// implements it; the sheet hands controls out of its pools
// (TSheetModel::WithCellTextRichEdit).
class ICellRichEdit
{
public:
    virtual ~ICellRichEdit() = default;
    // Character attributes of text set afterwards.
    virtual void SetDefaultFont(const FontData &font) = 0;
    virtual void SetPlainText(const QString &text) = 0;
    virtual QString PlainText() const = 0;
    virtual QByteArray SaveRtf() const = 0;
    virtual void LoadRtf(const QByteArray &rtf) = 0;
    // The plain text of a cell's rich text. A control that can read it
    // without taking it in (and laying it out) answers so; any other takes
    // it in.
    virtual QString PlainTextOf(const QByteArray &rtf)
    {
        LoadRtf(rtf);
        return PlainText();
    }
    // The height in pixels that the text needs laid out with lines wrapped
    // at width pixels.
    virtual int MeasureHeight(int width) = 0;
    // Draws the text into box (canvas pixels), cut off at its edges; lines
    // wrap at the box's width when wordWrap is set. A canvas of another
    // resolution than the screen's gets the text scaled to it.
    virtual void Draw(Canvas &canvas, const QRect &box, bool wordWrap) = 0;
};

// One cell of a sheet: its position, its text and, created on first use, its
// font, pick list, picture, rich text (RTF bytes) and style record. Cells are
// created by the sheet (never by themselves) and freed by it; a cell does not
// take itself out of the sheet's cell list.
//
// Getters answer from the style record, else from the cell's column, else from
// a constant. Setters follow one convention: compare with the getter, create
// the style record, store, and CellChanged() (which asks the sheet to repaint
// the cell only while no update bracket is open).
//
// The class is split over files by concern: CellInfo.cpp (life, companions,
// style record, repaint), CellInfo_Text.cpp (text and rich text),
// CellInfo_Names.cpp, CellInfo_Style.cpp and CellInfo_Accessors.cpp (plain
// accessors), CellInfo_Conversions.cpp (accessors that convert text or write
// through to data), CellInfo_Merge.cpp (merge spans), CellInfo_Edges.cpp
// (neighbours, shared lines and frames, table-edge repaint), CellInfo_Copy.cpp
// (copying one cell into another), CellInfo_Formula.cpp (formula evaluation).
class TCellInfo
{
public:
    TCellInfo(TSheetModel *sheet, int row, int col);
    TCellInfo(const TCellInfo &) = delete;
    TCellInfo &operator=(const TCellInfo &) = delete;
    ~TCellInfo();

    // --- position and plain fields
    TSheetModel *GetSheet() const { return m_model; }
    int GetRow() const { return m_row; }
    int GetCol() const { return m_col; }
    void SetRow(int row) { m_row = row; }
    void SetCol(int col) { m_col = col; }
    // Set while a record reader fills this cell; names are then taken over.
    bool GetLoading() const { return m_loading; }
    void SetLoading(bool loading) { m_loading = loading; }
    qint32 GetUserData() const { return m_more ? m_more->UserData : 0; }
    void SetUserData(qint32 value);
    bool GetAutoHeightBeforeResize() const { return m_autoHeightBeforeResize; }
    void SetAutoHeightBeforeResize(bool value) { m_autoHeightBeforeResize = value; }
    // Pixels; 0 = none.
    int GetMinAutoHeight() const { return m_more ? m_more->MinAutoHeight : 0; }
    void SetMinAutoHeight(int pixels);
    // The column object of this cell; raises EListError when the column index
    // lies outside the sheet (the sheet keeps positions and columns in step).
    TVorColumn *GetColumn() const;

    // --- style record
    bool HasStyle() const { return m_style != nullptr; }
    // nil without a style record. Writing through it bypasses the setters (no
    // repaint, no neighbours): for column pushes and record readers only.
    TCellRec *GetStyleRecord() { return m_style.get(); }
    const TCellRec *GetStyleRecord() const { return m_style.get(); }
    void EnsureCellStyle();
    // (Re)fills the existing record from the column's current defaults.
    void InitStyleFromColumn();
    // Gives a cell without a style record this one, which must be what
    // EnsureCellStyle would make (the template reader copies one record per
    // column instead of filling each from the column).
    void AdoptStyleRecord(std::unique_ptr<TCellRec> record);
    // Table-edge marks; the record must exist.
    bool GetLeftEdgeMark() const { return m_style->Flag(cfLeftEdgeMark); }
    bool GetTopEdgeMark() const { return m_style->Flag(cfTopEdgeMark); }
    bool GetRightEdgeMark() const { return m_style->Flag(cfRightEdgeMark); }
    bool GetBottomEdgeMark() const { return m_style->Flag(cfBottomEdgeMark); }
    void SetLeftEdgeMark(bool on) { m_style->SetFlag(cfLeftEdgeMark, on); }
    void SetTopEdgeMark(bool on) { m_style->SetFlag(cfTopEdgeMark, on); }
    void SetRightEdgeMark(bool on) { m_style->SetFlag(cfRightEdgeMark, on); }
    void SetBottomEdgeMark(bool on) { m_style->SetFlag(cfBottomEdgeMark, on); }
    // Temporary mark of the sheet's format copies; False without a record.
    bool GetMergeMark() const { return m_style && m_style->Flag(cfMergeMark); }
    void SetMergeMark(bool on);

    // --- companions, created on first read and never replaced (painters,
    // which must not create anything, read the Own* and Shown* forms)
    // A copy of the sheet's font until the cell gets its own.
    const FontData &GetFont();
    // Stores the font; a change repaints the cell (not while the sheet loads).
    void SetFont(const FontData &font);
    bool HasFont() const { return FontPtr() != nullptr; }
    // A copy of the column's pick list until the cell gets its own.
    const QStringList &GetItems();
    // The list the cell shows: its copy when it has one, else its column's.
    const QStringList &ShownItems() const;
    // A change resets a combo cell's ItemIndex and repaints combo and radio cells.
    void SetItems(const QStringList &items);
    bool HasItems() const { return ItemsPtr() != nullptr; }
    // A copy of the column's picture; changes made to it repaint the cell.
    Picture &GetGraphic();
    void SetGraphic(const Picture &picture);
    bool HasGraphic() const { return GraphicPtr() != nullptr; }
    // The cell's own companions; nil while it reads its column's or the
    // sheet's (writers and painters, which must not create them).
    const FontData *OwnFont() const { return FontPtr(); }
    const QStringList *OwnItems() const { return ItemsPtr(); }
    const Picture *OwnGraphic() const { return GraphicPtr(); }

    // --- text and value
    QString GetText() const;
    // GetText without a copy: the stored text itself, or `text` filled with
    // what the cell shows instead (bound data, rich text). Valid while the
    // cell and `text` are unchanged.
    const QString &TextView(QString &text) const;
    void SetText(const QString &text);
    // The formula result; integer 0 without a style record.
    Variant GetCellValue() const;
    bool GetNumericResult() const { return m_style && m_style->StyleFlag(csNumericResult); }
    void SetNumericResult(bool value);
    // Rewrites the formula's references into values, evaluates it with the
    // sheet's evaluator and stores the result (CellInfo_Formula.cpp). Raises
    // the evaluator's errors and "循环引用"; the value then stays 0.
    void EvaluateCellFormula();
    // Stores a rewritten formula as it is: no events, no repaint, no list or
    // data-field changes (reference shifting).
    void SetFormulaTextQuiet(const QString &text) { StoreText(text); }
    // The text as stored, without asking bound data or rich text (record
    // writers and readers).
    const QString &GetStoredText() const { return m_text; }
    void SetStoredText(const QString &text) { StoreText(text); }
    // Kept by the sheet's formula list only.
    bool IsInFormulaList() const;
    void MarkInFormulaList(bool listed);
    // What the formula code keeps on the cell (model/Formula_p.h); nil until
    // the cell is listed or evaluated as a formula.
    TCellFormula *FormulaRecord() const { return m_more ? &m_more->Formula : nullptr; }
    // Asks for the style record, the companions and the text ahead of a read
    // (the cell object itself should have been asked for earlier).
    void PrefetchParts() const
    {
        PrefetchObject(m_style.get());
        PrefetchObject(m_more.get());
        PrefetchText();
    }
    // The text alone: what a formula reads of a plain cell.
    void PrefetchText() const { PrefetchObject(m_text.constData()); }
    TCellFormula &EnsureFormulaRecord() { return m_more ? m_more->Formula : Companions().Formula; }

    // --- rich text (RTF bytes of a ctRichEdit cell)
    bool HasRichText() const { return RichTextPtr() != nullptr; }
    // Empty when the cell has none.
    QByteArray GetRichText() const { return RichTextPtr() ? *RichTextPtr() : QByteArray(); }
    // For record readers: the RTF bytes as stored (created when missing).
    void SetRichTextBytes(const QByteArray &rtf);
    // Empties an existing rich-text stream (it stays present).
    void EmptyRichText();
    // Appends the rich text at the end of stream; nothing when the cell has none.
    void SaveRichText(ByteStream &stream) const;
    void SaveRichTextFromEditor(ICellRichEdit *control);
    void LoadRichTextIntoEditor(ICellRichEdit *control) const;
    void SetRichTextFromPlain(const QString &text);
    // After the cell type changed from oldType to newType (by the cell or its
    // column): the text moves into or out of rich text.
    void ConvertTextForCellType(TCellType oldType, TCellType newType);

    // --- name, unique per sheet without regard to case
    QString GetName() const { return m_style ? m_style->GetName() : QString(); }
    void SetName(const QString &name);

    // --- editor helper, repaint
    void HideEditorIfCurrent();
    void CellChanged();

    // --- plain accessors (CellInfo_Style.cpp)
    TCellType GetCellType() const;
    void SetCellType(TCellType type);
    TValueType GetValueType() const;
    TAlignment GetHorAlignment() const;
    void SetHorAlignment(TAlignment value);
    TColor GetBackColor() const;
    void SetBackColor(TColor value);
    bool GetWordWrap() const;
    void SetWordWrap(bool value);
    bool GetReadOnly() const;
    void SetReadOnly(bool value);
    QString GetTag() const;
    void SetTag(const QString &value);
    QString GetFieldName() const { return m_style ? m_style->GetFieldName() : QString(); }
    void SetFieldName(const QString &value);
    QString GetLeftText() const { return m_style ? m_style->GetLeftText() : QString(); }
    QString GetRightText() const { return m_style ? m_style->GetRightText() : QString(); }
    int GetItemIndex() const;

    // --- more plain accessors (CellInfo_Accessors.cpp). Without a style
    // record each answers its column's value of the same name; the margins,
    // ComboItemHeight and the span values are clamped to the record's ranges.
    bool GetAutoHeight() const;
    void SetAutoHeight(bool value);
    TColor GetBiasColor() const;
    void SetBiasColor(TColor value);
    TBiasDirection GetBiasDirection() const;
    void SetBiasDirection(TBiasDirection value);
    TPenStyle GetBiasStyle() const;
    void SetBiasStyle(TPenStyle value);
    int GetBiasWidth() const;
    void SetBiasWidth(int value); // 0..3; negative ignored
    TBrushStyle GetBrushStyle() const;
    void SetBrushStyle(TBrushStyle value);
    int GetComboItemHeight() const;
    void SetComboItemHeight(int pixels);
    TCursor GetCursor() const;
    void SetCursor(TCursor value);
    bool GetDirectInput() const;
    void SetDirectInput(bool value);
    bool GetFixCell() const;
    void SetFixCell(bool value);
    int GetFontAngle() const;
    void SetFontAngle(int degrees);
    TAlignment GetGraphicHorAlign() const;
    void SetGraphicHorAlign(TAlignment value);
    TVerAlignment GetGraphicVerAlign() const;
    void SetGraphicVerAlign(TVerAlignment value);
    int GetGraphicLMargin() const;
    void SetGraphicLMargin(int pixels);
    int GetGraphicTMargin() const;
    void SetGraphicTMargin(int pixels);
    int GetGraphicRMargin() const;
    void SetGraphicRMargin(int pixels);
    int GetGraphicBMargin() const;
    void SetGraphicBMargin(int pixels);
    QString GetHint() const;
    void SetHint(const QString &value);
    int GetImageIndex() const;
    void SetImageIndex(int value);
    long double GetIncrement() const;
    void SetIncrement(long double value);
    int GetMaxLength() const;
    void SetMaxLength(int value); // negative ignored
    quint8 GetPasswordChar() const;
    void SetPasswordChar(quint8 value);
    bool GetPrintable() const;
    void SetPrintable(bool value);
    bool GetPrintCurrencyLine() const;
    void SetPrintCurrencyLine(bool value);
    bool GetShrinkToFit() const;
    void SetShrinkToFit(bool value);
    bool GetStretch() const;
    void SetStretch(bool value);
    bool GetStretchFine() const;
    void SetStretchFine(bool value);
    int GetTextLMargin() const;
    void SetTextLMargin(int pixels);
    int GetTextTMargin() const;
    void SetTextTMargin(int pixels);
    int GetTextRMargin() const;
    void SetTextRMargin(int pixels);
    int GetTextBMargin() const;
    void SetTextBMargin(int pixels);
    bool GetThousandSept() const;
    void SetThousandSept(bool value);
    bool GetTileGraphic() const;
    void SetTileGraphic(bool value);
    bool GetTransparent() const;
    void SetTransparent(bool value);
    TColor GetTransparentColor() const;
    void SetTransparentColor(TColor value);
    bool GetTrimZero() const;
    void SetTrimZero(bool value);
    QString GetValueChecked() const;
    void SetValueChecked(const QString &value);
    QString GetValueUnChecked() const;
    void SetValueUnChecked(const QString &value);
    TVerAlignment GetVerAlignment() const;
    void SetVerAlignment(TVerAlignment value);
    bool GetVerticalText() const;
    void SetVerticalText(bool value);
    int GetVerticalTextSpace() const;
    void SetVerticalTextSpace(int pixels);
    // -1 (the sheet's normal order) without a style record.
    int GetTabNextRow() const;
    void SetTabNextRow(int row);
    int GetTabNextCol() const;
    void SetTabNextCol(int col);

    // --- accessors that convert the text or write through to bound data
    // (CellInfo_Conversions.cpp)
    void SetValueType(TValueType value);
    int GetDigits() const;
    void SetDigits(int value); // 0..255
    QString GetMask() const;
    void SetMask(const QString &value);
    bool GetChecked() const;
    void SetChecked(bool value);
    void SetItemIndex(int value);
    void SetLeftText(const QString &value);
    void SetRightText(const QString &value);
    bool GetCtl3D() const;
    void SetCtl3D(bool value);

    // --- merge span (CellInfo_Merge.cpp); 1 / -1 / True without a record
    int GetRows() const { return m_style ? m_style->Rows : 1; }
    int GetCols() const { return m_style ? m_style->Cols : 1; }
    int GetMergeMasterRow() const { return m_style ? m_style->MergeMasterRow : -1; }
    int GetMergeMasterCol() const { return m_style ? m_style->MergeMasterCol : -1; }
    bool IsShownCell() const { return !m_style || m_style->Flag(cfShown); }
    // Span setters (values below 1 are ignored): clamp to the sheet, widen
    // over every merge the new span touches (moving the merge to the top-left
    // cell of the widened range when that is another cell), mark the covered
    // cells and keep the sheet's merge list.
    void SetRows(int rows);
    void SetCols(int cols);
    // Marks every other cell of the span as covered by this cell (creating
    // cells as needed); ClearMergedCells shows every existing one again.
    void MarkMergedCells();
    void ClearMergedCells();
    // The cells whose rectangles bound this cell's span as it shows in a view
    // whose first scrolling row and column in view are topRow and leftCol
    // (inclusive): a covered cell answers its master's; a span reaching from
    // the frozen rows (columns) into rows scrolled out of view is cut at the
    // frozen band, one starting in the scrolled-out part starts at topRow
    // (leftCol). Unscrolled (0, 0): the whole span.
    TGridRange SpanRange(int topRow = 0, int leftCol = 0) const;
    // Print geometry at the print zoom, without the frozen-band rules: a shown
    // cell spans from its first to its last cell; a covered cell answers its
    // master's, or its own rectangle when the master is missing.
    QRect SpanRectForPrint() const;

    // --- neighbours and shared edges (CellInfo_Edges.cpp)
    // Cell-list indexes next to this cell's span (below and right step over
    // the span); -1 outside the sheet.
    int CellIndexBelow() const;
    int CellIndexAbove() const;
    int CellIndexRight() const;
    int CellIndexLeft() const;
    // The cell objects at those indexes; nil outside the sheet or for an empty slot.
    TCellInfo *CellBelow() const;
    TCellInfo *CellAbove() const;
    TCellInfo *CellRight() const;
    TCellInfo *CellLeft() const;
    // For any cell-list index: the position one step away; -1 outside the sheet.
    int IndexBelow(int index) const;
    int IndexAbove(int index) const;
    int IndexRight(int index) const;
    int IndexLeft(int index) const;
    // Lines: True without a style record. The top and bottom getters follow
    // the grouping rules of a grouped sheet; the Raw forms answer the stored bits.
    bool GetLeftLine() const;
    void SetLeftLine(bool value);
    bool GetTopLine() const;
    void SetTopLine(bool value);
    bool GetRightLine() const;
    void SetRightLine(bool value);
    bool GetBottomLine() const;
    void SetBottomLine(bool value);
    bool GetTopLineRaw() const;
    bool GetBottomLineRaw() const;
    // Frames: off, width 1, black, psSolid without a style record. Widths are
    // clamped to 1..3.
    bool GetLeftFrame() const;
    void SetLeftFrame(bool value);
    bool GetTopFrame() const;
    void SetTopFrame(bool value);
    bool GetRightFrame() const;
    void SetRightFrame(bool value);
    bool GetBottomFrame() const;
    void SetBottomFrame(bool value);
    int GetLeftFrameWidth() const;
    void SetLeftFrameWidth(int value);
    int GetTopFrameWidth() const;
    void SetTopFrameWidth(int value);
    int GetRightFrameWidth() const;
    void SetRightFrameWidth(int value);
    int GetBottomFrameWidth() const;
    void SetBottomFrameWidth(int value);
    TColor GetLeftFrameColor() const;
    void SetLeftFrameColor(TColor value);
    TColor GetTopFrameColor() const;
    void SetTopFrameColor(TColor value);
    TColor GetRightFrameColor() const;
    void SetRightFrameColor(TColor value);
    TColor GetBottomFrameColor() const;
    void SetBottomFrameColor(TColor value);
    TPenStyle GetLeftFrameStyle() const;
    void SetLeftFrameStyle(TPenStyle value);
    TPenStyle GetTopFrameStyle() const;
    void SetTopFrameStyle(TPenStyle value);
    TPenStyle GetRightFrameStyle() const;
    void SetRightFrameStyle(TPenStyle value);
    TPenStyle GetBottomFrameStyle() const;
    void SetBottomFrameStyle(TPenStyle value);
    // The sides a pasted record gives, set as the edge setters set them one
    // by one in the record's order (the marks of a thinned thick frame
    // included) on a cell of one row and one column, with no repaint: the
    // cells across each side take the value too, missing ones made for a
    // value they would not show by themselves. leaveRight, leaveBelow: the
    // cell across that side is pasted next and sets the shared side itself.
    // given: what the records pasted before across the top and left sides
    // would have stored in this cell through the setters before its own
    // record came (its sides are compared with those, marks included).
    void SetRecordEdges(const TCellEdges &edges, bool leaveRight, bool leaveBelow, const TGivenEdges &given = {});
    // After a thick outer frame was thinned or removed (a table-edge mark is
    // set): asks the sheet to repaint the strip outside the table on that side,
    // the cells along it and this span's neighbours, and clears the marks.
    // CellChanged calls it while no update bracket is open.
    void RepaintTableEdges();

    // --- copying (CellInfo_Copy.cpp): content and look of source, keeping
    // this cell's position, merge span and name.
    void AssignCell(const TCellInfo *source);

private:
    enum class TRepaint { Yes, No };

    // Every change of the stored text goes through here, so that what the
    // formulas keep of it (the value a formula reads here) follows.
    void StoreText(const QString &text);

    // The setter convention for a value whose getter answered current.
    template <class T, class Store>
    bool ChangeValue(const T &current, const T &value, Store store, TRepaint repaint)
    {
        if (current == value)
            return false;
        EnsureCellStyle();
        store(*m_style);
        if (repaint == TRepaint::Yes)
            CellChanged();
        return true;
    }
    bool ChangeFlag(quint32 flag, bool current, bool value, TRepaint repaint)
    {
        return ChangeValue(
            current, value, [&](TCellRec &rec) { rec.SetFlag(flag, value); }, repaint);
    }

    void FontChanged();
    void ItemsChanged();
    // An editor open over the cell shows the property's new value.
    void EditorFollows(TEditedProperty property);
    void PictureChanged();
    // Index of text among the pick list without regard to case; -1 when absent.
    static int IndexOfItem(const QStringList &items, const QString &text);
    // The cell type a style record starts with (binding overrides the column).
    TCellType InitialCellType() const;
    // The common steps of the edge setters; createNeighbours says whether a
    // missing cell across the edge is created to take the value.
    void SetEdge(TEdgeFamily family, TCellSide side, int value, bool createNeighbours);
    // The cell's own side of SetEdge: the value and the table-edge mark.
    void StoreOwnEdge(TEdgeFamily family, TCellSide side, int value);
    // Span setters' shared body; alongRows picks SetRows.
    void SetSpan(int span, bool alongRows);
    // A step of marking a large span, for a long command that shows its
    // progress (platform/WorkProgress.h).
    void LetEventsThrough() const;
    // Picture that a Transparent change would show differently.
    bool HasVisibleGraphic() const;

    // The companions that most cells never get, in one block created on the
    // first need: font, pick list, picture, rich text, the formula code's
    // record, and two seldom used numbers. A sheet holds many cells, so the
    // cell itself stays small (56 bytes).
    struct TCompanions
    {
        TCellFormula Formula; // first: a recalculation reads it of every formula
        std::unique_ptr<FontData> Font;
        std::unique_ptr<QStringList> Items;
        std::unique_ptr<Picture> Graphic;
        std::unique_ptr<QByteArray> RichText;
        qint32 UserData = 0;
        qint32 MinAutoHeight = 0; // pixels
    };
    TCompanions &Companions();
    FontData *FontPtr() const { return m_more ? m_more->Font.get() : nullptr; }
    QStringList *ItemsPtr() const { return m_more ? m_more->Items.get() : nullptr; }
    Picture *GraphicPtr() const { return m_more ? m_more->Graphic.get() : nullptr; }
    QByteArray *RichTextPtr() const { return m_more ? m_more->RichText.get() : nullptr; }
    // The rich text as it stands, taken first from an editor open over the
    // cell; nil when the cell has none.
    const QByteArray *CurrentRichText() const;
    QString RichPlainText(ICellRichEdit &control) const;

    TSheetModel *m_model = nullptr; // not owned
    std::unique_ptr<TCellRec> m_style;
    std::unique_ptr<TCompanions> m_more;
    QString m_text; // a formula cell keeps the formula itself, starting with "="
    qint32 m_row = 0;
    qint32 m_col : 30 = 0;
    bool m_loading : 1 = false;
    bool m_autoHeightBeforeResize : 1 = false;
};
