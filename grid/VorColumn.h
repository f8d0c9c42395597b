#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "model/CellRec.h"
#include "platform/FontData.h"

class ByteStream;
class Picture;
class TCustomVorGrid;
class TFieldReader;
class TVorColumn;
struct TCellRec;

// Summary of a column in group footer rows.
enum TFormulaType : quint8 { ftNone, ftSum, ftCount, ftMin, ftMax, ftAvg };

// Settings of the custom AutoFilter of a column (operators 0 none, 1-12).
struct TCustomFilter
{
    quint8 Operator1 = 0;
    QString Value1;
    quint8 AndJoin = 0;
    quint8 Operator2 = 0;
    QString Value2;
    quint8 NumericCompare = 0;
};

// The title of a column in the column-title bar.
class TVorColumnTitle
{
public:
    TVorColumnTitle(TVorColumn *column, const FontData &font, TColor color);
    virtual ~TVorColumnTitle() = default;

    TVorColumn *GetColumn() const { return m_column; }
    QString GetCaption() const { return m_caption; }
    virtual void SetCaption(const QString &caption);
    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    TColor GetColor() const { return m_color; }
    void SetColor(TColor color);
    const FontData &GetFont() const { return m_font; }
    void SetFont(const FontData &font);

private:
    // Repaints the column-title bar unless the sheet is loading or locked.
    void Changed();

    TVorColumn *m_column;
    QString m_caption;
    FontData m_font;
    TColor m_color;
    TAlignment m_alignment = taCenter;
};

// One column of a sheet: the defaults of every cell attribute of the column
// (what cells without a style record of their own show and what a new style
// record starts from), width, visibility, title, field binding, AutoFilter and
// grouping settings, and a name unique in the sheet.
//
// Setting an attribute is column-wide: the value is stored and written
// straight into the style record of every cell of the column that has one
// (cells without a record already read the column). Values are clamped to the
// range of the cell field they are written into.
//
// Widths: Width/StoredWidth in screen pixels, PhyWidth/SavedPhyWidth in the
// sheet's unit; RightEdge is the cumulative right edge in pixels.
class TVorColumn
{
public:
    explicit TVorColumn(TCustomVorGrid *grid);
    TVorColumn(const TVorColumn &) = delete;
    TVorColumn &operator=(const TVorColumn &) = delete;
    ~TVorColumn();

    // Every attribute default again (BackColor from the sheet's current Color);
    // items, picture, title, widths, visibility, binding, name, filter and
    // group settings stay.
    void ResetDefaults();

    TCustomVorGrid *GetGrid() const { return m_grid; }
    TVorColumnTitle *GetTitle() const { return m_title.get(); }
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    bool GetChangeLock() const { return m_changeLock; }
    void SetChangeLock(bool lock) { m_changeLock = lock; }

    // --- attributes pushed inside an update bracket (one repaint)
    TAlignment GetHorAlignment() const { return m_horAlignment; }
    void SetHorAlignment(TAlignment value);
    TVerAlignment GetVerAlignment() const { return m_verAlignment; }
    void SetVerAlignment(TVerAlignment value);
    TAlignment GetGraphicHorAlign() const { return m_graphicHorAlign; }
    void SetGraphicHorAlign(TAlignment value);
    TVerAlignment GetGraphicVerAlign() const { return m_graphicVerAlign; }
    void SetGraphicVerAlign(TVerAlignment value);
    TValueType GetValueType() const { return m_valueType; }
    void SetValueType(TValueType value);
    TColor GetBackColor() const { return m_backColor; }
    void SetBackColor(TColor value);
    TColor GetBiasColor() const { return m_biasColor; }
    void SetBiasColor(TColor value);
    TBiasDirection GetBiasDirection() const { return m_biasDirection; }
    void SetBiasDirection(TBiasDirection value);
    TPenStyle GetBiasStyle() const { return m_biasStyle; }
    void SetBiasStyle(TPenStyle value);
    int GetBiasWidth() const { return m_biasWidth; }
    void SetBiasWidth(int value); // clamped to 0..3
    TBrushStyle GetBrushStyle() const { return m_brushStyle; }
    void SetBrushStyle(TBrushStyle value);
    int GetDigits() const { return m_digits; }
    void SetDigits(int value); // clamped to 0..255
    quint8 GetPasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(quint8 value);
    bool GetThousandSept() const { return m_thousandSept; }
    void SetThousandSept(bool value);
    bool GetTileGraphic() const { return m_tileGraphic; }
    void SetTileGraphic(bool value);
    bool GetStretch() const { return m_stretch; }
    void SetStretch(bool value);
    bool GetStretchFine() const { return m_stretchFine; }
    void SetStretchFine(bool value);
    bool GetTransparent() const { return m_transparent; }
    void SetTransparent(bool value);
    TColor GetTransparentColor() const { return m_transparentColor; }
    void SetTransparentColor(TColor value);
    bool GetVerticalText() const { return m_verticalText; }
    void SetVerticalText(bool value);
    bool GetWordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    bool GetTrimZero() const { return m_trimZero; }
    void SetTrimZero(bool value);
    bool GetShrinkToFit() const { return m_shrinkToFit; }
    void SetShrinkToFit(bool value);
    int GetFontAngle() const { return m_fontAngle; }
    void SetFontAngle(int degrees);
    int GetVerticalTextSpace() const { return m_verticalTextSpace; }
    void SetVerticalTextSpace(int pixels);
    // Margins in pixels, clamped to 0..65535.
    int GetTextLMargin() const { return m_textLMargin; }
    void SetTextLMargin(int value);
    int GetTextTMargin() const { return m_textTMargin; }
    void SetTextTMargin(int value);
    int GetTextRMargin() const { return m_textRMargin; }
    void SetTextRMargin(int value);
    int GetTextBMargin() const { return m_textBMargin; }
    void SetTextBMargin(int value);
    int GetGraphicLMargin() const { return m_graphicLMargin; }
    void SetGraphicLMargin(int value);
    int GetGraphicTMargin() const { return m_graphicTMargin; }
    void SetGraphicTMargin(int value);
    int GetGraphicRMargin() const { return m_graphicRMargin; }
    void SetGraphicRMargin(int value);
    int GetGraphicBMargin() const { return m_graphicBMargin; }
    void SetGraphicBMargin(int value);
    QString GetValueChecked() const { return m_valueChecked; }
    void SetValueChecked(const QString &value);
    QString GetValueUnChecked() const { return m_valueUnChecked; }
    void SetValueUnChecked(const QString &value);
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);

    // --- attributes pushed without a repaint
    int GetComboItemHeight() const { return m_comboItemHeight; }
    void SetComboItemHeight(int value); // clamped to 0..65535
    TCursor GetCursor() const { return m_cursor; }
    void SetCursor(TCursor value);
    QString GetHint() const { return m_hint; }
    void SetHint(const QString &value);
    long double GetIncrement() const { return m_increment; }
    void SetIncrement(long double value);
    QString GetMask() const { return m_mask; }
    void SetMask(const QString &value);
    int GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(int value); // negative values become 0
    bool GetPrintable() const { return m_printable; }
    void SetPrintable(bool value);
    bool GetPrintCurrencyLine() const { return m_printCurrencyLine; }
    void SetPrintCurrencyLine(bool value);
    QString GetTag() const { return m_tag; }
    void SetTag(const QString &value);

    // --- attributes that close the editor of the current cell first
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    bool GetFixCell() const { return m_fixCell; }
    void SetFixCell(bool value);
    bool GetDirectInput() const { return m_directInput; }
    void SetDirectInput(bool value);

    // --- others
    bool GetAutoHeight() const { return m_autoHeight; }
    void SetAutoHeight(bool value);
    TFormulaType GetFormulaType() const { return m_formulaType; }
    void SetFormulaType(TFormulaType value);
    TCellType GetCellType() const { return m_cellType; }
    // Converts the text of every cell whose type changes into or out of rich text.
    void SetCellType(TCellType value);
    QString GetFieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    bool HasBoundField() const { return m_fieldBound; }
    QString GetName() const { return m_name; }
    void SetName(const QString &name);

    // The pick list and picture that cells of the column start from; a change
    // is copied into every cell that owns a list (picture) of its own.
    const QStringList &GetItems() const { return m_items; }
    void SetItems(const QStringList &items);
    Picture &GetPicture() { return *m_picture; }
    const Picture &GetPicture() const { return *m_picture; }

    // --- width and visibility
    int GetWidth() const { return m_width; }
    void SetWidth(int pixels);
    // Widens or narrows the column to its widest cell, never below the
    // title's width (VorColumn_BestFit.cpp).
    void BestFitWidth();
    double GetPhyWidth() const { return m_phyWidth; }
    void SetPhyWidth(double units);
    void ApplyWidth(int pixels);
    int GetStoredWidth() const { return m_storedWidth; }
    double GetSavedPhyWidth() const { return m_savedPhyWidth; }
    int GetRightEdge() const { return m_rightEdge; }
    bool GetVisible() const { return m_visible; }
    void SetVisible(bool visible);
    // Sets the size fields as they are, for the sheet's own restructuring and
    // unit changes (no relayout, no events).
    void SetSizes(int width, int storedWidth, double phyWidth, double savedPhyWidth, bool visible);
    void SetRightEdge(int rightEdge) { m_rightEdge = rightEdge; }

    // --- AutoFilter and grouping state (written by the data services)
    bool GetGrouped() const { return m_grouped; }
    void SetGrouped(bool value) { m_grouped = value; }
    bool GetGroupAscending() const { return m_groupAscending; }
    void SetGroupAscending(bool value) { m_groupAscending = value; }
    bool GetGroupFooter() const { return m_groupFooter; }
    void SetGroupFooter(bool value) { m_groupFooter = value; }
    int GetGroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int value) { m_groupIndex = value; }
    quint8 GetFilterKind() const { return m_filterKind; }
    void SetFilterKind(quint8 value) { m_filterKind = value; }
    bool GetFilterTop() const { return m_filterTop; }
    void SetFilterTop(bool value) { m_filterTop = value; }
    int GetFilterTopCount() const { return m_filterTopCount; }
    void SetFilterTopCount(int value) { m_filterTopCount = value; }
    bool GetFilterTopIsItems() const { return m_filterTopIsItems; }
    void SetFilterTopIsItems(bool value) { m_filterTopIsItems = value; }
    bool GetTopNNumeric() const { return m_topNNumeric; }
    void SetTopNNumeric(bool value) { m_topNNumeric = value; }
    TCustomFilter &GetCustomFilter() { return m_customFilter; }
    const TCustomFilter &GetCustomFilter() const { return m_customFilter; }

    // --- stream record (VorColumn_Record.cpp)
    // Appends int32 N and the N-byte column block at the stream's position.
    void WriteColumnRecord(ByteStream &stream) const;
    // Reads one column record from the stream's position and applies it to
    // this column without pushing anything into the cells. The stream is left
    // behind the block whatever the block holds; a block with a wrong tag is
    // skipped, one that ends early applies what it holds. Answers false, with
    // the stream at its end and the column unchanged, when the length prefix
    // is missing or claims more bytes than are left.
    bool ReadColumnRecord(ByteStream &stream);
    // Finds the bound field again by FieldName, quietly (after a template
    // was loaded).
    void RebindField();

private:
    void ReadLaterGroups(TFieldReader &in, bool oldTag);
    // Writes into the style record of every cell of this column that has one.
    void PushToCells(const std::function<void(TCellRec &)> &store);
    // Store, then push inside an update bracket (the sheet repaints once).
    template <class T>
    void SetBracketed(T &field, T value, const std::function<void(TCellRec &)> &store);
    void SetMargin(int &field, int value, quint16 TCellRec::*cellField);
    // Store, then push without repainting.
    template <class T>
    void SetQuiet(T &field, T value, const std::function<void(TCellRec &)> &store);
    // Commits and hides an open editor when the current cell is in this column.
    void CloseEditorIfCurrent();
    void ItemsChanged();
    void PictureChanged();

    TCustomVorGrid *m_grid; // the owner
    bool m_changeLock = false;
    bool m_autoHeight = false;
    bool m_wordWrap = false;
    bool m_verticalText = false;
    bool m_thousandSept = true;
    bool m_directInput = true;
    bool m_readOnly = false;
    bool m_fixCell = false;
    bool m_tileGraphic = false;
    bool m_stretch = false;
    bool m_stretchFine = false;
    bool m_transparent = false;
    quint8 m_passwordChar = 0;
    long double m_increment = 1.0L;
    int m_imageIndex = -1;
    int m_digits = 2;
    int m_comboItemHeight = 13;
    int m_biasWidth = 1;
    int m_maxLength = 0;
    QString m_mask;
    QString m_hint;
    TAlignment m_horAlignment = taLeftJustify;
    TAlignment m_graphicHorAlign = taCenter;
    TBiasDirection m_biasDirection = bdDown;
    TBrushStyle m_brushStyle = bsSolid;
    TCellType m_cellType = ctEdit;
    TColor m_transparentColor = 0;
    TColor m_backColor = clWhite;
    TCursor m_cursor = crDefault;
    TPenStyle m_biasStyle = psSolid;
    std::unique_ptr<Picture> m_picture;
    QStringList m_items;
    TValueType m_valueType = vtString;
    TVerAlignment m_graphicVerAlign = vtaCenter;
    TVerAlignment m_verAlignment = vtaCenter;
    int m_graphicLMargin = 4;
    int m_graphicRMargin = 4;
    int m_textBMargin = 2;
    int m_textTMargin = 2;
    int m_graphicTMargin = 2;
    int m_graphicBMargin = 2;
    int m_textLMargin = 3;
    int m_textRMargin = 4;
    TColor m_biasColor = 0;
    int m_index = 0;
    std::unique_ptr<TVorColumnTitle> m_title;
    int m_rightEdge = 0;
    int m_storedWidth = 0;
    bool m_visible = false;
    int m_width = 0;
    bool m_topNNumeric = false;
    bool m_filterTop = false;
    int m_filterTopCount = 0;
    bool m_filterTopIsItems = false;
    TCustomFilter m_customFilter;
    QString m_fieldName;
    bool m_fieldBound = false; // a field of that name was found in the dataset
    bool m_grouped = false;
    bool m_groupAscending = false;
    bool m_groupFooter = false;
    QString m_tag;
    int m_groupIndex = -1;
    TFormulaType m_formulaType = ftNone;
    QString m_valueUnChecked;
    QString m_valueChecked;
    bool m_trimZero = false;
    QString m_name;
    int m_fontAngle = 0;
    bool m_shrinkToFit = false;
    bool m_printable = true;
    bool m_printCurrencyLine = true;
    int m_verticalTextSpace = 3;
    double m_phyWidth = 0;
    double m_savedPhyWidth = 0;
    quint8 m_filterKind = 0;
};
