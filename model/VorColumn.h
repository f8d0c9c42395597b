#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "model/CellRec.h"
#include "model/SheetAxis.h"
#include "platform/fonts/FontData.h"

class ByteStream;
class Picture;
class TSheetModel;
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

// The defaults a column gives its cells: what cells without a style record
// show and what a new style record starts from. Values stay within the
// ranges of the cell fields they are pushed into.
struct TColumnDefaults
{
    bool AutoHeight = false;
    bool WordWrap = false;
    bool VerticalText = false;
    bool ThousandSept = true;
    bool DirectInput = true;
    bool ReadOnly = false;
    bool FixCell = false;
    bool TileGraphic = false;
    bool Stretch = false;
    bool StretchFine = false;
    bool Transparent = false;
    quint8 PasswordChar = 0;
    long double Increment = 1.0L;
    int ImageIndex = -1;
    int Digits = 2;
    int ComboItemHeight = 13;
    int BiasWidth = 1;
    int MaxLength = 0;
    QString Mask;
    QString Hint;
    TAlignment HorAlignment = taLeftJustify;
    TAlignment GraphicHorAlign = taCenter;
    TBiasDirection BiasDirection = bdDown;
    TBrushStyle BrushStyle = bsSolid;
    TCellType CellType = ctEdit;
    TColor TransparentColor = 0;
    TColor BackColor = clWhite;
    TCursor Cursor = crDefault;
    TPenStyle BiasStyle = psSolid;
    TValueType ValueType = vtString;
    TVerAlignment GraphicVerAlign = vtaCenter;
    TVerAlignment VerAlignment = vtaCenter;
    int GraphicLMargin = 4;
    int GraphicRMargin = 4;
    int TextBMargin = 2;
    int TextTMargin = 2;
    int GraphicTMargin = 2;
    int GraphicBMargin = 2;
    int TextLMargin = 3;
    int TextRMargin = 4;
    TColor BiasColor = 0;
    QString Tag;
    TFormulaType FormulaType = ftNone;
    QString ValueUnChecked;
    QString ValueChecked;
    bool TrimZero = false;
    int FontAngle = 0;
    bool ShrinkToFit = false;
    bool Printable = true;
    bool PrintCurrencyLine = true;
    int VerticalTextSpace = 3;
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
    // Columns are made by their sheet, whose column axis already holds the
    // line at index.
    TVorColumn(TSheetModel *sheet, int index);
    TVorColumn(const TVorColumn &) = delete;
    TVorColumn &operator=(const TVorColumn &) = delete;
    ~TVorColumn();

    // The cell defaults as they are; a record reader stores them without
    // pushing anything into the cells.
    const TColumnDefaults &GetDefaults() const { return m_defaults; }
    void SetDefaultsQuiet(const TColumnDefaults &defaults) { m_defaults = defaults; }
    // Every attribute default again (BackColor from the sheet's current Color);
    // items, picture, title, widths, visibility, binding, name, filter and
    // group settings stay.
    void ResetDefaults();

    TSheetModel *GetSheet() const { return m_model; }
    TVorColumnTitle *GetTitle() const { return m_title.get(); }
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    bool GetChangeLock() const { return m_changeLock; }
    void SetChangeLock(bool lock) { m_changeLock = lock; }

    // --- attributes pushed inside an update bracket (one repaint)
    TAlignment GetHorAlignment() const { return m_defaults.HorAlignment; }
    void SetHorAlignment(TAlignment value);
    TVerAlignment GetVerAlignment() const { return m_defaults.VerAlignment; }
    void SetVerAlignment(TVerAlignment value);
    TAlignment GetGraphicHorAlign() const { return m_defaults.GraphicHorAlign; }
    void SetGraphicHorAlign(TAlignment value);
    TVerAlignment GetGraphicVerAlign() const { return m_defaults.GraphicVerAlign; }
    void SetGraphicVerAlign(TVerAlignment value);
    TValueType GetValueType() const { return m_defaults.ValueType; }
    void SetValueType(TValueType value);
    TColor GetBackColor() const { return m_defaults.BackColor; }
    void SetBackColor(TColor value);
    TColor GetBiasColor() const { return m_defaults.BiasColor; }
    void SetBiasColor(TColor value);
    TBiasDirection GetBiasDirection() const { return m_defaults.BiasDirection; }
    void SetBiasDirection(TBiasDirection value);
    TPenStyle GetBiasStyle() const { return m_defaults.BiasStyle; }
    void SetBiasStyle(TPenStyle value);
    int GetBiasWidth() const { return m_defaults.BiasWidth; }
    void SetBiasWidth(int value); // clamped to 0..3
    TBrushStyle GetBrushStyle() const { return m_defaults.BrushStyle; }
    void SetBrushStyle(TBrushStyle value);
    int GetDigits() const { return m_defaults.Digits; }
    void SetDigits(int value); // clamped to 0..255
    quint8 GetPasswordChar() const { return m_defaults.PasswordChar; }
    void SetPasswordChar(quint8 value);
    bool GetThousandSept() const { return m_defaults.ThousandSept; }
    void SetThousandSept(bool value);
    bool GetTileGraphic() const { return m_defaults.TileGraphic; }
    void SetTileGraphic(bool value);
    bool GetStretch() const { return m_defaults.Stretch; }
    void SetStretch(bool value);
    bool GetStretchFine() const { return m_defaults.StretchFine; }
    void SetStretchFine(bool value);
    bool GetTransparent() const { return m_defaults.Transparent; }
    void SetTransparent(bool value);
    TColor GetTransparentColor() const { return m_defaults.TransparentColor; }
    void SetTransparentColor(TColor value);
    bool GetVerticalText() const { return m_defaults.VerticalText; }
    void SetVerticalText(bool value);
    bool GetWordWrap() const { return m_defaults.WordWrap; }
    void SetWordWrap(bool value);
    bool GetTrimZero() const { return m_defaults.TrimZero; }
    void SetTrimZero(bool value);
    bool GetShrinkToFit() const { return m_defaults.ShrinkToFit; }
    void SetShrinkToFit(bool value);
    int GetFontAngle() const { return m_defaults.FontAngle; }
    void SetFontAngle(int degrees);
    int GetVerticalTextSpace() const { return m_defaults.VerticalTextSpace; }
    void SetVerticalTextSpace(int pixels);
    // Margins in pixels, clamped to 0..65535.
    int GetTextLMargin() const { return m_defaults.TextLMargin; }
    void SetTextLMargin(int value);
    int GetTextTMargin() const { return m_defaults.TextTMargin; }
    void SetTextTMargin(int value);
    int GetTextRMargin() const { return m_defaults.TextRMargin; }
    void SetTextRMargin(int value);
    int GetTextBMargin() const { return m_defaults.TextBMargin; }
    void SetTextBMargin(int value);
    int GetGraphicLMargin() const { return m_defaults.GraphicLMargin; }
    void SetGraphicLMargin(int value);
    int GetGraphicTMargin() const { return m_defaults.GraphicTMargin; }
    void SetGraphicTMargin(int value);
    int GetGraphicRMargin() const { return m_defaults.GraphicRMargin; }
    void SetGraphicRMargin(int value);
    int GetGraphicBMargin() const { return m_defaults.GraphicBMargin; }
    void SetGraphicBMargin(int value);
    QString GetValueChecked() const { return m_defaults.ValueChecked; }
    void SetValueChecked(const QString &value);
    QString GetValueUnChecked() const { return m_defaults.ValueUnChecked; }
    void SetValueUnChecked(const QString &value);
    int GetImageIndex() const { return m_defaults.ImageIndex; }
    void SetImageIndex(int value);

    // --- attributes pushed without a repaint
    int GetComboItemHeight() const { return m_defaults.ComboItemHeight; }
    void SetComboItemHeight(int value); // clamped to 0..65535
    TCursor GetCursor() const { return m_defaults.Cursor; }
    void SetCursor(TCursor value);
    QString GetHint() const { return m_defaults.Hint; }
    void SetHint(const QString &value);
    long double GetIncrement() const { return m_defaults.Increment; }
    void SetIncrement(long double value);
    QString GetMask() const { return m_defaults.Mask; }
    void SetMask(const QString &value);
    int GetMaxLength() const { return m_defaults.MaxLength; }
    void SetMaxLength(int value); // negative values become 0
    bool GetPrintable() const { return m_defaults.Printable; }
    void SetPrintable(bool value);
    bool GetPrintCurrencyLine() const { return m_defaults.PrintCurrencyLine; }
    void SetPrintCurrencyLine(bool value);
    QString GetTag() const { return m_defaults.Tag; }
    void SetTag(const QString &value);

    // --- attributes that close the editor of the current cell first
    bool GetReadOnly() const { return m_defaults.ReadOnly; }
    void SetReadOnly(bool value);
    bool GetFixCell() const { return m_defaults.FixCell; }
    void SetFixCell(bool value);
    bool GetDirectInput() const { return m_defaults.DirectInput; }
    void SetDirectInput(bool value);

    // --- others
    bool GetAutoHeight() const { return m_defaults.AutoHeight; }
    void SetAutoHeight(bool value);
    TFormulaType GetFormulaType() const { return m_defaults.FormulaType; }
    void SetFormulaType(TFormulaType value);
    TCellType GetCellType() const { return m_defaults.CellType; }
    // Converts the text of every cell whose type changes into or out of rich text.
    void SetCellType(TCellType value);
    const QString &GetFieldName() const { return m_fieldName; }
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
    int GetWidth() const;
    void SetWidth(int pixels);
    // Widens or narrows the column to its widest cell, never below the
    // title's width (VorColumn_BestFit.cpp).
    void BestFitWidth();
    double GetPhyWidth() const;
    void SetPhyWidth(double units);
    void ApplyWidth(int pixels);
    int GetStoredWidth() const;
    double GetSavedPhyWidth() const;
    int GetRightEdge() const;
    bool GetVisible() const;
    void SetVisible(bool visible);
    // Sets the size fields as they are, for the sheet's own restructuring,
    // unit changes and record readers (positions follow; no relayout, no
    // events).
    void SetSizes(int width, int storedWidth, double phyWidth, double savedPhyWidth, bool visible);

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

    // The field name as read from a record: no rebinding, no events.
    void SetFieldNameQuiet(const QString &name) { m_fieldName = name; }
    // Finds the bound field again by FieldName, quietly (after a template
    // was loaded).
    void RebindField();

private:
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
    // The rows fitted again for this column once it shows no more; true when
    // a height changed.
    bool RefitRows();
    void ItemsChanged();
    void PictureChanged();
    const TAxisLine &SizeLine() const;

    TSheetModel *m_model; // the owner
    int m_index = 0;
    TColumnDefaults m_defaults;
    bool m_changeLock = false;
    std::unique_ptr<Picture> m_picture;
    QStringList m_items;
    std::unique_ptr<TVorColumnTitle> m_title;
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
    int m_groupIndex = -1;
    QString m_name;
    quint8 m_filterKind = 0;
};
