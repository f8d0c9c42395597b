#pragma once

#include "model/CellRec.h"
#include "platform/fonts/FontData.h"
#include "wizard/FieldCatalogue.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <QString>

// What the wizard's seven steps collect, as plain data: the window fills it
// from its controls, and the generation (ReportGenerator.h) reads nothing
// else, so that tests and a command line can generate without a window.
// Texts that the user types (margins, column counts, picture widths) stay
// texts; the generation falls back to its defaults where they are no number.

// The font of one kind of cell: the font and size combos, the three toggle
// buttons and, where the set has them, the alignment buttons.
struct TStyleSet
{
    QString FontName = QStringLiteral("宋体");
    QString SizeText = QStringLiteral("12");
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool HasAlignment = false;
    TAlignment Alignment = taLeftJustify;
};

// One data row of a setting grid (patient information, parameters or
// signature), in the grid's order after its refresh.
struct TFieldRow
{
    QString SiteName;    // parameters only: the examination item
    QString Item;        // item name ("分隔符" marks a parameter separator)
    QString Title;       // printed title (display name of a parameter)
    QString VisibleText; // "可见" or "不可见"
    QString TitleCols;   // sheet columns of the title cell, as typed
    QString ContentCols; // sheet columns of the content cell, as typed
    QString Key;         // field key: the content cell's name

    bool IsVisible() const { return VisibleText == u"可见"; }
    bool IsSeparator() const { return Item == u"分隔符"; }
};

// A paper offered by the page step: the driver's (or the fallback list's)
// name with its paper code; 256 is "[Custom]".
struct TPaperEntry
{
    QString PaperName;
    int PaperCode = 0;

    bool operator==(const TPaperEntry &) const = default;
};

enum class THeadingKind : quint8 { Text, Picture };
enum class TParameterOrder : quint8 { LeftToRight, TopToBottom };
enum class TResultTitlePlace : quint8 { Left, Top };
enum class TSignatureLayout : quint8 { LeftToRight, RightAligned };

struct TWizardSettings
{
    // --- page
    // Nil paper: none selected (generation refuses to start).
    std::optional<TPaperEntry> Paper = TPaperEntry{QStringLiteral("A4"), 9};
    bool Portrait = true;
    QString MarginTop = QStringLiteral("10");
    QString MarginBottom = QStringLiteral("10");
    QString MarginLeft = QStringLiteral("10");
    QString MarginRight = QStringLiteral("10");

    // --- heading
    THeadingKind Heading = THeadingKind::Text;
    QString HospitalName = QStringLiteral("市人民医院");
    FontData HospitalFont = DefaultHeadingFont(-24, fsBold);
    QString ReportName = QStringLiteral("超声诊断报告单");
    FontData ReportFont = DefaultHeadingFont(-19, 0);
    QString HeadingPicture; // file name
    bool RepeatHeading = false;

    // --- patient information
    QList<TFieldRow> PatientRows;
    TStyleSet PatTitle = Style(true, true);
    TStyleSet PatContent = Style(false, true);
    bool RepeatPatient = false;

    // --- examination items
    bool Parameters = true;
    QString ParameterTitle = QStringLiteral("检查参数");
    bool AutoParameters = true;
    TStyleSet ParaTitle = Style(true, false);
    TStyleSet ParaContent = Style(false, false);
    int ParametersPerRow = 4; // 2, 3, 4 or 6

    bool Images = true;
    QString ImageTitle = QStringLiteral("检查影像");
    bool PrintImageDescriptions = true;
    TStyleSet ImageTitleStyle = Style(true, false);
    int ImagesPerRow = 3; // 2, 3 or 4
    QString ImageWidths[4] = {QStringLiteral("320"), QStringLiteral("280"), QStringLiteral("220"),
                              QStringLiteral("220")};

    QString FindingsTitle = QStringLiteral("检查所见");
    QString HintTitle = QStringLiteral("检查提示");
    bool Surgery = false;
    QString SurgeryTitle = QStringLiteral("手术过程");
    bool Pathology = false;
    QString PathologyTitle = QStringLiteral("病理结果");
    TStyleSet ResultTitle = Style(true, false);
    TStyleSet ResultContent = Style(false, false);
    TResultTitlePlace ResultTitlePlace = TResultTitlePlace::Top;
    QString ResultTitleCols = QStringLiteral("3");

    // --- manual parameter layout
    QList<TFieldRow> ParameterRows;
    TParameterOrder ParameterOrder = TParameterOrder::LeftToRight;
    TStyleSet FixParaTitle = Style(true, true);
    TStyleSet FixParaContent = Style(false, true);

    // --- signature
    QList<TFieldRow> SummaryRows;
    TStyleSet SummaryTitle = Style(true, true);
    TStyleSet SummaryContent = Style(false, true);
    TSignatureLayout SignatureLayout = TSignatureLayout::RightAligned;
    bool RepeatSignature = false;
    bool SignatureAtFoot = true;

    // --- footer: the memo's lines
    QStringList FooterLines = {QStringLiteral("超声诊断报告仅供临床参考，需超声医师签字确认后生效"),
                               QStringLiteral("       第 [PAGE#] 页 共 [TOTALPAGES] 页")};

    // --- from the catalogue
    TSpecialKeys Keys;

    // The heading's "黑体" at a height in screen pixels (negative: the
    // character height).
    static FontData DefaultHeadingFont(int height, TFontStyles style)
    {
        FontData font;
        font.Name = QStringLiteral("黑体");
        font.Charset = GB2312_CHARSET;
        font.Style = style;
        font.SetHeight(height);
        return font;
    }
    static TStyleSet Style(bool bold, bool hasAlignment)
    {
        TStyleSet set;
        set.Bold = bold;
        set.HasAlignment = hasAlignment;
        return set;
    }
};

// The grid rows of a catalogue section, as the setting grids list them.
QList<TFieldRow> FieldRowsOf(const QList<TCatalogueEntry> &entries, bool parameters);
// Visible rows first, hidden rows after, each group in its present order.
QList<TFieldRow> VisibleFirst(const QList<TFieldRow> &rows);
// Default settings with the grids and keys of a catalogue.
TWizardSettings SettingsFromCatalogue(const TFieldCatalogue &catalogue);
