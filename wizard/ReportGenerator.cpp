#include "wizard/ReportGenerator.h"

#include "model/CellInfo.h"
#include "model/SheetModel.h"
#include "platform/Exception.h"
#include "platform/picture/Picture.h"
#include "platform/print/PrintDevice.h"
#include "platform/print/UnitConversions.h"
#include "platform/Prompts.h"
#include "print/VorPrint.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>
#include <optional>

namespace {

const QString SpacerName = QStringLiteral("空白行");

// Keeps the current printer's device mode as it was for the life of the
// scope.
class TPrinterModeKept
{
public:
    TPrinterModeKept()
    {
        if (m_printer && !m_printer->Printing())
            m_mode = m_printer->DeviceMode();
    }
    ~TPrinterModeKept()
    {
        if (!m_mode || PrintDevice::Current() != m_printer || m_printer->Printing())
            return;
        // Every paper field first, then the fields the mode named.
        TDeviceMode all = *m_mode;
        all.Fields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_DEFAULTSOURCE | DM_ORIENTATION;
        m_printer->SetDeviceMode(all);
        m_printer->SetDeviceMode(*m_mode);
    }
    TPrinterModeKept(const TPrinterModeKept &) = delete;
    TPrinterModeKept &operator=(const TPrinterModeKept &) = delete;

private:
    PrintDevice *m_printer = PrintDevice::Current();
    std::optional<TDeviceMode> m_mode;
};

} // namespace

std::function<void()> TReportGenerator::MessagesNowAndThen()
{
    auto sinceMessages = std::make_shared<QElapsedTimer>();
    sinceMessages->start();
    return [sinceMessages] {
        if (sinceMessages->elapsed() < 50)
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceMessages->restart();
    };
}

TReportGenerator::TReportGenerator(TSheetModel &sheet, TVorPrint &print, const TWizardSettings &settings)
    : m_sheet(sheet), m_print(print), m_settings(settings)
{
}

int TReportGenerator::NumberOr(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// --- checks before anything changes

void TReportGenerator::Validate() const
{
    const TWizardSettings &s = m_settings;
    if (!s.Paper || s.Paper->PaperCode <= 0)
        throw Exception(QStringLiteral("请选择纸张"));
    if (s.Heading == THeadingKind::Picture) {
        Picture picture;
        if (s.HeadingPicture.isEmpty() || !picture.LoadFromFile(s.HeadingPicture) || picture.IsEmpty())
            throw Exception(QStringLiteral("无法读取图片文件 \"%1\"").arg(s.HeadingPicture));
    }
    CheckPageRoom();
}

// The page count refuses a printable area under one pixel ("可打印区域太小")
// and repeated rows that take the whole page. Whether it will depends on
// the area (paper, margins, the page footer's lines, the sheet's column-title
// row) and on the heights of the repeated rows alone, as long as some row
// lies between the repeated ones (the findings always do). So the check
// runs the generation's own start and page set-up, which decide the page
// from the defaults they restore (a custom paper takes the default paper's
// size), and the blocks that make repeated rows, with one row between them,
// on a sheet and print component of its own, and counts its pages once.
void TReportGenerator::CheckPageRoom() const
{
    TSheetModel sheet;
    // The real sheet tells of the names it refuses.
    sheet.SetMessageHandler([](const QString &, const QString &, int) { return IDOK; });
    sheet.SetGridType(m_sheet.GetGridType());
    sheet.SetTitleHeight(m_sheet.GetTitleHeight());
    // A picture heading leaves a last row of the default height, which the
    // repeated signature rows then take in.
    sheet.SetDefaultRowHeight(m_sheet.GetDefaultRowHeight());
    // The page count writes the paper into the printer; the printer keeps
    // what it held, the generation writes its own paper when it runs.
    const TPrinterModeKept printerKept;
    TVorPrint print;
    print.SetSheet(&sheet);
    TReportGenerator probe(sheet, print, m_settings);
    probe.m_nameCells = false;
    probe.StartAfresh();
    probe.SetUpPage();
    probe.CheckMargins();
    int cursor = 0;
    probe.BuildTitle(cursor);
    probe.BuildPatientInfo(cursor);
    probe.NewRow(cursor, 20);
    probe.BuildSignature(cursor);
    probe.BuildFooter();
    probe.Paginate();
}

// Margins that leave no paper between them, told apart from a page whose
// sections leave no room: measured on the paper the print component will
// write into the printer, in the printer's pixels as the page count measures
// it (so this refuses nothing the page count would take).
void TReportGenerator::CheckMargins()
{
    const TPageMargins &margins = m_print.GetPageMargins();
    m_print.ApplyPaperSettings();
    // Wide sums: the texts are typed, and may be large.
    const qint64 width =
        PrinterPageWidthPx() - qint64(MMToPrinterPxX(double(margins.Left) + margins.Right));
    const qint64 height =
        PrinterPageHeightPx() - qint64(MMToPrinterPxY(double(margins.Top) + margins.Bottom));
    if (margins.Left < 0 || margins.Right < 0 || margins.Top < 0 || margins.Bottom < 0 || width < 1 || height < 1)
        throw Exception(QStringLiteral("页边距设置不正确，纸张上没有可打印的区域"));
}

// --- the whole generation

void TReportGenerator::Generate()
{
    Validate();
    Rebuild();
}

void TReportGenerator::StartAfresh()
{
    // Every template starts from the print component's defaults: an earlier
    // template's page header or document name would print with this one, and
    // its repeated rows and columns would not fit the empty sheet the page
    // set-up paginates.
    m_print.RestoreDefaultSettings();
    m_sheet.ClearGrid();
    m_sheet.SetUnitType(utPixel);
}

void TReportGenerator::Rebuild()
{
    m_paginations = 0;
    StartAfresh();
    BuildPageSetup();
    int cursor = 0;
    BuildTitle(cursor);
    BuildPatientInfo(cursor);
    if (m_settings.Parameters) {
        BuildParameterTitle(cursor);
        if (m_settings.AutoParameters)
            BuildParametersAuto(cursor);
        else
            BuildParametersManual(cursor);
    }
    if (m_settings.Images)
        BuildImages(cursor);
    BuildResults(cursor);
    if (m_settings.SignatureAtFoot)
        BuildBlankRow(cursor);
    BuildSignature(cursor);
    BuildFooter();
    FitToPageFoot();
}

// --- rows and cells

int TReportGenerator::AppendRow(int &cursor)
{
    m_sheet.AppendRows(1, false);
    return ++cursor;
}

int TReportGenerator::NewRow(int &cursor, int height)
{
    AppendRow(cursor);
    m_sheet.SetRowHeight(cursor, height);
    return cursor;
}

// Nil for a position outside the sheet (a block wider than 24 columns).
TCellInfo *TReportGenerator::Cell(int row, int col)
{
    return m_sheet.EnsureCell(row, col);
}

void TReportGenerator::Name(TCellInfo &cell, const QString &name)
{
    if (m_nameCells)
        cell.SetName(name);
}

void TReportGenerator::ApplyStyle(TCellInfo &cell, const TStyleSet &set, bool withAlignment)
{
    FontData font = cell.GetFont();
    font.Name = set.FontName;
    font.Size = NumberOr(set.SizeText, 12);
    font.Style = 0;
    if (set.Bold)
        font.Style |= fsBold;
    if (set.Italic)
        font.Style |= fsItalic;
    if (set.Underline)
        font.Style |= fsUnderline;
    cell.SetFont(font);
    if (withAlignment && set.HasAlignment)
        cell.SetHorAlignment(set.Alignment);
}

int TReportGenerator::Paginate()
{
    ++m_paginations;
    m_print.InvalidatePages();
    return m_print.PageCount();
}

// --- the blocks

void TReportGenerator::SetUpPage()
{
    m_sheet.SetRows(2);
    m_sheet.SetCols(ColumnCount);
    const TWizardSettings &s = m_settings;
    m_print.SetPageSize(s.Paper ? s.Paper->PaperCode : DMPAPER_A4);
    m_print.SetOrientation(s.Portrait ? poPortrait : poLandscape);
    TPageMargins margins = m_print.GetPageMargins();
    margins.Left = NumberOr(s.MarginLeft, 10);
    margins.Right = NumberOr(s.MarginRight, 10);
    margins.Top = NumberOr(s.MarginTop, 10);
    margins.Bottom = NumberOr(s.MarginBottom, 10);
    m_print.SetPageMargins(margins);

    for (int c = 0; c < ColumnCount; ++c)
        m_sheet.SetColWidth(c, 15);
}

void TReportGenerator::BuildPageSetup()
{
    SetUpPage();
    int width = 15;
    // The widest equal columns with which the sheet still fits one page
    // across: widen until a second page appears, then step back once.
    int steps = 0;
    while (Paginate() < 2 && steps < MaxFitSteps) {
        ++width;
        ++steps;
        for (int c = 0; c < ColumnCount; ++c)
            m_sheet.SetColWidth(c, width);
        if (ProcessMessages)
            ProcessMessages();
    }
    if (steps < MaxFitSteps && width > 1) {
        --width;
        for (int c = 0; c < ColumnCount; ++c)
            m_sheet.SetColWidth(c, width);
    }
    Paginate();
    if (ProcessMessages)
        ProcessMessages();
}

void TReportGenerator::BuildTitle(int &cursor)
{
    const TWizardSettings &s = m_settings;
    if (s.Heading == THeadingKind::Text) {
        m_sheet.SetRows(2);
        m_sheet.SetRowHeight(0, 45);
        TCellInfo *hospital = Cell(0, 0);
        hospital->SetCols(ColumnCount);
        hospital->SetFont(s.HospitalFont);
        hospital->SetText(s.HospitalName);
        hospital->SetHorAlignment(taCenter);
        m_sheet.SetRowHeight(1, 30);
        TCellInfo *report = Cell(1, 0);
        report->SetCols(ColumnCount);
        report->SetFont(s.ReportFont);
        report->SetText(s.ReportName);
        report->SetHorAlignment(taCenter);
        cursor = 1;
    } else {
        TCellInfo *cell = Cell(0, 0);
        cell->SetCols(ColumnCount);
        Picture &picture = cell->GetGraphic();
        if (!picture.LoadFromFile(s.HeadingPicture))
            throw Exception(QStringLiteral("无法读取图片文件 \"%1\"").arg(s.HeadingPicture));
        m_sheet.SetRowHeight(0, picture.Height());
        cursor = 0;
    }
    if (s.RepeatHeading)
        m_print.SetTitleRows(cursor + 1);
}

// The flowing layout: title and content cells side by side, a new sheet row
// when the next pair does not fit the 24 columns. Parameters add separators,
// each of which starts exactly one new row.
void TReportGenerator::BuildFlowing(int &cursor, const QList<TFieldRow> &rows, const TStyleSet &titleSet,
                                    const TStyleSet &contentSet, int titleDefault, int contentDefault,
                                    bool parameters)
{
    // One bracket for the block: outside one, every merge repaints from its
    // left neighbour's merge edge, found by walking every row of the sheet.
    const TSheetModel::TUpdateGuard bulk(m_sheet, TSheetModel::TUpdateGuard::TMode::End);
    int column = 0;
    for (qsizetype i = 0; i < rows.size() && rows[i].IsVisible(); ++i) {
        const TFieldRow &row = rows[i];
        // A separator writes nothing but starts the row the parameters after
        // it fill; two separators in a row start only one.
        const bool afterSeparator = parameters && i > 0 && rows[i - 1].IsSeparator();
        if (parameters && row.IsSeparator()) {
            column = 0;
            if (!afterSeparator)
                NewRow(cursor, 20);
            continue;
        }
        const int t = qMax(0, NumberOr(row.TitleCols, titleDefault));
        const int w = qMax(0, NumberOr(row.ContentCols, contentDefault));
        if (qint64(column) + t + w > ColumnCount)
            column = 0;
        if (column == 0 && !afterSeparator)
            NewRow(cursor, 20);
        if (t > 0) {
            if (TCellInfo *title = Cell(cursor, column)) {
                title->SetCols(t);
                title->SetText(row.Title);
                ApplyStyle(*title, titleSet, true);
            }
        }
        column = int(qMin<qint64>(qint64(column) + t, ColumnCount));
        if (w > 0) {
            if (TCellInfo *content = Cell(cursor, column)) {
                content->SetCols(w);
                Name(*content, row.Key);
                content->SetText(QString());
                content->SetAutoHeight(true);
                ApplyStyle(*content, contentSet, true);
            }
        }
        column = int(qMin<qint64>(qint64(column) + w, ColumnCount + 1));
    }
}

void TReportGenerator::BuildSeparatorLine(int &cursor)
{
    AppendRow(cursor);
    TCellInfo *line = Cell(cursor, 0);
    line->SetCols(ColumnCount);
    line->SetTopFrame(true);
    line->SetTopFrameWidth(2);
    m_sheet.SetRowHeight(cursor, 3);
}

void TReportGenerator::BuildPatientInfo(int &cursor)
{
    const TWizardSettings &s = m_settings;
    BuildFlowing(cursor, VisibleFirst(s.PatientRows), s.PatTitle, s.PatContent, 2, 4, false);
    BuildSeparatorLine(cursor);
    if (s.RepeatPatient)
        m_print.SetTitleRows(cursor + 1);
}

void TReportGenerator::BuildParameterTitle(int &cursor)
{
    NewRow(cursor, 20);
    TCellInfo *cell = Cell(cursor, 0);
    cell->SetText(m_settings.ParameterTitle);
    cell->SetCols(ColumnCount);
    Name(*cell, QString());
    ApplyStyle(*cell, m_settings.ParaTitle, false);
}

void TReportGenerator::BuildParametersAuto(int &cursor)
{
    NewRow(cursor, 20);
    TCellInfo *cell = Cell(cursor, 0);
    cell->SetText(QString());
    Name(*cell, m_settings.Keys.ParameterKey);
    cell->SetCols(ColumnCount);
    for (int c = 0; c < ColumnCount; ++c)
        ApplyStyle(*Cell(cursor, c), m_settings.ParaContent, false);
    Cell(cursor, ColumnCount - 1)->SetText(QString::number(m_settings.ParametersPerRow));
}

void TReportGenerator::BuildParametersManual(int &cursor)
{
    const TWizardSettings &s = m_settings;
    if (s.ParameterOrder == TParameterOrder::TopToBottom) {
        BuildParametersTopDown(cursor);
        return;
    }
    BuildFlowing(cursor, VisibleFirst(s.ParameterRows), s.FixParaTitle, s.FixParaContent, 2, 4, true);
    BuildSeparatorLine(cursor);
}

// Parameters stacked in column groups under one heading row; a separator
// opens the next group, headed by its display name.
void TReportGenerator::BuildParametersTopDown(int &cursor)
{
    const QList<TFieldRow> rows = VisibleFirst(m_settings.ParameterRows);
    // One bracket for the block, as in the flowing layout.
    const TSheetModel::TUpdateGuard bulk(m_sheet, TSheetModel::TUpdateGuard::TMode::End);
    const int heading = AppendRow(cursor);
    int groupCol = 0;
    qint64 nextFree = 0;
    int lowest = heading;
    int current = heading;
    for (qsizetype r = 0; r < rows.size() && rows[r].IsVisible(); ++r) {
        const TFieldRow &row = rows[r];
        const bool nothingYet = lowest == heading;
        if (row.IsSeparator() || (nothingYet && !rows[0].IsSeparator())) {
            groupCol = int(nextFree);
            current = heading;
            if (r + 1 < rows.size())
                nextFree += qMax(0, NumberOr(rows[r + 1].TitleCols, 2)) + qMax(0, NumberOr(rows[r + 1].ContentCols, 4));
        }
        if (nextFree > ColumnCount) {
            CurrentPrompts().MessageBox(nullptr, QStringLiteral("列数大于24，超出了系统所能处理的范围！"),
                                        QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
            break;
        }
        const int t = qMax(0, NumberOr(row.TitleCols, 2));
        const int w = qMax(0, NumberOr(row.ContentCols, 4));
        // A separator's heading is its own; "参数分类" heads a first group
        // that no separator opened.
        if (row.IsSeparator() || (nothingYet && !rows[0].IsSeparator())) {
            if (TCellInfo *head = Cell(heading, groupCol)) {
                head->SetText(row.IsSeparator() ? row.Title : QStringLiteral("参数分类"));
                head->SetHorAlignment(taCenter);
                if (t + w > 0)
                    head->SetCols(t + w);
                ApplyStyle(*head, m_settings.ParaTitle, false);
            }
        }
        if (row.IsSeparator())
            continue;
        ++current;
        if (current > lowest) {
            m_sheet.AppendRows(1, false);
            lowest = current;
        }
        m_sheet.SetRowHeight(current, 20);
        if (t > 0) {
            if (TCellInfo *title = Cell(current, groupCol)) {
                title->SetText(row.Title);
                title->SetCols(t);
                ApplyStyle(*title, m_settings.FixParaTitle, true);
            }
        }
        if (w > 0) {
            if (TCellInfo *content = Cell(current, groupCol + t)) {
                content->SetCols(w);
                Name(*content, row.Key);
                ApplyStyle(*content, m_settings.FixParaContent, true);
            }
        }
    }
    cursor = lowest;
}

void TReportGenerator::BuildImages(int &cursor)
{
    const TWizardSettings &s = m_settings;
    NewRow(cursor, 20);
    TCellInfo *title = Cell(cursor, 0);
    title->SetText(s.ImageTitle);
    Name(*title, s.Keys.ImageKey + QStringLiteral("Title"));
    title->SetCols(ColumnCount);
    ApplyStyle(*title, s.ImageTitleStyle, false);

    NewRow(cursor, 20);
    TCellInfo *images = Cell(cursor, 0);
    images->SetText(QString());
    Name(*images, s.Keys.ImageKey);
    images->SetCols(ColumnCount);
    images->SetAutoHeight(true);
    // Layout hints for the reporting workstation, under the merged cell.
    for (int i = 0; i < 4; ++i)
        Cell(cursor, i + 1)->SetText(s.ImageWidths[i]);
    if (s.PrintImageDescriptions)
        Cell(cursor, 5)->SetText(QStringLiteral("1"));
    Cell(cursor, ColumnCount - 1)->SetText(QString::number(s.ImagesPerRow));
}

void TReportGenerator::BuildResults(int &cursor)
{
    const TWizardSettings &s = m_settings;
    const int n = qBound(1, NumberOr(s.ResultTitleCols, 3), ColumnCount - 1);
    struct Section
    {
        QString Title;
        QString Key;
    };
    QList<Section> sections = {{s.FindingsTitle, s.Keys.FindingsKey}, {s.HintTitle, s.Keys.HintKey}};
    if (s.Surgery)
        sections.append({s.SurgeryTitle, s.Keys.SurgeryKey});
    if (s.Pathology)
        sections.append({s.PathologyTitle, s.Keys.PathologyKey});
    const bool left = s.ResultTitlePlace == TResultTitlePlace::Left;
    for (const Section &section : sections) {
        AppendRow(cursor);
        m_sheet.SetRowHeight(cursor, left ? 60 : 20);
        TCellInfo *title = Cell(cursor, 0);
        title->SetCols(left ? n : ColumnCount);
        title->SetText(section.Title);
        Name(*title, section.Key + QStringLiteral("Title"));
        ApplyStyle(*title, s.ResultTitle, false);
        title->SetVerAlignment(vtaTop);

        TCellInfo *content = nullptr;
        if (left) {
            content = Cell(cursor, n);
            content->SetCols(ColumnCount - n);
        } else {
            // A new row would take the title row's height.
            AppendRow(cursor);
            m_sheet.SetRowHeight(cursor, m_sheet.GetDefaultRowHeight());
            content = Cell(cursor, 0);
            content->SetCols(ColumnCount);
        }
        content->SetText(QString());
        Name(*content, section.Key);
        content->SetAutoHeight(true);
        content->SetCellType(ctRichEdit);
        ApplyStyle(*content, s.ResultContent, false);
        content->SetVerAlignment(vtaTop);
    }
}

void TReportGenerator::BuildBlankRow(int &cursor)
{
    NewRow(cursor, 20);
    TCellInfo *cell = Cell(cursor, 0);
    cell->SetText(QString());
    Name(*cell, SpacerName);
    Cell(cursor, ColumnCount - 1)->SetText(QString::number(m_sheet.TotalRowHeight()));
    cell->SetCols(ColumnCount);
}

void TReportGenerator::BuildSignature(int &cursor)
{
    const TWizardSettings &s = m_settings;
    const int first = cursor;
    if (s.SignatureLayout == TSignatureLayout::LeftToRight)
        BuildFlowing(cursor, VisibleFirst(s.SummaryRows), s.SummaryTitle, s.SummaryContent, 2, 4, false);
    else
        BuildSignatureRightAligned(cursor);
    if (s.RepeatSignature)
        m_print.SetFooterRows(cursor - first);
}

// One row per entry, pushed to the right edge by an empty lead cell; a pair
// as wide as the sheet (or wider) has no lead cell at all.
void TReportGenerator::BuildSignatureRightAligned(int &cursor)
{
    const QList<TFieldRow> rows = VisibleFirst(m_settings.SummaryRows);
    // One bracket for the block, as in the flowing layout.
    const TSheetModel::TUpdateGuard bulk(m_sheet, TSheetModel::TUpdateGuard::TMode::End);
    for (qsizetype i = 0; i < rows.size() && rows[i].IsVisible(); ++i) {
        const TFieldRow &row = rows[i];
        NewRow(cursor, 20);
        const int t = qBound(0, NumberOr(row.TitleCols, 3), ColumnCount);
        const int w = qBound(0, NumberOr(row.ContentCols, 6), ColumnCount);
        const int lead = qMax(0, ColumnCount - t - w);
        if (lead > 0)
            Cell(cursor, 0)->SetCols(lead);
        if (t > 0) {
            if (TCellInfo *title = Cell(cursor, lead)) {
                title->SetCols(t);
                title->SetText(row.Title);
                ApplyStyle(*title, m_settings.SummaryTitle, true);
            }
        }
        if (w > 0) {
            if (TCellInfo *content = Cell(cursor, lead + t)) {
                content->SetCols(w);
                content->SetText(QString());
                Name(*content, row.Key);
                ApplyStyle(*content, m_settings.SummaryContent, true);
            }
        }
    }
}

void TReportGenerator::BuildFooter()
{
    TFooterParams footer = m_print.GetPageFooter();
    footer.MiddleText = m_settings.FooterLines.join(QStringLiteral("\r\n"));
    m_print.SetPageFooter(footer);
}

// --- fitting

int TReportGenerator::FindSpacerRow(const TSheetModel &sheet, const TSpecialKeys &keys)
{
    int found = -1;
    for (int r = 0; r < sheet.GetRows(); ++r) {
        const TCellInfo *cell = sheet.GetCell(r, 0);
        if (!cell)
            continue;
        const QString name = cell->GetName();
        if (name == SpacerName && name != keys.FindingsKey && name != keys.HintKey)
            found = r;
    }
    return found;
}

void TReportGenerator::FitToPageFoot()
{
    const int spacer = FindSpacerRow(m_sheet, m_settings.Keys);
    if (Paginate() != 1)
        return;
    if (spacer < 1)
        return;
    int steps = 0;
    while (Paginate() < 2) {
        if (++steps > MaxFitSteps)
            return; // a page that never overflows: the spacer keeps what it has
        m_sheet.SetRowHeight(spacer, m_sheet.RowHeight(spacer) + 5);
        if (ProcessMessages)
            ProcessMessages();
    }
    m_sheet.SetRowHeight(spacer, qMax(0, m_sheet.RowHeight(spacer) - 6));
    Paginate();
    if (TCellInfo *hint = m_sheet.EnsureCell(spacer, m_sheet.GetCols() - 1))
        hint->SetText(QString::number(m_sheet.TotalRowHeight()));
}
