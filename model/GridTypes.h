#pragma once

#include <QtGlobal>

// Enumerations shared by the cell model, the sheet, the template stream and the
// print engine. Ordinals are stored in template files and on the clipboard:
// never reorder.

enum TValueType : quint8 {
    vtString,
    vtWord,
    vtInteger,
    vtFloat,
    vtNegInt,
    vtPosFloat,
    vtNegFloat,
    vtCurrency,
    vtPercent,
    vtChineseCurrency,
    vtChineseLongCurr,
    vtChineseShortCurr,
    vtChineseDate,
};
constexpr int ValueTypeCount = vtChineseDate + 1;

enum TCellType : quint8 {
    ctEdit,
    ctCombo,
    ctButton,
    ctCheckBox,
    ctDate,
    ctRichEdit,
    ctRadioButton,
    ctSpinEdit,
    ctHyperLink,
    ctMemo,
};
constexpr int CellTypeCount = ctMemo + 1;

enum TGridType : quint8 { gtExcel, gtInvoice, gtGrid };

enum TUnitType : quint8 { utPixel, utMillimeter, utInch };

enum TVerAlignment : quint8 { vtaTop, vtaBottom, vtaCenter };

enum TBiasDirection : quint8 { bdDown, bdUp };

enum TMoveDirectory : quint8 { mdNone, mdLeft, mdTop, mdRight, mdBottom };

// Scroll bars and border of a control (the sheet, the rich-text control).
enum TScrollStyle : quint8 { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle : quint8 { bsNone, bsSingle };

// Bit i of TVorGridOptions is option i.
enum TVorGridOption : quint8 {
    vgoShadow,
    vgoAlwaysShowEditor,
    vgoRowSizing,
    vgoColSizing,
    vgoHiddenSizing,
    vgoMultiSelect,
    vgoShowColIndex,
    vgoShowExcelTitle,
    vgoEditing,
    vgoRowMoving,
    vgoColMoving,
    vgoSorting,
    vgoShowFilter,
    vgoRowSelect,
    vgoCanCopy,
    vgoCanPaste,
    vgoCanSelectAll,
    vgoCanInsert,
    vgoCanAppend,
    vgoCanDelete,
    vgoConfirmDelete,
    vgoCanCut,
    vgoAutoCalFormula,
    vgoAutoSelectRow,
    vgoAutoSelectCol,
    vgoSelAllOnEdit,
    vgoShowHintSymbol,
    vgoQuickShowHint,
    vgoShowSizeInfo,
};
constexpr int VorGridOptionCount = vgoShowSizeInfo + 1;

using TVorGridOptions = quint32;
constexpr TVorGridOptions DefaultVorGridOptions = 0x15FFC1FC;

constexpr bool HasOption(TVorGridOptions options, TVorGridOption option)
{
    return (options >> option) & 1u;
}
constexpr TVorGridOptions WithOption(TVorGridOptions options, TVorGridOption option, bool on)
{
    return on ? (options | (1u << option)) : (options & ~(1u << option));
}

// Inclusive on all four sides; Top == -1 means "no range".
struct TGridRange
{
    qint32 Top = -1;
    qint32 Left = -1;
    qint32 Bottom = -1;
    qint32 Right = -1;

    bool IsEmpty() const { return Top < 0; }
    bool Contains(int row, int col) const { return row >= Top && row <= Bottom && col >= Left && col <= Right; }
    bool operator==(const TGridRange &) const = default;
};
