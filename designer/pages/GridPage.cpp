#include "designer/pages/GridPage.h"

#include "designer/pages/DesignContext.h"
#include "designer/pages/PageValues.h"
#include "inspector/GraphiEdit.h"
#include "inspector/Inspector.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"

using namespace PageValues;

namespace {

const char *const OptionNames[VorGridOptionCount] = {
    "Shadow",         "AlwaysShowEditor", "RowSizing",      "ColSizing",      "HiddenSizing",  "MultiSelect",
    "ShowColIndex",   "ShowExcelTitle",   "Editing",        "RowMoving",      "ColMoving",     "Sorting",
    "ShowFilter",     "RowSelect",        "CanCopy",        "CanPaste",       "CanSelectAll",  "CanInsert",
    "CanAppend",      "CanDelete",        "ConfirmDelete",  "CanCut",         "AutoCalFormula", "AutoSelectRow",
    "AutoSelectCol",  "SelAllOnEdit",     "ShowHintSymbol", "QuickShowHint",  "ShowSizeInfo",
};

// The sheet control has no cursor of its own in the model: the grid page
// keeps the platform cursor number on the control and shows its shape.
const char *const CursorProperty = "vorCursor";

Qt::CursorShape ShapeOfCursor(int cursor)
{
    switch (cursor) {
    case -2: return Qt::ArrowCursor;
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -6: return Qt::SizeBDiagCursor;
    case -7: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case -9: return Qt::SizeHorCursor;
    case -10: return Qt::UpArrowCursor;
    case -11: case -17: return Qt::WaitCursor;
    case -12: case -16: return Qt::DragMoveCursor;
    case -13: case -18: return Qt::ForbiddenCursor;
    case -14: return Qt::SplitHCursor;
    case -15: return Qt::SplitVCursor;
    case -19: return Qt::BusyCursor;
    case -20: return Qt::WhatsThisCursor;
    case -21: return Qt::PointingHandCursor;
    case -22: return Qt::SizeAllCursor;
    case -1: return Qt::BlankCursor;
    default: return Qt::ArrowCursor;
    }
}

#define GRID_PROP(key, load, getExpr, Conv, Type, Call)                                                                \
    TGridPage::TProperty                                                                                               \
    {                                                                                                                  \
        key, load, [](const TVorGrid &g) -> QVariant { return getExpr; },                                              \
            [](const QVariant &v) -> TGridPage::TApply {                                                               \
                const auto x = static_cast<Type>(Conv);                                                                             \
                return [x](TVorGrid &g) { Call; };                                                                     \
            }                                                                                                          \
    }
#define GRID_INT(key, load, Name) GRID_PROP(key, load, qint32(g.Get##Name()), ToInt(v), int, g.Set##Name(x))
#define GRID_COLOR(key, load, Name) GRID_PROP(key, load, qint32(g.Get##Name()), ToInt(v), TColor, g.Set##Name(x))
#define GRID_BOOL(key, load, Name) GRID_PROP(key, load, g.Get##Name(), ToBool(v), bool, g.Set##Name(x))

} // namespace

TGridPage::TGridPage(TDesignContext &context) : TInspectorPage(context, TKind::Grid) {}

std::vector<TRowSpec> TGridPage::Rows() const
{
    auto editor = [this](void (TGridPage::*method)()) {
        return [page = const_cast<TGridPage *>(this), method]() { (page->*method)(); };
    };
    auto group = [](const char *name, const char *caption) {
        const QString n = QString::fromLatin1(name);
        return TRowSpec{n, QString::fromUtf8(caption), pkGroup, QStringLiteral("(%1)").arg(n), {}, {}, {}, true};
    };
    return {
        {QStringLiteral("BackColor"), QStringLiteral("背景颜色"), pkColor, qint32(clAppWorkSpace)},
        {QStringLiteral("BackGround"), QStringLiteral("背景图片"), pkEditor, QStringLiteral("(TGraphic)"), {}, {},
         editor(&TGridPage::EditGridBackGround)},
        {QStringLiteral("BorderStyle"), QStringLiteral("边框类型"), pkList, 1, BorderStyleNames(), QVariantList{1, 0}},
        {QStringLiteral("Color"), QStringLiteral("颜色"), pkColor, 0xFFFFFF},
        {QStringLiteral("Cols"), QStringLiteral("列数"), pkInteger, 4},
        {QStringLiteral("Ctl3D"), QStringLiteral("立体外观"), pkBoolean, true},
        {QStringLiteral("DefaultColWidth"), QStringLiteral("默认列宽"), pkInteger, 60},
        {QStringLiteral("DefaultRowHeight"), QStringLiteral("默认行高"), pkInteger, 18},
        {QStringLiteral("FocusColor"), QStringLiteral("焦点颜色"), pkColor, 0xCAB2A9},
        {QStringLiteral("Font"), QStringLiteral("字体"), pkEditor, QStringLiteral("(TFont)"), {}, {},
         editor(&TGridPage::EditGridFont)},
        {QStringLiteral("LineColor"), QStringLiteral("线条颜色"), pkColor, 0xC0C0C0},
        group("Margin", "边距"),
        group("Options", "选项"),
        {QStringLiteral("Rows"), QStringLiteral("行数"), pkInteger, 4},
        {QStringLiteral("RTFLineSpace"), QStringLiteral("间距"), pkFloat, 0.0},
        {QStringLiteral("ShowHint"), QStringLiteral("显示提示"), pkBoolean, true},
        group("Space", "外边距"),
    };
}

const std::vector<TGridPage::TProperty> &TGridPage::Properties()
{
    static const std::vector<TProperty> properties{
        GRID_INT("leftmargin", "LeftMargin", LeftMargin),
        GRID_INT("topmargin", "TopMargin", TopMargin),
        GRID_INT("rightmargin", "RightMargin", RightMargin),
        GRID_INT("bottommargin", "BottomMargin", BottomMargin),
        GRID_INT("leftspace", "LeftSpace", LeftSpace),
        GRID_INT("topspace", "TopSpace", TopSpace),
        GRID_INT("rightspace", "RightSpace", RightSpace),
        GRID_INT("bottomspace", "BottomSpace", BottomSpace),
        GRID_COLOR("backcolor", "BackColor", BackColor),
        GRID_PROP("borderstyle", "BorderStyle", int(g.GetBorderStyle()), ToOrdinal(v, 2), TBorderStyle,
                  g.SetBorderStyle(x)),
        GRID_COLOR("color", "Color", Color),
        GRID_INT("cols", "Cols", Cols),
        GRID_INT("rows", "Rows", Rows),
        GRID_PROP("columntitlealign", "ColumnTitleAlign", int(g.GetColumnTitleAlign()), ToOrdinal(v, 3), TAlignment,
                  g.SetColumnTitleAlign(x)),
        GRID_BOOL("ctl3d", "Ctl3D", Ctl3D),
        GRID_PROP("cursor", "Cursor", int(qint16(g.property(CursorProperty).toInt())), ToCursor(v), int,
                  (g.setProperty(CursorProperty, x), g.setCursor(ShapeOfCursor(x)))),
        GRID_INT("fixcolcount", "FixColCount", FixColCount),
        GRID_INT("fixrowcount", "FixRowCount", FixRowCount),
        GRID_COLOR("linecolor", "LineColor", LineColor),
        GRID_INT("resizecolonrow", "ResizeColOnRow", ResizeColOnRow),
        GRID_INT("resizerowoncol", "ResizeRowOnCol", ResizeRowOnCol),
        GRID_COLOR("shadowcolor", "ShadowColor", ShadowColor),
        GRID_BOOL("showhint", "ShowHint", ShowHint),
        GRID_PROP("sortbeginrow", "SortBeginRow", g.GetSortBeginRow(), ToInt(v), int, g.Model().SetSortBeginRow(x)),
        GRID_PROP("sortendrow", "SortEndRow", g.GetSortEndRow(), ToInt(v), int, g.Model().SetSortEndRow(x)),
        GRID_PROP("filterbeginrow", "FilterBeginRow", g.GetFilterBeginRow(), ToInt(v), int,
                  g.Model().SetFilterBeginRow(x)),
        GRID_PROP("filterendrow", "FilterEndRow", g.GetFilterEndRow(), ToInt(v), int, g.Model().SetFilterEndRow(x)),
        GRID_PROP("gridtype", "GridType", int(g.GetGridType()), ToOrdinal(v, 3), TGridType, g.SetGridType(x)),
        GRID_INT("defaultrowheight", "DefaultRowHeight", DefaultRowHeight),
        GRID_INT("defaultcolwidth", "DefaultColWidth", DefaultColWidth),
        GRID_PROP("rtflinespace", "RTFLineSpace", g.GetRTFLineSpace(), ToFloat(v), double, g.SetRTFLineSpace(x)),
        GRID_BOOL("showgroupfooter", "ShowGroupFooter", ShowGroupFooter),
        GRID_BOOL("showpagesline", "ShowPagesLine", ShowPagesLine),
        GRID_INT("footerrows", "FooterRows", FooterRows),
        GRID_INT("titlerows", "TitleRows", TitleRows),
        GRID_BOOL("autoshowblobfield", "AutoShowBlobField", AutoShowBlobField),
        GRID_BOOL("includehiddendata", "IncludeHiddenData", IncludeHiddenData),
        GRID_PROP("currencysymbol", "CurrencySymbol", g.GetCurrencySymbol(), ToText(v), QString,
                  g.SetCurrencySymbol(x)),
        GRID_COLOR("currencydecimalseparatorcolor", "CurrencyDecimalSeparatorColor", CurrencyDecimalSeparatorColor),
        GRID_COLOR("currencythousandseparatorcolor", "CurrencyThousandSeparatorColor",
                   CurrencyThousandSeparatorColor),
        GRID_INT("currencycellwidth", "CurrencyCellWidth", CurrencyCellWidth),
        GRID_INT("currencydigits", "CurrencyDigits", CurrencyDigits),
        GRID_COLOR("titlecolor", "TitleColor", TitleColor),
        GRID_INT("titleheight", "TitleHeight", TitleHeight),
        GRID_INT("titlewidth", "TitleWidth", TitleWidth),
        GRID_COLOR("currencyseparatorcolor", "CurrencySeparatorColor", CurrencySeparatorColor),
        GRID_BOOL("tilebackground", "TileBackGround", TileBackGround),
        GRID_COLOR("focuscolor", "FocusColor", FocusColor),
        GRID_BOOL("lockbackground", "LockBackGround", LockBackGround),
        // Stored as plain values that the sheet consults when it needs them.
        GRID_BOOL("vertscrolltracking", "VertScrollTracking", VertScrollTracking),
        GRID_BOOL("horzscrolltracking", "HorzScrollTracking", HorzScrollTracking),
        GRID_PROP("movedirenter", "MoveDirEnter", int(g.GetMoveDirEnter()), ToOrdinal(v, 5), TMoveDirectory,
                  g.SetMoveDirEnter(x)),
        GRID_COLOR("titlelinecolor", "TitleLineColor", TitleLineColor),
        GRID_PROP("phyleftmargin", "PhyLeftMargin", g.GetLeftMarginUnits(), ToFloat(v), double,
                  g.SetLeftMarginUnits(x)),
        GRID_PROP("phytopmargin", "PhyTopMargin", g.GetTopMarginUnits(), ToFloat(v), double, g.SetTopMarginUnits(x)),
        GRID_PROP("phyrightmargin", "PhyRightMargin", g.GetRightMarginUnits(), ToFloat(v), double,
                  g.SetRightMarginUnits(x)),
        GRID_PROP("phybottommargin", "PhyBottomMargin", g.GetBottomMarginUnits(), ToFloat(v), double,
                  g.SetBottomMarginUnits(x)),
        GRID_PROP("unittype", "UnitType", int(g.GetUnitType()), ToOrdinal(v, 3), TUnitType, g.SetUnitType(x)),
    };
    return properties;
}

QString TGridPage::OptionName(TVorGridOption option)
{
    return QStringLiteral("vgo") + QLatin1String(OptionNames[option]);
}

QVariant TGridPage::GridValue(const TVorGrid &grid, const QString &name)
{
    for (const TProperty &property : Properties())
        if (name.compare(QLatin1String(property.LoadName), Qt::CaseInsensitive) == 0)
            return property.Get(grid);
    for (int i = 0; i < VorGridOptionCount; ++i)
        if (name.compare(OptionName(TVorGridOption(i)), Qt::CaseInsensitive) == 0)
            return HasOption(grid.GetOptions(), TVorGridOption(i));
    return QVariant();
}

void TGridPage::Load()
{
    TInspector *inspector = Inspector();
    TVorGrid *grid = m_context.Grid;
    if (!inspector || !grid)
        return;
    TFlagScope loading(m_context.InspectorLoading);
    for (const TProperty &property : Properties())
        inspector->SetValueByName(QLatin1String(property.LoadName), property.Get(*grid));
    const TVorGridOptions options = grid->GetOptions();
    for (int i = 0; i < VorGridOptionCount; ++i)
        inspector->SetValueByName(OptionName(TVorGridOption(i)), HasOption(options, TVorGridOption(i)));
    inspector->RefreshRows();
}

void TGridPage::LoadNames(const QStringList &names)
{
    TInspector *inspector = Inspector();
    if (!inspector || !m_context.Grid)
        return;
    for (const QString &name : names) {
        const QVariant value = GridValue(*m_context.Grid, name.trimmed());
        if (value.isValid())
            inspector->SetValueByName(name, value);
    }
}

void TGridPage::Change(int index)
{
    if (m_context.InspectorLoading || !m_context.Grid)
        return;
    const QString key = RowKey(index);
    const QVariant value = RowValue(index);
    // Every edit marks the template, whether or not a setter takes it.
    m_context.MarkModified();
    Apply(key, value);
    // The row shows what the setter left: a value not taken (beyond a
    // bound, or kept within one) does not stay as if it had been.
    LoadNames({key});
}

bool TGridPage::Apply(const QString &name, const QVariant &value)
{
    if (!m_context.Grid)
        return false;
    TVorGrid &grid = *m_context.Grid;
    if (name == QLatin1String("cols") || name == QLatin1String("rows")) {
        ApplyCount(value, name == QLatin1String("cols"));
        return true;
    }
    for (const TProperty &property : Properties()) {
        if (name != QLatin1String(property.Key))
            continue;
        property.Make(value)(grid);
        m_context.MarkModified();
        if (name == QLatin1String("unittype") && OnUnitChanged)
            OnUnitChanged();
        return true;
    }
    for (int i = 0; i < VorGridOptionCount; ++i) {
        const QString plain = QString::fromLatin1(OptionNames[i]).toLower();
        if (name != plain && name != QStringLiteral("vgo") + plain)
            continue;
        const bool on = ToBool(value);
        grid.SetOptions(WithOption(grid.GetOptions(), TVorGridOption(i), on));
        m_context.MarkModified();
        return true;
    }
    return false;
}

void TGridPage::ApplyCount(const QVariant &value, bool columns)
{
    if (m_context.InspectorLoading)
        return;
    TVorGrid &grid = *m_context.Grid;
    // A count the sheet cannot take is refused before the question about
    // clearing the sheet: the sheet would refuse it without a word.
    const int count = ToInt(value);
    const int largest = columns ? MostCols(grid.GetRows()) : MostRows(grid.GetCols());
    if (count < 0 || count > largest) {
        m_context.ShowMessageBox(QStringLiteral("%1必须在 0 到 %2 之间。")
                                     .arg(columns ? QStringLiteral("列数") : QStringLiteral("行数"))
                                     .arg(largest),
                                 QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const int answer = m_context.ShowMessageBox(QStringLiteral("该设置将会清空表格的内容，还要继续吗？"),
                                                QStringLiteral("提示"), MB_YESNO | MB_ICONINFORMATION);
    if (answer == IDYES) {
        TFlagScope loading(m_context.InspectorLoading);
        if (columns)
            grid.SetCols(count);
        else
            grid.SetRows(count);
        m_context.MarkModified();
    }
}

void TGridPage::EditGridFont()
{
    TVorGrid *grid = m_context.Grid;
    if (!grid)
        return;
    FontData font = grid->GetFont();
    if (m_context.RunFontDialog(font)) {
        m_context.MarkModified();
        grid->SetFont(font);
    }
    m_context.ReturnFocus();
}

void TGridPage::EditGridBackGround()
{
    TVorGrid *grid = m_context.Grid;
    if (!grid)
        return;
    TPictureEditor editor;
    editor.SetPicture(grid->GetBackGround());
    if (!editor.Execute())
        return;
    m_context.MarkModified();
    grid->GetBackGround().Assign(editor.GetPicture());
}
