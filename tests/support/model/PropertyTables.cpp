#include "support/model/PropertyTables.h"

#include <type_traits>

#include "model/SheetModel.h"
#include "platform/picture/Picture.h"

namespace {

// --- one text form for every property type

std::string Text(bool value)
{
    return value ? "true" : "false";
}

template <class N>
std::enable_if_t<std::is_integral_v<N> || std::is_enum_v<N>, std::string> Text(N value)
{
    return std::to_string(qint64(value));
}

// Exact: 17 significant digits tell every double apart.
std::string Text(double value)
{
    return QString::number(value, 'g', 17).toStdString();
}

// Quoted, so that lists of texts read back unambiguously.
std::string Text(const QString &value)
{
    QString quoted = value;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return '"' + quoted.toStdString() + '"';
}

std::string Text(const QStringList &value)
{
    std::string text = "[";
    for (const QString &item : value)
        text += (text.size() > 1 ? ", " : "") + Text(item);
    return text + "]";
}

std::string Text(const QByteArray &value)
{
    return std::to_string(value.size()) + " bytes " + value.toHex().toStdString();
}

// Every field that FontData compares.
std::string Text(const FontData &font)
{
    return Text(font.Name) + " size " + Text(font.Size) + " charset " + Text(font.Charset) + " colour " +
           Text(font.Color) + " style " + Text(font.Style) + " pitch " + Text(font.Pitch) + " orientation " +
           Text(font.Orientation);
}

const std::string None = "(none)";

// A property read through its getter: Get<Name>().
// clang-format off
#define PROPERTY(Type, Name) TProperty<Type>{#Name, [](const Type &x) { return Text(x.Get##Name()); }}
// clang-format on
#define SHEET(Name) PROPERTY(TSheetModel, Name)
#define CELL(Name) PROPERTY(TCellInfo, Name)
#define COLUMN(Name) PROPERTY(TVorColumn, Name)

} // namespace

const std::vector<TProperty<TSheetModel>> &SheetSettingProperties()
{
    using P = TProperty<TSheetModel>;
    static const std::vector<P> table = {
        SHEET(GridType),
        SHEET(Color),
        SHEET(Ctl3D),
        SHEET(FixRowCount),
        SHEET(FixColCount),
        SHEET(LeftMargin),
        SHEET(TopMargin),
        SHEET(RightMargin),
        SHEET(BottomMargin),
        SHEET(LeftMarginUnits),
        SHEET(TopMarginUnits),
        SHEET(RightMarginUnits),
        SHEET(BottomMarginUnits),
        SHEET(BackColor),
        SHEET(LineColor),
        SHEET(BorderStyle),
        SHEET(LeftSpace),
        SHEET(TopSpace),
        SHEET(RightSpace),
        SHEET(BottomSpace),
        SHEET(ShadowColor),
        SHEET(ResizeColOnRow),
        SHEET(ResizeRowOnCol),
        SHEET(Options),
        SHEET(ColumnTitleAlign),
        P{"ColumnTitleFont.Name", [](const TSheetModel &s) { return Text(s.GetColumnTitleFont().Name); }},
        P{"ColumnTitleFont.Size", [](const TSheetModel &s) { return Text(s.GetColumnTitleFont().Size); }},
        P{"ColumnTitleFont.Charset", [](const TSheetModel &s) { return Text(s.GetColumnTitleFont().Charset); }},
        P{"ColumnTitleFont.Color", [](const TSheetModel &s) { return Text(s.GetColumnTitleFont().Color); }},
        P{"ColumnTitleFont.Style", [](const TSheetModel &s) { return Text(s.GetColumnTitleFont().Style); }},
        SHEET(SortBeginRow),
        SHEET(SortEndRow),
        SHEET(ShowHint),
        P{"Font.Name", [](const TSheetModel &s) { return Text(s.GetFont().Name); }},
        P{"Font.Size", [](const TSheetModel &s) { return Text(s.GetFont().Size); }},
        P{"Font.Charset", [](const TSheetModel &s) { return Text(s.GetFont().Charset); }},
        P{"Font.Color", [](const TSheetModel &s) { return Text(s.GetFont().Color); }},
        P{"Font.Style", [](const TSheetModel &s) { return Text(s.GetFont().Style); }},
        SHEET(FooterRows),
        SHEET(TitleRows),
        SHEET(SortIndicatorCol),
        SHEET(SortDirection),
        SHEET(DefaultRowHeight),
        SHEET(DefaultColWidth),
        SHEET(RTFLineSpace),
        SHEET(ShowGroupFooter),
        SHEET(ShowPagesLine),
        SHEET(AutoShowBlobField),
        P{"BackGround", [](const TSheetModel &s) { return Text(s.GetBackGround().Bytes()); }},
        SHEET(ColumnsSetByUser),
        SHEET(IncludeHiddenData),
        SHEET(GroupFirstRow),
        SHEET(GroupLastRow),
        SHEET(CurrencySymbol),
        SHEET(CurrencyCellWidth),
        SHEET(CurrencyDigits),
        SHEET(CurrencyDecimalSeparatorColor),
        SHEET(CurrencyThousandSeparatorColor),
        SHEET(CurrencySeparatorColor),
        SHEET(TitleColor),
        SHEET(TitleHeight),
        SHEET(TitleWidth),
        SHEET(TileBackGround),
        SHEET(FocusColor),
        SHEET(LockBackGround),
        SHEET(HorzScrollTracking),
        SHEET(VertScrollTracking),
        SHEET(MoveDirEnter),
        SHEET(TitleLineColor),
        SHEET(UnitType),
    };
    return table;
}

const std::vector<TProperty<TCellInfo>> &CellProperties()
{
    using P = TProperty<TCellInfo>;
    // The font, pick list and picture getters create what is missing: they
    // are read only where the cell has one (and then create nothing).
    static const std::vector<P> table = {
        P{"HasStyle", [](const TCellInfo &c) { return Text(c.HasStyle()); }},
        CELL(Text),
        CELL(LeftText),
        CELL(RightText),
        CELL(Name),
        CELL(Tag),
        CELL(Mask),
        P{"HasItems", [](const TCellInfo &c) { return Text(c.HasItems()); }},
        P{"Items",
          [](const TCellInfo &c) { return c.HasItems() ? Text(const_cast<TCellInfo &>(c).GetItems()) : None; }},
        P{"Graphic",
          [](const TCellInfo &c) {
              return Text(c.HasGraphic() ? const_cast<TCellInfo &>(c).GetGraphic().Bytes() : QByteArray());
          }},
        P{"HasFont", [](const TCellInfo &c) { return Text(c.HasFont()); }},
        P{"Font", [](const TCellInfo &c) { return c.HasFont() ? Text(const_cast<TCellInfo &>(c).GetFont()) : None; }},
        CELL(ReadOnly),
        CELL(HorAlignment),
        CELL(VerAlignment),
        CELL(BackColor),
        CELL(Rows),
        CELL(Cols),
        CELL(FixCell),
        CELL(WordWrap),
        CELL(AutoHeight),
        CELL(CellType),
        CELL(GraphicHorAlign),
        CELL(BiasColor),
        CELL(Checked),
        CELL(TopLineRaw),
        CELL(LeftLine),
        CELL(RightLine),
        CELL(BottomLineRaw),
        CELL(ValueType),
        CELL(Digits),
        CELL(ThousandSept),
        CELL(PasswordChar),
        CELL(MaxLength),
        CELL(DirectInput),
        CELL(LeftFrame),
        CELL(TopFrame),
        CELL(RightFrame),
        CELL(BottomFrame),
        CELL(TileGraphic),
        CELL(Stretch),
        CELL(StretchFine),
        CELL(VerticalText),
        CELL(LeftFrameWidth),
        CELL(TopFrameWidth),
        CELL(RightFrameWidth),
        CELL(BottomFrameWidth),
        CELL(LeftFrameColor),
        CELL(TopFrameColor),
        CELL(RightFrameColor),
        CELL(BottomFrameColor),
        CELL(LeftFrameStyle),
        CELL(TopFrameStyle),
        CELL(RightFrameStyle),
        CELL(BottomFrameStyle),
        CELL(BiasDirection),
        CELL(BiasWidth),
        CELL(BiasStyle),
        CELL(TransparentColor),
        CELL(Transparent),
        CELL(ComboItemHeight),
        CELL(GraphicVerAlign),
        CELL(GraphicLMargin),
        CELL(GraphicTMargin),
        CELL(GraphicRMargin),
        CELL(GraphicBMargin),
        CELL(TextLMargin),
        CELL(TextTMargin),
        CELL(TextRMargin),
        CELL(TextBMargin),
        CELL(ImageIndex),
        CELL(Ctl3D),
        CELL(Cursor),
        CELL(Hint),
        CELL(ItemIndex),
        P{"Increment", [](const TCellInfo &c) { return Text(double(c.GetIncrement())); }},
        CELL(RichText),
        P{"CellValue", [](const TCellInfo &c) { return Text(c.GetCellValue().AsWide()); }},
        CELL(BrushStyle),
        CELL(NumericResult),
        CELL(ValueChecked),
        CELL(ValueUnChecked),
        CELL(FieldName),
        CELL(TrimZero),
        CELL(FontAngle),
        CELL(ShrinkToFit),
        CELL(Printable),
        CELL(PrintCurrencyLine),
        CELL(VerticalTextSpace),
        CELL(TabNextRow),
        CELL(TabNextCol),
    };
    return table;
}

const std::vector<TProperty<TVorColumn>> &ColumnProperties()
{
    using P = TProperty<TVorColumn>;
    static const std::vector<P> table = {
        P{"Title.Caption", [](const TVorColumn &c) { return Text(c.GetTitle()->GetCaption()); }},
        P{"Title.Alignment", [](const TVorColumn &c) { return Text(c.GetTitle()->GetAlignment()); }},
        P{"Title.Color", [](const TVorColumn &c) { return Text(c.GetTitle()->GetColor()); }},
        P{"Title.Font.Name", [](const TVorColumn &c) { return Text(c.GetTitle()->GetFont().Name); }},
        P{"Title.Font.Size", [](const TVorColumn &c) { return Text(c.GetTitle()->GetFont().Size); }},
        P{"Title.Font.Charset", [](const TVorColumn &c) { return Text(c.GetTitle()->GetFont().Charset); }},
        P{"Title.Font.Color", [](const TVorColumn &c) { return Text(c.GetTitle()->GetFont().Color); }},
        P{"Title.Font.Style", [](const TVorColumn &c) { return Text(c.GetTitle()->GetFont().Style); }},
        COLUMN(ReadOnly),
        COLUMN(HorAlignment),
        COLUMN(VerAlignment),
        COLUMN(BackColor),
        COLUMN(FixCell),
        COLUMN(WordWrap),
        COLUMN(Mask),
        COLUMN(AutoHeight),
        COLUMN(CellType),
        COLUMN(Items),
        P{"Picture", [](const TVorColumn &c) { return Text(c.GetPicture().Bytes()); }},
        COLUMN(BiasColor),
        COLUMN(ValueType),
        COLUMN(Digits),
        COLUMN(ThousandSept),
        COLUMN(PasswordChar),
        COLUMN(MaxLength),
        COLUMN(DirectInput),
        COLUMN(TileGraphic),
        COLUMN(Stretch),
        COLUMN(StretchFine),
        COLUMN(VerticalText),
        COLUMN(BiasDirection),
        COLUMN(BiasWidth),
        COLUMN(BiasStyle),
        COLUMN(TransparentColor),
        COLUMN(Transparent),
        COLUMN(ComboItemHeight),
        COLUMN(GraphicHorAlign),
        COLUMN(GraphicVerAlign),
        COLUMN(TextLMargin),
        COLUMN(TextTMargin),
        COLUMN(TextRMargin),
        COLUMN(TextBMargin),
        COLUMN(GraphicLMargin),
        COLUMN(GraphicTMargin),
        COLUMN(GraphicRMargin),
        COLUMN(GraphicBMargin),
        COLUMN(ImageIndex),
        COLUMN(Cursor),
        COLUMN(Hint),
        P{"Increment", [](const TVorColumn &c) { return Text(double(c.GetIncrement())); }},
        COLUMN(BrushStyle),
        COLUMN(Width),
        COLUMN(Visible),
        COLUMN(StoredWidth),
        COLUMN(PhyWidth),
        COLUMN(FilterKind),
        P{"CustomFilter.Operator1", [](const TVorColumn &c) { return Text(c.GetCustomFilter().Operator1); }},
        P{"CustomFilter.Value1", [](const TVorColumn &c) { return Text(c.GetCustomFilter().Value1); }},
        P{"CustomFilter.AndJoin", [](const TVorColumn &c) { return Text(c.GetCustomFilter().AndJoin); }},
        P{"CustomFilter.Operator2", [](const TVorColumn &c) { return Text(c.GetCustomFilter().Operator2); }},
        P{"CustomFilter.Value2", [](const TVorColumn &c) { return Text(c.GetCustomFilter().Value2); }},
        P{"CustomFilter.NumericCompare", [](const TVorColumn &c) { return Text(c.GetCustomFilter().NumericCompare); }},
        COLUMN(FilterTop),
        COLUMN(FilterTopCount),
        COLUMN(FilterTopIsItems),
        COLUMN(FieldName),
        COLUMN(Grouped),
        COLUMN(GroupAscending),
        COLUMN(Tag),
        COLUMN(FormulaType),
        COLUMN(ValueChecked),
        COLUMN(ValueUnChecked),
        COLUMN(TrimZero),
        COLUMN(Name),
        COLUMN(FontAngle),
        COLUMN(ShrinkToFit),
        COLUMN(Printable),
        COLUMN(PrintCurrencyLine),
        COLUMN(VerticalTextSpace),
    };
    return table;
}

void ExpectSameCell(const TCellInfo &expected, const TCellInfo &actual)
{
    ExpectSameProperties(CellProperties(), expected, actual);
}

void ExpectSameColumn(const TVorColumn &expected, const TVorColumn &actual)
{
    ExpectSameProperties(ColumnProperties(), expected, actual);
}

void ExpectSameSheet(const TSheetModel &expected, const TSheetModel &actual)
{
    ASSERT_EQ(actual.GetRows(), expected.GetRows());
    ASSERT_EQ(actual.GetCols(), expected.GetCols());
    for (int r = 0; r < expected.GetRows(); ++r) {
        // Record numbers belong to the data binding, not to the template.
        TGridRow record = expected.GetRowRecord(r);
        record.RecordNo = 0;
        EXPECT_EQ(actual.GetRowRecord(r), record) << "row " << r;
    }
    for (int c = 0; c < expected.GetCols(); ++c) {
        SCOPED_TRACE(testing::Message() << "column " << c);
        ExpectSameColumn(*expected.GetColumn(c), *actual.GetColumn(c));
        EXPECT_EQ(actual.GetColumn(c)->GetRightEdge(), expected.GetColumn(c)->GetRightEdge()) << "RightEdge";
    }
    ExpectSameProperties(SheetSettingProperties(), expected, actual);
}

#undef COLUMN
#undef CELL
#undef SHEET
#undef PROPERTY
