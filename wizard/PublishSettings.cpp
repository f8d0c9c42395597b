#include "wizard/ReportGenerator.h"

#include "inspector/Inspector.h"
#include "print/VorPrint.h"

#include <QVariant>

void PublishPrintSettings(TVorPrint &print, TInspector &inspector)
{
    const auto put = [&inspector](const char16_t *name, const QVariant &value) {
        inspector.SetValueByName(QString::fromUtf16(name), value);
    };
    put(u"ColorPrinter", print.GetColorPrinter());
    put(u"DisablePrint", print.GetDisablePrint());
    put(u"DocumentName", print.GetDocumentName());
    put(u"FooterColumns", print.GetFooterColumns());
    put(u"FooterRows", print.GetFooterRows());
    put(u"HorzAutoCenter", print.GetHorzAutoCenter());
    put(u"HorzSpaceToBreak", print.GetHorzSpaceToBreak());
    put(u"ModalPreview", print.GetModalPreview());
    put(u"Orientation", int(print.GetOrientation()));
    put(u"PageColumns", print.GetPageColumns());
    put(u"PageHeight", print.GetPageHeight());
    put(u"PageSize", print.GetPageSize());
    put(u"PageWidth", print.GetPageWidth());
    put(u"ShowProgress", print.GetShowProgress());
    put(u"TitleColumns", print.GetTitleColumns());
    put(u"TitleRows", print.GetTitleRows());
    put(u"VertAutoCenter", print.GetVertAutoCenter());
    put(u"VertSpaceToBreak", print.GetVertSpaceToBreak());
    const TFooterParams &footer = print.GetFooter();
    put(u"Footer_RightText", footer.RightText);
    put(u"Footer_MiddleText", footer.MiddleText);
    put(u"Footer_LeftText", footer.LeftText);
    put(u"Footer_Color", int(footer.Color));
    const TFooterParams &pageFooter = print.GetPageFooter();
    put(u"PageFooter_RightText", pageFooter.RightText);
    put(u"PageFooter_MiddleText", pageFooter.MiddleText);
    put(u"PageFooter_LeftText", pageFooter.LeftText);
    put(u"PageFooter_Color", int(pageFooter.Color));
    const TPageHeaderParams &header = print.GetPageHeader();
    put(u"PageHeader_RightText", header.RightText);
    put(u"PageHeader_MiddleText", header.MiddleText);
    put(u"PageHeader_LeftText", header.LeftText);
    put(u"PageHeader_Color", int(header.Color));
    put(u"PageHeader_Text", header.Text);
    put(u"PageHeader_Align", int(header.Align));
    const TPageMargins &margins = print.GetPageMargins();
    put(u"PageMargins_Top", margins.Top);
    put(u"PageMargins_Right", margins.Right);
    put(u"PageMargins_Left", margins.Left);
    put(u"PageMargins_Bottom", margins.Bottom);
    const TTitleParams &title = print.GetReportTitle();
    put(u"ReportTitle_Text", title.Text);
    put(u"ReportTitle_Color", int(title.Color));
    put(u"ReportTitle_Align", int(title.Align));
    const TFooterParams &summary = print.GetSummary();
    put(u"Summary_RightText", summary.RightText);
    put(u"Summary_MiddleText", summary.MiddleText);
    put(u"Summary_LeftText", summary.LeftText);
    put(u"Summary_Color", int(summary.Color));
    inspector.RefreshRows();
}
