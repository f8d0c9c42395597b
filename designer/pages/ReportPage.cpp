/*
 * Ties the inspector's print settings to a TVorPrint through one table of names, readers and
 * writers. Load and LoadNames read the component through the table into the inspector; Change
 * takes an edited row back through Apply, which finds the entry and runs its setter. The shared
 * InspectorLoading flag keeps values written by Load and SetValueQuiet from being handled as
 * edits. Settings inside section objects are changed by copying the section, altering one field
 * and setting the whole, both in the table and after the font dialog.
 */
#include "designer/pages/ReportPage.h"

#include "designer/pages/DesignContext.h"
#include "designer/pages/PageValues.h"
#include "inspector/Inspector.h"
#include "print/VorPrint.h"

using namespace PageValues;

namespace {

// Builds one table entry from lambdas without captures, which convert to the plain function
// pointers Get and Make. The arguments must use the names fixed here: p for the component, v for
// the incoming value, x for the converted one. Make converts at once and returns a closure holding
// x by value, so the closure stays valid after v is gone.
#define REPORT_PROP(key, load, getExpr, Conv, Type, Call)                                                              \
    TReportPage::TProperty                                                                                             \
    {                                                                                                                  \
        key, load, [](const TVorPrint &p) -> QVariant { return getExpr; },                                            \
            [](const QVariant &v) -> TReportPage::TApply {                                                             \
                const auto x = static_cast<Type>(Conv);                                                                             \
                return [x](TVorPrint &p) { Call; };                                                                    \
            }                                                                                                          \
    }
// Name is pasted behind Get and Set, so the component needs both methods with that ending.
#define REPORT_BOOL(key, load, Name) REPORT_PROP(key, load, p.Get##Name(), ToBool(v), bool, p.Set##Name(x))
#define REPORT_INT(key, load, Name) REPORT_PROP(key, load, int(p.Get##Name()), ToInt(v), int, p.Set##Name(x))
// A field of one section object: the section is copied, changed and given back.
#define REPORT_SECTION(key, load, Section, Field, Conv, Type, Out)                                                     \
    REPORT_PROP(key, load, Out(p.Get##Section().Field), Conv, Type, {                                                  \
        auto section = p.Get##Section();                                                                               \
        section.Field = x;                                                                                             \
        p.Set##Section(section);                                                                                       \
    })
#define SECTION_TEXT(key, load, Section, Field) REPORT_SECTION(key, load, Section, Field, ToText(v), QString, QString)
// The colour goes out as a signed 32-bit number, so one with its top bit set reaches the inspector
// as a negative value.
#define SECTION_COLOR(key, load, Section) REPORT_SECTION(key, load, Section, Color, ToInt(v), TColor, qint32)
#define SECTION_ALIGN(key, load, Section)                                                                              \
    REPORT_SECTION(key, load, Section, Align, ToOrdinal(v, 3), TAlignment, int)
// The four sides share one PageMargins object; setting one side carries the other three over from
// the copy.
#define MARGIN(key, load, Field) REPORT_SECTION(key, load, PageMargins, Field, ToInt(v), int, int)

} // namespace

TReportPage::TReportPage(TDesignContext &context) : TInspectorPage(context, TKind::Report) {}

std::vector<TRowSpec> TReportPage::Rows() const
{
    // A group row shows its own name in brackets, such as (PageHeader), and has no entry of that
    // name in Properties.
    auto group = [](const char *name, const char *caption) {
        const QString n = QString::fromLatin1(name);
        return TRowSpec{n, QString::fromUtf8(caption), pkGroup, QStringLiteral("(%1)").arg(n), {}, {}, {}, true};
    };
    // Title rows repeat at the top of every page, footer rows at the bottom:
    // each row takes the caption of what it does, under its stored name.
    return {
        {QStringLiteral("DocumentName"), QStringLiteral("文档名称"), pkString, QString()},
        {QStringLiteral("FooterRows"), QStringLiteral("固定打印尾行数"), pkInteger, 0},
        group("PageFooter", "页脚"),
        group("PageHeader", "页眉"),
        group("PageMargins", "页边距"),
        {QStringLiteral("TitleRows"), QStringLiteral("固定打印首行数"), pkInteger, 0},
    };
}

const std::vector<TReportPage::TProperty> &TReportPage::Properties()
{
    // Built on the first call and shared afterwards. A new setting needs one entry here: the first
    // name is matched exactly by Apply, the second without regard to case by PrintValue, and Load
    // writes the entries in this order.
    static const std::vector<TProperty> properties{
        REPORT_BOOL("colorprinter", "ColorPrinter", ColorPrinter),
        REPORT_BOOL("disableprint", "DisablePrint", DisablePrint),
        REPORT_PROP("documentname", "DocumentName", p.GetDocumentName(), ToText(v), QString, p.SetDocumentName(x)),
        SECTION_TEXT("footer_righttext", "Footer_RightText", Footer, RightText),
        SECTION_TEXT("footer_lefttext", "Footer_LeftText", Footer, LeftText),
        SECTION_TEXT("footer_middletext", "Footer_MiddleText", Footer, MiddleText),
        SECTION_COLOR("footer_color", "Footer_Color", Footer),
        REPORT_INT("footercolumns", "FooterColumns", FooterColumns),
        REPORT_INT("footerrows", "FooterRows", FooterRows),
        REPORT_BOOL("horzautocenter", "HorzAutoCenter", HorzAutoCenter),
        REPORT_INT("horzspacetobreak", "HorzSpaceToBreak", HorzSpaceToBreak),
        REPORT_BOOL("modalpreview", "ModalPreview", ModalPreview),
        REPORT_PROP("orientation", "Orientation", int(p.GetOrientation()), ToOrdinal(v, 2), TPrinterOrientation,
                    p.SetOrientation(x)),
        REPORT_INT("pagecolumns", "PageColumns", PageColumns),
        REPORT_INT("pageheight", "PageHeight", PageHeight),
        REPORT_INT("pagesize", "PageSize", PageSize),
        REPORT_INT("pagewidth", "PageWidth", PageWidth),
        REPORT_BOOL("showprogress", "ShowProgress", ShowProgress),
        REPORT_INT("titlecolumns", "TitleColumns", TitleColumns),
        REPORT_INT("titlerows", "TitleRows", TitleRows),
        REPORT_BOOL("vertautocenter", "VertAutoCenter", VertAutoCenter),
        REPORT_INT("vertspacetobreak", "VertSpaceToBreak", VertSpaceToBreak),
        SECTION_TEXT("pagefooter_righttext", "PageFooter_RightText", PageFooter, RightText),
        SECTION_TEXT("pagefooter_middletext", "PageFooter_MiddleText", PageFooter, MiddleText),
        SECTION_TEXT("pagefooter_lefttext", "PageFooter_LeftText", PageFooter, LeftText),
        SECTION_COLOR("pagefooter_color", "PageFooter_Color", PageFooter),
        SECTION_TEXT("pageheader_righttext", "PageHeader_RightText", PageHeader, RightText),
        SECTION_TEXT("pageheader_middletext", "PageHeader_MiddleText", PageHeader, MiddleText),
        SECTION_TEXT("pageheader_lefttext", "PageHeader_LeftText", PageHeader, LeftText),
        SECTION_COLOR("pageheader_color", "PageHeader_Color", PageHeader),
        SECTION_TEXT("pageheader_text", "PageHeader_Text", PageHeader, Text),
        SECTION_ALIGN("pageheader_align", "PageHeader_Align", PageHeader),
        MARGIN("pagemargins_top", "PageMargins_Top", Top),
        MARGIN("pagemargins_right", "PageMargins_Right", Right),
        MARGIN("pagemargins_left", "PageMargins_Left", Left),
        MARGIN("pagemargins_bottom", "PageMargins_Bottom", Bottom),
        SECTION_TEXT("reporttitle_text", "ReportTitle_Text", ReportTitle, Text),
        SECTION_COLOR("reporttitle_color", "ReportTitle_Color", ReportTitle),
        SECTION_ALIGN("reporttitle_align", "ReportTitle_Align", ReportTitle),
        SECTION_TEXT("summary_righttext", "Summary_RightText", Summary, RightText),
        SECTION_TEXT("summary_lefttext", "Summary_LeftText", Summary, LeftText),
        SECTION_TEXT("summary_middletext", "Summary_MiddleText", Summary, MiddleText),
        SECTION_COLOR("summary_color", "Summary_Color", Summary),
        REPORT_BOOL("directtoprinter", "DirectToPrinter", DirectToPrinter),
        REPORT_INT("printzoom", "PrintZoom", PrintZoom),
        REPORT_BOOL("printgridline", "PrintGridLine", PrintGridLine),
    };
    return properties;
}

QVariant TReportPage::PrintValue(const TVorPrint &print, const QString &name)
{
    // The name is not trimmed here; LoadNames does that before it calls. An unknown name gives an
    // invalid QVariant, which tells the caller that there is no such setting.
    for (const TProperty &property : Properties())
        if (name.compare(QLatin1String(property.LoadName), Qt::CaseInsensitive) == 0)
            return property.Get(print);
    return QVariant();
}

void TReportPage::Load()
{
    TInspector *inspector = Inspector();
    if (!inspector || !m_context.Print)
        return;
    // While this flag is up, Change returns at once, so filling the page neither marks the design
    // modified nor writes the values back to the component.
    TFlagScope loading(m_context.InspectorLoading);
    // The table is wider than the list in Rows: ColorPrinter, for one, is handed over although
    // Rows does not name it.
    for (const TProperty &property : Properties())
        inspector->SetValueByName(QLatin1String(property.LoadName), property.Get(*m_context.Print));
    // One refresh after the loop serves the whole batch.
    inspector->RefreshRows();
}

void TReportPage::LoadNames(const QStringList &names)
{
    TInspector *inspector = Inspector();
    if (!inspector || !m_context.Print)
        return;
    for (const QString &name : names) {
        // Only the lookup uses the trimmed name; the inspector is given the name as it came. So "
        // TitleRows" finds the TitleRows setting but is written under the spelling with the space.
        const QVariant value = PrintValue(*m_context.Print, name.trimmed());
        // A name outside the table is skipped, which leaves its row as it was.
        if (value.isValid())
            inspector->SetValueByName(name, value);
    }
}

void TReportPage::SetValueQuiet(const QString &name, const QVariant &value)
{
    TInspector *inspector = Inspector();
    if (!inspector)
        return;
    // Needs no print component, unlike Load: the value goes to the inspector alone, and the flag
    // stops Change from passing it on.
    TFlagScope loading(m_context.InspectorLoading);
    inspector->SetValueByName(name, value);
}

void TReportPage::Change(int index)
{
    if (m_context.InspectorLoading || !m_context.Print)
        return;
    // Key and value are both taken before anything is marked or set, so later effects on the row
    // cannot alter what is applied.
    const QString key = RowKey(index);
    const QVariant value = RowValue(index);
    // Marks the design even when Apply then finds no entry for the key. Apply also marks on its
    // own, since it is public and can be called without Change.
    m_context.MarkModified();
    Apply(key, value);
}

// Answers false without a print component or for a name not in the table, and then changes
// nothing. The comparison respects case: "titlerows" is found, "TitleRows" is not.
bool TReportPage::Apply(const QString &name, const QVariant &value)
{
    if (!m_context.Print)
        return false;
    for (const TProperty &property : Properties()) {
        if (name != QLatin1String(property.Key))
            continue;
        // Two calls in one line: Make converts the value and returns the closure, which then runs
        // on the component. For "titlerows" and 3, x becomes 3 and SetTitleRows(3) is called.
        property.Make(value)(*m_context.Print);
        m_context.MarkModified();
        return true;
    }
    return false;
}

void TReportPage::EditSectionFont(FontData (*get)(const TVorPrint &), void (*set)(TVorPrint &, const FontData &))
{
    TVorPrint *print = m_context.Print;
    if (!print)
        return;
    // The dialog works on this copy, so cancelling leaves the component's font as it was.
    FontData font = get(*print);
    if (m_context.RunFontDialog(font)) {
        m_context.MarkModified();
        set(*print, font);
    }
    // Reached after OK and cancel alike; the early return above skips it because no dialog was
    // opened.
    m_context.ReturnFocus();
}

// Supplies the getter and setter for one font field. The setter fetches the section again after
// the dialog has closed, so it replaces only that field in the section as it stands then. Neither
// lambda may capture, as EditSectionFont takes plain function pointers.
#define SECTION_FONT(Section, Field)                                                                                   \
    EditSectionFont([](const TVorPrint &p) { return p.Get##Section().Field; },                                         \
                    [](TVorPrint &p, const FontData &f) {                                                              \
                        auto section = p.Get##Section();                                                               \
                        section.Field = f;                                                                             \
                        p.Set##Section(section);                                                                       \
                    })

void TReportPage::EditPageHeaderFont() { SECTION_FONT(PageHeader, Font); }
// The page header carries two fonts; editing this one keeps Font as it is, and the other way
// round.
void TReportPage::EditPageHeaderDetailFont() { SECTION_FONT(PageHeader, DetailFont); }
void TReportPage::EditPageFooterFont() { SECTION_FONT(PageFooter, Font); }
void TReportPage::EditReportTitleFont() { SECTION_FONT(ReportTitle, Font); }
void TReportPage::EditSummaryFont() { SECTION_FONT(Summary, Font); }
void TReportPage::EditFooterFont() { SECTION_FONT(Footer, Font); }
