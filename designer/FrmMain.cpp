#include "designer/FrmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QToolBar>

#include "platform/Settings.h"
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
    connect(wizardButton, &QAction::triggered, this, [this] { Guarded([this] { DesignGuid(); }); });
    const QList<QAction *> buttons = ToolBar2->actions();
    ToolBar2->insertAction(buttons.value(1), wizardButton);
    QAction *wizardItem = NewAction(QStringLiteral("menDesignGuid"), QStringLiteral("设置向导(&G)"));
    connect(wizardItem, &QAction::triggered, this, [this] { Guarded([this] { DesignGuid(); }); });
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

void TFrmMain::DesignGuid()
{
}

void TFrmMain::LoadFieldCatalogue()
{
    LoadFieldCatalogue(QStringLiteral("ReportTemplate.xml"));
}

void TFrmMain::LoadFieldCatalogue(const QString &path)
{
    cbbFieldName->clear();
    cbbFieldTitle->clear();
    (void)path;
}

bool TFrmMain::menFileNewClick()
{
    return TDesignForm::menFileNewClick();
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
        setWindowState(Qt::WindowMaximized);
        return;
    }
    QRect frame(settings->ReadInteger(QStringLiteral("MainLeft"), 0),
                settings->ReadInteger(QStringLiteral("MainTop"), 0),
                qMax(200, settings->ReadInteger(QStringLiteral("MainWidth"), width())),
                qMax(150, settings->ReadInteger(QStringLiteral("MainHeight"), height())));
    // A place that no screen shows any more comes back onto the primary one.
    bool onScreen = false;
    for (const QScreen *screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(frame);
    if (!onScreen && QGuiApplication::primaryScreen())
        frame.moveTopLeft(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    move(frame.topLeft());
    resize(frame.size());
    if (settings->ReadInteger(QStringLiteral("MainMaximized"), 0) != 0)
        setWindowState(Qt::WindowMaximized);
}

void TFrmMain::SaveWindowState()
{
    const std::unique_ptr<Settings> settings = OpenSettings(m_settingsFile);
    const QRect frame = isMaximized() ? normalGeometry() : geometry();
    settings->WriteInteger(QStringLiteral("MainLeft"), frame.x());
    settings->WriteInteger(QStringLiteral("MainTop"), frame.y());
    settings->WriteInteger(QStringLiteral("MainWidth"), frame.width());
    settings->WriteInteger(QStringLiteral("MainHeight"), frame.height());
    settings->WriteInteger(QStringLiteral("MainMaximized"), isMaximized() ? 1 : 0);
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    TDesignForm::closeEvent(event);
    if (event->isAccepted())
        SaveWindowState();
}
