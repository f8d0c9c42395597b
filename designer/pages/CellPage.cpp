#include "designer/pages/CellPage.h"

#include "designer/pages/DesignContext.h"
#include "designer/pages/PageValues.h"
#include "inspector/GraphiEdit.h"
#include "inspector/Inspector.h"
#include "inspector/ItemsEdit.h"
#include "model/CellInfo.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"

#include <QPlainTextEdit>

using namespace PageValues;

namespace {

const QString NoCellText = QStringLiteral("必须选择一个或多个单元格");
const QString HintCaption = QStringLiteral("提示");

// Setter makers by the value's conversion. Each converts once, before any
// cell changes, and captures the converted value.
#define CELL_INT(name, scope, Method, Type)                                                                            \
    TCellPage::TSetter                                                                                                 \
    {                                                                                                                  \
        name, TCellPage::TScope::scope, [](const QVariant &v) -> TCellPage::TApply {                                   \
            const auto x = static_cast<Type>(ToInt(v));                                                                             \
            return [x](TCellInfo &c) { c.Method(x); };                                                                 \
        }                                                                                                              \
    }
#define CELL_ENUM(name, scope, Method, Type, count)                                                                    \
    TCellPage::TSetter                                                                                                 \
    {                                                                                                                  \
        name, TCellPage::TScope::scope, [](const QVariant &v) -> TCellPage::TApply {                                   \
            const auto x = static_cast<Type>(ToOrdinal(v, count));                                                                  \
            return [x](TCellInfo &c) { c.Method(x); };                                                                 \
        }                                                                                                              \
    }
#define CELL_BOOL(name, scope, Method)                                                                                 \
    TCellPage::TSetter                                                                                                 \
    {                                                                                                                  \
        name, TCellPage::TScope::scope, [](const QVariant &v) -> TCellPage::TApply {                                   \
            const bool x = ToBool(v);                                                                                  \
            return [x](TCellInfo &c) { c.Method(x); };                                                                 \
        }                                                                                                              \
    }
#define CELL_TEXT(name, scope, Method)                                                                                 \
    TCellPage::TSetter                                                                                                 \
    {                                                                                                                  \
        name, TCellPage::TScope::scope, [](const QVariant &v) -> TCellPage::TApply {                                   \
            const QString x = ToText(v);                                                                               \
            return [x](TCellInfo &c) { c.Method(x); };                                                                 \
        }                                                                                                              \
    }

#define CELL_GET(Name, expr)                                                                                           \
    TCellPage::TLoadedValue                                                                                            \
    {                                                                                                                  \
        Name, [](TCellInfo &c) -> QVariant { return expr; }                                                            \
    }

} // namespace

TCellPage::TCellPage(TDesignContext &context) : TInspectorPage(context, TKind::Cell) {}

std::vector<TRowSpec> TCellPage::Rows() const
{
    const TColor sheetColor = m_context.Grid ? m_context.Grid->GetColor() : clWhite;
    auto editor = [this](void (TCellPage::*method)()) {
        return [page = const_cast<TCellPage *>(this), method]() { (page->*method)(); };
    };
    auto group = [](const char *name, const char *caption) {
        const QString n = QString::fromLatin1(name);
        return TRowSpec{n, QString::fromUtf8(caption), pkGroup, QStringLiteral("(%1)").arg(n), {}, {}, {}, true};
    };
    return {
        {QStringLiteral("AutoHeight"), QStringLiteral("自动高度"), pkBoolean, false},
        {QStringLiteral("BackColor"), QStringLiteral("背景颜色"), pkColor, sheetColor},
        {QStringLiteral("CellType"), QStringLiteral("单元格类型"), pkList, 0, CellTypeNames(), Ordinals(10)},
        {QStringLiteral("Checked"), QStringLiteral("选中"), pkBoolean, false},
        {QStringLiteral("Cols"), QStringLiteral("列数"), pkInteger, 1},
        {QStringLiteral("ComboItemHeight"), QStringLiteral("下拉列表高度"), pkInteger, 13},
        {QStringLiteral("Ctl3D"), QStringLiteral("立体外观"), pkBoolean, false},
        {QStringLiteral("FixCell"), QStringLiteral("锁定单元格"), pkBoolean, false},
        {QStringLiteral("Font"), QStringLiteral("字体"), pkEditor, QStringLiteral("(TFont)"), {}, {},
         editor(&TCellPage::EditCellFont)},
        group("Frame", "边框"),
        group("FrameColor", "边框颜色"),
        group("FrameStyle", "边框风格"),
        group("FrameWidth", "边框宽度"),
        {QStringLiteral("Graphic"), QStringLiteral("图像"), pkEditor, QStringLiteral("(TGraphic)"), {}, {},
         editor(&TCellPage::EditCellGraphic)},
        group("GraphicMargin", "图像边距"),
        {QStringLiteral("Hint"), QStringLiteral("提示"), pkString, QString()},
        {QStringLiteral("HorAlignment"), QStringLiteral("水平对齐"), pkList, 0, HorAlignNames(), Ordinals(3)},
        {QStringLiteral("ItemIndex"), QStringLiteral("列表框索引"), pkInteger, -1},
        {QStringLiteral("Items"), QStringLiteral("列表框内容"), pkEditor, QStringLiteral("(TStrings)"), {}, {},
         editor(&TCellPage::EditCellItems)},
        group("Line", "边线"),
        {QStringLiteral("MaxLength"), QStringLiteral("最大长度"), pkInteger, 0},
        {QStringLiteral("Name"), QStringLiteral("名称"), pkString, QString()},
        {QStringLiteral("Printable"), QStringLiteral("可打印"), pkBoolean, true},
        {QStringLiteral("ReadOnly"), QStringLiteral("只读"), pkBoolean, false},
        {QStringLiteral("Rows"), QStringLiteral("行数"), pkInteger, 1},
        {QStringLiteral("Tag"), QStringLiteral("标记"), pkString, QString()},
        {QStringLiteral("Text"), QStringLiteral("文本"), pkString, QString()},
        group("TextMargin", "文本边距"),
        {QStringLiteral("VerAlignment"), QStringLiteral("垂直对齐"), pkList, 2, VerAlignNames(), Ordinals(3)},
        {QStringLiteral("VerticalText"), QStringLiteral("垂直输出文本"), pkBoolean, false},
        {QStringLiteral("VerticalTextSpace"), QStringLiteral("垂直文本间距"), pkInteger, 3},
        {QStringLiteral("WordWrap"), QStringLiteral("自动换行"), pkBoolean, false},
    };
}

const std::vector<TCellPage::TSetter> &TCellPage::Setters()
{
    static const std::vector<TSetter> setters{
        CELL_ENUM("horalignment", Family, SetHorAlignment, TAlignment, 3),
        CELL_BOOL("autoheight", Family, SetAutoHeight),
        CELL_INT("backcolor", Family, SetBackColor, TColor),
        CELL_INT("biascolor", Family, SetBiasColor, TColor),
        CELL_ENUM("biasdirection", Family, SetBiasDirection, TBiasDirection, 2),
        CELL_BOOL("checked", Family, SetChecked),
        CELL_INT("cols", Current, SetCols, int),
        CELL_INT("digits", Family, SetDigits, int),
        CELL_BOOL("leftline", Family, SetLeftLine),
        CELL_BOOL("topline", Family, SetTopLine),
        CELL_BOOL("rightline", Family, SetRightLine),
        CELL_BOOL("bottomline", Family, SetBottomLine),
        CELL_ENUM("celltype", Family, SetCellType, TCellType, CellTypeCount),
        CELL_BOOL("fixcell", Family, SetFixCell),
        CELL_ENUM("graphichoralign", Family, SetGraphicHorAlign, TAlignment, 3),
        CELL_ENUM("graphicveralign", Family, SetGraphicVerAlign, TVerAlignment, 3),
        CELL_INT("graphiclmargin", Family, SetGraphicLMargin, int),
        CELL_INT("graphictmargin", Family, SetGraphicTMargin, int),
        CELL_INT("graphicrmargin", Family, SetGraphicRMargin, int),
        CELL_INT("graphicbmargin", Family, SetGraphicBMargin, int),
        CELL_INT("textlmargin", Family, SetTextLMargin, int),
        CELL_INT("texttmargin", Family, SetTextTMargin, int),
        CELL_INT("textrmargin", Family, SetTextRMargin, int),
        CELL_INT("textbmargin", Family, SetTextBMargin, int),
        CELL_TEXT("text", Family, SetText),
        CELL_TEXT("lefttext", Family, SetLeftText),
        CELL_TEXT("mask", Family, SetMask),
        CELL_INT("maxlength", Family, SetMaxLength, int),
        CELL_TEXT("name", Current, SetName),
        // The password character has a walk of its own (Apply); this entry
        // only holds its place in the comparison order.
        TSetter{"passwordchar", TScope::Family,
                [](const QVariant &v) -> TApply {
                    const quint8 x = ToPasswordChar(ToText(v));
                    return [x](TCellInfo &c) { c.SetPasswordChar(x); };
                }},
        CELL_BOOL("readonly", NoBracket, SetReadOnly),
        CELL_TEXT("righttext", Family, SetRightText),
        CELL_INT("rows", Current, SetRows, int),
        CELL_BOOL("thousandsept", Family, SetThousandSept),
        CELL_BOOL("wordwrap", Family, SetWordWrap),
        CELL_ENUM("valuetype", Family, SetValueType, TValueType, ValueTypeCount),
        CELL_BOOL("directinput", Family, SetDirectInput),
        CELL_BOOL("leftframe", Family, SetLeftFrame),
        CELL_BOOL("topframe", Family, SetTopFrame),
        CELL_BOOL("rightframe", Family, SetRightFrame),
        CELL_BOOL("bottomframe", Family, SetBottomFrame),
        CELL_BOOL("tilegraphic", Family, SetTileGraphic),
        CELL_BOOL("stretch", Family, SetStretch),
        CELL_BOOL("stretchfine", Family, SetStretchFine),
        CELL_TEXT("tag", NoBracket, SetTag),
        CELL_BOOL("verticaltext", Family, SetVerticalText),
        CELL_INT("leftframewidth", Family, SetLeftFrameWidth, int),
        CELL_INT("topframewidth", Family, SetTopFrameWidth, int),
        CELL_INT("rightframewidth", Family, SetRightFrameWidth, int),
        CELL_INT("bottomframewidth", Family, SetBottomFrameWidth, int),
        CELL_INT("leftframecolor", Family, SetLeftFrameColor, TColor),
        CELL_INT("topframecolor", Family, SetTopFrameColor, TColor),
        CELL_INT("rightframecolor", Family, SetRightFrameColor, TColor),
        CELL_INT("bottomframecolor", Family, SetBottomFrameColor, TColor),
        CELL_ENUM("leftframestyle", Family, SetLeftFrameStyle, TPenStyle, 7),
        CELL_ENUM("topframestyle", Family, SetTopFrameStyle, TPenStyle, 7),
        CELL_ENUM("rightframestyle", Family, SetRightFrameStyle, TPenStyle, 7),
        CELL_ENUM("bottomframestyle", Family, SetBottomFrameStyle, TPenStyle, 7),
        CELL_ENUM("biasstyle", Family, SetBiasStyle, TPenStyle, 7),
        CELL_INT("biaswidth", Family, SetBiasWidth, int),
        CELL_INT("transparentcolor", Family, SetTransparentColor, TColor),
        CELL_ENUM("veralignment", Family, SetVerAlignment, TVerAlignment, 3),
        CELL_BOOL("transparent", Family, SetTransparent),
        CELL_INT("comboitemheight", NoBracket, SetComboItemHeight, int),
        CELL_INT("imageindex", ImageIndex, SetImageIndex, int),
        CELL_BOOL("ctl3d", Family, SetCtl3D),
        TSetter{"cursor", TScope::NoBracket,
                [](const QVariant &v) -> TApply {
                    const TCursor x = TCursor(ToCursor(v));
                    return [x](TCellInfo &c) { c.SetCursor(x); };
                }},
        CELL_TEXT("hint", NoBracket, SetHint),
        CELL_INT("itemindex", Family, SetItemIndex, int),
        TSetter{"increment", TScope::NoBracket,
                [](const QVariant &v) -> TApply {
                    const long double x = ToFloat(v);
                    return [x](TCellInfo &c) { c.SetIncrement(x); };
                }},
        CELL_ENUM("brushstyle", Family, SetBrushStyle, TBrushStyle, 8),
        CELL_TEXT("valuechecked", NoBracket, SetValueChecked),
        CELL_TEXT("valueunchecked", NoBracket, SetValueUnChecked),
        CELL_TEXT("fieldname", Current, SetFieldName),
        CELL_BOOL("trimzero", Family, SetTrimZero),
        CELL_INT("fontangle", Family, SetFontAngle, int),
        CELL_BOOL("shrinktofit", Family, SetShrinkToFit),
        CELL_BOOL("printable", NoBracket, SetPrintable),
        CELL_BOOL("printcurrencyline", NoBracket, SetPrintCurrencyLine),
        CELL_INT("verticaltextspace", Family, SetVerticalTextSpace, int),
        CELL_INT("tabnextrow", NoBracket, SetTabNextRow, int),
        CELL_INT("tabnextcol", NoBracket, SetTabNextCol, int),
    };
    return setters;
}

const std::vector<TCellPage::TLoadedValue> &TCellPage::LoadedValues()
{
    static const std::vector<TLoadedValue> values{
        CELL_GET("Text", c.GetText()),
        CELL_GET("HorAlignment", int(c.GetHorAlignment())),
        CELL_GET("ReadOnly", c.GetReadOnly()),
        CELL_GET("BackColor", qint32(c.GetBackColor())),
        CELL_GET("Rows", c.GetRows()),
        CELL_GET("Cols", c.GetCols()),
        CELL_GET("FixCell", c.GetFixCell()),
        CELL_GET("LeftText", c.GetLeftText()),
        CELL_GET("RightText", c.GetRightText()),
        CELL_GET("WordWrap", c.GetWordWrap()),
        CELL_GET("Name", c.GetName()),
        CELL_GET("Mask", c.GetMask()),
        CELL_GET("AutoHeight", c.GetAutoHeight()),
        CELL_GET("CellType", int(c.GetCellType())),
        CELL_GET("GraphicHorAlign", int(c.GetGraphicHorAlign())),
        CELL_GET("GraphicVerAlign", int(c.GetGraphicVerAlign())),
        CELL_GET("GraphicLMargin", int(quint16(c.GetGraphicLMargin()))),
        CELL_GET("GraphicTMargin", int(quint16(c.GetGraphicTMargin()))),
        CELL_GET("GraphicRMargin", int(quint16(c.GetGraphicRMargin()))),
        CELL_GET("GraphicBMargin", int(quint16(c.GetGraphicBMargin()))),
        CELL_GET("TextLMargin", int(quint16(c.GetTextLMargin()))),
        CELL_GET("TextTMargin", int(quint16(c.GetTextTMargin()))),
        CELL_GET("TextRMargin", int(quint16(c.GetTextRMargin()))),
        CELL_GET("TextBMargin", int(quint16(c.GetTextBMargin()))),
        CELL_GET("BiasColor", qint32(c.GetBiasColor())),
        CELL_GET("Checked", c.GetChecked()),
        CELL_GET("LeftLine", c.GetLeftLine()),
        CELL_GET("TopLine", c.GetTopLine()),
        CELL_GET("RightLine", c.GetRightLine()),
        CELL_GET("BottomLine", c.GetBottomLine()),
        CELL_GET("ThousandSept", c.GetThousandSept()),
        CELL_GET("ValueType", int(c.GetValueType())),
        CELL_GET("Digits", c.GetDigits()),
        CELL_GET("PasswordChar", PasswordCharText(c.GetPasswordChar())),
        CELL_GET("MaxLength", c.GetMaxLength()),
        CELL_GET("DirectInput", c.GetDirectInput()),
        CELL_GET("LeftFrame", c.GetLeftFrame()),
        CELL_GET("TopFrame", c.GetTopFrame()),
        CELL_GET("RightFrame", c.GetRightFrame()),
        CELL_GET("BottomFrame", c.GetBottomFrame()),
        CELL_GET("TileGraphic", c.GetTileGraphic()),
        CELL_GET("Stretch", c.GetStretch()),
        CELL_GET("StretchFine", c.GetStretchFine()),
        CELL_GET("Tag", c.GetTag()),
        CELL_GET("VerticalText", c.GetVerticalText()),
        CELL_GET("LeftFrameWidth", c.GetLeftFrameWidth()),
        CELL_GET("TopFrameWidth", c.GetTopFrameWidth()),
        CELL_GET("RightFrameWidth", c.GetRightFrameWidth()),
        CELL_GET("BottomFrameWidth", c.GetBottomFrameWidth()),
        CELL_GET("LeftFrameColor", qint32(c.GetLeftFrameColor())),
        CELL_GET("TopFrameColor", qint32(c.GetTopFrameColor())),
        CELL_GET("RightFrameColor", qint32(c.GetRightFrameColor())),
        CELL_GET("BottomFrameColor", qint32(c.GetBottomFrameColor())),
        CELL_GET("LeftFrameStyle", int(c.GetLeftFrameStyle())),
        CELL_GET("TopFrameStyle", int(c.GetTopFrameStyle())),
        CELL_GET("RightFrameStyle", int(c.GetRightFrameStyle())),
        CELL_GET("BottomFrameStyle", int(c.GetBottomFrameStyle())),
        CELL_GET("BiasDirection", int(c.GetBiasDirection())),
        CELL_GET("BiasStyle", int(c.GetBiasStyle())),
        CELL_GET("BiasWidth", c.GetBiasWidth()),
        CELL_GET("TransparentColor", qint32(c.GetTransparentColor())),
        CELL_GET("Transparent", c.GetTransparent()),
        CELL_GET("VerAlignment", int(c.GetVerAlignment())),
        CELL_GET("ComboItemHeight", c.GetComboItemHeight()),
        CELL_GET("Text", c.GetText()),
        CELL_GET("ImageIndex", c.GetImageIndex()),
        CELL_GET("Ctl3D", c.GetCtl3D()),
        CELL_GET("Cursor", int(qint16(c.GetCursor()))),
        CELL_GET("Hint", c.GetHint()),
        CELL_GET("Increment", double(c.GetIncrement())),
        CELL_GET("ItemIndex", c.GetItemIndex()),
        CELL_GET("BrushStyle", int(c.GetBrushStyle())),
        CELL_GET("ValueChecked", c.GetValueChecked()),
        CELL_GET("ValueUnChecked", c.GetValueUnChecked()),
        CELL_GET("FieldName", c.GetFieldName()),
        CELL_GET("TrimZero", c.GetTrimZero()),
        CELL_GET("FontAngle", c.GetFontAngle()),
        CELL_GET("ShrinkToFit", c.GetShrinkToFit()),
        CELL_GET("Printable", c.GetPrintable()),
        CELL_GET("PrintCurrencyLine", c.GetPrintCurrencyLine()),
        CELL_GET("VerticalTextSpace", c.GetVerticalTextSpace()),
        CELL_GET("TabNextRow", c.GetTabNextRow()),
        CELL_GET("TabNextCol", c.GetTabNextCol()),
    };
    return values;
}

QVariant TCellPage::CellValue(TCellInfo &cell, const QString &name)
{
    for (const TLoadedValue &value : LoadedValues())
        if (name.compare(QLatin1String(value.Name), Qt::CaseInsensitive) == 0)
            return value.Get(cell);
    return QVariant();
}

void TCellPage::Load(TCellInfo &cell)
{
    TInspector *inspector = Inspector();
    if (!inspector)
        return;
    for (const TLoadedValue &value : LoadedValues())
        inspector->SetValueByName(QLatin1String(value.Name), value.Get(cell));
}

void TCellPage::LoadNames(const QStringList &names)
{
    TInspector *inspector = Inspector();
    TVorGrid *grid = m_context.Grid;
    if (!inspector || !grid || grid->GetRow() < 0 || grid->GetCol() < 0)
        return;
    // Looking at an empty position creates no cell.
    std::unique_ptr<TCellInfo> temporary;
    TCellInfo *cell = grid->GetCell(grid->GetRow(), grid->GetCol());
    if (!cell) {
        temporary = std::make_unique<TCellInfo>(&grid->Model(), grid->GetRow(), grid->GetCol());
        cell = temporary.get();
    }
    for (const QString &name : names) {
        const QVariant value = CellValue(*cell, name.trimmed());
        if (value.isValid())
            inspector->SetValueByName(name, value);
    }
}

void TCellPage::Change(int index)
{
    if (m_context.InspectorLoading || !m_context.Grid)
        return;
    if (m_context.Grid->GetRow() < 0 || m_context.Grid->GetCol() < 0) {
        m_context.ShowMessageBox(NoCellText, HintCaption, MB_ICONINFORMATION);
        return;
    }
    TFlagScope applying(m_context.ApplyingChange);
    const QString key = RowKey(index);
    const QVariant value = RowValue(index);
    m_context.MarkModified();
    Apply(key, value);
    // The row shows what the setter left: a value not taken (beyond a
    // bound, or kept within one) does not stay as if it had been.
    LoadNames({key});
}

bool TCellPage::Apply(const QString &name, const QVariant &value)
{
    const auto &setters = Setters();
    const auto it = std::find_if(setters.begin(), setters.end(),
                                 [&](const TSetter &s) { return name == QLatin1String(s.Name); });
    if (it == setters.end())
        return false;
    if (m_context.InspectorLoading || !m_context.Grid)
        return true;
    TVorGrid &grid = *m_context.Grid;

    if (name == QLatin1String("passwordchar")) {
        if (grid.GetRow() < 0 || grid.GetCol() < 0)
            return true;
        QString text = ToText(value);
        if (text.isEmpty()) {
            text = QStringLiteral("#0");
            if (TInspector *inspector = Inspector())
                inspector->SetValueByName(QStringLiteral("PasswordChar"), text);
        }
        const quint8 ch = ToPasswordChar(text);
        TCellInfo *current = grid.CurrentCell();
        current->SetPasswordChar(ch);
        const TGridRange selection = grid.GetSelection();
        if (selection.IsEmpty())
            return true;
        const quint8 shared = current->GetPasswordChar();
        Walk(TScope::Family, [shared](TCellInfo &cell) { cell.SetPasswordChar(shared); });
        return true;
    }

    const TApply apply = it->Make(value);
    std::function<void()> afterCurrent;
    if (name == QLatin1String("horalignment") && m_context.SyncToolbar)
        afterCurrent = [this, &grid] { m_context.SyncToolbar(grid.CurrentCell()); };
    Walk(it->Scope, apply, afterCurrent);
    return true;
}

void TCellPage::Walk(TScope scope, const TApply &apply, const std::function<void()> &afterCurrent)
{
    TVorGrid &grid = *m_context.Grid;
    const bool hasCurrent = grid.GetRow() >= 0 && grid.GetCol() >= 0;
    auto applyCurrent = [&] {
        if (!hasCurrent)
            return;
        apply(*grid.CurrentCell());
        if (afterCurrent)
            afterCurrent();
    };
    if (scope == TScope::Current) {
        applyCurrent();
        return;
    }
    TGridRange selection = grid.GetSelection();
    if (selection.IsEmpty()) {
        applyCurrent();
        return;
    }
    const bool bracket = scope == TScope::Family || (scope == TScope::ImageIndex && grid.GetImages());
    if (bracket)
        grid.BeginUpdate();
    try {
        applyCurrent();
        // The selection is read again for every row: a setter may change it
        // (a span that merges over it).
        for (int row = selection.Top;; ++row) {
            selection = grid.GetSelection();
            if (selection.IsEmpty() || row > selection.Bottom)
                break;
            for (int col = selection.Left; col <= selection.Right; ++col)
                if (!grid.IsInvalidCell(row, col))
                    apply(*grid.EnsureCell(row, col));
        }
    } catch (...) {
        if (bracket)
            grid.EndUpdate();
        throw;
    }
    if (bracket)
        grid.EndUpdate();
}

bool TCellPage::RequireCurrentCell()
{
    TVorGrid *grid = m_context.Grid;
    if (grid && grid->GetRow() >= 0 && grid->GetCol() >= 0)
        return true;
    m_context.ShowMessageBox(NoCellText, HintCaption, MB_ICONINFORMATION);
    return false;
}

void TCellPage::EditCellFont()
{
    if (!RequireCurrentCell())
        return;
    TVorGrid &grid = *m_context.Grid;
    struct FocusBack
    {
        TDesignContext &Context;
        ~FocusBack() { Context.ReturnFocus(); }
    } focusBack{m_context};
    FontData font = grid.CurrentCell()->GetFont();
    if (!m_context.RunFontDialog(font))
        return;
    m_context.MarkModified();
    Walk(TScope::Family, [&font](TCellInfo &cell) { cell.SetFont(font); },
         [this, &grid] {
             if (m_context.SyncToolbar)
                 m_context.SyncToolbar(grid.CurrentCell());
         });
}

void TCellPage::EditCellGraphic()
{
    if (!RequireCurrentCell())
        return;
    TVorGrid &grid = *m_context.Grid;
    TPictureEditor editor;
    editor.SetPicture(grid.CurrentCell()->GetGraphic());
    if (!editor.Execute())
        return;
    m_context.MarkModified();
    const Picture &picture = editor.GetPicture();
    Walk(TScope::Family, [&picture](TCellInfo &cell) { cell.SetGraphic(picture); });
}

void TCellPage::EditCellItems()
{
    if (!RequireCurrentCell())
        return;
    TVorGrid &grid = *m_context.Grid;
    TItemEditForm form(m_context.Owner);
    form.setWindowTitle(QStringLiteral("字符串列表编辑器"));
    form.SetLines(grid.CurrentCell()->GetItems());
    if (form.ShowModal() != QDialog::Accepted)
        return;
    m_context.MarkModified();
    const QStringList lines = form.GetLines();
    Walk(TScope::Family, [&lines](TCellInfo &cell) { cell.SetItems(lines); });
}
