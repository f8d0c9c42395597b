#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

#include "grid/CellRec.h"
#include "platform/FontData.h"

class ByteStream;
class Picture;
class TCustomVorGrid;
class TVorColumn;

// What the cell model needs of a rich-text control. The rich-text unit
// implements it; the sheet hands controls out of its pools
// (TCustomVorGrid::WithCellTextRichEdit).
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
// CellInfo_Names.cpp, CellInfo_Style.cpp (plain accessors), CellInfo_Merge.cpp
// (merge-span walkers), CellInfo_Copy.cpp (copying one cell into another),
// CellInfo_Formula.cpp (formula evaluation).
class TCellInfo
{
public:
    TCellInfo(TCustomVorGrid *grid, int row, int col);
    TCellInfo(const TCellInfo &) = delete;
    TCellInfo &operator=(const TCellInfo &) = delete;
    ~TCellInfo();

    // --- position and plain fields
    TCustomVorGrid *GetGrid() const { return m_grid; }
    int GetRow() const { return m_row; }
    int GetCol() const { return m_col; }
    void SetRow(int row) { m_row = row; }
    void SetCol(int col) { m_col = col; }
    // Set while a record reader fills this cell; names are then taken over.
    bool GetLoading() const { return m_loading; }
    void SetLoading(bool loading) { m_loading = loading; }
    qint32 GetUserData() const { return m_userData; }
    void SetUserData(qint32 value) { m_userData = value; }
    bool GetAutoHeightBeforeResize() const { return m_autoHeightBeforeResize; }
    void SetAutoHeightBeforeResize(bool value) { m_autoHeightBeforeResize = value; }
    // Pixels; 0 = none.
    int GetMinAutoHeight() const { return m_minAutoHeight; }
    void SetMinAutoHeight(int pixels) { m_minAutoHeight = pixels; }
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

    // --- companions, created on first read and never replaced
    // A copy of the sheet's font until the cell gets its own.
    const FontData &GetFont();
    // Stores the font; a change repaints the cell (not while the sheet loads).
    void SetFont(const FontData &font);
    bool HasFont() const { return m_font != nullptr; }
    // A copy of the column's pick list until the cell gets its own.
    const QStringList &GetItems();
    // A change resets a combo cell's ItemIndex and repaints combo and radio cells.
    void SetItems(const QStringList &items);
    bool HasItems() const { return m_items != nullptr; }
    // A copy of the column's picture; changes made to it repaint the cell.
    Picture &GetGraphic();
    void SetGraphic(const Picture &picture);
    bool HasGraphic() const { return m_graphic != nullptr; }

    // --- text and value
    QString GetText() const;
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
    void SetFormulaTextQuiet(const QString &text) { m_text = text; }

    // --- rich text (RTF bytes of a ctRichEdit cell)
    bool HasRichText() const { return m_richText != nullptr; }
    // Empty when the cell has none.
    QByteArray GetRichText() const { return m_richText ? *m_richText : QByteArray(); }
    // For record readers: the RTF bytes as stored (created when missing).
    void SetRichTextBytes(const QByteArray &rtf);
    // Empties an existing rich-text stream (it stays present).
    void EmptyRichText();
    // Appends the rich text at the end of stream; nothing when the cell has none.
    void SaveRichText(ByteStream &stream) const;
    void SaveRichTextFromEditor(ICellRichEdit *control);
    void LoadRichTextIntoEditor(ICellRichEdit *control) const;
    void SetRichTextFromPlain(const QString &text);

    // --- name, unique per sheet without regard to case
    QString GetName() const { return m_style ? m_style->Name : QString(); }
    void SetName(const QString &name);

    // --- editor and selection helpers, repaint
    void HideEditorIfCurrent();
    bool IsSelected() const;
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
    QString GetFieldName() const { return m_style ? m_style->FieldName : QString(); }
    void SetFieldName(const QString &value);
    QString GetLeftText() const { return m_style ? m_style->LeftText : QString(); }
    QString GetRightText() const { return m_style ? m_style->RightText : QString(); }
    int GetItemIndex() const;

    // --- merge span (CellInfo_Merge.cpp); 1 / -1 / True without a record
    int GetRows() const { return m_style ? m_style->Rows : 1; }
    int GetCols() const { return m_style ? m_style->Cols : 1; }
    int GetMergeMasterRow() const { return m_style ? m_style->MergeMasterRow : -1; }
    int GetMergeMasterCol() const { return m_style ? m_style->MergeMasterCol : -1; }
    bool IsShownCell() const { return !m_style || m_style->Flag(cfShown); }
    // Marks every other cell of the span as covered by this cell (creating
    // cells as needed); ClearMergedCells shows every existing one again.
    void MarkMergedCells();
    void ClearMergedCells();

    // --- copying (CellInfo_Copy.cpp): content and look of source, keeping
    // this cell's position, merge span and name.
    void AssignCell(const TCellInfo *source);

private:
    enum class TRepaint { Yes, No };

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
        return ChangeValue(current, value, [&](TCellRec &rec) { rec.SetFlag(flag, value); }, repaint);
    }

    void FontChanged();
    void ItemsChanged();
    void PictureChanged();
    // Index of text among the pick list without regard to case; -1 when absent.
    static int IndexOfItem(const QStringList &items, const QString &text);
    // The cell type a style record starts with (binding overrides the column).
    TCellType InitialCellType() const;
    void ConvertTextForCellType(TCellType oldType, TCellType newType);

    // Fields in the order the cell model declares them.
    qint32 m_userData = 0;
    TCustomVorGrid *m_grid = nullptr; // not owned
    std::unique_ptr<FontData> m_font;
    std::unique_ptr<QStringList> m_items;
    std::unique_ptr<Picture> m_graphic;
    std::unique_ptr<QByteArray> m_richText;
    qint32 m_row = 0;
    qint32 m_col = 0;
    bool m_loading = false;
    std::unique_ptr<TCellRec> m_style;
    QString m_text; // a formula cell keeps the formula itself, starting with "="
    bool m_autoHeightBeforeResize = false;
    // Whether the sheet's formula list holds this cell: spares a list search on
    // every formula text stored.
    bool m_inFormulaList = false;
    qint32 m_minAutoHeight = 0;

    friend class TVorColumn;
    friend class TCustomVorGrid;
};
