#include "designer/pages/ColumnPage.h"

#include "designer/pages/DesignContext.h"
#include "designer/pages/PageValues.h"
#include "inspector/FieldNamesForm.h"
#include "inspector/GraphiEdit.h"
#include "inspector/Inspector.h"
#include "inspector/ItemsEdit.h"
#include "inspector/MaskEdt.h"
#include "model/VorColumn.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"

#include <QLineEdit>
#include <QListWidget>

using namespace PageValues;

namespace {

const QString NoColumnText = QStringLiteral("必须选择一个列");
const QString HintCaption = QStringLiteral("提示");

#define COL_SETTER(name, scope, Conv, Type, Call)                                                                      \
    TColumnPage::TSetter                                                                                               \
    {                                                                                                                  \
        name, TColumnPage::TScope::scope, [](const QVariant &v) -> TColumnPage::TApply {                               \
            const auto x = static_cast<Type>(Conv);                                                                                 \
            return [x](TVorColumn &c) { Call; };                                                                       \
        }                                                                                                              \
    }
#define COL_INT(name, scope, Method, Type) COL_SETTER(name, scope, ToInt(v), Type, c.Method(x))
#define COL_ENUM(name, scope, Method, Type, count) COL_SETTER(name, scope, ToOrdinal(v, count), Type, c.Method(x))
#define COL_BOOL(name, scope, Method) COL_SETTER(name, scope, ToBool(v), bool, c.Method(x))
#define COL_TEXT(name, scope, Method) COL_SETTER(name, scope, ToText(v), QString, c.Method(x))
#define COL_GET(Name, expr)                                                                                            \
    TColumnPage::TLoadedValue                                                                                          \
    {                                                                                                                  \
        Name, [](const TVorColumn &c) -> QVariant { return expr; }                                                     \
    }

} // namespace

TColumnPage::TColumnPage(TDesignContext &context) : TInspectorPage(context, TKind::Column) {}

std::vector<TRowSpec> TColumnPage::Rows() const
{
    const TColor sheetColor = m_context.Grid ? m_context.Grid->GetColor() : clWhite;
    auto editor = [this](void (TColumnPage::*method)()) {
        return [page = const_cast<TColumnPage *>(this), method]() { (page->*method)(); };
    };
    auto row = [](const char *name, TPropKinds kind, const QVariant &value) {
        return TRowSpec{QString::fromLatin1(name), QString(), kind, value};
    };
    auto list = [](const char *name, const QVariant &value, const QStringList &names, const QVariantList &values) {
        return TRowSpec{QString::fromLatin1(name), QString(), pkList, value, names, values};
    };
    auto group = [](const char *name) {
        const QString n = QString::fromLatin1(name);
        return TRowSpec{n, QString(), pkGroup, QStringLiteral("(%1)").arg(n), {}, {}, {}, true};
    };
    auto dialog = [](const char *name, TPropKinds kind, const QVariant &value, std::function<void()> method) {
        return TRowSpec{QString::fromLatin1(name), QString(), kind, value, {}, {}, std::move(method)};
    };
    return {
        row("AutoHeight", pkBoolean, false),
        row("BackColor", pkColor, sheetColor),
        row("BiasColor", pkColor, 0),
        list("BiasDirection", 0, BiasDirectionNames(), Ordinals(2)),
        list("BiasStyle", 0, PenStyleNames(), Ordinals(7)),
        row("BiasWidth", pkInteger, 1),
        list("BrushStyle", 0, BrushStyleNames(), Ordinals(8)),
        list("CellType", 0, CellTypeNames(), Ordinals(10)),
        row("ComboItemHeight", pkInteger, 13),
        list("Cursor", 0, CursorNames(), CursorValues()),
        row("Digits", pkInteger, 2),
        row("DirectInput", pkBoolean, true),
        dialog("FieldName", pkString | pkEditor, QString(), editor(&TColumnPage::PickColumnFieldName)),
        row("FixCell", pkBoolean, false),
        row("FontAngle", pkInteger, 0),
        list("FormulaType", 0, FormulaTypeNames(), Ordinals(6)),
        dialog("Graphic", pkEditor, QStringLiteral("(TGraphic)"), editor(&TColumnPage::EditColumnGraphic)),
        list("GraphicHorAlign", 2, HorAlignNames(), Ordinals(3)),
        group("GraphicMargin"),
        list("GraphicVerAlign", 2, VerAlignNames(), Ordinals(3)),
        row("Hint", pkString, QString()),
        list("HorAlignment", 0, HorAlignNames(), Ordinals(3)),
        row("ImageIndex", pkInteger, -1),
        row("Increment", pkFloat, 1.0),
        dialog("Items", pkEditor, QStringLiteral("(TStrings)"), editor(&TColumnPage::EditColumnItems)),
        dialog("Mask", pkString | pkEditor, QString(), editor(&TColumnPage::EditColumnMask)),
        row("MaxLength", pkInteger, 0),
        row("Name", pkString, QString()),
        row("PasswordChar", pkString, QStringLiteral("#0")),
        row("PhyWidth", pkFloat, 0.0),
        row("Printable", pkBoolean, true),
        row("PrintCurrencyLine", pkBoolean, true),
        row("ReadOnly", pkBoolean, false),
        row("ShrinkToFit", pkBoolean, false),
        row("Stretch", pkBoolean, false),
        row("StretchFine", pkBoolean, false),
        row("Tag", pkString, QString()),
        group("TextMargin"),
        row("ThousandSept", pkBoolean, true),
        group("Title"),
        row("TileGraphic", pkBoolean, false),
        row("Transparent", pkBoolean, false),
        row("TransparentColor", pkColor, 0),
        row("TrimZero", pkBoolean, false),
        row("ValueChecked", pkString, QString()),
        row("ValueUnChecked", pkString, QString()),
        list("ValueType", 0, ValueTypeNames(), Ordinals(ValueTypeCount)),
        list("VerAlignment", 2, VerAlignNames(), Ordinals(3)),
        row("VerticalText", pkBoolean, false),
        row("VerticalTextSpace", pkInteger, 3),
        row("Visible", pkBoolean, true),
        row("Width", pkInteger, 60),
        row("WordWrap", pkBoolean, false),
    };
}

const std::vector<TColumnPage::TSetter> &TColumnPage::Setters()
{
    static const std::vector<TSetter> setters{
        COL_ENUM("horalignment", Family, SetHorAlignment, TAlignment, 3),
        COL_BOOL("autoheight", Family, SetAutoHeight),
        COL_INT("backcolor", Family, SetBackColor, TColor),
        COL_INT("biascolor", Family, SetBiasColor, TColor),
        COL_ENUM("biasdirection", Family, SetBiasDirection, TBiasDirection, 2),
        COL_INT("digits", Family, SetDigits, int),
        COL_ENUM("celltype", Family, SetCellType, TCellType, CellTypeCount),
        COL_BOOL("fixcell", Family, SetFixCell),
        COL_ENUM("graphichoralign", Family, SetGraphicHorAlign, TAlignment, 3),
        COL_ENUM("graphicveralign", Family, SetGraphicVerAlign, TVerAlignment, 3),
        COL_INT("graphiclmargin", Family, SetGraphicLMargin, int),
        COL_INT("graphictmargin", Family, SetGraphicTMargin, int),
        COL_INT("graphicrmargin", Family, SetGraphicRMargin, int),
        COL_INT("graphicbmargin", Family, SetGraphicBMargin, int),
        COL_INT("textlmargin", Family, SetTextLMargin, int),
        COL_INT("texttmargin", Family, SetTextTMargin, int),
        COL_INT("textrmargin", Family, SetTextRMargin, int),
        COL_INT("textbmargin", Family, SetTextBMargin, int),
        COL_TEXT("mask", Family, SetMask),
        COL_INT("maxlength", Family, SetMaxLength, int),
        // Has a walk of its own (Apply): an empty text shows "#0".
        COL_SETTER("passwordchar", Family, ToPasswordChar(ToText(v)), quint8, c.SetPasswordChar(x)),
        COL_BOOL("readonly", Family, SetReadOnly),
        COL_BOOL("thousandsept", Family, SetThousandSept),
        COL_BOOL("wordwrap", Family, SetWordWrap),
        COL_ENUM("valuetype", Family, SetValueType, TValueType, ValueTypeCount),
        COL_BOOL("directinput", Family, SetDirectInput),
        COL_BOOL("tilegraphic", Family, SetTileGraphic),
        COL_BOOL("stretch", Family, SetStretch),
        COL_BOOL("stretchfine", Family, SetStretchFine),
        COL_BOOL("verticaltext", Family, SetVerticalText),
        COL_ENUM("biasstyle", Family, SetBiasStyle, TPenStyle, 7),
        COL_INT("biaswidth", Family, SetBiasWidth, int),
        COL_INT("transparentcolor", Family, SetTransparentColor, TColor),
        COL_ENUM("veralignment", Family, SetVerAlignment, TVerAlignment, 3),
        COL_BOOL("transparent", Family, SetTransparent),
        COL_INT("comboitemheight", Family, SetComboItemHeight, int),
        COL_INT("imageindex", Family, SetImageIndex, int),
        TSetter{"ctl3d", TScope::None, [](const QVariant &) -> TApply { return [](TVorColumn &) {}; }},
        COL_SETTER("cursor", Family, ToCursor(v), TCursor, c.SetCursor(x)),
        COL_TEXT("hint", Family, SetHint),
        COL_SETTER("increment", Family, ToFloat(v), long double, c.SetIncrement(x)),
        COL_ENUM("brushstyle", Family, SetBrushStyle, TBrushStyle, 8),
        COL_SETTER("alignment", Family, ToOrdinal(v, 3), TAlignment, c.GetTitle()->SetAlignment(x)),
        COL_SETTER("caption", Family, ToText(v), QString, c.GetTitle()->SetCaption(x)),
        COL_SETTER("color", Family, ToInt(v), TColor, c.GetTitle()->SetColor(x)),
        COL_INT("width", Family, SetWidth, int),
        COL_BOOL("visible", Family, SetVisible),
        // Has a walk of its own (Apply): the name and the captions follow.
        COL_TEXT("fieldname", Current, SetFieldName),
        COL_ENUM("formulatype", CheckFamily, SetFormulaType, TFormulaType, 6),
        COL_TEXT("valuechecked", CheckFamily, SetValueChecked),
        COL_TEXT("valueunchecked", CheckFamily, SetValueUnChecked),
        COL_BOOL("trimzero", Family, SetTrimZero),
        COL_TEXT("tag", NoBracket, SetTag),
        COL_TEXT("name", Current, SetName),
        COL_INT("fontangle", Family, SetFontAngle, int),
        COL_BOOL("shrinktofit", Family, SetShrinkToFit),
        COL_BOOL("printable", NoBracket, SetPrintable),
        COL_BOOL("printcurrencyline", NoBracket, SetPrintCurrencyLine),
        COL_INT("verticaltextspace", Family, SetVerticalTextSpace, int),
        COL_SETTER("phywidth", Family, ToFloat(v), double, c.SetPhyWidth(x)),
    };
    return setters;
}

const std::vector<TColumnPage::TLoadedValue> &TColumnPage::LoadedValues()
{
    static const std::vector<TLoadedValue> values{
        COL_GET("HorAlignment", int(c.GetHorAlignment())),
        COL_GET("ReadOnly", c.GetReadOnly()),
        COL_GET("BackColor", qint32(c.GetBackColor())),
        COL_GET("FixCell", c.GetFixCell()),
        COL_GET("WordWrap", c.GetWordWrap()),
        COL_GET("Mask", c.GetMask()),
        COL_GET("AutoHeight", c.GetAutoHeight()),
        COL_GET("CellType", int(c.GetCellType())),
        COL_GET("GraphicHorAlign", int(c.GetGraphicHorAlign())),
        COL_GET("GraphicVerAlign", int(c.GetGraphicVerAlign())),
        COL_GET("GraphicLMargin", int(quint16(c.GetGraphicLMargin()))),
        COL_GET("GraphicTMargin", int(quint16(c.GetGraphicTMargin()))),
        COL_GET("GraphicRMargin", int(quint16(c.GetGraphicRMargin()))),
        COL_GET("GraphicBMargin", int(quint16(c.GetGraphicBMargin()))),
        COL_GET("TextLMargin", int(quint16(c.GetTextLMargin()))),
        COL_GET("TextTMargin", int(quint16(c.GetTextTMargin()))),
        COL_GET("TextRMargin", int(quint16(c.GetTextRMargin()))),
        COL_GET("TextBMargin", int(quint16(c.GetTextBMargin()))),
        COL_GET("BiasColor", qint32(c.GetBiasColor())),
        COL_GET("ThousandSept", c.GetThousandSept()),
        COL_GET("ValueType", int(c.GetValueType())),
        COL_GET("Digits", c.GetDigits()),
        COL_GET("PasswordChar", PasswordCharText(c.GetPasswordChar())),
        COL_GET("MaxLength", c.GetMaxLength()),
        COL_GET("DirectInput", c.GetDirectInput()),
        COL_GET("TileGraphic", c.GetTileGraphic()),
        COL_GET("Stretch", c.GetStretch()),
        COL_GET("StretchFine", c.GetStretchFine()),
        COL_GET("VerticalText", c.GetVerticalText()),
        COL_GET("BiasDirection", int(c.GetBiasDirection())),
        COL_GET("BiasStyle", int(c.GetBiasStyle())),
        COL_GET("BiasWidth", c.GetBiasWidth()),
        COL_GET("TransparentColor", qint32(c.GetTransparentColor())),
        COL_GET("Transparent", c.GetTransparent()),
        COL_GET("VerAlignment", int(c.GetVerAlignment())),
        COL_GET("ComboItemHeight", c.GetComboItemHeight()),
        COL_GET("ImageIndex", c.GetImageIndex()),
        COL_GET("Cursor", int(qint16(c.GetCursor()))),
        COL_GET("Hint", c.GetHint()),
        COL_GET("Increment", double(c.GetIncrement())),
        COL_GET("BrushStyle", int(c.GetBrushStyle())),
        COL_GET("Visible", c.GetVisible()),
        COL_GET("Width", c.GetWidth()),
        COL_GET("PhyWidth", c.GetPhyWidth()),
        COL_GET("Alignment", int(c.GetTitle()->GetAlignment())),
        COL_GET("Caption", c.GetTitle()->GetCaption()),
        COL_GET("Color", qint32(c.GetTitle()->GetColor())),
        COL_GET("FieldName", c.GetFieldName()),
        COL_GET("FormulaType", int(c.GetFormulaType())),
        COL_GET("ValueChecked", c.GetValueChecked()),
        COL_GET("ValueUnChecked", c.GetValueUnChecked()),
        COL_GET("TrimZero", c.GetTrimZero()),
        COL_GET("Tag", c.GetTag()),
        COL_GET("Name", c.GetName()),
        COL_GET("FontAngle", c.GetFontAngle()),
        COL_GET("ShrinkToFit", c.GetShrinkToFit()),
        COL_GET("Printable", c.GetPrintable()),
        COL_GET("PrintCurrencyLine", c.GetPrintCurrencyLine()),
        COL_GET("VerticalTextSpace", c.GetVerticalTextSpace()),
    };
    return values;
}

QVariant TColumnPage::ColumnValue(const TVorColumn &column, const QString &name)
{
    for (const TLoadedValue &value : LoadedValues())
        if (name.compare(QLatin1String(value.Name), Qt::CaseInsensitive) == 0)
            return value.Get(column);
    return QVariant();
}

void TColumnPage::Load(const TVorColumn &column)
{
    TInspector *inspector = Inspector();
    if (!inspector)
        return;
    for (const TLoadedValue &value : LoadedValues())
        inspector->SetValueByName(QLatin1String(value.Name), value.Get(column));
}

void TColumnPage::LoadNames(const QStringList &names)
{
    TInspector *inspector = Inspector();
    const TVorColumn *column = CurrentColumn();
    if (!inspector || !column || m_context.Grid->GetRow() < 0)
        return;
    for (const QString &name : names) {
        const QVariant value = ColumnValue(*column, name.trimmed());
        if (value.isValid())
            inspector->SetValueByName(name, value);
    }
}

TVorColumn *TColumnPage::CurrentColumn() const
{
    TVorGrid *grid = m_context.Grid;
    if (!grid || grid->GetCol() < 0)
        return nullptr;
    return grid->GetColumn(grid->GetCol());
}

bool TColumnPage::RequireCurrentCell()
{
    TVorGrid *grid = m_context.Grid;
    if (grid && grid->GetRow() >= 0 && grid->GetCol() >= 0 && CurrentColumn())
        return true;
    m_context.ShowMessageBox(NoColumnText, HintCaption, MB_ICONINFORMATION);
    return false;
}

void TColumnPage::Change(int index)
{
    if (m_context.InspectorLoading || !m_context.Grid)
        return;
    if (!RequireCurrentCell())
        return;
    const QString key = RowKey(index);
    const QVariant value = RowValue(index);
    m_context.MarkModified();
    Apply(key, value);
    // The row shows what the setter left: a value not taken (beyond a
    // bound, or kept within one) does not stay as if it had been.
    LoadNames({key});
}

bool TColumnPage::Apply(const QString &name, const QVariant &value)
{
    const auto &setters = Setters();
    const auto it = std::find_if(setters.begin(), setters.end(),
                                 [&](const TSetter &s) { return name == QLatin1String(s.Name); });
    if (it == setters.end())
        return false;
    if (!m_context.Grid)
        return true;

    if (name == QLatin1String("passwordchar")) {
        QString text = ToText(value);
        if (text.isEmpty()) {
            text = QStringLiteral("#0");
            if (TInspector *inspector = Inspector())
                inspector->SetValueByName(QStringLiteral("PasswordChar"), text);
        }
        const quint8 ch = ToPasswordChar(text);
        Walk(true, [ch](TVorColumn &c) { c.SetPasswordChar(ch); });
        return true;
    }
    if (name == QLatin1String("fieldname")) {
        if (!RequireCurrentCell())
            return true;
        const QString text = ToText(value);
        CurrentColumn()->SetFieldName(text);
        Apply(QStringLiteral("name"), text);
        Apply(QStringLiteral("caption"), text);
        return true;
    }

    switch (it->Scope) {
    case TScope::None:
        return true;
    case TScope::Current: {
        const TApply apply = it->Make(value);
        if (TVorColumn *column = CurrentColumn(); column && m_context.Grid->GetRow() >= 0)
            apply(*column);
        return true;
    }
    case TScope::CheckFamily: {
        if (!RequireCurrentCell())
            return true;
        Walk(true, it->Make(value));
        if (name != QLatin1String("formulatype"))
            m_context.MarkModified();
        return true;
    }
    case TScope::Family:
    case TScope::NoBracket:
        Walk(it->Scope == TScope::Family, it->Make(value));
        return true;
    }
    return true;
}

void TColumnPage::Walk(bool bracket, const TApply &apply)
{
    TVorGrid &grid = *m_context.Grid;
    TVorColumn *current = CurrentColumn();
    const TGridRange selection = grid.GetSelection();
    if (selection.IsEmpty()) {
        if (current)
            apply(*current);
        return;
    }
    if (bracket)
        grid.BeginUpdate();
    try {
        if (current)
            apply(*current);
        for (int col = selection.Left; col <= selection.Right; ++col)
            if (TVorColumn *column = grid.GetColumn(col))
                apply(*column);
    } catch (...) {
        if (bracket)
            grid.EndUpdate();
        throw;
    }
    if (bracket)
        grid.EndUpdate();
}

void TColumnPage::EditColumnTitleFont()
{
    if (!RequireCurrentCell())
        return;
    struct FocusBack
    {
        TDesignContext &Context;
        ~FocusBack() { Context.ReturnFocus(); }
    } focusBack{m_context};
    FontData font = CurrentColumn()->GetTitle()->GetFont();
    if (!m_context.RunFontDialog(font))
        return;
    m_context.MarkModified();
    Walk(true, [&font](TVorColumn &c) { c.GetTitle()->SetFont(font); });
}

void TColumnPage::EditColumnItems()
{
    if (!RequireCurrentCell())
        return;
    TItemEditForm form(m_context.Owner);
    form.setWindowTitle(QStringLiteral("字符串列表编辑器"));
    form.SetLines(CurrentColumn()->GetItems());
    if (form.ShowModal() != QDialog::Accepted)
        return;
    m_context.MarkModified();
    const QStringList lines = form.GetLines();
    Walk(true, [&lines](TVorColumn &c) { c.SetItems(lines); });
}

void TColumnPage::EditColumnGraphic()
{
    if (!RequireCurrentCell())
        return;
    TPictureEditor editor;
    editor.SetPicture(CurrentColumn()->GetPicture());
    if (!editor.Execute())
        return;
    m_context.MarkModified();
    const Picture &picture = editor.GetPicture();
    Walk(true, [&picture](TVorColumn &c) { c.GetPicture().Assign(picture); });
}

void TColumnPage::EditColumnMask()
{
    if (!RequireCurrentCell())
        return;
    TfrmMasks dialog(m_context.Owner);
    dialog.edtInput->setText(CurrentColumn()->GetMask());
    if (dialog.ShowModal() != QDialog::Accepted)
        return;
    m_context.MarkModified();
    const QString mask = dialog.edtInput->text();
    {
        TFlagScope loading(m_context.InspectorLoading);
        if (TInspector *inspector = Inspector())
            inspector->SetValueByName(QStringLiteral("Mask"), mask);
    }
    Walk(true, [&mask](TVorColumn &c) { c.SetMask(mask); });
}

void TColumnPage::PickColumnFieldName()
{
    if (!RequireCurrentCell())
        return;
    if (!m_context.DataSetFieldNames)
        return;
    TfrmFieldNames dialog(m_context.Owner);
    try {
        dialog.ListBox1->addItems(m_context.DataSetFieldNames());
    } catch (...) {
        // A dataset that cannot list its fields leaves the list empty.
    }
    if (dialog.ShowModal() != QDialog::Accepted || !dialog.ListBox1->currentItem())
        return;
    const QString field = dialog.ListBox1->currentItem()->text();
    m_context.MarkModified();
    CurrentColumn()->SetFieldName(field);
    TFlagScope loading(m_context.InspectorLoading);
    if (TInspector *inspector = Inspector())
        inspector->SetValueByName(QStringLiteral("FieldName"), field);
    // The setters themselves do not look at the guard.
    Apply(QStringLiteral("name"), field);
    Apply(QStringLiteral("caption"), field);
}
