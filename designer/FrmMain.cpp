#include "designer/FrmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QToolBar>

#include "inspector/InspForm.h"
#include "designer/DesignTexts.h"
#include "designer/pages/InspectorPages.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "wizard/FStep.h"
#include "wizard/FieldCatalogue.h"
#include "print/VorPrint.h"
#include "sheet/VorGrids.h"

TFrmMain::TFrmMain(QWidget *parent) : TDesignForm(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    VorGrid1->BeginUpdate();
    VorGrid1->SetRows(8);
    VorGrid1->SetCols(5);
    VorGrid1->EndUpdate();
    VorGrid1->SetDesignMode(true);

    // The wizard stands right after the new-template button, and second in
    // the File menu.
    QAction *wizardButton = NewAction(QStringLiteral("btnDesignGuid"), QStringLiteral("向导"));
    wizardButton->setToolTip(QStringLiteral("设置向导"));
    wizardButton->setIcon(ToolIcon(QStringLiteral("tools-wizard")));
    connect(wizardButton, &QAction::triggered, this, [this] { RunCommand([this] { DesignGuid(); }); });
    const QList<QAction *> buttons = ToolBar2->actions();
    ToolBar2->insertAction(buttons.value(1), wizardButton);
    QAction *wizardItem = NewAction(QStringLiteral("menDesignGuid"), QStringLiteral("设置向导(&G)"));
    wizardItem->setIcon(wizardButton->icon());
    connect(wizardItem, &QAction::triggered, this, [this] { RunCommand([this] { DesignGuid(); }); });
    QMenu *file = Menu(QStringLiteral("menFile"));
    file->insertAction(file->actions().value(1), wizardItem);

    MainPrint = ReportPrint.get();
    UpdateCaption();
    resize(862, 613);
    Guarded([this] { LoadFieldCatalogue(); });
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::UpdateCaption()
{
    setWindowTitle(m_fileName.isEmpty() ? Title() : Title() + QStringLiteral("    ") + m_fileName);
}

void TFrmMain::CreateWizard()
{
    m_wizard = std::make_unique<TfrmStep>(this);
    m_wizard->SetTarget(VorGrid1, MainPrint);
    m_wizard->SetInspectorWindow(InspectorWindow);
    // The template replaces the sheet: unsaved work is asked about as New
    // asks.
    m_wizard->OnQuerySaveChanges = [this] { return QuerySaveChanges(); };
    // The wizard's window may be closed while the generation lets messages
    // through, and this window then reached.
    m_wizard->OnGenerating = [this](bool generating) {
        if (generating) {
            m_generation.emplace(*this);
            // The wizard's checks passed: it rebuilds the sheet from here.
            m_replacement.emplace(*this);
            m_replacement->Begin();
        } else {
            m_replacement.reset();
            m_generation.reset();
        }
    };
    m_wizard->OnGenerated = [this] {
        // What the wizard made is a new template, not the file open before.
        SetFileName(QString());
        m_modified = true;
        ShowReplacedSheet();
        // The wizard stays on screen: the template it made shows now.
        Pages().LoadWaitingPages();
    };
    m_wizard->OnGenerationFailed = [this](const QString &error) {
        // What the wizard built before it failed stays, as a new template.
        ShowReplacedSheet();
        Pages().LoadWaitingPages();
        if (m_replacement)
            m_replacement->Fail(error, MB_ICONERROR, m_wizard.get());
        else
            CurrentPrompts().MessageBox(m_wizard.get(), error, PromptCaption(), MB_OK | MB_ICONERROR);
    };
}

void TFrmMain::DesignGuid()
{
    if (!m_wizard)
        CreateWizard();
    // The generation writes cells and sizes by the hundred.
    TInspectorPages::TBulkScope bulk(Pages());
    CurrentPrompts().ExecDialog(*m_wizard);
    bulk.End();
}

void TFrmMain::LoadFieldCatalogue()
{
    // "ReportTemplate.xml" in the working directory, else the example
    // catalogue that ships with the program.
    LoadFieldCatalogue(TFieldCatalogue::DefaultPath());
}

void TFrmMain::LoadFieldCatalogue(const QString &path)
{
    // The texts stay Unicode from the file to the lists.
    QString error;
    const TReportFieldLists lists = TFieldCatalogue::LoadReportFieldLists(path, error);
    cbbFieldName->clear();
    cbbFieldTitle->clear();
    cbbFieldName->addItems(lists.Names);
    cbbFieldTitle->addItems(lists.Titles);
    cbbFieldName->setCurrentIndex(-1);
    cbbFieldTitle->setCurrentIndex(-1);
    if (!error.isEmpty())
        CurrentPrompts().MessageBox(this, error, QApplication::applicationName(), MB_OK | MB_ICONERROR);
}

bool TFrmMain::menFileNewClick()
{
    const int rows = VorGrid1->GetRows();
    const int cols = VorGrid1->GetCols();
    const bool done = TDesignForm::menFileNewClick();
    // A sheet of another size gets a wizard afresh.
    if (m_wizard && (VorGrid1->GetRows() != rows || VorGrid1->GetCols() != cols)) {
        CreateWizard();
        m_wizard->ResetWizard();
    }
    UpdateCaption();
    return done;
}

bool TFrmMain::btnOpenClick()
{
    return TDesignForm::btnOpenClick();
}

bool TFrmMain::btnSaveClick()
{
    return TDesignForm::btnSaveClick();
}

void TFrmMain::btnCancelClick()
{
    TDesignForm::btnCancelClick();
    close();
}

namespace {

std::unique_ptr<Settings> OpenSettings(const QString &file)
{
    return file.isEmpty() ? std::make_unique<Settings>() : std::make_unique<Settings>(file);
}

} // namespace

void TFrmMain::RestoreWindowState()
{
    const std::unique_ptr<Settings> settings = OpenSettings(m_settingsFile);
    if (!settings->ValueExists(QStringLiteral("MainWidth"))) {
        // Without a window manager a maximised state alone leaves the
        // window at its size: it takes the screen's work area first.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            setGeometry(screen->availableGeometry());
        setWindowState(Qt::WindowMaximized);
        return;
    }
    QRect place(settings->ReadInteger(QStringLiteral("MainLeft"), 0),
                settings->ReadInteger(QStringLiteral("MainTop"), 0),
                qMax(200, settings->ReadInteger(QStringLiteral("MainWidth"), width())),
                qMax(150, settings->ReadInteger(QStringLiteral("MainHeight"), height())));
    // A place that no screen shows any more comes back onto the primary one.
    bool onScreen = false;
    for (const QScreen *screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(place);
    if (!onScreen && QGuiApplication::primaryScreen())
        place.moveTopLeft(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    // The area without the window frame, as SaveWindowState stored it:
    // placing the frame there would move the window down by its title bar at
    // every start.
    setGeometry(place);
    if (settings->ReadInteger(QStringLiteral("MainMaximized"), 0) != 0)
        setWindowState(Qt::WindowMaximized);
}

void TFrmMain::SaveWindowState()
{
    const std::unique_ptr<Settings> settings = OpenSettings(m_settingsFile);
    const QRect place = isMaximized() ? normalGeometry() : geometry();
    settings->WriteInteger(QStringLiteral("MainLeft"), place.x());
    settings->WriteInteger(QStringLiteral("MainTop"), place.y());
    settings->WriteInteger(QStringLiteral("MainWidth"), place.width());
    settings->WriteInteger(QStringLiteral("MainHeight"), place.height());
    settings->WriteInteger(QStringLiteral("MainMaximized"), isMaximized() ? 1 : 0);
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    TDesignForm::closeEvent(event);
    if (event->isAccepted())
        SaveWindowState();
}
