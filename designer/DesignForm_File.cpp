#include "designer/DesignForm.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

#include <exception>
#include <optional>

#include "designer/CutCellsText.h"
#include "designer/DesignTexts.h"
#include "designer/pages/InspectorPages.h"
#include "inspector/AboutForm.h"
#include "inspector/InspForm.h"
#include "inspector/TableRCForm.h"
#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/FileSave.h"
#include "platform/Prompts.h"
#include "print/VorPrint.h"
#include "services/workbook/WorkbookExchange.h"
#include "sheet/VorGrids.h"
#include "stream/Template.h"

namespace {

const QString TemplateFilter = QStringLiteral("Tabrix (*.vrd);;All(*.*) (*)");
// Workbooks are ".xlsx" here; ".xls" files are read for their values.
const QString ExportFilter = QStringLiteral("Microsoft Excel WorkBook (*.xlsx)");
const QString ImportFilter = QStringLiteral("Microsoft Excel WorkBook (*.xlsx *.xls)");

// The progress bar shows while a workbook is exchanged and hides on every
// way out.
class ProgressShown
{
public:
    ProgressShown(QProgressBar *bar, QAction *item) : m_item(item)
    {
        bar->setValue(0);
        m_item->setVisible(true);
    }
    ~ProgressShown() { m_item->setVisible(false); }

private:
    QAction *m_item;
};

} // namespace

void TDesignForm::SettleEditor()
{
    // Typing writes into the cell as it goes without telling of a change:
    // committed, and left open, the edit counts as one, and Cancel at the
    // question finds the editor as the user left it.
    if (VorGrid1->GetEditorMode())
        VorGrid1->CommitEditor();
}

bool TDesignForm::QuerySaveChanges()
{
    SettleEditor();
    if (!m_modified)
        return true;
    const int answer = ShowMessageBox(DesignText(65113), PromptCaption(), MB_ICONINFORMATION | MB_YESNOCANCEL);
    if (answer == IDNO)
        return true;
    if (answer != IDYES)
        return false;
    // Only a template that was written lets the work go on.
    return btnSaveClick();
}

bool TDesignForm::menFileNewClick()
{
    if (!QuerySaveChanges())
        return false;
    TfrmTableRC dialog(this);
    // A size the sheet cannot take would leave the old sheet under a new
    // template: the dialog refuses it.
    dialog.SetSizeLimits(TVorGrid::MaxRows, TVorGrid::MaxCols, TSheetModel::MaxCells);
    if (dialog.ShowModal() != IDOK)
        return false;
    TSheetReplacement replacement(*this);
    TInspectorPages::TBulkScope bulk(*m_pages);
    std::optional<QString> failure;
    VorGrid1->BeginUpdate();
    try {
        RestoreSheetDefaults(replacement);
        // The restored sheet's columns may not take the rows asked for (a
        // million rows beside its 24 columns): the count that makes the
        // sheet smaller goes first. A size the sheet still refuses is told.
        const int rows = dialog.GetRowCount();
        const int cols = dialog.GetColCount();
        const bool sized = TSheetModel::CountsFit(rows, VorGrid1->GetCols())
                               ? VorGrid1->SetRows(rows) && VorGrid1->SetCols(cols)
                               : VorGrid1->SetCols(cols) && VorGrid1->SetRows(rows);
        if (!sized)
            throw Exception(QStringLiteral("无法新建 %1 行 %2 列的表格：%3。")
                                .arg(rows)
                                .arg(cols)
                                .arg(TSheetModel::CountsFit(rows, cols) ? QStringLiteral("表格的行数由它连接的数据集决定")
                                                                        : SheetLimitsText()));
    } catch (const Exception &error) {
        failure = error.Message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    VorGrid1->EndUpdate();
    if (failure) {
        if (replacement.Begun()) {
            ResetPrintSettings();
            ShowReplacedSheet();
            bulk.End();
        }
        replacement.Fail(*failure, MB_ICONERROR);
        return false;
    }
    // Nothing of the report made before prints with the new one.
    ResetPrintSettings();
    m_modified = false;
    SetFileName(QString());
    VorGrid1->SetCurrentRow(0);
    VorGrid1->SetCurrentCol(0);
    LoadGridPage();
    LoadReportPage();
    bulk.End();
    return true;
}

bool TDesignForm::btnOpenClick()
{
    bool opened = false;
    if (QuerySaveChanges()) {
        const QString path =
            CurrentPrompts().GetOpenFileName(this, DesignText(65072), TemplateFilter);
        if (!path.isEmpty())
            opened = OpenTemplateFile(path);
    }
    FocusSheet();
    return opened;
}

bool TDesignForm::OpenTemplateFile(const QString &path)
{
    const auto report = [&](const QString &text) {
        ShowMessageBox(text, PromptCaption(), MB_OK | MB_ICONINFORMATION);
        return false;
    };
    // Nothing is read from what is no file: the sheet, FileName and
    // Modified stay as they were.
    const QFileInfo info(path);
    if (info.isDir())
        return report(QStringLiteral("“%1”是一个文件夹，不是模板文件。").arg(path));
    if (!info.exists())
        return report(QStringLiteral("找不到模板文件“%1”。").arg(path));
    if (!info.isFile() || !QFile(path).open(QIODevice::ReadOnly))
        return report(QStringLiteral("无法读取模板文件“%1”。").arg(path));
    // A template without print settings prints as a new report does, not
    // with the settings of the one open before; a refused file keeps them.
    const QByteArray printSettings = ReportPrint->SettingsBlock();
    ResetPrintSettings();
    TSheetReplacement replacement(*this);
    TTemplateLoadResult result;
    // What stopped the read, when it was no damage of the file.
    QString failure;
    try {
        TLongCommand busy(*this);
        result = VorGrid1->ReadTemplateFile(path);
    } catch (const Exception &error) {
        result.Status = TTemplateLoadResult::TStatus::Damaged;
        failure = error.Message();
    } catch (const std::exception &error) {
        result.Status = TTemplateLoadResult::TStatus::Damaged;
        failure = QString::fromUtf8(error.what());
    }
    VorGrid1->update();
    const bool untouched = result.Refused() || result.Status == TTemplateLoadResult::TStatus::NoFile;
    if (untouched) {
        MemoryStream kept(printSettings);
        ReportPrint->LoadPrintSettings(kept);
    }
    if (result.Refused())
        return report(QStringLiteral("%1\n\n“%2”没有读入，表格保持原样。").arg(result.RefusalText(), path));
    if (untouched)
        return report(QStringLiteral("找不到模板文件“%1”。").arg(path));
    if (!result.Whole()) {
        // What was kept of the file is a new template: a save must neither
        // overwrite the damaged file nor the one open before.
        replacement.Begin();
        ShowReplacedSheet();
        QString text;
        if (!failure.isEmpty()) {
            text = QStringLiteral("无法读取模板文件“%1”：%2").arg(path, failure);
        } else {
            const QString kept = QStringLiteral("已读入 %1 行 %2 列，%3 个单元格")
                                     .arg(result.Rows)
                                     .arg(result.Cols)
                                     .arg(result.CellsRead);
            const QString rest = result.Stopped ? QStringLiteral("损坏处之后的内容没有读入。")
                                                : QStringLiteral("损坏的部分已跳过，其余内容已读入。");
            text = QStringLiteral("模板文件“%1”已损坏（%2）。\n%3；%4").arg(path, result.DamageText(), kept, rest);
        }
        replacement.Fail(text, MB_ICONINFORMATION);
        return false;
    }
    SetFileName(path);
    ShowReplacedSheet();
    // Opening changes nothing of the user's, whatever the file held.
    m_modified = false;
    return true;
}

void TDesignForm::ShowReplacedSheet()
{
    LoadGridPage();
    LoadReportPage();
    VorGrid1->SetCurrentRow(0);
    VorGrid1->SetCurrentCol(0);
}

bool TDesignForm::WriteTemplate(const QString &path)
{
    // A save that failed leaves the file as it was and the changes unsaved:
    // Modified stays set, so that closing still asks about them.
    const bool existed = QFileInfo::exists(path);
    const auto report = [&](const QString &reason, bool oldFileKept = true) {
        const QString kept = existed && oldFileKept ? QStringLiteral("原有的文件保持不变，") : QString();
        ShowMessageBox(QStringLiteral("无法保存模板文件“%1”：%2。\n%3所做的修改还没有保存。").arg(path, reason, kept),
                       PromptCaption(), MB_OK | MB_ICONERROR);
        return false;
    };
    try {
        const TCutCells cut = VorGrid1->SaveToFile(path, true);
        if (!cut.IsEmpty())
            ShowMessageBox(SaveCutText(path, cut), PromptCaption(), MB_OK | MB_ICONWARNING);
    } catch (const EFileSaveError &error) {
        // The other save may have replaced the file in the meantime.
        return report(error.Reason(), error.Error() != EFileSaveError::TakenByAnotherSave);
    } catch (const Exception &error) {
        return report(error.Message());
    }
    return true;
}

bool TDesignForm::btnSaveClick()
{
    if (m_fileName.isEmpty())
        return menSaveASClick();
    if (!WriteTemplate(m_fileName))
        return false;
    m_modified = false;
    return true;
}

bool TDesignForm::ConfirmOverwrite(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    const QString text = DesignText(65112).replace(QStringLiteral("%s"), path);
    return ShowMessageBox(text, PromptCaption(), MB_ICONWARNING | MB_YESNO) == IDYES;
}

bool TDesignForm::menSaveASClick()
{
    bool written = false;
    // The chooser does not ask about an existing file: the name may still
    // gain its extension, and the designer asks about the name it writes.
    QString path = CurrentPrompts().GetSaveFileName(this, DesignText(65073), TemplateFilter, m_fileName, false);
    if (!path.isEmpty()) {
        // Only the file's own name is looked at: a dot in a folder's name
        // is no extension.
        const QString name = QFileInfo(path).fileName();
        if (!name.contains(QLatin1Char('.')) || name.endsWith(QLatin1Char('.')))
            path += QStringLiteral(".vrd");
        if (ConfirmOverwrite(path) && WriteTemplate(path)) {
            SetFileName(path);
            m_modified = false;
            written = true;
        }
    }
    FocusSheet();
    return written;
}

void TDesignForm::btnExportClick()
{
    QString path = CurrentPrompts().GetSaveFileName(this, DesignText(65101), ExportFilter, QString(), false);
    if (!path.isEmpty()) {
        const QString extension = QString::fromLatin1(DefaultWorkbookExtension);
        const QString name = QFileInfo(path).fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || name.mid(dot).compare(extension, Qt::CaseInsensitive) != 0)
            path += extension;
        if (ConfirmOverwrite(path)) {
            TWorkbookExportResult result;
            {
                TLongCommand busy(*this);
                ProgressShown shown(ProgressBar, m_progressItem);
                TWorkbookExportOptions options;
                options.ProgressBar = ProgressBar;
                result = ExportWorkbook(*VorGrid1, path, options);
            }
            if (!result.Saved)
                ShowMessageBox(QStringLiteral("无法导出到“%1”：%2").arg(path, result.Error), PromptCaption(),
                               MB_OK | MB_ICONERROR);
            else if (!result.Cut.IsEmpty())
                ShowMessageBox(ExportCutText(path, result.Cut), PromptCaption(), MB_OK | MB_ICONWARNING);
        }
    }
    FocusSheet();
}

void TDesignForm::btnImportClick()
{
    // The workbook replaces the template: unsaved changes are settled first.
    if (!QuerySaveChanges()) {
        FocusSheet();
        return;
    }
    const QString path = CurrentPrompts().GetOpenFileName(this, DesignText(65102), ImportFilter);
    if (!path.isEmpty()) {
        TSheetReplacement replacement(*this);
        TWorkbookImportResult result;
        std::exception_ptr pagesFailed;
        {
            TLongCommand busy(*this);
            TInspectorPages::TBulkScope bulk(*m_pages);
            {
                ProgressShown shown(ProgressBar, m_progressItem);
                TWorkbookImportOptions options;
                options.ProgressBar = ProgressBar;
                // From the sheet's first change on it is the workbook's,
                // whatever becomes of the import: a new template, which a
                // save never writes over the old file.
                options.PrepareSheet = [this, &replacement] {
                    RestoreSheetDefaults(replacement);
                    replacement.Begin();
                };
                result = ImportWorkbook(*VorGrid1, path, options);
            }
            if (replacement.Begun()) {
                // What was read stays, damaged or cut short too, and
                // prints as a new report does. The import emptied the
                // sheet before it filled it: as after Open, the pages show
                // the first cell, not one that is gone.
                ResetPrintSettings();
                ShowReplacedSheet();
            }
            // What the import found is told whatever becomes of the pages'
            // load: an error there comes after it.
            try {
                bulk.End();
            } catch (...) {
                pagesFailed = std::current_exception();
            }
        }
        if (result.Damaged)
            replacement.Fail(ImportDamageText(path, result), MB_ICONWARNING);
        if (!result.Cut.IsEmpty())
            ShowMessageBox(ImportCutText(path, result.Cut), PromptCaption(), MB_OK | MB_ICONWARNING);
        if (!result.Whole && !result.Damaged)
            replacement.Fail(QStringLiteral("无法从“%1”导入：%2").arg(path, result.Error), MB_ICONERROR);
        if (pagesFailed)
            std::rethrow_exception(pagesFailed);
    }
    FocusSheet();
}

TDesignForm::TSheetReplacement::TSheetReplacement(TDesignForm &form) : m_form(form), m_fileName(form.m_fileName) {}

void TDesignForm::TSheetReplacement::Begin()
{
    if (m_begun)
        return;
    m_begun = true;
    m_form.SetFileName(QString());
    m_form.m_modified = true;
}

void TDesignForm::TSheetReplacement::Fail(const QString &reason, int icon, QWidget *owner)
{
    QString text = reason;
    if (m_begun) {
        text += QStringLiteral("\n\n");
        if (!m_fileName.isEmpty())
            text += QStringLiteral("磁盘上的模板文件“%1”没有改变。").arg(m_fileName);
        text += QStringLiteral("表格中留下的内容是一个还没有保存的新模板，保存时会询问文件名。");
    }
    if (owner)
        CurrentPrompts().MessageBox(owner, text, PromptCaption(), MB_OK | icon);
    else
        m_form.ShowMessageBox(text, PromptCaption(), MB_OK | icon);
}

void TDesignForm::menPrintClick()
{
    ReportPrint->Print();
}

void TDesignForm::btnPrintClick()
{
    ReportPrint->Preview();
    if (VorGrid1->GetShowPagesLine()) {
        VorGrid1->SetShowPagesLine(false);
        VorGrid1->SetShowPagesLine(true);
    }
}

void TDesignForm::btnPageLineClick()
{
    // The button's own state change completes before the menu command sets it.
    QMetaObject::invokeMethod(
        this, [this] { Guarded([this] { menPageLineClick(); }); }, Qt::QueuedConnection);
}

void TDesignForm::menPageLineClick()
{
    QAction *item = Action(QStringLiteral("menPageLine"));
    item->setChecked(!item->isChecked());
    PageLineChecked();
}

void TDesignForm::PageLineChecked()
{
    const bool on = Action(QStringLiteral("menPageLine"))->isChecked();
    Action(QStringLiteral("btnPageLine"))->setChecked(on);
    VorGrid1->SetShowPagesLine(on);
    LoadGridPage();
}

void TDesignForm::menInspectorClick()
{
    QAction *item = Action(QStringLiteral("menInspector"));
    item->setChecked(!item->isChecked());
    InspectorChecked();
}

void TDesignForm::InspectorChecked()
{
    if (!Action(QStringLiteral("menInspector"))->isChecked()) {
        InspectorWindow->hide();
    } else {
        InspectorWindow->show();
        InspectorWindow->raise();
    }
}

void TDesignForm::btnShowProClick()
{
    if (!InspectorWindow->isVisible())
        InspectorWindow->show();
    InspectorWindow->raise();
}

void TDesignForm::btnOKClick()
{
    if (VorGrid1->GetEditorMode())
        VorGrid1->HideEditor();
}

void TDesignForm::btnCancelClick()
{
    if (VorGrid1->GetEditorMode())
        VorGrid1->HideEditor();
}

void TDesignForm::menAboutClick()
{
    TfrmAbout about(this);
    about.ShowModal();
}
